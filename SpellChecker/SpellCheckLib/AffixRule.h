// Prefix and suffix rules of a dictionary: one rule's condition, key and
// stripping, and the bucketed tables that the word test walks.
#ifndef VK_SPELLCHECK_AFFIXRULE_H
#define VK_SPELLCHECK_AFFIXRULE_H

#include <stdint.h>
#include <wchar.h>

#include <memory>

namespace vkspellchecker {
namespace Internal {

const int kAffixTextChars = 120;
const int kFlagNameChars = 20;
// Words of this length or more are never looked up.
const int kMaxLookupChars = 35;

// Byte of a character's UTF-8 form that keys rules: the first for
// prefixes, the last for suffixes; 0 when the character has no UTF-8 form.
uint8_t KeyByte(wchar_t c, bool suffix);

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
  bool StripForLookup(const wchar_t* word, int length, bool suffix, wchar_t* out, int* outLength) const;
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
  // Threads every bucket's tree into a key-ordered list with skip pointers.
  void BuildLists();
  void Clear();
};

}  // namespace Internal
}  // namespace vkspellchecker

#endif
