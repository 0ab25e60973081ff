/*
 * Calls numbered shape tests through the built-in table on outlines written as point lists, and
 * checks the answers by their range and repeatability instead of by exact value. Points become
 * rings, rings become a blob, and Shape measures that blob into a frame from which each call takes
 * its arguments. The random run goes a level higher: it sends choice lists through three rule
 * stages, which find their tests through the instance's shape_tests pointer. That pointer is the
 * only setting that differs between the two passes over a blob, so a difference in outcome comes
 * from the table entries taken out.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "Engine/class_tables.h"
#include "decision_test_support.h"
#include "wordrec/entry_rules.h"
#include "wordrec/profile_features.h"
#include "wordrec/shape_rules.h"
#include "wordrec/shape_test_table.h"
#include "wordrec/template_check.h"

namespace unit_BoundShapeTestsTest {

namespace {

using classify_test::Ring;
using decision_test::Ids;
using decision_test::Rig;
using Points = std::vector<std::pair<int, int>>;

// With y growing upwards, Box runs counter-clockwise and Hole clockwise over the same four
// corners. The direction is what sets an outer ring apart from a hole, so the point order must
// stay as it is.
Points Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }
Points Hole(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Every test the rule bases call that was built but left out of the table.
const std::vector<int> kRuleBaseCalls = {
    2,   3,   47,  48,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  68,  69,  71,  72,  73,  74,
    77,  78,  96,  97,  99,  100, 101, 104, 106, 109, 115, 117, 121, 124, 128, 129, 130, 131, 133, 136, 137,
    138, 139, 140, 146, 148, 151, 155, 158, 161, 162, 181, 182, 183, 184, 191, 192, 193, 195, 203, 205, 208,
    210, 211, 212, 213, 214, 216, 217, 219, 233, 235, 243, 244};

// Tests for which Shape::call passes the array of large outlines as the output argument; other
// numbers get the integer scratch buffer. The argument is an untyped pointer, so the compiler
// can't catch a number missing here.
bool TakesOutlines(int n) {
  for (int k : {99, 100, 101, 104, 105, 106, 110, 126, 133, 206})
    if (k == n) return true;
  return false;
}

// One measured blob and a call of test n on it as the rules make it.
struct Shape {
  Rig rig;
  // Owned by the Shape and freed in its destructor, which is why copying is deleted: a copy would
  // free the same blob twice.
  CHOP_BLOB* blob = nullptr;
  SHAPE_RULE_FRAME frame = {};
  // Starts as four null pointers, while large_outlines is given a limit of 3.
  const CHOP_OUTLINE* large[4] = {};
  explicit Shape(const std::vector<Points>& rings) {
    std::vector<Ring> r;
    for (const auto& p : rings) r.push_back(Ring{p, {}});
    blob = decision_test::BoxedBlob(r);
    frame.recogniser = &rig.recogniser;
    frame.instance = &rig.instance();
    frame.blob = blob;
    frame.first = blob->first_outline;
    // Blob and first outline have to be in the frame before it is measured, and call() later reads
    // the left, bottom, width and height from it.
    shape_frame_measure(&frame);
    large_outlines(&frame, large, 3);
  }
  ~Shape() { classify_test::FreeBlob(blob); }
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
  int call(int n) {
    static int32_t scratch[8192], scratch2[64];
    // The buffers are static and so outlive a call. Clearing both gives each call the same zeroed
    // start, without which the second of two equal calls could see what the first one wrote.
    memset(scratch, 0, sizeof scratch);
    memset(scratch2, 0, sizeof scratch2);
    void* out = TakesOutlines(n) ? static_cast<void*>(const_cast<CHOP_OUTLINE**>(large)) : scratch;
    // Only test 48 gets the left and right edges in the two places after the height; the other
    // tests get 0 there.
    SHAPE_TEST_ARGS args = {frame.instance, frame.first, frame.left, frame.bottom, frame.width, frame.height,
                            n == 48 ? frame.left : 0, n == 48 ? frame.right : 0, out, scratch2, nullptr, 0};
    return run_shape_test(frame.instance, n, args);
  }
};

TEST(BoundShapeTests, EveryRuleBaseCallIsBound) {
  const SHAPE_TEST_TABLE* t = builtin_shape_tests();
  for (int n : kRuleBaseCalls) EXPECT_NE(nullptr, t->tests[n]) << n;
  for (int i = 0; i < kRuleBaseTestCount; ++i) EXPECT_NE(nullptr, t->tests[kRuleBaseTestNumbers[i]]);
}

// Each bound entry runs on real blobs (rings with holes, strokes, three
// loops, a flat bar, a slanted stroke, a one-point-wide line) and gives the
// same answer twice; together they must recognise something.
TEST(BoundShapeTests, EveryBoundEntryAnswersOnRealBlobs) {
  const std::vector<std::vector<Points>> blobs = {
      {Box(0, 64, 100, 192), Hole(25, 90, 75, 166)},
      {Box(0, 64, 90, 256), Hole(20, 80, 70, 150), Hole(20, 170, 70, 240)},
      {Box(0, 64, 20, 256)},
      {Box(0, 120, 150, 140)},
      {{{0, 64}, {30, 64}, {90, 256}, {60, 256}}},
      {{{0, 64}, {100, 64}, {100, 90}, {30, 90}, {30, 256}, {0, 256}}},
      {{{0, 64}, {60, 64}, {60, 100}, {40, 100}, {40, 192}, {0, 192}}, Box(10, 210, 30, 240)},
      {{{10, 64}, {10, 200}}},
  };
  std::set<int> answered;
  for (size_t b = 0; b < blobs.size(); ++b) {
    Shape shape(blobs[b]);
    for (int n : kRuleBaseCalls) {
      // The two calls run in this order, one after the other, so a test that keeps state between
      // calls shows up as a differing pair.
      const int first = shape.call(n), again = shape.call(n);
      EXPECT_EQ(first, again) << "test " << n << " blob " << b;
      EXPECT_GE(first, 0);
      EXPECT_LE(first, 255);
      if (first != 0) answered.insert(n);
    }
  }
  std::string list;
  for (int n : answered) list += " " + std::to_string(n);
  printf("tests answering on the sample blobs (%zu):%s\n", answered.size(), list.c_str());
  RecordProperty("answering", static_cast<int>(answered.size()));
  // A floor on how many different tests gave a nonzero answer on at least one blob; which ones
  // they are is only printed.
  EXPECT_GE(answered.size(), 10u);
}

// The robustness run of the three rule bases (template check, main shape
// rules, entry rules) over 4,000 random blobs, once with the built-in table
// and once with this binding taken out: how many choice lists it changes.
TEST(BoundShapeTests, RandomBlobsWithAndWithoutTheBinding) {
  // A copy of the table, so that clearing entries leaves the built-in one whole for the other
  // pass.
  SHAPE_TEST_TABLE without = *builtin_shape_tests();
  for (int i = 0; i < kRuleBaseTestCount; ++i) without.tests[kRuleBaseTestNumbers[i]] = nullptr;
  // The fixed seed repeats the same blobs on each run. An added, removed or reordered draw shifts
  // the values that follow it.
  std::mt19937 rng(20261217);
  Rig rig;
  ASSERT_EQ(1, sdk_class_table_alloc(&rig.engine.engine.class_tables.en, kClassTableCountEn));
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // k takes 1, 4, 7 up to 106, so 36 classes get features, and 1 + k % 3 comes to 2 for each of
  // them.
  for (int k = 1; k < 108; k += 3) {
    CLASS_RECORD& rec = rig.engine.engine.class_tables.en.classes[k];
    // The class record is filled in through its profile feature layout, in place, and then marked
    // as loaded.
    BLOB_PROFILE_FEATURES* t = reinterpret_cast<BLOB_PROFILE_FEATURES*>(&rec);
    for (int i = 0; i < kProfileGroups; ++i) {
      t->distance_unit[i] = unit(rng) * 0.2f;
      t->distance_mean[i] = unit(rng);
      t->count_mean[i] = unit(rng) * 4;
    }
    t->outline_count = 1 + k % 3;
    t->aspect = 0.5f;
    rig.engine.engine.class_tables.en.loaded[k] = 1;
  }
  const std::string pool = "fnhTaQrP-1bZEvVwWt_.,/\\|iIl!oO0cCeu=*:sS8&3G56zx2@gq9jyk()<";
  std::vector<int32_t> ids;
  for (char ch : pool) {
    int32_t id = rig.id(std::string(1, ch).c_str());
    // Characters without an id in this set are left out, so the list holds usable ids only.
    if (id >= 0) ids.push_back(id);
  }
  for (int32_t raw : {8, 23, 33, 34, 69, 79, 84, 97, 107}) ids.push_back(raw);
  std::uniform_int_distribution<int> coord(-20, 300), size(0, 200), count(1, 4), pick(0, 1 << 20);
  int changed_with = 0, changed_without = 0, differ = 0;
  for (int iteration = 0; iteration < 4000; ++iteration) {
    std::vector<Ring> rings;
    const int n = count(rng);
    for (int j = 0; j < n; ++j) {
      // Widths run from 0 to 199 for the first ring and 0 to 79 for later ones, heights from 0 to
      // 200. Zero is allowed on purpose of the draw, so flat and empty rings occur too.
      int l = coord(rng), b = coord(rng), w = size(rng) % (j == 0 ? 200 : 80), h = size(rng);
      switch (pick(rng) % 4) {
        case 0: rings.push_back(Ring{{{l, b}, {l + w, b}, {l + w, b + h}, {l, b + h}}, {}}); break;
        case 1: rings.push_back(Ring{{{l, b}, {l, b + h}, {l + w, b + h}, {l + w, b}}, {}}); break;
        case 2: rings.push_back(Ring{{{l, b}, {l + w, b + h / 3}, {l + w / 2, b + h}, {l - w / 3, b + h / 2}}, {}}); break;
        default: rings.push_back(Ring{{{l, b}, {l, b + h}}, {}}); break;
      }
    }
    CHOP_BLOB* blob = decision_test::BoxedBlob(rings);
    blob->word_flag = static_cast<int8_t>(pick(rng) % 2);
    rig.instance().script_class = pick(rng) % 3;
    rig.instance().recognition_image_type = pick(rng) % 2;
    rig.instance().wide_script = pick(rng) % 5 == 0;
    struct Entry {
      int32_t id;
      float rating, certainty;
    };
    // The choices are drawn once and kept, because each pass builds a new list from them; a list
    // that has been through the stages may have changed.
    std::vector<Entry> entries;
    const int choices = 1 + pick(rng) % 5;
    for (int j = 0; j < choices; ++j) {
      const float certainty = -static_cast<float>(pick(rng) % 120) / 10.0f;
      entries.push_back({ids[static_cast<size_t>(pick(rng)) % ids.size()],
                         static_cast<float>(pick(rng) % 600) / 10.0f, certainty});
    }
    std::vector<float> outcome[2];
    for (int run = 0; run < 2; ++run) {
      // Pass 0 leaves the pointer null, which selects the built-in table; pass 1 uses the reduced
      // copy.
      rig.instance().shape_tests = run == 0 ? nullptr : &without;
      BLOB_CHOICE_LIST list;
      for (const Entry& e : entries) list.append_element(new BLOB_CHOICE(e.id, 0, 0, 0, 0, e.rating, e.certainty, 0));
      const std::vector<int32_t> before = Ids(&list);
      const float first_certainty = list.first_choice()->certainty;
      int32_t copies[5] = {};
      CHOICE_SLOTS slots;
      fill_choice_slots(&list, copies, &slots);
      template_check_stage(&rig.recogniser, &rig.instance(), blob, &slots);
      // The slots are filled once, before the first stage, so their ids are refreshed ahead of
      // each later stage in case the list has changed.
      refresh_choice_ids(&slots);
      shape_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
      refresh_choice_ids(&slots);
      entry_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
      // Counts a list as changed by its id order or its first certainty. A new rating alone isn't
      // counted here, but it does reach outcome and so can raise differ.
      if (Ids(&list) != before || list.first_choice()->certainty != first_certainty)
        ++(run == 0 ? changed_with : changed_without);
      for (int32_t id : Ids(&list)) {
        EXPECT_GE(id, 0) << iteration;
        EXPECT_LT(id, rig.set.slot_count) << iteration;
        // Ids are stored as floats to share one vector with ratings and certainties; numbers this
        // small convert exactly.
        outcome[run].push_back(static_cast<float>(id));
      }
      for (const BLOB_CHOICE* r : decision_test::Records(&list)) {
        outcome[run].push_back(r->rating);
        outcome[run].push_back(r->certainty);
      }
    }
    if (outcome[0] != outcome[1]) ++differ;
    classify_test::FreeBlob(blob);
  }
  rig.instance().shape_tests = nullptr;
  printf("random blobs: %d of 4000 lists changed with the binding, %d without; the binding changes %d\n",
         changed_with, changed_without, differ);
  RecordProperty("changed_with", changed_with);
  RecordProperty("changed_without", changed_without);
  RecordProperty("binding_changes", differ);
  // Only the pass with the built-in table has a threshold, 1% of the 4000 lists; the other two
  // counts are just reported.
  EXPECT_GT(changed_with, 40);
}

}  // namespace

}  // namespace unit_BoundShapeTestsTest
