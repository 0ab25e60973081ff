// The recognised text of pages as XML: page, zones, paragraphs, lines,
// words and, on request, characters with their font details.
#ifndef VKOCR_OCRPAGEXML_H
#define VKOCR_OCRPAGEXML_H

#include <cstdint>
#include <string>

#include "vkocr.h"

namespace vkocr {

class OcrPage;

enum { kPageXmlCharacters = 0x1, kPageXmlFontDetails = 0x2 };

int32_t OcrPageXml_Write(OcrPage* page, const char* fileName, uint32_t pageNumber, const OcrXmlWriteOptions* options,
                         uint32_t flags);

// UTF-8 of wide text; code points that are not characters become U+FFFD.
void OcrText_AppendUtf8(std::string& out, const wchar_t* text, size_t length);

}  // namespace vkocr

#endif
