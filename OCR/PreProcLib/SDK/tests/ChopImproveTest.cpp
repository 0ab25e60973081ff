// Chop improvement of one blob: refusals, the division shortcut, the cases
// of the no-seam handling and what each hands back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/engine_files.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "wordrec/chop_improve.h"
#include "wordrec/chopper.h"
#include "wordrec/matchtab.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Reads every blob as `text` with the given certainty.
struct FixedReader {
  const CHAR_CODE_SET* charset = nullptr;
  std::string text = "o";
  float certainty = -1.0f;
  int calls = 0;
};

int FixedHook(void* recognizer, sdk_instance*, CHOP_BLOB*, CHOP_BLOB*, CHOP_BLOB*, BLOB_CHOICE_LIST** out) {
  auto* reader = static_cast<FixedReader*>(recognizer);
  ++reader->calls;
  *out = new BLOB_CHOICE_LIST;
  int id = reader->charset->unichar_to_id(reader->text.c_str());
  (*out)->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, -reader->certainty, reader->certainty, 0));
  return 1;
}

struct OneBlobWord : Engine {
  CHAR_CODE_SET charset;
  FixedReader reader;
  CHOP_WORD word = {};
  SEAM_ARRAY* seams = nullptr;
  CHOP_SEAM* seam = nullptr;
  uint8_t left_flag = 0, right_flag = 0;
  explicit OneBlobWord(const std::vector<Points>& rings) {
    for (const char* text : {"o", "x", "W", "i", "l", "H", "\xC2\xA3", "c"}) EXPECT_EQ(charset.unichar_insert(text), 1);
    reader.charset = &charset;
    instance.classify_blob_hook = FixedHook;
    EXPECT_EQ(clear_match_table(&instance), 1);
    word.first_blob = MakeBlob(rings);
    word.blob_count = 1;
    EXPECT_EQ(make_word_seams(&instance, word.first_blob, &seams), 1);
  }
  ~OneBlobWord() {
    release_seam(seam);
    release_seam_array(seams);
    for (CHOP_BLOB* b = word.first_blob; b;) {
      CHOP_BLOB* next = b->next_blob;
      FreeBlob(b);
      b = next;
    }
  }
  int Improve(const char* text, float cw, float rw, int generation = 0) {
    CHOP_IMPROVE_INPUT in;
    in.text = text;
    in.code = static_cast<int8_t>(text[0]);
    in.char_id = charset.unichar_to_id(text);
    in.cw = cw;
    in.rw = rw;
    in.generation = generation;
    return improve_chop_of_blob(&instance, &word, 0, seams, in, &reader, &charset, &seam, &left_flag, &right_flag);
  }
  int Blobs() const { return count_blobs(word.first_blob); }
  bool Marked() const { return word.first_blob->first_outline->first_point->chop_mark != 0; }
  int Outlines(int blob) const {
    const CHOP_BLOB* b = word.first_blob;
    for (int i = 0; i < blob; ++i) b = b->next_blob;
    int n = 0;
    for (const CHOP_OUTLINE* o = b->first_outline; o; o = o->next_outline) ++n;
    return n;
  }
};

// 40-wide rectangles: too narrow for the two-tall-outlines case.
std::vector<Points> TwoBars(int second_left) { return {Rect(10, 64, 50, 192), Rect(second_left, 64, second_left + 40, 192)}; }

TEST(ChopImprove, RefusalsLeaveTheWordUntouched) {
  {
    OneBlobWord w({Rect(10, 64, 200, 192)});
    // A single-outline W of certainty -4.5: considered only when rw > 22.5.
    ASSERT_EQ(w.Improve("W", -4.5f, 22.5f), 1);
    EXPECT_EQ(w.seam, nullptr);
    EXPECT_FALSE(w.Marked());
    EXPECT_EQ(w.Blobs(), 1);
    ASSERT_EQ(w.Improve("W", -4.5f, 23.0f), 1);
    EXPECT_TRUE(w.Marked());
  }
  {
    // Machine-readable zones: a blob narrower than 1.5 x its height that was
    // never chopped is never cut.
    OneBlobWord w({Rect(10, 64, 100, 192)});
    ASSERT_EQ(sdk_set_recognition_mode(&w.instance, 2), 1);
    ASSERT_EQ(w.Improve("x", -9.0f, 9.0f), 1);
    EXPECT_EQ(w.seam, nullptr);
    EXPECT_FALSE(w.Marked());
    EXPECT_EQ(w.reader.calls, 0);
  }
  {
    OneBlobWord w({Rect(10, 64, 100, 192)});
    CHOP_OUTLINE* outlines = w.word.first_blob->first_outline;
    w.word.first_blob->first_outline = nullptr;
    EXPECT_EQ(w.Improve("x", -9.0f, 9.0f), 1);
    EXPECT_EQ(w.seam, nullptr);
    EXPECT_EQ(w.Blobs(), 1);
    w.word.first_blob->first_outline = outlines;
  }
}

TEST(ChopImprove, DivisionShortcutOfAMarkedWord) {
  {
    // Outlines overlapping by 7: divided at once, unclassified.
    OneBlobWord w(TwoBars(43));
    w.word.word_flag = 1;
    ASSERT_EQ(w.Improve("x", -1.0f, 1.0f), 1);
    ASSERT_NE(w.seam, nullptr);
    EXPECT_FLOAT_EQ(w.seam->score, -1.0f);
    EXPECT_EQ(w.seam->first_split, nullptr);
    EXPECT_EQ(w.Blobs(), 2);
    EXPECT_EQ(w.reader.calls, 0);
  }
  {
    // Overlapping by 8: the pair is passed over; nothing else cuts it.
    OneBlobWord w(TwoBars(42));
    w.word.word_flag = 1;
    ASSERT_EQ(w.Improve("x", -1.0f, 1.0f), 1);
    EXPECT_EQ(w.seam, nullptr);
    EXPECT_EQ(w.Blobs(), 1);
    EXPECT_EQ(w.Outlines(0), 2);
  }
}

TEST(ChopImprove, TwoTallOutlinesAreDividedForTheCutChecks) {
  // Two 50-wide bars side by side, both tall: score 49.
  OneBlobWord w({Rect(10, 64, 60, 192), Rect(70, 64, 120, 192)});
  ASSERT_EQ(w.Improve("x", -1.0f, 1.0f), 1);
  ASSERT_NE(w.seam, nullptr);
  EXPECT_FLOAT_EQ(w.seam->score, 49.0f);
  EXPECT_EQ(w.Blobs(), 2);
  EXPECT_EQ(w.Outlines(0), 1);
  EXPECT_EQ(w.Outlines(1), 1);
}

TEST(ChopImprove, MicrDividesByTheGap) {
  // A gap of 30, more than a fifth of the height.
  OneBlobWord w(TwoBars(80));
  ASSERT_EQ(sdk_set_recognition_mode(&w.instance, 1), 1);
  ASSERT_EQ(w.Improve("x", -7.0f, 7.0f, 0), 1);
  ASSERT_NE(w.seam, nullptr);
  EXPECT_FLOAT_EQ(w.seam->score, -1.0f);
  EXPECT_EQ(w.Blobs(), 2);
  EXPECT_EQ(w.reader.calls, 0);  // no cut checks
}

TEST(ChopImprove, GuardedDivisionNeedsTheReadingOfItsPieces) {
  for (float piece_certainty : {-1.0f, -9.0f}) {
    OneBlobWord w(TwoBars(70));
    w.reader.text = "l";
    w.reader.certainty = piece_certainty;
    ASSERT_EQ(w.Improve("H", -8.0f, 8.0f), 1);
    EXPECT_EQ(w.reader.calls, 2) << piece_certainty;
    if (piece_certainty > -5) {
      ASSERT_NE(w.seam, nullptr);
      EXPECT_FLOAT_EQ(w.seam->score, -1.0f);
      EXPECT_EQ(w.Blobs(), 2);
    } else {
      // Put back: one blob holding both outlines again.
      EXPECT_EQ(w.seam, nullptr);
      EXPECT_EQ(w.Blobs(), 1);
      EXPECT_EQ(w.Outlines(0), 2);
    }
  }
}

TEST(ChopImprove, PoundSignLosesItsSmallMark) {
  // A body below the stem height and a small mark low on its right.
  OneBlobWord w({Rect(10, 70, 80, 200), Rect(100, 65, 115, 80)});
  ASSERT_EQ(w.Improve("\xC2\xA3", -6.0f, 6.0f), 1);
  ASSERT_NE(w.seam, nullptr);
  EXPECT_FLOAT_EQ(w.seam->score, -1.0f);
  EXPECT_EQ(w.seam->cut_x, 100);
  EXPECT_EQ(w.Blobs(), 2);
  EXPECT_EQ(w.word.first_blob->first_outline->box_left, 10);
  EXPECT_EQ(w.word.first_blob->next_blob->first_outline->box_left, 100);
  EXPECT_EQ(w.reader.calls, 0);
  EXPECT_EQ(w.left_flag, 0);
}

TEST(ChopImprove, AStrokeBesideATallLetterIsDividedForGood) {
  // The same mark beside a body reaching 240: the stem pattern. Neither
  // piece may be chopped again.
  OneBlobWord w({Rect(10, 70, 80, 240), Rect(100, 65, 115, 80)});
  ASSERT_EQ(w.Improve("c", -6.0f, 6.0f), 1);
  ASSERT_NE(w.seam, nullptr);
  EXPECT_FLOAT_EQ(w.seam->score, -1.0f);
  EXPECT_EQ(w.seam->first_split, nullptr);
  EXPECT_EQ(w.Blobs(), 2);
  EXPECT_EQ(w.left_flag, 1);
  EXPECT_EQ(w.right_flag, 1);
}

TEST(ChopImprove, BadArguments) {
  OneBlobWord w({Rect(10, 64, 100, 192)});
  CHOP_IMPROVE_INPUT in;
  CHOP_SEAM* seam = nullptr;
  uint8_t l = 0, r = 0;
  EXPECT_LT(improve_chop_of_blob(nullptr, &w.word, 0, w.seams, in, nullptr, nullptr, &seam, &l, &r), 0);
  EXPECT_LT(improve_chop_of_blob(&w.instance, &w.word, -1, w.seams, in, nullptr, nullptr, &seam, &l, &r), 0);
  EXPECT_LT(improve_chop_of_blob(&w.instance, &w.word, 0, w.seams, in, nullptr, nullptr, nullptr, &l, &r), 0);
  // Past the last blob: nothing to improve.
  EXPECT_EQ(improve_chop_of_blob(&w.instance, &w.word, 5, w.seams, in, nullptr, nullptr, &seam, &l, &r), 1);
  EXPECT_EQ(seam, nullptr);
}

}  // namespace
