/*
 * Records the fonts that text uses and writes the operators that select them. A one-byte font goes
 * through pdfwrt_setFont, which finds or adds a record, marks the codes used and lists the font on
 * the current page; a glyph-id font goes through pdfwrt_setUnicodeFont, which merges the run's
 * glyphs into its record. Both keep their state in doc->fonts and end with a Tf operator. The
 * width and metric functions read the simple font last selected there, and return 0 after a
 * composite one. Resource dictionaries refer to the records by object number, so the numbers have
 * to be set before pdfwrt_writeFontResources runs, and pdfwrt_freeFonts comes last.
 */
#include "PdfWrtFonts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "PdfWrtDoc.h"
#include "PdfWrtEngineFont.h"
#include "PdfWrtFontNames.h"
#include "vkdrw.h"
#include "vkkrn.h"

#include "PdfWrtFontTables.inc"

namespace {

constexpr size_t kResourceNameLimit = 196;
constexpr size_t kWidthListNameSize = 64;

}  // namespace

// Published AFM values of the base-14 faces; every font this writer makes
// starts from entry 0 (Helvetica).
const PdfStandardMetrics kPdfStandardMetrics[kPdfStandardFontCount] = {
    {718, 718, -207, 32, 0, 0, 523, 0, 0, 0, 0, 0, nullptr, {-166, -225, 1000, 931}},
    {718, 718, -207, 32, 0, 140, 532, 118, 0, 0, 0, 0, nullptr, {-170, -228, 1003, 962}},
    {718, 718, -207, 96, -12, 88, 523, 76, 0, 0, 0, 0, nullptr, {-170, -225, 1116, 931}},
    {718, 718, -207, 96, -12, 140, 532, 118, 0, 0, 0, 0, nullptr, {-174, -228, 1114, 962}},
    {683, 662, -217, 34, 0, 84, 450, 28, 0, 0, 0, 0, nullptr, {-168, -218, 1000, 898}},
    {683, 676, -217, 34, 0, 139, 461, 44, 0, 0, 0, 0, nullptr, {-168, -218, 1000, 935}},
    {683, 653, -217, 98, -15.5f, 76, 441, 32, 0, 0, 0, 0, nullptr, {-169, -217, 1010, 883}},
    {683, 669, -217, 98, -15, 121, 462, 42, 0, 0, 0, 0, nullptr, {-200, -218, 996, 921}},
    {629, 562, -157, 35, 0, 51, 426, 51, 0, 0, 0, 0, nullptr, {-23, -250, 715, 805}},
    {629, 562, -157, 35, 0, 106, 439, 84, 0, 0, 0, 0, nullptr, {-113, -250, 749, 801}},
    {629, 562, -157, 99, -12, 51, 426, 51, 0, 0, 0, 0, nullptr, {-27, -250, 849, 805}},
    {629, 562, -157, 99, -12, 106, 439, 84, 0, 0, 0, 0, nullptr, {-57, -250, 869, 801}},
    {1010, 1010, -293, 4, 0, 85, 0, 92, 0, 0, 0, 0, nullptr, {-180, -293, 1090, 1010}},
    {820, 820, -143, 4, 0, 90, 0, 28, 0, 0, 0, 0, nullptr, {-1, -143, 981, 820}},
};

// Null means that codes index the widths directly; this is the answer for WinAnsi and for an index
// outside the enum. Callers have to test for it before using the map.
const int16_t* pdfwrt_reencodingMap(int32_t encodingIndex) {
  switch (encodingIndex) {
    case kPdfMacRoman: return kMacRomanToWinAnsi;
    case kPdfMacExpert: return kMacExpertToWinAnsi;
    case kPdfStandardEncoding: return kStandardToWinAnsi;
    default: return nullptr;
  }
}

namespace {

// The order has to follow the kPdfWinAnsi to kPdfStandardEncoding constants, because EncodingIndex
// returns the position in this array as the encoding index.
const char* const kEncodingNames[] = {"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding", "StandardEncoding"};

// A null or unknown name is not an error: both give kPdfStandardEncoding.
int32_t EncodingIndex(const char* encoding) {
  if (!encoding) return kPdfStandardEncoding;
  for (int32_t i = 0; i < 4; ++i)
    if (std::strcmp(encoding, kEncodingNames[i]) == 0) return i;
  return kPdfStandardEncoding;
}

// Two nulls are equal and a null differs from any string, so a font selected without an encoding
// matches only a record that has none.
bool SameText(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Fonts selected while linearization's first page is current travel with it.
int32_t FirstPageRule(PDFWRTDoc* doc) {
  if (!doc->linearize) return 0;
  const int32_t p = doc->viewer.initialPage;
  // An initial page outside the document falls back to page 1: with 5 pages, a setting of 0 or 9
  // gives 1.
  const int32_t initial = p >= 1 && p <= doc->pageCount ? p : 1;
  return doc->currentPage == initial ? 1 : 0;
}

// Widens the range firstChar..lastChar as well as setting the flags. A new font starts with the
// empty range 255..0, so the first code sets both ends: "AB" gives 65..66. A negative length means
// the text is NUL-terminated; with an explicit length, zero bytes are counted as codes too.
void MarkUsed(PDFWRTFontInfo* font, const char* text, int32_t length) {
  if (!text) return;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    font->used[c] = 1;
    if (c < font->firstChar) font->firstChar = c;
    if (c > font->lastChar) font->lastChar = c;
  }
}

// Keeps the page's list free of duplicates, with fontCount equal to the nodes added here. Without
// a current page there is nothing to list, and that counts as success.
int AddToPageFonts(PDFWRTDoc* doc, int32_t index) {
  PDFWRTPageInfo* page = pdfwrt_page(doc, doc->currentPage);
  if (!page) return 1;
  for (const PdfListNode* node = page->fonts; node; node = node->next)
    if (node->index == index) return 1;
  if (pdfwrt_listAppend(&page->fonts, index) != 1) return -1;
  ++page->fontCount;
  return 1;
}

// Returns 0 on success, not 1, and this becomes the result of both font selection functions. The
// size is stored because the width and metric functions scale by it. Size 12 with the resource
// name Arial writes "/Arial 12.000 Tf".
int SelectOperator(PDFWRTDoc* doc, const char* resourceName, float size) {
  doc->fonts.inText = 1;
  doc->fonts.fontSize = size;
  return pdfwrt_content_printf(doc, "/%s %.3f Tf\n", resourceName, size) < 0 ? -1 : 0;
}

// The list is one packed block: a 32-bit count, then count names of 64 bytes each, then count
// tables of 256 16-bit widths in the same order. With 2 entries, the widths of entry 1 start at
// byte 4 + 2 * 64 + 512 = 644. The result points into the caller's block, so it must not be freed
// and has to outlive the font that uses it.
const int16_t* FindListWidths(const void* widthList, const char* face) {
  const auto* bytes = static_cast<const uint8_t*>(widthList);
  uint32_t count;
  std::memcpy(&count, bytes, sizeof count);
  const char* names = reinterpret_cast<const char*>(bytes + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = names + static_cast<size_t>(i) * kWidthListNameSize;
    // A name may fill its 64 bytes without a terminator, so the comparison is bounded; the length
    // test then rejects a longer face that agrees only in its first 64 bytes. Case matters here.
    if (face && strncmp(name, face, kWidthListNameSize) == 0 && std::strlen(face) < kWidthListNameSize)
      return reinterpret_cast<const int16_t*>(names + static_cast<size_t>(count) * kWidthListNameSize) +
             static_cast<size_t>(i) * 256;
  }
  return nullptr;
}

// fontName is borrowed: the caller passes the font's baseFont string, which has to live as long as
// the descriptor.
PDFWRTFontDescriptor* NewDescriptor(int32_t embed, const LOGFONT* logFont, char* fontName) {
  auto* d = static_cast<PDFWRTFontDescriptor*>(V_LocalAllocInit(1, sizeof(PDFWRTFontDescriptor), __LINE__, __FILE__));
  if (!d) return nullptr;
  const PdfStandardMetrics& m = kPdfStandardMetrics[0];
  d->ascent = m.ascent;
  d->capHeight = m.capHeight;
  d->descent = m.descent;
  d->flags = m.flags;
  std::memcpy(d->bbox, m.bbox, sizeof d->bbox);
  d->italicAngle = m.italicAngle;
  d->stemV = m.stemV;
  d->stemH = m.stemH;
  d->xHeight = m.xHeight;
  d->fontName = fontName;
  d->embed = embed;
  // Without embedding the LOGFONT stays unfilled; pdfwrt_setFont fills it if a later selection
  // asks for embedding.
  if (embed && logFont) pdfwrt_copyLogFont(&d->logFont, logFont);
  d->state = kPdfObjectNew;
  return d;
}

// Fills the slot at index but leaves fontInfoCount alone, so a failed slot is never counted as a
// font. When owned is set, this function takes over widths even on failure, and the caller must
// not free them. Returns 1, the status of a failed resize, or -1.
int AddSimpleFont(PDFWRTDoc* doc, int32_t index, const char* keyName, const char* encoding, int32_t embed,
                  const LOGFONT* logFont, const char* familyName, int16_t* widths, int32_t owned) {
  PDFWRTFontState& s = doc->fonts;
  // Both arrays grow to the same size, so that a font index is valid in either.
  int rc = s.fontInfos.Resize(static_cast<uint64_t>(index) + 1);
  if (rc == 1) rc = s.extFontList.Resize(static_cast<uint64_t>(index) + 1);
  if (rc != 1) {
    // The record does not hold the widths yet, so they have to be released by hand here; after
    // this point pdfwrt_freeFontInfo does it.
    if (owned) V_LocalFree(widths, __LINE__, __FILE__);
    return rc;
  }
  PDFWRTFontInfo& f = s.fontInfos[index];
  f = PDFWRTFontInfo{};
  std::string resource = pdfwrt_pdfName(keyName, kResourceNameLimit);
  // Only embedded fonts get style letters: the name Arial with weight 700 and italic set becomes
  // ArialBI, and without embedding it stays Arial.
  if (embed && logFont) {
    if (logFont->lfWeight > 699) resource += 'B';
    if (logFont->lfItalic) resource += 'I';
  }
  f.standardFont = 0;
  f.kind = kPdfFontTrueType;
  f.firstPage = FirstPageRule(doc);
  f.resourceName = pdfwrt_strdup(resource.c_str());
  f.baseFont = pdfwrt_strdup(keyName);
  f.keyName = pdfwrt_strdup(keyName);
  f.familyName = pdfwrt_strdup(familyName);
  f.encoding = encoding ? pdfwrt_strdup(encoding) : nullptr;
  f.encodingIndex = EncodingIndex(encoding);
  f.widths = widths;
  f.widthsOwned = owned;
  // An inverted range stands for no codes used yet; MarkUsed relies on these start values.
  f.firstChar = 255;
  f.lastChar = 0;
  if (f.resourceName && f.baseFont && f.keyName && f.familyName && (f.encoding || !encoding))
    f.descriptor = NewDescriptor(embed, logFont, f.baseFont);
  // The descriptor is made only if all the strings were copied, so this one test covers every
  // allocation above. The record is complete enough by now for pdfwrt_freeFontInfo to release
  // whatever was made, owned widths included.
  if (!f.descriptor) {
    pdfwrt_freeFontInfo(&f);
    f = PDFWRTFontInfo{};
    return -1;
  }
  return 1;
}

}  // namespace

char* pdfwrt_strdup(const char* text) {
  char* copy = nullptr;
  return pdfwrt_duplicateString(&copy, text) == 1 ? copy : nullptr;
}

// Needs at least one character before the extension, whose case is ignored: "a.tmp" and "A.TMP"
// match, ".tmp" alone does not.
bool pdfwrt_isTemporaryFace(const char* name) {
  const size_t n = name ? std::strlen(name) : 0;
  return n >= 5 && strcasecmp(name + n - 4, ".tmp") == 0;
}

// Returns 0 for a match of name and encoding, 1 when only the name is known under another
// encoding, and 2 when the name is new. Unless the result is 0, index is the current font count,
// which is the slot where a new record goes. sameName is the first record with that name, or -1.
int pdfwrt_findFont(PDFWRTDoc* doc, const char* name, const char* encoding, int32_t* index, int32_t* sameName) {
  const PDFWRTFontState& s = doc->fonts;
  *index = s.fontInfoCount;
  *sameName = -1;
  for (int32_t i = 0; i < s.fontInfoCount; ++i) {
    const PDFWRTFontInfo& f = s.fontInfos[i];
    if (!SameText(f.keyName, name)) continue;
    if (SameText(f.encoding, encoding)) {
      *index = *sameName = i;
      return 0;
    }
    if (*sameName < 0) *sameName = i;
  }
  return *sameName >= 0 ? 1 : 2;
}

// Fills 256 widths in thousandths of the em and returns 1. An advance of 1139 in a font of 2048
// units per em becomes 1139 * 1000 / 2048 = 556. A failed CreateFont passes its status on, while a
// missing font or failed measurement gives 0; in these cases widths is left unwritten.
int pdfwrt_measureFontWidths(const PdfWidthRequest* request, int16_t* widths) {
  if (!request || !request->engine) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Engine* engine = request->engine;
  char face[sizeof request->faceName];
  std::snprintf(face, sizeof face, "%.63s", request->faceName);
  uint32_t style = 0;
  if (request->bold) style |= vkdrw::FontStyleBold;
  if (request->italic) style |= vkdrw::FontStyleItalic;
  vkdrw::Font* font = nullptr;
  int rc = engine->CreateFont(&font, nullptr, face, style, 12);
  if (rc != 1) return rc;
  if (!font) return 0;
  uint16_t advances[256] = {};
  rc = font->GetCharWidths(engine, advances);
  // The units have to be read while the font exists; it is disposed of before the status test so
  // that both outcomes release it.
  const int32_t units = pdfwrt_engineUnitsPerEm(engine, font);
  engine->DisposeObject(font);
  if (rc != 1) return 0;
  // Control codes 1 to 31 take no width, but code 0 keeps its measured advance.
  for (int c = 0; c < 256; ++c)
    widths[c] = (c >= 1 && c <= 31) ? 0 : static_cast<int16_t>(static_cast<int64_t>(advances[c]) * 1000 / units);
  return 1;
}

// Returns a table in every case, falling back to the default widths when memory or measurement
// fails. Sources are tried in order: the caller's list, the existing font, then the drawing
// engine. Only a freshly measured table sets owned; the others belong to someone else or are
// constant, so they must be neither changed nor freed despite the non-const type.
int16_t* pdfwrt_getFontWidths(const char* familyName, const void* widthList, PDFWRTDoc* doc, int32_t existingIndex,
                              int32_t bold, int32_t italic, int32_t* owned) {
  *owned = 0;
  auto* defaults = const_cast<int16_t*>(kPdfDefaultWidths);
  if (widthList) {
    // Once a list is given it is the only source: a face missing from it gets the default widths
    // and is not measured.
    const int16_t* found = FindListWidths(widthList, familyName);
    return const_cast<int16_t*>(found ? found : kPdfDefaultWidths);
  }
  if (existingIndex >= 0 && existingIndex < doc->fonts.fontInfoCount) return doc->fonts.fontInfos[existingIndex].widths;
  auto* widths = static_cast<int16_t*>(V_LocalAlloc(256, sizeof(int16_t), __LINE__, __FILE__));
  if (!widths) return defaults;
  PdfWidthRequest request{};
  std::snprintf(request.faceName, sizeof request.faceName, "%s", familyName ? familyName : "");
  request.bold = bold;
  request.italic = italic;
  request.engine = doc->drawingEngine;
  if (pdfwrt_measureFontWidths(&request, widths) != 1) {
    V_LocalFree(widths, __LINE__, __FILE__);
    return defaults;
  }
  *owned = 1;
  return widths;
}

// Returns 0 once the font is selected, otherwise an error code or the status of the failed step.
// The same name with a different encoding makes a separate record.
int pdfwrt_setFont(PDFWRTDoc* doc, const char* name, const char* encoding, int32_t embed, LOGFONT* logFont,
                   const char* usedText, int32_t usedLength, float size, const char* familyName,
                   const void* widthList, int32_t checkEmbeddable) {
  if (!doc) return VK_ERR_NULL_POINTER;
  if (!name || !familyName) return VK_ERR_INVALID_PARAMETER;
  const char* keyName = name;
  // In PDF/A mode a face without TrueType tables is replaced by Arial. The caller's LOGFONT is
  // changed too, so the search key, the measured widths and the embedded face all refer to the
  // same font.
  if (doc->pdfA && logFont) {
    const LOGFONT probe = pdfwrt_logFontWithHeight(logFont, 12);
    if (V_TtfGetTableCount(&probe, doc->engineKind) < 1) {
      std::memset(logFont->lfFaceName, 0, sizeof logFont->lfFaceName);
      std::strcpy(logFont->lfFaceName, "Arial");
      keyName = "Arial";
    }
  }
  int32_t index = 0, sameName = -1;
  const int found = pdfwrt_findFont(doc, keyName, encoding, &index, &sameName);
  // Read after the possible replacement above, so that the widths are those of the face really
  // used.
  const char* face = logFont ? logFont->lfFaceName : familyName;
  const int32_t bold = logFont && logFont->lfWeight > 699 ? 1 : 0;
  const int32_t italic = logFont && logFont->lfItalic ? 1 : 0;
  PDFWRTFontState& s = doc->fonts;
  if (found == 0) {
    PDFWRTFontInfo& f = s.fontInfos[index];
    // A font first written without embedding gets its description now, so
    // that the font file can be built at assembly.
    if (embed && !f.descriptor->embed) {
      f.descriptor->embed = 1;
      if (logFont) pdfwrt_copyLogFont(&f.descriptor->logFont, logFont);
      // Without a face name there is no font to load, so the font goes back to being not embedded.
      if (!f.descriptor->logFont.lfFaceName[0]) f.descriptor->embed = 0;
    }
    // Only ever set on reuse: a font once needed by the first page keeps the mark when later pages
    // select it.
    if (FirstPageRule(doc)) f.firstPage = 1;
    MarkUsed(&f, usedText, usedLength);
  } else {
    int32_t owned = 0;
    int16_t* widths = pdfwrt_getFontWidths(face, widthList, doc, -1, bold, italic, &owned);
    if (embed && checkEmbeddable && logFont) {
      const LOGFONT probe = pdfwrt_logFontWithHeight(logFont, 12);
      // A verdict of 2 only turns embedding off; the font is still added and referred to by name.
      if (V_TtfFontEmbeddable(&probe, doc->engineKind) == 2) embed = 0;
    }
    const int rc = AddSimpleFont(doc, index, keyName, encoding, embed, logFont, familyName, widths, owned);
    if (rc != 1) return rc;
    MarkUsed(&s.fontInfos[index], usedText, usedLength);
    // index equals the old count here, so counting the record only now makes it visible to
    // searches once it is complete.
    ++s.fontInfoCount;
  }
  s.currentFont = index;
  // Done on reuse as well, since a known font may be new to this page, and its resource dictionary
  // lists only the simple fonts recorded there.
  if (AddToPageFonts(doc, index) != 1) return -1;
  return SelectOperator(doc, s.fontInfos[index].resourceName, size);
}

// Composite fonts -----------------------------------------------------------

namespace {

// Asks the font library once per face and caches the answer. Names are compared without case and
// by their first 31 characters, the length stored. With 3000 faces held the cache is full, and
// from then on every verdict is 0, even for faces stored with 1. Returns false only when the
// tables could not be allocated.
bool EmbedVerdict(PDFWRTDoc* doc, const LOGFONT* logFont, int* verdict) {
  PDFWRTFontState& s = doc->fonts;
  const char* face = logFont->lfFaceName;
  for (int32_t i = 0; i < s.embedCount; ++i) {
    if (strncasecmp(s.embedFaces[i], face, 31) != 0) continue;
    *verdict = s.embedVerdicts[i] == 1 && s.embedCount <= kPdfEmbedCacheSize - 1 ? 1 : 0;
    return true;
  }
  if (s.embedCount > kPdfEmbedCacheSize - 1) {
    *verdict = 0;
    return true;
  }
  if (!s.embedFaces) {
    s.embedFaces = static_cast<char(*)[32]>(V_LocalAllocInit(kPdfEmbedCacheSize, 32, __LINE__, __FILE__));
    s.embedVerdicts =
        static_cast<int32_t*>(V_LocalAllocInit(kPdfEmbedCacheSize, sizeof(int32_t), __LINE__, __FILE__));
    if (!s.embedFaces || !s.embedVerdicts) return false;
  }
  int answer = 1;
  // Symbol is accepted without asking the font library.
  if (strcasecmp(face, "Symbol") != 0) {
    const LOGFONT probe = pdfwrt_logFontWithHeight(logFont, 12);
    answer = V_TtfFontEmbeddable(&probe, doc->engineKind) == 2 ? 0 : 1;
  }
  std::snprintf(s.embedFaces[s.embedCount], 32, "%.31s", face);
  s.embedVerdicts[s.embedCount] = answer;
  ++s.embedCount;
  *verdict = answer;
  return true;
}

// Keeps the first item of each run of equal glyph ids; the new count.
int32_t ReduceSorted(PDFWRTGlyphItem* items, int32_t count) {
  if (count <= 0) return 0;
  // Each item is compared with the last one kept, so glyph ids 3, 3, 7 shrink to 3, 7 in place;
  // this needs equal ids to be adjacent.
  int32_t out = 1;
  for (int32_t i = 1; i < count; ++i)
    if (items[i].glyph != items[out - 1].glyph) items[out++] = items[i];
  return out;
}

// Glyph items for a run appended to existing ones, sorted and reduced.
int MergeGlyphItems(PDFWRTType0Font* font, const wchar_t* text, int32_t units, const uint16_t* glyphs,
                    int32_t count) {
  const int32_t total = font->glyphCount + count;
  auto* items = static_cast<PDFWRTGlyphItem*>(
      V_LocalAlloc(static_cast<size_t>(total > 0 ? total : 1), sizeof(PDFWRTGlyphItem), __LINE__, __FILE__));
  // The font's old list is untouched up to this point, so a failure leaves the record usable.
  if (!items) return -1;
  if (font->glyphCount) std::memcpy(items, font->glyphs, font->glyphCount * sizeof(PDFWRTGlyphItem));
  pdfwrt_fillGlyphItems(items + font->glyphCount, text, units, glyphs, count);
  // The items held are sorted and unique: only the new ones are sorted, then
  // merged behind equal old ones so that the first character seen stays.
  const auto byGlyph = [](const PDFWRTGlyphItem& a, const PDFWRTGlyphItem& b) { return a.glyph < b.glyph; };
  std::stable_sort(items + font->glyphCount, items + total, byGlyph);
  std::inplace_merge(items, items + font->glyphCount, items + total, byGlyph);
  int32_t unique = ReduceSorted(items, total);
  // Every 16-bit id at once would not fit the count; the last id goes.
  if (unique > 0xFFFF) unique = 0xFFFF;
  if (font->glyphs) V_LocalFree(font->glyphs, __LINE__, __FILE__);
  font->glyphs = items;
  font->glyphCount = static_cast<uint16_t>(unique);
  return 1;
}

// Reads the font's bounding box from its head table, in thousandths of the em. Without an engine,
// or with a table that is too short, the box stays all zero and the result is still 1; only a font
// that cannot be created or read is a failure.
int FontBox(PDFWRTDoc* doc, const LOGFONT* logFont, int32_t box[4]) {
  box[0] = box[1] = box[2] = box[3] = 0;
  if (doc->engineKind == 0 || !doc->drawingEngine) return 1;
  vkdrw::Engine* engine = doc->drawingEngine;
  vkdrw::Font* font = nullptr;
  if (pdfwrt_createEngineFont(engine, logFont, &font) != 1) return -1;
  const int32_t units = pdfwrt_engineUnitsPerEm(engine, font);
  uint8_t head[54] = {};
  uint32_t length = sizeof head;
  const int rc = font->GetFontData(engine, vkdrw::FontTableHead, 0, head, &length);
  pdfwrt_releaseEngineFont(engine, font);
  if (rc != 1) return rc;
  // The four box values occupy bytes 36 to 43 of the table, so 44 bytes are the least that hold
  // them.
  if (length < 44) return 1;
  for (int i = 0; i < 4; ++i) {
    // Table values are big-endian and signed: bytes FE 00 are -512, which at 2048 units per em
    // gives -250.
    const int16_t v = static_cast<int16_t>((head[36 + 2 * i] << 8) | head[37 + 2 * i]);
    box[i] = static_cast<int32_t>(static_cast<int64_t>(v) * 1000 / units);
  }
  return 1;
}

}  // namespace

// Returns 0 when selected and 2 when the face may not be embedded; in that case no record is added
// and no operator written, so the caller has to draw the text another way. Other values are
// failures.
int pdfwrt_setUnicodeFont(PDFWRTDoc* doc, const char* name, const LOGFONT* logFont, int32_t characterCount,
                          const wchar_t* text, const uint16_t* glyphIds, float size, int32_t glyphCount) {
  if (!doc) return VK_ERR_NULL_POINTER;
  if (!name || !logFont) return VK_ERR_INVALID_PARAMETER;
  if (glyphCount > 0 && (!text || !glyphIds)) return VK_ERR_INVALID_PARAMETER;
  if (glyphCount < 0) glyphCount = 0;
  // A character count of zero or less means the text is NUL-terminated.
  const int32_t units = characterCount > 0 ? characterCount : (text ? static_cast<int32_t>(std::wcslen(text)) : 0);
  PDFWRTFontState& s = doc->fonts;
  for (int32_t i = 0; i < s.type0Count; ++i) {
    PDFWRTType0Font& f = s.type0Fonts[i];
    // The weight has to be equal, not merely on the same side of bold: 400 and 500 make two
    // records.
    if (!SameText(f.keyName, name) || f.logFont.lfWeight != logFont->lfWeight ||
        f.logFont.lfItalic != logFont->lfItalic)
      continue;
    if (glyphCount && MergeGlyphItems(&f, text, units, glyphIds, glyphCount) != 1) return -1;
    if (FirstPageRule(doc)) f.firstPage = 1;
    // currentFont indexes the simple fonts only, so it is cleared here, and pdfwrt_currentFont
    // returns null until a simple font is selected again.
    s.currentFont = -1;
    return SelectOperator(doc, f.baseFont, size);
  }
  int verdict = 0;
  if (!EmbedVerdict(doc, logFont, &verdict)) return -1;
  if (!verdict) return 2;

  // Built in a local record and copied into the array at the end, so no failure on the way leaves
  // a half-made font there.
  PDFWRTType0Font f{};
  pdfwrt_copyLogFont(&f.logFont, logFont);
  std::string base = pdfwrt_pdfName(name, 0);
  if (logFont->lfWeight > 699) base += 'B';
  if (logFont->lfItalic) base += 'I';
  // The digit separates this resource name from the one a simple font of the same face and style
  // gets: ArialBI0 beside ArialBI.
  base += '0';
  f.flags = 6;
  f.temporary = pdfwrt_isTemporaryFace(name) ? 1 : 0;
  // Comes before the strings are copied, so that returning early leaves nothing to release.
  const int rc = FontBox(doc, &f.logFont, f.bbox);
  if (rc != 1) return rc;
  f.baseFont = pdfwrt_strdup(base.c_str());
  f.keyName = pdfwrt_strdup(name);
  int ok = f.baseFont && f.keyName;
  if (ok && glyphCount) ok = MergeGlyphItems(&f, text, units, glyphIds, glyphCount) == 1;
  // Growing the array may move it, so pointers to composite font records must not be kept across
  // this call.
  auto* grown = ok ? static_cast<PDFWRTType0Font*>(V_LocalRealloc(
                         s.type0Fonts, (static_cast<size_t>(s.type0Count) + 1) * sizeof(PDFWRTType0Font), __LINE__,
                         __FILE__))
                   : nullptr;
  if (!grown) {
    for (char* t : {f.baseFont, f.keyName})
      if (t) V_LocalFree(t, __LINE__, __FILE__);
    if (f.glyphs) V_LocalFree(f.glyphs, __LINE__, __FILE__);
    return -1;
  }
  s.type0Fonts = grown;
  f.firstPage = FirstPageRule(doc);
  // The plain copy hands the strings and the glyph list over to the array; pdfwrt_freeFonts
  // releases them from there.
  s.type0Fonts[s.type0Count++] = f;
  s.currentFont = -1;
  return SelectOperator(doc, f.baseFont, size);
}

// Pairs glyph i with the i-th character of the text, taking a surrogate pair as one character.
// When the text runs out before the glyphs, the remaining items get character 0.
void pdfwrt_fillGlyphItems(PDFWRTGlyphItem* items, const wchar_t* text, int32_t units, const uint16_t* glyphs,
                           int32_t count) {
  const wchar_t* p = text;
  int32_t left = units;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t character = 0;
    if (p && left > 0) {
      const wchar_t* next = V_CharNextUTF16(p, left);
      const int32_t length = static_cast<int32_t>(next - p);
      const uint32_t unit = static_cast<uint32_t>(p[0]);
      if (length == 1 && unit > 0xFFFF && unit <= 0x10FFFF) {
        // A wide character above the BMP: stored as its surrogate pair.
        const uint32_t v = unit - 0x10000;
        // U+1F600 gives v = 0xF600, hence the halves D83D and DE00 and the stored value
        // 0xD83DDE00.
        character = ((0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF));
      } else if (length == 1) {
        character = unit & 0xFFFF;
      } else if (length == 2) {
        character = ((unit & 0xFFFF) << 16) | (static_cast<uint32_t>(p[1]) & 0xFFFF);
      }
      // A step of zero still moves on by one unit, so that the loop does not read the same place
      // for each later glyph.
      left -= length > 0 ? length : 1;
      p = length > 0 ? next : p + 1;
    }
    items[i].glyph = glyphs[i];
    items[i].character = character;
  }
}

// The character is ignored: items with the same glyph are equal, whatever text they came from.
int pdfwrt_compareGlyphItems(const void* a, const void* b) {
  const auto* x = static_cast<const PDFWRTGlyphItem*>(a);
  const auto* y = static_cast<const PDFWRTGlyphItem*>(b);
  return x->glyph < y->glyph ? -1 : x->glyph > y->glyph ? 1 : 0;
}

// Sorts and shrinks the array in place. Items beyond the returned count are leftovers and must not
// be read.
int32_t pdfwrt_uniqueGlyphItems(PDFWRTGlyphItem* items, int32_t count) {
  if (count <= 0) return 0;
  // Stable, so the first character seen for a glyph keeps it.
  std::stable_sort(items, items + count,
                   [](const PDFWRTGlyphItem& a, const PDFWRTGlyphItem& b) { return a.glyph < b.glyph; });
  return ReduceSorted(items, count);
}

// Widths and metrics ---------------------------------------------------------

PDFWRTFontInfo* pdfwrt_currentFont(PDFWRTDoc* doc) {
  const int32_t i = doc->fonts.currentFont;
  return i >= 0 && i < doc->fonts.fontInfoCount ? &doc->fonts.fontInfos[i] : nullptr;
}

// Character spacing is added after each character and taken off once at the end, so it counts only
// between characters. Widths of 500 and 600 at size 10 with spacing 1 and scaling 100 give 5 + 1 +
// 6 + 1 - 1 = 12.
double pdfwrt_stringWidth(PDFWRTDoc* doc, const char* text) {
  const PDFWRTFontState& s = doc->fonts;
  const PDFWRTFontInfo* f = pdfwrt_currentFont(doc);
  if (!f || !text) return 0;
  const double size = s.fontSize, w = s.wordSpacing, c = s.charSpacing, h = s.horizontalScaling;
  double sum = 0;
  if (f->kind == kPdfFontComposite) {
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
      // A byte of 128 or more starts a two-byte character one em wide; other bytes count half an
      // em. The second byte is skipped only if it is not the terminator, so the loop cannot run
      // past the end of the string.
      if (*p >= 128) {
        sum += size + c;
        if (p[1]) ++p;
      } else {
        sum += size * 0.5 + c;
        if (*p == ' ') sum += w;
      }
    }
  } else {
    // Standard fonts 12 and 13, the last two rows of kPdfStandardMetrics, use their codes directly
    // whatever encoding is set.
    const int16_t* map = (f->encodingIndex != 0 && f->standardFont != 12 && f->standardFont != 13)
                             ? pdfwrt_reencodingMap(f->encodingIndex)
                             : nullptr;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
      const int code = map ? map[*p] : *p;
      // A code that maps outside 0..255 has no width but still gets character spacing.
      const int width = f->widths && code >= 0 && code < 256 ? f->widths[code] : 0;
      sum += width * size * 0.001 + c;
      // Tests the mapped code, so word spacing follows whatever byte the encoding maps to the
      // space.
      if (code == 32) sum += w;
    }
  }
  return (sum - c) * h / 100.0;
}

namespace {

enum MetricKind { kAscent, kDescent, kCapHeight };

// Scales a value in thousandths of the em by the current size: an ascent of 718 at size 12 gives
// 8.616. Descents are negative in the table and stay so.
double Metric(PDFWRTDoc* doc, MetricKind kind) {
  const PDFWRTFontInfo* f = pdfwrt_currentFont(doc);
  if (!f) return 0;
  int32_t value;
  // These two kinds carry their own values in the descriptor; the others use the standard table,
  // with row 0 for a number out of range.
  if (f->kind == kPdfFontType1File || f->kind == kPdfFontTrueType) {
    const PDFWRTFontDescriptor* d = f->descriptor;
    value = kind == kAscent ? d->ascent : kind == kDescent ? d->descent : d->capHeight;
  } else {
    const int32_t n = f->standardFont >= 0 && f->standardFont < kPdfStandardFontCount ? f->standardFont : 0;
    const PdfStandardMetrics& m = kPdfStandardMetrics[n];
    value = kind == kAscent ? m.ascent : kind == kDescent ? m.descent : m.capHeight;
  }
  return doc->fonts.fontSize * value / 1000.0;
}

}  // namespace

double pdfwrt_fontAscent(PDFWRTDoc* doc) { return Metric(doc, kAscent); }
double pdfwrt_fontDescent(PDFWRTDoc* doc) { return Metric(doc, kDescent); }
double pdfwrt_fontCapHeight(PDFWRTDoc* doc) { return Metric(doc, kCapHeight); }

// Release ---------------------------------------------------------------------

void pdfwrt_freeFontInfo(PDFWRTFontInfo* f) {
  // The pointers in the record are cleared as they are released, so a second call on the same
  // record does nothing.
  for (char** t : {&f->resourceName, &f->baseFont, &f->keyName, &f->familyName, &f->encoding}) {
    if (*t) V_LocalFree(*t, __LINE__, __FILE__);
    *t = nullptr;
  }
  if (f->descendant) {
    for (char* t : {f->descendant->systemInfo, f->descendant->widths})
      if (t) V_LocalFree(t, __LINE__, __FILE__);
    V_LocalFree(f->descendant, __LINE__, __FILE__);
    f->descendant = nullptr;
  }
  if (f->descriptor) {
    // For other kinds fontName is the baseFont string already freed above, so freeing it here
    // would release it twice.
    if (f->kind == kPdfFontType1File) {
      if (f->descriptor->fontName) V_LocalFree(f->descriptor->fontName, __LINE__, __FILE__);
      if (PDFWRTFontFile* file = f->descriptor->fontFile) {
        pdfwrt_memBufDestroy(file->data);
        V_LocalFree(file, __LINE__, __FILE__);
      }
    }
    V_LocalFree(f->descriptor, __LINE__, __FILE__);
    f->descriptor = nullptr;
  }
  // Tables that are not owned may be the constant defaults or part of the caller's width list. The
  // kind and the owned flag therefore have to be intact when a record is released.
  if (f->widths && (f->kind == kPdfFontType1File || f->widthsOwned)) V_LocalFree(f->widths, __LINE__, __FILE__);
  f->widths = nullptr;
}

// Leaves the font state empty and usable: counts go to zero and freed tables to null, while the
// two accounted arrays keep their storage. Always returns 0.
int pdfwrt_freeFonts(PDFWRTDoc* doc) {
  PDFWRTFontState& s = doc->fonts;
  for (int32_t i = 0; i < s.extFontCount; ++i) {
    PDFWRTExtFont& e = s.extFontList[i];
    if (e.text) V_LocalFree(e.text, __LINE__, __FILE__);
    pdfwrt_memBufDestroy(e.stream);
    e = PDFWRTExtFont{};
  }
  s.extFontCount = 0;
  for (int32_t i = 0; i < s.fontInfoCount; ++i) pdfwrt_freeFontInfo(&s.fontInfos[i]);
  s.fontInfoCount = 0;
  for (int32_t i = 0; i < s.type0Count; ++i) {
    PDFWRTType0Font& f = s.type0Fonts[i];
    for (char* t : {f.baseFont, f.keyName, f.widths})
      if (t) V_LocalFree(t, __LINE__, __FILE__);
    if (f.glyphs) V_LocalFree(f.glyphs, __LINE__, __FILE__);
  }
  if (s.type0Fonts) V_LocalFree(s.type0Fonts, __LINE__, __FILE__);
  s.type0Fonts = nullptr;
  s.type0Count = 0;
  if (s.embedFaces) V_LocalFree(s.embedFaces, __LINE__, __FILE__);
  if (s.embedVerdicts) V_LocalFree(s.embedVerdicts, __LINE__, __FILE__);
  s.embedFaces = nullptr;
  s.embedVerdicts = nullptr;
  s.embedCount = 0;
  // The old index would otherwise refer to a released record.
  s.currentFont = -1;
  return 0;
}

void pdfwrt_writeFontResources(PDFWRTDoc* doc, const PDFWRTPageInfo* page) {
  const PDFWRTFontState& s = doc->fonts;
  // Leaves the /Font entry out altogether when there is nothing to list.
  if (page->fontCount <= 0 && s.type0Count <= 0) return;
  pdfwrt_write(doc, "/Font <<\n");
  for (const PdfListNode* node = page->fonts; node; node = node->next) {
    if (node->index < 0 || node->index >= s.fontInfoCount) continue;
    const PDFWRTFontInfo& f = s.fontInfos[node->index];
    pdfwrt_printf(doc, "/%s %d 0 R\n", f.resourceName, f.objectNumber);
  }
  // Composite fonts are not tracked per page, so all of them are listed for each page, whether its
  // text uses them or not.
  for (int32_t i = 0; i < s.type0Count; ++i)
    pdfwrt_printf(doc, "/%s %d 0 R\n", s.type0Fonts[i].baseFont, s.type0Fonts[i].objectNumber);
  pdfwrt_write(doc, ">>\n");
}
