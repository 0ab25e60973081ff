/*
 * Drives the spelling-result cache through storing, lookup, bucket chaining, pruning when full,
 * clearing and concurrent use. The fixture gives each test a new cache and one reusable result
 * record, which a helper fills with suggestions before a store. Much rests on the hit count:
 * storing a word sets it to 1, FindCachedWord raises it, and FindWordEntry looks without counting,
 * so tests can inspect entries undisturbed. That count later decides which words survive in a full
 * cache.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SpellWordCache.h"
#include "vkstatus.h"

using vkocr::SpellWordCache;
using vkocr::SpellWordCacheEntry;
using vkspellchecker::SpellResultRecord;

namespace {

class WordCache : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_.reset(new SpellWordCache());
    result_.reset(new SpellResultRecord());
    memset(result_.get(), 0, sizeof(SpellResultRecord));
    result_->uStructSize = sizeof(SpellResultRecord);
  }
  // Weights follow the position, 100 for the first word and 101 for the second, so a test can tell
  // that words and weights stay paired. The number of words is not checked against the record's
  // slots.
  void Suggest(std::initializer_list<const wchar_t*> words) {
    result_->SuggestionCount = 0;
    for (const wchar_t* w : words) {
      wcscpy(result_->Suggestions[result_->SuggestionCount], w);
      result_->SuggestionsWeights[result_->SuggestionCount] = 100 + result_->SuggestionCount;
      ++result_->SuggestionCount;
    }
  }
  // Words of five letters or more, all different.
  static std::wstring Word(int i) { return L"w" + std::to_wstring(100000 + i); }

  std::unique_ptr<SpellWordCache> cache_;
  std::unique_ptr<SpellResultRecord> result_;
};

TEST_F(WordCache, HashPacksShortWords) {
  // Characters are packed eight bits each: 97 * 256 + 98 = 24930, and 24930 % 4000 = 930.
  EXPECT_EQ(vkocr::SpellWordCache_HashWord(L"ab", 4000), 930u);
  EXPECT_EQ(vkocr::SpellWordCache_HashWord(L"a", 4000), 97u);
  EXPECT_EQ(vkocr::SpellWordCache_HashWord(L"", 4000), 0u);
  // Beyond four characters the upper bits of the 64-bit value stay.
  uint64_t h = (uint64_t('a') << 24) | (uint64_t('b') << 16) | (uint64_t('c') << 8) | 'd';
  // From the fifth character on, the value is shifted by five and its bits 27 to 31 are also
  // brought round to the bottom. "abcd" shifted this way needs 36 bits, so 32-bit arithmetic would
  // give another bucket.
  h = ((h << 5) | ((h >> 27) & 31)) ^ 'e';
  EXPECT_EQ(vkocr::SpellWordCache_HashWord(L"abcde", 4000), h % 4000);
}

TEST_F(WordCache, StoresFindsAndKeepsFirstResult) {
  EXPECT_EQ(cache_->FindCachedWord(L"cat"), nullptr);
  Suggest({L"cat", L"cot"});
  ASSERT_EQ(cache_->CacheWord(L"cat", result_.get()), 1);
  EXPECT_EQ(cache_->FindCachedWord(L"ca"), nullptr);
  EXPECT_EQ(cache_->FindCachedWord(L"cats"), nullptr);
  const SpellWordCacheEntry* entry = cache_->FindCachedWord(L"cat");
  ASSERT_NE(entry, nullptr);
  // One from the store and one from the lookup just made; the failed lookups of "ca" and "cats"
  // add nothing.
  EXPECT_EQ(entry->hitCount.load(), 2);
  EXPECT_EQ(entry->suggestionCount, 2u);
  EXPECT_STREQ(entry->suggestions[1], L"cot");
  EXPECT_EQ(entry->suggestionWeights[1], 101);
  Suggest({L"dog"});
  // Storing a word already present reports success but changes neither its suggestions nor its hit
  // count.
  EXPECT_EQ(cache_->CacheWord(L"cat", result_.get()), 1);
  EXPECT_EQ(entry->suggestionCount, 2u);
  EXPECT_EQ(entry->hitCount.load(), 2);
  Suggest({});
  // A word without suggestions is cached too, so a null entry means "not cached" and a count of 0
  // means "nothing to suggest".
  ASSERT_EQ(cache_->CacheWord(L"xqz", result_.get()), 1);
  entry = cache_->FindCachedWord(L"xqz");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->suggestionCount, 0u);
  // A count beyond the record's twenty slots is not followed.
  result_->SuggestionCount = 1000;
  ASSERT_EQ(cache_->CacheWord(L"many", result_.get()), 1);
  EXPECT_EQ(cache_->FindCachedWord(L"many")->suggestionCount, 20u);
  EXPECT_EQ(cache_->CacheWord(L"", result_.get()), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(cache_->CacheWord(L"x", nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(cache_->CacheWord(nullptr, result_.get()), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(cache_->Count(), 3u);
}

TEST_F(WordCache, OneBucketKeepsOrder) {
  // "a" and a four-character word packed to 97 + 4000 * k share bucket 97.
  wchar_t other[5] = {0, 0, 0, 0, 0};
  uint32_t packed = 97 + 4000 * 5;  // 20097 = 0x4E81
  // The characters 0x4E and 0x81 pack back to 20097, and 20097 % 4000 = 97, the bucket of "a".
  other[0] = static_cast<wchar_t>(packed >> 8);
  other[1] = static_cast<wchar_t>(packed & 0xFF);
  ASSERT_EQ(vkocr::SpellWordCache_HashWord(other, 4000), 97u);
  Suggest({L"first"});
  ASSERT_EQ(cache_->CacheWord(L"a", result_.get()), 1);
  Suggest({L"second"});
  ASSERT_EQ(cache_->CacheWord(other, result_.get()), 1);
  const SpellWordCacheEntry* first = cache_->FindWordEntry(L"a");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  // The later word is linked behind the earlier one, and both stay reachable with their own
  // suggestions.
  EXPECT_EQ(first->next, cache_->FindWordEntry(other));
  EXPECT_STREQ(cache_->FindCachedWord(other)->suggestions[0], L"second");
  EXPECT_STREQ(cache_->FindCachedWord(L"a")->suggestions[0], L"first");
}

TEST_F(WordCache, FullCachePrunesWordsNeverFound) {
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(cache_->CacheWord(Word(i).c_str(), result_.get()), 1);
  ASSERT_EQ(cache_->Count(), 4000u);
  int found = 0;
  // Looks up words 0, 3, ... 3999, which makes 1334 found words with a hit count of 2; the rest
  // stay at 1.
  for (int i = 0; i < 4000; i += 3, ++found) ASSERT_NE(cache_->FindCachedWord(Word(i).c_str()), nullptr);
  ASSERT_EQ(cache_->CacheWord(L"newcomer", result_.get()), 1);
  // Storing into the full cache drops all words never found, leaving 1334 + 1 = 1335 entries.
  EXPECT_EQ(cache_->Count(), static_cast<uint32_t>(found + 1));
  EXPECT_NE(cache_->FindWordEntry(Word(3).c_str()), nullptr);
  EXPECT_EQ(cache_->FindWordEntry(Word(1).c_str()), nullptr);
  EXPECT_NE(cache_->FindWordEntry(L"newcomer"), nullptr);
}

TEST_F(WordCache, FullCacheOfFoundWordsStoresNothing) {
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(cache_->CacheWord(Word(i).c_str(), result_.get()), 1);
    ASSERT_NE(cache_->FindCachedWord(Word(i).c_str()), nullptr);
  }
  // With every word found once, pruning frees no room. The call still returns 1, so success does
  // not prove that the word was stored.
  EXPECT_EQ(cache_->CacheWord(L"newcomer", result_.get()), 1);
  EXPECT_EQ(cache_->Count(), 4000u);
  EXPECT_EQ(cache_->FindWordEntry(L"newcomer"), nullptr);
  cache_->Clear();
  EXPECT_EQ(cache_->Count(), 0u);
  EXPECT_EQ(cache_->FindCachedWord(Word(0).c_str()), nullptr);
}

TEST_F(WordCache, ThreadsShareTheCache) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 2000; ++i) {
        // Since 7 and 600 share no factor, each thread passes through all 600 words in its 2000
        // steps, offset by its own number; the threads therefore keep meeting on the same words.
        std::wstring w = Word((i * 7 + t) % 600);
        // Lookup and store are separate calls, so two threads can both miss a word and both try to
        // store it. The shared result record is not changed while the threads run.
        if (!cache_->FindCachedWord(w.c_str())) cache_->CacheWord(w.c_str(), result_.get());
      }
    });
  for (auto& th : threads) th.join();
  // Lost races must not leave duplicates, and 600 words stay far below the 4000 at which pruning
  // starts.
  EXPECT_EQ(cache_->Count(), 600u);
  int32_t hits = 0;
  for (int i = 0; i < 600; ++i) hits += cache_->FindWordEntry(Word(i).c_str())->hitCount.load();
  // Every call either found the word (one hit) or stored it (hit count 1) or lost the store race.
  EXPECT_GE(hits, 16000 - 8 * 600);
  EXPECT_LE(hits, 16000);
}

}  // namespace
