// A sheet's content load: sheet format, print area and titles, cells, drawing anchors,
// OLE objects and controls, used range, content extent and geometry.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ChartReaders.h"
#include "FormulaTypes.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxStyles.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "Xlsb/XlsbReader.h"

namespace xlsx_sheet_content_detail {

// A cell that shows something of a merged range: a value, or a visible border.
bool CellShows(const XlsxCell& cell, const XlsxWorkbook* workbook) {
  // A stored value settles it at once; the style is looked up only for cells without one.
  if (!cell.noValue) return true;
  const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  // A style number outside the loaded cell formats cannot be looked up, so the cell then counts as
  // showing nothing.
  if (!styles || cell.style < 0 || cell.style >= styles->cellFormatCount) return false;
  const int32_t border = styles->cellFormats[cell.style].borderId;
  // The border id is checked against the table before it is used as an index, because it comes
  // from the file.
  return border >= 0 && border < styles->borderCount && !styles->borders[border].noVisibleEdge;
}

// Cells visited to judge merged ranges; past it every range counts, as if
// each held content (the sheet then only grows as far as its ranges reach).
constexpr int64_t kMergeScanBudget = 20000000;

// A merged range widens the used range only when it holds content or a
// border: a thousand empty ranges must not stretch the page.
bool MergeShows(const XlsxSheetCells& cells, const XlsxMergedRange& m, const XlsxWorkbook* workbook,
                int64_t* budget) {
  // The walk relies on the map being ordered by row and then column: it starts at the range's top
  // left cell and stops at the first cell below the last row. For B2:C3 it also passes D2 and A3
  // when they exist, so a narrow but tall range can visit many cells.
  for (auto it = cells.map.lower_bound(XlsxCellKey{m.firstColumn, m.firstRow});
       it != cells.map.end() && it->first.row <= m.lastRow; ++it) {
    // The budget belongs to the caller and shrinks across ranges. Once it is spent, a later range
    // counts as shown as soon as it has one cell to visit, which bounds the total work.
    if (--*budget < 0) return true;
    const XlsxCell& cell = it->second;
    // The rows in between also hold cells left and right of the range, so the column has to be
    // tested for each cell.
    if (cell.column >= m.firstColumn && cell.column <= m.lastColumn && CellShows(cell, workbook)) return true;
  }
  return false;
}

// Cells of rows or columns this far past a print area are not shown.
constexpr uint32_t kPrintAreaSlack = 2000;

// The rows and columns that content reaches, 1-based and inclusive. It starts from the used range
// and only grows through Widen; print area trimming is applied to its fields directly.
struct ContentExtent {
  uint32_t firstRow, lastRow, firstColumn, lastColumn;
  void Widen(int64_t rowA, int64_t rowB, int64_t columnA, int64_t columnB) {
    // Zero or negative starts are ignored, so a bad position cannot pull the first row or column
    // below 1.
    if (rowA > 0 && rowA < firstRow) firstRow = static_cast<uint32_t>(rowA);
    // The comparison is made in 64 bits, so a negative end does not wrap to a huge row.
    if (rowB > lastRow) lastRow = static_cast<uint32_t>(rowB);
    if (columnA > 0 && columnA < firstColumn) firstColumn = static_cast<uint32_t>(columnA);
    if (columnB > lastColumn) lastColumn = static_cast<uint32_t>(columnB);
  }
};

// A drawing element as written with the usual prefix, or in the default
// namespace as some producers write it.
pugi::xml_node DrawingChild(const pugi::xml_node& parent, const char* name) {
  // Room for the four prefix characters, a name of up to 43 characters and the terminator; a
  // longer name would be cut and not found.
  char prefixed[48];
  std::snprintf(prefixed, sizeof prefixed, "xdr:%s", name);
  const pugi::xml_node found = parent.child(prefixed);
  return found ? found : parent.child(name);
}

// Steps by the node's own name, so a walk keeps to the spelling, prefixed or not, that
// DrawingChild found first. A null node gives a null node, which ends the loop.
pugi::xml_node NextDrawingSibling(const pugi::xml_node& node) {
  return node.next_sibling(node.name());
}

// 0-based anchor cell of xdr:from / xdr:to; false past the sheet.
bool ReadAnchorCell(const pugi::xml_node& corner, int64_t* column, int64_t* row) {
  *column = DrawingChild(corner, "col").text().as_llong();
  *row = DrawingChild(corner, "row").text().as_llong();
  // Positions count from 0, so the maximum itself is already outside. A missing element reads as 0
  // and therefore passes as the first column or row.
  return *column >= 0 && *column < kXlsxMaxColumns && *row >= 0 && *row < kXlsxMaxRows;
}

// Takes the corners from anchor but records listed. The two differ for alternate content, where
// the wrapper is listed and the anchor inside it gives the position.
int AddTwoCellAnchor(XlsxSheet* sheet, const pugi::xml_node& anchor, const pugi::xml_node& listed,
                     ContentExtent* extent) {
  int64_t c1, r1, c2, r2;
  // Both corners are checked before anything is changed, so a refused anchor leaves the list and
  // the extent as they were.
  if (!ReadAnchorCell(DrawingChild(anchor, "from"), &c1, &r1) || !ReadAnchorCell(DrawingChild(anchor, "to"), &c2, &r2))
    return VK_ERR_FORMAT;
  // This is a raw handle into the drawing document, so it is valid only while that document stays
  // loaded and the node stays in it.
  sheet->cells->anchors.push_back(listed.internal_object());
  sheet->empty = 0;
  // File positions count from 0 and the extent from 1: column 2, row 4 in the file widens it to
  // column 3, row 5.
  extent->Widen(r1 + 1, r2 + 1, c1 + 1, c2 + 1);
  return VK_SUCCESS;
}

// One side of a title range: a row number or a column's letters.
bool TitleEdge(const std::string& text, bool* isRow, int64_t* value) {
  std::string s;
  for (char c : text)
    if (c != '$') s += c;
  // Empty text must be refused here, since all_of would call it both digits and letters. Eight
  // characters also keep the value far inside 64 bits.
  if (s.empty() || s.size() > 8) return false;
  const bool digits = std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool letters = std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  if (!digits && !letters) return false;
  int64_t v = 0;
  // Letters are read as base 26 digits from 1 to 26: "AB" gives 1 * 26 + 2 = 28 and "XFD" gives
  // 16384.
  for (char c : s) v = digits ? v * 10 + (c - '0') : v * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
  *isRow = digits;
  *value = v;
  // Row "0" and anything past the sheet are refused. The outputs are already written by then, so
  // callers must use them only on true.
  return v >= 1 && v <= (digits ? kXlsxMaxRows : kXlsxMaxColumns);
}

// One corner of a title range written as a cell ("$A$1"): its column's
// letters, then its row.
bool TitleCorner(const std::string& text, int64_t* column, int64_t* row) {
  std::string s;
  for (char c : text)
    if (c != '$') s += c;
  // Splits "A1" after its letters. Text with no letters or nothing behind them is refused, and
  // "A1B" fails because "1B" is neither all digits nor all letters.
  size_t letters = 0;
  while (letters < s.size() && std::isalpha(static_cast<unsigned char>(s[letters]))) ++letters;
  // Both flags start at the failing value. TitleEdge sets its flag to true for a row number, so
  // the letters must bring isColumn back as false.
  bool isRow = false, isColumn = true;
  return letters > 0 && letters < s.size() && TitleEdge(s.substr(0, letters), &isColumn, column) && !isColumn &&
         TitleEdge(s.substr(letters), &isRow, row) && isRow;
}

// The whole rows or columns of a title range's two sides; binary names
// give them as cell ranges across the sheet ("$A$1:$XFD$2").
bool TitleSpan(const std::string& first, const std::string& last, bool* isRow, int64_t* a, int64_t* b) {
  bool rowB = false;
  // Two plain sides must be of the same kind: "1:2" and "A:B" pass, "1:B" does not.
  if (TitleEdge(first, isRow, a) && TitleEdge(last, &rowB, b)) return *isRow == rowB;
  int64_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!TitleCorner(first, &c1, &r1) || !TitleCorner(last, &c2, &r2)) return false;
  // A range across all columns stands for whole rows: "$A$1:$XFD$2" has columns 1 and 16384, so
  // the result is rows 1 to 2. The corners may come in either order. A range over the entire sheet
  // also ends here, as rows.
  if (std::min(c1, c2) == 1 && std::max(c1, c2) == kXlsxMaxColumns) {
    *isRow = true;
    *a = r1;
    *b = r2;
    return true;
  }
  // The same for columns: a range from the first to the last row gives its column numbers.
  if (std::min(r1, r2) == 1 && std::max(r1, r2) == kXlsxMaxRows) {
    *isRow = false;
    *a = c1;
    *b = c2;
    return true;
  }
  return false;
}

// The print titles text ("Sheet!$1:$2", "'A b'!$A:$A,'A b'!$1:$1"): whole
// rows and whole columns repeated on every page.
void ReadPrintTitles(const char* text, XlsxSheet* sheet) {
  // Zero means no titles. Clearing comes before the null test so that a sheet without titles keeps
  // nothing from an earlier read.
  sheet->titleRows[0] = sheet->titleRows[1] = sheet->titleColumns[0] = sheet->titleColumns[1] = 0;
  if (!text) return;
  // Starts with one empty part, because the loop appends to the last part from its first character
  // on.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    // Commas inside a quoted sheet name do not split. A doubled apostrophe within the name flips
    // the flag twice and so leaves it unchanged.
    if (*p == '\'') quoted = !quoted;
    if (*p == ',' && !quoted) parts.emplace_back();
    else parts.back() += *p;
  }
  for (const std::string& part : parts) {
    // The last exclamation mark is the separator, since a quoted sheet name may contain one
    // itself.
    const size_t bang = part.rfind('!');
    const std::string ref = bang == std::string::npos ? part : part.substr(bang + 1);
    const size_t colon = ref.find(':');
    bool rowA = false;
    int64_t a = 0, b = 0;
    // A part that is no whole row or column range is skipped, and the other parts still count.
    if (colon == std::string::npos || !TitleSpan(ref.substr(0, colon), ref.substr(colon + 1), &rowA, &a, &b)) continue;
    // Rows and columns are kept apart, so "'A b'!$A:$A,'A b'!$1:$1" sets both pairs to 1, 1. A
    // later part of the same kind replaces the earlier one.
    int32_t* target = rowA ? sheet->titleRows : sheet->titleColumns;
    target[0] = static_cast<int32_t>(std::min(a, b));
    target[1] = static_cast<int32_t>(std::max(a, b));
  }
}

void ApplyPrintAreaLimit(uint32_t* last, uint32_t limit) {
  // Content slightly past the print area is kept whole; only a larger overrun is cut, and then
  // back to the limit itself. With limit 50, a last row of 2050 stays and 2051 becomes 50.
  if (*last > limit + kPrintAreaSlack) *last = limit;
}

// These anchors count from 1, unlike the drawing corners checked by ReadAnchorCell, so the maximum
// itself is allowed.
bool AnchorInSheet(const XlsxOleAnchor& a) {
  return a.fromColumn >= 1 && a.fromColumn <= kXlsxMaxColumns && a.toColumn >= 1 && a.toColumn <= kXlsxMaxColumns &&
         a.fromRow >= 1 && a.fromRow <= kXlsxMaxRows && a.toRow >= 1 && a.toRow <= kXlsxMaxRows;
}

}  // namespace xlsx_sheet_content_detail

// Fills the sheet's default font, sizes, column style and background. BuildGeometry takes the font
// and sizes from here, so this must run before it. Missing XML yields null nodes, whose children
// and attributes read as absent.
int XlsxSheet::ReadSheetFormat(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node styleSheet =
      workbook->package && workbook->package->stylesXml ? workbook->package->stylesXml->child("styleSheet")
                                                        : pugi::xml_node();
  const pugi::xml_node fonts = styleSheet.child("fonts");
  if (fonts && fonts.attribute("count").as_int() > 0) {
    XlsxFont font = {};
    XlsxReadDefaultFont(XlsxNthChildElement(fonts, 0), &font, &sheet->defaultFontPoints);
    // The copy below takes the head of XlsxFont as a DrawFontDesc, so both must begin with the
    // same layout. Moving faceName in only one of them stops the build here.
    static_assert(offsetof(XlsxFont, faceName) == offsetof(DrawFontDesc, faceName), "font head layout");
    std::memcpy(&sheet->defaultFont, &font, sizeof(DrawFontDesc));
    // Without a positive size the font counts as absent, and BuildGeometry then marks the drawing
    // engine as not usable.
    sheet->hasDefaultFont = sheet->defaultFontPoints > 0 ? 1 : 0;
  }
  // Both start as full copies of the default font, since the next calls are handed only the face
  // name to fill.
  sheet->majorFont = sheet->minorFont = sheet->defaultFont;
  XlsxWorkbook_ThemeFontFace(workbook, 1, sheet->majorFont.faceName, sizeof sheet->majorFont.faceName);
  XlsxWorkbook_ThemeFontFace(workbook, 0, sheet->minorFont.faceName, sizeof sheet->minorFont.faceName);
  const pugi::xml_node worksheet = sheet->xml ? sheet->xml->document_element() : pugi::xml_node();
  const pugi::xml_node format = worksheet.child("sheetFormatPr");
  if (const pugi::xml_attribute height = format.attribute("defaultRowHeight")) sheet->defaultRowHeight = height.as_double();
  // An explicit default width wins; the base width is used only when that attribute is missing.
  if (const pugi::xml_attribute width = format.attribute("defaultColWidth"))
    sheet->defaultColumnWidth = width.as_double();
  else if (const pugi::xml_attribute base = format.attribute("baseColWidth"))
    sheet->defaultColumnWidth = base.as_double();
  // Sizes from the file must stay sane for the geometry.
  if (!(sheet->defaultRowHeight >= 0 && sheet->defaultRowHeight <= 409.5)) sheet->defaultRowHeight = 15.0;
  // The range test is negated so that a NaN, which fails every comparison, also falls back to the
  // default.
  if (!(sheet->defaultColumnWidth >= 0 && sheet->defaultColumnWidth <= 255)) sheet->defaultColumnWidth = 8.0;
  const pugi::xml_attribute zeros = worksheet.child("sheetViews").child("sheetView").attribute("showZeros");
  if (zeros && !zeros.as_bool()) sheet->showZeros = 0;
  for (pugi::xml_node col = worksheet.child("cols").child("col"); col; col = col.next_sibling("col")) {
    // Only a column entry that covers the entire sheet describes its default; entries for single
    // columns are left to the geometry.
    if (col.attribute("min").as_int() != 1 || col.attribute("max").as_int() != kXlsxMaxColumns) continue;
    if (const pugi::xml_attribute width = col.attribute("width")) sheet->defaultColumnWidth = width.as_double();
    if (const pugi::xml_attribute style = col.attribute("style")) {
      sheet->defaultColumnStyle = style.as_int();
      const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
      if (styles && styles->cellFormatCount > 0 && styles->fillCount > 0) {
        const int32_t s = sheet->defaultColumnStyle;
        // Style and fill numbers outside their tables fall back to entry 0, which exists because
        // both counts were tested above.
        const XlsxCellFormat& cf = styles->cellFormats[(s >= 0 && s < styles->cellFormatCount) ? s : 0];
        const int32_t f = cf.fillId;
        const XlsxFill& fill = styles->fills[(f >= 0 && f < styles->fillCount) ? f : 0];
        if (fill.kind != 0) sheet->backgroundColor = fill.color;
      }
    }
    break;
  }
  sheet->firstPage = workbook->pageNumber;
  // A binary sheet's own format is read last, after the font and theme values above are in place.
  return sheet->xlsbTable ? XlsbSheet_ReadFormat(sheet, workbook) : VK_SUCCESS;
}

// Expects the content extent and the sheet's default font and sizes to be set already, as it only
// copies them into the setup. LoadContent calls it once the drawings have widened the extent.
int XlsxSheet::BuildGeometry(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  workbook->chartsStarted = 1;
  XlsxGeometrySetup setup = {};
  setup.engine = workbook->drawEngine;
  setup.engineUsable = sheet->hasDefaultFont && workbook->drawEngine ? 1 : 0;
  setup.font = sheet->defaultFont;
  setup.fontPoints = sheet->defaultFontPoints;
  setup.status = workbook->statusCallback;
  setup.firstRow = sheet->contentFirstRow;
  setup.lastRow = sheet->contentLastRow;
  setup.firstColumn = sheet->contentFirstColumn;
  setup.lastColumn = sheet->contentLastColumn;
  setup.resolutionX = workbook->resolutionX;
  setup.resolutionY = workbook->resolutionY;
  setup.defaultWidthChars = sheet->defaultColumnWidth;
  setup.defaultHeightPoints = sheet->defaultRowHeight;
  setup.showHidden = workbook->showHiddenRowsColumns;
  const pugi::xml_node worksheet = sheet->xml ? sheet->xml->document_element() : pugi::xml_node();
  // A sheet without XML passes null handles here and for the first row.
  setup.cols = worksheet.child("cols").internal_object();
  setup.firstRowElement = worksheet.child("sheetData").child("row").internal_object();
  XlsbSheet_PrepareGeometry(sheet, &setup);
  const int status = XlsxSheetGeometry::Build(&sheet->geometry, &setup);
  // Runs only after a successful build, because it works on the finished geometry.
  if (status == VK_SUCCESS) XlsbSheet_ApplyRows(sheet, workbook);
  return status;
}

// Runs in a fixed order: print area and titles, cells, used range, drawings and objects, geometry,
// then picture sizes. Any status other than success ends the load and is returned, and what was
// filled until then stays in the sheet.
int XlsxSheet::LoadContent(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  using namespace xlsx_sheet_content_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  try {
    int status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status != VK_SUCCESS) return status;
    // Print area of this sheet, unless it spans whole columns.
    int32_t printArea = 0;
    uint32_t printLastColumn = 1, printLastRow = 1;
    std::memset(sheet->printArea, 0, sizeof sheet->printArea);
    const char* area = XlsxWorkbook_PrintArea(workbook);
    if (area && *area) {
      ChartCellRange range = {};
      Chart_ParseCellRange(&range, area);
      // An area that names no sheet is taken as this sheet's.
      const bool sameSheet = !range.sheet || !*range.sheet || (sheet->name && !std::strcmp(range.sheet, sheet->name));
      if (range.valid && !range.wholeColumns && sameSheet) {
        printArea = 1;
        printLastColumn = static_cast<uint32_t>(range.singleCell ? range.firstCol : range.lastCol);
        printLastRow = static_cast<uint32_t>(range.singleCell ? range.firstRow : range.lastRow);
        const int32_t c1 = range.firstCol, r1 = range.firstRow;
        const int32_t c2 = static_cast<int32_t>(printLastColumn), r2 = static_cast<int32_t>(printLastRow);
        // Only an area inside the sheet is stored; otherwise the four numbers stay zero.
        if (c1 >= 1 && r1 >= 1 && c2 <= kXlsxMaxColumns && r2 <= kXlsxMaxRows) {
          // The order is first column, first row, last column, last row, with the corners sorted:
          // D10:B2 is stored as 2, 2, 4, 10.
          sheet->printArea[0] = std::min(c1, c2);
          sheet->printArea[1] = std::min(r1, r2);
          sheet->printArea[2] = std::max(c1, c2);
          sheet->printArea[3] = std::max(r1, r2);
        }
      }
      // The parsed sheet name is owned here and freed on every path through this block, after the
      // comparison that needs it.
      ChartMem_Free(range.sheet);
    }
    ReadPrintTitles(XlsxWorkbook_PrintTitles(workbook), sheet);
    status = ReadSheetData(sheet, workbook, printArea, printLastColumn, printLastRow);
    // Done before the status test, so it also applies when reading the cells failed.
    if (sheet->cells) sheet->cells->arena.StopGrowing();
    if (status != VK_SUCCESS) return status;
    // The code below needs a cell store even for a sheet without cells, as it also holds the
    // anchors and objects.
    if (!sheet->cells) {
      sheet->cells = new (std::nothrow) XlsxSheetCells();
      if (!sheet->cells) return VK_ERR_NO_MEMORY;
    }
    XlsxSheetCells& cells = *sheet->cells;
    if (!cells.map.empty()) {
      sheet->empty = 0;
      cells.map.Compact();
    }
    // Used range.
    if (printArea) {
      // The used range is ordered first row, last row, first column, last column, unlike the print
      // area. With a print area, merged ranges do not widen it.
      ApplyPrintAreaLimit(&sheet->usedRange[1], printLastRow);
      ApplyPrintAreaLimit(&sheet->usedRange[3], printLastColumn);
    } else {
      // One budget for all merged ranges together, not one for each.
      int64_t budget = kMergeScanBudget;
      for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) {
        const XlsxMergedRange& m = sheet->mergedRanges[i];
        if (!MergeShows(cells, m, workbook, &budget)) continue;
        if (m.firstRow < sheet->usedRange[0]) sheet->usedRange[0] = m.firstRow;
        if (m.lastRow > sheet->usedRange[1]) sheet->usedRange[1] = m.lastRow;
        if (m.firstColumn < sheet->usedRange[2]) sheet->usedRange[2] = m.firstColumn;
        if (m.lastColumn > sheet->usedRange[3]) sheet->usedRange[3] = m.lastColumn;
      }
    }
    // Drawings and objects widen this copy, so the used range keeps describing cells and merged
    // ranges alone.
    ContentExtent extent = {sheet->usedRange[0], sheet->usedRange[1], sheet->usedRange[2], sheet->usedRange[3]};
    status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status != VK_SUCCESS) return status;
    // Drawing anchors, in three passes as the painter expects them.
    cells.anchors.clear();
    cells.oleObjects.clear();
    pugi::xml_node drawing;
    // Without a drawing the node stays null and the anchor loops below do nothing.
    if (sheet->drawingXml) drawing = DrawingChild(*sheet->drawingXml, "wsDr");
    for (pugi::xml_node a = DrawingChild(drawing, "twoCellAnchor"); a; a = NextDrawingSibling(a))
      if ((status = AddTwoCellAnchor(sheet, a, a, &extent)) != VK_SUCCESS) return status;
    for (pugi::xml_node a = DrawingChild(drawing, "oneCellAnchor"); a; a = NextDrawingSibling(a)) {
      int64_t c, r;
      if (!ReadAnchorCell(DrawingChild(a, "from"), &c, &r)) return VK_ERR_FORMAT;
      cells.anchors.push_back(a.internal_object());
      sheet->empty = 0;
      // Only the anchor's own cell counts for now. The picture's size can be turned into a reach
      // only after the geometry exists, which the last loop does.
      extent.Widen(r + 1, r + 1, c + 1, c + 1);
    }
    for (pugi::xml_node a = drawing.child("mc:AlternateContent"); a; a = a.next_sibling("mc:AlternateContent")) {
      // Only a two-cell anchor in the first choice is taken; other alternate content is passed
      // over without an error.
      const pugi::xml_node inner = DrawingChild(a.child("mc:Choice"), "twoCellAnchor");
      if (inner && (status = AddTwoCellAnchor(sheet, inner, a, &extent)) != VK_SUCCESS) return status;
    }
    // OLE objects and controls (their pictures live in the VML part when there is one).
    const pugi::xml_node worksheet = sheet->xml ? sheet->xml->document_element() : pugi::xml_node();
    // Slicers find their part through the sheet's slicer list (a later one wins).
    cells.slicerListId.clear();
    for (pugi::xml_node ext = worksheet.child("extLst").child("ext"); ext; ext = ext.next_sibling("ext"))
      if (pugi::xml_node listed = ext.child("x14:slicerList").child("x14:slicer"))
        cells.slicerListId = listed.attribute("r:id").as_string();
    if (worksheet && !sheet->vmlXml) {
      const struct {
        const char* list;
        int32_t kind;
      } kinds[] = {{"oleObjects", 0}, {"controls", 1}};
      for (const auto& k : kinds)
        for (pugi::xml_node e = worksheet.child(k.list).child("mc:AlternateContent"); e;
             e = e.next_sibling("mc:AlternateContent")) {
          // Starts as zeros, so a position left unset fails the check below instead of passing as
          // a cell.
          XlsxOleAnchor anchor = {};
          XlsxReadOleObjectAnchor(e, k.kind, &anchor);
          if (!AnchorInSheet(anchor)) return VK_ERR_FORMAT;
          cells.oleObjects.push_back(anchor);
          sheet->empty = 0;
          // These positions already count from 1, so nothing is added as for drawing anchors.
          extent.Widen(anchor.fromRow, anchor.toRow, anchor.fromColumn, anchor.toColumn);
        }
    }
    if (printArea) {
      // Trimmed again, because drawings and objects may have widened the extent since the used
      // range was cut.
      ApplyPrintAreaLimit(&extent.lastRow, printLastRow);
      ApplyPrintAreaLimit(&extent.lastColumn, printLastColumn);
    }
    // Must be stored before BuildGeometry, which reads the extent from the sheet.
    sheet->contentFirstRow = static_cast<int32_t>(extent.firstRow);
    sheet->contentLastRow = static_cast<int32_t>(extent.lastRow);
    sheet->contentFirstColumn = static_cast<int32_t>(extent.firstColumn);
    sheet->contentLastColumn = static_cast<int32_t>(extent.lastColumn);
    status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status == VK_SUCCESS) status = BuildGeometry(sheet, workbook);
    if (status != VK_SUCCESS) return status;
    // Pictures of one-cell anchors reach as far as their size.
    for (pugi::xml_node a = DrawingChild(drawing, "oneCellAnchor"); a; a = NextDrawingSibling(a)) {
      int64_t c0 = 0, r0 = 0;
      // The result can be ignored: the earlier pass over the same anchors already ended the load
      // for any outside the sheet.
      ReadAnchorCell(DrawingChild(a, "from"), &c0, &r0);
      const pugi::xml_node ext = DrawingChild(a, "ext");
      const int32_t column = static_cast<int32_t>(c0) + 1, row = static_cast<int32_t>(r0) + 1;
      const double cx = ext.attribute("cx").as_double(), cy = ext.attribute("cy").as_double();
      // A missing size reads as 0 and passes. The upper bound keeps the conversion to a 64-bit
      // integer below in range, and the negated test also drops NaN.
      if (!(cx >= 0 && cx < 1e13 && cy >= 0 && cy < 1e13)) continue;
      // Sizes are in EMU, 914400 to the inch, and are rounded to whole pixels: 1000000 at 96 per
      // inch is 104.99, which becomes 105.
      const double right = sheet->geometry.ColumnX(column) + static_cast<int64_t>(cx * workbook->resolutionX / 914400 + 0.5);
      const double bottom = sheet->geometry.RowY(row) + static_cast<int64_t>(cy * workbook->resolutionY / 914400 + 0.5);
      sheet->geometry.ExtendExtent(right, bottom);
    }
    return XlsxCallStatusCallback(workbook->statusCallback);
  } catch (const std::bad_alloc&) {
    // Lack of memory keeps its own status, as callers may treat it differently from other
    // failures; no exception leaves this function.
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
