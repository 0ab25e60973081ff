// Picture data read from the input file, BMP headers for device-independent
// bitmaps, and the signatures the host decodes.
#ifndef VK_RTF_RTFPICTURES_H
#define VK_RTF_RTFPICTURES_H

#include <cstdint>

#include "vkkrn_io.h"

struct RtfPicture;

// The picture's decoded bytes in a new buffer the caller frees (RtfMem_Free):
// 1; -7 when the file holds fewer bytes than the picture claims; -1 no memory.
int RtfDrawing_ReadPictureData(VKRHANDLE file, RtfPicture* picture, uint8_t** data, int64_t* length);
// 0 without reading when an out pointer is absent.
int RtfDrawing_ReadPictureDataChecked(VKRHANDLE file, RtfPicture* picture, uint8_t** data, int64_t* length);
// 14 bytes of BMP file header for a DIB of dibLength bytes; 1.
int RtfDrawing_MakeBmpFileHeader(uint8_t* header14, const uint8_t* dib, int64_t dibLength);
// The host format of the bytes: 2 GIF, 6 BMP, 75 PNG, 10 JPEG, 0 none it decodes.
int RtfDrawing_DetectPictureFormat(const uint8_t* bytes, int64_t length);

#endif
