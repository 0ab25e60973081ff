// RC4 key schedule and keystream, as the PDF Standard security handler and
// the legacy Office encryption use them.
#ifndef VK_COMMON_RC4_H
#define VK_COMMON_RC4_H

#include <cstdint>

struct Rc4State {
  uint8_t s[256];
  uint8_t x;
  uint8_t y;
};
static_assert(sizeof(Rc4State) == 258, "RC4 state is 258 bytes");

// The permutation of the key followed by the two indexes, both 0.
void Rc4_SetKey(const uint8_t* key, int32_t keyLength, Rc4State* state);
// XORs the data in place with the keystream; the state carries on.
void Rc4_Process(uint8_t* buffer, int32_t length, Rc4State* state);

#endif
