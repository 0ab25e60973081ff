// Chop attempts on one blob of a word: the word's initial seams, one attempt
// with a given seam source, the tests that judge a cut sound, and the point
// marks that let an attempt remove the points it added.
#ifndef ENGINE_CHOPPER_H
#define ENGINE_CHOPPER_H

#include <stdint.h>

#include "wordrec/seam.h"

struct sdk_instance;

// One seam without splits per gap between neighbouring blobs. 1, or 2.
int make_word_seams(sdk_instance* instance, const CHOP_BLOB* first, SEAM_ARRAY** out);

// One attempt on blob `index` of the word. On success the blob is cut, its
// right piece follows it, and the seam (owned by the caller) is handed out;
// otherwise the word is as before and the seam is null. 1, or a failing
// step's status.
int chop_blob_m_shape(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                      const char* first_piece, const char* second_piece, const int32_t* end_x, const int32_t* end_y,
                      CHOP_SEAM** out);
int chop_blob_when_shaped(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                          CHOP_SEAM** out);
int chop_blob_unless_shaped(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                            CHOP_SEAM** out);

bool blob_holds_seam(const CHOP_BLOB* blob, const CHOP_SEAM* seam);
bool piece_boxes_nest(const CHOP_BLOB* a, const CHOP_BLOB* b);
// A cut stands when the right piece has outlines whose rings close, the
// pieces' boxes do not nest, and the seam (when there is one) lies in both
// pieces, shares no point with the word's other seams and fits at `index`.
bool cut_is_sound(sdk_instance* instance, const CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                  const CHOP_BLOB* blob, const CHOP_BLOB* right, const CHOP_SEAM* seam);
void mark_blob_points(CHOP_OUTLINE* first);
void drop_unmarked_points(CHOP_OUTLINE* first);
void shift_points_at_x(CHOP_OUTLINE* first, int16_t x, int16_t offset);

#endif
