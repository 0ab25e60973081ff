/*
 * Estimates a point size for each row and evens the sizes out, and packs a small size descriptor
 * for a character box. row_point_sizes makes three passes over the same sizes array: each row
 * against the one before, then overlapping neighbours, then runs of similar group height. The
 * order matters, since each pass works on what the last one left and the mean of a run is the
 * final value.
 */
#include "ccmain/row_point_sizes.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "Engine/sdk_instance.h"
#include "ccmain/word_chars_output.h"
#include "ccstruct/text_block.h"
#include "vkstatus.h"

namespace {

int32_t group_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

}  // namespace

int32_t row_text_height(const TEXT_ROW* row, bool ascender_mode) {
  if (!row) return 0;
  const float x = row->x_height, a = row->ascender_rise, d = row->descender_drop;
  if (!ascender_mode) return static_cast<int32_t>(x + a - d);
  const float up = std::fabs(a), down = std::fabs(d);
  const float larger = std::max(up, down), smaller = std::min(up, down);
  // With x-height 20, rise 10 and drop -4, 4 is under 7, so the result is 20 + 20 = 40.
  if (smaller < 0.7f * larger) return static_cast<int32_t>(x + 2 * larger);
  return static_cast<int32_t>(x + a - d - 1);
}

bool word_groups_same_height(const BOX16& a, const BOX16& b) {
  return std::abs(group_height(a) - group_height(b)) <= 3;
}

void word_groups_merge_sizes(int32_t* sizes, const BOX16* groups, int32_t count) {
  if (!sizes || !groups) return;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const BOX16& a = groups[i];
    const BOX16& b = groups[i + 1];
    if (a.null_box() || b.null_box() || a.right < b.left || b.right < a.left) continue;
    // A smaller size carries forward but not back: 12, 10, 11 becomes 10, 10, 10, while 12, 11, 10
    // becomes 11, 10, 10.
    sizes[i] = sizes[i + 1] = std::min(sizes[i], sizes[i + 1]);
  }
}

int row_point_sizes(const sdk_instance* instance, const TEXT_ROW* const* rows, int32_t* sizes, const BOX16* groups,
                    int32_t count, bool ascender_mode) {
  if (!instance || !rows || !sizes || !groups || count < 0) return VK_ERR_INVALID_PARAMETER;
  const float scale = instance->base_scale > 0.0f ? instance->base_scale : 1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t pixels = static_cast<int32_t>(row_text_height(rows[i], ascender_mode) / scale);
    int32_t size = i == 0 ? point_size_from_pixels(pixels, instance->resolution)
                          : point_size_keep_close(pixels, instance->resolution, sizes[i - 1]);
    sizes[i] = std::clamp(size, 0, 255);
  }
  word_groups_merge_sizes(sizes, groups, count);
  // Runs of rows set in one size: their mean.
  for (int32_t start = 0; start < count;) {
    // Only adjacent rows are compared, so group heights 20, 23 and 26 form one run although its
    // ends differ by 6.
    int32_t end = start + 1;
    while (end < count && word_groups_same_height(groups[end - 1], groups[end])) ++end;
    if (end - start > 1) {
      int64_t sum = 0;
      for (int32_t i = start; i < end; ++i) sum += sizes[i];
      // Adding half the run length rounds to nearest: 10 and 11 give 22 / 2 = 11.
      const int32_t mean = static_cast<int32_t>((sum + (end - start) / 2) / (end - start));
      for (int32_t i = start; i < end; ++i) sizes[i] = mean;
    }
    start = end;
  }
  return 1;
}

int make_size_descriptor(const BOX16& box, int32_t top, int32_t bottom, float normalisation, uint8_t out[6]) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  const double x_height = static_cast<double>(top - bottom) * normalisation;
  if (!(x_height > 0)) return VK_ERR_INVALID_PARAMETER;
  const double height = group_height(box);
  auto size = [&](double factor) {
    return static_cast<uint8_t>(std::clamp<long>(std::lround(factor * height / x_height), 1, 255));
  };
  out[0] = 20;
  out[1] = size(0.27);
  out[2] = size(1.8);
  out[3] = 258 & 0xFF;
  out[4] = 258 >> 8;
  out[5] = 1;
  return 1;
}
