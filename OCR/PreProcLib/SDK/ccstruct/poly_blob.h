// Polygonal blobs: POLY_BLOB holds a tree of closed polygons (OUTLINE) whose
// corners (POLY_POINT) carry float positions and the step to the next corner.
#ifndef ENGINE_POLY_BLOB_H
#define ENGINE_POLY_BLOB_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <new>

#include "ccstruct/c_blob.h"
#include "ccstruct/geometry.h"
#include "ccutil/kept_blocks.h"

class QUAD_SPLINE;
struct TEXT_ROW;

struct POLY_POINT final : DLINK {
  uint64_t reserved = 0;  // the flag word; always 0
  FLOAT_POINT pos;
  FLOAT_POINT vec;  // to the next corner

  static void destroyer(DLINK* point);
  static int serialise(FILE* stream, const DLINK* point);  // the 40-byte record
  static int de_serialise(FILE* stream, DLINK** out);

  // Corners are made and dropped by the hundred thousand a page: a thread
  // keeps the ones it frees for its next ones instead of the C library.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* point) noexcept;
  static void operator delete(void* point, const std::nothrow_t&) noexcept;
};
static_assert(sizeof(POLY_POINT) == 40, "stored corner record");

namespace poly_blob {
struct CornerTag;
// 320 KB a thread at most.
using KeptCorners = KeptBlocks<CornerTag, sizeof(POLY_POINT), 8192>;
}  // namespace poly_blob

// Makes the corners of one outline with the thread's kept corners found
// once rather than at every corner (a thread-local look-up is a call in a
// shared library). Used by the thread that made it only.
class POLY_POINT_MAKER {
 public:
  POLY_POINT_MAKER() noexcept : kept_(poly_blob::KeptCorners::mine()) {}
  // A copy could reach another thread with this one's list.
  POLY_POINT_MAKER(const POLY_POINT_MAKER&) = delete;
  POLY_POINT_MAKER& operator=(const POLY_POINT_MAKER&) = delete;
  // As new (std::nothrow) POLY_POINT: null when memory runs out.
  POLY_POINT* make() noexcept {
    void* block = poly_blob::KeptCorners::take(kept_);
    return block ? ::new (block) POLY_POINT : nullptr;
  }

 private:
  poly_blob::KeptCorners::List& kept_;
};

struct POLY_POINT_LIST : DLINK_LIST {
  POLY_POINT_LIST() = default;
  ~POLY_POINT_LIST() { clear(); }
  void clear();  // the thread's kept corners found once for the whole list
  // Appends a copy of each corner (position and step); 2 when memory runs out.
  int deep_copy(const POLY_POINT_LIST& source);
  int text_dump(FILE* stream) const;
  int text_de_dump(FILE* stream);
  POLY_POINT* first_point() const { return static_cast<POLY_POINT*>(first()); }
};

struct OUTLINE;

struct OUTLINE_LIST : SLINK_LIST {
  OUTLINE_LIST() = default;
  ~OUTLINE_LIST() { clear(); }
  void clear();
  int deep_copy(const OUTLINE_LIST& source);
  int text_dump(FILE* stream) const;
  int text_de_dump(FILE* stream);
  OUTLINE* first_outline() const;
};

struct OUTLINE : SLINK {
  uint64_t reserved = 0;
  BOX16 box;
  ICOORD start;
  POLY_POINT_LIST points;
  OUTLINE_LIST children;

  OUTLINE() = default;  // the empty outline
  OUTLINE(const OUTLINE&) = delete;

  // Takes the corners from the first of the iterator's list up to and
  // including its current one.
  void from_points(DLINK_ITERATOR* it);
  // Corners from (dx, dy) byte pairs walked from the start until back at it;
  // 1, or 2 (the corners made so far stay).
  int from_steps(ICOORD start_pos, const int8_t* steps, ICOORD bottom_left, ICOORD top_right, bool reverse_it);

  void compute_bb();
  float area() const;
  float perimeter() const;
  int16_t winding_number(FLOAT_POINT point) const;  // 32767 on an edge
  bool operator<(const OUTLINE& other) const;       // this lies inside other
  float stroke_width() const { return 1.0f; }

  void reverse();
  void move(FLOAT_POINT vector);
  void scale(float factor);
  void scale(float fx, float fy);
  void rotate(FLOAT_POINT rotation);
  void rotate_about(FLOAT_POINT rotation, FLOAT_POINT centre);
  // 1, or 0 when a start would move left of x = 0; then nothing of this
  // outline or its children has changed.
  int shear(float slope, float y_origin);
  int operator=(const OUTLINE& other);

  static void destroyer(SLINK* outline);
  static int copier(const SLINK* source, SLINK** out);
  static int serialise(FILE* stream, const SLINK* outline);
  static int de_serialise(FILE* stream, SLINK** out);

  // Whether a shear would move a start of this outline or a child left of 0.
  bool shear_leaves_page(float slope, float y_origin) const;

 private:
  void apply_shear(float slope, float y_origin);
};

struct POLY_BLOB : SLINK {
  uint64_t reserved = 0;
  OUTLINE_LIST outlines;
  uint8_t flag0 = 0;
  float x_scale = 1.0f;
  float y_scale = 1.0f;
  uint8_t cell_mark = 0;
  int32_t cell_join_count = 0;
  uint8_t all_reversed = 0;

  POLY_BLOB() = default;  // the empty blob
  // Nests the outlines of the list (left empty) into the blob.
  POLY_BLOB(OUTLINE_LIST* list, uint8_t cell, int32_t join_count, uint8_t reversed, float xs, float ys);
  POLY_BLOB(const POLY_BLOB&) = delete;
  POLY_BLOB& operator=(const POLY_BLOB&) = delete;

  // The polygon approximation of an outline-coded blob; 1, or its failure.
  int from_c_blob(const C_BLOB* blob, float x_height);

  BOX16 bounding_box() const;
  BOX16 bounding_box_recomputed();
  float area() const;
  float perimeter() const;
  float stroke_width() const;

  void move(FLOAT_POINT vector);
  void scale(float factor);
  void scale(float fx, float fy);
  void rotate(FLOAT_POINT rotation);
  void rotate90() { rotate(FLOAT_POINT{0.0f, 1.0f}); }
  void rotate_about(FLOAT_POINT rotation, FLOAT_POINT centre);
  // 1, or 0 with the blob unchanged when a start would move left of x = 0.
  int shear(float slope, float y_origin);

  void baseline_normalise(const NORM_TRANSFORM* transform, const QUAD_SPLINE* baseline);
  int normalised_copy(const TEXT_ROW* row, NORM_TRANSFORM* transform, POLY_BLOB** out) const;
  void baseline_denormalise(const NORM_TRANSFORM* transform);

  static void destroyer(SLINK* blob);
  static int copier(const SLINK* source, SLINK** out);
  static int serialise(FILE* stream, const SLINK* blob);  // 48-byte record, then the outlines
  static int de_serialise(FILE* stream, SLINK** out);
};

struct PBLOB_LIST : SLINK_LIST {
  PBLOB_LIST() = default;
  ~PBLOB_LIST() { clear(); }
  void clear() { internal_clear(&POLY_BLOB::destroyer); }
  int deep_copy(const PBLOB_LIST& source) { return SLINK_LIST::deep_copy(source, &POLY_BLOB::copier); }
  int serialise(FILE* stream) const { return internal_dump(stream, &POLY_BLOB::serialise); }
  int de_serialise(FILE* stream) { return internal_de_dump(stream, &POLY_BLOB::de_serialise); }
  int text_dump(FILE* stream) const;
  int text_de_dump(FILE* stream);
  POLY_BLOB* first_blob() const { return static_cast<POLY_BLOB*>(first()); }
};

void insert_nested(OUTLINE* outline, OUTLINE_LIST* list);

// Polygonal approximation of one chain outline (children not included):
// 1 with *out the new outline, or null when two corners or fewer remain;
// 2 when out of memory.
int approximate_outline(const CHAIN_OUTLINE* outline, float x_height, OUTLINE** out);
// The whole tree of a chain outline list; an outline that gives no polygon
// is left out with its children.
int approximate_outline_list(const CHAIN_OUTLINE_LIST* chains, OUTLINE_LIST* out, float x_height);

// Blobs of either kind: polygonal (POLY_BLOB) when the flag is set, else
// outline-coded (C_BLOB).
BOX16 blob_box_by_kind(const SLINK* blob, bool polygonal);
SLINK_LIST* blob_outlines_by_kind(SLINK* blob, bool polygonal);
BOX16 outline_box(const SLINK* outline, bool polygonal);
int blob_left_order(const POLY_BLOB* a, const POLY_BLOB* b);
int blob_left_order(const C_BLOB* a, const C_BLOB* b);
int sort_blobs_by_kind(SLINK_LIST* blobs, bool polygonal);

#endif
