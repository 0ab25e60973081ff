// The character-specific split dispatcher: a blob read as a character that
// often hides two touching characters is cut by that character's rules,
// accepted as a whole character, or handed to the general seam search.
#ifndef ENGINE_CHAR_RULES_H
#define ENGINE_CHAR_RULES_H

#include <stdint.h>

#include "ccstruct/seg_records.h"

struct sdk_instance;
struct CHOP_SEAM;

// Results that are not seams: the blob is the character as a whole, or no
// rule applies (the caller runs the general seam search). Test for them
// before using a result as a seam.
CHOP_SEAM* const kSeamWholeCharacter = reinterpret_cast<CHOP_SEAM*>(static_cast<intptr_t>(1));
CHOP_SEAM* const kSeamNoRule = reinterpret_cast<CHOP_SEAM*>(static_cast<intptr_t>(-1));
inline bool is_seam_marker(const CHOP_SEAM* result) {
  return result == kSeamWholeCharacter || result == kSeamNoRule;
}

constexpr int32_t kZoneGridSize = 32;
struct ZONE_GRID {
  uint16_t zone[kZoneGridSize][kZoneGridSize];  // [row][column], row 0 at the bottom
};

// Adds the outline's pixels to the grid of `columns` x `rows` zones over the
// blob box.
void add_zone_histogram(ZONE_GRID* grid, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int32_t columns, int32_t rows);

// The character is the UTF-8 text the blob was read as. Status 1, 2, or a
// finder's failure; the result (a seam the caller owns, null, or a marker)
// is written only with status 1.
int chop_by_character_rules(sdk_instance* instance, CHOP_BLOB* blob, const char* character, int32_t unused,
                            CHOP_SEAM** result);

bool n_split_allowed(sdk_instance* instance, const CHOP_BLOB* blob);
uint8_t n_middle_column_test(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height);
bool looks_like_q(sdk_instance* instance, const CHOP_BLOB* blob);
uint8_t q_tail_test(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height);
int find_m_seam_after_cut(sdk_instance* instance, CHOP_BLOB* blob, const char* character, int32_t unused,
                          const int32_t* end_y, CHOP_SEAM** result);
int find_m_seam_for_n_i(sdk_instance* instance, CHOP_BLOB* blob, const char* c1, const char* c2, const char* c3,
                        const int32_t* end_x, const int32_t* end_y, CHOP_SEAM** result);

#endif
