// PAGE_BLOCK: the region of the page a text block covers, as stepped left
// and right sides or as a polygon (POLYGON_BLOCK), with the iterators that
// answer where the block lies on a scan line.
#ifndef ENGINE_PAGE_BLOCK_H
#define ENGINE_PAGE_BLOCK_H

#include <stdint.h>
#include <stdio.h>

#include "ccstruct/geometry.h"
#include "ccstruct/point_list.h"

constexpr int16_t kWindingOnEdge = 32767;

struct POLYGON_BLOCK {
  ICOORDELT_LIST vertices;  // closed polygon in list order
  BOX16 box;
  int32_t type = 0;

  POLYGON_BLOCK() = default;
  // Takes over the points (the list is left empty).
  POLYGON_BLOCK(ICOORDELT_LIST* points, int32_t polygon_type);
  POLYGON_BLOCK(const POLYGON_BLOCK&) = delete;
  POLYGON_BLOCK& operator=(const POLYGON_BLOCK&) = delete;

  void compute_bb();
  // Inside intervals on scan line y, as (first x, length) in a new list the
  // caller owns; 1, or 2 with nothing handed out.
  int line_segments(int16_t y, ICOORDELT_LIST** out) const;
  // Times the polygon winds around the point; 32767 on an edge or vertex.
  int16_t winding_number(ICOORD point) const;
  bool contains(const POLYGON_BLOCK& other) const;
  bool overlap(const POLYGON_BLOCK& other) const;
  void rotate(FLOAT_POINT rotation);
  void move(ICOORD vector);
  int serialise_text(FILE* stream) const;
  int de_serialise_text(FILE* stream);
};

struct PAGE_BLOCK {
  POLYGON_BLOCK* polygon = nullptr;
  ICOORDELT_LIST left_side;   // ascending y; x holds up to the next point
  ICOORDELT_LIST right_side;
  BOX16 box;
  int32_t index = 0;
  BOX16 quick_rect;  // answers line queries inside it while not empty

  PAGE_BLOCK() = default;
  ~PAGE_BLOCK();  // deletes the polygon, empties the sides
  PAGE_BLOCK(const PAGE_BLOCK&) = delete;
  PAGE_BLOCK& operator=(const PAGE_BLOCK&) = delete;

  // The rectangle from two corners; 1, or 2.
  int init(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
  void delete_polygon();
  void set_sides(ICOORDELT_LIST* left, ICOORDELT_LIST* right);
  void move(ICOORD vector);
  int assign(const PAGE_BLOCK& other);  // sides and box only
  int deep_copy(PAGE_BLOCK** out) const;
  static void destroy(PAGE_BLOCK* block);
  bool contains(ICOORD point) const;
};
static_assert(sizeof(PAGE_BLOCK) == 48, "standalone outline record");

// Walks an outline as horizontal strips [ymin, ymax).
struct PAGE_BLOCK_RECT_ITER {
  int16_t ymin = 0;
  int16_t ymax = 0;
  PAGE_BLOCK* block = nullptr;
  SLINK_ITERATOR left_it;
  SLINK_ITERATOR right_it;

  void set_to_block(PAGE_BLOCK* outline);
  void start_block();
  void forward();
  void forward_if_any();
  int16_t left_x() const { return static_cast<ICOORDELT*>(left_it.data())->pos.x; }
  int16_t right_x() const { return static_cast<ICOORDELT*>(right_it.data())->pos.x; }
};

struct PAGE_BLOCK_LINE_ITER {
  PAGE_BLOCK* block = nullptr;
  PAGE_BLOCK_RECT_ITER rect_it;

  explicit PAGE_BLOCK_LINE_ITER(PAGE_BLOCK* outline) : block(outline) { rect_it.set_to_block(outline); }
  // Left x of the block on line y with the width; 0 (width unchanged) when
  // no strip holds y.
  int16_t get_line(int16_t y, int16_t* width);
};

#endif
