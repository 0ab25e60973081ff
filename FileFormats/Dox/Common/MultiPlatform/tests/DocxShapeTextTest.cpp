// Text boxes of DrawingML shapes (wps:wsp with wps:txbx): their words at
// LibreOffice's positions, boxes fitted to their text, and hostile boxes.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_shape_text_test {

const std::string& ShapeTextFixtureDir() {
  static const std::string dir =
      DocxTest_MakeScriptFixtures("docx_textbox_fixtures", "make_docx_textbox_fixtures.py");
  return dir;
}

struct TextBoxPlace {
  std::string name;
  double x, y, cx, cy;  // inches
};

std::vector<TextBoxPlace> ReadTextBoxPlaces(const std::string& path) {
  std::vector<TextBoxPlace> boxes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TextBoxPlace box;
    if (fields >> box.name >> box.x >> box.y >> box.cx >> box.cy) boxes.push_back(box);
  }
  return boxes;
}

// Words of the turned box: LibreOffice leaves them upright, we turn them.
bool TurnedBoxWord(const std::string& text) { return text == "Turnbox" || text == "garnet" || text == "hazel"; }

// The length in pixels of the dark vertical run at column x starting near
// row top (the box's left outline), gaps of two rows bridged.
int32_t OutlineRunLength(const DocxTestRgbPage& page, int32_t x, int32_t top) {
  auto dark = [&](int32_t row) {
    for (int32_t c = x - 3; c <= x + 3; ++c) {
      if (c < 0 || c >= page.width || row < 0 || row >= page.height) continue;
      const uint8_t* p = page.At(c, row);
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) return true;
    }
    return false;
  };
  int32_t first = -1;
  for (int32_t row = top - 4; row <= top + 4 && first < 0; ++row)
    if (dark(row)) first = row;
  if (first < 0) return 0;
  int32_t last = first;
  for (int32_t row = first + 1, gap = 0; row < page.height && gap <= 2; ++row) {
    if (dark(row)) {
      last = row;
      gap = 0;
    } else {
      ++gap;
    }
  }
  return last - first + 1;
}

}  // namespace docx_shape_text_test

TEST(DocxShapeTextPages, TextBoxWordsAtLibreOfficePositions) {
  const std::string dir = docx_shape_text_test::ShapeTextFixtureDir();
  const std::string path = dir + "/textboxes.docx";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
  EXPECT_EQ(loaded.pageCount, 1);
  const DocxTestPageRender& ours = loaded.page;
  ASSERT_EQ(ours.status, VK_SUCCESS);
  const std::vector<DocxTestWord> ourWords = DocxTest_DrawnWords(ours.calls);
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/textboxes.pdf", 1);
  ASSERT_FALSE(theirs.empty());
  EXPECT_GE(DocxTest_WordsF1(ourWords, theirs), 0.98);
  // Every line of LibreOffice's boxes starts one of ours within 3 px across
  // and 4 px down (the fonts' ascents differ a little).
  int32_t lines = 0, placed = 0;
  std::string missed;
  for (const DocxTestWord& line : theirs) {
    if (!line.lineStart || line.text == "Bodytext" || docx_shape_text_test::TurnedBoxWord(line.text)) continue;
    ++lines;
    bool found = false;
    for (const DocxTestWord& w : ourWords)
      if (w.placed && w.text == line.text && std::fabs(w.x - line.x) <= 3 && std::fabs(w.y - line.y) <= 4) found = true;
    if (found)
      ++placed;
    else
      missed += line.text + " ";
  }
  EXPECT_GE(lines, 15);
  EXPECT_EQ(placed, lines) << "not in place: " << missed;
}

TEST(DocxShapeTextPages, BoxOutlinesAndFittedHeightAsLibreOffice) {
  const std::string dir = docx_shape_text_test::ShapeTextFixtureDir();
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/textboxes.docx", 1);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/textboxes-1.ppm");
  ASSERT_EQ(ours.page.width, theirs.width);
  ASSERT_EQ(ours.page.height, theirs.height);
  const auto boxes = docx_shape_text_test::ReadTextBoxPlaces(dir + "/textboxes.boxes");
  ASSERT_GE(boxes.size(), 6u);
  for (const auto& box : boxes) {
    if (box.name == "turned") continue;
    const int32_t x = static_cast<int32_t>(std::lround(box.x * 150)), top = static_cast<int32_t>(std::lround(box.y * 150));
    const int32_t mine = docx_shape_text_test::OutlineRunLength(ours.page, x, top);
    const int32_t lo = docx_shape_text_test::OutlineRunLength(theirs, x, top);
    EXPECT_GT(lo, 0) << box.name;
    // A fitted box's height is its lines' and insets': LibreOffice's frame
    // comes out a few pixels lower at the same line pitch.
    EXPECT_NEAR(mine, lo, box.name == "autofit" ? 6 : 3) << box.name;
    // The fitted box grows from its far too small extent to hold its lines.
    if (box.name == "autofit") {
      EXPECT_GT(mine, box.cy * 150 * 3) << box.name;
    }
  }
}

// The box turned a quarter about its centre stands where LibreOffice draws
// it at resolutions other than the layout's: its left outline as long and
// at the same place, its top inside the page's right rows.
TEST(DocxShapeTextPages, TurnedBoxAboutItsCentreAtEachResolution) {
  const std::string dir = docx_shape_text_test::ShapeTextFixtureDir();
  const auto boxes = docx_shape_text_test::ReadTextBoxPlaces(dir + "/textboxes.boxes");
  const docx_shape_text_test::TextBoxPlace* turned = nullptr;
  for (const auto& box : boxes)
    if (box.name == "turned") turned = &box;
  ASSERT_NE(turned, nullptr);
  for (const int32_t dpi : {96, 200}) {
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/textboxes.docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << dpi;
    const std::string stem = dir + "/textboxes-turned" + std::to_string(dpi);
    DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + dir + "/textboxes.pdf' '" + stem +
                 "'");
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + ".ppm");
    ASSERT_EQ(ours.page.width, theirs.width) << dpi;
    ASSERT_EQ(ours.page.height, theirs.height) << dpi;
    // A quarter turn swaps the box's sides about its centre.
    const double left = turned->x + turned->cx / 2 - turned->cy / 2;
    const double top = turned->y + turned->cy / 2 - turned->cx / 2;
    const int32_t x = static_cast<int32_t>(std::lround(left * dpi));
    const int32_t y = static_cast<int32_t>(std::lround(top * dpi));
    const int32_t lo = docx_shape_text_test::OutlineRunLength(theirs, x, y);
    const int32_t mine = docx_shape_text_test::OutlineRunLength(ours.page, x, y);
    EXPECT_NEAR(lo, turned->cx * dpi, 4) << dpi;
    EXPECT_NEAR(mine, lo, 3) << dpi;
  }
}

TEST(DocxShapeTextPages, EightThreadsRenderTheSameTextBoxes) {
  FilterLoadRecord load{};
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  DocxTest_ExpectSameOnEightThreads(docx_shape_text_test::ShapeTextFixtureDir() + "/textboxes.docx", "textboxes", load,
                                    1, [](const BITMAPHANDLE& bitmap) { return DocxTest_RgbOf(bitmap).rgb; });
}

TEST(DocxShapeTextFit, ArgumentsAndShapesWithoutFit) {
  DocxDocument* document = DocxDocument::New();
  ASSERT_NE(document, nullptr);
  document->resolution = 150;
  double height = 5;
  EXPECT_EQ(DocxDrawing_MeasureTextBox(nullptr, nullptr, 100, &height), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxDrawing_MeasureTextBox(document, nullptr, 100, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxDrawing_MeasureTextBox(document, nullptr, 100, &height), VK_SUCCESS);
  EXPECT_EQ(height, 0);
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  EXPECT_EQ(DocxDrawing_FitShapeToText(document, nullptr, &object), VK_ERR_INVALID_PARAMETER);
  // No a:spAutoFit, a:normAutofit beside it, no content, or a width no page
  // can show (2^40 EMU): the extent stays.
  const char* shapes[] = {
      "<wps:wsp><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>",
      "<wps:wsp><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>"
      "<wps:bodyPr><a:spAutoFit/><a:normAutofit/></wps:bodyPr></wps:wsp>",
      "<wps:wsp><wps:txbx><w:txbxContent/></wps:txbx><wps:bodyPr><a:spAutoFit/></wps:bodyPr></wps:wsp>",
      "<wps:wsp><wps:bodyPr><a:spAutoFit/></wps:bodyPr></wps:wsp>",
  };
  for (const char* text : shapes) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(text)) << text;
    object.width = 300;
    object.height = 20;
    EXPECT_EQ(DocxDrawing_FitShapeToText(document, xml.first_child().internal_object(), &object), VK_SUCCESS) << text;
    EXPECT_EQ(object.height, 20) << text;
    EXPECT_EQ(object.width, 300) << text;
  }
  DocxDocument::Delete(VK_SRC, document);
}
