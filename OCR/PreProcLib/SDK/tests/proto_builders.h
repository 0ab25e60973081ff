// Float prototypes for the classifier tests: a line piece at (x, y) with its
// direction and length, its line equation filled in.
#ifndef ENGINE_TEST_PROTO_BUILDERS_H
#define ENGINE_TEST_PROTO_BUILDERS_H

#include "classify/protos.h"

inline FLOAT_PROTO Proto(float x, float y, float direction, float length) {
  FLOAT_PROTO p{};
  p.x = x;
  p.y = y;
  p.direction = direction;
  p.length = length;
  fill_line_equation(&p);
  return p;
}

#endif
