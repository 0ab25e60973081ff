/* The colour-converter library, bound at run time once per process under
 * the loader key "Vorksuite.ColorConversion.ColorConverter". */
#ifndef VK_CMP_TIFCOMCOLOR_H
#define VK_CMP_TIFCOMCOLOR_H

#include <stdint.h>

#include "vkclrcnv.h"

/* 1 when the library and all six of its functions are bound, else 0 (a
 * library missing a function is unloaded again). The argument is not read. */
int32_t TifComBindColorConverter(void* unused);
/* The library's V_ClrInitA and V_ClrConvert; -900 when it is not bound. */
int32_t TifComClrInit(void** handle, int32_t sourceKind, int32_t destinationKind, const VK_CLR_OPTIONS* options);
int32_t TifComClrConvert(void* handle, const void* source, void* destination, int32_t width, int32_t height,
                         int32_t reserved1, int32_t reserved2);
/* V_ClrFree, V_FillICCProfileStructure and V_FreeICCProfile; -900 unbound. */
int32_t TifComClrFree(void* handle);
int32_t TifComFillIccProfile(VK_ICC_PROFILE* structure, const void* bytes, uint32_t size);
int32_t TifComFreeIccProfile(VK_ICC_PROFILE* structure);
/* Unloads the library so the next bind looks again (tests; no converter
 * handle may be open). */
void TifComUnbindColorConverter();

#endif
