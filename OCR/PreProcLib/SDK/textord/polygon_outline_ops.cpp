/*
 * Measures, simplifies and counts edges of polygonal outlines held as circular linked lists. Two
 * walkers start at the element after last and go round once, calling a function on each point or
 * outline, and the operations recurse through the children lists. Only the merging changes the
 * outlines: it unlinks and destroys points in place.
 */
#include "textord/polygon_outline_ops.h"

#include <math.h>

namespace {

// Limits the value first, because casting a float outside the int16_t range is undefined.
int16_t clamp16(float v) {
  if (v > 32767.0f) return 32767;
  if (v < -32768.0f) return -32768;
  return static_cast<int16_t>(v);
}

template <typename F>
void for_each_point(const POLY_POINT_LIST& points, F f) {
  const DLINK* last = points.last;
  if (!last) return;
  const DLINK* p = last->next;
  do {
    f(static_cast<const POLY_POINT*>(p));
    p = p->next;
  } while (p != last->next);
}

template <typename F>
void for_each_outline(const OUTLINE_LIST& list, F f) {
  const SLINK* last = list.last;
  if (!last) return;
  const SLINK* p = last->next;
  do {
    // The link is read before the call, so the walk does not depend on the element's own link
    // afterwards.
    const SLINK* next = p->next;
    f(const_cast<OUTLINE*>(static_cast<const OUTLINE*>(p)));
    p = next;
  } while (p != last->next);
}

}  // namespace

BOX16 polygon_outline_box(const OUTLINE* outline) {
  BOX16 box;
  if (!outline) return box;
  box += outline->box;
  for_each_point(outline->points, [&](const POLY_POINT* p) {
    // Rounding outwards keeps fractional corners inside: y = 3.2 gives bottom 3 and top 4.
    int16_t b = clamp16(floorf(p->pos.y)), t = clamp16(ceilf(p->pos.y));
    int16_t l = clamp16(floorf(p->pos.x)), r = clamp16(ceilf(p->pos.x));
    if (b < box.bottom) box.bottom = b;
    if (t > box.top) box.top = t;
    if (l < box.left) box.left = l;
    if (r > box.right) box.right = r;
  });
  for_each_outline(outline->children, [&](OUTLINE* child) { box += polygon_outline_box(child); });
  return box;
}

void merge_collinear_edges(OUTLINE* outline) {
  if (!outline) return;
  POLY_POINT_LIST& points = outline->points;
  if (points.last) {
    // The count is taken before any point goes, so the walk makes at most one round; it stops
    // early when a single point is left.
    int32_t steps = points.length();
    DLINK* s = points.last->next;
    for (int32_t i = 0; i < steps && s->next != s; ++i) {
      POLY_POINT* sp = static_cast<POLY_POINT*>(s);
      DLINK* n = s->next;
      POLY_POINT* np = static_cast<POLY_POINT*>(n);
      float a = sp->vec.x, b = sp->vec.y, c = np->vec.x, d = np->vec.y;
      float dot = a * c + b * d;
      double uu = static_cast<double>(a) * a + static_cast<double>(b) * b;
      double vv = static_cast<double>(c) * c + static_cast<double>(d) * d;
      // The quotient is the squared cosine of the angle between the edges. Edges (10,0) and (10,1)
      // give 10000 / 10100 = 0.99 and are joined into (20,1). Requiring dot > 0 rejects reversals
      // and also keeps zero-length edges out of the division.
      if (dot > 0 && static_cast<double>(dot) * dot / (uu * vv) >= 0.98) {
        // The later point survives with the earlier one's start and the summed vector, so the next
        // step compares the whole joined edge with its successor.
        np->pos = sp->pos;
        np->vec.x = a + c;
        np->vec.y = b + d;
        s->prev->next = n;
        n->prev = s->prev;
        // The list's last pointer must leave the point before it is destroyed.
        if (points.last == s) points.last = s->prev;
        POLY_POINT::destroyer(s);
      }
      s = n;
    }
  }
  for_each_outline(outline->children, [](OUTLINE* child) { merge_collinear_edges(child); });
}

void merge_collinear_edges_list(OUTLINE_LIST* list) {
  if (!list) return;
  for_each_outline(*list, [](OUTLINE* o) { merge_collinear_edges(o); });
}

int count_vertical_edges(const OUTLINE_LIST* list, int32_t x0, int32_t min_length, int32_t* left, int32_t* right) {
  if (!list) return 1;
  for_each_outline(*list, [&](OUTLINE* o) {
    for_each_point(o->points, [&](const POLY_POINT* p) {
      float vx = p->vec.x, vy = p->vec.y;
      // With vy = 40 an edge passes up to vx = 10, provided 40 also reaches min_length.
      if (!(fabsf(vy) >= static_cast<float>(min_length) && fabsf(vy) >= 4 * fabsf(vx))) return;
      float px = p->pos.x, ex = p->pos.x + vx;
      // An edge that touches or crosses x0 counts for neither side.
      if (px < x0 && ex < x0) ++*left;
      else if (px > x0 && ex > x0) ++*right;
    });
    // Children add to the same counters, which are never reset here, so the caller sets their
    // starting values.
    count_vertical_edges(&o->children, x0, min_length, left, right);
  });
  return 1;
}
