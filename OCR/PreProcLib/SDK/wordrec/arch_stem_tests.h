// Arch letters ('n', 'h') and stem letters ('1', 'I', 'J', '4', 'H', '?'):
// legs, arches, serifs and bars measured on a blob's outlines in the
// normalised word space. Each answers the character it confirms or 0.
#ifndef ENGINE_ARCH_STEM_TESTS_H
#define ENGINE_ARCH_STEM_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

// 'n' whose single stroke at mid-height sits right of the middle.
int char_shape_test_60(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// 1 when the right part stands clearly higher than the left, else 0.
int char_shape_test_63(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// 'n': two even legs under a flat arch.
int char_shape_test_64(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// 'h': a tall left stem over an arch.
int char_shape_test_65(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// 'h' or 'n' by the centre line's crossings.
int char_shape_test_66(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// The chopper's entry to the 'n' test: single-outline blobs only.
int char_shape_test_164(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

// '1': an even stem with room at its top left.
int char_shape_test_56(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t height);
// 'I' with serifs, by the extremes of its top and bottom bands.
int char_shape_test_71(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// 'I' with serifs, by the straightness of its stem.
int char_shape_test_72(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// '4' or 'J' by the crossings of the centre line.
int char_shape_test_74(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// 'J' by its hook.
int char_shape_test_69(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
// '?': four crossings at two thirds of the outline's own height.
int char_shape_test_62(const CHOP_OUTLINE* outline);
// 'H': two legs and a bar; `loose` widens the limits (the chopper's use).
int char_shape_test_68(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                       uint8_t loose);
// The chopper's entry to the 'H' test: single tall outlines, loose limits.
int char_shape_test_174(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
