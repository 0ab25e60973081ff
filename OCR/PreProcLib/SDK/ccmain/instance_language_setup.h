// Setting a recogniser up for an instance: its own language or mode data,
// a source recogniser's data shared in memory, reloads, and the ends of
// both the engine-wide and the per-instance state.
#ifndef ENGINE_INSTANCE_LANGUAGE_SETUP_H
#define ENGINE_INSTANCE_LANGUAGE_SETUP_H

#include <stdint.h>

class Classifier;
struct sdk_instance;

// The classifier set up for the language with its dictionaries loaded from
// the open data file; *flag cleared on success. name: kept for training
// output naming, which no caller uses (must be none).
int init_language_data_entry(Classifier* recogniser, sdk_instance* instance, const char* name, bool* flag);
// With a mode file: classifier from it, word tries with the source's
// dictionary. Without: both from the source's data in memory (nothing
// without a source).
int init_special_mode_data(Classifier* recogniser, sdk_instance* instance, const char* name, Classifier* source,
                           const char* mode_file, bool* flag);

// 1, 11 when the data is not there, else the failing step's status; the
// data file is closed on every return.
int init_instance_language_data(Classifier* recogniser, sdk_instance* instance, int32_t mode, const char* language);
int load_special_language_data(Classifier* recogniser, sdk_instance* instance, Classifier* source, int32_t mode);
int reinit_language_data(Classifier* recogniser, sdk_instance* instance, int32_t mode);
int reload_dictionaries(Classifier* recogniser, sdk_instance* instance, int32_t mode);

// Looks for directory + "configs/" + name, then "recconfigs/"; has no effect
// beyond its status (1, or 2).
int probe_config_file(const char* directory, const char* name);

void end_language_data(Classifier* recogniser);
void end_instance_recognition(Classifier* recogniser, sdk_instance* instance);

#endif
