// Pieces of the legacy preset path interpreter: parameters, arcs through two
// points, and the quarter-ellipse centres.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PresetShape.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

bool IsSeparator(char c) { return c == ',' || c == ' '; }

bool IsCommandLetter(char c) { return c != '\0' && std::strchr("mlcxetrvnawq", c) != nullptr; }

// The angle at the corner between sides a and b opposite side c, in degrees.
// A side of no length leaves the direction undefined; it is taken as 0
// rather than handing not-a-number to the engine.
double AngleAt(double a, double b, double c) {
  const double denominator = 2 * a * b;
  if (!(denominator > 0) || !std::isfinite(denominator)) return 0;
  double cosine = (a * a + b * b - c * c) / denominator;
  if (!std::isfinite(cosine)) return 0;
  cosine = cosine > 1 ? 1 : (cosine < -1 ? -1 : cosine);  // rounding
  return std::acos(cosine) / kDegree;
}

}  // namespace

int32_t PresetPath_ParseNumbers(const char* text, int32_t position, int32_t count, double* out,
                                const int32_t* results, int32_t resultCount) {
  if (out != nullptr)
    for (int32_t i = 0; i < count; ++i) out[i] = 0;
  if (text == nullptr || position < 0) return position;
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  if (position > length) return length;
  int32_t p = position;
  for (int32_t i = 0; i < count && p < length; ++i) {
    char collected[64];
    int32_t n = 0;
    while (p < length) {
      const char c = text[p];
      if (IsSeparator(c)) {
        ++p;
        break;
      }
      if (IsCommandLetter(c) || (c == '@' && n > 0)) break;
      if (c == '%' || c == 'i' || c == 'p') {  // a unit: two characters, ignored
        p += p + 1 < length ? 2 : 1;
        continue;
      }
      if (n < static_cast<int32_t>(sizeof collected) - 1) collected[n++] = c;
      ++p;
    }
    collected[n] = '\0';
    if (n == 0 || out == nullptr) continue;
    if (collected[0] == '@') {
      const long index = std::strtol(collected + 1, nullptr, 10);
      if (index >= 0 && index < resultCount && results != nullptr) out[i] = results[index];
    } else {
      out[i] = static_cast<double>(std::strtol(collected, nullptr, 10));
    }
  }
  return p;
}

int32_t PresetPath_AddArcThrough(vkdrw::GraphicsPath* path, double left, double top,
                                 double right, double bottom, double startX, double startY,
                                 double endX, double endY, int32_t clockwise, double originX,
                                 double originY) {
  if (path == nullptr) return -13;
  const double cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
  const double rx = (right - left) / 2;
  const double refX = cx + rx, refY = cy;
  const double sx = std::trunc(startX), sy = std::trunc(startY);
  const double ex = std::trunc(endX), ey = std::trunc(endY);
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(sx) || !std::isfinite(sy) ||
      !std::isfinite(ex) || !std::isfinite(ey))
    return -13;
  // An ellipse without width or height is a segment: the arc is the line
  // between its ends.
  if (right == left || bottom == top)
    return path->AddLine(originX + sx, originY + sy, originX + ex, originY + ey);
  const double cs = std::hypot(sx - cx, sy - cy), ce = std::hypot(ex - cx, ey - cy);
  const double cr = std::fabs(rx);
  const double sr = std::hypot(sx - refX, sy - refY), er = std::hypot(ex - refX, ey - refY);
  double aS = AngleAt(cs, cr, sr);
  double aE = AngleAt(ce, cr, er);
  if (sy <= cy) aS = 360 - aS;
  if (ey <= cy) aE = 360 - aE;
  // The sweep runs from the start angle to the end angle the given way
  // round, also when an end lies on the horizontal line through the centre:
  // the angle between the two ends alone would take the shorter way and
  // miss the end point when the arc goes the long way.
  double d = clockwise ? aE - aS : aS - aE;
  if (d < 0) d += 360;
  const double sweep = clockwise ? d : -d;
  return path->AddArc(originX + left, originY + top, right - left, bottom - top, aS, sweep);
}

void PresetShape_PointOnShrinkingArc(vkdrw::PointD* out, double degrees, double cx, double cy,
                                     double r0, double r1) {
  if (out == nullptr) return;
  const double a = degrees;
  double folded = a;
  if (a > 90 && a <= 180) folded = 180 - a;
  else if (a > 180 && a < 270) folded = 270 - a;
  else if (a >= 270 && a < 360) folded = 360 - a;
  const double r = r0 - (r0 - r1) / 90 * folded;
  const double dy = r * std::sin(folded * 0.0174532925);
  const double square = r * r - dy * dy;
  const double dx = square > 0 ? std::sqrt(square) : 0;  // rounding may dip below zero
  if (a > 90 && a <= 180) *out = vkdrw::PointD{cx + dx, cy - dy};
  else if (a > 180 && a < 270) *out = vkdrw::PointD{cx + dx, cy + dy};
  else if (a >= 270 && a < 360) *out = vkdrw::PointD{cx - dx, cy + dy};
  else *out = vkdrw::PointD{cx - dx, cy - dy};
}
