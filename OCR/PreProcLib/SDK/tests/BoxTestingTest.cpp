// Box testing over labelled words: which words are read (one single-byte
// label, one blob, not excluded), and a failing reading ends the walk with
// its status. The classifier is the word recogniser rig's double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_page_builders.h"
#include "ccmain/box_testing.h"
#include "word_recogniser_rig.h"

namespace {

// One row of one-blob words labelled as given and a two-blob word "b".
struct LabelledPage {
  TEXT_BLOCK_LIST blocks;
  explicit LabelledPage(const std::vector<std::string>& labels) { box_test::AddLabelledRow(&blocks, labels); }
};

int g_fail_with = 0;
int g_calls = 0;

int CountingHook(void* recogniser, sdk_instance* instance, CHOP_BLOB* prev, CHOP_BLOB* blob, CHOP_BLOB* next,
                 BLOB_CHOICE_LIST** out) {
  ++g_calls;
  if (g_fail_with) {
    *out = nullptr;
    return g_fail_with;
  }
  return recogniser_rig::ReaderHook(recogniser, instance, prev, blob, next, out);
}

}  // namespace

TEST(BoxTesting, OnlyOneByteLabelsOfOneBlobAreRead) {
  ASSERT_TRUE(recogniser_rig::Data().ok) << "English language data did not load";
  struct Case {
    std::vector<std::string> labels;
    const char* exclusions;
    int read;
  } cases[] = {
      {{"a", ".", "|a|0|2", "\xC3\xA9", ""}, "", 2},
      {{"a", ".", "|a|0|2", "\xC3\xA9", ""}, ".", 1},
      {{"a", ".", "|a|0|2", "\xC3\xA9", ""}, "a.", 0},
      {{"|x|1|3", "\xE2\x80\x9C"}, "", 0},
  };
  for (const Case& c : cases) {
    recogniser_rig::Scripted s;
    s.e.instance.classify_blob_hook = CountingHook;
    ASSERT_EQ(1, s.e.engine.box_test_exclusions.assign_text(c.exclusions));
    LabelledPage page(c.labels);
    g_calls = 0;
    EXPECT_EQ(1, test_box_words(&s.e.recogniser, &s.e.instance, &page.blocks)) << c.exclusions;
    EXPECT_EQ(c.read, g_calls) << c.exclusions;
    // The page is not changed by the test.
    EXPECT_EQ(int(c.labels.size()) + 1, page.blocks.first_block()->rows.first_row()->words.length());
    ASSERT_EQ(1, s.e.engine.box_test_exclusions.assign_text(""));
  }
}

TEST(BoxTesting, AFailingReadingEndsTheWalk) {
  ASSERT_TRUE(recogniser_rig::Data().ok) << "English language data did not load";
  recogniser_rig::Scripted s;
  s.e.instance.classify_blob_hook = CountingHook;
  LabelledPage page({"a", "c", "d"});
  g_calls = 0;
  g_fail_with = -7;
  EXPECT_EQ(-7, test_box_words(&s.e.recogniser, &s.e.instance, &page.blocks));
  g_fail_with = 0;
  EXPECT_EQ(1, g_calls);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, test_box_words(nullptr, &s.e.instance, &page.blocks));
}
