// Legacy preset shapes: the numbered shape types of the older Office drawing
// format, built from integer formulas in a 21600 x 21600 coordinate space
// and a path text in the VML path syntax.
#ifndef VK_PRESET_SHAPE_H
#define VK_PRESET_SHAPE_H

#include <cstdint>

#include "vkdrw.h"

constexpr int kPresetAdjustCount = 8;
constexpr int kPresetResultCapacity = 128;

struct PresetArrowEnd {
  int32_t present;      // 1: drawn
  int32_t style;        // 1 filled triangle, 4 oval, 5 open arrow
  int32_t lengthClass;  // 0 short, 1 medium, 2 long
  int32_t widthClass;   // 0 narrow, 1 medium, 2 wide
  // The size of the drawer's dpi step times this (0 as 1): a host drawing
  // below the first step keeps its ends in proportion to the page.
  double scale;
};

struct PresetShapeRecord {
  char* path;  // owned; null: nothing to draw
  int32_t adjust[kPresetAdjustCount];  // -1: absent
  double coordWidth, coordHeight;
  int32_t results[kPresetResultCapacity];
  int32_t resultCount;
  vkdrw::Engine* engine;
  int32_t dpi;
  vkdrw::Pen* pen;
  vkdrw::Brush* brush;
  double textRect[4];  // x, y, width, height in the coordinate space
  PresetArrowEnd startArrow, endArrow;
};

enum PresetFormulaOp : int32_t {
  PresetOpVal = 0, PresetOpSum, PresetOpProd, PresetOpMid, PresetOpAbs, PresetOpMin, PresetOpMax,
  PresetOpIf, PresetOpMod, PresetOpAtan2, PresetOpSin, PresetOpCos, PresetOpCosAtan2,
  PresetOpSinAtan2, PresetOpSumAngle, PresetOpEllipse, PresetOpTan, PresetOpSqrt,
};

// The box is x0, y0, x1, y1. Angles are 1/65536 degree.
int32_t PresetShape_FormulaOperand(const PresetShapeRecord* record, const char* text,
                                   const int32_t* adjust, const int32_t* results,
                                   const double* box);
// Appends one result; a result beyond the table's capacity is dropped.
void PresetShape_EvalFormula(PresetShapeRecord* record, int32_t opcode, const char* operand1,
                             const char* operand2, const char* operand3, const double* box);

// Draws one legacy preset shape of a shape-type number into x, y, width,
// height; the text rectangle (x, y, width, height) comes back when asked.
// 1, -13 without an engine, or the failure of the path run. Adjust values
// of -1 take the figure's defaults; `reserved` is ignored.
int32_t PresetShape_Draw(vkdrw::Engine* engine, vkdrw::Brush* brush, vkdrw::Pen* pen,
                         const int32_t* adjusts, int32_t reserved, int32_t shapeType, double x,
                         double y, double width, double height, double* textRect,
                         const PresetArrowEnd* startArrow, const PresetArrowEnd* endArrow,
                         int32_t dpi);
// Builds the path text, formulas, text box (x, y, width, height in the
// figure's space) and coordinate space of a shape type; a type without an
// entry builds nothing. Always 1.
int32_t PresetShape_BuildGeometry(PresetShapeRecord* record, double* textRect, int32_t shapeType,
                                  const double* box);

// Draws the record's path text into x, y, width, height: 1, -13 without a
// record or engine, -1 out of memory, -100 when the engine aborts.
int32_t PresetShape_RunPath(PresetShapeRecord* record, double x, double y, double width,
                            double height);
// The line end at the "to" point, pointing away from "from": 1, or -9 when a
// coordinate is not a number.
int32_t PresetArrow_Draw(vkdrw::Engine* engine, vkdrw::Pen* pen, const PresetArrowEnd* end,
                         int32_t dpi, double fromX, double fromY, double toX, double toY);

// Reads `count` path parameters from `position` into `out` (zeroed first);
// returns the position after them.
int32_t PresetPath_ParseNumbers(const char* text, int32_t position, int32_t count, double* out,
                                const int32_t* results, int32_t resultCount);

// One arc of the ellipse in the box left, top, right, bottom from the start
// point to the end point; returns the engine's status.
int32_t PresetPath_AddArcThrough(vkdrw::GraphicsPath* path, double left, double top,
                                 double right, double bottom, double startX, double startY,
                                 double endX, double endY, int32_t clockwise, double originX,
                                 double originY);

// The point at `degrees` on an arc whose radius shrinks from r0 (at 0°) to
// r1 (at 90°), folded into each quadrant.
void PresetShape_PointOnShrinkingArc(vkdrw::PointD* out, double degrees, double cx, double cy,
                                     double r0, double r1);

#endif
