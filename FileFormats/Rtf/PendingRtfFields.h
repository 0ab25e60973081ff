// Field and picture helpers that the document-core output calls; they are
// built elsewhere. Declared weak: until they land, the output leaves out
// the field or picture that needs them.
#ifndef VK_RTF_PENDINGRTFFIELDS_H
#define VK_RTF_PENDINGRTFFIELDS_H

#include <cstdint>

#include "vkkrn_io.h"

struct RtfPicture;

// 1 when the instruction's first word is `name`; 0 for an absent instruction.
__attribute__((weak)) int RtfFields_IsFieldKindChecked(const char* instruction, const char* name);
// SYMBOL instruction: character code, font name (in out, 32 bytes) and size
// in points (in out); 0 when an out argument is absent.
__attribute__((weak)) int RtfFields_ParseSymbolChecked(const char* instruction, int32_t length, int32_t* code,
                                                       char* fontName, int32_t* size);
// The picture's decoded bytes in a new buffer the caller frees (RtfMem_Free).
__attribute__((weak)) int RtfDrawing_ReadPictureData(VKRHANDLE fileHandle, RtfPicture* picture, uint8_t** data,
                                                     int64_t* length);

#endif
