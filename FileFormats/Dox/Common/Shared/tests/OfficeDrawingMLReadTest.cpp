// DrawingML records read from XML: fills, lines, effects and name maps,
// shapes with their style references, geometry, groups, and hostile input.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "OfficeDrawingML.h"
#include "vkkrn_memory.h"

namespace {

// The kind passed to V_ResourceCount. Tests take the count before reading and expect the same
// count after freeing, so an array left behind shows as a difference.
constexpr int kArrayKind = 5;

// Holds the documents together with the graphic read from them. The resource count is taken while
// members are initialised, before Read can allocate, and the destructor body frees the graphic
// while both documents still exist.
struct ReadGraphicFixture {
  pugi::xml_document doc;
  pugi::xml_document theme;
  OfficeDmlGraphic graphic{};
  int64_t resourcesBefore = V_ResourceCount(kArrayKind);

  ReadGraphicFixture() {
    std::strcpy(graphic.shapePrefix, "wps");
    std::strcpy(graphic.groupPrefix, "wpg");
    std::strcpy(graphic.canvasPrefix, "wpc");
    std::strcpy(graphic.contentPrefix, "w");
    std::strcpy(graphic.minorFont, "Minor Sans");
    std::strcpy(graphic.majorFont, "Major Serif");
  }
  // Parses into the fixture's own documents, so the nodes stay valid after the call. Without a
  // theme the reader gets a null node. Prefixes need no namespace declarations, because pugixml
  // treats them as part of the name. Parse failures use EXPECT, since ASSERT cannot return from a
  // function with a value.
  int32_t Read(const std::string& xml, const char* themeXml = nullptr) {
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    pugi::xml_node elements;
    if (themeXml != nullptr) {
      EXPECT_TRUE(theme.load_string(themeXml));
      elements = theme.first_child();
    }
    return OfficeDrawingML_ReadGraphic(&graphic, doc.first_child(), elements);
  }
  // Runs the release checks for each test that uses the fixture, also after a refused read, where
  // a partly built tree has to be given back.
  ~ReadGraphicFixture() {
    OfficeDrawingML_FreeGraphic(&graphic);
    OfficeDrawingML_FreeGraphic(&graphic);  // a second release does nothing
    EXPECT_EQ(V_ResourceCount(kArrayKind), resourcesBefore);
  }
};

const char* const kTheme =
    "<a:themeElements><a:clrScheme><a:accent1><a:srgbClr val='4F81BD'/></a:accent1></a:clrScheme>"
    "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val='phClr'/></a:solidFill>"
    "<a:noFill/><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln w='9525'><a:solidFill><a:schemeClr val='phClr'/></a:solidFill></a:ln>"
    "<a:ln w='25400'/></a:lnStyleLst>"
    "<a:effectStyleLst><a:effectStyle><a:effectLst><a:glow rad='5'/></a:effectLst></a:effectStyle>"
    "</a:effectStyleLst>"
    "<a:bgFillStyleLst><a:noFill/><a:solidFill><a:srgbClr val='0000FF'/></a:solidFill></a:bgFillStyleLst>"
    "</a:fmtScheme></a:themeElements>";

// Colours come back as 0xAABBGGRR, so FF0000 in the XML reads as 0xFF0000FF. A stop without a
// position gets 0 and keeps its place in the list.
TEST(OfficeDrawingMLRead, GradientStopsAndPictureFill) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<r><a:gradFill rotWithShape='1' flip='xy'><a:gsLst><a:gs pos='0'><a:srgbClr val='FF0000'/></a:gs>"
      "<a:gs><a:srgbClr val='00FF00'/></a:gs><a:gs pos='100000'/></a:gsLst><a:lin ang='5400000' scaled='1'/>"
      "</a:gradFill>"
      "<a:blipFill><a:blip r:embed='rId7'><a:lum bright='20000' contrast='-10000'/>"
      "<a:duotone><a:srgbClr val='000000'/><a:prstClr val='white'/></a:duotone></a:blip>"
      "<a:srcRect l='25000'/><a:stretch><a:fillRect l='5'/></a:stretch><a:tile sx='50000'/></a:blipFill></r>"));
  const int64_t before = V_ResourceCount(kArrayKind);
  OfficeDmlFill gradient{};
  ASSERT_EQ(OfficeDrawingML_ReadFill(doc.child("r").child("a:gradFill"), &gradient, nullptr, 0, 0), 1);
  ASSERT_EQ(gradient.kind, kOfficeDmlFillGradient);
  ASSERT_EQ(gradient.gradient->stopCount, 3);
  EXPECT_EQ(gradient.gradient->stops[0].color, 0xFF0000FFu);
  EXPECT_EQ(gradient.gradient->stops[1].position, 0);
  EXPECT_EQ(gradient.gradient->stops[1].color, 0xFF00FF00u);
  EXPECT_EQ(gradient.gradient->stops[2].color, 0xFFFFFFFFu);  // no colour: white
  // DrawingML counts angles in 60000ths of a degree, so 5400000 is 90 degrees.
  EXPECT_EQ(gradient.gradient->angle, 5400000);
  EXPECT_EQ(gradient.gradient->flip, kOfficeDmlFlipXY);
  EXPECT_EQ(gradient.gradient->scaled, 1);

  OfficeDmlFill picture{};
  ASSERT_EQ(OfficeDrawingML_ReadFill(doc.child("r").child("a:blipFill"), &picture, nullptr, 0, 0), 1);
  // This points into the fill itself, so all checks through it come before FreeFill. Crop,
  // brightness and contrast are scaled from 100000ths, 25000 becoming 0.25, while fillRect keeps
  // its raw value 5.
  const OfficeDmlBlipFill* b = picture.picture;
  EXPECT_STREQ(b->embedId, "rId7");
  EXPECT_EQ(b->stretch, 1);
  EXPECT_EQ(b->tile, 0);  // both: a stretch
  EXPECT_EQ(b->fillRect[0], 5);
  EXPECT_DOUBLE_EQ(b->brightness, 0.2);
  EXPECT_DOUBLE_EQ(b->contrast, -0.1);
  EXPECT_EQ(b->duotone1, 0xFF000000u);
  EXPECT_EQ(b->duotone2, 0xFFFFFFFFu);
  EXPECT_DOUBLE_EQ(b->sourceRect[0], 0.25);
  OfficeDrawingML_FreeFill(&gradient);
  OfficeDrawingML_FreeFill(&picture);
  // Freeing also clears the pointer, which is what lets a second release do nothing.
  EXPECT_EQ(gradient.gradient, nullptr);
  EXPECT_EQ(V_ResourceCount(kArrayKind), before);
}

// The first line mixes full and partial children to pin down the defaults; the second shows what a
// line does with a fill kind it does not take.
TEST(OfficeDrawingMLRead, LinesEndsAndDashes) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<r><a:ln w='12700' cap='rnd' algn='in'><a:pattFill prst='vert'/><a:prstDash/>"
      "<a:headEnd w='lg' len='sm'/><a:tailEnd type='triangle' w='sm'/>"
      "<a:custDash><a:ds d='400000' sp='300000'/><a:ds d='100000' sp='300000'/></a:custDash></a:ln>"
      "<a:ln><a:blipFill/><a:prstDash val='sysDot'/></a:ln></r>"));
  OfficeDmlLine line{};
  ASSERT_EQ(OfficeDrawingML_ReadLine(doc.child("r").first_child(), &line, nullptr, 0), 1);
  EXPECT_EQ(line.width, 12700);
  EXPECT_EQ(line.cap, 1);
  EXPECT_EQ(line.alignment, 1);
  EXPECT_EQ(line.fill.kind, kOfficeDmlFillPattern);
  EXPECT_EQ(OfficeDrawingML_PatternHatchStyle(line.fill.pattern->preset), 1);
  // A dash element without a val still counts as present and takes index 0, so the flag is needed
  // to tell it from a line with no preset dash at all.
  EXPECT_EQ(line.hasPresetDash, 1);
  EXPECT_EQ(line.presetDash, 0);
  EXPECT_EQ(line.head.present, 0);  // sizes without a type
  EXPECT_EQ(line.tail.present, 1);
  EXPECT_EQ(line.tail.type, kOfficeDmlEndTriangle);
  EXPECT_EQ(line.tail.width, kOfficeDmlEndSmall);
  ASSERT_EQ(line.dashCount, 2);
  // Custom dashes are scaled from 100000ths to multiples of the line width: 400000 becomes 4 and
  // 300000 becomes 3.
  EXPECT_DOUBLE_EQ(line.dashStops[0].dash, 4);
  EXPECT_DOUBLE_EQ(line.dashStops[1].space, 3);
  OfficeDmlLine second{};
  ASSERT_EQ(OfficeDrawingML_ReadLine(doc.child("r").last_child(), &second, nullptr, 0), 1);
  EXPECT_EQ(second.fill.present, 0);  // a picture fill is no line fill
  // Two maps are chained here: sysDot has index 10 in the preset list, and index 10 maps to pen
  // style 2.
  EXPECT_EQ(second.presetDash, 10);
  EXPECT_EQ(OfficeDrawingML_DashPenStyle(second.presetDash), 2);
  OfficeDrawingML_FreeLine(&line);
  OfficeDrawingML_FreeLine(&second);
}

// Names go through function pointers so that one loop covers all the maps. An unknown name gets a
// default instead of an error: the pattern "bogus" gives 0, the same as "cross", and the line end
// "x" gives 2. The preset shadows follow text order, so shdw10 (1) comes before shdw2 (11) and
// shdw9 is at 19.
TEST(OfficeDrawingMLRead, NameMaps) {
  struct MapCase {
    int32_t (*map)(const char*);
    const char* name;
    int32_t expected;
  };
  const MapCase cases[] = {
      {OfficeDrawingML_PatternIndex, "cross", 0},        {OfficeDrawingML_PatternIndex, "zigZag", 53},
      {OfficeDrawingML_PatternIndex, "pct5", 32},        {OfficeDrawingML_PatternIndex, "bogus", 0},
      {OfficeDrawingML_PresetDashIndex, "lgDashDotDot", 5}, {OfficeDrawingML_LineCap, "flat", 2},
      {OfficeDrawingML_LineEndType, "stealth", 4},       {OfficeDrawingML_LineEndType, "x", 2},
      {OfficeDrawingML_LineEndWidth, "lg", 1},           {OfficeDrawingML_TileFlip, "y", 3},
      {OfficeDrawingML_RectAlignment, "tr", 8},          {OfficeDrawingML_BlendMode, "screen", 4},
      {OfficeDrawingML_PresetShadowIndex, "shdw2", 11},  {OfficeDrawingML_PresetShadowIndex, "shdw10", 1},
      {OfficeDrawingML_PresetShadowIndex, "shdw9", 19},  {OfficeDrawingML_PenAlignment, "in", 1},
  };
  for (const MapCase& c : cases) EXPECT_EQ(c.map(c.name), c.expected) << c.name;
  // A pattern index is not itself a hatch style; it has to pass through PatternHatchStyle. Here
  // wave ends at style 0 and diagCross at 5.
  EXPECT_EQ(OfficeDrawingML_PatternHatchStyle(OfficeDrawingML_PatternIndex("wave")), 0);
  EXPECT_EQ(OfficeDrawingML_PatternHatchStyle(OfficeDrawingML_PatternIndex("diagCross")), 5);
  EXPECT_EQ(OfficeDrawingML_DashPenStyle(5), 4);
  EXPECT_EQ(OfficeDrawingML_DashPenStyle(11), 0);
}

// Effects named in the list are allocated one by one, and those not named stay null, as glow does
// here. Code that uses them has to test each pointer.
TEST(OfficeDrawingMLRead, EffectList) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<a:effectLst><a:outerShdw blurRad='40000' dist='23000' dir='5400000' algn='ctr' rotWithShape='0'>"
      "<a:srgbClr val='000000'><a:alpha val='35000'/></a:srgbClr></a:outerShdw>"
      "<a:prstShdw prst='shdw2'/><a:softEdge rad='7'/><a:fillOverlay blend='mult'><a:solidFill/></a:fillOverlay>"
      "</a:effectLst>"));
  OfficeDmlEffects e{};
  ASSERT_EQ(OfficeDrawingML_ReadEffectList(doc.first_child(), &e, nullptr, 0), 1);
  EXPECT_EQ(e.present, 1);
  ASSERT_NE(e.outerShadow, nullptr);
  EXPECT_EQ(e.outerShadow->blurRadius, 40000);
  EXPECT_EQ(e.outerShadow->alignment, 3);
  // The alpha of 35000 is 35 percent: 255 * 0.35 is 89.25, cut to 89 or 0x59, and it lands in the
  // top byte.
  EXPECT_EQ(e.outerShadow->color, 0x59000000u);
  EXPECT_EQ(e.presetShadow->preset, 11);
  EXPECT_EQ(e.softEdge->radius, 7);
  EXPECT_EQ(e.fillOverlay->blend, 2);
  // An empty solidFill still sets the kind to solid.
  EXPECT_EQ(e.fillOverlay->fill.kind, kOfficeDmlFillSolid);
  EXPECT_EQ(e.glow, nullptr);
  OfficeDrawingML_FreeEffects(&e);
  EXPECT_EQ(e.outerShadow, nullptr);
}

// Each reference in the style picks a theme entry by a 1-based index and supplies the colour that
// replaces phClr in it. The results go into the separate style fields, not into the shape's own
// fill and line.
TEST(OfficeDrawingMLRead, StyleReferencesThroughTheTheme) {
  ReadGraphicFixture f;
  ASSERT_EQ(f.Read("<wps:wsp><wps:spPr><a:xfrm><a:off x='1' y='2'/><a:ext cx='914400' cy='457200'/></a:xfrm>"
                   "<a:prstGeom prst='roundRect'><a:avLst><a:gd name='adj' fmla='val 30000'/></a:avLst></a:prstGeom></wps:spPr>"
                   "<wps:style><a:lnRef idx='1'><a:srgbClr val='FF0000'/></a:lnRef>"
                   "<a:fillRef idx='1'><a:schemeClr val='accent1'/></a:fillRef>"
                   "<a:effectRef idx='1'><a:srgbClr val='00FF00'/></a:effectRef>"
                   "<a:fontRef idx='minor'><a:schemeClr val='accent1'/></a:fontRef></wps:style>"
                   "<wps:bodyPr/></wps:wsp>",
                   kTheme),
            1);
  const OfficeDmlShape* s = f.graphic.shape;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->geometryKind, kOfficeDmlGeomPreset);
  EXPECT_STREQ(s->presetGeometry->name, "roundRect");
  EXPECT_STREQ(s->presetGeometry->adjusts[0].name, "adj");
  EXPECT_EQ(s->presetGeometry->adjusts[0].value, 30000);
  EXPECT_EQ(s->xfrm.cx, 914400);
  EXPECT_EQ(s->styleLine.present, 1);
  EXPECT_EQ(s->styleLine.width, 9525);
  EXPECT_EQ(*s->styleLine.fill.solid, 0xFF0000FFu);  // phClr: the reference colour
  // The fill reference names accent1, which is 4F81BD in the theme's scheme; with the bytes turned
  // round that is 0xFFBD814F. The font reference gives the text the same colour.
  EXPECT_EQ(*s->styleFill.solid, 0xFFBD814Fu);
  EXPECT_EQ(s->styleEffects.glow->radius, 5);
  EXPECT_STREQ(s->styleFont, "Minor Sans");
  EXPECT_EQ(s->textColor, 0xFFBD814Fu);
  // The bodyPr is present but has no attributes, so the default insets apply: 91440 EMU (a tenth
  // of an inch) at the sides and half of that at the top.
  EXPECT_EQ(s->body.leftInset, 91440);
  EXPECT_EQ(s->body.topInset, 45720);
}

// The fill colour is compared only when hasFill is set, so it is 0 in the other rows.
struct StyleIndexCase {
  const char* style;
  bool hasFill, hasLine;
  uint32_t fill;
};

// Index 0 and index 1000 both mean no fill. Values above 1000 count into the background list: 1002
// is its second entry, blue, read as 0xFFFF0000. Line index 3 is past the theme's two lines and
// gives no line. Line index 2 is present even though that line has no fill of its own.
TEST(OfficeDrawingMLRead, StyleIndexes) {
  const StyleIndexCase cases[] = {
      {"<a:fillRef idx='1000'/>", false, false, 0},
      {"<a:fillRef idx='1002'/>", true, false, 0xFFFF0000u},
      {"<a:fillRef idx='3'/>", true, false, 0xFF00FF00u},
      {"<a:fillRef idx='0'/>", false, false, 0},
      {"<a:lnRef idx='3'/>", false, false, 0},
      {"<a:lnRef idx='2'/>", false, true, 0},
  };
  for (const StyleIndexCase& c : cases) {
    ReadGraphicFixture f;
    ASSERT_EQ(f.Read(std::string("<wps:wsp><wps:style>") + c.style +
                         "<a:fontRef idx='none'/></wps:style></wps:wsp>",
                     kTheme),
              1);
    const OfficeDmlShape* s = f.graphic.shape;
    EXPECT_EQ(s->styleFill.present == 1, c.hasFill) << c.style;
    EXPECT_EQ(s->styleLine.present == 1, c.hasLine) << c.style;
    if (c.hasFill) {
      EXPECT_EQ(*s->styleFill.solid, c.fill) << c.style;
    }
    // The font index "none" leaves the name empty and does not fall back to the minor font.
    EXPECT_STREQ(s->styleFont, "");
  }
}

// The shape prefix has to match the element's prefix, so it is changed to "pic" before reading. A
// picture's preset geometry is stored in its fill, and the shape's own geometry pointer stays
// null.
TEST(OfficeDrawingMLRead, PicturesKeepTheirGeometryInTheFill) {
  ReadGraphicFixture f;
  std::strcpy(f.graphic.shapePrefix, "pic");
  ASSERT_EQ(f.Read("<pic:pic><pic:blipFill><a:blip r:embed='rId1'/><a:stretch/></pic:blipFill>"
                   "<pic:spPr><a:prstGeom prst='ellipse'/></pic:spPr></pic:pic>"),
            1);
  const OfficeDmlShape* s = f.graphic.shape;
  EXPECT_EQ(s->geometryKind, kOfficeDmlGeomPicture);
  EXPECT_EQ(s->presetGeometry, nullptr);
  ASSERT_NE(s->pictureFill->presetGeometry, nullptr);
  EXPECT_STREQ(s->pictureFill->presetGeometry->name, "ellipse");
  EXPECT_EQ(s->body.leftInset, 0);  // no bodyPr
}

// A graphic of another kind reads with status 1 but leaves nothing to draw. The status alone
// therefore does not say that a shape exists; callers check shape and isGroup.
TEST(OfficeDrawingMLRead, OtherGraphicsReadNothing) {
  ReadGraphicFixture f;
  EXPECT_EQ(f.Read("<c:chart/>"), 1);
  EXPECT_EQ(f.graphic.shape, nullptr);
  EXPECT_EQ(f.graphic.isGroup, 0);
}

TEST(OfficeDrawingMLRead, CustomGeometryPathsAndGuides) {
  ReadGraphicFixture f;
  ASSERT_EQ(f.Read("<wps:wsp><wps:spPr><a:xfrm><a:ext cx='1000' cy='2000'/></a:xfrm><a:custGeom>"
                   "<a:avLst/><a:gdLst><a:gd name='half' fmla='*/ w 1 2'/><a:gd name='bad' fmla='*/ w 1 0'/>"
                   "<a:gd name='q' fmla='+- half 0 0'/></a:gdLst><a:rect l='0' t='0' r='half' b='h'/>"
                   "<a:pathLst><a:path fill='none'><a:moveTo><a:pt x='0' y='0'/></a:moveTo>"
                   "<a:lnTo><a:pt x='q' y='bad'/></a:lnTo><a:bogus/></a:path>"
                   "<a:path fill='darkenLess' w='10' h='20'><a:arcTo wR='5' hR='5' stAng='0' swAng='5400000'/>"
                   "<a:close/></a:path></a:pathLst></a:custGeom></wps:spPr></wps:wsp>"),
            1);
  const OfficeDmlCustomGeometry* g = f.graphic.shape->customGeometry;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(f.graphic.shape->geometryKind, kOfficeDmlGeomCustom);
  ASSERT_EQ(g->guideCount, 3);
  EXPECT_DOUBLE_EQ(g->guides[0].value, 500);
  // The value itself is left open; what counts is that it is finite, because the path uses this
  // guide as a coordinate further down.
  EXPECT_TRUE(std::isfinite(g->guides[1].value));  // a division by zero
  EXPECT_EQ(g->textRect[2], 500);
  EXPECT_EQ(g->textRect[3], 2000);
  ASSERT_EQ(g->pathCount, 2);
  EXPECT_EQ(g->paths[0].filled, 0);
  EXPECT_EQ(g->paths[0].fillMode, 1);
  // A path without w and h takes the shape's extent as its coordinate space, so its points map one
  // to one. The second path has its own 10 x 20 space.
  EXPECT_DOUBLE_EQ(g->paths[0].w, 1000);  // the shape's extent
  EXPECT_DOUBLE_EQ(g->paths[0].h, 2000);
  ASSERT_EQ(g->paths[0].commandCount, 3);
  EXPECT_DOUBLE_EQ(g->paths[0].commands[1].points[0][0], 500);
  EXPECT_TRUE(std::isfinite(g->paths[0].commands[1].points[0][1]));
  // An unknown command keeps its place as kOfficeDmlCmdNone, which is why the count is 3. Code
  // walking the commands has to accept that kind.
  EXPECT_EQ(g->paths[0].commands[2].kind, kOfficeDmlCmdNone);
  EXPECT_EQ(g->paths[1].filled, 1);
  EXPECT_EQ(g->paths[1].fillMode, 3);
  EXPECT_EQ(g->paths[1].commands[0].sweepAngle, 5400000);
  EXPECT_EQ(g->paths[1].commands[1].kind, kOfficeDmlCmdClose);
}

// A group's scale is its extent divided by its child extent: 2000 / 1000 is 2. A child extent of 0
// gives a scale of 0 instead of a division by zero. Unknown children are left out of childCount,
// and a nested group without a transform hands the outer scale on to its shapes.
TEST(OfficeDrawingMLRead, GroupScalesAndNesting) {
  ReadGraphicFixture f;
  ASSERT_EQ(f.Read("<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='2000' cy='1000'/>"
                   "<a:chOff x='0' y='0'/><a:chExt cx='1000' cy='0'/></a:xfrm></wpg:grpSpPr>"
                   "<wps:wsp/><wpg:grpSp><wps:wsp/></wpg:grpSp><w:other/></wpg:wgp>"),
            1);
  const OfficeDmlGroup* g = f.graphic.group;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(f.graphic.isGroup, 1);
  EXPECT_DOUBLE_EQ(g->scaleX, 2.0);
  EXPECT_DOUBLE_EQ(g->scaleY, 0.0);
  ASSERT_EQ(g->childCount, 2);
  EXPECT_DOUBLE_EQ(g->children[0].shape->groupScaleX, 2.0);
  ASSERT_NE(g->children[1].group, nullptr);
  EXPECT_DOUBLE_EQ(g->children[1].group->children[0].shape->groupScaleX, 2.0);
}

// 10000 nested groups are refused with -9, while 60 inside the outer one are accepted, so the
// limit lies somewhere between. Lowering it below that would reject the second document.
TEST(OfficeDrawingMLRead, DeepNestingIsRefused) {
  std::string xml = "<wpg:wgp>";
  for (int i = 0; i < 10000; ++i) xml += "<wpg:grpSp>";
  xml += "<wps:wsp/>";
  for (int i = 0; i < 10000; ++i) xml += "</wpg:grpSp>";
  xml += "</wpg:wgp>";
  ReadGraphicFixture f;
  EXPECT_EQ(f.Read(xml), -9);
  // Freed by hand here and twice more in the destructor, so a refused read also has to leave the
  // graphic in a state that can be released repeatedly.
  OfficeDrawingML_FreeGraphic(&f.graphic);
  ReadGraphicFixture shallow;
  std::string ok = "<wpg:wgp>";
  for (int i = 0; i < 60; ++i) ok += "<wpg:grpSp>";
  for (int i = 0; i < 60; ++i) ok += "</wpg:grpSp>";
  EXPECT_EQ(shallow.Read(ok + "</wpg:wgp>"), 1);
}

// Each list has 100000 entries and the counts must match exactly, so no entry is dropped, not even
// an empty path or a stop without a colour. An array that grew by one entry at a time would make
// this test slow.
TEST(OfficeDrawingMLRead, LongListsStayBounded) {
  std::string stops, dashes, paths;
  for (int i = 0; i < 100000; ++i) {
    stops += "<a:gs pos='1'/>";
    dashes += "<a:ds d='1' sp='1'/>";
    paths += "<a:path/>";
  }
  ReadGraphicFixture f;
  ASSERT_EQ(f.Read("<wps:wsp><wps:spPr><a:gradFill><a:gsLst>" + stops + "</a:gsLst></a:gradFill>"
                   "<a:ln><a:custDash>" + dashes + "</a:custDash></a:ln>"
                   "<a:custGeom><a:pathLst>" + paths + "</a:pathLst></a:custGeom></wps:spPr></wps:wsp>"),
            1);
  EXPECT_EQ(f.graphic.shape->fill.gradient->stopCount, 100000);
  EXPECT_EQ(f.graphic.shape->line.dashCount, 100000);
  EXPECT_EQ(f.graphic.shape->customGeometry->pathCount, 100000);
}

}  // namespace
