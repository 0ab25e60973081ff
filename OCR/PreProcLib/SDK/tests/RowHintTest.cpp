// The row-hint reading and the choice between its two readings: the rules
// on scripted readings, and whole readings by the classifier double.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ccmain/row_hint_choice.h"
#include "ccmain/row_hint_reading.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "dict/choice_access.h"
#include "page_builders.h"
#include "word_recogniser_rig.h"

namespace {

namespace rig = recogniser_rig;

#define REQUIRE_DATA() ASSERT_TRUE(rig::Data().ok) << "English language data did not load"

const CHAR_CODE_SET* Set() { return &rig::Data().recogniser.char_set; }

// A scripted reading: its best choice, the same reported values and one
// blob-choice list per character.
void Reading(HYPOTHESIS_TRY* t, const char* text, int permuter, float certainty, float rating) {
  t->reset();
  t->best = new WORD_CHOICE;
  ASSERT_EQ(1, t->best->from_text(text, Set()));
  t->best->permuter = static_cast<uint8_t>(permuter);
  t->best->certainty = t->certainty = certainty;
  t->best->rating = t->rating = rating;
  t->best->certainty_sum = certainty * t->best->length();
  t->permuter = permuter;
  t->lists = new BLOB_CHOICE_LIST_CLIST;
  for (int i = 0; i < t->best->length(); ++i) {
    BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
    list->append_element(new BLOB_CHOICE(t->best->unichar_ids[i], 0, 0, 0, 64, rating, certainty, 192));
    t->lists->append(list);
  }
  t->made = true;
}

struct Choice {
  HYPOTHESIS_TRY tries[2];
  HINT_CHOICE_INPUTS in;
  HINT_CHOICE out;
  void Run(int blobs, bool two = true) {
    in.tries[0] = &tries[0];
    in.tries[1] = two ? &tries[1] : nullptr;
    in.blob_count = blobs;
    choose_row_hint_reading(&rig::Data().instance, Set(), &in, &out);
  }
};

TEST(RowHintChoice, ASixAgainstAnotherOneCharacterReading) {
  REQUIRE_DATA();
  {
    Choice c;
    Reading(&c.tries[0], "6", 5, -2.3f, 3.0f);
    Reading(&c.tries[1], "b", 2, -2.0f, 4.0f);
    c.Run(1);
    EXPECT_EQ(1, c.out.winner);
    EXPECT_TRUE(c.out.digit_six_conflict);
  }
  {
    Choice c;
    Reading(&c.tries[0], "6", 5, -2.0f, 3.0f);
    Reading(&c.tries[1], "b", 2, -2.3f, 4.0f);
    c.Run(1);
    EXPECT_EQ(0, c.out.winner);
    EXPECT_FALSE(c.out.digit_six_conflict);
  }
}

TEST(RowHintChoice, RuleTable) {
  REQUIRE_DATA();
  struct Case {
    const char* name;
    const char* t0;
    int p0;
    float c0, r0;
    const char* t1;
    int p1;
    float c1, r1;
    int winner;
  } cases[] = {
      {"close certainties: the graph reading (try 1)", "abcd", 2, -2.0f, 8, "abce", 6, -2.2f, 9, 1},
      {"close certainties: the graph reading (try 0)", "abcd", 6, -2.2f, 9, "abce", 2, -2.0f, 8, 0},
      {"two graph readings below -5: the lower rating", "hello", 6, -6.0f, 12, "hallo", 6, -5.5f, 11, 1},
      {"two graph readings below -5, equal ratings: try 0", "hello", 6, -6.0f, 12, "hallo", 6, -5.5f, 12, 0},
      {"neither from a graph, close: the more certain", "abcd", 2, -3.0f, 8, "abce", 2, -2.8f, 8, 1},
      {"top choice against a case reading: the case reading", "abcd", 2, -2.0f, 9, "abce", 3, -2.5f, 8, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Choice c;
    Reading(&c.tries[0], k.t0, k.p0, k.c0, k.r0);
    Reading(&c.tries[1], k.t1, k.p1, k.c1, k.r1);
    bool kept = false;
    for (int i = 0; i < 2; ++i) count_hint_try(Set(), c.tries[i], &c.in.counts[i]);
    c.in.tries[0] = &c.tries[0];
    c.in.tries[1] = &c.tries[1];
    c.in.blob_count = static_cast<int32_t>(strlen(k.t0));
    EXPECT_EQ(k.winner, row_hint_rule_winner(c.in, &kept));
  }
}

TEST(RowHintChoice, ReportedValues) {
  REQUIRE_DATA();
  Choice c;
  Reading(&c.tries[0], "abc", 2, -3.0f, 9);
  Reading(&c.tries[1], "abd", 2, -3.0f, 9);
  c.in.tries[0] = &c.tries[0];
  c.in.tries[1] = nullptr;
  EXPECT_EQ(0, row_hint_reported_winner(c.in));  // one try
  c.in.tries[1] = &c.tries[1];
  c.tries[1].certainty = -1.0f;  // far more certain on the reported values
  EXPECT_EQ(1, row_hint_reported_winner(c.in));
  c.tries[1].certainty = -3.2f;
  c.tries[0].permuter = 6;  // close: the graph reading
  EXPECT_EQ(0, row_hint_reported_winner(c.in));
}

TEST(RowHintChoice, AFarBetterReportedReadingClearsTheFlag) {
  REQUIRE_DATA();
  Choice c;
  Reading(&c.tries[0], "abc", 6, -5.0f, 15);
  c.tries[0].certainty = -1.0f;  // reported
  c.tries[0].rating = 3.0f;
  c.tries[0].permuter = 2;
  c.Run(3, false);
  EXPECT_EQ(0, c.out.winner);
  EXPECT_EQ(0, c.out.reported);
  EXPECT_FALSE(c.out.take_over);
}

// A page word in a row, read by the double under its row hint.
struct HintPage {
  rig::Scripted s;
  TEXT_ROW row;
  WERD* word;
  WERD_RES result;
  FIRST_PASS_PARTS parts;
  HYPOTHESIS_INPUTS in;
  HintPage() {
    word = RectWord(200, 3, 20, "", 100, 30);
    const int32_t xs[2] = {-32767, 32767};
    const double c[3] = {0, 0, 100};
    word->line_fits[0].spline.build(1, xs, c);
    word->line_fits[0].x_height = 30;
    word->current_line_fit = &word->line_fits[0];
    row.baseline.build(1, xs, c);
    row.x_height = 30;
    row.ascender_rise = 12;
    row.descender_drop = -9;
    row.words.append_element(word);
    in.row = &row;
  }
  int Read(bool* conflict) {
    return read_under_row_hint(&s.e.recogniser, &s.e.instance, word, in, PRECEDING_WORDS(), nullptr, &result, &parts,
                               conflict);
  }
};

TEST(RowHintReading, TheOwnHypothesisTakesTheRowsLineAndAGoodReadingStopsEarly) {
  REQUIRE_DATA();
  HintPage page;
  page.s.reader.other = rig::Reading{"n", 0.5f, -0.5f};
  bool conflict = true;
  ASSERT_EQ(1, page.Read(&conflict));
  EXPECT_FALSE(conflict);
  const WORD_LINE_FIT& own = page.word->line_fits[4];
  EXPECT_EQ(1, own.spline.segment_count());
  EXPECT_FLOAT_EQ(30.0f, own.x_height);
  EXPECT_FLOAT_EQ(12.0f, own.ascender_rise);
  EXPECT_FLOAT_EQ(-9.0f, own.descender_drop);
  ASSERT_NE(nullptr, page.result.best_choice);
  EXPECT_EQ(3, page.result.best_choice->length());
  EXPECT_EQ(3, page.parts.lists->length());
  EXPECT_EQ(&page.word->line_fits[0], page.word->current_line_fit);
  // The hint's reading, the own one only when the fixed-id count matched
  // the length, and a final reading only when the reported values won.
  EXPECT_EQ(0, page.s.reader.calls % 3);
  EXPECT_LE(page.s.reader.calls, 9);
}

TEST(RowHintReading, APoorReadingIsReadUnderBothHypotheses) {
  REQUIRE_DATA();
  HintPage page;
  page.s.reader.other = rig::Reading{"n", 3.0f, -4.0f};
  bool conflict = false;
  ASSERT_EQ(1, page.Read(&conflict));
  EXPECT_GE(page.s.reader.calls, 6);
  // The double reads joined pieces as cheaply as single ones, so the matcher
  // may join; choice, output blobs and lists stay in step.
  ASSERT_NE(nullptr, page.result.best_choice);
  ASSERT_NE(nullptr, page.result.outword);
  EXPECT_EQ(page.result.best_choice->length(), page.result.outword->blobs.length());
  EXPECT_EQ(page.result.best_choice->length(), page.parts.lists->length());
}

TEST(RowHintReading, BadArguments) {
  REQUIRE_DATA();
  HintPage page;
  page.word->current_line_fit = nullptr;
  EXPECT_EQ(-13, page.Read(nullptr));
}

}  // namespace
