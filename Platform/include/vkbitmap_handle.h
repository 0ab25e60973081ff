/* The 284-byte bitmap handle that every renderer, plug-in, OCR page and
 * writer passes around. Offsets 0, 20, 24, 28, 48, 64, 68, 100 and 104 are
 * fixed by callers; the rest is this kernel's own layout, pinned below so it
 * cannot drift. */
#ifndef VKBITMAP_HANDLE_H
#define VKBITMAP_HANDLE_H

#include <stddef.h>
#include <stdint.h>

#define VK_BITMAPHANDLE_SIZE 284

/* Flags word at offset 48. */
#define VK_BMF_ALLOCATED    0x0001u /* pixel storage present (allocated or loaded) */
#define VK_BMF_CONVENTIONAL 0x0002u /* storage is conventional memory (memory kind 1) */
#define VK_BMF_TRANSPARENT  0x0080u /* TransparentColor is in force */

/* ViewPerspective at offset 64: 1 = rows stored top-down (TopLeft),
 * 4 = rows stored bottom-up (BottomLeft); 5..8 swap width and height. */
#define VK_VIEW_TOPLEFT    1
#define VK_VIEW_BOTTOMLEFT 4

/* Order at offset 68, for 24/32/48/64-bit pixels: 1 = B,G,R[,A] in memory
 * (the default), 0 = R,G,B[,A]. Palettised and grey bitmaps ignore it. */
#define VK_ORDER_RGB 0
#define VK_ORDER_BGR 1

/* Memory kinds for V_CreateBitmap / V_AllocateBitmap. */
#define VK_MEMORY_CONVENTIONAL 1
#define VK_MEMORY_DEFAULT      128
/* Added to a kind for V_CreateBitmap without data: the pixels are left as
 * allocated (row padding still zero), for callers that write every pixel. */
#define VK_MEMORY_UNINITIALIZED 0x100

/* One palette entry: {blue, green, red, reserved}, as Windows RGBQUAD. */
typedef struct VK_RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
} VK_RGBQUAD;

#pragma pack(push, 4)
typedef struct BITMAPHANDLE {
  uint32_t uStructSize;      /*   0: 284 */
  uint32_t uReserved0;       /*   4 */
  uint8_t* Data;             /*   8: storage, row 0 in storage order first */
  int32_t BytesPerLine;      /*  16: stride of one stored row, 4-byte aligned */
  int32_t Width;             /*  20 */
  int32_t Height;            /*  24 */
  int32_t BitsPerPixel;      /*  28: 1, 2, 4, 8, 16, 24, 32, 48 or 64 */
  int64_t DataSize;          /*  32: bytes owned at Data */
  int32_t MemoryKind;        /*  40: VK_MEMORY_* */
  int32_t ColorCount;        /*  44: palette entries in use (0 when none) */
  uint32_t Flags;            /*  48: VK_BMF_* */
  int32_t TransparentColor;  /*  52: COLORREF, or palette index in the low byte */
  VK_RGBQUAD* Palette;       /*  56: 256 entries owned by the handle, or null */
  int32_t ViewPerspective;   /*  64: VK_VIEW_* */
  int32_t Order;             /*  68: VK_ORDER_* */
  void* Region;              /*  72: kernel region limiting operations, or null */
  int32_t AccessCount;       /*  80: nesting of V_IntAccessBitmap */
  uint32_t uReserved1[4];    /*  84 */
  int32_t XResolution;       /* 100: dots per inch */
  int32_t YResolution;       /* 104 */
  uint8_t Reserved[176];     /* 108 .. 283 */
} BITMAPHANDLE, *pBITMAPHANDLE;
#pragma pack(pop)

#ifdef __cplusplus
#define VK_LAYOUT_ASSERT(c, m) static_assert(c, m)
#else
#define VK_LAYOUT_ASSERT(c, m) _Static_assert(c, m)
#endif
VK_LAYOUT_ASSERT(sizeof(BITMAPHANDLE) == VK_BITMAPHANDLE_SIZE, "bitmap handle is 284 bytes");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Data) == 8, "Data");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, BytesPerLine) == 16, "BytesPerLine");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Width) == 20, "Width");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Height) == 24, "Height");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, BitsPerPixel) == 28, "BitsPerPixel");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, DataSize) == 32, "DataSize");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Flags) == 48, "Flags");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Palette) == 56, "Palette");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, ViewPerspective) == 64, "ViewPerspective");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Order) == 68, "Order");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, Region) == 72, "Region");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, XResolution) == 100, "XResolution");
VK_LAYOUT_ASSERT(offsetof(BITMAPHANDLE, YResolution) == 104, "YResolution");

#endif
