/* Decoding a JPEG thumbnail held in memory into a new bitmap. */
#ifndef VK_CMP_META_CMPSTAMP_H
#define VK_CMP_META_CMPSTAMP_H

#include <stddef.h>
#include <stdint.h>

#include "vkbitmap.h"

/* 1 with the bitmap created (24 bits, or 8-bit grey) and decoded in the
 * given colour order; a status otherwise, the bitmap then unallocated. */
int32_t CmpLoadStampFromMemory(BITMAPHANDLE* bitmap, const uint8_t* data, size_t size, int32_t order);

#endif
