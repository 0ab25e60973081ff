// The drawing slots of the PDF writer row.
#ifndef VK_DOCWRTPDF_PDFWRITERDRAW_H
#define VK_DOCWRTPDF_PDFWRITERDRAW_H

#include <cstdint>

#include "vkdocwrt.h"

// These calls take page pixels with y counting downward and draw on the current page of the writer
// record passed as the first argument. A null record is an error, while a shape call on a record
// that cannot draw succeeds without output. A null pen draws solid black, and a null brush means
// no fill.
int PdfWriter_Polyline(void* record, const VK_POINT* points, int count, const LOGPEN* pen);
int PdfWriter_Polygon(void* record, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush,
                      void* reserved);
int PdfWriter_Vertex(void* record, const VK_POINT* point, uint32_t color);
int PdfWriter_Line(void* record, const VK_POINT* start, const VK_POINT* end, const LOGPEN* pen);
int PdfWriter_Arc(void* record, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, double start,
                  double sweep);
int PdfWriter_Ellipse(void* record, const VK_POINT* centre, uint32_t xRadius, uint32_t yRadius, const LOGPEN* pen,
                      const LOGBRUSH* brush);
int PdfWriter_Rectangle(void* record, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen,
                        const LOGBRUSH* brush);
// Start and sweep are in radians, counted counterclockwise on the page.
int PdfWriter_Pie(void* record, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, const LOGBRUSH* brush,
                  double start, double sweep);
int PdfWriter_Polydraw(void* record, const VK_POINT* points, const uint8_t* types, int count, const LOGPEN* pen,
                       const LOGBRUSH* brush);
// Nonzero starts gathering the clip shapes, zero applies them.
int PdfWriter_ClipPath(void* record, int on);
int PdfWriter_SaveRestoreState(void* record, int save);
int PdfWriter_SetOpacity(void* record, int percent);

#endif
