// Polygonal outlines drawn from corner lists, and what tests read back.
#ifndef ENGINE_TESTS_POLY_SHAPES_H
#define ENGINE_TESTS_POLY_SHAPES_H

#include <math.h>

#include <ostream>
#include <vector>

#include "ccstruct/poly_blob.h"

// A closed polygon through the corners, in order.
inline OUTLINE* Polygon(const std::vector<FLOAT_POINT>& corners) {
  OUTLINE* o = new OUTLINE;
  for (size_t i = 0; i < corners.size(); ++i) {
    // The index wraps, so the last corner's step leads back to the first: in a triangle, corner 2
    // steps to corner 0.
    const FLOAT_POINT& n = corners[(i + 1) % corners.size()];
    POLY_POINT* p = new POLY_POINT;
    p->pos = corners[i];
    p->vec = FLOAT_POINT{n.x - corners[i].x, n.y - corners[i].y};
    o->points.append_element(p);
  }
  // The box depends on the points, so it is computed once all of them are in.
  o->compute_bb();
  return o;
}

inline std::vector<BOX16> PolygonBoxes(const OUTLINE_LIST& list) {
  std::vector<BOX16> v;
  // The walk ends at the last element instead of waiting for a null next pointer.
  for (SLINK* e = list.first(); e; e = e == list.last ? nullptr : e->next) v.push_back(static_cast<OUTLINE*>(e)->box);
  return v;
}

inline std::vector<FLOAT_POINT> Corners(const OUTLINE* o) {
  std::vector<FLOAT_POINT> v;
  for (DLINK* e = o->points.first(); e; e = e == o->points.last ? nullptr : e->next)
    v.push_back(static_cast<POLY_POINT*>(e)->pos);
  return v;
}

// Every corner's step reaches the next corner.
inline bool StepsClose(const OUTLINE* o) {
  // An outline without points skips the loop and gives false, so an empty outline does not pass as
  // closed.
  std::vector<FLOAT_POINT> c = Corners(o);
  size_t i = 0;
  for (DLINK* e = o->points.first(); e; e = e == o->points.last ? nullptr : e->next, ++i) {
    const POLY_POINT* p = static_cast<POLY_POINT*>(e);
    const FLOAT_POINT& n = c[(i + 1) % c.size()];
    if (fabsf(p->pos.x + p->vec.x - n.x) > 1e-3f || fabsf(p->pos.y + p->vec.y - n.y) > 1e-3f) return false;
  }
  return !c.empty();
}

// Equal means within 0.001 on each axis, which absorbs float rounding; a NaN coordinate never
// matches.
inline bool operator==(const FLOAT_POINT& a, const FLOAT_POINT& b) {
  return fabsf(a.x - b.x) < 1e-3f && fabsf(a.y - b.y) < 1e-3f;
}

// googletest calls this to show points in failure messages.
inline void PrintTo(const FLOAT_POINT& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

#endif
