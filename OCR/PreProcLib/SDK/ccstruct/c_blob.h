// C_BLOB: one connected shape as a tree of chain-coded outlines, top-level
// outlines anticlockwise, each listing the outlines directly inside it.
#ifndef ENGINE_C_BLOB_H
#define ENGINE_C_BLOB_H

#include <stdint.h>
#include <stdio.h>

#include "ccstruct/chain_outline.h"
#include "ccstruct/list_elements.h"

struct PIXEL_LINE;

struct C_BLOB : SLINK {
  uint64_t reserved = 0;
  uint8_t discard_mark = 0;  // row making's overlap merge; not carried into polygonal blobs
  CHAIN_OUTLINE_LIST outlines;
  // 0: the page loop shears the blob with its slanted word; 1 or 2: the
  // slant measure left it out (a straight stroke, a letter's own diagonal).
  // flag0 is its older name.
  union {
    uint8_t blob_slant_mark = 0;
    uint8_t flag0;
  };
  float x_scale = 1.0f;
  float y_scale = 1.0f;
  uint8_t cell_mark = 0;  // table-cell step
  int32_t cell_join_count = 0;
  uint8_t all_reversed = 0;  // every top-level outline had to be reversed

  C_BLOB() = default;  // the empty blob
  // Takes every outline of the list (left empty), nests them and makes the
  // top level anticlockwise. Cannot fail.
  C_BLOB(CHAIN_OUTLINE_LIST* list, float xs, float ys);
  C_BLOB(const C_BLOB&) = delete;
  C_BLOB& operator=(const C_BLOB&) = delete;

  // A blob of one stepless outline with the box; 1, or 2 (nothing made).
  static int from_box(BOX16 box, C_BLOB** out, float xs, float ys);

  BOX16 bounding_box() const;
  int32_t area() const;
  int32_t outer_area() const;
  int32_t perimeter() const;
  int32_t count_transitions(int32_t threshold) const;
  float stroke_width() const;

  void move(ICOORD vector);
  int rotate(FLOAT_POINT rotation);
  int rotate_about(FLOAT_POINT rotation, ICOORD centre);
  // Stops at the first outline that fails or sets *failed; the scales are
  // recorded only when every outline was scaled.
  int scale(int32_t* failed, float fx, float fy);

  int render(BOX16 window, PIXEL_LINE* rows) const;
  int render_clipped(BOX16 clip, PIXEL_LINE* rows, BOX16 bitmap_box) const;
  int find_blank_regions(BOX16 window, PIXEL_LINE* rows, bool* flag, BOX16** regions, int32_t* count) const;

  static void destroyer(SLINK* element);
  static int copier(const SLINK* source, SLINK** out);
  // The 56-byte record (outline count in the list's slot), then the outlines.
  static int serialise(FILE* stream, const SLINK* blob);
  static int de_serialise(FILE* stream, SLINK** out);
};
static_assert(sizeof(C_BLOB) == 56, "stored blob record");

struct C_BLOB_LIST : SLINK_LIST {
  C_BLOB_LIST() = default;
  ~C_BLOB_LIST() { clear(); }
  void clear() { internal_clear(&C_BLOB::destroyer); }
  int deep_copy(const C_BLOB_LIST& source) { return SLINK_LIST::deep_copy(source, &C_BLOB::copier); }
  int serialise(FILE* stream) const { return internal_dump(stream, &C_BLOB::serialise); }
  int de_serialise(FILE* stream) { return internal_de_dump(stream, &C_BLOB::de_serialise); }
  int text_dump(FILE* stream) const;
  int text_de_dump(FILE* stream);
  C_BLOB* first_blob() const { return static_cast<C_BLOB*>(first()); }
};

// The nesting rule and the orientation fix the constructor uses.
void insert_nested(CHAIN_OUTLINE* outline, CHAIN_OUTLINE_LIST* list);
void reverse_outline_tree(CHAIN_OUTLINE_LIST* list);

#endif
