// A sheet model built in the test for the XLS cell painters, painted into a
// bitmap through an engine that writes down the calls.
#ifndef VK_XLS_TESTS_XLSVIWER_MODEL_H
#define VK_XLS_TESTS_XLSVIWER_MODEL_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "Common/XlsViwer.h"
#include "RecordingEngine.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"

// Adds polylines, rectangles and clips to the recorded calls.
class XlsPaintRecorder : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  int32_t DrawLines(vkdrw::Pen* p, const vkdrw::PointD* pts, int32_t n) override {
    std::string s = "polyline " + std::to_string(n);
    for (int32_t i = 0; i < n; ++i) s += " " + Num(pts[i].x) + "," + Num(pts[i].y);
    calls.push_back(s);
    return RecordingEngine::DrawLines(p, pts, n);
  }
  int32_t DrawLine(vkdrw::Pen* p, double x1, double y1, double x2, double y2) override {
    calls.push_back("line " + Num(x1) + "," + Num(y1) + " " + Num(x2) + "," + Num(y2));
    return RecordingEngine::DrawLine(p, x1, y1, x2, y2);
  }
  int32_t DrawRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    // The suffixes tell an outlined rectangle from a filled one, so a test can match on them.
    calls.push_back("rect " + Num(x) + "," + Num(y) + " " + Num(w) + "x" + Num(h) + (p ? " pen" : "") +
                    (b ? " brush" : ""));
    return RecordingEngine::DrawRectangle(p, b, x, y, w, h);
  }
  int32_t SetClipRect(const vkdrw::RectD* r, int32_t m) override {
    // Reads the rectangle without a null check, and leaves the combine mode out of the text.
    calls.push_back("clip " + Num(r->x) + "," + Num(r->y) + " " + Num(r->width) + "x" + Num(r->height));
    return RecordingEngine::SetClipRect(r, m);
  }
  // Whole numbers come out without a decimal point, 20.0 as "20", but only six significant digits
  // are kept.
  static std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
};

// Line lists freed on every path out of a test.
struct XlsLinesHolder : XlsTextLines {
  ~XlsLinesHolder() { XlsTextLines_Free(this); }
};

// The vectors own the data, and the XLS structs only borrow pointers into them. A test fills the
// vectors, calls Publish, then MakeEngine, and paints through engine. Growing a vector after
// Publish can move its memory, so Publish must then run again.
struct XlsViwerModel {
  XlsWorkbook workbook;
  XlsGlobals globals;
  XlsSheet sheet;
  XlsSheetGeometry geometry;
  XlsSharedStrings strings;
  std::vector<XlsFont> fonts;
  std::vector<XlsXf> xfs;
  std::vector<XlsCell> cells;
  std::vector<XlsMergedRange> merged;
  std::vector<XlsCellRange> cellRanges;
  std::vector<XlsGeometryRow> rows;
  std::vector<XlsGeometryColumn> columns;
  std::vector<XlsSharedString> entries;
  std::vector<XlsTable> tables;
  std::vector<XlsPivotView> pivots;
  // A deque keeps earlier elements in place when it grows. The shared strings point into these
  // texts, and a short string held in a vector would move with its object.
  std::deque<std::string> texts;
  std::deque<std::vector<uint8_t>> runBytes;
  BITMAPHANDLE bitmap{};
  bool madeBitmap = false;
  vkdrw::Engine* real = nullptr;
  XlsPaintRecorder* engine = nullptr;

  // Rows and columns are laid end to end: by default row 3 starts at 60, and the sheet measures
  // 512 x 240. One default font and one default format exist from the start, so index 0 is valid
  // for both.
  explicit XlsViwerModel(int32_t rowCount = 12, int32_t columnCount = 8, double columnWidth = 64,
                         double rowHeight = 20) {
    fonts.resize(1);
    xfs.resize(1);
    rows.resize(static_cast<size_t>(rowCount));
    columns.resize(static_cast<size_t>(columnCount));
    for (int32_t r = 0; r < rowCount; ++r) rows[r] = {r * rowHeight, rowHeight, 0, 0, 0, -1};
    for (int32_t c = 0; c < columnCount; ++c) columns[c] = {c * columnWidth, columnWidth, 0};
    geometry.defaultColumnPixels = columnWidth;
    geometry.defaultRowPixels = rowHeight;
    sheet.backgroundColour = -1;
    workbook.bofYear = 2003;
    workbook.gridColour = 0xFFC0C0C0u;
  }
  ~XlsViwerModel() {
    if (globals.tableStyles) {
      XlsTableStyles_Free(globals.tableStyles);
      delete globals.tableStyles;
    }
    // The recorder goes before the engine it wraps, and that engine before the bitmap it draws on.
    delete engine;
    if (real) V_Drw_Destroy(real);
    if (madeBitmap) V_FreeBitmap(&bitmap);
    sheet.cellTexts.Free();
    // Drops the pointers into the vectors and the geometry before those members are destroyed; the
    // cell texts have to be freed first, while the sheet still holds them.
    sheet = XlsSheet();
    globals.fonts = nullptr;
    globals.xfs = nullptr;
    strings.entries = nullptr;
  }
  XlsViwerModel(const XlsViwerModel&) = delete;
  XlsViwerModel& operator=(const XlsViwerModel&) = delete;

  double ColumnX(int32_t c) const { return columns[c].x; }
  double RowY(int32_t r) const { return rows[r].y; }

  // Without text the cell is blank, even if a number is passed; text alone makes a label, and text
  // with a number makes a number cell shown as that text. The reference is valid only until the
  // next cell is added, as the vector may move.
  XlsCell& Add(int32_t row, int32_t column, const char* text, int32_t xf = 0, double number = NAN) {
    XlsCell c;
    c.row = row;
    c.column = column;
    c.xfIndex = xf;
    c.value = number;
    if (text) {
      c.textAt = sheet.cellTexts.Add(text, std::strlen(text));
      c.kind = std::isnan(number) ? kXlsCellLabel : kXlsCellNumber;
    } else {
      c.kind = kXlsCellBlank;
      c.blank = 1;
    }
    // Position, width and height come from the geometry's row and column.
    c.placement = kXlsCellPlaced;
    cells.push_back(c);
    return cells.back();
  }
  // A shared-string cell with runs of {position, font} pairs.
  XlsCell& AddShared(int32_t row, int32_t column, const char* text, std::vector<uint16_t> runs, int32_t xf = 0) {
    // Each run takes four bytes, two 16-bit values with the low byte first, so {3, 1} is stored as
    // 03 00 01 00. An odd value at the end is not counted as a run.
    XlsSharedString e;
    texts.emplace_back(text);
    e.text = &texts.back()[0];
    std::vector<uint8_t> bytes;
    for (uint16_t v : runs) {
      bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    runBytes.push_back(bytes);
    e.runCount = static_cast<uint16_t>(runs.size() / 2);
    // Taken from the copy kept in runBytes, not from the local vector, which is gone when the
    // method returns.
    e.runs = runBytes.back().empty() ? nullptr : runBytes.back().data();
    entries.push_back(e);
    XlsCell& c = Add(row, column, text, xf);
    c.textAt = 0;
    c.kind = kXlsCellShared;
    // The entry was pushed above, so its index is the last one.
    XlsCellSetSharedString(&c, static_cast<int32_t>(entries.size() - 1));
    return c;
  }
  // Puts cell (an index into cells) in merged range (an index into merged,
  // which may name no range).
  void Merge(size_t cell, int32_t range) {
    cells[cell].inRange = 1;
    cellRanges.push_back({static_cast<int32_t>(cell), range});
  }
  // Needs at least one cell, since the index would wrap round on an empty list.
  void MergeLast(int32_t range) { Merge(cells.size() - 1, range); }
  XlsXf& Xf(int32_t index) {
    // Grows the list with default formats up to index. A later call with a higher index can move
    // the list and invalidate references returned earlier.
    if (static_cast<int32_t>(xfs.size()) <= index) xfs.resize(static_cast<size_t>(index) + 1);
    return xfs[index];
  }

  // Points every model pointer at the vectors and prepares the sheet.
  void Publish(bool prepare = true) {
    globals.fonts = fonts.data();
    globals.fontCount = static_cast<int32_t>(fonts.size());
    globals.xfs = xfs.data();
    globals.xfCount = static_cast<int32_t>(xfs.size());
    strings.entries = entries.data();
    strings.unique = strings.total = static_cast<int32_t>(entries.size());
    geometry.rows = rows.data();
    geometry.columns = columns.data();
    geometry.rowCount = static_cast<int32_t>(rows.size());
    geometry.columnCount = static_cast<int32_t>(columns.size());
    // Takes the last column as the rightmost one: 7 x 64 + 64 = 512 by default. The total height
    // relies on the row order in the same way.
    geometry.totalWidth = columns.empty() ? 0 : columns.back().x + columns.back().width;
    geometry.totalHeight = rows.empty() ? 0 : rows.back().y + rows.back().height;
    geometry.valid = 1;
    sheet.cells = cells.data();
    sheet.cellCount = static_cast<int32_t>(cells.size());
    sheet.merged = merged.empty() ? nullptr : merged.data();
    sheet.mergedCount = static_cast<int32_t>(merged.size());
    // Puts the pairs in ascending cell order, whatever order the Merge calls came in.
    std::sort(cellRanges.begin(), cellRanges.end(),
              [](const XlsCellRange& a, const XlsCellRange& b) { return a.cell < b.cell; });
    sheet.cellRanges = cellRanges.empty() ? nullptr : cellRanges.data();
    sheet.cellRangeCount = static_cast<int32_t>(cellRanges.size());
    sheet.tables = tables.empty() ? nullptr : tables.data();
    sheet.tableCount = static_cast<int32_t>(tables.size());
    sheet.pivotViews = pivots.empty() ? nullptr : pivots.data();
    sheet.pivotCount = static_cast<int32_t>(pivots.size());
    sheet.geometry = &geometry;
    sheet.width = geometry.totalWidth;
    sheet.height = geometry.totalHeight;
    workbook.globals = &globals;
    workbook.sharedStrings = &strings;
    workbook.sheets = &sheet;
    workbook.sheetCount = 1;
    workbook.currentSheet = 0;
    workbook.viewRegion[0] = 0;
    workbook.viewRegion[1] = 0;
    workbook.viewRegion[2] = geometry.totalWidth;
    workbook.viewRegion[3] = geometry.totalHeight;
    // Comes last because preparing works on the pointers and counts set above; passing false
    // leaves the sheet unprepared.
    if (prepare) XlsView_PrepareSheet(&workbook, &sheet);
  }

  // A white page of the sheet's size behind a recording engine.
  bool MakeEngine() {
    // Uses the totals that Publish sets, so it must run after it. The extra pixel leaves room for
    // lines on the right and bottom edges: 512 x 240 gives a 513 x 241 page.
    const int32_t w = static_cast<int32_t>(geometry.totalWidth) + 1, h = static_cast<int32_t>(geometry.totalHeight) + 1;
    if (V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24, 1, nullptr, 1, nullptr, 0) != 1)
      return false;
    // Set before the engine is created, so that the destructor frees the bitmap even if that step
    // fails.
    madeBitmap = true;
    std::vector<uint8_t> white(static_cast<size_t>(bitmap.BytesPerLine), 0xFF);
    for (int32_t y = 0; y < h; ++y) V_PutBitmapRow(&bitmap, white.data(), y, static_cast<uint32_t>(white.size()));
    if (V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &real, &bitmap) != 1) return false;
    engine = new XlsPaintRecorder(real);
    return true;
  }
  // B, G, R of a page pixel.
  uint32_t Pixel(int32_t x, int32_t y) {
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    // A row that cannot be read gives 0, the same as a black pixel. x is not checked and must lie
    // on the page.
    if (V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size())) <= 0) return 0;
    const uint8_t* p = row.data() + 3 * x;
    // The first byte of the pixel ends up highest: bytes 01 02 03 give 0x010203.
    return static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16;
  }
};

#endif
