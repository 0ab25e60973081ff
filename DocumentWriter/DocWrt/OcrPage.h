// Writing one recognised page into a writer: the image passes under and over
// the text and the text pass.
#ifndef VK_DOCWRT_OCRPAGE_H
#define VK_DOCWRT_OCRPAGE_H

#include "vkdocwrt.h"

namespace vkdrw {
class Engine;
}

int OcrWritePage(DocWriterContext* writer, const char* fileName, LdPageRecord* page, BITMAPHANDLE* image,
                 int imageOverText, int writeImages, int framedText, int format, const DOCWRTOCREXTRA* extra);
// Pictures, table outlines and cell borders under (pass 0) or over (pass 1)
// the text, to the writer or into an SVG engine.
int OcrWriteImagePass(DocWriterContext* writer, vkdrw::Engine* engine, LdPageRecord* page, BITMAPHANDLE* image,
                      double xScale, double yScale, int format, int pass);
// The text pass: runs of recognised characters handed to V_DocWriterAddText.
void OcrWriteText(DocWriterContext* writer, vkdrw::Engine* engine, LdPageRecord* page, BITMAPHANDLE* image,
                  int imageOverText, int format, double xScale, double yScale, int framedText,
                  const DOCWRTOCREXTRA* extra);
void OcrDrawBorderLine(DocWriterContext* writer, vkdrw::Engine* engine, int width, int style, uint32_t colour,
                       int x1, int y1, int x2, int y2, int vertical, int format);

#endif
