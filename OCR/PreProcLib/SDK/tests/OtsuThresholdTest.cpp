/*
 * Checks Otsu thresholds and ink polarities per channel, on rendered pages and on small hand-made
 * buffers. A script writes each page as raw pixels plus a text file of expected values; the
 * whole-image call and the separate histogram and split functions must both agree with it. The
 * hand-made cases pin down the rectangle and row stride, the choice of the deciding channel, and
 * empty input.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ccstruct/otsu_threshold.h"

namespace {

struct Result {
  std::vector<int> thresholds, polarities;
};

// The call hands over two arrays that are copied and then freed here. Both pointers start null, so
// a call that allocates nothing yields empty vectors.
Result Thresholds(const std::vector<uint8_t>& pixels, int channels, int stride, int left, int top, int width, int height) {
  int* t = nullptr;
  int* p = nullptr;
  EXPECT_EQ(otsu_channel_thresholds(pixels.data(), channels, stride, left, top, width, height, &t, &p), 1);
  Result r;
  if (t) r.thresholds.assign(t, t + channels);
  if (p) r.polarities.assign(p, p + channels);
  free(t);
  free(p);
  return r;
}

// Rendered pages: PIL draws them, numpy's Otsu is the judge.
TEST(OtsuThreshold, EqualsNumpyOnRenderedPages) {
  const char* python = getenv("ENGINE_PYTHON");
  if (!python) python = "/usr/bin/python3";
  char dir[] = "/tmp/otsuXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string command = std::string(python) + " " + ENGINE_TEST_DIR + "/otsu_pages.py " + dir;
  ASSERT_EQ(system(command.c_str()), 0);
  struct Page {
    const char* name;
    std::vector<int> polarities;
  } pages[] = {{"grey", {1}}, {"inverted", {0}}, {"colour", {-1, -1, 0}}, {"uniform", {1}}};
  for (const Page& page : pages) {
    std::ifstream raw(std::string(dir) + "/" + page.name + ".raw", std::ios::binary);
    int w = 0, h = 0, c = 0;
    raw >> w >> h >> c;
    // Extraction stops right after the channel count, so this drops the one separator byte;
    // otherwise the pixels would be read shifted by one.
    raw.get();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * c);
    raw.read(reinterpret_cast<char*>(pixels.data()), pixels.size());
    ASSERT_TRUE(raw) << page.name;
    std::ifstream expected(std::string(dir) + "/" + page.name + ".txt");
    Result r = Thresholds(pixels, c, w * c, 0, 0, w, h);
    ASSERT_EQ(r.thresholds.size(), static_cast<size_t>(c));
    std::vector<int> hist(kHistogramSize);
    for (int k = 0; k < c; ++k) {
      int t = 0, lower = 0, n = 0;
      expected >> t >> lower >> n;
      EXPECT_EQ(r.thresholds[k], t) << page.name << " channel " << k;
      // Starting k bytes in and stepping c bytes per pixel picks channel k out of the interleaved
      // data.
      channel_histogram(pixels.data() + k, c, w * c, 0, 0, w, h, hist.data());
      int total = 0, got_lower = 0;
      EXPECT_EQ(otsu_split(hist.data(), &total, &got_lower), t);
      EXPECT_EQ(total, n);
      // A threshold of -1 means no split was found, so there is no lower count to compare.
      if (t >= 0) {
        EXPECT_EQ(got_lower, lower);
      }
    }
    EXPECT_EQ(r.polarities, page.polarities) << page.name;
  }
  system((std::string("rm -rf ") + dir).c_str());
}

TEST(OtsuThreshold, RectangleAndCases) {
  // 2 channels, rows padded to 16 bytes; only the 4x3 rectangle at (1, 1) counts.
  const int stride = 16;
  std::vector<uint8_t> pixels(stride * 5, 77);
  for (int r = 1; r <= 3; ++r)
    for (int x = 1; x <= 4; ++x) {
      pixels[r * stride + x * 2] = x == 1 ? 10 : 200;   // 25% dark: candidate
      pixels[r * stride + x * 2 + 1] = 90;               // uniform
    }
  Result r = Thresholds(pixels, 2, stride, 1, 1, 4, 3);
  // Channel 0 has 3 of its 12 pixels at 10 and 9 at 200, so threshold 10 counts the 10s as below.
  // If the filler value 77 were counted, channel 1 would no longer be uniform.
  EXPECT_EQ(r.thresholds, (std::vector<int>{10, -1}));
  EXPECT_EQ(r.polarities, (std::vector<int>{1, -1}));  // minority below: ink is dark

  // Three channels around one half: the largest majority decides.
  std::vector<uint8_t> three;
  for (int i = 0; i < 10; ++i) {
    three.push_back(i < 5 ? 0 : 255);   // 5/10
    three.push_back(i < 4 ? 0 : 255);   // 4/10: majority 6, minority below
    three.push_back(i < 6 ? 0 : 255);   // 6/10: majority 6, later tie
  }
  r = Thresholds(three, 3, 30, 0, 0, 10, 1);
  EXPECT_EQ(r.thresholds, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(r.polarities, (std::vector<int>{-1, 1, -1}));

  // No channel: nothing allocated.
  int* t = reinterpret_cast<int*>(1);
  // Non-null start values let the checks below prove that the call itself writes null.
  int* p = reinterpret_cast<int*>(1);
  EXPECT_EQ(otsu_channel_thresholds(pixels.data(), 0, stride, 0, 0, 1, 1, &t, &p), 1);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(p, nullptr);
  // Empty histogram.
  int hist[kHistogramSize] = {};
  int total = -1, lower = -1;
  EXPECT_EQ(otsu_split(hist, &total, &lower), -1);
  EXPECT_EQ(total, 0);
}

}  // namespace
