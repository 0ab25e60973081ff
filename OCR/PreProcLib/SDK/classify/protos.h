// Geometric prototypes (a short straight piece of outline), the description
// of one feature dimension, and the uniform random numbers of the feature
// code, drawn from the instance's own generator.
#ifndef ENGINE_PROTOS_H
#define ENGINE_PROTOS_H

#include <stdint.h>

struct ENGINE_RANDOM;

struct PARAM_DESC {
  uint8_t circular;
  uint8_t non_essential;
  float min;
  float max;
  float range;
  float half_range;
  float mid_range;
};

// A line segment: A·x + B·y + C = 0 normalised, its centre, its direction in
// turns and its length.
struct FLOAT_PROTO {
  float A, B, C;
  float x, y;
  float direction;
  float length;
};

void fill_line_equation(FLOAT_PROTO* proto);
// min + (max - min) · r / 2^31 with r from the generator.
float uniform_random(ENGINE_RANDOM& random, float min, float max);
// Fills the derived fields from min and max.
void set_param_range(PARAM_DESC* desc, float min, float max);

#endif
