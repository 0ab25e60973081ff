// The engine-wide wrapper: owns the engine record (parameters, data-file
// names, the application's file callbacks, class tables) and the engine-wide
// API object that loads the language data once for every instance.
#ifndef PREPROC_ENGINE_H
#define PREPROC_ENGINE_H

#include <stdint.h>

#include "Engine/sdk_instance.h"

class RecBaseAPI;

typedef int32_t (*SDK_DIRECTORY_ITERATOR)(const char* list, int32_t index, char* output, int32_t size);
typedef uint8_t (*SDK_FILE_EXISTS)(const char* path);
typedef char* (*SDK_UNIQUE_NAME_MAKER)();
typedef void (*SDK_UNIQUE_NAME_RELEASE)(char* name);
typedef int32_t (*SDK_DATA_FILE_CALLBACK)(SdkFileRequest* request, void* context);

class PreProcEngine {
 public:
  PreProcEngine() = default;
  virtual ~PreProcEngine();
  PreProcEngine(const PreProcEngine&) = delete;
  PreProcEngine& operator=(const PreProcEngine&) = delete;

  // 1 started; 0 when the language set-up left an error status (the engine
  // record is kept with status 20); 2 out of memory (no engine record kept).
  // The data-file names are the engine's own ("VORK.<lang>.bin"); the format
  // is accepted for the caller's sake.
  int32_t Startup(const char* data_directory, const char* language, const char* data_file_format,
                  SDK_DIRECTORY_ITERATOR iterate_directories, SDK_FILE_EXISTS file_exists,
                  SDK_UNIQUE_NAME_MAKER make_unique_name, SDK_UNIQUE_NAME_RELEASE release_unique_name,
                  SDK_DATA_FILE_CALLBACK data_file_callback, void* callback_context);

  // Engine-wide values that instances copy when they are set up.
  void SetTradeoff(int32_t value);
  void SetEnableCapsCaps(uint8_t flag);
  void SetRecognizeFontAttributes(uint8_t flag);

  sdk_engine* engine = nullptr;  // owned
  RecBaseAPI* api = nullptr;     // owned, engine-wide

  // Called on each new engine record before its language set-up, after the
  // engine's own steps (dictionary graphs, classifier templates, page
  // segmentation) are installed; it may replace them.
  void (*prepare_engine)(sdk_engine* engine, void* context) = nullptr;
  void* prepare_context = nullptr;

 private:
  void discard();
};

// Engine status word after start-up: 20 when the language data could not be set up.
constexpr int32_t kSdkStatusNoLanguageData = 20;

#endif
