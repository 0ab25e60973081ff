// Engine state: objects, transforms, page units, clip and saved states.
#include "DrawEngine.h"

#include "CairoLibrary.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "FontImpl.h"
#include "GraphicsPathImpl.h"
#include "Guard.h"
#include "TextLayout.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

// Creates a T and hands it to the caller as the interface I, who then owns it. On failure `*out`
// keeps its old value, unlike the gradient factories, which null it first.
template <class T, class I, class... Args>
int32_t Make(I** out, Args&&... args) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!object) return VK_ERR_NO_MEMORY;
  *out = object;
  return 1;
}

// Two equal points give no direction to run the gradient along, so they are refused just as NaN or
// infinity is.
bool ValidGradientPoints(const PointD& a, const PointD& b) {
  return IsFinitePoint(a) && IsFinitePoint(b) && (a.x != b.x || a.y != b.y);
}

}  // namespace

EngineImpl::EngineImpl(BITMAPHANDLE* bitmap) {
  if (bitmap) {
    // With no bitmap `target_` stays empty, and Slot6 and Slot8 then work without target bounds.
    target_.reset(new BitmapTarget(bitmap));
    // A resolution outside 1..99999 is ignored and the default of 96 stays.
    if (bitmap->XResolution > 0 && bitmap->XResolution < 100000) dpi_ = bitmap->XResolution;
  }
}

EngineImpl::~EngineImpl() = default;

int32_t EngineImpl::DisposeObject(Disposable* object) {
  if (!object) return VK_ERR_INVALID_PARAMETER;
  if (object == this) return VK_ERR_INVALID_PARAMETER;  // engines go through V_Drw_Destroy
  delete object;
  return 1;
}

int32_t EngineImpl::CreatePen(Pen** out, const Color* color, int32_t dashStyle, double width) {
  // NaN needs the isfinite test because `width < 0` is false for it. A width of zero is accepted.
  if (!out || !color || !std::isfinite(width) || width < 0) return VK_ERR_INVALID_PARAMETER;
  return Make<PenImpl>(out, *color, dashStyle, width);
}

int32_t EngineImpl::CreateSolidBrush(SolidBrush** out, const Color* color) {
  if (!out || !color) return VK_ERR_INVALID_PARAMETER;
  return Make<SolidBrushImpl>(out, *color);
}

int32_t EngineImpl::CreateLinearGradientBrush(LinearGradientBrush** out, const PointD* start, const PointD* end,
                                              const Color* c1, const Color* c2) {
  // Cleared before the other arguments are checked, so a caller who ignores the error finds null
  // and not a stale pointer.
  if (out) *out = nullptr;
  if (!out || !start || !end || !c1 || !c2 || !ValidGradientPoints(*start, *end))
    return VK_ERR_INVALID_PARAMETER;
  auto* b = new (std::nothrow) GradientBrushImpl;
  if (!b) return VK_ERR_NO_MEMORY;
  b->start = *start;
  b->end = *end;
  b->stops = {{0.0, ColorWord(*c1)}, {1.0, ColorWord(*c2)}};
  *out = b;
  return 1;
}

int32_t EngineImpl::CreateLinearGradientBrushFromRect(LinearGradientBrush** out, const RectD* rect,
                                                      const Color* c1, const Color* c2, double angle,
                                                      int32_t option) {
  if (out) *out = nullptr;
  if (!out || !rect || !c1 || !c2 || !IsFiniteRect(*rect) || !std::isfinite(angle))
    return VK_ERR_INVALID_PARAMETER;
  if (rect->width == 0 && rect->height == 0) return VK_ERR_INVALID_PARAMETER;
  double rad = angle * M_PI / 180.0;
  // For a 200 x 100 rectangle at 45 degrees this gives atan2(70.7, 141.4), about 26.6 degrees,
  // which is parallel to the diagonal. The absolute values keep a negative width or height from
  // flipping the direction. With a zero side the formula would collapse the angle onto an axis, so
  // the plain angle is kept.
  if (option && rect->width != 0 && rect->height != 0) {
    // Scalable angle: the angle is taken in the rectangle's own proportions.
    rad = std::atan2(std::sin(rad) * std::fabs(rect->height), std::cos(rad) * std::fabs(rect->width));
  }
  const double dx = std::cos(rad), dy = std::sin(rad);
  // The gradient spans the rectangle's extent along the direction, so the
  // start colour touches the first corner and the end colour the last.
  const double cx = rect->x + rect->width / 2, cy = rect->y + rect->height / 2;
  // Half the rectangle's projection onto the unit direction (dx, dy). For 200 x 100 it is 100 at 0
  // degrees, 50 at 90 degrees and about 106 at 45 degrees; start and end lie that far on either
  // side of the centre.
  const double half = (std::fabs(rect->width * dx) + std::fabs(rect->height * dy)) / 2;
  auto* b = new (std::nothrow) GradientBrushImpl;
  if (!b) return VK_ERR_NO_MEMORY;
  b->start = {cx - dx * half, cy - dy * half};
  b->end = {cx + dx * half, cy + dy * half};
  b->stops = {{0.0, ColorWord(*c1)}, {1.0, ColorWord(*c2)}};
  *out = b;
  return 1;
}

int32_t EngineImpl::CreateLinearGradientBrushBlend(LinearGradientBrush** out, const PointD* points,
                                                   const uint32_t* colors, const double* positions,
                                                   int32_t count) {
  return Guard([&]() -> int32_t {
    if (out) *out = nullptr;
    // `points` must hold two entries whatever `count` is; `count` is the length of `colors` and
    // `positions`. The null tests come first because the last condition reads the points.
    if (!out || !points || !colors || !positions || count < 1 || count > 65536 ||
        !ValidGradientPoints(points[0], points[1]))
      return VK_ERR_INVALID_PARAMETER;
    auto* b = new (std::nothrow) GradientBrushImpl;
    if (!b) return VK_ERR_NO_MEMORY;
    b->start = points[0];
    b->end = points[1];
    for (int32_t i = 0; i < count; ++i) {
      // Tested before clamping, since max(0.0, NaN) yields 0.0 and a NaN would otherwise pass as a
      // stop at the start.
      if (!std::isfinite(positions[i])) {
        delete b;
        return VK_ERR_INVALID_PARAMETER;
      }
      b->stops.push_back({std::min(1.0, std::max(0.0, positions[i])), colors[i]});
    }
    // The sort must be stable: two stops at the same position, such as red and blue both at 0.5,
    // make a hard edge whose sides depend on the caller's order. Clamping can create such ties
    // too, as 1.2 and 1.0 both end up at 1.0.
    std::stable_sort(b->stops.begin(), b->stops.end(),
                     [](const GradientBrushImpl::Stop& a, const GradientBrushImpl::Stop& c) {
                       return a.position < c.position;
                     });
    // Keeps at least two stops in the brush; a single one at 0.3 is joined by the same colour at
    // 1.0.
    if (b->stops.size() == 1) b->stops.push_back({1.0, b->stops[0].color});
    *out = b;
    return 1;
  });
}

int32_t EngineImpl::CreateHatchBrush(HatchBrush** out, int32_t style, const Color* fore, const Color* back) {
  if (!out || !fore || !back || style < HatchCross || style > HatchVertical) return VK_ERR_INVALID_PARAMETER;
  return Make<HatchBrushImpl>(out, style, *fore, *back);
}

int32_t EngineImpl::CreatePath(GraphicsPath** out) { return Make<GraphicsPathImpl>(out); }

// Re-encodes the family name as UTF-8 and leaves the rest to CreateFont. A null family leaves the
// text empty and is passed on as an empty name.
int32_t EngineImpl::CreateFontW(Font** out, FontCollection* collection, const wchar_t* family, uint32_t style,
                                double emSize) {
  return Guard([&]() -> int32_t {
    if (!out) return VK_ERR_INVALID_PARAMETER;
    DecodedText t;
    if (family && !DecodeWide(family, -1, t)) return VK_ERR_INVALID_PARAMETER;
    std::string utf8;
    for (uint32_t c : t.cps) {
      // The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9,
      // and U+20AC becomes E2 82 AC.
      if (c < 0x80) utf8 += char(c);
      else if (c < 0x800) { utf8 += char(0xC0 | c >> 6); utf8 += char(0x80 | (c & 0x3F)); }
      else if (c < 0x10000) { utf8 += char(0xE0 | c >> 12); utf8 += char(0x80 | (c >> 6 & 0x3F)); utf8 += char(0x80 | (c & 0x3F)); }
      else { utf8 += char(0xF0 | c >> 18); utf8 += char(0x80 | (c >> 12 & 0x3F)); utf8 += char(0x80 | (c >> 6 & 0x3F)); utf8 += char(0x80 | (c & 0x3F)); }
    }
    return CreateFont(out, collection, utf8.c_str(), style, emSize);
  });
}

int32_t EngineImpl::CreateFont(Font** out, FontCollection* collection, const char* family, uint32_t style,
                               double emSize) {
  return Guard([&]() -> int32_t {
    // A negative size is allowed and its magnitude used below, so -12 gives the same size as 12;
    // only zero is refused.
    if (!out || !std::isfinite(emSize) || emSize == 0 || std::fabs(emSize) > 1e6) return VK_ERR_INVALID_PARAMETER;
    if (style > 15) return VK_ERR_INVALID_PARAMETER;
    const ResolvedFace r = FaceTable::Instance().Resolve(family ? family : "", style, collection);
    if (!r.face) return VK_ERR_NOT_AVAILABLE;
    return Make<FontImpl>(out, r.face, r.family, style, std::fabs(emSize), family ? family : "");
  });
}

int32_t EngineImpl::CreateStringFormat(StringFormat** out, int32_t alignment, int32_t lineAlignment,
                                       int32_t flags) {
  return Make<StringFormatImpl>(out, alignment, lineAlignment, flags);
}

// At 96 dpi and scale 1 a point is 1.33 pixels, an inch 96, a document unit 0.32 and a millimetre
// about 3.78; other units count as one pixel. The setters accept only a positive dpi and scale,
// which TextDpi relies on when it divides by this.
double EngineImpl::PageFactor() const {
  double unit = 1.0;
  switch (state_.pageUnit) {
    case PagePoint: unit = dpi_ / 72.0; break;
    case PageInch: unit = dpi_; break;
    case PageDocument: unit = dpi_ / 300.0; break;
    case PageMillimeter: unit = dpi_ / 25.4; break;
    default: break;
  }
  return unit * state_.pageScale;
}

Affine EngineImpl::DeviceTransform() const {
  const double s = PageFactor();
  // The page scale comes after the world transform, so it also scales the translation: a shift of
  // 10 with inch units at 96 dpi moves by 960 pixels.
  return s == 1.0 ? state_.world : state_.world.Then(Affine::Scale(s, s));
}

// Text keeps its size in points whatever the page unit.
double EngineImpl::TextDpi() const { return dpi_ / PageFactor(); }

// Replaces the world transform only; page unit and scale still apply on top. A rejected matrix
// leaves the state unchanged.
int32_t EngineImpl::SetTransform(const Matrix* m) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  const Affine a = Affine::FromMatrix(*m);
  if (!a.IsFinite()) return VK_ERR_INVALID_PARAMETER;
  state_.world = a;
  return 1;
}

int32_t EngineImpl::ApplyTransform(const Matrix* m) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  const Affine a = Affine::FromMatrix(*m);
  if (!a.IsFinite()) return VK_ERR_INVALID_PARAMETER;
  // The new matrix acts on points before the existing transform. With a world scale of 2, applying
  // a shift of 10 takes x = 1 to (1 + 10) * 2 = 22.
  state_.world = a.Then(state_.world);
  return 1;
}

int32_t EngineImpl::Slot45(const Matrix* m) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  const Affine a = Affine::FromMatrix(*m);
  if (!a.IsFinite()) return VK_ERR_INVALID_PARAMETER;
  // The reverse order of ApplyTransform: the new matrix acts after the existing one, so the same
  // scale of 2 and shift of 10 take x = 1 to 1 * 2 + 10 = 12.
  state_.world = state_.world.Then(a);
  return 1;
}

int32_t EngineImpl::GetTransform(Matrix* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = state_.world.ToMatrix();
  return 1;
}

int32_t EngineImpl::ResetTransform() {
  state_.world = Affine();
  return 1;
}

int32_t EngineImpl::Slot9(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return VK_ERR_INVALID_PARAMETER;
  // Put in front of the world transform as in ApplyTransform, so the shift is measured in current
  // world units. Slot10 and Slot11 use the same order.
  state_.world = Affine::Translate(dx, dy).Then(state_.world);
  return 1;
}

int32_t EngineImpl::Slot10(double sx, double sy) {
  // A factor of zero passes and makes the transform singular; Slot6 then returns an error because
  // it needs the inverse.
  if (!std::isfinite(sx) || !std::isfinite(sy)) return VK_ERR_INVALID_PARAMETER;
  state_.world = Affine::Scale(sx, sy).Then(state_.world);
  return 1;
}

int32_t EngineImpl::Slot11(double degrees) {
  if (!std::isfinite(degrees)) return VK_ERR_INVALID_PARAMETER;
  state_.world = Affine::Rotate(degrees).Then(state_.world);
  return 1;
}

// Combines a device-space region with the current clip. Having no clip means the infinite plane,
// so the first combination starts from everything. The work is done on a copy, so an exception in
// Combine leaves the state as it was.
int32_t EngineImpl::CombineClip(const PolygonRegion& region, int32_t mode) {
  if (mode < CombineReplace || mode > CombineExclude) return VK_ERR_INVALID_PARAMETER;
  PolygonRegion current = state_.hasClip ? state_.clip : PolygonRegion::Infinite();
  current.Combine(region, mode);
  state_.clip = std::move(current);
  // An infinite result is the same as no clip, while an empty one still counts as a clip and hides
  // everything.
  state_.hasClip = !state_.clip.IsInfinite();
  return 1;
}

int32_t EngineImpl::SetClipRect(const RectD* rect, int32_t mode) {
  return Guard([&]() -> int32_t {
    if (!rect || !IsFiniteRect(*rect)) return VK_ERR_INVALID_PARAMETER;
    const Affine d = DeviceTransform();
    // Finite matrices can still overflow when multiplied together, so the combined transform is
    // tested again here.
    if (!d.IsFinite()) return VK_ERR_INVALID_PARAMETER;
    PathGeometry g;
    g.AddRectangle(*rect);
    // A rectangle without area becomes an empty region, not a degenerate outline.
    if (rect->width == 0 || rect->height == 0) g.Clear();
    // The shape is converted to device space now, so later changes of transform or page unit do
    // not move the clip.
    return CombineClip(PolygonRegion::FromPath(g, d, 0.1), mode);
  });
}

int32_t EngineImpl::SetClipPath(GraphicsPath* path, int32_t mode) {
  return Guard([&]() -> int32_t {
    const Affine d = DeviceTransform();
    if (!d.IsFinite()) return VK_ERR_INVALID_PARAMETER;
    if (!path) return CombineClip(PolygonRegion(), mode);  // a missing path is an empty region
    if (auto* p = dynamic_cast<GraphicsPathImpl*>(path))
      return CombineClip(PolygonRegion::FromPath(p->geometry, d, 0.1), mode);
    // A path of another implementation is copied through its public interface, with the fill mode
    // fetched separately. If its data cannot be read, the copy stays empty and so does the region.
    GraphicsPathImpl copy;
    PathData* data = nullptr;
    if (path->GetPathData(&data) > 0 && data) {
      copy.AddPathData(data);
      copy.geometry.fillMode = path->GetFillMode();
      DisposeObject(data);
    }
    return CombineClip(PolygonRegion::FromPath(copy.geometry, d, 0.1), mode);
  });
}

int32_t EngineImpl::ResetClip() {
  // The flag is what lifts the clip: a default PolygonRegion is empty, and would hide everything
  // if it were still in force.
  state_.hasClip = false;
  state_.clip = PolygonRegion();
  return 1;
}

// Reports the drawable area in world units: the clip's bounds if there is one, else the target's
// size, else a large square around the origin, taken back through the inverse device transform. An
// 800 x 600 target under a world scale of 2 gives 400 x 300.
int32_t EngineImpl::Slot6(RectD* bounds) {
  return Guard([&]() -> int32_t {
    if (!bounds) return VK_ERR_INVALID_PARAMETER;
    RectD dev{};
    if (state_.hasClip) {
      // An empty clip is a valid state, so it succeeds with a zero rectangle.
      if (!state_.clip.Bounds(dev)) {
        *bounds = {0, 0, 0, 0};
        return 1;
      }
    } else if (target_) {
      dev = {0, 0, double(target_->Width()), double(target_->Height())};
    } else {
      dev = {-4194304.0, -4194304.0, 8388608.0, 8388608.0};
    }
    const Affine d = DeviceTransform();
    if (!d.IsInvertible()) return VK_ERR_INVALID_PARAMETER;
    // Goes through a path so that under a rotation the result is the box around all the turned
    // corners.
    PathGeometry g;
    g.AddRectangle(dev);
    if (!g.Bounds(d.Inverse(), *bounds)) *bounds = {0, 0, 0, 0};
    return 1;
  });
}

int32_t EngineImpl::Slot8(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return VK_ERR_INVALID_PARAMETER;
  const PointD p = DeviceTransform().Apply({x, y});
  // The right and bottom edges are outside: on a target 800 pixels wide, x = 799.5 is visible and
  // 800 is not. Without a target only the clip decides.
  if (target_ && (p.x < 0 || p.y < 0 || p.x >= target_->Width() || p.y >= target_->Height())) return 0;
  return !state_.hasClip || state_.clip.Contains(p.x, p.y) ? 1 : 0;
}

uint64_t EngineImpl::SaveState() {
  try {
    // Ids start at 1, which leaves 0 free to report failure. The dpi is not part of the saved
    // state.
    saved_.push_back({++nextId_, state_});
    return nextId_;
  } catch (...) {
    return 0;
  }
}

// Restoring uses up the entry: with ids 1, 2 and 3 saved, restoring 2 leaves only 1, and 2 and 3
// are then invalid. An unknown id changes nothing.
int32_t EngineImpl::RestoreState(uint64_t id) {
  for (size_t i = saved_.size(); i-- > 0;) {
    if (saved_[i].id == id) {
      state_ = std::move(saved_[i].state);
      saved_.resize(i);  // newer states go with it
      return 1;
    }
  }
  return VK_ERR_INVALID_PARAMETER;
}

int32_t EngineImpl::Slot61(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0 || dpi > 1e6) return VK_ERR_INVALID_PARAMETER;
  // Changes the point, inch, document and millimetre factors and the text dpi, but not the factor
  // for PageWorld.
  dpi_ = dpi;
  return 1;
}

int32_t EngineImpl::SetRenderingHint(int32_t mode) {
  if (mode != TextHintPlain && mode != TextHintAntiAlias) return VK_ERR_INVALID_PARAMETER;
  state_.textHint = mode;
  return 1;
}

int32_t EngineImpl::SetSmoothingMode(int32_t mode) {
  if (mode != SmoothingOff && mode != SmoothingOn) return VK_ERR_INVALID_PARAMETER;
  state_.smoothing = mode;
  return 1;
}

int32_t EngineImpl::SetPageMode(int32_t mode) {
  // The range test relies on PageWorld and PageMillimeter being the first and last of the unit
  // values.
  if (mode < PageWorld || mode > PageMillimeter) return VK_ERR_INVALID_PARAMETER;
  state_.pageUnit = mode;
  return 1;
}

int32_t EngineImpl::Slot67(double scale) {
  // Zero or less is refused because the scale is a factor of PageFactor, which TextDpi divides by.
  if (!std::isfinite(scale) || scale <= 0) return VK_ERR_INVALID_PARAMETER;
  state_.pageScale = scale;
  return 1;
}

int32_t EngineImpl::Slot76() { return VK_ERR_NOT_AVAILABLE; }
int32_t EngineImpl::Slot78() { return VK_ERR_NOT_AVAILABLE; }

}  // namespace vkdrw
