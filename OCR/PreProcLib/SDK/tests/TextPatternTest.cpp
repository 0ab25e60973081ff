/*
 * Checks how classify_word_text_pattern turns a word into a pattern code from the case of its
 * letters and the punctuation around them. The fixture fills a character set and flags its
 * letters; classify then passes each text with its byte lengths, expects status 1 and returns the
 * code. The tests cover a table of words, the length limit, an engine setting and rejected
 * arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/text_pattern.h"
#include "ccutil/char_code_set.h"

namespace {

struct TextPatternTest : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  CHAR_CODE_SET set;
  void SetUp() override {
    instance.init(&engine);
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c), true);
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c), false);
    add("\xC3\xA9", true);  // e acute
    add("\xC3\x89", false);
    // These get no letter flags here. ';' and '9' are not inserted at all, so "word;;" and "9th"
    // try characters that the set does not hold.
    for (const char* p : {"-", "'", ".", ",", "!", "(", ")", "\""}) set.unichar_insert(p);
  }
  void add(const std::string& text, bool lower) {
    set.unichar_insert(text.c_str());
    CHAR_CODE_SLOT& slot = set.slots[set.unichar_to_id(text.c_str())];
    slot.is_alpha = true;
    slot.is_lower = lower;
    slot.is_upper = !lower;
  }
  // Lengths from the UTF-8 lead bytes.
  static std::string lengths_of(const std::string& text) {
    std::string lengths;
    for (size_t i = 0; i < text.size();) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // The lead byte 0xC3 of an accented letter gives 2, so the table's accented words yield the
      // lengths 2, 1, 2. Stepping by n keeps continuation bytes from being taken for lead bytes.
      int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      lengths.push_back(static_cast<char>(n));
      i += n;
    }
    return lengths;
  }
  int32_t classify(const std::string& text) {
    // No case expects -1, so a call that leaves the result unwritten fails the comparison.
    int32_t result = -1;
    EXPECT_EQ(classify_word_text_pattern(&set, &instance, text.c_str(), lengths_of(text).c_str(), &result), 1);
    return result;
  }
};

TEST_F(TextPatternTest, Patterns) {
  struct Case {
    const char* text;
    int32_t pattern;
  } cases[] = {
      {"Hello,", 3},       {"HELLO", 2},       {"ABCDE", 2},       {"house-boats", 1}, {"ab-c", 0},
      {"dog's", 1},        {"A", 0},           {"A.", 5},          {"e.g.", 4},        {"U.S.A", 0},
      {"wow!!", 0},        {"(word)", 1},      {"a-bc", 0},        {"ab-bc", 1},       {"word", 1},
      {"Word", 3},         {"\"Quote\"", 3},   {"word.)", 1},      {"w", 0},           {"", 0},
      {"\xC3\xA9t\xC3\xA9", 1}, {"\xC3\x89T\xC3\x89", 2}, {"wOrd", 0}, {"ab-", 1},     {"U.S.", 5},
      {"Ab.", 3},          {"word;;", 0},      {"9th", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.text), c.pattern) << c.text;
}

TEST_F(TextPatternTest, LongTextsAreNoWords) {
  EXPECT_EQ(classify(std::string(20, 'a')), 1);
  EXPECT_EQ(classify(std::string(21, 'a')), 0);
}

TEST_F(TextPatternTest, InitialLettersSetting) {
  EXPECT_EQ(classify("a-bc"), 0);
  EXPECT_EQ(classify("ab-bc"), 1);
  // The instance was tied to this engine in SetUp, so the change has to reach the very next call.
  engine.min_initial_letters = 1;
  EXPECT_EQ(classify("a-bc"), 1);
  EXPECT_EQ(classify("w"), 1);
}

TEST_F(TextPatternTest, BadArguments) {
  // Starts nonzero to show that a rejected call still sets the result to 0.
  int32_t result = 7;
  EXPECT_EQ(classify_word_text_pattern(nullptr, &instance, "a", "\1", &result), -13);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(classify_word_text_pattern(&set, &instance, "a", nullptr, &result), -13);
  EXPECT_EQ(classify_word_text_pattern(&set, &instance, "a", "\1", nullptr), -13);
  // Lengths that run past the text are no word.
  EXPECT_EQ(classify_word_text_pattern(&set, &instance, "ab", "\1\2", &result), 1);
  EXPECT_EQ(result, 0);
}

}  // namespace
