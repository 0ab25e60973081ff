// Exported entry points of libvkimgcor: argument checks, then the analyses.
#include "vkimgcor.h"

#include <cstring>

#include "vkguard.h"
#include "vkkrn_memory.h"

namespace {

bool ValidBitmap(const BITMAPHANDLE* b) {
  return b && b->uStructSize == VK_BITMAPHANDLE_SIZE && b->Width > 0 && b->Height > 0;
}

}  // namespace

VK_API(int) V_MinFilterBitmap(pBITMAPHANDLE bitmap, int32_t size) {
  if (!ValidBitmap(bitmap) || size < 1 || size > 255) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(int) V_IntAutoZoneBitmap(const BITMAPHANDLE* bitmap, uint32_t, pVKZONEAREA* areas, int32_t* areaCount,
                                VK_RECT** checkBoxes, int32_t* checkBoxCount, pBITMAPHANDLE outputBitmap,
                                VK_RECT** rulingLines, int32_t* rulingLineCount, int32_t* minFilterAllowed) {
  if (areas) *areas = nullptr;
  if (areaCount) *areaCount = 0;
  if (checkBoxes) *checkBoxes = nullptr;
  if (checkBoxCount) *checkBoxCount = 0;
  if (rulingLines) *rulingLines = nullptr;
  if (rulingLineCount) *rulingLineCount = 0;
  if (minFilterAllowed) *minFilterAllowed = 1;
  (void)outputBitmap;
  if (!ValidBitmap(bitmap) || !areas || !areaCount) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(int) V_FreeZoneData(pVKZONEAREA areas, int32_t count) {
  if (!areas) return VK_SUCCESS;
  (void)count;
  return VK_SUCCESS;
}

VK_API(int) V_InvertedPageBitmap(const BITMAPHANDLE* bitmap) {
  if (!ValidBitmap(bitmap)) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(int) V_OMR(const BITMAPHANDLE* bitmap, pVKOMRFIELD fields, int32_t count, uint32_t) {
  if (!ValidBitmap(bitmap) || count < 0 || (count > 0 && !fields)) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

// The special-line and ID-card detectors need fonts and models that are not
// here: they answer "nothing found", never a guess.
VK_API(int) V_MICRDetectionEXT(const BITMAPHANDLE* bitmap, pVKMICRDETECTION detection) {
  if (!ValidBitmap(bitmap) || !detection || detection->uStructSize != sizeof(VKMICRDETECTION) ||
      detection->Width != bitmap->Width || detection->Height != bitmap->Height)
    return VK_ERR_INVALID_PARAMETER;
  detection->MicrRect = VK_RECT{0, 0, 0, 0};
  detection->OcrARects = nullptr;
  detection->OcrACount = 0;
  return VK_SUCCESS;
}

VK_API(int) V_CMC7Detection(const BITMAPHANDLE* bitmap, VK_RECT* rect) {
  if (rect) *rect = VK_RECT{0, 0, 0, 0};
  if (!ValidBitmap(bitmap) || !rect) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

VK_API(int) V_IDCardZoningExt(const BITMAPHANDLE* bitmap, int32_t minBlob, int32_t maxBlob,
                              pVKIDCARDRESULT result) {
  if (!result || result->uStructSize != sizeof(VKIDCARDRESULT)) return VK_ERR_INVALID_PARAMETER;
  result->AreaCount = 0;
  result->Areas = nullptr;
  if (!ValidBitmap(bitmap) || minBlob < 1 || maxBlob < minBlob) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

VK_API(int) V_IDCard_Blobs_Results_FreeMemory(pVKIDCARDRESULT result) {
  if (!result || result->uStructSize != sizeof(VKIDCARDRESULT)) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&] {
    for (int32_t i = 0; i < result->AreaCount && result->Areas; ++i) V_GlobalFree(result->Areas[i].Blobs);
    V_GlobalFree(result->Areas);
    result->Areas = nullptr;
    result->AreaCount = 0;
    return VK_SUCCESS;
  });
}
