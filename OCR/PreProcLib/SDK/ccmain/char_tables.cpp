/*
 * Fills the per-engine and per-instance lookup tables that map known characters to ids in a
 * character set, and ids to vertical extents. The ids are looked up first and a failure there
 * stops the fill. Extents are set for English only; other languages get a zeroed table.
 */
#include "ccmain/char_tables.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"

const char* const kCharIdTableCharacters[kCharIdTableSize] = {
#define CHAR_ID_TEXT(name, text) text,
    CHAR_ID_TABLE_FIELDS(CHAR_ID_TEXT)
#undef CHAR_ID_TEXT
};

namespace {

// Characters that share one vertical extent. The string is walked byte by byte, so multi-byte
// characters cannot be listed.
struct EXTENT_GROUP {
  const char* characters;  // single-byte characters
  int16_t bottom, top, alnum;
};

const EXTENT_GROUP kEnglishExtents[] = {
    {"acemnorsuvwxz", 64, 192, 1},
    {"bdfhikl", 64, 256, 1},
    {"t", 64, 224, 1},
    {"gpqy", 0, 192, 1},
    {"j", 0, 256, 1},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 64, 256, 1},
    {"()", 0, 256, 0},
    {"[]{}", 0, 272, 0},
    {"|", 0, 277, 0},
    {"/\\", 38, 272, 0},
    {"#", 64, 256, 0},
    {"@", 21, 271, 0},
    {"%", 56, 264, 0},
    {"$", 32, 276, 0},
    {"<>", 74, 202, 0},
    {"+", 80, 202, 0},
    {"=", 85, 192, 0},
    {".", 64, 80, 0},
    {",", 32, 85, 0},
    {":", 64, 192, 0},
    {";", 0, 128, 0},
    {"-", 113, 143, 0},
    {"_", 0, 16, 0},
};

}  // namespace

int fill_char_id_table(const CHAR_CODE_SET* set, CHAR_ID_TABLE* table) {
  if (!set || !table) return -13;
  // The table is written as a plain int32_t array, so its fields must all be int32_t and follow
  // the order of kCharIdTableCharacters.
  int32_t* field = reinterpret_cast<int32_t*>(table);
  for (int k = 0; k < kCharIdTableSize; ++k) field[k] = set->unichar_to_id(kCharIdTableCharacters[k]);
  return 1;
}

int fill_char_extent_table(const CHAR_CODE_SET* set, const char* language, CHAR_EXTENT_TABLE* table) {
  if (!set || !table) return -13;
  // Characters not listed, and every character of a non-English set, keep zero extents.
  memset(table, 0, sizeof *table);
  // Matches "en" anywhere in the language text, so a list of several languages that contains it
  // also qualifies.
  if (!language || !strstr(language, "en")) return 1;
  for (const EXTENT_GROUP& group : kEnglishExtents) {
    for (const char* p = group.characters; *p; ++p) {
      char text[2] = {*p, 0};
      int id = set->unichar_to_id(text);
      // Ids past the table have no entry.
      if (id < 0 || id >= kCharExtentCount) continue;
      table->entries[id] = {group.bottom, group.top, group.alnum};
    }
  }
  return 1;
}

int fill_engine_char_tables(const CHAR_CODE_SET* set, sdk_engine* engine) {
  if (!engine) return -13;
  int status = fill_char_id_table(set, &engine->char_ids);
  if (status != 1) return status;
  return fill_char_extent_table(set, engine->language_text.string(), &engine->char_extents);
}

int fill_instance_char_tables(const CHAR_CODE_SET* set, sdk_instance* instance) {
  if (!instance) return -13;
  int status = fill_char_id_table(set, &instance->char_ids);
  if (status != 1) return status;
  // "asian" does not contain "en", so any language code but 2 leaves the extents zeroed.
  return fill_char_extent_table(set, instance->language_code == 2 ? "en" : "asian", &instance->char_extents);
}
