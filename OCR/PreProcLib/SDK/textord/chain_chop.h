// Chopping chain-coded outlines along a vertical line (a character-cell
// edge): each outline goes whole to one side or is cut into pieces that are
// closed again along the line, holes going with the outline that holds them.
#ifndef ENGINE_CHAIN_CHOP_H
#define ENGINE_CHAIN_CHOP_H

#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"

// One end of an open piece of an outline between two meetings with the
// line; the head end holds the steps (step code x 32, one byte a step).
struct CHAIN_FRAGMENT : SLINK {
  ICOORD start;
  ICOORD end;
  uint8_t* steps = nullptr;
  int32_t stepcount = 0;
  CHAIN_FRAGMENT* other_end = nullptr;
  int16_t ycoord = 0;

  ~CHAIN_FRAGMENT();
  // The piece closed along the line into an outline; *out null when the
  // steps do not close. 1, 2.
  int close(CHAIN_OUTLINE** out) const;
  static void destroyer(SLINK* fragment) { delete static_cast<CHAIN_FRAGMENT*>(fragment); }
};

struct CHAIN_FRAGMENT_LIST : SLINK_LIST {
  CHAIN_FRAGMENT_LIST() = default;
  ~CHAIN_FRAGMENT_LIST() { clear(); }
  void clear() { internal_clear(&CHAIN_FRAGMENT::destroyer); }
};

// Cuts the pending right-hand outlines, then the blob's (consumed; *blob
// cleared; may be null). 1, 2.
int chop_chain_blob(C_BLOB** blob, int16_t chop_x, float tolerance, CHAIN_OUTLINE_LIST* left_outlines,
                    CHAIN_OUTLINE_LIST* right_outlines);
// Places or cuts one outline with its holes; consumed, *outline cleared.
int split_chain_outline(CHAIN_OUTLINE** outline, int16_t chop_x, float tolerance, CHAIN_OUTLINE_LIST* left_outlines,
                        CHAIN_OUTLINE_LIST* right_outlines);
// *cut false: the outline does not cross the line (it is never changed).
int cut_chain_outline(const CHAIN_OUTLINE* outline, int16_t chop_x, CHAIN_FRAGMENT_LIST* left_frags,
                      CHAIN_FRAGMENT_LIST* right_frags, float tolerance, bool* cut);
void add_chain_fragment(CHAIN_FRAGMENT* fragment, CHAIN_FRAGMENT_LIST* frags);
int close_chain_fragments(CHAIN_FRAGMENT_LIST* frags, CHAIN_OUTLINE_LIST* children, float tolerance,
                          CHAIN_OUTLINE_LIST* dest);

#endif
