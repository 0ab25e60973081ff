// Page background, page borders and the layered drawing of anchored
// objects, drawn on a small page and read back pixel by pixel.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "DocxDrawingObject.h"
#include "DocxPageRenders.h"
#include "DocxPageDecor.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVmlRead.h"
#include "DocxTestSupport.h"
#include "DocxXml.h"
#include "PageBorderLines.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_page_decor_test {

// A 400 x 400 pixel page at 150 dpi with 100-pixel margins, drawn into a
// bitmap of its own; parts may be given as XML texts.
struct DecorPage {
  DecorPage() {
    document = DocxDocument::New();
    std::memset(&section, 0, sizeof section);
    section.pageWidth = section.pageHeight = 400;
    section.marginLeft = section.marginRight = section.marginTop = section.marginBottom = 100;
    document->resolution = 150;
    document->outputResolution = 150;
    document->currentSection = &section;
    document->firstSection = &section;
    document->resumeState.pageWidth = document->resumeState.pageHeight = 400;
    document->pageNumber = 1;
    DocxPartCache_Init(&cache);
    document->sharedPartCache = &cache;
    std::memset(&main, 0, sizeof main);
    document->mainPart = &main;
  }
  ~DecorPage() {
    DocxDocument::Delete(VK_SRC, document);
    DocxPartCache_Free(&cache);
  }
  DecorPage(const DecorPage&) = delete;
  DecorPage& operator=(const DecorPage&) = delete;

  void AddPart(const char* path, const std::string& xml) {
    DocxXmlPart* part =
        DocxPartCache_AddBytes(&cache, path, reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    ASSERT_NE(part, nullptr);
    if (std::strcmp(path, "word/document.xml") == 0) main.xmlPart = part;
  }
  bool MakeEngine() { return document->CreatePageBitmap(nullptr) == VK_SUCCESS && document->pageEngine; }
  // The page's pixels once the engine has finished with them.
  DocxTestRgbPage Pixels() {
    if (document->ownsPageEngine && document->pageEngine) V_Drw_Destroy(document->pageEngine);
    document->pageEngine = nullptr;
    document->ownsPageEngine = 0;
    return DocxTest_RgbOf(*document->pageBitmap);
  }

  DocxDocument* document;
  DocxSectionProps section;
  DocxPartCache cache;
  DocxPart main;
};

bool Dark(const uint8_t* p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; }
bool Is(const uint8_t* p, int r, int g, int b) {
  return std::abs(p[0] - r) <= 24 && std::abs(p[1] - g) <= 24 && std::abs(p[2] - b) <= 24;
}

const char* kSettingsShown =
    "<w:settings xmlns:w='w'><w:displayBackgroundShape/></w:settings>";
std::string DocumentWithBackground(const char* colour) {
  return std::string("<w:document xmlns:w='w'><w:background w:color='") + colour + "'/><w:body/></w:document>";
}

DocxDrawingObject DeferredRect(pugi::xml_node rect, uint32_t z, int32_t story, double x, double y) {
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  object.vmlAnchor = rect.internal_object();
  object.zOrder = z;
  object.storyKind = story;
  object.x = x;
  object.y = y;
  object.width = object.height = 100;
  return object;
}

}  // namespace docx_page_decor_test

using docx_page_decor_test::DecorPage;

TEST(DocxPageDecor, TileCountStopsForPicturesWithoutExtent) {
  EXPECT_EQ(DocxPageDecor_TileCount(0, 0, 1275, 1650), 0);
  EXPECT_EQ(DocxPageDecor_TileCount(100, 0, 1275, 1650), 0);
  EXPECT_EQ(DocxPageDecor_TileCount(-5, 10, 1275, 1650), 0);
  // The last row and column are cut by the page edge.
  EXPECT_EQ(DocxPageDecor_TileCount(100, 100, 1275, 1650), 13 * 17);
  EXPECT_EQ(DocxPageDecor_TileCount(100, 100, 0, 1650), 0);
}

TEST(DocxPageDecor, BackgroundColourNeedsTheSetting) {
  struct Case {
    const char* settings;
    const char* colour;
    bool painted;
    uint32_t stored;
  } const cases[] = {
      {docx_page_decor_test::kSettingsShown, "FF0000", true, 0xFF0000FFu},
      {"<w:settings xmlns:w='w'/>", "FF0000", false, 0},
      {"<w:settings xmlns:w='w'><w:displayBackgroundShape w:val='0'/></w:settings>", "FF0000", false, 0},
      {docx_page_decor_test::kSettingsShown, "FFFFFF", false, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    DecorPage page;
    page.AddPart("word/settings.xml", c.settings);
    page.AddPart("word/document.xml", docx_page_decor_test::DocumentWithBackground(c.colour));
    ASSERT_TRUE(page.MakeEngine());
    EXPECT_EQ(DocxSettings_ReadBackground(page.document), VK_SUCCESS);
    EXPECT_EQ(page.document->pageBackgroundSet != 0, c.stored != 0) << c.settings;
    if (c.stored) {
      EXPECT_EQ(page.document->pageBackground, c.stored);
    }
    const DocxTestRgbPage pixels = page.Pixels();
    const uint8_t* centre = pixels.At(200, 200);
    EXPECT_EQ(docx_page_decor_test::Is(centre, 255, 0, 0), c.painted) << c.settings << " " << c.colour;
    if (!c.painted) {
      EXPECT_TRUE(docx_page_decor_test::Is(centre, 255, 255, 255));
    }
  }
}

TEST(DocxPageDecor, PageBordersFromTextAndFromPageEdge) {
  for (int32_t fromPage = 0; fromPage < 2; ++fromPage) {
    DecorPage page;
    DocxPageBorders& b = page.section.pageBorders;
    DocxBorderSide* sides[] = {&b.top, &b.left, &b.right, &b.bottom};
    // single, double, single and dashed sides.
    const int32_t styles[] = {2, 4, 2, 6};
    for (int i = 0; i < 4; ++i) {
      DocxBorderSide* side = sides[i];
      side->present = 1;
      side->colour = 0xFF000000u;
      side->style = styles[i];
      side->size = 8;
      side->space = 24;
    }
    b.offsetFromPage = fromPage;
    page.section.hasPageBorders = 1;
    ASSERT_TRUE(page.MakeEngine());
    EXPECT_EQ(DocxSection_DrawPageBorders(page.document), VK_SUCCESS);
    const DocxTestRgbPage pixels = page.Pixels();
    // 24 points are 50 pixels at 150 dpi: outside the margins, or inside the edges.
    const int32_t left = 50, right = 350;
    bool leftSeen = false, rightSeen = false, topSeen = false;
    for (int32_t dx = -1; dx <= 1; ++dx) {
      leftSeen |= docx_page_decor_test::Dark(pixels.At(left + dx, 200));
      rightSeen |= docx_page_decor_test::Dark(pixels.At(right + dx, 200));
      topSeen |= docx_page_decor_test::Dark(pixels.At(200, 50 + dx));
    }
    EXPECT_TRUE(leftSeen && rightSeen && topSeen) << fromPage;
    EXPECT_FALSE(docx_page_decor_test::Dark(pixels.At(100, 200)));
    EXPECT_FALSE(docx_page_decor_test::Dark(pixels.At(200, 200)));
  }
}

TEST(DocxPageDecor, PageBordersOfSeveralWidthsMeasuredFromText) {
  DecorPage page;
  DocxPageBorders& b = page.section.pageBorders;
  b.left.present = 1;
  b.left.colour = 0xFF000000u;
  b.left.style = 2;
  b.left.size = 8;
  b.left.space = 12;  // 25 pixels outside the margin
  page.section.hasPageBorders = 1;
  ASSERT_TRUE(page.MakeEngine());
  EXPECT_EQ(DocxSection_DrawPageBorders(page.document), VK_SUCCESS);
  const DocxTestRgbPage pixels = page.Pixels();
  bool seen = false;
  for (int32_t x = 73; x <= 76; ++x) seen |= docx_page_decor_test::Dark(pixels.At(x, 200));
  EXPECT_TRUE(seen);
  // Absent sides draw nothing.
  EXPECT_FALSE(docx_page_decor_test::Dark(pixels.At(200, 75)));
}

// w:display read from w:pgBorders and drawn beside the title page, as
// LibreOffice draws it: a first-page border needs a title page.
TEST(DocxPageDecor, PageBordersDisplayGoesWithTheTitlePage) {
  struct Case {
    const char* display;
    int32_t titlePage, page;
    bool drawn;
  } const cases[] = {{"allPages", 0, 1, true},      {"firstPage", 1, 1, true},     {"firstPage", 1, 2, false},
                     {"firstPage", 0, 1, false},    {"notFirstPage", 1, 1, false}, {"notFirstPage", 1, 2, true},
                     {"notFirstPage", 0, 1, true},  {"", 1, 1, true}};
  for (const Case& c : cases) {
    pugi::xml_document xml;
    const std::string text = std::string("<w:pgBorders xmlns:w='w' w:offsetFrom='page' w:display='") + c.display +
                             "'><w:left w:val='single' w:sz='16' w:space='24' w:color='000000'/></w:pgBorders>";
    ASSERT_TRUE(xml.load_string(text.c_str()));
    DecorPage page;
    ASSERT_EQ(DocxSection_ReadPageBorders(page.document, xml.first_child().internal_object(),
                                          &page.section.pageBorders), VK_SUCCESS);
    page.section.hasPageBorders = 1;
    page.section.titlePage = c.titlePage;
    page.section.firstPage = 1;
    page.document->pageNumber = c.page;
    ASSERT_TRUE(page.MakeEngine());
    EXPECT_EQ(DocxSection_DrawPageBorders(page.document), VK_SUCCESS);
    const DocxTestRgbPage pixels = page.Pixels();
    bool seen = false;
    for (int32_t x = 48; x <= 56; ++x) seen |= docx_page_decor_test::Dark(pixels.At(x, 200));
    EXPECT_EQ(seen, c.drawn) << c.display << " title " << c.titlePage << " page " << c.page;
  }
}

TEST(DocxPageDecor, AnchoredObjectsByRelativeHeightOfTheirStory) {
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<w:pict xmlns:w='w' xmlns:v='v'>"
                              "<v:rect fillcolor='#ff0000' stroked='f'/>"
                              "<v:rect fillcolor='#0000ff' stroked='f'/>"
                              "<v:rect fillcolor='#00ff00' stroked='f'/></w:pict>"));
  const pugi::xml_node red = xml.first_child().first_child();
  const pugi::xml_node blue = red.next_sibling();
  const pugi::xml_node green = blue.next_sibling();
  DecorPage page;
  ASSERT_TRUE(page.MakeEngine());
  // Red (5) after blue (3) over their overlap; green belongs to a header.
  DocxDrawingObject objects[] = {docx_page_decor_test::DeferredRect(red, 5, 0, 100, 100),
                                 docx_page_decor_test::DeferredRect(blue, 3, 0, 150, 150),
                                 docx_page_decor_test::DeferredRect(green, 9, 1, 120, 120)};
  EXPECT_EQ(DocxDrawing_DrawAnchoredObjects(page.document, objects, 3, 0, 0), VK_SUCCESS);
  EXPECT_EQ(page.document->drawing, 0);
  const DocxTestRgbPage pixels = page.Pixels();
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(175, 175), 255, 0, 0));
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(225, 225), 0, 0, 255));
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(125, 125), 255, 0, 0));
}

// A v:group behind the text (negative z-index) is left out of its
// paragraph's z-ordered pass and drawn when the page draws it collected,
// its child in the group's frame.
TEST(DocxPageDecor, GroupBehindTheTextDrawnOnlyWhenCollected) {
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<w:pict xmlns:w='w' xmlns:v='v'>"
                              "<v:group style='position:absolute;width:100px;height:100px;z-index:-4' "
                              "coordsize='100,100'><v:rect style='position:absolute;left:50;top:0;width:50;height:100' "
                              "fillcolor='#ff0000' stroked='f'/></v:group></w:pict>"));
  const pugi::xml_node group = xml.first_child().first_child();
  {
    DecorPage page;
    ASSERT_TRUE(page.MakeEngine());
    DocxZOrderEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.zIndex = -4;
    entry.node = group.internal_object();
    EXPECT_EQ(DocxVml_ParsePict(page.document, nullptr, &entry, 1), VK_SUCCESS);
    const DocxTestRgbPage pixels = page.Pixels();
    EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(175, 150), 255, 255, 255)) << "drawn in the paragraph pass";
  }
  DecorPage page;
  ASSERT_TRUE(page.MakeEngine());
  DocxDrawingObject object = docx_page_decor_test::DeferredRect(group, static_cast<uint32_t>(-4), 0, 100, 100);
  EXPECT_EQ(DocxDrawing_DrawCollectedObject(page.document, &object, 0), VK_SUCCESS);
  const DocxTestRgbPage pixels = page.Pixels();
  // The child's right half of the group's 100 x 100 box at 100, 100.
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(175, 150), 255, 0, 0));
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(125, 150), 255, 255, 255));
}

TEST(DocxPageDecor, AnchoredObjectsOfOwnSectionAndBadArguments) {
  EXPECT_EQ(DocxDrawing_DrawAnchoredObjects(nullptr, nullptr, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
  DecorPage page;
  DocxSectionProps second = page.section;
  second.index = 1;
  page.section.next = &second;
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  object.sectionIndex = 1;
  EXPECT_EQ(DocxDrawing_DrawAnchoredObjects(page.document, &object, 1, 0, 1), VK_SUCCESS);
  // The section of the page is current again afterwards.
  EXPECT_EQ(page.document->currentSection, &page.section);
  EXPECT_EQ(DocxDrawing_DrawAnchoredObjects(page.document, &object, 0, 0, 1), VK_SUCCESS);
}

// A v:shape's w10:border* lines along its box, in their own colours.
TEST(DocxPageDecor, ShapeBordersAlongTheBox) {
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<w:pict xmlns:w='w' xmlns:v='v' xmlns:o='o' xmlns:w10='w10'>"
                              "<v:shape stroked='f' filled='f' o:borderleftcolor='#ff0000'>"
                              "<w10:bordertop type='single' width='16'/><w10:borderleft type='single' width='16'/>"
                              "</v:shape></w:pict>"));
  DecorPage page;
  ASSERT_TRUE(page.MakeEngine());
  DocxDrawingObject object =
      docx_page_decor_test::DeferredRect(xml.first_child().first_child(), 1, 0, 100, 100);
  EXPECT_EQ(DocxDrawing_DrawAnchoredObjects(page.document, &object, 1, 0, 0), VK_SUCCESS);
  const DocxTestRgbPage pixels = page.Pixels();
  bool top = false, left = false;
  for (int32_t d = -3; d <= 3; ++d) {
    top |= docx_page_decor_test::Dark(pixels.At(150, 100 + d));
    left |= docx_page_decor_test::Is(pixels.At(100 + d, 150), 255, 0, 0);
  }
  EXPECT_TRUE(top);
  EXPECT_TRUE(left);
  // No bottom or right border was given.
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(150, 200), 255, 255, 255));
  EXPECT_TRUE(docx_page_decor_test::Is(pixels.At(200, 150), 255, 255, 255));
}

namespace docx_page_decor_test {

const std::string& BorderDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("page_borders", "make_page_border_fixtures.py");
  return dir;
}

page_border_lines::Lines LinesOf(const DocxTestRgbPage& page) {
  return page_border_lines::Find(page.width, page.height, [&](int32_t x, int32_t y, uint8_t* rgb) {
    const uint8_t* p = page.At(x, y);
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
  });
}

}  // namespace docx_page_decor_test

// The page borders of make_page_border_fixtures.py's packages beside
// LibreOffice's pages, at 96 and 150 dpi: each side drawn where LibreOffice
// draws one, its first pixel within 2 px (at 96 dpi) plus half its
// thickness (a top or bottom line is centred on its place, LibreOffice's
// stands outside it), its thickness within 2 px and, when it is 3 px or
// more, its colour within 48 a channel. A title page takes a first-page border and leaves a
// not-first-page one; each page of two sections takes its own section's; a
// space from the text over 31 pt is kept (far: 57 pt).
TEST(DocxPageDecorPages, PageBordersStandAsLibreOfficeDrawsThem) {
  using namespace docx_page_decor_test;
  const std::string dir = BorderDir();
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* name;
    int32_t page;
    bool topAndBottom;  // compared (a header's box is drawn round it by LibreOffice only)
  } const cases[] = {{"thick", 1, true},         {"thin", 1, true},          {"topbottom", 1, true},
                     {"edge", 1, true},          {"edgesome", 1, true},      {"landscape", 2, true},
                     {"firstonly", 1, true},     {"firstonly", 2, true},     {"notfirst", 1, true},
                     {"notfirst", 2, true},      {"firsttitle", 1, true},    {"firsttitle", 2, true},
                     {"notfirsttitle", 1, true}, {"notfirsttitle", 2, true}, {"firstpage", 1, true},
                     {"notfirstpage", 2, true},  {"zback", 1, true},         {"a5", 1, false},
                     {"far", 1, true}};
  for (const int32_t dpi : {96, 150}) {
    const double k = dpi / 96.0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(c.page) + " at " + std::to_string(dpi));
      const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/" + c.name + ".docx", c.page, dpi);
      ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
      const std::string stem = dir + "/" + c.name + "-lines-" + std::to_string(dpi) + "-" + std::to_string(c.page);
      DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(c.page) + " -l " +
                   std::to_string(c.page) + " -singlefile '" + dir + "/" + c.name + ".pdf' '" + stem + "'");
      const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + ".ppm");
      ASSERT_GT(theirs.width, 0);
      page_border_lines::ExpectLike(LinesOf(ours.page), LinesOf(theirs), k, c.topAndBottom);
    }
  }
}
