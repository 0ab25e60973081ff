// The library's engine: its own graphics state (transform, page unit,
// clip region, modes, saved states) over Cairo, drawing into a kernel
// bitmap tile by tile, or into nothing for a measuring engine.
#ifndef VKDRW_DRAWENGINE_H
#define VKDRW_DRAWENGINE_H

#include <memory>
#include <vector>

#include "BitmapTarget.h"
#include "DrawObjects.h"
#include "PathGeometry.h"
#include "PolygonRegion.h"

typedef struct _cairo cairo_t;

namespace vkdrw {

class FontImpl;

// Segments Cairo strokes at once when a long path is stroked piece by piece.
constexpr size_t kStrokePieceSegments = 1024;

// A convex piece of a stroke's outline in device pixels.
struct SampledPiece {
  PointD p[4];
  int count;
};

struct GraphicsState {
  Affine world;
  int32_t pageUnit = PageWorld;
  double pageScale = 1.0;
  bool hasClip = false;
  PolygonRegion clip;  // device space
  int32_t smoothing = SmoothingOff;
  int32_t textHint = TextHintAntiAlias;
};

// Not final: the SVG engine keeps this state and measuring and replaces the
// output (DrawGeometry, DrawTextLines, DrawImage).
class EngineImpl : public Object<Engine> {
 public:
  explicit EngineImpl(BITMAPHANDLE* bitmap);
  ~EngineImpl() override;

  int32_t GetEngineKind() override { return EngineKindRaster; }
  int32_t Slot5() override { return state_.pageUnit; }
  int32_t Slot6(RectD* bounds) override;
  int32_t Slot7(const Color* color) override;
  int32_t Slot8(double x, double y) override;
  int32_t Slot9(double dx, double dy) override;
  int32_t Slot10(double sx, double sy) override;
  int32_t Slot11(double degrees) override;
  int32_t DisposeObject(Disposable* object) override;
  int32_t CreatePen(Pen** out, const Color* color, int32_t dashStyle, double width) override;
  int32_t CreateSolidBrush(SolidBrush** out, const Color* color) override;
  int32_t CreateLinearGradientBrush(LinearGradientBrush** out, const PointD* start, const PointD* end,
                                    const Color* startColor, const Color* endColor) override;
  int32_t CreateLinearGradientBrushFromRect(LinearGradientBrush** out, const RectD* rect,
                                            const Color* startColor, const Color* endColor, double angle,
                                            int32_t option) override;
  int32_t CreateLinearGradientBrushBlend(LinearGradientBrush** out, const PointD* points,
                                         const uint32_t* colors, const double* positions,
                                         int32_t count) override;
  int32_t CreateHatchBrush(HatchBrush** out, int32_t style, const Color* fore, const Color* back) override;
  int32_t CreatePath(GraphicsPath** out) override;
  double Slot20(double pointSize) override { return pointSize; }
  int32_t CreateFontW(Font** out, FontCollection* collection, const wchar_t* family, uint32_t style,
                      double emSize) override;
  int32_t CreateFont(Font** out, FontCollection* collection, const char* family, uint32_t style,
                     double emSize) override;
  int32_t CreateStringFormat(StringFormat** out, int32_t alignment, int32_t lineAlignment,
                             int32_t flags) override;
  int32_t DrawLine(Pen* pen, double x1, double y1, double x2, double y2) override;
  int32_t DrawLinePoints(Pen* pen, const PointD* p1, const PointD* p2) override;
  int32_t DrawPath(Pen* pen, Brush* brush, GraphicsPath* path) override;
  int32_t DrawRectangle(Pen* pen, Brush* brush, double x, double y, double w, double h) override;
  int32_t DrawRectangleRect(Pen* pen, Brush* brush, const RectD* rect) override;
  int32_t DrawRoundedRectangle(Pen* pen, Brush* brush, double x, double y, double w, double h, double cw,
                               double ch) override;
  int32_t DrawRoundedRectangleRect(Pen* pen, Brush* brush, const RectD* rect, double cw, double ch) override;
  int32_t DrawEllipse(Pen* pen, Brush* brush, double x, double y, double w, double h) override;
  int32_t DrawEllipseRect(Pen* pen, Brush* brush, const RectD* rect) override;
  int32_t DrawArc(Pen* pen, double x, double y, double w, double h, double start, double sweep) override;
  int32_t DrawArcRect(Pen* pen, const RectD* rect, double start, double sweep) override;
  int32_t DrawPie(Pen* pen, Brush* brush, double x, double y, double w, double h, double start,
                  double sweep) override;
  int32_t DrawPieRect(Pen* pen, Brush* brush, const RectD* rect, double start, double sweep) override;
  int32_t DrawPolygon(Pen* pen, Brush* brush, const PointD* points, int32_t count, int32_t fillMode) override;
  int32_t DrawLines(Pen* pen, const PointD* points, int32_t count) override;
  int32_t DrawPointsWithTypes(Pen* pen, Brush* brush, const PointD* points, const int32_t* types,
                              int32_t count, int32_t fillMode) override;
  int32_t DrawPathData(Pen* pen, Brush* brush, PathData* data, int32_t fillMode) override;
  int32_t DrawBezier(Pen* pen, const PointD* p1, const PointD* p2, const PointD* p3, const PointD* p4) override;
  int32_t DrawBeziers(Pen* pen, const PointD* points, int32_t count) override;
  int32_t SetTransform(const Matrix* matrix) override;
  int32_t ApplyTransform(const Matrix* matrix) override;
  int32_t Slot45(const Matrix* matrix) override;
  int32_t GetTransform(Matrix* out) override;
  int32_t ResetTransform() override;
  int32_t SetClipRect(const RectD* rect, int32_t mode) override;
  int32_t SetClipPath(GraphicsPath* path, int32_t mode) override;
  int32_t ResetClip() override;
  uint64_t SaveState() override;
  int32_t RestoreState(uint64_t id) override;
  int32_t DrawImage(BITMAPHANDLE* bitmap, const RectD* dest, const RectD* source, double opacity) override;
  int32_t DrawStringInRectW(const wchar_t* text, int32_t length, Font* font, Brush* brush, const RectD* layout,
                            StringFormat* format) override;
  int32_t DrawStringInRect(const char* text, int32_t length, Font* font, Brush* brush, const RectD* layout,
                           StringFormat* format) override;
  int32_t DrawStringAtW(const wchar_t* text, int32_t length, Font* font, Brush* brush, const PointD* origin,
                        StringFormat* format) override;
  int32_t DrawStringAt(const char* text, int32_t length, Font* font, Brush* brush, const PointD* origin,
                       StringFormat* format) override;
  int32_t DrawStringExW(const wchar_t* text, int32_t length, const wchar_t* extra, Font* font, Brush* brush,
                        const RectD* layout, StringFormat* format) override;
  int32_t DrawStringEx(const char* text, int32_t length, const char* extra, Font* font, Brush* brush,
                       const RectD* layout, StringFormat* format) override;
  double GetDpi() override { return dpi_; }
  int32_t Slot61(double dpi) override;
  int32_t SetRenderingHint(int32_t mode) override;
  int32_t Slot63() override { return state_.textHint; }
  int32_t SetSmoothingMode(int32_t mode) override;
  int32_t Slot65() override { return state_.smoothing; }
  int32_t SetPageMode(int32_t mode) override;
  int32_t Slot67(double scale) override;
  double Slot68() override { return state_.pageScale; }
  int32_t MeasureStringLayoutW(const wchar_t* text, int32_t length, Font* font, const RectD* layout,
                               StringFormat* format, RectD* out, int32_t* charsFitted,
                               int32_t* linesFilled) override;
  int32_t MeasureStringLayout(const char* text, int32_t length, Font* font, const RectD* layout,
                              StringFormat* format, RectD* out, int32_t* charsFitted,
                              int32_t* linesFilled) override;
  int32_t MeasureStringW(const wchar_t* text, int32_t length, Font* font, double* size) override;
  int32_t MeasureString(const char* text, int32_t length, Font* font, double* size) override;
  int32_t Slot73(void* mapper, uint32_t character, int32_t bold, int32_t italic, uint32_t* sizeOut) override;
  int32_t Slot74(Font* font, const uint16_t* units, int32_t count) override;
  int32_t Slot75(const uint16_t* units, int32_t count, char* faceName, int32_t capacity) override;
  int32_t Slot76() override;
  int32_t Slot77() override { return 0; }
  int32_t Slot78() override;

  // World to device pixels: world transform, then the page unit.
  Affine DeviceTransform() const;
  double PageFactor() const;  // device pixels per world unit from the page unit and scale
  double TextDpi() const;
  // Largest tile edge; tests lower it to compare banded with whole drawing.
  void SetTileLimit(int32_t limit) { tileLimit_ = limit > 0 ? limit : 2048; }
  // Solid axis-aligned rectangles and lines drawn without Cairo (on by
  // default); tests turn it off to compare with Cairo's pixels.
  void SetExactBoxes(bool on) { exactBoxes_ = on; }

  // Runs draw(cr, base) for every tile that device bounds touch, with the
  // tile's pixels loaded and stored around it; base maps world to tile.
  template <class Draw>
  int32_t Render(RectD deviceBounds, Draw&& draw) {
    return RenderTiles(deviceBounds, nullptr, draw);
  }
  // For one solid colour: draw() only rasterises coverage (its source is
  // set), which is blended into the bitmap pixel by pixel.
  template <class Draw>
  int32_t RenderSolid(RectD deviceBounds, const Color& color, Draw&& draw) {
    return RenderTiles(deviceBounds, &color, draw);
  }

  // Shapes: fill with the brush, then outline with the pen.
  virtual int32_t DrawGeometry(Pen* pen, Brush* brush, const PathGeometry& g);
  const GraphicsState& state() const { return state_; }

 protected:
  virtual int32_t DrawTextLines(const struct DecodedText& text, FontImpl* font, Brush* brush, const PointD* origin,
                                const RectD* layout, StringFormat* format);

 private:
  template <class Draw>
  int32_t RenderTiles(RectD deviceBounds, const Color* solid, Draw&& draw);
  bool PrepareTile(int32_t w, int32_t h);
  bool WithinCairoRange(const RectD& deviceBounds) const;
  int32_t DrawClippedToTarget(Pen* pen, Brush* brush, const PathGeometry& g, double pad);
  void ApplyClip(cairo_t* cr, int32_t tileX, int32_t tileY) const;
  int32_t CombineClip(const PolygonRegion& region, int32_t mode);
  template <class Char>
  int32_t DrawTextAny(const Char* text, int32_t length, Font* font, Brush* brush, const PointD* origin,
                      const RectD* layout, StringFormat* format);
  template <class Char>
  int32_t MeasureAny(const Char* text, int32_t length, Font* font, double* size);
  template <class Char>
  int32_t MeasureLayoutAny(const Char* text, int32_t length, Font* font, const RectD* layout, StringFormat* format,
                           RectD* out, int32_t* charsFitted, int32_t* linesFilled);
  bool DrawGlyphsDirect(const struct TextBlock& block, FontImpl* font, const Color& color);
  bool DrawPixelBoxes(const PathGeometry& g, Pen* pen, bool stroke, const Color& color, RectD deviceBounds);
  // The target's pixels the clip leaves; false when the clip is not a
  // rectangle of whole pixels (only those keep Cairo's result exactly).
  bool WholePixelClip(double& x0, double& y0, double& x1, double& y1) const;
  // Solid strokes without antialiasing, sampled without Cairo; false
  // (nothing drawn) for pens and paths it does not take.
  bool DrawSampledStroke(const PathGeometry& g, Pen* pen, const Color& color, bool inPieces);

  GraphicsState state_;
  double dpi_ = 96.0;
  std::unique_ptr<BitmapTarget> target_;
  struct Saved { uint64_t id; GraphicsState state; };
  std::vector<Saved> saved_;
  uint64_t nextId_ = 0;
  int32_t tileLimit_ = 2048;
  std::vector<uint32_t> tile_;
  int32_t tileW_ = 0, tileH_ = 0;
  std::vector<uint8_t> mask_;
  std::vector<uint8_t> ones_;  // full coverage for whole-pixel boxes
  std::vector<uint8_t> row_;   // one row of partial coverage
  std::vector<SampledPiece> pieces_;  // a sampled stroke's pieces
  std::vector<PointD> points_;        // one figure's device points
  std::vector<size_t> pointPieces_;   // the stroke piece that reached each
  std::vector<PathGeometry::Figure> figures_;
  bool exactBoxes_ = true;
};

}  // namespace vkdrw

#endif
