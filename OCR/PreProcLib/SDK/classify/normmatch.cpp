/*
 * Loads per-class normalisation prototypes and scores how badly a character's position and spread
 * fit a class, from 0 for a perfect fit up to 1. Reading and copying append prototypes to one list
 * per class, then pack_norm_protos flattens the fields that matching needs into one array with
 * per-class offsets. norm_match walks the lists and norm_match_packed the array; both feed the
 * smallest distance through the same curve in match_from. The lists stay the source, so the packed
 * arrays must be rebuilt after a list changes.
 */
#include "classify/normmatch.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "classify/classify_settings.h"
#include "ccutil/char_code_set.h"
#include "classify/feature_records.h"
#include "classify/prototype_file.h"

namespace normmatch {

// Per-dimension weight of a normalisation prototype; the spherical style has
// one for all dimensions, automatic ones none (they count as weight 0).
float weight_of(const PROTOTYPE* proto, int dimension) {
  switch (proto->style()) {
    case spherical:
      return proto->spherical_weight;
    case elliptical:
    case mixed:
      // A prototype without a weight array counts as weight 0, like the automatic styles, so it
      // adds no distance.
      return proto->weight ? proto->weight[dimension] : 0.0f;
    default:
      return 0.0f;
  }
}

// The no-class entry's distance: the feature's own spread and length.
float no_class_distance(const float* f) {
  return (f[kCharNormRx] * f[kCharNormRx] + f[kCharNormRy] * f[kCharNormRy]) * 8000.0f +
         f[kCharNormLength] * f[kCharNormLength] * 500.0f;
}

}  // namespace normmatch

namespace {

// Appends at the end of a class's list, keeping file order.
int append_proto(LIST* list, PROTOTYPE* proto) {
  LIST grown;
  int status = push_last(*list, proto, &grown);
  if (status == ENGINE_OK) *list = grown;
  return status;
}

}  // namespace

// The two forms end differently. A binary file states its group count, and a short read of its own
// fields fails with -7; a text file is read until a group no longer parses, and what was read up
// to then is kept.
int read_norm_protos(sdk_instance* instance, const CHAR_CODE_SET* char_set, SDK_FILE* file, int64_t end, bool binary,
                     NORM_PROTO_SET** out) {
  *out = nullptr;
  COMPONENT_READER in(file, end, binary);
  uint16_t count = 0;
  if (binary) {
    if (!in.bytes(&count, 2)) return -7;
  } else {
    count = static_cast<uint16_t>(read_sample_size(instance, &in));
  }
  NORM_PROTO_SET* set = nullptr;
  int status = new_norm_proto_set(char_set->slot_count, count, &set);
  if (status != ENGINE_OK) return status;
  PARAM_DESC* params = nullptr;
  status = read_param_descs(instance, &in, count, &params);
  if (status != ENGINE_OK) {
    free_norm_protos(set);
    return status;
  }
  // The descriptions just read replace the zeroed placeholders. When there are none, the
  // placeholders stay and the group loop below does not run.
  if (params) {
    free(set->params);
    set->params = params;
  }
  // Text has no group count, so the loop is bounded only by the first group that fails to parse.
  int32_t groups = INT32_MAX;
  if (binary && !in.bytes(&groups, 4)) {
    free_norm_protos(set);
    return -7;
  }
  // Matching reads the y and first-moment dimensions of every prototype: a
  // file with fewer dimensions has none that can be matched.
  const bool matchable = count > kCharNormRx;
  for (int32_t g = 0; g < groups && params && matchable; ++g) {
    char text[80];
    int protos = 0;
    if (binary) {
      char field[24];
      if (!in.bytes(field, 24) || !in.bytes(&protos, 4)) {
        free_norm_protos(set);
        return -7;
      }
      // The name may fill all 24 bytes without a terminator, so a zero is put behind it.
      memcpy(text, field, 24);
      text[24] = 0;
    } else if (!in.word(text, sizeof(text)) || !in.integer(&protos)) {
      break;
    }
    int id = char_set->unichar_to_id(text);
    bool known = id >= 0 && id < set->class_count;
    // Text: a character outside the set leaves its prototypes unread, so the
    // next group fails and reading ends. Binary prototypes delimit
    // themselves: they are read and dropped.
    if (!known && !binary) continue;
    bool format_error = false;
    for (int p = 0; p < protos; ++p) {
      PROTOTYPE* proto = nullptr;
      status = read_prototype(instance, &in, count, &proto);
      if (status != ENGINE_OK) {
        free_norm_protos(set);
        return status;
      }
      // Success without a prototype means that the data did not parse; reading stops, but the
      // prototypes already appended stay in the set.
      if (!proto) {
        format_error = true;
        break;
      }
      if (!known) {
        free_prototype(proto);
        continue;
      }
      if (append_proto(&set->protos[id], proto) != ENGINE_OK) {
        free_prototype(proto);
        free_norm_protos(set);
        return ENGINE_NO_MEMORY;
      }
    }
    if (format_error) break;
    if (!binary) {
      // Takes the line end behind a text group; any other character is put back for the next
      // group.
      int c = in.get();
      if (c != '\n') in.unget(c);
    }
  }
  pack_norm_protos(set);  // unpacked, the lists still serve
  *out = set;
  return ENGINE_OK;
}

// Rebuilds the lists prototype by prototype in their old order and packs them anew, so the copy
// shares no list or packed array with the source.
int copy_norm_protos(sdk_instance* instance, const CHAR_CODE_SET* char_set, const NORM_PROTO_SET* source,
                     NORM_PROTO_SET** out) {
  *out = nullptr;
  // Lists are indexed by class id, so the character set must have as many slots as the source has
  // classes.
  if (char_set->slot_count != source->class_count) return ENGINE_NO_MEMORY;
  NORM_PROTO_SET* set = nullptr;
  int status = new_norm_proto_set(source->class_count, source->param_count, &set);
  if (status != ENGINE_OK) return status;
  memcpy(set->params, source->params, sizeof(PARAM_DESC) * source->param_count);
  for (int c = 0; c < source->class_count; ++c) {
    for (LIST list = source->protos[c]; list; list = list->next) {
      PROTOTYPE* copy = nullptr;
      status = copy_prototype(instance, static_cast<const PROTOTYPE*>(list->data), source->param_count, &copy);
      if (status == ENGINE_OK && copy && append_proto(&set->protos[c], copy) != ENGINE_OK) {
        free_prototype(copy);
        status = ENGINE_NO_MEMORY;
      }
      if (status != ENGINE_OK) {
        free_norm_protos(set);
        return status;
      }
    }
  }
  pack_norm_protos(set);
  *out = set;
  return ENGINE_OK;
}

int new_norm_proto_set(int class_count, uint16_t param_count, NORM_PROTO_SET** out) {
  NORM_PROTO_SET* set = static_cast<NORM_PROTO_SET*>(calloc(1, sizeof(NORM_PROTO_SET)));
  if (!set) return ENGINE_NO_MEMORY;
  // At least one element is requested, because calloc may return null for zero and that would be
  // taken for a lack of memory.
  set->protos = static_cast<LIST*>(calloc(static_cast<size_t>(class_count > 0 ? class_count : 1), sizeof(LIST)));
  set->params = static_cast<PARAM_DESC*>(calloc(param_count > 0 ? param_count : 1, sizeof(PARAM_DESC)));
  if (!set->protos || !set->params) {
    free_norm_protos(set);
    return ENGINE_NO_MEMORY;
  }
  // Set only after both allocations succeeded: free_norm_protos walks class_count lists, and for a
  // half-made set that count is still zero.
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
  free(set->entries);
  free(set->first_entry);
  free(set);
}

// Maps a distance to an evidence between 1 and 0 that is one half at the midpoint. With curl 2,
// twice the midpoint gives 1 / (1 + 4) = 0.2. The midpoint is a divisor and must not be zero;
// curls 2 and 3 avoid the slower powf.
float norm_evidence(const CLASSIFY_SETTINGS* settings, float distance) {
  float x = distance / settings->norm_adjust_midpoint;
  float p;
  if (settings->norm_adjust_curl == 3.0f) p = x * x * x;
  else if (settings->norm_adjust_curl == 2.0f) p = x * x;
  else p = powf(x, settings->norm_adjust_curl);
  return 1.0f / (1.0f + p);
}

namespace normmatch {

// Class 0 is measured against no prototype; any other class by the nearest of
// its prototypes, which `class_distance` finds (FLT_MAX for none).
template <typename ClassDistance>
float match_from(const CLASSIFY_SETTINGS* settings, int class_id, const float* f, ClassDistance class_distance) {
  const float distance = class_id == 0 ? no_class_distance(f) : class_distance();
  // No prototype to compare with gives the worst score, without passing FLT_MAX through the powers
  // of the curve.
  if (distance == FLT_MAX) return 1.0f;
  return 1.0f - norm_evidence(settings, distance);
}

}  // namespace normmatch

float norm_match(const CLASSIFY_SETTINGS* settings, const NORM_PROTO_SET* set, int class_id,
                 const FLOAT_FEATURE* feature) {
  const float* f = feature->params;
  return normmatch::match_from(settings, class_id, f, [&] {
    float distance = FLT_MAX;
    // A missing set or an id out of range leaves FLT_MAX, so it scores 1.0 like a class without
    // prototypes.
    if (set && class_id > 0 && class_id < set->class_count) {
      for (LIST list = set->protos[class_id]; list; list = list->next) {
        const PROTOTYPE* proto = static_cast<const PROTOTYPE*>(list->data);
        if (!proto->mean) continue;
        float dy = f[kCharNormY] - proto->mean[kCharNormY];
        float dr = f[kCharNormRx] - proto->mean[kCharNormRx];
        // Squared differences, weighted and with no square root: dy 0.1 at weight 100 and dr 0.02
        // at weight 2500 give 1 + 1 = 2.
        float d = dy * dy * normmatch::weight_of(proto, kCharNormY) +
                  dr * dr * normmatch::weight_of(proto, kCharNormRx);
        if (d < distance) distance = d;
      }
    }
    return distance;
  });
}

// Counts first, then fills, skipping prototypes without a mean just as norm_match does. Both
// arrays are dropped at the start and stored only when complete, so after a failure they are null
// together.
int pack_norm_protos(NORM_PROTO_SET* set) {
  if (!set || !set->protos || set->class_count < 0) return VK_ERR_INVALID_PARAMETER;
  free(set->entries);
  free(set->first_entry);
  set->entries = nullptr;
  set->first_entry = nullptr;
  size_t total = 0;
  for (int c = 0; c < set->class_count; ++c)
    for (LIST list = set->protos[c]; list; list = list->next)
      if (static_cast<const PROTOTYPE*>(list->data)->mean) ++total;
  // Offsets are stored as 32-bit integers, so the total must fit in one.
  if (total > INT32_MAX) return ENGINE_NO_MEMORY;
  // One offset more than there are classes: class c owns entries first[c] up to first[c + 1].
  // Classes with 0, 2, 0 and 3 prototypes give 0, 0, 2, 2, 5, and an empty class has two equal
  // offsets.
  int32_t* first = static_cast<int32_t*>(malloc(sizeof(int32_t) * (static_cast<size_t>(set->class_count) + 1)));
  NORM_PROTO_ENTRY* entries = static_cast<NORM_PROTO_ENTRY*>(malloc(sizeof(NORM_PROTO_ENTRY) * (total ? total : 1)));
  if (!first || !entries) {
    free(first);
    free(entries);
    return ENGINE_NO_MEMORY;
  }
  int32_t at = 0;
  for (int c = 0; c < set->class_count; ++c) {
    first[c] = at;
    for (LIST list = set->protos[c]; list; list = list->next) {
      const PROTOTYPE* proto = static_cast<const PROTOTYPE*>(list->data);
      if (!proto->mean) continue;
      entries[at++] = NORM_PROTO_ENTRY{proto->mean[kCharNormY], proto->mean[kCharNormRx],
                                       normmatch::weight_of(proto, kCharNormY), normmatch::weight_of(proto, kCharNormRx)};
    }
  }
  first[set->class_count] = at;
  set->entries = entries;
  set->first_entry = first;
  return ENGINE_OK;
}

// Needs a set that pack_norm_protos has packed successfully; unlike norm_match it tests neither
// the set nor its arrays for null.
float norm_match_packed(const CLASSIFY_SETTINGS* settings, const NORM_PROTO_SET* set, int class_id,
                        const FLOAT_FEATURE* feature) {
  const float* f = feature->params;
  return normmatch::match_from(settings, class_id, f, [&] {
    float distance = FLT_MAX;
    if (class_id > 0 && class_id < set->class_count) {
      const float y = f[kCharNormY], rx = f[kCharNormRx];
      const NORM_PROTO_ENTRY* end = set->entries + set->first_entry[class_id + 1];
      for (const NORM_PROTO_ENTRY* e = set->entries + set->first_entry[class_id]; e < end; ++e) {
        float dy = y - e->mean_y;
        float dr = rx - e->mean_rx;
        // Has to stay the same formula as in norm_match, or the two would score a character
        // differently.
        float d = dy * dy * e->weight_y + dr * dr * e->weight_rx;
        if (d < distance) distance = d;
      }
    }
    return distance;
  });
}
