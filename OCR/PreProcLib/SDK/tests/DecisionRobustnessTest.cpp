/*
 * Drives seeded random blobs and choice lists through template_check_stage, shape_rules_stage and
 * entry_rules_stage. One Rig supplies the recogniser, instance and character set for the whole
 * run, and its class table is filled once with random statistics before the loop. In each round a
 * blob and a list are built, the list is opened as slots, and the three stages work on those same
 * slots in turn. Afterwards the ids still in the list are checked against the set, and a counter
 * shows that the rules really acted.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Engine/class_tables.h"
#include "decision_test_support.h"
#include "wordrec/entry_rules.h"
#include "wordrec/profile_features.h"
#include "wordrec/shape_rules.h"
#include "wordrec/template_check.h"

namespace {

using classify_test::Ring;
using decision_test::Ids;
using decision_test::Rig;

// Random blobs (rectangles, holes, slanted quadrilaterals, degenerate
// strokes) with random choice lists run through every rule base with the
// engine's own shape tests: nothing may crash, read out of bounds or leave
// an id that is not a character of the set.
TEST(DecisionRobustness, RandomBlobsAndChoices) {
  // The fixed seed makes a failing iteration repeatable, and the count tested at the end depends
  // on it. Adding or reordering draws changes all later cases.
  std::mt19937 rng(20261217);
  Rig rig;
  ASSERT_EQ(1, sdk_class_table_alloc(&rig.engine.engine.class_tables.en, kClassTableCountEn));
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int k = 1; k < 108; k += 3) {
    CLASS_RECORD& rec = rig.engine.engine.class_tables.en.classes[k];
    // The class record is viewed as profile features, so the values written here are what code
    // reading that record in this layout sees.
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
    // Characters unknown to the set are dropped, since a negative id in the pool would break the
    // range check below by itself.
    int32_t id = rig.id(std::string(1, ch).c_str());
    if (id >= 0) ids.push_back(id);
  }
  for (int32_t raw : {8, 23, 33, 34, 69, 79, 84, 97, 107}) ids.push_back(raw);
  std::uniform_int_distribution<int> coord(-20, 300), size(0, 200), count(1, 4), pick(0, 1 << 20);
  int changed = 0;
  for (int iteration = 0; iteration < 4000; ++iteration) {
    std::vector<Ring> rings;
    const int n = count(rng);
    for (int j = 0; j < n; ++j) {
      // Width and height may be 0, which gives collapsed shapes; rings after the first are less
      // than 80 wide.
      int l = coord(rng), b = coord(rng), w = size(rng) % (j == 0 ? 200 : 80), h = size(rng);
      // Case 1 visits the corners of case 0 in the opposite direction, as a hole does. The default
      // is a two-point stroke without area.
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
    BLOB_CHOICE_LIST list;
    const int choices = 1 + pick(rng) % 5;
    for (int j = 0; j < choices; ++j) {
      const float certainty = -static_cast<float>(pick(rng) % 120) / 10.0f;
      list.append_element(new BLOB_CHOICE(ids[static_cast<size_t>(pick(rng)) % ids.size()], 0, 0, 0, 0,
                                          static_cast<float>(pick(rng) % 600) / 10.0f, certainty, 0));
    }
    const std::vector<int32_t> before = Ids(&list);
    const float first_certainty = list.first_choice()->certainty;
    // At most five choices are drawn below, so five entries are enough.
    int32_t copies[5] = {};
    CHOICE_SLOTS slots;
    fill_choice_slots(&list, copies, &slots);
    template_check_stage(&rig.recogniser, &rig.instance(), blob, &slots);
    refresh_choice_ids(&slots);
    shape_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
    refresh_choice_ids(&slots);
    entry_rules_stage(&rig.recogniser, &rig.instance(), blob, &slots);
    // A round counts as changed when the ids or their order differ, or when only the first
    // certainty moved.
    if (Ids(&list) != before || list.first_choice()->certainty != first_certainty) ++changed;
    for (int32_t id : Ids(&list)) {
      EXPECT_GE(id, 0) << iteration;
      EXPECT_LT(id, rig.set.slot_count) << iteration;
    }
    classify_test::FreeBlob(blob);
  }
  // Rules gate on narrow boxes, so a minority of random cases change (416 of
  // 4000 with this seed and every block); some must.
  EXPECT_GT(changed, 40);
}

}  // namespace
