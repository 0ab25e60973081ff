// A caller-owned line of unpacked pixels (one byte each, three for 24-bit).
#ifndef ENGINE_PIXEL_LINE_H
#define ENGINE_PIXEL_LINE_H

#include <stdint.h>
#include <stdlib.h>

struct PIXEL_LINE {
  uint8_t* pixels = nullptr;  // first pixel: into buffer, or into an image row
  int8_t bpp = 8;
  uint8_t* buffer = nullptr;
  int32_t buffer_size = 0;

  PIXEL_LINE() = default;
  ~PIXEL_LINE() { free(buffer); }
  PIXEL_LINE(const PIXEL_LINE&) = delete;
  PIXEL_LINE& operator=(const PIXEL_LINE&) = delete;
  // Grows the buffer to at least size bytes; 1, or 2 keeping the old one.
  int reserve(int32_t size) {
    if (size <= buffer_size) return 1;
    uint8_t* grown = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (!grown) return 2;
    free(buffer);
    buffer = grown;
    buffer_size = size;
    return 1;
  }
};

#endif
