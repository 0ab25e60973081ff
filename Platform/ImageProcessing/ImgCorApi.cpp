// Exported entry points of libvkimgcor: argument checks, then the analyses.
#include "vkimgcor.h"

#include <cstring>

#include "MinFilter.h"
#include "PageLayout.h"
#include "PageTests.h"
#include "ZoneResult.h"
#include "vkguard.h"
#include "vkkrn_memory.h"

namespace {

// Looks at the header alone: the size stamp and positive dimensions. The detectors that rely on it
// never read a pixel, so depth and row data are not examined here.
bool ValidBitmap(const BITMAPHANDLE* b) {
  return b && b->uStructSize == VK_BITMAPHANDLE_SIZE && b->Width > 0 && b->Height > 0;
}

// Zoning keeps a byte per pixel several times over; beyond this a page is
// refused rather than risking the process (a 600 dpi A0 sheet still fits).
constexpr int64_t kMaxZoningPixels = int64_t(1) << 30;

}  // namespace

VK_API(int) V_MinFilterBitmap(pBITMAPHANDLE bitmap, int32_t size) {
  // The lambda dereferences the pointer, so null has to be turned away first. Readability and bit
  // depth are left to MinFilter, whose status is passed through.
  if (!bitmap || size < 1 || size > 255) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&] { return vkimgcor::MinFilter(*bitmap, size); });
}

// Works in four stages: clear the outputs, check the arguments, analyse into a local layout, then
// export into locals that are handed over together at the end.
VK_API(int) V_IntAutoZoneBitmap(const BITMAPHANDLE* bitmap, uint32_t flags, pVKZONEAREA* areas, int32_t* areaCount,
                                VK_RECT** checkBoxes, int32_t* checkBoxCount, pBITMAPHANDLE outputBitmap,
                                VK_RECT** rulingLines, int32_t* rulingLineCount, int32_t* minFilterAllowed) {
  // The output handle is cleared first, so it must not be the page.
  if (outputBitmap && outputBitmap == bitmap) return VK_ERR_INVALID_PARAMETER;
  // Outputs are cleared ahead of the remaining checks, so each later failure leaves null lists,
  // zero counts and a zeroed output handle. minFilterAllowed is the exception and starts at 1.
  if (areas) *areas = nullptr;
  if (areaCount) *areaCount = 0;
  if (checkBoxes) *checkBoxes = nullptr;
  if (checkBoxCount) *checkBoxCount = 0;
  if (rulingLines) *rulingLines = nullptr;
  if (rulingLineCount) *rulingLineCount = 0;
  if (minFilterAllowed) *minFilterAllowed = 1;
  if (outputBitmap) std::memset(outputBitmap, 0, sizeof(BITMAPHANDLE));
  // The area list is mandatory. Check boxes and ruling lines are optional, but a list pointer and
  // its count must come as a pair, since one without the other could not be used.
  if (!areas || !areaCount || (checkBoxes == nullptr) != (checkBoxCount == nullptr) ||
      (rulingLines == nullptr) != (rulingLineCount == nullptr))
    return VK_ERR_INVALID_PARAMETER;
  int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  // Widened before multiplying: 50000 x 50000 is 2.5 billion, too much for 32 bits. A page of
  // exactly 2^30 pixels still passes.
  if (int64_t(bitmap->Width) * bitmap->Height > kMaxZoningPixels) return VK_ERR_NO_MEMORY;
  return vk::Guard([&]() -> int {
    vkimgcor::PageLayout layout;
    const int analysed = vkimgcor::AnalysePage(*bitmap, flags, outputBitmap != nullptr, layout);
    if (analysed != VK_SUCCESS) return analysed;
    // Results stay in locals until every export has succeeded, so the caller never sees a partial
    // set.
    pVKZONEAREA list = nullptr;
    int32_t listCount = 0;
    VK_RECT* boxes = nullptr;
    VK_RECT* lines = nullptr;
    int32_t boxCount = 0, lineCount = 0;
    BITMAPHANDLE cleaned{};
    int result = vkimgcor::ExportAreas(layout, (flags & VK_AZ_VERTICAL_ZONES) != 0, &list, &listCount);
    // Each export runs only while the earlier ones succeeded and the caller asked for it; the
    // first failing status is kept in result.
    if (result == VK_SUCCESS && checkBoxes) result = vkimgcor::ExportRects(layout.checkBoxes, &boxes, &boxCount);
    if (result == VK_SUCCESS && rulingLines) result = vkimgcor::ExportRects(layout.rulingLines, &lines, &lineCount);
    if (result == VK_SUCCESS && outputBitmap) result = vkimgcor::ExportCleanedBitmap(*bitmap, layout.cleaned, cleaned,
                                                                         (flags & VK_AZ_SINGLE_THREADED) ? 1 : 0);
    // Exports that were skipped have left their null pointer and zero count, so the same three
    // releases serve whichever step failed.
    if (result != VK_SUCCESS) {
      vkimgcor::FreeAreas(list, listCount);
      V_GlobalFree(boxes);
      V_GlobalFree(lines);
      return result;
    }
    *areas = list;
    *areaCount = listCount;
    // Reached only after the last step that can return an error. From here the caller owns the
    // lists.
    if (checkBoxes) { *checkBoxes = boxes; *checkBoxCount = boxCount; }
    if (rulingLines) { *rulingLines = lines; *rulingLineCount = lineCount; }
    if (outputBitmap) *outputBitmap = cleaned;
    if (minFilterAllowed) *minFilterAllowed = layout.minFilterAllowed ? 1 : 0;
    return VK_SUCCESS;
  });
}

// Takes the list and count as V_IntAutoZoneBitmap returned them. Check box and ruling line lists
// are separate blocks, which that function itself releases with V_GlobalFree.
VK_API(int) V_FreeZoneData(pVKZONEAREA areas, int32_t count) {
  if (count < 0) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&]() -> int {
    vkimgcor::FreeAreas(areas, count);
    return VK_SUCCESS;
  });
}

VK_API(int) V_InvertedPageBitmap(const BITMAPHANDLE* bitmap) {
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] { return vkimgcor::InvertedPage(*bitmap); });
}

VK_API(int) V_OMR(const BITMAPHANDLE* bitmap, pVKOMRFIELD fields, int32_t count, uint32_t flags) {
  // A null field list is accepted when count is 0, though the bitmap must still pass its own
  // check.
  if (count < 0 || (count > 0 && !fields)) return VK_ERR_INVALID_PARAMETER;
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] { return vkimgcor::ReadOmrFields(*bitmap, fields, count, flags); });
}

// The special-line and ID-card detectors need fonts and models that are not
// here: they answer "nothing found", never a guess.
VK_API(int) V_MICRDetectionEXT(const BITMAPHANDLE* bitmap, pVKMICRDETECTION detection) {
  // The record must repeat the page's dimensions: a 1700 x 2200 bitmap needs Width 1700 and Height
  // 2200. A refused record is left untouched.
  if (!ValidBitmap(bitmap) || !detection || detection->uStructSize != sizeof(VKMICRDETECTION) ||
      detection->Width != bitmap->Width || detection->Height != bitmap->Height)
    return VK_ERR_INVALID_PARAMETER;
  detection->MicrRect = VK_RECT{0, 0, 0, 0};
  detection->OcrARects = nullptr;
  detection->OcrACount = 0;
  return VK_SUCCESS;
}

VK_API(int) V_CMC7Detection(const BITMAPHANDLE* bitmap, VK_RECT* rect) {
  // Cleared before the bitmap is judged, so a refused bitmap still leaves an empty rectangle.
  if (rect) *rect = VK_RECT{0, 0, 0, 0};
  if (!ValidBitmap(bitmap) || !rect) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

VK_API(int) V_IDCardZoningExt(const BITMAPHANDLE* bitmap, int32_t minBlob, int32_t maxBlob,
                              pVKIDCARDRESULT result) {
  // The size stamp is checked before the first write, because a record of another layout may not
  // have these fields at these offsets.
  if (!result || result->uStructSize != sizeof(VKIDCARDRESULT)) return VK_ERR_INVALID_PARAMETER;
  result->AreaCount = 0;
  result->Areas = nullptr;
  // By now the result is already empty. The limits must satisfy 1 <= minBlob <= maxBlob, so equal
  // limits pass.
  if (!ValidBitmap(bitmap) || minBlob < 1 || maxBlob < minBlob) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

VK_API(int) V_IDCard_Blobs_Results_FreeMemory(pVKIDCARDRESULT result) {
  if (!result || result->uStructSize != sizeof(VKIDCARDRESULT)) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&]() -> int {
    // The blob lists go first, because their pointers live in the Areas array released next. A
    // null Areas ends the loop at once, whatever AreaCount says.
    for (int32_t i = 0; i < result->AreaCount && result->Areas; ++i) V_GlobalFree(result->Areas[i].Blobs);
    V_GlobalFree(result->Areas);
    // Reset so that a second call on the same record does not release the same blocks again.
    result->Areas = nullptr;
    result->AreaCount = 0;
    return VK_SUCCESS;
  });
}
