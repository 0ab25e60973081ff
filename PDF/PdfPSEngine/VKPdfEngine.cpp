// The exported entries of the PDF engine library: arguments checked, no
// exception let through.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PSEngine.h"
#include "PdfAdaptations.h"
#include "PdfAnnotExtraction.h"
#include "PdfAnnotSession.h"
#include "PdfEngineFonts.h"
#include "PdfEngineFrame.h"
#include "PdfEngineInfo.h"
#include "PdfEngineObjects.h"
#include "PdfEngineRender.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_annot.h"
#include "vkstatus.h"

namespace vk_pdf_engine_detail {

template <typename F>
int Guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // namespace vk_pdf_engine_detail

namespace vped = vk_pdf_engine_detail;

VK_API(void) V_PdfEngineSetStopCallback(PdfEngineStopCallback callback, void* user) {
  v_pdf_set_stop_poll(callback, user);
}

VK_API(void) V_PdfEngineFreeDocument(PdfEngineDocument* document) {
  if (!document) return;
  try {
    pdfengine::ReleaseCachedPage(document);
    if (document->context) {
      fz_drop_document(document->context, reinterpret_cast<fz_document*>(document->document));
      pdfengine::DropEngineContext(document->context);
    }
  } catch (...) {
  }
  V_LocalFree(document, VK_SRC);
}

VK_API(int) V_PdfEngineFindPassword(const char* path, PdfEnginePasswordCallback callback, void* user, char** password) {
  if (!path || !password) return VK_ERR_NULL_POINTER;
  *password = nullptr;
  return vped::Guarded([&] {
    int status = VK_ERR_NO_MEMORY;
    fz_context* ctx = pdfengine::NewEngineContext(&status);
    if (!ctx) return status;
    pdf_document* doc = nullptr;
    fz_try(ctx) { doc = pdf_open_document(ctx, path); }
    fz_catch(ctx) {
      status = fz_caught(ctx) == FZ_ERROR_MEMORY ? VK_ERR_NO_MEMORY : VK_ERR_FILE_OPEN;
      doc = nullptr;
    }
    if (doc) {
      status = pdfengine::PasswordPrompt(ctx, doc, callback, user, nullptr, password);
      fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
    }
    pdfengine::DropEngineContext(ctx);
    return status;
  });
}

VK_API(int64_t) V_PdfEngineConvertToDate(const char* date) {
  if (!date || date[0] == 0 || date[1] == 0) return 0;
  return pdfengine::PdfDateToTime(date + 2);
}

VK_API(int) V_PdfEngineExtractAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                          void* passwordUser, PdfEngineAnnotationList* list, int32_t firstPage,
                                          int32_t lastPage, int32_t flags) {
  return vped::Guarded([&] {
    return pdfengine::ExtractAnnotations(file, password, passwordUser, list, firstPage, lastPage, flags);
  });
}

VK_API(void) V_PdfEngineFreeAnnotations(PdfEngineAnnotationList* list) {
  try {
    pdfengine::FreeAnnotations(list);
  } catch (...) {
  }
}

VK_API(int) V_PdfEngineStartGenerateAppearanceStream(void** session) {
  return vped::Guarded([&] {
    return pdfengine::StartAppearanceSession(reinterpret_cast<pdfengine::PdfAppearanceSession**>(session));
  });
}

VK_API(int) V_PdfEngineGenerateAppearanceStream(void* session, PdfEngineAnnotation* item, const char* annotText,
                                                int32_t annotTextLength) {
  if (annotTextLength < 0) return VK_ERR_INVALID_PARAMETER;
  return vped::Guarded([&] {
    return pdfengine::GenerateAppearance(static_cast<pdfengine::PdfAppearanceSession*>(session), item, annotText,
                                         size_t(annotTextLength));
  });
}

VK_API(int) V_PdfEngineStopGenerateAppearanceStream(void* session) {
  return vped::Guarded(
      [&] { return pdfengine::StopAppearanceSession(static_cast<pdfengine::PdfAppearanceSession*>(session)); });
}

VK_API(int) V_PdfEngineCopyAppearanceStream(void** handleOut, void* handle) {
  return vped::Guarded([&] { return pdfengine::CopyAppearanceHandle(handleOut, handle); });
}

VK_API(void) V_PdfEngineFreeAppearanceStream(void* handle) {
  try {
    pdfengine::FreeAppearanceHandle(handle);
  } catch (...) {
  }
}

VK_API(int) V_PdfEngineWriteExistingAnnotationStream(void* session, void* buffer, const char* name, void* handle) {
  return vped::Guarded([&] {
    return pdfengine::WriteExistingAnnotationStream(static_cast<pdfengine::PdfAppearanceSession*>(session),
                                                    static_cast<AccountedBuffer*>(buffer), name, handle);
  });
}

VK_API(int) V_PdfEngineDrawPolyLineCloudy(PdfEnginePathPrinter print, void* user, const double* points,
                                          int32_t count, const PdfEngineBorderStyle* border,
                                          const PdfEngineInteriorColor* interior, int32_t intensity, double* bbox) {
  return vped::Guarded(
      [&] { return pdfengine::DrawPolyLineCloudy(print, user, points, count, border, interior, intensity, bbox); });
}

VK_API(int) V_PdfEngineGetBitmapBands(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                                      int32_t, int32_t xres, int32_t yres, PdfEnginePasswordCallback password,
                                      void* passwordUser, int32_t* rect, int32_t bandHeight,
                                      PdfEngineBandCallback callback, void* callbackUser, int32_t flags,
                                      int32_t* interpretationStatus) {
  return vped::Guarded([&] {
    return pdfengine::GetBitmapBands(file, document, pageNumber, xres, yres, password, passwordUser, rect,
                                     bandHeight, callback, callbackUser, flags, interpretationStatus);
  });
}

VK_API(int) V_PdfEngineLoadBitmapRect(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                                      PdfEnginePasswordCallback password, void* passwordUser, const int32_t* rect,
                                      double xres, double yres, void** pixels, int32_t flags) {
  return vped::Guarded([&] {
    return pdfengine::LoadBitmapRect(file, document, pageNumber, password, passwordUser, rect, xres, yres, pixels,
                                     flags);
  });
}

VK_API(void) V_PdfEngineFreeImageHandle(void* pixels) {
  if (pixels) V_PdfHugeMemoryFree(pixels);
}

VK_API(int) V_PdfEngineGetInfo(PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel,
                               int32_t* pageCount, double* widthPoints, double* heightPoints,
                               PdfEnginePasswordCallback password, void* passwordUser, int32_t* grey,
                               PdfEngineDocument** document, int32_t* pageRect, int32_t* embeddedFileCount,
                               int32_t* portfolio, int32_t* objectCount, int32_t* needsPassword) {
  return vped::Guarded([&] {
    return pdfengine::GetInfo(file, pageNumber, bitsPerPixel, pageCount, widthPoints, heightPoints, password,
                              passwordUser, grey, document, pageRect, embeddedFileCount, portfolio, objectCount,
                              needsPassword);
  });
}

VK_API(int) V_PdfEngineGetDocumentInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                              void* passwordUser, PdfEngineDocumentProperties* properties,
                                              PdfEngineList* pages, int32_t* pageCount, int32_t* pdfA,
                                              int32_t* needsPassword, int32_t* linearized, int32_t* portfolio,
                                              int32_t* hasEmbeddedFiles, int32_t* objectCount) {
  return vped::Guarded([&] {
    return pdfengine::GetDocumentInformation(file, password, passwordUser, properties, pages, pageCount, pdfA,
                                             needsPassword, linearized, portfolio, hasEmbeddedFiles, objectCount);
  });
}

VK_API(void) V_PdfEngineFreeDocumentProperties(PdfEngineDocumentProperties* properties) {
  pdfengine::FreeDocumentProperties(properties);
}

VK_API(void) V_PdfEngineFreePages(PdfEngineList* pages) { pdfengine::FreePages(pages); }

// Images, SVG pages, page objects, resources and the document type.
VK_API(int) V_PdfEngineDecodeImage(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                   PdfEngineImageInfo* info, void** pixels, uint32_t* size, void** mask,
                                   uint32_t* maskSize) {
  return vped::Guarded(
      [&] { return pdfengine::DecodeImage(file, password, passwordUser, info, pixels, size, mask, maskSize); });
}

VK_API(int) V_PdfEngineGetImageCount(PdfEngineFileObject* file, int32_t firstPage, int32_t lastPage, int32_t limit,
                                     int32_t* count) {
  return vped::Guarded([&] { return pdfengine::GetImageCount(file, firstPage, lastPage, limit, count); });
}

VK_API(int) V_PdfEngineSvgConvert(PdfEngineFileObject* file, int32_t pageNumber, PdfEnginePasswordCallback password,
                                  void* passwordUser, const char* path, int32_t listLimit, int32_t xres, int32_t yres,
                                  int32_t flags, PdfEngineDocument* document) {
  return vped::Guarded([&] {
    return pdfengine::SvgConvert(file, pageNumber, password, passwordUser, path, listLimit, xres, yres, flags,
                                 document);
  });
}

VK_API(int) V_PdfEngineExtractObjects(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                      void* passwordUser, int32_t firstPage, int32_t lastPage, PdfEngineList* objects) {
  return vped::Guarded(
      [&] { return pdfengine::ExtractObjects(file, password, passwordUser, firstPage, lastPage, objects); });
}

VK_API(int) V_PdfEngineExtractResources(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                        void* passwordUser, PdfEngineList* images, PdfEngineList* fonts,
                                        int32_t firstPage, int32_t lastPage, int32_t* reserved) {
  return vped::Guarded([&] {
    return pdfengine::ExtractResources(file, password, passwordUser, images, fonts, firstPage, lastPage, reserved);
  });
}

VK_API(int) V_PdfEngineGetDocumentType(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                       void* passwordUser, int32_t firstPage, int32_t lastPage, int32_t* results) {
  return vped::Guarded(
      [&] { return pdfengine::GetDocumentType(file, password, passwordUser, firstPage, lastPage, results); });
}

VK_API(void) V_PdfEngineFreeObjects(PdfEngineList* objects) { pdfengine::FreeObjects(objects); }
VK_API(void) V_PdfEngineFreeFonts(PdfEngineList* fonts) { pdfengine::FreeFontOrImageList(fonts); }
VK_API(void) V_PdfEngineFreeImages(PdfEngineList* images) { pdfengine::FreeFontOrImageList(images); }

// Outlines, links, JavaScript, embedded files and security.
VK_API(int) V_PdfEngineExtractBookmarksAndLinks(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                                void* passwordUser, PdfEngineList* bookmarks, PdfEngineList* links,
                                                int32_t firstPage, int32_t lastPage) {
  return vped::Guarded([&] {
    return pdfengine::ExtractBookmarksAndLinks(file, password, passwordUser, bookmarks, links, firstPage, lastPage);
  });
}

VK_API(int) V_PdfEngineExtractJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                          void* passwordUser, PdfEngineJavaScriptList* scripts, int32_t) {
  return vped::Guarded([&] { return pdfengine::ExtractJavaScripts(file, password, passwordUser, scripts); });
}

VK_API(int) V_PdfEngineWriteJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                        void* passwordUser, const char* path, const PdfEngineJavaScriptList* scripts) {
  return vped::Guarded([&] { return pdfengine::WriteJavaScripts(file, password, passwordUser, path, scripts); });
}

VK_API(int) V_PdfEngineGetEmbeddedFilesInfo(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                            void* passwordUser, PdfEngineList* files) {
  return vped::Guarded([&] { return pdfengine::GetEmbeddedFilesInfo(file, password, passwordUser, files); });
}

VK_API(int) V_PdfEngineExtractEmbeddedFileBuffer(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                                 void* passwordUser, int32_t number, void** buffer, uint64_t* size) {
  return vped::Guarded(
      [&] { return pdfengine::ExtractEmbeddedFileBuffer(file, password, passwordUser, number, buffer, size); });
}

VK_API(int) V_PdfEngineExtractSecurityInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                                  void* passwordUser, PdfEngineSecurityInfo* security) {
  return vped::Guarded(
      [&] { return pdfengine::ExtractSecurityInformation(file, password, passwordUser, security); });
}

VK_API(void) V_PdfEngineFreeBookmarks(PdfEngineList* bookmarks) { pdfengine::FreeBookmarks(bookmarks); }
VK_API(void) V_PdfEngineFreeInternalLinks(PdfEngineList* links) { pdfengine::FreeInternalLinks(links); }
VK_API(void) V_PdfEngineFreeEmbeddedFiles(PdfEngineList* files) { pdfengine::FreeEmbeddedFiles(files); }
VK_API(void) V_PdfEngineFreeJavaScripts(PdfEngineJavaScriptList* scripts) { pdfengine::FreeJavaScriptList(scripts); }
VK_API(void) V_PdfEngineFreeEmbeddedFileData(void* data) {
  if (data) V_LocalFree(data, VK_SRC);
}

VK_API(int) V_PsEngine_Create(PSEngine** engine) {
  return vped::Guarded([&] { return pdfengine::CreatePSEngine(engine); });
}

VK_API(int) V_PsEngine_Destroy(PSEngine* engine) {
  return vped::Guarded([&] { return pdfengine::DestroyPSEngine(engine); });
}

VK_API(int) V_MySaveBitmapMemory(void** handle, void* bitmap, int32_t format, int32_t bpp, int32_t quality,
                                 uint64_t* size) {
  return vped::Guarded([&] {
    return V_SaveBitmapMemoryA(handle, static_cast<BITMAPHANDLE*>(bitmap), format, bpp, quality, size);
  });
}

VK_API(void*) GetFontDataInfo(void* drawingEngine, void** fontMapper, const char* fontName, int32_t bold,
                              int32_t italic, uint32_t* size, uint32_t character) {
  try {
    return pdfengine::GetFontDataInfo(drawingEngine, fontMapper, fontName, bold, italic, size, character);
  } catch (...) {
    return nullptr;
  }
}

VK_API(void*) FindCompatibleFontData(void* drawingEngine, void** fontMapper, uint32_t character, int32_t bold,
                                     int32_t italic, uint32_t* size, char** faceName) {
  try {
    return pdfengine::FindCompatibleFontData(drawingEngine, fontMapper, character, bold, italic, size, faceName);
  } catch (...) {
    return nullptr;
  }
}
