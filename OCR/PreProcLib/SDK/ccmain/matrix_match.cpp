/*
 * Scores two bilevel images by centring the narrower one on the wider and summing over the box
 * that encloses both. Overlapping pixels add 1 when equal and take 1 away when different; ink
 * without a partner takes 1 away, and ground without a partner adds nothing. The sum is divided by
 * the box area and taken from 1, so a lower score means a closer match.
 */
#include "ccmain/matrix_match.h"

#include "ccstruct/bitmap_image.h"
#include "ccstruct/pixel_line.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

// Rows of one image are read whole, one byte a pixel.
int read_row(BITMAP_IMAGE* image, int32_t y, PIXEL_LINE* line) {
  return image->get_line(0, y, image->xsize, line, 0);
}

// Ink of the row's pixels [from, to) counts against the match.
float unpartnered_ink(const PIXEL_LINE& line, int32_t from, int32_t to) {
  float sum = 0;
  for (int32_t x = from; x < to; ++x)
    if (line.pixels[x] == 0) sum -= 1;
  return sum;
}

// a is at least as wide as b.
int match_bitmaps_centred(BITMAP_IMAGE* a, BITMAP_IMAGE* b, float* score) {
  const int32_t width = a->xsize, height_a = a->ysize, height_b = b->ysize;
  // Halving leaves an odd spare column on the right: widths 5 and 2 give x0 = 1, with one column
  // over before the narrow image and two after it.
  const int32_t x0 = (width - b->xsize) / 2;
  if (x0 < 0) ASSERT_FAILED.error("match_bitmaps_centred", ERR_CONTINUE, "x_offset >= 0");
  const bool b_taller = height_b > height_a;
  const int32_t height = b_taller ? height_b : height_a;
  const int32_t y0 = (b_taller ? height_b - height_a : height_a - height_b) / 2;
  BITMAP_IMAGE* tall = b_taller ? b : a;
  const int32_t shared = b_taller ? height_a : height_b;
  PIXEL_LINE line_a, line_b;
  PIXEL_LINE& tall_line = b_taller ? line_b : line_a;
  float sum = 0;
  int status;
  // The taller image's rows with no partner: above the overlap, then below.
  for (int32_t y = 0; y < height; ++y) {
    if (y >= y0 && y < y0 + shared) continue;
    if (tall->xsize > 0 && (status = read_row(tall, y, &tall_line)) != 1) return status;
    sum += unpartnered_ink(tall_line, 0, tall->xsize);
  }
  // i counts rows of the overlap; y0 is added for the taller image alone, since the shorter one
  // starts at its own row 0.
  for (int32_t i = 0; i < shared; ++i) {
    const int32_t row_a = b_taller ? i : i + y0, row_b = b_taller ? i + y0 : i;
    if (width > 0 && (status = read_row(a, row_a, &line_a)) != 1) return status;
    if (b->xsize > 0 && (status = read_row(b, row_b, &line_b)) != 1) return status;
    sum += unpartnered_ink(line_a, 0, x0) + unpartnered_ink(line_a, x0 + b->xsize, width);
    for (int32_t x = 0; x < b->xsize; ++x) sum += line_a.pixels[x0 + x] == line_b.pixels[x] ? 1.0f : -1.0f;
  }
  // Widths 2 and 1, one row, all ink: one match and one unpartnered ink pixel sum to 0, so the
  // score is 1 - 0 / 2 = 1.
  const float area = static_cast<float>(width) * static_cast<float>(height);
  // Two empty images are equal.
  *score = area > 0 ? 1.0f - sum / area : 0.0f;
  return 1;
}

}  // namespace

int match_bitmaps(const sdk_instance*, BITMAP_IMAGE* image1, BITMAP_IMAGE* image2, float* score) {
  if (!image1 || !image2 || !score) return VK_ERR_INVALID_PARAMETER;
  if (image1->bpp != 1 || image2->bpp != 1)
    ASSERT_FAILED.error("match_bitmaps", ERR_CONTINUE, "image1->get_bpp () == 1 && image2->get_bpp () == 1");
  return image1->xsize >= image2->xsize ? match_bitmaps_centred(image1, image2, score)
                                        : match_bitmaps_centred(image2, image1, score);
}
