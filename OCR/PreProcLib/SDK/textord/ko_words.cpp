/*
 * Builds the words of a Korean row, where one character may consist of several blobs side by side.
 * make_ko_words merges clearly overlapping blobs, settles on a pitch, splits wide blobs and cuts
 * the row into runs at wide gaps. classify_ko_run_blobs then gives each blob of a run a category
 * and works out which following blobs belong to the same character. The last loop carries those
 * joins out on the blob list and gathers the results into words. The run tables are indexed by the
 * blobs as they stood before that merging, so the list iterator and the index must advance
 * together.
 */
#include "textord/ko_words.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "textord/box_run_words.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

// Clearing the pointers matters because ~KO_CELL_RUN frees the same two arrays, and because
// classify_ko_run_blobs calls this on a run before filling it.
void free_ko_cell_run(KO_CELL_RUN* run) {
  if (!run) return;
  free_cell_run(run);
  free(run->alone_flags);
  free(run->joinable_flags);
  run->alone_flags = nullptr;
  run->joinable_flags = nullptr;
}

namespace {

// Fractions of the pitch, cut down to whole pixels. For pitch 40: p15 is 6, p20 is 8, p3 is 13,
// p40 is 16, p85 is 34, p105 is 42 and q is 11. p40h, p15h and qh are computed from p40, p15 and
// q, so those must be declared before them.
struct KO_LIMITS {
  int32_t p105, p110, p115, p120, p85, p40, p15, p20, p3, p40h, p15h, q, qh;
  explicit KO_LIMITS(int32_t p)
      : p105(static_cast<int32_t>(1.05 * p)),
        p110(static_cast<int32_t>(1.1 * p)),
        p115(static_cast<int32_t>(1.15 * p)),
        p120(static_cast<int32_t>(1.2 * p)),
        p85(static_cast<int32_t>(0.85 * p)),
        p40(static_cast<int32_t>(0.4 * p)),
        p15(static_cast<int32_t>(0.15 * p)),
        p20(static_cast<int32_t>(0.2 * p)),
        p3(p / 3),
        p40h(p40 / 2),
        p15h(p15 / 2),
        q(static_cast<int32_t>(0.27 * p + 0.5)),
        qh(q / 2) {}
};

// Height at least 3.5 times a positive width (single precision).
bool is_stroke_shaped(const BOX16& b) {
  int32_t w = square_box_width(b);
  if (b.null_box() || w <= 0) return false;
  return static_cast<float>(square_box_height(b)) / static_cast<float>(w) >= 3.5f;
}

// A neighbour small enough to pair as an upper mark.
bool is_mark_partner(const BOX16& b, const KO_LIMITS& v) {
  int32_t h = square_box_height(b);
  // With pitch 40 a partner is 9 to 15 high and at most 7 wide.
  return !b.null_box() && v.p40h < h && h < v.p40 && square_box_width(b) < v.p40h;
}

}  // namespace

int classify_ko_run_blobs(const BOX16* boxes, int32_t pitch, KO_CELL_RUN* run, uint8_t* categories) {
  if (!boxes || !run || run->first < 0 || run->last < run->first) return VK_ERR_INVALID_PARAMETER;
  // Releases what an earlier call left in the run, so a run can be classified again without
  // leaking.
  free_ko_cell_run(run);
  const int32_t first = run->first, last = run->last, n = last - first + 1;
  run->cell_kind = 2;
  run->grid_kind = 0;
  run->pitch = pitch;
  run->cell_count = n;
  run->cell_positions = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  run->cell_of_box = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  run->cell_hints = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  run->alone_flags = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  run->joinable_flags = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  uint8_t* category = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  uint8_t* passed = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!run->cell_positions || !run->cell_of_box || !run->cell_hints || !run->alone_flags || !run->joinable_flags ||
      !category || !passed) {
    free_ko_cell_run(run);
    free(category);
    free(passed);
    return ENGINE_NO_MEMORY;
  }
  const KO_LIMITS v(pitch);
  BOX16 u;
  // Each box is its own cell here, placed at its left edge; u grows to the box of the whole run.
  for (int32_t i = 0; i < n; ++i) {
    run->cell_of_box[i] = i;
    run->cell_positions[i] = boxes[first + i].left;
    u += boxes[first + i];
  }
  const int32_t run_h = square_box_height(u), run_w = square_box_width(u);
  // The height of the whole run serves as the scale for low, middle and high, so a mark's category
  // depends on its neighbours in the run.
  const int32_t middle = u.bottom + run_h / 2, low = u.bottom + run_h / 3, high = u.bottom + 2 * run_h / 3;
  // A run clearly higher than wide. An isolated small blob counts as an upper mark just in such a
  // run.
  const bool tall_run = run_h >= 1.35 * run_w;
  // The run's edges count as huge gaps, so a first or last blob is treated as free on that side,
  // and a small gap proves that the neighbour exists.
  auto gap_before = [&](int32_t k) { return k == first ? 999999 : boxes[k].left - boxes[k - 1].right; };
  auto gap_after = [&](int32_t k) { return k == last ? 999999 : boxes[k + 1].left - boxes[k].right; };

  // Categories.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = first + i;
    const BOX16& b = boxes[k];
    const int32_t w = square_box_width(b), h = square_box_height(b), m = w > h ? w : h;
    const int32_t left_gap = gap_before(k), right_gap = gap_after(k);
    // The smaller gap decides: g at p15 or more means the blob stands clear on both sides.
    const int32_t g = left_gap < right_gap ? left_gap : right_gap;
    if (w >= v.p120) {
      category[i] = KO_TOO_WIDE;
    } else if (h >= v.p85 && h >= 3 * w) {
      category[i] = KO_TALL_NARROW;
    } else if (g >= v.p15) {
      // Small isolated blobs are sorted by height in the run: wholly in the lowest third, then in
      // the middle third with more than p20 of space on both sides, then above the middle. A blob
      // that fits none of these stays ordinary.
      if (m <= v.p3) {
        if (b.top < low)
          category[i] = h >= 1.5 * w ? KO_LOW_SMALL_TALL : KO_LOW_SMALL;
        else if (b.bottom >= low && b.top < high && g > v.p20)
          category[i] = KO_LOW_SMALL;
        else if (b.bottom > middle && tall_run)
          category[i] = KO_UPPER_SMALL;
      } else if (m <= v.p40) {
        if (b.bottom > middle && tall_run) category[i] = KO_UPPER_SMALL;
      }
    } else if (left_gap < v.p15 && right_gap < v.p15) {
      // Close on both sides: ordinary.
    } else if (b.bottom > middle && v.p40h <= h && h <= v.p40 && w <= v.p40h) {
      // One side is close and the other is clear. The close neighbour must be a similar small mark
      // that is clear on its far side, so that the two form a pair; otherwise both keep their
      // categories.
      if (right_gap < v.p15) {
        if (is_mark_partner(boxes[k + 1], v) && (k + 1 == last || gap_after(k + 1) >= v.p15)) {
          category[i] = KO_UPPER_SMALL;
          category[i + 1] = KO_UPPER_SMALL;
          ++i;  // the partner is not examined on its own
        }
      } else if (is_mark_partner(boxes[k - 1], v) && (i <= 1 || gap_before(k - 1) >= v.p15)) {
        // The partner was already examined as an earlier blob, so its category is overwritten
        // here.
        category[i] = KO_UPPER_SMALL;
        category[i - 1] = KO_UPPER_SMALL;
      }
    }
  }

  // Joins.
  auto is_small = [&](int32_t j) { return category[j] >= KO_LOW_SMALL && category[j] <= KO_UPPER_SMALL; };
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = first + j;
    int32_t join = 0;
    run->cell_hints[j] = 0;
    run->alone_flags[j] = 0;
    run->joinable_flags[j] = 0;
    // A blob taken by an earlier join keeps zero hints and starts no join of its own.
    if (passed[j]) continue;
    if (category[j] == KO_TOO_WIDE) {
      run->alone_flags[j] = 1;
      continue;
    }
    const int32_t w = square_box_width(boxes[k]);
    if (w >= pitch || category[j] == KO_LOW_SMALL || category[j] == KO_LOW_SMALL_TALL) continue;
    if (category[j] == KO_UPPER_SMALL) {
      // A close pair of upper marks gets a hint of 1 but no joinable flag, so make_ko_words does
      // not merge it.
      if (j < n - 1 && category[j + 1] == KO_UPPER_SMALL && boxes[k + 1].left - boxes[k].right <= v.p15h) {
        run->cell_hints[j] = 1;
        passed[j + 1] = 1;
      }
      continue;
    }
    if (j == n - 1) continue;
    // The blob and its neighbour must fit in one character width. With pitch 40 that is a span of
    // up to 42, or somewhat more when the neighbour is a tall stroke.
    const int32_t span1 = boxes[k + 1].right - boxes[k].left;
    const int32_t gap1 = boxes[k + 1].left - boxes[k].right;
    const bool next_stroke = category[j + 1] == KO_TALL_NARROW;
    if (!(span1 <= v.p105 || (next_stroke && span1 < v.p115))) continue;
    // A gap of p20 or more is accepted just before a tall stroke, and then the stroke must not lie
    // nearer to the blob after it.
    if (gap1 >= v.p20) {
      bool ok = next_stroke && is_stroke_shaped(boxes[k + 1]) &&
                ((gap1 < v.q && span1 <= v.p110) || (span1 <= v.p115 && gap1 <= v.qh));
      if (ok && k + 1 < last) ok = gap1 <= boxes[k + 2].left - boxes[k + 1].right;
      if (!ok) continue;
    }
    // A tall stroke does not start a character of two blobs: two more blobs that are not small
    // must follow, with all three inside p105.
    if (category[j] == KO_TALL_NARROW) {
      if (is_small(j + 1) || j + 2 >= n || is_small(j + 2) || boxes[k + 2].right - boxes[k].left >= v.p105) continue;
    }
    // Takes in blobs while the span from the first one still fits. With pitch 40, parts at 0-18
    // and 22-30 join with gap 4 and span 30; a part starting at 45 leaves a gap of 15 and stops
    // the loop, so join is 1.
    for (int32_t x = k + 1; x <= last && !is_small(x - first); ++x) {
      const int32_t span = boxes[x].right - boxes[k].left;
      const int32_t gap = boxes[x].left - boxes[x - 1].right;
      bool taken = span <= v.p105 && gap < v.p20;
      if (!taken && category[x - first] == KO_TALL_NARROW && is_stroke_shaped(boxes[k + 1]) &&
          ((span <= v.p110 && gap < v.q) || (span <= v.p115 && gap <= v.qh)))
        taken = !(x < last && gap > boxes[x + 1].left - boxes[x].right);
      if (!taken) break;
      ++join;
    }
    if (join > 127) join = 127;  // a signed byte
    run->cell_hints[j] = static_cast<uint8_t>(join);
    if (join > 0) {
      // The joined blobs are marked as passed, so the joins of a run do not overlap.
      run->joinable_flags[j] = 1;
      for (int32_t s = 1; s <= join && j + s < n; ++s) passed[j + s] = 1;
    }
  }
  if (categories) memcpy(categories, category, static_cast<size_t>(n));
  free(category);
  free(passed);
  return 1;
}

namespace {

struct KO_WORK {
  BOX16* boxes = nullptr;
  uint8_t* square = nullptr;
  KO_CELL_RUN* runs = nullptr;
  ~KO_WORK() {
    free(boxes);
    free(square);
    delete[] runs;
  }
};

// One flag pass: square flags for blobs at least threshold high with
// 0.6 < w/h < 1.66; counts and sums of those and of the near-square ones.
struct KO_PASS {
  int32_t c1 = 0, c2 = 0;
  int64_t sh = 0, sw = 0;
};
// tallest changes just when a higher square blob than *tallest_height is found, so the caller sets
// the starting values and they carry over from pass to pass. near_high_single compares the upper
// ratio bound in single precision, which can decide a ratio right at the bound.
KO_PASS flag_pass(const BOX16* boxes, int32_t n, int32_t threshold, double near_low, bool near_high_single,
                  double near_high, uint8_t* square, int32_t* tallest_height, int32_t* tallest) {
  KO_PASS p;
  memset(square, 0, static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const BOX16& b = boxes[i];
    const int32_t h = square_box_height(b);
    if (b.null_box() || h < threshold || h <= 0) continue;
    if (box_ratio_between(b, 0.6, 1.66)) {
      square[i] = 1;
      ++p.c1;
      p.sh += h;
      if (h > *tallest_height) {
        *tallest_height = h;
        *tallest = i;
      }
    }
    const float r = static_cast<float>(square_box_width(b)) / static_cast<float>(h);
    const bool near = near_high_single ? (static_cast<double>(r) > near_low && r < static_cast<float>(near_high))
                                       : box_ratio_between(b, near_low, near_high);
    if (near) {
      ++p.c2;
      p.sw += square_box_width(b);
    }
  }
  return p;
}

int64_t larger(int64_t a, int64_t b) { return a > b ? a : b; }

// Moves the blob boxes' blobs after `at` into its blob and deletes them.
void merge_following(SLINK_ITERATOR* it, BLOBNBOX* into, int32_t count) {
  for (int32_t s = 0; s < count; ++s) {
    it->forward();
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it->data());
    if (b == into) break;
    it->extract();
    if (b->outline_blob) insert_outlines_after_first(into->outline_blob, &b->outline_blob->outlines);
    destroy_blob_box(b);
  }
}

}  // namespace

int make_ko_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out) {
  if (!instance || !row || !out) return VK_ERR_INVALID_PARAMETER;
  prepare_row_blobs(row);
  if (row->blob_list.is_empty()) {
    *out = nullptr;
    return 1;
  }
  // The overlap test below reads the boxes, so they are first brought in line with the outlines.
  for_each_blob(row->blob_list, [](BLOBNBOX* b) { b->box = b->outline_blob->bounding_box(); });
  sort_blobs_by_left(&row->blob_list);  // on failure the row keeps its order

  KO_WORK w;
  int32_t n = 0;
  if (copy_row_boxes(&row->blob_list, &w.boxes, &n) != 1) return ENGINE_NO_MEMORY;
  w.square = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!w.square) return ENGINE_NO_MEMORY;
  const SQUARE_SIZES first_sizes = measure_square_sizes(w.boxes, n, 0);
  int32_t tallest = -1, tallest_height = 0;
  KO_PASS pass = flag_pass(w.boxes, n, first_sizes.threshold, 0.9, false, 1.1, w.square, &tallest_height, &tallest);
  int64_t size;
  if (pass.c1 > 0 && pass.c2 > 0) {
    // The larger of the squares' mean height and the near-squares' mean width; 36 and 34 give 36.
    size = larger(pass.sh / pass.c1, pass.sw / pass.c2);
  } else {
    int32_t x = first_sizes.mean_height > first_sizes.largest_square ? first_sizes.mean_height : first_sizes.threshold;
    size = 12 * x / 10;
  }

  // Blobs that overlap enough to belong to one character.
  {
    SLINK_ITERATOR it(&row->blob_list);
    BLOBNBOX* current = static_cast<BLOBNBOX*>(it.data());
    it.forward();
    while (it.data() != row->blob_list.first()) {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
      const int32_t left = current->box.left, right = current->box.right;
      // Touching is not enough here. With size 40 and a current blob at 0-30, a blob at 20-40
      // overlaps by 10 and spans 40, so it merges; one at 28-40 overlaps by 2 and stays apart.
      if (b->box.left <= right && right - b->box.left >= 0.15 * static_cast<double>(size) &&
          1.15 * static_cast<double>(size) > b->box.right - left) {
        current->merge(b);
        it.extract();
        insert_outlines_after_first(current->outline_blob, &b->outline_blob->outlines);
        destroy_blob_box(b);
      } else {
        current = b;
      }
      it.forward();
    }
  }

  free(w.boxes);
  // Cleared so that ~KO_WORK does not free the old array again if the copy fails.
  w.boxes = nullptr;
  if (copy_row_boxes(&row->blob_list, &w.boxes, &n) != 1) return ENGINE_NO_MEMORY;
  const SQUARE_SIZES second = measure_square_sizes(w.boxes, n, -1);
  const int32_t m2 = second.mean_height, g2 = second.largest_square, t2 = second.threshold;
  // The tallest square blob found before the merge no longer indexes this
  // array: only the passes below may name one.
  tallest = -1;
  tallest_height = -1;
  // square still has the length from before the merge, which is enough because merging can only
  // lower n.
  pass = flag_pass(w.boxes, n, t2, 0.8, true, 1.25, w.square, &tallest_height, &tallest);
  // Too few squares make a poor sample, so the pass is repeated with four fifths of the mean
  // height as threshold. With 50 blobs and 4 squares, 4 < 5 repeats it.
  if (n >= 4 && (pass.c1 == 1 || pass.c1 < n / 10)) {
    tallest_height = -1;
    pass = flag_pass(w.boxes, n, 4 * m2 / 5, 0.8, true, 1.25, w.square, &tallest_height, &tallest);
  }
  int64_t size2;
  if (pass.c1 > 0 && pass.c2 > 0)
    size2 = larger(pass.sh / pass.c1, pass.sw / pass.c2);
  else
    size2 = 12 * static_cast<int64_t>(m2 > g2 ? m2 : t2) / 10;
  int32_t pitch = 0, kind = 0;
  int status = estimate_square_pitch(w.boxes, w.square, 0, n - 1, tallest, &pitch, &kind);
  if (status != 1) return status;
  int32_t a = static_cast<int32_t>(size2);
  // The estimated pitch counts just when the blob size comes near it. For kind 1, pitch 40, size2
  // 39 and m2 38 average to 39. For another positive kind, m2 40 above g2 gives 44, and a pitch of
  // 42 lowers that to 39.
  if (kind > 0 && size2 > 0.95 * pitch) {
    if (kind == 1) {
      a = static_cast<int32_t>((pitch + size2 + m2) / 3);
    } else {
      a = 11 * (m2 > g2 ? m2 : t2) / 10;
      if (pitch < a) a = static_cast<int32_t>(0.93 * pitch);
    }
  }
  if (a < 1) a = 1;  // specks only: the gap limit and categories divide by it
  status = split_wide_blobs(&row->blob_list, &w.boxes, &w.square, &n, a);
  if (status != 1) return status;

  // Runs at gaps over 7/12 of the pitch, each classified.
  w.runs = new (std::nothrow) KO_CELL_RUN[n];
  if (!w.runs) return ENGINE_NO_MEMORY;
  const int32_t gap_limit = 7 * a / 12;
  int32_t run_count = 0;
  for (int32_t m = 0, start = 0; m < n; ++m) {
    if (m < n - 1 && w.boxes[m + 1].left - w.boxes[m].right <= gap_limit) continue;
    KO_CELL_RUN& run = w.runs[run_count++];
    run.first = start;
    run.last = m;
    status = classify_ko_run_blobs(w.boxes, a, &run);
    if (status != 1) return status;
    start = m + 1;
  }

  // Characters merged, then words of at most 24 blobs ending at run ends.
  WERD_LIST words;
  C_BLOB_LIST current;
  // A word enters the list after it was made successfully. Each word gets one blank before it,
  // whatever the real gap.
  auto finish_word = [&](C_BLOB_LIST* blobs, bool single_wide) {
    WERD* word = nullptr;
    int s = make_word_from_blobs(blobs, 1, &word);
    if (s != 1) return s;
    if (single_wide) word_single_wide_blob(word) = 1;
    words.append_element(word);
    return 1;
  };
  SLINK_ITERATOR it(&row->blob_list);
  int32_t r = 0;
  for (int32_t m = 0; m < n && status == 1; ++m, it.forward()) {
    while (r < run_count && w.runs[r].last < m) ++r;
    if (r >= run_count) break;
    const KO_CELL_RUN& run = w.runs[r];
    const int32_t i = m - run.first;
    BLOBNBOX* box = static_cast<BLOBNBOX*>(it.data());
    C_BLOB* blob = box->outline_blob;
    const int8_t join = cell_run_join(&run, i);
    if (join > 0 && run.joinable_flags[i]) {
      // The boxes taken out of the list and the amount added to m must be the same number, or the
      // iterator and the run tables drift apart.
      merge_following(&it, box, join);
      m += join;
    }
    box->outline_blob = nullptr;
    // The joins have already been carried out by merging, so no hint is left on the blob.
    blob->cell_mark = 0;
    blob->cell_join_count = 0;
    if (run.alone_flags[i]) {
      // The word in progress is closed first to keep the words in reading order. If that fails,
      // the blob is in no list yet and has to be destroyed by hand.
      if (!current.is_empty()) status = finish_word(&current, false);
      if (status != 1) {
        C_BLOB::destroyer(blob);
        break;
      }
      C_BLOB_LIST single;
      single.append_element(blob);
      status = finish_word(&single, true);
    } else {
      current.append_element(blob);
      // A run of 30 ordinary blobs without joins gives words of 24 and 6. Closing at run.last
      // keeps a word from crossing into the next run.
      if (current.length() > 23 || m >= run.last) status = finish_word(&current, false);
    }
  }
  if (status != 1) return status;  // the words and the unfinished word go with their lists
  if (words.is_empty()) {
    *out = nullptr;
    return 1;
  }
  TEXT_ROW* text = new (std::nothrow) TEXT_ROW;
  if (!text) return ENGINE_NO_MEMORY;
  status = text->init_from_row(row, truncate_to_int16(row->kerning), truncate_to_int16(row->spacing));
  if (status == 1) {
    SLINK_ITERATOR words_it(&text->words);
    words_it.add_list_after(&words);
    status = text->recalc_bounding_box();
  }
  if (status != 1) {
    TEXT_ROW::destroyer(text);
    return status;
  }
  *out = text;
  return 1;
}
