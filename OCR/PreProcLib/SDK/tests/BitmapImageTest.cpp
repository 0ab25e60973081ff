/*
 * Pins down how a bitmap is stored and reached: row sizes, borrowed and owned pixels, lines,
 * columns and single pixels, inversion, and rows fetched on demand from callbacks or a file.
 * Coordinates put y = 0 at the bottom although memory, callbacks and files start with the top row,
 * and many expectations hinge on that flip. Packed depths are unpacked to a byte per pixel on
 * reading and packed again on writing, so the tests compare unpacked rows where pad bits could
 * differ.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/image_descriptor.h"
#include "vkstatus.h"

namespace unit_BitmapImageTest {

namespace {

// Gives one byte per pixel for packed depths too and three per pixel for 24-bit images, so the
// result is compared by pixel value, not by storage layout.
std::vector<uint8_t> Row(BITMAP_IMAGE& b, int32_t y) {
  PIXEL_LINE line;
  EXPECT_EQ(1, b.get_line(0, y, b.xsize, &line, 0));
  return std::vector<uint8_t>(line.pixels, line.pixels + b.xsize * b.bytespp);
}

}  // namespace

TEST(BitmapImage, LineSizes) {
  // Rows of 10 pixels rounded up to whole bytes: 10 bits take 2, 20 bits take 3. Depths 5 and 6
  // use a full byte per pixel like 8, and the depths 3 and 16 are refused with -1.
  struct CASE {
    int32_t depth, bytes;
  } cases[] = {{1, 2}, {2, 3}, {4, 5}, {5, 10}, {6, 10}, {8, 10}, {24, 30}, {3, -1}, {16, -1}};
  for (const CASE& c : cases) EXPECT_EQ(c.bytes, line_size(10, 1, c.depth)) << c.depth;
  EXPECT_EQ(-1, line_size(0, 1, 8));
  EXPECT_EQ(-1, line_size(1, 0, 8));
  BITMAP_IMAGE b(nullptr);
  uint8_t invalid = 0;
  // A bad depth still returns 1; the refusal shows in the flag, set to 255, and in the null image.
  // A caller that checks the return value alone would go on without pixels.
  EXPECT_EQ(1, b.create(nullptr, 10, 4, 3, &invalid));
  EXPECT_EQ(255, invalid);
  EXPECT_EQ(nullptr, b.image);
  EXPECT_EQ(-1, b.capture(nullptr, nullptr, 10, 4, 8));
}

TEST(BitmapImage, CaptureShowsTheTopRowLast) {
  uint8_t pixels[3][4] = {{9, 9, 9, 9}, {5, 5, 5, 5}, {1, 2, 3, 4}};
  BITMAP_IMAGE b(nullptr);
  // capture reports success with 0, while create does so with 1. It reads the caller's array in
  // place, so that array has to outlive the use of b.
  ASSERT_EQ(0, b.capture(nullptr, &pixels[0][0], 4, 3, 8));
  EXPECT_EQ((std::vector<uint8_t>{9, 9, 9, 9}), Row(b, 2));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), Row(b, 0));
  b.destroy();  // lent: not freed
  EXPECT_EQ(9, pixels[0][0]);
}

TEST(BitmapImage, AccessStaysInsideTheRow) {
  BITMAP_IMAGE b(nullptr);
  uint8_t invalid = 0;
  ASSERT_EQ(1, b.create(nullptr, 10, 2, 8, &invalid));
  PIXEL_LINE line;
  // Asks for pixels 7..9 with a margin of 2 on both sides: pixels[0..1] and pixels[5..6] are
  // filled with white, 255, and pixels[2..4] hold the cleared image.
  EXPECT_EQ(1, b.get_line(7, 0, 3, &line, 2));
  EXPECT_EQ(255, line.pixels[0]);
  EXPECT_EQ(0, line.pixels[2]);
  EXPECT_EQ(255, line.pixels[5]);
  // A run that ends one pixel past the row is refused.
  EXPECT_EQ(VK_ERR_BAD_POSITION, b.check_legal_access(7, 0, 4));
  // The valid positions are x 0..9 and y 0..1, so the first column and the first row past the end
  // are refused, as is a negative x when writing.
  EXPECT_EQ(VK_ERR_BAD_POSITION, b.get_line(10, 0, 1, &line, 0));
  EXPECT_EQ(VK_ERR_BAD_POSITION, b.get_line(0, 2, 1, &line, 0));
  EXPECT_EQ(VK_ERR_BAD_POSITION, b.put_line(-1, 0, 1, &line, 0));
}

TEST(BitmapImage, PackedPixels) {
  BITMAP_IMAGE nibbles(nullptr);
  uint8_t row4[] = {0x12, 0x34};
  ASSERT_EQ(0, nibbles.capture(nullptr, row4, 4, 1, 4));
  PIXEL_LINE line;
  // The high half of a byte is the left pixel, so the row is 1, 2, 3, 4. Starting at x = 1 begins
  // in the middle of a byte.
  ASSERT_EQ(1, nibbles.get_line(1, 0, 3, &line, 0));
  EXPECT_EQ((std::vector<uint8_t>{2, 3, 4}), std::vector<uint8_t>(line.pixels, line.pixels + 3));

  BITMAP_IMAGE bits(nullptr);
  uint8_t row1[] = {0x00, 0x00, 0x00};
  ASSERT_EQ(0, bits.capture(nullptr, row1, 24, 1, 1));
  PIXEL_LINE ones;
  ASSERT_EQ(1, ones.reserve(3));
  // reserve provides the buffer, but pixels has to be pointed at it before the line can be filled
  // and written.
  ones.pixels = ones.buffer;
  memset(ones.pixels, 1, 3);
  ones.bpp = 8;
  // Pixels 6, 7 and 8 straddle a byte: the two low bits of the first byte and the high bit of the
  // second.
  ASSERT_EQ(1, bits.put_line(6, 0, 3, &ones, 0));
  EXPECT_EQ(0x03, row1[0]);
  EXPECT_EQ(0x80, row1[1]);
  EXPECT_EQ(0x00, row1[2]);
}

// A pixel read alone is the pixel of its row read as a line, at every packed
// depth, and positions outside the page clamp to its edge.
TEST(BitmapImage, PixelsReadAloneMatchTheirLines) {
  for (int32_t depth : {1, 2, 4, 8}) {
    SCOPED_TRACE(depth);
    // 13 pixels leave unused bits at the end of the row at depths 1, 2 and 4, so a read that ran
    // past the last pixel could pick up padding instead of clamping.
    const int32_t width = 13, height = 3;
    std::vector<uint8_t> bytes(size_t(line_size(width, 1, depth)) * height);
    std::mt19937 pixel_source{unsigned(depth)};
    for (uint8_t& byte : bytes) byte = uint8_t(pixel_source());
    BITMAP_IMAGE b(nullptr);
    ASSERT_EQ(0, b.capture(nullptr, bytes.data(), width, height, depth));
    for (int32_t y = 0; y < height; ++y) {
      const std::vector<uint8_t> row = Row(b, y);
      for (int32_t x = 0; x < width; ++x) {
        // Prefilled so that a call which returns 1 without storing a pixel is noticed.
        uint8_t value = 0xEE;
        ASSERT_EQ(1, b.get_pixel(x, y, &value));
        EXPECT_EQ(row[size_t(x)], value) << x << "," << y;
      }
      uint8_t left = 0xEE, right = 0xEE;
      // Unlike get_line, which refuses positions outside the image, get_pixel succeeds and answers
      // with the nearest edge pixel.
      ASSERT_EQ(1, b.get_pixel(-5, y, &left));
      ASSERT_EQ(1, b.get_pixel(width + 5, y, &right));
      EXPECT_EQ(row.front(), left);
      EXPECT_EQ(row.back(), right);
    }
    uint8_t below = 0xEE;
    ASSERT_EQ(1, b.get_pixel(0, -1, &below));
    EXPECT_EQ(Row(b, 0).front(), below);
    b.destroy();
  }
}

TEST(BitmapImage, GreyLineIntoColourAndInvert) {
  BITMAP_IMAGE colour(nullptr);
  uint8_t invalid = 0;
  ASSERT_EQ(1, colour.create(nullptr, 3, 1, 24, &invalid));
  PIXEL_LINE grey;
  ASSERT_EQ(1, grey.reserve(3));
  grey.pixels = grey.buffer;
  grey.pixels[0] = 10, grey.pixels[1] = 20, grey.pixels[2] = 30;
  grey.bpp = 8;
  // The 8-bit line is widened on writing: each grey value is repeated for the three colour bytes.
  ASSERT_EQ(1, colour.put_line(0, 0, 3, &grey, 0));
  EXPECT_EQ((std::vector<uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30}), Row(colour, 0));

  std::mt19937 rng(5);
  for (int depth : {1, 2, 4, 5, 6, 8, 24}) {
    BITMAP_IMAGE b(nullptr);
    ASSERT_EQ(1, b.create(nullptr, 37, 5, depth, &invalid));
    for (int32_t i = 0; i < b.line_bytes * 5; ++i) b.image[i] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> before(b.image, b.image + b.line_bytes * 5);
    ASSERT_EQ(1, b.invert_image());
    // Without this check an invert_image that did nothing would pass, since two inversions must
    // cancel out anyway.
    EXPECT_NE(before, std::vector<uint8_t>(b.image, b.image + b.line_bytes * 5));
    ASSERT_EQ(1, b.invert_image());
    // Pad bits of a packed row may differ; the pixels may not.
    for (int32_t y = 0; y < 5; ++y) {
      PIXEL_LINE line;
      ASSERT_EQ(1, b.get_line(0, y, 37, &line, 0));
      BITMAP_IMAGE original(nullptr);
      // Views the saved bytes as an image of the same shape, so both sides go through the same
      // unpacking and the pad bits drop out.
      ASSERT_EQ(0, original.capture(nullptr, before.data(), 37, 5, depth));
      EXPECT_EQ(Row(original, y), std::vector<uint8_t>(line.pixels, line.pixels + 37 * b.bytespp)) << depth;
    }
  }
}

TEST(BitmapImage, Columns) {
  BITMAP_IMAGE b(nullptr);
  uint8_t invalid = 0;
  ASSERT_EQ(1, b.create(nullptr, 9, 6, 1, &invalid));
  PIXEL_LINE column;
  ASSERT_EQ(1, column.reserve(4));
  column.pixels = column.buffer;
  memset(column.pixels, 1, 4);
  column.bpp = 8;
  // Rows 2..11 are asked for but the image ends at row 5, so four pixels are used. The column
  // holds just four, so the cut must come before the buffer is read.
  ASSERT_EQ(1, b.put_column(8, 2, 10, &column, 0));  // cut at the top
  PIXEL_LINE back;
  ASSERT_EQ(1, b.get_column(8, 0, 6, &back, 1));
  // The first and last entries are the margin of 1, filled with 1 as white at this depth. Between
  // them rows 0 and 1 are clear and rows 2..5 set.
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 1, 1, 1, 1, 1}), std::vector<uint8_t>(back.pixels, back.pixels + 8));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1}), Row(b, 5));
}

namespace {
// Backing store for the row callbacks: 20 one-bit pixels take 3 bytes, and 7 such rows make 21.
struct PAGE {
  int32_t width = 20, height = 7, bytes = 3;
  std::vector<uint8_t> rows = std::vector<uint8_t>(21);
  int reads = 0;
};
// Row callback with the page as its context. Row 0 is the top row; the result is 1, or a negative
// code for a row outside the page or a buffer too short for it.
int ReadRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* page = static_cast<PAGE*>(context);
  if (row < 0 || row >= page->height || length < page->bytes) return -290;
  ++page->reads;
  memcpy(buffer, &page->rows[row * page->bytes], 3);
  return 1;
}
int WriteRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* page = static_cast<PAGE*>(context);
  if (row < 0 || row >= page->height || length < page->bytes) return -290;
  memcpy(&page->rows[row * page->bytes], buffer, 3);
  return 1;
}
}  // namespace

TEST(BitmapImage, DescriptorRows) {
  PAGE page;
  page.rows[0] = 0x80;  // the top-left pixel
  ENGINE_IMAGE_DESCRIPTOR d{page.width, page.height, 300, 300, page.bytes, &page, nullptr, nullptr, ReadRow, WriteRow};
  sdk_instance* instance = nullptr;
  BITMAP_IMAGE b(instance);
  uint8_t flag = 0;
  ASSERT_EQ(1, b.wrap_descriptor_own(nullptr, &d, &flag));
  uint8_t value = 0;
  // The top-left pixel is at y = 6, the height minus one, because the callbacks number rows from
  // the top.
  ASSERT_EQ(1, b.get_pixel(0, 6, &value));
  EXPECT_EQ(1, value);
  // The inverted rows go back through WriteRow, so the change shows in page.rows: 0x80 becomes
  // 0x7f in the top row and 0 becomes 0xff in the bottom one.
  ASSERT_EQ(1, b.invert_image());
  EXPECT_EQ(0x7f, page.rows[0]);
  EXPECT_EQ(0xff, page.rows[3 * 6]);
  ENGINE_IMAGE_DESCRIPTOR bad = d;
  bad.bytes_per_line = -1;
  // One row's worth of bytes. The negative row size is what gets refused, not the buffer.
  uint8_t buffer[3];
  EXPECT_EQ(-1, b.wrap_descriptor(nullptr, &bad, buffer));
}

TEST(BitmapImage, FileBandsFollowTheReader) {
  // 40 rows of 8-bit pixels, top row first, 2 bytes between rows.
  const int32_t width = 5, height = 40, gap = 2;
  char name[] = "/tmp/engine_bandXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  for (int32_t file_row = 0; file_row < height; ++file_row) {
    uint8_t row[width + gap];
    // Each pixel holds its own y, so a row taken from the wrong place betrays itself; 0xEE in the
    // gap shows up if the gap is not skipped.
    for (int32_t i = 0; i < width + gap; ++i) row[i] = static_cast<uint8_t>(i < width ? height - 1 - file_row : 0xEE);
    ASSERT_EQ(static_cast<ssize_t>(sizeof row), write(fd, row, sizeof row));
  }
  BITMAP_IMAGE b(nullptr);
  ASSERT_EQ(1, b.open_band(nullptr, fd, width, height, 8, 8, gap));
  // The band in memory covers ymin <= y < ymax and starts at the top of the page, here rows
  // 32..39.
  EXPECT_EQ(height, b.ymax);
  EXPECT_EQ(height - 8, b.ymin);
  // 39 and 33 lie in the first band; the later rows make it move down. 13 after 12 steps back up
  // by one row and must still be served.
  for (int32_t y : {39, 33, 30, 12, 13, 2, 0}) {
    PIXEL_LINE line;
    ASSERT_EQ(1, b.get_line(0, y, width, &line, 0)) << y;
    for (int32_t i = 0; i < width; ++i) EXPECT_EQ(y, line.pixels[i]) << y;
    EXPECT_LE(b.ymin, y);
    EXPECT_GT(b.ymax, y);
  }
  EXPECT_EQ(-1, b.fd);  // closed once the band reached row 0
  b.destroy();
  unlink(name);

  // A file cut short: the read is refused, not served from stale rows.
  char cut_name[] = "/tmp/engine_bandXXXXXX";
  int cut = mkstemp(cut_name);
  ASSERT_GE(cut, 0);
  // Ten rows of 7 bytes, so y 39..30 exist. That fills the first band and opening succeeds; y = 20
  // would be file row 19, past the end.
  uint8_t few[7 * 10] = {};
  ASSERT_EQ(static_cast<ssize_t>(sizeof few), write(cut, few, sizeof few));
  BITMAP_IMAGE c(nullptr);
  ASSERT_EQ(1, c.open_band(nullptr, cut, width, height, 8, 8, gap));
  PIXEL_LINE line;
  EXPECT_EQ(VK_ERR_FILE_READ, c.get_line(0, 20, width, &line, 0));
  c.destroy();
  unlink(cut_name);
}

}  // namespace unit_BitmapImageTest
