/*
 * Remembers, per instance, the pruner list and class matches computed for a blob, keyed by the
 * exact bytes of its inputs. find_static_match returns the entry for those inputs or adds an empty
 * one; the caller fills in the pruner list first and then the match of each list entry, since the
 * class functions refuse an index outside the kept list. Any change in the surrounding context, or
 * too much memory in use, empties the whole cache. Entry pointers therefore hold only until a
 * later find_static_match clears it or the cache is freed.
 */
#include "classify/static_match_cache.h"

#include <string.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/sdk_instance.h"
#include "classify/classifier.h"

struct STATIC_MATCH {
  std::vector<uint8_t> key;  // features, their count, the blob length, normalisation factors
  // -1 means no list yet, while 0 is a kept list that is empty.
  int32_t pruned = -1;
  std::vector<PRUNER_RESULT> list;
  std::vector<uint8_t> matched;
};

struct STATIC_MATCH_CACHE {
  // Everything besides the blob that the pruner and the matcher read, as
  // bytes: a difference empties the cache.
  std::vector<uint8_t> context;
  // Reused between calls to save allocations: it holds the fresh context first, then the key.
  std::vector<uint8_t> scratch;
  std::unordered_multimap<uint64_t, std::unique_ptr<STATIC_MATCH>> matches;
  // An estimate from entry, key and list sizes; the map's own overhead is not counted.
  size_t bytes = 0;
};

namespace {

// A page holds a few thousand distinct blobs; past this the cache starts
// afresh rather than grow without bound.
constexpr size_t kCacheBytes = 16u << 20;

void append(std::vector<uint8_t>* out, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + n);
}

template <typename T>
void append_value(std::vector<uint8_t>* out, const T& value) {
  append(out, &value, sizeof(value));
}

int class_count_of(const Classifier* classifier) {
  int n = classifier->static_templates->class_count;
  return n < 0 ? 0 : (n > MAX_NUM_CLASSES ? MAX_NUM_CLASSES : n);
}

// The templates and the matcher enter by address, so a change inside them shows only through the
// values added separately, such as the class count, the settings, the slot flags and the cutoffs.
void make_context(const sdk_instance* instance, const Classifier* classifier, std::vector<uint8_t>* out) {
  const CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  const INT_MATCHER* matcher = state.matcher;
  const CHAR_CODE_SET* set = classifier->current_char_set ? classifier->current_char_set : &classifier->char_set;
  const int classes = class_count_of(classifier);
  out->clear();
  append_value(out, classifier);
  append_value(out, classifier->static_templates);
  append_value(out, classes);
  append_value(out, classifier->norm_protos);
  append_value(out, classifier->all_protos_on);
  append_value(out, classifier->all_configs_on);
  append_value(out, matcher);
  append_value(out, *matcher->settings);
  append_value(out, matcher->similarity);
  append(out, matcher->vote_values, sizeof(matcher->vote_values));
  append_value(out, set);
  append_value(out, set->slot_count);
  for (int i = 0; i < set->slot_count; ++i) {
    out->push_back(set->slots[i].enabled ? 1 : 0);
    out->push_back(set->slots[i].fragment ? 1 : 0);
  }
  append(out, state.static_cutoffs, sizeof(state.static_cutoffs[0]) * static_cast<size_t>(classes));
}

uint64_t hash_of(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
  size_t i = 0;
  // Whole 8-byte words are mixed first, then the rest byte by byte: 20 bytes make two words and
  // four single steps. memcpy avoids an unaligned read.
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

STATIC_MATCH* find_static_match(sdk_instance* instance, const Classifier* classifier,
                                const INTEGER_FEATURE* features, int count, int32_t blob_length,
                                const uint8_t* norm_array) {
  if (!instance || !classifier || !classifier->static_templates || !instance->classifier.matcher || !features ||
      count <= 0 || !norm_array)
    return nullptr;
  CLASSIFIER_INSTANCE_STATE& state = instance->classifier;
  try {
    if (!state.static_matches) state.static_matches = new STATIC_MATCH_CACHE;
    STATIC_MATCH_CACHE& cache = *state.static_matches;
    make_context(instance, classifier, &cache.scratch);
    // The first call also passes here, because the kept context is still empty. Clearing destroys
    // the entries, so pointers returned earlier end with it.
    if (cache.scratch != cache.context || cache.bytes > kCacheBytes) {
      cache.matches.clear();
      cache.bytes = 0;
      cache.context.swap(cache.scratch);
    }
    std::vector<uint8_t>& key = cache.scratch;
    key.clear();
    append(&key, features, sizeof(INTEGER_FEATURE) * static_cast<size_t>(count));
    append_value(&key, count);
    append_value(&key, blob_length);
    // The array must hold one factor for each class counted by class_count_of.
    append(&key, norm_array, static_cast<size_t>(class_count_of(classifier)));
    const uint64_t h = hash_of(key);
    // Equal hashes don't prove equal inputs, so the full key is compared for each candidate.
    auto range = cache.matches.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->key == key) return it->second.get();
    std::unique_ptr<STATIC_MATCH> fresh(new STATIC_MATCH);
    // Copied, not moved, because key is the cache's scratch buffer and its size is still needed
    // below.
    fresh->key = key;
    cache.bytes += sizeof(STATIC_MATCH) + key.size();
    return cache.matches.emplace(h, std::move(fresh))->second.get();
  } catch (...) {
    return nullptr;  // matched afresh, as without a cache
  }
}

int static_match_pruned(const STATIC_MATCH* match) { return match ? match->pruned : -1; }

// Check static_match_pruned first: before a list is kept, the pointer leads to no entries.
const PRUNER_RESULT* static_match_list(const STATIC_MATCH* match) { return match ? match->list.data() : nullptr; }

void keep_static_pruner_list(sdk_instance* instance, STATIC_MATCH* match, const PRUNER_RESULT* list, int pruned) {
  if (!instance || !instance->classifier.static_matches || !match || pruned < 0) return;
  try {
    match->list.assign(list, list + pruned);
    // A new list starts with no class matched, even if the entry held matches before.
    match->matched.assign(static_cast<size_t>(pruned), 0);
    match->pruned = pruned;
    instance->classifier.static_matches->bytes += static_cast<size_t>(pruned) * (sizeof(PRUNER_RESULT) + 1);
  } catch (...) {
    // If memory runs out midway, the entry goes back to having no list, so a partial one is never
    // served.
    match->list.clear();
    match->matched.clear();
    match->pruned = -1;
  }
}

bool known_static_class_match(const STATIC_MATCH* match, int i, INT_RESULT* out) {
  // With pruned at -1 each index fails the range test, so the empty vectors are not touched.
  if (!match || i < 0 || i >= match->pruned || !match->matched[static_cast<size_t>(i)]) return false;
  *out = match->list[static_cast<size_t>(i)].match;
  return true;
}

void keep_static_class_match(STATIC_MATCH* match, int i, const INT_RESULT& result) {
  if (!match || i < 0 || i >= match->pruned) return;
  // Overwrites the match inside the kept list itself, so static_match_list shows it from then on
  // too.
  match->list[static_cast<size_t>(i)].match = result;
  match->matched[static_cast<size_t>(i)] = 1;
}

void free_static_match_cache(STATIC_MATCH_CACHE* cache) { delete cache; }
