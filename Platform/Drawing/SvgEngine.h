// Engine kind 10: keeps the library's graphics state and measuring, and
// writes every drawing call as SVG elements into a libvksvg document.
#ifndef VKDRW_SVGENGINE_H
#define VKDRW_SVGENGINE_H

#include <string>

#include "DrawEngine.h"
#include "vksvg_document.h"

namespace vkdrw {

enum : int32_t { EngineKindSvg = 10 };

// Set around SVG text runs by V_Draw_SetTextExtraParams (per thread).
struct TextExtraParams { uint32_t size; int32_t zone; int32_t firstChar; };

class SvgEngine final : public EngineImpl {
 public:
  // Takes over handles of the document's root and its <defs>; the page is
  // width x height pixels at dpi.
  SvgEngine(HVKSVGNODE root, HVKSVGNODE defs, double width, double height, double dpi);
  ~SvgEngine() override;

  int32_t GetEngineKind() override { return EngineKindSvg; }
  int32_t Slot7(const Color* color) override;
  int32_t DrawLine(Pen* pen, double x1, double y1, double x2, double y2) override;
  int32_t DrawRectangle(Pen* pen, Brush* brush, double x, double y, double w, double h) override;
  int32_t DrawEllipse(Pen* pen, Brush* brush, double x, double y, double w, double h) override;
  int32_t DrawPolygon(Pen* pen, Brush* brush, const PointD* points, int32_t count, int32_t fillMode) override;
  int32_t DrawLines(Pen* pen, const PointD* points, int32_t count) override;
  int32_t DrawImage(BITMAPHANDLE* bitmap, const RectD* dest, const RectD* source, double opacity) override;
  int32_t DrawGeometry(Pen* pen, Brush* brush, const PathGeometry& g) override;

  static void SetTextExtra(const TextExtraParams* params);

 protected:
  int32_t DrawTextLines(const DecodedText& text, FontImpl* font, Brush* brush, const PointD* origin,
                        const RectD* layout, StringFormat* format) override;

 private:
  // Appends an element with the transform and clip in force; 1 or a status.
  // local: a transform applied before the device transform.
  int32_t Emit(const char* name, vksvg::Attributes attributes, const char* text = nullptr,
               const Affine* local = nullptr);
  // Fill and stroke attributes; false when the pen or brush is not ours.
  bool Paint(Pen* pen, Brush* brush, bool closed, int32_t fillMode, vksvg::Attributes& out);
  std::string GradientId(Brush* brush);
  // The clipPath of the current clip in the user space that m maps to devices.
  std::string ClipId(const Affine& m);

  HVKSVGNODE root_;
  HVKSVGNODE defs_;
  double pageWidth_, pageHeight_;
  int serial_ = 0;
  // The clip element made for the current clip and transform.
  std::string clipId_;
  std::vector<Polygon> clipPolys_;
  Affine clipMatrix_;
};

}  // namespace vkdrw

#endif
