// The page image as the OCR library lends it to an engine instance: its
// sizes and four row-access callbacks over a context.
#ifndef ENGINE_IMAGE_DESCRIPTOR_H
#define ENGINE_IMAGE_DESCRIPTOR_H

#include <stdint.h>

// Rows are counted from the top; each callback returns 1 on success.
typedef int (*IMAGE_ACCESS_CALLBACK)(void* context);
typedef int (*IMAGE_ROW_CALLBACK)(int32_t row, uint8_t* buffer, int32_t length, void* context);

struct ENGINE_IMAGE_DESCRIPTOR {
  int32_t width;
  int32_t height;
  int32_t x_resolution;
  int32_t y_resolution;
  int32_t bytes_per_line;
  void* context;
  IMAGE_ACCESS_CALLBACK access;
  IMAGE_ACCESS_CALLBACK release;
  IMAGE_ROW_CALLBACK read_row;
  IMAGE_ROW_CALLBACK write_row;
  // Nonzero: read_row may run on several threads at once, each into a buffer
  // of its own, while nothing writes.
  int32_t concurrent_reads;
};

#endif
