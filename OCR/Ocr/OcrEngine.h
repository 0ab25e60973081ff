// The OCR engine: start count, directories, the runtime-file callback and
// the managers it owns.
#ifndef VKOCR_OCRENGINE_H
#define VKOCR_OCRENGINE_H

#include <cstdint>
#include <string>

#include "vkkrn_threads.h"
#include "vkocr.h"
#include "vkstatus.h"

class PreProcEngine;

namespace vkocr {

class OcrSpellCheckManager;
class OcrDocumentManager;
class OcrAutoRecognizeManager;
class RecognitionPipeline;
namespace Internal {
class ManagedCallbacks;
}

class OcrEngine {
 public:
  explicit OcrEngine(int32_t engineType);
  virtual ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // 1, or -1 when a manager cannot be created.
  int32_t Create();
  int32_t Startup(const char* workDirectory, const char* engineDirectory);
  int32_t Shutdown();
  int32_t CheckStarted() const { return startCount_ >= 1 ? 1 : VK_ERR_OCR_NOT_STARTED; }
  int32_t IsStarted() const { return startCount_ >= 1 ? 1 : 0; }
  int32_t GetEngineType() const { return engineType_; }

  const char* GetWorkDirectory() const { return workDirectory_.c_str(); }
  // The engine directory: one or more folders separated by ":".
  const char* GetDirectoryList() const { return directoryList_.c_str(); }

  int32_t SetRuntimeFileCallback(OcrRuntimeFileCallback callback, void* user);
  int32_t GetRuntimeFileCallback(OcrRuntimeFileCallback* callback, void** user) const;

  OcrSettingManager* GetSettingManager() const { return settings_; }
  OcrLanguageManager* GetLanguageManager() const { return languages_; }
  OcrZoneManager* GetZoneManager() const { return zones_; }
  OcrSpellCheckManager* GetSpellCheckManager() const { return spelling_; }
  OcrDocumentManager* GetDocumentManager() const { return documents_; }
  OcrAutoRecognizeManager* GetAutoRecognizeManager() const { return autoRecognize_; }

  // Guards engine-wide recognition data; created with the engine.
  VKReaderWriterLock& Lock() { return lock_; }
  // The installed pipeline, else the library's own.
  RecognitionPipeline* Pipeline() const;
  void SetPipeline(RecognitionPipeline* pipeline) { pipeline_ = pipeline; }

  // The bridge of a managed binding, null unless one is set; the engine
  // owns it and releases an earlier one.
  Internal::ManagedCallbacks* GetManagedCallbacks() const { return managed_; }
  void SetManagedCallbacks(Internal::ManagedCallbacks* callbacks);

  // The first enabled language, 0 before languages are enabled.
  int32_t GetPrimaryLanguage() const { return primaryLanguage_; }
  void SetPrimaryLanguage(int32_t language) { primaryLanguage_ = language; }

  // Opens and checks "VORK.<code>.bin" of one language (through the
  // runtime-file callback or the engine directories) under the engine's
  // writer lock; the language then becomes the default language.
  int32_t LoadLanguageData(int32_t language);
  // The language whose data the engine holds, 0 while none is loaded.
  int32_t GetLoadedLanguage() const { return loadedLanguage_; }

  // The recognition engine's engine-wide wrapper over the loaded language's
  // data: started on first use under the writer lock and kept until
  // shut-down (instances made from it must end first). 1 and the wrapper,
  // VK_ERR_OCR_NOT_STARTED, VK_ERR_NO_MEMORY, or VK_ERR_OCR_NO_LANGUAGE_DATA
  // when the data cannot be set up.
  int32_t GetRecognitionEngine(PreProcEngine** wrapper);

 private:
  // Chooses the default language from the language data and loads it.
  int32_t StartEngineData();
  void StopEngineData();
  void StopRecognitionEngine();

  int32_t engineType_;
  int32_t startCount_ = 0;
  int32_t primaryLanguage_ = 0;
  int32_t loadedLanguage_ = 0;
  std::string workDirectory_;
  std::string directoryList_;
  // A directory list kept from an earlier start serves a start without one.
  bool hasDirectoryList_ = false;
  OcrRuntimeFileCallback runtimeFileCallback_ = nullptr;
  void* runtimeFileUser_ = nullptr;
  OcrSettingManager* settings_ = nullptr;
  OcrLanguageManager* languages_ = nullptr;
  OcrZoneManager* zones_ = nullptr;
  OcrSpellCheckManager* spelling_ = nullptr;
  OcrDocumentManager* documents_ = nullptr;
  OcrAutoRecognizeManager* autoRecognize_ = nullptr;
  RecognitionPipeline* pipeline_ = nullptr;
  Internal::ManagedCallbacks* managed_ = nullptr;
  VKReaderWriterLock lock_;
  PreProcEngine* recognition_ = nullptr;
  int32_t recognitionLanguage_ = 0;
};

// 1 and the path of the first folder of a ":"-separated list that holds
// the file, else 2 (also for a null list).
int32_t OcrEngine_FindFileInDirectories(const char* list, const char* fileName, std::string* path);

// Builds an engine-file name into output (cut to outputSize); the format
// takes exactly one "%s", the argument.
int32_t OcrEngine_BuildEngineFileName(const char* directory, int32_t withDirectory, const char* format,
                                      const char* argument, char* output, uint32_t outputSize);

}  // namespace vkocr

#endif
