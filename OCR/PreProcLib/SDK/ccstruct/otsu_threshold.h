// Otsu threshold per channel of an interleaved 8-bit image rectangle, with a
// polarity telling on which side of the threshold the ink lies.
#ifndef ENGINE_OTSU_THRESHOLD_H
#define ENGINE_OTSU_THRESHOLD_H

#include <stdint.h>

constexpr int kHistogramSize = 256;

void channel_histogram(const uint8_t* channel, int channel_count, int row_stride, int left, int top, int width,
                       int height, int* histogram);
// Threshold t (-1 when none); total: all counts; lower: counts of values <= t.
int otsu_split(const int* histogram, int* total, int* lower);
// 1, or 2 when an array cannot be obtained (no array is then kept). The
// caller frees both arrays with free(); with no channel both stay null.
int otsu_channel_thresholds(const uint8_t* pixels, int channel_count, int row_stride, int left, int top, int width,
                            int height, int** thresholds, int** polarities);

#endif
