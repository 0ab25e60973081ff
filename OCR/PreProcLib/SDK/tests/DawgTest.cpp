// Compacted word graphs: edge layout, the reader's checks on outside bytes,
// lookups and the word test.
#include <gtest/gtest.h>
#include <unistd.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/serialise.h"
#include "dict/dawg.h"
#include "vkstatus.h"

namespace {

// Set size 8: ids in bits 0-2, flags 3-5, next node from bit 6.
uint64_t Edge(int letter, int next, bool last, bool end, bool backward = false) {
  // Edge(1, 2, false, false) is 1 + (2 << 6) = 129, and Edge(2, 0, true, true) is 2 + 8 + 32 = 42.
  // A next node of 0 leaves the high bits empty and stands for no further node.
  return static_cast<uint64_t>(letter) | (last ? 1ull << 3 : 0) | (backward ? 2ull << 3 : 0) |
         (end ? 4ull << 3 : 0) | static_cast<uint64_t>(next) << 6;
}

// A component is a 10-byte header (16-bit mark, 32-bit set size, 32-bit edge count) and then 8
// bytes per record. For the other byte order every field is reversed, the mark included: 10752 is
// 0x2A00, the bytes of 42 exchanged.
std::string Component(int32_t set_size, const std::vector<uint64_t>& records, bool swapped = false) {
  std::string out(10 + 8 * records.size(), '\0');
  int16_t mark = swapped ? 10752 : 42;
  int32_t size = swapped ? static_cast<int32_t>(reverse32(set_size)) : set_size;
  int32_t count = static_cast<int32_t>(records.size());
  if (swapped) count = static_cast<int32_t>(reverse32(static_cast<uint32_t>(count)));
  // The size and count sit at offsets 2 and 6, where a plain struct would insert padding, so the
  // fields are copied one by one.
  memcpy(&out[0], &mark, 2);
  memcpy(&out[2], &size, 4);
  memcpy(&out[6], &count, 4);
  for (size_t i = 0; i < records.size(); ++i) {
    uint64_t r = swapped ? reverse64(records[i]) : records[i];
    memcpy(&out[10 + 8 * i], &r, 8);
  }
  return out;
}

// Goes through a real file because the reader takes an SDK_FILE. The process id in the name keeps
// parallel runs apart. The defaults 0 and -1 are what cases pass when they test neither the
// expected set size nor the component length.
int Read(const std::string& bytes, SquishedDawg* graph, int32_t expected = 0, int64_t available = -1) {
  std::string path = testing::TempDir() + "/dawg_test_" + std::to_string(getpid()) + ".bin";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  SDK_FILE* file = sdk_file_open_stdio(path.c_str(), "rb");
  STRING language;
  language.assign_text("en");
  int status = graph->read_squished_dawg(file, GRAPH_WORD, language, PERMUTER_WORD_GRAPH, expected, available);
  // Lookups from node 0 depend on this count, so it is filled in here, but only after a successful
  // read; a refused graph keeps the state that the malformed cases check.
  if (status == 1) graph->root_edge_count = graph->num_forward_edges(0);
  sdk_file_close(nullptr, file);
  std::remove(path.c_str());
  return status;
}

// Words ab, ac (end), b: root [a->2, b end], node 2 [b end, c end].
std::vector<uint64_t> SmallGraph() {
  // A node's number is the index of its first record, so "next 2" means records 2 and 3. Ids rise
  // within a run, which a search by halving needs.
  return {Edge(1, 2, false, false), Edge(2, 0, true, true), Edge(2, 0, false, true), Edge(3, 0, true, true)};
}

// The shift is the smallest number of bits that can hold every id: 112 needs 7, 256 still fits in
// 8, 257 needs 9. Three flag bits follow, and the node takes the rest.
TEST(DawgLayout, MasksFollowTheSetSize) {
  struct Case {
    int32_t size;
    int32_t flag_shift;
    uint64_t char_mask;
    uint64_t flags_mask;
  } cases[] = {{1, 0, 0, 7}, {2, 1, 1, 14}, {112, 7, 127, 896}, {256, 8, 255, 7u << 8}, {257, 9, 511, 7u << 9}};
  for (const Case& c : cases) {
    SquishedDawg graph;
    graph.set_edge_layout(PERMUTER_WORD_GRAPH, c.size);
    EXPECT_EQ(graph.flag_shift, c.flag_shift) << c.size;
    EXPECT_EQ(graph.node_shift, c.flag_shift + 3);
    EXPECT_EQ(graph.char_mask, c.char_mask);
    EXPECT_EQ(graph.flags_mask, c.flags_mask);
    EXPECT_EQ(graph.node_mask, ~0ull << (c.flag_shift + 3));
  }
}

TEST(SquishedDawg, ReadsBothByteOrdersAndLooksUpWords) {
  for (bool swapped : {false, true}) {
    SquishedDawg graph;
    ASSERT_EQ(Read(Component(8, SmallGraph(), swapped), &graph, 8), 1);
    EXPECT_EQ(graph.edge_count, 4);
    EXPECT_EQ(graph.root_edge_count, 2);
    const int32_t ab[] = {1, 2}, ac[] = {1, 3}, a[] = {1}, b[] = {2}, abc[] = {1, 2, 3}, ad[] = {1, 4};
    EXPECT_TRUE(graph.ids_in_dawg(ab, 2));
    EXPECT_TRUE(graph.ids_in_dawg(ac, 2));
    EXPECT_TRUE(graph.ids_in_dawg(b, 1));
    EXPECT_FALSE(graph.ids_in_dawg(a, 1));   // no word end on the root edge
    EXPECT_FALSE(graph.ids_in_dawg(abc, 3));  // b leads to no node
    EXPECT_FALSE(graph.ids_in_dawg(ad, 2));
    EXPECT_FALSE(graph.ids_in_dawg(ab, 0));
    // The answer is a record index or -1. Asking for a word end turns the same letter into a miss,
    // since record 0 carries no end flag.
    EXPECT_EQ(graph.edge_char_of(0, 1, false), 0);
    EXPECT_EQ(graph.edge_char_of(0, 1, true), -1);
    EXPECT_EQ(graph.edge_char_of(-1, 1, false), -1);
    // Node 2's run has two records: the root's record after it is not its edge.
    EXPECT_EQ(graph.edge_char_of(2, 2, false), 2);
    GenericVector<NodeChild> children;
    ASSERT_EQ(graph.unichar_ids_of(2, &children), 1);
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[1].char_id, 3);
    EXPECT_EQ(children[1].edge, 3);
    graph.root_edge_count = 0;  // a root without edges finds nothing
    EXPECT_EQ(graph.edge_char_of(0, 1, false), -1);
    EXPECT_EQ(graph.edge_char_of(0, 2, true), -1);
    graph.root_edge_count = 1;  // halving over the first record only
    EXPECT_EQ(graph.edge_char_of(0, 1, false), 0);
    EXPECT_EQ(graph.edge_char_of(0, 2, true), -1);
  }
}

TEST(SquishedDawg, RootWithoutEdgesAndBackwardRuns) {
  SquishedDawg graph;
  // The only record is flagged backward, so the root has no forward edge and letter 1 must not be
  // found although record 0 holds it.
  ASSERT_EQ(Read(Component(8, {Edge(1, 0, true, true, true)}), &graph), 1);
  EXPECT_EQ(graph.num_forward_edges(0), 0);
  EXPECT_EQ(graph.edge_char_of(0, 1, false), -1);
}

TEST(SquishedDawg, RefusesMalformedComponents) {
  std::string good = Component(8, SmallGraph());
  std::vector<uint64_t> bad_next = SmallGraph();
  bad_next[0] = Edge(1, 9, false, false);
  std::vector<uint64_t> bad_letter = SmallGraph();
  bad_letter[3] = Edge(7, 0, true, true) | 0;  // id 7 is inside 3 bits but outside a set of 5
  std::vector<uint64_t> open_run = SmallGraph();
  // Without the last flag on record 3 the run of node 2 would continue past the end of the array.
  open_run[3] = Edge(3, 0, false, true);
  std::string huge = good;
  // 2^28 records of 8 bytes make 2^31, one more than a signed 32-bit size can hold.
  int32_t count = 1 << 28;
  memcpy(&huge[6], &count, 4);
  std::string none = good;
  count = 0;
  memcpy(&none[6], &count, 4);
  std::string negative = good;
  count = -3;
  memcpy(&negative[6], &count, 4);
  // The good component is 42 bytes long. An available length of 34 covers the header and three
  // records, so the fourth must be refused even though the file contains it.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t expected_set;
    int64_t available;
    int status;
  } cases[] = {
      {"header cut after 7 bytes", good.substr(0, 7), 0, -1, VK_ERR_FILE_READ},
      {"records short", good.substr(0, good.size() - 1), 0, -1, VK_ERR_FILE_READ},
      {"count beyond the component", good, 0, static_cast<int64_t>(good.size()) - 8, VK_ERR_FILE_READ},
      {"next node outside", Component(8, bad_next), 0, -1, VK_ERR_FORMAT},
      {"id outside the set", Component(5, bad_letter), 0, -1, VK_ERR_FORMAT},
      {"run without a last edge", Component(8, open_run), 0, -1, VK_ERR_FORMAT},
      {"set larger than the language's", good, 6, -1, VK_ERR_FORMAT},
      {"set size 0", Component(0, SmallGraph()), 0, -1, VK_ERR_FORMAT},
      {"edge count whose bytes pass 32 bits", huge, 0, -1, VK_ERR_FORMAT},
      {"no records", none, 0, -1, VK_ERR_FORMAT},
      {"negative count", negative, 0, -1, VK_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SquishedDawg graph;
    EXPECT_EQ(Read(c.bytes, &graph, c.expected_set, c.available), c.status) << c.name;
    // A refusal must also leave the graph empty, with no count and no half-read records behind.
    EXPECT_EQ(graph.edge_count, 0) << c.name;
    EXPECT_EQ(graph.edge_records, nullptr) << c.name;
  }
}

}  // namespace
