// The spell-check word cache under recognition-like load: 10^6 look-ups
// (and a store for every miss) over 4,000 words from 8 threads. Goal: at
// least half the throughput of std::unordered_map<std::wstring> under
// std::shared_mutex doing the same work (shared look-up, exclusive store of
// the same suggestions).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "SpellWordCache.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kThreads = 8;
const int kCalls = 1000000;
const int kWords = 4000;

// What the anchor stores per word. The hit count is atomic because readers raise it while holding
// only the shared lock.
struct MapEntry {
  std::vector<std::wstring> suggestions;
  std::vector<int32_t> weights;
  std::atomic<int32_t> hits{1};
};

std::vector<std::wstring> MakeWords() {
  std::vector<std::wstring> words;
  uint32_t state = 12345;
  for (int i = 0; i < kWords; ++i) {
    std::wstring w;
    // Lengths run from 4 to 12 letters: i = 8 gives 12 and i = 9 starts again at 4.
    int length = 4 + i % 9;
    for (int k = 0; k < length; ++k) {
      // Unsigned arithmetic wraps at 32 bits, and the fixed starting state makes the same list on
      // each run.
      state = state * 1103515245u + 12345u;
      w += static_cast<wchar_t>(L'a' + (state >> 16) % 26);
    }
    // The letters are followed by the word's own number, so no two words are equal even if their
    // letters are.
    w += std::to_wstring(i);
    words.push_back(w);
  }
  return words;
}

}  // namespace

int main() {
  const std::vector<std::wstring> words = MakeWords();
  auto result = std::make_unique<vkspellchecker::SpellResultRecord>();
  memset(result.get(), 0, sizeof(*result));
  result->SuggestionCount = 3;
  wcscpy(result->Suggestions[0], L"suggestion");
  wcscpy(result->Suggestions[1], L"another");
  wcscpy(result->Suggestions[2], L"third");
  // Scatters the look-ups over the list, with each thread shifted by 97. The product wraps at 32
  // bits before the remainder: thread 0 gets word 0, then word 3761; thread 1 gets 97, then 3858.
  // Both sides use it, so they ask for the same words.
  auto index = [](int t, int i) { return static_cast<size_t>((i * 2654435761u + t * 97u) % kWords); };

  std::unique_ptr<vkocr::SpellWordCache> cache;
  double ours;
  // Each round starts from an empty cache.
  ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    cache.reset(new vkocr::SpellWordCache());
    std::vector<std::thread> threads;
    // Starting and joining the threads is timed on both sides, while building and destroying the
    // cache or map is not.
    auto started = Clock::now();
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kCalls / kThreads; ++i) {
          const wchar_t* w = words[index(t, i)].c_str();
          // Look-up and store are separate calls, so two threads can miss the same word and both
          // store it.
          if (!cache->FindCachedWord(w)) cache->CacheWord(w, result.get());
        }
      });
    for (auto& th : threads) th.join();
    ours = std::min(ours, std::chrono::duration<double>(Clock::now() - started).count());
    cache.reset();
  }

  double anchor = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::unordered_map<std::wstring, std::unique_ptr<MapEntry>> map;
    std::shared_mutex mutex;
    std::vector<std::thread> threads;
    auto started = Clock::now();
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kCalls / kThreads; ++i) {
          const std::wstring& w = words[index(t, i)];
          {
            // The block ends the shared lock before the exclusive one is requested. A shared_mutex
            // cannot be upgraded, so a thread still holding its shared lock would block itself.
            std::shared_lock<std::shared_mutex> read(mutex);
            auto found = map.find(w);
            if (found != map.end()) {
              // Relaxed order is enough, since no other data depends on the count.
              found->second->hits.fetch_add(1, std::memory_order_relaxed);
              continue;
            }
          }
          std::unique_lock<std::shared_mutex> write(mutex);
          // Another thread may have stored the word between the two locks, so it is looked up
          // again before an entry is built.
          if (map.count(w)) continue;
          auto entry = std::make_unique<MapEntry>();
          for (int s = 0; s < result->SuggestionCount; ++s) {
            entry->suggestions.emplace_back(result->Suggestions[s]);
            entry->weights.push_back(result->SuggestionsWeights[s]);
          }
          map.emplace(w, std::move(entry));
        }
      });
    for (auto& th : threads) th.join();
    anchor = std::min(anchor, std::chrono::duration<double>(Clock::now() - started).count());
  }

  // Both sides make the same number of calls, so throughput is the inverse of time: 0.10 s for the
  // anchor and 0.20 s for the cache give 0.50, which just meets the goal.
  double ratio = anchor / ours;  // throughput ratio
  printf("word cache: %d calls over %d words from %d threads\n", kCalls, kWords, kThreads);
  printf("  ours   SpellWordCache FindCachedWord/CacheWord: %.3f s (%.0f calls/s)\n", ours, kCalls / ours);
  printf("  anchor std::unordered_map<std::wstring> under std::shared_mutex: %.3f s (%.0f calls/s)\n", anchor,
         kCalls / anchor);
  printf("  throughput ratio %.2f (goal >= 0.50): %s\n", ratio, ratio >= 0.5 ? "met" : "MISSED");
  return ratio >= 0.5 ? 0 : 1;
}
