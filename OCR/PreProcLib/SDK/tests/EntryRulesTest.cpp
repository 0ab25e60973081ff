/*
 * Runs the entry rules stage on hand-built outlines with scripted choice lists, then checks the
 * resulting order of characters and the score of the leading record. A test gives an EntryRun its
 * shape and its choices, calls run, and reads back through text and rec, where record 1 is the
 * leader. Many cases are table rows, so a further case usually needs a row and no new code.
 * Coordinates grow upwards, and box sizes count both edges: Box(0, 64, 4, 191) is 5 wide and 128
 * high.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/entry_rules.h"
#include "wordrec/raw_char_ids.h"

namespace unit_EntryRulesTest {

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Ids;
using decision_test::Records;
using decision_test::Rig;
using decision_test::Choice;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

// The corners run anticlockwise from the lower left; HoleBox further down runs the other way
// round.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// Adds the stage under test to the shared rig. The shape and choices must be set before run,
// because fill lays the choices out in the slots that the stage then works on.
struct EntryRun : decision_test::StageRun {
  void run() {
    fill();
    entry_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
  }
};

// A 'c' open to the right: arms at x = 150, back at x = 20.
Points WideC() { return {{0, 64}, {150, 64}, {150, 80}, {20, 80}, {20, 176}, {150, 176}, {150, 192}, {0, 192}}; }

TEST(EntryRules, Table) {
  struct Row {
    const char* name;
    std::vector<Points> rings;
    bool word_mark;
    std::vector<Choice> choices;
    const char* result;
    float rating1, certainty1;
  } rows[] = {
      {"R1 small mark on the line is a full stop", {Box(0, 60, 15, 75)}, false, {{"o", 9, -5}, {"a", 10, -6}}, ".a",
       2, -2},
      {"R1 a hyphen (raw 8) is kept", {Box(0, 60, 15, 75)}, false, {{"-", 9, -5}, {"a", 10, -6}}, "-a", 9, -5},
      {"R2 bar read on a wide stroke", {Box(0, 64, 30, 250)}, false, {{"|", 3, -2}, {"I", 4, -3}, {"l", 5, -4}}, "Il|",
       3, -2},
      {"R8 G and < on a C-sized blob", {Box(0, 64, 100, 241)}, false, {{"G", 40, -8}, {"<", 41, -9}}, "C<", 10, -2},
      {"R8 at full height ends without change", {Box(0, 64, 100, 255)}, false, {{"G", 40, -8}, {"<", 41, -9}}, "G<",
       40, -8},
      {"R9 B and 3 in three parts: 8 second",
       {Box(0, 64, 100, 256), Box(20, 80, 80, 150), Box(20, 170, 80, 240)}, false,
       {{"B", 25, -4}, {"3", 26, -5}, {"a", 27, -6}}, "B83", 25, -4},
      {"R17 r on a hairline is an i", {Box(0, 64, 5, 192)}, false, {{"r", 5, -2}, {"i", 6, -3}}, "ir", 5, -2},
      {"R19 < with a straight back is a c", {WideC()}, false, {{"<", 31, -9}, {"a", 32, -10}}, "ca", 31, -9},
      {"R20 wide bar in a marked word", {Box(0, 64, 40, 240)}, true, {{"|", 5, -2}, {"l", 6, -3}, {"I", 7, -4}},
       "I|l", 5, -2},
      {"R26 arch without n in the list", {Box(0, 64, 100, 192)}, false, {{"h", 8, -3}, {"k", 9, -4}, {"b", 10, -5}},
       "nhk", 2, -0.75f},
      {"R29 n against w in a marked word", {Box(0, 64, 40, 192), Box(60, 64, 100, 192)}, true,
       {{"n", 5, -2}, {"w", 6, -3}}, "nw", 5.3f, -2.3f},
  };
  // Each row gets a new EntryRun, so records changed by one rule can't reach the next row.
  for (const Row& row : rows) {
    EntryRun run;
    run.shape(row.rings, row.word_mark);
    run.choices(row.choices);
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty1, run.rec(1)->certainty) << row.name;
  }
}

// Uses the same mark and choices as the first table row, where the leader becomes a full stop
// rated 2. With the switch off, both the order and the rating of 9 must survive.
TEST(EntryRules, RawIdRulesCanBeSwitchedOff) {
  EntryRun run;
  run.rig.instance().raw_id_rules = false;
  run.shape({Box(0, 60, 15, 75)});
  run.choices({{"o", 9, -5}, {"a", 10, -6}});
  run.run();
  EXPECT_EQ("oa", run.text());
  EXPECT_EQ(9.0f, run.rec(1)->rating);
}

TEST(EntryRules, RawIdsBeyondTheSetDoNotApply) {
  // A character set of eleven characters: raw id 34 is not in it.
  EntryRun run;
  run.rig.recogniser.char_set = nullptr;
  CHAR_CODE_SET small;
  for (const char* c : {" ", "o", "a", "c", "i", "l", "f", "e", "n", "h", "-"}) small.unichar_insert(c);
  run.rig.recogniser.char_set = &small;
  run.shape({Box(0, 60, 15, 75)});
  run.choices({{"o", 9, -5}, {"a", 10, -6}});
  run.run();
  // The same mark gains a full stop in the table above, so this shows the rule checks the size of
  // the set before it adds an id. The whole list is searched, since a foreign id would be wrong at
  // any position.
  for (int32_t id : Ids(&run.list)) EXPECT_NE(raw_ids::kBaselineDot, id);
}

TEST(EntryRules, OneChoiceFillsEverySlot) {
  EntryRun run;
  run.shape({Box(0, 64, 5, 192)});
  run.choices({{"r", 5, -2}});
  run.run();  // R17's gate needs i second: the one record stays
  EXPECT_EQ("r", run.text());
  EntryRun swap;
  swap.shape({Box(0, 64, 4, 64 + 127)});  // W 5, H 128: a hairline r
  swap.choices({{"r", 5, -2}});
  // The slots are filled directly, without the stage, to test the swap by itself. With a single
  // choice the slots all stand for the same record, so swapping must neither lose nor duplicate
  // it.
  fill_choice_slots(&swap.list, swap.ids, &swap.slots);
  swap_choices(&swap.slots, 2);
  EXPECT_EQ("r", swap.text());
}

TEST(EntryRules, OpenRightProfileOfAC) {
  // The same blob first read as raw id 33 with an 'a' second is taken by
  // the '<' rule before the open-right rule, which names the same id in the
  // English order.
  EntryRun run;
  run.shape({WideC()});
  // A '#' followed by a number names a choice by raw id instead of by its text.
  run.choices({{"#33", 31, -9}, {"a", 32, -10}, {"e", 33, -11}});
  run.run();
  // Just the first two characters are compared, which leaves the place of the third choice open.
  EXPECT_EQ("ca", run.text().substr(0, 2));
}

}  // namespace

namespace {

// An 'h' whose bottom is open between the legs up to y = 150.
Points OpenBottomH() {
  return {{0, 64}, {20, 64}, {20, 150}, {80, 150}, {80, 64}, {100, 64}, {100, 192}, {20, 192}, {20, 256}, {0, 256}};
}
// An 'R' 140 wide whose legs stand apart up to y = 130.
Points LeggedR() { return {{0, 64}, {20, 64}, {20, 130}, {119, 130}, {119, 64}, {139, 64}, {139, 256}, {0, 256}}; }
// Listed clockwise, against the direction of Box, for the inner rings of the 0 and the R below.
Points HoleBox(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Several rows pin the factor a rule applies to the leader: R7 doubles 5 and -2 to 10 and -4, R24
// takes 0.8 of 30 and -7, R15 halves 31 and -6, and R23 multiplies 10 and -8 by 1.25. R5 and R25
// swap the characters but leave the leading score in place. R18 brings in an l that was not
// offered, so x drops out of the three records.
TEST(EntryRules, MoreRules) {
  struct Row {
    const char* name;
    std::vector<Points> rings;
    bool word_mark;
    std::vector<Choice> choices;
    const char* result;
    float rating1, certainty1;
  } rows[] = {
      {"R5 0 against o in a marked word", {Box(0, 64, 100, 192), HoleBox(20, 84, 80, 172)}, true,
       {{"0", 5, -2}, {"o", 6, -3}}, "o0", 5, -2},
      {"R7 W hanging below the line", {Box(0, 0, 100, 150)}, false, {{"W", 5, -2}, {"w", 6, -3}}, "Ww", 10, -4},
      {"R24 i over 3 on a wide two-part blob", {Box(0, 64, 20, 100), Box(30, 64, 130, 180)}, false,
       {{"i", 30, -7}, {"3", 31, -8}}, "i3", 24, -5.6f},
      {"R25 b with an open bottom is h", {OpenBottomH()}, false, {{"b", 12, -3}, {"h", 13, -3.1f}}, "hb", 12, -3},
      {"R15 R with its legs apart", {LeggedR(), HoleBox(40, 170, 100, 230)}, false, {{"R", 31, -6}, {"9", 32, -7}},
       "R9", 15.5f, -3},
      {"R18 upright stroke: 1, l, i", {Box(0, 64, 60, 256)}, false, {{"i", 5, -4}, {"1", 6, -5}, {"x", 7, -6}},
       "1li", 5, -4},
      {"R23 fi ligature of two parts far apart", {Box(0, 64, 40, 120), Box(0, 190, 40, 256)}, false,
       {{"#107", 10, -8}, {"f", 11, -9}}, "\uFB01f", 12.5f, -10},
  };
  for (const Row& row : rows) {
    EntryRun run;
    run.shape(row.rings, row.word_mark);
    run.choices(row.choices);
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty1, run.rec(1)->certainty) << row.name;
  }
}

// The leader moves by two, from 5 and -3 to 7 and -5. The other three started with different
// scores but all end at 9 and -7, so their own earlier scores no longer count.
TEST(EntryRules, HighQuoteWithoutTheLowBranchPushesEveryChoiceDown) {
  EntryRun run;
  run.shape({Box(0, 200, 20, 230)});
  run.choices({{"#79", 5, -3}, {"#97", 6, -4}, {"#46", 7, -5}, {"#81", 8, -6}});
  run.run();
  EXPECT_FLOAT_EQ(-5.0f, run.rec(1)->certainty);
  EXPECT_FLOAT_EQ(7.0f, run.rec(1)->rating);
  for (int k = 2; k <= 4; ++k) {
    EXPECT_FLOAT_EQ(-7.0f, run.rec(k)->certainty) << k;
    EXPECT_FLOAT_EQ(9.0f, run.rec(k)->rating) << k;
  }
}

}  // namespace

}  // namespace unit_EntryRulesTest
