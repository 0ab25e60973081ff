// The row-hypothesis tries: reading a page word under its four line fits
// through the first segmentation pass (a classifier double reads every blob
// alike), the position measurements of English readings, the replacement
// of a repeated fourth hypothesis, the early stop and the blob-choice
// order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/control_utilities.h"
#include "ccmain/row_hypotheses.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"
#include "word_recogniser_rig.h"

namespace {

namespace rig = recogniser_rig;

#define REQUIRE_DATA() ASSERT_TRUE(rig::Data().ok) << "English language data did not load"

using rig::Flat;

// A page word of `count` blobs 20 wide and 30 high standing on y = 100,
// alone (or with a second word) in its row; its four hypotheses all on
// the true line unless changed.
struct Page {
  TEXT_ROW row;
  WERD* word = nullptr;
  explicit Page(int count, bool second_word = false) {
    word = RectWord(200, count, 20, "", 100, 30);
    for (int k = 0; k < 5; ++k) {
      Flat(&word->line_fits[k].spline, 100);
      word->line_fits[k].x_height = 30;
    }
    Flat(&row.baseline, 100);
    row.x_height = 30;
    row.words.append_element(word);
    if (second_word) row.words.append_element(RectWord(800, 2, 20, "", 100, 30));
  }
  ~Page() = default;  // the row frees its words
};

struct TryRun {
  rig::Scripted s;
  HYPOTHESIS_TRIES tries;
  NORM_TRANSFORM transform;
  int status = 0;
  TryRun(Page* page, const char* text, float rating, float certainty, int language = 2, bool early_stop = false) {
    s.reader.other = rig::Reading{text, rating, certainty};
    s.e.instance.language_code = language;
    s.e.instance.word_pass.early_stop = early_stop;
    HYPOTHESIS_INPUTS in;
    in.row = &page->row;
    status = run_hypothesis_tries(&s.e.recogniser, &s.e.instance, page->word, in, &transform, &tries);
  }
  ~TryRun() {
    s.e.instance.language_code = 2;
    s.e.instance.word_pass.early_stop = 1;
  }
};

TEST(RowHypotheses, ANarrowDigitIsTheZeroOfTheEnglishSet) {
  REQUIRE_DATA();
  EXPECT_STREQ("0", rig::Data().recogniser.char_set.id_to_unichar(kNarrowDigitId));
}

TEST(RowHypotheses, AnotherLanguageIsReadFourTimesAndNeverMeasured) {
  REQUIRE_DATA();
  Page page(3);
  TryRun run(&page, "n", 2.0f, -2.0f, 0);
  ASSERT_EQ(1, run.status);
  EXPECT_EQ(4, run.tries.count);
  for (const HYPOTHESIS_TRY& t : run.tries.tries) {
    ASSERT_TRUE(t.made);
    EXPECT_EQ(3, t.best->length());
    EXPECT_FALSE(t.position_mismatch);
    EXPECT_EQ(0, t.position_matches);
    EXPECT_EQ(0, t.positions[0].measured);
    EXPECT_EQ(3, t.lists->length());
    EXPECT_FLOAT_EQ(t.best->certainty, t.saved_certainty);
    EXPECT_FLOAT_EQ(t.best->rating, t.saved_rating);
  }
  EXPECT_FALSE(run.tries.doubtful);
}

TEST(RowHypotheses, EnglishPositionsOnTheLine) {
  REQUIRE_DATA();
  Page page(3);
  TryRun run(&page, "n", 2.0f, -2.0f);
  ASSERT_EQ(1, run.status);
  const HYPOTHESIS_TRY& t = run.tries.tries[0];
  ASSERT_TRUE(t.made);
  ASSERT_EQ(3, t.best->length());
  EXPECT_EQ(3, t.position_matches);
  EXPECT_EQ(3, t.case_distinct);
  EXPECT_EQ(0, t.digits_and_marks);
  EXPECT_FALSE(t.position_mismatch);
  EXPECT_EQ(0, t.no_detail);
  const TRY_POSITION& p = t.positions[1];
  EXPECT_EQ(1.0f, p.measured);
  EXPECT_EQ(BOX16(222, 100, 242, 130), p.box);
  EXPECT_NEAR(30.0f, p.implied_x_height, 0.01f);
  EXPECT_NEAR(100.0f, p.implied_baseline, 0.01f);
  EXPECT_NEAR(0.0f, p.x_height_deviation, 0.01f);
  EXPECT_EQ(0.0f, p.baseline_percent);
  EXPECT_NEAR(30.0f, p.reliable_x_height, 0.01f);  // an x-height letter
  EXPECT_NEAR(30.0f, t.mean_height, 0.01f);
  EXPECT_FLOAT_EQ(-2.0f, p.certainty);  // the taken blob choice's values
  EXPECT_FLOAT_EQ(2.0f, p.rating);
}

TEST(RowHypotheses, MisplacedReadingsAndOneCharacterWords) {
  REQUIRE_DATA();
  {
    // "l" is expected to reach the ascender line; the blobs read at the
    // x-height: no position matches.
    Page page(3);
    TryRun run(&page, "l", 2.0f, -2.0f);
    ASSERT_EQ(1, run.status);
    EXPECT_EQ(0, run.tries.tries[0].position_matches);
    EXPECT_TRUE(run.tries.tries[0].position_mismatch);
  }
  {
    Page page(1);
    TryRun run(&page, "n", 2.0f, -2.0f);
    ASSERT_EQ(1, run.status);
    const HYPOTHESIS_TRY& t = run.tries.tries[0];
    EXPECT_EQ(1, t.no_detail);
    EXPECT_EQ(1, t.position_matches);
    EXPECT_TRUE(t.position_mismatch);  // whatever its position
    EXPECT_EQ(0, t.positions[0].measured);
  }
}

TEST(RowHypotheses, AVeryLowCertaintyMakesTheWordDoubtful) {
  REQUIRE_DATA();
  Page page(2);
  TryRun run(&page, "n", 2.0f, -150.0f);
  ASSERT_EQ(1, run.status);
  EXPECT_TRUE(run.tries.doubtful);
}

TEST(RowHypotheses, ARepeatedFourthHypothesisTakesTheRowsLine) {
  REQUIRE_DATA();
  Page page(3, true);
  // Hypotheses 0 to 2 far from the row; 3 repeats 0.
  for (int k = 0; k < 4; ++k) {
    Flat(&page.word->line_fits[k].spline, 90 - k);
    page.word->line_fits[k].x_height = 40;
  }
  Flat(&page.word->line_fits[3].spline, 90);
  Flat(&page.row.baseline, 100);
  page.row.x_height = 30;
  TryRun run(&page, "n", 2.0f, -2.0f);
  ASSERT_EQ(1, run.status);
  ASSERT_EQ(4, run.tries.count);
  EXPECT_FLOAT_EQ(30.0f, page.word->line_fits[3].x_height);
  EXPECT_NEAR(100.0, page.word->line_fits[3].spline.y(250), 0.01);
}

TEST(RowHypotheses, AHypothesisNearTheRowKeepsTheFourth) {
  REQUIRE_DATA();
  Page page(3, true);
  Flat(&page.word->line_fits[3].spline, 100);
  page.word->line_fits[1].x_height = 31;  // within 2 of the row
  TryRun run(&page, "n", 2.0f, -2.0f);
  ASSERT_EQ(1, run.status);
  EXPECT_FLOAT_EQ(30.0f, page.word->line_fits[3].x_height);
  EXPECT_NEAR(100.0, page.word->line_fits[3].spline.y(250), 0.01);
}

TEST(RowHypotheses, AGoodReadingStopsEarly) {
  REQUIRE_DATA();
  Page page(3);
  TryRun run(&page, "n", 0.5f, -0.5f, 2, true);
  ASSERT_EQ(1, run.status);
  const HYPOTHESIS_TRY& t = run.tries.tries[0];
  const bool listed = count_listed_chars(t.best) == t.best->length();
  // A reading of fixed-id characters goes on to the third try.
  EXPECT_EQ(listed ? 3 : 1, run.tries.count);
  EXPECT_FALSE(run.tries.tries[3].made);
}

TEST(RowHypotheses, EarlyStopRules) {
  REQUIRE_DATA();
  sdk_instance& in = rig::Data().instance;
  HYPOTHESIS_TRY t;
  t.best = new WORD_CHOICE;
  ASSERT_EQ(1, t.best->from_text("nnnn", &rig::Data().recogniser.char_set));
  t.case_distinct = 4;
  struct Case {
    const char* name;
    float certainty, rating;
    int permuter;
    int index;
    bool uniform, mismatch, long_word;
    int early_stop, image_type;
    bool stop;
  } cases[] = {
      {"certainty above -1", -0.9f, 50, 2, 0, false, false, false, 1, 0, true},
      {"rating below 3", -5, 2.9f, 2, 0, false, false, false, 1, 0, true},
      {"dictionary word of fair ratio", -3, 35, 6, 0, false, false, false, 1, 0, true},
      {"dictionary word, ratio 3", -3, 36, 6, 0, false, false, false, 1, 0, false},
      {"not from a dictionary", -3, 20, 2, 0, false, false, false, 1, 0, false},
      {"uniform heights on try 1", -0.5f, 1, 2, 1, true, false, false, 1, 0, false},
      {"uniform heights on try 2", -0.5f, 1, 2, 2, true, false, false, 1, 0, true},
      {"mismatching positions", -0.5f, 1, 2, 0, false, true, false, 1, 0, false},
      {"mismatch of a long word", -0.5f, 1, 2, 0, false, true, true, 1, 0, true},
      {"switched off", -0.5f, 1, 2, 0, false, false, false, 0, 0, false},
      {"identity documents", -0.5f, 1, 2, 0, false, false, false, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.certainty = c.certainty;
    t.rating = c.rating;
    t.permuter = c.permuter;
    t.position_mismatch = c.mismatch;
    in.word_pass.early_stop = c.early_stop;
    in.recognition_image_type = c.image_type;
    const bool listed = count_listed_chars(t.best) == 4;
    EXPECT_EQ(c.stop && (!listed || c.index >= 2),
              hypothesis_try_is_final(&in, t, c.index, c.long_word, c.uniform));
  }
  in.word_pass.early_stop = 1;
  in.recognition_image_type = 0;
}

TEST(RowHypotheses, BlobChoiceIdsFollowTheBestChoice) {
  REQUIRE_DATA();
  const CHAR_CODE_SET& set = rig::Data().recogniser.char_set;
  const int a = set.unichar_to_id("a"), b = set.unichar_to_id("b"), c = set.unichar_to_id("c");
  BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
  list->append_element(new BLOB_CHOICE(a, 0, 0, 0, 0, 1.0f, -1.0f, 0));
  list->append_element(new BLOB_CHOICE(b, 0, 0, 0, 0, 2.0f, -2.0f, 0));
  list->append_element(new BLOB_CHOICE(c, 0, 0, 0, 0, 3.0f, -3.0f, 0));
  BLOB_CHOICE_LIST_CLIST lists;
  ASSERT_EQ(1, lists.append(list));
  WORD_CHOICE best;
  ASSERT_EQ(1, best.from_text("c", &set));
  HYPOTHESIS_TRY t;
  rotate_choices_to_best(best, &lists, &t);
  std::vector<int> ids;
  std::vector<float> ratings;
  const SLINK* p = list->first();
  do {
    ids.push_back(static_cast<const BLOB_CHOICE*>(p)->unichar_id);
    ratings.push_back(static_cast<const BLOB_CHOICE*>(p)->rating);
    p = p->next;
  } while (p != list->first());
  EXPECT_EQ((std::vector<int>{c, a, b}), ids);
  EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 3.0f}), ratings);
  EXPECT_FLOAT_EQ(3.0f, t.positions[0].rating);
  EXPECT_FLOAT_EQ(-3.0f, t.positions[0].certainty);
  rig::FreeLists(&lists);
}

TEST(RowHypotheses, BadArguments) {
  REQUIRE_DATA();
  HYPOTHESIS_TRIES tries;
  NORM_TRANSFORM transform;
  HYPOTHESIS_INPUTS in;
  EXPECT_EQ(-13, run_hypothesis_tries(nullptr, &rig::Data().instance, nullptr, in, &transform, &tries));
  Page page(2);
  // A word without a row cannot be normalised: the status comes back and
  // nothing is left made.
  rig::Scripted s;
  EXPECT_EQ(-13, run_hypothesis_tries(&s.e.recogniser, &s.e.instance, page.word, in, &transform, &tries));
  EXPECT_EQ(0, tries.count);
  EXPECT_FALSE(tries.tries[0].made);
}

}  // namespace
