// Text layout shared by the text kind, point lists and text sizing.
#pragma once

#include "VecInternal.h"

// The glyph outlines of a text as a point list (plus the two corners of its
// extent, both move-to points). `normalise` lays out at height 100 and
// scales back. Left and top of the extent are given when asked.
int VecTextOutline(VecPolyPoint* list, const VecTextObject* text, double* left, double* top, int normalise);
// Outline mode: the text's own flag or the drawing's text display option.
inline bool VecTextOutlineMode(const VecDrawing* d, uint32_t flags) {
  return (flags & 0x20) || d->displayOptions[0] == 1;
}
// The outline a stored text keeps, or null.
VecPolyPoint* VecTextCachedOutline(const VecStoredObject* rec);
// The outline a stored conic keeps, or null.
VecPolyPoint* VecConicCachedOutline(const VecStoredObject* rec);
