/*
 * Pins down small callbacks: comparison functions for sorting, equality and release functions for
 * font tables, and a reservation helper for vectors. The comparisons are checked for exact return
 * values where these are fixed, not just for their sign.
 */
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "wordrec/callbacks.h"

TEST(WordrecCallbacks, Orders) {
  float a = 2.9f, b = 2.0f, c = 3.0f;
  // Both values are cut to whole numbers before comparing, so 2.9 and 2.0 tie at 2.
  EXPECT_EQ(order_float_values_truncated(&a, &b), 0);
  EXPECT_GT(order_float_values_truncated(&c, &b), 0);
  EXPECT_LT(order_float_values_truncated(&b, &c), 0);
  int16_t s1 = -5, s2 = 7;
  // The result is the difference itself, -5 - 7 = -12, not just a sign.
  EXPECT_EQ(order_int16_values(&s1, &s2), -12);
  uint32_t u1 = 1, u2 = 3;
  EXPECT_EQ(order_uint32_by_difference(&u1, &u2), -2);

  SHORT_KEYED_RECORD r1 = {-3}, r2 = {4};
  // These comparators take pointers to record pointers, as when an array of pointers is sorted,
  // hence the extra level.
  SHORT_KEYED_RECORD* pr1 = &r1;
  SHORT_KEYED_RECORD* pr2 = &r2;
  EXPECT_EQ(order_by_short_key(&pr1, &pr2), -1);
  EXPECT_EQ(order_by_short_key(&pr2, &pr1), 1);
  EXPECT_EQ(order_by_short_key(&pr1, &pr1), 0);

  FLOAT_KEYED_RECORD f1 = {1.5f}, f2 = {2.5f}, nan = {strtof("nan", nullptr)};
  FLOAT_KEYED_RECORD* pf1 = &f1;
  FLOAT_KEYED_RECORD* pf2 = &f2;
  FLOAT_KEYED_RECORD* pnan = &nan;
  EXPECT_EQ(order_by_float_key_descending(&pf1, &pf2), 1);
  EXPECT_EQ(order_by_float_key_descending(&pf2, &pf1), -1);
  // A NaN is neither less nor greater than any number, so the result is 0.
  EXPECT_EQ(order_by_float_key_descending(&pnan, &pf1), 0);
  EXPECT_EQ(order_by_float_key_ascending(&pf1, &pf2), -1);
  EXPECT_EQ(order_by_float_key_ascending(&pf2, &pf1), 1);
}

TEST(WordrecCallbacks, FontTables) {
  // The names are separate heap copies because free_font_info_name releases them. Entries a and b
  // share neither the pointer nor the second field and still compare equal, so the text decides.
  OcrFontInfo a = {strdup("Serif"), 0}, b = {strdup("Serif"), 1}, c = {strdup("Sans"), 0};
  EXPECT_TRUE(font_infos_equal(a, b));
  EXPECT_FALSE(font_infos_equal(a, c));
  free_font_info_name(a);
  free_font_info_name(b);
  free_font_info_name(c);

  struct Case {
    std::vector<int32_t> x, y;
    bool equal;
  } cases[] = {{{1, 2}, {1, 2, 3}, false}, {{1, 2}, {1, 2}, true}, {{1, 2}, {1, 4}, false}, {{}, {}, true}};
  for (const Case& t : cases) {
    // The extra element keeps the request above zero bytes for an empty set, where malloc could
    // return null.
    FontSet x = {static_cast<int32_t>(t.x.size()), static_cast<int32_t*>(malloc(4 * (t.x.size() + 1)))};
    FontSet y = {static_cast<int32_t>(t.y.size()), static_cast<int32_t*>(malloc(4 * (t.y.size() + 1)))};
    for (size_t i = 0; i < t.x.size(); ++i) x.configs[i] = t.x[i];
    for (size_t i = 0; i < t.y.size(); ++i) y.configs[i] = t.y[i];
    EXPECT_EQ(font_sets_equal(x, y), t.equal);
    free_font_set_indices(x);
    free_font_set_indices(y);
  }
}

TEST(WordrecCallbacks, FourSlots) {
  GenericVector<void*> vector;
  EXPECT_EQ(reserve_four_slots(&vector), 1);
  EXPECT_GE(vector.size_reserved(), 4);
  // Reserving makes room but adds no elements, and a second reservation must keep the stored
  // pointer.
  EXPECT_EQ(vector.size(), 0);
  int value = 0;
  vector.push_back(&value);
  EXPECT_EQ(reserve_four_slots(&vector), 1);
  EXPECT_EQ(vector[0], &value);
  // Null is accepted and does nothing.
  free_block(nullptr);
  free_block(malloc(16));
  free_output_record(malloc(8));
}
