// Shape tests of the chopper: whether a blob read as 'h' has the shape of
// one, the thin end stroke at which a blob is cut, and the 'm' silhouette.
#ifndef ENGINE_SHAPE_CUTS_H
#define ENGINE_SHAPE_CUTS_H

#include <stdint.h>

#include "ccstruct/seg_records.h"

struct sdk_instance;

bool char_shape_test_54(sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
bool char_shape_test_36(sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int16_t* column);
bool char_shape_test_47(sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
