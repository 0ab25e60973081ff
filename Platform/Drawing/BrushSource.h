// Brushes as Cairo sources, shared by shapes and text.
#ifndef VKDRW_BRUSHSOURCE_H
#define VKDRW_BRUSHSOURCE_H

#include "Affine.h"
#include "vkdrw.h"

typedef struct _cairo cairo_t;

namespace vkdrw {

// The colour of a brush that paints one colour; false for patterns.
bool SolidColor(Brush* brush, Color& out);
// A brush that paints nothing (alpha 0 everywhere, or none).
bool IsHollowBrush(Brush* brush);
// World-space brushes (gradients) follow `base`; hatches are device
// patterns aligned to the bitmap origin, whatever tile is drawn.
void SetBrushSource(cairo_t* cr, Brush* brush, const Affine& base, int32_t tileX, int32_t tileY);

}  // namespace vkdrw

#endif
