// Learning the current document's shapes into the adapted templates, and
// the blob comparison built on the same machinery.
#include <float.h>
#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "ccstruct/chop_blob.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

constexpr float kAdaptableFactor = 1.15f;
constexpr float kProtoYShift = 0.25f;  // prototypes sit a quarter below the features' baseline

int blob_count(const CHOP_BLOB* blobs) {
  int n = 0;
  for (const CHOP_BLOB* b = blobs; b; b = b->next_blob) ++n;
  return n;
}

int outline_count(const CHOP_BLOB* blob) {
  int n = 0;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) ++n;
  return n;
}

float circular_gap(float a, float b) {
  float d = fabsf(a - b);
  return d > 0.5f ? 1.0f - d : d;
}

const char* char_text(const CHAR_CODE_SET& set, int id) {
  const char* t = id >= 0 && id < set.slot_count ? set.id_to_unichar(id) : nullptr;
  return t ? t : "";
}

bool is_letter_or_digit(const CHAR_CODE_SET& set, int id) {
  return id >= 0 && id < set.slot_count && (set.slots[id].is_alpha || set.slots[id].is_digit);
}

bool is_lower(const CHAR_CODE_SET& set, int id) { return id >= 0 && id < set.slot_count && set.slots[id].is_lower; }

}  // namespace

void set_adaption_threshold(sdk_instance* instance, float threshold) {
  const CLASSIFIER_SETTINGS& s = instance->engine->classifier;
  float v = threshold == s.good_adaption_threshold ? 0.9f : 1.0f - threshold;
  int value = static_cast<int>(v * 255.0f);
  if (value < 0) value = 0;
  if (value > 255) value = 255;
  instance->classifier.matcher->good_proto_threshold = value;
  instance->classifier.matcher->bad_feature_threshold = value;
}

int get_learning_features(sdk_instance* instance, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** picos,
                          INTEGER_FEATURE* features, int* feature_count) {
  CLASSIFY_CONTEXT* context = instance->classifier.context;
  *picos = nullptr;
  *feature_count = 0;
  context->outline_norm_mode = kBaselineNormMode;
  FLOAT_FEATURE_SET* set = nullptr;
  int status = ExtractPicoPieceFeatures(context, blob, &set);
  if (status != ENGINE_OK) return status;
  if (set->count > kMaxAdaptFeatures) {
    FreeFeatureSet(set);
    return ENGINE_OK;
  }
  *feature_count = PicoToIntFeatures(context, set, features);
  *picos = set;
  return ENGINE_OK;
}

int make_tentative_protos(sdk_instance* instance, const FLOAT_FEATURE_SET* picos, const uint8_t* bad_features,
                          int bad_count, ADAPTED_CLASS* cls, INTEGER_CLASS* int_class, uint32_t* mask,
                          int* max_proto_id) {
  const CLASSIFIER_SETTINGS& s = instance->engine->classifier;
  const float piece = static_cast<float>(s.features.pico_piece_length);
  const float max_angle = static_cast<float>(s.max_proto_angle_delta);
  for (int i = 0; i < bad_count;) {
    const float* first = picos->features[bad_features[i]]->params;  // y, direction, x
    float x0 = first[2], y0 = first[0], d0 = first[1];
    float length = piece;
    int last = i;
    for (int j = i + 1; j < bad_count; ++j) {
      const float* f = picos->features[bad_features[j]]->params;
      if (circular_gap(f[1], d0) > max_angle || fabsf(f[2] - x0) > length || fabsf(f[0] - y0) > length) break;
      length += piece;
      last = j;
    }
    int id;
    int status = AppendIntegerProto(int_class, &id);
    if (status != ENGINE_OK) return status;
    if (id < 0) {  // the class holds all it can
      *max_proto_id = -1;
      return ENGINE_OK;
    }
    TENTATIVE_PROTO* proto;
    status = new_tentative_proto(&proto);
    if (status != ENGINE_OK) return status;
    const float* end = picos->features[bad_features[last]]->params;
    proto->proto_id = static_cast<int16_t>(id);
    proto->proto.length = length;
    proto->proto.direction = d0;
    proto->proto.x = (x0 + end[2]) / 2;
    proto->proto.y = (y0 + end[0]) / 2 - kProtoYShift;
    fill_line_equation(&proto->proto);
    set_bit(mask, id);
    QuantiseProto(&proto->proto, id, int_class);
    MarkProtoInProtoPruner(&proto->proto, id, int_class);
    status = push(cls->tentative_protos, proto, &cls->tentative_protos);
    if (status != ENGINE_OK) {
      free_tentative_proto(proto);
      return status;
    }
    i = last + 1;
  }
  *max_proto_id = int_class->proto_count - 1;
  return ENGINE_OK;
}

int Classifier::init_adapted_class(sdk_instance* inst, const CHOP_BLOB* blob, int class_id, ADAPTED_CLASS* cls,
                                   ADAPTED_TEMPLATE_SET* set) {
  note_adapted_set_change(set);
  CLASSIFY_CONTEXT* context = inst->classifier.context;
  context->outline_norm_mode = kBaselineNormMode;
  FLOAT_FEATURE_SET* outlines = nullptr;
  int status = ExtractOutlineStepFeatures(context, blob, &outlines);
  if (status != ENGINE_OK) return status;
  if (outlines->count == 0 || outlines->count > kMaxAdaptFeatures) {
    FreeFeatureSet(outlines);
    return ENGINE_OK;
  }
  INTEGER_CLASS* int_class = set->templates->classes[class_id];
  TENTATIVE_CONFIG* config;
  status = new_tentative_config(outlines->count - 1, &config);
  if (status != ENGINE_OK) {
    FreeFeatureSet(outlines);
    return status;
  }
  cls->configs[0] = config;
  if (set == adapted_templates && class_id < kClassCutoffCount)
    inst->classifier.adapted_cutoffs[class_id] = inst->classifier.static_cutoffs[class_id];
  for (int i = 0; i < outlines->count && status == ENGINE_OK; ++i) {
    const float* f = outlines->features[i]->params;  // x, y, length, direction
    int id;
    status = AppendIntegerProto(int_class, &id);
    if (status != ENGINE_OK) break;
    if (id < 0) break;
    TENTATIVE_PROTO* proto;
    status = new_tentative_proto(&proto);
    if (status != ENGINE_OK) break;
    proto->proto_id = static_cast<int16_t>(id);
    proto->proto.x = f[0];
    proto->proto.y = f[1] - kProtoYShift;
    proto->proto.length = f[2];
    proto->proto.direction = f[3];
    fill_line_equation(&proto->proto);
    set_bit(config->protos, id);
    QuantiseProto(&proto->proto, id, int_class);
    MarkProtoInProtoPruner(&proto->proto, id, int_class);
    status = push(cls->tentative_protos, proto, &cls->tentative_protos);
    if (status != ENGINE_OK) free_tentative_proto(proto);
  }
  FreeFeatureSet(outlines);
  if (status != ENGINE_OK) return status;
  if (AppendIntegerConfig(int_class) >= 0 && all_protos_on) SetConfigOfProtos(all_protos_on, 0, int_class);
  if (adapted_class_is_empty(cls)) set->initialised_empty_count++;
  return ENGINE_OK;
}

int Classifier::make_tentative_config(sdk_instance* inst, ADAPTED_TEMPLATE_SET* set, int class_id, int feature_count,
                                      const INTEGER_FEATURE* features, const FLOAT_FEATURE_SET* picos,
                                      int* config_id) {
  note_adapted_set_change(set);
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  INTEGER_CLASS* int_class = set->templates->classes[class_id];
  ADAPTED_CLASS* cls = set->classes[class_id];
  *config_id = -1;
  if (int_class->config_count >= MAX_NUM_CONFIGS) {
    state.failed_adaptations++;
    return ENGINE_OK;
  }
  int16_t good[MAX_NUM_PROTOS];
  uint8_t bad[kMaxIntFeatures];
  memset(tentative_proto_mask, 0, kProtoMaskWords * sizeof(uint32_t));
  uint16_t length = static_cast<uint16_t>(feature_count);
  int16_t count = static_cast<int16_t>(feature_count);
  int good_count = ListGoodProtos(state.matcher, int_class, all_protos_on, all_configs_off, length, count, features, good);
  for (int i = 0; i < good_count; ++i) set_bit(tentative_proto_mask, good[i]);
  int bad_count = ListBadFeatures(state.matcher, int_class, tentative_proto_mask, all_configs_on, length, count,
                                  features, bad);
  int max_proto_id;
  int status = make_tentative_protos(inst, picos, bad, bad_count, cls, int_class, tentative_proto_mask, &max_proto_id);
  if (status != ENGINE_OK) return status;
  if (max_proto_id < 0) {
    state.failed_adaptations++;
    return ENGINE_OK;
  }
  TENTATIVE_CONFIG* config;
  status = new_tentative_config(max_proto_id, &config);
  if (status != ENGINE_OK) return status;
  int index = AppendIntegerConfig(int_class);
  if (index < 0) {
    free_tentative_config(config);
    state.failed_adaptations++;
    return ENGINE_OK;
  }
  SetConfigOfProtos(tentative_proto_mask, index, int_class);
  memcpy(config->protos, tentative_proto_mask, config->proto_words * sizeof(uint32_t));
  cls->configs[index] = config;
  *config_id = index;
  return ENGINE_OK;
}

int Classifier::ambiguities_of(sdk_instance* inst, const CHOP_BLOB* blob, int class_id, int32_t** out) {
  *out = nullptr;
  MATCH_RESULTS* results = static_cast<MATCH_RESULTS*>(malloc(sizeof(MATCH_RESULTS)));
  if (!results) return ENGINE_NO_MEMORY;
  init_match_results(results, class_limit());
  int features;
  int status = match_static_templates(inst, blob, results, &features);
  if (status == ENGINE_OK) {
    drop_poor_matches(inst, results);
    sort_matches(inst, results);
    int n = results->match_count;
    bool single_other = n == 1 && results->classes[0] != class_id;
    int listed = n > 1 ? n : (single_other ? 1 : 0);
    // Permanent configurations are template blocks, freed with the class.
    int32_t* list = static_cast<int32_t*>(template_block(sizeof(int32_t) * static_cast<size_t>(listed + 1)));
    if (!list) {
      status = ENGINE_NO_MEMORY;
    } else {
      for (int i = 0; i < listed; ++i) list[i] = results->classes[i];
      list[listed] = -1;
      *out = list;
    }
  }
  free(results);
  return status;
}

int Classifier::make_config_permanent(sdk_instance* inst, ADAPTED_TEMPLATE_SET* set, int class_id, int config,
                                      const CHOP_BLOB* blob) {
  // Its prototypes are marked in the class pruner from here.
  const int made = MakeClassPrunerTables(set->templates);
  if (made != ENGINE_OK) return made;
  note_adapted_set_change(set);
  ADAPTED_CLASS* cls = set->classes[class_id];
  TENTATIVE_CONFIG* tentative = static_cast<TENTATIVE_CONFIG*>(cls->configs[config]);
  if (cls->permanent_config_count == 0) set->permanent_class_count++;
  set_bit(cls->permanent_configs, config);
  cls->permanent_config_count++;
  TEMP_PROTO_KEY key = {set, class_id, config};
  cls->tentative_protos = delete_d(nullptr, cls->tentative_protos, &key, promote_temp_proto);
  free_tentative_config(tentative);
  cls->configs[config] = nullptr;
  int32_t* ambiguities = nullptr;
  int status = ambiguities_of(inst, blob, class_id, &ambiguities);
  if (status != ENGINE_OK) return status;
  cls->configs[config] = ambiguities;
  return ENGINE_OK;
}

int Classifier::adapt_to_char(sdk_instance* inst, const CHOP_BLOB* blob, int class_id, float threshold) {
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  ADAPTED_TEMPLATE_SET* set = adapted_templates;
  if (!set || class_id < 0 || class_id >= MAX_NUM_CLASSES || !set->classes[class_id] || !set->templates ||
      class_id >= set->templates->class_count || !set->templates->classes[class_id])
    return ENGINE_OK;
  ADAPTED_CLASS* cls = set->classes[class_id];
  note_adapted_set_change(set);  // a tentative configuration's sightings count too
  if (adapted_class_is_empty(cls)) return init_adapted_class(inst, blob, class_id, cls, set);
  FLOAT_FEATURE_SET* picos;
  INTEGER_FEATURE features[kMaxIntFeatures];
  int count;
  int status = get_learning_features(inst, blob, &picos, features, &count);
  if (status != ENGINE_OK) return status;
  if (!picos || count <= 0) {
    if (picos) FreeFeatureSet(picos);
    return ENGINE_OK;
  }
  INTEGER_CLASS* int_class = set->templates->classes[class_id];
  ClearNormWeight(state.matcher);
  INT_RESULT match;
  MatchClass(state.matcher, int_class, all_protos_on, all_configs_on, static_cast<uint16_t>(count),
             static_cast<int16_t>(count), features, 0, &match);
  set_adaption_threshold(inst, threshold);
  if (match.rating <= threshold) {
    int config = match.config;
    if (config < MAX_NUM_CONFIGS && !config_is_permanent(cls, config) && cls->configs[config]) {
      TENTATIVE_CONFIG* tentative = static_cast<TENTATIVE_CONFIG*>(cls->configs[config]);
      tentative->times_seen++;
      if (tentative->times_seen >= s.times_seen_for_permanent)
        status = make_config_permanent(inst, set, class_id, config, blob);
    }
  } else {
    int config;
    status = make_tentative_config(inst, set, class_id, count, features, picos, &config);
    if (status == ENGINE_OK && config >= 0 &&
        static_cast<TENTATIVE_CONFIG*>(cls->configs[config])->times_seen >= s.times_seen_for_permanent)
      status = make_config_permanent(inst, set, class_id, config, blob);
  }
  FreeFeatureSet(picos);
  return status;
}

float Classifier::best_rating_for(sdk_instance* inst, const CHOP_BLOB* blob, int class_id) {
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  if (class_id < 0 || class_id >= MAX_NUM_CLASSES) return 1.0f;
  float static_rating = 1.0f, adapted_rating = 1.0f;
  state.cache_valid = false;  // features of this blob
  int32_t blob_length;
  const INTEGER_FEATURE* features;
  int count;
  if (static_templates && class_id < static_templates->class_count && static_templates->classes[class_id]) {
    if (get_char_norm_features(inst, this, blob, &features, &count, &blob_length, state.norm_array) == ENGINE_OK &&
        count > 0) {
      RestoreNormWeight(state.matcher);
      INT_RESULT match;
      MatchClass(state.matcher, static_templates->classes[class_id], all_protos_on, all_configs_on,
                 static_cast<uint16_t>(blob_length), static_cast<int16_t>(count), features, state.norm_array[class_id],
                 &match);
      static_rating = match.rating;
    }
  }
  const ADAPTED_TEMPLATE_SET* set = adapted_templates;
  if (set && set->classes[class_id] && set->templates && class_id < set->templates->class_count &&
      set->templates->classes[class_id]) {
    if (get_adapted_features(inst, blob, &features, &count, &blob_length) == ENGINE_OK && count > 0) {
      ClearNormWeight(state.matcher);
      INT_RESULT match;
      MatchClass(state.matcher, set->templates->classes[class_id], set->classes[class_id]->permanent_protos,
                 set->classes[class_id]->permanent_configs, static_cast<uint16_t>(blob_length),
                 static_cast<int16_t>(count), features, 0, &match);
      adapted_rating = match.rating;
    }
  }
  return static_rating < adapted_rating ? static_rating : adapted_rating;
}

int Classifier::adaption_thresholds(sdk_instance* inst, const CHOP_BLOB* blobs, const WORD_CHOICE& best,
                                    const WORD_CHOICE& raw, float* thresholds) {
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  int n = best.length();
  if (s.use_stopper_adaption_rules && dict.CurrentBestChoiceIs(best)) {
    int status = dict.classifier_error_thresholds(inst, thresholds, n, s.min_adaption_threshold,
                                                  s.good_adaption_threshold, s.adaption_threshold_margin);
    if (status == ENGINE_OK) return ENGINE_OK;
  }
  const CHAR_CODE_SET& set = classes();
  const CHOP_BLOB* blob = blobs;
  for (int i = 0; i < n; ++i, blob = blob ? blob->next_blob : nullptr) {
    int id = best.unichar_ids[i];
    bool same = i < raw.length() && strcmp(char_text(set, id), char_text(set, raw.unichar_ids[i])) == 0;
    if (same || !blob) {
      thresholds[i] = s.good_adaption_threshold;
      continue;
    }
    float t = (1.0f - s.adaption_threshold_margin) * best_rating_for(inst, blob, id);
    if (t > s.good_adaption_threshold) t = s.good_adaption_threshold;
    if (t < s.min_adaption_threshold) t = s.min_adaption_threshold;
    thresholds[i] = t;
  }
  return ENGINE_OK;
}

int Classifier::word_is_adaptable(sdk_instance* inst, const CHOP_BLOB* blobs, const WORD_CHOICE& best,
                                  const WORD_CHOICE& raw, bool* adaptable) {
  if (!adaptable) return VK_ERR_INVALID_PARAMETER;
  *adaptable = false;
  if (!inst || !inst->engine) return VK_ERR_INVALID_PARAMETER;
  int n = best.length();
  if (n == 0 || !blobs || n > kMaxAdaptableWordLength || n != blob_count(blobs)) return ENGINE_OK;
  int32_t code = 0;
  if (inst->engine->classifier.use_stopper_adaption_rules) {
    const GenericVector<STOPPER_CHOICE*>& choices = dict.best_choices();
    if (choices.empty() || choices[0]->adjust_factor > kAdaptableFactor || !dict.alternatives_worse_than(kAdaptableFactor) ||
        !dict.CurrentBestChoiceIs(best))
      return ENGINE_OK;
    int status = dict.valid_word(best, true, &code);
    if (status < 0) return status;
    *adaptable = true;
    return ENGINE_OK;
  }
  if (n != raw.length()) return ENGINE_OK;
  int status = dict.valid_word(best, true, &code);
  if (status < 0) return status;
  *adaptable = code != 0 && dict.case_ok(best, classes());
  return ENGINE_OK;
}

// The dictionary may take a lower-case letter over a clearly better one of the
// shape's own ("temper" over a raw "tempor"): learning it would teach one
// letter's shape as another's, and the page's later words would follow.
bool Classifier::dictionary_overrode_shape(sdk_instance* inst, const CHOP_BLOB* blob, const WORD_CHOICE& best,
                                           const WORD_CHOICE& raw, int index) {
  // Letters pair by place only when both words cut the same blobs.
  if (raw.length() != best.length() || index >= raw.length()) return false;
  const CHAR_CODE_SET& set = classes();
  int chosen = best.unichar_ids[index], read = raw.unichar_ids[index];
  if (chosen == read || !is_lower(set, chosen) || !is_lower(set, read) ||
      strcmp(char_text(set, chosen), char_text(set, read)) == 0)
    return false;
  return best_rating_for(inst, blob, chosen) >
         best_rating_for(inst, blob, read) + inst->engine->classifier.good_adaption_threshold;
}

int Classifier::AdaptToWord(sdk_instance* inst, CHOP_BLOB* blobs, const TEXT_ROW* /*row*/, const WORD_CHOICE& best,
                            const WORD_CHOICE& raw, const char* flags) {
  if (!inst || !inst->engine) return VK_ERR_INVALID_PARAMETER;
  if (!all_protos_on || !inst->classifier.matcher) return VK_ERR_INVALID_PARAMETER;
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  int n = best.length();
  if (n > kMaxAdaptableWordLength || !state.learning) return ENGINE_OK;
  if (!adapted_templates) {
    int status = start_adapted_templates(inst);
    if (status != ENGINE_OK) return status;
  }
  state.counters.words_adapted++;
  float thresholds[kMaxAdaptableWordLength];
  int status = adaption_thresholds(inst, blobs, best, raw, thresholds);
  if (status != ENGINE_OK) return status;
  const CHAR_CODE_SET& set = classes();
  size_t flag_count = flags ? strlen(flags) : 0;
  CHOP_BLOB* blob = blobs;
  for (int i = 0; i < n && blob; ++i, blob = blob->next_blob) {
    state.cache_valid = false;
    if (flags && (static_cast<size_t>(i) >= flag_count || flags[i] != '1')) continue;
    int id = best.unichar_ids[i];
    const char* text = char_text(set, id);
    if (dictionary_overrode_shape(inst, blob, best, raw, i)) continue;
    bool last_blob = !blob->next_blob;
    int next_id = i + 1 < n ? best.unichar_ids[i + 1] : -1;
    bool i_like = strcmp(text, "i") == 0 ||
                  (s.relaxed_i_adaptation && strcmp(text, "I") == 0 && (last_blob || is_lower(set, next_id)));
    if (i_like) {
      bool learn = i > 0 && is_letter_or_digit(set, best.unichar_ids[i - 1]) &&
                   (s.relaxed_i_adaptation || outline_count(blob) == 2);
      if (!learn) continue;
    }
    state.counters.chars_adapted++;
    if (id >= 0 && id < MAX_NUM_CLASSES) {
      status = adapt_to_char(inst, blob, id, thresholds[i]);
      if (status != ENGINE_OK) return status;
    }
  }
  return ENGINE_OK;
}

int Classifier::compare_blobs(sdk_instance* inst, const CHOP_BLOB* blob1, const TEXT_ROW* /*row1*/,
                              const CHOP_BLOB* blob2, const TEXT_ROW* /*row2*/, float* score) {
  if (!inst || !inst->engine || !blob1 || !blob2 || !score) return VK_ERR_INVALID_PARAMETER;
  int status = ensure_classifier_instance(inst);
  if (status != ENGINE_OK) return status;
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  uint32_t* protos = static_cast<uint32_t*>(malloc(kProtoMaskWords * sizeof(uint32_t)));
  uint32_t* configs = static_cast<uint32_t*>(malloc(kConfigMaskWords * sizeof(uint32_t)));
  ADAPTED_TEMPLATE_SET* set = nullptr;
  ADAPTED_CLASS* cls = nullptr;
  FLOAT_FEATURE_SET* picos = nullptr;
  INTEGER_FEATURE features[kMaxIntFeatures];
  int count = 0;
  float result = FLT_MAX;
  if (!protos || !configs) status = ENGINE_NO_MEMORY;
  if (status == ENGINE_OK) {
    memset(protos, 0xFF, kProtoMaskWords * sizeof(uint32_t));
    memset(configs, 0xFF, kConfigMaskWords * sizeof(uint32_t));
    status = new_adapted_set(inst, 0, &set);
  }
  if (status == ENGINE_OK) status = new_adapted_class(inst, &cls);
  if (status == ENGINE_OK) {
    status = add_adapted_class(inst, set, cls, 0);
    if (status != ENGINE_OK) free_adapted_class(inst, cls);
  }
  if (status == ENGINE_OK) status = init_adapted_class(inst, blob1, 0, cls, set);
  if (status == ENGINE_OK) status = get_learning_features(inst, blob2, &picos, features, &count);
  if (status == ENGINE_OK && count > 0) {
    ClearNormWeight(state.matcher);
    INT_RESULT match;
    MatchClass(state.matcher, set->templates->classes[0], protos, configs, static_cast<uint16_t>(count),
               static_cast<int16_t>(count), features, 0, &match);
    float rating = match.rating < 0 ? FLT_MAX : match.rating;
    result = rating == FLT_MAX ? FLT_MAX : count * rating;
  }
  if (picos) FreeFeatureSet(picos);
  if (set) free_adapted_set(inst, set);
  free(protos);
  free(configs);
  if (status != ENGINE_OK) return status;
  *score = result;
  return ENGINE_OK;
}
