// Single-outline blobs that wind back and forth across the centre column:
// '3', '5' and 's' by the strokes met at a few heights, and two more '3'
// opinions (gaps on the left third, the middle tip).
#ifndef ENGINE_THREE_FIVE_S_TESTS_H
#define ENGINE_THREE_FIVE_S_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

// s_flag (optional) gets 's' for a second-choice 's'; five_flag (optional)
// gets 1 for a '5' read from a flat top run. Both are cleared first.
int char_shape_test_230(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, char* s_flag, char* five_flag);
int char_shape_test_236(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_237(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
