// The legacy preset path interpreter: VML path commands scaled onto the
// shape's box, built into engine paths, filled, stroked and given line ends.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DrawObjects.h"
#include "PresetShape.h"
#include "vkstatus.h"

namespace {

// Besides a path that can't be created, this is the only engine failure that stops a run. Flush
// and the arc handlers compare against it and carry on after any other status, such as the -13 of
// an arc with unusable coordinates.
constexpr int32_t kAbort = -100;

bool IsSeparator(char c) { return c == ',' || c == ' '; }
// strchr also finds the terminating zero, hence the test for '\0'. Second letters such as f, s, b
// and y are not in the list, so a handler must consume them together with their first letter.
bool IsCommandLetter(char c) { return c != '\0' && std::strchr("mlcxetrvnawq", c) != nullptr; }

struct IntPoint {
  int32_t x = 0, y = 0;
};

// Casting a double outside the int32_t range is undefined, so large values are clamped and
// not-a-number becomes 0 before the cast.
int32_t TruncInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// One pass over a path text. Straight lines and curves collect in points_ and types_, while arcs
// and closings go straight to path_, so Flush has to run before each direct call or the outline
// would come out in the wrong order. Coordinates stay relative to the shape's box until the origin
// is added, in Flush or in the arc calls. DrawGroup paints what has been gathered and then draws
// the line ends.
class Run {
 public:
  Run(PresetShapeRecord* r, double x, double y, double width, double height) : r_(r) {
    ox_ = std::trunc(x);
    oy_ = std::trunc(y);
    // A coordinate space without a positive size gives scale 0, which puts the whole axis on the
    // origin instead of dividing by zero. With width 100 and coordWidth 21600, a parameter of
    // 10800 becomes 50.
    sx_ = r->coordWidth > 0 ? width / r->coordWidth : 0;
    sy_ = r->coordHeight > 0 ? height / r->coordHeight : 0;
  }
  // Covers runs that stop early or leave a path undrawn; DrawGroup clears path_ once it has
  // disposed of it.
  ~Run() { DrawObjs_DisposeIfSet(r_->engine, path_); }

  int32_t Go(const char* text) {
    path_ = DrawObjs_CreatePath(r_->engine);
    if (path_ == nullptr) return -1;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t p = 0;
    while (p < length) {
      if (IsSeparator(text[p])) {
        ++p;
        continue;
      }
      const char c = text[p];
      // Numbers or signs that no handler consumed are stepped over one character at a time.
      if (!IsCommandLetter(c)) {
        ++p;
        continue;
      }
      const char next = p + 1 < length ? text[p + 1] : '\0';
      int32_t status = 1;
      switch (c) {
        case 'm': case 't': {
          double v[2];
          p = Parse(text, p + 1, 2, v);
          if (c == 'm') cur_ = Scaled(v[0], v[1]);
          else cur_ = IntPoint{TruncInt(cur_.x + v[0] * sx_), TruncInt(cur_.y + v[1] * sy_)};
          // The point is queued twice, first as type 6 and then as type 2, so points_ is not empty
          // even when nothing follows the move.
          status = Add(cur_, 6);
          if (status == 1) status = Add(cur_, 2);
          figStartX_ = cur_.x;
          figStartY_ = cur_.y;
          figOpen_ = true;
          Produce(cur_);
          break;
        }
        case 'l': case 'r': case 'c': case 'v':
          status = Lines(c, text, &p, length);
          break;
        case 'x':
          ++p;
          status = Close();
          break;
        case 'e':
          ++p;
          status = End(p < length);
          // With text still to come, DrawGroup should have left a new path; null here means that
          // creating it failed, and later commands would use a null pointer.
          if (status == 1 && p < length && path_ == nullptr) return -1;
          break;
        case 'n':
          if (next == 'f') noFill_ = true;
          else if (next == 's') noStroke_ = true;
          p += (next == 'f' || next == 's') ? 2 : 1;
          break;
        case 'a':
          if (next == 'e' || next == 'l') status = SkipEllipses(text, &p, length);
          else if (next == 't' || next == 'r') status = Arcs(text, &p, length, next == 'r', 0);
          else ++p;
          break;
        case 'w':
          if (next == 'a' || next == 'r') status = Arcs(text, &p, length, next == 'r', 1);
          else ++p;
          break;
        case 'q':
          // After a closed figure, or before any move, the quarter has no starting point in the
          // path, so the current point is queued first. Quarters flushes it ahead of its arc.
          if (!figOpen_) {
            status = Add(cur_, 2);
            figOpen_ = true;
          }
          if (status != 1) break;
          if (next == 'x' || next == 'y') status = Quarters(text, &p, length, next == 'x');
          else if (next == 'b') status = QuadSkip(text, &p, length);
          else ++p;
          break;
      }
      if (status != 1) return status;
    }
    // A text that has no 'e' is still painted once; End clears due_ so that a finished group is
    // not painted again here.
    if (due_ && !points_.empty()) {
      const int32_t status = DrawGroup(false);
      if (status != 1) return status;
    }
    return 1;
  }

 private:
  int32_t Parse(const char* text, int32_t p, int32_t count, double* out) {
    return PresetPath_ParseNumbers(text, p, count, out, r_->results, r_->resultCount);
  }

  // Truncates towards zero after scaling and leaves out the origin.
  IntPoint Scaled(double x, double y) const { return IntPoint{TruncInt(x * sx_), TruncInt(y * sy_)}; }

  int32_t Add(IntPoint q, uint8_t type) {
    points_.push_back(vkdrw::PointD{double(q.x), double(q.y)});
    types_.push_back(type);
    return 1;
  }

  // For a straight piece the direction at both ends comes from the neighbouring points. The
  // arguments are copies, so last_ still means the preceding point when it becomes previous_.
  // After m 0,0 l 10,0 l 10,10 (at scale 1), first_ is 0,0, second_ and previous_ are 10,0, and
  // last_ is 10,10.
  void Produce(IntPoint q) { Produce(q, q, last_); }
  // q ends a segment that leaves its start towards `leave` and comes in from
  // `approach`: a curve's control points, so that arrowheads follow the
  // curve's tangents rather than its chord.
  void Produce(IntPoint q, IntPoint leave, IntPoint approach) {
    if (produced_ == 0) first_ = q;
    else if (produced_ == 1) second_ = leave;
    if (produced_ < 2) ++produced_;
    previous_ = approach;
    last_ = q;
  }

  // A command letter applies to further sets of parameters until the next letter: l 1,2,3,4 draws
  // two lines.
  bool GroupContinues(const char* text, int32_t p, int32_t length) const {
    return p < length && !IsCommandLetter(text[p]);
  }

  int32_t Flush() {
    if (points_.empty()) return 1;
    // The origin is added in place, which is right only once per point; clearing both vectors
    // below ensures that.
    for (vkdrw::PointD& q : points_) {
      q.x += ox_;
      q.y += oy_;
    }
    const int32_t status = DrawObjs_PathAddPoints(r_->engine, path_, points_.data(),
                                                  types_.data(),
                                                  static_cast<int32_t>(points_.size()), 0);
    points_.clear();
    types_.clear();
    return status == kAbort ? kAbort : 1;
  }

  int32_t Lines(char c, const char* text, int32_t* p, int32_t length) {
    int32_t at = *p + 1;
    do {
      const int32_t before = at;
      if (c == 'l' || c == 'r') {
        double v[2];
        at = Parse(text, at, 2, v);
        if (c == 'l') cur_ = Scaled(v[0], v[1]);
        else cur_ = IntPoint{TruncInt(cur_.x + v[0] * sx_), TruncInt(cur_.y + v[1] * sy_)};
        Add(cur_, 2);
      } else {
        double v[6];
        at = Parse(text, at, 6, v);
        // All three points of a 'v' curve are relative to the point where the curve starts, not to
        // each other. For 'c' the base is 0,0.
        const IntPoint base = c == 'v' ? cur_ : IntPoint{};
        IntPoint q[3];
        for (int i = 0; i < 3; ++i)
          q[i] = IntPoint{TruncInt(base.x + v[2 * i] * sx_), TruncInt(base.y + v[2 * i + 1] * sy_)};
        Add(q[0], 4);
        Add(q[1], 4);
        Add(q[2], 2);
        const IntPoint from = cur_;
        auto differs = [](IntPoint a, IntPoint b) { return a.x != b.x || a.y != b.y; };
        // A control point lying on the curve's own end gives no direction, so the next one along
        // is taken, and the opposite end as the last resort.
        const IntPoint leave = differs(q[0], from) ? q[0] : differs(q[1], from) ? q[1] : q[2];
        const IntPoint approach = differs(q[1], q[2]) ? q[1] : differs(q[0], q[2]) ? q[0] : from;
        cur_ = q[2];
        Produce(cur_, leave, approach);
      }
      if (c == 'l' || c == 'r') Produce(cur_);
      // A round that consumed no text ends the loop, so it cannot spin in place.
      if (at <= before) break;
    } while (GroupContinues(text, at, length));
    *p = at;
    return 1;
  }

  int32_t Close() {
    if (!points_.empty()) {
      if (cur_.x != figStartX_ || cur_.y != figStartY_) {
        // Has to be read before Flush, which empties points_.
        figStartX_ = points_.back().x;
        figStartY_ = points_.back().y;
      }
      if (Flush() == kAbort) return kAbort;
    }
    if (path_->CloseFigure() == kAbort) return kAbort;
    // Queued after CloseFigure so that it opens the next figure, and so that End finds a non-empty
    // buffer and paints a path that ends in x e.
    points_.push_back(vkdrw::PointD{figStartX_, figStartY_});
    types_.push_back(6);
    figOpen_ = false;
    return 1;
  }

  int32_t DrawGroup(bool more) {
    if (Flush() == kAbort) return kAbort;
    if (noStroke_) DrawObjs_FillPath(r_->engine, path_, r_->brush);
    else if (noFill_) DrawObjs_StrokePath(r_->engine, path_, r_->pen);
    else DrawObjs_DrawAndFillPath(r_->engine, path_, r_->pen, r_->brush);
    // The start end sits at first_ and looks back from second_; the final one sits at cur_ and
    // looks back from previous_. Both are box-relative, so the origin is added here.
    PresetArrow_Draw(r_->engine, r_->pen, &r_->startArrow, r_->dpi, second_.x + ox_,
                     second_.y + oy_, first_.x + ox_, first_.y + oy_);
    PresetArrow_Draw(r_->engine, r_->pen, &r_->endArrow, r_->dpi, previous_.x + ox_,
                     previous_.y + oy_, cur_.x + ox_, cur_.y + oy_);
    DrawObjs_DisposeIfSet(r_->engine, path_);
    path_ = nullptr;
    if (more) {
      path_ = DrawObjs_CreatePath(r_->engine);
      // nf and ns hold for one group only.
      noFill_ = noStroke_ = false;
    }
    return 1;
  }

  int32_t End(bool more) {
    // Each drawing handler leaves at least one queued point behind, even after flushing, so an
    // empty buffer means there is nothing to paint.
    if (points_.empty()) {
      due_ = false;
      return 1;
    }
    const int32_t status = DrawGroup(more);
    figOpen_ = false;
    due_ = false;
    return status;
  }

  int32_t SkipEllipses(const char* text, int32_t* p, int32_t length) {
    int32_t at = *p + 2;
    double v[6] = {};
    do {
      const int32_t before = at;
      at = Parse(text, at, 6, v);
      if (at <= before) break;
    } while (GroupContinues(text, at, length));
    cur_ = Scaled(v[4], v[5]);  // angles, taken as a point; nothing follows from it
    *p = at;
    return 1;
  }

  // Each round takes eight numbers: the ellipse's box, then a point towards the start and one
  // towards the end. The a forms pass clockwise as 0, the w forms as 1.
  int32_t Arcs(const char* text, int32_t* p, int32_t length, bool moveStart, int32_t clockwise) {
    if (Flush() == kAbort) return kAbort;
    int32_t at = *p + 2;
    IntPoint start;
    do {
      const int32_t before = at;
      double v[8];
      at = Parse(text, at, 8, v);
      for (int i = 0; i < 8; ++i) v[i] *= (i % 2 == 0) ? sx_ : sy_;
      start = IntPoint{TruncInt(v[4]), TruncInt(v[5])};
      // A line of no length sets the starting point when no figure is open; otherwise the arc
      // continues the open figure.
      if (!figOpen_ &&
          path_->AddLine(start.x + ox_, start.y + oy_, start.x + ox_, start.y + oy_) == kAbort)
        return kAbort;
      if (PresetPath_AddArcThrough(path_, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                   clockwise, ox_, oy_) == kAbort)
        return kAbort;
      cur_ = IntPoint{TruncInt(v[6]), TruncInt(v[7])};
      figOpen_ = true;
      Produce(cur_);
      if (at <= before) break;
    } while (GroupContinues(text, at, length));
    Add(cur_, 1);
    if (moveStart) {
      figStartX_ = start.x;
      figStartY_ = start.y;
    }
    *p = at;
    return 1;
  }

  // Each round draws a quarter ellipse from cur_ to the next point, alternately leaving
  // horizontally and vertically. From 0,0 to 10,10 with qx, the centre is 0,10, the start angle
  // 270 and the sweep 90, in a box from -10,0 that is 20 wide and 20 high.
  int32_t Quarters(const char* text, int32_t* p, int32_t length, bool horizontalFirst) {
    if (Flush() == kAbort) return kAbort;
    int32_t at = *p + 2;
    bool horizontal = horizontalFirst;
    bool firstQuarter = true;
    double sweep = 90;
    do {
      const int32_t before = at;
      double v[2];
      at = Parse(text, at, 2, v);
      const IntPoint n = Scaled(v[0], v[1]), pt = cur_;
      const double dx = std::fabs(double(n.x) - pt.x), dy = std::fabs(double(n.y) - pt.y);
      double cx, cy, startAngle;
      if (horizontal) {
        cx = pt.x;
        cy = n.y;
        startAngle = n.y < pt.y ? 90 : 270;
      } else {
        cx = n.x;
        cy = pt.y;
        startAngle = n.x < pt.x ? 0 : 180;
      }
      if (firstQuarter) {
        const bool left = n.x < pt.x, up = n.y < pt.y;
        const bool same = left == up;  // left-up or right-down
        // Chosen once from the first quarter and kept for the group, so later quarters go on
        // turning the same way.
        sweep = (same == horizontalFirst) ? 90 : -90;
      } else {
        vkdrw::PointD c{0, 0};
        // The start angle is a multiple of 90 here, so the result is pt moved by dx sideways or by
        // dy up or down: 180 gives pt.x + dx, pt.y.
        PresetShape_PointOnShrinkingArc(&c, startAngle, pt.x, pt.y, dx, dy);
        cx = std::trunc(c.x);
        cy = std::trunc(c.y);
      }
      if (path_->AddArc(cx - dx + ox_, cy - dy + oy_, 2 * dx, 2 * dy, startAngle, sweep) == kAbort)
        return kAbort;
      Add(n, 1);
      cur_ = n;
      Produce(n);
      horizontal = !horizontal;
      firstQuarter = false;
      if (at <= before) break;
    } while (GroupContinues(text, at, length));
    figOpen_ = true;
    *p = at;
    return 1;
  }

  int32_t QuadSkip(const char* text, int32_t* p, int32_t length) {
    double v[2];
    int32_t at = Parse(text, *p + 2, 2, v);  // the control point
    while (GroupContinues(text, at, length)) {
      const int32_t before = at;
      at = Parse(text, at, 2, v);
      cur_ = Scaled(v[0], v[1]);
      Produce(cur_);
      if (at <= before) break;
    }
    *p = at;
    return 1;
  }

  PresetShapeRecord* r_;
  vkdrw::GraphicsPath* path_ = nullptr;
  std::vector<vkdrw::PointD> points_;
  // Runs parallel to points_: one type per point, added and cleared together.
  std::vector<uint8_t> types_;
  double ox_ = 0, oy_ = 0, sx_ = 0, sy_ = 0;
  IntPoint cur_, first_, second_, previous_, last_;
  int32_t produced_ = 0;
  double figStartX_ = 0, figStartY_ = 0;
  bool figOpen_ = false, noFill_ = false, noStroke_ = false, due_ = true;
};

}  // namespace

int32_t PresetShape_RunPath(PresetShapeRecord* record, double x, double y, double width,
                            double height) {
  if (record == nullptr || record->engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (record->path == nullptr) return 1;
  try {
    // Declared inside the try block, so its destructor releases the path before the handler
    // returns -1.
    Run run(record, x, y, width, height);
    return run.Go(record->path);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t PresetArrow_Draw(vkdrw::Engine* engine, vkdrw::Pen* pen, const PresetArrowEnd* end,
                         int32_t dpi, double fromX, double fromY, double toX, double toY) {
  if (std::isnan(fromX) || std::isnan(fromY) || std::isnan(toX) || std::isnan(toY)) return -9;
  if (engine == nullptr || pen == nullptr || end == nullptr || end->present != 1) return 1;
  const int32_t style = end->style;
  if (style != 1 && style != 4 && style != 5) return 1;
  // dpi / 150 is an integer division: 300 gives 2 and 299 gives 1, while below 150 the base is 0
  // and no end is drawn, whatever the scale.
  const double base = (dpi / 150) * (style == 5 ? 18 : 11) * (end->scale > 0 ? end->scale : 1);
  if (base <= 0) return 1;
  // Coinciding points have no direction; atan2 gives 0 there, so the end
  // points right rather than anywhere undefined.
  const double phi = std::atan2(fromY - toY, fromX - toX);
  const double w = end->widthClass == 0 ? 0.2727075 : (end->widthClass == 2 ? 0.6981312 : 0.436332);
  const uint32_t v = pen->GetColor();
  // Rotates the pen's colour by one byte, the lowest moving to the top: 0x11223344 becomes
  // 0x44112233.
  const uint32_t color = v >> 8 | v << 24;
  if (style == 5 || style == 1) {
    const double longFactor = style == 5 ? 1.3 : 1.8;
    double len = base;
    if (end->lengthClass == 2) len = std::trunc(base * longFactor);
    else if (end->lengthClass == 0) len = std::trunc(base / 1.5);
    if (len <= 0) return 1;
    // The half-angle shrinks as the length grows, keeping the spread about the same. An open arrow
    // with base 36, long and medium wide, has len 46 and a half-angle of about 0.341 instead of
    // 0.436.
    const double a = base / len * w;
    const vkdrw::PointD minus{toX + len * std::cos(phi - a), toY + len * std::sin(phi - a)};
    const vkdrw::PointD plus{toX + len * std::cos(phi + a), toY + len * std::sin(phi + a)};
    if (style == 5) {
      engine->DrawLine(pen, toX, toY, minus.x, minus.y);
      engine->DrawLine(pen, toX, toY, plus.x, plus.y);
      return 1;
    }
    vkdrw::Brush* brush = nullptr;
    DrawObjs_MakeBrush(engine, color, 0, 0, &brush);
    // The first corner is repeated to close the triangle.
    const vkdrw::PointD polygon[4] = {minus, {toX, toY}, plus, minus};
    engine->DrawPolygon(pen, brush, polygon, 4, 0);
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
    return 1;
  }
  const double ew = end->widthClass == 2 ? base * 1.8 : (end->widthClass == 0 ? base / 1.5 : base);
  const double eh = end->lengthClass == 2 ? base * 1.8 : (end->lengthClass == 0 ? base / 1.5 : base);
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, color, 0, 0, &brush);
  // Centred on the end point, with axes that stay horizontal and vertical whatever the line's
  // direction.
  engine->DrawEllipse(pen, brush, toX - ew / 2, toY - eh / 2, ew, eh);
  DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  return 1;
}
