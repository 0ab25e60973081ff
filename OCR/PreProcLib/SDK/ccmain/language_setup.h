// Loading a language's recognition data into a recogniser: data-file names,
// the character set and ambiguities, the secondary class tables and the
// fixed-character tables.
#ifndef ENGINE_LANGUAGE_SETUP_H
#define ENGINE_LANGUAGE_SETUP_H

#include <stdint.h>

class CommonBase;
class STRING;
struct sdk_engine;
struct sdk_instance;
struct SDK_CLASS_TABLE;

constexpr int kLanguageDataMissing = 11;

enum RECOGNITION_MODE { MODE_TEXT = 0, MODE_MICR = 1, MODE_MRZ = 2, MODE_FIELD = 3, MODE_CMC7 = 4 };
// Slots of sdk_engine::data_file_names.
enum { DATA_FILE_LANGUAGE, DATA_FILE_MICR, DATA_FILE_CMC7, DATA_FILE_MRZ, DATA_FILE_FIELD, DATA_FILE_COUNT };

// "VORK." + name + extension, found through the data-file callback (bare
// name) or the directory list (first existing candidate, else the first
// directory's). 1, 2, -10 without a directory, or the callback's status.
int resolve_data_file_name(sdk_engine* engine, const char* name, const char* extension, STRING* output);

// Opens the data file and reads the character set and ambiguities. Engine:
// -10 when the file cannot be opened. Instance (file access through its
// run-time-file hooks): the mode picks the engine's special-mode file.
int load_engine_language_core(CommonBase* recogniser, sdk_engine* engine, const char* name, bool* loaded);
int load_instance_language_core(CommonBase* recogniser, sdk_instance* instance, int32_t mode, const char* name,
                                bool* loaded);
// Takes the source's table, character set and ambiguities; opens nothing.
int share_language_core(CommonBase* recogniser, sdk_instance* instance, CommonBase* source, bool* loaded);

// Class count 4100 for "ja", 108 for "en", nothing for other languages.
int load_secondary_class_tables(SDK_CLASS_TABLE* tables, sdk_engine* engine, const char* file_name,
                                const char* language);

// The engine-wide set-up (the caller closes the data file afterwards).
int init_engine_language_data(CommonBase* recogniser, sdk_engine* engine, const char* directories,
                              const char* language);
void close_language_data_file(CommonBase* recogniser);

#endif
