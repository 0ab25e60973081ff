/*
 * Exercises small engine helpers directly: bit vectors kept in 32-bit words, a 16-bit flag set,
 * mode values copied from an engine to its instance, a record that owns two malloc buffers, and
 * the mapping from certainty to a confidence of 0 to 100. The tests share no state, and each
 * builds its input locally. Bad arguments are checked through the status code and the output
 * pointer, and the helpers that return nothing must accept null.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <cstring>
#include <limits>

#include "Engine/sdk_instance.h"
#include "ccutil/engine_utilities.h"
#include "vkstatus.h"

namespace {

TEST(BitVector, SizesAndExpansion) {
  struct Case {
    int32_t bits, words;
  };
  // The word count is the bit count divided by 32 and rounded up, so 32 bits fit one word and 33
  // need two. Zero bits need no words but must still give a pointer that can be expanded and
  // freed.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{64, 2}, Case{65, 3}}) {
    EXPECT_EQ(bit_vector_words(c.bits), c.words) << c.bits;
    BIT_VECTOR_WORD* v = nullptr;
    ASSERT_EQ(new_bit_vector(c.bits, &v), 1);
    ASSERT_NE(v, nullptr);
    for (int32_t i = 0; i < c.words; ++i) v[i] = 0xFFFFFFFFu;  // every word is writable
    // Adding 64 bits adds exactly two words, so index c.words + 1 is the last new one; 33 bits
    // grow to 97, from two words to four.
    BIT_VECTOR_WORD* grown = expand_bit_vector(v, c.bits + 64);
    ASSERT_NE(grown, nullptr);
    for (int32_t i = 0; i < c.words; ++i) EXPECT_EQ(grown[i], 0xFFFFFFFFu);  // contents kept
    grown[c.words + 1] = 0;
    free_bit_vector(grown);
  }
  // The pointer starts as a non-null dummy so that the check below proves the failing call cleared
  // it.
  BIT_VECTOR_WORD* v = reinterpret_cast<BIT_VECTOR_WORD*>(1);
  EXPECT_EQ(new_bit_vector(-1, &v), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(new_bit_vector(8, nullptr), VK_ERR_INVALID_PARAMETER);
  free_bit_vector(nullptr);
}

TEST(BitVector, HammingDistance) {
  // The first words differ in all eight low bits and the second words in all 32, which gives 8 for
  // one word and 40 for two.
  BIT_VECTOR_WORD a[2] = {0x0F, 0xFFFFFFFFu}, b[2] = {0xF0, 0};
  EXPECT_EQ(hamming_distance(a, a, 2), 0);
  EXPECT_EQ(hamming_distance(a, b, 1), 8);
  EXPECT_EQ(hamming_distance(a, b, 2), 40);
  EXPECT_EQ(hamming_distance(a, b, 0), 0);
}

TEST(EngineUtilities, FlagsModeValuesAndTwoBufferRecords) {
  // The constructor keeps the low 16 bits, so 0x12345 becomes 0x2345; clearing 0x2000 and setting
  // 0x8000 then leaves 0x8345.
  FLAGS16 flags(0x12345);
  EXPECT_EQ(flags.bits, 0x2345);
  flags.clear(0x2000);
  flags.set(0x8000);
  EXPECT_TRUE(flags.test(0x8000));
  EXPECT_FALSE(flags.test(0x2000));

  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(instance.init(&engine), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.mode_values[i], i);
  engine.mode_values[2] = 7;
  copy_engine_mode_values(&instance);
  EXPECT_EQ(instance.mode_values[2], 7);
  copy_engine_mode_values(nullptr);

  // The record frees its buffers whether or not both are there (ASan checks).
  TWO_BUFFER_RECORD* full = new TWO_BUFFER_RECORD;
  full->buffer0 = malloc(10);
  full->buffer1 = malloc(20);
  free_two_buffer_record(full);
  TWO_BUFFER_RECORD* half = new TWO_BUFFER_RECORD;
  // buffer0 is never assigned here, so the release depends on a new record starting with a null
  // pointer there.
  half->buffer1 = malloc(5);
  free_two_buffer_record(half);
  free_two_buffer_record(nullptr);
}

TEST(EngineUtilities, CertaintyConfidence) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float certainty;
    int32_t confidence;
  };
  // The confidence is 5 * certainty + 100, cut to a whole number and held within 0 to 100. For
  // example -19.9 gives 0.5 and so 0, and the float just below -10 gives slightly less than 50 and
  // so 49. NaN counts as 0.
  for (Case c : {Case{-inf, 0}, Case{std::nanf(""), 0}, Case{inf, 100}, Case{-20.0f, 0}, Case{-19.9f, 0},
                 Case{-19.8f, 1}, Case{0.0f, 100}, Case{0.5f, 100}, Case{-10.0f, 50},
                 Case{std::nextafter(-10.0f, -inf), 49}, Case{-0.2f, 99}})
    EXPECT_EQ(certainty_confidence(c.certainty), c.confidence) << c.certainty;

  // Both former forms, over finite certainties spread across every exponent.
  for (uint32_t bits = 0; bits < 0xFF000000u; bits += 0x00001234u) {
    float c;
    std::memcpy(&c, &bits, sizeof c);
    if (!std::isfinite(c)) continue;
    const float v = 5.0f * c + 100.0f;
    // Limiting the value to 101 before the cast keeps huge certainties inside the integer range,
    // while anything over 100 can still be recognised and clamped afterwards.
    const int32_t record = v > 0.0f ? static_cast<int32_t>(std::min(v, 101.0f)) : 0;
    const int32_t list = v < 0 ? 0 : v > 100 ? 100 : static_cast<int32_t>(v);
    ASSERT_EQ(certainty_confidence(c), record > 100 ? 100 : record) << c;
    ASSERT_EQ(certainty_confidence(c), list) << c;
  }
}

}  // namespace
