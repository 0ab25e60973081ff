/* Document writer (libvkdocwrt): writers per output format fed with pages,
 * drawing calls and text, the options records of every format, the
 * intermediate OCR document ("VORKOCRDocument") and the bridge that writes
 * recognised pages. Records are packed to one byte and little-endian. */
#ifndef VKDOCWRT_H
#define VKDOCWRT_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#include "vkexport.h"
#include "vkstatus.h"
#include "vkmatrix.h"
#include "vkbitmap_handle.h"
#include "vkdocwrt_ttf.h" /* LOGFONT */

// Sizes and offsets are checked here because records cross the library boundary and reach files as
// raw bytes. A field added, widened or moved should trip a check rather than silently shift what
// other code reads at a fixed place.
#define DOCWRT_STATIC_ASSERT(c, m) VK_LAYOUT_ASSERT(c, m)

/* Format ids. */
#define DOCUMENTFORMAT_USER (-1)
// The id travels beside a DOCWRTOPTIONS pointer in the calls below and tells which larger record
// really stands behind it. Passing the id of one format with the record of another makes the
// fields after the common 36 bytes be read with the wrong layout.
#define DOCUMENTFORMAT_VKD 0
#define DOCUMENTFORMAT_PDF 1
#define DOCUMENTFORMAT_DOC 2
#define DOCUMENTFORMAT_RTF 3
#define DOCUMENTFORMAT_HTML 4
#define DOCUMENTFORMAT_TEXT 5
#define DOCUMENTFORMAT_EMF 6
#define DOCUMENTFORMAT_XPS 7
#define DOCUMENTFORMAT_DOCX 8
#define DOCUMENTFORMAT_XLS 9
#define DOCUMENTFORMAT_EPUB 10
#define DOCUMENTFORMAT_MOBI 11
#define DOCUMENTFORMAT_SVG 12
#define DOCUMENTFORMAT_ALTOXML 13
// Far outside the run 0 to 13, so a table indexed by format id or a range test that ends at
// DOCUMENTFORMAT_ALTOXML does not cover it.
#define DOCUMENTFORMAT_JSON 4096

/* uFlags bits of the options records. */
#define DOCWRT_IMAGEOVERTEXT_SIZE_NONE 0x0
// The image-over-text choices are separate bits, one for the size and one for the mode, joined
// with OR: half size with the relaxed mode is 0x1 | 0x10 = 0x11. SIZE_NONE is 0 and so cannot be
// tested with AND, whereas MODE_NONE is a real bit, 0x4.
#define DOCWRT_IMAGEOVERTEXT_SIZE_HALF 0x1
#define DOCWRT_IMAGEOVERTEXT_SIZE_QUARTER 0x2
#define DOCWRT_IMAGEOVERTEXT_MODE_NONE 0x4
#define DOCWRT_IMAGEOVERTEXT_MODE_STRICT 0x8
#define DOCWRT_IMAGEOVERTEXT_MODE_RELAXED 0x10
#define DOCWRTDROPOBJECTSMODE_DROPTEXT 0x40
#define DOCWRTDROPOBJECTSMODE_DROPIMAGES 0x80
#define DOCWRTDROPOBJECTSMODE_DROPSHAPES 0x100
#define DOCWRT_FORCE_OPTIMIZEDFONTS 0x20000000u
#define DOCWRT_TXTOPT_UNFORMATTED 0x40000000u
// Takes the top bit, so the combined word must stay unsigned; in an int32_t it would turn negative
// and a right shift could smear the sign.
#define DOCWRT_MODE_VORKOCR 0x80000000u

// These values reuse low bits that mean something else above: 8 is ShowGlyphVariants here but
// DOCWRT_IMAGEOVERTEXT_MODE_STRICT there. A flag word can only be read once the format is known.
#define DOCWRT_ALTOXML_Sort 1
#define DOCWRT_ALTOXML_PlainText 2
#define DOCWRT_ALTOXML_ShowGlyphInfo 4
#define DOCWRT_ALTOXML_ShowGlyphVariants 8

#define DOCWRT_FONT_FLAGS_DEFAULT 0
// One bit per font file type, so several can be asked for together: WOFF1 with WOFF2 is 1 | 8 = 9.
// The default is 0, the absence of any bit.
#define DOCWRT_FONT_FLAGS_WOFF1 1
#define DOCWRT_FONT_FLAGS_EOT 2
#define DOCWRT_FONT_FLAGS_TTF 4
#define DOCWRT_FONT_FLAGS_WOFF2 8

// Each constant in this group is 0, so a record cleared to zero already holds these choices.
#define DOCWRTPAGERESTRICTION_DEFAULT 0
#define DOCWRTPDFPROFILE_PDF 0
#define DOCWRTFONTEMBED_NOEMBED 0
#define DOCWRTPDFENCRYPTIONMODE_RC40BIT 0
#define DOCWRT1BITIMGCOMP_FLATE 0
#define DOCWRTCOLORIMGCOMP_FLATE_JPEG 0
#define DOCWRTPAGEFITTYPE_DEFAULT 0
#define DOCWRTPAGEMODETYPE_PAGEONLY 0
#define DOCWRTPAGELAYOUTTYPE_SINGLEPAGEDISPLAY 0
#define DOCWRTALTOXMLMEASUREMENTUNIT_MM10 0

/* Page types of V_DocWriterAddPageA / V_DocWriterInsertPage. */
#define DOCWRTPAGETYPE_SVG 1
// Raster and empty are numbered the other way round from the LD_ENTRY kinds below: 2 means raster
// here but an empty page there, and 3 the reverse. Translate between the two sets by name; never
// pass a number across.
#define DOCWRTPAGETYPE_RASTER 2
#define DOCWRTPAGETYPE_EMPTY 3

#ifndef VK_LOGPEN_DEFINED
#define VK_LOGPEN_DEFINED
// One guard macro covers both LOGPEN and LOGBRUSH, so a header that defines it first must supply
// both records.
typedef struct LOGPEN {
  uint32_t lopnStyle;
  VK_POINT lopnWidth;
  uint32_t lopnColor; /* 0x00BBGGRR */
} LOGPEN;
typedef struct LOGBRUSH {
  uint32_t lbStyle;
  uint32_t lbColor;
  uint64_t lbHatch;
} LOGBRUSH;
#endif
// These checks stand outside the guard and therefore also test definitions taken from another
// header. They do not lie under the one-byte packing: the fields of both records add up to 16
// bytes without padding.
DOCWRT_STATIC_ASSERT(sizeof(LOGPEN) == 16, "LOGPEN");
DOCWRT_STATIC_ASSERT(sizeof(LOGBRUSH) == 16, "LOGBRUSH");
DOCWRT_STATIC_ASSERT(sizeof(LOGFONT) == 60, "LOGFONT");

/* Percent report; any answer other than 1 stops the writer. */
typedef int (*STATUSCALLBACK)(int percent, void* userData);

#pragma pack(push, 1)

// Placed first in the options records of the formats, so a pointer to one of them can be passed as
// DOCWRTOPTIONS* and uStructSize read at offset 0 before the variant is known. Packing matters:
// natural alignment would round this from 36 up to 40 bytes and move the fields behind it.
typedef struct DOCWRTOPTIONS {
  uint32_t uStructSize;
  int32_t PageRestriction;
  double dEmptyPageWidth;  /* inches */
  double dEmptyPageHeight; /* inches */
  int32_t nEmptyPageResolution;
  int32_t bMaintainAspectRatio;
  int32_t nDocumentResolution;
} DOCWRTOPTIONS;

/* Formats 0, 6, 10, 11, 12. */
typedef struct DOCWRTVKDOPTIONS {
  DOCWRTOPTIONS Options;
  // Starts at offset 36, which is no multiple of 8. Read such pointers through the packed record;
  // an ordinary void** taken to the field would promise an alignment it lacks.
  void* pReserved;
} DOCWRTVKDOPTIONS, DOCWRTEMFOPTIONS, DOCWRTEPUBOPTIONS, DOCWRTMOBIOPTIONS, DOCWRTSVGOPTIONS;

/* Formats 2, 3, 8. */
typedef struct DOCWRTDOCOPTIONS {
  DOCWRTOPTIONS Options;
  int32_t TextMode;
  uint32_t uFlags;
} DOCWRTDOCOPTIONS, DOCWRTRTFOPTIONS, DOCWRTDOCXOPTIONS;

/* Formats 7, 9. */
typedef struct DOCWRTXLSOPTIONS {
  DOCWRTOPTIONS Options;
  void* pReserved;
  uint32_t uFlags;
} DOCWRTXLSOPTIONS, DOCWRTXPSOPTIONS;

/* Format 4: 56 bytes, or 76 with the fields after uFlags. */
typedef struct DOCWRTHTMOPTIONS {
  DOCWRTOPTIONS Options;
  int32_t Type;
  int32_t FontEmbed;
  int32_t bUseBackgroundColor;
  uint32_t rgbBackground;
  uint32_t uFlags;
  // First field beyond the 56-byte form. When uStructSize is 56, this and the fields after it lie
  // outside the caller's memory and must be neither read nor written.
  int32_t nImageFormat;
  int32_t bEmbedCSS;
  int32_t bEmbedImages;
  int32_t bEmbedFonts;
  uint32_t uFontFlags;
} DOCWRTHTMOPTIONS;

typedef struct DOCWRTTXTOPTIONS {
  DOCWRTOPTIONS Options;
  int32_t Type;
  int32_t bAddPageNumber;
  int32_t bAddPageBreak;
  int32_t bFormatted;
  uint32_t uFlags;
} DOCWRTTXTOPTIONS;

typedef struct DOCWRTJSONOPTIONS {
  DOCWRTOPTIONS Options;
  int32_t nPageWidth;
  int32_t nPageHeight;
  int32_t nResolution;
  // Lands on offset 48: 36 bytes of common options plus three 4-byte integers.
  double dXScale;
  double dYScale;
  int32_t bBottomLeftOrigin;
  void* pReserved;
} DOCWRTJSONOPTIONS;

typedef struct DOCWRTPDFAUTOBOOKMARK {
  uint32_t uStructSize;
  int32_t bUseStyles;
  int32_t bBold;
  int32_t bItalic;
  double dFontHeight;
  // Room for 31 bytes and the terminating zero; a UTF-8 name reaches that limit sooner when it has
  // characters of several bytes.
  char szFaceName[32];
} DOCWRTPDFAUTOBOOKMARK;

typedef struct DOCWRTPDFCUSTOMBOOKMARK {
  uint32_t uStructSize;
  int32_t nLevelNumber;
  int32_t nPageNumber;
  double dXCoordinate;
  double dYCoordinate;
  // Holds at most 99 bytes plus the terminator. Its odd start at offset 28 and length of 100 give
  // exactly 128 bytes, but only with packing.
  char szBookmarkName[100];
} DOCWRTPDFCUSTOMBOOKMARK;

typedef struct DOCWRTPDFBOOKMARK {
  uint32_t uStructSize; /* 32 */
  // The pointers come before their counts, and the arrays carry no length themselves, so a pointer
  // and its count have to be changed together.
  DOCWRTPDFAUTOBOOKMARK* pAutoBookmark;
  DOCWRTPDFCUSTOMBOOKMARK* pCustomBookmark;
  int32_t bAutoBookmark;
  int32_t nLevelsCount;
  int32_t nCustomBookmarksCount;
} DOCWRTPDFBOOKMARK;

/* Format 1: 244 bytes, or 260 with creator and producer. */
typedef struct DOCWRTPDFOPTIONS {
  DOCWRTOPTIONS Options;
  int32_t PdfProfile;
  int32_t FontEmbed;
  int32_t bImageOverText;
  uint32_t uFlags;
  int32_t bLinearized;
  // Char pointers like the passwords below, not wide strings. A plain structure assignment copies
  // the pointers and not the text, leaving two records that name the same memory.
  char* pwszTitle;
  char* pwszSubject;
  char* pwszKeywords;
  char* pwszAuthor;
  int32_t bProtected;
  char* pszUserPassword;
  char* pszOwnerPassword;
  int32_t EncryptionMode;
  int32_t bPrintEnabled;
  int32_t bHighQualityPrintEnabled;
  int32_t bCopyEnabled;
  int32_t bEditEnabled;
  int32_t bAnnotationsEnabled;
  int32_t bAssemblyEnabled;
  int32_t OneBitCompression;
  int32_t ColorImgCompression;
  int32_t nQualityFactor;
  // Embedded by value at offset 148 with its own uStructSize of 32, yet the bookmark arrays
  // themselves stay outside the record behind its two pointers.
  DOCWRTPDFBOOKMARK PdfBookmark;
  int32_t PageFitType;
  int32_t PageModeType;
  int32_t PageLayoutType;
  int32_t nInitialPage;
  double dZoomPercent;
  double dXCoordinate;
  double dYCoordinate;
  int32_t bHideToolbar;
  int32_t bHideMenubar;
  int32_t bHideWindowUI;
  int32_t bFitWindow;
  int32_t bCenterWindow;
  int32_t bDisplayDocTitle;
  // Begins at offset 244, the end of the short form. Test uStructSize before touching this field
  // or the next: a caller with the 244-byte record has no memory here.
  char* pwszCreator;
  char* pwszProducer;
} DOCWRTPDFOPTIONS;

/* The PDF library's annotation list. */
typedef struct DOCWRTANNOTATIONLIST {
  uint32_t uStructSize; /* 16 */
  uint32_t uCount;
  void* pAnnotations;
} DOCWRTANNOTATIONLIST;

/* 292-byte internal form of the PDF options. */
typedef struct VKDOCWRTPDFOPTIONS {
  // Stays first so that a pointer to the internal form also works as a pointer to the public
  // options. It always has the full 260 bytes, which puts pImgTmpFileList at 260 and annotations
  // at 260 + 8 + 4 + 4 = 276.
  DOCWRTPDFOPTIONS PdfOptions;
  char** pImgTmpFileList;
  int32_t nImgCount;
  int32_t bImageOverText;
  DOCWRTANNOTATIONLIST annotations;
} VKDOCWRTPDFOPTIONS;

/* Format 13: 200 bytes, or 208 with uFlags and nDesiredVersion. */
typedef struct DOCWRTALTOXMLOPTIONS {
  DOCWRTOPTIONS Options;
  int32_t MeasurementUnit;
  char* FileName;
  char* ProcessingDateTime;
  char* ProcessingAgency;
  char* ProcessingStepDescription;
  char* ProcessingStepSettings;
  char* SoftwareCreator;
  char* SoftwareName;
  char* SoftwareVersion;
  char* ApplicationDescription;
  int32_t FirstPhysicalPageNumber;
  int32_t Formatted;
  // An array inside the record rather than a pointer, so it travels with a structure copy, unlike
  // the strings above. It fills offsets 120 to 199, and uFlags follows at 200, where the short
  // form ends.
  char Indentation[80];
  uint32_t uFlags;
  int32_t nDesiredVersion;
} DOCWRTALTOXMLOPTIONS;

/* Page records. */
typedef struct DOCWRTPAGE {
  // These 8 bytes open each kind of page record. The size names the full record, for example 32
  // for an empty page and 16 for a raster page.
  uint32_t uStructSize;
  uint32_t uFlags;
} DOCWRTPAGE;

typedef struct DOCWRTEMPTYPAGE {
  DOCWRTPAGE Page;
  // Inches here, while DOCWRTPAGEPROP gives its rectangle in points: a width of 8.5 inches
  // corresponds to 612 points at 72 per inch.
  double dPageWidth;  /* inches */
  double dPageHeight; /* inches */
  int32_t nXResolution;
  int32_t nYResolution;
} DOCWRTEMPTYPAGE;

typedef struct DOCWRTRASTERPAGE {
  DOCWRTPAGE Page;
  BITMAPHANDLE* pOverlayBitmap;
} DOCWRTRASTERPAGE;

// Has the same 48 bytes as DOCWRTEMFPAGE, so uStructSize cannot tell the two apart. The overlay
// pointer sits at offset 16 in both, but offset 24 is a double here and a pointer there.
typedef struct DOCWRTSVGPAGE {
  DOCWRTPAGE Page;
  void* hSvgHandle;
  BITMAPHANDLE* pOverlayBitmap;
  double dPageWidth;
  double dPageHeight;
  void* hAnnObject;
} DOCWRTSVGPAGE;

typedef struct DOCWRTEMFPAGE {
  DOCWRTPAGE Page;
  void* hEmf;
  BITMAPHANDLE* pOverlayBitmap;
  void* pdwTextScale;
  void* hAnnObject;
  void* pData;
} DOCWRTEMFPAGE;

typedef struct DOCWRTPAGEPROP {
  uint32_t uStructSize;
  VK_RECT PageDimensions; /* points */
  uint32_t uLeftMargin;
  uint32_t uTopMargin;
  uint32_t uRightMargin;
  uint32_t uBottomMargin;
  uint32_t BackgroundColor; /* 0x00BBGGRR */
} DOCWRTPAGEPROP;

/* ---- Intermediate OCR document ("VORKOCRDocument") ---- */

typedef struct LdFileHeader {
  // Sixteen bytes have room for the 15 letters of "VORKOCRDocument" and a closing zero.
  char signature[16];
  uint32_t version;
  uint32_t entryCount;
  uint32_t reserved;
} LdFileHeader;

/* Entry kinds. */
#define LD_ENTRY_OCRPAGE 0
// The kind numbers match the method suffixes of DocumentWriterLD: kind 1 goes with ReadEntry1 and
// LdSvgEntry, kind 2 with ReadEntry2 and a bare LdEntryInfo, kind 3 with ReadEntry3 and
// LdRasterEntry. Kind 0 uses ReadPage and LdPageRecord.
#define LD_ENTRY_SVGPAGE 1
#define LD_ENTRY_EMPTYPAGE 2
#define LD_ENTRY_RASTERPAGE 3

typedef struct LdEntryInfo {
  // Size of this part alone, also when it opens a larger record: a page record has 28 here, not
  // its own 176 bytes.
  uint32_t uStructSize; /* 28 */
  // Zero is free to mean "append" because numbering starts at 1. A caller looping from 0 has to
  // add 1, or its first page is taken as an append.
  int32_t nIndex;       /* 1-based; 0 appends */
  int32_t nKind;
  int32_t nWidth;
  int32_t nHeight;
  int32_t nXResolution;
  int32_t nYResolution;
} LdEntryInfo;

/* The page record's view of the OCR library's 400-byte zone record
 * (OcrZoneRecord of vkocr.h, byte for byte): the fields the writer reads sit
 * at fixed places; the rest is carried unchanged. Named apart so that both
 * headers can be included in one file. */
typedef struct LdZoneRecord {
  uint32_t uStructSize; /* 400 */
  int32_t Id;
  char Name[80];
  VK_RECT Bounds;
  int32_t ZoneType;
  uint32_t CharacterFilters;
  int32_t Language;
  int32_t IsEngineZone;
  uint32_t ForeColor;
  uint32_t BackColor;
  int32_t ViewPerspective;
  int32_t TextDirection;
  int32_t TextStyle;
  float FontRatio;
  // Opaque to this header. Copy all 256 bytes with the zone; they fill the record from offset 144
  // to its fixed size of 400.
  uint8_t EngineData[256];
} LdZoneRecord;

typedef struct OcrZoneCellRecord {
  int32_t uStructSize;
  VK_RECT Bounds;
  int32_t CellType;
  int32_t BackgroundColor;
  // Colours, styles and widths each run left, top, right, bottom. Keep that order the same in all
  // three groups.
  int32_t LeftBorderColor;
  int32_t TopBorderColor;
  int32_t RightBorderColor;
  int32_t BottomBorderColor;
  int32_t LeftBorderStyle;
  int32_t TopBorderStyle;
  int32_t RightBorderStyle;
  int32_t BottomBorderStyle;
  int32_t LeftBorderWidth;
  int32_t TopBorderWidth;
  int32_t RightBorderWidth;
  int32_t BottomBorderWidth;
  int32_t BackgroundFillStyle;
} OcrZoneCellRecord;

/* One recognised character as the page record carries it (184 bytes): the
 * OCR library's 180-byte OcrCharacterRecord followed by the font index. */
typedef struct LdCharacterRecord {
  uint32_t uStructSize;
  uint32_t Code;
  // The number in a reserved name is the byte offset of the field: this one starts at 8, the later
  // ones at 52 and 82. They keep the named fields where the OCR library has them.
  uint8_t Reserved8[20];
  VK_RECT Bounds;
  // Bits, not one value: a character that ends a line, a paragraph and a zone at once has 1 | 2 |
  // 8 = 11. Test with AND, not with equality.
  uint32_t Positions; /* 1 line end, 2 paragraph, 4 word, 8 zone, 0x10 section */
  int32_t Base;
  uint8_t Reserved52[12];
  float FontSize;
  uint32_t FontStyles; /* 1 bold, 2 italic, 4 underline, 0x100 strike-out */
  uint32_t Color;
  uint32_t Language;
  uint16_t Orientation;
  uint8_t Reserved82[98];
  // Added behind the 180 bytes of the OCR library's record, so the strides differ: character 10
  // starts at byte 1800 in an array of that library and at 1840 here. Arrays have to be converted
  // one record at a time, never with a single block copy.
  int32_t FontIndex;
} LdCharacterRecord;

typedef struct LdZoneItem {
  LdZoneRecord Zone;
  // Number of records behind Cells. Each zone has its own cell array, a second level of memory
  // beneath the page's zone array.
  uint32_t CellCount;
  OcrZoneCellRecord* Cells;
} LdZoneItem;

typedef struct LdCharacterList {
  uint32_t Count;
  LdCharacterRecord* Characters;
} LdCharacterList;

// A slot takes 512 bytes because a character is stored as 4 bytes whatever the size of wchar_t.
// Slot i starts at element i * 128, so the third name begins at element 256.
#define LD_FONTNAME_CHARS 128 /* wide characters of one 512-byte slot */

// Fixed values first, then pointers to the bitmap, zones, characters and font names, then a
// trailer with flags, margins and background. Zones and character lists hold pointers of their
// own, so freeing the outer array before the inner ones would lose the addresses needed to release
// them.
typedef struct LdPageRecord {
  LdEntryInfo Info;
  uint32_t bRecognized;
  uint64_t uBitmapBytes;
  uint64_t uBitmapKiB;
  uint32_t uZoneBlockBytes;
  uint32_t uCharBlockBytes;
  uint32_t uFontBlockBytes;
  uint64_t uExtraBytes;
  uint32_t uReserved;
  uint8_t Reserved[20];
  BITMAPHANDLE* pBitmap;
  uint32_t bBitmapOwned;
  uint32_t nZoneCount;
  LdZoneItem* pZones;
  // Separate from nZoneCount. Bound a loop over pCharLists with this count and do not assume the
  // two are equal.
  uint32_t nCharListCount;
  LdCharacterList* pCharLists;
  uint32_t nFontCount;
  uint32_t* pFontNames; /* nFontCount slots of 128 wide characters */
  // Keeps the trailer at offset 148: pFontNames ends at 140 and these 8 bytes fill the gap.
  // Removing them would shift uPageFlags and what follows.
  uint8_t NotStored[8];
  uint32_t uPageFlags;
  uint32_t uReserved2;
  int32_t nMarginLeft;
  int32_t nMarginTop;
  int32_t nMarginRight;
  int32_t nMarginBottom;
  uint32_t BackgroundColor;
} LdPageRecord;

typedef struct LdSvgEntry {
  LdEntryInfo Info;
  uint64_t uDataBytes;
  uint64_t uBitmapBytes;
  uint64_t uBitmapKiB;
  // Raw bytes whose length is in uDataBytes; do not look for a terminating zero.
  uint8_t* pData;
  BITMAPHANDLE* pBitmap;
  // Kept beside pBitmap in the page, SVG and raster records, so that a bitmap lent to the record
  // can be told from one belonging to it. Set both together whenever the bitmap is replaced.
  uint32_t bBitmapOwned;
} LdSvgEntry;

typedef struct LdRasterEntry {
  LdEntryInfo Info;
  uint64_t uBitmapBytes;
  uint64_t uBitmapKiB;
  BITMAPHANDLE* pBitmap;
  uint32_t bBitmapOwned;
} LdRasterEntry;

/* Records of the OCR bridge. */
typedef int (*DOCWRTOCRPROGRESS)(void* userData, int step, int pageIndex);
// The bitmap is passed in by the caller of this function and filled by it; the pixels do not come
// back through the return value.
typedef int (*DOCWRTOCRLOADPAGEBITMAP)(void* userData, int reserved, int pageIndex,
                                       BITMAPHANDLE* bitmap);
typedef struct DOCWRTOCRCALLBACKS {
  DOCWRTOCRPROGRESS pfnProgress;
  DOCWRTOCRLOADPAGEBITMAP pfnLoadPageBitmap;
} DOCWRTOCRCALLBACKS;
// Not a shortened DOCWRTOCRCALLBACKS: the load function is at offset 0 here and at offset 8 there.
// A cast between the two would call the wrong function.
typedef struct DOCWRTOCRPAGELOADER {
  DOCWRTOCRLOADPAGEBITMAP pfnLoadPageBitmap;
} DOCWRTOCRPAGELOADER;
typedef struct DOCWRTOCREXTRA {
  uint32_t uStructSize; /* 8 */
  int32_t bMobileImagePreprocess;
} DOCWRTOCREXTRA;

#pragma pack(pop)

DOCWRT_STATIC_ASSERT(sizeof(DOCWRTOPTIONS) == 36, "DOCWRTOPTIONS");
// The totals presume 8-byte pointers: 36 + 8 = 44 here. With 4-byte pointers the sum would be 40
// and the check would not hold.
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTVKDOPTIONS) == 44, "DOCWRTVKDOPTIONS");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTDOCOPTIONS) == 44, "DOCWRTDOCOPTIONS");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTXLSOPTIONS) == 48, "DOCWRTXLSOPTIONS");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTHTMOPTIONS) == 76, "DOCWRTHTMOPTIONS");
// Pins the place where the short form ends: 36 bytes of common options and five 4-byte fields make
// 56. A new field may therefore only follow the last one.
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTHTMOPTIONS, nImageFormat) == 56, "HTML short form");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTTXTOPTIONS) == 56, "DOCWRTTXTOPTIONS");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTTXTOPTIONS, bFormatted) == 48, "bFormatted");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTJSONOPTIONS) == 76, "DOCWRTJSONOPTIONS");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTPDFAUTOBOOKMARK) == 56, "auto bookmark");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTPDFCUSTOMBOOKMARK) == 128, "custom bookmark");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTPDFBOOKMARK) == 32, "bookmark");
// Checks at several places inside the record, not just its total, also catch two changes that
// cancel out in the final size and narrow down where a shift began.
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTPDFOPTIONS, uFlags) == 48, "PDF uFlags");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTPDFOPTIONS, pszUserPassword) == 92, "user password");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTPDFOPTIONS, PdfBookmark) == 148, "PdfBookmark");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTPDFOPTIONS, dZoomPercent) == 196, "dZoomPercent");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTPDFOPTIONS, pwszCreator) == 244, "creator");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTPDFOPTIONS) == 260, "DOCWRTPDFOPTIONS");
DOCWRT_STATIC_ASSERT(offsetof(VKDOCWRTPDFOPTIONS, annotations) == 276, "annotations");
DOCWRT_STATIC_ASSERT(sizeof(VKDOCWRTPDFOPTIONS) == 292, "VKDOCWRTPDFOPTIONS");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTALTOXMLOPTIONS, FirstPhysicalPageNumber) == 112, "ALTO page");
DOCWRT_STATIC_ASSERT(offsetof(DOCWRTALTOXMLOPTIONS, uFlags) == 200, "ALTO flags");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTALTOXMLOPTIONS) == 208, "DOCWRTALTOXMLOPTIONS");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTEMPTYPAGE) == 32, "DOCWRTEMPTYPAGE");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTRASTERPAGE) == 16, "DOCWRTRASTERPAGE");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTSVGPAGE) == 48, "DOCWRTSVGPAGE");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTEMFPAGE) == 48, "DOCWRTEMFPAGE");
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTPAGEPROP) == 40, "DOCWRTPAGEPROP");
DOCWRT_STATIC_ASSERT(sizeof(LdFileHeader) == 28, "LdFileHeader");
DOCWRT_STATIC_ASSERT(sizeof(LdEntryInfo) == 28, "LdEntryInfo");
DOCWRT_STATIC_ASSERT(sizeof(LdZoneRecord) == 400, "LdZoneRecord");
DOCWRT_STATIC_ASSERT(sizeof(OcrZoneCellRecord) == 80, "OcrZoneCellRecord");
DOCWRT_STATIC_ASSERT(offsetof(LdCharacterRecord, Bounds) == 28, "char bounds");
DOCWRT_STATIC_ASSERT(offsetof(LdCharacterRecord, FontSize) == 64, "char size");
DOCWRT_STATIC_ASSERT(offsetof(LdCharacterRecord, Orientation) == 80, "char orientation");
// 180 bytes of the OCR library's character plus 4 for FontIndex.
DOCWRT_STATIC_ASSERT(sizeof(LdCharacterRecord) == 184, "LdCharacterRecord");
DOCWRT_STATIC_ASSERT(sizeof(LdZoneItem) == 412, "LdZoneItem");
DOCWRT_STATIC_ASSERT(sizeof(LdCharacterList) == 12, "LdCharacterList");
DOCWRT_STATIC_ASSERT(offsetof(LdPageRecord, pBitmap) == 92, "page bitmap");
DOCWRT_STATIC_ASSERT(offsetof(LdPageRecord, uPageFlags) == 148, "page trailer");
DOCWRT_STATIC_ASSERT(sizeof(LdPageRecord) == 176, "LdPageRecord");
DOCWRT_STATIC_ASSERT(sizeof(LdSvgEntry) == 72, "LdSvgEntry");
DOCWRT_STATIC_ASSERT(sizeof(LdRasterEntry) == 56, "LdRasterEntry");

#ifdef __cplusplus
namespace VkDocWrt {
namespace Internal {
/* The intermediate OCR document object. The slot order is shared with the
 * OCR library: never reorder. */
class DocumentWriterLD {
 public:
  // The limit is in KiB, whereas several sizes in the records are in bytes.
  virtual void SetMaxMemory(int32_t limitKiB) = 0;
  virtual int32_t GetMaxMemory() = 0;
  virtual int Open(const char* path, int32_t mode, int32_t useTempFile) = 0;
  virtual uint32_t GetPageCount() = 0;
  virtual void Close() = 0;
  // Tells the kind before anything large is read. Walk the entries with this call and pick the
  // reader by nKind, since each Read method fills a record of a different layout.
  virtual int GetEntryInfo(int32_t index, LdEntryInfo* out) = 0;
  virtual int ReadPage(int32_t index, LdPageRecord* out, int32_t skipImageAndText) = 0;
  virtual int ReadEntry1(uint32_t index, LdSvgEntry* out) = 0;
  // Stands before ReadEntry2 on purpose of the shared slot order, which runs 1, 3, 2 for the Write
  // methods too. Sorting them by number would make the other library call the wrong method without
  // a compile error.
  virtual int ReadEntry3(uint32_t index, LdRasterEntry* out) = 0;
  virtual int ReadEntry2(uint32_t index, LdEntryInfo* out) = 0;
  virtual int GetHeader(LdFileHeader* out) = 0;
  virtual int ReadHeader(LdFileHeader* out) = 0;
  virtual int WritePage(LdPageRecord* record) = 0;
  virtual int WriteEntry1(LdSvgEntry* record) = 0;
  virtual int WriteEntry3(LdRasterEntry* record) = 0;
  virtual int WriteEntry2(LdEntryInfo* record) = 0;
  // The Free methods cover the records that carry pointers. An empty page is a bare LdEntryInfo
  // with nothing to release, hence no FreeEntry2.
  virtual void FreePage(LdPageRecord* record) = 0;
  virtual void FreeEntry1(LdSvgEntry* record) = 0;
  virtual void FreeEntry3(LdRasterEntry* record) = 0;
  virtual int CopyFile(const char* sourcePath, int32_t sourceTemp, const char* destinationPath,
                       int32_t destinationTemp) = 0;
  virtual int Append(DocumentWriterLD* other) = 0;
  virtual int32_t IsOpen() = 0;
  // Comes last because a virtual destructor takes two slots under the Itanium C++ ABI and may take
  // one elsewhere; here it cannot move the methods before it.
  virtual ~DocumentWriterLD() {}
};
}  // namespace Internal
}  // namespace VkDocWrt
typedef VkDocWrt::Internal::DocumentWriterLD DocumentWriterLD;
#else
// C code sees an incomplete type: it can hold the pointer and pass it to the functions below, but
// cannot call the methods.
typedef struct DocumentWriterLD DocumentWriterLD;
#endif

typedef struct DocWriterContext DocWriterContext;

/* Intermediate OCR document object. */
VK_API(int) V_DocWriter_CreateLDObject(DocumentWriterLD** out);
// Counterpart of V_DocWriter_CreateLDObject. Use it instead of delete, so that the library which
// made the object also disposes of it.
VK_API(int) V_DocWriter_DestroyLDObject(DocumentWriterLD* object);

/* Options records; uStructSize selects the variant. */
VK_API(int) V_DocWriterGetDefaultOptions(int format, DOCWRTOPTIONS* record);
// The format has to match both records, since the common header alone does not tell which pointers
// follow it.
VK_API(int) V_DocWriterCopyOptions(int format, const DOCWRTOPTIONS* source, DOCWRTOPTIONS* destination);
VK_API(int) V_DocWriterFreeOptions(int format, DOCWRTOPTIONS* record);

/* Writer life. */
VK_API(int) V_DocWriterInitA(DocWriterContext** phDocument, const char* pszFileName, int nFormat,
                             DOCWRTOPTIONS* pOptions, STATUSCALLBACK pfnStatus, void* pUserData);
// Closes the sequence begun by V_DocWriterInitA: create the context, add a page, draw on it,
// repeat for more pages, then finish.
VK_API(int) V_DocWriterFinishA(DocWriterContext* hDocument);
VK_API(int) V_DocWriterGetDocumnetType(DocWriterContext* hDocument, int* pnFormat);
// Without an out parameter, the answer can only come back as the return value, unlike in
// V_DocWriterGetDocumnetType, so do not treat it as a plain status.
VK_API(int) V_DocWriterGetEngineType(DocWriterContext* hDocument);
VK_API(int) V_DocWriterSetCallBack(DocWriterContext* hDocument, STATUSCALLBACK pfnStatus, void* pUserData);
VK_API(int) V_DocWriterSetFonts(DocWriterContext* hDocument, const char** ppszFontNames, int nCount);
VK_API(int) V_DocWriterAddAnnotations(DocWriterContext* hDocument, void* pAnnotations);

/* Pages. */
VK_API(int) V_DocWriterAddPageA(DocWriterContext* hDocument, int nPageType, void* pPage);
// The record is passed as void*, so the compiler cannot notice a page type that disagrees with it.
VK_API(int) V_DocWriterInsertPage(DocWriterContext* hDocument, int nPageType, void* pPage, int nIndex);
VK_API(int) V_DocWriterAddEmptyPage(DocWriterContext* hDocument, int nIndex, const DOCWRTEMPTYPAGE* pPage,
                                    const DOCWRTPAGEPROP* pProperties);
/* Resolution for a picture of width x height pixels that stores none: given
 * when above 0; else the one at which it is A4, Letter or Legal (either way
 * up) when that lies between 150 and 600 dpi; else 300. Raster pages whose
 * bitmap has no resolution take it. */
VK_API(int) V_DocWriterPictureResolution(int width, int height, int given);
// For a bitmap of 1700 x 2200 pixels with no resolution, Letter's 8.5 x 11 inches gives 200 dpi.
// One of 800 x 600 gets 300: its long side over 11 inches is only about 73 dpi, below the 150
// limit.
VK_API(int) V_DocWriterAddRasterPage(DocWriterContext* hDocument, int nIndex, const DOCWRTRASTERPAGE* pPage,
                                     const DOCWRTPAGEPROP* pProperties);
/* PDF documents: the JPEG data the next bitmap drawn was decoded from. When
   that bitmap is shown upright at its own size, the data are stored unchanged
   instead of being coded again. Copied; a null pointer clears them. Other
   formats answer VK_ERR_NOT_AVAILABLE; data that are no baseline or
   progressive 8-bit JPEG, VK_ERR_FORMAT. */
VK_API(int) V_DocWriterSetPageJpeg(DocWriterContext* hDocument, const void* pData, uint64_t uSize);
VK_API(int) V_DocWriterAddSvgPage(DocWriterContext* hDocument, int nIndex, const DOCWRTSVGPAGE* pPage);
// Has its own call because no DOCWRTPAGETYPE value stands for an EMF page.
VK_API(int) V_DocWriterAddEmfPage(DocWriterContext* hDocument, int nIndex, const DOCWRTEMFPAGE* pPage);
VK_API(int) V_DocWriterUpdateMetaFileResolution(DocWriterContext* hDocument, int nXResolution,
                                                int nYResolution);

/* Drawing on the current page. */
VK_API(int) V_DocWriterAddPolyline(DocWriterContext* hDocument, const VK_POINT* points, int count,
                                   const LOGPEN* pen, void* reserved);
VK_API(int) V_DocWriterAddPolygon(DocWriterContext* hDocument, const VK_POINT* points, int count,
                                  const LOGPEN* pen, const LOGBRUSH* brush, void* reserved);
VK_API(int) V_DocWriterAddVertex(DocWriterContext* hDocument, const VK_POINT* point, uint32_t color);
VK_API(int) V_DocWriterAddLine(DocWriterContext* hDocument, const VK_POINT* start, const VK_POINT* end,
                               const LOGPEN* pen);
VK_API(int) V_DocWriterAddArc(DocWriterContext* hDocument, const VK_POINT* centre, uint32_t radius,
                              const LOGPEN* pen, double startAngle, double sweepAngle);
VK_API(int) V_DocWriterAddEllipse(DocWriterContext* hDocument, const VK_POINT* centre, uint32_t xRadius,
                                  uint32_t yRadius, const LOGPEN* pen, const LOGBRUSH* brush);
VK_API(int) V_DocWriterAddRectangle(DocWriterContext* hDocument, const VK_POINT* topLeft,
                                    const VK_POINT* bottomRight, const LOGPEN* pen, const LOGBRUSH* brush,
                                    void* reserved);
VK_API(int) V_DocWriterAddPie(DocWriterContext* hDocument, const VK_POINT* centre, uint32_t radius,
                              const LOGPEN* pen, const LOGBRUSH* brush, double startAngle, double sweepAngle);
// The two arrays run in parallel, one type byte for each point, so both need count elements.
VK_API(int) V_DocWriterAddPolydraw(DocWriterContext* hDocument, const VK_POINT* points, const uint8_t* types,
                                   int count, const LOGPEN* pen, const LOGBRUSH* brush);
// JPEG data given to V_DocWriterSetPageJpeg belong to the next bitmap drawn. Set them right before
// this call, with no other bitmap in between.
VK_API(int) V_DocWriterAddBitmap(DocWriterContext* hDocument, const VK_RECT* destination, BITMAPHANDLE* bitmap,
                                 float rotation);
/* x, y, width, largest word gap, extent, vertical scale; baseline bits, flags. */
VK_API(int) V_DocWriterAddText(DocWriterContext* hDocument, const wchar_t* text, LOGFONT* font, LOGPEN* pen,
                               LOGBRUSH* brush, double* advances, double x, double y, double width,
                               double maxGap, double extent, double yScale, int alignment, int flags);

/* OCR bridge. */
VK_API(int) V_DocWriterFromOcr(DocumentWriterLD* object, void* userData, intptr_t reserved,
                               const DOCWRTOCRCALLBACKS* callbacks, const char* fileName, int format,
                               DOCWRTOPTIONS* options, STATUSCALLBACK pfnStatus, void* statusUserData,
                               const DOCWRTOCREXTRA* extra);
// Works from a single page record, so no DocumentWriterLD is needed. It takes the small loader
// record and has no status callback through which to report percent or be stopped.
VK_API(int) V_DocWriterFromOcrPage(LdPageRecord* page, void* userData, const DOCWRTOCRPAGELOADER* loader,
                                   const char* fileName, int format, DOCWRTOPTIONS* options,
                                   const DOCWRTOCREXTRA* extra);

/* Whole intermediate OCR documents. */
#define DOCWRTVKDDOCUMENTTYPE_OCR 0    /* every entry an OCR page */
#define DOCWRTVKDDOCUMENTTYPE_SVG 1    /* every entry an SVG page */
// Another numbering of its own: raster is 2 here but 3 among the LD_ENTRY kinds, so an entry kind
// cannot be stored as a document type directly.
#define DOCWRTVKDDOCUMENTTYPE_RASTER 2 /* every entry a raster page */
#define DOCWRTVKDDOCUMENTTYPE_MIXED 3  /* entries of different kinds */
typedef struct DOCWRTVKDFILEINFO {
  uint32_t uStructSize; /* 12 */
  // Set a value of your own before the call; otherwise a file of nothing but empty pages leaves
  // whatever the memory held, which may look like a valid type.
  uint32_t DocumentType; /* left as it is when every entry is an empty page */
  uint32_t nPageCount;
} DOCWRTVKDFILEINFO;
DOCWRT_STATIC_ASSERT(sizeof(DOCWRTVKDFILEINFO) == 12, "DOCWRTVKDFILEINFO");

/* Appends the object's entries to a valid file at path, else writes a new one. */
VK_API(int) V_SaveToLD(DocumentWriterLD* source, const char* path);
VK_API(int) V_DocWriterGetVkdFileInfo(const char* path, DOCWRTVKDFILEINFO* info);
// Source first, destination second, the reverse of the usual C copy functions; the destination is
// the file that grows.
VK_API(int) V_DocWriterAppendVkdA(const char* sourcePath, const char* destinationPath);
VK_API(int) V_DocWriterConvertInternal(const char* sourcePath, const char* outputPath, int format,
                                       DOCWRTOPTIONS* options, STATUSCALLBACK pfnStatus, void* pUserData,
                                       int reserved);
VK_API(int) V_DocWriterConvertA(const char* sourcePath, const char* outputPath, int format,
                                DOCWRTOPTIONS* options, STATUSCALLBACK pfnStatus, void* pUserData);
/* The recognised text as JSON (pages, paragraphs, lines, words). */
VK_API(int) V_SaveToJSON(DocumentWriterLD* object, const char* path, DOCWRTJSONOPTIONS* options);

#endif
