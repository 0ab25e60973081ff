// The dash stepper and the dashed-outline operations of Render.
#include "DashStepper.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Render.h"
#include "vkkrn_memory.h"

namespace {

// Deep enough for any curve of 32-bit device coordinates; guards against
// curves that never become flat (NaN coordinates).
constexpr int kMaxHalvings = 48;
// A figure of 2^31 pixels in dashes of one pixel needs no more steps.
constexpr int64_t kMaxBezierSteps = int64_t(1) << 32;

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// State shared by the whole recursion of ParamAtLength. A target set to 0 means the search is
// over, so the length reached must be read from `accumulated`.
struct LengthSearch {
  double target;
  double accumulated;
  double parameter;
};

// Walks the curve from start to end in halves and adds up the pieces that are flat and still fit
// the target. A piece at depth d covers 2^-d of the parameter. For a straight, evenly spaced curve
// of length 12 and target 3, the lengths 12 and 6 are too long, the first piece of 3 fits, and the
// parameter becomes 0.25.
void ParamAtLength(const double* c, int depth, LengthSearch& s) {
  const double poly = Distance(c[0], c[1], c[2], c[3]) + Distance(c[2], c[3], c[4], c[5]) +
                      Distance(c[4], c[5], c[6], c[7]);
  const double chord = Distance(c[0], c[1], c[6], c[7]);
  // The control polygon is never shorter than the chord, so a small difference means a nearly
  // straight piece. `poly == poly` is false only for NaN, which would otherwise fail every
  // comparison and recurse to the depth limit.
  const bool flat = poly - chord <= 0.5 || depth >= kMaxHalvings || !(poly == poly);
  if (flat && (s.accumulated + poly <= s.target + 0.5 || depth >= kMaxHalvings || !(poly == poly))) {
    s.accumulated += poly == poly ? poly : 0;
    s.parameter += std::ldexp(1.0, -depth);
    // Half a pixel is close enough; clearing the target stops the pending calls further up as
    // well.
    if (std::fabs(s.accumulated - s.target) <= 0.5) s.target = 0;
    return;
  }
  double left[8], right[8];
  BezierHalve(c, left, right);
  // The left half must come first, because lengths are summed in curve order and the right half is
  // needed only if the target is still open.
  if (s.target > 0) ParamAtLength(left, depth + 1, s);
  if (s.target > 0) ParamAtLength(right, depth + 1, s);
}

// Unregisters the array before deleting it, and clears the pointer so that a second call does
// nothing.
void FreeLengths(DashStepper* s) {
  if (!s->lengths) return;
  V_ResourceRemove(VK_RESOURCE_ARRAY, s->lengths, __LINE__, __FILE__);
  delete[] s->lengths;
  s->lengths = nullptr;
}

// A dash or gap of zero or negative length would stall the walk.
int32_t LengthAt(const DashStepper* s, int32_t i) { return s->lengths[i] > 0 ? s->lengths[i] : 1; }

// Needs a non-zero count, as the modulo would divide by zero. DashPatternOf gives even counts, so
// the wrap from the last gap to entry 0 keeps even for dash and odd for gap.
void NextDash(DashStepper* s) {
  s->index = (s->index + 1) % s->count;
  s->remaining = LengthAt(s, s->index);
}

}  // namespace

// De Casteljau's construction at one half. Both results are built in locals before anything is
// written, so an output may share storage with the input.
void BezierHalve(const double c[8], double l[8], double r[8]) {
  double m01[2], m12[2], m23[2], a[2], b[2], mid[2];
  for (int k = 0; k < 2; k++) {
    m01[k] = (c[k] + c[2 + k]) / 2;
    m12[k] = (c[2 + k] + c[4 + k]) / 2;
    m23[k] = (c[4 + k] + c[6 + k]) / 2;
    a[k] = (m01[k] + m12[k]) / 2;
    b[k] = (m12[k] + m23[k]) / 2;
    mid[k] = (a[k] + b[k]) / 2;
  }
  const double left[8] = {c[0], c[1], m01[0], m01[1], a[0], a[1], mid[0], mid[1]};
  const double right[8] = {mid[0], mid[1], b[0], b[1], m23[0], m23[1], c[6], c[7]};
  for (int i = 0; i < 8; i++) {
    l[i] = left[i];
    r[i] = right[i];
  }
}

// Cuts the curve at t: `first` receives the part before the cut and `c` is overwritten with the
// rest. At t = 0 the first part shrinks to the start point; at t = 1 the rest shrinks to the end
// point.
void BezierSplitAt(double c[8], double first[8], double t) {
  double p01[2], p12[2], p23[2], a[2], b[2], m[2];
  for (int k = 0; k < 2; k++) {
    p01[k] = c[k] + (c[2 + k] - c[k]) * t;
    p12[k] = c[2 + k] + (c[4 + k] - c[2 + k]) * t;
    p23[k] = c[4 + k] + (c[6 + k] - c[4 + k]) * t;
    a[k] = p01[k] + (p12[k] - p01[k]) * t;
    b[k] = p12[k] + (p23[k] - p12[k]) * t;
    m[k] = a[k] + (b[k] - a[k]) * t;
  }
  const double f[8] = {c[0], c[1], p01[0], p01[1], a[0], a[1], m[0], m[1]};
  const double rest[8] = {m[0], m[1], b[0], b[1], p23[0], p23[1], c[6], c[7]};
  for (int i = 0; i < 8; i++) {
    first[i] = f[i];
    c[i] = rest[i];
  }
}

// Uses the same rounding as the start point in BezierDashStep; the two must agree for short dashes
// to come out right.
void BezierToIntegers(const double c[8], int32_t out[8]) {
  for (int i = 0; i < 8; i++) out[i] = VecClampRound(std::trunc(c[i] + 0.5));
}

// A target beyond the end of the curve gives parameter 1 and the length of the whole curve.
// Otherwise the consumed length may miss the target by up to half a pixel.
void BezierParamAtLength(const double c[8], double target, double* parameter, double* consumed) {
  LengthSearch s{target, 0, 0};
  ParamAtLength(c, 0, s);
  *parameter = s.parameter > 1 ? 1 : s.parameter;
  *consumed = s.accumulated;
}

// Returns the parameter where the current dash or gap ends on this curve and takes the walked
// length off `remaining`. With 30 left and a curve of length 12 it returns 1 and leaves 18 for the
// next curve.
double BezierDashStep(const double c[8], int32_t* remaining) {
  double target = *remaining, corr = 0;
  if (*remaining == 1 || *remaining == 2) {
    // The start point is drawn at its integer place; count short dashes from there.
    const double rx = std::trunc(c[0] + 0.5), ry = std::trunc(c[1] + 0.5);
    // Example: a start at x = 10.4 is drawn at 10. With the end at 20 on the same row, corr is 9.6
    // - 10 = -0.4, so a dash of 1 has only 0.6 left to walk on the exact curve.
    corr = Distance(c[0], c[1], c[6], c[7]) - Distance(rx, ry, c[6], c[7]);
    target += corr;
  }
  double t = 0, length = 0;
  if (target > 0) BezierParamAtLength(c, target, &t, &length);
  *remaining -= static_cast<int32_t>(std::trunc(length - corr + 0.5));
  // Overshooting by the rounding ends the dash rather than freezing the phase.
  if (*remaining < 0) *remaining = 0;
  return t;
}

bool VecPenIsWideDashed(const VecPenDesc& pen) {
  // `extended` decides which union member is valid, so style and width must both be read through
  // it.
  const uint32_t style = (pen.extended ? pen.u.ext.style : pen.u.log.style) & 0xF;
  const int64_t width = pen.extended ? int64_t(pen.u.ext.width) : int64_t(pen.u.log.widthX);
  return style >= 1 && style <= 4 && width > 1;
}

// Fills alternating dash and gap lengths and returns how many are used; on 0 the array is left
// untouched. Style 3 at width 3 gives 6, 6, 1, 6.
int DashPatternOf(uint32_t style, uint32_t width, int lengths[6]) {
  // Width 0 counts as one pixel, and the upper cap keeps 2 * w within an int.
  const int w = width == 0 ? 1 : (width > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(width));
  const int dash = 2 * w;
  switch (style & 0xF) {
    case 1: lengths[0] = dash, lengths[1] = dash; return 2;
    case 2: lengths[0] = 1, lengths[1] = dash; return 2;
    case 3: lengths[0] = dash, lengths[1] = dash, lengths[2] = 1, lengths[3] = dash; return 4;
    case 4:
      lengths[0] = dash, lengths[1] = dash, lengths[2] = 1, lengths[3] = dash, lengths[4] = 1, lengths[5] = dash;
      return 6;
    default: return 0;
  }
}

void DashStepperInit(DashStepper* s, Render* renderer, const int* lengths, int count) {
  s->renderer = renderer;
  // Must be null before DashStepperSetPattern runs, because that frees whatever the pointer holds.
  s->lengths = nullptr;
  s->count = 0;
  s->index = 0;
  s->remaining = 0;
  s->x = s->y = 0;
  DashStepperSetPattern(s, lengths, count);
}

// Copies the lengths, so the caller's array may be a local one. The old copy is freed first and
// must not be passed in as the new pattern.
void DashStepperSetPattern(DashStepper* s, const int* lengths, int count) {
  FreeLengths(s);
  s->count = count > 0 ? count : 0;
  s->index = 0;
  if (s->count == 0) return;
  s->lengths = new (std::nothrow) int32_t[size_t(s->count)];
  if (!s->lengths) {
    s->count = 0;  // solid
    return;
  }
  V_ResourceAdd(VK_RESOURCE_ARRAY, s->lengths, __LINE__, __FILE__);
  for (int i = 0; i < s->count; i++) s->lengths[i] = lengths[i];
  s->remaining = LengthAt(s, 0);
}

// Frees the pattern only; the stepper itself belongs to its creator. The count stays, so a new
// pattern must be set before any further walking.
void DashStepperDestroy(DashStepper* s) { FreeLengths(s); }

// Starts a figure: the pattern begins again with a full first dash, and the renderer's position is
// brought in line with x and y.
void DashStepperMoveTo(DashStepper* s, int x, int y) {
  s->index = 0;
  if (s->count > 0) s->remaining = LengthAt(s, 0);
  s->x = x;
  s->y = y;
  s->renderer->MoveTo(x, y, nullptr);
}

// Walks the line pixel by pixel in Bresenham's manner, so lengths count steps along the longer
// axis. From (0,0) to (10,4) with pattern 4, 4 it draws to (4,1), moves to (8,3) and draws to
// (10,4), leaving 2 pixels of that dash for the next line.
void DashStepperLineTo(DashStepper* s, int x1, int y1) {
  Render* r = s->renderer;
  if (s->count == 0) {
    r->LineTo(x1, y1);
    s->x = x1;
    s->y = y1;
    return;
  }
  // Widened first, since the difference of two 32-bit coordinates can overflow 32 bits.
  const int64_t dx = std::llabs(int64_t(x1) - s->x), dy = std::llabs(int64_t(y1) - s->y);
  const bool majorY = dx < dy;
  const int64_t N = majorY ? dy : dx, m = majorY ? dx : dy;
  const int sx = x1 >= s->x ? 1 : -1, sy = y1 >= s->y ? 1 : -1;
  // Starting at N makes the short axis step exactly m times in N steps, so the walk ends on the
  // given point.
  int64_t e = N;
  for (int64_t step = 1; step <= N; step++) {
    e -= m;
    if (e < 1) {
      if (majorY) s->x += sx;
      else s->y += sy;
      e += N;
    }
    if (majorY) s->y += sy;
    else s->x += sx;
    if (--s->remaining == 0) {
      NextDash(s);
      // The index has already advanced, so an odd value means the piece just finished was a dash.
      if (s->index & 1) r->LineTo(s->x, s->y);  // a dash has ended
      else r->MoveTo(s->x, s->y, nullptr);     // a gap has ended
      // Without this return, a gap ending on the last pixel would be followed by a dash of no
      // length.
      if (step == N) return;
    }
  }
  // Draws the unfinished dash up to the end point. Inside a gap nothing is sent, so the renderer's
  // position stays behind until the gap ends.
  if (!(s->index & 1)) r->LineTo(s->x, s->y);
}

void DashStepperBezierTo(DashStepper* s, const int32_t p[6]) {
  Render* r = s->renderer;
  if (s->count == 0) {
    const VecDevicePoint pts[3] = {{p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]}};
    r->PolyBezierTo(pts, 3);
    s->x = p[4];
    s->y = p[5];
    return;
  }
  // The remaining curve is kept in doubles and only the emitted pieces are rounded, so rounding
  // does not build up from dash to dash.
  double curve[8] = {double(s->x), double(s->y), double(p[0]), double(p[1]),
                     double(p[2]), double(p[3]), double(p[4]), double(p[5])};
  for (int64_t guard = 0; guard < kMaxBezierSteps; guard++) {
    const double t = BezierDashStep(curve, &s->remaining);
    double piece[8];
    // From here on `curve` holds only what lies after this piece.
    BezierSplitAt(curve, piece, t);
    int32_t q[8];
    BezierToIntegers(piece, q);
    s->x = q[6];
    s->y = q[7];
    if (s->index & 1) {
      r->MoveTo(s->x, s->y, nullptr);
    } else {
      const VecDevicePoint pts[3] = {{q[2], q[3]}, {q[4], q[5]}, {q[6], q[7]}};
      r->PolyBezierTo(pts, 3);
    }
    // A remainder means the curve ended before the dash or gap did; it carries into the next
    // segment. If both end together, one more pass finds a rest without length and returns here.
    if (s->remaining != 0) return;
    NextDash(s);
  }
}

namespace {

// One dashed-outline call: the pattern of the selected pen, and a solid pen
// of its width and colour in its place while the dashes are drawn (the
// engine would dash each piece again).
class DashedOutline {
 public:
  // Leaves one of three states: a null pen, a stepper that could not be allocated, or a stepper
  // ready for use. Callers test IsNull first and then Stepper, because a null pen also leaves the
  // stepper null.
  explicit DashedOutline(Render* r) : r_(r) {
    RenderLogPen pen;
    r->GetLogPen(&pen);
    null_ = (pen.style & 0xF) == 5;
    if (null_) return;
    int lengths[6];
    const int n = DashPatternOf(pen.style, pen.width, lengths);
    stepper_ = new (std::nothrow) DashStepper;
    if (!stepper_) return;
    V_ResourceAdd(VK_RESOURCE_OBJECT, stepper_, __LINE__, __FILE__);
    DashStepperInit(stepper_, r, lengths, n);
    // A solid pen has no pattern and stays selected; the stepper then passes lines and curves
    // straight through.
    if (n > 0) {
      solid_ = r->CreatePen(0, pen.width == 0 ? 1 : pen.width, pen.colour);
      // If the solid pen cannot be created, the original pen stays selected and the stepper still
      // runs.
      if (solid_) saved_ = r->SetPen(solid_);
    }
  }
  ~DashedOutline() {
    if (solid_) {
      // The saved pen must be selected again before the temporary one is deleted, or the renderer
      // would be left holding a deleted pen.
      r_->SetPen(saved_);
      r_->DeletePen(solid_);
    }
    if (stepper_) {
      // Has to come before the delete, as it frees the array the stepper points to.
      DashStepperDestroy(stepper_);
      V_ResourceRemove(VK_RESOURCE_OBJECT, stepper_, __LINE__, __FILE__);
      delete stepper_;
    }
  }
  DashedOutline(const DashedOutline&) = delete;
  DashedOutline& operator=(const DashedOutline&) = delete;

  bool IsNull() const { return null_; }
  DashStepper* Stepper() const { return stepper_; }

 private:
  Render* r_;
  bool null_ = false;
  DashStepper* stepper_ = nullptr;
  RenderPen* solid_ = nullptr;
  RenderPen* saved_ = nullptr;
};

// Views the points as a run of x, y integers, which relies on VecDevicePoint being exactly two
// int32_t values. The stepper only reads through the result.
int32_t* AsInts(const VecDevicePoint* p) {
  return const_cast<int32_t*>(reinterpret_cast<const int32_t*>(p));
}

}  // namespace

int Render::DashedLineTo(int x, int y) {
  DashedOutline o(this);
  if (o.IsNull()) return VK_SUCCESS;
  if (!o.Stepper()) return VK_ERR_NO_MEMORY;
  VecDevicePoint previous{0, 0};
  // Called only to read the current position; the next line moves the renderer back there.
  MoveTo(0, 0, &previous);
  DashStepperMoveTo(o.Stepper(), previous.x, previous.y);
  DashStepperLineTo(o.Stepper(), x, y);
  // The walk may end inside a gap with the renderer's position behind, so the end point is set
  // explicitly.
  MoveTo(x, y, nullptr);
  return VK_SUCCESS;
}

int Render::DashedPolyline(const VecDevicePoint* points, int count) {
  DashedOutline o(this);
  if (o.IsNull()) return VK_SUCCESS;
  if (!o.Stepper()) return VK_ERR_NO_MEMORY;
  if (count > 1 && points) {
    DashStepperMoveTo(o.Stepper(), points[0].x, points[0].y);
    // One stepper serves all sides, so a dash can run on around a corner.
    for (int i = 1; i < count; i++) DashStepperLineTo(o.Stepper(), points[i].x, points[i].y);
  }
  return VK_SUCCESS;
}

int Render::DashedPolyBezier(const VecDevicePoint* points, int count) {
  DashedOutline o(this);
  if (o.IsNull()) return VK_SUCCESS;
  if (!o.Stepper()) return VK_ERR_NO_MEMORY;
  if (count < 1 || !points) return VK_SUCCESS;
  DashStepperMoveTo(o.Stepper(), points[0].x, points[0].y);
  // Each curve takes three points after the first. With 6 points, the one at i = 1 is drawn and
  // the last two points are ignored.
  for (int i = 1; i + 2 < count; i += 3) DashStepperBezierTo(o.Stepper(), AsInts(points + i));
  return VK_SUCCESS;
}

int Render::DashedPolyDraw(const VecDevicePoint* points, const uint8_t* types, int count) {
  DashedOutline o(this);
  if (o.IsNull()) return VK_SUCCESS;
  if (!o.Stepper()) return VK_ERR_NO_MEMORY;
  for (int i = 0; points && types && i < count; i++) {
    switch (types[i]) {
      case 2:
      case 3: DashStepperLineTo(o.Stepper(), points[i].x, points[i].y); break;
      case 4:
      case 5:
        if (i + 2 < count) DashStepperBezierTo(o.Stepper(), AsInts(points + i));
        // Together with the loop's own step this passes all three points of the curve, even when
        // the group is incomplete and was not drawn.
        i += 2;
        break;
      case 6: DashStepperMoveTo(o.Stepper(), points[i].x, points[i].y); break;
      default: break;
    }
  }
  return VK_SUCCESS;
}

void VecFillAndDashPolygon(Render* r, const VecDevicePoint* points, int count, bool keepPhase) {
  RenderPen* null = r->CreatePen(5, 0, 0);
  RenderPen* previous = null ? r->SetPen(null) : nullptr;
  // The fill goes first so that it cannot cover the part of the outline that lies inside the
  // shape.
  r->Polygon(points, static_cast<unsigned>(count));
  if (null) {
    r->SetPen(previous);
    r->DeletePen(null);
  }
  if (count < 1) return;
  if (!keepPhase) {
    r->DashedPolyline(points, count);
    r->DashedLineTo(points[0].x, points[0].y);
    return;
  }
  std::vector<VecDevicePoint> ring(points, points + count);
  // Repeating the first point makes the closing side part of the same walk: 4 points become 5, and
  // the pattern runs through all 4 sides.
  ring.push_back(points[0]);
  r->DashedPolyline(ring.data(), static_cast<int>(ring.size()));
}
