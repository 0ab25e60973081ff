// Paragraph shading cut round the wrap areas of floating objects: a kernel
// region of the shading box less the areas beside its lines, filled as one
// path so that the shading stands round a picture, not under it.
#ifndef VK_DOCX_SHADING_H
#define VK_DOCX_SHADING_H

#include <cstdint>

#include "vkdrw.h"
#include "vkregion.h"

struct DocxDocument;
struct DocxParaProps;

// Page pixels; right and bottom exclusive.
struct DocxShadingRect {
  double left, top, right, bottom;
};

// One drawn line of the paragraph: its height under the line rule and the
// room it was moved down by (counted above it when moved is 1).
struct DocxShadingLine {
  double height;
  double extra;
  int32_t moved;
};

// The paragraph's lines: count of them from lines, the first at page y top.
struct DocxShadingLines {
  const DocxShadingLine* lines;
  int32_t count;
  double top;
};

// 1 when the shading box (page y top, height) of the paragraph being drawn
// meets a wrap area of the page: the paragraph flows round floating objects
// and its layout asks for the shading to be filled as a region.
int32_t DocxShading_WantsRegion(const DocxDocument* document, double top, double height);

// Walks the lines from y (each its extra room when moved, then its height):
// a line straddling the rectangle's top moves the top up to the line's
// start, one straddling its bottom moves the bottom down to the line's end
// and ends the walk.
void DocxParser_SnapRectToLines(const DocxShadingLines& lines, DocxShadingRect* rect, double y);

// The region of the box with every wrap area meeting it vertically cut out
// (snapped to the lines, kept inside the box). 1 and *out (DocxRegion_Free),
// -1 without memory, -13 for bad arguments.
int DocxParser_BuildShadingRegion(const DocxDocument* document, const DocxShadingRect& box,
                                  const DocxShadingLines& lines, HVKRGN* out);

// The region's segments (its band rectangles, top to bottom, left to right)
// as closed figures of four lines: points (left, top), (right, top),
// (right, bottom), (left, bottom) typed 6, 2, 2, 3. 1 with the arrays
// (V_LocalFree; null for an empty region), -1 without memory, -13 for bad
// arguments.
int DocxRegion_ToPath(HVKRGN region, vkdrw::PointD** points, uint8_t** types, int32_t* count);

void DocxRegion_Free(HVKRGN region);

// Fills the paragraph's shading over the box {x, y, width, height} as the
// region of DocxParser_BuildShadingRegion, in a solid brush of colour on the
// page engine. The engine's status, -1 without memory.
int DocxParser_FillShadingRegion(DocxDocument* document, const DocxParaProps* para, uint32_t colour, double x,
                                 double y, double width, double height);

#endif
