// Font votes of words rendered in bold and italic faces: each glyph goes
// through the English classifier, whose font configurations carry the
// training faces' italic and bold properties; the figures say how often the
// votes name the face's attributes, word by word and after the page vote.
// Carlito and Caladea are held out of the training; the bold serif and
// italic sans faces are those of the OCR test pages.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "boxed_blobs.h"
#include "ccmain/font_votes.h"
#include "ccmain/language_setup.h"
#include "ccstruct/page_result.h"
#include "classify/classifier.h"

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v ? v : fallback;
}

struct Face {
  const char* file;
  bool italic, bold;
  bool held_out;
};

const Face kFaces[] = {
    {"Carlito-Bold.ttf", false, true, true},          {"Carlito-Italic.ttf", true, false, true},
    {"Caladea-Bold.ttf", false, true, true},          {"Caladea-Italic.ttf", true, false, true},
    {"Carlito-BoldItalic.ttf", true, true, true},     {"Caladea-BoldItalic.ttf", true, true, true},
    {"LiberationSerif-Bold.ttf", false, true, false}, {"LiberationSans-Italic.ttf", true, false, false},
    {"Carlito-Regular.ttf", false, false, true},      {"Caladea-Regular.ttf", false, false, true},
};

// Words of the test pages' kind of text.
const char* const kWords[] = {"the",     "quarterly", "report",  "shows",    "revenue", "growth",  "across",
                              "several", "regions",   "while",   "costs",    "remained", "stable",  "during",
                              "period",  "Board",     "approved", "dividend", "March",   "budget",  "meeting",
                              "invoice", "number",    "2024",    "total",    "amount",  "Figure",  "market",
                              "customer", "service"};

TEST(FontVotesEnglish, BoldAndItalicWords) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.engine = &engine;
  std::unique_ptr<Classifier> classifier(new Classifier);
  Classifier& c = *classifier;
  c.language.assign_text("en");
  std::string data = Env("LANGDATA_DIR", "langdata") + "/VORK.en.bin";
  engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(data.c_str());
  bool loaded = false;
  ASSERT_EQ(1, load_engine_language_core(&c, &engine, nullptr, &loaded));
  ASSERT_TRUE(loaded);
  ASSERT_EQ(1, c.init(&instance));
  ASSERT_EQ(1, c.dict.Load(&instance));
  ASSERT_EQ(1, c.InitAdaptiveClassifier(&instance));
  ASSERT_GT(c.font_info_table.count, 0);
  ASSERT_GT(c.font_set_table.count, 0);
  char pattern[] = "/tmp/font_votes_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string dir = pattern, fonts, chars;
  for (const Face& f : kFaces) fonts += std::string(fonts.empty() ? "" : ",") + f.file;
  std::map<char, bool> seen;
  for (const char* w : kWords)
    for (const char* p = w; *p; ++p)
      if (!seen[*p]) {
        seen[*p] = true;
        chars += *p;
      }
  std::string out = dir + "/glyphs.txt";
  std::string command = Env("ENGINE_PYTHON", "python3") + " " + ENGINE_TEST_DIR + "/glyph_samples.py " + out + " " +
                        fonts + " 10,12 " + chars + " > /dev/null";
  ASSERT_EQ(0, system(command.c_str()));
  std::vector<classify_test::Glyph> glyphs = classify_test::LoadGlyphs(out);
  (void)system(("rm -rf " + dir).c_str());
  ASSERT_FALSE(glyphs.empty());
  // glyph of (face, size, character)
  std::map<std::tuple<int, int, int>, const classify_test::Glyph*> index;
  for (const auto& g : glyphs) index[{g.font, static_cast<int>(g.size), g.code}] = &g;

  // One word: classified glyphs, the word's own votes. Null when a glyph is
  // missing or cannot be classified.
  auto read_word = [&](int face, int size, const char* w) -> WERD_RES* {
    WERD_RES* word = new WERD_RES;
    word->best_choice = new WORD_CHOICE;
    word->best_choice->init_capacity(16);
    BLOB_CHOICE_LIST_CLIST lists;
    bool complete = true;
    for (const char* p = w; *p && complete; ++p) {
      auto found = index.find({face, size, *p});
      if (found == index.end()) {
        complete = false;
        break;
      }
      CHOP_BLOB* blob = classify_test::BoxedGlyphBlob(*found->second);
      auto* list = new BLOB_CHOICE_LIST;
      int status = c.AdaptiveClassifier(&instance, blob, nullptr, list);
      classify_test::FreeBlob(blob);
      lists.append(list);
      if (status != 1 || list->is_empty()) {
        complete = false;
        break;
      }
      // The reading's character is the classifier's top choice.
      word->best_choice->append_unichar_id(list->first_choice()->unichar_id, 1, 0, 0, 0, 1, -1);
    }
    if (complete) complete = vote_word_fonts(&c, &instance, word, &lists) == 1;
    lists.internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
    if (!complete) {
      delete word;
      return nullptr;
    }
    return word;
  };
  // A positive vote marks the word bold or italic, as the output reads it.
  struct Tally {
    int italic_words = 0, italic_right = 0, bold_words = 0, bold_right = 0, plain_words = 0, plain_right = 0;
    void add(const Face& face, const WERD_RES* w) {
      bool italic = w->italic_votes > 0, bold = w->bold_votes > 0;
      if (face.italic) {
        ++italic_words;
        italic_right += italic;
      }
      if (face.bold) {
        ++bold_words;
        bold_right += bold;
      }
      if (!face.italic && !face.bold) {
        ++plain_words;
        plain_right += !italic && !bold;
      }
    }
    double rate(int right, int words) const { return words ? static_cast<double>(right) / words : 0.0; }
    void print(const char* what) const {
      printf("font votes, %s: italic words marked italic %d/%d = %.3f, bold words marked bold %d/%d = %.3f, regular "
             "words marked neither %d/%d = %.3f\n",
             what, italic_right, italic_words, rate(italic_right, italic_words), bold_right, bold_words,
             rate(bold_right, bold_words), plain_right, plain_words, rate(plain_right, plain_words));
    }
  };
  Tally own, own_held, own_pages, paged, mixed;
  const int face_count = static_cast<int>(sizeof(kFaces) / sizeof(kFaces[0]));
  // Pages of one face each: the words' own votes, then the page vote.
  for (int f = 0; f < face_count; ++f) {
    for (int size : {10, 12}) {
      PAGE_RESULT page;
      auto* block = new BLOCK_RESULT;
      page.block_results.append_element(block);
      auto* row = new ROW_RES;
      block->row_results.append_element(row);
      for (const char* w : kWords)
        if (WERD_RES* word = read_word(f, size, w)) {
          own.add(kFaces[f], word);
          (kFaces[f].held_out ? own_held : own_pages).add(kFaces[f], word);
          row->word_results.append_element(word);
        }
      PAGE_RESULT_ITERATOR it(&page);
      ASSERT_EQ(1, vote_page_fonts(&c, &it));
      for (WERD_RES* w = it.restart_page(); w; w = it.forward()) paged.add(kFaces[f], w);
    }
  }
  // A page of regular words with a few italic ones among them.
  {
    PAGE_RESULT page;
    auto* block = new BLOCK_RESULT;
    page.block_results.append_element(block);
    auto* row = new ROW_RES;
    block->row_results.append_element(row);
    std::vector<int> faces;
    int n = 0;
    for (const char* w : kWords) {
      int face = n++ % 6 == 5 ? 1 : 8;  // Carlito-Italic among Carlito-Regular
      if (WERD_RES* word = read_word(face, 12, w)) {
        row->word_results.append_element(word);
        faces.push_back(face);
      }
    }
    PAGE_RESULT_ITERATOR it(&page);
    ASSERT_EQ(1, vote_page_fonts(&c, &it));
    size_t k = 0;
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) mixed.add(kFaces[faces[k++]], w);
  }
  own.print("each word's own votes");
  own_held.print("each word's own votes, held-out faces");
  own_pages.print("each word's own votes, the test pages' faces");
  paged.print("after the page vote, pages of one face");
  mixed.print("after the page vote, regular page with every sixth word italic");
  ASSERT_GT(paged.italic_words, 0);
  ASSERT_GT(paged.bold_words, 0);
  // The classifier's configurations name one of 63 training faces per
  // glyph; a word's most voted face is italic for most italic words, but
  // bold far less often (the figures above). Floors at today's level. The
  // page vote follows the page's majority face, so regular pages stay
  // regular (words short of votes do not turn italic or bold on one stray
  // vote).
  EXPECT_GE(own.rate(own.italic_right, own.italic_words), 0.75);
  EXPECT_GE(own.rate(own.bold_right, own.bold_words), 0.4);
  EXPECT_GE(paged.rate(paged.italic_right, paged.italic_words), 0.9);
  EXPECT_GE(paged.rate(paged.bold_right, paged.bold_words), 0.45);
  EXPECT_GE(paged.rate(paged.plain_right, paged.plain_words), 0.9);
  EXPECT_GE(mixed.rate(mixed.plain_right, mixed.plain_words), 0.9);
}

}  // namespace
