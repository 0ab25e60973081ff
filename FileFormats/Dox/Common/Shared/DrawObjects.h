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

int32_t DrawObjs_DisposeObject(vkdrw::Engine* engine, vkdrw::Disposable* object);
int32_t DrawObjs_DisposeIfSet(vkdrw::Engine* engine, vkdrw::Disposable* object);
int32_t DrawObjs_DisposeHeld(vkdrw::Engine* engine, void* ignored, vkdrw::Disposable** holder);

vkdrw::GraphicsPath* DrawObjs_CreatePath(vkdrw::Engine* engine);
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

#endif
