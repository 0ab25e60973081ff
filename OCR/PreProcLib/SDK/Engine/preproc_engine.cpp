/*
 * Builds and owns the engine record and the shared API object that loads language data through it.
 * Startup discards an earlier engine, fills a new record, installs the set-up steps and then runs
 * the language set-up. The setters change values in the record, which instances copy at their own
 * set-up, and do nothing while there is no record.
 */
#include "Engine/preproc_engine.h"

#include <new>

#include "Engine/engine_setup_steps.h"
#include "api/baseapi.h"

PreProcEngine::~PreProcEngine() { discard(); }

void PreProcEngine::discard() {
  // The API object's recogniser reads the engine record's tables: end it first.
  if (api) {
    api->EndShared();
    delete api;
    api = nullptr;
  }
  delete engine;
  engine = nullptr;
}

int32_t PreProcEngine::Startup(const char* data_directory, const char* language, const char* data_file_format,
                               SDK_DIRECTORY_ITERATOR iterate_directories, SDK_FILE_EXISTS file_exists,
                               SDK_UNIQUE_NAME_MAKER make_unique_name, SDK_UNIQUE_NAME_RELEASE release_unique_name,
                               SDK_DATA_FILE_CALLBACK data_file_callback, void* callback_context) {
  (void)data_file_format;
  // Makes a repeated Startup begin afresh; instances still using the old engine record must be
  // finished first.
  discard();
  sdk_engine* created = new (std::nothrow) sdk_engine;
  if (!created) return ENGINE_NO_MEMORY;
  // Construction gave the defaults; start-up applies them again with its own additions.
  if (created->parameters.set_defaults() != 1 || created->parameters.reset_for_startup() != 1) {
    delete created;
    return ENGINE_NO_MEMORY;
  }
  created->error = SdkErrorRecord();
  for (STRING& name : created->data_file_names) name.assign_text("");
  created->enumerate_directory = iterate_directories;
  created->file_exists = file_exists;
  created->make_unique_name = make_unique_name;
  created->release_unique_name = release_unique_name;
  created->data_file_callback = data_file_callback;
  created->data_file_user = callback_context;
  install_engine_setup_steps(created);
  // Runs last before the language set-up, so what the callback changes in the record is in place
  // when InitShared reads it.
  if (prepare_engine) prepare_engine(created, prepare_context);

  RecBaseAPI* shared = new (std::nothrow) RecBaseAPI;
  if (!shared) {
    delete created;
    return ENGINE_NO_MEMORY;
  }
  // Both members are set before InitShared so that discard can end and free the pair if it runs
  // out of memory.
  engine = created;
  api = shared;
  int status = api->InitShared(engine, data_directory, language);
  if (status == ENGINE_NO_MEMORY) {
    discard();
    return ENGINE_NO_MEMORY;
  }
  if (status != ENGINE_OK) {
    // Other failures keep the record and API object, so the caller can read the error from the
    // engine after Startup returns 0.
    sdk_set_engine_error(engine, kSdkStatusNoLanguageData, L"language data \"%s\" could not be set up (%d)",
                         language ? language : "", status);
  }
  ENGINE_PARAMETERS& p = engine->parameters;
  // Written after the language set-up, so these values hold whatever that step left in the four
  // flags.
  p.c6_run_flag_6 = 1;
  p.c4_run_flag_4 = 0;
  p.c5_run_flag_5 = 0;
  p.c7_run_flag_7 = 0;
  // Error codes 0 and 1 both count as started.
  return engine->error.code == 0 || engine->error.code == 1 ? ENGINE_OK : ENGINE_NO;
}

void PreProcEngine::SetTradeoff(int32_t value) {
  if (engine) engine->parameters.a73_tradeoff = value;
}

void PreProcEngine::SetEnableCapsCaps(uint8_t flag) {
  if (engine) engine->parameters.a72_enable_caps_caps = flag ? 1 : 0;
}

void PreProcEngine::SetRecognizeFontAttributes(uint8_t flag) {
  if (engine) engine->parameters.a75_recognize_font_attributes = flag ? 1 : 0;
}
