#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/decision_stages.h"
#include "wordrec/digit_zone_rules.h"

namespace unit_DigitZoneRulesTest {

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Records;
using decision_test::Rig;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

struct Choice {
  const char* ch;
  float rating, certainty;
};

// Runs the digit-zone rules on a blob and a scripted choice list.
struct ZoneRun {
  Rig rig;
  ScriptedShapeTests tests;
  CHOP_BLOB* blob = nullptr;
  BLOB_CHOICE_LIST list;
  int32_t ids[5] = {};
  CHOICE_SLOTS slots;

  ZoneRun() {
    tests.install(rig.instance());
    rig.instance().digit_filter = 1;
  }
  ~ZoneRun() { classify_test::FreeBlob(blob); }
  void shape(const std::vector<Points>& rings) {
    std::vector<Ring> r;
    for (const Points& p : rings) r.push_back(Ring{p, {}});
    blob = BoxedBlob(r);
  }
  int32_t id(const char* ch) const { return rig.set.unichar_to_id(ch); }
  void choices(const std::vector<Choice>& rows) {
    for (const Choice& c : rows) list.append_element(new BLOB_CHOICE(id(c.ch), 0, 0, 0, 0, c.rating, c.certainty, 0));
  }
  void run() {
    fill_choice_slots(&list, ids, &slots);
    digit_filter_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
  }
  std::string text() const {
    std::string out;
    for (const BLOB_CHOICE* e : Records(&list)) out += rig.set.id_to_unichar(e->unichar_id), out += ' ';
    return out;
  }
  const BLOB_CHOICE* rec(int k) const { return Records(&list)[static_cast<size_t>(k - 1)]; }
};

struct Row {
  const char* name;
  std::vector<Points> rings;
  std::vector<Choice> choices;
  std::vector<std::pair<int, int>> answers;  // shape test number, code
  int image_type;
  const char* result;  // the list's ids, each followed by a space
  float rating1, certainty1;
};

TEST(DigitZoneRules, RuleTable) {
  const Row rows[] = {
      {"colon of two flat bars", {Box(0, 64, 40, 70), Box(0, 120, 40, 126)},
       {{":", 5, -3}, {"=", 6, -4}, {"a", 7, -5}}, {}, 0, "= : a ", 5, -3},
      {"colon of two flat bars, no second", {Box(0, 64, 40, 70), Box(0, 120, 40, 126)},
       {{":", 5, -3}, {"a", 6, -4}, {"b", 7, -5}}, {}, 0, "= a b ", 5, -3},
      {"colon of three outlines", {Box(0, 64, 40, 70), Box(0, 120, 40, 126), Box(0, 150, 40, 156)},
       {{":", 5, -3}, {"=", 6, -4}}, {}, 0, ": = ", 5, -3},
      {"dot below a stroke", {Box(0, 64, 10, 74), Box(0, 90, 10, 200)}, {{":", 5, -3}, {"!", 6, -4}}, {}, 0,
       "! : ", 5, -3},
      {"dot below a short stroke", {Box(0, 64, 10, 74), Box(0, 90, 10, 120)}, {{":", 5, -3}, {"!", 6, -4}}, {},
       0, ": ! ", 5, -3},
      {"flat equals sign", {Box(0, 64, 39, 83)}, {{"=", 5, -3}, {"a", 6, -4}, {"-", 7, -5}}, {}, 0, "- a = ", 5,
       -3},
      {"thin equals sign stays", {Box(0, 64, 39, 73)}, {{"=", 5, -3}, {"-", 6, -4}}, {}, 0, "= - ", 5, -3},
      {"one read as seven", {Box(0, 64, 30, 200)}, {{"1", 5, -2}, {"7", 6, -4}, {"a", 7, -5}}, {{97, '7'}}, 0,
       "7 1 a ", 5, -2},
      {"one stays without the seven test", {Box(0, 64, 30, 200)}, {{"1", 5, -2}, {"7", 6, -4}}, {}, 0, "1 7 ", 5,
       -2},
      {"eight with a zero verdict", {Box(0, 64, 99, 256), Box(20, 170, 80, 240), Box(20, 80, 80, 150)},
       {{"8", 5, -4}, {"B", 6, -5}, {"a", 7, -6}, {"0", 8, -7}}, {{131, '0'}}, 1, "0 8 B a ", 5, -4},
      {"eight on another image", {Box(0, 64, 99, 256), Box(20, 170, 80, 240), Box(20, 80, 80, 150)},
       {{"8", 5, -4}, {"B", 6, -5}, {"a", 7, -6}, {"0", 8, -7}}, {{131, '0'}}, 0, "8 B a 0 ", 5, -4},
      {"backslash over x", {Box(0, 64, 60, 200)}, {{"\\", 5, -3}, {"x", 6, -4}, {"y", 7, -5}, {"z", 8, -6}}, {},
       0, "\\ 1 x y ", 5, -3},
      {"backslash read as one", {Box(0, 64, 60, 200)}, {{"\\", 5, -3}, {"x", 6, -4}}, {{56, '1'}}, 0, "1 \\ ", 5,
       -3},
      {"i with a one verdict", {Box(0, 64, 20, 193)}, {{"i", 5, -3}, {"x", 6, -4}, {"l", 7, -5}, {"y", 8, -6}},
       {{150, '1'}}, 0, "1 i x y ", 5, -3},
      {"i without l in the list", {Box(0, 64, 20, 193)}, {{"i", 5, -3}, {"x", 6, -4}, {"y", 7, -5}},
       {{150, '1'}}, 0, "1 i x ", 5, -3},
      {"A left alone", {Box(0, 64, 100, 256)}, {{"A", 30, -5}, {"4", 31, -6}}, {}, 0, "A 4 ", 30, -5},
      {"flat blob read as a dash", {Box(0, 64, 99, 100)}, {{"a", 30, -7}, {"-", 31, -8}},
       {{238, 3700}, {239, 274}}, 0, "- a ", 15,
       -3.5f},
      {"tilde flat enough", {Box(0, 64, 99, 100)}, {{"~", 5, -2}, {"-", 6, -3}}, {}, 0, "- ~ ", 5, -2},
      {"tilde too round", {Box(0, 64, 40, 100)}, {{"~", 5, -2}, {"-", 6, -3}}, {}, 0, "~ - ", 5, -2},
      {"four with a tall hole", {Box(0, 64, 99, 256), Box(30, 100, 70, 230)}, {{"4", 50, -8}, {"9", 51, -9}}, {},
       0, "0 4 ", 50, -8},
      {"four with a short hole", {Box(0, 64, 99, 256), Box(30, 150, 70, 230)}, {{"4", 50, -8}, {"9", 51, -9}},
       {}, 0, "4 9 ", 50, -8},
      {"slash over l", {Box(0, 64, 20, 256)}, {{"/", 5, -3}, {"l", 6, -4}, {"1", 7, -5}}, {}, 0, "l 1 / ", 5,
       -3},
      {"slash over l, no third", {Box(0, 64, 20, 256)}, {{"/", 5, -3}, {"l", 6, -4}, {"a", 7, -5}}, {}, 0,
       "l / a ", 5, -3},
  };
  // Swaps and takes exchange ids only: the records keep their scores.
  for (const Row& row : rows) {
    ZoneRun run;
    run.shape(row.rings);
    run.choices(row.choices);
    for (const auto& a : row.answers) run.tests.answers[a.first] = a.second;
    run.rig.instance().recognition_image_type = row.image_type;
    run.run();
    EXPECT_EQ(row.result, run.text()) << row.name;
    EXPECT_FLOAT_EQ(row.rating1, run.rec(1)->rating) << row.name;
    EXPECT_FLOAT_EQ(row.certainty1, run.rec(1)->certainty) << row.name;
  }
}

TEST(DigitZoneRules, PushDownAllAndTheEntry) {
  BLOB_CHOICE_LIST list;
  list.append_element(new BLOB_CHOICE(1, 0, 0, 0, 0, 3, -1, 0));
  list.append_element(new BLOB_CHOICE(2, 0, 0, 0, 0, 4, -2, 0));
  push_down_all(&list, 2);
  EXPECT_EQ(-3.0f, Records(&list)[0]->certainty);
  EXPECT_EQ(18.0f, Records(&list)[0]->rating);
  EXPECT_EQ(24.0f, Records(&list)[1]->rating);
  BLOB_CHOICE_LIST empty;
  push_down_all(&empty, 2);
  push_down_all(nullptr, 2);
  EXPECT_EQ(&digit_filter_rules_stage, decision_stages().digit_filter_rules);
}

}  // namespace

}  // namespace unit_DigitZoneRulesTest
