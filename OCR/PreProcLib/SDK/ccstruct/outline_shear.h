// The page loop's names for the shear of an outline tree and a blob's
// stroke width.
#ifndef ENGINE_OUTLINE_SHEAR_H
#define ENGINE_OUTLINE_SHEAR_H

#include <stdint.h>

#include "vkstatus.h"
#include "ccstruct/c_blob.h"

// Each row y moves by round((y - reference_y) x factor) (-1000: the
// outline's bottom), then the tree is shifted into left .. right (by offset
// when it is not 0) or left as it was when it cannot fit. work: one slot a
// step; the steps are decoded in place, so it is not written. 1, 2 (no
// memory), -13 (null outline or a result too long), or a broken outline's
// status.
inline int shear_outline(CHAIN_OUTLINE* outline, int16_t left, int16_t right, int32_t* work, int32_t reference_y,
                         BOX16* box_out, float factor, int16_t offset, const int32_t* stop) {
  (void)work;
  if (!outline) return VK_ERR_INVALID_PARAMETER;
  return outline->shear(left, right, nullptr, reference_y, box_out, factor, offset, stop);
}

// Mean stroke width of the blob's outlines; 1 for a blob without outlines.
inline float blob_stroke_width(const C_BLOB* blob) { return blob ? blob->stroke_width() : 1.0f; }

#endif
