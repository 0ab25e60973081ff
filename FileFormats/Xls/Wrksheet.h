// The sheet model of the XLS plug-in: cells, rows, column infos, merged
// ranges, geometry and page rectangles of one worksheet substream.
#ifndef VK_XLS_WRKSHEET_H
#define VK_XLS_WRKSHEET_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/CellFrmt.h"
#include "RECORDS.h"

struct XlsWorkbook;
struct XlsXf;
struct ChartSpace;

enum XlsCellKind : int32_t {
  kXlsCellNone = 0,
  kXlsCellBlank = 1,
  kXlsCellBoolean = 2,
  kXlsCellDateTime = 3,
  kXlsCellError = 4,
  kXlsCellLabel = 5,
  kXlsCellNumber = 6,
  kXlsCellShared = 7,
  kXlsCellStringResult = 8,
};

// The shared string of a kind-7 cell (-1 for any other cell, or one whose
// value holds no index); the setter makes the value the NaN that holds it.
int32_t XlsCellSharedString(const XlsCell& cell);
void XlsCellSetSharedString(XlsCell* cell, int32_t index);

// One ROW record as stored (XF indexes of 12 bits, flags of one bit).
struct XlsRow {
  uint16_t row = 0, firstColumn = 0, lastColumnPlusOne = 0, height = 0;
  int16_t xfIndex = -1;
  uint8_t hidden = 0, customHeight = 0, formatted = 0;
};
static_assert(sizeof(XlsRow) <= 14, "XlsRow grew");

struct XlsColInfo {
  uint16_t firstColumn = 0, lastColumn = 0, width = 0, xfIndex = 0, options = 0;
};

struct XlsMergedRange {
  uint16_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  int32_t spanPending = 1;
  int32_t lastColumnXf = -1;
};

struct XlsPageRect {
  double width = 0, height = 0, xShift = 0, yShift = 0;
};

// The title band a printed page whose cells start at x (y) shows first:
// none on the pages that hold the titles themselves.
inline double XlsPageTitleWidth(const XlsPageRect& titles, double x) {
  return titles.width > 0 && x >= titles.xShift + titles.width - 0.5 ? titles.width : 0;
}
inline double XlsPageTitleHeight(const XlsPageRect& titles, double y) {
  return titles.height > 0 && y >= titles.yShift + titles.height - 0.5 ? titles.height : 0;
}

struct XlsGeometryColumn {
  double x = 0, width = 0;
  int32_t hidden = 0;
};

// One per row up to the used range: flags in bytes, the ROW record's XF
// index (12 bits) or -1.
struct XlsGeometryRow {
  double y = 0, height = 0;
  int8_t hidden = 0, customHeight = 0, formatted = 0;
  int16_t xfIndex = -1;
};
static_assert(sizeof(XlsGeometryRow) <= 24, "XlsGeometryRow grew");

// Column and row positions in pixels, indexed by column and row number.
struct XlsSheetGeometry {
  int32_t resolution = 96;
  double digitWidth = 0, defaultColumnPixels = 0, defaultRowPixels = 0;
  double totalWidth = 0, totalHeight = 0, leadingWidth = 0, leadingHeight = 0;
  int32_t firstColumn = 0, firstRow = 0;
  int32_t columnCount = 0, rowCount = 0;
  XlsGeometryColumn* columns = nullptr;  // V_LocalFree
  XlsGeometryRow* rows = nullptr;        // V_LocalFree
  int32_t valid = 0, scaled = 0;

  double ExtentWidth() const { return totalWidth + leadingWidth; }
  double ExtentHeight() const { return totalHeight + leadingHeight; }
  double RowSpanHeight(int32_t r1, int32_t r2) const;
  double ColumnSpanWidth(int32_t c1, int32_t c2) const;
  void ApplyScale(double scale);
  void Free();
};

// Text of a text box or comment (TXO).
struct XlsTextBox {
  uint16_t horizontal = 0, vertical = 0, rotation = 0;
  int32_t shown = 1;
  int32_t runCount = 0;
  int32_t* runs = nullptr;  // character index (low 16 bits), font index (high 16 bits); V_LocalFree
  char* text = nullptr;     // UTF-8, V_LocalFree
};

// A cell reference of a control's formula (kinds 0x1A cell, 0x1B area).
struct XlsControlRef {
  uint8_t kind = 0, tokenClass = 0;
  uint16_t sheet = 0;
  uint16_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  int32_t firstRowRelative = 0, firstColumnRelative = 0, lastRowRelative = 0, lastColumnRelative = 0;
};

// Form controls: check box (11), option button (12), drop-down (20).
struct XlsControl {
  uint16_t objectType = 0;
  uint16_t state = 0;  // 0 clear, 1 set, 2 mixed
  int32_t look3d = 1;
  XlsControlRef* listSource = nullptr;  // drop-down only
  int32_t selected = -1;
  uint8_t listType = 0;
};

struct XlsShape {
  int32_t isGroup = 0, childCount = 0, hasChildAnchor = 0, hasClientAnchor = 0;
  int32_t groupRect[4] = {};
  int32_t childAnchor[4] = {};
  uint16_t clientAnchor[9] = {};  // flags, first column, dx, top row, dy, last column, dx, bottom row, dy
  uint16_t shapeType = 0;
  int32_t shapeId = 0;
  uint16_t shapeFlags = 0;
  uint16_t objectType = 0xFFFF, objectId = 0xFFFF;
  int32_t propertyCount = 0;
  BiffShapeProperty* properties = nullptr;
  XlsControl* control = nullptr;
  XlsTextBox* textBox = nullptr;
  ChartSpace* chart = nullptr;  // an embedded chart (XlsFreeChart)
};

// A picture of a BIFF5 object: a metafile as stored (format 2) or a BMP file (9).
struct XlsPicture {
  uint16_t format = 0, environment = 0;
  int32_t size = 0;
  uint8_t* data = nullptr;  // V_LocalFree
};

struct XlsPolygon {
  uint16_t closed = 0, pointCount = 0;
  uint16_t* points = nullptr;  // pointCount × {x, y} as stored (V_LocalFree)
};

// A drawing object of a BIFF5 worksheet.
struct XlsObject5 {
  int32_t visible = 0, isGroup = 0;
  uint16_t objectType = 0, objectId = 0;
  uint16_t anchor[8] = {};  // first column, dx, top row, dy, last column, dx, bottom row, dy
  int32_t lineStyle = 5, lineWidth = 0, lineReserved = 0;
  uint32_t lineColour = 0;
  int32_t fillKind = 1;
  uint32_t fillColour = 0;
  int64_t fillHatch = 0;
  uint32_t backgroundColour = 0;
  uint8_t extra = 0xFF;
  XlsPicture* picture = nullptr;  // type 8
  XlsPolygon* polygon = nullptr;  // type 9
  XlsControl* control = nullptr;  // types 11, 12, 20
  XlsTextBox textBox;             // text objects, buttons, captions
  ChartSpace* chart = nullptr;    // type 5 (XlsFreeChart)
  void Free();
};

struct XlsGroupFrame {
  XlsShape* group = nullptr;
  uint64_t length = 0, consumed = 0;
};

// The OfficeArt drawing of a BIFF8 worksheet.
struct XlsDrawing {
  XlsGroupFrame* frames = nullptr;  // V_LocalFree
  int32_t frameCount = 0, frameCapacity = 0;
  int32_t fdgSeen = 0, capacity = 0, current = -1, lastShapeId = 0;
  XlsShape* shapes = nullptr;  // capacity entries (V_LocalFree)
  void Free();
};

struct XlsPivotView {
  uint16_t area[8] = {};  // rows, columns, first header row, first data row and column, cache
  int32_t rowGrandTotal = 0, columnGrandTotal = 0, autoFormat = 0;
  int32_t appliesNumberFormat = 0, appliesFont = 0, appliesAlignment = 0, appliesBorder = 0, appliesPattern = 0,
          appliesWidthHeight = 0;
  int32_t* name = nullptr;       // BiffFreeChars
  int32_t* dataName = nullptr;
  int32_t* styleName = nullptr;
  int32_t styleOptions[6] = {};  // bits 1-6 of the table-style-client word
  int32_t styleApplied = 0;
};

struct XlsTable {
  uint16_t area[4] = {};
  uint16_t areaCount = 0;
  uint8_t* areas = nullptr;  // areaCount × 8 bytes as stored (V_LocalFree)
  int32_t listId = 0, headerRows = 0, totalsRows = 0;
  int32_t showInsertRow = 0, insertRowShifts = 0, totalsShown = 0, singleCell = 0;
  int32_t firstColumn = 0, lastColumn = 0, rowStripes = 0, columnStripes = 0, defaultStyle = 0;
  int32_t* name = nullptr;
  int32_t* styleName = nullptr;
  int32_t formatPresent[6] = {};  // header, data, totals, border, header border, totals border
  int32_t styleIndex[3] = {-1, -1, -1};  // header, data, totals cell styles
  XlsDxf formats[6] = {};
  int32_t* styleNames[3] = {};
};

// A table style block of SXADDL records waiting for its view.
struct XlsPivotPending {
  int32_t* viewName = nullptr;
  int32_t* styleName = nullptr;
  int32_t options[6] = {};
  int32_t previousClass = -1;
};

// A cell of the sheet's array (by index) and the merged range it lies in.
struct XlsCellRange {
  int32_t cell = 0, range = 0;
};

struct XlsSheet {
  int32_t kind = 0;  // 0 worksheet, 2 chart sheet
  ChartSpace* chart = nullptr;  // a chart sheet's page content (XlsFreeChart)
  int32_t empty = 1;
  int64_t substreamOffset = 0;
  int32_t backgroundColour = -1;
  uint8_t* backgroundPicture = nullptr;  // a BMP file (V_LocalFree)
  int32_t backgroundPictureSize = 0;
  XlsCell* cells = nullptr;  // V_LocalFree
  XlsTextArena cellTexts;    // the texts of its cells (XlsCellText)
  int32_t cellCount = 0, cellCapacity = 0;
  uint16_t cellExtent[4] = {};  // first row, last row, first column, last column
  uint16_t usedRange[4] = {};
  XlsRow* rows = nullptr;
  int32_t rowCount = 0;
  XlsColInfo* columns = nullptr;
  int32_t columnCount = 0;
  // For each column 0-65535 the first column info (in record order) that
  // holds it, or -1; built after the records are read when there are many
  // (V_LocalFree).
  int32_t* columnInfoOf = nullptr;
  uint16_t defaultRowHeight = 300;   // twips
  uint16_t defaultColumnWidth = 8;   // characters
  XlsMergedRange* merged = nullptr;
  int32_t mergedCount = 0, mergedCapacity = 0;
  // The cells that lie in a merged range (marked inRange), in cell order
  // (V_LocalFree).
  XlsCellRange* cellRanges = nullptr;
  int32_t cellRangeCount = 0;
  double width = 0, height = 0;
  int32_t firstPage = 0;
  double widestTextEdge = 0;
  XlsPageRect* pages = nullptr;
  int32_t pageCount = 0;
  double printScale = 1.0;
  // Manual page breaks: the 0-based rows (columns) that start a page, as the
  // break records list them (V_LocalFree).
  uint16_t* rowBreaks = nullptr;
  int32_t rowBreakCount = 0;
  uint16_t* columnBreaks = nullptr;
  int32_t columnBreakCount = 0;
  // Print titles: the 0-based rows and columns repeated on printed pages
  // (-1 when none), and the bands they take on the sheet, in pixels.
  int32_t titleRows[2] = {-1, -1}, titleColumns[2] = {-1, -1};
  XlsPageRect titleBand;  // width: the columns' band, height: the rows'; shifts: where they start
  // Page set-up: paper-size code, orientation, margins in inches (left,
  // right, top, bottom; the format's defaults when no record gives them).
  int32_t paperSize = 1, landscape = 0, overThenDown = 0;
  double margins[4] = {0.75, 0.75, 1.0, 1.0};
  // Header and footer codes (odd, even and first-page header and footer, in
  // that order, UTF-8), their distances from the paper's edges in inches,
  // whether the first and the even pages have their own, and the first
  // page's number.
  std::string headerFooter[6];
  std::string sheetName;  // UTF-8, for the header's sheet field
  double headerMargin = 0.5, footerMargin = 0.5;
  int32_t differentFirst = 0, differentOddEven = 0, firstPageNumber = 1;
  // A printed page of a sheet with a header or footer is its whole paper:
  // the left and top margins and the paper's width and height in pixels
  // (zeros: the page is its cells' part of the printable area).
  int32_t paperFrame[4] = {0, 0, 0, 0};
  XlsSheetGeometry* geometry = nullptr;
  XlsPivotView* pivotViews = nullptr;
  int32_t pivotCount = 0;
  XlsDrawing* drawing = nullptr;
  XlsObject5* objects = nullptr;  // BIFF5 drawing objects
  int32_t objectCount = 0;
  XlsTable* tables = nullptr;
  int32_t tableCount = 0;
  int32_t skip = 0;
  int32_t visible = 0;

  // Bisection over the ROW records (stored in ascending row order).
  const XlsRow* FindRow(uint32_t row) const;
  bool RowHidden(uint32_t row) const;
  bool ColumnHidden(uint32_t column) const;
  const XlsColInfo* FindColumnInfo(uint32_t column) const;
  // Builds columnInfoOf: 1, or -1 out of memory.
  int IndexColumnInfos();
  // Frees everything the sheet owns; harmless twice.
  void Free();
};

// Whether the sheet's page set-up has a header or footer with text.
bool XlsSheetHasHeaderFooter(const XlsSheet* sheet);

// Where a cell is drawn, in the geometry's pixels: x and y of its column and
// row, the width of its column or of the merged range it spans, and its
// row's height or its merged range's (all 0 for a cell that was not placed).
struct XlsCellBox {
  double x = 0, y = 0, width = 0, height = 0;
};
XlsCellBox XlsCellBoxOf(const XlsSheet* sheet, const XlsCell& cell);
double XlsCellWidth(const XlsSheet* sheet, const XlsCell& cell);
// The merged range (an index into merged, maybe out of its range in a
// hostile model) of a cell of the sheet's array, or -1 (also for a cell
// that is not one of the sheet's).
int32_t XlsCellMergedRange(const XlsSheet* sheet, const XlsCell& cell);

// The cell array one sheet's cell records fill.
struct XlsCellArray {
  XlsCell* cells = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  XlsTextArena* texts = nullptr;  // where the cells' texts go
};

// An RK number as stored in RK, MULRK and chart records.
double XlsRkToDouble(uint32_t rk);
// The text of an error code of BOOLERR and FORMULA.
const char* XlsErrorText(uint8_t code);
// The serial date of a local time (days from the 1900 system's epoch).
double XlsSerialDate(int32_t year, int32_t yearDay, int32_t hour, int32_t minute, int32_t second);
// Tests fix the clock that NOW() cells take: seconds since the epoch, or
// 0 for the real time. Process-wide.
void XlsSetClockForTests(int64_t epochSeconds);
// Cells of the number of bytes a MULRK (entry 6) or MULBLANK (entry 2)
// body of size bytes holds: never below 0.
int32_t XlsMultiCellCount(uint16_t size, int32_t entryBytes);

// OfficeArt records of an MSODRAWING (or CONTINUE) record and the records
// that continue it; the stream at its data. maxShapes bounds the FDG's count
// (a shape container takes at least 8 bytes of the drawing records).
int XlsReadOfficeArt(XlsDrawing* drawing, VKRHANDLE stream, const BiffHeader& header, int64_t maxShapes);
// OBJ of a BIFF8 sheet (type, id, control data) into the current shape.
int XlsReadObject8(XlsDrawing* drawing, VKRHANDLE stream, const BiffHeader& header);
int XlsReadTextObject(XlsDrawing* drawing, VKRHANDLE stream, const BiffHeader& header);
int XlsReadNote(XlsDrawing* drawing, VKRHANDLE stream, const BiffHeader& header);

// BIFF5 objects from the record bytes: OBJ, then IMDATA (with its
// continuation data joined) and COORDLIST for the current object.
struct XlsGlobals;
int XlsReadObject5(const XlsGlobals* globals, const uint8_t* data, uint16_t size, XlsObject5* object);
int XlsReadObjectPicture(const uint8_t* data, uint32_t size, XlsObject5* object);
int XlsReadObjectPoints(const uint8_t* data, uint16_t size, XlsObject5* object);

// Pivot views and tables, the stream at the record's data (size bytes).
int XlsReadPivotView(VKRHANDLE stream, const BiffHeader& header, XlsPivotView* view);
int XlsReadPivotAddition(VKRHANDLE stream, const BiffHeader& header, XlsSheet* sheet, XlsPivotPending* pending);
// Hands a pending style block to the first view of its name not yet styled.
void XlsApplyPivotStyle(XlsSheet* sheet, XlsPivotPending* pending);
void XlsFreePivotPending(XlsPivotPending* pending);
int XlsReadTableFeature(VKRHANDLE stream, const BiffHeader& header, XlsTable* table);
int XlsReadTableList(XlsWorkbook* workbook, VKRHANDLE stream, const BiffHeader& header, XlsTable* table);
void XlsFreePivotView(XlsPivotView* view);
void XlsFreeTable(XlsTable* table);

// One cell record (data of header.length bytes at data; biff5 selects the
// 8-bit LABEL form) into the array: 1, 0 when a text cannot be converted,
// -13 full or too short, -7 cut short, -1 no memory.
// more: the bodies of the CONTINUE records after a LABEL, whose text may go on in them.
struct XlsBytePart {
  const uint8_t* data;
  uint32_t size;
};
int XlsReadCellRecord(const uint8_t* data, const BiffHeader& header, int32_t biff5, XlsCellArray* array,
                      const XlsBytePart* more = nullptr, int32_t moreCount = 0);
// The string of a LABEL (at 6) or STRING (at 0) body into *utf8 (V_LocalFree;
// null when empty): 1, -7 cut short, -1 no memory.
int XlsReadCellString(const uint8_t* data, uint32_t size, uint32_t at, int32_t biff5, char** utf8);
// The same with the characters that go on in continuation parts (BIFF8: each
// part starts with an option byte; 8-bit and 16-bit parts may alternate).
int XlsReadCellStringParts(const uint8_t* data, uint32_t size, uint32_t at, int32_t biff5, const XlsBytePart* more,
                           int32_t moreCount, char** utf8);

// A chart substream in the shared chart model. *at is the offset after the
// chart's BOF and ends after its EOF. 1; -13 null argument or a record of a
// wrong size, -9 a bad record, -7 cut short, -1 no memory, -284 another
// exception caught. On failure the chart keeps what was stored and is freed
// by its owner.
ChartSpace* XlsNewChart();
void XlsFreeChart(ChartSpace* chart);
int XlsReadChartSubstream(XlsWorkbook* workbook, const uint8_t* bytes, int64_t length, int64_t* at,
                          ChartSpace* chart);
// Once every sheet is loaded: series names, values and categories of every
// chart from the cells their references name. 1, or -1 out of memory.
int XlsResolveChartData(XlsWorkbook* workbook);

#endif
