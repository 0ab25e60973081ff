// The letter 'f' from its stem, crossbar and hook, with the flat-hook form
// and the thin strokes that look like it ('/', 'l', dotted 'i').
#ifndef ENGINE_F_TESTS_H
#define ENGINE_F_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_187(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, bool top_width_veto, bool slant_check);
// True for an 'f'; out (optional) gets 0, '/', 'l' or 'i'.
bool char_shape_test_188(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                         int16_t width, int16_t height, char* out, bool slant_check);
// Stem edges on the line at a third of the height: the nearest closed
// crossings right and left of the centre column, or the extremes of all
// crossings when one side has none.
struct STEM_EDGES {
  int left, right, width;
};
STEM_EDGES stem_edges_at_third(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height);

int char_shape_test_189(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
