// Text boxes of DrawingML shapes (wps:wsp with wps:txbx): their words at
// LibreOffice's positions, boxes fitted to their text, and hostile boxes.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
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

namespace docx_shape_text_test {

// An anchored text box at x inches from the page's left,
// 4 inches down, behind the text or in front, holding a plain paragraph and
// two numbered ones.
std::string GridListBox(int id, double x, bool behind) {
  const std::string para = "<w:p><w:r><w:t>Gridline alpha</w:t></w:r></w:p>";
  auto item = [](const char* text) {
    return std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val='0'/><w:numId w:val='1'/></w:numPr></w:pPr><w:r><w:t>") +
           text + "</w:t></w:r></w:p>";
  };
  return "<w:p><w:r><w:drawing><wp:anchor distT='0' distB='0' distL='0' distR='0' simplePos='0' relativeHeight='" +
         std::to_string(id) + "' behindDoc='" + (behind ? "1" : "0") +
         "' locked='0' layoutInCell='1' allowOverlap='1'><wp:simplePos x='0' y='0'/>"
         "<wp:positionH relativeFrom='page'><wp:posOffset>" + std::to_string(static_cast<long>(x * 914400)) +
         "</wp:posOffset></wp:positionH><wp:positionV relativeFrom='page'><wp:posOffset>3657600</wp:posOffset>"
         "</wp:positionV><wp:extent cx='2743200' cy='3657600'/><wp:wrapNone/><wp:docPr id='" + std::to_string(id) +
         "' name='Box " + std::to_string(id) +
         "'/><a:graphic><a:graphicData uri='http://schemas.microsoft.com/office/word/2010/wordprocessingShape'>"
         "<wps:wsp><wps:cNvSpPr txBox='1'/><wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='2743200' cy='3657600'/>"
         "</a:xfrm><a:prstGeom prst='rect'><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr>"
         "<wps:txbx><w:txbxContent>" + para + item("Listitem first") + item("Listitem second") +
         "</w:txbxContent></wps:txbx><wps:bodyPr wrap='square' lIns='91440' tIns='45720' rIns='91440' bIns='45720'/>"
         "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";
}

// Page 1 of a package whose body holds a behind box at 0.5 in, a front box
// at 4.5 in (the same content) and then `body`, in a section with a line grid of
// 720 twips: the drawn pieces as (text, x, y) in drawing order.
struct DrawnPiece {
  std::string text;
  double x, y;
};
std::vector<DrawnPiece> GridListPage(const std::string& body) {
  const std::string ns =
      "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
      "xmlns:wp='http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing' "
      "xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main' "
      "xmlns:wps='http://schemas.microsoft.com/office/word/2010/wordprocessingShape' "
      "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";
  const std::string document =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><w:document " + ns + "><w:body>" +
      GridListBox(1, 0.5, true) + GridListBox(2, 4.5, false) + body +
      "<w:sectPr><w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' w:right='1440' w:bottom='1440' "
      "w:left='1440' w:header='720' w:footer='720' w:gutter='0'/><w:docGrid w:type='lines' w:linePitch='720'/>"
      "</w:sectPr></w:body></w:document>";
  const std::string numbering =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><w:numbering "
      "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:abstractNum w:abstractNumId='0'>"
      "<w:lvl w:ilvl='0'><w:start w:val='1'/><w:numFmt w:val='decimal'/><w:lvlText w:val='%1.'/>"
      "<w:lvlJc w:val='left'/><w:pPr><w:ind w:left='720' w:hanging='360'/></w:pPr></w:lvl></w:abstractNum>"
      "<w:num w:numId='1'><w:abstractNumId w:val='0'/></w:num></w:numbering>";
  const std::string types =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><Types "
      "xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
      "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
      "<Default Extension='xml' ContentType='application/xml'/>"
      "<Override PartName='/word/document.xml' "
      "ContentType='application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'/>"
      "<Override PartName='/word/numbering.xml' "
      "ContentType='application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml'/></Types>";
  const std::string rels =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><Relationships "
      "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'><Relationship Id='rId1' "
      "Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument' "
      "Target='word/document.xml'/></Relationships>";
  const std::string documentRels =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><Relationships "
      "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'><Relationship Id='rId1' "
      "Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering' "
      "Target='numbering.xml'/></Relationships>";
  DocxTestScratch scratch("docx_behind_box");
  const std::string path = DocxTest_ZipParts(scratch.path(), "boxes.docx", {{"[Content_Types].xml", types},
                                                     {"_rels/.rels", rels},
                                                     {"word/document.xml", document},
                                                     {"word/_rels/document.xml.rels", documentRels},
                                                     {"word/numbering.xml", numbering}});
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
  EXPECT_EQ(loaded.page.status, VK_SUCCESS);
  std::vector<DrawnPiece> pieces;
  for (const std::string& call : loaded.page.calls) {
    const size_t end = call.rfind("' at ");
    DrawnPiece piece{"", 0, 0};
    if (call.compare(0, 6, "text '") != 0 || end == std::string::npos || end < 6 ||
        std::sscanf(call.c_str() + end + 5, "%lf,%lf", &piece.x, &piece.y) != 2)
      continue;
    piece.text = call.substr(6, end - 6);
    pieces.push_back(piece);
  }
  return pieces;
}

// The pieces from x = from to to below the body's lines (at 96 dpi),
// placed from their box's first piece.
std::vector<DrawnPiece> BoxPieces(const std::vector<DrawnPiece>& pieces, double from, double to) {
  std::vector<DrawnPiece> box;
  for (const DrawnPiece& p : pieces)
    if (p.x >= from && p.x < to && p.y >= 370) box.push_back(p);
  std::sort(box.begin(), box.end(), [](const DrawnPiece& a, const DrawnPiece& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  for (size_t i = 1; i < box.size(); ++i) box[i].x -= box[0].x, box[i].y -= box[0].y;
  if (!box.empty()) box[0].x = box[0].y = 0;
  return box;
}

}  // namespace docx_shape_text_test

// A box behind the text sets its lines on its section's grid and labels its
// list items as a box in front does, and its items leave the body's
// numbering where it was.
TEST(DocxShapeTextPages, BoxBehindTextKeepsGridAndListLabels) {
  using namespace docx_shape_text_test;
  const std::vector<DrawnPiece> pieces = GridListPage("<w:p><w:r><w:t>Bodyline</w:t></w:r></w:p>");
  const std::vector<DrawnPiece> behind = BoxPieces(pieces, 0, 400), front = BoxPieces(pieces, 400, 1000);
  std::string texts;
  for (const DrawnPiece& p : behind) texts += "[" + p.text + "]";
  EXPECT_NE(texts.find("[1.]"), std::string::npos) << texts;
  EXPECT_NE(texts.find("[2.]"), std::string::npos) << texts;
  ASSERT_EQ(behind.size(), front.size()) << texts;
  for (size_t i = 0; i < behind.size(); ++i) {
    EXPECT_EQ(behind[i].text, front[i].text) << i;
    EXPECT_NEAR(behind[i].x, front[i].x, 1) << behind[i].text;
    EXPECT_NEAR(behind[i].y, front[i].y, 1) << behind[i].text;
  }
  // Lines at least a grid pitch (half an inch) apart, not the font's own height.
  // LibreOffice sets a text box's lines off the section's grid; the grid's
  // rule spares only tables and exact line heights, so both boxes keep it.
  double lastY = -1;
  for (const DrawnPiece& p : behind)
    if (p.y > lastY + 1) {
      if (lastY >= 0) {
        EXPECT_GE(p.y - lastY, 47) << p.text;
      }
      lastY = p.y;
    }
  // The body's own first item after a behind box's two is still 1.
  const std::vector<DrawnPiece> numbered = GridListPage(
      "<w:p><w:pPr><w:numPr><w:ilvl w:val='0'/><w:numId w:val='1'/></w:numPr></w:pPr><w:r><w:t>Bodyitem</w:t>"
      "</w:r></w:p>");
  // Drawn in order: the behind box, the body, the front box.
  std::string bodyLabel;
  for (size_t i = 1; i < numbered.size(); ++i)
    if (numbered[i].text.find("Bodyitem") != std::string::npos) bodyLabel = numbered[i - 1].text;
  EXPECT_EQ(bodyLabel, "1.");
}
