/*
 * Runs the shape rules on blobs made of rectangles with a scripted list of choices, and checks the
 * order of characters, the rating and the certainty that come out. In the table tests a RuleRun
 * gets its rings, choices and scripted shape test answers, run() turns the list into slots and
 * passes them to the stage, and the list is read back. Settings on the rig, such as the script
 * class or absent characters, must be in place before run(). The prologue, the promotion walk and
 * the raw id constants are checked by direct calls instead.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ccstruct/geometry.h"
#include "decision_test_support.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_rules.h"

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Ids;
using decision_test::Records;
using decision_test::Rig;
using decision_test::Choice;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

// Corners run counter-clockwise from the bottom left with y upwards. Both end coordinates count
// towards the size, so a box from 0 to 40 is 41 wide.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }
// The same clockwise (a hole).
Points Hole(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Runs the main rules on a blob and a scripted choice list.
struct RuleRun : decision_test::StageRun {
  // fill() has to precede the stage, which works on the slots and is not handed the list itself.
  void run() {
    fill();
    shape_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
  }
};

TEST(ShapeRules, PrologueSideMarkOnlyForSeveralOutlines) {
  RuleRun run;
  run.shape({Box(0, 64, 40, 256)});
  run.choices({{"l", 1, -1}});
  // Zeroed because the prologue is called here without the stage that would set up its frame; the
  // inputs are then filled in by hand.
  SHAPE_RULE_FRAME f = {};
  fill_choice_slots(&run.list, run.ids, &run.slots);
  f.recogniser = &run.rig.recogniser;
  f.instance = &run.rig.instance();
  f.blob = run.blob;
  f.first = run.blob->first_outline;
  f.slots = &run.slots;
  f.ids = &run.rig.instance().char_ids;
  EXPECT_EQ(RULE_NEXT, shape_rule_prologue(&f));
  // 40 - 0 + 1 = 41, and 256 - 64 + 1 = 193 below.
  EXPECT_EQ(41, f.width);
  EXPECT_EQ(193, f.height);
  EXPECT_EQ(1, f.outline_count);
  EXPECT_EQ(0, f.side_mark.present);

  // A small mark well left of a tall stem, low on the line.
  RuleRun mark;
  mark.shape({Box(0, 64, 20, 84), Box(80, 64, 100, 256)});
  mark.choices({{"l", 1, -1}});
  fill_choice_slots(&mark.list, mark.ids, &mark.slots);
  // The copy keeps the recogniser, instance and ids of the first run, so run must outlive g. It
  // also starts with that run's results, which the prologue has to overwrite: outline_count goes
  // from 1 to 2 and side_mark.present from 0 to 1.
  SHAPE_RULE_FRAME g = f;
  g.blob = mark.blob;
  g.first = mark.blob->first_outline;
  g.slots = &mark.slots;
  EXPECT_EQ(RULE_NEXT, shape_rule_prologue(&g));
  EXPECT_EQ(2, g.outline_count);
  EXPECT_EQ(2, g.large_count);
  EXPECT_EQ(1, g.side_mark.present);
  EXPECT_EQ(1, g.side_mark.low);
  // From the right edge of the mark at 20 to the left edge of the stem at 80.
  EXPECT_EQ(60, g.side_mark.part_gap);
  EXPECT_EQ(1, g.side_mark.far);
}

TEST(ShapeRules, ThreeOutlineBlobsByRawIds) {
  // Raw ids 2 and 7 (B and e in the English order) with a hole inside the
  // largest part and a small part above it.
  struct Row {
    const char* name;
    std::vector<Points> rings;
    // Same rings as the first row but switched off in the third, which shows that the swap hangs
    // on this flag and not on the geometry alone.
    bool raw_rules;
    const char* result;
  } rows[] = {
      {"middle inside, smallest above", {Box(0, 64, 100, 200), Box(20, 80, 80, 180), Box(40, 220, 60, 240)}, true, "eB"},
      {"smallest inside, middle above", {Box(0, 64, 100, 200), Box(40, 100, 60, 120), Box(10, 220, 90, 260)}, true, "eB"},
      {"raw-id rules off", {Box(0, 64, 100, 200), Box(20, 80, 80, 180), Box(40, 220, 60, 240)}, false, "Be"},
      {"nothing inside", {Box(0, 64, 100, 200), Box(120, 80, 180, 180), Box(40, 220, 60, 240)}, true, "Be"},
  };
  // In the first row the middle part spans 20 to 80 by 80 to 180, inside the large one of 0 to 100
  // by 64 to 200. The last row moves it to x 120 to 180, outside, and the order stays as it was.
  for (const Row& row : rows) {
    RuleRun run;
    run.rig.instance().raw_id_rules = row.raw_rules;
    run.shape(row.rings);
    run.choices({{"B", 5, -5}, {"e", 6, -6}});
    // The rule compares ids, not text. If the character set order changed, the rows would no
    // longer reach it, so the test stops here.
    ASSERT_EQ(2, run.id("B"));
    ASSERT_EQ(7, run.id("e"));
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
  }
}

TEST(ShapeRules, TallThinThreePartsBecomeAColonButRulesSeeTheEntryId) {
  RuleRun run;
  // W = 11, H = 193: taller than nine widths.
  run.shape({Box(0, 64, 10, 100), Box(0, 120, 10, 180), Box(0, 200, 10, 256)}, true);
  run.choices({{"f", 30, -5}, {"r", 31, -6}});
  run.run();
  // R1 still sees 'f' with the word mark: it ends after lowering the rating.
  EXPECT_EQ(":r", run.text());
  // 30 - 2, the same step that takes R1 from 25 to 23 in the first rules table. It shows that R1
  // ran although the head already read as a colon.
  EXPECT_EQ(28.0f, run.rec(1)->rating);
}

TEST(ShapeRules, TinyBlobsKeepOnlySmallOrThinChoices) {
  RuleRun run;
  // The recogniser gets only the address, so the transform must stay alive through both runs
  // below.
  NORM_TRANSFORM transform(nullptr, nullptr, 0.0f, 16.0f);  // 16 units per pixel
  run.rig.recogniser.current_transform = &transform;
  run.shape({Box(0, 64, 30, 183)});  // H = 120: 7.5 pixels
  run.choices({{"o", 1, -1}, {"l", 2, -2}, {"a", 3, -3}});
  run.run();
  // Three choices: the fourth slot is the head again, which is pushed down
  // once per slot it fills.
  EXPECT_EQ(17.0f, run.rec(1)->rating);
  // -1 - 2 - 2, again one step for each of the two slots.
  EXPECT_EQ(-5.0f, run.rec(1)->certainty);
  EXPECT_EQ(2.0f, run.rec(2)->rating);  // l is kept
  EXPECT_EQ(11.0f, run.rec(3)->rating);
  // Same blob, choices and transform with the raw id rules off: the o keeps its rating of 1.
  RuleRun off;
  off.rig.instance().raw_id_rules = false;
  off.rig.recogniser.current_transform = &transform;
  off.shape({Box(0, 64, 30, 183)});
  off.choices({{"o", 1, -1}, {"l", 2, -2}, {"a", 3, -3}});
  off.run();
  EXPECT_EQ(1.0f, off.rec(1)->rating);
}

TEST(ShapeRules, FirstRulesTable) {
  struct Row {
    const char* name;
    std::vector<Points> rings;
    // The two R1 rows for f over r differ in this flag alone: with it the pair is swapped and the
    // rating drops to 23, without it nothing changes.
    bool word_mark;
    std::vector<Choice> choices;
    // What the scripted shape tests reply. {67, 'u'} makes test 67 answer 'u'; an empty list
    // leaves them unscripted, as in "R2 test says no".
    std::vector<std::pair<int, int>> answers;  // shape test number, code
    const char* result;
    // Scores of the first place after the run, not of a given character. In "R2 n read as u" the u
    // comes first but shows the 25 and -4 that n had, so the swap moves the ids and leaves the
    // scores where they are.
    float rating1, certainty1;
  } rows[] = {
      {"R1 f over r on the x-height band", {Box(0, 64, 60, 192)}, true, {{"f", 25, -4}, {"r", 26, -5}}, {},
       "rf", 23, -4},
      {"R1 f without word mark goes on", {Box(0, 64, 60, 192)}, false, {{"f", 25, -4}, {"r", 26, -5}}, {},
       "fr", 25, -4},
      {"R2 n read as u", {Box(0, 64, 100, 192)}, true, {{"n", 25, -4}, {"u", 26, -5}}, {{67, 'u'}}, "un", 25, -4},
      {"R2 n, third u", {Box(0, 64, 100, 192)}, true, {{"n", 25, -4}, {"a", 26, -5}, {"u", 26.5f, -5}},
       {{67, 'u'}}, "una", 25, -4},
      {"R2 test says no", {Box(0, 64, 100, 192)}, true, {{"n", 25, -4}, {"u", 26, -5}}, {}, "nu", 25, -4},
      {"R3 h with b second", {Box(0, 64, 100, 256)}, true, {{"h", 5, -2}, {"b", 6, -3}}, {{171, 'b'}}, "bh", 5, -2},
      {"R3a h becomes b", {Box(0, 64, 100, 256)}, true, {{"h", 30, -7}, {"k", 31, -8}}, {{171, 'b'}}, "bk", 0, -2.5f},
      {"R7 r against n", {Box(0, 64, 105, 192)}, false, {{"r", 20, -6}, {"n", 21, -7}}, {{76, 'r'}}, "rn", 5, -3},
      {"R8 P read as r", {Box(0, 64, 105, 192)}, false, {{"P", 20, -6}, {"r", 21, -7}}, {{76, 'r'}}, "rP", 5, -3},
      {"R8 fails: ends", {Box(0, 64, 105, 192)}, false, {{"P", 20, -6}, {"r", 21, -7}}, {}, "Pr", 20, -6},
      {"R9 tall hyphen", {Box(0, 64, 20, 192)}, false, {{"-", 2, -1}, {"l", 3, -2}}, {}, "-l", 8, -3},
      {"R10 n read as r", {Box(0, 64, 60, 192)}, false, {{"n", 20, -6}, {"r", 21, -7}}, {{76, 'r'}}, "rn", 20, -6},
      {"R11 r with v", {Box(0, 64, 60, 192)}, true, {{"r", 20, -6}, {"v", 21, -7}}, {}, "rv", 18, -5.4f},
      {"R12 1 becomes t away from the ascender", {Box(0, 64, 20, 210)}, false, {{"1", 20, -6}, {"l", 21, -7}}, {},
       "tl", 20, -6},
      {"R12 1 swaps with r on the x-height", {Box(0, 64, 20, 192)}, false, {{"1", 20, -6}, {"l", 21, -7}, {"r", 22, -8}},
       {}, "rl1", 20, -6},
      {"R15 E read as C", {Box(0, 64, 100, 256)}, false, {{"E", 20, -6}, {"C", 21, -7}}, {{168, 'C'}}, "CE", 20, -6},
      {"R17 underscore is a full stop", {Box(0, 64, 20, 84)}, false, {{"_", 4, -2}, {".", 5, -2.5f}}, {}, "._", 2, -1},
      {"R17 wide underscore stays", {Box(0, 64, 100, 74)}, false, {{"_", 4, -2}, {".", 5, -2.5f}}, {}, "_.", 4, -2},
      {"R18 high comma is a full stop", {Box(0, 70, 30, 90)}, false, {{",", 4, -2}, {".", 5, -2.5f}}, {}, "..", 2, -1},
      {"R19 full stop keeps, second follows", {Box(0, 64, 20, 84)}, false, {{".", 4, -2}, {"_", 5, -3}}, {}, "..", 4, -2},
      {"R20 w read as v", {Box(0, 64, 100, 192)}, false, {{"w", 4, -2}, {"v", 5, -3}}, {{94, 'v'}}, "vw", 4, -2},
      {"R20 w confirmed", {Box(0, 64, 100, 192)}, false, {{"w", 4, -2}, {"v", 5, -3}}, {{94, 'w'}}, "wv", 4, -2},
      {"R21 t read as f", {Box(0, 64, 60, 256)}, false, {{"t", 20, -7}, {"f", 21, -7.5f}},
       {{226, 'f'}, {187, 'f'}, {188, 'x'}}, "ft", 15, -6},
      {"R21 f confirmed", {Box(0, 64, 60, 256)}, false, {{"f", 20, -7}, {"t", 21, -7.5f}},
       {{226, 'f'}, {187, 'f'}}, "ft", 17.5f, -6.5f},
      {"R22 short thin stroke is an i", {Box(0, 64, 0, 192)}, false, {{"l", 20, -6}, {"1", 21, -7}}, {}, "i1", 20, -5},
  };
  for (const Row& row : rows) {
    // A new run for each row, so that neither answers nor changed scores carry over to the next.
    RuleRun run;
    run.shape(row.rings, row.word_mark);
    run.choices(row.choices);
    // Set before run(), because the rules ask the shape tests while the stage is running.
    for (auto& a : row.answers) run.tests.answers[a.first] = a.second;
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating) << row.name;
    // Some expected values, such as -5.4, have no exact binary form, so the comparison allows
    // rounding.
    EXPECT_FLOAT_EQ(row.certainty1, run.rec(1)->certainty) << row.name;
  }
}

TEST(ShapeRules, WideScriptSkipsTheTRule) {
  // The blob and choices are the same both times. Only wide_script decides whether the T turns
  // into an r, which was not in the list.
  for (bool wide : {false, true}) {
    RuleRun run;
    run.rig.instance().wide_script = wide;
    // W/H = 0.55; the upper part far above the lower.
    run.shape({Box(0, 64, 60, 100), Box(0, 150, 60, 173)});
    run.choices({{"T", 30, -9}, {"7", 31, -10}});
    run.run();
    EXPECT_EQ(wide ? "T7" : "r7", run.text()) << wide;
  }
}

TEST(ShapeRules, ZWithTwoStackedPartsIsAColon) {
  RuleRun run;
  run.shape({Box(0, 64, 20, 100), Box(0, 150, 20, 186)});  // W 21, H 123: no crossing at the middle
  // The middle of the blob is near y 125, in the gap between the parts, which ends at 150. The
  // expected colon enters at the head, moves Z to second place and pushes l off the end, so the
  // list keeps its length.
  run.choices({{"Z", 5, -3}, {"l", 5.5f, -3.2f}});
  run.run();
  EXPECT_EQ(":Z", run.text());
}

TEST(ShapeRules, DottedIReadAsSlash) {
  RuleRun run;
  // A stem at the baseline and a part above it, wide enough not to count
  // as a thin stroke; the dot-and-stem test says i.
  run.shape({Box(0, 64, 50, 164), Box(0, 180, 20, 190)});
  // Test 186 must say 'i' here: the lower part is 51 wide and, as noted above, does not pass for a
  // thin stroke.
  run.tests.answers[186] = 'i';
  run.choices({{"/", 5, -6}, {"i", 6, -6.2f}, {"l", 7, -7}});
  run.run();
  // The i moves up from second place and the slash takes its place. The first place ends with
  // rating 0 instead of 5 and certainty -5 instead of -6.
  EXPECT_EQ("i/l", run.text());
  EXPECT_FLOAT_EQ(0.0f, run.rec(1)->rating);
  EXPECT_FLOAT_EQ(-5.0f, run.rec(1)->certainty);
}

TEST(ShapeRules, AbsentCharactersAreNeverWritten) {
  // A language without 't' and '.': the rules that would write them pass.
  struct Row {
    const char* name;
    std::vector<Points> rings;
    std::vector<Choice> choices;
    const char* result;
  } rows[] = {
      {"R12 without t", {Box(0, 64, 20, 210)}, {{"1", 20, -6}, {"l", 21, -7}}, "1l"},
      {"R17 without full stop", {Box(0, 64, 20, 84)}, {{"_", 4, -2}, {" ", 5, -2.5f}}, "_ "},
  };
  for (const Row& row : rows) {
    RuleRun run;
    // -1 marks a character the language does not have. With t present the same ring and choices
    // give "tl" in the first rules table; here the 1 has to stay.
    run.rig.instance().char_ids.t = -1;
    run.rig.instance().char_ids.full_stop = -1;
    run.shape(row.rings);
    run.choices(row.choices);
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    // Catches a -1 written into any place of the list, not only into the first.
    for (int32_t id : Ids(&run.list)) EXPECT_GE(id, 0) << row.name;
  }
}

TEST(ChoiceEffects, PromoteInsertAndOver) {
  struct Row {
    const char* name;
    const char* list;
    char x;
    int start;
    // The character whose old place ends the walk; it need not be the one promoted, as "promote
    // over" shows.
    char stop;  // 0: no stop
    const char* result;
  } rows[] = {
      {"promote third", "abcd", 'c', 1, 'c', "cabd"},
      {"promote first", "abcd", 'a', 1, 'a', "abcd"},
      {"promote absent drops the last", "abcd", 'x', 1, 'x', "xabc"},
      {"promote to 2", "abcd", 'd', 2, 'd', "adbc"},
      {"promote over", "abcd", 'x', 1, 'b', "xacd"},
      {"insert", "abcd", 'a', 1, 0, "aabc"},
  };
  for (const Row& row : rows) {
    Rig rig;
    BLOB_CHOICE_LIST list;
    for (const char* p = row.list; *p; ++p)
      list.append_element(new BLOB_CHOICE(rig.id(std::string(1, *p).c_str()), 0, 0, 0, 0, 1, -1, 0));
    // Without a stop the walk goes on to the end of the list and the last id falls out: inserting
    // a into abcd gives aabc.
    int32_t stop = row.stop ? rig.id(std::string(1, row.stop).c_str()) : kNoStop;
    // Writes x at start and carries each displaced id one place down until the displaced id is the
    // stop. For d from place 2 in abcd with stop d: d replaces b, b replaces c, c replaces d, and
    // the walk ends with adbc. For x with stop b: x replaces a, a replaces b, and c and d are not
    // touched, giving xacd.
    promote_walk(&list, rig.id(std::string(1, row.x).c_str()), row.start, stop);
    std::string got;
    for (int32_t id : Ids(&list)) got += rig.set.id_to_unichar(id);
    EXPECT_EQ(row.result, got) << row.name;
  }
  BLOB_CHOICE_LIST empty;
  // An empty list has no first choice to return, so the result is null.
  EXPECT_EQ(nullptr, promote(&empty, 3));
  Rig rig;
  BLOB_CHOICE_LIST one;
  one.append_element(new BLOB_CHOICE(rig.id("a"), 0, 0, 0, 0, 1, -1, 0));
  promote(&one, -1);  // an absent character is never promoted
  EXPECT_EQ((std::vector<int32_t>{rig.id("a")}), Ids(&one));
}

// Every raw position a rule names holds the character the language data's
// role table gives it, and the uses listed there are the rules' own.
TEST(RawCharIds, AgreeWithTheRoleTable) {
  std::vector<std::string> chars = decision_test::CharsetOrder();
  // The pins at the end index chars directly, with literal ids up to 106, so a short set must stop
  // the test first.
  ASSERT_GE(chars.size(), 108u);
  std::map<std::string, std::set<int>> uses;
  const char* path = getenv("RAW_ID_USES");
  // Without the environment variable the file is sought in the working directory. If it cannot be
  // opened, uses stays empty and the set comparisons below fail rather than pass unnoticed.
  std::ifstream in(path ? path : "raw_id_uses.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // A line holds a role, a tab and ids separated by blanks; whatever follows a second tab is
    // ignored. Without a second tab, substr simply runs to the end of the line.
    size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    std::istringstream ids(line.substr(tab + 1, tab2 - tab - 1));
    // Ids of a role listed on several lines are merged into one set.
    for (int id; ids >> id;) uses[line.substr(0, tab)].insert(id);
  }
  // Comparing as sets makes the order of ids and repeats irrelevant. A role name missing from the
  // file yields an empty set and so a mismatch.
  auto set_of = [](std::initializer_list<int32_t> ids) { return std::set<int>(ids.begin(), ids.end()); };
  using namespace raw_ids;
  EXPECT_EQ(set_of({kThreeOutlineFirst}), uses["three-outline first choice"]);
  EXPECT_EQ(set_of({kThreeOutlineSecond[0], kThreeOutlineSecond[1], kThreeOutlineTallSecond}),
            uses["three-outline second choice"]);
  EXPECT_EQ(set_of({kThreeOutlineTallFirst}), uses["three-outline tall first choice"]);
  EXPECT_EQ(std::set<int>(std::begin(kTinyKeepers), std::end(kTinyKeepers)), uses["tiny single-outline keepers"]);
  EXPECT_EQ(set_of({kBaselineDot}), uses["small baseline mark target"]);
  EXPECT_EQ(std::set<int>(std::begin(kMarkKeepers), std::end(kMarkKeepers)), uses["small baseline mark keepers"]);
  EXPECT_EQ(set_of({kNotCPair[0], kNotCPair[1]}), uses["C look-alike pair"]);
  EXPECT_EQ(set_of({kOpenRight}), uses["open-right look-alike of a, e, c"]);
  EXPECT_EQ(set_of({kHighMarks[0], kHighMarks[1]}), uses["high small mark"]);
  EXPECT_EQ(set_of({kHighMarkTarget}), uses["promoted high small mark"]);
  EXPECT_EQ(set_of({kStackedF}), uses["stacked two-part look-alike of f"]);
  // Ties positions to characters, which the sets above do not do: they would still agree if the
  // constants and the table were wrong in the same way. Rows with a literal id pin positions for
  // which no constant is named here.
  struct Pin {
    int32_t id;
    const char* ch;
  } pins[] = {{kThreeOutlineFirst, "g"}, {kThreeOutlineSecond[0], "x"}, {kThreeOutlineSecond[1], "q"},
              {kThreeOutlineTallFirst, "B"}, {kThreeOutlineTallSecond, "e"}, {kBaselineDot, "."},
              {kNotCPair[0], "G"}, {kOpenRight, "<"}, {kHighMarks[0], "\u2018"}, {kHighMarks[1], "\u2019"},
              {kHighMarkTarget, "'"}, {kStackedF, "\uFB01"}, {8, "-"}, {26, "="}, {32, "|"}, {46, "`"},
              {72, ";"}, {77, "^"}, {86, "~"}, {94, "!"}, {106, "l"}, {23, ":"}};
  for (const Pin& pin : pins) EXPECT_EQ(pin.ch, chars[static_cast<size_t>(pin.id)]) << pin.id;
}

}  // namespace

namespace {

TEST(ShapeRules, RoundAndStrokeRulesTable) {
  struct Row {
    const char* name;
    std::vector<Points> rings;
    std::vector<Choice> choices;
    std::vector<std::pair<int, int>> answers;
    const char* result;
    float rating1, certainty1;
  } rows[] = {
      {"0 over O on a round ring: O, then boosted", {Box(0, 64, 100, 192), Hole(20, 84, 80, 172)},
       {{"0", 4, -2}, {"O", 5, -3}}, {}, "O0", 2.75f, -1.75f},
      {"0 over O on a tall ring stays", {Box(0, 64, 100, 256), Hole(20, 84, 80, 236)},
       {{"0", 4, -2}, {"O", 5, -3}}, {}, "0O", 0.5f, -1.5f},
      {"O over o on the x-height band", {Box(0, 64, 120, 192)}, {{"O", 4, -3}, {"o", 5, -3.2f}}, {}, "oO", 3.5f,
       -2.9f},
      {"O over o above the band", {Box(0, 100, 120, 230)}, {{"O", 4, -3}, {"o", 5, -3.2f}}, {}, "Oo", 3.5f, -2.9f},
      {"wide = with - second", {Box(0, 64, 100, 84)}, {{"=", 4, -3}, {"-", 5, -4}}, {}, "-=", 4, -3},
      {"= on a square blob ends unchanged", {Box(0, 64, 100, 164)}, {{"=", 4, -3}, {"o", 5, -4}}, {}, "=o", 4, -3},
      {"dotted i read as /", {Box(0, 64, 10, 164), Box(0, 180, 10, 190)}, {{"/", 5, -6}, {"a", 6, -7}, {"i", 7, -8}},
       {}, "i/a", 0, -5},
      {"bar over i on a tall stroke", {Box(0, 64, 30, 234)}, {{"|", 5, -2}, {"i", 6, -3}, {"l", 7, -4}}, {}, "lI|", 5,
       -2},
      {"E read as F", {Box(0, 64, 100, 256)}, {{"E", 5, -2}, {"F", 6, -3}}, {{113, 'F'}}, "FE", 5, -2},
      {"colon over z on two stacked parts", {Box(0, 64, 20, 100), Box(0, 150, 20, 186)},
       {{":", 5, -2}, {"z", 6, -3}, {"Z", 7, -4}}, {}, ":zZ", 3.75f, -1.5f},
  };
  for (const Row& row : rows) {
    RuleRun run;
    run.shape(row.rings);
    // Scores given here are the starting point for rating1 and certainty1. For the colon over z
    // the first place goes from 5 and -2 to 3.75 and -1.5, three quarters of each.
    run.choices(row.choices);
    for (auto& a : row.answers) run.tests.answers[a.first] = a.second;
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty1, run.rec(1)->certainty) << row.name;
  }
}

TEST(ShapeRules, JapaneseSmallMarksOnlyForJapanese) {
  // Class 1 stands for Japanese and class 2 for English, as in the sign table below.
  for (int script : {1, 2}) {
    RuleRun run;
    run.rig.instance().script_class = script;
    // A character set with room for raw id 3377 is not needed for id 11.
    run.shape({Box(0, 64, 30, 94)});  // H 31, middle at 79: low
    run.choices({{"o", 4, -3}, {"O", 5, -4}});
    run.run();
    // Compares ids because the expected value for Japanese is a raw id and not one of the two
    // choices given. Under class 2 the o stays first.
    EXPECT_EQ(script == 1 ? 11 : run.id("o"), Ids(&run.list)[0]) << script;
  }
}

}  // namespace

namespace {

TEST(ShapeRules, SignBlockTable) {
  struct Row {
    const char* name;
    std::vector<Points> rings;
    // Script class: 1 in the Japanese row, 2 for English, 0 for another language. The two rows
    // with 5 over s differ only here: class 2 gives s5 with rating 13, class 0 leaves 5s at 10.
    int script;
    std::vector<Choice> choices;
    std::vector<std::pair<int, int>> answers;
    const char* result;
    float rating1, certainty1;
  } rows[] = {
      {"U over two low parts is an o", {Box(0, 64, 60, 150), Box(80, 64, 140, 150)}, 2,
       {{"U", 10, -5}, {"u", 11, -6}}, {{123, 'o'}}, "oU", 2, -3},
      {"U without the ring test: a wide gap", {Box(0, 64, 40, 150), Box(100, 64, 140, 150)}, 2,
       {{"U", 10, -6}, {"u", 11, -7}}, {}, "Uu", 15, -7},
      {"s with 8 second and the hole test", {Box(0, 64, 80, 256), Hole(20, 80, 60, 150), Hole(20, 170, 60, 240)}, 2,
       {{"s", 10, -5}, {"8", 11, -6}}, {{132, '8'}}, "8s", 10, -5},
      {"s with 8 second, test says no", {Box(0, 64, 80, 256), Hole(20, 80, 60, 150), Hole(20, 170, 60, 240)}, 2,
       {{"s", 10, -5}, {"8", 11, -6}}, {}, "s8", 10, -5},
      {"Japanese a with 8 second is boosted", {Box(0, 64, 80, 192), Hole(20, 80, 60, 150)}, 1,
       {{"a", 10, -5}, {"8", 11, -6}}, {}, "a8", 2, -3.5f},
      {"wide star is a dash", {Box(0, 64, 100, 84)}, 2, {{"*", 10, -8}, {"x", 11, -9}}, {}, "-x", 5, -4},
      {"5 over s in English", {Box(0, 64, 60, 192)}, 2, {{"5", 10, -5}, {"s", 11, -6}}, {}, "s5", 13, -7},
      {"5 over s in another language ends unchanged", {Box(0, 64, 60, 192)}, 0, {{"5", 10, -5}, {"s", 11, -6}}, {},
       "5s", 10, -5},
      {"I on two small stacked parts is a colon", {Box(0, 64, 20, 100), Box(0, 180, 20, 216)}, 2,
       {{"I", 6, -4}, {"x", 7, -5}}, {}, ":x", 1, -2},
      {"o over a on a tall two-part blob is a 0", {Box(0, 64, 60, 256), Hole(20, 100, 40, 220)}, 2,
       {{"o", 10, -5}, {"a", 11, -6}, {"e", 12, -7}}, {}, "0oa", 5, -4},
  };
  for (const Row& row : rows) {
    RuleRun run;
    run.rig.instance().script_class = row.script;
    run.shape(row.rings);
    run.choices(row.choices);
    // The rows with s over 8 share rings and choices. Test 132 answering '8' swaps them, and
    // without an answer the s stays first.
    for (auto& a : row.answers) run.tests.answers[a.first] = a.second;
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty1, run.rec(1)->certainty) << row.name;
  }
}

}  // namespace

namespace {

// The edge grid's top row: dense on the left, empty on the right.
int TopRowLeftHeavy(const SHAPE_TEST_ARGS* args) {
  // The out pointer is untyped and its meaning depends on the test number, so it is read as a grid
  // only once the number and a non-null pointer are confirmed.
  int32_t* grid = static_cast<int32_t*>(args->out);
  if (args->number == 93 && grid) {
    // Cells are addressed as row * 64 + column: 320 is column 0 of row 5, the top row, and 321 is
    // column 1 beside it.
    grid[5 * 64 + 0] += 100;
    grid[5 * 64 + 1] += 0;
  }
  // The finding travels through the grid; the return code carries nothing.
  return 0;
}

TEST(ShapeRules, HnPairTestReadsTheEdgeGrid) {
  for (bool left_heavy : {true, false}) {
    RuleRun run;
    // A scripted answer is just a code and cannot fill a grid, so the function itself is put into
    // slot 93 of the table. The second pass leaves the slot alone.
    if (left_heavy) run.tests.table.tests[93] = TopRowLeftHeavy;
    run.shape({Box(0, 64, 100, 192)});
    run.choices({{"n", 5, -2}, {"h", 6, -3}});
    run.run();
    // Ink in the top row's left half only makes it an h; otherwise an n
    // first stays.
    EXPECT_EQ(left_heavy ? "hn" : "nh", run.text()) << left_heavy;
  }
}

}  // namespace
