/*
 * Runs the rules that mark single characters of a recognised word as doubtful, and checks the
 * exact flag bits they leave. Most tests build a word through the fixture, adjust the engine
 * settings or the word's fields, call make_reject_map and read back the first flag word of each
 * position. The rest call the helper rules directly: the certainty threshold, the hyphen check,
 * the mostly-rejected rule and the counts. A return of 1 does not mean that no error was noted,
 * since a bad mode is reported through instance.error.code instead.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ccmain/reject_map_rules.h"
#include "ccstruct/bitmap_image.h"
#include "reject_word_support.h"

namespace {

using reject_test::Box;

constexpr uint16_t kRecFailure = 0x0001, kSmallXHeight = 0x0002, kNearEdge = 0x0004, kPoorMatch = 0x0100,
                   kNotAccepted = 0x0200, kHasBlanks = 0x0400, kBadPermuter = 0x0800, kHyphenDoubt = 0x1000,
                   kMostlyRejected = 0x8000;
constexpr uint16_t kHyphenAccept = 0x0080;  // second word

struct RejectMapRulesTest : reject_test::RejectWordTest {
  // Reads the first of the two flag words, so an exact comparison shows that no other mark of that
  // word was set. Accept marks such as kHyphenAccept sit in words[1] and have to be read
  // separately.
  uint16_t flags(WERD_RES& word, int i) { return word.reject_map[static_cast<int16_t>(i)].words[0]; }
  // Owns the lists whose raw pointers choice_lists hands out. They must outlive the call under
  // test, and holding them by unique_ptr keeps their addresses fixed while this vector grows.
  std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> lists;
  std::vector<BLOB_CHOICE_LIST*> choice_lists(const std::vector<float>& certainties) {
    std::vector<BLOB_CHOICE_LIST*> out;
    for (float c : certainties) {
      lists.emplace_back(new BLOB_CHOICE_LIST);
      // A certainty above zero would leave the list empty, which stands for a blob without
      // choices.
      if (c <= 0) lists.back()->append_element(new BLOB_CHOICE(0, 0, 0, 0, 0, 1, c, 0));
      out.push_back(lists.back().get());
    }
    return out;
  }
};

// With a clear gap the expected threshold is the middle of the widest one: -1, -2, -5 gives (-2 +
// -5) / 2 = -3.5, and -1, -4, -5, -9 gives -7. With two blobs, or with equal certainties, it lies
// one below the lowest, so nothing falls under it.
TEST_F(RejectMapRulesTest, PoorMatchThreshold) {
  struct Case {
    std::vector<float> certainties;
    float threshold;
  } cases[] = {
      {{-1, -2, -5}, -3.5f}, {{-1, -2}, -3.0f}, {{-2, -2, -2}, -3.0f}, {{-1, -4, -5, -9}, -7.0f},
  };
  for (const auto& c : cases) {
    auto lists_of = choice_lists(c.certainties);
    EXPECT_FLOAT_EQ(poor_match_threshold(lists_of.data(), static_cast<int32_t>(lists_of.size())), c.threshold);
  }
}

TEST_F(RejectMapRulesTest, PoorChoicesAndSpaces) {
  WERD_RES word;
  make(&word, "abc");
  auto lists_of = choice_lists({-1, -2, -5});
  ASSERT_EQ(make_reject_map(&instance, &word, lists_of.data(), 3, 1), 1);
  EXPECT_EQ(flags(word, 0), 0);
  EXPECT_EQ(flags(word, 1), 0);
  EXPECT_EQ(flags(word, 2), kPoorMatch);

  // Two blobs: the threshold lies below both.
  WERD_RES two;
  make(&two, "ab");
  // The gap of 8 is wide, but two blobs are too few to split: the threshold is -10 and even -9
  // passes.
  auto pair = choice_lists({-1, -9});
  ASSERT_EQ(make_reject_map(&instance, &two, pair.data(), 2, 1), 1);
  EXPECT_EQ(flags(two, 0) | flags(two, 1), 0);

  // Only spaces: failures, never poor matches.
  WERD_RES blank;
  make(&blank, "  ");
  auto blanks = choice_lists({-1, -9});
  ASSERT_EQ(make_reject_map(&instance, &blank, blanks.data(), 2, 1), 1);
  EXPECT_EQ(flags(blank, 0), kRecFailure);
  EXPECT_EQ(flags(blank, 1), kRecFailure);
}

TEST_F(RejectMapRulesTest, FullRuleSet) {
  engine.reject_mode = 5;
  // A dictionary word recognition did not accept.
  WERD_RES word;
  make(&word, "house", 6);
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(flags(word, i), kNotAccepted) << i;
  // A number: no permuter rejection while letters in numbers are allowed.
  WERD_RES number;
  make(&number, "32a", 5);
  number.accepted = 1;
  ASSERT_EQ(make_reject_map(&instance, &number, nullptr, 0, 1), 1);
  EXPECT_EQ(flags(number, 2), 0);
  engine.reject_alphas_in_numbers = true;
  // The same word again with the setting on: the digit stays clear and the letter alone is marked.
  ASSERT_EQ(make_reject_map(&instance, &number, nullptr, 0, 1), 1);
  EXPECT_EQ(flags(number, 0), 0);
  EXPECT_EQ(flags(number, 2), kBadPermuter);
  // A non-word with a space.
  WERD_RES spaced;
  make(&spaced, "ab cd", 0);
  spaced.accepted = 1;
  ASSERT_EQ(make_reject_map(&instance, &spaced, nullptr, 0, 1), 1);
  EXPECT_EQ(flags(spaced, 2), kRecFailure);
  EXPECT_EQ(flags(spaced, 0), kHasBlanks);  // the first word-level mark rejects; the rest skip it
  // Too small an x-height: every position, whatever else.
  WERD_RES tiny;
  make(&tiny, "ab", 6);
  NORM_TRANSFORM small(nullptr, nullptr, 0.0f, 20.0f);  // 128 / 20 = 6.4 pixels
  // This assignment returns a status, 1 for success, so it is checked like a call.
  ASSERT_EQ(tiny.denorm = small, 1);
  ASSERT_EQ(make_reject_map(&instance, &tiny, nullptr, 0, 1), 1);
  EXPECT_EQ(flags(tiny, 0), kSmallXHeight);
  EXPECT_EQ(flags(tiny, 1), kSmallXHeight);
}

TEST_F(RejectMapRulesTest, BadModes) {
  engine.reject_mode = 3;
  WERD_RES word;
  make(&word, "a b");
  // An unknown reject mode still returns 1 and only records its error. The space is marked as a
  // failure all the same, while the letter stays clear.
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), 1);
  EXPECT_EQ(instance.error.code, -1531);
  EXPECT_EQ(flags(word, 0), 0);
  EXPECT_EQ(flags(word, 1), kRecFailure);
  // A valid reject mode is restored first, so the error read below can come only from the done
  // mode.
  engine.reject_mode = 0;
  engine.done_mode = 9;
  word.done = 1;
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), 1);
  EXPECT_EQ(instance.error.code, -1530);
  EXPECT_EQ(word.done, 1);  // kept
}

TEST_F(RejectMapRulesTest, DoneNeedsTheAmbiguityAnswer) {
  WERD_RES word;
  make(&word, "house", 6);
  word.accepted = 1;
  // A word that passes the other rules needs the hook's answer before it can be called done;
  // without a hook the call fails with -16.
  EXPECT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), -16);
  instance.ambiguity_hook = [](void*, sdk_instance*, WORD_CHOICE*, uint8_t* no_dangerous) {
    *no_dangerous = 1;
    return 1;
  };
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), 1);
  EXPECT_EQ(word.done, 1);
  instance.ambiguity_hook = [](void*, sdk_instance*, WORD_CHOICE*, uint8_t* no_dangerous) {
    *no_dangerous = 0;
    return 1;
  };
  // The word enters with done at 1 from the previous call, so the 0 below shows that done is
  // worked out again and can be taken back.
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 2), 1);
  EXPECT_EQ(word.done, 0);
}

TEST_F(RejectMapRulesTest, BlobsAtTheImageEdge) {
  BITMAP_IMAGE page(&instance);
  page.xsize = 300;
  page.ysize = 300;
  instance.page_image = &page;
  WERD_RES word;
  // The first box starts 1 pixel from the left side, the second 20, on a page of 300 by 300.
  make_boxed(&word, "ab", 0, {{1, 80, 15, 200}, {20, 80, 35, 200}});
  WERD* source = nullptr;
  ASSERT_EQ(word.outword->clone(&source), 1);
  word.source_word = source;
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), 1);
  // The flags are masked here because other rules may mark these blobs as well.
  EXPECT_EQ(flags(word, 0) & kNearEdge, kNearEdge);
  EXPECT_EQ(flags(word, 1) & kNearEdge, 0);
  // A negative border switches the edge check off.
  engine.image_border = -1;
  ASSERT_EQ(make_reject_map(&instance, &word, nullptr, 0, 1), 1);
  EXPECT_EQ(flags(word, 0) & kNearEdge, 0);
  delete source;
  // The test owns the clone and the page is a local object, so both pointers are cleared before
  // anything they point at is gone.
  word.source_word = nullptr;
  instance.page_image = nullptr;
}

TEST_F(RejectMapRulesTest, FullStopsAndHyphens) {
  // An isolated mark about twice as wide as high becomes a hyphen.
  WERD_RES word;
  make_boxed(&word, "a.b", 0, {{0, 64, 15, 192}, {30, 100, 50, 110}, {60, 64, 75, 192}});
  ASSERT_EQ(check_hyphen_shapes(&instance, &word), 1);
  // The character ids and the text must change together, or later steps would see two different
  // words.
  EXPECT_EQ(ids_text(word), "a-b");
  EXPECT_EQ(text(word), "a-b");
  EXPECT_EQ(flags(word, 1), kHyphenDoubt);
  // Rejected for its certainty only: accepted as a hyphen, then doubted.
  WERD_RES poor;
  make_boxed(&poor, "a.b", 0, {{0, 64, 15, 192}, {30, 100, 50, 110}, {60, 64, 75, 192}});
  poor.reject_map[1].setrej_poor_certainty();
  ASSERT_EQ(check_hyphen_shapes(&instance, &poor), 1);
  EXPECT_EQ(poor.reject_map[1].words[1] & kHyphenAccept, kHyphenAccept);
  // Accepting the hyphen does not wipe the earlier poor-match mark; both bits remain beside the
  // accept bit in the second word.
  EXPECT_EQ(flags(poor, 1), kPoorMatch | kHyphenDoubt);
  // Ratio about 1.55: it stays a full stop and is doubted.
  WERD_RES stop;
  make_boxed(&stop, "a.b", 0, {{0, 64, 15, 192}, {30, 100, 46, 110}, {60, 64, 75, 192}});
  ASSERT_EQ(check_hyphen_shapes(&instance, &stop), 1);
  EXPECT_EQ(text(stop), "a.b");
  EXPECT_EQ(flags(stop, 1), kHyphenDoubt);
  // The check switched off.
  engine.hyphen_low_ratio = 1.0;
  WERD_RES off;
  make_boxed(&off, "a.b", 0, {{0, 64, 15, 192}, {30, 100, 50, 110}, {60, 64, 75, 192}});
  ASSERT_EQ(check_hyphen_shapes(&instance, &off), 1);
  EXPECT_EQ(text(off), "a.b");
  EXPECT_EQ(flags(off, 1), 0);
}

TEST_F(RejectMapRulesTest, MostlyRejectedAndCounts) {
  WERD_RES word;
  make(&word, "abcdefghijklmnopqrst");
  // 17 of 20 is 85 percent, enough to reject the three that are left. The 16 of 20 further down,
  // 80 percent, leaves the others alone.
  for (int i = 0; i < 17; ++i) word.reject_map[static_cast<int16_t>(i)].setrej_poor_certainty();
  reject_mostly_rejects(&instance, &word);
  for (int i = 17; i < 20; ++i) EXPECT_EQ(flags(word, i), kMostlyRejected) << i;
  WERD_RES fewer;
  make(&fewer, "abcdefghijklmnopqrst");
  for (int i = 0; i < 16; ++i) fewer.reject_map[static_cast<int16_t>(i)].setrej_poor_certainty();
  reject_mostly_rejects(&instance, &fewer);
  EXPECT_EQ(flags(fewer, 19), 0);
  WERD_RES mixed;
  make(&mixed, "a.1b");
  mixed.reject_map[3].setrej_poor_certainty();
  // The a and the 1 count; the full stop is no alphanumeric and the b is rejected.
  EXPECT_EQ(count_alphanums(&instance, &mixed), 2);
  int32_t type = -1;
  dictionary = {{"doc", 7}, {"word", 6}};
  WERD_RES doc;
  make(&doc, "doc");
  ASSERT_EQ(safe_dict_word(&instance, doc.best_choice, &type), 1);
  // Type 7 is turned into 0, so a word known from the document alone is not taken as a dictionary
  // word. The start value of -1 shows that the 0 was written.
  EXPECT_EQ(type, 0);
}

}  // namespace
