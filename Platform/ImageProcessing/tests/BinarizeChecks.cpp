// Binarisation, bicubic resampling and background colour, judged against
// OpenCV (adaptiveThreshold, threshold with Otsu, ximgproc's Sauvola,
// resize INTER_CUBIC) on pages drawn here, plus the forced 1-bit path and
// the refusals that must leave the bitmap as it was.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>
#include <random>
#include <vector>

#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

// A grey page: lines of text, a little noise, optionally paper shaded from
// white on the left to dark grey on the right.
cv::Mat DrawPage(int w, int h, bool shaded, unsigned seed = 1) {
  // Paper is 235 on an even page. The shaded ramp below falls from 245 at x = 0 to 106 at the last
  // column of a 640-wide page (140 * 639 / 640 = 139 in integers).
  cv::Mat m(h, w, CV_8UC1, cv::Scalar(235));
  if (shaded)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m.at<uint8_t>(y, x) = uint8_t(245 - 140 * x / w);
  static const char* kLines[] = {"Quarterly report of the northern regions", "costs of shipping rose sharply",
                                 "during winter and our teams answered", "with new routes 0123456789"};
  // Baselines stand 36 rows apart from row 40 while they stay above h - 10. A 400-row page gets
  // ten lines and an 80-row page one. A 50-row page gets none, because 40 < 40 fails, so it holds
  // only paper and noise.
  for (int i = 0; 40 + i * 36 < h - 10; ++i) {
    // The text goes on a layer of its own, so its antialiased values can serve as ink coverage in
    // the blend below.
    cv::Mat text(h, w, CV_8UC1, cv::Scalar(0));
    cv::putText(text, kLines[i % 4], cv::Point(12, 40 + i * 36), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255), 2,
                cv::LINE_AA);
    // Ink about 60 levels below the paper under it, so shading matters.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int a = text.at<uint8_t>(y, x);
        uint8_t& p = m.at<uint8_t>(y, x);
        // Coverage a mixes the paper with a level 90 darker, held at 0. On 235 paper full coverage
        // gives 145 and a = 128 gives 189. As ink is relative to the paper under it, ink on the
        // light side of a shaded page can be brighter than paper on the dark side.
        p = uint8_t((p * (255 - a) + std::max(0, p - 90) * a) / 255);
      }
  }
  // The seed fixes the noise and one value is drawn per pixel in row order. Two pages of the same
  // size and seed therefore carry the same noise, shaded or not. Document relies on this when it
  // takes the text mask from an even page and applies it to a shaded one.
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(m.at<uint8_t>(y, x) + noise(rng));
  return m;
}

// Kernel bitmap of the grey page at 8 (grey ramp), 24 or 32 bits.
struct Bmp {
  BITMAPHANDLE b{};
  // Copies the page in, so the matrix may be a temporary. The creation check is an EXPECT because
  // gtest's ASSERT macros return from the function and cannot be used in a constructor.
  Bmp(const cv::Mat& m, int bpp, int order = VK_ORDER_BGR) {
    b.XResolution = b.YResolution = 300;
    EXPECT_EQ(V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, m.cols, m.rows, bpp, order, nullptr,
                             VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    for (int y = 0; y < m.rows; ++y) {
      // Rows are BytesPerLine apart, which can be more than the pixels take. The offset is widened
      // to 64 bits before the multiplication.
      uint8_t* p = b.Data + int64_t(y) * b.BytesPerLine;
      for (int x = 0; x < m.cols; ++x) {
        const uint8_t v = m.at<uint8_t>(y, x);
        if (bpp == 8) {
          p[x] = v;
        } else {
          uint8_t* q = p + x * (bpp / 8);
          // Equal channels make the pixel grey in either channel order, so `order` does not alter
          // the picture.
          q[0] = q[1] = q[2] = v;
          // Opaque alpha is also a marker: the Intensity test checks that it outlives the call.
          if (bpp == 32) q[3] = 255;
        }
      }
    }
  }
  ~Bmp() { V_FreeBitmap(&b); }
  // Luminance of each pixel, through the kernel.
  cv::Mat Grey() const {
    cv::Mat m(b.Height, b.Width, CV_8UC1);
    for (int y = 0; y < b.Height; ++y)
      for (int x = 0; x < b.Width; ++x) {
        const int32_t c = V_GetPixelColor(&b, y, x);
        // The red byte is the lowest of the colour. The weights 77, 150 and 29 add up to 256, so a
        // grey pixel returns its own level exactly: v * 256 + 128, shifted by 8, is v. That lets
        // OnlyBlackAndWhite compare with 0 and 255 without tolerance. A pure red pixel would give
        // 77 and be caught.
        m.at<uint8_t>(y, x) = uint8_t(((c & 0xFF) * 77 + ((c >> 8) & 0xFF) * 150 + ((c >> 16) & 0xFF) * 29 + 128) >> 8);
      }
    return m;
  }
};

// Share of differing pixels at least `margin` from the edges where `where`
// (when given) is set.
double Mismatch(const cv::Mat& a, const cv::Mat& b, int margin, const cv::Mat& where = cv::Mat()) {
  // Each picture is cut at 127 before comparing, so only the side of the level counts. The margin
  // leaves out border pixels, where two methods may extend the page differently.
  int64_t n = 0, d = 0;
  for (int y = margin; y < a.rows - margin; ++y)
    for (int x = margin; x < a.cols - margin; ++x) {
      if (!where.empty() && !where.at<uint8_t>(y, x)) continue;
      ++n;
      d += (a.at<uint8_t>(y, x) > 127) != (b.at<uint8_t>(y, x) > 127);
    }
  // With no pixel counted the share is 0.0 rather than a division by zero, so a mask that selects
  // nothing reads as full agreement.
  return n ? double(d) / double(n) : 0.0;
}

// Stops at the first value between the extremes. Mismatch cannot see such values, since it would
// take a 200 for white, so the tests use the two together.
bool OnlyBlackAndWhite(const cv::Mat& m) {
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x)
      if (m.at<uint8_t>(y, x) != 0 && m.at<uint8_t>(y, x) != 255) return false;
  return true;
}

// What the recognition path does next: 1 bit, palette black then white.
void ForceOneBit(BITMAPHANDLE& b, const cv::Mat& expected) {
  // Index 0 is black and index 1 white, and the bit test below depends on that order. The
  // conversion replaces the bitmap's contents, so callers do this last, after reading the result
  // at its first depth.
  const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // A failed ASSERT here leaves only this helper. The calling test records the failure and carries
  // on.
  ASSERT_EQ(V_ColorResBitmap(&b, nullptr, sizeof(b), 1, VK_CRF_USERPALETTE, bw, nullptr, 2), 1);
  ASSERT_EQ(b.BitsPerPixel, 1);
  EXPECT_EQ(V_GetPixelColor(&b, 0, 0) & 0xFFFFFF, expected.at<uint8_t>(0, 0) ? 0xFFFFFF : 0);
  ASSERT_TRUE(b.Palette);
  // The sums are enough to prove the entries: three bytes add up to 0 only if all are 0, and to
  // 765 only if all are 255.
  EXPECT_EQ(b.Palette[0].rgbRed + b.Palette[0].rgbGreen + b.Palette[0].rgbBlue, 0);
  EXPECT_EQ(b.Palette[1].rgbRed + b.Palette[1].rgbGreen + b.Palette[1].rgbBlue, 3 * 255);
  int64_t diff = 0;
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) {
      const uint8_t* row = b.Data + int64_t(y) * b.BytesPerLine;
      // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1 with a shift
      // of 5.
      const int index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      diff += index != (expected.at<uint8_t>(y, x) ? 1 : 0);
    }
  EXPECT_EQ(diff, 0);
}

// Splits the page by local contrast and judges each part against its own OpenCV reference. Since
// the two masks cover the page between them, both rules of the call are tested in one pass.
TEST(Dynamic, MatchesTheLocalMeanWhereThereIsContrastAndOtsuOnFlatGround) {
  const cv::Mat page = DrawPage(640, 400, true);
  // The window's contrast decides which rule applies.
  cv::Mat lo, hi;
  // Erosion gives the lowest level in each 7 by 7 window and dilation the highest, so hi - lo is
  // the window's contrast. The 7 and the 50 below must stay equal to the arguments given to
  // V_DynamicBinaryBitmap, or the masks would choose the wrong rule.
  cv::erode(page, lo, cv::Mat::ones(7, 7, CV_8U));
  cv::dilate(page, hi, cv::Mat::ones(7, 7, CV_8U));
  const cv::Mat contrasted = (hi - lo) >= 50, flat = (hi - lo) < 50;
  cv::Mat local, global;
  // White here means brighter than the 7 by 7 mean less 1.
  cv::adaptiveThreshold(page, local, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 7, 1);
  // With THRESH_OTSU the level argument 0 is ignored. The level comes from the histogram of the
  // whole page, flat and contrasted parts alike.
  cv::threshold(page, global, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  for (int bpp : {8, 24, 32}) {
    Bmp b(page, bpp);
    ASSERT_EQ(V_DynamicBinaryBitmap(&b.b, 7, 50), 1);
    // The call binarises in place at the depth it was given. Only ForceOneBit brings it down to 1
    // bit.
    EXPECT_EQ(b.b.BitsPerPixel, bpp);
    const cv::Mat out = b.Grey();
    EXPECT_TRUE(OnlyBlackAndWhite(out));
    // A margin of 4 clears the window's reach of 3 pixels. Contrasted pixels may disagree in fewer
    // than 5 of 1000, while flat ones must agree exactly.
    EXPECT_LT(Mismatch(out, local, 4, contrasted), 0.005) << bpp;
    EXPECT_EQ(Mismatch(out, global, 4, flat), 0.0) << bpp;
    ForceOneBit(b.b, out);
  }
}

// The ramp's level equals its column, so reading one row tests all 256 levels, with both bounds
// inclusive. In the case 77..77 only column 77 turns black and the other 255 turn white.
TEST(Intensity, PixelsInsideTheBoundsTakeTheColourTheRestItsComplement) {
  cv::Mat ramp(16, 256, CV_8UC1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) ramp.at<uint8_t>(y, x) = uint8_t(x);
  struct Case {
    int low, high;
    uint32_t colour;  // COLORREF
    int bpp;
  } cases[] = {{128, 255, 0xFFFFFF, 8}, {128, 255, 0xFFFFFF, 24}, {0, 99, 0x000000, 32},
               {50, 60, 0x0000FF, 24}, {200, 255, 0xFFFFFF, 32}, {77, 77, 0x000000, 8}};
  for (const Case& c : cases) {
    Bmp b(ramp, c.bpp);
    ASSERT_EQ(V_IntensityDetectBitmap(&b.b, c.low, c.high, c.colour), 1);
    for (int x = 0; x < 256; ++x) {
      const bool in = x >= c.low && x <= c.high;
      // The complement flips all 24 colour bits: red, 0x0000FF, inside the bounds leaves cyan,
      // 0xFFFF00, outside them.
      const uint32_t want = in ? c.colour : c.colour ^ 0xFFFFFF;
      EXPECT_EQ(uint32_t(V_GetPixelColor(&b.b, 5, x)) & 0xFFFFFF, want) << x << " in " << c.low << ".." << c.high;
    }
    if (c.bpp == 32) {
      // This is the alpha of the first pixel, level 0. It lies inside the bounds in the 0..99 case
      // and outside in the 200..255 case, so both branches are seen to spare it.
      EXPECT_EQ(b.b.Data[3], 255);  // alpha kept
    }
  }
}

// Compares twice: loosely with OpenCV's own Sauvola, then exactly with the formula worked out in
// double precision from box filters.
TEST(Sauvola, MatchesOpenCvsSauvolaAwayFromTheEdges) {
  const cv::Mat page = DrawPage(700, 420, true, 7);
  struct Case {
    int window;
    double k;
    int r;
    int bpp;
  } cases[] = {{25, 0.3, 128, 8}, {15, 0.2, 128, 24}, {51, 0.5, 100, 32}, {31, 0.34, 128, 8}};
  for (const Case& c : cases) {
    cv::Mat ref;
    cv::ximgproc::niBlackThreshold(page, ref, 255, cv::THRESH_BINARY, c.window, c.k,
                                   cv::ximgproc::BINARIZATION_SAUVOLA, c.r);
    Bmp b(page, c.bpp);
    const VKSAUVOLAOPTIONS o{sizeof(VKSAUVOLAOPTIONS), c.window, c.k, c.r};
    ASSERT_EQ(V_SauvolaBinarize(&b.b, &o), 1);
    const cv::Mat out = b.Grey();
    EXPECT_TRUE(OnlyBlackAndWhite(out));
    // OpenCV works in single precision: a few pixels next to the level fall
    // the other way there. In double precision nothing may differ.
    EXPECT_LT(Mismatch(out, ref, c.window / 2 + 1), 0.002) << c.window;
    cv::Mat src, mean, sq;
    page.convertTo(src, CV_64F);
    // The | 1 makes an even window odd so that it has a centre pixel. The sizes in this table are
    // odd already and stay as they are.
    cv::boxFilter(src, mean, CV_64F, cv::Size(c.window | 1, c.window | 1));
    cv::boxFilter(src.mul(src), sq, CV_64F, cv::Size(c.window | 1, c.window | 1));
    int64_t differ = 0;
    // Starting window / 2 + 1 pixels in keeps the whole window on the page, so the way box filters
    // extend the border has no influence. For a window of 15 that is 8 pixels on each side.
    for (int y = c.window / 2 + 1; y < page.rows - c.window / 2 - 1; ++y)
      for (int x = c.window / 2 + 1; x < page.cols - c.window / 2 - 1; ++x) {
        const double m = mean.at<double>(y, x);
        // The deviation is the root of the mean square less the squared mean, held at 0 because
        // rounding on flat paper can make it slightly negative and the root would be NaN. With
        // mean 200, deviation 64, k 0.3 and r 128 the level is 200 * (1 + 0.3 * (0.5 - 1)) = 170.
        const double t = m * (1 + c.k * (std::sqrt(std::max(0.0, sq.at<double>(y, x) - m * m)) / c.r - 1));
        const double v = page.at<uint8_t>(y, x);
        // So close to the level the last bits of rounding choose the side, so these pixels prove
        // nothing.
        if (std::abs(v - t) < 1e-6) continue;
        differ += (out.at<uint8_t>(y, x) > 127) != (v > t);
      }
    EXPECT_EQ(differ, 0) << c.window;
    ForceOneBit(b.b, out);
  }
}

// Covers windows of one pixel, an even size and one far beyond the 90 by 50 page, then a page of a
// single pixel, where nearly the whole window falls outside. Only success is asked for there, and
// pure black and white on the larger page.
TEST(Sauvola, WindowsLargerThanThePageAndTinyPagesWork) {
  const cv::Mat page = DrawPage(90, 50, false);
  for (int window : {1, 2, 4096}) {
    Bmp b(page, 8);
    const VKSAUVOLAOPTIONS o{sizeof(VKSAUVOLAOPTIONS), window, 0.2, 128};
    EXPECT_EQ(V_SauvolaBinarize(&b.b, &o), 1) << window;
    EXPECT_TRUE(OnlyBlackAndWhite(b.Grey()));
  }
  cv::Mat one(1, 1, CV_8UC1, cv::Scalar(40));
  Bmp b(one, 24);
  const VKSAUVOLAOPTIONS o{sizeof(VKSAUVOLAOPTIONS), 25, 0.2, 128};
  EXPECT_EQ(V_SauvolaBinarize(&b.b, &o), 1);
}

TEST(Document, CleanPageIsOtsuAndShadedPaperStaysWhite) {
  const cv::Mat clean = DrawPage(640, 400, false, 3);
  cv::Mat otsu;
  cv::threshold(clean, otsu, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  // Both calls are held to the same pixels as global Otsu on an evenly lit page, with margin 0 and
  // no tolerance, at each depth.
  for (auto call : {V_AutoDocumentBinarization, V_ICRBinarize})
    for (int bpp : {8, 24, 32}) {
      Bmp b(clean, bpp);
      ASSERT_EQ(call(&b.b), 1);
      const cv::Mat out = b.Grey();
      EXPECT_EQ(Mismatch(out, otsu, 0), 0.0) << bpp;
      ForceOneBit(b.b, out);
    }

  // Shaded paper: one global level blackens the dark side; ours follows it.
  const cv::Mat shaded = DrawPage(640, 400, true, 3);
  // Same size and seed as the shaded page, so the text lies on the same pixels. Its even paper
  // lets one fixed level find the ink: 200 is well below 235 paper even with the noise.
  const cv::Mat plain = DrawPage(640, 400, false, 3);
  cv::Mat inkTruth = plain < 200;  // where the text is
  cv::Mat near;
  // Grows the ink by two pixels. The ring between the strokes and this edge is counted neither as
  // paper nor as ink, so soft stroke edges cannot sway the totals.
  cv::dilate(inkTruth, near, cv::Mat::ones(5, 5, CV_8U));
  cv::threshold(shaded, otsu, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  Bmp b(shaded, 24);
  ASSERT_EQ(V_AutoDocumentBinarization(&b.b), 1);
  const cv::Mat out = b.Grey();
  int64_t paper = 0, paperBlack = 0, otsuPaperBlack = 0, ink = 0, inkBlack = 0;
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.cols; ++x) {
      if (!near.at<uint8_t>(y, x)) {
        ++paper;
        paperBlack += out.at<uint8_t>(y, x) == 0;
        otsuPaperBlack += otsu.at<uint8_t>(y, x) == 0;
      } else if (inkTruth.at<uint8_t>(y, x) && plain.at<uint8_t>(y, x) < 170) {
        // Only strokes darker than 170 on the even page count, which keeps well-covered pixels
        // (full ink is about 145) and drops faint antialiased ones.
        ++ink;
        inkBlack += out.at<uint8_t>(y, x) == 0;
      }
    }
  // Guards the test itself: if a global level coped with this page, the next two checks would show
  // nothing about following the shade.
  EXPECT_GT(otsuPaperBlack, paper / 10);  // the page really needs more than Otsu
  EXPECT_LT(paperBlack, paper / 1000);
  EXPECT_GT(inkBlack, ink * 9 / 10);
}

// Covers enlargement, reduction, unequal scales on the two axes and a single output pixel. Colour
// and alpha sources carry equal channels, so the grey reference serves for all depths.
TEST(Bicubic, WithinOneLevelOfOpenCvsInterCubic) {
  const cv::Mat page = DrawPage(300, 200, true, 5);
  struct Case {
    int w, h, bpp;
  } cases[] = {{600, 400, 8}, {450, 300, 24}, {150, 100, 32}, {301, 97, 8}, {1, 1, 8}, {1950, 1300, 8}};
  for (const Case& c : cases) {
    cv::Mat ref;
    cv::resize(page, ref, cv::Size(c.w, c.h), 0, 0, cv::INTER_CUBIC);
    Bmp src(page, c.bpp);
    BITMAPHANDLE dst{};
    ASSERT_EQ(V_CreateBitmap(&dst, sizeof(dst), VK_MEMORY_CONVENTIONAL, c.w, c.h, 8, VK_ORDER_BGR, nullptr,
                             VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    ASSERT_EQ(V_IntBicubicResampleBitmap(&src.b, &dst), 1);
    // The destination was created without a palette, and after the call it must read as an ordered
    // grey ramp.
    EXPECT_EQ(V_IsGrayScaleBitmap(&dst), VK_GRAY_ORDERED);
    int worst = 0;
    double total = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int d = std::abs(int(dst.Data[int64_t(y) * dst.BytesPerLine + x]) - int(ref.at<uint8_t>(y, x)));
        worst = std::max(worst, d);
        total += d;
      }
    EXPECT_LE(worst, 1) << c.w << "x" << c.h;
    // The mean catches a drift that the limit of one level would let pass, such as half the pixels
    // being one too bright. For the 1 by 1 case the mean is the pixel's own difference, so there
    // even one level fails.
    EXPECT_LT(total / (c.w * c.h), 0.15) << c.w << "x" << c.h;
    V_FreeBitmap(&dst);
  }
}

// A large page is resampled in bands on several threads: every byte is
// the one the single-thread loop writes (run with this thread held to one
// core), at band counts 1 to 4 and odd sizes.
TEST(Bicubic, BandsOnSeveralCoresWriteTheBytesOfOneCore) {
  cpu_set_t all;
  // Keeps the thread's allowed cores, both to choose one from and to restore afterwards.
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core";
  const cv::Mat page = DrawPage(640, 480, true, 7);
  for (const int bpp : {8, 24}) {
    Bmp src(page, bpp);
    for (const cv::Size size : {cv::Size(960, 720), cv::Size(1280, 960), cv::Size(1601, 1203), cv::Size(3001, 97)}) {
      BITMAPHANDLE one{}, many{};
      for (BITMAPHANDLE* b : {&one, &many})
        ASSERT_EQ(V_CreateBitmap(b, sizeof(*b), VK_MEMORY_CONVENTIONAL, size.width, size.height, 8, VK_ORDER_BGR,
                                 nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
                  1);
      // Takes the first core from the allowed set, since core 0 may not be in it and the call to
      // sched_setaffinity would then fail.
      cpu_set_t single;
      CPU_ZERO(&single);
      for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
          CPU_SET(c, &single);
          break;
        }
      // Process id 0 means the calling thread, and threads started from it inherit its mask.
      ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
      const int oneStatus = V_IntBicubicResampleBitmap(&src.b, &one);
      // The mask is restored before the status is asserted. A failing ASSERT leaves the test at
      // once, and later tests in this process would otherwise stay on one core.
      ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
      ASSERT_EQ(oneStatus, 1);
      ASSERT_EQ(V_IntBicubicResampleBitmap(&src.b, &many), 1);
      int64_t differing = 0;
      // Compares the width only, so padding at the end of a row does not count.
      for (int y = 0; y < size.height; ++y)
        differing += std::memcmp(one.Data + int64_t(y) * one.BytesPerLine, many.Data + int64_t(y) * many.BytesPerLine,
                                 size_t(size.width)) != 0;
      EXPECT_EQ(differing, 0) << bpp << " bits, " << size.width << "x" << size.height;
      V_FreeBitmap(&one);
      V_FreeBitmap(&many);
    }
  }
}

// The rows are resampled four pixels at a time where the taps allow; every
// byte is still the one-pixel formula's: the cubic's float weights (OpenCV's,
// a = -0.75), the row's four products summed left to right, then the
// column's, clamped and rounded half away from zero.
TEST(Bicubic, FourPixelsAtATimeWriteTheOnePixelFormulasBytes) {
  // t is the distance past the second tap. At t = 0.5 the weights are -0.09375, 0.59375, 0.59375
  // and -0.09375. They are computed in double and then narrowed, and the last is the float
  // remainder to 1. Working it out from the cubic instead could change its last bit, and with it a
  // byte.
  auto weights = [](double t, float* w) {
    const double a = -0.75, x0 = 1 + t, x1 = t, x2 = 1 - t;
    w[0] = float(((a * x0 - 5 * a) * x0 + 8 * a) * x0 - 4 * a);
    w[1] = float(((a + 2) * x1 - (a + 3)) * x1 * x1 + 1);
    w[2] = float(((a + 2) * x2 - (a + 3)) * x2 * x2 + 1);
    w[3] = 1.f - w[0] - w[1] - w[2];
  };
  // Maps pixel centres and repeats the edge pixel for taps off the picture. From 40 to 80 pixels,
  // d = 1 lands on 1.5 * 0.5 - 0.5 = 0.25, giving taps -1, 0, 1, 2 held to 0, 0, 1, 2 and t =
  // 0.25. For d = 0 the position is -0.25, so floor gives -1 and t is 0.75.
  auto tap = [&](int d, int dn, int sn, int* i, float* w) {
    const double f = (d + 0.5) * (double(sn) / double(dn)) - 0.5, fl = std::floor(f);
    for (int k = 0; k < 4; ++k) i[k] = std::clamp(int(fl) - 1 + k, 0, sn - 1);
    weights(f - fl, w);
  };
  // The sizes include widths that are not multiples of four, a reduction, and a source of two
  // pixels, where four taps need clamping at both ends.
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {{37, 23, 55, 34}, {40, 30, 80, 60}, {101, 7, 151, 10}, {9, 9, 13, 14}, {6, 4, 4, 3}, {2, 2, 9, 5}};
  cv::RNG rng(80);
  for (const auto& c : cases) {
    cv::Mat page(c.sh, c.sw, CV_8UC1);
    // The upper bound is exclusive, so the levels run from 0 to 255. Noise makes the negative
    // weights overshoot, which exercises the clamp.
    rng.fill(page, cv::RNG::UNIFORM, 0, 256);
    Bmp src(page, 8);
    BITMAPHANDLE dst{};
    ASSERT_EQ(V_CreateBitmap(&dst, sizeof(dst), VK_MEMORY_CONVENTIONAL, c.dw, c.dh, 8, VK_ORDER_BGR, nullptr,
                             VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    ASSERT_EQ(V_IntBicubicResampleBitmap(&src.b, &dst), 1);
    int differing = 0;
    for (int y = 0; y < c.dh; ++y) {
      int iy[4], ix[4];
      float wy[4], wx[4], rows[4];
      tap(y, c.dh, c.sh, iy, wy);
      for (int x = 0; x < c.dw; ++x) {
        tap(x, c.dw, c.sw, ix, wx);
        for (int k = 0; k < 4; ++k) {
          const uint8_t* p = page.ptr<uint8_t>(iy[k]);
          // Float addition is not associative, so the order of these sums is part of the expected
          // result.
          rows[k] = p[ix[0]] * wx[0] + p[ix[1]] * wx[1] + p[ix[2]] * wx[2] + p[ix[3]] * wx[3];
        }
        const float v = std::clamp(rows[0] * wy[0] + rows[1] * wy[1] + rows[2] * wy[2] + rows[3] * wy[3], 0.f, 255.f);
        // lround takes 126.5 to 127, where rounding half to even would give 126.
        const int want = int(std::lround(v));
        differing += dst.Data[int64_t(y) * dst.BytesPerLine + x] != want;
      }
    }
    EXPECT_EQ(differing, 0) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    V_FreeBitmap(&dst);
  }
}

TEST(Background, CommonestColourInsideTheRectangle) {
  // Paper of one colour with noise, text and a differently coloured box.
  cv::Mat m(200, 300, CV_8UC3, cv::Scalar(200, 230, 250));  // B, G, R
  // The box fills the lower right quarter, columns 150 to 299 and rows 100 to 199.
  cv::rectangle(m, cv::Rect(150, 100, 150, 100), cv::Scalar(40, 120, 30), cv::FILLED);
  cv::putText(m, "Total 1234", cv::Point(10, 60), cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(0, 0, 0), 3);
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> jitter(-2, 2);
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x)
      for (int k = 0; k < 3; ++k) {
        uint8_t& v = m.at<cv::Vec3b>(y, x)[k];
        // Each channel moves on its own by up to 2, so one paper colour spreads over as many as
        // 125 shades. The answer is therefore accepted within 2 levels per channel.
        v = cv::saturate_cast<uint8_t>(v + jitter(rng));
      }
  for (int order : {VK_ORDER_BGR, VK_ORDER_RGB}) {
    for (int bpp : {24, 32}) {
      BITMAPHANDLE b{};
      ASSERT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, m.cols, m.rows, bpp, order, nullptr,
                               VK_VIEW_TOPLEFT, nullptr, 0),
                1);
      for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
          const cv::Vec3b v = m.at<cv::Vec3b>(y, x);
          uint8_t* q = b.Data + int64_t(y) * b.BytesPerLine + x * (bpp / 8);
          // The bytes are swapped to suit the order, so the picture is the same and so are the
          // expected colours.
          q[0] = order == VK_ORDER_BGR ? v[0] : v[2];
          q[1] = v[1];
          q[2] = order == VK_ORDER_BGR ? v[2] : v[0];
        }
      // The third rectangle runs past the page and is cut to 160 by 110 pixels. The box holds
      // 15000 of those 17600, so its colour must win.
      struct Case {
        VK_RECT r;
        int red, green, blue;
      } cases[] = {{{0, 0, 300, 100}, 250, 230, 200},    // text on paper
                   {{160, 110, 290, 190}, 30, 120, 40},  // inside the box
                   {{140, 90, 400, 400}, 30, 120, 40},   // mostly box, clipped
                   {{5, 25, 250, 70}, 250, 230, 200}};   // across the text
      for (const Case& c : cases) {
        uint32_t colour = 1;
        ASSERT_EQ(V_GetBitmapBackgroundColor(&b, &c.r, &colour), 1);
        // Red is in the high byte here, the reverse of the colour V_GetPixelColor returns.
        EXPECT_NEAR(int(colour >> 16), c.red, 2);
        EXPECT_NEAR(int((colour >> 8) & 0xFF), c.green, 2);
        EXPECT_NEAR(int(colour & 0xFF), c.blue, 2);
      }
      V_FreeBitmap(&b);
    }
  }
  // Indexed: a 1-bit page white then black in its palette.
  BITMAPHANDLE one{};
  const VK_RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_EQ(V_CreateBitmap(&one, sizeof(one), VK_MEMORY_CONVENTIONAL, 40, 10, 1, VK_ORDER_BGR, wb, VK_VIEW_TOPLEFT,
                           nullptr, 0),
            1);
  for (int x = 0; x < 8; ++x) one.Data[int64_t(3) * one.BytesPerLine] = 0xFF;  // 8 black pixels
  // Right and bottom are exclusive. The second rectangle is then just the 8 black pixels. Were
  // they inclusive it would hold 18 pixels, 10 of them white, and the answer would be white. The
  // rest of the page counts on new bits being 0, which is white in this palette.
  const VK_RECT all{0, 0, 40, 10}, black{0, 3, 8, 4};
  uint32_t colour = 7;
  EXPECT_EQ(V_GetBitmapBackgroundColor(&one, &all, &colour), 1);
  EXPECT_EQ(colour, 0xFFFFFFu);
  EXPECT_EQ(V_GetBitmapBackgroundColor(&one, &black, &colour), 1);
  EXPECT_EQ(colour, 0u);
  V_FreeBitmap(&one);
}

// The palette goes from white first to black first, so the stored bits must be inverted for the
// picture to stay the same. Reading through V_GetPixelColor checks the two together.
TEST(OneBit, BinarisingABinaryPageKeepsItsInkAndNormalisesThePalette) {
  BITMAPHANDLE b{};
  const VK_RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};  // white then black
  ASSERT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, 64, 32, 1, VK_ORDER_BGR, wb, VK_VIEW_TOPLEFT,
                           nullptr, 0),
            1);
  // 0xF0 in byte 2 sets pixels 16 to 19 on rows 8 to 19.
  for (int y = 8; y < 20; ++y) b.Data[int64_t(y) * b.BytesPerLine + 2] = 0xF0;
  ASSERT_EQ(V_AutoDocumentBinarization(&b), 1);
  EXPECT_EQ(b.Palette[0].rgbRed, 0);
  EXPECT_EQ(b.Palette[1].rgbRed, 255);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool ink = y >= 8 && y < 20 && x >= 16 && x < 20;
      EXPECT_EQ(V_GetPixelColor(&b, y, x) & 0xFFFFFF, ink ? 0 : 0xFFFFFF) << x << "," << y;
    }
  V_FreeBitmap(&b);
}

TEST(Refusals, BadArgumentsLeaveTheBitmapUntouched) {
  const cv::Mat page = DrawPage(120, 80, false);
  Bmp b(page, 24);
  // One copy taken before the first call and compared after a whole group of refusals shows that
  // none of them wrote a pixel.
  const std::vector<uint8_t> before(b.b.Data, b.b.Data + b.b.DataSize);
  const VKSAUVOLAOPTIONS good{sizeof(VKSAUVOLAOPTIONS), 15, 0.2, 128};
  // Each copy spoils a single field, so a refusal can be put down to that field alone.
  VKSAUVOLAOPTIONS badSize = good, badWindow = good, badK = good, badR = good;
  badSize.uStructSize = 16;
  badWindow.WindowSize = 0;
  // NaN makes ordered comparisons false, so a check for K below or above a limit would not stop
  // it.
  badK.K = std::nan("");
  badR.R = 0;
  EXPECT_EQ(V_DynamicBinaryBitmap(&b.b, 0, 50), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_DynamicBinaryBitmap(&b.b, 256, 50), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_DynamicBinaryBitmap(&b.b, 7, -1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_IntensityDetectBitmap(&b.b, 200, 100, 0xFFFFFF), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_IntensityDetectBitmap(&b.b, -1, 100, 0xFFFFFF), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_IntensityDetectBitmap(&b.b, 0, 256, 0xFFFFFF), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SauvolaBinarize(&b.b, nullptr), VK_ERR_INVALID_PARAMETER);
  for (const VKSAUVOLAOPTIONS* o : {&badSize, &badWindow, &badK, &badR})
    EXPECT_EQ(V_SauvolaBinarize(&b.b, o), VK_ERR_INVALID_PARAMETER);
  BITMAPHANDLE same{};
  EXPECT_EQ(V_IntBicubicResampleBitmap(&b.b, &b.b), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_IntBicubicResampleBitmap(&b.b, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_LT(V_IntBicubicResampleBitmap(&b.b, &same), 0);  // never allocated
  BITMAPHANDLE wide{};
  ASSERT_EQ(V_CreateBitmap(&wide, sizeof(wide), VK_MEMORY_CONVENTIONAL, 30, 20, 24, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            1);
  EXPECT_EQ(V_IntBicubicResampleBitmap(&b.b, &wide), VK_ERR_UNSUPPORTED_DEPTH);
  V_FreeBitmap(&wide);
  uint32_t colour = 5;
  const VK_RECT outside{500, 500, 600, 600}, empty{10, 10, 10, 20}, inside{0, 0, 10, 10};
  EXPECT_EQ(V_GetBitmapBackgroundColor(&b.b, &outside, &colour), VK_ERR_INVALID_PARAMETER);
  // The colour held 5 before, so a refused call must still clear its output.
  EXPECT_EQ(colour, 0u);
  EXPECT_EQ(V_GetBitmapBackgroundColor(&b.b, &empty, &colour), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetBitmapBackgroundColor(&b.b, nullptr, &colour), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetBitmapBackgroundColor(&b.b, &inside, nullptr), VK_ERR_INVALID_PARAMETER);
  // A good bitmap gets "not available", while the loop below expects the status of the bad handle
  // instead: the handle is checked first.
  EXPECT_EQ(V_ReconstructCMC7(&b.b, 0, 0, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(memcmp(before.data(), b.b.Data, before.size()), 0);

  // Null, empty, unsupported depth and a handle without pixels, for every call.
  BITMAPHANDLE zero = b.b;
  zero.Width = 0;
  BITMAPHANDLE deep{};
  ASSERT_EQ(V_CreateBitmap(&deep, sizeof(deep), VK_MEMORY_CONVENTIONAL, 20, 10, 16, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            1);
  const std::vector<uint8_t> deepBefore(deep.Data, deep.Data + deep.DataSize);
  BITMAPHANDLE bare = b.b;
  bare.Data = nullptr;
  struct Bad {
    BITMAPHANDLE* b;
    int status;
  } bad[] = {{nullptr, VK_ERR_INVALID_PARAMETER}, {&zero, VK_ERR_INVALID_PARAMETER},
             {&deep, VK_ERR_UNSUPPORTED_DEPTH}, {&bare, VK_ERR_NO_BITMAP_DATA}};
  for (const Bad& c : bad) {
    EXPECT_EQ(V_DynamicBinaryBitmap(c.b, 7, 50), c.status);
    EXPECT_EQ(V_IntensityDetectBitmap(c.b, 128, 255, 0xFFFFFF), c.status);
    EXPECT_EQ(V_SauvolaBinarize(c.b, &good), c.status);
    EXPECT_EQ(V_AutoDocumentBinarization(c.b), c.status);
    EXPECT_EQ(V_ICRBinarize(c.b), c.status);
    EXPECT_EQ(V_ReconstructCMC7(c.b, 0, 0, 0), c.status);
    // A sound destination for each case, so the status can only come from the source.
    BITMAPHANDLE dst{};
    ASSERT_EQ(V_CreateBitmap(&dst, sizeof(dst), VK_MEMORY_CONVENTIONAL, 10, 10, 8, VK_ORDER_BGR, nullptr,
                             VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    EXPECT_EQ(V_IntBicubicResampleBitmap(c.b, &dst), c.status);
    V_FreeBitmap(&dst);
    const VK_RECT r{0, 0, 5, 5};
    EXPECT_EQ(V_GetBitmapBackgroundColor(c.b, &r, &colour), c.status);
  }
  EXPECT_EQ(memcmp(deepBefore.data(), deep.Data, deepBefore.size()), 0);
  EXPECT_EQ(memcmp(before.data(), b.b.Data, before.size()), 0);
  V_FreeBitmap(&deep);
}

}  // namespace

namespace {

// The in-place document method reduced to black and white, as a 0/1 ink
// matrix (storage rows), for comparison with the one-pass form.
cv::Mat InPlaceInk(const BITMAPHANDLE& source) {
  // Works on a copy because the in-place method would overwrite the source, which callers still
  // need.
  BITMAPHANDLE copy{};
  EXPECT_EQ(V_CopyBitmap(&copy, &source, sizeof(copy), 0), 1);
  EXPECT_EQ(V_AutoDocumentBinarization(&copy), 1);
  cv::Mat ink(copy.Height, copy.Width, CV_8UC1);
  // Ink is stored as 1, the opposite of the 1-bit output, where a black pixel is a 0 bit.
  for (int y = 0; y < copy.Height; ++y)
    for (int x = 0; x < copy.Width; ++x) ink.at<uint8_t>(y, x) = (V_GetPixelColor(&copy, y, x) & 0xFFFFFF) == 0;
  V_FreeBitmap(&copy);
  return ink;
}

}  // namespace

TEST(DocumentToBilevel, OnePassGivesTheInPlaceMethodsPixels) {
  struct Case {
    const char* name;
    int w, h, bpp;
    bool shaded;
  } cases[] = {
      {"grey, even paper", 640, 400, 8, false},  {"grey, shaded paper (local rule)", 640, 400, 8, true},
      {"colour, even paper", 333, 211, 24, false}, {"colour with alpha, width not a whole byte", 101, 77, 32, false},
      // Tiles 51 rows high leave two rows below the last band; 650 is 40
      // groups of sixteen pixels, one of eight and two more.
      {"grey, rows below the tile bands, width past whole groups", 650, 410, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bmp source(DrawPage(c.w, c.h, c.shaded, 5), c.bpp);
    // Unequal values, both different from the 300 set by Bmp, show up a swapped or uncopied
    // resolution.
    source.b.XResolution = 200;
    source.b.YResolution = 240;
    const std::vector<uint8_t> before(source.b.Data, source.b.Data + source.b.DataSize);
    BITMAPHANDLE out;
    // Stray bytes in the output handle must not be read as a pointer to free or as a size.
    memset(&out, 0x5A, sizeof(out));  // treated as uninitialised
    ASSERT_EQ(V_AutoDocumentBinarizeToBilevel(&source.b, &out), 1);
    EXPECT_EQ(memcmp(before.data(), source.b.Data, before.size()), 0);  // the source is only read
    ASSERT_EQ(out.BitsPerPixel, 1);
    ASSERT_EQ(out.Width, c.w);
    ASSERT_EQ(out.Height, c.h);
    EXPECT_EQ(out.XResolution, 200);
    EXPECT_EQ(out.YResolution, 240);
    EXPECT_EQ(out.Palette[0].rgbRed + out.Palette[0].rgbGreen + out.Palette[0].rgbBlue, 0);  // black first
    EXPECT_EQ(out.Palette[1].rgbRed + out.Palette[1].rgbGreen + out.Palette[1].rgbBlue, 3 * 255);
    const cv::Mat want = InPlaceInk(source.b);
    int64_t differ = 0, inked = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // With black first in the palette a clear bit is ink, hence the negation.
        const bool ink = !((out.Data[int64_t(y) * out.BytesPerLine + x / 8] >> (7 - x % 8)) & 1);
        differ += ink != (want.at<uint8_t>(y, x) != 0);
        inked += ink;
      }
    EXPECT_EQ(differ, 0);
    // Two blank results would also agree, so over 0.5% of the page must be ink: more than 1280
    // pixels at 640 by 400.
    EXPECT_GT(inked, int64_t(c.w) * c.h / 200);  // the page has text on it
    V_FreeBitmap(&out);
  }
}

TEST(DocumentToBilevel, OneBitSourcesAndRefusals) {
  // A white-then-black 1-bit page comes out black-then-white with the same ink.
  BITMAPHANDLE b{};
  const VK_RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, 61, 20, 1, VK_ORDER_BGR, wb, VK_VIEW_TOPLEFT,
                           nullptr, 0),
            1);
  // 0x3C is 00111100, so byte 1 sets pixels 10 to 13 on rows 4 to 11.
  for (int y = 4; y < 12; ++y) b.Data[int64_t(y) * b.BytesPerLine + 1] = 0x3C;
  BITMAPHANDLE out{};
  ASSERT_EQ(V_AutoDocumentBinarizeToBilevel(&b, &out), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 61; ++x) {
      const bool ink = y >= 4 && y < 12 && x >= 10 && x < 14;
      EXPECT_EQ(V_GetPixelColor(&out, y, x) & 0xFFFFFF, ink ? 0 : 0xFFFFFF) << x << "," << y;
    }
  V_FreeBitmap(&out);

  // Both share b's pixels, so only b is freed at the end.
  BITMAPHANDLE zero = b, bare = b;
  zero.Width = 0;
  bare.Data = nullptr;
  EXPECT_EQ(V_AutoDocumentBinarizeToBilevel(nullptr, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_AutoDocumentBinarizeToBilevel(&b, nullptr), VK_ERR_INVALID_PARAMETER);
  // Source and output must be different handles, and the refusal has to leave b intact, since it
  // is used again and freed below.
  EXPECT_EQ(V_AutoDocumentBinarizeToBilevel(&b, &b), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_AutoDocumentBinarizeToBilevel(&zero, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_AutoDocumentBinarizeToBilevel(&bare, &out), VK_ERR_NO_BITMAP_DATA);
  EXPECT_EQ(out.Data, nullptr);  // cleared, nothing handed out
  V_FreeBitmap(&b);
}

TEST(DocumentToBilevel, BlackAndWhitePagesGiveTheirGreyFormsPixels) {
  // A 1-bit page of either palette order, a width that is not a whole byte,
  // scattered ink or none or all: the same pixels as the page drawn in 0 and
  // 255 on an 8-bit grey ramp, and the bits past the width clear.
  const int w = 203, h = 57;
  // 0 scatters ink over about one pixel in nine, 1 leaves the page white and 2 makes it all black.
  // The last two have a single level, so there is no contrast to derive a threshold from.
  for (int fill : {0, 1, 2})
    for (bool whiteFirst : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fill " << fill << (whiteFirst ? ", white first" : ", black first"));
      const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}}, wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
      BITMAPHANDLE one{}, grey{};
      ASSERT_EQ(V_CreateBitmap(&one, sizeof(one), VK_MEMORY_CONVENTIONAL, w, h, 1, VK_ORDER_BGR, whiteFirst ? wb : bw,
                               VK_VIEW_TOPLEFT, nullptr, 0),
                1);
      ASSERT_EQ(V_CreateBitmap(&grey, sizeof(grey), VK_MEMORY_CONVENTIONAL, w, h, 8, VK_ORDER_BGR, nullptr,
                               VK_VIEW_TOPLEFT, nullptr, 0),
                1);
      uint32_t seed = 7;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Unsigned arithmetic wraps by definition, and the seed restarts at 7 for each
          // combination, so both palette orders get the same ink. The pattern is taken from the
          // bits above 16, as the low bits of such a generator repeat quickly.
          seed = seed * 1103515245u + 12345u;
          const bool ink = fill == 0 ? ((seed >> 16) % 9 == 0) : fill == 2;
          // Written by colour rather than by index, so the same call draws the same picture under
          // either palette.
          V_PutPixelColor(&one, y, x, ink ? 0 : 0xFFFFFF);
          grey.Data[int64_t(y) * grey.BytesPerLine + x] = ink ? 0 : 255;
        }
      BITMAPHANDLE fromOne{}, fromGrey{};
      ASSERT_EQ(V_AutoDocumentBinarizeToBilevel(&one, &fromOne), 1);
      ASSERT_EQ(V_AutoDocumentBinarizeToBilevel(&grey, &fromGrey), 1);
      ASSERT_EQ(fromOne.BytesPerLine, fromGrey.BytesPerLine);
      for (int y = 0; y < h; ++y) {
        const uint8_t* a = fromOne.Data + int64_t(y) * fromOne.BytesPerLine;
        const uint8_t* b = fromGrey.Data + int64_t(y) * fromGrey.BytesPerLine;
        ASSERT_EQ(memcmp(a, b, (w + 7) / 8), 0) << "row " << y;
        // At a width of 203 the last byte, number 25, holds 3 pixels, and the mask 0xFF >> 3 =
        // 0x1F covers the 5 spare bits. This needs a width that is not a multiple of 8, or the
        // index would point past the row's pixels.
        EXPECT_EQ(a[w / 8] & (0xFF >> (w % 8)), 0) << "row " << y;
      }
      for (BITMAPHANDLE* b : {&one, &grey, &fromOne, &fromGrey}) V_FreeBitmap(b);
    }
}
