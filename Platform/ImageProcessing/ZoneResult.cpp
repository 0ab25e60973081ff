/*
 * Copies a page layout, loose rectangles and the cleaned ink mask into kernel-allocated records
 * that outlive the C++ containers they come from. ExportAreas fills one array of area records and
 * hangs a table or text record on each area that needs one. Every nested block is linked to its
 * area as soon as it exists, so after a failure FreeAreas can release a half-built result by
 * walking the same pointers. Callers see a null pointer and a zero count until the whole copy has
 * succeeded.
 */
#include "ZoneResult.h"

#include <cstring>

#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkworkthreads.h"

namespace vkimgcor {

namespace {

VK_RECT ToRect(const Rect& r) { return VK_RECT{r.l, r.t, r.r, r.b}; }

// Eight mask bytes to one 1-bit byte, first pixel in the top bit, ink as 0.
// Each nonzero byte leaves its top bit set; the multiply gathers byte i's
// bit into bit 63 - i (no two products share a bit, so nothing carries).
uint8_t PackInkByte(const uint8_t* ink) {
  // The first pixel has to land in the lowest byte, so this counts on a little-endian load.
  uint64_t eight;
  std::memcpy(&eight, ink, sizeof eight);
  const uint64_t low = 0x7F7F7F7F7F7F7F7Full;
  // Adding 0x7F carries into the top bit when any low bit is set and never beyond it (0x7F + 0x7F
  // = 0xFE); OR-ing the input back in catches 0x80, whose low bits are all zero.
  const uint64_t set = (((eight & low) + low) | eight) & ~low;
  // Ink in the first and last pixel only gathers to 0x81 and returns 0x7E.
  return uint8_t(~(((set >> 7) * 0x8040201008040201ull) >> 56));
}

template <class T>
T* NewBlock(size_t count) {
  // Null means either a zero count or a failed allocation, so callers rule out zero before they
  // treat null as failure.
  return count ? static_cast<T*>(V_GlobalAllocInit(count * sizeof(T), VK_SRC)) : nullptr;
}

bool ExportTable(const LayoutArea& a, bool withOrientation, VKZONEAREA& out) {
  VKZONETABLE* t = NewBlock<VKZONETABLE>(1);
  if (!t) return false;
  // Linked before anything else can fail, so FreeAreas finds the table and whatever arrays it got.
  out.Table = t;
  t->uStructSize = sizeof(VKZONETABLE);
  t->Rows = a.rows;
  t->Columns = a.columns;
  const size_t n = a.cells.size();
  if (n == 0) return true;
  t->CellRects = NewBlock<VK_RECT>(n);
  t->CellKinds = NewBlock<int32_t>(n);
  t->LineCounts = NewBlock<int32_t>(n);
  t->LineRects = NewBlock<VK_RECT*>(n);
  t->ExtraRects = NewBlock<VK_RECT>(n);
  if (withOrientation) t->Orientation = NewBlock<int32_t>(n);
  // The count is set once the per-cell arrays exist, so a release after a
  // failure here walks only what is there.
  if (!t->CellRects || !t->CellKinds || !t->LineCounts || !t->LineRects || !t->ExtraRects ||
      (withOrientation && !t->Orientation))
    return false;
  t->CellCount = int32_t(n);
  for (size_t i = 0; i < n; ++i) {
    const LayoutCell& c = a.cells[i];
    t->CellRects[i] = ToRect(c.box);
    t->CellKinds[i] = c.kind;
    t->ExtraRects[i] = c.ink.Empty() ? VK_RECT{0, 0, 0, 0} : ToRect(c.ink);
    if (t->Orientation) t->Orientation[i] = c.orientation;
    if (!c.lines.empty()) {
      t->LineRects[i] = NewBlock<VK_RECT>(c.lines.size());
      // CellCount already covers all cells here, so the release also reads the LineRects entries
      // not reached yet; they must still be null from the allocation.
      if (!t->LineRects[i]) return false;
      for (size_t k = 0; k < c.lines.size(); ++k) t->LineRects[i][k] = ToRect(c.lines[k]);
      t->LineCounts[i] = int32_t(c.lines.size());
    }
  }
  return true;
}

bool ExportText(const LayoutArea& a, VKZONEAREA& out) {
  // Record and lines in one block: whoever takes it frees it with one call.
  const size_t bytes = sizeof(VKZONETEXT) + a.lines.size() * sizeof(VK_RECT);
  auto* block = static_cast<uint8_t*>(V_GlobalAllocInit(bytes, VK_SRC));
  if (!block) return false;
  auto* text = reinterpret_cast<VKZONETEXT*>(block);
  text->uStructSize = sizeof(VKZONETEXT);
  text->LineCount = int32_t(a.lines.size());
  // Points into the same block, so Lines must never be freed on its own.
  text->Lines = a.lines.empty() ? nullptr : reinterpret_cast<VK_RECT*>(block + sizeof(VKZONETEXT));
  for (size_t k = 0; k < a.lines.size(); ++k) text->Lines[k] = ToRect(a.lines[k]);
  out.TextData = text;
  return true;
}

}  // namespace

void FreeAreas(pVKZONEAREA areas, int32_t count) {
  if (!areas) return;
  for (int32_t i = 0; i < count; ++i) {
    VKZONEAREA& a = areas[i];
    if (VKZONETABLE* t = a.Table) {
      // The per-cell line blocks go first, while the array that holds their addresses still
      // exists.
      if (t->LineRects)
        for (int32_t c = 0; c < t->CellCount; ++c) V_GlobalFree(t->LineRects[c]);
      V_GlobalFree(t->CellRects);
      V_GlobalFree(t->CellKinds);
      V_GlobalFree(t->LineCounts);
      V_GlobalFree(t->LineRects);
      V_GlobalFree(t->ExtraRects);
      V_GlobalFree(t->Orientation);
      V_GlobalFree(t);
      a.Table = nullptr;
    }
    // A caller that keeps a text record sets TextData to null beforehand, otherwise it is freed
    // here.
    V_GlobalFree(a.TextData);
    a.TextData = nullptr;
  }
  V_GlobalFree(areas);
}

int ExportAreas(const PageLayout& layout, bool withOrientation, pVKZONEAREA* areas, int32_t* count) {
  *areas = nullptr;
  *count = 0;
  const size_t n = layout.areas.size();
  if (n == 0) return VK_SUCCESS;
  VKZONEAREA* out = NewBlock<VKZONEAREA>(n);
  if (!out) return VK_ERR_NO_MEMORY;
  for (size_t i = 0; i < n; ++i) {
    const LayoutArea& a = layout.areas[i];
    VKZONEAREA& o = out[i];
    o.uStructSize = sizeof(VKZONEAREA);
    // The number is just the index, so the layout must already be in reading order.
    o.OrderNumber = int32_t(i);
    o.Kind = a.kind;
    o.Rect = ToRect(a.box);
    const bool ok = a.kind == VK_AREA_TABLE ? ExportTable(a, withOrientation, o)
                    : a.kind == VK_AREA_TEXT ? ExportText(a, o)
                                             : true;
    if (!ok) {
      // i + 1 includes the area that failed: a failure at index 2 releases three records, the last
      // perhaps half filled.
      FreeAreas(out, int32_t(i + 1));
      return VK_ERR_NO_MEMORY;
    }
  }
  *areas = out;
  *count = int32_t(n);
  return VK_SUCCESS;
}

int ExportRects(const std::vector<Rect>& rects, VK_RECT** out, int32_t* count) {
  *out = nullptr;
  *count = 0;
  if (rects.empty()) return VK_SUCCESS;
  VK_RECT* block = NewBlock<VK_RECT>(rects.size());
  if (!block) return VK_ERR_NO_MEMORY;
  for (size_t i = 0; i < rects.size(); ++i) block[i] = ToRect(rects[i]);
  *out = block;
  *count = int32_t(rects.size());
  return VK_SUCCESS;
}

int ExportCleanedBitmap(const BITMAPHANDLE& source, const InkMask& cleaned, BITMAPHANDLE& out, size_t asked) {
  // Whatever the handle held is overwritten, not released, so it must not own a bitmap on entry.
  std::memset(&out, 0, sizeof(out));
  out.XResolution = source.XResolution;
  out.YResolution = source.YResolution;
  // Index 0 is black and 1 white, matching the packed bits where ink is 0.
  const VK_RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const int status = V_CreateBitmap(&out, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, cleaned.width, cleaned.height,
                                    1, VK_ORDER_BGR, palette, source.ViewPerspective, nullptr, 0);
  if (status != VK_SUCCESS) {
    std::memset(&out, 0, sizeof(out));
    return status;
  }
  const int32_t whole = cleaned.width / 8;
  const size_t bands = PassBands(int64_t(cleaned.width) * cleaned.height, cleaned.height, asked);
  auto pack = [&](size_t band) {
    // Each band ends at the row where the next begins, so threads write separate rows and need no
    // lock.
    for (int32_t y = BandRow(cleaned.height, bands, band); y < BandRow(cleaned.height, bands, band + 1); ++y) {
      uint8_t* dst = out.Data + int64_t(y) * out.BytesPerLine;
      const uint8_t* ink = cleaned.Row(y);
      for (int32_t i = 0; i < whole; ++i) dst[i] = PackInkByte(ink + 8 * i);
      // Only the bytes past the whole ones start as paper.
      std::memset(dst + whole, 0xFF, size_t(out.BytesPerLine - whole));
      // With a width of 21, two whole bytes are packed and pixels 16 to 20 go here; ink at 17
      // clears bit 0x40 of byte 2. PackInkByte would read past the row's width.
      for (int32_t x = 8 * whole; x < cleaned.width; ++x)
        if (ink[x]) dst[x >> 3] = uint8_t(dst[x >> 3] & ~(0x80 >> (x & 7)));
    }
  };
  try {
    vk::OnWorkThreads(bands, pack);
  } catch (...) {
    V_FreeBitmap(&out);
    std::memset(&out, 0, sizeof(out));
    throw;
  }
  return VK_SUCCESS;
}

}  // namespace vkimgcor
