// Width, height and area of a box as the outline and blob filters measure
// them: 0 for a null box; and a measure cut to a whole int32.
#ifndef ENGINE_BOX_MEASURES_H
#define ENGINE_BOX_MEASURES_H

#include <stdint.h>

#include "ccstruct/geometry.h"

namespace box_measures {

inline int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
inline int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }
// Qualified: row_lists.h has unqualified twins that argument lookup finds too.
inline int64_t box_area(const BOX16& b) {
  return static_cast<int64_t>(box_measures::box_width(b)) * box_measures::box_height(b);
}

// Toward zero; NaN gives 0 and values past the int32 range stop at +-2147483647.
inline int32_t to_int(double v) {
  if (!(v > -2147483647.0)) return v != v ? 0 : -2147483647;
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(v);
}

}  // namespace box_measures

#endif
