// Shape records, lines, geometry, transforms, arrowheads and picture
// effects, on XML snippets over a small presentation model and on pages
// drawn by the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxShape.h"
#include "PptxTestPage.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace {

const char* kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The two line styles differ in width so that a test can tell which one an lnRef picked: idx
// counts from 1, so 1 gives 38100 EMU (4 px at 96 dpi) and 2 gives 95250 EMU (10 px). The major
// and minor faces have different names for the same reason.
const char* kTheme =
    "<a:theme><a:themeElements><a:clrScheme name=\"t\">"
    "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3><a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5><a:accent6><a:srgbClr val=\"F79646\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink><a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink>"
    "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Major Face\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Minor Face\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln>"
    "<a:ln w=\"95250\"><a:prstDash val=\"dash\"/></a:ln></a:lnStyleLst></a:fmtScheme>"
    "</a:themeElements></a:theme>";

// Adds the namespace declarations to the first tag of the text. For a self-closing tag such as the
// clrMap below they go before the slash, otherwise before the '>'. The text must hold a '>' that
// ends its first tag, so an attribute value there may not contain one.
std::string WithNs(const std::string& root) {
  std::string out = root;
  const size_t at = out.find('>');
  const size_t slash = out[at - 1] == '/' ? at - 1 : at;
  out.insert(slash, std::string(" ") + kNs);
  return out;
}

// A one-slide presentation with a theme, one master that supplies only the colour map, and no
// layout. The view and the records point into this object's own members, and the XML nodes are
// handles into its documents, so nothing taken from it may outlive it.
struct Model {
  pugi::xml_document theme, master, snippet;
  PptxPartRecord masterRecord{}, slideRecord{};
  PptxPresentation presentation{};
  PptxView view{};
  Model() {
    EXPECT_TRUE(theme.load_string(WithNs(kTheme).c_str()));
    const pugi::xml_node elements = Xml_ChildByLocalName(theme.first_child(), "themeElements");
    slideRecord.themeElements = elements;
    slideRecord.clrScheme = Xml_ChildByLocalName(elements, "clrScheme");
    slideRecord.fontScheme = Xml_ChildByLocalName(elements, "fontScheme");
    slideRecord.fmtScheme = Xml_ChildByLocalName(elements, "fmtScheme");
    slideRecord.layoutIndex = -1;
    slideRecord.masterIndex = 0;
    EXPECT_TRUE(master.load_string(WithNs("<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
                                          "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" "
                                          "accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
                                          "folHlink=\"folHlink\"/>")
                                       .c_str()));
    masterRecord.colorMap = master.first_child();
    presentation.masters = &masterRecord;
    presentation.masterCount = 1;
    presentation.mastersPresent = 1;
    view.presentation = &presentation;
    view.currentSlide = &slideRecord;
    // At 96 dpi one pixel is 914400 / 96 = 9525 EMU, the divisor behind the expected pixel values
    // in these tests. The slide of 960 x 720 px is 10 x 7.5 inches.
    view.xResolution = view.yResolution = 96;
    view.slideWidth = 960;
    view.slideHeight = 720;
  }
  // Parses a snippet inside an <r> root that carries the namespaces, and returns the snippet's own
  // element. The document is reused, so each call invalidates the nodes returned by the call
  // before; a test has to finish with one snippet before asking for the next.
  pugi::xml_node Xml(const std::string& xml) {
    snippet.reset();
    EXPECT_TRUE(snippet.load_string(WithNs("<r>" + xml + "</r>").c_str())) << xml;
    return snippet.first_child().first_child();
  }
};

// Colours keep red in the lowest byte and blue in the third, the reverse of the RRGGBB text in the
// XML; the top byte is 0xFF. Pixels read back from a page are compared without that top byte.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;

// White before painting, as a slide.
struct Page : PptxTestPage {
  Page(int32_t w, int32_t h) : PptxTestPage(w, h, 0xFFFFFF) {}
};

// The record is zeroed before the defaults are set, so that a field the defaults do not touch is 0
// rather than indeterminate. The frame is in pixels.
PptxShape Box(double x, double y, double w, double h) {
  PptxShape s;
  std::memset(&s, 0, sizeof s);
  PptxShape_SetDefaults(&s);
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  return s;
}

TEST(PptxLine, ReadersByTheirRules) {
  Model m;
  struct Case {
    const char* xml;
    int which;  // 0 shape line, 1 connector line, 2 border line, 3 child line
    PptxLine want;
  };
  // Widths are EMU divided by 9525 with the fraction dropped: 25400 gives 2.67 and so 2, 12700
  // gives 1.33 and so 1. Dash style 5 means no line. Referring to the second theme line still
  // expects style 0, so the dash in the theme is not taken over, just as the green of the first
  // one gives way to the red of the reference.
  const Case cases[] = {
      // lnRef: the theme's width, the reference's colour, solid.
      {"<p:sp><p:spPr/><p:style><a:lnRef idx=\"1\"><a:srgbClr val=\"FF0000\"/></a:lnRef></p:style></p:sp>", 0,
       {0, 4, 0, kRed}},
      {"<p:sp><p:spPr/><p:style><a:lnRef idx=\"2\"><a:srgbClr val=\"FF0000\"/></a:lnRef></p:style></p:sp>", 0,
       {0, 10, 0, kRed}},
      {"<p:sp><p:spPr/></p:sp>", 0, {5, 1, 0, 0}},  // no ln, no style: no line
      {"<p:sp><p:spPr><a:ln w=\"12700\"/></p:spPr></p:sp>", 0, {0, 1, 0, 0}},
      {"<p:sp><p:spPr><a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
       "<a:prstDash val=\"sysDashDotDot\"/></a:ln></p:spPr></p:sp>",
       0, {4, 2, 0, kGreen}},
      {"<p:sp><p:spPr><a:ln><a:noFill/><a:prstDash val=\"dash\"/></a:ln></p:spPr></p:sp>", 0, {5, 1, 0, 0}},
      // A connector whose ln says noFill is drawn in its reference's colour.
      {"<p:cxnSp><p:spPr><a:ln><a:noFill/></a:ln></p:spPr><p:style><a:lnRef idx=\"1\"><a:srgbClr val=\"FF0000\"/>"
       "</a:lnRef></p:style></p:cxnSp>",
       1, {0, 1, 0, kRed}},
      {"<p:cxnSp><p:spPr/></p:cxnSp>", 1, {0, 1, 0, 0}},
      // Borders: width 0 stays 0; nofill or no SolidFill is no line.
      {"<a:lnL w=\"0\"><a:SolidFill><a:srgbClr val=\"FF0000\"/></a:SolidFill></a:lnL>", 2, {0, 0, 0, kRed}},
      {"<a:lnL w=\"9525\"><a:SolidFill><a:srgbClr val=\"FF0000\"/></a:SolidFill><a:nofill/></a:lnL>", 2,
       {5, 0, 0, 0}},
      {"<a:lnL w=\"19050\"/>", 2, {5, 0, 0, 0}},
      {"<a:lnL><a:SolidFill><a:srgbClr val=\"FF0000\"/></a:SolidFill><a:prstDash val=\"lgDashDot\"/></a:lnL>", 2,
       {3, 1, 0, kRed}},
      {"<a:tcPr/>", 3, {5, 1, 0, kBlack}},
  };
  for (const Case& c : cases) {
    const pugi::xml_node e = m.Xml(c.xml);
    // For an element without spPr or ln this is a null node, which the shape and connector readers
    // must accept. The border reader gets the line element itself, and the child reader gets the
    // parent in which it looks for one.
    const pugi::xml_node ln = Xml_ChildByLocalName(Xml_ChildByLocalName(e, "spPr"), "ln");
    const PptxLine got = c.which == 0   ? PptxView_ReadShapeLine(&m.view, e, ln)
                         : c.which == 1 ? PptxView_ReadConnectorLine(&m.view, e, ln)
                         : c.which == 2 ? PptxView_ReadBorderLine(&m.view, e)
                                        : PptxView_ReadChildLine(&m.view, e);
    EXPECT_EQ(got.dashStyle, c.want.dashStyle) << c.xml;
    EXPECT_EQ(got.width, c.want.width) << c.xml;
    // The expected arrowFloor is 0 for every case, whatever the table row says.
    EXPECT_EQ(got.arrowFloor, 0) << c.xml;
    EXPECT_EQ(got.color, c.want.color) << c.xml;
  }
}

// Only the form "val N" yields a number. Other formulas, other words and a null pointer give -1,
// and a number too large for 32 bits is held at 2147483647.
TEST(PptxLine, GuidesAdjustValuesAndPlaceholderIds) {
  EXPECT_EQ(PptxView_ParseGuideValue("val 50000"), 50000);
  EXPECT_EQ(PptxView_ParseGuideValue("val -3"), -3);
  EXPECT_EQ(PptxView_ParseGuideValue("*/ w 1 2"), -1);
  EXPECT_EQ(PptxView_ParseGuideValue("value 5"), -1);
  EXPECT_EQ(PptxView_ParseGuideValue("val 99999999999"), 2147483647);
  EXPECT_EQ(PptxView_ParseGuideValue(nullptr), -1);
  Model m;
  // The array starts at -1, the mark for "not given". Plain "adj" fills slot 0 and "adj8" slot 7;
  // "adj9" has no slot and must not write past the end, and "adj3" without a formula leaves its
  // slot at -1.
  int32_t adj[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  PptxView_ReadAdjustValues(m.Xml("<a:avLst><a:gd name=\"adj\" fmla=\"val 10\"/><a:gd name=\"adj8\" fmla=\"val 80\"/>"
                                  "<a:gd name=\"adj9\" fmla=\"val 90\"/><a:gd name=\"adj3\"/></a:avLst>"),
                            adj);
  const int32_t want[8] = {10, -1, -1, -1, -1, -1, -1, 80};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(adj[i], want[i]) << i;

  // A missing idx reads as 0 and a missing name as an empty string. An element without a ph gets
  // type code 9, which keeps it apart from a title, whose code is 0; the reader returns 1 in both
  // cases.
  struct Case {
    const char* xml;
    int32_t idx, typeCode;
    const char* name;
  } cases[] = {
      {"<p:nvSpPr><p:cNvPr name=\"Title 1\"/><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>", 0, 0, "Title 1"},
      {"<p:nvSpPr><p:cNvPr/><p:nvPr><p:ph type=\"ctrTitle\" idx=\"3\"/></p:nvPr></p:nvSpPr>", 3, 2, ""},
      {"<p:nvSpPr><p:nvPr><p:ph type=\"sldNum\"/></p:nvPr></p:nvSpPr>", 0, 5, ""},
      {"<p:nvSpPr><p:nvPr><p:ph type=\"dt\"/></p:nvPr></p:nvSpPr>", 0, 1, ""},
      {"<p:nvSpPr><p:nvPr/></p:nvSpPr>", 0, 9, ""},
  };
  for (const Case& c : cases) {
    PlaceholderId id{};
    EXPECT_EQ(PptxView_ReadPlaceholderId(m.Xml(c.xml), &id), 1);
    EXPECT_EQ(id.idx, c.idx) << c.xml;
    EXPECT_EQ(id.typeCode, c.typeCode) << c.xml;
    EXPECT_STREQ(id.name, c.name) << c.xml;
  }
}

TEST(PptxShape, PropertiesOfAShape) {
  Model m;
  // Expected values by hand: the offset 914400, 457200 is 96, 48 px and the extent 1828800, 914400
  // is 192, 96 px. The angles are in 60000ths of a degree, so 2700000 is 45. The line of 19050 EMU
  // is 2 px, and the shadow distance of 95250 EMU is 10 px.
  const pugi::xml_node sp = m.Xml(
      "<p:sp><p:nvSpPr><p:cNvPr name=\"s\"/><p:nvPr/></p:nvSpPr><p:spPr>"
      "<a:xfrm rot=\"2700000\" flipH=\"true\" flipV=\"0\"><a:off x=\"914400\" y=\"457200\"/>"
      "<a:ext cx=\"1828800\" cy=\"914400\"/></a:xfrm>"
      "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 0\"/></a:avLst></a:prstGeom>"
      "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
      "<a:ln w=\"19050\"><a:headEnd type=\"triangle\"/><a:tailEnd type=\"arrow\"/></a:ln>"
      "<a:effectLst><a:outerShdw dist=\"95250\" dir=\"2700000\" sx=\"50%\"><a:srgbClr val=\"00FF00\"/>"
      "</a:outerShdw></a:effectLst></p:spPr>"
      "<p:style><a:fontRef idx=\"minor\"><a:srgbClr val=\"00FF00\"/></a:fontRef></p:style></p:sp>");
  PptxShape s;
  std::memset(&s, 0, sizeof s);
  PptxView_ReadShapeProperties(&m.view, sp, &s, nullptr, nullptr, 0, pugi::xml_node());
  EXPECT_EQ(s.hasFrame, 1);
  EXPECT_DOUBLE_EQ(s.x, 96);
  EXPECT_DOUBLE_EQ(s.y, 48);
  EXPECT_DOUBLE_EQ(s.width, 192);
  EXPECT_DOUBLE_EQ(s.height, 96);
  EXPECT_FLOAT_EQ(s.rotation, 45);
  EXPECT_EQ(s.flipH, 1);  // "true" by the boolean rule
  EXPECT_EQ(s.flipV, 0);
  EXPECT_EQ(s.geometryKind, 1);
  EXPECT_STREQ(s.presetName, "roundRect");
  ASSERT_NE(s.geometryName, nullptr);
  // An explicit 0 has to stay distinct from -1, since 0 asks for square corners while -1 leaves
  // the preset its own value.
  EXPECT_EQ(s.adj[0], 0);
  EXPECT_EQ(s.adj[1], -1);
  EXPECT_EQ(s.fill.kind, 0);
  EXPECT_EQ(s.fill.color & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(s.line.width, 2);
  EXPECT_EQ(s.tailEnd, 1);
  EXPECT_EQ(s.headEnd, 2);
  EXPECT_EQ(s.hasShadow, 1);
  EXPECT_DOUBLE_EQ(s.shadowDistance, 10);
  EXPECT_DOUBLE_EQ(s.shadowDirection, 45);
  EXPECT_DOUBLE_EQ(s.shadowScaleX, 0.5);
  // The snippet gives sx but no sy, and a missing scale counts as 1, not 0.
  EXPECT_DOUBLE_EQ(s.shadowScaleY, 1);
  EXPECT_EQ(s.shadowColor & 0xFFFFFF, 0x00FF00u);
  // The fontRef says "minor", so the typeface comes from the theme's minor font, while the colour
  // comes from the reference itself.
  EXPECT_STREQ(s.styleTypeface, "Minor Face");
  EXPECT_EQ(s.styleTextColor & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(s.placeholder.typeCode, 9);
  // The shape owns geometryName until it is freed, and freeing also clears the pointer.
  PptxShape_Free(&s);
  EXPECT_EQ(s.geometryName, nullptr);

  // Hostile sizes and angles stay finite.
  const pugi::xml_node wild = m.Xml(
      "<p:sp><p:spPr><a:xfrm rot=\"-2147483648\"><a:off x=\"-1000000000000\" y=\"0\"/>"
      "<a:ext cx=\"1000000000000\" cy=\"-5\"/></a:xfrm></p:spPr></p:sp>");
  // This zeroing has to follow the free above: clearing a record that still held geometryName
  // would lose the only pointer to it. The offsets that follow are beyond 32 bits and the height
  // is negative, and neither may turn a coordinate into infinity or NaN.
  std::memset(&s, 0, sizeof s);
  PptxView_ReadShapeProperties(&m.view, wild, &s, nullptr, nullptr, 0, pugi::xml_node());
  EXPECT_TRUE(std::isfinite(s.rotation));
  EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.width));
  PptxShape_Free(&s);
}

TEST(PptxGeometry, CustomPathMapping) {
  Model m;
  Page page(120, 100);
  // The two points are the last segment's, not the path's first ones. In the first row the box is
  // 50 x 40 at (10,20), so path point (100,0) maps to (10 + 50, 20 + 0) = (60,20) and (100,100) to
  // (60,60). A line without a moveTo leaves the start at (0,0). An arcTo sets neither flag, and
  // for a curve the second point is its first control point, (50,0) becoming (35,20).
  struct Case {
    const char* path;
    vkdrw::PointD first, second;
    int32_t line, curve;
  } cases[] = {
      {"<a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"100\" y=\"0\"/>"
       "</a:lnTo><a:lnTo><a:pt x=\"100\" y=\"100\"/></a:lnTo><a:close/></a:path>",
       {60, 20}, {60, 60}, 1, 0},
      // No w and h, and w and h of 0: the box in EMU (50 px at 96 dpi = 476250).
      {"<a:path><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"476250\" y=\"381000\"/></a:lnTo></a:path>",
       {10, 20}, {60, 60}, 1, 0},
      {"<a:path w=\"0\" h=\"-4\"><a:lnTo><a:pt x=\"476250\" y=\"381000\"/></a:lnTo></a:path>", {0, 0}, {60, 60}, 1, 0},
      {"<a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:arcTo wR=\"5\" hR=\"5\"/>"
       "<a:close/></a:path>",
       {10, 20}, {0, 0}, 0, 0},
      {"<a:path w=\"100\" h=\"100\"><a:cubicBezTo><a:pt x=\"50\" y=\"0\"/><a:pt x=\"100\" y=\"50\"/></a:cubicBezTo>"
       "</a:path>",
       {0, 0}, {35, 20}, 0, 1},
  };
  for (const Case& c : cases) {
    PptxShape s = Box(10, 20, 50, 40);
    s.pointsFinal = 1;
    vkdrw::GraphicsPath* path = nullptr;
    ASSERT_EQ(page.engine->CreatePath(&path), VK_SUCCESS);
    vkdrw::PointD points[4] = {};
    // Started at -1 so that a 0 written by the reader can be told from a value it never touched.
    // The flags say whether such a segment was seen and do not count: the first row has two lnTo
    // and still expects 1.
    int32_t line = -1, curve = -1;
    EXPECT_EQ(PptxView_ReadCustomPath(&s, page.engine, m.Xml(c.path), path, points, 96, 96, &line, &curve), VK_SUCCESS)
        << c.path;
    page.engine->DisposeObject(path);
    EXPECT_DOUBLE_EQ(points[0].x, c.first.x) << c.path;
    EXPECT_DOUBLE_EQ(points[0].y, c.first.y) << c.path;
    EXPECT_DOUBLE_EQ(points[1].x, c.second.x) << c.path;
    EXPECT_DOUBLE_EQ(points[1].y, c.second.y) << c.path;
    EXPECT_EQ(line, c.line) << c.path;
    EXPECT_EQ(curve, c.curve) << c.path;
  }
}

TEST(PptxGeometry, PointFlipsAndRotation) {
  // The 90 degree row, traced: the box centre is (50,25), so the point lies at (0,-25) from it.
  // The angle is 90 x 3.142857 / 180 = 1.5714, with a sine just under 1 and a cosine of about
  // -0.0006. The result is (74.999995, 25.016), which truncates to (74,25). With an exact pi it
  // would be expected at 75, so a change to the constant or to the truncation shows up here.
  struct Case {
    float rotation;
    int32_t flipH, flipV;
    vkdrw::PointD in, out;
  } cases[] = {
      {0, 0, 0, {10.7, 20.9}, {10, 20}},        // truncated even untouched
      {0, 1, 0, {0, 0}, {100, 0}},              // box (0,0) 100 x 50: mirrored about x = 50
      {0, 0, 1, {10, 0}, {10, 50}},
      {180, 0, 0, {0, 0}, {99, 50}},            // the 3.142857 constant: just off the corner
      {90, 0, 0, {50, 0}, {74, 25}},
  };
  for (const Case& c : cases) {
    PptxShape s = Box(0, 0, 100, 50);
    s.rotation = c.rotation;
    s.flipH = c.flipH;
    s.flipV = c.flipV;
    vkdrw::PointD p = c.in;
    PptxView_FlipRotatePoints(&s, &p, 1);
    EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.rotation << " " << c.flipH << c.flipV;
    EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.rotation << " " << c.flipH << c.flipV;
  }
  PptxShape s = Box(0, 0, 100, 50);
  s.rotation = 90;
  double m[9];
  PptxView_RotationMatrix(&s, m, 50, 25);
  // The first matrix entry is the cosine of the angle, so it exposes the same constant.
  EXPECT_NEAR(m[0], -6.3e-4, 1e-4);  // not 0: the angle is 90 x 3.142857 / 180
  vkdrw::PointD wing{94, 3.5};
  PptxView_RotatePoint(&wing, 100, 0, 0);
  EXPECT_DOUBLE_EQ(wing.x, 94);
}

TEST(PptxConnector, TransformsOfShapesAndGroups) {
  Page page(10, 10);
  PptxShape s = Box(0, 0, 100, 50);
  // The return value says whether a transform was put on the engine. After a 1 it stays there
  // until it is reset, which is why the test calls ResetTransform between its steps.
  EXPECT_EQ(PptxView_TransformForShape(page.engine, &s, nullptr), 0);  // nothing to apply
  s.flipV = 1;
  EXPECT_EQ(PptxView_TransformForShape(page.engine, &s, nullptr), 1);
  vkdrw::Matrix matrix{};
  page.engine->GetTransform(&matrix);
  // A vertical flip about the middle of a box 50 high maps y to 50 - y, hence the scale of -1 and
  // the shift of 50.
  EXPECT_DOUBLE_EQ(matrix.m22, -1);
  EXPECT_DOUBLE_EQ(matrix.dy, 50);
  page.engine->ResetTransform();

  // A single flip of the surrounding group mirrors the plane and so reverses the sense of the
  // turn; two flips cancel out. For 45 degrees m12 is therefore plus or minus 0.7071.
  struct Case {
    int32_t groupFlipH, groupFlipV;
    double sine;  // sign of m12 after the turn
  } cases[] = {{0, 0, 1}, {1, 0, -1}, {0, 1, -1}, {1, 1, 1}};
  for (const Case& c : cases) {
    PptxShape r = Box(0, 0, 100, 50);
    r.rotation = 45;
    GroupXfrm group{1, 0, c.groupFlipH, c.groupFlipV};
    page.engine->ResetTransform();
    EXPECT_EQ(PptxView_TransformForShape(page.engine, &r, &group), 1);
    page.engine->GetTransform(&matrix);
    EXPECT_NEAR(matrix.m12, c.sine * std::sqrt(0.5), 1e-6) << c.groupFlipH << c.groupFlipV;
  }
  page.engine->ResetTransform();

  PptxShape up = Box(0, 0, 10, 10);
  up.geometryKind = 1;
  std::strcpy(up.presetName, "upArrow");
  up.rotation = 30;
  EXPECT_EQ(PptxView_TransformForShape(page.engine, &up, nullptr), 1);
  // The call rewrites the shape it is given: an up arrow becomes a left arrow turned by a further
  // 90 degrees, 30 + 90 = 120, which points the same way. Calling it again on the same shape would
  // start from these changed values.
  EXPECT_STREQ(up.presetName, "leftArrow");
  EXPECT_FLOAT_EQ(up.rotation, 120);
  page.engine->ResetTransform();

  Model m;
  EXPECT_EQ(PptxView_TransformForGroup(page.engine, m.Xml("<a:xfrm rot=\"5400000\"/>"), 5, 5), 1);
  page.engine->GetTransform(&matrix);
  // 5400000 is 90 degrees, and the tolerance of 1e-9 requires a precise pi here. The constant used
  // for shape points would give about -6.3e-4 and fail.
  EXPECT_NEAR(matrix.m11, 0, 1e-9);
  page.engine->ResetTransform();
  EXPECT_EQ(PptxView_TransformForGroup(page.engine, pugi::xml_node(), 5, 5), 0);

  int32_t kind = -1;
  // The element name is matched without regard to case. For a picture the call returns 0 and also
  // writes 0 over the 1 left in kind by the connector.
  EXPECT_EQ(PptxView_ShapeElementKind(m.Xml("<p:CXNSP/>"), &kind), 1);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(PptxView_ShapeElementKind(m.Xml("<p:pic/>"), &kind), 0);
  EXPECT_EQ(kind, 0);
}

// The darkest pixel nearest to a point, within a radius.
bool InkNear(Page& page, double x, double y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
      // Positions off the bitmap are skipped, so a point close to the edge can be tested with any
      // radius.
      if (px < 0 || py < 0 || px >= page.bitmap.Width || py >= page.bitmap.Height) continue;
      // Looks only at the lowest byte, which is red. Black ink on white brings it down, but pure
      // red ink keeps it at 255 and would not be found. The limit of 128 lets antialiased pixels
      // count once they are at least about half covered.
      if ((page.At(px, py) & 0xFF) < 128) return true;
    }
  return false;
}

TEST(PptxConnector, ArrowheadsOfLinesAndConnectors) {
  // Proportional to the resolution: shown below 150 dpi, two sizes between 150 and 299.
  EXPECT_DOUBLE_EQ(PptxView_ArrowheadLength(96, 0), 12.8);
  // Below 150 dpi the length is 20 x dpi / 150, so 96 gives 12.8. From 150 on it moves in steps:
  // 200 still gives 20, not 26.7.
  EXPECT_DOUBLE_EQ(PptxView_ArrowheadLength(150, 0), 20);
  EXPECT_DOUBLE_EQ(PptxView_ArrowheadLength(200, 1), 20);
  EXPECT_DOUBLE_EQ(PptxView_ArrowheadLength(300, 0), 40);

  // bentConnector3 (0,0)-(100,50): tail at (100,50) pointing right, head at (0,0) pointing left.
  struct Case {
    // Each wing ends 12.8 px from the tip, 0.436332 radians (25 degrees) off the line. The bent
    // connector arrives horizontally, which puts the wing at about (88.4, 44.6). The straight line
    // arrives at atan(50 / 100) = 0.4636, which puts it at about (92.0, 40.0). Both are relative
    // to the box, whose corner lies at (20,20) on the page.
    const char* preset;
    double tailWingX, tailWingY;  // a point on the tail's wing
  } cases[] = {{"bentConnector3", 100 - 12.8 * std::cos(0.436332), 50 - 12.8 * std::sin(0.436332)},
               {"line", 100 - 12.8 * std::cos(0.4636 + 0.436332), 50 - 12.8 * std::sin(0.4636 + 0.436332)}};
  for (const Case& c : cases) {
    Page page(140, 90);
    PptxShape s = Box(20, 20, 100, 50);
    std::strcpy(s.presetName, c.preset);
    // The two ends get different arrow types, so both kinds of head are drawn in one call.
    s.tailEnd = 1;
    s.headEnd = 2;
    s.line.color = kBlack;
    s.line.width = 1;
    EXPECT_EQ(PptxView_DrawLineEnds(page.engine, &s, 96), VK_SUCCESS);
    EXPECT_TRUE(InkNear(page, 120, 70, 2)) << c.preset;  // the tail's tip
    EXPECT_TRUE(InkNear(page, 20 + c.tailWingX, 20 + c.tailWingY, 2)) << c.preset;
    EXPECT_TRUE(InkNear(page, 20, 20, 2)) << c.preset;   // the head's tip
  }
  {
    // A filled triangle on a thick line ends at its tip: no mitre beyond it.
    Page page(80, 40);
    const PptxLine thick{0, 8, 0, kBlack};
    EXPECT_EQ(PptxView_DrawTriangleArrowhead(page.engine, &thick, 150, 0, 20, 60, 20), VK_SUCCESS);
    EXPECT_TRUE(InkNear(page, 59, 20, 1));
    // The tip is at x = 60. Columns 60 and 61 are left unchecked, and from 62 on the page has to
    // be untouched even though the line is 8 px thick.
    for (int x = 62; x < 80; ++x) EXPECT_EQ(page.At(x, 20), 0xFFFFFFu) << x;
  }
  Page page(10, 10);
  const PptxLine line{0, 1, 0, kBlack};
  // A NaN coordinate is refused with a format error. A line of zero length has no direction to
  // point in, yet counts as success.
  EXPECT_EQ(PptxView_DrawOpenArrowhead(page.engine, &line, 96, 0, NAN, 5, 5), VK_ERR_FORMAT);
  EXPECT_EQ(PptxView_DrawTriangleArrowhead(page.engine, &line, 96, 0, 0, 5, NAN), VK_ERR_FORMAT);
  EXPECT_EQ(PptxView_DrawOpenArrowhead(page.engine, &line, 96, 5, 5, 5, 5), VK_SUCCESS);  // zero length
}

TEST(PptxGeometry, PresetsCustomPathsAndShadows) {
  Model m;
  {
    // A roundRect with adj 0 is a plain rectangle: its corners are filled.
    Page page(60, 60);
    PptxShape s = Box(10, 10, 40, 40);
    s.geometryKind = 1;
    std::strcpy(s.presetName, "roundRect");
    s.adj[0] = 0;
    s.fill.kind = 0;
    s.fill.color = kRed;
    // Style 5 turns the outline off, so the pixels tested below can only come from the fill.
    s.line.dashStyle = 5;
    EXPECT_EQ(PptxView_DrawPresetGeometry(&m.view, page.engine, &s, pugi::xml_node()), VK_SUCCESS);
    EXPECT_EQ(page.At(11, 11), 0x0000FFu);
    s.adj[0] = -1;  // the preset's own corner
    Page rounded(60, 60);
    EXPECT_EQ(PptxView_DrawPresetGeometry(&m.view, rounded.engine, &s, pugi::xml_node()), VK_SUCCESS);
    // Pixel (11,11) lies just inside the box corner at (10,10): the square version covers it, the
    // rounded one leaves it white. The centre is checked too, so that an empty drawing cannot
    // pass.
    EXPECT_EQ(rounded.At(11, 11), 0xFFFFFFu);
    EXPECT_EQ(rounded.At(30, 30), 0x0000FFu);
  }
  {
    // An unblurred shadow lies dist along dir; a blurred one is not drawn.
    Page page(100, 100);
    PptxShape s = Box(10, 10, 30, 30);
    s.geometryKind = 1;
    std::strcpy(s.presetName, "rect");
    s.fill.kind = 0;
    s.fill.color = kRed;
    s.line.dashStyle = 5;
    s.hasShadow = 1;
    s.shadowColor = kGreen;
    // The shadow is the box moved 20 px to the right, covering x from 30 to 60. Pixel (55,25) is
    // therefore outside the shape, which ends at 40, and shows only shadow.
    s.shadowDistance = 20;
    s.shadowDirection = 0;
    EXPECT_EQ(PptxView_DrawPresetGeometry(&m.view, page.engine, &s, pugi::xml_node()), VK_SUCCESS);
    EXPECT_EQ(page.At(55, 25), 0x00FF00u);
    EXPECT_EQ(page.At(25, 25), 0x0000FFu);
    Page blurred(100, 100);
    s.shadowBlur = 4;
    EXPECT_EQ(PptxView_DrawPresetGeometry(&m.view, blurred.engine, &s, pugi::xml_node()), VK_SUCCESS);
    EXPECT_EQ(blurred.Count(0x00FF00u), 0);
  }
  {
    // A filled custom triangle with a tail arrow at its last line.
    Page page(100, 100);
    PptxShape s = Box(10, 10, 80, 80);
    s.fill.kind = 0;
    s.fill.color = kRed;
    s.line.color = kBlack;
    s.pointsFinal = 1;
    // The 8 x 8 path fills the 80 x 80 box, so its corners land at (10,90), (90,90) and (10,10).
    // The filled half is below the diagonal: (20,80) is inside it and (80,20) is outside.
    const pugi::xml_node sp = m.Xml(
        "<p:sp><p:spPr><a:custGeom><a:pathLst><a:path w=\"8\" h=\"8\"><a:moveTo><a:pt x=\"0\" y=\"8\"/></a:moveTo>"
        "<a:lnTo><a:pt x=\"8\" y=\"8\"/></a:lnTo><a:lnTo><a:pt x=\"0\" y=\"0\"/></a:lnTo><a:close/></a:path>"
        "</a:pathLst></a:custGeom><a:ln><a:tailEnd type=\"arrow\"/></a:ln></p:spPr></p:sp>");
    EXPECT_EQ(PptxView_DrawCustGeom(&m.view, page.engine, &s, sp), VK_SUCCESS);
    EXPECT_EQ(page.At(20, 80), 0x0000FFu);
    EXPECT_EQ(page.At(80, 20), 0xFFFFFFu);
    // No custGeom: nothing drawn, no error.
    EXPECT_EQ(PptxView_DrawCustGeom(&m.view, page.engine, &s, m.Xml("<p:sp><p:spPr/></p:sp>")), VK_SUCCESS);
  }
  {
    Page page(60, 60);
    PptxShape s = Box(10, 10, 40, 40);
    s.fill.kind = 0;
    s.fill.color = kGreen;
    s.line.dashStyle = 5;
    EXPECT_EQ(PptxView_DrawShapeBox(&m.view, page.engine, pugi::xml_node(), &s), VK_SUCCESS);
    EXPECT_EQ(page.At(30, 30), 0x00FF00u);
    EXPECT_EQ(page.At(5, 5), 0xFFFFFFu);
  }
}

// Owns a small bitmap of 24 bits per pixel filled with one colour, from construction until the
// destructor frees it.
struct Image {
  BITMAPHANDLE bitmap{};
  explicit Image(uint32_t fill, int32_t w = 8, int32_t h = 8) {
    EXPECT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24, 1, nullptr, 1, nullptr, 0),
              VK_SUCCESS);
    V_FillBitmap(&bitmap, fill);
  }
  ~Image() { V_FreeBitmap(&bitmap); }
  // The library call takes the row before the column, so x and y change places here. The mask
  // drops the top byte, leaving 0x00BBGGRR.
  uint32_t At(int32_t x, int32_t y) { return static_cast<uint32_t>(V_GetPixelColor(&bitmap, y, x)) & 0xFFFFFF; }
};

TEST(PptxPicture, EffectsOfTheBlip) {
  Model m;
  // Both start at 7 to show that an attribute which is absent is written as 0 and not left alone.
  // Values are divided by 100, so 20000 (20%) becomes 200, and the result is held at 1000. With
  // neither attribute the call returns false.
  int32_t contrast = 7, brightness = 7;
  EXPECT_TRUE(PptxView_LumValues(m.Xml("<a:lum bright=\"20000\"/>"), &contrast, &brightness));
  EXPECT_EQ(contrast, 0);
  EXPECT_EQ(brightness, 200);
  EXPECT_TRUE(PptxView_LumValues(m.Xml("<a:lum contrast=\"-40000\"/>"), &contrast, &brightness));
  EXPECT_EQ(contrast, -400);
  EXPECT_EQ(brightness, 0);
  EXPECT_FALSE(PptxView_LumValues(m.Xml("<a:lum/>"), &contrast, &brightness));
  EXPECT_TRUE(PptxView_LumValues(m.Xml("<a:lum bright=\"2147483647\"/>"), &contrast, &brightness));
  EXPECT_EQ(brightness, 1000);

  // The duotone row runs from black to blue: grey 0x80 sits halfway, so blue becomes 0x80 and the
  // result is 0x800000. A clrChange without a clrTo changes nothing.
  struct Case {
    const char* blip;
    uint32_t want;  // 0x00BBGGRR of the grey input 0x808080
  } cases[] = {
      {"<a:duotone><a:srgbClr val=\"FF0000\"/></a:duotone>", 0x808080},  // one colour: unchanged
      {"<a:duotone><a:srgbClr val=\"000000\"/><a:srgbClr val=\"0000FF\"/></a:duotone>", 0x800000},
      {"<a:clrChange><a:clrFrom><a:srgbClr val=\"808080\"/></a:clrFrom></a:clrChange>", 0x808080},
      {"<a:clrChange useA=\"0\"><a:clrFrom><a:srgbClr val=\"808080\"/></a:clrFrom>"
       "<a:clrTo><a:srgbClr val=\"00FF00\"/></a:clrTo></a:clrChange>",
       0x00FF00},
      {"<a:grayscl/>", 0x808080},
      {"<a:biLevel/>", 0x000000},
  };
  for (const Case& c : cases) {
    // The effects are applied to the bitmap in place, so each case needs a fresh one.
    Image image(0x808080);
    const pugi::xml_node pic = m.Xml(std::string("<p:pic><p:blipFill><a:blip r:embed=\"x\">") + c.blip +
                                     "</a:blip></p:blipFill></p:pic>");
    EXPECT_EQ(PptxView_ApplyPictureEffects(pic, &image.bitmap, &m.view), VK_SUCCESS) << c.blip;
    const uint32_t got = image.At(3, 3);
    // Mid-grey sits close to the threshold between black and white, so either result is accepted
    // here and the value in the table is not used.
    if (std::strstr(c.blip, "biLevel")) EXPECT_TRUE(got == 0 || got == 0xFFFFFF) << c.blip;
    else EXPECT_EQ(got, c.want) << c.blip;
  }
}

TEST(PptxPicture, CropsAndFrames) {
  Model m;
  // Crops are shares of the image in 100000ths or in percent. With l and r of 25000 on a width of
  // 100 the kept part starts at 25 and is 100 - 25 - 25 = 50 wide. When the two sides add up to
  // the whole width or more, the call returns false and its outputs are not compared.
  struct Case {
    const char* rect;
    bool kept;
    int32_t left, top, width, height;
  } cases[] = {
      {"<a:srcRect l=\"25000\" r=\"25000\"/>", true, 25, 0, 50, 100},
      {"<a:srcRect t=\"10%\" b=\"20%\"/>", true, 0, 10, 100, 70},
      {"<a:srcRect l=\"-20000\" t=\"-50000\"/>", true, 0, 0, 100, 100},  // clamped to the image
      {"<a:srcRect l=\"60000\" r=\"40000\"/>", false, 0, 0, 0, 0},        // nothing left
      {"<a:srcRect l=\"90000\" r=\"90000\"/>", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t l = -1, t = -1, w = -1, h = -1;
    EXPECT_EQ(PptxView_CropRect(m.Xml(c.rect), 100, 100, 0, &l, &t, &w, &h), c.kept) << c.rect;
    if (!c.kept) continue;
    EXPECT_EQ(l, c.left) << c.rect;
    EXPECT_EQ(t, c.top) << c.rect;
    EXPECT_EQ(w, c.width) << c.rect;
    EXPECT_EQ(h, c.height) << c.rect;
  }
  int32_t l, t, w, h;
  // The assertion stops the test if the crop fails, so the uninitialised variables are not read in
  // that case.
  ASSERT_TRUE(PptxView_CropRect(m.Xml("<a:srcRect t=\"10%\" b=\"20%\"/>"), 100, 100, 1, &l, &t, &w, &h));
  EXPECT_EQ(t, 20);  // bottom-up rows: counted from the other end

  // The box is left, top, width and height in pixels. Without an xfrm, a fillRect gives a picture
  // of 0.6 x 960 = 576 by 0.6 x 720 = 432, centred across the slide at (960 - 576) / 2 = 192,
  // while an empty stretch covers the slide. With an xfrm the EMU values are divided by 9525, so
  // 457200 becomes 48.
  struct Frame {
    const char* pic;
    double box[4];
  } frames[] = {
      {"<p:pic><p:blipFill><a:blip/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr/></p:pic>",
       {192, 64, 576, 432}},
      {"<p:pic><p:blipFill><a:blip/><a:stretch/></p:blipFill></p:pic>", {0, 0, 960, 720}},
      {"<p:pic><p:blipFill><a:blip/></p:blipFill><p:spPr><a:xfrm><a:off x=\"914400\" y=\"0\"/>"
       "<a:ext cx=\"457200\" cy=\"914400\"/></a:xfrm></p:spPr></p:pic>",
       {96, 0, 48, 96}},
  };
  for (const Frame& f : frames) {
    double box[4], centre[2];
    PptxView_PictureFrame(&m.view, m.Xml(f.pic), nullptr, nullptr, 0, box, centre);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(box[i], f.box[i]) << f.pic << " " << i;
  }
}

TEST(PptxPicture, HiddenOrWithoutBlipIsNotDrawn) {
  Model m;
  Page page(10, 10);
  EXPECT_EQ(PptxView_DrawPicture(&m.view, page.engine,
                                 m.Xml("<p:pic><p:nvPicPr><p:cNvPr hidden=\"true\"/></p:nvPicPr><p:blipFill>"
                                       "<a:blip r:embed=\"rId1\"/></p:blipFill></p:pic>"),
                                 nullptr, nullptr, 0),
            VK_SUCCESS);
  EXPECT_EQ(PptxView_DrawPicture(&m.view, page.engine, m.Xml("<p:pic><p:blipFill/></p:pic>"), nullptr, nullptr, 0),
            VK_SUCCESS);
  // All 10 x 10 pixels are still white, which shows that the successes above come from skipping
  // the picture. The count is taken before the VML call, which is checked only for its status.
  EXPECT_EQ(page.Count(0xFFFFFF), 100);
  EXPECT_EQ(PptxView_DrawVmlFallback(&m.view, page.engine, "_x0000_s1025", nullptr), VK_SUCCESS);
}

}  // namespace
