// Prefix and suffix rules of a dictionary: one rule's condition, key and
// stripping, and the bucketed tables that the word test walks.
#ifndef VK_SPELLCHECK_AFFIXRULE_H
#define VK_SPELLCHECK_AFFIXRULE_H

#include <stdint.h>
#include <wchar.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace vkspellchecker {
namespace Internal {

const int kAffixTextChars = 120;
const int kFlagNameChars = 20;
// Words of this length or more are never looked up.
const int kMaxLookupChars = 35;

// Byte of a character's UTF-8 form that keys rules: the first for
// prefixes, the last for suffixes; 0 when the character has no UTF-8 form.
inline uint8_t KeyByte(wchar_t c, bool suffix) {
  uint32_t v = (uint32_t)c;
  if (c < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  if (v < 0x80) return (uint8_t)v;
  if (suffix) return (uint8_t)(0x80 | (v & 0x3F));
  if (v < 0x800) return (uint8_t)(0xC0 | (v >> 6));
  if (v < 0x10000) return (uint8_t)(0xE0 | (v >> 12));
  return (uint8_t)(0xF0 | (v >> 18));
}

// A stem as a head and a tail, each a piece of a word or of a rule.
struct StemPieces {
  const wchar_t* head = nullptr;
  int headLength = 0;
  const wchar_t* tail = nullptr;
  int tailLength = 0;
  int Length() const { return headLength + tailLength; }
  // Writes the stem with its terminator; returns its length.
  int CopyTo(wchar_t* out) const {
    wmemcpy(out, head, (size_t)headLength);
    wmemcpy(out + headLength, tail, (size_t)tailLength);
    out[headLength + tailLength] = 0;
    return headLength + tailLength;
  }
  bool Equals(const wchar_t* w, int n) const {
    return n == Length() && wmemcmp(w, head, (size_t)headLength) == 0 &&
           wmemcmp(w + headLength, tail, (size_t)tailLength) == 0;
  }
};

class AffixRule {
 public:
  AffixRule() = default;
  virtual ~AffixRule() = default;
  AffixRule(const AffixRule&) = delete;
  AffixRule& operator=(const AffixRule&) = delete;

  // "." alone means no condition; groups in brackets, "^" negates a group.
  void CompileCondition(const wchar_t* text, bool suffix);
  // Whether the key matches at the word's relevant end ("." matches anything).
  bool KeyMatches(const wchar_t* word, int length, bool suffix) const;
  // Strips the affix and restores the strip text; false when the rule does
  // not apply. out holds at least length + kAffixTextChars characters.
  // affixMatched: the caller has seen the affix at the word's end already.
  bool StripForLookup(const wchar_t* word, int length, bool suffix, wchar_t* out, int* outLength,
                      bool affixMatched = false) const;
  // The same without a copy: the stem as two pieces of the word and the
  // strip text; the condition is tested before anything else.
  bool StemFor(const wchar_t* word, int length, bool suffix, StemPieces* stem, bool affixMatched) const;
  // Adds the affix to a stem; false when the rule does not apply.
  bool ApplyForGeneration(const wchar_t* stem, int length, bool suffix, wchar_t* out, int outChars,
                          int* outLength) const;

  // Affix, strip text and key live in one small block of the rule's own,
  // and the condition keeps one 256-bit set per position: a dictionary has
  // thousands of rules, most of them a few characters long.
  void SetTexts(const wchar_t* affixText, int affixChars, const wchar_t* stripText, int stripChars, bool suffix);

  const wchar_t* affix = L"";
  int32_t affixLength = 0;
  const wchar_t* strip = L"";
  int32_t stripLength = 0;
  int32_t conditionLength = 0;
  int32_t crossProduct = 0;
  wchar_t flagName[kFlagNameChars] = {0};
  uint16_t flagNumber = 0;
  const wchar_t* key = L"";
  int32_t keyLength = 0;
  AffixRule* nextInList = nullptr;
  AffixRule* nextIfMatching = nullptr;
  AffixRule* nextIfNotMatching = nullptr;
  AffixRule* nextSameFlag = nullptr;
  // Decimal value of an all-digit flag name (0 otherwise), for flag sets.
  int32_t flagValue = 0;
  int32_t flagNameLength = 0;

 private:
  bool ConditionHolds(const wchar_t* text, bool suffix) const;
  bool Allows(int position, wchar_t c, bool suffix) const {
    uint8_t b = KeyByte(c, suffix);
    return (condition_[(size_t)position * 4 + (b >> 6)] >> (b & 63)) & 1;
  }

  std::unique_ptr<wchar_t[]> texts_;
  std::unique_ptr<uint64_t[]> condition_;  // 4 words per position
};

// The rules of one kind (prefixes or suffixes).
struct AffixTable {
  AffixRule* buckets[256] = {nullptr};
  int32_t ruleCount = 0;
  AffixRule* byFlag[256] = {nullptr};
  int32_t headerCount = 0;

  ~AffixTable();
  void Insert(AffixRule* rule, bool suffix);
  // Threads every bucket's tree into a key-ordered list with skip pointers,
  // and indexes the rules by key.
  void BuildLists();
  void Clear();
  // Calls attempt(rule, affix seen) for every rule with a non-empty key
  // that matches the word, until it returns true; true then.
  template <typename Try>
  bool ForEachMatching(const wchar_t* word, int length, bool suffix, Try attempt) const;

  // Rules by the hash of their key: a word meets only the keys of its own
  // last (first) characters, one probe per length, instead of walking a
  // bucket of hundreds of rules. Keys with "." are walked apart.
  struct KeySlot {
    uint64_t hash = 0;  // 0: empty
    uint32_t first = 0;
    uint32_t count = 0;
  };
  std::vector<KeySlot> keySlots;  // open addressing, a power of two long
  std::vector<const AffixRule*> keyRules;
  std::vector<AffixRule*> wildKeys;
  int32_t longestKey = 0;
  const KeySlot* FindKey(uint64_t hash) const {
    if (keySlots.empty()) return nullptr;
    size_t mask = keySlots.size() - 1;
    for (size_t i = (size_t)(hash ^ (hash >> 29)) & mask;; i = (i + 1) & mask) {
      if (keySlots[i].hash == hash) return &keySlots[i];
      if (keySlots[i].hash == 0) return nullptr;
    }
  }
};

// The word test calls these for every rule it meets; inline.
inline bool AffixRule::KeyMatches(const wchar_t* word, int length, bool suffix) const {
  if (keyLength > length) return false;
  for (int i = 0; i < keyLength; ++i) {
    wchar_t w = suffix ? word[length - 1 - i] : word[i];
    if (key[i] != L'.' && key[i] != w) return false;
  }
  return true;
}

inline bool AffixRule::StemFor(const wchar_t* word, int length, bool suffix, StemPieces* stem,
                               bool affixMatched) const {
  int rest = length - affixLength;
  if (rest < 1 || rest + stripLength < conditionLength) return false;
  int n = rest + stripLength;
  if (suffix) {
    if (!affixMatched && wmemcmp(word + rest, affix, (size_t)affixLength) != 0) return false;
    for (int i = 0, pos = n - conditionLength; i < conditionLength; ++i, ++pos)
      if (!Allows(i, pos < rest ? word[pos] : strip[pos - rest], true)) return false;
    *stem = {word, rest, strip, stripLength};
  } else {
    if (!affixMatched && wmemcmp(word, affix, (size_t)affixLength) != 0) return false;
    for (int i = 0; i < conditionLength; ++i)
      if (!Allows(i, i < stripLength ? strip[i] : word[affixLength + i - stripLength], false)) return false;
    *stem = {strip, stripLength, word + affixLength, rest};
  }
  return true;
}

inline bool AffixRule::StripForLookup(const wchar_t* word, int length, bool suffix, wchar_t* out, int* outLength,
                                      bool affixMatched) const {
  StemPieces stem;
  if (!StemFor(word, length, suffix, &stem, affixMatched)) return false;
  *outLength = stem.CopyTo(out);
  return true;
}

inline uint64_t KeyHashStep(uint64_t h, wchar_t c) { return (h ^ (uint32_t)c) * 1099511628211ull; }
const uint64_t kKeyHashStart = 1469598103934665603ull;
// The hash of a key of n characters; never 0, the empty slot.
inline uint64_t KeySlotHash(uint64_t h, int n) { return (h ^ (uint64_t)n) | 1; }

template <typename Try>
bool AffixTable::ForEachMatching(const wchar_t* word, int length, bool suffix, Try attempt) const {
  if (length == 0) return false;
  // No key starts with the word's first (last) character: nothing to look up.
  if (!buckets[KeyByte(suffix ? word[length - 1] : word[0], suffix)] && wildKeys.empty()) return false;
  uint64_t h = kKeyHashStart;
  int top = length < longestKey ? length : longestKey;
  for (int n = 1; n <= top; ++n) {
    h = KeyHashStep(h, suffix ? word[length - n] : word[n - 1]);
    const KeySlot* slot = FindKey(KeySlotHash(h, n));
    if (!slot) break;  // no key goes on from here
    for (uint32_t i = slot->first; i < slot->first + slot->count; ++i) {
      const AffixRule* r = keyRules[i];
      if (r->KeyMatches(word, length, suffix) && attempt(r, true)) return true;
    }
  }
  for (const AffixRule* r : wildKeys)
    if (r->KeyMatches(word, length, suffix) && attempt(r, false)) return true;
  return false;
}

}  // namespace Internal
}  // namespace vkspellchecker

#endif
