/* The engine's object interface: PSEngine, reached through virtual calls in
 * slot order. Slots not listed as wired answer VK_ERR_NOT_AVAILABLE (Free
 * slots 1) until their entries exist. */
#ifndef VKPDFPSENGINE_FACADE_H
#define VKPDFPSENGINE_FACADE_H

#include "vkpdfpsengine.h"
#include "vkpdfpsengine_annot.h"
#include "vkpdfpsengine_forms.h"
#include "vkpdfpsengine_objects.h"
#include "vkpdfpsengine_sign.h"

/* The facade is a C++ interface; C callers use the exports it wraps. */
#ifdef __cplusplus

typedef intptr_t (*PSEnginePendingCallback)(void* data1, void* data2, void* argument);

class PDFEngine {
 public:
  virtual ~PDFEngine() {}                                   /* 0, 1 */
  virtual int SetUserData(void* data) = 0;                  /* 2 */
  virtual void* GetUserData() = 0;                          /* 3 */
  virtual int SetUserValue(int32_t value) = 0;              /* 4 */
  virtual int32_t GetUserValue() = 0;                       /* 5 */
  virtual int GetBitmapBands(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                             int32_t ignored, int32_t xres, int32_t yres, PdfEnginePasswordCallback password,
                             void* passwordUser, int32_t* rect, int32_t bandHeight, PdfEngineBandCallback callback,
                             void* callbackUser, int32_t flags, int32_t* interpretationStatus) = 0; /* 6 */
  virtual int SvgConvert(PdfEngineFileObject* file, int32_t pageNumber, PdfEnginePasswordCallback password,
                         void* passwordUser, const char* path, int32_t listLimit, int32_t xres, int32_t yres,
                         int32_t flags, PdfEngineDocument* document) = 0; /* 7 */
  virtual int GetInfo(PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel, int32_t* pageCount,
                      double* widthPoints, double* heightPoints, PdfEnginePasswordCallback password,
                      void* passwordUser, int32_t* grey, PdfEngineDocument** document, int32_t* pageRect,
                      int32_t* embeddedFileCount, int32_t* portfolio, int32_t* objectCount,
                      int32_t* needsPassword) = 0;          /* 8 */
  virtual int LoadAndVerifySignatures(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                      void* passwordUser, PdfEngineSignatureList* list, int32_t firstPage,
                                      int32_t lastPage) = 0; /* 9 */
  virtual int LoadFormFields(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                             PdfEngineFormFieldList* list, int32_t firstPage, int32_t lastPage) = 0; /* 10 */
  virtual int FillFormFields(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                             void* passwordUser, const PdfEngineDocumentProperties* properties, int32_t version,
                             PdfEngineFormFieldList* list) = 0; /* 11 */
  virtual int AddImages(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                        void* passwordUser, const PdfEngineImageList* images,
                        const PdfEngineDocumentProperties* properties, int32_t version) = 0; /* 12 */
  virtual int ExtractAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                 PdfEngineAnnotationList* list, int32_t firstPage, int32_t lastPage,
                                 int32_t flags) = 0;        /* 13 */
  virtual int ExtractJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                 PdfEngineJavaScriptList* scripts, int32_t ignored) = 0; /* 14 */
  virtual int ExtractBookmarksAndLinks(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                       void* passwordUser, PdfEngineList* bookmarks, PdfEngineList* links,
                                       int32_t firstPage, int32_t lastPage) = 0; /* 15 */
  virtual int ExtractObjects(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                             int32_t firstPage, int32_t lastPage, PdfEngineList* objects) = 0; /* 16 */
  virtual int ExtractResources(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                               PdfEngineList* images, PdfEngineList* fonts, int32_t firstPage, int32_t lastPage,
                               int32_t* reserved) = 0;      /* 17 */
  virtual int DecodeImage(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                          PdfEngineImageInfo* info, void** pixels, uint32_t* size, void** mask,
                          uint32_t* maskSize) = 0;          /* 18 */
  virtual int SignDocument(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                           const char* outputPath, const char* certificatePath,
                           const char* certificatePassword) = 0; /* 19 */
  virtual int RotatePdfDocument(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                const char* outputPath, int32_t firstPage, int32_t lastPage,
                                const int32_t* rotations) = 0; /* 20 */
  virtual int GetEmbeddedFilesInfo(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                   void* passwordUser, PdfEngineList* files) = 0; /* 21 */
  virtual int ExtractEmbeddedFileBuffer(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                        void* passwordUser, int32_t number, void** buffer,
                                        uint64_t* size) = 0; /* 22 */
  virtual int GetDocumentInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                     void* passwordUser, PdfEngineDocumentProperties* properties,
                                     PdfEngineList* pages, int32_t* pageCount, int32_t* pdfA,
                                     int32_t* needsPassword, int32_t* linearized, int32_t* portfolio,
                                     int32_t* hasEmbeddedFiles, int32_t* objectCount) = 0; /* 23 */
  virtual int SetDocumentProperties(PdfEngineFileObject* file, const char* outputPath,
                                    PdfEnginePasswordCallback password, void* passwordUser,
                                    const PdfEngineDocumentProperties* properties, int32_t ignored) = 0; /* 24 */
  virtual int RedactDocument(PdfEngineFileObject* file, const char* outputPath, PdfEnginePasswordCallback password,
                             void* passwordUser, const PdfEngineRedactionList* list, void* ignored,
                             PdfEngineRedactionImageCallback callback, void* callbackUser) = 0; /* 25 */
  virtual int ExtractSecurityInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                         void* passwordUser, PdfEngineSecurityInfo* security) = 0; /* 26 */
  virtual int LoadBitmapRect(PdfEngineFileObject* file, PdfEngineDocument** document, int32_t pageNumber,
                             PdfEnginePasswordCallback password, void* passwordUser, const int32_t* rect,
                             double xres, double yres, void** pixels, int32_t flags) = 0; /* 27 */
  virtual int RemoveAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                const char* outputPath, int32_t firstPage, int32_t lastPage) = 0; /* 28 */
  virtual int MergeDocuments(PdfEngineMergeList* list, const PdfEngineMergeOutput* output,
                             void* ignored) = 0;            /* 29 */
  virtual int LinearizeDocument(PdfEngineFileObject* file, const char* outputPath,
                                PdfEnginePasswordCallback password, void* passwordUser,
                                const PdfEngineDocumentProperties* properties, int32_t version) = 0; /* 30 */
  virtual int WriteJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                               const char* path, const PdfEngineJavaScriptList* scripts) = 0; /* 31 */
  virtual int FreeHyperlinks(void* list) = 0;               /* 32 */
  virtual int FreeDocument(PdfEngineDocument* document) = 0; /* 33 */
  virtual int FreeObjects(void* list) = 0;                  /* 34 */
  virtual int FreeFonts(void* list) = 0;                    /* 35 */
  virtual int FreeImages(void* list) = 0;                   /* 36 */
  virtual int FreeImageHandle(void* pixels) = 0;            /* 37 */
  virtual int FreeBookmarks(void* list) = 0;                /* 38 */
  virtual int FreeInternalLinks(void* list) = 0;            /* 39 */
  virtual int FreeAnnotations(void* list) = 0;              /* 40 */
  virtual int FreeJavaScripts(void* list) = 0;              /* 41 */
  virtual int FreeSignatures(void* list) = 0;               /* 42 */
  virtual int FreeFormFields(void* list) = 0;               /* 43 */
  virtual int FreePages(PdfEngineList* pages) = 0;          /* 44 */
  virtual int FreeEmbeddedFiles(void* list) = 0;            /* 45 */
  virtual int FreeEmbeddedFileData(void* data) = 0;         /* 46 */
  virtual int FreeDocumentProperties(PdfEngineDocumentProperties* properties) = 0; /* 47 */
  virtual int64_t ConvertToDate(const char* date) = 0;      /* 48 */
  virtual int GetDocumentType(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                              int32_t firstPage, int32_t lastPage, int32_t* results) = 0; /* 49 */
  virtual int GetXmp(PdfEngineFileObject* file, char** buffer, uint64_t* length) = 0; /* 50 */
  virtual int SetXmp(PdfEngineFileObject* input, PdfEngineFileObject* output, const void* bytes,
                     int64_t count) = 0;            /* 51 */
  virtual int FindPassword(const char* path, PdfEnginePasswordCallback callback, void* user,
                           char** password) = 0;            /* 52 */
  virtual int EnumDocumentInfo(PdfEngineFileObject* file, PdfEngineInfoCallback callback,
                               void* user) = 0;             /* 53 */
  virtual int ExtractDocumentContents(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                      void* passwordUser, int32_t firstPage, int32_t lastPage,
                                      PdfEngineList* objects, PdfEngineHyperlinkList* hyperlinks,
                                      const void* objectRequest, PdfEngineList* bookmarks,
                                      PdfEngineList* internalLinks, PdfEngineAnnotationList* annotations,
                                      PdfEngineFormFieldList* formFields, PdfEngineSignatureList* signatures,
                                      int32_t flags) = 0; /* 54 */
  virtual int DigitalSignatureSupportedStatus() = 0;        /* 55 */
  virtual int SetPendingCallback(int32_t value, PSEnginePendingCallback callback, void* data1,
                                 void* data2) = 0;          /* 56 */
  virtual void ReleasePendingCallback(int32_t ignored, PSEnginePendingCallback callback, void* data1,
                                      void* data2, int32_t call) = 0; /* 57 */
  virtual int WriteExistingAnnotationStream(void* session, void* buffer, const char* name,
                                            void* handle) = 0; /* 58 */
  virtual int FreeAppearanceStream(void* handle) = 0;       /* 59 */
  virtual int StartGenerateAppearanceStream(void** session) = 0; /* 60 */
  virtual int GenerateAppearanceStream(void* session, PdfEngineAnnotation* item, const char* annotText,
                                       int32_t annotTextLength) = 0; /* 61 */
  virtual int StopGenerateAppearanceStream(void* session) = 0; /* 62 */
  virtual int DrawPolyLineCloudy(PdfEnginePathPrinter print, void* user, const double* points, int32_t count,
                                 const PdfEngineBorderStyle* border, const PdfEngineInteriorColor* interior,
                                 int32_t intensity, double* bbox) = 0; /* 63 */
  virtual int GetImageCount(PdfEngineFileObject* file, int32_t firstPage, int32_t lastPage, int32_t limit,
                            int32_t* count) = 0;            /* 64 */
  virtual int CopyAppearanceStream(void** handleOut, void* handle) = 0; /* 65 */
};

#endif /* __cplusplus */

#endif
