// A box turned by a unit vector and held inside the page (the deskewed box
// of a node).
#ifndef ENGINE_LAYOUT_BOX_ROTATION_H
#define ENGINE_LAYOUT_BOX_ROTATION_H

#include "ccstruct/geometry.h"

void rotate_box_in_page(BOX16* box, const float vector[2], int width, int height);

#endif
