// Pens, brushes and paths of the Office renderers, made from the shared line
// and fill style values and drawn through the drawing engine.
#ifndef VK_DRAW_OBJECTS_H
#define VK_DRAW_OBJECTS_H

#include <cstdint>

#include "vkdrw.h"

// Line styles: 0 solid, 1 custom dash, 2-4 the engine's dash styles, 5 none.
constexpr int32_t kDrawLineNone = 5;
// Fill types: 1 none, 2 hatch pattern, anything else solid.
constexpr int32_t kDrawFillNone = 1;
constexpr int32_t kDrawFillHatch = 2;

struct DrawDashPattern {
  const double* values;  // dash and gap lengths in pen widths
  int64_t count;
};

// 0xAABBGGRR as the engine's {alpha, red, green, blue}.
vkdrw::Color DrawObjs_ColorRecord(uint32_t color);

vkdrw::Pen* DrawObjs_CreatePen(vkdrw::Engine* engine, uint32_t color, int32_t lineStyle,
                               const DrawDashPattern* dash, double width);
int32_t DrawObjs_MakePen(vkdrw::Engine* engine, uint32_t color, int32_t lineStyle,
                         vkdrw::Pen** out, const DrawDashPattern* dash, double width);
vkdrw::Brush* DrawObjs_CreateBrush(vkdrw::Engine* engine, uint32_t color, int32_t fillType,
                                   int32_t patternIndex);
int32_t DrawObjs_MakeBrush(vkdrw::Engine* engine, uint32_t color, int32_t fillType,
                           int32_t patternIndex, vkdrw::Brush** out);
// As DrawObjs_MakeBrush, with a back colour for the hatch; its own index table.
int32_t DrawObjs_MakePatternBrush(vkdrw::Engine* engine, uint32_t foreColor, uint32_t backColor,
                                  int32_t fillType, int32_t patternIndex, vkdrw::Brush** out);
// A two-colour linear gradient over rect at angle degrees, stored in the
// holder (whose previous brush the caller has disposed). Null on failure.
vkdrw::Brush* DrawObjs_CreateGradientBrush(vkdrw::Engine* engine, uint32_t color1, uint32_t color2,
                                           vkdrw::Brush** holder, void* ignored, double angle,
                                           int32_t option, vkdrw::RectD rect);

int32_t DrawObjs_DisposeObject(vkdrw::Engine* engine, vkdrw::Disposable* object);
int32_t DrawObjs_DisposeIfSet(vkdrw::Engine* engine, vkdrw::Disposable* object);
int32_t DrawObjs_DisposeHeld(vkdrw::Engine* engine, void* ignored, vkdrw::Disposable** holder);
int32_t DrawObjs_DisposeIfSetPtr(vkdrw::Engine* engine, void* ignored, vkdrw::Disposable** object);
int32_t DrawObjs_FreePathHolder(vkdrw::Engine* engine, vkdrw::GraphicsPath** holder);

// Shapes: 1 without drawing when there is nothing to draw with, else the
// engine's result. Fill mode 2 is winding, anything else alternate.
int32_t DrawObjs_Line(vkdrw::Engine* engine, vkdrw::Pen* pen, double x1, double y1, double x2,
                      double y2);
int32_t DrawObjs_Rectangle(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush, double x,
                           double y, double width, double height);
int32_t DrawObjs_RoundRectangle(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                                double x, double y, double width, double height,
                                double cornerWidth, double cornerHeight);
int32_t DrawObjs_Ellipse(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush, double x,
                         double y, double width, double height);
int32_t DrawObjs_Polygon(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                         const vkdrw::PointD* points, int32_t count, int32_t fillMode);
int32_t DrawObjs_Polyline(vkdrw::Engine* engine, vkdrw::Pen* pen, const vkdrw::PointD* points,
                          int32_t count);
int32_t DrawObjs_Beziers(vkdrw::Engine* engine, vkdrw::Pen* pen, const vkdrw::PointD* points,
                         int32_t count);
// Engine point codes as they are (1 start, 2 line, 4 Bezier, 6 figure).
int32_t DrawObjs_DrawPathPoints(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                                const vkdrw::PointD* points, const int32_t* types, int32_t count,
                                int32_t fillMode);
// Type bytes (see DrawObjs_PathAddPoints) converted to engine codes.
int32_t DrawObjs_DrawPointsWithTypes(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                                     const vkdrw::PointD* points, const uint8_t* types,
                                     int32_t count, int32_t fillMode);
// Arc and pie on the ellipse inscribed in the box, from the direction of the
// start point to that of the end point, counter-clockwise on the page.
int32_t DrawObjs_ArcByPoints(vkdrw::Engine* engine, vkdrw::Pen* pen, double left, double top,
                             double right, double bottom, double startX, double startY,
                             double endX, double endY);
int32_t DrawObjs_PieByPoints(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                             double left, double top, double right, double bottom, double startX,
                             double startY, double endX, double endY);
// Two horizontal lines about y + height / 1.75, thickness in twentieths.
int32_t DrawObjs_DrawDoubleLine(vkdrw::Engine* engine, uint32_t color, double x, double y,
                                double width, double height, double thickness);
// A form check box: filled, framed one pixel in, crossed when checked is 1.
int32_t DrawObjs_DrawCheckBox(vkdrw::Engine* engine, int32_t checked, uint32_t penColor,
                              uint32_t fillColor, double resolution, double x, double y,
                              double width, double height);

vkdrw::GraphicsPath* DrawObjs_CreatePath(vkdrw::Engine* engine);
int32_t DrawObjs_PathAddLineInt(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, void* ignored,
                                int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t DrawObjs_PathAddLine(void* ignored, vkdrw::GraphicsPath* path, double x1, double y1,
                             double x2, double y2);
int32_t DrawObjs_PathAddRectInt(void* ignored, vkdrw::GraphicsPath* path, int32_t x, int32_t y,
                                int32_t width, int32_t height);
int32_t DrawObjs_PathAddPointList(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                  const vkdrw::PointD* points, int32_t count);
int32_t DrawObjs_PathAddArcByPoints(void* ignored, vkdrw::GraphicsPath* path, double left,
                                    double top, double right, double bottom, double startX,
                                    double startY, double endX, double endY);
// Draws the held path with a pen and brush made from the styles, then
// disposes the path (clearing the holder), the pen and the brush.
int32_t DrawObjs_DrawPathStyled(vkdrw::Engine* engine, vkdrw::GraphicsPath** holder,
                                int32_t lineStyle, int32_t width, uint32_t penColor,
                                int32_t fillType, uint32_t brushColor, int32_t patternIndex);
int32_t DrawObjs_PathMoveToHook(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, double x,
                                double y);
void DrawObjs_PathCompleteHook(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, int32_t flag);
int32_t DrawObjs_StrokePath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, vkdrw::Pen* pen);
int32_t DrawObjs_FillPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, vkdrw::Brush* brush);
int32_t DrawObjs_DrawAndFillPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                 vkdrw::Pen* pen, vkdrw::Brush* brush);

// Adds Beziers p[k-3] .. p[k] for k = 3, 6, 9 ... below count; a failing
// segment does not stop the following ones. The last result, or 1.
int32_t DrawObjs_PathAddBeziers(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                const vkdrw::PointD* points, int32_t count);
// Adds coded points: 1 sets the current point, 2 a line to the point, 4 a
// Bezier through this and the next point to the one after, 6 starts a figure
// at the point; other codes are skipped.
int32_t DrawObjs_PathAddPoints(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                               const vkdrw::PointD* points, const uint8_t* types, int32_t count,
                               int32_t ignored);

// Clip modes: 2 replace, 3 exclude, 4 union, 5 xor, anything else intersect.
int32_t DrawObjs_SetClip(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, int32_t mode);
int32_t DrawObjs_ResetClipAlt(vkdrw::Engine* engine);
// Clips to {x1, y1, x2 - x1, y2 - y1}; returns 0, the value callers hand
// back to DrawObjs_ResetClip.
int32_t DrawObjs_SetClipRect(vkdrw::Engine* engine, double x1, double y1, double x2, double y2);
int32_t DrawObjs_ResetClip(vkdrw::Engine* engine, int32_t ignored);

// Antialiased shapes and text.
int32_t DrawObjs_SetHighQuality(vkdrw::Engine* engine);
void DrawObjs_EndDrawingHook(vkdrw::Engine* engine);
// 0xAABBGGRR -> 0xBBGGRRAA.
uint32_t DrawObjs_RotateColour(uint32_t color);

#endif
