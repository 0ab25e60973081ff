// Diagrams of DOCX drawings: their drawing part's shapes and words where
// LibreOffice draws them, ids resolved in the story that holds the frame,
// hostile diagram parts, and the text conversion of shape paragraphs.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocxDiagram.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_diagram_test {

const std::string& DiagramFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_diagram_fixtures", "make_docx_diagram_fixtures.py");
  return dir;
}

const std::string& DiagramSeedDir() {
  static const std::string dir = [] {
    const char* root = std::getenv("VK_SOURCE_ROOT");
    return std::string(root ? root : ".") + "/fuzz/docx_layout/seeds";
  }();
  return dir;
}

struct DiagramShapeColour {
  std::string name;
  uint8_t r, g, b;
};

std::vector<DiagramShapeColour> ReadDiagramShapes(const std::string& path) {
  std::vector<DiagramShapeColour> shapes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name, hex;
    if (!(fields >> name >> hex) || hex.size() != 6) continue;
    const unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
    shapes.push_back({name, uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
  }
  // The header's diagram shape.
  shapes.push_back({"head", 0xE0, 0x80, 0x20});
  return shapes;
}

// Pixels of the page near the colour (anti-aliased edges left out).
std::vector<bool> ColourMask(const DocxTestRgbPage& page, const DiagramShapeColour& c) {
  std::vector<bool> mask(static_cast<size_t>(page.width) * page.height);
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      mask[static_cast<size_t>(y) * page.width + x] =
          std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40;
    }
  return mask;
}

// x0, y0, x1, y1 of the mask's pixels.
std::vector<int32_t> MaskBox(const std::vector<bool>& mask, int32_t width) {
  std::vector<int32_t> box{1 << 30, 1 << 30, -1, -1};
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    const int32_t x = int32_t(i % width), y = int32_t(i / width);
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
  }
  return box;
}

std::string BoxText(const std::vector<int32_t>& b) {
  return std::to_string(b[0]) + "," + std::to_string(b[1]) + "-" + std::to_string(b[2]) + "," + std::to_string(b[3]);
}

double MaskIoU(const std::vector<bool>& a, const std::vector<bool>& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either ? double(both) / double(either) : 0;
}

const DocxTestWord* FindDiagramWord(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

}  // namespace docx_diagram_test

TEST(DocxDiagramPages, ShapesMatchLibreOfficeMasks) {
  using namespace docx_diagram_test;
  const std::string dir = DiagramFixtureDir();
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/diagram.docx", 1);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/diagram-1.ppm");
  ASSERT_EQ(ours.page.width, theirs.width);
  ASSERT_EQ(ours.page.height, theirs.height);
  const auto shapes = ReadDiagramShapes(dir + "/diagram.shapes");
  ASSERT_EQ(shapes.size(), 4u);
  for (const DiagramShapeColour& shape : shapes) {
    const std::vector<bool> lo = ColourMask(theirs, shape);
    size_t area = 0;
    for (bool b : lo) area += b;
    EXPECT_GT(area, 2000u) << shape.name;
    const std::vector<bool> mine = ColourMask(ours.page, shape);
    const std::vector<int32_t> a = MaskBox(mine, ours.page.width), b = MaskBox(lo, theirs.width);
    EXPECT_GE(MaskIoU(mine, lo), 0.9) << shape.name << " ours " << BoxText(a) << " LibreOffice " << BoxText(b);
  }
}

TEST(DocxDiagramPages, WordsAtLibreOfficePositionsInEveryStory) {
  using namespace docx_diagram_test;
  const std::string dir = DiagramFixtureDir();
  const std::string path = dir + "/diagram.docx";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
  EXPECT_EQ(loaded.pageCount, 1);
  const DocxTestPageRender& ours = loaded.page;
  ASSERT_EQ(ours.status, VK_SUCCESS);
  const std::vector<DocxTestWord> mine = DocxTest_DrawnWords(ours.calls);
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/diagram.pdf", 1);
  EXPECT_GE(DocxTest_WordsF1(mine, theirs), 0.98);
  // Each diagram word once (the header's ids name the header's own parts,
  // not the body's), within a few pixels of LibreOffice's.
  const char* words[] = {"Alphaword", "bravoword", "Firstline", "Secondline", "Thirdline", "Ovalword", "Headword"};
  for (const char* word : words) {
    int count = 0;
    for (const DocxTestWord& w : mine) count += w.text == word;
    EXPECT_EQ(count, 1) << word;
    const DocxTestWord* lo = FindDiagramWord(theirs, word);
    const DocxTestWord* ours_word = FindDiagramWord(mine, word);
    ASSERT_NE(lo, nullptr) << word;
    ASSERT_NE(ours_word, nullptr) << word;
    EXPECT_NEAR(ours_word->x, lo->x, 4) << word;
    EXPECT_NEAR(ours_word->y, lo->y, 5) << word;
  }
  // Three centred paragraphs stack as one centred block: none over another.
  const DocxTestWord* first = FindDiagramWord(mine, "Firstline");
  const DocxTestWord* second = FindDiagramWord(mine, "Secondline");
  const DocxTestWord* third = FindDiagramWord(mine, "Thirdline");
  ASSERT_TRUE(first && second && third);
  EXPECT_GT(second->y - first->y, 20);
  EXPECT_NEAR(third->y - second->y, second->y - first->y, 1);
}

TEST(DocxDiagramPages, HostileDiagramPartsRenderCleanly) {
  using namespace docx_diagram_test;
  // Missing, looping, external and escaping drawing parts, 10^5 shapes,
  // groups 200 deep, absurd text sizes: the page renders, the bad
  // diagram draws nothing or what is bounded.
  const char* seeds[] = {"diagram_missing_drawing", "diagram_loop_data",   "diagram_loop_document",
                         "diagram_outside",         "diagram_external",    "diagram_no_extlst",
                         "diagram_many_shapes",     "diagram_nested_groups", "diagram_absurd_text"};
  for (const char* seed : seeds) {
    const std::string path = DiagramSeedDir() + "/" + seed + ".docx";
    const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
    ASSERT_GE(loaded.pageCount, 1) << seed;
    const DocxTestPageRender& ours = loaded.page;
    EXPECT_EQ(ours.status, VK_SUCCESS) << seed;
    const std::string text = DocxTest_DrawnText(ours.calls);
    EXPECT_NE(text.find("Bodytext"), std::string::npos) << seed;
    const bool drawsNothing = std::string(seed) != "diagram_many_shapes" && std::string(seed) != "diagram_nested_groups" &&
                              std::string(seed) != "diagram_absurd_text";
    if (drawsNothing) {
      EXPECT_EQ(text.find("Alphaword"), std::string::npos) << seed;
    }
  }
}

TEST(DocxDiagramText, ParagraphsBecomeWordParagraphs) {
  EXPECT_EQ(DocxDiagram_TextToParagraphs(nullptr, 0, nullptr), 0);
  struct Case {
    const char* body;
    const char* expected;  // fragments of the w:p written, "|"-separated
  } cases[] = {
      {"<dsp:txBody><a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1400\" b=\"1\"><a:solidFill><a:srgbClr "
       "val=\"12ab34\"/></a:solidFill></a:rPr><a:t>Word</a:t></a:r></a:p></dsp:txBody>",
       "<w:jc w:val=\"center\"/>|<w:b/>|<w:color w:val=\"12AB34\"/>|<w:sz w:val=\"28\"/>|>Word</w:t>"},
      // No colour: the shape's font colour (0xAABBGGRR); no size: 18 points.
      {"<dsp:txBody><a:p><a:r><a:t>Plain</a:t></a:r><a:br/><a:r><a:t>Two</a:t></a:r></a:p></dsp:txBody>",
       "<w:jc w:val=\"left\"/>|<w:color w:val=\"563412\"/>|<w:sz w:val=\"36\"/>|<w:br/>|>Two</w:t>"},
      // Spacing in hundredths of a point, line spacing in thousandths of a percent.
      {"<dsp:txBody><a:p><a:pPr algn=\"r\"><a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc><a:spcBef><a:spcPts "
       "val=\"600\"/></a:spcBef></a:pPr><a:endParaRPr sz=\"999999999\"/></a:p></dsp:txBody>",
       "w:before=\"120\"|w:line=\"360\"|<w:jc w:val=\"right\"/>|<w:sz w:val=\"8000\"/>"},
  };
  for (const Case& c : cases) {
    pugi::xml_document in, out;
    ASSERT_TRUE(in.load_string(c.body)) << c.body;
    pugi::xml_node root = out.append_child("w:txbxContent");
    EXPECT_EQ(DocxDiagram_TextToParagraphs(in.first_child().internal_object(), 0xFF123456u, root.internal_object()), 1);
    std::ostringstream written;
    out.save(written, "", pugi::format_raw);
    std::stringstream parts(c.expected);
    for (std::string part; std::getline(parts, part, '|');)
      EXPECT_NE(written.str().find(part), std::string::npos) << part << " in " << written.str();
  }
  // Paragraphs beyond the bound are not converted.
  std::string many = "<dsp:txBody>";
  for (int i = 0; i < kDocxMaxDiagramParagraphs + 10; ++i) many += "<a:p/>";
  many += "</dsp:txBody>";
  pugi::xml_document in, out;
  ASSERT_TRUE(in.load_string(many.c_str()));
  pugi::xml_node root = out.append_child("w:txbxContent");
  EXPECT_EQ(DocxDiagram_TextToParagraphs(in.first_child().internal_object(), 0, root.internal_object()),
            kDocxMaxDiagramParagraphs);
}

TEST(DocxDiagramParts, FindDrawingArguments) {
  EXPECT_EQ(DocxDiagram_FindDrawing(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(DocxDiagram_Draw(nullptr, nullptr, nullptr, nullptr, 0, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxDiagramPages, EightThreadsRenderTheSameDiagrams) {
  FilterLoadRecord load{};
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  DocxTest_ExpectSameOnEightThreads(docx_diagram_test::DiagramFixtureDir() + "/diagram.docx", "diagram", load, 1,
                                    [](const BITMAPHANDLE& bitmap) { return DocxTest_RgbOf(bitmap).rgb; });
}

TEST(DocxDiagramPages, HeaderChartResolvesItsIdInTheHeader) {
  // The header's rIdC1 is a chart part; the body's rIdC1 names a part that
  // is no chart space. The chart drawn right of the header's diagram shows
  // the header's relationships were read.
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(docx_diagram_test::DiagramFixtureDir() + "/headerchart.docx", 1);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const int32_t band = std::min<int32_t>(ours.page.height, 200);
  int32_t shapeRight = -1;
  for (int32_t y = 0; y < band; ++y)
    for (int32_t x = 0; x < ours.page.width; ++x) {
      const uint8_t* p = ours.page.At(x, y);
      if (std::abs(p[0] - 0xE0) < 20 && std::abs(p[1] - 0x80) < 20 && std::abs(p[2] - 0x20) < 20)
        shapeRight = std::max(shapeRight, x);
    }
  ASSERT_GT(shapeRight, 0);
  // The chart frame is 2 inches wide at 150 dpi, beside the diagram.
  int64_t ink = 0;
  for (int32_t y = 0; y < band; ++y)
    for (int32_t x = shapeRight + 3; x < std::min<int32_t>(ours.page.width, shapeRight + 310); ++x) {
      const uint8_t* p = ours.page.At(x, y);
      ink += p[0] < 160 && p[1] < 160 && p[2] < 160;
    }
  EXPECT_GT(ink, 300);
}

TEST(DocxDiagramPages, HeaderTallerThanItsRoomMovesTheBody) {
  // The header's line holds a chart taller than the room above the top
  // margin: the body starts below that line, where LibreOffice starts it.
  using namespace docx_diagram_test;
  const std::string dir = DiagramFixtureDir();
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(dir + "/headerchart.docx", 1);
  ASSERT_EQ(loaded.page.status, VK_SUCCESS);
  const std::vector<DocxTestWord> mine = DocxTest_DrawnWords(loaded.page.calls);
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/headerchart.pdf", 1);
  const DocxTestWord* header = FindDiagramWord(mine, "Header");
  const DocxTestWord* body = FindDiagramWord(mine, "Bodytext");
  const DocxTestWord* loHeader = FindDiagramWord(theirs, "Header");
  const DocxTestWord* loBody = FindDiagramWord(theirs, "Bodytext");
  ASSERT_TRUE(header && body && loHeader && loBody);
  // 150 dpi: a 12 pt line is 25 px, 1 pt about 2 px.
  EXPECT_GT(body->y - header->y, 20) << "header " << header->y << " body " << body->y;
  EXPECT_NEAR(body->y, loBody->y, 150.0 / 72) << "LibreOffice's body " << loBody->y;
  EXPECT_NEAR(header->y, loHeader->y, 150.0 / 72) << "LibreOffice's header " << loHeader->y;
}
