// Whether a region of horizontal text stands upright or upside down, from
// the line-up of its glyphs' top and bottom edges and the side of their
// single holes; and three small block operations beside it.
#ifndef ENGINE_LAYOUT_FLIP_ESTIMATE_H
#define ENGINE_LAYOUT_FLIP_ESTIMATE_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "layout/layout_records.h"

struct sdk_instance;

// Angle 0 or 180 with a confidence 0..100 (-1 when no node qualifies);
// spare is 0. Nothing is written for a vertical region. Every node of the
// region is left without a line. 1, 2 out of memory, or the edge line-up's
// failing status (the confidence is then not written).
int estimate_flip_direction(sdk_instance* instance, LAYOUT_REGION* region, float* angle, float* spare,
                            int32_t* confidence);
// Single holes above (Ha) and below (Hb) their blob's centre: 1 when
// Ha < Hb, 0 when Ha > Hb, -1 when equal (and for a vertical region).
int vote_hole_level(sdk_instance* instance, const LAYOUT_REGION* region, int32_t* above, int32_t* below);
// Two corners turned by (cs, sn); the opposite sense of rotate_box_in_page.
BOX16* rotate_box(BOX16* out, const BOX16* in, const float vector[2]);
// Ascending order of records by the 16-bit value they start with.
int compare_first_int16(const void* a, const void* b);
// Every blob of the block goes to the band (by ascending bottom) holding its
// vertical centre; count >= 1.
void distribute_block_to_bands(TEXT_BLOCK* source, TO_TEXT_BLOCK* source_bip, TEXT_BLOCK** bands,
                               TO_TEXT_BLOCK** band_bips, int32_t count);

#endif
