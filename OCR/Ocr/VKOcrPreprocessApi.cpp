// Exported preprocessing, zoning and language-detection calls of pages.
#include "OcrApiGuard.h"
#include "OcrDocument.h"
#include "OcrEngine.h"
#include "OcrLanguageDetection.h"
#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "vkocr.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// Progress of one page: its index in its document (0 for a free page).
int32_t BeginPageProgress(OcrPage* page, Internal::ProgressCallbackHelper* progress, OcrProgressCallback callback,
                          void* user) {
  int32_t index = 0;
  // A lookup that does not return 1 is no error here: the page then reports as index 0, like a
  // page without a document.
  if (page->Document() && page->Document()->IndexOfPage(page, &index) != 1) index = 0;
  if (index < 0) index = 0;
  int32_t status = progress->SetCallback(callback, user, index, index);
  // The step starts one before the page's index, so index 0 gives -1 and index 3 gives 2. It is
  // set only once the callback was accepted.
  if (status == 1) progress->SetCurrentStep(index - 1);
  return status;
}

}  // namespace

VK_API(int32_t) V_OcrPage_AutoPreprocess(VKOCRPAGE page, int32_t commands, OcrProgressCallback callback,
                                         void* user) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  // A status other than 1 from the progress setup leaves the function inside the guard, before any
  // preprocessing starts.
  OCR_API_GUARD({
    Internal::ProgressCallbackHelper progress;
    status = BeginPageProgress(page, &progress, callback, user);
    if (status != 1) return status;
    return OcrPage_Preprocess(page, commands, &progress, 1, -1);
  })
}

VK_API(int32_t) V_OcrPage_GetAutoPreprocessValues(VKOCRPAGE page, OcrAutoPreprocessValuesRecord* values) {
  if (!page || !values) return VK_ERR_INVALID_PARAMETER;
  // The caller must fill in StructSize before the call. On a mismatch no field of the record is
  // written.
  if (values->StructSize != sizeof(OcrAutoPreprocessValuesRecord)) return VK_ERR_RECORD_SIZE;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  // Only reads the state kept with the page's image; nothing is measured or preprocessed by this
  // call.
  const Internal::PreprocessState& state = page->Image()->Preprocess();
  values->IsInverted = state.inverted;
  values->RotationAngle = state.rotation;
  values->DeskewAngle = state.deskew;
  return 1;
}

VK_API(int32_t) V_OcrPage_AutoZone(VKOCRPAGE page, OcrProgressCallback callback, void* user) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD({
    Internal::ProgressCallbackHelper progress;
    status = BeginPageProgress(page, &progress, callback, user);
    if (status != 1) return status;
    return OcrPage_AutoZonePage(page, &progress);
  })
}

VK_API(int32_t) V_OcrPage_DetectLanguages(VKOCRPAGE page, const int32_t* languages, int32_t count,
                                          int32_t** outLanguages, int32_t* outCount) {
  if (!page || !outLanguages || !outCount) return VK_ERR_INVALID_PARAMETER;
  *outLanguages = nullptr;
  *outCount = 0;
  // Nothing to choose from counts as success with an empty result, even before the engine is
  // checked. A null list wins over a bad count: null with -3 returns 1, a real list with -3 is an
  // invalid parameter.
  if (!languages || count == 0) return 1;
  if (count < 0) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return OcrPage_DetectLanguages(page, languages, count, outLanguages, outCount);)
}
