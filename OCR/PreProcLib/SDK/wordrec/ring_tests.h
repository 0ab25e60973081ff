// Ring-shaped blobs: 'o', 'O' and '0' from how evenly the ring is built,
// '0' against 'D' and 'U' from the corners the outline reaches, '@' from its
// many crossings, and the 'a' whose bowl has a straight right side.
#ifndef ENGINE_RING_TESTS_H
#define ENGINE_RING_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_121(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_122(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_123(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_125(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_126(const sdk_instance* instance, const CHOP_OUTLINE* ignored, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, CHOP_OUTLINE* const pair[2]);
int char_shape_test_157(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_160(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_161(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
