/*
 * Tests the corrections that run over finished character records: the choice between kana scripts,
 * the size variants of kana, and the case of Cyrillic letters. Each test appends records with add
 * or letter, line by line in reading order, then calls one fix and looks at the same records
 * again, since the fixes work in place. The script and variant tables belong to the fixture and
 * are indexed by character id, while the Cyrillic tests use a small character set with linked case
 * pairs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccmain/page_record_fixes.h"
#include "result_buffer_support.h"

namespace {

// Records put straight into the buffer, as the word output leaves them.
struct PageRecordFixesTest : ::testing::Test {
  ResultBufferFixtureData data;
  // Class 0 and a null variant list are the defaults, so an id takes part in a fix only after a
  // test has filled in its entry. The engine gets raw pointers to both vectors, so they must not
  // be resized after SetUp.
  std::vector<uint8_t> classes = std::vector<uint8_t>(4000, 0);
  std::vector<const int32_t*> variants = std::vector<const int32_t*>(4000, nullptr);

  void SetUp() override {
    init_progress_record(&data.instance);
    data.engine.script_table_size = 4000;
    data.engine.script_class_table = classes.data();
    data.engine.size_variant_table = variants.data();
  }
  OCR_CHAR_RECORD* add(int32_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, const char* text = "",
                       bool ends_line = false) {
    // Takes the next slot and returns a pointer into the buffer, so the caller can change the
    // record or check it later. Here top is less than bottom: rows are counted downwards.
    OCR_CHAR_RECORD* r = data.record(data.header()->count++);
    r->char_id = id;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    r->baseline = bottom;
    r->alt_id[0] = r->alt_id[1] = -1;
    // strncpy fills the rest of the 15 bytes with zeros, so a slot used a second time keeps
    // nothing of a longer earlier text.
    strncpy(r->text, text, 15);
    r->flags = ends_line ? 0x40 : 0x20;
    return r;
  }
};

TEST_F(PageRecordFixesTest, ScriptOfAMiddleRecordFollowsItsNeighbours) {
  classes[100] = classes[101] = classes[102] = 1;
  classes[200] = classes[300] = 3;
  add(100, 0, 0, 10, 10, "a");
  OCR_CHAR_RECORD* middle = add(200, 20, 0, 30, 10, "b");
  middle->alt_id[0] = 300;  // same class as itself
  middle->alt_id[1] = 102;
  strcpy(middle->alt_text[0], "y");
  strcpy(middle->alt_text[1], "x");
  add(101, 40, 0, 50, 10, "c", true);
  // A line whose class-3 record stands first is left alone.
  OCR_CHAR_RECORD* first = add(200, 0, 20, 10, 30, "b");
  first->alt_id[0] = 102;
  add(100, 20, 20, 30, 30, "a");
  add(101, 40, 20, 50, 30, "c", true);
  // Records after the last line end are not looked at.
  add(100, 0, 40, 10, 50, "a");
  OCR_CHAR_RECORD* open = add(200, 20, 40, 30, 50, "b");
  open->alt_id[0] = 102;
  add(101, 40, 40, 50, 50, "c");

  // The middle record has class 3 between two of class 1. Its first alternative, 300, is class 3
  // as well, so the second, 102, is taken. The two change places, id and text together, and the
  // old 200 "b" ends up in alternative 1.
  ASSERT_EQ(kana_script_fix(&data.instance), 1);
  EXPECT_EQ(middle->char_id, 102);
  EXPECT_STREQ(middle->text, "x");
  EXPECT_STREQ(middle->alt_text[1], "b");
  EXPECT_EQ(middle->alt_id[1], 200);
  EXPECT_EQ(middle->alt_id[0], 300);
  EXPECT_EQ(first->char_id, 200);
  EXPECT_EQ(open->char_id, 200);

  // The other way round: class 1 between two of class 3.
  data.header()->count = 0;
  add(200, 0, 0, 10, 10, "b");
  OCR_CHAR_RECORD* one = add(100, 20, 0, 30, 10, "a");
  // Lies far outside the 4000 entries of the class table. The fix has to pass over it without a
  // lookup and go on to the second alternative.
  one->alt_id[0] = 999999;
  one->alt_id[1] = 300;
  add(200, 40, 0, 50, 10, "b", true);
  ASSERT_EQ(kana_script_fix(&data.instance), 1);
  EXPECT_EQ(one->char_id, 300);
}

TEST_F(PageRecordFixesTest, SizeVariants) {
  // Each list starts with the full-size form and ends with -1. The arrays are locals that the
  // table only points to, so they must last until the fix has run.
  const int32_t v500[4] = {500, 501, 502, -1};
  const int32_t v600[4] = {600, 601, -1, -1};
  const int32_t v1088[4] = {1088, 1089, -1, -1};
  variants[500] = v500;
  variants[600] = v600;
  variants[1088] = v1088;
  add(10, 0, 0, 40, 40);
  add(11, 50, 0, 90, 40);
  add(12, 100, 0, 140, 40);
  OCR_CHAR_RECORD* narrow = add(1088, 150, 0, 170, 40);  // tall and narrow
  OCR_CHAR_RECORD* small = add(500, 200, 20, 220, 40);   // half height
  OCR_CHAR_RECORD* full = add(600, 250, 0, 290, 40, "", true);
  // Records that take part lose their char_id, which becomes -1, and the answer moves to
  // variant_id. The record of 500 is 20 tall among neighbours of 40, so it becomes 501, with 500
  // and 502 as alternatives. The record of 600 has full height and keeps its form.
  ASSERT_EQ(kana_size_variant_fix(&data.instance), 1);
  EXPECT_EQ(narrow->char_id, -1);
  EXPECT_EQ(narrow->variant_id, 24037);
  EXPECT_EQ(small->char_id, -1);
  EXPECT_EQ(small->variant_id, 501);
  EXPECT_EQ(small->variant_alt_id[0], 500);
  EXPECT_EQ(small->variant_alt_id[1], 502);
  EXPECT_EQ(full->char_id, -1);
  EXPECT_EQ(full->variant_id, 600);
  EXPECT_EQ(full->variant_alt_id[0], 601);
  EXPECT_EQ(full->variant_alt_id[1], -1);
  EXPECT_EQ(data.record(0)->char_id, 10);
}

// The second record is half as tall as the first, but neither id has a variant list, so height
// alone changes nothing.
TEST_F(PageRecordFixesTest, SizeVariantsNeedAParticipant) {
  add(10, 0, 0, 40, 40);
  OCR_CHAR_RECORD* r = add(11, 50, 20, 70, 40, "", true);
  ASSERT_EQ(kana_size_variant_fix(&data.instance), 1);
  EXPECT_EQ(r->char_id, 11);
  EXPECT_EQ(r->variant_id, 0);
}

struct CyrillicTest : PageRecordFixesTest {
  int es_upper = 0, es_lower = 0, o_lower = 0;
  void SetUp() override {
    PageRecordFixesTest::SetUp();
    data.add("\xD0\xA1", false, true, false);  // Es
    data.add("\xD1\x81", true, false, false);  // es
    data.add("\xD0\xBE", true, false, false);  // o
    es_upper = data.id("\xD0\xA1");
    es_lower = data.id("\xD1\x81");
    o_lower = data.id("\xD0\xBE");
    // The pair is linked in both directions by hand, since the fix finds the small letter through
    // the capital's entry.
    data.set.slots[es_upper].other_case_id = es_lower;
    data.set.slots[es_lower].other_case_id = es_upper;
  }
  OCR_CHAR_RECORD* letter(int id, int16_t height, int16_t left, const char* text) {
    // The bottom edge is fixed at 120 and the width at 15, so letters made here differ only in
    // height and position.
    return add(id, left, static_cast<int16_t>(120 - height), static_cast<int16_t>(left + 15), 120, text);
  }
};

TEST_F(CyrillicTest, CapitalsOfSmallHeightBecomeSmall) {
  for (int i = 0; i < 4; ++i) letter(o_lower, 20, static_cast<int16_t>(20 * i), "\xD0\xBE");
  OCR_CHAR_RECORD* low = letter(es_upper, 20, 100, "\xD0\xA1");
  OCR_CHAR_RECORD* tall = letter(es_upper, 28, 120, "\xD0\xA1");
  OCR_CHAR_RECORD* swapped = letter(es_upper, 21, 140, "\xD0\xA1");
  swapped->alt_id[0] = es_lower;
  strcpy(swapped->alt_text[0], "\xD1\x81");
  // Four small letters of height 20 set the scale. Capitals of 20 and 21 become small and the one
  // of 28 stays. Where the small form is already the first alternative, the two are exchanged, so
  // the capital is kept as an alternative.
  ASSERT_EQ(cyrillic_case_fix_page(&data.instance, &data.set), 1);
  EXPECT_EQ(low->char_id, es_lower);
  EXPECT_STREQ(low->text, "\xD1\x81");
  EXPECT_EQ(tall->char_id, es_upper);
  EXPECT_EQ(swapped->char_id, es_lower);
  EXPECT_EQ(swapped->alt_id[0], es_upper);
  EXPECT_STREQ(swapped->alt_text[0], "\xD0\xA1");
  EXPECT_STREQ(swapped->text, "\xD1\x81");
}

// Without small letters there is no height to compare with, so even capitals of 20 and 28 side by
// side are left alone.
TEST_F(CyrillicTest, NoSmallLettersNoChange) {
  OCR_CHAR_RECORD* a = letter(es_upper, 20, 0, "\xD0\xA1");
  OCR_CHAR_RECORD* b = letter(es_upper, 28, 20, "\xD0\xA1");
  ASSERT_EQ(cyrillic_case_fix_page(&data.instance, &data.set), 1);
  EXPECT_EQ(a->char_id, es_upper);
  EXPECT_EQ(b->char_id, es_upper);
}

TEST_F(CyrillicTest, RowMetricsCatchACapitalBelowTheBodyHeight) {
  OCR_CHAR_RECORD* r = letter(es_upper, 20, 0, "\xD0\xA1");
  r->x_height = 18;
  // Half the ascender is added to the x-height, 18 + 8 / 2 = 22. The capital is only 20 tall, so
  // it becomes small although the page has no small letter.
  r->ascender = 8;  // 18 + 4 > 20
  ASSERT_EQ(cyrillic_case_fix_page(&data.instance, &data.set), 1);
  EXPECT_EQ(r->char_id, es_lower);
}

}  // namespace
