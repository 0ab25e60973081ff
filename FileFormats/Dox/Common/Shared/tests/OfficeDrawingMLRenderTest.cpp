// DrawingML graphics drawn into bitmaps and through a recording engine:
// brushes, pens, rotation, groups, custom paths, line ends, pictures with
// their adjustments and tiles, text boxes handed to the host.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "DrawingCanvas.h"
#include "DrawingMLTestHost.h"
#include "LineRecordingEngine.h"
#include "DmlShape.h"
#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"

namespace {

// The kind RenderedGraphic counts before and after each test, to notice arrays that were not
// released.
constexpr int kArrays = 5;

// One graphic read from XML and drawn at 96 dpi on a white canvas through a
// recording engine.
struct RenderedGraphic {
  // Declared first, so the canvas exists before the recorder wraps its engine and is destroyed
  // after the recorder has been deleted.
  DrawingCanvas canvas;
  LineRecordingEngine* recorder;
  DrawingMLTestHost host;
  pugi::xml_document doc;
  OfficeDmlGraphic graphic{};
  int64_t arraysBefore = V_ResourceCount(kArrays);

  // The graphic and the host share one recorder, so text callbacks see the same engine state, such
  // as the rotation, as the shapes do. Layout and device dpi are equal, so one pixel is 9525 EMU
  // throughout.
  explicit RenderedGraphic(int w = 120, int h = 100) : canvas(w, h, false) {
    recorder = new LineRecordingEngine(canvas.engine);
    host.engine = recorder;
    std::strcpy(graphic.shapePrefix, "wps");
    std::strcpy(graphic.groupPrefix, "wpg");
    std::strcpy(graphic.canvasPrefix, "wpc");
    std::strcpy(graphic.contentPrefix, "w");
    graphic.layoutDpi = graphic.deviceDpi = 96;
    graphic.engine = recorder;
    graphic.host = &host;
  }
  // The order matters: the graphic goes first so its arrays no longer count, the recorder's totals
  // are read next, and only then is the recorder deleted. A drawing that disposes fewer engine
  // objects than it makes fails here, whichever test made it.
  ~RenderedGraphic() {
    OfficeDrawingML_FreeGraphic(&graphic);
    EXPECT_EQ(V_ResourceCount(kArrays), arraysBefore);
    EXPECT_EQ(recorder->made, recorder->disposed);
    delete recorder;
  }
  // Reads without a theme, so tests that need style references load and read by hand. A failed
  // read returns its own status and draws nothing. The bounds are in pixels and decide where the
  // graphic lands, whatever offset its XML gives.
  int32_t Draw(const std::string& xml, OfficeDmlBounds bounds) {
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    const int32_t read = OfficeDrawingML_ReadGraphic(&graphic, doc.first_child(), pugi::xml_node());
    if (read != 1) return read;
    return OfficeDrawingML_DrawGraphic(&graphic, bounds);
  }
  uint32_t At(int x, int y) const { return canvas.Rgb(x, y); }
};

// The extent is 914400 EMU each way, 96 x 96 pixels. The rest argument follows spPr as a sibling,
// which is where style, txbx and bodyPr belong.
std::string WspXml(const std::string& spPr, const std::string& rest = "") {
  return "<wps:wsp><wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='914400' cy='914400'/></a:xfrm>" +
         spPr + "</wps:spPr>" + rest + "</wps:wsp>";
}

const char* const kRectGeometry = "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom>";

// The bounds cover x 10 to 70 and y 10 to 50, so (40, 30) is inside while (5, 5) and (75, 30) are
// in the white margin.
TEST(OfficeDrawingMLRender, SolidFillsWithTransforms) {
  RenderedGraphic r;
  ASSERT_EQ(r.Draw(WspXml(std::string(kRectGeometry) +
                         "<a:solidFill><a:srgbClr val='FF0000'><a:lumMod val='50000'/></a:srgbClr></a:solidFill>"),
                   {10, 10, 60, 40}),
            1);
  EXPECT_EQ(r.At(40, 30), 0x7F0000u);  // luminance 50 -> 25
  EXPECT_EQ(r.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(r.At(75, 30), 0xFFFFFFu);
}

// The middle sample tells the two behaviours apart. A blend from red straight to blue is near
// 7F007F at x = 50, while a used middle stop would make it green.
TEST(OfficeDrawingMLRender, GradientUsesFirstAndLastStop) {
  RenderedGraphic r;
  ASSERT_EQ(r.Draw(WspXml(std::string(kRectGeometry) +
                         "<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='FF0000'/></a:gs>"
                         "<a:gs pos='50000'><a:srgbClr val='00FF00'/></a:gs>"
                         "<a:gs pos='100000'><a:srgbClr val='0000FF'/></a:gs></a:gsLst><a:lin ang='0'/></a:gradFill>"),
                   {0, 0, 100, 20}),
            1);
  EXPECT_GT(r.At(1, 10) >> 16, 0xE0u);
  EXPECT_GT(r.At(98, 10) & 0xFF, 0xE0u);
  EXPECT_LT((r.At(50, 10) >> 8) & 0xFF, 0x40u);  // the middle stop is not used
  RenderedGraphic one;
  ASSERT_EQ(one.Draw(WspXml(std::string(kRectGeometry) +
                           "<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='FF0000'/></a:gs></a:gsLst></a:gradFill>"),
                     {0, 0, 100, 20}),
            1);
  EXPECT_EQ(one.At(50, 10), 0xFFFFFFu);  // one stop: no fill
}

TEST(OfficeDrawingMLRender, PatternDrawsBackgroundThenHatch) {
  RenderedGraphic r;
  ASSERT_EQ(r.Draw(WspXml(std::string(kRectGeometry) +
                         "<a:pattFill prst='ltVert'><a:fgClr><a:srgbClr val='0000FF'/></a:fgClr>"
                         "<a:bgClr><a:srgbClr val='FFFF00'/></a:bgClr></a:pattFill>"),
                   {0, 0, 64, 32}),
            1);
  int blue = 0, yellow = 0;
  // Only exact colours are counted, so a blended pixel adds to neither sum. Yellow between the
  // blue lines shows that the background was painted first; painted later, it would cover the
  // hatch.
  for (int x = 2; x < 60; ++x) {
    const uint32_t c = r.At(x, 16);
    blue += c == 0x0000FFu;
    yellow += c == 0xFFFF00u;
  }
  EXPECT_GT(blue, 3);
  EXPECT_GT(yellow, 20);
  ASSERT_FALSE(r.recorder->hatches.empty());
  EXPECT_EQ(r.recorder->hatches.back(), vkdrw::HatchVertical);
}

TEST(OfficeDrawingMLRender, PensFromOwnAndStyleLines) {
  struct PenCase {
    const char* line;
    const char* style;
    int pens;
    const char* expected;  // the pen the recorder saw
  };
  // In the first case the line has a colour but no width, so red is its own and the width comes
  // from the theme: 38100 EMU / 9525 is 4 pixels. A noFill or a width of 0 makes no pen at all. In
  // the last case 19050 EMU is 2 pixels.
  const PenCase cases[] = {
      {"<a:ln><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></a:ln>",
       "<wps:style><a:lnRef idx='1'><a:srgbClr val='0000FF'/></a:lnRef></wps:style>", 1,
       "pen ffff0000 dash 0 width 4"},
      {"<a:ln><a:noFill/></a:ln>", "", 0, ""},
      {"<a:ln w='0'><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></a:ln>", "", 0, ""},
      {"<a:ln w='19050'><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill><a:prstDash val='sysDot'/></a:ln>",
       "", 1, "pen ff00ff00 dash 5 width 2"},  // the preset's own lengths, as a custom dash
  };
  const char* const theme =
      "<a:themeElements><a:fmtScheme><a:lnStyleLst><a:ln w='38100'><a:solidFill><a:schemeClr val='phClr'/>"
      "</a:solidFill></a:ln></a:lnStyleLst></a:fmtScheme></a:themeElements>";
  for (const PenCase& c : cases) {
    RenderedGraphic r;
    pugi::xml_document themeDoc;
    themeDoc.load_string(theme);
    // Draw passes no theme, so this test reads and draws in separate steps.
    ASSERT_TRUE(r.doc.load_string(WspXml(std::string(kRectGeometry) + c.line, c.style).c_str()));
    ASSERT_EQ(OfficeDrawingML_ReadGraphic(&r.graphic, r.doc.first_child(), themeDoc.first_child()), 1);
    ASSERT_EQ(OfficeDrawingML_DrawGraphic(&r.graphic, {10, 10, 50, 50}), 1);
    const std::vector<std::string> pens = r.recorder->With("pen ");
    ASSERT_EQ(int(pens.size()), c.pens) << c.line;
    if (c.pens > 0) {
      EXPECT_EQ(pens[0], c.expected) << c.line;
    }
  }
}

// The bounds are 80 wide and 20 high around (60, 50). After a quarter turn the ink covers x 50 to
// 70 and y 10 to 90, so (60, 15) is black and (25, 50), inside the unturned box, is white.
TEST(OfficeDrawingMLRender, RotationTurnsAboutTheCentreAndIsRestored) {
  RenderedGraphic r;
  const std::string xml =
      "<wps:wsp><wps:spPr><a:xfrm rot='5400000'><a:off x='0' y='0'/><a:ext cx='914400' cy='457200'/></a:xfrm>"
      "<a:prstGeom prst='rect'/><a:solidFill><a:srgbClr val='000000'/></a:solidFill></wps:spPr>"
      "<wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>";
  ASSERT_EQ(r.Draw(xml, {20, 40, 80, 20}), 1);
  // Turned by 90 degrees about (60, 50): the ink stands upright.
  EXPECT_EQ(r.At(60, 15), 0x000000u);
  EXPECT_EQ(r.At(60, 85), 0x000000u);
  EXPECT_EQ(r.At(25, 50), 0xFFFFFFu);
  ASSERT_EQ(r.host.text.size(), 1u);
  EXPECT_NEAR(r.host.text[0].transform.m12, 1, 1e-9);  // the text went through the turn
  vkdrw::Matrix after{};
  // The engine must be back at the identity, otherwise the next shape drawn through it would be
  // turned as well.
  r.recorder->GetTransform(&after);
  EXPECT_DOUBLE_EQ(after.m11, 1);
  EXPECT_DOUBLE_EQ(after.m12, 0);
  EXPECT_DOUBLE_EQ(after.dx, 0);
}

// A child's place is its offset minus the group's child offset. The first child has 1000000 -
// 1000000 = 0, so it starts at the corner (10, 10) and covers 48 pixels. The nested group is
// 457200 EMU further, 48 pixels, and so starts at 58; the sample at (80, 80) lies within its
// shape.
TEST(OfficeDrawingMLRender, GroupsPlaceChildrenByTheirOffsets) {
  RenderedGraphic r;
  const std::string child =
      "<wps:wsp><wps:spPr><a:xfrm><a:off x='1000000' y='1000000'/><a:ext cx='457200' cy='457200'/></a:xfrm>"
      "<a:prstGeom prst='rect'/><a:solidFill><a:srgbClr val='0000FF'/></a:solidFill></wps:spPr></wps:wsp>";
  const std::string xml =
      "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='914400' cy='914400'/>"
      "<a:chOff x='1000000' y='1000000'/><a:chExt cx='914400' cy='914400'/></a:xfrm></wpg:grpSpPr>" +
      child + "<wpg:grpSp><wpg:grpSpPr><a:xfrm><a:off x='1457200' y='1457200'/><a:ext cx='457200' cy='457200'/>"
      "<a:chOff x='0' y='0'/><a:chExt cx='914400' cy='914400'/></a:xfrm></wpg:grpSpPr>"
      "<wps:wsp><wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='914400' cy='914400'/></a:xfrm>"
      "<a:prstGeom prst='rect'/><a:grpFill/></wps:spPr></wps:wsp></wpg:grpSp></wpg:wgp>";
  ASSERT_EQ(r.Draw(xml, {10, 10, 96, 96}), 1);
  EXPECT_EQ(r.At(20, 20), 0x0000FFu);   // the first child at the group's corner, 48 px
  EXPECT_EQ(r.At(80, 30), 0xFFFFFFu);
  EXPECT_EQ(r.At(80, 80), 0xFFFFFFu);  // the nested group's shape has no group fill to take
}

TEST(OfficeDrawingMLRender, CustomPathsFillModesAndArcs) {
  const std::string base = "<a:custGeom><a:pathLst>";
  RenderedGraphic darken;
  ASSERT_EQ(darken.Draw(WspXml(base + "<a:path w='10' h='10' fill='darken'><a:moveTo><a:pt x='0' y='0'/></a:moveTo>"
                                     "<a:lnTo><a:pt x='10' y='0'/></a:lnTo><a:lnTo><a:pt x='10' y='10'/></a:lnTo>"
                                     "<a:lnTo><a:pt x='0' y='10'/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom>"
                                     "<a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"),
                        {0, 0, 50, 50}),
            1);
  // Darken keeps 60 percent of the colour: 255 * 0.6 is 153, or 0x99.
  EXPECT_EQ(darken.At(25, 25), 0x990000u);

  RenderedGraphic none;
  ASSERT_EQ(none.Draw(WspXml(base + "<a:path w='10' h='10' fill='none'><a:moveTo><a:pt x='0' y='5'/></a:moveTo>"
                                   "<a:lnTo><a:pt x='10' y='5'/></a:lnTo></a:path></a:pathLst></a:custGeom>"
                                   "<a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
                                   "<a:ln w='38100'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln>"),
                      {0, 0, 50, 50}),
            1);
  EXPECT_EQ(none.At(25, 25), 0x000000u);
  EXPECT_EQ(none.At(25, 10), 0xFFFFFFu);

  // A computed sweep of 45000 is three quarters of a degree, not 45000
  // degrees: a short arc, not a whole ellipse.
  RenderedGraphic arc(200, 200);
  // The arc starts at (200, 100) with a radius of 100 pixels. Three quarters of a degree is about
  // 1.3 pixels long, whereas a whole ellipse would be about 628 and go far past the limit of 20.
  ASSERT_EQ(arc.Draw(WspXml(base + "<a:path w='100' h='100' fill='none'><a:moveTo><a:pt x='100' y='50'/></a:moveTo>"
                                  "<a:arcTo wR='50' hR='50' stAng='0' swAng='45000'/></a:path></a:pathLst></a:custGeom>"
                                  "<a:ln w='12700'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln>"),
                     {0, 0, 200, 200}),
            1);
  int ink = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) ink += arc.At(x, y) != 0xFFFFFFu;
  EXPECT_LT(ink, 20);

  // Hostile values reach the engine as finite numbers or not at all.
  RenderedGraphic hostile;
  // The status is what is checked here, together with the destructor's counts; the picture itself
  // is left open.
  EXPECT_EQ(hostile.Draw(WspXml(base + "<a:path w='0' h='0'><a:moveTo><a:pt x='1e308' y='-1e308'/></a:moveTo>"
                                      "<a:arcTo wR='2147483647' hR='5' stAng='-2147483648' swAng='2147483647'/>"
                                      "<a:lnTo><a:pt x='nan' y='inf'/></a:lnTo></a:path></a:pathLst></a:custGeom>"
                                      "<a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"),
                         {0, 0, 50, 50}),
            1);
}

// The helper draws one connector with a tail end. Flips arrive as raw attributes, so the same
// bounds can have the tail at the opposite corner.
TEST(OfficeDrawingMLRender, ConnectorEnds) {
  auto line = [](const char* prst, const char* flips, const char* tail) {
    return std::string("<wps:wsp><wps:spPr><a:xfrm ") + flips +
           "><a:off x='0' y='0'/><a:ext cx='914400' cy='914400'/></a:xfrm><a:prstGeom prst='" + prst +
           "'/><a:ln w='12700'><a:solidFill><a:srgbClr val='000000'/></a:solidFill><a:tailEnd type='" +
           tail + "'/></a:ln></wps:spPr></wps:wsp>";
  };
  RenderedGraphic plain;
  ASSERT_EQ(plain.Draw(line("line", "", "triangle"), {10, 10, 80, 80}), 1);
  // The line runs from (10, 10) to (90, 90) and a triangle is one filled polygon. Samples on both
  // sides of the diagonal show that the head has width, since the line is barely more than a pixel
  // wide.
  EXPECT_EQ(plain.recorder->polygons, 1);
  EXPECT_EQ(plain.At(86, 84), 0x000000u);  // filled beside the end of the line
  EXPECT_EQ(plain.At(84, 86), 0x000000u);
  RenderedGraphic flipped;
  ASSERT_EQ(flipped.Draw(line("line", "flipH='1' flipV='1'", "triangle"), {10, 10, 80, 80}), 1);
  // With both flips the tail is at (10, 10), so the ink beside the end moves there and the old
  // corner stays white.
  EXPECT_EQ(flipped.At(14, 16), 0x000000u);
  EXPECT_EQ(flipped.At(86, 84), 0xFFFFFFu);
  RenderedGraphic bent;
  ASSERT_EQ(bent.Draw(line("bentConnector3", "", "arrow"), {10, 10, 80, 40}), 1);
  // An open arrow is two lines that start at the tip. The connector's last segment is horizontal,
  // so both arms run back to the left, each 18 pixels long at 25 degrees (0.436332 radians), about
  // 7.6 pixels above or below the tip.
  ASSERT_EQ(bent.recorder->lines.size(), 2u);
  for (const auto& l : bent.recorder->lines) {
    EXPECT_DOUBLE_EQ(l.x1, 90);
    EXPECT_DOUBLE_EQ(l.y1, 50);
    EXPECT_LT(l.x2, 90);  // pointing along the horizontal
    EXPECT_NEAR(std::fabs(l.y2 - 50), 18 * std::sin(0.436332), 1e-6);
  }
  // Two equal points give no direction, and the call answers -9. The pen pointer is a dummy that
  // must not be dereferenced, so the refusal has to come before the pen is used.
  EXPECT_EQ(OfficeDrawingML_DrawOpenArrow(bent.recorder, reinterpret_cast<vkdrw::Pen*>(1), 0, 0,
                                          {5, 5}, {5, 5}),
            -9);
}

struct PathEndCase {
  const char* commands;
  size_t armLines;  // lines of open arrowheads the recorder saw
};

TEST(OfficeDrawingMLRender, LineEndsOfCustomPaths) {
  // Each open arrowhead is two lines, so a head and a tail make 4. A closed path has no ends and a
  // path that does not begin with a moveTo gets none, hence 0 for both.
  const PathEndCase cases[] = {
      {"<a:moveTo><a:pt x='0' y='0'/></a:moveTo><a:lnTo><a:pt x='10' y='10'/></a:lnTo>", 4},
      {"<a:moveTo><a:pt x='0' y='0'/></a:moveTo><a:lnTo><a:pt x='10' y='10'/></a:lnTo><a:close/>", 0},
      {"<a:lnTo><a:pt x='10' y='10'/></a:lnTo>", 0},
      // A zero radius skips the arc, which leaves the head without a
      // direction: only the tail is drawn, and the shape still is.
      {"<a:moveTo><a:pt x='0' y='0'/></a:moveTo><a:arcTo wR='0' hR='5' stAng='0' swAng='5400000'/>"
       "<a:lnTo><a:pt x='10' y='10'/></a:lnTo>", 2},
  };
  for (const PathEndCase& c : cases) {
    RenderedGraphic r;
    ASSERT_EQ(r.Draw(WspXml(std::string("<a:custGeom><a:pathLst><a:path w='10' h='10' fill='none'>") +
                           c.commands + "</a:path></a:pathLst></a:custGeom>"
                           "<a:ln w='12700'><a:solidFill><a:srgbClr val='000000'/></a:solidFill>"
                           "<a:headEnd type='arrow'/><a:tailEnd type='arrow'/></a:ln>"),
                     {10, 10, 60, 60}),
              1);
    EXPECT_EQ(r.recorder->lines.size(), c.armLines) << c.commands;
  }
}

TEST(OfficeDrawingMLRender, PictureCropDuotoneAndClip) {
  const std::string halves =
      "<pic:pic><pic:blipFill><a:blip r:embed='rIdHalves'/><a:srcRect l='25000'/><a:stretch/></pic:blipFill>"
      "<pic:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='914400' cy='914400'/></a:xfrm><a:prstGeom prst='rect'/>"
      "</pic:spPr></pic:pic>";
  RenderedGraphic crop;
  std::strcpy(crop.graphic.shapePrefix, "pic");
  // The crop removes 25 percent of 40 columns, which is 10. That leaves 10 red and 20 blue columns
  // stretched over 60 pixels, so red ends at x = 20.
  crop.host.pictures["rIdHalves"] =
      DrawingMLTestPicture(40, 10, 96, [](int x, int) { return x < 20 ? 0xFF0000u : 0x0000FFu; });
  ASSERT_EQ(crop.Draw(halves, {0, 0, 60, 20}), 1);
  EXPECT_EQ(crop.At(10, 10), 0xFF0000u);  // the kept quarter of red is the left third
  EXPECT_EQ(crop.At(30, 10), 0x0000FFu);
  // One drawing asks the host for the picture once; the crop works on what was loaded.
  EXPECT_EQ(crop.host.loads.size(), 1u);

  RenderedGraphic duo;
  std::strcpy(duo.graphic.shapePrefix, "pic");
  // Black to white is a duotone that leaves these two colours as they are, so any change in the
  // result comes from the mirroring.
  duo.host.pictures["rId2"] =
      DrawingMLTestPicture(20, 10, 96, [](int x, int) { return x < 10 ? 0xFFFFFFu : 0x000000u; });
  ASSERT_EQ(duo.Draw("<pic:pic><pic:blipFill><a:blip r:embed='rId2'><a:duotone><a:srgbClr val='000000'/>"
                     "<a:srgbClr val='FFFFFF'/></a:duotone></a:blip><a:stretch/></pic:blipFill>"
                     "<pic:spPr><a:xfrm flipH='1'/><a:prstGeom prst='rect'/></pic:spPr></pic:pic>",
                     {0, 0, 20, 10}),
            1);
  EXPECT_EQ(duo.At(2, 5), 0x000000u);  // mirrored: black comes first
  EXPECT_EQ(duo.At(17, 5), 0xFFFFFFu);

  RenderedGraphic ellipse;
  std::strcpy(ellipse.graphic.shapePrefix, "pic");
  ellipse.host.pictures["rId3"] = DrawingMLTestPicture(8, 8, 96, [](int, int) { return 0x00FF00u; });
  ASSERT_EQ(ellipse.Draw("<pic:pic><pic:blipFill><a:blip r:embed='rId3'/><a:stretch/></pic:blipFill>"
                         "<pic:spPr><a:prstGeom prst='ellipse'/></pic:spPr></pic:pic>",
                         {0, 0, 60, 60}),
            1);
  // The picture fills the bounds, but the ellipse clips it: (2, 2) is about 40 pixels from the
  // centre, beyond the radius of 30.
  EXPECT_EQ(ellipse.At(30, 30), 0x00FF00u);
  EXPECT_EQ(ellipse.At(2, 2), 0xFFFFFFu);

  RenderedGraphic measureOnly;
  std::strcpy(measureOnly.graphic.shapePrefix, "pic");
  // When only measuring, the draw call succeeds without asking the host to load the picture.
  measureOnly.graphic.measureOnly = 1;
  ASSERT_EQ(measureOnly.Draw("<pic:pic><pic:blipFill><a:blip r:embed='rId3'/></pic:blipFill></pic:pic>",
                             {0, 0, 60, 60}),
            1);
  EXPECT_TRUE(measureOnly.host.loads.empty());

  RenderedGraphic failing;
  std::strcpy(failing.graphic.shapePrefix, "pic");
  // The host's own status comes back unchanged, so a caller can tell its load error from a drawing
  // error.
  failing.host.loadStatus = -10;
  EXPECT_EQ(failing.Draw("<pic:pic><pic:blipFill><a:blip r:embed='rId3'/></pic:blipFill></pic:pic>",
                         {0, 0, 60, 60}),
            -10);
}

// Scale 1 is the picture's natural size, the same both ways. The offset is in EMU and applies to
// x; the y offset stays 0.
OfficeDmlBlipFill TileFill(double sx, int32_t tx, int32_t flip) {
  OfficeDmlBlipFill f{};
  f.tile = 1;
  f.tileScaleX = f.tileScaleY = sx;
  f.tileOffsetX = tx;
  f.tileFlip = flip;
  return f;
}

TEST(OfficeDrawingMLRender, Tiles) {
  // A 10 x 10 picture at 96 dpi: left half red, right half blue, top row green.
  BITMAPHANDLE source = DrawingMLTestPicture(10, 10, 96, [](int x, int y) {
    return y == 0 ? 0x00FF00u : x < 5 ? 0xFF0000u : 0x0000FFu;
  });
  // The pixel is read as row then column and has red in the low byte. Swapping red and blue gives
  // 0xRRGGBB, to match the constants.
  auto pixel = [](const BITMAPHANDLE& b, int x, int y) {
    const uint32_t c = uint32_t(V_GetPixelColor(&b, y, x));
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  };
  {
    // A tile with no size is no error: the call returns 1 and leaves the target unallocated.
    // Callers must test VK_BMF_ALLOCATED before using or freeing the target. These checks
    // therefore share one target and free nothing.
    BITMAPHANDLE target{};
    const OfficeDmlBlipFill zero = TileFill(0, 0, 0);
    EXPECT_EQ(OfficeDrawingML_TilePicture(&zero, &source, &target, 96, 40, 40), 1);
    EXPECT_EQ(target.Flags & VK_BMF_ALLOCATED, 0u);
    const OfficeDmlBlipFill tiny = TileFill(0.001, 0, 0);  // rounds to 0 pixels
    EXPECT_EQ(OfficeDrawingML_TilePicture(&tiny, &source, &target, 96, 40, 40), 1);
    EXPECT_EQ(target.Flags & VK_BMF_ALLOCATED, 0u);
    // The resolution is cleared on a separate handle, because the blocks below still need the
    // source at 96 dpi.
    BITMAPHANDLE noResolution{};
    V_CopyBitmap(&noResolution, &source, VK_BITMAPHANDLE_SIZE, 0);
    noResolution.XResolution = 0;
    const OfficeDmlBlipFill whole = TileFill(1, 0, 0);
    EXPECT_EQ(OfficeDrawingML_TilePicture(&whole, &noResolution, &target, 96, 40, 40), 1);
    EXPECT_EQ(target.Flags & VK_BMF_ALLOCATED, 0u);
    V_FreeBitmap(&noResolution);
  }
  {
    // Half a tile of offset: one more column, starting half a tile left.
    BITMAPHANDLE target{};
    // Tiles start at x = -5, so pixel 0 shows source column 5, blue, and pixel 5 starts a new
    // tile, red. Pixel 29 is (29 + 5) mod 10 = column 4, red. Covering 30 pixels now takes four
    // columns instead of three.
    const OfficeDmlBlipFill half = TileFill(1, 47625, 0);  // 5 px
    ASSERT_EQ(OfficeDrawingML_TilePicture(&half, &source, &target, 96, 30, 20), 1);
    EXPECT_EQ(pixel(target, 0, 5), 0x0000FFu);
    EXPECT_EQ(pixel(target, 5, 5), 0xFF0000u);
    EXPECT_EQ(pixel(target, 29, 5), 0xFF0000u);
    V_FreeBitmap(&target);
  }
  {
    BITMAPHANDLE target{};
    // Odd columns and odd rows are mirrored. Pixel 12 is 2 into column 1 and shows source column 9
    // - 2 = 7, blue. Row 19 is 9 into row 1 and shows source row 0, the green one, so it meets the
    // green top of row 2.
    const OfficeDmlBlipFill xy = TileFill(1, 0, kOfficeDmlFlipXY);
    ASSERT_EQ(OfficeDrawingML_TilePicture(&xy, &source, &target, 96, 30, 30), 1);
    EXPECT_EQ(pixel(target, 2, 5), 0xFF0000u);   // column 0 as it is
    EXPECT_EQ(pixel(target, 12, 5), 0x0000FFu);  // column 1 mirrored
    EXPECT_EQ(pixel(target, 22, 5), 0xFF0000u);
    EXPECT_EQ(pixel(target, 2, 0), 0x00FF00u);   // row 0 upright
    EXPECT_EQ(pixel(target, 2, 19), 0x00FF00u);  // row 1 flipped
    EXPECT_EQ(pixel(target, 2, 20), 0x00FF00u);  // row 2 upright again
    EXPECT_EQ(pixel(target, 12, 0), 0x00FF00u);  // each column starts unflipped
    V_FreeBitmap(&target);
  }
  V_FreeBitmap(&source);
}

// One body property set and the rectangle the host should then be given, in pixels. Rows that
// leave out the last value use content 20 pixels high.
struct TextBoxCase {
  const char* bodyPr;
  double x, y, width, height;  // what the host is asked to draw into
  double measured = 20;        // the content's height
};

// The text area is 96 - 2 * 9.6 = 76.8 wide and 96 - 2 * 4.8 = 86.4 high. Centred text moves down
// by (86.4 - 20) / 2 = 33.2 and bottom text by 66.4. With 200 pixels of content the centred offset
// would be negative, so the text stays at the top. Autofit passes the measured height in place of
// the area's.
TEST(OfficeDrawingMLRender, TextBoxesFollowInsetsAnchorsAndAutofit) {
  // Shape 96 x 96 px at (0, 0); default insets 9.6 / 4.8 px; content 20 px.
  const TextBoxCase cases[] = {
      {"<wps:bodyPr/>", 9.6, 4.8, 76.8, 86.4},
      {"<wps:bodyPr lIns='0' tIns='0' rIns='0' bIns='0'/>", 0, 0, 96, 96},
      {"<wps:bodyPr anchor='ctr'/>", 9.6, 4.8 + 33.2, 76.8, 86.4},
      {"<wps:bodyPr anchor='b'/>", 9.6, 4.8 + 66.4, 76.8, 86.4},
      {"<wps:bodyPr><a:spAutoFit/></wps:bodyPr>", 9.6, 4.8, 76.8, 20},
      {"<wps:bodyPr anchor='ctr'/>", 9.6, 4.8, 76.8, 86.4, 200},  // taller: from the top
  };
  for (const TextBoxCase& c : cases) {
    RenderedGraphic r;
    r.host.measuredHeight = c.measured;
    ASSERT_EQ(r.Draw(WspXml(kRectGeometry, std::string("<wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>") +
                                      c.bodyPr),
                     {0, 0, 96, 96}),
              1);
    ASSERT_FALSE(r.host.text.empty()) << c.bodyPr;
    // The draw call is the last one recorded; a measuring call may come before it, which is why
    // the list is read from its end.
    const DrawingMLTestHost::TextCall& draw = r.host.text.back();
    EXPECT_FALSE(draw.measure);
    EXPECT_NEAR(draw.x, c.x, 1e-9) << c.bodyPr;
    EXPECT_NEAR(draw.y, c.y, 1e-9) << c.bodyPr;
    EXPECT_NEAR(draw.width, c.width, 1e-9) << c.bodyPr;
    EXPECT_NEAR(draw.height, c.height, 1e-9) << c.bodyPr;
    EXPECT_NEAR(draw.clip.x, c.x, 0.5) << c.bodyPr;  // clipped to the text rectangle
    EXPECT_NEAR(draw.clip.width, c.width, 1) << c.bodyPr;
  }
  for (const char* vert : {"vert", "vert270"}) {
    RenderedGraphic r;
    ASSERT_EQ(r.Draw(WspXml(kRectGeometry, std::string("<wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>"
                                              "<wps:bodyPr lIns='0' tIns='0' rIns='0' bIns='0' vert='") +
                                      vert + "'/>"),
                     {0, 0, 96, 48}),
              1);
    // Exactly one call is expected here, so top-anchored turned text is drawn without being
    // measured first.
    ASSERT_EQ(r.host.text.size(), 1u);
    const DrawingMLTestHost::TextCall& draw = r.host.text[0];
    EXPECT_DOUBLE_EQ(draw.width, 48) << vert;  // width and height exchanged
    EXPECT_DOUBLE_EQ(draw.height, 96) << vert;
    // The two directions turn opposite ways, so m12 is 1 or -1 and its absolute value is compared.
    EXPECT_NEAR(std::fabs(draw.transform.m12), 1, 1e-9) << vert;
    EXPECT_GT(draw.clip.width, 96) << vert;  // no rectangular clip while turned
  }
}

// The canvas background has to be painted before the children. The child covers x 48 to 96 and y 0
// to 48, so blue at (70, 20) shows it on top, and (20, 70) still has the background.
TEST(OfficeDrawingMLRender, CanvasBackgroundAndChildren) {
  RenderedGraphic r;
  ASSERT_EQ(r.Draw("<wpc:wpc><wpc:bg><a:solidFill><a:srgbClr val='FFFF00'/></a:solidFill></wpc:bg>"
                   "<wpc:whole><a:ln w='9525'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln></wpc:whole>"
                   "<wps:wsp><wps:spPr><a:xfrm><a:off x='457200' y='0'/><a:ext cx='457200' cy='457200'/></a:xfrm>"
                   "<a:prstGeom prst='rect'/><a:solidFill><a:srgbClr val='0000FF'/></a:solidFill></wps:spPr></wps:wsp>"
                   "</wpc:wpc>",
                   {0, 0, 96, 96}),
            1);
  EXPECT_EQ(r.At(20, 70), 0xFFFF00u);
  EXPECT_EQ(r.At(70, 20), 0x0000FFu);
}

TEST(OfficeDrawingMLRender, SharedArcPoints) {
  struct ArcCase {
    double angle, px, py, r0, r1, cx, cy;
  };
  // ArcPoint works backwards: from a point on the ellipse, its angle and the two radii it finds
  // the centre. A point at (0, 10) and 90 degrees with radius 10 gives (0, 0), as y grows
  // downwards. The last row has unequal radii, which would expose a mix-up of the two.
  const ArcCase centres[] = {
      {0, 10, 0, 10, 10, 0, 0}, {90, 0, 10, 10, 10, 0, 0}, {180, -10, 0, 10, 10, 0, 0},
      {270, 0, -10, 10, 10, 0, 0}, {-90, 0, -10, 10, 10, 0, 0}, {90, 0, 5, 10, 5, 0, 0},
  };
  for (const ArcCase& c : centres) {
    vkdrw::PointD centre{};
    DmlShape_ArcPoint(&centre, c.angle, c.px, c.py, c.r0, c.r1);
    EXPECT_NEAR(centre.x, c.cx, 1e-6) << c.angle;
    EXPECT_NEAR(centre.y, c.cy, 1e-6) << c.angle;
  }
  struct EndCase {
    double start, sweep, x, y;
  };
  // EllipsePoint goes forwards, to where the arc ends at start + sweep on radii 10 and 5. The 45
  // degree row fixes what the angle means: the ray with x = y meets the ellipse at 1 / sqrt(1/100
  // + 1/25) = 4.472. Using the angle as the ellipse's parameter would give (7.07, 3.54) instead.
  const EndCase ends[] = {{0, 90, 0, 5}, {0, 180, -10, 0}, {90, 180, 0, -5}, {0, -90, 0, -5}, {0, 45, 4.472136, 4.472136}};
  for (const EndCase& e : ends) {
    vkdrw::PointD end{};
    DmlShape_EllipsePoint(&end, e.start, e.sweep, 10, 5, 0, 0);
    EXPECT_NEAR(end.x, e.x, 1e-5) << e.start << " " << e.sweep;
    EXPECT_NEAR(end.y, e.y, 1e-5) << e.start << " " << e.sweep;
  }
}

// The shape's width is the largest signed 64-bit value, inside a group whose child extent is 1.
// The draw must still return 1, and the black fill must not reach the middle of the bounds.
TEST(OfficeDrawingMLRender, HugeExtentsAreNotDrawn) {
  RenderedGraphic r;
  ASSERT_EQ(r.Draw("<wpg:wgp><wpg:grpSpPr><a:xfrm><a:ext cx='9.2e18' cy='9.2e18'/><a:chExt cx='1' cy='1'/>"
                   "</a:xfrm></wpg:grpSpPr><wps:wsp><wps:spPr><a:xfrm><a:off x='1' y='1'/>"
                   "<a:ext cx='9223372036854775807' cy='1'/></a:xfrm><a:prstGeom prst='rect'/>"
                   "<a:solidFill><a:srgbClr val='000000'/></a:solidFill></wps:spPr></wps:wsp></wpg:wgp>",
                   {0, 0, 50, 50}),
            1);
  EXPECT_EQ(r.At(25, 25), 0xFFFFFFu);
}

}  // namespace
