// Word samples for comparing the checker with Hunspell: alphabetic tokens of
// a word list and seeded one-edit misspellings of them.
#ifndef VK_SPELLCHECK_SPELLCORPUS_H
#define VK_SPELLCHECK_SPELLCORPUS_H

#include <stdint.h>

#include <fstream>
#include <string>
#include <vector>

namespace spellcorpus {

inline bool Alphabetic(const std::string& w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Every step-th alphabetic token of the list.
inline std::vector<std::string> Tokens(const std::string& path, size_t step, size_t limit) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  size_t n = 0;
  while (std::getline(in, line) && out.size() < limit) {
    if (!Alphabetic(line)) continue;
    if (n++ % step == 0) out.push_back(line);
  }
  return out;
}

struct Misspelling {
  std::string word;
  std::string intended;
};

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)((state_ >> 33) % bound);
  }

 private:
  uint64_t state_;
};

// One deletion, insertion, substitution or transposition of a lower-case word
// of four letters or more.
inline std::vector<Misspelling> Misspellings(const std::vector<std::string>& words, size_t count, uint64_t seed) {
  std::vector<std::string> pool;
  for (const std::string& w : words) {
    bool lower = w.size() >= 4;
    for (char c : w) lower = lower && c >= 'a' && c <= 'z';
    if (lower) pool.push_back(w);
  }
  std::vector<Misspelling> out;
  if (pool.empty()) return out;
  Random rnd(seed);
  while (out.size() < count) {
    const std::string& w = pool[rnd.Next((uint32_t)pool.size())];
    std::string m = w;
    size_t pos = rnd.Next((uint32_t)w.size());
    char letter = (char)('a' + rnd.Next(26));
    switch (rnd.Next(4)) {
      case 0: m.erase(pos, 1); break;
      case 1: m.insert(pos, 1, letter); break;
      case 2: m[pos] = letter; break;
      default:
        if (pos + 1 < m.size()) std::swap(m[pos], m[pos + 1]);
        break;
    }
    if (m != w) out.push_back({m, w});
  }
  return out;
}

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace spellcorpus

#endif
