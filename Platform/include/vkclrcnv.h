/* The colour-converter library ("Vorksuite.ColorConversion.ColorConverter",
 * libvkclrcnv.so): rows of pixels between CMYK ink, CIELab bytes and B, G, R,
 * and through embedded ICC profiles. Bound at run time; every export
 * answers 1 or a negative status. */
#ifndef VKCLRCNV_H
#define VKCLRCNV_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"

/* Pixel kinds. */
#define VK_CLR_KIND_CMYK 2  /* C, M, Y, K ink bytes, 0 = no ink */
#define VK_CLR_KIND_LAB 7   /* L, a, b bytes coded with the options' gamut */
#define VK_CLR_KIND_BGR 12  /* B, G, R bytes, sRGB */

/* Modes. */
#define VK_CLR_MODE_LAB 1      /* CIELab of the options' white point */
#define VK_CLR_MODE_PLAIN 2    /* the fixed ink rule, no profile */
#define VK_CLR_MODE_PROFILE 4  /* through the source profile */

#pragma pack(push, 1)
typedef struct VK_CLR_PROFILE_REF {
  uint32_t uStructSize; /* 20 */
  const void* Profile;  /* ICC profile bytes */
  uint64_t Size;
} VK_CLR_PROFILE_REF;

typedef struct VK_CLR_OPTIONS {
  uint32_t uStructSize;  /* 860 */
  int32_t Mode;          /* VK_CLR_MODE_* */
  int32_t WhitePoint;    /* 50, 65 or 75: D50, D65, D75 */
  int32_t Pair[2];       /* 32 and 63; carried, not read */
  int32_t Gamut[6];      /* L offset, L range, a offset, a range, b offset, b range */
  VK_CLR_PROFILE_REF SourceProfile;
  uint8_t Reserved[860 - 44 - 20];
} VK_CLR_OPTIONS;

/* What V_FillICCProfileStructure reads of a profile's header. */
typedef struct VK_ICC_PROFILE {
  uint32_t uStructSize;    /* sizeof(VK_ICC_PROFILE) */
  char ColorSpace[5];      /* header offset 16, e.g. "RGB ", "CMYK" */
  char DeviceClass[5];     /* header offset 12, e.g. "mntr", "prtr" */
  uint32_t Version;        /* header offset 8, big-endian as stored */
  uint32_t Size;           /* the profile's declared size */
  void* Internal;          /* the library's parsed profile; freed by V_FreeICCProfile */
} VK_ICC_PROFILE;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(VK_CLR_PROFILE_REF) == 20, "profile record is 20 bytes");
static_assert(sizeof(VK_CLR_OPTIONS) == 860, "options record is 860 bytes");
static_assert(offsetof(VK_CLR_OPTIONS, SourceProfile) == 44, "profile record at 44");
#endif

/* A converter from `sourceKind` to `destinationKind`. Pairs: CMYK->BGR
 * (mode 2, or 4 with a CMYK source profile), BGR->CMYK (2), CIELab->BGR and
 * BGR->CIELab (1), BGR->BGR (4 with an RGB source profile). */
VK_API(int32_t) V_ClrInitA(void** handle, int32_t sourceKind, int32_t destinationKind,
                           const VK_CLR_OPTIONS* options);
/* `height` rows of `width` pixels, packed; source and destination may be
 * the same buffer (holding the larger of the two rows). The last two
 * arguments must be 0. */
VK_API(int32_t) V_ClrConvert(void* handle, const void* source, void* destination, int32_t width,
                             int32_t height, int32_t reserved1, int32_t reserved2);
VK_API(int32_t) V_ClrFree(void* handle);
/* Not served by this library: -16. */
VK_API(int32_t) V_ClrGetEmbeddedProfile(void* handle, void** profile, uint32_t* size);
/* Parses a profile (a copy is kept) and fills `structure`; -13 when the
 * bytes are not a usable ICC profile. */
VK_API(int32_t) V_FillICCProfileStructure(VK_ICC_PROFILE* structure, const void* bytes, uint32_t size);
VK_API(int32_t) V_FreeICCProfile(VK_ICC_PROFILE* structure);

typedef int32_t (*V_ClrInitAProc)(void**, int32_t, int32_t, const VK_CLR_OPTIONS*);
typedef int32_t (*V_ClrConvertProc)(void*, const void*, void*, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*V_ClrFreeProc)(void*);
typedef int32_t (*V_ClrGetEmbeddedProfileProc)(void*, void**, uint32_t*);
typedef int32_t (*V_FillICCProfileStructureProc)(VK_ICC_PROFILE*, const void*, uint32_t);
typedef int32_t (*V_FreeICCProfileProc)(VK_ICC_PROFILE*);

#endif
