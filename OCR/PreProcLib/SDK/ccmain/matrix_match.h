// Pixel-by-pixel comparison of two small bilevel character images (0 ink,
// 1 ground), one centred on the other: 0 for equal images of one size, 2
// when every pixel differs.
#ifndef ENGINE_MATRIX_MATCH_H
#define ENGINE_MATRIX_MATCH_H

struct sdk_instance;
class BITMAP_IMAGE;

// 1 with the score; 2 out of memory, or the failure of a row read.
int match_bitmaps(const sdk_instance* instance, BITMAP_IMAGE* image1, BITMAP_IMAGE* image2, float* score);

#endif
