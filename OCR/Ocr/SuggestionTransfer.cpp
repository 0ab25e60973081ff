// Laying a spell checker's suggestion onto a word's characters, and the
// letter trials that change one typical misreading (m/n for r or n, w for v,
// h/n for f) and ask the checker again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CharacterCalculator.h"
#include "CharacterPostProcessing.h"
#include "OcrMemory.h"
#include "OcrResultFilters.h"
#include "PostProcessText.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

namespace vkocr {

using namespace post;

namespace {

bool SameLetter(wchar_t a, wchar_t b) { return ToLower(a) == ToLower(b); }

// Pairs recognition mixes up; a change outside them needs a guess or a
// doubtful character.
const wchar_t* const kLookAlikes[] = {
    L"Il1|!i/jJ", L"O0oQDCcGe", L"S5s$", L"B8&R", L"Z2z", L"G6b", L"g9qy", L"rnm", L"nu", L"cCe(o",
    L"uvyVwW", L"hbkn", L"ftlr", L"aeosdgcq", L"EFP", L"MNH", L"KkX", L"T7Y",
};

bool LookAlike(wchar_t a, wchar_t b) {
  if (SameLetter(a, b)) return true;
  for (const wchar_t* group : kLookAlikes)
    if (std::wcschr(group, a) && std::wcschr(group, b)) return true;
  return false;
}

bool Tall(wchar_t c) { return IsUpper(c) || IsDigit(c) || In(L"bdfhklt", c); }

// Whether a character may take another letter as its reading.
// Digits other than 0 and 1 (which strokes and rings are also read as).
bool ShapedDigit(int32_t code) { return code >= L'2' && code <= L'9'; }

// The word's short letters, the character at skip aside; a height of 0
// when the word has none.
ShortLetters SmallLettersOf(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t skip) {
  ShortLetters s;
  ShortLettersOf(c, first, last, skip, 1, &s);
  return s;
}

// A letter's usual ink width in small-letter heights, of the faces in use.
double UsualWidth(wchar_t letter) {
  if (In(L"iljI1|!'.,:;", letter)) return 0.5;
  if (In(L"rtf", letter)) return 0.7;
  if (In(L"mwMW", letter)) return 1.55;
  if (In(L"sc", letter)) return 0.85;
  return 1.0;
}

bool Descends(wchar_t letter) { return In(L"gjpqy", letter); }

// An m is about one and a half times as wide as an n, u or r, and a g, p
// or y reaches below the base line where an n or an o ends on it: a box of
// the one is no misreading of the other.
bool ShapeFits(const OcrCharacterRecord& c, wchar_t to, const ShortLetters& small) {
  constexpr double kWideLetter = 1.15, kDescent = 0.2;
  if (small.height <= 0) return true;
  const wchar_t from = static_cast<wchar_t>(c.Code);
  // A small letter needs a small box: a figure, capital or ascender over
  // 1.15 of the word's small letters (a sans face's 0 stands 1.2 above
  // them, round letters' overshoot included) is no x-height letter ("col0"
  // is no "cole"); a t stands too little above the others to tell.
  if (Tall(from) && from != L't' && IsLower(to) && !Tall(to) && !Descends(to) && to != L'i' &&
      Height(c) > 1.15 * small.height)
    return false;
  const double w = static_cast<double>(Width(c)) / small.height;
  if (to == L'm' && In(L"nurh", from)) return w >= kWideLetter;
  if (from == L'm' && In(L"nurh", to)) return w < kWideLetter;
  if (IsLower(to) && IsLower(from) && Descends(to) != Descends(from))
    return (c.Bounds.bottom - small.bottom > kDescent * small.height) == Descends(to);
  return true;
}

// A round small letter read clearly, beside guesses of its own, is no
// misreading of another round letter the engine rated far lower or not at
// all ("tempor" is no "temper"). Other letters are left out: on worn print
// the engine is as sure of an r, f, l or i that is something else.
bool ClearRoundLetterKept(const OcrCharacterRecord& c, wchar_t to) {
  constexpr int32_t kClearRoundLetter = 80, kRoundGuessMargin = 10;
  constexpr wchar_t kRound[] = L"aeos";
  if (!In(kRound, c.Code) || !In(kRound, to) || c.Confidence < kClearRoundLetter || c.GuessCode1 == 0) return false;
  const int32_t guess = c.GuessCode1 == to ? c.GuessConfidence1 : c.GuessCode2 == to ? c.GuessConfidence2 : 0;
  return guess < c.Confidence - kRoundGuessMargin;
}

// Whether character i of the word first..last may read as to.
bool PlausibleChange(const OcrCharacterRecord* word, int32_t first, int32_t last, int32_t i, wchar_t to,
                     const OcrCharacterRecord* before, const OcrCharacterRecord* after) {
  const OcrCharacterRecord& c = word[i];
  if (ClearRoundLetterKept(c, to)) return false;
  if (HasGuess(c, to)) return true;
  // A digit becomes only a letter it looks like: old-style figures read
  // as digits and letters mixed ("8S" for 85) are no misspelt word ("AS").
  if (ShapedDigit(c.Code) && !LookAlike(static_cast<wchar_t>(c.Code), to)) return false;
  // A letter read with near certainty changes only to one of its guesses.
  if (c.Confidence > 94) return false;
  if (!LookAlike(static_cast<wchar_t>(c.Code), to) && c.Confidence > 79) return false;
  // A clear letter changes only to a look-alike its box allows; strokes and
  // rings (l, 1, i; o, 0) the engine confuses however clear they are.
  const wchar_t from = static_cast<wchar_t>(c.Code);
  const bool strokeOrRing = (In(L"Il1|!i/jJ", from) && In(L"Il1|!i/jJ", to)) || (In(L"O0oQ", from) && In(L"O0oQ", to));
  const ShortLetters small = SmallLettersOf(word, first, last, i);
  if ((c.Confidence > 90 && !strokeOrRing) || !ShapeFits(c, to, small)) return false;
  // A tall letter needs a tall box beside short neighbours.
  if (Tall(to) && !Tall(static_cast<wchar_t>(c.Code))) {
    int32_t reference = 0;
    if (before && Tall(static_cast<wchar_t>(before->Code))) reference = std::max(reference, Height(*before));
    if (after && Tall(static_cast<wchar_t>(after->Code))) reference = std::max(reference, Height(*after));
    if (reference && Height(c) < 0.75 * reference) return false;
  }
  return true;
}

// A space the image shows: the gap before at is the word's widest and at
// least twice the others' mean (each counted as at least 2).
bool VisibleBreak(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t at) {
  const int32_t gap = c[at].Bounds.left - c[at - 1].Bounds.right;
  int64_t sum = 0;
  int32_t count = 0, widest = INT32_MIN;
  for (int32_t i = first; i < last; ++i) {
    if (i + 1 == at) continue;
    const int32_t g = c[i + 1].Bounds.left - c[i].Bounds.right;
    widest = std::max(widest, g);
    sum += std::max(2, g);
    ++count;
  }
  if (count == 0) return gap >= 2;
  return gap > widest && gap >= 2.0 * static_cast<double>(sum) / count;
}

// Whether a box has room for two letters: beside the word's small letters,
// most of the two letters' usual widths ("sed" is no "send": an e's box
// holds no "en"), and, for a letter read clearly, nearly all of them unless
// the box is as tall as an ascender or an i's dot makes it ("aliqua" is no
// "siliqua"; "ti" read as an a is, and so is a worn "ai").
bool RoomForTwo(const OcrCharacterRecord& c, double fontHeight, wchar_t a, wchar_t b, int32_t smallHeight) {
  const int32_t w = Width(c), h = Height(c);
  if (smallHeight > 0) {
    const double usual = (UsualWidth(a) + UsualWidth(b) + 0.1) * smallHeight;
    if (w < 0.6 * usual || (c.Confidence >= 80 && w < 0.68 * usual && h < 1.2 * smallHeight)) return false;
  }
  return w >= 0.55 * h || (fontHeight > 0 && w >= 0.4 * fontHeight);
}

// Whether a character is one noise or a stray stroke could make: a stroke
// letter or sign, or a box small beside the word's small letters. A whole
// letter ("x" of "xray") is left to the image.
bool Droppable(const OcrCharacterRecord& d, int32_t smallHeight) {
  if (smallHeight <= 0 || !IsLetter(d.Code) || In(L"iljI", static_cast<wchar_t>(d.Code))) return true;
  return Height(d) < 0.8 * smallHeight || Width(d) < 0.55 * smallHeight;
}

const wchar_t* TargetSet(wchar_t replacement) {
  switch (replacement) {
    case L'r':
    case L'n':
      return L"mnMN";
    case L'v':
      return L"w";
    default:
      return L"hnN";
  }
}

int32_t Length(const wchar_t* s) { return static_cast<int32_t>(std::wcslen(s)); }

}  // namespace

int32_t PagesHelper_MarkWordBreak(OcrZoneCharactersRecord* list, int32_t index, uint32_t flags) {
  if (!list || !list->Characters || list->Count < 2 || index < 0 || static_cast<uint32_t>(index) >= list->Count)
    return VK_ERR_INVALID_PARAMETER;
  OcrCharacterRecord* c = list->Characters;
  if (static_cast<uint32_t>(index) + 1 == list->Count) {
    c[index - 1].Positions |= kEndOfParagraph | kEndOfWord | kEndOfZone;
    return 1;
  }
  if (index > 0) {
    c[index - 1].Positions |= kEndOfWord;
    if (flags & 1) c[index - 1].Positions |= kEndOfLine;
    if (flags & 2) c[index - 1].Positions |= kEndOfParagraph;
  }
  if ((flags & 3) != 3) ++c[index].LeadingSpaces;
  return 1;
}

int32_t PagesHelper_WordDistance(const wchar_t* a, const wchar_t* b, const OcrCharacterRecord* reference, bool first,
                                 bool second) {
  if (!a || !b) return 0;
  const int32_t n = Length(a), m = Length(b);
  if (n > 29 || m > 29) return 0;
  int32_t table[30][30] = {};
  for (int32_t i = 0; i <= n; ++i) table[i][0] = i;
  for (int32_t j = 0; j <= m; ++j) table[0][j] = j;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= m; ++j)
      table[i][j] = std::min({table[i - 1][j] + 1, table[i][j - 1] + 1, table[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
  int32_t distance = table[n][m];
  if (reference && reference->Confidence != 0) {
    if (n && m) distance += (a[0] != b[0]) + (a[n - 1] != b[m - 1]);
    if (!first) ++distance;
    if (second) --distance;
  }
  bool caseOnly = n == m;
  for (int32_t i = 0; caseOnly && i < n; ++i) caseOnly = SameLetter(a[i], b[i]);
  if (caseOnly) distance = std::max(0, distance - 1);
  return distance;
}

int32_t PagesHelper_ApplySuggestion(Internal::CharacterSizeCalculator* calculator, const wchar_t* suggestion,
                                    const wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                                    int32_t* offset, bool split, const wchar_t* allowed, int32_t changedPosition,
                                    bool restrictFirst, bool restrictLast, int32_t mode) {
  (void)mode;
  if (!suggestion || !text || !OcrCharacters_ValidRange(list, first, last)) return 0;
  const int32_t n = last - first + 1, m = Length(suggestion);
  if (Length(text) != n || m == 0 || m > 255) return 0;
  if (m < n - 1 || m > n + 1) return 0;
  const bool hasSpace = std::wcschr(suggestion, L' ') != nullptr && !std::wcschr(text, L' ');
  if (split && !(m == n + 1 && hasSpace)) return 0;
  int32_t prefix = 0, suffix = 0;
  while (prefix < std::min(n, m) && SameLetter(text[prefix], suggestion[prefix])) ++prefix;
  while (suffix < std::min(n, m) - prefix && SameLetter(text[n - 1 - suffix], suggestion[m - 1 - suffix])) ++suffix;
  const int32_t wordDiff = n - prefix - suffix, suggestionDiff = m - prefix - suffix;
  OcrCharacterRecord* c = list->Characters;
  auto allowedLetter = [&](wchar_t letter) { return !allowed || !IsLetter(letter) || std::wcschr(allowed, letter); };
  auto neighbour = [&](int32_t i) -> const OcrCharacterRecord* {
    return i >= 0 && static_cast<uint32_t>(i) < list->Count ? &c[i] : nullptr;
  };

  // Plan: code changes over the aligned part first (the letter trials leave
  // their letter in the text only), then the one structural change.
  std::vector<std::pair<int32_t, wchar_t>> changes;
  auto planCommon = [&](int32_t k, wchar_t to) {
    const int32_t i = first + k;
    if (c[i].Code != to && !SameLetter(static_cast<wchar_t>(c[i].Code), to) && SameLetter(text[k], to))
      changes.emplace_back(i, to);
  };
  for (int32_t k = 0; k < prefix; ++k) planCommon(k, suggestion[k]);
  for (int32_t k = 0; k < suffix; ++k) planCommon(n - 1 - k, suggestion[m - 1 - k]);

  enum { kNone, kDrop, kSplit, kBreak, kMerge } action = kNone;
  int32_t at = -1;
  wchar_t first2 = 0, second2 = 0;
  if (wordDiff == suggestionDiff) {
    for (int32_t k = prefix; k < prefix + wordDiff; ++k) {
      const int32_t i = first + k;
      const wchar_t to = suggestion[k];
      if (to == L' ' || !allowedLetter(to)) return 0;
      if ((restrictFirst && k == 0) || (restrictLast && k == n - 1)) return 0;
      // A letter trial's own letter is taken as tried; any other letter
      // there must still be a plausible reading of the character.
      if ((k != changedPosition || !SameLetter(text[k], to)) &&
          !PlausibleChange(c, first, last, i, to, neighbour(i - 1), neighbour(i + 1)))
        return 0;
      changes.emplace_back(i, to);
    }
  } else if (m == n - 1) {
    if (wordDiff == 1 && suggestionDiff == 0) {
      action = kDrop;
      at = first + prefix;
    } else if (wordDiff == 2 && suggestionDiff == 1 && Mergeable(text[prefix], text[prefix + 1], suggestion[prefix]) &&
               allowedLetter(suggestion[prefix])) {
      action = kMerge;
      at = first + prefix;
      first2 = suggestion[prefix];
    } else {
      return 0;
    }
  } else if (m == n + 1) {
    if (wordDiff == 0 && suggestionDiff == 1 && suggestion[prefix] == L' ') {
      if (prefix == 0 || prefix == n) return 0;
      action = kBreak;
      at = first + prefix;
      if (!VisibleBreak(c, first, last, at)) return 0;
    } else if (wordDiff == 0 && suggestionDiff == 1) {
      // An extra letter: one neighbour of the gap holds two letters.
      int32_t k = prefix - 1;
      if (changedPosition == prefix || prefix == 0) k = prefix;
      if (k >= n) k = n - 1;
      if (k < 0) return 0;
      action = kSplit;
      at = first + k;
      first2 = suggestion[k];
      second2 = suggestion[k + 1];
    } else if (wordDiff == 1 && suggestionDiff == 2) {
      action = kSplit;
      at = first + prefix;
      first2 = suggestion[prefix];
      second2 = suggestion[prefix + 1];
    } else {
      return 0;
    }
    if (action == kSplit) {
      if (first2 == L' ' || second2 == L' ' || !allowedLetter(first2) || !allowedLetter(second2)) return 0;
      const OcrCharacterRecord& s = c[at];
      if (!RoomForTwo(s, OcrCharacter_FontHeight(calculator, s), first2, second2, SmallLettersOf(c, first, last, at).height))
        return 0;
      if (s.Confidence > 94 && at - first != changedPosition && !HasGuess(s, first2)) return 0;
    }
  } else {
    return 0;
  }
  if (action == kDrop) {
    const OcrCharacterRecord& d = c[at];
    if (at == last && d.Code == L's' && d.Confidence > 90) return 1;  // a plural the checker does not know
    if ((IsLetter(d.Code) || IsDigit(d.Code)) && d.Confidence > 94) return 0;
    if (!Droppable(d, SmallLettersOf(c, first, last, at).height)) return 0;
    // A digit that has a shape of its own is no speck: dropping it turns a
    // number into a word ("I9SS" for 1955 to "ISS").
    // So is a one read at 70 or more with a figure's flag and foot, which
    // the one-and-ell step keeps: dropping it makes a code a word ("sp1end"
    // to "spend", "1mm" to "mm").
    if (ShapedDigit(d.Code) || (d.Code == L'1' && FlaggedOne(d) && d.Confidence >= 70)) return 0;
    if (n > 2 && (text[0] == L'e' || text[0] == L'i') && IsUpper(text[1])) {
      bool restLower = true;
      for (int32_t k = 2; k < n; ++k) restLower = restLower && (!IsLetter(text[k]) || IsLower(text[k]));
      if (restLower) return 0;
    }
  }
  if (action == kMerge) {
    const OcrCharacterRecord &a = c[at], &b = c[at + 1];
    if (a.Confidence > 94 && b.Confidence > 94) return 0;
    if (b.Bounds.left - a.Bounds.right > 0.25 * std::max(Height(a), Height(b))) return 0;
  }

  // Apply.
  for (const auto& change : changes) OcrCharacters_ReplaceCode(c, change.first, change.second);
  switch (action) {
    case kNone:
      // The word apart from case: nothing to lay on, and a later, longer
      // suggestion would only add letters the image lacks ("sabine" to
      // "sabines" after "Sabine").
      if (changes.empty() && changedPosition < 0 && wordDiff == 0 && suggestionDiff == 0) return 1;
      return changes.empty() ? 0 : 1;
    case kBreak:
      PagesHelper_MarkWordBreak(list, at, 0);
      return 1;
    case kDrop: {
      const uint32_t ends = c[at].Positions & (kEndOfWord | kEndOfLine | kEndOfParagraph | kEndOfZone);
      if (at > first) {
        c[at - 1].Positions |= ends;
      } else if (at < last && c[at + 1].LeadingSpaces == 0) {
        c[at + 1].LeadingSpaces = c[at].LeadingSpaces;
      }
      if (OcrZoneCharacters_RemoveRange(list, at, at) != 1) return 0;
      if (offset) --*offset;
      return 1;
    }
    case kMerge: {
      OcrCharacterRecord& a = c[at];
      const OcrCharacterRecord& b = c[at + 1];
      a.Bounds.right = std::max(a.Bounds.right, b.Bounds.right);
      a.Bounds.top = std::min(a.Bounds.top, b.Bounds.top);
      a.Bounds.bottom = std::max(a.Bounds.bottom, b.Bounds.bottom);
      a.Positions |= b.Positions;
      a.Confidence = std::min(a.Confidence, b.Confidence);
      OcrCharacters_ReplaceCode(c, at, first2);
      if (OcrZoneCharacters_RemoveRange(list, at + 1, at + 1) != 1) return 0;
      if (offset) --*offset;
      return 1;
    }
    case kSplit: {
      OcrCharacterRecord copy = c[at];
      const int32_t left = c[at].Bounds.left, right = c[at].Bounds.right;
      // Narrow letters take a narrower part of the box.
      const double weightA = In(L"iljtfrI1", first2) ? 0.5 : 1.0, weightB = In(L"iljtfrI1", second2) ? 0.5 : 1.0;
      const int32_t cut = left + static_cast<int32_t>((right - left) * weightA / (weightA + weightB));
      copy.Bounds.left = cut;
      copy.Code = second2;
      copy.GuessCode1 = copy.GuessCode2 = 0;
      copy.LeadingSpaces = 0;
      copy.Positions = c[at].Positions;  // the word keeps its end on its last letter
      // The list's size is all this pass knows of its array.
      OcrZoneCharactersHandle handle{list, list->Count};
      if (OcrCharacters_Insert(&handle, at + 1, copy) != 1) return 0;
      c = list->Characters;
      c[at].Positions = 0;
      c[at].Bounds.right = cut;
      OcrCharacters_ReplaceCode(c, at, first2);
      if (offset) ++*offset;
      return 1;
    }
  }
  return 0;
}

int32_t PagesHelper_TryLetterForm(Internal::CharacterSizeCalculator* calculator,
                                  vkspellchecker::ISpellChecker* checker, wchar_t* text, int32_t first, int32_t last,
                                  OcrZoneCharactersRecord* list, const Internal::RecognitionData* context,
                                  int32_t* offset, bool split, bool capital, wchar_t replacement, int32_t language,
                                  const wchar_t* allowed, const wchar_t* reference, int32_t referenceDistance) {
  (void)capital;
  if (!text || !OcrCharacters_ValidRange(list, first, last)) return 0;
  const int32_t n = Length(text);
  if (n != last - first + 1) return 0;
  std::unique_ptr<vkspellchecker::SpellResultRecord> result(new (std::nothrow) vkspellchecker::SpellResultRecord);
  if (!result) return 0;
  const wchar_t* targets = TargetSet(replacement);
  const bool rn = replacement == L'r' || replacement == L'n';
  const wchar_t* letters = IsUpper(text[0]) && text[0] != L'I' ? allowed : nullptr;
  for (int32_t k = 0; k < n; ++k) {
    const wchar_t original = text[k];
    if (!std::wcschr(targets, original) || original == replacement) continue;
    if (rn && original == L'M' && list->Characters[first + k].Confidence > 90) continue;
    text[k] = replacement;
    auto restore = [&] { text[k] = original; };
    if (reference && referenceDistance != std::abs(Length(reference) - n) &&
        PagesHelper_WordDistance(text, reference, nullptr, true, false) > referenceDistance) {
      restore();
      continue;
    }
    if (PagesHelper_SpellWord(checker, text, language, context, result.get()) || result->SuggestionCount <= 0) {
      restore();
      continue;
    }
    const wchar_t* s1 = result->Suggestions[0];
    const wchar_t* s2 = result->SuggestionCount > 1 ? result->Suggestions[1] : nullptr;
    const wchar_t* chosen = s1;
    const wchar_t* other = s2;
    if (s2) {
      const int32_t l1 = Length(s1), l2 = Length(s2);
      bool secondFirst;
      if (rn && l1 == l2 && k + 1 < l2 && s2[k + 1] == L'u' && !(k + 1 < l1 && s1[k + 1] == L'u')) secondFirst = true;
      else if (l1 == n) secondFirst = false;
      else if (l2 == n) secondFirst = true;
      else secondFirst = std::abs(l2 - n) < std::abs(l1 - n);
      if (secondFirst) std::swap(chosen, other);
    }
    int32_t applied = PagesHelper_ApplySuggestion(calculator, chosen, text, first, last, list, offset, split, letters, k,
                                                  false, false, 0);
    if (!applied && other)
      applied = PagesHelper_ApplySuggestion(calculator, other, text, first, last, list, offset, split, letters, k, false,
                                            false, 0);
    if (applied) return applied;
    restore();
  }
  return 0;
}

int32_t PagesHelper_TryRAndN(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                             wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                             const Internal::RecognitionData* context, int32_t* offset, bool split, bool capital,
                             int32_t language, const wchar_t* reference, int32_t referenceDistance) {
  const int32_t r = PagesHelper_TryLetterForm(calculator, checker, text, first, last, list, context, offset, split,
                                              capital, L'r', language, L"rmnMN", reference, referenceDistance);
  if (r) return r;
  return PagesHelper_TryLetterForm(calculator, checker, text, first, last, list, context, offset, split, capital, L'n',
                                   language, L"rmnMN", reference, referenceDistance);
}

int32_t PagesHelper_TryVForW(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                             wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                             const Internal::RecognitionData* context, int32_t* offset, bool split, bool capital,
                             int32_t language, const wchar_t* reference, int32_t referenceDistance) {
  return PagesHelper_TryLetterForm(calculator, checker, text, first, last, list, context, offset, split, capital, L'v',
                                   language, L"vw", reference, referenceDistance);
}

int32_t PagesHelper_TryFForH(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                             wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                             const Internal::RecognitionData* context, int32_t* offset, bool split, bool capital,
                             int32_t language, const wchar_t* reference, int32_t referenceDistance) {
  return PagesHelper_TryLetterForm(calculator, checker, text, first, last, list, context, offset, split, capital, L'f',
                                   language, L"fhnN", reference, referenceDistance);
}

int32_t PagesHelper_TryLetterPairs(Internal::CharacterSizeCalculator* calculator,
                                   vkspellchecker::ISpellChecker* checker, wchar_t* text, int32_t first, int32_t last,
                                   OcrZoneCharactersRecord* list, const Internal::RecognitionData* context,
                                   int32_t* offset, bool split, bool capital, int32_t language,
                                   const wchar_t* reference, int32_t referenceDistance) {
  int32_t r = PagesHelper_TryRAndN(calculator, checker, text, first, last, list, context, offset, split, capital,
                                   language, reference, referenceDistance);
  if (!r)
    r = PagesHelper_TryVForW(calculator, checker, text, first, last, list, context, offset, split, capital, language,
                             reference, referenceDistance);
  if (!r)
    r = PagesHelper_TryFForH(calculator, checker, text, first, last, list, context, offset, split, capital, language,
                             reference, referenceDistance);
  return r;
}

}  // namespace vkocr
