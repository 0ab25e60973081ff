// Letters read from an opening or from diagonal strokes: the open top of
// 'u', the open right side of 'c', the diagonals of 'v' and 'w', and the
// slant of '/' and '\'.
#ifndef ENGINE_OPEN_DIAGONAL_TESTS_H
#define ENGINE_OPEN_DIAGONAL_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_67(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_75(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                       uint8_t narrow_band);
// 'v', or 255 for an outline with two or more long plumb strokes.
int char_shape_test_73(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_59(const CHOP_OUTLINE* outline, int16_t bottom, int16_t height);
int char_shape_test_94(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                       int16_t width, int16_t height);
int char_shape_test_95(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                       int16_t width, int16_t height);
int char_shape_test_96(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);

#endif
