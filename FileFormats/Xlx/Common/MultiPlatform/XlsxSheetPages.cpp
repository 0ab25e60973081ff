// Merged ranges, page scale and the division of a sheet into pages.
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <vector>
#include <cstdlib>
#include <cstring>

#include "FormulaTypes.h"
#include "SheetPaper.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxView.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "Xlsb/XlsbReader.h"

namespace xlsx_sheet_pages_detail {

// Slack, in pixels, for comparing sums of fractional item sizes with a page size.
constexpr double kPageEpsilon = 1e-5;

// Gives a null handle when there is no tree. Lookups on a null pugixml handle give null handles
// again, so callers chain them without checks.
pugi::xml_node WorksheetOf(const XlsxSheet* sheet) {
  return sheet && sheet->xml ? sheet->xml->document_element() : pugi::xml_node();
}

// Keeps a scale between 10 and 400 percent: 0.05 becomes 0.1 and 5 becomes 4.
double ClampScale(double s) {
  if (!(s > 0.1)) return 0.1;  // NaN too
  return s > 4 ? 4 : s;
}

// The cast drops the fraction, so the half is added away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5); }

// The page and its printable area in pixels: the host's page, or the sheet's
// own paper and margins when the host asks for them (XML and binary sheets).
struct PageArea {
  double pageW, pageH, printableW, printableH;
  // The left and top margins, kept for the frame that ComputePages records for headers and
  // footers.
  double left, top;
};

// Starts from the host's page and margins. When the sheet's own paper is wanted and its set-up is
// at hand, page and margins are replaced together, never mixed.
PageArea PageAreaOf(const XlsxSheet* sheet, const XlsxWorkbook* workbook, const XlsbPageSetup* binarySetup) {
  PageArea a{workbook->pageWidthPx, workbook->pageHeightPx, 0, 0, 0, 0};
  double left = workbook->marginLeftPx, right = workbook->marginRightPx;
  double top = workbook->marginTopPx, bottom = workbook->marginBottomPx;
  // Paper sizes are in inches and resolutions in pixels per inch: 8.5 inches at 96 give 816
  // pixels.
  auto apply = [&](const SheetPaper& paper) {
    const double rx = workbook->resolutionX, ry = workbook->resolutionY;
    a.pageW = paper.width * rx;
    a.pageH = paper.height * ry;
    left = paper.left * rx;
    right = paper.right * rx;
    top = paper.top * ry;
    bottom = paper.bottom * ry;
  };
  const pugi::xml_node worksheet = WorksheetOf(sheet);
  if (workbook->sheetPaper && sheet->xlsbTable && binarySetup) {
    const XlsbPageSetup& setup = *binarySetup;
    apply(SheetPaper_Make(setup.paperSize, setup.landscape != 0, setup.margins[0], setup.margins[1], setup.margins[2],
                          setup.margins[3]));
  } else if (workbook->sheetPaper && worksheet) {
    // Either element may be absent; the null handles then yield the defaults passed here, portrait
    // included.
    const pugi::xml_node setup = worksheet.child("pageSetup"), margins = worksheet.child("pageMargins");
    apply(SheetPaper_Make(
        setup.attribute("paperSize").as_int(1), std::strcmp(setup.attribute("orientation").as_string(), "landscape") == 0,
        margins.attribute("left").as_double(0.7), margins.attribute("right").as_double(0.7),
        margins.attribute("top").as_double(0.75), margins.attribute("bottom").as_double(0.75)));
  }
  a.left = left;
  a.top = top;
  // Whole pixels: 816 less two margins of 67.2 is 681.6, which becomes 682. Large margins can make
  // this zero or negative, which ComputePages refuses before it divides by it.
  a.printableW = static_cast<int32_t>(a.pageW - (left + right) + 0.5);
  a.printableH = static_cast<int32_t>(a.pageH - (top + bottom) + 0.5);
  return a;
}

// One page's extent along one axis, in whole pixels of the sheet.
struct PageBreak {
  int32_t size, start;
};

// Breaks of a page size over item sizes, grown one entry at a time.
struct PageBreakList {
  PageBreak* items = nullptr;
  int32_t count = 0, capacity = 0;
  // The accumulator is the size gathered for the page still open; total is the unrounded end of
  // the last page closed.
  double accumulator = 0, total = 0;
  int32_t start = 0;
  // The first failure sticks and turns later Emit calls into no-ops, so callers may check it once
  // after their loop.
  int status = VK_SUCCESS;

  // The list owns its buffer, so it is passed by reference; a copy would free the same buffer
  // again.
  ~PageBreakList() {
    if (items) V_LocalFree(items, VK_SRC);
  }
  void Emit(double size) {
    if (status != VK_SUCCESS) return;
    if (count == capacity) {
      if (count >= kXlsxMaxPagesPerSheet) {
        status = VK_ERR_INVALID_PARAMETER;
        return;
      }
      const int32_t grown = capacity ? capacity + 1 : 1;
      if (XlsxGrowBuffer(reinterpret_cast<void**>(&items), sizeof(PageBreak), capacity, grown) != VK_SUCCESS) {
        status = VK_ERR_NO_MEMORY;
        return;
      }
      capacity = grown;
    }
    // Each start comes from the unrounded total, so rounding errors do not add up: pages of 100.4
    // start at 0, 100, 201 and 301.
    items[count++] = {RoundHalfAway(size), start};
    total += size;
    start = RoundHalfAway(total);
  }
  // Breaks from position x of the sheet on.
  void StartAt(int32_t x) {
    // Both values must move, since the next start is computed from the total. Call it before the
    // first page is added.
    start = x;
    total = x;
  }
  // Puts an item on the open page or closes that page first. With a page of 100, items of 60, 30
  // and 20 close a page of 90 and leave 20 on the next.
  void Add(double item, double page) {
    if (accumulator < kPageEpsilon && item >= page - kPageEpsilon) {
      // An item as large as the page or larger, met on an empty page, becomes a page of its own
      // size and is not cut.
      Emit(item);
    } else if (std::fabs(accumulator - page) < kPageEpsilon || accumulator + item > page + kPageEpsilon) {
      // The tolerance keeps a scaled sheet that fits exactly on its page.
      Emit(accumulator);
      // The item that did not fit opens the next page.
      accumulator = item;
    } else {
      accumulator += item;
    }
  }
  // A manual break: the next item starts a page.
  void Break() {
    // A break right after a page was closed finds nothing gathered and so adds no empty page.
    if (accumulator > 0) Emit(accumulator);
    accumulator = 0;
  }
  void Finish(double page) {
    // The last page takes the full page size: 30 pixels left over on a page of 100 give a page of
    // 100. After a Break nothing is left, and no page is added.
    if (accumulator > 0) Emit(page);
  }
  int32_t Sum() const {
    // Summed in 64 bits and capped, since many large pages can exceed the 32-bit range.
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += items[i].size;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  }
};

// The break holding position x, or -1 outside them all.
}  // namespace xlsx_sheet_pages_detail

// Computes where the repeated title rows and columns lie, in the geometry's current units, so it
// has to follow the scaling. Title ranges are 1-based first and last numbers; a range that is
// unset or reversed leaves its band as constructed.
PrintTitleBands PrintTitleBandsOf(const XlsxSheet* sheet) {
  using xlsx_sheet_pages_detail::RoundHalfAway;
  PrintTitleBands bands;
  if (!sheet) return bands;
  const XlsxSheetGeometry& g = sheet->geometry;
  const int32_t* rows = sheet->titleRows;
  const int32_t* columns = sheet->titleColumns;
  if (rows[0] >= 1 && rows[1] >= rows[0]) {
    bands.y = RoundHalfAway(g.RowY(rows[0]));
    // Both edges are rounded before subtracting, so the band ends on the same pixel as its last
    // row: edges of 20.4 and 40.6 give 20 and 41, a height of 21.
    bands.height = RoundHalfAway(g.RowY(rows[1]) + g.RowHeight(rows[1])) - bands.y;
    if (bands.height < 0) bands.height = 0;
  }
  if (columns[0] >= 1 && columns[1] >= columns[0]) {
    bands.x = RoundHalfAway(g.ColumnX(columns[0]));
    bands.width = RoundHalfAway(g.ColumnX(columns[1]) + g.ColumnWidth(columns[1])) - bands.x;
    if (bands.width < 0) bands.width = 0;
  }
  return bands;
}

namespace xlsx_sheet_pages_detail {

// A binary search for the last page starting at or before x, which relies on ascending starts.
// With pages 0 to 100 and 100 to 200, x = 150 gives 1 and x = 200 gives -1.
int32_t BreakAt(const PageBreakList& list, double x) {
  int32_t low = 0, high = list.count - 1, found = -1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    if (list.items[mid].start <= x) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (found >= 0 && x >= static_cast<double>(list.items[found].start) + list.items[found].size) return -1;
  return found;
}

// Which pages of the grid of breaks show something: a value, a border, a
// drawing or an object. A spreadsheet prints no others.
struct PageMarks {
  // References only: the geometry and both lists must outlive this object, and the lists must not
  // grow meanwhile, because the marks are sized from their counts.
  const XlsxSheetGeometry& g;
  const PageBreakList& columns;
  const PageBreakList& rows;
  // One byte of 0 or 1 for each page, a row of pages after another: page row j, page column i is
  // at j * columns.count + i.
  std::vector<uint8_t> marked;
  // The page span of each single column and of the last single row, found
  // once: a sheet's cells share a few columns and come row by row.
  std::vector<int32_t> columnSpans;  // first and last page column, kUnknown before
  // No cell has row -1, so the first cell fills the row span.
  int64_t spanRow = -1;
  int32_t rowSpan[2] = {0, -1};
  // Must stay negative: a computed span's first page is 0 or more, so the two cannot be confused.
  static constexpr int32_t kUnknown = -3;

  PageMarks(const XlsxSheetGeometry& geometry, const PageBreakList& c, const PageBreakList& r)
      : g(geometry), columns(c), rows(r), marked(static_cast<size_t>(c.count) * static_cast<size_t>(r.count), 0) {}
  // Drawing anchors bring numbers straight from the file, so they are clamped in 64 bits before
  // being narrowed.
  static int32_t ClampColumn(int64_t c) { return static_cast<int32_t>(c < 1 ? 1 : (c > kXlsxMaxColumns ? kXlsxMaxColumns : c)); }
  static int32_t ClampRow(int64_t r) { return static_cast<int32_t>(r < 1 ? 1 : (r > kXlsxMaxRows ? kXlsxMaxRows : r)); }
  // The breaks (first, last) that pixels [from, to) reach; last below first
  // when the span is empty (hidden lines) or on no page.
  static void SpanOf(const PageBreakList& breaks, double from, double to, int32_t span[2]) {
    span[0] = 0;
    span[1] = -1;
    if (!(to > from)) return;
    // The end is exclusive, hence the 1: pixels 60 to 100 on pages of 100 reach page 0 only, not
    // the page starting at 100.
    int32_t first = BreakAt(breaks, from), last = BreakAt(breaks, to - 1);
    // A span starting before the first page is cut to page 0; one starting past the last page gets
    // the page count, which is above any last index, so it is empty. Reading the first entry
    // requires a non-empty list.
    if (first < 0) first = from < breaks.items[0].start ? 0 : breaks.count;
    if (last < 0) last = to - 1 < breaks.items[0].start ? -1 : breaks.count - 1;
    span[0] = first;
    span[1] = last;
  }
  void ColumnSpan(int64_t c1, int64_t c2, int32_t span[2]) const {
    SpanOf(columns, g.ColumnX(ClampColumn(c1)), g.ColumnX(ClampColumn(c2)) + g.ColumnWidth(ClampColumn(c2)), span);
  }
  void RowSpan(int64_t r1, int64_t r2, int32_t span[2]) const {
    SpanOf(rows, g.RowY(ClampRow(r1)), g.RowY(ClampRow(r2)) + g.RowHeight(ClampRow(r2)), span);
  }
  // An empty span has its last index below its first, so the loops do nothing and callers need no
  // check.
  void Fill(const int32_t across[2], const int32_t down[2]) {
    for (int32_t j = down[0]; j <= down[1]; ++j)
      for (int32_t i = across[0]; i <= across[1]; ++i) marked[static_cast<size_t>(j) * columns.count + i] = 1;
  }
  // Cells (1-based) from column c1, row r1 to c2, r2.
  void Mark(int64_t c1, int64_t r1, int64_t c2, int64_t r2) {
    int32_t across[2], down[2];
    ColumnSpan(c1, c2, across);
    RowSpan(r1, r2, down);
    Fill(across, down);
  }
  // One cell, as Mark(column, row, column, row).
  void MarkCell(uint32_t column, uint32_t row) {
    // Each column has two entries: column 5 uses 10 and 11, so at least 12 are needed. Resizing
    // may move the storage, so the pointer is taken afterwards.
    if (column >= columnSpans.size() / 2) columnSpans.resize((static_cast<size_t>(column) + 1) * 2, kUnknown);
    int32_t* across = &columnSpans[static_cast<size_t>(column) * 2];
    if (across[0] == kUnknown) ColumnSpan(column, column, across);
    // Only the latest row is remembered, which is enough while cells arrive row by row; another
    // order costs time but gives the same marks.
    if (spanRow != row) {
      RowSpan(row, row, rowSpan);
      spanRow = row;
    }
    Fill(across, rowSpan);
  }
};

// Marks the pages reached by cells, then by drawing anchors, then by embedded objects.
void MarkContent(const XlsxSheet* sheet, const XlsxWorkbook* workbook, PageMarks* marks) {
  if (!sheet->cells) return;
  for (const XlsxCell* cell : sheet->cells->list) {
    if (!cell || cell->placeholder) continue;
    // A cell without a value still prints when its border shows.
    const bool border = workbook->styles && workbook->styles->HasVisibleBorder(cell->style);
    if (cell->noValue && !border) continue;
    int64_t c2 = cell->column, r2 = cell->row;
    const int32_t mergedIndex = XlsxCell_MergedIndex(cell);
    // A merged cell counts for its whole range, so a page holding only the range's far part is
    // kept too.
    if (mergedIndex >= 0 && mergedIndex < sheet->mergedRangeCount && sheet->mergedRanges) {
      c2 = sheet->mergedRanges[mergedIndex].lastColumn;
      r2 = sheet->mergedRanges[mergedIndex].lastRow;
    }
    // Single cells take the cached path. The maxima in the other branch keep a range from ending
    // before its own cell.
    if (c2 <= cell->column && r2 <= cell->row) marks->MarkCell(cell->column, cell->row);
    else marks->Mark(cell->column, cell->row, std::max<int64_t>(c2, cell->column), std::max<int64_t>(r2, cell->row));
  }
  for (pugi::xml_node_struct* raw : sheet->cells->anchors) {
    pugi::xml_node a(raw);
    // An anchor wrapped in alternate content is read from the first child of its choice.
    if (a.child("mc:Choice")) a = a.child("mc:Choice").first_child();
    auto corner = [&](const char* name, int64_t* c, int64_t* r) {
      char prefixed[16];
      // pugixml compares names literally, prefix included, so both the prefixed and the bare
      // spelling are tried.
      std::snprintf(prefixed, sizeof prefixed, "xdr:%s", name);
      pugi::xml_node n = a.child(prefixed);
      if (!n) n = a.child(name);
      // Anchor numbers count from 0 and the marks from 1, so 1 is added below; a missing number
      // thus becomes the first column or row.
      pugi::xml_node col = n.child("xdr:col"), row = n.child("xdr:row");
      if (!col) col = n.child("col");
      if (!row) row = n.child("row");
      *c = col.text().as_llong() + 1;
      *r = row.text().as_llong() + 1;
      return static_cast<bool>(n);
    };
    int64_t c1 = 1, r1 = 1, c2, r2;
    corner("from", &c1, &r1);
    // An anchor without an end corner marks just the cell it starts in.
    if (!corner("to", &c2, &r2)) {
      c2 = c1;
      r2 = r1;
    }
    marks->Mark(c1, r1, c2, r2);
  }
  for (const XlsxOleAnchor& o : sheet->cells->oleObjects) marks->Mark(o.fromColumn, o.fromRow, o.toColumn, o.toRow);
}

// The rows (or columns) after which the sheet's page set-up breaks a page,
// sorted: the ids of rowBreaks (colBreaks) brk elements.
std::vector<int32_t> ManualBreaks(const XlsxSheet* sheet, const char* list) {
  std::vector<int32_t> ids;
  for (pugi::xml_node brk = WorksheetOf(sheet).child(list).child("brk"); brk; brk = brk.next_sibling("brk")) {
    // A break without an id reads as -1 and is dropped by the next test, which also limits how
    // many are kept.
    const long long id = brk.attribute("id").as_llong(-1);
    if (id >= 1 && id < kXlsxMaxRows && ids.size() < static_cast<size_t>(kXlsxMaxPagesPerSheet))
      ids.push_back(static_cast<int32_t>(id));
  }
  // BreaksBefore searches by halves and needs this order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A break's id is the row or column it follows: id 10 starts a new page at item 11.
bool BreaksBefore(const std::vector<int32_t>& breaks, int32_t item) {
  return std::binary_search(breaks.begin(), breaks.end(), item - 1);
}

// A count out of range leaves the old pages in place. Otherwise they are freed and the count
// zeroed first, so a failed allocation leaves no pages rather than a stale count.
int AllocatePages(XlsxSheet* sheet, int64_t count) {
  if (count < 1 || count > kXlsxMaxPagesPerSheet) return VK_ERR_INVALID_PARAMETER;
  if (sheet->pages) V_LocalFree(sheet->pages, VK_SRC);
  sheet->pageCount = 0;
  sheet->pages =
      static_cast<XlsxPageRect*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsxPageRect), VK_SRC));
  if (!sheet->pages) return VK_ERR_NO_MEMORY;
  sheet->pageCount = static_cast<int32_t>(count);
  return VK_SUCCESS;
}

// The page starts at 0, 0; a caller wanting another origin sets it afterwards.
int OnePage(XlsxSheet* sheet, double width, double height) {
  const int status = AllocatePages(sheet, 1);
  if (status != VK_SUCCESS) return status;
  sheet->pages[0] = {static_cast<int32_t>(width), static_cast<int32_t>(height), 0, 0};
  return VK_SUCCESS;
}

}  // namespace xlsx_sheet_pages_detail

// Sizes the array from the mergeCell elements in one pass and fills it in a second. Binary sheets
// take their own reader.
int XlsxSheet::ReadMergedCells(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  using namespace xlsx_sheet_pages_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (sheet->xlsbTable) return XlsbSheet_ReadMergedCells(sheet, workbook);
  const pugi::xml_node merges = WorksheetOf(sheet).child("mergeCells");
  if (!merges) return VK_SUCCESS;
  // The count attribute is only a hint: never more records than children.
  int64_t present = 0;
  for (pugi::xml_node m = merges.child("mergeCell"); m; m = m.next_sibling("mergeCell")) ++present;
  int64_t count = merges.attribute("count") ? merges.attribute("count").as_llong() : present;
  if (count > present) count = present;
  if (count <= 0) return VK_SUCCESS;
  auto* ranges = static_cast<XlsxMergedRange*>(
      V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsxMergedRange), VK_SRC));
  if (!ranges) return VK_ERR_NO_MEMORY;
  int32_t kept = 0;
  // Counts the elements visited, skipped ones included, so a count attribute of 2 beside three
  // elements reads the first two.
  int64_t seen = 0;
  for (pugi::xml_node m = merges.child("mergeCell"); m && seen < count; m = m.next_sibling("mergeCell"), ++seen) {
    // These zeros fail the check below if the parser leaves them unset.
    int32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    XlsxParseRange(m.attribute("ref").as_string(), &r1, &r2, &c1, &c2);
    // A range that names no cell of the sheet cannot be placed.
    if (r1 < 1 || c1 < 1 || r2 > kXlsxMaxRows || c2 > kXlsxMaxColumns) continue;
    XlsxMergedRange& range = ranges[kept++];
    // Open means that no cell of the range has brought a value yet; ApplyMergedRange closes it.
    range.open = 1;
    range.firstRow = static_cast<uint32_t>(r1);
    range.lastRow = static_cast<uint32_t>(r2);
    range.firstColumn = static_cast<uint32_t>(c1);
    range.lastColumn = static_cast<uint32_t>(c2);
  }
  // The old ranges are released only once the new ones are complete, so running out of memory
  // above keeps them.
  if (sheet->mergedRanges) V_LocalFree(sheet->mergedRanges, VK_SRC);
  sheet->mergedRanges = ranges;
  sheet->mergedRangeCount = kept;
  return VK_SUCCESS;
}

int XlsxSheet::IsInMergedRange(const XlsxSheet* sheet, uint32_t column, uint32_t row) {
  if (!sheet) return 0;
  for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) {
    const XlsxMergedRange& r = sheet->mergedRanges[i];
    if (r.firstRow <= row && row <= r.lastRow && r.firstColumn <= column && column <= r.lastColumn) return 1;
  }
  return 0;
}

// Links a cell to the first range holding it and updates the range as well, so the result depends
// on the order in which cells are passed. The range collects the styles of its last column and
// last row.
void XlsxSheet::ApplyMergedRange(XlsxSheet* sheet, XlsxMergedCellState* cell, uint32_t column, uint32_t row) {
  if (!sheet || !cell) return;
  cell->rangeIndex = -1;
  cell->merged = 0;
  cell->range = nullptr;
  for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) {
    XlsxMergedRange& r = sheet->mergedRanges[i];
    if (!(r.firstRow <= row && row <= r.lastRow && r.firstColumn <= column && column <= r.lastColumn)) continue;
    // A later cell of the last column overwrites an earlier one, so the style passed last stays.
    if (column == r.lastColumn) {
      r.rightStyle = cell->style;
      r.rightDifferential = cell->differential;
    }
    if (row == r.lastRow) {
      r.bottomStyle = cell->style;
      r.bottomDifferential = cell->differential;
    }
    if (r.open) {
      if (row == r.firstRow && column == r.firstColumn) {
        const XlsxSheetGeometry& g = sheet->geometry;
        // The size comes from the geometry tables, so they must be built by now. A range reaching
        // past the defined rows or columns gets 0 in that direction.
        cell->height = static_cast<float>(
            g.RowSpanHeight(static_cast<int32_t>(r.firstRow), static_cast<int32_t>(r.lastRow)));
        cell->width = static_cast<float>(
            g.ColumnSpanWidth(static_cast<int32_t>(r.firstColumn), static_cast<int32_t>(r.lastColumn)));
      }
      // The first cell with a value closes the range; after that no cell is given the merged size.
      if (cell->hasValue) r.open = 0;
    }
    cell->rangeIndex = i;
    cell->merged = 1;
    // Points into the sheet's array and is valid until ReadMergedCells replaces it.
    cell->range = &r;
    return;
  }
}

// Reads the tree directly, so the answer ignores the setting that shows hidden columns in the
// geometry. The first element covering the column decides.
int XlsxSheet::IsColumnHiddenInXml(const XlsxSheet* sheet, uint32_t column) {
  const pugi::xml_node cols = xlsx_sheet_pages_detail::WorksheetOf(sheet).child("cols");
  for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
    const unsigned long long min = col.attribute("min").as_ullong(), max = col.attribute("max").as_ullong();
    // An element with a bound past the last column is skipped whole, not cut to the sheet.
    if (min > kXlsxMaxColumns || max > kXlsxMaxColumns) continue;
    if (min <= column && column <= max) return col.attribute("hidden").as_bool() ? 1 : 0;
  }
  return 0;
}

// Chooses the sheet's scale and hands it to the geometry without applying it. Fitting only ever
// sets a scale when the content exceeds the printable area; if neither fitting nor a stored scale
// applies, the sheet keeps the scale it had.
void XlsxSheet::ReadPageSetup(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& setup) {
  using namespace xlsx_sheet_pages_detail;
  if (!sheet || !workbook) return;
  const PageArea area = PageAreaOf(sheet, workbook, &setup);
  const double printableW = area.printableW, printableH = area.printableH;
  // Read before the scale is removed below, so the ratio is right for a geometry not yet scaled,
  // as in Load. Ends of 1364 by 900 on 682 by 900 give the smaller of 0.5 and 1.
  const double endX = sheet->geometry.endX, endY = sheet->geometry.endY;
  bool hasScale = false, fitToPage = false;
  double percent = 0;
  if (sheet->xlsbTable) {
    hasScale = setup.hasScale != 0;
    percent = setup.scalePercent;
    fitToPage = setup.fitToPage != 0;
  } else {
    const pugi::xml_node worksheet = WorksheetOf(sheet);
    const pugi::xml_attribute scaleAttribute = worksheet.child("pageSetup").attribute("scale");
    hasScale = !scaleAttribute.empty();
    percent = scaleAttribute.as_double();
    fitToPage = worksheet.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
  }
  // A sheet set to fit its pages ignores its stored scale, as the
  // spreadsheet prints it (files keep scale="100" beside fitToPage).
  if (fitToPage && !workbook->fitOnePageWide) {
    // The smaller ratio: the larger one would leave the sheet too big to fit.
    if ((endX > printableW || endY > printableH) && endX > 0 && endY > 0)
      sheet->scale = ClampScale(std::fmin(printableW / endX, printableH / endY));
  } else if (hasScale) {
    // 75 percent gives 0.75. A stored 0 means no scaling, where clamping would have made it 0.1.
    const double s = percent / 100.0;
    sheet->scale = s == 0 ? 1 : ClampScale(s);
  }
  // The old factor must be divided out before the field is overwritten, or it could no longer be
  // undone.
  XlsxSheetGeometry::RemoveScale(&sheet->geometry);
  sheet->geometry.scale = sheet->scale;
}

// Outside page mode 2 the sheet's scale is left alone.
int XlsxSheet::ReadPageSetupInPageMode(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& binarySetup) {
  if (workbook && workbook->pageMode == 2) ReadPageSetup(sheet, workbook, binarySetup);
  return VK_SUCCESS;
}

// Fills the page list and used size by one of several routes: one page for an empty sheet, one for
// the whole sheet, one for the first printable area, a uniform grid, or breaks between columns and
// rows. It reads final positions, so scaling and row layout must come first.
int XlsxSheet::ComputePages(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& binarySetup) {
  using namespace xlsx_sheet_pages_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  // A binary sheet's set-up gives the paper, the header and footer and the
  // page order.
  const XlsbPageSetup* setup = sheet->xlsbTable && workbook->sheetPaper ? &binarySetup : nullptr;
  const PageArea area = PageAreaOf(sheet, workbook, setup);
  const double pageW = area.pageW, pageH = area.pageH;
  if (sheet->empty) {
    sheet->usedWidth = static_cast<int32_t>(pageW + 0.5);
    sheet->usedHeight = static_cast<int32_t>(pageH + 0.5);
    return OnePage(sheet, sheet->usedWidth, sheet->usedHeight);
  }
  const XlsxSheetGeometry& g = sheet->geometry;
  // Text running past the last column widens the used area.
  sheet->usedWidth = std::fmax(g.endX, sheet->textExtent);
  sheet->usedHeight = g.endY;
  // Outside the two page modes the sheet is one page, at least 8.5 by 11 inches: 816 by 1056
  // pixels at 96 dots per inch.
  if (workbook->pageMode != 1 && workbook->pageMode != 2) {
    int32_t w = static_cast<int32_t>(sheet->usedWidth + 0.5), h = static_cast<int32_t>(sheet->usedHeight + 0.5);
    if (workbook->resolutionX && static_cast<double>(w) / workbook->resolutionX < 8.5)
      w = static_cast<int32_t>(8.5 * workbook->resolutionX);
    if (workbook->resolutionY && static_cast<double>(h) / workbook->resolutionY < 11)
      h = static_cast<int32_t>(11.0 * workbook->resolutionY);
    return OnePage(sheet, w, h);
  }
  const double printableW = area.printableW, printableH = area.printableH;
  // Cleared first, so a frame from an earlier call does not survive when there is no header or
  // footer now.
  std::memset(sheet->paperFrame, 0, sizeof sheet->paperFrame);
  if (workbook->pageMode == 2 && workbook->sheetPaper) {
    const int read = XlsxSheet_ReadHeaderFooter(sheet, workbook, setup);
    if (read != VK_SUCCESS) return read;
  }
  if (workbook->pageMode == 2 && workbook->sheetPaper && sheet->headerFooter) {
    sheet->paperFrame[0] = RoundHalfAway(area.left);
    sheet->paperFrame[1] = RoundHalfAway(area.top);
    sheet->paperFrame[2] = RoundHalfAway(area.pageW);
    sheet->paperFrame[3] = RoundHalfAway(area.pageH);
  }
  // Margins may eat the whole page; a side below one pixel has no pages.
  if (!(printableW >= 1) || !(printableH >= 1)) return VK_ERR_INVALID_PARAMETER;
  // The order is first column, first row, last column, last row, all 1-based; anything unset or
  // reversed counts as no print area.
  const int32_t* printed = sheet->printArea;
  const bool hasArea = printed[0] >= 1 && printed[1] >= 1 && printed[2] >= printed[0] && printed[3] >= printed[1];
  if (workbook->pageMode == 1) {
    if (!hasArea) return OnePage(sheet, printableW, printableH);
    // The print area from its first cell, no larger than the printable area.
    const double x = g.ColumnX(printed[0]), y = g.RowY(printed[1]);
    const double w = g.ColumnX(printed[2]) + g.ColumnWidth(printed[2]) - x, h = g.RowY(printed[3]) + g.RowHeight(printed[3]) - y;
    const int status = OnePage(sheet, std::fmin(w > 1 ? w : 1, printableW), std::fmin(h > 1 ? h : 1, printableH));
    if (status == VK_SUCCESS) {
      sheet->pages[0].x = RoundHalfAway(x);
      sheet->pages[0].y = RoundHalfAway(y);
    }
    return status;
  }

  // Rounded before dividing, so a used height of 900.3 on pages of 900 makes one page instead of
  // two.
  const double usedW = RoundHalfAway(sheet->usedWidth), usedH = RoundHalfAway(sheet->usedHeight);
  const double pageP = workbook->fitOnePageWide ? (usedW > 0 ? usedW : 1) : printableW;
  // A started page counts whole: 2000 pixels on pages of 900 need 3.
  const int64_t pageRows = usedH > printableH ? static_cast<int64_t>(std::ceil(usedH / printableH)) : 1;
  const int64_t pageColumns = usedW > pageP ? static_cast<int64_t>(std::ceil(usedW / pageP)) : 1;
  // 1 down, then over: a sheet printed on its own paper takes its own page
  // order (down first unless it says otherwise, as spreadsheets print).
  int order = workbook->pageOrder ? 1 : 0;
  if (workbook->pageMode == 2 && setup) {
    order = setup->overThenDown ? 0 : 1;
  } else if (workbook->pageMode == 2 && workbook->sheetPaper) {
    const pugi::xml_node setup = WorksheetOf(sheet).child("pageSetup");
    order = std::strcmp(setup.attribute("pageOrder").as_string(), "overThenDown") == 0 ? 0 : 1;
  }
  // The grid has equal pages over the used area, blank ones included; print area, manual breaks
  // and titles play no part in it.
  if (workbook->pageGrid) {
    if (pageRows * pageColumns > kXlsxMaxPagesPerSheet) return VK_ERR_INVALID_PARAMETER;
    const int status = AllocatePages(sheet, pageRows * pageColumns);
    if (status != VK_SUCCESS) return status;
    sheet->usedHeight = static_cast<double>(pageRows) * printableH;
    sheet->usedWidth = static_cast<double>(pageColumns) * pageP;
    int32_t n = 0;
    // With order 1 the outer loop runs over page columns, so the first column of pages is listed
    // from top to bottom before the second.
    for (int64_t outer = 0; outer < (order ? pageColumns : pageRows); ++outer)
      for (int64_t inner = 0; inner < (order ? pageRows : pageColumns); ++inner) {
        const int64_t i = order ? inner : outer, j = order ? outer : inner;
        sheet->pages[n++] = {static_cast<int32_t>(pageP), static_cast<int32_t>(printableH),
                             static_cast<int32_t>(j * static_cast<int64_t>(pageP)),
                             static_cast<int32_t>(i * static_cast<int64_t>(printableH))};
      }
    return VK_SUCCESS;
  }

  // The pages begin at the content's first column and row, as a spreadsheet
  // prints its used area: a sheet of one cell at XFD30 is one page that
  // shows it (the same as before for content from A1).
  // A print area is the part that prints, cut by the page and by the
  // sheet's manual breaks.
  const int32_t first = hasArea ? printed[0] : (sheet->contentFirstColumn > 0 ? sheet->contentFirstColumn : 1);
  const int32_t firstRow = hasArea ? printed[1] : (sheet->contentFirstRow > 0 ? sheet->contentFirstRow : 1);
  const std::vector<int32_t> rowBreaks = ManualBreaks(sheet, "rowBreaks");
  const std::vector<int32_t> columnBreaks = ManualBreaks(sheet, "colBreaks");
  PageBreakList columns, rows;
  // From here on positions are counted from the sheet's origin, so content starting further in
  // gives its first page a non-zero start.
  columns.StartAt(first > 1 ? RoundHalfAway(g.ColumnX(first)) : 0);
  rows.StartAt(firstRow > 1 ? RoundHalfAway(g.RowY(firstRow)) : 0);
  // A page that starts past the print titles shows them first: its own
  // cells get the room they leave.
  const PrintTitleBands titles = PrintTitleBandsOf(sheet);
  // A page starting after the last title column loses the titles' width: 682 less 50 leaves 632.
  // Earlier pages hold the titles in place. At least one pixel stays, so the room never becomes
  // zero or negative.
  auto columnRoom = [&](int32_t start) {
    return titles.width > 0 && start > sheet->titleColumns[1] ? std::fmax(1.0, pageP - titles.width) : pageP;
  };
  auto rowRoom = [&](int32_t start) {
    return titles.height > 0 && start > sheet->titleRows[1] ? std::fmax(1.0, printableH - titles.height) : printableH;
  };
  const double areaRight = hasArea ? RoundHalfAway(g.ColumnX(printed[2]) + g.ColumnWidth(printed[2])) : usedW;
  const double contentW = areaRight - columns.start;
  const double firstRoom = columnRoom(first);
  if (workbook->fitOnePageWide || (columnBreaks.empty() && contentW <= firstRoom)) {
    // A print area's page ends with the area; otherwise the page takes all the room there is.
    columns.Emit(hasArea && !workbook->fitOnePageWide ? contentW : firstRoom);
  } else if (columnBreaks.empty() && contentW <= 1.3 * firstRoom && titles.width <= 0) {
    // Content up to 30 percent too wide stays on one wider page, so a printable width of 682
    // accepts up to 886 pixels.
    columns.Emit(contentW);
  } else {
    double sum = 0;
    int32_t pageStart = first;
    // Runs until the widths cover the content, past the defined columns if need be, where
    // ColumnWidth gives the default.
    for (int32_t c = first; c <= kXlsxMaxColumns && sum < contentW && columns.status == VK_SUCCESS; ++c) {
      const double width = g.ColumnWidth(c);
      sum += width;
      // The open page is closed before this column is added, so the column starts the new one.
      if (c > first && BreaksBefore(columnBreaks, c)) {
        columns.Break();
        pageStart = c;
      }
      const int32_t before = columns.count;
      columns.Add(width, columnRoom(pageStart));
      // When Add closed a page, a non-zero accumulator means column c opened the next one; zero
      // means nothing is pending, so the next page starts at c + 1. The room for titles depends on
      // this number.
      if (columns.count > before) pageStart = columns.accumulator > 0 ? c : c + 1;
    }
    // Closes the last page at the area's edge, which leaves Finish nothing to pad.
    if (hasArea) columns.Break();
    columns.Finish(columnRoom(pageStart));
  }
  const int32_t contentLast = hasArea ? printed[3] : sheet->contentLastRow;
  const int32_t lastRow = contentLast < kXlsxMaxRows ? contentLast : kXlsxMaxRows;
  int32_t pageStart = firstRow;
  // Rows follow the same steps as columns. If the last content row lies before the first, no page
  // is made and the empty case below applies.
  for (int32_t r = firstRow; r <= lastRow && rows.status == VK_SUCCESS; ++r) {
    if (r > firstRow && BreaksBefore(rowBreaks, r)) {
      rows.Break();
      pageStart = r;
    }
    const int32_t before = rows.count;
    rows.Add(g.RowHeight(r), rowRoom(pageStart));
    if (rows.count > before) pageStart = rows.accumulator > 0 ? r : r + 1;
  }
  if (hasArea) rows.Break();
  rows.Finish(rowRoom(pageStart));
  if (columns.status != VK_SUCCESS) return columns.status;
  if (rows.status != VK_SUCCESS) return rows.status;
  sheet->usedWidth = columns.Sum();
  sheet->usedHeight = rows.Sum();
  const int64_t count = static_cast<int64_t>(columns.count) * rows.count;
  // No pages is a valid result. Returning here also guarantees that both lists have a first entry,
  // which PageMarks reads.
  if (count == 0) {
    if (sheet->pages) V_LocalFree(sheet->pages, VK_SRC);
    sheet->pages = nullptr;
    sheet->pageCount = 0;
    return VK_SUCCESS;
  }
  PageMarks marks(g, columns, rows);
  int64_t shown = 0;
  // Binary sheets keep every page: their cells are placed otherwise.
  if (!sheet->xlsbTable) {
    MarkContent(sheet, workbook, &marks);
    for (uint8_t m : marks.marked) shown += m;
  }
  // A sheet whose content lies on no page keeps them all.
  const bool every = shown == 0;
  // Exactly as many entries as the loop below writes.
  const int status = AllocatePages(sheet, every ? count : shown);
  if (status != VK_SUCCESS) return status;
  int32_t n = 0;
  for (int32_t outer = 0; outer < (order ? columns.count : rows.count); ++outer)
    for (int32_t inner = 0; inner < (order ? rows.count : columns.count); ++inner) {
      // Turns the loop counters into page row and page column, the order in which the marks are
      // indexed.
      const int32_t r = order ? inner : outer, c = order ? outer : inner;
      if (!every && !marks.marked[static_cast<size_t>(r) * columns.count + c]) continue;
      const PageBreak& rowBreak = rows.items[r];
      const PageBreak& columnBreak = columns.items[c];
      sheet->pages[n++] = {columnBreak.size, rowBreak.size, columnBreak.start, rowBreak.start};
    }
  return VK_SUCCESS;
}
