#include "Region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vkimg {

namespace {

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t v = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool Apply(RegionOp op, bool inA, bool inB) {
  switch (op) {
    case RegionOp::And: return inA && inB;
    case RegionOp::Or: return inA || inB;
    case RegionOp::Xor: return inA != inB;
    case RegionOp::Diff: return inA && !inB;
  }
  return false;
}

// Boolean merge of two sorted, disjoint span lists.
void MergeSpans(const Span* a, size_t na, const Span* b, size_t nb, RegionOp op, std::vector<Span>& out) {
  out.clear();
  size_t ia = 0, ib = 0;
  bool inA = false, inB = false, inOut = false;
  int32_t start = 0;
  while (ia < na * 2 || ib < nb * 2) {
    // Next boundary: span ends as ia/ib walk x0, x1, x0, x1, ...
    const int64_t xa = ia < na * 2 ? (ia % 2 ? a[ia / 2].x1 : a[ia / 2].x0) : INT64_MAX;
    const int64_t xb = ib < nb * 2 ? (ib % 2 ? b[ib / 2].x1 : b[ib / 2].x0) : INT64_MAX;
    const int64_t x = std::min(xa, xb);
    if (xa == x) { inA = !inA; ++ia; }
    if (xb == x) { inB = !inB; ++ib; }
    const bool now = Apply(op, inA, inB);
    if (now != inOut) {
      if (now) {
        start = static_cast<int32_t>(x);
        if (!out.empty() && out.back().x1 == start) {  // keep spans maximal
          start = out.back().x0;
          out.pop_back();
        }
      } else if (static_cast<int32_t>(x) > start) {
        out.push_back({start, static_cast<int32_t>(x)});
      }
      inOut = now;
    }
  }
}

}  // namespace

RegionData RegionData::FromRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RegionData r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) {
    const Span s{left, right};
    r.AddBand(top, bottom, &s, 1);
  }
  return r;
}

void RegionData::AddBand(int32_t y0, int32_t y1, const Span* spans, size_t count) {
  if (count == 0 || y1 <= y0) return;
  if (!bands_.empty()) {
    Band& last = bands_.back();
    if (last.y1 == y0 && last.count == count && std::equal(spans, spans + count, spans_.data() + last.first)) {
      last.y1 = y1;
      return;
    }
  }
  bands_.push_back({y0, y1, static_cast<uint32_t>(spans_.size()), static_cast<uint32_t>(count)});
  spans_.insert(spans_.end(), spans, spans + count);
}

RegionData RegionData::Combine(const RegionData& a, const RegionData& b, RegionOp op) {
  std::vector<int32_t> ys;
  ys.reserve((a.bands_.size() + b.bands_.size()) * 2);
  for (const Band& band : a.bands_) { ys.push_back(band.y0); ys.push_back(band.y1); }
  for (const Band& band : b.bands_) { ys.push_back(band.y0); ys.push_back(band.y1); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  RegionData out;
  std::vector<Span> merged;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int32_t y0 = ys[k], y1 = ys[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].y1 <= y0) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].y1 <= y0) ++ib;
    const bool hasA = ia < a.bands_.size() && a.bands_[ia].y0 <= y0;
    const bool hasB = ib < b.bands_.size() && b.bands_[ib].y0 <= y0;
    MergeSpans(hasA ? a.SpansOf(a.bands_[ia]) : nullptr, hasA ? a.bands_[ia].count : 0,
               hasB ? b.SpansOf(b.bands_[ib]) : nullptr, hasB ? b.bands_[ib].count : 0, op, merged);
    out.AddBand(y0, y1, merged.data(), merged.size());
  }
  return out;
}

RegionData RegionData::Polygon(const VK_POINT* points, int32_t count, int fillMode, int64_t clipTop,
                              int64_t clipBottom) {
  RegionData out;
  if (!points || count < 3) return out;
  int32_t minY = INT32_MAX, maxY = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  std::vector<Span> spans;
  const int64_t top = std::max<int64_t>(minY, clipTop), bottom = std::min<int64_t>(maxY, clipBottom);
  for (int64_t y = top; y < bottom; ++y) {
    const double yc = static_cast<double>(y) + 0.5;
    crossings.clear();
    for (int32_t i = 0; i < count; ++i) {
      const VK_POINT& p0 = points[i];
      const VK_POINT& p1 = points[(i + 1) % count];
      if (p0.y == p1.y) continue;
      const double ylo = std::min(p0.y, p1.y), yhi = std::max(p0.y, p1.y);
      if (yc < ylo || yc >= yhi) continue;
      const double x = p0.x + (yc - p0.y) * (static_cast<double>(p1.x) - p0.x) / (static_cast<double>(p1.y) - p0.y);
      crossings.push_back({x, p1.y > p0.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    spans.clear();
    int winding = 0;
    double start = 0;
    for (size_t k = 0; k < crossings.size(); ++k) {
      bool opens, closes;
      if (fillMode == VK_WINDING) {
        const int before = winding;
        winding += crossings[k].dir;
        opens = before == 0 && winding != 0;
        closes = before != 0 && winding == 0;
      } else {
        opens = k % 2 == 0;
        closes = !opens;
      }
      if (opens) start = crossings[k].x;
      if (closes) {
        // Pixel x is inside when its centre x + 0.5 lies in [start, end).
        const double x0 = std::clamp(std::ceil(start - 0.5), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
        const double x1 = std::clamp(std::ceil(crossings[k].x - 0.5), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
        if (x1 > x0) {
          const Span s{static_cast<int32_t>(x0), static_cast<int32_t>(x1)};
          if (!spans.empty() && spans.back().x1 >= s.x0) spans.back().x1 = std::max(spans.back().x1, s.x1);
          else spans.push_back(s);
        }
      }
    }
    out.AddBand(static_cast<int32_t>(y), static_cast<int32_t>(y + 1), spans.data(), spans.size());
  }
  return out;
}

bool RegionData::Contains(int32_t x, int32_t y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int32_t v, const Band& b) { return v < b.y1; });
  if (it == bands_.end() || it->y0 > y) return false;
  const Span* s = SpansOf(*it);
  const Span* e = s + it->count;
  const Span* f = std::upper_bound(s, e, x, [](int32_t v, const Span& sp) { return v < sp.x1; });
  return f != e && f->x0 <= x;
}

bool RegionData::Intersects(const VK_RECT& r) const {
  RegionData clip = Combine(*this, FromRect(r.left, r.top, r.right, r.bottom), RegionOp::And);
  return !clip.Empty();
}

VK_RECT RegionData::Box() const {
  VK_RECT box{0, 0, 0, 0};
  if (bands_.empty()) return box;
  box.top = bands_.front().y0;
  box.bottom = bands_.back().y1;
  box.left = INT32_MAX;
  box.right = INT32_MIN;
  for (const Band& b : bands_) {
    box.left = std::min(box.left, SpansOf(b)[0].x0);
    box.right = std::max(box.right, SpansOf(b)[b.count - 1].x1);
  }
  return box;
}

void RegionData::Offset(int32_t dx, int32_t dy) {
  for (Band& b : bands_) { b.y0 = SaturatingAdd(b.y0, dy); b.y1 = SaturatingAdd(b.y1, dy); }
  for (Span& s : spans_) { s.x0 = SaturatingAdd(s.x0, dx); s.x1 = SaturatingAdd(s.x1, dx); }
}

int RegionData::Kind() const {
  if (bands_.empty()) return VK_NULLREGION;
  return bands_.size() == 1 && bands_[0].count == 1 ? VK_SIMPLEREGION : VK_COMPLEXREGION;
}

bool RegionData::operator==(const RegionData& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i) {
    const Band &a = bands_[i], &b = o.bands_[i];
    if (a.y0 != b.y0 || a.y1 != b.y1 || a.count != b.count) return false;
    if (!std::equal(SpansOf(a), SpansOf(a) + a.count, o.SpansOf(b))) return false;
  }
  return true;
}

}  // namespace vkimg
