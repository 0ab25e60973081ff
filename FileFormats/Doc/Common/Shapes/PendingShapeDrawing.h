// The WordArt drawing that inline pictures call (DocShapeWordArt.cpp): the
// character box filled with the text, as DocShapes_DrawWordArt of
// DocShapeDrawing.h does for shapes.
#ifndef VK_DOC_PENDING_SHAPE_DRAWING_H
#define VK_DOC_PENDING_SHAPE_DRAWING_H

#include <cstdint>

struct DocPageContext;

// Draws UTF-16 text in the box (x1, y1, x2, y2), turned by rotation degrees, filled with the colour.
int32_t DocShapes_DrawWordArt(DocPageContext* page, double x1, double y1, double x2, double y2, double rotation,
                              const uint16_t* text, int32_t length, int32_t fillColor);

#endif
