// The classification steps after matching, on a small character set of our
// own: recording ratings, noise, thinning, numeric mode, choices, speckles.
#include <ctype.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "classify/classifier.h"
#include "dict/choice_access.h"
#include "boxed_blobs.h"
#include "classify_test_support.h"
#include "vkstatus.h"

namespace {

struct Small {
  sdk_engine engine;
  sdk_instance instance;
  std::unique_ptr<Classifier> classifier{new Classifier};
  std::unique_ptr<MATCH_RESULTS> results{new MATCH_RESULTS};
  explicit Small(const std::vector<std::string>& texts) {
    instance.init(&engine);
    instance.engine = &engine;
    CHAR_CODE_SET& set = classifier->char_set;
    for (const std::string& t : texts) {
      set.unichar_insert(t.c_str());
      int id = set.unichar_to_id(t.c_str());
      set.slots[id].is_alpha = t.size() == 1 && isalpha(static_cast<unsigned char>(t[0]));
    }
    classifier->current_char_set = &set;
    init_match_results(results.get());
  }
  int Id(const std::string& t) const { return classifier->char_set.unichar_to_id(t.c_str()); }
  void Record(const std::string& t, float rating) { classifier->record_match(&instance, results.get(), Id(t), 0, rating); }
  std::string Listed() const {
    std::string out;
    for (int i = 0; i < results->match_count; ++i) {
      if (i) out += " ";
      out += classifier->char_set.id_to_unichar(results->classes[i]);
    }
    return out;
  }
};

CHOP_BLOB* Box(int width, int height) {
  classify_test::Ring ring;
  ring.points = {{0, 64}, {0, 64 + height}, {width, 64 + height}, {width, 64}};
  return classify_test::WithBoxes(classify_test::MakeBlob({ring}));
}

}  // namespace

TEST(AdaptiveMatch, RecordMatchKeepsTheBestWithinThePad) {
  Small s({" ", "a", "b", "c"});
  s.Record("a", 0.0f);
  s.Record("b", 0.2f);   // beyond best + 0.15
  s.Record("c", 0.15f);  // at the pad: kept
  s.Record("c", 0.1f);   // rated again: the smaller rating, listed once
  s.Record("c", 0.12f);  // not smaller: ignored
  EXPECT_EQ(s.Listed(), "a c");
  EXPECT_FLOAT_EQ(s.results->ratings[s.Id("c")], 0.1f);
  EXPECT_FLOAT_EQ(s.results->ratings[s.Id("b")], 1.0f);
  EXPECT_EQ(s.results->best_class, s.Id("a"));
  EXPECT_TRUE(s.results->has_non_fragment);
  // No static templates: every configuration is 255.
  EXPECT_EQ(s.results->configs[s.Id("a")], 255);
}

TEST(AdaptiveMatch, NoiseRatingAndItsChoice) {
  Small s({" ", "a"});
  s.results->blob_length = 12;
  s.classifier->classify_as_noise(&s.instance, s.results.get());
  EXPECT_FLOAT_EQ(s.results->ratings[0], 0.5f);
  BLOB_CHOICE_LIST choices;
  ASSERT_EQ(s.classifier->matches_to_choices(&s.instance, s.results.get(), &choices), 1);
  ASSERT_EQ(choices.length(), 1);
  EXPECT_EQ(choices.first_choice()->unichar_id, 0);
  EXPECT_FLOAT_EQ(choices.first_choice()->rating, 9.0f);
  EXPECT_FLOAT_EQ(choices.first_choice()->certainty, -10.0f);
  // A blob length of 0 rates 100 whatever the class's rating.
  s.results->blob_length = 0;
  BLOB_CHOICE_LIST zero;
  ASSERT_EQ(s.classifier->matches_to_choices(&s.instance, s.results.get(), &zero), 1);
  EXPECT_FLOAT_EQ(zero.first_choice()->rating, 100.0f);
  EXPECT_FLOAT_EQ(zero.first_choice()->certainty, -20.0f);
}

TEST(AdaptiveMatch, AtMostTenChoicesAndTheLastPlaceKeptForACharacter) {
  std::vector<std::string> texts = {" "};
  for (char c = 'a'; c <= 'l'; ++c) texts.push_back(std::string(1, c));
  for (int i = 0; i < 9; ++i) texts.push_back("|" + std::string(1, static_cast<char>('m' + i)) + "|0|2");
  {
    Small s(texts);
    s.results->blob_length = 10;
    for (char c = 'a'; c <= 'l'; ++c) s.Record(std::string(1, c), 0.01f * (c - 'a'));
    BLOB_CHOICE_LIST choices;
    ASSERT_EQ(s.classifier->matches_to_choices(&s.instance, s.results.get(), &choices), 1);
    EXPECT_EQ(choices.length(), 10);
    EXPECT_EQ(s.results->match_count, 10);
  }
  {
    Small s(texts);
    s.results->blob_length = 10;
    for (int i = 0; i < 9; ++i) s.Record("|" + std::string(1, static_cast<char>('m' + i)) + "|0|2", 0.01f * i);
    s.Record("a", 0.1f);
    s.Record("b", 0.11f);
    EXPECT_EQ(s.results->best_class, s.Id("a"));  // a fragment never becomes the best
    BLOB_CHOICE_LIST choices;
    ASSERT_EQ(s.classifier->matches_to_choices(&s.instance, s.results.get(), &choices), 1);
    ASSERT_EQ(choices.length(), 10);
    int last = -1;
    for (SLINK* c = choices.first(); c; c = c == choices.last ? nullptr : c->next)
      last = static_cast<BLOB_CHOICE*>(c)->unichar_id;
    EXPECT_EQ(last, s.Id("a"));
  }
}

TEST(AdaptiveMatch, PunctuationAndDigitsAreThinned) {
  Small s({" ", ".", ",", ";", "a", "1", "7"});
  struct Case {
    std::vector<std::string> sorted;
    std::string kept;
  } cases[] = {
      {{".", ",", ";", "a"}, ". , a"},
      {{"1", "a", "7"}, "1 a"},
      {{"a", "7", ".", "1", ","}, "a 7 . ,"},
  };
  for (const Case& c : cases) {
    init_match_results(s.results.get());
    for (const std::string& t : c.sorted) s.results->classes[s.results->match_count++] = s.Id(t);
    s.classifier->thin_punctuation_and_digits(s.results.get());
    EXPECT_EQ(s.Listed(), c.kept);
  }
}

TEST(AdaptiveMatch, NumericModeKeepsDigitsAndRomanLetters) {
  Small s({" ", "l", "O", "x", "a", "1", "0", "-"});
  s.instance.classifier.numeric_mode = true;
  struct Case {
    std::vector<std::pair<std::string, float>> rated;
    std::string kept;
  } cases[] = {
      {{{"l", 0.1f}, {"x", 0.12f}, {"a", 0.05f}, {"-", 0.15f}}, "1 x -"},
      {{{"O", 0.1f}}, "0"},
      // "1" itself within the threshold: "l" is dropped, "1" stays once.
      {{{"1", 0.02f}, {"l", 0.0f}}, "1"},
  };
  for (const Case& c : cases) {
    init_match_results(s.results.get());
    for (const auto& r : c.rated) s.Record(r.first, r.second);
    s.classifier->drop_poor_matches(&s.instance, s.results.get());
    EXPECT_EQ(s.Listed(), c.kept);
  }
  init_match_results(s.results.get());
  s.Record("l", 0.1f);
  s.classifier->drop_poor_matches(&s.instance, s.results.get());
  EXPECT_FLOAT_EQ(s.results->ratings[s.Id("1")], 0.1f);  // "1" takes the rating of "l"
}

TEST(AdaptiveMatch, LargeSpecklesGetTheSpeckleChoice) {
  Small s({" ", "a"});
  struct Case {
    int width, height;
    bool speckle;
  } cases[] = {{30, 30, true}, {39, 30, false}, {30, 39, false}, {38, 38, true}};
  for (const Case& c : cases) {
    CHOP_BLOB* blob = Box(c.width, c.height);
    EXPECT_EQ(is_large_speckle(&s.instance, blob, nullptr), c.speckle) << c.width << "x" << c.height;
    classify_test::FreeBlob(blob);
  }
  BLOB_CHOICE_LIST empty;
  ASSERT_EQ(add_speckle_choice(&s.instance, &empty), 1);
  EXPECT_FLOAT_EQ(empty.first_choice()->rating, 9.0f);
  EXPECT_FLOAT_EQ(empty.first_choice()->certainty, -1.0f);
  BLOB_CHOICE_LIST one;
  append_blob_choice(&one, BLOB_CHOICE(1, 0, 0, 3, 4, 2.5f, -3.0f, 5));
  ASSERT_EQ(add_speckle_choice(&s.instance, &one), 1);
  const BLOB_CHOICE* added = static_cast<const BLOB_CHOICE*>(one.last);
  EXPECT_EQ(added->unichar_id, 0);
  EXPECT_EQ(added->config, 255);
  EXPECT_FLOAT_EQ(added->rating, 12.5f);
  EXPECT_FLOAT_EQ(added->certainty, -3.0f);
  EXPECT_EQ(added->value_a, 3);
  EXPECT_EQ(added->value_c, 5);
}

TEST(AdaptiveMatch, BadArgumentsAndNoSetUpAreRefused) {
  Small s({" ", "a"});
  CHOP_BLOB* blob = Box(60, 60);
  BLOB_CHOICE_LIST choices;
  EXPECT_EQ(s.classifier->AdaptiveClassifier(nullptr, blob, nullptr, &choices), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(s.classifier->AdaptiveClassifier(&s.instance, nullptr, nullptr, &choices), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(s.classifier->AdaptiveClassifier(&s.instance, blob, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // Not set up: no masks, no matcher.
  EXPECT_EQ(s.classifier->AdaptiveClassifier(&s.instance, blob, nullptr, &choices), VK_ERR_INVALID_PARAMETER);
  EXPECT_TRUE(choices.is_empty());
  EXPECT_EQ(classify_blob_hook(nullptr, &s.instance, blob, nullptr, &choices), VK_ERR_INVALID_PARAMETER);
  // Set up without language data: no static templates, every blob is noise.
  ASSERT_EQ(s.classifier->init(&s.instance), 1);
  ASSERT_EQ(s.classifier->InitAdaptiveClassifier(&s.instance), 1);
  EXPECT_FALSE(s.classifier->static_templates_loaded);
  ASSERT_NE(s.classifier->adapted_templates, nullptr);
  ASSERT_EQ(classify_blob_hook(s.classifier.get(), &s.instance, blob, nullptr, &choices), 1);
  ASSERT_EQ(choices.length(), 1);
  EXPECT_EQ(choices.first_choice()->unichar_id, 0);
  classify_test::FreeBlob(blob);
}
