// Letters of legs joined by arches: 'n' and 'u' by where the centre column
// is crossed, 'h' by four crossings near the bottom, 'm' by three balanced
// legs (a veto for other readings) and 'M' by its valleys and top notch.
#ifndef ENGINE_ARCH_LEG_TESTS_H
#define ENGINE_ARCH_LEG_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

// 'u', 'n' or 0; stroke_width (optional) gets the mean width of the two
// strokes on the middle level, or -1.
int char_shape_test_134(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int32_t* stroke_width);
int char_shape_test_136(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_137(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_148(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_169(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_159(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_129(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
