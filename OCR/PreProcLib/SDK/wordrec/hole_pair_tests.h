// Blobs of an outer outline and holes: '8' from the placement and size of
// its two holes (or from its lower hole alone), '0' whose inside is split
// into two holes, and a yes/no test for a bottom piece, a hole and a top
// piece stacked.
#ifndef ENGINE_HOLE_PAIR_TESTS_H
#define ENGINE_HOLE_PAIR_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_105(const sdk_instance* instance, const CHOP_OUTLINE* ignored, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, CHOP_OUTLINE* const outlines[3]);
int char_shape_test_106(int16_t left, int16_t bottom, int16_t height, CHOP_OUTLINE* const outlines[3]);
int char_shape_test_133(const sdk_instance* instance, const CHOP_OUTLINE* ignored, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, CHOP_OUTLINE* const outlines[3]);
int char_shape_test_132(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_115(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_131(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
// 1 for a bottom piece, a middle hole and a top piece, else 0.
int char_shape_test_124(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
