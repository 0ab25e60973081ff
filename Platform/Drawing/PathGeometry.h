// Path figures as points with the engine's point types (6 start, 2 line,
// 4 Bezier, bit 0 closes the figure), and the geometry built on them: arcs,
// ellipses, flattening and bounds.
#ifndef VKDRW_PATHGEOMETRY_H
#define VKDRW_PATHGEOMETRY_H

#include <vector>

#include "Affine.h"

namespace vkdrw {

// A flattened closed polygon.
using Polygon = std::vector<PointD>;

class PathGeometry {
 public:
  std::vector<PointD> points;
  std::vector<int32_t> types;
  int32_t fillMode = FillAlternate;

  bool Empty() const { return points.empty(); }
  void Clear() { points.clear(); types.clear(); newFigure_ = true; }
  void StartFigure() { newFigure_ = true; }
  void CloseFigure();

  // Each returns false for non-finite input, leaving the path unchanged.
  bool AddLine(PointD p1, PointD p2);
  bool AddLines(const PointD* pts, int32_t count);
  bool AddPolygon(const PointD* pts, int32_t count);
  bool AddBezier(PointD p1, PointD p2, PointD p3, PointD p4);
  bool AddBeziers(const PointD* pts, int32_t count);
  bool AddArc(const RectD& box, double startAngle, double sweepAngle);
  bool AddPie(const RectD& box, double startAngle, double sweepAngle);
  bool AddEllipse(const RectD& box);
  bool AddRectangle(const RectD& r);
  bool AddRoundedRectangle(const RectD& r, double cornerWidth, double cornerHeight);
  // Points with engine types; type codes 0/1 and 6/7 start a figure.
  bool AddPoints(const PointD* pts, const int32_t* types, int32_t count);
  void Append(const PathGeometry& other);
  void Transform(const Affine& m);

  // Curves to line segments within `tolerance` after `m`; one polygon per
  // figure (open figures close implicitly, as a fill would).
  // maxDepth bounds the halvings of one curve (2^maxDepth segments at most).
  void Flatten(const Affine& m, double tolerance, std::vector<Polygon>& out, int maxDepth = 16) const;
  // Replaces curves by segments in place; tolerance in path units.
  void FlattenInPlace(double tolerance);
  // Bounds of the control points after m; false when empty.
  bool Bounds(const Affine& m, RectD& out) const;

  // Appends the figures as (start, end) index ranges with a closed flag.
  struct Figure { size_t begin, end; bool closed; };
  void Figures(std::vector<Figure>& out) const;

  static bool IsStart(int32_t t) { return (t & 6) == 0 || (t & 6) == 6; }
  static bool IsBezier(int32_t t) { return (t & 6) == 4; }
  static bool IsClose(int32_t t) { return (t & 1) && t != 1; }

 private:
  // Begins a segment at p: a new figure when one is due, else a joining line.
  void MoveOrLine(PointD p);
  void ArcBeziers(const RectD& box, double startAngle, double sweepAngle, bool connect);
  bool newFigure_ = true;
};

}  // namespace vkdrw

#endif
