// Word samples for comparing the checker with Hunspell: letter-only tokens
// of a word list and seeded one-edit misspellings of them, in UTF-8 and in
// wide characters.
#ifndef VK_SPELLCHECK_SPELLCORPUS_H
#define VK_SPELLCHECK_SPELLCORPUS_H

#include <stdint.h>
#include <wctype.h>

#include <fstream>
#include <string>
#include <vector>

namespace spellcorpus {

inline std::wstring Wide(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = (unsigned char)s[i];
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + (size_t)extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t v = extra == 0 ? b : extra == 1 ? b & 31 : extra == 2 ? b & 15 : b & 7;
    for (int k = 1; k <= extra; ++k) v = v << 6 | ((unsigned char)s[i + (size_t)k] & 0x3F);
    out.push_back((wchar_t)v);
    i += (size_t)extra + 1;
  }
  return out;
}

inline std::string Utf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    uint32_t c = (uint32_t)wc;
    if (c < 0x80) {
      out.push_back((char)c);
    } else if (c < 0x800) {
      out.push_back((char)(0xC0 | c >> 6));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back((char)(0xE0 | c >> 12));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else {
      out.push_back((char)(0xF0 | c >> 18));
      out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Letters of Latin scripts only (ASCII and Latin-1/Extended-A letters).
inline bool LetterOnly(const std::wstring& w) {
  if (w.empty()) return false;
  for (wchar_t c : w) {
    bool ascii = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    bool latin = c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7;
    if (!ascii && !latin) return false;
  }
  return true;
}

inline bool Alphabetic(const std::string& w) { return LetterOnly(Wide(w)); }

// Every step-th letter-only token of the list, as UTF-8.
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

inline size_t CountTokens(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) n += Alphabetic(line) ? 1 : 0;
  return n;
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

// One deletion, insertion, substitution or transposition of a lower-case
// word of four letters or more, with letters of the given alphabet. Each
// candidate goes through keep() (for instance "the reference rejects it").
template <typename Keep>
std::vector<Misspelling> Misspellings(const std::vector<std::string>& words, size_t count, uint64_t seed,
                                      const std::wstring& alphabet, Keep keep) {
  std::vector<std::wstring> pool;
  for (const std::string& w : words) {
    std::wstring wide = Wide(w);
    bool lower = wide.size() >= 4;
    for (wchar_t c : wide) lower = lower && (uint32_t)towupper((wint_t)c) != (uint32_t)c;
    if (lower) pool.push_back(wide);
  }
  std::vector<Misspelling> out;
  if (pool.empty() || alphabet.empty()) return out;
  Random rnd(seed);
  for (size_t tries = 0; out.size() < count && tries < count * 20; ++tries) {
    const std::wstring& w = pool[rnd.Next((uint32_t)pool.size())];
    std::wstring m = w;
    size_t pos = rnd.Next((uint32_t)w.size());
    wchar_t letter = alphabet[rnd.Next((uint32_t)alphabet.size())];
    switch (rnd.Next(4)) {
      case 0: m.erase(pos, 1); break;
      case 1: m.insert(pos, 1, letter); break;
      case 2: m[pos] = letter; break;
      default:
        if (pos + 1 < m.size()) std::swap(m[pos], m[pos + 1]);
        break;
    }
    if (m == w) continue;
    Misspelling s{Utf8(m), Utf8(w)};
    if (keep(s)) out.push_back(s);
  }
  return out;
}

// The ASCII form of the earlier interface: any one-edit change is kept.
inline std::vector<Misspelling> Misspellings(const std::vector<std::string>& words, size_t count, uint64_t seed) {
  return Misspellings(words, count, seed, L"abcdefghijklmnopqrstuvwxyz", [](const Misspelling&) { return true; });
}

}  // namespace spellcorpus

#endif
