// Secondary class tables of a language (the ".bin2" companion of its data
// file): per-class records the classifier reads beside its templates.
#ifndef SDK_CLASS_TABLES_H
#define SDK_CLASS_TABLES_H

#include <stdint.h>

struct sdk_instance;
struct sdk_engine;
struct SDK_FILE;

constexpr int kClassRecordEntryMax = 64;
constexpr int kShortValueListMax = 8;
// Class counts of the languages that carry class tables.
constexpr int32_t kClassTableCountJa = 4100;
constexpr int32_t kClassTableCountKo = 1794;
constexpr int32_t kClassTableCountEn = 108;
// More extended records than this in one component is taken as malformed.
constexpr int32_t kClassTableExtendedMax = 65536;
constexpr const char* kClassTableSignature = "VORK_OCR_BIN2;";
constexpr const char* kClassTableSeparator = "===============================";

struct CLASS_RECORD {
  int32_t table1[256];
  int32_t table2[256];
  float vector_a[32];
  float vector_b[32];
  float vector_c[32];
  float vector_d[32];
  float vector_a_norm[32];  // A scaled to unit length per group of 8
  float vector_b_norm[32];
  int32_t value1;
  int32_t value2;
  float value3;
  int32_t value7;
  int32_t value4;
  int32_t value5;
  int32_t value6;
  int32_t entry_count;
  int32_t entries[kClassRecordEntryMax][4];  // w, x, y, z
};
static_assert(sizeof(CLASS_RECORD) == 3872, "class record layout");

struct EXTENDED_CLASS_RECORD {
  int32_t header[7];
  char marks[2];
  char reserved[2];
  CLASS_RECORD body;
};
static_assert(sizeof(EXTENDED_CLASS_RECORD) == 3904, "extended record layout");

struct SHORT_VALUE_LIST {
  int32_t values[kShortValueListMax];
  int32_t count;
};
static_assert(sizeof(SHORT_VALUE_LIST) == 36, "short list layout");

struct SDK_CLASS_TABLE {
  CLASS_RECORD* classes = nullptr;
  uint8_t* loaded = nullptr;
  int32_t* class_values = nullptr;  // -1 after allocation
  uint8_t* class_bytes = nullptr;
  SHORT_VALUE_LIST* short_lists = nullptr;
  uint8_t* kind3 = nullptr;
  uint8_t* kind4 = nullptr;
  int32_t** blocks = nullptr;  // four int32 per class, or null
  int32_t class_count = 0;
  EXTENDED_CLASS_RECORD* extended = nullptr;
  int32_t extended_count = 0;
  uint8_t allocated = 0;
};

// The engine's tables: Japanese (filled on first need) and English.
struct ENGINE_CLASS_TABLES {
  SDK_CLASS_TABLE ja;
  uint8_t ja_loaded = 0;
  SDK_CLASS_TABLE en;
  ENGINE_CLASS_TABLES() = default;
  ENGINE_CLASS_TABLES(const ENGINE_CLASS_TABLES&) = delete;
  ENGINE_CLASS_TABLES& operator=(const ENGINE_CLASS_TABLES&) = delete;
  ~ENGINE_CLASS_TABLES();
};

// Sets up the per-class arrays for class_count; 1, or 2 with nothing kept
// (-13 for a count outside 1..8192 or no record).
int sdk_class_table_alloc(SDK_CLASS_TABLE* table, int32_t class_count);
void sdk_class_table_free(SDK_CLASS_TABLE* table);
// Opens path (binary form behind the signature and version 1, text form
// otherwise) and reads it. A file that cannot be opened leaves the tables as
// they are and answers 1. -30 when not allocated, -7 malformed or short, 2
// out of memory; after a failure the tables are as just allocated.
int sdk_class_table_load(SDK_CLASS_TABLE* table, sdk_instance* instance, const char* path, int32_t class_count);
// The same for the engine-wide tables: through the engine's data-file callback when it has one.
int sdk_class_table_load_engine(SDK_CLASS_TABLE* table, sdk_engine* engine, const char* path, int32_t class_count);
// Reads the components of an open file in the given form.
int sdk_class_table_read(SDK_CLASS_TABLE* table, SDK_FILE* file, bool binary, int32_t class_count);

#endif
