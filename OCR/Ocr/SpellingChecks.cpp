// Spelling questions of the post-processing rules: exception words first,
// long Danish words accepted, the recognition options forced on the checker,
// and the engine's cache of rejected words for checks with suggestions.
#include <cstring>
#include <cwchar>
#include <new>

#include "CharacterPostProcessing.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "PostProcessText.h"
#include "RecognitionData.h"
#include "ZonePostProcessing.h"
#include "vkspellchecker.h"

namespace vkocr {

using vkspellchecker::ISpellChecker;
using vkspellchecker::SpellCheckerOptionsRecord;
using vkspellchecker::SpellResultRecord;

namespace {

struct ExceptionWord {
  const wchar_t* word;
  const wchar_t* correction;  // null: the word is accepted as it is
};

// Words recognition gets wrong in a way the dictionary cannot mend, and words
// the dictionary lacks. The short list is the rows before kShortRows.
const ExceptionWord kExceptionWords[] = {
    {L"dll", nullptr}, {L"dlls", nullptr}, {L"lntel", L"Intel"}, {L"lT", L"IT"}, {L"iT", L"IT"},
    {L"favour", nullptr}, {L"eprint", nullptr}, {L"ePrint", nullptr}, {L"lf", L"If"}, {L"Ioan", L"loan"},
    {L"aII", L"all"}, {L"programme", nullptr}, {L"Programme", nullptr}, {L"ls", L"is"}, {L"edu", nullptr},
    {L"Daher", nullptr}, {L"eamings", L"earnings"}, {L"Eamings", L"Earnings"}, {L"iob", L"job"},
    {L"Tomographic", nullptr}, {L"Tomography", nullptr}, {L"Pany", L"Party"}, {L"Panies", L"Parties"},
    {L"pany", L"party"}, {L"panies", L"parties"}, {L"ApI's", L"API's"}, {L"Apl's", L"API's"},
    {L"Sewices", L"Services"}, {L"sewices", L"services"}, {L"Sewice", L"Service"}, {L"sewice", L"service"},
    {L"ai", L"at"}, {L"Isl", nullptr}, {L"nurnber", L"number"}, {L"Nurnber", L"Number"}, {L"0f", L"of"},
    {L"0F", L"OF"}, {L"0ff", L"off"}, {L"0FF", L"OFF"}, {L"Ihad", L"I had"}, {L"IHad", L"I Had"},
    {L"onthe", L"on the"}, {L"ve", nullptr}, {L"cTx", nullptr}, {L"mv", L"my"}, {L"bc", L"be"},
    {L"P/c", nullptr}, {L"Reg", nullptr}, {L"Amazin", nullptr}, {L"eamer", L"earner"}, {L"eamers", L"earners"},
    {L"spc", nullptr}, {L"iOS", nullptr}, {L"iPhone", nullptr}, {L"etc", L"etc."}, {L"halftone", nullptr},
    {L"Halftone", nullptr}, {L"halftoning", nullptr}, {L"Halftoning", nullptr}, {L"vA", nullptr},
    {L"Ib", L"lb"}, {L"Wgt", nullptr}, {L"wgt", nullptr}, {L"Aroad", nullptr}, {L"ipod", L"iPod"},
    {L"lnst", L"Inst"}, {L"Hgl", L"Hgt"}, {L"Blvd", nullptr}, {L"blvd", nullptr}, {L"lnc", L"Inc"},
    // Full list only.
    {L"lCR", L"ICR"}, {L"1CR", L"ICR"}, {L"VORKSUITE", nullptr}, {L"VORKSUlTE", L"VORKSUITE"},
    {L"syper", L"super"}, {L"mer", L"men"}, {L"ber", L"ber"}, {L"Mondy", L"Monday"}, {L"deland", L"Zeland"},
    {L"Healways", L"He always"}, {L"healways", L"he always"}, {L"hartime", L"has time"}, {L"lve", L"I've"},
    {L"Ive", L"I've"}, {L"agoed", L"a good"}, {L"atan", L"at an"}, {L"tobe", L"to be"}, {L"tor", L"for"},
    {L"Kodak", nullptr}, {L"Anto", L"Auto"},
};
// The assertion below checks only the total. A row added before the marker needs this count raised
// as well; left at 70, it would push "lnc" out of the short list.
constexpr size_t kShortRows = 70;
constexpr size_t kAllRows = sizeof(kExceptionWords) / sizeof(kExceptionWords[0]);
static_assert(kAllRows == 90, "exception rows");

// wcsncpy writes no terminator when the source fills the space, so the last character is set by
// hand. Longer words are cut.
void CopyWord(wchar_t* to, const wchar_t* from) {
  std::wcsncpy(to, from, SPELL_WORD_CHARS - 1);
  to[SPELL_WORD_CHARS - 1] = L'\0';
}

// Returns 1 when the word is in the list, not when it is correct; IsWordCorrect holds that answer.
// "dll" is found and correct, "lntel" is found and wrong with "Intel" as its one suggestion. Case
// counts in the comparison, and fields not named here keep what the caller had in them.
int32_t FindException(const wchar_t* word, SpellResultRecord* result, size_t rows, bool distances) {
  if (!word || !result) return 0;
  for (size_t r = 0; r < rows; ++r) {
    const ExceptionWord& row = kExceptionWords[r];
    if (std::wcscmp(row.word, word) != 0) continue;
    CopyWord(result->Word, word);
    result->IsUserWord = 0;
    if (!row.correction) {
      result->IsWordCorrect = 1;
      return 1;
    }
    result->IsWordCorrect = 0;
    CopyWord(result->Suggestions[0], row.correction);
    result->SuggestionCount = 1;
    // Only the full list reports a distance for its correction.
    if (distances) result->SuggestionsEditDistances[0] = 1;
    return 1;
  }
  return 0;
}

// The size is set after the zeroing, which would wipe it. A BestEditDistance of -1 stands for no
// suggestion.
void Clear(SpellResultRecord* result) {
  std::memset(result, 0, sizeof(*result));
  result->uStructSize = sizeof(*result);
  result->BestEditDistance = -1;
}

// Long Danish compounds are rarely in the dictionary.
bool DanishCompound(const wchar_t* word, int32_t language) {
  // A word of 9 characters is accepted, one of 8 still goes to the checker.
  return language == kPostLanguageDanish && std::wcslen(word) > 8;
}

// A null answer is allowed: CacheInUse then says no and the word is checked without the cache.
OcrEngine* EngineOf(const Internal::RecognitionData* context) {
  return context && context->page ? context->page->Engine() : nullptr;
}

// The cache serves only spell-check engine 1, and only with the setting on. A query that fails
// counts as no. A true answer also proves that the engine and its manager exist, which
// SpellWithSuggestions relies on when it fetches the cache.
bool CacheInUse(OcrEngine* engine) {
  if (!engine) return false;
  OcrSettingManager* settings = engine->GetSettingManager();
  OcrSpellCheckManager* manager = engine->GetSpellCheckManager();
  if (!settings || !manager) return false;
  int32_t enabled = 0, inUse = 0;
  if (settings->IsSettingNameSupported("SpellChecker.EnableCache") != 1) return false;
  if (settings->GetBooleanValue("SpellChecker.EnableCache", &enabled) != 1 || !enabled) return false;
  return manager->GetSpellCheckEngine(&inUse) == 1 && inUse == 1;
}

// The checker's options with the recognition mode and edit distance set;
// false keeps the checker's own.
bool RecognitionOptions(ISpellChecker* checker, SpellCheckerOptionsRecord* options) {
  std::memset(options, 0, sizeof(*options));
  options->uStructSize = sizeof(*options);
  if (checker->GetOptions(options) != 1) return false;
  // Set in the caller's copy, which goes along with each check; the options held by the checker
  // are not written here.
  options->OcrMode = 1;
  options->MaximumEditDistance = 3;
  return true;
}

// The order matters: the exception list overrules the dictionary, the Danish rule needs no
// checker, and the cache is asked only when a checker is present. The return value is the answer,
// 1 for a correct word and 0 for a wrong one, a missing checker or a failed check. A long Danish
// word returns 1 with the record still cleared.
int32_t SpellWithSuggestions(ISpellChecker* checker, const wchar_t* word, int32_t language,
                             const Internal::RecognitionData* context, SpellResultRecord* result, bool fullList) {
  if (!word || !result) return 0;
  Clear(result);
  if (FindException(word, result, fullList ? kAllRows : kShortRows, fullList)) return result->IsWordCorrect;
  if (DanishCompound(word, language)) return 1;
  if (!checker) return 0;
  OcrEngine* engine = EngineOf(context);
  const bool cache = CacheInUse(engine);
  if (cache) {
    SpellWordCache& words = engine->GetSpellCheckManager()->WordCache();
    // The entry is read after the cache's lock is released, which works because a found entry is
    // no longer pruned. Only rejected words are stored, so a hit means a wrong word.
    if (const SpellWordCacheEntry* entry = words.FindCachedWord(word)) {
      result->IsWordCorrect = 0;
      CopyWord(result->Word, word);
      const uint32_t count = entry->suggestionCount < SPELL_MAX_SUGGESTIONS ? entry->suggestionCount
                                                                              : SPELL_MAX_SUGGESTIONS;
      result->SuggestionCount = static_cast<int32_t>(count);
      for (uint32_t s = 0; s < count; ++s) {
        CopyWord(result->Suggestions[s], entry->suggestions[s]);
        result->SuggestionsWeights[s] = entry->suggestionWeights[s];
      }
      // The entry has no distances for the single suggestions, so on a hit those stay at the zero
      // set by Clear.
      result->BestEditDistance = count ? entry->bestEditDistance : -1;
      return 0;
    }
  }
  SpellCheckerOptionsRecord options;
  const bool own = RecognitionOptions(checker, &options);
  const int32_t status = checker->Spell(word, result, own ? &options : nullptr);
  // A failed check is not stored, or the word would later be taken as rejected. The answer of
  // CacheWord is ignored, since a word that could not be stored only costs another check.
  if (cache && status == 1 && !result->IsWordCorrect) engine->GetSpellCheckManager()->WordCache().CacheWord(word, result);
  return status == 1 ? result->IsWordCorrect : 0;
}

}  // namespace

// Searches all 90 rows and does not clear the record first.
int32_t SpellExceptionWords_Find(const wchar_t* word, SpellResultRecord* result) {
  return FindException(word, result, kAllRows, true);
}

int32_t SpellExceptionWords_FindShort(const wchar_t* word, SpellResultRecord* result) {
  return FindException(word, result, kShortRows, false);
}

int32_t PagesHelper_SpellWord(ISpellChecker* checker, const wchar_t* word, int32_t language,
                              const Internal::RecognitionData* context, SpellResultRecord* result) {
  return SpellWithSuggestions(checker, word, language, context, result, false);
}

// Uses the cache exactly as PagesHelper_SpellWord does; what differs is the exception list. "tobe"
// is corrected to "to be" here, while the short list lets it through to the cache and the checker.
int32_t PagesHelper_SpellWordCached(ISpellChecker* checker, const wchar_t* word, int32_t language,
                                    const Internal::RecognitionData* context, SpellResultRecord* result) {
  return SpellWithSuggestions(checker, word, language, context, result, true);
}

// A yes or no check that bypasses the word cache. Without a started checker, only words accepted
// by the short list or the Danish rule are correct.
bool PagesHelper_IsWordCorrect(ISpellChecker* checker, const wchar_t* word, int32_t language,
                               SpellResultRecord* result) {
  if (!word) return false;
  if (!result) {
    // The record is 21 KB: one scratch per thread instead of an allocation
    // per word, cleared once; the exception list and the checkers write
    // the answer read from it before it is read.
    thread_local SpellResultRecord scratch = [] {
      SpellResultRecord fresh;
      Clear(&fresh);
      return fresh;
    }();
    result = &scratch;
  } else {
    Clear(result);
  }
  if (FindException(word, result, kShortRows, false)) return result->IsWordCorrect != 0;
  if (DanishCompound(word, language)) return true;
  if (!checker || !checker->IsStarted()) return false;
  SpellCheckerOptionsRecord options;
  const bool mine = RecognitionOptions(checker, &options);
  // Both the call and the record must say yes, so a failed check counts as a wrong word.
  return checker->IsWordCorrect(word, result, mine ? &options : nullptr) == 1 && result->IsWordCorrect;
}

bool PagesHelper_IsWordKnown(ISpellChecker* checker, const wchar_t* word) {
  // No language: its length rule for long words is left out.
  return PagesHelper_IsWordCorrect(checker, word, 0);
}

// Spells only the letters of a text and counts what was dropped. The return value is a status, not
// a verdict: 1 also comes back for unusable arguments, with the counts untouched, and for texts
// that are not sent to the checker. The limit of 64 matches the letter buffer, which needs one
// more place for its terminator.
int32_t PagesHelper_SpellLettersOfWord(const wchar_t* text, int32_t length, SpellResultRecord* result,
                                       int32_t* digits, int32_t* innerOthers, int32_t* allOthers, int32_t* listHit,
                                       ISpellChecker* checker, const SpellCheckerOptionsRecord* options) {
  if (!checker || !text || !result || length < 0 || length > 64) return 1;
  int32_t d = 0, others = 0, leading = 0, trailing = 0, letterCount = 0;
  wchar_t letters[65];
  for (int32_t i = 0; i < length && text[i]; ++i) {
    const wchar_t c = text[i];
    if (post::IsLetter(c)) {
      letters[letterCount++] = c;
      // A letter ends a run of trailing others; a digit does not.
      trailing = 0;
    } else if (post::IsDigit(c)) {
      ++d;
    } else {
      ++others;
      if (!letterCount) ++leading;
      ++trailing;
    }
  }
  letters[letterCount] = L'\0';
  if (digits) *digits = d;
  if (allOthers) *allOthers = others;
  // A text without letters leaves no trailing others behind its last letter.
  if (innerOthers) *innerOthers = letterCount ? others - leading - trailing : 0;
  if (listHit) *listHit = 0;
  if (!letterCount) return 1;
  std::wstring whole(text, static_cast<size_t>(length));
  // Cuts the copy at the first null, where the loop above stopped too. The text must still have
  // length readable characters.
  whole = whole.c_str();
  // The whole text is tried as well because some rows contain digits or signs: "0f" has only the
  // letter f left, but as a whole it matches and gives "of".
  if (SpellExceptionWords_Find(letters, result) || SpellExceptionWords_Find(whole.c_str(), result)) {
    if (listHit) *listHit = 1;
    return 1;
  }
  // Texts of 6 or more characters that are more than half digits skip the checker, and the record
  // stays as the caller passed it. "A12B34" is skipped (8 > 6), "ABC123" is checked (6 is not
  // above 6).
  if (length >= 6 && 2 * d > length) return 1;
  const int32_t status = checker->Spell(letters, result, options);
  // Puts "more" ahead of the name "Moe". Word, weight and distance lie in parallel arrays, so all
  // three have to be swapped together.
  if (std::wcscmp(letters, L"moe") == 0 && !result->IsWordCorrect && result->SuggestionCount >= 2 &&
      std::wcscmp(result->Suggestions[0], L"Moe") == 0 && std::wcscmp(result->Suggestions[1], L"more") == 0) {
    std::swap(result->Suggestions[0], result->Suggestions[1]);
    std::swap(result->SuggestionsWeights[0], result->SuggestionsWeights[1]);
    std::swap(result->SuggestionsEditDistances[0], result->SuggestionsEditDistances[1]);
  }
  return status;
}

}  // namespace vkocr
