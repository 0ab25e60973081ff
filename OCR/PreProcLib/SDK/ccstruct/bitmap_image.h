// The engine's raster: 1, 2, 4, 5, 6, 8 or 24 bits a pixel, in its own
// buffer, a lent one, a band read from a file, or rows served through an
// image descriptor. y counts upwards from the bottom row; the buffer holds
// the top row first. All pixel access goes through whole rows.
#ifndef ENGINE_BITMAP_IMAGE_H
#define ENGINE_BITMAP_IMAGE_H

#include <stdint.h>

#include "ccstruct/pixel_line.h"

struct sdk_instance;
struct ENGINE_IMAGE_DESCRIPTOR;

// Bytes a row of the size and depth takes; -1 when invalid.
int32_t line_size(int32_t width, int32_t height, int32_t depth);
// (1 << depth) - 1 cut to 8 bits.
inline uint8_t white_value(int32_t depth) { return static_cast<uint8_t>((1 << (depth > 8 ? 8 : depth)) - 1); }

class BITMAP_IMAGE {
 public:
  explicit BITMAP_IMAGE(const sdk_instance* instance);
  ~BITMAP_IMAGE() { destroy(); }
  BITMAP_IMAGE(const BITMAP_IMAGE&) = delete;
  BITMAP_IMAGE& operator=(const BITMAP_IMAGE&) = delete;

  void destroy();
  int create(const sdk_instance* instance, int32_t width, int32_t height, int32_t depth, uint8_t* invalid);
  int capture(const sdk_instance* instance, uint8_t* buffer, int32_t width, int32_t height, int32_t depth);
  int wrap_descriptor(const sdk_instance* instance, const ENGINE_IMAGE_DESCRIPTOR* descriptor, uint8_t* row_buffer);
  int wrap_descriptor_own(const sdk_instance* instance, const ENGINE_IMAGE_DESCRIPTOR* descriptor, uint8_t* flag);
  // A band of a file of rows (top row first, row_gap bytes between rows),
  // ending at the bottom of the image: rows below it are read on demand.
  int open_band(const sdk_instance* instance, int fd, int32_t width, int32_t height, int32_t depth,
                int32_t band_height, int32_t gap);
  void take_over(BITMAP_IMAGE* other);
  void borrow(BITMAP_IMAGE* other);

  int check_legal_access(int32_t x, int32_t y, int32_t length);
  int load_rows(int32_t row, uint8_t* failed);

  int get_pixel(int32_t x, int32_t y, uint8_t* value);
  int get_line(int32_t x, int32_t y, int32_t width, PIXEL_LINE* line, int32_t margin);
  // Whether threads may read lines at once, each through get_line_into with a
  // row buffer of its own (line_bytes long): pixels held whole in memory, or
  // a descriptor that allows it.
  bool concurrent_lines() const;
  int get_line_into(int32_t x, int32_t y, int32_t width, PIXEL_LINE* line, uint8_t* row_buffer);
  int fast_get_line(int32_t x, int32_t y, int32_t width, PIXEL_LINE* line);
  int put_line(int32_t x, int32_t y, int32_t width, const PIXEL_LINE* line, int32_t offset);
  int fast_put_line(int32_t x, int32_t y, int32_t width, const PIXEL_LINE* line);
  int get_column(int32_t x, int32_t y, int32_t height, PIXEL_LINE* line, int32_t margin);
  int put_column(int32_t x, int32_t y, int32_t height, const PIXEL_LINE* line, int32_t offset);
  int invert_image();
  int add_to_region(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t value);
  int get_raw_row(int32_t y, int32_t width, uint8_t* destination, int32_t byte_offset);

  // Buffer row of image row y (valid after a successful access check).
  uint8_t* row_of(int32_t y) const { return image + static_cast<int64_t>(ymax - 1 - y) * line_bytes; }

  uint8_t bpp = 0;
  uint8_t bps = 0;
  uint8_t bytespp = 0;
  uint8_t interpretation = 0;
  bool captured = false;
  uint8_t always_one = 1;
  int32_t xsize = 0;
  int32_t ysize = 0;
  int32_t resolution = 0;
  uint8_t* image = nullptr;
  int32_t line_bytes = 0;
  int32_t bufheight = 0;
  int fd = -1;
  int32_t row_gap = 0;
  int32_t ymin = 0;
  int32_t ymax = 0;
  const ENGINE_IMAGE_DESCRIPTOR* descriptor = nullptr;
  uint8_t* row_buffer = nullptr;
  uint8_t normal_polarity = 1;  // 0: text ordering inverts the image first

 private:
  void adopt(const sdk_instance* instance, int32_t width, int32_t height, int32_t depth, int32_t bytes);
  void set_depth(int32_t depth);
  void copy_fields(const BITMAP_IMAGE& other);
  // The row's bytes: in the buffer or read through the descriptor.
  int source_row(int32_t y, uint8_t** row);
  int source_row_into(int32_t y, uint8_t* buffer, uint8_t** row) const;
  int unpack_line(const uint8_t* row, int32_t x, int32_t count, PIXEL_LINE* line, int32_t margin) const;
  int write_back(int32_t y);
};

#endif
