// Shapes as inline SVG and as script calls.
#include <gtest/gtest.h>

#include <cstring>

#include "DocWrtHtm/HtmlEngine.h"
#include "DocWrtHtm/VectorMarkup.h"
#include "HtmlTestSupport.h"

namespace {

// Stands in for the output side: FlushMarkup appends, so a shape handed over in several pieces
// still ends up as one string to search.
struct Capture : VML {
  std::string text;
  void FlushMarkup(const char* markup) override { text += markup; }
};

// Zero-initialises the pen first, so fields not set here are 0. The default opacity of 100 counts
// as opaque and makes the writer leave out stroke-opacity.
VmlPen Pen(float width, float opacity = 100) {
  VmlPen p{};
  p.visible = 1;
  p.width = width;
  p.opacity = opacity;
  return p;
}

}  // namespace

TEST(VectorMarkupTest, LineWrapperAndEnds) {
  Capture c;
  c.SetPen(Pen(2));
  c.WriteLine({100, 50}, {200, 10});
  c.EndLine();
  // The box starts half a pen width outside the smallest coordinates: left 100 - 1 = 99, top 10 -
  // 1 = 9. Each side grows by two pen widths: 100 + 4 = 104 and 40 + 4 = 44.
  EXPECT_NE(std::string::npos, c.text.find("<div style=\"left:99.00pt;top:9.00pt;width:104.00pt;height:44.00pt;\">"));
  // Line ends are relative to the box: x1 = 100 - 99 = 1, y1 = 50 - 9 = 41, x2 = 200 - 99 = 101,
  // y2 = 10 - 9 = 1.
  EXPECT_NE(std::string::npos, c.text.find("x1=\"1.00pt\" y1=\"41.00pt\" x2=\"101.00pt\" y2=\"1.00pt\""));
  EXPECT_EQ(std::string::npos, c.text.find("stroke-opacity"));
  EXPECT_NE(std::string::npos, c.text.find("</line>\r\n</svg>\r\n</div>\r\n"));
}

TEST(VectorMarkupTest, PolylineInPixelsAndLongMarkupStaysWhole) {
  Capture c;
  c.SetPen(Pen(1.5f, 0));
  VmlBrush hollow{1, 0xFFFFFF, 0};
  c.SetBrush(hollow);
  VmlPoint pts[3] = {{0, 0}, {30, 0}, {30, 30}};
  c.WritePolyline(pts, 3);
  c.EndPolyline();
  // Here values are scaled by 4/3 after adding the pen: (30 + 1.5) * 4/3 = 42 for the size, and
  // (30 + 0.75) * 4/3 = 41 for the far points.
  EXPECT_NE(std::string::npos, c.text.find("width=\"42.00pt\" height=\"42.00pt\""));
  EXPECT_NE(std::string::npos, c.text.find("points=\"1.00,1.00 41.00,1.00 41.00,41.00\""));
  EXPECT_NE(std::string::npos, c.text.find("stroke-opacity=\"0.000000\""));
  EXPECT_NE(std::string::npos, c.text.find("fill-opacity=\"0.000000\""));

  Capture many;
  // A zero width drops the stroke-width attribute and also the half-pen shift, so point 499 lands
  // at 499 * 4/3 = 665.33 and (499 % 7) * 4/3 = 2.67.
  many.SetPen(Pen(0));
  std::vector<VmlPoint> lots;
  for (int i = 0; i < 500; ++i) lots.push_back({static_cast<float>(i), static_cast<float>(i % 7)});
  many.WritePolyline(lots.data(), 500);
  many.EndPolyline();
  EXPECT_EQ(std::string::npos, many.text.find("stroke-width"));
  EXPECT_NE(std::string::npos, many.text.find(" 665.33,2.67\" "));  // the last point, unbroken
  EXPECT_NE(std::string::npos, many.text.find(" 4.00,4.00 "));

  Capture none;
  none.SetPen(Pen(1));
  // No points and a null pointer must still give an element, with an empty points list.
  none.WritePolyline(nullptr, 0);
  none.EndPolyline();
  EXPECT_NE(std::string::npos, none.text.find("<polyline points=\"\""));
}

TEST(VectorMarkupTest, EngineShapesAreWellFormedAndScripted) {
  std::string dir = FreshDirectory("shapes");
  std::string path = dir + "/shapes.html";
  HtmlEngineOptions o;
  o.shapesMarkup = true;
  o.shapesScript = true;
  MyVML engine;
  ASSERT_EQ(1, engine.BeginDocument(path.c_str(), o, nullptr));
  ASSERT_EQ(1, engine.BeginPage(72));
  LOGFONT f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = 1000;
  std::strcpy(f.lfFaceName, "Arial");
  uint32_t colour[4] = {0, 0, 0, 0};
  ASSERT_EQ(1, engine.WriteText(L"x", {0, 785}, &f, colour, nullptr));
  ASSERT_EQ(1, engine.BeginPage(72));  // page top 800
  LOGPEN pen = {0, {1, 0}, 0};
  LOGBRUSH hollow = {1, 0xFFFFFF, 0};
  engine.SetOpacity(50);
  EXPECT_EQ(1, engine.DrawLine({10, 20}, {30, 20}, &pen));
  // Pen style 5 is the null pen, so the rectangle has no outline and adds nothing to the drawLine
  // count below.
  LOGPEN none = {5, {1, 0}, 0};
  EXPECT_EQ(1, engine.DrawRectangle({5, 5}, {50, 40}, &none, &hollow));
  EXPECT_EQ(1, engine.DrawEllipse({100, 100}, &pen, &hollow, 30, 10));
  EXPECT_EQ(1, engine.DrawPie({200, 200}, &pen, 40, 0, 90));
  HtmlPointF one{1, 1};
  EXPECT_EQ(1, engine.DrawPolyline(&one, 1, &pen));
  HtmlPointF tri[3] = {{0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(1, engine.DrawPolygon(tri, 3, &pen, &hollow));
  EXPECT_EQ(1, engine.DrawVertex({3, 3}, 0x0000FF));
  ASSERT_EQ(1, engine.EndDocument());
  std::string html = ReadText(path);
  // Script coordinates count from the document's top in whole pixels, with the fraction cut off: x
  // 10 * 4/3 = 13.33 gives 13, y (800 + 20) * 4/3 = 1093.33 gives 1093.
  EXPECT_NE(std::string::npos, html.find("drawLine( 13, 1093, 40, 1093, \"#000000\", 1 );"));
  EXPECT_NE(std::string::npos, html.find("stroke-opacity=\"0.500000\""));
  EXPECT_NE(std::string::npos, html.find("<ellipse cx="));
  // The colour value holds red in its low byte, so 0x0000FF comes out as #ff0000. The y value
  // shows truncation, not rounding: 803 * 4/3 = 1070.67 gives 1070.
  EXPECT_NE(std::string::npos, html.find("drawVertex( 4, 1070, \"#ff0000\", 1 );"));
  int code = 0;
  std::string out = RunCommand("xmllint --noout '" + path + "'", &code);
  EXPECT_EQ(0, code) << out;
  // One point: markup only, so exactly the drawLine calls of the line, the
  // pie's two edges, the polygon's two sides and the vertex's line.
  size_t calls = 0;
  for (size_t at = html.find("drawLine("); at != std::string::npos; at = html.find("drawLine(", at + 1)) ++calls;
  EXPECT_EQ(6u, calls);
}
