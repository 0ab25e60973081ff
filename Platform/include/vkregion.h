/* GDI-style objects of the kernel: regions and logical palettes.
 *
 * A region is a set of pixels held as y-sorted bands of x-sorted,
 * non-overlapping spans (right/bottom exclusive, as Windows). Both object
 * kinds are freed with V_WinDeleteObject.
 *
 * Palette entry order: kernel V_* calls use VK_RGBQUAD {blue, green, red, 0}
 * (the bitmap palette layout); the Windows-named shims use PALETTEENTRY
 * {red, green, blue, flags} and COLORREF red | green << 8 | blue << 16,
 * exactly as Windows does. */
#ifndef VKREGION_H
#define VKREGION_H

#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"
#include "vkmatrix.h"
#include "vkbitmap_handle.h"

typedef struct VkRegion* HVKRGN;
typedef struct VkPalette* HVKPALETTE;

/* COLORREF: red | green << 8 | blue << 16. */
typedef uint32_t VK_COLORREF;
#define VK_RGB(r, g, b) ((VK_COLORREF)((uint8_t)(r) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define VK_GetRValue(c) ((uint8_t)(c))
#define VK_GetGValue(c) ((uint8_t)((c) >> 8))
#define VK_GetBValue(c) ((uint8_t)((c) >> 16))
/* A colour argument of 0x01000000 | i names palette index i. */
#define VK_PALETTEINDEX(i) ((VK_COLORREF)(0x01000000u | (uint16_t)(i)))

typedef struct VK_PALETTEENTRY {
  uint8_t peRed;
  uint8_t peGreen;
  uint8_t peBlue;
  uint8_t peFlags;
} VK_PALETTEENTRY;

/* ---- Regions ---------------------------------------------------------- */

/* Polygon fill modes. */
#define VK_ALTERNATE 1 /* even-odd */
#define VK_WINDING   2 /* non-zero */

/* Combine modes of V_WinCombineRgn (Windows values). */
#define VK_RGN_AND  1
#define VK_RGN_OR   2
#define VK_RGN_XOR  3
#define VK_RGN_DIFF 4 /* a minus b */
#define VK_RGN_COPY 5 /* a */

/* Region kinds answered by combine, offset and box queries. */
#define VK_RGN_ERROR   0
#define VK_NULLREGION  1
#define VK_SIMPLEREGION 2
#define VK_COMPLEXREGION 3

/* Null on bad input or memory shortage. */
VK_API(HVKRGN) V_WinCreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
VK_API(HVKRGN) V_WinCreateRectRgnIndirect(const VK_RECT* rect);
/* Pixel (x, y) is inside when its centre (x + 0.5, y + 0.5) is inside the
 * polygon under the fill mode. */
VK_API(HVKRGN) V_WinCreatePolygonRgn(const VK_POINT* points, int32_t count, int32_t fillMode);
/* dst may be a or b. Answers the dst kind, or VK_RGN_ERROR. */
VK_API(int) V_WinCombineRgn(HVKRGN dst, HVKRGN a, HVKRGN b, int32_t mode);
VK_API(int) V_WinOffsetRgn(HVKRGN rgn, int32_t dx, int32_t dy);
VK_API(int) V_WinGetRgnBox(HVKRGN rgn, VK_RECT* box);
/* 1 when both hold the same pixels, 0 otherwise (also on bad input). */
VK_API(int) V_WinEqualRgn(HVKRGN a, HVKRGN b);
/* The region as disjoint rectangles, top to bottom, left to right (one per
 * span of each band). Answers the rectangle count; with a null array or too
 * small a capacity only the count. Negative on bad input. */
VK_API(int) V_WinGetRgnRects(HVKRGN rgn, VK_RECT* rects, int32_t capacity);
/* The region as one-pixel-high line segments {left, y, right, y + 1}, one
 * per span per row; same count protocol as V_WinGetRgnRects. */
VK_API(int) V_WinGetRgnLines(HVKRGN rgn, VK_RECT* lines, int32_t capacity);
VK_API(int) PtInRegion(HVKRGN rgn, int32_t x, int32_t y);
VK_API(int) RectInRegion(HVKRGN rgn, const VK_RECT* rect);
/* Frees a region or a palette. 1 when deleted, 0 for null or an object that
 * is not the kernel's. */
VK_API(int) V_WinDeleteObject(void* object);

/* ---- Logical palettes ------------------------------------------------- */

/* A palette of count (1..256) entries {blue, green, red, 0}; null on bad
 * input. */
VK_API(HVKPALETTE) V_CreatePalette(const VK_RGBQUAD* entries, int32_t count);
VK_API(HVKPALETTE) V_DupPalette(HVKPALETTE palette);
/* Entry count, or a negative status. */
VK_API(int) V_GetPaletteSize(HVKPALETTE palette);
/* Copies count entries from start as {blue, green, red, 0}; answers the
 * number copied, or a negative status. */
VK_API(int) V_GetPaletteEntries(HVKPALETTE palette, int32_t start, int32_t count, VK_RGBQUAD* entries);
/* Windows forms: entries as PALETTEENTRY; answer the number of entries
 * copied (0 on failure). A null entries array asks for the palette size. */
VK_API(uint32_t) GetPaletteEntries(HVKPALETTE palette, uint32_t start, uint32_t count, VK_PALETTEENTRY* entries);
VK_API(uint32_t) SetPaletteEntries(HVKPALETTE palette, uint32_t start, uint32_t count, const VK_PALETTEENTRY* entries);
/* Index of the closest entry (squared RGB distance) to a COLORREF, or -1. */
VK_API(int) GetNearestPaletteIndex(HVKPALETTE palette, VK_COLORREF colour);
/* For a palette: writes its entry count as 2 bytes; answers 2 (bytes
 * written), 0 on failure or for other objects. */
VK_API(int) GetObject(void* object, int32_t size, void* out);

#endif
