// VML pages rendered against LibreOffice's PDF of the same fixtures
// (make_vml_docx.py): the box of each shape colour, the colour where
// z-ordered shapes overlap, text over shapes behind it, the background and
// the page borders; the document-core road of VML pictures; and hostile
// VML content that must end cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace docx_vml_render_test {

const std::string& VmlPageFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_vml_fixtures", "make_vml_docx.py");
  return dir;
}

struct VmlPageBox {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int64_t count = 0;
};

bool VmlPageNearColour(const uint8_t* p, const int rgb[3], int tolerance = 30) {
  return std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance &&
         std::abs(p[2] - rgb[2]) <= tolerance;
}

VmlPageBox VmlPageColourBox(const DocxTestRgbPage& page, const int rgb[3]) {
  VmlPageBox box;
  const uint8_t* p = page.rgb.data();  // raw pointers: this code runs unoptimised
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x, p += 3)
      if (VmlPageNearColour(p, rgb)) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
  return box;
}

// Filled-mask IoU of one colour on two pages of one size.
double VmlPageMaskIoU(const DocxTestRgbPage& a, const DocxTestRgbPage& b, const int rgb[3]) {
  int64_t both = 0, either = 0;
  // pdftoppm rounds the page size up, we truncate: the common area counts.
  const int32_t width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = a.rgb.data() + static_cast<size_t>(y) * a.width * 3;
    const uint8_t* q = b.rgb.data() + static_cast<size_t>(y) * b.width * 3;
    for (int32_t x = 0; x < width; ++x, p += 3, q += 3) {
      const bool in = VmlPageNearColour(p, rgb), out = VmlPageNearColour(q, rgb);
      both += in && out;
      either += in || out;
    }
  }
  return either ? double(both) / double(either) : 0;
}

struct VmlPageColour {
  std::string name;
  int rgb[3];
};

std::vector<VmlPageColour> VmlPageColours(const std::string& stem) {
  std::vector<VmlPageColour> colours;
  std::ifstream in(stem + ".boxes");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    VmlPageColour c;
    if (fields >> c.name >> c.rgb[0] >> c.rgb[1] >> c.rgb[2]) colours.push_back(c);
  }
  return colours;
}

using VmlPageRender = DocxTestRgbRender;

VmlPageRender RenderVmlPageAt(const std::string& path, int32_t dpi) { return DocxTest_RenderRgbPage(path, 1, dpi); }

bool VmlPageSameSize(const DocxTestRgbPage& a, const DocxTestRgbPage& b) {
  return a.width > 0 && b.width > 0 && std::abs(a.width - b.width) <= 2 && std::abs(a.height - b.height) <= 2;
}

}  // namespace docx_vml_render_test

using docx_vml_render_test::VmlPageColourBox;
using docx_vml_render_test::VmlPageColour;
using docx_vml_render_test::RenderVmlPageAt;
using docx_vml_render_test::VmlPageSameSize;
using docx_vml_render_test::VmlPageBox;
using docx_vml_render_test::VmlPageColours;
using docx_vml_render_test::VmlPageFixtureDir;
using docx_vml_render_test::VmlPageMaskIoU;
using docx_vml_render_test::VmlPageNearColour;
using docx_vml_render_test::VmlPageRender;

class DocxVmlAgainstLibreOffice : public ::testing::TestWithParam<const char*> {};

// LibreOffice's own DOCX ("lo") is drawn from its VML fallbacks alone.
TEST_P(DocxVmlAgainstLibreOffice, EveryShapeColourCoversTheSamePixels) {
  const std::string stem = VmlPageFixtureDir() + "/" + GetParam();
  const std::string ours_docx = std::string(GetParam()) == "lo" ? stem + "_vml.docx" : stem + ".docx";
  for (int32_t dpi : {150, 96}) {
    const VmlPageRender ours = RenderVmlPageAt(ours_docx, dpi);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + (dpi == 96 ? "-96-1.ppm" : "-1.ppm"));
    ASSERT_TRUE(VmlPageSameSize(ours.page, theirs)) << ours.page.width << "x" << ours.page.height;
    for (const VmlPageColour& c : VmlPageColours(stem)) {
      const double iou = VmlPageMaskIoU(ours.page, theirs, c.rgb);
      std::printf("vml-figure %s %s at %d dpi IoU %.3f\n", GetParam(), c.name.c_str(), dpi, iou);
      EXPECT_GE(iou, 0.9) << GetParam() << " " << c.name << " at " << dpi << " dpi";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocxVmlAgainstLibreOffice, ::testing::Values("shapes", "zorder", "zparas", "group", "nested", "lo"));

// LibreOffice's VML of each shape drawn as its DrawingML form beside it is.
TEST(DocxVmlRender, VmlFormMatchesTheDrawingMlForm) {
  const std::string stem = VmlPageFixtureDir() + "/lo";
  const VmlPageRender vml = RenderVmlPageAt(stem + "_vml.docx", 96);
  const VmlPageRender dml = RenderVmlPageAt(stem + "_dml.docx", 96);
  ASSERT_EQ(vml.renderStatus, VK_SUCCESS);
  ASSERT_EQ(dml.renderStatus, VK_SUCCESS);
  ASSERT_TRUE(VmlPageSameSize(vml.page, dml.page));
  for (const VmlPageColour& c : VmlPageColours(stem))
    EXPECT_GE(VmlPageMaskIoU(vml.page, dml.page, c.rgb), 0.95) << c.name;
}

TEST(DocxVmlRender, OverlapShowsTheHigherZIndexAndTextLiesOverShapesBehindIt) {
  const std::string stem = VmlPageFixtureDir() + "/zorder";
  const VmlPageRender ours = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  const int red[3] = {220, 30, 30}, green[3] = {30, 180, 40};
  // The overlap of red (z 3) over blue (z 2): 250pt, 400pt on the page.
  const int32_t x = 250 * 150 / 72, y = 400 * 150 / 72;
  EXPECT_TRUE(VmlPageNearColour(theirs.At(x, y), red));
  EXPECT_TRUE(VmlPageNearColour(ours.page.At(x, y), red));
  // Dark text pixels inside the green box behind the text.
  const VmlPageBox box = VmlPageColourBox(ours.page, green);
  ASSERT_GT(box.count, 1000);
  int64_t dark = 0;
  for (int32_t yy = box.top; yy <= box.bottom; ++yy)
    for (int32_t xx = box.left; xx <= box.right; ++xx) {
      const uint8_t* p = ours.page.At(xx, yy);
      dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
    }
  EXPECT_GT(dark, 200);
}

// Shapes anchored in different paragraphs overlap by z-index, whichever
// paragraph comes first.
TEST(DocxVmlRender, OverlapAcrossParagraphsShowsTheHigherZIndex) {
  const std::string stem = VmlPageFixtureDir() + "/zparas";
  const VmlPageRender ours = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  const int red[3] = {220, 30, 30}, magenta[3] = {200, 40, 200};
  struct Overlap {
    const char* name;
    int32_t xPt, yPt;
    const int* visible;
  };
  const Overlap overlaps[] = {
      {"earlier paragraph z 3 over later z 2", 250, 400, red},
      {"later paragraph z 4 over earlier z 1", 250, 630, magenta},
  };
  for (const Overlap& o : overlaps) {
    const int32_t x = o.xPt * 150 / 72, y = o.yPt * 150 / 72;
    EXPECT_TRUE(VmlPageNearColour(theirs.At(x, y), o.visible)) << "LibreOffice: " << o.name;
    EXPECT_TRUE(VmlPageNearColour(ours.page.At(x, y), o.visible)) << o.name;
  }
}

// A static shape is drawn with its line: on that line's page, not on the
// other pages the paragraph runs over.
TEST(DocxVmlRender, StaticShapesShowOnTheirLinesPageOnly) {
  const std::string stem = VmlPageFixtureDir() + "/staticsplit";
  const int red[3] = {220, 30, 30}, blue[3] = {40, 60, 220};
  for (int32_t page : {1, 2}) {
    const VmlPageRender ours = DocxTest_RenderRgbPage(stem + ".docx", page, 150);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << page;
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-" + std::to_string(page) + ".ppm");
    ASSERT_TRUE(VmlPageSameSize(ours.page, theirs)) << page;
    for (const int* colour : {red, blue}) {
      const VmlPageBox a = VmlPageColourBox(ours.page, colour), b = VmlPageColourBox(theirs, colour);
      std::printf("vml-static page %d colour %d,%d,%d: ours %lld px at %d,%d, LibreOffice %lld px at %d,%d\n", page,
                  colour[0], colour[1], colour[2], static_cast<long long>(a.count), a.left, a.top,
                  static_cast<long long>(b.count), b.left, b.top);
      EXPECT_EQ(a.count > 500, b.count > 500) << "page " << page << " colour " << colour[0];
      if (a.count > 500 && b.count > 500) {
        EXPECT_NEAR(a.count, b.count, b.count / 10) << page;
        EXPECT_NEAR(a.top, b.top, 8) << page;
      }
    }
  }
}

TEST(DocxVmlRender, BackgroundColourOnlyWithTheSetting) {
  const VmlPageRender shown = RenderVmlPageAt(VmlPageFixtureDir() + "/background.docx", 150);
  const VmlPageRender hidden = RenderVmlPageAt(VmlPageFixtureDir() + "/background_off.docx", 150);
  ASSERT_EQ(shown.renderStatus, VK_SUCCESS);
  ASSERT_EQ(hidden.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(VmlPageFixtureDir() + "/background-1.ppm");
  const DocxTestRgbPage theirsOff = DocxTest_ReadPpm(VmlPageFixtureDir() + "/background_off-1.ppm");
  ASSERT_TRUE(VmlPageSameSize(shown.page, theirs));
  const int32_t x = 20, y = shown.page.height - 20;
  const uint8_t* lo = theirs.At(x, y);
  const int expected[3] = {lo[0], lo[1], lo[2]};
  EXPECT_TRUE(VmlPageNearColour(shown.page.At(x, y), expected, 6));
  const int white[3] = {255, 255, 255};
  EXPECT_TRUE(VmlPageNearColour(hidden.page.At(x, y), white, 2));
  EXPECT_TRUE(VmlPageNearColour(theirsOff.At(x, y), white, 2));
}

TEST(DocxVmlRender, TiledBackgroundRepeatsWithThePictureSize) {
  // A 64 x 48 pixel picture, its top left quarter red, the rest green: one
  // tile is 64 x 48 pixels at 96 dpi and 100 x 75 at 150 (it was 64 x 48 at
  // every resolution). LibreOffice draws no background picture to compare:
  // its page is white where the first tiles stand, though the settings ask
  // for the background (w:displayBackgroundShape; docs/limits.md).
  const int red[3] = {220, 30, 30}, green[3] = {30, 180, 40}, white[3] = {255, 255, 255};
  for (const int32_t dpi : {96, 150}) {
    const VmlPageRender ours = RenderVmlPageAt(VmlPageFixtureDir() + "/tiled.docx", dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << dpi;
    const double tw = 64 * dpi / 96.0, th = 48 * dpi / 96.0;
    // Rows 2 and 3 hold the page's word.
    for (int32_t row : {0, 1, 4, 5})
      for (int32_t column = 0; column < 4; ++column) {
        const int32_t x = int32_t(column * tw), y = int32_t(row * th);
        EXPECT_TRUE(VmlPageNearColour(ours.page.At(x + int32_t(tw / 4), y + int32_t(th / 4)), red))
            << dpi << " dpi tile " << column << "," << row;
        EXPECT_TRUE(VmlPageNearColour(ours.page.At(x + int32_t(tw * 3 / 4), y + int32_t(th / 4)), green))
            << dpi << " dpi tile " << column << "," << row;
        EXPECT_TRUE(VmlPageNearColour(ours.page.At(x + int32_t(tw / 4), y + int32_t(th * 3 / 4)), green))
            << dpi << " dpi tile " << column << "," << row;
      }
    // The last tiles are cut by the page edge.
    const uint8_t* corner = ours.page.At(ours.page.width - 2, ours.page.height - 2);
    EXPECT_TRUE(VmlPageNearColour(corner, red) || VmlPageNearColour(corner, green)) << dpi;
  }
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(VmlPageFixtureDir() + "/tiled-1.ppm");
  ASSERT_GT(theirs.width, 100);
  for (const int32_t x : {25, 75}) EXPECT_TRUE(VmlPageNearColour(theirs.At(x, 18), white, 2)) << "LibreOffice " << x;
}

class DocxVmlPageBorders : public ::testing::TestWithParam<std::pair<const char*, int32_t>> {};

// The left border 24 points outside a one-inch margin (100 pixels at 150
// dpi) or 24 points inside the page edge (50 pixels).
TEST_P(DocxVmlPageBorders, WithinAPixelOfLibreOffice) {
  const std::string stem = VmlPageFixtureDir() + "/" + GetParam().first;
  const int32_t expectedLeft = GetParam().second;
  const VmlPageRender ours = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  // The dark column of the left border and the dark row of the top one.
  auto darkColumn = [](const DocxTestRgbPage& page, int32_t y) {
    for (int32_t x = 0; x < page.width / 2; ++x)
      if (page.At(x, y)[0] < 100) return x;
    return -1;
  };
  auto darkRow = [](const DocxTestRgbPage& page, int32_t x) {
    for (int32_t y = 0; y < page.height / 2; ++y)
      if (page.At(x, y)[0] < 100) return y;
    return -1;
  };
  const int32_t mid = ours.page.height / 2;
  EXPECT_NEAR(darkColumn(ours.page, mid), expectedLeft, 2);
  EXPECT_NEAR(darkColumn(ours.page, mid), darkColumn(theirs, mid), 1);
  EXPECT_NEAR(darkRow(ours.page, ours.page.width / 2), darkRow(theirs, theirs.width / 2), 1);
}

INSTANTIATE_TEST_SUITE_P(Measured, DocxVmlPageBorders,
                         ::testing::Values(std::make_pair("borders", 100), std::make_pair("borders_page", 50)));

TEST(DocxVmlRender, HostileContentEndsCleanly) {
  // Groups nested too deep make the document malformed.
  EXPECT_EQ(RenderVmlPageAt(VmlPageFixtureDir() + "/hostile/deep_groups.docx", 96).loadStatus, VK_ERR_FORMAT);
  const char* names[] = {"many_formulas", "nan_formulas", "coordsize",
                         "long_path",   "shape_types",   "empty_background", "tiny_tiles", "dot_background",
                         "picture_levels"};
  for (const char* name : names) {
    const VmlPageRender ours = RenderVmlPageAt(VmlPageFixtureDir() + "/hostile/" + name + ".docx", 96);
    EXPECT_TRUE(ours.loadStatus == VK_SUCCESS || ours.loadStatus == VK_ERR_FORMAT) << name << " " << ours.loadStatus;
    if (ours.loadStatus == VK_SUCCESS) {
      EXPECT_EQ(ours.renderStatus, VK_SUCCESS) << name;
    }
  }
}

// The document-core road: the inline picture, the rule and the floating
// picture centred on the page, in document order.
TEST(DocxVmlRender, PicturesAndRulesReachTheDocumentBuilder) {
  const std::string docx = VmlPageFixtureDir() + "/builder.docx";
  const std::string json = vk_scratch::ProcessDir() + docx.substr(docx.rfind('/')) + ".json";
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t rules = 0, images = 0;
  for (size_t at = text.find("\"blockType\":4"); at != std::string::npos; at = text.find("\"blockType\":4", at + 1))
    ++rules;
  for (size_t at = text.find("\"key\":\"imageUrl\""); at != std::string::npos;
       at = text.find("\"key\":\"imageUrl\"", at + 1))
    ++images;
  EXPECT_EQ(rules, 1u);
  EXPECT_EQ(images, 2u);
  // The inline picture in its size; the floating one 120pt wide, centred on
  // the 8.5in page, 100pt down, both coordinates page-relative (flags 0x101).
  EXPECT_NE(text.find("\"value\":\"0.833333\",\"key\":\"width\""), std::string::npos);
  EXPECT_NE(text.find("\"value\":\"1.66667\",\"key\":\"width\""), std::string::npos);
  EXPECT_NE(text.find("\"value\":\"3.41667\",\"key\":\"x\""), std::string::npos);
  EXPECT_NE(text.find("\"value\":\"1.38889\",\"key\":\"y\""), std::string::npos);
  EXPECT_NE(text.find("\"value\":\"257\",\"key\":\"flags\""), std::string::npos);
}

// One load, eight threads rendering its VML pages: the same pixels as one
// render (shape types and formulas are the render's own, the parts shared).
TEST(DocxVmlRender, EightThreadsRenderTheSameShapes) {
  FilterLoadRecord load{};
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  for (const char* name : {"shapes", "group", "lo_vml", "tiled"})
    DocxTest_ExpectSameOnEightThreads(VmlPageFixtureDir() + "/" + name + ".docx", name, load, 1,
                                      [](const BITMAPHANDLE& bitmap) { return DocxTest_RgbOf(bitmap).rgb; });
}

// Our words of page 1 of a fixture and LibreOffice's (pdftotext).
struct VmlWordPair {
  int status = 0;
  std::vector<DocxTestWord> ours, theirs;
};

VmlWordPair VmlWordsOf(const std::string& stem) {
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(stem + ".docx", 1);
  VmlWordPair out;
  out.status = loaded.page.status;
  out.ours = DocxTest_DrawnWords(loaded.page.calls);
  out.theirs = DocxTest_PdfPageWords(stem + ".pdf", 1);
  return out;
}

// A rectangle's text box: the words drawn are LibreOffice's (pdftotext),
// bag-of-words F1.
TEST(DocxVmlRender, TextBoxPageHoldsLibreOfficesWords) {
  const std::string stem = VmlPageFixtureDir() + "/textbox";
  const VmlWordPair words = VmlWordsOf(stem);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::vector<DocxTestWord>& ours = words.ours;
  const std::vector<DocxTestWord>& theirs = words.theirs;
  ASSERT_GE(theirs.size(), 4u);
  EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.98);
}

// A shape wrapping top and bottom (200 x 72pt at 72pt, 120pt: 250 to 400
// px down at 150 dpi, where the word places are) keeps the lines off its
// band: LibreOffice's line tops (pdftotext) within 4 px, none inside the
// band, the same words.
TEST(DocxVmlRender, LinesAboveAndBelowATopAndBottomWrap) {
  const std::string stem = VmlPageFixtureDir() + "/wraps";
  const VmlWordPair words = VmlWordsOf(stem);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::vector<DocxTestWord>& ours = words.ours;
  const std::vector<DocxTestWord>& theirs = words.theirs;
  ASSERT_GE(theirs.size(), 40u);
  EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.98);
  auto lineTops = [](const std::vector<DocxTestWord>& words) {
    std::vector<double> tops;
    for (const DocxTestWord& w : words)
      if (tops.empty() || std::fabs(w.y - tops.back()) > 4) tops.push_back(w.y);
    return tops;
  };
  const std::vector<double> mine = lineTops(ours), ref = lineTops(theirs);
  ASSERT_EQ(mine.size(), ref.size());
  int32_t below = 0;
  double worst = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    worst = std::max(worst, std::fabs(mine[i] - ref[i]));
    EXPECT_NEAR(mine[i], ref[i], 4) << "line " << i;
    EXPECT_FALSE(mine[i] > 250 - 12 && mine[i] < 400) << "line " << i << " at " << mine[i] << " in the band";
    below += ref[i] >= 400;
  }
  EXPECT_GE(below, 3);
  std::printf("vml-figure wrap lines %zu (%d below the shape), worst line top %.1f px\n", ref.size(), below, worst);
  // The shape itself where LibreOffice draws it.
  const VmlPageRender page = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(page.renderStatus, VK_SUCCESS);
  const int blue[3] = {40, 60, 220};
  EXPECT_GE(VmlPageMaskIoU(page.page, DocxTest_ReadPpm(stem + "-1.ppm"), blue), 0.95);
}

// v:imagedata crops: the kept half of each picture fills its box where
// LibreOffice's does, and the cropped halves show nowhere.
// Our page of a fixture at 150 dpi and LibreOffice's.
struct VmlRenderPair {
  VmlPageRender ours;
  DocxTestRgbPage theirs;
};

VmlRenderPair VmlRenderPairOf(const std::string& stem) {
  return VmlRenderPair{RenderVmlPageAt(stem + ".docx", 150), DocxTest_ReadPpm(stem + "-1.ppm")};
}

TEST(DocxVmlRender, CroppedPicturesShowTheirKeptPart) {
  const std::string stem = VmlPageFixtureDir() + "/crops";
  const VmlRenderPair pages = VmlRenderPairOf(stem);
  const VmlPageRender& ours = pages.ours;
  const DocxTestRgbPage& theirs = pages.theirs;
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  for (const VmlPageColour& c : VmlPageColours(stem)) {
    const double iou = VmlPageMaskIoU(ours.page, theirs, c.rgb);
    std::printf("vml-figure crop %s IoU %.3f\n", c.name.c_str(), iou);
    EXPECT_GE(iou, 0.9) << c.name;
  }
  const int blue[3] = {40, 60, 220}, green[3] = {30, 180, 40};
  for (const DocxTestRgbPage* page : {&ours.page, &theirs}) {
    EXPECT_LT(VmlPageColourBox(*page, blue).count, 50) << (page == &theirs ? "LibreOffice" : "ours");
    EXPECT_LT(VmlPageColourBox(*page, green).count, 50) << (page == &theirs ? "LibreOffice" : "ours");
  }
}

// v:imagedata gain and blacklevel: the washed-out copy of a black | blue
// picture is light where the plain one is dark, as in LibreOffice's page,
// and keeps its blue half bluer than its black half.
TEST(DocxVmlRender, WashedOutPictureIsDrawnLight) {
  const VmlRenderPair pages = VmlRenderPairOf(VmlPageFixtureDir() + "/washout");
  const VmlPageRender& ours = pages.ours;
  const DocxTestRgbPage& theirs = pages.theirs;
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  // Mean R, G, B over the middle of a picture half (points placed(x, 72, 144, 72)).
  auto mean = [](const DocxTestRgbPage& page, double leftPoints, int32_t channel) {
    const int32_t x0 = static_cast<int32_t>((leftPoints + 12) * 150 / 72), x1 = x0 + 100;
    const int32_t y0 = static_cast<int32_t>(84 * 150 / 72), y1 = y0 + 100;
    double sum = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) sum += page.At(x, y)[channel];
    return sum / (100.0 * 100.0);
  };
  for (const DocxTestRgbPage* page : {&ours.page, &theirs}) {
    const char* who = page == &theirs ? "LibreOffice" : "ours";
    const double plainBlack = mean(*page, 72, 0), washedBlack = mean(*page, 288, 0);
    const double washedBlueRed = mean(*page, 360, 0), washedBlue = mean(*page, 360, 2);
    std::printf("vml-figure washout %s: black %.0f -> %.0f, blue half R %.0f B %.0f\n", who, plainBlack, washedBlack,
                washedBlueRed, washedBlue);
    EXPECT_LT(plainBlack, 20) << who;
    EXPECT_GT(washedBlack, 150) << who;
    EXPECT_GT(washedBlue, washedBlueRed + 20) << who;
  }
  EXPECT_NEAR(mean(ours.page, 288, 0), mean(theirs, 288, 0), 45);
  EXPECT_NEAR(mean(ours.page, 360, 2), mean(theirs, 360, 2), 30);
}

// A floating shape with wrapcoords moves no text: the word after it on its
// line and the next paragraph stand where LibreOffice has them, the shape
// where its margins put it.
TEST(DocxVmlRender, WrapcoordsShapeLeavesTheTextInPlace) {
  const std::string stem = VmlPageFixtureDir() + "/wrapcoords";
  const VmlWordPair words = VmlWordsOf(stem);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::vector<DocxTestWord>& ours = words.ours;
  const std::vector<DocxTestWord>& theirs = words.theirs;
  for (const char* text : {"Anchor", "after", "Following"}) {
    const DocxTestWord *o = nullptr, *t = nullptr;
    for (const DocxTestWord& w : ours) o = !o && w.text == text ? &w : o;
    for (const DocxTestWord& w : theirs) t = !t && w.text == text ? &w : t;
    ASSERT_TRUE(o && t) << text;
    EXPECT_NEAR(o->x, t->x, 8) << text;
    EXPECT_NEAR(o->y, t->y, 8) << text;
  }
  const VmlPageRender page = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(page.renderStatus, VK_SUCCESS);
  const int blue[3] = {40, 60, 220};
  const double iou = VmlPageMaskIoU(page.page, DocxTest_ReadPpm(stem + "-1.ppm"), blue);
  std::printf("vml-figure wrapcoords shape IoU %.3f\n", iou);
  EXPECT_GE(iou, 0.9);
}

// An o:hr rule spans the text area, as LibreOffice draws it.
TEST(DocxVmlRender, HorizontalRuleAsWideAsTheText) {
  const std::string stem = VmlPageFixtureDir() + "/rule";
  const VmlPageRender ours = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  const int blue[3] = {40, 60, 220};
  const VmlPageBox mine = VmlPageColourBox(ours.page, blue), lo = VmlPageColourBox(theirs, blue);
  ASSERT_GT(lo.count, 1000);
  EXPECT_NEAR(mine.left, lo.left, 2);
  EXPECT_NEAR(mine.right, lo.right, 2);
  EXPECT_NEAR(mine.bottom - mine.top, lo.bottom - lo.top, 2);
}

// A v:fill picture fills the rectangle's box: 144 x 72 points at 1 inch.
TEST(DocxVmlRender, PictureFillCoversTheBox) {
  const VmlPageRender ours = RenderVmlPageAt(VmlPageFixtureDir() + "/picturefill.docx", 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const int green[3] = {30, 180, 40};
  const VmlPageBox box = VmlPageColourBox(ours.page, green);
  EXPECT_NEAR(box.left, 150, 2);
  EXPECT_NEAR(box.top, 150, 2);
  EXPECT_NEAR(box.right, 449, 2);
  EXPECT_NEAR(box.bottom, 299, 2);
  EXPECT_GT(box.count, 300 * 150 * 9 / 10);
}

// v:fill type="tile": the 32 x 32 pixel picture (96 dpi) repeats from the
// box's top left at its own size, 50 px at 150 dpi, and stops at the box.
// (At 96 dpi LibreOffice's tiles drift by sub-pixel steps: 150 dpi only.)
TEST(DocxVmlRender, TiledPictureFillRepeatsAtThePictureSize) {
  const std::string stem = VmlPageFixtureDir() + "/tilefill";
  const VmlPageRender ours = RenderVmlPageAt(stem + ".docx", 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  const int red[3] = {220, 30, 30}, blue[3] = {40, 60, 220};
  ASSERT_TRUE(VmlPageSameSize(ours.page, theirs));
  EXPECT_GE(VmlPageMaskIoU(ours.page, theirs, red), 0.9);
  EXPECT_GE(VmlPageMaskIoU(ours.page, theirs, blue), 0.9);
  // 72pt, 72pt, 216 x 144pt: 150, 150 to 600, 450 px; red quarters start
  // every 50 px, blue fills the rest.
  for (const DocxTestRgbPage* page : {&ours.page, &theirs}) {
    for (int32_t tile = 0; tile < 9; ++tile) {
      const int32_t x = 150 + tile * 50;
      EXPECT_TRUE(VmlPageNearColour(page->At(x + 12, 162), red)) << "tile " << tile;
      EXPECT_TRUE(VmlPageNearColour(page->At(x + 37, 162), blue)) << "tile " << tile;
      EXPECT_TRUE(VmlPageNearColour(page->At(x + 12, 187), blue)) << "tile " << tile;
    }
    const VmlPageBox box = VmlPageColourBox(*page, blue);
    EXPECT_NEAR(box.left, 150, 2);
    EXPECT_NEAR(box.right, 599, 2);
    EXPECT_NEAR(box.bottom, 449, 2);
  }
}

// A VML shape cut to an exact line inside a frame of exact height keeps the
// frame's clip for the lines after it: the shape's own clip replaced the
// frame's and was then dropped, and the second exact line, which starts
// inside the frame and ends past its foot, showed its text below the frame.
TEST(DocxVmlRender, AShapeCutToAnExactLineKeepsTheFramesClip) {
  const std::string w = "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
                        "xmlns:v='urn:schemas-microsoft-com:vml'";
  // A 3 in frame 30 pt high at the margins' corner; exact 24 pt lines of
  // 12 pt text, a 30 pt red square first.
  const std::string document =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><w:document " + w + "><w:body><w:p><w:pPr>"
      "<w:framePr w:w='4320' w:h='600' w:hRule='exact' w:wrap='around' w:hAnchor='margin' w:vAnchor='margin' "
      "w:x='0' w:y='0'/><w:spacing w:line='480' w:lineRule='exact'/></w:pPr>"
      "<w:r><w:pict><v:rect style='width:30pt;height:30pt' fillcolor='#FF0000' stroked='f'/></w:pict></w:r>"
      "<w:r><w:rPr><w:sz w:val='24'/></w:rPr><w:t xml:space='preserve'>Alpha beta gamma delta epsilon zeta eta "
      "theta iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega</w:t></w:r></w:p>"
      "<w:p><w:r><w:t> </w:t></w:r></w:p>"
      "<w:sectPr><w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' w:right='1440' w:bottom='1440' "
      "w:left='1440' w:header='720' w:footer='720' w:gutter='0'/></w:sectPr></w:body></w:document>";
  DocxTestScratch scratch("docx_vml_exact_frame");
  const std::string path = DocxTest_DocumentPackage(scratch.path(), "frame.docx", document);
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const VmlPageRender ours = RenderVmlPageAt(path, dpi);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    const int32_t frameTop = dpi, frameFoot = dpi + dpi * 30 / 72, frameRight = dpi + dpi * 3;
    int32_t red = 0, darkInside = 0, darkBelow = 0;
    for (int32_t y = 0; y < ours.page.height; ++y)
      for (int32_t x = 0; x < ours.page.width; ++x) {
        const uint8_t* p = ours.page.At(x, y);
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
        if (p[0] >= 100 || p[1] >= 100 || p[2] >= 100) continue;
        if (y >= frameTop && y < frameFoot && x < frameRight) ++darkInside;
        if (y > frameFoot + 1) ++darkBelow;
      }
    EXPECT_GT(red, 0);
    EXPECT_GT(darkInside, 0);  // the first line's text
    EXPECT_EQ(darkBelow, 0);
  }
}
