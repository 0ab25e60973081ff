/* The records of the plug-in's metadata exports: comments, tags, marker
 * lists, compaction and stamps. Caller-owned; fields in the order the
 * exports read them. */
#ifndef VK_CMP_META_CMPMETARECORDS_H
#define VK_CMP_META_CMPMETARECORDS_H

#include <stdint.h>
#include <wchar.h>

#include "vkbitmap.h"
#include "vkfil.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Comment numbers: 3 the JPEG COM segment, 181..226 IPTC record 2 items,
 * the others TIFF/Exif ASCII tags (CmpCommentTag). */
#define CMP_COMMENT_JPEG 3
#define CMP_COMMENT_IPTC_FIRST 181
#define CMP_COMMENT_IPTC_LAST 226
#define CMP_COMMENT_COUNT 256

#pragma pack(push, 4)
/* One entry of a comment array, indexed by comment number; a null text is
 * "not set". */
typedef struct CmpCommentEntry {
  const char* Text;
  uint32_t Length;
} CmpCommentEntry;
#pragma pack(pop)

typedef struct CmpCommentRecord {
  const char* FileName;
  int32_t CommentNumber;
  void* Buffer;         /* may be null: only the size is returned */
  uint32_t BufferSize;
  const FilterLoadOptions* Options;
  FilterFileInfo* Info; /* may be null */
} CmpCommentRecord;

/* A marker list: "VMRK", the byte count that follows (32-bit, host order),
 * then complete segments (0xFF, marker, big-endian length, payload). Only
 * APPn and COM segments are written into files. */
#define CMP_MARKER_LIST_TAG "VMRK"

typedef struct CmpSetCommentRecord {
  const char* FileName;
  const FilterSaveOptions* Options;
  const CmpCommentEntry* Comments; /* CMP_COMMENT_COUNT entries */
  const uint8_t* MarkerList;       /* "VMRK" block or null */
  const void* TagList;             /* not read by JPEG files */
  FilterFileInfo* Info;            /* format id (may be null) */
  const void* ExtraTags;
} CmpSetCommentRecord;

/* Tag value types are those of TIFF (1 BYTE ... 12 DOUBLE). */
typedef int (*CmpTagCallback)(int32_t ifd, uint16_t tag, uint16_t type, uint32_t count, const void* value,
                              uint32_t size, void* user);

/* Ifd: 0 the image IFD, 1 the thumbnail IFD, 34665 Exif, 34853 GPS,
 * 40965 interoperability. The value is in the host's byte order. */
typedef struct CmpTagRecord {
  const char* FileName;
  int32_t Ifd;
  uint16_t Tag;
  uint16_t Type;        /* set: the value's type; get: out */
  uint32_t Count;       /* set: values; get: out */
  void* Data;           /* set: the values; get: buffer (may be null) */
  uint32_t DataSize;    /* bytes in Data; get: out, the value's size */
  CmpTagCallback Callback; /* enumeration; 2 stops */
  void* User;
  FilterFileInfo* Info; /* format id (may be null) */
} CmpTagRecord;

/* Called for every APPn and COM segment; 0 or 1 goes on. */
typedef int (*CmpMarkerFunction)(int32_t marker, uint32_t length, const uint8_t* payload, void* user, void* record);

typedef struct CmpMarkerRecord {
  const char* FileName;
  CmpMarkerFunction Function;
  void* User;
} CmpMarkerRecord;

typedef struct CmpCompactRecord {
  const char* Source;
  const char* Destination; /* null or the source: in place */
  FilterFileInfo* Info;    /* format id (may be null) */
} CmpCompactRecord;

/* The thumbnail of a file. The bitmap is the caller's record, allocated by
 * the call when a stamp is found (VK_BMF_ALLOCATED); free with V_FreeBitmap. */
typedef struct CmpStampRecord {
  const char* FileName;
  BITMAPHANDLE* Bitmap;
  const FilterLoadOptions* Options; /* may be null */
  uint64_t User;
} CmpStampRecord;

int fltGetStampCMP(CmpStampRecord* record);
/* Writes record->Bitmap as the file's stamp: the Exif thumbnail (JPEG) of
 * an Exif file, else a JFXX extension of 24-bit pixels (at most 255 x 255,
 * -141 otherwise). */
int fltSetStampCMP(CmpStampRecord* record);

#pragma pack(push, 1)
/* One FlashPix entity of an FPXR contents list: a stream (data of Size
 * bytes) or a storage (ClassBlock: its 16-byte class id, then 8 zero
 * bytes). */
typedef struct FpxEntity {
  wchar_t* Name;
  uint64_t Size;
  uint8_t* Data;
  uint8_t* ClassBlock;
  uint8_t DefaultByte;
} FpxEntity;

typedef struct FpxExtensionList {
  uint32_t Reserved[2];
  uint32_t Count;
  FpxEntity Entities[1]; /* Count entries */
} FpxExtensionList;
#pragma pack(pop)

typedef struct CmpExtensionRecord {
  const char* FileName;
  const FilterLoadOptions* Options;
  FpxExtensionList* List; /* out: free with fltFreeExtensionCMP */
} CmpExtensionRecord;

int fltGetExtensionCMP(CmpExtensionRecord* record);
int fltFreeExtensionCMP(FpxExtensionList* list);
/* What the thumbnail IFD of an Exif block says about its pixels. */
typedef struct ExifThumbnailDescription {
  int32_t Width, Height;           /* -1 until read */
  int32_t BitsPerSample[5];
  int32_t TotalBits;
  int32_t SamplesPerPixel;
  int32_t Compression;             /* 1 by default */
  int32_t Photometric;
  int32_t PlanarConfiguration;     /* 1 by default */
  int32_t Orientation;             /* 1 by default */
  int32_t ExtraSampleBits;
  int32_t YCbCrSubsampling[2];     /* 2 x 2 by default */
} ExifThumbnailDescription;

/* Bytes of one row (one row of data units for YCbCr). */
int GetBytesPerRead(const ExifThumbnailDescription* description);

/* A page of a TIFF file to remove (PageNumber 1 is the first). */
typedef struct CmpDeletePageRecord {
  const char* FileName;
  int32_t PageNumber;
} CmpDeletePageRecord;

/* The TIFF engine's page removal, behind the export fltDeletePage: 1, -404
 * beyond the last page, -16 for the only page or a file that is no TIFF
 * file, -13 for a null record, name or a page below 1. */
int fltDeletePageTIF(CmpDeletePageRecord* record);
/* The export: fltDeletePageTIF after the record check. */
int fltDeletePage(CmpDeletePageRecord* record);

int fltCommentCMP(CmpCommentRecord* record);
int fltSetCommentCMP(CmpSetCommentRecord* record);
int fltDeleteCommentCMP(CmpCommentRecord* record);
int fltGetMarkersCMP(CmpMarkerRecord* record);
int fltGetTagCMP(CmpTagRecord* record);
int fltSetTagCMP(CmpTagRecord* record);
int fltEnumTagsCMP(CmpTagRecord* record);
int fltDeleteTagCMP(CmpTagRecord* record);
int fltCompact(CmpCompactRecord* record);

#ifdef __cplusplus
}
#endif

#endif
