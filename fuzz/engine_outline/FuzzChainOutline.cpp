// Stored chain-coded outlines from outside: read the tree, measure it, write
// it back.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "ccstruct/chain_outline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return 0;
  SLINK* read = nullptr;
  // The outline exists only when the result is 1, so measuring, writing and destroying all stay
  // inside this branch.
  if (CHAIN_OUTLINE::de_serialise(in, &read) == 1) {
    auto* outline = static_cast<CHAIN_OUTLINE*>(read);
    // The volatile store keeps the measurements from being optimised away.
    volatile int32_t sink = outline->area() + outline->perimeter() + outline->turn_direction();
    (void)sink;
    char* out = nullptr;
    size_t out_size = 0;
    FILE* stream = open_memstream(&out, &out_size);
    if (stream) {
      CHAIN_OUTLINE::serialise(stream, outline);
      fclose(stream);
    }
    // The buffer is complete only after fclose, and it remains the caller's to free; when no
    // stream opened, this frees null.
    free(out);
    CHAIN_OUTLINE::destroyer(outline);
  }
  fclose(in);
  return 0;
}
