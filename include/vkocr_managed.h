/* Accessors and forwarders for a managed layer built over the OCR library
 * (the Java binding, or another): the managed objects of documents, pages
 * and auto-recognize jobs, a job's after-run cleanup, the bitmap sharing
 * modes and the engine's temporary names. They take no lock; null handles
 * answer -13 or null. Stored objects are never released here. */
#ifndef VKOCR_MANAGED_H
#define VKOCR_MANAGED_H

#include "vkmatrix.h"
#include "vkocr_jobs.h"

typedef void (*OcrAutoRecognizeJobCleanup)(VKOCRAUTORECOGNIZEJOB job, void* user);

/* V_GetTempFileName2A in the engine's work directory: (prefix, unique, buffer of 260). */
VK_API(int32_t) OcrEngine_GetTemporaryFileName(VKOCRENGINE engine, uint32_t unique, const char* prefix,
                                               char* buffer);
VK_API(int32_t) OcrEngine_GetDefaultLanguage(VKOCRENGINE engine);
VK_API(void) OcrDocument_SetManagedDocumentWriterObject(VKOCRDOCUMENT document, void* object);
VK_API(void*) OcrDocument_GetManagedDocumentWriterObject(VKOCRDOCUMENT document);
VK_API(void) OcrDocument_SetManagedObject(VKOCRDOCUMENT document, void* object);
VK_API(void*) OcrDocument_GetManagedObject(VKOCRDOCUMENT document);
VK_API(void) OcrPage_SetManagedObject(VKOCRPAGE page, void* object);
VK_API(void*) OcrPage_GetManagedObject(VKOCRPAGE page);
VK_API(int32_t) OcrPage_HitTestZone2(VKOCRPAGE page, const VK_POINT* point, int32_t* index);
/* The page image's record of the page's original bitmap. */
VK_API(BITMAPHANDLE*) OcrPage_GetOriginalBitmap(VKOCRPAGE page);
/* The page image's mode only (OcrPage_SetBitmapSharingMode sets both). */
VK_API(int32_t) OcrPage_SetSharingMode(VKOCRPAGE page, int32_t mode);
VK_API(void) OcrAutoRecognizeJob_SetManagedObject(VKOCRAUTORECOGNIZEJOB job, void* object);
VK_API(void*) OcrAutoRecognizeJob_GetManagedObject(VKOCRAUTORECOGNIZEJOB job);
VK_API(VKOCRDOCUMENTMANAGER) OcrAutoRecognizeJob_GetDocumentManager(VKOCRAUTORECOGNIZEJOB job);
/* Called with (job, user), then forgotten, when a run of the job ends
 * (before the run-job callback hears of the end). */
VK_API(void) OcrAutoRecognizeJob_SetAfterRunAsyncCleanupFunction(VKOCRAUTORECOGNIZEJOB job,
                                                                 OcrAutoRecognizeJobCleanup function, void* user);
VK_API(int32_t) OcrDocumentManager_GetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format, void* options);
VK_API(int32_t) OcrDocumentManager_SetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format,
                                                    const void* options);

#endif
