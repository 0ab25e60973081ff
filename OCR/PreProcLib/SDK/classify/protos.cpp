/*
 * Derives the stored values of line segments and parameter ranges in place, and scales a
 * generator's 31-bit draw into the caller's interval.
 */
#include "classify/protos.h"

#include <math.h>

#include "Engine/sdk_instance.h"

void fill_line_equation(FLOAT_PROTO* proto) {
  // Direction 0.125 gives slope 1, so A is about 0.707 and B about -0.707.
  float slope = static_cast<float>(tan(proto->direction * 2.0 * 3.14159265359));
  float f = static_cast<float>(1.0 / sqrt(static_cast<double>(slope) * slope + 1.0));
  proto->A = slope * f;
  proto->B = -f;
  proto->C = (proto->y - proto->x * slope) * f;
}

float uniform_random(ENGINE_RANDOM& random, float min, float max) {
  double r = random.next31() / 2147483648.0;
  return static_cast<float>(min + (max - min) * r);
}

void set_param_range(PARAM_DESC* desc, float min, float max) {
  desc->min = min;
  desc->max = max;
  desc->range = max - min;
  desc->half_range = (max - min) / 2;
  desc->mid_range = (max + min) / 2;
}
