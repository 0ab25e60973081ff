// The spelling engine: verdicts on recognised words and the suggestion
// search for rejected ones.
#ifndef VK_SPELLCHECK_SPELLING_H
#define VK_SPELLCHECK_SPELLING_H

#include <stdint.h>
#include <wchar.h>

#include <vector>

#include "WordDictionary.h"
#include "vkspellchecker.h"

namespace vkspellchecker {
namespace Internal {

// The generators meet in this record: RecordCandidate fills it and WriteSuggestions sorts by it.
// editDistance is the tuned result of Distance, not a raw edit count, and order is the list size
// at the moment of adding, so it is unique within a list and settles ties.
struct DictionaryCandidate {
  wchar_t word[kWordChars];
  int32_t editDistance;
  int32_t order;
  int32_t weight;
  int32_t kind;  // the generator that found it
};
using CandidateList = std::vector<DictionaryCandidate>;

// The kind changes ranking as well as labelling: in Distance a transposition escapes the
// end-letter penalties, a split costs one more outside OcrMode, and an English replacement costs
// one less inside it.
enum CandidateKind {
  kKindVerdict = 0,
  kKindReplacement = 1,
  kKindSubstitution = 2,
  kKindDeletion = 3,
  kKindInsertion = 4,
  kKindTransposition = 5,
  kKindSplit = 6,
  kKindSimilar = 7
};

enum Language { kEnglish = 1, kSpanish = 2, kFrench = 3, kGerman = 4, kItalian = 5, kKorean = 30 };

class Spelling {
 public:
  Spelling();
  virtual ~Spelling();
  Spelling(const Spelling&) = delete;
  Spelling& operator=(const Spelling&) = delete;

  int Load(int32_t language, const SpellCheckerOptionsRecord& options, const char* path);
  int CheckWord(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options);
  int SpellWord(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options);

  // Acts as the gate before RecordCandidate for generated words. The split generators pass a null
  // weight, because the joined text is recorded with a fixed weight of 1.
  bool CandidateTest(const wchar_t* original, const wchar_t* candidate, int32_t* weight, CandidateList* list,
                     const SpellCheckerOptionsRecord& options, int kind, bool noCapitalise);
  // Returns 1 when an entry was appended, and 0 for a null list or a word already listed in any
  // case.
  int RecordCandidate(const wchar_t* original, const wchar_t* candidate, int32_t weight, CandidateList* list,
                      const SpellCheckerOptionsRecord& options, int kind, int flag, bool capitalise) const;
  int Distance(const wchar_t* original, const wchar_t* candidate, const SpellCheckerOptionsRecord& options,
               int kind, int flag) const;

  WordDictionary& Dictionary() { return dictionary_; }
  const WordDictionary& Dictionary() const { return dictionary_; }

 private:
  int Run(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options, bool suggest);
  void Verdict(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord& options,
               bool suggest, int depth);
  void VerdictOnParts(const wchar_t* word, wchar_t separator, SpellResultRecord* result,
                      const SpellCheckerOptionsRecord& options, bool suggest, int depth);
  // A word in any of its accepted case forms; records nothing.
  bool KnownWord(const wchar_t* word, const SpellCheckerOptionsRecord& options);
  bool IsOrdinal(const wchar_t* word) const;
  bool NotToBeChecked(const wchar_t* word, const SpellCheckerOptionsRecord& options) const;
  bool IsUserWordOrLower(const wchar_t* word) const;
  void AddSingleSuggestion(const wchar_t* original, const wchar_t* text, SpellResultRecord* result,
                           const SpellCheckerOptionsRecord& options);
  void Suggest(const wchar_t* word, const wchar_t* converted, SpellResultRecord* result,
               const SpellCheckerOptionsRecord& options);
  // The scan compares against word, while the distance and capitals of what it records come from
  // original.
  void SimilaritySearch(const wchar_t* word, const wchar_t* original, const SpellCheckerOptionsRecord& options);
  void TryGenerated(const wchar_t* original, const wchar_t* generated, const SpellCheckerOptionsRecord& options,
                    int kind);
  void ApplyReplacement(const wchar_t* original, const std::wstring& word, size_t from,
                        const ReplacementPair& pair, const SpellCheckerOptionsRecord& options, int depth);
  void WriteSuggestions(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord& options);

  int32_t language_;
  SpellCheckerOptionsRecord options_;
  WordDictionary dictionary_;
  int32_t latin_;
  // State of one check.
  CandidateList candidates_;
  // When this is empty and earlier generators already found something, a two-word split is
  // recorded with flag 1, which costs one more in OcrMode.
  FormList unfound_;
  // Joined with suffix_ around each suggestion by WriteSuggestions, in OcrMode only.
  std::wstring prefix_;
  std::wstring suffix_;
  // Refilled by Suggest for each replacement pair and drawn down across the whole recursion of
  // ApplyReplacement.
  int replacementBudget_ = 0;
};

}  // namespace Internal
}  // namespace vkspellchecker

#endif
