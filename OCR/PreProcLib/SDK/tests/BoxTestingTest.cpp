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

BOX16 B(int l, int b, int r, int t) {
  return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
}

// One row on the baseline y = 10 with x-height 20: one-blob words labelled
// as given, and a two-blob word labelled "b".
struct LabelledPage {
  TEXT_BLOCK_LIST blocks;
  explicit LabelledPage(const std::vector<std::string>& labels) {
    std::vector<WERD*> words;
    int x = 0;
    for (const std::string& label : labels) {
      words.push_back(box_test::MakeWord({{B(x, 10, x + 12, 30)}}, label.c_str()));
      x += 30;
    }
    words.push_back(box_test::MakeWord({{B(x, 10, x + 12, 30)}, {B(x + 16, 10, x + 28, 30)}}, "b"));
    TEXT_ROW* row = box_test::AddRow(box_test::AddBlock(&blocks, B(0, 0, 1000, 40)), words);
    QUAD_SPLINE line;
    int32_t starts[2] = {-32768, 32767};
    double coeffs[3] = {0, 0, 10};
    EXPECT_EQ(1, line.build(1, starts, coeffs));
    EXPECT_EQ(1, row->init_from_baseline(line, 0, 0, 20, 8, -6));
    row->box = B(0, 4, x + 28, 38);
  }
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
