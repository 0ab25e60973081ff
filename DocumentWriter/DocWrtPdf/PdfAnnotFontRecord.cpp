/*
 * Loads and caches what is needed from a font: glyph ids, advances, boxes, metrics and the list of
 * glyphs in use. Two sources feed it: single tables read through the drawing font, and a TrueType
 * object that EnsureTtfFont builds from the whole file on first need. Zero or empty fields mean
 * "not loaded yet", so getters fill them on demand. LoadHeadMetrics has to run first for real
 * advances and boxes, because those depend on unitsPerEm. Where data is missing, many getters
 * return a fallback such as 0 or the font box and not an error.
 */
#include <cmath>
#include <cstring>

#include "PdfAnnotFont.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkmatrix.h"

namespace {

constexpr uint32_t kTableHead = 0, kTableLoca = 2, kTableMaxp = 3, kTableGlyf = 6;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Box from four signed 16-bit values xMin, yMin, xMax, yMax.
GlyphBox BoxFromHeader(const uint8_t* p, double unitsPerEm) {
  GlyphBox b;
  b.left = int16_t(Be16(p)) / unitsPerEm;
  b.bottom = int16_t(Be16(p + 2)) / unitsPerEm;
  b.right = int16_t(Be16(p + 4)) / unitsPerEm;
  b.top = int16_t(Be16(p + 6)) / unitsPerEm;
  return b;
}

bool AcceptedCode(int64_t code) {
  return code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xF8FF) && (code & 0xFFFF) <= 0xFFFD;
}

// A whole table of the drawing font: -1956 for an empty one.
int ReadFontTable(vkdrw::Engine* engine, vkdrw::Font* font, uint32_t table, AccountedBuffer* out) {
  uint32_t size = 0;
  int rc = font->GetFontData(engine, table, 0, nullptr, &size);
  if (rc != 1) return rc;
  if (size == 0) return VK_ERR_TTF_SHORT_DATA;
  rc = out->Resize(size);
  if (rc != 1) return rc;
  uint32_t got = size;
  rc = font->GetFontData(engine, table, 0, out->Bytes(), &got);
  if (rc != 1) {
    // Resize has already set the length, and users such as GetGlyphBox take a nonzero length as
    // loaded data.
    out->length = 0;
    return rc;
  }
  out->length = got < size ? got : size;
  return 1;
}

}  // namespace

// The zeros matter: unitsPerEm, glyphCount, metrics and ttf at zero mark values that are still to
// be loaded, and firstChar at 0 means that no code has been added.
PdfFontRecord::PdfFontRecord()
    : name(16),
      baseFont(16),
      family(16),
      objectName(32),
      kind(0),
      padding324(0),
      font(nullptr),
      engine(nullptr),
      scale(0),
      hmtx(nullptr),
      reserved360(-1),
      padding364(0),
      emSize(12.0),
      ascent(0),
      descent(0),
      box{0, 0, 0, 0},
      lineGap(0),
      reserved432(0),
      style(0),
      padding444(0),
      glyf(0),
      glyphCount(0),
      padding532(0),
      glyphOffsets(0),
      usedGlyphs(32),
      unitsPerEm(0),
      metrics{},
      ttf{},
      padding783(0),
      ownerIndex(0),
      padding788(0),
      owner(nullptr),
      firstChar(0),
      lastChar(0),
      reserved808(0) {}

PdfFontRecord::~PdfFontRecord() = default;

const char* PdfFontRecord::NameText() const { return BufferText(name); }
const char* PdfFontRecord::BaseFontText() const { return BufferText(baseFont); }
const char* PdfFontRecord::FamilyText() const { return BufferText(family); }
const char* PdfFontRecord::ObjectNameText() const { return BufferText(objectName); }

// Reads head from offset 18, where unitsPerEm stands; the box at table offset 36 is therefore at
// 18 in the local array. A zero unitsPerEm is refused because the box is divided by it. The
// fallback box uses ascent, descent and m7 over emSize, leaves unitsPerEm alone and still returns
// 1.
int PdfFontRecord::LoadHeadMetrics(int32_t m7) {
  uint8_t head[26];
  uint32_t got = sizeof head;
  if (HasFont() && font->GetFontData(engine, kTableHead, 18, head, &got) == 1 && got >= 26 && Be16(head)) {
    unitsPerEm = Be16(head);
    box = BoxFromHeader(head + 18, unitsPerEm);
  } else {
    box = {0, ascent, m7 / emSize, descent};
  }
  return 1;
}

int PdfFontRecord::ReadFontFile(AccountedBuffer* out, int32_t* face) {
  if (!out || !face) return VK_ERR_NULL_POINTER;
  if (!HasFont()) return VK_ERR_NULL_POINTER;
  const uint32_t size = font->GetFontFile(nullptr, 0);
  // The failure value has to be caught before the size is used, or it would be taken for a file of
  // almost 4 GB.
  if (size == 0xFFFFFFFFu) return VK_ERR_TTF_SHORT_DATA;
  if (size < 16) return VK_ERR_TTF_HMTX;
  int rc = out->Resize(size);
  if (rc != 1) return rc;
  if (font->GetFontFile(out->Bytes(), size) != size) return VK_ERR_TTF_SHORT_DATA;
  *face = 0;
  // A file that is not a collection has just face 0. In a collection the family name picks the
  // face, and 2 means that none matched.
  if (std::memcmp(out->Bytes(), "ttcf", 4) != 0) return 1;
  // A collection has at most 65535 faces that could be read.
  for (int32_t i = 0; i < 0x10000; ++i) {
    // Reading an index past the last face fails, which normally ends the loop long before its
    // limit.
    TtfFontHandle h{};
    if (V_TtfReadfontdirectoryFromBuffer(&h, out->Bytes(), out->length, i) != 1) return 2;
    char* text = nullptr;
    const bool same = V_TtfGetFontName(&h, 1, -2, &text) == 1 && text && std::strcmp(text, FamilyText()) == 0;
    if (text) V_LocalFree(text, VK_SRC);
    V_TtfFontObjectDestroy(&h);
    if (same) {
      *face = i;
      return 1;
    }
  }
  return 2;
}

// Every user of the TrueType object goes through here. Success is kept in ttf, but a failure is
// not remembered, so the next call reads the file again.
int PdfFontRecord::EnsureTtfFont() {
  if (ttf.magic == TTF_HANDLE_MAGIC && ttf.object) return 1;
  AccountedBuffer file(0);
  int32_t face = 0;
  int rc = ReadFontFile(&file, &face);
  if (rc != 1) return rc;
  rc = V_TtfFontObjectCreate(&ttf);
  if (rc != 1) return rc;
  rc = V_TtfFontLoadFromBuffer(&ttf, file.Bytes(), file.length, face);
  if (rc != 1) V_TtfFontObjectDestroy(&ttf);
  return rc;
}

// Asks the TrueType object first and the drawing font only if that can't be loaded. Glyph 0 stands
// for a refused code, a missing font or a missing glyph.
uint16_t PdfFontRecord::GetGlyphId(int code) {
  if (!HasFont() || !AcceptedCode(code)) return 0;
  if (EnsureTtfFont() == 1) return static_cast<uint16_t>(V_TtfUnicharToGID(&ttf, static_cast<uint32_t>(code)));
  wchar_t units[2];
  int32_t count = 1;
  // The drawing font takes UTF-16, so codes above the basic plane go in as a surrogate pair, and
  // the first glyph returned is the answer.
  if (code > 0xFFFE) {
    units[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(code);
  }
  uint16_t glyphs[2] = {0, 0};
  return font->GetGlyphIndices(engine, units, count, glyphs) == 1 ? glyphs[0] : 0;
}

// Keeps usedGlyphs sorted by glyph and free of duplicates, which the /W writer relies on. The
// first code seen for a glyph stays: if 0x20 and then 0xA0 both map to glyph 3, only 0x20 is
// stored, yet lastChar still grows to 0xA0 because the range is updated first.
int PdfFontRecord::AddUsedGlyph(uint32_t code, uint32_t glyph) {
  if (kind == kAnnotFontSimple) {
    if (code < firstChar || firstChar == 0) firstChar = code;
    if (code > lastChar) lastChar = code;
  }
  const UsedGlyph entry{code, code, static_cast<uint16_t>(glyph), 0};
  const uint16_t g = entry.glyph;
  uint64_t at = 0;
  const uint64_t n = usedGlyphs.Count();
  if (n == 0) {
    EnsureMetrics();
    int rc = usedGlyphs.Reserve(usedGlyphs.growStep);
    if (rc != 1) return rc;
  } else if (g < usedGlyphs[0].glyph) {
    at = 0;
  } else if (g == usedGlyphs[0].glyph || g == usedGlyphs[n - 1].glyph) {
    return 1;
  } else if (g > usedGlyphs[n - 1].glyph) {
    at = n;
  } else {
    // The ends were tested above, so g lies strictly between them and lo + 1 is the place when the
    // search closes. Adding 12 to 3, 9, 20, 36 moves lo to 1, then hi to 2, and inserts at 2.
    uint64_t lo = 0, hi = n - 1;  // usedGlyphs[lo] < g < usedGlyphs[hi]
    while (hi - lo > 1) {
      const uint64_t mid = lo + (hi - lo) / 2;
      if (usedGlyphs[mid].glyph == g) return 1;
      if (usedGlyphs[mid].glyph < g) lo = mid;
      else hi = mid;
    }
    at = lo + 1;
  }
  return usedGlyphs.Insert(at, entry);
}

uint32_t PdfFontRecord::GetCodeForGlyph(uint32_t glyph) {
  if (EnsureTtfFont() != 1) return 0;
  return V_TtfGIDtoUnichar(&ttf, glyph);
}

// A nonzero weightClass marks the metrics as loaded. Otherwise the whole structure is fetched, so
// heights from EnsureXHeightCapHeight should be added only afterwards.
int PdfFontRecord::EnsureMetrics() {
  if (metrics.weightClass != 0) return 1;
  int rc = EnsureTtfFont();
  if (rc != 1) return rc;
  return V_TtfGetFontSetting(&ttf, TTF_SETTING_METRICS, &metrics, sizeof metrics);
}

// Falls back to 0.71 of the em when the height or the scale is unknown.
double PdfFontRecord::GetCapHeightRatio() {
  if (EnsureMetrics() != 1 || metrics.capHeight == 0 || unitsPerEm == 0) return 0.71;
  return double(metrics.capHeight) / unitsPerEm;
}

// An hmtx entry is four bytes with the advance first. Glyphs beyond the last entry share its
// advance: with 3 entries, glyph 10 reads entry 2 at offset 8.
uint16_t PdfFontRecord::AdvanceUnits(uint32_t glyph) const {
  if (!hmtx || hmtx->numberOfHMetrics <= 0) return 0;
  const uint32_t last = static_cast<uint32_t>(hmtx->numberOfHMetrics - 1);
  const uint64_t at = 4ull * (glyph < last ? glyph : last);
  if (at + 2 > hmtx->data.length) return 0;
  return Be16(hmtx->data.Bytes() + at);
}

double PdfFontRecord::GetGlyphAdvance(uint32_t, uint32_t glyph) {
  if (!HasFont() || unitsPerEm == 0) return 0;
  return double(AdvanceUnits(glyph)) / unitsPerEm;
}

int PdfFontRecord::GetGlyphCount() {
  if (glyphCount) return glyphCount;
  if (!HasFont()) return 0;
  uint8_t maxp[6];
  uint32_t got = sizeof maxp;
  if (font->GetFontData(engine, kTableMaxp, 0, maxp, &got) == 1 && got == 6) glyphCount = Be16(maxp + 4);
  return glyphCount;
}

int PdfFontRecord::LoadGlyphOffsets() {
  if (glyphOffsets.Count()) return 1;
  if (!HasFont()) return VK_ERR_NULL_POINTER;
  uint8_t head[4];
  uint32_t got = sizeof head;
  int rc = font->GetFontData(engine, kTableHead, 50, head, &got);
  if (rc != 1) return rc;
  if (got < 4) return VK_ERR_TTF_SHORT_DATA;
  const uint16_t format = Be16(head);
  if (format > 1) return VK_ERR_TTF_LOCA;
  AccountedBuffer loca(0);
  rc = ReadFontTable(engine, font, kTableLoca, &loca);
  if (rc != 1) return rc;
  // The short format stores half the offset in 16 bits, hence the doubling below: 0x0123 stands
  // for 0x0246.
  const uint64_t entries = format ? loca.length / 4 : loca.length / 2;
  rc = glyphOffsets.Resize(entries);
  if (rc != 1) return rc;
  for (uint64_t i = 0; i < entries; ++i)
    glyphOffsets[i] = format ? Be32(loca.Bytes() + 4 * i) : 2u * Be16(loca.Bytes() + 2 * i);
  return 1;
}

// Gives the outline box in fractions of the em: an xMax of 1024 at 2048 units is 0.5. Without a
// usable outline it returns the advance as width and the font's top and bottom, still with 1.
int PdfFontRecord::GetGlyphBox(uint32_t glyph, uint32_t code, GlyphBox* out) {
  if (!out) return VK_ERR_NULL_POINTER;
  if (!HasFont()) return VK_ERR_NULL_POINTER;
  if (unitsPerEm && glyph < uint32_t(GetGlyphCount())) {
    if (!glyf.length) ReadFontTable(engine, font, kTableGlyf, &glyf);
    if (LoadGlyphOffsets() == 1) {
      const uint64_t n = glyphOffsets.Count();
      const uint64_t start = glyph < n ? glyphOffsets[glyph] : glyf.length;
      // A glyph ends where the next one starts, so an empty glyph such as a space has equal
      // offsets.
      const uint64_t end = glyph + 1 < n ? glyphOffsets[glyph + 1] : glyf.length;
      // The glyph header is ten bytes: the contour count, skipped by the + 2 below, and four box
      // values.
      if (end >= start + 10 && glyf.length >= start + 10) {
        *out = BoxFromHeader(glyf.Bytes() + start + 2, unitsPerEm);
        return 1;
      }
    }
  }
  *out = {0, box.top, GetGlyphAdvance(code, glyph), box.bottom};
  return 1;
}

GlyphBox PdfFontRecord::GetGlyphRect(uint32_t glyph, uint32_t code, GlyphBox* out, const VK_MATRIX* matrix) {
  GlyphBox b = box;
  if (glyph == 0 && code && HasFont()) glyph = GetGlyphId(static_cast<int>(code));
  if (GetGlyphBox(glyph, code, &b) != 1) b = box;
  if (matrix) {
    // The transform works on an origin with a positive size, so the edges are sorted first;
    // afterwards top is again the larger y.
    VK_RECTD r{std::fmin(b.left, b.right), std::fmin(b.top, b.bottom), std::fabs(b.right - b.left),
               std::fabs(b.top - b.bottom)};
    V_RectD_Transform(&r, matrix);
    b = {r.x, r.y + r.height, r.x + r.width, r.y};
  }
  if (out) *out = b;
  return b;
}

// Measures "x" and "M" only where the font gave no height. Glyph 0 is skipped, since its box would
// be that of the missing-glyph sign. A top of 0.5 at 2048 units gives 1024.
void PdfFontRecord::EnsureXHeightCapHeight() {
  if (!HasFont()) return;
  GlyphBox b;
  if (metrics.xHeight == 0) {
    const uint16_t g = GetGlyphId('x');
    if (g && GetGlyphBox(g, 'x', &b) == 1) metrics.xHeight = static_cast<int32_t>(unitsPerEm * b.top);
  }
  if (metrics.capHeight == 0) {
    const uint16_t g = GetGlyphId('M');
    if (g && GetGlyphBox(g, 'M', &b) == 1) metrics.capHeight = static_cast<int32_t>(unitsPerEm * b.top);
  }
}
