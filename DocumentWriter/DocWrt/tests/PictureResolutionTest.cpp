// Pictures that store no resolution: --dpi-like given values win, paper
// sizes at scanning resolutions are recognised, anything else is 300 dpi;
// a raster page whose bitmap has none is sized by that rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>

#include "WriterConsumerSupport.h"
#include "vkbitmap.h"
#include "vkdocwrt.h"

namespace {

TEST(PictureResolution, GivenPaperSizeOrThreeHundred) {
  struct Case {
    int width, height, given, expected;
  } cases[] = {
      {2480, 3508, 0, 300},  // A4 at 300
      {3508, 2480, 0, 300},  // landscape
      {1654, 2339, 0, 200},  // A4 at 200
      {1275, 1650, 0, 150},  // Letter at 150
      {5100, 8400, 0, 600},  // Legal at 600
      {2550, 3300, 0, 300},  // Letter at 300
      {1240, 1754, 0, 150},  // A4 at 150
      {640, 480, 0, 300},    // a photograph
      {4960, 7016, 0, 600},  // A4 at 600
      {9920, 14032, 0, 300}, // A4 at 1200: beyond 600
      {2480, 3300, 0, 300},  // no paper: width of A4, height of Letter
      {30, 20, 96, 96},      // given wins
      {0, 0, 0, 300},
      {-5, 10, 0, 300},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, V_DocWriterPictureResolution(c.width, c.height, c.given)) << c.width << "x" << c.height;
}

TEST(PictureResolution, RasterPageWithoutResolutionIsSizedByTheRule) {
  if (!HaveProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler) is not installed";
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 1654, 2339, 1,
                                       VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  bitmap.XResolution = bitmap.YResolution = 0;
  char name[] = "/tmp/vk_noresXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = std::string(name) + ".pdf";
  std::remove(name);
  DocWriterContext* writer = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  DOCWRTRASTERPAGE page = {{sizeof page, 0}, &bitmap};
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer, 0, &page, nullptr));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  V_FreeBitmap(&bitmap);
  const std::string info = RunCommand("pdfinfo '" + path + "'");
  // A4 at 200 dpi: 1654 x 2339 pixels are 595.44 x 842.04 points.
  EXPECT_NE(std::string::npos, info.find("Page size:       595.44 x 842.04 pts")) << info;
  std::remove(path.c_str());
}

}  // namespace
