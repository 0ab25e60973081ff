#include "classify/normmatch.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "classify/classify_settings.h"
#include "classify/feature_records.h"

int new_norm_proto_set(int class_count, uint16_t param_count, NORM_PROTO_SET** out) {
  NORM_PROTO_SET* set = static_cast<NORM_PROTO_SET*>(calloc(1, sizeof(NORM_PROTO_SET)));
  if (!set) return ENGINE_NO_MEMORY;
  set->protos = static_cast<LIST*>(calloc(static_cast<size_t>(class_count > 0 ? class_count : 1), sizeof(LIST)));
  set->params = static_cast<PARAM_DESC*>(calloc(param_count > 0 ? param_count : 1, sizeof(PARAM_DESC)));
  if (!set->protos || !set->params) {
    free_norm_protos(set);
    return ENGINE_NO_MEMORY;
  }
  set->class_count = class_count;
  set->param_count = param_count;
  *out = set;
  return ENGINE_OK;
}

void free_norm_protos(NORM_PROTO_SET* set) {
  if (!set) return;
  if (set->protos)
    for (int i = 0; i < set->class_count; ++i) free_prototype_list(set->protos[i]);
  free(set->protos);
  free(set->params);
  free(set);
}

float norm_evidence(const CLASSIFY_SETTINGS* settings, float distance) {
  float x = distance / settings->norm_adjust_midpoint;
  float p;
  if (settings->norm_adjust_curl == 3.0f) p = x * x * x;
  else if (settings->norm_adjust_curl == 2.0f) p = x * x;
  else p = powf(x, settings->norm_adjust_curl);
  return 1.0f / (1.0f + p);
}

// Per-dimension weight of a normalisation prototype; the spherical style has
// one for all dimensions, automatic ones none (they count as weight 0).
static float weight_of(const PROTOTYPE* proto, int dimension) {
  switch (proto->style()) {
    case spherical:
      return proto->spherical_weight;
    case elliptical:
    case mixed:
      return proto->weight ? proto->weight[dimension] : 0.0f;
    default:
      return 0.0f;
  }
}

float norm_match(const CLASSIFY_SETTINGS* settings, const NORM_PROTO_SET* set, int class_id,
                 const FLOAT_FEATURE* feature) {
  const float* f = feature->params;
  float distance;
  if (class_id == 0) {
    distance = (f[kCharNormRx] * f[kCharNormRx] + f[kCharNormRy] * f[kCharNormRy]) * 8000.0f +
               f[kCharNormLength] * f[kCharNormLength] * 500.0f;
  } else {
    distance = FLT_MAX;
    if (set && class_id > 0 && class_id < set->class_count) {
      for (LIST list = set->protos[class_id]; list; list = list->next) {
        const PROTOTYPE* proto = static_cast<const PROTOTYPE*>(list->data);
        if (!proto->mean) continue;
        float dy = f[kCharNormY] - proto->mean[kCharNormY];
        float dr = f[kCharNormRx] - proto->mean[kCharNormRx];
        float d = dy * dy * weight_of(proto, kCharNormY) + dr * dr * weight_of(proto, kCharNormRx);
        if (d < distance) distance = d;
      }
    }
  }
  if (distance == FLT_MAX) return 1.0f;
  return 1.0f - norm_evidence(settings, distance);
}
