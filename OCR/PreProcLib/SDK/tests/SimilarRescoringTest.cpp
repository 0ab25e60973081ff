/*
 * Drives the rescoring of similar characters on a hand-made choice list and checks the order,
 * certainty and rating that come out. A test builds a JaRun, sets template scores, similar lists
 * or the script class on it, and only then calls run(), which builds the blob, the list and the
 * rule frame and does the rescoring. Ids() and rec() then read the list as the rescoring left it.
 * The feature vector is static, so it is shared between JaRun objects and reset by the
 * constructor.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "Engine/class_tables.h"
#include "decision_test_support.h"
#include "wordrec/agreed_raw_ids.h"
#include "wordrec/profile_features.h"
#include "wordrec/shape_rules.h"
#include "wordrec/similar_rescoring.h"

namespace unit_SimilarRescoringTest {

namespace {

using classify_test::Ring;
using decision_test::BoxedBlob;
using decision_test::Records;
using decision_test::Rig;
using decision_test::ScriptedShapeTests;
using Points = std::vector<std::pair<int, int>>;

// Corners run counter-clockwise from the bottom left, with y pointing up.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// A Japanese-sized set (English first, then filler names), templates for
// every id, and a feature test that writes a fixed vector.
struct JaRun {
  Rig rig;
  ScriptedShapeTests tests;
  std::vector<CLASS_RECORD> templates;
  // One flag per id, zero at first; score() sets it together with the template.
  std::vector<uint8_t> present;
  std::vector<SHORT_VALUE_LIST> similar;
  SIMILAR_CHAR_TABLES tables;
  CHOP_BLOB* blob = nullptr;
  BLOB_CHOICE_LIST list;
  int32_t ids[5] = {};
  CHOICE_SLOTS slots;
  // Static because the scripted test is a lambda without captures and can reach no instance
  // member.
  static CLASS_RECORD features;

  explicit JaRun(int count = 4000) : templates(static_cast<size_t>(count)), present(count, 0), similar(count) {
    for (int i = rig.set.slot_count; i < count; ++i) rig.set.unichar_insert(("j" + std::to_string(i)).c_str());
    memset(templates.data(), 0, templates.size() * sizeof(CLASS_RECORD));
    memset(similar.data(), 0, similar.size() * sizeof(SHORT_VALUE_LIST));
    memset(&features, 0, sizeof features);
    features.vector_c[0] = 1;
    tests.table.tests[223] = [](const SHAPE_TEST_ARGS* a) {
      if (a->out) memcpy(a->out, &features, sizeof features);
      return 0;
    };
    tests.install(rig.instance());
    rig.instance().script_class = 1;
    // The tables borrow the vectors' storage, so the vectors must not be resized after this point.
    tables.templates = templates.data();
    tables.present = present.data();
    tables.similar = similar.data();
    tables.count = count;
  }
  ~JaRun() { classify_test::FreeBlob(blob); }
  // A template scoring v against the features.
  void score(int32_t id, float v) {
    // The index is not checked: id must be below the count given to the constructor.
    present[static_cast<size_t>(id)] = 1;
    templates[static_cast<size_t>(id)].vector_c[0] = v;
  }
  // Call it once per object: a second call would overwrite the blob pointer that the destructor
  // frees and append to the same list.
  void run(const Points& box, const std::vector<std::pair<int32_t, std::pair<float, float>>>& choices) {
    blob = BoxedBlob({Ring{box, {}}});
    for (const auto& c : choices)
      list.append_element(new BLOB_CHOICE(c.first, 0, 0, 0, 0, c.second.first, c.second.second, 0));
    fill_choice_slots(&list, ids, &slots);
    SHAPE_RULE_FRAME frame = {};
    frame.recogniser = &rig.recogniser;
    frame.instance = &rig.instance();
    frame.blob = blob;
    frame.first = blob->first_outline;
    frame.slots = &slots;
    frame.ids = &rig.instance().char_ids;
    // A failed ASSERT leaves only run(), before the rescoring; the calling test carries on with
    // its own checks.
    ASSERT_EQ(RULE_NEXT, shape_rule_prologue(&frame));
    similar_char_rescoring_with(&frame, tables);
  }
  std::vector<int32_t> Ids() const { return decision_test::Ids(&list); }
  const BLOB_CHOICE* rec(size_t k) const { return Records(&list)[k]; }
};
CLASS_RECORD JaRun::features;

TEST(SimilarRescoring, MarginPromotion) {
  JaRun run;
  run.score(1, 0.5f);
  run.score(2, 1.0f);
  run.run(Box(0, 64, 50, 192), {{1, {30, -6}}, {2, {31, -7}}});
  // best 1.0 second, s0 0.5: the second moves up; k = 4 and d = 0.5.
  EXPECT_EQ((std::vector<int32_t>{2, 1}), run.Ids());
  EXPECT_FLOAT_EQ(0.0f, run.rec(0)->certainty);
  EXPECT_FLOAT_EQ(5.0f, run.rec(0)->rating);
}

TEST(SimilarRescoring, WeakScoresPushTheListDown) {
  JaRun run;
  run.score(1, 0.5f);
  run.score(2, 0.3f);
  run.run(Box(0, 64, 50, 192), {{1, {30, -6}}, {2, {31, -7}}});
  EXPECT_EQ((std::vector<int32_t>{1, 2}), run.Ids());
  // Both certainties fall by the same 1.5 (-6 to -7.5, -7 to -8.5), so the order holds.
  EXPECT_FLOAT_EQ(-7.5f, run.rec(0)->certainty);
  EXPECT_FLOAT_EQ(-8.5f, run.rec(1)->certainty);
}

TEST(SimilarRescoring, SimilarCharacterWinsTheWholeList) {
  JaRun run;
  run.score(1, 0.5f);
  run.score(5, 1.0f);
  // Id 5 is not among the choices; it can come in only through the similar list of id 1, the first
  // choice.
  run.similar[1].values[0] = 5;
  run.similar[1].count = 1;
  run.run(Box(0, 64, 50, 192), {{1, {30, -6}}, {2, {31, -7}}});
  // Found outside the list: its position is the list's length, so every id moves.
  EXPECT_EQ((std::vector<int32_t>{5, 1}), run.Ids());
}

TEST(SimilarRescoring, PositionGroup) {
  using namespace raw_ids;
  struct Case {
    // No template is scored here, so the box alone separates the cases: tops 190 and 192 on the
    // same bottom 64 already give different ids.
    Points box;
    int32_t expect;
  } cases[] = {{Box(0, 64, 50, 190), kJaGroupA[0]}, {Box(0, 64, 50, 192), kJaGroupA[1]},
               {Box(0, 100, 50, 284), kJaGroupA[2]}};
  for (const Case& c : cases) {
    JaRun run;
    run.run(c.box, {{kJaGroupA[0], {10, -3}}, {kJaGroupA[1], {11, -4}}});
    EXPECT_EQ(c.expect, run.Ids()[0]);
    // The first record keeps -3 even where its id changes, including the third case, whose
    // expected id was never in the list.
    EXPECT_FLOAT_EQ(-3.0f, run.rec(0)->certainty);
  }
}

TEST(SimilarRescoring, NothingWithoutTablesOrForOtherScripts) {
  {
    JaRun run;
    run.tables.templates = nullptr;
    run.run(Box(0, 64, 50, 192), {{1, {30, -6}}, {2, {31, -7}}});
    EXPECT_FLOAT_EQ(-6.0f, run.rec(0)->certainty);
  }
  {
    JaRun run;
    run.rig.instance().script_class = 2;
    // In this block id 2 has the better score, yet script class 2 must leave it second.
    run.score(2, 1.0f);
    run.run(Box(0, 64, 50, 192), {{1, {30, -6}}, {2, {31, -7}}});
    EXPECT_EQ((std::vector<int32_t>{1, 2}), run.Ids());
  }
  {
    JaRun run(200);  // the group's ids lie beyond this set: the position rule does not apply
    run.run(Box(0, 64, 50, 192), {{raw_ids::kJaGroupA[0], {10, -3}}});
    EXPECT_EQ(raw_ids::kJaGroupA[0], run.Ids()[0]);
  }
  // A null frame must be accepted and simply return.
  similar_char_rescoring(nullptr);
}

}  // namespace

}  // namespace unit_SimilarRescoringTest
