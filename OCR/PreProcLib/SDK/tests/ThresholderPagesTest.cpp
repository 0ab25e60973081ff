// The thresholder on text pages drawn by OpenCV: a grey page with
// anti-aliased text, uneven paper and noise is split as OpenCV's own Otsu
// threshold splits it, and a 1-bit page comes through a region unchanged.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <stdio.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "api/image_thresholder.h"
#include "ccstruct/bitmap_image.h"

namespace {

const char* kLines[] = {"quickly jumping foxes typify gray dogs", "pretty syntax yields happy parsing",
                        "the lazy quartz boxes glow by night", "many people enjoy playing outdoors"};

cv::Mat GreyPage() {
  cv::Mat page(480, 900, CV_8U);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) page.at<uint8_t>(y, x) = uint8_t(200 + (x + y) % 40);  // uneven paper
  for (int i = 0; i < 4; ++i)
    cv::putText(page, kLines[i], cv::Point(30, 90 + 110 * i), cv::FONT_HERSHEY_DUPLEX, 1.1, cv::Scalar(35), 2,
                cv::LINE_AA);
  cv::Mat noise(page.size(), CV_8U);
  cv::randu(noise, 0, 12);
  return page - noise;
}

// 1 where the bitmap holds ink (0 is ink in the engine's 1-bit pages).
cv::Mat InkOf(BITMAP_IMAGE* image) {
  cv::Mat ink(image->ysize, image->xsize, CV_8U);
  for (int r = 0; r < image->ysize; ++r) {
    const uint8_t* row = image->row_of(image->ysize - 1 - r);
    for (int c = 0; c < image->xsize; ++c) ink.at<uint8_t>(r, c) = ((row[c / 8] >> (7 - c % 8)) & 1) ? 0 : 1;
  }
  return ink;
}

TEST(ThresholderPages, GreyTextPageAgreesWithOpenCvOtsu) {
  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  cv::Mat grey = GreyPage();
  ASSERT_TRUE(grey.isContinuous());
  ImageThresholder thresholder;
  thresholder.SetRawImage(grey.data, grey.cols, grey.rows, 1, int32_t(grey.step));
  BITMAP_IMAGE bitmap(&instance);
  ASSERT_EQ(1, thresholder.BinarizeToBitmap(&instance, &bitmap));
  cv::Mat ours = InkOf(&bitmap);

  cv::Mat theirs;
  cv::threshold(grey, theirs, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  int differing = cv::countNonZero(ours != theirs);
  int ink = cv::countNonZero(theirs);
  EXPECT_GT(ink, 5000);
  EXPECT_LE(differing, ink / 200) << differing << " of " << ink;  // at most 0.5 % of the ink

  cv::Mat labels;
  int our_parts = cv::connectedComponents(ours, labels, 8);
  int their_parts = cv::connectedComponents(theirs, labels, 8);
  EXPECT_EQ(their_parts, our_parts);
  printf("grey page: %d of %d ink pixels differ from OpenCV's Otsu split; components %d / %d\n", differing, ink,
         our_parts - 1, their_parts - 1);
}

TEST(ThresholderPages, OneBitTextPageComesThroughARegionUnchanged) {
  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  cv::Mat ink(480, 900, CV_8U, cv::Scalar(0));
  for (int i = 0; i < 4; ++i)
    cv::putText(ink, kLines[i], cv::Point(30, 90 + 110 * i), cv::FONT_HERSHEY_DUPLEX, 1.1, cv::Scalar(1), 2,
                cv::LINE_8);
  // Packed rows as a scanner hands them: 1 bits are paper, rows padded.
  const int stride = (ink.cols + 7) / 8 + 3;
  std::vector<uint8_t> rows(size_t(stride) * size_t(ink.rows), 0xff);
  for (int r = 0; r < ink.rows; ++r)
    for (int c = 0; c < ink.cols; ++c)
      if (ink.at<uint8_t>(r, c)) rows[size_t(r) * stride + c / 8] &= uint8_t(~(0x80 >> (c % 8)));
  ImageThresholder thresholder;
  thresholder.SetRawImage(rows.data(), ink.cols, ink.rows, 0, stride);
  const cv::Rect region(17, 40, 800, 400);
  thresholder.SetRegion(region.x, region.y, region.width, region.height);
  BITMAP_IMAGE bitmap(&instance);
  ASSERT_EQ(1, thresholder.BinarizeToBitmap(&instance, &bitmap));
  cv::Mat ours = InkOf(&bitmap);
  ASSERT_EQ(region.size(), ours.size());
  EXPECT_GT(cv::countNonZero(ink(region)), 5000);
  EXPECT_EQ(0, cv::countNonZero(ours != ink(region)));
}

}  // namespace
