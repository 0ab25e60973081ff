// Drawing objects (\shp): properties resolved into typed values, the box a
// shape takes on its page, and its drawing in z-order behind or in front of
// the text of its anchor paragraph.
#ifndef VK_RTF_RTFSHAPES_H
#define VK_RTF_RTFSHAPES_H

#include <cstdint>

namespace vkdrw {
class Engine;
class Brush;
class Pen;
}  // namespace vkdrw

struct RtfDocument;
struct RtfLayoutContext;
struct RtfPageRenderContext;
struct RtfParagraph;
struct RtfPicture;
struct RtfShape;
struct RtfShapePropEntry;

struct RtfShapeElement {
  int32_t a, b;  // x and y for elements of 8 bytes
};

// An array value: elementSize;count;element;... The array owns its elements.
struct RtfShapeArray {
  int32_t elementSize;
  int32_t count;
  RtfShapeElement* elements;
};

// The resolved properties the drawing uses (lengths in pixels at the
// resolution they were resolved for).
struct RtfShapeValues {
  int32_t posh, posrelh, posv, posrelv;
  int32_t pctHoriz, pctVert, sizerelh, sizerelv;
  int32_t rotation;  // whole degrees
  int32_t fFlipH, fFlipV;
  int32_t shapeType;
  double dxWrapDistLeft, dxWrapDistRight, dyWrapDistTop, dyWrapDistBottom;
  int32_t fBehindDocument;
  double dxTextLeft, dxTextRight, dyTextTop, dyTextBottom;
  int32_t fFitShapeToText;
  int32_t geoLeft, geoTop, geoRight, geoBottom;
  RtfShapeArray pVerticies, pSegmentInfo, lineDashStyle;
  int32_t adjust[10];
  int32_t fillType;
  uint32_t fillColor;  // 0xAABBGGRR
  int32_t fFilled, fLine;
  uint32_t lineColor;
  int32_t lineType, lineDashing;
  double lineWidth;
  double groupLeft, groupTop, groupRight, groupBottom;
  double relLeft, relTop, relRight, relBottom;
  double dxHeightHR, dxWidthHR;
  int32_t fHorizRule, fStandardHR;
  RtfPicture* pib;  // the picture of a picture frame (not owned)
};

struct RtfShapeBox {
  double x, y, width, height;
  int32_t flipH, flipV;
};

int RtfDrawing_ParseShapeArray(const char* text, RtfShapeArray* array);
void RtfShapeArray_Free(RtfShapeArray* array);
void RtfShapeValues_SetDefaults(RtfShapeValues* values, double resolution);
void RtfShapeValues_Free(RtfShapeValues* values);
// Applies the entries in order over the defaults already set; 1 or the
// status of an array that could not be made.
int RtfDrawing_SetShapeProperty(const RtfShapePropEntry* entries, int32_t count, RtfShapeValues* values,
                                double resolution);
// Defaults, the header's references, then the shape's entries.
int RtfDrawing_ResolveShape(const RtfShape* shape, RtfShapeValues* values, double resolution);
// A child's rel* from the group's space into the group's box of width x height.
int RtfDrawing_MapGroupChild(const RtfShapeValues& group, double width, double height, RtfShapeValues* child);
int RtfDrawing_DrawCustomGeometry(vkdrw::Engine* engine, const RtfShapeValues& values, vkdrw::Brush* brush,
                                  vkdrw::Pen* pen, double x, double y, double width, double height);
int RtfDrawing_DrawShapeGeometry(const RtfPageRenderContext* context, const RtfShapeValues& values, double x,
                                 double y, double width, double height);
// The shape's box on the page (page pixels of the render context).
int RtfDrawing_PlaceOnPage(const RtfPageRenderContext* context, const RtfShape* shape, const RtfShapeValues& values,
                           double paragraphTop, double columnX, double columnWidth, RtfShapeBox* box);
// The shapes anchored in the paragraph whose behind-text flag is behindText.
int RtfDrawing_DrawParagraphShapes(RtfDocument* document, RtfPageRenderContext* context, const RtfParagraph* paragraph,
                                   double paragraphTop, double columnX, double columnWidth, int32_t behindText);

// Lays out the text boxes of a shape and of its children at their widths
// (page calculation; the anchor paragraph's measure is left as it was).
int RtfDrawing_LayoutShapeText(RtfDocument* document, RtfLayoutContext* context, RtfShape* shape, int32_t depth);

// The rectangle that text of the current page avoids for a shape wrapped
// around (\shpwr2, 4) or above and below (\shpwr1); a page that already
// placed text there is laid out again once.
int RtfDrawing_PlaceShapeWrap(RtfLayoutContext* context, const RtfShape* shape, int32_t runIndex);

#endif
