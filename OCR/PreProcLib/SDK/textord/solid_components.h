// Clearing components from the page image for page analysis: large rejected
// blobs and long outlines whose box is mostly ink are painted white and
// reported; the tiny blobs of small_blobs can be painted out too. Blob
// height y lies on image row (image height - analysis top - analysis
// bottom + y).
#ifndef ENGINE_SOLID_COMPONENTS_H
#define ENGINE_SOLID_COMPONENTS_H

#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/pixel_line.h"
#include "cutil/generic_vector.h"
#include "textord/textord_instance.h"

struct sdk_instance;

// Share of the box that ink must cover for a component to count as solid.
constexpr double kSolidInkFraction = 0.5;

int collect_solid_components(sdk_instance* instance, BOX16 analysis_box, int32_t min_size,
                             GenericVector<ENGINE_RECT>* rects);
int clear_solid_rejected_blobs(sdk_instance* instance, BOX16 analysis_box, int32_t min_size,
                               GenericVector<ENGINE_RECT>* rects);
int clear_solid_long_outlines(sdk_instance* instance, BOX16 analysis_box, int32_t min_size,
                              GenericVector<ENGINE_RECT>* rects);
int clear_blob_if_solid(sdk_instance* instance, BOX16 analysis_box, const C_BLOB* blob, bool* cleared);
int clear_long_outline_if_solid(sdk_instance* instance, BOX16 analysis_box, const LONG_CHAIN_OUTLINE* outline,
                                bool* cleared);
int erase_blob_from_page(sdk_instance* instance, BOX16 analysis_box, const C_BLOB* blob);
// Every blob of small_blobs in order; stops at the first failure.
int erase_small_blobs(sdk_instance* instance, BOX16 analysis_box);

// The blob and long-outline side of it. rows[i] holds image pixels box.left
// onwards of height box.bottom + i. Solid: ink covers at least
// kSolidInkFraction of the box; no sub-rectangles are listed.
bool find_solid_parts(const C_BLOB* blob, const PIXEL_LINE* rows, BOX16 box, uint8_t white, BOX16** parts,
                      int32_t* part_count);
bool find_solid_parts(const LONG_CHAIN_OUTLINE* outline, const PIXEL_LINE* rows, BOX16 box, uint8_t white,
                      BOX16** parts, int32_t* part_count);
// Inverts the pixels enclosed by the outlines (even-odd, so holes stay and
// what lies in them flips again); row_width is the buffers' pixel width.
int invert_interior(const C_BLOB* blob, PIXEL_LINE* rows, BOX16 box, int32_t row_width, uint8_t white);
int invert_interior_in_rect(const C_BLOB* blob, PIXEL_LINE* rows, BOX16 box, int32_t row_width, uint8_t white,
                            BOX16 rect);
int invert_interior(const LONG_CHAIN_OUTLINE* outline, PIXEL_LINE* rows, BOX16 box, int32_t row_width,
                    uint8_t white);
int invert_interior_in_rect(const LONG_CHAIN_OUTLINE* outline, PIXEL_LINE* rows, BOX16 box, int32_t row_width,
                            uint8_t white, BOX16 rect);

#endif
