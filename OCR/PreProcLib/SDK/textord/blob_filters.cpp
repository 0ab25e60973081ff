/*
 * Moves a block's blobs between its own list and the instance's side lists, then sets the page's
 * size values from the blobs left in the block. Control runs top down through finish_block_blobs:
 * stale cached blobs go first, large solid rejects are counted, and the mode rules follow. Modes 1
 * and 4 end there, while mode 2 and the other modes go on to the statistics and the scaling. Only
 * the stale-blob step destroys blobs; the other steps relink them. A result of 1 means success,
 * also when there was nothing to measure.
 */
#include "textord/blob_filters.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/statistics.h"
#include "textord/box_measures.h"

namespace {

// Line length to reserve when the image reports no positive width.
constexpr int32_t kDefaultLineBytes = 12600;

C_BLOB* blob_of(SLINK* p) { return static_cast<C_BLOB*>(p); }
using box_measures::box_height;
using box_measures::box_width;

// Both sides must exceed their limits before the ink counts. The second ink test is the looser one
// only for big boxes: at 1000 by 1000 a quarter of the box is 250000, while 100 * (w + h) is
// 200000. At 200 by 300 the quarter, 15000, decides.
bool is_solid_reject(const C_BLOB* blob, int32_t height_limit, int32_t width_limit) {
  BOX16 b = blob->bounding_box();
  int32_t w = box_width(b), h = box_height(b);
  if (h <= height_limit || w <= width_limit) return false;
  double area = fabs(static_cast<double>(blob->area()));
  return area / (static_cast<double>(w) * h) > 0.25 || static_cast<double>(w + h) * 100 < area;
}

// Blobs re-used from the outline cache whose ink has gone since: the first
// outline's top row no longer black at its start, or the box inside an
// erased rectangle. Sorted by start row so each image row is read once.
void drop_stale_cached_blobs(sdk_instance* instance, C_BLOB_LIST* list, int32_t longest) {
  BITMAP_IMAGE* image = instance->page_image;
  if (!image || list->is_empty()) return;
  int32_t height = image->ysize;
  // Start rows are clamped to 0..height and counted one slot up, so the highest index used is
  // height + 1.
  int32_t* counts = static_cast<int32_t*>(calloc(static_cast<size_t>(height) + 2, sizeof(int32_t)));
  // longest must be at least the list's length, as the arrays are filled without a further check.
  C_BLOB** sorted = static_cast<C_BLOB**>(malloc(sizeof(C_BLOB*) * static_cast<size_t>(longest)));
  int32_t* rows = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(longest)));
  PIXEL_LINE line;
  // This test comes before any blob is taken out, so a failed allocation leaves the list as it
  // was.
  if (!counts || !sorted || !rows || line.reserve(image->xsize > 0 ? image->xsize : kDefaultLineBytes) != 1) {
    free(counts);
    free(sorted);
    free(rows);
    return;
  }
  int32_t n = 0;
  // From here until the blobs are appended again, the sorted array holds the only reference to
  // them, so each later exit has to put them back or destroy them.
  while (!list->is_empty()) {
    SLINK_ITERATOR it(list);
    C_BLOB* blob = blob_of(it.extract());
    const CHAIN_OUTLINE* first = blob->outlines.first_outline();
    int32_t y = first ? first->start.y : 0;
    if (y < 0) y = 0;
    if (y > height) y = height;
    rows[n] = y;
    sorted[n++] = blob;
  }
  // Stable counting sort by start row.
  for (int32_t i = 0; i < n; ++i) ++counts[rows[i] + 1];
  // After the summing, counts[y] is the number of blobs that start below row y, which is the first
  // slot for row y. Start rows 5, 3, 5 give slot 0 to row 3 and slots 1 and 2 to the two blobs of
  // row 5, in their old order.
  for (int32_t y = 1; y <= height + 1; ++y) counts[y] += counts[y - 1];
  C_BLOB** order = static_cast<C_BLOB**>(malloc(sizeof(C_BLOB*) * static_cast<size_t>(n > 0 ? n : 1)));
  if (!order) {
    // Without the order array nothing is judged: all blobs return in their original order.
    for (int32_t i = 0; i < n; ++i) list->append_element(sorted[i]);
    free(counts);
    free(sorted);
    free(rows);
    return;
  }
  for (int32_t i = 0; i < n; ++i) order[counts[rows[i]]++] = sorted[i];
  int32_t loaded_row = -1;
  bool row_ok = false;
  for (int32_t i = 0; i < n; ++i) {
    C_BLOB* blob = order[i];
    const CHAIN_OUTLINE* first = blob->outlines.first_outline();
    bool drop = false;
    // Blobs that pass this test are judged by the pixel alone; the erased rectangles are tried
    // only for the others.
    if (first && first->stepcount > 0 && first->steps && first->step_code(0) == 1) {
      int32_t row = first->start.y - 1;
      if (row >= 0 && row < height && first->start.x >= 0 && first->start.x < image->xsize) {
        // A failed read is remembered too: the other blobs of that row are then kept without
        // another attempt.
        if (row != loaded_row) {
          row_ok = image->get_line(0, row, image->xsize, &line, 0) == 1;
          loaded_row = row;
        }
        if (row_ok && line.pixels[first->start.x] == 1) drop = true;
      }
    } else {
      BOX16 b = blob->bounding_box();
      for (int32_t k = 0; k < instance->erased_rect_count && !drop; ++k) {
        const ENGINE_RECT& r = instance->erased_rects[k];
        // The rectangles count rows from the opposite edge, hence the subtraction from height.
        // With height 1000, a rectangle with bottom 100 and top 150 covers blob rows 850 to 900.
        drop = b.left >= r.left && b.right <= r.right && b.bottom >= height - r.top && b.top <= height - r.bottom;
      }
    }
    // Kept blobs return sorted by start row, not in the order they came in.
    if (drop)
      C_BLOB::destroyer(blob);
    else
      list->append_element(blob);
  }
  free(order);
  free(counts);
  free(sorted);
  free(rows);
}

// Heights of the blobs that are neither empty nor line-like; line-like
// blobs move to line_blobs.
void sum_character_heights(sdk_instance* instance, C_BLOB_LIST* list, int64_t* sum, int32_t* count) {
  *sum = 0;
  *count = 0;
  // The callback returns null to keep a blob, or the list it moves to. The ratio is an integer
  // division: 299 by 10 gives 29 and stays, 300 by 10 gives 30 and moves. Testing h > 0 first
  // guards that division.
  sift_elements<C_BLOB>(list, [&](C_BLOB* blob) -> C_BLOB_LIST* {
    BOX16 b = blob->bounding_box();
    int32_t w = box_width(b), h = box_height(b);
    if (!b.null_box() && h > 0 && blob->area() != 0 && w / h <= 29) {
      *sum += h;
      ++*count;
      return nullptr;
    }
    return &instance->line_blobs;
  });
}

}  // namespace

int finish_block_blobs(sdk_instance* instance, const NESTING_TARGET& block) {
  C_BLOB_LIST* blobs = block.blobs;
  const BOX16& box = block.box;
  // The limits never fall below 100: a side of 500 gives 100, a side of 1500 gives 300.
  int32_t height_limit = 100, width_limit = 100;
  if (!box.null_box()) {
    if (box_height(box) >= 500) height_limit = box_height(box) / 5;
    if (box_width(box) >= 500) width_limit = box_width(box) / 5;
  }
  bool within_range = box.right < 16000 && box.top < 16000 && block.rect.right < 16000 && block.rect.top < 16000;

  if (instance->outline_cache_mode == 1) {
    int32_t a = blobs->length(), b = instance->rejected_blobs.length();
    // Both lists are filtered with one array size, so the longer one sets it.
    int32_t longest = a > b ? a : b;
    if (longest > 0) {
      drop_stale_cached_blobs(instance, blobs, longest);
      drop_stale_cached_blobs(instance, &instance->rejected_blobs, longest);
    }
  }

  // Only zero or not zero matters later: one large solid blob switches off the speck counts and
  // the speck verdict.
  int32_t solid = 0;
  for_each_element<C_BLOB>(instance->rejected_blobs, [&](C_BLOB* blob) {
    if (is_solid_reject(blob, height_limit, width_limit)) ++solid;
  });

  int32_t mode = instance->recognition_mode;
  if (mode == 2) {  // MRZ: dots well below the characters are rejected
    int64_t sum;
    int32_t count;
    sum_character_heights(instance, blobs, &sum, &count);
    if (count == 0) return 1;
    // A third of the mean height: ten blobs with heights summing to 300 give 300 / 30 = 10, so
    // blobs up to 10 high are rejected. The count test above keeps the divisor from being zero.
    int64_t limit = sum / (3 * static_cast<int64_t>(count));
    sift_elements<C_BLOB>(blobs, [&](C_BLOB* blob) -> C_BLOB_LIST* {
      return box_height(blob->bounding_box()) <= limit ? &instance->rejected_blobs : nullptr;
    });
  } else if (mode == 1 || mode == 4) {  // MICR, CMC7: small marks set aside
    int64_t sum;
    int32_t count;
    sum_character_heights(instance, blobs, &sum, &count);
    if (count == 0) return 1;
    // Two passes keep small marks from pulling the mean down. Heights 30, 30, 30 and 6 give v =
    // 192 / 12 = 16; the three above it give m = 90 / 15 = 6, so the last one moves if it is also
    // at most 6 wide.
    int64_t v = 2 * sum / (3 * static_cast<int64_t>(count));
    int64_t big_sum = 0;
    int32_t big = 0;
    for_each_element<C_BLOB>(*blobs, [&](C_BLOB* blob) {
      int32_t h = box_height(blob->bounding_box());
      if (h > v) {
        big_sum += h;
        ++big;
      }
    });
    if (big == 0) return 1;
    int64_t m = big_sum / (5 * static_cast<int64_t>(big));
    sift_elements<C_BLOB>(blobs, [&](C_BLOB* blob) -> C_BLOB_LIST* {
      BOX16 b = blob->bounding_box();
      return box_height(b) <= m && box_width(b) <= m ? &instance->small_blobs : nullptr;
    });
    // The size hint, the scale and the speck verdict stay untouched in these modes.
    return 1;
  }

  if (!instance->size_statistics || blobs->is_empty()) return 1;

  HISTOGRAM sizes;
  int status = sizes.init(0, 1000);
  if (status != 1) return status;
  int32_t blob_count = blobs->length();
  double box_area = box.null_box() ? 0.0 : static_cast<double>(box_width(box)) * box_height(box);
  // Side of the square that each blob would get if the block were shared out evenly. A 2000 by
  // 3000 block with 600 blobs and one blob per cell gives 100. A null box gives 0, so every size
  // above 0 is recorded.
  double expected = sqrt(box_area / (static_cast<double>(blob_count) * instance->blobs_per_size_cell));
  double density = instance->cjk_mode ? 0.025 : 0.1;
  int32_t small_height = instance->small_text_height, min_height = instance->min_text_height;
  int64_t height_sum = 0, good_sum = 0;
  int32_t good = 0, specks = 0, thin = 0;
  sift_elements<C_BLOB>(blobs, [&](C_BLOB* blob) -> C_BLOB_LIST* {
    BOX16 b = blob->bounding_box();
    int32_t w = box_width(b), h = box_height(b);
    int64_t wh = static_cast<int64_t>(w) * h;
    double area = fabs(static_cast<double>(blob->area()));
    // The zero test has to stand first, because the ratio divides by h.
    if (h == 0 || w / h > 29) return &instance->line_blobs;
    if (h > 5 * small_height && w / h > 10 && wh != 0 && area > 0.8 * wh) return &instance->line_blobs;
    if (wh != 0 && area / wh > density) {
      // solid can be set inside this same pass, so blobs after the first large solid one are no
      // longer counted as specks, thin or good.
      if (solid == 0 && w > 1 && h > 1) {
        if (w < min_height && h < min_height) {
          // These ratios are integer divisions: 29 by 10 is not thin, 30 by 10 is.
          ++specks;
        } else if (w / h > 2 || h / w > 2) {
          ++thin;
        } else {
          good_sum += h;
          ++good;
          if (w > width_limit && h > height_limit && (area / wh > 0.25 || static_cast<double>(w + h) * 100 < area))
            solid = 1;
        }
      }
      int32_t size = w > h ? w : h;
      if (size > expected) sizes.add(size, 1);
      height_sum += h;
      return nullptr;
    }
    return &instance->line_blobs;
  });
  int32_t left = blobs->length();
  double mean = height_sum != 0 && left > 0 ? height_sum * instance->resolution_scale_y / left : small_height;
  int64_t mean_good = good > 0 ? good_sum / good : 0;
  if (sizes.ile(instance->size_quantile) > instance->large_size_quantile &&
      sizes.median() > instance->large_size_median && left / 15 < sizes.total())
    instance->text_size_hint = 2.0;
  else if (mean < 18)
    instance->text_size_hint = 0.5;
  else
    instance->text_size_hint = 1.0;
  // A block reaching 16000 keeps its text-size hint, with 0.5 raised to 1.0, but gets no speck
  // verdict and no scaling.
  if (!within_range) {
    if (instance->text_size_hint == 0.5) instance->text_size_hint = 1.0;
    return 1;
  }
  // The order matters: left > 200 and min_height > 1 guard the divisions that follow them.
  if (instance->speck_check_mode != 0 && solid == 0 && left > 200 && 2 * thin < specks && min_height > 1 &&
      mean_good / (min_height - 1) < 2 && static_cast<double>(specks + thin) / left > 0.5 &&
      instance->loop_count / left <= 1)
    instance->speck_page_verdict = instance->speck_check_mode == 1 ? 1 : 2;
  // Doubling is for text that is small but not too small. With limits 8 and 16 a mean of 12 gives
  // 2, while 15.6 gives 1, since 16.1 is not below 16.
  float scale = min_height <= mean && mean + 0.5 < small_height ? 2.0f : 1.0f;
  instance->size_scale = scale;
  instance->image_scale_x = instance->resolution_scale_x * scale;
  instance->image_scale_y = instance->resolution_scale_y * scale;
  if (instance->image_scale_x != 1.0f || instance->image_scale_y != 1.0f) {
    int failure = 1;
    sift_elements<C_BLOB>(blobs, [&](C_BLOB* blob) -> C_BLOB_LIST* {
      // After the first failing status the remaining blobs are passed over unscaled, and that
      // status is returned.
      if (failure != 1) return nullptr;
      int32_t failed = 0;
      int s = blob->scale(&failed, instance->image_scale_x, instance->image_scale_y);
      if (s != 1) {
        failure = s;
        return nullptr;
      }
      return failed ? &instance->line_blobs : nullptr;
    });
    if (failure != 1) return failure;
  }
  return 1;
}
