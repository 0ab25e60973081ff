/*
 * Feeds random blobs and choice lists to five rule stages and checks that the ids they leave
 * behind are within the character set. Each round draws outlines, engine settings and choices,
 * fills the slots from the list, and runs one stage on them. The list is compared with its state
 * before the stage, to count how often a rule acted.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/agreed_choice_rules.h"
#include "wordrec/digit_zone_rules.h"
#include "wordrec/field_data_rules.h"
#include "wordrec/mode_rules.h"

namespace unit_ModeRulesRobustnessTest {

namespace {

using classify_test::Ring;
using decision_test::Ids;
using decision_test::Rig;

// Random blobs and choice lists through the agreed-choice, digit-zone,
// field-data, MICR and MRZ rules with the engine's own shape tests: nothing
// may crash or read out of bounds, and every id stays a character of the set.
TEST(ModeRulesRobustness, RandomBlobsAndChoices) {
  // The fixed seed repeats the same sequence of numbers, so a failing iteration can be reproduced
  // with the same standard library.
  std::mt19937 rng(20261218);
  Rig rig;
  const std::string pool = "0123456789:;=-/\\|lI1i!f&%~<>,.MmdWpJ]ahnrbe*tHxvVLgTSsZ2KEDUOQFGBX$";
  std::vector<int32_t> ids;
  for (char ch : pool) {
    const int32_t id = rig.id(std::string(1, ch).c_str());
    // A negative id means that the set lacks the character, and such an id would break the range
    // check below before a rule had run.
    if (id >= 0) ids.push_back(id);
  }
  // These ids go in as plain numbers, without a lookup by character.
  for (int32_t raw : {0, 8, 26, 32, 97, 106}) ids.push_back(raw);
  const DECISION_STAGE stages[] = {agreed_choice_rules_stage, digit_filter_rules_stage, field_data_rules_stage,
                                   micr_rules_stage, mrz_rules_stage};
  std::uniform_int_distribution<int> coord(-20, 300), size(0, 220), count(1, 5), pick(0, 1 << 20);
  int changed = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::vector<Ring> rings;
    const int n = count(rng);
    for (int j = 0; j < n; ++j) {
      // The first outline may be up to 219 wide and later ones up to 89. Sizes of 0 are possible,
      // so flat and single-point outlines occur too.
      const int l = coord(rng), b = coord(rng), w = size(rng) % (j == 0 ? 220 : 90), h = size(rng);
      // A rectangle, the same rectangle in the opposite direction, a skewed four-sided shape, and
      // a bare line of two points that encloses no area.
      switch (pick(rng) % 4) {
        case 0: rings.push_back(Ring{{{l, b}, {l + w, b}, {l + w, b + h}, {l, b + h}}, {}}); break;
        case 1: rings.push_back(Ring{{{l, b}, {l, b + h}, {l + w, b + h}, {l + w, b}}, {}}); break;
        case 2: rings.push_back(Ring{{{l, b}, {l + w, b + h / 3}, {l + w / 2, b + h}, {l - w / 3, b + h / 2}}, {}}); break;
        default: rings.push_back(Ring{{{l, b}, {l, b + h}}, {}}); break;
      }
    }
    CHOP_BLOB* blob = decision_test::BoxedBlob(rings);
    blob->word_flag = static_cast<int8_t>(pick(rng) % 2);
    // The rig is shared by the iterations, so these settings are drawn again each time and do not
    // carry over. The raw id rules are on in about three rounds of four.
    rig.instance().recognition_image_type = pick(rng) % 2;
    rig.instance().chop_piece_flag = static_cast<uint8_t>(pick(rng) % 2);
    rig.instance().recognition_mode = pick(rng) % 5;
    rig.instance().raw_id_rules = pick(rng) % 4 != 0;
    BLOB_CHOICE_LIST list;
    const int choices = 1 + pick(rng) % 5;
    const int32_t first = ids[static_cast<size_t>(pick(rng)) % ids.size()];
    for (int j = 0; j < choices; ++j) {
      // Half the lists agree on their first two ids.
      const int32_t id = j == 1 && pick(rng) % 2 ? first : j == 0 ? first : ids[static_cast<size_t>(pick(rng)) % ids.size()];
      // Ratings run from 0 to 59.9 and certainties from 0 down to -11.9, drawn independently, so
      // the list need not be sorted by either.
      list.append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, static_cast<float>(pick(rng) % 600) / 10.0f,
                                          -static_cast<float>(pick(rng) % 120) / 10.0f, 0));
    }
    // Taken before the stage runs, since the slots are filled from this list and the stage's
    // changes are looked for in it.
    const std::vector<int32_t> before = Ids(&list);
    const float c1 = list.first_choice()->certainty, r1 = list.first_choice()->rating;
    int32_t copies[5] = {};
    CHOICE_SLOTS slots;
    fill_choice_slots(&list, copies, &slots);
    stages[static_cast<size_t>(pick(rng)) % 5](&rig.recogniser, &rig.instance(), blob, &slots);
    if (Ids(&list) != before || list.first_choice()->certainty != c1 || list.first_choice()->rating != r1)
      ++changed;
    // The range check covers the whole list, including ids that the stage did not touch.
    for (int32_t id : Ids(&list)) {
      EXPECT_GE(id, 0) << iteration;
      EXPECT_LT(id, rig.set.slot_count) << iteration;
    }
    classify_test::FreeBlob(blob);
  }
  // Without this the test would also pass if the random input never triggered a rule. More than 20
  // changes in 3000 rounds shows that the stages do act on it.
  EXPECT_GT(changed, 20);
  RecordProperty("changed", changed);
}

}  // namespace

}  // namespace unit_ModeRulesRobustnessTest
