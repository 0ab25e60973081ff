// The engine's facade object.
#ifndef VK_PDF_PSENGINE_H
#define VK_PDF_PSENGINE_H

#include "vkpdfpsengine_facade.h"
#include "vkstatus.h"

class PSEngine : public PDFEngine {
 public:
  ~PSEngine() override {}
  int SetUserData(void* data) override {
    userData_ = data;
    return 1;
  }
  void* GetUserData() override { return userData_; }
  int SetUserValue(int32_t value) override {
    userValue_ = value;
    return 1;
  }
  int32_t GetUserValue() override { return userValue_; }
  int GetBitmapBands(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber, int32_t ignored,
                     int32_t xres, int32_t yres, PdfEnginePasswordCallback password, void* passwordUser,
                     int32_t* rect, int32_t bandHeight, PdfEngineBandCallback callback, void* callbackUser,
                     int32_t flags, int32_t* interpretationStatus) override;
  int GetInfo(PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel, int32_t* pageCount,
              double* widthPoints, double* heightPoints, PdfEnginePasswordCallback password, void* passwordUser,
              int32_t* grey, PdfEngineDocument** document, int32_t* pageRect, int32_t* embeddedFileCount,
              int32_t* portfolio, int32_t* objectCount, int32_t* needsPassword) override;
  int GetDocumentInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                             PdfEngineDocumentProperties* properties, PdfEngineList* pages, int32_t* pageCount,
                             int32_t* pdfA, int32_t* needsPassword, int32_t* linearized, int32_t* portfolio,
                             int32_t* hasEmbeddedFiles, int32_t* objectCount) override;
  int LoadBitmapRect(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                     PdfEnginePasswordCallback password, void* passwordUser, const int32_t* rect, double xres,
                     double yres, void** pixels, int32_t flags) override;
  int FreeDocument(PdfEngineDocument* document) override;
  int FreeImageHandle(void* pixels) override;
  int FreePages(PdfEngineList* pages) override;
  int FreeDocumentProperties(PdfEngineDocumentProperties* properties) override;
  int64_t ConvertToDate(const char* date) override;
  int FindPassword(const char* path, PdfEnginePasswordCallback callback, void* user, char** password) override;
  int SetPendingCallback(int32_t value, PSEnginePendingCallback callback, void* data1, void* data2) override;
  void ReleasePendingCallback(int32_t ignored, PSEnginePendingCallback callback, void* data1, void* data2,
                              int32_t call) override;

  int ExtractAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                         PdfEngineAnnotationList* list, int32_t firstPage, int32_t lastPage, int32_t flags) override {
    return V_PdfEngineExtractAnnotations(file, password, passwordUser, list, firstPage, lastPage, flags);
  }
  int FreeAnnotations(void* list) override {
    V_PdfEngineFreeAnnotations(static_cast<PdfEngineAnnotationList*>(list));
    return 1;
  }

  int DrawPolyLineCloudy(PdfEnginePathPrinter print, void* user, const double* points, int32_t count,
                         const PdfEngineBorderStyle* border, const PdfEngineInteriorColor* interior, int32_t intensity,
                         double* bbox) override {
    return V_PdfEngineDrawPolyLineCloudy(print, user, points, count, border, interior, intensity, bbox);
  }

  int FreeAppearanceStream(void* handle) override {
    V_PdfEngineFreeAppearanceStream(handle);
    return 1;
  }
  int StartGenerateAppearanceStream(void** session) override {
    return V_PdfEngineStartGenerateAppearanceStream(session);
  }
  int GenerateAppearanceStream(void* session, PdfEngineAnnotation* item, const char* annotText,
                               int32_t annotTextLength) override {
    return V_PdfEngineGenerateAppearanceStream(session, item, annotText, annotTextLength);
  }
  int StopGenerateAppearanceStream(void* session) override { return V_PdfEngineStopGenerateAppearanceStream(session); }
  int CopyAppearanceStream(void** handleOut, void* handle) override {
    return V_PdfEngineCopyAppearanceStream(handleOut, handle);
  }

  int WriteExistingAnnotationStream(void* session, void* buffer, const char* name, void* handle) override {
    return V_PdfEngineWriteExistingAnnotationStream(session, buffer, name, handle);
  }

  // Entries of later work: not available yet.
  int SvgConvert() override { return VK_ERR_NOT_AVAILABLE; }
  int LoadAndVerifySignatures() override { return VK_ERR_NOT_AVAILABLE; }
  int LoadFormFields() override { return VK_ERR_NOT_AVAILABLE; }
  int FillFormFields() override { return VK_ERR_NOT_AVAILABLE; }
  int AddImages() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractJavaScripts() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractBookmarksAndLinks() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractObjects() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractResources() override { return VK_ERR_NOT_AVAILABLE; }
  int DecodeImage() override { return VK_ERR_NOT_AVAILABLE; }
  int SignDocument() override { return VK_ERR_NOT_AVAILABLE; }
  int RotatePdfDocument() override { return VK_ERR_NOT_AVAILABLE; }
  int GetEmbeddedFilesInfo() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractEmbeddedFileBuffer() override { return VK_ERR_NOT_AVAILABLE; }
  int SetDocumentProperties() override { return VK_ERR_NOT_AVAILABLE; }
  int RedactDocument() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractSecurityInformation() override { return VK_ERR_NOT_AVAILABLE; }
  int RemoveAnnotations() override { return VK_ERR_NOT_AVAILABLE; }
  int MergeDocuments() override { return VK_ERR_NOT_AVAILABLE; }
  int LinearizeDocument() override { return VK_ERR_NOT_AVAILABLE; }
  int WriteJavaScripts() override { return VK_ERR_NOT_AVAILABLE; }
  // No list of these kinds can exist yet: nothing to free.
  int FreeHyperlinks(void*) override { return 1; }
  int FreeObjects(void*) override { return 1; }
  int FreeFonts(void*) override { return 1; }
  int FreeImages(void*) override { return 1; }
  int FreeBookmarks(void*) override { return 1; }
  int FreeInternalLinks(void*) override { return 1; }
  int FreeJavaScripts(void*) override { return 1; }
  int FreeSignatures(void*) override { return 1; }
  int FreeFormFields(void*) override { return 1; }
  int FreeEmbeddedFiles(void*) override { return 1; }
  int FreeEmbeddedFileData(void*) override { return 1; }
  int GetDocumentType() override { return VK_ERR_NOT_AVAILABLE; }
  int GetXmp() override { return VK_ERR_NOT_AVAILABLE; }
  int SetXmp() override { return VK_ERR_NOT_AVAILABLE; }
  int EnumDocumentInfo() override { return VK_ERR_NOT_AVAILABLE; }
  int ExtractDocumentContents() override { return VK_ERR_NOT_AVAILABLE; }
  int DigitalSignatureSupportedStatus() override { return VK_ERR_NOT_AVAILABLE; }
  int GetImageCount() override { return VK_ERR_NOT_AVAILABLE; }

 private:
  void* userData_ = nullptr;
  int32_t userValue_ = 0;
};

namespace pdfengine {

int CreatePSEngine(PSEngine** engine);
int DestroyPSEngine(PSEngine* engine);
// Calls the stored pending callback once with the argument: its result, or
// 0 when none is stored.
intptr_t InvokePendingCallback(void* argument);

}  // namespace pdfengine

#endif
