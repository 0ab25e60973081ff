// Pictures of a DOCX package: the format from the first bytes, and decoding
// through the host's load-from-memory function.
#ifndef VK_DOCX_IMAGE_H
#define VK_DOCX_IMAGE_H

#include <cstdint>

#include "DocxStructs.h"

// A kernel file-format code: 2 GIF89a, 6 BMP, 75 PNG, 10 JPEG, 116 EMF,
// 15 placeable WMF, 0 none recognised. Reads nothing past length.
int32_t Docx_DetectImageFormat(const uint8_t* bytes, uint32_t length);

// 1 loaded (or a metafile left to the drawing code), 0 no bitmap came back,
// else the loader's failure.
int Docx_LoadImageFromMemory(const uint8_t* bytes, uint32_t length, DocxImageSource* source,
                             LoadFromMemoryFunction loader);

void Docx_FreeImageSource(DocxImageSource* source);

#endif
