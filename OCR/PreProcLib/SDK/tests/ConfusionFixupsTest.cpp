#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccmain/confusion_fixups.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "reject_word_support.h"

namespace {

using reject_test::Box;
struct ConfusionFixupsTest : reject_test::RejectWordTest {};

TEST_F(ConfusionFixupsTest, ZeroAndOh) {
  struct Case {
    const char* text;
    const char* ids;
    const char* text_after;
  } cases[] = {
      {"B0B", "BOB", "BOB"},       {"1O5", "105", "105"},   {"12.OO", "12.00", "12.00"},
      {"n0", "no", "n0"},          {"0f", "of", "0f"},      {"BO0B", "BOoB", "BOoB"},
      {"house", "house", "house"}, {"h0use", "house", "h0use"},
      // a code's letter prefix before its hyphen and figures
      {"P0-88315", "PO-88315", "PO-88315"}, {"PO-88315", "PO-88315", "PO-88315"},
      {"10-12", "10-12", "10-12"},          {"P0-x", "P0-x", "P0-x"},
  };
  for (const auto& c : cases) {
    WERD_RES word;
    make(&word, c.text);
    ASSERT_EQ(fix_zero_and_oh(&instance, &word), 1);
    EXPECT_EQ(ids_text(word), c.ids) << c.text;
    EXPECT_EQ(text(word), c.text_after) << c.text;
  }
}

TEST_F(ConfusionFixupsTest, ShortDigitLeavesTheWordAlone) {
  WERD_RES word;
  make(&word, "1O5", 0, {2});
  ASSERT_EQ(fix_zero_and_oh(&instance, &word), 1);
  EXPECT_EQ(ids_text(word), "1O5");
  instance.caps_caps = true;  // no height test
  ASSERT_EQ(fix_zero_and_oh(&instance, &word), 1);
  EXPECT_EQ(ids_text(word), "105");
  engine.fix_confusions = false;
  WERD_RES other;
  make(&other, "B0B");
  ASSERT_EQ(fix_zero_and_oh(&instance, &other), 1);
  EXPECT_EQ(ids_text(other), "B0B");
}

TEST_F(ConfusionFixupsTest, BarsAndOnes) {
  struct Case {
    const char* text;
    const char* ids;
  } cases[] = {
      {"|2|", "121"}, {"house", "house"}, {"I2l", "121"}, {"H|x", "Hlx"}, {"aIb", "alb"}, {"|M", "IM"},
  };
  for (const auto& c : cases) {
    WERD_RES word;
    make(&word, c.text);
    fix_bar_ell_one(&instance, &word, nullptr, 0);
    EXPECT_EQ(ids_text(word), c.ids) << c.text;
    EXPECT_EQ(text(word), c.text) << c.text;  // ids only
  }
  // A leading bar before a small letter takes the blob's second choice.
  WERD_RES word;
  make(&word, "|ow");
  BLOB_CHOICE_LIST first;
  first.append_element(new BLOB_CHOICE(set.unichar_to_id("|"), 0, 0, 0, 0, 1, -1, 0));
  first.append_element(new BLOB_CHOICE(set.unichar_to_id("|"), 0, 0, 0, 0, 2, -2, 0));
  BLOB_CHOICE_LIST* lists[] = {&first};
  fix_bar_ell_one(&instance, &word, lists, 1);
  EXPECT_EQ(ids_text(word), "low");  // a bar as second choice reads l
  // Without a choice list the bar stays.
  WERD_RES bare;
  make(&bare, "|ow");
  fix_bar_ell_one(&instance, &bare, nullptr, 0);
  EXPECT_EQ(ids_text(bare), "|ow");
}

TEST_F(ConfusionFixupsTest, DotlessIReadsAsItsNextStroke) {
  struct Case {
    const char* name;
    float top;      // the last blob's top (x-height line 192)
    float bottom;   // its bottom (base line 64)
    bool dot;       // a second outline above the stem
    const char* next;  // the choice ranked after the i
    const char* third;  // the choice ranked after that, or null
    const char* ids;
  } cases[] = {
      {"a digit's height without a dot", 250, 64, false, "1", nullptr, "Page1"},
      {"an ascender without a dot", 250, 64, false, "l", nullptr, "Pagel"},
      {"a dotted i", 250, 64, true, "1", nullptr, "Pagei"},
      {"under a quarter x-height over", 220, 64, false, "1", nullptr, "Pagei"},
      {"no stroke among the choices", 250, 64, false, "t", nullptr, "Pagei"},
      // An i whose dot touches its stem may rank a stroke low: only the
      // next choice counts.
      {"stroke ranked third", 250, 64, false, "t", "l", "Pagei"},
      {"raised i", 250, 96, false, "1", nullptr, "Pagei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WERD_RES word;
    make_boxed(&word, "Pagei", 0,
               {{0, 64, 15, 200}, {20, 64, 35, 192}, {40, 20, 55, 192}, {60, 64, 75, 192}, {80, c.bottom, 88, c.top}});
    if (c.dot) {
      POLY_BLOB* last = static_cast<POLY_BLOB*>(word.outword->blobs.last);
      last->outlines.append_element(Box(80, 210, 88, c.top));
    }
    BLOB_CHOICE_LIST list;
    list.append_element(new BLOB_CHOICE(set.unichar_to_id("i"), 0, 0, 0, 0, 2, -0.5f, 0));
    list.append_element(new BLOB_CHOICE(set.unichar_to_id(c.next), 0, 0, 0, 0, 6, -1.6f, 0));
    if (c.third) list.append_element(new BLOB_CHOICE(set.unichar_to_id(c.third), 0, 0, 0, 0, 7, -1.8f, 0));
    BLOB_CHOICE_LIST* lists[] = {nullptr, nullptr, nullptr, nullptr, &list};
    EXPECT_EQ(fix_dotless_i(&instance, &word, lists, 5), 1);
    EXPECT_EQ(ids_text(word), c.ids);
    EXPECT_EQ(text(word), c.ids);
  }
  // Choice lists that do not match the word's characters change nothing.
  WERD_RES word;
  make_boxed(&word, "ai", 0, {{0, 64, 15, 192}, {20, 64, 28, 250}});
  BLOB_CHOICE_LIST list;
  list.append_element(new BLOB_CHOICE(set.unichar_to_id("1"), 0, 0, 0, 0, 2, -0.5f, 0));
  BLOB_CHOICE_LIST* lists[] = {nullptr, &list};
  EXPECT_EQ(fix_dotless_i(&instance, &word, lists, 1), 1);
  EXPECT_EQ(ids_text(word), "ai");
}

TEST_F(ConfusionFixupsTest, OneEllConflict) {
  struct Case {
    const char* text;
    uint8_t permuter;
    uint8_t conflict;
    std::vector<int> marked;
  } cases[] = {
      {"Il", 0, 1, {0, 1}},     // only conflict characters
      {"house", 0, 0, {}},      // no conflict character
      {"1999", 5, 0, {}},       // a number: its 1 is spared
      {"a1999", 0, 1, {1}},     // digits and letters: the 1 is doubtful
      {"lamp", 6, 0, {}},       // dictionary word; "Iamp" is none
      {"Ice", 6, 1, {0}},       // both "Ice" and "lce" are words
      {"Iater", 0, 0, {}},      // "later" is a word: the l stays in the text
      {"lt", 0, 1, {0}},        // a lower-case pattern starting with l: doubtful
  };
  dictionary = {{"lamp", 6}, {"Ice", 6}, {"lce", 8}, {"later", 6}};
  for (const auto& c : cases) {
    WERD_RES word;
    make(&word, c.text, c.permuter);
    uint8_t conflict = 9;
    ASSERT_EQ(one_ell_conflict(&instance, &word, true, &conflict), 1) << c.text;
    EXPECT_EQ(conflict, c.conflict) << c.text;
    for (int i = 0; i < word.reject_map.length(); ++i) {
      bool expected = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
      EXPECT_EQ(word.reject_map[static_cast<int16_t>(i)].words[0] & 0x0008, expected ? 0x0008 : 0) << c.text << i;
    }
  }
  WERD_RES swapped;
  make(&swapped, "Iater");
  uint8_t conflict = 0;
  ASSERT_EQ(one_ell_conflict(&instance, &swapped, false, &conflict), 1);
  EXPECT_EQ(text(swapped), "later");
}

TEST_F(ConfusionFixupsTest, ConflictNeedsTheDictionary) {
  instance.dict_word_hook = nullptr;
  WERD_RES word;
  make(&word, "lamp", 6);
  uint8_t conflict = 9;
  EXPECT_EQ(one_ell_conflict(&instance, &word, true, &conflict), -16);
  // Words without conflict characters never ask.
  WERD_RES plain;
  make(&plain, "house");
  EXPECT_EQ(one_ell_conflict(&instance, &plain, true, &conflict), 1);
  EXPECT_EQ(conflict, 0);
}

TEST_F(ConfusionFixupsTest, SmallOperations) {
  WERD_RES word;
  make(&word, "..a1b");
  EXPECT_EQ(first_alnum_index(&instance, word.best_choice), 2);
  EXPECT_EQ(first_alnum_offset(&instance, word.best_choice), 2);
  EXPECT_EQ(count_alpha_chars(&instance, word.best_choice), 2);
  EXPECT_FALSE(has_digit_other_than_1(&instance, word.best_choice));
  WERD_RES other;
  make(&other, "a7");
  EXPECT_TRUE(has_digit_other_than_1(&instance, other.best_choice));
}

}  // namespace
