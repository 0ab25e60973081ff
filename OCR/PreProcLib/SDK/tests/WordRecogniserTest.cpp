// The word recogniser interface: whole words, over-long words split at
// their widest gap, empty words, the length agreement of choices, blobs and
// per-blob lists, and the dictionary re-check, on words read by a
// classifier double with the English dictionary.
#include <gtest/gtest.h>

#include <float.h>

#include <string>
#include <vector>

#include "ccmain/word_recogniser.h"
#include "ccstruct/geometry.h"
#include "ccstruct/text_block.h"
#include "dict/dawg.h"
#include "word_recogniser_rig.h"

using namespace recogniser_rig;

namespace {

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in and here
// has to leave the test itself.
#define REQUIRE_DATA() ASSERT_TRUE(Data().ok) << "English language data did not load"

// Owns everything a recogniser run hands back and frees it at the end of the test. The input word
// is not part of it and is deleted by the test.
struct Result {
  WORD_CHOICE* best = nullptr;
  WORD_CHOICE* raw = nullptr;
  WERD* outword = nullptr;
  float certainty = 0, rating = 0;
  uint8_t permuter = 0;
  BLOB_CHOICE_LIST_CLIST lists;
  // The returned struct points into this object, which must therefore outlive the call. With
  // numbers false the three numeric outputs stay null together, since a partial set is refused.
  WORD_RECOGNITION_OUTS outs(bool numbers = true) {
    WORD_RECOGNITION_OUTS o{&raw, &outword, &best, nullptr, nullptr, nullptr};
    if (numbers) {
      o.certainty = &certainty;
      o.rating = &rating;
      o.permuter = &permuter;
    }
    return o;
  }
  ~Result() {
    delete best;
    delete raw;
    delete outword;
    FreeLists(&lists);
  }
};

// Passes null for the optional arguments the tests don't need, leaving the transform and the
// numeric outputs to the caller.
int Recognise(English& e, WERD* word, Result* r, const NORM_TRANSFORM* transform = nullptr, bool numbers = true) {
  return run_word_recogniser(&e.recogniser, &e.instance, word, nullptr, transform, nullptr, nullptr, nullptr, nullptr,
                             false, &r->lists, r->outs(numbers));
}

TEST(WordRecogniser, SplitPositions) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> extents;
    int split;
  } cases[] = {
      {"25 blobs, widest gap after the 10th", {}, 10},
      {"200 touching blobs: after the 22nd", BlobRun(200, 0), 22},
      {"100 touching blobs: the first gap", BlobRun(100, 0), 1},
      {"ties: the first widest", BlobRun(30, 3), 1},
  };
  // The first case needs two runs joined together, so it is filled here. Ten blobs 2 apart are
  // followed by fifteen from x = 200 on, which makes the gap after the 10th by far the widest.
  cases[0].extents = BlobRun(10, 2);
  for (const auto& e : BlobRun(15, 2, 200)) cases[0].extents.push_back(e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WERD* w = MakeWord(c.extents);
    EXPECT_EQ(c.split, word_split_position(w));
    delete w;
  }
}

TEST(WordRecogniser, LongWordsAreReadInPiecesOfAtMost24) {
  REQUIRE_DATA();
  // Runs of blobs 4 apart; the runs 20 apart and more.
  struct Case {
    std::vector<int> runs;
    int blobs;
    int largest;  // the largest piece read
  } cases[] = {{{24}, 24, 24}, {{12, 13}, 25, 13}, {{20, 20, 20}, 60, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blobs);
    Scripted s;
    std::vector<std::pair<int, int>> extents;
    // The gaps between runs shrink from 40 to 30, so the order of the cuts is known. For three
    // runs of 20, the 60 blobs are cut after the first run. The remaining 40 are still more than
    // 24 and are cut again, so the largest piece is 20.
    int x = 0, gap = 40;
    for (int n : c.runs) {
      for (const auto& e : BlobRun(n, 4, x)) extents.push_back(e);
      x = extents.back().second + gap;
      gap -= 10;  // the first run gap is the widest
    }
    WERD* w = MakeWord(extents);
    Result r;
    ASSERT_EQ(1, Recognise(s.e, w, &r));
    // The reader records the largest piece it was given, which shows that the limit was kept while
    // the checks below show that the pieces were joined again without loss.
    EXPECT_EQ(c.largest, s.reader.largest_piece);
    EXPECT_EQ(c.blobs, r.best->length());
    EXPECT_EQ(c.blobs, r.raw->length());
    EXPECT_EQ(c.blobs, r.outword->blobs.length());
    EXPECT_EQ(c.blobs, r.lists.length());
    EXPECT_EQ(std::string(static_cast<size_t>(c.blobs), 'x'), TextOf(s.e.recogniser, *r.best));
    EXPECT_EQ(c.blobs, w->blobs.length());  // the input word keeps its blobs
    delete w;
  }
}

TEST(WordRecogniser, SplitWordsTakeTheLowerCertaintyAndTheSummedRating) {
  REQUIRE_DATA();
  Scripted s;
  // 30 blobs: the widest gap after the 12th, the left part read at -1,
  // the right at -3.
  std::vector<std::pair<int, int>> extents = BlobRun(12, 2);
  for (const auto& e : BlobRun(18, 2, 300)) extents.push_back(e);
  // Only the blobs of the right part are scripted, at the same places as in the word. The left
  // part falls back on the reader's default.
  for (const auto& e : BlobRun(18, 2, 300)) s.Read(e.first, e.second, "x", 2.0f, -3.0f);
  WERD* w = MakeWord(extents);
  Result whole;
  ASSERT_EQ(1, Recognise(s.e, w, &whole));
  // The expected values come from reading both parts alone and not from fixed numbers, because the
  // right part is read joined in pairs and its length is then not 18.
  WERD* left = MakeWord(BlobRun(12, 2));
  WERD* right = MakeWord(BlobRun(18, 2, 300));
  Result a, b;
  ASSERT_EQ(1, Recognise(s.e, left, &a));
  ASSERT_EQ(1, Recognise(s.e, right, &b));
  EXPECT_FLOAT_EQ(std::min(a.certainty, b.certainty), whole.certainty);
  EXPECT_FLOAT_EQ(a.rating + b.rating, whole.rating);
  EXPECT_EQ(std::min(a.permuter, b.permuter), whole.permuter);
  EXPECT_FLOAT_EQ(a.best->rating + b.best->rating, whole.best->rating);
  // The right part reads better joined in pairs, whole or alone.
  EXPECT_EQ(a.best->length() + b.best->length(), whole.best->length());
  EXPECT_EQ(whole.best->length(), whole.outword->blobs.length());
  EXPECT_EQ(whole.best->length(), whole.lists.length());
  delete w;
  delete left;
  delete right;
}

TEST(WordRecogniser, AnEmptyWord) {
  REQUIRE_DATA();
  Scripted s;
  WERD* w = MakeWord({}, "");
  // The word has no blobs but one rejected blob, so the output word has something to carry over,
  // and a second copy of it would show in the count.
  w->rejected_blobs.append_element(PolyRectBlob(0, 64, 5, 70));
  TEXT_ROW row;
  row.x_height = 20.0f;
  // A real transform is passed so that the empty word takes the normalised path as well.
  NORM_TRANSFORM transform(&row, &row.baseline, 0.0f, 6.4f);
  Result r;
  ASSERT_EQ(1, Recognise(s.e, w, &r, &transform));
  EXPECT_EQ(0, r.best->length());
  EXPECT_EQ(0, r.raw->length());
  EXPECT_EQ(PERMUTER_TOP_CHOICE, r.best->permuter);
  // An empty word gets a fixed rating and certainty without any call to the classifier, as the
  // call count at the end confirms.
  EXPECT_FLOAT_EQ(10.0f, r.best->rating);
  EXPECT_FLOAT_EQ(-1.0f, r.best->certainty);
  EXPECT_FLOAT_EQ(10.0f, r.raw->rating);
  ASSERT_NE(nullptr, r.outword);
  EXPECT_NE(w, r.outword);
  EXPECT_TRUE(r.outword->polygonal());
  EXPECT_EQ(0, r.outword->blobs.length());
  EXPECT_EQ(1, r.outword->rejected_blobs.length());  // once, not twice
  EXPECT_EQ(0, r.lists.length());
  EXPECT_EQ(0, s.reader.calls);
  delete w;
}

TEST(WordRecogniser, ADictionaryWordAndTheRecheck) {
  REQUIRE_DATA();
  Scripted s;
  s.Read(0, 30, "t");
  s.Read(40, 70, "h");
  s.Read(80, 110, "e");
  WERD* w = MakeWord({{0, 30}, {40, 70}, {80, 110}});
  // Lies well to the right of the letters. It must reach the output word without becoming a fourth
  // character.
  w->rejected_blobs.append_element(PolyRectBlob(200, 64, 205, 70));
  Result r;
  // Runs without the numeric outputs, which shows that leaving out all three is allowed.
  ASSERT_EQ(1, Recognise(s.e, w, &r, nullptr, false));
  EXPECT_EQ("the", TextOf(s.e.recogniser, *r.best));
  // Several dictionaries may hold this word, so a range of permuter values is accepted and not one
  // of them.
  EXPECT_GE(r.best->permuter, PERMUTER_WORD_GRAPH);  // a dictionary graph took it
  EXPECT_LE(r.best->permuter, PERMUTER_FREQUENT_WORDS);
  EXPECT_EQ(1, r.outword->rejected_blobs.length());
  EXPECT_EQ(3, r.lists.length());
  // The context still points to the caller's word after the run, so this is compared before the
  // word is deleted.
  EXPECT_EQ(w, s.e.recogniser.word_context.word);
  delete w;
}

TEST(WordRecogniser, DigitsKeepTheirOrigin) {
  REQUIRE_DATA();
  Scripted s;
  s.Read(0, 30, "4");
  s.Read(40, 70, "2");
  WERD* w = MakeWord({{0, 30}, {40, 70}});
  Result r;
  ASSERT_EQ(1, Recognise(s.e, w, &r, nullptr, false));
  EXPECT_EQ("42", TextOf(s.e.recogniser, *r.best));
  // The dictionary re-check must not relabel a number as a dictionary or document word.
  EXPECT_NE(PERMUTER_WORD_GRAPH, r.best->permuter);
  EXPECT_NE(PERMUTER_DOCUMENT_WORDS, r.best->permuter);
  delete w;
}

TEST(WordRecogniser, ChoiceHelpers) {
  REQUIRE_DATA();
  const CHAR_CODE_SET* set = &Data().recogniser.char_set;
  WORD_CHOICE* c = new_word_choice(8);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(0, c->length());
  EXPECT_EQ(0.0f, c->rating);
  // Certainties are combined by taking the lower one, so an empty choice starts at the top of the
  // range.
  EXPECT_EQ(FLT_MAX, c->certainty);
  ASSERT_EQ(1, c->append_unichar_id(set->unichar_to_id("a"), 1, 0, 0, 0, 1.0f, -1.0f));
  // The 3 is the final length and not the number of spaces to add: one letter gets two spaces. The
  // spaces are not counted as letters.
  ASSERT_EQ(1, pad_choice_with_spaces(c, 3, set));
  EXPECT_EQ(3, c->length());
  EXPECT_STREQ("a  ", c->text.string());
  EXPECT_EQ(1, count_letters(*c, set));
  // Empties the choice and gives it the highest rating and the lowest certainty, so that it loses
  // against an ordinary one.
  make_worst_choice(c);
  EXPECT_EQ(0, c->length());
  EXPECT_EQ(FLT_MAX, c->rating);
  EXPECT_EQ(-FLT_MAX, c->certainty);
  EXPECT_STREQ("", c->text.string());
  // An emptied choice can be filled again, now with nothing but spaces.
  ASSERT_EQ(1, pad_choice_with_spaces(c, 2, set));
  EXPECT_STREQ("  ", c->text.string());
  EXPECT_EQ(0, count_letters(*c, set));
  delete c;
}

TEST(WordRecogniser, BadArguments) {
  REQUIRE_DATA();
  English& e = Data();
  Result r;
  WERD* w = MakeWord({{0, 10}});
  EXPECT_EQ(-13, run_word_recogniser(nullptr, &e.instance, w, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     false, &r.lists, r.outs()));
  EXPECT_EQ(-13, run_word_recogniser(&e.recogniser, &e.instance, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, false, &r.lists, r.outs()));
  WORD_RECOGNITION_OUTS partial = r.outs(false);
  // One numeric output without the other two is refused in the same way as a null recogniser or
  // word.
  partial.rating = &r.rating;  // numeric outputs all or none
  EXPECT_EQ(-13, run_word_recogniser(&e.recogniser, &e.instance, w, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, false, &r.lists, partial));
  // None of the refused calls has produced a choice.
  EXPECT_EQ(nullptr, r.best);
  delete w;
}

}  // namespace
