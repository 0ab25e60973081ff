// Blob and gap measures that word spacing rests on: narrow, wide and
// punctuation-like blobs, the reduced box that measures gaps within the
// x-height band, the next gap of a row, big gaps left out of statistics.
#ifndef ENGINE_SPACING_MEASURES_H
#define ENGINE_SPACING_MEASURES_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;
struct GAP_MAP;
class HISTOGRAM;

bool is_narrow_blob(const sdk_instance* instance, const TO_ROW* row, BOX16 box);
bool is_wide_blob(const sdk_instance* instance, const TO_ROW* row, BOX16 box);
bool is_punctuation_like_blob(const TO_ROW* row, BOX16 box);

// The blob's horizontal extent between its baseline and x-height line, with
// the box's bottom and top; empty when the blob has nothing in either band.
// left_above_xheight: where the blob starts above 1.1 x-heights, or 32767.
BOX16 reduced_blob_box(const TO_ROW* row, const BLOBNBOX* box, int16_t* left_above_xheight);

// The reduced box of the current blob box united with the joined ones after
// it (the full box when the reduced one is unfit); kept in the first box.
// Leaves the iterator on the next unjoined blob box with a blob.
BOX16 next_reduced_box(const TO_ROW* row, BLOBNBOX_IT* it);

// The gap after the current blob box, full and reduced; 32767 both at the
// row's last box. The iterator does not move.
void peek_next_gap(const TO_ROW* row, const BLOBNBOX_IT& it, BOX16* next_box, int16_t* next_gap,
                   int16_t* next_reduced_gap);

bool is_ignorable_big_gap(const sdk_instance* instance, const TO_ROW* row, const GAP_MAP* map, int16_t left,
                          int16_t right);

// Mean gap between the consecutive blobs of a word; 0 under two blobs.
float mean_blob_spacing(const WERD* word);

// Counts of the values 0 .. limit - 1 (clamped buckets read at the ends).
int32_t count_gaps_under(const HISTOGRAM* histogram, int32_t limit);

#endif
