#include "dict/seg_state.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"

int new_state(const SegmentationState* state, SegmentationState** copy) {
  SegmentationState* made = static_cast<SegmentationState*>(malloc(sizeof(SegmentationState)));
  if (!made) return ENGINE_NO_MEMORY;
  *made = *state;
  *copy = made;
  return ENGINE_OK;
}

void free_state(SegmentationState* state) { free(state); }

void set_n_ones(SegmentationState* state, int n) {
  if (n < 0) n = 0;
  if (n > 64) n = 64;
  state->part2 = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
  state->part1 = n <= 32 ? 0 : (n >= 64 ? 0xFFFFFFFFu : (1u << (n - 32)) - 1);
}

void insert_new_chunk(SegmentationState* state, int index, int last_joint) {
  int at = last_joint - index;
  if (at < 0 || at > 63) return;
  uint64_t joints = (static_cast<uint64_t>(state->part1) << 32) | state->part2;
  uint64_t low = at == 0 ? 0 : joints & ((uint64_t{1} << at) - 1);
  uint64_t high = (joints >> at) << (at + 1);
  if (at == 63) high = 0;
  joints = high | low;
  state->part1 = static_cast<uint32_t>(joints >> 32);
  state->part2 = static_cast<uint32_t>(joints);
}

static bool joint_set(const SegmentationState* state, int joint) {
  return joint <= 31 ? (state->part2 >> joint) & 1u : (state->part1 >> (joint - 32)) & 1u;
}

static int clamp_joints(int joints) { return joints < 0 ? 0 : (joints > 64 ? 64 : joints); }

int count_piece_boundaries(const SegmentationState* state, int joints) {
  int count = 0;
  for (int j = clamp_joints(joints) - 1; j >= 0; --j) count += joint_set(state, j);
  return count;
}

void bin_to_chunks(const SegmentationState* state, int joints, uint8_t* chunks) {
  joints = clamp_joints(joints);
  int pieces = 0;
  int count = 0;
  for (int j = joints - 1; j >= 0; --j) {
    ++count;
    if (joint_set(state, j)) {
      chunks[pieces++] = static_cast<uint8_t>(count);
      count = 0;
    }
  }
  ENGINE_CHECK(pieces < MAX_NUM_CHUNKS + 2);
  chunks[pieces++] = static_cast<uint8_t>(count + 1);
  chunks[pieces] = 0;
}

int bin_to_pieces(const SegmentationState* state, int joints, int32_t** pieces) {
  joints = clamp_joints(joints);
  int total = count_piece_boundaries(state, joints);
  int32_t* out = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(total + 1)));
  if (!out) return ENGINE_NO_MEMORY;
  int k = 0;
  int32_t run = 0;
  for (int j = joints - 1; j >= 0; --j) {
    if (joint_set(state, j)) {
      out[++k] = run;
      run = 0;
    } else {
      ++run;
    }
  }
  out[0] = k;
  *pieces = out;
  return ENGINE_OK;
}

int init_state_table(sdk_instance* instance, uint32_t** table) {
  uint32_t* slots = instance ? instance->dict.visited_states : nullptr;
  if (!slots) {
    slots = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * 2 * kStateTableSlots));
    if (!slots) return ENGINE_NO_MEMORY;
    if (instance) instance->dict.visited_states = slots;
  }
  memset(slots, 0xFF, sizeof(uint32_t) * 2 * kStateTableSlots);
  *table = slots;
  return ENGINE_OK;
}

bool add_state(uint32_t* table, const SegmentationState* state) {
  uint32_t slot = state->part2 % kStateTableSlots;
  for (int tries = 0; tries < kStateTableSlots; ++tries) {
    uint32_t* entry = table + 2 * slot;
    if (entry[0] == 0xFFFFFFFFu) {
      entry[0] = state->part1;
      entry[1] = state->part2;
      return true;
    }
    if (entry[0] == state->part1 && entry[1] == state->part2) return false;
    slot = slot + 1 == kStateTableSlots ? 0 : slot + 1;
  }
  return false;
}

bool state_visited(const uint32_t* table, const SegmentationState* state) {
  uint32_t slot = state->part2 % kStateTableSlots;
  for (int tries = 0; tries < kStateTableSlots; ++tries) {
    const uint32_t* entry = table + 2 * slot;
    if (entry[0] == state->part1 && entry[1] == state->part2) return true;
    if (entry[0] == 0xFFFFFFFFu) return false;
    slot = slot + 1 == kStateTableSlots ? 0 : slot + 1;
  }
  return false;
}
