// Language data file: up to ten components behind a table of offsets.
#ifndef ENGINE_LANGUAGE_DATA_H
#define ENGINE_LANGUAGE_DATA_H

#include <stdint.h>
#include <stdio.h>

struct sdk_instance;
struct sdk_engine;
struct SDK_FILE;

enum LANGUAGE_DATA_KIND {
  LANGDATA_CONFIG,
  LANGDATA_UNICHARSET,
  LANGDATA_UNICHARAMBIGS,
  LANGDATA_INTTEMP,
  LANGDATA_PFFMTABLE,
  LANGDATA_NORMPROTO,
  LANGDATA_PUNC_DAWG,
  LANGDATA_WORD_DAWG,
  LANGDATA_NUMBER_DAWG,
  LANGDATA_FREQ_DAWG,
  LANGDATA_KIND_COUNT
};

constexpr int64_t kLanguageDataHeaderSize = 4 + 8 * LANGDATA_KIND_COUNT;  // 84
// Optional binary header: this signature, then the little-endian version 1.
constexpr const char* kLanguageDataSignature = "VORK_OCR_BIN1;";
constexpr int kLanguageDataSignatureSize = 14;
constexpr int64_t kLanguageDataBinaryHeaderSize = kLanguageDataSignatureSize + 4;  // 18

const char* language_data_kind_name(int kind);
bool language_data_kind_is_text(int kind);

class LanguageDataManager {
 public:
  LanguageDataManager();
  ~LanguageDataManager();
  LanguageDataManager(const LanguageDataManager&) = delete;
  LanguageDataManager& operator=(const LanguageDataManager&) = delete;

  // Opens and checks the table; data_file() stays null on any failure.
  // Without an instance the engine's data-file callback, when it has one,
  // supplies the file; else it is opened by name.
  void Init(sdk_instance* instance, const char* file_name, sdk_engine* engine = nullptr);
  void End();
  void copy_table(int32_t count, const int64_t* offsets);

  bool seek_to_component(int kind);
  int64_t component_end(int kind) const;
  // Bytes of a present component (the rest of the file for the last one); -1 when absent.
  int64_t component_size(int kind) const;

  static bool kind_from_suffix(const char* suffix, int* kind, bool* is_text);
  static bool kind_from_file_name(const char* file_name, int* kind, bool* is_text);

  // With binary_header the file starts with the signature and version, and
  // the components are taken as binary forms (no newline check).
  int combine_component_files(const char* prefix, const char* output_file, bool* success,
                              bool binary_header = false);
  int replace_components(const char* output_file, const char* const* component_files, int count, bool* success);
  int extract_component(const char* file_name, bool* success);

  SDK_FILE* data_file() const { return data_file_; }
  int32_t entry_count() const { return actual_num_entries; }
  int64_t offset(int kind) const { return kind >= 0 && kind < LANGDATA_KIND_COUNT ? offset_table_[kind] : -1; }
  bool swapped() const { return swapped_; }
  // The file carries the binary header: its text components are in binary form.
  bool binary_header() const { return binary_header_; }

 private:
  int copy_component(int kind, FILE* output);

  int64_t offset_table_[LANGDATA_KIND_COUNT];
  int32_t actual_num_entries;
  SDK_FILE* data_file_;
  bool data_file_redirected;
  bool swapped_;
  bool binary_header_;
  int64_t file_size_;
  sdk_instance* instance;
};

// Copies size bytes (everything up to the end when size <= 0); 1 or 2.
int copy_stream_bytes(FILE* input, FILE* output, bool newline_check, int64_t size);
// Writes count 10 and the offsets at the start of output and closes it; 1, or
// -5 when the write fails.
int write_component_table(const int64_t* offsets, FILE* output);

#endif
