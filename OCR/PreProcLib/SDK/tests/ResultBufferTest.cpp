/*
 * Tests how recognised characters are written as fixed-size records into a result buffer.
 * init_progress_record has to come first, since an append without an attached buffer is refused.
 * resbuf_append_char writes the given values as they are, whereas resbuf_append_recognised_char
 * takes text, certainty and alternatives from a choice list, may reorder that list, and rescales
 * sizes. The byte tests fix the record layout for its readers, so moving a field breaks them.
 * Other tests cover full buffers, refused input and the packing of end bits.
 */
#include <gtest/gtest.h>

#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "result_buffer_support.h"

namespace {

struct ResultBufferTest : ::testing::Test {
  ResultBufferFixtureData data;
  void SetUp() override { ASSERT_NE(init_progress_record(&data.instance), nullptr); }

  // Appends one recognised character with otherwise default values. The choice list is kept in
  // lists, so the pointer handed back through kept stays valid and a test can see how the call
  // reordered the list.
  int append(const std::vector<std::pair<std::string, float>>& items, const std::string& text,
             uint8_t height_class = 255, BLOB_CHOICE_LIST** kept = nullptr, bool bullet = false, bool failed = false) {
    lists.push_back(data.choices(items));
    RESBUF_CHAR_VALUES v;
    v.failed = failed;
    RESBUF_RECOGNISED_VALUES r;
    r.text = text.c_str();
    r.text_length = static_cast<int32_t>(text.size());
    r.choices = lists.back().get();
    r.charset = &data.set;
    r.height_class = height_class;
    r.bullet_word = bullet;
    if (kept) *kept = lists.back().get();
    return resbuf_append_recognised_char(&data.instance, v, r);
  }
  std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> lists;
};

TEST_F(ResultBufferTest, PlainRecordBytes) {
  TEXT_BLOCK block;
  block.measure = 77;
  TEXT_ROW text_row;
  text_row.x_height = 20.0f;
  text_row.x_height_fixed = 25.0f;
  text_row.ascender_rise = 8.0f;
  text_row.descender_drop = -4.0f;
  ROW_RES row;
  row.row = &text_row;
  data.instance.image_scale_y = 2.0f;  // plain records are not rescaled

  RESBUF_CHAR_VALUES v;
  v.left = 10;
  v.right = 30;
  v.top = 5;
  v.bottom = 40;
  v.certainty = -2.5f;
  v.proportional = 1;
  v.confidence = 60;
  v.point_size = 12;
  v.blanks = 1;
  v.style = 0x03;
  v.kind = 1;
  v.word_end = 1;
  v.baseline_deskewed = 37;
  v.block = &block;
  v.row = &row;
  v.baseline = 38;
  v.joined_line = 1;
  ASSERT_EQ(resbuf_append_char(&data.instance, '~', v), 0);
  EXPECT_EQ(data.header()->count, 1);

  RecordBytes expected;
  expected.put<int16_t>(0, 126).put<int16_t>(2, 10).put<int16_t>(4, 30).put<int16_t>(6, 5).put<int16_t>(8, 40);
  expected.put<int16_t>(10, 1).put<uint8_t>(12, 60).put<uint8_t>(13, 12).put<uint8_t>(14, 1);
  // The style byte also holds the end bits: style 0x03 together with 0x20 for kind 1 gives 0x23.
  expected.put<uint8_t>(15, 0x23).put<uint8_t>(16, 1).put<float>(20, -2.5f).text(24, "~");
  // Offset 92 is the character id. A plain record has no charset to look in and gets 999999, the
  // same value as a text that no choice carries.
  expected.put<int16_t>(80, 37).put<int32_t>(92, 999999).put<int32_t>(148, 77);
  expected.put<uint64_t>(152, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&block)));
  // Corrected x-height 25 of 20: rise and drop grow by 1.25.
  expected.put<float>(160, 20.0f).put<float>(164, 25.0f).put<float>(168, 10.0f).put<float>(172, -5.0f);
  expected.put<int16_t>(176, 38).put<uint8_t>(188, 1);
  // The whole record is compared, so bytes that no put above touched must match as well. A stray
  // write into a gap fails the test too.
  EXPECT_EQ(0, memcmp(data.record_bytes(0), expected.bytes, kResultRecordSize));
}

TEST_F(ResultBufferTest, RecognisedRecordBytes) {
  TEXT_BLOCK block;
  block.measure = 101;
  TEXT_ROW text_row;
  text_row.x_height = 40.0f;
  text_row.ascender_rise = 16.0f;
  text_row.descender_drop = -12.0f;
  ROW_RES row;
  row.row = &text_row;
  data.instance.image_scale_x = 8.0f;
  data.instance.image_scale_y = 2.0f;
  WORD_CHOICE best;
  best.permuter = 6;

  auto list = data.choices({{"o", -1.0f}, {"O", -2.0f}, {"0", -3.0f}});
  RESBUF_CHAR_VALUES v;
  v.left = 100;
  v.right = 120;
  v.top = 200;
  v.bottom = 230;
  v.certainty = -9.0f;  // not used: the certainty comes from the list
  v.proportional = 1;
  v.confidence = 60;
  v.point_size = 11;
  v.style = 0x02;
  v.line_end = 1;
  v.word_end = 1;
  v.baseline_deskewed = 229;
  v.block = &block;
  v.row = &row;
  v.baseline = 228;
  RESBUF_RECOGNISED_VALUES r;
  r.text = "o";
  r.text_length = 1;
  // sqrt(8 * 2) is 4, so 12 is stored as 3.0 at offset 120.
  r.stroke_width = 12.0;  // divided by sqrt(8 * 2)
  r.reference_height = 30.0;
  r.choices = list.get();
  r.word_tag = 9;
  r.charset = &data.set;
  r.best_choice = &best;
  r.height_class = 1;  // tall: the small o becomes a capital O
  r.rotated = 1;
  r.serif = 5;
  r.bold_score = 600;
  r.stroke_exact = 100;
  r.has_stems = 1;
  r.blob_tag = 4;
  ASSERT_EQ(resbuf_append_recognised_char(&data.instance, v, r), 0);
  // The correction is made in the caller's list itself, not just in the record.
  EXPECT_EQ(data.list_texts(*list), (std::vector<std::string>{"O", "o", "0"}));

  RecordBytes e;
  e.put<int16_t>(2, 100).put<int16_t>(4, 120).put<int16_t>(6, 200).put<int16_t>(8, 230).put<int16_t>(10, 1);
  // Confidence is 5 * -1 + 100 = 95, worked out from the best choice, and the 60 given above is
  // ignored. The style byte is 0x02 with 0x40 for the line end.
  e.put<uint8_t>(12, 95).put<uint8_t>(13, 11).put<uint8_t>(15, 0x42).put<uint8_t>(16, 1);
  e.put<float>(20, -1.0f).text(24, "O").text(40, "o").text(56, "0");
  e.put<uint8_t>(72, 9).put<int32_t>(76, 6).put<int16_t>(80, 229);
  // The ids follow the corrected order: first the two alternatives, o and 0, then the character O
  // at 92.
  e.put<int32_t>(84, data.id("o")).put<int32_t>(88, data.id("0")).put<int32_t>(92, data.id("O"));
  e.put<uint8_t>(108, 1).put<uint8_t>(109, 1).put<int16_t>(110, 600).put<uint8_t>(112, 100);
  e.put<double>(120, 3.0).put<uint8_t>(128, 1).put<double>(136, 30.0).put<uint8_t>(144, 4);
  // Alternatives use the same formula, so -2 gives 90 and -3 gives 85. The block measure is
  // divided by the vertical scale and cut: 101 / 2 = 50.
  e.put<uint8_t>(145, 90).put<uint8_t>(146, 85).put<int32_t>(148, 50);
  e.put<uint64_t>(152, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&block)));
  // Row sizes are divided by the vertical scale of 2. No corrected x-height was set, so the second
  // value repeats the first and the rise and drop need no further factor.
  e.put<float>(160, 20.0f).put<float>(164, 20.0f).put<float>(168, 8.0f).put<float>(172, -6.0f);
  e.put<int16_t>(176, 228).put<float>(180, 8.0f).put<float>(184, 2.0f);
  EXPECT_EQ(0, memcmp(data.record_bytes(0), e.bytes, kResultRecordSize));
}

// When the height class contradicts the case of the best choice, its twin in the other case moves
// to the front. Classes 1 and 3 ask for a capital, class 0 for a small letter, and 255 changes
// nothing. An n at -2 is trusted and stays, while at -4 it becomes N. A missing twin is put in
// front and the last choice gives way, so the list keeps its length.
TEST_F(ResultBufferTest, CaseTwinCorrection) {
  struct Case {
    std::vector<std::pair<std::string, float>> choices;
    uint8_t height_class;
    int32_t mode;
    std::vector<std::string> after;
  } cases[] = {
      {{{"o", -1.0f}, {"O", -2.0f}, {"0", -3.0f}}, 1, 0, {"O", "o", "0"}},
      {{{"o", -1.0f}, {"O", -2.0f}, {"0", -3.0f}}, 3, 0, {"O", "o", "0"}},
      {{{"o", -1.0f}, {"0", -2.0f}}, 1, 0, {"O", "o"}},  // X absent: the last id drops out
      {{{"n", -2.0f}, {"h", -3.0f}}, 1, 0, {"n", "h"}},  // a confident n stays
      {{{"n", -4.0f}, {"h", -5.0f}}, 1, 0, {"N", "n"}},
      {{{"C", -1.0f}, {"c", -2.0f}}, 0, 0, {"c", "C"}},
      {{{"M", -2.0f}, {"m", -3.0f}}, 0, 0, {"M", "m"}},  // a confident M stays
      {{{"U", -3.0f}, {"u", -4.0f}}, 0, 0, {"u", "U"}},
      {{{"o", -1.0f}, {"O", -2.0f}}, 0, 0, {"o", "O"}},  // small position: no change
      {{{"D", -1.0f}, {"o", -2.0f}}, 0, 0, {"D", "o"}},  // no twin
      {{{"o", -1.0f}, {"O", -2.0f}}, 255, 0, {"o", "O"}},
      {{{"o", -1.0f}, {"O", -2.0f}}, 1, 1, {"o", "O"}},  // MICR mode
      {{{"o", -1.0f}, {"O", -2.0f}}, 1, 4, {"o", "O"}},  // CMC7 mode
  };
  for (auto& c : cases) {
    // The fixture serves all cases, so the mode is set afresh each time, and records pile up,
    // which is why the newest one is read at count - 1.
    data.instance.recognition_mode = c.mode;
    BLOB_CHOICE_LIST* list = nullptr;
    ASSERT_EQ(append(c.choices, c.choices[0].first, c.height_class, &list), 0);
    EXPECT_EQ(data.list_texts(*list), c.after) << c.choices[0].first << " class " << int(c.height_class);
    OCR_CHAR_RECORD* record = data.record(data.header()->count - 1);
    EXPECT_STREQ(record->text, c.after[0].c_str());
    // The id must belong to the corrected text, not to the one passed in.
    EXPECT_EQ(record->char_id, data.id(c.after[0]));
  }
}

TEST_F(ResultBufferTest, BulletWordTexts) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {{"0", "\xE2\x80\xA2"}, {"O", "\xE2\x80\xA2"}, {"Q", "\xE2\x80\xA2"},
               {"o", "\xE2\x80\xA2"}, {"\xC2\xB0", "\xE2\x80\xA2"}, {"D", "D"}};
  for (const auto& c : cases) {
    // Height class 255 keeps the case correction out of the way, so a changed text can come only
    // from the bullet rule.
    ASSERT_EQ(append({{c.text, -1.0f}, {"D", -3.0f}}, c.text, 255, nullptr, true), 0);
    OCR_CHAR_RECORD* record = data.record(data.header()->count - 1);
    EXPECT_STREQ(record->text, c.expected) << c.text;
    // No choice carries the bullet.
    EXPECT_EQ(record->char_id, strcmp(c.text, c.expected) ? 999999 : data.id(c.text)) << c.text;
  }
  // Without the flag the text stays.
  ASSERT_EQ(append({{"o", -1.0f}}, "o"), 0);
  EXPECT_STREQ(data.record(data.header()->count - 1)->text, "o");
}

TEST_F(ResultBufferTest, AlternativesAndCharacterId) {
  // Every choice of the same text: no alternative, the id found.
  ASSERT_EQ(append({{"e", -1.0f}, {"e", -2.0f}}, "e"), 0);
  OCR_CHAR_RECORD* same = data.record(0);
  EXPECT_EQ(same->char_id, data.id("e"));
  EXPECT_EQ(same->alt_text[0][0], 0);
  EXPECT_EQ(same->alt_text[1][0], 0);
  // Only the first two other texts become alternatives.
  ASSERT_EQ(append({{"l", -1.0f}, {"I", -2.0f}, {"1", -30.0f}, {"l", -4.0f}}, "l"), 0);
  OCR_CHAR_RECORD* three = data.record(1);
  EXPECT_STREQ(three->alt_text[0], "I");
  EXPECT_STREQ(three->alt_text[1], "1");
  EXPECT_EQ(three->alt_confidence[0], 90);
  EXPECT_EQ(three->alt_confidence[1], 0);  // 5 * -30 + 100 is negative
  EXPECT_EQ(three->char_id, data.id("l"));
}

TEST_F(ResultBufferTest, FailedWordKeepsItsConfidence) {
  ASSERT_EQ(append({{"e", -4.0f}}, "e", 255, nullptr, false, true), 0);
  // A failed word is stored with a fixed certainty of -15, while the confidence still follows the
  // list: 5 * -4 + 100 = 80.
  EXPECT_FLOAT_EQ(data.record(0)->certainty, -15.0f);
  EXPECT_EQ(data.record(0)->confidence, 80);
}

TEST_F(ResultBufferTest, WideScriptCertaintyAndConfidence) {
  data.instance.wide_script = true;
  ASSERT_EQ(append({{"e", -14.0f}}, "e"), 0);  // 5 * -14 + 100 = 30 -> 81
  // Both stored values agree with each other: 5 * -3.7 + 100 = 81.5, cut to 81. At the cap, a
  // certainty of 0 gives exactly 100.
  EXPECT_FLOAT_EQ(data.record(0)->certainty, -3.7f);
  EXPECT_EQ(data.record(0)->confidence, 81);
  ASSERT_EQ(append({{"e", -2.0f}}, "e"), 0);  // 90 -> 100; certainty capped at 0
  EXPECT_FLOAT_EQ(data.record(1)->certainty, 0.0f);
  EXPECT_EQ(data.record(1)->confidence, 100);
}

// Long texts stay inside the 16-byte field and are cut between characters.
TEST_F(ResultBufferTest, LongTextsStayInTheirFieldOnWholeCharacters) {
  // Six characters of three bytes make 18 bytes. The field has room for 15 and a closing zero,
  // which is five whole characters.
  const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
  // Fourteen letters and a character of three bytes make 17. A cut at 15 would keep one byte of
  // the last character, so the text ends at 14.
  const std::string mixed = "abcdefghijklmn\xE2\x82\xAC";
  ASSERT_EQ(append({{euros, -1.0f}, {mixed, -2.0f}}, euros), 0);
  OCR_CHAR_RECORD* record = data.record(0);
  EXPECT_EQ(std::string(record->text), euros.substr(0, 15));
  EXPECT_EQ(std::string(record->alt_text[0]), "abcdefghijklmn");
  EXPECT_EQ(record->alt_text[0][14], 0);
  EXPECT_EQ(record->alt_id[0], data.id(mixed));
  EXPECT_EQ(record->alt_text[1][0], 0);
  EXPECT_EQ(record->char_id, data.id(euros));  // the cut text still names its own id
  // The second argument is the length of the text, the third the most bytes allowed; a text that
  // fits keeps its full length.
  EXPECT_EQ(utf8_fit_length(mixed.c_str(), 17, 15), 14);
  EXPECT_EQ(utf8_fit_length(euros.c_str(), 18, 15), 15);
  EXPECT_EQ(utf8_fit_length("ab", 2, 15), 2);
}

TEST(ResultBufferRoom, TwoFreeSlotsTakeOneMoreRecord) {
  ResultBufferFixtureData data(kResultHeaderSize + 3 * kResultRecordSize);
  init_progress_record(&data.instance);
  // This returns the number of free slots, not of records written: 3 in an empty buffer made for
  // three, then one less after each append.
  EXPECT_EQ(ocrshell_result_count(&data.instance), 3);
  RESBUF_CHAR_VALUES v;
  ASSERT_EQ(resbuf_append_char(&data.instance, 'a', v), 0);
  EXPECT_EQ(ocrshell_result_count(&data.instance), 2);
  ASSERT_EQ(resbuf_append_char(&data.instance, 'b', v), 0);
  EXPECT_EQ(ocrshell_result_count(&data.instance), 1);
  // An append needs two free slots, so the last one is never filled. Running out of room is told
  // by the return value alone; the error code stays 0 and the state is kept, so the caller can
  // carry on with what is there.
  EXPECT_EQ(resbuf_append_char(&data.instance, 'c', v), RESBUF_NO_ROOM);
  EXPECT_EQ(data.header()->count, 2);
  EXPECT_EQ(data.instance.error.code, 0);
  EXPECT_EQ(data.instance.resbuf_state, RESBUF_TEXT);
}

TEST(ResultBufferRoom, StandardCapacityAndNoBuffer) {
  ResultBufferFixtureData data;
  init_progress_record(&data.instance);
  EXPECT_EQ(ocrshell_result_count(&data.instance), 32001);
  sdk_instance bare;
  EXPECT_EQ(ocrshell_result_count(&bare), 0);
  EXPECT_EQ(ocrshell_result_count(nullptr), 0);
  RESBUF_CHAR_VALUES v;
  // Without an attached buffer the refusal is a wrong state, not a lack of room, although the free
  // count is 0 as well.
  EXPECT_EQ(resbuf_append_char(&bare, 'a', v), RESBUF_WRONG_STATE);
}

TEST_F(ResultBufferTest, WhitespaceIsRefusedAndTheStateKept) {
  RESBUF_CHAR_VALUES v;
  for (int16_t code : {9, 10, 13, 32}) {
    // Cleared on each round, so that every code has to set the error again.
    data.instance.error.code = 0;
    EXPECT_EQ(resbuf_append_char(&data.instance, code, v), RESBUF_WHITESPACE);
    // The return value and the recorded error differ on purpose here: the caller gets
    // RESBUF_WHITESPACE while error.code holds RESBUF_WRONG_STATE.
    EXPECT_EQ(data.instance.error.code, RESBUF_WRONG_STATE);
    EXPECT_EQ(data.instance.resbuf_state, RESBUF_TEXT);
  }
  // The text decides, not the choices: the list offers an o, yet the blank text is refused.
  EXPECT_EQ(append({{"o", -1.0f}}, " "), RESBUF_WHITESPACE);
  EXPECT_EQ(data.header()->count, 0);
}

// The bits lie in the top three of the byte, clear of low style bits such as 0x03. With kind 0, a
// line end of 1 gives 0x40, sub adds 0x20 to make 0x60, and the marker gives 0x80 with or without
// a line end of 2. Kinds 1, 2 and 3 have values of their own.
TEST_F(ResultBufferTest, EndBits) {
  struct Case {
    int kind, sub, line_end;
    bool marker;
    uint8_t bits;
  } cases[] = {{1, 0, 0, false, 0x20}, {0, 0, 1, false, 0x40}, {0, 0, 2, true, 0x80}, {2, 0, 0, false, 0xC0},
               {3, 0, 0, false, 0xE0}, {0, 1, 1, false, 0x60}, {0, 0, 0, true, 0x80}, {0, 0, 0, false, 0x00}};
  for (const auto& c : cases)
    EXPECT_EQ(resbuf_end_bits(c.kind, c.sub, c.line_end, c.marker), c.bits) << c.kind << c.sub << c.line_end;
}

TEST_F(ResultBufferTest, BadArguments) {
  RESBUF_CHAR_VALUES v;
  RESBUF_RECOGNISED_VALUES r;
  EXPECT_EQ(resbuf_append_recognised_char(nullptr, v, r), -13);
  EXPECT_EQ(resbuf_append_recognised_char(&data.instance, v, r), -13);  // no text, no choices
  BLOB_CHOICE_LIST empty;
  r.text = "o";
  r.text_length = 1;
  r.choices = &empty;
  // A list that exists but holds no choice is refused like a missing one, since text, certainty
  // and id are drawn from its entries.
  EXPECT_EQ(resbuf_append_recognised_char(&data.instance, v, r), -13);
  // A refused call must not leave a half-written record behind, so the count is still 0.
  EXPECT_EQ(data.header()->count, 0);
  EXPECT_EQ(resbuf_attach(nullptr, nullptr, 0), -13);
  // The instance and the buffer are valid here; a size of 16 bytes is what makes the call fail.
  EXPECT_EQ(resbuf_attach(&data.instance, data.buffer.data(), 16), -13);
}

}  // namespace
