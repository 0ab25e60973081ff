/*
 * Revises the words of one finished text row by comparing blob positions and gaps. One entry point
 * judges how well the tall blobs sit on the row's lines and clears the fuzzy non-space flag of
 * badly seated words. The other gathers word gaps, letter gaps and letter sizes, splits words at
 * wide letter gaps, joins neighbours over narrow word gaps, and last clears the fuzzy flags where
 * the gaps leave no doubt. Words are changed in place in the row's list, while the statistics
 * behind the limits are taken before the first change and not refreshed.
 */
#include "textord/word_revision.h"

#include <math.h>
#include <stdlib.h>

#include <new>
#include <vector>

#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "textord/box_run_words.h"
#include "textord/pitch_fields.h"
#include "vkstatus.h"

using box_measures::box_height;
using box_measures::box_width;
using box_measures::to_int;

namespace {

// The blob list links bare SLINK elements, and the owning word's polygonal() tells their real
// type. A blob must be passed with its own word, or the cast reads the wrong class.
BOX16 blob_box(const WERD* word, SLINK* blob) {
  return word->polygonal() ? static_cast<POLY_BLOB*>(blob)->bounding_box()
                           : static_cast<C_BLOB*>(blob)->bounding_box();
}

// The lines are taken at one x because the baseline is a spline. descender_drop is added, so it is
// expected negative: base 100, x-height 30, rise 12 and drop -10 give lines at 100, 130, 142 and
// 90.
struct ROW_LINES {
  float base, x_line, ascender, descender;
  ROW_LINES(const TEXT_ROW* row, float x) {
    base = row->baseline.y(x);
    x_line = base + row->x_height;
    ascender = x_line + row->ascender_rise;
    descender = base + row->descender_drop;
  }
  // The larger of the distances of top and bottom to their nearer lines.
  float deviation(BOX16 b) const {
    // With lines at 90, 100, 130 and 142, a blob from 101 to 150 scores 8: its top is 8 from the
    // ascender, its bottom 1 from the base.
    float top = fminf(fabsf(x_line - b.top), fabsf(ascender - b.top));
    float bottom = fminf(fabsf(base - b.bottom), fabsf(descender - b.bottom));
    return fmaxf(top, bottom);
  }
};

void destroy_blob(const WERD* word, SLINK* blob) {
  if (word->polygonal())
    POLY_BLOB::destroyer(blob);
  else
    C_BLOB::destroyer(blob);
}

// Splits the word before its blob at index (1 or more); the new word
// follows it in the row. 1, 2.
int split_word_at(SLINK_ITERATOR* word_it, int32_t index) {
  WERD* word = static_cast<WERD*>(word_it->data());
  WERD* rest = new (std::nothrow) WERD;
  if (!rest) return 2;
  SLINK_LIST tail;
  SLINK_ITERATOR blob_it(&word->blobs);
  // At index 0 the iterator would stay on the first blob, which is the stop mark of the next loop,
  // and nothing would move.
  for (int32_t i = 0; i < index; ++i) blob_it.forward();
  while (!blob_it.empty() && blob_it.data() != word->blobs.first()) {
    // Read before the extraction changes the list, so the loop ends with the old last blob and
    // does not wrap round to the blobs the word keeps.
    bool last = blob_it.at_last();
    tail.append_element(blob_it.extract());
    blob_it.forward();
    if (last) break;
  }
  int status = rest->clone_with_blobs(&tail, word);
  if (status != 1) {
    // After a failed clone the blobs left in the tail are destroyed by the word's blob kind.
    // Clearing last empties the local list, so it holds no pointer to freed blobs.
    for_each_element<SLINK>(tail, [&](SLINK* b) { destroy_blob(word, b); });
    tail.last = nullptr;
    WERD::destroyer(rest);
    return status;
  }
  // The split stands at a wide gap: a space; the row's ends stay at the ends.
  rest->set_flag(W_FIRST_IN_ROW, false);
  rest->blank_count = 1;
  word->set_flag(W_LAST_IN_ROW, false);
  word_it->add_after_then_move(rest);
  return 1;
}

}  // namespace

void review_fuzzy_non_spaces(sdk_instance* instance, TEXT_ROW* row) {
  if (!instance || !row || row->words.is_empty()) return;
  const float x = row->x_height;
  // Half the smaller line distance keeps the bands around neighbouring lines from overlapping.
  // X-height 30, rise 12 and drop -10 give tol 5, and blobs higher than 20 count as big.
  float tol = 0.5f * fminf(row->ascender_rise, -row->descender_drop);
  tol = fminf(tol, 0.5f * x);
  const float big = 2.0f * x / 3.0f;
  int32_t big_count = 0, odd = 0, very_odd = 0;
  double top_deviation = 0, bottom_deviation = 0;
  for_each_element<WERD>(row->words, [&](WERD* word) {
    const ROW_LINES lines(row, word->bounding_box().left);
    for_each_element<SLINK>(word->blobs, [&](SLINK* blob) {
      BOX16 b = blob_box(word, blob);
      if (!(box_height(b) > big)) return;
      ++big_count;
      float top_line = 0, bottom_line = 0;
      bool paired = true;
      // A big blob must fit a pair of lines: base with x-line or ascender, or descender with
      // x-line. Other combinations count as odd, even when each edge is near some line.
      if (fabsf(lines.base - b.bottom) <= tol) {
        bottom_line = lines.base;
        if (fabsf(b.top - lines.x_line) <= tol)
          top_line = lines.x_line;
        else if (fabsf(b.top - lines.ascender) <= tol)
          top_line = lines.ascender;
        else
          paired = false;
      } else if (fabsf(lines.descender - b.bottom) <= tol && fabsf(lines.x_line - b.top) <= tol) {
        top_line = lines.x_line;
        bottom_line = lines.descender;
      } else {
        paired = false;
      }
      if (paired) {
        top_deviation += fabsf(top_line - b.top);
        bottom_deviation += fabsf(bottom_line - b.bottom);
      } else {
        ++odd;
        if (lines.deviation(b) > 2 * tol) ++very_odd;
      }
    });
  });
  if (very_odd < 1) return;
  const int32_t good = big_count - odd;
  // One odd blob needs 11 good ones, three need 16. The count is tested first, so the divisions by
  // good below cannot meet zero.
  const int32_t least = 5 * odd > 10 ? 5 * odd : 10;
  if (!(good > least && top_deviation / good < 0.8 && bottom_deviation / good < 0.4)) return;
  // A well-aligned row: words with several misplaced tall blobs are not
  // one word split by a doubtful space.
  for_each_element<WERD>(row->words, [&](WERD* word) {
    const ROW_LINES lines(row, word->bounding_box().left);
    int32_t misplaced = 0;
    for_each_element<SLINK>(word->blobs, [&](SLINK* blob) {
      BOX16 b = blob_box(word, blob);
      if (box_height(b) > x && lines.deviation(b) > 2 * tol) ++misplaced;
    });
    if (misplaced >= 2) word->set_flag(W_FUZZY_NON_SPACE, false);
  });
}

int revise_prop_row_words(sdk_instance* instance, TO_TEXT_BLOCK* block, TEXT_ROW* row, int32_t block_gap_count,
                          int32_t block_word_count) {
  if (!instance || !block || !row) return VK_ERR_INVALID_PARAMETER;
  const int32_t range = box_width(row->box) + 10;
  // The gap histograms end one empty bucket past the widest gap: every count
  // read from them is then the one of the full row-wide range.
  int32_t widest_word_gap = 0, widest_inner_gap = 0;
  {
    bool have = false;
    int32_t right = 0;
    for_each_element<WERD>(row->words, [&](WERD* w) {
      BOX16 b = w->bounding_box();
      if (have && b.left - right > widest_word_gap) widest_word_gap = b.left - right;
      right = b.right;
      have = true;
      if (w->blobs.length() < 2) return;
      bool inside = false;
      int32_t blob_right = 0;
      for_each_element<SLINK>(w->blobs, [&](SLINK* blob) {
        BOX16 bb = blob_box(w, blob);
        if (inside && bb.left - blob_right > widest_inner_gap) widest_inner_gap = bb.left - blob_right;
        blob_right = bb.right;
        inside = true;
      });
    });
  }
  // A widest gap of 14 in a row 500 wide gives an end of 16 instead of 510.
  auto histogram_end = [&](int32_t widest) { return widest < range - 2 ? widest + 2 : range; };
  HISTOGRAM word_gaps, inner_gaps;
  int status = word_gaps.init(0, histogram_end(widest_word_gap));
  if (status == 1) status = inner_gaps.init(0, histogram_end(widest_inner_gap));
  if (status != 1) return status;
  if (row->words.is_empty()) return 1;
  const float k = block_kern_size(block);
  const float s = block_space_size(block);
  const float x = row->x_height;

  // Gaps between words.
  {
    bool have = false;
    int32_t right = 0;
    for_each_element<WERD>(row->words, [&](WERD* w) {
      BOX16 b = w->bounding_box();
      if (have) word_gaps.add(b.left - right, 1);
      right = b.right;
      have = true;
    });
  }
  const int32_t n = word_gaps.total();
  double mw = n ? word_gaps.mean() : 0.0;
  if (n > 4) {
    const int32_t M = word_gaps.max_bucket();
    const float median = word_gaps.median();
    // With x-height 20 and gaps 8, 8, 9, 9, 10, 60, the widest passes 1.5 * x and stands far above
    // a median near 9. The cut near 51 leaves five gaps, and the mean drops from 17.3 to 8.8.
    if (M > 1.5 * x && M - median > 2.5 * median && to_int(2.5 * median) > word_gaps.ile_bucket(0.8f)) {
      // One gutter-like gap over many ordinary ones: the mean of the others.
      const int32_t cut = to_int(0.85 * M);
      if (cut > 0) {
        int64_t m = 0, sum = 0;
        for (int32_t v = 0; v < cut && v < range; ++v) {
          m += word_gaps.pile_count(v);
          sum += int64_t(word_gaps.pile_count(v)) * v;
        }
        // Accepted only if the cut drops at most one gap and leaves at least four; otherwise the
        // plain mean stands.
        if (n - m <= 1 && m > 3) mw = static_cast<double>(sum) / m;
      }
    }
  }

  // Letters of words of more than one blob.
  int64_t j = 0, kk = 0, inner_sum = 0;
  double sum_h = 0, sum_w = 0, sum_size = 0;
  int32_t H = 0, W = 0;
  for_each_element<WERD>(row->words, [&](WERD* w) {
    if (w->blobs.length() < 2) return;
    bool have = false;
    int32_t right = 0;
    for_each_element<SLINK>(w->blobs, [&](SLINK* blob) {
      BOX16 b = blob_box(w, blob);
      int32_t h = box_height(b), wd = box_width(b);
      ++j;
      sum_h += h;
      sum_w += wd;
      sum_size += h > wd ? h : wd;
      if (h > H) H = h;
      if (wd > W) W = wd;
      if (have) {
        inner_gaps.add(b.left - right, 1);
        inner_sum += b.left - right;
        ++kk;
      }
      right = b.right;
      have = true;
    });
  });
  // Without a word of two or more blobs there is no letter gap to measure against, so the row is
  // left as it is.
  if (j == 0 || kk == 0) return 1;
  // Whole-number division: a mean letter gap below 1 becomes 0, which rules out splits and joins
  // alike.
  const int32_t mi = static_cast<int32_t>(inner_sum / kk);
  const float mh = static_cast<float>(sum_h / j), mwd = static_cast<float>(sum_w / j);
  const float md = static_cast<float>(sum_size / j);

  if (mi > 0 && (n == 1 || (n >= 2 && mw > 3.0 * mi))) {
    if (inner_gaps.max_bucket() > 3 * mi) {
      // The split limit is the largest of four values. Mean letter gap 2, H 30, W 24, k 2.5 and s
      // 9 give 6, 6, 7.5 and 9, so a gap of 9 or more splits.
      double T = 3.0 * mi;
      double quarter = 0.25 * (H < W ? H : W);
      if (quarter > T) T = quarter;
      if (3.0 * k > T) T = 3.0 * k;
      if (s > T) T = s;
      // A split word's second part is scanned next, so a word may split
      // several times.
      SLINK_ITERATOR it(&row->words);
      for (;;) {
        WERD* w = static_cast<WERD*>(it.data());
        int32_t index = 0, at = -1, right = 0;
        for_each_element<SLINK>(w->blobs, [&](SLINK* blob) {
          BOX16 b = blob_box(w, blob);
          if (index > 0 && at < 0 && b.left - right >= T) at = index;
          right = b.right;
          ++index;
        });
        if (at > 0) {
          status = split_word_at(&it, at);
          if (status != 1) return status;
          continue;
        }
        if (it.at_last()) break;
        it.forward();
      }
    }
    if (n >= 1 && word_gaps.min_bucket() < 3 * mi) {
      // The bias narrows the join limit when letters stand very close. With mh 24 and k 5, mi 2
      // gives bias 2 and joins only gaps below 4; mi 3 gives bias 1 and a limit of 8.
      int32_t bias = 0;
      if (n > 1 && 3.0 * mi < mw) {
        if (mi < mh / 6 && mi < 0.5 * k)
          bias = 2;
        else if (mi < mh / 3)
          bias = mi < 2 * k / 3 ? 1 : 0;
      }
      // Near 1 when the letters are of about equal height, as in capitals or digits; such rows are
      // allowed wider joins.
      const float uni = H > 0 ? mh / H : 0.0f;
      // Rows of two words give 0.5, rows of ten give 0.9. The fewer words a row holds, the wider
      // the gaps the limits below let join.
      const double r = block_word_count > 0 ? static_cast<double>(block_gap_count) / block_word_count : 0.0;
      SLINK_ITERATOR it(&row->words);
      WERD* P = static_cast<WERD*>(it.data());
      BOX16 pbox = P->bounding_box();
      while (!it.at_last()) {
        WERD* R = static_cast<WERD*>(it.forward());
        BOX16 rbox = R->bounding_box();
        const int32_t g = rbox.left - pbox.right;
        bool join = ((md / 3 - 0.08 > g) || (uni > 0.87 && g < 0.5 * md)) && 3 * mi > bias + g;
        if (join) {
          bool eligible, accepted;
          if (r < 0.5) {
            eligible = g < 2.3 * k || (uni > 0.87 && g < 2.7 * k);
            accepted = g < 0.9 * s || (uni > 0.87 && g < 1.2 * s);
          } else {
            eligible = g < 2.0 * k || (r == 0.5 && uni > 0.87 && g < 2.7 * k);
            accepted = (r < 0.6 && g < 0.75 * s) || (r >= 0.6 && g < 2.0 * s / 3) ||
                       (uni > 0.87 && r <= 0.5 && g < 1.2 * s);
          }
          join = eligible && accepted;
        }
        if (join) {
          // The right-hand word must be of letter size, which keeps small marks such as hyphens
          // apart. A narrow one passes only as a single blob of more than mean height at a closer
          // gap.
          const int32_t h = box_height(rbox), wd = box_width(rbox);
          join = !rbox.null_box() && h > 0.66 * mh &&
                 (wd > 0.66 * mwd || (h > mh && R->blobs.length() == 1 && g < 2.0 * s / 3));
        }
        if (join) {
          const int32_t pn = P->blobs.length(), rn = R->blobs.length();
          if (pn >= 7 && rn >= 7 && pn + rn >= 16 && block_pr_space(block) > 0 && block_pr_nonspace(block) > 0 &&
              block_pr_space(block) < g - 1)
            join = false;
        }
        // Words of different blob kinds cannot share a blob list.
        if (join && P->polygonal() != R->polygonal()) join = false;
        if (!join) {
          P = R;
          pbox = rbox;
          continue;
        }
        // R leaves the list before it is destroyed, and its last-in-row flag is carried over
        // first. P stays current with a grown box, so it can take in further words.
        it.extract();
        P->join_on(R);
        if (R->flag(W_LAST_IN_ROW)) P->set_flag(W_LAST_IN_ROW, true);
        WERD::destroyer(R);
        pbox += rbox;
      }
    }
  }
  // Even the narrowest word gap exceeds three letter gaps, so no space in the row is doubtful:
  // with mi 3 it must be 10 or more.
  if (mi >= 2 && n >= 1 && word_gaps.min_bucket() > 3 * mi)
    for_each_element<WERD>(row->words, [](WERD* w) { w->set_flag(W_FUZZY_NON_SPACE, false); });
  return 1;
}
