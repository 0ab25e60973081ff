/*
 * Table-driven checks run a decision stage on a blob of rectangular rings and a scripted choice
 * list, then compare the list's new order and its first rating and certainty with the row's
 * expectations. RunTable walks the rows and RunStage builds a new rig, blob and list for each one,
 * so nothing carries over between rows. The shape tests answer from the row's script, which lets a
 * row steer a rule without drawing a matching glyph. The remaining tests call the rule functions
 * directly, to cover null arguments and the counting of line crossings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/decision_stages.h"
#include "wordrec/mode_rules.h"

namespace unit_ModeRulesTest {

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Records;
using decision_test::Rig;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

// Corners run anticlockwise from the bottom left, with y upwards. Outer rings and counters are
// built in the same direction.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

struct Choice {
  const char* ch;
  float rating, certainty;
};

struct Row {
  const char* name;
  std::vector<Points> rings;
  // Must hold at least one entry, because RunStage reads the first record of the list after the
  // stage has run.
  std::vector<Choice> choices;
  // Pairs of a shape test's number and the character that test is to answer.
  std::vector<std::pair<int, int>> answers;
  const char* result;  // the list's characters, each followed by a space
  float rating1, certainty1;
};

// Runs one stage on a blob made of synthetic rings and a scripted list.
std::string RunStage(DECISION_STAGE stage, const Row& row, float* rating1, float* certainty1) {
  Rig rig;
  ScriptedShapeTests tests;
  // The scripted tests have to be in place before the stage runs, since the stage gets this same
  // instance.
  tests.install(rig.instance());
  for (const auto& a : row.answers) tests.answers[a.first] = a.second;
  std::vector<Ring> rings;
  for (const Points& p : row.rings) rings.push_back(Ring{p, {}});
  CHOP_BLOB* blob = BoxedBlob(rings);
  BLOB_CHOICE_LIST list;
  for (const Choice& c : row.choices)
    list.append_element(new BLOB_CHOICE(rig.id(c.ch), 0, 0, 0, 0, c.rating, c.certainty, 0));
  int32_t ids[5];
  CHOICE_SLOTS slots;
  fill_choice_slots(&list, ids, &slots);
  stage(&rig.recogniser, &rig.instance(), blob, &slots);
  std::string text;
  // The order is read back from the list, not from the slots, so a row passes only if what the
  // stage did through the slots reached the list's own records.
  for (const BLOB_CHOICE* e : Records(&list)) text += rig.set.id_to_unichar(e->unichar_id), text += ' ';
  *rating1 = Records(&list)[0]->rating;
  *certainty1 = Records(&list)[0]->certainty;
  classify_test::FreeBlob(blob);
  return text;
}

void RunTable(DECISION_STAGE stage, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    float rating = 0, certainty = 0;
    // RunStage fills rating and certainty as a side effect, so this check has to come before the
    // two below. A failed row is reported by name and the remaining rows still run.
    EXPECT_EQ(row.result, RunStage(stage, row, &rating, &certainty)) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty1, certainty) << row.name;
  }
}

// Three loops: an outer ring and two counters.
const std::vector<Points> kThreeLoops = {Box(0, 64, 99, 256), Box(20, 170, 80, 240), Box(20, 80, 80, 150)};

TEST(MicrRules, SixOfThreeLoops) {
  std::vector<Points> four = kThreeLoops;
  // Lies in the gap between the counters, which runs from 150 to 170. At 20 by 16 it is not under
  // the limit of 14, so it counts as a fourth loop.
  four.push_back(Box(40, 152, 60, 168));
  std::vector<Points> dot = kThreeLoops;
  // The outer ring is 99 wide and 192 high, and 291 / 20 gives 14; this ring is 3 by 3.
  dot.push_back(Box(45, 158, 48, 161));  // below (W + H) / 20 = 14 both ways
  const std::vector<std::pair<int, int>> eight = {{133, '8'}};
  // Only characters move: the first place keeps rating 5 and certainty -2 in every row. An 8
  // further down swaps with the 6, so "6 a 8" becomes "8 a 6". With no 8 in the list the 6 is
  // overwritten, and "6 a b" becomes "8 a b".
  RunTable(micr_rules_stage,
           {
               {"eight second", kThreeLoops, {{"6", 5, -2}, {"8", 6, -3}, {"a", 7, -4}}, eight, "8 6 a ", 5, -2},
               {"eight third", kThreeLoops, {{"6", 5, -2}, {"a", 6, -3}, {"8", 7, -4}}, eight, "8 a 6 ", 5, -2},
               {"eight nowhere", kThreeLoops, {{"6", 5, -2}, {"a", 6, -3}, {"b", 7, -4}}, eight, "8 a b ", 5, -2},
               {"test disagrees", kThreeLoops, {{"6", 5, -2}, {"8", 6, -3}}, {}, "6 8 ", 5, -2},
               {"four loops", four, {{"6", 5, -2}, {"8", 6, -3}}, eight, "6 8 ", 5, -2},
               {"two loops", {Box(0, 64, 99, 256), Box(20, 80, 80, 150)}, {{"6", 5, -2}, {"8", 6, -3}}, eight,
                "6 8 ", 5, -2},
               {"a small dot does not count", dot, {{"6", 5, -2}, {"8", 6, -3}}, eight, "8 6 ", 5, -2},
               {"not a six", kThreeLoops, {{"9", 5, -2}, {"8", 6, -3}}, eight, "9 8 ", 5, -2},
           });
}

TEST(MicrRules, CmcSevenChangesNothing) {
  Rig rig;
  CHOP_BLOB* blob = BoxedBlob({Ring{Box(0, 64, 99, 256), {}}});
  apply_cmc7_rules(&rig.recogniser, &rig.instance(), blob);
  apply_cmc7_rules(nullptr, nullptr, nullptr);
  classify_test::FreeBlob(blob);
  int32_t id = rig.id("6");
  BLOB_CHOICE one(id, 0, 0, 0, 0, 1, -1, 0);
  // One id and one record stand in all three places, and the blob is null, so the call has a
  // leading 6 but no loops to look at.
  apply_micr_rules(&rig.recogniser, &rig.instance(), nullptr, &id, &one, &id, &one, &id, &one);
  apply_micr_rules(&rig.recogniser, &rig.instance(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(id, one.unichar_id);
}

TEST(MrzRules, FillerAndPairs) {
  const std::vector<Points> one = {Box(0, 64, 99, 256)};
  // Same outer ring plus one inner ring. The G over E rows differ only in this, and E wins only
  // with a single outline.
  const std::vector<Points> two = {Box(0, 64, 99, 256), Box(30, 100, 70, 200)};
  // A winner is put in front and the entries above its old place move down, so "O 0 Q" becomes "Q
  // O 0". A filler ends that shift and is overwritten: "0 D < a" becomes "O 0 D a". A settled pair
  // mostly leaves 5 and -4 in front, even where the order stays, but Z over 2 swaps the characters
  // and keeps 10 and -5.
  RunTable(mrz_rules_stage,
           {
               {"filler confirmed", one, {{"<", 10, -5}, {"a", 11, -6}}, {{208, '<'}}, "< a ", 0, -3},
               {"filler on a strong choice", one, {{"<", 30, -3}, {"a", 11, -6}}, {{208, '<'}}, "< a ", 30, -3},
               {"O over zero read as zero", one, {{"O", 10, -5}, {"0", 11, -6}}, {{212, '0'}}, "0 O ", 5, -4},
               {"O over zero read as O", one, {{"O", 10, -5}, {"0", 11, -6}}, {{212, 'O'}}, "O 0 ", 5, -4},
               {"Q verdict without a Q", one, {{"O", 10, -5}, {"0", 11, -6}}, {{216, 'Q'}, {212, 'x'}}, "O 0 ", 10,
                -5},
               {"Q verdict with Q third", one, {{"O", 10, -5}, {"0", 11, -6}, {"Q", 12, -7}},
                {{216, 'Q'}, {212, 'x'}}, "Q O 0 ", 5, -4},
               {"O and zero too far apart", one, {{"O", 10, -5}, {"0", 30, -6}}, {{212, '0'}}, "O 0 ", 10, -5},
               {"zero over D to D", one, {{"0", 10, -5}, {"D", 11, -5.5f}, {"a", 12, -6}},
                {{212, 'x'}, {211, 'D'}}, "D 0 D ", 5, -4},
               {"zero over D stops at the filler", one, {{"0", 10, -5}, {"D", 11, -5.5f}, {"<", 12, -6}, {"a", 13, -7}},
                {{212, 'x'}, {211, 'O'}}, "O 0 D a ", 5, -4},
               {"zero over Q", one, {{"0", 10, -5}, {"Q", 11, -5.5f}}, {{216, 'Q'}}, "Q 0 ", 5, -4},
               {"two over Z", one, {{"2", 10, -5}, {"Z", 11, -6}}, {{213, 'Z'}}, "Z 2 ", 10, -5},
               {"G over E of one outline", one, {{"G", 10, -5}, {"E", 11, -5.5f}}, {}, "E G ", 5, -4},
               {"G over E of two outlines", two, {{"G", 10, -5}, {"E", 11, -5.5f}}, {}, "G E ", 10, -5},
               {"H over M", one, {{"H", 10, -5}, {"M", 11, -6}}, {{214, 'M'}}, "M H ", 5, -4},
               {"Q left alone", one, {{"Q", 10, -5}, {"O", 11, -6}}, {{216, 'Q'}, {212, '0'}}, "Q O ", 10, -5},
           });
}

TEST(MrzRules, CrossingCounts) {
  CHOP_BLOB* blob = BoxedBlob({Ring{Box(0, 0, 100, 100), {}}});
  int32_t kx = -1, kx3 = -1, ky = -1;
  // The columns 50 and 75 each cut the bottom and top sides of the square, and the row 50 cuts its
  // left and right sides.
  mrz_crossings(blob->first_outline, 50, 75, 50, &kx, &kx3, &ky);
  EXPECT_EQ(2, kx);
  EXPECT_EQ(2, kx3);
  EXPECT_EQ(2, ky);
  mrz_crossings(blob->first_outline, 100, 0, 100, &kx, &kx3, &ky);  // on the sides: not strictly across
  EXPECT_EQ(0, kx);
  EXPECT_EQ(0, kx3);
  // Both upright sides run from 0, below the row, up to 100, so each counts once; the top side has
  // no end below the row and adds nothing.
  EXPECT_EQ(2, ky);  // an end at the row counts as at or above it
  // The row count still holds 2 from the call above, so a zero sum shows that a null outline
  // resets the counts and does not just leave them.
  mrz_crossings(nullptr, 0, 0, 0, &kx, &kx3, &ky);
  EXPECT_EQ(0, kx + kx3 + ky);
  classify_test::FreeBlob(blob);
  // The tables above call the stages by name; these two lines check that the stage table hands out
  // the same functions.
  EXPECT_EQ(&micr_rules_stage, decision_stages().micr_rules);
  EXPECT_EQ(&mrz_rules_stage, decision_stages().mrz_rules);
}

}  // namespace

}  // namespace unit_ModeRulesTest
