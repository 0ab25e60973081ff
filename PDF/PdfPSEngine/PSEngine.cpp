// The facade: every document slot forwards to the engine's own entry; the
// object keeps only the caller's user data and value.
#include "PSEngine.h"

#include <new>

#include "PdfEngineFrame.h"
#include "PdfEngineInfo.h"
#include "PdfEngineObjects.h"
#include "PdfEngineRender.h"
#include "PdfEngineWriters.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdfengine {

// One process-wide record that every PSEngine shares; the caller
// serialises its use.
struct PSEngineCallbackSlot {
  int32_t value;
  PSEnginePendingCallback callback;
  void* data1;
  void* data2;
};
PSEngineCallbackSlot g_pendingCallback = {};

intptr_t InvokePendingCallback(void* argument) {
  PSEngineCallbackSlot& slot = g_pendingCallback;
  if (!slot.callback) return 0;
  PSEnginePendingCallback callback = slot.callback;
  void* d1 = slot.data1;
  void* d2 = slot.data2;
  slot.callback = nullptr;
  slot.data1 = slot.data2 = nullptr;
  return callback(d1, d2, argument);
}

}  // namespace pdfengine

int PSEngine::SetPendingCallback(int32_t value, PSEnginePendingCallback callback, void* data1, void* data2) {
  pdfengine::g_pendingCallback = {value, callback, data1, data2};
  return 1;
}

void PSEngine::ReleasePendingCallback(int32_t, PSEnginePendingCallback callback, void* data1, void* data2,
                                      int32_t call) {
  if (call && callback) callback(data1, data2, nullptr);
  if (callback == pdfengine::g_pendingCallback.callback) {
    pdfengine::g_pendingCallback.callback = nullptr;
    pdfengine::g_pendingCallback.data1 = pdfengine::g_pendingCallback.data2 = nullptr;
  }
}

int PSEngine::GetBitmapBands(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                             int32_t, int32_t xres, int32_t yres, PdfEnginePasswordCallback password,
                             void* passwordUser, int32_t* rect, int32_t bandHeight, PdfEngineBandCallback callback,
                             void* callbackUser, int32_t flags, int32_t* interpretationStatus) {
  return V_PdfEngineGetBitmapBands(file, document, pageNumber, 0, xres, yres, password, passwordUser, rect,
                                   bandHeight, callback, callbackUser, flags, interpretationStatus);
}

int PSEngine::GetInfo(PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel, int32_t* pageCount,
                      double* widthPoints, double* heightPoints, PdfEnginePasswordCallback password,
                      void* passwordUser, int32_t* grey, PdfEngineDocument** document, int32_t* pageRect,
                      int32_t* embeddedFileCount, int32_t* portfolio, int32_t* objectCount, int32_t* needsPassword) {
  return V_PdfEngineGetInfo(file, pageNumber, bitsPerPixel, pageCount, widthPoints, heightPoints, password,
                            passwordUser, grey, document, pageRect, embeddedFileCount, portfolio, objectCount,
                            needsPassword);
}

int PSEngine::GetDocumentInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                     void* passwordUser, PdfEngineDocumentProperties* properties,
                                     PdfEngineList* pages, int32_t* pageCount, int32_t* pdfA, int32_t* needsPassword,
                                     int32_t* linearized, int32_t* portfolio, int32_t* hasEmbeddedFiles,
                                     int32_t* objectCount) {
  return V_PdfEngineGetDocumentInformation(file, password, passwordUser, properties, pages, pageCount, pdfA,
                                           needsPassword, linearized, portfolio, hasEmbeddedFiles, objectCount);
}

int PSEngine::LoadBitmapRect(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                             PdfEnginePasswordCallback password, void* passwordUser, const int32_t* rect,
                             double xres, double yres, void** pixels, int32_t flags) {
  return V_PdfEngineLoadBitmapRect(file, document, pageNumber, password, passwordUser, rect, xres, yres, pixels,
                                   flags);
}

int PSEngine::FreeDocument(PdfEngineDocument* document) {
  V_PdfEngineFreeDocument(document);
  return 1;
}

int PSEngine::FreeImageHandle(void* pixels) {
  V_PdfEngineFreeImageHandle(pixels);
  return 1;
}

int PSEngine::FreePages(PdfEngineList* pages) {
  V_PdfEngineFreePages(pages);
  return 1;
}

int PSEngine::FreeDocumentProperties(PdfEngineDocumentProperties* properties) {
  V_PdfEngineFreeDocumentProperties(properties);
  return 1;
}

int64_t PSEngine::ConvertToDate(const char* date) { return V_PdfEngineConvertToDate(date); }

int PSEngine::SvgConvert(PdfEngineFileObject* file, int32_t pageNumber, PdfEnginePasswordCallback password,
                         void* passwordUser, const char* path, int32_t listLimit, int32_t xres, int32_t yres,
                         int32_t flags, PdfEngineDocument* document) {
  return V_PdfEngineSvgConvert(file, pageNumber, password, passwordUser, path, listLimit, xres, yres, flags, document);
}

int PSEngine::ExtractJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                 PdfEngineJavaScriptList* scripts, int32_t ignored) {
  return V_PdfEngineExtractJavaScripts(file, password, passwordUser, scripts, ignored);
}

int PSEngine::ExtractBookmarksAndLinks(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                       void* passwordUser, PdfEngineList* bookmarks, PdfEngineList* links,
                                       int32_t firstPage, int32_t lastPage) {
  return V_PdfEngineExtractBookmarksAndLinks(file, password, passwordUser, bookmarks, links, firstPage, lastPage);
}

int PSEngine::ExtractObjects(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                             int32_t firstPage, int32_t lastPage, PdfEngineList* objects) {
  return V_PdfEngineExtractObjects(file, password, passwordUser, firstPage, lastPage, objects);
}

int PSEngine::ExtractResources(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                               PdfEngineList* images, PdfEngineList* fonts, int32_t firstPage, int32_t lastPage,
                               int32_t* reserved) {
  return V_PdfEngineExtractResources(file, password, passwordUser, images, fonts, firstPage, lastPage, reserved);
}

int PSEngine::DecodeImage(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                          PdfEngineImageInfo* info, void** pixels, uint32_t* size, void** mask, uint32_t* maskSize) {
  return V_PdfEngineDecodeImage(file, password, passwordUser, info, pixels, size, mask, maskSize);
}

int PSEngine::GetEmbeddedFilesInfo(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                   void* passwordUser, PdfEngineList* files) {
  return V_PdfEngineGetEmbeddedFilesInfo(file, password, passwordUser, files);
}

int PSEngine::ExtractEmbeddedFileBuffer(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                        void* passwordUser, int32_t number, void** buffer, uint64_t* size) {
  return V_PdfEngineExtractEmbeddedFileBuffer(file, password, passwordUser, number, buffer, size);
}

int PSEngine::ExtractSecurityInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                         void* passwordUser, PdfEngineSecurityInfo* security) {
  return V_PdfEngineExtractSecurityInformation(file, password, passwordUser, security);
}

int PSEngine::WriteJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                               const char* path, const PdfEngineJavaScriptList* scripts) {
  return V_PdfEngineWriteJavaScripts(file, password, passwordUser, path, scripts);
}

int PSEngine::GetDocumentType(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                              int32_t firstPage, int32_t lastPage, int32_t* results) {
  return V_PdfEngineGetDocumentType(file, password, passwordUser, firstPage, lastPage, results);
}

int PSEngine::GetImageCount(PdfEngineFileObject* file, int32_t firstPage, int32_t lastPage, int32_t limit,
                            int32_t* count) {
  return V_PdfEngineGetImageCount(file, firstPage, lastPage, limit, count);
}

int PSEngine::FreeObjects(void* list) {
  V_PdfEngineFreeObjects(static_cast<PdfEngineList*>(list));
  return 1;
}

int PSEngine::FreeFonts(void* list) {
  V_PdfEngineFreeFonts(static_cast<PdfEngineList*>(list));
  return 1;
}

int PSEngine::FreeImages(void* list) {
  V_PdfEngineFreeImages(static_cast<PdfEngineList*>(list));
  return 1;
}

int PSEngine::FreeBookmarks(void* list) {
  V_PdfEngineFreeBookmarks(static_cast<PdfEngineList*>(list));
  return 1;
}

int PSEngine::FreeInternalLinks(void* list) {
  V_PdfEngineFreeInternalLinks(static_cast<PdfEngineList*>(list));
  return 1;
}

int PSEngine::FreeJavaScripts(void* list) {
  pdfengine::FreeJavaScriptList(static_cast<PdfEngineJavaScriptList*>(list));
  return 1;
}

int PSEngine::FreeEmbeddedFiles(void* list) {
  V_PdfEngineFreeEmbeddedFiles(static_cast<PdfEngineList*>(list));
  return 1;
}

int PSEngine::FreeEmbeddedFileData(void* data) {
  V_PdfEngineFreeEmbeddedFileData(data);
  return 1;
}

int PSEngine::EnumDocumentInfo(PdfEngineFileObject* file, PdfEngineInfoCallback callback, void* user) {
  return pdfengine::EnumDocumentInfo(file, callback, user);
}

int PSEngine::FindPassword(const char* path, PdfEnginePasswordCallback callback, void* user, char** password) {
  return V_PdfEngineFindPassword(path, callback, user, password);
}

namespace pdfengine {

int CreatePSEngine(PSEngine** engine) {
  if (!engine) return VK_ERR_NULL_POINTER;
  PSEngine* made = new (std::nothrow) PSEngine;
  if (!made) {
    *engine = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  V_ResourceAdd(VK_RESOURCE_OBJECT, made, VK_SRC);
  *engine = made;
  V_ResourceRemove(VK_RESOURCE_OBJECT, made, VK_SRC);
  return 1;
}

int DestroyPSEngine(PSEngine* engine) {
  if (!engine) return VK_ERR_NULL_POINTER;
  V_ResourceRemove(VK_RESOURCE_OBJECT, engine, VK_SRC);
  delete engine;
  return 1;
}

}  // namespace pdfengine
