/* Bitmaps made around pixels already in a kernel block, for producers that
 * fill a page-sized buffer (image decoders) and would otherwise copy it. */
#ifndef VKBITMAP_BLOCK_H
#define VKBITMAP_BLOCK_H

#include <stdint.h>
#include "vkexport.h"
#include "vkbitmap_handle.h"

/* As V_CreateBitmap with data, but block is a kernel block (V_LocalAlloc
 * family) of at least Height x BytesPerLine bytes that becomes the bitmap's
 * pixels uncopied on success (V_FreeBitmap frees it). On failure the
 * caller still owns it. VK_ERR_INVALID_PARAMETER for a null or short block. */
VK_API(int) V_CreateBitmapFromBlock(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t memoryKind, int32_t width,
                                    int32_t height, int32_t bitsPerPixel, int32_t order, const VK_RGBQUAD* palette,
                                    int32_t viewPerspective, uint8_t* block);

#endif
