// Circular arcs and circles as cubic Bezier curves.
#ifndef VK_DOCWRTPDF_PDFWRTARCS_H
#define VK_DOCWRTPDF_PDFWRTARCS_H

struct PDFWRTDoc;

float pdfwrt_rotatePoint(float* outX, float* outY, float x, float y, float angle);
// Both middle and halfSweep are in degrees; mode picks how the first point is reached.
int pdfwrt_arcSegment(PDFWRTDoc* doc, int mode, float direction, float cx, float cy, float r, float middle,
                      float halfSweep);
// Runs from start to end in degrees, backwards when end is smaller.
int pdfwrt_arc(PDFWRTDoc* doc, int newSubpath, float cx, float cy, float r, float start, float end);
int pdfwrt_circle(PDFWRTDoc* doc, float cx, float cy, float r);

#endif
