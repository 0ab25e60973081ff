/* Kernel bitmap operations on the 284-byte handle (vkbitmap_handle.h).
 *
 * Storage: BytesPerLine = ((Width x BitsPerPixel + 31) / 32) x 4; rows are
 * contiguous from Data, row 0 first. "Bitmap coordinates" (rows, columns,
 * rectangles, regions) are storage coordinates: row 0 is the first stored
 * row whatever the view perspective; V_PointToBitmap/V_RectToBitmap convert
 * top-left page coordinates into them.
 *
 * Pixels: 1, 2, 4, 8 bits index the palette (MSB-first inside a byte);
 * 16 bits is 5-5-5 colour (blue in the low bits for order BGR), or 16-bit
 * grey when VK_BMF_GRAY16 is set; 24/32 are 8-bit channels B,G,R[,A] (order
 * BGR) or R,G,B[,A] (order RGB); 48/64 the same with 16-bit channels. Alpha
 * 255 (65535) is opaque.
 *
 * Colours are COLORREF red | green << 8 | blue << 16; 0x01000000 | i names
 * palette index i (VK_PALETTEINDEX).
 *
 * Every call answers 1 or a negative status: VK_ERR_INVALID_PARAMETER for
 * null handles, wrong record sizes (284), zero or negative sizes, a width
 * whose row would not fit in 31 bits; VK_ERR_UNSUPPORTED_DEPTH for other
 * depths; VK_ERR_NO_BITMAP_DATA for a bitmap without pixels;
 * VK_ERR_NO_MEMORY when storage cannot be had. A failing call leaves its
 * target as it was. */
#ifndef VKBITMAP_H
#define VKBITMAP_H

#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"
#include "vkbitmap_handle.h"
#include "vkmatrix.h"
#include "vkregion.h"

/* Flags word bits beyond those of vkbitmap_handle.h. */
#define VK_BMF_GRAY16 0x00010000u /* 16-bit pixels are grey levels, not 5-5-5 */

/* ---- Life cycle and copies ------------------------------------------- */

/* Describes a bitmap without pixels: zero-fills the record, sets size,
 * BytesPerLine, view 1, order BGR, 150 dpi, a default palette for <= 8 bits
 * (grey ramp, index 0 black). The record is treated as uninitialised. */
VK_API(int) V_InitBitmap(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t width, int32_t height,
                         int32_t bitsPerPixel);
/* Allocates zero-filled pixels for an initialised handle (memory kind
 * VK_MEMORY_CONVENTIONAL or VK_MEMORY_DEFAULT). Pixels already present
 * are freed first. */
VK_API(int) V_AllocateBitmap(pBITMAPHANDLE bitmap, int32_t memoryKind);
/* Init + allocate. palette: 2^bpp entries for <= 8 bits, or null for the
 * default. data: when not null, dataSize bytes (at least Height x
 * BytesPerLine) copied in as the pixels; the caller keeps its buffer.
 * Without data the pixels are zero unless memoryKind adds
 * VK_MEMORY_UNINITIALIZED.
 * XResolution/YResolution are left as the record held them (150 when 0). */
VK_API(int) V_CreateBitmap(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t memoryKind, int32_t width,
                           int32_t height, int32_t bitsPerPixel, int32_t order, const VK_RGBQUAD* palette,
                           int32_t viewPerspective, const uint8_t* data, int64_t dataSize);
/* Frees what the handle owns (pixels, palette, region); the 284-byte record
 * is the caller's and keeps its description. A handle without pixels is
 * fine (answers 1). */
VK_API(int) V_FreeBitmap(pBITMAPHANDLE bitmap);
/* Deep copy into an uninitialised destination. flags: reserved, 0. */
VK_API(int) V_CopyBitmap(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize, uint32_t flags);
/* Copies the description (sizes, depth, order, view, resolution, palette)
 * without pixels or region: dst is left unallocated. */
VK_API(int) V_CopyBitmapHandle(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize);
/* Copies the pixels into an allocated dst of the same width, height and
 * depth (VK_ERR_INVALID_PARAMETER otherwise). */
VK_API(int) V_CopyBitmapData(pBITMAPHANDLE dst, const BITMAPHANDLE* src);
/* New bitmap (uninitialised dst) from a rectangle of src in bitmap
 * coordinates, clipped to src; VK_ERR_BAD_POSITION when nothing is left. */
VK_API(int) V_CopyBitmapRect(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize, int32_t left,
                             int32_t top, int32_t width, int32_t height);
/* Copies src's palette and colour count into dst. */
VK_API(int) V_CopyBitmapPalette(pBITMAPHANDLE dst, const BITMAPHANDLE* src);
/* The bitmap's palette as a palette object (free with V_WinDeleteObject),
 * null when it has none. */
VK_API(HVKPALETTE) V_DupBitmapPalette(const BITMAPHANDLE* bitmap);
/* dst's region becomes a copy of src's (none when src has none). */
VK_API(int) V_CopyBitmapRgn(pBITMAPHANDLE dst, const BITMAPHANDLE* src);
/* New allocated bitmap (uninitialised dst) of the given size with src's
 * depth, order, palette, view and resolution; pixels zero. */
VK_API(int) V_DupBitmapNewDim(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize, int32_t width,
                              int32_t height);
/* Our storage is always conventional: records memory kind 1 (or 128) and
 * sets or clears VK_BMF_CONVENTIONAL. reserved/flags: 0 or 1. */
VK_API(int) V_SetBitmapMemoryInfo(pBITMAPHANDLE bitmap, int32_t memoryKind, uint32_t reserved, uint32_t flags);
/* No dithering state is kept between calls: answers 1. */
VK_API(int) V_StopDithering(pBITMAPHANDLE bitmap);

/* ---- Row and pixel access -------------------------------------------- */

/* Opens pixel access (nesting counted in AccessCount). flags: 0.
 * VK_ERR_NO_BITMAP_DATA without pixels. */
VK_API(int) V_IntAccessBitmap(pBITMAPHANDLE bitmap, uint32_t flags);
/* Ends one level of access (only when access was granted) and answers
 * the status passed in, whatever happens. */
VK_API(int) V_IntReleaseBitmap(pBITMAPHANDLE bitmap, uint32_t flags, int status);
/* Copies up to bytes bytes of stored rows starting at row (several rows
 * when bytes exceeds BytesPerLine). Answers the bytes copied (> 0) or a
 * negative status (VK_ERR_BAD_POSITION for a row outside the bitmap). */
VK_API(int) V_GetBitmapRow(const BITMAPHANDLE* bitmap, uint8_t* buffer, int32_t row, uint32_t bytes);
VK_API(int) V_PutBitmapRow(pBITMAPHANDLE bitmap, const uint8_t* buffer, int32_t row, uint32_t bytes);
/* Part of one row from pixel col: bytes bytes, the pixel at col first
 * (shifted to the top bits of byte 0 for depths below 8). Answers the bytes
 * copied. */
VK_API(int) V_GetBitmapRowCol(const BITMAPHANDLE* bitmap, uint8_t* buffer, int32_t row, int32_t col,
                              uint32_t bytes);
VK_API(int) V_PutBitmapRowCol(pBITMAPHANDLE bitmap, const uint8_t* buffer, int32_t row, int32_t col,
                              uint32_t bytes);
/* COLORREF of a pixel (palette colour for indexed depths), or a negative
 * status. */
VK_API(int32_t) V_GetPixelColor(const BITMAPHANDLE* bitmap, int32_t row, int32_t col);
/* Writes a COLORREF (nearest palette entry for indexed depths; opaque
 * alpha) or VK_PALETTEINDEX(i). */
VK_API(int) V_PutPixelColor(pBITMAPHANDLE bitmap, int32_t row, int32_t col, uint32_t colour);
/* Sets count palette entries from start ({blue, green, red, 0}). */
VK_API(int) V_PutBitmapColors(pBITMAPHANDLE bitmap, int32_t start, int32_t count, const VK_RGBQUAD* colours);
VK_API(int) V_GetBitmapColors(const BITMAPHANDLE* bitmap, int32_t start, int32_t count, VK_RGBQUAD* colours);
/* Top-left page coordinates to bitmap coordinates under the view
 * perspective (1..8, TIFF orientation semantics; 5..8 store the page
 * sideways so Width/Height are swapped against the page). A rectangle is
 * normalised after conversion. */
VK_API(int) V_PointToBitmap(const BITMAPHANDLE* bitmap, VK_POINT* point);
VK_API(int) V_RectToBitmap(const BITMAPHANDLE* bitmap, VK_RECT* rect);

/* ---- Whole-bitmap operations ----------------------------------------- */

/* Fill with a COLORREF (or palette index), opaque; inside the region when
 * the bitmap has one. */
VK_API(int) V_FillBitmap(pBITMAPHANDLE bitmap, uint32_t colour);
/* As V_FillBitmap, but the top byte of colour is the alpha for 32/64 bits
 * (0xFFFFFFFF = opaque white) instead of a palette-index marker. */
VK_API(int) V_FillBitmap2(pBITMAPHANDLE bitmap, uint32_t colour);

/* Resample modes. Indexed depths are resampled in colour and mapped back
 * to their palette; VK_SIZE_NORMAL keeps exact pixel values. */
#define VK_SIZE_NORMAL      0 /* nearest pixel */
#define VK_SIZE_FAVORBLACK  1 /* 1-bit: a dark source pixel wins, else nearest */
#define VK_SIZE_RESAMPLE    2 /* area average down, bilinear up */
#define VK_SIZE_BICUBIC     4 /* Catmull-Rom cubic, widened when reducing */
/* In place; region removed. Answers 1 or a negative status. */
VK_API(int) V_SizeBitmap(pBITMAPHANDLE bitmap, int32_t width, int32_t height, uint32_t mode);
/* Resamples src into dst at dst's size and in dst's format (dst must be
 * initialised; allocated when it has no pixels). */
VK_API(int) V_ResizeBitmap(const BITMAPHANDLE* src, pBITMAPHANDLE dst, uint32_t mode);
/* Crops to a rectangle in bitmap coordinates, clipped to the bitmap;
 * VK_ERR_BAD_POSITION when nothing is left. Region removed. */
VK_API(int) V_TrimBitmap(pBITMAPHANDLE bitmap, int32_t left, int32_t top, int32_t width, int32_t height);

#define VK_ROTATE_RESIZE   0x1u /* grow to hold the whole turned image */
#define VK_ROTATE_RESAMPLE 0x2u /* bilinear for grey and colour depths */
/* Turns the displayed image clockwise by angle hundredths of a degree.
 * Multiples of 90 degrees are exact (width and height swap at 90/270 and
 * the resize flag is irrelevant). Other angles sample the nearest source
 * pixel (bilinear with VK_ROTATE_RESAMPLE for 8-bit grey and 16+ bits) and
 * fill uncovered pixels with fill (COLORREF). The result is stored
 * top-down (view 1); region removed. */
VK_API(int) V_RotateBitmap(pBITMAPHANDLE bitmap, int32_t angle, uint32_t flags, uint32_t fill);
/* Top-bottom and left-right mirrors of the displayed image. */
VK_API(int) V_FlipBitmap(pBITMAPHANDLE bitmap);
VK_API(int) V_ReverseBitmap(pBITMAPHANDLE bitmap);
/* Re-lays src's pixels so that dst shows the same page with view
 * perspective view (1..8). dst null or equal to src: in place; otherwise dst
 * is uninitialised and becomes a new bitmap. */
VK_API(int) V_ChangeBitmapViewPerspective(pBITMAPHANDLE dst, pBITMAPHANDLE src, uint32_t structSize,
                                          int32_t view);

/* V_ColorResBitmap flags. */
#define VK_CRF_FIXEDPALETTE     0x00000001u /* fixed palette of the depth */
#define VK_CRF_OPTIMIZEDPALETTE 0x00000002u /* palette built from the image */
#define VK_CRF_BYTEORDERBGR     0x00000004u /* 16+ bit result in BGR order (else RGB) */
#define VK_CRF_USERPALETTE      0x00000200u /* use palette[0 .. colours-1] when given */
#define VK_CRF_COLORCOUNT       0x00000400u /* at most colours palette entries */
#define VK_CRF_FLOYDSTEIN       0x00010000u /* Floyd-Steinberg error diffusion */
/* Converts src to bitsPerPixel into dst (null or src: in place; otherwise
 * an uninitialised record). For <= 8 bits the palette is, in priority:
 * the user palette (VK_CRF_USERPALETTE with palette, or hpalette), an
 * optimised palette (exact colours when there are few enough, else median
 * cut) limited by colours with VK_CRF_COLORCOUNT, a grey ramp when the
 * source is grey, else the fixed palette. Pixels map to the nearest entry,
 * dithered with VK_CRF_FLOYDSTEIN. Alpha survives 32 <-> 64 and becomes
 * opaque when added. colours: 0 = 2^bitsPerPixel. */
VK_API(int) V_ColorResBitmap(pBITMAPHANDLE src, pBITMAPHANDLE dst, uint32_t structSize, int32_t bitsPerPixel,
                             uint32_t flags, const VK_RGBQUAD* palette, HVKPALETTE hpalette, uint32_t colours);
/* In place to 8-bit grey (ordered ramp palette) or 16-bit grey; luminance
 * (299 R + 587 G + 114 B) / 1000. */
VK_API(int) V_GrayScaleBitmap(pBITMAPHANDLE bitmap, int32_t bitsPerPixel);
#define VK_GRAY_NO         0
#define VK_GRAY_ORDERED    1 /* grey with an ordered ramp (or 16-bit grey) */
#define VK_GRAY_NOTORDERED 2 /* every colour grey, not as a ramp */
/* VK_GRAY_* or a negative status. */
VK_API(int) V_IsGrayScaleBitmap(const BITMAPHANDLE* bitmap);
/* In place to 1 bit (index 0 black, 1 white) at the Otsu threshold of the
 * luminance histogram. flags: 0. */
VK_API(int) V_AutoBinaryBitmap(pBITMAPHANDLE bitmap, uint32_t flags);
#define VK_HT_ORDERED   0 /* 8 x 8 Bayer matrix */
#define VK_HT_DIFFUSION 1 /* Floyd-Steinberg */
/* In place to 1 bit (index 0 black, 1 white). */
VK_API(int) V_HalfToneBitmap(pBITMAPHANDLE bitmap, uint32_t type);
/* contrast, brightness, intensity in -1000..1000 (0 = unchanged):
 * brightness scales (v x (1000 + b) / 1000), intensity adds (v + 255 i /
 * 1000), contrast stretches about mid grey (factor 1000 / (1000 - c) for
 * c > 0, (1000 + c) / 1000 below). flags: 0. Honours the region;
 * palettised bitmaps without a region change their palette. */
VK_API(int) V_ContBrightIntBitmap(pBITMAPHANDLE bitmap, int32_t contrast, int32_t brightness, int32_t intensity,
                                  uint32_t flags);
/* Inverts the colours (not alpha); honours the region. */
VK_API(int) V_InvertBitmap(pBITMAPHANDLE bitmap);
/* Exchanges red and blue in the pixels (and palette). flags: ignored. */
VK_API(int) V_SwapColors(pBITMAPHANDLE bitmap, uint32_t flags);

/* Combine operation = source modifier | destination modifier | operator.
 * Each channel of the destination becomes op(src', dst') with values in
 * 0..255 (0..65535); results saturate. */
#define VK_CB_SRC_NOP   0x0000u
#define VK_CB_SRC_NOT   0x0001u
#define VK_CB_SRC_0     0x0002u
#define VK_CB_SRC_1     0x0003u
#define VK_CB_DST_NOP   0x0000u
#define VK_CB_DST_NOT   0x0010u
#define VK_CB_DST_0     0x0020u
#define VK_CB_DST_1     0x0030u
#define VK_CB_OP_COPY   0x0000u /* src' */
#define VK_CB_OP_OR     0x0100u
#define VK_CB_OP_XOR    0x0200u
#define VK_CB_OP_ADD    0x0300u
#define VK_CB_OP_SUBSRC 0x0400u /* dst' - src' */
#define VK_CB_OP_SUBDST 0x0500u /* src' - dst' */
#define VK_CB_OP_MULTIPLY 0x0600u /* src' x dst' / max */
#define VK_CB_OP_AND    0x0700u
#define VK_CB_OP_AVERAGE 0x0800u
#define VK_CB_OP_ABSDIFF 0x0900u
#define VK_CB_OP_MIN    0x0A00u
#define VK_CB_OP_MAX    0x0B00u
/* Codes the callers use. */
#define VK_CB_COPY          0x0000u /* 0 */
#define VK_CB_COPY_ORZERO   0x0120u /* 288: src OR 0 */
#define VK_CB_XOR           0x0200u /* 512 */
#define VK_CB_INVERT_SRC    0x0230u /* 560: src XOR 1 = NOT src */
#define VK_CB_ADD_NOTSRC    0x0301u /* 769: dst + NOT src (alpha as source: flatten onto white) */
#define VK_CB_COPY_ADDZERO  0x0320u /* 800: src + 0 */
#define VK_CB_MIN           0x0A00u /* 2560 */
/* Combines a width x height area of src at (srcX, srcY) into dst at
 * (dstX, dstY), bitmap coordinates, clipped to both; only inside dst's region
 * when it has one. Depths may differ (colours are matched). src may be dst
 * (same area: in place). flags: 0. */
VK_API(int) V_CombineBitmap(pBITMAPHANDLE dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                            const BITMAPHANDLE* src, int32_t srcX, int32_t srcY, uint32_t operation, uint32_t flags);
VK_API(int) V_CombineBitmapKrn(pBITMAPHANDLE dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                               const BITMAPHANDLE* src, int32_t srcX, int32_t srcY, uint32_t operation);

/* ---- Alpha ---------------------------------------------------------- */

/* Alpha channel as a new 8-bit grey bitmap (uninitialised alpha record)
 * carrying a copy of the bitmap's region. Without an alpha channel: 0 at
 * pixels of the transparent colour when VK_BMF_TRANSPARENT is set, else
 * 255. */
VK_API(int) V_GetBitmapAlpha(const BITMAPHANDLE* bitmap, pBITMAPHANDLE alpha, uint32_t structSize);
/* Alpha from a mask of the same size (any depth; its luminance: black
 * transparent, white opaque). Bitmaps below 32 bits become 32 bits first. */
VK_API(int) V_SetBitmapAlpha(pBITMAPHANDLE bitmap, const BITMAPHANDLE* mask);
/* Alpha = value (0..255) inside the region (everywhere without one).
 * Bitmaps below 32 bits become 32 bits first. */
VK_API(int) V_SetBitmapAlphaValues(pBITMAPHANDLE bitmap, uint32_t value);
/* 1 when a 32/64-bit bitmap has an alpha other than fully opaque, else 0. */
VK_API(int) V_BitmapHasMeaningfulAlpha(const BITMAPHANDLE* bitmap);

/* ---- Colours and buffers --------------------------------------------- */

/* Distinct colours in *count. flags: 0. */
VK_API(int) V_GetBitmapColorCount(const BITMAPHANDLE* bitmap, uint32_t* count, uint32_t flags);
/* Converts width pixels of a row in place from (bppSrc, orderSrc,
 * paletteSrc) to (bppDst, orderDst, paletteDst); the buffer must hold the
 * larger of both rows. Palettes: 2^bpp entries, needed for indexed depths. */
VK_API(int) V_ConvertBuffer(uint8_t* buffer, int32_t width, int32_t bppDst, int32_t bppSrc, int32_t orderDst,
                            int32_t orderSrc, const VK_RGBQUAD* paletteDst, const VK_RGBQUAD* paletteSrc);

/* A packed DIB in a kernel global block (free with V_GlobalFree): the
 * 40-byte BITMAPINFOHEADER, 2^bpp {blue, green, red, 0} entries for
 * indexed depths, then rows bottom row of the page first, padded to 4
 * bytes; deeper bitmaps become 24-bit blue, green, red. Null on failure. */
VK_API(void*) V_ConvertToDIB(const BITMAPHANDLE* bitmap, uint32_t structSize);

/* ---- Palettes of bitmaps --------------------------------------------- */

/* Sets the bitmap palette from a palette object (copied; count entries, 0 =
 * all). */
VK_API(int) V_SetBitmapPalette(pBITMAPHANDLE bitmap, HVKPALETTE palette);
/* Sets count entries {blue, green, red, 0}; the rest of 2^bpp stays. */
VK_API(int) V_SetBitmapNewPalette(pBITMAPHANDLE bitmap, const VK_RGBQUAD* entries, int32_t count);
/* Ordered grey ramp of 2^bpp entries (index 0 black). */
VK_API(int) V_CreateBitmapGrayPalette(pBITMAPHANDLE bitmap);
/* Copies up to count entries; answers the number copied. */
VK_API(int) V_GetBitmapPaletteEntries(const BITMAPHANDLE* bitmap, int32_t start, int32_t count,
                                      VK_RGBQUAD* entries);

/* ---- Regions of bitmaps ---------------------------------------------- */

/* How a new shape combines with the bitmap's region. */
#define VK_RGNM_AND          0 /* region AND shape */
#define VK_RGNM_SET          1 /* region = shape */
#define VK_RGNM_ANDNOTBITMAP 2 /* region minus shape */
#define VK_RGNM_ANDNOTRGN    3 /* shape minus region */
#define VK_RGNM_OR           4
#define VK_RGNM_XOR          5
#define VK_RGNM_SETNOT       6 /* region = bitmap minus shape */
/* Shapes in bitmap coordinates; the region is clipped to the bitmap. */
VK_API(int) V_SetBitmapRgnRect(pBITMAPHANDLE bitmap, const VK_RECT* rect, int32_t mode);
/* Polygon filled even-odd (VK_ALTERNATE). */
VK_API(int) V_SetBitmapRgnPolygon(pBITMAPHANDLE bitmap, const VK_POINT* points, int32_t count, int32_t mode);
/* Shape = pixels of a colour (COLORREF, or VK_PALETTEINDEX for indexed). */
VK_API(int) V_SetBitmapRgnColor(pBITMAPHANDLE bitmap, uint32_t colour, int32_t mode);
/* The region becomes a copy of rgn clipped to the bitmap; null removes it. */
VK_API(int) V_SetBitmapRgnHandle(pBITMAPHANDLE bitmap, HVKRGN rgn);
/* A copy of the bitmap's region (free with V_WinDeleteObject) in *rgn, null
 * when it has none. */
VK_API(int) V_GetBitmapRgnHandle(const BITMAPHANDLE* bitmap, HVKRGN* rgn);
/* 1 when the bitmap has a region, 0 when not. */
VK_API(int) V_BitmapHasRgn(const BITMAPHANDLE* bitmap);
VK_API(int) V_FreeBitmapRgn(pBITMAPHANDLE bitmap);

#endif
