/*
 * Manages bit vectors in C-allocator memory, copies mode values and frees list records. A vector
 * carries no size and its new words are not cleared, so the caller keeps the bit count and sets
 * the contents.
 */
#include "ccutil/engine_utilities.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"

int new_bit_vector(int32_t bits, BIT_VECTOR_WORD** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (bits < 0) return VK_ERR_INVALID_PARAMETER;
  int32_t words = bit_vector_words(bits);
  // malloc(0) may give null; a zero-bit vector still needs a valid pointer.
  *out = static_cast<BIT_VECTOR_WORD*>(malloc(sizeof(BIT_VECTOR_WORD) * static_cast<size_t>(words > 0 ? words : 1)));
  return *out ? 1 : ENGINE_NO_MEMORY;
}

BIT_VECTOR_WORD* expand_bit_vector(BIT_VECTOR_WORD* vector, int32_t bits) {
  if (bits < 0) return nullptr;
  int32_t words = bit_vector_words(bits);
  return static_cast<BIT_VECTOR_WORD*>(
      realloc(vector, sizeof(BIT_VECTOR_WORD) * static_cast<size_t>(words > 0 ? words : 1)));
}

void free_bit_vector(BIT_VECTOR_WORD* vector) { free(vector); }

// Counts differing bits over whole words: 1011 and 0110 differ in 1101, giving 3. Unused bits of
// the last word count too, so both vectors must hold equal values there.
int32_t hamming_distance(const BIT_VECTOR_WORD* a, const BIT_VECTOR_WORD* b, int32_t words) {
  if (!a || !b) return 0;
  int32_t distance = 0;
  for (int32_t i = 0; i < words; ++i) distance += __builtin_popcount(a[i] ^ b[i]);
  return distance;
}

void copy_engine_mode_values(sdk_instance* instance) {
  if (!instance || !instance->engine) return;
  for (int i = 0; i < 4; ++i) instance->mode_values[i] = instance->engine->mode_values[i];
}

void free_two_buffer_record(SLINK* element) {
  if (!element) return;
  // The element must really be a TWO_BUFFER_RECORD, already unlinked from its list.
  TWO_BUFFER_RECORD* record = static_cast<TWO_BUFFER_RECORD*>(element);
  free(record->buffer0);
  free(record->buffer1);
  delete record;
}
