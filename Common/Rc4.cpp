#include "Rc4.h"

#include <utility>

void Rc4_SetKey(const uint8_t* key, int32_t keyLength, Rc4State* state) {
  if (!state) return;
  for (int i = 0; i < 256; ++i) state->s[i] = static_cast<uint8_t>(i);
  state->x = 0;
  state->y = 0;
  if (!key || keyLength <= 0) return;
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state->s[i] + key[i % keyLength]);
    std::swap(state->s[i], state->s[j]);
  }
}

void Rc4_Process(uint8_t* buffer, int32_t length, Rc4State* state) {
  if (!buffer || length <= 0 || !state) return;
  uint8_t x = state->x, y = state->y;
  for (int32_t n = 0; n < length; ++n) {
    x = static_cast<uint8_t>(x + 1);
    y = static_cast<uint8_t>(y + state->s[x]);
    std::swap(state->s[x], state->s[y]);
    buffer[n] ^= state->s[static_cast<uint8_t>(state->s[x] + state->s[y])];
  }
  state->x = x;
  state->y = y;
}
