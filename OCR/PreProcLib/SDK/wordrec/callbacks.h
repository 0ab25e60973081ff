// Ordering, equality and release callbacks that other engine code hands to
// its sorts, lists and tables.
#ifndef ENGINE_WORDREC_CALLBACKS_H
#define ENGINE_WORDREC_CALLBACKS_H

#include <stdint.h>

#include "classify/classifier.h"
#include "cutil/generic_vector.h"

// Records sorted by these carry their key first.
struct SHORT_KEYED_RECORD {
  int16_t key;
};
struct FLOAT_KEYED_RECORD {
  float key;
};

int order_by_short_key(const void* a, const void* b);             // pointers to record pointers
int order_by_float_key_descending(const void* a, const void* b);  // pointers to record pointers
int order_by_float_key_ascending(const void* a, const void* b);   // pointers to record pointers
int order_uint32_by_difference(const void* a, const void* b);
int order_int16_values(const void* a, const void* b);
int order_float_values_truncated(const void* a, const void* b);
void free_output_record(void* record);
bool font_infos_equal(const OcrFontInfo& a, const OcrFontInfo& b);
void free_font_info_name(OcrFontInfo info);
bool font_sets_equal(const FontSet& a, const FontSet& b);
void free_font_set_indices(FontSet set);
void free_block(void* block);

// Gives a vector of pointer-sized values room for four elements, keeping
// what it holds; 1, or 2.
template <typename T>
int reserve_four_slots(GenericVector<T>* vector) {
  static_assert(sizeof(T) == 8, "pointer-sized elements");
  return vector->reserve(4);
}

#endif
