/*
 * Fits lines to a single word from the boxes of its blobs. A line size is taken from height
 * quantiles and a straight baseline from the blob bottoms; the spline fit then starts from that
 * line, looks for stretches where the bottoms leave it, and builds one or more segments. The
 * straight fit must therefore have filled the line set before the spline fit reads its extent and
 * line size. Work arrays are malloc'd and freed on each way out.
 */
#include "textord/word_line_fits.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/line_fitters.h"
#include "ccstruct/statistics.h"
#include "textord/box_measures.h"
#include "textord/sorted_floats.h"
#include "vkstatus.h"

using box_measures::box_height;
using box_measures::box_width;

namespace {

// Upper bound of the height histogram, which keeps its size small however tall a blob is.
constexpr int32_t kHeightLimit = 600;

// Keeps the half: edges 3 and 8 give 5.5.
float centre_x(const BOX16& b) { return (b.left + b.right) * 0.5f; }

// The word's blobs in list order, in a malloc'd array (null when empty).
const C_BLOB** blob_array(const SLINK_LIST& list, int32_t* count, bool* no_memory) {
  *count = list.length();
  *no_memory = false;
  // Null without no_memory means an empty word, so callers test the flag before the count.
  if (*count == 0) return nullptr;
  // The caller frees the array; the blobs still belong to the list.
  const C_BLOB** blobs = static_cast<const C_BLOB**>(malloc(sizeof(C_BLOB*) * static_cast<size_t>(*count)));
  if (!blobs) {
    *no_memory = true;
    return nullptr;
  }
  int32_t i = 0;
  for_each_element<C_BLOB>(list, [&](C_BLOB* b) { blobs[i++] = b; });
  return blobs;
}

}  // namespace

// Works in two passes: a first quantile s0 gives a rough size, then blobs of a plausible size
// around it give the final one.
int word_line_size(sdk_instance* instance, const SLINK_LIST* blobs, float* line_size) {
  if (!instance || !instance->engine || !blobs || !line_size) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  // Buckets up to the tallest blob only: no height then reaches the clamped
  // last bucket, so every count and quantile is that of the full range.
  int32_t tallest = 0;
  for_each_element<C_BLOB>(*blobs, [&](C_BLOB* b) {
    int32_t h = box_height(b->bounding_box());
    if (h > tallest) tallest = h;
  });
  HISTOGRAM heights;
  // One bucket more than the tallest height, so a tallest blob of 40 gives a limit of 41, and a
  // list without any height still gets a range that is not empty.
  int status = heights.init(0, tallest < kHeightLimit ? tallest + 1 : kHeightLimit);
  if (status != 1) return status;
  for_each_element<C_BLOB>(*blobs, [&](C_BLOB* b) {
    BOX16 box = b->bounding_box();
    int32_t w = box_width(box), h = box_height(box);
    // Leaves out specks and nearly solid blobs such as bars, whose heights say little about the
    // letters.
    if (h >= e->min_blob_height && b->area() < e->solid_area_fraction * w * h) heights.add(h, 1);
  });
  float s0 = heights.ile(static_cast<float>(e->row_size_quantile));
  // The tallest height accepted around s0. With fractions 0.25 (descender), 0.5 (x-height) and
  // 0.25 (ascender) and s0 = 20 this is 1.25 * 20 / 0.5 = 50, and min_h is 10.
  float max_h = static_cast<float>(
      ceil((e->descender_fraction + e->xheight_fraction + 2 * e->ascender_fraction) * s0 / e->xheight_fraction));
  float min_h = floorf(0.5f * s0);
  float max_w = static_cast<float>(ceil(s0 * e->max_width_factor));
  heights.clear();
  for_each_element<C_BLOB>(*blobs, [&](C_BLOB* b) {
    BOX16 box = b->bounding_box();
    int32_t w = box_width(box), h = box_height(box);
    if (h >= min_h && h <= max_h && w <= max_w) heights.add(h, 1);
  });
  // Scales a tall letter's height down to an x-height: with the fractions above the ratio is 2/3,
  // so a tall quantile of 30 gives 20.
  float ratio = static_cast<float>(e->xheight_fraction / (e->xheight_fraction + e->ascender_fraction));
  float s = heights.ile(static_cast<float>(e->tall_height_quantile)) * ratio;
  if (s < s0) s = s0;
  // Since s is at least s0, this means s0 was zero, and max_h and max_w with it. The pass below
  // then counts each blob that has a height or a width, including those the first pass refused.
  if (s == 0.0f) {
    heights.clear();
    for_each_element<C_BLOB>(*blobs, [&](C_BLOB* b) {
      BOX16 box = b->bounding_box();
      int32_t w = box_width(box), h = box_height(box);
      if (h > max_h || w > max_w) heights.add(h, 1);
    });
    s = heights.ile(static_cast<float>(e->row_size_quantile));
  }
  *line_size = s * static_cast<float>(e->row_size_factor);
  return 1;
}

// The gradient is given, so only the intercept is fitted. The size is computed before any set is
// written, so a failure leaves the word's line fits as they were.
int word_lms_line_fit(sdk_instance* instance, WERD* word, float gradient) {
  if (!instance || !word || word->polygonal()) return VK_ERR_INVALID_PARAMETER;
  const SLINK_LIST& blobs = word->blobs;
  int32_t n = blobs.length();
  MEDIAN_FIT fitter;
  // An empty word still gets room for one point, so init is never asked for zero.
  int status = fitter.init(n > 0 ? n : 1);
  if (status != 1) return status;
  for_each_element<C_BLOB>(blobs, [&](C_BLOB* b) {
    BOX16 box = b->bounding_box();
    fitter.add(centre_x(box), box.bottom);
  });
  float intercept = 0;
  fitter.constrained_fit(&intercept, gradient);
  // The error is read only after a fit has been made; otherwise the sets get 0.
  float error = fitter.fitted ? fitter.error : 0.0f;
  float size = 0;
  status = word_line_size(instance, &blobs, &size);
  if (status != 1) return status;
  for (int i = 0; i < 4; ++i) {
    WORD_LINE_FIT& fit = word->line_fits[i];
    fit.set_line(instance, n, gradient, intercept, error);
    fit.set_extent(gradient, intercept, error);
    fit.line_size = size;
  }
  return 1;
}

// Slides a window over the blobs and takes the median distance of their bottoms from the straight
// line. Where that median passes from near the line to above or below it, or back, a new segment
// starts. One odd blob, such as a descender, hardly moves a median and so starts no segment.
int find_word_baseline_breaks(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit,
                              int32_t* segment_count, int32_t* breaks, bool* bumpy) {
  if (!instance || !instance->engine || !word || !fit || !segment_count || !breaks || !bumpy || word->polygonal())
    return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  *segment_count = 1;
  *bumpy = false;
  int32_t n = 0;
  bool no_memory = false;
  const C_BLOB** blobs = blob_array(word->blobs, &n, &no_memory);
  if (no_memory) return ENGINE_NO_MEMORY;
  if (n == 0) {
    breaks[0] = breaks[1] = 0;
    return 1;
  }
  const float gradient = fit->extent[0], intercept = fit->extent[1];
  // Distance of a blob's bottom from the line at the blob's centre; positive means above the line.
  auto residual = [&](int32_t i) {
    BOX16 box = blobs[i]->bounding_box();
    return box.bottom - centre_x(box) * gradient - intercept;
  };
  breaks[0] = blobs[0]->bounding_box().left;
  const int32_t window = e->baseline_window, least = e->baseline_min_segment_blobs;
  // Too few blobs for a running median: the word stays one segment and is not bumpy.
  if (n <= window || n < least || window < 1) {
    breaks[1] = blobs[n - 1]->bounding_box().right;
    free(blobs);
    return 1;
  }
  SORTED_FLOATS sorted;
  for (int32_t i = 0; i < window; ++i) {
    // Values are stored under the blob's index, so that the oldest can later be removed by that
    // key.
    if (sorted.add(i, residual(i)) != 1) {
      free(blobs);
      return ENGINE_NO_MEMORY;
    }
  }
  const float bump = fit->line_size * static_cast<float>(e->baseline_bump_fraction);
  // The run counts blobs up to the middle of the window, not to its end, so it starts at half a
  // window.
  int32_t count = 1, run = window / 2, previous_sign = 0;
  for (int32_t i = window; i < n; ++i) {
    float m = sorted[static_cast<int8_t>(window / 2)];
    int32_t sign = m > bump ? 1 : m < -bump ? -1 : 0;
    if (sign != 0) *bumpy = true;
    // A change that comes too soon after the last break is dropped for good, because previous_sign
    // moves on below either way.
    if (sign != previous_sign && run > least) {
      // With a window of 5 and i = 8 the median covers blobs 3 to 7, and the break falls at the
      // left edge of blob 6.
      breaks[count++] = blobs[i - window / 2]->bounding_box().left;  // the trailing blob
      run = 0;
    }
    sorted.remove(i - window);
    if (sorted.add(i, residual(i)) != 1) {
      free(blobs);
      return ENGINE_NO_MEMORY;
    }
    ++run;
    previous_sign = sign;
  }
  // A last segment too short to stand gives its blobs to the one before.
  if (!(run > least || count == 1)) --count;
  // After the decrement this overwrites the start of the dropped segment: starts 10, 80, 140 with
  // a short last one and a right edge of 170 become 10, 80, 170.
  breaks[count] = blobs[n - 1]->bounding_box().right;
  *segment_count = count;
  free(blobs);
  return 1;
}

// Cuts the word into segments of equal blob count and fits a straight line to each. Unlike the
// break search it refuses an empty word, and its breaks do not depend on where the baseline bends.
int fit_word_baseline_segments(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit,
                               int32_t* segment_count, int32_t* breaks, double** coefficients) {
  if (!instance || !instance->engine || !word || !fit || !segment_count || !breaks || !coefficients ||
      word->polygonal())
    return VK_ERR_INVALID_PARAMETER;
  *coefficients = nullptr;
  int32_t n = 0;
  bool no_memory = false;
  const C_BLOB** blobs = blob_array(word->blobs, &n, &no_memory);
  if (no_memory) return ENGINE_NO_MEMORY;
  if (n == 0) return VK_ERR_INVALID_PARAMETER;
  // At least 1, which avoids a division by zero and keeps k at or below n, so k + 1 breaks fit the
  // caller's array.
  int32_t window = instance->engine->baseline_window > 0 ? instance->engine->baseline_window : 1;
  int32_t k = n / window;
  // 23 blobs and a window of 5 give k = 4 and per = 5; the 3 blobs left over go to the last
  // segment.
  int32_t per = k < 1 ? n : n / k;
  if (k < 1) k = 1;
  int32_t half = per / 2;
  double* out = static_cast<double*>(malloc(sizeof(double) * 3 * static_cast<size_t>(k)));
  MEDIAN_FIT fitter;
  if (!out || fitter.init(n) != 1) {
    free(out);
    free(blobs);
    return ENGINE_NO_MEMORY;
  }
  breaks[0] = blobs[0]->bounding_box().left;
  for (int32_t j = 1; j <= k; ++j) {
    // Each fit reaches half a segment into its neighbours, which keeps adjoining lines close to
    // each other. With per = 5, half = 2 and 23 blobs the ranges are 0-6, 2-11, 7-16 and 12-22.
    int32_t from = j == 1 ? 0 : (j - 2) * per + half;
    int32_t to = j == k ? n : j * per + half;
    if (to > n) to = n;
    fitter.clear();
    for (int32_t i = from; i < to; ++i) {
      BOX16 box = blobs[i]->bounding_box();
      fitter.add(centre_x(box), box.bottom);
    }
    float g = 0, c = 0;
    fitter.fit_limited(&g, &c, 10, 0.2f);
    // Three values per segment, for the square, linear and constant terms; a straight line has no
    // square term.
    out[3 * (j - 1)] = 0;
    out[3 * (j - 1) + 1] = g;
    out[3 * (j - 1) + 2] = c;
    int32_t at = j == k ? n - 2 : j * per - 1;
    if (at < 0) at = 0;
    breaks[j] = blobs[at]->bounding_box().left;
  }
  *segment_count = k;
  *coefficients = out;
  free(blobs);
  return 1;
}

// Takes one of three ways: the straight line itself when the word is not bumpy or the engine asks
// for it, a quadratic per segment found, or straight lines over equal segments.
int word_lms_spline_fit(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit) {
  if (!instance || !instance->engine || !word || !fit || word->polygonal()) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  int32_t n = word->blobs.length();
  int32_t* breaks = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n + 2)));
  double* coefficients = nullptr;
  // Frees both arrays on success and failure alike. In the last return the spline is built while
  // the argument is evaluated, so before the arrays go.
  auto finish = [&](int status) {
    free(breaks);
    free(coefficients);
    return status;
  };
  if (!breaks) return finish(ENGINE_NO_MEMORY);
  int32_t count = 1;
  bool bumpy = false;
  int status = find_word_baseline_breaks(instance, word, fit, &count, breaks, &bumpy);
  if (status != 1) return finish(status);
  const float gradient = fit->extent[0], intercept = fit->extent[1];
  if (!bumpy || e->refit_free_line || e->single_segment_baseline) {
    // Moves the word's right end down to the first segment's end; it has to be read before count
    // is reset.
    breaks[1] = breaks[count];
    count = 1;
    coefficients = static_cast<double*>(malloc(sizeof(double) * 3));
    if (!coefficients) return finish(ENGINE_NO_MEMORY);
    coefficients[0] = 0;
    coefficients[1] = gradient;
    coefficients[2] = intercept;
  } else if (e->quadratic_baseline_segments) {
    coefficients = static_cast<double*>(malloc(sizeof(double) * 3 * static_cast<size_t>(count)));
    MEDIAN_FIT fitter;
    if (!coefficients || fitter.init(n > 0 ? n : 1) != 1) return finish(ENGINE_NO_MEMORY);
    float limit = static_cast<float>(e->quadratic_x_limit_fraction) * fit->line_size;
    for (int32_t s = 0; s < count; ++s) {
      fitter.clear();
      for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) {
        BOX16 box = b->bounding_box();
        float x = centre_x(box);
        // Half open, so a blob centred on a break belongs to the segment on its right alone.
        if (x >= breaks[s] && x < breaks[s + 1]) fitter.add(x, box.bottom);
      });
      double a = 0;
      // Each segment's fit is handed the word's straight line as its starting values.
      float bq = gradient, c = intercept;
      fitter.fit_quadratic(&a, &bq, &c, limit);
      coefficients[3 * s] = a;
      coefficients[3 * s + 1] = bq;
      coefficients[3 * s + 2] = c;
    }
  } else {
    // Replaces the breaks found above by its own. An empty word does not get here, as it is never
    // bumpy.
    status = fit_word_baseline_segments(instance, word, fit, &count, breaks, &coefficients);
    if (status != 1) return finish(status);
  }
  return finish(fit->spline.build(count, breaks, coefficients));
}
