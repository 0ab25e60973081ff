/*
 * Turns the blob boxes of a vertical text block into columns, and a column into a text row with
 * one word per outline box. fit_vertical_columns merges neighbouring columns, deals the boxes out
 * again and joins stacked pieces, all through the lists of the block and its TO_ROWs.
 * make_column_words takes one such column, measures its pitch, splits boxes that are too wide,
 * cuts the column into runs at large gaps and gives each box a join hint. The arithmetic relies on
 * y growing upwards and on a column's boxes being listed from the top down. A status of 1 means
 * success.
 */
#include "textord/vertical_columns.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/box_measures.h"
#include "textord/column_split.h"
#include "textord/row_lists.h"
#include "textord/row_xheight.h"
#include "vkstatus.h"

namespace {

// Moves everything in from to the end of to. Callers count on from being empty afterwards, since
// they fill or test the same list again.
void append_all(SLINK_LIST* from, SLINK_LIST* to) {
  if (from->is_empty()) return;
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

// Moves every outline of one box's blob into another's, then deletes the box.
void fold_into(BLOBNBOX* keep, BLOBNBOX* piece) {
  append_all(&piece->outline_blob->outlines, &keep->outline_blob->outlines);
  destroy_blob_box(piece);
}

// Joins the stacked pieces of each character of one column: boxes without an
// outline blob go, joined boxes fold into the box before them, and pieces
// that overlap vertically become one box.
int tidy_column_pieces(BLOBNBOX_LIST* list, bool fail_on_first_sort) {
  // With fail_on_first_sort false, as make_column_words passes it, a failed sort is ignored and
  // the pieces are taken in the order they already have.
  int status = list->sort(compare_tops);
  if (status != 1 && fail_on_first_sort) return status;
  BLOBNBOX* kept = nullptr;
  SLINK_ITERATOR it(list);
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    if (!b->outline_blob) {
      it.extract();
      destroy_blob_box(b);
    } else if (b->joined && kept) {
      it.extract();
      fold_into(kept, b);
    } else {
      kept = b;
    }
  }
  if (list->is_empty()) return 1;
  list->sort(compare_tops);  // on failure the order stays
  BLOBNBOX* group = nullptr;
  SLINK_ITERATOR walk(list);
  for (walk.mark_pass_start(); !walk.pass_done(); walk.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(walk.data());
    if (!group) {
      group = b;
      continue;
    }
    if (!b->outline_blob || b->joined) continue;
    // Boxes come in descending order of top, so a top below the group's bottom means a clear gap
    // and b opens a new group. With a group bottom of 50, a box whose top is 48 starts afresh,
    // while one whose top is 50 or 55 is folded in.
    if (b->box.top < group->box.bottom) {
      group = b;
      continue;
    }
    walk.extract();
    // The merge has to come first, because fold_into deletes b.
    group->merge(b);
    fold_into(group, b);
  }
  return 1;
}

// In vertical text the block's row list holds the columns, so each TO_ROW visited here is one
// column.
template <typename F>
void for_each_column(TO_TEXT_BLOCK* block, F f) {
  for_each_element<TO_ROW>(block->row_list, f);
}

}  // namespace

// Expects the columns from left to right. Gaps are measured between direct neighbours, with an
// overlap counted as 0, but the merge test compares each column with the anchor, whose right edge
// grows as it absorbs others.
int merge_close_columns(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  int32_t n = block->row_list.length();
  if (n == 0) return 1;
  float gaps = 0;
  TO_ROW* previous = nullptr;
  for_each_column(block, [&](TO_ROW* r) {
    if (previous) gaps += r->column_left - previous->column_right > 0 ? r->column_left - previous->column_right : 0;
    previous = r;
  });
  float mean_gap = n >= 2 ? gaps / static_cast<float>(n - 1) : 0;
  float reach = static_cast<float>(block->row_size * instance->engine->row_band_scale * instance->engine->ascender_fraction);
  DLINK_ITERATOR it(&block->row_list);
  TO_ROW* anchor = static_cast<TO_ROW*>(it.data());
  it.mark_pass_start();
  for (it.forward(); !it.pass_done(); it.forward()) {
    TO_ROW* c = static_cast<TO_ROW*>(it.data());
    // A column joins the anchor only if its gap is within reach and also at most half the mean
    // gap. Gaps of 10 and 2 give a mean of 6 and a limit of 3, so only the pair 2 apart can merge.
    // Two columns alone with a positive gap stay apart, as that gap is itself the mean.
    if (c->column_left > anchor->column_right + reach || c->column_left - anchor->column_right > 0.5f * mean_gap) {
      anchor = c;
      continue;
    }
    // The boxes leave c before it is destroyed; the anchor's limits then widen to cover both
    // columns.
    append_all(&c->blob_list, &anchor->blob_list);
    if (c->column_left < anchor->column_left) anchor->column_left = c->column_left;
    if (c->bottom_limit < anchor->bottom_limit) anchor->bottom_limit = c->bottom_limit;
    if (c->column_right > anchor->column_right) anchor->column_right = c->column_right;
    if (c->top_limit > anchor->top_limit) anchor->top_limit = c->top_limit;
    TO_ROW::destroyer(it.extract());
  }
  return 1;
}

int assign_blobs_to_columns(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  SLINK_ITERATOR it(&block->blob_list);
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    float l = b->box.left, r = b->box.right;
    TO_ROW* best = nullptr;
    // Starting below zero lets a column that merely touches the box, with overlap 0, still win. On
    // a tie the first column keeps the box. A box from 10 to 30 overlaps a column 0 to 15 by 5 and
    // a column 15 to 40 by 15, so it goes to the second.
    float most = -1.0f;
    for_each_column(block, [&](TO_ROW* row) {
      if (!(row->column_left <= r && row->column_right >= l)) return;
      float o = (r < row->column_right ? r : row->column_right) - (l > row->column_left ? l : row->column_left);
      if (o > most) {
        most = o;
        best = row;
      }
    });
    // A box that no column touches stays in the block's list.
    if (best) best->blob_list.append_element(it.extract());
  }
  return 1;
}

int join_character_pieces(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  int status = 1;
  for_each_column(block, [&](TO_ROW* row) {
    // The walk cannot be left early, so after a failure the remaining columns are passed over
    // untouched.
    if (status == 1) status = tidy_column_pieces(&row->blob_list, true);
  });
  return status;
}

int fit_vertical_columns(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient) {
  if (!instance || !instance->engine || !block) return VK_ERR_INVALID_PARAMETER;
  if (block->row_list.is_empty()) return 1;
  merge_close_columns(instance, block);
  // Merging has changed the column edges, so all boxes return to the block and are dealt out again
  // by overlap.
  for_each_column(block, [&](TO_ROW* row) { append_all(&row->blob_list, &block->blob_list); });
  assign_blobs_to_columns(instance, block);
  // Each side list goes through the block's list, because assign_blobs_to_columns reads only from
  // there. This must precede the joining of pieces, so that small fragments can still be folded
  // into their characters.
  for (BLOBNBOX_LIST* side : {&block->large_list, &block->noise_list, &block->small_list}) {
    append_all(side, &block->blob_list);
    assign_blobs_to_columns(instance, block);
  }
  int status = join_character_pieces(instance, block);
  if (status != 1) return status;
  const sdk_engine* e = instance->engine;
  if (!(e->use_old_baseline_fitter && e->xheight_in_baseline_fitter))
    status = estimate_column_xheights(instance, block, recogniser, gradient);
  return status;
}

namespace {

// Box table and full-size flags of a column's boxes (top down).
struct COLUMN_BOXES {
  // Both arrays come from malloc or calloc and belong to this struct; entry k describes the k-th
  // box of the list. tallest is an index into them, or -1 when no box is full-size.
  BOX16* boxes = nullptr;
  uint8_t* full = nullptr;
  int32_t count = 0;
  int32_t mean_width = 0, mean_height = 0, full_count = 0, tallest = -1, threshold = 0;
  ~COLUMN_BOXES() {
    free(boxes);
    free(full);
  }
};

// Width over height. A box without height gives 0, which fails every near-square test.
float aspect(const BOX16& b) {
  return box_measures::box_height(b) > 0
             ? static_cast<float>(box_measures::box_width(b)) / static_cast<float>(box_measures::box_height(b))
             : 0.0f;
}

int fill_column_boxes(const BLOBNBOX_LIST* list, COLUMN_BOXES* t) {
  int32_t n = list->length();
  // At least one element is requested, so a null result can only mean lack of memory. The old
  // arrays are freed only once both new ones exist, so a failure leaves the table as it was.
  BOX16* boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(n > 0 ? n : 1)));
  uint8_t* full = static_cast<uint8_t*>(calloc(static_cast<size_t>(n > 0 ? n : 1), 1));
  if (!boxes || !full) {
    free(boxes);
    free(full);
    return ENGINE_NO_MEMORY;
  }
  free(t->boxes);
  free(t->full);
  t->boxes = boxes;
  t->full = full;
  t->count = n;
  int32_t i = 0;
  int64_t height_sum = 0;
  int32_t square = 0;
  for_each_element<BLOBNBOX>(*list, [&](BLOBNBOX* b) {
    boxes[i++] = b->box;
    if (b->box.null_box()) return;
    height_sum += box_measures::box_height(b->box);
    float r = aspect(b->box);
    if (0.8f < r && r < 1.2f && box_measures::box_height(b->box) > square) square = box_measures::box_height(b->box);
  });
  int32_t mean = n > 0 ? static_cast<int32_t>(height_sum / n) : 0;
  // The threshold lies midway between the tallest roughly square box and the mean height. Boxes of
  // 40x40, 38x38 and 30 wide by 12 high give a mean of 30 and a threshold of 35, so the first two
  // count as full-size and the flat one does not.
  t->threshold = (square + mean) / 2;
  int64_t ws = 0, hs = 0;
  t->full_count = 0;
  t->tallest = -1;
  for (int32_t k = 0; k < n; ++k) {
    const BOX16& b = boxes[k];
    float r = aspect(b);
    if (b.null_box() || box_measures::box_height(b) < t->threshold || !(0.9f < r && r < 1.1f)) continue;
    full[k] = 1;
    ++t->full_count;
    ws += box_measures::box_width(b);
    hs += box_measures::box_height(b);
    if (t->tallest < 0 || box_measures::box_height(b) > box_measures::box_height(boxes[t->tallest])) t->tallest = k;
  }
  t->mean_width = t->full_count ? static_cast<int32_t>(ws / t->full_count) : 0;
  t->mean_height = t->full_count ? static_cast<int32_t>(hs / t->full_count) : 0;
  return 1;
}

int32_t centre_y(const BOX16& b) { return (b.bottom + b.top) / 2; }

}  // namespace

// Tries the most reliable evidence first and reports in kind which was used: 3 for three full-size
// boxes in a row, 2 for two, 1 for the tallest full-size box, 0 for the first box alone.
// boxes[first] must exist.
int measure_column_pitch(const BOX16* boxes, const uint8_t* full, int32_t first, int32_t last, int32_t tallest,
                         int32_t* pitch, int32_t* kind) {
  if (!boxes || !full || !pitch || !kind) return VK_ERR_INVALID_PARAMETER;
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t k = first + 2; k <= last; ++k)
    if (full[k - 2] && full[k - 1] && full[k]) {
      // The distance between the outer centres spans two steps, hence the half: centres at 100, 60
      // and 20 give (100 - 20) / 2 = 40.
      sum += (centre_y(boxes[k - 2]) - centre_y(boxes[k])) / 2;
      ++count;
    }
  if (count > 0) {
    *pitch = static_cast<int32_t>(sum / count);
    *kind = 3;
    return 1;
  }
  for (int32_t k = first + 1; k <= last; ++k)
    if (full[k - 1] && full[k]) {
      sum += centre_y(boxes[k - 1]) - centre_y(boxes[k]);
      ++count;
    }
  if (count > 0) {
    *pitch = static_cast<int32_t>(sum / count);
    *kind = 2;
    return 1;
  }
  // With no full-size neighbours the pitch is taken as 10/9 of a character's size. A tallest box
  // of 36x36 gives 10 * 72 / 18 = 40; without one, a first box 27 high gives 30.
  if (tallest >= 0) {
    const BOX16& b = boxes[tallest];
    *pitch = b.null_box() ? 0 : 10 * (box_measures::box_width(b) + box_measures::box_height(b)) / 18;
    *kind = 1;
    return 1;
  }
  *pitch = boxes[first].null_box() ? 0 : 10 * box_measures::box_height(boxes[first]) / 9;
  *kind = 0;
  return 1;
}

// Moves the outlines whose centre lies above a dividing line into a new blob and leaves the lower
// ones in the caller's list. When no line separates them, the list gets everything back, *out
// stays null and the result is still 1.
int split_column_blob_outlines(CHAIN_OUTLINE_LIST* outlines, C_BLOB** out, BOX16 reference, float scale_x, float scale_y) {
  if (!outlines || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  const int32_t b = reference.bottom, t = reference.top;
  // The middle is tried first, then the lower third, then the upper third. For a box from 0 to 90
  // the lines are 45, 30 and 60; outlines centred at 35 and 20 both lie below 45 but are parted by
  // 30.
  const int32_t lines[3] = {(t + b) / 2, (t + 2 * b) / 3, (b + 2 * t) / 3};
  CHAIN_OUTLINE_LIST upper;
  for (int32_t line : lines) {
    // Each line is tried on the whole blob: a line that moved everything
    // up gives its outlines back before the next is tried.
    append_all(&upper, outlines);
    SLINK_ITERATOR it(outlines);
    for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
      CHAIN_OUTLINE* o = static_cast<CHAIN_OUTLINE*>(it.data());
      if ((o->box.bottom + o->box.top) / 2 > line) upper.append_element(it.extract());
    }
    if (!outlines->is_empty() && !upper.is_empty()) break;
  }
  if (outlines->is_empty() || upper.is_empty()) {
    append_all(&upper, outlines);
    return 1;
  }
  C_BLOB* blob = new (std::nothrow) C_BLOB(&upper, scale_x, scale_y);
  if (!blob) {
    append_all(&upper, outlines);
    return ENGINE_NO_MEMORY;
  }
  *out = blob;
  return 1;
}

int split_wide_column_blobs(BLOBNBOX_LIST* blobs, BOX16** boxes, uint8_t** full, int32_t* count, int32_t pitch) {
  if (!blobs || !boxes || !full || !count) return VK_ERR_INVALID_PARAMETER;
  bool split = false;
  int32_t index = 0;
  SLINK_ITERATOR it(blobs);
  int status = 1;
  for (it.mark_pass_start(); !it.pass_done() && status == 1; it.forward(), ++index) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    // The table still describes the list as it was before any split, so index counts only the
    // original boxes.
    const BOX16& entry = (*boxes)[index < *count ? index : *count - 1];
    if (box_measures::box_width(entry) < pitch * 10 / 9 || !b->outline_blob || b->outline_blob->outlines.length() <= 1)
      continue;
    C_BLOB* upper = nullptr;
    status = split_column_blob_outlines(&b->outline_blob->outlines, &upper, entry, b->outline_blob->x_scale,
                                 b->outline_blob->y_scale);
    if (status != 1 || !upper) continue;
    BLOBNBOX* piece = new (std::nothrow) BLOBNBOX(upper);
    if (!piece) {
      // The outlines go back before the new blob is deleted, so the box keeps its whole character.
      append_all(&upper->outlines, &b->outline_blob->outlines);
      C_BLOB::destroyer(upper);
      status = ENGINE_NO_MEMORY;
      break;
    }
    b->box = b->outline_blob->bounding_box();
    // Moving onto the new piece makes the loop step past it, so it is not split again and index
    // stays in line with the table.
    it.add_after_then_move(piece);
    split = true;
  }
  if (status != 1) return status;
  if (!split) return 1;
  // The list has grown, so table and flags are rebuilt. The caller's arrays are replaced only
  // after that succeeds, and clearing t's pointers keeps its destructor from freeing what the
  // caller now owns.
  COLUMN_BOXES t;
  status = fill_column_boxes(blobs, &t);
  if (status != 1) return status;
  free(*boxes);
  free(*full);
  *boxes = t.boxes;
  *full = t.full;
  *count = t.count;
  t.boxes = nullptr;
  t.full = nullptr;
  return 1;
}

// Makes one cell per box, with a hint on joining it to the boxes below: a count of them, 255 for a
// small box with none near enough, or 0. If an allocation fails, the segment's destructor frees
// the arrays it did get.
int make_column_cells(const uint8_t*, const BOX16* boxes, int32_t pitch, COLUMN_SEGMENT* segment) {
  if (!boxes || !segment || segment->last < segment->first) return VK_ERR_INVALID_PARAMETER;
  int32_t n = segment->last - segment->first + 1;
  segment->cell_kind = 2;
  segment->grid_kind = 0;
  segment->cell_count = n;
  segment->cell_positions = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  segment->cell_of_box = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  segment->cell_hints = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!segment->cell_positions || !segment->cell_of_box || !segment->cell_hints) return ENGINE_NO_MEMORY;
  const int32_t reach = static_cast<int32_t>(pitch * 1.15);
  for (int32_t i = 0; i < n; ++i) {
    int32_t k = segment->first + i;
    segment->cell_of_box[i] = i;
    segment->cell_positions[i] = boxes[k].bottom;
    int32_t hint = 0;
    int32_t h = box_measures::box_height(boxes[k]);
    // Counts the following boxes that would still fit with this one into 1.15 pitches. At pitch 50
    // the reach is 57: from a top of 200, a box with bottom 150 counts and one with bottom 130
    // ends the search. With none counted, a height up to 27 gives 255 and a height of 30 gives 0.
    if (h < pitch)
      for (int32_t j = k + 1; j <= segment->last && boxes[k].top - boxes[j].bottom < reach; ++j) ++hint;
    if (hint == 0 && h <= pitch * 11 / 20) hint = 255;
    segment->cell_hints[i] = static_cast<uint8_t>(hint > 255 ? 255 : hint);
  }
  return 1;
}

int make_column_words(sdk_instance* instance, TO_ROW* column, TEXT_ROW** out) {
  if (!instance || !column || !out) return VK_ERR_INVALID_PARAMETER;
  if (column->blob_list.is_empty()) return 1;
  *out = nullptr;
  tidy_column_pieces(&column->blob_list, false);
  if (column->blob_list.is_empty()) return 1;
  COLUMN_BOXES t;
  int status = fill_column_boxes(&column->blob_list, &t);
  if (status != 1) return status;
  int32_t reference = t.full_count > 0 ? 5 * (t.mean_width > t.mean_height ? t.mean_width : t.mean_height)
                                       : 5 * (t.threshold * 12 / 10);
  int32_t pitch = 0, kind = 0;
  measure_column_pitch(t.boxes, t.full, 0, t.count - 1, t.tallest, &pitch, &kind);
  // Keeps the pitch at 10/9 of the reference character or more, so overlapping or close boxes
  // cannot shrink it. Full-size means of 36 by 34 give a reference of 180 and a floor of 40.
  if (pitch < 2 * reference / 9) pitch = 2 * reference / 9;
  status = split_wide_column_blobs(&column->blob_list, &t.boxes, &t.full, &t.count, pitch);
  if (status != 1) return status;
  const int32_t n = t.count;
  // Each run holds at least one box, so n segments are enough.
  COLUMN_SEGMENT* segments = new (std::nothrow) COLUMN_SEGMENT[n];
  uint8_t* hints = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  auto finish = [&](int result) {
    delete[] segments;
    free(hints);
    return result;
  };
  if (!segments || !hints) return finish(ENGINE_NO_MEMORY);
  int32_t runs = 0, start = 0;
  for (int32_t k = 0; k < n; ++k) {
    // A gap of more than 7/12 of the pitch ends a run; at pitch 48 that is more than 28. Hints are
    // counted within one run, so they do not reach across such a gap.
    bool ends = k == n - 1 || t.boxes[k].bottom - t.boxes[k + 1].top > pitch * 7 / 12;
    if (!ends) continue;
    COLUMN_SEGMENT& s = segments[runs++];
    s.first = start;
    s.last = k;
    s.pitch = pitch;
    status = make_column_cells(t.full, t.boxes, pitch, &s);
    if (status != 1) return finish(status);
    for (int32_t i = 0; i < s.cell_count; ++i) hints[s.first + i] = s.cell_hints[i];
    start = k + 1;
  }
  // One cell per box: every box keeps its blob and takes its cell's hint.
  WERD_LIST words;
  int32_t index = 0;
  status = 1;
  for_each_element<BLOBNBOX>(column->blob_list, [&](BLOBNBOX* b) {
    // The index advances before any early return, so that hints stay matched to their boxes.
    int32_t k = index++;
    if (status != 1) return;
    if (b->outline_blob)
      b->box = b->outline_blob->bounding_box();
    else if (b->polygon_blob)
      b->box = b->polygon_blob->bounding_box();
    if (!b->outline_blob) return;
    uint8_t hint = k < n ? hints[k] : 0;
    C_BLOB* blob = b->outline_blob;
    // A hint of 2 becomes mark 1 with count 2, while 255 becomes mark 1 with count 0: a small box
    // with nothing to join. A hint of 0 leaves both at 0.
    blob->cell_mark = hint != 0 ? 1 : 0;
    blob->cell_join_count = hint == 255 ? 0 : hint;
    // The blob now passes to the word, so the box must no longer point to it.
    b->outline_blob = nullptr;
    C_BLOB_LIST single;
    single.append_element(blob);
    WERD* word = new (std::nothrow) WERD;
    if (!word) {
      status = ENGINE_NO_MEMORY;
      return;
    }
    status = word->init_from_sublist(&single, 0, nullptr, 0);
    if (status != 1) {
      delete_werd(word);
      return;
    }
    word->rerow_mark = 1;
    word->rerow_flag = blob->cell_mark;
    word->rerow_value = blob->cell_join_count;
    word->flags = static_cast<uint16_t>(word->flags & W_SPACE_FLAGS_CLEAR);
    words.append_element(word);
  });
  if (status != 1) return finish(status);
  if (words.is_empty()) return finish(1);
  TEXT_ROW* row = new (std::nothrow) TEXT_ROW;
  if (!row) return finish(ENGINE_NO_MEMORY);
  status = row->init_from_row(column, static_cast<int16_t>(column->kerning), static_cast<int16_t>(column->spacing));
  if (status != 1) {
    TEXT_ROW::destroyer(row);
    return finish(status);
  }
  append_all(&words, &row->words);
  row->vertical = 1;
  // The bounding box can be computed only now that the words are in the row.
  row->recalc_bounding_box();
  *out = row;
  return finish(1);
}
