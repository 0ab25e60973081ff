// Best-first search over the segmentations of a chopped word: which runs of
// consecutive pieces make the characters. States are bit sets of joints;
// each state's character lists come from the ratings matrix, the dictionary
// reads them, and the search ends when the stopper accepts the best reading
// or the instance's state budget is spent. Afterwards the pieces are merged
// for good into the characters of the chosen state.
#ifndef ENGINE_BESTFIRST_H
#define ENGINE_BESTFIRST_H

#include <stdint.h>

#include "dict/dictionary.h"
#include "dict/seg_state.h"
#include "wordrec/piece_join.h"

struct HEAP;
struct WORD_CHOICE;

// Widths and gaps of a row of items: count c, then width, gap, width, ...,
// width (2c values after the count). Made with new[].
int make_piece_widths(const CHOP_BLOB* first, int32_t** out);  // 1, or 2

// Rating, certainty, span width and gap after one character of the state
// being evaluated.
struct CHAR_SPAN_RECORD {
  float rating = 0.0f;
  float certainty = 0.0f;
  int32_t unused = 0;
  int32_t span_width = 0;
  int32_t gap_after = 0;
};

struct SEGMENT_CONTEXT {
  RATINGS_MATRIX* ratings = nullptr;
  CHOP_BLOB* pieces = nullptr;
  const SEAM_ARRAY* seams = nullptr;
  int32_t* chunk_widths = nullptr;
  int32_t* best_widths = nullptr;
  int16_t* piece_weights = nullptr;
  int16_t wide_char_width = 0;
  int16_t wide_char_count = 0;
  // Cells whose choices were already scaled up by a width or rating rule:
  // one byte per matrix cell, so a rule scales a cell once per word.
  uint8_t* scaled_cells = nullptr;
  CHAR_SPAN_RECORD spans[MAX_NUM_CHUNKS];
  int32_t span_count = 0;
};

struct SEARCH_RECORD {
  HEAP* open_queue = nullptr;
  uint32_t* closed_states = nullptr;
  SegmentationState* this_state = nullptr;
  SegmentationState* first_state = nullptr;
  SegmentationState* best_state = nullptr;
  SegmentationState* guided_state = nullptr;
  int32_t joint_count = 0;
  int32_t states_evaluated = 0;
  int32_t states_before_best = 0;
  WORD_CHOICE* best_choice = nullptr;
  WORD_CHOICE* raw_choice = nullptr;
};

// The word matcher's classifier and dictionary for the search.
struct SEARCH_DEPS {
  void* recognizer = nullptr;  // handed to the classification hook
  Dictionary* dict = nullptr;
};

// The search entry: builds the context from the match table and the pieces,
// searches from *state and leaves the best state in it. On success the
// matrix goes to the caller; on failure it is freed. 1, 2, or a failure.
int search_word_segmentation(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first,
                             const SEAM_ARRAY* seams, SegmentationState* state, WORD_CHOICE* best,
                             WORD_CHOICE* raw, int16_t* ambiguity, RATINGS_MATRIX** matrix_out);
int search_segmentations(const SEARCH_DEPS& deps, sdk_instance* instance, SEGMENT_CONTEXT* context,
                         WORD_CHOICE* best, WORD_CHOICE* raw, SegmentationState* state, int16_t* ambiguity);

// Priority of a state (lower first): width cost x 1000 + rating per weight.
float state_priority(const SEGMENT_CONTEXT* context, const SegmentationState* state, int32_t joints);

// Merges the pieces into the characters of the state and hands out one
// choice list per character (the old vector is freed). 1, 2, or a failure.
int rebuild_word_from_state(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first,
                            const SEAM_ARRAY* seams, const SegmentationState* state,
                            BLOB_CHOICE_LIST_VECTOR* old_vector, bool always_rebuild, const WORD_CHOICE* best,
                            RATINGS_MATRIX* matrix, BLOB_CHOICE_LIST_VECTOR** out);
// The choices of pieces start..end as one character, merging them for good.
int merge_span_and_classify(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first,
                            const SEAM_ARRAY* seams, int32_t start, int32_t end, RATINGS_MATRIX* matrix,
                            BLOB_CHOICE_LIST_VECTOR* old_vector, BLOB_CHOICE_LIST** out);

#endif
