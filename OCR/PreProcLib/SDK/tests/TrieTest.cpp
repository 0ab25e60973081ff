// The writable trie: paths, shared ends at node 0, word ends of shorter
// words, and a full edge budget that keeps the words already learnt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccutil/error_code.h"
#include "dict/trie.h"

namespace {

// Capture gets no context argument, so the lines go to a global, which a test clears before it
// installs the hook.
std::vector<std::string> g_log;
void Capture(const char* line, int8_t) { g_log.push_back(line); }

struct TrieFixture : testing::Test {
  Trie trie;
  void SetUp() override {
    STRING language;
    language.assign_text("en");
    ASSERT_EQ(trie.init_trie(GRAPH_WORD, language, PERMUTER_DOCUMENT_WORDS, 112, 250000), 1);
  }
  // The result is 1 even for a word that a full trie refuses, so check with Has whether the word
  // went in.
  int Add(std::vector<int32_t> ids) { return trie.add_ids_to_dawg(ids.data(), static_cast<int32_t>(ids.size())); }
  bool Has(std::vector<int32_t> ids) { return trie.ids_in_dawg(ids.data(), static_cast<int32_t>(ids.size())); }
};

// Each letter costs a forward and a backward record, so two letters make 4 edges. Letter 5 leads
// from node 0 to the new node 1 and letter 6 leads back to node 0, which gives 2 nodes, not 3.
TEST_F(TrieFixture, TwoLetterWordMakesFourEdges) {
  EXPECT_EQ(trie.next_node(0), -1);
  EXPECT_FALSE(trie.end_of_word(0));
  EXPECT_EQ(trie.edge_letter(0), -1);
  ASSERT_EQ(Add({5, 6}), 1);
  EXPECT_EQ(trie.nodes_.size(), 2);
  EXPECT_EQ(trie.num_edges_, 4);
  EXPECT_TRUE(Has({5, 6}));
  EXPECT_FALSE(Has({5}));
  EXPECT_FALSE(Has({6}));
  EDGE_REF a = trie.edge_char_of(0, 5, false);
  ASSERT_NE(a, -1);
  EXPECT_EQ(trie.next_node(a), 1);
  EXPECT_EQ(trie.edge_letter(a), 5);
  // This single backward record belongs to the last letter, 6, and carries the word end.
  EXPECT_EQ(trie.nodes_[0]->backward_edges.size(), 1);
  EXPECT_TRUE(trie.record_ends_word(trie.nodes_[0]->backward_edges[0]));
}

TEST_F(TrieFixture, ShorterAndLongerWordsBothStay) {
  ASSERT_EQ(Add({5}), 1);
  ASSERT_EQ(Add({5, 6}), 1);
  EXPECT_TRUE(Has({5}));
  EXPECT_TRUE(Has({5, 6}));
  // {5, 6} takes 4 edges on its own, so the shorter word shares the edge of letter 5 and costs no
  // more than a word end.
  EXPECT_EQ(trie.num_edges_, 4);
  Trie other;
  STRING language;
  language.assign_text("en");
  ASSERT_EQ(other.init_trie(GRAPH_WORD, language, PERMUTER_DOCUMENT_WORDS, 112, 250000), 1);
  int32_t ab[] = {5, 6}, a[] = {5};
  ASSERT_EQ(other.add_ids_to_dawg(ab, 2), 1);
  ASSERT_EQ(other.add_ids_to_dawg(a, 1), 1);
  EXPECT_TRUE(other.ids_in_dawg(a, 1));
  EXPECT_TRUE(other.ids_in_dawg(ab, 2));
  int64_t edges = other.num_edges_;
  // Learning a known word again must not eat into the edge budget.
  ASSERT_EQ(other.add_ids_to_dawg(ab, 2), 1);
  EXPECT_EQ(other.num_edges_, edges);
}

TEST_F(TrieFixture, RootEdgesStaySorted) {
  for (int32_t first : {40, 3, 77, 12, 3, 90}) ASSERT_EQ(Add({first, 9, first}), 1);
  const GenericVector<EDGE_RECORD>& root = trie.nodes_[0]->forward_edges;
  for (int i = 1; i < root.size(); ++i) EXPECT_LE(trie.letter_of(root[i - 1]), trie.letter_of(root[i]));
  const GenericVector<EDGE_RECORD>& back = trie.nodes_[0]->backward_edges;
  for (int i = 1; i < back.size(); ++i) EXPECT_LE(trie.letter_of(back[i - 1]), trie.letter_of(back[i]));
  for (int32_t first : {40, 3, 77, 12, 90}) EXPECT_TRUE(Has({first, 9, first}));
}

TEST_F(TrieFixture, FullBudgetKeepsTheOldestWordsAndSaysSo) {
  STRING language;
  language.assign_text("en");
  ASSERT_EQ(trie.init_trie(GRAPH_WORD, language, PERMUTER_DOCUMENT_WORDS, 112, 10), 1);
  g_log.clear();
  set_error_log_hook(Capture);
  ASSERT_EQ(Add({1, 2, 3}), 1);  // 6 edges
  ASSERT_EQ(Add({1, 2, 4}), 1);  // 2 more
  ASSERT_EQ(Add({7, 8}), 1);     // would need 4: refused
  set_error_log_hook(nullptr);
  EXPECT_TRUE(Has({1, 2, 3}));
  EXPECT_TRUE(Has({1, 2, 4}));
  EXPECT_FALSE(Has({7, 8}));
  // 8 + 4 = 12 would pass the budget of 10, and the refused word leaves no partial edges behind.
  EXPECT_EQ(trie.num_edges_, 8);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_NE(g_log[0].find("Document dictionary full"), std::string::npos);
  // 8 + 2 = 10 meets the budget exactly: the limit is inclusive, and an earlier refusal does not
  // close the trie.
  ASSERT_EQ(Add({1, 2, 5}), 1);  // still fits
  EXPECT_TRUE(Has({1, 2, 5}));
}

}  // namespace
