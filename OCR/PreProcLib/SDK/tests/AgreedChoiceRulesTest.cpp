/*
 * Scripted blobs and first choices go through the agreed-choice rules, and the character, rating
 * and certainty left in the head record are compared with expected values. AgreedRun holds one
 * such run: shape() builds the blob, choice() fills the list, answers and instance settings are
 * put in place, and run() must come last because it reads all of them. The remaining tests measure
 * the empty column runs, go through classify_blob_choices to show that the stage is connected, and
 * hold the raw id constants against a table read from disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ccstruct/geometry.h"
#include "decision_test_support.h"
#include "wordrec/agreed_choice_rules.h"
#include "wordrec/agreed_raw_ids.h"
#include "wordrec/decision_stages.h"

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Ids;
using decision_test::Records;
using decision_test::Rig;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

// Lists the corners counter-clockwise from the bottom left, with y growing upwards. The edges
// count as inside: Box(0, 64, 20, 173) is treated below as 173 - 64 + 1 = 110 high.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

struct Choice {
  const char* ch;
  float rating, certainty;
};

// Runs the agreed-choice rules on a blob and a scripted first choice.
struct AgreedRun {
  Rig rig;
  ScriptedShapeTests tests;
  CHOP_BLOB* blob = nullptr;
  BLOB_CHOICE_LIST list;
  int32_t id1 = -1;

  // The shape tests are replaced before any blob or choice exists, so answers filled in later by a
  // test are the ones the rules consult.
  AgreedRun() { tests.install(rig.instance()); }
  ~AgreedRun() { classify_test::FreeBlob(blob); }
  // Makes one ring per entry, so a letter in three parts is passed as three boxes. Call it once
  // per run: the destructor frees only the blob held last.
  void shape(const std::vector<Points>& rings, bool word_mark = false) {
    std::vector<Ring> r;
    for (const Points& p : rings) r.push_back(Ring{p, {}});
    blob = BoxedBlob(r);
    blob->word_flag = word_mark ? 1 : 0;
  }
  int32_t id(const char* ch) const { return rig.set.unichar_to_id(ch); }
  // Appends two records with the same id, which is what makes the choice an agreed one. The second
  // is one worse on both scales: 20 and -5 are followed by 21 and -6. It also serves as the
  // witness that a rule changed nothing behind the head.
  void choice(const char* ch, float rating, float certainty) {
    list.append_element(new BLOB_CHOICE(id(ch), 0, 0, 0, 0, rating, certainty, 0));
    list.append_element(new BLOB_CHOICE(id(ch), 0, 0, 0, 0, rating + 1, certainty - 1, 0));
  }
  // Needs shape() and choice() first, since the head is dereferenced at once. The id is handed
  // over by address next to the record, so the rules can change both.
  void run() {
    BLOB_CHOICE* head = static_cast<BLOB_CHOICE*>(list.first());
    id1 = head->unichar_id;
    apply_agreed_choice_rules(&rig.recogniser, &rig.instance(), blob, &id1, head, &list);
  }
  std::string first() const { return rig.set.id_to_unichar(Records(&list)[0]->unichar_id); }
  const BLOB_CHOICE* rec() const { return Records(&list)[0]; }
};

// One rule case: the blob, the agreed first choice, the scripted verdicts and the settings,
// followed by the character, rating and certainty expected in the head afterwards.
struct Row {
  const char* name;
  std::vector<Points> rings;
  bool word_mark;
  Choice choice;
  std::vector<std::pair<int, int>> answers;  // shape test number, code
  int image_type;
  uint8_t chop_piece;
  int mode;
  const char* result;
  float rating, certainty;
};

// A slanted bar (no vertical edge step) from (l, b) to (r, t).
Points Slant(int l, int b, int r, int t, int stroke) { return {{l, b}, {l + stroke, b}, {r, t}, {r - stroke, t}}; }

// Each row isolates one rule or one condition that switches it off, so neighbouring rows often
// differ in a single field. The two less-than rows, for example, share blob and choice, and mode 2
// alone keeps the character from becoming a parenthesis.
TEST(AgreedChoiceRules, RuleTable) {
  // A confirmed M with its top at 205 gains 7 in rating and 1.5 in certainty: 20 and -5 become 13
  // and -3.5. From 5 and -1 the same step would reach -2 and 0.5, so both stop at 0. With the top
  // at 240 the gain is only 3 and 0.5. The stop at zero belongs to that rule: the eight read as
  // zero goes from 5 down to -5.
  const Row rows[] = {
      {"M confirmed, low top", {Box(0, 64, 150, 205)}, false, {"M", 20, -5}, {{129, 'M'}}, 0, 0, 0, "M", 13, -3.5f},
      {"M confirmed, clamped", {Box(0, 64, 150, 205)}, false, {"M", 5, -1}, {{129, 'M'}}, 0, 0, 0, "M", 0, 0},
      {"M confirmed, top 240", {Box(0, 64, 150, 240)}, false, {"M", 20, -5}, {{129, 'M'}}, 0, 0, 0, "M", 17, -4.5f},
      {"M unconfirmed", {Box(0, 64, 150, 205)}, false, {"M", 20, -5}, {}, 0, 0, 0, "M", 20, -5},
      {"backslash short", {Slant(0, 61, 44, 180, 20)}, false, {"\\", 10, -3}, {}, 0, 0, 0, "i", 15, -4},
      {"backslash chopped", {Slant(0, 61, 44, 180, 20)}, false, {"\\", 10, -3}, {}, 0, 1, 0, "i", 18, -4.5f},
      {"slash tall", {Box(0, 81, 39, 230)}, false, {"/", 10, -3}, {}, 0, 0, 0, "l", 10, -3},
      {"less-than tall", {Box(0, 64, 39, 213)}, false, {"<", 10, -2}, {}, 0, 0, 0, "(", 10, -2},
      {"less-than in mode 2", {Box(0, 64, 39, 213)}, false, {"<", 10, -2}, {}, 0, 0, 2, "<", 10, -2},
      {"greater-than in mode 2", {Box(0, 64, 39, 213)}, false, {">", 10, -2}, {}, 0, 0, 2, ")", 10, -2},
      {"one read as seven", {Box(0, 64, 20, 190)}, false, {"1", 10, -4}, {{97, '7'}}, 0, 0, 0, "7", 10, -4},
      {"one with a word mark", {Box(0, 64, 20, 190)}, true, {"1", 10, -4}, {{97, '7'}}, 0, 0, 0, "i", 5, -3},
      {"one without verdict", {Box(0, 64, 20, 250)}, false, {"1", 10, -4}, {}, 0, 0, 0, "1", 15, -5},
      {"one on the baseline far off", {Box(0, 10, 20, 150)}, false, {"1", 10, -4}, {}, 0, 0, 0, "1", 20, -6},
      {"one with a t verdict", {Box(0, 64, 20, 190)}, false, {"1", 10, -4}, {{145, 't'}}, 0, 0, 0, "t", 10, -4},
      {"eight read as zero", {Box(0, 64, 59, 213)}, false, {"8", 5, -7}, {{234, '0'}}, 1, 0, 0, "0", -5, -5},
      {"eight on another image", {Box(0, 64, 59, 213)}, false, {"8", 5, -7}, {{234, '0'}}, 0, 0, 0, "8", 5, -7},
      {"plain T becomes t", {Box(0, 64, 59, 200)}, false, {"T", 10, -3}, {}, 0, 0, 0, "t", 10, -3},
      {"T on image type 1", {Box(0, 64, 59, 200)}, false, {"T", 10, -3}, {}, 1, 0, 0, "T", 10, -3},
      {"d in three parts too wide", {Box(0, 64, 100, 200), Box(250, 64, 300, 200), Box(500, 64, 599, 200)},
       false, {"d", 10, -3}, {}, 0, 0, 0, "d", 10, -3},
      {"d in three parts with a gap", {Box(0, 64, 40, 200), Box(80, 64, 120, 200), Box(121, 64, 160, 200)},
       false, {"d", 10, -3}, {}, 0, 0, 0, "d", 20, -5},
      {"d in two parts apart", {Box(0, 64, 40, 200), Box(80, 64, 120, 200)}, false, {"d", 10, -3}, {}, 0, 0, 0,
       "d", 20, -5},
      {"W with a straight right side", {Box(0, 64, 199, 163)}, false, {"W", 30, -5}, {{130, -1}}, 0, 0, 0, "W",
       40, -7},
      {"W read as h", {Box(0, 64, 99, 230)}, false, {"W", 50, -7}, {{65, 'h'}}, 0, 0, 0, "h", 25, -3.5f},
      {"H stem and short arm", {Box(0, 64, 20, 256), Box(60, 70, 100, 190)}, false, {"H", 30, -5}, {}, 1, 0, 0,
       "H", 40, -7},
      {"H stems on another image", {Box(0, 64, 20, 256), Box(60, 70, 100, 190)}, false, {"H", 30, -5}, {}, 0, 0,
       0, "H", 30, -5},
      {"x read as l", {Box(0, 64, 30, 200)}, false, {"x", 20, -4}, {{56, 'l'}}, 0, 0, 0, "l", 15, -3},
      {"x confirmed", {Box(0, 64, 30, 200)}, false, {"x", 20, -4}, {{56, 'x'}}, 0, 0, 0, "x", 20, -4},
      {"dash standing up", {Box(0, 64, 20, 120)}, false, {"-", 2, -1}, {}, 0, 0, 0, "-", 8, -1},
      {"e flat as a dash", {Box(0, 100, 199, 130)}, false, {"e", 20, -6}, {}, 0, 0, 0, "-", 10, -3},
      {"v read as y", {Box(0, 30, 60, 192)}, false, {"v", 20, -4}, {{243, 'y'}}, 0, 0, 0, "y", 20, -4},
      {"v read as Y", {Box(0, 64, 60, 256)}, false, {"v", 20, -4}, {{243, 'y'}}, 0, 0, 0, "Y", 20, -4},
      {"i too thin", {Box(0, 64, 10, 192)}, false, {"i", 20, -3}, {}, 0, 0, 0, "l", 20, -3},
      {"r with a dot", {Box(0, 64, 20, 180), Box(0, 200, 20, 230)}, false, {"r", 20, -5}, {}, 0, 0, 0, "i", 20,
       -5},
  };
  for (const Row& row : rows) {
    // A new run for each row keeps verdicts, image type, chop flag and mode of one row from
    // reaching the next.
    AgreedRun run;
    run.shape(row.rings, row.word_mark);
    run.choice(row.choice.ch, row.choice.rating, row.choice.certainty);
    for (const auto& a : row.answers) run.tests.answers[a.first] = a.second;
    run.rig.instance().recognition_image_type = row.image_type;
    run.rig.instance().chop_piece_flag = row.chop_piece;
    run.rig.instance().recognition_mode = row.mode;
    run.run();
    // One side is a std::string, so this compares text and not pointers. The row name is printed
    // on failure because all rows share these lines.
    EXPECT_EQ(row.result, run.first()) << row.name;
    EXPECT_FLOAT_EQ(row.rating, run.rec()->rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty, run.rec()->certainty) << row.name;
    // Only the head is touched.
    EXPECT_EQ(run.id(row.choice.ch), Records(&run.list)[1]->unichar_id) << row.name;
  }
}

TEST(AgreedChoiceRules, TinyBlobsAndTheRawIdSwitch) {
  // The transform is declared outside the loop because each run keeps only a pointer to it. The
  // box used below is 110 units high, and 110 divided by 110/6 gives the 6 pixels.
  NORM_TRANSFORM transform(nullptr, nullptr, 0.0f, 110.0f / 6.0f);  // H = 110 is 6 pixels
  // With the raw id rules on, a tiny e is penalised from 2 and -1 to 10 and -3; with them off it
  // stays as it was. The dash escapes that penalty, and its 8 is the same result as for the
  // upright dash in the rule table.
  struct Case {
    const char* ch;
    bool raw;
    float rating, certainty;
  } cases[] = {
      {"e", true, 10, -3},
      {"e", false, 2, -1},
      {"-", true, 8, -1},  // kept, and the later dash rule still runs
  };
  for (const Case& c : cases) {
    AgreedRun run;
    run.rig.recogniser.current_transform = &transform;
    run.rig.instance().raw_id_rules = c.raw;
    run.shape({Box(0, 64, 20, 173)});
    run.choice(c.ch, 2, -1);
    run.run();
    EXPECT_EQ(c.ch, run.first());
    EXPECT_FLOAT_EQ(c.rating, run.rec()->rating) << c.ch << c.raw;
    EXPECT_FLOAT_EQ(c.certainty, run.rec()->certainty) << c.ch << c.raw;
  }
}

TEST(AgreedChoiceRules, AbsentCharactersAreNeverWritten) {
  AgreedRun run;
  run.shape({Box(0, 64, 39, 213)});
  run.choice("<", 10, -2);
  // Blob and choice are those of the tall less-than row, which turns into a left parenthesis. With
  // -1 as the id of the replacement, the head has to keep its own character instead of receiving
  // an invalid id.
  run.rig.instance().char_ids.left_paren = -1;
  run.run();
  EXPECT_EQ("<", run.first());
}

TEST(AgreedChoiceRules, WidestEmptyRun) {
  // The run is the distance between facing edges: boxes ending at 10 and starting at 20 give 20 -
  // 10 = 10. A bar from 14 to 16 splits that gap into two runs of 4, so 4 is the widest. The
  // result is -1 when no run is closed by ink on its right.
  struct Case {
    std::vector<Points> rings;
    int32_t left, width, run;
  } cases[] = {
      {{Box(0, 0, 10, 5), Box(20, 0, 30, 5)}, 0, 31, 10},
      {{Box(0, 0, 10, 5), Box(14, 0, 16, 5), Box(20, 0, 30, 5)}, 0, 31, 4},
      {{Box(0, 0, 10, 5)}, 0, 31, -1},  // the run still open at the end is not counted
      {{Box(0, 0, 10, 5)}, 0, 0, -1},
      {{Box(0, 0, 10, 5), Box(900, 0, 950, 5)}, 0, 951, -1},  // columns beyond the table are ignored
  };
  for (const Case& c : cases) {
    std::vector<Ring> r;
    for (const Points& p : c.rings) r.push_back(Ring{p, {}});
    CHOP_BLOB* blob = BoxedBlob(r);
    EXPECT_EQ(c.run, widest_empty_run(blob, c.left, c.width));
    classify_test::FreeBlob(blob);
  }
  EXPECT_EQ(-1, widest_empty_run(nullptr, 0, 10));
}

TEST(AgreedChoiceRules, TheEntryRunsThemForAgreedChoices) {
  EXPECT_EQ(&agreed_choice_rules_stage, decision_stages().agreed_choice_rules);
  Rig rig;
  ScriptedShapeTests tests;
  tests.install(rig.instance());
  // Same blob, verdict and choice as the first row of the rule table, so the head must again end
  // at 13 and -3.5, this time through the public entry.
  tests.answers[129] = 'M';
  CHOP_BLOB* blob = BoxedBlob({Ring{Box(0, 64, 150, 205), {}}});
  // Two answers with one id make the choice agreed. The second one, 21 and -6, has to come out
  // with its rating unchanged.
  rig.answer = {{rig.id("M"), 20, -5}, {rig.id("M"), 21, -6}};
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, classify_blob_choices(&rig.recogniser, &rig.instance(), nullptr, blob, nullptr, &list));
  ASSERT_EQ(2u, Records(list).size());
  EXPECT_EQ(13.0f, Records(list)[0]->rating);
  EXPECT_EQ(-3.5f, Records(list)[0]->certainty);
  EXPECT_EQ(21.0f, Records(list)[1]->rating);
  // The list was created by the entry and belongs to the caller, as does the blob.
  delete list;
  classify_test::FreeBlob(blob);
}

TEST(AgreedChoiceRules, RawIdsAgreeWithTheRoleTable) {
  std::vector<std::string> chars = decision_test::CharsetOrder();
  std::map<std::string, std::set<int>> uses;
  const char* path = getenv("RAW_ID_USES");
  // If the file cannot be opened, the loop reads nothing and the comparisons below fail against
  // empty sets, so a missing table does not pass unnoticed.
  std::ifstream in(path ? path : "raw_id_uses.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The first column is the name of the use and the second its ids, separated by blanks. Without
    // a second tab, tab2 is npos and the length becomes very large, which substr cuts to the rest
    // of the line.
    size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    std::istringstream ids(line.substr(tab + 1, tab2 - tab - 1));
    for (int id; ids >> id;) uses[line.substr(0, tab)].insert(id);
  }
  using namespace raw_ids;
  // Comparing as sets ignores order and repetition; the loop over the keepers then checks the
  // order, position by position.
  EXPECT_EQ(std::set<int>(std::begin(kTinyKeepers), std::end(kTinyKeepers)),
            uses["tiny single-outline keepers of the agreed-choice rules"]);
  const char* keepers[] = {"-", "=", "|", ".", "`", ";", "^", "~", "!", "'", "l"};
  // A raw id is used directly as an index into the character set order, so inserting a character
  // there shifts every id behind it and shows up here.
  for (int k = 0; k < 11; ++k) EXPECT_EQ(keepers[k], chars[static_cast<size_t>(kTinyKeepers[k])]);
  EXPECT_EQ(std::set<int>({kFieldBlank}), uses["field-data rule for a blank first choice"]);
  EXPECT_EQ(" ", chars[static_cast<size_t>(kFieldBlank)]);
}

}  // namespace
