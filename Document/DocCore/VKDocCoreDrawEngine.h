// The recording drawing engine: an implementation of the drawing interface
// that turns every drawing call into one element of a document, on top of a
// real engine that answers measurement and keeps the world transform.
#ifndef VKDOCCORE_DRAWENGINE_H
#define VKDOCCORE_DRAWENGINE_H

#include <list>

#include "VKDocCoreDrawPath.h"

class CVKDocCoreDrawGraphicsState {
 public:
  virtual ~CVKDocCoreDrawGraphicsState() { CVKDocCoreClipPath::Free(clip); }
  uint64_t token = 0;
  CVKDocCoreClipPath* clip = nullptr;
  uint64_t id = 0;
};

class CVKDocCoreDrawEngine : public vkdrw::Engine, public CVKDocCoreDisposable {
 public:
  static constexpr int32_t kDefaultKind = 12;

  static int Create(const V_SHARED_PTR<CVKDocCoreDocument>& document, int32_t kind, vkdrw::Engine** out);
  // The wrapped engine of a recording engine; null for anything else.
  static vkdrw::Engine* UnwrapEngine(vkdrw::Engine* engine);

  CVKDocCoreDrawEngine(const V_SHARED_PTR<CVKDocCoreDocument>& document, int32_t kind);
  ~CVKDocCoreDrawEngine() override;

  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  int32_t GetEngineKind() override { return kind_; }
  int32_t Slot5() override { return W()->Slot5(); }
  int32_t Slot6(vkdrw::RectD* b) override { return W()->Slot6(b); }
  int32_t Slot7(const vkdrw::Color* c) override { return W()->Slot7(c); }
  int32_t Slot8(double x, double y) override { return W()->Slot8(x, y); }
  int32_t Slot9(double dx, double dy) override { return W()->Slot9(dx, dy); }
  int32_t Slot10(double sx, double sy) override { return W()->Slot10(sx, sy); }
  int32_t Slot11(double degrees) override { return W()->Slot11(degrees); }
  int32_t DisposeObject(vkdrw::Disposable* object) override;
  int32_t CreatePen(vkdrw::Pen** out, const vkdrw::Color* color, int32_t dash, double width) override;
  int32_t CreateSolidBrush(vkdrw::SolidBrush** out, const vkdrw::Color* color) override;
  int32_t CreateLinearGradientBrush(vkdrw::LinearGradientBrush** out, const vkdrw::PointD* start,
                                    const vkdrw::PointD* end, const vkdrw::Color* c1,
                                    const vkdrw::Color* c2) override;
  int32_t CreateLinearGradientBrushFromRect(vkdrw::LinearGradientBrush** out, const vkdrw::RectD* rect,
                                            const vkdrw::Color* c1, const vkdrw::Color* c2, double angle,
                                            int32_t option) override;
  int32_t CreateLinearGradientBrushBlend(vkdrw::LinearGradientBrush** out, const vkdrw::PointD* points,
                                         const uint32_t* colors, const double* positions, int32_t count) override;
  int32_t CreateHatchBrush(vkdrw::HatchBrush** out, int32_t style, const vkdrw::Color* fore,
                           const vkdrw::Color* back) override;
  int32_t CreatePath(vkdrw::GraphicsPath** out) override;
  double Slot20(double size) override { return W()->Slot20(size); }
  int32_t CreateFontW(vkdrw::Font** out, vkdrw::FontCollection* collection, const wchar_t* family, uint32_t style,
                      double emSize) override;
  int32_t CreateFont(vkdrw::Font** out, vkdrw::FontCollection* collection, const char* family, uint32_t style,
                     double emSize) override;
  int32_t CreateStringFormat(vkdrw::StringFormat** out, int32_t a, int32_t b, int32_t c) override;
  int32_t DrawLine(vkdrw::Pen* pen, double x1, double y1, double x2, double y2) override;
  int32_t DrawLinePoints(vkdrw::Pen* pen, const vkdrw::PointD* p1, const vkdrw::PointD* p2) override;
  int32_t DrawPath(vkdrw::Pen* pen, vkdrw::Brush* brush, vkdrw::GraphicsPath* path) override;
  int32_t DrawRectangle(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w, double h) override;
  int32_t DrawRectangleRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r) override;
  int32_t DrawRoundedRectangle(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w, double h,
                               double cw, double ch) override;
  int32_t DrawRoundedRectangleRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r, double cw,
                                   double ch) override;
  int32_t DrawEllipse(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w, double h) override;
  int32_t DrawEllipseRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r) override;
  int32_t DrawArc(vkdrw::Pen* pen, double x, double y, double w, double h, double start, double sweep) override;
  int32_t DrawArcRect(vkdrw::Pen* pen, const vkdrw::RectD* r, double start, double sweep) override;
  int32_t DrawPie(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w, double h, double start,
                  double sweep) override;
  int32_t DrawPieRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r, double start,
                      double sweep) override;
  int32_t DrawPolygon(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::PointD* points, int32_t count,
                      int32_t fillMode) override;
  int32_t DrawLines(vkdrw::Pen* pen, const vkdrw::PointD* points, int32_t count) override;
  int32_t DrawPointsWithTypes(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::PointD* points,
                              const int32_t* types, int32_t count, int32_t fillMode) override;
  int32_t DrawPathData(vkdrw::Pen* pen, vkdrw::Brush* brush, vkdrw::PathData* data, int32_t fillMode) override;
  int32_t DrawBezier(vkdrw::Pen* pen, const vkdrw::PointD* p1, const vkdrw::PointD* p2, const vkdrw::PointD* p3,
                     const vkdrw::PointD* p4) override;
  int32_t DrawBeziers(vkdrw::Pen* pen, const vkdrw::PointD* points, int32_t count) override;
  int32_t SetTransform(const vkdrw::Matrix* m) override { return W()->SetTransform(m); }
  int32_t ApplyTransform(const vkdrw::Matrix* m) override { return W()->ApplyTransform(m); }
  int32_t Slot45(const vkdrw::Matrix* m) override { return W()->Slot45(m); }
  int32_t GetTransform(vkdrw::Matrix* m) override { return W()->GetTransform(m); }
  int32_t ResetTransform() override { return W()->ResetTransform(); }
  int32_t SetClipRect(const vkdrw::RectD* rect, int32_t mode) override;
  int32_t SetClipPath(vkdrw::GraphicsPath* path, int32_t mode) override;
  int32_t ResetClip() override;
  uint64_t SaveState() override;
  int32_t RestoreState(uint64_t id) override;
  int32_t DrawImage(BITMAPHANDLE* bitmap, const vkdrw::RectD* dest, const vkdrw::RectD* source,
                    double opacity) override;
  int32_t DrawStringInRectW(const wchar_t* text, int32_t length, vkdrw::Font* font, vkdrw::Brush* brush,
                            const vkdrw::RectD* layout, vkdrw::StringFormat* format) override;
  int32_t DrawStringInRect(const char* text, int32_t length, vkdrw::Font* font, vkdrw::Brush* brush,
                           const vkdrw::RectD* layout, vkdrw::StringFormat* format) override;
  int32_t DrawStringAtW(const wchar_t* text, int32_t length, vkdrw::Font* font, vkdrw::Brush* brush,
                        const vkdrw::PointD* origin, vkdrw::StringFormat* format) override;
  int32_t DrawStringAt(const char* text, int32_t length, vkdrw::Font* font, vkdrw::Brush* brush,
                       const vkdrw::PointD* origin, vkdrw::StringFormat* format) override;
  int32_t DrawStringExW(const wchar_t* text, int32_t length, const wchar_t* extra, vkdrw::Font* font,
                        vkdrw::Brush* brush, const vkdrw::RectD* layout, vkdrw::StringFormat* format) override;
  int32_t DrawStringEx(const char* text, int32_t length, const char* extra, vkdrw::Font* font, vkdrw::Brush* brush,
                       const vkdrw::RectD* layout, vkdrw::StringFormat* format) override;
  double GetDpi() override { return W()->GetDpi(); }
  int32_t Slot61(double dpi) override { return W()->Slot61(dpi); }
  int32_t SetRenderingHint(int32_t mode) override { return W()->SetRenderingHint(mode); }
  int32_t Slot63() override { return W()->Slot63(); }
  int32_t SetSmoothingMode(int32_t mode) override { return W()->SetSmoothingMode(mode); }
  int32_t Slot65() override { return W()->Slot65(); }
  int32_t SetPageMode(int32_t mode) override { return W()->SetPageMode(mode); }
  int32_t Slot67(double scale) override { return W()->Slot67(scale); }
  double Slot68() override { return W()->Slot68(); }
  int32_t MeasureStringLayoutW(const wchar_t* t, int32_t n, vkdrw::Font* f, const vkdrw::RectD* l,
                               vkdrw::StringFormat* s, vkdrw::RectD* o, int32_t* c, int32_t* ln) override {
    return W()->MeasureStringLayoutW(t, n, DrawInnerFont(f), l, DrawInnerFormat(s), o, c, ln);
  }
  int32_t MeasureStringLayout(const char* t, int32_t n, vkdrw::Font* f, const vkdrw::RectD* l,
                              vkdrw::StringFormat* s, vkdrw::RectD* o, int32_t* c, int32_t* ln) override {
    return W()->MeasureStringLayout(t, n, DrawInnerFont(f), l, DrawInnerFormat(s), o, c, ln);
  }
  int32_t MeasureStringW(const wchar_t* t, int32_t n, vkdrw::Font* f, double* size) override {
    return W()->MeasureStringW(t, n, DrawInnerFont(f), size);
  }
  int32_t MeasureString(const char* t, int32_t n, vkdrw::Font* f, double* size) override {
    return W()->MeasureString(t, n, DrawInnerFont(f), size);
  }
  int32_t Slot73(void*, uint32_t, int32_t, int32_t, uint32_t*) override { return 0; }
  int32_t Slot74(vkdrw::Font*, const uint16_t*, int32_t) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot75(const uint16_t*, int32_t, char*, int32_t) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot76() override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot77() override { return 0; }
  int32_t Slot78() override { return VK_ERR_NOT_AVAILABLE; }

  // Transform (key 5) and clip (keys 55-57) of a new element.
  int WriteElementState(const ElementPtr& element);

 private:
  vkdrw::Engine* W() const { return InnerAs<vkdrw::Engine>(); }
  // Makes the element, writes the state and kind, lets fill add the rest,
  // appends it: the document gains nothing unless every step succeeded.
  template <class Fill>
  int Record(uint32_t kind, Fill&& fill);
  int EnsureClip(int32_t* mode);

  V_SHARED_PTR<CVKDocCoreDocument> document_;
  uint64_t nextStateId_ = 0;
  std::list<V_SHARED_PTR<CVKDocCoreDrawGraphicsState>> savedStates_;
  CVKDocCoreClipPath* clip_ = nullptr;
  int32_t kind_;
};

template <class Fill>
int CVKDocCoreDrawEngine::Record(uint32_t kind, Fill&& fill) {
  ElementPtr element = CVKDocCoreElement::NewElementSharingContext(*document_);
  if (!element) return VK_ERR_NO_MEMORY;
  VK_TRY(WriteElementState(element));
  VK_TRY(element->SetUINT32(DrawKey(4), kind));
  VK_TRY(fill(element));
  return document_->AppendChild(element);
}

#endif
