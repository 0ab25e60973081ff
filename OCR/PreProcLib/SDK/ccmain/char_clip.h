// Cutting the characters of a word out of the bilevel page image: each
// polygonal blob gives, row by row, the page columns it covers; the rows are
// trimmed to ink and grown into touching ink of the rows next to them, never
// into the neighbouring characters. The spans can then be copied, centred,
// into a small character bitmap.
#ifndef ENGINE_CHAR_CLIP_H
#define ENGINE_CHAR_CLIP_H

#include <stdint.h>

#include "ccstruct/geometry.h"
#include "ccstruct/pixel_line.h"
#include "ccutil/link_lists.h"

struct sdk_instance;
struct POLY_BLOB;
struct TEXT_ROW;
struct WERD;
class BITMAP_IMAGE;

// Per blob, the leftmost and rightmost page column (inclusive) of each row
// from `first_row`; a row whose right is left of its left is empty.
struct BLOB_ROW_SPANS : SLINK {
  static constexpr int16_t kEmptyLeft = 32766;
  static constexpr int16_t kEmptyRight = -32766;

  int16_t first_row = 0;
  int16_t row_count = 0;
  int16_t* left = nullptr;
  int16_t* right = nullptr;

  BLOB_ROW_SPANS() = default;
  ~BLOB_ROW_SPANS();
  BLOB_ROW_SPANS(const BLOB_ROW_SPANS&) = delete;
  BLOB_ROW_SPANS& operator=(const BLOB_ROW_SPANS&) = delete;

  // The rows where the blob's top-level outlines cross each row's middle;
  // 1, or 2 out of memory.
  int init(int16_t first, int16_t count, const POLY_BLOB* blob);
  bool empty_row(int32_t i) const { return right[i] < left[i]; }
  BOX16 bounding_box() const;
  bool bad_box(int32_t width, int32_t height) const;
  // `lines[i]` holds page row box.bottom + i + 1 from column box.left.
  void trim_to_ink(const PIXEL_LINE* lines, const BOX16& box, uint8_t ink);
  // True when a column moved.
  bool extend_into_neighbours(const PIXEL_LINE* lines, const BOX16& box, const BLOB_ROW_SPANS* previous,
                              const BLOB_ROW_SPANS* next, uint8_t ink);
  // Writes the spans, centred, into `target`; with a row, the baseline's
  // height in the target.
  int copy_to_image(PIXEL_LINE* lines, const BOX16& box, const TEXT_ROW* row, BITMAP_IMAGE* target,
                    float* baseline_offset) const;

  static void destroyer(SLINK* spans);
};

struct BLOB_ROW_SPANS_LIST : SLINK_LIST {
  BLOB_ROW_SPANS_LIST() = default;
  ~BLOB_ROW_SPANS_LIST() { clear(); }
  void clear() { internal_clear(&BLOB_ROW_SPANS::destroyer); }
};

// The rows of a box, one byte a pixel; `count` is the box's height.
struct BOX_ROWS {
  int32_t count = 0;
  PIXEL_LINE* lines = nullptr;
  ~BOX_ROWS() { release(); }
  void release() {
    delete[] lines;
    lines = nullptr;
    count = 0;
  }
};

// 1, 2 out of memory, or the image's failure (nothing is kept then).
int read_box_rows(BITMAP_IMAGE* image, const BOX16& box, BOX_ROWS* rows);

// The spans of every blob of a polygonal word, with the page rows they were
// cut from and the box those rows cover. The outputs are the caller's, also
// on failure: 1, 2 out of memory, or the image's failure.
int clip_word_rows(const sdk_instance* instance, const WERD* word, BITMAP_IMAGE* image, BLOB_ROW_SPANS_LIST* spans,
                   BOX_ROWS* rows, BOX16* box);

#endif
