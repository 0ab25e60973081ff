#include "OcrEngine.h"

#include "ManagedCallbacks.h"

#include <cstdio>
#include <cstring>

#include "OcrDocumentManager.h"
#include "OcrLanguageManager.h"
#include "RecognitionPipeline.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "OcrZoneManager.h"
#include "vkkrn_io.h"

namespace vkocr {

OcrEngine::OcrEngine(int32_t engineType) : engineType_(engineType) {}

int32_t OcrEngine::Create() {
  settings_ = NewTracked<OcrSettingManager>(__LINE__, __FILE__, this);
  languages_ = NewTracked<OcrLanguageManager>(__LINE__, __FILE__, this);
  zones_ = NewTracked<OcrZoneManager>(__LINE__, __FILE__, this);
  spelling_ = NewTracked<OcrSpellCheckManager>(__LINE__, __FILE__, this);
  documents_ = NewTracked<OcrDocumentManager>(__LINE__, __FILE__, this);
  if (lock_.Create() != 1) return VK_ERR_NO_MEMORY;
  return settings_ && languages_ && zones_ && spelling_ && documents_ ? 1 : VK_ERR_NO_MEMORY;
}

OcrEngine::~OcrEngine() {
  while (startCount_ > 0) Shutdown();
  DeleteTracked(__LINE__, __FILE__, documents_);
  DeleteTracked(__LINE__, __FILE__, spelling_);
  DeleteTracked(__LINE__, __FILE__, zones_);
  DeleteTracked(__LINE__, __FILE__, languages_);
  DeleteTracked(__LINE__, __FILE__, settings_);
  SetManagedCallbacks(nullptr);
}

void OcrEngine::SetManagedCallbacks(Internal::ManagedCallbacks* callbacks) {
  if (managed_ == callbacks) return;
  DeleteTracked(__LINE__, __FILE__, managed_);
  managed_ = callbacks;
}

int32_t OcrEngine::Startup(const char* workDirectory, const char* engineDirectory) {
  if (startCount_ > 0) {
    ++startCount_;
    return 1;
  }
  try {
    if (workDirectory && *workDirectory) {
      workDirectory_ = workDirectory;
    } else {
      char temp[VK_MAX_PATH] = {};
      if (V_GetTempDirectoryA(temp, sizeof(temp)) < 0) return VK_ERR_FILE_OPEN;
      workDirectory_ = temp;
    }
    directoryList_ = engineDirectory ? engineDirectory : "";
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  int32_t status = spelling_->Startup();
  // The setters need a started engine.
  startCount_ = 1;
  if (status == 1) status = settings_->SetDefaults(4);
  if (status == 1) status = zones_->Reset();
  if (status == 1) status = documents_->Startup();
  if (status != 1) {
    startCount_ = 0;
    documents_->Shutdown();
    settings_->Reset();
    spelling_->Shutdown();
    return status;
  }
  // Checkers for the enabled languages; without them the engine runs without spell checking.
  if (spelling_->CreateSpellCheckers(4, true) != 1) spelling_->SetSpellCheckEngine(0);
  return 1;
}

int32_t OcrEngine::Shutdown() {
  if (startCount_ <= 0) return VK_ERR_OCR_NOT_STARTED;
  if (--startCount_ > 0) return 1;
  settings_->Reset();
  zones_->Shutdown();
  spelling_->Shutdown();
  languages_->Clear();
  documents_->Shutdown();
  return 1;
}

int32_t OcrEngine::SetRuntimeFileCallback(OcrRuntimeFileCallback callback, void* user) {
  if (startCount_ > 0) return VK_ERR_INVALID_PARAMETER;
  runtimeFileCallback_ = callback;
  if (callback) runtimeFileUser_ = user;
  return 1;
}

int32_t OcrEngine::GetRuntimeFileCallback(OcrRuntimeFileCallback* callback, void** user) const {
  if (callback) *callback = runtimeFileCallback_;
  if (user) *user = runtimeFileCallback_ ? runtimeFileUser_ : nullptr;
  return 1;
}

namespace {

// The format must take the argument as its one conversion, so that a
// caller's format cannot read past it.
bool IsSingleTextFormat(const char* format) {
  int32_t conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (p[1] != 's') return false;
    ++conversions;
    ++p;
  }
  return conversions == 1;
}

}  // namespace

int32_t OcrEngine_BuildEngineFileName(const char* directory, int32_t withDirectory, const char* format,
                                      const char* argument, char* output, uint32_t outputSize) {
  if (!argument || !format || !output || outputSize == 0 || (withDirectory && !directory) ||
      !IsSingleTextFormat(format))
    return VK_ERR_INVALID_PARAMETER;
  char name[521];
  snprintf(name, sizeof(name), format, argument);
  int written;
  if (withDirectory) {
    size_t length = strlen(directory);
    const char* slash = length > 1 && directory[length - 1] != '/' ? "/" : "";
    written = snprintf(output, outputSize, "%s%s%s", directory, slash, name);
  } else {
    written = snprintf(output, outputSize, "%s", name);
  }
  return written >= 0 && static_cast<uint32_t>(written) < outputSize ? 1 : VK_ERR_BUFFER_TOO_SMALL;
}

void OcrEngine_SetRecognitionPipeline(OcrEngine* engine, RecognitionPipeline* pipeline) {
  if (engine) engine->SetPipeline(pipeline);
}

RecognitionPipeline* OcrEngine_GetRecognitionPipeline(const OcrEngine* engine) {
  return engine ? engine->Pipeline() : nullptr;
}

}  // namespace vkocr
