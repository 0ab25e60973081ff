/*
 * Turns the one parameter table of the header into default values, lookup records and compile-time
 * checks, by expanding it again with a different macro each time. A row added to the table
 * therefore reaches set_defaults and kEngineParameters without further edits, while the counts in
 * kMix and kEngineParameterCount are kept by hand and stop the build when they disagree. The
 * constructor and reset_for_startup both go through set_defaults; the two lookups only read the
 * constant array.
 */
#include "Engine/engine_parameters.h"

#include <string.h>

// Pasting the type word of a table row onto this prefix gives the enumerator, so a row of type
// flag yields ENGINE_PARAM_FLAG. A new type word needs a line here as well as its typedef and
// enumerator.
#define ENGINE_PARAM_TYPE_OF_flag ENGINE_PARAM_FLAG
#define ENGINE_PARAM_TYPE_OF_int32 ENGINE_PARAM_INT32
#define ENGINE_PARAM_TYPE_OF_float ENGINE_PARAM_FLOAT
#define ENGINE_PARAM_TYPE_OF_double ENGINE_PARAM_DOUBLE
#define ENGINE_PARAM_TYPE_OF_int64 ENGINE_PARAM_INT64
#define ENGINE_PARAM_TYPE_OF_text ENGINE_PARAM_TEXT
#define ENGINE_PARAM_TYPE_OF_function ENGINE_PARAM_FUNCTION

namespace {

// Returns 1 like the text overload, so one status test in set_defaults serves every type. For a
// text row both overloads match equally well and the non-template one wins.
template <typename T, typename V>
int assign_default(T& field, V value) {
  field = static_cast<T>(value);
  return 1;
}

int assign_default(STRING& field, const char* value) { return field.assign_text(value); }

// Stringises the block argument and compares its first character, so row A becomes "A"[0], which
// is 'A'.
constexpr int count_block(char block) {
  int n = 0;
#define ENGINE_PARAMETER_COUNT(b, position, type, name, value) n += (#b[0] == block) ? 1 : 0;
  ENGINE_PARAMETER_TABLE(ENGINE_PARAMETER_COUNT)
#undef ENGINE_PARAMETER_COUNT
  return n;
}

constexpr int count_type(char block, ENGINE_PARAMETER_TYPE wanted) {
  int n = 0;
#define ENGINE_PARAMETER_COUNT(b, position, type, name, value) \
  n += (#b[0] == block && ENGINE_PARAM_TYPE_OF_##type == wanted) ? 1 : 0;
  ENGINE_PARAMETER_TABLE(ENGINE_PARAMETER_COUNT)
#undef ENGINE_PARAMETER_COUNT
  return n;
}

// The block sizes and type mix other code relies on (stored positions).
struct BLOCK_MIX {
  // After the letter come the row count and then the count per type, in enumerator order; for A,
  // 45 + 13 + 0 + 10 + 1 + 6 + 0 = 75.
  char block;
  int total, flags, ints, floats, doubles, wide, texts, hooks;
};
constexpr BLOCK_MIX kMix[] = {
    {'A', 75, 45, 13, 0, 10, 1, 6, 0},   {'B', 78, 33, 8, 0, 24, 0, 13, 0}, {'C', 68, 36, 15, 0, 9, 0, 8, 0},
    {'D', 109, 24, 35, 35, 10, 3, 1, 1}, {'E', 91, 31, 14, 0, 45, 1, 0, 0}, {'F', 89, 22, 9, 0, 53, 5, 0, 0},
    {'G', 24, 9, 6, 8, 1, 0, 0, 0},
};

constexpr bool mix_holds() {
  int total = 0;
  for (const BLOCK_MIX& m : kMix) {
    if (count_block(m.block) != m.total || count_type(m.block, ENGINE_PARAM_FLAG) != m.flags ||
        count_type(m.block, ENGINE_PARAM_INT32) != m.ints || count_type(m.block, ENGINE_PARAM_FLOAT) != m.floats ||
        count_type(m.block, ENGINE_PARAM_DOUBLE) != m.doubles || count_type(m.block, ENGINE_PARAM_INT64) != m.wide ||
        count_type(m.block, ENGINE_PARAM_TEXT) != m.texts || count_type(m.block, ENGINE_PARAM_FUNCTION) != m.hooks)
      return false;
    total += m.total;
  }
  // The seven totals add up to 534. Together with the array below, which rejects surplus entries,
  // this ensures that no entry is left zero-filled with a null name for strcmp to read.
  return total == kEngineParameterCount;
}
static_assert(mix_holds(), "parameter blocks: counts and types per block");

}  // namespace

// Entries follow table order, so C 40 sits at index 75 + 78 + 39 = 192. The extern declaration in
// the header gives this const array external linkage.
const ENGINE_PARAMETER_INFO kEngineParameters[kEngineParameterCount] = {
#define ENGINE_PARAMETER_INFO_ENTRY(block, position, type, name, value) \
  {#block[0], position, ENGINE_PARAM_TYPE_OF_##type, #name},
    ENGINE_PARAMETER_TABLE(ENGINE_PARAMETER_INFO_ENTRY)
#undef ENGINE_PARAMETER_INFO_ENTRY
};

// The status is dropped here, so a caller that must know whether the texts were stored calls
// set_defaults again.
ENGINE_PARAMETERS::ENGINE_PARAMETERS() { set_defaults(); }

int ENGINE_PARAMETERS::set_defaults() {
  // Failure is remembered but does not stop the run: the remaining parameters still get their
  // defaults.
  int status = 1;
#define ENGINE_PARAMETER_DEFAULT(block, position, type, name, value) \
  if (assign_default(name, value) != 1) status = 2;
  ENGINE_PARAMETER_TABLE(ENGINE_PARAMETER_DEFAULT)
#undef ENGINE_PARAMETER_DEFAULT
  return status;
}

int ENGINE_PARAMETERS::reset_for_startup() {
  if (set_defaults() != 1) return 2;
  // These values are written apart from the table. If the table's A4 became 0.2, construction
  // would give 0.2 but start-up would still leave 0.15.
  a1_startup_flag = 1;
  a4_startup_ratio = 0.15;
  if (a3_startup_text.assign_text("") != 1 || a5_exception_suffix.assign_text(".exp") != 1) return 2;
  return 1;
}

const ENGINE_PARAMETER_INFO* engine_parameter_find(const char* name) {
  if (!name) return nullptr;
  // Needs the complete name, case included: "a73_tradeoff" is found and "a73" is not, while "a74"
  // is, because that row has no suffix.
  for (const ENGINE_PARAMETER_INFO& info : kEngineParameters)
    if (strcmp(info.name, name) == 0) return &info;
  return nullptr;
}

const ENGINE_PARAMETER_INFO* engine_parameter_at(char block, int32_t position) {
  // Positions start at 1 in each block, so ('G', 24) finds the last entry and ('G', 25) or a
  // lower-case letter gives null.
  for (const ENGINE_PARAMETER_INFO& info : kEngineParameters)
    if (info.block == block && info.position == position) return &info;
  return nullptr;
}
