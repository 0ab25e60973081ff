// The drawing pass: anchors, groups, shapes, shape text, VML grammars and
// controls, slicer layout, and hostile drawing parts, on page bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "DrawText.h"
#include "XlsxCells.h"
#include "XlsxChartCells.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "XlsxTestSupport.h"
#include "XlsxView.h"
#include "pugixml.hpp"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_drawing_test {

XlsxWorkbook DpiWorkbook(uint32_t dpi) {
  XlsxWorkbook w{};
  w.resolutionX = w.resolutionY = dpi;
  XlsxGroupTransform_Reset(&w.groupTransform);
  return w;
}

// The default engine for measuring, and a Carlito font of a pixel height.
struct MeasuringEngine {
  vkdrw::Engine* engine = nullptr;
  DrawFontDesc font{};
  MeasuringEngine(double height, int32_t weight) {
    V_Drw_Create(V_Drw_GetDefaultEngine(), &engine);
    font.height = height;
    font.logHeight = -static_cast<int32_t>(height);
    font.weight = weight;
    std::strcpy(font.faceName, "Carlito");
  }
  ~MeasuringEngine() {
    if (engine) V_Drw_Destroy(engine);
  }
};

struct LengthCase {
  const char* text;
  uint32_t dpi;
  int vertical;
  double pixels;
};
class XlsxVmlLength : public TestWithParam<LengthCase> {};
TEST_P(XlsxVmlLength, Units) {
  const LengthCase& c = GetParam();
  const XlsxWorkbook w = DpiWorkbook(c.dpi);
  EXPECT_NEAR(XlsxVml_LengthToPixels(&w, c.text, c.vertical), c.pixels, 1e-9) << c.text;
}
INSTANTIATE_TEST_SUITE_P(Table, XlsxVmlLength,
                         Values(LengthCase{"12pt", 96, 1, 16}, LengthCase{"1in", 150, 0, 150},
                                LengthCase{"914400em", 96, 0, 96}, LengthCase{"2.54cm", 96, 0, 96},
                                LengthCase{"25.4mm", 72, 0, 72}, LengthCase{"6pc", 96, 0, 96},
                                LengthCase{"96px", 150, 0, 150}, LengthCase{"50%", 96, 0, 50},
                                LengthCase{"65536f", 96, 0, 1}, LengthCase{"42", 96, 0, 42},
                                LengthCase{"", 96, 0, 0}, LengthCase{"1e300in", 96, 0, 0}));

struct ColorCase {
  const char* text;
  uint32_t color;
};
class XlsxVmlColor : public TestWithParam<ColorCase> {};
TEST_P(XlsxVmlColor, Grammar) { EXPECT_EQ(XlsxVml_ParseColor(GetParam().text), GetParam().color) << GetParam().text; }
INSTANTIATE_TEST_SUITE_P(Table, XlsxVmlColor,
                         Values(ColorCase{"#f00", 0xFF0000FFu}, ColorCase{"#ff0000", 0xFF0000FFu},
                                ColorCase{"#f00 [10]", 0xFF0000FFu}, ColorCase{"Navy", 0xFF800000u},
                                ColorCase{"navy", 0xFF800000u}, ColorCase{"infoBackground [80]", 0xFF000000u},
                                ColorCase{"auto", 0xFFFFFFFFu}, ColorCase{"#12", 0xFFFFFFFFu},
                                ColorCase{"window", 0xFFFFFFFFu}, ColorCase{"", 0xFF000000u}));

TEST(XlsxVml, NumberListsAndStyles) {
  const XlsxWorkbook w = DpiWorkbook(96);
  double v[4] = {-1, -1, -1, -1};
  XlsxVml_ReadNumbers(&w, "10,20", 2, v);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 20);
  double u[3] = {-1, -1, -1};
  XlsxVml_ReadNumbers(&w, "12pt,,5", 3, u);  // an empty field keeps its slot
  EXPECT_EQ(u[0], 16);
  EXPECT_EQ(u[1], -1);
  EXPECT_EQ(u[2], 5);
  XlsxVmlShapeProps p{};
  ASSERT_EQ(XlsxVml_ParseStyle(&w, "position:absolute; LEFT:72pt;top:1in;width:96px;height:12pt;rotation:90;flip:x y",
                               &p),
            VK_SUCCESS);
  EXPECT_EQ(p.left, 96);
  EXPECT_EQ(p.top, 96);
  EXPECT_EQ(p.width, 96);
  EXPECT_EQ(p.height, 16);
  EXPECT_EQ(p.rotation, 90);
  EXPECT_TRUE(p.flipX && p.flipY);
  EXPECT_EQ(XlsxVml_ParseStyle(nullptr, "width:1in", &p), VK_ERR_INVALID_PARAMETER);
  // 10^5 pairs and absurd lengths end, and leave sane values.
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "width:1e308in;";
  XlsxVmlShapeProps q{};
  EXPECT_EQ(XlsxVml_ParseStyle(&w, huge.c_str(), &q), VK_SUCCESS);
  EXPECT_EQ(q.width, 0);
}

TEST(XlsxDrawing, AdjustValuesAndRotation) {
  EXPECT_EQ(XlsxView_ReadAdjustValue("val 25000"), 25000);
  EXPECT_EQ(XlsxView_ReadAdjustValue("val -7"), -7);
  EXPECT_EQ(XlsxView_ReadAdjustValue("*/ w 1 2"), -1);
  EXPECT_EQ(XlsxView_ReadAdjustValue("val"), -1);
  EXPECT_EQ(XlsxView_ReadAdjustValue(nullptr), -1);
  const double centre[2] = {100, 100};
  double p[2] = {150, 100};
  XlsxView_RotatePoint(centre, p, 90);  // clockwise on a y-down page
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_NEAR(p[1], 150, 1);
  XlsxDrawingShape s;
  XlsxDrawingShape_Init(&s);
  s.x = 0, s.y = 0, s.width = 100, s.height = 50;
  s.flipH = 1;
  double q[2] = {10, 10};
  XlsxDrawingShape_TransformPoints(&s, q, 1);
  EXPECT_EQ(q[0], 90);
  EXPECT_EQ(q[1], 10);
}

struct SlicerCase {
  int32_t items, columns;
  double rowHeight, width, height;
  int32_t rows, usedColumns;
  bool scroll;
};
class XlsxSlicerGrid : public TestWithParam<SlicerCase> {};
TEST_P(XlsxSlicerGrid, Layout) {
  const SlicerCase& c = GetParam();
  XlsxSlicerLayout l;
  XlsxSlicer_Layout(c.items, c.columns, c.rowHeight, c.width, c.height, &l);
  EXPECT_EQ(l.rows, c.rows);
  EXPECT_EQ(l.columns, c.usedColumns);
  EXPECT_EQ(l.scrollWidth > 0, c.scroll);
  const double gap = 0.0256 * c.height;
  EXPECT_NEAR(l.buttonWidth, (c.width - ((c.usedColumns - 1) * gap + 4 * gap) - l.scrollWidth) / c.usedColumns, 1e-9);
  EXPECT_TRUE(std::isfinite(l.buttonWidth));
}
INSTANTIATE_TEST_SUITE_P(Table, XlsxSlicerGrid,
                         Values(SlicerCase{7, 3, 20, 300, 300, 3, 3, false},   // the last row holds one
                                SlicerCase{4, 0, 20, 300, 300, 4, 1, false},   // count 0 is 1
                                SlicerCase{4, -2, 20, 300, 300, 4, 1, false},  // and so is a negative one
                                SlicerCase{8, 4, 20, 300, 300, 2, 4, false},
                                SlicerCase{20, 1, 30, 300, 200, 20, 1, true},  // rows do not fit
                                SlicerCase{3, 2, 0, 300, 200, 2, 2, false}));  // rowHeight 0

TEST(XlsxSlicer, LabelsWiderThanTheButtonAreCut) {
  MeasuringEngine m(15, 700);
  ASSERT_NE(m.engine, nullptr);
  vkdrw::Engine* engine = m.engine;
  const DrawFontDesc& font = m.font;
  char out[64];
  XlsxSlicer_FitLabel(engine, &font, "A rather long item text", 60, out, sizeof out);
  const std::string label(out);
  ASSERT_GE(label.size(), 4u);
  EXPECT_EQ(label.substr(label.size() - 3), "...");
  EXPECT_EQ(std::string("A rather long item text").compare(0, label.size() - 3, label, 0, label.size() - 3), 0);
  XlsxSlicer_FitLabel(engine, &font, "Ok", 60, out, sizeof out);
  EXPECT_STREQ(out, "Ok");
}

// A word wider than the box is broken at the box edge, so none of it is lost.
TEST(XlsxShapeText, LongWordsBreakAtTheEdge) {
  MeasuringEngine m(14, 400);
  ASSERT_NE(m.engine, nullptr);
  vkdrw::Engine* engine = m.engine;
  const DrawFontDesc& font = m.font;
  const char* text = "Pneumonoultramicroscopicsilicovolcanoconiosis";
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  int32_t start = 0, lines = 0;
  double y = 0;
  while (start < n && lines < 100) {
    const int32_t brk = XlsxView_FindLineBreak(engine, &font, text, start, 0, 0, y, 16, 0, 0, 80, 1000);
    ASSERT_GT(brk, start);
    start = brk;
    y += 18;
    ++lines;
  }
  EXPECT_EQ(start, n);
  EXPECT_GT(lines, 1);
  // Words break at blanks when they can.
  EXPECT_EQ(XlsxView_FindLineBreak(engine, &font, "ab cdefghijklmnopqrstuvwxyz", 0, 0, 0, 0, 16, 0, 0, 80, 1000), 3);
  // No room for a line: -1.
  EXPECT_EQ(XlsxView_FindLineBreak(engine, &font, "ab", 0, 0, 0, 990, 16, 0, 0, 80, 1000), -1);
}

// A drawing part made here, painted onto a white page of a loaded fixture.
class XlsxDrawingPage : public Test {
 protected:
  void Paint(const std::string& drawingXml) {
    ASSERT_EQ(fixture_.loadStatus, VK_SUCCESS);
    sheet_ = fixture_.Sheet("Grid");
    ASSERT_NE(sheet_, nullptr);
    ASSERT_TRUE(drawing_.load_string(drawingXml.c_str()));
    sheet_->cells->anchors.clear();
    for (pugi::xml_node a = drawing_.child("xdr:wsDr").first_child(); a; a = a.next_sibling())
      sheet_->cells->anchors.push_back(a.internal_object());
    vkdrw::Engine* engine = WhitePage(400);
    ASSERT_NE(engine, nullptr);
    // The page painter draws drawings with smoothing on.
    if (smooth_) engine->SetSmoothingMode(2);
    status_ = XlsxView_DrawDrawings(&fixture_.workbook, sheet_, engine);
    V_Drw_Destroy(engine);
  }
  // A white square page in bitmap_ and an engine on it (null on failure).
  vkdrw::Engine* WhitePage(int32_t size) {
    if (V_CreateBitmap(&bitmap_, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, size, size, 24, 1, nullptr, 1, nullptr,
                       0) != VK_SUCCESS)
      return nullptr;
    V_FillBitmap(&bitmap_, 0xFFFFFF);
    vkdrw::Engine* engine = nullptr;
    return V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap_) == VK_SUCCESS ? engine : nullptr;
  }
  // Pixels far from white inside x, y, w, h.
  int Dark(int x0, int y0, int w, int h) {
    std::vector<uint8_t> row(static_cast<size_t>(bitmap_.BytesPerLine));
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
      V_GetBitmapRow(&bitmap_, row.data(), y, static_cast<uint32_t>(bitmap_.BytesPerLine));
      for (int x = x0; x < x0 + w; ++x) n += row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 600;
    }
    return n;
  }
  void TearDown() override {
    if (bitmap_.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap_);
  }
  xlsx_test::LoadedFixture fixture_{"paint/paint_grid.xlsx", 0};
  XlsxSheet* sheet_ = nullptr;
  pugi::xml_document drawing_;
  BITMAPHANDLE bitmap_{};
  int status_ = 0;
  bool smooth_ = false;
};

const char* kNs =
    "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// An 0.5 inch (48 px) filled shape at the EMU offset x, y inside a group child
// space, or absolutely placed when the group is absent.
std::string Shape(const char* prst, long long x, long long y, const char* fill = "000000") {
  return std::string("<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"") + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\"/><a:ext cx=\"457200\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"" + prst +
         "\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"" + fill + "\"/></a:solidFill></xdr:spPr></xdr:sp>";
}

std::string OneCell(const std::string& body, long long cx = 457200, long long cy = 457200) {
  return "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
         "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"" +
         std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>" + body + "<xdr:clientData/></xdr:oneCellAnchor>";
}

// A chart frame whose relationship is missing no longer drops the drawings
// after it: the next shape is drawn and the pass reports success.
TEST_F(XlsxDrawingPage, FailingObjectsAreSkipped) {
  const std::string frame =
      "<xdr:graphicFrame><xdr:xfrm/><a:graphic><a:graphicData><c:chart r:id=\"rIdMissing\"/></a:graphicData>"
      "</a:graphic></xdr:graphicFrame>";
  Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(frame) + OneCell(Shape("rect", 0, 0)) + "</xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  EXPECT_GT(Dark(5, 5, 30, 30), 800);
}

// A tall up arrow stays tall: its own preset, not a turned left arrow.
TEST_F(XlsxDrawingPage, UpArrowKeepsItsProportions) {
  const std::string arrow =
      "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"228600\" cy=\"914400\"/></a:xfrm>"
      "<a:prstGeom prst=\"upArrow\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
      "</xdr:spPr></xdr:sp>";
  const std::string anchor =
      "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"228600\" cy=\"914400\"/>" + arrow +
      "<xdr:clientData/></xdr:oneCellAnchor>";
  Paint(std::string("<xdr:wsDr ") + kNs + ">" + anchor + "</xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  const double x0 = fixture_.workbook.marginLeftPx, y0 = fixture_.workbook.marginTopPx;
  EXPECT_GT(Dark(static_cast<int>(x0) + 8, static_cast<int>(y0) + 60, 8, 20), 100);  // the shaft, low in the box
  EXPECT_EQ(Dark(static_cast<int>(x0) + 40, static_cast<int>(y0) + 10, 40, 40), 0);  // nothing to its right
}

// A fill-only custom path (stroke 0) is filled, and the path after it drawn.
TEST_F(XlsxDrawingPage, FillOnlyPathsDoNotEndThePathList) {
  const std::string custom =
      "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"914400\"/></a:xfrm>"
      "<a:custGeom><a:pathLst>"
      "<a:path w=\"200\" h=\"100\" stroke=\"0\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
      "<a:lnTo><a:pt x=\"80\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"80\" y=\"100\"/></a:lnTo>"
      "<a:lnTo><a:pt x=\"0\" y=\"100\"/></a:lnTo><a:close/></a:path>"
      "<a:path w=\"200\" h=\"100\"><a:moveTo><a:pt x=\"120\" y=\"0\"/></a:moveTo>"
      "<a:lnTo><a:pt x=\"200\" y=\"0\"/></a:lnTo><a:cubicBezTo><a:pt x=\"200\" y=\"50\"/><a:pt x=\"200\" y=\"80\"/>"
      "<a:pt x=\"200\" y=\"100\"/></a:cubicBezTo><a:lnTo><a:pt x=\"120\" y=\"100\"/></a:lnTo><a:close/></a:path>"
      "</a:pathLst></a:custGeom><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></xdr:spPr></xdr:sp>";
  Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(custom, 1828800, 914400) + "</xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx), y0 = static_cast<int>(fixture_.workbook.marginTopPx);
  EXPECT_GT(Dark(x0 + 10, y0 + 10, 40, 40), 1500);   // first path, filled
  EXPECT_GT(Dark(x0 + 130, y0 + 10, 40, 40), 1500);  // second path
}

// Preset dashes keep the format's lengths in line widths (a 2 px line here),
// not the engine's own dash style.
TEST_F(XlsxDrawingPage, PresetDashesKeepTheirLengths) {
  const struct {
    const char* preset;
    int on, off;
  } cases[] = {{"dash", 8, 6}, {"sysDot", 2, 2}, {"lgDash", 16, 6}, {"sysDash", 6, 2}};
  for (const auto& c : cases) {
    const std::string rect =
        std::string("<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"457200\"/>"
                    "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln w=\"19050\">"
                    "<a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"") +
        c.preset + "\"/></a:ln></xdr:spPr></xdr:sp>";
    if (bitmap_.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap_);
    Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(rect, 1828800) + "</xdr:wsDr>");
    EXPECT_EQ(status_, VK_SUCCESS);
    const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx), y0 = static_cast<int>(fixture_.workbook.marginTopPx);
    // The darkest row of the bottom edge (48 px down), read as runs away
    // from the corners.
    int best = y0, most = -1;
    for (int y = y0 + 45; y <= y0 + 50; ++y)
      if (Dark(x0 + 20, y, 150, 1) > most) most = Dark(x0 + 20, y, 150, 1), best = y;
    std::vector<int> runs;
    bool ink = Dark(x0 + 20, best, 1, 1) > 0;
    int length = 0;
    for (int x = x0 + 20; x < x0 + 170; ++x) {
      const bool here = Dark(x, best, 1, 1) > 0;
      if (here == ink) {
        ++length;
        continue;
      }
      runs.push_back(ink ? length : -length);
      ink = here, length = 1;
    }
    ASSERT_GE(runs.size(), 4u) << c.preset << " dark " << most << " of 150";
    for (size_t i = 1; i + 1 < runs.size(); ++i)
      EXPECT_NEAR(std::abs(runs[i]), runs[i] > 0 ? c.on : c.off, 1) << c.preset << " run " << i;
  }
}

// Ink of one column over rows y0..y0+n-1: the sum of 255 minus the grey
// level, so a line of 1.33 pixels sums to about 1.33 x 255 however it lies.
int ColumnInk(BITMAPHANDLE* bitmap, int x, int y0, int n) {
  std::vector<uint8_t> row(static_cast<size_t>(bitmap->BytesPerLine));
  int sum = 0;
  for (int y = y0; y < y0 + n; ++y) {
    V_GetBitmapRow(bitmap, row.data(), y, static_cast<uint32_t>(bitmap->BytesPerLine));
    sum += 255 - (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3;
  }
  return sum;
}

// A line keeps its unrounded width, joins round unless it asks for miters,
// and a gradient mirrors with its shape.
TEST_F(XlsxDrawingPage, LineWidthJoinsAndGradientsFollowTheShape) {
  // Shapes 40 pixels in from the page corner, so outlines have room.
  auto sp = [](const char* prst, const char* xfrm, const char* cx, const std::string& fillAndLine) {
    return std::string("<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>381000</xdr:colOff>"
                       "<xdr:row>0</xdr:row><xdr:rowOff>381000</xdr:rowOff></xdr:from><xdr:ext cx=\"") +
           cx + "\" cy=\"457200\"/><xdr:sp><xdr:spPr><a:xfrm" + xfrm + "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx +
           "\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"" + prst + "\"><a:avLst/></a:prstGeom>" + fillAndLine +
           "</xdr:spPr></xdr:sp><xdr:clientData/></xdr:oneCellAnchor>";
  };
  const std::string black = "<a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>";
  smooth_ = true;
  // A 1-point outline: 1.33 pixels of ink across the top edge, not 1.
  Paint(std::string("<xdr:wsDr ") + kNs + ">" +
        sp("rect", "", "1828800", "<a:noFill/><a:ln w=\"12700\">" + black + "</a:ln>") + "</xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx) + 40;
  const int y0 = static_cast<int>(fixture_.workbook.marginTopPx) + 40;
  EXPECT_NEAR(ColumnInk(&bitmap_, x0 + 96, y0 - 4, 8), 340, 30);

  // A 12-pixel outline of a triangle without a join: round, so nothing
  // reaches 8 or more pixels above the apex (a miter would reach 13).
  V_FreeBitmap(&bitmap_);
  Paint(std::string("<xdr:wsDr ") + kNs + ">" +
        sp("triangle", "", "457200", "<a:noFill/><a:ln w=\"114300\">" + black + "</a:ln>") + "</xdr:wsDr>");
  EXPECT_GT(Dark(x0 + 18, y0, 12, 6), 30);
  EXPECT_EQ(Dark(x0 + 16, y0 - 16, 16, 8), 0);
  V_FreeBitmap(&bitmap_);
  Paint(std::string("<xdr:wsDr ") + kNs + ">" +
        sp("triangle", "", "457200", "<a:noFill/><a:ln w=\"114300\">" + black + "<a:miter/></a:ln>") + "</xdr:wsDr>");
  EXPECT_GT(Dark(x0 + 16, y0 - 16, 16, 8), 0);

  // Black to white, left to right, mirrored: the black end on the right.
  V_FreeBitmap(&bitmap_);
  Paint(std::string("<xdr:wsDr ") + kNs + ">" +
        sp("rect", " flipH=\"1\"", "1828800",
           "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000000\"/></a:gs><a:gs pos=\"100000\">"
           "<a:srgbClr val=\"FFFFFF\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill>") +
        "</xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  EXPECT_GT(ColumnInk(&bitmap_, x0 + 185, y0 + 10, 28), 3 * ColumnInk(&bitmap_, x0 + 8, y0 + 10, 28));
}

// Groups: one without a child extent puts its children in its box; nesting
// beyond the cap draws nothing and ends.
TEST_F(XlsxDrawingPage, GroupsWithoutChildExtentAndDeepNesting) {
  std::string group =
      "<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>"
      "</xdr:grpSpPr>" + Shape("rect", 0, 0) + "</xdr:grpSp>";
  std::string deep = Shape("rect", 457200, 457200);
  for (int i = 0; i < 2000; ++i)
    deep = "<xdr:grpSp><xdr:grpSpPr><a:xfrm rot=\"2147483647\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" "
           "cy=\"914400\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"914400\" cy=\"914400\"/></a:xfrm></xdr:grpSpPr>" +
           deep + "</xdr:grpSp>";
  const std::string huge = "<xdr:sp><xdr:spPr><a:xfrm rot=\"2147483647\"><a:off x=\"-9223372036854775808\" "
                           "y=\"9223372036854775807\"/><a:ext cx=\"9223372036854775807\" cy=\"1\"/></a:xfrm>"
                           "<a:prstGeom prst=\"ellipse\"/></xdr:spPr></xdr:sp>";
  Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(group, 914400, 914400) + OneCell(deep, 914400, 914400) +
        OneCell(huge) +
        "</xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx), y0 = static_cast<int>(fixture_.workbook.marginTopPx);
  EXPECT_GT(Dark(x0 + 5, y0 + 5, 30, 30), 800);
}

// Groups nested 100,000 deep and a path of 10^6 points are skipped (the
// depth and command caps), and the drawing after them is still drawn.
TEST_F(XlsxDrawingPage, HostileNestingAndPathSizesAreSkipped) {
  std::string deep;
  deep.reserve(2600000);
  for (int i = 0; i < 100000; ++i) deep += "<xdr:grpSp>";
  deep += Shape("rect", 0, 0, "FF0000");
  for (int i = 0; i < 100000; ++i) deep += "</xdr:grpSp>";
  std::string path = "<a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
  path.reserve(path.size() + 33000000);
  for (int i = 0; i < 1000000; ++i) path += i % 2 ? "<a:lnTo><a:pt x=\"99\" y=\"1\"/></a:lnTo>" : "<a:lnTo><a:pt x=\"1\" y=\"99\"/></a:lnTo>";
  const std::string custom =
      "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"457200\" cy=\"457200\"/></a:xfrm>"
      "<a:custGeom><a:pathLst>" + path + "<a:close/></a:path></a:pathLst></a:custGeom><a:solidFill><a:srgbClr "
      "val=\"FF0000\"/></a:solidFill></xdr:spPr></xdr:sp>";
  Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(deep) + OneCell(custom) +
        "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>914400</xdr:colOff><xdr:row>0</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"457200\" cy=\"457200\"/>" + Shape("rect", 0, 0) +
        "<xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>");
  EXPECT_EQ(status_, VK_SUCCESS);
  const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx), y0 = static_cast<int>(fixture_.workbook.marginTopPx);
  EXPECT_EQ(Dark(x0 + 4, y0 + 4, 40, 40), 0);         // neither the deep shape nor the long path
  EXPECT_GT(Dark(x0 + 100, y0 + 4, 40, 40), 1500);    // the shape after them
}

// A one-cell anchor's extent sizes what it holds: a group whose own extent
// is twice the anchor's is drawn in the anchor's box, as is a shape.
// Lines wrap at the right inset: none of a box's words reach into it.
TEST_F(XlsxDrawingPage, ShapeTextWrapsAtTheRightInset) {
  struct Case {
    const char* insets;
    bool inkInTheBand;  // in the 40 px band left of the box's right edge
  } cases[] = {{" lIns=\"0\" rIns=\"0\"", true}, {" lIns=\"0\" rIns=\"381000\"", false}, {" lIns=\"0\"", true}};
  for (const Case& c : cases) {
    const std::string box =
        std::string("<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"914400\"/></a:xfrm>"
                    "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></xdr:spPr>"
                    "<xdr:txBody><a:bodyPr") + c.insets +
        "/><a:p><a:r><a:rPr sz=\"1100\"/><a:t>ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii"
        " ii ii ii ii ii ii ii ii ii ii ii ii ii ii</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
    Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(box, 1828800, 914400) + "</xdr:wsDr>");
    EXPECT_EQ(status_, VK_SUCCESS);
    const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx), y0 = static_cast<int>(fixture_.workbook.marginTopPx);
    EXPECT_GT(Dark(x0, y0, 100, 40), 20) << c.insets;  // the words are drawn
    if (c.inkInTheBand) EXPECT_GT(Dark(x0 + 158, y0, 28, 60), 0) << c.insets;
    else EXPECT_EQ(Dark(x0 + 153, y0, 39, 96), 0) << c.insets;
    if (bitmap_.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap_);
  }
}

TEST_F(XlsxDrawingPage, OneCellAnchorExtentSizesGroupsAndShapes) {
  const std::string whole =
      "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
      "</xdr:spPr></xdr:sp>";
  const std::string group =
      "<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/>"
      "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"914400\" cy=\"914400\"/></a:xfrm></xdr:grpSpPr>" + whole +
      "</xdr:grpSp>";
  const int x0 = static_cast<int>(fixture_.workbook.marginLeftPx), y0 = static_cast<int>(fixture_.workbook.marginTopPx);
  for (const std::string& body : {group, whole}) {
    if (bitmap_.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap_);
    Paint(std::string("<xdr:wsDr ") + kNs + ">" + OneCell(body) + "</xdr:wsDr>");
    EXPECT_EQ(status_, VK_SUCCESS);
    EXPECT_GT(Dark(x0 + 4, y0 + 4, 40, 40), 1500);
    EXPECT_EQ(Dark(x0 + 52, y0 + 4, 40, 40), 0);
    EXPECT_EQ(Dark(x0 + 4, y0 + 52, 40, 40), 0);
  }
}

// VML: a button fills its box; a check box draws its box and picture.
TEST_F(XlsxDrawingPage, VmlButtonsAndCheckBoxes) {
  ASSERT_EQ(fixture_.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = fixture_.Sheet("Grid");
  ASSERT_NE(sheet, nullptr);
  FilterLoadRecord record{};
  record.LoadFromMemory = V_LoadBitmapMemoryA;
  fixture_.workbook.loadRecord = &record;
  pugi::xml_document vml;
  ASSERT_TRUE(vml.load_string(
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<v:shape id=\"b\" fillcolor=\"#000\"><x:ClientData ObjectType=\"Button\"/></v:shape>"
      "<v:shape id=\"c\" fillcolor=\"black\"><x:ClientData ObjectType=\"Checkbox\"><x:Checked>1</x:Checked>"
      "</x:ClientData></v:shape>"
      "<v:shape id=\"d\"><x:ClientData ObjectType=\"Checkbox\"><x:Checked>3</x:Checked></x:ClientData></v:shape>"
      "<v:group coordsize=\"0,0\"><v:roundrect style=\"width:10;height:10\"/></v:group></xml>"));
  vkdrw::Engine* engine = WhitePage(300);
  ASSERT_NE(engine, nullptr);
  const pugi::xml_node root = vml.child("xml");
  const double button[4] = {10, 10, 80, 30};
  EXPECT_EQ(XlsxView_DrawVmlShape(&fixture_.workbook, sheet, root.find_child_by_attribute("v:shape", "id", "b"), button,
                                  engine),
            VK_SUCCESS);
  const double box[4] = {10, 100, 80, 30};
  EXPECT_EQ(XlsxView_DrawVmlShape(&fixture_.workbook, sheet, root.find_child_by_attribute("v:shape", "id", "c"), box,
                                  engine),
            VK_SUCCESS);
  const double other[4] = {10, 200, 80, 30};
  EXPECT_EQ(XlsxView_DrawVmlShape(&fixture_.workbook, sheet, root.find_child_by_attribute("v:shape", "id", "d"), other,
                                  engine),
            VK_SUCCESS);
  EXPECT_EQ(XlsxView_DrawVmlShape(&fixture_.workbook, sheet, root.child("v:group"), other, engine), VK_SUCCESS);
  EXPECT_EQ(XlsxView_DrawVmlShape(nullptr, sheet, root.child("v:group"), other, engine), VK_ERR_INVALID_PARAMETER);
  V_Drw_Destroy(engine);
  // The button is light grey (0xF0), outlined.
  std::vector<uint8_t> row(static_cast<size_t>(bitmap_.BytesPerLine));
  V_GetBitmapRow(&bitmap_, row.data(), 25, static_cast<uint32_t>(bitmap_.BytesPerLine));
  EXPECT_NEAR(row[3 * 50], 0xF0, 4);
  EXPECT_GT(Dark(10, 100, 80, 30), 1500);  // the black box of the check box
  fixture_.workbook.loadRecord = nullptr;
}

// A button's caption is centred on the button, as LibreOffice draws it: the
// dark pixels of the caption lie as far left of the centre as right of it.
TEST_F(XlsxDrawingPage, VmlButtonCaptionIsCentred) {
  ASSERT_EQ(fixture_.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = fixture_.Sheet("Grid");
  ASSERT_NE(sheet, nullptr);
  pugi::xml_document vml;
  ASSERT_TRUE(vml.load_string(
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<v:shape id=\"b\"><v:textbox><div style=\"text-align:center\"><font face=\"Carlito\" size=\"220\" "
      "color=\"#000000\">Press here</font></div></v:textbox><x:ClientData ObjectType=\"Button\"/></v:shape></xml>"));
  vkdrw::Engine* engine = WhitePage(300);
  ASSERT_NE(engine, nullptr);
  const double button[4] = {20, 20, 200, 40};
  EXPECT_EQ(XlsxView_DrawVmlShape(&fixture_.workbook, sheet, vml.child("xml").child("v:shape"), button, engine),
            VK_SUCCESS);
  V_Drw_Destroy(engine);
  int left = 300, right = -1;
  for (int x = 22; x < 218; ++x)
    if (Dark(x, 24, 1, 32) > 0) left = std::min(left, x), right = std::max(right, x);
  ASSERT_GT(right, left + 20);
  EXPECT_NEAR((left + right) / 2.0, 120.0, 3.0) << left << ".." << right;
}

}  // namespace xlsx_drawing_test

namespace xlsx_drawing_test {

// Script-written table and pivot slicers painted on their sheet's page: the
// buttons of each row (runs of a style's fill colour across the row's
// lower part) and their widths, against the grid their slicer asks for.
struct SlicerPageCase {
  const char* name;
  int32_t items, columnCount;
  double width, height;
  std::vector<int> buttonsPerRow;  // rows that lie inside the frame
};

class XlsxSlicerPage : public TestWithParam<SlicerPageCase> {};

bool SlicerFill(const uint8_t* bgr) {
  static const uint8_t kFills[4][3] = {{0xA0, 0x50, 0x20}, {0x50, 0xA0, 0x30}, {0x20, 0x30, 0xA0}, {0x20, 0xA0, 0xA0}};
  for (const auto& f : kFills)
    if (std::abs(bgr[0] - f[0]) < 24 && std::abs(bgr[1] - f[1]) < 24 && std::abs(bgr[2] - f[2]) < 24) return true;
  return false;
}

TEST_P(XlsxSlicerPage, ButtonGridFollowsTheSlicer) {
  const SlicerPageCase& c = GetParam();
  xlsx_test::LoadedFixture f(std::string("paint/") + c.name + ".xlsx", 0);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Slicers");
  ASSERT_NE(sheet, nullptr);
  ASSERT_GT(sheet->pageCount, 0);
  const XlsxPageRect& page = sheet->pages[0];
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, page.width, page.height, 24, 1, nullptr,
                           1, nullptr, 0),
            VK_SUCCESS);
  f.workbook.pageInSheet = 0;
  ASSERT_EQ(XlsxView_PaintPage(&f.workbook, sheet, &bitmap, 0), VK_SUCCESS);
  const double rowHeight = 241300.0 * 96 / 914400;  // the fixtures' rowHeight
  XlsxSlicerLayout layout;
  XlsxSlicer_Layout(c.items, c.columnCount, rowHeight, c.width, c.height, &layout);
  const double x0 = 200, y0 = 40;  // the frame's place
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  for (size_t r = 0; r <= c.buttonsPerRow.size(); ++r) {
    // Low in the row, below the labels' glyphs.
    const int32_t y = static_cast<int32_t>(y0 + layout.header + r * (rowHeight + layout.gap) + rowHeight - 2);
    if (y >= bitmap.Height) break;
    ASSERT_GT(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(bitmap.BytesPerLine)), 0);
    std::vector<int> runs;
    int run = 0;
    for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x0 + c.width) + 2 && x < bitmap.Width; ++x) {
      if (SlicerFill(row.data() + 3 * x)) {
        ++run;
      } else if (run > 0) {
        runs.push_back(run);
        run = 0;
      }
    }
    if (run > 0) runs.push_back(run);
    const int expected = r < c.buttonsPerRow.size() ? c.buttonsPerRow[r] : 0;
    EXPECT_EQ(static_cast<int>(runs.size()), expected) << c.name << " row " << r;
    for (int width : runs) EXPECT_NEAR(width, layout.buttonWidth, 3) << c.name << " row " << r;
  }
  V_FreeBitmap(&bitmap);
}

// slicer_table: five values of which one repeats, two columns; slicer_pivot:
// six items (one without text) in the default single column of a frame they
// overflow (a scroll-bar strip, rows below the frame not drawn); slicer_zero:
// columnCount 0 taken as 1.
INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxSlicerPage,
                         Values(SlicerPageCase{"slicer_table", 4, 2, 240, 260, {2, 2}},
                                SlicerPageCase{"slicer_pivot", 6, 1, 200, 150, {1, 1, 1, 1}},
                                SlicerPageCase{"slicer_zero", 3, 0, 200, 300, {1, 1, 1}}));

}  // namespace xlsx_drawing_test


namespace xlsx_drawing_test {

// The chart reader's cell callback: numbers down a column, category texts,
// several levels from the last column back, and the refusals.
TEST(XlsxChartCells, NumbersAndTextsOfTheNamedSheet) {
  xlsx_test::LoadedFixture f("paint/draw_charts.xlsx", 0);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  char sheetName[] = "Charts";
  ChartCellRange range{};
  range.sheet = sheetName;
  range.firstCol = range.lastCol = 2;  // B2:B7, longer than the points
  range.firstRow = 2;
  range.lastRow = 7;
  std::vector<ChartPoint> points(3, ChartPoint{0, -1, 0, nullptr});
  ASSERT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 1, 1, 0, &points, nullptr), VK_SUCCESS);
  EXPECT_EQ(points[0].y, 3);
  EXPECT_EQ(points[1].y, 6);
  EXPECT_EQ(points[2].y, 4);
  EXPECT_EQ(points[0].x, 0);  // the other coordinate stays
  ChartSeriesData data;
  data.levels.assign(2, std::vector<char*>(4, nullptr));
  range.firstCol = 1;  // A2:B5, two levels: B first, then A
  range.lastRow = 5;
  ASSERT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 0, 3, 0, nullptr, &data), VK_SUCCESS);
  ASSERT_NE(data.levels[1][0], nullptr);
  EXPECT_STREQ(data.levels[1][0], "Alpha");
  EXPECT_STREQ(data.levels[1][3], "Delta");
  ASSERT_NE(data.levels[0][1], nullptr);
  EXPECT_STREQ(data.levels[0][1], "6");
  for (auto& level : data.levels)
    for (char* text : level) ChartMem_Free(text);
  char unknown[] = "NoSuchSheet";
  range.sheet = unknown;
  EXPECT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 1, 1, 0, &points, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 1, 0, 0, &points, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Xlsx_ChartDataCallback(nullptr, &range, 1, 1, 0, &points, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace xlsx_drawing_test
