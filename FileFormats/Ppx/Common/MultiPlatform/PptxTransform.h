// Shape transforms both presentation plug-ins apply: a matrix mirrored
// about a centre, flips and rotation applied to an engine's transform, and
// the integer bounding box of points.
#ifndef VK_PPTX_TRANSFORM_H
#define VK_PPTX_TRANSFORM_H

#include <cstdint>

#include "vkdrw.h"
#include "vkmatrix.h"

int PptxView_FlipMatrix(VK_MATRIX* matrix, int32_t flipH, int32_t flipV, double centreX, double centreY);
// With a flip or a nonzero angle (degrees): the engine's transform mirrored
// about the centre and rotated about its image; 1 when applied, else 0.
int PptxView_ApplyShapeTransform(vkdrw::Engine* engine, int32_t flipH, int32_t flipV, double angle, double cx,
                                 double cy);
// The integer bounding box of count points (pairs of doubles), seeded with the first.
void PptxView_PointsBoundingBox(const double* points, int32_t count, int32_t* minX, int32_t* maxX, int32_t* minY,
                                int32_t* maxY);

#endif
