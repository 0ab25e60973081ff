// Pixel positions of a sheet's columns and rows, with defaults beyond the
// defined ones, hidden flags and a page scale; and the merged cell ranges.
#ifndef VK_XLX_XLSXSHEETGEOMETRY_H
#define VK_XLX_XLSXSHEETGEOMETRY_H

#include <cstdint>

#include "DrawText.h"

namespace pugi {
struct xml_node_struct;
}
struct StatusCallbackRecord;

constexpr int32_t kXlsxMaxColumns = 16384;
constexpr int32_t kXlsxMaxRows = 1048576;

// An XLSB column description; fresh records are {1, 1, 0.0, -1, 0}.
struct XlsxColumnInfo {
  int32_t firstColumn, lastColumn;
  double width;  // characters
  int32_t style;
  int32_t hidden;
};

struct XlsxGeometryLine {
  double position;  // x of a column, y of a row
  double size;
  int32_t hidden;
};

// What the geometry builder hands over before the build.
struct XlsxGeometrySetup {
  vkdrw::Engine* engine;
  int32_t engineUsable;  // 1 when the sheet has a default font to measure with
  DrawFontDesc font;
  double fontPoints;
  const StatusCallbackRecord* status;
  int32_t firstRow, lastRow;        // content extent; last = defined rows
  int32_t firstColumn, lastColumn;  // last = defined columns
  uint32_t resolutionX, resolutionY;
  double defaultWidthChars;
  double defaultHeightPoints;
  int32_t showHidden;
  pugi::xml_node_struct* cols;             // the `cols` element, or null
  pugi::xml_node_struct* firstRowElement;  // the first `row` of `sheetData`, or null
  const XlsxColumnInfo* columnInfos;
  int32_t columnInfoCount;
};

struct XlsxSheetGeometry {
  XlsxGeometrySetup setup;
  XlsxGeometryLine* columns;
  XlsxGeometryLine* rows;
  int32_t columnCount, rowCount;
  int32_t built, scaled;
  double digitWidth;
  double defaultColumnWidth, defaultRowHeight;
  double endX, endY;
  double contentX;
  double scale;
  double engineResolution;
  int32_t precedingColumns, precedingRows;

  // Build steps, in this order (1, or the status callback's or measuring failure).
  static int MeasureDigitWidth(XlsxSheetGeometry* geometry);
  static int ComputeDefaultColumnWidth(XlsxSheetGeometry* geometry);
  static int ReadColumns(XlsxSheetGeometry* geometry);
  static int ReadRows(XlsxSheetGeometry* geometry);
  // All of it from the set-up: digit width, columns, rows of the default
  // height: 1, -1 no memory, -13 an extent beyond the sheet's limits, or
  // the callback's result.
  static int Build(XlsxSheetGeometry* geometry, const XlsxGeometrySetup* setup);
  static void Free(XlsxSheetGeometry* geometry);

  double ColumnWidth(int32_t column) const;
  double RowHeight(int32_t row) const;
  double ColumnX(int32_t column) const;
  double RowY(int32_t row) const;
  void CellOrigin(int32_t row, int32_t column, double* x, double* y) const;
  double ColumnSpanWidth(int32_t first, int32_t last) const;
  double RowSpanHeight(int32_t first, int32_t last) const;
  int IsColumnHidden(int32_t column) const;
  int IsRowHidden(int32_t row) const;
  // rect: x, y, width, height; nothing written outside the defined cells.
  void GetCellRect(double rect[4], int32_t* hidden, int32_t row, int32_t column) const;
  void GetExtent(double* endY, double* endX) const;

  void SetRowHeight(int32_t row, double height);
  void SetRowHidden(int32_t row, int32_t hidden);
  void ExtendExtent(double x, double y);
  static void ApplyScale(XlsxSheetGeometry* geometry);
  static void RemoveScale(XlsxSheetGeometry* geometry);
  static void SetScale(XlsxSheetGeometry* geometry, double scale);
  static void ResetScale(XlsxSheetGeometry* geometry);
};

struct XlsxMergedRange {
  int32_t open;
  int32_t rightStyle, rightDifferential;
  int32_t bottomStyle, bottomDifferential;
  uint32_t firstRow, lastRow, firstColumn, lastColumn;  // 1-based
};

// What a cell takes from the merged range holding it.
struct XlsxMergedCellState {
  int32_t style, differential;
  int32_t hasValue;
  int32_t rangeIndex;  // -1 none
  int32_t merged;
  const XlsxMergedRange* range;
  float width, height;  // the top-left cell's merged size, else 0
};

#endif
