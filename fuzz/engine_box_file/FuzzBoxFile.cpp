// Box files from outside: read every box for page -1, 0 and 1.
#include <stdint.h>
#include <stdio.h>

#include "ccstruct/box_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  for (int page = -1; page <= 1; ++page) {
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in) return 0;
    char text[kBoxTextSize];
    int l, b, r, t;
    while (read_next_box(page, in, text, &l, &b, &r, &t)) {
      // Summed wide: coordinates from the file may be anywhere in int's range.
      volatile int64_t sink = int64_t{l} + b + r + t + text[0];
      (void)sink;
    }
    // read_next_box closed the file at its end.
  }
  return 0;
}
