// Adapted templates: the classifier's memory of the current document.
// Integer templates like the static ones, plus per class the record of which
// prototypes and configurations are still tentative and which are permanent.
#ifndef ENGINE_ADAPTED_TEMPLATES_H
#define ENGINE_ADAPTED_TEMPLATES_H

#include <stdint.h>

#include "classify/intproto.h"
#include "cutil/plain_list.h"

struct sdk_instance;

constexpr int kProtoMaskWords = MAX_NUM_PROTOS / 32;   // 16
constexpr int kConfigMaskWords = MAX_NUM_CONFIGS / 32;  // 2

struct TENTATIVE_CONFIG {
  uint8_t times_seen;
  uint8_t proto_words;  // size of `protos` in 32-bit words
  int16_t max_proto_id;
  LIST contexts_seen;   // kept empty
  uint32_t* protos;
};

struct TENTATIVE_PROTO {
  int16_t proto_id;
  FLOAT_PROTO proto;
};

// Class ids ended by -1: the static classes a permanent configuration was
// found to be confused with.
typedef int32_t* PERMANENT_CONFIG;

struct ADAPTED_CLASS {
  uint8_t permanent_config_count;
  uint32_t* permanent_protos;   // kProtoMaskWords words
  uint32_t* permanent_configs;  // kConfigMaskWords words
  LIST tentative_protos;        // TENTATIVE_PROTO*, newest first
  void* configs[MAX_NUM_CONFIGS];  // TENTATIVE_CONFIG* or, when permanent, PERMANENT_CONFIG
};

struct ADAPTED_TEMPLATE_SET {
  INTEGER_TEMPLATES* templates;
  int32_t initialised_empty_count;
  // 32 bits: a byte wrapped to 0 at the 256th permanent class, after which
  // the classifier took the set for empty and ignored it.
  int32_t permanent_class_count;
  ADAPTED_CLASS* classes[MAX_NUM_CLASSES];
  // A new value (unique in the process) after every change: what was kept
  // of a match against the set holds only while it stays the same.
  uint64_t version;
  // Unique in the process, given when the set is made or copied and kept
  // over its changes: a class's own state then tells whether a match
  // against it still holds.
  uint64_t identity;
};

// Gives the set its next version; every change to a set goes through it.
void note_adapted_set_change(ADAPTED_TEMPLATE_SET* set);

inline bool test_bit(const uint32_t* words, int bit) { return (words[bit / 32] >> (bit % 32)) & 1u; }
inline void set_bit(uint32_t* words, int bit) { words[bit / 32] |= 1u << (bit % 32); }
inline void clear_bit(uint32_t* words, int bit) { words[bit / 32] &= ~(1u << (bit % 32)); }

inline bool config_is_permanent(const ADAPTED_CLASS* cls, int config) {
  return test_bit(cls->permanent_configs, config);
}
// No permanent configuration and no tentative prototype.
inline bool adapted_class_is_empty(const ADAPTED_CLASS* cls) {
  return cls->permanent_config_count == 0 && cls->tentative_protos == nullptr;
}

// With `class_count` above 0 a class record is made for every id below it
// (the character set's size); 0 makes a set without classes. 1, 2 out of
// memory (nothing kept), or the first failing status.
int new_adapted_set(sdk_instance* instance, int class_count, ADAPTED_TEMPLATE_SET** out);
void free_adapted_set(sdk_instance* instance, ADAPTED_TEMPLATE_SET* set);
// A deep copy of `source` with a version of its own: 1, 2 out of memory
// (nothing kept), or VK_ERR_INVALID_PARAMETER for a null argument.
int copy_adapted_set(const ADAPTED_TEMPLATE_SET* source, ADAPTED_TEMPLATE_SET** out);
int new_adapted_class(sdk_instance* instance, ADAPTED_CLASS** out);
void free_adapted_class(sdk_instance* instance, ADAPTED_CLASS* cls);
// Appends an integer class for one prototype and one configuration at
// `class_id` (which must be the templates' next class) and stores `cls` there.
int add_adapted_class(sdk_instance* instance, ADAPTED_TEMPLATE_SET* set, ADAPTED_CLASS* cls, int class_id);
int new_tentative_config(int max_proto_id, TENTATIVE_CONFIG** out);
void free_tentative_config(TENTATIVE_CONFIG* config);
int new_tentative_proto(TENTATIVE_PROTO** out);
void free_tentative_proto(TENTATIVE_PROTO* proto);

// A configuration that becomes permanent takes the tentative prototypes it
// uses with it.
struct TEMP_PROTO_KEY {
  ADAPTED_TEMPLATE_SET* templates;
  int32_t class_id;
  int32_t config_id;
};
// List callback (context unused, data a TENTATIVE_PROTO, key a
// TEMP_PROTO_KEY): when the key's configuration uses the prototype, marks it
// permanent, adds it to the class pruner, frees it and answers 1 so that the
// list drops its cell; else 0.
int promote_temp_proto(void* context, void* proto, void* key);

#endif
