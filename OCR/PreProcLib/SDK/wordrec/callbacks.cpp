/*
 * Supplies comparators of the qsort form, equality tests and release functions that work on memory
 * from malloc. They keep no state; the record comparators receive pointers to array slots that
 * hold record pointers, while the value comparators receive pointers to the values.
 */
#include "wordrec/callbacks.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

template <typename RECORD>
const RECORD* record_at(const void* pointer_to_pointer) {
  return *static_cast<const RECORD* const*>(pointer_to_pointer);
}

}  // namespace

int order_by_short_key(const void* a, const void* b) {
  int16_t ka = record_at<SHORT_KEYED_RECORD>(a)->key, kb = record_at<SHORT_KEYED_RECORD>(b)->key;
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int order_by_float_key_descending(const void* a, const void* b) {
  float ka = record_at<FLOAT_KEYED_RECORD>(a)->key, kb = record_at<FLOAT_KEYED_RECORD>(b)->key;
  // A NaN key compares equal to everything.
  return ka > kb ? -1 : (ka < kb ? 1 : 0);
}

int order_by_float_key_ascending(const void* a, const void* b) {
  float ka = record_at<FLOAT_KEYED_RECORD>(a)->key, kb = record_at<FLOAT_KEYED_RECORD>(b)->key;
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int order_uint32_by_difference(const void* a, const void* b) {
  // The difference wraps: 2 sorts after 4294967295, because the result is 3.
  return static_cast<int32_t>(*static_cast<const uint32_t*>(a) - *static_cast<const uint32_t*>(b));
}

int order_int16_values(const void* a, const void* b) {
  return *static_cast<const int16_t*>(a) - *static_cast<const int16_t*>(b);
}

int order_float_values_truncated(const void* a, const void* b) {
  double difference = static_cast<double>(*static_cast<const float*>(a)) - *static_cast<const float*>(b);
  // Differences too large for an int, and NaN, are settled by sign before the cast. Below, 1.5 and
  // 1.0 compare equal, since 0.5 truncates to 0.
  if (!(fabs(difference) < 2147483647.0)) return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
  return static_cast<int>(difference);
}

void free_output_record(void* record) { free(record); }

bool font_infos_equal(const OcrFontInfo& a, const OcrFontInfo& b) {
  // A missing name equals only another missing name.
  if (!a.name || !b.name) return a.name == b.name;
  return strcmp(a.name, b.name) == 0;
}

// The argument is a copy, so the caller's own name pointer still holds the freed address.
void free_font_info_name(OcrFontInfo info) { free(info.name); }

bool font_sets_equal(const FontSet& a, const FontSet& b) {
  if (a.size != b.size) return false;
  // Order counts: the same entries in another sequence are unequal.
  for (int32_t i = 0; i < a.size; ++i)
    if (a.configs[i] != b.configs[i]) return false;
  return true;
}

void free_font_set_indices(FontSet set) { free(set.configs); }

void free_block(void* block) { free(block); }
