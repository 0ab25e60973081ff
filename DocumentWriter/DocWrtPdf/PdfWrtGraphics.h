// Page-content operators: graphics state, line settings, matrices, named
// opacity states, colours, paths and the composite plot shapes.
#ifndef VK_DOCWRTPDF_PDFWRTGRAPHICS_H
#define VK_DOCWRTPDF_PDFWRTGRAPHICS_H

#include <cstdint>

struct PDFWRTDoc;

// Calls must pair with pdfwrt_restore, which brings back matrix, colours, line settings and
// clipping together.
int pdfwrt_save(PDFWRTDoc* doc);
int pdfwrt_restore(PDFWRTDoc* doc);
int pdfwrt_setLineWidth(PDFWRTDoc* doc, float width);
int pdfwrt_setDash(PDFWRTDoc* doc, const char* dash);
int pdfwrt_setSolidLine(PDFWRTDoc* doc);
int pdfwrt_setLineJoin(PDFWRTDoc* doc, int join);
int pdfwrt_setLineCap(PDFWRTDoc* doc, int cap);
int pdfwrt_setMiterLimit(PDFWRTDoc* doc, float limit);
int pdfwrt_setFlatness(PDFWRTDoc* doc, int flatness);
// Matrix calls add up, and the latest acts first on the coordinates that follow. After a translate
// by (10, 0) and a scale by (2, 2), the point (1, 1) lands at (12, 2).
int pdfwrt_concat(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f);
int pdfwrt_translate(PDFWRTDoc* doc, float x, float y);
int pdfwrt_scale(PDFWRTDoc* doc, float sx, float sy);
int pdfwrt_rotate(PDFWRTDoc* doc, float degrees);
// Registry index of (blend mode, alphas), -1 when it cannot be stored.
int pdfwrt_addExtGState(PDFWRTDoc* doc, const char* blendMode, float strokeAlpha, float fillAlpha);
// The index comes from pdfwrt_addExtGState; test that result for -1 before passing it on.
int pdfwrt_setExtGState(PDFWRTDoc* doc, int index);
int pdfwrt_setGrayFill(PDFWRTDoc* doc, float gray);
int pdfwrt_setGrayStroke(PDFWRTDoc* doc, float gray);
int pdfwrt_setGray(PDFWRTDoc* doc, float gray);
// Colour components run from 0 to 1, not from 0 to 255.
int pdfwrt_setRGBColorFill(PDFWRTDoc* doc, float r, float g, float b);
int pdfwrt_setRGBColorStroke(PDFWRTDoc* doc, float r, float g, float b);
int pdfwrt_setRGBColor(PDFWRTDoc* doc, float r, float g, float b);
int pdfwrt_setCMYKColorFill(PDFWRTDoc* doc, float c, float m, float y, float k);
int pdfwrt_setCMYKColorStroke(PDFWRTDoc* doc, float c, float m, float y, float k);
int pdfwrt_setCMYKColor(PDFWRTDoc* doc, float c, float m, float y, float k);
int pdfwrt_moveto(PDFWRTDoc* doc, float x, float y);
int pdfwrt_rmoveto(PDFWRTDoc* doc, float dx, float dy);
int pdfwrt_lineto(PDFWRTDoc* doc, float x, float y);
int pdfwrt_rlineto(PDFWRTDoc* doc, float dx, float dy);
int pdfwrt_curveto(PDFWRTDoc* doc, float x1, float y1, float x2, float y2, float x3, float y3);
int pdfwrt_rect(PDFWRTDoc* doc, float x, float y, float width, float height);
int pdfwrt_closepath(PDFWRTDoc* doc);
int pdfwrt_markerCircle(PDFWRTDoc* doc, float x, float y, float r);
int pdfwrt_rotatedRect(PDFWRTDoc* doc, float x, float y, float width, float height, float angle);
int pdfwrt_stroke(PDFWRTDoc* doc);
int pdfwrt_fill(PDFWRTDoc* doc);
int pdfwrt_eofill(PDFWRTDoc* doc);
int pdfwrt_fillStroke(PDFWRTDoc* doc);
int pdfwrt_eofillStroke(PDFWRTDoc* doc);
// Clipping takes effect only with the next painting operator; follow it with pdfwrt_endpath to
// clip without drawing.
int pdfwrt_clip(PDFWRTDoc* doc);
int pdfwrt_eoclip(PDFWRTDoc* doc);
int pdfwrt_endpath(PDFWRTDoc* doc);
// Shapes by kind: 0 circle, 1 triangle up, 2 diamond, 3 square, 4 star, 5 pentagon, 6 triangle
// down, 7 bow tie, 8 hourglass, 9 asterisk, 10 ring with four ticks.
int pdfwrt_drawMarker(PDFWRTDoc* doc, int kind, float x, float y, float size);
// The tip points right for direction 0, down for 1, left for 2 and up for 3, with y growing
// upwards.
int pdfwrt_drawArrowHead(PDFWRTDoc* doc, int direction, float x, float y, float size);
int pdfwrt_drawErrorBar(PDFWRTDoc* doc, float x, float y1, float y2, float capWidth);
int pdfwrt_drawRangeBar(PDFWRTDoc* doc, float x, float y1, float y2, float y3, float tick);

// Factor from degrees to radians: 90 gives about 1.5708.
constexpr double kPdfDegreesToRadians = 3.141592654 / 180.0;

#endif
