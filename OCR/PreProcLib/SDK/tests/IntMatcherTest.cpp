// Class pruner and prototype matcher: votes, the few-features penalty,
// refused classes, evidence and ratings.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classify/classifier.h"
#include "classify/classify_settings.h"
#include "classify/intmatcher.h"

namespace {

class IntMatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(new_int_matcher(&settings_, &matcher_), 1);
    ASSERT_EQ(NewIntegerTemplates(&templates_), 1);
    for (int c = 0; c < 3; ++c) {
      INTEGER_CLASS* cls = nullptr;
      ASSERT_EQ(NewIntegerClass(1, 1, &cls), 1);
      ASSERT_EQ(AppendIntegerClass(templates_, c, cls), 1);
    }
    classifier_.char_set.unichar_insert(" ");
    classifier_.char_set.unichar_insert("a");
    classifier_.char_set.unichar_insert("b");
  }
  void TearDown() override {
    FreeIntegerTemplates(templates_);
    free_int_matcher(matcher_);
  }
  void Vote(int class_id, int x, int y, int d, uint32_t vote) {
    (*templates_->class_pruners[0])[x][y][d][class_pruner_word_of(class_id)] |= vote << class_pruner_shift_of(class_id);
  }
  // A one-prototype class: horizontal through the centre, in `config`.
  INTEGER_CLASS* OneProtoClass(int config) {
    INTEGER_CLASS* cls = nullptr;
    EXPECT_EQ(NewIntegerClass(1, 64, &cls), 1);
    while (cls->config_count <= config) AppendIntegerConfig(cls);
    int id;
    AppendIntegerProto(cls, &id);
    FLOAT_PROTO p{};
    p.length = 0.1f;
    fill_line_equation(&p);
    QuantiseProto(&p, id, cls);
    MarkProtoInProtoPruner(&p, id, cls);
    uint32_t bits[1] = {1};
    SetConfigOfProtos(bits, config, cls);
    return cls;
  }

  CLASSIFY_SETTINGS settings_;
  INT_MATCHER* matcher_ = nullptr;
  INTEGER_TEMPLATES* templates_ = nullptr;
  Classifier classifier_;
  PRUNER_RESULT results_[MAX_NUM_CLASSES];
};

TEST_F(IntMatcherTest, SimilarityTableDefaults) {
  EXPECT_EQ(matcher_->similarity.table_mask, 511u);
  EXPECT_EQ(matcher_->similarity.table_shift, 18);
  EXPECT_EQ(matcher_->similarity.multiplier_mask, 16383);
  EXPECT_EQ(matcher_->similarity.evidence[0], 255);
  EXPECT_LT(matcher_->similarity.evidence[511], matcher_->similarity.evidence[1]);
  SetGoodProtoThreshold(matcher_, 2.0f);
  EXPECT_EQ(matcher_->good_proto_threshold, 255);
  SetBadFeatureThreshold(matcher_, 0.5f);
  EXPECT_EQ(matcher_->bad_feature_threshold, 127);
}

TEST_F(IntMatcherTest, FullVotesRateZeroAndFewFeaturesArePenalised) {
  INTEGER_FEATURE features[3] = {{128, 128, 0, 0}, {128, 128, 0, 0}, {128, 128, 0, 0}};
  Vote(1, 12, 12, 0, 3);
  Vote(2, 12, 12, 0, 2);
  int kept = PruneClasses(&classifier_, matcher_, templates_, 3, features, nullptr, nullptr, results_);
  ASSERT_EQ(kept, 1);  // class 2 (6 of 9) falls below 229/256 of the best
  EXPECT_EQ(results_[0].class_id, 1);
  EXPECT_FLOAT_EQ(results_[0].pruner_rating, 0.0f);

  // Three features against ten expected: 9 - 9 * 7 / (7 + 21) = 7.
  uint16_t expected[3] = {0, 10, 0};
  kept = PruneClasses(&classifier_, matcher_, templates_, 3, features, nullptr, expected, results_);
  ASSERT_GE(kept, 1);
  EXPECT_EQ(results_[0].class_id, 1);
  EXPECT_FLOAT_EQ(results_[0].pruner_rating, 1.0f - 7.0f / 9.0f);

  // A normalisation value lowers the count: ((255 * 30) >> 8) * 3 / 3 = 29.
  uint8_t norm[3] = {0, 255, 0};
  kept = PruneClasses(&classifier_, matcher_, templates_, 3, features, norm, nullptr, results_);
  ASSERT_EQ(kept, 1);
  EXPECT_EQ(results_[0].class_id, 2);
}

TEST_F(IntMatcherTest, VoteValuesComeFromTheSettings) {
  CLASSIFY_SETTINGS generous;
  generous.pruner_vote_values[0] = 1;  // even an empty field votes
  INT_MATCHER* matcher = nullptr;
  ASSERT_EQ(new_int_matcher(&generous, &matcher), 1);
  INTEGER_FEATURE feature = {128, 128, 0, 0};
  Vote(1, 12, 12, 0, 3);
  EXPECT_EQ(PruneClasses(&classifier_, matcher, templates_, 1, &feature, nullptr, nullptr, results_), 1);
  EXPECT_EQ(results_[0].class_id, 1);
  EXPECT_EQ(matcher->class_counts[2], 1);
  free_int_matcher(matcher);
}

TEST_F(IntMatcherTest, RefusedClassesGetNoVotes) {
  INTEGER_FEATURE feature = {128, 128, 0, 0};
  Vote(1, 12, 12, 0, 3);
  EXPECT_EQ(PruneClasses(nullptr, matcher_, templates_, 1, &feature, nullptr, nullptr, results_), 0);
  classifier_.char_set.set_black_and_whitelist("ab", nullptr);
  EXPECT_EQ(PruneClasses(&classifier_, matcher_, templates_, 1, &feature, nullptr, nullptr, results_), 0);
  EXPECT_EQ(PruneClasses(&classifier_, matcher_, templates_, 0, &feature, nullptr, nullptr, results_), 0);
}

TEST_F(IntMatcherTest, ExactFeatureGivesFullEvidence) {
  INTEGER_CLASS* cls = OneProtoClass(0);
  INTEGER_FEATURE feature = {128, 128, 0, 0};
  INT_RESULT result;
  MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &feature, 0, &result);
  // Feature evidence 255 plus the prototype's slots (255, 0) over 1 + 2.
  double raw = (65536.0 - 510 * 256 / 3) / 65536.0;
  EXPECT_NEAR(result.rating, raw * 100 / 114, 1e-6);
  EXPECT_EQ(result.config, 0);
  EXPECT_EQ(result.unmatched_features, 0);
  ClearNormWeight(matcher_);
  MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &feature, 200, &result);
  EXPECT_NEAR(result.rating, raw, 1e-6);
  RestoreNormWeight(matcher_);

  // A far feature matches nothing.
  INTEGER_FEATURE far = {250, 10, 128, 0};
  MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &far, 0, &result);
  EXPECT_EQ(result.unmatched_features, 1);

  int16_t protos[4];
  SetGoodProtoThreshold(matcher_, 0.4f);
  EXPECT_EQ(ListGoodProtos(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &feature, protos), 1);
  uint8_t bad[4];
  SetBadFeatureThreshold(matcher_, 0.5f);
  INTEGER_FEATURE both[2] = {feature, far};
  ASSERT_EQ(ListBadFeatures(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 2, both, bad), 1);
  EXPECT_EQ(bad[0], 1);
  FreeIntegerClass(cls);
}

TEST_F(IntMatcherTest, UpperConfigurationsGatherEvidence) {
  INTEGER_CLASS* cls = OneProtoClass(40);
  EXPECT_EQ(proto_for_id(cls, 0)->configs[1], 1u << 8);
  INTEGER_FEATURE feature = {128, 128, 0, 0};
  INT_RESULT result;
  MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &feature, 0, &result);
  EXPECT_EQ(result.config, 40);
  EXPECT_LT(result.rating, 0.5f);
  uint32_t lower_only[2] = {~0u, 0};
  MatchClass(matcher_, cls, kAllProtosOn, lower_only, 100, 1, &feature, 0, &result);
  EXPECT_NEAR(result.rating, 100.0 / 114, 1e-6);  // nothing matched
  FreeIntegerClass(cls);
}

// Each byte of configurations takes the evidence of the prototype it holds,
// and only where the mask lets it through.
TEST_F(IntMatcherTest, EveryConfigurationByteGathersEvidence) {
  for (int config : {0, 7, 8, 15, 31, 32, 39, 56, 63}) {
    INTEGER_CLASS* cls = OneProtoClass(config);
    INTEGER_FEATURE feature = {128, 128, 0, 0};
    INT_RESULT result;
    MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &feature, 0, &result);
    EXPECT_EQ(result.config, config);
    EXPECT_LT(result.rating, 0.5f) << config;
    uint32_t without[2] = {~0u, ~0u};
    without[config / 32] &= ~(1u << (config % 32));
    MatchClass(matcher_, cls, kAllProtosOn, without, 100, 1, &feature, 0, &result);
    EXPECT_NEAR(result.rating, 100.0 / 114, 1e-6) << config;  // nothing matched
    FreeIntegerClass(cls);
  }
}

TEST_F(IntMatcherTest, ClassWithoutConfigurations) {
  INTEGER_CLASS* cls = nullptr;
  ASSERT_EQ(NewIntegerClass(0, 0, &cls), 1);
  INTEGER_FEATURE feature = {128, 128, 0, 0};
  INT_RESULT result;
  MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, 1, &feature, 128, &result);
  EXPECT_NEAR(result.rating, (14 * 0.5 + 100) / 114.0, 1e-6);
  FreeIntegerClass(cls);
}

// A class of random prototypes (lengths up to past the 32 slots a prototype
// keeps), each in a configuration with chance 1/share; its prototypes are
// added to made. Null when the class cannot be made.
INTEGER_CLASS* RandomIntegerClass(int protos, int configs, unsigned share, std::mt19937& random,
                                  std::vector<FLOAT_PROTO>* made) {
  INTEGER_CLASS* cls = nullptr;
  if (NewIntegerClass(protos, configs, &cls) != 1) return nullptr;
  bool ok = true;
  for (int c = 0; c < configs; ++c) ok = ok && AppendIntegerConfig(cls) >= 0;
  for (int k = 0; k < protos && ok; ++k) {
    int id;
    ok = AppendIntegerProto(cls, &id) == 1;
    if (!ok) break;
    FLOAT_PROTO p{};
    p.x = std::uniform_real_distribution<float>(-0.4f, 0.4f)(random);
    p.y = std::uniform_real_distribution<float>(-0.4f, 0.4f)(random);
    p.direction = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    p.length = std::uniform_real_distribution<float>(0.02f, 2.0f)(random);
    fill_line_equation(&p);
    QuantiseProto(&p, id, cls);
    MarkProtoInProtoPruner(&p, id, cls);
    made->push_back(p);
  }
  if (!ok) {
    FreeIntegerClass(cls);
    return nullptr;
  }
  for (int c = 0; c < configs; ++c) {
    std::vector<uint32_t> bits((protos + 31) / 32);
    for (int k = 0; k < protos; ++k)
      if (random() % share == 0) bits[k / 32] |= 1u << (k % 32);
    SetConfigOfProtos(bits.data(), c, cls);
  }
  return cls;
}

// A feature on the prototype, give or take a little, or (one time in
// `offShare`) anywhere.
INTEGER_FEATURE FeatureNear(const FLOAT_PROTO& p, unsigned offShare, std::mt19937& random) {
  auto near = [&](float v) {
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v * 256 + random() % 9 - 4.0f)));
  };
  return random() % offShare ? INTEGER_FEATURE{near(p.x + 0.5f), near(p.y + 0.5f), near(p.direction), 0}
                             : INTEGER_FEATURE{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                               static_cast<uint8_t>(random()), 0};
}

// Configuration and prototype masks of a trial: all on, or random words.
void TrialMasks(int trial, std::mt19937& random, uint32_t configs_on[2], std::vector<uint32_t>* protos_on) {
  configs_on[0] = trial % 2 ? static_cast<uint32_t>(random()) : ~0u;
  configs_on[1] = trial % 3 ? static_cast<uint32_t>(random()) : ~0u;
  protos_on->assign(kAllProtosOn, kAllProtosOn + MAX_NUM_PROTO_SETS * 2);
  if (trial % 4 == 1)
    for (uint32_t& w : *protos_on) w = static_cast<uint32_t>(random());
}

// The 16-byte and 32-byte steps give the plain road's results exactly,
// from raw and from prepared features: classes of many prototypes, each in
// a random choice of configurations, random features and masks; some
// trials put every feature on a few prototypes, so that their rows of
// best evidences fill up.
TEST_F(IntMatcherTest, EveryEvidenceRoadGivesThePlainRoadsMatches) {
  std::mt19937 random(80);
  struct Shape {
    int protos, configs;
  } shapes[] = {{1, 1}, {20, 17}, {64, 64}, {100, 33}, {300, 64}, {512, 8}};
  const EVIDENCE_ROAD roads[] = {NARROW_EVIDENCE, WIDE_EVIDENCE};
  const bool wide_there = __builtin_cpu_supports("avx2");
  for (const Shape& shape : shapes) {
    std::vector<FLOAT_PROTO> made;
    INTEGER_CLASS* cls = RandomIntegerClass(shape.protos, shape.configs, 3, random, &made);
    ASSERT_NE(cls, nullptr);
    int matched = 0;
    for (int trial = 0; trial < 24; ++trial) {
      std::vector<INTEGER_FEATURE> features(1 + random() % (trial % 6 == 5 ? 500 : 150));
      // Half of them on a prototype, give or take a little; or all on three.
      const size_t few = trial % 3 == 2 ? 3 : made.size();
      for (INTEGER_FEATURE& f : features) f = FeatureNear(made[random() % std::min(few, made.size())], 2, random);
      uint32_t configs_on[2];
      std::vector<uint32_t> protos_on;
      TrialMasks(trial, random, configs_on, &protos_on);
      const int16_t count = static_cast<int16_t>(features.size());
      MATCH_FEATURES prepared;
      ASSERT_TRUE(PrepareMatchFeatures(count, features.data(), &prepared));
      const EVIDENCE_ROAD was = SetEvidenceRoad(SCALAR_EVIDENCE);
      INT_RESULT plain{};
      MatchClass(matcher_, cls, protos_on.data(), configs_on, 100, count, features.data(), 50, &plain);
      for (const EVIDENCE_ROAD road : roads) {
        if (road == WIDE_EVIDENCE && !wide_there) continue;
        for (const bool ready : {false, true}) {
          SetEvidenceRoad(road);
          INT_RESULT got{};
          if (ready)
            MatchPreparedClass(matcher_, cls, protos_on.data(), configs_on, 100, &prepared, 50, &got);
          else
            MatchClass(matcher_, cls, protos_on.data(), configs_on, 100, count, features.data(), 50, &got);
          const std::string at = std::to_string(shape.protos) + " prototypes, trial " + std::to_string(trial) +
                                 ", road " + std::to_string(road) + (ready ? ", prepared" : "");
          EXPECT_EQ(got.rating, plain.rating) << at;
          EXPECT_EQ(got.config, plain.config) << at;
          EXPECT_EQ(got.config2, plain.config2) << at;
          EXPECT_EQ(got.unmatched_features, plain.unmatched_features) << at;
        }
      }
      SetEvidenceRoad(was);
      // The rating of no evidence at all: no configuration let through.
      const uint32_t none_on[2] = {0, 0};
      INT_RESULT nothing{};
      MatchClass(matcher_, cls, protos_on.data(), none_on, 100, count, features.data(), 50, &nothing);
      if (plain.rating < nothing.rating) ++matched;
    }
    EXPECT_GE(matched, 5) << shape.protos << " prototypes";  // else the shape shows nothing
    FreeIntegerClass(cls);
  }
}

// The road the processor cannot take is not taken; the choice is given back.
TEST_F(IntMatcherTest, EvidenceRoadsAreChosenAndGivenBack) {
  const EVIDENCE_ROAD was = SetEvidenceRoad(SCALAR_EVIDENCE);
  EXPECT_EQ(was, __builtin_cpu_supports("avx2") ? WIDE_EVIDENCE : NARROW_EVIDENCE);
  EXPECT_EQ(SetEvidenceRoad(WIDE_EVIDENCE), SCALAR_EVIDENCE);
  EXPECT_EQ(SetEvidenceRoad(static_cast<EVIDENCE_ROAD>(7)),
            __builtin_cpu_supports("avx2") ? WIDE_EVIDENCE : NARROW_EVIDENCE);
  EXPECT_EQ(SetEvidenceRoad(was), NARROW_EVIDENCE);
}

// Prototypes the mask shuts, whole sets of them or some, match as if the
// pruner never let them through: the same ratings, configurations and good
// prototypes as the class with those pruner bits cleared and every
// prototype let through.
TEST_F(IntMatcherTest, MaskedPrototypesMatchLikePrototypesThePrunerDrops) {
  std::mt19937 random(23);
  std::vector<FLOAT_PROTO> made;
  INTEGER_CLASS* cls = RandomIntegerClass(300, 33, 3, random, &made);
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->proto_set_count, 5);
  std::vector<INTEGER_FEATURE> features(140);
  auto near = [&](float v) {
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v * 256 + random() % 5 - 2.0f)));
  };
  for (INTEGER_FEATURE& f : features) {
    const FLOAT_PROTO& p = made[random() % made.size()];
    f = INTEGER_FEATURE{near(p.x + 0.5f), near(p.y + 0.5f), near(p.direction), 0};
  }
  const int16_t count = static_cast<int16_t>(features.size());
  // Sets 0 and 2 shut, set 3 half open, the rest (and bits past the class's
  // prototypes) open.
  std::vector<uint32_t> mask(kAllProtosOn, kAllProtosOn + MAX_NUM_PROTO_SETS * 2);
  mask[0] = mask[1] = mask[4] = mask[5] = 0;
  mask[6] = static_cast<uint32_t>(random());
  mask[7] = static_cast<uint32_t>(random());
  struct Seen {
    INT_RESULT result;
    std::vector<int16_t> good;
  };
  auto match = [&](const uint32_t* protos_on, bool wide) {
    Seen seen{};
    const EVIDENCE_ROAD was = SetEvidenceRoad(wide ? WIDE_EVIDENCE : NARROW_EVIDENCE);
    MatchClass(matcher_, cls, protos_on, kAllConfigsOn, 100, count, features.data(), 50, &seen.result);
    SetEvidenceRoad(was);
    seen.good.resize(MAX_NUM_PROTOS);
    seen.good.resize(ListGoodProtos(matcher_, cls, protos_on, kAllConfigsOn, 100, count, features.data(),
                                    seen.good.data()));
    return seen;
  };
  const Seen masked[2] = {match(mask.data(), false), match(mask.data(), true)};
  const Seen open = match(kAllProtosOn, true);
  for (int s = 0; s < cls->proto_set_count; ++s)
    for (int param = 0; param < NUM_PP_PARAMS; ++param)
      for (int bucket = 0; bucket < NUM_PP_BUCKETS; ++bucket)
        for (int w = 0; w < 2; ++w) cls->proto_sets[s]->pruner[param][bucket][w] &= mask[2 * s + w];
  for (const bool wide : {false, true}) {
    const Seen dropped = match(kAllProtosOn, wide);
    const Seen& want = masked[wide];
    EXPECT_EQ(dropped.result.rating, want.result.rating) << wide;
    EXPECT_EQ(dropped.result.config, want.result.config) << wide;
    EXPECT_EQ(dropped.result.config2, want.result.config2) << wide;
    EXPECT_EQ(dropped.result.unmatched_features, want.result.unmatched_features) << wide;
    EXPECT_EQ(dropped.good, want.good) << wide;
  }
  // The shut prototypes mattered: with them the class rates otherwise.
  EXPECT_NE(open.result.rating, masked[1].result.rating);
  EXPECT_FALSE(masked[1].good.empty());
  FreeIntegerClass(cls);
}

// A class the prototype mask leaves one set of (both vector roads keep that
// set apart, whichever it is) matches on every road, raw or prepared, as on
// the plain one, and leaves no row behind: the open class rates afterwards
// as before.
TEST_F(IntMatcherTest, OneSetLetThroughMatchesAsThePlainRoad) {
  std::mt19937 random(41);
  std::vector<FLOAT_PROTO> made;
  INTEGER_CLASS* cls = RandomIntegerClass(300, 40, 3, random, &made);
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->proto_set_count, 5);
  std::vector<INTEGER_FEATURE> features(300);
  for (INTEGER_FEATURE& f : features) f = FeatureNear(made[random() % made.size()], 4, random);
  const int16_t count = static_cast<int16_t>(features.size());
  MATCH_FEATURES prepared;
  ASSERT_TRUE(PrepareMatchFeatures(count, features.data(), &prepared));
  const EVIDENCE_ROAD was = SetEvidenceRoad(SCALAR_EVIDENCE);
  INT_RESULT open_before{};
  MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), 50, &open_before);
  const bool wide_there = __builtin_cpu_supports("avx2");
  int rated = 0;
  for (int s = 0; s < cls->proto_set_count; ++s) {
    for (const bool half : {false, true}) {
      std::vector<uint32_t> mask(MAX_NUM_PROTO_SETS * 2, 0);
      mask[2 * s] = half ? static_cast<uint32_t>(random()) : ~0u;
      mask[2 * s + 1] = half ? static_cast<uint32_t>(random()) : ~0u;
      // Every configuration, or a random few of the 40.
      const uint32_t some_on[2] = {static_cast<uint32_t>(random()), static_cast<uint32_t>(random()) & 0xffu};
      const uint32_t* configs_on = (s + half) % 2 ? some_on : kAllConfigsOn;
      SetEvidenceRoad(SCALAR_EVIDENCE);
      INT_RESULT plain{};
      MatchClass(matcher_, cls, mask.data(), configs_on, 100, count, features.data(), 50, &plain);
      const uint32_t none_on[2] = {0, 0};
      INT_RESULT nothing{};
      MatchClass(matcher_, cls, mask.data(), none_on, 100, count, features.data(), 50, &nothing);
      if (plain.rating < nothing.rating) ++rated;
      for (const EVIDENCE_ROAD road : {NARROW_EVIDENCE, WIDE_EVIDENCE}) {
        if (road == WIDE_EVIDENCE && !wide_there) continue;
        for (const bool ready : {false, true}) {
          SetEvidenceRoad(road);
          INT_RESULT got{};
          if (ready)
            MatchPreparedClass(matcher_, cls, mask.data(), configs_on, 100, &prepared, 50, &got);
          else
            MatchClass(matcher_, cls, mask.data(), configs_on, 100, count, features.data(), 50, &got);
          const std::string at = "set " + std::to_string(s) + (half ? " half" : "") + ", road " +
                                 std::to_string(road) + (ready ? ", prepared" : "");
          EXPECT_EQ(got.rating, plain.rating) << at;
          EXPECT_EQ(got.config, plain.config) << at;
          EXPECT_EQ(got.config2, plain.config2) << at;
          EXPECT_EQ(got.unmatched_features, plain.unmatched_features) << at;
          SetEvidenceRoad(SCALAR_EVIDENCE);
          INT_RESULT open_after{};
          MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), 50, &open_after);
          EXPECT_EQ(open_after.rating, open_before.rating) << at;
          EXPECT_EQ(open_after.config, open_before.config) << at;
          EXPECT_EQ(open_after.config2, open_before.config2) << at;
          EXPECT_EQ(open_after.unmatched_features, open_before.unmatched_features) << at;
        }
      }
    }
  }
  SetEvidenceRoad(was);
  EXPECT_GE(rated, 5);  // else the sets showed nothing
  FreeIntegerClass(cls);
}

// Only the prototype rows a class reached are summed and cleared: what a
// matcher rated before must not show in the next class's rating, nor in its
// good prototypes or bad features, whatever the sizes of the two.
TEST_F(IntMatcherTest, ARatingDoesNotDependOnTheClassesMatchedBefore) {
  std::mt19937 random(17);
  std::vector<FLOAT_PROTO> made;
  auto random_class = [&](int protos, int configs) {
    INTEGER_CLASS* cls = RandomIntegerClass(protos, configs, 2, random, &made);
    EXPECT_NE(cls, nullptr);
    return cls;
  };
  // Features on (or near) the prototypes of both classes.
  auto near = [&](float v) {
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v * 256 + random() % 5 - 2.0f)));
  };
  struct Pair {
    int before_protos, protos;
  } pairs[] = {{200, 200}, {512, 70}, {30, 300}, {64, 65}};
  for (const Pair& pair : pairs) {
    made.clear();
    INTEGER_CLASS* before = random_class(pair.before_protos, 20);
    INTEGER_CLASS* cls = random_class(pair.protos, 20);
    ASSERT_TRUE(before && cls);
    std::vector<INTEGER_FEATURE> features(120);
    for (INTEGER_FEATURE& f : features) {
      const FLOAT_PROTO& p = made[random() % made.size()];
      f = INTEGER_FEATURE{near(p.x + 0.5f), near(p.y + 0.5f), near(p.direction), 0};
    }
    const int16_t count = static_cast<int16_t>(features.size());
    const std::string at = std::to_string(pair.before_protos) + " then " + std::to_string(pair.protos);
    INT_MATCHER* fresh = nullptr;
    ASSERT_EQ(new_int_matcher(&settings_, &fresh), 1);
    INT_RESULT alone{};
    MatchClass(fresh, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), 50, &alone);
    int16_t good_alone[MAX_NUM_PROTOS];
    uint8_t bad_alone[256];
    const int goods = ListGoodProtos(fresh, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), good_alone);
    const int bads = ListBadFeatures(fresh, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), bad_alone);
    free_int_matcher(fresh);
    EXPECT_GT(goods, 0) << at;  // else the rows show nothing
    for (const bool wide : {true, false}) {
      const EVIDENCE_ROAD was = SetEvidenceRoad(wide ? WIDE_EVIDENCE : NARROW_EVIDENCE);
      INT_RESULT first{}, again{};
      MatchClass(matcher_, before, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), 50, &first);
      MatchClass(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), 50, &again);
      SetEvidenceRoad(was);
      EXPECT_EQ(again.rating, alone.rating) << at;
      EXPECT_EQ(again.config, alone.config) << at;
      EXPECT_EQ(again.config2, alone.config2) << at;
      EXPECT_EQ(again.unmatched_features, alone.unmatched_features) << at;
    }
    int16_t good[MAX_NUM_PROTOS];
    uint8_t bad[256];
    ListGoodProtos(matcher_, before, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), good);
    ASSERT_EQ(ListGoodProtos(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), good), goods)
        << at;
    EXPECT_TRUE(std::equal(good, good + goods, good_alone)) << at;
    ListBadFeatures(matcher_, before, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), bad);
    ASSERT_EQ(ListBadFeatures(matcher_, cls, kAllProtosOn, kAllConfigsOn, 100, count, features.data(), bad), bads)
        << at;
    EXPECT_TRUE(std::equal(bad, bad + bads, bad_alone)) << at;
    FreeIntegerClass(before);
    FreeIntegerClass(cls);
  }
}

// The prototype matcher one step at a time, as first written: every
// prototype of every set against every feature, each configuration's best
// evidence summed a feature at a time, each prototype's best evidences
// kept in full. The fast roads must give its results bit for bit.
INT_RESULT ReferenceMatch(const INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                          const uint32_t* config_mask, uint16_t blob_length, const std::vector<INTEGER_FEATURE>& features,
                          uint8_t norm_factor) {
  const SIMILARITY_TABLE& sim = matcher->similarity;
  const int configs = std::min<int>(cls->config_count, MAX_NUM_CONFIGS);
  const int sets = std::min<int>(cls->proto_set_count, MAX_NUM_PROTO_SETS);
  auto bit = [](const uint32_t* words, int i) { return (words[i / 32] >> (i % 32)) & 1; };
  // The configurations of both masks among the class's first `configs`.
  auto both = [](const uint32_t* a, const uint32_t* b, int configs) {
    const uint64_t valid = configs >= 64 ? ~0ull : (1ull << configs) - 1;
    return ((a[0] & b[0]) | (static_cast<uint64_t>(a[1] & b[1]) << 32)) & valid;
  };
  std::vector<int64_t> sums(MAX_NUM_CONFIGS, 0);
  std::vector<std::vector<int>> best(MAX_NUM_PROTOS);
  int unmatched = 0;
  for (const INTEGER_FEATURE& f : features) {
    int evidence_of[MAX_NUM_CONFIGS] = {};
    bool any = false;
    for (int s = 0; s < sets; ++s) {
      const INTEGER_PROTO_SET* set = cls->proto_sets[s];
      if (!set) continue;
      for (int b = 0; b < PROTOS_PER_PROTO_SET; ++b) {
        const int k = PROTOS_PER_PROTO_SET * s + b;
        if (k >= cls->proto_count || !bit(proto_mask, k)) continue;
        if (!bit(set->pruner[PRUNER_X][f.x >> 2], b) || !bit(set->pruner[PRUNER_Y][f.y >> 2], b) ||
            !bit(set->pruner[PRUNER_DIRECTION][f.direction >> 2], b))
          continue;
        const INTEGER_PROTO& proto = set->protos[b];
        int32_t a3 = 2 * proto.A * (f.x - 128) - proto.B * (f.y - 128) + 512 * proto.C;
        a3 = a3 < 0 ? -a3 - 1 : a3;
        a3 = std::min(a3, sim.multiplier_mask);
        int32_t m = 256 * static_cast<int8_t>(static_cast<uint8_t>(f.direction - proto.direction));
        m = m < 0 ? -m - 1 : m;
        m = std::min(m, 16383);
        const uint32_t index = (static_cast<uint32_t>(a3 * a3) + static_cast<uint32_t>(m * m)) >> sim.table_shift;
        const int evidence = index > sim.table_mask ? 0 : sim.evidence[index];
        if (evidence == 0) continue;
        for (uint64_t c = both(config_mask, proto.configs, configs); c; c &= c - 1) {
          const int j = __builtin_ctzll(c);
          if (evidence > evidence_of[j]) evidence_of[j] = evidence;
          any = true;
        }
        const int length = std::min<int>(cls->proto_lengths ? cls->proto_lengths[k] : 0, MAX_PROTO_EVIDENCE_SLOTS);
        std::vector<int>& kept = best[k];
        kept.insert(std::upper_bound(kept.begin(), kept.end(), evidence, std::greater<int>()), evidence);
        if (static_cast<int>(kept.size()) > length) kept.pop_back();
      }
    }
    if (!any) ++unmatched;
    for (int j = 0; j < configs; ++j) sums[j] += evidence_of[j];
  }
  for (int k = 0; k < cls->proto_count && k < MAX_NUM_PROTOS; ++k) {
    int sum = 0;
    for (int e : best[k]) sum += e;
    const INTEGER_PROTO& proto = cls->proto_sets[k / PROTOS_PER_PROTO_SET]->protos[k % PROTOS_PER_PROTO_SET];
    for (uint64_t c = both(config_mask, proto.configs, configs); c; c &= c - 1) sums[__builtin_ctzll(c)] += sum;
  }
  const int count = static_cast<int>(features.size());
  int32_t top = 0, second = 0;
  int top_config = 0, second_config = 0;
  for (int j = 0; j < configs; ++j) {
    const int32_t denominator = count + cls->config_lengths[j];
    const int32_t value = denominator > 0 ? static_cast<int32_t>(sums[j] * 256 / denominator) : 0;
    if (value > top) {
      second_config = top == 0 ? j : top_config;
      second = top;
      top = value;
      top_config = j;
    } else if (value > second) {
      second = value;
      second_config = j;
    }
  }
  const double raw = configs == 0 ? 1.0 : (65536.0 - top) / 65536.0;
  const double w = matcher->norm_weight;
  INT_RESULT result{};
  result.rating = static_cast<float>(w + blob_length > 0 ? (w * norm_factor / 256.0 + raw * blob_length) / (w + blob_length)
                                                         : raw);
  result.config = static_cast<uint8_t>(top_config);
  result.config2 = static_cast<uint8_t>(second_config);
  result.unmatched_features = static_cast<uint16_t>(unmatched);
  return result;
}

// One blob's features made ready once and matched against many classes
// give, on both roads and through MatchClass alike, the reference's
// ratings: classes of one to eight sets, up to 64 configurations, masks,
// and more features than the 16-bit running sums hold before they are
// moved on (all of them on one prototype in every configuration).
TEST_F(IntMatcherTest, PreparedFeaturesMatchEveryClassAsTheReference) {
  std::mt19937 random(2080);
  struct Shape {
    int protos, configs, features;
    bool one_prototype;  // every feature on prototype 0, in every configuration
  } shapes[] = {{1, 1, 1, false},     {40, 20, 60, false},  {64, 64, 150, false}, {130, 40, 300, false},
                {300, 33, 270, false}, {512, 64, 200, false}, {3, 64, 512, true}};
  int compared = 0, rated = 0;
  for (const Shape& shape : shapes) {
    std::vector<FLOAT_PROTO> made;
    INTEGER_CLASS* cls = RandomIntegerClass(shape.protos, shape.configs, shape.one_prototype ? 1 : 3, random, &made);
    ASSERT_NE(cls, nullptr);
    for (int trial = 0; trial < 8; ++trial) {
      std::vector<INTEGER_FEATURE> features(shape.features);
      for (INTEGER_FEATURE& f : features) {
        const FLOAT_PROTO& p = made[shape.one_prototype ? 0 : random() % made.size()];
        if (shape.one_prototype)
          f = INTEGER_FEATURE{static_cast<uint8_t>((p.x + 0.5f) * 256), static_cast<uint8_t>((p.y + 0.5f) * 256),
                              static_cast<uint8_t>(p.direction * 256), 0};
        else
          f = FeatureNear(p, 3, random);
      }
      uint32_t configs_on[2];
      std::vector<uint32_t> protos_on;
      TrialMasks(trial, random, configs_on, &protos_on);
      const int16_t count = static_cast<int16_t>(features.size());
      const INT_RESULT want = ReferenceMatch(matcher_, cls, protos_on.data(), configs_on, 100, features, 50);
      MATCH_FEATURES* ready = &matcher_->blob_features;
      ASSERT_TRUE(PrepareMatchFeatures(count, features.data(), ready));
      for (const bool wide : {true, false}) {
        const EVIDENCE_ROAD was = SetEvidenceRoad(wide ? WIDE_EVIDENCE : NARROW_EVIDENCE);
        INT_RESULT direct{}, prepared{};
        MatchClass(matcher_, cls, protos_on.data(), configs_on, 100, count, features.data(), 50, &direct);
        MatchPreparedClass(matcher_, cls, protos_on.data(), configs_on, 100, ready, 50, &prepared);
        SetEvidenceRoad(was);
        const std::string at = std::to_string(shape.protos) + " prototypes, " + std::to_string(shape.features) +
                               " features, trial " + std::to_string(trial) + (wide ? ", wide" : ", narrow");
        for (const INT_RESULT* got : {&direct, &prepared}) {
          EXPECT_EQ(got->rating, want.rating) << at;
          EXPECT_EQ(got->config, want.config) << at;
          EXPECT_EQ(got->config2, want.config2) << at;
          EXPECT_EQ(got->unmatched_features, want.unmatched_features) << at;
        }
        ++compared;
      }
      if (want.rating < 0.9f) ++rated;
    }
    FreeIntegerClass(cls);
  }
  EXPECT_EQ(compared, 7 * 8 * 2);
  EXPECT_GE(rated, 20);  // else the classes showed no evidence to compare
}

TEST_F(IntMatcherTest, PreparedFeaturesRefuseCountsTheyCannotHold) {
  std::vector<INTEGER_FEATURE> features(kMaxIntFeatures + 1, INTEGER_FEATURE{128, 128, 0, 0});
  MATCH_FEATURES* ready = &matcher_->blob_features;
  EXPECT_FALSE(PrepareMatchFeatures(kMaxIntFeatures + 1, features.data(), ready));
  EXPECT_EQ(ready->count, 0);
  EXPECT_FALSE(PrepareMatchFeatures(-1, features.data(), ready));
  EXPECT_FALSE(PrepareMatchFeatures(3, nullptr, ready));
  EXPECT_TRUE(PrepareMatchFeatures(0, nullptr, ready));
  EXPECT_TRUE(PrepareMatchFeatures(kMaxIntFeatures, features.data(), ready));
  EXPECT_EQ(ready->count, kMaxIntFeatures);
}

// Appends count classes of one prototype each to templates, class c named
// name(c) in the classifier's character set.
void AppendNamedClasses(INTEGER_TEMPLATES* templates, Classifier* classifier, int count,
                        const std::function<std::string(int)>& name) {
  for (int c = 0; c < count; ++c) {
    INTEGER_CLASS* cls = nullptr;
    ASSERT_EQ(NewIntegerClass(1, 1, &cls), 1);
    ASSERT_EQ(AppendIntegerClass(templates, c, cls), 1);
    classifier->char_set.unichar_insert(name(c).c_str());
  }
}

// Runs `body` on the pruner's plain road and on its wide one (the plain one
// again where the processor lacks AVX2), giving the road back after.
void OnEachPrunerRoad(const std::function<void()>& body) {
  for (EVIDENCE_ROAD road : {SCALAR_EVIDENCE, WIDE_EVIDENCE}) {
    SCOPED_TRACE(road == SCALAR_EVIDENCE ? "plain road" : "wide road");
    const EVIDENCE_ROAD was = SetEvidenceRoad(road);
    body();
    SetEvidenceRoad(was);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Every vote set's counts equal one vote at a time, on two tables of random
// fields and one of threes, and more features than the summing blocks hold (also fewer
// than one block, and none).
TEST(IntMatcherVotes, CountsEqualOneVoteAtATime) {
  constexpr int kClasses = 70;
  INTEGER_TEMPLATES* templates = nullptr;
  ASSERT_EQ(NewIntegerTemplates(&templates), 1);
  Classifier classifier;
  ASSERT_NO_FATAL_FAILURE(
      AppendNamedClasses(templates, &classifier, kClasses, [](int c) { return "c" + std::to_string(c); }));
  ASSERT_EQ(templates->pruner_count, 3);
  std::mt19937 random(80);
  for (int t = 0; t < templates->pruner_count; ++t) {
    uint32_t* words = &(*templates->class_pruners[t])[0][0][0][0];
    // The last table votes 3 everywhere: the largest sums the blocks must hold.
    for (size_t i = 0; i < sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t); ++i) words[i] = t == 2 ? ~0u : random();
  }
  std::vector<INTEGER_FEATURE> features(1300);
  for (INTEGER_FEATURE& f : features)
    f = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
  const int vote_sets[][4] = {{0, 1, 2, 3}, {0, 1, 3, 7}, {1, 2, 3, 4}, {0, 200, 300, 400}};
  const int feature_counts[] = {1300, 600, 7, 0};
  std::vector<PRUNER_RESULT> results(MAX_NUM_CLASSES);
  OnEachPrunerRoad([&] {
    for (const auto& votes : vote_sets) {
      CLASSIFY_SETTINGS settings;
      for (int i = 0; i < 4; ++i) settings.pruner_vote_values[i] = votes[i];
      INT_MATCHER* matcher = nullptr;
      ASSERT_EQ(new_int_matcher(&settings, &matcher), 1);
      for (int n : feature_counts) {
        PruneClasses(&classifier, matcher, templates, static_cast<int16_t>(n), features.data(), nullptr, nullptr,
                     results.data());
        for (int c = 0; c < kClasses; ++c) {
          int32_t want = 0;
          for (int f = 0; f < n; ++f) {
            const int x = (3 * features[f].x) >> 5, y = (3 * features[f].y) >> 5, d = (3 * features[f].direction) >> 5;
            const uint32_t word = (*templates->class_pruners[c / CLASSES_PER_PRUNER])[x][y][d][class_pruner_word_of(c)];
            want += votes[(word >> class_pruner_shift_of(c)) & 3];
          }
          if (c >= classifier.char_set.slot_count || !classifier.char_set.slots[c].enabled) want = 0;
          ASSERT_EQ(matcher->class_counts[c], want) << "votes " << votes[1] << " features " << n << " class " << c;
        }
      }
      free_int_matcher(matcher);
    }
  });
  FreeIntegerTemplates(templates);
}

// The pruner's corrections, adjusted counts and list (eight classes a step
// on the wide road) are the plain formula's: random votes, expected counts
// that make the few-features division, norm factors, refused classes,
// fragments (never the best count; refused when fragments are skipped, on
// one matcher switched back and forth) and a class count not a multiple of
// eight.
TEST(IntMatcherVotes, AdjustedCountsFollowThePlainFormula) {
  constexpr int kClasses = 150;
  // Fragments in the eight-class steps and in the last partial step; 77 and
  // 148 vote 3 everywhere, so a best count taking them would raise the
  // threshold.
  const std::vector<int> kFragments = {10, 11, 77, 148};
  const std::vector<int> kLoudFragments = {77, 148};
  INTEGER_TEMPLATES* templates = nullptr;
  ASSERT_EQ(NewIntegerTemplates(&templates), 1);
  Classifier classifier;
  ASSERT_NO_FATAL_FAILURE(AppendNamedClasses(templates, &classifier, kClasses, [&](int c) {
    const std::string text = "a" + std::to_string(c);
    return std::count(kFragments.begin(), kFragments.end(), c) > 0 ? "|" + text + "|0|2" : text;
  }));
  for (int c : kFragments) ASSERT_NE(classifier.char_set.slots[c].fragment, nullptr) << c;
  classifier.char_set.set_black_and_whitelist("a3a17a64a149", nullptr);
  std::mt19937 random(83);
  for (int t = 0; t < templates->pruner_count; ++t) {
    uint32_t* words = &(*templates->class_pruners[t])[0][0][0][0];
    for (size_t i = 0; i < sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t); ++i) words[i] = random();
  }
  for (int c : kLoudFragments) {
    uint32_t* words = &(*templates->class_pruners[class_pruner_table_of(c)])[0][0][0][0];
    for (int cell = 0; cell < kClassPrunerCells; ++cell)
      words[cell * WERDS_PER_CP_VECTOR + class_pruner_word_of(c)] |= 3u << class_pruner_shift_of(c);
  }
  CLASSIFY_SETTINGS settings;
  INT_MATCHER* matcher = nullptr;
  ASSERT_EQ(new_int_matcher(&settings, &matcher), 1);
  std::vector<INTEGER_FEATURE> features(kMaxIntFeatures);
  std::vector<uint16_t> expected(kClasses);
  std::vector<uint8_t> norms(kClasses);
  std::vector<PRUNER_RESULT> results(MAX_NUM_CLASSES);
  int fragments_listed = 0, fragments_above_best = 0;
  OnEachPrunerRoad([&] {
    for (int round = 0; round < 30; ++round) {
      for (INTEGER_FEATURE& f : features)
        f = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
      for (uint16_t& e : expected) e = static_cast<uint16_t>(round % 3 == 0 ? random() % 65536 : random() % 300);
      for (uint8_t& v : norms) v = static_cast<uint8_t>(random());
      for (int n : {kMaxIntFeatures, 200, 30, 5, 1, 0}) {
        for (bool skip : {false, true, false}) {
          settings.pruner_skip_fragments = skip;
          const int kept = PruneClasses(&classifier, matcher, templates, static_cast<int16_t>(n), features.data(),
                                        round % 2 ? norms.data() : nullptr, round % 5 ? expected.data() : nullptr,
                                        results.data());
          int32_t best = 0;
          std::vector<int32_t> adjusted(kClasses);
          for (int c = 0; c < kClasses; ++c) {
            int32_t count = 0;
            for (int f = 0; f < n; ++f)
              count += class_pruner_vote(templates, c, (3 * features[f].x) >> 5, (3 * features[f].y) >> 5,
                                         (3 * features[f].direction) >> 5);
            const int e = round % 5 ? expected[c] : 0;
            if (n < e) count -= count * (e - n) / (e - n + settings.pruner_few_features_factor * n);
            const bool fragment = classifier.char_set.slots[c].fragment != nullptr;
            if (!classifier.char_set.slots[c].enabled || (skip && fragment)) count = 0;
            ASSERT_EQ(matcher->class_counts[c], count)
                << "round " << round << " features " << n << " skip " << skip << " class " << c;
            const int norm = round % 2 ? norms[c] : 0;
            adjusted[c] = count - (((norm * settings.pruner_norm_multiplier) >> 8) * 3) / 3;
            ASSERT_EQ(matcher->adjusted_counts[c], adjusted[c]) << "class " << c;
            if (!fragment) best = std::max(best, adjusted[c]);
          }
          const int32_t threshold = std::max(1, (best * settings.pruner_threshold_fraction) >> 8);
          int want = 0;
          for (int c = 0; c < kClasses; ++c) want += adjusted[c] >= threshold;
          ASSERT_EQ(kept, want) << "round " << round << " features " << n << " skip " << skip;
          for (int k = 0; k < kept; ++k) {
            ASSERT_GE(adjusted[results[k].class_id], threshold);
            if (k > 0) ASSERT_LE(adjusted[results[k].class_id], adjusted[results[k - 1].class_id]);
          }
          for (int c : kLoudFragments) {
            const bool listed = std::any_of(results.begin(), results.begin() + kept,
                                            [c](const PRUNER_RESULT& r) { return r.class_id == c; });
            if (skip) {
              ASSERT_FALSE(listed) << "class " << c;
            }
            fragments_listed += listed;
            fragments_above_best += !skip && n > 0 && adjusted[c] > best;
          }
        }
      }
    }
  });
  // The cases the fragments are there for came up: listed when not skipped,
  // and above the best count they are kept out of.
  EXPECT_GT(fragments_listed, 0);
  EXPECT_GT(fragments_above_best, 0);
  free_int_matcher(matcher);
  FreeIntegerTemplates(templates);
}

// A matcher keeps the set's refused and fragment marks between calls: it
// prunes as a fresh one does when templates of other class counts take
// turns (the wide ones past the set's 40 slots) and when the set's flags
// change in between.
TEST(IntMatcherVotes, KeptMarksFollowTheSetAndTheClassCount) {
  Classifier classifier;
  for (int c = 0; c < 40; ++c) classifier.char_set.unichar_insert(("k" + std::to_string(c)).c_str());
  std::mt19937 random(82);
  INTEGER_TEMPLATES* wide = nullptr;
  INTEGER_TEMPLATES* narrow = nullptr;
  for (auto [templates, classes] : {std::pair<INTEGER_TEMPLATES**, int>{&wide, 50}, {&narrow, 20}}) {
    ASSERT_EQ(NewIntegerTemplates(templates), 1);
    for (int c = 0; c < classes; ++c) {
      INTEGER_CLASS* cls = nullptr;
      ASSERT_EQ(NewIntegerClass(1, 1, &cls), 1);
      ASSERT_EQ(AppendIntegerClass(*templates, c, cls), 1);
    }
    for (int t = 0; t < (*templates)->pruner_count; ++t) {
      uint32_t* words = &(*(*templates)->class_pruners[t])[0][0][0][0];
      for (size_t i = 0; i < sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t); ++i) words[i] = random();
    }
  }
  std::vector<INTEGER_FEATURE> features(200);
  for (INTEGER_FEATURE& f : features)
    f = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
  CLASSIFY_SETTINGS settings;
  settings.pruner_threshold_fraction = 0;  // every class with a vote listed
  INT_MATCHER* kept = nullptr;
  ASSERT_EQ(new_int_matcher(&settings, &kept), 1);
  std::vector<PRUNER_RESULT> got(MAX_NUM_CLASSES), want(MAX_NUM_CLASSES);
  const struct {
    INTEGER_TEMPLATES* templates;
    const char* whitelist;  // null: the set as it is
  } steps[] = {{narrow, nullptr}, {wide, nullptr}, {narrow, nullptr}, {narrow, "k1k3k5k7k30"}, {wide, nullptr},
               {wide, ""}, {narrow, nullptr}, {wide, nullptr}};
  OnEachPrunerRoad([&] {
    for (const auto& step : steps) {
      if (step.whitelist) classifier.char_set.set_black_and_whitelist(nullptr, step.whitelist[0] ? step.whitelist : nullptr);
      INT_MATCHER* fresh = nullptr;
      ASSERT_EQ(new_int_matcher(&settings, &fresh), 1);
      const int n = PruneClasses(&classifier, kept, step.templates, 200, features.data(), nullptr, nullptr, got.data());
      const int m = PruneClasses(&classifier, fresh, step.templates, 200, features.data(), nullptr, nullptr, want.data());
      ASSERT_EQ(n, m);
      ASSERT_GT(n, 0);
      for (int k = 0; k < n; ++k) ASSERT_EQ(got[k].class_id, want[k].class_id);
      for (int c = 0; c < step.templates->class_count; ++c) ASSERT_EQ(kept->class_counts[c], fresh->class_counts[c]);
      free_int_matcher(fresh);
    }
  });
  free_int_matcher(kept);
  FreeIntegerTemplates(wide);
  FreeIntegerTemplates(narrow);
}

// The grouped tables (four read in one load) give every count and list the
// tables read one by one give: random fields, a partial last group, a
// missing table, feature counts across the summing blocks; and they follow
// the prototypes learning marks in the tables, and a copy. The tables one by
// one are read on the plain road, the groups on both.
TEST(IntMatcherVotes, GroupedTablesCountAsTheTablesOneByOne) {
  constexpr int kClasses = 150;  // five tables: one whole group and one of one
  INTEGER_TEMPLATES* templates = nullptr;
  ASSERT_EQ(NewIntegerTemplates(&templates), 1);
  Classifier classifier;
  ASSERT_NO_FATAL_FAILURE(
      AppendNamedClasses(templates, &classifier, kClasses, [](int c) { return "c" + std::to_string(c); }));
  ASSERT_EQ(templates->pruner_count, 5);
  std::mt19937 random(81);
  for (int t = 0; t < templates->pruner_count; ++t) {
    uint32_t* words = &(*templates->class_pruners[t])[0][0][0][0];
    // Sparse fields in table 0, so that learning's marks change its counts.
    for (size_t i = 0; i < sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t); ++i)
      words[i] = t == 3 ? ~0u : (t == 0 ? random() & random() & random() : random());
  }
  template_free(templates->class_pruners[2]);
  templates->class_pruners[2] = nullptr;
  INTEGER_TEMPLATES* plain = nullptr;
  ASSERT_EQ(CopyIntegerTemplatesData(templates, &plain), 1);
  ASSERT_EQ(plain->pruner_groups, nullptr);
  PreparePrunerGroups(templates);
  ASSERT_NE(templates->pruner_groups, nullptr);
  std::vector<INTEGER_FEATURE> features(kMaxIntFeatures);
  std::vector<uint16_t> expected(kClasses);
  for (uint16_t& e : expected) e = static_cast<uint16_t>(random() % 40);
  CLASSIFY_SETTINGS settings;
  INT_MATCHER* grouped = nullptr;
  INT_MATCHER* one_by_one = nullptr;
  ASSERT_EQ(new_int_matcher(&settings, &grouped), 1);
  ASSERT_EQ(new_int_matcher(&settings, &one_by_one), 1);
  std::vector<PRUNER_RESULT> got(MAX_NUM_CLASSES), want(MAX_NUM_CLASSES);
  auto same_counts = [&](const INTEGER_TEMPLATES* with_groups, int rounds) {
    for (int round = 0; round < rounds; ++round) {
      for (INTEGER_FEATURE& f : features)
        f = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
      for (int n : {kMaxIntFeatures, 300, 86, 85, 84, 6, 5, 1, 0}) {
        const EVIDENCE_ROAD was = SetEvidenceRoad(SCALAR_EVIDENCE);
        const int kept_plain = PruneClasses(&classifier, one_by_one, plain, static_cast<int16_t>(n), features.data(),
                                            nullptr, expected.data(), want.data());
        SetEvidenceRoad(was);
        OnEachPrunerRoad([&] {
          const int kept = PruneClasses(&classifier, grouped, with_groups, static_cast<int16_t>(n), features.data(),
                                        nullptr, expected.data(), got.data());
          ASSERT_EQ(kept, kept_plain) << "features " << n;
          for (int c = 0; c < 5 * CLASSES_PER_PRUNER; ++c)
            ASSERT_EQ(grouped->class_counts[c], one_by_one->class_counts[c]) << "features " << n << " class " << c;
          for (int k = 0; k < kept; ++k) {
            ASSERT_EQ(got[k].class_id, want[k].class_id);
            ASSERT_EQ(got[k].pruner_rating, want[k].pruner_rating);
          }
        });
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  };
  same_counts(templates, 20);
  std::vector<uint32_t> marked_before(sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t));
  memcpy(marked_before.data(), templates->class_pruners[0], sizeof(CLASS_PRUNER_TABLE));
  // Groups wanted and not made yet are made at the first prototype marked.
  INTEGER_TEMPLATES* lazy = nullptr;
  ASSERT_EQ(CopyIntegerTemplatesData(plain, &lazy), 1);
  lazy->keeps_pruner_groups = true;
  for (int c : {1, 5, 140}) {
    FLOAT_PROTO proto{};
    proto.x = 0.1f * static_cast<float>(c % 7) - 0.3f;
    proto.y = 0.05f * static_cast<float>(c % 5);
    proto.direction = 0.1f * static_cast<float>(c % 10);
    proto.length = 0.3f;
    fill_line_equation(&proto);
    MarkProtoInClassPruner(&proto, c, templates);
    MarkProtoInClassPruner(&proto, c, plain);
    MarkProtoInClassPruner(&proto, c, lazy);
  }
  ASSERT_NE(lazy->pruner_groups, nullptr);
  same_counts(lazy, 3);
  FreeIntegerTemplates(lazy);
  ASSERT_EQ(memcmp(templates->class_pruners[0], plain->class_pruners[0], sizeof(CLASS_PRUNER_TABLE)), 0);
  ASSERT_NE(memcmp(templates->class_pruners[0], marked_before.data(), sizeof(CLASS_PRUNER_TABLE)), 0);
  INTEGER_TEMPLATES* fresh = nullptr;
  ASSERT_EQ(CopyIntegerTemplatesData(plain, &fresh), 1);
  PreparePrunerGroups(fresh);
  ASSERT_NE(fresh->pruner_groups, nullptr);
  EXPECT_EQ(memcmp(fresh->pruner_groups, templates->pruner_groups, 2 * kClassPrunerCells * 4 * sizeof(uint64_t)), 0);
  FreeIntegerTemplates(fresh);
  same_counts(templates, 10);
  INTEGER_TEMPLATES* copy = nullptr;
  ASSERT_EQ(CopyIntegerTemplatesData(templates, &copy), 1);
  ASSERT_NE(copy->pruner_groups, nullptr);
  same_counts(copy, 3);
  free_int_matcher(grouped);
  free_int_matcher(one_by_one);
  FreeIntegerTemplates(copy);
  FreeIntegerTemplates(plain);
  FreeIntegerTemplates(templates);
}

}  // namespace
