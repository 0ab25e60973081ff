// The digit '2' against the letter 'z' and the digit '7': steep outline in
// two narrow bands, and the length of the top profile of the upper half
// against its span.
#ifndef ENGINE_TWO_Z_TESTS_H
#define ENGINE_TWO_Z_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_104(int16_t left, int16_t bottom, int16_t width, int16_t height, CHOP_OUTLINE* const outlines[]);
int char_shape_test_109(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_108(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
