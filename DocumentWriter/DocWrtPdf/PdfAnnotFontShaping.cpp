// Shaping of annotation text with HarfBuzz on the record's whole font file.
#include <hb-ot.h>
#include <hb.h>

#include <cstring>

#include "ModuleGlue.h"
#include "PdfAnnotFont.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kCleanupId = 25;

CRITICAL_SECTION g_shapingMutex;
volatile int32_t g_shapingMutexCreated = 0;
volatile int32_t g_shapingMutexSpin = 0;

// Clearing the flag lets EnsureShapingMutex create the section anew; a flag already at 0 means
// there is nothing to delete.
void DestroyMutexCallback(void* mutex, void* createdFlag) {
  if (!mutex) return;
  auto* flag = static_cast<volatile int32_t*>(createdFlag);
  if (!flag || *flag) DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(mutex));
  if (flag) *flag = 0;
}

void EnsureShapingMutex() {
  if (g_shapingMutexCreated) return;
  // The counter is a small lock around the creation: whoever raises it to 1 goes on, others take
  // their increment back and sleep. The flag is tested again below, as another thread may have
  // finished the creation during the wait.
  while (InterlockedIncrement(&g_shapingMutexSpin) > 1) {
    InterlockedDecrement(&g_shapingMutexSpin);
    V_Sleep(1);
  }
  if (!g_shapingMutexCreated) {
    InitializeCriticalSection(&g_shapingMutex);
    // Set after the section is initialised, because the first test above lets other threads enter
    // it without waiting.
    InterlockedExchange(&g_shapingMutexCreated, 1);
    Module_RegisterCleanup(kCleanupId, DestroyMutexCallback, &g_shapingMutex,
                           const_cast<int32_t*>(&g_shapingMutexCreated));
  }
  InterlockedDecrement(&g_shapingMutexSpin);
}

struct ShapingLock {
  ShapingLock() {
    EnsureShapingMutex();
    EnterCriticalSection(&g_shapingMutex);
  }
  ~ShapingLock() { LeaveCriticalSection(&g_shapingMutex); }
};

void FreeBlobData(void* bytes) { V_LocalFree(bytes, VK_SRC); }

// Decodes one UTF-8 character at text[0], at most available bytes; a
// malformed sequence is U+FFFD ending after its valid continuation bytes.
uint32_t DecodeUtf8(const uint8_t* s, uint64_t available, uint64_t* used) {
  const uint8_t b = s[0];
  int extra = 0;
  uint32_t cp = 0;
  if (b < 0x80) {
    *used = 1;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
  } else {
    *used = 1;
    return 0xFFFD;
  }
  uint64_t i = 1;
  for (; i <= uint64_t(extra); ++i) {
    // E2 82 AC gives U+20AC with 3 bytes used; E2 82 41 gives U+FFFD with 2 used, so the 41 is
    // left to be read as its own character.
    if (i >= available || (s[i] & 0xC0) != 0x80) {
      *used = i;
      return 0xFFFD;
    }
    cp = cp << 6 | (s[i] & 0x3F);
  }
  *used = i;
  return cp;
}

struct HbObjects {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  hb_buffer_t* buffer = nullptr;
  // Runs on each return of ShapeText once the struct exists and releases whatever was created by
  // then, in reverse order.
  ~HbObjects() {
    if (buffer) hb_buffer_destroy(buffer);
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
};

}  // namespace

// Appends the glyphs to out and leaves earlier entries in place; count receives just the new ones.
// The lock is held from reading the font file to the end, so one shaping runs at a time.
int PdfFontRecord::ShapeText(const char* text, uint64_t length, ShapedGlyphArray* out, uint64_t* count,
                             int rightToLeft) {
  if (!out || !count || (!text && length)) return VK_ERR_NULL_POINTER;
  if (length > 0x7FFFFFFF) return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  ShapingLock lock;
  AccountedBuffer file(0);
  int32_t faceIndex = 0;
  int rc = ReadFontFile(&file, &faceIndex);
  if (rc != 1) return rc;
  const unsigned fileLength = static_cast<unsigned>(file.length);
  if (file.length > 0xFFFFFFFFull) return VK_ERR_TTF_HMTX;
  // The blob takes over the bytes and frees them through FreeBlobData when its last reference
  // goes.
  void* bytes = file.Detach();
  HbObjects hb;
  hb.blob = hb_blob_create_or_fail(static_cast<const char*>(bytes), fileLength, HB_MEMORY_MODE_READONLY, bytes,
                                   FreeBlobData);
  if (!hb.blob) return VK_ERR_NO_MEMORY;  // the bytes went with the failed blob
  hb.face = hb_face_create(hb.blob, static_cast<unsigned>(faceIndex));
  hb.font = hb.face ? hb_font_create(hb.face) : nullptr;
  hb.buffer = hb_buffer_create();
  if (!hb.face || !hb.font || !hb_buffer_allocation_successful(hb.buffer)) return VK_ERR_NO_MEMORY;
  hb_ot_font_set_funcs(hb.font);
  const int upem = unitsPerEm ? unitsPerEm : static_cast<int>(hb_face_get_upem(hb.face));
  // With 64 steps per font unit and the later division by the units per em, results are in 1/64
  // em: at 1000 units per em an advance of 500 arrives as 32000 and is stored as 32.
  hb_font_set_scale(hb.font, upem * 64, upem * 64);
  // Clusters stay byte offsets in steady order, which the loop below relies on when it takes the
  // next cluster as the end of this one.
  hb_buffer_set_cluster_level(hb.buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_add_utf8(hb.buffer, text ? text : "", static_cast<int>(length), 0, -1);
  hb_buffer_guess_segment_properties(hb.buffer);
  // A zero flag does not force left to right; the guessed direction then stands.
  if (rightToLeft) hb_buffer_set_direction(hb.buffer, HB_DIRECTION_RTL);
  hb_shape(hb.font, hb.buffer, nullptr, 0);
  if (!hb_buffer_allocation_successful(hb.buffer)) return VK_ERR_NO_MEMORY;
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(hb.buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(hb.buffer, nullptr);
  const uint64_t first = out->Count();
  rc = out->Resize(first + n);
  if (rc != 1) return rc;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  const float unit = static_cast<float>(upem);
  for (unsigned i = 0; i < n; ++i) {
    ShapedGlyph& g = (*out)[first + i];
    std::memset(&g, 0, sizeof g);
    g.glyph = static_cast<uint16_t>(info[i].codepoint);
    g.cluster = info[i].cluster;
    g.flags = kShapedGlyph;
    g.character = -1;
    const uint64_t u = info[i].cluster, t = i + 1 < n ? info[i + 1].cluster : length;
    // A character is stored only if the cluster spans exactly one. For a ligature of "fi" the span
    // is 2 bytes but the decoder uses 1, so character stays -1.
    if (u < length && u < t && t - u <= 4) {
      uint64_t used = 0;
      const uint32_t cp = DecodeUtf8(s + u, length - u, &used);
      if (u + used == t) g.character = static_cast<int32_t>(cp);
    }
    // Without x advance or offsets the entry keeps just glyph, cluster and character; the flags
    // tell readers which fields count.
    if (pos[i].x_advance == 0 && pos[i].x_offset == 0 && pos[i].y_offset == 0) continue;
    g.flags |= kShapedPositions;
    g.xAdvance = static_cast<float>(pos[i].x_advance) / unit;
    g.yAdvance = static_cast<float>(pos[i].y_advance) / unit;
    g.xOffset = static_cast<float>(pos[i].x_offset) / unit;
    g.yOffset = static_cast<float>(pos[i].y_offset) / unit;
    hb_glyph_extents_t e;
    if (hb_font_get_glyph_extents(hb.font, info[i].codepoint, &e)) {
      g.flags |= kShapedExtents;
      g.xBearing = static_cast<float>(e.x_bearing) / unit;
      g.yBearing = static_cast<float>(e.y_bearing) / unit;
      g.width = static_cast<float>(e.width) / unit;
      g.height = static_cast<float>(e.height) / unit;
    }
  }
  *count = n;
  return 1;
}
