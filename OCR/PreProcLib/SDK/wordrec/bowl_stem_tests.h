// Blobs of a bowl and a stem: 'a', 'd', 'b', 'q' and '6' (and 'e'), from
// the stem's long steep step, the path of the outer ring between the
// centre-line crossings, the highs and lows of the blob's thirds, or its
// right and bottom side profiles.
#ifndef ENGINE_BOWL_STEM_TESTS_H
#define ENGINE_BOWL_STEM_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_119(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t check_proportions);
int char_shape_test_120(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
// '6', 'a' or 'e'; flag (may be null) receives whether the upper and lower
// parts end apart on the right ('6') or on the left ('a').
int char_shape_test_155(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t* flag);
int char_shape_test_162(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_171(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_183(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
