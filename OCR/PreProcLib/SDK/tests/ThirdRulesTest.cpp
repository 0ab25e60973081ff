/*
 * Runs the third block of shape rules on hand-drawn outlines and a list of character choices, then
 * compares the reordered text, the outcome and the first choice's certainty and rating. Most cases
 * are table rows: RunRows builds a new BlockRun for each, gives it the outline, the prepared
 * shape-test answers and the choices, and calls run, which goes through the prologue first. The
 * last test sends one of these cases through the whole rule stage instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/shape_rules.h"
#include "wordrec/shape_test_table.h"

namespace unit_ThirdRulesTest {

namespace {

using decision_test::Choice;
using decision_test::Ids;
using Points = std::vector<std::pair<int, int>>;

// Corners run counter-clockwise from the bottom left, with y growing upwards. Hole takes the same
// corners clockwise, and this opposite direction is what tells an inner ring from an outer one.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }
Points Hole(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Marks a certainty or rating that a row leaves unchecked. RunRows compares with it exactly, which
// works because the rows use this same constant.
const float kAny = 1e9f;

// The prologue and the third block alone on a blob and a choice list.
struct BlockRun : decision_test::StageRun {
  RULE_OUTCOME outcome = RULE_NEXT;
  // Call shape and choices first, since this reads the blob and the filled slots. If the prologue
  // does not return RULE_NEXT, the assertion leaves the function early and outcome keeps its
  // initial value.
  void run() {
    fill();
    rig.instance().raw_id_rules = false;  // keep the prologue's tiny-blob step out of the way
    // The prologue and the block share this one frame, so whatever the prologue stores in it is
    // there for the block to read. Fields not set below start as zero.
    SHAPE_RULE_FRAME f = {};
    f.recogniser = &rig.recogniser;
    f.instance = &rig.instance();
    f.blob = blob;
    f.first = blob->first_outline;
    f.slots = &slots;
    f.ids = &rig.instance().char_ids;
    ASSERT_EQ(RULE_NEXT, shape_rule_prologue(&f));
    outcome = shape_rules_third_block(&f);
  }
};

// One case. The answers map a shape test's number to the reply it gives, expect is the text of the
// choices in their final order, and cert1 and rating1 belong to whichever choice ends up first,
// not to the one that was first in the input.
struct Row {
  const char* name;
  std::vector<Points> rings;
  std::vector<Choice> choices;
  std::map<int, int> answers;
  const char* expect;
  RULE_OUTCOME outcome;
  float cert1, rating1;
  int image_type;
};

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new run for each row keeps answers, choices and instance settings from leaking into the
    // next one.
    BlockRun run;
    run.shape(row.rings);
    run.rig.instance().recognition_image_type = row.image_type;
    run.tests.answers = row.answers;
    run.choices(row.choices);
    run.run();
    EXPECT_EQ(row.expect, run.text());
    EXPECT_EQ(row.outcome, run.outcome);
    // Promoted and demoted choices show up here even when the order of the text stays the same, as
    // in the row where V keeps its place but drops from -3 to -6.
    if (row.cert1 != kAny) {
      EXPECT_FLOAT_EQ(row.cert1, run.rec(1)->certainty);
    }
    if (row.rating1 != kAny) {
      EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating);
    }
  }
}

TEST(ThirdRules, FirstHalfTable) {
  // Sizes count both end coordinates: 80 - 0 + 1 = 81 wide and 230 - 70 + 1 = 161 high.
  const Points tall = Box(0, 70, 80, 230);  // W 81, H 161, top 230
  const Points stem = Box(0, 64, 20, 230);  // W 21, H 167
  // Many rows come in pairs that differ in one input, so that the deciding condition stands out.
  // With answer 63 the n goes from -3 and 2 to -4 and 7; without it nothing changes. A third vote
  // for 6 puts it ahead of 5, while two votes only demote the 5. The two hyphen rows fit the
  // smaller of two gains: rating 40 is halved to 20 rather than cut by 25 to 15, but 80 is cut by
  // 25 to 55 rather than halved to 40.
  RunRows({
      {"two choices repeat, so n d n demotes", {tall}, {{"n", 2, -3}, {"d", 3, -5}}, {{63, 1}}, "nd", RULE_END, -4,
       7, 0},
      {"n d without the test", {tall}, {{"n", 2, -3}, {"d", 3, -5}}, {}, "nd", RULE_END, -3, 2, 0},
      {"a against o promoted", {Box(0, 64, 90, 190), Hole(20, 90, 70, 160)}, {{"a", 2, -2}, {"o", 3, -2.5f}},
       {{160, 'o'}, {157, 'o'}}, "oa", RULE_END, kAny, kAny, 0},
      {"flat guillemet is a hyphen", {Box(0, 110, 100, 130)}, {{">", 30, -6}, {"»", 31, -7}}, {}, "->", RULE_END,
       kAny, kAny, 0},
      {"bracket read as J", {Box(0, 64, 40, 200)}, {{"]", 20, -5}, {"x", 21, -6}, {"J", 22, -7}}, {{69, 'J'}},
       "J]x", RULE_END, kAny, kAny, 0},
      {"narrow 7 is a 1", {Box(0, 64, 30, 200)}, {{"7", 2, -2}, {"1", 3, -3}}, {}, "17", RULE_END, kAny, kAny, 0},
      {"x X halved", {Box(0, 64, 100, 194)}, {{"x", 40, -6}, {"X", 41, -7}}, {{182, 'x'}}, "xX", RULE_END, -3, 20,
       0},
      {"l against ) with a firm bow", {stem}, {{"l", 2, -2}, {")", 3, -3}}, {{199, ')'}, {200, 2}}, ")l", RULE_END,
       -1, 0, 0},
      {"l against ) with no bow", {stem}, {{"l", 2, -2}, {")", 3, -3}}, {{200, 2}}, "l)", RULE_END, kAny, kAny, 0},
      {"w W settled by the w test", {Box(0, 64, 150, 194)}, {{"w", 40, -6}, {"W", 41, -7}}, {{128, 'w'}}, "wW",
       RULE_END, -3, 20, 0},
      {"i against a slash with a long straight side", {Box(0, 64, 20, 200)}, {{"i", 2, -4}, {"/", 3, -5}}, {}, "li",
       RULE_END, kAny, kAny, 0},
      {"slash against ! reads l", {Box(0, 64, 20, 200)}, {{"/", 2, -4}, {"!", 3, -5}}, {}, "l/", RULE_END, kAny,
       kAny, 0},
      {"slash against ! reads I", {Box(0, 64, 20, 200)}, {{"/", 2, -4}, {"!", 3, -5}}, {{71, 'I'}}, "I/", RULE_END,
       kAny, kAny, 0},
      {"N with no M sign is demoted", {Box(0, 100, 200, 230)}, {{"N", 20, -3}, {"M", 21, -4}}, {}, "NM", RULE_END, -4,
       25, 0},
      {"loose V is demoted", {Box(0, 64, 80, 230)}, {{"V", 15, -3}, {"x", 16, -4}}, {{73, 255}}, "Vx", RULE_END, -6,
       30, 0},
      {"5 with three votes for 6", {Box(0, 64, 80, 190), Hole(20, 80, 60, 120)},
       {{"5", 15, -3}, {"6", 16, -3.5f}}, {{231, '6'}, {99, '6'}, {102, '6'}}, "65", RULE_END, kAny, kAny, 0},
      {"5 with two votes is demoted", {Box(0, 64, 80, 190), Hole(20, 80, 60, 120)},
       {{"5", 15, -3}, {"6", 16, -3.5f}}, {{231, '6'}, {99, '6'}}, "56", RULE_END, -5, 25, 0},
      {"hyphen from a long flat blob, rating 40", {Box(0, 100, 200, 130)}, {{"x", 40, -12}, {"y", 41, -13}}, {},
       "-x", RULE_END, -7, 20, 0},
      {"hyphen from a long flat blob, rating 80", {Box(0, 100, 200, 130)}, {{"x", 80, -9}, {"y", 81, -13}}, {},
       "-x", RULE_END, -4.5f, 55, 0},
      {"v V swap", {Box(0, 30, 60, 190)}, {{"v", 2, -3}, {"V", 3, -4}, {"x", 4, -5}}, {}, "Vvx", RULE_END, kAny, kAny,
       0},
      {"low v V v waits for a y", {Box(0, 30, 60, 190)}, {{"v", 2, -3}, {"V", 3, -4}, {"v", 4, -5}}, {}, "vVv",
       RULE_END, kAny, kAny, 0},
      {"low v V v with a y", {Box(0, 30, 60, 190)}, {{"v", 2, -3}, {"V", 3, -4}, {"v", 4, -5}}, {{243, 'y'}}, "yvV",
       RULE_END, kAny, kAny, 0},
      {"Q 9 with a g below", {Box(0, 40, 100, 200), Hole(20, 120, 80, 180)}, {{"Q", 20, -4}, {"9", 21, -5},
       {"g", 22, -6}}, {}, "g9Q", RULE_END, kAny, kAny, 0},
      {"9 Q with a g below", {Box(0, 40, 100, 200), Hole(20, 120, 80, 180)}, {{"9", 20, -4}, {"Q", 21, -5},
       {"x", 22, -6}, {"g", 23, -7}}, {}, "9gxQ", RULE_END, kAny, kAny, 0},
      {"Q 9 that is round is O", {Box(0, 40, 100, 200), Hole(20, 120, 80, 180)}, {{"Q", 20, -4}, {"9", 21, -5}},
       {{160, 'o'}, {161, 'o'}}, "OQ", RULE_END, kAny, kAny, 0},
      {"tall plain i against ! is I", {stem}, {{"i", 2, -2}, {"!", 3, -3}, {"x", 4, -4}}, {}, "Ii!", RULE_END, kAny,
       kAny, 0},
      {"i against ! at any certainty", {stem}, {{"i", 2, -9}, {"!", 3, -10}, {"x", 4, -11}}, {}, "Ii!", RULE_END,
       -9, 2, 0},
      {"7 against ? boosted from the entry", {Box(0, 64, 60, 220)}, {{"7", 8, -3}, {"?", 9, -3.2f}}, {}, "7?",
       RULE_END, -2, 3, 0},
  });
}

// The expected text is as long as the choice list in each row of both tables. A character written
// in from outside therefore costs an entry: "|", "r", "x" becomes "|lr", and x is gone.
TEST(ThirdRules, SecondHalfTable) {
  const Points stem = Box(0, 64, 20, 230);
  // Where 5 is taken off a rating, the result stops at 0: the 1 row goes from 10 to 5, the tall
  // quote from 4 to 0. RULE_END does not mean that the list was changed, since the o with a plain
  // right side ends with its order and values intact. Only the last row expects RULE_NEXT.
  RunRows({
      {"bar over r gets l second", {Box(0, 64, 30, 200)}, {{"|", 2, -2}, {"r", 3, -4}, {"x", 4, -5}}, {}, "|lr",
       RULE_END, kAny, kAny, 0},
      {"strokes move up past r, I takes its place", {Box(0, 64, 20, 220)}, {{"l", 2, -2}, {"r", 3, -3},
       {"i", 4, -4}}, {}, "liI", RULE_END, kAny, kAny, 0},
      {"r last looks at the first place and stops", {Box(0, 64, 20, 220)}, {{"i", 2, -2}, {"x", 3, -3},
       {"r", 4, -4}}, {}, "ixl", RULE_END, kAny, kAny, 0},
      {"short a against n is an i", {Box(0, 64, 20, 160)}, {{"a", 2, -2}, {"n", 3, -2.5f}}, {}, "ia", RULE_END, kAny,
       kAny, 0},
      {"short bar against n", {Box(0, 64, 20, 150)}, {{"|", 2, -3}, {"n", 3, -4}, {"x", 4, -5}}, {}, "|in", RULE_END,
       kAny, kAny, 0},
      {"p with a high hole is b", {Box(0, 30, 80, 190), Hole(20, 40, 60, 120)}, {{"p", 2, -3}, {"b", 3, -4}}, {},
       "bp", RULE_END, kAny, kAny, 0},
      {"bar with u and n below", {Box(0, 64, 20, 150)}, {{"|", 2, -3}, {"x", 3, -4}, {"u", 4, -4.5f}}, {}, "|li",
       RULE_END, kAny, kAny, 0},
      {"wide W with a gap between parts", {Box(0, 64, 60, 190), Box(100, 64, 160, 190)}, {{"W", 10, -9},
       {"x", 11, -10}}, {}, "Wx", RULE_END, -10, 20, 0},
      {"W against a close w", {Box(0, 64, 200, 190)}, {{"W", 20, -3}, {"w", 21, -3.5f}}, {}, "wW", RULE_END, -2, 10,
       0},
      {"! with i below: l, I, i", {stem}, {{"!", 2, -4}, {"i", 3, -5}, {"x", 4, -6}, {"y", 5, -7}}, {}, "lIix",
       RULE_END, kAny, kAny, 0},
      {"quote that is tall is !", {Box(0, 110, 20, 230)}, {{"'", 4, -3}, {"x", 5, -3.5f}}, {}, "!'", RULE_END, -2, 0,
       0},
      {"square I is a full stop", {Box(0, 100, 30, 130)}, {{"I", 10, -4}, {"x", 11, -5}}, {{240, 900}}, ".I", RULE_END, -2, 5,
       0},
      {"E against 2 from the 2 test", {Box(0, 64, 80, 190)}, {{"E", 10, -4}, {"2", 11, -4.5f}}, {{108, '2'}}, "2E",
       RULE_END, -2, 5, 0},
      {"E against 2 with an E path", {Box(0, 64, 80, 190)}, {{"E", 10, -4}, {"2", 11, -4.5f}},
       {{108, '2'}, {140, 'E'}}, "E2", RULE_END, -4, 10, 0},
      {"narrow H is demoted", {Box(0, 64, 60, 230), Hole(20, 100, 40, 200)}, {{"H", 10, -3}, {"x", 11, -4}}, {},
       "Hx", RULE_END, -5, 20, 0},
      {"1 over l, I, i read as i", {Box(0, 64, 20, 200)}, {{"1", 10, -5}, {"l", 11, -5.2f}, {"I", 12, -5.4f},
       {"i", 13, -5.6f}}, {{116, 'i'}}, "i1lI", RULE_END, -4, 5, 0},
      {"tall 0 against D has O second", {Box(0, 70, 80, 230), Hole(20, 100, 60, 200)}, {{"0", 2, -2},
       {"D", 3, -3.5f}, {"x", 4, -5}}, {}, "0OD", RULE_END, kAny, kAny, 0},
      {"o with a notched right side is a one-storey a", {{{0, 64}, {120, 64}, {120, 80}, {100, 80}, {100, 176},
       {120, 176}, {120, 192}, {0, 192}}, Hole(20, 100, 60, 160)}, {{"o", 20, -5}, {"d", 21, -5.5f}}, {}, "ao",
       RULE_END, -2.5f, 10, 0},
      {"o with a plain right side stays", {Box(0, 64, 120, 192), Hole(20, 100, 60, 160)},
       {{"o", 20, -5}, {"d", 21, -5.5f}}, {}, "od", RULE_END, -5, 20, 0},
      {"nothing for a plain x", {Box(0, 64, 80, 190)}, {{"x", 2, -2}, {"y", 3, -3}}, {}, "xy", RULE_NEXT, -2, 2, 0},
  });
}

TEST(ThirdRules, Q9NarrowHoleIsZeroOnlyForImageType1) {
  // Both rows share this shape and the same choices, so the image type alone decides whether a 0
  // is written in front of the 9.
  const std::vector<Points> rings = {Box(0, 40, 80, 230), Hole(30, 60, 50, 210)};
  RunRows({
      {"image type 1", rings, {{"9", 20, -4}, {"Q", 21, -4.5f}}, {}, "09", RULE_END, kAny, kAny, 1},
      {"other image type", rings, {{"9", 20, -4}, {"Q", 21, -4.5f}}, {}, "9Q", RULE_END, kAny, kAny, 0},
  });
}

TEST(ThirdRules, AbsentCharactersAreNeverWritten) {
  BlockRun run;
  run.shape({Box(0, 100, 200, 130)});
  // An id of -1 stands for a character the set does not have. The blob and choices are those of
  // the first long flat hyphen row, which gives "-x" at -7; here the list has to stay as it was,
  // at -12.
  run.rig.instance().char_ids.hyphen = -1;
  run.choices({{"x", 40, -12}, {"y", 41, -13}});
  run.run();
  EXPECT_EQ("xy", run.text());
  EXPECT_FLOAT_EQ(-12, run.rec(1)->certainty);
  // Guards against a rule writing the -1 itself into the list as if it were a character id.
  for (int32_t i : Ids(&run.list)) EXPECT_GE(i, 0);
}

TEST(ThirdRules, ChainReachesTheBlockAfterTheSecond) {
  // 7 over ? passes every earlier block and is boosted here.
  decision_test::StageRun run;
  run.shape({Box(0, 64, 60, 220)});
  // Same setting as in BlockRun::run, so the tiny-blob step stays out of this case too.
  run.rig.instance().raw_id_rules = false;
  run.choices({{"7", 8, -3}, {"?", 9, -3.2f}});
  run.fill();
  // The stage gets the same input as the "7 against ?" row of the first table and has to arrive at
  // the same certainty, -2.
  shape_rules_stage(&run.rig.recogniser, &run.rig.instance(), run.blob, &run.slots);
  EXPECT_EQ("7?", run.text());
  EXPECT_FLOAT_EQ(-2, run.rec(1)->certainty);
}

}  // namespace

}  // namespace unit_ThirdRulesTest
