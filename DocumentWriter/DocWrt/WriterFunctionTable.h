// The table of 23 writer operations through which the engine reaches every
// format writer. The slot order is fixed; a format fills the slots it supports.
#ifndef VK_DOCWRT_WRITERFUNCTIONTABLE_H
#define VK_DOCWRT_WRITERFUNCTIONTABLE_H

#include "vkdocwrt.h"

struct DocWriterSettings;

// What BeginPage receives for a page the engine knows in pixels: the public
// record, whose size field then holds sizeof(DocWriterPageSize), followed by
// the page size in points before rounding to whole points. Writers that
// keep fractions of a point (PDF) read it so a picture page is exactly its
// picture's size.
struct DocWriterPageSize {
  DOCWRTPAGEPROP prop;
  double widthPoints;
  double heightPoints;
};

struct DocWriterFunctionTable {
  int (*pWriterBeginDocument)(void** writerData, const char* fileNameUtf8, int reserved, DocWriterSettings* settings);
  int (*pWriterEndDocument)(void* writerData, int documentOpen);
  int (*pWriterFreeDocument)(void* writerData);
  int (*pWriterBeginPage)(void* writerData, DOCWRTPAGEPROP* properties, int xResolution, int yResolution);
  int (*pWriterReady)(void* writerData);
  int (*pWriterPolyline)(void* writerData, const VK_POINT* points, int count, const LOGPEN* pen);
  int (*pWriterPolygon)(void* writerData, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush,
                        void* reserved);
  int (*pWriterVertex)(void* writerData, const VK_POINT* point, uint32_t color);
  int (*pWriterLine)(void* writerData, const VK_POINT* start, const VK_POINT* end, const LOGPEN* pen);
  int (*pWriterArc)(void* writerData, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, double startAngle,
                    double sweepAngle);
  int (*pWriterEllipse)(void* writerData, const VK_POINT* centre, uint32_t xRadius, uint32_t yRadius,
                        const LOGPEN* pen, const LOGBRUSH* brush);
  int (*pWriterRectangle)(void* writerData, const VK_POINT* topLeft, const VK_POINT* bottomRight, const LOGPEN* pen,
                          const LOGBRUSH* brush);
  int (*pWriterPie)(void* writerData, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen,
                    const LOGBRUSH* brush, double startAngle, double sweepAngle);
  int (*pWriterText)(void* writerData, const wchar_t* text, LOGFONT* font, const char* reserved, LOGPEN* pen,
                     LOGBRUSH* brush, double* advances, double x, double y, double width, double maxGap,
                     double extent, double yScale, int alignment, int pdfA, int flags);
  int (*pWriterBitmap)(void* writerData, const VK_RECT* destination, BITMAPHANDLE* bitmap, float rotation);
  int (*pWriterClipPath)(void* writerData, int collect);
  int (*pWriterSaveState)(void* writerData, int save);
  int (*pWriterHyperlink)(void* writerData, const wchar_t* text, const char* target, LOGFONT* font, LOGPEN* pen,
                          LOGBRUSH* brush, double x, double y, double width, double extent);
  int (*pWriterPolydraw)(void* writerData, const VK_POINT* points, const uint8_t* types, int count,
                         const LOGPEN* pen, const LOGBRUSH* brush);
  int (*pWriterOpacity)(void* writerData, int percent);
  int (*pWriterPageFlag)(void* writerData, int on);
  int (*pWriterSetStatusCallback)(void* writerData, STATUSCALLBACK callback, void* userData);
  int (*pWriterAnnotations)(void* writerData, void* annotations);
};
static_assert(sizeof(DocWriterFunctionTable) == 23 * sizeof(void*), "23 writer slots");

// Rows supplied by the format writers built into the library (null when a
// writer has none yet).
const DocWriterFunctionTable* PdfWriterRow();
const DocWriterFunctionTable* DocxWriterRow();
const DocWriterFunctionTable* HtmlWriterRow();  // HTML, EPUB and MOBI
const DocWriterFunctionTable* TxtWriterRow();
const DocWriterFunctionTable* AltoWriterRow();
const DocWriterFunctionTable* RtfWriterRow();
const DocWriterFunctionTable* XlsWriterRow();

using DocWriterFunction = void (*)();

// Slot k of format's row, or null when the format does not supply it.
DocWriterFunction DocWriter_GetWriterFunction(int format, int slot);
void DocWriter_FillFunctionTable(int format, DocWriterFunctionTable* table);
// Puts a row in place of a format's built-in one (null restores it); writers
// opened afterwards use it. For hosts of a writer outside the table and tests.
void DocWriter_SetWriterRow(int format, const DocWriterFunctionTable* row);

#endif
