/*
 * Turns drawing calls given in logical units into engine calls on a 24-bit white page whose pixels
 * belong to the caller's Picture. Begin has to succeed first, since the drawing, clipping and path
 * methods use m_engine directly. A shape is mapped through Current(), then either added to the
 * open path or drawn at once with a pen and brush built from dc for that one call and released
 * after it. Drawing also adds an estimate to m_cost; once that passes m_budget, drawing is skipped
 * while dc, the state stack and the paths go on changing. Clipping lives in the engine rather than
 * in dc, so SaveDc and RestoreDc keep an engine state beside each saved copy.
 */
#include "MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "BitmapBridge.h"
#include "ImageCodecs.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

constexpr double kMetaPi = 3.14159265358979323846;

// The red byte is the lowest one: 0xFF8000 gives red 0, green 128 and blue 255. The top byte of
// ref is ignored, and alpha comes from the second argument.
vkdrw::Color ToColor(uint32_t ref, uint8_t alpha = 255) {
  return vkdrw::Color{alpha, static_cast<uint8_t>(ref & 0xFF), static_cast<uint8_t>((ref >> 8) & 0xFF),
                      static_cast<uint8_t>((ref >> 16) & 0xFF)};
}

// The limit is strict, so a value that MetaClamp has cut to 1e7 fails this test.
bool MetaFinite(double v) { return std::isfinite(v) && std::fabs(v) < 1e7; }

// The box of a level line has height 0; Charge raises such a side to one pixel.
vkdrw::RectD PointBounds(const std::vector<vkdrw::PointD>& pts) {
  if (pts.empty()) return {0, 0, 0, 0};
  double x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
  for (const auto& p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Each branch puts the length mark in the first byte and six bits in each byte after it: U+00E9
// becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) out += static_cast<char>(c);
  else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
  else if (c < 0x10000)
    out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
        out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

// Paths go back to the engine that made them, so they are released before it is destroyed. The
// bitmap is not freed here, because its rows belong to the target picture.
MetafileCanvas::~MetafileCanvas() {
  if (m_engine) {
    Release(m_path);
    Release(m_donePath);
    V_Drw_Destroy(m_engine);
  }
}

int MetafileCanvas::Begin(Picture& target, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return VK_ERR_FORMAT;
  // The product is taken in 64 bits, as two valid 32-bit sides can overflow an int.
  if (static_cast<int64_t>(width) * height > kMaxPixels) return VK_ERR_NO_MEMORY;
  // The page is made white as it is allocated, in one pass: a zeroed page
  // cleared through the engine wrote every pixel twice, and a large frame
  // made that the whole cost of a file of a few records.
  target.headerOnly = true;
  // headerOnly is on just for this call, and is cleared even when it fails. The stride used below
  // is read from target after it.
  int st = target.Allocate(width, height, 24);
  target.headerOnly = false;
  if (st != VK_SUCCESS) return st == VK_ERR_BAD_POSITION ? VK_ERR_NO_MEMORY : st;
  try {
    // At 24 bits, 0xFF in each byte is white. A failed allocation becomes a status code here, so
    // callers need no exception handling for it.
    target.pixels.assign(static_cast<size_t>(target.stride) * height, 0xFF);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // Row padding stays zero, as in every other picture.
  const size_t used = static_cast<size_t>(width) * 3, stride = static_cast<size_t>(target.stride);
  // A row 5 pixels wide uses 15 bytes of a 16-byte stride, so one byte per row is cleared.
  if (used < stride)
    for (int32_t y = 0; y < height; ++y) std::memset(target.pixels.data() + y * stride + used, 0, stride - used);
  // The engine draws straight into the picture's rows (top-down, 4-byte
  // aligned, as a kernel bitmap's): no second page of pixels.
  st = V_InitBitmap(&m_bitmap, VK_BITMAPHANDLE_SIZE, width, height, 24);
  if (st != VK_SUCCESS) return st;
  // The engine's bitmap points into the vector's storage, so target.pixels must not be resized or
  // reassigned while the canvas is drawing.
  m_bitmap.Data = target.pixels.data();
  m_bitmap.Flags |= VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  m_bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
  m_bitmap.Order = VK_ORDER_BGR;
  m_bitmap.XResolution = m_bitmap.YResolution = 96;
  st = V_Drw_FromBitmap(vkdrw::EngineKindRaster, &m_engine, &m_bitmap);
  if (st != VK_SUCCESS) return st;
  // One point is one pixel: font sizes are given in pixels.
  m_engine->SetDpi(72);
  m_engine->SetSmoothingMode(vkdrw::SmoothingOn);
  m_engine->SetRenderingHint(vkdrw::TextHintAntiAlias);
  // A 1000 x 1000 picture gets a budget of 1.28e8. A 100 x 100 one would get 1.28e6 and is raised
  // to 5e7, and above about 23.4 million pixels the cap of 3e9 takes over.
  const double area = static_cast<double>(width) * height;
  // Some hundred coverings of the picture, within seconds for any size.
  m_budget = std::min(std::max(area * 128.0, 5e7), 3e9);
  return VK_SUCCESS;
}

// Composes the map in the order a point goes through it: world transform, window to viewport, then
// page to pixels. It is rebuilt on each call because dc is public and may change between two
// shapes. With window origin 100, window extent 1000 and viewport extent 500, the scale is 0.5 and
// logical 100 lands exactly on the viewport origin.
MetaXform MetafileCanvas::Current() const {
  MetaXform page;
  double sx = 1, sy = 1;
  switch (dc.mapMode) {
    case 1: break;                                      // MM_TEXT
    case 2: sx = pageUnitsPerMm * 0.1, sy = -sx; break;  // LOMETRIC
    case 3: sx = pageUnitsPerMm * 0.01, sy = -sx; break; // HIMETRIC
    case 4: sx = pageUnitsPerMm * 0.254, sy = -sx; break; // LOENGLISH
    case 5: sx = pageUnitsPerMm * 0.0254, sy = -sx; break; // HIENGLISH
    case 6: sx = pageUnitsPerMm * 25.4 / 1440, sy = -sx; break; // TWIPS
    case 7: case 8: {
      // A window extent of zero would divide by zero, so that axis falls back to scale 1.
      sx = dc.winExtX != 0 ? dc.vpExtX / dc.winExtX : 1;
      sy = dc.winExtY != 0 ? dc.vpExtY / dc.winExtY : 1;
      if (dc.mapMode == 7) {  // isotropic: the smaller scale both ways
        // The signs are kept while the sizes are made equal: scales 2 and -0.5 become 0.5 and
        // -0.5, so an upward y axis stays upward.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx), sy = std::copysign(m, sy);
      }
      break;
    }
    // An unknown mode keeps scale 1 as MM_TEXT does; the two origins still apply.
    default: break;
  }
  page.a = sx, page.d = sy;
  page.e = dc.vpOrgX - dc.winOrgX * sx;
  page.f = dc.vpOrgY - dc.winOrgY * sy;
  return dc.world.Then(page).Then(pageToPixels);
}

// Absurd mappings of hostile files stay finite and far off the picture.
static double MetaClamp(double v) { return std::isfinite(v) ? std::max(-1e7, std::min(1e7, v)) : 0; }

// Infinity and NaN land on 0, while large finite results stop at 1e7 on either side.
vkdrw::PointD MetafileCanvas::Map(double x, double y) const {
  const MetaXform m = Current();
  return {MetaClamp(m.a * x + m.c * y + m.e), MetaClamp(m.b * x + m.d * y + m.f)};
}

// This is the length of a mapped unit step along x, so rotation and mirroring do not change it: a
// = 0, b = 2, a quarter turn at double size, still gives 2.
double MetafileCanvas::ScaleX() const {
  const MetaXform m = Current();
  return std::hypot(m.a, m.b);
}
double MetafileCanvas::ScaleY() const {
  const MetaXform m = Current();
  return std::hypot(m.c, m.d);
}

// Same arithmetic as Map, but the transform is built once for the whole list instead of once per
// point.
std::vector<vkdrw::PointD> MetafileCanvas::MapAll(const std::vector<vkdrw::PointD>& pts) const {
  const MetaXform m = Current();
  std::vector<vkdrw::PointD> out;
  out.reserve(pts.size());
  for (const auto& p : pts) out.push_back({MetaClamp(m.a * p.x + m.c * p.y + m.e), MetaClamp(m.b * p.x + m.d * p.y + m.f)});
  return out;
}

// Estimates work from the size of the box, not its position, so a shape off the picture is charged
// too. Sides are held between 1 and one more than the bitmap's side. On a large enough picture, a
// 200 x 50 box with 4 points costs 10000 + 16 + 16 = 10032.
void MetafileCanvas::Charge(const vkdrw::RectD& box, size_t points) {
  const double w = std::min(std::max(box.width, 1.0), static_cast<double>(m_bitmap.Width) + 1);
  const double h = std::min(std::max(box.height, 1.0), static_cast<double>(m_bitmap.Height) + 1);
  m_cost += w * h + static_cast<double>(points) * 4 + 16;
}

// Takes the mean of both scales, as the engine's pen has a single width: 3 units at scales 2 and 4
// give 9 pixels. Widths below one pixel, and those out of range, become 1. A pen of style 5 draws
// nothing and has width 0.
double MetafileCanvas::PenPixels() const {
  if ((dc.pen.style & 0xF) == 5) return 0;
  double width = dc.pen.width * (ScaleX() + ScaleY()) / 2;
  if (!MetaFinite(width) || width < 1) width = 1;
  // Wider than the picture covers it all the same.
  return std::min(width, 2.0 * std::max(m_bitmap.Width, m_bitmap.Height));
}

void MetafileCanvas::ChargePoints(const std::vector<vkdrw::PointD>& pts) {
  // A stroke covers its points' box widened by the pen.
  vkdrw::RectD box = PointBounds(pts);
  const double pen = PenPixels();
  box.width += pen, box.height += pen;
  Charge(box, pts.size());
}

// Null is accepted, so callers can pass on whatever a failed creation left them. The caller's
// pointer is not cleared; members have to be set to null or replaced afterwards.
void MetafileCanvas::Release(vkdrw::Disposable* object) {
  if (object && m_engine) m_engine->DisposeObject(object);
}

void MetafileCanvas::SaveDc() {
  // Past this depth a save is ignored, which bounds the memory that repeated saves can take.
  if (m_stack.size() >= 4096) return;
  MetaDc saved = dc;
  saved.engineState = m_engine ? m_engine->SaveState() : 0;
  m_stack.push_back(saved);
}

// Both ways of counting come down to keep, the index of the entry to restore; that entry and those
// above it are dropped. With three saved entries, -1 restores the third and leaves two, while 1
// restores the first and leaves none. Zero, or a level that does not exist, changes nothing.
void MetafileCanvas::RestoreDc(int32_t which) {
  if (m_stack.empty()) return;
  size_t keep;  // entries left after the restore
  if (which < 0) {
    // Widened before the sign is turned, because the negative of the lowest int32_t does not fit
    // in 32 bits.
    const size_t back = static_cast<size_t>(-static_cast<int64_t>(which));
    if (back > m_stack.size()) return;
    keep = m_stack.size() - back;
  } else {
    if (which == 0 || static_cast<size_t>(which) > m_stack.size()) return;
    keep = static_cast<size_t>(which) - 1;
  }
  // Copied first, since the resize destroys the entry.
  const MetaDc restored = m_stack[keep];
  m_stack.resize(keep);
  if (m_engine && restored.engineState) m_engine->RestoreState(restored.engineState);
  dc = restored;
  // Engine states belong to the stack entries; the live dc carries none.
  dc.engineState = 0;
}

// The high bit marks a stock object: 0x80000005 selects the empty brush and 0x80000007 the black
// pen. Attributes are copied into dc, so a later DeleteObject does not disturb what is selected.
void MetafileCanvas::SelectObject(uint32_t index) {
  if (index & 0x80000000u) {  // stock objects
    const uint32_t stock = index & 0x7FFFFFFFu;
    static const uint32_t kBrushColors[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (stock <= 4) dc.brush = MetaBrush{0, kBrushColors[stock], 0};
    else if (stock == 5) dc.brush = MetaBrush{1, 0, 0};
    else if (stock == 6) dc.pen = MetaPen{0, 0, 0xFFFFFF};
    else if (stock == 7) dc.pen = MetaPen{0, 0, 0};
    else if (stock == 8) dc.pen = MetaPen{5, 0, 0};
    else if (stock >= 10 && stock <= 17) dc.font = MetaFont{};
    return;
  }
  // An index outside the table leaves the selection alone, as does a slot of kind None or Other.
  if (index >= objects.size()) return;
  const MetaObject& o = objects[index];
  if (o.kind == MetaObjectKind::Pen) dc.pen = o.pen;
  else if (o.kind == MetaObjectKind::Brush) dc.brush = o.brush;
  else if (o.kind == MetaObjectKind::Font) dc.font = o.font;
}

// The slot is emptied rather than erased, so the other indices stay valid and FreeSlot can hand
// this one out again.
void MetafileCanvas::DeleteObject(uint32_t index) {
  if (index < objects.size()) objects[index] = MetaObject{};
}

int32_t MetafileCanvas::FreeSlot() const {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].kind == MetaObjectKind::None) return static_cast<int32_t>(i);
  return -1;
}

// Null means either an empty pen or a failed creation; callers skip the stroke in both cases. The
// caller releases the pen.
vkdrw::Pen* MetafileCanvas::MakePen() {
  const uint32_t style = dc.pen.style & 0xF;
  if (style == 5) return nullptr;
  const double width = PenPixels();
  const vkdrw::Color color = ToColor(dc.pen.color);
  static const int32_t kDash[5] = {vkdrw::DashSolid, vkdrw::DashDash, vkdrw::DashDot, vkdrw::DashDashDot,
                                   vkdrw::DashDashDotDot};
  vkdrw::Pen* pen = nullptr;
  if (m_engine->CreatePen(&pen, &color, style <= 4 ? kDash[style] : vkdrw::DashSolid, width) != VK_SUCCESS) return nullptr;
  // Style, cap and join share one number: 0x2201 is a dashed pen with flat caps and mitred joins.
  // Zero bits in a field mean round.
  const uint32_t cap = dc.pen.style & 0xF00, join = dc.pen.style & 0xF000;
  pen->SetLineCap(cap == 0x100 ? vkdrw::CapSquare : cap == 0x200 ? vkdrw::CapFlat : vkdrw::CapRound);
  pen->SetLineJoin(join == 0x1000 ? vkdrw::JoinBevel : join == 0x2000 ? vkdrw::JoinMiter : vkdrw::JoinRound);
  return pen;
}

// Null means an empty brush or a failed creation, and the caller then leaves out the fill. A brush
// that is returned must be released.
vkdrw::Brush* MetafileCanvas::MakeBrush() {
  const uint32_t style = dc.brush.style;
  if (style == 1) return nullptr;
  const vkdrw::Color color = ToColor(dc.brush.color);
  if (style == 2) {
    static const int32_t kHatch[6] = {vkdrw::HatchHorizontal, vkdrw::HatchVertical, vkdrw::HatchBackwardDiagonal,
                                      vkdrw::HatchForwardDiagonal, vkdrw::HatchCross, vkdrw::HatchDiagonalCross};
    // The gaps between hatch lines show the background colour in opaque mode (2) and are fully
    // transparent otherwise.
    const vkdrw::Color back = ToColor(dc.bkColor, dc.bkMode == 2 ? 255 : 0);
    vkdrw::HatchBrush* hatch = nullptr;
    // A hatch number above 5 would run past the table, so it is drawn as horizontal lines.
    if (m_engine->CreateHatchBrush(&hatch, kHatch[dc.brush.hatch < 6 ? dc.brush.hatch : 0], &color, &back) ==
        VK_SUCCESS)
      return hatch;
    return nullptr;
  }
  vkdrw::SolidBrush* solid = nullptr;
  // Pattern brushes are shown by their colour (the middle grey for pictures).
  const vkdrw::Color fill = style == 0 ? color : ToColor(0x808080);
  if (m_engine->CreateSolidBrush(&solid, &fill) != VK_SUCCESS) return nullptr;
  return solid;
}

vkdrw::Font* MetafileCanvas::MakeFont(double emPixels) {
  uint32_t style = 0;
  if (dc.font.weight >= 600) style |= vkdrw::FontStyleBold;
  if (dc.font.italic) style |= vkdrw::FontStyleItalic;
  if (dc.font.underline) style |= vkdrw::FontStyleUnderline;
  if (dc.font.strikeout) style |= vkdrw::FontStyleStrikeout;
  vkdrw::Font* font = nullptr;
  const std::string face = dc.font.face.empty() ? std::string("Liberation Sans") : dc.font.face;
  if (m_engine->CreateFont(&font, nullptr, face.c_str(), style, emPixels) == VK_SUCCESS) return font;
  // When the named face cannot be created, the default face is tried with the same size and style,
  // so the text still appears.
  if (m_engine->CreateFont(&font, nullptr, "Liberation Sans", style, emPixels) == VK_SUCCESS) return font;
  return nullptr;
}

// Inside a path bracket this hands out the open path, which the canvas keeps. Outside it makes a
// new path that the caller must pass to DrawShape, which releases it. The fill mode of an open
// path is left for FillPath to set.
vkdrw::GraphicsPath* MetafileCanvas::ShapePath() {
  if (m_inPath) return m_path;
  vkdrw::GraphicsPath* path = nullptr;
  if (m_engine->CreatePath(&path) != VK_SUCCESS) return nullptr;
  path->SetFillMode(dc.polyFill == 2 ? vkdrw::FillWinding : vkdrw::FillAlternate);
  return path;
}

void MetafileCanvas::DrawShape(vkdrw::GraphicsPath* path, bool stroke, bool fill) {
  // While a path is open the shape has just been added to it, so it must be neither drawn nor
  // released here.
  if (!path || m_inPath) return;
  vkdrw::Pen* pen = stroke ? MakePen() : nullptr;
  vkdrw::Brush* brush = fill ? MakeBrush() : nullptr;
  vkdrw::RectD box{};
  if (path->GetBounds(&box, nullptr, nullptr) == VK_SUCCESS) {
    if (stroke) box.width += PenPixels(), box.height += PenPixels();
    Charge(box, 0);
  }
  // The charge comes first, so the shape that crosses the budget is itself not drawn. The releases
  // below run in either case.
  if ((pen || brush) && !Exhausted()) m_engine->DrawPath(pen, brush, path);
  Release(pen);
  Release(brush);
  Release(path);
}

void MetafileCanvas::MoveTo(double x, double y) {
  dc.curX = x, dc.curY = y;
  if (m_inPath && m_path) {
    // A new figure keeps the next line from being joined to the end of the previous one.
    m_path->StartFigure();
    m_figureOpen = false;
  }
}

void MetafileCanvas::LineTo(double x, double y) {
  std::vector<vkdrw::PointD> pts{{dc.curX, dc.curY}, {x, y}};
  // The start point is already in the list, so fromCurrent is false and the current position is
  // moved here instead.
  Polyline(pts, false);
  dc.curX = x, dc.curY = y;
}

void MetafileCanvas::Polyline(const std::vector<vkdrw::PointD>& logical, bool fromCurrent) {
  std::vector<vkdrw::PointD> src = logical;
  if (fromCurrent) src.insert(src.begin(), vkdrw::PointD{dc.curX, dc.curY});
  // The current position is kept in logical units and moves even when nothing gets drawn, so later
  // records still start in the right place.
  if (!logical.empty() && fromCurrent) dc.curX = logical.back().x, dc.curY = logical.back().y;
  if (src.size() < 2) return;
  const std::vector<vkdrw::PointD> pts = MapAll(src);
  // Points added to an open path are not charged here; DrawShape charges the path's bounds when it
  // is filled or stroked.
  if (m_inPath) {
    if (m_path) m_path->AddLines(pts.data(), static_cast<int32_t>(pts.size()));
    return;
  }
  ChargePoints(pts);
  if (Exhausted()) return;
  vkdrw::Pen* pen = MakePen();
  if (pen) m_engine->DrawLines(pen, pts.data(), static_cast<int32_t>(pts.size()));
  Release(pen);
}

void MetafileCanvas::PolyPolyline(const std::vector<std::vector<vkdrw::PointD>>& polys) {
  for (const auto& p : polys) Polyline(p, false);
}

void MetafileCanvas::Polygon(const std::vector<vkdrw::PointD>& logical) {
  PolyPolygon({logical});
}

// The polygons share one path, so the fill mode works across them: with alternate filling, a ring
// inside another becomes a hole.
void MetafileCanvas::PolyPolygon(const std::vector<std::vector<vkdrw::PointD>>& polys) {
  vkdrw::GraphicsPath* path = ShapePath();
  if (!path) return;
  for (const auto& poly : polys) {
    if (poly.size() < 2) continue;
    const std::vector<vkdrw::PointD> pts = MapAll(poly);
    path->AddPolygon(pts.data(), static_cast<int32_t>(pts.size()));
    // DrawShape charges for the area with a point count of zero, so the points are counted here.
    m_cost += static_cast<double>(pts.size()) * 4;
  }
  DrawShape(path, true, true);
}

void MetafileCanvas::Beziers(const std::vector<vkdrw::PointD>& logical, bool fromCurrent) {
  std::vector<vkdrw::PointD> src = logical;
  if (fromCurrent) src.insert(src.begin(), vkdrw::PointD{dc.curX, dc.curY});
  if (!logical.empty() && fromCurrent) dc.curX = logical.back().x, dc.curY = logical.back().y;
  // A chain of curves needs one start point and three more per curve. Nine points give 1 + 8 / 3 *
  // 3 = 7, two curves, and the last two points are dropped. The size test comes first, as size() -
  // 1 would wrap round on an empty list.
  const size_t n = src.size() < 4 ? 0 : 1 + (src.size() - 1) / 3 * 3;
  if (n < 4) return;
  src.resize(n);
  const std::vector<vkdrw::PointD> pts = MapAll(src);
  if (m_inPath) {
    if (m_path) m_path->AddBeziers(pts.data(), static_cast<int32_t>(pts.size()));
    return;
  }
  ChargePoints(pts);
  if (Exhausted()) return;
  vkdrw::Pen* pen = MakePen();
  if (pen) m_engine->DrawBeziers(pen, pts.data(), static_cast<int32_t>(pts.size()));
  Release(pen);
}

// The four corners are mapped one by one, so a rotating or shearing world transform turns the
// rectangle into the matching parallelogram.
void MetafileCanvas::Rectangle(double l, double t, double r, double b) {
  Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

void MetafileCanvas::RoundRect(double l, double t, double r, double b, double cw, double ch) {
  const vkdrw::PointD p0 = Map(l, t), p1 = Map(r, b);
  // A mirrored mapping can swap the corners, so the smaller coordinate and the absolute size are
  // taken.
  const double x = std::min(p0.x, p1.x), y = std::min(p0.y, p1.y);
  const double w = std::fabs(p1.x - p0.x), h = std::fabs(p1.y - p0.y);
  // Tested before ShapePath, so a rejected shape leaves no path to release.
  if (!MetaFinite(x) || !MetaFinite(y) || !MetaFinite(w) || !MetaFinite(h)) return;
  // cw and ch are the full width and height of the corner ellipse, not radii. They are capped at
  // the box; at the cap, two neighbouring arcs meet and that side has no straight part.
  double rw = std::min(std::fabs(cw * ScaleX()), w), rh = std::min(std::fabs(ch * ScaleY()), h);
  vkdrw::GraphicsPath* path = ShapePath();
  if (!path) return;
  if (rw < 1 || rh < 1) {
    path->AddRectangle(x, y, w, h);
  } else {
    path->StartFigure();
    // Four quarter arcs run clockwise on the page from the left end of the top left corner; the
    // path links them with the straight sides.
    path->AddArc(x, y, rw, rh, 180, 90);
    path->AddArc(x + w - rw, y, rw, rh, 270, 90);
    path->AddArc(x + w - rw, y + h - rh, rw, rh, 0, 90);
    path->AddArc(x, y + h - rh, rw, rh, 90, 90);
    path->CloseFigure();
  }
  DrawShape(path, true, true);
}

void MetafileCanvas::Ellipse(double l, double t, double r, double b) {
  const vkdrw::PointD p0 = Map(l, t), p1 = Map(r, b);
  const double x = std::min(p0.x, p1.x), y = std::min(p0.y, p1.y);
  const double w = std::fabs(p1.x - p0.x), h = std::fabs(p1.y - p0.y);
  if (!MetaFinite(x) || !MetaFinite(y) || !MetaFinite(w) || !MetaFinite(h)) return;
  vkdrw::GraphicsPath* path = ShapePath();
  if (!path) return;
  path->AddEllipse(x, y, w, h);
  DrawShape(path, true, true);
}

void MetafileCanvas::ArcShape(int kind, double l, double t, double r, double b, double xs, double ys, double xe,
                              double ye, bool arcTo) {
  const vkdrw::PointD p0 = Map(l, t), p1 = Map(r, b), s = Map(xs, ys), e = Map(xe, ye);
  const double x = std::min(p0.x, p1.x), y = std::min(p0.y, p1.y);
  const double w = std::fabs(p1.x - p0.x), h = std::fabs(p1.y - p0.y);
  if (!MetaFinite(x) || !MetaFinite(y) || !MetaFinite(w) || !MetaFinite(h) || w < 1e-9 || h < 1e-9) return;
  const double cx = x + w / 2, cy = y + h / 2;
  // Angles on the circle the ellipse is squashed from, as the engine takes them.
  const double a0 = std::atan2((s.y - cy) / h, (s.x - cx) / w) * 180 / kMetaPi;
  // Dividing by w and h undoes the squashing. In a box 100 wide and 50 high, a point 50 right of
  // and 25 below the centre gives 45 degrees, not the 26.6 seen on the page.
  const double a1 = std::atan2((e.y - cy) / h, (e.x - cx) / w) * 180 / kMetaPi;
  // Counter-clockwise on the page unless the file asks otherwise; a flipped
  // mapping turns the direction over.
  const MetaXform m = Current();
  const bool flipped = m.a * m.d - m.b * m.c < 0;
  const bool clockwise = dc.arcClockwise != flipped;
  double sweep = a1 - a0;
  // Brings the sweep to the side of zero that matches the direction. From 10 to 80 degrees it is
  // 70 clockwise and -290 counter-clockwise. Equal angles give a whole turn, so matching radial
  // points draw the full ellipse.
  if (clockwise) {
    while (sweep <= 0) sweep += 360;
  } else {
    while (sweep >= 0) sweep -= 360;
  }
  if (std::fabs(sweep) > 360) sweep = std::copysign(360, sweep);
  vkdrw::GraphicsPath* path = ShapePath();
  if (!path) return;
  // A separate arc must not be joined to what the path already holds; with arcTo the figure goes
  // on.
  if (m_inPath && !arcTo && kind == 0) path->StartFigure();
  // A pie runs from the centre to the start of the arc, and closing the figure draws the second
  // radius. A chord has no such line, so closing it joins the two ends of the arc.
  if (kind == 2) path->AddLine(cx, cy, cx + w / 2 * std::cos(a0 * kMetaPi / 180), cy + h / 2 * std::sin(a0 * kMetaPi / 180));
  path->AddArc(x, y, w, h, a0, sweep);
  if (kind != 0) path->CloseFigure();
  if (arcTo) {
    // The current position moves to the arc's end (inverse map of the end point).
    const double det = m.a * m.d - m.b * m.c;
    const double ex = cx + w / 2 * std::cos(a1 * kMetaPi / 180), ey = cy + h / 2 * std::sin(a1 * kMetaPi / 180);
    // A mapping that flattens the plane has no inverse; the current position then stays where it
    // was.
    if (std::fabs(det) > 1e-12) {
      dc.curX = ((ex - m.e) * m.d - (ey - m.f) * m.c) / det;
      dc.curY = ((ey - m.f) * m.a - (ex - m.e) * m.b) / det;
    }
  }
  DrawShape(path, true, kind != 0);
}

void MetafileCanvas::Text(double x, double y, const std::u32string& text, uint32_t options, const double* rect) {
  if (m_inPath) return;
  // Comes before the test for empty text, because a record may carry just the rectangle.
  if (rect && (options & 2)) {  // ETO_OPAQUE: the rectangle in the background colour
    const vkdrw::PointD a = Map(rect[0], rect[1]), b = Map(rect[2], rect[3]);
    FillRectPixels({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)}, dc.bkColor);
  }
  if (text.empty()) return;
  if (dc.textAlign & 1) x = dc.curX, y = dc.curY;  // TA_UPDATECP
  double em = std::fabs(dc.font.height) * ScaleY();
  // A positive height covers the whole cell and a negative one the characters alone: at scale 1,
  // 20 gives 16.4 pixels and -20 gives 20.
  if (dc.font.height > 0) em *= 0.82;  // cell height holds the internal leading
  if (dc.font.height == 0) em = 16 * std::max(ScaleY(), 1e-3);
  if (!MetaFinite(em) || em < 0.5) return;
  em = std::min(em, 4.0 * std::max(m_bitmap.Width, m_bitmap.Height));
  std::wstring wide;
  for (char32_t c : text) wide.push_back(static_cast<wchar_t>(c));
  const vkdrw::PointD at = Map(x, y);
  if (!MetaFinite(at.x) || !MetaFinite(at.y)) return;
  // The extent is guessed before any font is made, at one em per character and 1.5 em of height.
  // Ten characters at 12 pixels cost 120 * 18 + 40 + 16 = 2216 on a picture large enough to hold
  // them.
  Charge({at.x, at.y - em, em * text.size(), em * 1.5}, text.size());
  if (Exhausted()) return;
  vkdrw::Font* font = MakeFont(em);
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color color = ToColor(dc.textColor);
  m_engine->CreateSolidBrush(&brush, &color);
  vkdrw::StringFormat* format = nullptr;
  // Centre (6) contains the bit of right (2), and baseline (24) that of bottom (8), so each field
  // is compared as a whole instead of bit by bit.
  const uint32_t h = dc.textAlign & 6, v = dc.textAlign & 24;
  m_engine->CreateStringFormat(&format, h == 6 ? vkdrw::AlignCenter : h == 2 ? vkdrw::AlignFar : vkdrw::AlignNear,
                               v == 24 ? vkdrw::AlignBaseline : v == 8 ? vkdrw::AlignFar : vkdrw::AlignNear,
                               vkdrw::FormatNoWrap | vkdrw::FormatNoClip | vkdrw::FormatMeasureTrailingSpaces);
  if (font && brush) {
    const double angle = dc.font.escapement / 10.0;
    if (std::fabs(angle) > 0.01 && MetaFinite(angle)) {
      // The text is turned about its anchor: the origin moves to the anchor and the string is
      // drawn at zero. The saved state then takes the rotation off again, so later drawing is not
      // affected. An escapement of 900 is 90 degrees.
      const uint64_t state = m_engine->SaveState();
      m_engine->Slot9(at.x, at.y);  // translate, then the rotation before it
      m_engine->Slot11(-angle);
      const vkdrw::PointD zero{0, 0};
      m_engine->DrawStringAtW(wide.c_str(), static_cast<int32_t>(wide.size()), font, brush, &zero, format);
      if (state) m_engine->RestoreState(state);
    } else {
      m_engine->DrawStringAtW(wide.c_str(), static_cast<int32_t>(wide.size()), font, brush, &at, format);
    }
  }
  Release(format);
  Release(brush);
  Release(font);
}

// Takes pixels, not logical units, so callers map their corners first.
void MetafileCanvas::FillRectPixels(const vkdrw::RectD& r, uint32_t color) {
  if (!MetaFinite(r.x) || !MetaFinite(r.y) || !MetaFinite(r.width) || !MetaFinite(r.height)) return;
  Charge(r, 4);
  if (Exhausted()) return;
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color c = ToColor(color);
  if (m_engine->CreateSolidBrush(&brush, &c) != VK_SUCCESS) return;
  m_engine->DrawRectangleRect(nullptr, brush, &r);
  Release(brush);
}

void MetafileCanvas::PatternBlt(double x, double y, double w, double h, uint32_t rop) {
  // Negative widths and heights are allowed; the corners are put in order after mapping.
  const vkdrw::PointD a = Map(x, y), b = Map(x + w, y + h);
  const vkdrw::RectD r{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  if (rop == 0x00000042) return FillRectPixels(r, 0);            // BLACKNESS
  if (rop == 0x00FF0062) return FillRectPixels(r, 0xFFFFFF);     // WHITENESS
  // Other raster operations draw nothing.
  if (rop != 0x00F00021 && rop != 0x005A0049) return;            // PATCOPY, PATINVERT (as copy)
  if (dc.brush.style == 1 || m_inPath) return;
  vkdrw::GraphicsPath* path = nullptr;
  if (m_engine->CreatePath(&path) != VK_SUCCESS) return;
  path->AddRectangle(r.x, r.y, r.width, r.height);
  // No stroke, as a pen would widen the block beyond its rectangle. DrawShape also releases the
  // path.
  DrawShape(path, false, true);
}

void MetafileCanvas::Dib(const uint8_t* bmi, size_t bmiSize, const uint8_t* bits, size_t bitsSize, double dx,
                         double dy, double dw, double dh, double sx, double sy, double sw, double sh, uint32_t rop) {
  // Twelve bytes is the size of the smallest bitmap header.
  if (m_inPath || !bmi || bmiSize < 12 || !bits || bitsSize == 0) return;
  if (rop == 0x00AA0029) return;  // NOP
  // A BMP file around the packed bitmap lets the host's BMP codec read it.
  std::vector<uint8_t> file(14 + bmiSize + bitsSize);
  const uint32_t total = static_cast<uint32_t>(std::min<size_t>(file.size(), 0xFFFFFFFFu));
  // With a 40-byte header and no colour table the pixels start at byte 54. The reserved bytes 6 to
  // 9 stay zero from the vector's initialisation.
  const uint32_t offBits = static_cast<uint32_t>(14 + bmiSize);
  file[0] = 'B', file[1] = 'M';
  std::memcpy(&file[2], &total, 4);
  std::memcpy(&file[10], &offBits, 4);
  std::memcpy(&file[14], bmi, bmiSize);
  std::memcpy(&file[14 + bmiSize], bits, bitsSize);
  Picture pic;
  ImageDetails details;
  // The header alone first: a picture bigger than the host decodes is refused
  // before its pixels are allocated.
  pic.headerOnly = true;
  if (BmpDecode(file.data(), file.size(), pic, details) != VK_SUCCESS) return;
  if (static_cast<double>(pic.width) * pic.height > 64.0 * 1024 * 1024) return;
  // The fresh Picture also clears headerOnly, so the second decode fills in the pixels.
  pic = Picture{};
  if (BmpDecode(file.data(), file.size(), pic, details) != VK_SUCCESS) return;
  const vkdrw::PointD a = Map(dx, dy), b = Map(dx + dw, dy + dh);
  const vkdrw::RectD dest{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  if (!MetaFinite(dest.x) || !MetaFinite(dest.y) || !MetaFinite(dest.width) || !MetaFinite(dest.height) || dest.width < 0.5 ||
      dest.height < 0.5)
    return;
  // Sixteen source pixels count as one point, so a large picture shrunk into a small box still
  // costs something: 1600 x 1000 adds 400000.
  Charge(dest, static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) / 16);
  if (Exhausted()) return;
  vkdrw::RectD source{sx, sy, sw, sh};
  // Half a pixel of overshoot is tolerated for rounding; a source reaching further out is replaced
  // by the zero rectangle.
  if (sw <= 0 || sh <= 0 || sx < 0 || sy < 0 || sx + sw > pic.width + 0.5 || sy + sh > pic.height + 0.5)
    source = {0, 0, 0, 0};
  // Depths the engine draws: 24 or 32 bits.
  const int32_t depth = pic.hasAlpha ? 32 : 24;
  BITMAPHANDLE image{};
  // pic is moved from here, so its size and alpha flag have to be read before this call.
  if (PictureToBitmap(std::move(pic), &image, depth, VK_ORDER_BGR, VK_VIEW_TOPLEFT) != VK_SUCCESS) return;
  m_engine->DrawImage(&image, &dest, &source, 1.0);
  V_FreeBitmap(&image);
}

// Narrows the engine's clip to the upright box around the two mapped corners. A box out of range
// leaves the clip as it was.
void MetafileCanvas::IntersectClip(double l, double t, double r, double b) {
  const vkdrw::PointD a = Map(l, t), c = Map(r, b);
  const vkdrw::RectD rect{std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
  if (MetaFinite(rect.x) && MetaFinite(rect.y) && MetaFinite(rect.width) && MetaFinite(rect.height))
    m_engine->SetClipRect(&rect, vkdrw::CombineIntersect);
}

void MetafileCanvas::ExcludeClip(double l, double t, double r, double b) {
  const vkdrw::PointD a = Map(l, t), c = Map(r, b);
  const vkdrw::RectD rect{std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
  if (MetaFinite(rect.x) && MetaFinite(rect.y) && MetaFinite(rect.width) && MetaFinite(rect.height))
    m_engine->SetClipRect(&rect, vkdrw::CombineExclude);
}

void MetafileCanvas::SelectClipRects(const std::vector<vkdrw::RectD>& rects, uint32_t mode) {
  // Copying an empty region means no clipping at all; with the other modes an empty list goes on
  // as an empty path.
  if (mode == 5 && rects.empty()) return ResetClip();
  vkdrw::GraphicsPath* path = nullptr;
  if (m_engine->CreatePath(&path) != VK_SUCCESS) return;
  for (const auto& r : rects)
    if (MetaFinite(r.x) && MetaFinite(r.y) && MetaFinite(r.width) && MetaFinite(r.height)) path->AddRectangle(r.x, r.y, r.width, r.height);
  static const int32_t kMode[6] = {vkdrw::CombineReplace, vkdrw::CombineIntersect, vkdrw::CombineUnion,
                                   vkdrw::CombineXor, vkdrw::CombineExclude, vkdrw::CombineReplace};
  // The rectangles are combined with the current clip in one step. Applied one at a time, an
  // intersection would keep just the part common to them all.
  m_engine->SetClipPath(path, kMode[mode <= 5 ? mode : 5]);
  Release(path);
}

void MetafileCanvas::ResetClip() { m_engine->ResetClip(); }

// A path still open is thrown away, while a finished one stays until EndPath replaces it. m_inPath
// is set only if the new path exists, so shapes are drawn directly when creation fails.
void MetafileCanvas::BeginPath() {
  Release(m_path);
  m_path = nullptr;
  if (m_engine->CreatePath(&m_path) != VK_SUCCESS) m_path = nullptr;
  m_inPath = m_path != nullptr;
  m_figureOpen = false;
}

// Ownership passes from m_path to m_donePath, and an earlier finished path that nobody used is
// released. Without an open path nothing happens.
void MetafileCanvas::EndPath() {
  if (!m_inPath) return;
  m_inPath = false;
  Release(m_donePath);
  m_donePath = m_path;
  m_path = nullptr;
}

void MetafileCanvas::AbortPath() {
  m_inPath = false;
  Release(m_path);
  // Cleared because the destructor and BeginPath release m_path again.
  m_path = nullptr;
}

void MetafileCanvas::CloseFigure() {
  if (m_inPath && m_path) m_path->CloseFigure();
}

void MetafileCanvas::FillPath(bool stroke, bool fill) {
  // The path has to be closed first, since DrawShape does nothing while m_inPath is set.
  if (m_inPath) EndPath();
  vkdrw::GraphicsPath* path = m_donePath;
  // A path serves once: it is taken out of the member here, and DrawShape releases it.
  m_donePath = nullptr;
  if (!path) return;
  // The mode in dc at the time of filling counts, not the one in force while the path was being
  // built.
  path->SetFillMode(dc.polyFill == 2 ? vkdrw::FillWinding : vkdrw::FillAlternate);
  DrawShape(path, stroke, fill);
}

void MetafileCanvas::SelectClipPath(uint32_t mode) {
  if (m_inPath) EndPath();
  vkdrw::GraphicsPath* path = m_donePath;
  // Clipping uses up the finished path just as filling does, so a following FillPath finds none.
  m_donePath = nullptr;
  if (!path) return;
  static const int32_t kMode[6] = {vkdrw::CombineReplace, vkdrw::CombineIntersect, vkdrw::CombineUnion,
                                   vkdrw::CombineXor, vkdrw::CombineExclude, vkdrw::CombineReplace};
  m_engine->SetClipPath(path, kMode[mode <= 5 ? mode : 5]);
  Release(path);
}

std::string FaceToUtf8(const std::u32string& face) {
  std::string out;
  for (char32_t c : face) {
    // A name ends at its first zero character, so whatever fills the rest of a fixed-length field
    // is left out.
    if (c == 0) break;
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace vkfil
