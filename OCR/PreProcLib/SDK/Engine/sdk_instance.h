// Engine instance and engine-wide data: the error records that operations
// write their failures into, the per-instance random generator, the engine
// settings record and the engine's file access (SDK_FILE).
#ifndef SDK_INSTANCE_H
#define SDK_INSTANCE_H

#include <stdint.h>
#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

#include "ccutil/engine_string.h"
#include "textord/textord_instance.h"
#include "dict/dict_settings.h"
#include "layout/layout_settings.h"
#include "classify/training_output.h"
#include "classify/classifier_state.h"
#include "wordrec/wordrec_settings.h"
#include "wordrec/decision_fields.h"
#include "ccmain/char_tables.h"
#include "ccmain/word_pass_settings.h"
#include "Engine/class_tables.h"
#include "api/api_fields.h"
#include "ccmain/output_settings.h"
#include "Engine/engine_parameters.h"
#include "Engine/wrapper_fields.h"
#include "ccmain/control_fields.h"
#include "ccmain/second_pass_settings.h"
#include "ccmain/page_loop_fields.h"
#include "ccmain/first_pass_steps.h"
#include "ccmain/page_adaption_settings.h"
#include "ccmain/box_training_fields.h"

// Failure codes the engine raises itself (stored in the error record).
constexpr int ENGINE_OK = 1;
constexpr int ENGINE_NO_MEMORY = 2;
constexpr int ENGINE_NO = 0;
constexpr int ENGINE_EMPTY = -1;
constexpr int ENGINE_HEAP_FULL = -1527;

constexpr int kSdkErrorMessageLength = 800;

struct SDK_ERROR_RECORD {
  int32_t code = 0;
  wchar_t message[kSdkErrorMessageLength] = {};
};
typedef SDK_ERROR_RECORD SdkErrorRecord;
static_assert(sizeof(SdkErrorRecord) == 3204, "error record handed to the OCR library");

// Each instance owns its generator so that results never depend on which
// thread ran first (xorshift-style, 31-bit outputs like rand()).
struct ENGINE_RANDOM {
  uint64_t state = 0x853c49e6748fea9bULL;
  void seed(uint64_t value);
  int32_t next31();  // in [0, 2^31)
};

// Settings the rejection rules read.
struct ENGINE_SETTINGS {
  STRING rej_conflict_chars;
  uint8_t rej_conflict_enabled = 1;
  uint8_t rej_mark_accepted_only = 1;
  uint8_t rej_quality_accept_permuter = 0;
  double fit_error_weight = 3.0;  // word line fits: weight of a fit's error against its blob count
  int set_defaults();  // 1, or 2 when out of memory
};

// Request handed to the application's data-file callback.
struct SdkFileRequest {
  const char* path;
  char* unique_name;
  int32_t code;  // 0 find, 1 open, 2 close
  char file_name[260];  // open: the redirected file the callback supplies
};
static_assert(sizeof(SdkFileRequest) == 280, "request record handed to applications");

// Language data of an engine: what start-up was given, the data-file names
// it resolved, where it looks for them, the fixed-character tables.
struct ENGINE_LANGUAGE_DATA {
  STRING language_text;
  STRING data_file_names[5];  // language, then MICR, CMC7, MRZ, field data
  STRING directory_list;
  // Next index, or 0 or less when no directory was written into output.
  int32_t (*enumerate_directory)(const char* list, int32_t index, char* output, int32_t size) = nullptr;
  uint8_t (*file_exists)(const char* path) = nullptr;
  int32_t (*data_file_callback)(SdkFileRequest* request, void* user) = nullptr;
  void* data_file_user = nullptr;
  // A fresh redirected-file name for each callback open (null: none), and its release.
  char* (*make_unique_name)() = nullptr;
  void (*release_unique_name)(char* name) = nullptr;
  ENGINE_CLASS_TABLES class_tables;
  // Steps of the language set-up that later parts of the engine install
  // (dictionary graphs, classifier templates); absent, the set-up answers -16.
  int (*load_engine_graphs)(class CommonBase* recogniser, struct sdk_engine* engine) = nullptr;
  int (*load_classifier_templates)(class CommonBase* recogniser, struct sdk_engine* engine) = nullptr;
  CHAR_ID_TABLE char_ids;
  CHAR_EXTENT_TABLE char_extents = {};
};

struct sdk_engine : TEXTORD_ENGINE_SETTINGS, LAYOUT_ENGINE_SETTINGS, WORDREC_ENGINE_SETTINGS, ENGINE_LANGUAGE_DATA,
                    API_ENGINE_FIELDS, OUTPUT_ENGINE_SETTINGS,
                    PAGE_LOOP_ENGINE_SETTINGS, BOX_TRAINING_ENGINE_SETTINGS {
  SDK_ERROR_RECORD error;
  // Tuning parameters, blocks A to G (Engine/engine_parameters.h).
  ENGINE_PARAMETERS parameters;
  bool use_definite_ambiguities = false;
  DICT_ENGINE_SETTINGS dict;  // dictionary loading and document words
  CLASSIFIER_SETTINGS classifier;  // features, matcher, adaptive classification and learning
  int32_t mode_values[4] = {0, 1, 2, 3};  // copied into each instance a recogniser is set up for
  int32_t clip_margin = 3;  // pixels round a word cut out of the page for its character images
  PAGE_ADAPTION_SETTINGS adaption;  // character samples, their clusters and the word tests against them
  WORD_PASS_ENGINE_SETTINGS word_pass;  // word recognition passes
  SECOND_PASS_ENGINE_SETTINGS second_pass;  // the second recognition pass
  FIRST_PASS_STEPS first_pass_steps;    // steps of the first pass kept elsewhere
  sdk_engine();
};

// Run-time-file callbacks an application may hand an instance so that the
// engine's data files come from wherever it keeps them.
struct SDK_RUNTIME_FILE_HOOKS {
  void* context = nullptr;
  intptr_t (*open)(void* context, const char* path, int flags) = nullptr;  // -1 on failure
  int64_t (*read)(void* context, intptr_t handle, void* buffer, int64_t length) = nullptr;
  int64_t (*seek)(void* context, intptr_t handle, int64_t offset, int origin) = nullptr;  // new position or -1
  void (*close)(void* context, intptr_t handle) = nullptr;
};

// Progress monitor of a long engine operation: the engine reports through it
// and stops its work once the callback answers non-zero.
typedef int32_t (*SDK_PROGRESS_CALLBACK)(void* context, int32_t progress, int32_t value);

struct SDK_PROGRESS_MONITOR {
  SDK_PROGRESS_CALLBACK callback = nullptr;
  void* context = nullptr;
  int32_t step = 0;
  uint8_t abort_check = 0;  // no callback: only the stop request counts
  uint8_t active = 0;
  uint8_t more_steps = 0;   // what the last finish said
  uint8_t stopped = 0;      // the callback answered non-zero
};

// One feature type of the classifier: its extraction routine (absent for
// some types) and its initialisation routine.
struct FEATURE_EXTRACTOR_DESCRIPTOR {
  void (*extract)() = nullptr;
  int (*initialise)(struct sdk_instance*) = nullptr;
};
constexpr int kFeatureTypeCount = 4;

struct sdk_instance : TEXTORD_INSTANCE_FIELDS, LAYOUT_INSTANCE_FIELDS, WORDREC_INSTANCE_FIELDS, API_INSTANCE_FIELDS,
                      CLASSIFY_DECISION_FIELDS, OUTPUT_INSTANCE_FIELDS, WRAPPER_INSTANCE_FIELDS,
                      CONTROL_INSTANCE_FIELDS, PAGE_LOOP_INSTANCE_FIELDS, BOX_TRAINING_INSTANCE_FIELDS {
  SDK_ERROR_RECORD error;
  int32_t status = 0;  // status word: 0 or 1 fine, 2 no memory, higher failures
  sdk_engine* engine = nullptr;
  int32_t default_resolution = 300;
  ENGINE_RANDOM random;
  ENGINE_SETTINGS settings;
  SDK_RUNTIME_FILE_HOOKS runtime_files;
  SDK_PROGRESS_MONITOR progress;
  // Feature-definition table: entries 1 to 4 refer to the instance's own
  // descriptors once installed.
  int32_t feature_type_count = 0;
  const FEATURE_EXTRACTOR_DESCRIPTOR* feature_definitions[kFeatureTypeCount + 1] = {};
  FEATURE_EXTRACTOR_DESCRIPTOR feature_extractors[kFeatureTypeCount];
  DICT_INSTANCE_SETTINGS dict;  // stopper, permuters, document words, visited states
  TRAINING_OUTPUT training;     // training samples: base name and the open training file
  // Chop cut checks: set from the value given when the recogniser is made.
  uint8_t creation_flag = 0;
  CLASSIFIER_INSTANCE_STATE classifier;  // feature cache, cut-offs, learning switch, counters
  // Words: each blob on its own or its neighbours' bottom when normalised;
  // the engine's mode values as this instance's recogniser took them.
  bool per_blob_normalisation = false;
  int32_t mode_values[4] = {0, 1, 2, 3};
  // Fixed characters of the loaded language; the data-file name pattern of
  // the recognition mode (recognition_mode of the text-ordering fields).
  CHAR_ID_TABLE char_ids;
  CHAR_EXTENT_TABLE char_extents = {};
  STRING data_file_pattern;
  const class CHAR_CODE_SET* current_char_set = nullptr;  // the recogniser's set in use
  WORD_PASS_INSTANCE_FIELDS word_pass;  // word recognition passes
  SECOND_PASS_INSTANCE_FIELDS second_pass;  // tallies and weak words of the passes
  int init(sdk_engine* owner);  // settings defaults; 1 or 2
};

// Status and message into a record; the message is cut to 799 characters.
void sdk_format_error(SdkErrorRecord* record, int32_t code, const wchar_t* format, va_list args);
void sdk_set_instance_error(sdk_instance* instance, int32_t code, const wchar_t* format, ...);
void sdk_set_engine_error(sdk_engine* engine, int32_t code, const wchar_t* format, ...);

// Progress monitor of an instance: set returns the status word; report
// returns the callback's answer (0 go on), 0 while no monitor is set.
int32_t sdk_set_progress_monitor(sdk_instance* instance, SDK_PROGRESS_CALLBACK callback, void* context,
                                 int32_t step, bool abort_check);
void sdk_finish_progress_monitor(sdk_instance* instance, bool more_steps);
int32_t sdk_report_progress(sdk_instance* instance, int32_t progress, int32_t value);

FILE* sdk_fopen(const char* path, const char* mode, int line, const char* source_file);
void sdk_fclose(FILE* stream, int line, const char* source_file);

// An engine data file: a standard-I/O stream or a redirected handle (the
// instance's run-time-file hooks or the kernel's redirected I/O).
struct SDK_FILE {
  FILE* stream = nullptr;
  bool redirected = false;
  intptr_t handle = -1;
  const SDK_RUNTIME_FILE_HOOKS* hooks = nullptr;  // null: kernel redirected I/O
  // Opened through the engine's data-file callback: told again at the close.
  sdk_engine* callback_engine = nullptr;
  SdkFileRequest request = {};

  int64_t read(void* buffer, int64_t length);
  int seek(int64_t offset, int origin);  // 0, or -1
  int64_t tell();
  int64_t size();  // -1 when unknown
};

// Through the instance's run-time-file hooks, else the engine's data-file
// callback (open request, the file it names read by the kernel's redirected
// I/O, close request at the end), else the kernel's redirected I/O by name.
SDK_FILE* sdk_file_open(sdk_instance* instance, const char* path, int flags);
SDK_FILE* sdk_file_open_engine(sdk_engine* engine, const char* path, int flags);
SDK_FILE* sdk_file_open_stdio(const char* path, const char* mode);
void sdk_file_close(sdk_instance* instance, SDK_FILE* file);


#endif
