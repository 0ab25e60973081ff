#include "ccmain/instance_language_setup.h"

#include <string.h>

#include <initializer_list>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccmain/language_setup.h"
#include "ccutil/engine_string.h"
#include "classify/classifier.h"
#include "wordrec/word_match.h"

namespace {

const char* text_of(const STRING& s) {
  const char* t = const_cast<STRING&>(s).string();
  return t ? t : "";
}

int mode_file_slot(int32_t mode) {
  switch (mode) {
    case MODE_MICR: return DATA_FILE_MICR;
    case MODE_CMC7: return DATA_FILE_CMC7;
    case MODE_MRZ: return DATA_FILE_MRZ;
    case MODE_FIELD: return DATA_FILE_FIELD;
    default: return -1;
  }
}

// The data file is closed whatever the set-up answers.
struct DataFileCloser {
  Classifier* recogniser;
  ~DataFileCloser() { close_language_data_file(recogniser); }
};

int core_load_for_mode(Classifier* recogniser, sdk_instance* instance, int32_t mode, const char* name) {
  bool loaded = false;
  int status = load_instance_language_core(recogniser, instance, mode, name, &loaded);
  if (status != 1) return status;
  return loaded ? 1 : kLanguageDataMissing;
}

}  // namespace

int init_language_data_entry(Classifier* recogniser, sdk_instance* instance, const char* name, bool* flag) {
  if (!recogniser || !instance || !flag || name) return -13;
  int status = recogniser->init_for_language(instance);
  if (status == 1) status = recogniser->dict.Load(instance);
  if (status == 1) status = start_word_matcher(instance);
  if (status == 1) *flag = false;
  return status;
}

int init_special_mode_data(Classifier* recogniser, sdk_instance* instance, const char* name, Classifier* source,
                           const char* mode_file, bool* flag) {
  if (!recogniser || !instance || !flag || name) return -13;
  int status;
  if (mode_file) {
    status = recogniser->init_for_special_file(instance, mode_file);
    if (status == 1 && source) status = recogniser->dict.LoadSpecialTrie(instance, &source->dict);
  } else {
    if (!source) return 1;
    status = recogniser->init_for_special_memory(instance, recogniser, source);
    if (status == 1) status = recogniser->dict.LoadSpecialTrie(instance, &source->dict);
  }
  if (status == 1) status = start_word_matcher(instance);
  if (status == 1) *flag = false;
  return status;
}

int init_instance_language_data(Classifier* recogniser, sdk_instance* instance, int32_t mode, const char* language) {
  if (!recogniser || !instance || !instance->engine || !language) return -13;
  DataFileCloser closer{recogniser};
  sdk_engine* engine = instance->engine;
  instance->source_recogniser = nullptr;
  instance->owning_recogniser = recogniser;
  int status = core_load_for_mode(recogniser, instance, mode, language);
  if (status != 1) return status;
  if (!recogniser->language.string() || !recogniser->language.string()[0]) {
    if (recogniser->language.assign_text(language) != 1) return ENGINE_NO_MEMORY;
  }
  // The classifier's instance state carries the direction table.
  status = ensure_classifier_instance(instance);
  if (status != 1) return status;
  bool flag = true;
  status = init_language_data_entry(recogniser, instance, nullptr, &flag);
  if (status != 1) return status;
  if (strstr(language, "ja") && !engine->class_tables.ja_loaded) {
    STRING table_file;
    status = resolve_data_file_name(engine, "ja", ".bin2", &table_file);
    if (status == 1) status = load_secondary_class_tables(&engine->class_tables.ja, engine, text_of(table_file), "ja");
    if (status != 1) return status;
    engine->class_tables.ja_loaded = 1;
  }
  close_language_data_file(recogniser);
  return fill_instance_char_tables(recogniser->current_char_set, instance);
}

int load_special_language_data(Classifier* recogniser, sdk_instance* instance, Classifier* source, int32_t mode) {
  if (!recogniser || !instance || !instance->engine) return -13;
  DataFileCloser closer{recogniser};
  sdk_engine* engine = instance->engine;
  int slot = mode_file_slot(mode);
  bool flag = true;
  int status;
  if (slot >= 0) {
    instance->source_recogniser = nullptr;
    instance->owning_recogniser = recogniser;
    status = core_load_for_mode(recogniser, instance, mode, nullptr);
    if (status != 1) return status;
    if ((status = ensure_classifier_instance(instance)) != 1) return status;
    status = init_special_mode_data(recogniser, instance, nullptr, source, text_of(engine->data_file_names[slot]),
                                    &flag);
    if (status != 1) return status;
    return fill_instance_char_tables(recogniser->current_char_set, instance);
  }
  if (!source) return -13;
  instance->source_recogniser = source;
  instance->owning_recogniser = recogniser;
  bool loaded = false;
  status = share_language_core(recogniser, instance, source, &loaded);
  if (status != 1) return status;
  if (!loaded) return kLanguageDataMissing;
  if ((status = ensure_classifier_instance(instance)) != 1) return status;
  status = init_special_mode_data(recogniser, instance, nullptr, source, nullptr, &flag);
  if (status != 1) return status;
  // The engine's tables were computed from the same character set.
  instance->char_ids = engine->char_ids;
  memcpy(&instance->char_extents, &engine->char_extents, sizeof instance->char_extents);
  return 1;
}

int reinit_language_data(Classifier* recogniser, sdk_instance* instance, int32_t mode) {
  if (!recogniser || !instance || !instance->engine) return -13;
  DataFileCloser closer{recogniser};
  int status = core_load_for_mode(recogniser, instance, mode, nullptr);
  if (status != 1) return status;
  return recogniser->init_for_language(instance);
}

int reload_dictionaries(Classifier* recogniser, sdk_instance* instance, int32_t mode) {
  if (!recogniser || !instance || !instance->engine) return -13;
  DataFileCloser closer{recogniser};
  int status = core_load_for_mode(recogniser, instance, mode, nullptr);
  if (status != 1) return status;
  return recogniser->dict.Load(instance);
}

int probe_config_file(const char* directory, const char* name) {
  if (!name) return -13;
  for (const char* folder : {"configs/", "recconfigs/"}) {
    STRING candidate;
    if (candidate.assign_text(directory ? directory : "") != 1 || (candidate += folder) != 1 ||
        (candidate += name) != 1)
      return ENGINE_NO_MEMORY;
    SDK_FILE* file = sdk_file_open_stdio(text_of(candidate), "rb");
    bool found = file && file->stream;
    sdk_file_close(nullptr, file);
    if (found) return 1;
  }
  // Neither folder holds it: the bare name would be tried by the caller.
  STRING bare;
  return bare.assign_text(name) == 1 ? 1 : ENGINE_NO_MEMORY;
}

void end_language_data(Classifier* recogniser) {
  if (!recogniser) return;
  close_language_data_file(recogniser);
  recogniser->dict.End();
}

void end_instance_recognition(Classifier* recogniser, sdk_instance* instance) {
  if (!recogniser || !instance) return;
  recogniser->release_adapted_templates(instance);
  recogniser->EndAdaptiveClassifier(instance);
  recogniser->dict.End();
  // The instance must not keep pointing into a recogniser that goes.
  if (instance->current_char_set && instance->current_char_set == recogniser->current_char_set)
    instance->current_char_set = nullptr;
  if (instance->owning_recogniser == recogniser) instance->owning_recogniser = nullptr;
  if (instance->source_recogniser == recogniser) instance->source_recogniser = nullptr;
}
