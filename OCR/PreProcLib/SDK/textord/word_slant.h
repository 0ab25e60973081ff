// Whether the strokes of a word lean forward, from the turns of its chain
// outlines, and the blobs whose diagonals are the letter's own (left out of
// the count and of the straightening shear).
#ifndef ENGINE_WORD_SLANT_H
#define ENGINE_WORD_SLANT_H

#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/werd.h"

struct sdk_instance;

// One scanline of an outline, from its box bottom upward.
struct SCAN_RUN {
  uint16_t steps = 0;      // horizontal steps on the line
  uint16_t crossings = 0;  // vertical steps across it
  int16_t x[4] = {};       // x of the first four crossings, in walk order
  uint8_t thin = 0;        // a thin stroke crosses the line
};

// The scanline table a word's measure keeps between calls: made on the
// first call that needs it, grown when a taller outline comes, freed by the
// caller with free().
struct SLANT_SCRATCH {
  int32_t capacity;  // lines
  SCAN_RUN runs[1];
};

// blob_slant_mark values.
constexpr uint8_t kSlantCounted = 0;
constexpr uint8_t kSlantPlainStroke = 1;
constexpr uint8_t kSlantOwnDiagonal = 2;

// Resets the word's slant fields (score 100, aux, state and light 0, left
// and right -1), then measures it: slant_state 0 upright, 1 slanted, 2
// undecided (slant_light 1 when only a light lean makes it so);
// slant_left / slant_right the x limits of its outlines; every blob's
// blob_slant_mark. work: a non-null buffer marks a page with
// outlines (the steps are decoded where they lie, so it is not written);
// without it, or for a polygonal word, the word is not measured and
// slant_left is 32767. table_lines: scanline table size (the page's
// largest word height + 2); at most 0 skips the letter-shape pass. scratch:
// in/out, the caller frees *scratch with free(). 1, 2 (no memory for the
// table), or -13 for a null instance, word or scratch pointer.
int detect_word_slant(sdk_instance* instance, WERD* word, int32_t* work, int32_t table_lines,
                      SLANT_SCRATCH** scratch);

// One row's words, in order: a light lean (slant_light) is too weak in one
// word to tell from an upright face's noise or a run of figures, so it is
// kept only where most other words of the row (of three blobs or more)
// lean clearly (a steep lean, or a backward-turn ratio of 60 or less);
// elsewhere the word becomes upright.
void settle_light_slants(WERD* const* words, int32_t count);
// The page loop's shear of a slanted word: a light lean is straightened by
// its own angle (about 10 degrees), a steep one by about 13.5.
float slant_shear_factor(const WERD* word);

// Fills lines 0 .. height-1 of the table from the outline (thin marks
// cleared); the table holds at least the outline's height.
void fill_scan_runs(const CHAIN_OUTLINE* outline, SCAN_RUN* runs);
// Letter-shape tests on a filled table; both set the table's thin marks.
bool test_stem_fork_shape(const CHAIN_OUTLINE* outline, SCAN_RUN* runs);
bool test_rising_stem_shape(const CHAIN_OUTLINE* outline, SCAN_RUN* runs);

#endif
