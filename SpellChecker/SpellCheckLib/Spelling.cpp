/*
 * Decides whether a word is spelled correctly and, on request, fills in suggestions. Run merges
 * the options, converts the input and handles over-long words before it calls Verdict, which
 * strips surrounding marks and accepts on the first rule that fits. Joined words go through
 * VerdictOnParts, which calls Verdict again part by part. Ordinary lookups end in CandidateTest,
 * which tries other capitalisations and can leave near misses in candidates_. That list, prefix_
 * and suffix_ belong to the check in progress, so one engine serves one check at a time.
 */
#include "Spelling.h"

#include <string.h>

#include <algorithm>

#include "SpellingText.h"
#include "vkstatus.h"

namespace vkspellchecker {
namespace Internal {

namespace {

// Eight characters more than kWordChars. Code that builds a longer form in place still has to stop
// at kBuf.
const int kBuf = kWordChars + 8;

// A word in a fixed buffer, always NUL-terminated.
struct Word {
  wchar_t s[kBuf];
  int n = 0;
  Word() { s[0] = 0; }
  explicit Word(const wchar_t* t, int len = -1) { Set(t, len); }
  void Set(const wchar_t* t, int len = -1) {
    // A negative length means "up to the NUL"; longer text is cut to kBuf - 1 without notice.
    n = len < 0 ? (int)wcslen(t) : len;
    if (n > kBuf - 1) n = kBuf - 1;
    // A move and not a copy, because callers pass a pointer into this same buffer to drop leading
    // characters.
    wmemmove(s, t, (size_t)n);
    s[n] = 0;
  }
  // Only shortens; a length of n or more changes nothing.
  void Cut(int len) {
    if (len < n) {
      n = len;
      s[n] = 0;
    }
  }
  bool Contains(wchar_t c) const { return wmemchr(s, c, (size_t)n) != nullptr; }
};

bool AnyOf(const wchar_t* s, int n, bool (*test)(wchar_t)) {
  for (int i = 0; i < n; ++i)
    if (test(s[i])) return true;
  return false;
}

bool LooksLikeAddress(const Word& w) {
  // Every pattern needs one of these characters.
  if (!w.Contains(L'@') && !w.Contains(L'.') && !w.Contains(L':')) return false;
  // Compared in lower case, so "HTTP:" and ".COM" count too.
  Word lower(w.s, w.n);
  LowerInPlace(lower.s, lower.n);
  if (lower.Contains(L'@')) return true;
  if (lower.Contains(L'.') && lower.Contains(L'?')) return true;
  static const wchar_t* const kBeginnings[] = {L"http:", L"https:", L"ftp:", L"sftp:"};
  for (const wchar_t* b : kBeginnings)
    if (wcsncmp(lower.s, b, wcslen(b)) == 0) return true;
  static const wchar_t* const kEndings[] = {L".com", L".net", L".htm", L".html", L".shtml", L".gov", L".org",
                                            L".edu", L".jo", L".uae", L".asp", L".aspx", L".jpm"};
  for (const wchar_t* e : kEndings) {
    const wchar_t* at = wcsstr(lower.s, e);
    // The ending must close the word: "index.html" fails on ".htm" and passes on ".html".
    if (at && at + wcslen(e) == lower.s + lower.n) return true;
  }
  return false;
}

// False for text too long or too repetitive to be worth suggestions. Letters are compared as
// written, so "A" and "a" differ. "senselessness" fails with its six "s", which is why Verdict
// still asks the dictionary afterwards.
bool IsPlausible(const Word& c, const SpellCheckerOptionsRecord& o) {
  if (c.n > o.MaximumWordLength) return false;
  wchar_t letters[kBuf];
  int count = 0;
  for (int i = 0; i < c.n; ++i)
    if (CharIsAlpha(c.s[i])) letters[count++] = c.s[i];
  int distinct = 0;
  int run = 0;
  for (int i = 0; i < count; ++i) {
    // Non-letters were dropped above, so "aa-aa" counts as a run of four and is refused.
    run = i > 0 && letters[i] == letters[i - 1] ? run + 1 : 1;
    if (run >= 4) return false;
    int seen = 0;
    bool first = true;
    for (int j = 0; j < count; ++j) {
      if (letters[j] == letters[i]) {
        if (j < i) first = false;
        ++seen;
      }
    }
    if (seen > 5) return false;
    if (first) ++distinct;
  }
  // At 16 characters the limit is 4.8, so four distinct letters fail and five pass.
  if (c.n >= 16 && (double)distinct < 0.3 * c.n) return false;
  return true;
}

}  // namespace

Spelling::Spelling() : language_(0), options_(), latin_(0) {}

Spelling::~Spelling() = default;

// The options and language are taken over only once the dictionary has loaded. latin_ is set for
// ids below 6 and switches on the letter, all-capitals and lower-case rules below.
int Spelling::Load(int32_t language, const SpellCheckerOptionsRecord& options, const char* path) {
  latin_ = language < 6 ? 1 : 0;
  int st = dictionary_.Load(path);
  if (st != VK_SUCCESS) return st;
  options_ = options;
  language_ = language;
  return VK_SUCCESS;
}

int Spelling::CheckWord(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options) {
  return Run(word, result, options, false);
}

int Spelling::SpellWord(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options) {
  return Run(word, result, options, true);
}

int Spelling::Run(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options,
                  bool suggest) {
  // A short record carries the first eight options; the rest are the engine's.
  SpellCheckerOptionsRecord o = options_;
  if (options) memcpy(&o, options, options->uStructSize == SPELL_OPTIONS_SHORT_SIZE ? 32 : sizeof(o));
  candidates_.clear();
  prefix_.clear();
  suffix_.clear();
  int length = (int)wcslen(word);
  // The result stays as the caller cleared it: not correct and without suggestions, yet with a
  // success status.
  if (o.BusinessCardMode && length < o.MinimumWordLength) return VK_SUCCESS;
  Word w(word);
  // Conversion can change the length, so the tests from here on use w.n and not length.
  if (!dictionary_.InputConversion().empty() && dictionary_.MayConvertInput(word)) {
    std::wstring converted = ConvertText(dictionary_.InputConversion(), word, kWordChars - 1);
    w.Set(converted.c_str(), (int)converted.size());
  }
  if (w.n == 0) return VK_SUCCESS;
  if (suggest) {
    for (int i = 0; i < SPELL_MAX_SUGGESTIONS; ++i) {
      result->SuggestionsWeights[i] = 0;
      result->SuggestionsEditDistances[i] = 0;
    }
  }
  // Longer words get no suggestions, but the dictionary still knows many
  // of them, and a word the user added is theirs whatever its length; one
  // neither knows was never checked, and the status says so.
  if (w.n > o.MaximumWordLength) {
    // With the default limit of 25, a word of 26 letters comes here. It is looked up without
    // suggestions, and the error is returned only if that does not accept it.
    if (w.n < kMaxLookupChars || !dictionary_.UserWords().empty()) Verdict(w.s, result, o, false, 0);
    if (result->IsWordCorrect) return VK_SUCCESS;
    result->IsUserWord = 0;
    result->BestEditDistance = -1;
    return VK_ERR_TEXT_TOO_LONG;
  }
  Verdict(w.s, result, o, suggest, 0);
  return VK_SUCCESS;
}

// Accepts digits followed by exactly the right English ending, in either case. "22nd" takes "nd"
// from its last digit; in "112th" the "1" before the "2" makes it "th". Bare digits are not an
// ordinal.
bool Spelling::IsOrdinal(const wchar_t* word) const {
  int digits = 0;
  while (IsDigit(word[digits])) ++digits;
  if (digits == 0 || word[digits] == 0) return false;
  wchar_t rest[kBuf];
  int n = 0;
  for (const wchar_t* p = word + digits; *p && n < kBuf - 1; ++p) rest[n++] = FoldLower(*p);
  rest[n] = 0;
  wchar_t last = word[digits - 1];
  bool teen = digits >= 2 && word[digits - 2] == L'1';  // 11th, 12th and 13th
  const wchar_t* ending = teen ? L"th" : last == L'1' ? L"st" : last == L'2' ? L"nd" : last == L'3' ? L"rd" : L"th";
  return wcscmp(rest, ending) == 0;
}

// True means the spelling rules do not apply. Verdict accepts such a word if cleaning left it
// unchanged, and otherwise offers the cleaned form.
bool Spelling::NotToBeChecked(const wchar_t* word, const SpellCheckerOptionsRecord& o) const {
  int n = (int)wcslen(word);
  if (n == 0) return true;
  if (latin_) {
    // Tokens without any letter (symbols, dashes) are not words to check;
    // letters of other scripts are, and U+FFFD stands for an unreadable one.
    if (!AnyOf(word, n, CharIsAlpha) && !wcschr(word, 0xFFFD)) return true;
    if (o.IgnoreAllCapsWords) {
      bool allCaps = true;
      // Only A to Z count, so one digit or accented capital keeps the word in the check.
      for (int i = 0; i < n && allCaps; ++i) allCaps = IsCapitalAZ(word[i]);
      if (allCaps) return true;
    }
  }
  if (o.IgnoreWordsWithDigits && AnyOf(word, n, IsDigit)) return true;
  if (o.IgnoreHtml && wcschr(word, L'<') && wcschr(word, L'/') && wcschr(word, L'>')) return true;
  return false;
}

// Lets a user word stored in lower case match "Word" or "WORD" too; the reverse does not hold,
// since the stored form is not folded here.
bool Spelling::IsUserWordOrLower(const wchar_t* word) const {
  if (dictionary_.UserWords().empty()) return false;
  if (dictionary_.IsUserWord(word)) return true;
  if (!latin_) return false;
  Word lower(word);
  LowerInPlace(lower.s, lower.n);
  return dictionary_.IsUserWord(lower.s) != 0;
}

// Puts text in the first slot as the sole suggestion, with weight 1 and its distance from the word
// as the caller wrote it.
void Spelling::AddSingleSuggestion(const wchar_t* original, const wchar_t* text, SpellResultRecord* result,
                                   const SpellCheckerOptionsRecord& o) {
  Word t(text);
  t.Cut(kWordChars - 1);
  wmemcpy(result->Suggestions[0], t.s, (size_t)t.n + 1);
  result->SuggestionCount = 1;
  result->SuggestionsWeights[0] = 1;
  int d = Distance(original, t.s, o, kKindVerdict, 0);
  result->SuggestionsEditDistances[0] = d;
  result->BestEditDistance = d;
}

// A plain yes or no: no weight, no candidate list, and no try with a capital first letter.
bool Spelling::KnownWord(const wchar_t* word, const SpellCheckerOptionsRecord& o) {
  return CandidateTest(word, word, nullptr, nullptr, o, kKindVerdict, true);
}

// Words joined by spaces or periods are accepted when every part is; the
// suggestions are those of the first part that is not.
void Spelling::VerdictOnParts(const wchar_t* word, wchar_t separator, SpellResultRecord* result,
                              const SpellCheckerOptionsRecord& o, bool suggest, int depth) {
  Word w(word);
  int start = 0;
  while (start <= w.n) {
    int end = start;
    while (end < w.n && w.s[end] != separator) ++end;
    // Empty parts from doubled, leading or trailing separators are skipped.
    if (end > start) {
      Word part(w.s + start, end - start);
      Verdict(part.s, result, o, false, depth + 1);
      if (!result->IsWordCorrect) {
        if (suggest) {
          // The first pass may have left candidates of this part, so the lists are emptied before
          // the pass that collects suggestions.
          candidates_.clear();
          prefix_.clear();
          suffix_.clear();
          Verdict(part.s, result, o, true, depth + 1);
        }
        result->IsWordCorrect = 0;
        return;
      }
    }
    start = end + 1;
  }
  result->IsWordCorrect = 1;
}

// Leaving without accept() means the word is wrong. word stays as given, w loses its opening
// marks, and c is the cleaned core that is looked up. prefix_ and suffix_ hold what framed() puts
// back around c. depth grows with each split and limits further splitting.
void Spelling::Verdict(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord& o,
                       bool suggest, int depth) {
  result->BestEditDistance = -1;
  result->IsWordCorrect = 0;
  prefix_.clear();
  suffix_.clear();
  auto accept = [&]() { result->IsWordCorrect = 1; };
  Word w(word);
  const bool french = language_ == kFrench;

  // Codes and part numbers, web and mail addresses.
  if (AnyOf(w.s, w.n, IsDigit) && AnyOf(w.s, w.n, IsCapitalAZ) && w.Contains(L' ')) return accept();
  if (LooksLikeAddress(w)) return accept();
  // Several words: each must be one.
  if (depth == 0 && w.Contains(L' ')) return VerdictOnParts(w.s, L' ', result, o, suggest, depth);
  // Brackets and quotes in front: the word behind them is what is checked.
  int lead = 0;
  // (French elisions keep their apostrophe: "'tis" is tested below.)
  while (lead < w.n && IsOpeningMark(w.s[lead]) && !(french && IsApostropheLike(w.s[lead]))) ++lead;
  std::wstring opening(w.s, (size_t)lead);
  if (lead > 0) w.Set(w.s + lead, w.n - lead);
  const int L = w.n;
  if (L == 0) return accept();

  // An inner period: numbers, abbreviations ("e.g.", "U.S."), or words run
  // together at a missed space, which must each be words.
  const wchar_t* dot = wcschr(w.s, L'.');
  // Only a period inside the word counts; one at the very end is handled below as an abbreviation
  // or a closing mark.
  if (dot && dot != w.s && dot != w.s + L - 1) {
    if (AnyOf(w.s, L, IsDigit)) return accept();
    bool shortParts = true;
    for (int i = 0, run = 0; i <= L && shortParts; ++i) {
      if (i == L || w.s[i] == L'.') {
        // No stretch between periods may exceed two characters: "e.g." is accepted here, while
        // "end.Then" is split into "end" and "Then".
        run = 0;
      } else if (++run > 2) {
        shortParts = false;
      }
    }
    if (shortParts) return accept();
    if (depth < 2) return VerdictOnParts(w.s, L'.', result, o, suggest, depth + 1);
  }
  // Elisions, contractions and possessives.
  if (french) {
    if (IsApostropheLike(w.s[0])) return accept();
    if (L >= 3 && (w.s[0] == L'q' || w.s[0] == L'Q') && (w.s[1] == L'u' || w.s[1] == L'U') &&
        IsApostropheLike(w.s[2]))
      return accept();
    if (L >= 2 && IsApostropheLike(w.s[1]) && IsElisionLetter(w.s[0])) return accept();
  } else if (language_ == kEnglish) {
    // Words such as "John's" and "don't" skip the contraction test and go on to the general rules.
    bool possessive = L >= 3 && (w.s[L - 1] == L's' || w.s[L - 1] == L't') &&
                      (w.s[L - 2] == 0x27 || w.s[L - 2] == 0x2019);
    int q = 1;
    while (q < L - 1 && w.s[q] != 0x27 && w.s[q] != 0x2019) ++q;
    if (!possessive && q < L - 1) {
      // A contraction: the word itself, or a word and a clitic ("could've").
      Word whole(w.s, L);
      // The whole word is looked up with the straight apostrophe, whichever of the two was typed.
      for (int i = 0; i < whole.n; ++i)
        if (whole.s[i] == 0x2019) whole.s[i] = 0x27;
      if (KnownWord(whole.s, o)) return accept();
      Word left(w.s, q);
      Word right(w.s + q + 1, L - q - 1);
      LowerInPlace(right.s, right.n);
      // For "could've", q is 5, left is "could" and right is "ve"; both halves must pass.
      if (IsEnglishClitic(right.s) && KnownWord(left.s, o)) return accept();
    }
  }
  const bool endsInOnlyPeriod = dot && dot == w.s + L - 1;
  // Numbers and punctuation.
  if (InP1(w.s[0])) return accept();
  bool allP2 = true;
  for (int i = 0; i < w.n && allP2; ++i) allP2 = InP2(w.s[i]);
  if (allP2) return accept();
  if (AnyOf(w.s, w.n, IsDigit) && AnyOf(w.s, w.n, InP1)) return accept();
  // An abbreviation with its period.
  if (endsInOnlyPeriod && CandidateTest(w.s, w.s, nullptr, &candidates_, o, kKindVerdict, false)) return accept();

  // Cleaning.
  const int M = w.n;
  int cut = 0;
  while (cut < M && !IsCleaningDelimiter(w.s[cut], french)) ++cut;
  Word c(w.s, cut);
  int k = c.n;
  // "However," and "Today." are cut like "however,": the word test knows
  // the capitalised forms of lower-case words.
  bool known = false;  // c as cut is a word; kept while c stays as cut
  // Only the last character was cut. For "however," M is 8 and cut is 7; as "however" is known, k
  // becomes 7, suffix_ gets the comma and the word counts as unchanged. If the core is unknown, k
  // is M and the mark is left out of suffix_.
  if (cut == M - 1) {
    known = KnownWord(c.s, o);
    k = known ? M - 1 : M;
  }
  // Two or more digits at the end are removed: "word12" becomes "word", while "word1" stays.
  // suffix_ does not get the digits, so a known core is offered as a suggestion and not accepted.
  if (c.n > 1 && IsDigit(c.s[c.n - 1]) && IsDigit(c.s[c.n - 2])) {
    while (c.n > 0 && IsDigit(c.s[c.n - 1])) c.Cut(c.n - 1);
    known = false;
  }
  bool possessive = false;
  if (c.n > 2 && c.s[c.n - 1] == L's' && (c.s[c.n - 2] == 0x27 || c.s[c.n - 2] == 0x2019)) {
    // An entry that exists only with its "'s" keeps it.
    Word whole(c.s, c.n);
    whole.s[whole.n - 2] = 0x27;
    if (!KnownWord(whole.s, o) || KnownWord(Word(c.s, c.n - 2).s, o)) {
      // For "John's", c becomes "John", k drops from 6 to 4 and suffix_ takes the "'s", so the
      // word is judged by "John" and still counts as unchanged.
      c.Cut(c.n - 2);
      k -= 2;
      possessive = true;
      known = false;
    }
  }
  if (c.n < M) {
    if (k >= 0 && k <= M) suffix_.assign(w.s + k, (size_t)(M - k));
    if (c.n == 0 || c.s[0] != w.s[0]) {
      int p = M - c.n - (int)suffix_.size();
      if (p > 0) prefix_.assign(w.s, (size_t)p);
    }
    // A stray mark and letter at the end are dropped for good. The word then no longer equals c
    // plus suffix_, so a known core is offered without them.
    if (suffix_.size() == 2 && suffix_[0] != L'/' && CharIsAlpha(suffix_[1]) && !possessive) suffix_.clear();
  }
  prefix_.insert(0, opening);
  if (c.n == 0) return accept();
  if (french && (c.s[0] == 0xFB01 || c.s[0] == 0xFB02)) {
    // The single-character ligature is written out as "fi" or "fl". c then differs from w, so a
    // known word is suggested in plain letters and not accepted as written.
    wchar_t second = c.s[0] == 0xFB01 ? L'i' : L'l';
    Word t;
    t.s[0] = L'f';
    t.s[1] = second;
    t.n = 2;
    for (int i = 1; i < c.n && t.n < kBuf - 1; ++i) t.s[t.n++] = c.s[i];
    t.s[t.n] = 0;
    c = t;
    known = false;
  }
  // Letter runs and repeats mark recognition garbage, but real words have
  // them too ("senselessness"): the dictionary is asked first, and garbage
  // gets no suggestions.
  if (!IsPlausible(c, o)) {
    // Text that cleaning altered gets no second chance here, and a word exempt from checking is
    // not accepted either once it looks like garbage.
    if (w.n != c.n + (int)suffix_.size() || NotToBeChecked(c.s, o)) return;
    if (IsUserWordOrLower(c.s)) {
      result->IsUserWord = 1;
      return accept();
    }
    if (c.n < kMaxLookupChars && KnownWord(c.s, o)) accept();
    return;
  }

  auto framed = [&]() { return prefix_ + std::wstring(c.s, (size_t)c.n) + suffix_; };
  // True when c followed by suffix_ gives w again. Opening marks do not count as a change, since w
  // has already lost them.
  bool unchanged = (w.n == c.n && wmemcmp(w.s, c.s, (size_t)c.n) == 0) ||
                   (w.n == c.n + (int)suffix_.size() && wmemcmp(w.s, c.s, (size_t)c.n) == 0 &&
                    wmemcmp(w.s + c.n, suffix_.data(), suffix_.size()) == 0);
  bool fixable = false;
  if (unchanged) {
    if (IsOrdinal(c.s) || NotToBeChecked(c.s, o)) return accept();
    if (IsUserWordOrLower(c.s)) {
      result->IsUserWord = 1;
      return accept();
    }
    if (known || CandidateTest(c.s, c.s, nullptr, &candidates_, o, kKindVerdict, false)) return accept();
  } else {
    if (IsOrdinal(c.s) || NotToBeChecked(c.s, o)) {
      // Right only after cleaning: the word as written stays wrong, and the cleaned form becomes
      // its one suggestion.
      fixable = true;
    } else if (IsUserWordOrLower(c.s)) {
      result->IsUserWord = 1;
      if (suggest) AddSingleSuggestion(word, framed().c_str(), result, o);
      return;
    } else if (known || CandidateTest(c.s, c.s, nullptr, &candidates_, o, kKindVerdict, false)) {
      fixable = true;
    }
  }
  // Sharp s read as "ss".
  if (!fixable && language_ == kGerman && o.OcrMode && c.Contains(0xDF)) {
    Word t;
    // One sharp s writes two characters, so the loop stops while there is room for both and the
    // NUL. "daß" is looked up as "dass".
    for (int i = 0; i < c.n && t.n < kBuf - 2; ++i) {
      if (c.s[i] == 0xDF) {
        t.s[t.n++] = L's';
        t.s[t.n++] = L's';
      } else {
        t.s[t.n++] = c.s[i];
      }
    }
    t.s[t.n] = 0;
    if (CandidateTest(t.s, t.s, nullptr, &candidates_, o, kKindVerdict, false)) {
      if (unchanged) return accept();
      fixable = true;
    }
  }
  if (!suggest) return;
  if (fixable) {
    AddSingleSuggestion(word, framed().c_str(), result, o);
    return;
  }
  // Passes both the cleaned core and the word as the caller gave it.
  Suggest(c.s, word, result, o);
}

// Tells whether candidate stands as a word in the form given. A false result may still have
// recorded a differently capitalised form in list. weight is written only when a lookup succeeds;
// ordinals, plain numbers and bare elisions return true without touching it.
bool Spelling::CandidateTest(const wchar_t* original, const wchar_t* candidate, int32_t* weight,
                             CandidateList* list, const SpellCheckerOptionsRecord& o, int kind, bool noCapitalise) {
  int origLength = (int)wcslen(original);
  Word x(candidate);
  if (IsOrdinal(x.s)) return true;
  if (x.n == origLength) {
    bool digits = true;
    for (int i = 0; i < x.n && digits; ++i) digits = IsDigit(x.s[i]);
    if (digits) return true;
  }
  if (language_ == kFrench) {
    if (x.n >= 3 && (x.s[0] == L'q' || x.s[0] == L'Q') && (x.s[1] == L'u' || x.s[1] == L'U') &&
        IsApostropheLike(x.s[2])) {
      if (x.n == 3) return true;
      // Only what follows "qu'" is looked up; the shorter elisions below work the same way.
      x.Set(x.s + 3, x.n - 3);
    } else if (x.n >= 2 && IsApostropheLike(x.s[1]) && IsElisionLetter(x.s[0])) {
      if (x.n == 2) return true;
      x.Set(x.s + 2, x.n - 2);
    }
  }
  FormList* unfound = kind == kKindSplit ? &unfound_ : nullptr;
  int32_t w = 1;
  auto isWord = [&](const wchar_t* t) { return dictionary_.IsWord(t, &w, unfound) != 0; };
  auto report = [&]() {
    if (weight) *weight = w;
  };
  bool fullTest = true;
  if (x.n == 0) {
    if (isWord(x.s)) return report(), true;
    fullTest = false;
  } else {
    int caps = 0, digits = 0;
    for (int i = 0; i < x.n; ++i) {
      if (CharIsUpper(x.s[i])) ++caps;
      if (IsDigit(x.s[i])) ++digits;
    }
    // Simple forms are "hello", "Hello", "HELLO" and "B2B". Mixed ones such as "hELLO" take the
    // branch that tries the word as written, then all lower, then all upper case.
    bool simple = caps == 0 || (caps == 1 && CharIsUpper(x.s[0])) || caps + digits == x.n;
    if (simple) {
      if (isWord(x.s)) return report(), true;
    } else {
      if (isWord(x.s)) return report(), true;
      Word lower(x.s, x.n);
      LowerInPlace(lower.s, lower.n);
      if (isWord(lower.s)) {
        // "hELLO" is not "hello" as written: the verdict rejects it and
        // offers the lower-case form; a generated candidate may take it.
        RecordCandidate(original, language_ == kFrench ? candidate : lower.s, w, list, o, kind, 0, false);
        report();
        return kind != kKindVerdict;
      }
      Word upper(x.s, x.n);
      UpperInPlace(upper.s, upper.n);
      if (isWord(upper.s)) {
        RecordCandidate(original, language_ == kFrench ? candidate : upper.s, w, list, o, kind, 0, false);
        report();
        return false;
      }
      // Mixed capitals have had their lower-case try, so the folding below is skipped.
      fullTest = false;
    }
    if (fullTest) {
      bool allLower = true;
      for (int i = 0; i < x.n && allLower; ++i) allLower = CharIsLower(x.s[i]);
      if (!allLower) {
        Word lower(x.s, x.n);
        LowerInPlace(lower.s, lower.n);
        // This is what accepts "Hello" at the start of a sentence when the dictionary has only
        // "hello".
        if (wmemcmp(lower.s, x.s, (size_t)x.n) != 0 && isWord(lower.s)) return report(), true;
        // All capitals of a capitalised word ("PARIS", "MEXICAN").
        if (caps >= 2 && caps + digits == x.n && x.n >= 2) {
          if (dictionary_.IsMixedCaseEntry(std::wstring(lower.s, (size_t)lower.n))) return report(), true;
          // "PARIS" has become "paris" by now; its first letter is raised again so that "Paris"
          // can be found.
          lower.s[0] = CharToUpper(lower.s[0]);
          if (isWord(lower.s)) return report(), true;
        }
      }
    }
  }
  if (kind == kKindSplit) return false;
  if (x.n > 0 && !CharIsUpper(x.s[0]) && !noCapitalise) {
    // "paris" is wrong as written, but "Paris" is recorded as a candidate before false is
    // returned.
    Word cap(x.s, x.n);
    cap.s[0] = CharToUpper(cap.s[0]);
    if (isWord(cap.s)) {
      bool english = language_ == kEnglish;
      // In English, a caller that asks for no weight, as Verdict does, has the capitalised form
      // recorded with the largest int32 value in place of the dictionary's weight.
      int32_t recorded = english && !weight ? 2147483647 : w;
      RecordCandidate(original, english ? cap.s : candidate, recorded, list, o, kind, 0, true);
      report();
      return false;
    }
  }
  return false;
}

}  // namespace Internal
}  // namespace vkspellchecker
