// Characters of a dot and a body: 'i', 'j' and '?'; and the 'i' whose dot
// has merged with its stem.
#ifndef ENGINE_DOT_STEM_TESTS_H
#define ENGINE_DOT_STEM_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

// middle_width (may be null) receives the blob width, then the width of
// its middle row.
int char_shape_test_116(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int32_t* middle_width);
int char_shape_test_153(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_176(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_185(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_186(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
