// Regions as sets of polygons with real boolean operations (Clipper works
// on integers, so coordinates are kept in 1/256 units).
#ifndef VKDRW_POLYGONREGION_H
#define VKDRW_POLYGONREGION_H

#include <vector>

#include "PathGeometry.h"

namespace vkdrw {

class PolygonRegion {
 public:
  // The unbounded region (what "no clip" means).
  static PolygonRegion Infinite();
  static PolygonRegion FromRect(const RectD& r);
  // Flattened figures of the path after m, filled by the path's fill mode.
  static PolygonRegion FromPath(const PathGeometry& path, const Affine& m, double tolerance);

  bool IsInfinite() const { return infinite_; }
  bool IsEmpty() const { return !infinite_ && polys_.empty(); }
  // One axis-aligned rectangle (fast clipping); fills r.
  bool IsRect(RectD& r) const;
  bool Bounds(RectD& r) const;
  bool Contains(double x, double y) const;

  // mode: CombineReplace .. CombineExclude. False for an unknown mode.
  bool Combine(const PolygonRegion& other, int32_t mode);
  void Transform(const Affine& m);

  // Polygons in real coordinates; holes are oriented opposite to outers.
  std::vector<Polygon> Polygons() const;
  // As path figures (start, lines, close) for GetPathData.
  void ToPath(PathGeometry& out) const;

  struct IntPoint { long long x, y; };
 private:
  bool infinite_ = false;
  std::vector<std::vector<IntPoint>> polys_;
};

}  // namespace vkdrw

#endif
