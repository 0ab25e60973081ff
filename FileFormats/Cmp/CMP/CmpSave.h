/* fltSaveCMP: host bitmaps as JPEG files. */
#ifndef VK_CMP_CMPSAVE_H
#define VK_CMP_CMPSAVE_H

#include <stdint.h>

#include "vkfil.h"

/* The codec pixel type of a save (format id, bits per pixel, quality factor
 * by reference); two-field output when `twoFields` is given. 0 or a status. */
int32_t CmpCheckSaveParams(int32_t format, int32_t bitsPerPixel, int32_t* quality, int32_t* pixelType,
                           int32_t* twoFields);
int32_t CmpSave(FilterSaveRecord* record);
/* The B, G, R to CIELab converter of colour-fax saves (white point D50, the
 * gamut the G3FAX segments declare): 0, or -900 without the library. Free
 * it with TifComClrFree. */
int32_t CmpOpenLabEncodeConverter(void** handle);
/* An R, G, B row of `width` pixels into L, a, b bytes, in place. 1 or a
 * status. */
int32_t CmpLabRow(void* handle, uint8_t* row, int32_t width);

#ifdef __cplusplus
#include <vector>
/* The bytes into a temporary file beside `path`, renamed over it once
 * complete (a replaced file keeps its permissions): a failed write leaves
 * the previous file as it was and no temporary. 0 or a status. */
int32_t CmpWriteReplacing(const char* path, const std::vector<uint8_t>& bytes);
/* The options' "VMRK" marker list, or null (none, or options of 32 bytes). */
const uint8_t* CmpSaveMarkerList(const FilterSaveOptions* options);
/* A regular file of at most 1 GB whole into *out. 0 or a status. */
int32_t CmpReadWholeFile(const char* path, std::vector<uint8_t>* out);
#endif

extern "C" {
int fltSaveCMP(FilterSaveRecord* record);
}

#endif
