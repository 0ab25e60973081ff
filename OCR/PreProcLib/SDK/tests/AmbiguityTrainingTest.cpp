// Ambiguity training over a hand-built page result and a box file: which
// page words are read and written against which box, the line format, the
// settings it changes, and appending over pages. The first pass and the
// stopper's alternatives are doubles.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/recognizer.h"
#include "box_page_builders.h"
#include "ccmain/ambiguity_training.h"
#include "ccmain/recognition_steps.h"
#include "ccstruct/page_result.h"

using namespace box_test;

namespace {

BOX16 B(int l, int b, int r, int t) {
  return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
}

std::vector<int> g_read;  // left edges of the words the first pass read

BLOB_CHOICE_LIST* Choices(Recognizer* r, const std::vector<std::pair<const char*, float>>& choices) {
  auto* list = new BLOB_CHOICE_LIST;
  for (const auto& c : choices) {
    int id = c.first ? r->char_set.unichar_to_id(c.first) : -1;
    list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, c.second, -2.0f * c.second, 0));
  }
  return list;
}

// Words at x 0 and 120 read as one blob, the word at 40 as two.
int FirstPass(Recognizer* r, sdk_instance*, PAGE_RESULT_ITERATOR* it) {
  int left = it->word->source_word->bounding_box().left;
  g_read.push_back(left);
  auto* lists = new BLOB_CHOICE_LIST_CLIST;
  lists->append(Choices(r, {{"a", 0.5f}, {"o", 1.5f}, {nullptr, 2.0f}}));
  if (left == 40) lists->append(Choices(r, {{"b", 0.25f}}));
  delete it->word->best_choice;
  it->word->best_choice = new WORD_CHOICE;
  it->word->best_choice->set_blob_choices(lists);
  return 1;
}

void Alternatives(Recognizer*, FILE* out, const char* label, int32_t chars) {
  fprintf(out, "ALT\t%s\t%d\n", label, chars);
}

struct TrainingPage {
  Engine e;
  Recognizer recogniser;
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;
  TempDir dir;
  TrainingPage() {
    for (const char* c : {"a", "b", "o", "d", "e"}) EXPECT_EQ(1, recogniser.char_set.unichar_insert(c));
    std::vector<WERD*> words;
    for (BOX16 b : {B(0, 0, 20, 20), B(40, 0, 60, 20), B(62, 0, 70, 20), B(72, 0, 80, 20), B(120, 0, 140, 20),
                    B(200, 0, 220, 20)})
      words.push_back(MakeWord({{b}}));
    AddRow(AddBlock(&blocks, B(0, 0, 300, 30)), words);
    EXPECT_EQ(1, page.init(&blocks));
    e.engine.pass_entries.first_pass = FirstPass;
    e.engine.pass_entries.write_alternatives = Alternatives;
  }
  std::string Train(const std::string& box_content) {
    dir.Write("page.box", box_content);
    STRING image;
    EXPECT_EQ(1, image.assign_text(dir.path("page.tif").c_str()));
    FILE* out = open_ambiguity_output(&e.instance, &image);
    EXPECT_NE(nullptr, out);
    if (!out) return "";
    g_read.clear();
    EXPECT_EQ(1, train_page_ambiguities(&recogniser, &e.instance, &image, &page, out));
    fclose(out);
    std::ifstream in(dir.path("page.txt"));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

}  // namespace

TEST(AmbiguityTraining, WordsMatchingOneBoxWriteTheirAlternatives) {
  TrainingPage p;
  std::string lines = p.Train(
      "a 0 0 20 20\n"        // one word, one list: its choices and the alternatives
      "b 40 0 60 20\n"       // one label character, two lists: alternatives only
      "d 60 0 82 20\n"       // two words under one box: passed over
      "d -50 0 -30 20\n"     // wholly left of the word: the next box
      "\xC3\xA9 120 0 140 20\n"  // a label outside the set: nothing
      "e 215 0 245 20\n"     // overlapping without major overlap: the end
      "a 200 0 220 20\n");
  EXPECT_EQ("a\ta\t0.5000\t-1.0000\no\ta\t1.5000\t-3.0000\nALT\ta\t1\nALT\tb\t1\n", lines);
  EXPECT_EQ((std::vector<int>{0, 40, 120}), g_read);
  // The settings of the training stay as set.
  EXPECT_EQ(1, p.e.instance.dict.permute_top_choice_only);
  EXPECT_EQ(0, p.e.instance.adaption_mode_bits);
  EXPECT_EQ(0, p.e.engine.word_acceptance_mode);
  EXPECT_EQ(0, p.e.engine.word_pass.document_words);
  EXPECT_EQ(1, p.e.engine.word_pass.keep_blob_choices);
  EXPECT_TRUE(p.e.instance.dict.no_acceptable_choices);
  EXPECT_TRUE(p.e.instance.dict.keep_raw_choices);

  // A second page appends.
  std::string twice = p.Train("a 0 0 20 20\n");
  EXPECT_EQ(lines + "a\ta\t0.5000\t-1.0000\no\ta\t1.5000\t-3.0000\nALT\ta\t1\n", twice);
}

TEST(AmbiguityTraining, MissingFilesAndBadLines) {
  TrainingPage p;
  STRING image;
  ASSERT_EQ(1, image.assign_text(p.dir.path("nothing.tif").c_str()));
  FILE* out = tmpfile();
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(1, train_page_ambiguities(&p.recogniser, &p.e.instance, &image, &p.page, out));
  EXPECT_EQ(-14, p.e.instance.error.code);
  fclose(out);
  ASSERT_EQ(1, image.assign_text("/nonexistent-folder/page.tif"));
  EXPECT_EQ(nullptr, open_ambiguity_output(&p.e.instance, &image));
  // Lines that cannot be read, or corners past 16 bits, meet no word.
  std::string lines = p.Train("a 0 0\n\xff 1\na 0 0 99999 20\na -70000 0 20 20\na 0 0 20 20\n");
  EXPECT_EQ("a\ta\t0.5000\t-1.0000\no\ta\t1.5000\t-3.0000\nALT\ta\t1\n", lines);
}

TEST(AmbiguityTraining, StopperAlternativesAreTheRecordedRawChoices) {
  TrainingPage p;
  p.e.instance.dict.keep_raw_choices = true;
  p.recogniser.dict.InitChoiceAccum();
  struct Raw {
    const char* text;
    float rating, certainty;
  };
  for (const Raw& raw : {Raw{"ab", 2.0f, -1.0f}, Raw{"o", 1.5f, -1.25f}, Raw{"abe", 3.0f, -1.5f}}) {
    WORD_CHOICE w;
    ASSERT_EQ(1, w.from_text(raw.text, &p.recogniser.char_set));
    w.rating = raw.rating;
    w.certainty = raw.certainty;
    float certainties[3] = {raw.certainty, raw.certainty, raw.certainty};
    ASSERT_EQ(1, p.recogniser.dict.LogNewChoice(&p.e.instance, w, certainties, true, 1.0f));
  }
  ASSERT_EQ(3, p.recogniser.dict.raw_choices().size());

  auto write = [&](const char* label, int32_t chars) {
    std::string path = p.dir.path("alternatives.txt");
    FILE* out = fopen(path.c_str(), "w");
    EXPECT_NE(nullptr, out);
    if (!out) return std::string();
    write_stopper_alternatives(&p.recogniser, out, label, chars);
    write_stopper_alternatives(nullptr, out, label, chars);
    write_stopper_alternatives(&p.recogniser, out, nullptr, chars);
    fclose(out);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // A one-character label keeps only the longer choices; a longer label
  // takes every choice. Best rating first, as the stopper keeps them.
  EXPECT_EQ("ab\ta\t2.0000\t-1.0000\nabe\ta\t3.0000\t-1.5000\n", write("a", 1));
  EXPECT_EQ("o\tab\t1.5000\t-1.2500\nab\tab\t2.0000\t-1.0000\nabe\tab\t3.0000\t-1.5000\n", write("ab", 2));

  // The engine's page steps hand this writer to ambiguity training.
  sdk_engine engine;
  connect_recognition_steps(&engine);
  EXPECT_EQ(&write_stopper_alternatives, engine.pass_entries.write_alternatives);
}
