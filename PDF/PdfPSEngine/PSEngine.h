// The engine's facade object.
#ifndef VK_PDF_PSENGINE_H
#define VK_PDF_PSENGINE_H

#include "vkpdfpsengine_contents.h"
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

  // Images, objects, resources, navigation, scripts, attachments, security.
  int SvgConvert(PdfEngineFileObject* file, int32_t pageNumber, PdfEnginePasswordCallback password,
                 void* passwordUser, const char* path, int32_t listLimit, int32_t xres, int32_t yres, int32_t flags,
                 PdfEngineDocument* document) override;
  int ExtractJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                         PdfEngineJavaScriptList* scripts, int32_t ignored) override;
  int ExtractBookmarksAndLinks(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                               PdfEngineList* bookmarks, PdfEngineList* links, int32_t firstPage,
                               int32_t lastPage) override;
  int ExtractObjects(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                     int32_t firstPage, int32_t lastPage, PdfEngineList* objects) override;
  int ExtractResources(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                       PdfEngineList* images, PdfEngineList* fonts, int32_t firstPage, int32_t lastPage,
                       int32_t* reserved) override;
  int DecodeImage(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                  PdfEngineImageInfo* info, void** pixels, uint32_t* size, void** mask, uint32_t* maskSize) override;
  int GetEmbeddedFilesInfo(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                           PdfEngineList* files) override;
  int ExtractEmbeddedFileBuffer(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                int32_t number, void** buffer, uint64_t* size) override;
  int ExtractSecurityInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                 PdfEngineSecurityInfo* security) override;
  int WriteJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                       const char* path, const PdfEngineJavaScriptList* scripts) override;
  int GetDocumentType(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                      int32_t firstPage, int32_t lastPage, int32_t* results) override;
  int GetImageCount(PdfEngineFileObject* file, int32_t firstPage, int32_t lastPage, int32_t limit,
                    int32_t* count) override;
  int FreeObjects(void* list) override;
  int FreeFonts(void* list) override;
  int FreeImages(void* list) override;
  int FreeBookmarks(void* list) override;
  int FreeInternalLinks(void* list) override;
  int FreeJavaScripts(void* list) override;
  int FreeEmbeddedFiles(void* list) override;
  int FreeEmbeddedFileData(void* data) override;

  // Signatures and the contents extraction.
  int LoadAndVerifySignatures(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                              PdfEngineSignatureList* list, int32_t firstPage, int32_t lastPage) override {
    return V_PdfEngineLoadAndVerifySignatures(file, password, passwordUser, list, firstPage, lastPage);
  }
  int SignDocument(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                   const char* outputPath, const char* certificatePath, const char* certificatePassword) override {
    return V_PdfEngineSignDocument(file, password, passwordUser, outputPath, certificatePath, certificatePassword);
  }
  int FreeHyperlinks(void* list) override {
    V_PdfEngineFreeHyperlinks(static_cast<PdfEngineHyperlinkList*>(list));
    return 1;
  }
  int FreeSignatures(void* list) override {
    V_PdfEngineFreeSignatures(static_cast<PdfEngineSignatureList*>(list));
    return 1;
  }
  int ExtractDocumentContents(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                              int32_t firstPage, int32_t lastPage, PdfEngineList* objects,
                              PdfEngineHyperlinkList* hyperlinks, const void* objectRequest, PdfEngineList* bookmarks,
                              PdfEngineList* internalLinks, PdfEngineAnnotationList* annotations,
                              PdfEngineFormFieldList* formFields, PdfEngineSignatureList* signatures,
                              int32_t flags) override {
    return V_PdfEngineExtractDocumentContents(file, password, passwordUser, firstPage, lastPage, objects, hyperlinks,
                                              objectRequest, bookmarks, internalLinks, annotations, formFields,
                                              signatures, flags);
  }
  int DigitalSignatureSupportedStatus() override { return V_PdfEngineDigitalSignatureSupportedStatus(); }

  // Forms, properties and XMP, editing and redaction.
  int LoadFormFields(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                     PdfEngineFormFieldList* list, int32_t firstPage, int32_t lastPage) override {
    return V_PdfEngineLoadFormFields(file, password, passwordUser, list, firstPage, lastPage);
  }
  int FillFormFields(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                     void* passwordUser, const PdfEngineDocumentProperties* properties, int32_t version,
                     PdfEngineFormFieldList* list) override {
    return V_PdfEngineFillFormFields(file, outputPath, password, passwordUser, properties, version, list);
  }
  int AddImages(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                void* passwordUser, const PdfEngineImageList* images, const PdfEngineDocumentProperties* properties,
                int32_t version) override {
    return V_PdfEngineAddImages(file, outputPath, password, passwordUser, images, properties, version);
  }
  int RotatePdfDocument(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                        const char* outputPath, int32_t firstPage, int32_t lastPage,
                        const int32_t* rotations) override {
    return V_PdfEngineRotatePdfDocument(file, password, passwordUser, outputPath, firstPage, lastPage, rotations);
  }
  int SetDocumentProperties(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                            void* passwordUser, const PdfEngineDocumentProperties* properties,
                            int32_t ignored) override {
    return V_PdfEngineSetDocumentProperties(file, outputPath, password, passwordUser, properties, ignored);
  }
  int RedactDocument(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                     void* passwordUser, const PdfEngineRedactionList* list, void* ignored,
                     PdfEngineRedactionImageCallback callback, void* callbackUser) override {
    return V_PdfEngineRedactDocument(file, outputPath, password, passwordUser, list, ignored, callback, callbackUser);
  }
  int RemoveAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                        const char* outputPath, int32_t firstPage, int32_t lastPage) override {
    return V_PdfEngineRemoveAnnotations(file, password, passwordUser, outputPath, firstPage, lastPage);
  }
  int MergeDocuments(PdfEngineMergeList* list, const PdfEngineMergeOutput* output, void* ignored) override {
    return V_PdfEngineMergeDocuments(list, output, ignored);
  }
  int LinearizeDocument(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                        void* passwordUser, const PdfEngineDocumentProperties* properties,
                        int32_t version) override {
    return V_PdfEngineLinearizeDocument(file, outputPath, password, passwordUser, properties, version);
  }
  int FreeFormFields(void* list) override {
    V_PdfEngineFreeFormFields(static_cast<PdfEngineFormFieldList*>(list));
    return 1;
  }
  int GetXmp(PdfEngineFileObject* file, char** buffer, uint64_t* length) override {
    return V_PdfEngineGetXmp(file, buffer, length);
  }
  int SetXmp(PdfEngineFileObject* input, PdfEngineFileObject* output, const void* bytes, int64_t count) override {
    return V_PdfEngineSetXmp(input, output, bytes, count);
  }
  int EnumDocumentInfo(PdfEngineFileObject* file, PdfEngineInfoCallback callback, void* user) override;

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
