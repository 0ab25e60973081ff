/*
 * Turns a borrowed page image into a 1 bit per pixel bitmap. A setter stores the source and,
 * through Init, resets the region to the whole image, so a smaller region must be set after the
 * source. BinarizeToBitmap then takes one of three paths: a descriptor is wrapped whole, 1-bit
 * rows are copied region by region, and rows with whole bytes per pixel are compared with Otsu
 * thresholds found for each channel. The source is not copied when it is set, so it has to outlive
 * the binarization.
 */
#include "api/image_thresholder.h"

#include <stdlib.h>

#include "ccstruct/bitmap_copy.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/otsu_threshold.h"
#include "ccstruct/pixel_line.h"

namespace {

constexpr int32_t kDefaultLineBuffer = 12600;

}  // namespace

void ImageThresholder::GetRegionAndSize(int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                        int32_t* full_width, int32_t* full_height) const {
  if (left) *left = region_x_;
  if (top) *top = region_y_;
  if (width) *width = region_width_;
  if (height) *height = region_height_;
  if (full_width) *full_width = full_width_;
  if (full_height) *full_height = full_height_;
}

// Pixels take precedence over a descriptor, though each setter clears the other source. With
// neither, the region becomes empty.
void ImageThresholder::Init() {
  if (pixels_) {
    SetRegion(0, 0, full_width_, full_height_);
  } else if (descriptor_) {
    SetRegion(0, 0, descriptor_->width, descriptor_->height);
  } else {
    SetRegion(0, 0, 0, 0);
  }
}

void ImageThresholder::SetRawImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel,
                                   int32_t bytes_per_line) {
  pixels_ = pixels;
  full_width_ = width;
  full_height_ = height;
  bytes_per_pixel_ = bytes_per_pixel;
  bytes_per_line_ = bytes_per_line;
  descriptor_ = nullptr;
  Init();
}

void ImageThresholder::SetImageDescriptor(const ENGINE_IMAGE_DESCRIPTOR* descriptor) {
  pixels_ = nullptr;
  full_width_ = descriptor ? descriptor->width : 0;
  full_height_ = descriptor ? descriptor->height : 0;
  bytes_per_line_ = descriptor ? descriptor->bytes_per_line : 0;
  // Zero bytes per pixel together with null pixels is what sends BinarizeToBitmap down the
  // descriptor path, so a count left from earlier raw rows must not survive here.
  bytes_per_pixel_ = 0;
  descriptor_ = descriptor;
  Init();
}

// Values are stored unchecked; BinarizeToBitmap tests them before it reads raw rows.
void ImageThresholder::SetRegion(int32_t left, int32_t top, int32_t width, int32_t height) {
  region_x_ = left;
  region_y_ = top;
  region_width_ = width;
  region_height_ = height;
}

int ImageThresholder::BinarizeToBitmap(const sdk_instance* instance, BITMAP_IMAGE* target) {
  if (!target) return -13;
  if (bytes_per_pixel_ < 1 && !pixels_) {
    // A descriptor: the bitmap reads its rows through it, whatever the region.
    if (!descriptor_) return -13;
    target->destroy();
    return target->wrap_descriptor_own(instance, descriptor_, nullptr);
  }
  // Raw rows are read inside the region only: one that leaves the image
  // would read beyond the caller's rows.
  if (region_x_ < 0 || region_y_ < 0 || region_width_ < 1 || region_height_ < 1 ||
      static_cast<int64_t>(region_x_) + region_width_ > full_width_ ||
      static_cast<int64_t>(region_y_) + region_height_ > full_height_)
    return -13;
  // The smallest row length that holds the full width: 10 pixels need (10 + 7) / 8 = 2 bytes at
  // one bit each, or 30 bytes at three bytes each. A longer line is fine, as rows may be padded.
  // The product is taken in 64 bits so that it cannot overflow.
  int64_t row_bytes = bytes_per_pixel_ < 1 ? (static_cast<int64_t>(full_width_) + 7) / 8
                                           : static_cast<int64_t>(full_width_) * bytes_per_pixel_;
  if (bytes_per_line_ < row_bytes) return -13;
  if (bytes_per_pixel_ < 1) {
    BITMAP_IMAGE source(instance);
    // The temporary bitmap only borrows the caller's rows; it never writes them.
    int status = source.capture(instance, const_cast<uint8_t*>(pixels_), full_width_, region_y_ + region_height_, 1);
    // Unlike create, capture answers 0 for success.
    if (status != 0) return -13;
    // The caller's line length replaces the bitmap's own, since padded rows would otherwise be
    // read at the wrong offsets.
    source.line_bytes = bytes_per_line_ > 0 ? bytes_per_line_ : source.line_bytes;
    target->destroy();
    status = target->create(instance, region_width_, region_height_, 1, nullptr);
    if (status != 1) return status;
    return copy_sub_image(&source, region_x_, 0, region_width_, region_height_, target, 0, 0, false);
  }
  int* thresholds = nullptr;
  int* polarities = nullptr;
  int status = otsu_channel_thresholds(pixels_, bytes_per_pixel_, bytes_per_line_, region_x_, region_y_,
                                       region_width_, region_height_, &thresholds, &polarities);
  if (status == 1) status = threshold_rows(instance, target, thresholds, polarities);
  // Both arrays are freed whatever the status; free ignores one that is still null.
  free(thresholds);
  free(polarities);
  return status;
}

int ImageThresholder::threshold_rows(const sdk_instance* instance, BITMAP_IMAGE* target, const int* thresholds,
                                     const int* polarities) const {
  target->destroy();
  int status = target->create(instance, region_width_, region_height_, 1, nullptr);
  if (status != 1) return status;
  PIXEL_LINE line;
  if (line.reserve(region_width_ > 0 ? region_width_ : kDefaultLineBuffer) != 1) return 2;
  line.pixels = line.buffer;
  line.bpp = 1;
  // Points at the region's top left pixel. The offsets are computed in 64 bits because row number
  // times line length can exceed 32 bits on a large image.
  const uint8_t* row = pixels_ + static_cast<int64_t>(region_y_) * bytes_per_line_ +
                       static_cast<int64_t>(region_x_) * bytes_per_pixel_;
  for (int32_t y = 0; y < region_height_; ++y, row += bytes_per_line_) {
    const uint8_t* pixel = row;
    for (int32_t x = 0; x < region_width_; ++x, pixel += bytes_per_pixel_) {
      uint8_t value = 1;  // background
      for (int32_t ch = 0; ch < bytes_per_pixel_; ++ch) {
        // A negative polarity leaves the channel out of the decision; if all channels are left
        // out, the pixel stays background.
        if (polarities[ch] < 0) continue;
        // Polarity 0 makes values above the threshold ink, any other non-negative polarity those
        // at or below it. With threshold 128, a value of 200 is ink under polarity 0 and
        // background under 1, while 90 is the reverse. One channel that says ink is enough, so the
        // loop stops there.
        if ((pixel[ch] > thresholds[ch]) == (polarities[ch] == 0)) {
          value = 0;
          break;
        }
      }
      line.buffer[x] = value;
    }
    // Bitmap rows count from the bottom: the region's top row is the last.
    status = target->put_line(0, region_height_ - 1 - y, region_width_, &line, 0);
    if (status != 1) return status;
  }
  return 1;
}
