// Rebuilding row bands from the fitted baselines: each band widens to the
// zone of its line's text, swallowing rows wholly inside that zone; Korean
// rows split through syllable blocks are joined again.
#ifndef ENGINE_ROW_BANDS_H
#define ENGINE_ROW_BANDS_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

int rebuild_row_bands(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t block_left, bool refine, float gradient,
                      FLOAT_POINT rotation);

#endif
