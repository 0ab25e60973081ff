// An annotation font as pdfmark operators: font file, descriptor, simple
// font with widths or Type0 font with its CID font, /W and ToUnicode; plus
// the font file subset itself and the subset tag of its name.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PdfAnnotFont.h"
#include "vkkrn.h"

namespace {

// Turns one font record into pdfmark text in an accounted buffer, and prepares the font file bytes
// and the tagged name that go with it. WriteFontObjects drives the text: it writes the file stream
// and the descriptor, then opens the font dictionary and branches into a simple font with a width
// array or a composite font with a descendant, /W entries and a ToUnicode CMap. The font name goes
// into several of these objects, so BuildFontFile, which may replace it, and MakeSubsetTag, which
// puts a tag before it, have to run before WriteFontObjects. A result of 1 means success.
constexpr uint64_t kStreamChunk = 16777216;
constexpr int kCMapBlock = 100;

// An invalid buffer may carry no status; the out-of-memory code then stands in, so that a failure
// is not reported as 0.
int BufferError(const AccountedBuffer* b) { return b->status ? b->status : VK_ERR_NO_MEMORY; }
int Ended(const AccountedBuffer* b) { return b->valid ? 1 : BufferError(b); }

// v × 1000 ÷ units per em in 64-bit integers; 0 without units per em.
int64_t Metric(int64_t v, uint32_t upem) { return upem ? v * 1000 / int64_t(upem) : 0; }

bool SortedByGlyph(const UsedGlyph& a, const UsedGlyph& b) { return a.glyph < b.glyph; }

}  // namespace

namespace PdfMark {

// Splits the data into several /PUT operators on the same object, because one string holds at most
// kStreamChunk bytes. 20,000,000 bytes become one string of 16,777,216 and one of 3,222,784.
int PutStringData(AccountedBuffer* buffer, const char* name, const uint8_t* bytes, uint64_t length) {
  if (!buffer || !name) return VK_ERR_NULL_POINTER;
  uint64_t at = 0;
  // The test comes last so that a length of 0 still writes one /PUT with an empty string.
  do {
    const uint64_t n = length - at < kStreamChunk ? length - at : kStreamChunk;
    AppendFormat(buffer, "[ %s ", name);
    int rc = AppendPdfString(buffer, bytes ? bytes + at : nullptr, n);
    if (rc != 1) return rc;
    AppendString(buffer, " /PUT pdfmark\n");
    at += n;
  } while (at < length);
  return Ended(buffer);
}

int AppendNumber(AccountedBuffer* buffer, double value) {
  const int whole = static_cast<int>(value);
  const double diff = value - whole;
  if (diff < 0.001 && diff > -0.001) return AppendFormat(buffer, "%d ", whole);
  return AppendFormat(buffer, "%.3f ", value);
}

void AppendKeyNumber(AccountedBuffer* buffer, const char* key, double value) {
  AppendString(buffer, key);
  AppendNumber(buffer, value);
  AppendString(buffer, "\n");
}

// Writes UTF-16BE hex for a CMap. Zero, surrogates, the private use area up to 0xF8FF and the last
// two codes of a plane become <0000>, not nothing, because a bfrange array needs one entry for
// each glyph. 0x1F600 gives <D83DDE00>: 0xF600 >> 10 is 0x3D and the low ten bits are 0x200.
int AppendUnicodeHex(AccountedBuffer* buffer, uint32_t code) {
  const bool accepted = code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xF8FF) && (code & 0xFFFF) <= 0xFFFD;
  if (!accepted) return AppendString(buffer, "<0000> ");
  if (code <= 0xFFFE) return AppendFormat(buffer, "<%04X> ", code);
  return AppendFormat(buffer, "<%04X%04X> ", 0xD800 + ((code - 0x10000) >> 10), 0xDC00 + (code & 0x3FF));
}

// Puts the suffix inside the braces of a pdfmark object name: base "{F1}" or "F1" with "Widths"
// gives "{F1.Widths}". The result can be a base again, which is how the font file gets its name
// from the descriptor's.
int MakeObjectName(AccountedBuffer* out, const AccountedBuffer* base, const char* suffix) {
  if (!out || !base || !suffix) return VK_ERR_NULL_POINTER;
  if (base->length == 0) return VK_ERR_INVALID_PARAMETER;
  const char* text = BufferText(*base);
  const uint64_t n = base->length;
  uint64_t end;
  if (text[0] == '{') {
    if (text[n - 1] == '}') {
      end = n - 1;
    } else if (text[n - 1] == 0 && n >= 2 && text[n - 2] == '}') {
      // Here the length also counts a terminating zero, so both that and the brace are cut off.
      end = n - 2;
    } else {
      // With text after the brace, the name ends at the first "}" and the rest is dropped; an
      // opening brace without a closing one is an error.
      const char* close = static_cast<const char*>(std::memchr(text, '}', n));
      if (!close) return VK_ERR_INDEX_RANGE;
      end = uint64_t(close - text);
    }
    int rc = SetBufferText(out, text, end);
    if (rc != 1) return rc;
  } else {
    out->length = 0;
    AppendString(out, "{");
    out->AppendText(text, n);
  }
  AppendString(out, ".");
  AppendString(out, suffix);
  AppendString(out, "}");
  return Ended(out);
}

int AppendObjDef(AccountedBuffer* buffer, const char* name, const char* type) {
  return AppendFormat(buffer, "\n[/_objdef %s /type %s /OBJ pdfmark\n", name, type);
}

// Builds the name first, so a bad base leaves the output buffer untouched. The caller keeps the
// name buffer to refer to the object later.
int DeclareNamedObject(AccountedBuffer* buffer, AccountedBuffer* name, const AccountedBuffer* base,
                       const char* suffix, const char* type) {
  int rc = MakeObjectName(name, base, suffix);
  if (rc != 1) return rc;
  AppendObjDef(buffer, BufferText(*name), type);
  return Ended(buffer);
}

// The count must equal the number of lines collected in entries, since the CMap operator announces
// it in advance.
int AppendBfcharBlock(AccountedBuffer* cmap, int count, const AccountedBuffer* entries) {
  AppendFormat(cmap, "%d beginbfchar\n", count);
  cmap->AppendText(BufferText(*entries), entries->length);
  return AppendString(cmap, "endbfchar\n");
}

int AppendBfrangeBlock(AccountedBuffer* cmap, int count, const AccountedBuffer* entries) {
  AppendFormat(cmap, "%d beginbfrange\n", count);
  cmap->AppendText(BufferText(*entries), entries->length);
  return AppendString(cmap, "endbfrange\n");
}

bool IsLatinCode(uint32_t c) {
  if (c <= 255) return true;
  switch (c) {
    case 0x131: case 0x141: case 0x142: case 0x178: case 0x17D: case 0x17E: case 0x192: case 0x2D8:
    case 0x2D9: case 0x2DB: case 0x2DD: case 0x2014: case 0x2026: case 0x2030: case 0x2039: case 0x203A:
    case 0x20AC: case 0x2122: case 0xFB01: case 0xFB02: case 0xFFAF:
      return true;
    default:
      return (c >= 0x2018 && c <= 0x201A) || (c >= 0x201C && c <= 0x201E) || (c >= 0x2020 && c <= 0x2022);
  }
}

}  // namespace PdfMark

using namespace PdfMark;

namespace {

int WidthOf(PdfFontRecord* r, uint16_t glyph) {
  return r->unitsPerEm ? int(int64_t(r->AdvanceUnits(glyph)) * 1000 / r->unitsPerEm) : 0;
}

// /W entries of a composite font: runs of equal widths as "first last width",
// others as "first [ widths ]".
void AppendWidthEntries(AccountedBuffer* b, PdfFontRecord* r) {
  // The state tells what has been written for the previous glyph: only its id, an open list, or
  // the start of a range. The previous width is always still pending, because the next glyph
  // decides its form. Glyphs 3, 4, 5 with widths 500, 600, 600 give "3 [ 500 ] 4 5 600".
  enum { kSingle, kList, kRange } state = kSingle;
  const uint64_t n = r->usedGlyphs.Count();
  int prevId = 0, prevWidth = 0;
  // Writes the pending width in the form the state calls for; needed at a gap in the ids and after
  // the last glyph.
  auto close = [&]() {
    if (state == kSingle) AppendFormat(b, "[ %d ] ", prevWidth);
    else if (state == kList) AppendFormat(b, "%d ] ", prevWidth);
    else AppendFormat(b, "%d %d ", prevId, prevWidth);
  };
  for (uint64_t i = 0; i < n; ++i) {
    const int id = r->usedGlyphs[i].glyph;
    const int width = WidthOf(r, r->usedGlyphs[i].glyph);
    if (i == 0) {
      AppendFormat(b, "%d ", id);
      // A gap ends the run, since both forms count ids upwards from the first one. This relies on
      // usedGlyphs being sorted by glyph without duplicates, as AddUsedGlyph keeps it.
      state = kSingle;
    } else if (id != prevId + 1) {
      close();
      AppendFormat(b, "%d ", id);
      state = kSingle;
    } else if (state == kSingle) {
      if (width != prevWidth) {
        AppendFormat(b, "[ %d ", prevWidth);
        state = kList;
      } else {
        state = kRange;
      }
    } else if (state == kList) {
      if (width == prevWidth) {
        // The previous glyph already has the same width but is not yet written, so the list closes
        // before it and the range starts at its id.
        AppendString(b, "] ");
        AppendFormat(b, "%d ", prevId);
        state = kRange;
      } else {
        AppendFormat(b, "%d ", prevWidth);
      }
    } else if (width != prevWidth) {
      AppendFormat(b, "%d %d ", prevId, prevWidth);
      AppendFormat(b, "%d ", id);
      state = kSingle;
    }
    prevId = id;
    prevWidth = width;
  }
  if (n) close();
  // Closes the array that the caller opened with "/W [ ", also when there are no glyphs.
  AppendString(b, "] ");
}

// ToUnicode CMap of a composite font.
int BuildToUnicode(AccountedBuffer* cmap, PdfFontRecord* r) {
  AppendString(cmap, "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n");
  AppendFormat(cmap, "/CMapName /%s def\n", r->NameText());
  // Glyphs without a code, or with one that is negative as a signed number, are left out and stay
  // without a text mapping.
  std::vector<UsedGlyph> used;
  for (uint64_t i = 0; i < r->usedGlyphs.Count(); ++i)
    if (int32_t(r->usedGlyphs[i].code) > 0) used.push_back(r->usedGlyphs[i]);
  std::stable_sort(used.begin(), used.end(), SortedByGlyph);
  // Without any mapped glyph the codespace still covers the two-byte codes.
  const unsigned low = used.empty() ? 0 : used.front().glyph, high = used.empty() ? 0xFFFF : used.back().glyph;
  AppendFormat(cmap, "1 begincodespacerange <%04X> <%04X> endcodespacerange\n", used.empty() ? 0 : low,
               used.empty() ? 0xFFFF : high);
  AccountedBuffer chars(1024), ranges(1024);
  int charCount = 0, rangeCount = 0;
  for (size_t d = 0; d < used.size();) {
    size_t e = d;
    bool consecutive = true;
    // Extends the run while glyph ids follow each other; consecutive records whether the codes do
    // so too. Glyphs 5, 6, 7 with codes 0x41, 0x42, 0x43 need only the first code, while 0x41,
    // 0x43, 0x50 need an array. A lone glyph goes to the bfchar list.
    while (e + 1 < used.size() && used[e + 1].glyph == used[e].glyph + 1) {
      if (used[e + 1].code != used[e].code + 1) consecutive = false;
      ++e;
    }
    if (e > d) {
      AppendFormat(&ranges, "<%04X> <%04X> ", used[d].glyph, used[e].glyph);
      if (consecutive) {
        AppendUnicodeHex(&ranges, used[d].code);
        AppendString(&ranges, "\n");
      } else {
        AppendString(&ranges, "[ ");
        for (size_t k = d; k <= e; ++k) AppendUnicodeHex(&ranges, used[k].code);
        AppendString(&ranges, "]\n");
      }
      // A CMap block may hold at most 100 entries, so a full one is written at once and collecting
      // starts afresh. The two kinds are counted separately and may alternate in the output.
      if (++rangeCount == kCMapBlock) {
        AppendBfrangeBlock(cmap, rangeCount, &ranges);
        SetBufferText(&ranges, "");
        rangeCount = 0;
      }
    } else {
      AppendFormat(&chars, "<%04X> ", used[d].glyph);
      AppendUnicodeHex(&chars, used[d].code);
      AppendString(&chars, "\n");
      if (++charCount == kCMapBlock) {
        AppendBfcharBlock(cmap, charCount, &chars);
        SetBufferText(&chars, "");
        charCount = 0;
      }
    }
    d = e + 1;
  }
  if (charCount) AppendBfcharBlock(cmap, charCount, &chars);
  if (rangeCount) AppendBfrangeBlock(cmap, rangeCount, &ranges);
  AppendString(cmap, "endcmap\nCMapName currentdict /CMap defineresource pop\nend end\n");
  // The collecting buffers can fail on their own, which would leave the CMap incomplete though its
  // own buffer is valid.
  if (!chars.valid) return BufferError(&chars);
  if (!ranges.valid) return BufferError(&ranges);
  return Ended(cmap);
}

}  // namespace

// Writes one width for each code from firstChar to lastChar, gaps included, as /Widths is indexed
// by code minus /FirstChar. The limit of 255 keeps codes to one byte. It is called while the font
// dictionary is open: pdfmark takes operands only back to the nearest mark, so the inner operators
// leave the outer dictionary on the stack, and the closing /Widths entry lands in it.
int PdfMark::WriteSimpleWidths(AccountedBuffer* b, PdfFontRecord* r) {
  if (!b || !r) return VK_ERR_NULL_POINTER;
  if (r->lastChar > 255 || r->lastChar < r->firstChar) return VK_ERR_INDEX_RANGE;
  AccountedBuffer name(32);
  int rc = DeclareNamedObject(b, &name, &r->objectName, "Widths", "/array");
  if (rc != 1) return rc;
  AppendFormat(b, "[ %s 0 [", BufferText(name));
  for (uint32_t code = r->firstChar; code <= r->lastChar; ++code) {
    // A code without a glyph takes the advance of glyph 0. An advance of 1229 at 2048 units per em
    // gives 600.09, cut to 600.
    const uint16_t glyph = r->HasFont() ? r->GetGlyphId(int(code)) : 0;
    const int width = r->unitsPerEm ? int(r->AdvanceUnits(glyph) * (1000.0 / r->unitsPerEm)) : 0;
    AppendFormat(b, "%d ", width);
  }
  AppendString(b, "] /PUTINTERVAL pdfmark\n");
  AppendFormat(b, "/Widths %s\n", BufferText(name));
  return Ended(b);
}

// Metrics, box, names and used glyphs are taken from the record as they stand; nothing here loads
// metrics, so they must be filled in before. A length of 0 writes a font without an embedded file.
int PdfMark::WriteFontObjects(AccountedBuffer* b, PdfFontRecord* r, const uint8_t* file, uint64_t length) {
  if (!b || !r) return VK_ERR_NULL_POINTER;
  const TtfFontMetrics& m = r->metrics;
  const uint32_t upem = m.unitsPerEm;
  AccountedBuffer descriptor(32), fontFile(32);
  int rc = MakeObjectName(&descriptor, &r->objectName, "FontDescriptor");
  if (rc != 1) return rc;
  const char* d = BufferText(descriptor);
  if (length) {
    rc = DeclareNamedObject(b, &fontFile, &descriptor, "FontFile2", "/stream");
    if (rc != 1) return rc;
    AppendFormat(b, "[ %s << /Length1 %d >> /PUT pdfmark\n", BufferText(fontFile), int32_t(uint32_t(length)));
    rc = PutStringData(b, BufferText(fontFile), file, length);
    if (rc != 1) return rc;
    AppendFormat(b, "[ %s /CLOSE pdfmark\n", BufferText(fontFile));
  }
  AppendObjDef(b, d, "/dict");
  AppendFormat(b, "[ %s << /Type /FontDescriptor\n", d);
  if (length) AppendFormat(b, "/FontFile2 %s\n", BufferText(fontFile));
  AppendFormat(b, "/FontName /%s\n", r->BaseFontText());
  // A single used code outside the Latin set is enough to mark the font symbolic; without used
  // glyphs it counts as Latin.
  bool latin = true;
  for (uint64_t i = 0; i < r->usedGlyphs.Count() && latin; ++i) latin = IsLatinCode(r->usedGlyphs[i].code);
  // Maps the record's own bits to PDF descriptor flags. Symbolic (4) and nonsymbolic (32) exclude
  // each other, so exactly one is set. An input of 8 with Latin codes gives 64 + 32 = 96.
  int flags = (m.flags & 1 ? 1 : 0) | (m.flags & 2 ? 2 : 0) | (latin ? 32 : 4) | (m.flags & 4 ? 8 : 0) |
              (m.flags & 8 ? 64 : 0);
  AppendFormat(b, "/Flags %d\n", flags);
  AppendString(b, "/FontBBox [ ");
  // The box is in fractions of the em and the descriptor in thousandths, so 0.905 becomes 905.
  AppendNumber(b, int(1000 * r->box.left + 0.5));
  AppendNumber(b, int(1000 * r->box.bottom + 0.5));
  AppendNumber(b, int(1000 * r->box.right + 0.5));
  AppendNumber(b, int(1000 * r->box.top + 0.5));
  AppendString(b, "]\n");
  AppendKeyNumber(b, "/ItalicAngle ", m.italicAngle);
  AppendFormat(b, "/Ascent %d\n", int(Metric(m.typoAscender, upem)));
  AppendFormat(b, "/Descent %d\n", int(Metric(m.typoDescender, upem)));
  // Optional entries are left out when the metric is 0, while ascent, descent and cap height are
  // written in any case.
  if (m.typoLineGap) AppendFormat(b, "/Leading %d\n", int(Metric(m.typoLineGap, upem)));
  AppendFormat(b, "/CapHeight %d\n", int(Metric(m.capHeight, upem)));
  if (m.xHeight) AppendFormat(b, "/XHeight %d\n", int(Metric(m.xHeight, upem)));
  if (m.stemV) AppendFormat(b, "/StemV %d\n", int(Metric(m.stemV, upem)));
  if (m.stemH) AppendFormat(b, "/StemH %d\n", int(Metric(m.stemH, upem)));
  if (m.avgCharWidth) AppendFormat(b, "/AvgWidth %d\n", int(Metric(m.avgCharWidth, upem)));
  if (m.advanceWidthMax) AppendFormat(b, "/MaxWidth %d\n", int(Metric(m.advanceWidthMax, upem)));
  if (m.defaultWidth) AppendFormat(b, "/MissingWidth %d\n", int(Metric(m.defaultWidth, upem)));
  AppendString(b, " >> /PUT pdfmark\n");
  const char* objName = r->ObjectNameText();
  AppendObjDef(b, objName, "/dict");
  AppendFormat(b, "[ %s << /Type /Font\n", objName);
  AppendFormat(b, "/Subtype /%s\n", r->kind == kAnnotFontSimple ? "TrueType" : "Type0");
  AppendFormat(b, "/BaseFont /%s\n", r->BaseFontText());
  if (r->kind == kAnnotFontSimple) {
    AppendString(b, "/Encoding /WinAnsiEncoding\n");
    AppendFormat(b, "/FontDescriptor %s\n", d);
    AppendFormat(b, "/FirstChar %d\n", int(r->firstChar));
    AppendFormat(b, "/LastChar %d\n", int(r->lastChar));
    rc = WriteSimpleWidths(b, r);
    if (rc != 1) return rc;
    AppendString(b, " >> /PUT pdfmark\n\n");
    return Ended(b);
  }
  // With Identity-H and an identity CID map, the two-byte codes in the text are the glyph ids
  // themselves. That is why /W and the CMap are keyed by glyph and not by character.
  AppendString(b, "/Encoding /Identity-H\n");
  AccountedBuffer descendant(32), toUnicode(32);
  rc = DeclareNamedObject(b, &descendant, &r->objectName, "DescendantFont", "/dict");
  if (rc != 1) return rc;
  AppendFormat(b, "[ %s << /Type /Font\n/Subtype /CIDFontType2\n/BaseFont /%s\n", BufferText(descendant),
               r->BaseFontText());
  AppendFormat(b, "/FontDescriptor %s\n", d);
  AppendString(b,
               "/CIDToGIDMap /Identity\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
               ">>\n");
  // /DW covers glyphs that have no /W entry.
  if (m.defaultWidth) AppendFormat(b, "/DW %d\n", int(Metric(m.defaultWidth, upem)));
  AppendString(b, "/W [ ");
  AppendWidthEntries(b, r);
  AppendString(b, " >> /PUT pdfmark\n\n");
  // The descendant is complete, so this text belongs to the Type0 dictionary again, which has been
  // open since before it.
  AppendFormat(b, "/DescendantFonts [ %s ]\n", BufferText(descendant));
  rc = DeclareNamedObject(b, &toUnicode, &r->objectName, "ToUnicode", "/stream");
  if (rc != 1) return rc;
  AccountedBuffer cmap(4096);
  rc = BuildToUnicode(&cmap, r);
  if (rc != 1) return rc;
  rc = PutStringData(b, BufferText(toUnicode), cmap.Bytes(), cmap.length);
  if (rc != 1) return rc;
  AppendFormat(b, "[ %s /CLOSE pdfmark\n", BufferText(toUnicode));
  AppendFormat(b, "/ToUnicode %s\n", BufferText(toUnicode));
  AppendString(b, " >> /PUT pdfmark\n\n");
  return Ended(b);
}

// Delivers the subset file for the used glyphs. Without used glyphs the result is 2 and out stays
// as it was.
int PdfFontRecord::BuildFontFile(int32_t* callerStatus, FontFileData* out) {
  if (!out) return VK_ERR_NULL_POINTER;
  if (usedGlyphs.Empty()) return 2;
  int rc = EnsureTtfFont();
  if (rc != 1) return rc;
  const int32_t permission = V_TtfFontEmbeddable2(&ttf);
  char* postscript = nullptr;
  // Name 6 is the PostScript name, which replaces the base font name if it differs. The string is
  // compared and taken over before it is freed below.
  if (V_TtfGetFontName(&ttf, 6, -2, &postscript) == 1 && postscript && std::strcmp(postscript, BaseFontText()) != 0)
    SetBufferText(&baseFont, postscript);
  if (postscript) V_LocalFree(postscript, VK_SRC);
  // Metrics come from the full font before it is subset, and before the permission test, so they
  // are loaded even for a font that is not embedded.
  rc = EnsureMetrics();
  if (rc != 1) return rc;
  // Any permission value other than 0 ends here without a subset, and out is not filled.
  if (permission != 0) return callerStatus ? *callerStatus : 2;
  std::vector<uint16_t> glyphs;
  glyphs.reserve(usedGlyphs.Count());
  for (uint64_t i = 0; i < usedGlyphs.Count(); ++i) glyphs.push_back(usedGlyphs[i].glyph);
  rc = V_TtfFontSubset(&ttf, glyphs.data(), static_cast<uint16_t>(glyphs.size()));
  if (rc != 1) return rc;
  void* bytes = nullptr;
  int64_t size = 0;
  rc = V_TtfFontSaveToBuffer(&ttf, &bytes, &size);
  if (rc != 1) return rc;
  // The saved buffer is handed over in out and not freed here.
  out->bytes = bytes;
  out->size = static_cast<uint64_t>(size);
  out->size2 = out->size;
  return 1;
}

// Puts six letters and "+" before the base font name, as PDF asks for subsets. The letters come
// from a checksum, so equal data gives equal starting letters. Each call adds a tag, so a second
// one for the same record would put another before the first.
int PdfFontFactory::MakeSubsetTag(uint64_t index, const FontFileData* data) {
  if (index >= records.Count() || !records[index]) return VK_ERR_ATTRIBUTE_ABSENT;
  PdfFontRecord* r = records[index];
  const uint8_t* bytes = data ? static_cast<const uint8_t*>(data->bytes) : nullptr;
  const uint64_t length = bytes ? data->size : 0;
  uint32_t sum = 0;
  // Only the first half of the data is summed, as big-endian words that wrap at 32 bits. Without
  // data the sum is 0 and the tag "AAAAAA+".
  const uint64_t half = length / 2;
  uint64_t i = 0;
  for (; i + 4 <= half; i += 4)
    sum += uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
  // One to three leftover bytes fill the word from the top, as if zeros followed. With a half of
  // 10 bytes, bytes 8 and 9 become the upper 16 bits.
  if (i < half) {
    uint32_t word = 0;
    for (int k = 0; i + k < half; ++k) word |= uint32_t(bytes[i + k]) << (24 - 8 * k);
    sum += word;
  }
  char tag[8];
  // Base 26 digits, lowest first: a sum of 27 gives "BBAAAA".
  for (int k = 0; k < 6; ++k) {
    tag[k] = char('A' + sum % 26);
    sum /= 26;
  }
  tag[6] = '+';
  tag[7] = 0;
  std::string name = std::string(tag) + r->BaseFontText();
  auto taken = [&]() {
    for (uint64_t j = 0; j < records.Count(); ++j)
      if (j != index && records[j] && name == records[j]->BaseFontText()) return true;
    return false;
  };
  // While another record has the name, the last letter steps on, with Z going to A. Once it is
  // back at its entered value, the letter to its left takes over, so the search is bounded.
  int position = 5;
  char entered = name[5];
  while (taken()) {
    name[position] = name[position] == 'Z' ? 'A' : char(name[position] + 1);
    if (name[position] != entered) continue;
    if (position == 0) break;
    --position;
    entered = name[position];
    name[position] = name[position] == 'Z' ? 'A' : char(name[position] + 1);
  }
  return SetBufferText(&r->baseFont, name.c_str(), name.size());
}
