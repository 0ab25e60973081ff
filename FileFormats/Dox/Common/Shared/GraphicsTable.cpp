/*
 * Keeps a tree of tables, rows and cells that draws text and images, moved by the cell's margins,
 * and cell borders through one engine. Rows, cells and drawings are accepted only while their
 * owner is open; calls return 1 when done, 0 in the wrong state, and otherwise an error or the
 * engine's status. Borders are drawn when a cell closes, which destroying its row or table also
 * brings about, so the engine must outlive the tree. Parents own their children, and each object
 * stays on the kernel resource list from its creation until its _Free function.
 */
#include "GraphicsTable.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "KernelAlloc.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Gives a class its own non-throwing new and the deletes to match, so objects come from and return
// to the kernel heap. The nothrow delete is the one the language calls if a constructor throws.
// VK_SRC supplies two arguments, the line and the file.
#define VK_GRAPHICS_KERNEL_MEMORY(Class)                                              \
  void* Class::operator new(size_t bytes, const std::nothrow_t&) noexcept {           \
    return V_LocalAlloc(bytes ? bytes : 1, 1, VK_SRC);                                \
  }                                                                                   \
  void Class::operator delete(void* block) noexcept {                                 \
    if (block) V_LocalFree(block, VK_SRC);                                            \
  }                                                                                   \
  void Class::operator delete(void* block, const std::nothrow_t&) noexcept {          \
    if (block) V_LocalFree(block, VK_SRC);                                            \
  }

VK_GRAPHICS_KERNEL_MEMORY(GraphicsTable)
VK_GRAPHICS_KERNEL_MEMORY(GraphicsRow)
VK_GRAPHICS_KERNEL_MEMORY(GraphicsCell)

namespace {

// Grows a kernel pointer array to `count` entries; null when memory runs out
// (the old array is then still the caller's).
template <class T>
T** GrowArray(T** array, int64_t count) {
  // Callers add in 64 bits, so a sum past INT32_MAX arrives here whole instead of wrapping to a
  // negative count.
  if (count <= 0 || count > INT32_MAX) return nullptr;
  return static_cast<T**>(V_LocalRealloc(array, size_t(count) * sizeof(T*), VK_SRC));
}

}  // namespace

// ---- table ----

GraphicsTable::GraphicsTable(vkdrw::Engine* engine) : engine_(engine) {}

// Covers a table freed without Close: ClearRows does not ask whether the table is open.
GraphicsTable::~GraphicsTable() {
  if (rows_ != nullptr) ClearRows();
}

void GraphicsTable::GetGeometry(GraphicsTableGeometry* out) {
  if (out != nullptr) *out = geometry_;
}

// Null leaves the geometry as it was. AddRows passes this geometry to the rows it makes.
void GraphicsTable::SetGeometry(const GraphicsTableGeometry* in) {
  if (in != nullptr) geometry_ = *in;
}

// The way out when memory fails. The rows' own destructors still close and free their cells.
void GraphicsTable::FreeAllRows() {
  for (int32_t i = 0; i < rowCount_; ++i) GraphicsRow_Free(VK_SRC, rows_[i]);
  if (rows_ != nullptr) V_LocalFree(rows_, VK_SRC);
  rows_ = nullptr;
  rowCount_ = 0;
}

// Appends n rows. When memory runs out the whole table is emptied, earlier rows too, so pointers
// from GetRow are dead after VK_ERR_NO_MEMORY.
int32_t GraphicsTable::AddRows(int32_t n) {
  if (open_ != 1) return 0;
  if (n < 1) return VK_ERR_INVALID_PARAMETER;
  const int64_t total = int64_t(rowCount_) + n;
  if (total > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  GraphicsRow** grown = GrowArray(rows_, total);
  // rows_ still points at the old array here, so FreeAllRows can release it.
  if (grown == nullptr) {
    FreeAllRows();
    return VK_ERR_NO_MEMORY;
  }
  rows_ = grown;
  for (int32_t i = rowCount_; i < int32_t(total); ++i) {
    GraphicsRow* row = new (std::nothrow) GraphicsRow(geometry_, engine_);
    if (row == nullptr) {
      // With 3 rows held and the second new one failing, i is 4 and rows 0 to 3 are freed; entries
      // from i on were not filled.
      rowCount_ = i;  // the rows stored so far go too
      FreeAllRows();
      return VK_ERR_NO_MEMORY;
    }
    // Paired with the V_ResourceRemove in GraphicsRow_Free.
    V_ResourceAdd(kKernelResourceObject, row, VK_SRC);
    rows_[i] = row;
  }
  // Raised only after every new entry is filled, since the count is what GetRow and the freeing
  // loops go by.
  rowCount_ = int32_t(total);
  return 1;
}

// Null for an index out of range. The table keeps ownership, and the pointer is good until the
// rows are cleared.
GraphicsRow* GraphicsTable::GetRow(int32_t index) {
  if (rows_ == nullptr || index < 0 || index >= rowCount_) return nullptr;
  return rows_[index];
}

int32_t GraphicsTable::Open() {
  if (open_ == 1) return 0;
  open_ = 1;
  return 1;
}

// Destroys the rows, which closes their cells and draws the borders still due. The table can be
// opened again afterwards and starts without rows.
int32_t GraphicsTable::Close() {
  if (open_ != 1) return 0;
  open_ = 0;
  if (rows_ != nullptr) ClearRows();
  return 1;
}

// Leaves the table's open state alone. A row that is not open ignores ClearCells, and its cells go
// with its destructor instead. The status of border drawing is lost on this path.
void GraphicsTable::ClearRows() {
  for (int32_t i = 0; i < rowCount_; ++i) {
    rows_[i]->ClearCells();
    GraphicsRow_Free(VK_SRC, rows_[i]);
  }
  if (rows_ != nullptr) V_LocalFree(rows_, VK_SRC);
  rows_ = nullptr;
  rowCount_ = 0;
}

// The line and file are the caller's, so the resource record names the place that asked for the
// table. Null when memory runs out.
GraphicsTable* GraphicsTable_Create(int line, const char* file, vkdrw::Engine* engine) {
  GraphicsTable* table = new (std::nothrow) GraphicsTable(engine);
  if (table != nullptr) V_ResourceAdd(kKernelResourceObject, table, line, file);
  return table;
}

void GraphicsTable_FreeRowsIfAny(GraphicsTable* table) {
  if (table != nullptr && table->HasRowArray()) table->ClearRows();
}

// Taken off the resource list while the address still belongs to this table; after the delete it
// could be given to another object.
void GraphicsTable_Free(int line, const char* file, GraphicsTable* table) {
  if (table == nullptr) return;
  V_ResourceRemove(kKernelResourceObject, table, line, file);
  delete table;
}

// ---- row ----

GraphicsRow::GraphicsRow(const GraphicsTableGeometry& table, vkdrw::Engine* engine)
    : table_(table), engine_(engine) {}

GraphicsRow::~GraphicsRow() { DestroyCells(); }

void GraphicsRow::GetGeometry(GraphicsRowGeometry* out) {
  if (out != nullptr) *out = geometry_;
}

void GraphicsRow::SetGeometry(const GraphicsRowGeometry* in) {
  if (in != nullptr) geometry_ = *in;
}

GraphicsCell* GraphicsRow::GetCell(int32_t index) {
  if (cells_ == nullptr || index < 0 || index >= cellCount_) return nullptr;
  return cells_[index];
}

int32_t GraphicsRow::Open() {
  if (open_ == 1) return 0;
  open_ = 1;
  return 1;
}

// Close comes first because it draws the borders, which the cell's destructor does not do. Cells
// go in index order, so a later cell's border is painted over an earlier one's. The reset at the
// end lets the destructor call this again after ClearCells.
void GraphicsRow::DestroyCells() {
  for (int32_t i = 0; i < cellCount_; ++i) {
    cells_[i]->Close();
    GraphicsCell_Free(VK_SRC, cells_[i]);
  }
  if (cells_ != nullptr) V_LocalFree(cells_, VK_SRC);
  cells_ = nullptr;
  cellCount_ = 0;
}

// Also closes the row: AddCells returns 0 until Open is called again.
int32_t GraphicsRow::ClearCells() {
  if (open_ != 1) return 0;
  open_ = 0;
  DestroyCells();
  return 1;
}

// Works as GraphicsTable::AddRows does: the count is raised last, and running out of memory drops
// the earlier cells as well.
int32_t GraphicsRow::AddCells(int32_t n) {
  if (open_ != 1) return 0;
  if (n < 1) return VK_ERR_INVALID_PARAMETER;
  const int64_t total = int64_t(cellCount_) + n;
  if (total > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  GraphicsCell** grown = GrowArray(cells_, total);
  if (grown == nullptr) {
    // Freed without Close, so borders of these cells are not drawn after a failure.
    for (int32_t i = 0; i < cellCount_; ++i) GraphicsCell_Free(VK_SRC, cells_[i]);
    if (cells_ != nullptr) V_LocalFree(cells_, VK_SRC);
    cells_ = nullptr;
    cellCount_ = 0;
    return VK_ERR_NO_MEMORY;
  }
  cells_ = grown;
  for (int32_t i = cellCount_; i < int32_t(total); ++i) {
    GraphicsCell* cell = new (std::nothrow) GraphicsCell(geometry_, table_, engine_);
    if (cell == nullptr) {
      // Counts to i and not to cellCount_, which does not yet include the cells stored by this
      // call.
      for (int32_t k = 0; k < i; ++k) GraphicsCell_Free(VK_SRC, cells_[k]);
      V_LocalFree(cells_, VK_SRC);
      cells_ = nullptr;
      cellCount_ = 0;
      return VK_ERR_NO_MEMORY;
    }
    V_ResourceAdd(kKernelResourceObject, cell, VK_SRC);
    cells_[i] = cell;
  }
  cellCount_ = int32_t(total);
  return 1;
}

void GraphicsRow_Free(int line, const char* file, GraphicsRow* row) {
  if (row == nullptr) return;
  V_ResourceRemove(kKernelResourceObject, row, line, file);
  delete row;
}

// ---- cell ----

GraphicsCell::GraphicsCell(const GraphicsRowGeometry& row, const GraphicsTableGeometry& table,
                           vkdrw::Engine* engine)
    : row_(row), table_(table), engine_(engine) {}

// Runs after the cell's own Close when the row destroys it, so borders a nested table still has to
// draw come on top of the outer cell's.
GraphicsCell::~GraphicsCell() {
  if (nested_ != nullptr) {
    nested_->Close();
    GraphicsTable_Free(VK_SRC, nested_);
    nested_ = nullptr;
  }
}

void GraphicsCell::GetProperties(GraphicsCellProperties* out) {
  if (out != nullptr) *out = properties_;
}

// The margins take effect at the next draw call, while position, size and borders are read at
// Close, so they must be set before it.
void GraphicsCell::SetProperties(const GraphicsCellProperties* in) {
  if (in != nullptr) properties_ = *in;
}

// Right-to-left tables move content the other way: with a left margin of 5, x = 100 becomes 95
// there and 105 otherwise.
double GraphicsCell::ShiftX(double x) const {
  return table_.rightToLeft == 1 ? x - properties_.leftMargin : x + properties_.leftMargin;
}

int32_t GraphicsCell::DrawStringInRect(const char* text, int32_t length, vkdrw::Font* font,
                                       const vkdrw::RectD* rect, vkdrw::StringFormat* format,
                                       vkdrw::Brush* brush) {
  if (open_ != 1) return 0;
  if (engine_ == nullptr || rect == nullptr) return VK_ERR_INVALID_PARAMETER;
  // A copy is moved, so the caller's rectangle is unchanged. Only its corner shifts; width and
  // height are not reduced by the margins.
  vkdrw::RectD moved = *rect;
  moved.x = ShiftX(moved.x);
  moved.y += properties_.topMargin;
  return engine_->DrawStringInRect(text, length, font, brush, &moved, format);
}

int32_t GraphicsCell::DrawStringAt(const char* text, int32_t length, vkdrw::Font* font,
                                   const vkdrw::PointD* point, vkdrw::StringFormat* format,
                                   vkdrw::Brush* brush) {
  if (open_ != 1) return 0;
  if (engine_ == nullptr || point == nullptr) return VK_ERR_INVALID_PARAMETER;
  const vkdrw::PointD moved{ShiftX(point->x), point->y + properties_.topMargin};
  return engine_->DrawStringAt(text, length, font, brush, &moved, format);
}

int32_t GraphicsCell::DrawImage(BITMAPHANDLE* bitmap, const vkdrw::RectD* destination,
                                const vkdrw::RectD* source) {
  if (open_ != 1) return 0;
  if (engine_ == nullptr || destination == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::RectD moved = *destination;
  moved.x = ShiftX(moved.x);
  moved.y += properties_.topMargin;
  // The source rectangle selects part of the bitmap and is passed on without the margins.
  return engine_->DrawImage(bitmap, &moved, source, 1.0);
}

int32_t GraphicsCell::DrawStringEx(const wchar_t* text, const wchar_t* second, int32_t length,
                                   vkdrw::Font* font, const vkdrw::RectD* rect,
                                   vkdrw::StringFormat* format, vkdrw::Brush* brush) {
  if (open_ != 1) return 0;
  if (engine_ == nullptr || rect == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::RectD moved = *rect;
  moved.x = ShiftX(moved.x);
  moved.y += properties_.topMargin;
  return engine_->DrawStringExW(text, length, second, font, brush, &moved, format);
}

int32_t GraphicsCell::CreateNestedTable() {
  if (open_ != 1) return 0;
  // Pointers got earlier from GetNestedTable are dead after this.
  if (nested_ != nullptr) {  // a second call replaces the first table
    nested_->Close();
    GraphicsTable_Free(VK_SRC, nested_);
    nested_ = nullptr;
  }
  nested_ = GraphicsTable_Create(VK_SRC, engine_);
  return nested_ != nullptr ? 1 : VK_ERR_NO_MEMORY;
}

// Null until CreateNestedTable succeeds. The cell keeps ownership.
GraphicsTable* GraphicsCell::GetNestedTable() { return nested_; }

int32_t GraphicsCell::Open() {
  if (open_ == 1) return 0;
  open_ = 1;
  return 1;
}

// The cell counts as closed even when drawing fails, so a second Close returns 0 and does not draw
// the borders twice.
int32_t GraphicsCell::Close() {
  if (open_ != 1) return 0;
  const int32_t status = GraphicsCell_DrawBorders(engine_, table_, row_, properties_);
  open_ = 0;
  return status;
}

void GraphicsCell_Free(int line, const char* file, GraphicsCell* cell) {
  if (cell == nullptr) return;
  V_ResourceRemove(kKernelResourceObject, cell, line, file);
  delete cell;
}

// ---- borders ----

namespace graphics_table_borders_detail {
// One drawer for the whole process; while it is null, sides are drawn by DrawObjs_LineWithColor.
std::atomic<GraphicsCellBorderSideDrawer> gBorderSideDrawer{nullptr};
}  // namespace graphics_table_borders_detail

void GraphicsCell_SetBorderSideDrawer(GraphicsCellBorderSideDrawer drawer) {
  graphics_table_borders_detail::gBorderSideDrawer.store(drawer);
}

int32_t GraphicsCell_DrawBorders(vkdrw::Engine* engine, GraphicsTableGeometry table,
                                 GraphicsRowGeometry /*row*/, GraphicsCellProperties p) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (p.suppressBorders != 0) return 1;
  const double left = p.x, top = p.y, right = p.x + p.width, bottom = p.y + p.height;
  const bool rtl = table.rightToLeft == 1;
  const double midY = top + p.height * 0.5, midX = left + p.width * 0.5;
  // The entries must stay in the order of the indexes into p.borders. The third and fourth are the
  // vertical edges, swapped in a right-to-left table: with x = 10 and width = 40 the third is at
  // 50 instead of 10. After them come the two middle lines and the two diagonals.
  const double lines[kCellBorderCount][4] = {
      {left, top, right, top},
      {left, bottom, right, bottom},
      {rtl ? right : left, top, rtl ? right : left, bottom},
      {rtl ? left : right, top, rtl ? left : right, bottom},
      {left, midY, right, midY},
      {midX, top, midX, bottom},
      {left, top, right, bottom},
      {right, top, left, bottom},
  };
  // Loaded once, so one cell's sides all use the same drawer even if another is installed
  // meanwhile.
  const GraphicsCellBorderSideDrawer styled =
      graphics_table_borders_detail::gBorderSideDrawer.load();
  for (int32_t i = 0; i < kCellBorderCount; ++i) {
    if (p.borders[i].present == 0) continue;
    // Only an installed drawer receives this.
    const int32_t orientation = i == kCellBorderTop || i == kCellBorderRight ? 1 : 0;
    const int32_t status =
        styled != nullptr
            ? styled(engine, orientation, lines[i][0], lines[i][1], lines[i][2], lines[i][3],
                     p.borders[i])
            : DrawObjs_LineWithColor(engine, lines[i][0], lines[i][1], lines[i][2], lines[i][3],
                                     p.borders[i]);
    // The first side that fails ends the drawing; sides already drawn remain.
    if (status != 1) return status;
  }
  return 1;
}

int32_t DrawObjs_LineWithColor(vkdrw::Engine* engine, double x1, double y1, double x2, double y2,
                               GraphicsCellBorder border) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  // The colour's lowest byte goes first: 0x332211 gives 0x11, 0x22, 0x33 after the leading 255.
  const vkdrw::Color color{255, uint8_t(border.color), uint8_t(border.color >> 8),
                           uint8_t(border.color >> 16)};
  double width = double(border.width);
  // The result can be ignored, because a refused rule keeps its ends and width and is drawn as
  // given.
  if (border.pixelEdges == 1 && border.dashStyle == vkdrw::DashSolid)
    DrawObjs_SnapRule(engine, &x1, &y1, &x2, &y2, &width);
  vkdrw::Pen* pen = nullptr;
  const int32_t made = engine->CreatePen(&pen, &color, border.dashStyle, width);
  if (made != 1) return made;
  const vkdrw::PointD p1{x1, y1}, p2{x2, y2};
  const int32_t status = engine->DrawLinePoints(pen, &p1, &p2);
  engine->DisposeObject(pen);
  return status;
}

// Moves a horizontal or vertical rule so that its edges fall on whole device pixels, at least one
// pixel thick. The values are worked out in pixels and converted back to the caller's units; every
// refusal comes before the first write.
bool DrawObjs_SnapRule(vkdrw::Engine* engine, double* x1, double* y1, double* x2, double* y2,
                       double* width) {
  if (engine == nullptr || x1 == nullptr || y1 == nullptr || x2 == nullptr || y2 == nullptr ||
      width == nullptr)
    return false;
  if (engine->GetEngineKind() != vkdrw::EngineKindRaster) return false;
  const int32_t unit = engine->Slot5();
  if (unit != vkdrw::PageWorld && unit != vkdrw::PagePixel) return false;
  vkdrw::Matrix m{};
  // Under rotation or skew the rule would not run along the pixel grid.
  if (engine->GetTransform(&m) != 1 || m.m12 != 0 || m.m21 != 0) return false;
  const double page = engine->Slot68();
  const double sx = m.m11 * page, sy = m.m22 * page, dx = m.dx * page, dy = m.dy * page;
  // Written as !(sx > 0) so that NaN is refused too, as are the mirrored and zero scales that the
  // divisions below could not take.
  if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
  const bool vertical = *x1 == *x2, horizontal = *y1 == *y2;
  // Equal flags mean a slanted line (both false) or a single point (both true); neither has one
  // direction to snap across.
  if (vertical == horizontal || !(*width > 0)) return false;
  const double across = vertical ? sx : sy, along = vertical ? sy : sx;
  const double shift = vertical ? dx : dy, shiftAlong = vertical ? dy : dx;
  double* centre = vertical ? x1 : y1;
  double* start = vertical ? y1 : x1;
  double* end = vertical ? y2 : x2;
  const double c = *centre * across + shift, half = *width * across / 2;
  if (!std::isfinite(c) || !std::isfinite(half) || std::fabs(c) + half > 1e9) return false;
  // Rounds both edges, not the centre. At scale 1 without shift, centre 10.3 and width 1.5 have
  // edges 9.55 and 11.05, which become 10 and 11: centre 10.5, width 1. A width of 0.2 would round
  // to 10 twice, and lo + 1 keeps it one pixel wide.
  const double lo = std::floor(c - half + 0.5);
  const double hi = std::max(std::floor(c + half + 0.5), lo + 1);
  const double a = std::floor(*start * along + shiftAlong + 0.5);
  const double b = std::floor(*end * along + shiftAlong + 0.5);
  const double c2 = (lo + hi) / 2;
  *(vertical ? x2 : y2) = (c2 - shift) / across;
  *centre = (c2 - shift) / across;
  // When both ends round to the same pixel they are left alone, or a very short rule would shrink
  // to no length.
  if (a != b) {
    *start = (a - shiftAlong) / along;
    *end = (b - shiftAlong) / along;
  }
  *width = (hi - lo) / across;
  return true;
}
