/*
 * Checks how a text choice is cleared, filled and refilled, and how the better of two is picked.
 * Picking takes over both choices, hands one back and frees the other, so a test releases just the
 * result.
 */
#include <gtest/gtest.h>
#include <float.h>

#include "ccmain/plain_choice.h"

namespace {

// A null text goes in with null byte strings, so such a choice holds no strings at all. The clear
// comes first because set releases whatever strings the choice already has.
PLAIN_CHOICE* Make(const char* text, float rating) {
  PLAIN_CHOICE* c = PLAIN_CHOICE_new();
  c->clear();
  EXPECT_EQ(1, c->set(text, text ? "\1\1" : nullptr, 3, 1, text ? "\1\1" : nullptr, rating, -1.0f));
  return c;
}

TEST(PlainChoice, ClearAndSet) {
  PLAIN_CHOICE* c = PLAIN_CHOICE_new();
  c->clear();
  // The worst values there are: any ordinary rating is lower and any ordinary certainty higher.
  EXPECT_EQ(FLT_MAX, c->rating);
  EXPECT_EQ(-FLT_MAX, c->certainty);
  EXPECT_EQ(nullptr, c->text);
  ASSERT_EQ(1, c->set("ab", "\1\1", 7, 1, "\1\1", 2.5f, -3.0f));
  EXPECT_STREQ("ab", c->text);
  EXPECT_EQ(7, c->origin);
  EXPECT_EQ(1, c->fragment_mark);
  ASSERT_EQ(1, c->set(nullptr, nullptr, 0, 0, nullptr, 1.0f, 0.0f));  // earlier strings released
  EXPECT_EQ(nullptr, c->text);
  EXPECT_EQ(nullptr, c->lengths);
  PLAIN_CHOICE_free(c);
  PLAIN_CHOICE_free(nullptr);
}

TEST(PlainChoice, Better) {
  struct Case {
    const char* first_text;
    float first_rating;
    const char* second_text;
    float second_rating;
    int kept;  // 1 first, 2 second
  } cases[] = {
      {"ab", 2.0f, "cd", 2.0f, 2},   // equal ratings: the second, which has a text
      {"ab", 2.0f, nullptr, 1.0f, 1},  // lower rating without text: freed
      {"ab", 1.0f, "cd", 2.0f, 1},
      {"ab", 3.0f, "cd", 2.0f, 2},
  };
  for (const Case& c : cases) {
    PLAIN_CHOICE* a = Make(c.first_text, c.first_rating);
    PLAIN_CHOICE* b = Make(c.second_text, c.second_rating);
    PLAIN_CHOICE* kept = PLAIN_CHOICE_better(a, b);
    // The std::string makes this a comparison of characters and not of addresses; the kept choice
    // must have a text.
    EXPECT_EQ(c.kept == 1 ? c.first_text : c.second_text, std::string(kept->text));
    PLAIN_CHOICE_free(kept);  // the other was freed: the leak check sees both gone
  }
  // With one side null the other comes back as the same object.
  EXPECT_EQ(nullptr, PLAIN_CHOICE_better(nullptr, nullptr));
  PLAIN_CHOICE* only = Make("x", 1.0f);
  EXPECT_EQ(only, PLAIN_CHOICE_better(nullptr, only));
  EXPECT_EQ(only, PLAIN_CHOICE_better(only, nullptr));
  PLAIN_CHOICE_free(only);
}

}  // namespace
