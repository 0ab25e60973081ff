// Straight or curved edges, row by row or column by column: '0' (straight
// sides), 'D' (straight left, curved right), 'O' (curved sides), and the
// top bar of 'Z' (flat) against '2' (curved).
#ifndef ENGINE_EDGE_RUN_TESTS_H
#define ENGINE_EDGE_RUN_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_211(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, void* unused);
int char_shape_test_212(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, void* passed_on);
int char_shape_test_213(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
