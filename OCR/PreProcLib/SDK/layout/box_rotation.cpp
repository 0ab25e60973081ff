/*
 * Turns two opposite corners of a box by the unit vector, rounds them to whole units, clamps them
 * to the page and rebuilds the box from them in place; a null box or vector changes nothing.
 */
#include "layout/box_rotation.h"

#include <math.h>

namespace {

int32_t clamp_to(int32_t v, int32_t extent) {
  if (v < 0) return 0;
  return v >= extent ? extent - 1 : v;
}

}  // namespace

void rotate_box_in_page(BOX16* box, const float vector[2], int width, int height) {
  if (!box || !vector) return;
  const float cs = vector[0], sn = vector[1];
  const float xs[2] = {static_cast<float>(box->left), static_cast<float>(box->right)};
  const float ys[2] = {static_cast<float>(box->bottom), static_cast<float>(box->top)};
  int32_t x[2], y[2];
  for (int i = 0; i < 2; ++i) {
    const float rx = xs[i] * cs - ys[i] * sn;
    const float ry = ys[i] * cs + xs[i] * sn;
    x[i] = static_cast<int16_t>(floor(static_cast<double>(rx) + 0.5));
    y[i] = static_cast<int16_t>(floor(static_cast<double>(ry) + 0.5));
    x[i] = clamp_to(x[i], width);
    y[i] = clamp_to(y[i], height);
  }
  // Clamping can fold both corners onto one coordinate; at width - 1 the second then becomes
  // width.
  if (x[0] == x[1]) x[1] = x[0] + 1;
  if (y[0] == y[1]) y[1] = y[0] + 1;
  *box = BOX16::from_corners(ICOORD(static_cast<int16_t>(x[0]), static_cast<int16_t>(y[0])),
                             ICOORD(static_cast<int16_t>(x[1]), static_cast<int16_t>(y[1])));
}
