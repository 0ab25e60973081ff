/*
 * Wraps one recognition instance: creates it from a started engine, gives it an API object and a
 * result buffer, forwards settings and counts, and relays progress calls. Set-up runs from the
 * engine's parameters through sdk_instance_init to one of the API's init calls, and only then is
 * the buffer attached and setup marked. ReleaseEngine undoes the API and buffer but keeps the
 * instance, which the next set-up or the destructor deletes. The API object must end while its
 * instance still exists.
 */
#include "Engine/preproc_instance.h"

#include <string.h>
#include <sys/mman.h>

#include <new>

#include "Engine/preproc_engine.h"
#include "api/baseapi.h"
#include "ccmain/language_setup.h"
#include "ccstruct/blob_norm_context.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "vkkrn.h"

// Six pairs, each a character outside ASCII followed by an ASCII one; 0x2018, the left single
// quotation mark, is paired with the apostrophe 0x0027. Entries must be added two at a time.
const uint16_t kPreProcSubstitutions[12] = {0x00A4, u'o', 0x2018, 0x0027, 0x2019, 0x0027,
                                            0x201C, 0x0022, 0x201D, 0x0022, 0x2014, u'-'};

namespace {

// Script of the language data by its file name; the wide scripts read
// their text in larger units.
void take_script_from_data_file(sdk_instance* instance, sdk_engine* engine) {
  STRING& file = engine->data_file_names[DATA_FILE_LANGUAGE];
  const char* path = file.length() > 0 ? file.string() : nullptr;
  const char* name = path ? path : "";
  // Looks for the file name anywhere in the text, since it may carry a directory. An empty name
  // matches nothing and ends with class 0 and limit 16.
  instance->wide_script = strstr(name, "VORK.ja.bin") || strstr(name, "VORK.ko.bin") ||
                          strstr(name, "VORK.zh-Hans.bin") || strstr(name, "VORK.zh-Hant.bin");
  static const struct {
    const char* file;
    int32_t script;
  } kScripts[] = {{"VORK.ja.bin", 1}, {"VORK.ko.bin", 3}, {"VORK.ru.bin", 4}, {"VORK.en.bin", 2}, {"VORK.es.bin", 5}};
  // Class 0 remains for files outside the list. VORK.zh-Hans.bin gives class 0 but limit 32,
  // because it is wide; VORK.ru.bin gives class 4 and limit 16.
  instance->script_class = 0;
  for (const auto& s : kScripts) {
    if (strstr(name, s.file)) {
      instance->script_class = s.script;
      break;
    }
  }
  instance->text_size_limit = instance->wide_script ? 32 : 16;
}

}  // namespace

// The 6 MB result buffer from fresh zero pages, returned at release: only
// the records a zone writes become resident, where a recycled heap block
// would be cleared in full by every instance of a page (four at a time).
// Reserved with the kernel so a memory limit still counts it.
uint8_t* PreProcInstance_MapResultBuffer() {
  const intptr_t size = kResultBufferSize;
  if (V_ManageMemory(VK_MEM_RESERVE, size, 0) != VK_SUCCESS) return nullptr;
  void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    // Gives the reservation back, otherwise the memory limit would go on counting pages that were
    // never mapped.
    V_ManageMemory(VK_MEM_RELEASE, size, 0);
    return nullptr;
  }
  return static_cast<uint8_t*>(p);
}

void PreProcInstance_UnmapResultBuffer(uint8_t* buffer) {
  if (!buffer) return;
  munmap(buffer, static_cast<size_t>(kResultBufferSize));
  V_ManageMemory(VK_MEM_RELEASE, kResultBufferSize, 0);
}

// Copies the engine-wide values first, so they are in place when init runs; the settings after
// init override whatever it left. Any failure of init is reported as out of memory.
int32_t sdk_instance_init(sdk_instance* instance, sdk_engine* engine) {
  if (!instance || !engine) return -13;
  const ENGINE_PARAMETERS& p = engine->parameters;
  instance->instance_flag = p.a69_instance_flag;
  instance->instance_value = p.a70_instance_value;
  instance->instance_flag_2 = p.a71_instance_flag_2;
  instance->enable_caps_caps = p.a72_enable_caps_caps;
  instance->recognition_tradeoff = p.a73_tradeoff;
  instance->recognize_font_attributes = p.a75_recognize_font_attributes != 0;
  if (instance->init(engine) != ENGINE_OK) return ENGINE_NO_MEMORY;
  instance->recognition_mode = 0;
  instance->not_table_zone = 1;
  instance->auto_second_pass = 0;
  instance->row_making = 1;
  instance->second_pass_score = 0;
  instance->script_rules_override = 0;
  instance->page_scale = 1.0;
  // An inverted rectangle: taking the minimum of the first two values and the maximum of the last
  // two against a real box gives that box itself.
  instance->empty_box = WRAPPER_RECT{32767, 32767, -32767, -32767};
  take_script_from_data_file(instance, engine);
  return ENGINE_OK;
}

PreProcInstance::~PreProcInstance() {
  if (instance) {
    // Has to come first, since it clears the header of the result buffer that ReleaseEngine is
    // about to unmap.
    if (hook_installed) ClearProgressHook(false);
    if (setup) ReleaseEngine();
    // After ReleaseEngine the API pointer is null, so End is not called twice; without a completed
    // set-up this call ends the API object itself.
    destroy_instance();
  }
  // An API object of a set-up that never completed.
  if (api) {
    api->End(instance);
    delete api;
    api = nullptr;
  }
  free_lists();
  PreProcInstance_UnmapResultBuffer(result_buffer);
  result_buffer = nullptr;
  if (owned_buffer) V_LocalFree(owned_buffer, __LINE__, __FILE__);
  owned_buffer = nullptr;
}

void PreProcInstance::destroy_instance() {
  if (api) {
    api->End(instance);
    delete api;
    api = nullptr;
  }
  delete instance;
  instance = nullptr;
}

void PreProcInstance::free_lists() {
  delete layout_blocks;
  layout_blocks = nullptr;
  delete recognition;
  recognition = nullptr;
}

int32_t PreProcInstance::SetupForLanguage(PreProcEngine* engine, uint8_t flag, int32_t mode, const char* language) {
  return setup_common(engine, flag, mode, language, true);
}

int32_t PreProcInstance::SetupDefault(PreProcEngine* engine, uint8_t flag, int32_t mode) {
  return setup_common(engine, flag, mode, nullptr, false);
}

int32_t PreProcInstance::setup_common(PreProcEngine* engine, uint8_t flag, int32_t mode, const char* language,
                                      bool with_language) {
  // A completed set-up must be released with ReleaseEngine before another can start.
  if (setup) return ENGINE_NO;
  // The second test catches an engine wrapper that was never started or whose start-up ran out of
  // memory.
  if (!engine || !engine->engine) return -13;
  // A set-up that stopped with a status left its instance for the caller to read; start afresh.
  destroy_instance();
  sdk_instance* created = new (std::nothrow) sdk_instance;
  if (!created) return ENGINE_NO_MEMORY;
  // Each instance draws from its own generator, seeded the same at every
  // set-up, so results never depend on other threads.
  created->random.seed(1);
  install_feature_descriptors(created);
  created->lock.Create();
  int32_t status = sdk_instance_init(created, engine->engine);
  if (status != ENGINE_OK) {
    // The member is not assigned yet, so the wrapper is left without an instance.
    delete created;
    return status;
  }
  instance = created;
  api = new (std::nothrow) RecBaseAPI;
  if (!api) {
    destroy_instance();
    return ENGINE_NO_MEMORY;
  }
  uint8_t mode_flag = flag ? 1 : 0;
  int init;
  // SetupDefault goes to InitForMode. SetupForLanguage uses the given language; with a null one,
  // MODE_MRZ loads "Mrz", MODE_FIELD loads "Field", and other modes go to InitForSpecialMode, the
  // one call that is handed the engine's shared API object.
  if (!with_language)
    init = api->InitForMode(instance, mode_flag, mode);
  else if (language)
    init = api->InitForLanguage(instance, mode_flag, mode, language);
  else if (mode == MODE_MRZ)
    init = api->InitForLanguage(instance, mode_flag, mode, "Mrz");
  else if (mode == MODE_FIELD)
    init = api->InitForLanguage(instance, mode_flag, mode, "Field");
  else
    init = api->InitForSpecialMode(instance, mode_flag, mode, engine->api);
  if (init != ENGINE_OK) {
    // The instance stays so that its status can be read, but setup stays 0, so the setters that
    // test setup ignore their calls.
    instance->status = kSdkStatusNoLanguageData;
    return init;
  }
  if (instance->status > 1) return ENGINE_NO;
  // The wrapper remembers this choice, so it takes effect even when it was made before set-up.
  instance->discard_noise_like = discard_noise ? 1 : 0;
  setup = 1;
  result_buffer = PreProcInstance_MapResultBuffer();
  if (!result_buffer) {
    instance->status = ENGINE_NO_MEMORY;
    return ENGINE_NO_MEMORY;
  }
  resbuf_attach(instance, result_buffer, kResultBufferSize);
  return ENGINE_OK;
}

// Can be followed by a new set-up. The instance survives, so its status remains readable, but its
// recognition lists and results are gone.
void PreProcInstance::ReleaseEngine() {
  if (api) {
    api->End(instance);
    delete api;
    api = nullptr;
  }
  free_lists();
  // Detaches the buffer before it is unmapped, so the instance is not left pointing at pages that
  // no longer exist.
  if (instance) resbuf_attach(instance, nullptr, 0);
  PreProcInstance_UnmapResultBuffer(result_buffer);
  result_buffer = nullptr;
  setup = 0;
}

void PreProcInstance::FreeResults() {
  if (instance && api) api->ClearPageLists(instance);
}

// Without an instance or API object the count is 0, which a caller cannot tell from an empty page.
int32_t PreProcInstance::GetBlobCount() { return instance && api ? api->GetBlobCounter(instance) : 0; }

int32_t PreProcInstance::GetSetAsideBlobCount() { return instance && api ? api->GetSetAsideBlobCounter(instance) : 0; }

int32_t PreProcInstance::GetPageRejectCount() const { return recognition ? recognition->rej_count : 0; }

// This setter and the next three need only an instance, so they also work after a set-up that
// stopped with a status.
void PreProcInstance::SetDetectVerticalZones(int32_t value) {
  if (instance) instance->detect_vertical_zones = value;
}
void PreProcInstance::SetFavorGraphics(uint8_t flag) {
  if (instance) instance->favor_graphics = flag ? 1 : 0;
}
void PreProcInstance::SetScriptRulesOverride(int32_t value) {
  if (instance) instance->script_rules_override = value;
}
void PreProcInstance::SetImageType(int32_t value) {
  if (instance) instance->recognition_image_type = value;
}
// From here on the setters test setup, which is set only while an instance exists; a value given
// before set-up is dropped, except for the noise setting.
void PreProcInstance::SetDetectZoneRotationAngle(uint8_t flag) {
  if (setup) instance->detect_zone_rotation_angle = flag ? 1 : 0;
}
void PreProcInstance::SetDiscardNoiseLikeCharacters(uint8_t flag) {
  discard_noise = flag ? 1 : 0;
  if (setup) instance->discard_noise_like = static_cast<uint8_t>(discard_noise);
}
void PreProcInstance::SetNotTableZone(uint8_t flag) {
  if (setup) instance->not_table_zone = flag ? 1 : 0;
}
void PreProcInstance::SetAutoSecondPass(uint8_t flag) {
  if (setup) instance->auto_second_pass = flag ? 1 : 0;
}
void PreProcInstance::SetTradeoff(int32_t value) {
  if (setup) instance->recognition_tradeoff = value;
}
void PreProcInstance::SetEnableCapsCaps(uint8_t flag) {
  if (setup) instance->enable_caps_caps = flag ? 1 : 0;
}
void PreProcInstance::SetRecognizeFontAttributes(uint8_t flag) {
  if (setup) instance->recognize_font_attributes = flag != 0;
}
void PreProcInstance::SetRowMakingFlag(uint8_t flag) {
  if (setup) instance->row_making = flag ? 1 : 0;
}

namespace {

// A new run starts from an empty result buffer.
void clear_result_buffer(sdk_instance* instance) {
  if (!instance || !instance->result_buffer) return;
  // Clears only the header and attaches the buffer again at the same size; wiping the full 6 MB
  // would make all its pages resident.
  memset(instance->result_buffer, 0, kResultHeaderSize);
  resbuf_attach(instance, instance->result_buffer, instance->result_buffer_size);
}

}  // namespace

// Stores the hook before registering the trampoline, which finds it through the wrapper pointer
// passed along. The wrapper must therefore stay at its address while the monitor is installed.
// Returns 1 for monitor status 0 or 1; otherwise the hook is dropped and the status is passed on,
// which is ENGINE_EMPTY without an instance.
int32_t PreProcInstance::SetProgressHook(int32_t step, PREPROC_PROGRESS_HOOK hook, void* context) {
  progress_hook = hook;
  progress_context = context;
  abort_flag = 0;
  clear_result_buffer(instance);
  int32_t status = instance ? sdk_set_progress_monitor(instance, PreProc_ProgressTrampoline, this, step, hook == nullptr)
                            : ENGINE_EMPTY;
  if (status == 0 || status == 1) {
    hook_installed = 1;
    return 1;
  }
  if (instance) sdk_finish_progress_monitor(instance, false);
  progress_hook = nullptr;
  progress_context = nullptr;
  return status;
}

// Finishes the monitor before forgetting the hook, and empties the result buffer, so results must
// be read before this call.
int32_t PreProcInstance::ClearProgressHook(bool more_steps) {
  if (instance) sdk_finish_progress_monitor(instance, more_steps);
  progress_hook = nullptr;
  progress_context = nullptr;
  hook_installed = 0;
  clear_result_buffer(instance);
  // An abort outranks the instance's status. The flag is not reset here but by the next
  // SetProgressHook.
  if (abort_flag) return -100;
  int32_t status = GetStatus();
  return status == 0 || status == 1 ? 1 : 0;
}

// Plain function that the monitor can call; it finds the wrapper again from the context pointer.
// Without a wrapper or hook it answers 0.
int32_t PreProc_ProgressTrampoline(void* wrapper, int32_t progress, int32_t value) {
  auto* self = static_cast<PreProcInstance*>(wrapper);
  if (!self || !self->progress_hook) return 0;
  int32_t step = self->instance ? self->instance->progress.step : 0;
  // The hook receives progress as 16 bits, so values above 65535 would wrap.
  int32_t answer = self->progress_hook(self, step, static_cast<uint16_t>(progress), value, self->progress_context);
  // Keeps the low byte of the latest answer: 1 stays 1 and -1 becomes 255, and either makes
  // ClearProgressHook return -100. A later answer of 0 clears it again.
  self->abort_flag = static_cast<uint8_t>(answer & 0xff);
  return answer;
}
