/*
 * Holds the constant tables of the four feature types and makes, collects, prints and frees
 * features. Ownership runs downwards: AddFeature gives a feature to its set, and freeing a
 * character description frees its sets and their features. Whether a feature lives in a kept block
 * or on the heap is worked out from its type both when it is made and when it is freed, so the
 * type must not change in between.
 */
#include "classify/feature_records.h"

#include <stddef.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccutil/kept_blocks.h"
#include "vkstatus.h"

namespace {

// Derives range, half range and midpoint from the limits: -0.25 to 0.75 gives 1, 0.5 and 0.25.
constexpr PARAM_DESC P(uint8_t circular, uint8_t non_essential, float min, float max) {
  return PARAM_DESC{circular, non_essential, min, max, max - min, (max - min) / 2, (max + min) / 2};
}

const PARAM_DESC kMicroParams[] = {P(0, 0, -0.5f, 0.5f), P(0, 0, -0.25f, 0.75f), P(0, 1, 0.0f, 1.0f),
                                   P(1, 0, 0.0f, 1.0f),  P(0, 1, -0.5f, 0.5f),   P(0, 1, -0.5f, 0.5f)};
const PARAM_DESC kPicoParams[] = {P(0, 0, -0.25f, 0.75f), P(1, 0, 0.0f, 1.0f), P(0, 0, -0.5f, 0.5f)};
const PARAM_DESC kOutlineParams[] = {P(0, 0, -0.5f, 0.5f), P(0, 0, -0.25f, 0.75f), P(0, 0, 0.0f, 1.0f),
                                     P(1, 0, 0.0f, 1.0f)};
const PARAM_DESC kCharNormParams[] = {P(0, 0, -0.25f, 0.75f), P(0, 1, 0.0f, 1.0f), P(0, 1, 0.0f, 1.0f),
                                      P(0, 1, 0.0f, 1.0f)};

// The rows are indexed by FEATURE_TYPE_ID, so their order must match it. In each row the linear
// and circular counts add up to the parameter count, which is also the length of the parameter
// table.
const FEATURE_TYPE_DESC kTypes[kFeatureTypeCount] = {
    {6, 5, 1, 4, 50, "Micro", "mf", kMicroParams},
    {3, 2, 1, 1, 255, "Pico", "pf", kPicoParams},
    {4, 3, 1, 1, 100, "Outline", "of", kOutlineParams},
    {4, 4, 0, 1, 1, "CharNorm", "cn", kCharNormParams},
};

}  // namespace

void init_feature_defs(FEATURE_DEFS* defs) {
  defs->type_count = kFeatureTypeCount;
  for (int i = 0; i < kFeatureTypeCount; ++i) defs->types[i] = &kTypes[i];
}

const FEATURE_TYPE_DESC* feature_type_desc(int type) {
  return type >= 0 && type < kFeatureTypeCount ? &kTypes[type] : nullptr;
}

namespace feature_records {

struct FeatureTag;
// Every feature of the engine's types fits one block: a blob's features are
// made and dropped by the hundred.
constexpr size_t kFeatureBlock = 48;
using KeptFeatures = KeptBlocks<FeatureTag, kFeatureBlock, 4096>;

// Counts one float more than the type's parameters. With 8-byte pointers a Micro feature takes 8 +
// 4 * 7 = 36 bytes and so fits a kept block.
size_t feature_bytes(const FEATURE_TYPE_DESC* type) {
  return offsetof(FLOAT_FEATURE, params) + sizeof(float) * (static_cast<size_t>(type->param_count) + 1);
}

// Takes the thread's list from the caller, so that FreeFeatureSet fetches it once for the whole
// loop.
void free_feature(KeptFeatures::List& kept, FLOAT_FEATURE* feature) {
  if (!feature) return;
  if (feature_bytes(feature->type) <= kFeatureBlock)
    KeptFeatures::keep(kept, feature);
  else
    free(feature);
}

void free_feature(FLOAT_FEATURE* feature) {
  if (!feature) return;
  if (feature_bytes(feature->type) <= kFeatureBlock)
    KeptFeatures::keep(feature);
  else
    free(feature);
}

}  // namespace feature_records

// The parameters are not initialised, as a reused block may hold old values; the caller has to
// write every one before it is read. On failure *out is left untouched.
int NewFeature(const FEATURE_TYPE_DESC* type, FLOAT_FEATURE** out) {
  using namespace feature_records;
  const size_t bytes = feature_bytes(type);
  FLOAT_FEATURE* feature =
      static_cast<FLOAT_FEATURE*>(bytes <= kFeatureBlock ? KeptFeatures::take() : malloc(bytes));
  if (!feature) return ENGINE_NO_MEMORY;
  feature->type = type;
  *out = feature;
  return ENGINE_OK;
}

// The upper limit is what the 16-bit room field can hold. A room of 0 is valid: one entry is still
// allocated, but AddFeature then refuses every feature.
int NewFeatureSet(int room, FLOAT_FEATURE_SET** out) {
  if (room < 0 || room > 65535) return VK_ERR_INVALID_PARAMETER;
  size_t bytes = offsetof(FLOAT_FEATURE_SET, features) + sizeof(FLOAT_FEATURE*) * static_cast<size_t>(room > 0 ? room : 1);
  FLOAT_FEATURE_SET* set = static_cast<FLOAT_FEATURE_SET*>(calloc(1, bytes));
  if (!set) return ENGINE_NO_MEMORY;
  set->room = static_cast<uint16_t>(room);
  *out = set;
  return ENGINE_OK;
}

// Takes over the feature in both cases, so after a return of 0 the caller's pointer must not be
// used again.
int AddFeature(FLOAT_FEATURE_SET* set, FLOAT_FEATURE* feature) {
  if (set->count >= set->room) {
    feature_records::free_feature(feature);
    return 0;
  }
  set->features[set->count++] = feature;
  return 1;
}

void FreeFeatureSet(FLOAT_FEATURE_SET* set) {
  if (!set) return;
  feature_records::KeptFeatures::List& kept = feature_records::KeptFeatures::mine();
  for (int i = 0; i < set->count; ++i) feature_records::free_feature(kept, set->features[i]);
  free(set);
}

// For a feature that no set has taken over; one already in a set is freed with that set.
void free_if_set(FLOAT_FEATURE* feature) { feature_records::free_feature(feature); }

void WriteFeature(FILE* stream, const FLOAT_FEATURE* feature) {
  for (int i = 0; i < feature->type->param_count; ++i) fprintf(stream, " %12g", static_cast<double>(feature->params[i]));
  fputc('\n', stream);
}

void WriteFeatureSet(FILE* stream, const FLOAT_FEATURE_SET* set) {
  if (!set) return;
  fprintf(stream, "%d\n", set->count);
  for (int i = 0; i < set->count; ++i) WriteFeature(stream, set->features[i]);
}

// The zeroed block leaves every set null, which the freeing and writing functions accept as a type
// without features.
int NewCharacterDescription(const FEATURE_DEFS* defs, CHARACTER_DESCRIPTION** out) {
  CHARACTER_DESCRIPTION* description = static_cast<CHARACTER_DESCRIPTION*>(calloc(1, sizeof(CHARACTER_DESCRIPTION)));
  if (!description) return ENGINE_NO_MEMORY;
  description->set_count = defs->type_count > kFeatureTypeCount ? kFeatureTypeCount : defs->type_count;
  *out = description;
  return ENGINE_OK;
}

void FreeCharacterDescription(CHARACTER_DESCRIPTION* description) {
  if (!description) return;
  for (int i = 0; i < description->set_count && i < kFeatureTypeCount; ++i) FreeFeatureSet(description->sets[i]);
  free(description);
}

// Writes the number of sets present, then each set behind its type's short name. A description
// holding only a Micro set of two features gives " 1", then "mf 2", then two lines of values.
// Types are looked up by set index, so defs must list at least as many types as the description
// has sets.
void WriteCharacterDescription(const FEATURE_DEFS* defs, FILE* stream, const CHARACTER_DESCRIPTION* description) {
  int present = 0;
  for (int i = 0; i < description->set_count; ++i)
    if (description->sets[i]) ++present;
  fprintf(stream, " %d\n", present);
  for (int i = 0; i < description->set_count; ++i) {
    if (!description->sets[i]) continue;
    fprintf(stream, "%s ", defs->types[i]->short_name);
    WriteFeatureSet(stream, description->sets[i]);
  }
}
