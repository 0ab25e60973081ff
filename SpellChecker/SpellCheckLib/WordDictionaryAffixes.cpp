// The dictionary's affix-aware word test and the generation of affixed forms.
#include <algorithm>

#include "WordDictionary.h"

namespace vkspellchecker {
namespace Internal {

namespace {

const int kStemChars = kWordChars + kAffixTextChars + 1;
const int kMaxPrefixForms = 32;

struct PrefixForms {
  wchar_t text[kMaxPrefixForms][kStemChars];
  int length[kMaxPrefixForms];
  // The suffix rule whose stripping gave the form (null for the word): a
  // stem found under a prefix must take that suffix too.
  const AffixRule* suffix[kMaxPrefixForms];
  int count = 0;
  // Entry 0 is the word itself. A form is dropped silently once 32 are held, or when it would not
  // fit with its terminator.
  void Add(const wchar_t* t, int n, const AffixRule* by) {
    if (count >= kMaxPrefixForms || n >= kStemChars) return;
    wmemcpy(text[count], t, (size_t)n);
    text[count][n] = 0;
    length[count] = n;
    suffix[count] = by;
    ++count;
  }
};

void AddUnique(FormList* list, const std::wstring& form) {
  if (std::find(list->begin(), list->end(), form) == list->end()) list->push_back(form);
}

}  // namespace

// Tries user words, then the word list, then undoes suffixes and at last prefixes. The weight
// stays 1 for a user word and on failure. A given unfound collects the stems that failed.
int WordDictionary::IsWord(const wchar_t* word, int32_t* weight, FormList* unfound) const {
  if (weight) *weight = 1;
  if (unfound) unfound->clear();
  if (!word) return 0;
  if (!userWords_.empty() && IsUserWord(word)) return 1;
  int length = (int)wcslen(word);
  // User words were tested above, so this limit does not bind them.
  if (length >= kMaxLookupChars) return 0;
  if (const WordEntry* e = Find(word, length)) {
    if (weight) *weight = e->weight;
    return 1;
  }
  PrefixForms forms;
  forms.Add(word, length, nullptr);
  wchar_t stem[kStemChars];

  // Undoes one rule on w and accepts the result if the stem is an entry whose flags permit the
  // rule. With a suffix rule that strips "y" and adds "ies", "tries" gives the stem "try".
  auto attempt = [&](const AffixRule* rule, const wchar_t* w, int wl, bool suffix, const AffixRule* bySuffix,
                     bool affixMatched) -> bool {
    // A prefix on a suffix-stripped form needs both rules cross-product.
    if (bySuffix && !rule->crossProduct) return false;
    if (wl + rule->stripLength >= kStemChars) return false;
    StemPieces pieces;
    if (!rule->StemFor(w, wl, suffix, &pieces, affixMatched)) return false;
    if (pieces.Equals(w, wl)) return false;
    const WordEntry* e = Find(pieces.head, pieces.headLength, pieces.tail, pieces.tailLength);
    // Taking "ed" off "unlocked" leaves the form "unlock"; taking "un" off that finds "lock",
    // which must then carry the flags of both rules.
    if (e && FlagTest(e->Flags(), e->flagsLength, *rule) &&
        (!bySuffix || (rule->crossProduct && FlagTest(e->Flags(), e->flagsLength, *bySuffix)))) {
      if (weight) *weight = e->weight;
      return true;
    }
    // A cross-product suffix stem waits in forms for the prefix pass and reaches unfound later;
    // other failed stems go there at once. The pieces are joined only here, since Find takes them
    // apart.
    if ((suffix && rule->crossProduct) || unfound) {
      int sl = pieces.CopyTo(stem);
      if (suffix && rule->crossProduct) {
        forms.Add(stem, sl, rule);
      } else {
        unfound->emplace_back(stem, (size_t)sl);
      }
    }
    return false;
  };
  auto walk = [&](const AffixTable& table, const wchar_t* w, int wl, bool suffix, const AffixRule* bySuffix) -> bool {
    if (wl == 0) return false;
    return table.ForEachMatching(w, wl, suffix,
                                 [&](const AffixRule* r, bool seen) { return attempt(r, w, wl, suffix, bySuffix, seen); });
  };

  for (const AffixRule* r = suffixes_.buckets[0]; r; r = r->nextInList)
    if (attempt(r, word, length, true, nullptr, false)) return 1;
  if (walk(suffixes_, word, length, true, nullptr)) return 1;
  if (unfound) {
    unfound->emplace_back(word, (size_t)length);
    // Starts at 1 because entry 0 is the word, added just above.
    for (int i = 1; i < forms.count; ++i) unfound->emplace_back(forms.text[i], (size_t)forms.length[i]);
  }
  if (prefixes_.headerCount == 0) return 0;
  int formCount = forms.count;  // forms added by prefix attempts are not tried again
  for (int i = 0; i < formCount; ++i) {
    for (const AffixRule* r = prefixes_.buckets[0]; r; r = r->nextInList)
      if (attempt(r, forms.text[i], forms.length[i], false, forms.suffix[i], false)) return 1;
  }
  for (int i = 0; i < formCount; ++i)
    if (walk(prefixes_, forms.text[i], forms.length[i], false, forms.suffix[i])) return 1;
  return 0;
}

// Puts suffixes on the stem first, then prefixes on the stem and its cross-product suffix forms.
// Those bases come last in the result, after the other forms. An empty stem or flag string gives
// an empty result.
void WordDictionary::Expand(const wchar_t* stem, const wchar_t* flags, const wchar_t* misspelled, int m,
                            FormList* result) const {
  result->clear();
  if (!stem || !*stem || !flags || !*flags) return;
  std::vector<uint16_t> flagList;
  int flagsLength = (int)wcslen(flags);
  if (HasFlagSets()) {
    if (const std::vector<uint16_t>* set = FlagSet(flags, flagsLength)) flagList = *set;
  } else {
    for (int i = 0; i < flagsLength; ++i) flagList.push_back((uint16_t)flags[i]);
  }
  int stemLength = (int)wcslen(stem);
  std::wstring t(stem, (size_t)stemLength);
  FormList v{t};
  std::vector<uint16_t> prefixFlags;
  wchar_t out[kWordChars];
  int outLength = 0;
  for (uint16_t f : flagList) {
    bool any = false;
    // Every chain is searched, whatever the number of suffix headers, so
    // letter flags expand like numbered ones.
    for (const AffixRule* r = suffixes_.byFlag[f & 0xFF]; r; r = r->nextSameFlag) {
      // The chain is picked by the low byte, so flags 0x0141 and 0x0041 share one and the full
      // number must be compared. The length test also keeps the pointer below from falling before
      // misspelled.
      if (r->flagNumber != f || r->affixLength >= m) continue;
      if (wmemcmp(misspelled + m - r->affixLength, r->affix, (size_t)r->affixLength) != 0) continue;
      any = true;
      if (!r->ApplyForGeneration(stem, stemLength, true, out, kWordChars, &outLength)) continue;
      std::wstring form(out, (size_t)outLength);
      if (form == t) continue;
      AddUnique(r->crossProduct ? &v : result, form);
    }
    // A suffix flag whose endings do not fit misspelled lands here too; it does nothing unless a
    // prefix rule has the same number.
    if (!any && prefixes_.headerCount > 0) prefixFlags.push_back(f);
  }
  for (uint16_t p : prefixFlags) {
    for (const AffixRule* r = prefixes_.byFlag[p & 0xFF]; r; r = r->nextSameFlag) {
      if (r->flagNumber != p || !r->crossProduct) continue;
      for (size_t i = 0; i < v.size(); ++i) {
        // The reference stays valid because new forms go to result, not to v.
        const std::wstring& in = v[i];
        if (!r->ApplyForGeneration(in.c_str(), (int)in.size(), false, out, kWordChars, &outLength)) continue;
        std::wstring form(out, (size_t)outLength);
        if (form != in) AddUnique(result, form);
      }
    }
  }
  for (const std::wstring& form : v) result->push_back(form);
}

}  // namespace Internal
}  // namespace vkspellchecker
