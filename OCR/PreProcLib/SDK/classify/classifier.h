// Classifier: the classifier layer of the recogniser, standing on the base
// layers. It rates a blob against the language's static templates and the
// templates adapted to the current document, learns the document's shapes,
// and holds the font tables that come with the integer templates.
#ifndef ENGINE_CLASSIFIER_H
#define ENGINE_CLASSIFIER_H

#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "ccstruct/choices.h"
#include "ccutil/recogniser_base.h"
#include "classify/adapted_templates.h"
#include "classify/intmatcher.h"
#include "classify/normmatch.h"
#include "dict/dictionary.h"

struct CHOP_BLOB;
struct FLOAT_FEATURE_SET;
struct TEXT_ROW;
struct sdk_engine;
struct sdk_instance;

struct OcrFontInfo {
  char* name;  // terminated, owned by the entry
  uint32_t properties;
  void release() {
    free(name);
    name = nullptr;
  }
};

struct FontSet {
  int32_t size;
  int32_t* configs;  // font-information indices, owned
  void release() {
    free(configs);
    configs = nullptr;
    size = 0;
  }
};

// A growable table whose entries the table owns, unless it only borrows
// another table's entries (a copied classifier shares its source's fonts).
template <typename T>
struct UnicityTable {
  T* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool borrowed = false;

  UnicityTable() = default;
  ~UnicityTable() { clear(); }
  UnicityTable(const UnicityTable&) = delete;
  UnicityTable& operator=(const UnicityTable&) = delete;

  void clear() {
    if (!borrowed) {
      for (int32_t i = 0; i < count; ++i) entries[i].release();
      free(entries);
    }
    entries = nullptr;
    count = capacity = 0;
    borrowed = false;
  }
  int reserve(int32_t wanted) {  // 1, or 2
    if (wanted <= capacity) return 1;
    T* grown = static_cast<T*>(realloc(entries, sizeof(T) * static_cast<size_t>(wanted)));
    if (!grown) return 2;
    entries = grown;
    capacity = wanted;
    return 1;
  }
  int push(const T& entry) {  // 1, or 2
    if (count == capacity && reserve(capacity < 8 ? 8 : capacity * 2) != 1) return 2;
    entries[count++] = entry;
    return 1;
  }
  void borrow(const UnicityTable& source) {
    clear();
    entries = source.entries;
    count = capacity = source.count;
    borrowed = true;
  }
  const T* get(int32_t index) const { return index >= 0 && index < count ? &entries[index] : nullptr; }
};

// One classification's ratings, taken from the heap per call (the pruner
// results alone are some 130 KB).
struct MATCH_RESULTS {
  int32_t class_limit;  // ids from here on are never rated (the arrays are set up below it)
  int32_t blob_length;
  int32_t match_count;
  bool has_non_fragment;
  int32_t classes[MAX_NUM_CLASSES];
  float ratings[MAX_NUM_CLASSES];
  uint8_t configs[MAX_NUM_CLASSES];
  float best_rating;
  int32_t best_class;
  uint8_t best_config;
  PRUNER_RESULT pruner[MAX_NUM_CLASSES];
};

// Start values for the ids below class_limit (at most MAX_NUM_CLASSES).
void init_match_results(MATCH_RESULTS* results, int class_limit = MAX_NUM_CLASSES);
// Sort order of class ids by their ratings in the table `context`, lowest
// first; equal or unordered ratings compare equal.
int compare_class_ratings(void* context, const void* a, const void* b);

constexpr int kMaxAdaptableWordLength = 40;
constexpr int kMaxAdaptFeatures = 200;
constexpr int kMaxBlobChoices = 10;

struct SHARED_RAW_MATCHES;

// Owns read-only integer templates several classifiers point at.
struct SHARED_STATIC_TEMPLATES {
  INTEGER_TEMPLATES* templates = nullptr;
  SHARED_STATIC_TEMPLATES() = default;
  SHARED_STATIC_TEMPLATES(const SHARED_STATIC_TEMPLATES&) = delete;
  SHARED_STATIC_TEMPLATES& operator=(const SHARED_STATIC_TEMPLATES&) = delete;
  ~SHARED_STATIC_TEMPLATES();
};

class Classifier : public StructBase {
 public:
  Classifier() = default;
  ~Classifier();
  Classifier(const Classifier&) = delete;
  Classifier& operator=(const Classifier&) = delete;

  CommonBase* recogniser = nullptr;
  INTEGER_TEMPLATES* static_templates = nullptr;
  ADAPTED_TEMPLATE_SET* adapted_templates = nullptr;
  bool static_templates_loaded = false;
  uint32_t* all_protos_on = nullptr;    // kProtoMaskWords words
  uint32_t* all_configs_on = nullptr;   // kConfigMaskWords words
  uint32_t* all_protos_off = nullptr;
  uint32_t* all_configs_off = nullptr;
  uint32_t* tentative_proto_mask = nullptr;
  bool learning_allowed = false;
  NORM_PROTO_SET* norm_protos = nullptr;
  // Raw static matches shared by the classifiers whose templates are one
  // engine-wide set, taken or copied (template_match_cache.h): a zone's
  // instance meets the glyphs other zones met. Made with the engine-wide
  // set, taken by each instance, let go with the templates.
  std::shared_ptr<SHARED_RAW_MATCHES> shared_raw_matches;
  // The engine-wide static templates, which nothing changes once read:
  // each zone's instance takes this rather than a copy of its own (most of
  // a megabyte to write and fault in per zone). The share owns
  // static_templates while it holds them; other templates are the
  // classifier's own (release_static_templates frees either rightly).
  std::shared_ptr<SHARED_STATIC_TEMPLATES> static_templates_share;
  UnicityTable<OcrFontInfo> font_info_table;
  UnicityTable<FontSet> font_set_table;
  Dictionary dict;
  sdk_instance* instance = nullptr;
  int16_t* own_cutoffs = nullptr;  // kClassCutoffCount values of an engine-wide recogniser

  // Classification of one blob.
  int AdaptiveClassifier(sdk_instance* instance, CHOP_BLOB* blob, const TEXT_ROW* row, BLOB_CHOICE_LIST* choices);
  void prepare_pass1(sdk_instance* instance);
  void prepare_pass2(sdk_instance* instance);
  int match_blob(sdk_instance* instance, const CHOP_BLOB* blob, MATCH_RESULTS* results);
  // ambiguities: the permanent configuration's class list of the best class, or null.
  int match_adapted_templates(sdk_instance* instance, const CHOP_BLOB* blob, MATCH_RESULTS* results,
                              const int32_t** ambiguities);
  int match_static_templates(sdk_instance* instance, const CHOP_BLOB* blob, MATCH_RESULTS* results,
                             int* feature_count);
  int match_ambiguous_classes(sdk_instance* instance, const CHOP_BLOB* blob, const int32_t* ambiguities,
                              MATCH_RESULTS* results);
  void match_pruned_classes(sdk_instance* instance, const INTEGER_TEMPLATES* templates, int pruned,
                            int feature_count, const INTEGER_FEATURE* features, const uint8_t* norm_array,
                            ADAPTED_CLASS* const* adapted_classes, MATCH_RESULTS* results);
  void record_match(const sdk_instance* instance, MATCH_RESULTS* results, int class_id, int config, float rating) const;
  void classify_as_noise(const sdk_instance* instance, MATCH_RESULTS* results) const;
  void drop_poor_matches(const sdk_instance* instance, MATCH_RESULTS* results) const;
  void sort_matches(sdk_instance* instance, MATCH_RESULTS* results) const;
  void thin_punctuation_and_digits(MATCH_RESULTS* results) const;
  int matches_to_choices(const sdk_instance* instance, MATCH_RESULTS* results, BLOB_CHOICE_LIST* choices) const;

  // Set-up and tear-down.
  int init(sdk_instance* instance);
  int InitAdaptiveClassifier(sdk_instance* instance);
  int init_for_language(sdk_instance* instance);
  int init_for_special_file(sdk_instance* instance, const char* file_name);
  int init_for_special_memory(sdk_instance* instance, Classifier* target, const Classifier* source);
  int load_from_special_file(sdk_instance* instance, const char* file_name);
  int copy_from_shared_recogniser(sdk_instance* instance, Classifier* target, const Classifier* source);
  int load_shared_classifier_data(sdk_engine* engine, Classifier* target, const char* file_name);
  void EndAdaptiveClassifier(sdk_instance* instance);
  void end_classifier(sdk_engine* engine);
  void release_adapted_templates(sdk_instance* instance);
  void free_norm_protos();
  void release_static_templates();
  void free_masks();
  int prepare_masks(const Classifier* source);
  int start_adapted_templates(sdk_instance* instance);
  int load_static_data(sdk_instance* instance, bool text_mode, int16_t* cutoffs);

  // Learning.
  int word_is_adaptable(sdk_instance* instance, const CHOP_BLOB* blobs, const WORD_CHOICE& best,
                        const WORD_CHOICE& raw, bool* adaptable);
  int AdaptToWord(sdk_instance* instance, CHOP_BLOB* blobs, const TEXT_ROW* row, const WORD_CHOICE& best,
                  const WORD_CHOICE& raw, const char* flags);
  int compare_blobs(sdk_instance* instance, const CHOP_BLOB* blob1, const TEXT_ROW* row1, const CHOP_BLOB* blob2,
                    const TEXT_ROW* row2, float* score);
  int adaption_thresholds(sdk_instance* instance, const CHOP_BLOB* blobs, const WORD_CHOICE& best,
                          const WORD_CHOICE& raw, float* thresholds);
  float best_rating_for(sdk_instance* instance, const CHOP_BLOB* blob, int class_id);
  bool dictionary_overrode_shape(sdk_instance* instance, const CHOP_BLOB* blob, const WORD_CHOICE& best,
                                 const WORD_CHOICE& raw, int index);
  int adapt_to_char(sdk_instance* instance, const CHOP_BLOB* blob, int class_id, float threshold);
  int init_adapted_class(sdk_instance* instance, const CHOP_BLOB* blob, int class_id, ADAPTED_CLASS* cls,
                         ADAPTED_TEMPLATE_SET* set);
  int make_tentative_config(sdk_instance* instance, ADAPTED_TEMPLATE_SET* set, int class_id, int feature_count,
                            const INTEGER_FEATURE* features, const FLOAT_FEATURE_SET* picos, int* config_id);
  int make_config_permanent(sdk_instance* instance, ADAPTED_TEMPLATE_SET* set, int class_id, int config,
                            const CHOP_BLOB* blob);
  int ambiguities_of(sdk_instance* instance, const CHOP_BLOB* blob, int class_id, int32_t** out);

  // Learning one blob a caller names (blob_learning.cpp). The threshold of
  // a class is the blob's best rating for it (static or adapted templates;
  // 1.0 when neither holds the class).
  int adapt_threshold(sdk_instance* instance, const CHOP_BLOB* blob, const TEXT_ROW* row, int class_id,
                      float* threshold);
  // Adapts to the blob as the class, whatever the pass's learning switch
  // says: the caller asked for it. -13 for a class outside the set.
  int learn_blob_as(sdk_instance* instance, const CHOP_BLOB* blob, const TEXT_ROW* row, int class_id,
                    float threshold);
  // Writes the blob as a training sample labelled `text`, under the name of
  // the font-information entry `font_index` ("UnknownFont" when there is
  // none); *class_id receives the text's class (-1 when the set lacks it).
  int learn_page_blob(sdk_instance* instance, const CHOP_BLOB* blob, const TEXT_ROW* row, const char* text,
                      int32_t font_index, int32_t* class_id);

  const CHAR_CODE_SET& classes() const { return current_char_set ? *current_char_set : char_set; }
  // Every class id a match can name lies below this.
  int class_limit() const;
};

// The classification entry as a plain function, for callers that keep hooks.
typedef int (*BLOB_CLASSIFY_HOOK)(Classifier* classifier, sdk_instance* instance, CHOP_BLOB* blob,
                                  const TEXT_ROW* row, BLOB_CHOICE_LIST* choices);
int classify_blob_hook(Classifier* classifier, sdk_instance* instance, CHOP_BLOB* blob, const TEXT_ROW* row,
                       BLOB_CHOICE_LIST* choices);

// Per-instance classifier state: the feature context and matcher the
// classifier works with; made on first need. 1, or 2.
int ensure_classifier_instance(sdk_instance* instance);

// Features of the blob (Part of every match): extracted at most once per blob.
int get_int_features(sdk_instance* instance, const CHOP_BLOB* blob);
// Baseline features for the adapted templates; sets the blob length. The
// features stay valid until the next blob.
int get_adapted_features(sdk_instance* instance, const CHOP_BLOB* blob, const INTEGER_FEATURE** features,
                         int* feature_count, int32_t* blob_length);
// Character-normalised features with the normalisation array of every
// template class filled.
int get_char_norm_features(sdk_instance* instance, const Classifier* classifier, const CHOP_BLOB* blob,
                           const INTEGER_FEATURE** features, int* feature_count, int32_t* blob_length,
                           uint8_t* norm_array);
bool is_large_speckle(const sdk_instance* instance, const CHOP_BLOB* blob, const TEXT_ROW* row);
int add_speckle_choice(const sdk_instance* instance, BLOB_CHOICE_LIST* choices);
// Pico features of a learning sample and their integer form; 0 features for
// more than kMaxAdaptFeatures. The set is the caller's to free.
int get_learning_features(sdk_instance* instance, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** picos,
                          INTEGER_FEATURE* features, int* feature_count);
int make_tentative_protos(sdk_instance* instance, const FLOAT_FEATURE_SET* picos, const uint8_t* bad_features,
                          int bad_count, ADAPTED_CLASS* cls, INTEGER_CLASS* int_class, uint32_t* mask,
                          int* max_proto_id);
void set_adaption_threshold(sdk_instance* instance, float threshold);
// Copies the source recogniser's cut-offs into the instance's static
// cut-offs and the target's own table; 1, or 2.
int copy_class_cutoffs(Classifier* target, const Classifier* source, int16_t* instance_cutoffs);
// The word matcher's active mode flags take the instance's configured ones.
void activate_word_matcher_mode(sdk_instance* instance);

#endif
