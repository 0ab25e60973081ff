// Test helpers of the word segmentation search: blobs made of point rings,
// ring snapshots for exact before-and-after comparisons, and an engine
// instance with its engine record.
#ifndef ENGINE_TEST_WORDREC_SUPPORT_H
#define ENGINE_TEST_WORDREC_SUPPORT_H

#include <stdint.h>

#include <set>
#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/seg_records.h"
#include "wordrec/seam_apply.h"

namespace wordrec_test {

using Points = std::vector<std::pair<int, int>>;

inline EDGE_POINT* MakeRing(const Points& points) {
  EDGE_POINT* first = nullptr;
  EDGE_POINT* prev = nullptr;
  for (const auto& xy : points) {
    EDGE_POINT* p = new_edge_point();
    p->x = static_cast<int16_t>(xy.first);
    p->y = static_cast<int16_t>(xy.second);
    if (!first) first = p;
    if (prev) {
      prev->next_point = p;
      p->prev_point = prev;
    }
    prev = p;
  }
  prev->next_point = first;
  first->prev_point = prev;
  EDGE_POINT* p = first;
  do {
    p->step_x = static_cast<int16_t>(p->next_point->x - p->x);
    p->step_y = static_cast<int16_t>(p->next_point->y - p->y);
    p = p->next_point;
  } while (p != first);
  return first;
}

// A blob of sibling outlines with their boxes.
inline CHOP_BLOB* MakeBlob(const std::vector<Points>& rings) {
  CHOP_BLOB* blob = new_blob_record();
  CHOP_OUTLINE** tail = &blob->first_outline;
  for (const Points& ring : rings) {
    CHOP_OUTLINE* outline = new_outline_record();
    outline->first_point = MakeRing(ring);
    compute_outline_box(outline);
    *tail = outline;
    tail = &outline->next_outline;
  }
  return blob;
}

// A closed axis-aligned rectangle, counter-clockwise from the bottom left.
inline Points Rect(int left, int bottom, int right, int top) {
  return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

inline EDGE_POINT* PointAt(EDGE_POINT* ring, int index) {
  for (int i = 0; i < index; ++i) ring = ring->next_point;
  return ring;
}

inline int RingLength(const EDGE_POINT* ring) {
  int n = 0;
  const EDGE_POINT* p = ring;
  do {
    ++n;
    p = p->next_point;
  } while (p != ring && n < 100000);
  return n;
}

struct PointState {
  int x, y, step_x, step_y;
  bool operator==(const PointState& o) const {
    return x == o.x && y == o.y && step_x == o.step_x && step_y == o.step_y;
  }
};

// The ring in order from the given point, with the links checked both ways.
inline std::vector<PointState> Snapshot(const EDGE_POINT* ring) {
  std::vector<PointState> states;
  const EDGE_POINT* p = ring;
  do {
    states.push_back({p->x, p->y, p->step_x, p->step_y});
    if (p->next_point->prev_point != p) states.push_back({-99999, 0, 0, 0});
    p = p->next_point;
  } while (p != ring && states.size() < 100000);
  return states;
}

inline void FreeRing(EDGE_POINT* ring) {
  EDGE_POINT* p = ring->next_point;
  while (p != ring) p = free_edge_point(p);
  free_edge_point(ring);
}

// Frees the blob's outlines, each distinct ring once.
inline void FreeBlob(CHOP_BLOB* blob) {
  if (!blob) return;
  std::set<EDGE_POINT*> freed;
  for (CHOP_OUTLINE* o = blob->first_outline; o;) {
    CHOP_OUTLINE* next = o->next_outline;
    // Every point of a freed ring is in the set, so its first point tells.
    if (!freed.count(o->first_point)) {
      const EDGE_POINT* p = o->first_point;
      do {
        freed.insert(const_cast<EDGE_POINT*>(p));
        p = p->next_point;
      } while (p != o->first_point);
      FreeRing(o->first_point);
    }
    free_outline_record(o);
    o = next;
  }
  free_blob_record(blob);
}

inline int OutlineCount(const CHOP_BLOB* blob) {
  int n = 0;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) ++n;
  return n;
}

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

}  // namespace wordrec_test

#endif
