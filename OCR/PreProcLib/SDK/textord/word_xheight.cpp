/*
 * Estimates a word's x-height, ascender rise and descender drop from how far its blobs reach above
 * and below a fitted line. estimate_word_xheight may first group runs of small repeated marks, so
 * that a row of dots counts once, then collects blob tops in two histograms and passes them to
 * find_x_height. The descender search comes last, as it needs the x-height and the evidence found.
 * Results go into the WORD_LINE_FIT, whose line or spline must be set beforehand.
 */
#include "textord/word_xheight.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "textord/box_measures.h"
#include "textord/row_statistics.h"
#include "vkstatus.h"

using box_measures::box_height;
using box_measures::box_width;

namespace {

float centre_x(const BOX16& b) { return (b.left + b.right) * 0.5f; }

// Gives the word's blobs as an array for access by index. Returns the count, 0 with a null array
// for an empty word, or -1 when memory runs out. The caller frees the array but not the blobs,
// which still belong to the word.
int32_t word_blobs(const WERD* word, const C_BLOB*** out) {
  int32_t n = word->blobs.length();
  *out = nullptr;
  if (n == 0) return 0;
  *out = static_cast<const C_BLOB**>(malloc(sizeof(C_BLOB*) * static_cast<size_t>(n)));
  if (!*out) return -1;
  int32_t i = 0;
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) { (*out)[i++] = b; });
  return n;
}

// Owns one polygonal copy of a blob for the length of a scope, so early returns release it. Call
// make once per object: a second call would overwrite the pointer and lose the first copy.
struct TEMP_SHAPE {
  POLY_BLOB* blob = nullptr;
  ~TEMP_SHAPE() { POLY_BLOB::destroyer(blob); }
  int make(const C_BLOB* from, float x_height) {
    blob = new (std::nothrow) POLY_BLOB;
    if (!blob) return ENGINE_NO_MEMORY;
    return blob->from_c_blob(from, x_height);
  }
};

// Blob top heights (nearest integer) into T, and into U for floating blobs;
// with check_range false every counted blob goes in, clamped by the histograms.
void walk_heights(sdk_instance* instance, const C_BLOB* const* blobs, int32_t n, const WORD_LINE_FIT* fit,
                  int32_t low, int32_t high, HISTOGRAM* tops, HISTOGRAM* floating_tops, float gradient,
                  const int32_t* groups, int32_t group_count, bool check_range) {
  const sdk_engine* e = instance->engine;
  for (int32_t i = 0; i < n;) {
    BOX16 box = blobs[i]->bounding_box();
    float x = centre_x(box);
    // Heights are taken at the blob's centre, from the spline or from the straight line with the
    // caller's gradient, so a sloping word does not smear its tops.
    float base = e->heights_from_baseline_spline ? static_cast<float>(fit->spline.y(static_cast<double>(x)))
                                                 : x * gradient + fit->line_intercept;
    float h = box.top - base;
    if (!check_range || (low <= h && h <= high)) {
      int32_t v = static_cast<int32_t>(floorf(h + 0.5f));
      tops->add(v, 1);
      // A blob that fills little of the height under its top floats above the line, as an
      // apostrophe does: 5 tall with its top at 20 gives 0.25. The zero test guards the division.
      if (h != 0 && static_cast<float>(box_height(box)) / h < e->floating_height_ratio) floating_tops->add(v, 1);
    }
    // Blobs sharing a non-zero group are one run. Its first blob has been counted and the rest are
    // skipped, so five dots add one top and not five.
    int32_t group = group_count >= 1 && groups ? groups[i] : 0;
    ++i;
    if (group != 0)
      while (i < n && groups[i] == group) ++i;
  }
}

}  // namespace

// Finds runs of small blobs alike in width, spacing and shape. Run numbers start at 1 and blobs
// outside a run are not written, so groups must arrive zeroed with room for each blob. z is the
// x-height guess that decides what is small.
int mark_word_repeated_runs(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, void* recogniser,
                            int32_t* groups, int32_t* group_count, float z) {
  if (!instance || !instance->engine || !word || !fit || !groups || !group_count || word->polygonal())
    return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  *group_count = 0;
  const C_BLOB** blobs = nullptr;
  int32_t n = word_blobs(word, &blobs);
  if (n < 0) return ENGINE_NO_MEMORY;
  if (n == 0) return 1;
  TEXT_ROW* row = new (std::nothrow) TEXT_ROW;
  // Later exits go through here so that the temporary row and the blob array are released on
  // errors too.
  auto finish = [&](int status) {
    if (row) TEXT_ROW::destroyer(row);
    free(blobs);
    return status;
  };
  if (!row) return finish(ENGINE_NO_MEMORY);
  // The shape comparison wants a row for each blob. This one is made up from the word's fit, and
  // both blobs use it.
  int status = row->init_from_baseline(fit->spline, static_cast<int16_t>(ceil(z * e->repeat_kern_fraction)),
                                       static_cast<int16_t>(floor(z * e->repeat_space_fraction)), z,
                                       fit->ascender_rise, fit->descender_drop);
  if (status != 1) return finish(status);
  auto is_small = [&](const BOX16& box) { return 2.0f * static_cast<float>(box_height(box)) < z; };
  int32_t runs = 0;
  for (int32_t i = 0; i < n;) {
    BOX16 own = blobs[i]->bounding_box();
    if (!is_small(own)) {
      // A blob at least half of z tall joins no run; it gets a number of its own only if runs of
      // one are allowed.
      if (e->min_repeat_run <= 1) groups[i] = ++runs;
      ++i;
      continue;
    }
    TEMP_SHAPE first;
    status = first.make(blobs[i], z);
    if (status != 1) return finish(status);
    int32_t matched = 1;
    if (e->repeat_match_limit > 0 && i + 1 < n) {
      int32_t gap0 = 0, w0 = box_width(own), tolerance = 0;
      BOX16 last = own;
      for (int32_t j = i + 1; j < n; ++j) {
        BOX16 q = blobs[j]->bounding_box();
        if (!is_small(q)) break;
        // The first neighbour sets the reference gap and the tolerance for the whole run. With gap
        // 6, width 4 and a factor of 0.25 the tolerance would be 1, and is raised to 3.
        if (j == i + 1) {
          gap0 = q.left - own.right;
          tolerance = static_cast<int32_t>((gap0 > w0 ? gap0 : w0) * e->repeat_spacing_tolerance);
          if (tolerance < 3) tolerance = 3;
        }
        int32_t w = box_width(q), gap = q.left - last.right;
        // Widths and gaps are compared with the first pair and not with the previous one, so small
        // differences cannot add up along the run.
        if (w < w0 - tolerance || w > w0 + tolerance || gap < gap0 - tolerance || gap > gap0 + tolerance) break;
        float rating = 0;
        // Without a comparison function the rating stays 0, below the limit, and width and spacing
        // alone decide. A lower rating means a closer match.
        if (instance->compare_blobs) {
          TEMP_SHAPE other;
          status = other.make(blobs[j], z);
          if (status != 1) return finish(status);
          status = instance->compare_blobs(recogniser, instance, first.blob, row, other.blob, row, &rating);
          if (status != 1) return finish(status);
        }
        if (rating >= e->repeat_match_limit) break;
        ++matched;
        last = q;
        if (i + matched >= n) break;
      }
    }
    // A run that is too short advances by one blob only, so a longer run may still begin at the
    // next.
    if (matched >= e->min_repeat_run) {
      ++runs;
      for (int32_t k = 0; k < matched; ++k) groups[i + k] = runs;
      i += matched;
    } else {
      ++i;
    }
  }
  *group_count = runs;
  return finish(1);
}

void fill_word_height_histograms(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, int32_t low,
                                 int32_t high, HISTOGRAM* tops, HISTOGRAM* floating_tops, float gradient,
                                 const int32_t* groups, int32_t group_count) {
  if (!instance || !instance->engine || !word || !fit || !tops || !floating_tops || word->polygonal()) return;
  const C_BLOB** blobs = nullptr;
  int32_t n = word_blobs(word, &blobs);
  // Covers an empty word and a failed allocation alike, leaving the histograms as they were. The
  // caller notices the empty result and reports lack of memory on its own attempt.
  if (n <= 0) return;
  walk_heights(instance, blobs, n, fit, low, high, tops, floating_tops, gradient, groups, group_count, true);
  free(blobs);
}

int find_word_descender_drop(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, int32_t evidence,
                             HISTOGRAM* tops, int32_t* drop, float gradient) {
  if (!instance || !instance->engine || !word || !fit || !tops || !drop) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  const float x = fit->x_height;
  int32_t lo = tops->min_bucket();
  // Counts only tops high enough above the x-height to be ascenders. At x-height 20 and a ratio of
  // 1.3 the count starts at 26.
  if (x > 0 && lo / x < e->uniform_height_ratio) lo = static_cast<int32_t>(floor(x * e->uniform_height_ratio + 0.5));
  int32_t hi = tops->max_bucket();
  if (x > 0 && hi / x > e->max_ascender_ratio) hi = static_cast<int32_t>(floor(x * e->max_ascender_ratio));
  int64_t ascenders = 0;
  for (int32_t v = lo; v <= hi; ++v) ascenders += tops->pile_count(v);
  int32_t dlo = static_cast<int32_t>(floor(x * e->min_descender_fraction + 0.5));
  int32_t dhi = static_cast<int32_t>(floor(x * e->max_descender_fraction));
  HISTOGRAM depths;
  int status = depths.init(dlo, dhi + 1);
  if (status != 1) return status;
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) {
    BOX16 box = b->bounding_box();
    // Positive when the blob reaches below the line. This uses the straight line even where tops
    // were measured from the spline.
    float depth = (centre_x(box) * gradient + fit->line_intercept) - box.bottom;
    if (dlo <= depth && depth <= dhi) depths.add(static_cast<int32_t>(floorf(depth + 0.5f)), 1);
  });
  int32_t m = depths.mode();
  int32_t w = depths.pile_count(m);
  // The most common depth is accepted if its count plus the ascenders reaches a share of the
  // evidence. With evidence 10 and a share of 0.25, two ascenders and one blob 5 deep make 3
  // against 2.5, so the drop is -5. Without any depth it is 0.
  float fraction = static_cast<float>(e->descender_evidence_fraction + e->ascender_peak_fraction);
  *drop = fraction * static_cast<float>(evidence) <= static_cast<float>(ascenders + w) && w >= 1 ? -m : 0;
  return 1;
}

int estimate_word_xheight(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit, int32_t line_size, void* recogniser,
                          float gradient) {
  if (!instance || !instance->engine || !word || !fit || word->polygonal()) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  int32_t n = word->blobs.length();
  // At least one element, since calloc of zero bytes may return null, which would pass for lack of
  // memory.
  int32_t* groups = static_cast<int32_t*>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(int32_t)));
  if (!groups) return ENGINE_NO_MEMORY;
  int32_t group_count = 0;
  // Runs are sought only for this index. For others the groups stay zero and each blob counts by
  // itself.
  if (fit->fit_index == -1) {
    int status = mark_word_repeated_runs(instance, word, fit, recogniser, groups, &group_count,
                                         static_cast<float>(line_size) * static_cast<float>(e->xheight_fraction));
    if (status != 1) {
      free(groups);
      return status;
    }
  }
  int32_t low = static_cast<int32_t>(floor(line_size * e->xheight_floor_fraction));
  if (low < e->min_xheight) low = e->min_xheight;
  int32_t high = static_cast<int32_t>(line_size * 3.0);
  HISTOGRAM tops, floating_tops;
  int status = tops.init(low, high + 1);
  if (status == 1) status = floating_tops.init(low, high + 1);
  if (status != 1) {
    free(groups);
    return status;
  }
  fill_word_height_histograms(instance, word, fit, low, high, &tops, &floating_tops, gradient, groups, group_count);
  // No top fell within the range, so a second walk takes them regardless of height, giving
  // find_x_height something to work on.
  if (tops.total() == 0 && n > 0) {
    const C_BLOB** blobs = nullptr;
    if (word_blobs(word, &blobs) < 0) {
      free(groups);
      return ENGINE_NO_MEMORY;
    }
    walk_heights(instance, blobs, n, fit, low, high, &tops, &floating_tops, gradient, groups, group_count, false);
    free(blobs);
  }
  free(groups);
  fit->x_height = 0;
  fit->ascender_rise = 0;
  // Passed through an int because the field is a single byte while find_x_height writes through an
  // int32_t pointer.
  int32_t confident = fit->x_height_confident;
  fit->x_height_evidence =
      find_x_height(instance, &tops, &floating_tops, low, high, nullptr, 0, &fit->x_height, &fit->ascender_rise,
                    &confident);
  fit->x_height_confident = static_cast<uint8_t>(confident);
  fit->descender_drop = 0;
  // Descender depths are judged as fractions of the x-height, so without one the drop stays 0.
  if (fit->x_height > 0) {
    int32_t drop = 0;
    status = find_word_descender_drop(instance, word, fit, fit->x_height_evidence, &tops, &drop, gradient);
    if (status != 1) return status;
    fit->descender_drop = static_cast<float>(drop);
  }
  return 1;
}
