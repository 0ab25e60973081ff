// Segmentation states of a word (one bit per joint between chunks: set where
// a piece ends) and the search's table of states already queued.
#ifndef ENGINE_SEG_STATE_H
#define ENGINE_SEG_STATE_H

#include <stdint.h>

struct sdk_instance;

constexpr int MAX_NUM_CHUNKS = 64;
// A word of 65 chunks has up to 65 pieces; the chunk text adds a terminator.
constexpr int kMaxPieces = MAX_NUM_CHUNKS + 1;
constexpr int kChunkTextSize = kMaxPieces + 1;

struct SegmentationState {
  uint32_t part1;  // high joints: bit b is joint 32 + b
  uint32_t part2;  // low joints: bit b is joint b
};
static_assert(sizeof(SegmentationState) == 8, "a state is two 32-bit words");

int new_state(const SegmentationState* state, SegmentationState** copy);
void free_state(SegmentationState* state);
void set_n_ones(SegmentationState* state, int n);
void insert_new_chunk(SegmentationState* state, int index, int last_joint);
int count_piece_boundaries(const SegmentationState* state, int joints);
// chunks holds kChunkTextSize bytes.
void bin_to_chunks(const SegmentationState* state, int joints, uint8_t* chunks);
int bin_to_pieces(const SegmentationState* state, int joints, int32_t** pieces);

int init_state_table(sdk_instance* instance, uint32_t** table);
bool add_state(uint32_t* table, const SegmentationState* state);
bool state_visited(const uint32_t* table, const SegmentationState* state);

#endif
