// Classification of one blob against the adapted and the static templates.
#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "ccstruct/chop_blob.h"
#include "ccstruct/text_block.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "classify/template_match_cache.h"
#include "dict/choice_access.h"
#include "Engine/sdk_instance.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace {

// The blanks between entries matter because the lists are searched with strstr: a text such as
// "12" is not found among the digits, though both of its characters are.
const char kPunctuationList[] = ". , ; : / ` ~ ' - = \\ | \" ! _ ^";
const char kDigitList[] = "0 1 2 3 4 5 6 7 8 9";
const char kNumericLetters[] = "i v x I V X";

bool is_fragment(const CHAR_CODE_SET& set, int id) { return id >= 0 && id < set.slot_count && set.slots[id].fragment; }

// Answers an empty string, not null, for an unknown id, so callers can hand the result straight to
// strstr and strcmp.
const char* text_of(const CHAR_CODE_SET& set, int id) {
  const char* t = id >= 0 && id < set.slot_count ? set.id_to_unichar(id) : nullptr;
  return t ? t : "";
}

// Lengths above 65535 wrap: 65537 becomes 1.
uint16_t low_16(int32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

// The miss penalty on a class's match, then its rating recorded (and shared
// with the classes it is ambiguous with, when so set).
void record_class_match(const Classifier* classifier, const sdk_instance* inst, PRUNER_RESULT& entry,
                        MATCH_RESULTS* results) {
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  const UnicharAmbigs* ambigs = classifier->current_ambigs ? classifier->current_ambigs : &classifier->ambigs;
  const int c = entry.class_id;
  // Lower ratings are better, so missed features raise the value: 0.20 with 3 unmatched features
  // at a scale of 0.01 becomes 0.23. The cap at 1.0 equals the unmatched value, which record_match
  // does not take as an improvement.
  float rating = entry.match.rating + static_cast<float>(entry.match.unmatched_features * s.class_miss_scale);
  if (rating > 1.0f) rating = 1.0f;
  entry.match.rating = rating;
  classifier->record_match(inst, results, c, entry.match.config, rating);
  if (s.share_ratings_with_ambiguous_classes && c < ambigs->ambiguity_lists.size() && ambigs->ambiguity_lists[c]) {
    const AmbigSpec_LIST* list = ambigs->ambiguity_lists[c];
    // The list is circular, so the walk ends at `last` and not at a null link.
    for (SLINK* e = list->first(); e; e = e == list->last ? nullptr : e->next) {
      const AmbigSpec* ambig = static_cast<const AmbigSpec*>(e);
      int other = ambig->correct_id;
      // Only one-to-one entries name a class this blob could be.
      if (ambig->wrong_count != 1 || other < 0 || other >= results->class_limit) continue;
      // A rating below 1.0 means the class is already in the match list, so only its rating may
      // drop and its own configuration stays. A class not yet matched goes through record_match,
      // which lists it with this match's configuration.
      if (results->ratings[other] < 1.0f) {
        if (rating < results->ratings[other]) results->ratings[other] = rating;
      } else {
        classifier->record_match(inst, results, other, entry.match.config, rating);
      }
    }
  }
}

// Matches each class of the pruner's list and records its rating; a class's
// match comes from `kept` when known there (or, for a static class, its raw
// match, which other summaries of the same features share), and goes into
// it when made.
void match_listed_classes(const Classifier* classifier, sdk_instance* inst, const INTEGER_TEMPLATES* templates,
                          int pruned, int feature_count, const INTEGER_FEATURE* features, const uint8_t* norm_array,
                          ADAPTED_CLASS* const* adapted_classes, TEMPLATE_MATCH* kept, MATCH_RESULTS* results) {
  INT_MATCHER* matcher = inst->classifier.matcher;
  // The features read once for every class the blob is matched against.
  MATCH_FEATURES* ready = &matcher->blob_features;
  // The features are prepared at the first class that needs a real match, so a blob answered
  // wholly from kept matches skips the work. `looked` limits this to one attempt even when it
  // fails.
  bool looked = false, prepared = false;
  for (int i = 0; i < pruned; ++i) {
    PRUNER_RESULT& entry = results->pruner[i];
    int c = entry.class_id;
    const INTEGER_CLASS* cls = c >= 0 && c < templates->class_count ? templates->classes[c] : nullptr;
    if (!cls) continue;
    const uint32_t* proto_mask = classifier->all_protos_on;
    const uint32_t* config_mask = classifier->all_configs_on;
    if (adapted_classes) {
      // With the permanent masks, tentative prototypes and configurations have no part in the
      // match.
      if (!adapted_classes[c]) continue;
      proto_mask = adapted_classes[c]->permanent_protos;
      config_mask = adapted_classes[c]->permanent_configs;
    }
    // The cheapest source is tried first: a finished match, then a raw match that only has to be
    // rated with this blob's length and normalisation, then a full match.
    if (!known_class_match(kept, i, &entry.match)) {
      const uint8_t norm = norm_array ? norm_array[c] : 0;
      RAW_MATCH raw;
      if (known_raw_match(kept, c, cls, proto_mask, config_mask, &raw)) {
        RateRawMatch(matcher, raw, low_16(results->blob_length), norm, &entry.match);
        ++inst->classifier.counters.raw_matches_reused;
      } else {
        if (!looked) {
          prepared = PrepareMatchFeatures(static_cast<int16_t>(feature_count), features, ready);
          looked = true;
        }
        // Only a match on prepared features yields a raw result to keep. When preparation fails,
        // MatchClass works from the plain features and just the rated match is kept.
        if (prepared) {
          MatchPreparedClassRaw(matcher, cls, proto_mask, config_mask, ready, &raw);
          keep_raw_match(inst, kept, c, cls, proto_mask, config_mask, raw);
          RateRawMatch(matcher, raw, low_16(results->blob_length), norm, &entry.match);
        } else {
          MatchClass(matcher, cls, proto_mask, config_mask, low_16(results->blob_length),
                     static_cast<int16_t>(feature_count), features, norm, &entry.match);
        }
      }
      // Done ahead of record_class_match, which adds the miss penalty to entry.match in place.
      // Kept after it, a reused match would be penalised a second time.
      keep_class_match(kept, i, entry.match);
    }
    record_class_match(classifier, inst, entry, results);
  }
}

// The pruner's list of the features: kept from an earlier match of the same
// features, or made now (and kept).
int prune_or_reuse(const Classifier* classifier, sdk_instance* inst, const INTEGER_TEMPLATES* templates, int count,
                   const INTEGER_FEATURE* features, const uint8_t* norm_array, const int16_t* cutoffs,
                   TEMPLATE_MATCH* kept, MATCH_RESULTS* results, int64_t* reused) {
  // A negative count means that no list is kept, while 0 is a kept answer saying that no class
  // passed, so the pruner need not run again.
  int pruned = kept_match_pruned(kept);
  if (pruned >= 0) {
    // A kept empty list has no storage behind it.
    if (pruned > 0)
      memcpy(results->pruner, kept_match_list(kept), sizeof(PRUNER_RESULT) * static_cast<size_t>(pruned));
    ++*reused;
    return pruned;
  }
  pruned = PruneClasses(classifier, inst->classifier.matcher, templates, static_cast<int16_t>(count), features,
                        norm_array, reinterpret_cast<const uint16_t*>(cutoffs), results->pruner);
  // Later matches are kept by their position in this list, so it has to be reused in the same
  // order.
  keep_pruner_list(inst, kept, results->pruner, pruned);
  return pruned;
}

}  // namespace

// Compares class ids through the ratings passed as context, giving ascending order with the best
// match first. Equal ratings answer 0, and their order among themselves is then not fixed.
int compare_class_ratings(void* context, const void* a, const void* b) {
  const float* ratings = static_cast<const float*>(context);
  float ra = ratings[*static_cast<const int32_t*>(a)];
  float rb = ratings[*static_cast<const int32_t*>(b)];
  return rb > ra ? -1 : (ra > rb ? 1 : 0);
}

void init_match_results(MATCH_RESULTS* r, int class_limit) {
  // A limit out of range falls back to the full size of the arrays.
  if (class_limit < 0 || class_limit > MAX_NUM_CLASSES) class_limit = MAX_NUM_CLASSES;
  // Only the ids a match can name are set up: the full arrays are some
  // 70 KB, written for every blob.
  r->class_limit = class_limit;
  r->blob_length = 2147483647;
  r->match_count = 0;
  r->has_non_fragment = false;
  const size_t n = static_cast<size_t>(class_limit);
  memset(r->classes, 0, sizeof(r->classes[0]) * n);
  // Exactly 1.0 marks a class as not yet matched; record_match relies on it to list a class only
  // once.
  for (size_t i = 0; i < n; ++i) r->ratings[i] = 1.0f;
  memset(r->configs, 0, sizeof(r->configs[0]) * n);
  r->best_rating = 1.0f;
  r->best_class = 0;
  r->best_config = 0;
}

// Makes only what is absent, so it can be called again: a context made before the matcher failed
// is found and used the next time. AdaptiveClassifier refuses to run until both exist.
int ensure_classifier_instance(sdk_instance* instance) {
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  const CLASSIFY_SETTINGS* settings = &instance->engine->classifier.features;
  if (!state.context) {
    state.context = new (std::nothrow) CLASSIFY_CONTEXT;
    if (!state.context) return ENGINE_NO_MEMORY;
    init_classify_context(state.context, settings, &instance->random);
  }
  if (!state.matcher && new_int_matcher(settings, &state.matcher) != ENGINE_OK) return ENGINE_NO_MEMORY;
  return ENGINE_OK;
}

int get_int_features(sdk_instance* instance, const CHOP_BLOB* blob) {
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  // The cache does not know which blob it holds. Whoever moves on to another blob must clear
  // cache_valid first, as match_blob does, or the former blob's features are returned.
  if (!state.cache_valid) {
    memset(&state.summary, 0, sizeof(state.summary));
    // A failed extraction is remembered as well, so the static match does not repeat an attempt
    // that failed for the adapted one.
    state.extraction_ok = ExtractIntFeat(&state.context->intfx, blob, state.baseline_features,
                                         state.normalised_features, &state.summary) == 1;
    state.cache_valid = true;
  }
  return state.extraction_ok ? 1 : 0;
}

int get_adapted_features(sdk_instance* instance, const CHOP_BLOB* blob, const INTEGER_FEATURE** features,
                         int* feature_count, int32_t* blob_length) {
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  *features = nullptr;
  *feature_count = 0;
  // A failed extraction on this path still answers ENGINE_OK, with a count of 0, so callers must
  // test the count as well as the status.
  if (instance->engine->classifier.use_int_features_for_adapted) {
    int ok = get_int_features(instance, blob);
    *blob_length = state.summary.baseline_count;
    if (ok) {
      *features = state.baseline_features;
      *feature_count = state.summary.baseline_count;
    }
    return ENGINE_OK;
  }
  state.context->outline_norm_mode = kBaselineNormMode;
  FLOAT_FEATURE_SET* picos = nullptr;
  int status = ExtractPicoPieceFeatures(state.context, blob, &picos);
  if (status != ENGINE_OK) return status;
  *blob_length = picos->count;
  // A blob with too many features reports its length but none of the features. The adapted match
  // then finds nothing, and match_blob turns to the static templates.
  if (picos->count <= kMaxAdaptFeatures) {
    *feature_count = PicoToIntFeatures(state.context, picos, state.pico_features);
    *features = state.pico_features;
  }
  // The result points into the instance's own array, not into this set, so it outlives the free,
  // though only until the next blob is converted.
  FreeFeatureSet(picos);
  return ENGINE_OK;
}

namespace {

// The character-normalised features alone; 1 when there are any.
int char_norm_int_features(sdk_instance* instance, const CHOP_BLOB* blob, const INTEGER_FEATURE** features,
                           int* feature_count, int32_t* blob_length) {
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  *features = nullptr;
  *feature_count = 0;
  // The length reported is the count of baseline features even though the normalised ones are
  // returned, so ratings scale by the same measure as with the adapted integer features.
  int ok = get_int_features(instance, blob);
  *blob_length = state.summary.baseline_count;
  if (!ok) return 0;
  *features = state.normalised_features;
  *feature_count = state.summary.normalised_count;
  return 1;
}

// The normalisation array of every template class, from the summary of the
// blob whose features were taken last.
int fill_char_norm_array(sdk_instance* instance, const Classifier* classifier, uint8_t* norm_array) {
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  FLOAT_FEATURE* norm = nullptr;
  int status = NewFeature(state.context->defs.types[CHAR_NORM_FEATURE_TYPE], &norm);
  if (status != ENGINE_OK) return status;
  // Baseline-normalised units: x-height 128, so 0.5 / 128 per unit.
  norm->params[kCharNormY] = (state.summary.mean_y - 64) / 256.0f;
  // The length is divided by 2560 in all, so 1280 becomes 0.5. The two moments are divided by 256
  // only.
  norm->params[kCharNormLength] = state.summary.length / 256.0f / 10.0f;
  norm->params[kCharNormRx] = state.summary.first_moment / 256.0f;
  norm->params[kCharNormRy] = state.summary.second_moment / 256.0f;
  const INTEGER_TEMPLATES* templates = classifier->static_templates;
  // Without static templates the array is left as it was; there is then no class to read it for.
  if (templates) {
    if (classifier->norm_protos)
      FillNormArray(state.context, classifier->norm_protos, norm, templates, norm_array);
    else
      ZeroNormArray(templates, norm_array);
  }
  free_if_set(norm);
  return ENGINE_OK;
}

}  // namespace

int get_char_norm_features(sdk_instance* instance, const Classifier* classifier, const CHOP_BLOB* blob,
                           const INTEGER_FEATURE** features, int* feature_count, int32_t* blob_length,
                           uint8_t* norm_array) {
  // A blob without features is no error: the status is ENGINE_OK, the count 0 and the array
  // unwritten, so the count must be tested before the array is used.
  if (!char_norm_int_features(instance, blob, features, feature_count, blob_length)) return ENGINE_OK;
  int status = fill_char_norm_array(instance, classifier, norm_array);
  if (status != ENGINE_OK) {
    *features = nullptr;
    *feature_count = 0;
  }
  return status;
}

bool is_large_speckle(const sdk_instance* instance, const CHOP_BLOB* blob, const TEXT_ROW* /*row*/) {
  // The row is baseline-normalised: its x-height is 128.
  float limit = 128.0f * instance->engine->classifier.speckle_size_fraction;
  TPOINT top_left, bottom_right;
  // Both sides must be strictly below the limit. At a fraction of 0.25 the limit is 32: a box of
  // 10 by 20 passes, while 10 by 40 or 32 by 32 does not.
  blob_bounding_box(blob, &top_left, &bottom_right);
  float width = static_cast<float>(bottom_right.x - top_left.x);
  float height = static_cast<float>(top_left.y - bottom_right.y);
  if (height < 0) height = -height;
  return width < limit && height < limit;
}

int add_speckle_choice(const sdk_instance* instance, BLOB_CHOICE_LIST* choices) {
  const CLASSIFIER_SETTINGS& s = instance->engine->classifier;
  // The new choice is placed relative to the first one, which is the best because the matches were
  // sorted. With a penalty of 10, a first rating of 12 gives 22 at the same certainty. An empty
  // list takes the fixed settings instead.
  const BLOB_CHOICE* first = choices->first_choice();
  BLOB_CHOICE choice;
  if (!first) {
    choice = BLOB_CHOICE(0, 255, 0, 0, 0, s.speckle_rating_penalty + s.speckle_certainty, s.speckle_certainty, 0);
  } else {
    choice = BLOB_CHOICE(0, 255, first->script_id, first->value_a, first->value_b,
                         first->rating + s.speckle_rating_penalty, first->certainty, first->value_c);
  }
  return append_blob_choice(choices, choice);
}

int classify_blob_hook(Classifier* classifier, sdk_instance* instance, CHOP_BLOB* blob, const TEXT_ROW* row,
                       BLOB_CHOICE_LIST* choices) {
  if (!classifier) return VK_ERR_INVALID_PARAMETER;
  return classifier->AdaptiveClassifier(instance, blob, row, choices);
}

// A match can name a class of the character set or of either template set, so the largest of the
// three counts decides. Results beyond this limit are not initialised and must not be read.
int Classifier::class_limit() const {
  int limit = classes().slot_count;
  if (static_templates && static_templates->class_count > limit) limit = static_templates->class_count;
  if (adapted_templates && adapted_templates->templates && adapted_templates->templates->class_count > limit)
    limit = adapted_templates->templates->class_count;
  return limit > MAX_NUM_CLASSES ? MAX_NUM_CLASSES : limit;
}

// Learning is switched on the instance, while the reject offset is set in the classifier's own
// dictionary.
void Classifier::prepare_pass1(sdk_instance* inst) {
  if (!inst) return;
  inst->classifier.learning = learning_allowed;
  dict.set_reject_offset(0.0f);
}

// Learning stops for this pass, and the instance's reject offset replaces the zero set for the
// first one.
void Classifier::prepare_pass2(sdk_instance* inst) {
  if (!inst) return;
  inst->classifier.learning = false;
  dict.set_reject_offset(static_cast<float>(inst->dict.pass2_reject_offset));
}

// Runs one blob through matching, dropping, sorting, thinning and conversion. The order matters:
// thinning keeps the first of each kind, so it needs sorted matches, and conversion takes them
// from the front.
int Classifier::AdaptiveClassifier(sdk_instance* inst, CHOP_BLOB* blob, const TEXT_ROW* row,
                                   BLOB_CHOICE_LIST* choices) {
  if (!inst || !inst->engine || !blob || !choices) return VK_ERR_INVALID_PARAMETER;
  // Not set up: no masks and no per-instance matcher to work with.
  if (!all_protos_on || !inst->classifier.matcher || !inst->classifier.context) return VK_ERR_INVALID_PARAMETER;
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  // One results record per instance: allocating its 200 KB for every blob
  // costs more than many a match.
  if (!state.match_results) state.match_results = static_cast<MATCH_RESULTS*>(malloc(sizeof(MATCH_RESULTS)));
  MATCH_RESULTS* results = state.match_results;
  if (!results) return ENGINE_NO_MEMORY;
  int status = ENGINE_OK;
  // A negative setting turns the reset off. With a setting of 3, the blob that arrives after the
  // third failed adaptation is matched against a freshly started set.
  if (s.failed_adaptations_before_reset >= 0 && state.failed_adaptations >= s.failed_adaptations_before_reset) {
    state.failed_adaptations = 0;
    status = start_adapted_templates(inst);
  } else if (!adapted_templates) {
    status = start_adapted_templates(inst);
  }
  if (status == ENGINE_OK) {
    // The limit is taken after any new set has been started, because it depends on that set's
    // class count.
    init_match_results(results, class_limit());
    status = match_blob(inst, blob, results);
  }
  if (status == ENGINE_OK) {
    drop_poor_matches(inst, results);
    sort_matches(inst, results);
    thin_punctuation_and_digits(results);
    status = matches_to_choices(inst, results, choices);
  }
  if (status != ENGINE_OK) return status;
  if (is_large_speckle(inst, blob, row)) {
    status = add_speckle_choice(inst, choices);
    if (status != ENGINE_OK) return status;
  }
  state.counters.classes_output += choices->length();
  if (choices->is_empty()) return append_blob_choice(choices, BLOB_CHOICE(0, 255, 0, 0, 0, 50.0f, -20.0f, 0));
  return ENGINE_OK;
}

int Classifier::match_blob(sdk_instance* inst, const CHOP_BLOB* blob, MATCH_RESULTS* results) {
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  inst->classifier.counters.blobs_classified++;
  // Drops the last blob's features. The adapted, static and ambiguity matches that follow then
  // share a single extraction.
  inst->classifier.cache_valid = false;
  int status = ENGINE_OK;
  int features = 0;
  // With too few permanent classes the adapted set is passed over entirely.
  if (!adapted_templates || adapted_templates->permanent_class_count < s.min_permanent_classes) {
    status = match_static_templates(inst, blob, results, &features);
  } else {
    const int32_t* ambiguities = nullptr;
    status = match_adapted_templates(inst, blob, results, &ambiguities);
    if (status == ENGINE_OK) {
      // A missing or weak adapted match is supplemented, not replaced: the static match records
      // into the same results, and the better rating of a class stands. A good match only has its
      // known confusions checked.
      if (results->best_class == 0 || results->best_rating > s.marginal_match_rating)
        status = match_static_templates(inst, blob, results, &features);
      else if (ambiguities && ambiguities[0] >= 0)
        status = match_ambiguous_classes(inst, blob, ambiguities, results);
    }
  }
  if (status != ENGINE_OK) return status;
  // Fragments alone do not make a character, so their matches are discarded and the blob is rated
  // as noise.
  if (!results->has_non_fragment) results->match_count = 0;
  if (results->match_count == 0) classify_as_noise(inst, results);
  return ENGINE_OK;
}

int Classifier::match_adapted_templates(sdk_instance* inst, const CHOP_BLOB* blob, MATCH_RESULTS* results,
                                        const int32_t** ambiguities) {
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  *ambiguities = nullptr;
  state.counters.adapted_calls++;
  const INTEGER_FEATURE* features;
  int count;
  int status = get_adapted_features(inst, blob, &features, &count, &results->blob_length);
  // Having no features leaves best_class at 0, which sends match_blob on to the static templates.
  if (status != ENGINE_OK || count <= 0) return status;
  const INTEGER_TEMPLATES* templates = adapted_templates->templates;
  // The same features met since the set last changed give the same matches.
  TEMPLATE_MATCH* kept =
      find_template_match(inst, this, ADAPTED_TEMPLATE_SET_KIND, features, count, results->blob_length, nullptr);
  int pruned = prune_or_reuse(this, inst, templates, count, features, nullptr, state.adapted_cutoffs, kept, results,
                              &state.counters.adapted_matches_reused);
  state.counters.adapted_pruned += pruned;
  // The adapted match has no normalisation array, so its weight is taken out of the rating. The
  // matcher keeps this state, which is why the static and ambiguity matches restore it.
  ClearNormWeight(state.matcher);
  match_listed_classes(this, inst, templates, pruned, count, features, nullptr, adapted_templates->classes, kept,
                       results);
  int best = results->best_class;
  if (best != 0 && best < MAX_NUM_CLASSES && adapted_templates->classes[best]) {
    const ADAPTED_CLASS* cls = adapted_templates->classes[best];
    // Only a permanent configuration's slot holds a list of ids; a tentative one holds a struct.
    // The pointer handed out belongs to the adapted set and must not be used after the class
    // changes or is freed.
    if (results->best_config < MAX_NUM_CONFIGS && config_is_permanent(cls, results->best_config))
      *ambiguities = static_cast<const int32_t*>(cls->configs[results->best_config]);
  }
  return ENGINE_OK;
}

int Classifier::match_static_templates(sdk_instance* inst, const CHOP_BLOB* blob, MATCH_RESULTS* results,
                                       int* feature_count) {
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  *feature_count = 0;
  state.counters.static_calls++;
  const INTEGER_FEATURE* features;
  int count;
  if (!char_norm_int_features(inst, blob, &features, &count, &results->blob_length)) return ENGINE_OK;
  // The same features met before give the same pruner list and matches,
  // without the normalisation array they were made with.
  TEMPLATE_MATCH* kept = nullptr;
  if (count > 0 && static_templates)
    kept = find_template_match(inst, this, STATIC_TEMPLATE_SET, features, count, results->blob_length,
                               &state.summary);
  const int listed = kept_match_pruned(kept);
  // The normalisation array is needed only if some match still has to be made. When just the best
  // class is wanted, one kept match is enough, even if 8 classes are listed.
  if (!kept_match_complete(kept, s.match_best_pruned_class_only && listed > 1 ? 1 : listed)) {
    int status = fill_char_norm_array(inst, this, state.norm_array);
    if (status != ENGINE_OK) return status;
  }
  if (count <= 0 || !static_templates) return ENGINE_OK;
  int pruned = prune_or_reuse(this, inst, static_templates, count, features, state.norm_array, state.static_cutoffs,
                              kept, results, &state.counters.static_matches_reused);
  // Cut down after the list was kept, so the kept list stays whole and serves equally when every
  // listed class is wanted.
  if (s.match_best_pruned_class_only && pruned > 1) pruned = 1;
  state.counters.static_pruned += pruned;
  // An adapted match of the same blob may have cleared the weight, and the ratings here depend on
  // it.
  RestoreNormWeight(state.matcher);
  match_listed_classes(this, inst, static_templates, pruned, count, features, state.norm_array, nullptr, kept, results);
  *feature_count = count;
  return ENGINE_OK;
}

int Classifier::match_ambiguous_classes(sdk_instance* inst, const CHOP_BLOB* blob, const int32_t* ambiguities,
                                        MATCH_RESULTS* results) {
  CLASSIFIER_INSTANCE_STATE& state = inst->classifier;
  state.counters.ambiguity_calls++;
  const INTEGER_FEATURE* features;
  int count;
  // The extraction comes from the blob's cache, but the normalisation array has to be filled, as
  // no static match has done so for this blob.
  int status = get_char_norm_features(inst, this, blob, &features, &count, &results->blob_length, state.norm_array);
  if (status != ENGINE_OK || count <= 0 || !static_templates) return status;
  MATCH_FEATURES* ready = &state.matcher->blob_features;
  const bool prepared = PrepareMatchFeatures(static_cast<int16_t>(count), features, ready);
  for (const int32_t* id = ambiguities; *id >= 0; ++id) {
    // The ids were stored by the adapted set, so they are checked against the static templates
    // before use.
    if (*id >= static_templates->class_count || !static_templates->classes[*id]) continue;
    RestoreNormWeight(state.matcher);
    INT_RESULT match;
    if (prepared)
      MatchPreparedClass(state.matcher, static_templates->classes[*id], all_protos_on, all_configs_on,
                         low_16(results->blob_length), ready, state.norm_array[*id], &match);
    else
      MatchClass(state.matcher, static_templates->classes[*id], all_protos_on, all_configs_on,
                 low_16(results->blob_length), static_cast<int16_t>(count), features, state.norm_array[*id], &match);
    // Recorded as rated, without the miss penalty that record_class_match adds to a pruned class.
    record_match(inst, results, *id, match.config, match.rating);
    state.counters.ambiguity_matched++;
  }
  return ENGINE_OK;
}

// Expects the first `pruned` entries of results->pruner to be filled in already. It passes no kept
// record, so there is nothing to reuse or store.
void Classifier::match_pruned_classes(sdk_instance* inst, const INTEGER_TEMPLATES* templates, int pruned,
                                      int feature_count, const INTEGER_FEATURE* features, const uint8_t* norm_array,
                                      ADAPTED_CLASS* const* adapted_classes, MATCH_RESULTS* results) {
  match_listed_classes(this, inst, templates, pruned, feature_count, features, norm_array, adapted_classes, nullptr,
                       results);
}

void Classifier::record_match(const sdk_instance* inst, MATCH_RESULTS* results, int class_id, int config,
                              float rating) const {
  if (class_id < 0 || class_id >= results->class_limit) return;
  // Saves listing hopeless matches: with a best of 0.20 and a pad of 0.15, a rating of 0.40 is
  // refused. The best may still improve later, so drop_poor_matches applies the pad again at the
  // end.
  if (rating > results->best_rating + inst->engine->classifier.bad_match_pad) return;
  float previous = results->ratings[class_id];
  // Written as a negation so that a rating that is not a number is refused too.
  if (!(rating < previous)) return;
  bool fragment = is_fragment(classes(), class_id);
  if (!fragment) results->has_non_fragment = true;
  results->ratings[class_id] = rating;
  bool has_static = class_id != 0 && static_templates && class_id < static_templates->class_count &&
                    static_templates->classes[class_id];
  // 255 stands for no static configuration: a class known only to the adapted set, or class 0, has
  // none to report.
  results->configs[class_id] = has_static ? static_cast<uint8_t>(config) : 255;
  // A fragment is listed but never becomes the best, so it neither tightens the pad nor decides
  // whether the static templates are tried.
  if (rating < results->best_rating && !fragment) {
    results->best_rating = rating;
    results->best_class = class_id;
    results->best_config = static_cast<uint8_t>(config);
  }
  // Only a class's first match adds it to the list; a better one later changes its rating alone,
  // so ids do not repeat here.
  if (previous == 1.0f && results->match_count < MAX_NUM_CLASSES) results->classes[results->match_count++] = class_id;
}

void Classifier::classify_as_noise(const sdk_instance* inst, MATCH_RESULTS* results) const {
  float x = results->blob_length / inst->engine->classifier.noise_blob_length;
  // Rises from 0 towards 1 with length: a blob as long as noise_blob_length rates 0.5, one three
  // times as long 0.9. Short blobs thus pass as noise more readily.
  float rating = x * x / (1.0f + x * x);
  record_match(inst, results, 0, 0, rating);
}

void Classifier::drop_poor_matches(const sdk_instance* inst, MATCH_RESULTS* results) const {
  float threshold = results->best_rating + inst->engine->classifier.bad_match_pad;
  const CHAR_CODE_SET& set = classes();
  int kept = 0;
  // Outside numeric mode only the threshold counts. The list is packed in place, which works
  // because `kept` never runs ahead of `i`.
  if (!inst->classifier.numeric_mode) {
    for (int i = 0; i < results->match_count; ++i) {
      int c = results->classes[i];
      if (results->ratings[c] <= threshold) results->classes[kept++] = c;
    }
    results->match_count = kept;
    return;
  }
  int one = set.contains_unichar("1") ? set.unichar_to_id("1") : -1;
  int zero = set.contains_unichar("0") ? set.unichar_to_id("0") : -1;
  // Ratings at or beyond the limit were not set up, so such a digit is treated as absent.
  if (one >= results->class_limit) one = -1;
  if (zero >= results->class_limit) zero = -1;
  for (int i = 0; i < results->match_count; ++i) {
    int c = results->classes[i];
    if (results->ratings[c] > threshold) continue;
    bool alpha = set.slot_count > 0 && c < set.slot_count && set.slots[c].is_alpha;
    if (!alpha) {
      results->classes[kept++] = c;
      continue;
    }
    const char* text = text_of(set, c);
    // The test of text[0] is needed because strstr finds an empty string in any list.
    if (strstr(kNumericLetters, text) && text[0]) {
      results->classes[kept++] = c;
    } else if (strcmp(text, "l") == 0 || strcmp(text, "O") == 0) {
      int digit = text[0] == 'l' ? one : zero;
      // The letter's rating passes to the digit it resembles. With a threshold of 0.35, "l" at
      // 0.20 and "1" unmatched at 1.0, "1" is listed at 0.20. A digit already below the threshold
      // stands by its own match, and the letter is simply dropped, like other letters.
      if (digit >= 0 && !(results->ratings[digit] < threshold)) {
        results->ratings[digit] = results->ratings[c];
        results->classes[kept++] = digit;
      }
    }
  }
  results->match_count = kept;
}

void Classifier::sort_matches(sdk_instance* inst, MATCH_RESULTS* results) const {
  inst->classifier.sort_ratings = results->ratings;
  // The ids are sorted and the ratings stay indexed by class, so lookups by id remain valid
  // afterwards.
  qsort_s(results->classes, static_cast<size_t>(results->match_count), sizeof(int32_t), compare_class_ratings,
          results->ratings);
}

void Classifier::thin_punctuation_and_digits(MATCH_RESULTS* results) const {
  const CHAR_CODE_SET& set = classes();
  int punctuation = 0, digits = 0, kept = 0;
  for (int i = 0; i < results->match_count; ++i) {
    int c = results->classes[i];
    const char* text = text_of(set, c);
    // Expects sorted matches, so the two best punctuation marks and the single best digit survive.
    // The sequence , . ' 3 5 a becomes , . 3 a. An empty text is found in this list too and counts
    // as punctuation.
    if (strstr(kPunctuationList, text)) {
      if (punctuation++ < 2) results->classes[kept++] = c;
    } else if (strstr(kDigitList, text)) {
      if (digits++ < 1) results->classes[kept++] = c;
    } else {
      results->classes[kept++] = c;
    }
  }
  results->match_count = kept;
}

int Classifier::matches_to_choices(const sdk_instance* inst, MATCH_RESULTS* results, BLOB_CHOICE_LIST* choices) const {
  const CLASSIFIER_SETTINGS& s = inst->engine->classifier;
  const CHAR_CODE_SET& set = classes();
  int made = 0;
  bool non_fragment = false;
  for (int i = 0; i < results->match_count && made < kMaxBlobChoices; ++i) {
    int c = results->classes[i];
    bool fragment = is_fragment(set, c);
    // The last place is held for a whole character: if everything so far was a fragment, further
    // fragments are skipped until one turns up.
    if (!non_fragment && fragment && made == kMaxBlobChoices - 1) continue;
    float r = results->ratings[c];
    float rating = 100.0f, certainty = -20.0f;
    // A blob of length 0 would get a perfect rating of 0, so it keeps the poor fixed values
    // instead.
    if (results->blob_length != 0) {
      // The rating grows with the blob's length, the certainty does not. Length 40, scale 1.5 and
      // a match of 0.1 give a rating of 6, and a certainty scale of 20 gives -2.
      rating = results->blob_length * s.rating_scale * r;
      certainty = -s.certainty_scale * r;
    }
    // An adapted or static class can lie beyond the character set; it then gets script 0.
    int script = c < set.slot_count ? set.slots[c].script_id : 0;
    int status = append_blob_choice(choices, BLOB_CHOICE(c, results->configs[c], script, 0, 0, rating, certainty, 0));
    if (status != ENGINE_OK) return status;
    if (!fragment) non_fragment = true;
    ++made;
  }
  // From here the count stands for the choices made, not for the matches that were listed.
  results->match_count = made;
  return ENGINE_OK;
}
