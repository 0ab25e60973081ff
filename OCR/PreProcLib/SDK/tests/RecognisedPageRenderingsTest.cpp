// The renderings of a page the engine really recognised: the English data
// set up as the OCR pipeline does (engine-wide data, a sharing instance), a
// drawn page through RecognizePage, then its hOCR read by xmllint (as XML
// and as HTML) and pugixml. Every word box lies within 2 pixels of the box
// of the truth glyphs it covers; the plain text carries the hOCR's words in
// order and the box lines its characters, each inside its word's box.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccmain/page_loop.h"
#include "ccstruct/page_result.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "box_file_truth.h"
#include "english_api_rig.h"
#include "ocr_test_pages.h"

namespace unit_RecognisedPageRenderingsTest {

namespace {

OcrTestPages& Pages() {
  static OcrTestPages pages("box_pages.py", "recognised-pages");
  return pages;
}

struct Word {
  std::string text;
  int l, t, r, b;
};

std::string AllText(const pugi::xml_node& node) {
  std::string text;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata)
      text += child.value();
    else
      text += AllText(child);
  }
  return text;
}

bool Shell(const std::string& command) { return system(command.c_str()) == 0; }

}  // namespace

void CheckRecognisedPage(const std::string& name) {
  ASSERT_TRUE(Pages().ok());
  cv::Mat grey = cv::imread(Pages().path(name + ".png"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(grey.empty());
  std::vector<TopDownGlyph> truth = ReadTopDownTruth(Pages().path(name + ".box"), grey.rows);
  ASSERT_GT(truth.size(), 100u);

  std::vector<Word> words;
  std::string plain_text, box_text;
  {
    EnglishApi english;
    ASSERT_TRUE(english.ok) << english.failed;
    sdk_instance& instance = english.instance;
    RecBaseAPI& api = english.api;
    ASSERT_TRUE(api.recognizer()->inttemp_loaded());
    ASSERT_EQ(1, api.AttachRawImage(grey.data, grey.cols, grey.rows, 1, int32_t(grey.step)));
    ASSERT_EQ(1, api.SetImageName((name + " & <page>.png").c_str()));
    ASSERT_EQ(0, api.RecognizePage(&instance, nullptr, nullptr, 0));
    ASSERT_NE(nullptr, api.page_result());
    char* hocr = api.BuildHocrPage(&instance, api.page_result(), 1, 0);
    ASSERT_NE(nullptr, hocr);
    std::string hocr_text = hocr;
    delete[] hocr;
    char* plain = api.BuildPageText(&instance, api.page_result(), 0);
    ASSERT_NE(nullptr, plain);
    plain_text = plain;
    delete[] plain;
    char* boxes = nullptr;
    ASSERT_EQ(1, api.BuildBoxText(&instance, api.page_result(), &boxes, 0, 0));
    box_text = boxes;
    delete[] boxes;
    api.End(&instance);

    // Well-formed for both of xmllint's parsers.
    std::string file = Pages().path(name + ".hocr");
    {
      std::ofstream out(file);
      out << hocr_text;
    }
    EXPECT_TRUE(Shell("xmllint --noout '" + file + "'")) << hocr_text;
    EXPECT_TRUE(Shell("xmllint --html --noout '" + file + "' 2>/dev/null"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(hocr_text.c_str()));
    std::string page_title = doc.child("div").attribute("title").value();
    EXPECT_EQ(0u, page_title.find("image \"" + name + " & <page>.png\"; bbox 0 0 ")) << page_title;
    for (const pugi::xpath_node& node : doc.select_nodes("//span[@class='ocr_word']")) {
      Word w;
      std::istringstream title(node.node().attribute("title").value());
      std::string bbox;
      ASSERT_TRUE(title >> bbox >> w.l >> w.t >> w.r >> w.b);
      w.text = AllText(node.node());
      words.push_back(w);
    }
  }
  ASSERT_GT(words.size(), 15u);

  // Each word box against the glyphs whose centres it holds; the engine's
  // boxes end on the last ink pixel, the truth's one past it.
  int matched = 0, exact_text = 0;
  size_t covered = 0;
  for (const Word& w : words) {
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    std::string text;
    for (const TopDownGlyph& g : truth) {
      int cx = (g.x0 + g.x1) / 2, cy = (g.y0 + g.y1) / 2;
      if (cx < w.l || cx > w.r || cy < w.t || cy > w.b) continue;
      l = std::min(l, g.x0);
      t = std::min(t, g.y0);
      r = std::max(r, g.x1);
      b = std::max(b, g.y1);
      text += g.text;
      ++covered;
    }
    if (r < 0) continue;
    if (abs(l - w.l) <= 2 && abs(t - w.t) <= 2 && abs(r - w.r) <= 2 && abs(b - w.b) <= 2) ++matched;
    else ADD_FAILURE() << w.text << " [" << w.l << " " << w.t << " " << w.r << " " << w.b << "] truth " << text << " ["
                       << l << " " << t << " " << r << " " << b << "]";
    if (text == w.text) ++exact_text;
  }
  EXPECT_GE(covered * 100, truth.size() * 95);
  printf("recognised page %s: %zu words, %d boxes within 2 px, %d read exactly; %zu of %zu glyphs covered\n",
         name.c_str(), words.size(), matched, exact_text, covered, truth.size());

  // The plain text: the hOCR's words in order.
  std::istringstream plain_words(plain_text);
  std::vector<std::string> plain;
  for (std::string w; plain_words >> w;) plain.push_back(w);
  std::vector<std::string> hocr_words;
  for (const Word& w : words)
    if (!w.text.empty()) hocr_words.push_back(w.text);
  EXPECT_EQ(hocr_words, plain);

  // The box lines: the words' characters in order, each box inside its
  // word's box (engine rows: y upwards).
  std::string hocr_chars, box_chars;
  for (const Word& w : words) hocr_chars += w.text;
  std::istringstream lines(box_text);
  size_t word = 0, used = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string ch;
    int l, b, r, t, page;
    ASSERT_TRUE(f >> ch >> l >> b >> r >> t >> page) << line;
    box_chars += ch;
    while (word < words.size() && used >= words[word].text.size()) {
      ++word;
      used = 0;
    }
    ASSERT_LT(word, words.size());
    used += ch.size();
    const Word& w = words[word];
    EXPECT_TRUE(l >= w.l - 2 && r <= w.r + 2 && grey.rows - t >= w.t - 2 && grey.rows - b <= w.b + 2)
        << line << " in " << w.text;
  }
  EXPECT_EQ(hocr_chars, box_chars);
}

TEST(RecognisedPageRenderings, SerifPageHocrTextAndBoxesAgree) { CheckRecognisedPage("serif"); }
TEST(RecognisedPageRenderings, SansPageHocrTextAndBoxesAgree) { CheckRecognisedPage("sans"); }

}  // namespace unit_RecognisedPageRenderingsTest
