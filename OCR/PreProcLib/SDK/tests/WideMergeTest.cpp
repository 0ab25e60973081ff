// Wide-script merging on synthetic character ids: the Japanese and Chinese
// language data are not available here, so the rules are checked on ids and
// certainties made up for each case.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ccstruct/chop_blob.h"
#include "wordrec/matchtab.h"
#include "wordrec/wide_merge.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Reads a blob by its box's left and right edges.
struct BoxReader {
  std::map<std::pair<int, int>, std::pair<int, float>> readings;
  int calls = 0;
};

int BoxHook(void* recognizer, sdk_instance*, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*, BLOB_CHOICE_LIST** out) {
  auto* reader = static_cast<BoxReader*>(recognizer);
  ++reader->calls;
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  *out = new BLOB_CHOICE_LIST;
  auto it = reader->readings.find({tl.x, br.x});
  int id = it == reader->readings.end() ? 99 : it->second.first;
  float certainty = it == reader->readings.end() ? -9.0f : it->second.second;
  (*out)->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 1.0f, certainty, 0));
  return 1;
}

BLOB_CHOICE_LIST* ListOf(int id, float certainty) {
  auto* list = new BLOB_CHOICE_LIST;
  list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 1.0f, certainty, 0));
  return list;
}

// Blob i spans x = 20i .. 20i + 10; each given (id, certainty, join limit).
struct WideWord : Engine {
  BoxReader reader;
  CHOP_WORD word = {};
  GenericVector<BLOB_CHOICE_LIST*> choices;
  WideWord(const std::vector<std::pair<int, float>>& singles, const std::vector<int>& limits, int script) {
    instance.script_class = script;
    instance.wide_script = true;
    instance.classify_blob_hook = BoxHook;
    EXPECT_EQ(clear_match_table(&instance), 1);
    CHOP_BLOB** tail = &word.first_blob;
    for (size_t i = 0; i < singles.size(); ++i) {
      int x = static_cast<int>(i) * 20;
      *tail = MakeBlob({Rect(x, 0, x + 10, 20)});
      (*tail)->join_limit = limits[i];
      tail = &(*tail)->next_blob;
      EXPECT_EQ(choices.push_back(ListOf(singles[i].first, singles[i].second)), 1);
    }
  }
  ~WideWord() {
    for (int i = 0; i < choices.size(); ++i) free_choice_list(choices[i]);
    for (CHOP_BLOB* b = word.first_blob; b;) {
      CHOP_BLOB* next = b->next_blob;
      FreeBlob(b);
      b = next;
    }
  }
  int Blobs() const {
    int n = 0;
    for (CHOP_BLOB* b = word.first_blob; b; b = b->next_blob) ++n;
    return n;
  }
  int Run(const uint8_t* kinds = nullptr, int kind_count = 0) {
    return merge_wide_script_pieces(&reader, &instance, &word, &choices, choices.size(), kinds, kind_count);
  }
};

WIDE_MERGE_CANDIDATES Pair(float J0, float J1, float M1, int ID1) {
  WIDE_MERGE_CANDIDATES c;
  c.n = 1;
  c.J[0] = c.M[0] = J0;
  c.J[1] = J1;
  c.M[1] = M1;
  c.ID[1] = ID1;
  c.best = J1 > J0 ? 1 : 0;
  c.c0 = J0;
  return c;
}

}  // namespace

TEST(WideMerge, ChineseDecisions) {
  struct Case {
    const char* name;
    WIDE_MERGE_CANDIDATES c;
    int32_t r;
  } cases[] = {
      {"joined reads better", Pair(-4, -2, -4, 5), 1},
      {"joined close to the singles", Pair(-2, -2.4f, -2.8f, 5), 1},
      {"joined far worse, follower may join", Pair(-2, -4.5f, -2.1f, 5), 0},
  };
  cases[1].c.limit1 = 1;
  cases[2].c.limit1 = 1;
  for (const Case& k : cases) EXPECT_EQ(wide_merge_count_chinese(k.c), k.r) << k.name;
  // The following pair reading clearly better keeps t alone.
  WIDE_MERGE_CANDIDATES p = Pair(-2, -4, -2, 5);
  p.pair_certainty = -1;
  EXPECT_EQ(wide_merge_count_chinese(p), 0);
  // Id 18 of the following pair with a weak pair reading does not block.
  WIDE_MERGE_CANDIDATES q = Pair(-2, -2.4f, -2.8f, 5);
  q.pair_id = 18;
  q.pair_certainty = -3;
  q.limit1 = 1;
  EXPECT_EQ(wide_merge_count_chinese(q), 0);
  // Three candidates: the best certainty wins, 0 included.
  WIDE_MERGE_CANDIDATES three;
  three.n = 2;
  three.J[0] = -1;
  three.J[1] = -3;
  three.J[2] = -2;
  three.best = 0;
  EXPECT_EQ(wide_merge_count_chinese(three), 0);
  three.best = 2;
  EXPECT_EQ(wide_merge_count_chinese(three), 2);
}

TEST(WideMerge, JapaneseCharacterRulesOnSyntheticIds) {
  // Kind 3 and a joined reading close to the singles: merge.
  WIDE_MERGE_CANDIDATES k3 = Pair(-2, -3, -2.2f, 5);  // too far apart for the plain join rule
  k3.kind3 = true;
  k3.limit1 = 1;
  EXPECT_EQ(wide_merge_count_japanese(k3), 1);
  k3.kind3 = false;
  EXPECT_EQ(wide_merge_count_japanese(k3), 0);  // rule D keeps best 0
  // Joined id 18 after one of the listed first ids and id 79 as the follower.
  WIDE_MERGE_CANDIDATES s = Pair(-2, -5.5f, -6, 18);
  s.id0 = 30;
  s.id1 = 79;
  s.limit1 = 1;
  EXPECT_EQ(wide_merge_count_japanese(s), 1);
  s.J[1] = -6.5f;
  s.M[1] = -7;
  EXPECT_EQ(wide_merge_count_japanese(s), 0);
  // Rule D: id 21 joined into 42.
  WIDE_MERGE_CANDIDATES d = Pair(-2, -4.5f, -3.8f, 42);
  d.id0 = 21;
  d.limit1 = 1;
  EXPECT_EQ(wide_merge_count_japanese(d), 1);
  d.id0 = 22;
  EXPECT_EQ(wide_merge_count_japanese(d), 0);
  // Rule 4: a very weak best with a good following pair merges nothing.
  WIDE_MERGE_CANDIDATES w = Pair(-9, -8, -9, 5);
  w.pair_certainty = -4;
  EXPECT_EQ(wide_merge_count_japanese(w), 0);
}

TEST(WideMerge, MergesIntoOneBlobAndShrinksTheVector) {
  // Blobs 0 and 1 read far better joined; blob 2 stays alone.
  WideWord w({{1, -6}, {2, -6}, {3, -1}}, {1, 0, 0}, 2);
  w.reader.readings[{0, 30}] = {7, -1.0f};
  ASSERT_EQ(w.Run(), 1);
  EXPECT_EQ(w.Blobs(), 2);
  ASSERT_EQ(w.choices.size(), 2);
  EXPECT_EQ(w.choices[0]->first_choice()->unichar_id, 7);
  EXPECT_EQ(w.choices[1]->first_choice()->unichar_id, 3);
  EXPECT_EQ(OutlineCount(w.word.first_blob), 2);
  EXPECT_EQ(w.word.first_blob->join_limit, 1);
  EXPECT_EQ(w.word.first_blob->next_blob->join_limit, 0);
}

TEST(WideMerge, FollowerWithoutOutlinesIsNeverJoined) {
  WideWord w({{1, -6}, {2, -6}}, {1, 0}, 2);
  CHOP_BLOB* second = w.word.first_blob->next_blob;
  CHOP_BLOB* empty = new_blob_record();
  empty->next_blob = second->next_blob;
  w.word.first_blob->next_blob = empty;
  second->next_blob = nullptr;
  FreeBlob(second);
  ASSERT_EQ(w.Run(), 1);
  EXPECT_EQ(w.Blobs(), 2);
  EXPECT_EQ(w.choices.size(), 2);
  EXPECT_EQ(w.reader.calls, 0);
  EXPECT_EQ(w.word.first_blob->join_limit, 0);
}

TEST(WideMerge, KeptAloneLeavesOutlinesSeparate) {
  WideWord w({{1, -1}, {2, -1}, {3, -1}}, {2, 1, 0}, 1);
  ASSERT_EQ(w.Run(), 1);  // joined readings are -9: nothing merges
  EXPECT_EQ(w.Blobs(), 3);
  EXPECT_EQ(w.choices.size(), 3);
  for (CHOP_BLOB* b = w.word.first_blob; b; b = b->next_blob) EXPECT_EQ(OutlineCount(b), 1);
  EXPECT_EQ(merge_wide_script_pieces(nullptr, &w.instance, nullptr, &w.choices, 3), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(merge_wide_script_pieces(nullptr, &w.instance, &w.word, &w.choices, 4), VK_ERR_INVALID_PARAMETER);
}
