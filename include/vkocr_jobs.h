/* Auto-recognize jobs: whole input files recognised into output documents. */
#ifndef VKOCR_JOBS_H
#define VKOCR_JOBS_H

#include "vkocr.h"

#ifdef __cplusplus
namespace vkocr {
class OcrAutoRecognizeManager;
class OcrAutoRecognizeJob;
}  // namespace vkocr
typedef vkocr::OcrAutoRecognizeManager* VKOCRAUTORECOGNIZEMANAGER;
typedef vkocr::OcrAutoRecognizeJob* VKOCRAUTORECOGNIZEJOB;
#else
typedef struct OcrAutoRecognizeManager* VKOCRAUTORECOGNIZEMANAGER;
typedef struct OcrAutoRecognizeJob* VKOCRAUTORECOGNIZEJOB;
#endif

#pragma pack(push, 4)
typedef struct OcrAutoRecognizeJobData {
  uint32_t uStructSize; /* 884 */
  char ImageFileName[260];
  int32_t FirstPageNumber; /* 1-based; 0 with LastPageNumber 0: every page */
  int32_t LastPageNumber;  /* -1: up to the last page */
  char DocumentFileName[260];
  int32_t Format; /* as V_OcrDocument_SaveA takes it */
  char ZonesFileName[260];
  char JobName[80];
  void* UserData;
} OcrAutoRecognizeJobData;

typedef struct OcrAutoRecognizeManagerOptions {
  uint32_t uStructSize; /* 32 */
  int32_t UseThreads;
  OcrTraceCallback TraceCallback; /* (job, level 0 information / 1 warning / 2 error, text, user) */
  void* TraceUserData;
  int32_t JobErrorMode;           /* 0 abort on every page error, 1 continue */
  int32_t PreprocessPageCommands; /* V_OcrPage_AutoPreprocess commands */
} OcrAutoRecognizeManagerOptions;

/* Operations: 0 the job, 1 create the document, 2 load a page, 3 preprocess,
 * 4 zone, 5 recognise, 6 add the page to the document, 8 save the document. */
typedef struct OcrAutoRecognizeManagerJobError {
  uint32_t uStructSize; /* 16 */
  int32_t ImagePageNumber;
  int32_t Operation;
  int32_t Status;
} OcrAutoRecognizeManagerJobError;

typedef struct OcrAutoRecognizeJobOperationCallbackData {
  uint32_t uStructSize; /* 56 */
  int32_t Status;
  VKOCRAUTORECOGNIZEJOB Job;
  int32_t IsPostOperation;
  int32_t Operation;
  BITMAPHANDLE* PageBitmap; /* load and add-page operations */
  VKOCRDOCUMENT Document;
  VKOCRPAGE Page;
  int32_t ImagePageNumber;
  int32_t Format;
} OcrAutoRecognizeJobOperationCallbackData;

typedef struct OcrAutoRecognizeRunJobCallbackData {
  uint32_t uStructSize; /* 20 */
  int32_t Status;
  VKOCRAUTORECOGNIZEJOB Job;
  int32_t IsCompleted;
} OcrAutoRecognizeRunJobCallbackData;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(OcrAutoRecognizeJobData) == 884, "job data");
static_assert(offsetof(OcrAutoRecognizeJobData, FirstPageNumber) == 264, "FirstPageNumber");
static_assert(offsetof(OcrAutoRecognizeJobData, Format) == 532, "Format");
static_assert(offsetof(OcrAutoRecognizeJobData, JobName) == 796, "JobName");
static_assert(offsetof(OcrAutoRecognizeJobData, UserData) == 876, "UserData");
static_assert(sizeof(OcrAutoRecognizeManagerOptions) == 32, "manager options");
static_assert(sizeof(OcrAutoRecognizeManagerJobError) == 16, "job error");
static_assert(sizeof(OcrAutoRecognizeJobOperationCallbackData) == 56, "operation data");
static_assert(offsetof(OcrAutoRecognizeJobOperationCallbackData, ImagePageNumber) == 48, "ImagePageNumber");
static_assert(sizeof(OcrAutoRecognizeRunJobCallbackData) == 20, "run-job data");
#endif

typedef int32_t (*OcrAutoRecognizeJobOperationCallback)(OcrAutoRecognizeJobOperationCallbackData* data, void* user);
typedef int32_t (*OcrAutoRecognizeRunJobCallback)(OcrAutoRecognizeRunJobCallbackData* data, void* user);

VK_API(int32_t) V_OcrEngine_GetAutoRecognizeManager(VKOCRENGINE engine, VKOCRAUTORECOGNIZEMANAGER* manager);
VK_API(int32_t) V_OcrAutoRecognizeManager_CreateJobA(VKOCRAUTORECOGNIZEMANAGER manager, VKOCRAUTORECOGNIZEJOB* job,
                                                     const OcrAutoRecognizeJobData* data);
VK_API(int32_t) V_OcrAutoRecognizeJob_Destroy(VKOCRAUTORECOGNIZEJOB job);
VK_API(int32_t) V_OcrAutoRecognizeJob_GetJobDataA(VKOCRAUTORECOGNIZEJOB job, OcrAutoRecognizeJobData* data);
/* The errors of the last run; the array is freed with V_OcrMemory_Free. */
VK_API(int32_t) V_OcrAutoRecognizeJob_GetErrors(VKOCRAUTORECOGNIZEJOB job, OcrAutoRecognizeManagerJobError** errors,
                                                int32_t* count);
VK_API(int32_t) V_OcrAutoRecognizeManager_RunJob(VKOCRAUTORECOGNIZEMANAGER manager, VKOCRAUTORECOGNIZEJOB job);
/* Queued on the kernel thread pool; the result comes through the run-job callback. */
VK_API(int32_t) V_OcrAutoRecognizeManager_RunJobAsync(VKOCRAUTORECOGNIZEMANAGER manager, VKOCRAUTORECOGNIZEJOB job);
VK_API(int32_t) V_OcrAutoRecognizeManager_RunA(VKOCRAUTORECOGNIZEMANAGER manager, const char* imageFileName,
                                               const char* documentFileName, int32_t format,
                                               const char* zonesFileName);
/* Jobs running now stop before their next step; the flag is cleared when no
 * job runs any more. */
VK_API(int32_t) V_OcrAutoRecognizeManager_AbortAllJobs(VKOCRAUTORECOGNIZEMANAGER manager);
VK_API(int32_t) V_OcrAutoRecognizeManager_GetOptions(VKOCRAUTORECOGNIZEMANAGER manager,
                                                     OcrAutoRecognizeManagerOptions* options);
VK_API(int32_t) V_OcrAutoRecognizeManager_SetOptions(VKOCRAUTORECOGNIZEMANAGER manager,
                                                     const OcrAutoRecognizeManagerOptions* options);
VK_API(int32_t) V_OcrAutoRecognizeManager_SetJobOperationCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                                  OcrAutoRecognizeJobOperationCallback callback,
                                                                  void* user);
VK_API(int32_t) V_OcrAutoRecognizeManager_GetJobOperationCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                                  OcrAutoRecognizeJobOperationCallback* callback,
                                                                  void** user);
VK_API(int32_t) V_OcrAutoRecognizeManager_SetRunJobCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                            OcrAutoRecognizeRunJobCallback callback, void* user);
VK_API(int32_t) V_OcrAutoRecognizeManager_GetRunJobCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                            OcrAutoRecognizeRunJobCallback* callback, void** user);

#endif
