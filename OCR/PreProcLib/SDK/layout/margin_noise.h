// Noise regions along the page margins: specks, dirt and edge shadows that
// the graph grouped into regions of their own.
#ifndef ENGINE_LAYOUT_MARGIN_NOISE_H
#define ENGINE_LAYOUT_MARGIN_NOISE_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// The inner rectangle left by margins of `fraction` of the content box on
// each side, capped; a box lies in the band when it does not reach it.
bool box_in_margin_band(const BOX16& content, double fraction, double cap, const BOX16& box);

// Dissolves regions that look like noise by their blob statistics and their
// place against the margins; with `recompute` the statistics are measured
// here first. Always 1.
int remove_margin_noise_regions(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count,
                                SLINK_LIST* discard, uint8_t recompute, float unused);

#endif
