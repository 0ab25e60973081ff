// Character sets and small text helpers of the spelling engine.
#ifndef VK_SPELLCHECK_SPELLINGTEXT_H
#define VK_SPELLCHECK_SPELLINGTEXT_H

#include <stdint.h>
#include <wchar.h>

#include "CharacterCase.h"

namespace vkspellchecker {
namespace Internal {

inline bool IsApostropheLike(wchar_t c) {
  return c == 0x27 || c == 0xB4 || c == 0x60 || c == 0x2018 || c == 0x2019;
}
inline bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
inline bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
inline bool IsCapitalAZ(wchar_t c) { return c >= L'A' && c <= L'Z'; }

// ASCII members of a character set, as a 128-bit mask.
struct AsciiSet {
  uint64_t bits[2] = {0, 0};
  explicit AsciiSet(const char* members) {
    for (const char* p = members; *p; ++p) bits[(unsigned char)*p >> 6] |= 1ull << ((unsigned char)*p & 63);
  }
  bool Has(wchar_t c) const { return c > 0 && c < 0x80 && (bits[c >> 6] >> (c & 63)) & 1; }
};

inline bool InP1(wchar_t c) {
  static const AsciiSet kAscii("!#$%&()*+,-./:;<=>?@[]^_{}~\"`|");
  if (c < 0x80) return kAscii.Has(c);
  return c == 0xB0 || c == 0xB4 || c == 0x2018 || c == 0xA9 || c == 0xA3 || c == 0xAE || c == 0xBB || c == 0xA2;
}
inline bool InP2(wchar_t c) { return IsDigit(c) || InP1(c); }

// What ends the word that is checked: punctuation of P1 but "!" and "_"
// (a word written against "!" is checked with it), in French a smaller set
// without ":", ";", "!" and the quotes, which French sets apart with a space.
inline bool IsCleaningDelimiter(wchar_t c, bool french) {
  if (!french) return InP1(c) && c != L'!' && c != L'_';
  static const AsciiSet kFrench("#$%&()+,-./<=>?@[]_{}~|");
  if (c < 0x80) return kFrench.Has(c);
  return c == 0xB0 || c == 0xA9 || c == 0xA3 || c == 0xAE || c == 0xBB || c == 0xA2;
}

// Brackets and quotes of P1 that open a word: the word behind them is what
// is checked. Marks outside P1 (typographic quotes, guillemets) stay with
// the word.
inline bool IsOpeningMark(wchar_t c) {
  static const AsciiSet kAscii("([{\"`");
  if (c < 0x80) return kAscii.Has(c);
  return c == 0x2018 || c == 0xBB || c == 0xB4;
}

// Clitics of English contractions ("could've", "we'll").
inline bool IsEnglishClitic(const wchar_t* s) {
  static const wchar_t* const kClitics[] = {L"ve", L"ll", L"re", L"d", L"m", L"s", L"t"};
  for (const wchar_t* c : kClitics)
    if (wcscmp(s, c) == 0) return true;
  return false;
}

inline bool IsElisionLetter(wchar_t c) {
  static const AsciiSet kLetters("CDJLMNSTYcdjlmnsty");
  return kLetters.Has(c);
}

// Lower-cases in place; n characters.
inline void LowerInPlace(wchar_t* s, int n) {
  for (int i = 0; i < n; ++i) s[i] = FoldLower(s[i]);
}
inline void UpperInPlace(wchar_t* s, int n) {
  for (int i = 0; i < n; ++i) s[i] = CharToUpper(s[i]);
}

}  // namespace Internal
}  // namespace vkspellchecker

#endif
