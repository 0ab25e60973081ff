// Moving rectangles between engine bitmaps: copy with depth conversion,
// enlargement and reduction by whole factors, coded-pixel conversion and a
// sliding-window filter. A width or height below 1 means "to the edge";
// rectangles are cut to fit both images; a negative coordinate does nothing.
#ifndef ENGINE_BITMAP_COPY_H
#define ENGINE_BITMAP_COPY_H

#include <stdint.h>

class BITMAP_IMAGE;

int copy_sub_image(BITMAP_IMAGE* source, int32_t x, int32_t y, int32_t width, int32_t height,
                   BITMAP_IMAGE* destination, int32_t dest_x, int32_t dest_y, bool adjust);
int copy_sub_image_in_order(BITMAP_IMAGE* source, int32_t x, int32_t y, int32_t width, int32_t height,
                            BITMAP_IMAGE* destination, int32_t dest_x, int32_t dest_y, bool adjust);
// The rectangle is in destination pixels.
int enlarge_sub_image(BITMAP_IMAGE* source, int32_t x, int32_t y, BITMAP_IMAGE* destination, int32_t dest_x,
                      int32_t dest_y, int32_t width, int32_t height, int32_t factor, bool adjust);
int reduce_sub_image(BITMAP_IMAGE* source, int32_t x, int32_t y, int32_t width, int32_t height,
                     BITMAP_IMAGE* destination, int32_t dest_x, int32_t dest_y, int32_t factor, bool adjust);
int fast_reduce_sub_image(BITMAP_IMAGE* source, int32_t x, int32_t y, int32_t width, int32_t height,
                          BITMAP_IMAGE* destination, int32_t dest_x, int32_t dest_y, int32_t factor, bool adjust);
int convert_coded_pixels(BITMAP_IMAGE* source, int32_t x, int32_t y, int32_t width, int32_t height,
                         BITMAP_IMAGE* destination, int32_t dest_x, int32_t dest_y, bool grey_codes);

// rows: h pointers, oldest row first, each at the window's first pixel.
typedef void (*CONVOLVE_FILTER)(uint8_t** rows, int32_t bytes_per_pixel, int32_t window_width,
                                int32_t window_height, uint8_t white, uint8_t* output);
int convolve(BITMAP_IMAGE* image, int32_t window_width, int32_t window_height, CONVOLVE_FILTER filter);

#endif
