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

// Level of band line k (0 .. 11) across a blob of height h: twelve bands,
// each line a third of a band below the band's top; rows 1 .. 12 for a
// blob under 12 high.
inline int f_band_level(int bottom, int h, int k) {
  const int s = h < 12 ? 1 : h / 12;
  return h < 12 ? bottom + 1 + k : bottom + s - s / 3 + k * s;
}

int char_shape_test_189(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
