// The best-first search over a chopped word's segmentations, against the
// built English dictionary, with pieces read by a table keyed by their box.
#include <gtest/gtest.h>
#include <float.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "ccutil/recogniser_base.h"
#include "dict/choice_vector.h"
#include "dict/dictionary.h"
#include "wordrec/bestfirst.h"
#include "wordrec/chopper.h"
#include "wordrec/matchtab.h"
#include "english_dictionary_rig.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

using english_rig::BoxHook;
using english_rig::BoxReader;
using english_rig::Reading;

using english_rig::English;
using english_rig::Data;

// A word of rectangle pieces [left, right] x [64, 192], read by the table.
struct PieceWord {
  English& e = Data();
  BoxReader reader;
  CHOP_BLOB* first = nullptr;
  SEAM_ARRAY* seams = nullptr;
  WORD_CHOICE best, raw;
  SEARCH_DEPS deps;
  explicit PieceWord(const std::vector<std::pair<int, int>>& pieces) {
    reader.charset = &e.base.char_set;
    e.instance.classify_blob_hook = BoxHook;
    e.instance.segmentation_state_budget = 30;
    EXPECT_EQ(clear_match_table(&e.instance), 1);
    CHOP_BLOB** tail = &first;
    for (const auto& p : pieces) {
      *tail = MakeBlob({Rect(p.first, 64, p.second, 192)});
      tail = &(*tail)->next_blob;
    }
    EXPECT_EQ(make_word_seams(&e.instance, first, &seams), 1);
    best.init_capacity(8);
    raw.init_capacity(8);
    best.rating = raw.rating = FLT_MAX;
    raw.certainty_sum = 0;
    deps.recognizer = &reader;
    deps.dict = &e.dict;
    e.dict.InitChoiceAccum();
  }
  ~PieceWord() {
    release_seam_array(seams);
    for (CHOP_BLOB* b = first; b;) {
      CHOP_BLOB* next = b->next_blob;
      FreeBlob(b);
      b = next;
    }
    e.instance.classify_blob_hook = nullptr;
  }
  void Read(int left, int right, const char* text, float rating, float certainty) {
    reader.by_extent[{left, right}] = Reading{text, rating, certainty};
  }
  std::string Text(const WORD_CHOICE& w) const {
    std::string out;
    for (int i = 0; i < w.length(); ++i) {
      const char* t = e.base.char_set.id_to_unichar(w.unichar_ids[i]);
      out += t ? t : "?";
    }
    return out;
  }
  int Pieces() const { return count_blobs(first); }
};

#define REQUIRE_DATA() ASSERT_TRUE(Data().ok) << "English language data did not load"

SegmentationState State(uint64_t bits) {
  SegmentationState s;
  s.part1 = static_cast<uint32_t>(bits >> 32);
  s.part2 = static_cast<uint32_t>(bits);
  return s;
}

TEST(BestFirst, JoinsTheTwoPiecesOfAnM) {
  REQUIRE_DATA();
  // "time" chopped as t i r n e; the r and n pieces touch.
  PieceWord w({{0, 30}, {40, 50}, {60, 80}, {80, 110}, {120, 150}});
  w.Read(0, 30, "t", 1.0f, -1.0f);
  w.Read(40, 50, "i", 1.0f, -1.0f);
  w.Read(60, 80, "r", 3.0f, -4.0f);
  w.Read(80, 110, "n", 3.0f, -4.0f);
  w.Read(120, 150, "e", 1.0f, -1.0f);
  w.Read(60, 110, "m", 1.5f, -1.5f);
  SegmentationState state = State(0xF);
  RATINGS_MATRIX* matrix = nullptr;
  int16_t ambiguity = 0;
  const int before = w.e.instance.dict.permutation_count;
  ASSERT_EQ(search_word_segmentation(w.deps, &w.e.instance, w.first, w.seams, &state, &w.best, &w.raw, &ambiguity,
                                     &matrix),
            1);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(w.Text(w.best), "time");
  // Joint 2 (between r and n) is bit 1 of four joints.
  EXPECT_EQ(state.part2, 0xDu);
  EXPECT_EQ(state.part1, 0u);
  // The start state twice, the join of r and n among the next ones; the
  // stopper's ambiguity rules may keep the search going within its budget.
  const int evaluated = w.e.instance.dict.permutation_count - before;
  EXPECT_GE(evaluated, 3);
  EXPECT_LE(evaluated, 31);

  // The word is rebuilt in four characters; the m comes from the matrix.
  BLOB_CHOICE_LIST_VECTOR* out = nullptr;
  auto* old_vector = new BLOB_CHOICE_LIST_VECTOR;
  const int calls = w.reader.calls;
  ASSERT_EQ(rebuild_word_from_state(w.deps, &w.e.instance, w.first, w.seams, &state, old_vector, true, &w.best,
                                    matrix, &out),
            1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->size(), 4);
  EXPECT_EQ(w.Pieces(), 4);
  EXPECT_EQ(w.reader.calls, calls);  // nothing classified again
  const BLOB_CHOICE* m = first_choice((*out)[2]);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(w.e.base.char_set.id_to_unichar(m->unichar_id), "m");
  TPOINT tl, br;
  blob_bounding_box(w.first->next_blob->next_blob, &tl, &br);
  EXPECT_EQ(tl.x, 60);
  EXPECT_EQ(br.x, 110);
  delete_blob_choice_vector(out);
  free_ratings_matrix(matrix);
}

TEST(BestFirst, OnePieceIsEvaluatedTwiceAndNotExpanded) {
  REQUIRE_DATA();
  PieceWord w({{0, 40}});
  w.Read(0, 40, "a", 1.0f, -1.0f);
  SegmentationState state = State(0);
  RATINGS_MATRIX* matrix = nullptr;
  const int before = w.e.instance.dict.permutation_count;
  ASSERT_EQ(search_word_segmentation(w.deps, &w.e.instance, w.first, w.seams, &state, &w.best, &w.raw, nullptr,
                                     &matrix),
            1);
  EXPECT_EQ(w.e.instance.dict.permutation_count - before, 2);
  EXPECT_EQ(state.part2, 0u);
  EXPECT_EQ(matrix->dimension, 1);
  free_ratings_matrix(matrix);
}

TEST(BestFirst, TheBudgetEndsTheSearch) {
  REQUIRE_DATA();
  // Eight narrow pieces that read nothing acceptable in any grouping.
  std::vector<std::pair<int, int>> pieces;
  for (int i = 0; i < 8; ++i) pieces.push_back({i * 18, i * 18 + 10});
  for (int budget : {15, 30}) {
    PieceWord w(pieces);
    w.e.instance.segmentation_state_budget = budget;
    SegmentationState state = State(0x7F);
    RATINGS_MATRIX* matrix = nullptr;
    const int before = w.e.instance.dict.permutation_count;
    ASSERT_EQ(search_word_segmentation(w.deps, &w.e.instance, w.first, w.seams, &state, &w.best, &w.raw, nullptr,
                                       &matrix),
              1);
    // The state over the budget is the last one evaluated.
    EXPECT_EQ(w.e.instance.dict.permutation_count - before, budget + 1) << budget;
    free_ratings_matrix(matrix);
  }
}

TEST(BestFirst, AJoinedGroupReadMuchWorseIsScaledOnce) {
  REQUIRE_DATA();
  // Pieces 0 and 1 lie 10 apart; joined they read far worse than the two.
  PieceWord w({{0, 30}, {40, 70}, {80, 110}});
  w.Read(0, 30, "o", 1.0f, -1.0f);
  w.Read(40, 70, "n", 1.0f, -1.0f);
  w.Read(80, 110, "e", 1.0f, -1.0f);
  w.Read(0, 70, "w", 30.0f, -8.0f);
  // The start state holds the group, so it is evaluated twice.
  SegmentationState state = State(0x1);
  RATINGS_MATRIX* matrix = nullptr;
  ASSERT_EQ(search_word_segmentation(w.deps, &w.e.instance, w.first, w.seams, &state, &w.best, &w.raw, nullptr,
                                     &matrix),
            1);
  const BLOB_CHOICE* joined = first_choice(matrix_cell(matrix, 0, 1));
  ASSERT_NE(joined, nullptr);
  EXPECT_FLOAT_EQ(joined->rating, 300.0f);
  EXPECT_FLOAT_EQ(joined->certainty, -80.0f);
  // A single piece is never scaled.
  EXPECT_FLOAT_EQ(first_choice(matrix_cell(matrix, 0, 0))->rating, 1.0f);
  EXPECT_EQ(w.Text(w.best), "one");
  free_ratings_matrix(matrix);
}

TEST(BestFirst, PrioritySumsDoNotWrap) {
  RATINGS_MATRIX* matrix = nullptr;
  ASSERT_EQ(new_ratings_matrix(2, &matrix), 1);
  for (int i = 0; i < 2; ++i) {
    matrix_cell(matrix, i, i) = new BLOB_CHOICE_LIST;
    matrix_cell(matrix, i, i)->append_element(new BLOB_CHOICE(1, 0, 0, 10, 64, 20000.0f, -1.0f, 192));
  }
  SEGMENT_CONTEXT ctx;
  ctx.ratings = matrix;
  int32_t widths[4] = {2, 10, 5, 10};
  int16_t weights[2] = {1, 1};
  ctx.chunk_widths = widths;
  ctx.piece_weights = weights;
  SegmentationState both = State(1), joined = State(0);
  // 40000 does not fit 16 bits.
  EXPECT_FLOAT_EQ(state_priority(&ctx, &both, 1), 20000.0f);
  // The joined cell holds nothing: no rating, no weight.
  EXPECT_FLOAT_EQ(state_priority(&ctx, &joined, 1), 0.0f);
  // Wide characters cost 1000 per 128 units beyond 256.
  int32_t wide[4] = {2, 300, 40, 300};
  ctx.chunk_widths = wide;
  EXPECT_FLOAT_EQ(state_priority(&ctx, &joined, 1), 3000.0f);
  free_ratings_matrix(matrix);
}

TEST(BestFirst, NothingJoinedKeepsTheOldVector) {
  REQUIRE_DATA();
  PieceWord w({{0, 30}, {40, 70}});
  w.Read(0, 30, "o", 1.0f, -1.0f);
  w.Read(40, 70, "n", 1.0f, -1.0f);
  auto* old_vector = new BLOB_CHOICE_LIST_VECTOR;
  for (int i = 0; i < 2; ++i) old_vector->push_back(new BLOB_CHOICE_LIST);
  ASSERT_EQ(w.best.from_text("on", &w.e.base.char_set), 1);
  SegmentationState state = State(1);
  BLOB_CHOICE_LIST_VECTOR* out = nullptr;
  ASSERT_EQ(rebuild_word_from_state(w.deps, &w.e.instance, w.first, w.seams, &state, old_vector, false, &w.best,
                                    nullptr, &out),
            1);
  EXPECT_EQ(out, old_vector);
  EXPECT_EQ(w.Pieces(), 2);
  // Rebuilt without a matrix: the single pieces' old lists are taken over.
  BLOB_CHOICE_LIST* first_list = (*old_vector)[0];
  BLOB_CHOICE_LIST_VECTOR* rebuilt = nullptr;
  ASSERT_EQ(rebuild_word_from_state(w.deps, &w.e.instance, w.first, w.seams, &state, old_vector, true, &w.best,
                                    nullptr, &rebuilt),
            1);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ((*rebuilt)[0], first_list);
  delete_blob_choice_vector(rebuilt);
}

TEST(BestFirst, FragmentsJoinedByTheDictionaryBecomeOneCharacter) {
  REQUIRE_DATA();
  CHAR_CODE_SET& set = Data().base.char_set;
  ASSERT_EQ(set.unichar_insert("|m|0|2"), 1);
  ASSERT_EQ(set.unichar_insert("|m|1|2"), 1);
  PieceWord w({{60, 80}, {80, 110}});
  w.Read(60, 110, "n", 5.0f, -5.0f);
  // The old lists of the two pieces: each the fragment it is and an 'r'.
  auto* old_vector = new BLOB_CHOICE_LIST_VECTOR;
  const char* parts[2] = {"|m|0|2", "|m|1|2"};
  const float ratings[2] = {2.0f, 2.5f}, certainties[2] = {-2.0f, -3.0f};
  for (int i = 0; i < 2; ++i) {
    auto* list = new BLOB_CHOICE_LIST;
    list->append_element(new BLOB_CHOICE(set.unichar_to_id(parts[i]), 0, 0, 20, 64, ratings[i], certainties[i], 192));
    list->append_element(new BLOB_CHOICE(set.unichar_to_id("r"), 0, 0, 20, 64, 6.0f, -6.0f, 192));
    old_vector->push_back(list);
  }
  ASSERT_EQ(w.best.from_text("m", &set), 1);
  w.best.blob_counts[0] = 2;
  ASSERT_EQ(w.best.string_and_lengths(&set, &w.best.text, &w.best.unichar_lengths), 1);
  SegmentationState state = State(1);
  BLOB_CHOICE_LIST_VECTOR* out = nullptr;
  ASSERT_EQ(rebuild_word_from_state(w.deps, &w.e.instance, w.first, w.seams, &state, old_vector, false, &w.best,
                                    nullptr, &out),
            1);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->size(), 1);
  EXPECT_EQ(w.Pieces(), 1);
  // The whole blob reads 'n' (5.0); the joined 'm' (2.0 + 2.5, certainty
  // -2.0, the left fragment's width) goes before it; no fragment is left.
  BLOB_CHOICE_LIST* list = (*out)[0];
  ASSERT_EQ(list->length(), 2);
  const BLOB_CHOICE* m = first_choice(list);
  EXPECT_STREQ(set.id_to_unichar(m->unichar_id), "m");
  EXPECT_FLOAT_EQ(m->rating, 4.5f);
  EXPECT_FLOAT_EQ(m->certainty, -2.0f);
  EXPECT_EQ(m->value_a, 20);
  EXPECT_STREQ(set.id_to_unichar(next_choice(list, m)->unichar_id), "n");
  delete_blob_choice_vector(out);
}

TEST(BestFirst, BadArguments) {
  SEARCH_DEPS deps;
  SegmentationState state = State(0);
  RATINGS_MATRIX* matrix = nullptr;
  WORD_CHOICE best, raw;
  EXPECT_LT(search_word_segmentation(deps, nullptr, nullptr, nullptr, &state, &best, &raw, nullptr, &matrix), 0);
  EXPECT_EQ(matrix, nullptr);
  BLOB_CHOICE_LIST_VECTOR* out = nullptr;
  EXPECT_LT(rebuild_word_from_state(deps, nullptr, nullptr, nullptr, &state, nullptr, false, &best, nullptr, &out), 0);
  BLOB_CHOICE_LIST* list = nullptr;
  EXPECT_LT(merge_span_and_classify(deps, nullptr, nullptr, nullptr, 1, 0, nullptr, nullptr, &list), 0);
}

}  // namespace
