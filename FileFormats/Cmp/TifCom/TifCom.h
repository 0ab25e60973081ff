/* The parts of the TIFF structure engine that the JPEG marker reader uses:
 * Photoshop resource blocks, the orientation mapping and the Exif IFD. */
#ifndef VK_CMP_TIFCOM_H
#define VK_CMP_TIFCOM_H

#include <stdint.h>

struct DctCodec;

bool TifComIsPhotoshopBlock(const uint8_t* data, int32_t size);
/* 1 with the resource's data and size in place of the payload's, else 0. */
int32_t TifComFindPhotoshopResource(const uint8_t** data, int32_t* size, int32_t resourceId);
int32_t TifComMapOrientation(int32_t value);

/* Reads an Exif TIFF block: mode 1 the first IFD's orientation and
 * resolution, mode 2 the thumbnail compression of the second IFD (flags
 * 0x80, 0x200). 0 or a status. */
int32_t CmpParseExifIfd(DctCodec* codec, const uint8_t* block, int32_t length, int32_t mode, uint32_t* flags);

#endif
