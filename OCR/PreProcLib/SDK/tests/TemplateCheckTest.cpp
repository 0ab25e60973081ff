/*
 * Runs the template check stage on one blob with a scripted list of choices, and checks the order,
 * ratings and certainties it leaves. A stub in the shape test table hands the stage a prepared
 * feature record for the blob, and each test loads class templates at a chosen angle to it, so the
 * agreement of blob and class is a number the test picks. The last test compares the height
 * classes and the raw id constants with a role table read from a file.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/class_tables.h"
#include "decision_test_support.h"
#include "wordrec/profile_features.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/template_check.h"

namespace unit_TemplateCheckTest {

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Ids;
using decision_test::Records;
using decision_test::Rig;
using decision_test::Choice;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// Global because the stub is a plain function with no state of its own; `CheckRun` resets it for
// each test.
BLOB_PROFILE_FEATURES g_blob_record;

int ScriptedRecord(const SHAPE_TEST_ARGS* args) {
  if (args->out) memcpy(args->out, &g_blob_record, sizeof g_blob_record);
  return 0;
}

// A unit direction along the first axis turned by `cosine` towards the second.
void Direction(BLOB_PROFILE_FEATURES* r, double cosine) {
  // The vector has length 1 for a cosine within -1..1. Its dot product with the blob's (1, 0, ...)
  // is the cosine itself: 0.95 gives (0.95, 0.312).
  memset(r->distance_unit, 0, sizeof r->distance_unit);
  r->distance_unit[0] = static_cast<float>(cosine);
  r->distance_unit[1] = static_cast<float>(sqrt(1 - cosine * cosine));
}

struct CheckRun : decision_test::StageRun {
  CheckRun() {
    tests.table.tests[223] = ScriptedRecord;
    memset(&g_blob_record, 0, sizeof g_blob_record);
    // With the blob on the first axis, the cosine given to a template is directly its agreement
    // with the blob.
    Direction(&g_blob_record, 1.0);
    EXPECT_EQ(1, sdk_class_table_alloc(&rig.engine.engine.class_tables.en, kClassTableCountEn));
  }
  // Marks the class as loaded and returns its table entry viewed as a feature record, for the test
  // to fill in. It writes into the class table, so it must not be called once the table has been
  // freed.
  BLOB_PROFILE_FEATURES* templ(const char* ch) {
    int32_t k = id(ch);
    rig.engine.engine.class_tables.en.loaded[k] = 1;
    return reinterpret_cast<BLOB_PROFILE_FEATURES*>(&rig.engine.engine.class_tables.en.classes[k]);
  }
  void run() {
    // Shape, choices and templates have to be set before this point, as the stage runs straight
    // after.
    fill();
    template_check_stage(&rig.recogniser, &rig.instance(), blob, &slots);
  }
};

TEST(TemplateCheck, AgreedFirstChoiceIsStrengthened) {
  CheckRun run;
  run.shape({Box(0, 64, 80, 192)});
  run.choices({{"a", 20, -4}, {"c", 21, -5}});
  Direction(run.templ("a"), 0.95);
  Direction(run.templ("c"), 0.5);
  run.run();
  EXPECT_EQ("ac", run.text());
  // Records count from 1. The certainty gains 5 x (0.95 - 0.75) = 1, from -4 to -3, and the rating
  // halves.
  EXPECT_NEAR(-3.0, run.rec(1)->certainty, 1e-5);
  EXPECT_NEAR(10.0, run.rec(1)->rating, 1e-4);
}

TEST(TemplateCheck, NoTemplatesChangeNothing) {
  CheckRun run;
  // Undoes the constructor's allocation, so the stage meets a class table without entries.
  sdk_class_table_free(&run.rig.engine.engine.class_tables.en);
  run.shape({Box(0, 64, 80, 192)});
  run.choices({{"a", 20, -4}, {"c", 21, -5}});
  run.run();
  EXPECT_EQ("ac", run.text());
  EXPECT_EQ(20.0f, run.rec(1)->rating);
}

TEST(TemplateCheck, LaterRecordsOfAnotherHeightClassAreSkipped) {
  CheckRun run;
  run.shape({Box(0, 64, 80, 192)});  // x-height blob
  run.choices({{"a", 20, -4}, {"b", 20.5f, -4.2f}});
  Direction(run.templ("a"), 0.8);
  Direction(run.templ("b"), 1.0);  // tall: never taken
  run.run();
  EXPECT_EQ("ab", run.text());
  EXPECT_NEAR(-3.75, run.rec(1)->certainty, 1e-5);  // 5 x (0.8 - 0.75)
}

TEST(TemplateCheck, ClearAgreementOnAnotherCharacterMovesItToTheHead) {
  CheckRun run;
  run.shape({Box(0, 64, 80, 192)});
  run.choices({{"a", 20, -4}, {"c", 20.5f, -4.5f}, {"u", 21, -5}});
  BLOB_PROFILE_FEATURES* a = run.templ("a");
  Direction(a, 0.5);
  // The blob's own means are zero from the constructor, so "a" disagrees in its means as well as
  // in direction.
  for (float& m : a->distance_mean) m = 1.0f;  // far from the blob's means
  Direction(run.templ("c"), 0.99);
  Direction(run.templ("u"), 0.3);
  run.run();
  // "c" moves to the head and the other two keep their order.
  EXPECT_EQ("cau", run.text());  // still a permutation
}

TEST(TemplateCheck, NineOverGHangingLowSwapsBeforeAnyTemplate) {
  CheckRun run;
  // The box reaches 64 units below the baseline at 64. No template is loaded in this test, so the
  // swap cannot depend on one.
  run.shape({Box(0, 0, 60, 150)});
  run.choices({{"9", 20, -4}, {"g", 20.5f, -4.2f}});
  run.run();
  EXPECT_EQ("g9", run.text());
  EXPECT_EQ(run.id("g"), run.ids[1]);  // the caller's copies follow
  EXPECT_EQ(run.id("9"), run.ids[2]);
}

TEST(TemplateCheck, RepeatedCapitalIBelowTheCapLineIsPenalised) {
  CheckRun run;
  run.shape({Box(0, 64, 20, 190)});
  run.choices({{"I", 2, -1}, {"I", 3, -2}});
  Direction(run.templ("I"), 1.0);
  run.run();
  // Despite full agreement with its template, the first "I" gets worse: the rating rises by 15 and
  // the certainty falls by 5.
  EXPECT_EQ(17.0f, run.rec(1)->rating);
  EXPECT_EQ(-6.0f, run.rec(1)->certainty);
}

TEST(TemplateCheck, RawIdSwitchTurnsItOff) {
  CheckRun run;
  run.rig.instance().raw_id_rules = false;
  run.shape({Box(0, 64, 80, 192)});
  run.choices({{"a", 20, -4}, {"c", 21, -5}});
  Direction(run.templ("a"), 0.95);
  run.run();
  // With the switch on, the same blob, first choice and agreement halve this rating to 10.
  EXPECT_EQ(20.0f, run.rec(1)->rating);
}

TEST(TemplateCheck, HeightClassesAgreeWithTheRoleTable) {
  std::vector<std::string> chars = decision_test::CharsetOrder();
  ASSERT_GE(chars.size(), 108u);
  std::map<std::string, std::set<int>> uses;
  const char* path = getenv("RAW_ID_USES");
  // If the table cannot be opened, `uses` stays empty and the checks below fail instead of passing
  // unseen.
  std::ifstream in(path ? path : "raw_id_uses.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // A line holds a name, a tab, ids parted by spaces, and perhaps another tab with more text.
    // Without a second tab, `tab2` is npos and `substr` simply reads to the end of the line.
    size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    std::istringstream ids(line.substr(tab + 1, tab2 - tab - 1));
    for (int id; ids >> id;) uses[line.substr(0, tab)].insert(id);
  }
  for (int id = 0; id < 108; ++id) {
    const int cls = template_height_class(id);
    const char* name = cls == 1 ? "height class tall" : cls == -1 ? "height class descender"
                       : cls == 0 ? "height class x-height" : "height class excluded";
    EXPECT_EQ(1u, uses[name].count(id)) << id;
  }
  // The first id past the 108 classed ones gives 156, which is none of the three height classes.
  EXPECT_EQ(156, template_height_class(108));
  using namespace raw_ids;
  EXPECT_EQ((std::set<int>{kTemplatePair[0], kTemplatePair[1]}), uses["template check pair"]);
  EXPECT_EQ((std::set<int>{kTemplateCapitalI, kTemplateRepeatLow[0], kTemplateRepeatLow[1]}),
            uses["template check repeat penalty"]);
  EXPECT_EQ((std::set<int>{kTemplateBrokenDescender}), uses["template descender with broken outlines"]);
  EXPECT_EQ((std::set<int>{kTemplateOutlineCount}), uses["template outline-count check"]);
  EXPECT_EQ((std::set<int>{kTemplateTop}), uses["template top check"]);
  EXPECT_EQ((std::set<int>{kTemplateBaseline}), uses["template baseline check"]);
  struct Pin {
    int32_t id;
    const char* ch;
  } pins[] = {{kTemplateCapitalI, "I"}, {kTemplateSkip[0], "Y"}, {kTemplateSkip[1], "O"}, {kTemplateQuote, "\""},
              {kTemplateB, "B"},        {kTemplateEight, "8"},  {kTemplateA, "A"},       {kTemplateNarrow[0], ")"},
              {kTemplateNarrow[1], "k"}, {kTemplatePair[0], "M"}, {kTemplatePair[1], "w"}, {kTemplateTop, "z"},
              {kTemplateBaseline, "R"}, {kTemplateOutlineCount, "4"}, {kTemplateBrokenDescender, "y"}};
  // Ties each constant to its character, so a shift in the character set's order shows up here.
  for (const Pin& pin : pins) EXPECT_EQ(pin.ch, chars[static_cast<size_t>(pin.id)]) << pin.id;
}

}  // namespace

}  // namespace unit_TemplateCheckTest
