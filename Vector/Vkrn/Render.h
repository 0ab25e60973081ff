// The abstract renderer every kind draws through: a device-context style
// interface with selected pen, brush and font, a current position and an
// optional open path. DRWRender carries it out on a drawing engine.
#pragma once

#include "VecInternal.h"
#include "vkdrw_objects.h"

#pragma pack(push, 4)
struct RenderLogPen {
  uint32_t style;
  uint32_t width;
  uint32_t widthMode;
  uint32_t colour;
  uint64_t hatch;
  uint32_t dashCount;
  uint32_t firstDash;
};
#pragma pack(pop)
static_assert(sizeof(RenderLogPen) == 32, "logical pen");

using RenderPen = vkdrw::Pen;
using RenderBrush = vkdrw::Brush;
using RenderFont = vkdrw::Font;

class Render {
 public:
  Render();
  virtual ~Render();
  // Slot order is the contract the kinds rely on; keep it.
  virtual int Attach(vkdrw::Engine* engine);
  virtual int Begin(vkdrw::Engine* engine, VecDrawing* drawing, int eraseBackground);
  virtual void End();
  virtual int SelectClipPath(int mode) = 0;
  virtual int ResetClip() = 0;
  virtual int SelectClipObject(int index, int alternateFill);
  virtual int GradientFill(const VecRect* rect, int style, uint32_t from, uint32_t to, unsigned steps) = 0;
  virtual int DrawBitmap(BITMAPHANDLE* bitmap, const VecRect* source, const VecRect* destination) = 0;
  virtual RenderPen* SetPen(RenderPen* pen) = 0;
  virtual int DeletePen(RenderPen* pen) = 0;
  virtual RenderPen* GetPen() = 0;
  virtual void RestorePen(RenderPen* pen) = 0;
  virtual RenderPen* CreatePenIndirect(unsigned style, unsigned width, const VecLogBrush* brush, unsigned dashCount,
                                       const unsigned* dashes) = 0;
  virtual RenderPen* CreatePen(unsigned style, unsigned width, uint32_t colour) = 0;
  virtual int SelectObjectPen(const VecPenDesc* pen, int useOverride, const VecMarker* marker, int fixedWidth);
  virtual void GetLogPen(RenderLogPen* out) = 0;
  virtual RenderBrush* SetBrush(RenderBrush* brush) = 0;
  virtual int DeleteBrush(RenderBrush* brush) = 0;
  virtual RenderBrush* GetBrush() = 0;
  virtual void RestoreBrush(RenderBrush* brush, int created) = 0;
  virtual RenderBrush* CreateBrushIndirect(const VecLogBrush* brush) = 0;
  virtual int FillObject(const VecBrushDesc* brush, int useOverride, const VecMarker* marker, uint32_t outlineFlags,
                         const uint8_t* types);
  virtual void SelectObjectBrush(const VecBrushDesc* brush, int useOverride, const VecMarker* marker);
  virtual RenderFont* SetFont(RenderFont* font) = 0;
  virtual int DeleteFont(RenderFont* font) = 0;
  virtual RenderFont* GetFont() = 0;
  virtual void RestoreFont(RenderFont* font) = 0;
  virtual int GetLogFont(VecLogFont* out) = 0;
  virtual int SelectObjectFont(const VecFontDesc* font, unsigned textFlags, double* deviceWidth, double width,
                               double height);
  virtual RenderFont* CreateFontIndirect(const VecLogFont* font) = 0;
  virtual int GetTextMetrics(int32_t values[8]) = 0;
  virtual uint32_t GetPenColor();
  virtual int MoveTo(int x, int y, VecDevicePoint* previous) = 0;
  virtual int LineTo(int x, int y) = 0;
  virtual int Rectangle(int left, int top, int right, int bottom) = 0;
  virtual int Ellipse(int left, int top, int right, int bottom) = 0;
  virtual int PolyBezierTo(const VecDevicePoint* points, int count) = 0;
  virtual int Polygon(const VecDevicePoint* points, unsigned count) = 0;
  virtual int Polyline(const VecDevicePoint* points, unsigned count) = 0;
  virtual int PolyBezier(const VecDevicePoint* points, unsigned count) = 0;
  virtual int GetPolyFillMode() = 0;
  virtual void SetPolyFillMode(int mode) = 0;
  virtual int BeginPath() = 0;
  virtual int EndPath() = 0;
  virtual int GetPath(VecDevicePoint* points, uint8_t* types, int count) = 0;
  virtual int AbortPath() = 0;
  // Ends the figure a path is building, so the next point starts its own.
  virtual void StartFigure() {}
  virtual int FillPath() = 0;
  virtual int StrokeAndFillPath() = 0;
  virtual void SetTextAlign(unsigned flags) = 0;
  virtual void SetTextColor(uint32_t colour) = 0;
  virtual int TextOut(int x, int y, const char* text, int length) = 0;
  virtual int GetTextExtent(const char* text, int length, int32_t size[2]) = 0;
  virtual void GetDefaultFace(char* face, int reserved, int fixedPitch) = 0;
  virtual int GradientFillRect(const VecRect* rect, uint32_t from, uint32_t to, unsigned steps);
  virtual int DrawPolyDraw(const VecDevicePoint* points, const uint8_t* types, int count, int closed,
                           int alternateFill, int fillThenOutline, int clipFirst);
  virtual void BeforeDrawObject(const VecStoredObject* object) = 0;
  virtual int DrawObject(const VecStoredObject* object);
  virtual int DrawLayers(int pass);
  virtual int GetDpi() = 0;
  virtual vkdrw::Matrix GetTransform(vkdrw::Matrix* out) = 0;
  virtual int SetTransform(const vkdrw::Matrix* matrix) = 0;
  // What the target can still show, in the coordinates objects are drawn in;
  // fails when the target has no bounds.
  virtual int VisibleBounds(double min[2], double max[2]);

  void PolyDrawPath(const VecDevicePoint* points, const uint8_t* types, int count);

  // Outlines of wide dashed pens, laid out dash by dash (DashStepper.cpp).
  int DashedLineTo(int x, int y);
  int DashedPolyline(const VecDevicePoint* points, int count);
  int DashedPolyBezier(const VecDevicePoint* points, int count);
  int DashedPolyDraw(const VecDevicePoint* points, const uint8_t* types, int count);
  // Steps of the special brushes (RenderFill.cpp).
  int OutlineBounds(double min[2], double max[2]);
  int ClipToOutline(int on, const uint8_t* types, uint32_t outlineFlags);
  void ResetFillBrush(int useOverride, const VecMarker* marker);
  int DrawPattern(const double min[2], const double max[2], const VecPatternBrush* pattern);
  int CustomHatch(const double min[2], const double max[2], const VecPatternBrush* pattern);
  // Device lengths: positive dashes, negative gaps, zero dots, repeated from
  // start. budget: dash pieces the pattern may still draw; a line past it,
  // or whose dash period is under a pixel, is drawn whole.
  int DashAlongLine(const double start[2], const double end[2], const double* lengths, int count, int64_t& budget);
  // A fill of custom pattern lines under a clone's own plain brush keeps its
  // lines, in the clone's colour: true with that brush in `brush`. Asked
  // only for objects the clone's brush rules, not their own. The object then
  // draws with its own pen, and RestoreCloneStyle() selects the clone's pen
  // and brush again for the objects after it.
  bool ClonePatternBrush(VecBrushDesc* brush) const;
  void RestoreCloneStyle();

  // State the kinds read.
  VecDrawing* drawing = nullptr;
  VecTransformContext viewTransform;
  VecViewProjection viewProjection;
  VecDeviceBuffer pointBuffer;
  int32_t currentPass = 0;
  uint32_t useObjectPen = 0;
  uint32_t useObjectBrush = 0;
  // The pen and brush the clone being drawn imposes (valid while the
  // matching use-object flag is 0).
  VecPenDesc clonePen{};
  VecBrushDesc cloneBrush{};
  double unitScaleX = 0, unitScaleY = 0;
  RenderLogPen logPen;
  VecLogBrush logBrush;
  VecLogFont logFont;

  const VecDevicePoint* Points() const { return static_cast<const VecDevicePoint*>(pointBuffer.points.pStorage); }
  int PointCount() const { return pointBuffer.points.nLive; }

 protected:
  int BindDrawing(VecDrawing* d);
};
