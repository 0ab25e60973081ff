// Page words (WERD of polygonal blobs) into segmentation words (CHOP_WORD,
// CHOP_BLOB, CHOP_OUTLINE, EDGE_POINT rings) and back, and the classifier's
// line record of a word's denormalisation.
#ifndef ENGINE_CHOP_CONVERSIONS_H
#define ENGINE_CHOP_CONVERSIONS_H

#include <stdint.h>

#include "ccstruct/norm_line_record.h"
#include "ccstruct/seg_records.h"
#include "ccstruct/werd.h"

class NORM_TRANSFORM;
struct OUTLINE_LIST;
struct POLY_BLOB;
struct POLY_POINT_LIST;
struct TEXT_BLOCK;
struct sdk_instance;

// The page word's segmentation mark (copies carry it) and text-ordering mark.
inline uint8_t& word_segmentation_mark(WERD* word) { return word->recursion_mark; }
inline uint8_t word_segmentation_mark(const WERD* word) { return word->recursion_mark; }
inline uint8_t word_text_order_mark(const WERD* word) { return word->control_mark; }

// The block's character-cell width and height (vertical-text blocks).
int16_t block_cell_width(const TEXT_BLOCK* block);
int16_t block_cell_height(const TEXT_BLOCK* block);

void make_norm_line_record(const NORM_TRANSFORM* transform, NORM_LINE_RECORD* out);

// 1, or 2; nothing is handed out on failure and the source is not changed.
int make_chop_word(const WERD* word, NORM_LINE_RECORD* line_record, CHOP_WORD** out);
int make_chop_blobs(const SLINK_LIST* blobs, CHOP_BLOB** out);
int make_chop_blob(const POLY_BLOB* blob, bool flatten, CHOP_BLOB** out);
int make_chop_outlines(const OUTLINE_LIST* outlines, bool flatten, CHOP_OUTLINE** out);
// The ring of one outline's points (null when fewer than two distinct
// positions) and its corners (x smallest/largest, y largest/smallest).
int make_chop_outline(const POLY_POINT_LIST* points, TPOINT* top_left, TPOINT* bottom_right, EDGE_POINT** loop);
// One blob for the classifier, turned upright in a rotated block.
int make_rotated_chop_blob(const sdk_instance* instance, const NORM_TRANSFORM* transform, const POLY_BLOB* blob,
                           bool flatten, CHOP_BLOB** out);
// The page word of a segmentation word's blobs (null when none results);
// x_scale and y_scale go to each new polygonal blob. 1 or the failure.
int make_word_from_chop_word(CHOP_WORD* word, const WERD* source, WERD** out, float x_scale, float y_scale);

// A segmentation blob as a polygonal blob: null when no outline closes.
int chop_blob_to_poly_blob(const CHOP_BLOB* blob, POLY_BLOB** out, float x_scale, float y_scale);

// A segmentation word is freed with delete_word (ccstruct/chop_blob.h): its
// text, blobs, outlines and points, not its line record.

#endif
