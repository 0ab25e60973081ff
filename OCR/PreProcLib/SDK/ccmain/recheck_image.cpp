/*
 * Turns the characters of a recognised word into feature vectors by way of bitmaps. The word is
 * clipped into row spans, one character's spans at a time are drawn into a small cell and scaled
 * into a square, and the square is read out as floats. The baseline offset found while drawing
 * travels beside the square and becomes the last features, so both steps need the same v.
 */
#include "ccmain/recheck_image.h"

#include <algorithm>
#include <cmath>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "vkstatus.h"

namespace {

// Rescales one line of pixels (0/1, one byte each) from `from` to `to` bytes.
void scale_line(const uint8_t* in, int32_t from, uint8_t* out, int32_t to, std::vector<int32_t>* changes) {
  // The buffer is reused between calls and holds change positions counted from an assumed 1 before
  // the first pixel. A line that starts with 0 therefore records a change at 0.
  changes->clear();
  uint8_t value = 1;
  for (int32_t x = 0; x < from; ++x)
    if ((in[x] != 0) != (value != 0)) {
      changes->push_back(x);
      value = in[x] != 0;
    }
  const int32_t n = static_cast<int32_t>(changes->size());
  if (n > to) {
    // Too busy to keep every run: the nearest source pixel.
    for (int32_t x = 0; x < to; ++x) out[x] = in[static_cast<int64_t>(x) * from / to] != 0;
    return;
  }
  std::vector<int32_t>& at = *changes;
  for (int32_t k = 0; k < n; ++k) {
    // Rounded to the nearest target position, in 64 bits so that the product cannot overflow: a
    // change at 2 of 4 pixels going to 8 lands on (16 + 2) / 4 = 4. Positions are overwritten in
    // place, so at[k - 1] below is already mapped.
    int32_t p = static_cast<int32_t>((static_cast<int64_t>(at[k]) * to + from / 2) / from);
    if (k > 0 && p <= at[k - 1]) p = at[k - 1] + 1;  // a run keeps at least one pixel
    at[k] = p;
  }
  // Runs pushed past the end come back, one pixel each.
  for (int32_t k = n - 1; k >= 0; --k) {
    // Walking back from the end keeps the positions distinct, and n <= to guarantees that none
    // falls below 0. From 12 to 4 pixels, changes at 10 and 11 map to 3 and 4, then are pulled
    // back to 2 and 3, giving 1 1 0 1.
    const int32_t limit = k == n - 1 ? to - 1 : at[k + 1] - 1;
    if (at[k] > limit) at[k] = limit;
  }
  value = 1;
  int32_t k = 0;
  for (int32_t x = 0; x < to; ++x) {
    while (k < n && at[k] == x) {
      value ^= 1;
      ++k;
    }
    out[x] = value;
  }
}

}  // namespace

int scale_bilevel_image(const sdk_instance* instance, BITMAP_IMAGE* source, BITMAP_IMAGE* destination) {
  if (!source || !destination) return VK_ERR_INVALID_PARAMETER;
  const int32_t sw = source->xsize, sh = source->ysize, dw = destination->xsize, dh = destination->ysize;
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return VK_ERR_INVALID_PARAMETER;
  // Rows first into a dw x sh middle image, then its columns.
  std::vector<uint8_t> middle(static_cast<size_t>(dw) * sh), column_in(static_cast<size_t>(sh)),
      column_out(static_cast<size_t>(dh));
  std::vector<int32_t> changes;
  changes.reserve(static_cast<size_t>(std::max(std::max(dw, dh), 12600)));
  PIXEL_LINE line;
  if (line.reserve(std::max(std::max(sw, sh), std::max(dw, dh))) != 1) return 2;
  for (int32_t y = 0; y < sh; ++y) {
    int status = source->get_line(0, y, sw, &line, 0);
    if (status != 1) return status;
    scale_line(line.buffer, sw, &middle[static_cast<size_t>(y) * dw], dw, &changes);
  }
  PIXEL_LINE out;
  if (out.reserve(dh) != 1) return 2;
  // The copy in the loop writes through pixels, so it must point at the reserved buffer first.
  out.pixels = out.buffer;
  for (int32_t x = 0; x < dw; ++x) {
    for (int32_t y = 0; y < sh; ++y) column_in[y] = middle[static_cast<size_t>(y) * dw + x];
    scale_line(column_in.data(), sh, column_out.data(), dh, &changes);
    std::copy(column_out.begin(), column_out.end(), out.pixels);
    int status = destination->put_column(x, 0, dh, &out, 0);
    if (status != 1) return status;
  }
  (void)instance;
  return 1;
}

int char_clip_word(sdk_instance* instance, const WERD_RES* word, BITMAP_IMAGE* page, BLOB_ROW_SPANS_LIST* spans,
                   BOX_ROWS* rows, BOX16* box) {
  if (!instance || !word || !word->outword || !page || !spans || !rows || !box) return VK_ERR_INVALID_PARAMETER;
  WERD* copy = nullptr;
  int status = word->outword->clone(&copy);
  if (status != 1) return status;
  // Only the copy goes back to page coordinates; the word's own output word stays normalised. The
  // copy is deleted whether or not the clipping succeeds.
  copy->baseline_denormalise(instance, &word->denorm);
  status = clip_word_rows(instance, copy, page, spans, rows, box);
  delete_werd(copy);
  return status;
}

int draw_recheck_cell(const sdk_instance* instance, const BLOB_ROW_SPANS& piece, const BOX_ROWS& rows,
                      const BOX16& box, const TEXT_ROW* row, bool light_on_dark, int32_t v, int32_t side,
                      BITMAP_IMAGE* square, float* offset) {
  if (!square || !offset || v < 2 || side < 2) return VK_ERR_INVALID_PARAMETER;
  BITMAP_IMAGE cell(instance);
  uint8_t invalid = 0;
  int status = cell.create(instance, v, v, 1, &invalid);
  if (status != 1) return status;
  if (invalid) return VK_ERR_INVALID_PARAMETER;
  if (!light_on_dark && (status = cell.invert_image()) != 1) return status;
  status = piece.copy_to_image(rows.lines, box, row, &cell, offset);
  if (status != 1) return status;
  if (light_on_dark && (status = cell.invert_image()) != 1) return status;
  square->destroy();
  status = square->create(instance, side, side, 1, &invalid);
  if (status != 1) return status;
  if (invalid) return VK_ERR_INVALID_PARAMETER;
  return scale_bilevel_image(instance, &cell, square);
}

int image_recheck_char(const sdk_instance* instance, BITMAP_IMAGE* square, float offset, int32_t v,
                       std::vector<float>* features) {
  if (!instance || !instance->engine || !square || !features || v < 1) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  const int32_t width = s.image_cell_width, height = s.image_cell_height, bins = s.image_position_bins;
  const int32_t side = square->ysize;
  if (width < 1 || height < 1 || bins < 0 || square->xsize < width || side < height) return VK_ERR_INVALID_PARAMETER;
  features->clear();
  features->reserve(static_cast<size_t>(width) * height + static_cast<size_t>(bins));
  PIXEL_LINE line;
  const int32_t first = (side - height) / 2;
  for (int32_t y = first + height - 1; y >= first; --y) {
    int status = square->get_line(0, y, width, &line, 0);
    if (status != 1) return status;
    for (int32_t x = 0; x < width; ++x) features->push_back(line.buffer[x] != 0 ? 1.0f : 0.0f);
  }
  // Where the baseline lies in the square, in steps of the middle rows.
  float p = offset * static_cast<float>(square->xsize / v) - static_cast<float>((side - height) / 2);
  // Position 0 is kept for a baseline below the band and height + 1 for one above it; inside,
  // adding 1 keeps them apart. With side 30, height 24, v 15 and offset 5, p is 5 * 2 - 3 = 7,
  // then 8.
  if (p < 0)
    p = 0;
  else if (p >= height)
    p = static_cast<float>(height + 1);
  else
    p += 1;
  const float g = p / static_cast<float>(height + 1) * 1.7f;
  // Several bins form a bar that fills as the baseline rises: p = 8 gives g = 8 / 25 * 1.7 =
  // 0.544, so four bins read 1, 1, 1, 0. A single bin takes g itself.
  for (int32_t i = 0; i < bins; ++i)
    features->push_back(bins == 1 ? g : (g > static_cast<float>(i) / static_cast<float>(bins) ? 1.0f : 0.0f));
  return 1;
}
