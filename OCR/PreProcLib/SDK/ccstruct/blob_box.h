// Text ordering's working records: BLOBNBOX (one component: its blobs, box
// and area), TO_ROW (blob boxes taken to lie on one text line, with the
// row's band, fits and sizes) and TO_TEXT_BLOCK (a text block's blob boxes by
// size class and its rows).
#ifndef ENGINE_BLOB_BOX_H
#define ENGINE_BLOB_BOX_H

#include <float.h>
#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/point_list.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/statistics.h"
#include "ccstruct/werd.h"

struct POLY_BLOB;
struct TEXT_BLOCK;
struct LAYOUT_NODE;

struct BLOBNBOX : SLINK {
  // Page segmentation's values; initialised here only.
  int64_t seg_value_a = 0;
  int64_t seg_value_b = 0;
  bool seg_flag = false;
  int64_t seg_value_c = 0;
  float seg_float = 0;
  POLY_BLOB* polygon_blob = nullptr;  // not owned by the blob box
  C_BLOB* outline_blob = nullptr;     // not owned; null in a chopped piece
  BOX16 box;
  BOX16 pitch_box;  // valid while has_pitch_box
  uint32_t area : 30;
  uint32_t joined : 1;  // merged into the blob box before it
  uint32_t has_pitch_box : 1;
  int32_t group_id = 0;  // run of repeated small blob boxes; 0 none
  // Page and word segmentation's values.
  int32_t seg_ints[2] = {};
  int32_t seg_kind = 4;
  int16_t seg_shorts[4] = {};
  float seg_floats[2] = {};
  intptr_t seg_word = 0;
  uint8_t seg_byte = 0;
  // Page layout: the stroke estimate of the blob and its graph node.
  float stroke_width = 0;
  LAYOUT_NODE* layout_node = nullptr;

  BLOBNBOX() : area(0), joined(0), has_pitch_box(0) {}
  // A blob box for a component's outline blob (may be null: a piece).
  explicit BLOBNBOX(C_BLOB* blob);
  BLOBNBOX(const BLOBNBOX&) = delete;
  BLOBNBOX& operator=(const BLOBNBOX&) = delete;

  bool has_blob() const { return outline_blob || polygon_blob; }
  // This box takes in the other's; the other is marked joined and keeps its
  // blobs and its place.
  void merge(BLOBNBOX* other);

  static void destroyer(SLINK* box);  // the blob box alone
};

struct BLOBNBOX_LIST : SLINK_LIST {
  BLOBNBOX_LIST() = default;
  ~BLOBNBOX_LIST() { clear(); }
  void clear() { internal_clear(&BLOBNBOX::destroyer); }
  BLOBNBOX* first_box() const { return static_cast<BLOBNBOX*>(first()); }
};
typedef SLINK_ITERATOR BLOBNBOX_IT;
// Page segmentation's non-owning list of blob boxes.
typedef PTR_LIST BLOBNBOX_CLIST;

// The current blob box's box; moves past it and past the joined ones after.
BOX16 box_next(BLOBNBOX_IT* it);
// The same, united with the chopped pieces that follow; ends on the next
// blob box that has a blob and is not joined, or at the row's end (the
// list's first box), never uniting round the end.
BOX16 box_next_united(BLOBNBOX_IT* it);

struct TO_ROW : DLINK {
  uint8_t row_flags[3] = {};  // culling, height setter, word segmentation
  int16_t projection_left = 0;
  int16_t projection_right = 0;
  int32_t word_seg_int = 0;
  float word_seg_floats[5] = {};
  float spacing_above = 0;
  float x_height = -1;
  int32_t x_height_evidence = 0;
  float ascender_rise = 0;
  float descender_drop = 0;
  int32_t word_seg_ints[3] = {};
  float kerning = 0;
  float spacing = 0;
  WERD_LIST word_list;
  ICOORDELT_LIST point_list;
  QUAD_SPLINE baseline;
  HISTOGRAM projection;
  int32_t x_height_trust = 0;
  int32_t row_making_a[4] = {};
  int32_t is_column = 0;
  int32_t row_making_b[2] = {};
  float column_left = 0;
  float column_right = 0;
  float left_limit = -FLT_MAX;
  float right_limit = FLT_MAX;
  float extent_bottom = 0;
  float extent_top = 0;
  float neighbour_left = 0;
  float neighbour_right = 0;
  BLOBNBOX_LIST blob_list;
  float bottom_limit = 0;
  float top_limit = 0;
  float initial_bottom = 0;
  float line_gradient = 0;
  float line_intercept = 0;
  float line_error = 0;
  float parallel_intercept = 0;
  float parallel_error = 0;
  float parallel_offset = 0;
  float fit_weight = 0;
  int32_t group_count = 0;

  TO_ROW() = default;
  // A row of one blob box (taken over: *blob becomes null) with its band.
  TO_ROW(BLOBNBOX** blob, float top, float bottom, float row_size);
  TO_ROW(const TO_ROW&) = delete;
  TO_ROW& operator=(const TO_ROW&) = delete;

  // Appends and widens the band towards the blob box.
  void add_blob(BLOBNBOX* blob, float top, float bottom, float row_size);
  // Before the first blob box further right; blob boxes at the same left
  // edge keep their order.
  void insert_blob(BLOBNBOX* blob);

  // Frees the blob boxes (not their blobs), the projection, the baseline,
  // the points, the words, then the row.
  static void destroyer(DLINK* row);
};

struct TO_ROW_LIST : DLINK_LIST {
  TO_ROW_LIST() = default;
  ~TO_ROW_LIST() { clear(); }
  void clear() { internal_clear(&TO_ROW::destroyer); }
  TO_ROW* first_row() const { return static_cast<TO_ROW*>(first()); }
};
typedef DLINK_ITERATOR TO_ROW_IT;

struct TO_TEXT_BLOCK : SLINK {
  BLOBNBOX_LIST blob_list;
  BLOBNBOX_LIST underline_list;
  BLOBNBOX_LIST noise_list;
  BLOBNBOX_LIST small_list;
  BLOBNBOX_LIST large_list;
  TEXT_BLOCK* source_block = nullptr;
  int32_t block_value_a = 0;
  float row_spacing = 0;
  float row_size = 0;
  float blob_size_limit = 0;
  float baseline_phase = 0;
  float block_x_height = 0;
  float block_floats_a[3] = {};
  int32_t block_ints_a[2] = {};
  float block_floats_b[4] = {};
  TO_ROW* median_row = nullptr;
  C_BLOB_LIST outline_blob_lists[3];  // shares of small_blobs, rejected_blobs, line_blobs
  BLOBNBOX_LIST set_aside_blob_boxes;  // a share of the instance's; not freed with the block
  int32_t block_value_b = 0;
  int32_t partition_value = 0;
  double block_doubles[2] = {};
  int32_t columnar = 0;
  int32_t columnar_done = 0;
  int32_t block_ints_b[2] = {};
  uint8_t block_byte = 0;
  TO_ROW_LIST row_list;

  TO_TEXT_BLOCK() = default;
  explicit TO_TEXT_BLOCK(TEXT_BLOCK* source) : source_block(source) {}
  ~TO_TEXT_BLOCK();
  TO_TEXT_BLOCK(const TO_TEXT_BLOCK&) = delete;
  TO_TEXT_BLOCK& operator=(const TO_TEXT_BLOCK&) = delete;

  BLOBNBOX_LIST* size_class_lists(int i);  // blob, underline, noise, small, large
  static void destroyer(SLINK* block);
};

struct TO_TEXT_BLOCK_LIST : SLINK_LIST {
  TO_TEXT_BLOCK_LIST() = default;
  ~TO_TEXT_BLOCK_LIST() { clear(); }
  void clear() { internal_clear(&TO_TEXT_BLOCK::destroyer); }
  TO_TEXT_BLOCK* first_block() const { return static_cast<TO_TEXT_BLOCK*>(first()); }
};

#endif
