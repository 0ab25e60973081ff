// Tables of the Office page renderers: a table owns its rows, a row its
// cells, a cell at most one nested table. A cell is also a text target that
// shifts what is drawn through it by its inner margins, and draws its border
// lines when it is closed, on top of its content.
#ifndef VK_GRAPHICS_TABLE_H
#define VK_GRAPHICS_TABLE_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "vkdrw.h"

struct BITMAPHANDLE;

// Copied from the table into its rows and cells when they are made. Only the
// right-to-left flag is read here; the rest is the renderer's.
struct GraphicsTableGeometry {
  int32_t rightToLeft;  // 1: the table runs right to left
  int32_t reserved;
  double x, y, width, height;
};

// The renderer's row values, carried into the cells.
struct GraphicsRowGeometry {
  double values[3];
};

#pragma pack(push, 4)
struct GraphicsCellBorder {
  int32_t present;
  int32_t reserved;
  int32_t dashStyle;  // handed to the engine's pen as it is
  int32_t width;
  uint32_t color;  // 0x00BBGGRR, drawn opaque
  int32_t rendererValue;
  int32_t outerEdge;
  int32_t startDiffers;
  int32_t endDiffers;
  int32_t reserved2;
  double spacing;
  int32_t rendererValue2;
  int32_t pixelEdges;  // 1: a solid rule's edges go to whole device pixels
};

enum : int32_t {
  kCellBorderTop = 0,
  kCellBorderBottom,
  kCellBorderLeft,
  kCellBorderRight,
  kCellBorderInnerHorizontal,
  kCellBorderInnerVertical,
  kCellBorderDiagonalDown,  // top left to bottom right
  kCellBorderDiagonalUp,    // top right to bottom left
  kCellBorderCount
};

struct GraphicsCellProperties {
  int32_t suppressBorders;
  int32_t rendererValues[4];
  int32_t reserved[4];
  double x, y, width, height;
  int32_t reserved2;
  double topMargin, bottomMargin, leftMargin, rightMargin;
  GraphicsCellBorder borders[kCellBorderCount];
  int32_t reserved3[4];
};
#pragma pack(pop)

static_assert(sizeof(GraphicsCellBorder) == 56, "cell border record");
static_assert(offsetof(GraphicsCellBorder, spacing) == 40, "cell border spacing");
static_assert(offsetof(GraphicsCellProperties, x) == 36, "cell box");
static_assert(offsetof(GraphicsCellProperties, topMargin) == 72, "cell margins");
static_assert(offsetof(GraphicsCellProperties, borders) == 104, "cell borders");
static_assert(sizeof(GraphicsCellProperties) == 568, "cell properties record");

class GraphicsRow;
class GraphicsCell;

// Tables, rows and cells live in kernel memory and are registered with the
// kernel's resource tracker (kind 4) while they live.
#define VK_GRAPHICS_KERNEL_OBJECT                                             \
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;    \
  static void operator delete(void* block) noexcept;                          \
  static void operator delete(void* block, const std::nothrow_t&) noexcept;   \
  static void* operator new(size_t) = delete;                                 \
  static void* operator new[](size_t) = delete;

class GraphicsTable {
 public:
  VK_GRAPHICS_KERNEL_OBJECT
  explicit GraphicsTable(vkdrw::Engine* engine);
  GraphicsTable(const GraphicsTable&) = delete;
  GraphicsTable& operator=(const GraphicsTable&) = delete;

  virtual void GetGeometry(GraphicsTableGeometry* out);
  virtual void SetGeometry(const GraphicsTableGeometry* in);
  // 0 when not open, -13 for n < 1, -1 out of memory (the table is emptied).
  virtual int32_t AddRows(int32_t n);
  virtual GraphicsRow* GetRow(int32_t index);
  virtual int32_t Open();
  // Destroys the rows; open cells draw their borders on the way.
  virtual int32_t Close();
  virtual ~GraphicsTable();

  void ClearRows();
  int32_t RowCount() const { return rowCount_; }
  bool HasRowArray() const { return rows_ != nullptr; }

 private:
  void FreeAllRows();

  GraphicsTableGeometry geometry_{};
  int32_t open_ = 0;
  vkdrw::Engine* engine_;
  GraphicsRow** rows_ = nullptr;
  int32_t rowCount_ = 0;
};

class GraphicsRow {
 public:
  VK_GRAPHICS_KERNEL_OBJECT
  GraphicsRow(const GraphicsTableGeometry& table, vkdrw::Engine* engine);
  GraphicsRow(const GraphicsRow&) = delete;
  GraphicsRow& operator=(const GraphicsRow&) = delete;

  virtual void GetGeometry(GraphicsRowGeometry* out);
  virtual void SetGeometry(const GraphicsRowGeometry* in);
  virtual GraphicsCell* GetCell(int32_t index);
  virtual int32_t Open();
  // 0 when not open; else closes (borders drawn) and destroys every cell.
  virtual int32_t ClearCells();
  virtual ~GraphicsRow();

  // 0 when not open, -13 for n < 1, -1 out of memory (the row is emptied).
  int32_t AddCells(int32_t n);
  int32_t CellCount() const { return cellCount_; }

 private:
  void DestroyCells();

  int32_t open_ = 0;
  GraphicsRowGeometry geometry_{};
  GraphicsTableGeometry table_;
  vkdrw::Engine* engine_;
  GraphicsCell** cells_ = nullptr;
  int32_t cellCount_ = 0;
};

class GraphicsCell {
 public:
  VK_GRAPHICS_KERNEL_OBJECT
  GraphicsCell(const GraphicsRowGeometry& row, const GraphicsTableGeometry& table,
               vkdrw::Engine* engine);
  GraphicsCell(const GraphicsCell&) = delete;
  GraphicsCell& operator=(const GraphicsCell&) = delete;

  virtual void GetProperties(GraphicsCellProperties* out);
  virtual void SetProperties(const GraphicsCellProperties* in);
  // The drawing operations: 0 when the cell is not open, -13 without an
  // engine, else the engine's result. The position moves by the margins.
  virtual int32_t DrawStringInRect(const char* text, int32_t length, vkdrw::Font* font,
                                   const vkdrw::RectD* rect, vkdrw::StringFormat* format,
                                   vkdrw::Brush* brush);
  virtual int32_t DrawStringAt(const char* text, int32_t length, vkdrw::Font* font,
                               const vkdrw::PointD* point, vkdrw::StringFormat* format,
                               vkdrw::Brush* brush);
  virtual int32_t DrawImage(BITMAPHANDLE* bitmap, const vkdrw::RectD* destination,
                            const vkdrw::RectD* source);
  virtual int32_t DrawStringEx(const wchar_t* text, const wchar_t* second, int32_t length,
                               vkdrw::Font* font, const vkdrw::RectD* rect,
                               vkdrw::StringFormat* format, vkdrw::Brush* brush);
  virtual int32_t CreateNestedTable();
  virtual GraphicsTable* GetNestedTable();
  virtual int32_t Open();
  // 0 when not open; else draws the borders and returns their status.
  virtual int32_t Close();
  virtual ~GraphicsCell();

 private:
  double ShiftX(double x) const;

  int32_t open_ = 0;
  GraphicsCellProperties properties_{};
  GraphicsRowGeometry row_;
  GraphicsTableGeometry table_;
  vkdrw::Engine* engine_;
  GraphicsTable* nested_ = nullptr;
};

#undef VK_GRAPHICS_KERNEL_OBJECT

// A new registered table on the engine (zero geometry, closed, no rows);
// null when memory runs out.
GraphicsTable* GraphicsTable_Create(int line, const char* file, vkdrw::Engine* engine);
void GraphicsTable_FreeRowsIfAny(GraphicsTable* table);
void GraphicsTable_Free(int line, const char* file, GraphicsTable* table);
void GraphicsRow_Free(int line, const char* file, GraphicsRow* row);
void GraphicsCell_Free(int line, const char* file, GraphicsCell* cell);

// 1, or the first failing line's status; -13 without an engine.
int32_t GraphicsCell_DrawBorders(vkdrw::Engine* engine, GraphicsTableGeometry table,
                                 GraphicsRowGeometry row, GraphicsCellProperties properties);
int32_t DrawObjs_LineWithColor(vkdrw::Engine* engine, double x1, double y1, double x2, double y2,
                               GraphicsCellBorder border);
// Moves a solid horizontal or vertical line of a raster engine so that its
// edges and ends fall on whole device pixels (each edge to the nearest,
// never under one pixel wide), as PDF rasterisers adjust thin strokes;
// false (nothing changed) for slanted lines, turned transforms and other
// engines. width is in world units, like the points.
bool DrawObjs_SnapRule(vkdrw::Engine* engine, double* x1, double* y1, double* x2, double* y2,
                       double* width);

// Draws one side of a cell border; orientation 1 for the top and right sides.
using GraphicsCellBorderSideDrawer = int32_t (*)(vkdrw::Engine* engine, int32_t orientation,
                                                 double x1, double y1, double x2, double y2,
                                                 const GraphicsCellBorder& border);
// The word-processing plug-ins install their styled drawer; without one
// (the spreadsheet plug-in) each side is one plain line.
void GraphicsCell_SetBorderSideDrawer(GraphicsCellBorderSideDrawer drawer);

#endif
