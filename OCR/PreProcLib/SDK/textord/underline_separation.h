// Takes out of a block's rows the blob boxes much wider than its text:
// underlines and rules go to the underline list, wide shapes crowded with
// tall letters (frames, merged shapes) to the large list.
#ifndef ENGINE_UNDERLINE_SEPARATION_H
#define ENGINE_UNDERLINE_SEPARATION_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/geometry.h"

struct sdk_instance;

// gradient: the rows' line gradient; rotation: a unit vector, (1, 0) for
// row making. 1, or the failing step's status (blob boxes moved stay moved).
int separate_underlines(sdk_instance* instance, TO_TEXT_BLOCK* block, uint8_t flag, float gradient,
                        FLOAT_POINT rotation);

#endif
