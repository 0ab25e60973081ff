/*
 * Runs the second block of shape rules on hand-drawn blobs with short ranked choice lists, and
 * checks the new order of the list, the numbers of its leading record and the outcome. A case sets
 * the outlines, flags, scripted answers and choices on a BlockRun; its run method then fills the
 * slots, runs the prologue and runs the block on the same frame, leaving the other rule stages
 * out. Geometry therefore comes from the outlines, while the verdicts of numbered shape tests come
 * from a map. RULE_END means that a rule settled the list, RULE_NEXT that the list is passed on,
 * possibly with changed numbers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_rules.h"
#include "wordrec/shape_test_table.h"

namespace unit_SecondRulesTest {

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Ids;
using decision_test::Records;
using decision_test::Rig;
using decision_test::Choice;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

// With y pointing up, the corners run counter-clockwise from the lower left.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }
// The same rectangle wound the other way, so its signed area is negative: Hole(20, 90, 80, 140)
// gives -3000 where Box would give 3000.
Points Hole(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Runs the prologue and the second block alone on a blob and a choice list.
struct BlockRun : decision_test::StageRun {
  // Stays RULE_NEXT if the prologue assertion stops the run before the block.
  RULE_OUTCOME outcome = RULE_NEXT;

  // Blob, choices, flags and answers have to be set before this call, because the frame is built
  // from them here.
  void run() {
    fill();
    // Zeroed first, so that the fields not set below start as null or 0.
    SHAPE_RULE_FRAME f = {};
    f.recogniser = &rig.recogniser;
    f.instance = &rig.instance();
    f.blob = blob;
    f.first = blob->first_outline;
    f.slots = &slots;
    f.ids = &rig.instance().char_ids;
    // The prologue works on the frame before the block does. If this assertion fails it leaves
    // only this method, and the caller still goes on to its own checks.
    ASSERT_EQ(RULE_NEXT, shape_rule_prologue(&f));
    outcome = shape_rules_second_block(&f);
  }
};

// Marks a number that a row does not check. The exact comparison with it is sound because the
// constant is copied unchanged, and no expected certainty or rating comes near it.
const float kAny = 1e9f;

TEST(SecondRules, BlockTable) {
  struct Row {
    const char* name;
    std::vector<Points> rings;
    std::vector<Choice> choices;
    // Shape test number and the verdict it is scripted to give. With 179 and 180 both answering e,
    // the list "Ee" turns into "eE".
    std::map<int, int> answers;
    // The first flag goes to the blob, the second to the instance. They select different rules:
    // the short slash over x gives "/x" normally but "/i" when chopped, and the bar over i gives
    // way to i only with the piece flag.
    bool chopped, piece_flag;
    const char* expect;
    RULE_OUTCOME outcome;
    // These belong to the record that leads after the run, which may hold another character than
    // before. When T at -4 and 8 is read as 7, the 7 leads with half of each, -2 and 4.
    float cert1, rating1;
  };
  // A slanted bar whose top edge lies at x 20 to 30 and bottom edge at 0 to 10, so it leans right
  // like a slash. The next shape is its mirror image.
  const Points slash_like = {{20, 200}, {30, 200}, {10, 150}, {0, 150}};
  const Points back_like = {{0, 200}, {10, 200}, {30, 150}, {20, 150}};
  // One outline, 40 wide and 50 high with strokes 10 thick, open on the right; it encloses no
  // hole.
  const Points c_shape = {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {40, 40}, {40, 50}, {0, 50}};
  // Lists keep their length in these rows: a character that was not a choice overwrites a weaker
  // record, as when i, 1, x, y becomes "i1Il". Pairs of rows isolate one condition. An E with
  // holes needs the votes of tests 231, 99 and 155 to bring in 6; with two of them the list stays
  // as it was. An n 100 wide and 100 high with a centred hole becomes o, while one 126 high is
  // only demoted.
  const std::vector<Row> rows = {
      {"upright grave is an apostrophe", {slash_like}, {{"`", 2, -2}, {"'", 3, -3}}, {}, false, false, "'`",
       RULE_END, kAny, kAny},
      {"leaning grave stays", {back_like}, {{"`", 2, -2}, {"'", 3, -3}}, {}, false, false, "`'", RULE_NEXT, kAny,
       kAny},
      {"open C shape read as G", {c_shape}, {{"G", 2, -2}, {"C", 3, -2.5f}}, {}, false, false, "CG", RULE_END,
       kAny, kAny},
      {"open C shape stays C", {c_shape}, {{"C", 2, -2}, {"G", 3, -2.5f}}, {}, false, false, "CG", RULE_END, kAny,
       kAny},
      {"short slash demoted", {Box(0, 60, 30, 180)}, {{"/", 2, -1}, {"x", 3, -4}}, {}, false, false, "/x", RULE_END,
       -6, 17},
      {"short chopped slash becomes i second", {Box(0, 60, 30, 180)}, {{"/", 2, -1}, {"x", 3, -4}}, {}, true,
       false, "/i", RULE_END, -2.5f, 10},
      {"slash over a credible l", {Box(0, 60, 30, 180)}, {{"/", 2, -1}, {"l", 3, -4}}, {}, false, false, "/l",
       RULE_END, -1, 2},
      {"round n with a centred hole is o", {Box(0, 64, 100, 164), Hole(20, 90, 80, 140)},
       {{"n", 2, -2}, {"o", 3, -3}}, {}, false, false, "on", RULE_END, kAny, kAny},
      {"tall n with a hole loses u and n", {Box(0, 64, 100, 190), Hole(20, 90, 80, 160)},
       {{"n", 2, -2}, {"o", 3, -3}, {"u", 4, -4}}, {}, false, false, "nou", RULE_END, -5.5f, 2},
      {"n settled by its own test", {Box(0, 64, 100, 190), Hole(20, 90, 80, 160)}, {{"n", 2, -2}, {"o", 3, -3}},
       {{134, 'n'}}, false, false, "no", RULE_END, -2, 2},
      {"zero-width inner outline reads as a very tall hole", {Box(0, 64, 60, 190), Box(30, 90, 30, 160),
        Hole(20, 90, 40, 160)}, {{"n", 2, -2}, {"D", 3, -3}}, {}, false, false, "Dn", RULE_END, kAny, kAny},
      {"E with two holes votes for 6", {Box(0, 64, 100, 190), Hole(20, 90, 80, 130)},
       {{"E", 2, -2}, {"5", 3, -3}, {"x", 4, -4}}, {{231, '6'}, {99, '6'}, {155, '6'}}, false, false, "E65",
       RULE_END, kAny, kAny},
      {"E with two holes and two votes", {Box(0, 64, 100, 190), Hole(20, 90, 80, 130)},
       {{"E", 2, -2}, {"5", 3, -3}, {"x", 4, -4}}, {{231, '6'}, {99, '6'}}, false, false, "E5x", RULE_END, kAny,
       kAny},
      {"E against e", {Box(0, 64, 100, 190), Hole(20, 90, 80, 130)},
       {{"E", 2, -2}, {"e", 3, -3}}, {{179, 'e'}, {180, 'e'}}, false, false, "eE", RULE_END, kAny, kAny},
      {"E unconfirmed is demoted", {Box(0, 64, 100, 190), Hole(20, 90, 80, 130)},
       {{"E", 2, -2}, {"x", 3, -3}}, {}, false, false, "Ex", RULE_END, -3, 2},
      {"l with a close f, stem test t, two choices", {Box(0, 64, 20, 250)}, {{"l", 2, -5}, {"f", 10, -5.5f}},
       {{224, 't'}}, false, false, "fl", RULE_END, kAny, kAny},
      {"i against 1 gets I and l below", {Box(0, 64, 20, 250)},
       {{"i", 2, -5}, {"1", 3, -6}, {"x", 4, -7}, {"y", 5, -8}}, {}, false, false, "i1Il", RULE_END, kAny, kAny},
      {"l with a t far behind", {Box(0, 64, 20, 250)}, {{"l", 2, -5}, {"i", 3, -6}, {"t", 4, -8}}, {}, false, false,
       "lit", RULE_END, kAny, kAny},
      {"tall narrow < is a bracket", {Box(0, 64, 20, 250)}, {{"<", 2, -2}, {"(", 3, -3}}, {}, false, false, "(<",
       RULE_END, kAny, kAny},
      {"chopped bar is i", {Box(0, 64, 40, 190)}, {{"|", 2, -3}, {"i", 3, -4}}, {}, false, true, "i|", RULE_END,
       -2.5f, 0.5f},
      {"bar outside chopping stays", {Box(0, 64, 40, 190)}, {{"|", 2, -3}, {"i", 3, -4}}, {}, false, false, "|i",
       RULE_NEXT, -3, 2},
      {"r with a dot is i", {Box(0, 64, 8, 180), Box(0, 200, 6, 215)}, {{"r", 2, -4}, {"x", 3, -5}}, {}, false,
       false, "ir", RULE_END, kAny, kAny},
      {"F confirmed as f", {Box(0, 64, 40, 190)}, {{"F", 2, -4}, {"f", 3, -5}}, {{141, 'f'}}, false, false, "fF",
       RULE_END, kAny, kAny},
      {"t without support is demoted", {Box(0, 64, 40, 190)}, {{"t", 2, -4}, {"x", 3, -5}}, {}, false, false, "tx",
       RULE_END, -5, 5},
      {"t with a credible f", {Box(0, 64, 40, 190)}, {{"t", 2, -4}, {"f", 5, -4.5f}}, {{187, 'f'}}, false, false,
       "ft", RULE_END, kAny, kAny},
      {"1 read as t with a strong boost", {Box(0, 64, 40, 190)}, {{"1", 20, -7}, {"t", 21, -7.5f}}, {{142, 't'}},
       false, false, "t1", RULE_END, -5, 10},
      {"1 colon t rotates", {Box(0, 64, 40, 190)}, {{"1", 2, -3}, {":", 3, -4}, {"t", 4, -5}}, {{142, 't'}}, false,
       false, "t1:", RULE_END, kAny, kAny},
      {"T read as t", {Box(0, 64, 40, 190)}, {{"T", 8, -4}, {"t", 9, -5}}, {{197, 't'}}, false, false, "tT",
       RULE_END, -3, 3},
      {"T read as 7 is halved", {Box(0, 64, 40, 190)}, {{"T", 8, -4}, {"x", 9, -5}}, {{97, '7'}}, false, false,
       "7T", RULE_END, -2, 4},
      {"wide i is demoted", {Box(0, 64, 150, 150)}, {{"i", 2, -5}, {"x", 3, -6}}, {}, false, false, "ix", RULE_END,
       -6, 7},
      {"tall dotless i is I then l", {Box(0, 64, 20, 230)}, {{"i", 2, -5}, {"x", 3, -6}, {"y", 4, -7}}, {}, false,
       false, "Ili", RULE_END, kAny, kAny},
      {"low i is left alone", {Box(0, 64, 20, 200)}, {{"i", 2, -5}, {"x", 3, -6}}, {}, false, false, "ix", RULE_NEXT,
       -5, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new run for each row, because the rules rewrite the list and its records in place.
    BlockRun run;
    run.shape(row.rings);
    run.blob->chopped = row.chopped ? 1 : 0;
    run.rig.instance().chop_piece_flag = row.piece_flag ? 1 : 0;
    run.tests.answers = row.answers;
    run.choices(row.choices);
    run.run();
    EXPECT_EQ(row.expect, run.text());
    EXPECT_EQ(row.outcome, run.outcome);
    if (row.cert1 != kAny) {
      EXPECT_FLOAT_EQ(row.cert1, run.rec(1)->certainty);
    }
    if (row.rating1 != kAny) {
      EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating);
    }
  }
}

// Takes the input of the "chopped bar is i" row. Without a character set the rule can't put i
// first, so the list and the outcome are those of a rule that did not apply.
TEST(SecondRules, BarWithoutCharacterSetPassesOn) {
  BlockRun run;
  run.shape({Box(0, 64, 40, 190)});
  run.rig.recogniser.char_set = nullptr;
  run.rig.instance().chop_piece_flag = 1;
  run.choices({{"|", 2, -3}, {"i", 3, -4}});
  run.run();
  EXPECT_EQ("|i", run.text());
  EXPECT_EQ(RULE_NEXT, run.outcome);
}

// An id of -1 says that the character set has no such character. Test 197 answers t, which would
// normally bring t to the front, but with no id for it the T must stay and no negative id may
// reach the list.
TEST(SecondRules, AbsentCharactersAreNeverWritten) {
  BlockRun run;
  run.shape({Box(0, 64, 40, 190)});
  run.rig.instance().char_ids.t = -1;
  run.choices({{"T", 8, -4}, {"x", 9, -5}});
  run.tests.answers = {{197, 't'}};
  run.run();
  for (int32_t i : Ids(&run.list)) EXPECT_GE(i, 0);
  EXPECT_EQ("Tx", run.text());
}

// The tables of rows use scripted answers and would not notice an empty entry in the built-in
// table, so its entries are checked here by number.
TEST(SecondRules, BuiltInTableBindsTheBlockTests) {
  const SHAPE_TEST_TABLE* t = builtin_shape_tests();
  for (int n : {97, 99, 140, 141, 146, 155, 189, 191, 194, 197, 228, 134, 187, 188, 224, 142, 176, 116, 186, 2, 4,
                47, 114, 122, 144, 181, 184, 196, 229, 113, 123, 157})
    EXPECT_NE(nullptr, t->tests[n]) << n;
}


// Shared by the later tables. It carries the blob's word mark instead of the chopped and piece
// flags, which keep their defaults in these rows.
struct MoreRow {
  const char* name;
  std::vector<Points> rings;
  std::vector<Choice> choices;
  std::map<int, int> answers;
  bool word_mark;
  const char* expect;
  RULE_OUTCOME outcome;
  float cert1, rating1;
};

// The raw_rules value applies to the whole table, so rows that need the raw id rules off go into a
// call of their own.
void RunRows(const std::vector<MoreRow>& rows, bool raw_rules = true) {
  for (const MoreRow& row : rows) {
    SCOPED_TRACE(row.name);
    BlockRun run;
    run.shape(row.rings);
    run.blob->word_flag = row.word_mark ? 1 : 0;
    run.rig.instance().raw_id_rules = raw_rules;
    run.tests.answers = row.answers;
    run.choices(row.choices);
    run.run();
    EXPECT_EQ(row.expect, run.text());
    EXPECT_EQ(row.outcome, run.outcome);
    if (row.cert1 != kAny) {
      EXPECT_FLOAT_EQ(row.cert1, run.rec(1)->certainty);
    }
    if (row.rating1 != kAny) {
      EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating);
    }
  }
}

// Some tests answer with a plain 1 instead of a character, such as 47 for m. On a marked blob that
// lifts m from -4 to -1.5 and cuts its rating from 20 to 5, yet the outcome stays RULE_NEXT; on an
// unmarked one nothing changes. In the longest 0 and U row the list 0, U, x, 0, O becomes "0OU0x":
// O moves up to second place, U slides to third, and the lower 0 ends in front of x.
TEST(SecondRules, LetterPairsTable) {
  // A plain box 40 wide and 126 high, without holes or dots. Rows that use it differ in their
  // choices, answers and word mark alone.
  const Points mid = Box(0, 64, 40, 190);
  RunRows({
      {"u against n by the ink test", {mid}, {{"n", 2, -3}, {"u", 3, -3.5f}}, {{196, 'u'}}, false, "un", RULE_END,
       kAny, kAny},
      {"narrow r with a t test", {Box(0, 64, 20, 190)}, {{"r", 2, -5}, {"x", 3, -7}}, {{144, 't'}}, false, "tr",
       RULE_END, -5, 2},
      {"very narrow r against l", {Box(0, 64, 20, 190)}, {{"r", 2, -5}, {"l", 3, -5.5f}}, {}, false, "lr",
       RULE_END, kAny, kAny},
      {"x against l", {mid}, {{"x", 2, -4}, {"l", 3, -5}}, {{181, 'k'}}, false, "lx", RULE_END, kAny, kAny},
      {"x confirmed", {mid}, {{"x", 2, -4}, {"l", 3, -5}}, {{181, 'x'}}, false, "xl", RULE_END, kAny, kAny},
      {"I bar l: second and third change places", {mid}, {{"I", 3, -2}, {"|", 3, -3}, {"l", 3.5f, -2.2f}}, {},
       false, "Il|", RULE_END, -2, 3},
      {"dollar against S", {mid}, {{"$", 6, -2}, {"S", 7, -2.3f}}, {{184, 'S'}}, false, "S$", RULE_END, -1, 1},
      {"marked m boosted and passed on", {mid}, {{"m", 20, -4}, {"x", 21, -5}}, {{47, 1}}, true, "mx", RULE_NEXT,
       -1.5f, 5},
      {"unmarked m untouched", {mid}, {{"m", 20, -4}, {"x", 21, -5}}, {{47, 1}}, false, "mx", RULE_NEXT, -4, 20},
      {"m in two apart parts demoted", {Box(0, 64, 40, 190), Box(60, 64, 100, 190)}, {{"m", 40, -5}, {"M", 41, -6}},
       {}, false, "mM", RULE_END, -7, 50},
      {"B with a small hole is e", {Box(0, 64, 60, 190), Hole(20, 80, 30, 90), Hole(20, 140, 40, 170)},
       {{"B", 8, -5}, {"e", 9, -5.1f}}, {}, false, "eB", RULE_END, -4.5f, 5},
      {"0 over U promotes O around the zeros", {Box(0, 64, 60, 190), Hole(20, 90, 40, 160)},
       {{"0", 2, -2}, {"U", 3, -3}, {"x", 4, -4}, {"0", 5, -5}, {"O", 6, -6}}, {{123, '0'}}, false, "0OU0x",
       RULE_END, kAny, kAny},
      {"0 over U with D third", {Box(0, 64, 60, 190), Hole(20, 90, 40, 160)}, {{"0", 2, -2}, {"U", 3, -3}, {"D", 4, -4}},
       {{122, 'D'}}, false, "0DU", RULE_END, kAny, kAny},
      {"M with no split", {mid}, {{"M", 10, -3}, {"m", 11, -4}}, {{2, 1}}, false, "Mm", RULE_END, -1.5f, 3},
      {"M with a split is left", {mid}, {{"M", 10, -3}, {"m", 11, -4}}, {}, false, "Mm", RULE_END, -3, 10},
      {"N boosted", {Box(0, 64, 90, 190)}, {{"N", 12, -2}, {"m", 13, -4}}, {{4, 1}}, false, "Nm", RULE_END, -0.5f, 0},
      {"tall l against f", {Box(0, 64, 20, 230)}, {{"l", 2, -3}, {"f", 3, -4}}, {{188, 1}}, false, "fl", RULE_END,
       kAny, kAny},
      {"f read as t", {mid}, {{"f", 2, -6}, {"x", 3, -7}}, {{142, 't'}}, false, "tf", RULE_END, kAny, kAny},
      {"f without support demoted", {mid}, {{"f", 2, -6}, {"x", 3, -7}}, {}, false, "fx", RULE_END, -8, 12},
      {"flat f is a hyphen", {Box(0, 100, 100, 130)}, {{"f", 30, -9}, {"x", 31, -10}}, {}, false, "-f", RULE_END,
       -4.5f, 15},
      {"round family: marks last, O after o", {mid},
       {{"o", 2, -5}, {"0", 3, -5.5f}, {"O", 4, -6}, {".", 5, -7}, {"x", 6, -8}}, {{157, 'o'}}, false, "oO0x.",
       RULE_END, kAny, kAny},
  });
}

// Blob, choices and answer are those of the "0 over U with D third" row, which gives "0DU". With
// the raw id rules off D stays third, though the outcome is still RULE_END.
TEST(SecondRules, RawIdRulesCanBeSwitchedOff) {
  RunRows({{"0 over U with D third, raw rules off", {Box(0, 64, 60, 190), Hole(20, 90, 40, 160)},
            {{"0", 2, -2}, {"U", 3, -3}, {"D", 4, -4}}, {{122, 'D'}}, false, "0UD", RULE_END, kAny, kAny}},
          false);
}

TEST(SecondRules, RoundFamilyLeavesLongListsAndKeepsOrderWithoutSet) {
  {
    BlockRun run;
    run.shape({Box(0, 64, 40, 190)});
    std::vector<Choice> rows = {{"o", 2, -5}, {"0", 3, -5.5f}, {"O", 4, -6}, {".", 5, -7}};
    // Four choices and 29 more make 33. At that length the round family is left in its given
    // order, so O does not even move in front of 0 as it does in the short list of the table.
    for (int i = 0; i < 29; ++i) rows.push_back({"x", 10.0f + i, -8});
    run.choices(rows);
    run.tests.answers = {{157, 'o'}};
    run.run();
    EXPECT_EQ("o0O." + std::string(29, 'x'), run.text());
  }
  {
    BlockRun run;
    run.shape({Box(0, 64, 40, 190)});
    // Without a character set O still moves in front of 0; the full stop was last already and
    // stays there.
    run.rig.recogniser.char_set = nullptr;
    run.choices({{"o", 2, -5}, {"0", 3, -5.5f}, {"O", 4, -6}, {".", 5, -7}});
    run.tests.answers = {{157, 'o'}};
    run.run();
    EXPECT_EQ("oO0.", run.text());
  }
}

// The raw id is a fixed position in the character set, so a change in the set's order would
// silently make it name another character. The test ties it to D and then to a table of the ids in
// use.
TEST(SecondRules, RawIdsAgreeWithTheRoleTable) {
  std::vector<std::string> chars = decision_test::CharsetOrder();
  // Guards the indexing below, which does no range check of its own.
  ASSERT_GT(chars.size(), static_cast<size_t>(raw_ids::kRoundCapitalD));
  EXPECT_EQ("D", chars[static_cast<size_t>(raw_ids::kRoundCapitalD)]);
  const char* path = getenv("RAW_ID_USES");
  // A file that can't be opened yields no lines, so the id set stays empty and the last comparison
  // fails instead of being skipped.
  std::ifstream in(path ? path : "raw_id_uses.tsv");
  std::set<int> ids;
  // The wanted role name is 27 characters long, and the numbers are read from position 28, just
  // past one separator.
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 27, "round capital after 0 and U") == 0) {
      std::istringstream row(line.substr(28));
      // Reading stops at the first thing that is not a number. Repeated ids collapse in the set,
      // so the final check is about which ids occur, not how often.
      for (int id; row >> id;) ids.insert(id);
    }
  EXPECT_EQ(std::set<int>({raw_ids::kRoundCapitalD}), ids);
}


TEST(SecondRules, LastRulesTable) {
  const Points mid = Box(0, 64, 40, 190);
  RunRows({
      {"c against e by the bowl test", {mid}, {{"c", 2, -3}, {"e", 3, -3.5f}}, {{178, 'e'}}, false, "ec", RULE_END,
       kAny, kAny},
      {"c against e without a verdict", {mid}, {{"c", 2, -3}, {"e", 3, -3.5f}}, {}, false, "ce", RULE_END, -3, 2},
      {"o against c", {mid}, {{"o", 2, -3}, {"c", 3, -3.5f}}, {{158, 'c'}}, false, "co", RULE_END, -2.5f, 0},
      {"5 read as 3", {mid}, {{"5", 2, -3}, {"s", 3, -3.5f}}, {{230, '3'}}, false, "35", RULE_END, kAny, kAny},
      {"< at x-height is c", {mid}, {{"<", 2, -4}, {"x", 3, -5}}, {{198, '('}}, false, "c<", RULE_END, kAny, kAny},
      {"> is a bracket", {mid}, {{">", 2, -4}, {"x", 3, -5}}, {{199, ')'}}, false, ")>", RULE_END, kAny, kAny},
      {"l against I by the serifs", {mid}, {{"l", 2, -3}, {"I", 3, -3.5f}}, {{71, 'I'}}, false, "Il", RULE_END, kAny,
       kAny},
      {"1 against x demotes the rest", {mid}, {{"1", 2, -4}, {"x", 3, -6}}, {}, false, "1x", RULE_END, -4, 2},
      {"tall i against t", {Box(0, 64, 40, 215)}, {{"i", 2, -3}, {"t", 2, -3.5f}}, {}, false, "ti", RULE_END, kAny,
       kAny},
      {"u and U both boosted, two choices", {mid}, {{"u", 8, -3}, {"U", 9, -3.5f}}, {{196, 'u'}}, false, "uU",
       RULE_END, -2, 3},
      {"tall stroke read as a letter becomes l, I", {mid}, {{"y", 2, -6}, {"v", 3, -7}}, {}, false, "lI", RULE_END,
       kAny, kAny},
      {"Z against 2", {mid}, {{"Z", 2, -3}, {"2", 3, -3.2f}}, {{108, '2'}}, false, "2Z", RULE_END, kAny, kAny},
      {"l against 1 confirmed l", {mid}, {{"l", 2, -3}, {"1", 3, -3.5f}}, {{150, 'l'}}, false, "l1", RULE_END, -3, 2},
      {"l against 1 read as 1", {mid}, {{"l", 2, -3}, {"1", 3, -3.5f}}, {{150, '1'}}, false, "1l", RULE_END, -2, 0},
      {"I against l read as 1", {mid}, {{"I", 2, -3}, {"l", 2, -3.5f}}, {{150, '1'}}, false, "1I", RULE_END, -2, 0},
      {"short bar becomes i, l, I", {Box(0, 64, 30, 190)}, {{"|", 2, -3}, {"x", 3, -4}, {"y", 4, -5}}, {}, false,
       "ilI", RULE_END, kAny, kAny},
      {"9 with a low second part is g second", {Box(0, 64, 60, 190), Hole(20, 140, 40, 170)},
       {{"9", 2, -5}, {"u", 3, -5.5f}}, {}, false, "9g", RULE_END, kAny, kAny},
      {"l with a dot above is i", {Box(0, 64, 20, 180), Box(0, 200, 20, 240)}, {{"l", 2, -3}, {"i", 3, -3.5f}}, {},
       false, "il", RULE_END, kAny, kAny},
      {"H of two bars apart demoted", {Box(0, 64, 20, 220), Box(60, 64, 80, 190)}, {{"H", 2, -5}, {"x", 3, -6}}, {},
       false, "Hx", RULE_END, -7, 12},
      {"H of a bar and two stacked parts demoted", {Box(0, 64, 20, 220), Box(60, 64, 80, 170), Box(60, 180, 80, 220)},
       {{"H", 2, -5}, {"x", 3, -6}}, {}, false, "Hx", RULE_END, -7, 12},
      {"H whose right parts overlap is left", {Box(0, 64, 20, 220), Box(60, 64, 80, 170), Box(60, 160, 80, 220)},
       {{"H", 2, -5}, {"x", 3, -6}}, {}, false, "Hx", RULE_END, -5, 2},
  });
}

}  // namespace

}  // namespace unit_SecondRulesTest
