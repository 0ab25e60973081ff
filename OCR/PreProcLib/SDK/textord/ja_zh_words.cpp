/*
 * Turns a row of square characters into a TEXT_ROW of words. make_ja_zh_words merges touching
 * blobs, estimates the character pitch, cuts the row into runs at wide gaps and takes a join value
 * for each blob. mark_run_word_ends then marks word ends inside each run, and split_long_word cuts
 * the words that are still too long. Once the wide blobs are split, boxes, joins, ends and the
 * row's blob list share one index and must keep the same order and length n. The blobs move into
 * the words at the end, while their boxes stay in the row.
 */
#include "textord/ja_zh_words.h"

#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "textord/box_run_words.h"
#include "textord/row_lists.h"
#include "textord/square_rows.h"
#include "vkstatus.h"

// Looks for a cut at each tenth blob. With free blobs 0 to 24 the ends are 9, 19 and, from the
// candidate left after the loop, 24. A run of fewer than 15 blobs stays one word. Marks are set
// but not cleared, so ends must come in zeroed.
void mark_run_word_ends(uint8_t* ends, int32_t first, int32_t last, const int8_t* joins) {
  if (!ends || !joins || last < first) return;
  auto is_free = [&](int32_t k) { return joins[k] == 0 || joins[k] == -1; };
  if (last - first + 1 < 15) {
    ends[last] = 1;
    return;
  }
  int32_t counter = 0;
  int32_t candidate = -1;
  int32_t previous_end = -1;
  int32_t k = first;
  while (k <= last) {
    if (++counter < 10) {
      if (is_free(k)) candidate = k;
      ++k;
      continue;
    }
    counter = 0;
    if (is_free(k)) {
      ends[k] = 1;
      previous_end = k;
      candidate = k;
      ++k;
      continue;
    }
    // The tenth blob is not free, so the word runs on to the next free blob or the run's end. The
    // last free blob before it is marked as well when it lies nearer: in a run from 0 with k 9,
    // candidate 7 and e 12, 2 < 3 marks both 7 and 12.
    int32_t e = k;
    while (e < last && !is_free(e)) ++e;
    if (candidate >= 0 && (e - previous_end > 20 || k - candidate < e - k)) ends[candidate] = 1;
    ends[e] = 1;
    previous_end = e;
    candidate = is_free(e) ? e : -1;
    k = e + 1;
  }
  if (candidate >= 0) ends[candidate] = 1;
}

// The gap after last is not examined, so widest stays below last and both pieces are shorter than
// the whole, which ends the recursion. ends[last] is left to the caller.
void split_long_word(uint8_t* ends, int32_t first, int32_t last, int32_t limit, const BOX16* boxes) {
  if (!ends || !boxes || last <= first) return;
  int32_t widest = first;
  // Starts far below zero so that a split point is found even when the boxes overlap and the gaps
  // are negative.
  float best = -1e30f;
  for (int32_t i = first; i < last; ++i) {
    float gap = static_cast<float>(boxes[i + 1].left - boxes[i].right);
    if (gap > best) {
      best = gap;
      widest = i;
    }
  }
  ends[widest] = 1;
  if (widest - first + 1 >= limit) split_long_word(ends, first, widest, limit, boxes);
  if (last - widest >= limit) split_long_word(ends, widest + 1, last, limit, boxes);
}

namespace {

// Per-row arrays, freed on every path.
struct JA_ZH_WORK {
  BOX16* boxes = nullptr;
  uint8_t* square = nullptr;
  CELL_RUN* runs = nullptr;
  int8_t* joins = nullptr;
  uint8_t* ends = nullptr;
  BOX16* blob_boxes = nullptr;
  ~JA_ZH_WORK() {
    free(boxes);
    free(square);
    delete[] runs;  // each run frees its arrays
    free(joins);
    free(ends);
    free(blob_boxes);
  }
};

// A join of -1 gives mark 1 with count 0, a positive join gives mark 1 with that count, and 0
// clears both. A second call overwrites the first hint.
void set_join_hint(C_BLOB* blob, int8_t join) {
  if (!blob) return;
  blob->cell_mark = join == -1 || join > 0 ? 1 : 0;
  blob->cell_join_count = join > 0 ? join : 0;
}

}  // namespace

int make_ja_zh_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out) {
  if (!instance || !row || !out) return VK_ERR_INVALID_PARAMETER;
  prepare_row_blobs(row);
  if (row->blob_list.is_empty()) {
    *out = nullptr;
    return 1;
  }
  // Touching or overlapping blobs become one.
  {
    // The list is circular and its first element is not extracted, so coming back to first() ends
    // the loop. A blob that starts exactly at right counts as touching.
    SLINK_ITERATOR it(&row->blob_list);
    BLOBNBOX* current = static_cast<BLOBNBOX*>(it.data());
    int32_t right = current->box.right;
    it.forward();
    while (it.data() != row->blob_list.first()) {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
      if (b->box.left <= right) {
        current->merge(b);
        it.extract();
        // The outlines have to move over before b is destroyed together with its blob.
        insert_outlines_after_first(current->outline_blob, &b->outline_blob->outlines);
        destroy_blob_box(b);
        right = current->box.right;
      } else {
        current = b;
        right = b->box.right;
      }
      it.forward();
    }
  }
  JA_ZH_WORK w;
  int32_t n = 0;
  if (copy_row_boxes(&row->blob_list, &w.boxes, &n) != 1) return ENGINE_NO_MEMORY;
  w.square = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!w.square) return ENGINE_NO_MEMORY;
  const SQUARE_SIZES sizes = measure_square_sizes(w.boxes, n, 0);
  int32_t flagged = 0, tallest = -1;
  int64_t height_sum = 0, width_sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!is_standard_square(w.boxes[i], sizes.threshold)) continue;
    w.square[i] = 1;
    ++flagged;
    height_sum += square_box_height(w.boxes[i]);
    width_sum += square_box_width(w.boxes[i]);
    if (tallest < 0 || square_box_height(w.boxes[i]) > square_box_height(w.boxes[tallest])) tallest = i;
  }
  int32_t min_pitch;
  if (flagged > 0) {
    // The floor for the pitch is ten ninths of the larger mean side: mean height 36 and width 34
    // give 10 * 36 / 9 = 40. Without square blobs, a threshold of 30 gives 12 * 30 / 10 = 36 and
    // again 40.
    int64_t m = height_sum / flagged > width_sum / flagged ? height_sum / flagged : width_sum / flagged;
    min_pitch = static_cast<int32_t>(10 * m / 9);
  } else {
    min_pitch = 10 * (12 * sizes.threshold / 10) / 9;
  }
  int32_t pitch = 0, kind = 0;
  int status = estimate_square_pitch(w.boxes, w.square, 0, n - 1, tallest, &pitch, &kind);
  if (status != 1) return status;
  if (pitch < min_pitch) pitch = min_pitch;
  if (pitch < 1) pitch = 1;  // a row of flat specks: every later step divides by it
  // Boxes, flags and n go in by address because a split changes all three; nothing computed from
  // the old n may be used after this.
  status = split_wide_blobs(&row->blob_list, &w.boxes, &w.square, &n, pitch);
  if (status != 1) return status;

  // Runs at gaps over 7/12 pitch, each with its join counts.
  w.runs = new (std::nothrow) CELL_RUN[n];
  w.joins = static_cast<int8_t*>(calloc(static_cast<size_t>(n), 1));
  w.ends = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!w.runs || !w.joins || !w.ends) return ENGINE_NO_MEMORY;
  // With pitch 40 the limit is 280 / 12 = 23, so a gap of 23 stays inside the run and 24 starts a
  // new one.
  const int32_t gap_limit = 7 * pitch / 12;
  int32_t run_count = 0, start = 0;
  for (int32_t m = 0; m < n; ++m) {
    if (m < n - 1 && w.boxes[m + 1].left - w.boxes[m].right <= gap_limit) continue;
    CELL_RUN& run = w.runs[run_count++];
    run.first = start;
    run.last = m;
    status = fill_cell_run_joins(w.boxes, pitch, &run);
    if (status != 1) return status;
    for (int32_t i = 0; i < run.cell_count; ++i) w.joins[run.first + i] = cell_run_join(&run, i);
    start = m + 1;
  }

  // Blob boxes take their blob's box; blobs take their join hints.
  BLOBNBOX** boxes = nullptr;
  int32_t listed = 0;
  boxes = list_array<BLOBNBOX>(row->blob_list, &listed);
  // Index k is used below for this array and for joins and ends alike, so a list of another length
  // cannot be processed. The array is not owned by w and needs its own free on each way out.
  if (!boxes || listed != n) {
    free(boxes);
    return listed != n ? VK_ERR_INVALID_PARAMETER : ENGINE_NO_MEMORY;
  }
  w.blob_boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(n)));
  if (!w.blob_boxes) {
    free(boxes);
    return ENGINE_NO_MEMORY;
  }
  for (int32_t k = 0; k < n; ++k) {
    boxes[k]->box = boxes[k]->outline_blob->bounding_box();
    w.blob_boxes[k] = boxes[k]->box;
    set_join_hint(boxes[k]->outline_blob, w.joins[k]);
  }

  for (int32_t r = 0; r < run_count; ++r) mark_run_word_ends(w.ends, w.runs[r].first, w.runs[r].last, w.joins);
  bool split = false;
  for (int32_t m = 0, s = 0; m < n; ++m) {
    if (!w.ends[m]) continue;
    // Catches words of 24 blobs or more. The new ends lie before m, so this loop does not meet
    // them; split_long_word handles the pieces itself.
    if (m - s > 22) {
      split_long_word(w.ends, s, m, 24, w.blob_boxes);
      split = true;
    }
    s = m + 1;
  }
  // split_long_word cuts by gaps without looking at joins, so a join may now reach past its word.
  // With an end at 12, blob 11 with join 3 is cut back to 1, and the hints are then written again.
  if (split) {
    for (int32_t m = 0, s = 0; m < n; ++m) {
      if (!w.ends[m]) continue;
      for (int32_t k = s; k <= m; ++k)
        if (w.joins[k] > 0 && k + w.joins[k] > m) w.joins[k] = static_cast<int8_t>(m - k);
      s = m + 1;
    }
    for (int32_t k = 0; k < n; ++k) set_join_hint(boxes[k]->outline_blob, w.joins[k]);
  }

  // Words, with the whole pitches of the gap before each as its blanks.
  WERD_LIST words;
  C_BLOB_LIST current;
  int32_t blanks = 0, previous_right = 0;
  status = 1;
  for (int32_t k = 0; k < n && status == 1; ++k) {
    current.append_element(boxes[k]->outline_blob);
    // The blob now belongs to the word's list; clearing the pointer keeps the row's box from
    // owning it too.
    boxes[k]->outline_blob = nullptr;
    if (blanks < 0 && k > 0) {
      // Adding a third of the pitch rounds the gap up from about two thirds. With pitch 40, a gap
      // of 27 gives (27 + 13) / 40 = 1 blank and 26 gives 0. The cap of 255 fits the byte passed
      // on.
      int32_t b = (w.blob_boxes[k].left - previous_right + pitch / 3) / pitch;
      blanks = b < 0 ? 0 : (b > 255 ? 255 : b);
    }
    if (!w.ends[k] && k < n - 1) continue;
    WERD* word = nullptr;
    status = make_word_from_blobs(&current, static_cast<uint8_t>(blanks < 0 ? 0 : blanks), &word);
    if (status == 1) words.append_element(word);
    blanks = -1;
    previous_right = w.blob_boxes[k].right;
  }
  free(boxes);
  if (status != 1) return status;  // words and the unfinished word go with their lists
  if (words.is_empty()) {
    *out = nullptr;
    return 1;
  }
  TEXT_ROW* text = new (std::nothrow) TEXT_ROW;
  if (!text) return ENGINE_NO_MEMORY;
  status = text->init_from_row(row, truncate_to_int16(row->kerning), truncate_to_int16(row->spacing));
  if (status != 1) {
    TEXT_ROW::destroyer(text);
    return status;
  }
  SLINK_ITERATOR it(&text->words);
  it.add_list_after(&words);
  status = text->recalc_bounding_box();
  if (status != 1) {
    TEXT_ROW::destroyer(text);
    return status;
  }
  *out = text;
  return 1;
}
