// One unit edge of a closed edge loop, as the edge extractor links them.
#ifndef ENGINE_CRACK_EDGE_H
#define ENGINE_CRACK_EDGE_H

#include <stdint.h>

struct CRACK_EDGE {
  int16_t x = 0;  // position the step leaves
  int16_t y = 0;
  uint8_t stepdir = 0;  // low two bits: chain code of the step (0 left, 1 down, 2 right, 3 up)
  CRACK_EDGE* prev = nullptr;
  CRACK_EDGE* next = nullptr;  // the loop is circular
};

#endif
