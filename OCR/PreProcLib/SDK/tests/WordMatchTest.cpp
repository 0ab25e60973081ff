// The word matcher: the blob the chop loop picks, the drivers' acceptance,
// search and mode rules on words read by a table keyed by the blob's box,
// and the pass switches.
#include <gtest/gtest.h>
#include <float.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/engine_files.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "ccutil/recogniser_base.h"
#include "dict/choice_vector.h"
#include "dict/dictionary.h"
#include "wordrec/chop_loop.h"
#include "wordrec/chopper.h"
#include "wordrec/matchtab.h"
#include "wordrec/piece_join.h"
#include "wordrec/word_match.h"
#include "classify_test_support.h"
#include "english_dictionary_rig.h"
#include "trainer/glyph_rings.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

using english_rig::BoxHook;
using english_rig::BoxReader;
using english_rig::Reading;

using english_rig::English;
using english_rig::Data;

// ASSERT_TRUE leaves the calling function when it fails, so this belongs at the top of a test
// body, before anything uses the data.
#define REQUIRE_DATA() ASSERT_TRUE(Data().ok) << "English language data did not load"

// Test rig for one word: its blobs, the reader that answers for them and the places the matcher
// writes to. The language data behind e is shared between tests, so the constructor sets the
// switches the tests vary, and the destructor takes back the hook and the mode. A test has to
// change switches after the rig is built, or its changes are overwritten.
struct Word {
  English& e = Data();
  BoxReader reader;
  CHOP_WORD word = {};
  WORD_CHOICE best, raw;
  WORD_MATCH_DEPS deps;
  BLOB_CHOICE_LIST_VECTOR* out = nullptr;
  float certainty = 0, rating = 0;
  uint8_t permuter = 0;
  WORD_MATCH_OUTS outs;
  explicit Word(const std::vector<std::pair<int, int>>& pieces) {
    reader.charset = &e.base.char_set;
    e.instance.classify_blob_hook = BoxHook;
    e.instance.segmentation_state_budget = 30;
    e.instance.chop_enabled = 0;
    e.instance.association_enabled = 1;
    e.instance.recognition_tradeoff = 1;
    sdk_set_recognition_mode(&e.instance, 0);
    // Readings are kept in a table between calls. Without clearing it, a blob with the same shape
    // as one in an earlier test could be answered from there, and the reader's call count would be
    // wrong.
    EXPECT_EQ(clear_match_table(&e.instance), 1);
    // tail points at the link to fill, first the word's head and then each new blob's next_blob.
    // The blobs so keep the order given, and an empty list of pieces leaves first_blob null.
    CHOP_BLOB** tail = &word.first_blob;
    for (const auto& p : pieces) {
      *tail = MakeBlob({Rect(p.first, 64, p.second, 192)});
      tail = &(*tail)->next_blob;
    }
    // Tests that pass no pieces link their own blobs afterwards and must set this count by hand.
    word.blob_count = static_cast<int32_t>(pieces.size());
    best.init_capacity(8);
    raw.init_capacity(8);
    deps.recognizer = &reader;
    deps.dict = &e.dict;
    deps.charset = &e.base.char_set;
    e.dict.InitChoiceAccum();
    outs.certainty = &certainty;
    outs.rating = &rating;
    outs.permuter = &permuter;
  }
  ~Word() {
    delete_blob_choice_vector(out);
    // The next link is read before the blob is freed. The walk follows the links and not
    // blob_count, so blobs added by a cut are freed as well.
    for (CHOP_BLOB* b = word.first_blob; b;) {
      CHOP_BLOB* next = b->next_blob;
      FreeBlob(b);
      b = next;
    }
    // The instance outlives the rig, so the hook must not stay set once the reader is gone.
    e.instance.classify_blob_hook = nullptr;
    sdk_set_recognition_mode(&e.instance, 0);
  }
  // The key is the blob's left and right edge, so the numbers must match its box exactly. A piece
  // cut from a blob has a narrower box and needs an entry of its own.
  void Read(int left, int right, const char* text, float rating_in, float certainty_in) {
    reader.by_extent[{left, right}] = Reading{text, rating_in, certainty_in};
  }
  // An id without text shows as a question mark, so that a wrong reading stays visible in a
  // failure message.
  std::string Text() const {
    std::string s;
    for (int i = 0; i < best.length(); ++i) {
      const char* t = e.base.char_set.id_to_unichar(best.unichar_ids[i]);
      s += t ? t : "?";
    }
    return s;
  }
  // Shorthand for the usual call. The first of the two flags is false here; the target text test
  // needs it true and therefore calls the driver directly.
  int Alphabetic() { return chop_word_alphabetic(deps, &e.instance, &word, nullptr, &best, &raw, false, false, outs, &out); }
};

// Chopping is switched on, yet a confident dictionary word must end the work at once: each of the
// three blobs is read a single time and one permutation is run.
TEST(WordMatch, AnAcceptedWordIsNeitherChoppedNorSearched) {
  REQUIRE_DATA();
  Word w({{0, 30}, {40, 70}, {80, 110}});
  w.Read(0, 30, "t", 0.5f, -0.5f);
  w.Read(40, 70, "h", 0.5f, -0.5f);
  w.Read(80, 110, "e", 0.5f, -0.5f);
  w.e.instance.chop_enabled = 1;
  // The counter belongs to the shared instance and is not reset by the rig, so only the difference
  // between two readings of it means anything.
  const int permutations = w.e.instance.dict.permutation_count;
  ASSERT_EQ(w.Alphabetic(), 1);
  EXPECT_EQ(w.Text(), "the");
  ASSERT_NE(w.out, nullptr);
  EXPECT_EQ(w.out->size(), 3);
  EXPECT_EQ(w.reader.calls, 3);
  EXPECT_EQ(w.e.instance.dict.permutation_count - permutations, 1);
  // The three letters all have certainty -0.5, so this holds whichever of them decides the word's
  // value.
  EXPECT_FLOAT_EQ(w.certainty, -0.5f);
  EXPECT_EQ(w.permuter, w.best.permuter);
}

TEST(WordMatch, FieldDataAcceptsDownToMinus18) {
  REQUIRE_DATA();
  // The two values lie on either side of the limit -18. Letters and ratings stay the same, so
  // certainty alone makes the difference.
  for (float certainty : {-17.0f, -19.0f}) {
    Word w({{0, 30}, {40, 70}});
    w.Read(0, 30, "q", 17.0f, certainty);
    w.Read(40, 70, "z", 17.0f, certainty);
    // The mode has to be set after the rig is built, because the constructor puts it back to 0.
    ASSERT_EQ(sdk_set_recognition_mode(&w.e.instance, 3), 1);
    w.e.instance.association_enabled = 0;
    const int permutations = w.e.instance.dict.permutation_count;
    ASSERT_EQ(w.Alphabetic(), 1) << certainty;
    // One permutation goes to the plain reading of the word, as in the accepted word above; what
    // is left over was spent on the search.
    const int evaluated = w.e.instance.dict.permutation_count - permutations - 1;
    // -17 is acceptable in field data and not searched; -19 is searched
    // although association is off.
    if (certainty > -18) EXPECT_EQ(evaluated, 0);
    else EXPECT_GT(evaluated, 0);
    ASSERT_NE(w.out, nullptr);
  }
}

TEST(WordMatch, ATargetTextThatDiffersIsSearched) {
  REQUIRE_DATA();
  Word w({{0, 30}, {40, 70}, {80, 110}});
  w.Read(0, 30, "t", 0.5f, -0.5f);
  w.Read(40, 70, "h", 0.5f, -0.5f);
  w.Read(80, 110, "e", 0.5f, -0.5f);
  // The readings spell "the" with high confidence while the target says "toe", so confidence must
  // not be enough to end the work.
  char target[] = "toe";
  w.word.target_text = target;
  // Accurate trade-off: a confident dictionary reading does not skip the search.
  w.e.instance.recognition_tradeoff = 0;
  const int permutations = w.e.instance.dict.permutation_count;
  ASSERT_EQ(chop_word_alphabetic(w.deps, &w.e.instance, &w.word, nullptr, &w.best, &w.raw, true, false, w.outs,
                                 &w.out),
            1);
  // More than one permutation means that the search went on past the first reading.
  EXPECT_GT(w.e.instance.dict.permutation_count - permutations, 1);
  // target is a local array that is gone before w is destroyed, so the word must not keep pointing
  // at it.
  w.word.target_text = nullptr;
}

TEST(WordMatch, PickBlobToChop) {
  REQUIRE_DATA();
  English& e = Data();
  const CHAR_CODE_SET& set = e.base.char_set;
  WORD_MATCH_DEPS deps;
  deps.charset = &set;
  // Makes a list of one choice. Its generation tells the picker how the blob came about: in the
  // cases below 0 is a blob never chopped, 1 a piece of one and -2 a frozen piece.
  auto list = [&](const char* text, float rating, float certainty, int generation) {
    auto* l = new BLOB_CHOICE_LIST;
    auto* c = new BLOB_CHOICE(set.unichar_to_id(text), 0, 0, 40, 64, rating, certainty, 192);
    set_choice_chop_generation(c, generation);
    l->append_element(c);
    return l;
  };
  // The least certain blob is picked, but the letter moves the limit: K at -4.9 is left while M at
  // -2.5 is taken. A whole 1 at -5 is left, although a piece that reads 1 at the same -5 is taken.
  struct Case {
    const char* name;
    std::vector<BLOB_CHOICE_LIST*> lists;
    // Index of the blob to chop, or -1 for none. A null list is answered with its own index: in
    // the third case that is 2, although index 0 holds -9 and index 3 holds -12.
    int expected;
  } cases[] = {
      {"worst doubtful blob", {list("a", 3, -3, 0), list("o", 9, -9, 0), list("e", 5, -5, 0)}, 1},
      {"confident blobs are left", {list("a", 1, -1, 0), list("o", 1.5f, -1.5f, 0)}, -1},
      {"a null list after a candidate", {list("o", 9, -9, 0), list("a", 3, -3, 0), nullptr, list("e", 12, -12, 0)}, 2},
      {"a 1 never chopped", {list("1", 5, -5, 0)}, -1},
      {"a 1 that is a piece", {list("1", 5, -5, 1)}, 0},
      {"a frozen piece", {list("o", 9, -9, -2)}, -1},
      {"K above -5", {list("K", 4, -4.9f, 0)}, -1},
      {"M below -2.25", {list("M", 4, -2.5f, 0)}, 0},
  };
  for (Case& c : cases) {
    BLOB_CHOICE_LIST_VECTOR v;
    for (BLOB_CHOICE_LIST* l : c.lists) v.push_back(l);
    const char* text = nullptr;
    // index starts at -9, which no case expects, so a -1 found afterwards must have been written
    // by the call.
    int32_t id = -1, generation = 0, index = -9;
    float certainty = 0, rating = 0;
    EXPECT_EQ(pick_blob_to_chop(deps, &e.instance, v, &text, &id, FLT_MAX, &certainty, &rating, &generation, &index),
              1);
    EXPECT_EQ(index, c.expected) << c.name;
    for (BLOB_CHOICE_LIST* l : c.lists) delete_blob_choice_list(l);
  }
}

// The word's one blob classified into v, and its seams.
void StartChopping(Word* w, BLOB_CHOICE_LIST_VECTOR* v, SEAM_ARRAY** seams) {
  // A failed ASSERT leaves only this helper and not the test, so callers have to check
  // HasFatalFailure before they use v or the seams.
  BLOB_CHOICE_LIST* first = nullptr;
  ASSERT_EQ(classify_segment_blob(&w->reader, &w->e.instance, nullptr, w->word.first_blob, nullptr, &first), 1);
  v->push_back(first);
  ASSERT_EQ(make_word_seams(&w->e.instance, w->word.first_blob, seams), 1);
}

TEST(WordMatch, ChopWorstBlobCutsAndReadsBothPieces) {
  REQUIRE_DATA();
  // One blob of two tall bars 50 wide side by side, read as a doubtful 'x';
  // the bars read 'o' and 'n' on their own.
  Word w({});
  // Two outlines in one blob, with a gap from 60 to 70. The whole box runs from 10 to 120 and the
  // pieces from 10 to 60 and from 70 to 120; these are the three keys given to the reader.
  w.word.first_blob = MakeBlob({Rect(10, 64, 60, 192), Rect(70, 64, 120, 192)});
  w.word.blob_count = 1;
  w.Read(10, 120, "x", 9.0f, -9.0f);
  w.Read(10, 60, "o", 1.0f, -1.0f);
  w.Read(70, 120, "n", 1.0f, -1.0f);
  BLOB_CHOICE_LIST_VECTOR v;
  SEAM_ARRAY* seams = nullptr;
  StartChopping(&w, &v, &seams);
  if (HasFatalFailure()) return;
  int32_t index = -1;
  bool found = false;
  ASSERT_EQ(chop_worst_blob(w.deps, &w.e.instance, &w.word, &v, &index, &seams, &found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 0);
  // The list of the whole blob gave way to two, one per piece, so v stays in step with the blobs
  // and holds one list more than there are seams.
  ASSERT_EQ(v.size(), 2);
  EXPECT_EQ(seam_count(seams), 1);
  // Every reading of a piece is made as chopped with the chop-piece flag
  // up; the whole blob, read first, saw neither.
  ASSERT_GE(w.reader.chop_flags.size(), 3u);
  // Each entry holds the two marks as they stood at one reading.
  EXPECT_EQ(w.reader.chop_flags.front(), std::make_pair(0, 0));
  for (size_t k = 1; k < w.reader.chop_flags.size(); ++k)
    EXPECT_EQ(w.reader.chop_flags[k], std::make_pair(1, 1)) << "reading " << k;
  // The flag must be down again after the cut, or the next whole blob would be read as if it were
  // a piece.
  EXPECT_EQ(w.e.instance.chop_piece_flag, 0);
  EXPECT_EQ(w.word.first_blob->chopped, 1);
  EXPECT_EQ(w.word.first_blob->next_blob->chopped, 1);
  // The pieces stay marked as made by the cut; joined again into the whole
  // blob they are served the whole blob's own unchopped reading, not read anew.
  const size_t readings = w.reader.chop_flags.size();
  BLOB_CHOICE_LIST* joined = nullptr;
  // Pieces 0 to 1 with the seam between them make up the blob from 10 to 120, which was read
  // before the cut. An unchanged number of readings shows that the answer came from the match
  // table.
  ASSERT_EQ(classify_piece_span(&w.reader, &w.e.instance, w.word.first_blob, seams, 0, 1, &joined), 1);
  EXPECT_EQ(w.reader.chop_flags.size(), readings);
  const BLOB_CHOICE* whole = first_choice(joined);
  // A missing choice is compared as an empty string, so that it fails the check instead of being
  // dereferenced.
  EXPECT_STREQ(whole ? w.e.base.char_set.id_to_unichar(whole->unichar_id) : "", "x");
  // This list was made for the caller and is not part of v, so the clean-up at the end would miss
  // it.
  delete_blob_choice_list(joined);
  const char* texts[2] = {"o", "n"};
  for (int i = 0; i < 2; ++i) {
    const BLOB_CHOICE* c = first_choice(v[i]);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(w.e.base.char_set.id_to_unichar(c->unichar_id), texts[i]);
    EXPECT_EQ(choice_chop_generation(c), 1);  // pieces of a blob never chopped
  }
  // Both pieces read confidently: nothing is left to chop.
  ASSERT_EQ(chop_worst_blob(w.deps, &w.e.instance, &w.word, &v, &index, &seams, &found), 1);
  // Success together with found false is the ordinary end of chopping, not an error.
  EXPECT_FALSE(found);
  EXPECT_EQ(index, -1);
  // What v and seams hold at the end belongs to the test: the lists are freed one by one, then the
  // seam array.
  for (int i = 0; i < v.size(); ++i) delete_blob_choice_list(v[i]);
  release_seam_array(seams);
}

TEST(WordMatch, ABlobWithoutACutIsPassedOverWhileUnchanged) {
  REQUIRE_DATA();
  // One solid bar, read as a doubtful 'o': no cut is found for it.
  Word w({});
  w.word.first_blob = MakeBlob({Rect(10, 64, 40, 192)});
  w.word.blob_count = 1;
  w.Read(10, 40, "o", 9.0f, -9.0f);
  BLOB_CHOICE_LIST_VECTOR v;
  SEAM_ARRAY* seams = nullptr;
  StartChopping(&w, &v, &seams);
  if (HasFatalFailure()) return;
  // Carried from call to call, this remembers the blobs for which no cut was found, so that the
  // search is not repeated while nothing about them has changed.
  CHOP_MISSES misses;
  int32_t index = -1;
  // Starts as true, so the false checked below must come from the call.
  bool found = true;
  ASSERT_EQ(chop_worst_blob(w.deps, &w.e.instance, &w.word, &v, &index, &seams, &found, &misses), 1);
  EXPECT_FALSE(found);
  // Trial pieces may have been read as chopped; the blob left whole is not.
  EXPECT_EQ(w.word.first_blob->chopped, 0);
  EXPECT_EQ(w.e.instance.chop_piece_flag, 0);
  ASSERT_EQ(misses.count, 1);
  // A miss is tied to the blob and to its choice list. As the third call shows, a new rating
  // within the same list is enough to make it out of date.
  EXPECT_EQ(misses.misses[0].blob, w.word.first_blob);
  EXPECT_EQ(misses.misses[0].list, v[0]);
  // Unchanged: passed over, not searched and noted again.
  ASSERT_EQ(chop_worst_blob(w.deps, &w.e.instance, &w.word, &v, &index, &seams, &found, &misses), 1);
  EXPECT_FALSE(found);
  EXPECT_EQ(misses.count, 1);
  // Its best choice rated anew: searched again, with the same answer.
  first_choice(v[0])->rating = 8.0f;
  ASSERT_EQ(chop_worst_blob(w.deps, &w.e.instance, &w.word, &v, &index, &seams, &found, &misses), 1);
  EXPECT_FALSE(found);
  // The outdated entry is not replaced: the second search adds one of its own.
  EXPECT_EQ(misses.count, 2);
  // No cut was made in any of the three calls, so the blob still has its single list.
  EXPECT_EQ(v.size(), 1);
  for (int i = 0; i < v.size(); ++i) delete_blob_choice_list(v[i]);
  release_seam_array(seams);
}

TEST(WordMatch, ANeighboursCutSearchesABlobAgain) {
  REQUIRE_DATA();
  // A solid bar with no cut (the worst, 'o'), then two bars read as one
  // doubtful 'x' that are cut into 'o' and 'n'.
  Word w({});
  CHOP_BLOB* bar = MakeBlob({Rect(10, 64, 40, 192)});
  CHOP_BLOB* pair = MakeBlob({Rect(60, 64, 110, 192), Rect(120, 64, 170, 192)});
  // Linked and counted by hand, because the rig's constructor makes blobs of one rectangle only.
  bar->next_blob = pair;
  w.word.first_blob = bar;
  w.word.blob_count = 2;
  w.Read(10, 40, "o", 9.0f, -9.0f);
  w.Read(60, 170, "x", 8.0f, -8.0f);
  w.Read(60, 110, "o", 1.0f, -1.0f);
  w.Read(120, 170, "n", 1.0f, -1.0f);
  BLOB_CHOICE_LIST_VECTOR v;
  BLOB_CHOICE_LIST* read[2] = {nullptr, nullptr};
  // Each blob is read with its neighbours on either side of it in the call, the previous one
  // before and the next one after; at the ends of the word that place is null.
  ASSERT_EQ(classify_segment_blob(&w.reader, &w.e.instance, nullptr, bar, pair, &read[0]), 1);
  ASSERT_EQ(classify_segment_blob(&w.reader, &w.e.instance, bar, pair, nullptr, &read[1]), 1);
  v.push_back(read[0]);
  v.push_back(read[1]);
  SEAM_ARRAY* seams = nullptr;
  ASSERT_EQ(make_word_seams(&w.e.instance, w.word.first_blob, &seams), 1);
  // The bar's failed search is noted during the call, but the cut beside it gives it a new
  // neighbour and the note is dropped. The next call would therefore search the bar again.
  CHOP_MISSES misses;
  int32_t index = -1;
  bool found = false;
  // The bar is the worst at -9 and is tried first. It has no cut, so the same call goes on to the
  // pair at -8 and cuts that.
  ASSERT_EQ(chop_worst_blob(w.deps, &w.e.instance, &w.word, &v, &index, &seams, &found, &misses), 1);
  EXPECT_TRUE(found);
  // The index names the blob that was cut and not the worse one that was passed over.
  EXPECT_EQ(index, 1);
  // The bar keeps place 0 and the two pieces take places 1 and 2.
  ASSERT_EQ(v.size(), 3);
  // The bar was missed beside the whole pair, which is now its left piece.
  EXPECT_EQ(misses.count, 0);
  for (int i = 0; i < v.size(); ++i) delete_blob_choice_list(v[i]);
  release_seam_array(seams);
}

// The first pass lowers the seam limit from 100 to 70 and halves the state budget from 30 to 15;
// the second brings both back.
TEST(WordMatch, PassSwitches) {
  REQUIRE_DATA();
  English& e = Data();
  WordRecognizer r;
  e.instance.seam_reject_limit = 100.0f;
  e.instance.segmentation_state_budget = 30;
  // Both values are set before this call, so that the passes work from 100 and 30 and not from
  // what an earlier test left in the shared instance.
  ASSERT_EQ(finish_recognizer_setup(&e.instance), 1);
  ASSERT_EQ(enter_first_pass(&r, &e.instance), 1);
  EXPECT_FLOAT_EQ(e.instance.seam_reject_limit, 70.0f);
  EXPECT_EQ(e.instance.segmentation_state_budget, 15);
  ASSERT_EQ(enter_second_pass(&r, &e.instance), 1);
  // The full value must come back exactly. If the reduction were not undone, the limit and the
  // budget would shrink with each round of passes.
  EXPECT_FLOAT_EQ(e.instance.seam_reject_limit, 100.0f);
  EXPECT_EQ(e.instance.segmentation_state_budget, 30);
  EXPECT_LT(enter_first_pass(nullptr, &e.instance), 0);
  for (void* m : r.word_members) EXPECT_EQ(m, nullptr);
}

TEST(WordMatch, SpecialModeWithNothingHeldDoesNothing) {
  // This test has an engine and an instance of its own, because it checks that the classifier hook
  // and the language name stay empty, which the shared data could not show.
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.engine = &engine;
  WordRecognizer r;
  // 5 is not a value the call is expected to write, so a 0 shows that the flag was written and a
  // remaining 5 that it was left alone.
  int32_t flag = 5;
  // No data file and no data in memory: success, nothing set up.
  EXPECT_EQ(setup_special_mode(&r, &instance, "en", nullptr, nullptr, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(instance.classify_blob_hook, nullptr);
  EXPECT_EQ(instance.language_name.length(), 0);
  // A data file that cannot be read: its failure is handed up, flag untouched.
  flag = 5;
  // The exact failure code is left open; it only has to differ from the success value 1.
  EXPECT_NE(setup_special_mode(&r, &instance, "en", nullptr, "/nonexistent/VORK.Micr.bin", &flag), 1);
  EXPECT_EQ(flag, 5);
  EXPECT_LT(setup_special_mode(nullptr, &instance, "en", nullptr, nullptr, &flag), 0);
}

TEST(WordMatch, MatchWordReportsTheTableFailureUntouched) {
  WordRecognizer r;
  CHOP_WORD word = {};
  WORD_CHOICE best, raw;
  BLOB_CHOICE_LIST_VECTOR* out = nullptr;
  WORD_MATCH_OUTS outs;
  // The instance is null, so the call must fail before it makes any result. out is still null
  // afterwards, which leaves the caller nothing to free.
  EXPECT_LT(match_word(&r, nullptr, &word, nullptr, &best, &raw, false, false, false, outs, false, &out), 0);
  EXPECT_EQ(out, nullptr);
}

// Carlito's 3 as the page preparation enlarges and binarises it at 200 dpi
// (the classifier's templates take it for an 8), an 8 made of it by closing
// its left side, the same 8 worn solid, and a 5: only the 3 is given the 8's
// place.
classify_test::Glyph ArtGlyph(const std::vector<std::string>& rows) {
  // '#' is ink and anything else is white, row by row from the top. There must be at least one
  // row, and the rows must be equally wide, since the width is taken from the first alone.
  classify_test::Glyph g;
  g.height = static_cast<int>(rows.size());
  g.width = static_cast<int>(rows[0].size());
  // The baseline lies just under the last row, so the drawing has no descender. The x-height is
  // two thirds of the height, rounded down: 20 for 30 rows and 15 for 23.
  g.baseline_row = g.height;
  g.x_height = g.height * 2 / 3;
  for (const std::string& r : rows)
    for (char ch : r) g.bits.push_back(ch == '#');
  return g;
}

TEST(WordMatch, AnEightOpenOnTheLeftIsAThree) {
  // White reaches in from the left edge in rows 9 to 21, counted from 0. This opening is what sets
  // the drawing apart from the 8 that follows.
  const std::vector<std::string> three = {
      "........######........",
      "......##########......",
      ".....############.....",
      "....######..######....",
      "...#####......#####...",
      "..#####........####...",
      "..####.........####...",
      "..###...........####..",
      "..###...........###...",
      "................###...",
      "...............####...",
      "...............###....",
      ".............#####....",
      "..........######......",
      ".........#######......",
      ".........########.....",
      "............######....",
      "..............#####...",
      "...............#####..",
      "................####..",
      "................####..",
      "................####..",
      "..##............####..",
      ".####...........####..",
      "..###..........#####..",
      "..#####........####...",
      "..######.....######...",
      "...###############....",
      "....#############.....",
      "......#########.......",
  };
  // A stroke in columns 2 to 4 closes the left side. The middle bar does not reach the stroke, so
  // the two bowls form one joined hole, and the 8 must still stand.
  const std::vector<std::string> eight = {
      "........######........",
      "......##########......",
      ".....############.....",
      "....######..######....",
      "..######......#####...",
      "..#####........####...",
      "..####.........####...",
      "..###...........####..",
      "..###...........###...",
      "..###...........###...",
      "..###..........####...",
      "..###..........###....",
      "..###........#####....",
      "..###.....######......",
      "..###....#######......",
      "..###....########.....",
      "..###.......######....",
      "..###.........#####...",
      "..###..........#####..",
      "..###...........####..",
      "..###...........####..",
      "..###...........####..",
      "..###...........####..",
      ".####...........####..",
      "..###..........#####..",
      "..#####........####...",
      "..######.....######...",
      "...###############....",
      "....#############.....",
      "......#########.......",
  };
  // There is no white inside to judge by, and the left side has no opening either, so the reading
  // has to stay.
  const std::vector<std::string> solid = {
      "........######........",
      "......##########......",
      ".....############.....",
      "....##############....",
      "..#################...",
      "..#################...",
      "..#################...",
      "..##################..",
      "..#################...",
      "..#################...",
      "..#################...",
      "..################....",
      "..################....",
      "..##############......",
      "..##############......",
      "..###############.....",
      "..################....",
      "..#################...",
      "..##################..",
      "..##################..",
      "..##################..",
      "..##################..",
      "..##################..",
      ".###################..",
      "..##################..",
      "..#################...",
      "..#################...",
      "...###############....",
      "....#############.....",
      "......#########.......",
  };
  // The left side is open only in the lower half, as the stem closes the upper one. An opening on
  // the left is therefore not enough to make a 3.
  const std::vector<std::string> five = {
      ".#############........",
      ".############.........",
      ".###..................",
      ".###..................",
      ".###..................",
      ".###..................",
      ".###.####.............",
      ".###########..........",
      ".#############........",
      ".#####...######.......",
      "...........#####......",
      "............####......",
      ".............####.....",
      ".............####.....",
      ".............####.....",
      "..............###.....",
      "..............###.....",
      "..............###.....",
      ".............####.....",
      ".............####.....",
      "............####......",
      ".##.........#####.....",
      ".####......#####......",
      "..#############.......",
      "...###########........",
      ".....######...........",
  };
  // eight and three are the ids handed to the call; -1 for three stands for a language without
  // that character. changed is the expected return value and after the expected order of ids.
  struct Row {
    const char* name;
    const std::vector<std::string>* art;
    std::vector<int32_t> ids;  // the list's ids in order, before
    int32_t eight, three;
    bool changed;
    std::vector<int32_t> after;
  } rows[] = {
      {"3 read 8", &three, {8, 2, 5}, 8, 3, true, {3, 2, 5}},
      {"3 read 8 with a 3 below", &three, {8, 2, 3}, 8, 3, true, {3, 2, 8}},
      {"3 read 8 alone", &three, {8}, 8, 3, true, {3}},
      {"3 read 3", &three, {3, 8}, 8, 3, false, {3, 8}},
      {"3 read 2", &three, {2, 8}, 8, 3, false, {2, 8}},
      {"3 read 8, no 3 in the language", &three, {8, 2}, 8, -1, false, {8, 2}},
      {"8 with its bowls", &eight, {8, 3}, 8, 3, false, {8, 3}},
      {"8 worn solid", &solid, {8, 3}, 8, 3, false, {8, 3}},
      {"5 read 8", &five, {8, 5}, 8, 3, false, {8, 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CHOP_BLOB* blob = MakeBlob(glyph_rings::GlyphRings(ArtGlyph(*row.art)));
    ASSERT_NE(blob, nullptr);
    BLOB_CHOICE_LIST list;
    // Ratings rise by 5 down the list, with certainty at minus a fifth of them: 10 and -2, 15 and
    // -3, 20 and -4. The values at the head can thus be told from those of the entries below.
    float rating = 10;
    // Each entry's template config is its id plus 20, to follow it.
    for (int32_t id : row.ids)
      list.append_element(new BLOB_CHOICE(id, static_cast<uint8_t>(id + 20), 0, 0, 0, rating, -rating / 5, 0)),
          rating += 5;
    // Only an 8 at the head is changed; lists that start with 3 or 2 stay as they are although an
    // 8 follows. If a 3 is already in the list, the two ids swap places, otherwise the head simply
    // becomes a 3.
    EXPECT_EQ(reread_open_eight(blob, row.eight, row.three, &list), row.changed);
    std::vector<int32_t> after, configs;
    std::vector<float> ratings;
    // The list is circular, so the walk ends at last and not at a null link. It needs at least one
    // entry, which each row provides.
    for (SLINK* p = list.first();; p = p->next) {
      after.push_back(static_cast<BLOB_CHOICE*>(p)->unichar_id);
      configs.push_back(static_cast<BLOB_CHOICE*>(p)->config);
      ratings.push_back(static_cast<BLOB_CHOICE*>(p)->rating);
      if (p == list.last) break;
    }
    EXPECT_EQ(after, row.after);
    // A config indexes its own class's font set: it moves with the class,
    // and a 3 that had no entry has none (255).
    std::vector<int32_t> expected;
    // {8, 2, 3} gives the configs 23, 22, 28, because they travel with the swapped ids, while {8,
    // 2, 5} gives 255, 22, 25.
    for (size_t k = 0; k < after.size(); ++k) {
      const bool had = std::find(row.ids.begin(), row.ids.end(), after[k]) != row.ids.end();
      expected.push_back(had ? after[k] + 20 : 255);
    }
    EXPECT_EQ(configs, expected);
    EXPECT_FLOAT_EQ(ratings[0], 10);  // the head keeps the 8's values
    glyph_rings::FreeBlob(blob);
  }
  EXPECT_FALSE(reread_open_eight(nullptr, 8, 3, nullptr));
}

TEST(WordMatch, ClosedHReadsB) {
  // The bowl is closed at the foot. Its hole is seven columns wide at most and lies to the right
  // of the stem in the lower part, the shape that must turn an h into a b.
  const std::vector<std::string> b = {
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###.#####......",
      ".##########.....",
      ".####....####...",
      ".###......###...",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###......###...",
      ".####....####...",
      ".##########.....",
      ".###.#####......",
  };
  // Stem and arch are those of the b, but the white between the legs runs out at the bottom, so no
  // ring is formed.
  const std::vector<std::string> h = {
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###.#####......",
      ".##########.....",
      ".####....####...",
      ".###......###...",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
  };
  // An h with a speck of white in its right leg: a ring too small.
  const std::vector<std::string> pinhole = {
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###.#####......",
      ".##########.....",
      ".####....####...",
      ".###......###...",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......#.#..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
      ".###.......###..",
  };
  // The ring is right of the stem and wide enough, but it sits at the top over a long bare stem,
  // so its height must be looked at too.
  const std::vector<std::string> high = {
      ".##########.....",
      ".###....####....",
      ".###......###...",
      ".###......###...",
      ".###......###...",
      ".###.....####...",
      ".###########....",
      ".#########......",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
      ".###............",
  };
  // The mirror image of the b: the ring is low and large enough, and only its side of the stem is
  // wrong.
  const std::vector<std::string> d = {
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "..........###...",
      "......#####.###.",
      ".....##########.",
      "...####....####.",
      "...###......###.",
      "..###.......###.",
      "..###.......###.",
      "..###.......###.",
      "..###.......###.",
      "..###.......###.",
      "...###......###.",
      "...####....####.",
      ".....##########.",
      "......#####.###.",
  };
  // DejaVu Serif Bold at 150 dpi, grey below 170 inked: at 9 pt the h's
  // feet fuse into one bar that closes its leg; its b at 10 pt (below 128).
  const std::vector<std::string> fused = {
      ".#####..........",
      "...###..........",
      "...###..........",
      "...###..........",
      "...###..........",
      "...#########....",
      "...####..####...",
      "...####..####...",
      "...####...###...",
      "...###....###...",
      "...###....###...",
      "...###....###...",
      "...###....###...",
      ".##############.",
  };
  // This b has a bar at the foot as well, but the bar stops at column 11, where the bowl's right
  // side begins. In the fused h it runs on to column 14, past the right leg that ends at column
  // 12.
  const std::vector<std::string> bold_b = {
      ".######.........",
      "...####.........",
      "...####.........",
      "...####.........",
      "...####.........",
      "...####.........",
      "...#########....",
      "...#####..####..",
      "...####....###..",
      "...####....####.",
      "...####....####.",
      "...####....####.",
      "...####....####.",
      "...####....###..",
      "...#####..####..",
      ".###########....",
  };
  // Three distinct ids are enough, since the call is told which of them are h and b. With 20 added
  // for the config they still fit into 8 bits.
  constexpr int32_t kH = 40, kB = 41, kK = 42;
  struct Row {
    const char* name;
    const std::vector<std::string>* art;
    std::vector<int32_t> ids;  // the list's ids in order, before
    // The ids handed to the call; -1 for b stands for a language without that letter.
    int32_t h, b;
    bool changed;
    std::vector<int32_t> after;
  } rows[] = {
      {"b read h", &b, {kH, kK}, kH, kB, true, {kB, kK}},
      {"b read h with a b below", &b, {kH, kK, kB}, kH, kB, true, {kB, kK, kH}},
      {"b read b", &b, {kB, kH}, kH, kB, false, {kB, kH}},
      {"b read h, no b in the language", &b, {kH}, kH, -1, false, {kH}},
      {"h read h", &h, {kH, kB}, kH, kB, false, {kH, kB}},
      {"h with a speck at its foot", &pinhole, {kH, kB}, kH, kB, false, {kH, kB}},
      {"a ring high on the stem", &high, {kH, kB}, kH, kB, false, {kH, kB}},
      {"a bowl left of the stem", &d, {kH, kB}, kH, kB, false, {kH, kB}},
      {"an h whose feet fuse", &fused, {kH, kB}, kH, kB, false, {kH, kB}},
      {"a bold serif b read h", &bold_b, {kH, kB}, kH, kB, true, {kB, kH}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CHOP_BLOB* blob = MakeBlob(glyph_rings::GlyphRings(ArtGlyph(*row.art)));
    ASSERT_NE(blob, nullptr);
    BLOB_CHOICE_LIST list;
    float rating = 10;
    for (int32_t id : row.ids)
      list.append_element(new BLOB_CHOICE(id, static_cast<uint8_t>(id + 20), 0, 0, 0, rating, -rating / 5, 0)),
          rating += 5;
    // The list is treated as for the 8 and the 3: only an h at the head gives way. {40, 42, 41}
    // becomes {41, 42, 40}, as the b already listed swaps with the h, while {40, 42} becomes {41,
    // 42}.
    EXPECT_EQ(reread_closed_h(blob, row.h, row.b, &list), row.changed);
    std::vector<int32_t> after;
    for (SLINK* p = list.first();; p = p->next) {
      after.push_back(static_cast<BLOB_CHOICE*>(p)->unichar_id);
      if (p == list.last) break;
    }
    EXPECT_EQ(after, row.after);
    EXPECT_FLOAT_EQ(static_cast<BLOB_CHOICE*>(list.first())->rating, 10);  // the head keeps its values
    glyph_rings::FreeBlob(blob);
  }
  EXPECT_FALSE(reread_closed_h(nullptr, kH, kB, nullptr));
}

}  // namespace
