// The segmentation-pass entries: the instance's switches around a word
// that must not be chopped, on success and on failure; the pass state; the
// blob callbacks and the after-reading tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/segmentation_passes.h"
#include "ccmain/word_recogniser.h"
#include "dict/dawg.h"
#include "vkkrn_memory.h"
#include "word_recogniser_rig.h"

namespace unit_SegmentationPassesTest {

using namespace recogniser_rig;

namespace {

// ASSERT_TRUE returns from the function it stands in, so the macro has to be written in the test
// body itself; inside a helper it would leave only the helper and the test would run on.
#define REQUIRE_DATA() ASSERT_TRUE(Data().ok) << "English language data did not load"

// The brace lists in the case table fill these by position: chop_enabled, association_enabled,
// then permute_top_choice_only.
struct Switches {
  int chop, association, top_only;
};
// Overwritten at each hook call and not cleared between cases, so after a pass it holds the
// switches as they stood for the last blob read.
Switches seen;
// Nonzero makes the hook fail with that status. It outlives a case, so it has to go back to 0
// before another word is read.
int fail_with = 0;

int WatchingHook(void* recogniser, sdk_instance* instance, CHOP_BLOB* prev, CHOP_BLOB* blob, CHOP_BLOB* next,
                 BLOB_CHOICE_LIST** out) {
  // Recorded before the failure branch, so a failing reading reports its switches too.
  seen = {instance->chop_enabled, instance->association_enabled, instance->dict.permute_top_choice_only};
  if (fail_with) {
    *out = nullptr;
    return fail_with;
  }
  return ReaderHook(recogniser, instance, prev, blob, next, out);
}

// Owns what a pass hands back. The pointers start null, so the destructor is also right after a
// pass that failed and delivered nothing.
struct Pass {
  WORD_CHOICE* best = nullptr;
  WORD_CHOICE* raw = nullptr;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST lists;
  float certainty = 0, rating = 0;
  uint8_t permuter = 0;
  // The result holds addresses of this object's members, so the Pass must outlive the call that
  // fills them. The order is positional: raw comes first and best fourth, unlike the declarations
  // above.
  SEGMENTATION_OUTS outs() { return {&raw, &lists, &outword, &best, &certainty, &rating, &permuter}; }
  ~Pass() {
    delete best;
    delete raw;
    delete outword;
    FreeLists(&lists);
  }
};

TEST(SegmentationPasses, SwitchesAroundAWordNotToBeChopped) {
  REQUIRE_DATA();
  struct Case {
    const char* name;
    uint16_t flags;
    int fail;
    bool first;
    Switches during;
    int status;
  } cases[] = {
      {"no marks", 0, 0, true, {1, 1, 5}, 1},
      {"do not chop", W_DO_NOT_CHOP, 0, true, {0, 0, 5}, 1},
      {"do not chop, repeated characters", W_DO_NOT_CHOP | W_REPEATED_CHARS, 0, true, {0, 0, 1}, 1},
      {"the same in pass 2", W_DO_NOT_CHOP | W_REPEATED_CHARS, 0, false, {0, 0, 1}, 1},
      {"the same when the reading fails", W_DO_NOT_CHOP | W_REPEATED_CHARS, -7, true, {0, 0, 1}, -7},
      {"repeated characters alone", W_REPEATED_CHARS, 0, true, {1, 1, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s;
    sdk_instance& in = s.e.instance;
    in.classify_blob_hook = WatchingHook;
    in.chop_enabled = 1;
    in.association_enabled = 1;
    // 5 is a marker: a word that leaves the switch alone still shows 5 in the hook, while a
    // repeated-characters word that must not be chopped shows 1.
    in.dict.permute_top_choice_only = 5;
    // 7 is a marker as well: pass 1 overwrites it with 1, pass 2 leaves it at 7.
    in.chop_enabled_for_page = 7;
    fail_with = c.fail;
    WERD* w = MakeWord({{0, 30}, {40, 70}});
    w->flags |= c.flags;
    Pass p;
    int status = c.first ? segmentation_pass1(&s.e.recogniser, &in, w, nullptr, nullptr, blob_classify_callback,
                                              nullptr, p.outs())
                         : segmentation_pass2(&s.e.recogniser, &in, w, nullptr, nullptr, blob_classify_callback,
                                              nullptr, p.outs());
    fail_with = 0;
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.during.chop, seen.chop);
    EXPECT_EQ(c.during.association, seen.association);
    EXPECT_EQ(c.during.top_only, seen.top_only);
    // Chopping and association come back to 1 on every road, including the one where the reading
    // returned -7.
    EXPECT_EQ(1, in.chop_enabled);
    EXPECT_EQ(1, in.association_enabled);
    // A suspended word leaves top choices off; other words leave it alone.
    EXPECT_EQ((c.flags & W_DO_NOT_CHOP) ? 0 : 5, in.dict.permute_top_choice_only);
    EXPECT_EQ(c.first ? 1 : 7, in.chop_enabled_for_page);
    if (status == 1) {
      ASSERT_NE(nullptr, p.best);
      EXPECT_EQ(2, p.best->length());
      // A successful pass leaves its classify callback in the word context; the comparison goes
      // through void* because value1 is an untyped slot.
      EXPECT_EQ(reinterpret_cast<void*>(&blob_classify_callback), s.e.recogniser.word_context.value1);
    } else {
      // A failed pass hands out no choices and no lists, so the caller has nothing to free from
      // them.
      EXPECT_EQ(nullptr, p.best);
      EXPECT_EQ(nullptr, p.raw);
      EXPECT_EQ(0, p.lists.length());
    }
    // Words that are not suspended keep the 5 set above, so it is cleared here before the instance
    // is used again.
    in.dict.permute_top_choice_only = 0;
    delete w;
  }
}

// Both entries take the text at the same argument position but store it in different slots,
// forced_b or forced_a, and the other slot must be null.
TEST(SegmentationPasses, ForcedInputsGoWhereTheEntrySays) {
  REQUIRE_DATA();
  Scripted s;
  WERD* w = MakeWord({{0, 30}});
  {
    // Each pass has its own scope, so its results are freed before the next one reads the same
    // word.
    Pass p;
    ASSERT_EQ(1, segmentation_pass2_forced(&s.e.recogniser, &s.e.instance, w, nullptr, nullptr, "a", nullptr,
                                           nullptr, p.outs()));
    EXPECT_EQ(nullptr, s.e.recogniser.word_context.forced_a);
    EXPECT_STREQ("a", s.e.recogniser.word_context.forced_b);
  }
  {
    Pass p;
    ASSERT_EQ(1, segmentation_pass2_forced_first(&s.e.recogniser, &s.e.instance, w, nullptr, nullptr, "b", nullptr,
                                                 nullptr, p.outs()));
    EXPECT_STREQ("b", s.e.recogniser.word_context.forced_a);
    EXPECT_EQ(nullptr, s.e.recogniser.word_context.forced_b);
  }
  delete w;
}

TEST(SegmentationPasses, LearningWithoutTheCorrectFlagDoesNothing) {
  REQUIRE_DATA();
  English& e = Data();
  // Starting from 0 makes any write to the mark visible; the call still returns 1, because
  // skipping is not an error.
  e.instance.word_pass.blob_learning_mark = 0;
  POLY_BLOB* blob = PolyRectBlob(0, 64, 30, 192);
  EXPECT_EQ(1, blob_learn_callback(&e.recogniser, &e.instance, nullptr, blob, nullptr, false, "a"));
  EXPECT_EQ(0, e.instance.word_pass.blob_learning_mark);
  POLY_BLOB::destroyer(blob);
}

TEST(SegmentationPasses, ClassifyCallbacksSetTheTemplateSwitches) {
  REQUIRE_DATA();
  English& e = Data();
  POLY_BLOB* blob = PolyRectBlob(0, 64, 60, 192);
  struct Case {
    PASS_CLASSIFY_CALLBACK callback;
    int only, always;
  } cases[] = {{blob_classify_callback, 0, 0},
               {blob_classify_callback_static_only, 1, 0},
               {blob_classify_callback_static_always, 0, 1}};
  for (const Case& c : cases) {
    // 7 is neither expected value, so each callback has to write both switches, not just the one
    // it turns on.
    e.instance.word_pass.static_match_only = 7;
    e.instance.word_pass.static_match_always = 7;
    BLOB_CHOICE_LIST list;
    EXPECT_EQ(1, c.callback(&e.recogniser, &e.instance, nullptr, blob, nullptr, nullptr, nullptr, &list));
    EXPECT_EQ(c.only, e.instance.word_pass.static_match_only);
    EXPECT_EQ(c.always, e.instance.word_pass.static_match_always);
    EXPECT_FALSE(list.is_empty());
  }
  POLY_BLOB::destroyer(blob);
}

TEST(SegmentationPasses, AdaptionCheckWithoutARawChoice) {
  REQUIRE_DATA();
  English& e = Data();
  WERD* w = MakeWord({{0, 30}, {40, 70}});
  WORD_CHOICE best;
  ASSERT_EQ(1, best.from_text("ab", &e.recogniser.char_set));
  // Measured after the word and the choice are built, so only memory the check itself keeps would
  // show as a difference.
  int64_t in_use = V_GetMemoryInUse();
  // Starts true, so the false below must have been written by the check.
  bool adaptable = true;
  EXPECT_EQ(1, classifier_adaption_check(&e.recogniser, &e.instance, w, &best, nullptr, &adaptable));
  EXPECT_FALSE(adaptable);
  EXPECT_EQ(in_use, V_GetMemoryInUse());  // the segmentation word was freed
  delete w;
}

TEST(SegmentationPasses, ADictionaryWordIsAnAcceptableResult) {
  REQUIRE_DATA();
  English& e = Data();
  WORD_CHOICE word;
  ASSERT_EQ(1, word.from_text("the", &e.recogniser.char_set));
  word.permuter = PERMUTER_WORD_GRAPH;
  word.certainty = -0.5f;
  word.rating = 1.0f;
  bool acceptable = false;
  ASSERT_EQ(1, result_is_acceptable(&e.recogniser, &e.instance, word, 0, &acceptable));
  EXPECT_TRUE(acceptable);
}

TEST(SegmentationPasses, BadArguments) {
  REQUIRE_DATA();
  English& e = Data();
  Pass p;
  SEGMENTATION_OUTS outs = p.outs();
  // Only the copy is changed: a single null among the outputs is enough to be refused.
  outs.lists = nullptr;
  WERD* w = MakeWord({{0, 30}});
  EXPECT_EQ(-13, segmentation_pass1(&e.recogniser, &e.instance, w, nullptr, nullptr, nullptr, nullptr, outs));
  EXPECT_EQ(-13, segmentation_pass2(nullptr, &e.instance, w, nullptr, nullptr, nullptr, nullptr, p.outs()));
  bool flag = false;
  EXPECT_EQ(-13, result_is_acceptable(&e.recogniser, &e.instance, WORD_CHOICE(), 0, nullptr));
  EXPECT_EQ(-13, classifier_adaption_check(&e.recogniser, &e.instance, nullptr, nullptr, nullptr, &flag));
  delete w;
}

}  // namespace

}  // namespace unit_SegmentationPassesTest
