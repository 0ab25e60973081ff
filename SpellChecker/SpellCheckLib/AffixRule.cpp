/*
 * Builds the prefix and suffix rules of a spelling dictionary and the tables through which a word
 * test finds them. SetTexts and CompileCondition fill a rule, and Insert hands it to an
 * AffixTable, which owns it from then on and deletes it in Clear. The key and flag number must be
 * set before Insert, which files the rule by them. BuildLists has to follow the last Insert,
 * because ForEachMatching relies on the hash index made there. ApplyForGeneration works in the
 * other direction, from a stem to the affixed word.
 */
#include "AffixRule.h"

#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <vector>

#include "vkkrn_memory.h"

namespace vkspellchecker {
namespace Internal {


void AffixRule::SetTexts(const wchar_t* affixText, int affixChars, const wchar_t* stripText, int stripChars,
                         bool suffix) {
  // One block holds affix, strip text and key, each with its terminator, hence the 3. The public
  // pointers point into it, so a second call invalidates them, and the arguments must not come
  // from this rule's earlier block.
  texts_.reset(new wchar_t[(size_t)(2 * affixChars + stripChars + 3)]);
  wchar_t* a = texts_.get();
  wmemcpy(a, affixText, (size_t)affixChars);
  a[affixChars] = 0;
  wchar_t* s = a + affixChars + 1;
  wmemcpy(s, stripText, (size_t)stripChars);
  s[stripChars] = 0;
  wchar_t* k = s + stripChars + 1;
  // Suffix keys are stored back to front, "ing" as "gni", so that matching starts at the word's
  // last character and keys with a common ending share a beginning.
  for (int i = 0; i < affixChars; ++i) k[i] = suffix ? a[affixChars - 1 - i] : a[i];
  k[affixChars] = 0;
  affix = a;
  affixLength = affixChars;
  strip = s;
  stripLength = stripChars;
  key = k;
  keyLength = affixChars;
}

// Turns the pattern into one set of key bytes per position: "[^ae]y" gives two positions, the
// first allowing every byte but those of a and e, the second only y. With no condition the length
// stays 0 and condition_ null, which is fine because Allows is then not reached.
void AffixRule::CompileCondition(const wchar_t* text, bool suffix) {
  condition_.reset();
  conditionLength = 0;
  if (!text || (text[0] == L'.' && text[1] == 0)) return;
  uint32_t mask[256] = {0};
  bool inGroup = false;
  bool negative = false;
  bool group[256] = {false};
  // Each position is one bit of a 32-bit mask, so the limit also keeps the shift below in range.
  for (const wchar_t* p = text; *p && conditionLength < 32; ++p) {
    uint32_t bit = 1u << conditionLength;
    if (inGroup) {
      if (*p == L'^') {
        negative = true;
      } else if (*p == L']') {
        for (int i = 0; i < 256; ++i) {
          if (group[i] != negative) mask[i] |= bit;
        }
        inGroup = false;
        ++conditionLength;
      } else {
        group[KeyByte(*p, suffix)] = true;
      }
    } else if (*p == L'[') {
      inGroup = true;
      negative = false;
      for (bool& g : group) g = false;
    } else if (*p == L'.') {
      for (uint32_t& m : mask) m |= bit;
      ++conditionLength;
    } else {
      mask[KeyByte(*p, suffix)] |= bit;
      ++conditionLength;
    }
  }
  if (conditionLength == 0) return;
  condition_.reset(new uint64_t[(size_t)conditionLength * 4]());
  // Turns the table round, from positions per byte to bytes per position, the layout Allows reads:
  // byte 121 is bit 57 of the position's word 1.
  for (int i = 0; i < conditionLength; ++i)
    for (int b = 0; b < 256; ++b)
      if (mask[b] & (1u << i)) condition_[(size_t)i * 4 + (size_t)(b >> 6)] |= 1ull << (b & 63);
}

bool AffixRule::ConditionHolds(const wchar_t* text, bool suffix) const {
  for (int i = 0; i < conditionLength; ++i)
    if (!Allows(i, text[i], suffix)) return false;
  return true;
}



// For a suffix rule with strip "y" and affix "ier", "happy" keeps 4 characters and becomes
// "happier". That needs outChars of at least 8, as the terminator must fit too. outLength is
// written only on success.
bool AffixRule::ApplyForGeneration(const wchar_t* stem, int length, bool suffix, wchar_t* out,
                                   int outChars, int* outLength) const {
  if (length < conditionLength) return false;
  if (suffix) {
    // At least one character of the stem must remain after stripping.
    if (stripLength >= length) return false;
    if (stripLength > 0 && wmemcmp(stem + length - stripLength, strip, (size_t)stripLength) != 0) return false;
    if (!ConditionHolds(stem + length - conditionLength, true)) return false;
    int keep = length - stripLength;
    if (keep + affixLength >= outChars) return false;
    wmemcpy(out, stem, (size_t)keep);
    wmemcpy(out + keep, affix, (size_t)affixLength);
    *outLength = keep + affixLength;
  } else {
    if (!ConditionHolds(stem, false)) return false;
    int skip = std::min(stripLength, length);
    int keep = length - skip;
    if (keep + affixLength >= outChars) return false;
    wmemcpy(out, affix, (size_t)affixLength);
    wmemcpy(out + affixLength, stem + skip, (size_t)keep);
    *outLength = keep + affixLength;
  }
  out[*outLength] = 0;
  return true;
}

AffixTable::~AffixTable() { Clear(); }

void AffixTable::Clear() {
  for (AffixRule*& head : buckets) {
    while (head) {
      AffixRule* next = head->nextInList;
      V_ResourceRemove(VK_RESOURCE_OBJECT, head, __LINE__, __FILE__);
      delete head;
      head = next;
    }
  }
  // These chains link the same rules the buckets held, so they are only reset, not deleted again.
  for (AffixRule*& chain : byFlag) chain = nullptr;
  ruleCount = 0;
  headerCount = 0;
  keySlots.clear();
  keyRules.clear();
  wildKeys.clear();
  longestKey = 0;
}

// Until BuildLists runs, every bucket is an unordered list in insertion order
// (newest first), which is also the order of bucket 0 for good.
void AffixTable::Insert(AffixRule* rule, bool suffix) {
  int bucket = rule->keyLength > 0 ? KeyByte(rule->key[0], suffix) : 0;
  // A key whose first character has no key byte cannot be reached.
  if (rule->keyLength > 0 && bucket == 0) bucket = 0;
  rule->nextInList = buckets[bucket];
  buckets[bucket] = rule;
  if (rule->keyLength > 0) {
    // Flags with the same low byte share a chain, for example 0x141 and 0x41, so a walker has to
    // compare the full flagNumber.
    AffixRule*& chain = byFlag[rule->flagNumber & 0xFF];
    rule->nextSameFlag = chain;
    chain = rule;
  }
  ++ruleCount;
}

namespace {

// B extends A: B begins with A, "." in A matching anything.
bool Extends(const AffixRule* a, const AffixRule* b) {
  if (b->keyLength < a->keyLength) return false;
  for (int i = 0; i < a->keyLength; ++i) {
    if (a->key[i] != L'.' && a->key[i] != b->key[i]) return false;
  }
  return true;
}

}  // namespace

void AffixTable::BuildLists() {
  std::vector<AffixRule*> rules;
  for (int b = 1; b < 256; ++b) {
    rules.clear();
    for (AffixRule* r = buckets[b]; r; r = r->nextInList) rules.push_back(r);
    if (rules.empty()) continue;
    // Newest first already; a stable sort keeps equal keys newest first,
    // as a search tree that sends equal keys left would.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const AffixRule* x, const AffixRule* y) { return wcscmp(x->key, y->key) < 0; });
    size_t n = rules.size();
    for (size_t i = 0; i < n; ++i) {
      AffixRule* p = rules[i];
      p->nextInList = i + 1 < n ? rules[i + 1] : nullptr;
      p->nextIfMatching = nullptr;
      p->nextIfNotMatching = nullptr;
      if (i + 1 < n && Extends(p, rules[i + 1])) p->nextIfMatching = rules[i + 1];
      // The first later rule that does not extend p is where a walk goes on when p fails, skipping
      // all keys that begin with p's.
      for (size_t j = i + 1; j < n; ++j) {
        if (!Extends(p, rules[j])) {
          p->nextIfNotMatching = rules[j];
          break;
        }
      }
    }
    // Ends each run of extensions. With keys g, gn, gni, gs, a failed gn leads to gs, but gni gets
    // null: it is reached after gn has matched, and then gs cannot match.
    for (size_t i = 0; i < n; ++i) {
      size_t j = i + 1;
      while (j < n && Extends(rules[i], rules[j])) ++j;
      if (j > i + 1) rules[j - 1]->nextIfNotMatching = nullptr;
    }
    buckets[b] = rules[0];
  }
  keySlots.clear();
  keyRules.clear();
  wildKeys.clear();
  longestKey = 0;
  // Rules of one key stay together, in list order.
  std::vector<std::pair<uint64_t, const AffixRule*>> keyed;
  for (int b = 1; b < 256; ++b) {
    for (AffixRule* r = buckets[b]; r; r = r->nextInList) {
      if (wcschr(r->key, L'.')) {
        wildKeys.push_back(r);
        continue;
      }
      uint64_t h = kKeyHashStart;
      for (int i = 0; i < r->keyLength; ++i) h = KeyHashStep(h, r->key[i]);
      keyed.emplace_back(KeySlotHash(h, r->keyLength), r);
      longestKey = std::max(longestKey, r->keyLength);
    }
  }
  // Brings the rules of one key together for a single slot. Different keys with equal hashes would
  // share it too, which is why ForEachMatching still checks KeyMatches.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const std::pair<uint64_t, const AffixRule*>& a, const std::pair<uint64_t, const AffixRule*>& b) {
                     return a.first < b.first;
                   });
  // Every beginning of a key gets a slot too (without rules), so that the
  // look-up stops at the first length no key goes on from.
  std::vector<uint64_t> beginnings;
  for (const auto& k : keyed) {
    uint64_t h = kKeyHashStart;
    for (int i = 0; i + 1 < k.second->keyLength; ++i) {
      h = KeyHashStep(h, k.second->key[i]);
      beginnings.push_back(KeySlotHash(h, i + 1));
    }
  }
  std::sort(beginnings.begin(), beginnings.end());
  beginnings.erase(std::unique(beginnings.begin(), beginnings.end()), beginnings.end());
  // At least twice as many slots as entries, so FindKey always meets an empty one and stops; 15
  // entries give 32 slots. The power of two lets a mask replace the modulo.
  size_t size = 16;
  while (size < (keyed.size() + beginnings.size()) * 2) size *= 2;
  keySlots.assign(size, KeySlot());
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    while (j < keyed.size() && keyed[j].first == keyed[i].first) keyRules.push_back(keyed[j++].second);
    uint64_t hash = keyed[i].first;
    // The start slot and the step must stay the same as in FindKey, or stored keys are not found.
    size_t k = (size_t)(hash ^ (hash >> 29)) & (size - 1);
    while (keySlots[k].hash != 0) k = (k + 1) & (size - 1);
    keySlots[k].hash = hash;
    keySlots[k].first = (uint32_t)(keyRules.size() - (j - i));
    keySlots[k].count = (uint32_t)(j - i);
    i = j;
  }
  // A beginning that is itself a key finds its slot and leaves the rules there alone. Others get a
  // count of 0: for "gni" alone, g and gn only tell the look-up to go on.
  for (uint64_t hash : beginnings) {
    size_t k = (size_t)(hash ^ (hash >> 29)) & (size - 1);
    while (keySlots[k].hash != 0 && keySlots[k].hash != hash) k = (k + 1) & (size - 1);
    keySlots[k].hash = hash;
  }
}

}  // namespace Internal
}  // namespace vkspellchecker
