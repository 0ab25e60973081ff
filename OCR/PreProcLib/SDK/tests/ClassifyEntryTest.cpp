/*
 * Runs classify_blob_choices with a scripted classifier and checks which decision stages follow
 * it, in what order, and what they do to the choice list. Most tests swap in a stage table whose
 * functions only add a letter to a global trace, so a string such as "ASE" is the path taken
 * through the stages. The trace, the copied slots and the shape effect are globals that the
 * EntryRig constructor resets, so an effect must be set after the rig is built. The last test
 * keeps the default stage table and checks the real rules instead. A list that is handed back
 * belongs to the test, which deletes it.
 */
#include <gtest/gtest.h>

#include <float.h>

#include <string>
#include <vector>

#include "classify_test_support.h"
#include "decision_test_support.h"
#include "wordrec/decision_stages.h"

namespace {

using decision_test::Ids;
using decision_test::Records;
using decision_test::Rig;
using decision_test::Scripted;

// Stages that note their name and, for the shape rules, do what the test asks.
std::string g_trace;
void (*g_shape_effect)(CHOICE_SLOTS*) = nullptr;
// Holds the slots as the latest stage received them. The records it points to belong to the choice
// list, so compare them before the list is deleted.
CHOICE_SLOTS g_seen;

// Each stage overwrites g_seen but appends to g_trace, so the trace keeps the whole path and the
// slots only its last step.
#define TRACE_STAGE(name, tag)                                                                \
  void name(RECOGNIZER_CLASSIFY_FIELDS*, sdk_instance*, const CHOP_BLOB*, CHOICE_SLOTS* s) { \
    g_trace += tag;                                                                          \
    g_seen = *s;                                                                             \
  }
TRACE_STAGE(TemplateStage, "A")
TRACE_STAGE(DigitStage, "D")
TRACE_STAGE(AgreedStage, "G")
TRACE_STAGE(EntryStage, "E")
TRACE_STAGE(MicrStage, "1")
TRACE_STAGE(MrzStage, "2")
TRACE_STAGE(FieldStage, "3")
void ShapeStage(RECOGNIZER_CLASSIFY_FIELDS*, sdk_instance*, const CHOP_BLOB*, CHOICE_SLOTS* s) {
  // The slots are copied before the effect runs, so g_seen shows the input of this stage and not
  // its result.
  g_trace += "S";
  g_seen = *s;
  if (g_shape_effect) g_shape_effect(s);
}

// The initialisers are positional: their order must match the fields of DECISION_STAGE_TABLE, or
// the letters in the traces would stand for the wrong stages.
const DECISION_STAGE_TABLE kTraced = {TemplateStage, DigitStage, ShapeStage, AgreedStage,
                                      EntryStage,    MicrStage,  MrzStage,   FieldStage};

// Owns the blob under test, 40 wide and 128 high by its corner points, and routes the recogniser
// to the tracing stages. Building a second rig in one test clears the trace of the first.
struct EntryRig : Rig {
  CHOP_BLOB* blob;
  EntryRig() : blob(decision_test::BoxedBlob({classify_test::Ring{{{0, 64}, {40, 64}, {40, 192}, {0, 192}}, {}}})) {
    recogniser.stages = &kTraced;
    g_trace.clear();
    g_shape_effect = nullptr;
  }
  ~EntryRig() { classify_test::FreeBlob(blob); }
  int run(BLOB_CHOICE_LIST** out, CHOP_BLOB* previous = nullptr, CHOP_BLOB* next = nullptr) {
    return classify_blob_choices(&recogniser, &instance(), previous, blob, next, out);
  }
};

TEST(ClassifyEntry, BlobWithoutOutlineGetsTheBlankChoiceOnly) {
  for (int script : {1, 2}) {
    EntryRig rig;
    // The destructor frees only the blob the rig holds at the end, so the first one has to be
    // freed before it is replaced.
    classify_test::FreeBlob(rig.blob);
    // The corners are those of the default blob; only the four flags differ, and they are what
    // leads to the blank choice.
    rig.blob = decision_test::BoxedBlob(
        {classify_test::Ring{{{0, 64}, {40, 64}, {40, 192}, {0, 192}}, {true, true, true, true}}});
    // Mode 1 and a usable answer are set on purpose: without the early exit the classifier would
    // be called and the trace would not stay empty.
    rig.instance().script_class = script;
    rig.instance().recognition_mode = 1;
    rig.answer = {{rig.id("o"), 1, -1}};
    BLOB_CHOICE_LIST* list = nullptr;
    ASSERT_EQ(1, rig.run(&list));
    auto recs = Records(list);
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ(0, recs[0]->unichar_id);
    EXPECT_EQ(512.0f, recs[0]->rating);
    EXPECT_EQ(-FLT_MAX, recs[0]->certainty);
    EXPECT_EQ(0, rig.classifier_calls);
    EXPECT_EQ("", g_trace);
    delete list;
  }
}

TEST(ClassifyEntry, FailuresStoreNothing) {
  EntryRig rig;
  rig.answer = {{rig.id("o"), 1, -1}};
  rig.classifier_status = 5;
  // Starts as a junk non-null pointer, so finding null afterwards proves that the call cleared it.
  // It must never be deleted or read through.
  BLOB_CHOICE_LIST* list = reinterpret_cast<BLOB_CHOICE_LIST*>(&rig);
  EXPECT_EQ(5, rig.run(&list));
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ("", g_trace);
  // A missing classifier has its own status, -16, while a failing one has its status passed on
  // unchanged (5 above).
  rig.recogniser.blob_classifier = nullptr;
  EXPECT_EQ(-16, rig.run(&list));
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ(-13, classify_blob_choices(nullptr, &rig.instance(), nullptr, rig.blob, nullptr, &list));
  EXPECT_EQ(-13, classify_blob_choices(&rig.recogniser, &rig.instance(), nullptr, rig.blob, nullptr, nullptr));
}

TEST(ClassifyEntry, NeighbourCopiesReachTheClassifier) {
  EntryRig rig;
  rig.answer = {{rig.id("o"), 1, -1}};
  // Lies at x -50 to -10, left of the blob that starts at 0. The test still owns the neighbour
  // after the call and frees it.
  CHOP_BLOB* left = decision_test::BoxedBlob({classify_test::Ring{{{-50, 64}, {-10, 64}, {-10, 192}}, {}}});
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, rig.run(&list, left, nullptr));
  EXPECT_TRUE(rig.had_previous);
  EXPECT_FALSE(rig.had_next);
  delete list;
  classify_test::FreeBlob(left);
}

// No answers is a success: the caller gets an empty list, not null, and still has to delete it.
TEST(ClassifyEntry, EmptyResultRunsNoStage) {
  EntryRig rig;
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, rig.run(&list));
  ASSERT_NE(nullptr, list);
  EXPECT_TRUE(list->is_empty());
  EXPECT_EQ("", g_trace);
  delete list;
}

// Read the rows against each other. A needs script 2, tradeoff 1, mode 0 and a letter or digit in
// front. The digit filter leaves D alone, and script 1 leaves S alone. Two equal leading ids give
// G in place of S and E, except for c and f. Modes 1 to 3 add their own stage at the end and mode
// 4 adds none. With l disabled the rule base is skipped, but the mode stage still runs.
TEST(ClassifyEntry, StageSelection) {
  struct Row {
    const char* name;
    int script, tradeoff, digit_filter, mode;
    const char* first;
    const char* second;
    bool disable_l;
    const char* trace;
  } rows[] = {
      {"English letter", 2, 1, 0, 0, "o", "a", false, "ASE"},
      {"English, fast", 2, 2, 0, 0, "o", "a", false, "SE"},
      {"English punctuation", 2, 1, 0, 0, ".", "a", false, "SE"},
      {"English digit", 2, 1, 0, 0, "7", "1", false, "ASE"},
      {"other language", 0, 1, 0, 0, "o", "a", false, "SE"},
      {"digit zone", 2, 1, 1, 0, "o", "a", false, "D"},
      {"Japanese", 1, 1, 0, 0, "o", "a", false, "S"},
      {"agreed choice", 0, 1, 0, 0, "o", "o", false, "G"},
      {"agreed c", 0, 1, 0, 0, "c", "c", false, "SE"},
      {"agreed f", 0, 1, 0, 0, "f", "f", false, "SE"},
      {"l disabled", 0, 1, 0, 0, "o", "a", true, ""},
      {"MICR", 0, 1, 0, 1, "o", "a", false, "SE1"},
      {"MICR, no template check", 2, 1, 0, 1, "o", "a", false, "SE1"},
      {"MRZ", 0, 1, 0, 2, "o", "a", false, "SE2"},
      {"field data", 0, 1, 0, 3, "o", "a", false, "SE3"},
      {"CMC7", 0, 1, 0, 4, "o", "a", false, "SE"},
      {"mode rules without a rule base", 0, 1, 0, 2, "o", "a", true, "2"},
  };
  for (const Row& row : rows) {
    EntryRig rig;
    rig.instance().script_class = row.script;
    rig.instance().recognition_tradeoff = row.tradeoff;
    rig.instance().digit_filter = static_cast<uint8_t>(row.digit_filter);
    rig.instance().recognition_mode = row.mode;
    if (row.disable_l) {
      rig.set.slots[rig.id("l")].enabled = false;
      // The enabled flag is written directly into the slot, so the set is told about the change
      // before it is used.
      rig.set.flags_changed();
    }
    // The ratings differ even when both names are "o", so agreement depends on the id alone. They
    // are positive because a negative first rating would keep E from running.
    rig.answer = {{rig.id(row.first), 2, -2}, {rig.id(row.second), 3, -3}};
    BLOB_CHOICE_LIST* list = nullptr;
    ASSERT_EQ(1, rig.run(&list)) << row.name;
    EXPECT_EQ(row.trace, g_trace) << row.name;
    delete list;
  }
}

TEST(ClassifyEntry, ShortListsRepeatFromTheHead) {
  EntryRig rig;
  rig.answer = {{rig.id("o"), 1, -1}, {rig.id("a"), 2, -2}};
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, rig.run(&list));
  auto recs = Records(list);
  // Slots count from 1 while recs counts from 0. Two choices fill slots 1 to 4 as first, second,
  // first, second, so a stage can read these slots without checking the list length.
  EXPECT_EQ(recs[0], g_seen.rec[1]);
  EXPECT_EQ(recs[1], g_seen.rec[2]);
  EXPECT_EQ(recs[0], g_seen.rec[3]);
  EXPECT_EQ(recs[1], g_seen.rec[4]);
  delete list;

  // One choice: every slot is the same record (so the first two agree),
  // and a swap changes nothing.
  EntryRig one;
  one.instance().script_class = 0;
  one.answer = {{one.id("o"), 1, -1}};
  ASSERT_EQ(1, one.run(&list));
  EXPECT_EQ("G", g_trace);
  delete list;
  EntryRig ja;
  ja.instance().script_class = 1;
  ja.answer = {{ja.id("o"), 1, -1}};
  // Slots 1 and 2 are the same record here, so the swap must neither lose nor double it.
  g_shape_effect = [](CHOICE_SLOTS* s) { swap_choices(s, 2); };
  ASSERT_EQ(1, ja.run(&list));
  EXPECT_EQ((std::vector<int32_t>{ja.id("o")}), Ids(list));
  EXPECT_EQ("S", g_trace);
  delete list;
}

// The first choice is compared with what the classifier gave, after negative ratings have been
// raised to 0. A classifier rating of -1 therefore becomes 0, counts as a change and keeps E from
// running, although the shape stage did nothing. In the swap row the first rating still ends as 2,
// so the rating alone would not reveal that change.
TEST(ClassifyEntry, EntryRulesRunOnlyAfterAnUntouchedFirstChoice) {
  struct Row {
    const char* name;
    void (*effect)(CHOICE_SLOTS*);
    float first_rating;
    const char* trace;
    float rating_after;
  } rows[] = {
      {"untouched", nullptr, 2.0f, "SE", 2.0f},
      {"negative rating clamped", [](CHOICE_SLOTS* s) { s->rec[1]->rating = -1.0f; }, 2.0f, "S", 0.0f},
      {"negative from the classifier", nullptr, -1.0f, "S", 0.0f},
      {"certainty changed", [](CHOICE_SLOTS* s) { s->rec[1]->certainty -= 1.0f; }, 2.0f, "S", 2.0f},
      {"id changed", [](CHOICE_SLOTS* s) { swap_choices(s, 2); }, 2.0f, "S", 2.0f},
  };
  for (const Row& row : rows) {
    EntryRig rig;
    rig.instance().script_class = 0;
    // The second rating is negative in every row. It ends as 0 even where E runs, so only a change
    // to the first choice holds E back.
    rig.answer = {{rig.id("o"), row.first_rating, -2}, {rig.id("a"), -0.5f, -3}};
    g_shape_effect = row.effect;
    BLOB_CHOICE_LIST* list = nullptr;
    ASSERT_EQ(1, rig.run(&list)) << row.name;
    EXPECT_EQ(row.trace, g_trace) << row.name;
    auto recs = Records(list);
    EXPECT_EQ(row.rating_after, recs[0]->rating) << row.name;
    EXPECT_EQ(0.0f, recs[1]->rating) << row.name;  // every slot record is clamped
    delete list;
  }
  // Japanese: no clamp.
  EntryRig ja;
  ja.instance().script_class = 1;
  ja.answer = {{ja.id("o"), -1.0f, -2}};
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, ja.run(&list));
  EXPECT_EQ(-1.0f, Records(list)[0]->rating);
  delete list;
}

TEST(ClassifyEntry, ThinStackRuleAfterTheDigitRules) {
  EntryRig rig;
  classify_test::FreeBlob(rig.blob);
  // Three parts stacked in a column 5 wide and 120 high.
  rig.blob = decision_test::BoxedBlob({classify_test::Ring{{{0, 64}, {4, 64}, {4, 100}, {0, 100}}, {}},
                                      classify_test::Ring{{{0, 110}, {4, 110}, {4, 150}, {0, 150}}, {}},
                                      classify_test::Ring{{{0, 160}, {4, 160}, {4, 183}, {0, 183}}, {}}});
  rig.instance().digit_filter = 1;
  rig.answer = {{rig.id("1"), 1, -1}, {rig.id("l"), 2, -2}, {rig.id("i"), 4, -4}};
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, rig.run(&list));
  auto recs = Records(list);
  ASSERT_EQ(3u, recs.size());
  // The results are not each input tripled: -1, -2 and -4 would then give -3, -6 and -12. The
  // first is tripled and each later one is three times the result before it, so the order of the
  // choices is kept. The ratings follow with the opposite sign.
  EXPECT_EQ(-3.0f, recs[0]->certainty);
  EXPECT_EQ(-9.0f, recs[1]->certainty);
  EXPECT_EQ(-27.0f, recs[2]->certainty);
  EXPECT_EQ(3.0f, recs[0]->rating);
  EXPECT_EQ(9.0f, recs[1]->rating);
  EXPECT_EQ(27.0f, recs[2]->rating);
  delete list;
  // Six wide: no change.
  EntryRig wide;
  classify_test::FreeBlob(wide.blob);
  wide.blob = decision_test::BoxedBlob({classify_test::Ring{{{0, 64}, {6, 64}, {6, 100}, {0, 100}}, {}},
                                       classify_test::Ring{{{0, 110}, {6, 110}, {6, 150}, {0, 150}}, {}},
                                       classify_test::Ring{{{0, 160}, {6, 160}, {6, 250}, {0, 250}}, {}}});
  wide.instance().digit_filter = 1;
  wide.answer = {{wide.id("1"), 1, -1}};
  ASSERT_EQ(1, wide.run(&list));
  // Had the rule applied, this would read -3, as for the first choice of the narrow stack.
  EXPECT_EQ(-1.0f, Records(list)[0]->certainty);
  delete list;
}

}  // namespace

namespace {

// Uses the plain Rig, which does not install the tracing table. P leads with certainty -6, and the
// scripted shape answer 'r' moves r to the front. The certainty of -3 at the head was in neither
// answer, so it comes from the rules. The plain Rig does not own the blob, so the test frees it.
TEST(ClassifyEntry, TheEngineRuleBasesRunByDefault) {
  Rig rig;
  decision_test::ScriptedShapeTests tests;
  tests.answers[76] = 'r';
  tests.install(rig.instance());
  CHOP_BLOB* blob = decision_test::BoxedBlob({classify_test::Ring{{{0, 64}, {105, 64}, {105, 192}, {0, 192}}, {}}});
  rig.answer = {{rig.id("P"), 20, -6}, {rig.id("r"), 21, -7}};
  BLOB_CHOICE_LIST* list = nullptr;
  ASSERT_EQ(1, classify_blob_choices(&rig.recogniser, &rig.instance(), nullptr, blob, nullptr, &list));
  EXPECT_EQ((std::vector<int32_t>{rig.id("r"), rig.id("P")}), Ids(list));
  EXPECT_EQ(-3.0f, Records(list)[0]->certainty);
  delete list;
  classify_test::FreeBlob(blob);
}

}  // namespace
