/*
 * Prepares rows of square characters for word making. The row's blob list is cleaned first, its
 * boxes are copied to an array in list order, and flags mark the boxes that are near enough to
 * square and tall enough; pitch estimation reads both arrays. Splitting over-wide blobs changes
 * the list, so it rebuilds the arrays to keep index and list position in step. Cell runs then
 * record for each box how many followers fit into one character cell with it.
 */
#include "textord/square_rows.h"

#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

int32_t square_box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t square_box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

bool box_ratio_between(const BOX16& b, double lo, double hi) {
  int32_t h = square_box_height(b);
  if (b.null_box() || h <= 0) return false;
  // Single precision decides cases on the bound: 8/10 becomes slightly more than 0.8 and passes
  // that lower limit, while 9/10 becomes slightly less than 0.9 and fails it.
  float r = static_cast<float>(square_box_width(b)) / static_cast<float>(h);
  return static_cast<double>(r) > lo && static_cast<double>(r) < hi;
}

SQUARE_SIZES measure_square_sizes(const BOX16* boxes, int32_t count, int32_t largest_start) {
  SQUARE_SIZES s;
  s.largest_square = largest_start;
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const BOX16& b = boxes[i];
    if (b.null_box()) continue;
    int32_t h = square_box_height(b);
    sum += h;
    if (h > s.largest_square && box_ratio_between(b, 0.8, 1.2)) s.largest_square = h;
  }
  // Null boxes add no height but still count in the divisor: heights 20 and 22 with one null box
  // give mean 14, and with 22 as largest square the threshold is 18.
  s.mean_height = count > 0 ? static_cast<int32_t>(sum / count) : 0;
  s.threshold = (s.largest_square + s.mean_height) / 2;
  return s;
}

bool is_standard_square(const BOX16& b, int32_t threshold) {
  return !b.null_box() && square_box_height(b) >= threshold && box_ratio_between(b, 0.9, 1.1);
}

int copy_row_boxes(const BLOBNBOX_LIST* blobs, BOX16** boxes, int32_t* count) {
  int32_t n = blobs->length();
  // The caller releases the array with free; on failure neither output is touched.
  BOX16* a = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(n > 0 ? n : 1)));
  if (!a) return ENGINE_NO_MEMORY;
  int32_t i = 0;
  for_each_element<BLOBNBOX>(*blobs, [&](BLOBNBOX* b) { a[i++] = b->box; });
  *boxes = a;
  *count = n;
  return 1;
}

// Outlines a, b taking in x, y become a, x, y, b. The source list is left empty, so each outline
// keeps a single owner.
void insert_outlines_after_first(C_BLOB* into, CHAIN_OUTLINE_LIST* from) {
  if (from->is_empty()) return;
  if (into->outlines.is_empty()) {
    into->outlines.last = from->last;
    from->last = nullptr;
    return;
  }
  SLINK_ITERATOR it(&into->outlines);
  it.add_list_after(from);
}

void prepare_row_blobs(TO_ROW* row) {
  if (!row) return;
  BLOBNBOX* kept = nullptr;
  SLINK_ITERATOR it(&row->blob_list);
  if (it.empty()) return;
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    if (!b->outline_blob) {
      // Only the outline blob is tested, so a blob box with just a polygon blob is removed too.
      it.extract();
      destroy_blob_box(b);
    } else if (b->joined && kept) {
      it.extract();
      // The outlines must move out before the blob box that held them is destroyed.
      insert_outlines_after_first(kept->outline_blob, &b->outline_blob->outlines);
      destroy_blob_box(b);
    } else {
      kept = b;
    }
  }
}

int estimate_square_pitch(const BOX16* boxes, const uint8_t* square, int32_t first, int32_t last, int32_t tallest,
                          int32_t* pitch, int32_t* kind) {
  if (!pitch || !kind) return VK_ERR_INVALID_PARAMETER;
  *pitch = 0;
  *kind = 0;
  if (!boxes || !square || first < 0 || last < first) return VK_ERR_INVALID_PARAMETER;
  auto centre = [&](int32_t k) { return (boxes[k].left + boxes[k].right) / 2; };
  int64_t sum = 0;
  int64_t count = 0;
  // Overlapping triples each give half the distance between their outer centres: centres 10, 30
  // and 52 give 21. Pairs are looked at only when no triple exists.
  for (int32_t k = first + 2; k <= last; ++k)
    if (square[k - 2] && square[k - 1] && square[k]) {
      sum += (centre(k) - centre(k - 2)) / 2;
      ++count;
    }
  if (count > 0) {
    *pitch = static_cast<int32_t>(sum / count);
    *kind = 3;
    return 1;
  }
  for (int32_t k = first + 1; k <= last; ++k)
    if (square[k - 1] && square[k]) {
      sum += centre(k) - centre(k - 1);
      ++count;
    }
  if (count > 0) {
    *pitch = static_cast<int32_t>(sum / count);
    *kind = 2;
    return 1;
  }
  // Without neighbours the blob is taken to fill nine tenths of its cell: 18 by 18 gives 10 * 36 /
  // 18 = 20.
  if (tallest >= 0) {
    const BOX16& b = boxes[tallest];
    *pitch = 10 * (square_box_width(b) + square_box_height(b)) / 18;
    *kind = 1;
    return 1;
  }
  *pitch = 10 * square_box_height(boxes[0]) / 9;
  return 1;
}

namespace {

void move_all_outlines(CHAIN_OUTLINE_LIST* from, CHAIN_OUTLINE_LIST* to) {
  while (!from->is_empty()) {
    SLINK_ITERATOR it(from);
    to->append_element(it.extract());
  }
}

}  // namespace

int split_blob_outlines(CHAIN_OUTLINE_LIST* outlines, BOX16 box, float x_scale, float y_scale, C_BLOB** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!outlines) return VK_ERR_INVALID_PARAMETER;
  const int32_t l = box.left, r = box.right;
  const int32_t positions[3] = {(l + r) / 2, (2 * l + r) / 3, (l + 2 * r) / 3};
  CHAIN_OUTLINE_LIST right;
  for (int32_t x : positions) {
    SLINK_ITERATOR it(outlines);
    if (!it.empty())
      for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
        CHAIN_OUTLINE* o = static_cast<CHAIN_OUTLINE*>(it.data());
        // Whole outlines are sorted by the centre of their box; none is cut. In a box from 0 to 90
        // with centres 20 and 40, the middle 45 parts nothing, then 30 sends the second one to the
        // right.
        if ((o->box.left + o->box.right) / 2 > x) right.append_element(it.extract());
      }
    if (!outlines->is_empty() && !right.is_empty()) {
      C_BLOB* made = new (std::nothrow) C_BLOB(&right, x_scale, y_scale);
      if (!made) {
        // The outlines go back to the caller's list, but the moved ones now stand at its end.
        move_all_outlines(&right, outlines);
        return ENGINE_NO_MEMORY;
      }
      *out = made;
      return 1;
    }
  }
  move_all_outlines(&right, outlines);
  return 1;
}

// Expects *boxes to hold the boxes of the list in list order, since both are walked in step. When
// nothing is split the arrays stay as they are; otherwise they are freed here, so they must come
// from malloc and the caller must not keep old copies of the pointers.
int split_wide_blobs(BLOBNBOX_LIST* blobs, BOX16** boxes, uint8_t** square, int32_t* count, int32_t pitch) {
  if (!blobs || !boxes || !square || !count || !*boxes) return VK_ERR_INVALID_PARAMETER;
  const int32_t min_width = 10 * pitch / 9;
  bool split = false;
  int32_t index = 0;
  SLINK_ITERATOR it(blobs);
  if (!it.empty()) {
    it.mark_pass_start();
    while (!it.pass_done() && index < *count) {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
      const BOX16 entry = (*boxes)[index++];
      if (square_box_width(entry) >= min_width && b->outline_blob && b->outline_blob->outlines.length() > 1) {
        C_BLOB* made = nullptr;
        int status = split_blob_outlines(&b->outline_blob->outlines, entry, b->outline_blob->x_scale,
                                         b->outline_blob->y_scale, &made);
        if (status != 1) return status;
        if (made) {
          BLOBNBOX* piece = new (std::nothrow) BLOBNBOX(made);
          if (!piece) {
            move_all_outlines(&made->outlines, &b->outline_blob->outlines);
            C_BLOB::destroyer(made);
            return ENGINE_NO_MEMORY;
          }
          b->box = b->outline_blob->bounding_box();
          // The iterator now stands on the new piece, and the forward step below passes it: it has
          // no entry in the old array, and testing it would shift every later index.
          it.add_after_then_move(piece);
          split = true;
        }
      }
      it.forward();
    }
  }
  if (!split) return 1;
  // Both pointers are cleared at once, so if the rebuild fails the caller sees null arrays and
  // cannot free them twice; *count then still has its old value.
  free(*boxes);
  free(*square);
  *boxes = nullptr;
  *square = nullptr;
  BOX16* fresh = nullptr;
  int32_t n = 0;
  if (copy_row_boxes(blobs, &fresh, &n) != 1) return ENGINE_NO_MEMORY;
  uint8_t* flags = static_cast<uint8_t*>(calloc(static_cast<size_t>(n > 0 ? n : 1), 1));
  if (!flags) {
    free(fresh);
    return ENGINE_NO_MEMORY;
  }
  // A split changes the box count and possibly the heights, so threshold and flags are computed
  // afresh.
  SQUARE_SIZES sizes = measure_square_sizes(fresh, n, 0);
  for (int32_t i = 0; i < n; ++i) flags[i] = is_standard_square(fresh[i], sizes.threshold) ? 1 : 0;
  *boxes = fresh;
  *square = flags;
  *count = n;
  return 1;
}

int make_word_from_blobs(C_BLOB_LIST* blobs, uint8_t blanks, WERD** out) {
  if (!blobs || !out) return VK_ERR_INVALID_PARAMETER;
  WERD* word = new (std::nothrow) WERD;
  if (!word) return ENGINE_NO_MEMORY;
  int status = word->init_from_sublist(blobs, blanks, nullptr, 0);
  if (status != 1) {
    // On failure the half-made word is deleted and *out is not written.
    delete_werd(word);
    return status;
  }
  word->flags = static_cast<uint16_t>(word->flags & W_SPACE_FLAGS_CLEAR);
  *out = word;
  return 1;
}

void free_cell_run(CELL_RUN* run) {
  if (!run) return;
  free(run->cell_positions);
  free(run->cell_of_box);
  free(run->cell_hints);
  run->cell_positions = nullptr;
  run->cell_of_box = nullptr;
  run->cell_hints = nullptr;
}

int fill_cell_run_joins(const BOX16* boxes, int32_t pitch, CELL_RUN* run) {
  if (!boxes || !run || run->first < 0 || run->last < run->first) return VK_ERR_INVALID_PARAMETER;
  // Arrays of an earlier fill are released, so the three pointers must be null or from malloc on
  // entry.
  free_cell_run(run);
  const int32_t n = run->last - run->first + 1;
  run->cell_kind = 2;
  run->grid_kind = 0;
  run->pitch = pitch;
  run->cell_count = n;
  run->cell_positions = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  run->cell_of_box = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  run->cell_hints = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!run->cell_positions || !run->cell_of_box || !run->cell_hints) {
    free_cell_run(run);
    return ENGINE_NO_MEMORY;
  }
  const int32_t reach = static_cast<int32_t>(pitch * 1.15);
  const int32_t narrow = 11 * pitch / 20;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = run->first + i;
    run->cell_of_box[i] = i;
    run->cell_positions[i] = boxes[k].left;
    const int32_t w = square_box_width(boxes[k]);
    // Counts the following boxes that end within 1.15 pitches of this one's left edge. With pitch
    // 30, reach is 34 and narrow 16: boxes 0-12, 14-20 and 22-33 get 2, 1 and -1, the last because
    // it is narrow and has nothing to join.
    int32_t join = 0;
    if (w < pitch)
      for (int32_t j = k + 1; j <= run->last && boxes[j].right - boxes[k].left < reach; ++j) ++join;
    if (join > 127) join = 127;  // a signed byte
    if (join == 0 && w <= narrow) join = -1;
    run->cell_hints[i] = static_cast<uint8_t>(static_cast<int8_t>(join));
  }
  return 1;
}
