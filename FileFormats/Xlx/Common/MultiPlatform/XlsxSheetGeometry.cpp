/*
 * Turns a sheet's column and row descriptions into two tables of pixel positions and sizes, then
 * answers position, size and hidden queries from them. The build copies the set-up, measures the
 * width of a digit, derives the default sizes, and fills the column table and then the row table
 * by running sums; each step reads what the earlier ones stored in the same structure. Queries
 * take 1-based numbers, read the tables at number minus one and mostly fall back to the default
 * sizes past the end. Scaling multiplies the stored tables in place, and a flag records this so
 * that the same factor can be divided out later.
 */
#include "XlsxSheetGeometry.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>

#include "XlsxModel.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_sheet_geometry_detail {

constexpr double kGeometryEpsilon = 1e-5;

// Width of "0" in the font sized for the given resolution.
int MeasureZero(vkdrw::Engine* engine, DrawFontDesc font, double points, double resolution, double* width) {
  // The font is a copy, so the caller's descriptor keeps its size. 11 points at 96 dots per inch
  // give a height of 14.67 and a logHeight of -15.
  font.height = points * resolution / 72.0;
  font.logHeight = -static_cast<int32_t>(font.height + 0.5);
  DrawTextSize size = {0, 0};
  const int32_t status = DrawObjs_MeasureTextW(engine, L"0", 1, &font, &size);
  if (status != VK_SUCCESS) return status;
  *width = size.width;
  return VK_SUCCESS;
}

// The first XLSB description, or `col` element, covering the column.
const XlsxColumnInfo* FindColumnInfo(const XlsxGeometrySetup& setup, int32_t column) {
  // Where descriptions overlap, the one listed first wins.
  for (int32_t i = 0; i < setup.columnInfoCount; ++i)
    if (setup.columnInfos[i].firstColumn <= column && column <= setup.columnInfos[i].lastColumn)
      return &setup.columnInfos[i];
  return nullptr;
}

pugi::xml_node FindColElement(const pugi::xml_node& cols, int32_t column) {
  for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
    const pugi::xml_attribute min = col.attribute("min"), max = col.attribute("max");
    // An element lacking either bound covers no column. The bounds are compared as 64-bit numbers,
    // so a huge value does not wrap into the sheet.
    if (!min || !max) continue;
    if (min.as_llong() <= column && max.as_llong() >= column) return col;
  }
  return pugi::xml_node();
}

// Positions and sizes take the same factor, so each line still ends where the next one begins.
void ScaleLines(XlsxGeometryLine* lines, int32_t count, double factor) {
  for (int32_t i = 0; i < count; ++i) {
    lines[i].position *= factor;
    lines[i].size *= factor;
  }
}

}  // namespace xlsx_sheet_geometry_detail

// Measures at the engine's resolution, not the sheet's; ReadColumns converts the result. The
// status callback is asked before and after, so a cancelled load stops here.
int XlsxSheetGeometry::MeasureDigitWidth(XlsxSheetGeometry* geometry) {
  if (!geometry) return VK_ERR_INVALID_PARAMETER;
  int status = XlsxCallStatusCallback(geometry->setup.status);
  if (status != VK_SUCCESS) return status;
  if (geometry->setup.engineUsable && geometry->setup.engine) {
    status = xlsx_sheet_geometry_detail::MeasureZero(geometry->setup.engine, geometry->setup.font,
                                                     geometry->setup.fontPoints, geometry->engineResolution,
                                                     &geometry->digitWidth);
    if (status != VK_SUCCESS) return status;
  } else {
    // Build sets the engine resolution to 72 when there is no usable engine, so this stands for 6
    // pixels at 72 dots per inch, or 8 at 96.
    geometry->digitWidth = 6.0;
  }
  return XlsxCallStatusCallback(geometry->setup.status);
}

// Measures the digit directly at the sheet's resolution, so no conversion follows. With an engine,
// half a character is added: 8 characters of 7 pixels give 59.5. Without one, 8 characters at 96
// dots per inch give 64.
int XlsxSheetGeometry::ComputeDefaultColumnWidth(XlsxSheetGeometry* geometry) {
  if (!geometry) return VK_ERR_INVALID_PARAMETER;
  const XlsxGeometrySetup& setup = geometry->setup;
  if (!setup.engineUsable || !setup.engine) {
    geometry->defaultColumnWidth = setup.resolutionX * 6.0 / 72.0 * setup.defaultWidthChars;
  } else {
    double zero = 0;
    const int status =
        xlsx_sheet_geometry_detail::MeasureZero(setup.engine, setup.font, setup.fontPoints, setup.resolutionX, &zero);
    if (status != VK_SUCCESS) return status;
    geometry->defaultColumnWidth = (setup.defaultWidthChars + 0.5) * zero;
  }
  // Points to pixels: 15 points at 96 dots per inch are 20 pixels.
  geometry->defaultRowHeight = setup.resolutionY * setup.defaultHeightPoints / 72.0;
  return VK_SUCCESS;
}

// Needs the digit width, the default width and the allocated table, so it runs after the measuring
// steps. Each column's position is the sum of the widths before it.
int XlsxSheetGeometry::ReadColumns(XlsxSheetGeometry* geometry) {
  using namespace xlsx_sheet_geometry_detail;
  if (!geometry) return VK_ERR_INVALID_PARAMETER;
  const XlsxGeometrySetup& setup = geometry->setup;
  const pugi::xml_node cols(setup.cols);
  const double perChar = setup.resolutionX * geometry->digitWidth / geometry->engineResolution;
  double x = 0;
  for (int32_t c = 1; c <= geometry->columnCount; ++c) {
    double width = geometry->defaultColumnWidth;
    int32_t hidden = 0;
    // Binary column records take precedence: once there are some, the XML element is not
    // consulted, and a column that no record covers keeps the default width.
    if (setup.columnInfoCount > 0 && setup.columnInfos) {
      if (const XlsxColumnInfo* info = FindColumnInfo(setup, c)) {
        if (!setup.showHidden) hidden = info->hidden ? 1 : 0;
        width = hidden ? 0 : perChar * info->width;
      }
    } else if (cols) {
      if (const pugi::xml_node col = FindColElement(cols, c)) {
        if (!setup.showHidden) hidden = col.attribute("hidden").as_bool() ? 1 : 0;
        if (const pugi::xml_attribute w = col.attribute("width"))
          width = hidden ? 0 : w.as_double() * perChar;
        // When hidden columns are to be shown, a stored width of zero would still leave the column
        // invisible, so it gets the default width.
        if (setup.showHidden && std::fabs(width) < kGeometryEpsilon) width = geometry->defaultColumnWidth;
      }
    }
    if (hidden && geometry->digitWidth > width) width = 0;
    // Widths from the file are not trusted to be finite and positive.
    if (!(width >= 0) || !std::isfinite(width)) width = 0;
    geometry->columns[c - 1] = {x, width, hidden};
    x += width;
    // The right edge of the column before the content, which is where the content starts. It is
    // not set here when the content begins in column 1.
    if (c == setup.firstColumn - 1) geometry->contentX = x;
  }
  geometry->endX = x;
  return XlsxCallStatusCallback(setup.status);
}

// Once built, further calls return at once and ignore the new set-up until Free clears the flag.
int XlsxSheetGeometry::Build(XlsxSheetGeometry* geometry, const XlsxGeometrySetup* setup) {
  if (!geometry || !setup) return VK_ERR_INVALID_PARAMETER;
  if (geometry->built) return VK_SUCCESS;
  // The limits bound both allocations, and a zero resolution would turn every size into zero.
  if (setup->lastColumn < 0 || setup->lastColumn > kXlsxMaxColumns || setup->lastRow < 0 ||
      setup->lastRow > kXlsxMaxRows || setup->resolutionX == 0 || setup->resolutionY == 0)
    return VK_ERR_INVALID_PARAMETER;
  geometry->setup = *setup;
  if (geometry->scale == 0) geometry->scale = 1;
  geometry->engineResolution = setup->engine && setup->engineUsable ? setup->engine->GetDpi() : 72.0;
  // ReadColumns divides by this, so zero, negative and NaN answers are replaced.
  if (!(geometry->engineResolution > 0)) geometry->engineResolution = 72.0;
  geometry->columnCount = setup->lastColumn;
  geometry->rowCount = setup->lastRow;
  geometry->precedingColumns = setup->firstColumn > 0 ? setup->firstColumn - 1 : 0;
  geometry->precedingRows = setup->firstRow > 0 ? setup->firstRow - 1 : 0;
  int status = MeasureDigitWidth(geometry);
  if (status == VK_SUCCESS) status = ComputeDefaultColumnWidth(geometry);
  if (status != VK_SUCCESS) return status;
  // The extra element keeps the request above zero for a sheet with no defined columns or rows.
  geometry->columns = static_cast<XlsxGeometryLine*>(
      V_LocalAllocInit(static_cast<size_t>(geometry->columnCount) + 1, sizeof(XlsxGeometryLine), VK_SRC));
  geometry->rows = static_cast<XlsxGeometryLine*>(
      V_LocalAllocInit(static_cast<size_t>(geometry->rowCount) + 1, sizeof(XlsxGeometryLine), VK_SRC));
  if (!geometry->columns || !geometry->rows) {
    Free(geometry);
    return VK_ERR_NO_MEMORY;
  }
  status = ReadColumns(geometry);
  if (status != VK_SUCCESS) {
    Free(geometry);
    return status;
  }
  status = ReadRows(geometry);
  if (status != VK_SUCCESS) {
    Free(geometry);
    return status;
  }
  // Set last, so a build that failed can be tried again.
  geometry->built = 1;
  return VK_SUCCESS;
}

// Works in three passes: every row gets the default height, the row elements overwrite theirs, and
// only then are positions summed. Rows may therefore be missing, repeated (the last one wins) or
// out of order.
int XlsxSheetGeometry::ReadRows(XlsxSheetGeometry* geometry) {
  if (!geometry) return VK_ERR_INVALID_PARAMETER;
  const XlsxGeometrySetup& setup = geometry->setup;
  int status = XlsxCallStatusCallback(setup.status);
  if (status != VK_SUCCESS) return status;
  for (int32_t r = 0; r < geometry->rowCount; ++r) geometry->rows[r] = {0, geometry->defaultRowHeight, 0};
  // Rows index the table directly; a row without "r" follows the previous one
  // as the cell reader numbers it.
  int64_t previous = 0;
  for (pugi::xml_node row(setup.firstRowElement); row; row = row.next_sibling("row")) {
    const int64_t number = row.attribute("r") ? row.attribute("r").as_llong() : previous + 1;
    // Updated before the range check, so an unnumbered row after an out-of-range one is out of
    // range too, not placed at a wrong number.
    previous = number;
    if (number < 1 || number > geometry->rowCount) continue;
    XlsxGeometryLine& line = geometry->rows[number - 1];
    line.hidden = !setup.showHidden && row.attribute("hidden").as_bool() ? 1 : 0;
    const pugi::xml_attribute ht = row.attribute("ht");
    double height = ht ? ht.as_double() * setup.resolutionY / 72.0 : geometry->defaultRowHeight;
    // The negated test also catches NaN. A bad height falls back to the default, where a bad
    // column width becomes zero.
    if (!(height >= 0) || height > 1e6) height = geometry->defaultRowHeight;
    line.size = line.hidden ? 0 : height;
  }
  status = XlsxCallStatusCallback(setup.status);
  if (status != VK_SUCCESS) return status;
  double y = 0;
  for (int32_t r = 0; r < geometry->rowCount; ++r) {
    geometry->rows[r].position = y;
    y += geometry->rows[r].size;
  }
  geometry->endY = y;
  return XlsxCallStatusCallback(setup.status);
}

// Releases the tables but not the structure itself. With the counts at zero, the size and position
// queries no longer touch the tables.
void XlsxSheetGeometry::Free(XlsxSheetGeometry* geometry) {
  if (!geometry) return;
  if (geometry->columns) V_LocalFree(geometry->columns, VK_SRC);
  if (geometry->rows) V_LocalFree(geometry->rows, VK_SRC);
  geometry->columns = geometry->rows = nullptr;
  geometry->columnCount = geometry->rowCount = 0;
  geometry->built = geometry->scaled = 0;
}

double XlsxSheetGeometry::ColumnWidth(int32_t column) const {
  if (column <= 0) return 0;
  return column > columnCount ? defaultColumnWidth : columns[column - 1].size;
}

double XlsxSheetGeometry::RowHeight(int32_t row) const {
  if (row <= 0) return 0;
  return row > rowCount ? defaultRowHeight : rows[row - 1].size;
}

double XlsxSheetGeometry::ColumnX(int32_t column) const {
  if (column <= 0) return 0;
  // Columns past the table continue at the default width: with 3 columns ending at 192 and a
  // default of 64, column 4 starts at 192 and column 5 at 256.
  if (column > columnCount) return (column - columnCount - 1) * defaultColumnWidth + endX;
  return columns[column - 1].position;
}

double XlsxSheetGeometry::RowY(int32_t row) const {
  if (row <= 0) return 0;
  if (row > rowCount) return (row - rowCount - 1) * defaultRowHeight + endY;
  return rows[row - 1].position;
}

void XlsxSheetGeometry::CellOrigin(int32_t row, int32_t column, double* x, double* y) const {
  if (x) *x = ColumnX(column);
  if (y) *y = RowY(row);
}

// The distance between the two left edges plus the last column's width, so no loop is needed.
// Unlike ColumnWidth, a span reaching past the table gives 0, not default widths.
double XlsxSheetGeometry::ColumnSpanWidth(int32_t first, int32_t last) const {
  if (first < 1 || last < first || last > columnCount) return 0;
  if (first == last) return ColumnWidth(last);
  return ColumnWidth(last) + (ColumnX(last) - ColumnX(first));
}

double XlsxSheetGeometry::RowSpanHeight(int32_t first, int32_t last) const {
  if (first < 1 || last < first || last > rowCount) return 0;
  if (first == last) return RowHeight(last);
  return RowHeight(last) + (RowY(last) - RowY(first));
}

// Columns outside the table count as hidden, although ColumnWidth gives those past its end a
// width.
int XlsxSheetGeometry::IsColumnHidden(int32_t column) const {
  return (column <= 0 || column > columnCount) ? 1 : columns[column - 1].hidden;
}

int XlsxSheetGeometry::IsRowHidden(int32_t row) const {
  return (row <= 0 || row > rowCount) ? 1 : rows[row - 1].hidden;
}

void XlsxSheetGeometry::GetCellRect(double rect[4], int32_t* hidden, int32_t row, int32_t column) const {
  if (row <= 0 || column <= 0 || row > rowCount || column > columnCount) return;
  if (rect) {
    rect[0] = columns[column - 1].position;
    rect[1] = rows[row - 1].position;
    rect[2] = columns[column - 1].size;
    rect[3] = rows[row - 1].size;
  }
  if (hidden) *hidden = (columns[column - 1].hidden || rows[row - 1].hidden) ? 1 : 0;
}

void XlsxSheetGeometry::GetExtent(double* outEndY, double* outEndX) const {
  if (outEndY) *outEndY = endY;
  if (outEndX) *outEndX = endX;
}

// The height is in the table's current units, scaled if the scale is applied. Growing row 2 from
// 20 to 35 moves row 3, the later rows and the sheet's end down by 15.
void XlsxSheetGeometry::SetRowHeight(int32_t row, double height) {
  if (row < 1 || row > rowCount || !(height >= 0) || !std::isfinite(height)) return;
  const double delta = height - rows[row - 1].size;
  rows[row - 1].size = height;
  // Index row is the line after the changed one, since the table counts from 0.
  for (int32_t r = row; r < rowCount; ++r) rows[r].position += delta;
  endY += delta;
}

// Changes the flag alone; the row's size and the positions below it stay as they are.
void XlsxSheetGeometry::SetRowHidden(int32_t row, int32_t hidden) {
  if (row >= 1 && row <= rowCount) rows[row - 1].hidden = hidden ? 1 : 0;
}

// The extent only grows, and a NaN fails both comparisons. Positions past the table are counted
// from these ends, so they move too.
void XlsxSheetGeometry::ExtendExtent(double x, double y) {
  if (x > endX) endX = x;
  if (y > endY) endY = y;
}

void XlsxSheetGeometry::ApplyScale(XlsxSheetGeometry* geometry) {
  using namespace xlsx_sheet_geometry_detail;
  // A scale within the tolerance of 1 leaves the flag clear, so RemoveScale then has nothing to
  // undo. The last test also refuses NaN.
  if (!geometry || geometry->scaled || std::fabs(geometry->scale - 1) < kGeometryEpsilon || !(geometry->scale > 0))
    return;
  ScaleLines(geometry->columns, geometry->columnCount, geometry->scale);
  ScaleLines(geometry->rows, geometry->rowCount, geometry->scale);
  geometry->endX *= geometry->scale;
  geometry->endY *= geometry->scale;
  geometry->scaled = 1;
}

// Divides by the scale currently stored, so it must run before that value changes.
void XlsxSheetGeometry::RemoveScale(XlsxSheetGeometry* geometry) {
  using namespace xlsx_sheet_geometry_detail;
  if (!geometry || !geometry->scaled) return;
  const double inverse = 1.0 / geometry->scale;
  ScaleLines(geometry->columns, geometry->columnCount, inverse);
  ScaleLines(geometry->rows, geometry->rowCount, inverse);
  geometry->endX *= inverse;
  geometry->endY *= inverse;
  geometry->scaled = 0;
}

// Only stores the factor, after undoing the old one; the tables stay unscaled until ApplyScale is
// called.
void XlsxSheetGeometry::SetScale(XlsxSheetGeometry* geometry, double scale) {
  if (!geometry) return;
  RemoveScale(geometry);
  geometry->scale = scale;
}

// The stored factor survives, so a later ApplyScale brings the same scale back.
void XlsxSheetGeometry::ResetScale(XlsxSheetGeometry* geometry) { RemoveScale(geometry); }
