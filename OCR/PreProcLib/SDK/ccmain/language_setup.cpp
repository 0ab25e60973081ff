#include "ccmain/language_setup.h"

#include <string.h>

#include "Engine/class_tables.h"
#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccutil/engine_string.h"
#include "ccutil/recogniser_base.h"
#include "vkstatus.h"

namespace {

constexpr int kDirectoryBufferSize = 260;
// An enumerator that never says "no further directory" must not hold us.
constexpr int kDirectoryLimit = 4096;

const char* text_of(STRING& s) {
  const char* t = s.string();
  return t ? t : "";
}

bool contains(const char* text, const char* part) { return text && strstr(text, part) != nullptr; }

// The open data file's entries: character set, then ambiguities.
int read_core_entries(CommonBase* recogniser, const sdk_engine* engine, bool* loaded) {
  LanguageDataManager& reader = recogniser->data_reader;
  if (!reader.seek_to_component(LANGDATA_UNICHARSET)) return 1;
  bool ok = false;
  int status = recogniser->char_set.load_from_file(reader.data_file(), reader.binary_header(), &ok);
  if (status != 1) return status;
  // The reader refuses sets beyond the classifier's 8,192-class tables, so
  // no table sized for them is ever overrun.
  if (!ok) return 1;
  recogniser->current_char_set = &recogniser->char_set;
  if (reader.seek_to_component(LANGDATA_UNICHARAMBIGS)) {
    status = recogniser->ambigs.LoadUnicharAmbigs(engine, reader.data_file(), reader.binary_header(),
                                                  reader.component_end(LANGDATA_UNICHARAMBIGS),
                                                  recogniser->current_char_set);
    if (status != 1) return status;
  }
  recogniser->current_ambigs = &recogniser->ambigs;
  *loaded = true;
  return 1;
}

}  // namespace

int resolve_data_file_name(sdk_engine* engine, const char* name, const char* extension, STRING* output) {
  if (!engine || !name || !extension || !output) return -13;
  STRING file_name;
  if (file_name.assign_text("VORK.") != 1 || (file_name += name) != 1 || (file_name += extension) != 1)
    return ENGINE_NO_MEMORY;
  if (engine->data_file_callback) {
    SdkFileRequest request = {};
    request.path = text_of(file_name);
    int status = engine->data_file_callback(&request, engine->data_file_user);
    if (status != 1) return status;
    return output->copy_from(file_name) == 1 ? 1 : ENGINE_NO_MEMORY;
  }
  if (!engine->enumerate_directory) return VK_ERR_FILE_NOT_OPENED;
  STRING first;
  bool have_first = false;
  int32_t index = 0;
  for (int step = 0; step < kDirectoryLimit; ++step) {
    char directory[kDirectoryBufferSize] = {};
    int32_t next = engine->enumerate_directory(text_of(engine->directory_list), index, directory, sizeof directory);
    if (next <= 0) break;
    directory[sizeof directory - 1] = 0;
    // The candidate grows as needed: a long directory and name never
    // overrun the directory buffer.
    STRING candidate;
    size_t length = strlen(directory);
    if (candidate.assign_text(directory) != 1 ||
        (length > 0 && directory[length - 1] != '/' && candidate.append_char('/') != 1) ||
        candidate.append_string(file_name) != 1)
      return ENGINE_NO_MEMORY;
    if (!have_first) {
      if (first.copy_from(candidate) != 1) return ENGINE_NO_MEMORY;
      have_first = true;
    }
    if (engine->file_exists && engine->file_exists(text_of(candidate)))
      return output->copy_from(candidate) == 1 ? 1 : ENGINE_NO_MEMORY;
    index = next;
  }
  if (!have_first) return VK_ERR_FILE_NOT_OPENED;
  return output->copy_from(first) == 1 ? 1 : ENGINE_NO_MEMORY;
}

int load_engine_language_core(CommonBase* recogniser, sdk_engine* engine, const char* name, bool* loaded) {
  if (!recogniser || !engine || !loaded) return -13;
  *loaded = false;
  if (name) {
    int status = resolve_data_file_name(engine, name, ".bin", &recogniser->data_file_path);
    if (status != 1) return status;
  } else if (recogniser->data_file_path.copy_from(engine->data_file_names[DATA_FILE_LANGUAGE]) != 1) {
    return ENGINE_NO_MEMORY;
  }
  recogniser->data_reader.Init(nullptr, text_of(recogniser->data_file_path), engine);
  if (!recogniser->data_reader.data_file()) return VK_ERR_FILE_NOT_OPENED;
  return read_core_entries(recogniser, engine, loaded);
}

int load_instance_language_core(CommonBase* recogniser, sdk_instance* instance, int32_t mode, const char* name,
                                bool* loaded) {
  if (!recogniser || !instance || !instance->engine || !loaded) return -13;
  *loaded = false;
  sdk_engine* engine = instance->engine;
  int slot = -1;
  switch (mode) {
    case MODE_MICR: slot = DATA_FILE_MICR; break;
    case MODE_CMC7: slot = DATA_FILE_CMC7; break;
    case MODE_MRZ: slot = DATA_FILE_MRZ; break;
    case MODE_FIELD: slot = DATA_FILE_FIELD; break;
    default: break;
  }
  if (slot >= 0 || !name) {
    if (recogniser->data_file_path.copy_from(engine->data_file_names[slot >= 0 ? slot : DATA_FILE_LANGUAGE]) != 1)
      return ENGINE_NO_MEMORY;
  } else {
    int status = resolve_data_file_name(engine, name, ".bin", &recogniser->data_file_path);
    if (status != 1) return status;
  }
  recogniser->data_reader.Init(instance, text_of(recogniser->data_file_path));
  if (!recogniser->data_reader.data_file()) return 1;
  int status = read_core_entries(recogniser, engine, loaded);
  if (status == 1 && *loaded) instance->current_char_set = recogniser->current_char_set;
  return status;
}

int share_language_core(CommonBase* recogniser, sdk_instance* instance, CommonBase* source, bool* loaded) {
  if (!recogniser || !instance || !source || !loaded) return -13;
  *loaded = false;
  LanguageDataManager& from = source->data_reader;
  int64_t offsets[LANGDATA_KIND_COUNT];
  for (int i = 0; i < LANGDATA_KIND_COUNT; ++i) offsets[i] = from.offset(i);
  recogniser->data_reader.copy_table(from.entry_count(), offsets);
  recogniser->current_char_set = source->current_char_set;
  instance->current_char_set = source->current_char_set;
  recogniser->current_ambigs = source->current_ambigs;
  if (recogniser->data_file_path.copy_from(source->data_file_path) != 1) return ENGINE_NO_MEMORY;
  *loaded = true;
  return 1;
}

int load_secondary_class_tables(SDK_CLASS_TABLE* tables, sdk_engine* engine, const char* file_name,
                                const char* language) {
  if (!tables || !engine || !file_name) return -13;
  int32_t count = contains(language, "ja") ? kClassTableCountJa : contains(language, "en") ? kClassTableCountEn : 0;
  if (count == 0) return 1;
  int status = sdk_class_table_alloc(tables, count);
  if (status != 1) return status;
  return sdk_class_table_load_engine(tables, engine, file_name, count);
}

void close_language_data_file(CommonBase* recogniser) {
  if (recogniser) recogniser->data_reader.End();
}

int init_engine_language_data(CommonBase* recogniser, sdk_engine* engine, const char* directories,
                              const char* language) {
  if (!recogniser || !engine) return -13;
  sdk_set_engine_error(engine, 0, nullptr);
  if (engine->directory_list.assign_text(directories ? directories : "") != 1) return ENGINE_NO_MEMORY;
  if (engine->language_text.assign_text(language ? language : "") != 1) return ENGINE_NO_MEMORY;
  const char* name = language ? language : "en";
  if (recogniser->language.assign_text(name) != 1) return ENGINE_NO_MEMORY;
  int status = resolve_data_file_name(engine, name, ".bin", &engine->data_file_names[DATA_FILE_LANGUAGE]);
  if (status != 1) return status;
  // Special-mode files are optional: an engine starts without them.
  const struct {
    const char* name;
    int slot;
  } modes[] = {{"Micr", DATA_FILE_MICR}, {"Cmc7", DATA_FILE_CMC7}, {"Mrz", DATA_FILE_MRZ}, {"Field", DATA_FILE_FIELD}};
  for (const auto& m : modes) resolve_data_file_name(engine, m.name, ".bin", &engine->data_file_names[m.slot]);

  bool loaded = false;
  status = load_engine_language_core(recogniser, engine, nullptr, &loaded);
  if (status != 1) return status;
  if (!loaded && !recogniser->current_char_set) return kLanguageDataMissing;

  STRING table_file;
  if (contains(name, "ja")) {
    status = resolve_data_file_name(engine, "ja", ".bin2", &table_file);
    if (status == 1) status = load_secondary_class_tables(&engine->class_tables.ja, engine, text_of(table_file), "ja");
    if (status != 1) return status;
    engine->class_tables.ja_loaded = 1;
  }
  status = resolve_data_file_name(engine, "en", ".bin2", &table_file);
  if (status == 1) status = load_secondary_class_tables(&engine->class_tables.en, engine, text_of(table_file), "en");
  if (status != 1) return status;

  if (!engine->load_engine_graphs) return VK_ERR_NOT_AVAILABLE;
  status = engine->load_engine_graphs(recogniser, engine);
  if (status != 1) return status;
  status = fill_engine_char_tables(recogniser->current_char_set, engine);
  if (status != 1) return status;
  if (!engine->load_classifier_templates) return VK_ERR_NOT_AVAILABLE;
  return engine->load_classifier_templates(recogniser, engine);
}
