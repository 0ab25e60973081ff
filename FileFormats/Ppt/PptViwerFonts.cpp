// Fonts of text runs and bullets from the font collection (with the wide
// coverage face where the engine would substitute its default), automatic
// numbers, the date formats by language, and geometry text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DecrypterBinary.h"
#include "DrawObjects.h"
#include "OfficeFontFallback.h"
#include "PptViwer.h"
#include "PptViwerText.h"
#include "PptxTransform.h"
#include "vkstatus.h"

namespace {

// At most 31 bytes of a face and the terminating zero.
void CopyFace(char* out, const char* face) {
  // Clearing all 32 bytes matters beyond termination: Layout::CharWidth compares whole font
  // descriptions with memcmp, so leftovers behind a short face would make equal fonts look
  // different.
  std::memset(out, 0, 32);
  if (!face) return;
  const size_t n = strnlen(face, 31);
  std::memcpy(out, face, n);
}

void StoreFace(DrawFontDesc* f, const char* face) { CopyFace(f->faceName, face); }

// The entry's UTF-16 face (up to its first zero) in UTF-8.
void EntryFace(const PptFontEntry& e, char out[32]) {
  // The face fills the first 64 bytes of the atom, which is 32 code units, and may use all of them
  // without a closing zero. The count below therefore stops at 32 as well as at a zero.
  uint16_t units[32];
  std::memcpy(units, e.atom, 64);
  int32_t n = 0;
  while (n < 32 && units[n]) ++n;
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 face(units, static_cast<size_t>(n));
  CopyFace(out, face.Utf8());
}

}  // namespace

// The comparison is exact, including case, and a null face is no symbol face. Layout and drawing
// both rely on this answer to decide whether characters 33 to 255 move to U+F021 to U+F0FF.
int32_t PptViwer_IsSymbolFace(const char* face) {
  return face && (!std::strcmp(face, "Wingdings") || !std::strcmp(face, "Webdings") || !std::strcmp(face, "Symbol"));
}

// Byte 3 selects the reading. With 0xFE the other three bytes are the colour itself, so 11 22 33
// FE gives 0xFF332211. With another value its low three bits are an index that
// PptViwer_ResolveColor looks up. The result is opaque either way.
uint32_t PptViwer_TextColor(const PptPresentation* p, const uint8_t color[4]) {
  if (color[3] == 0xFE) return 0xFF000000u | uint32_t{color[2]} << 16 | uint32_t{color[1]} << 8 | color[0];
  return PptViwer_ResolveColor(p, 0x08000000u | (color[3] & 7u), 0, nullptr) | 0xFF000000u;
}

// Sets face, weight and style but leaves the height fields as they were. LayoutBullet depends on
// this: it passes a copy of the text's font and gets the bullet's face at the text's size. An
// index outside the collection, or a null presentation, gives Arial and keeps the caller's
// charSet.
void PptViwer_FontByIndex(const PptPresentation* p, uint32_t index, DrawFontDesc* f) {
  f->weight = 400;
  f->italic = f->underline = 0;
  if (p && index < p->fontCount) {
    const PptFontEntry& e = p->fonts[index];
    f->charSet = e.atom[64];
    f->pitchAndFamily = e.atom[67] & 1;
    char face[32];
    EntryFace(e, face);
    StoreFace(f, face);
  } else {
    StoreFace(f, "Arial");
  }
}

// Builds the complete font of a run: reference, pixel height, style, then face. The description is
// zeroed first, so callers may compare two results byte by byte.
void PptViwer_RunFont(PptPresentation* p, const PptCharFormat* cf, int32_t eastAsian, DrawFontDesc* f) {
  std::memset(f, 0, sizeof *f);
  // Later assignments win. The reference under mask bit 16 replaces the one under bit 22, and the
  // East Asian one under bit 21 replaces both, though only when the caller asks for it. With none
  // of them set, font 0 is used.
  uint32_t ref = (cf->masks & (1u << 22)) ? cf->ansiFontRef : 0;
  if (cf->masks & (1u << 16)) ref = cf->fontRef;
  if (eastAsian && (cf->masks & (1u << 21))) ref = cf->oldEAFontRef;
  // A size that is missing or not positive becomes 18 points.
  const double s = cf->fontSize > 0 && (cf->masks & (1u << 17)) ? cf->fontSize : 18;
  // Points become pixels at 72 to the inch: 18 points at a resolution of 96 give a height of 24,
  // and logHeight is the rounded value with its sign turned, -24.
  f->height = p->settings.YResolution * s / 72.0;
  f->logHeight = -static_cast<int32_t>(f->height + 0.5);
  f->weight = (cf->fontStyle & 1) ? 700 : 400;
  f->italic = (cf->fontStyle & 2) ? 1 : 0;
  f->underline = (cf->fontStyle & 4) ? 1 : 0;
  // A reference past the collection has no entry to read, so it ends here with Arial and without
  // asking the engine.
  if (ref >= p->fontCount) {
    StoreFace(f, "Arial");
    return;
  }
  const PptFontEntry& e = p->fonts[ref];
  f->charSet = e.atom[64];
  f->pitchAndFamily = e.atom[67] & 1;
  char face[32];
  EntryFace(e, face);
  // The engine's answer for a face does not change within a page: asked once
  // per font reference.
  // Symbol faces keep their names: their characters are mapped by name.
  uint8_t fallback = PptViwer_IsSymbolFace(face) ? 1 : ref < 256 ? p->fontFallback[ref] : 0;
  // In the cache 0 means not asked yet, 1 means keep the face and 2 means use the wide coverage
  // face. References from 256 up have no slot and are asked each time.
  if (!fallback) {
    auto* engine = static_cast<vkdrw::Engine*>(p->measureEngine);
    // Without an engine, or with an empty face, the answer is 1, and it is cached like a real one.
    // The description handed over already has its size and style, but its face is not stored until
    // the end.
    fallback = engine && face[0] && PptxView_IsFallbackFont(engine, face, *f) == 1 ? 2 : 1;
    if (ref < 256) p->fontFallback[ref] = fallback;
  }
  StoreFace(f, fallback == 2 ? kOfficeFallbackFace : face);
}

namespace {

// Roman numerals in subtractive notation; stops at the end of the buffer.
int32_t Roman(int32_t n, bool upper, wchar_t* out, int32_t capacity) {
  // The order must stay descending with the subtractive pairs in place, because the loop takes the
  // largest value that still fits: 1994 gives m, cm, xc, iv. The output gets no terminator; the
  // caller uses the returned length.
  static const struct {
    int32_t value;
    const char* text;
  } kTable[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},   {1, "i"}};
  int32_t k = 0;
  for (const auto& e : kTable) {
    while (n >= e.value) {
      for (const char* t = e.text; *t; ++t) {
        if (k >= capacity) return k;
        out[k++] = upper ? static_cast<wchar_t>(*t - 'a' + 'A') : static_cast<wchar_t>(*t);
      }
      n -= e.value;
    }
  }
  return k;
}

// Letters as lists write them: 1 a, 26 z, 27 aa, 52 zz, 53 aaa.
int32_t Letters(int32_t v, bool upper, wchar_t* out, int32_t capacity) {
  const wchar_t base = upper ? L'A' : L'a';
  wchar_t letter;
  int32_t times;
  // Zero and negative numbers have no letter of their own and show a single z.
  if (v <= 0) {
    letter = base + 25;
    times = 1;
  } else if (v % 26 == 0) {
    // Multiples of 26 are handled apart because they end a round of the alphabet: 52 gives 52 / 26
    // = 2 letters z.
    letter = base + 25;
    times = v / 26;
  } else {
    // For 28 the letter is 27 % 26 = 1, a b, and the count is 27 / 26 + 1 = 2, so the list shows
    // bb.
    letter = static_cast<wchar_t>(base + (v - 1) % 26);
    times = (v - 1) / 26 + 1;
  }
  // The count grows with the number, so it is cut to the buffer: 1100 would take 43 letters and
  // gets 40 in the caller's array.
  times = std::min(times, capacity);
  for (int32_t i = 0; i < times; ++i) out[i] = letter;
  return times;
}

int32_t Digits(int32_t n, wchar_t* out, int32_t capacity) {
  // Sixteen bytes hold the longest value, -2147483648, with its terminator.
  char buffer[16];
  const int32_t len = std::snprintf(buffer, sizeof buffer, "%d", n);
  int32_t k = 0;
  for (; k < len && k < capacity; ++k) out[k] = buffer[k];
  return k;
}

}  // namespace

// Writes the number in the scheme's form between its signs, so kind 8 with n = 28 gives (bb). The
// return value is VK_SUCCESS on each path; a buffer too small or an unknown scheme shows only as
// empty text.
int32_t PptViwer_FormatAutoNumber(const PptBulletExtRun* scheme, wchar_t* text, int32_t capacity, int32_t n) {
  if (!text || capacity <= 0) return VK_SUCCESS;
  text[0] = 0;
  // Room for the number, two signs and the terminator.
  const int32_t room = capacity - 3;
  if (room <= 0) return VK_SUCCESS;
  const uint16_t kind = scheme ? scheme->scheme : 0;
  const uint16_t start = scheme ? scheme->startNumber : 0;
  wchar_t number[40];
  // The digits or letters are bounded by the local array as well as by the caller's buffer.
  // LayoutBullet passes 48, which leaves room for 45 and is cut to 40.
  const int32_t numberRoom = std::min<int32_t>(room, 40);
  enum { kDigit, kLower, kUpper, kRomanLower, kRomanUpper } form = kDigit;
  const wchar_t* before = L"";
  const wchar_t* after = L".";
  // Kind 0 with start 0 is treated as no scheme and keeps the plain form "1.". Kind 0 with a start
  // number is the lower case letter form "a.".
  if (kind != 0 || start != 0) {
    switch (kind) {
      case 0: form = kLower, after = L"."; break;
      case 1: form = kUpper, after = L"."; break;
      case 2: form = kDigit, after = L")"; break;
      case 3: form = kDigit, after = L"."; break;
      case 4: form = kRomanLower, before = L"(", after = L")"; break;
      case 5: form = kRomanLower, after = L")"; break;
      case 6: form = kRomanLower, after = L"."; break;
      case 7: form = kRomanUpper, after = L"."; break;
      case 8: form = kLower, before = L"(", after = L")"; break;
      case 9: form = kLower, after = L")"; break;
      case 10: form = kUpper, before = L"(", after = L")"; break;
      case 11: form = kUpper, after = L")"; break;
      case 12: form = kDigit, before = L"(", after = L")"; break;
      case 13: form = kDigit, after = L""; break;
      case 14: form = kRomanUpper, before = L"(", after = L")"; break;
      case 15: form = kRomanUpper, after = L")"; break;
      default: return VK_SUCCESS;
    }
  }
  int32_t len = 0;
  switch (form) {
    case kDigit: len = Digits(n, number, numberRoom); break;
    case kLower: len = Letters(n, false, number, numberRoom); break;
    case kUpper: len = Letters(n, true, number, numberRoom); break;
    // Roman numerals past what they can write stay decimal.
    case kRomanLower: len = n >= 1 && n < 4000 ? Roman(n, false, number, numberRoom) : Digits(n, number, numberRoom); break;
    case kRomanUpper: len = n >= 1 && n < 4000 ? Roman(n, true, number, numberRoom) : Digits(n, number, numberRoom); break;
  }
  int32_t k = 0;
  // The three copies share one index and each stops a place before the end, so the terminator
  // after them has room.
  for (const wchar_t* b = before; *b && k < capacity - 1; ++b) text[k++] = *b;
  for (int32_t i = 0; i < len && k < capacity - 1; ++i) text[k++] = number[i];
  for (const wchar_t* a = after; *a && k < capacity - 1; ++a) text[k++] = *a;
  text[k] = 0;
  return VK_SUCCESS;
}

namespace {

// Patterns for strftime. The tables below and PptViwer_DateFormatIndex refer to them by position,
// so reordering them changes the dates of every language.
const char* const kDateFormats[17] = {"%m/%d/%Y", "%A, %B %d, %Y", "%B %e, %Y",     "%m/%d/%y", "%Y-%m-%d",
                                      "%d-%b-%y", "%m-%d-%Y",      "%e %b, %y",     "%e %B %Y", "%B %y",
                                      "%b-%y",    "%m/%d/%Y %I:%M %p", "%m/%d/%Y %r", "%I:%M %p", "%r",
                                      "%R",       "%T"};

// Maps the 13 format numbers a document can store, 0 to 12, to positions in kDateFormats for a
// group of languages.
struct DateTable {
  const uint16_t* languages;
  int32_t languageCount;
  int8_t formats[13];
};

// Windows language identifiers. The lengths are repeated by hand in kDateTables (14 here, 16 for
// the next list), so an identifier added here needs its count raised there.
const uint16_t kEnglish[] = {640, 1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 11273, 12297, 13321, 16393};
const uint16_t kArabic[] = {1025, 2064, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337,
                            15361, 16385};
const uint16_t k2052[] = {2052};
const uint16_t k1041[] = {1041};
const uint16_t k1028[] = {1028};
const uint16_t k1042[] = {1042};
const uint16_t k1053[] = {1053};
const uint16_t k1081[] = {1081};
const uint16_t k1066[] = {1066};
const uint16_t k1054[] = {1054};
const uint16_t kChineseOther[] = {3076, 4100, 5124};

const DateTable kDateTables[] = {
    {kEnglish, 14, {0, 1, 8, 2, 5, 9, 10, 11, 12, 15, 16, 13, 14}},
    {kArabic, 16, {0, 1, 2, 3, 4, 5, 8, 7, 8, 1, 10, 11, 5}},
    {k2052, 1, {0, 1, 2, 2, 4, 9, 5, 0, 0, 15, 16, 0, 0}},
    {k1041, 1, {4, 8, 7, 3, 0, 9, 5, 11, 12, 15, 16, 15, 16}},
    {k1028, 1, {0, 1, 3, 7, 12, 9, 10, 4, 11, 15, 16, 13, 14}},
    {k1042, 1, {0, 1, 6, 3, 4, 10, 7, 12, 11, 15, 16, 13, 14}},
    {k1053, 1, {0, 1, 3, 2, 7, 9, 10, 11, 12, 15, 16, 13, 14}},
    {k1081, 1, {1, 2, 3, 5, 7, 11, 13, 0, 1, 5, 10, 11, 14}},
    {k1066, 1, {0, 1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 15, 16}},
    {k1054, 1, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14}},
    {kChineseOther, 3, {0, 1, 3, 2, 4, 9, 0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

// Without special info, or for language 1114, the stored number is used directly as a position.
// Otherwise the language's table translates it: language 2057 with number 2 gives 8, the pattern
// "%e %B %Y". A language in no table gets position 0.
int32_t PptViwer_DateFormatIndex(int32_t formatIndex, int32_t languageId, int32_t hasSpecialInfo) {
  // Indexes the tables do not reach show the first format.
  if (!hasSpecialInfo) return formatIndex >= 0 && formatIndex <= 16 ? formatIndex : 0;
  if (languageId == 1114) return formatIndex >= 0 && formatIndex <= 16 ? formatIndex : 0;
  // The tables have 13 entries, so this bound must hold before formats is indexed below.
  if (formatIndex < 0 || formatIndex > 12) return 0;
  for (const DateTable& t : kDateTables)
    for (int32_t i = 0; i < t.languageCount; ++i)
      if (t.languages[i] == languageId) return t.formats[formatIndex];
  return 0;
}

const char* PptViwer_DateFormat(int32_t index) { return kDateFormats[index >= 0 && index <= 16 ? index : 0]; }

void PptViwer_GeometryTextFont(int32_t gtextSize, const char* face, DrawFontDesc* f) {
  std::memset(f, 0, sizeof *f);
  // The size is 16.16 fixed point with a signed upper half and an unsigned fraction: 0x00248000 is
  // 36 + 0.5 = 36.5. The height is twice that, 73, and logHeight is -73.
  const float s = static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(gtextSize) >> 16)) +
                  static_cast<float>(static_cast<uint32_t>(gtextSize) & 0xFFFF) / 65536.0f;
  f->height = 2.0 * s;
  f->logHeight = -static_cast<int32_t>(2.0 * s + 0.5);
  f->weight = 400;
  StoreFace(f, face);
}

namespace {

// A gtext property's UTF-16 (whole units only) in UTF-8; empty when none.
std::string PropertyText(const ODrawPropEntry& e) {
  if (!e.complex || e.complexSize < 2) return std::string();
  const size_t units = static_cast<size_t>(e.complexSize) / 2;
  // The units are copied out with memcpy since the property's bytes need not be aligned for 16-bit
  // reads. An odd last byte is dropped: 7 bytes give 3 units.
  std::vector<uint16_t> copy(units);
  std::memcpy(copy.data(), e.complex, units * 2);
  size_t n = 0;
  while (n < units && copy[n]) ++n;
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 text(copy.data(), n);
  return text.Utf8() ? std::string(text.Utf8(), text.Length()) : std::string();
}

}  // namespace

// Turns the text into an outline, stretches the outline's bounding box over the shape and draws it
// with the shape's pen and brush. The font size therefore affects the drawn size only when no
// outline can be made.
int32_t PptViwer_DrawGeometryText(PptPresentation* p, vkdrw::Engine* e, const PptShapeContext* c) {
  if (!c->gtextUnicode.complex || c->gtextUnicode.complexSize <= 0) return VK_SUCCESS;
  // A value of no whole code unit draws nothing; it does not end the slide.
  if (c->gtextUnicode.complexSize < 2) return VK_SUCCESS;
  const std::string text = PropertyText(c->gtextUnicode);
  if (text.empty()) return VK_SUCCESS;
  const std::string face = PropertyText(c->gtextFont);
  DrawFontDesc font;
  PptViwer_GeometryTextFont(c->gtextSize, face.c_str(), &font);
  // Heights no engine font can take (0, or far past any page) draw nothing.
  if (!(font.height > 0) || font.height > 1e5) return VK_SUCCESS;
  PptPenParams pen;
  PptBrushParams brush;
  PptViwer_PenParams(p, c, &pen);
  PptViwer_BrushParams(p, c, &brush);
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), 1u << 20));
  vkdrw::GraphicsPath* path = nullptr;
  const int32_t made = DrawObjs_AddTextToPath(e, &font, text.c_str(), length, 0, 0, 1, 1, 0, &path);
  if (made != VK_SUCCESS) {
    // A failed call may still have left a path behind, so it is released before the text is drawn
    // plainly at the shape's upper left corner.
    if (path) DrawObjs_FreePathHolder(e, &path);
    return DrawObjs_DrawTextBox(e, text.c_str(), length, &font, brush.color, 0, c->left, c->top, 0, 0, 0, 0);
  }
  if (!path) return VK_SUCCESS;
  vkdrw::PathData* data = nullptr;
  int32_t status = VK_SUCCESS;
  if (path->GetPathData(&data) == VK_SUCCESS && data && data->GetCount() > 0) {
    const int32_t count = data->GetCount();
    const vkdrw::PointD* points = data->GetPoints();
    const int32_t* types = data->GetTypes();
    // The points are moved in a copy. The types are still read from the path data, which must
    // therefore live until the drawing call has returned.
    std::vector<vkdrw::PointD> placed(points, points + count);
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    PptxView_PointsBoundingBox(reinterpret_cast<const double*>(placed.data()), count, &minX, &maxX, &minY, &maxY);
    const double bw = double(maxX) - minX, bh = double(maxY) - minY;
    // An outline without width or height, such as that of blanks, has nothing to show and would
    // divide by zero below.
    if (bw > 0 && bh > 0) {
      // The outline's box is what is stretched over the shape: kept at its
      // offset from the origin, the glyphs' top bearing (scaled) would push
      // the ink below the shape's bottom.
      for (auto& q : placed) {
        // With an outline from 10 to 110 and a shape 300 wide at 50, a point at 60 goes to (60 -
        // 10) * 3 + 50 = 200.
        q.x = (q.x - minX) * (c->width / bw) + c->left;
        q.y = (q.y - minY) * (c->height / bh) + c->top;
      }
      vkdrw::Pen* penObject = nullptr;
      vkdrw::Brush* brushObject = nullptr;
      // Pen style 5 and brush fill 1 create no object, and the null pointer is what the drawing
      // call then receives.
      if (pen.style != 5) DrawObjs_MakePen(e, pen.color, pen.style, &penObject, nullptr, pen.widthX);
      if (brush.fill != 1) DrawObjs_MakeBrush(e, brush.color | 0xFF000000u, brush.fill, 0, &brushObject);
      status = DrawObjs_DrawPathPoints(e, penObject, brushObject, placed.data(), types, count, 1);
      vkdrw::Disposable* a = penObject;
      vkdrw::Disposable* b = brushObject;
      DrawObjs_DisposeIfSetPtr(e, nullptr, &a);
      DrawObjs_DisposeIfSetPtr(e, nullptr, &b);
    }
  }
  // Released only now, since the types used while drawing belong to it. The path itself follows.
  if (data) DrawObjs_DisposeObject(e, data);
  DrawObjs_FreePathHolder(e, &path);
  return status;
}
