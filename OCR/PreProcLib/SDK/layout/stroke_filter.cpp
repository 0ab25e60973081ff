/*
 * Estimates a stroke width for each blob, averages size and stroke over plausible blobs, and uses
 * those means to take oversized and thin blobs out of the block's lists. The estimates are stored
 * in the blobs first, because measure_blob_strokes reads them from there and copies them into an
 * array. That array is matched to blobs purely by visit order, so nothing may add, remove or
 * reorder blobs between measuring and filtering. The scale handed back is 1 unless the mean size
 * ratio reaches 9.
 */
#include "layout/stroke_filter.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "layout/layout_bands.h"
#include "layout/layout_blobs.h"
#include "layout/picture_blobs.h"

namespace {

struct BLOB_SIZE {
  int32_t w, h, m;
  bool empty;
};

// Size over stroke; a blob without stroke counts as far too large.
float size_ratio(float size, float stroke) { return stroke > 0 ? size / stroke : (size > 0 ? INFINITY : 0.0f); }

// An empty box gives zero sides with empty set, so that later tests can tell it from a real blob
// of no size.
BLOB_SIZE blob_size(const BLOBNBOX* b) {
  BLOB_SIZE s{0, 0, 0, b->box.null_box()};
  if (!s.empty) {
    s.w = static_cast<int16_t>(b->box.right - b->box.left);
    s.h = static_cast<int16_t>(b->box.top - b->box.bottom);
    s.m = s.w > s.h ? s.w : s.h;
  }
  return s;
}

int32_t count_blobs(TO_TEXT_BLOCK* block, bool all_lists) {
  int32_t n = 0;
  for_each_layout_blob(block, all_lists, [&](BLOBNBOX*, int) { ++n; });
  return n;
}

// |2 x area / perimeter| from the outline measures, 1 without outlines.
float stroke_from(const BLOB_OUTLINE_MEASURE& m) {
  if (!m.has_outlines) return 1.0f;
  if (m.perimeter == 0) return 0.0f;
  // For a long bar this comes close to its thickness: 40 by 4 gives 2 x 160 / 88, about 3.6. The
  // absolute value makes the sign of the area irrelevant.
  return static_cast<float>(fabs(2.0 * static_cast<double>(m.area) / static_cast<double>(m.perimeter)));
}

BLOB_OUTLINE_MEASURE measure_outlines(const BLOBNBOX* b) {
  BLOB_OUTLINE_MEASURE m{b, 0, 0, b->outline_blob != nullptr};
  if (m.has_outlines) {
    m.area = b->outline_blob->area();
    m.perimeter = b->outline_blob->perimeter();
  }
  return m;
}

// Every blob's stroke estimate (a walk of its outlines, pure for each
// blob): in bands where the page is large enough, else in one walk. In
// bands the outline measures are kept, in visit order, for the caller
// (null otherwise or when memory ran short).
BLOB_OUTLINE_MEASURE* estimate_blob_strokes(const sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists,
                                            int32_t* kept) {
  *kept = 0;
  const int32_t n = count_blobs(block, all_lists);
  const int32_t bands = layout_band_count(instance, n);
  BLOB_OUTLINE_MEASURE* measures =
      bands > 1 ? static_cast<BLOB_OUTLINE_MEASURE*>(malloc(sizeof(BLOB_OUTLINE_MEASURE) * static_cast<size_t>(n)))
                : nullptr;
  if (measures) {
    int32_t k = 0;
    // The blob pointers are laid out in visit order first, because a band is a range of indexes
    // and cannot start in the middle of a linked list.
    for_each_layout_blob(block, all_lists, [&](BLOBNBOX* b, int) { measures[k++].blob = b; });
    try {
      // Each band writes its own range of entries and the blobs named there, so bands share no
      // data as long as a blob is listed once.
      layout_in_bands(n, bands, [=](int32_t, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
          measures[i] = measure_outlines(measures[i].blob);
          const_cast<BLOBNBOX*>(measures[i].blob)->stroke_width = stroke_from(measures[i]);
        }
      });
      *kept = n;
      return measures;
    } catch (const std::bad_alloc&) {
      // No band could start: the one walk below does them all.
    }
    free(measures);
  }
  for_each_layout_blob(block, all_lists, [](BLOBNBOX* b, int) { b->stroke_width = blob_stroke_estimate(b); });
  return nullptr;
}

// The filter proper, once every blob has its stroke estimate.
int filter_after_estimates(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* scale,
                           SLINK_LIST* moved);

}  // namespace

float blob_stroke_estimate(const BLOBNBOX* blob) { return stroke_from(measure_outlines(blob)); }

// Expects stroke_width to be filled in already. Up to count strokes go to widths, for accepted and
// rejected blobs alike, since the filter looks them up by position. If no blob is accepted both
// means are 0.
int measure_blob_strokes(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* widths, int32_t count,
                         bool ignore_content_box, float* mean_ratio, float* mean_stroke) {
  const BOX16& content = instance->page_content_box;
  BOX16 inner = content;
  if (!content.null_box()) {
    // The margin is 5 percent of each dimension but at most 150: a width of 2000 gives 100, one of
    // 4000 gives 150 rather than 200.
    double dx = 0.05 * (content.right - content.left), dy = 0.05 * (content.top - content.bottom);
    if (dx > 150) dx = 150;
    if (dy > 150) dy = 150;
    inner = BOX16(static_cast<int16_t>(content.left + dx), static_cast<int16_t>(content.bottom + dy),
                  static_cast<int16_t>(content.right - dx), static_cast<int16_t>(content.top - dy));
  }
  const bool module = instance->recognition_module_type != 0;
  float ratio_sum = 0, stroke_sum = 0, class_sum[4] = {};
  int32_t accepted = 0, class_count[4] = {};
  int32_t k = 0;
  const int classes = all_lists ? 4 : 2;
  for_each_layout_blob(block, all_lists, [&](BLOBNBOX* b, int cls) {
    float s = b->stroke_width;
    if (k < count) widths[k] = s;
    ++k;
    const BOX16& bx = b->box;
    // Blobs that do not touch the inner box are left out of the means, so marks along the page
    // edge have no say. Without a module the first list is exempt from this.
    bool candidate = ignore_content_box || (cls == 0 && !module) ||
                     (bx.right >= inner.left && bx.left <= inner.right && bx.top >= inner.bottom &&
                      bx.bottom <= inner.top);
    if (!candidate) return;
    BLOB_SIZE z = blob_size(b);
    float size = static_cast<float>(module ? z.h : z.m);
    float ratio = size_ratio(size, s);
    bool ok;
    // With a module, blobs that fail the plain ratio test must fit limits for their stroke: at
    // stroke 3 a height of 15 and a width over 9, at stroke 12 a height over 24 and a width over
    // 18.
    if (!module || (s > 5 && ratio > 5))
      ok = ratio > 5;
    else
      ok = (s <= 5 && z.h >= (8 - s) * s && z.w > 3 * s) || (s >= 12 && z.h > 2 * s && z.w > 1.5f * s) ||
           (s >= 7 && z.h > 2.5f * s && z.w > 2 * s);
    if (!ok) return;
    ratio_sum += ratio;
    class_sum[cls] += ratio;
    stroke_sum += s;
    ++accepted;
    ++class_count[cls];
  });
  float r = 0, st = 0;
  if (accepted > 0) {
    r = ratio_sum / accepted;
    st = stroke_sum / accepted;
    float deviation[4] = {}, d = 0;
    int32_t n = 0;
    for (int c = 0; c < classes; ++c) {
      if (!class_count[c]) continue;
      deviation[c] = fabsf(class_sum[c] / class_count[c] - r);
      d += deviation[c] * class_count[c];
      n += class_count[c];
    }
    // Drops lists whose mean ratio is off by more than twice the weighted average deviation. With
    // 100 blobs at 10 and 2 at 112 the mean is 12, the deviations are 2 and 100, and the limit is
    // about 7.8, so the second list goes and the mean returns to 10.
    if (n && module) {
      float kept_sum = 0;
      int32_t kept = 0;
      for (int c = 0; c < classes; ++c)
        if (class_count[c] && deviation[c] <= 2 * d / n) {
          kept_sum += class_sum[c];  // class mean x class count
          kept += class_count[c];
        }
      if (kept) r = kept_sum / kept;
    }
  }
  *mean_ratio = r;
  if (mean_stroke) *mean_stroke = st;
  return 1;
}

int measure_blob_strokes_twice(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* widths,
                               int32_t count, float* mean_ratio, float* mean_stroke) {
  int status = measure_blob_strokes(instance, block, all_lists, widths, count, false, mean_ratio, mean_stroke);
  // Without a mean_stroke pointer the ratio is measured again over blobs anywhere on the page, and
  // that second value is the one returned.
  if (status == 1 && !mean_stroke)
    status = measure_blob_strokes(instance, block, all_lists, widths, count, true, mean_ratio, mean_stroke);
  return status;
}

int filter_blobs_by_stroke_width(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* scale,
                                 SLINK_LIST* moved) {
  return filter_blobs_by_stroke_width_measured(instance, block, all_lists, scale, moved, nullptr, nullptr);
}

// The two output pointers must be given together or not at all. On success the caller owns the
// array and releases it with free; on failure it is released here. It is filled before filtering,
// so it also covers blobs the filter then moves out or destroys.
int filter_blobs_by_stroke_width_measured(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* scale,
                                          SLINK_LIST* moved, BLOB_OUTLINE_MEASURE** measures,
                                          int32_t* measure_count) {
  if (measures) *measures = nullptr;
  if (measure_count) *measure_count = 0;
  if (!instance || !block || !scale || !moved || !measures != !measure_count) return -13;
  *scale = 1.0f;
  int32_t kept = 0;
  BLOB_OUTLINE_MEASURE* taken = estimate_blob_strokes(instance, block, all_lists, &kept);
  if (measures) {
    *measures = taken;
    *measure_count = kept;
  } else {
    free(taken);
  }
  const int status = filter_after_estimates(instance, block, all_lists, scale, moved);
  if (status != 1 && measures) {
    free(*measures);
    *measures = nullptr;
    *measure_count = 0;
  }
  return status;
}

namespace {

int filter_after_estimates(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* scale,
                           SLINK_LIST* moved) {
  if (instance->recognition_module_type != 0) {
    int status = remove_picture_blobs(instance, block);
    if (status != 1) return status;
  }
  // Counted after the picture blobs are gone, so that the array matches the lists walked below.
  int32_t n = count_blobs(block, all_lists);
  if (n == 0) return 1;
  float* widths = static_cast<float*>(malloc(sizeof(float) * n));
  if (!widths) return 2;
  float r = 0, s_mean = 0;
  measure_blob_strokes(instance, block, all_lists, widths, n, false, &r, &s_mean);
  // No usable blob was found. Leaving here also avoids the divisions by s_mean further down.
  if (s_mean == 0) {
    free(widths);
    return 1;
  }
  // A mean ratio of 16 gives 2, which doubles the size a blob may have before it counts as
  // oversized: at stroke 3 the limit moves from 105 to 210.
  const float factor = r >= 9 ? r * 0.125f : 1.0f;
  const float half = s_mean * 0.5f;
  // With this setting on, thin blobs stay in the lists; consolidate_regions_by_stroke reads the
  // same setting when it decides whether to discard whole regions of specks.
  const bool keep_specks = instance->layout_discard_isolated_specks != 0;
  // Moved blobs keep their visit order: the first goes right after the
  // list's first element, each later one after the one moved before it.
  SLINK* moved_tail = nullptr;
  // Moving A and then B into a list P, Q gives P, A, B, Q. The list is circular, so last must
  // follow when the insertion point was the last element.
  auto move_out = [&](BLOBNBOX* b) {
    if (moved->is_empty()) {
      moved->append_element(b);
    } else {
      SLINK* after = moved_tail ? moved_tail : moved->last->next;
      b->next = after->next;
      after->next = b;
      if (moved->last == after) moved->last = b;
    }
    moved_tail = b;
  };
  // Runs on across all lists. Each callback must advance it exactly once, before any return, or
  // the later blobs would be judged by another blob's stroke.
  int32_t k = 0;
  BLOBNBOX_LIST* lists[4];
  int count = layout_blob_lists(block, all_lists, lists);
  for (int i = 0; i < 2; ++i)
    filter_blob_list(lists[i], [&](BLOBNBOX* b) {
      float s = widths[k++];
      BLOB_SIZE z = blob_size(b);
      bool oversized = size_ratio(static_cast<float>(z.m), factor * s) > 35;
      // Spares a wide blob of ordinary stroke: with a mean of 4, a blob 700 by 20 with stroke 5 is
      // oversized at factor 1 but stays, as 20 / 4 is above 4.
      bool excused = fabsf(s - s_mean) / s_mean < 0.5f && !z.empty && z.h < z.w && z.h / s_mean > 4;
      if (oversized && !excused) {
        move_out(b);
        return false;
      }
      int32_t lo = z.h < z.w ? z.h : z.w;
      // With a mean of 4, a 12 by 3 blob of stroke 1.5 is destroyed: its stroke is under 2, its
      // sides differ by more than 4 and its short side is below 20.
      if (!keep_specks && s < half && !z.empty && abs(z.h - z.w) > s_mean && lo / s_mean < 5) {
        destroy_layout_blob(b);
        return false;
      }
      return true;
    });
  // The remaining lists are treated more strictly: oversized blobs are destroyed instead of moved,
  // wide ones are not spared, and thin ones go whatever their short side.
  for (int i = 2; i < count; ++i)
    filter_blob_list(lists[i], [&](BLOBNBOX* b) {
      float s = widths[k++];
      BLOB_SIZE z = blob_size(b);
      if (size_ratio(static_cast<float>(z.m), factor * s) > 35 || (!keep_specks && s < half && !z.empty && abs(z.h - z.w) > s_mean)) {
        destroy_layout_blob(b);
        return false;
      }
      return true;
    });
  free(widths);
  *scale = factor;
  return 1;
}

}  // namespace
