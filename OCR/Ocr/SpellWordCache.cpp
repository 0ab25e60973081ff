/*
 * Keeps rejected words in hash chains so that a repeated word needs no new spell check. Look-ups
 * take the lock shared and only raise an atomic hit count; storing takes it exclusively, and
 * prunes first when the cache is full. The hit count ties the two together, as it decides which
 * entries pruning may free.
 */
#include "SpellWordCache.h"

#include <cstring>
#include <cwchar>
#include <mutex>

#include "OcrMemory.h"
#include "vkstatus.h"

namespace vkocr {

// The first four characters are shifted in by 8 bits, later ones are mixed in by a 5-bit shift and
// exclusive or. "ab" gives 97 * 256 + 98 = 24930, bucket 930 of 4000. The bucket count must not be
// 0.
uint32_t SpellWordCache_HashWord(const wchar_t* word, uint32_t bucketCount) {
  uint64_t h = 0;
  for (uint32_t i = 0; word[i]; ++i) {
    uint64_t c = static_cast<uint32_t>(word[i]);
    if (i < 4)
      h = (h << 8) | c;
    else
      h = ((h << 5) | ((h >> 27) & 31)) ^ c;
  }
  return static_cast<uint32_t>(h % bucketCount);
}

SpellWordCacheEntry* SpellWordCache::FindWordEntry(const wchar_t* word) const {
  if (count_ == 0 || !word) return nullptr;
  for (SpellWordCacheEntry* e = buckets_[SpellWordCache_HashWord(word, kWordCacheBuckets)]; e; e = e->next)
    if (wcscmp(e->word, word) == 0) return e;
  return nullptr;
}

// Look-ups share the lock: the hit count is atomic, and entries are unlinked
// only by pruning and storing, which hold it exclusively.
const SpellWordCacheEntry* SpellWordCache::FindCachedWord(const wchar_t* word) {
  if (!word) return nullptr;
  std::shared_lock<std::shared_mutex> hold(lock_);
  SpellWordCacheEntry* entry = FindWordEntry(word);
  // A stored entry starts at 1, so the first find makes it 2 and Prune, which frees only entries
  // at 1, passes it over. That is why the pointer can be used after the lock is released.
  if (entry) entry->hitCount.fetch_add(1, std::memory_order_relaxed);
  return entry;
}

int32_t SpellWordCache::CacheWord(const wchar_t* word, const vkspellchecker::SpellResultRecord* result) {
  if (!word || !result || !*word) return VK_ERR_INVALID_PARAMETER;
  std::unique_lock<std::shared_mutex> hold(lock_);
  // Two threads can miss the same word and both come to store it; the second one finds it here,
  // and no duplicate is linked.
  if (FindWordEntry(word)) return 1;
  uint32_t bucket = SpellWordCache_HashWord(word, kWordCacheBuckets);
  if (count_ >= kWordCacheCapacity) {
    Prune();
    if (count_ >= kWordCacheCapacity) return 1;
  }
  uint32_t suggestions = result->SuggestionCount < 0 ? 0 : static_cast<uint32_t>(result->SuggestionCount);
  if (suggestions > SPELL_MAX_SUGGESTIONS) suggestions = SPELL_MAX_SUGGESTIONS;
  size_t lengths[SPELL_MAX_SUGGESTIONS];
  size_t length = wcslen(word);
  size_t characters = length + 1;
  for (uint32_t i = 0; i < suggestions; ++i) {
    // The length is bounded, so a suggestion without a terminator is cut. The copy below uses the
    // same lengths and thus fits the size counted here: "teh" with "the" and "ten" takes 4 + 4 + 4
    // = 12 characters.
    lengths[i] = wcsnlen(result->Suggestions[i], SPELL_WORD_CHARS - 1);
    characters += lengths[i] + 1;
  }
  auto* entry = static_cast<SpellWordCacheEntry*>(
      OCR_ALLOC(1, sizeof(SpellWordCacheEntry) + characters * sizeof(wchar_t)));
  if (!entry) return VK_ERR_NO_MEMORY;
  memset(static_cast<void*>(entry), 0, sizeof(SpellWordCacheEntry));
  wchar_t* text = reinterpret_cast<wchar_t*>(entry + 1);
  wmemcpy(text, word, length + 1);
  entry->word = text;
  text += length + 1;
  entry->bestEditDistance = result->BestEditDistance;
  entry->suggestionCount = suggestions;
  for (uint32_t i = 0; i < suggestions; ++i) {
    wmemcpy(text, result->Suggestions[i], lengths[i]);
    text[lengths[i]] = L'\0';
    entry->suggestions[i] = text;
    text += lengths[i] + 1;
    entry->suggestionWeights[i] = result->SuggestionsWeights[i];
  }
  // The block is raw memory, so the atomic has to be constructed in place before the entry is
  // linked.
  new (&entry->hitCount) std::atomic<int32_t>(1);
  SpellWordCacheEntry** link = &buckets_[bucket];
  SpellWordCacheEntry* last = nullptr;
  while (*link) {
    last = *link;
    link = &last->next;
  }
  entry->previous = last;
  *link = entry;
  ++count_;
  return 1;
}

// The caller must hold the lock exclusively. Counts are not lowered, so a word found once stays
// until Clear.
void SpellWordCache::Prune() {
  for (SpellWordCacheEntry*& head : buckets_) {
    SpellWordCacheEntry* e = head;
    while (e) {
      // Read before the entry is freed, since the loop goes on from it.
      SpellWordCacheEntry* next = e->next;
      if (e->hitCount.load(std::memory_order_relaxed) == 1) {
        if (e->previous)
          e->previous->next = next;
        else
          head = next;
        if (next) next->previous = e->previous;
        OCR_FREE(e);
        --count_;
      }
      e = next;
    }
  }
}

// Takes no lock itself. Text and entry share one block, so one free per entry is enough, and the
// emptied heads leave the cache ready for use again.
void SpellWordCache::Clear() {
  if (count_ != 0) {
    for (SpellWordCacheEntry*& head : buckets_) {
      for (SpellWordCacheEntry* e = head; e;) {
        SpellWordCacheEntry* next = e->next;
        OCR_FREE(e);
        e = next;
      }
      head = nullptr;
    }
  }
  count_ = 0;
}

}  // namespace vkocr
