/*
 * Checks how ImageThresholder turns packed one-bit rows, grey bytes, three-byte pixels and a
 * row-callback descriptor into a one-bit BITMAP_IMAGE. A test builds its page in memory, hands it
 * over by SetRawImage or SetImageDescriptor, may narrow it with SetRegion, then calls
 * BinarizeToBitmap and reads pixels back through PixelFromTop. The thresholder gets a pointer into
 * the test's own buffer, so pages are declared before it and outlive it. Success is 1 and refusal
 * is -13.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "api/image_thresholder.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/otsu_threshold.h"

namespace unit_ImageThresholderTest {

namespace {

// One-bit test page. Rows carry two bytes of padding, so width 37 gives stride 5 + 2 = 7 and code
// that confuses stride with packed width shows up. stride must stay declared before bytes, whose
// size is computed from it.
struct PackedPage {
  int32_t width, height, stride;
  std::vector<uint8_t> bytes;  // top row first, high bit first
  PackedPage(int32_t w, int32_t h) : width(w), height(h), stride((w + 7) / 8 + 2), bytes(stride * h, 0) {}
  // x = 36 lands in byte 4 under mask 0x80 >> 4 = 0x08. Bits are only ever set, and x and y are
  // not range-checked.
  void set(int32_t x, int32_t y) { bytes[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
  int get(int32_t x, int32_t y) const { return (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// Row callback for the descriptor; context must be the PackedPage. It copies the padding too, so
// the buffer has to hold a full stride, not just the pixel bytes.
int ReadRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* page = static_cast<PackedPage*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->bytes[row * page->stride], page->stride);
  return 1;
}

// Pixel at (x, row from the top) of a bitmap whose rows count from the bottom.
int PixelFromTop(BITMAP_IMAGE* image, int32_t x, int32_t row) {
  // Neither 0 nor 1, so a read that leaves value untouched cannot pass for a real pixel.
  uint8_t value = 255;
  EXPECT_EQ(1, image->get_pixel(x, image->ysize - 1 - row, &value));
  return value;
}

// The instance is initialised with a pointer to the engine, so the engine is declared first and
// destroyed last. The check is EXPECT because a gtest ASSERT cannot return from a constructor.
struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  Fixture() { EXPECT_EQ(1, instance.init(&engine)); }
};

TEST(ImageThresholder, DescriptorGivesTheWholeImageWhateverTheRegion) {
  Fixture f;
  PackedPage page(37, 11);
  page.set(0, 0);
  page.set(36, 10);
  ENGINE_IMAGE_DESCRIPTOR descriptor = {37, 11, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow, nullptr};
  ImageThresholder thresholder;
  thresholder.SetImageDescriptor(&descriptor);
  int32_t v[6];
  thresholder.GetRegionAndSize(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  // Order is left, top, width, height, then image width and height; before SetRegion the region is
  // the whole image.
  EXPECT_EQ((std::vector<int32_t>{0, 0, 37, 11, 37, 11}), std::vector<int32_t>(v, v + 6));
  EXPECT_EQ(nullptr, thresholder.GetRegionImage());
  EXPECT_TRUE(thresholder.HasNoImage());

  // This region does not cut the result: the bitmap below is still 37 by 11, unlike with raw rows.
  thresholder.SetRegion(5, 2, 10, 4);
  BITMAP_IMAGE bitmap(&f.instance);
  ASSERT_EQ(1, thresholder.BinarizeToBitmap(&f.instance, &bitmap));
  EXPECT_EQ(37, bitmap.xsize);
  EXPECT_EQ(11, bitmap.ysize);
  EXPECT_EQ(1, bitmap.bpp);
  EXPECT_EQ(1, PixelFromTop(&bitmap, 0, 0));
  EXPECT_EQ(1, PixelFromTop(&bitmap, 36, 10));
  EXPECT_EQ(0, PixelFromTop(&bitmap, 1, 0));

  thresholder.Clear();  // the descriptor and the region stay
  thresholder.GetRegionAndSize(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ((std::vector<int32_t>{5, 2, 10, 4, 37, 11}), std::vector<int32_t>(v, v + 6));
  thresholder.Init();
  thresholder.GetRegionAndSize(&v[0], &v[1], &v[2], &v[3], nullptr, nullptr);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 37, 11}), std::vector<int32_t>(v, v + 4));
}

TEST(ImageThresholder, OneBitRowsAreCutToTheRegion) {
  Fixture f;
  PackedPage page(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if ((x * 7 + y * 3) % 5 == 0) page.set(x, y);
  ImageThresholder thresholder;
  thresholder.SetRawImage(page.bytes.data(), 40, 20, 0, page.stride);
  EXPECT_FALSE(thresholder.HasNoImage());
  // Left edge 3 is not on a byte boundary, so bits must be shifted, not just copied. The pattern
  // sets pixels where x and y agree modulo 5, so a copy that ignored the (3, 2) offset would
  // mismatch.
  thresholder.SetRegion(3, 2, 30, 12);
  BITMAP_IMAGE bitmap(&f.instance);
  ASSERT_EQ(1, thresholder.BinarizeToBitmap(&f.instance, &bitmap));
  ASSERT_EQ(30, bitmap.xsize);
  ASSERT_EQ(12, bitmap.ysize);
  // Counted so that a bad cut reports one failure instead of up to 360.
  int mismatches = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) mismatches += PixelFromTop(&bitmap, x, y) != page.get(x + 3, y + 2);
  EXPECT_EQ(0, mismatches);
}

// A grey page: light paper, dark strokes and a ramp row holding every value,
// so that the bytes on both sides of the threshold are present.
TEST(ImageThresholder, GreyPageSplitsAtTheThreshold) {
  Fixture f;
  const int32_t width = 256, height = 60, stride = 260;
  std::vector<uint8_t> grey(stride * height, 215);
  for (int y = 10; y < 50; y += 8)
    for (int x = 20; x < 230; ++x)
      if (x % 9 < 3) grey[y * stride + x] = grey[(y + 1) * stride + x] = 35;
  // Column x of row 55 holds the value x, so the pixel at column t has exactly the threshold's
  // value.
  for (int x = 0; x < 256; ++x) grey[55 * stride + x] = static_cast<uint8_t>(x);
  int* thresholds = nullptr;
  int* polarities = nullptr;
  ASSERT_EQ(1, otsu_channel_thresholds(grey.data(), 1, stride, 0, 0, width, height, &thresholds, &polarities));
  int t = thresholds[0];
  int polarity = polarities[0];
  // The caller owns both arrays; they are freed before the assertions, which may leave the test
  // early.
  free(thresholds);
  free(polarities);
  ASSERT_EQ(1, polarity);  // dark ink is the minority
  ASSERT_GT(t, 35);
  ASSERT_LT(t, 215);

  ImageThresholder thresholder;
  thresholder.SetRawImage(grey.data(), width, height, 1, stride);
  BITMAP_IMAGE bitmap(&f.instance);
  ASSERT_EQ(1, thresholder.BinarizeToBitmap(&f.instance, &bitmap));
  ASSERT_EQ(width, bitmap.xsize);
  ASSERT_EQ(height, bitmap.ysize);
  EXPECT_EQ(0, PixelFromTop(&bitmap, t, 55));      // equal to the threshold: ink
  EXPECT_EQ(1, PixelFromTop(&bitmap, t + 1, 55));  // one above: paper
  // 20 % 9 = 2 is the last column of a stroke, while 23 % 9 = 5 falls in the gap before the next
  // one at 27.
  EXPECT_EQ(0, PixelFromTop(&bitmap, 20, 10));     // a stroke
  EXPECT_EQ(1, PixelFromTop(&bitmap, 23, 10));     // paper between strokes
  EXPECT_EQ(1, PixelFromTop(&bitmap, 0, 0));
}

// Three bytes a pixel; the third channel is flat (no threshold, polarity -1)
// and dark: it must not turn the paper into ink.
TEST(ImageThresholder, ChannelWithoutPolarityNeverMakesInk) {
  Fixture f;
  const int32_t width = 50, height = 20, stride = 150;
  std::vector<uint8_t> rgb(stride * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t v = (x >= 10 && x < 14) ? 20 : 230;
      rgb[y * stride + 3 * x] = rgb[y * stride + 3 * x + 1] = v;
      rgb[y * stride + 3 * x + 2] = 0;
    }
  ImageThresholder thresholder;
  thresholder.SetRawImage(rgb.data(), width, height, 3, stride);
  thresholder.SetRegion(5, 3, 20, 10);
  BITMAP_IMAGE bitmap(&f.instance);
  ASSERT_EQ(1, thresholder.BinarizeToBitmap(&f.instance, &bitmap));
  ASSERT_EQ(20, bitmap.xsize);
  ASSERT_EQ(10, bitmap.ysize);
  // Output column x is source column x + 5, so the dark band at 10 to 13 appears at 5 to 8.
  for (int x = 0; x < 20; ++x) EXPECT_EQ((x + 5 >= 10 && x + 5 < 14) ? 0 : 1, PixelFromTop(&bitmap, x, 4)) << x;
}

TEST(ImageThresholder, RegionsOutsideTheRowsAreRefused) {
  Fixture f;
  std::vector<uint8_t> grey(100 * 10, 200);
  // In order: negative left, width past the row, 5 + 6 = 11 rows of 10, zero width, and a 99-byte
  // line too short for 100 pixels. SetRegion reports nothing; the refusal comes from
  // BinarizeToBitmap.
  struct Case {
    int32_t left, top, width, height, bytes_per_line;
  } cases[] = {{-1, 0, 10, 10, 100}, {0, 0, 101, 10, 100}, {0, 5, 10, 6, 100}, {0, 0, 0, 10, 100},
               {0, 0, 100, 10, 99}};
  for (const Case& c : cases) {
    ImageThresholder thresholder;
    thresholder.SetRawImage(grey.data(), 100, 10, 1, c.bytes_per_line);
    thresholder.SetRegion(c.left, c.top, c.width, c.height);
    BITMAP_IMAGE bitmap(&f.instance);
    EXPECT_EQ(-13, thresholder.BinarizeToBitmap(&f.instance, &bitmap)) << c.left << " " << c.width;
  }
  ImageThresholder empty;
  BITMAP_IMAGE bitmap(&f.instance);
  EXPECT_EQ(-13, empty.BinarizeToBitmap(&f.instance, &bitmap));
  EXPECT_EQ(-13, empty.BinarizeToBitmap(&f.instance, nullptr));
}

}  // namespace

}  // namespace unit_ImageThresholderTest
