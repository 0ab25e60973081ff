/*
 * Exercises the functions that copy, shrink, enlarge, convolve and decode bitmaps by filling small
 * images with known or seeded pixels and comparing the bytes that come out. Make allocates an
 * image and Row reads one row back through get_line, where y counts from the bottom, while code
 * that indexes image directly works in memory order, top row first. Larger shrinking results are
 * judged by an independent computation: a Python process for blocks of three, a plain double loop
 * for blocks of two.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ccstruct/bitmap_copy.h"
#include "ccstruct/bitmap_image.h"

namespace {

// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns one. The bytes are copied out because line ends with this call.
std::vector<uint8_t> Row(BITMAP_IMAGE& b, int32_t y) {
  PIXEL_LINE line;
  EXPECT_EQ(1, b.get_line(0, y, b.xsize, &line, 0));
  return std::vector<uint8_t>(line.pixels, line.pixels + b.xsize * b.bytespp);
}

// A failed ASSERT leaves just this helper; the calling test goes on with the image as it is.
void Make(BITMAP_IMAGE* b, int32_t w, int32_t h, int32_t depth) {
  uint8_t invalid = 0;
  ASSERT_EQ(1, b->create(nullptr, w, h, depth, &invalid));
  ASSERT_EQ(0, invalid);
}

}  // namespace

// numpy's block means are the judge; blocks start at the bottom-left pixel
// and the last ones are cut at the image's edges.
TEST(BitmapCopy, ReduceByThreeMatchesNumpyBlockMeans) {
  // 1001 = 3 * 333 + 2 and 701 = 3 * 233 + 2, so the right column and the top row of blocks are
  // cut to two pixels. Blocks of 9, 6 and 4 pixels all occur.
  const int32_t w = 1001, h = 701, f = 3;
  BITMAP_IMAGE source(nullptr), reduced(nullptr);
  Make(&source, w, h, 8);
  Make(&reduced, (w + f - 1) / f, (h + f - 1) / f, 8);
  std::mt19937 rng(77);
  for (int32_t i = 0; i < w * h; ++i) source.image[i] = static_cast<uint8_t>(rng());
  // A width and height of 0 stand for the whole source; the comparison below covers the full
  // result.
  ASSERT_EQ(1, reduce_sub_image(&source, 0, 0, 0, 0, &reduced, 0, 0, f, false));

  char in_name[] = "/tmp/reduce_inXXXXXX";
  int fd = mkstemp(in_name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(w * h), write(fd, source.image, static_cast<size_t>(w * h)));
  close(fd);
  const char* python = getenv("ENGINE_PYTHON");
  // The file holds the top row first, so the script flips the rows to start its blocks at the
  // bottom and flips the result back to memory order. Its literal 701, 1001 and 3 must stay equal
  // to h, w and f.
  std::string script =
      std::string(python ? python : "/usr/bin/python3") +
      " -c \"import numpy as n,sys;a=n.fromfile(sys.argv[1],n.uint8).reshape(701,1001)[::-1].astype(n.int64);"
      "r=[[int(n.floor(a[y:y+3,x:x+3].mean()+0.5)) for x in range(0,1001,3)] for y in range(0,701,3)];"
      "n.array(r,n.uint8)[::-1].tofile(sys.stdout.buffer)\" " +
      in_name;
  FILE* pipe = popen(script.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::vector<uint8_t> expected(static_cast<size_t>(reduced.xsize * reduced.ysize));
  size_t got = fread(expected.data(), 1, expected.size(), pipe);
  pclose(pipe);
  unlink(in_name);
  // Checked after the pipe is closed and the file removed, so a script that failed or wrote too
  // little leaves no temporary file behind.
  ASSERT_EQ(expected.size(), got);
  // floor(mean + 0.5) is (s + n / 2) / n for every block size here.
  EXPECT_EQ(0, memcmp(expected.data(), reduced.image, expected.size()));
}

TEST(BitmapCopy, ReduceEdgeBlocksAndAdjust) {
  BITMAP_IMAGE s(nullptr), d(nullptr);
  Make(&s, 3, 2, 8);
  Make(&d, 2, 1, 8);
  uint8_t pixels[] = {10, 20, 31, 10, 20, 30};
  memcpy(s.image, pixels, 6);
  ASSERT_EQ(1, reduce_sub_image(&s, 0, 0, 3, 2, &d, 0, 0, 2, false));
  // The left block is 10, 20, 10, 20: (60 + 2) / 4 = 15. The right one is cut to 31 and 30: (61 +
  // 1) / 2 = 31, rounded up from 30.5.
  EXPECT_EQ((std::vector<uint8_t>{15, 31}), Row(d, 0));
  // Every second pixel of the bottom row only, truncated.
  ASSERT_EQ(1, fast_reduce_sub_image(&s, 0, 0, 3, 2, &d, 0, 0, 2, false));
  EXPECT_EQ((std::vector<uint8_t>{10, 30}), Row(d, 0));
  BITMAP_IMAGE four(nullptr);
  Make(&four, 2, 1, 4);
  ASSERT_EQ(1, reduce_sub_image(&s, 0, 0, 3, 2, &four, 0, 0, 2, true));  // 8 to 4 bits: sums / 2^4
  // The results are rounded as well: 60 / (4 * 16) is 0.94 and gives 1, 61 / (2 * 16) is 1.9 and
  // gives 2. Truncation would give 0 and 1.
  EXPECT_EQ((std::vector<uint8_t>{1, 2}), Row(four, 0));
}

TEST(BitmapCopy, CopiesAndDepthConversion) {
  BITMAP_IMAGE img(nullptr);
  Make(&img, 4, 4, 8);
  for (int i = 0; i < 16; ++i) img.image[i] = static_cast<uint8_t>(i);
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < 4; ++y) rows.push_back(Row(img, y));
  // Source and destination overlap in one image, shifted by a row. Copying rows upwards from row 0
  // would overwrite row 1 before it is read, so the expected rows were saved beforehand.
  ASSERT_EQ(1, copy_sub_image(&img, 0, 0, 4, 3, &img, 0, 1, false));
  for (int y = 1; y < 4; ++y) EXPECT_EQ(rows[y - 1], Row(img, y)) << y;

  BITMAP_IMAGE bits(nullptr), grey(nullptr);
  Make(&bits, 8, 1, 1);
  // 0xA5 is 10100101, and the high bit is the leftmost pixel. With the last argument true a set
  // bit becomes 255, not 1.
  bits.image[0] = 0xA5;
  Make(&grey, 8, 1, 8);
  ASSERT_EQ(1, copy_sub_image(&bits, 0, 0, 0, 0, &grey, 0, 0, true));
  EXPECT_EQ((std::vector<uint8_t>{255, 0, 255, 0, 0, 255, 0, 255}), Row(grey, 0));

  BITMAP_IMAGE a(nullptr), b(nullptr), c(nullptr);
  Make(&a, 24, 1, 1);
  a.image[1] = 0x3C;
  Make(&b, 24, 1, 1);
  Make(&c, 24, 1, 1);
  // Both x positions are multiples of 8, so this is a move of whole bytes; the copy from x = 3
  // further down has to shift bits across a byte boundary.
  ASSERT_EQ(1, copy_sub_image(&a, 8, 0, 8, 1, &b, 16, 0, false));
  EXPECT_EQ(0x3C, b.image[2]);
  a.image[0] = 0x1E;  // pixels 3..6 set, x = 3 is not byte aligned
  ASSERT_EQ(1, copy_sub_image(&a, 3, 0, 8, 1, &c, 16, 0, false));
  // Pixels 3..6 are set, 7..9 clear, and 10 is the first set bit of 0x3C in the second byte:
  // 11110001.
  EXPECT_EQ(0xF1, c.image[2]);  // pixels 3..10
  EXPECT_EQ(1, copy_sub_image(&a, -1, 0, 8, 1, &c, 0, 0, false));  // nothing done
}

TEST(BitmapCopy, EnlargeRepeatsThePartialFirstPixel) {
  BITMAP_IMAGE s(nullptr), d(nullptr);
  Make(&s, 3, 1, 8);
  s.image[0] = 1, s.image[1] = 2, s.image[2] = 3;
  Make(&d, 8, 2, 8);
  // The start x of 1 counts in enlarged pixels. The full row would be 1 1 1 2 2 2 3 3 3, and
  // dropping its first pixel leaves the 8 that are asked for.
  ASSERT_EQ(1, enlarge_sub_image(&s, 1, 0, &d, 0, 0, 8, 2, 3, false));
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 2, 2, 2, 3, 3, 3}), Row(d, 0));
  EXPECT_EQ(Row(d, 0), Row(d, 1));
}

namespace {
// Kernel for convolve: it gets the window as row pointers and writes one byte. Starting at 255
// makes any pixel able to lower the result.
void Minimum(uint8_t** rows, int32_t, int32_t w, int32_t h, uint8_t, uint8_t* out) {
  uint8_t m = 255;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) m = rows[r][c] < m ? rows[r][c] : m;
  *out = m;
}
}  // namespace

TEST(BitmapCopy, ConvolveAndCodedPixels) {
  BITMAP_IMAGE img(nullptr);
  Make(&img, 8, 8, 8);
  memset(img.image, 200, 64);
  img.image[3 * 8 + 3] = 5;
  std::vector<uint8_t> before(img.image, img.image + 64);
  // A window 4 wide or 1 wide leaves the image untouched but still returns 1, so the return value
  // does not tell whether anything was filtered.
  EXPECT_EQ(1, convolve(&img, 4, 3, Minimum));
  EXPECT_EQ(1, convolve(&img, 1, 3, Minimum));
  EXPECT_EQ(before, std::vector<uint8_t>(img.image, img.image + 64));
  // The 5 spreads to exactly its 3 x 3 neighbourhood. If results were read back as input during
  // the pass, it would run on towards the later rows and columns.
  ASSERT_EQ(1, convolve(&img, 3, 3, Minimum));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(r >= 2 && r <= 4 && c >= 2 && c <= 4 ? 5 : 200, img.image[r * 8 + c]) << r << "," << c;

  BITMAP_IMAGE codes(nullptr), out(nullptr);
  Make(&codes, 6, 1, 8);
  uint8_t u[] = {0, 2, 40, 63, 127, 200};
  memcpy(codes.image, u, 6);
  Make(&out, 6, 1, 8);
  ASSERT_EQ(1, convert_coded_pixels(&codes, 0, 0, 0, 0, &out, 0, 0, true));
  EXPECT_EQ((std::vector<uint8_t>{0, 76, 255, 240, 252, 255}), Row(out, 0));
  // The flag changes the outcome for codes 0 and 2 alone in this set: 0 and 76 with it, 255 and 0
  // without. The other four give the same bytes either way.
  ASSERT_EQ(1, convert_coded_pixels(&codes, 0, 0, 0, 0, &out, 0, 0, false));
  EXPECT_EQ((std::vector<uint8_t>{255, 0, 255, 240, 252, 255}), Row(out, 0));
}

// Halving takes its own path: odd edges and a placed destination included.
// The widths put the row's end at each step size of the wide loops (32 and
// 16 pairs) and between them; the extreme pixel values sum at the top and
// bottom of the 16-bit lanes.
TEST(BitmapCopy, HalvingMatchesBlockMeans) {
  for (const int32_t w : {1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 101, 127, 129, 257}) {
    const int32_t h = 37;
    BITMAP_IMAGE source(nullptr), halved(nullptr);
    Make(&source, w, h, 8);
    // The result is placed at column 3, row 2, which leaves three spare columns on both sides and
    // spare rows below and above to reveal stray writes.
    Make(&halved, (w + 1) / 2 + 6, 25, 8);
    std::mt19937 rng(3 + w);
    for (int32_t i = 0; i < w * h; ++i) {
      const uint32_t r = rng();
      source.image[i] = static_cast<uint8_t>(r % 5 == 0 ? 255 : r % 5 == 1 ? 0 : r >> 8);
    }
    ASSERT_EQ(1, reduce_sub_image(&source, 0, 0, 0, 0, &halved, 3, 2, 2, false));
    for (int32_t by = 0; by < (h + 1) / 2; ++by)
      for (int32_t bx = 0; bx < (w + 1) / 2; ++bx) {
        // n counts the pixels really inside the image: 4 in a full block, 2 at one odd edge, 1 in
        // the corner where both are odd.
        uint32_t sum = 0, n = 0;
        for (int32_t yy = 2 * by; yy < std::min(h, 2 * by + 2); ++yy)
          for (int32_t xx = 2 * bx; xx < std::min(w, 2 * bx + 2); ++xx, ++n) sum += source.row_of(yy)[xx];
        ASSERT_EQ((sum + n / 2) / n, halved.row_of(2 + by)[3 + bx]) << w << ": " << bx << "," << by;
      }
    // These checks rely on create clearing the pixels: a 0 here means that nothing was written
    // outside the placed result.
    EXPECT_EQ(0, halved.row_of(0)[0]);
    EXPECT_EQ(0, halved.row_of(2)[2]);
    EXPECT_EQ(0, halved.row_of(2)[3 + (w + 1) / 2]) << w << ": nothing written past the row";
  }
}
