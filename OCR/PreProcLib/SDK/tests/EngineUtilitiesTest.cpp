#include <gtest/gtest.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccutil/engine_utilities.h"
#include "vkstatus.h"

namespace {

TEST(BitVector, SizesAndExpansion) {
  struct Case {
    int32_t bits, words;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{64, 2}, Case{65, 3}}) {
    EXPECT_EQ(bit_vector_words(c.bits), c.words) << c.bits;
    BIT_VECTOR_WORD* v = nullptr;
    ASSERT_EQ(new_bit_vector(c.bits, &v), 1);
    ASSERT_NE(v, nullptr);
    for (int32_t i = 0; i < c.words; ++i) v[i] = 0xFFFFFFFFu;  // every word is writable
    BIT_VECTOR_WORD* grown = expand_bit_vector(v, c.bits + 64);
    ASSERT_NE(grown, nullptr);
    for (int32_t i = 0; i < c.words; ++i) EXPECT_EQ(grown[i], 0xFFFFFFFFu);  // contents kept
    grown[c.words + 1] = 0;
    free_bit_vector(grown);
  }
  BIT_VECTOR_WORD* v = reinterpret_cast<BIT_VECTOR_WORD*>(1);
  EXPECT_EQ(new_bit_vector(-1, &v), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(new_bit_vector(8, nullptr), VK_ERR_INVALID_PARAMETER);
  free_bit_vector(nullptr);
}

TEST(BitVector, HammingDistance) {
  BIT_VECTOR_WORD a[2] = {0x0F, 0xFFFFFFFFu}, b[2] = {0xF0, 0};
  EXPECT_EQ(hamming_distance(a, a, 2), 0);
  EXPECT_EQ(hamming_distance(a, b, 1), 8);
  EXPECT_EQ(hamming_distance(a, b, 2), 40);
  EXPECT_EQ(hamming_distance(a, b, 0), 0);
}

TEST(EngineUtilities, FlagsModeValuesAndTwoBufferRecords) {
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
  half->buffer1 = malloc(5);
  free_two_buffer_record(half);
  free_two_buffer_record(nullptr);
}

}  // namespace
