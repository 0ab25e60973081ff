// Float features: a feature is a type (naming its parameters and their
// ranges) plus one value per parameter; features of one type are collected
// in a bounded set; a character description holds one set per type.
#ifndef ENGINE_FEATURE_RECORDS_H
#define ENGINE_FEATURE_RECORDS_H

#include <stdint.h>
#include <stdio.h>

#include "classify/protos.h"

#include "Engine/sdk_instance.h"  // kFeatureTypeCount
enum FEATURE_TYPE_ID { MICRO_FEATURE_TYPE = 0, PICO_FEATURE_TYPE = 1, OUTLINE_FEATURE_TYPE = 2, CHAR_NORM_FEATURE_TYPE = 3 };

struct FEATURE_TYPE_DESC {
  uint16_t param_count;
  uint8_t linear_count;
  uint8_t circular_count;
  uint8_t min_features;
  uint8_t max_features;
  char long_name[80];
  char short_name[80];
  const PARAM_DESC* params;
};

struct FEATURE_DEFS {
  int32_t type_count;
  const FEATURE_TYPE_DESC* types[kFeatureTypeCount];
};

struct FLOAT_FEATURE {
  const FEATURE_TYPE_DESC* type;
  float params[1];  // param_count values, with room for one more
};

struct FLOAT_FEATURE_SET {
  uint16_t count;
  uint16_t room;
  FLOAT_FEATURE* features[1];  // room entries
};

struct CHARACTER_DESCRIPTION {
  int32_t set_count;
  FLOAT_FEATURE_SET* sets[kFeatureTypeCount];
};

// The engine's four feature types, in type order.
void init_feature_defs(FEATURE_DEFS* defs);
const FEATURE_TYPE_DESC* feature_type_desc(int type);

int NewFeature(const FEATURE_TYPE_DESC* type, FLOAT_FEATURE** out);
int NewFeatureSet(int room, FLOAT_FEATURE_SET** out);
int AddFeature(FLOAT_FEATURE_SET* set, FLOAT_FEATURE* feature);  // 1, or 0 (feature freed) when full
void FreeFeatureSet(FLOAT_FEATURE_SET* set);
void free_if_set(FLOAT_FEATURE* feature);
void WriteFeature(FILE* stream, const FLOAT_FEATURE* feature);
void WriteFeatureSet(FILE* stream, const FLOAT_FEATURE_SET* set);

int NewCharacterDescription(const FEATURE_DEFS* defs, CHARACTER_DESCRIPTION** out);
void FreeCharacterDescription(CHARACTER_DESCRIPTION* description);
void WriteCharacterDescription(const FEATURE_DEFS* defs, FILE* stream, const CHARACTER_DESCRIPTION* description);

#endif
