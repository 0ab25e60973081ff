// The letter 't' from its side profiles, bands and narrow top, and the
// verdict between 't' and 'f'.
#ifndef ENGINE_T_VERDICT_H
#define ENGINE_T_VERDICT_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_224(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
// 't', 'f' or 0; 0 for more than one outline.
int char_shape_test_226(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, bool slant_check);
int char_shape_test_197(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
