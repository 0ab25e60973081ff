#include "textord/count_tally.h"

#include <stdlib.h>

#include "vkstatus.h"

int new_tally(int32_t n, int32_t** out) {
  // A negative count would leave no room for the two header words.
  if (!out || n < 0) return VK_ERR_INVALID_PARAMETER;
  size_t words = static_cast<size_t>(n) + 2;
  int32_t* block = static_cast<int32_t*>(calloc(words, sizeof(int32_t)));
  if (!block) return 2;
  block[1] = n;
  *out = block;
  return 1;
}
