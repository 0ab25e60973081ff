#include <gtest/gtest.h>

#include <string.h>

#include "ccmain/word_chars_output.h"
#include "word_output_support.h"

namespace {

using word_output_test::NormBox;
using word_output_test::WordOutputRig;

int run(WordOutputRig& rig, WERD_RES* word) {
  return output_word_chars(&rig.instance, word, &rig.block, &rig.row_res, &word->best_choice->text,
                           &word->best_choice->unichar_lengths, &rig.data.set);
}

// Kinds: 'u' capital, 'l' small letter, 'd' digit, 'b' bracket, '.' other.
struct ClassCase {
  const char* name;
  const char* kinds;
  std::vector<int32_t> tops, bottoms;
  std::vector<uint8_t> in, out;
};

TEST(WordCharsOutput, HeightClassesOfAWord) {
  const ClassCase cases[] = {
      // Capitals, digits and brackets none of which is tall or descends: no correction.
      {"caps and digits", "uudb", {190, 190, 190, 190}, {64, 64, 64, 64}, {0, 0, 0, 0}, {255, 255, 255, 255}},
      // Hello: the capital by its height, the small e and o stay 0, the tall l keeps 1.
      {"Hello", "ullll", {250, 192, 250, 250, 192}, {64, 64, 64, 64, 64}, {1, 0, 1, 1, 0}, {1, 0, 1, 1, 0}},
      // Two letters keep what the blob heights gave.
      {"two letters", "ll", {250, 192}, {64, 64}, {1, 0}, {1, 0}},
      // A capital majority: tall against the capitals' mean top.
      {"capitals", "uuul", {250, 250, 250, 150}, {64, 64, 64, 64}, {1, 1, 1, 0}, {1, 1, 1, 0}},
      // A small letter drawn too short after the first letter is cleared.
      {"short later letter", "llll", {230, 192, 192, 100}, {64, 64, 64, 64}, {1, 0, 0, 1}, {1, 0, 0, 0}},
  };
  for (const ClassCase& c : cases) {
    int32_t n = static_cast<int32_t>(strlen(c.kinds));
    std::vector<uint8_t> kinds(n), upper(n), brackets(n), classes = c.in;
    for (int32_t i = 0; i < n; ++i) {
      kinds[i] = c.kinds[i] == 'u' || c.kinds[i] == 'l' ? 1 : (c.kinds[i] == 'd' ? 2 : 0);
      upper[i] = c.kinds[i] == 'u';
      brackets[i] = c.kinds[i] == 'b';
    }
    word_height_classes(n, kinds.data(), upper.data(), brackets.data(), c.tops.data(), c.bottoms.data(),
                        classes.data());
    EXPECT_EQ(classes, c.out) << c.name;
  }
}

TEST(WordCharsOutput, BlobHeightClassBits) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "Hab", {{0, 64, 10, 214}, {20, 40, 30, 191}, {40, 64, 50, 189}});  // boxes reach one past
  uint8_t classes[3];
  int32_t tops[3], bottoms[3];
  blob_height_classes(&word.outword->blobs, classes, tops, bottoms);
  EXPECT_EQ(classes[0], 1);  // above 210
  EXPECT_EQ(classes[1], 2);  // below 50
  EXPECT_EQ(classes[2], 0);
  EXPECT_EQ(tops[0], 215);
  EXPECT_EQ(tops[2], 190);
  EXPECT_EQ(bottoms[1], 40);
}

TEST(WordCharsOutput, PointSizes) {
  EXPECT_EQ(point_size_from_pixels(34, 300), 8);    // 8.16 + 0.4
  EXPECT_EQ(point_size_from_pixels(100, 72), 100);  // 100.4
  EXPECT_EQ(point_size_keep_close(42, 300, 9), 9);  // 10 is within one of 9
  EXPECT_EQ(point_size_keep_close(42, 300, 8), 10);
  EXPECT_EQ(point_size_keep_close(42, 300, 12), 10);
}

// With x factor 2 and y factor 1 a blob box 100..140 x 50..90 maps to
// columns 50..70 and rows y0 - 90 .. y0 - 50; a space writes the marker
// record with that box, byte for byte as the plain append writes it.
TEST(WordCharsOutput, SpaceRecordWithItsBlobBox) {
  WordOutputRig rig;
  rig.instance.image_scale_x = 2.0f;
  WERD_RES word;
  // Outline boxes reach one past their last point.
  rig.make(&word, "a ", {{60, 114, 89, 153}, {100, 114, 139, 153}}, 0, W_LAST_IN_ROW, -4.0f);
  ASSERT_EQ(run(rig, &word), 1);
  ASSERT_EQ(rig.count(), 2);

  WordOutputRig expected;
  expected.instance.image_scale_x = 2.0f;
  RESBUF_CHAR_VALUES v;
  v.left = 50;
  v.right = 70;
  v.top = 299 - 90;
  v.bottom = 299 - 50;
  v.certainty = -4.0f;
  v.proportional = 1;  // not fixed pitch, no votes
  v.confidence = 80;   // 5 x -4 + 100
  v.point_size = 8;    // 20 + 8 + 6 pixels at 300 dpi
  v.blanks = 0;
  v.kind = 1;
  v.line_end = 1;
  v.word_end = 1;
  v.baseline = 299 - 10;
  v.baseline_deskewed = 299 - 10;
  v.block = &expected.block;
  v.row = &expected.row_res;
  ASSERT_EQ(resbuf_append_char(&expected.instance, '~', v), 0);
  OCR_CHAR_RECORD got = *rig.record(1), want = *expected.record(0);
  got.block = want.block = 0;  // the blocks' addresses differ
  EXPECT_EQ(memcmp(&got, &want, sizeof got), 0);
  EXPECT_EQ(rig.record(1)->left, 50);
  EXPECT_EQ(rig.record(1)->bottom, 249);

  // The recognised first character: the word's blank (none at a line's
  // middle gives 1), not the word's end.
  OCR_CHAR_RECORD* a = rig.record(0);
  EXPECT_STREQ(a->text, "a");
  EXPECT_EQ(a->blanks, 1);
  EXPECT_EQ(a->word_end, 0);
  EXPECT_EQ(a->left, 30);
  EXPECT_EQ(a->word_tag, 7);
}

TEST(WordCharsOutput, CaseCorrectedByHeight) {
  WordOutputRig rig;
  WERD_RES word;
  // "HellO": the last blob is only x-height tall, so the capital O is written small.
  rig.make(&word, "HellO", WordOutputRig::row_of_boxes({250, 192, 250, 250, 192}));
  ASSERT_EQ(run(rig, &word), 1);
  ASSERT_EQ(rig.count(), 5);
  EXPECT_STREQ(rig.record(0)->text, "H");
  EXPECT_STREQ(rig.record(4)->text, "o");
}

TEST(WordCharsOutput, CapitalsAndDigitsKeepTheirCase) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "O0O", WordOutputRig::row_of_boxes({190, 190, 190}));
  ASSERT_EQ(run(rig, &word), 1);
  ASSERT_EQ(rig.count(), 3);
  EXPECT_STREQ(rig.record(0)->text, "O");
  EXPECT_STREQ(rig.record(2)->text, "O");
}

TEST(WordCharsOutput, EarlySendAtALineStart) {
  for (int free_slots : {127, 128}) {
    WordOutputRig rig(kResultHeaderSize + kResultRecordSize * free_slots);
    WERD_RES word;
    rig.make(&word, "ab", WordOutputRig::row_of_boxes({192, 192}), 0, W_FIRST_IN_ROW);
    ASSERT_EQ(run(rig, &word), 1);
    EXPECT_EQ(rig.instance.resbuf_state, free_slots == 127 ? RESBUF_TEXT_MORE : RESBUF_TEXT) << free_slots;
    EXPECT_EQ(rig.count(), 2);
    EXPECT_EQ(rig.record(0)->blanks, 0);  // a line start has no blank
  }
}

TEST(WordCharsOutput, FailedEarlySendLeavesTheWordOut) {
  WordOutputRig rig(kResultHeaderSize + kResultRecordSize * 100);
  rig.instance.resbuf_state = RESBUF_DEAD;
  WERD_RES word;
  rig.make(&word, "ab", WordOutputRig::row_of_boxes({192, 192}), 0, W_FIRST_IN_ROW);
  EXPECT_EQ(run(rig, &word), 1);
  EXPECT_EQ(rig.count(), 0);
}

TEST(WordCharsOutput, WordWithoutCharactersWritesOneMarker) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "ab", WordOutputRig::row_of_boxes({192, 192}), 2, W_LAST_IN_ROW);
  word.word_italic = 1;
  word.end_mark = 1;
  STRING empty_text, empty_lengths;
  ASSERT_EQ(output_word_chars(&rig.instance, &word, &rig.block, &rig.row_res, &empty_text, &empty_lengths,
                              &rig.data.set),
            1);
  ASSERT_EQ(rig.count(), 1);
  OCR_CHAR_RECORD* r = rig.record(0);
  EXPECT_EQ(r->code, '~');
  EXPECT_EQ(r->left, 0);
  EXPECT_EQ(r->right, 31);  // boxes of 10 reach one past
  EXPECT_EQ(r->top, 299 - 129);
  EXPECT_EQ(r->bottom, 299);
  EXPECT_EQ(r->confidence, 60);
  EXPECT_EQ(r->blanks, 2);
  EXPECT_EQ(r->word_end, 1);
  EXPECT_EQ(r->flags & 0x1F, 2);  // italic
  EXPECT_EQ(r->flags & 0xE0, resbuf_end_bits(1, 0, 1, true));
}

TEST(WordCharsOutput, SpacingClassAndConfidence) {
  WordOutputRig rig;
  rig.engine.word_confidence = false;
  WERD_RES word;
  rig.make(&word, "ab", WordOutputRig::row_of_boxes({192, 192}), 1, 0x100);  // fixed pitch
  word.reject_map[1].setrej_poor_certainty();
  ASSERT_EQ(run(rig, &word), 1);
  EXPECT_EQ(rig.record(0)->proportional, 0);
  rig.row_res.spacing_votes = 9;
  rig.row_res.spacing_class = 3;
  EXPECT_EQ(word_spacing_class(&word, &rig.row_res), 3);
  word.spacing_votes = 3;
  word.spacing_class = 2;
  EXPECT_EQ(word_spacing_class(&word, &rig.row_res), 2);
  EXPECT_EQ(word_spacing_class(&word, nullptr), 2);
}

TEST(WordCharsOutput, BadArguments) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "ab", WordOutputRig::row_of_boxes({192, 192}));
  EXPECT_EQ(output_word_chars(nullptr, &word, &rig.block, &rig.row_res, &word.best_choice->text,
                              &word.best_choice->unichar_lengths, &rig.data.set),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(output_word_chars(&rig.instance, &word, &rig.block, &rig.row_res, nullptr, nullptr, &rig.data.set),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(rig.count(), 0);
}

}  // namespace
