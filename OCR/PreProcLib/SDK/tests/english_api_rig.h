// The English data set up as the OCR pipeline does it: engine-wide data in a
// sharing API object, one instance with its result buffer and progress
// record, and an API object in text mode reading through the shared data.
// Shared by the tests that recognise or learn from drawn pages.
#ifndef ENGINE_TESTS_ENGLISH_API_RIG_H
#define ENGINE_TESTS_ENGLISH_API_RIG_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/page_loop.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "classify/training_output.h"
#include "langdata_files.h"

namespace english_api {

using langdata_files::DataDir;
using langdata_files::FileExists;
using langdata_files::OneDirectory;

}  // namespace english_api

// `ok` holds when every step succeeded; otherwise `failed` names the step.
struct EnglishApi {
  sdk_engine engine;
  RecBaseAPI shared;
  sdk_instance instance;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(1) << 20, 0);
  PROGRESS_MONITOR monitor;
  RecBaseAPI api;
  bool ok = false;
  const char* failed = "";

  EnglishApi() {
    engine.enumerate_directory = english_api::OneDirectory;
    engine.file_exists = english_api::FileExists;
    install_engine_setup_steps(&engine);
    if (shared.InitShared(&engine, english_api::DataDir().c_str(), "en") != 1) {
      failed = "InitShared";
      return;
    }
    if (instance.init(&engine) != 1) {
      failed = "instance init";
      return;
    }
    if (resbuf_attach(&instance, buffer.data(), int32_t(buffer.size())) != 1) {
      failed = "resbuf_attach";
      return;
    }
    init_progress_record(&instance);
    instance.progress_monitor = &monitor;
    if (api.InitForSpecialMode(&instance, 1, MODE_TEXT, &shared) != 1 || !api.recognizer()) {
      failed = "InitForSpecialMode";
      return;
    }
    ok = true;
  }
  ~EnglishApi() {
    close_training_file(&instance);
    api.End(&instance);
    shared.EndShared();
  }
  EnglishApi(const EnglishApi&) = delete;
  EnglishApi& operator=(const EnglishApi&) = delete;

  Recognizer* r() { return api.recognizer(); }
};

#endif  // ENGINE_TESTS_ENGLISH_API_RIG_H
