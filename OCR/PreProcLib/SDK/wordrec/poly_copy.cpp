#include "wordrec/poly_copy.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/seg_records.h"

namespace {

// A ring longer than this is taken for a broken link structure.
constexpr int32_t kRingLimit = 1 << 20;

// The loop from start returns to start through non-null links.
bool ring_is_closed(const EDGE_POINT* start) {
  const EDGE_POINT* p = start;
  for (int32_t n = 0; n < kRingLimit; ++n) {
    p = p->next_point;
    if (!p) return false;
    if (p == start) return true;
  }
  return false;
}

void append_fragment(FRAGMENT_LIST* list, OUTLINE_FRAGMENT* f) {
  if (!list->last) {
    f->next = f;
  } else {
    f->next = list->last->next;
    list->last->next = f;
  }
  list->last = f;
}

// Unlinks f, whose predecessor in the ring is before.
void remove_fragment(FRAGMENT_LIST* list, OUTLINE_FRAGMENT* before, OUTLINE_FRAGMENT* f) {
  if (f->next == f) {
    list->last = nullptr;
  } else {
    before->next = f->next;
    if (list->last == f) list->last = before;
  }
  delete f;
}

void free_points(POLY_POINT_LIST* points) { points->clear(); }

}  // namespace

int32_t FRAGMENT_LIST::length() const {
  if (!last) return 0;
  int32_t n = 0;
  const OUTLINE_FRAGMENT* f = last;
  do {
    ++n;
    f = f->next;
  } while (f != last);
  return n;
}

void FRAGMENT_LIST::clear() {
  if (!last) return;
  OUTLINE_FRAGMENT* f = last->next;
  last->next = nullptr;
  last = nullptr;
  while (f) {
    OUTLINE_FRAGMENT* next = f->next;
    delete f;
    f = next;
  }
}

int register_outline_fragments(const CHOP_OUTLINE* outline, FRAGMENT_LIST* list) {
  if (!outline || !list) return ENGINE_OK;
  const EDGE_POINT* start = outline->first_point;
  if (!start || !ring_is_closed(start)) return ENGINE_OK;
  // A: the first hidden point after the start (or the start again).
  const EDGE_POINT* a = start;
  do {
    a = a->next_point;
  } while (!a->hidden && a != start);
  // R: the first visible point after A; none means every edge is hidden.
  const EDGE_POINT* r = a;
  do {
    r = r->next_point;
    if (r == a && r->hidden) return ENGINE_OK;
  } while (r->hidden);
  // Fragments of this outline go to a private list first, so that running
  // out of memory leaves the caller's list as it was.
  FRAGMENT_LIST own;
  const EDGE_POINT* head = r;
  for (;;) {
    const EDGE_POINT* tail = head;
    do {
      tail = tail->next_point;
    } while (!tail->hidden && tail != r);
    OUTLINE_FRAGMENT* f = new (std::nothrow) OUTLINE_FRAGMENT;
    if (!f) return ENGINE_NO_MEMORY;
    *f = OUTLINE_FRAGMENT{nullptr, head->x, head->y, tail->x, tail->y, head, tail};
    append_fragment(&own, f);
    const EDGE_POINT* p = tail;
    while (p->hidden && p != r) p = p->next_point;
    if (p == r) break;
    head = p;
  }
  // Splice the outline's fragments after the list's last one.
  if (own.last) {
    if (!list->last) {
      list->last = own.last;
    } else {
      OUTLINE_FRAGMENT* own_first = own.last->next;
      own.last->next = list->last->next;
      list->last->next = own_first;
      list->last = own.last;
    }
    own.last = nullptr;
  }
  return ENGINE_OK;
}

int join_outline_fragments(FRAGMENT_LIST* list, OUTLINE** out) {
  *out = nullptr;
  if (!list || list->is_empty()) return ENGINE_OK;
  POLY_POINT_LIST points;
  OUTLINE_FRAGMENT* before = list->last;
  OUTLINE_FRAGMENT* f = list->last->next;
  const int16_t x0 = f->head_x, y0 = f->head_y;
  POLY_POINT_MAKER maker;
  for (;;) {
    // Head up to the tail; a run of a whole loop ends where it started.
    const EDGE_POINT* p = f->head;
    do {
      POLY_POINT* point = maker.make();
      if (!point) {
        free_points(&points);
        list->clear();
        return ENGINE_NO_MEMORY;
      }
      point->pos = FLOAT_POINT{static_cast<float>(p->x), static_cast<float>(p->y)};
      point->vec = FLOAT_POINT{static_cast<float>(p->step_x), static_cast<float>(p->step_y)};
      points.append_element(point);
      p = p->next_point;
    } while (p != f->tail);
    const int16_t ex = f->tail_x, ey = f->tail_y;
    OUTLINE_FRAGMENT* follower = f->next;
    const bool alone = follower == f;
    remove_fragment(list, before, f);
    if (ex == x0 && ey == y0) {
      OUTLINE* outline = new (std::nothrow) OUTLINE;
      if (!outline) {
        free_points(&points);
        list->clear();
        return ENGINE_NO_MEMORY;
      }
      outline->points.last = points.last;  // hand the ring over whole
      points.last = nullptr;
      outline->compute_bb();
      *out = outline;
      return ENGINE_OK;
    }
    if (alone || list->is_empty()) {
      free_points(&points);
      return ENGINE_OK;
    }
    // Look for the fragment whose head lies at the end, from the follower on.
    OUTLINE_FRAGMENT* prev = before;
    OUTLINE_FRAGMENT* g = follower;
    OUTLINE_FRAGMENT* found = nullptr;
    do {
      if (g->head_x == ex && g->head_y == ey) {
        found = g;
        break;
      }
      prev = g;
      g = g->next;
    } while (g != follower);
    if (!found) {
      list->clear();
      free_points(&points);
      return ENGINE_OK;
    }
    before = prev;
    f = found;
  }
}

int make_poly_blob(const CHOP_BLOB* blob, float x_scale, float y_scale, POLY_BLOB** out) {
  *out = nullptr;
  if (!blob) return ENGINE_OK;
  FRAGMENT_LIST fragments;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    int status = register_outline_fragments(o, &fragments);
    if (status != ENGINE_OK) return status;
  }
  OUTLINE_LIST outlines;
  while (!fragments.is_empty()) {
    OUTLINE* outline = nullptr;
    int status = join_outline_fragments(&fragments, &outline);
    if (status != ENGINE_OK) return status;
    if (outline) outlines.append_element(outline);
  }
  if (outlines.is_empty()) return ENGINE_OK;
  POLY_BLOB* made = new (std::nothrow) POLY_BLOB(&outlines, static_cast<uint8_t>(blob->poly_value),
                                                 blob->join_limit, static_cast<uint8_t>(blob->poly_flag),
                                                 x_scale, y_scale);
  if (!made) return ENGINE_NO_MEMORY;
  *out = made;
  return ENGINE_OK;
}

void free_poly_blob(POLY_BLOB* blob) {
  if (blob) POLY_BLOB::destroyer(blob);
}
