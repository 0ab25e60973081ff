/*
 * Builds small outlines and choice lists by hand, runs the closing shape rules on them and checks
 * the order, certainty and rating that come out. RunRows gives each table row a fresh StageRun,
 * fills the slots and calls the prologue and shape_rules_last_block directly on a frame. The three
 * later tests call shape_rules_stage instead, so the same rules are reached through the whole
 * chain. Shape tests give scripted answers, which lets a row pick the branch it wants.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/class_tables.h"
#include "decision_test_support.h"
#include "wordrec/shape_rules.h"
#include "wordrec/shape_test_table.h"

namespace unit_LastRulesTest {

namespace {

using decision_test::Choice;
using decision_test::Ids;
using Points = std::vector<std::pair<int, int>>;

// Box and Hole take the same corners and differ only in winding: with y growing upward, Box runs
// counter-clockwise and Hole clockwise.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }
Points Hole(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Marks an expectation that RunRows skips; the exact comparison works because rows store this very
// constant.
const float kAny = 1e9f;

struct Row {
  const char* name;
  std::vector<Points> rings;
  std::vector<Choice> choices;
  // Maps a shape test's number to the character it is to report, so {191, 'R'} makes test 191
  // answer R.
  std::map<int, int> answers;
  const char* expect;
  // Expected of the choice at the head of the list afterwards. Certainty comes first here, while a
  // Choice gives rating first: {"B", 40, -6} left alone is expected as -6, 40.
  float cert1, rating1;
  // Rows are filled by position, so one that sets far_mark or script_class must also spell out the
  // members before it.
  int image_type = 0;
  bool far_mark = false;
  int script_class = 0;
};

// The prologue and the last block alone on a blob and a choice list; a row
// may put a far side mark on the measured frame.
void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    decision_test::StageRun run;
    run.shape(row.rings);
    run.rig.instance().raw_id_rules = false;
    run.rig.instance().recognition_image_type = row.image_type;
    run.rig.instance().script_class = row.script_class;
    run.tests.answers = row.answers;
    run.choices(row.choices);
    run.fill();
    SHAPE_RULE_FRAME f = {};
    f.recogniser = &run.rig.recogniser;
    f.instance = &run.rig.instance();
    f.blob = run.blob;
    f.first = run.blob->first_outline;
    f.slots = &run.slots;
    f.ids = &run.rig.instance().char_ids;
    // The prologue has to hand on with RULE_NEXT before the last block may use the frame. A
    // failure here returns from RunRows, so the remaining rows do not run.
    ASSERT_EQ(RULE_NEXT, shape_rule_prologue(&f));
    // Placed after the prologue so that nothing it stores in side_mark can replace the mark.
    if (row.far_mark) f.side_mark = SIDE_MARK{1, 0, 1, 40};
    EXPECT_EQ(RULE_END, shape_rules_last_block(&f));
    EXPECT_EQ(row.expect, run.text());
    if (row.cert1 != kAny) {
      EXPECT_FLOAT_EQ(row.cert1, run.rec(1)->certainty);
    }
    if (row.rating1 != kAny) {
      EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating);
    }
    // A character the set lacks has a negative id, and no rule may leave one in the list.
    for (int32_t i : Ids(&run.list)) EXPECT_GE(i, 0);
  }
}

TEST(LastRules, RuleTable) {
  // The blob is 200 wide, so its left third ends near x = 66. The 30-wide part fits inside that;
  // in b_without the low part runs on to x = 140, and B keeps its figures.
  const std::vector<Points> b_with_part = {Box(0, 64, 30, 94), Box(60, 64, 200, 224), Hole(80, 100, 180, 200)};
  const std::vector<Points> b_without = {Box(0, 64, 140, 94), Box(60, 100, 200, 224), Hole(80, 120, 180, 200)};
  const std::vector<Points> ring = {Box(0, 64, 80, 190), Hole(20, 80, 60, 180)};
  // Each expected string is as long as its choice list, so an inserted character pushes the last
  // one out: 4, x becomes 0, 4. Neighbouring rows pin a limit from both sides: over a bottom of
  // 64, a top of 182 turns u into i and 183 leaves it. Figures tell apart routes with the same
  // text: one 04 row gives the 0 new values (-4, 12), the other keeps those of the 4 (-8, 30). A
  // demotion does not re-sort: B goes from 40 to 60 and stays ahead of x at 41.
  RunRows({
      {"short u is an i", {Box(0, 64, 30, 182)}, {{"u", 2, -2}, {"n", 3, -2.5f}}, {}, "iu", kAny, kAny},
      {"u of height 120 stays", {Box(0, 64, 30, 183)}, {{"u", 2, -2}, {"n", 3, -2.5f}}, {}, "un", -2, 2},
      {"B with a small part in its left third", b_with_part, {{"B", 40, -6}, {"x", 41, -7}}, {}, "Bx", -10, 60},
      {"B whose left third is empty", b_without, {{"B", 40, -6}, {"x", 41, -7}}, {}, "Bx", -6, 40},
      {"wide blob with a far side mark", {Box(0, 64, 200, 200)}, {{"x", 5, -7}, {"y", 6, -8}}, {}, "xy", -9, 72, 0,
       true},
      {"v against Y: Y, then y", {Box(0, 64, 80, 190)}, {{"v", 10, -4}, {"Y", 11, -4.5f}, {"x", 12, -5}},
       {{243, 'y'}}, "Yyv", -2, 5},
      {"v against y: y first", {Box(0, 64, 80, 190)}, {{"v", 10, -4}, {"y", 11, -4.5f}, {"x", 12, -5}},
       {{243, 'y'}}, "yvx", -2, 5},
      {"9 R tests disagree", {Box(0, 64, 80, 190), Hole(20, 120, 60, 170)}, {{"9", 20, -3}, {"R", 21, -3.5f}},
       {{192, '9'}, {191, 'R'}}, "9R", -3, 20},
      {"9 R tests disagree the other way", {Box(0, 64, 80, 190), Hole(20, 120, 60, 170)},
       {{"9", 20, -3}, {"R", 21, -3.5f}}, {{192, 'R'}, {191, '9'}}, "9R", -3, 20},
      {"R test alone", {Box(0, 64, 80, 190), Hole(20, 120, 60, 170)}, {{"9", 20, -3}, {"R", 21, -3.5f}},
       {{191, 'R'}}, "R9", -1, 10},
      {"4 with a hole through its height is 0", ring, {{"4", 30, -8}, {"x", 31, -9}}, {}, "04", -4, 12},
      {"wide 4 with a right hole, image type 1", {Box(0, 64, 200, 190), Hole(120, 80, 180, 180)},
       {{"4", 30, -8}, {"x", 31, -9}}, {}, "04", -8, 30, 1},
      {"n that the stroke test reads as 0", ring, {{"n", 5, -3}, {"o", 6, -3.5f}}, {{134, '0'}}, "0n", kAny, kAny},
      {"D with a tall hole has 0 second", {Box(0, 64, 60, 200), Hole(20, 80, 40, 180)},
       {{"D", 15, -3}, {"x", 16, -3.5f}, {"y", 17, -4}, {"z", 18, -5}}, {}, "D0xy", -3, 15},
      {"D with a tall hole and D fourth again (three choices repeat)", {Box(0, 64, 60, 200), Hole(20, 80, 40, 180)},
       {{"D", 15, -3}, {"x", 16, -3.5f}, {"y", 17, -4}}, {}, "Dxy", -3, 15},
      {"8 with three outlines and a zero, image type 1",
       {Box(0, 64, 80, 190), Hole(20, 80, 60, 120), Hole(20, 140, 60, 180)}, {{"8", 10, -4}, {"S", 11, -5}},
       {{131, '0'}}, "08", kAny, kAny, 1},
      {"8 with three outlines and no zero test, other image type",
       {Box(0, 64, 80, 190), Hole(20, 80, 60, 120), Hole(20, 140, 60, 180)}, {{"8", 10, -4}, {"S", 11, -5}},
       {{131, '0'}}, "8S", -4, 10},
      {"solid 8 read as 0, no rating floor", {Box(0, 64, 60, 190)}, {{"8", 8, -7}, {"S", 9, -8}}, {{234, '0'}}, "08",
       -5, -2, 1},
      {"low-rated solid blob ends at the stroke-length rule", {Box(0, 64, 60, 190)}, {{"8", 5, -7}, {"S", 6, -8}},
       {{234, '0'}}, "8S", -7, 5, 1},
      {"m of three strokes apart is demoted", {Box(0, 64, 20, 190), Box(50, 64, 70, 190), Box(100, 64, 120, 190)},
       {{"m", 15, -3}, {"x", 16, -4}}, {}, "mx", -5, 25},
      {"m of three touching strokes is left", {Box(0, 64, 40, 190), Box(45, 64, 80, 190), Box(85, 64, 120, 190)},
       {{"m", 15, -3}, {"x", 16, -4}}, {}, "mx", -3, 15},
      {"5 over a dotted stem is i, the rest re-rated", {Box(0, 64, 40, 230), Box(10, 240, 30, 260)},
       {{"5", 12, -4.5f}, {"i", 13, -5}, {"x", 14, -7}}, {{186, 'i'}}, "i5x", -1.5f, 4},
      {"nothing matches for script class 2", {Box(0, 64, 80, 190)}, {{"x", 2, -2}, {"y", 3, -3}}, {}, "xy", -2, 2, 0,
       false, 2},
      {"script class 1 without class tables", {Box(0, 64, 80, 190)}, {{"x", 2, -2}, {"y", 3, -3}}, {}, "xy", -2, 2,
       0, false, 1},
  });
}

// The blob and choices are those of the table's first row, which gives "iu"; with no id for i the
// list must stay as it was.
TEST(LastRules, AbsentCharactersAreNeverWritten) {
  decision_test::StageRun run;
  run.shape({Box(0, 64, 30, 182)});
  run.rig.instance().raw_id_rules = false;
  run.rig.instance().char_ids.i = -1;
  run.choices({{"u", 2, -2}, {"n", 3, -2.5f}});
  run.fill();
  shape_rules_stage(&run.rig.recogniser, &run.rig.instance(), run.blob, &run.slots);
  EXPECT_EQ("un", run.text());
}

// Repeats the table's ring read as 4 through the full stage, which must arrive at the same "04".
TEST(LastRules, ChainEndsWithTheLastBlock) {
  decision_test::StageRun run;
  run.shape({Box(0, 64, 80, 190), Hole(20, 80, 60, 180)});
  run.rig.instance().raw_id_rules = false;
  run.choices({{"4", 30, -8}, {"x", 31, -9}});
  run.fill();
  shape_rules_stage(&run.rig.recogniser, &run.rig.instance(), run.blob, &run.slots);
  EXPECT_EQ("04", run.text());
}


// At namespace scope because the lambda that stands in for test 223 captures nothing and could not
// reach a local.
CLASS_RECORD g_features;

// For Japanese, a list no rule settles goes on to the similar-character
// step, which here moves the better-scoring second choice up.
TEST(LastRules, JapaneseListsEndWithTheSimilarCharacterStep) {
  decision_test::StageRun run;
  run.shape({Box(0, 64, 50, 192)});
  run.rig.instance().raw_id_rules = false;
  run.rig.instance().script_class = 1;
  const int32_t count = run.rig.set.slot_count;
  // The three tables are indexed by class id, hence one entry per slot of the character set. The
  // engine receives bare pointers to them, so they must outlive the stage call.
  std::vector<CLASS_RECORD> templates(static_cast<size_t>(count));
  std::vector<uint8_t> present(static_cast<size_t>(count), 0);
  std::vector<SHORT_VALUE_LIST> similar(static_cast<size_t>(count));
  memset(templates.data(), 0, templates.size() * sizeof(CLASS_RECORD));
  memset(similar.data(), 0, similar.size() * sizeof(SHORT_VALUE_LIST));
  memset(&g_features, 0, sizeof g_features);
  g_features.vector_c[0] = 1;
  run.tests.table.tests[223] = [](const SHAPE_TEST_ARGS* a) {
    // A caller may pass no output record; the test then just returns 0.
    if (a->out) memcpy(a->out, &g_features, sizeof g_features);
    return 0;
  };
  const int32_t x = run.id("x"), y = run.id("y");
  present[static_cast<size_t>(x)] = present[static_cast<size_t>(y)] = 1;
  // The measured feature is 1, so y's template matches it exactly and x's is off by half, although
  // x leads the list.
  templates[static_cast<size_t>(x)].vector_c[0] = 0.5f;
  templates[static_cast<size_t>(y)].vector_c[0] = 1.0f;
  SDK_CLASS_TABLE& ja = run.rig.instance().engine->class_tables.ja;
  ja.classes = templates.data();
  ja.loaded = present.data();
  ja.short_lists = similar.data();
  ja.class_count = count;
  run.choices({{"x", 30, -6}, {"y", 31, -7}});
  run.fill();
  shape_rules_stage(&run.rig.recogniser, &run.rig.instance(), run.blob, &run.slots);
  // The vectors are destroyed before run, which was declared earlier; clearing the pointers keeps
  // run's teardown from seeing freed tables.
  ja.classes = nullptr, ja.loaded = nullptr, ja.short_lists = nullptr, ja.class_count = 0;
  EXPECT_EQ("yx", run.text());

  // The same list for English is left alone.
  decision_test::StageRun plain;
  // Same blob and choices, but script_class keeps its default and no class tables are installed,
  // so x stays first.
  plain.shape({Box(0, 64, 50, 192)});
  plain.rig.instance().raw_id_rules = false;
  plain.choices({{"x", 30, -6}, {"y", 31, -7}});
  plain.fill();
  shape_rules_stage(&plain.rig.recogniser, &plain.rig.instance(), plain.blob, &plain.slots);
  EXPECT_EQ("xy", plain.text());
}

}  // namespace

}  // namespace unit_LastRulesTest
