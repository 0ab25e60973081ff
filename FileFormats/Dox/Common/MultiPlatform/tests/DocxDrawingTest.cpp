// DrawingML objects of DOCX pages: the object lists, extents and positions,
// crops and outlines as tables, and pictures on rendered pages against
// LibreOffice's PDF of the same fixtures (make_docx_drawing_fixtures.py).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DocBuilder.h"
#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxLetterDocument.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestCore.h"
#include "DocxTestSupport.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxLoadFixture.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace docx_drawing_test {

const std::string& DrawingFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_drawing_fixtures", "make_docx_drawing_fixtures.py");
  return dir;
}

using RgbPage = DocxTestRgbPage;

struct Box {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int64_t count = 0;
  bool Empty() const { return count < 20; }
};

bool Near(const uint8_t* p, const int rgb[3]) {
  return std::abs(p[0] - rgb[0]) <= 16 && std::abs(p[1] - rgb[1]) <= 16 && std::abs(p[2] - rgb[2]) <= 16;
}

// Rows and columns holding at least four pixels of the colour: blends at
// other objects' edges that happen to come near it do not count.
Box BoxOf(const RgbPage& page, const int rgb[3]) {
  Box box;
  std::vector<int32_t> rows(page.height), columns(page.width);
  // Raw pointers and the test inline: this code runs unoptimised.
  const uint8_t* p = page.rgb.data();
  int32_t* column = columns.data();
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  for (int32_t y = 0; y < page.height; ++y) {
    int32_t inRow = 0;
    for (int32_t x = 0; x < page.width; ++x, p += 3)
      if (std::abs(p[0] - r) <= 16 && std::abs(p[1] - g) <= 16 && std::abs(p[2] - b) <= 16) {
        ++inRow;
        ++column[x];
      }
    rows[y] = inRow;
    box.count += inRow;
  }
  for (int32_t y = 0; y < page.height; ++y)
    if (rows[y] >= 4) box.top = std::min(box.top, y), box.bottom = y;
  for (int32_t x = 0; x < page.width; ++x)
    if (columns[x] >= 4) box.left = std::min(box.left, x), box.right = x;
  return box;
}

double BoxIoU(const Box& a, const Box& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
  if (w <= 0 || h <= 0) return 0;
  const double areaA = double(a.right - a.left + 1) * (a.bottom - a.top + 1);
  const double areaB = double(b.right - b.left + 1) * (b.bottom - b.top + 1);
  return w * h / (areaA + areaB - w * h);
}

int64_t InkIn(const RgbPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom);

struct Colour {
  std::string name;
  int rgb[3];
};

std::vector<Colour> ReadColours(const std::string& path) {
  std::vector<Colour> colours;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Colour c;
    if (fields >> c.name >> c.rgb[0] >> c.rgb[1] >> c.rgb[2]) colours.push_back(c);
  }
  return colours;
}

// A load of the fixture and a render of one page with the host's decoder.
struct RenderedDrawingPage : DocxTestRgbRender {
  RgbPage theirs;  // LibreOffice's page, when asked for
  bool Comparable() const {
    return renderStatus == VK_SUCCESS && page.width == theirs.width && page.height == theirs.height && page.width > 0;
  }
};

RenderedDrawingPage RenderDrawingPage(const std::string& path, int32_t page) {
  RenderedDrawingPage out;
  static_cast<DocxTestRgbRender&>(out) = DocxTest_RenderRgbPage(path, page);
  return out;
}

// Page 1 of the fixture, ours and LibreOffice's.
RenderedDrawingPage RenderBesideLibreOffice(const char* name) {
  const std::string stem = DrawingFixtureDir() + "/" + name;
  RenderedDrawingPage both = RenderDrawingPage(stem + ".docx", 1);
  both.theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  return both;
}

// A document on a US-letter section with 1-inch margins at 150 dpi.
struct DrawingDocument : DocxTestLetterDocument {
  DrawingDocument() : DocxTestLetterDocument(150, 150) {
    document->headerBlockHeight = 150;
    document->bodyBottom = 1350;
    document->columnWidth = 975;
  }
};

using CoreHandle = DocxTestCoreHandle;

struct CoreImage {
  double x = 0, y = 0, width = 0, height = 0;
  uint32_t flags = 0;
  std::string bytes;
};

std::string DecodeBase64(const std::string& text) {
  std::string out;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(alphabet, c);
    if (!at || !c) break;
    group = (group << 6) | static_cast<uint32_t>(at - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((group >> bits) & 0xFF));
    }
  }
  return out;
}

// Where the document-core JSON of a fixture goes: the process's own folder,
// the fixture's name.
std::string CoreJsonPath(const std::string& docx) {
  return vk_scratch::ProcessDir() + docx.substr(docx.rfind('/')) + ".json";
}

// The pictures of the first section's paragraphs through the file host's
// document-core road.
std::vector<CoreImage> CoreImagesOf(const std::string& docx, int* status) {
  std::vector<CoreImage> images;
  const std::string json = CoreJsonPath(docx);
  *status = DocxTest_WriteDocCore(docx, json);
  if (*status != VK_SUCCESS) return images;
  CoreHandle doc, section;
  *status = V_DCE_ImportJSON(json.c_str(), doc.out());
  if (*status != VK_SUCCESS) return images;
  V_DCE_GetSection(doc.h, 0, section.out());
  for (const CoreHandle& block : DocxTest_CoreMembers(section.h, "content"))
    for (const CoreHandle& item : DocxTest_CoreMembers(block.h, "content")) {
      uint32_t kind = 99;
      V_DC_GetUINT32(item.h, "type", &kind);
      if (kind != 2) continue;
      CoreImage image;
      V_DC_GetDOUBLE(item.h, "_x", &image.x);
      V_DC_GetDOUBLE(item.h, "_y", &image.y);
      V_DC_GetDOUBLE(item.h, "_width", &image.width);
      V_DC_GetDOUBLE(item.h, "_height", &image.height);
      V_DC_GetUINT32(item.h, "_flags", &image.flags);
      const std::string url = DocxTest_CoreString(item.h, "_imageUrl");
      const size_t comma = url.find(',');
      if (comma != std::string::npos) image.bytes = DecodeBase64(url.substr(comma + 1));
      images.push_back(std::move(image));
    }
  return images;
}

}  // namespace docx_drawing_test

using docx_drawing_test::DrawingDocument;

TEST(DocxDrawingLists, AppendKeepsEveryRecordAndStampsIt) {
  DrawingDocument doc;
  doc.document->areaKind = 1;
  doc.document->currentElementIndex = 4;
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  DocxDrawingObject* list = nullptr;
  // Past the first array of ten and two growths.
  for (int32_t i = 0; i < 45; ++i) {
    object.zOrder = static_cast<uint32_t>(i);
    ASSERT_EQ(DocxDrawingObject_AppendToList(doc.document, &object, &list, i, VK_SRC), VK_SUCCESS);
  }
  for (int32_t i = 0; i < 45; ++i) {
    EXPECT_EQ(list[i].zOrder, static_cast<uint32_t>(i));
    EXPECT_EQ(list[i].storyKind, 1);
    EXPECT_EQ(list[i].elementIndex, 4);
  }
  V_LocalFree(list, VK_SRC);
  // Outside the pagination pass nothing is listed.
  doc.document->rendering = 1;
  list = nullptr;
  EXPECT_EQ(DocxDrawingObject_AppendIfPaginating(doc.document, &object, &list, 0, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(list, nullptr);
}

TEST(DocxDrawingLists, ZOrderKeysSortAsUnsigned) {
  uint32_t keys[][2] = {{0x80000001u, 0}, {5, 1}, {0xFFFFFFFFu, 2}, {0x7FFFFFFFu, 3}, {5, 4}};
  std::qsort(keys, 5, sizeof keys[0], DocxDrawing_CompareZOrderKeys);
  const uint32_t order[] = {1, 4, 3, 0, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(keys[i][1], order[i]) << i;
}

TEST(DocxDrawingExtent, SizesAndRelativeSizes) {
  DrawingDocument doc;
  struct {
    const char* xml;
    double width, height;
  } cases[] = {
      {"<wp:extent cx='914400' cy='457200'/>", 150, 75},
      {"<wp:extent cx='0' cy='-5'/>", 0, 0},                        // zero and negative: nothing
      {"<wp:extent cx='1099511627776' cy='9223372036854775807'/>",  // 2^40 and 2^63 - 1: bounded
       2147483647.0 * 150 / 914400, 2147483647.0 * 150 / 914400},
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(c.xml));
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    EXPECT_EQ(DocxDrawing_ReadExtent(doc.document, xml.first_child().internal_object(), &object), VK_SUCCESS);
    EXPECT_DOUBLE_EQ(object.width, c.width) << c.xml;
    EXPECT_DOUBLE_EQ(object.height, c.height) << c.xml;
  }
  struct {
    const char* xml;
    bool horizontal;
    double expected;
  } relative[] = {
      {"<wp14:sizeRelH relativeFrom='page'><wp14:pctWidth>50000</wp14:pctWidth></wp14:sizeRelH>", true, 637.5},
      {"<wp14:sizeRelH relativeFrom='margin'><wp14:pctWidth>10000</wp14:pctWidth></wp14:sizeRelH>", true, 97.5},
      {"<wp14:sizeRelH relativeFrom='leftMargin'><wp14:pctWidth>100000</wp14:pctWidth></wp14:sizeRelH>", true,
       150},
      {"<wp14:sizeRelV relativeFrom='page'><wp14:pctHeight>25000</wp14:pctHeight></wp14:sizeRelV>", false, 412.5},
      {"<wp14:sizeRelV relativeFrom='page'><wp14:pctHeight></wp14:pctHeight></wp14:sizeRelV>", false, 33},
      {"<wp14:sizeRelV relativeFrom='page'><wp14:pctHeight>-4000</wp14:pctHeight></wp14:sizeRelV>", false, 33},
  };
  for (const auto& c : relative) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(c.xml));
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    object.width = object.height = 33;
    if (c.horizontal)
      DocxDrawing_ReadRelativeWidth(doc.document, xml.first_child().internal_object(), &object);
    else
      DocxDrawing_ReadRelativeHeight(doc.document, xml.first_child().internal_object(), &object);
    EXPECT_DOUBLE_EQ(c.horizontal ? object.width : object.height, c.expected) << c.xml;
  }
  // "margin" with no column width: the page less both margins.
  doc.document->columnWidth = 0;
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<wp14:sizeRelH relativeFrom='margin'><wp14:pctWidth>50000</wp14:pctWidth></wp14:sizeRelH>"));
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  object.height = 12;
  DocxDrawing_ReadRelativeWidth(doc.document, xml.first_child().internal_object(), &object);
  EXPECT_DOUBLE_EQ(object.width, 487.5);
  EXPECT_DOUBLE_EQ(object.height, 12);
}

TEST(DocxDrawingPosition, EveryReferenceAndAlignment) {
  DrawingDocument doc;
  struct {
    const char* xml;
    double expected;
    int32_t paragraphRelative;
  } cases[] = {
      {"<wp:positionH relativeFrom='page'><wp:posOffset>914400</wp:posOffset></wp:positionH>", 150, 0},
      {"<wp:positionH relativeFrom='margin'><wp:posOffset>914400</wp:posOffset></wp:positionH>", 300, 0},
      {"<wp:positionH relativeFrom='column'><wp:posOffset>-914400</wp:posOffset></wp:positionH>", 0, 0},
      {"<wp:positionH relativeFrom='page'><wp:align>center</wp:align></wp:positionH>", 1275 / 2.0 - 50, 0},
      {"<wp:positionH relativeFrom='page'><wp:align>right</wp:align></wp:positionH>", 1275 - 150 - 100, 0},
      {"<wp:positionH relativeFrom='margin'><wp:align>left</wp:align></wp:positionH>", 150, 0},
      {"<wp:positionH relativeFrom='margin'><wp:align>inside</wp:align></wp:positionH>", 0, 0},
      {"<wp:positionV relativeFrom='page'><wp:posOffset>914400</wp:posOffset></wp:positionV>", 150, 0},
      {"<wp:positionV relativeFrom='margin'><wp:posOffset>914400</wp:posOffset></wp:positionV>", 300, 0},
      {"<wp:positionV relativeFrom='paragraph'><wp:posOffset>914400</wp:posOffset></wp:positionV>", 150, 1},
      {"<wp:positionV relativeFrom='page'><wp:align>bottom</wp:align></wp:positionV>", 1650 - 40, 0},
      {"<wp:positionV relativeFrom='margin'><wp:align>bottom</wp:align></wp:positionV>", 1350 + 150 - 40, 0},
      {"<wp:positionV relativeFrom='margin'><wp:align>center</wp:align></wp:positionV>", 675 - 20 + 150, 0},
      {"<wp:positionV relativeFrom='topMargin'><wp:align>top</wp:align></wp:positionV>", 0, 0},
      {"<wp:positionV relativeFrom='page'><wp:posOffset>99999999999999</wp:posOffset></wp:positionV>",
       2147483647.0 * 150 / 914400, 0},
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(c.xml));
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    object.width = 100;
    object.height = 40;
    const bool horizontal = std::strstr(c.xml, "positionH") != nullptr;
    if (horizontal)
      DocxDrawing_ReadPositionH(doc.document, xml.first_child().internal_object(), &object);
    else
      DocxDrawing_ReadPositionV(doc.document, xml.first_child().internal_object(), &object);
    EXPECT_DOUBLE_EQ(horizontal ? object.x : object.y, c.expected) << c.xml;
    EXPECT_EQ(object.paragraphRelative, c.paragraphRelative) << c.xml;
  }
}

TEST(DocxDrawingPosition, BuilderInchesByReference) {
  DrawingDocument doc;
  struct {
    int32_t relativeFrom, offset, align;
    double pixels;
    double inches;
    int32_t relativeToText;
  } horizontal[] = {
      {1, 1, 0, 75, 0.5, 0},              // page offset
      {0, 1, 0, 75, 1.5, 0},              // margin offset: plus the left margin
      {1, 0, 0, 0, (637.5 - 50) / 150, 0},  // page centre
      {0, 0, 4, 0, (1275 - 100 - 150) / 150.0, 0},  // margin right
      {3, 1, 0, 30, 0.2, 1},              // character offset: relative to the text
      {3, 0, 4, 0, -100 / 150.0, 1},      // character right
  };
  for (const auto& c : horizontal) {
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    object.width = 100;
    object.relativeFromH = c.relativeFrom;
    object.offsetH = c.offset;
    object.alignCodeH = c.align;
    DocBuilderImage image{};
    DocxDrawing_ExportPositionX(doc.document, &object, &image, c.pixels);
    EXPECT_NEAR(image.x, c.inches, 1e-9) << c.relativeFrom << " " << c.align;
    EXPECT_EQ(image.wrapFirst, c.relativeToText);
  }
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  object.height = 60;
  object.relativeFromV = 0;
  object.alignCodeV = 0;  // bottom
  DocBuilderImage image{};
  DocxDrawing_ExportPositionY(doc.document, &object, &image, 0);
  EXPECT_NEAR(image.y, (1650 - 60 - 150) / 150.0, 1e-9);
  object.relativeFromV = 2;
  object.offsetV = 1;
  DocxDrawing_ExportPositionY(doc.document, &object, &image, 45);
  EXPECT_NEAR(image.y, 0.3, 1e-9);
  EXPECT_EQ(image.wrapSecond, 1);
}

TEST(DocxDrawingAnchor, WrapDistancesRawFallbackVerticalOnlyAndSimplePos) {
  DrawingDocument doc;
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(
      "<wp:anchor distL='114300' relativeHeight='4294967295' behindDoc='1' simplePos='0'>"
      "<wp:simplePos x='914400' y='0'/>"
      "<mc:AlternateContent><mc:Choice><wp:positionV relativeFrom='page'><wp:posOffset>0</wp:posOffset>"
      "</wp:positionV></mc:Choice><mc:Fallback>"
      "<wp:positionH relativeFrom='page'><wp:posOffset>914400</wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom='page'><wp:posOffset>457200</wp:posOffset></wp:positionV>"
      "</mc:Fallback></mc:AlternateContent>"
      "<wp:extent cx='914400' cy='914400'/>"
      "<wp:wrapSquare wrapText='bothSides' distL='114300' distR='0'/></wp:anchor>"));
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  ASSERT_EQ(DocxDrawing_ParseAnchor(doc.document, xml.first_child().internal_object(), &object), VK_SUCCESS);
  EXPECT_DOUBLE_EQ(object.wrapDistLeft, 114300);
  EXPECT_EQ(object.wrapsText, 1);
  EXPECT_DOUBLE_EQ(object.y, 75);
  EXPECT_DOUBLE_EQ(object.x, 0);  // the fallback's horizontal position does not count
  EXPECT_EQ(object.zOrder, 0xFFFFFFFFu);
  EXPECT_EQ(object.behindDoc, 1);
  EXPECT_EQ(object.useSimplePos, 0);
  EXPECT_DOUBLE_EQ(object.simplePosX, 150);
  // Listed for the paragraph while paginating.
  EXPECT_EQ(doc.document->anchoredObjectCount, 1);
}

TEST(DocxDrawingPicture, CropWindowsAndOutlineAllowance) {
  struct {
    double l, t, r, b;
    int kept;
    double sx, sw, dx, dw;
  } cases[] = {
      {0, 0, 0, 0, 1, 0, 1, 0, 100},
      {0.5, 0, 0, 0, 1, 0.5, 0.5, 0, 100},         // the right half fills the box
      {-0.5, 0, 0, 0, 1, 0, 1, 100.0 / 3, 200.0 / 3},  // negative pads
      {0.6, 0, 0.6, 0, 0, 0, 0, 0, 0},             // past 100%: nothing kept
      {0.2, 0, 0.8, 0, 0, 0, 0, 0, 0},             // exactly 100%
      {NAN, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DocxCropWindow window;
    EXPECT_EQ(DocxDrawing_CropWindow(c.l, c.t, c.r, c.b, 100, 50, &window), c.kept) << c.l << " " << c.r;
    if (!c.kept) continue;
    EXPECT_NEAR(window.sourceX, c.sx, 1e-9);
    EXPECT_NEAR(window.sourceWidth, c.sw, 1e-9);
    EXPECT_NEAR(window.destX, c.dx, 1e-9);
    EXPECT_NEAR(window.destWidth, c.dw, 1e-9);
  }
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  const double point = 150 / 72.0;
  EXPECT_DOUBLE_EQ(DocxDrawing_OutlineAllowance(&object, 150), 0);
  object.outlineSet = 1;
  object.outlineWidth = 2 * point;
  EXPECT_NEAR(DocxDrawing_OutlineAllowance(&object, 150), 3.5 * point, 1e-9);
  object.outlineWidth = 5 * point;
  EXPECT_NEAR(DocxDrawing_OutlineAllowance(&object, 150), 5.25 * point, 1e-9);
}

// Each unique colour's box on our page within 2 px of LibreOffice's; inline
// pictures in text lines, in at-least and exactly spaced lines and in table
// cells.
TEST(DocxDrawingPages, PictureBoxesMatchLibreOffice) {
  const std::string dir = docx_drawing_test::DrawingFixtureDir();
  for (const char* name : {"inline", "inlineplaces", "anchored"}) {
    const std::string stem = dir + "/" + name;
    const docx_drawing_test::RenderedDrawingPage ours = docx_drawing_test::RenderBesideLibreOffice(name);
    ASSERT_TRUE(ours.Comparable()) << name;
    std::ifstream pages(stem + ".pages");
    int32_t theirCount = 0;
    pages >> theirCount;
    EXPECT_EQ(ours.pageCount, theirCount) << name;
    const docx_drawing_test::RgbPage& theirs = ours.theirs;
    for (const docx_drawing_test::Colour& colour : docx_drawing_test::ReadColours(stem + ".boxes")) {
      const docx_drawing_test::Box a = docx_drawing_test::BoxOf(ours.page, colour.rgb);
      const docx_drawing_test::Box b = docx_drawing_test::BoxOf(theirs, colour.rgb);
      ASSERT_FALSE(b.Empty()) << name << " " << colour.name;
      ASSERT_FALSE(a.Empty()) << name << " " << colour.name;
      if (std::strcmp(name, "anchored") == 0) {
        EXPECT_NEAR(a.left, b.left, 2) << name << " " << colour.name;
        EXPECT_NEAR(a.top, b.top, 2) << name << " " << colour.name;
        EXPECT_NEAR(a.right, b.right, 2) << name << " " << colour.name;
        EXPECT_NEAR(a.bottom, b.bottom, 2) << name << " " << colour.name;
      } else {
        // Inline pictures ride on their text lines: a line that grows for
        // one keeps the font's line gap above the text, so the error does
        // not build up paragraph by paragraph; a picture taller than an
        // at-least height makes the line no taller than itself; an exact
        // line stands its baseline (red, gold) at four fifths of the line.
        EXPECT_GE(docx_drawing_test::BoxIoU(a, b), 0.9) << name << " " << colour.name;
        EXPECT_NEAR(a.bottom, b.bottom, 2) << name << " " << colour.name;
      }
    }
  }
}

// Exact 40 pt and 30 pt lines of 12 pt text, each holding a picture lower
// than the line (inlineplaces.docx): their baselines stand four fifths of
// the line below its top, as LibreOffice's, and the lines below follow (at
// the descent above the foot they stood 7 and 5 px lower at 96 dpi). Every
// line start at the left margin beside pdftotext's, up to one offset common
// to the page, at two resolutions (word places at 150 dpi).
TEST(DocxDrawingPages, ExactLinesTallerThanTheirTextStandWhereLibreOfficeSetsThem) {
  const std::string stem = docx_drawing_test::DrawingFixtureDir() + "/inlineplaces";
  const auto starts = [](const std::vector<DocxTestWord>& words) {
    std::vector<double> ys;
    for (const DocxTestWord& word : words)
      if (word.placed && word.lineStart && word.x < 200) ys.push_back(word.y);
    std::sort(ys.begin(), ys.end());
    return ys;
  };
  const std::vector<double> theirs = starts(DocxTest_PdfPageWords(stem + ".pdf", 1));
  ASSERT_GE(theirs.size(), 8u);
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::vector<double> ours = starts(DocxTest_WordsAt(stem + ".docx", 1, dpi));
    ASSERT_EQ(ours.size(), theirs.size());
    std::vector<double> apart;
    for (size_t i = 0; i < ours.size(); ++i) apart.push_back(ours[i] - theirs[i]);
    std::vector<double> sorted = apart;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double common = sorted[sorted.size() / 2];
    for (size_t i = 0; i < apart.size(); ++i) EXPECT_NEAR(apart[i], common, 2.5) << i << " at " << theirs[i];
  }
}

// Pictures on the baseline of exact lines, which stands four fifths of the
// line below its top (inlinecut.docx): one taller than its 20 pt line is
// cut to the line and shows its part from the line's top to the baseline;
// a 36 pt one on a 40 pt line, lower than the line but higher than the
// room above the baseline, stands whole above the line's top; a small one
// on a 30 pt line. Each box within 2 px of LibreOffice's at 96 and 150 dpi
// (the taller picture stood 4 px above the line, the whole page's pictures
// up to 7 px lower, on the baseline at the line's foot).
TEST(DocxDrawingPages, PicturesOnExactLinesAreCutAtTheLinesTopOnlyWhenTallerThanIt) {
  const std::string stem = docx_drawing_test::DrawingFixtureDir() + "/inlinecut";
  const std::vector<docx_drawing_test::Colour> colours = docx_drawing_test::ReadColours(stem + ".boxes");
  ASSERT_EQ(colours.size(), 3u);
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const DocxTestPagesAtDpi pages = DocxTest_PagesAtDpi(stem, 1, dpi);
    ASSERT_EQ(pages.ours.renderStatus, VK_SUCCESS);
    ASSERT_GT(pages.theirs.width, 0);
    for (const docx_drawing_test::Colour& colour : colours) {
      const docx_drawing_test::Box a = docx_drawing_test::BoxOf(pages.ours.page, colour.rgb);
      const docx_drawing_test::Box b = docx_drawing_test::BoxOf(pages.theirs, colour.rgb);
      ASSERT_FALSE(a.Empty()) << colour.name;
      ASSERT_FALSE(b.Empty()) << colour.name;
      EXPECT_NEAR(a.top, b.top, 2) << colour.name;
      EXPECT_NEAR(a.bottom, b.bottom, 2) << colour.name;
      EXPECT_NEAR(a.left, b.left, 2) << colour.name;
      EXPECT_NEAR(a.right, b.right, 2) << colour.name;
    }
  }
}

namespace docx_drawing_test {

// Lines whose first word starts just right of the box, their top beside it.
int32_t LinesBeside(const std::vector<DocxTestWord>& words, const Box& box) {
  int32_t lines = 0;
  for (const DocxTestWord& word : words)
    if (word.lineStart && word.placed && word.x >= box.right - 4 && word.x < box.right + 40 &&
        word.y >= box.top - 30 && word.y < box.bottom)
      ++lines;
  return lines;
}

}  // namespace docx_drawing_test

// A square-wrapped picture anchored in a line of a long paragraph that the
// pagination puts on a later page is drawn on that page, as LibreOffice
// draws it: the pages before are laid out without it, no line passes under
// it, and on the page after the paragraph's first the paragraph's own lines
// stand beside it as LibreOffice sets them. Anchors at the paragraph's end,
// in its middle, and on the third page of a paragraph over three pages.
TEST(DocxDrawingPages, ObjectGoesToThePageItsLineLandsOn) {
  using namespace docx_drawing_test;
  struct Case {
    const char* name;
    int32_t picturePage;
    bool linesBeside;  // the paragraph's lines there stand beside it, as LibreOffice's
  };
  const Case cases[] = {{"lateanchor", 2, true}, {"latemiddle", 2, true}, {"latethree", 3, true}};
  const int red[3] = {220, 30, 30};
  for (const Case& c : cases) {
    const std::string stem = DrawingFixtureDir() + "/" + c.name;
    std::ifstream pages(stem + ".pages");
    int32_t theirCount = 0;
    pages >> theirCount;
    ASSERT_GE(theirCount, c.picturePage) << c.name;
    for (int32_t page = 1; page <= theirCount; ++page) {
      RenderedDrawingPage both = RenderDrawingPage(stem + ".docx", page);
      both.theirs = DocxTest_ReadPpm(stem + "-" + std::to_string(page) + ".ppm");
      ASSERT_TRUE(both.Comparable()) << c.name << " " << page;
      EXPECT_EQ(both.pageCount, theirCount) << c.name;
      const Box a = BoxOf(both.page, red), b = BoxOf(both.theirs, red);
      ASSERT_EQ(a.Empty(), b.Empty()) << c.name << " " << page;
      ASSERT_EQ(a.Empty(), page != c.picturePage) << c.name << " " << page;
      if (page == 1 && std::string(c.name) == "lateanchor") {
        // The text runs across the place the picture has on page 2.
        EXPECT_GT(InkIn(both.page, 190, 300, 450, 525), 2000);
      }
      if (!a.Empty()) {
        EXPECT_NEAR(a.left, b.left, 2) << c.name;
        EXPECT_NEAR(a.top, b.top, 2) << c.name;
        EXPECT_NEAR(a.right, b.right, 2) << c.name;
        EXPECT_NEAR(a.bottom, b.bottom, 2) << c.name;
      }
      const DocxTestLoadedRender drawn = DocxTest_LoadAndRenderPage(stem + ".docx", page);
      ASSERT_EQ(drawn.page.status, VK_SUCCESS) << c.name << " " << page;
      const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(drawn.page.calls);
      const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(stem + ".pdf", page);
      EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.98) << c.name << " " << page;
      if (a.Empty()) continue;
      for (const DocxTestWord& word : ours) {
        if (!word.placed) continue;
        EXPECT_FALSE(word.x >= a.left && word.x < a.right && word.y >= a.top && word.y < a.bottom)
            << c.name << ": " << word.text << " under the picture at " << word.x << ", " << word.y;
      }
      const int32_t theirLines = LinesBeside(theirs, b), ourLines = LinesBeside(ours, a);
      if (c.linesBeside) {
        EXPECT_GE(theirLines, 3) << c.name;
        EXPECT_NEAR(ourLines, theirLines, 1) << c.name;
      }
    }
  }
}

int64_t DarkPixelsIn(const docx_drawing_test::RgbPage& page, const docx_drawing_test::Box& box) {
  int64_t dark = 0;
  for (int32_t y = box.top + 8; y < box.bottom - 8; ++y)
    for (int32_t x = box.left + 8; x < box.right - 8; ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] < 90 && p[1] < 90 && p[2] < 90) ++dark;
    }
  return dark;
}

// The higher relativeHeight wins the overlap whatever the document order,
// and the text stays dark over a picture behind it.
TEST(DocxDrawingPages, OverlapAndBehindTextAsLibreOffice) {
  const docx_drawing_test::RenderedDrawingPage ours = docx_drawing_test::RenderBesideLibreOffice("anchored");
  ASSERT_TRUE(ours.Comparable());
  const docx_drawing_test::RgbPage& theirs = ours.theirs;
  const int cyan[3] = {30, 200, 210}, pink[3] = {250, 170, 190};
  // The overlap of cyan (z 7, first) and orange (z 3, later): 5.9 x 5.3 inches.
  EXPECT_TRUE(docx_drawing_test::Near(theirs.At(885, 795), cyan));
  EXPECT_TRUE(docx_drawing_test::Near(ours.page.At(885, 795), cyan));
  const docx_drawing_test::Box behindOurs = docx_drawing_test::BoxOf(ours.page, pink);
  const docx_drawing_test::Box behindTheirs = docx_drawing_test::BoxOf(theirs, pink);
  ASSERT_FALSE(behindOurs.Empty());
  EXPECT_GT(DarkPixelsIn(theirs, behindTheirs), 200);
  EXPECT_GT(DarkPixelsIn(ours.page, behindOurs), 200);
}

namespace docx_drawing_test {

// Share of the pixels of [left, right) x [top, bottom) near the colour.
double ShareNear(const RgbPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom, const int rgb[3]) {
  int64_t near = 0, all = 0;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
    for (int32_t x = std::max(left, 0); x < std::min(right, page.width); ++x, ++all)
      if (Near(page.At(x, y), rgb)) ++near;
  return all ? double(near) / double(all) : 0;
}

}  // namespace docx_drawing_test

// A shaded paragraph beside a square-wrapped picture with a transparent
// middle: the shading box and the picture as LibreOffice's; the shading
// stands round the picture's wrap area and not under it (LibreOffice fills
// the middle and the wrap gaps too).
TEST(DocxDrawingPages, ShadingStandsRoundAWrappedPicture) {
  using namespace docx_drawing_test;
  const RenderedDrawingPage ours = RenderBesideLibreOffice("shaded");
  ASSERT_TRUE(ours.Comparable());
  const int blue[3] = {40, 60, 220}, shade[3] = {0xFF, 0xEC, 0x96};
  const Box picture = BoxOf(ours.page, blue), theirPicture = BoxOf(ours.theirs, blue);
  ASSERT_FALSE(picture.Empty());
  ASSERT_FALSE(theirPicture.Empty());
  EXPECT_GT(BoxIoU(picture, theirPicture), 0.85);
  const Box shading = BoxOf(ours.page, shade), theirShading = BoxOf(ours.theirs, shade);
  ASSERT_FALSE(shading.Empty());
  EXPECT_GT(BoxIoU(shading, theirShading), 0.85);
  // The picture lies inside the paragraph's shading box.
  EXPECT_GT(picture.top, shading.top);
  EXPECT_LT(picture.bottom, shading.bottom);
  // Beside the picture and across the full lines the text area is shaded
  // in both (the rest is the text's ink).
  const int32_t rows[2] = {picture.top + 4, picture.bottom - 4};
  EXPECT_GT(ShareNear(ours.page, shading.left + 2, rows[0], picture.left - 40, rows[1], shade), 0.6);
  EXPECT_GT(ShareNear(ours.theirs, shading.left + 2, rows[0], picture.left - 40, rows[1], shade), 0.6);
  EXPECT_GT(ShareNear(ours.page, shading.left + 2, shading.top + 1, shading.right - 1, picture.top - 30, shade), 0.6);
  EXPECT_GT(ShareNear(ours.theirs, shading.left + 2, shading.top + 1, shading.right - 1, picture.top - 30, shade),
            0.6);
  // The transparent middle and the wrap gaps beside the picture stay white.
  const int white[3] = {255, 255, 255};
  const int32_t midX = (picture.left + picture.right) / 2, midY = (picture.top + picture.bottom) / 2;
  EXPECT_TRUE(Near(ours.page.At(midX, midY), white));
  EXPECT_LT(ShareNear(ours.page, picture.left + 50, picture.top + 50, picture.right - 50, picture.bottom - 50, shade),
            0.01);
  EXPECT_LT(ShareNear(ours.page, picture.right + 2, rows[0], picture.right + 12, rows[1], shade), 0.01);
  EXPECT_LT(ShareNear(ours.page, picture.left - 12, rows[0], picture.left - 2, rows[1], shade), 0.01);
}

namespace docx_drawing_test {

// The first word box of that text, or null.
const DocxTestWord* FindWord(const std::vector<DocxTestWord>& words, const char* text) {
  for (const DocxTestWord& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// The picture of colour rgb and where the words lie, ours against
// LibreOffice's: each word below the picture's bottom or not as given,
// within 6 px across of LibreOffice's box and, unless the word's flag says
// otherwise, 12 px down. Our picture and words go to *out when given.
struct PlacedWord {
  const char* text;
  bool below, sameY;
};
struct PlacedPage {
  Box picture;
  std::vector<DocxTestWord> words;
};
void ExpectWordsBesideOrBelow(const char* name, const int rgb[3], const std::vector<PlacedWord>& placed,
                              PlacedPage* out = nullptr) {
  const std::string stem = DrawingFixtureDir() + "/" + name;
  const RenderedDrawingPage both = RenderBesideLibreOffice(name);
  ASSERT_TRUE(both.Comparable());
  const Box ours = BoxOf(both.page, rgb), theirs = BoxOf(both.theirs, rgb);
  ASSERT_FALSE(ours.Empty());
  ASSERT_FALSE(theirs.Empty());
  EXPECT_NEAR(ours.bottom, theirs.bottom, 2);
  const DocxTestLoadedRender drawn = DocxTest_LoadAndRenderPage(stem + ".docx", 1);
  ASSERT_EQ(drawn.page.status, VK_SUCCESS);
  const std::vector<DocxTestWord> ourWords = DocxTest_DrawnWords(drawn.page.calls);
  const std::vector<DocxTestWord> theirWords = DocxTest_PdfPageWords(stem + ".pdf", 1);
  EXPECT_GE(DocxTest_WordsF1(ourWords, theirWords), 0.98);
  for (const PlacedWord& word : placed) {
    const DocxTestWord* a = FindWord(ourWords, word.text);
    const DocxTestWord* b = FindWord(theirWords, word.text);
    ASSERT_TRUE(a && b) << word.text;
    EXPECT_EQ(b->y >= theirs.bottom, word.below) << word.text << " " << b->y;
    EXPECT_EQ(a->y >= ours.bottom, word.below) << word.text << " " << a->y << " picture bottom " << ours.bottom;
    EXPECT_NEAR(a->x, b->x, 6) << word.text;
    if (word.sameY) { EXPECT_NEAR(a->y, b->y, 12) << word.text; }
  }
  if (out) *out = {ours, ourWords};
}

}  // namespace docx_drawing_test

// A line beside a square-wrapped picture ends in a w:br w:clear="all": the
// words after the break start below the picture's wrap area, at the left
// margin, as LibreOffice lays them; the words before it stay beside it.
TEST(DocxDrawingPages, ClearBreakMovesTheNextLineBelowThePicture) {
  const int green[3] = {30, 180, 40};
  docx_drawing_test::ExpectWordsBesideOrBelow("clearbreak", green, {{"picture", false, true}, {"clearone", true, true}});
}

// A line beside a square-wrapped picture ends its paragraph with a w:br
// w:clear="all": the paragraph's last, empty line goes below the picture's
// wrap area, and the next paragraph after it, as LibreOffice lays them.
TEST(DocxDrawingPages, AClearBreakEndingAParagraphTakesTheNextBelowThePicture) {
  const int green[3] = {30, 180, 40};
  docx_drawing_test::ExpectWordsBesideOrBelow("clearend", green, {{"picture", false, true}, {"nextone", true, true}});
}

// Three empty paragraphs meet a picture at the left margin that leaves 0.2
// inch beside it (less than 37.5 px at 150 dpi). The first ends above the
// picture's top and stays; the marks of the other two go below it, one
// after the other, and the text after them follows: two paragraphs (line
// and 10 pt after) below the picture. LibreOffice also puts the text below
// the picture, but 30 px lower still, so the height is the rule's own.
TEST(DocxDrawingPages, EmptyParagraphsBesideTooNarrowARoomGoBelowThePicture) {
  using namespace docx_drawing_test;
  const int blue[3] = {40, 60, 220};
  PlacedPage page;
  ExpectWordsBesideOrBelow("marksbeside", blue, {{"intro", false, true}, {"markone", true, false}}, &page);
  if (::testing::Test::HasFatalFailure()) return;
  const DocxTestWord* intro = FindWord(page.words, "intro");
  const DocxTestWord* markone = FindWord(page.words, "markone");
  const DocxTestWord* every = FindWord(page.words, "every");
  ASSERT_TRUE(intro && markone && every);
  // The text's top within its line, from the first line at the body's top (1 inch).
  const double lineTop = markone->y - (intro->y - 150);
  const double pitch = (every->y - markone->y) + 10 * 150 / 72.0;
  EXPECT_NEAR(lineTop, page.picture.bottom + 2 * pitch, 6);  // a paragraph is 54 px
}

// Zero, negative and 2^40 extents, crops past 100%, rot 2^31, a:lum of
// 10^9, missing, external and climbing targets, truncated and mislabelled
// picture bytes and 10^4 anchors on one page: the pages render.
TEST(DocxDrawingBadInput, HostilePicturesRenderCleanly) {
  const std::string path = docx_drawing_test::DrawingFixtureDir() + "/hostile.docx";
  for (int32_t page = 1; page <= 2; ++page) {
    const docx_drawing_test::RenderedDrawingPage ours = docx_drawing_test::RenderDrawingPage(path, page);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_GE(ours.pageCount, 1);
    if (page > ours.pageCount) break;
    EXPECT_EQ(ours.renderStatus, VK_SUCCESS) << page;
    EXPECT_GT(ours.page.width, 0);
  }
}

// 300 square-wrapped page anchors in the text of one paragraph over many
// pages: each page holds the objects of its own lines, the lines there go
// below those they were not broken beside, and every page renders.
TEST(DocxDrawingBadInput, ManyLateAnchorsInOneParagraphRenderCleanly) {
  using namespace docx_drawing_test;
  const std::string path = DrawingFixtureDir() + "/latemany.docx";
  const int red[3] = {220, 30, 30};
  const RenderedDrawingPage first = RenderDrawingPage(path, 1);
  ASSERT_EQ(first.loadStatus, VK_SUCCESS);
  ASSERT_GE(first.pageCount, 4);
  ASSERT_LE(first.pageCount, 40);
  for (const int32_t page : {1, 2, 3, first.pageCount}) {
    const RenderedDrawingPage ours = page == 1 ? first : RenderDrawingPage(path, page);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << page;
    EXPECT_FALSE(BoxOf(ours.page, red).Empty()) << page;
  }
}

// The same paragraph beside LibreOffice's pages: as many pages, and on the
// second its lines stand beside each row of squares as they do on the
// first, not below it (words level with the squares, as many as there).
TEST(DocxDrawingPages, ManyLateAnchorsKeepLibreOfficesPagesAndLinesBeside) {
  using namespace docx_drawing_test;
  const std::string stem = DrawingFixtureDir() + "/latemany";
  const int red[3] = {220, 30, 30};
  int32_t pages = 0;
  std::ifstream(stem + ".pages") >> pages;
  ASSERT_GT(pages, 1);
  const RenderedDrawingPage first = RenderDrawingPage(stem + ".docx", 1);
  ASSERT_EQ(first.loadStatus, VK_SUCCESS);
  EXPECT_EQ(first.pageCount, pages);
  RenderedDrawingPage second = RenderDrawingPage(stem + ".docx", 2);
  second.theirs = DocxTest_ReadPpm(stem + "-2.ppm");
  ASSERT_TRUE(second.Comparable());
  const Box ours = BoxOf(second.page, red), theirs = BoxOf(second.theirs, red);
  ASSERT_FALSE(ours.Empty());
  ASSERT_FALSE(theirs.Empty());
  const DocxTestLoadedRender drawn = DocxTest_LoadAndRenderPage(stem + ".docx", 2);
  ASSERT_EQ(drawn.page.status, VK_SUCCESS);
  const std::vector<DocxTestWord> ourWords = DocxTest_DrawnWords(drawn.page.calls);
  const std::vector<DocxTestWord> theirWords = DocxTest_PdfPageWords(stem + ".pdf", 2);
  // Words whose first 10 px down meet a pixel row holding a square.
  const auto level = [&red](const std::vector<DocxTestWord>& words, const RgbPage& page) {
    std::vector<char> squareRow(page.height, 0);
    for (int32_t y = 0; y < page.height; ++y)
      for (int32_t x = 0; x < page.width && !squareRow[y]; ++x) {
        const uint8_t* p = page.At(x, y);
        squareRow[y] = std::abs(p[0] - red[0]) <= 16 && std::abs(p[1] - red[1]) <= 16 && std::abs(p[2] - red[2]) <= 16;
      }
    int32_t n = 0;
    for (const DocxTestWord& w : words) {
      bool beside = false;
      for (int32_t y = std::max(0, static_cast<int32_t>(w.y)); y < std::min<int32_t>(page.height, w.y + 10); ++y)
        beside = beside || squareRow[y];
      n += beside;
    }
    return n;
  };
  const int32_t ourLevel = level(ourWords, second.page), theirLevel = level(theirWords, second.theirs);
  ASSERT_GT(theirLevel, 100);
  EXPECT_GE(ourLevel, theirLevel * 8 / 10) << ourLevel << " of " << ourWords.size() << " words";
  EXPECT_GE(DocxTest_WordsF1(ourWords, theirWords), 0.9);
}

namespace docx_drawing_test {

// The page's words as lines: the words whose tops lie within 4 px of the
// line's first, in reading order.
std::vector<std::vector<std::string>> WordLines(const std::vector<DocxTestWord>& words) {
  std::vector<std::pair<double, std::vector<std::string>>> lines;
  for (const DocxTestWord& w : words) {
    auto line = std::find_if(lines.begin(), lines.end(), [&w](const auto& l) { return std::abs(l.first - w.y) < 4; });
    if (line == lines.end()) line = lines.insert(lines.end(), {w.y, {}});
    line->second.push_back(w.text);
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<std::string>> out;
  for (auto& line : lines) out.push_back(std::move(line.second));
  return out;
}

}  // namespace docx_drawing_test

// The squares anchored after lines of the paragraph's first page too: there,
// as on the later pages, each line holds the words of LibreOffice's line
// (lines that ran over the first squares would hold more).
TEST(DocxDrawingPages, ManyLateAnchorsBreakTheFirstPagesLinesAsLibreOffice) {
  using namespace docx_drawing_test;
  const std::string stem = DrawingFixtureDir() + "/latemany";
  for (const int32_t page : {1, 2}) {
    const DocxTestLoadedRender drawn = DocxTest_LoadAndRenderPage(stem + ".docx", page);
    ASSERT_EQ(drawn.page.status, VK_SUCCESS);
    const auto ours = WordLines(DocxTest_DrawnWords(drawn.page.calls));
    const auto theirs = WordLines(DocxTest_PdfPageWords(stem + ".pdf", page));
    ASSERT_GT(theirs.size(), 30u);
    size_t same = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) same += ours[i] == theirs[i];
    EXPECT_GE(same, theirs.size() * 9 / 10) << "page " << page << ": " << same << " of " << theirs.size() << " lines";
  }
}

// The same paragraph after a plain one: the lines kept beside its first
// page's squares are its own, so the plain paragraph's lines stay as
// pagination laid them out, and the first page's words keep within its
// body (Letter, 1 inch margins); every word is drawn once over the pages.
TEST(DocxDrawingPages, ManyLateAnchorsAfterALeadParagraphKeepTheFirstPagesBody) {
  using namespace docx_drawing_test;
  const std::string stem = DrawingFixtureDir() + "/latelead";
  const DocxTestLoadedRender first = DocxTest_LoadAndRenderPage(stem + ".docx", 1);
  ASSERT_EQ(first.page.status, VK_SUCCESS);
  ASSERT_GT(first.pageCount, 1);
  // The recorded calls are in 150 dpi page pixels.
  const double bodyBottom = (11 - 1) * 150.0, textHeight = 12 * 150 / 72.0;
  std::map<std::string, int32_t> ours, theirs;
  size_t ourCount = 0, theirCount = 0;
  for (int32_t page = 1; page <= first.pageCount; ++page) {
    const DocxTestLoadedRender drawn = page == 1 ? first : DocxTest_LoadAndRenderPage(stem + ".docx", page);
    ASSERT_EQ(drawn.page.status, VK_SUCCESS) << page;
    const std::vector<DocxTestWord> words = DocxTest_DrawnWords(drawn.page.calls);
    for (const DocxTestWord& w : words) {
      if (page == 1) { EXPECT_LE(w.y + textHeight, bodyBottom + 1) << w.text; }
      ++ours[w.text];
    }
    ourCount += words.size();
  }
  std::ifstream pagesFile(stem + ".pages");
  int32_t pages = 0;
  pagesFile >> pages;
  for (int32_t page = 1; page <= pages; ++page)
    for (const DocxTestWord& w : DocxTest_PdfPageWords(stem + ".pdf", page)) ++theirs[w.text], ++theirCount;
  for (int32_t i = 0; i < 108; ++i) EXPECT_EQ(ours["lead" + std::to_string(i)], 1) << i;
  EXPECT_EQ(ourCount, theirCount);
  EXPECT_EQ(ours, theirs);
}

// Loaded at other resolutions, each page of one load rendered in turn: the
// paragraph laid out again at the next page's top leaves the reader's
// state as it found it, so every page draws LibreOffice's words.
TEST(DocxDrawingPages, ManyLateAnchorsAfterALeadParagraphDrawLibreOfficesWordsAtEachResolution) {
  const std::string stem = docx_drawing_test::DrawingFixtureDir() + "/latelead";
  const int32_t pages = DocxTest_LibreOfficePageCount(stem);
  ASSERT_GT(pages, 2);
  for (const int32_t dpi : {96, 150, 200}) {
    SCOPED_TRACE(dpi);
    DocxTestLoadedFixture loaded(stem + ".docx", dpi);
    ASSERT_TRUE(loaded.Ok());
    EXPECT_EQ(loaded.context->pageCount, pages);
    for (int32_t page = 1; page <= pages && page <= loaded.context->pageCount; ++page) {
      int status = 0;
      const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(loaded.Calls(page, &status));
      ASSERT_EQ(status, VK_SUCCESS) << page;
      EXPECT_GE(DocxTest_WordsF1(ours, DocxTest_PdfPageWords(stem + ".pdf", page)), 0.95) << page;
    }
  }
}

// The lead paragraph's lines stand below squares anchored in the paragraph
// after it: flowing them round those squares would push that paragraph's
// objects on to a later page, so, as LibreOffice does, the paragraph starts
// the next page and the first holds the lead alone. Every page's words stand
// where LibreOffice's do (placed words within 8 px at 150 dpi).
TEST(DocxDrawingPages, ManyLateAnchorsAfterALeadParagraphStartTheNextPage) {
  using namespace docx_drawing_test;
  const std::string dir = DrawingFixtureDir();
  const int32_t pages = DocxTest_LibreOfficePageCount(dir + "/latelead");
  ASSERT_GT(pages, 2);
  const DocxTestLoadedRender first = DocxTest_LoadAndRenderPage(dir + "/latelead.docx", 1);
  ASSERT_EQ(first.page.status, VK_SUCCESS);
  EXPECT_EQ(first.pageCount, pages);
  for (const int32_t page : {1, 2, pages}) {
    SCOPED_TRACE(page);
    const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "latelead", page);
    ASSERT_EQ(words.status, VK_SUCCESS);
    ASSERT_GT(words.theirs.size(), 50u);
    if (page == 1) {
      EXPECT_EQ(words.ours.size(), 108u);
      for (const DocxTestWord& w : words.ours) EXPECT_EQ(w.text.rfind("lead", 0), 0u) << w.text;
    }
    EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.95);
    size_t placed = 0, near = 0;
    for (const DocxTestWord& w : words.ours) {
      if (!w.placed) continue;
      ++placed;
      near += std::any_of(words.theirs.begin(), words.theirs.end(), [&w](const DocxTestWord& t) {
        return t.text == w.text && std::abs(t.x - w.x) <= 8 && std::abs(t.y - w.y) <= 8;
      });
    }
    ASSERT_GT(placed, 20u);
    EXPECT_GE(near, placed * 9 / 10) << near << " of " << placed << " placed words";
  }
}

// Anchored pictures reach the document builder at the inches python computes
// from the fixture's EMU values, plain ones as their package part's bytes.
TEST(DocxDrawingDocCore, AnchoredPicturesAtTheirPagePositions) {
  const std::string stem = docx_drawing_test::DrawingFixtureDir() + "/anchored";
  int status = 0;
  const std::vector<docx_drawing_test::CoreImage> images = docx_drawing_test::CoreImagesOf(stem + ".docx", &status);
  ASSERT_EQ(status, VK_SUCCESS);
  std::ifstream expected(stem + ".images");
  size_t index = 0;
  for (std::string line; std::getline(expected, line); ++index) {
    std::istringstream fields(line);
    double x, y, w, h;
    int relativeX, relativeY, plain;
    std::string picture;
    ASSERT_TRUE(fields >> x >> y >> w >> h >> relativeX >> relativeY >> plain >> picture);
    ASSERT_LT(index, images.size());
    const docx_drawing_test::CoreImage& image = images[index];
    EXPECT_NEAR(image.x, x, 0.01) << index;
    EXPECT_NEAR(image.y, y, 0.01) << index;
    EXPECT_NEAR(image.width, w, 0.01) << index;
    EXPECT_NEAR(image.height, h, 0.01) << index;
    // The builder's wrap flags: 1 and 0x100 when x and y are page-relative.
    EXPECT_EQ(image.flags, (relativeX ? 0u : 1u) + (relativeY ? 0u : 0x100u)) << index;
    if (!plain) continue;
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(image.bytes, bytes) << index;
  }
  EXPECT_EQ(index, 10u);
  EXPECT_EQ(images.size(), 10u);
}

namespace docx_drawing_test {

// One picture the recording engine was asked to draw.
struct RecordedImage {
  double dest[4] = {0, 0, 0, 0};
  double source[4] = {0, 0, 0, 0};
  int32_t width = 0, height = 0;  // of the bitmap handed over
};

// The images among the elements a recording engine appended to its document.
std::vector<RecordedImage> RecordedImages(DocCoreHandle recording) {
  std::vector<RecordedImage> images;
  DocCoreHandle it = nullptr;
  if (V_DC_IterateElementChildren(recording, &it) != VK_SUCCESS) return images;
  for (; V_DC_MoreElementChildren(it) == 1; V_DC_NextElementChild(it)) {
    DocCoreHandle child = nullptr;
    if (V_DC_GetElementChild(it, &child) != VK_SUCCESS) break;
    uint32_t kind = 0;
    BITMAPHANDLE* bitmap = nullptr;
    RecordedImage image;
    if (V_DC_GetUINT32(child, "#4", &kind) == VK_SUCCESS && kind == 14 &&
        V_DC_GetRECTD(child, "#15", image.dest) == VK_SUCCESS &&
        V_DC_GetRECTD(child, "#14", image.source) == VK_SUCCESS &&
        V_DC_GetBITMAP(child, "#26", &bitmap) == VK_SUCCESS && bitmap) {
      image.width = bitmap->Width;
      image.height = bitmap->Height;
      images.push_back(image);
    }
    V_DC_FreeBITMAP(bitmap);
    V_DC_DeleteHandle(child);
  }
  V_DC_DeleteHandle(it);
  return images;
}

// Width and height from a PNG file's header.
bool PngSize(const std::string& path, int32_t* width, int32_t* height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head + 1, "PNG", 3) != 0) return false;
  *width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  *height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  return true;
}

}  // namespace docx_drawing_test

// A host engine of kind 10 scales pictures itself: each one arrives as its
// decoded bitmap, whole, with the object's box as the target, never resized
// to the box first.
TEST(DocxDrawingPages, KindTenEngineGetsPicturesUnresized) {
  using namespace docx_drawing_test;
  const std::string stem = DrawingFixtureDir() + "/anchored";
  DocCoreHandle recording = nullptr;
  ASSERT_EQ(V_DC_CreateDocument(&recording), VK_SUCCESS);
  DocCoreDrawEngine* engine = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngineAlias(recording, 10, &engine), VK_SUCCESS);
  BITMAPHANDLE bitmap;
  EXPECT_EQ(DocxTest_LoadPageIntoEngine(stem + ".docx", 1, 150, engine, &bitmap), VK_SUCCESS)
      << V_FileHostLastError();
  V_DC_DestroyDrawEngine(engine);
  const std::vector<RecordedImage> images = RecordedImages(recording);
  V_DC_DestroyDocument(recording);

  // Every plain picture of the page (its box in inches and its file).
  std::ifstream expected(stem + ".images");
  int checked = 0;
  for (std::string line; std::getline(expected, line);) {
    std::istringstream fields(line);
    double x, y, w, h;
    int relativeX, relativeY, plain;
    std::string picture;
    ASSERT_TRUE(fields >> x >> y >> w >> h >> relativeX >> relativeY >> plain >> picture);
    if (!plain) continue;
    int32_t pw = 0, ph = 0;
    ASSERT_TRUE(PngSize(picture, &pw, &ph)) << picture;
    const RecordedImage* found = nullptr;
    for (const RecordedImage& image : images)
      if (std::fabs(image.dest[2] - w * 150) < 1 && std::fabs(image.dest[3] - h * 150) < 1 && image.width == pw &&
          image.height == ph)
        found = &image;
    ASSERT_NE(found, nullptr) << picture;
    // The box differs from the bitmap: only the engine scales.
    EXPECT_TRUE(std::fabs(found->dest[2] - pw) >= 1 || std::fabs(found->dest[3] - ph) >= 1) << picture;
    EXPECT_DOUBLE_EQ(found->source[0], 0) << picture;
    EXPECT_DOUBLE_EQ(found->source[1], 0) << picture;
    EXPECT_DOUBLE_EQ(found->source[2], pw) << picture;
    EXPECT_DOUBLE_EQ(found->source[3], ph) << picture;
    ++checked;
  }
  EXPECT_GE(checked, 5);
  EXPECT_FALSE(bitmap.Flags & VK_BMF_ALLOCATED);
}

namespace docx_drawing_test {

const std::string& ColourFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_colour_fixtures", "make_docx_colour_fixtures.py");
  return dir;
}

// Width and height of a picture's bytes decoded by the kernel.
bool DecodedSize(const std::string& bytes, int32_t* width, int32_t* height) {
  BITMAPHANDLE bitmap{};
  if (bytes.empty() || V_LoadBitmapMemoryA(bytes.data(), &bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, bytes.size(), nullptr,
                                           nullptr) != 1)
    return false;
  *width = bitmap.Width;
  *height = bitmap.Height;
  V_FreeBitmap(&bitmap);
  return true;
}

// The pictures of one of the colour fixtures through the document-core road.
std::vector<CoreImage> ColourFixtureImages(const char* name) {
  int status = 0;
  std::vector<CoreImage> images = CoreImagesOf(ColourFixtureDir() + "/" + name, &status);
  EXPECT_EQ(status, VK_SUCCESS) << name;
  return images;
}

}  // namespace docx_drawing_test

// A cropped picture goes to the builder rendered as its kept part, a turned
// one turned with its box; a picture's hyperlink goes with the run.
TEST(DocxDrawingDocCore, CroppedAndTurnedPicturesRenderedLinkKept) {
  const std::string path = docx_drawing_test::ColourFixtureDir() + "/builder.docx";
  const std::vector<docx_drawing_test::CoreImage> images = docx_drawing_test::ColourFixtureImages("builder.docx");
  ASSERT_EQ(images.size(), 3u);
  int32_t w = 0, h = 0;
  // A ramp of 256 x 40 pixels with a quarter cut from each side: the kept
  // half of its pixels, in the picture's box.
  ASSERT_TRUE(docx_drawing_test::DecodedSize(images[0].bytes, &w, &h));
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 40);
  EXPECT_NEAR(images[0].width, 2.0, 0.01);
  EXPECT_NEAR(images[0].height, 0.5, 0.01);
  // Turned by 90 degrees: the rendered picture stands upright.
  ASSERT_TRUE(docx_drawing_test::DecodedSize(images[1].bytes, &w, &h));
  EXPECT_LT(w, h);
  EXPECT_NEAR(images[1].width, 0.5, 0.02);
  EXPECT_NEAR(images[1].height, 2.0, 0.02);
  // Plain: the package part itself.
  std::ifstream in(docx_drawing_test::ColourFixtureDir() + "/media/link.png", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(images[2].bytes, bytes);
  std::ifstream json(docx_drawing_test::CoreJsonPath(path));
  const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("https://example.com/picture"), std::string::npos);
  // Hostile extents, crops and turns through the builder: a clean load.
  int status = 0;
  docx_drawing_test::CoreImagesOf(docx_drawing_test::DrawingFixtureDir() + "/hostile.docx", &status);
  EXPECT_EQ(status, VK_SUCCESS);
}

namespace docx_drawing_test {

// The commonest colour in the box that is not near white: an outline's or a
// fill's own colour, whatever the edges blend.
uint32_t CommonColourIn(const RgbPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::map<uint32_t, int64_t> counts;
  for (int32_t y = std::max(0, top); y < std::min(page.height, bottom); ++y)
    for (int32_t x = std::max(0, left); x < std::min(page.width, right); ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] > 235 && p[1] > 235 && p[2] > 235) continue;
      ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
    }
  uint32_t best = 0xFFFFFFu;
  int64_t most = 0;
  for (const auto& entry : counts)
    if (entry.second > most) best = entry.first, most = entry.second;
  return best;
}

// Runs of not-near-white pixels along row y from x0 to x1.
int InkRunsAlongRow(const RgbPage& page, int32_t y, int32_t x0, int32_t x1) {
  if (y < 0 || y >= page.height) return 0;
  int runs = 0;
  bool inside = false;
  for (int32_t x = std::max(0, x0); x < std::min(page.width, x1); ++x) {
    const uint8_t* p = page.At(x, y);
    const bool ink = p[0] < 220 || p[1] < 220 || p[2] < 220;
    runs += ink && !inside;
    inside = ink;
  }
  return runs;
}

int ChannelGap(uint32_t a, uint32_t b) {
  int gap = 0;
  for (int shift = 0; shift < 24; shift += 8)
    gap = std::max(gap, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return gap;
}

}  // namespace docx_drawing_test

// The document's charts share one off-screen bitmap: a chart of the size of
// the one before gets it again, white; another size gets a new one.
TEST(DocxDrawingDocCore, ChartsOfOneSizeReuseOneBitmap) {
  DocxDocument* document = DocxDocument::New();
  ASSERT_NE(document, nullptr);
  BITMAPHANDLE* first = nullptr;
  ASSERT_EQ(DocxDrawing_ChartBitmap(document, 40, 30, &first), VK_SUCCESS);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Width, 40);
  EXPECT_EQ(first->Height, 30);
  const void* pixels = first->Data;
  // The chart before leaves ink behind.
  ASSERT_EQ(V_FillBitmap(first, 0xFF102030u), VK_SUCCESS);
  BITMAPHANDLE* again = nullptr;
  ASSERT_EQ(DocxDrawing_ChartBitmap(document, 40, 30, &again), VK_SUCCESS);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Data, pixels);
  const DocxTestRgbPage white = DocxTest_RgbOf(*again);
  for (int32_t y = 0; y < white.height; ++y)
    for (int32_t x = 0; x < white.width; ++x)
      ASSERT_EQ(white.At(x, y)[0] & white.At(x, y)[1] & white.At(x, y)[2], 255) << x << "," << y;
  BITMAPHANDLE* other = nullptr;
  ASSERT_EQ(DocxDrawing_ChartBitmap(document, 41, 30, &other), VK_SUCCESS);
  EXPECT_EQ(other->Width, 41);
  EXPECT_EQ(other->Height, 30);
  BITMAPHANDLE* none = nullptr;
  EXPECT_EQ(DocxDrawing_ChartBitmap(document, 0, 30, &none), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(DocxDrawing_ChartBitmap(nullptr, 40, 30, &none), VK_ERR_INVALID_PARAMETER);
  DocxDocument::Delete(VK_SRC, document);  // frees the kept bitmap
}

// LibreOffice's chart reaches the builder as a PNG of the frame's size in
// inches that holds ink.
TEST(DocxDrawingDocCore, ChartAsRenderedPicture) {
  const std::vector<docx_drawing_test::CoreImage> images = docx_drawing_test::ColourFixtureImages("chart.docx");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NEAR(images[0].width, 3.0, 0.01);
  EXPECT_NEAR(images[0].height, 2.0, 0.01);
  ASSERT_EQ(images[0].bytes.compare(0, 4, "\x89PNG"), 0);
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_LoadBitmapMemoryA(images[0].bytes.data(), &bitmap, VK_BITMAPHANDLE_SIZE, 24, 1, images[0].bytes.size(),
                                nullptr, nullptr),
            1);
  const DocxTestRgbPage rgb = DocxTest_RgbOf(bitmap);
  V_FreeBitmap(&bitmap);
  int64_t ink = 0;
  for (int32_t y = 0; y < rgb.height; ++y)
    for (int32_t x = 0; x < rgb.width; ++x) ink += rgb.At(x, y)[0] < 128 || rgb.At(x, y)[2] < 128;
  EXPECT_GT(ink, 500);
}

// Picture outlines (our colour reader), shape fills (the DrawingML
// renderer's) and a duotone in theme colours with transforms, and VML
// strokes, as LibreOffice shows them.
TEST(DocxDrawingPages, ThemeColoursAndTransformsAsLibreOffice) {
  using namespace docx_drawing_test;
  const std::string dir = ColourFixtureDir();
  RenderedDrawingPage both = RenderDrawingPage(dir + "/colours.docx", 1);
  both.theirs = DocxTest_ReadPpm(dir + "/colours-1.ppm");
  ASSERT_TRUE(both.Comparable());
  std::ifstream cells(dir + "/colours.cells");
  int checked = 0;
  for (std::string line; std::getline(cells, line);) {
    std::istringstream fields(line);
    double x, y, size;
    std::string kind, note;
    ASSERT_TRUE(fields >> x >> y >> size >> kind >> note);
    const int32_t left = int32_t(x * 150), top = int32_t(y * 150), side = int32_t(size * 150);
    if (kind == "duotone") {
      // Three points along the ramp, away from its ends.
      for (const double at : {0.2, 0.5, 0.8}) {
        const int32_t px = left + int32_t(at * side), py = top + 45;
        const uint32_t ours = CommonColourIn(both.page, px - 3, py - 3, px + 3, py + 3);
        const uint32_t theirs = CommonColourIn(both.theirs, px - 3, py - 3, px + 3, py + 3);
        EXPECT_LE(ChannelGap(ours, theirs), 32) << line << " at " << at << std::hex << " " << ours << " " << theirs;
      }
      ++checked;
      continue;
    }
    if (kind == "stroke") {
      // The stroke's colour over white, and dashes as runs along its top.
      const uint32_t ours = CommonColourIn(both.page, left - 20, top - 20, left + side + 20, top + side + 20);
      const uint32_t theirs = CommonColourIn(both.theirs, left - 20, top - 20, left + side + 20, top + side + 20);
      EXPECT_LE(ChannelGap(ours, theirs), 8) << line << std::hex << " ours " << ours << " theirs " << theirs;
      const int oursRuns = InkRunsAlongRow(both.page, top, left - 20, left + side + 20);
      const int theirRuns = InkRunsAlongRow(both.theirs, top, left - 20, left + side + 20);
      if (note == "dashed") {
        EXPECT_GE(oursRuns, 2) << line;
        EXPECT_GE(theirRuns, 2) << line;
      } else {
        EXPECT_EQ(oursRuns, 1) << line;
        EXPECT_EQ(theirRuns, 1) << line;
      }
      ++checked;
      continue;
    }
    const int32_t margin = 20;
    const uint32_t ours = CommonColourIn(both.page, left - margin, top - margin, left + side + margin, top + side + margin);
    const uint32_t theirs =
        CommonColourIn(both.theirs, left - margin, top - margin, left + side + margin, top + side + margin);
    if (note == "linear") {
      // Half of full green without gamma: 127.
      EXPECT_EQ(ours, 0xFF7F00u) << line;
    } else {
      EXPECT_LE(ChannelGap(ours, theirs), 6) << line << std::hex << " ours " << ours << " theirs " << theirs;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 22);
}

namespace docx_drawing_test {

// Ink edges along a line of a page: the first and last pixel that is not
// near white, and the first near-white pixel after the first ink ({-1, -1,
// -1} for none). Rows when horizontal, else columns.
struct InkEdges {
  int32_t first = -1, inner = -1, last = -1;
};
InkEdges InkEdgesAlong(const RgbPage& page, bool horizontal, int32_t at, int32_t from, int32_t to) {
  InkEdges edges;
  for (int32_t i = std::max(0, from); i < std::min(horizontal ? page.width : page.height, to); ++i) {
    const uint8_t* p = horizontal ? page.At(i, at) : page.At(at, i);
    const bool ink = p[0] < 220 || p[1] < 220 || p[2] < 220;
    if (ink && edges.first < 0) edges.first = i;
    if (!ink && edges.first >= 0 && edges.inner < 0) edges.inner = i;
    if (ink) edges.last = i;
  }
  return edges;
}

// Dark grey text pixels (no outline colour of the fixture's first row is so
// dark) in a box.
int64_t TextInkIn(const RgbPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int64_t ink = 0;
  for (int32_t y = std::max(0, top); y < std::min(page.height, bottom); ++y)
    for (int32_t x = std::max(0, left); x < std::min(page.width, right); ++x) {
      const uint8_t* p = page.At(x, y);
      ink += std::max({p[0], p[1], p[2]}) < 110;
    }
  return ink;
}

}  // namespace docx_drawing_test

// The 12-point outlines of the anchored pictures stand inside their 0.8-inch
// extents, as LibreOffice draws them, so the labels of the paragraphs beside
// them show: the outer and inner edges of each outline within 2 pixels of
// LibreOffice's, at two resolutions, and the first label's digit right of its
// picture in both.
TEST(DocxDrawingPages, PictureOutlinesInsideTheirExtentsAsLibreOffice) {
  using namespace docx_drawing_test;
  const std::string dir = ColourFixtureDir();
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/colours.docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    // A name of its own: colours-1.ppm is the 150 dpi page other tests read.
    const std::string stem = dir + "/colours-outlines-" + std::to_string(dpi);
    DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + dir + "/colours.pdf' '" + stem +
                 "'");
    const RgbPage theirs = DocxTest_ReadPpm(stem + ".ppm");
    ASSERT_EQ(theirs.width, ours.page.width);
    ASSERT_EQ(theirs.height, ours.page.height);
    std::ifstream cells(dir + "/colours.cells");
    int checked = 0;
    for (std::string line; std::getline(cells, line);) {
      std::istringstream fields(line);
      double x, y, size;
      std::string kind;
      ASSERT_TRUE(fields >> x >> y >> size >> kind);
      if (kind != "outline") continue;
      const int32_t left = int32_t(x * dpi), top = int32_t(y * dpi), side = int32_t(size * dpi), pad = dpi / 6;
      // Left of the labels' text, which starts a third of an inch in.
      const int32_t column = left + int32_t(0.3 * side), row = top + int32_t(0.3 * side);
      const InkEdges a = InkEdgesAlong(ours.page, false, column, top - pad, top + side + pad);
      const InkEdges b = InkEdgesAlong(theirs, false, column, top - pad, top + side + pad);
      const InkEdges c = InkEdgesAlong(ours.page, true, row, left - pad, left + side / 2);
      const InkEdges d = InkEdgesAlong(theirs, true, row, left - pad, left + side / 2);
      EXPECT_NEAR(a.first, b.first, 2) << line;
      EXPECT_NEAR(a.inner, b.inner, 2) << line;
      EXPECT_NEAR(a.last, b.last, 2) << line;
      EXPECT_NEAR(c.first, d.first, 2) << line;
      EXPECT_NEAR(c.inner, d.inner, 2) << line;
      EXPECT_NEAR(b.last - b.first, side, 2) << line;  // LibreOffice's outline inside the extent
      if (checked == 0) {
        const int32_t room = dpi / 5;
        EXPECT_GT(TextInkIn(ours.page, left + side + 1, top, left + side + room, top + side / 2), 10) << line;
        EXPECT_GT(TextInkIn(theirs, left + side + 1, top, left + side + room, top + side / 2), 10) << line;
      }
      ++checked;
    }
    EXPECT_EQ(checked, 9);
  }
}

namespace docx_drawing_test {

// Pixels of the colour in both pages over pixels of it in either.
double MaskIoU(const RgbPage& a, const RgbPage& b, const int rgb[3]) {
  int64_t both = 0, either = 0;
  const uint8_t* p = a.rgb.data();
  const uint8_t* q = b.rgb.data();
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x, p += 3, q += 3) {
      const bool inA = Near(p, rgb), inB = Near(q, rgb);
      both += inA && inB;
      either += inA || inB;
    }
  return either ? double(both) / either : 0;
}

}  // namespace docx_drawing_test

// wps:wsp presets drawn through the DrawingML renderer where LibreOffice
// draws them: the filled mask of each (the stroke of the line).
TEST(DocxDrawingPages, ShapesMatchLibreOfficesMasks) {
  const std::string stem = docx_drawing_test::DrawingFixtureDir() + "/shapes";
  const docx_drawing_test::RenderedDrawingPage ours = docx_drawing_test::RenderBesideLibreOffice("shapes");
  ASSERT_TRUE(ours.Comparable());
  const docx_drawing_test::RgbPage& theirs = ours.theirs;
  for (const docx_drawing_test::Colour& colour : docx_drawing_test::ReadColours(stem + ".boxes")) {
    const double iou = docx_drawing_test::MaskIoU(ours.page, theirs, colour.rgb);
    EXPECT_GE(iou, 0.97) << colour.name;
  }
}

namespace docx_drawing_test {

// Pixels darker than light grey inside [left, right) x [top, bottom).
int64_t InkIn(const RgbPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int64_t ink = 0;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
    for (int32_t x = std::max(left, 0); x < std::min(right, page.width); ++x) {
      const uint8_t* p = page.At(x, y);
      ink += std::min({p[0], p[1], p[2]}) < 200;
    }
  return ink;
}

}  // namespace docx_drawing_test

// The bar chart part is drawn by the chart renderer inside its frame (4 x 3
// inches at 1 x 3 inches); the radar chart below draws nothing.
TEST(DocxDrawingPages, ChartsDrawInsideTheirFrameRadarNot) {
  const std::string stem = docx_drawing_test::DrawingFixtureDir() + "/chart";
  const docx_drawing_test::RenderedDrawingPage ours = docx_drawing_test::RenderDrawingPage(stem + ".docx", 1);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const int32_t left = 150, top = 450, right = 750, bottom = 900;
  EXPECT_GT(docx_drawing_test::InkIn(ours.page, left, top, right, bottom), 20000);
  // Nothing between the text and the frame, nor beside or below it.
  EXPECT_EQ(docx_drawing_test::InkIn(ours.page, 0, 300, ours.page.width, top - 2), 0);
  EXPECT_EQ(docx_drawing_test::InkIn(ours.page, right + 2, top, ours.page.width, bottom), 0);
  EXPECT_EQ(docx_drawing_test::InkIn(ours.page, 0, bottom + 2, ours.page.width, ours.page.height), 0);
}

namespace docx_drawing_test {

// The bounding box of the ink (as InkIn counts it) inside rows [top, bottom).
Box InkBox(const RgbPage& page, int32_t top, int32_t bottom) {
  Box box;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (std::min({p[0], p[1], p[2]}) >= 200) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      ++box.count;
    }
  return box;
}

}  // namespace docx_drawing_test

// A bar chart whose axes carry labels, ticks and gridlines, anchored to the
// margin (where LibreOffice places chart frames as their offsets say): the
// chart's ink and its bars where LibreOffice draws them. Only the plot's
// automatic inset is the chart renderer's own.
TEST(DocxDrawingPages, ChartBoxAsLibreOffice) {
  using namespace docx_drawing_test;
  const RenderedDrawingPage ours = RenderBesideLibreOffice("chartaxes");
  ASSERT_TRUE(ours.Comparable());
  // The frame: 4 x 3 inches at page x 1, y 3 inches (below the text line).
  const Box a = InkBox(ours.page, 420, 930), b = InkBox(ours.theirs, 420, 930);
  ASSERT_FALSE(a.Empty());
  ASSERT_FALSE(b.Empty());
  EXPECT_GE(BoxIoU(a, b), 0.85);
  EXPECT_GE(a.left, 150);
  EXPECT_LE(a.right, 750);
  EXPECT_GE(a.top, 450);
  EXPECT_LE(a.bottom, 900);
  const int bars[3] = {0x20, 0x40, 0xD0};
  const Box barsOurs = BoxOf(ours.page, bars), barsTheirs = BoxOf(ours.theirs, bars);
  ASSERT_FALSE(barsOurs.Empty());
  ASSERT_FALSE(barsTheirs.Empty());
  EXPECT_GE(BoxIoU(barsOurs, barsTheirs), 0.8);
}

// One load, eight threads rendering its pictures, shapes and charts: the
// same pixels as one render (the page lists and parts are only read; the
// pictures cut to exact lines are cut on copies).
TEST(DocxDrawingPages, EightThreadsRenderTheSameDrawings) {
  FilterLoadRecord load{};
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  for (const char* name : {"anchored", "shapes", "chart", "inlinecut"})
    DocxTest_ExpectSameOnEightThreads(docx_drawing_test::DrawingFixtureDir() + "/" + name + ".docx", name, load, 1,
                                      [](const BITMAPHANDLE& bitmap) { return DocxTest_RgbOf(bitmap).rgb; });
  // A page whose paragraph came from two pages before, broken beside an object moved there.
  DocxTest_ExpectSameOnEightThreads(docx_drawing_test::DrawingFixtureDir() + "/latethree.docx", "latethree", load, 3,
                                    [](const BITMAPHANDLE& bitmap) { return DocxTest_RgbOf(bitmap).rgb; });
  // Theme colours, transforms and a duotone recolouring each render's picture.
  DocxTest_ExpectSameOnEightThreads(docx_drawing_test::ColourFixtureDir() + "/colours.docx", "colours", load, 1,
                                    [](const BITMAPHANDLE& bitmap) { return DocxTest_RgbOf(bitmap).rgb; });
}

namespace docx_drawing_test {

// A white 24-bit page of 400 x 400 with an engine on it.
struct PresetCanvas {
  PresetCanvas() {
    std::memset(&bitmap, 0, sizeof bitmap);
    V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 400, 400, 24, VK_ORDER_BGR, nullptr, 1, nullptr,
                   0);
    V_FillBitmap(&bitmap, 0xFFFFFFFFu);
    V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap);
  }
  ~PresetCanvas() {
    if (engine) V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
  }
  PresetCanvas(const PresetCanvas&) = delete;
  PresetCanvas& operator=(const PresetCanvas&) = delete;
  BITMAPHANDLE bitmap;
  vkdrw::Engine* engine = nullptr;
};

}  // namespace docx_drawing_test

// Each preset fills its own outline of a 200 x 100 box at (50, 50), turned
// about its centre; another name draws nothing.
TEST(DocxDrawingPreset, FivePresetsAndNothingElse) {
  struct Probe {
    int32_t x, y;
    bool inked;
  };
  struct {
    const char* preset;
    double rotation;
    std::vector<Probe> probes;
  } cases[] = {
      {"rect", 0, {{52, 52, true}, {247, 147, true}, {150, 40, false}}},
      {"roundRect", 0, {{50, 50, false}, {150, 52, true}, {150, 100, true}}},
      {"ellipse", 0, {{53, 53, false}, {150, 100, true}, {53, 100, true}}},
      {"hexagon", 0, {{56, 52, false}, {80, 53, true}, {52, 100, true}, {244, 52, false}}},
      {"line", 0, {{150, 100, true}, {52, 140, false}, {240, 55, false}}},
      {"star5", 0, {{150, 100, false}, {52, 52, false}}},
      // Turned a quarter: 100 wide and 200 high about (150, 100).
      {"rect", 90, {{60, 100, false}, {150, 10, true}, {150, 190, true}, {240, 100, false}}},
  };
  for (const auto& c : cases) {
    docx_drawing_test::PresetCanvas canvas;
    ASSERT_NE(canvas.engine, nullptr);
    DrawingDocument doc;
    doc.document->pageEngine = canvas.engine;
    doc.document->outputResolution = 150;
    DocxDrawingObject shape;
    std::memset(&shape, 0, sizeof shape);
    shape.width = 200;
    shape.height = 100;
    shape.rotation = c.rotation;
    shape.presetAdjust = -1;
    const bool line = std::strcmp(c.preset, "line") == 0;
    EXPECT_EQ(DocxDrawing_DrawSimplePreset(doc.document, &shape, c.preset, 0xFF2020D0u, line ? 1 : 0, 0xFF000000u,
                                           line ? 0 : 5, 50, 50, 3),
              VK_SUCCESS)
        << c.preset;
    doc.document->pageEngine = nullptr;
    const docx_drawing_test::RgbPage page = DocxTest_RgbOf(canvas.bitmap);
    for (const Probe& probe : c.probes) {
      const uint8_t* p = page.At(probe.x, probe.y);
      EXPECT_EQ(std::min({p[0], p[1], p[2]}) < 200, probe.inked)
          << c.preset << " " << c.rotation << " at " << probe.x << "," << probe.y;
    }
  }
}

TEST(DocxDrawingPreset, ArcBeziersAndAdjustGuide) {
  double points[26];
  struct {
    double start, sweep;
    int32_t count;
  } arcs[] = {{0, 360, 13}, {0, 90, 4}, {30, 100, 7}, {0, 0, 1}, {90, -90, 4}};
  for (const auto& a : arcs)
    EXPECT_EQ(DocxDrawing_EllipticArcToBeziers(0, 0, points, 10, 10, a.start, a.sweep), a.count) << a.start;
  // A circle's quarter ends where it should and its controls lie outside the arc.
  ASSERT_EQ(DocxDrawing_EllipticArcToBeziers(0, 0, points, 10, 10, 0, 90), 4);
  EXPECT_NEAR(points[0], 10, 1e-6);
  EXPECT_NEAR(points[6], 0, 1e-6);
  EXPECT_NEAR(points[7], 10, 1e-6);
  EXPECT_GT(std::hypot(points[2], points[3]), 10);
  EXPECT_DOUBLE_EQ(Docx_EllipseAngle(20, 10, 90), 90);
  EXPECT_DOUBLE_EQ(Docx_EllipseAngle(20, 10, 450), 450);
  EXPECT_NEAR(Docx_EllipseAngle(10, 10, 30), 30, 1e-4);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<a:gd name='other' fmla='val 1'/><a:gd name='adj' fmla='val 18000'/>"));
  DocxDrawingObject shape;
  std::memset(&shape, 0, sizeof shape);
  shape.presetAdjust = -1;
  DocxDrawing_ReadAdjustGuide(xml.first_child().internal_object(), &shape);
  EXPECT_DOUBLE_EQ(shape.presetAdjust, 18000);
}

TEST(DocxDrawingInline, ExactLineCutsOnlyWhenLower) {
  struct {
    double height, line;
    int32_t cropSet;
    float cropTopBefore;
    double heightAfter, cropTopAfter;
    int32_t cropSetAfter;
  } cases[] = {
      {150, 25, 0, 0, 25, 125.0 / 150, 1},   // the bottom sixth stays
      {150, 300, 0, 0, 150, 0, 0},           // a taller line leaves the picture whole
      {0, 25, 0, 0, 0, 0, 0},                // height 0: no division
      {100, 50, 1, 0.5f, 50, 0.75, 1},       // cut inside an earlier crop
  };
  for (const auto& c : cases) {
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    object.height = c.height;
    object.cropSet = c.cropSet;
    object.cropTop = c.cropTopBefore;
    DocxDrawing_CutToExactLine(&object, c.line);
    EXPECT_DOUBLE_EQ(object.height, c.heightAfter) << c.height << " " << c.line;
    EXPECT_NEAR(object.cropTop, c.cropTopAfter, 1e-6) << c.height << " " << c.line;
    EXPECT_EQ(object.cropSet, c.cropSetAfter);
  }
}

// Inline, the outline's rectangle lies half its width outside the picture at
// all four sides: the strokes frame the picture and cover none of it.
// Anchored, the outline lies inside the extent over the picture's edge; one
// as wide as half the box or more covers the whole box.
TEST(DocxDrawingPicture, OutlineFramesOrLinesThePicture) {
  const struct {
    int32_t inside;
    double width;
    std::vector<int32_t> dark, light;  // x along the middle row, and y along the middle column
  } cases[] = {
      {0, 10, {95, 205}, {103, 197, 87, 213}},  // the strokes; the picture's edge, and beyond the strokes
      {1, 10, {103, 197, 108, 192}, {95, 205, 150, 115}},
      {1, 10.9, {103, 197, 108, 192}, {95, 205, 150, 115}},  // a pen of whole pixels
      {1, 40, {103, 197, 135, 165}, {95, 205, 150, 145}},
      {1, 50, {103, 197, 150, 120}, {95, 205, 97, 203}},
  };
  for (const auto& c : cases) {
    docx_drawing_test::PresetCanvas canvas;
    ASSERT_NE(canvas.engine, nullptr);
    DrawingDocument doc;
    DocxImageSource source;
    std::memset(&source, 0, sizeof source);
    source.kind = 1;
    V_CreateBitmap(&source.bitmap, sizeof source.bitmap, VK_MEMORY_CONVENTIONAL, 10, 10, 24, VK_ORDER_BGR, nullptr, 1,
                   nullptr, 0);
    V_FillBitmap(&source.bitmap, 0xFF00FF00u);
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    object.width = object.height = 100;
    object.outlineSet = 1;
    object.outlineInside = c.inside;
    object.outlineWidth = c.width;
    object.outlineColor = 0xFF000000u;
    ASSERT_EQ(DocxDrawing_DrawPicture(doc.document, canvas.engine, &object, &source, 100, 100), VK_SUCCESS);
    V_FreeBitmap(&source.bitmap);
    const docx_drawing_test::RgbPage page = DocxTest_RgbOf(canvas.bitmap);
    auto dark = [&](int32_t x, int32_t y) {
      const uint8_t* p = page.At(x, y);
      return p[0] < 60 && p[1] < 60 && p[2] < 60;
    };
    for (const int32_t at : c.dark) {
      EXPECT_TRUE(dark(at, 150)) << c.inside << " " << c.width << " " << at;
      EXPECT_TRUE(dark(150, at)) << c.inside << " " << c.width << " " << at;
    }
    for (const int32_t at : c.light) {
      EXPECT_FALSE(dark(at, 150)) << c.inside << " " << c.width << " " << at;
      EXPECT_FALSE(dark(150, at)) << c.inside << " " << c.width << " " << at;
    }
  }
}

// a:lum through the kernel: brightness scales, contrast stretches about mid
// grey, values past the kernel's range are bounded, not wrapped.
TEST(DocxDrawingPicture, LumBrightnessAndContrast) {
  struct {
    double contrast, brightness;
    int lowest, highest;  // the grey 100 after the change
  } cases[] = {
      {0, 0, 100, 100},
      {0, 465, 140, 155},        // x 1.465
      {500, 0, 0, 80},           // stretched away from mid grey
      {0, -1e9, 0, 5},           // bounded at -1000: black
      {NAN, 0, 100, 100},
  };
  for (const auto& c : cases) {
    DocxImageSource source;
    std::memset(&source, 0, sizeof source);
    source.kind = 1;
    ASSERT_EQ(V_CreateBitmap(&source.bitmap, sizeof source.bitmap, VK_MEMORY_CONVENTIONAL, 4, 4, 24, VK_ORDER_BGR,
                             nullptr, 1, nullptr, 0),
              VK_SUCCESS);
    V_FillBitmap(&source.bitmap, 0xFF646464u);
    EXPECT_EQ(DocxDrawing_ApplyLum(&source, c.contrast, c.brightness), VK_SUCCESS);
    const docx_drawing_test::RgbPage page = DocxTest_RgbOf(source.bitmap);
    EXPECT_GE(page.At(1, 1)[0], c.lowest) << c.contrast << " " << c.brightness;
    EXPECT_LE(page.At(1, 1)[0], c.highest) << c.contrast << " " << c.brightness;
    V_FreeBitmap(&source.bitmap);
  }
}
