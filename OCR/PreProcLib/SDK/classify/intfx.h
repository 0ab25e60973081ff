// Integer features of a segmentation blob: evenly spaced pieces of outline,
// each a position and a direction of one byte, in baseline and in
// character-normalised coordinates, with a summary of the outline's centre,
// length and spreads.
#ifndef ENGINE_INTFX_H
#define ENGINE_INTFX_H

#include <stdint.h>

struct CHOP_BLOB;

constexpr int kMaxIntFeatures = 512;

struct INTEGER_FEATURE {
  uint8_t x;
  uint8_t y;
  uint8_t direction;  // 256 steps per turn
  uint8_t spare;
};

struct FEATURE_SUMMARY {
  int32_t length;
  int16_t mean_x;
  int16_t mean_y;
  int16_t first_moment;   // rms deviation of y
  int16_t second_moment;  // rms deviation of x
  int16_t baseline_count;
  int16_t normalised_count;
};

// An inverse spread m / 2^e.
struct MOMENT_PAIR {
  uint32_t mantissa;
  int32_t exponent;
};

// The extractor's tables; an instance fills its own at set-up.
struct INTFX_STATE {
  uint8_t atan_table[64];
  MOMENT_PAIR clip_limit = {255, 0};
  MOMENT_PAIR balance_limit = {158, 8};
  int32_t multiplier_mask = 16383;  // the matcher's; steps are clipped to it
};

void init_atan_table(INTFX_STATE* state);
uint8_t direction_of_step(const INTFX_STATE* state, int32_t dx, int32_t dy);
void clip_moments(const INTFX_STATE* state, MOMENT_PAIR* first, MOMENT_PAIR* second);
// Integer square root of a step as the extractor measures it (saturates at 2047).
int32_t int_step_length(const INTFX_STATE* state, int32_t dx, int32_t dy);

// 1, or 0 when the blob has no usable outline or would make more than
// kMaxIntFeatures features of one kind. The arrays hold kMaxIntFeatures.
int ExtractIntFeat(const INTFX_STATE* state, const CHOP_BLOB* blob, INTEGER_FEATURE* baseline_features,
                   INTEGER_FEATURE* normalised_features, FEATURE_SUMMARY* summary);

#endif
