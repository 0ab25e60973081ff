// The renderer on a drawing engine of libvkdrw.
#pragma once

#include "Render.h"
#include "vkdrw.h"

// Declares the Render implementation that draws through a vkdrw::Engine and keeps its state in
// plain members. The selected pen, brush and font are raw pointers with a separate default beside
// each, and the getters hand the selected pointer straight out. Path, text and fill settings sit
// next to them, so one renderer carries the whole drawing state for its engine. The free functions
// at the end create and destroy renderers or draw a VecDrawing on a given engine.
class DRWRender : public Render {
 public:
  DRWRender();
  ~DRWRender() override;
  int Attach(vkdrw::Engine* engine) override;
  int Begin(vkdrw::Engine* engine, VecDrawing* drawing, int eraseBackground) override;
  void End() override;
  int SelectClipPath(int mode) override;
  int ResetClip() override;
  int GradientFill(const VecRect* rect, int style, uint32_t from, uint32_t to, unsigned steps) override;
  int DrawBitmap(BITMAPHANDLE* bitmap, const VecRect* source, const VecRect* destination) override;
  // The dash code keeps the returned pen and later passes it back to SetPen, so the result has to
  // be the pen that was selected before the call.
  RenderPen* SetPen(RenderPen* pen) override;
  // Callers in the dash code select the earlier pen again before they delete a temporary one; keep
  // to that order.
  int DeletePen(RenderPen* pen) override;
  RenderPen* GetPen() override { return pen_; }
  // A bare assignment: it skips SetPen, and the pen being replaced is neither returned nor
  // deleted.
  void RestorePen(RenderPen* pen) override { pen_ = pen; }
  RenderPen* CreatePenIndirect(unsigned style, unsigned width, const VecLogBrush* brush, unsigned dashCount,
                               const unsigned* dashes) override;
  RenderPen* CreatePen(unsigned style, unsigned width, uint32_t colour) override;
  void GetLogPen(RenderLogPen* out) override;
  RenderBrush* SetBrush(RenderBrush* brush) override;
  int DeleteBrush(RenderBrush* brush) override;
  RenderBrush* GetBrush() override { return brush_; }
  void RestoreBrush(RenderBrush* brush, int created) override;
  RenderBrush* CreateBrushIndirect(const VecLogBrush* brush) override;
  RenderFont* SetFont(RenderFont* font) override;
  int DeleteFont(RenderFont* font) override;
  RenderFont* GetFont() override { return font_; }
  void RestoreFont(RenderFont* font) override { font_ = font; }
  int GetLogFont(VecLogFont* out) override;
  RenderFont* CreateFontIndirect(const VecLogFont* font) override;
  int GetTextMetrics(int32_t values[8]) override;
  // Render::DashedLineTo learns the current position from `previous`, so it must receive the point
  // that was current before the move.
  int MoveTo(int x, int y, VecDevicePoint* previous) override;
  int LineTo(int x, int y) override;
  int Rectangle(int left, int top, int right, int bottom) override;
  int Ellipse(int left, int top, int right, int bottom) override;
  int PolyBezierTo(const VecDevicePoint* points, int count) override;
  int Polygon(const VecDevicePoint* points, unsigned count) override;
  int Polyline(const VecDevicePoint* points, unsigned count) override;
  int PolyBezier(const VecDevicePoint* points, unsigned count) override;
  int GetPolyFillMode() override { return fillMode_; }
  // Stores the value as given, with no range check and no status.
  void SetPolyFillMode(int mode) override { fillMode_ = mode; }
  int BeginPath() override;
  int EndPath() override;
  int GetPath(VecDevicePoint* points, uint8_t* types, int count) override;
  int AbortPath() override;
  void StartFigure() override;
  int FillPath() override;
  int StrokeAndFillPath() override;
  void SetTextAlign(unsigned flags) override;
  void SetTextColor(uint32_t colour) override;
  int TextOut(int x, int y, const char* text, int length) override;
  int GetTextExtent(const char* text, int length, int32_t size[2]) override;
  void GetDefaultFace(char* face, int reserved, int fixedPitch) override;
  // This renderer needs no preparation per object, so the hook ignores its argument.
  void BeforeDrawObject(const VecStoredObject*) override {}
  int GetDpi() override;
  vkdrw::Matrix GetTransform(vkdrw::Matrix* out) override;
  int SetTransform(const vkdrw::Matrix* matrix) override;
  int VisibleBounds(double min[2], double max[2]) override;

  int SpaceWidth(RenderFont* font);
  // Font fitting for text objects.
  void ScaleFontToMetrics(RenderFont** font, VecLogFont* logical, double targetWidth, double targetHeight);
  int TryFontWidth(int target, RenderFont** font, int* width, VecLogFont* best, const VecLogFont& candidate);
  void FitFontToSpaceWidth(RenderFont** font, VecLogFont* logical, double target);
  // May be null, since engine_ starts that way. The method is const, yet callers get an engine
  // they can change.
  vkdrw::Engine* engine() const { return engine_; }
  void Release();

 private:
  int SetUp(int eraseBackground);
  // Converts device points to doubles; null when memory is short.
  const vkdrw::PointD* ToDoubles(const VecDevicePoint* points, unsigned count);

  vkdrw::Engine* engine_ = nullptr;
  // Zero at the start, so an engine does not count as owned until this is set.
  int ownsEngine_ = 0;
  RenderPen* pen_ = nullptr;
  RenderPen* defaultPen_ = nullptr;
  RenderBrush* brush_ = nullptr;
  // GetBrush returns the pointer alone, so this flag does not reach its callers.
  int brushCreated_ = 0;
  RenderBrush* defaultBrush_ = nullptr;
  RenderFont* font_ = nullptr;
  RenderFont* defaultFont_ = nullptr;
  vkdrw::GraphicsPath* path_ = nullptr;
  unsigned textAlign_ = 0;
  vkdrw::StringFormat* format_ = nullptr;
  vkdrw::SolidBrush* textBrush_ = nullptr;
  int fillMode_ = 1;
  int curX_ = 0, curY_ = 0;
  // Part of the object itself, so each renderer carries room for 40 points whether or not it uses
  // them.
  vkdrw::PointD scratch_[40];
  vkdrw::PointD* heap_ = nullptr;
};

int DrawVector(vkdrw::Engine* engine, VecDrawing* drawing, int eraseBackground, const VecRect* clip);
DRWRender* CreateRendererOnEngine(int kind, int* status);
DRWRender* CreateRenderer(int* status);
// Unregisters a renderer of the factory and deletes it (with its engine).
void DestroyRenderer(DRWRender* renderer);
void DefaultFaceForEngine(int kind, char* face, int reserved, int fixedPitch);
