// Grouping consecutive pieces of a chopped word into one blob for
// classification (linking their outline lists and hiding the cuts between
// them), and the ratings matrix that keeps each group's classification.
#ifndef ENGINE_PIECE_JOIN_H
#define ENGINE_PIECE_JOIN_H

#include <stdint.h>

#include "ccstruct/choices.h"
#include "wordrec/seam.h"

struct sdk_instance;

// Cell (start, end), start <= end, at start + end * dimension; the matrix
// owns every list that is neither empty_cell nor null.
struct RATINGS_MATRIX {
  BLOB_CHOICE_LIST** cells = nullptr;
  BLOB_CHOICE_LIST* empty_cell = nullptr;
  int32_t dimension = 0;
};

int new_ratings_matrix(int32_t dimension, RATINGS_MATRIX** out);  // 1, or 2
void free_ratings_matrix(RATINGS_MATRIX* matrix);
BLOB_CHOICE_LIST*& matrix_cell(RATINGS_MATRIX* matrix, int32_t start, int32_t end);

void conceal_seam(const CHOP_SEAM* seam);
void expose_seam(const CHOP_SEAM* seam);

void link_piece_outlines(CHOP_BLOB* first, const SEAM_ARRAY* seams, int32_t start, int32_t end);
void unlink_piece_outlines(CHOP_BLOB* start_blob, const SEAM_ARRAY* seams, int32_t start, int32_t end);

struct PIECE_BOX {
  TPOINT top_left;
  TPOINT bottom_right;
};
// Every piece's box in order; the array (new[]) belongs to the caller. 1, or 2.
int collect_piece_boxes(const CHOP_BLOB* first, PIECE_BOX** boxes, int32_t* count);
void union_piece_boxes(const PIECE_BOX* boxes, int32_t start, int32_t end, TPOINT* top_left, TPOINT* bottom_right);

// Classifies pieces start..end joined; the list belongs to the caller.
int classify_piece_span(void* recognizer, sdk_instance* instance, CHOP_BLOB* first, const SEAM_ARRAY* seams,
                        int32_t start, int32_t end, BLOB_CHOICE_LIST** out);
// The cell's list, classified on first use; the matrix keeps it.
int piece_span_choices(void* recognizer, sdk_instance* instance, RATINGS_MATRIX* matrix, CHOP_BLOB* first,
                       const SEAM_ARRAY* seams, int32_t start, int32_t end, BLOB_CHOICE_LIST** out);
// A matrix for a word whose groups were classified while chopping, read from
// the match table. 1, 2, or a table failure.
int build_ratings_matrix(sdk_instance* instance, const CHOP_BLOB* first, RATINGS_MATRIX** out);

#endif
