// The library's graphics path: figures kept as points and types.
#ifndef VKDRW_GRAPHICSPATHIMPL_H
#define VKDRW_GRAPHICSPATHIMPL_H

#include "DrawObjects.h"
#include "PathGeometry.h"

namespace vkdrw {

// Puts the GraphicsPath interface in front of a single PathGeometry, which keeps the points, their
// types and the fill mode together. Several shapes can be passed either as separate doubles or
// through pointers to points or a rectangle. The geometry member is public, so code that holds
// this concrete type can reach the figures without going through the interface.
class GraphicsPathImpl final : public Object<GraphicsPath> {
 public:
  // A new path answers FillAlternate, the default that PathGeometry gives the field.
  int32_t GetFillMode() override { return geometry.fillMode; }
  int32_t Slot5() override;
  int32_t Slot6() override;
  int32_t Slot7(int32_t fillMode) override;
  int32_t AddLine(double x1, double y1, double x2, double y2) override;
  int32_t AddLinePoints(const PointD* p1, const PointD* p2) override;
  int32_t AddArc(double x, double y, double w, double h, double start, double sweep) override;
  int32_t AddArcRect(const RectD* rect, double start, double sweep) override;
  int32_t Slot12(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                 double y4) override;
  int32_t Slot13(const PointD* points, int32_t count) override;
  int32_t Slot14(const PointD* points, int32_t count) override;
  int32_t Slot15(const PointD* points, int32_t count) override;
  int32_t Slot16(double x, double y, double w, double h) override;
  int32_t Slot17(const RectD* rect) override;
  int32_t AddRectangle(double x, double y, double w, double h) override;
  int32_t AddRectangleRect(const RectD* rect) override;
  int32_t Slot20(Engine* engine, const wchar_t* text, int32_t length, Font* font, const PointD* origin,
                 StringFormat* format) override;
  int32_t Slot21(Engine* engine, const char* text, int32_t length, Font* font, const PointD* origin,
                 StringFormat* format) override;
  int32_t Slot22(Engine* engine, const wchar_t* text, int32_t length, Font* font, const RectD* layout,
                 StringFormat* format) override;
  int32_t Slot23(Engine* engine, const char* text, int32_t length, Font* font, const RectD* layout,
                 StringFormat* format) override;
  int32_t AddPoints(const PointD* points, const int32_t* types, int32_t count) override;
  int32_t AddPathData(PathData* data) override;
  int32_t GetPathData(PathData** out) override;
  int32_t Slot27(RectD* bounds, const Matrix* matrix, Pen* pen) override;
  int32_t Slot28(double x, double y) override;
  int32_t Slot29(Pen* pen, double x, double y) override;
  int32_t CombinePath(Engine* engine, GraphicsPath* other, int32_t mode) override;

  // Its points and types vectors run in parallel, so a change must keep them the same length.
  // PathGeometry also keeps a private flag that says whether the next point starts a figure.
  // Writing to the vectors directly leaves that flag as it was, while the Add methods and Clear
  // keep it in step.
  PathGeometry geometry;
};

}  // namespace vkdrw

#endif
