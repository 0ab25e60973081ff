/* File host (libvkfil): the records shared by the host and every format
 * plug-in, the filter entry points a plug-in exports, the host functions a
 * plug-in reaches through the records, and the host's own exports.
 *
 * Every record is packed; the offsets pinned below are binding because
 * plug-ins read and write them directly. Fields that callers name without an
 * offset were placed by us in gaps nobody else uses; they are marked "ours". */
#ifndef VKFIL_H
#define VKFIL_H

#include <stddef.h>
#include <stdint.h>

#include "vkbitmap_handle.h"
#include "vkdoccore_output.h"
#include "vkfil_attachments.h"
#include "vkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sizes ------------------------------------------------------------ */

#define VK_FILEINFO_SIZE          1784
#define VK_FILEINFO_SIZE_BASIC    1656 /* words [414]-[419] only beyond this */
#define VK_LOADOPTIONS_SIZE       84
#define VK_RENDERSETTINGS_SIZE    68
#define VK_FILTERINFO_SIZE        1176
#define VK_FILTERLOAD_SIZE        2412
#define VK_FILTERSLOT_SIZE        76
#define VK_DOCCOREOUTPUT_SIZE     72

/* Page number that asks for information only (nothing cached). */
#define VK_PAGE_INFO_ONLY (-1001)
/* Page number several plug-ins read as page 1. */
#define VK_PAGE_FIRST_ALIAS 32000
/* Most pixels of a page picture the host decodes or saves (2^28). */
#define VK_FILEHOST_MAX_PIXELS 268435456LL

/* ---- Format identifiers ([1] of FilterFileInfo, save formats) ---------- */

#define VK_FMT_GIF            2
#define VK_FMT_LOSSLESS       3   /* host's lossless choice: PNG */
#define VK_FMT_BMP            6
#define VK_FMT_JPEG           10
#define VK_FMT_WMF            15
#define VK_FMT_PICT           56  /* recognised, not decoded: -16 */
#define VK_FMT_JPEG_420       21
#define VK_FMT_JPEG_422       23
#define VK_FMT_CCITT_G3_1D    66
#define VK_FMT_CCITT_G3_2D    67
#define VK_FMT_CCITT_G4       68
#define VK_FMT_PNG            75
#define VK_FMT_EMF            116
#define VK_FMT_PDF            146
#define VK_FMT_RAW_SAMPLES    153
#define VK_FMT_TIFF_LZW       178
#define VK_FMT_JBIG2          183
#define VK_FMT_RTF_BODY       226 /* nested request: route to the RTF plug-in */
#define VK_FMT_DXF_R12        58  /* AC1006/AC1009 drawings */
#define VK_FMT_HPGL           137 /* HP-GL/2 plot streams */
#define VK_FMT_PTK            249
#define VK_FMT_PCL            251
#define VK_FMT_AFP            252
#define VK_FMT_DXF            290
#define VK_FMT_AFP_SEGMENTS   340 /* page-segment streams */
#define VK_FMT_PCLXL          349
#define VK_FMT_RTF            305
#define VK_FMT_TEXT           316
#define VK_FMT_JPEG2000       323
#define VK_FMT_XLS            341
#define VK_FMT_DOC            342
#define VK_FMT_PPT            344 /* save: slides of DIB pictures */
#define VK_FMT_PPT_JPEG       345 /* save: slides of JPEG pictures */
#define VK_FMT_PPT_PNG        346 /* save: slides of PNG pictures */
#define VK_FMT_DOCX           350
#define VK_FMT_XLSX           351
#define VK_FMT_PPTX           352
#define VK_FMT_HTML           369
#define VK_FMT_MOBI           370
#define VK_FMT_EPUB           371
#define VK_FMT_PST            385
#define VK_FMT_MSG            386
#define VK_FMT_MIME           387
#define VK_FMT_CSV            401
#define VK_FMT_XLSB           403
#define VK_FMT_TIFF           1000 /* ours: plain TIFF through the host codec */

/* ---- Flags -------------------------------------------------------------- */

/* V_SaveFileA flags / FilterSaveRecord.SaveFlags: add the page to the file
 * (a presentation gets one more slide). */
#define VK_SAVE_APPEND 0x4u

/* Row callback flags (see RowCallback). */
#define VK_ROW_ALWAYS  0x3u
#define VK_ROW_FIRST   0x4u
#define VK_ROW_LAST    0x8u

/* Bitmap handle flag a plug-in sets on its own page before delivering it row
 * by row straight from the storage, when it neither changes a row once sent
 * nor uses the page after the last row except to free it: the host may then
 * keep the storage instead of copying the rows, leaving the handle empty. */
#define VK_BMF_ROWS_HANDOVER 0x40000000u

/* FilterFileInfo [148]. */
#define VK_FI_TRANSPARENT      0x800u
#define VK_FI_SUBREQUEST       0x1000u /* nested request (text plug-in, HTML family) */
#define VK_FI_TEXT_EXPECTED    0x2000u
#define VK_FI_ACCEPT_AS_TEXT   0x80000u
#define VK_FI_HAS_BOM          0x2000000u
/* Plug-in answer to VK_SLOT_COUNT_LATER: the file is checked, its pages are
 * counted by the next info call made without that flag. */
#define VK_FI_PAGES_PENDING    0x4000000u

/* FilterLoadOptions +56. */
#define VK_LO_SUBBLOCK_SUPPLIED 0x4u
#define VK_LO_OCR               0x10u

/* FilterDataSlot +20. */
#define VK_SLOT_COUNT_PAGES 0x1u
#define VK_SLOT_KEEP_BLOCK  0x2u
/* The host asks again before it needs the page count: a plug-in may check the
 * file now and leave the count (VK_FI_PAGES_PENDING). Others ignore it. While
 * the count is pending, document-core output may come through the same slot. */
#define VK_SLOT_COUNT_LATER 0x4u

/* Slot kinds. */
#define VK_KIND_DEFAULT (-1)
#define VK_KIND_LIST    (-2)

/* V_FileInfoA flags. */
#define VK_INFO_TOTAL_PAGES 0x1u

/* V_LoadFileA flags. */
#define VK_LF_ALLOCATE    0x1u
#define VK_LF_STORE       0x2u
#define VK_LF_NO_CONVMEM  0x800u

/* Service numbers of the service-table getter. */
#define VK_SVC_INFO_FROM_MEMORY    3
#define VK_SVC_BITMAP_TO_GLOBAL    7
#define VK_SVC_RELEASE_DOCCORE     9
#define VK_SVC_REUSE_DRAWINGS      11
#define VK_SVC_RELEASE_SUBBLOCK    12
#define VK_SVC_RESTORE_STATE       13
#define VK_SVC_SAVE_STATE          14
#define VK_SVC_NOTE_FAILURE        15  /* FailureNoteFunction */

/* ---- Forward declarations ---------------------------------------------- */

typedef struct FilterFileInfo FilterFileInfo;
typedef struct FilterLoadOptions FilterLoadOptions;
typedef struct FilterDataSlot FilterDataSlot;
typedef struct FilterInfoRecord FilterInfoRecord;
typedef struct FilterLoadRecord FilterLoadRecord;
typedef struct FilterSaveRecord FilterSaveRecord;
typedef struct FilterSaveOptions FilterSaveOptions;
typedef struct StatusCallbackRecord StatusCallbackRecord;
typedef struct PasswordSource PasswordSource;
typedef struct MetaDataRequest MetaDataRequest;
typedef struct ImageRequest ImageRequest;
typedef struct TxtLoadOptions TxtLoadOptions;   /* owned by the text plug-in */
typedef struct HtmlLoadOptions HtmlLoadOptions; /* owned by the HTML family */

/* ---- Callbacks the host hands to plug-ins ------------------------------ */

/* Rows, top-down by index, on the thread that called fltLoad. flags: bits 0
 * and 1 always, 4 first row, 8 last row (7, 3, 11, 15). count > 1 for bands
 * (rows contiguous at (width * bpp + 7) / 8 bytes). 1 continues. */
typedef int (*RowCallback)(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows,
                           uint32_t flags, int32_t row, int32_t count, void* user);
/* Units: 0 pixels, 1 inches, 2 millimetres. Never throws. */
typedef double (*UnitConvertFunction)(int32_t horizontal, int32_t fromDpi, int32_t fromUnit,
                                      int32_t toDpi, int32_t toUnit, double value);
/* Leaves page size and margins of settings in inches; zero size -> width x height. */
typedef int (*PageSettingsNormaliser)(int32_t unit, void* settings, int32_t flag,
                                      double width, double height);
/* Picture bytes -> bitmap; bpp 0 keeps the stored depth; order 1 BGR, 0 RGB. */
typedef int (*LoadFromMemoryFunction)(const void* data, BITMAPHANDLE* bitmap,
                                      uint32_t bitmapSize, int32_t bpp, int32_t order,
                                      uint64_t length, FilterLoadOptions* options,
                                      FilterFileInfo* info);
/* File -> bitmap; positive = loaded. */
typedef int (*LoadFileFunction)(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize,
                                int32_t bpp, int32_t order, int32_t flags,
                                FilterLoadOptions* options);
/* File information by path; for nested requests the sub-filter's cache block
 * comes back in bytes 1760/1768/1776. flags: VK_SLOT_* of the caller. */
typedef int (*FileInfoByPathFunction)(const char* path, FilterFileInfo* info, uint32_t size,
                                      uint32_t flags, FilterLoadOptions* options);
typedef int (*InfoFromMemoryFunction)(const void* data, FilterFileInfo* info, uint32_t size,
                                      uint64_t length, uint32_t flags,
                                      FilterLoadOptions* options);
/* Nested page loads whose rows go straight to the caller's row callback. */
typedef int (*BitmapLoadPathFunction)(const char* path, BITMAPHANDLE* bitmap,
                                      uint32_t bitmapSize, int32_t bpp, int32_t order,
                                      int32_t flags, RowCallback callback, void* user,
                                      FilterLoadOptions* options, FilterFileInfo* info);
typedef int (*BitmapLoadMemoryFunction)(const void* data, BITMAPHANDLE* bitmap,
                                        uint32_t bitmapSize, int32_t bpp, int32_t order,
                                        int32_t flags, RowCallback callback, void* user,
                                        uint64_t length, FilterLoadOptions* options,
                                        FilterFileInfo* info);
/* Nested loads into the host's drawing engine / the document core. */
typedef int (*EngineLoadMemoryFunction)(const void* data, void* engineArgument, uint64_t length,
                                        FilterLoadOptions* options, FilterFileInfo* info,
                                        void* engine);
typedef int (*DocCoreLoadFileFunction)(const char* path, uint64_t target,
                                       FilterLoadOptions* options, FilterFileInfo* info);
typedef int (*DocCoreLoadMemoryFunction)(const void* data, uint64_t target, uint64_t length,
                                         FilterLoadOptions* options, FilterFileInfo* info);
/* Service table: a function for the number, or null. */
typedef void* (*ServiceGetter)(int32_t number);
/* Service 15: a plug-in's words for why the call fails (UTF-8), which the
 * host's failure message then carries; the first one of a request stays. */
typedef void (*FailureNoteFunction)(const char* cause);
/* Service 7 and the save-record bitmap-to-memory function: a kernel global
 * handle holding the encoded picture and its size; result <= 0 is failure. */
typedef int (*BitmapToGlobalFunction)(void** handle, BITMAPHANDLE* bitmap, int32_t format,
                                      int32_t bpp, int32_t quality, uint64_t* size,
                                      void* reserved);
typedef int (*ReleaseDocCoreFunction)(void* handle);
typedef int (*ReuseDrawingsFunction)(void);
typedef int (*ReleaseSubBlockFunction)(int32_t kind, void* block, uint64_t size, int32_t flag);
typedef void (*RestoreStateFunction)(uint64_t state);
typedef uint64_t (*SaveStateFunction)(void);
/* Status: called with 0 and the user data; anything but 1 ends the call. */
typedef int (*StatusCallback)(int32_t value, void* user);
/* 1 = a password was handed back in *text (kernel-allocated; the receiver
 * frees it with V_FreeBuffer); null text = none. */
typedef int (*PasswordCallback)(const char* fileName, char** text, void* user);
/* Metadata: called once before any item is written; the host allocates then. */
typedef int (*MetaDataItemCallback)(void* holder, int32_t count);
typedef int (*PtkImageCallback)(ImageRequest* request, uint64_t user);
/* Row-by-row save pipeline of the CMP codec. */
typedef int (*SavePrepareFunction)(BITMAPHANDLE* source, BITMAPHANDLE* working, int32_t bpp,
                                   uint32_t* saveFlags, int32_t reserved, int32_t one,
                                   uint64_t hostValue1, uint64_t hostValue2, void* context);
typedef int (*SaveFetchRowFunction)(BITMAPHANDLE* working, uint8_t* row, int32_t index,
                                    int32_t count, uint32_t saveFlags, uint64_t hostValue1,
                                    uint64_t hostValue2, void* context);
typedef int (*SaveFinishFunction)(BITMAPHANDLE* working, void* context);

/* ---- Filter entry points a plug-in exports ----------------------------- */

typedef void (*FilterCleanupFunction)(void* argument1, void* argument2);
typedef int (*RegisterCleanupFunctionProc)(uint32_t identifier, FilterCleanupFunction function,
                                           void* argument1, void* argument2);
typedef int (*fltInfoProc)(FilterInfoRecord* record);
typedef int (*fltLoadProc)(FilterLoadRecord* record);
typedef int (*fltFreeDataProc)(void* block, int32_t flag);
typedef int (*fltSaveProc)(FilterSaveRecord* record);
typedef int (*fltReadFileMetaDataItemsProc)(MetaDataRequest* request);

#pragma pack(push, 1)

/* ---- Records ------------------------------------------------------------ */

/* 68 bytes; compared byte for byte as a cache key. */
typedef struct RenderSettings {
  uint32_t uStructSize;   /*  0: 68 */
  double PageWidth;       /*  4 */
  double PageHeight;      /* 12 */
  double LeftMargin;      /* 20 */
  double TopMargin;       /* 28 */
  double RightMargin;     /* 36 */
  double BottomMargin;    /* 44 */
  int32_t Unit;           /* 52: 0 pixels, 1 inches, 2 millimetres */
  int32_t XResolution;    /* 56: 0 = screen dpi or 96 */
  int32_t YResolution;    /* 60 */
  int32_t PageSizeMode;   /* 64: 0 format's own size, else size above */
} RenderSettings;

typedef struct StatusCallbackRecord {
  uint32_t uReserved;     /*  0: not read */
  StatusCallback Callback;/*  4 */
  void* UserData;         /* 12 */
} StatusCallbackRecord;

typedef struct PasswordSource {
  uint8_t Reserved[8];        /*  0 */
  const char* Password;       /*  8: UTF-8, null/empty = none */
  PasswordCallback Callback;  /* 16 */
  void* UserData;             /* 24 */
} PasswordSource;

/* 84 bytes. */
struct FilterLoadOptions {
  uint32_t uStructSize;       /*  0: 84 */
  int32_t XResolution;        /*  4 */
  int32_t YResolution;        /*  8 */
  int32_t CopiedWord;         /* 12: carried through */
  uint32_t CodecFlags2;       /* 16: ours: CMP second flags word */
  int32_t PageNumber;         /* 20: 1-based; VK_PAGE_INFO_ONLY */
  int32_t PictureLoad;        /* 24: set to 1 by picture loads */
  uint32_t CodecFlags;        /* 28: ours: CMP flag bits */
  int32_t ProgressivePasses;  /* 32: ours: CMP */
  const void* JpegTables;     /* 36: ours: CMP */
  int32_t RoiLeft;            /* 44: ours: CMP region of interest */
  int32_t RoiTop;             /* 48 */
  int32_t RoiSize;            /* 52 */
  uint32_t Flags;             /* 56: VK_LO_* */
  void* SubBlock;             /* 60: cached sub-filter block (flag 4) */
  uint64_t SubBlockSize;      /* 68 */
  int32_t SubBlockKind;       /* 76 */
  int32_t LastWord;           /* 80 */
};

/* One per open file, kept by the host between calls. */
struct FilterDataSlot {
  uint8_t Reserved0[12];      /*  0 */
  void* Block;                /* 12: plug-in block or "VMLT" list; null = empty */
  uint32_t Flags;             /* 20: VK_SLOT_* */
  int32_t KindValue;          /* 24: host's kind for the calling filter */
  uint8_t Reserved28[28];     /* 28 */
  uint64_t Size;              /* 56: 0 = not given */
  int32_t Kind;               /* 64: VK_KIND_LIST for a list block */
  char* Password;             /* 68: remembered by the decrypter (V_FreeBuffer) */
};

typedef struct FilterDataEntry {
  void* Block;     /*  0 */
  uint64_t Size;   /*  8 */
  int32_t Kind;    /* 16 */
  uint32_t Flags;  /* 20: two low bits travel in merges */
} FilterDataEntry;

typedef struct FilterDataList {
  uint32_t Tag;           /*  0: "VMLT" */
  int32_t Count;          /*  4 */
  uint64_t TotalSize;     /*  8: 16 + 24 * Count */
  FilterDataEntry Entries[1]; /* 16 */
} FilterDataList;

#define VK_TAG(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
   ((uint32_t)(uint8_t)(d) << 24))
#define VK_TAG_LIST VK_TAG('V', 'M', 'L', 'T')

/* 28-byte vector point. */
typedef struct VectorPoint {
  double X, Y, Z;
  uint32_t Word;
} VectorPoint;

/* 1784 bytes, addressed by callers as 32-bit words [n]. */
struct FilterFileInfo {
  uint32_t uStructSize;        /* [0] */
  int32_t Format;              /* [1] in: expected format; out: detected */
  char Name[512];              /* [2]-[129] */
  int32_t Width;               /* [130] */
  int32_t Height;              /* [131] */
  int32_t BitsPerPixel;        /* [132] */
  int32_t Reserved133[2];      /* [133]-[134] */
  uint64_t SizeDisk;           /* [135]-[136] image size */
  char Compression[20];        /* [137]-[141] */
  int32_t One;                 /* [142]: 1 */
  int32_t ColorHint;           /* [143] */
  int32_t PageNumber;          /* [144] */
  int32_t TotalPages;          /* [145] */
  int32_t XResolution;         /* [146] */
  int32_t YResolution;         /* [147] */
  uint32_t Flags;              /* [148] VK_FI_* */
  int32_t ViewPerspective;     /* [149] ours: CMP */
  int32_t Order;               /* [150] ours: CMP */
  int32_t ColorSpace;          /* [151] ours: CMP 0 RGB, 1 other, 2 four components, 3 CIELab */
  int32_t IsDocumentFormat;    /* [152] ours: rasterised document format */
  uint64_t IfdPosition;        /* [153]-[154] ours: TIFF IFD */
  int32_t Reserved155[259];    /* [155]-[413] */
  int32_t HasInches;           /* [414] */
  double PageWidthInches;      /* [415]-[416] */
  double PageHeightInches;     /* [417]-[418] */
  int32_t InchesUnit;          /* [419] */
  int32_t HasExtents;          /* [420] */
  int32_t ExtentsSize;         /* [421]: 64 */
  VectorPoint ExtentsMin;      /* [422]-[428] */
  VectorPoint ExtentsMax;      /* [429]-[435] */
  int32_t ExtentsEnd;          /* [436]: -1 */
  int32_t MessageCount;        /* [437] */
  int32_t Reserved438[2];      /* [438]-[439] */
  void* SubBlock;              /* byte 1760 */
  uint64_t SubBlockSize;       /* byte 1768 */
  int32_t SubBlockKind;        /* byte 1776: -1 = slot default */
  int32_t AttachmentCount;     /* [445] */
};

typedef struct PclLoadOptions {
  int32_t Carried;             /*  0 */
  int32_t PaperSize;           /*  4 */
  double CustomWidth;          /*  8 */
  double CustomHeight;         /* 16 */
  int32_t Orientation;         /* 24 */
  double MinWidth;             /* 28 */
  double MinHeight;            /* 36 */
  double MaxWidth;             /* 44 */
  double MaxHeight;            /* 52 */
} PclLoadOptions;

typedef struct PclPenOptions {
  uint32_t Reserved;           /*  0 */
  int32_t PenWidth[8];         /*  4 */
  uint32_t PenColor[8];        /* 36: 0x00BBGGRR */
  uint32_t Flags;              /* 68: bit 0 palette from pens */
} PclPenOptions;

/* Inline CSV styling, interpreted by the text plug-in only. */
typedef struct CsvOptions {
  uint8_t Bytes[140];
} CsvOptions;

struct ImageRequest {
  uint32_t uStructSize;        /*  0: 44 */
  const char* Path;            /*  4 */
  int32_t Page;                /* 12 */
  int32_t InfoOnly;            /* 16 */
  int32_t Width;               /* 20 */
  int32_t Height;              /* 24 */
  int32_t XResolution;         /* 28 */
  int32_t YResolution;         /* 32 */
  BITMAPHANDLE* Bitmap;        /* 36 */
};

typedef struct MetaDataItem {
  char Name[128];
  char Value[128];
} MetaDataItem;

struct MetaDataRequest {
  const char* FileName;        /*  0 */
  void* Holder;                /*  8: its +12 points to the item array */
  MetaDataItemCallback Callback; /* 16 */
  uint8_t Reserved24[44];      /* 24 */
  FilterDataSlot* Slot;        /* 68 */
  PasswordSource* Password;    /* 76 */
};

/* Argument of fltInfo. */
struct FilterInfoRecord {
  const char* FileName;        /*    0 */
  uint8_t Reserved8[4];        /*    8 */
  int64_t File;                /*   12: redirected handle, -1 none; never closed by plug-ins */
  FilterFileInfo* FileInfo;    /*   20 */
  FilterDataSlot* Slot;        /*   28 */
  uint8_t Reserved36[20];      /*   36 */
  FilterLoadOptions* Options;  /*   56 */
  uint8_t Reserved64[24];      /*   64 */
  void* VectorDrawing;         /*   88 */
  PclPenOptions PenOptions;    /*   96 */
  uint8_t Reserved168[4];      /*  168 */
  int32_t Resolution;          /*  172 */
  uint8_t Reserved176[380];    /*  176 */
  TxtLoadOptions* TxtOptions;  /*  556 */
  PtkImageCallback PtkCallback;/*  564 */
  uint64_t PtkUserData;        /*  572 */
  int32_t PtkMode;             /*  580 */
  uint8_t Reserved584[8];      /*  584 */
  FileInfoByPathFunction FileInfoByPath; /* 592 */
  LoadFromMemoryFunction LoadFromMemory; /* 600 */
  LoadFileFunction LoadFile;   /*  608 */
  uint8_t Reserved616[8];      /*  616 */
  InfoFromMemoryFunction InfoFromMemory; /* 624 */
  uint8_t Reserved632[48];     /*  632 */
  uint32_t RenderFlags;        /*  680 */
  RenderSettings Settings;     /*  684 */
  UnitConvertFunction UnitConvert;       /* 752 */
  PageSettingsNormaliser NormaliseSettings; /* 760 */
  uint8_t Reserved768[4];      /*  768 */
  int32_t BitsPerPixel;        /*  772 */
  uint8_t Reserved776[56];     /*  776 */
  uint8_t PclKeyC[8];          /*  832 */
  int32_t OutputWidth;         /*  840 */
  int32_t OutputHeight;        /*  844 */
  int32_t SizeMode;            /*  848 */
  int32_t OutputBitsPerPixel;  /*  852 */
  int32_t BackgroundFlag;      /*  856 */
  uint32_t BackgroundColor;    /*  860 */
  uint8_t Reserved864[4];      /*  864 */
  int32_t MessageNumber;       /*  868 */
  int32_t PlainText;           /*  872 */
  HtmlLoadOptions* HtmlOptions;/*  876 */
  CsvOptions Csv;              /*  884 */
  uint8_t Reserved1024[16];    /* 1024 */
  int32_t DetailStatus;        /* 1040 */
  ServiceGetter GetService;    /* 1044 */
  StatusCallbackRecord* Status;/* 1052 */
  uint8_t Reserved1060[4];     /* 1060 */
  PasswordSource* Password;    /* 1064 */
  int32_t DecryptedFormat;     /* 1072 */
  void* SlideOptions;          /* 1076 */
  DocCoreOutputRecord* DocCore;/* 1084 */
  PclLoadOptions PclOptions;   /* 1092 */
  int32_t DxfLayoutIndex;      /* 1152 ours */
  void* DxfLayoutName;         /* 1156 ours: name copied after the holder's first 4 bytes */
  int32_t DxfDarkBackground;   /* 1164 ours */
  uint8_t Reserved1168[8];     /* 1168 */
};

/* Argument of fltLoad. */
struct FilterLoadRecord {
  const char* FileName;        /*    0 */
  BITMAPHANDLE* Bitmap;        /*    8: template / destination */
  uint8_t Reserved16[4];       /*   16 */
  RowCallback Callback;        /*   20 */
  void* UserData;              /*   28 */
  uint8_t Reserved36[28];      /*   36 */
  int32_t PageWidth;           /*   64 */
  int32_t PageHeight;          /*   68 */
  FilterFileInfo* FileInfo;    /*   72 */
  FilterDataSlot* Slot;        /*   80 */
  uint32_t CodecLoadFlags;     /*   88 ours: CMP (0x800000 keeps palette and resolution) */
  int32_t ReadBufferSize;      /*   92 ours: CMP, 0 = 1024 */
  uint32_t RegionFlag;         /*   96 ours: CMP region request */
  int32_t RegionLeft;          /*  100 */
  int32_t RegionTop;           /*  104 */
  int32_t RegionWidth;         /*  108 */
  int32_t RegionHeight;        /*  112 */
  void* VectorDrawing;         /*  116 */
  PclPenOptions PenOptions;    /*  124 */
  uint8_t Reserved196[4];      /*  196 */
  int32_t Resolution;          /*  200 */
  uint32_t StreamOffsetFlag;   /*  204 ours: CMP stream-offset request */
  uint64_t StreamOffset;       /*  208 ours */
  uint64_t CodecValue;         /*  216 ours: handed to the codec */
  int32_t DxfDarkBackground;   /*  224 ours */
  int32_t DxfLayoutIndex;      /*  228 ours */
  void* DxfLayoutName;         /*  232 ours */
  int32_t DxfUnitConversion;   /*  240 ours */
  uint8_t Reserved244[376];    /*  244 */
  TxtLoadOptions* TxtOptions;  /*  620 */
  uint8_t Reserved628[1092];   /*  628 */
  int32_t Mode;                /* 1720 */
  uint8_t Reserved1724[12];    /* 1724 */
  FilterLoadOptions* Options;  /* 1736 */
  PtkImageCallback PtkCallback;/* 1744 */
  uint64_t PtkUserData;        /* 1752 */
  int32_t PtkMode;             /* 1760 */
  int32_t LoadStatus;          /* 1764 */
  FileInfoByPathFunction FileInfoByPath; /* 1768 */
  uint8_t Reserved1776[8];     /* 1776 */
  LoadFileFunction LoadFile;   /* 1784 */
  LoadFromMemoryFunction LoadFromMemory; /* 1792 */
  uint8_t Reserved1800[100];   /* 1800 */
  uint32_t RenderFlags;        /* 1900 */
  RenderSettings Settings;     /* 1904 */
  UnitConvertFunction UnitConvert;          /* 1972 */
  PageSettingsNormaliser NormaliseSettings; /* 1980 */
  uint8_t Reserved1988[72];    /* 1988 */
  int32_t ViewMode;            /* 2060 */
  uint8_t Reserved2064[4];     /* 2064 */
  int32_t BackgroundFlag;      /* 2068 */
  uint32_t BackgroundColor;    /* 2072 */
  uint8_t Reserved2076[4];     /* 2076 */
  int32_t MessageNumber;       /* 2080 */
  int32_t PlainText;           /* 2084 */
  uint64_t MemoryTarget;       /* 2088 */
  void* Engine;                /* 2096: vkdrw::Engine* */
  uint8_t Reserved2104[8];     /* 2104 */
  BitmapLoadPathFunction LoadBitmapPath;     /* 2112 */
  BitmapLoadMemoryFunction LoadBitmapMemory; /* 2120 */
  HtmlLoadOptions* HtmlOptions;/* 2128 */
  CsvOptions Csv;              /* 2136 */
  EngineLoadMemoryFunction LoadEngineMemory;   /* 2276 */
  DocCoreLoadFileFunction LoadDocCoreFile;     /* 2284 */
  DocCoreLoadMemoryFunction LoadDocCoreMemory; /* 2292 */
  ServiceGetter GetService;    /* 2300 */
  uint32_t MaxWidth;           /* 2308 */
  uint32_t MaxHeight;          /* 2312 */
  StatusCallbackRecord* Status;/* 2316 */
  uint8_t Reserved2324[4];     /* 2324 */
  PasswordSource* Password;    /* 2328 */
  void* SlideOptions;          /* 2336 */
  uint8_t Reserved2344[8];     /* 2344 */
  PclLoadOptions PclOptions;   /* 2352 */
};

/* The slide-options record that FilterInfoRecord.SlideOptions and
 * FilterLoadRecord.SlideOptions point to. */
#define VK_SLIDES_INCLUDE_HIDDEN 0x01u
typedef struct FilterSlideOptions {
  uint32_t uStructSize;        /*  0: 8 */
  uint8_t Flags;               /*  4: VK_SLIDES_* */
  uint8_t Reserved[3];         /*  5 */
} FilterSlideOptions;

/* FilterSaveOptions.Flags: a JPEG save through the host with quality 0 is
 * lossless (quality 0 is otherwise the host's default quality). */
#define VK_SO_JPEG_LOSSLESS 0x80000000u
/* uStructSize of save options without the marker list (older callers). */
#define VK_SAVE_OPTIONS_SIZE_32 32u
/* ours: save options of the CMP, PPT and host codecs. */
struct FilterSaveOptions {
  uint32_t uStructSize;        /*  0: 40 (32: no MarkerList) */
  uint32_t Flags;              /*  4: 0x4000, 0x1000 JPEG stamp, 0x40000 big-endian TIFF, 0x4000000 tiled TIFF */
  int32_t ProgressivePasses;   /*  8 */
  int32_t TileWidth;           /* 12 */
  int32_t TileHeight;          /* 16 */
  uint32_t ExtraFlags;         /* 20: 0x01, 0x10 */
  int32_t PageNumber;          /* 24: PPT: -1 or > 1 appends */
  int32_t Reserved;            /* 28 */
  /* Read only when uStructSize >= 40: */
  const uint8_t* MarkerList;   /* 32: "VMRK" block whose APPn and COM segments JPEG saves copy, or null */
};

typedef struct FilterSaveExtras {
  BITMAPHANDLE* Thumbnail;     /*  0 */
  uint64_t IfdPosition;        /*  8 */
  uint64_t UserValue;          /* 16 */
} FilterSaveExtras;

/* Argument of fltSave: PCL and DXF offsets fixed; the rest ours. */
struct FilterSaveRecord {
  const char* FileName;        /*   0 */
  BITMAPHANDLE* Bitmap;        /*   8 */
  int32_t BitsPerPixel;        /*  16 */
  int32_t Format;              /*  20 */
  uint32_t SaveFlags;          /*  24: PPT bit 2 append */
  uint64_t HostValue1;         /*  28 */
  uint64_t HostValue2;         /*  36 */
  int32_t Quality;             /*  44 */
  FilterSaveExtras* Extras;    /*  48 */
  FilterSaveOptions* Options;  /*  56 */
  SavePrepareFunction Prepare; /*  64 */
  SaveFinishFunction Finish;   /*  72 */
  SaveFetchRowFunction FetchRow; /* 80 */
  uint64_t CodecValue;         /*  88 */
  int32_t SaveKind;            /*  96: must be 1 for vector saves */
  int32_t VersionWord;         /* 100: DXF */
  uint8_t Reserved104[4];      /* 104 */
  BitmapToGlobalFunction BitmapToMemory; /* 108 */
  void* VectorDrawing;         /* 116 */
  uint8_t Reserved124[566];    /* 124 */
  void* WriterOptions;         /* 690: block whose u32 at +12 is the PCL option word */
};

/* JBIG2 encoder options (78 bytes; bytes not named are 0). */
typedef struct VK_JBIG2OPTIONS {
  uint32_t uStructSize;        /*  0: 78 */
  uint8_t Reserved4[5];        /*  4 */
  int8_t GenericAt[8];         /*  9: adaptive-template pixels of generic template 0 */
  uint8_t Reserved17[4];       /* 17 */
  uint32_t Value21;            /* 21: 4096 */
  uint8_t Reserved25;          /* 25 */
  int8_t RefinementAt[8];      /* 26: the same eight bytes again */
  uint8_t Reserved34[40];      /* 34 */
  uint32_t Value74;            /* 74: 270 */
} VK_JBIG2OPTIONS;

#pragma pack(pop)

/* Static layout checks: every offset above is binding. */
#define VKFIL_AT(T, f, o) VK_LAYOUT_ASSERT(offsetof(T, f) == (o), #T "." #f)
VK_LAYOUT_ASSERT(sizeof(RenderSettings) == 68, "RenderSettings size");
VKFIL_AT(RenderSettings, PageWidth, 4);
VKFIL_AT(RenderSettings, PageHeight, 12);
VKFIL_AT(RenderSettings, LeftMargin, 20);
VKFIL_AT(RenderSettings, TopMargin, 28);
VKFIL_AT(RenderSettings, RightMargin, 36);
VKFIL_AT(RenderSettings, BottomMargin, 44);
VKFIL_AT(RenderSettings, Unit, 52);
VKFIL_AT(RenderSettings, XResolution, 56);
VKFIL_AT(RenderSettings, YResolution, 60);
VKFIL_AT(RenderSettings, PageSizeMode, 64);
VK_LAYOUT_ASSERT(sizeof(StatusCallbackRecord) == 20, "StatusCallbackRecord size");
VKFIL_AT(StatusCallbackRecord, Callback, 4);
VKFIL_AT(StatusCallbackRecord, UserData, 12);
VK_LAYOUT_ASSERT(sizeof(PasswordSource) == 32, "PasswordSource size");
VKFIL_AT(PasswordSource, Password, 8);
VKFIL_AT(PasswordSource, Callback, 16);
VKFIL_AT(PasswordSource, UserData, 24);
VK_LAYOUT_ASSERT(sizeof(FilterLoadOptions) == VK_LOADOPTIONS_SIZE, "FilterLoadOptions size");
VKFIL_AT(FilterLoadOptions, XResolution, 4);
VKFIL_AT(FilterLoadOptions, YResolution, 8);
VKFIL_AT(FilterLoadOptions, CopiedWord, 12);
VKFIL_AT(FilterLoadOptions, CodecFlags2, 16);
VKFIL_AT(FilterLoadOptions, PageNumber, 20);
VKFIL_AT(FilterLoadOptions, PictureLoad, 24);
VKFIL_AT(FilterLoadOptions, CodecFlags, 28);
VKFIL_AT(FilterLoadOptions, ProgressivePasses, 32);
VKFIL_AT(FilterLoadOptions, JpegTables, 36);
VKFIL_AT(FilterLoadOptions, RoiLeft, 44);
VKFIL_AT(FilterLoadOptions, Flags, 56);
VKFIL_AT(FilterLoadOptions, SubBlock, 60);
VKFIL_AT(FilterLoadOptions, SubBlockSize, 68);
VKFIL_AT(FilterLoadOptions, SubBlockKind, 76);
VKFIL_AT(FilterLoadOptions, LastWord, 80);
VK_LAYOUT_ASSERT(sizeof(FilterDataSlot) == VK_FILTERSLOT_SIZE, "FilterDataSlot size");
VKFIL_AT(FilterDataSlot, Block, 12);
VKFIL_AT(FilterDataSlot, Flags, 20);
VKFIL_AT(FilterDataSlot, KindValue, 24);
VKFIL_AT(FilterDataSlot, Size, 56);
VKFIL_AT(FilterDataSlot, Kind, 64);
VKFIL_AT(FilterDataSlot, Password, 68);
VK_LAYOUT_ASSERT(sizeof(FilterDataEntry) == 24, "FilterDataEntry size");
VKFIL_AT(FilterDataEntry, Size, 8);
VKFIL_AT(FilterDataEntry, Kind, 16);
VKFIL_AT(FilterDataEntry, Flags, 20);
VKFIL_AT(FilterDataList, Count, 4);
VKFIL_AT(FilterDataList, TotalSize, 8);
VKFIL_AT(FilterDataList, Entries, 16);
VK_LAYOUT_ASSERT(sizeof(VectorPoint) == 28, "VectorPoint size");
VK_LAYOUT_ASSERT(sizeof(FilterFileInfo) == VK_FILEINFO_SIZE, "FilterFileInfo size");
VKFIL_AT(FilterFileInfo, Format, 4);
VKFIL_AT(FilterFileInfo, Name, 8);
VKFIL_AT(FilterFileInfo, Width, 4 * 130);
VKFIL_AT(FilterFileInfo, Height, 4 * 131);
VKFIL_AT(FilterFileInfo, BitsPerPixel, 4 * 132);
VKFIL_AT(FilterFileInfo, SizeDisk, 4 * 135);
VKFIL_AT(FilterFileInfo, Compression, 4 * 137);
VKFIL_AT(FilterFileInfo, One, 4 * 142);
VKFIL_AT(FilterFileInfo, ColorHint, 4 * 143);
VKFIL_AT(FilterFileInfo, PageNumber, 4 * 144);
VKFIL_AT(FilterFileInfo, TotalPages, 4 * 145);
VKFIL_AT(FilterFileInfo, XResolution, 4 * 146);
VKFIL_AT(FilterFileInfo, YResolution, 4 * 147);
VKFIL_AT(FilterFileInfo, Flags, 4 * 148);
VKFIL_AT(FilterFileInfo, ViewPerspective, 4 * 149);
VKFIL_AT(FilterFileInfo, Order, 4 * 150);
VKFIL_AT(FilterFileInfo, ColorSpace, 4 * 151);
VKFIL_AT(FilterFileInfo, IsDocumentFormat, 4 * 152);
VKFIL_AT(FilterFileInfo, IfdPosition, 4 * 153);
VKFIL_AT(FilterFileInfo, HasInches, 4 * 414);
VKFIL_AT(FilterFileInfo, PageWidthInches, 1660);
VKFIL_AT(FilterFileInfo, PageHeightInches, 1668);
VKFIL_AT(FilterFileInfo, InchesUnit, 4 * 419);
VKFIL_AT(FilterFileInfo, HasExtents, 4 * 420);
VKFIL_AT(FilterFileInfo, ExtentsSize, 4 * 421);
VKFIL_AT(FilterFileInfo, ExtentsMin, 4 * 422);
VKFIL_AT(FilterFileInfo, ExtentsMax, 4 * 429);
VKFIL_AT(FilterFileInfo, ExtentsEnd, 4 * 436);
VKFIL_AT(FilterFileInfo, MessageCount, 4 * 437);
VKFIL_AT(FilterFileInfo, SubBlock, 1760);
VKFIL_AT(FilterFileInfo, SubBlockSize, 1768);
VKFIL_AT(FilterFileInfo, SubBlockKind, 1776);
VKFIL_AT(FilterFileInfo, AttachmentCount, 4 * 445);
VK_LAYOUT_ASSERT(sizeof(PclLoadOptions) == 60, "PclLoadOptions size");
VKFIL_AT(PclLoadOptions, PaperSize, 4);
VKFIL_AT(PclLoadOptions, CustomWidth, 8);
VKFIL_AT(PclLoadOptions, CustomHeight, 16);
VKFIL_AT(PclLoadOptions, Orientation, 24);
VKFIL_AT(PclLoadOptions, MinWidth, 28);
VKFIL_AT(PclLoadOptions, MinHeight, 36);
VKFIL_AT(PclLoadOptions, MaxWidth, 44);
VKFIL_AT(PclLoadOptions, MaxHeight, 52);
VK_LAYOUT_ASSERT(sizeof(PclPenOptions) == 72, "PclPenOptions size");
VKFIL_AT(PclPenOptions, PenWidth, 4);
VKFIL_AT(PclPenOptions, PenColor, 36);
VKFIL_AT(PclPenOptions, Flags, 68);
VK_LAYOUT_ASSERT(sizeof(CsvOptions) == 140, "CsvOptions size");
VK_LAYOUT_ASSERT(sizeof(DocCoreOutputRecord) == VK_DOCCOREOUTPUT_SIZE, "DocCoreOutputRecord size");
VKFIL_AT(DocCoreOutputRecord, ChunkSize, 4);
VKFIL_AT(DocCoreOutputRecord, Engine, 16);
VKFIL_AT(DocCoreOutputRecord, OutputFile, 24);
VKFIL_AT(DocCoreOutputRecord, Delivered, 32);
VKFIL_AT(DocCoreOutputRecord, Chunk, 40);
VKFIL_AT(DocCoreOutputRecord, ChunkLength, 48);
VKFIL_AT(DocCoreOutputRecord, Callback, 56);
VKFIL_AT(DocCoreOutputRecord, UserData, 64);
VK_LAYOUT_ASSERT(sizeof(ImageRequest) == 44, "ImageRequest size");
VKFIL_AT(ImageRequest, Path, 4);
VKFIL_AT(ImageRequest, Page, 12);
VKFIL_AT(ImageRequest, InfoOnly, 16);
VKFIL_AT(ImageRequest, Width, 20);
VKFIL_AT(ImageRequest, Height, 24);
VKFIL_AT(ImageRequest, XResolution, 28);
VKFIL_AT(ImageRequest, YResolution, 32);
VKFIL_AT(ImageRequest, Bitmap, 36);
VK_LAYOUT_ASSERT(sizeof(MetaDataItem) == 256, "MetaDataItem size");
VKFIL_AT(MetaDataRequest, Holder, 8);
VKFIL_AT(MetaDataRequest, Callback, 16);
VKFIL_AT(MetaDataRequest, Slot, 68);
VKFIL_AT(MetaDataRequest, Password, 76);
VK_LAYOUT_ASSERT(sizeof(FilterInfoRecord) == VK_FILTERINFO_SIZE, "FilterInfoRecord size");
VKFIL_AT(FilterInfoRecord, File, 12);
VKFIL_AT(FilterInfoRecord, FileInfo, 20);
VKFIL_AT(FilterInfoRecord, Slot, 28);
VKFIL_AT(FilterInfoRecord, Options, 56);
VKFIL_AT(FilterInfoRecord, VectorDrawing, 88);
VKFIL_AT(FilterInfoRecord, PenOptions, 96);
VKFIL_AT(FilterInfoRecord, Resolution, 172);
VKFIL_AT(FilterInfoRecord, TxtOptions, 556);
VKFIL_AT(FilterInfoRecord, PtkCallback, 564);
VKFIL_AT(FilterInfoRecord, PtkUserData, 572);
VKFIL_AT(FilterInfoRecord, PtkMode, 580);
VKFIL_AT(FilterInfoRecord, FileInfoByPath, 592);
VKFIL_AT(FilterInfoRecord, LoadFromMemory, 600);
VKFIL_AT(FilterInfoRecord, LoadFile, 608);
VKFIL_AT(FilterInfoRecord, InfoFromMemory, 624);
VKFIL_AT(FilterInfoRecord, RenderFlags, 680);
VKFIL_AT(FilterInfoRecord, Settings, 684);
VKFIL_AT(FilterInfoRecord, UnitConvert, 752);
VKFIL_AT(FilterInfoRecord, NormaliseSettings, 760);
VKFIL_AT(FilterInfoRecord, BitsPerPixel, 772);
VKFIL_AT(FilterInfoRecord, PclKeyC, 832);
VKFIL_AT(FilterInfoRecord, OutputWidth, 840);
VKFIL_AT(FilterInfoRecord, OutputHeight, 844);
VKFIL_AT(FilterInfoRecord, SizeMode, 848);
VKFIL_AT(FilterInfoRecord, OutputBitsPerPixel, 852);
VKFIL_AT(FilterInfoRecord, BackgroundFlag, 856);
VKFIL_AT(FilterInfoRecord, BackgroundColor, 860);
VKFIL_AT(FilterInfoRecord, MessageNumber, 868);
VKFIL_AT(FilterInfoRecord, PlainText, 872);
VKFIL_AT(FilterInfoRecord, HtmlOptions, 876);
VKFIL_AT(FilterInfoRecord, Csv, 884);
VKFIL_AT(FilterInfoRecord, DetailStatus, 1040);
VKFIL_AT(FilterInfoRecord, GetService, 1044);
VKFIL_AT(FilterInfoRecord, Status, 1052);
VKFIL_AT(FilterInfoRecord, Password, 1064);
VKFIL_AT(FilterInfoRecord, DecryptedFormat, 1072);
VKFIL_AT(FilterInfoRecord, SlideOptions, 1076);
VKFIL_AT(FilterInfoRecord, DocCore, 1084);
VKFIL_AT(FilterInfoRecord, PclOptions, 1092);
VKFIL_AT(FilterInfoRecord, DxfLayoutIndex, 1152);
VKFIL_AT(FilterInfoRecord, DxfLayoutName, 1156);
VKFIL_AT(FilterInfoRecord, DxfDarkBackground, 1164);
VK_LAYOUT_ASSERT(sizeof(FilterLoadRecord) == VK_FILTERLOAD_SIZE, "FilterLoadRecord size");
VKFIL_AT(FilterLoadRecord, Bitmap, 8);
VKFIL_AT(FilterLoadRecord, Callback, 20);
VKFIL_AT(FilterLoadRecord, UserData, 28);
VKFIL_AT(FilterLoadRecord, PageWidth, 64);
VKFIL_AT(FilterLoadRecord, PageHeight, 68);
VKFIL_AT(FilterLoadRecord, FileInfo, 72);
VKFIL_AT(FilterLoadRecord, Slot, 80);
VKFIL_AT(FilterLoadRecord, CodecLoadFlags, 88);
VKFIL_AT(FilterLoadRecord, ReadBufferSize, 92);
VKFIL_AT(FilterLoadRecord, RegionFlag, 96);
VKFIL_AT(FilterLoadRecord, RegionHeight, 112);
VKFIL_AT(FilterLoadRecord, VectorDrawing, 116);
VKFIL_AT(FilterLoadRecord, PenOptions, 124);
VKFIL_AT(FilterLoadRecord, Resolution, 200);
VKFIL_AT(FilterLoadRecord, StreamOffsetFlag, 204);
VKFIL_AT(FilterLoadRecord, StreamOffset, 208);
VKFIL_AT(FilterLoadRecord, CodecValue, 216);
VKFIL_AT(FilterLoadRecord, DxfDarkBackground, 224);
VKFIL_AT(FilterLoadRecord, DxfLayoutIndex, 228);
VKFIL_AT(FilterLoadRecord, DxfLayoutName, 232);
VKFIL_AT(FilterLoadRecord, DxfUnitConversion, 240);
VKFIL_AT(FilterLoadRecord, TxtOptions, 620);
VKFIL_AT(FilterLoadRecord, Mode, 1720);
VKFIL_AT(FilterLoadRecord, Options, 1736);
VKFIL_AT(FilterLoadRecord, PtkCallback, 1744);
VKFIL_AT(FilterLoadRecord, PtkUserData, 1752);
VKFIL_AT(FilterLoadRecord, PtkMode, 1760);
VKFIL_AT(FilterLoadRecord, LoadStatus, 1764);
VKFIL_AT(FilterLoadRecord, FileInfoByPath, 1768);
VKFIL_AT(FilterLoadRecord, LoadFile, 1784);
VKFIL_AT(FilterLoadRecord, LoadFromMemory, 1792);
VKFIL_AT(FilterLoadRecord, RenderFlags, 1900);
VKFIL_AT(FilterLoadRecord, Settings, 1904);
VKFIL_AT(FilterLoadRecord, UnitConvert, 1972);
VKFIL_AT(FilterLoadRecord, NormaliseSettings, 1980);
VKFIL_AT(FilterLoadRecord, ViewMode, 2060);
VKFIL_AT(FilterLoadRecord, BackgroundFlag, 2068);
VKFIL_AT(FilterLoadRecord, BackgroundColor, 2072);
VKFIL_AT(FilterLoadRecord, MessageNumber, 2080);
VKFIL_AT(FilterLoadRecord, PlainText, 2084);
VKFIL_AT(FilterLoadRecord, MemoryTarget, 2088);
VKFIL_AT(FilterLoadRecord, Engine, 2096);
VKFIL_AT(FilterLoadRecord, LoadBitmapPath, 2112);
VKFIL_AT(FilterLoadRecord, LoadBitmapMemory, 2120);
VKFIL_AT(FilterLoadRecord, HtmlOptions, 2128);
VKFIL_AT(FilterLoadRecord, Csv, 2136);
VKFIL_AT(FilterLoadRecord, LoadEngineMemory, 2276);
VKFIL_AT(FilterLoadRecord, LoadDocCoreFile, 2284);
VKFIL_AT(FilterLoadRecord, LoadDocCoreMemory, 2292);
VKFIL_AT(FilterLoadRecord, GetService, 2300);
VKFIL_AT(FilterLoadRecord, MaxWidth, 2308);
VKFIL_AT(FilterLoadRecord, MaxHeight, 2312);
VKFIL_AT(FilterLoadRecord, Status, 2316);
VKFIL_AT(FilterLoadRecord, Password, 2328);
VKFIL_AT(FilterLoadRecord, SlideOptions, 2336);
VKFIL_AT(FilterLoadRecord, PclOptions, 2352);
VKFIL_AT(FilterSlideOptions, Flags, 4);
VK_LAYOUT_ASSERT(sizeof(FilterSlideOptions) == 8, "FilterSlideOptions size");
VK_LAYOUT_ASSERT(sizeof(FilterSaveOptions) == 40, "FilterSaveOptions size");
VKFIL_AT(FilterSaveOptions, Flags, 4);
VKFIL_AT(FilterSaveOptions, ProgressivePasses, 8);
VKFIL_AT(FilterSaveOptions, TileWidth, 12);
VKFIL_AT(FilterSaveOptions, TileHeight, 16);
VKFIL_AT(FilterSaveOptions, ExtraFlags, 20);
VKFIL_AT(FilterSaveOptions, PageNumber, 24);
VKFIL_AT(FilterSaveOptions, MarkerList, 32);
VK_LAYOUT_ASSERT(sizeof(FilterSaveExtras) == 24, "FilterSaveExtras size");
VKFIL_AT(FilterSaveRecord, Bitmap, 8);
VKFIL_AT(FilterSaveRecord, BitsPerPixel, 16);
VKFIL_AT(FilterSaveRecord, Format, 20);
VKFIL_AT(FilterSaveRecord, SaveFlags, 24);
VKFIL_AT(FilterSaveRecord, HostValue1, 28);
VKFIL_AT(FilterSaveRecord, HostValue2, 36);
VKFIL_AT(FilterSaveRecord, Quality, 44);
VKFIL_AT(FilterSaveRecord, Extras, 48);
VKFIL_AT(FilterSaveRecord, Options, 56);
VKFIL_AT(FilterSaveRecord, Prepare, 64);
VKFIL_AT(FilterSaveRecord, Finish, 72);
VKFIL_AT(FilterSaveRecord, FetchRow, 80);
VKFIL_AT(FilterSaveRecord, CodecValue, 88);
VKFIL_AT(FilterSaveRecord, SaveKind, 96);
VKFIL_AT(FilterSaveRecord, VersionWord, 100);
VKFIL_AT(FilterSaveRecord, BitmapToMemory, 108);
VKFIL_AT(FilterSaveRecord, VectorDrawing, 116);
VKFIL_AT(FilterSaveRecord, WriterOptions, 690);
VK_LAYOUT_ASSERT(sizeof(FilterSaveRecord) == 698, "FilterSaveRecord size");
VK_LAYOUT_ASSERT(sizeof(VK_JBIG2OPTIONS) == 78, "VK_JBIG2OPTIONS size");
VKFIL_AT(VK_JBIG2OPTIONS, GenericAt, 9);
VKFIL_AT(VK_JBIG2OPTIONS, Value21, 21);
VKFIL_AT(VK_JBIG2OPTIONS, RefinementAt, 26);
VKFIL_AT(VK_JBIG2OPTIONS, Value74, 74);
#undef VKFIL_AT


/* ---- Host exports ------------------------------------------------------- */

/* Record builders: zero-fill and set the size words (1784 / 84 / 68). */
VK_EXPORT void V_InitFileInfo(FilterFileInfo* info);
VK_EXPORT void V_InitLoadOptions(FilterLoadOptions* options);

/* Identify and describe a file. flags VK_INFO_TOTAL_PAGES counts pages.
 * options: page to describe (null = page 1). */
VK_EXPORT int V_FileInfoA(const char* path, FilterFileInfo* info, uint32_t infoSize,
                          uint32_t flags, FilterLoadOptions* options);
/* Same for a file held in memory. */
VK_EXPORT int V_FileInfoMemoryA(const void* data, FilterFileInfo* info, uint32_t infoSize,
                                uint64_t length, uint32_t flags, FilterLoadOptions* options);
/* Any image file into a bitmap; the caller's redirection stays in force. */
VK_EXPORT int V_LoadBitmapA(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize,
                            int32_t bpp, int32_t order, FilterLoadOptions* options,
                            FilterFileInfo* info);
/* Page options->PageNumber of any supported file; documents rasterised at the
 * thread's rasterize resolution. callback may be null (then only the bitmap). */
VK_EXPORT int V_LoadFileA(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize,
                          int32_t bpp, int32_t order, uint32_t flags, RowCallback callback,
                          FilterLoadOptions* options);
/* Picture bytes -> bitmap (the function handed to plug-ins at +600/+1792). */
VK_EXPORT int V_LoadBitmapMemoryA(const void* data, BITMAPHANDLE* bitmap, uint32_t bitmapSize,
                                  int32_t bpp, int32_t order, uint64_t length,
                                  FilterLoadOptions* options, FilterFileInfo* info);
/* Encode into the named file through the kernel's redirected I/O ("Memory"
 * under V_StartRedirectToBuffer). bpp 0 keeps the depth. -16: format not here.
 * A format no picture codec has but a plug-in owns (VK_FMT_PPT, _JPEG, _PNG)
 * is saved by that plug-in's fltSave, with the flags (VK_SAVE_APPEND) and the
 * options (PageNumber: -1 or above 1 appends) and the host's encoder. */
VK_EXPORT int V_SaveBitmapA(const char* name, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp,
                            int32_t quality, FilterSaveOptions* options);
VK_EXPORT int V_SaveFileA(const char* name, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp,
                          int32_t quality, uint32_t flags);
/* Encode into a kernel global memory handle (V_GlobalFree) and its size. */
VK_EXPORT int V_SaveBitmapMemoryA(void** handle, BITMAPHANDLE* bitmap, int32_t format,
                                  int32_t bpp, int32_t quality, uint64_t* size);
/* Encode into a caller buffer: *buffer holds *capacity bytes (may start null
 * and 0); when the picture needs more, grow(userData, buffer, capacity,
 * needed) must enlarge it to at least needed bytes and return 1. *written
 * gets the picture's length. -1 when growing fails. */
typedef int (*VK_BUFFER_GROW)(void* userData, uint8_t** buffer, uint64_t* capacity, uint64_t needed);
VK_EXPORT int V_SaveBitmapBufferA(BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                                  uint8_t** buffer, uint64_t* capacity, VK_BUFFER_GROW grow, void* userData,
                                  uint64_t* written);
/* A picture embedded at offset of a file the caller holds open (OS
 * descriptor from V_ExtractRedirectedFileHandle): load byteCount bytes from
 * there / save there and report the bytes written. The file position moves. */
VK_EXPORT int V_LoadFileOffsetA(intptr_t osHandle, int64_t offset, uint64_t byteCount, BITMAPHANDLE* bitmap,
                                uint32_t bitmapSize, int32_t bpp, int32_t order, uint32_t flags, void* reserved1,
                                void* reserved2, void* reserved3, void* reserved4);
VK_EXPORT int V_SaveFileOffsetA(intptr_t osHandle, int64_t offset, uint64_t* savedBytes, BITMAPHANDLE* bitmap,
                                int32_t format, int32_t bpp, int32_t quality, uint32_t flags, void* reserved1,
                                void* reserved2, void* reserved3);
/* Units: 0 pixels, 1 inches, 2 millimetres. */
VK_EXPORT double V_ConvertUnit(int32_t horizontal, int32_t fromDpi, int32_t fromUnit,
                               int32_t toDpi, int32_t toUnit, double value);
VK_EXPORT int V_NormalisePageSettings(int32_t unit, void* settings, int32_t flag, double width,
                                      double height);
/* 84-byte load options; 68-byte rasterize options of the calling thread. */
VK_EXPORT int V_GetDefaultLoadFileOption(FilterLoadOptions* options);
VK_EXPORT int V_GetRasterizeDocOptions(RenderSettings* settings);
VK_EXPORT int V_SetRasterizeDocOptions(const RenderSettings* settings);
/* Text options (108 bytes, uStructSize first; layout in the text plug-in's
 * TxtOptions.h) for text files the calling thread loads afterwards; null
 * goes back to the plug-in's defaults (Liberation Mono 10 pt, black on
 * white, word wrap, tab size 8). */
#define VK_TXTOPTIONS_SIZE 108
VK_EXPORT int V_SetTextLoadOptions(const TxtLoadOptions* options);
/* How spreadsheets (XLSX, XLSB, XLS) become pages, for documents the calling
 * thread opens afterwards (a document keeps the mode it was opened with):
 * one page per sheet of its used size; one page of the printable area of the
 * sheet's paper; or (the default) the pages as printed, cut by the sheet's
 * paper size, margins and scale (or fit-to-page). */
#define VK_SHEET_PAGES_WHOLE     0
#define VK_SHEET_PAGES_PRINTABLE 1
#define VK_SHEET_PAGES_PRINTED   2
VK_EXPORT int V_SetSheetPageMode(int32_t mode);
VK_EXPORT int V_GetSheetPageMode(int32_t* mode);
/* Presentations: 1 has the documents this thread opens from now on show
 * their hidden slides as pages too; 0 (the default) leaves them out. The
 * plug-ins read it from the slide-options record of their info and load
 * records (FilterSlideOptions). */
VK_EXPORT int V_SetHiddenSlides(int32_t include);
VK_EXPORT int V_GetHiddenSlides(int32_t* include);
/* The message of a mail store (PST, OST) that files this thread opens show
 * (1-based; 0, the default, the first; past the last, the last): the
 * plug-ins read it from their info and load records (MessageNumber). */
VK_EXPORT int V_SetMailMessage(int32_t number);
VK_EXPORT int V_GetMailMessage(int32_t* number);
/* JBIG2 encoder options of the calling thread: format 183 saves code one
 * generic region with the adaptive pixels at bytes 9-16. */
VK_EXPORT int V_GetJBIG2Options(VK_JBIG2OPTIONS* options);
VK_EXPORT int V_SetJBIG2Options(const VK_JBIG2OPTIONS* options);

/* Plug-in registry: library file name, format it reports, the slot kind the
 * host uses for it, how fltLoad calls may overlap, extensions ("docx;docm")
 * and an optional magic at an offset. Built-in entries cover the format
 * plug-ins of the toolkit; this adds or replaces one (by library name). */
#define VK_CONCURRENT_PARALLEL 0 /* plug-in locks itself */
#define VK_CONCURRENT_PER_FILE 1 /* host serialises calls per file */
#define VK_CONCURRENT_GLOBAL   2 /* host serialises every call */
typedef struct FilterRegistration {
  uint32_t uStructSize;        /* sizeof(FilterRegistration) */
  const char* LibraryName;     /* e.g. "libvfdox.so" */
  int32_t Format;              /* primary format id */
  int32_t Kind;                /* slot kind value (unique per plug-in) */
  int32_t Concurrency;         /* VK_CONCURRENT_* */
  const char* Extensions;      /* ';'-separated, lower case, no dot */
  const uint8_t* Magic;        /* null = by extension only */
  uint32_t MagicLength;
  uint32_t MagicOffset;
  const int32_t* ExtraFormats; /* further formats it serves (nested requests), or null */
  uint32_t ExtraFormatCount;
} FilterRegistration;
VK_EXPORT int V_RegisterFilter(const FilterRegistration* registration);
/* Drops every cached slot, calls each owner's fltFreeData and unloads plug-ins. */
VK_EXPORT int V_FileHostShutdown(void);

/* Document session: one slot per open file, pages loaded concurrently. */
typedef struct VkFileHostDocument VkFileHostDocument;
typedef struct FileHostLoadRequest {
  uint32_t uStructSize;        /* sizeof(FileHostLoadRequest) */
  int32_t Page;                /* 1-based */
  int32_t BitsPerPixel;        /* 0 = file's own / 24 for documents */
  int32_t Order;               /* VK_ORDER_* */
  RenderSettings Settings;     /* resolution etc.; uStructSize 0 = thread's rasterize options */
  RowCallback Callback;        /* optional: rows also go here */
  void* UserData;
  StatusCallbackRecord* Status;/* optional */
  PasswordSource* Password;    /* optional */
  void* Engine;                /* optional vkdrw::Engine*: page drawn into it */
  uint32_t RenderFlags;        /* the plug-in's load flags (FilterLoadRecord.RenderFlags) */
} FileHostLoadRequest;
/* RenderFlags of the PDF plug-in: draw a page even where a compressed
 * stream is damaged (what could be decoded of it), rather than fail. */
#define VK_RENDER_PDF_DAMAGED_OK 0x2000000u
/* Opens and checks the file. A document's pages may be counted only by the
 * first V_FileHostGetInfo or V_FileHostLoadPage, which then reports a failed
 * count (a cancel from the status callback, say); the next call counts again.
 * V_FileHostLoadDocCore needs no count. */
VK_EXPORT int V_FileHostOpenA(const char* path, PasswordSource* password,
                              StatusCallbackRecord* status, VkFileHostDocument** document);
VK_EXPORT int V_FileHostGetInfo(VkFileHostDocument* document, FilterFileInfo* info,
                                uint32_t infoSize);
VK_EXPORT int V_FileHostLoadPage(VkFileHostDocument* document, const FileHostLoadRequest* request,
                                 BITMAPHANDLE* bitmap);
/* The page V_FileHostLoadPage draws for request (its Engine unused: null)
 * saved to path as V_SaveBitmapA(path, page, format, 0, 0, NULL) saves it,
 * with resolution (dpi) stored in place of the page's own when > 0. A
 * document page to BMP or PNG is written band by band as it is drawn, and a
 * JPEG file the host decodes itself (CMYK ones; every one without the JPEG
 * plug-in) row by row as it is decoded, so the page is never held whole; a
 * failure leaves no file. */
VK_EXPORT int V_FileHostSavePageA(VkFileHostDocument* document, const FileHostLoadRequest* request,
                                  const char* path, int32_t format, int32_t resolution);
/* Document-core output (DocCoreOutputRecord filled by the caller). */
VK_EXPORT int V_FileHostLoadDocCore(VkFileHostDocument* document, DocCoreOutputRecord* output);
/* A mail document's attachments through its plug-in's fltExtractAttachment
 * and fltGetAttachmentInfo (vkfil_attachments.h): the record's fileName may
 * be null for the document's own file. -16 when the plug-in has no
 * attachments (pictures, other formats). */
VK_EXPORT int V_FileHostExtractAttachment(VkFileHostDocument* document, AttachmentExtractRecord* record);
VK_EXPORT int V_FileHostGetAttachmentInfo(VkFileHostDocument* document, AttachmentInfoRequest* request);
/* Document properties ("author", "title", ...) through the plug-in's
 * fltReadFileMetaDataItems; *count gets how many there are (-290 when items
 * has room for fewer). Pictures and plug-ins without properties give 0. */
VK_EXPORT int V_FileHostGetMetaData(VkFileHostDocument* document, MetaDataItem* items, int32_t capacity,
                                    int32_t* count);
/* Drawings (DXF layouts, PCL and HP-GL/2 pages): page (1-based) read by the
 * plug-in into a vector-kernel drawing (VecDrawing*) the host makes; free it
 * with V_FileHostFreeVector. -16 for documents that are not drawings. */
VK_EXPORT int V_FileHostLoadVector(VkFileHostDocument* document, int32_t page, void** drawing);
VK_EXPORT int V_FileHostFreeVector(void* drawing);
/* A vector drawing written by the plug-in that owns format: 58 (DXF AC1009),
 * 290 (DXF AC1012), 137 (HP-GL/2 plot), 251 (PCL 5 job). */
VK_EXPORT int V_FileHostSaveVectorA(const char* path, void* drawing, int32_t format);
VK_EXPORT int V_FileHostClose(VkFileHostDocument* document);
/* Last failure text of the calling thread (empty when none). */
VK_EXPORT const char* V_FileHostLastError(void);

#ifdef __cplusplus
}
#endif

#endif
