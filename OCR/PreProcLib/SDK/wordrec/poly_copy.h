// Polygonal copy of a segmentation blob: only the visible edges survive, and
// runs of them are chained end to start, across outlines, into closed
// polygons, so two pieces that a split separated come back as one polygon
// when they are classified together.
#ifndef ENGINE_POLY_COPY_H
#define ENGINE_POLY_COPY_H

#include <stdint.h>

struct CHOP_BLOB;
struct CHOP_OUTLINE;
struct EDGE_POINT;
struct OUTLINE;
struct POLY_BLOB;

// One run of visible edges: from its head point up to (not including) the
// point that ends it.
struct OUTLINE_FRAGMENT {
  OUTLINE_FRAGMENT* next;
  int16_t head_x, head_y;
  int16_t tail_x, tail_y;
  const EDGE_POINT* head;
  const EDGE_POINT* tail;
};

// A circular list of fragments held by its last element; it owns them.
struct FRAGMENT_LIST {
  OUTLINE_FRAGMENT* last = nullptr;
  FRAGMENT_LIST() = default;
  FRAGMENT_LIST(const FRAGMENT_LIST&) = delete;
  FRAGMENT_LIST& operator=(const FRAGMENT_LIST&) = delete;
  ~FRAGMENT_LIST() { clear(); }
  bool is_empty() const { return last == nullptr; }
  int32_t length() const;
  void clear();
};

// Appends the outline's fragments; 1, or 2 (the list keeps what it had).
int register_outline_fragments(const CHOP_OUTLINE* outline, FRAGMENT_LIST* list);
// Takes fragments from the head of the list while they chain: 1 with a
// closed outline or null in *out, or 2. Removes at least the first fragment.
int join_outline_fragments(FRAGMENT_LIST* list, OUTLINE** out);
// 1 with the new blob (null when no outline closed) in *out, or 2 with
// nothing made. The caller owns the blob.
int make_poly_blob(const CHOP_BLOB* blob, float x_scale, float y_scale, POLY_BLOB** out);
// Releases a copy made above (null is ignored).
void free_poly_blob(POLY_BLOB* blob);

#endif
