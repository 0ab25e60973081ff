// The workbook globals model and the readers of its records: FONT, XF,
// PALETTE, BOUNDSHEET, NAME, EXTERNSHEET and SUPBOOK.
#include "Workbook.h"

#include <cstring>

#include "WorkbookTableStyles.h"
#include "XlsDefaultPalette.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_detail {

// Entries are written RRGGBB and have no alpha, so they pass through FromRgb before they reach the
// theme array, whose colours are 0xAABBGGRR.
constexpr uint32_t kDefaultTheme[12] = {0x000000, 0xFFFFFF, 0x1F497D, 0xEEECE1, 0x4F81BD, 0xC0504D,
                                        0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

// RRGGBB as written to 0xAABBGGRR with alpha FF.
uint32_t FromRgb(uint32_t rgb) {
  // Red and blue change places and green stays: 0x1F497D becomes 0xFF7D491F.
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// A short read counts as a failure, so after VK_SUCCESS all n bytes of the buffer are filled.
int ReadStream(VKRHANDLE stream, void* buffer, int32_t n) {
  return V_RedirectedRead(stream, buffer, n) == n ? VK_SUCCESS : VK_ERR_FILE_READ;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to 32 unsigned bits before its shift; p[3] << 24 on a plain int could run
// into the sign bit.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Callers keep count above 0 and check for null. Entries must start zeroed: Free also walks
// entries that no record filled, and ReadName counts tokens up from the initial tokenCount.
template <typename T>
T* NewArray(int32_t count) {
  return static_cast<T*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(T), __LINE__, __FILE__));
}

void FreeWide(int32_t** text) { BiffFreeChars(text); }

// A solid mix of pattern and background, share percent of the pattern.
uint32_t Mix(uint32_t pattern, uint32_t background, int32_t percent) {
  // Works channel by channel in integers, and the + 50 rounds to nearest. Black over white at 50
  // percent gives (0 + 255 * 50 + 50) / 100 = 128 per channel. percent must lie in 0 to 100, as
  // the arithmetic is unsigned and 100 - percent would wrap.
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t a = pattern >> shift & 0xFF, b = background >> shift & 0xFF;
    out |= ((a * percent + b * (100 - percent) + 50) / 100) << shift;
  }
  return out;
}

}  // namespace workbook_detail

namespace wbd = workbook_detail;

// Kind 5 means no line: style 0 gives it, and so does any style from 14 up, which a 4-bit field
// can still hold.
int32_t XlsLineKind(uint32_t style) {
  // Hair lines draw dotted and the dash-dot-dot styles as dash-dot, so no
  // visible border is lost.
  static const int32_t kKinds[14] = {5, 0, 0, 1, 2, 0, 0, 2, 1, 3, 3, 3, 3, 3};
  return style < 14 ? kKinds[style] : 5;
}

// The pattern field of an XF has 6 bits and can reach 63, so anything above 18 becomes 0 before
// the 19-entry tables are indexed. Kind 1 is no fill, 0 a solid fill and 2 a hatch, where hatch
// then selects the lines: pattern 9 gives kind 2 with hatch 5.
void XlsFillPatternKind(uint32_t pattern, int32_t* kind, int64_t* hatch) {
  static const int32_t kKinds[19] = {1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  static const int64_t kHatches[19] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 5, 0, 1, 2, 3, 4, 5, 2, 1};
  // Index 0 is "no pattern"; the greys (2-4) are solid mixes.
  if (pattern > 18) pattern = 0;
  *kind = pattern == 0 ? 1 : pattern <= 4 ? 0 : kKinds[pattern];
  *hatch = kHatches[pattern];
}

// Nonzero only for the greys 2 to 4, so ReadXf also uses the result as the test for whether to mix
// colours.
int32_t XlsGreyPatternPercent(uint32_t pattern) {
  switch (pattern) {
    case 2: return 50;
    case 3: return 75;
    case 4: return 25;
    default: return 0;
  }
}

// Has to run before ReadFont, ReadXf and ReadPalette: the first two resolve indices through the
// palette set here, and ReadXf picks its bit layout by biff5.
void XlsGlobals::Init(int32_t isBiff5) {
  biff5 = isBiff5;
  for (int i = 0; i < 12; ++i) theme[i] = wbd::FromRgb(wbd::kDefaultTheme[i]);
  // A BIFF5 workbook without PALETTE record has the BIFF5 default colours.
  const uint32_t* defaults = isBiff5 ? kXlsDefaultPaletteBiff5 : kXlsDefaultPalette;
  for (int i = 0; i < 56; ++i) palette[8 + i] = defaults[i];
  // Indices 0 to 7 repeat the first eight colours of the table at 8 to 63. ReadPalette writes from
  // 8 up only, so these keep the defaults.
  for (int i = 0; i < 8; ++i) palette[i] = palette[8 + i];
}

// Indices from 64 up are system colours and have no slot in the palette array.
uint32_t XlsGlobals::GetPaletteColour(uint32_t index) const {
  return index < 64 ? palette[index] : XlsSystemColour(index);
}

// An unknown slot gives 0, whose alpha is 0 too, unlike the opaque colours set by Init.
uint32_t XlsGlobals::GetThemeColour(uint32_t slot) const { return slot < 12 ? theme[slot] : 0; }

// Sizes the arrays that the Read methods fill by index, so it comes before them. It overwrites the
// array pointers without releasing them; a model in use needs Free first.
int XlsGlobals::CreateArrays(XlsWorkbook* workbook, int32_t sheets, int32_t nameTotal, int32_t fontTotal,
                             int32_t bookTotal, int32_t xfTotal) {
  // The counts are set before anything is allocated. After an early return some arrays are still
  // null while their counts are not, which is why Free tests each pointer as well as the count.
  sheetCount = sheets;
  nameCount = nameTotal;
  fontCount = fontTotal;
  bookCount = bookTotal;
  xfCount = xfTotal;
  int status = XlsWorkbook::AddBuiltInFormats(this, workbook);
  if (status != VK_SUCCESS) return status;
  if (bookCount > 0 && !(books = wbd::NewArray<XlsSupBook>(bookCount))) return VK_ERR_NO_MEMORY;
  if (nameCount > 0 && !(names = wbd::NewArray<XlsName>(nameCount))) return VK_ERR_NO_MEMORY;
  if (sheetCount > 0 && !(this->sheets = wbd::NewArray<XlsBoundSheet>(sheetCount))) return VK_ERR_NO_MEMORY;
  if (fontCount > 0) {
    fonts = wbd::NewArray<XlsFont>(fontCount);
    if (!fonts) return VK_ERR_NO_MEMORY;
    // Fonts and XFs get default-constructed values, so an index that no record fills still reads
    // as a default entry.
    for (int32_t i = 0; i < fontCount; ++i) fonts[i] = XlsFont();
  }
  if (xfCount > 0) {
    xfs = wbd::NewArray<XlsXf>(xfCount);
    if (!xfs) return VK_ERR_NO_MEMORY;
    for (int32_t i = 0; i < xfCount; ++i) xfs[i] = XlsXf();
  }
  return VK_SUCCESS;
}

int XlsGlobals::ReadFont(XlsWorkbook* workbook, const BiffHeader& header, int32_t index) {
  if (!workbook || header.length < 14 || !fonts || index < 0 || index >= fontCount) return VK_ERR_INVALID_PARAMETER;
  // The fixed part and the name in one read; the name is converted on the
  // stack (thousands of fonts in a large workbook).
  uint8_t body[14 + kBiffShortStringBytes];
  // Reads the 14 fixed bytes and at most the longest possible name; anything further in the record
  // stays unread in the stream.
  const int32_t want = header.length < sizeof(body) ? header.length : static_cast<int32_t>(sizeof(body));
  const int32_t got = V_RedirectedRead(workbook->stream, body, want);
  if (got < 14) return VK_ERR_FILE_READ;
  XlsFont& font = fonts[index];
  int32_t name[256];
  uint32_t count = 0;
  uint64_t used = 0;
  const int status =
      BiffParseShortString(body + 14, static_cast<uint64_t>(got - 14), header.length - 14u, name, &count, &used);
  if (status != VK_SUCCESS) return status;
  // The read may have run past the name, so the stream is moved back to the name's end. With 30
  // bytes read and 12 used by the name, the offset is 12 - 16 = -4.
  if (got - 14 != static_cast<int32_t>(used) &&
      V_RedirectedSeek(workbook->stream, static_cast<int64_t>(used) - (got - 14), VK_SEEK_CUR) < 0)
    return VK_ERR_FILE_SEEK;
  // The name ends at its first 0, as a zero-terminated text would.
  size_t units = 0;
  while (units < count && name[units]) ++units;
  char utf8[256 * 3 + 1];
  size_t n = XlsWideToUtf8Into(utf8, name, units);
  // An empty name leaves the face as it was.
  if (n > 0) {
    // At most 31 bytes, cut at a character boundary.
    if (n > 31) {
      // If byte 31 continues a character, the cut moves back to that character's lead byte: a
      // two-byte character at bytes 30 and 31 is dropped whole and 30 bytes remain.
      n = 31;
      while (n > 0 && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(font.face, utf8, n);
    font.face[n] = '\0';
  }
  const uint16_t height = wbd::U16(body), flags = wbd::U16(body + 2);
  // The stored height is in twips, 1440 to the inch. 200 twips at a resolution of 96 give 13.33
  // pixels, and cellHeight becomes -13; the minus sign marks a character height in the manner of
  // Windows fonts.
  font.height = height * static_cast<double>(workbook->resolution) / 1440.0;
  font.cellHeight = -static_cast<int32_t>(font.height + 0.5);
  font.reserved = 0;
  font.weight = wbd::U16(body + 6);
  font.italic = (flags >> 1) & 1;
  font.strikeOut = (flags >> 3) & 1;
  font.underline = body[10];
  font.family = body[11];
  font.charSet = body[12];
  // The index is resolved here and not stored, so the palette must already hold the wanted colours
  // when the font is read.
  font.colour = GetPaletteColour(wbd::U16(body + 4));
  return VK_SUCCESS;
}

int XlsGlobals::ReadXf(VKRHANDLE stream, const BiffHeader& header, int32_t index) {
  if (!xfs || index < 0 || index >= xfCount || (header.length < 20 && header.length != 16))
    return VK_ERR_INVALID_PARAMETER;
  // The BIFF5 form has 16 bytes and the BIFF8 form 20. The buffer starts zeroed, so the last four
  // bytes read as 0 for the short form, and bytes past 20 stay in the stream.
  uint8_t b[20] = {};
  const int32_t n = header.length < 20 ? header.length : 20;
  int status = wbd::ReadStream(stream, b, n);
  if (status != VK_SUCCESS) return status;
  XlsXf& xf = xfs[index];
  // Resetting first matters because some fields are set only for one format version or only for
  // cell XFs.
  xf = XlsXf();
  const uint16_t flags = wbd::U16(b + 4);
  xf.font = wbd::U16(b);
  xf.format = wbd::U16(b + 2);
  xf.locked = flags & 1;
  xf.hidden = (flags >> 1) & 1;
  xf.style = (flags >> 2) & 1;
  xf.prefix123 = (flags >> 3) & 1;
  xf.parent = static_cast<uint16_t>(flags >> 4);
  xf.horizontal = b[6] & 7;
  xf.wrap = (b[6] >> 3) & 1;
  xf.vertical = (b[6] >> 4) & 7;
  xf.justifyLast = (b[6] >> 7) & 1;
  auto colour = [this](uint32_t i) { return GetPaletteColour(i); };
  uint32_t pattern = 0, patternIndex = 0, backgroundIndex = 0;
  // Both layouts fill the same slots, in the order left, right, top, bottom, diagonal, so the code
  // after the branches need not know the version.
  uint32_t styles[5] = {}, colours[5] = {};
  if (!biff5) {
    xf.rotation = b[7];
    const uint16_t w8 = wbd::U16(b + 8);
    xf.indent = w8 & 0x0F;
    xf.shrink = (w8 >> 4) & 1;
    xf.readingOrder = (w8 >> 6) & 3;
    // The six flags say which attribute groups a cell XF sets itself; for a style XF they keep
    // their defaults.
    if (!xf.style)
      for (int i = 0; i < 6; ++i) xf.applies[i] = (w8 >> (10 + i)) & 1;
    // The two words straddle the borders: 0x20400011 in the first gives left and right style 1
    // with colour index 64 each, and no top or bottom line.
    const uint32_t d10 = wbd::U32(b + 10), d14 = wbd::U32(b + 14);
    styles[0] = d10 & 0xF;
    styles[1] = (d10 >> 4) & 0xF;
    styles[2] = (d10 >> 8) & 0xF;
    styles[3] = (d10 >> 12) & 0xF;
    colours[0] = (d10 >> 16) & 0x7F;
    colours[1] = (d10 >> 23) & 0x7F;
    xf.diagonalDown = (d10 >> 30) & 1;
    xf.diagonalUp = (d10 >> 31) & 1;
    colours[2] = d14 & 0x7F;
    colours[3] = (d14 >> 7) & 0x7F;
    colours[4] = (d14 >> 14) & 0x7F;
    styles[4] = (d14 >> 21) & 0xF;
    pattern = (d14 >> 26) & 0x3F;
    const uint16_t w18 = wbd::U16(b + 18);
    patternIndex = w18 & 0x7F;
    backgroundIndex = (w18 >> 7) & 0x7F;
  } else {
    // Maps the 2-bit BIFF5 orientation to the BIFF8 rotation scale, where 255 is stacked text, 90
    // reads upwards and 180 reads downwards.
    static const int32_t kOrientation[4] = {0, 255, 90, 180};
    xf.rotation = kOrientation[b[7] & 3];
    if (!xf.style)
      for (int i = 0; i < 6; ++i) xf.applies[i] = (b[7] >> (2 + i)) & 1;
    // BIFF5 keeps the bottom border beside the fill and the other three in the next word. It has
    // no diagonal, so slot 4 stays 0 and ends as kind 5.
    const uint32_t d8 = wbd::U32(b + 8), d12 = wbd::U32(b + 12);
    patternIndex = d8 & 0x7F;
    backgroundIndex = (d8 >> 7) & 0x3F;
    pattern = (d8 >> 16) & 0x3F;
    styles[3] = (d8 >> 22) & 7;
    colours[3] = (d8 >> 25) & 0x7F;
    styles[2] = d12 & 7;
    styles[0] = (d12 >> 3) & 7;
    styles[1] = (d12 >> 6) & 7;
    colours[2] = (d12 >> 9) & 0x7F;
    colours[0] = (d12 >> 16) & 0x7F;
    colours[1] = (d12 >> 23) & 0x7F;
  }
  for (int i = 0; i < 5; ++i) {
    xf.edges[i].kind = XlsLineKind(styles[i]);
    xf.edges[i].width = 2;
    xf.edges[i].colour = colour(colours[i]);
  }
  XlsFillPatternKind(pattern, &xf.fillKind, &xf.hatch);
  xf.patternColour = colour(patternIndex);
  xf.patternBackground = colour(backgroundIndex);
  // Runs after both colours are resolved, since the mix needs them as real colours. The result
  // replaces patternColour, which then is the whole solid fill.
  if (const int32_t percent = XlsGreyPatternPercent(pattern))
    xf.patternColour = wbd::Mix(xf.patternColour, xf.patternBackground, percent);
  // Justified text, horizontal 5 or vertical 3, is broken into lines even when the wrap bit is
  // clear.
  if (xf.horizontal == 5 || xf.vertical == 3) xf.wrap = 1;
  return VK_SUCCESS;
}

int XlsGlobals::ReadPalette(VKRHANDLE stream, const BiffHeader& header) {
  uint8_t b[2];
  if (header.length < 2) return VK_ERR_FILE_READ;
  int status = wbd::ReadStream(stream, b, 2);
  if (status != VK_SUCCESS) return status;
  const int16_t count = static_cast<int16_t>(wbd::U16(b));
  // The length must match the count exactly, 56 colours making 226 bytes. This check also keeps
  // the read within the colours buffer.
  if (count < 0 || count > 56 || header.length != count * 4 + 2) return VK_ERR_FORMAT;
  uint8_t colours[56 * 4];
  status = wbd::ReadStream(stream, colours, count * 4);
  if (status != VK_SUCCESS) return status;
  // Colours are stored as red, green, blue and a fourth byte, which in little-endian memory is
  // already 0xAABBGGRR. With fewer than 56, the later entries keep their earlier values.
  for (int i = 0; i < count; ++i) std::memcpy(&palette[8 + i], colours + 4 * i, 4);
  // The fourth stored byte is not an alpha value, so the entries are made opaque afterwards.
  for (int i = 8; i < 64; ++i) palette[i] |= 0xFF000000u;
  return VK_SUCCESS;
}

int XlsGlobals::ReadBoundSheet(VKRHANDLE stream, const BiffHeader& header, int32_t index) {
  if (header.length < 8) return VK_ERR_FORMAT;
  if (!sheets || index < 0 || index >= sheetCount) return VK_ERR_INVALID_PARAMETER;
  uint8_t b[6];
  int status = wbd::ReadStream(stream, b, 6);
  if (status != VK_SUCCESS) return status;
  XlsBoundSheet& sheet = sheets[index];
  // The stream offset at which the sheet's own records begin.
  sheet.position = wbd::U32(b);
  sheet.visibility = b[4] & 3;
  sheet.type = b[5];
  // The six fixed bytes are gone, so the name may use only the rest of the record. The sheet entry
  // owns the text until Free.
  return BiffReadShortString(stream, header.length - 6u, &sheet.name, nullptr);
}

int XlsGlobals::ReadName(VKRHANDLE stream, const BiffHeader& header, int32_t index) {
  if (header.length < 14) return VK_ERR_FORMAT;
  if (!names || index < 0 || index >= nameCount) return VK_ERR_INVALID_PARAMETER;
  uint8_t b[14];
  int status = wbd::ReadStream(stream, b, 14);
  if (status != VK_SUCCESS) return status;
  XlsName& name = names[index];
  name.flags = wbd::U16(b);
  name.shortcut = b[2];
  // 0 stands for a name of the whole workbook; other values are one-based sheet numbers.
  name.sheet = wbd::U16(b + 8);
  const uint8_t cch = b[3];
  const uint16_t cce = wbd::U16(b + 4);
  uint64_t used = 14;
  if (cch > 0) {
    // The character count came with the fixed part, not in front of the text, so it is handed over
    // in the request.
    BiffString text;
    text.lengthGiven = 1;
    text.givenLength = cch;
    text.available = header.length - 14u;
    uint64_t consumed = 0;
    status = BiffReadString16(stream, &text, &consumed);
    // Stored before the status is checked, so that Free releases whatever text came back with a
    // failure.
    name.text = text.chars;
    if (status != VK_SUCCESS) return status;
    used += consumed;
  }
  // Flag 0x20 marks a built-in name, such as a print area. For other names the formula is left
  // unread.
  if (used >= header.length || !(name.flags & 0x20) || cce == 0) return VK_SUCCESS;
  // The formula of a built-in name: three-dimensional area tokens only.
  const uint32_t rest = header.length - static_cast<uint32_t>(used);
  // header.length has 16 bits, so rest is below 0x10000 and fits. The buffer takes 64 KB of stack.
  uint8_t formula[0x10000];
  status = wbd::ReadStream(stream, formula, static_cast<int32_t>(rest));
  if (status != VK_SUCCESS) return status;
  // A first pass counts the areas so that the token array is allocated once. The mask drops the
  // class bits, so 0x3B, 0x5B and 0x7B match as well as 0x1B. An area takes 11 bytes, hence i + 10
  // < rest; other bytes are stepped over singly.
  int32_t found = 0;
  for (uint32_t i = 0; i < rest; ++i)
    if ((formula[i] & 0x1F) == 0x1B && i + 10 < rest) found++, i += 10;
  if (found == 0) return VK_SUCCESS;
  name.tokens = wbd::NewArray<XlsNameToken>(found);
  if (!name.tokens) return VK_ERR_NO_MEMORY;
  // Must use the same test and the same step as the counting pass, or tokenCount could outgrow the
  // array.
  for (uint32_t i = 0; i < rest; ++i) {
    if ((formula[i] & 0x1F) != 0x1B || i + 10 >= rest) continue;
    auto* area = wbd::NewArray<XlsNameArea3d>(1);
    if (!area) return VK_ERR_NO_MEMORY;
    const uint8_t* t = formula + i + 1;
    area->tokenClass = (formula[i] >> 5) & 3;
    area->ixti = wbd::U16(t);
    area->firstRow = wbd::U16(t + 2);
    area->lastRow = wbd::U16(t + 4);
    const uint16_t first = wbd::U16(t + 6), last = wbd::U16(t + 8);
    // The low 14 bits hold the column and the top two the relative flags: 0xC001 is column 1 with
    // column and row both relative.
    area->firstColumn = first & 0x3FFF;
    area->firstColumnRelative = (first >> 14) & 1;
    area->firstRowRelative = (first >> 15) & 1;
    area->lastColumn = last & 0x3FFF;
    area->lastColumnRelative = (last >> 14) & 1;
    area->lastRowRelative = (last >> 15) & 1;
    name.tokens[name.tokenCount].kind = 0x1B;
    name.tokens[name.tokenCount].area = area;
    // Raised only once the area is in place, so after a failed allocation Free sees complete
    // tokens only.
    ++name.tokenCount;
    i += 10;
  }
  return VK_SUCCESS;
}

int XlsGlobals::ReadExternSheet(VKRHANDLE stream, const BiffHeader& header) {
  if (header.length < 2) return VK_ERR_INVALID_PARAMETER;
  // The old table goes before anything can fail, so a further record replaces the earlier one and
  // does not add to it.
  if (xtis) V_LocalFree(xtis, __LINE__, __FILE__);
  xtis = nullptr;
  xtiCount = 0;
  uint8_t b[2];
  int status = wbd::ReadStream(stream, b, 2);
  if (status != VK_SUCCESS) return status;
  const int16_t count = static_cast<int16_t>(wbd::U16(b));
  // A count below 1 or a record too short for its entries leaves an empty table without an error;
  // 3 entries need a length of at least 20.
  if (count < 1 || header.length - 2 < count * 6) return VK_SUCCESS;
  xtis = wbd::NewArray<XlsXti>(count);
  if (!xtis) return VK_ERR_NO_MEMORY;
  // Entries are read straight into the array, so XlsXti must stay exactly 6 bytes with its fields
  // in stored order.
  status = wbd::ReadStream(stream, xtis, count * 6);
  if (status != VK_SUCCESS) return status;
  // Set last, so a failed read leaves the count at 0 and no entry counts as valid.
  xtiCount = count;
  return VK_SUCCESS;
}

int XlsGlobals::ReadSupBook(VKRHANDLE stream, const BiffHeader& header, int32_t index) {
  if (header.length < 4) return VK_ERR_FORMAT;
  if (!books || index < 0 || index >= bookCount) return VK_ERR_INVALID_PARAMETER;
  uint8_t b[4];
  int status = wbd::ReadStream(stream, b, 4);
  if (status != VK_SUCCESS) return status;
  XlsSupBook& book = books[index];
  book.sheetCount = wbd::U16(b);
  book.pathLength = wbd::U16(b + 2);
  // The workbook's reference to itself has no path, only a marker such as 0x0401 where the length
  // would be; being above 255, it ends here. sheetCount may then be nonzero while sheetNames is
  // null.
  if (header.length == 4 || book.pathLength == 0 || book.pathLength > 255) return VK_SUCCESS;
  BiffString path;
  path.lengthGiven = 1;
  path.givenLength = static_cast<int16_t>(book.pathLength);
  path.available = header.length - 4u;
  uint64_t used = 0;
  status = BiffReadString16(stream, &path, &used);
  book.path = path.chars;
  if (status != VK_SUCCESS) return status;
  uint64_t consumed = 4 + used;
  // A one-character path is otherwise a marker without sheet names; only a single space is
  // followed by them.
  const bool spacePath = book.pathLength == 1 && book.path && book.path[0] == 0x20;
  if (consumed >= header.length || !(book.pathLength >= 2 || spacePath) || book.sheetCount == 0) return VK_SUCCESS;
  book.sheetNames = wbd::NewArray<int32_t*>(book.sheetCount);
  if (!book.sheetNames) return VK_ERR_NO_MEMORY;
  // Stops at the end of the record even when fewer names came than sheetCount promised, so users
  // of sheetNames must expect null entries.
  for (uint16_t i = 0; i < book.sheetCount && consumed < header.length; ++i) {
    BiffString sheet;
    sheet.available = header.length - consumed;
    uint64_t n = 0;
    status = BiffReadString16(stream, &sheet, &n);
    book.sheetNames[i] = sheet.chars;
    if (status != VK_SUCCESS) return status;
    consumed += n;
  }
  return VK_SUCCESS;
}

// Accepts a model that was only partly filled, and may be called again, because pointers are
// cleared and counts zeroed.
void XlsGlobals::Free() {
  if (themeName) V_LocalFree(themeName, __LINE__, __FILE__);
  themeName = nullptr;
  if (xtis) V_LocalFree(xtis, __LINE__, __FILE__);
  xtis = nullptr;
  xtiCount = 0;
  if (xfs) V_LocalFree(xfs, __LINE__, __FILE__);
  xfs = nullptr;
  if (fonts) V_LocalFree(fonts, __LINE__, __FILE__);
  fonts = nullptr;
  // Texts owned by the entries go before the array that holds their pointers.
  for (int32_t i = 0; sheets && i < sheetCount; ++i) wbd::FreeWide(&sheets[i].name);
  if (sheets) V_LocalFree(sheets, __LINE__, __FILE__);
  sheets = nullptr;
  for (int32_t i = 0; books && i < bookCount; ++i) {
    wbd::FreeWide(&books[i].path);
    // Null names are met here when the record ended early.
    for (uint16_t k = 0; books[i].sheetNames && k < books[i].sheetCount; ++k) wbd::FreeWide(&books[i].sheetNames[k]);
    if (books[i].sheetNames) V_LocalFree(books[i].sheetNames, __LINE__, __FILE__);
  }
  if (books) V_LocalFree(books, __LINE__, __FILE__);
  books = nullptr;
  for (int32_t i = 0; names && i < nameCount; ++i) {
    wbd::FreeWide(&names[i].text);
    for (int32_t k = 0; k < names[i].tokenCount; ++k) V_LocalFree(names[i].tokens[k].area, __LINE__, __FILE__);
    if (names[i].tokens) V_LocalFree(names[i].tokens, __LINE__, __FILE__);
  }
  if (names) V_LocalFree(names, __LINE__, __FILE__);
  names = nullptr;
  if (tableStyles) {
    // The contents are released first, then the object itself, which comes from new and not from
    // V_LocalAlloc.
    XlsTableStyles_Free(tableStyles);
    delete tableStyles;
    tableStyles = nullptr;
  }
  // The map is private to the loading call (or no longer shared): no lock.
  for (auto& entry : formats)
    if (entry.second) V_LocalFree(entry.second, __LINE__, __FILE__);
  formats.clear();
  // Cleared at the end because the loops above still need the counts to reach what the entries
  // own.
  sheetCount = nameCount = fontCount = bookCount = xfCount = 0;
}
