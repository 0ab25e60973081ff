// The digit '1' against the letter 'l': the flag of a '1' reaches left of
// the stem in the upper part, an 'l' has nothing there. Answers '1', 'l',
// 0 or -1 (a veto distinct from every code).
#ifndef ENGINE_ONE_L_TESTS_H
#define ENGINE_ONE_L_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_150(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t thin_check);
int char_shape_test_151(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                        uint8_t thin_check);

#endif
