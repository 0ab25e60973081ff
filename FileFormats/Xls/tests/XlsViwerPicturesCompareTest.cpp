// Pictures of a LibreOffice-written workbook (make_pictures_fixture.py: as
// they are, mirrored, flipped, grey, black and white, brighter with more
// contrast) drawn through the shape painter at 96 dpi, against pdftoppm's
// rendering of LibreOffice's PDF: blurred SSIM of at least 0.8 inside each
// picture's rectangle, with one offset fitted on the first picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BlurredSsim.h"
#include "ChartTestPpm.h"
#include "Common/XlsViwerObjects.h"
#include "XlsViwerTestSupport.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_pictures_compare_test {

// Rows of blue, green, red bytes.
struct PicturePage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  // The row is widened to size_t before the multiplication, so large pages don't overflow 32 bits.
  // Nothing checks the range: callers keep x below width and y below height.
  const uint8_t* At(int32_t x, int32_t y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
  // One channel below 235 is enough, so a pure yellow pixel is ink while near-white counts as
  // paper.
  bool Ink(int32_t x, int32_t y) const {
    const uint8_t* p = At(x, y);
    return p[0] < 235 || p[1] < 235 || p[2] < 235;
  }
};

TEST(XlsViwerPicturesCompare, PicturesAndTheirEffectsAsLibreOfficeShowsThem) {
  const char* const pdf[1] = {"pdf"};
  const std::string dir = XlsViwerLibreOffice("pictures.xls", pdf, 1, "pdftoppm -r 96 -f 1 -l 1 pictures.pdf page",
                                              "xls_pictures_compare");
  ChartPpmPage ppm;
  // The result is kept in a flag so that the directory is removed before the assertion can leave
  // the test.
  const bool read = !dir.empty() && ChartReadPpm(dir + "/page-1.ppm", &ppm);
  XlsViwerRemove(dir);
  ASSERT_TRUE(read);
  PicturePage theirs;
  theirs.width = ppm.width, theirs.height = ppm.height;
  theirs.bgr.resize(size_t(ppm.width) * ppm.height * 3);
  // The source pixel is read from index 2 down to 0, which turns its channel order round to blue,
  // green, red.
  for (int y = 0; y < ppm.height; ++y)
    for (int x = 0; x < ppm.width; ++x)
      for (int k = 0; k < 3; ++k) theirs.bgr[(size_t(y) * ppm.width + x) * 3 + k] = ppm.At(x, y)[2 - k];

  XlsViwerBook book("pictures.xls");
  ASSERT_EQ(book.status, VK_SUCCESS);
  const XlsWorkbook& wb = book.wb;
  const XlsSheet& sheet = wb.sheets[0];
  ASSERT_NE(sheet.drawing, nullptr);
  std::vector<XlsObjectRect> rects;
  std::vector<const XlsShape*> shapes;
  for (int32_t k = 0; sheet.drawing->shapes && k < sheet.drawing->capacity; ++k) {
    const XlsShape& shape = sheet.drawing->shapes[k];
    // The order of the drawing is kept: rects, shapes and the names further down are matched by
    // index alone.
    if (shape.objectType != 8) continue;
    XlsObjectRect rect;
    ASSERT_EQ(XlsView_ShapeRect(&sheet, &shape, &rect), 1);
    rects.push_back(rect);
    shapes.push_back(&shape);
  }
  ASSERT_EQ(rects.size(), 6u);
  // LibreOffice's first picture: the first row with ink across 60 pixels
  // (the sheet name above it is narrower).
  int top = -1, left = theirs.width;
  for (int y = 0; y < theirs.height && top < 0; ++y) {
    int ink = 0;
    for (int x = 0; x < theirs.width; ++x) ink += theirs.Ink(x, y);
    if (ink >= 60) top = y;
  }
  ASSERT_GE(top, 0);
  // The left edge is looked for five rows below the top edge, and the scan ends at the first ink
  // from the left.
  for (int x = 0; x < theirs.width; ++x)
    if (theirs.Ink(x, top + 5)) {
      left = x;
      break;
    }
  // The model position is rounded to a whole pixel first: with ink at 70 and a rectangle at 64.4,
  // dx is 70 - 64 = 6. The same offset moves all six pictures, so a wrong distance between them
  // still lowers the similarity.
  const double dx = left - int(rects[0].x + 0.5), dy = top - int(rects[0].y + 0.5);

  ChartTestCanvas canvas(theirs.width, theirs.height);
  ASSERT_TRUE(canvas.ok());
  XlsViwerPaintWhite(&canvas);
  for (size_t i = 0; i < shapes.size(); ++i) {
    XlsObjectRect moved = rects[i];
    moved.x += dx, moved.y += dy;
    ASSERT_EQ(XlsView_DrawShapeObject(&wb, &sheet, canvas.engine(), V_LoadBitmapMemoryA, shapes[i], &moved), 1);
    // The moved rectangle is stored back because the comparison below crops both pages with it.
    rects[i] = moved;
  }
  PicturePage ours;
  ours.width = canvas.width(), ours.height = canvas.height();
  ours.bgr.resize(size_t(ours.width) * ours.height * 3);
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      // Blue is the low byte of the packed colour, so shifts by 0, 8 and 16 give the byte order of
      // PicturePage.
      const uint32_t rgb = canvas.Rgb(x, y);
      uint8_t* p = &ours.bgr[(size_t(y) * ours.width + x) * 3];
      p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
    }
  const char* const names[6] = {"plain", "mirrored", "flipped", "grey", "black and white", "lighter"};
  for (size_t i = 0; i < rects.size(); ++i) {
    const int32_t x = int32_t(rects[i].x + 0.5), y = int32_t(rects[i].y + 0.5);
    const int32_t w = int32_t(rects[i].width + 0.5), h = int32_t(rects[i].height + 0.5);
    const double similarity = ShiftedSsim(ours, theirs, x, y, w, h, 3);
    std::printf("picture %s at %d,%d %dx%d: SSIM %.3f\n", names[i], x, y, w, h, similarity);
    // An expectation, not an assertion, so one poor picture doesn't hide the figures of those
    // after it.
    EXPECT_GE(similarity, 0.8) << names[i];
  }
}

}  // namespace xls_viwer_pictures_compare_test
