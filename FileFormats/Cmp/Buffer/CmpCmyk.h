/* CMYK JPEG images as four 8-bit plane bitmaps (cyan, magenta, yellow,
 * black). */
#ifndef VK_CMP_CMPCMYK_H
#define VK_CMP_CMPCMYK_H

#include <stdint.h>

#include "vkbitmap.h"
#include "vkfil.h"

/* (host value, plane bitmap, that plane's row, row flags 7/3/11/15, row
 * index, 1, user value): 1 goes on. */
typedef int (*CmpPlaneRowFunction)(void* host, BITMAPHANDLE* plane, uint8_t* row, uint32_t flags, int32_t index,
                                   int32_t count, void* user);
/* (plane bitmap, row out, row index, 1, save flags, host values, record): 1 goes on. */
typedef int (*CmpPlaneFetchFunction)(BITMAPHANDLE* plane, uint8_t* row, int32_t index, int32_t count,
                                     uint32_t flags, uint64_t host1, uint64_t host2, void* record);

struct CmpCmykLoadRecord {
  const char* FileName;
  BITMAPHANDLE* Planes;  // four bitmaps: cyan, magenta, yellow, black
  uint32_t PlanesWanted;
  void* HostValue;
  const FilterLoadOptions* Options;
  CmpPlaneRowFunction RowFunction;
  void* UserData;
  uint64_t CodecValue;
};

struct CmpCmykSaveRecord {
  const char* FileName;
  BITMAPHANDLE* Planes;  // four bitmaps; the first gives size, resolution, view perspective
  int32_t BitsPerPixel;  // 8
  int32_t Format;        // 391-393 (4:4:4, 4:2:0, 4:2:2 of the JPEG formats); 394-396 in TIFF
  uint32_t SaveFlags;
  uint64_t HostValue1, HostValue2;
  int32_t Quality;
  const FilterSaveOptions* Options;
  CmpPlaneFetchFunction FetchRow;  // null: the planes' own rows
};

extern "C" {
int fltLoadCMYKArrayCMP(CmpCmykLoadRecord* record);
int fltSaveCMYKArrayCMP(CmpCmykSaveRecord* record);
}

#endif
