// Thin punctuation-like shapes: '-' by flat steps, '(' and ')' by a narrow
// middle against the box side, a stroke touching a side at mid-height, '<'
// by five zones no step enters, and '/' by its crossings and corners.
#ifndef ENGINE_PUNCTUATION_TESTS_H
#define ENGINE_PUNCTUATION_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_195(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_198(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int unused);
int char_shape_test_199(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int unused);
// 2 when the mid-height stroke touches a box side, 1 when it runs close
// beside it, else 0.
int char_shape_test_200(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
// Does the segment pass through the open box (x0, y0) - (x3, y3)?
bool segment_enters_box(int x1, int y1, int x2, int y2, int x0, int y0, int x3, int y3);
int char_shape_test_208(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_217(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_219(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
