// Width, height and area of a box as the outline and blob filters measure
// them: 0 for a null box.
#ifndef ENGINE_BOX_MEASURES_H
#define ENGINE_BOX_MEASURES_H

#include <stdint.h>

#include "ccstruct/geometry.h"

namespace box_measures {

inline int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
inline int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }
inline int64_t box_area(const BOX16& b) { return static_cast<int64_t>(box_width(b)) * box_height(b); }

}  // namespace box_measures

#endif
