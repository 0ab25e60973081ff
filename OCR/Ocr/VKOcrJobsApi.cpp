// Exported functions of the auto-recognize manager and its jobs.
#include <cstring>
#include <new>

#include "ManagedCallbacks.h"
#include "OcrApiGuard.h"
#include "OcrAutoRecognize.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "vkkrn_threads.h"
#include "vkocr_jobs.h"
#include "vkstatus.h"

using vkocr::OcrAutoRecognizeJob;
using vkocr::OcrAutoRecognizeManager;

namespace {

struct AsyncRun {
  OcrAutoRecognizeManager* manager;
  OcrAutoRecognizeJob* job;
};

int RunQueued(void* context) {
  AsyncRun* run = static_cast<AsyncRun*>(context);
  try {
    run->manager->RunJob(run->job);
  } catch (...) {
  }
  run->manager->RunEnded();  // the count taken when the run was queued
  delete run;
  return 0;
}

}  // namespace

VK_API(int32_t) V_OcrEngine_GetAutoRecognizeManager(VKOCRENGINE engine, VKOCRAUTORECOGNIZEMANAGER* manager) {
  if (!engine || !manager) return VK_ERR_INVALID_PARAMETER;
  *manager = engine->GetAutoRecognizeManager();
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_CreateJobA(VKOCRAUTORECOGNIZEMANAGER manager, VKOCRAUTORECOGNIZEJOB* job,
                                                     const OcrAutoRecognizeJobData* data) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  if (!data) return VK_ERR_NULL_POINTER;
  if (job) *job = nullptr;
  if (data->uStructSize != sizeof(OcrAutoRecognizeJobData)) return VK_ERR_RECORD_SIZE;
  if (!job) return VK_ERR_INVALID_PARAMETER;
  int32_t status = manager->CheckStarted();
  if (status != 1) return status;
  OCR_API_GUARD({
    auto* created = vkocr::NewTracked<OcrAutoRecognizeJob>(__LINE__, __FILE__, manager, *data);
    if (!created) return VK_ERR_NO_MEMORY;
    if (vkocr::Internal::ManagedCallbacks* managed = manager->Engine()->GetManagedCallbacks())
      managed->JobCreated(created);
    *job = created;
    return 1;
  })
}

VK_API(int32_t) V_OcrAutoRecognizeJob_Destroy(VKOCRAUTORECOGNIZEJOB job) {
  if (!job) return 1;
  OCR_API_GUARD({
    if (vkocr::Internal::ManagedCallbacks* managed = job->Manager()->Engine()->GetManagedCallbacks())
      managed->JobDestroyed(job);
    vkocr::DeleteTracked(__LINE__, __FILE__, job);
    return 1;
  })
}

VK_API(int32_t) V_OcrAutoRecognizeJob_GetJobDataA(VKOCRAUTORECOGNIZEJOB job, OcrAutoRecognizeJobData* data) {
  if (!job || !data) return VK_ERR_INVALID_PARAMETER;
  if (data->uStructSize != sizeof(OcrAutoRecognizeJobData)) return VK_ERR_RECORD_SIZE;
  *data = job->Data();
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeJob_GetErrors(VKOCRAUTORECOGNIZEJOB job, OcrAutoRecognizeManagerJobError** errors,
                                                int32_t* count) {
  if (!job || !errors || !count) return VK_ERR_INVALID_PARAMETER;
  const auto& list = job->Errors();
  *count = static_cast<int32_t>(list.size());
  if (list.empty()) return 1;
  auto* copy = static_cast<OcrAutoRecognizeManagerJobError*>(OCR_ALLOC(list.size(), sizeof(list[0])));
  if (!copy) return VK_ERR_NO_MEMORY;
  for (size_t i = 0; i < list.size(); ++i) {
    copy[i] = list[i];
    copy[i].uStructSize = sizeof(OcrAutoRecognizeManagerJobError);
  }
  *errors = copy;
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_RunJob(VKOCRAUTORECOGNIZEMANAGER manager, VKOCRAUTORECOGNIZEJOB job) {
  if (!manager || !job) return VK_ERR_INVALID_PARAMETER;
  int32_t status = manager->CheckStarted();
  if (status != 1) return status;
  OCR_API_GUARD(return manager->RunJob(job);)
}

VK_API(int32_t) V_OcrAutoRecognizeManager_RunJobAsync(VKOCRAUTORECOGNIZEMANAGER manager, VKOCRAUTORECOGNIZEJOB job) {
  if (!manager || !job) return VK_ERR_INVALID_PARAMETER;
  int32_t status = manager->CheckStarted();
  if (status != 1) return status;
  OCR_API_GUARD({
    manager->SetAborted(false);
    auto* run = new (std::nothrow) AsyncRun();
    if (run) run->manager = manager;
    if (run) run->job = job;
    if (!run) return VK_ERR_NO_MEMORY;
    // Counted as running from now on, so an abort before it starts still reaches it.
    manager->RunStarted();
    status = VKThreadPool::QueueUserWorkItem(RunQueued, run, 0);
    if (status != 1) {
      manager->RunEnded();
      delete run;
    }
    return status;
  })
}

VK_API(int32_t) V_OcrAutoRecognizeManager_RunA(VKOCRAUTORECOGNIZEMANAGER manager, const char* imageFileName,
                                               const char* documentFileName, int32_t format,
                                               const char* zonesFileName) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OcrAutoRecognizeJobData data;
  memset(&data, 0, sizeof(data));
  data.uStructSize = sizeof(data);
  // A name that does not fit the record is refused rather than cut.
  const char* names[] = {imageFileName, documentFileName, zonesFileName};
  char* fields[] = {data.ImageFileName, data.DocumentFileName, data.ZonesFileName};
  for (int i = 0; i < 3; ++i) {
    if (!names[i]) continue;
    if (strlen(names[i]) >= sizeof(data.ImageFileName)) return VK_ERR_INVALID_PARAMETER;
    strcpy(fields[i], names[i]);
  }
  data.FirstPageNumber = 1;
  data.LastPageNumber = -1;
  data.Format = format;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  int32_t status = V_OcrAutoRecognizeManager_CreateJobA(manager, &job, &data);
  if (status != 1) return status;
  status = V_OcrAutoRecognizeManager_RunJob(manager, job);
  V_OcrAutoRecognizeJob_Destroy(job);
  return status;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_AbortAllJobs(VKOCRAUTORECOGNIZEMANAGER manager) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  manager->SetAborted(true);
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_GetOptions(VKOCRAUTORECOGNIZEMANAGER manager,
                                                     OcrAutoRecognizeManagerOptions* options) {
  if (!manager || !options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(OcrAutoRecognizeManagerOptions)) return VK_ERR_RECORD_SIZE;
  int32_t status = manager->CheckStarted();
  if (status != 1) return status;
  *options = manager->Options();
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_SetOptions(VKOCRAUTORECOGNIZEMANAGER manager,
                                                     const OcrAutoRecognizeManagerOptions* options) {
  if (!manager || !options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(OcrAutoRecognizeManagerOptions)) return VK_ERR_RECORD_SIZE;
  int32_t status = manager->CheckStarted();
  if (status != 1) return status;
  manager->Options() = *options;
  if (manager->Tracer()) manager->Tracer()->SetCallback(options->TraceCallback, options->TraceUserData);
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_SetJobOperationCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                                  OcrAutoRecognizeJobOperationCallback callback,
                                                                  void* user) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  manager->SetJobOperationCallback(callback, user);
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_GetJobOperationCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                                  OcrAutoRecognizeJobOperationCallback* callback,
                                                                  void** user) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  manager->GetJobOperationCallback(callback, user);
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_SetRunJobCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                            OcrAutoRecognizeRunJobCallback callback, void* user) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  manager->SetRunJobCallback(callback, user);
  return 1;
}

VK_API(int32_t) V_OcrAutoRecognizeManager_GetRunJobCallback(VKOCRAUTORECOGNIZEMANAGER manager,
                                                            OcrAutoRecognizeRunJobCallback* callback, void** user) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  manager->GetRunJobCallback(callback, user);
  return 1;
}
