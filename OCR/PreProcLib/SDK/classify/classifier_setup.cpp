// The classifier's set-up: static data from the language data, the
// prototype and configuration masks, the adapted templates; and tear-down.
#include <initializer_list>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "ccutil/error_code.h"
#include "classify/class_cutoffs.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/inttemp_file.h"
#include "classify/template_match_cache.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

// A null instance or engine counts as enabled, so the set-up methods go on to their own parameter
// check and answer VK_ERR_INVALID_PARAMETER. ENGINE_OK for a skipped set-up is kept for a
// classifier that is really switched off.
bool classifier_enabled(const sdk_instance* instance) {
  return !instance || !instance->engine || instance->engine->classifier.classifier_enabled;
}

// The feature-definition table points at the instance's own extractors.
void refresh_active_values(sdk_instance* instance) {
  if (!instance) return;
  // The table counts from one: extractor 0 goes into slot 1, extractor 1 into slot 2, and slot 0
  // is not written here. The pointers lead into the instance itself, so they hold only while it
  // stays at its address.
  instance->feature_type_count = kFeatureTypeCount;
  for (int i = 0; i < kFeatureTypeCount; ++i) instance->feature_definitions[i + 1] = &instance->feature_extractors[i];
}

// Special modes (MICR, MRZ, field data, CMC7) read their templates without
// the digit merge.
bool text_mode(const sdk_instance* instance) {
  // Modes 1 to 4 are the special ones; 0, negative values, 5 and above, and a null instance all
  // count as text.
  return !instance || instance->recognition_mode < 1 || instance->recognition_mode > 4;
}

bool seek_or_report(LanguageDataManager& reader, int kind, const char* what) {
  // A negative offset means the component is absent, and the test on it comes first so that no
  // seek is tried. Either failure is reported under the given name and answered with false, which
  // leaves the fallback to the caller.
  if (reader.offset(kind) >= 0 && reader.seek_to_component(kind)) return true;
  READ_FAILED.error("InitAdaptiveClassifier", ERR_QUIET, "%s", what);
  return false;
}

}  // namespace

// Context and matcher belong to this state. The match results are released with free, so whoever
// makes them must take them from malloc or calloc, not from new.
CLASSIFIER_INSTANCE_STATE::~CLASSIFIER_INSTANCE_STATE() {
  delete context;
  if (matcher) free_int_matcher(matcher);
  free_template_match_cache(kept_matches);
  free(match_results);
}

Classifier::~Classifier() {
  // The instance may already be gone: nothing here reads it.
  end_classifier(nullptr);
  // Freed here and not in end_classifier, so the buffer outlives a repeated set-up and
  // load_shared_classifier_data can fill it again.
  free(own_cutoffs);
}

// Prepares the tables and the dictionary but loads no templates. The instance is noted once the
// dictionary is ready; if it has no engine yet, ensure_classifier_instance is left to
// prepare_masks, which calls it again in any case.
int Classifier::init(sdk_instance* inst) {
  recogniser = this;
  learning_allowed = true;
  if (font_info_table.reserve(4) != 1 || font_set_table.reserve(4) != 1) return ENGINE_NO_MEMORY;
  int status = dict.init(this);
  if (status != ENGINE_OK) return status;
  instance = inst;
  if (inst && inst->engine) return ensure_classifier_instance(inst);
  return ENGINE_OK;
}

// Templates the share holds go with its last holder; any others are this
// classifier's own (read over a share held, say, after a failed set-up).
void Classifier::release_static_templates() {
  // This test needs the share, so it must run before the reset below. If the share still holds set
  // A while static_templates points at a newly read set B, B is freed here and A goes with the
  // share's last holder. If both are A, nothing is freed here, which avoids a second free.
  if (static_templates && !(static_templates_share && static_templates_share->templates == static_templates))
    FreeIntegerTemplates(static_templates);
  static_templates = nullptr;
  static_templates_share.reset();
}

// The leading :: picks the free function that takes the prototypes; the bare name would find this
// member instead.
void Classifier::free_norm_protos() {
  ::free_norm_protos(norm_protos);
  norm_protos = nullptr;
}

// Works without an instance, since the destructor calls it when that may be gone. It can be
// repeated, because the pointers are nulled as they are released. The cut-offs in own_cutoffs are
// kept. Freeing the masks also clears all_protos_on, which the set-up methods test to see whether
// an earlier set-up has to be torn down first.
void Classifier::end_classifier(sdk_engine* /*engine*/) {
  release_adapted_templates(nullptr);
  release_static_templates();
  static_templates_loaded = false;
  shared_raw_matches.reset();
  font_info_table.clear();
  font_set_table.clear();
  free_norm_protos();
  free_masks();
}

void Classifier::free_masks() {
  // Walks the addresses of the members, not their values, so that each member itself becomes null
  // and a second call frees nothing twice.
  for (uint32_t** mask : {&all_protos_on, &all_configs_on, &all_protos_off, &all_configs_off, &tentative_proto_mask}) {
    free(*mask);
    *mask = nullptr;
  }
}

void Classifier::EndAdaptiveClassifier(sdk_instance* inst) { end_classifier(inst ? inst->engine : nullptr); }

void Classifier::release_adapted_templates(sdk_instance* inst) {
  // The instance may be null here, as it is when end_classifier calls.
  if (adapted_templates) free_adapted_set(inst, adapted_templates);
  adapted_templates = nullptr;
}

// Makes the five masks. With a source, four of them take its contents, while tentative_proto_mask
// starts empty for each classifier. The source must have finished its own prepare_masks, as one
// test of all_protos_on stands for all four.
int Classifier::prepare_masks(const Classifier* source) {
  if (instance && instance->engine) {
    int status = ensure_classifier_instance(instance);
    if (status != ENGINE_OK) return status;
  }
  free_masks();  // those a set-up that failed half way left
  // calloc leaves every bit clear, which is already the final state of the two "off" masks and the
  // tentative one; just the two "on" masks need filling afterwards.
  all_protos_on = static_cast<uint32_t*>(calloc(kProtoMaskWords, sizeof(uint32_t)));
  all_configs_on = static_cast<uint32_t*>(calloc(kConfigMaskWords, sizeof(uint32_t)));
  all_protos_off = static_cast<uint32_t*>(calloc(kProtoMaskWords, sizeof(uint32_t)));
  all_configs_off = static_cast<uint32_t*>(calloc(kConfigMaskWords, sizeof(uint32_t)));
  tentative_proto_mask = static_cast<uint32_t*>(calloc(kProtoMaskWords, sizeof(uint32_t)));
  if (!all_protos_on || !all_configs_on || !all_protos_off || !all_configs_off || !tentative_proto_mask)
    return ENGINE_NO_MEMORY;  // the next set-up or end frees what was had
  memset(all_protos_on, 0xFF, kProtoMaskWords * sizeof(uint32_t));
  memset(all_configs_on, 0xFF, kConfigMaskWords * sizeof(uint32_t));
  if (source && source->all_protos_on) {
    memcpy(all_protos_on, source->all_protos_on, kProtoMaskWords * sizeof(uint32_t));
    memcpy(all_configs_on, source->all_configs_on, kConfigMaskWords * sizeof(uint32_t));
    memcpy(all_protos_off, source->all_protos_off, kProtoMaskWords * sizeof(uint32_t));
    memcpy(all_configs_off, source->all_configs_off, kConfigMaskWords * sizeof(uint32_t));
  }
  return ENGINE_OK;
}

int Classifier::start_adapted_templates(sdk_instance* inst) {
  // The old set goes first, because new_adapted_set writes its result over the same pointer and
  // the old set could no longer be reached.
  release_adapted_templates(inst);
  return new_adapted_set(inst, classes().slot_count, &adapted_templates);
}

// Templates, cut-offs and normalisation prototypes from the open language
// data. A missing cut-off or prototype component is reported and skipped:
// read from wherever the file stands, it would be another component's bytes.
int Classifier::load_static_data(sdk_instance* inst, bool text, int16_t* cutoffs) {
  // Matches kept against templates loaded before are not kept over a load,
  // even where new templates land at the old ones' address.
  drop_template_matches(inst);
  shared_raw_matches.reset();
  LanguageDataManager& reader = data_reader;
  // No open file, or a file without templates, is not an error: the flag stays false and the
  // caller goes on to make masks and adapted templates.
  if (!reader.data_file() || reader.offset(LANGDATA_INTTEMP) < 0) {
    static_templates_loaded = false;
    return ENGINE_OK;
  }
  if (!seek_or_report(reader, LANGDATA_INTTEMP, "recdata_manager.SeekToStart(RECDATA_INTTEMP)")) {
    static_templates_loaded = false;
    return ENGINE_OK;
  }
  // What a load before left (one that failed half way, say) gives way.
  release_static_templates();
  free_norm_protos();
  int status = ReadIntegerTemplates(this, inst, reader.data_file(), nullptr, text, &static_templates);
  if (status != ENGINE_OK) return status;
  bool binary = reader.binary_header();
  if (seek_or_report(reader, LANGDATA_PFFMTABLE, "recdata_manager.SeekToStart(RECDATA_PFFMTABLE)")) {
    // The component's end goes along with the file, so that the reader knows where the cut-offs
    // stop and the next component begins.
    status = read_class_cutoffs(this, reader.data_file(), reader.component_end(LANGDATA_PFFMTABLE), binary, cutoffs);
    if (status != ENGINE_OK) return status;
  } else {
    // Every class gets the default, so the pruner never works with cut-offs left from other
    // language data.
    for (int i = 0; i < kClassCutoffCount; ++i) cutoffs[i] = kDefaultClassCutoff;
  }
  // When this component is missing, norm_protos stays null from the release above and the load
  // still succeeds.
  if (seek_or_report(reader, LANGDATA_NORMPROTO, "recdata_manager.SeekToStart(RECDATA_NORMPROTO)")) {
    status = read_norm_protos(inst, &classes(), reader.data_file(), reader.component_end(LANGDATA_NORMPROTO), binary,
                              &norm_protos);
    if (status != ENGINE_OK) return status;
  }
  // Set last, so an error return from one of the readers above never marks the data as loaded.
  static_templates_loaded = true;
  return ENGINE_OK;
}

// The order matters: an earlier set-up is torn down before new data is read, the static data comes
// before the masks, and the adapted templates come last. A switched-off classifier returns
// ENGINE_OK with nothing touched.
int Classifier::InitAdaptiveClassifier(sdk_instance* inst) {
  if (!classifier_enabled(inst)) return ENGINE_OK;
  if (!inst || !inst->engine) return VK_ERR_INVALID_PARAMETER;
  if (all_protos_on) end_classifier(inst->engine);
  instance = inst;
  // Without a path or an open file the static data is left out, and the classifier starts with
  // masks and an adapted set alone.
  if (data_file_path.length() > 0 || data_reader.data_file()) {
    int status = load_static_data(inst, text_mode(inst), inst->classifier.static_cutoffs);
    if (status != ENGINE_OK) return status;
  }
  int status = prepare_masks(nullptr);
  if (status != ENGINE_OK) return status;
  return start_adapted_templates(inst);
}

int Classifier::load_from_special_file(sdk_instance* inst, const char* file_name) {
  if (!classifier_enabled(inst)) return ENGINE_OK;
  if (!inst || !inst->engine) return VK_ERR_INVALID_PARAMETER;
  if (all_protos_on) end_classifier(inst->engine);
  instance = inst;
  // A null or empty name skips the static data but still gives masks and adapted templates.
  if (file_name && file_name[0]) {
    // Remembers who opened the reader: a file that was already open belongs to the caller and
    // stays open.
    bool opened_here = false;
    if (!data_reader.data_file()) {
      data_reader.Init(inst, file_name);
      opened_here = true;
    }
    int status = ENGINE_OK;
    if (data_reader.data_file())
      status = load_static_data(inst, text_mode(inst), inst->classifier.static_cutoffs);
    else
      static_templates_loaded = false;
    // Closed before the status is looked at, so a failed load does not leave the file open either.
    if (opened_here) data_reader.End();
    if (status != ENGINE_OK) return status;
  }
  int status = prepare_masks(nullptr);
  if (status != ENGINE_OK) return status;
  return start_adapted_templates(inst);
}

int copy_class_cutoffs(Classifier* target, const Classifier* source, int16_t* instance_cutoffs) {
  // A source without cut-offs of its own gives the instance the default for each class; the
  // target's buffer is then neither made nor changed.
  if (!source->own_cutoffs) {
    for (int i = 0; i < kClassCutoffCount; ++i) instance_cutoffs[i] = kDefaultClassCutoff;
    return ENGINE_OK;
  }
  if (!target->own_cutoffs) {
    target->own_cutoffs = static_cast<int16_t*>(malloc(kClassCutoffCount * sizeof(int16_t)));
    if (!target->own_cutoffs) return ENGINE_NO_MEMORY;
  }
  memcpy(instance_cutoffs, source->own_cutoffs, kClassCutoffCount * sizeof(int16_t));
  // Target and source may be the same classifier, and memcpy must not be given overlapping
  // buffers.
  if (target->own_cutoffs != source->own_cutoffs)
    memcpy(target->own_cutoffs, source->own_cutoffs, kClassCutoffCount * sizeof(int16_t));
  return ENGINE_OK;
}

// Templates, prototypes and masks go into this object, while the target receives just the
// cut-offs. Each step runs only if the one before succeeded, and static_templates_loaded is set
// after the last copy.
int Classifier::copy_from_shared_recogniser(sdk_instance* inst, Classifier* target, const Classifier* source) {
  if (!classifier_enabled(inst)) return ENGINE_OK;
  if (!inst || !inst->engine || !target || !source) return VK_ERR_INVALID_PARAMETER;
  if (all_protos_on) end_classifier(inst->engine);
  instance = inst;
  int status = ENGINE_OK;
  if (source != this) release_static_templates();  // left by a set-up that failed
  if (source->static_templates) {
    // A share that holds exactly these templates lets this classifier use the same block and keep
    // it alive through the shared pointer. Otherwise the templates are the source's own and may be
    // freed with it, so a full copy is made.
    if (source->static_templates_share && source->static_templates_share->templates == source->static_templates) {
      static_templates = source->static_templates;
      static_templates_share = source->static_templates_share;
      BorrowTemplateFonts(this, source);
    } else {
      status = CopyIntegerTemplates(this, source, source->static_templates, &static_templates);
    }
    if (status == ENGINE_OK) shared_raw_matches = source->shared_raw_matches;
  }
  if (status == ENGINE_OK) status = copy_class_cutoffs(target, source, inst->classifier.static_cutoffs);
  if (status == ENGINE_OK && source->norm_protos)
    status = copy_norm_protos(inst, &classes(), source->norm_protos, &norm_protos);
  if (status != ENGINE_OK) return status;
  static_templates_loaded = true;
  status = prepare_masks(source);
  if (status != ENGINE_OK) return status;
  return start_adapted_templates(inst);
}

// Runs when the last classifier holding the share lets go; this is the one place where shared
// templates are freed.
SHARED_STATIC_TEMPLATES::~SHARED_STATIC_TEMPLATES() {
  if (templates) FreeIntegerTemplates(templates);
}

// Hands the classifier's templates to a share its instances can take; left
// its own (and copied by each instance) when there is no memory for it.
static void share_static_templates(Classifier* classifier) {
  const auto& held = classifier->static_templates_share;
  if (!classifier->static_templates || (held && held->templates == classifier->static_templates)) return;
  classifier->static_templates_share.reset();  // a share of templates read before
  try {
    auto share = std::make_shared<SHARED_STATIC_TEMPLATES>();
    // From here the share frees the templates. The classifier's raw pointer stays for reading, and
    // release_static_templates sees that the two are equal and leaves them alone.
    share->templates = classifier->static_templates;
    classifier->static_templates_share = std::move(share);
  } catch (const std::bad_alloc&) {
  }
}

int Classifier::load_shared_classifier_data(sdk_engine* engine, Classifier* target, const char* file_name) {
  if (!target) return VK_ERR_INVALID_PARAMETER;
  if (engine && !engine->classifier.classifier_enabled) return ENGINE_OK;
  if (target->all_protos_on) target->end_classifier(engine);
  if (file_name && file_name[0]) {
    bool opened_here = false;
    if (!target->data_reader.data_file()) {
      target->data_reader.Init(nullptr, file_name);
      opened_here = true;
    }
    int status = ENGINE_OK;
    // The buffer must exist before the load, which writes the cut-offs straight into it; one kept
    // from an earlier set-up is used again.
    if (!target->own_cutoffs) {
      target->own_cutoffs = static_cast<int16_t*>(malloc(kClassCutoffCount * sizeof(int16_t)));
      if (!target->own_cutoffs) status = ENGINE_NO_MEMORY;
    }
    if (status == ENGINE_OK) {
      if (target->data_reader.data_file())
        status = target->load_static_data(nullptr, true, target->own_cutoffs);
      else
        target->static_templates_loaded = false;
    }
    if (opened_here) target->data_reader.End();
    if (status != ENGINE_OK) return status;
    // Before any instance copies the templates; none when out of memory.
    if (target->static_templates) {
      // Made after the load because load_static_data resets shared_raw_matches; made earlier, it
      // would be lost.
      target->shared_raw_matches = new_shared_raw_matches();
      share_static_templates(target);
    }
  }
  // No adapted templates are made here: each instance starts its own in
  // copy_from_shared_recogniser.
  return target->prepare_masks(nullptr);
}

// The feature table is refreshed first and even when the classifier is switched off. A null
// instance passes through the refresh and is refused by the set-up.
int Classifier::init_for_language(sdk_instance* inst) {
  refresh_active_values(inst);
  return InitAdaptiveClassifier(inst);
}

int Classifier::init_for_special_file(sdk_instance* inst, const char* file_name) {
  refresh_active_values(inst);
  return load_from_special_file(inst, file_name);
}

int Classifier::init_for_special_memory(sdk_instance* inst, Classifier* target, const Classifier* source) {
  refresh_active_values(inst);
  return copy_from_shared_recogniser(inst, target, source);
}

void activate_word_matcher_mode(sdk_instance* instance) {
  // Until this runs, the word matcher reads the initial 0; with the defaults, the call changes
  // word_matcher_mode from 0 to 32.
  if (instance) instance->classifier.word_matcher_mode = instance->classifier.configured_word_matcher_mode;
}
