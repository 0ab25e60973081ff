/* libvkimgcor: page analysis on kernel bitmaps (vkbitmap_handle.h).
 *
 * Minimum filter, automatic zoning (text, graphic and table areas, check
 * boxes), inverted-page test, OMR fill test, and the special-line and
 * ID-card detectors.
 *
 * Coordinates are bitmap (storage) coordinates, as in the kernel: row 0 is
 * the first stored row, so they are page coordinates for view 1 (TopLeft),
 * the view OCR pages hand over. Rectangles are {left, top, right, bottom}
 * with right and bottom exclusive.
 *
 * Depths: V_MinFilterBitmap takes 1 and 8 bits; the analyses take 1, 2, 4,
 * 8 (through the palette), 24 and 32 bits; others give
 * VK_ERR_UNSUPPORTED_DEPTH. Every call answers 1 (or the documented value)
 * or a negative status from vkstatus.h; a failing call leaves its outputs
 * cleared and the bitmap unchanged.
 *
 * Blocks handed out (check-box and ruling-line arrays, text data taken
 * over from an area) are kernel blocks: any kernel free releases them
 * (V_GlobalFree). Area lists go back through V_FreeZoneData. */
#ifndef VKIMGCOR_H
#define VKIMGCOR_H

#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"
#include "vkbitmap_handle.h"
#include "vkmatrix.h"

/* ---- Minimum filter --------------------------------------------------- */

/* In place: every pixel takes the darkest value of the size x size window
 * around it (offsets -(size-1)/2 .. size/2), so black strokes thicken.
 * 1-bit bitmaps: the darker palette entry is "black" (index 0 when there is
 * no palette); 8-bit: darkness by the palette's luminance. size 1 leaves the
 * bitmap as it is; size below 1 or above 255 is VK_ERR_INVALID_PARAMETER.
 * The bitmap's region is not consulted: the whole bitmap is filtered. */
VK_API(int) V_MinFilterBitmap(pBITMAPHANDLE bitmap, int32_t size);

/* The lightest value (strokes thin) and the lower median value (isolated
 * dots go, strokes stay) of the same window; same depths and statuses. */
VK_API(int) V_MaxFilterBitmap(pBITMAPHANDLE bitmap, int32_t size);
VK_API(int) V_MedianFilterBitmap(pBITMAPHANDLE bitmap, int32_t size);

/* ---- Automatic zoning ------------------------------------------------- */

/* Flags of V_IntAutoZoneBitmap. */
#define VK_AZ_TEXT                 0x00000001u /* report text areas */
#define VK_AZ_GRAPHICS             0x00000002u /* report graphic areas */
#define VK_AZ_TABLE                0x00000004u /* report ruled tables with their cells */
#define VK_AZ_ALLOW_OVERLAP        0x00000010u /* areas may overlap (accepted, changes nothing) */
#define VK_AZ_NOT_OCR              0x00000080u /* recognition is not OCR (hand print) */
#define VK_AZ_NOT_ACCURATE         0x00000100u /* quick zoning allowed */
#define VK_AZ_CJK                  0x00000200u /* East Asian page */
#define VK_AZ_ONE_CELL_TABLE       0x00001000u /* a framed box counts as a one-cell table */
#define VK_AZ_ADVANCED_TABLE       0x00002000u /* advanced table detection asked for */
#define VK_AZ_TEXT_EXTRACTOR       0x00008000u /* a text extractor runs afterwards */
#define VK_AZ_CHECKBOX             0x00010000u /* report check boxes */
#define VK_AZ_VERTICAL_ZONES       0x00100000u /* fill the cells' orientation flags */
#define VK_AZ_LOW_CHECKBOX_SENSITIVITY 0x00200000u /* only clean square boxes */
#define VK_AZ_FAVOR_GRAPHICS       0x00400000u /* doubtful dense regions become graphics */
#define VK_AZ_NO_TABLES            0x40000000u /* tables are not plausible on this page */
#define VK_AZ_SINGLE_THREADED      0x80000000u /* start no worker threads */

/* Area kinds. */
#define VK_AREA_GRAPHIC 1
#define VK_AREA_TABLE   2
#define VK_AREA_TEXT    3

/* Cell kinds. */
#define VK_CELL_TEXT    0
#define VK_CELL_GRAPHIC 1

/* Text data of a text area: its lines, top to bottom. One kernel block
 * (record and rectangles together), so whoever takes it over frees it with
 * one kernel free. */
#pragma pack(push, 8)
typedef struct VKZONETEXT {
  uint32_t uStructSize; /* sizeof(VKZONETEXT) */
  int32_t LineCount;
  VK_RECT* Lines;       /* LineCount rectangles, inside the same block */
} VKZONETEXT, *pVKZONETEXT;

/* Table data: cells in reading order (row by row, left to right); a cell
 * spanning grid rows or columns is one cell. Per-cell arrays have CellCount
 * entries. */
typedef struct VKZONETABLE {
  uint32_t uStructSize;   /* sizeof(VKZONETABLE) */
  int32_t Rows;           /* grid rows and columns before spans are merged */
  int32_t Columns;
  int32_t CellCount;
  VK_RECT* CellRects;     /* inside the ruling lines */
  int32_t* CellKinds;     /* VK_CELL_* */
  int32_t* LineCounts;    /* text lines found in each cell */
  VK_RECT** LineRects;    /* LineCounts[i] rectangles per cell (null when 0) */
  VK_RECT* ExtraRects;    /* each cell's ink bound; all zero when the cell is empty */
  int32_t* Orientation;   /* with VK_AZ_VERTICAL_ZONES: 1 horizontal text, 0 vertical; else null */
} VKZONETABLE, *pVKZONETABLE;

/* One area of the zoning result. */
typedef struct VKZONEAREA {
  uint32_t uStructSize;   /* sizeof(VKZONEAREA) */
  int32_t OrderNumber;    /* reading order, 0 .. count-1, each number once */
  int32_t Kind;           /* VK_AREA_* */
  VK_RECT Rect;
  pVKZONETABLE Table;     /* tables only; freed by V_FreeZoneData */
  pVKZONETEXT TextData;   /* text areas only; set to null after taking it over */
} VKZONEAREA, *pVKZONEAREA;
#pragma pack(pop)

/* Finds the areas of a page.
 *   areas, areaCount: the area list (V_FreeZoneData), in reading order;
 *   checkBoxes, checkBoxCount: with VK_AZ_CHECKBOX, the square boxes found
 *     (empty or marked), a kernel block;
 *   outputBitmap: may be null; otherwise an uninitialised handle that
 *     receives a 1-bit copy of the page (index 0 black, 1 white) with the
 *     ruling lines of the tables found erased (free with V_FreeBitmap);
 *   rulingLines, rulingLineCount: may be null; otherwise every horizontal
 *     and vertical ruling line found, a kernel block;
 *   minFilterAllowed: may be null; otherwise 1 when a minimum filter may
 *     be applied to the page before recognition, 0 when its strokes are
 *     already so heavy that one would merge characters.
 * The bitmap is only read, and only inside its region when it has one.
 * Outputs are cleared first and stay cleared on failure. Text areas, graphics and tables follow the flags; a page
 * without ink answers 1 with no areas. */
VK_API(int) V_IntAutoZoneBitmap(const BITMAPHANDLE* bitmap, uint32_t flags, pVKZONEAREA* areas,
                                int32_t* areaCount, VK_RECT** checkBoxes, int32_t* checkBoxCount,
                                pBITMAPHANDLE outputBitmap, VK_RECT** rulingLines, int32_t* rulingLineCount,
                                int32_t* minFilterAllowed);

/* Frees an area list with its table and text data; null is fine. */
VK_API(int) V_FreeZoneData(pVKZONEAREA areas, int32_t count);

/* ---- Page tests -------------------------------------------------------- */

/* 1 when the page is white on black (more than half of the pixels
 * inside the bitmap's region, or the whole bitmap without one, are dark),
 * 0 when not, or a negative status. */
VK_API(int) V_InvertedPageBitmap(const BITMAPHANDLE* bitmap);

/* One OMR field (28 bytes). */
#pragma pack(push, 4)
typedef struct VKOMRFIELD {
  uint32_t uStructSize; /* 28 */
  VK_RECT Rect;         /* the mark's rectangle, clipped to the bitmap */
  int32_t Filled;       /* out: 1 marked, 0 empty */
  int32_t Confidence;   /* out: 0 .. 100 */
} VKOMRFIELD, *pVKOMRFIELD;
#pragma pack(pop)
VK_LAYOUT_ASSERT(sizeof(VKOMRFIELD) == 28, "OMR field is 28 bytes");

/* Flags of V_OMR: frame detection and sensitivity. */
#define VK_OMR_FRAME_RECT   0x01u /* the mark has a rectangular frame (also found without a flag) */
#define VK_OMR_FRAME_OVAL   0x02u /* the mark is an oval bubble: only its inscribed ellipse counts */
#define VK_OMR_SENS_LOW     0x10u /* a mark must fill much of the box */
#define VK_OMR_SENS_MEDIUM  0x20u
#define VK_OMR_SENS_HIGH    0x40u /* a light tick counts */

/* Decides for each field whether its box is marked, from the share of dark
 * pixels inside it (a frame along the rectangle's edges is left out).
 * Every field is checked before any is written: a wrong size, an empty
 * rectangle or one wholly outside the bitmap gives VK_ERR_INVALID_PARAMETER
 * and no field changes. */
VK_API(int) V_OMR(const BITMAPHANDLE* bitmap, pVKOMRFIELD fields, int32_t count, uint32_t flags);

/* ---- Special lines and ID cards ----------------------------------------
 * These need the magnetic-ink, CMC-7 and OCR-A fonts and the ID-card
 * models, which this library does not have: they check their arguments
 * and answer 1 with nothing found (empty rectangles, no lines, no areas),
 * never a made-up hit. */

/* The 56-byte MICR detection record (offsets pinned below). */
#pragma pack(push, 4)
typedef struct VKMICRDETECTION {
  uint32_t uStructSize;  /*  0: 56 */
  uint32_t uReserved0;   /*  4: 0 */
  uint32_t uReserved1;   /*  8: 0 */
  int32_t Width;         /* 12: the bitmap's width */
  int32_t Height;        /* 16: the bitmap's height */
  VK_RECT MicrRect;      /* 20: out: the MICR line, all zero when none */
  VK_RECT* OcrARects;    /* 36: out: OCR-A lines (kernel block), null when none */
  int32_t OcrACount;     /* 44: out */
  uint32_t uReserved2[2];/* 48: 0 */
} VKMICRDETECTION, *pVKMICRDETECTION;
#pragma pack(pop)
VK_LAYOUT_ASSERT(sizeof(VKMICRDETECTION) == 56, "MICR record is 56 bytes");
VK_LAYOUT_ASSERT(offsetof(VKMICRDETECTION, Width) == 12, "MICR Width");
VK_LAYOUT_ASSERT(offsetof(VKMICRDETECTION, MicrRect) == 20, "MICR rectangle");
VK_LAYOUT_ASSERT(offsetof(VKMICRDETECTION, OcrARects) == 36, "OCR-A rectangles");
VK_LAYOUT_ASSERT(offsetof(VKMICRDETECTION, OcrACount) == 44, "OCR-A count");

/* Finds the MICR line and OCR-A lines. The record's size must be 56 and its
 * width and height those of the bitmap (else VK_ERR_INVALID_PARAMETER). */
VK_API(int) V_MICRDetectionEXT(const BITMAPHANDLE* bitmap, pVKMICRDETECTION detection);

/* Finds the CMC-7 line; an all-zero rectangle means none. */
VK_API(int) V_CMC7Detection(const BITMAPHANDLE* bitmap, VK_RECT* rect);

/* ID-card zoning result. */
#pragma pack(push, 8)
typedef struct VKIDCARDAREA {
  VK_RECT Rect;
  int32_t BlobCount;     /* pairs in Blobs */
  int32_t* Blobs;        /* x, y pairs, or null */
} VKIDCARDAREA, *pVKIDCARDAREA;

typedef struct VKIDCARDRESULT {
  uint32_t uStructSize;  /* sizeof(VKIDCARDRESULT), set by the caller */
  int32_t AreaCount;     /* out */
  pVKIDCARDAREA Areas;   /* out: released by V_IDCard_Blobs_Results_FreeMemory */
} VKIDCARDRESULT, *pVKIDCARDRESULT;
#pragma pack(pop)

/* Finds the text areas of an identity card; minBlob and maxBlob are the
 * smallest and largest character sizes in pixels (0 < minBlob <= maxBlob). */
VK_API(int) V_IDCardZoningExt(const BITMAPHANDLE* bitmap, int32_t minBlob, int32_t maxBlob,
                              pVKIDCARDRESULT result);
/* Releases what V_IDCardZoningExt put into the result and zeroes it. */
VK_API(int) V_IDCard_Blobs_Results_FreeMemory(pVKIDCARDRESULT result);

/* ---- Page clean-up ------------------------------------------------------
 * Each works on the page's ink (luminance below Otsu's level, the darker
 * entry at 1 bit) and paints what it removes with the page's background:
 * the lightest palette entry for indexed depths, white for 24 and 32 bits
 * (alpha kept). Pixels are changed in place, in storage coordinates; the
 * region is consulted only by V_DetectSkewBitmap. A failing call leaves the
 * bitmap unchanged and its outputs zero. */

/* Skew of the text lines from projection profiles of the ink's lower
 * edges: angle receives the clockwise skew of the lines as displayed, in
 * hundredths of a degree (turning the bitmap by -angle with V_RotateBitmap
 * straightens it), searched within +-maxAngle hundredths (0: 15 degrees;
 * at most 45 degrees, else VK_ERR_INVALID_PARAMETER). confidence (may be
 * null) is 0 on a page without lines up to 100 for sharp lines. Only
 * pixels inside the bitmap's region count. */
VK_API(int) V_DetectSkewBitmap(const BITMAPHANDLE* bitmap, int32_t maxAngle, int32_t* angle, int32_t* confidence);

/* Detects the skew as above and turns the bitmap back by it (same size,
 * uncovered corners filled with fill, a COLORREF; flags: VK_ROTATE_RESAMPLE
 * or 0). A skew below minAngle hundredths is left alone. angle (may be
 * null) receives the skew corrected, 0 when none. */
VK_API(int) V_DeskewBitmap(pBITMAPHANDLE bitmap, int32_t maxAngle, int32_t minAngle, uint32_t flags, uint32_t fill,
                           int32_t* angle);

/* Orientation of the text: angle receives the clockwise turn (0, 90, 180
 * or 270 degrees) that makes it upright (V_RotateBitmap by angle x 100),
 * judged by the direction of its lines (whole empty rows between lines)
 * and the side of each line's core band that holds more ink (ascenders and
 * capitals of Latin script). confidence (may be null): 0 (no lines or no
 * lean) .. 100. skew (may be null): the clockwise skew of the lines as
 * displayed, hundredths of a degree (as V_DetectSkewBitmap, also for
 * vertical lines). Only pixels inside the bitmap's region count. */
VK_API(int) V_DetectOrientationBitmap(const BITMAPHANDLE* bitmap, int32_t* angle, int32_t* confidence,
                                      int32_t* skew);

/* White-on-black text regions: dense dark blocks at least a quarter inch
 * tall and half an inch wide (at the bitmap's resolution) whose light
 * holes include three or more of character size; a solid bar or a block
 * without text is not one. regions (a kernel block, null when none) and
 * count receive them in storage coordinates. Only pixels inside the
 * bitmap's region count. */
VK_API(int) V_FindInvertedTextRegions(const BITMAPHANDLE* bitmap, VK_RECT** regions, int32_t* count);

/* Removes ink components that fit in a maxSize x maxSize square (1..255;
 * 0: a 150th of the resolution, at least 1 pixel). removed (may be null)
 * receives their count. */
VK_API(int) V_DespeckleBitmap(pBITMAPHANDLE bitmap, int32_t maxSize, int32_t* removed);

/* Edges of V_BorderRemoveBitmap. */
#define VK_BORDER_LEFT   0x1u
#define VK_BORDER_TOP    0x2u
#define VK_BORDER_RIGHT  0x4u
#define VK_BORDER_BOTTOM 0x8u
#define VK_BORDER_ALL    0xFu
/* Removes dark scanner borders: ink joined to a chosen edge that runs along
 * at least a quarter of it and lies (nine tenths of it) within an eighth of
 * the page from the edges. Only the part within that band is painted, so
 * text touching a border stays. edges: VK_BORDER_* (0 or other bits:
 * VK_ERR_INVALID_PARAMETER). removed (may be null): borders found. */
VK_API(int) V_BorderRemoveBitmap(pBITMAPHANDLE bitmap, uint32_t edges, int32_t* removed);

/* Directions of V_LineRemoveBitmap. */
#define VK_LINE_HORIZONTAL 0x1u
#define VK_LINE_VERTICAL   0x2u
/* Removes ruling lines at least minLength pixels long and at most
 * maxThickness thick (0: 0.35 inch and 1/40 inch of the resolution);
 * strokes that cross a line (ink on both sides of it) are kept. removed
 * (may be null): lines removed. */
VK_API(int) V_LineRemoveBitmap(pBITMAPHANDLE bitmap, uint32_t directions, int32_t minLength, int32_t maxThickness,
                               int32_t* removed);

/* ---- Connected objects ------------------------------------------------ */

/* Options of V_ExtractObjectsBitmap (60 bytes). The objects are the
 * 8-connected ink components of the bitmap (ink: darker than mid grey; for
 * 1 bit the darker palette entry); only uStructSize is checked, the other
 * fields select among variants of the original extraction that give the
 * same components here. */
#pragma pack(push, 4)
typedef struct VKEXTRACTOBJECTSSUBOPTIONS {
  uint32_t uStructSize; /* 12 */
  int32_t Reserved[2];
} VKEXTRACTOBJECTSSUBOPTIONS;
typedef struct VKEXTRACTOBJECTSOPTIONS {
  uint32_t uStructSize; /* 60 */
  int32_t Reserved0;
  uint32_t Flags;
  uint8_t Reserved1[16];
  int32_t Mode;
  uint8_t Reserved2[12];
  VKEXTRACTOBJECTSSUBOPTIONS* Sub;
  int32_t Count;
  int32_t Reserved3;
} VKEXTRACTOBJECTSOPTIONS;
/* One box to tighten: the input box is given, the output box is filled. */
typedef struct VKOBJECTBOUNDRECORD {
  uint32_t uStructSize; /* 36 */
  int32_t InLeft, InTop, InRight, InBottom;
  int32_t OutLeft, OutTop, OutRight, OutBottom;
} VKOBJECTBOUNDRECORD;
typedef struct VKCONTENTBOUNDOPTIONS {
  uint32_t uStructSize; /* 32 */
  uint8_t Reserved[24];
  int32_t Margin;
} VKCONTENTBOUNDOPTIONS;
#pragma pack(pop)
typedef struct VKOBJECTSDATA* pVKOBJECTSDATA;

/* Finds the connected objects of the bitmap; *data is released with
 * V_ExtractObjects_FreeData. */
VK_API(int) V_ExtractObjectsBitmap(const BITMAPHANDLE* bitmap, const VKEXTRACTOBJECTSOPTIONS* options,
                                   pVKOBJECTSDATA* data);
/* For each record: the bound of the objects that have ink inside the input
 * box, each cut to the input box grown by the margin (boxes right and bottom
 * exclusive). Nothing found gives an output box of zeros. */
VK_API(int) V_ExtractObjects_CalcContentBound(pVKOBJECTSDATA data, VKOBJECTBOUNDRECORD* records, int32_t count,
                                              const VKCONTENTBOUNDOPTIONS* options);
VK_API(int) V_ExtractObjects_FreeData(pVKOBJECTSDATA data);

/* ---- Binarisation, resampling, background ------------------------------
 * The binarisations work in place on a 1, 2, 4, 8, 24 or 32-bit bitmap and
 * keep its depth: every pixel becomes black or white (indexed depths get
 * the grey ramp palette, index 0 black and the last index white; 32 bits
 * keep their alpha), so V_ColorResBitmap to 1 bit with a black, white
 * palette is exact afterwards. Luminance is (77 R + 150 G + 29 B + 128) /
 * 256. Windows are clipped at the bitmap's edges (statistics over the
 * pixels inside). The region is not consulted: the whole bitmap is
 * binarised. Bad arguments give a negative status and leave the bitmap
 * untouched. */

/* Local threshold: a pixel is black when it is darker than the mean of the
 * dimension x dimension window around it (1..255; an even size takes the
 * next odd one); where the window's contrast (brightest minus darkest) is
 * below localContrast (0..255), as inside a wide stroke or on plain paper,
 * the page's Otsu level decides instead. */
VK_API(int) V_DynamicBinaryBitmap(pBITMAPHANDLE bitmap, int32_t dimension, int32_t localContrast);

/* Pixels whose luminance lies in low..high (0 <= low <= high <= 255)
 * become colour (a COLORREF); the others its complement (colour ^
 * 0xFFFFFF). On indexed depths the darker of the two takes index 0 and the
 * other the last index. */
VK_API(int) V_IntensityDetectBitmap(pBITMAPHANDLE bitmap, int32_t low, int32_t high, uint32_t colour);

/* Sauvola's options (20 bytes). */
#pragma pack(push, 4)
typedef struct VKSAUVOLAOPTIONS {
  uint32_t uStructSize; /* 20 */
  int32_t WindowSize;   /* 1..4096; an even size takes the next odd one */
  double K;             /* finite; 0.2 .. 0.5 is usual */
  int32_t R;            /* dynamic range of the standard deviation, 1..4096 (128 for 8 bits) */
} VKSAUVOLAOPTIONS, *pVKSAUVOLAOPTIONS;
#pragma pack(pop)
VK_LAYOUT_ASSERT(sizeof(VKSAUVOLAOPTIONS) == 20, "Sauvola options are 20 bytes");

/* Sauvola: white where the luminance is above mean x (1 + K x (sd / R - 1))
 * of the window, black elsewhere; window sums are kept running, so the cost
 * does not depend on the window size. */
VK_API(int) V_SauvolaBinarize(pBITMAPHANDLE bitmap, const VKSAUVOLAOPTIONS* options);

/* Scanned documents: Otsu's global level, unless the paper's brightness
 * varies across the page (shading, uneven light), where Sauvola with a
 * window of a sixth of an inch (K 0.2, R 128) follows it. */
VK_API(int) V_AutoDocumentBinarization(pBITMAPHANDLE bitmap);

/* Handwriting: the document method above. */
VK_API(int) V_ICRBinarize(pBITMAPHANDLE bitmap);

/* The document method above from any depth into destination (treated as
 * uninitialised), a new 1-bit bitmap with black at index 0 and white at 1
 * of the source's size, order, view and resolution: the luminance is read
 * row by row, twice, and no full-page copy is made unless the paper is
 * uneven. */
VK_API(int) V_AutoDocumentBinarizeToBilevel(const BITMAPHANDLE* source, pBITMAPHANDLE destination);

/* Bicubic resampling (a = -0.75, pixel centres aligned, edges repeated) of
 * the source's luminance into destination, an allocated 8-bit bitmap of
 * the new size that receives the grey ramp palette. Source and destination
 * must differ. Reductions are sampled without a prefilter. */
VK_API(int) V_IntBicubicResampleBitmap(const BITMAPHANDLE* source, pBITMAPHANDLE destination);

/* The commonest colour inside the rectangle (clipped to the bitmap; empty:
 * VK_ERR_INVALID_PARAMETER): colours are counted in cells of 8 levels per
 * channel and the mean of the fullest cell is returned, so scanner noise
 * does not split the paper's colour. colour receives it as 0x00RRGGBB (red
 * in the high byte: exchange red and blue for a COLORREF). */
VK_API(int) V_GetBitmapBackgroundColor(const BITMAPHANDLE* bitmap, const VK_RECT* rect, uint32_t* colour);

/* Repairs the strokes of a CMC-7 line image; needs the CMC-7 font models,
 * which this library does not have: checks the bitmap, then answers
 * VK_ERR_NOT_AVAILABLE and changes nothing. */
VK_API(int) V_ReconstructCMC7(pBITMAPHANDLE bitmap, int32_t reserved0, int32_t reserved1, uint32_t flags);

#endif
