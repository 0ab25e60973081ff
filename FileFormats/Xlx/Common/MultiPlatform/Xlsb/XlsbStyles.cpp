// The style sheet of a binary workbook: palette, cell formats, number
// formats, borders, fonts, fills, differential formats and table styles.
#include <cstring>
#include <string>

#include "../XlsxModel.h"
#include "../XlsxStyles.h"
#include "../XlsxTracked.h"
#include "ReaderWriterLock.h"
#include "XlsbReader.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_styles_detail {

// Record keys used to find a section in the table: a begin key is looked up for the record that
// heads it, while the item keys (indexed colour, table style element) mark the repeated records
// behind it. The two end keys stop the table style walks.
constexpr int32_t kKeyBeginFonts = 1251, kKeyBeginFills = 1243, kKeyBeginBorders = 1253, kKeyBeginCellXfs = 1257,
                  kKeyBeginCellStyleXfs = 1266, kKeyBeginDxfs = 1017, kKeyBeginIndexedColors = 1205,
                  kKeyIndexedColor = 987, kKeyBeginTableStyles = 1020, kKeyEndTableStyles = 1021,
                  kKeyBeginTableStyle = 1022, kKeyEndTableStyle = 1023, kKeyTableStyleElement = 1152;

// Reads a little-endian 32-bit value at any offset. Bytes past the stored length count as zero, so
// a short or released record gives a smaller number instead of a read beyond its buffer. Bytes 02
// 01 00 00 give 0x102, or 258.
uint32_t RecordU32(const XlsbRecord& record, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    if (record.data && at + i < size_t(record.stored)) v |= uint32_t(record.data[at + i]) << (8 * i);
  return v;
}

// Frees the raw bytes once their content has been copied out. Clearing data and stored makes the
// guards on later reads skip the record; key, size and parsed stay as they were.
void ReleaseData(XlsbRecord* record) {
  if (record->data) V_LocalFree(record->data, VK_SRC);
  record->data = nullptr;
  record->stored = 0;
}

// A section's count from its begin record (4 bytes, else -9), or the run of
// its records; never more than the records present.
int SectionCount(const XlsbRecordTable* table, XlsxWorkbook* workbook, int32_t beginKey, int32_t recordKey,
                 int32_t* first, int32_t* count) {
  *first = XlsxMapLookupLocked(table, workbook, recordKey);
  // The run is the default answer, used when there is no begin record or when its count is zero or
  // negative.
  const int32_t run = XlsbRunLength(table, *first, recordKey);
  *count = run;
  const int begin = XlsxMapLookupLocked(table, workbook, beginKey);
  if (begin >= 0) {
    const XlsbRecord& record = table->records[begin];
    if (record.size != 4) return VK_ERR_FORMAT;
    // The signed cast turns a count of 0x80000000 or more negative, so it falls back to the run.
    // With a run of 5, a declared 3 gives 3, while a declared 9 gives 5.
    const int64_t declared = int32_t(RecordU32(record, 0));
    if (declared > 0) *count = int32_t(declared < run ? declared : run);
  }
  return VK_SUCCESS;
}

// A style of the theme's scheme takes the theme's face (1 major, 2 minor).
void ApplyFontScheme(const XlsxWorkbook* workbook, uint8_t scheme, XlsxFont* font) {
  if (scheme != 1 && scheme != 2) return;
  char themed[sizeof font->faceName];
  // The record numbers major as 1 and minor as 2, while the call takes 1 for major and 0
  // otherwise. If the theme yields no face, the name already in the font stays.
  if (XlsxWorkbook_ThemeFontFace(workbook, scheme == 1 ? 1 : 0, themed, sizeof themed)) {
    // Zeroing the whole array and copying one byte less than its size keeps the name terminated
    // even when it is cut.
    std::memset(font->faceName, 0, sizeof font->faceName);
    std::strncpy(font->faceName, themed, sizeof font->faceName - 1);
  }
}

}  // namespace xlsb_styles_detail

// Copies a parsed border into the model and derives the summary flags from it. A null argument
// leaves the border untouched.
void XlsxBorder_FromXlsb(XlsxBorder* border, const XlsbBorderInfo* info) {
  if (!border || !info) return;
  border->diagonalDown = info->diagonalDown;
  border->diagonalUp = info->diagonalUp;
  // Maps the order of edges in the parsed record to the slots of the model's edge array.
  static const int edgeOf[5] = {kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight, kEdgeDiagonal};
  for (int i = 0; i < 5; ++i) {
    XlsxBorderSide& side = border->edges[edgeOf[i]];
    // Styles outside 0 to 13 become 0, so the conversion to a line kind below only sees values in
    // that range.
    side.style = info->edges[i].style >= 0 && info->edges[i].style <= 13 ? info->edges[i].style : 0;
    side.color = info->edges[i].color;
    side.lineKind = XlsxBorderStyleToLineKind(side.style);
  }
  bool none = true;
  // Line kind 5 counts as nothing to draw; a single edge with another kind makes the border
  // visible.
  for (const XlsxBorderSide& side : border->edges) none = none && side.lineKind == 5;
  border->noVisibleEdge = none ? 1 : 0;
  const int32_t top = border->edges[kEdgeTop].style;
  // Only the styles of the four outer edges are compared, not their colours, and the diagonal is
  // left out. Four edges of style 0 do not count as equal.
  border->fourEqualEdges = top != 0 && top == border->edges[kEdgeBottom].style &&
                           top == border->edges[kEdgeLeft].style && top == border->edges[kEdgeRight].style;
}

int XlsxBorder_ReadXlsb(XlsxBorder* border, const XlsxWorkbook* workbook, XlsbRecord* record) {
  if (!border || !workbook || !record) return VK_ERR_INVALID_PARAMETER;
  // Parsing happens once per record: a record that already carries its parsed form is used as it
  // is.
  if (!record->parsed) {
    const int status = workbook->ParseXlsbBorder(record);
    if (status != VK_SUCCESS) return status;
  }
  XlsxBorder_FromXlsb(border, static_cast<const XlsbBorderInfo*>(record->parsed));
  return VK_SUCCESS;
}

// Turns a font record into a model font, filling gaps from a base font: the built-in default, or
// the caller's default when useBuiltInDefault is zero and one is given.
int XlsxFont_ReadXlsb(XlsxFont* font, const XlsxWorkbook* workbook, XlsbRecord* record, int32_t useBuiltInDefault,
                      const XlsxFont* defaultFont) {
  if (!font || !workbook || !record) return VK_ERR_INVALID_PARAMETER;
  int32_t automatic = 0;
  if (!record->parsed) {
    const int status = workbook->ParseXlsbFont(record, &automatic);
    if (status != VK_SUCCESS) return status;
  }
  const auto* info = static_cast<const XlsbFontInfo*>(record->parsed);
  XlsxFont builtIn;
  XlsxFont_InitDefault(&builtIn, workbook->resolutionY ? workbook->resolutionY : 96);
  const XlsxFont& base = defaultFont && !useBuiltInDefault ? *defaultFont : builtIn;
  // An automatic colour leaves the caller's value in place, so the caller must set font->color
  // beforehand, as ReadBinaryStyles does.
  if (!automatic) font->color = info->color;
  std::memset(font->faceName, 0, sizeof font->faceName);
  std::strncpy(font->faceName, info->name ? info->name : base.faceName, sizeof font->faceName - 1);
  // Heights are in twentieths of a point, 1440 to the inch. At a resolution of 96, a height of 220
  // gives 96 * 220 / 1440 = 14.67 pixels, and the rounded height below becomes -15. Heights
  // outside the range take the base font's size.
  if (info->height >= 20 && info->height <= 8191) {
    font->size = double(workbook->resolutionY) * info->height / 1440.0;
  } else {
    font->size = base.size;
  }
  font->height = -int32_t(font->size + 0.5);
  font->width = 0;
  // Weight is clamped to 400 to 700; values in between, such as 550, are kept.
  font->weight = info->weight < 400 ? 400 : info->weight > 700 ? 700 : info->weight;
  font->charset = info->charset;
  font->pitchAndFamily = info->family;
  font->italic = (info->flags & 0x2) ? 1 : 0;
  font->strikeout = (info->flags & 0x8) ? 1 : 0;
  font->underline = info->underline != 0;
  // Must come after the face name is filled, because a theme face replaces the record's own name.
  xlsb_styles_detail::ApplyFontScheme(workbook, info->scheme, font);
  return VK_SUCCESS;
}

// Reads the formats that follow the count record at countIndex into one of the sheet's two arrays,
// chosen by styleFormats. Formats are matched by position: record countIndex + 1 + i fills entry
// i.
int XlsxReadCellFormatsXlsb(VuviVodurezeduzov::StyleSheet* sheet, const XlsbRecordTable* table, int32_t countIndex,
                            int32_t styleFormats) {
  if (!sheet || !table || countIndex < 0 || countIndex >= table->count) return VK_ERR_INVALID_PARAMETER;
  const XlsbRecord& head = table->records[countIndex];
  if (head.size != 4) return VK_ERR_FORMAT;
  const int32_t run = XlsbRunLength(table, countIndex + 1, kXlsbXf);
  int64_t count = int32_t(xlsb_styles_detail::RecordU32(head, 0));
  // The count claims no more formats than records follow.
  if (count < 1 || count > run) count = run;
  // With no format records behind the count, the sheet's present array is left alone.
  if (count < 1) return VK_SUCCESS;
  XlsxCellFormat*& formats = styleFormats ? sheet->cellStyleFormats : sheet->cellFormats;
  int32_t& formatCount = styleFormats ? sheet->cellStyleFormatCount : sheet->cellFormatCount;
  XlsxArray_Free(VK_SRC, &formats);
  formats = XlsxArray_New<XlsxCellFormat>(VK_SRC, size_t(count));
  if (!formats) return VK_ERR_NO_MEMORY;
  formatCount = int32_t(count);
  for (int32_t i = 0; i < formatCount; ++i) XlsxCellFormat_InitRecord(&formats[i]);
  for (int32_t i = 0; i < formatCount; ++i) {
    const XlsbRecord& record = table->records[countIndex + 1 + i];
    // A malformed record keeps its initial values but still takes up its entry, so the indexes of
    // later formats do not shift.
    if (record.size != 16 || !record.data) continue;
    uint8_t b[16] = {0};
    // Only stored bytes are copied, at most 16; the rest of the buffer stays zero.
    std::memcpy(b, record.data, size_t(record.stored) < 16 ? size_t(record.stored) : 16);
    XlsxCellFormat& f = formats[i];
    // The parent index is signed, so bytes FF FF give -1, unlike the ids below, which are
    // unsigned.
    f.parentId = int16_t(b[0] | b[1] << 8);
    f.numFmtId = b[2] | b[3] << 8;
    f.fontId = b[4] | b[5] << 8;
    f.fillId = b[6] | b[7] << 8;
    f.borderId = b[8] | b[9] << 8;
    f.alignment.textRotation = b[10];
    f.alignment.indent = b[11];
    // The last four bytes form one bit field: three bits horizontal, three bits vertical, then
    // flags. A value of 0x52 gives horizontal 2, vertical 2 and flags 1, which is wrapped text.
    const uint32_t align = b[12] | b[13] << 8 | uint32_t(b[14]) << 16 | uint32_t(b[15]) << 24;
    f.alignment.horizontal = int32_t(align & 7);
    f.alignment.vertical = int32_t(align >> 3 & 7);
    // The masks below count from bit 6 of the packed value, so 0x800 here tests its bit 17.
    const uint32_t flags = align >> 6;
    f.alignment.wrapText = flags & 1;
    f.alignment.justifyLastLine = flags & 2;
    f.alignment.shrinkToFit = flags & 4;
    f.alignment.readingOrder = int32_t(flags >> 4 & 3);
    f.pivotButton = flags & 0x100;
    f.quotePrefix = flags & 0x200;
    f.applyFont = flags & 0x800;
    // For cell formats these apply flags keep what XlsxCellFormat_InitRecord set.
    if (styleFormats) {
      f.applyNumberFormat = flags & 0x400;
      f.applyAlignment = flags & 0x1000;
      f.applyBorder = flags & 0x2000;
      f.applyFill = flags & 0x4000;
      f.applyProtection = flags & 0x8000;
    }
  }
  return VK_SUCCESS;
}

// Fills the style sheet from the record table, section by section, stopping at the first error
// status it checks. Order matters: built-in number formats come before the file's own, the first
// font before the fonts based on it, and the differential formats before the table styles that
// point to them. Raw bytes of several record kinds are released along the way, so the table is
// altered by the call. Once loaded is set, further calls return at once.
int VuviVodurezeduzov::StyleSheet::ReadBinaryStyles(XlsbRecordTable* table, XlsxWorkbook* workbook) {
  using namespace xlsb_styles_detail;
  if (loaded) return VK_SUCCESS;
  if (!table || !workbook) return VK_ERR_INVALID_PARAMETER;
  int status = InitBuiltInNumberFormats(workbook);
  if (status != VK_SUCCESS) return status;
  // Indexed colours.
  if (XlsxMapLookupLocked(table, workbook, kKeyBeginIndexedColors) >= 0) {
    const int32_t first = XlsxMapLookupLocked(table, workbook, kKeyIndexedColor);
    const int32_t run = XlsbRunLength(table, first, kKeyIndexedColor);
    if (run > 0) {
      indexedColors = XlsxArray_New<uint32_t>(VK_SRC, size_t(run));
      if (!indexedColors) return VK_ERR_NO_MEMORY;
      indexedColorCount = run;
      for (int32_t i = 0; i < run; ++i) {
        XlsbRecord& record = table->records[first + i];
        // The first three bytes go in from the lowest byte up and the top byte is forced to FF: 11
        // 22 33 00 becomes 0xFF332211. Other record sizes leave the entry as allocated.
        if (record.size == 4 && record.stored == 4)
          indexedColors[i] = 0xFF000000u | uint32_t(record.data[2]) << 16 | uint32_t(record.data[1]) << 8 |
                             record.data[0];
        ReleaseData(&record);
      }
    }
  }
  // The first pass reads the cell formats, the second the cell style formats; a section that is
  // absent is skipped.
  for (int styleFormats = 0; styleFormats < 2; ++styleFormats) {
    const int index = XlsxMapLookupLocked(table, workbook, styleFormats ? kKeyBeginCellStyleXfs : kKeyBeginCellXfs);
    if (index < 0) continue;
    status = XlsxReadCellFormatsXlsb(this, table, index, styleFormats);
    if (status != VK_SUCCESS) return status;
  }
  // Number formats.
  {
    const int32_t first = XlsxMapLookupLocked(table, workbook, kXlsbFmt);
    const int32_t run = XlsbRunLength(table, first, kXlsbFmt);
    for (int32_t i = 0; i < run; ++i) {
      XlsbRecord& record = table->records[first + i];
      // A format record holds a two-byte id and then its text, so one with no bytes after the id
      // has nothing to register.
      if (record.size <= 2 || !record.data || record.stored <= 2) continue;
      const int32_t id = record.data[0] | record.data[1] << 8;
      const uint8_t* cursor = record.data + 2;
      char* text = nullptr;
      status = XlsbReadWideString(0, 0, &cursor, record.data + record.stored, &text);
      if (status != VK_SUCCESS) return status;
      if (text) status = ReplaceNumberFormat(workbook, id, text);
      // Freed before the status is checked, so a failed replacement does not leak the text.
      XlsbText_Free(&text);
      if (status != VK_SUCCESS) return status;
      ReleaseData(&record);
    }
  }
  int32_t first = -1, count = 0;
  // Borders.
  status = SectionCount(table, workbook, kKeyBeginBorders, kXlsbBorder, &first, &count);
  if (status != VK_SUCCESS) return status;
  if (count > 0) {
    borders = XlsxArray_New<XlsxBorder>(VK_SRC, size_t(count));
    if (!borders) return VK_ERR_NO_MEMORY;
    borderCount = count;
    // All entries are initialised first, because the loop below passes over records with neither
    // parsed nor raw data.
    for (int32_t i = 0; i < count; ++i) XlsxBorder_InitRecord(&borders[i]);
    for (int32_t i = 0; i < count; ++i) {
      XlsbRecord& record = table->records[first + i];
      if (!record.parsed && !record.data) continue;
      status = XlsxBorder_ReadXlsb(&borders[i], workbook, &record);
      if (status != VK_SUCCESS) return status;
      if (borders[i].noVisibleEdge == 0) hasBorders = 1;
    }
  }
  // Fonts: the first is the base of the others.
  status = SectionCount(table, workbook, kKeyBeginFonts, kXlsbFont, &first, &count);
  if (status != VK_SUCCESS) return status;
  // A section that declares fonts but has no font record is a format error. A declared count of
  // zero falls through to the single default font below.
  if (first < 0 && XlsxMapLookupLocked(table, workbook, kKeyBeginFonts) >= 0) {
    const XlsbRecord& begin = table->records[XlsxMapLookupLocked(table, workbook, kKeyBeginFonts)];
    if (int32_t(RecordU32(begin, 0)) > 0) return VK_ERR_FORMAT;
  }
  if (count > 0) {
    fonts = XlsxArray_New<XlsxFont>(VK_SRC, size_t(count));
    if (!fonts) return VK_ERR_NO_MEMORY;
    fontCount = count;
    for (int32_t i = 0; i < count; ++i) {
      // This colour stands when the font record says its colour is automatic.
      fonts[i].color = 0xFF000000u;
      XlsbRecord& record = table->records[first + i];
      if (!record.parsed && !record.data) {
        XlsxFont_InitDefault(&fonts[i], workbook->resolutionY ? workbook->resolutionY : 96);
        continue;
      }
      // Font 0 is read against the built-in default; the later ones take a missing name or an
      // unusable height from font 0, which is already filled by then.
      status = XlsxFont_ReadXlsb(&fonts[i], workbook, &record, i == 0, i == 0 ? nullptr : fonts);
      if (status != VK_SUCCESS) return status;
    }
  } else {
    // The sheet ends up with at least one font, so index 0 is valid after a successful load.
    fonts = XlsxArray_New<XlsxFont>(VK_SRC, 1);
    if (!fonts) return VK_ERR_NO_MEMORY;
    XlsxFont_InitDefault(fonts, workbook->resolutionY ? workbook->resolutionY : 96);
    fontCount = 1;
  }
  // Fills.
  status = SectionCount(table, workbook, kKeyBeginFills, kXlsbFill, &first, &count);
  if (status != VK_SUCCESS) return status;
  // As with fonts, at least one entry is made; without fill records it is a fill of kind none.
  fills = XlsxArray_New<XlsxFill>(VK_SRC, size_t(count > 0 ? count : 1));
  if (!fills) return VK_ERR_NO_MEMORY;
  fillCount = count > 0 ? count : 1;
  if (count < 1) fills[0].kind = kFillNone;
  for (int32_t i = 0; i < count; ++i) {
    const XlsbRecord& record = table->records[first + i];
    if (record.data) workbook->ReadXlsbFill(&record, &fills[i]);
  }
  // Differential formats.
  status = SectionCount(table, workbook, kKeyBeginDxfs, kXlsbDxf, &first, &count);
  if (status != VK_SUCCESS) return status;
  if (count > 0) {
    dxfs = XlsxArray_New<XlsxDxf>(VK_SRC, size_t(count));
    if (!dxfs) return VK_ERR_NO_MEMORY;
    dxfCount = count;
    for (int32_t i = 0; i < count; ++i) XlsxBorder_Init(&dxfs[i]);
    for (int32_t i = 0; i < count; ++i) {
      const XlsbRecord& record = table->records[first + i];
      if (record.data) workbook->ReadXlsbDxf(&record, &dxfs[i]);
    }
  }
  // Table styles, after the dxfs their elements point into; the built-in
  // names hold without the section too.
  status = RegisterBuiltInTableStyles(workbook);
  if (status != VK_SUCCESS) return status;
  const int begin = XlsxMapLookupLocked(table, workbook, kKeyBeginTableStyles);
  if (begin >= 0) {
    XlsbRecord& head = table->records[begin];
    if (head.size < 4) return VK_ERR_FORMAT;
    const int32_t styleCount = int32_t(RecordU32(head, 0));
    // After the four-byte style count come two strings: the default table style name, then the
    // default pivot style name.
    if (head.data && head.stored > 4) {
      const uint8_t* cursor = head.data + 4;
      const uint8_t* end = head.data + head.stored;
      char* text = nullptr;
      status = XlsbReadWideString(0, 0, &cursor, end, &text);
      if (status == VK_SUCCESS && text) {
        XlsxStrFree(&defaultTableStyle);
        defaultTableStyle = text;
        // Ownership has passed to the sheet. Clearing text keeps the second read and the final
        // free from touching the same buffer.
        text = nullptr;
      }
      if (status == VK_SUCCESS && cursor < end) status = XlsbReadWideString(0, 0, &cursor, end, &text);
      if (status == VK_SUCCESS && text) {
        XlsxStrFree(&defaultPivotStyle);
        defaultPivotStyle = text;
        text = nullptr;
      }
      XlsbText_Free(&text);
      if (status != VK_SUCCESS) return status;
    }
    // There is no increment in the loop header: ReadXlsb moves i past a style it has read, and
    // other records are stepped over one by one. The declared count only decides whether to look
    // for styles at all; it does not limit how many are taken.
    for (int32_t i = begin + 1; styleCount > 0 && i < table->count && table->records[i].key != kKeyEndTableStyles;) {
      if (table->records[i].key != kKeyBeginTableStyle) {
        ++i;
        continue;
      }
      XlsxTableStyle* style = XlsxTableStyle_New();
      if (!style) return VK_ERR_NO_MEMORY;
      status = XlsxTableStyle::ReadXlsb(style, table, &i, dxfs, dxfCount);
      // A style without a name could not be looked up in the map, so it is dropped and the walk
      // goes on from where ReadXlsb left i.
      if (status != VK_SUCCESS || !style->name || !*style->name) {
        XlsxTableStyle_Free(style);
        if (status != VK_SUCCESS) return status;
        continue;
      }
      bool kept = false;
      {
        // The write lock covers just the insertion and is released at the end of this block,
        // before a rejected style is freed.
        RwLockGuard hold;
        if (workbook->lock) hold.AcquireWrite(workbook->lock);
        try {
          // On a duplicate name emplace keeps the earlier style and returns false, so the new one
          // is still owned here and must be freed.
          kept = customTableStyles.emplace(style->name, style).second;
        } catch (...) {
          kept = false;
        }
      }
      if (!kept) XlsxTableStyle_Free(style);
    }
    hasCustomTableStyles = customTableStyles.empty() ? 0 : 1;
  }
  // Set only after each section has succeeded, so a load that failed partway is not taken for a
  // finished one.
  loaded = 1;
  return VK_SUCCESS;
}

// Reads one table style starting at its begin record. On success the index has moved at least one
// record forward, which the caller's loop relies on to end.
int XlsxTableStyle::ReadXlsb(XlsxTableStyle* style, XlsbRecordTable* table, int32_t* index, XlsxDxf* dxfs,
                             int32_t dxfCount) {
  using namespace xlsb_styles_detail;
  if (!style || !table || !index || *index < 0 || *index >= table->count) return VK_ERR_INVALID_PARAMETER;
  XlsbRecord& head = table->records[*index];
  // Six bytes are needed: two of flags and four of element count. The name follows them.
  if (head.key != kKeyBeginTableStyle || !head.data || head.stored < 6) return VK_ERR_INVALID_PARAMETER;
  const uint16_t flags = uint16_t(head.data[0] | head.data[1] << 8);
  style->pivot = (flags & 0x2) ? 1 : 0;
  style->table = (flags & 0x4) ? 1 : 0;
  const int32_t declared = int32_t(RecordU32(head, 2));
  const uint8_t* cursor = head.data + 6;
  char* name = nullptr;
  int status = cursor < head.data + head.stored
                   ? XlsbReadWideString(0, 0, &cursor, head.data + head.stored, &name)
                   : VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  // Advancing before the name check lets the caller go on after a nameless style; it then skips
  // that style's remaining records itself.
  ++*index;
  if (!name) return VK_SUCCESS;
  XlsxStrFree(&style->name);
  style->name = name;
  // The name was read straight from these bytes, so they can be released only now.
  ReleaseData(&head);
  // Elements never outnumber the element records that follow.
  int32_t run = 0;
  while (*index + run < table->count && table->records[*index + run].key == kKeyTableStyleElement) ++run;
  // A negative declared count ends up below 1, and the style then gets no elements.
  const int32_t count = declared < run ? declared : run;
  if (count > 0) {
    style->elements = static_cast<XlsxTableStyleElement*>(
        V_LocalAllocInit(size_t(count), sizeof(XlsxTableStyleElement), VK_SRC));
    if (!style->elements) return VK_ERR_NO_MEMORY;
  }
  int32_t filled = 0;
  for (; *index < table->count && table->records[*index].key != kKeyEndTableStyle; ++*index) {
    XlsbRecord& record = table->records[*index];
    // Records of other kinds, short ones and surplus ones are stepped over without using up a
    // slot, so the filled elements stay contiguous.
    if (record.key != kKeyTableStyleElement || filled >= count || record.stored < 12) continue;
    XlsxTableStyleElement& element = style->elements[filled++];
    const int32_t kind = int32_t(RecordU32(record, 0));
    element.kind = kind >= 0 && kind < kTsKindCount ? kind : -1;
    element.size = int32_t(RecordU32(record, 4));
    const int32_t dxf = int32_t(RecordU32(record, 8));
    // The element points into the sheet's dxfs array and does not own the format, so that array
    // must stay in place as long as the style is used. An index out of range gives no format.
    element.format = dxfs && dxf >= 0 && dxf < dxfCount ? &dxfs[dxf] : nullptr;
    XlsxTableStyle_NoteElement(style, element);
    ReleaseData(&record);
  }
  // Counts the elements really filled, which can be fewer than were allocated when short records
  // were skipped.
  style->elementCount = filled;
  // Steps past the end record. If the table ran out before one was found, the index stays at the
  // table's count.
  if (*index < table->count) ++*index;
  return VK_SUCCESS;
}
