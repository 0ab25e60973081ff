#include "classify/template_match_cache.h"

#include <stddef.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Engine/sdk_instance.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/hashed_items.h"

namespace {

// A class's raw match with the class's state it was made with: its counts
// and the masks it was matched with. An adapted class changes only by
// learning, which changes one of them.
struct RAW_CLASS_MATCH {
  int32_t class_id;
  int32_t proto_count;
  int32_t config_count;
  uint32_t protos_on[kProtoMaskWords];
  uint32_t configs_on[kConfigMaskWords];
  RAW_MATCH match;
};
constexpr size_t kClassStateBytes = offsetof(RAW_CLASS_MATCH, match);

RAW_CLASS_MATCH class_state(int class_id, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                            const uint32_t* config_mask) {
  RAW_CLASS_MATCH state{};
  state.class_id = class_id;
  state.proto_count = cls->proto_count;
  state.config_count = cls->config_count;
  memcpy(state.protos_on, proto_mask, sizeof(state.protos_on));
  memcpy(state.configs_on, config_mask, sizeof(state.configs_on));
  return state;
}

// The raw class matches of one set of features: the same glyph drawn
// again often gives the same features with another summary, and an adapted
// class met again is often unchanged while others learnt.
struct RAW_MATCHES {
  std::vector<uint8_t> key;  // the features and their count
  std::unordered_multimap<int32_t, RAW_CLASS_MATCH> of;  // by class id
  const RAW_CLASS_MATCH* find(const RAW_CLASS_MATCH& state) const {
    auto range = of.equal_range(state.class_id);
    for (auto it = range.first; it != range.second; ++it)
      if (memcmp(&it->second, &state, kClassStateBytes) == 0) return &it->second;
    return nullptr;
  }
};
// What one more class's match costs, with its node and bucket.
constexpr size_t kRawClassMatchBytes = sizeof(RAW_CLASS_MATCH) + 4 * sizeof(void*);

using RAW_MATCH_MAP = HASHED_ITEMS<RAW_MATCHES>;

RAW_MATCHES* find_raw(const RAW_MATCH_MAP& map, uint64_t hash, const std::vector<uint8_t>& key) {
  return map.find(hash, [&](const RAW_MATCHES& raw) { return raw.key == key; });
}

}  // namespace

// Entries are never dropped while the set lives (instances' matches point
// into them); past its size no new features are taken in.
struct SHARED_RAW_MATCHES {
  std::mutex lock;
  // What the matches are made with besides the templates (the similarity
  // table and the all-on masks), set by the first user; an instance with
  // other values keeps its matches to itself.
  std::vector<uint8_t> context;
  RAW_MATCH_MAP of;
  size_t bytes = 0;
};

std::shared_ptr<SHARED_RAW_MATCHES> new_shared_raw_matches() {
  try {
    return std::make_shared<SHARED_RAW_MATCHES>();
  } catch (...) {
    return nullptr;
  }
}

struct TEMPLATE_MATCH {
  std::vector<uint8_t> key;  // features, their count, the blob length (static: the summary's measures)
  TEMPLATE_SET_KIND kind = STATIC_TEMPLATE_SET;
  int32_t pruned = -1;
  std::vector<PRUNER_RESULT> list;
  std::vector<uint8_t> matched;
  RAW_MATCHES* raw = nullptr;  // owned by the cache's raw matches of its kind, or by `shared`
  SHARED_RAW_MATCHES* shared = nullptr;  // whose lock guards `raw`
};

namespace {

// The matches against one template set.
struct KEPT_MATCHES {
  // Everything besides the blob that the pruner and the matcher read, as
  // bytes: a difference starts the set's matches afresh.
  std::vector<uint8_t> context;
  HASHED_ITEMS<TEMPLATE_MATCH> matches;
  RAW_MATCH_MAP raw;
  std::shared_ptr<SHARED_RAW_MATCHES> shared;  // the static set's, when usable
  size_t bytes = 0;
  // Past its size: the matches go, the shared set (which bounds itself) stays.
  void drop_matches() {
    matches.clear();
    raw.clear();
    bytes = 0;
  }
  void clear() {
    drop_matches();
    shared.reset();
  }
};

}  // namespace

// The adapted classes' raw matches, kept over the set's changes (each
// class's state tells whether one holds) for as long as the set is the same.
struct ADAPTED_RAW_MATCHES {
  std::vector<uint8_t> context;  // the classifier, the set's identity, the matcher's table
  RAW_MATCH_MAP raw;
  size_t bytes = 0;
};

struct TEMPLATE_MATCH_CACHE {
  KEPT_MATCHES of[2];  // by TEMPLATE_SET_KIND
  ADAPTED_RAW_MATCHES adapted_raw;
  std::vector<uint8_t> scratch;
};

namespace {

// A page holds a few thousand distinct blobs; past this a set's matches
// start afresh rather than grow without bound.
std::atomic<size_t> cache_limit{16u << 20};
constexpr size_t kSharedCacheBytes = 32u << 20;

// Copied in at the end (a resize would zero the bytes first).
void append(std::vector<uint8_t>* out, const void* data, size_t n) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + n);
}

template <typename T>
void append_value(std::vector<uint8_t>* out, const T& value) {
  append(out, &value, sizeof(value));
}

// The bytes a context is made of, appended to a vector...
struct CONTEXT_WRITER {
  std::vector<uint8_t>* out;
  void add(const void* data, size_t n) { append(out, data, n); }
};

// ... or compared with a kept context in place: every blob checks its
// context, which changes far more rarely than it is checked.
struct CONTEXT_CHECK {
  const std::vector<uint8_t>& kept;
  size_t at = 0;
  bool same = true;
  void add(const void* data, size_t n) {
    if (same && (n > kept.size() - at || memcmp(kept.data() + at, data, n) != 0)) same = false;
    at += n;
  }
  bool matches() const { return same && at == kept.size(); }
};

template <typename SINK, typename T>
void add_value(SINK* sink, const T& value) {
  sink->add(&value, sizeof(value));
}

const INTEGER_TEMPLATES* templates_of(const Classifier* classifier, TEMPLATE_SET_KIND kind) {
  if (kind == STATIC_TEMPLATE_SET) return classifier->static_templates;
  return classifier->adapted_templates ? classifier->adapted_templates->templates : nullptr;
}

int class_count_of(const INTEGER_TEMPLATES* templates) {
  int n = templates->class_count;
  return n < 0 ? 0 : (n > MAX_NUM_CLASSES ? MAX_NUM_CLASSES : n);
}

template <typename SINK>
void make_context(const sdk_instance* instance, const Classifier* classifier, TEMPLATE_SET_KIND kind, SINK* out) {
  const CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  const INT_MATCHER* matcher = state.matcher;
  const CHAR_CODE_SET* set = classifier->current_char_set ? classifier->current_char_set : &classifier->char_set;
  const INTEGER_TEMPLATES* templates = templates_of(classifier, kind);
  const int classes = class_count_of(templates);
  add_value(out, kind);
  add_value(out, classifier);
  add_value(out, templates);
  add_value(out, classes);
  if (kind == STATIC_TEMPLATE_SET) {
    // The normalisation factors: the prototypes and the settings they are matched with.
    add_value(out, classifier->norm_protos);
    add_value(out, *state.context->settings);
    add_value(out, classifier->all_protos_on);
    add_value(out, classifier->all_configs_on);
    add_value(out, classifier->shared_raw_matches.get());
  } else {
    // The set's classes and their permanent masks change only with its version.
    add_value(out, classifier->adapted_templates);
    add_value(out, classifier->adapted_templates->version);
  }
  add_value(out, matcher);
  add_value(out, *matcher->settings);
  add_value(out, matcher->similarity);
  out->add(matcher->vote_values, sizeof(matcher->vote_values));
  add_value(out, set);
  add_value(out, set->slot_count);
  // The slots' flags, by their version: comparing every slot's flags cost
  // more than the rest of a look-up.
  add_value(out, set->flags_version);
  const int16_t* cutoffs = kind == STATIC_TEMPLATE_SET ? state.static_cutoffs : state.adapted_cutoffs;
  out->add(cutoffs, sizeof(cutoffs[0]) * static_cast<size_t>(classes));
}

// What the adapted raw matches are kept with: the classifier, the set's
// identity, the matcher's table.
template <typename SINK>
void make_adapted_raw_context(const sdk_instance* instance, const Classifier* classifier, SINK* out) {
  add_value(out, classifier);
  add_value(out, classifier->adapted_templates);
  add_value(out, classifier->adapted_templates->identity);
  add_value(out, classifier->adapted_templates->templates);
  add_value(out, instance->classifier.matcher);
  add_value(out, instance->classifier.matcher->similarity);
}

uint64_t hash_of(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

TEMPLATE_MATCH* find_template_match(sdk_instance* instance, const Classifier* classifier, TEMPLATE_SET_KIND kind,
                                    const INTEGER_FEATURE* features, int count, int32_t blob_length,
                                    const FEATURE_SUMMARY* summary) {
  if (!instance || !classifier || !instance->classifier.matcher || !features || count <= 0) return nullptr;
  if ((kind != STATIC_TEMPLATE_SET && kind != ADAPTED_TEMPLATE_SET_KIND) || !templates_of(classifier, kind))
    return nullptr;
  if ((kind == STATIC_TEMPLATE_SET) != (summary != nullptr)) return nullptr;
  if (kind == STATIC_TEMPLATE_SET && (!instance->classifier.context || !instance->classifier.context->settings))
    return nullptr;
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  try {
    if (!state.kept_matches) state.kept_matches = new TEMPLATE_MATCH_CACHE;
    TEMPLATE_MATCH_CACHE& cache = *state.kept_matches;
    KEPT_MATCHES& kept = cache.of[kind];
    const size_t limit = cache_limit.load(std::memory_order_relaxed);
    if (kept.bytes > limit) kept.drop_matches();
    if (kind == ADAPTED_TEMPLATE_SET_KIND) {
      ADAPTED_RAW_MATCHES& adapted = cache.adapted_raw;
      CONTEXT_CHECK same{adapted.context};
      make_adapted_raw_context(instance, classifier, &same);
      if (!same.matches() || adapted.bytes > limit) {
        std::vector<uint8_t>& values = cache.scratch;
        values.clear();
        CONTEXT_WRITER writer{&values};
        make_adapted_raw_context(instance, classifier, &writer);
        // The kept matches point into these raw ones.
        kept.clear();
        kept.context.clear();
        adapted.raw.clear();
        adapted.bytes = 0;
        adapted.context.swap(values);
      }
    }
    CONTEXT_CHECK same{kept.context};
    make_context(instance, classifier, kind, &same);
    if (!same.matches()) {
      cache.scratch.clear();
      CONTEXT_WRITER writer{&cache.scratch};
      make_context(instance, classifier, kind, &writer);
      kept.clear();
      kept.context.swap(cache.scratch);
      if (kind == STATIC_TEMPLATE_SET && classifier->shared_raw_matches) {
        std::vector<uint8_t>& values = cache.scratch;
        values.clear();
        append_value(&values, instance->classifier.matcher->similarity);
        append(&values, classifier->all_protos_on, sizeof(uint32_t) * kProtoMaskWords);
        append(&values, classifier->all_configs_on, sizeof(uint32_t) * kConfigMaskWords);
        SHARED_RAW_MATCHES& shared = *classifier->shared_raw_matches;
        std::lock_guard<std::mutex> hold(shared.lock);
        if (shared.context.empty()) shared.context = values;
        if (shared.context == values) kept.shared = classifier->shared_raw_matches;
      }
    }
    std::vector<uint8_t>& key = cache.scratch;
    key.clear();
    append(&key, features, sizeof(INTEGER_FEATURE) * static_cast<size_t>(count));
    append_value(&key, count);
    const size_t features_end = key.size();
    append_value(&key, blob_length);
    if (summary) {
      // What the normalisation factors are made of.
      append_value(&key, summary->mean_y);
      append_value(&key, summary->length);
      append_value(&key, summary->first_moment);
      append_value(&key, summary->second_moment);
    }
    const uint64_t h = hash_of(key);
    TEMPLATE_MATCH* known = kept.matches.find(h, [&](const TEMPLATE_MATCH& match) { return match.key == key; });
    if (known) return known;
    std::unique_ptr<TEMPLATE_MATCH> fresh(new TEMPLATE_MATCH);
    fresh->key = key;
    fresh->kind = kind;
    kept.bytes += sizeof(TEMPLATE_MATCH) + key.size();
    // The classes' raw matches depend on the features alone (and the
    // adapted classes' states): the static ones in the set shared by the
    // instances when there is one.
    key.resize(features_end);
    const uint64_t raw_hash = hash_of(key);
    if (kind == STATIC_TEMPLATE_SET && kept.shared) {
      SHARED_RAW_MATCHES& shared = *kept.shared;
      std::lock_guard<std::mutex> hold(shared.lock);
      fresh->raw = find_raw(shared.of, raw_hash, key);
      if (!fresh->raw && shared.bytes < kSharedCacheBytes) {
        std::unique_ptr<RAW_MATCHES> made(new RAW_MATCHES);
        made->key = key;
        shared.bytes += sizeof(RAW_MATCHES) + key.size();
        fresh->raw = shared.of.add(raw_hash, std::move(made));
      }
      if (fresh->raw) fresh->shared = &shared;
    }
    if (!fresh->raw) {
      RAW_MATCH_MAP& raws = kind == STATIC_TEMPLATE_SET ? kept.raw : cache.adapted_raw.raw;
      fresh->raw = find_raw(raws, raw_hash, key);
      if (!fresh->raw) {
        std::unique_ptr<RAW_MATCHES> made(new RAW_MATCHES);
        made->key = key;
        (kind == STATIC_TEMPLATE_SET ? kept.bytes : cache.adapted_raw.bytes) += sizeof(RAW_MATCHES) + key.size();
        fresh->raw = raws.add(raw_hash, std::move(made));
      }
    }
    return kept.matches.add(h, std::move(fresh));
  } catch (...) {
    return nullptr;  // matched afresh, as without a cache
  }
}

int kept_match_pruned(const TEMPLATE_MATCH* match) { return match ? match->pruned : -1; }

const PRUNER_RESULT* kept_match_list(const TEMPLATE_MATCH* match) { return match ? match->list.data() : nullptr; }

void keep_pruner_list(sdk_instance* instance, TEMPLATE_MATCH* match, const PRUNER_RESULT* list, int pruned) {
  if (!instance || !instance->classifier.kept_matches || !match || pruned < 0) return;
  try {
    match->list.assign(list, list + pruned);
    match->matched.assign(static_cast<size_t>(pruned), 0);
    match->pruned = pruned;
    instance->classifier.kept_matches->of[match->kind].bytes +=
        static_cast<size_t>(pruned) * (sizeof(PRUNER_RESULT) + 1);
  } catch (...) {
    match->list.clear();
    match->matched.clear();
    match->pruned = -1;
  }
}

bool kept_match_complete(const TEMPLATE_MATCH* match, int entries) {
  if (!match || match->pruned < 0 || entries > match->pruned) return false;
  for (int i = 0; i < entries; ++i)
    if (!match->matched[static_cast<size_t>(i)]) return false;
  return true;
}

bool known_class_match(const TEMPLATE_MATCH* match, int i, INT_RESULT* out) {
  if (!match || i < 0 || i >= match->pruned || !match->matched[static_cast<size_t>(i)]) return false;
  *out = match->list[static_cast<size_t>(i)].match;
  return true;
}

void keep_class_match(TEMPLATE_MATCH* match, int i, const INT_RESULT& result) {
  if (!match || i < 0 || i >= match->pruned) return;
  match->list[static_cast<size_t>(i)].match = result;
  match->matched[static_cast<size_t>(i)] = 1;
}

bool known_raw_match(const TEMPLATE_MATCH* match, int class_id, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                     const uint32_t* config_mask, RAW_MATCH* out) {
  if (!match || !match->raw || !cls) return false;
  const RAW_CLASS_MATCH state = class_state(class_id, cls, proto_mask, config_mask);
  std::unique_lock<std::mutex> hold;
  if (match->shared) hold = std::unique_lock<std::mutex>(match->shared->lock);
  const RAW_CLASS_MATCH* known = match->raw->find(state);
  if (known) *out = known->match;
  return known != nullptr;
}

void keep_raw_match(sdk_instance* instance, TEMPLATE_MATCH* match, int class_id, const INTEGER_CLASS* cls,
                    const uint32_t* proto_mask, const uint32_t* config_mask, const RAW_MATCH& raw) {
  if (!instance || !instance->classifier.kept_matches || !match || !match->raw || !cls) return;
  TEMPLATE_MATCH_CACHE& cache = *instance->classifier.kept_matches;
  KEPT_MATCHES& kept = cache.of[match->kind];
  RAW_CLASS_MATCH made = class_state(class_id, cls, proto_mask, config_mask);
  made.match = raw;
  try {
    if (match->shared) {
      // Another instance may have kept the same meanwhile: the first one
      // found is as good.
      std::lock_guard<std::mutex> hold(match->shared->lock);
      match->raw->of.emplace(class_id, made);
      match->shared->bytes += kRawClassMatchBytes;
      return;
    }
    match->raw->of.emplace(class_id, made);
    (match->kind == STATIC_TEMPLATE_SET ? kept.bytes : cache.adapted_raw.bytes) += kRawClassMatchBytes;
  } catch (...) {
    // Not kept: matched afresh next time.
  }
}

size_t set_template_match_cache_limit(size_t bytes) { return cache_limit.exchange(bytes); }

void free_template_match_cache(TEMPLATE_MATCH_CACHE* cache) { delete cache; }

void drop_template_matches(sdk_instance* instance) {
  if (!instance) return;
  free_template_match_cache(instance->classifier.kept_matches);
  instance->classifier.kept_matches = nullptr;
}
