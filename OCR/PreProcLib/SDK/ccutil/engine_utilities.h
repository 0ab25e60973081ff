// Small pieces several engine parts share: the 16-bit flag set, bit vectors,
// the engine's mode values and the two-buffer list record.
#ifndef ENGINE_UTILITIES_H
#define ENGINE_UTILITIES_H

#include <stdint.h>

#include <algorithm>

#include "ccutil/link_lists.h"

struct sdk_instance;

struct FLAGS16 {
  uint16_t bits = 0;
  FLAGS16() = default;
  explicit FLAGS16(uint32_t value) : bits(static_cast<uint16_t>(value & 0xFFFF)) {}
  bool test(uint16_t mask) const { return (bits & mask) != 0; }
  void set(uint16_t mask) { bits = static_cast<uint16_t>(bits | mask); }
  void clear(uint16_t mask) { bits = static_cast<uint16_t>(bits & ~mask); }
};

// n bits in (n + 31) / 32 words from the C allocator; bit i is in word i / 32.
typedef uint32_t BIT_VECTOR_WORD;
inline int32_t bit_vector_words(int32_t bits) { return bits <= 0 ? 0 : (bits + 31) / 32; }
int new_bit_vector(int32_t bits, BIT_VECTOR_WORD** out);  // 1, 2, or -13 for a negative size
// Null when the reallocation fails; the old vector then stays valid.
BIT_VECTOR_WORD* expand_bit_vector(BIT_VECTOR_WORD* vector, int32_t bits);
void free_bit_vector(BIT_VECTOR_WORD* vector);
int32_t hamming_distance(const BIT_VECTOR_WORD* a, const BIT_VECTOR_WORD* b, int32_t words);

// A choice's certainty as a 0-100 confidence, in single precision as the
// records always had it; -inf and NaN give 0, +inf 100.
inline int32_t certainty_confidence(float certainty) {
  const float v = 5.0f * certainty + 100.0f;
  return v > 0.0f ? static_cast<int32_t>(std::min(v, 100.0f)) : 0;
}

// The engine's four mode values into the instance's copies.
void copy_engine_mode_values(sdk_instance* instance);

// A list record of two 16-bit values and two malloc'd buffers.
struct TWO_BUFFER_RECORD : SLINK {
  int16_t value0 = 0;
  int16_t value1 = 0;
  void* buffer0 = nullptr;
  void* buffer1 = nullptr;
};
// Frees both buffers and the record (made with new); nothing for null.
void free_two_buffer_record(SLINK* record);

#endif
