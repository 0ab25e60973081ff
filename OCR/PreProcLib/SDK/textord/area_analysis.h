// Area analysis for automatic zoning: the page's text blocks, areas taken
// out of the text and pictures become layout result records in page pixels,
// text records get a kind (small print near the top or bottom, prominent
// text), and the records are sorted into bands from left to right.
#ifndef ENGINE_AREA_ANALYSIS_H
#define ENGINE_AREA_ANALYSIS_H

#include "layout/layout_result.h"
#include "textord/page_segmentation.h"

struct BITMAP_IMAGE;

// The area result is emptied first; on success it holds records the caller
// releases (free_layout_result each, free the array). 1, 2 out of memory,
// 4 rejected page, -13 bad arguments, or the block layout's failing status;
// on failure the block list and the area result are empty.
int AnalysePageLayout(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                      TEXT_BLOCK_LIST* blocks, AREA_RESULT* result);
int AnalysePageLayoutEntry(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                           TEXT_BLOCK_LIST* blocks, AREA_RESULT* result);

// Kinds of the text records (area and picture records are skipped) from
// their stroke widths against the blob-weighted mean and their place.
void assign_text_kinds(LAYOUT_RESULT** records, int32_t count);
// Sorts the records into bands (a band: a record and the ones after it that
// start above its bottom), each band by left.
void sort_area_bands(LAYOUT_RESULT** records, int32_t count);

#endif
