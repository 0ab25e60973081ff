// Accessors a managed layer needs beyond the public API.
#include "vkocr_managed.h"

#include "OcrApiGuard.h"
#include "OcrAutoRecognize.h"
#include "OcrDocument.h"
#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "PageImage.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

using namespace vkocr;

// A missing or empty work directory is passed on as a null folder. No length is given for the
// buffer, so the caller must provide room for the whole path.
VK_API(int32_t) OcrEngine_GetTemporaryFileName(VKOCRENGINE engine, uint32_t unique, const char* prefix,
                                               char* buffer) {
  if (!engine || !buffer) return VK_ERR_INVALID_PARAMETER;
  const char* folder = engine->GetWorkDirectory();
  return V_GetTempFileName2A(folder && *folder ? folder : nullptr, prefix, unique, buffer);
}

VK_API(int32_t) OcrEngine_GetDefaultLanguage(VKOCRENGINE engine) {
  // A null engine brings the error status back in the place of a language.
  return engine ? engine->GetPrimaryLanguage() : VK_ERR_INVALID_PARAMETER;
}

VK_API(void) OcrDocument_SetManagedDocumentWriterObject(VKOCRDOCUMENT document, void* object) {
  if (document) document->SetManagedWriterObject(object);
}

VK_API(void*) OcrDocument_GetManagedDocumentWriterObject(VKOCRDOCUMENT document) {
  return document ? document->ManagedWriterObject() : nullptr;
}

// Nothing is returned, so an exception is swallowed here to keep it from crossing the C boundary;
// the caller can read the object back to see whether it was stored.
VK_API(void) OcrDocument_SetManagedObject(VKOCRDOCUMENT document, void* object) {
  if (!document) return;
  try {
    document->SetManagedObject(object);
  } catch (...) {
  }
}

VK_API(void*) OcrDocument_GetManagedObject(VKOCRDOCUMENT document) {
  return document ? document->ManagedObject() : nullptr;
}

VK_API(void) OcrPage_SetManagedObject(VKOCRPAGE page, void* object) {
  if (!page) return;
  try {
    page->SetManagedObject(object);
  } catch (...) {
  }
}

VK_API(void*) OcrPage_GetManagedObject(VKOCRPAGE page) { return page ? page->ManagedObject() : nullptr; }

// The point is checked here because it is read here; page and index go on to V_OcrPage_HitTestZone
// as they are.
VK_API(int32_t) OcrPage_HitTestZone2(VKOCRPAGE page, const VK_POINT* point, int32_t* index) {
  if (!point) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_HitTestZone(page, point->x, point->y, index);
}

VK_API(BITMAPHANDLE*) OcrPage_GetOriginalBitmap(VKOCRPAGE page) {
  if (!page || !page->Image()) return nullptr;
  // The caller may write through the handle: the processing bitmap keeps its pixels.
  if (page->Image()->OwnProcessing() != 1) return nullptr;
  // Handed out only after OwnProcessing answered 1; with the two calls swapped, the caller's
  // writes could reach pixels the processing bitmap still shares.
  return page->Image()->WritablePageBitmap();
}

VK_API(int32_t) OcrPage_SetSharingMode(VKOCRPAGE page, int32_t mode) {
  if (!page || !page->Image()) return VK_ERR_INVALID_PARAMETER;
  // Only mode 1 asks for an own copy; any other value, 2 for example, is taken as 0.
  page->Image()->SetOwnCopy(mode == 1 ? 1 : 0);
  return 1;
}

VK_API(void) OcrAutoRecognizeJob_SetManagedObject(VKOCRAUTORECOGNIZEJOB job, void* object) {
  if (job) job->SetManagedObject(object);
}

VK_API(void*) OcrAutoRecognizeJob_GetManagedObject(VKOCRAUTORECOGNIZEJOB job) {
  return job ? job->ManagedObject() : nullptr;
}

// Walks from the job over its manager to the engine and gives null when a link on the way is
// missing.
VK_API(VKOCRDOCUMENTMANAGER) OcrAutoRecognizeJob_GetDocumentManager(VKOCRAUTORECOGNIZEJOB job) {
  if (!job || !job->Manager() || !job->Manager()->Engine()) return nullptr;
  return job->Manager()->Engine()->GetDocumentManager();
}

VK_API(void) OcrAutoRecognizeJob_SetAfterRunAsyncCleanupFunction(VKOCRAUTORECOGNIZEJOB job,
                                                                 OcrAutoRecognizeJobCleanup function, void* user) {
  // RunJob calls the function after JobCompleted and before the closing run callback. When it ran,
  // the bridge gets no JobDestroyed for that run.
  if (job) job->SetAfterRunCleanup(function, user);
}

VK_API(int32_t) OcrDocumentManager_GetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format, void* options) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  // The guard is a macro with one argument; the comma between format and options is allowed
  // because it stands inside the call's parentheses.
  OCR_API_GUARD(return manager->GetFormatOptions(format, options);)
}

VK_API(int32_t) OcrDocumentManager_SetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format,
                                                    const void* options) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->SetFormatOptions(format, options);)
}
