// Page orientation and skew on OCR test pages in ten faces, each turned by
// 0, 90, 180 and 270 degrees: the quarter turn found, and the skew.
#include <gtest/gtest.h>
#include <math.h>

#include <fstream>
#include <string>
#include <vector>

#include "ccstruct/poly_blob.h"
#include "drawn_page.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "textord/component_finding.h"
#include "textord/page_text_order.h"

namespace {

struct Result {
  float orientation = -1, skew = 0;
  int32_t confidence = 0;
};

Result Orient(const cv::Mat& ink) {
  PageComponents page(ink);
  Result r;
  EXPECT_EQ(1, page.status);
  EXPECT_EQ(1, textord_rows_only_alt(&page.f.instance, &page.working, &r.orientation, &r.skew, &r.confidence));
  return r;
}

TEST(OrientationPages, QuarterTurnsAndSkew) {
  OcrTestPages pages("orientation_pages.py", "orientation-pages");
  ASSERT_TRUE(pages.ok());
  std::ifstream listing(pages.path("pages.txt"));
  std::string name;
  double skew_deg;
  int right = 0, total = 0, skew_ok = 0, skewed = 0;
  // The turn the image is given against the angle the text then lies at,
  // counted counter-clockwise: a page turned a quarter clockwise reads 270.
  const int turns[4] = {-1, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
  const float expected[4] = {0, 270, 180, 90};
  while (listing >> name >> skew_deg) {
    cv::Mat upright = LoadInk(pages.path(name + ".png"));
    ASSERT_FALSE(upright.empty());
    for (int t = 0; t < 4; ++t) {
      cv::Mat ink;
      if (turns[t] < 0)
        ink = upright;
      else
        cv::rotate(upright, ink, turns[t]);
      Result r = Orient(ink);
      bool ok = r.orientation == expected[t];
      right += ok;
      ++total;
      if (!ok)
        printf("%s turned %d: orientation %.0f (confidence %d), skew %.2f\n", name.c_str(), t * 90, r.orientation,
               r.confidence, r.skew);
      if (t == 0) {
        // The drawing turns counter-clockwise in image rows, the engine
        // counts with y up: compare sizes. Directions lie on a whole-degree
        // grid, so half-degree skews come out half a degree off.
        ++skewed;
        double off = fabs(fabs(r.skew) - fabs(skew_deg));
        if (off <= 0.3) ++skew_ok;
        EXPECT_LE(off, 1.0) << name;
      }
    }
  }
  printf("orientation right on %d of %d turned pages (%.1f %%); skew within 0.3 degree on %d of %d\n", right, total,
         100.0 * right / total, skew_ok, skewed);
  EXPECT_EQ(total, 40);
  EXPECT_GE(right, 38);  // 95 %
  RecordProperty("orientation_right", right);
  RecordProperty("skew_within", skew_ok);
}

}  // namespace
