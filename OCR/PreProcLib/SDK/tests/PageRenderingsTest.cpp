// Text renderings of a hand-built page result: the hOCR is well formed for
// xmllint (XML and HTML) and pugixml, its bbox values are the words' boxes
// with rows counted from the top, and the plain text and the box lines
// agree with it; marked text, confidences and the text size.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "api/page_renderings.h"
#include "box_page_builders.h"
#include "ccmain/normalised_copies.h"
#include "ccstruct/page_result.h"

namespace unit_PageRenderingsTest {

using namespace box_test;

namespace {

BOX16 B(int l, int b, int r, int t) {
  return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
}

constexpr int kPageWidth = 600, kPageHeight = 300;

// What one word should look like after recognition. The crunch value goes into garbage_mode, and
// rejected lists the positions of characters to mark in the reject map.
struct WordPlan {
  std::string text;
  float certainty;
  int8_t bold, italic;
  uint8_t crunch;
  std::vector<int> rejected;
};

// Rows of words, one 12x20 blob a character (the box of a character that
// is a space is a narrow blob too), 8 pixels apart, words 30 apart; each
// row on a flat baseline with x-height 20.
struct HandPage {
  Engine e;
  // The set and the blocks come before the page result that is built from them, so they outlive it
  // when the members are destroyed.
  CHAR_CODE_SET set;
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;
  std::vector<std::vector<WordPlan>> rows;

  explicit HandPage(const std::vector<std::vector<WordPlan>>& plan) : rows(plan) {
    TEXT_BLOCK* block = AddBlock(&blocks, B(0, 0, kPageWidth, kPageHeight));
    int baseline = 250;
    for (const auto& row_plan : plan) {
      std::vector<WERD*> words;
      int x = 40;
      for (const WordPlan& w : row_plan) {
        std::vector<BlobRects> blobs;
        // Every character moves x by 20. "Hello" therefore covers 40 to 132, and the next word
        // starts at 140 + 30 = 170.
        for (size_t i = 0; i < w.text.size(); ++i, x += 20) blobs.push_back({B(x, baseline, x + 12, baseline + 20)});
        words.push_back(MakeWord(blobs));
        x += 30;
      }
      if (!words.empty()) words.back()->set_flag(W_LAST_IN_ROW, true);
      TEXT_ROW* row = AddRow(block, words);
      QUAD_SPLINE line;
      int32_t starts[2] = {-32768, 32767};
      double coeffs[3] = {0, 0, double(baseline)};
      EXPECT_EQ(1, line.build(1, starts, coeffs));
      // The row box is saved before the baseline is set and put back afterwards, so the row keeps
      // the box AddRow gave it whatever the call does to it.
      BOX16 box = row->box;
      EXPECT_EQ(1, row->init_from_baseline(line, 0, 0, 20, 8, -6));
      row->box = box;
      baseline -= 60;
    }
    // Adds the 95 printable ASCII characters, from space to tilde. A planned text may use only
    // these, or from_text below cannot find its characters.
    for (char c = ' '; c < 127; ++c) {
      char text[2] = {c, 0};
      EXPECT_EQ(1, set.unichar_insert(text));
    }
    EXPECT_EQ(1, page.init(&blocks));
    PAGE_RESULT_ITERATOR it(&page);
    size_t r = 0, k = 0;
    for (WERD_RES* word = it.word; word; word = it.forward()) {
      // Walks the plan in step with the page's words. At most one row is advanced per word, so a
      // plan must not place an empty row after a filled one.
      if (k == rows[r].size()) {
        ++r;
        k = 0;
      }
      const WordPlan& w = rows[r][k++];
      word->best_choice = new WORD_CHOICE;
      EXPECT_EQ(1, word->best_choice->from_text(w.text.c_str(), &set));
      EXPECT_EQ(1, word->best_choice->string_and_lengths(&set, &word->best_choice->text,
                                                         &word->best_choice->unichar_lengths));
      word->best_choice->certainty = w.certainty;
      word->bold_votes = w.bold;
      word->italic_votes = w.italic;
      word->garbage_mode = w.crunch;
      EXPECT_EQ(1, make_row_normalised_copy(&e.instance, word->source_word, it.row->row, nullptr, &word->denorm,
                                            &word->outword, it.row->row->x_height));
      // The map must have one entry per character before single positions can be marked as
      // rejected.
      EXPECT_EQ(1, word->reject_map.initialise(int16_t(w.text.size())));
      for (int i : w.rejected) word->reject_map[int16_t(i)].setrej_crunch();
    }
  }
  // Returns the boxes in page order with y counted upwards. The tests match them by index with
  // words found in the output.
  std::vector<BOX16> WordBoxes() {
    std::vector<BOX16> out;
    PAGE_RESULT_ITERATOR it(&page);
    for (WERD_RES* word = it.word; word; word = it.forward()) out.push_back(word->source_word->bounding_box());
    return out;
  }
};

PAGE_RENDER_FRAME Frame() {
  PAGE_RENDER_FRAME f;
  // The name holds quotes, an ampersand and angle brackets, so a title attribute written without
  // escaping would break the markup.
  f.image_name = "scan 'one' & <two>.png";
  f.rect_width = kPageWidth;
  f.rect_height = kPageHeight;
  f.page_width = kPageWidth;
  f.page_height = kPageHeight;
  return f;
}

// The second word consists mostly of characters with a meaning in markup. "World!" has votes for
// bold and "x" for italic, which lead to the strong and em elements checked later.
std::vector<std::vector<WordPlan>> Sample() {
  return {{{"Hello", -4.0f, 0, 0, 0, {}}, {"a<b&'\"", -1.5f, 0, 0, 0, {}}},
          {{"World!", -30.0f, 3, 0, 0, {}}, {"x", 1.0f, 0, 2, 0, {}}}};
}

// xmllint's verdict on a file holding the text (0: well formed).
int Lint(const std::string& text, const char* mode) {
  TempDir dir;
  std::string path = dir.Write("page.html", text);
  // Needs xmllint on the path: if it is missing, the shell returns a non-zero status and the text
  // counts as badly formed. Its messages are discarded, which is why callers print the text
  // themselves.
  return system(("xmllint --noout " + std::string(mode) + " " + path + " 2>/dev/null").c_str());
}

std::vector<int> Bbox(const char* title) {
  std::istringstream in(title);
  std::string word;
  in >> word;
  std::vector<int> v(4);
  in >> v[0] >> v[1] >> v[2] >> v[3];
  // A title that does not begin with "bbox" gives an empty list, so the caller's check for four
  // values fails.
  return word == "bbox" ? v : std::vector<int>{};
}

}  // namespace

TEST(PageRenderings, HocrIsWellFormedAndCarriesTheWordBoxes) {
  HandPage p(Sample());
  char* hocr = render_hocr_page(Frame(), &p.page, 3);
  ASSERT_NE(nullptr, hocr);
  // The text is copied and the array freed at once, because a failing ASSERT further down would
  // leave the test without reaching a later delete.
  std::string text = hocr;
  delete[] hocr;
  EXPECT_EQ(0, Lint(text, "")) << text;
  EXPECT_EQ(0, Lint(text, "--html")) << text;

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str())) << text;
  pugi::xml_node root = doc.child("div");
  EXPECT_STREQ("ocr_page", root.attribute("class").value());
  EXPECT_STREQ("page_3", root.attribute("id").value());
  // pugixml has already decoded the entities, so this compares with the plain image name, not with
  // its escaped form.
  EXPECT_EQ("image \"scan 'one' & <two>.png\"; bbox 0 0 600 300", std::string(root.attribute("title").value()));
  EXPECT_EQ(1u, doc.select_nodes("//div[@class='ocr_carea']").size());
  EXPECT_EQ(2u, doc.select_nodes("//span[@class='ocr_line']").size());

  pugi::xpath_node_set words = doc.select_nodes("//span[@class='ocr_word']");
  std::vector<BOX16> boxes = p.WordBoxes();
  ASSERT_EQ(boxes.size(), words.size());
  const char* want_text[] = {"Hello", "a<b&'\"", "World!", "x"};
  for (size_t i = 0; i < words.size(); ++i) {
    pugi::xml_node w = words[i].node();
    std::vector<int> bbox = Bbox(w.attribute("title").value());
    ASSERT_EQ(4u, bbox.size());
    // Rows are counted from the top here, so y is subtracted from the page height and top comes
    // before bottom. "Hello" stands at 250 to 270 on a page of 300 and appears as 40 30 132 50.
    EXPECT_EQ((std::vector<int>{boxes[i].left, kPageHeight - boxes[i].top, boxes[i].right,
                                kPageHeight - boxes[i].bottom}),
              bbox)
        << i;
    pugi::xml_node inner = w.child("span");
    EXPECT_STREQ("xocr_word", inner.attribute("class").value());
    // The text sits directly in the span, or inside strong or em. A missing child yields an empty
    // string, so joining the three finds it in each case.
    EXPECT_EQ(want_text[i], std::string(inner.text().get()) + inner.child("strong").text().get() +
                                inner.child("em").text().get());
  }
  EXPECT_STREQ("x_wconf -4", words[0].node().child("span").attribute("title").value());
  EXPECT_STREQ("World!", words[2].node().child("span").child("strong").text().get());
  EXPECT_STREQ("x", words[3].node().child("span").child("em").text().get());

  // A page without words stays well formed.
  TEXT_BLOCK_LIST no_blocks;
  PAGE_RESULT empty;
  ASSERT_EQ(1, empty.init(&no_blocks));
  char* bare = render_hocr_page(Frame(), &empty, 1);
  ASSERT_NE(nullptr, bare);
  EXPECT_EQ(0, Lint(bare, ""));
  delete[] bare;
}

TEST(PageRenderings, PlainTextAndBoxLinesAgreeWithTheHocr) {
  HandPage p(Sample());
  char* plain = render_page_text(&p.page);
  ASSERT_NE(nullptr, plain);
  EXPECT_STREQ("Hello a<b&'\"\nWorld! x\n\n", plain);
  delete[] plain;
  int32_t chars = 0;
  // Counts the bytes needed for the text above: each word with one separator, then the last
  // newline and the closing zero, 24 in all. The character count adds one per word instead, 18 + 4
  // = 22.
  EXPECT_EQ(2 + 6 + 7 + 7 + 2, page_text_size(&p.page, &chars));
  EXPECT_EQ(5 + 6 + 6 + 1 + 4, chars);

  char* boxes = nullptr;
  ASSERT_EQ(1, render_box_text(&p.e.instance, Frame(), &p.page, 7, &boxes));
  ASSERT_NE(nullptr, boxes);
  // The stream keeps its own copy of the text, so the array can be freed on the next line.
  std::istringstream in(boxes);
  delete[] boxes;
  std::vector<BOX16> words = p.WordBoxes();
  const std::string texts[] = {"Hello", "a<b&'\"", "World!", "x"};
  std::string line;
  for (size_t w = 0; w < 4; ++w) {
    for (char c : texts[w]) {
      ASSERT_TRUE(std::getline(in, line)) << w;
      std::istringstream fields(line);
      std::string ch;
      int l, b, r, t, page;
      ASSERT_TRUE(fields >> ch >> l >> b >> r >> t >> page) << line;
      EXPECT_EQ(std::string(1, c), ch);
      EXPECT_EQ(7, page);
      // Each character's box lies in its word's box (within a pixel).
      EXPECT_GE(l, words[w].left - 1) << line;
      EXPECT_LE(r, words[w].right + 1) << line;
      // Box lines keep y counted upwards, so they compare with the word boxes without the flip
      // used for the hOCR.
      EXPECT_GE(b, words[w].bottom - 1) << line;
      EXPECT_LE(t, words[w].top + 1) << line;
      // A character is 12 wide, plus a pixel of rounding on either side. A box covering the whole
      // word would fail here.
      EXPECT_LE(r - l, 14) << line;
    }
  }
  EXPECT_FALSE(std::getline(in, line) && !line.empty()) << line;
  char* none = nullptr;
  // Without an instance the call returns 0 and leaves the output pointer null, so there is nothing
  // to free.
  EXPECT_EQ(0, render_box_text(nullptr, Frame(), &p.page, 0, &none));
  EXPECT_EQ(nullptr, none);
}

TEST(PageRenderings, MarkedTextConfidencesAndSpaces) {
  HandPage p({{{"ab", -2.0f, 0, 0, 0, {1}}, {"zz", -2.0f, 0, 0, 1, {}}, {"yy", -2.0f, 0, 0, 1, {}}},
              {{"gone", -2.0f, 0, 0, 3, {}}, {"c d~", 0.0f, 0, 0, 0, {}}}});
  char* marked = render_marked_text(&p.e.instance, &p.page);
  ASSERT_NE(nullptr, marked);
  // The caret stands before the rejected "b". The two garbage words in a row share a single tilde,
  // and the space inside "c d~" is written as a tilde too.
  EXPECT_STREQ("a^b ~\nc~d~\n\n", marked);  // a deleted word leaves nothing
  delete[] marked;
  int32_t* list = word_confidence_list(&p.page);
  ASSERT_NE(nullptr, list);
  // Confidence is 100 plus five times the certainty, so -2 gives 90. Garbage and deleted words are
  // listed as well, and -1 ends the list.
  EXPECT_EQ((std::vector<int32_t>{90, 90, 90, 90, 100, -1}), std::vector<int32_t>(list, list + 6));
  delete[] list;
  // (4 * 90 + 100) / 5 = 92. For the page below, a certainty of -30 would give -50 and is raised
  // to 0.
  EXPECT_EQ(92, mean_word_confidence(&p.page));
  HandPage low({{{"q", -30.0f, 0, 0, 0, {}}}});
  EXPECT_EQ(0, mean_word_confidence(&low.page));
}

TEST(PageRenderings, CharactersComeWithTheirPageBoxes) {
  HandPage p({{{"ab", -4.0f, 0, 0, 0, {}}, {"c", -30.0f, 0, 0, 0, {}}}, {{"de", 0.0f, 0, 0, 0, {}}}});
  PAGE_CHARACTERS c;
  int32_t n = extract_page_characters(&p.page, &c);
  ASSERT_EQ(7, n);  // a b " " c " " d e
  // One space separates words, also across the row change, and none follows the last word.
  EXPECT_STREQ("ab c de", c.text);
  std::vector<BOX16> words = p.WordBoxes();
  const int word_of[] = {0, 0, -1, 1, -1, 2, 2};
  const float confidence[] = {80, 80, 0, 0, 0, 100, 100};
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(1, c.lengths[i]) << i;
    EXPECT_EQ(confidence[i], c.confidences[i]) << i;
    if (word_of[i] < 0) {
      // A separating space belongs to no word: it carries the values of a default box and a
      // confidence of 0.
      EXPECT_EQ(BOX16(), BOX16(int16_t(c.left[i]), int16_t(c.bottom[i]), int16_t(c.right[i]), int16_t(c.top[i])));
      continue;
    }
    const BOX16& w = words[size_t(word_of[i])];
    EXPECT_GE(c.left[i], w.left - 1) << i;
    EXPECT_LE(c.right[i], w.right + 1) << i;
    EXPECT_NEAR(w.bottom, c.bottom[i], 1) << i;
    EXPECT_NEAR(w.top, c.top[i], 1) << i;
  }
  // The first character starts at its word's left edge, the last ends at its right.
  EXPECT_NEAR(words[0].left, c.left[0], 1);
  // Index 1 is the "b" that ends the first word.
  EXPECT_NEAR(words[0].right, c.right[1], 1);
  // Freeing also resets the pointers, so the same structure can be filled again for the empty page
  // below, which returns 0 and allocates no lengths.
  free_page_characters(&c);
  EXPECT_EQ(nullptr, c.text);
  TEXT_BLOCK_LIST no_blocks;
  PAGE_RESULT empty;
  ASSERT_EQ(1, empty.init(&no_blocks));
  EXPECT_EQ(0, extract_page_characters(&empty, &c));
  EXPECT_EQ(nullptr, c.lengths);
}

}  // namespace unit_PageRenderingsTest
