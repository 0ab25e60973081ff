#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/decision_stages.h"
#include "wordrec/field_data_rules.h"

namespace unit_FieldDataRulesTest {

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

struct Row {
  const char* name;
  std::vector<Points> rings;
  std::vector<Choice> choices;  // a null character: the set's first position
  std::vector<std::pair<int, int>> answers;
  bool raw_ids;
  const char* result;  // the list's characters, each followed by a space
  std::vector<std::pair<float, float>> scores;  // (rating, certainty) per element
};

TEST(FieldDataRules, RuleTable) {
  const Row rows[] = {
      {"two small parts make a full stop", {Box(0, 64, 20, 90), Box(0, 130, 20, 156)},
       {{"a", 10, -4}, {"b", 11, -5}, {".", 12, -6}}, {}, true, ". a b ", {{5, -2}, {11, -5}, {12, -6}}},
      {"wide full stop is a dash", {Box(0, 100, 39, 111)}, {{".", 10, -3}, {"-", 11, -3.5f}}, {}, true, "- . ",
       {{5, -2}, {11, -3.5f}}},
      {"narrow full stop stays", {Box(0, 100, 19, 111)}, {{".", 10, -3}, {"-", 11, -3.5f}}, {}, true, ". - ",
       {{10, -3}, {11, -3.5f}}},
      {"round zero is O", {Box(0, 64, 99, 183)}, {{"0", 10, -5}, {"O", 11, -7}}, {}, true, "O 0 ",
       {{10, -5}, {11, -7}}},
      {"tall zero stays", {Box(0, 64, 99, 213)}, {{"0", 10, -5}, {"O", 11, -7}}, {}, true, "0 O ",
       {{10, -5}, {11, -7}}},
      {"short M", {Box(0, 64, 199, 163)}, {{"M", 10, -6}, {"N", 11, -7}}, {}, true, "M N ", {{10, -6}, {11, -7}}},
      {"wide M without a middle", {Box(0, 64, 199, 213)}, {{"M", 10, -6}, {"N", 11, -7}}, {}, true, "M N ",
       {{35, -11}, {36, -12}}},
      {"tall narrow A is I", {Box(0, 64, 49, 233)}, {{"A", 10, -6}, {"4", 11, -7}}, {}, true, "I A ",
       {{10, -6}, {11, -7}}},
      {"tall wide A is pushed down", {Box(0, 64, 229, 233)}, {{"A", 10, -6}, {"4", 11, -7}}, {}, true, "A 4 ",
       {{20, -8}, {21, -9}}},
      {"Z confirmed by its test", {Box(0, 64, 99, 163)}, {{"Z", 10, -4}, {"2", 11, -5}}, {{109, 'z'}}, true,
       "Z 2 ", {{5, -2}, {11, -5}}},
      {"Z read as seven", {Box(0, 64, 99, 163)}, {{"Z", 10, -4}, {"2", 11, -5}}, {{109, '7'}}, true, "7 Z ",
       {{5, -2}, {11, -5}}},
      {"blank read as one", {Box(0, 64, 20, 200)}, {{nullptr, 10, -6}, {"a", 11, -7}}, {{151, '1'}}, true,
       "1   ", {{5, -3}, {11, -7}}},  // an absent character pushes the last one out
      {"blank with the raw-id rules off", {Box(0, 64, 20, 200)}, {{nullptr, 10, -6}, {"a", 11, -7}},
       {{151, '1'}}, false, "  a ", {{10, -6}, {11, -7}}},
  };
  for (const Row& row : rows) {
    Rig rig;
    ScriptedShapeTests tests;
    tests.install(rig.instance());
    for (const auto& a : row.answers) tests.answers[a.first] = a.second;
    rig.instance().raw_id_rules = row.raw_ids;
    std::vector<Ring> rings;
    for (const Points& p : row.rings) rings.push_back(Ring{p, {}});
    CHOP_BLOB* blob = BoxedBlob(rings);
    BLOB_CHOICE_LIST list;
    for (const Choice& c : row.choices)
      list.append_element(new BLOB_CHOICE(c.ch ? rig.id(c.ch) : 0, 0, 0, 0, 0, c.rating, c.certainty, 0));
    int32_t ids[5];
    CHOICE_SLOTS slots;
    fill_choice_slots(&list, ids, &slots);
    field_data_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
    std::string text;
    for (const BLOB_CHOICE* e : Records(&list)) text += rig.set.id_to_unichar(e->unichar_id), text += ' ';
    EXPECT_EQ(row.result, text) << row.name;
    for (size_t k = 0; k < row.scores.size() && k < Records(&list).size(); ++k) {
      EXPECT_FLOAT_EQ(row.scores[k].first, Records(&list)[k]->rating) << row.name << " " << k;
      EXPECT_FLOAT_EQ(row.scores[k].second, Records(&list)[k]->certainty) << row.name << " " << k;
    }
    classify_test::FreeBlob(blob);
  }
}

TEST(FieldDataRules, TheEntryRunsThemInFieldMode) {
  EXPECT_EQ(&field_data_rules_stage, decision_stages().field_data_rules);
  Rig rig;
  ScriptedShapeTests tests;
  tests.install(rig.instance());
  rig.instance().recognition_mode = 3;
  CHOP_BLOB* blob = BoxedBlob({Ring{Box(0, 64, 49, 233), {}}});
  rig.answer = {{rig.id("A"), 10, -6}, {rig.id("4"), 11, -7}};
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, classify_blob_choices(&rig.recogniser, &rig.instance(), nullptr, blob, nullptr, &list));
  EXPECT_EQ(rig.id("I"), Records(list)[0]->unichar_id);
  delete list;
  classify_test::FreeBlob(blob);
}

}  // namespace

}  // namespace unit_FieldDataRulesTest
