// 'v' against 'y' from crossings at several heights (lower lines raised by
// the stroke width), and a 'v' standing beside other outlines of its height.
#ifndef ENGINE_V_Y_TESTS_H
#define ENGINE_V_Y_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_243(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
// Reads the blob only: the widest outline is measured on a copy of its
// record that ends the list.
bool char_shape_test_244(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                         int16_t width, int16_t height);

#endif
