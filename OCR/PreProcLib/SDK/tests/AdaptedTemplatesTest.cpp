// Adapted templates: making, growing and freeing the document's templates.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "Engine/sdk_instance.h"
#include "classify/adapted_templates.h"
#include "classify/classifier.h"
#include "classify/intmatcher.h"
#include "vkkrn_memory.h"

namespace {

TEST(AdaptedTemplatesTest, SetForACharacterSetOf100HasOneClassPerEntry) {
  ADAPTED_TEMPLATE_SET* set = nullptr;
  ASSERT_EQ(new_adapted_set(nullptr, 100, &set), 1);
  EXPECT_EQ(set->templates->class_count, 100);
  // One pruner table serves 32 classes: 100 / 32 rounds up to 4.
  EXPECT_EQ(set->templates->pruner_count, 4);
  for (int id = 0; id < 100; ++id) {
    ASSERT_NE(set->classes[id], nullptr) << id;
    EXPECT_TRUE(adapted_class_is_empty(set->classes[id]));
    EXPECT_NE(set->templates->classes[id], nullptr);
  }
  // Slots past the class count must be null up to the array's end, as that is how an unused id
  // shows.
  for (int id = 100; id < MAX_NUM_CLASSES; ++id) ASSERT_EQ(set->classes[id], nullptr) << id;
  EXPECT_EQ(set->permanent_class_count, 0);
  EXPECT_EQ(set->initialised_empty_count, 0);
  free_adapted_set(nullptr, set);

  // A set without classes is valid, and freeing a null set does nothing.
  ASSERT_EQ(new_adapted_set(nullptr, 0, &set), 1);
  EXPECT_EQ(set->templates->class_count, 0);
  free_adapted_set(nullptr, set);
  free_adapted_set(nullptr, nullptr);
}

// A zone instance's set is made without class pruner tables where a zero
// cell votes nothing; it prunes as a set of zero tables does, before and
// after its tables are made at the first learning, and its copy copies none.
TEST(AdaptedTemplatesTest, AnEmptySetPrunesAsBeforeWithoutTables) {
  auto engine = std::make_unique<sdk_engine>();
  auto instance = std::make_unique<sdk_instance>();
  instance->init(engine.get());
  instance->engine = engine.get();
  // The whole test rests on this: a table that is missing can stand for a zeroed one only if a
  // zero cell adds no votes.
  ASSERT_EQ(engine->classifier.features.pruner_vote_values[0], 0);
  ADAPTED_TEMPLATE_SET* deferred = nullptr;
  ADAPTED_TEMPLATE_SET* zeroed = nullptr;
  // With an instance the tables are put off; without one they are made at once and zeroed, which
  // gives the reference to compare with.
  ASSERT_EQ(new_adapted_set(instance.get(), 100, &deferred), 1);
  ASSERT_EQ(new_adapted_set(nullptr, 100, &zeroed), 1);
  ASSERT_EQ(deferred->templates->pruner_count, 4);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(deferred->templates->class_pruners[t], nullptr) << t;
    ASSERT_NE(zeroed->templates->class_pruners[t], nullptr) << t;
  }
  INT_MATCHER* matcher = nullptr;
  ASSERT_EQ(new_int_matcher(&engine->classifier.features, &matcher), 1);
  auto classifier = std::make_unique<Classifier>();
  // Registers 90 one-character entries, from '!' (33) to 'z' (122).
  for (int c = '!'; c < '!' + 90; ++c) classifier->char_set.unichar_insert(std::string(1, static_cast<char>(c)).c_str());
  // The fixed seed gives the same 40 features on every run.
  std::mt19937 random(7);
  INTEGER_FEATURE features[40];
  for (INTEGER_FEATURE& f : features)
    f = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
  auto pruned = std::make_unique<PRUNER_RESULT[]>(MAX_NUM_CLASSES);
  std::vector<int32_t> expected;
  auto prune = [&](const ADAPTED_TEMPLATE_SET* set) {
    const int kept = PruneClasses(classifier.get(), matcher, set->templates, 40, features, nullptr, nullptr, pruned.get());
    // Covers 4 tables x 32 classes = 128 counts. The number of classes kept is added at the end,
    // so one comparison checks both.
    std::vector<int32_t> counts(matcher->class_counts, matcher->class_counts + 128);
    counts.push_back(kept);
    return counts;
  };
  expected = prune(zeroed);
  EXPECT_EQ(prune(deferred), expected);

  ADAPTED_TEMPLATE_SET* copy = nullptr;
  ASSERT_EQ(copy_adapted_set(deferred, &copy), 1);
  // The copy must take over the deferral as well, or its null tables would never be made.
  EXPECT_TRUE(copy->templates->pruners_on_demand);
  EXPECT_EQ(copy->templates->class_pruners[0], nullptr);
  EXPECT_EQ(prune(copy), expected);
  free_adapted_set(nullptr, copy);

  // The first learning makes every table, zeroed; later classes make theirs at once.
  ASSERT_EQ(MakeClassPrunerTables(deferred->templates), 1);
  EXPECT_FALSE(deferred->templates->pruners_on_demand);
  for (int t = 0; t < 4; ++t) {
    ASSERT_NE(deferred->templates->class_pruners[t], nullptr) << t;
    EXPECT_EQ(memcmp(deferred->templates->class_pruners[t], zeroed->templates->class_pruners[t],
                     sizeof(CLASS_PRUNER_TABLE)),
              0);
  }
  EXPECT_EQ(prune(deferred), expected);
  // Ids 100 to 127 still fit the four tables; 128 is the first to need a fifth, which explains the
  // count below.
  for (int id = 100; id < 130; ++id) {
    ADAPTED_CLASS* cls = nullptr;
    ASSERT_EQ(new_adapted_class(nullptr, &cls), 1);
    ASSERT_EQ(add_adapted_class(nullptr, deferred, cls, id), 1);
  }
  EXPECT_EQ(deferred->templates->pruner_count, 5);
  EXPECT_NE(deferred->templates->class_pruners[4], nullptr);
  free_adapted_set(nullptr, deferred);

  // Where a zero cell votes, a missing table would count otherwise: made at once.
  engine->classifier.features.pruner_vote_values[0] = 1;
  // The pointer is free for reuse here, as the earlier set has already been released.
  ASSERT_EQ(new_adapted_set(instance.get(), 100, &deferred), 1);
  EXPECT_NE(deferred->templates->class_pruners[0], nullptr);
  free_adapted_set(nullptr, deferred);
  free_adapted_set(nullptr, zeroed);
  free_int_matcher(matcher);
}

TEST(AdaptedTemplatesTest, BadArgumentsAreRefused) {
  ADAPTED_TEMPLATE_SET* set = nullptr;
  // Three refusals: a negative count, one above the maximum, and no place for the result.
  EXPECT_LT(new_adapted_set(nullptr, -1, &set), 0);
  EXPECT_LT(new_adapted_set(nullptr, MAX_NUM_CLASSES + 1, &set), 0);
  EXPECT_LT(new_adapted_set(nullptr, 1, nullptr), 0);
  ASSERT_EQ(new_adapted_set(nullptr, 2, &set), 1);
  ADAPTED_CLASS* cls = nullptr;
  ASSERT_EQ(new_adapted_class(nullptr, &cls), 1);
  // The set holds ids 0 and 1, so only 2 may follow. A refused class still belongs to the caller,
  // which is why the same one can be added two lines down.
  EXPECT_LT(add_adapted_class(nullptr, set, cls, 5), 0);  // ids go in order
  EXPECT_EQ(set->templates->class_count, 2);
  EXPECT_EQ(add_adapted_class(nullptr, set, cls, 2), 1);
  EXPECT_EQ(set->classes[2], cls);
  // Frees the added class too, as the set owns it since the successful add.
  free_adapted_set(nullptr, set);
}

TEST(AdaptedTemplatesTest, OutOfMemoryLeavesNothingBehind) {
  // Read before the limit is set, so the checks at the end compare with the state before the
  // attempt.
  int64_t in_use = V_GetMemoryInUse();
  int64_t blocks = V_GetMemoryBlockCount();
  int64_t limit = V_GetMemoryLimit();
  // Room for the first classes but not for all 300 (each needs a pruner
  // table per 32 classes).
  V_SetMemoryLimit(in_use + 600 * 1024);
  ADAPTED_TEMPLATE_SET* set = nullptr;
  EXPECT_EQ(new_adapted_set(nullptr, 300, &set), 2);
  // Put back before anything is checked, so that a failed expectation does not leave the low limit
  // to later tests.
  V_SetMemoryLimit(limit);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(V_GetMemoryInUse(), in_use);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

TEST(AdaptedTemplatesTest, TentativeConfigVectorsHoldTheHighestPrototype) {
  struct {
    int max_id;
    int words;
  } cases[] = {{0, 1}, {31, 1}, {32, 2}, {511, 16}};
  // The words needed are max_id / 32 + 1: id 31 still fits the first word, 32 opens the second,
  // and 511 needs 16.
  for (auto c : cases) {
    TENTATIVE_CONFIG* config = nullptr;
    ASSERT_EQ(new_tentative_config(c.max_id, &config), 1);
    EXPECT_EQ(config->times_seen, 1);
    EXPECT_EQ(config->proto_words, c.words);
    EXPECT_EQ(config->max_proto_id, c.max_id);
    for (int w = 0; w < c.words; ++w) EXPECT_EQ(config->protos[w], 0u);
    // Sets the last bit the vector must be able to hold, which would lie outside it if it were one
    // word short.
    set_bit(config->protos, c.max_id);
    EXPECT_TRUE(test_bit(config->protos, c.max_id));
    free_tentative_config(config);
  }
  TENTATIVE_CONFIG* config = nullptr;
  // 511 is the highest id accepted, so 512 is the first one refused.
  EXPECT_LT(new_tentative_config(512, &config), 0);
}

TEST(AdaptedTemplatesTest, FreeingAClassFreesItsConfigurationsAndPrototypes) {
  int64_t blocks = V_GetMemoryBlockCount();
  ADAPTED_CLASS* cls = nullptr;
  ASSERT_EQ(new_adapted_class(nullptr, &cls), 1);
  TENTATIVE_CONFIG* tentative = nullptr;
  ASSERT_EQ(new_tentative_config(3, &tentative), 1);
  cls->configs[0] = tentative;
  // A permanent configuration is a plain list of ids ended by -1. It has to come from
  // template_block, since the block count at the end covers that heap.
  int32_t* permanent = static_cast<int32_t*>(template_block(3 * sizeof(int32_t)));
  ASSERT_NE(permanent, nullptr);
  permanent[0] = 5;
  permanent[1] = 7;
  permanent[2] = -1;
  cls->configs[1] = permanent;
  // The slots are untyped, so this bit is what tells the freeing code that slot 1 holds an id list
  // and slot 0 a tentative configuration.
  set_bit(cls->permanent_configs, 1);
  cls->permanent_config_count = 1;
  for (int i = 0; i < 3; ++i) {
    TENTATIVE_PROTO* proto = nullptr;
    ASSERT_EQ(new_tentative_proto(&proto), 1);
    proto->proto_id = static_cast<int16_t>(i);
    // Each push goes to the front and updates the head, so ids 0, 1, 2 end up as 2, 1, 0.
    ASSERT_EQ(push(cls->tentative_protos, proto, &cls->tentative_protos), 1);
  }
  EXPECT_FALSE(adapted_class_is_empty(cls));
  EXPECT_EQ(static_cast<TENTATIVE_PROTO*>(cls->tentative_protos->data)->proto_id, 2);  // newest first
  free_adapted_class(nullptr, cls);
  // Plain list cells come from the C heap; every template block is back.
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

// A set of two classes: class 1 with a tentative configuration, a permanent
// one listing confusions, two tentative prototypes and a learnt prototype.
ADAPTED_TEMPLATE_SET* LearntSet() {
  ADAPTED_TEMPLATE_SET* set = nullptr;
  // Null only if the set itself could not be made. Later failures return the set as far as it was
  // filled, so the caller can still free it.
  if (new_adapted_set(nullptr, 2, &set) != 1) return nullptr;
  ADAPTED_CLASS* cls = set->classes[1];
  TENTATIVE_CONFIG* tentative = nullptr;
  if (new_tentative_config(40, &tentative) != 1) return set;
  // Id 40 lies in the second word of the vector, so a copy that took only the first word would
  // lose it.
  set_bit(tentative->protos, 40);
  tentative->times_seen = 3;
  cls->configs[0] = tentative;
  int32_t* permanent = static_cast<int32_t*>(template_block(3 * sizeof(int32_t)));
  if (!permanent) return set;
  permanent[0] = 0;
  permanent[1] = 9;
  permanent[2] = -1;
  cls->configs[1] = permanent;
  set_bit(cls->permanent_configs, 1);
  set_bit(cls->permanent_protos, 7);
  cls->permanent_config_count = 1;
  set->permanent_class_count = 1;
  // Pushed to the front in turn, so 6 comes before 4 in the list.
  for (int16_t id : {4, 6}) {
    TENTATIVE_PROTO* proto = nullptr;
    if (new_tentative_proto(&proto) != 1) return set;
    proto->proto_id = id;
    // Multiples of a quarter are exact in binary, so id 6 gives exactly 1.5 and can be compared
    // without a tolerance.
    proto->proto.x = 0.25f * id;
    // A prototype that did not get into the list has no owner but this function, so it is freed
    // here.
    if (push(cls->tentative_protos, proto, &cls->tentative_protos) != 1) free_tentative_proto(proto);
  }
  int proto_id = -1;
  // Gives the integer templates a prototype as well, so the copy has learning to carry over in
  // both halves of the set.
  AppendIntegerProto(set->templates->classes[1], &proto_id);
  set->templates->classes[1]->proto_lengths[0] = 3;
  return set;
}

TEST(AdaptedTemplatesTest, ACopyHoldsTheSameLearningInBlocksOfItsOwn) {
  ADAPTED_TEMPLATE_SET* set = LearntSet();
  ASSERT_NE(set, nullptr);
  ADAPTED_TEMPLATE_SET* copy = nullptr;
  ASSERT_EQ(copy_adapted_set(set, &copy), 1);
  // The contents are equal but the version must differ, so that the copy can be told from its
  // original.
  EXPECT_NE(copy->version, set->version);
  EXPECT_EQ(copy->permanent_class_count, 1);
  ASSERT_EQ(copy->templates->class_count, 2);
  EXPECT_NE(copy->templates, set->templates);
  EXPECT_EQ(copy->templates->classes[1]->proto_count, set->templates->classes[1]->proto_count);
  EXPECT_EQ(copy->templates->classes[1]->proto_lengths[0], 3);
  const ADAPTED_CLASS* from = set->classes[1];
  const ADAPTED_CLASS* to = copy->classes[1];
  // The addresses are compared along with the values: shared blocks would pass the value checks
  // and then be freed twice.
  ASSERT_NE(to, from);
  EXPECT_TRUE(adapted_class_is_empty(copy->classes[0]));
  EXPECT_EQ(to->permanent_config_count, 1);
  EXPECT_TRUE(test_bit(to->permanent_protos, 7));
  // The kind of each slot is checked before the casts below, which depend on it.
  EXPECT_TRUE(config_is_permanent(to, 1));
  EXPECT_FALSE(config_is_permanent(to, 0));
  const auto* tentative = static_cast<const TENTATIVE_CONFIG*>(to->configs[0]);
  ASSERT_NE(tentative, from->configs[0]);
  EXPECT_EQ(tentative->times_seen, 3);
  EXPECT_EQ(tentative->max_proto_id, 40);
  EXPECT_TRUE(test_bit(tentative->protos, 40));
  const int32_t* permanent = static_cast<const int32_t*>(to->configs[1]);
  ASSERT_NE(permanent, from->configs[1]);
  EXPECT_EQ(permanent[0], 0);
  EXPECT_EQ(permanent[1], 9);
  EXPECT_EQ(permanent[2], -1);
  // The tentative prototypes in the same order, newest first.
  ASSERT_EQ(count_list_cells(to->tentative_protos), 2);
  const auto* first = static_cast<const TENTATIVE_PROTO*>(to->tentative_protos->data);
  EXPECT_NE(first, from->tentative_protos->data);
  EXPECT_EQ(first->proto_id, 6);
  EXPECT_EQ(first->proto.x, 1.5f);
  EXPECT_EQ(static_cast<const TENTATIVE_PROTO*>(to->tentative_protos->next->data)->proto_id, 4);
  // Each goes on its own: the original freed, the copy is whole.
  free_adapted_set(nullptr, set);
  // Reads through the copy after the original has gone, which works only if the copy owns this
  // block.
  EXPECT_TRUE(test_bit(static_cast<const TENTATIVE_CONFIG*>(copy->classes[1]->configs[0])->protos, 40));
  free_adapted_set(nullptr, copy);
  EXPECT_LT(copy_adapted_set(nullptr, &copy), 0);
}

TEST(AdaptedTemplatesTest, ACopyWithoutMemoryLeavesNothingBehind) {
  ADAPTED_TEMPLATE_SET* set = LearntSet();
  ASSERT_NE(set, nullptr);
  const int64_t limit = V_GetMemoryLimit();
  // Every budget short of the whole copy fails cleanly, at each block.
  bool copied = false;
  // Raises the budget by 4096 bytes a round until a copy succeeds, so the memory runs out at later
  // and later points of the copying. The 4 MiB bound keeps the loop finite.
  for (int64_t room = 0; room < 4 * 1024 * 1024 && !copied; room += 4096) {
    // Taken anew each round, so a leak is reported in the round that caused it.
    const int64_t in_use = V_GetMemoryInUse(), blocks = V_GetMemoryBlockCount();
    V_SetMemoryLimit(in_use + room);
    ADAPTED_TEMPLATE_SET* copy = nullptr;
    const int status = copy_adapted_set(set, &copy);
    // Restored before the result is looked at, so that the checks themselves are not short of
    // memory.
    V_SetMemoryLimit(limit);
    if (status == 1) {
      copied = true;
      free_adapted_set(nullptr, copy);
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(copy, nullptr);
    }
    // Holds for both outcomes: a failed copy has cleaned up after itself, and a successful one was
    // just freed.
    EXPECT_EQ(V_GetMemoryInUse(), in_use);
    EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  }
  // Without this the test would also pass if no budget were ever enough.
  EXPECT_TRUE(copied);
  free_adapted_set(nullptr, set);
}

TEST(AdaptedTemplatesTest, PermanentClassCountGoesPast255) {
  ADAPTED_TEMPLATE_SET* set = nullptr;
  ASSERT_EQ(new_adapted_set(nullptr, 0, &set), 1);
  // Only the field is counted up; the set has no classes, and freeing it must not depend on this
  // number.
  for (int i = 0; i < 300; ++i) ++set->permanent_class_count;
  EXPECT_EQ(set->permanent_class_count, 300);  // a byte would read 44
  free_adapted_set(nullptr, set);
}

}  // namespace

// A configuration made permanent takes exactly the tentative prototypes it
// uses: ids up to its highest whose bit it has.
TEST(AdaptedTemplatesTest, PromotionTakesTheConfigurationsPrototypesOnly) {
  ADAPTED_TEMPLATE_SET* set = nullptr;
  ASSERT_EQ(new_adapted_set(nullptr, 1, &set), 1);
  ADAPTED_CLASS* cls = set->classes[0];
  TENTATIVE_CONFIG* config = nullptr;
  ASSERT_EQ(new_tentative_config(5, &config), 1);
  // Bits 2 and 5 stand for the two prototypes the configuration uses; 5 is also its highest id.
  set_bit(config->protos, 2);
  set_bit(config->protos, 5);
  cls->configs[0] = config;
  // Covers each way to decide: 2 and 5 have their bit, 3 is below the highest id but has none, and
  // 6 lies above it.
  struct Case {
    int16_t id;
    int want;
  } cases[] = {{2, 1}, {5, 1}, {3, 0}, {6, 0}};
  // Names the set, then class 0 and its configuration 0, the one filled above.
  TEMP_PROTO_KEY key = {set, 0, 0};
  for (const Case& c : cases) {
    TENTATIVE_PROTO* proto = nullptr;
    ASSERT_EQ(new_tentative_proto(&proto), 1);
    proto->proto_id = c.id;
    // A result of 1 means the prototype was taken over; after a 0 it still belongs to the test,
    // which frees it below.
    EXPECT_EQ(promote_temp_proto(nullptr, proto, &key), c.want) << c.id;
    EXPECT_EQ(test_bit(cls->permanent_protos, c.id), c.want == 1) << c.id;
    if (c.want == 0) free_tentative_proto(proto);
  }
  // Through the list: promoted cells leave it, the others stay in order.
  for (int16_t id : {6, 5, 3, 2}) {
    TENTATIVE_PROTO* proto = nullptr;
    ASSERT_EQ(new_tentative_proto(&proto), 1);
    proto->proto_id = id;
    ASSERT_EQ(push(cls->tentative_protos, proto, &cls->tentative_protos), 1);
  }
  // The head itself is promoted, so the returned list must replace the old one. Taking 2 and 5
  // leaves 3, 6.
  cls->tentative_protos = delete_d(nullptr, cls->tentative_protos, &key, promote_temp_proto);
  ASSERT_EQ(count_list_cells(cls->tentative_protos), 2);
  EXPECT_EQ(static_cast<TENTATIVE_PROTO*>(cls->tentative_protos->data)->proto_id, 3);
  EXPECT_EQ(static_cast<TENTATIVE_PROTO*>(cls->tentative_protos->next->data)->proto_id, 6);
  free_adapted_set(nullptr, set);
}

TEST(AdaptedTemplatesTest, ClassIdsSortByRatingLowestFirst) {
  float ratings[] = {0.5f, 0.2f, 0.5f, 0.9f};
  int32_t a = 0, b = 1, c = 2, d = 3;
  // The ratings come in as context and the arguments point to ids: class 0 at 0.5 sorts after
  // class 1 at 0.2, giving 1, and swapped arguments give -1.
  EXPECT_EQ(compare_class_ratings(ratings, &a, &b), 1);
  EXPECT_EQ(compare_class_ratings(ratings, &b, &a), -1);
  // Ids 0 and 2 both rate 0.5. The comparison returns 0 and does not fall back on the id, so the
  // order of ties is left to the sort.
  EXPECT_EQ(compare_class_ratings(ratings, &a, &c), 0);
  EXPECT_EQ(compare_class_ratings(ratings, &d, &c), 1);
}
