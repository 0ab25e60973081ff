// Colour elements, scheme colours, transforms, fills and backgrounds, on
// XML snippets over a presentation model made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DmlShape.h"
#include "DrawingPercentage.h"
#include "OfficeDrawingML.h"
#include "PendingPptxDrawers.h"
#include "PendingPptxPictures.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxTestPage.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkstatus.h"

// A recording double of the picture code's recolouring.
static uint32_t g_recolor[3];
// Being weak, this definition gives way to a strong one of the same name in the link. It leaves
// the bitmap alone, counts its calls in g_recolor[0] and keeps the two colours in the next two
// entries, where the duotone test reads them.
__attribute__((weak)) int PptxView_RecolorBitmap(BITMAPHANDLE*, uint32_t color1, uint32_t color2) {
  ++g_recolor[0];
  g_recolor[1] = color1;
  g_recolor[2] = color2;
  return 1;
}

namespace {

// The prefix b is bound to an unrelated namespace, so tests can place elements such as b:lumMod or
// b:x among the real ones and show that they are passed over.
const char* kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:b=\"urn:other\"";

// The order of the fill styles matters, because tests address them by number. Indexes 1 to 3 pick
// from fillStyleLst, and 1001 to 1004 from bgFillStyleLst: solid, pattern, opaque gradient and
// half-transparent gradient. The lt1 entry carries no lastClr, and the fallback cases depend on
// that.
const char* kTheme =
    "<a:theme %NS%><a:themeElements><a:clrScheme name=\"t\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3><a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5><a:accent6><a:srgbClr val=\"F79646\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink><a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink>"
    "</a:clrScheme><a:fmtScheme><a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:srgbClr val=\"123456\"/></a:solidFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill>"
    "</a:fillStyleLst><a:bgFillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:pattFill prst=\"dkVert\"><a:fgClr><a:srgbClr val=\"000000\"/></a:fgClr><a:bgClr><a:srgbClr val=\"FF0000\"/></a:bgClr></a:pattFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
    "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:gs>"
    "<a:gs pos=\"100000\"><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:gs></a:gsLst></a:gradFill>"
    "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";

// Replaces only the first marker, which is enough because a namespace declared on the root reaches
// all its descendants. Text without a marker comes back unchanged.
std::string WithNs(std::string text) {
  const size_t at = text.find("%NS%");
  if (at != std::string::npos) text.replace(at, 4, kNs);
  return text;
}

// A view over one slide, its layout and master, and a theme; each colour
// map is set by the test.
struct Model {
  // The documents own the trees, while the records hold mere node handles into them. The
  // presentation and view also point at members of this same object, so a Model has to stay where
  // it was built.
  pugi::xml_document theme, master, layout, slide, snippet;
  PptxPartRecord masterRecord{}, layoutRecord{}, slideRecord{};
  PptxPresentation presentation{};
  PptxView view{};

  // Attaches the theme straight to the slide record and gives the slide one layout and one master,
  // both at index 0. Only the master starts with a colour map, so scheme names reach it unless a
  // test sets a map on the slide or layout.
  Model() {
    EXPECT_TRUE(theme.load_string(WithNs(kTheme).c_str()));
    const pugi::xml_node elements = Xml_ChildByLocalName(Xml_ChildByLocalName(theme, "theme"), "themeElements");
    slideRecord.themeElements = elements;
    slideRecord.clrScheme = Xml_ChildByLocalName(elements, "clrScheme");
    slideRecord.fmtScheme = Xml_ChildByLocalName(elements, "fmtScheme");
    slideRecord.layoutIndex = 0;
    slideRecord.masterIndex = 0;
    presentation.layouts = &layoutRecord;
    presentation.layoutCount = 1;
    presentation.masters = &masterRecord;
    presentation.masterCount = 1;
    presentation.layoutsPresent = presentation.mastersPresent = 1;
    view.presentation = &presentation;
    view.currentSlide = &slideRecord;
    view.xResolution = view.yResolution = 96;
    SetMaster("<p:clrMap %NS% bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
              "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
              "folHlink=\"folHlink\"/>");
  }
  // The reset destroys the tree the document held before, so nodes from an earlier Load into the
  // same document must no longer be used. Since Xml always loads into snippet, each call to it
  // ends the life of the node the previous call returned.
  static pugi::xml_node Load(pugi::xml_document& doc, const std::string& xml) {
    doc.reset();
    EXPECT_TRUE(doc.load_string(WithNs(xml).c_str())) << xml;
    return doc.first_child();
  }
  void SetMaster(const std::string& map) { masterRecord.colorMap = Load(master, map); }
  void SetLayout(const std::string& map) { layoutRecord.colorMap = Load(layout, map); }
  void SetSlide(const std::string& map) { slideRecord.colorMap = Load(slide, map); }
  // Only the handles are cleared. The documents keep their trees until the next Load, and a test
  // can then set a single map again.
  void NoMaps() { masterRecord.colorMap = layoutRecord.colorMap = slideRecord.colorMap = pugi::xml_node(); }
  // The snippet's root element; it holds the namespaces.
  pugi::xml_node Xml(const std::string& xml) { return Load(snippet, "<r " + std::string(kNs) + ">" + xml + "</r>").first_child(); }
};

// For example 0x4F81BD becomes 0xFFBD814F: red moves to the low byte, blue to the third, and green
// stays.
uint32_t Rgb(uint32_t rrggbb) {  // RRGGBB as written -> opaque 0xAABBGGRR
  return 0xFF000000u | (rrggbb & 0xFF) << 16 | (rrggbb & 0xFF00) | (rrggbb >> 16 & 0xFF);
}

// Works out an expected colour for one HSL part: 0 is hue, up to 360, while 1 and 2 are saturation
// and lightness, up to 100. The factor is applied before the offset and the result is clamped, so
// a lumOff of 20000 is written as factor 1, offset 20. Alpha passes through from the input's top
// byte.
uint32_t HslChange(uint32_t color, int part, double factor, double offset) {
  double hsl[3];
  DmlColor_RgbToHsl(color, &hsl[0], &hsl[1], &hsl[2]);
  hsl[part] = std::min(part == 0 ? 360.0 : 100.0, std::max(0.0, hsl[part] * factor + offset));
  uint32_t out = 0;
  DmlColor_HslToRgb(&out, hsl[0], hsl[1], hsl[2], static_cast<uint8_t>(color >> 24));
  return out;
}

TEST(PptxColor, EachElementByItsReaderRules) {
  Model m;
  struct Case {
    const char* xml;
    uint32_t element, holder;
  };
  // Each row gives the result of reading the element itself and of finding it through its parent.
  // The scrgbClr row shows that channels are cut, not rounded: 50% of 255 is 127.5 and gives 7F.
  // The lumMod row shows that neither reader applies child transforms, and preset names must match
  // in letter case or the colour is black.
  const Case cases[] = {
      {"<a:srgbClr val=\"FF0000\"/>", 0xFF0000FFu, 0xFF0000FFu},
      {"<a:srgbClr val=\"80FF0000\"/>", 0xFF0000FFu, 0xFF0000FFu},  // the parsed alpha is replaced
      {"<a:srgbClr val=\"FF0000\"><a:lumMod val=\"50000\"/></a:srgbClr>", 0xFF0000FFu, 0xFF0000FFu},
      {"<a:prstClr val=\"aliceBlue\"/>", Rgb(0xF0F8FF), Rgb(0xF0F8FF)},
      {"<a:prstClr val=\"AliceBlue\"/>", 0xFF000000u, 0xFF000000u},
      {"<a:prstClr/>", 0xFF000000u, 0xFF000000u},
      {"<a:scrgbClr r=\"100000\" g=\"50000\" b=\"0\"/>", Rgb(0xFF7F00), Rgb(0xFF7F00)},
      {"<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/>", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"<a:sysClr val=\"window\"/>", 0xFF000000u, 0xFF000000u},  // the name is never looked up
      {"<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\"/>", Rgb(0xFF0000), Rgb(0xFF0000)},
      {"<a:schemeClr val=\"accent1\"/>", Rgb(0x4F81BD), Rgb(0x4F81BD)},
      {"<a:schemeClr val=\"phClr\"/>", 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    const pugi::xml_node e = m.Xml(c.xml);
    EXPECT_EQ(PptxView_ColorOfElement(&m.view, e), c.element) << c.xml;
    // Xml wraps the snippet in a root element, so the parent of the colour element serves as its
    // holder.
    EXPECT_EQ(PptxView_ColorOfHolder(&m.view, e.parent()), c.holder) << c.xml;
  }
  // An unknown element yields white with zero alpha, which a caller can tell from a real white,
  // whose alpha is FF.
  EXPECT_EQ(PptxView_ColorOfElement(&m.view, m.Xml("<a:other/>")), 0x00FFFFFFu);
  EXPECT_EQ(PptxView_ColorOfHolder(&m.view, m.Xml("<a:other/>").parent()), 0u);  // the slide fallback
  // The shadow reader reads a sysClr number from val, and srgb alpha from the children.
  EXPECT_EQ(PptxView_ShadowColor(&m.view, m.Xml("<a:sysClr val=\"17\"/>").parent()), 0xFFFFFFFFu);
  EXPECT_EQ(PptxView_ShadowColor(&m.view, m.Xml("<a:sysClr val=\"261\"/>").parent()), 0xFFFFFFFFu);
  EXPECT_EQ(PptxView_ShadowColor(&m.view, m.Xml("<a:sysClr val=\"4\"/>").parent()), 0xFF000000u);
  EXPECT_EQ(PptxView_ShadowColor(&m.view, m.Xml("<a:srgbClr val=\"80FF0000\"/>").parent()), 0xFF0000FFu);
  // The shadow reader does apply the child: 40% of 255 is 102, or 66 in hex.
  EXPECT_EQ(PptxView_ShadowColor(&m.view, m.Xml("<a:srgbClr val=\"FF0000\"><a:alpha val=\"40000\"/></a:srgbClr>").parent()),
            0x660000FFu);
  // The transforms run in document order: 40% less 50% falls below zero, so alpha is clamped to 0
  // while the red channel is kept.
  EXPECT_EQ(PptxView_ShadowColor(
                &m.view, m.Xml("<a:srgbClr val=\"FF0000\"><a:alpha val=\"40%\"/><a:alphaOff val=\"-50000\"/></a:srgbClr>")
                             .parent()),
            0x000000FFu);
  // Scheme entries: sysClr without lastClr gives the fallback.
  EXPECT_EQ(PptxView_SchemeEntryColor(&m.view, m.Xml("<a:lt1><a:sysClr val=\"window\"/></a:lt1>")), 0u);
  EXPECT_EQ(PptxView_SchemeEntryColor(&m.view, m.Xml("<a:lt1><a:sysClr lastClr=\"FFFF00\"/></a:lt1>")), Rgb(0xFFFF00));
  // An entry that names another scheme colour is not followed; it gives 0 like an entry without a
  // usable colour.
  EXPECT_EQ(PptxView_SchemeEntryColor(&m.view, m.Xml("<a:lt1><a:schemeClr val=\"accent1\"/></a:lt1>")), 0u);
}

TEST(PptxColor, SolidFillTakesSrgbAlphaFromItsChild) {
  Model m;
  PptxFill fill{};
  // Unlike the plain element reader, the fill reader applies an alpha child: 50% of 255 is cut to
  // 127, hence 7F. The alpha digits of an eight-digit val are still dropped, as the next read
  // shows. The same fill is reused for all three reads, so each one has to overwrite the colour
  // left by the last.
  PptxView_ReadSolidFill(&m.view, m.Xml("<a:solidFill><a:srgbClr val=\"00FF00\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>"),
                         pugi::xml_node(), &fill);
  EXPECT_EQ(fill.color, 0x7F00FF00u);
  EXPECT_EQ(fill.kind, kPptxFillSolid);
  PptxView_ReadSolidFill(&m.view, m.Xml("<a:solidFill><a:srgbClr val=\"800000FF\"/></a:solidFill>"), pugi::xml_node(), &fill);
  EXPECT_EQ(fill.color, 0xFFFF0000u);
  PptxView_ReadSolidFill(&m.view, m.Xml("<a:solidFill><a:sysClr val=\"5\"/></a:solidFill>"), pugi::xml_node(), &fill);
  EXPECT_EQ(fill.color, 0xFF000000u);  // the element's own node value: no number
}

TEST(PptxColor, SchemeNamesRunSlideThenLayoutThenMaster) {
  Model m;
  // This node lives in the snippet document. SetLayout, SetSlide and SetMaster load into other
  // documents, so it stays valid through the steps below until Xml is called again.
  const pugi::xml_node bg1 = m.Xml("<a:schemeClr val=\"bg1\"/>");
  // master: lt1, a sysClr without lastClr, gives the fallback 0, made opaque
  EXPECT_EQ(PptxView_SchemeColor(&m.view, bg1, bg1), 0xFF000000u);
  m.SetLayout("<a:overrideClrMapping %NS% bg1=\"accent2\"/>");
  EXPECT_EQ(PptxView_SchemeColor(&m.view, bg1, bg1), Rgb(0xC0504D));
  m.SetSlide("<a:overrideClrMapping %NS% bg1=\"accent3\"/>");
  EXPECT_EQ(PptxView_SchemeColor(&m.view, bg1, bg1), Rgb(0x9BBB59));
  // A slide map without an answer hands on to the layout.
  m.SetSlide("<a:overrideClrMapping %NS% tx1=\"accent3\"/>");
  EXPECT_EQ(PptxView_SchemeColor(&m.view, bg1, bg1), Rgb(0xC0504D));
  // The master map ends the chain: no answer there is no name, black.
  m.NoMaps();
  m.SetMaster("<p:clrMap %NS% tx1=\"dk1\"/>");
  EXPECT_EQ(PptxView_SchemeColor(&m.view, bg1, bg1), 0xFF000000u);
  // Names the maps do not carry pass unchanged.
  EXPECT_EQ(PptxView_SchemeColor(&m.view, m.Xml("<a:schemeClr val=\"dk2\"/>"), pugi::xml_node()), Rgb(0x1F497D));
  // bg2 with no map and no scheme entry answers the built-in value.
  m.NoMaps();
  // The built-in values equal the theme's lt2 and dk2, so the numbers alone cannot tell a lookup
  // from the fallback. Taking themeElements away is what forces the built-in answer, even though
  // the record's clrScheme is still set.
  m.view.currentSlide->themeElements = pugi::xml_node();
  const pugi::xml_node bg2 = m.Xml("<a:schemeClr val=\"bg2\"/>");
  EXPECT_EQ(PptxView_SchemeColor(&m.view, bg2, bg2), 0xFFE1ECEEu);
  EXPECT_EQ(PptxView_SchemeColor(&m.view, m.Xml("<a:schemeClr val=\"tx2\"/>"), pugi::xml_node()), 0xFF7D491Fu);
  // With neither an element nor a holder, the result is 0 and not an opaque black.
  EXPECT_EQ(PptxView_SchemeColor(&m.view, pugi::xml_node(), pugi::xml_node()), 0u);
}

TEST(PptxColor, PlaceholderColourThroughAFillReference) {
  Model m;
  PptxFill fill{};
  // idx 3 is the theme gradient of phClr: the reference's colour with the stop's shade.
  PptxView_ReadFillReference(&m.view, m.Xml("<a:fillRef idx=\"3\"><a:schemeClr val=\"accent2\"/></a:fillRef>"), &fill);
  ASSERT_EQ(fill.stopCount, 2);
  // This flag tells that the reference led to a theme gradient. It is separate from isGradient,
  // which the precedence test below expects for a gradFill in the shape's own properties.
  EXPECT_EQ(fill.gradient, 1);
  // The expected shade comes from the transform code itself, so this checks only that the stop's
  // transform is applied to the reference's colour. The shade arithmetic is pinned by the test
  // that follows.
  uint32_t shaded = Rgb(0xC0504D);
  PptxView_ApplyColorTransforms(m.Xml("<a:shade val=\"50000\"/>"), &shaded);
  EXPECT_EQ(fill.stopColor[0], shaded);
  EXPECT_EQ(fill.stopColor[1], Rgb(0xC0504D));
  EXPECT_EQ(fill.color, Rgb(0xC0504D));
}

TEST(PptxColor, TransformsWithTheirNumbers) {
  Model m;
  struct Case {
    uint32_t in;
    const char* transforms;
    uint32_t out;
  };
  const uint32_t blue = Rgb(0x4F81BD);
  // HSL transforms take their expected value from HslChange, the others from plain byte sums. Tint
  // averages with white at 100%: (0x80 + 0xFF) / 2 is cut to 0xBF. Shade gives a quarter, three
  // quarters and all of the colour at 0, 50% and 100%, so it is not a straight line. The greenOff
  // row adds 10% of 255, cut to 0x19. Transforms the last row lists, including a lumMod without
  // val, leave the colour as it was.
  const Case cases[] = {
      {blue, "<a:lumMod val=\"75000\"/>", HslChange(blue, 2, 0.75, 0)},
      {blue, "<a:lumMod val=\"75%\"/>", HslChange(blue, 2, 0.75, 0)},
      {blue, "<a:lumOff val=\"20000\"/>", HslChange(blue, 2, 1, 20)},
      {blue, "<a:satMod val=\"150000\"/>", HslChange(blue, 1, 1.5, 0)},
      {blue, "<a:hueOff val=\"3600000\"/>", HslChange(blue, 0, 1, 60)},
      {blue, "<a:hueMod val=\"1000000\"/>", HslChange(blue, 0, 0, 360)},  // clamped at 360
      {0xFFFFFFFFu, "<a:alphaOff val=\"-20%\"/>", 0xCCFFFFFFu},         // 204
      {0xFFFFFFFFu, "<a:alphaOff val=\"-200000\"/>", 0x00FFFFFFu},
      {0xFF0000FFu, "<a:alpha val=\"150000\"/>", 0xFF0000FFu},
      {0xFF0000FFu, "<a:alpha val=\"50000\"/>", 0x7F0000FFu},
      {0xFF0000FFu, "<a:alphaMod val=\"50000\"/>", 0x7F0000FFu},
      {0xFF000010u, "<a:red val=\"100000\"/><a:greenOff val=\"10000\"/><a:blueMod val=\"0\"/>", 0xFF0019FFu},
      {0xFF336699u, "<a:inv/>", 0xFFCC9966u},
      {Rgb(0x804020), "<a:tint val=\"100000\"/>", Rgb(0xBF9F8F)},  // half-way to white
      {Rgb(0x804020), "<a:tint val=\"0\"/>", 0xFFFFFFFFu},
      {Rgb(0xC86428), "<a:shade val=\"100000\"/>", Rgb(0xC86428)},
      {Rgb(0xC86428), "<a:shade val=\"50000\"/>", Rgb(0x964B1E)},  // three quarters
      {Rgb(0xC86428), "<a:shade val=\"0\"/>", Rgb(0x32190A)},      // one quarter
      {blue, "<b:lumMod val=\"10000\"/>", blue},                     // another prefix is not ours
      {blue, "<a:gamma/><a:invGamma/><a:gray val=\"1\"/><a:lumMod/>", blue},
  };
  for (const Case& c : cases) {
    uint32_t color = c.in;
    // Xml returns only the first transform. The function goes on to the siblings after it, which
    // the row with red, greenOff and blueMod needs.
    PptxView_ApplyColorTransforms(m.Xml(c.transforms), &color);
    EXPECT_EQ(color, c.out) << c.transforms;
  }
  // The complement of hue 270 is 90.
  uint32_t violet = 0;
  DmlColor_HslToRgb(&violet, 270, 100, 50, 255);
  // The complement lies half a circle on: 270 + 180 - 360 = 90. The check allows one degree
  // because the colour passes through 8-bit channels on the way.
  PptxView_ApplyColorTransforms(m.Xml("<a:comp/>"), &violet);
  double h, s, l;
  DmlColor_RgbToHsl(violet, &h, &s, &l);
  EXPECT_NEAR(h, 90, 1);
}

TEST(PptxColor, AllPresetNamesThroughTheReaderAndTheCaseRule) {
  Model m;
  ASSERT_EQ(OfficeDrawingML_PresetColorCount(), 190);
  for (int32_t i = 0; i < 190; ++i) {
    const std::string name = OfficeDrawingML_PresetColorName(i);
    uint32_t expected = 0;
    ASSERT_TRUE(OfficeDrawingML_PresetColorByName(name.c_str(), &expected));
    const pugi::xml_node e = m.Xml("<a:prstClr val=\"" + name + "\"/>");
    // The alpha bits are set on the expected value because the reader must return an opaque colour
    // whatever alpha the table holds.
    EXPECT_EQ(PptxView_PresetColor(e), expected | 0xFF000000u) << name;
    std::string flipped = name;
    // Changing the case of the first letter alone must be enough to miss the table, and a miss
    // reads as opaque black.
    flipped[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(flipped[0])) ? std::tolower(flipped[0])
                                                                                       : std::toupper(flipped[0]));
    EXPECT_EQ(PptxView_PresetColor(m.Xml("<a:prstClr val=\"" + flipped + "\"/>")), 0xFF000000u) << flipped;
  }
  // These values are written out here, so they check the table itself and not just the lookup. The
  // short names are not aliases: dkSeaGreen ends in 8B where darkSeaGreen ends in 8F, and the two
  // goldenrod yellows differ too. Merging such pairs would break this test.
  const struct {
    const char* name;
    uint32_t rgb;
  } rows[] = {{"aliceBlue", 0xF0F8FF}, {"black", 0x000000},          {"red", 0xFF0000},
              {"yellowGreen", 0x9ACD32}, {"darkSeaGreen", 0x8FBC8F}, {"dkSeaGreen", 0x8FBC8B},
              {"lightGoldenrodYellow", 0xFAFAD2}, {"ltGoldenrodYellow", 0xFAFA78}};
  for (const auto& row : rows)
    EXPECT_EQ(PptxView_PresetColor(m.Xml(std::string("<a:prstClr val=\"") + row.name + "\"/>")), Rgb(row.rgb)) << row.name;
}

TEST(PptxColor, HlsConversionAndHostileValues) {
  // All three arguments run from 0 to 255, and despite the function's name the second is
  // saturation and the third lightness. Zero saturation therefore gives a grey, and hue 85, a
  // third of the range, gives green. A hue of 255 does not wrap round to red.
  EXPECT_EQ(PptxView_HlsToRgb(0, 0, 128), 0xFF808080u);
  EXPECT_EQ(PptxView_HlsToRgb(0, 255, 127.5), Rgb(0xFF0000));
  EXPECT_EQ(PptxView_HlsToRgb(85, 255, 127.5), Rgb(0x00FF00));
  EXPECT_EQ(PptxView_HlsToRgb(255, 255, 127.5), Rgb(0x7F7F7F));  // sextant 6: grey L
  Model m;
  // Values past the 32-bit range, and text that is no number, only have to yield some opaque
  // colour, so just the alpha byte is compared. The malformed hex strings below are held to the
  // same rule.
  for (const char* v : {"2147483648", "-2147483648", "9223372036854775807", "x"}) {
    const std::string xml = std::string("<a:hslClr hue=\"") + v + "\" sat=\"" + v + "\" lum=\"" + v + "\"/>";
    const uint32_t c = PptxView_ColorOfElement(&m.view, m.Xml(xml));
    EXPECT_EQ(c >> 24, 0xFFu) << xml;
  }
  for (const char* v : {"", "F", "FFF", "FFFFF", "GGGGGG", "-1"}) {
    const uint32_t c = PptxView_ColorOfElement(&m.view, m.Xml(std::string("<a:srgbClr val=\"") + v + "\"/>"));
    EXPECT_EQ(c >> 24, 0xFFu) << v;
  }
}

// The shared DrawingML reader and this one agree where their rules agree.
TEST(PptxColor, AgreesWithTheSharedReaderOnCommonSnippets) {
  Model m;
  const char* snippets[] = {
      "<a:srgbClr val=\"4F81BD\"/>",
      "<a:srgbClr val=\"123456\"/>",
      "<a:prstClr val=\"mediumOrchid\"/>",
      "<a:prstClr val=\"dkSeaGreen\"/>",
      "<a:scrgbClr r=\"0\" g=\"100000\" b=\"50000\"/>",
      "<a:sysClr val=\"windowText\" lastClr=\"102030\"/>",
  };
  for (const char* s : snippets) {
    const pugi::xml_node e = m.Xml(s);
    EXPECT_EQ(PptxView_ColorOfElement(&m.view, e), OfficeDrawingML_ReadColorElement(e, nullptr, 0xFF000000u, 0)) << s;
  }
  const char* transforms[] = {"<a:alpha val=\"30000\"/>", "<a:alphaOff val=\"-20000\"/>", "<a:redMod val=\"50000\"/>",
                              "<a:greenOff val=\"25%\"/>", "<a:inv/>", "<a:shade val=\"40000\"/>",
                              "<a:shade val=\"80000\"/>"};
  for (const char* t : transforms) {
    // Both functions change the colour in place, so each needs its own copy of the starting value.
    uint32_t ours = Rgb(0x4F81BD), shared = ours;
    PptxView_ApplyColorTransforms(m.Xml(t), &ours);
    OfficeDrawingML_ApplyColorTransforms(m.Xml(t), &shared);
    EXPECT_EQ(ours, shared) << t;
  }
  EXPECT_DOUBLE_EQ(DocxDrawing_ParsePercentage("25%"), OfficeDrawingML_ParsePercent("25%"));
  // A bare number counts in thousandths of a percent, so 75000 is 0.75; a percent sign marks a
  // plain percentage. A null string is read as 0.
  EXPECT_DOUBLE_EQ(DocxDrawing_ParsePercentage("75000"), 0.75);
  EXPECT_DOUBLE_EQ(DocxDrawing_ParsePercentage(nullptr), 0);
}

TEST(PptxFill, ShapeFillPrecedence) {
  Model m;
  m.SetMaster("<p:clrMap %NS% bg1=\"lt1\" accent1=\"accent1\" accent2=\"accent2\"/>");
  // The master's background carries a reference in accent2.
  pugi::xml_document masterDoc;
  // Kept in a document of its own, because the model's master document holds the colour map and
  // loading into it would destroy that map. It must outlive the loop, since cSld is a handle into
  // it.
  masterDoc.load_string(WithNs("<p:sldMaster %NS%><p:cSld><p:bg><p:bgRef idx=\"2\"><a:schemeClr val=\"accent2\"/></p:bgRef>"
                               "</p:bg></p:cSld></p:sldMaster>").c_str());
  m.masterRecord.cSld = Xml_ChildByLocalName(masterDoc.first_child(), "cSld");
  struct Case {
    const char* shape;
    int32_t kind;
    uint32_t color;
    int32_t isGradient;
    int32_t fromStyle;
  };
  const char* grp = "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>";
  // The first two rows show that an earlier grpFill or noFill wins over what follows it, and the
  // next two that a gradFill without stops is passed over. With useBgFill the shape takes the
  // master's background reference, accent2 here, even over its own gradient. A style reference
  // fills with its own colour, ABCDEF, not the 123456 of the theme entry. An arc gets no fill from
  // its style, whatever the letter case of its preset name.
  const Case cases[] = {
      {"<p:sp><p:spPr><a:grpFill/><a:noFill/></p:spPr></p:sp>", kPptxFillSolid, Rgb(0x00FF00), 0, 0},
      {"<p:sp><p:spPr><a:noFill/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr></p:sp>", kPptxFillNone, 0, 0, 0},
      {"<p:sp><p:spPr><a:gradFill/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr></p:sp>", kPptxFillSolid,
       Rgb(0xFF0000), 0, 0},
      {"<p:sp><p:spPr><a:gradFill/><a:pattFill prst=\"cross\"><a:fgClr><a:srgbClr val=\"0000FF\"/></a:fgClr></a:pattFill>"
       "</p:spPr></p:sp>", kPptxFillPattern, Rgb(0x0000FF), 0, 0},
      {"<p:sp useBgFill=\"1\"><p:spPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"111111\"/></a:gs></a:gsLst>"
       "</a:gradFill></p:spPr></p:sp>", kPptxFillSolid, Rgb(0xC0504D), 0, 1},
      {"<p:sp><p:spPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"111111\"/></a:gs></a:gsLst>"
       "</a:gradFill></p:spPr></p:sp>", kPptxFillSolid, Rgb(0x111111), 1, 0},
      {"<p:sp><p:spPr/><p:style><a:fillRef idx=\"2\"><a:srgbClr val=\"ABCDEF\"/></a:fillRef></p:style></p:sp>",
       kPptxFillSolid, Rgb(0xABCDEF), 0, 1},
      {"<p:sp><p:spPr><a:prstGeom prst=\"ARC\"/></p:spPr><p:style><a:fillRef idx=\"2\"/></p:style></p:sp>", kPptxFillNone,
       0, 0, 0},
      {"<p:sp><p:spPr/></p:sp>", kPptxFillNone, 0, 0, 0},
      {"<p:sp><p:spPr><a:blipFill/></p:spPr></p:sp>", kPptxFillSolid, 0, 0, 0},
  };
  pugi::xml_document grpDoc;
  grpDoc.load_string(WithNs(std::string("<p:grpSpPr %NS%>") + grp + "</p:grpSpPr>").c_str());
  for (const Case& c : cases) {
    PptxFill fill{};
    fill.kind = kPptxFillNone;
    fill.backColor = 0xFFFFFFFFu;
    // The three nodes after the fill are the group's properties, the layout's placeholder and the
    // master's. Only the group is given, so a row can get a fill from the shape, its group, its
    // style or the background, but not by inheritance.
    PptxView_ReadShapeFill(&m.view, m.Xml(c.shape), &fill, grpDoc.first_child(), pugi::xml_node(), pugi::xml_node(), 10, 10);
    EXPECT_EQ(fill.kind, c.kind) << c.shape;
    // Colour means nothing when there is no fill, so it is compared only for the other kinds.
    if (c.kind != kPptxFillNone) {
      EXPECT_EQ(fill.color, c.color) << c.shape;
    }
    EXPECT_EQ(fill.isGradient, c.isGradient) << c.shape;
    EXPECT_EQ(fill.fromStyle, c.fromStyle) << c.shape;
  }
}

TEST(PptxFill, PlaceholdersInheritFromLayoutThenMaster) {
  Model m;
  pugi::xml_document layoutDoc, masterDoc;
  layoutDoc.load_string(WithNs("<p:sp %NS%><p:spPr/></p:sp>").c_str());
  masterDoc.load_string(WithNs("<p:sp %NS%><p:spPr><a:solidFill><a:srgbClr val=\"0A0B0C\"/></a:solidFill></p:spPr></p:sp>").c_str());
  PptxFill fill{};
  // Neither the shape nor the layout's placeholder names a fill, so the search has to go past both
  // and take the master's.
  PptxView_ReadShapeFill(&m.view, m.Xml("<p:sp><p:spPr/></p:sp>"), &fill, pugi::xml_node(), layoutDoc.first_child(),
                         masterDoc.first_child(), 10, 10);
  EXPECT_EQ(fill.kind, kPptxFillSolid);
  EXPECT_EQ(fill.color, Rgb(0x0A0B0C));
}

TEST(PptxFill, FillReferenceIndexes) {
  Model m;
  struct Case {
    const char* idx;
    int32_t kind, gradient;
    uint32_t color;
  };
  // Indexes 0 and 1000 mean no fill, yet the reference's colour is still stored. 1001 is the first
  // background style, a solid one. Index 3 reports the solid kind along with the gradient flag, so
  // code that looks at kind alone would miss the gradient.
  const Case cases[] = {
      {"0", kPptxFillNone, 0, Rgb(0x00FF00)},     {"1000", kPptxFillNone, 0, Rgb(0x00FF00)},
      {"2", kPptxFillSolid, 0, Rgb(0x00FF00)},    // a solid entry: the reference's own colour
      {"1001", kPptxFillSolid, 0, Rgb(0x00FF00)}, {"3", kPptxFillSolid, 1, Rgb(0x00FF00)},
  };
  for (const Case& c : cases) {
    PptxFill fill{};
    PptxView_ReadFillReference(
        &m.view, m.Xml(std::string("<a:fillRef idx=\"") + c.idx + "\"><a:srgbClr val=\"00FF00\"/></a:fillRef>"), &fill);
    EXPECT_EQ(fill.kind, c.kind) << c.idx;
    EXPECT_EQ(fill.gradient, c.gradient) << c.idx;
    EXPECT_EQ(fill.color, c.color) << c.idx;
  }
}

TEST(PptxFill, PatternGroups) {
  // Names fall into six groups by direction, ignoring letter case. Those without a direction of
  // their own, such as trellis and pct50, share code 0 with the horizontal ones. The name
  // diagCross also contains cross, so a match on part of a name has to look for the longer one
  // first.
  const struct {
    const char* name;
    int32_t code;
  } cases[] = {{"dkDnDiag", 3}, {"ltdndiag", 3}, {"dnDiag", 3},   {"dkVert", 1},   {"vert", 1},    {"ltVert", 1},
               {"smGrid", 4},   {"lgGrid", 4},   {"cross", 4},    {"dotGrid", 4},  {"dkHorz", 0},  {"trellis", 0},
               {"ltHorz", 0},   {"dkUpDiag", 2}, {"ltUpDiag", 2}, {"upDiag", 2},   {"diagCross", 5}, {"pct50", 0},
               {"DIAGCROSS", 5}};
  for (const auto& c : cases) EXPECT_EQ(PptxView_PatternIndex(c.name), c.code) << c.name;
  Model m;
  PptxFill fill{};
  PptxView_ReadPatternFill(&m.view, m.Xml("<a:pattFill prst=\"diagCross\"><a:fgClr><a:srgbClr val=\"FF0000\"/></a:fgClr>"
                                          "<a:bgClr><a:srgbClr val=\"0000FF\"/></a:bgClr></a:pattFill>"), &fill);
  EXPECT_EQ(fill.kind, kPptxFillPattern);
  EXPECT_EQ(fill.patternIndex, 5);
  EXPECT_EQ(fill.color, Rgb(0xFF0000));
  EXPECT_EQ(fill.backColor, Rgb(0x0000FF));
  PptxFill back{};
  // Without a foreground there is nothing to draw the pattern with, so the fill turns solid and
  // keeps only the background colour.
  PptxView_ReadPatternFill(&m.view, m.Xml("<a:pattFill><a:bgClr><a:srgbClr val=\"0000FF\"/></a:bgClr></a:pattFill>"), &back);
  EXPECT_EQ(back.kind, kPptxFillSolid);
  EXPECT_EQ(back.backColor, Rgb(0x0000FF));
}

TEST(PptxFill, GradientStopsAngleAndRotation) {
  Model m;
  std::string stops;
  for (int i = 0; i < 12; ++i) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "<a:gs pos=\"%d\"><a:srgbClr val=\"%02X0000\"/></a:gs>", i * 9000, i * 20);
    stops += buffer;
  }
  PptxFill fill{};
  PptxView_ReadGradientFill(&m.view, m.Xml("<a:gradFill rotWithShape=\"0\"><a:gsLst>" + stops + "</a:gsLst></a:gradFill>"),
                            pugi::xml_node(), &fill);
  // Twelve stops go in and the first ten are kept. The last one kept has i = 9: position 81000, or
  // 0.81, and red 9 * 20 = 180, which is B4. With no lin element the angle comes out as 270.
  EXPECT_EQ(fill.stopCount, 10);
  EXPECT_EQ(fill.stopColor[9], Rgb(0xB40000));
  EXPECT_DOUBLE_EQ(fill.stopPos[9], 0.81);
  EXPECT_EQ(fill.angle, 270);
  EXPECT_EQ(fill.rotWithShape, 0);
  PptxFill two{};
  // Angles are in 60000ths of a degree, so 5400000 is 90. The foreign element in the list is not
  // counted as a stop, and rotWithShape is on unless the attribute turns it off.
  PptxView_ReadGradientFill(&m.view, m.Xml("<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"00FF00\"/></a:gs>"
                                           "<a:gs pos=\"100000\"><a:srgbClr/></a:gs><a:other/></a:gsLst>"
                                           "<a:lin ang=\"5400000\"/></a:gradFill>"), pugi::xml_node(), &two);
  EXPECT_EQ(two.stopCount, 2);
  EXPECT_EQ(two.stopColor[1], Rgb(0x00FF00));  // a stop without val repeats the previous colour
  EXPECT_EQ(two.angle, 90);
  EXPECT_EQ(two.rotWithShape, 1);
}

TEST(PptxFill, TilesUnderAPixelAreRefusedAndCountsBounded) {
  // The result is a pair of bits, 1 for mirroring across and 2 for down, which is the form the
  // flip argument of Pptx_DrawTiles takes. Here letter case matters, unlike in pattern names.
  EXPECT_EQ(PptxView_ParseTileFlip("x"), 1);
  EXPECT_EQ(PptxView_ParseTileFlip("y"), 2);
  EXPECT_EQ(PptxView_ParseTileFlip("xy"), 3);
  EXPECT_EQ(PptxView_ParseTileFlip("XY"), 0);
  // Halves round up and negative sizes become 0, so a size under half a pixel turns into one that
  // the tile grid refuses.
  EXPECT_EQ(Pptx_NearestPixels(2.5), 3);
  EXPECT_EQ(Pptx_NearestPixels(2.49), 2);
  EXPECT_EQ(Pptx_NearestPixels(0.4), 0);
  EXPECT_EQ(Pptx_NearestPixels(-3), 0);
  int64_t columns = 0, rows = 0;
  // Tiles cut off at the edge count too: 100 / 30 gives 4 columns and 50 / 20 gives 3 rows.
  EXPECT_TRUE(Pptx_TileGrid(100, 50, 30, 20, &columns, &rows));
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(Pptx_TileGrid(100, 50, 0, 20, &columns, &rows));
  EXPECT_FALSE(Pptx_TileGrid(100, 50, Pptx_NearestPixels(0.3), 20, &columns, &rows));
  EXPECT_FALSE(Pptx_TileGrid(100, 50, -4, 20, &columns, &rows));
  // 250 by 250 tiles, 62,500 in all, are still accepted, so the limit lies between that and the
  // million below.
  EXPECT_TRUE(Pptx_TileGrid(4000, 4000, 16, 16, &columns, &rows));
  EXPECT_FALSE(Pptx_TileGrid(4000, 4000, 4, 4, &columns, &rows));  // a million tiles
}

// ---- painting ----

// Mid grey before painting, so white and transparent fills show.
struct Page : PptxTestPage {
  Page(int32_t w, int32_t h) : PptxTestPage(w, h, 0x808080) {}
};

// Compares the three low bytes one by one and ignores the top one, so a colour with alpha matches
// its plain 0x00BBGGRR form.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

struct BgCase {
  const char* bg;
  // expected 0x00BBGGRR at the left, middle and right of the middle row
  uint32_t left, middle, right;
};

TEST(PptxBackground, PaintsTheSlideFromBgPrAndTheTheme) {
  // Expected colours have red in the low byte, so 336699 in the XML shows as 0x996633. Half red
  // over the grey page gives (FF + 80) / 2, about BF, in red and 40 in the other two. A background
  // reference paints only from 1001 up: index 2, which works for a shape's fillRef, draws nothing
  // here, and neither do negative or overflowing numbers.
  const BgCase cases[] = {
      {"<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"336699\"/></a:solidFill></p:bgPr></p:bg>", 0x996633, 0x996633, 0x996633},
      // White and fully transparent backgrounds paint nothing.
      {"<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></p:bgPr></p:bg>", 0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"0\"/></a:srgbClr></a:solidFill></p:bgPr></p:bg>",
       0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgPr><a:noFill/></p:bgPr></p:bg>", 0x808080, 0x808080, 0x808080},
      // A gradient spans the slide at its angle.
      {"<p:bg><p:bgPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\">"
       "<a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill></p:bgPr></p:bg>",
       0x0000FF, 0x800080, 0xFF0000},
      {"<p:bg><p:bgPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\">"
       "<a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"10800000\"/></a:gradFill></p:bgPr></p:bg>",
       0xFF0000, 0x800080, 0x0000FF},
      // An empty stop list draws nothing.
      {"<p:bg><p:bgPr><a:gradFill><a:gsLst/></a:gradFill></p:bgPr></p:bg>", 0x808080, 0x808080, 0x808080},
      // Theme backgrounds: 1001 solid in the reference's colour, 1003 an opaque gradient.
      {"<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"accent1\"/></p:bgRef></p:bg>", 0xBD814F, 0xBD814F, 0xBD814F},
      {"<p:bg><p:bgRef idx=\"1003\"><a:schemeClr val=\"accent1\"/></p:bgRef></p:bg>", 0x0000FF, 0x800080, 0xFF0000},
      // Stops that carry an alpha keep it: half red over the grey page.
      {"<p:bg><p:bgRef idx=\"1004\"/></p:bg>", 0x4040BF, 0x4040BF, 0x4040BF},
      {"<p:bg><p:bgRef idx=\"0\"/></p:bg>", 0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgRef idx=\"1000\"/></p:bg>", 0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgRef idx=\"2\"/></p:bg>", 0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgRef idx=\"-1\"/></p:bg>", 0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgRef idx=\"999\"/></p:bg>", 0x808080, 0x808080, 0x808080},
      {"<p:bg><p:bgRef idx=\"2147483648\"/></p:bg>", 0x808080, 0x808080, 0x808080},
  };
  for (const BgCase& c : cases) {
    Model m;
    Page page(200, 20);
    m.view.slideWidth = 200;
    m.view.slideHeight = 20;
    m.view.layer = kPptxLayerSlide;
    EXPECT_EQ(PptxView_DrawBackground(&m.view, page.engine, m.Xml(c.bg)), VK_SUCCESS) << c.bg;
    // The drawer has to hand back the layer it was given, since the view is used for further
    // drawing.
    EXPECT_EQ(m.view.layer, kPptxLayerSlide);
    // The samples lie just inside the edges, where a gradient has already moved a step or so from
    // its end colour, hence the tolerance.
    EXPECT_TRUE(Near(page.At(1, 10), c.left, 8)) << c.bg << " left " << std::hex << page.At(1, 10);
    EXPECT_TRUE(Near(page.At(100, 10), c.middle, 12)) << c.bg << " middle " << std::hex << page.At(100, 10);
    EXPECT_TRUE(Near(page.At(198, 10), c.right, 8)) << c.bg << " right " << std::hex << page.At(198, 10);
  }
}

TEST(PptxBackground, PatternsMixTheirTwoColours) {
  Model m;
  Page page(64, 64);
  m.view.slideWidth = m.view.slideHeight = 64;
  ASSERT_EQ(PptxView_DrawBackground(&m.view, page.engine, m.Xml("<p:bg><p:bgRef idx=\"1002\"/></p:bg>")), VK_SUCCESS);
  int red = 0, black = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = page.At(x, y);
      red += Near(c, 0x0000FF, 40);
      black += Near(c, 0x000000, 40);
    }
  EXPECT_GT(red, 200);
  EXPECT_GT(black, 200);
  // Red and black lie far more than 40 apart, so no pixel is counted twice. The full sum then
  // means that no grey page shows through and no blended colour appears.
  EXPECT_EQ(red + black, 64 * 64);
}

TEST(PptxBackground, GradientRectanglesSpanTheirFrame) {
  Model m;
  Page page(100, 40);
  PptxShape shape{};
  shape.x = 10, shape.y = 10, shape.width = 80, shape.height = 20;
  const pugi::xml_node list = m.Xml("<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"00FF00\"/></a:gs><a:gs pos=\"100000\">"
                                    "<a:srgbClr val=\"0000FF\"><a:alpha val=\"100000\"/></a:srgbClr></a:gs></a:gsLst>");
  EXPECT_EQ(Pptx_DrawGradientRect(&m.view, page.engine, &shape, list, pugi::xml_node(), 0, 0xFF000000u, 5), VK_SUCCESS);
  // The frame runs from 10 to 90, so these two samples sit just inside its ends and show that the
  // gradient is stretched over the frame, not the page.
  EXPECT_TRUE(Near(page.At(11, 20), 0x00FF00, 12)) << std::hex << page.At(11, 20);
  EXPECT_TRUE(Near(page.At(88, 20), 0xFF0000, 12)) << std::hex << page.At(88, 20);
  EXPECT_EQ(page.At(5, 5), 0x808080u);
  Page empty(100, 40);
  EXPECT_EQ(Pptx_DrawGradientRect(&m.view, empty.engine, &shape, m.Xml("<a:gsLst/>"), pugi::xml_node(), 0, 0, 5),
            VK_SUCCESS);
  EXPECT_EQ(empty.At(50, 20), 0x808080u);
  Page flat(100, 40);
  EXPECT_EQ(Pptx_DrawAngleGradientRect(&m.view, flat.engine, &shape, 0x00336699u, 30, 0, 5), VK_SUCCESS);
  EXPECT_TRUE(Near(flat.At(50, 20), 0x336699, 2)) << std::hex << flat.At(50, 20);
  double line[4];
  // The line comes back as x1, y1, x2, y2. At 90 degrees it runs down the middle of a 100 by 50
  // box, starting at (50, 0) and ending at a y of 50.
  Pptx_GradientLine(0, 0, 100, 50, 90, line);
  EXPECT_NEAR(line[1], 0, 1e-9);
  EXPECT_NEAR(line[3], 50, 1e-9);
  EXPECT_NEAR(line[0], 50, 1e-9);
}

// A shape box with a gradient takes the whole stop list, its own or the
// theme's through the style reference, and turns with the shape.
TEST(PptxFill, ShapeBoxGradientsKeepEveryStop) {
  Model m;
  // Two documents of their own, not the model's snippet, because the first shape is drawn again at
  // the end, after the second has been loaded.
  pugi::xml_document ownDoc, styledDoc;
  const pugi::xml_node own = Model::Load(ownDoc, std::string("<r ") + kNs + ">" +
      "<p:sp><p:spPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
      "<a:gs pos=\"50000\"><a:srgbClr val=\"00FF00\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs>"
      "</a:gsLst><a:lin ang=\"0\"/></a:gradFill></p:spPr></p:sp></r>").first_child();
  PptxShape shape{};
  shape.x = 10, shape.y = 10, shape.width = 180, shape.height = 20;
  shape.line.dashStyle = 5;
  PptxView_ReadGradientFill(&m.view, Xml_ChildByLocalName(Xml_ChildByLocalName(own, "spPr"), "gradFill"),
                            pugi::xml_node(), &shape.fill);
  Page page(200, 40);
  ASSERT_EQ(PptxView_DrawShapeBox(&m.view, page.engine, own, &shape), VK_SUCCESS);
  // The box runs from 10 to 190, so x = 100 is its centre. Blending only the first and last stops
  // would give purple there, not green.
  EXPECT_TRUE(Near(page.At(12, 20), 0x0000FF, 16)) << std::hex << page.At(12, 20);
  EXPECT_TRUE(Near(page.At(100, 20), 0x00FF00, 16)) << std::hex << page.At(100, 20);  // the middle stop
  EXPECT_TRUE(Near(page.At(188, 20), 0xFF0000, 16)) << std::hex << page.At(188, 20);
  EXPECT_EQ(page.At(100, 5), 0x808080u);

  // The theme's third fill style, coloured by the reference.
  const pugi::xml_node styled = Model::Load(styledDoc, std::string("<r ") + kNs + ">" +
      "<p:sp><p:spPr/><p:style><a:fillRef idx=\"3\"><a:schemeClr val=\"accent2\"/></a:fillRef></p:style></p:sp></r>")
      .first_child();
  PptxShape themed{};
  themed.x = 10, themed.y = 10, themed.width = 180, themed.height = 20;
  themed.line.dashStyle = 5;
  Page none(200, 40);
  // The themed shape's own properties hold no gradient, so while fromStyle is 0 the drawer returns
  // 0 and paints nothing. Setting the flag below is what sends it to the style reference.
  EXPECT_EQ(PptxView_DrawShapeGradient(&m.view, none.engine, styled, &themed), 0);  // not from the style
  EXPECT_EQ(none.At(100, 20), 0x808080u);
  themed.fill.fromStyle = 1;
  Page theme(200, 40);
  ASSERT_EQ(PptxView_DrawShapeGradient(&m.view, theme.engine, styled, &themed), VK_SUCCESS);
  EXPECT_TRUE(Near(theme.At(188, 20), 0x4D50C0, 16)) << std::hex << theme.At(188, 20);  // accent2
  const auto Sum = [](uint32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
  // The channels of accent2 add up to 349. The 50% shade keeps three quarters, about 262, so the
  // left end is some 87 darker and clears the margin of 60.
  EXPECT_LT(Sum(theme.At(12, 20)) + 60, Sum(theme.At(188, 20))) << std::hex << theme.At(12, 20);  // shaded

  // Turned a quarter: the box stands upright about its centre.
  PptxShape turned = shape;
  // The box of 80 by 20 is centred on (100, 20). After a quarter turn it covers x from 90 to 110
  // and reaches down to y = 60, so (100, 55) is painted and (65, 20), inside the unturned box, is
  // not.
  turned.x = 60, turned.y = 10, turned.width = 80, turned.height = 20, turned.rotation = 90;
  Page upright(200, 100);
  ASSERT_EQ(PptxView_DrawShapeBox(&m.view, upright.engine, own, &turned), VK_SUCCESS);
  EXPECT_NE(upright.At(100, 55), 0x808080u);
  EXPECT_EQ(upright.At(65, 20), 0x808080u);
}

}  // namespace

namespace {
// A 4 x 4 picture of four 2 x 2 quadrants: red, green / blue, yellow.
struct Quadrants {
  BITMAPHANDLE bitmap{};
  explicit Quadrants(int32_t bpp = 24) {
    EXPECT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 4, 4, bpp, 1, nullptr, 1, nullptr, 0),
              VK_SUCCESS);
    const uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    // The index adds 1 for the right half and 2 for the lower half, so x = 3, y = 0 picks green.
    // The pixel calls take the row before the column.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) V_PutPixelColor(&bitmap, y, x, colours[(x >= 2) + 2 * (y >= 2)]);
  }
  // The bitmap belongs to this object, so a copy would free the same data twice.
  ~Quadrants() { V_FreeBitmap(&bitmap); }
};

TEST(PptxBackground, TilesMirrorTheirNeighbours) {
  struct Case {
    int32_t flip;
    // colour at the top-left pixel of tiles (0,0), (1,0), (0,1), (1,1)
    uint32_t t00, t10, t01, t11;
  };
  // Mirroring applies to odd columns, odd rows or both, so the colour at a tile's top-left corner
  // tells how it was turned. With flip 3, tile (1,1) is mirrored both ways and shows yellow, the
  // quadrant that was at the bottom right.
  const Case cases[] = {
      {0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
      {1, 0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00},
      {2, 0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000},
      {3, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF},
  };
  for (const Case& c : cases) {
    // A new picture for each case, because the call resizes the bitmap it is given, here from 4 to
    // 8 pixels.
    Quadrants q;
    Page page(40, 40);
    ASSERT_EQ(Pptx_DrawTiles(page.engine, &q.bitmap, 0, 0, 40, 40, 8, 8, c.flip), VK_SUCCESS);
    EXPECT_TRUE(Near(page.At(1, 1), c.t00, 40)) << c.flip << std::hex << " " << page.At(1, 1);
    EXPECT_TRUE(Near(page.At(9, 1), c.t10, 40)) << c.flip << std::hex << " " << page.At(9, 1);
    EXPECT_TRUE(Near(page.At(1, 9), c.t01, 40)) << c.flip << std::hex << " " << page.At(1, 9);
    EXPECT_TRUE(Near(page.At(9, 9), c.t11, 40)) << c.flip << std::hex << " " << page.At(9, 9);
    EXPECT_EQ(q.bitmap.Width, 8);  // the tile was sized once, and left unmirrored
    EXPECT_TRUE(Near(static_cast<uint32_t>(V_GetPixelColor(&q.bitmap, 0, 0)), 0x0000FF, 40));
  }
}

TEST(PptxBackground, TinyTilesOverLargeFramesStayBounded) {
  Quadrants q;
  Page page(4000, 40);
  // 1 x 1 tiles: 160,000 of them, drawn as blocks.
  EXPECT_EQ(Pptx_DrawTiles(page.engine, &q.bitmap, 0, 0, 4000, 40, 1, 1, 3), VK_SUCCESS);
  // The far corner must be painted as well, so the blocks have to cover the frame right up to its
  // edges.
  EXPECT_NE(page.At(3999, 39), 0x808080u);
  Quadrants r;
  Page untouched(100, 10);
  // A zero or negative tile size draws nothing and counts as success here, whereas Pptx_TileGrid
  // refuses such sizes and PptxView_TileBitmap below reports an error.
  EXPECT_EQ(Pptx_DrawTiles(untouched.engine, &r.bitmap, 0, 0, 100, 10, 0, 5, 0), VK_SUCCESS);
  EXPECT_EQ(Pptx_DrawTiles(untouched.engine, &r.bitmap, 0, 0, 100, 10, -3, 5, 0), VK_SUCCESS);
  EXPECT_EQ(untouched.At(50, 5), 0x808080u);
}
TEST(PptxFill, PictureFillsTileIntoTheirFrame) {
  Model m;
  struct Case {
    const char* tile;
    int status;
    uint32_t at1, at9;  // COLORREF of pixels (1, 1) and (9, 1)
  };
  // At 200% the picture grows from 4 to 8 pixels, so column 9 falls in the second tile and is
  // green only when that one is mirrored. A scale of 1 means 0.001%, which rounds to no pixels at
  // all and is refused.
  const Case cases[] = {
      {"<a:tile sx=\"200000\" sy=\"200000\"/>", VK_SUCCESS, 0x0000FF, 0x0000FF},
      {"<a:tile sx=\"200000\" sy=\"200000\" flip=\"x\"/>", VK_SUCCESS, 0x0000FF, 0x00FF00},
      {"<a:tile sx=\"1\" sy=\"1\"/>", VK_ERR_INVALID_PARAMETER, 0, 0},     // under a pixel
      {"<a:tile sx=\"0\" sy=\"200000\"/>", VK_ERR_INVALID_PARAMETER, 0, 0},
      {"<a:tile sx=\"-50000\" sy=\"-50000\"/>", VK_ERR_INVALID_PARAMETER, 0, 0},
  };
  for (const Case& c : cases) {
    Quadrants q;
    PptxFill fill{};
    ASSERT_EQ(V_CopyBitmap(&fill.picture, &q.bitmap, sizeof fill.picture, 0), VK_SUCCESS);
    // The picture's resolution equals the view's, so sx and sy alone decide the size of a tile.
    fill.picture.XResolution = fill.picture.YResolution = 96;
    EXPECT_EQ(PptxView_TileBitmap(&m.view, m.Xml(c.tile), &fill, 32, 16), c.status) << c.tile;
    if (c.status == VK_SUCCESS) {
      // On success the tiled result takes the place of the picture and has the size of the frame,
      // 32 by 16, not that of one tile.
      EXPECT_EQ(fill.picture.Width, 32);
      EXPECT_EQ(fill.picture.Height, 16);
      const uint32_t a = static_cast<uint32_t>(V_GetPixelColor(&fill.picture, 1, 1)) & 0xFFFFFF;
      const uint32_t b = static_cast<uint32_t>(V_GetPixelColor(&fill.picture, 1, 9)) & 0xFFFFFF;
      EXPECT_TRUE(Near(a, c.at1, 40)) << c.tile << std::hex << " " << a;
      EXPECT_TRUE(Near(b, c.at9, 40)) << c.tile << std::hex << " " << b;
    }
    V_FreeBitmap(&fill.picture);
  }
  // Without sx and sy, or without a tile, the picture stays as it is.
  Quadrants q;
  PptxFill fill{};
  ASSERT_EQ(V_CopyBitmap(&fill.picture, &q.bitmap, sizeof fill.picture, 0), VK_SUCCESS);
  EXPECT_EQ(PptxView_TileBitmap(&m.view, m.Xml("<a:tile sx=\"50000\"/>"), &fill, 32, 16), VK_SUCCESS);
  EXPECT_EQ(fill.picture.Width, 4);
  // alphaModFix makes the picture 32-bit with the alpha it leaves.
  EXPECT_EQ(PptxView_ApplyBlipFillEffects(&m.view, m.Xml("<a:blip><a:alphaModFix amt=\"25000\"/></a:blip>"), &fill),
            VK_SUCCESS);
  EXPECT_EQ(fill.picture.BitsPerPixel, 32);
  V_FreeBitmap(&fill.picture);
}

TEST(PptxFill, DuotoneTakesTheFirstAndLastColours) {
  Model m;
  Quadrants q;
  PptxFill fill{};
  ASSERT_EQ(V_CopyBitmap(&fill.picture, &q.bitmap, sizeof fill.picture, 0), VK_SUCCESS);
  // The counter is shared by the whole program, so it is cleared before the calls are counted.
  g_recolor[0] = 0;
  // Only the outer two of the three colours are handed on: red first and blue last, both opaque.
  // The black between them and the foreign element are skipped.
  EXPECT_EQ(PptxView_ApplyBlipFillEffects(&m.view, m.Xml("<a:blip><a:duotone><a:srgbClr val=\"FF0000\"/><b:x/>"
                                                          "<a:prstClr val=\"black\"/><a:srgbClr val=\"0000FF\"/>"
                                                          "</a:duotone></a:blip>"), &fill),
            VK_SUCCESS);
  EXPECT_EQ(g_recolor[0], 1u);
  EXPECT_EQ(g_recolor[1], 0xFF0000FFu);
  EXPECT_EQ(g_recolor[2], 0xFFFF0000u);
  EXPECT_EQ(PptxView_ApplyBlipFillEffects(&m.view, m.Xml("<a:blip><a:duotone><a:srgbClr val=\"FF0000\"/></a:duotone></a:blip>"),
                                          &fill),
            VK_SUCCESS);
  EXPECT_EQ(g_recolor[0], 1u);  // one colour is no duotone
  V_FreeBitmap(&fill.picture);
}

}  // namespace
