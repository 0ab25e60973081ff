// Carrying a seam out on a segmentation blob (cutting its rings and sharing
// the outlines between the blob and a right piece) and undoing it; dividing
// a blob's outlines at a vertical line without cutting any ring.
#ifndef ENGINE_SEAM_APPLY_H
#define ENGINE_SEAM_APPLY_H

#include <stdint.h>

#include "wordrec/seam.h"

// Right piece: an empty blob record made by the caller. 1, or 2.
int apply_seam_to_blob(CHOP_BLOB* blob, CHOP_BLOB* right_piece, const CHOP_SEAM* seam);
// Undoes apply_seam_to_blob and frees the right piece's record. 1, or 2.
int rejoin_blob_pieces(CHOP_BLOB* blob, CHOP_BLOB* right_piece, const CHOP_SEAM* seam);

int outline_memory_available();  // 1, or 2 when outline records cannot be had
void compute_outline_box(CHOP_OUTLINE* outline);
void compute_blob_outline_boxes(CHOP_BLOB* blob);
void drop_duplicate_outlines(CHOP_BLOB* blob);
void order_pieces_left_to_right(CHOP_BLOB* blob, CHOP_BLOB* right_piece);
void divide_outlines_by_centre(CHOP_BLOB* blob, CHOP_BLOB* right_piece, int16_t x);
int cut_split_into_outlines(CHOP_OUTLINE** list, const CHOP_SPLIT* split);
int uncut_split_in_blob(CHOP_BLOB* blob, const CHOP_SPLIT* split);
// Box of an outline list; all 0 for an empty list.
void outline_list_box(const CHOP_OUTLINE* list, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);

// Divisions without cutting: the list keeps the left group, the right group
// (passed empty) receives the rest; no ring changes.
void divide_outlines_by_right_edge(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t x);
void divide_outlines_by_left_edge(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t x);
void divide_outlines_by_nearer_edge(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t x);
int divide_outlines_by_gap(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t* x);  // 1 divided, 0 not
int divide_outlines_without_cutting(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t* x, int32_t* rule,
                                    int32_t mode, bool flag);

#endif
