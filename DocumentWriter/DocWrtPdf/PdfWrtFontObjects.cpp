/*
 * Gives a document's fonts their PDF object numbers and later writes the font dictionaries,
 * descriptors, widths, ToUnicode maps and embedded font files under those numbers. Numbering has
 * to come first, since the writers refer to objects by the numbers stored in the font structures.
 * Descriptors, descendants and Type 1 files carry a state from new through numbered to written, so
 * one shared by several fonts is numbered and written once. Font programs are built in memory
 * before the descriptor that names them, then encrypted and written as streams. Writing a
 * composite font uses up its glyph list.
 */
#include "PdfWrtFontObjects.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <zlib.h>

#include "ApiUtils.h"
#include "PdfWrtDoc.h"
#include "PdfWrtEngineFont.h"
#include "PdfWrtFontNames.h"
#include "PdfWrtFonts.h"
#include "PdfWrtSecurity.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

// A /W text of up to this many characters goes through one pdfwrt_printf call; a longer one is
// written raw in pieces of kWidthPiece.
constexpr int32_t kLongWidthText = 32766;
constexpr int32_t kWidthPiece = 32767;

// Kernel block helpers: every buffer handed out here is the kernel's.
struct KernelBlock {
  uint8_t* data = nullptr;
  ~KernelBlock() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
  }
  uint8_t* Release() {
    uint8_t* d = data;
    data = nullptr;
    return d;
  }
};

// Returns a zlib stream in a kernel block the caller must free with V_LocalFree, or null, in which
// case *outLength is left alone. compressBound gives the worst-case size, so incompressible input
// still fits; compress2 then replaces size with the bytes really used.
uint8_t* Deflate(const uint8_t* bytes, uint64_t length, int level, int64_t* outLength) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* block = static_cast<uint8_t*>(V_LocalAlloc(size + 1, 1, __LINE__, __FILE__));
  if (!block) return nullptr;
  if (compress2(block, &size, bytes, static_cast<uLong>(length), level) != Z_OK) {
    V_LocalFree(block, __LINE__, __FILE__);
    return nullptr;
  }
  *outLength = static_cast<int64_t>(size);
  return block;
}

int DocumentLevel(const PDFWRTDoc* doc) { return doc->pdfA ? 1 : Z_DEFAULT_COMPRESSION; }

// The bytes that go into encryption are the ones written, so the caller's buffer may no longer
// hold the plain data afterwards. The /Length already printed by the caller has to equal length.
void WriteStreamBytes(PDFWRTDoc* doc, int32_t n, uint8_t* bytes, int64_t length) {
  pdfwrt_encryptForObject(doc, n, bytes, static_cast<uint64_t>(length));
  pdfwrt_writeRaw(doc, bytes, static_cast<uint64_t>(length));
}

// Host redirection of file I/O is switched off while the font file goes
// through a temporary file, and switched back on every way out.
class RedirectionPause {
 public:
  RedirectionPause() {
    std::memset(&table_, 0, sizeof table_);
    paused_ = V_GetRedirectFunctions(&table_, sizeof table_, VK_REDIRECT_TEMP2, 0) == 1;
    if (paused_) V_SetRedirectFunctions(&table_, 0, 0);
  }
  ~RedirectionPause() {
    if (paused_) V_SetRedirectFunctions(&table_, 0, 0);
  }
  RedirectionPause(const RedirectionPause&) = delete;
  RedirectionPause& operator=(const RedirectionPause&) = delete;

 private:
  VK_REDIRECT_TABLE table_;
  bool paused_;
};

// The created flag is set only after V_TtfFontObjectCreate succeeds, so the destructor never
// destroys a handle that was not made.
struct TtfFont {
  TtfFontHandle handle{};
  bool created = false;
  ~TtfFont() {
    if (created) V_TtfFontObjectDestroy(&handle);
  }
};

// An empty path means there is no file to delete; a path in place is deleted on every way out of
// the owner's scope.
struct TempFile {
  char path[kTempNameCapacity] = {};
  ~TempFile() {
    if (path[0]) V_DeleteTempFileUTF8(path);
  }
};

std::string Hex4(uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

// Numbering and writing both ask this one question, so a font file number is reserved exactly for
// the fonts whose descriptor later tries to build a file. Changing the test in one place only
// would break that match.
bool HasEmbeddedFile(const PDFWRTFontInfo& f) {
  return f.descriptor && f.descriptor->embed && f.kind == kPdfFontTrueType && f.lastChar >= f.firstChar;
}

// WinAnsiEncoding codes 0x80..0x9F name these characters; the others are
// the Latin-1 characters of the same value.
const uint16_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Under kPdfWinAnsi code 0x80 gives 0x20AC, while 0x81 gives 0, meaning no character. With another
// encoding index the code itself is the character.
wchar_t CharacterOfCode(int code, int32_t encodingIndex) {
  if (encodingIndex == kPdfWinAnsi && code >= 0x80 && code < 0xA0) return static_cast<wchar_t>(kWinAnsiHigh[code - 0x80]);
  return static_cast<wchar_t>(code);
}

// In a linearized document section 1 takes the fonts whose firstPage is not 0, and another section
// takes those with firstPage 0. Otherwise each section value selects every font, so numbering
// twice would give the fonts new numbers.
bool InSection(const PDFWRTDoc* doc, int32_t firstPage, int32_t section) {
  return !doc->linearize || (firstPage != 0) == (section == 1);
}

}  // namespace

// Numbering and the body --------------------------------------------------------

int32_t pdfwrt_numberFonts(PDFWRTDoc* doc, int32_t n, int32_t section) {
  // Takes n as the first free number and returns the next free one. An embedded TrueType font met
  // at n = 10 gets 10, its new descriptor 11 and its font file 12, and 13 is returned.
  PDFWRTFontState& s = doc->fonts;
  for (int32_t i = 0; i < s.fontInfoCount; ++i) {
    PDFWRTFontInfo& f = s.fontInfos[i];
    if (!InSection(doc, f.firstPage, section)) continue;
    f.objectNumber = n++;
    PDFWRTFontDescriptor* d = f.descriptor;
    // A descriptor already numbered through another font ends the work for this one, which then
    // uses up a single number. Its descendant and font files are skipped along with it.
    if (f.kind <= 0 || !d || d->state != kPdfObjectNew) continue;
    d->objectNumber = n++;
    d->state = kPdfObjectNumbered;
    if (f.kind == kPdfFontComposite && f.descendant && f.descendant->state == kPdfObjectNew) {
      f.descendant->objectNumber = n++;
      f.descendant->state = kPdfObjectNumbered;
    }
    if (f.kind == kPdfFontType1File && d->fontFile && d->fontFile->state == kPdfObjectNew) {
      d->fontFile->objectNumber = n++;
      d->fontFile->state = kPdfObjectNumbered;
    }
    if (HasEmbeddedFile(f)) d->fontFileNumber = n++;
  }
  for (int32_t i = 0; i < s.type0Count; ++i) {
    PDFWRTType0Font& f = s.type0Fonts[i];
    if (!InSection(doc, f.firstPage, section)) continue;
    // Five consecutive numbers are taken for each composite font, whether or not every one of
    // these objects is written later: at n = 20 they are 20 to 24 and the next font starts at 25.
    f.objectNumber = n;
    f.descendantNumber = n + 1;
    f.toUnicodeNumber = n + 2;
    f.descriptorNumber = n + 3;
    f.fontFileNumber = n + 4;
    n += 5;
  }
  return n;
}

void pdfwrt_writeFonts(PDFWRTDoc* doc, int32_t section) {
  // Must run after pdfwrt_numberFonts for the same section. The font dictionary is written for
  // each entry, while the shared objects behind it are marked as written and then passed over.
  PDFWRTFontState& s = doc->fonts;
  for (int32_t i = 0; i < s.fontInfoCount; ++i) {
    PDFWRTFontInfo& f = s.fontInfos[i];
    if (!InSection(doc, f.firstPage, section)) continue;
    pdfwrt_writeFont(doc, &f);
    PDFWRTFontDescriptor* d = f.descriptor;
    if (f.kind > 0 && d && d->state != kPdfObjectWritten) {
      pdfwrt_writeFontDescriptor(doc, &f);
      d->state = kPdfObjectWritten;
    }
    if (f.kind == kPdfFontComposite && f.descendant && f.descendant->state != kPdfObjectWritten) {
      pdfwrt_writeCIDFont(doc, &f);
      f.descendant->state = kPdfObjectWritten;
    }
    if (f.kind == kPdfFontType1File && d && d->fontFile && d->fontFile->state != kPdfObjectWritten) {
      pdfwrt_writeType1FontFile(doc, d->fontFile);
      d->fontFile->state = kPdfObjectWritten;
    }
  }
  for (int32_t i = 0; i < s.type0Count; ++i) {
    PDFWRTType0Font& f = s.type0Fonts[i];
    if (InSection(doc, f.firstPage, section)) pdfwrt_writeType0Font(doc, &f);
  }
}

// Simple fonts ----------------------------------------------------------------------

int64_t pdfwrt_writeFont(PDFWRTDoc* doc, PDFWRTFontInfo* f) {
  if (!pdfwrt_beginObject(doc, f->objectNumber)) return -1;
  pdfwrt_write(doc, "<<\n/Type /Font\n");
  if (f->kind == kPdfFontTrueType)
    pdfwrt_write(doc, "/Subtype /TrueType\n");
  else if (f->kind == kPdfFontComposite)
    pdfwrt_write(doc, "/Subtype /Type0\n");
  else
    pdfwrt_write(doc, "/Subtype /Type1\n");
  pdfwrt_printf(doc, "/Name /%s\n", f->resourceName);
  pdfwrt_printf(doc, "/BaseFont /%s\n", pdfwrt_pdfName(f->baseFont, 0).c_str());
  // For these two standard fonts no /Encoding is written and the widths are taken by the plain
  // code, so the two decisions have to stay together.
  const bool neverReencoded = f->standardFont == 12 || f->standardFont == 13;
  if (f->encoding && !neverReencoded) pdfwrt_printf(doc, "/Encoding /%s\n", pdfwrt_pdfName(f->encoding, 0).c_str());
  if (f->kind != kPdfFontComposite) {
    pdfwrt_printf(doc, "/FirstChar %d\n/LastChar %d\n/Widths [\n", f->firstChar, f->lastChar);
    // The map translates a code of the written encoding to the code under which used and widths
    // are indexed. Without a map both are the same.
    const int16_t* map = (f->encodingIndex != 0 && !neverReencoded && f->kind != kPdfFontType1File)
                             ? pdfwrt_reencodingMap(f->encodingIndex)
                             : nullptr;
    int written = 0;
    // Writes exactly LastChar - FirstChar + 1 entries, as /Widths requires. An unused, unmapped or
    // widthless code still gets a 0, since leaving it out would shift all later widths.
    for (int c = f->firstChar; c <= f->lastChar; ++c) {
      if (written > 0 && written % 16 == 15) pdfwrt_write(doc, "\n");
      const int code = map ? map[c] : c;
      const int width = (code >= 0 && code <= 255 && f->used[code] && f->widths) ? f->widths[code] : 0;
      pdfwrt_printf(doc, "%d ", width);
      ++written;
    }
    pdfwrt_write(doc, "]\n");
    pdfwrt_printf(doc, "/FontDescriptor %d 0 R\n", f->descriptor ? f->descriptor->objectNumber : 0);
  } else if (f->descendant) {
    pdfwrt_printf(doc, "/DescendantFonts [ %d 0 R ]\n", f->descendant->objectNumber);
  }
  pdfwrt_write(doc, ">>\nendobj\n");
  return static_cast<int64_t>(doc->position);
}

int64_t pdfwrt_writeFontDescriptor(PDFWRTDoc* doc, PDFWRTFontInfo* f) {
  // The caller must make sure that the descriptor is not null.
  PDFWRTFontDescriptor* d = f->descriptor;
  // The font file is built first so that the descriptor only names a file
  // that is really written.
  KernelBlock file;
  int64_t length = 0, packed = 0;
  bool failed = false;
  if (HasEmbeddedFile(*f)) {
    std::vector<wchar_t> codes;
    // The glyphs are looked up by the characters the codes stand for, as a
    // reader finds them through the encoding.
    for (int c = 1; c <= 255; ++c)
      if (f->used[c] && CharacterOfCode(c, f->encodingIndex)) codes.push_back(CharacterOfCode(c, f->encodingIndex));
    // V_TtfGetGlyphs receives no length, so the text needs this terminator. For the same reason
    // codes without a character were left out above: a 0 in the middle would end the text early.
    codes.push_back(0);
    std::vector<uint16_t> glyphs(codes.size());
    std::vector<PDFWRTGlyphItem> items(codes.size());
    uint32_t count = 0;
    // The same height of 12 is used when pdfwrt_buildFontFile loads the font, so glyph ids and
    // font program come from equal requests.
    const LOGFONT request = pdfwrt_logFontWithHeight(&d->logFont, 12);
    if (codes.size() > 1 &&
        V_TtfGetGlyphs(codes.data(), glyphs.data(), &count, &request, doc->engineKind) == 1 && count > 0) {
      pdfwrt_fillGlyphItems(items.data(), codes.data(), static_cast<int32_t>(count), glyphs.data(),
                            static_cast<int32_t>(count));
      file.data = pdfwrt_buildFontFile(doc, &d->logFont, &length, &packed, static_cast<int32_t>(count),
                                       items.data(), pdfwrt_isTemporaryFace(d->logFont.lfFaceName) ? 1 : 0);
    }
    // A missing font file does not stop the descriptor: it is written without /FontFile2, and only
    // the return value of -1 reports the failure.
    failed = file.data == nullptr;
  }
  if (!pdfwrt_beginObject(doc, d->objectNumber)) return -1;
  pdfwrt_printf(doc, "<<\n/Type /FontDescriptor\n/Ascent %d\n/CapHeight %d\n/Descent %d\n/Flags %ld\n", d->ascent,
                d->capHeight, d->descent, static_cast<long>(d->flags));
  pdfwrt_printf(doc, "/FontBBox [%d %d %d %d]\n/FontName /%s\n/ItalicAngle %g\n/StemV %d\n/XHeight %d\n", d->bbox[0],
                d->bbox[1], d->bbox[2], d->bbox[3], pdfwrt_pdfName(d->fontName, 0).c_str(), d->italicAngle, d->stemV,
                d->xHeight);
  if (f->kind == kPdfFontComposite)
    pdfwrt_printf(doc, "/StemH %d\n/MissingWidth %d\n/Leading %d\n/MaxWidth %d\n/AvgWidth %d\n/Style << %s >>\n",
                  d->stemH, d->missingWidth, d->leading, d->maxWidth, d->avgWidth, d->style ? d->style : "");
  if (d->fontFile) pdfwrt_printf(doc, "/FontFile %d 0 R\n", d->fontFile->objectNumber);
  if (file.data) pdfwrt_printf(doc, "/FontFile2 %d 0 R\n", d->fontFileNumber);
  pdfwrt_write(doc, ">>\nendobj\n");
  if (file.data && pdfwrt_beginObject(doc, d->fontFileNumber)) {
    // /Length counts the compressed bytes in the stream, /Length1 the font program after
    // decompression.
    pdfwrt_printf(doc, "<<\n/Filter /FlateDecode /Length %ld /Length1 %ld >> \nstream\r\n", static_cast<long>(packed),
                  static_cast<long>(length));
    WriteStreamBytes(doc, d->fontFileNumber, file.data, packed);
    pdfwrt_write(doc, "\nendstream\rendobj\r\n");
  }
  return failed ? -1 : static_cast<int64_t>(doc->position);
}

int64_t pdfwrt_writeCIDFont(PDFWRTDoc* doc, PDFWRTFontInfo* f) {
  // The systemInfo and widths texts are copied into the dictionary as they stand, so they must
  // already be valid PDF syntax. Without widths each glyph takes the default in /DW.
  const PDFWRTCIDFont* c = f->descendant;
  if (!c || !pdfwrt_beginObject(doc, c->objectNumber)) return -1;
  pdfwrt_printf(doc, "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /%s\n/FontDescriptor %d 0 R\n",
                pdfwrt_pdfName(f->baseFont, 0).c_str(), f->descriptor ? f->descriptor->objectNumber : 0);
  pdfwrt_printf(doc, "/CIDSystemInfo << %s >>\n/DW %d\n", c->systemInfo ? c->systemInfo : "", c->defaultWidth);
  if (c->widths) pdfwrt_printf(doc, "/W %s\n", c->widths);
  pdfwrt_write(doc, ">>\nendobj\n");
  return static_cast<int64_t>(doc->position);
}

int64_t pdfwrt_writeType1FontFile(PDFWRTDoc* doc, PDFWRTFontFile* file) {
  if (!file || !pdfwrt_beginObject(doc, file->objectNumber)) return -1;
  pdfwrt_printf(doc, "<<\n/Length %ld\n/Length1 %ld\n/Length2 %ld\n/Length3 %ld\n>>\nstream\n",
                static_cast<long>(file->length), static_cast<long>(file->length1), static_cast<long>(file->length2),
                static_cast<long>(file->length3));
  // The stored data itself goes through encryption, not a copy. The written state kept by
  // pdfwrt_writeFonts is what prevents a shared file from being encrypted a second time.
  if (file->data && file->data->length > 0)
    WriteStreamBytes(doc, file->objectNumber, reinterpret_cast<uint8_t*>(file->data->data), file->data->length);
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  return static_cast<int64_t>(doc->position);
}

// Composite fonts ---------------------------------------------------------------------

char* pdfwrt_buildCIDWidths(const LOGFONT* logFont, const PDFWRTGlyphItem* items, int32_t count,
                            vkdrw::Engine* engine, int32_t engineKind) {
  // Returns the /W array as text for V_LocalFree, or null when there are no glyphs, no engine or
  // no readable metrics.
  if (!items || count <= 0 || engineKind != 1 || !engine) return nullptr;
  vkdrw::Font* font = nullptr;
  if (pdfwrt_createEngineFont(engine, logFont, &font) != 1) return nullptr;
  char* result = nullptr;
  const int32_t units = pdfwrt_engineUnitsPerEm(engine, font);
  uint8_t hhea[2] = {};
  uint32_t length = 2;
  // The two bytes at offset 34 of the hhea table are the big-endian number of full entries in
  // hmtx. Each full entry takes four bytes, the advance width first.
  if (font->GetFontData(engine, vkdrw::FontTableHhea, 34, hhea, &length) == 1 && length == 2) {
    const uint32_t metrics = (hhea[0] << 8) | hhea[1];
    uint32_t smallest = items[0].glyph, largest = items[0].glyph;
    for (int32_t i = 1; i < count; ++i) {
      if (items[i].glyph < smallest) smallest = items[i].glyph;
      if (items[i].glyph > largest) largest = items[i].glyph;
    }
    uint32_t first = 0, last = metrics ? metrics - 1 : 0;
    // Reads only the needed part of hmtx when every glyph lies below the last full entry: glyphs
    // 36 to 90 of 1000 need 55 entries, 220 bytes from offset 144. Otherwise some glyph may be
    // mapped to the last entry below, so the whole range from 0 is read and g - first cannot go
    // below zero.
    if (largest + 1 < metrics) {
      first = smallest;
      last = largest;
    }
    std::vector<uint8_t> hmtx(static_cast<size_t>(last - first + 1) * 4);
    length = static_cast<uint32_t>(hmtx.size());
    // With zero metrics or a short read no text is built and the result stays null; the font is
    // still released below.
    if (metrics > 0 && font->GetFontData(engine, vkdrw::FontTableHmtx, 4 * first, hmtx.data(), &length) == 1 &&
        length == hmtx.size()) {
      std::string text = "[";
      char piece[32];
      for (int32_t i = 0; i < count; ++i) {
        uint32_t g = items[i].glyph;
        // Glyphs past the full entries share the advance of the last one: with 3 metrics, glyph 7
        // uses entry 2. The text still lists the glyph under its own number.
        if (g >= metrics) g = metrics - 1;
        const uint32_t at = (g - first) * 4;
        // The advance is scaled from font units to thousandths of an em and cut to an integer:
        // 1139 at 2048 units per em gives 556, written for glyph 36 as "36[556]".
        const uint32_t advance = (hmtx[at] << 8) | hmtx[at + 1];
        std::snprintf(piece, sizeof piece, "%d[%d]", items[i].glyph,
                      static_cast<int>(static_cast<int64_t>(advance) * 1000 / units));
        text += piece;
      }
      text += "]";
      result = pdfwrt_strdup(text.c_str());
    }
  }
  pdfwrt_releaseEngineFont(engine, font);
  return result;
}

char* pdfwrt_toUnicodeText(const PDFWRTType0Font* f, int64_t* length) {
  // A font without glyphs gives null and leaves *length unset. Otherwise the caller owns the text,
  // and *length leaves out the terminating NUL.
  if (!f->glyphs || f->glyphCount == 0) return nullptr;
  const char* name = f->baseFont;
  std::string t = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <<\n/Registry (";
  t += name;
  t += ") /Ordering (T42UV) /Supplement 0 >> def\n/CMapName /";
  t += name;
  t += " def\n/CMapType 2 def\n1 begincodespacerange <" + Hex4(f->glyphs[0].glyph) + "> <" +
       Hex4(f->glyphs[f->glyphCount - 1].glyph) + "> endcodespacerange\n";
  // A bfchar block holds at most 100 entries.
  for (uint16_t start = 0; start < f->glyphCount; start += 100) {
    // 250 glyphs give blocks of 100, 100 and 50; the count printed before beginbfchar has to match
    // the entries that follow.
    const uint16_t end = f->glyphCount - start > 100 ? start + 100 : f->glyphCount;
    t += std::to_string(end - start) + " beginbfchar\n";
    for (uint16_t i = start; i < end; ++i) {
      const uint32_t c = f->glyphs[i].character;
      char entry[32];
      if (c >= 0x10000)
        std::snprintf(entry, sizeof entry, "<%04X> <%08X>\n", f->glyphs[i].glyph, c);
      else
        std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", f->glyphs[i].glyph, c);
      t += entry;
    }
    t += "endbfchar\n";
  }
  t += "endcmap CMapName currentdict /CMap defineresource pop end end";
  *length = static_cast<int64_t>(t.size());
  return pdfwrt_strdup(t.c_str());
}

int pdfwrt_writeToUnicode(PDFWRTDoc* doc, PDFWRTType0Font* f) {
  int64_t length = 0;
  char* text = pdfwrt_toUnicodeText(f, &length);
  if (!text) return -1;
  // Takes over the text, so it is freed on every return below.
  KernelBlock plain;
  plain.data = reinterpret_cast<uint8_t*>(text);
  if (!pdfwrt_beginObject(doc, f->toUnicodeNumber)) return VK_ERR_NO_MEMORY;
  pdfwrt_write(doc, "<<\n");
  if (doc->compress) {
    int64_t packedLength = 0;
    KernelBlock packed;
    packed.data = Deflate(plain.data, static_cast<uint64_t>(length), DocumentLevel(doc), &packedLength);
    // If compression fails, the code falls through to the uncompressed form. That works because
    // only the opening of the dictionary has been written so far.
    if (packed.data) {
      pdfwrt_printf(doc, "/Filter /FlateDecode /Length %d /Length1 %d>> \nstream\r\n", static_cast<int>(packedLength),
                    static_cast<int>(length));
      WriteStreamBytes(doc, f->toUnicodeNumber, packed.data, packedLength);
      pdfwrt_write(doc, "\nendstream\rendobj\r\n");
      return 1;
    }
  }
  pdfwrt_printf(doc, "/Length %d >> \nstream\r\n", static_cast<int>(length));
  WriteStreamBytes(doc, f->toUnicodeNumber, plain.data, length);
  pdfwrt_write(doc, "\nendstream\rendobj\r\n");
  return 1;
}

int64_t pdfwrt_writeType0Font(PDFWRTDoc* doc, PDFWRTType0Font* f) {
  // Widths and font file first: an object is only referred to when it is written.
  if (f->widths) V_LocalFree(f->widths, __LINE__, __FILE__);
  // Widths, ToUnicode and font file all read the glyph list, so it must stay until they are done;
  // it is freed further down.
  f->widths = pdfwrt_buildCIDWidths(&f->logFont, f->glyphs, f->glyphCount, doc->drawingEngine, doc->engineKind);
  KernelBlock file;
  int64_t length = 0, packed = 0;
  if (f->glyphCount > 0)
    file.data = pdfwrt_buildFontFile(doc, &f->logFont, &length, &packed, f->glyphCount, f->glyphs, f->temporary);
  // A failure, which includes a font without glyphs, is only remembered here. The dictionaries are
  // still written, and -1 is returned at the end.
  const bool failed = !f->widths || !file.data;
  const std::string base = f->baseFont;
  if (pdfwrt_beginObject(doc, f->objectNumber)) {
    // Identity-H together with the Identity CIDToGIDMap below makes the two-byte codes in page
    // text the glyph numbers themselves. Widths, ToUnicode entries and the embedded program must
    // therefore all use the same glyph numbers. The base font name is written as it stands,
    // without pdfwrt_pdfName.
    pdfwrt_printf(doc, "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /%s\n/Encoding /Identity-H\n", base.c_str());
    pdfwrt_printf(doc, "/DescendantFonts [ %d 0 R ]\n", f->descendantNumber);
    if (f->glyphCount > 0) pdfwrt_printf(doc, "/ToUnicode %d 0 R\n", f->toUnicodeNumber);
    pdfwrt_write(doc, ">>\nendobj\n");
  }
  if (pdfwrt_beginObject(doc, f->descendantNumber)) {
    pdfwrt_printf(doc, "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /%s\n/FontDescriptor %d 0 R\n",
                  base.c_str(), f->descriptorNumber);
    // /DW 1000 applies to glyphs not listed in /W, and to all glyphs when no widths could be
    // built.
    pdfwrt_write(doc,
                 "/CIDToGIDMap /Identity /CIDSystemInfo << /Registry (Adobe)/Ordering (Identity)/Supplement 0 >>\n"
                 "/DW 1000\n");
    if (f->widths) {
      const size_t n = std::strlen(f->widths);
      if (n <= static_cast<size_t>(kLongWidthText)) {
        pdfwrt_printf(doc, "/W %s\n", f->widths);
      } else {
        pdfwrt_write(doc, "/W ");
        // A text of 70000 characters goes out as 32767, 32767 and 4466.
        for (size_t at = 0; at < n; at += kWidthPiece)
          pdfwrt_writeRaw(doc, f->widths + at, n - at < static_cast<size_t>(kWidthPiece) ? n - at : kWidthPiece);
        pdfwrt_write(doc, " \n");
      }
      V_LocalFree(f->widths, __LINE__, __FILE__);
      f->widths = nullptr;
    }
    pdfwrt_write(doc, ">>\nendobj\n");
  }
  if (f->glyphCount > 0) pdfwrt_writeToUnicode(doc, f);
  if (!f->descriptorWritten && pdfwrt_beginObject(doc, f->descriptorNumber)) {
    pdfwrt_printf(doc, "<<\n/Type /FontDescriptor\n/Ascent %d\n/CapHeight %d\n/Descent %d\n/Flags %ld\n", f->ascent,
                  f->capHeight, f->descent, static_cast<long>(f->flags));
    pdfwrt_printf(doc, "/FontBBox [%d %d %d %d]\n/FontName /%s\n/ItalicAngle %g\n/StemV %d\n", f->bbox[0], f->bbox[1],
                  f->bbox[2], f->bbox[3], base.c_str(), f->italicAngle, f->stemV);
    // A TrueType program is always named by /FontFile2, whatever the version.
    if (file.data) pdfwrt_printf(doc, "/FontFile2 %d 0 R\n", f->fontFileNumber);
    pdfwrt_write(doc, ">>\nendobj\n");
    f->descriptorWritten = 1;
  }
  // From here on the font has no glyphs, so a later call would build neither widths nor a font
  // file for it.
  if (f->glyphs) V_LocalFree(f->glyphs, __LINE__, __FILE__);
  f->glyphs = nullptr;
  f->glyphCount = 0;
  if (file.data && pdfwrt_beginObject(doc, f->fontFileNumber)) {
    pdfwrt_printf(doc, "<<\n/Filter /FlateDecode /Length %ld /Length1 %ld >>\nstream\r\n", static_cast<long>(packed),
                  static_cast<long>(length));
    WriteStreamBytes(doc, f->fontFileNumber, file.data, packed);
    pdfwrt_write(doc, "\nendstream\rendobj\n");
  }
  return failed ? -1 : static_cast<int64_t>(doc->position);
}

// Font files --------------------------------------------------------------------------

uint8_t* pdfwrt_buildFontFile(PDFWRTDoc* doc, const LOGFONT* logFont, int64_t* length, int64_t* compressedLength,
                              int32_t count, const PDFWRTGlyphItem* items, int32_t temporary) {
  *length = *compressedLength = 0;
  if (!doc || !logFont) return nullptr;
  // Declared first and so destroyed last: the temporary file is deleted before redirection is
  // touched again.
  RedirectionPause pause;
  // A temporary face is taken whole from the engine, without a subset; items and count play no
  // part.
  if (temporary) return doc->engineKind != 0 ? pdfwrt_getEngineFontFile(doc, logFont, length, compressedLength) : nullptr;
  // Null items ask for the complete font, whereas a list with no entries is refused.
  if (items && count <= 0) return nullptr;
  // Only the drawing library finds the installed font of a LOGFONT; another
  // source mode would load no tables and give an empty font file.
  if (doc->engineKind != TTF_SOURCE_DRAWING) return nullptr;
  TempFile temp;
  {
    TtfFont font;
    if (V_TtfFontObjectCreate(&font.handle) != 1) return nullptr;
    font.created = true;
    const LOGFONT request = pdfwrt_logFontWithHeight(logFont, 12);
    if (V_TtfFontLoad(&font.handle, &request, doc->engineKind) != 1) return nullptr;
    if (items) {
      // Glyph 0 stays: readers draw it for codes without a glyph.
      std::vector<uint16_t> glyphs(1, 0);
      // The subset call takes a 16-bit count, so the list stops at 65535 entries, glyph 0
      // included.
      for (int32_t i = 0; i < count && glyphs.size() < 0xFFFF; ++i) glyphs.push_back(items[i].glyph);
      if (V_TtfFontSubset(&font.handle, glyphs.data(), static_cast<uint16_t>(glyphs.size())) != 1) return nullptr;
    }
    // The path is cleared on failure so that TempFile does not try to delete a name that was never
    // made.
    if (V_GetTempFileName3UTF8(temp.path, sizeof temp.path, "pdf", "ttf") != 1) {
      temp.path[0] = 0;
      return nullptr;
    }
    // The inner scope ends after saving, so the font object is destroyed before the file is read
    // back.
    if (V_TtfFontSave(&font.handle, temp.path) != 1) return nullptr;
  }
  KernelBlock whole;
  uint64_t size = 0;
  if (ApiUtils_ReadWholeFile(temp.path, &whole.data, &size) != 1 || size == 0) return nullptr;
  uint8_t* packed = Deflate(whole.data, size, DocumentLevel(doc), compressedLength);
  // Both lengths stay 0 unless compression succeeded, so a null result never comes with a size.
  if (packed) *length = static_cast<int64_t>(size);
  return packed;
}

uint8_t* pdfwrt_getEngineFontFile(PDFWRTDoc* doc, const LOGFONT* logFont, int64_t* length,
                                  int64_t* compressedLength) {
  *length = *compressedLength = 0;
  // The document must not be null here. Without an engine pdfwrt_createEngineFont fails and the
  // result is null.
  vkdrw::Engine* engine = doc->drawingEngine;
  vkdrw::Font* font = nullptr;
  if (pdfwrt_createEngineFont(engine, logFont, &font) != 1) return nullptr;
  uint8_t* packed = nullptr;
  // The first call, without a buffer, only asks for the size; 0 and 0xFFFFFFFF both mean there is
  // no file to take.
  const uint32_t size = font->GetFontFile(nullptr, 0);
  if (size != 0 && size != 0xFFFFFFFFu) {
    std::vector<uint8_t> bytes(size);
    // Only a second call that delivers exactly the announced size counts, so a partly filled
    // buffer is never embedded.
    if (font->GetFontFile(bytes.data(), size) == size) {
      packed = Deflate(bytes.data(), size, Z_DEFAULT_COMPRESSION, compressedLength);
      if (packed) *length = size;
    }
  }
  pdfwrt_releaseEngineFont(engine, font);
  return packed;
}
