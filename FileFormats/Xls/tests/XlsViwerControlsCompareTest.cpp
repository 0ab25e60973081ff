// Form controls of a LibreOffice-written workbook (make_controls_fixture.py)
// drawn through the shape painter at 96 dpi, against pdftoppm's rendering of
// LibreOffice's PDF of the same file: the ink box of each control (one band
// of rows each), placed by one offset fitted on the push button. Buttons and
// combo boxes overlap LibreOffice's by an IoU of at least 0.9. Check boxes
// and option buttons put their picture half its width into the control
// (LibreOffice at its left edge) and label in the font the file gives
// (LibreOffice in its smaller control font): theirs overlap by 0.4 at least,
// in the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChartTestPpm.h"
#include "Common/XlsViwerObjects.h"
#include "XlsViwerTestSupport.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_controls_compare_test {

struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0; }
  void Add(int x, int y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); }
};

double IoU(const InkBox& a, const InkBox& b) {
  const int ix = std::max(0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1);
  const int iy = std::max(0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1);
  const double both = double(ix) * iy;
  const double area = double(a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1) + double(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
  return both / (area - both);
}

bool Ink(const uint8_t* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }

// Ink boxes of the bands of rows with ink, top to bottom.
std::vector<InkBox> Bands(const ChartPpmPage& page) {
  std::vector<InkBox> out;
  int gap = 99;
  for (int y = 0; y < page.height; ++y) {
    InkBox row;
    for (int x = 0; x < page.width; ++x)
      if (Ink(page.At(x, y))) row.Add(x, y);
    if (row.Empty()) {
      ++gap;
      continue;
    }
    if (gap >= 4) out.push_back(InkBox());
    gap = 0;
    out.back().Add(row.x0, y);
    out.back().Add(row.x1, y);
  }
  return out;
}

TEST(XlsViwerControlsCompare, ControlBoxesMatchLibreOfficesRendering) {
  const char* const pdf[1] = {"pdf"};
  const std::string dir = XlsViwerLibreOffice("controls.xls", pdf, 1, "pdftoppm -r 96 -f 1 -l 1 controls.pdf page",
                                              "xls_controls_compare");
  ChartPpmPage lo;
  const bool read = !dir.empty() && ChartReadPpm(dir + "/page-1.ppm", &lo);
  XlsViwerRemove(dir);
  ASSERT_TRUE(read);
  std::vector<InkBox> theirs = Bands(lo);
  // The sheet name above and the page number below frame the controls.
  ASSERT_EQ(theirs.size(), 6u);
  theirs = std::vector<InkBox>(theirs.begin() + 1, theirs.end() - 1);

  XlsViwerBook book("controls.xls");
  ASSERT_EQ(book.status, VK_SUCCESS);
  const XlsWorkbook& wb = book.wb;
  const XlsSheet& sheet = wb.sheets[0];
  ASSERT_NE(sheet.drawing, nullptr);
  std::vector<InkBox> ours;
  std::vector<int> types;
  for (int32_t k = 0; sheet.drawing->shapes && k < sheet.drawing->capacity; ++k) {
    const XlsShape& shape = sheet.drawing->shapes[k];
    if (shape.objectType != 7 && shape.objectType != 11 && shape.objectType != 12 && shape.objectType != 20) continue;
    XlsObjectRect rect;
    ASSERT_EQ(XlsView_ShapeRect(&sheet, &shape, &rect), 1);
    ChartTestCanvas canvas(800, 400);
    XlsViwerPaintWhite(&canvas);
    ASSERT_EQ(XlsView_DrawShapeObject(&wb, &sheet, canvas.engine(), V_LoadBitmapMemoryA, &shape, &rect), 1);
    InkBox box;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x) {
        const uint32_t rgb = canvas.Rgb(x, y);
        const uint8_t p[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
        if (Ink(p)) box.Add(x, y);
      }
    ours.push_back(box);
    types.push_back(shape.objectType);
  }
  ASSERT_EQ(types, (std::vector<int>{11, 12, 7, 20}));
  // One offset, from the push button, puts our page on LibreOffice's.
  const int dx = theirs[2].x0 - ours[2].x0, dy = theirs[2].y0 - ours[2].y0;
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_FALSE(ours[i].Empty()) << types[i];
    InkBox moved = ours[i];
    moved.x0 += dx, moved.x1 += dx, moved.y0 += dy, moved.y1 += dy;
    const double iou = IoU(moved, theirs[i]);
    std::printf("control %d: ours %d,%d-%d,%d LibreOffice %d,%d-%d,%d IoU %.3f\n", types[i], moved.x0, moved.y0,
                moved.x1, moved.y1, theirs[i].x0, theirs[i].y0, theirs[i].x1, theirs[i].y1, iou);
    const bool check = types[i] == 11 || types[i] == 12;
    EXPECT_GE(iou, check ? 0.4 : 0.9) << types[i];
    if (check) {
      const double rows = double(std::min(moved.y1, theirs[i].y1) - std::max(moved.y0, theirs[i].y0) + 1) /
                          (std::max(moved.y1, theirs[i].y1) - std::min(moved.y0, theirs[i].y0) + 1);
      EXPECT_GE(rows, 0.6) << types[i];
    }
  }
}

}  // namespace xls_viwer_controls_compare_test
