// Segmentation states and the visited-state table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "dict/seg_state.h"

namespace {

TEST(SegState, ChunksAndPieces) {
  // Two joints part three chunks, and the highest bit in use is the first joint. Binary 10 cuts
  // after the first chunk and keeps the other two together: piece lengths 1 and 2, or joint flags
  // 1 and 0.
  SegmentationState state = {0, 1u << 1};
  uint8_t chunks[kChunkTextSize];
  bin_to_chunks(&state, 2, chunks);
  EXPECT_EQ(chunks[0], 1);
  EXPECT_EQ(chunks[1], 2);
  EXPECT_EQ(chunks[2], 0);
  int32_t* pieces = nullptr;
  ASSERT_EQ(bin_to_pieces(&state, 2, &pieces), 1);
  EXPECT_EQ(pieces[0], 1);
  EXPECT_EQ(pieces[1], 0);
  free(pieces);
  set_n_ones(&state, 3);
  bin_to_chunks(&state, 3, chunks);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(chunks)), std::string("\1\1\1\1"));
  // The low 32 ones fill part2 and the other 8 go to part1, giving 0xFF.
  set_n_ones(&state, 40);
  EXPECT_EQ(state.part2, 0xFFFFFFFFu);
  EXPECT_EQ(state.part1, 0xFFu);
  EXPECT_EQ(count_piece_boundaries(&state, 40), 40);
}

TEST(SegState, SixtyFivePiecesFitTheChunkText) {
  SegmentationState state;
  set_n_ones(&state, 64);
  // 64 joints give 65 pieces, so the buffer needs 65 lengths and the closing zero.
  uint8_t chunks[kChunkTextSize];
  bin_to_chunks(&state, 64, chunks);
  for (int i = 0; i < kMaxPieces; ++i) EXPECT_EQ(chunks[i], 1) << i;
  EXPECT_EQ(chunks[kMaxPieces], 0);
}

TEST(SegState, InsertedChunkClearsItsJoint) {
  SegmentationState state;
  set_n_ones(&state, 4);  // five chunks, all pieces
  insert_new_chunk(&state, 0, 4);
  EXPECT_EQ(state.part2, 0x0Fu);  // joint 4 clear, 0-3 kept
  set_n_ones(&state, 32);
  // The new joint lands at bit 32 - 1 = 31, so the old bit 31 has to carry over into part1.
  insert_new_chunk(&state, 1, 32);  // joint 31 clear, bit 31 moved up
  EXPECT_EQ(state.part2, 0x7FFFFFFFu);
  EXPECT_EQ(state.part1, 1u);
}

TEST(StateTable, ProbesWrapsAndFills) {
  sdk_instance instance;
  uint32_t* table = nullptr;
  ASSERT_EQ(init_state_table(&instance, &table), 1);
  // Slots hold part1 and part2, and probing starts at part2 modulo 2000. 2005 starts at slot 5,
  // taken by a, and moves to 6; 3999 starts at 1999, taken by last, and wraps to 0.
  SegmentationState a = {0, 5}, b = {1, 2005}, last = {0, 1999}, wrap = {2, 3999};
  EXPECT_TRUE(add_state(table, &a));
  EXPECT_FALSE(add_state(table, &a));
  EXPECT_TRUE(state_visited(table, &a));
  EXPECT_TRUE(add_state(table, &b));
  EXPECT_EQ(table[2 * 6 + 1], 2005u);
  EXPECT_TRUE(add_state(table, &last));
  EXPECT_TRUE(add_state(table, &wrap));
  EXPECT_EQ(table[1], 3999u);
  uint32_t* again = nullptr;
  // A second init returns the same memory emptied, so the older pointer loses its entries too.
  ASSERT_EQ(init_state_table(&instance, &again), 1);
  EXPECT_EQ(again, table);
  EXPECT_FALSE(state_visited(again, &a));
  for (uint32_t i = 0; i < 2000; ++i) {
    SegmentationState s = {0, i};
    EXPECT_TRUE(add_state(again, &s));
  }
  SegmentationState extra = {3, 7};
  // With all 2000 slots taken, the probe must end by itself; false here means full, not already
  // present.
  EXPECT_FALSE(add_state(again, &extra));
  EXPECT_FALSE(state_visited(again, &extra));
}

}  // namespace
