// Letters of slanted strokes: 'w' / 'W' by eight slanted edges (and -1 for
// a straight right side), 'y' / 'g' by the notch or six centre crossings,
// 'x' / 'l' by where the centre column is crossed.
#ifndef ENGINE_DIAGONAL_STROKE_TESTS_H
#define ENGINE_DIAGONAL_STROKE_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_128(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_130(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_117(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_181(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_182(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
