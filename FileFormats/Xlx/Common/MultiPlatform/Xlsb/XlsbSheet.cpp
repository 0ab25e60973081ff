// The cells, rows, columns, format and merged ranges of a binary sheet part.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "../XlsxCells.h"
#include "../XlsxModel.h"
#include "../XlsxStyles.h"
#include "ChartString.h"
#include "ReaderWriterLock.h"
#include "XlsbReader.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_sheet_detail {

constexpr int32_t kKeyWsFmtInfo = 997, kKeyMergeCell = 432, kKeyBeginMergeCells = 433;
// Two-byte record keys: BrtWsProp, BrtBeginWsView, BrtPageSetup, BrtMargins.
constexpr int32_t kKeyWsProp = 403, kKeyBeginWsView = 393, kKeyPageSetup = 990, kKeyMargins = 988;
constexpr int32_t kKeyBeginHeaderFooter = 991;
// BrtShrFmla and BrtArrFmla: a formula over a range, named by PtgExp cells.
constexpr int32_t kKeyShrFmla = 939, kKeyArrFmla = 938;

// Both ends of the range are inclusive. The formula bytes stay in the table; record is the index
// that finds them again, so the table must outlive this entry.
struct XlsbRangeFormula {
  uint32_t r1, r2, c1, c2;  // 0-based, from the record's RfX
  int32_t record;
};
// A cell waiting for the formula of its range. The pointer leads into the sheet's cell map and is
// kept while more cells are inserted, so the map must not move its entries.
struct XlsbSharedUse {
  XlsxCell* cell;
  int32_t recalc;
};

// Reads byte by byte, so the address needs no alignment; the caller checks that four bytes are
// there.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The layout is made on first use and then shared: ReadFormat fills its columns, ReadSheetData its
// rows. The sheet keeps it until XlsbSheetLayout_Free; null means no memory.
XlsbSheetLayout* LayoutOf(XlsxSheet* sheet) {
  if (!sheet->xlsbLayout) sheet->xlsbLayout = new (std::nothrow) XlsbSheetLayout();
  return sheet->xlsbLayout;
}

bool IsCellRecord(int32_t key) { return (key >= kXlsbCellBlank && key <= kXlsbFmlaError) || key == kXlsbCellRString; }
bool IsShortCellRecord(int32_t key) { return key >= kXlsbShortBlank && key <= kXlsbShortIsst; }

// The value of one cell record into the cell; texts are new.
// key: the record's, a compact cell's as its full form.
int ReadCellValue(XlsxWorkbook* workbook, XlsbRecord* record, int32_t key, const uint8_t* at, const uint8_t* end,
                  const XlsbFormulaCell& where, XlsxCell* cell, int32_t* sharedUse) {
  *sharedUse = -1;
  const size_t left = size_t(end - at);
  int status = VK_SUCCESS;
  bool formula = false;
  cell->noValue = 0;
  switch (key) {
    case kXlsbCellBlank: cell->noValue = 1; return VK_SUCCESS;
    case kXlsbCellRk:
      if (left < 4) return VK_ERR_FORMAT;
      {
        const uint32_t rk = Le32(at);
        cell->kind = kXlsxCellNumber;
        cell->number = XlsbDecodeRk(&rk);
      }
      return VK_SUCCESS;
    case kXlsbCellReal: case kXlsbFmlaNum:
      if (left < 8) return VK_ERR_FORMAT;
      cell->kind = kXlsxCellNumber;
      // Copied rather than read through a double pointer, because record data gives no alignment
      // for the value.
      std::memcpy(&cell->number, at, 8);
      at += 8;
      formula = key == kXlsbFmlaNum;
      break;
    case kXlsbCellError: case kXlsbFmlaError: case kXlsbCellBool: case kXlsbFmlaBool: {
      if (left < 1) return VK_ERR_FORMAT;
      const uint8_t value = *at++;
      const bool isBool = key == kXlsbCellBool || key == kXlsbFmlaBool;
      const char* text = isBool ? (value ? "TRUE" : "FALSE") : XlsbErrorText(value);
      cell->kind = isBool ? kXlsxCellBoolean : kXlsxCellError;
      // A boolean keeps both forms, the number 1 or 0 and the text TRUE or FALSE; an error has
      // just its text, or none when XlsbErrorText knows no name for the code.
      if (isBool) cell->number = value ? 1 : 0;
      XlsxCell_FreeText(cell);
      if (text && !(cell->text = XlsxStrDup(text))) return VK_ERR_NO_MEMORY;
      formula = key == kXlsbFmlaBool || key == kXlsbFmlaError;
      break;
    }
    case kXlsbCellIsst:
      if (left < 4) return VK_ERR_FORMAT;
      cell->kind = kXlsxCellSharedString;
      cell->sharedString = int32_t(Le32(at));
      return VK_SUCCESS;
    case kXlsbCellSt: case kXlsbFmlaString: {
      char* text = nullptr;
      // XlsbReadWideString refuses an empty range with an error that would end the whole sheet, so
      // a record without string bytes is taken as an empty text instead.
      if (at < end) status = XlsbReadWideString(0, 0, &at, end, &text);
      if (status != VK_SUCCESS) return status;
      if (key == kXlsbFmlaString) {
        cell->kind = kXlsxCellFormulaString;
        XlsxCell_FreeText(cell);
        // A formula string holds a text even when it is empty, so a null here is a failed
        // allocation and nothing else.
        cell->text = text ? text : XlsxStrDup("");
        if (!cell->text) return VK_ERR_NO_MEMORY;
        formula = true;
        break;
      }
      // A plain text cell reads as an inline string of one run.
      cell->kind = kXlsxCellInlineString;
      cell->rich = static_cast<XlsxRichString*>(V_LocalAllocInit(1, sizeof(XlsxRichString), VK_SRC));
      if (!cell->rich) {
        XlsbText_Free(&text);
        return VK_ERR_NO_MEMORY;
      }
      V_ResourceAdd(VK_RESOURCE_OBJECT, cell->rich, VK_SRC);
      // An empty text leaves a rich string with no runs.
      if (!text) return VK_SUCCESS;
      cell->rich->runs = static_cast<XlsxTextRun*>(V_LocalAllocInit(1, sizeof(XlsxTextRun), VK_SRC));
      if (!cell->rich->runs) {
        XlsbText_Free(&text);
        return VK_ERR_NO_MEMORY;
      }
      cell->rich->runCount = 1;
      // The rich string takes over the text just read, while its single run gets a copy of its
      // own, so the two can be freed separately.
      cell->rich->text = text;
      cell->rich->runs[0].text = XlsxStrDup(text);
      return cell->rich->runs[0].text ? VK_SUCCESS : VK_ERR_NO_MEMORY;
    }
    case kXlsbCellRString:
      cell->kind = kXlsxCellInlineString;
      cell->rich = static_cast<XlsxRichString*>(V_LocalAllocInit(1, sizeof(XlsxRichString), VK_SRC));
      if (!cell->rich) return VK_ERR_NO_MEMORY;
      V_ResourceAdd(VK_RESOURCE_OBJECT, cell->rich, VK_SRC);
      // This reader works from the record itself and not from the cursor, which is why
      // ReadSheetData leaves the bytes of this record type alone afterwards.
      return XlsxRichString::ReadXlsb(cell->rich, record, workbook->styles);
    default: return VK_SUCCESS;
  }
  if (!formula) return VK_SUCCESS;
  // Formula cells carry two flag bytes and then the formula after their cached value. If either is
  // missing, the cell simply keeps the value.
  if (end - at < 2) return VK_SUCCESS;
  const uint16_t flags = uint16_t(at[0] | at[1] << 8);
  at += 2;
  if (at >= end) return VK_SUCCESS;
  // A lone PtgExp: the cell takes the formula of the range it lies in.
  if (end - at >= 9 && Le32(at) == 5 && at[4] == 0x01) {
    *sharedUse = (flags & 0x2) ? 1 : 0;
    // The nine bytes tested are the length 5, the token byte and its four operand bytes. The text
    // has to wait for ResolveRangeFormulas; until then sharedUse carries the flag as 0 or 1,
    // leaving -1 to mean no range formula.
    return VK_SUCCESS;
  }
  ChartString text{nullptr, -1};
  status = XlsbFormulaToText(workbook, &at, end, &where, &text);
  // A formula that cannot be written keeps the cell's cached value.
  if (status == VK_SUCCESS && text.text) {
    // On success the cell owns the text, and clearing the pointer keeps Release from freeing it a
    // second time.
    if (XlsxCell_SetFormula(cell, text.text) != VK_SUCCESS) status = VK_ERR_NO_MEMORY;
    else text.text = nullptr;
    cell->formulaState = (flags & 0x2) ? 1 : 0;
  }
  text.Release();
  return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

// Each PtgExp cell gets the text of the range formula that holds it, its
// relative references taken from the cell (as the XML shared formulas are).
int ResolveRangeFormulas(XlsxWorkbook* workbook, XlsbRecordTable* table, const std::vector<XlsbRangeFormula>& formulas,
                         const std::vector<XlsbSharedUse>& uses) {
  // Bounded work for hostile parts: past it the cells keep their cached values.
  if (formulas.empty() || double(formulas.size()) * double(uses.size()) > 2e8) return VK_SUCCESS;
  // The search is linear for each use, hence the limit on the product above: 10,000 formulas with
  // 20,000 cells is 2e8 and still runs. Where ranges overlap, the first one in record order wins.
  for (const XlsbSharedUse& use : uses) {
    XlsxCell* cell = use.cell;
    // Cells count rows and columns from 1, the ranges from 0, so cell B3 is compared as row 2,
    // column 1.
    const uint32_t r = cell->row - 1, c = cell->column - 1;
    const XlsbRangeFormula* found = nullptr;
    for (const XlsbRangeFormula& f : formulas)
      if (f.r1 <= r && r <= f.r2 && f.c1 <= c && c <= f.c2) {
        found = &f;
        break;
      }
    if (!found) continue;
    const XlsbRecord& record = table->records[found->record];
    // The range takes the first 16 bytes, which ReadSheetData checked before listing the record.
    // An array formula has one more byte before its formula, so that one starts at 17.
    const uint8_t* at = record.data + 16 + (record.key == kKeyArrFmla ? 1 : 0);
    const uint8_t* end = record.data + record.stored;
    if (at >= end) continue;
    // An array formula names its anchor only; the other cells keep their values.
    if (record.key == kKeyArrFmla && (r != found->r1 || c != found->c1)) continue;
    // The position passed is that of the using cell and not of the range's corner, so one set of
    // formula bytes gives each cell its own relative references.
    const XlsbFormulaCell where{int32_t(cell->column), int32_t(cell->row)};
    ChartString text{nullptr, -1};
    const int status = XlsbFormulaToText(workbook, &at, end, &where, &text);
    int placed = status;
    if (status == VK_SUCCESS && text.text) {
      placed = XlsxCell_SetFormula(cell, text.text);
      if (placed == VK_SUCCESS) text.text = nullptr;
      cell->formulaState = use.recalc;
    }
    text.Release();
    // Running out of memory ends the pass; a formula that can't be written out leaves this cell
    // with its cached value and the loop goes on.
    if (status == VK_ERR_NO_MEMORY || placed == VK_ERR_NO_MEMORY) return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

}  // namespace xlsb_sheet_detail

void XlsbSheetLayout_Free(XlsbSheetLayout** layout) {
  if (!layout) return;
  delete *layout;
  *layout = nullptr;
}

// Sets the sheet's defaults in layers: the font from the styles part, then sizes from the format
// record, then fallbacks for sizes out of range, and last the column list. The font is taken from
// the record's parsed structure, so the style fonts must have been read before this call.
// ReadSheetData needs the column list to know which columns are hidden.
int XlsbSheet_ReadFormat(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  using namespace xlsb_sheet_detail;
  auto* table = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!table || !workbook) return VK_ERR_INVALID_PARAMETER;
  // The default font: the first font of the style sheet, its own face.
  const XlsbRecordTable* styles = workbook->package ? workbook->package->stylesTable : nullptr;
  const int fontIndex = styles ? XlsxMapLookupLocked(styles, workbook, kXlsbFont) : -1;
  if (fontIndex >= 0 && styles->records[fontIndex].parsed) {
    const auto* info = static_cast<const XlsbFontInfo*>(styles->records[fontIndex].parsed);
    XlsxFont font = {};
    font.weight = info->weight >= 700 ? 700 : 400;
    font.charset = info->charset;
    font.italic = (info->flags & 0x2) ? 1 : 0;
    font.strikeout = (info->flags & 0x8) ? 1 : 0;
    font.underline = info->underline != 0;
    font.pitchAndFamily = info->family;
    // The font starts zeroed and the copy stops one byte short of the array, so the name is
    // terminated even when it is cut.
    if (info->name) std::strncpy(font.faceName, info->name, sizeof font.faceName - 1);
    // Copies the leading part of XlsxFont, which therefore has to begin with the same layout as
    // DrawFontDesc.
    std::memcpy(&sheet->defaultFont, &font, sizeof(DrawFontDesc));
    // The height is in twentieths of a point: 220 gives 11 points. A height of 0 leaves the sheet
    // without a default font.
    sheet->defaultFontPoints = info->height / 20.0;
    sheet->hasDefaultFont = sheet->defaultFontPoints > 0 ? 1 : 0;
    // Both theme fonts start as full copies of the default font, so size and style come from it
    // and the calls below deal with the face name alone.
    sheet->majorFont = sheet->minorFont = sheet->defaultFont;
    XlsxWorkbook_ThemeFontFace(workbook, 1, sheet->majorFont.faceName, sizeof sheet->majorFont.faceName);
    XlsxWorkbook_ThemeFontFace(workbook, 0, sheet->minorFont.faceName, sizeof sheet->minorFont.faceName);
  }
  const int format = XlsxMapLookupLocked(table, workbook, kKeyWsFmtInfo);
  if (format >= 0) {
    const XlsbRecord& record = table->records[format];
    if (record.data && record.stored >= 8) {
      const uint32_t width256 = Le32(record.data);
      const uint16_t baseWidth = uint16_t(record.data[4] | record.data[5] << 8);
      const uint16_t height = uint16_t(record.data[6] | record.data[7] << 8);
      sheet->defaultRowHeight = height / 20.0;
      // The width is in 256ths of a character, so 2304 gives 9. The value 0xFFFFFFFF means none
      // was stored, and the base width in whole characters is used.
      sheet->defaultColumnWidth = width256 != 0xFFFFFFFFu ? width256 / 256.0 : baseWidth;
    }
  }
  const int view = XlsxMapLookupLocked(table, workbook, kKeyBeginWsView);
  if (view >= 0) {
    const XlsbRecord& record = table->records[view];
    // Zeros are hidden just when the record is present with this bit clear; without the record
    // showZeros keeps its earlier value.
    if (record.data && record.stored >= 2 && !(record.data[0] & 0x10)) sheet->showZeros = 0;
  }
  // Also covers a sheet with no format record whose height is still 0. A width of 0 is accepted
  // below, a height of 0 is not.
  if (!(sheet->defaultRowHeight > 0 && sheet->defaultRowHeight <= 409.5)) sheet->defaultRowHeight = 15.0;
  if (!(sheet->defaultColumnWidth >= 0 && sheet->defaultColumnWidth <= 255)) sheet->defaultColumnWidth = 8.0;
  // Column descriptions.
  XlsbSheetLayout* layout = LayoutOf(sheet);
  if (!layout) return VK_ERR_NO_MEMORY;
  const int first = XlsxMapLookupLocked(table, workbook, kXlsbColInfo);
  const int32_t run = XlsbRunLength(table, first, kXlsbColInfo);
  try {
    for (int32_t i = 0; i < run; ++i) {
      XlsbRecord& record = table->records[first + i];
      XlsbColumnInfo info{};
      if (XlsbReadColumnInfo(&record, &info) != VK_SUCCESS) continue;
      layout->columns.push_back({info.firstColumn, info.lastColumn, info.width, info.styleIndex, info.hidden});
      // One description over the full width of the sheet acts as the default width too, and
      // replaces the one from the format record.
      if (info.firstColumn == 1 && info.lastColumn == kXlsxMaxColumns) sheet->defaultColumnWidth = info.width;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Turns the run of merge records into 1-based ranges. Short records are left out, but one bad
// range rejects the part. ReadSheetData asks for these ranges when it decides on blank cells, so
// this has to run first.
int XlsbSheet_ReadMergedCells(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  using namespace xlsb_sheet_detail;
  auto* table = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!table || !workbook) return VK_ERR_INVALID_PARAMETER;
  const int first = XlsxMapLookupLocked(table, workbook, kKeyMergeCell);
  // The begin record's count is a claim: the records present decide.
  const int32_t run = XlsbRunLength(table, first, kKeyMergeCell);
  if (run < 1) return VK_SUCCESS;
  auto* ranges = static_cast<XlsxMergedRange*>(V_LocalAllocInit(size_t(run), sizeof(XlsxMergedRange), VK_SRC));
  if (!ranges) return VK_ERR_NO_MEMORY;
  int32_t kept = 0;
  for (int32_t i = 0; i < run; ++i) {
    const XlsbRecord& record = table->records[first + i];
    if (!record.data || record.stored < 16) continue;
    const uint32_t r1 = Le32(record.data), r2 = Le32(record.data + 4), c1 = Le32(record.data + 8),
                   c2 = Le32(record.data + 12);
    // Ranges outside the sheet would size the layout from outside bytes.
    if (r1 > r2 || c1 > c2 || r2 >= uint32_t(kXlsxMaxRows) || c2 >= uint32_t(kXlsxMaxColumns)) {
      V_LocalFree(ranges, VK_SRC);
      return VK_ERR_FORMAT;
    }
    XlsxMergedRange& range = ranges[kept++];
    range.open = 1;
    // Stored bounds count from 0 and are inclusive: 1, 2, 1, 2 for rows and columns becomes rows 2
    // to 3 and columns 2 to 3, which is B2:C3.
    range.firstRow = r1 + 1;
    range.lastRow = r2 + 1;
    range.firstColumn = c1 + 1;
    range.lastColumn = c2 + 1;
  }
  // The old ranges go only after the new ones have passed, so a format error leaves the sheet with
  // what it had.
  if (sheet->mergedRanges) V_LocalFree(sheet->mergedRanges, VK_SRC);
  sheet->mergedRanges = ranges;
  sheet->mergedRangeCount = kept;
  return VK_SUCCESS;
}

// Walks the records once in file order. A row header sets the current row, the cell records after
// it are placed in that row, and range formulas are set aside until the end. Columns and merged
// ranges must already be read, as both decide which cells are kept. Cell bytes are released on the
// way, so the same table can't supply the values a second time.
int XlsbSheet_ReadSheetData(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t printArea, uint32_t printLastColumn,
                            uint32_t printLastRow) {
  using namespace xlsb_sheet_detail;
  auto* table = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!table || !workbook) return VK_ERR_INVALID_PARAMETER;
  // A sheet without cells ends up with the range A1, as rows and columns count from 1.
  for (uint32_t& end : sheet->usedRange) end = 1;
  XlsbSheetLayout* layout = LayoutOf(sheet);
  if (!layout) return VK_ERR_NO_MEMORY;
  if (!sheet->cells) {
    sheet->cells = new (std::nothrow) XlsxSheetCells();
    if (!sheet->cells) return VK_ERR_NO_MEMORY;
  }
  XlsxCellMap& map = sheet->cells->map;
  XlsxCellMap::iterator hint = map.end();
  const int32_t showHidden = workbook->showHiddenRowsColumns;
  bool started = false, rowHidden = false, styledRow = false;
  uint32_t first[2] = {1, 1}, last[2] = {1, 1};  // row, column
  uint32_t row = 0;
  int32_t previousColumn = 0;  // of the row's last cell record, for compact cells
  std::vector<XlsbRangeFormula> rangeFormulas;
  std::vector<XlsbSharedUse> sharedUses;
  for (int32_t i = 0; i < table->count; ++i) {
    XlsbRecord& record = table->records[i];
    // Leaving by continue matters here: the release at the loop's end is skipped, and the formula
    // bytes are still there for ResolveRangeFormulas.
    if ((record.key == kKeyShrFmla || record.key == kKeyArrFmla) && record.data && record.stored >= 16) {
      const XlsbRangeFormula f{Le32(record.data), Le32(record.data + 4), Le32(record.data + 8),
                               Le32(record.data + 12), i};
      if (f.r1 > f.r2 || f.c1 > f.c2 || f.r2 >= uint32_t(kXlsxMaxRows) || f.c2 >= uint32_t(kXlsxMaxColumns))
        return VK_ERR_FORMAT;
      try {
        rangeFormulas.push_back(f);
      } catch (const std::bad_alloc&) {
        return VK_ERR_NO_MEMORY;
      }
      continue;
    }
    if (record.key == kXlsbRowHdr && record.data) {
      XlsbRowInfo info{};
      const int status = XlsbReadRowHeader(&record, &info);
      if (status == VK_ERR_FORMAT) return status;
      if (status != VK_SUCCESS) continue;
      row = uint32_t(info.row);
      // With 0 as the previous column, a compact cell that opens the row lands in column 1.
      previousColumn = 0;
      rowHidden = info.hidden != 0;
      // A row with a visible style of its own keeps its plain blank cells in the map, where other
      // rows drop them.
      styledRow = info.customFormat && workbook->styles &&
                  !workbook->styles->IsPlainStyle(info.styleIndex, -1, sheet->backgroundColor);
      try {
        layout->rows.push_back(info);
      } catch (const std::bad_alloc&) {
        return VK_ERR_NO_MEMORY;
      }
      continue;
    }
    const bool compact = IsShortCellRecord(record.key);
    // Cells before the first row header have no row to go to and are passed over.
    if ((!IsCellRecord(record.key) && !compact) || !record.data || row == 0) continue;
    const uint8_t* at = record.data;
    const uint8_t* end = record.data + record.stored;
    XlsbCellPrefix prefix{};
    int status = compact ? XlsbReadShortCellPrefix(&at, end, previousColumn, &prefix)
                         : XlsbReadCellPrefix(&at, end, &prefix);
    if (status == VK_ERR_FORMAT) return status;
    if (status != VK_SUCCESS) continue;
    // Set before the tests that drop a cell, because a following compact cell counts from this
    // column whether or not this cell is kept.
    previousColumn = prefix.column;
    // Moves a compact key to its full form, so ReadCellValue needs one set of cases: 18 - 12 + 1 =
    // 7, kXlsbCellIsst.
    const int32_t valueKey = compact ? record.key - kXlsbShortBlank + kXlsbCellBlank : record.key;
    const uint32_t column = uint32_t(prefix.column);
    bool columnHidden = false;
    for (const XlsxColumnInfo& c : layout->columns)
      if (c.firstColumn <= prefix.column && prefix.column <= c.lastColumn) {
        columnHidden = c.hidden != 0;
        break;
      }
    // Until a first cell has been taken, cells in hidden columns are skipped outright, so the used
    // range doesn't begin in one.
    if (!started && !showHidden && columnHidden) continue;
    const int32_t style = int32_t(prefix.styleIndex);
    const bool noValue = valueKey == kXlsbCellBlank;
    const bool plain = !workbook->styles || workbook->styles->IsPlainStyle(style, -1, sheet->backgroundColor);
    if (!started) {
      first[0] = last[0] = row;
      first[1] = last[1] = column;
      started = true;
    }
    if (noValue && plain) {
      // A blank cell without style is worth storing just for a styled row or a merged range, and
      // it doesn't widen the used range once that has begun.
      if (!styledRow && !XlsxSheet::IsInMergedRange(sheet, column, row)) continue;
    } else if (showHidden || (!rowHidden && !columnHidden)) {
      // With a print area, cells more than 2000 rows or columns past its end are dropped: for a
      // last row of 100, row 2100 stays and row 2101 goes.
      if (printArea && (row > printLastRow + 2000 || column > printLastColumn + 2000)) continue;
      if (row < first[0]) first[0] = row;
      if (row > last[0]) last[0] = row;
      if (column < first[1]) first[1] = column;
      if (column > last[1]) last[1] = column;
    }
    XlsxCell fresh;
    const XlsxCellKey key{column, row};
    XlsxCell* cell = nullptr;
    try {
      // The write lock covers the insertion alone and ends with this block. Reading the value
      // below looks into other workbook data, so it runs outside the lock.
      RwLockGuard hold;
      if (workbook->lock) hold.AcquireWrite(workbook->lock);
      // The last position is handed back as a hint, which saves a full search when cells arrive in
      // order.
      hint = XlsxCellMap_Insert(&map, hint, key, &fresh);
      cell = &hint->second;
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
    if (cell->style >= 0 && cell->row == row) continue;  // a repeated cell keeps the first
    cell->style = style;
    cell->row = row;
    cell->column = column;
    cell->dxf = -1;
    const XlsbFormulaCell where{int32_t(column), int32_t(row)};
    int32_t sharedUse = -1;
    status = ReadCellValue(workbook, &record, valueKey, at, end, where, cell, &sharedUse);
    if (status != VK_SUCCESS) return status;
    if (sharedUse >= 0) {
      try {
        sharedUses.push_back({cell, sharedUse});
      } catch (const std::bad_alloc&) {
        return VK_ERR_NO_MEMORY;
      }
    }
    // Releasing the bytes as soon as the value is out keeps the raw data and the cells from both
    // staying in memory. Pointer and stored are cleared together, so Clear doesn't free the data
    // again.
    if (record.key != kXlsbCellRString) {
      V_LocalFree(record.data, VK_SRC);
      record.data = nullptr;
      record.stored = 0;
    }
    if ((i & 1023) == 0) {
      status = XlsxCallStatusCallback(workbook->statusCallback);
      if (status != VK_SUCCESS) return status;
    }
  }
  // Runs after the loop because a cell may come before the record of the range formula it uses.
  const int status = ResolveRangeFormulas(workbook, table, rangeFormulas, sharedUses);
  if (status != VK_SUCCESS) return status;
  // The order is first row, last row, first column, last column.
  sheet->usedRange[0] = first[0];
  sheet->usedRange[1] = last[0];
  sheet->usedRange[2] = first[1];
  sheet->usedRange[3] = last[1];
  return XlsxCallStatusCallback(workbook->statusCallback);
}

void XlsbSheet_ReadPageSetup(XlsxSheet* sheet, XlsxWorkbook* workbook, XlsbPageSetup* setup) {
  using namespace xlsb_sheet_detail;
  if (!setup) return;
  *setup = XlsbPageSetup();
  auto* table = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!table || !workbook) return;
  const int page = XlsxMapLookupLocked(table, workbook, kKeyPageSetup);
  if (page >= 0) {
    // A record cut before its scale reads the missing bytes as zeros.
    const XlsbRecord& record = table->records[page];
    setup->hasScale = 1;
    // The scale is the second 4-byte field, so eight bytes are needed to read it.
    setup->scalePercent = record.data && record.stored >= 8 ? Le32(record.data + 4) : 0;
    // iPaperSize first; fLeftToRight and fLandscape the first two bits of
    // the flags after the eight 4-byte fields. A code past any size keeps
    // Letter when drawn.
    if (record.data && record.stored >= 4) setup->paperSize = static_cast<int32_t>(Le32(record.data) & 0x7FFFFFFF);
    if (record.data && record.stored >= 34) {
      setup->overThenDown = (record.data[32] & 0x1) ? 1 : 0;
      setup->landscape = (record.data[32] & 0x2) ? 1 : 0;
      // iPageStart, the sixth field, counts when fUsePage (bit 7) is set.
      setup->usePageStart = (record.data[32] & 0x80) ? 1 : 0;
      setup->pageStart = static_cast<int32_t>(Le32(record.data + 20));
    }
  }
  const int margins = XlsxMapLookupLocked(table, workbook, kKeyMargins);
  if (margins >= 0) {
    // Left, right, top and bottom lead its six numbers; a short record keeps the defaults.
    const XlsbRecord& record = table->records[margins];
    // Four doubles make 32 bytes, and the header and footer margins bring it to 48, so a record
    // between the two sizes changes the page margins and keeps the other defaults.
    if (record.data && record.stored >= 32)
      for (int i = 0; i < 4; ++i) std::memcpy(&setup->margins[i], record.data + 8 * i, sizeof(double));
    if (record.data && record.stored >= 48) {
      std::memcpy(&setup->headerMargin, record.data + 32, sizeof(double));
      std::memcpy(&setup->footerMargin, record.data + 40, sizeof(double));
    }
  }
  const int properties = XlsxMapLookupLocked(table, workbook, kKeyWsProp);
  if (properties >= 0) {
    const XlsbRecord& record = table->records[properties];
    // The flag is the lowest bit of the second byte; a record too short to hold it reads as off.
    setup->fitToPage = record.data && record.stored >= 2 && (record.data[1] & 0x1) ? 1 : 0;
  }
}

int XlsbSheet_ReadHeaderFooter(XlsxSheet* sheet, XlsxWorkbook* workbook, char* codes[6], int32_t* flags) {
  using namespace xlsb_sheet_detail;
  // Cleared before the first return, so the caller may free the six entries whatever the result
  // is.
  for (int i = 0; i < 6; ++i) codes[i] = nullptr;
  *flags = 0;
  auto* table = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!table || !workbook) return 0;
  const int at = XlsxMapLookupLocked(table, workbook, kKeyBeginHeaderFooter);
  if (at < 0) return 0;
  const XlsbRecord& record = table->records[at];
  if (!record.data || record.stored < 2) return 0;
  *flags = record.data[0] & 0x3;
  // Six nullable wide strings after the flags; a cut one ends the list.
  const uint8_t* cursor = record.data + 2;
  const uint8_t* end = record.data + record.stored;
  for (int i = 0; i < 6; ++i) {
    const int status = XlsbReadWideString(1, 0, &cursor, end, &codes[i]);
    if (status == VK_ERR_NO_MEMORY) {
      // Codes already read are given back too, so after -1 the caller holds no texts.
      for (int k = 0; k < 6; ++k) XlsbText_Free(&codes[k]);
      return VK_ERR_NO_MEMORY;
    }
    // Once a cut string has moved the cursor to the end, the next read fails here. The codes read
    // so far stay, the rest are null, and the result is still 1.
    if (status != VK_SUCCESS) break;
  }
  return 1;
}

void XlsbSheet_PrepareGeometry(XlsxSheet* sheet, XlsxGeometrySetup* setup) {
  if (!sheet || !sheet->xlsbLayout || !setup) return;
  // The setup borrows the vector's memory, so no column may be added and the layout must not be
  // freed while the setup is in use.
  setup->columnInfos = sheet->xlsbLayout->columns.empty() ? nullptr : sheet->xlsbLayout->columns.data();
  setup->columnInfoCount = int32_t(sheet->xlsbLayout->columns.size());
}

void XlsbSheet_ApplyRows(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !sheet->xlsbLayout || !workbook) return;
  XlsxSheetGeometry& geometry = sheet->geometry;
  // The geometry must have built its rows before this call; without them there is nothing to
  // adjust.
  if (!geometry.rows) return;
  const int32_t showHidden = workbook->showHiddenRowsColumns;
  for (const XlsbRowInfo& info : sheet->xlsbLayout->rows) {
    if (info.row < 1 || info.row > geometry.rowCount) continue;
    XlsxGeometryLine& line = geometry.rows[info.row - 1];
    line.hidden = !showHidden && info.hidden ? 1 : 0;
    // Points become device units: 15 points at a resolution of 96 give 15 * 96 / 72 = 20.
    double height = info.customHeight || info.height > 0 ? info.height * workbook->resolutionY / 72.0
                                                          : geometry.defaultRowHeight;
    // The negated test also catches a height that is not a number, which a plain comparison with 0
    // would let through.
    if (!(height >= 0) || height > 1e6) height = geometry.defaultRowHeight;
    line.size = line.hidden ? 0 : height;
  }
  // A changed size moves the rows below it, so positions are summed again from the top. Sizes 20,
  // 0 and 30 give positions 0, 20 and 20, and an end of 50.
  double y = 0;
  for (int32_t r = 0; r < geometry.rowCount; ++r) {
    geometry.rows[r].position = y;
    y += geometry.rows[r].size;
  }
  geometry.endY = y;
}
