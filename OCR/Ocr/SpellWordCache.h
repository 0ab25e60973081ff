// Cache of rejected words with their suggestions, shared by the recognition
// threads of one engine: 4000 buckets, at most 4000 words; when full, the
// words never found again are dropped.
#ifndef VKOCR_SPELLWORDCACHE_H
#define VKOCR_SPELLWORDCACHE_H

#include <atomic>
#include <cstdint>
#include <shared_mutex>

#include "vkspellchecker.h"

namespace vkocr {

// One allocation: the entry, then the word and its suggestions packed after it.
struct SpellWordCacheEntry {
  const wchar_t* word;
  const wchar_t* suggestions[SPELL_MAX_SUGGESTIONS];
  int32_t suggestionWeights[SPELL_MAX_SUGGESTIONS];
  uint32_t suggestionCount;
  std::atomic<int32_t> hitCount;
  int32_t bestEditDistance;
  SpellWordCacheEntry* previous;
  SpellWordCacheEntry* next;
};

enum { kWordCacheBuckets = 4000, kWordCacheCapacity = 4000 };

uint32_t SpellWordCache_HashWord(const wchar_t* word, uint32_t bucketCount);

class SpellWordCache {
 public:
  SpellWordCache() = default;
  ~SpellWordCache() { Clear(); }
  SpellWordCache(const SpellWordCache&) = delete;
  SpellWordCache& operator=(const SpellWordCache&) = delete;

  // Raises the hit count of a found entry, which then stays valid until Clear.
  const SpellWordCacheEntry* FindCachedWord(const wchar_t* word);
  // 1 (also when the word is cached already or the cache is full of found
  // words), -13 for no word, an empty word or no result, -1 without memory.
  int32_t CacheWord(const wchar_t* word, const vkspellchecker::SpellResultRecord* result);
  // Only while nothing else uses the cache.
  void Clear();
  uint32_t Count() const { return count_; }

  // Without the lock; for the holder of the lock.
  SpellWordCacheEntry* FindWordEntry(const wchar_t* word) const;
  void Prune();

 private:
  // The cache's own lock: an engine switch never touches the cache, so
  // sharing the switch's lock would only make look-ups wait for it.
  std::shared_mutex lock_;
  SpellWordCacheEntry* buckets_[kWordCacheBuckets] = {};
  uint32_t count_ = 0;
};

}  // namespace vkocr

#endif
