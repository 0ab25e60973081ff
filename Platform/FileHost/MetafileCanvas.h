// The device context both metafile players draw through: mapping from the
// file's logical units to the picture's pixels, the selected objects, the
// saved-state stack, paths and clipping, all played into a drawing engine
// over the picture's bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vkbitmap_handle.h"
#include "Picture.h"
#include "vkdrw.h"

namespace vkfil {

struct MetaPen {
  uint32_t style = 0;  // PS_* (5 = none)
  double width = 0;    // logical units; 0 = one pixel
  uint32_t color = 0;  // 0x00BBGGRR
};

struct MetaBrush {
  uint32_t style = 0;  // BS_* (1 = none)
  uint32_t color = 0xFFFFFF;
  uint32_t hatch = 0;
};

struct MetaFont {
  double height = -12;  // logical units, LOGFONT sign convention
  double escapement = 0;  // tenths of a degree
  int32_t weight = 400;
  bool italic = false, underline = false, strikeout = false;
  std::string face;  // UTF-8
};

enum class MetaObjectKind { None, Pen, Brush, Font, Other };

struct MetaObject {
  MetaObjectKind kind = MetaObjectKind::None;
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
};

// Row-vector affine map: x' = a x + c y + e, y' = b x + d y + f.
struct MetaXform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  MetaXform Then(const MetaXform& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
            e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
};

struct MetaDc {
  int32_t mapMode = 1;
  double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
  double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
  MetaXform world;
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
  uint32_t textColor = 0, bkColor = 0xFFFFFF;
  int32_t bkMode = 2;  // OPAQUE
  uint32_t textAlign = 0;
  int32_t polyFill = 1;  // ALTERNATE
  bool arcClockwise = false;
  double curX = 0, curY = 0;
  uint64_t engineState = 0;
};

class MetafileCanvas {
 public:
  // Limits on work: records played and pixels touched, so a hostile file
  // costs bounded time.
  static constexpr uint32_t kMaxRecords = 1000000;

  MetafileCanvas() = default;
  ~MetafileCanvas();
  MetafileCanvas(const MetafileCanvas&) = delete;
  MetafileCanvas& operator=(const MetafileCanvas&) = delete;

  // Makes target a white picture of width x height pixels at 24 bits, the
  // engine drawing into its rows; target must outlive the canvas.
  int Begin(Picture& target, int32_t width, int32_t height);
  BITMAPHANDLE* Bitmap() { return &m_bitmap; }
  bool Exhausted() const { return m_cost > m_budget; }

  MetaDc dc;
  // Fixed map from the mapped page (after window/viewport) to pixels.
  MetaXform pageToPixels;
  // Pixels per millimetre of the page space (fixed map modes).
  double pageUnitsPerMm = 96.0 / 25.4;

  std::vector<MetaObject> objects;

  // Whole logical -> pixel map in force.
  MetaXform Current() const;
  vkdrw::PointD Map(double x, double y) const;
  double ScaleX() const;
  double ScaleY() const;

  void SaveDc();
  void RestoreDc(int32_t which);  // negative: relative; positive: absolute level
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);
  // First free slot (WMF's rule); -1 when the table is full.
  int32_t FreeSlot() const;

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Polyline(const std::vector<vkdrw::PointD>& pts, bool fromCurrent);
  void Polygon(const std::vector<vkdrw::PointD>& pts);
  void PolyPolygon(const std::vector<std::vector<vkdrw::PointD>>& polys);
  void PolyPolyline(const std::vector<std::vector<vkdrw::PointD>>& polys);
  void Beziers(const std::vector<vkdrw::PointD>& pts, bool fromCurrent);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double cw, double ch);
  void Ellipse(double l, double t, double r, double b);
  // kind 0 arc, 1 chord, 2 pie; radial points in logical units.
  void ArcShape(int kind, double l, double t, double r, double b, double xs, double ys, double xe, double ye,
                bool arcTo = false);
  void Text(double x, double y, const std::u32string& text, uint32_t options, const double* rect);
  // A device-independent bitmap (header, colours, bits) stretched over dest.
  void Dib(const uint8_t* bmi, size_t bmiSize, const uint8_t* bits, size_t bitsSize, double dx, double dy,
           double dw, double dh, double sx, double sy, double sw, double sh, uint32_t rop);
  // Blit without a source: the brush, black or white over a rectangle.
  void PatternBlt(double x, double y, double w, double h, uint32_t rop);
  void FillRectPixels(const vkdrw::RectD& r, uint32_t color);

  void IntersectClip(double l, double t, double r, double b);
  void ExcludeClip(double l, double t, double r, double b);
  // Rectangles already in pixels; mode RGN_AND 1, OR 2, XOR 3, DIFF 4, COPY 5.
  void SelectClipRects(const std::vector<vkdrw::RectD>& rects, uint32_t mode);
  void ResetClip();

  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void FillPath(bool stroke, bool fill);
  void SelectClipPath(uint32_t mode);

 private:
  double PenPixels() const;
  vkdrw::Pen* MakePen();
  vkdrw::Brush* MakeBrush();
  vkdrw::Font* MakeFont(double emPixels);
  void Release(vkdrw::Disposable* object);
  void Charge(const vkdrw::RectD& box, size_t points);
  void ChargePoints(const std::vector<vkdrw::PointD>& pts);
  void DrawShape(vkdrw::GraphicsPath* path, bool stroke, bool fill);
  vkdrw::GraphicsPath* ShapePath();
  std::vector<vkdrw::PointD> MapAll(const std::vector<vkdrw::PointD>& pts) const;

  BITMAPHANDLE m_bitmap{};  // over the target's pixels, not owning them
  vkdrw::Engine* m_engine = nullptr;
  std::vector<MetaDc> m_stack;
  vkdrw::GraphicsPath* m_path = nullptr;  // open path (BeginPath .. EndPath)
  vkdrw::GraphicsPath* m_donePath = nullptr;  // closed path waiting for a fill or clip
  bool m_inPath = false;
  bool m_figureOpen = false;
  double m_cost = 0;
  double m_budget = 0;
};

// Face names of the files (UTF-16 or 8-bit) in UTF-8.
std::string FaceToUtf8(const std::u32string& face);

}  // namespace vkfil
