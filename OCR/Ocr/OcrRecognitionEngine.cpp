/*
 * Creates the recognition engine for the loaded language on first demand, keeps it for later calls
 * and replaces it once the language changes. Its start-up receives the directory list and the free
 * functions below as plain function pointers, with the OcrEngine itself as context, so a file
 * request from the recognition engine ends in the application's run-time-file callback. That route
 * is wired up only if a callback is registered when the engine is created.
 */
#include "OcrRecognitionEngine.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "Engine/preproc_engine.h"
#include "LocaleReset.h"
#include "OcrEngine.h"
#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "vkocr.h"

namespace vkocr {

namespace {

char* MakeUniqueName() { return V_OcrEngine_CreateGuid(nullptr); }
void ReleaseUniqueName(char* name) { V_OcrEngine_FreeGuid(name); }

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int32_t OcrEngine_NextDirectory(const char* list, int32_t index, char* output, int32_t size) {
  if (!list || !output || size <= 0 || index < 0) return 0;
  const size_t length = strlen(list);
  size_t start = static_cast<size_t>(index);
  // Empty entries ("a::b", a trailing ":") are skipped.
  while (start < length && list[start] == ':') ++start;
  if (start >= length) return 0;
  size_t end = start;
  while (end < length && list[end] != ':') ++end;
  // The precision limits the copy to this entry, and snprintf still writes the closing zero when
  // size cuts the entry short.
  snprintf(output, static_cast<size_t>(size), "%.*s", static_cast<int>(end - start), list + start);
  // For "a:b", index 0 writes a and returns 2, index 2 writes b and returns 3, and index 3 returns
  // 0. An entry ends past position 0, so 0 is free to mean the end.
  return static_cast<int32_t>(end < length ? end + 1 : end);
}

uint8_t OcrEngine_FileExists(const char* path) {
  struct stat info;
  return path && stat(path, &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}

int32_t OcrEngine_DataFileRequest(SdkFileRequest* request, void* context) {
  auto* engine = static_cast<OcrEngine*>(context);
  OcrRuntimeFileCallback callback = nullptr;
  void* user = nullptr;
  if (engine) engine->GetRuntimeFileCallback(&callback, &user);
  if (!callback || !request || !request->path) return VK_ERR_INVALID_PARAMETER;
  // Names are the bare file names; the application finds them when asked to open.
  if (request->code == 0) return 1;
  OcrRuntimeFileRecord record;
  memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  record.FileName = BaseName(request->path);
  record.Guid = request->unique_name;
  record.Mode = request->code == 1 ? 1 : 2;
  const int32_t answer = callback(engine, &record, user);
  if (request->code == 1) {
    // Cleared first, so the request carries a path only when the callback answers 1.
    request->file_name[0] = 0;
    if (answer == 1) {
      record.FullPath[sizeof(record.FullPath) - 1] = 0;
      snprintf(request->file_name, sizeof(request->file_name), "%s", record.FullPath);
    }
  }
  return answer;
}

void OcrEngine::StopRecognitionEngine() {
  DeleteTracked(__LINE__, __FILE__, recognition_);
  recognition_ = nullptr;
  recognitionLanguage_ = 0;
}

int32_t OcrEngine::GetRecognitionEngine(PreProcEngine** wrapper) {
  if (!wrapper) return VK_ERR_INVALID_PARAMETER;
  *wrapper = nullptr;
  if (startCount_ < 1) return VK_ERR_OCR_NOT_STARTED;
  VKReaderWriterLockItem hold = lock_.AcquireWriterLock();
  if (recognition_ && recognitionLanguage_ == loadedLanguage_) {
    *wrapper = recognition_;
    return 1;
  }
  // Deletes any engine of the former language, so a wrapper obtained earlier must not be used
  // after a language change. If the start-up below fails, nothing stays cached and the next call
  // tries again.
  StopRecognitionEngine();
  const char* code = OcrLanguage_Code(loadedLanguage_);
  if (!code || loadedLanguage_ == 0) return VK_ERR_OCR_NO_LANGUAGE_DATA;
  PreProcEngine* created = NewTracked<PreProcEngine>(__LINE__, __FILE__);
  if (!created) return VK_ERR_NO_MEMORY;
  LocaleReset locale;
  const bool callback = runtimeFileCallback_ != nullptr;
  const int32_t status =
      created->Startup(directoryList_.c_str(), code, "VORK.%s.bin", OcrEngine_NextDirectory, OcrEngine_FileExists,
                       callback ? MakeUniqueName : nullptr, callback ? ReleaseUniqueName : nullptr,
                       callback ? OcrEngine_DataFileRequest : nullptr, callback ? this : nullptr);
  // Status 2 is reported as lack of memory, every other failure as missing language data.
  if (status != 1) {
    DeleteTracked(__LINE__, __FILE__, created);
    return status == 2 ? VK_ERR_NO_MEMORY : VK_ERR_OCR_NO_LANGUAGE_DATA;
  }
  recognition_ = created;
  recognitionLanguage_ = loadedLanguage_;
  *wrapper = created;
  return 1;
}

}  // namespace vkocr
