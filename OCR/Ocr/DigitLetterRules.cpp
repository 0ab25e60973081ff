// Digits and letters that recognition confuses: 0/O/o, 1/l/I, 9/g, S/$ and
// the digits and separators of dates.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <tuple>
#include <vector>

#include "CharacterPostProcessing.h"
#include "CharacterCalculator.h"
#include "OcrResultFilters.h"
#include "PostProcessText.h"
#include "ZonePostProcessing.h"

namespace vkocr {

using namespace post;

namespace {

bool WordRange(const OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset, int32_t* first,
               int32_t* last) {
  if (!word) return false;
  *first = word->FirstCharacterIndex + offset;
  *last = word->LastCharacterIndex + offset;
  return OcrCharacters_ValidRange(list, *first, *last);
}

bool Numeric(int32_t code) { return IsDigit(code) || IsSeparator(code); }

// Brackets and quotes round a number or code, and sentence marks after it.
void TrimMarks(const OcrCharacterRecord* c, int32_t* first, int32_t* last) {
  while (*first <= *last && In(L"(\"'[\x201C\x2018", c[*first].Code)) ++*first;
  while (*last >= *first && In(L")\"']!?;:,.\x201D\x2019", c[*last].Code)) --*last;
}

// Rounds over first..last until one changes nothing: each character beside
// a digit or separator (as the round began) that `zero` accepts, given its
// index, code and numeric neighbours (1 or 2), becomes 0.
template <class Rule>
void ZeroBesideNumbers(OcrCharacterRecord* c, int32_t first, int32_t last, Rule zero) {
  std::vector<int32_t> codes(static_cast<size_t>(last - first + 1));
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = first; i <= last; ++i) codes[i - first] = c[i].Code;
    for (int32_t i = first; i <= last; ++i) {
      const int32_t code = codes[i - first];
      const int32_t numeric = (i > first && Numeric(codes[i - first - 1])) + (i < last && Numeric(codes[i - first + 1]));
      if (numeric == 0 || !zero(i, code, numeric)) continue;
      OcrCharacters_ReplaceCode(c, i, L'0');
      changed = true;
    }
  }
}

// Letters other than O and o.
bool OtherLetter(int32_t code) { return IsLetter(code) && code != L'O' && code != L'o'; }

// Step one of the amount rule: S followed by O's and zeros.
bool DollarSign(OcrZoneCharactersRecord* list, int32_t first, int32_t last, std::vector<uint8_t>* marks) {
  OcrCharacterRecord* c = list->Characters;
  const int32_t head = c[first].Code;
  if (head != L'S' && head != L's' && head != L'$') return false;
  int32_t round = 0;
  for (int32_t i = first + 1; i <= last; ++i) {
    if (OtherLetter(c[i].Code)) return false;
    round += c[i].Code == L'0' || c[i].Code == L'O' || c[i].Code == L'o';
  }
  if (round <= 1) return false;
  for (int32_t i = first + 1; i <= last; ++i)
    if (c[i].Code == L'O' || c[i].Code == L'o') {
      OcrCharacters_ReplaceCode(c, i, L'0');
      if (marks) (*marks)[i - first] = 1;
    }
  // The sign is what the amount means, not a misreading worth keeping.
  c[first].Code = L'$';
  return true;
}

// Whether a zero between letters has the shape of a small o.
bool ZeroLooksLikeO(const OcrCharacterRecord* c, int32_t i, int32_t first, int32_t last) {
  const bool isLong = last - first > 1;
  const OcrCharacterRecord& z = c[i];
  const OcrCharacterRecord* p = i > first ? &c[i - 1] : nullptr;
  const OcrCharacterRecord* n = i < last ? &c[i + 1] : nullptr;
  const bool pLetter = p && IsLetter(p->Code), nLetter = n && IsLetter(n->Code);
  if (i == first && !nLetter) return false;
  if (i == last && !pLetter) return false;
  bool checkN = true;
  if (pLetter) {
    const int32_t hp = Height(*p);
    if (std::abs(p->Bounds.bottom - z.Bounds.bottom) > hp / 10) {
      checkN = true;
    } else if (z.Bounds.top - p->Bounds.top < hp / 5) {
      // As tall as the letter before it: only a short letter vouches for it.
      if (!In(kShortLetters, p->Code) || std::abs(z.Bounds.top - p->Bounds.top) > hp / 10) return false;
      if (!nLetter) return isLong;
      const int32_t hn = Height(*n);
      if (std::abs(n->Bounds.bottom - z.Bounds.bottom) > hn / 10) return isLong;
      if (z.Bounds.top - n->Bounds.top < hn / 5) return isLong;
      return true;
    } else {
      if (!nLetter) return true;
      checkN = true;
    }
  }
  if (!checkN || !nLetter) return false;
  const int32_t hn = Height(*n);
  if (std::abs(n->Bounds.bottom - z.Bounds.bottom) > hn / 10) return false;
  if (z.Bounds.top - n->Bounds.top >= hn / 5) return true;
  return In(kShortLetters, n->Code) && std::abs(z.Bounds.top - n->Bounds.top) <= hn / 10 && isLong;
}

// The zero-to-o passes; limit < 0 considers every zero.
void ZerosToO(OcrZoneCharactersRecord* list, int32_t first, int32_t last, double limit, std::vector<uint8_t>* marks) {
  OcrCharacterRecord* c = list->Characters;
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = first; i <= last; ++i) {
      if (c[i].Code != L'0' || !HasGuess(c[i], L'o')) continue;
      if (limit >= 0 && Height(c[i]) > limit) continue;
      if (!ZeroLooksLikeO(c, i, first, last)) continue;
      OcrCharacters_ReplaceCode(c, i, L'o');
      if (marks) (*marks)[i - first] = 1;
      changed = true;
    }
  }
}

// A letter converted to a digit or slash guess close enough to its own confidence.
bool ConvertLetter(const OcrCharacterRecord& c, int32_t slack, int32_t* code, int32_t* confidence) {
  auto usable = [&](int32_t guess, int32_t guessConfidence) {
    return (guess == L'/' || IsDigit(guess)) && c.Confidence - guessConfidence <= slack;
  };
  if (usable(c.GuessCode1, c.GuessConfidence1)) {
    *code = c.GuessCode1;
    *confidence = c.GuessConfidence1;
    return true;
  }
  if (usable(c.GuessCode2, c.GuessConfidence2)) {
    *code = c.GuessCode2;
    *confidence = c.GuessConfidence2;
    return true;
  }
  return false;
}

bool TrueDateSeparator(int32_t c) { return c == L'/' || c == L'-' || c == 0xBB || c == L'.'; }

bool LookAlikeSeparator(int32_t c, bool idCard, bool strict) {
  return In(L"|l1Ifi", c) || (idCard && strict && (c == L'J' || c == L'r'));
}

// A look-alike accepted on its own by a digit or slash guess.
bool SeparatorByGuess(const OcrCharacterRecord& c) {
  auto usable = [&](int32_t guess, int32_t guessConfidence, int32_t slack) {
    return (guess == L'/' || IsDigit(guess)) && c.Confidence - guessConfidence <= slack;
  };
  return usable(c.GuessCode1, c.GuessConfidence1, 14) || usable(c.GuessCode2, c.GuessConfidence2, 15);
}

// Letters whose guesses read as digits on identity cards.
bool DigitLikeGuess(const OcrCharacterRecord& c) {
  return In(L"OoDQIlSsBZzGb", c.GuessCode1) || In(L"OoDQIlSsBZzGb", c.GuessCode2);
}

int32_t TwoDigits(const int32_t* codes) {
  if (!IsDigit(codes[0]) || !IsDigit(codes[1])) return -1;
  return (codes[0] - L'0') * 10 + (codes[1] - L'0');
}

// Digits from at on: their count, at moved past them.
int32_t SkipDigits(const std::wstring& t, size_t* at) {
  const size_t from = *at;
  while (*at < t.size() && IsDigit(t[*at])) ++*at;
  return static_cast<int32_t>(*at - from);
}

// A date of day, month and year or of year, month and day ("22/04/1986",
// "1961-07-22"), its parts parted alike.
bool DateForm(const std::wstring& t) {
  auto dateOf = [&](const int32_t* widths, int32_t parts) {
    size_t at = 0;
    wchar_t separator = 0;
    for (int32_t p = 0; p < parts; ++p) {
      if (p) {
        if (at >= t.size() || !In(L"/-.", t[at]) || (separator && t[at] != separator)) return false;
        separator = t[at++];
      }
      if (SkipDigits(t, &at) != widths[p]) return false;
    }
    return at == t.size();
  };
  const int32_t dayFirst[] = {2, 2, 4}, yearFirst[] = {4, 2, 2};
  return dateOf(dayFirst, 3) || dateOf(yearFirst, 3);
}

// The forms a number takes in running text: an amount or quantity
// ("$1,703.81", "70.1%", "260"), or a date ("22/04/1986", "1961-07-22").
bool NumberForm(const std::wstring& t) {
  if (DateForm(t)) return true;
  size_t at = 0;
  if (at < t.size() && t[at] == L'$') ++at;
  const int32_t lead = SkipDigits(t, &at);
  if (!lead) return false;
  while (at < t.size() && t[at] == L',') {
    ++at;
    if (SkipDigits(t, &at) != 3 || lead > 3) return false;
  }
  if (at < t.size() && t[at] == L'.') {
    ++at;
    if (!SkipDigits(t, &at)) return false;
  }
  if (at < t.size() && t[at] == L'%') ++at;
  return at == t.size();
}

}  // namespace

bool OcrText_IsWholeDateOrAmount(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && In(L"(\"'\x201C", text[begin])) ++begin;
  while (end > begin && In(L".,;:!?)\"'\x201D", text[end - 1])) --end;
  std::wstring t = text.substr(begin, end - begin);
  // An old-style one's flag can make it an r.
  for (wchar_t& ch : t) ch = In(L"oO", ch) ? L'0' : In(L"zZ", ch) ? L'2' : In(L"lIr", ch) ? L'1' : ch;
  return DateForm(t) || (t.size() >= 5 && t[0] == L'$' && NumberForm(t) && t[t.size() - 3] == L'.');
}

bool OcrCharacters_ValidRange(const OcrZoneCharactersRecord* list, int32_t first, int32_t last) {
  return list && list->Characters && first >= 0 && last >= first && static_cast<uint32_t>(last) < list->Count;
}

bool OcrBox_MatchVertically(const OcrRect& a, const OcrRect& b) {
  const int32_t ha = a.bottom - a.top, hb = b.bottom - b.top;
  return b.top <= a.top + ha / 2 && a.top <= b.top + hb / 2 && std::abs(ha - hb) <= (ha + hb) / 3;
}

double OcrCharacter_FontHeight(const Internal::CharacterSizeCalculator* calculator, const OcrCharacterRecord& c) {
  int32_t resolution = calculator ? calculator->Resolution() : 0;
  if (resolution <= 0) resolution = 300;
  return resolution * static_cast<double>(c.FontSize) / 72.0;
}

int32_t PagesHelper_FixGAsNine(OcrZoneCharactersRecord* list, int32_t storedIndex, int32_t offset, bool force) {
  const int32_t i = storedIndex + offset;
  if (!OcrCharacters_ValidRange(list, i, i)) return 0;
  OcrCharacterRecord* c = list->Characters;
  if (!HasGuess(c[i], L'9')) return 0;
  if (!force) {
    if (i == 0 || static_cast<uint32_t>(i + 1) >= list->Count) return 0;
    const OcrCharacterRecord &p = c[i - 1], &n = c[i + 1];
    if (IsLetter(p.Code) || IsLetter(n.Code)) return 0;
    if (!OcrBox_MatchVertically(p.Bounds, c[i].Bounds) || !OcrBox_MatchVertically(n.Bounds, c[i].Bounds)) return 0;
  }
  OcrCharacters_ReplaceCode(c, i, L'9');
  return 1;
}

namespace {

// The median of values (reordered); 0 for none.
int32_t Median(std::vector<int32_t>* values) {
  if (values->empty()) return 0;
  const auto middle = values->begin() + static_cast<std::ptrdiff_t>(values->size() / 2);
  std::nth_element(values->begin(), middle, values->end());
  return *middle;
}

bool LineEnd(const OcrCharacterRecord& c) { return (c.Positions & (kEndOfLine | kEndOfParagraph | kEndOfZone)) != 0; }

// The word holding i within the line first..last.
void WordAround(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t i, int32_t* from, int32_t* to) {
  *from = *to = i;
  while (*from > first && !(c[*from - 1].Positions & kEndOfWord) && !c[*from].LeadingSpaces) --*from;
  while (*to < last && !(c[*to].Positions & kEndOfWord) && !c[*to + 1].LeadingSpaces) ++*to;
}

// Whether the word holding i is a number: digits and number signs only,
// and a digit besides i's own unless i stands alone.
bool InNumber(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t i) {
  int32_t from, to;
  WordAround(c, first, last, i, &from, &to);
  int32_t digits = 0;
  for (int32_t k = from; k <= to; ++k) {
    if (IsDigit(c[k].Code)) digits += k != i;
    else if (!In(L".,/-%$:;!?()\"'", c[k].Code)) return false;
  }
  return digits > 0 || from == to;
}

// Character i opens its word (after brackets and quotes) and, read as a
// dollar sign, makes it an amount with cents ("3583.84" as "$583.84").
bool AmountAfterSign(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t i) {
  int32_t from, to;
  WordAround(c, first, last, i, &from, &to);
  while (from < i && In(L"(\"'\x201C", c[from].Code)) ++from;
  while (to > i && In(L")\"']!?;:,.\x201D", c[to].Code)) --to;
  if (from != i || to - from < 4) return false;
  std::wstring form(1, L'$');
  for (int32_t k = from + 1; k <= to; ++k) form += static_cast<wchar_t>(c[k].Code);
  return NumberForm(form) && form[form.size() - 3] == L'.';
}

// A line's x-height and base line: the median height and bottom of its
// short letters, when it has five at least.
bool LineHeights(const OcrCharacterRecord* c, int32_t first, int32_t last, double* x, double* base) {
  ShortLetters line;
  if (!ShortLettersOf(c, first, last, -1, 5, &line)) return false;
  *x = line.height;
  *base = line.bottom;
  return true;
}

// A word's ascender-tall n and a (marked in tall, indexed from the line's
// first) become h and d when the word as read is one the checker does not
// know, and, should a tall letter touch a neighbour (it may be two glued
// letters), the changed word is one it knows. The count changed.
int32_t TallLettersInWord(vkspellchecker::ISpellChecker* checker, int32_t language, OcrCharacterRecord* c,
                          int32_t from, int32_t to, const std::vector<uint8_t>& tall, int32_t first) {
  std::wstring word, changed;
  bool apart = true;
  for (int32_t k = from; k <= to; ++k) {
    const bool marked = tall[static_cast<size_t>(k - first)] != 0;
    word += static_cast<wchar_t>(c[k].Code);
    changed += !marked ? static_cast<wchar_t>(c[k].Code) : c[k].Code == L'n' ? L'h' : L'd';
    if (marked)
      apart = apart && (k == from || c[k].Bounds.left - c[k - 1].Bounds.right >= 1) &&
              (k == to || c[k + 1].Bounds.left - c[k].Bounds.right >= 1);
  }
  const std::wstring before = OcrText_TrimPunctuation(word), after = OcrText_TrimPunctuation(changed);
  if (before == after || after.empty() || PagesHelper_IsWordCorrect(checker, before.c_str(), language)) return 0;
  if (!apart && !PagesHelper_IsWordCorrect(checker, after.c_str(), language)) return 0;
  int32_t count = 0;
  for (int32_t k = from; k <= to; ++k) {
    const wchar_t want = changed[static_cast<size_t>(k - from)];
    if (static_cast<int32_t>(want) != c[k].Code) OcrCharacters_ReplaceCode(c, k, want), ++count;
  }
  return count;
}

// A capital I read as i at a word's start ("intestate") after a sentence's
// end, when the engine offered I and the checker knows the word with it.
// (An l for the I is the word pass's own trial.) The count changed.
int32_t CapitalIAtStart(vkspellchecker::ISpellChecker* checker, int32_t language, OcrCharacterRecord* c, int32_t from,
                        int32_t to, bool sentenceStart) {
  if (to <= from || c[from].Code != L'i' || !IsLower(c[from + 1].Code)) return 0;
  if (!sentenceStart || !HasGuess(c[from], L'I')) return 0;
  std::wstring word;
  for (int32_t k = from; k <= to; ++k) word += static_cast<wchar_t>(c[k].Code);
  const std::wstring before = OcrText_TrimPunctuation(word);
  word[0] = L'I';
  const std::wstring after = OcrText_TrimPunctuation(word);
  // Short words ("id", "is") are names and abbreviations either way.
  if (before.size() < 4 || before[0] != c[from].Code || !PagesHelper_IsWordCorrect(checker, after.c_str(), language))
    return 0;
  OcrCharacters_ReplaceCode(c, from, L'I');
  return 1;
}

// Narrows from..to to a word's letters: past opening quotes and brackets,
// before closing marks (and, with `figures`, before the figures that end it).
void LettersOfWord(const OcrCharacterRecord* c, bool figures, int32_t* from, int32_t* to) {
  while (*from < *to && In(L"(\"'\x201C\x2018", c[*from].Code)) ++*from;
  while (*to > *from && !IsLetter(c[*to].Code) && !(figures && IsDigit(c[*to].Code))) --*to;
  if (figures)
    while (*to > *from && IsDigit(c[*to].Code)) --*to;
}

// A sans capital I read as l at a word's start before a consonant
// ("lmpeller", "lnspection"): no English word begins so (Czech and Welsh
// ones do). The word is of small letters, four at least, and the engine
// offered I or the checker knows the word with it. The count changed.
int32_t CapitalIBeforeConsonant(vkspellchecker::ISpellChecker* checker, int32_t language, OcrCharacterRecord* c,
                                int32_t from, int32_t to) {
  if (language != kPostLanguageEnglish) return 0;
  LettersOfWord(c, false, &from, &to);
  if (to - from < 3 || c[from].Code != L'l' || !In(L"bcdfghjkmnpqrstvwxz", c[from + 1].Code)) return 0;
  std::wstring word;
  for (int32_t k = from; k <= to; ++k) {
    if (!IsLower(c[k].Code)) return 0;
    word += static_cast<wchar_t>(c[k].Code);
  }
  word[0] = L'I';
  if (!HasGuess(c[from], L'I') && !PagesHelper_IsWordCorrect(checker, word.c_str(), language)) return 0;
  OcrCharacters_ReplaceCode(c, from, L'I');
  return 1;
}

// A sans capital I read as l after a word's opening capital, before a
// consonant ("Eltem01" for "EItem01", a capital joined to a capitalised
// word): in English a word so begun the checker does not know, whose rest
// with the I it knows ("Item"), of five letters at least, figures after
// them allowed, the engine having offered I for the l (names the checker
// lacks, "Alcon", stay). Known words ("Elmwood") and words known with an
// i for the l stay. The count changed.
int32_t CapitalIAfterCapital(vkspellchecker::ISpellChecker* checker, int32_t language, OcrCharacterRecord* c,
                             int32_t from, int32_t to) {
  if (language != kPostLanguageEnglish) return 0;
  LettersOfWord(c, true, &from, &to);
  if (to - from < 4 || !IsUpper(c[from].Code) || c[from + 1].Code != L'l' ||
      !In(L"bcdfghjkmnpqrstvwxz", c[from + 2].Code) || !HasGuess(c[from + 1], L'I'))
    return 0;
  std::wstring word;
  for (int32_t k = from; k <= to; ++k) {
    if (k > from && !IsLower(c[k].Code)) return 0;
    word += static_cast<wchar_t>(c[k].Code);
  }
  if (PagesHelper_IsWordCorrect(checker, word.c_str(), language)) return 0;
  // An i read as l ("Wlnter" of "Winter", whose rest "Inter" is a word too).
  std::wstring small = word;
  small[1] = L'i';
  if (PagesHelper_IsWordCorrect(checker, small.c_str(), language)) return 0;
  std::wstring rest = word.substr(1);
  rest[0] = L'I';
  if (!PagesHelper_IsWordCorrect(checker, rest.c_str(), language)) return 0;
  OcrCharacters_ReplaceCode(c, from + 1, L'I');
  return 1;
}

// An italic b whose closed bowl the reading took for an open arch reads h
// ("hubhled", "fumhles"): in a word of small letters the checker does not
// know, the fewest of its (at most three) h made b that give a word it
// knows; none when two such readings tie. The count changed.
int32_t ArchedBInWord(vkspellchecker::ISpellChecker* checker, int32_t language, OcrCharacterRecord* c, int32_t from,
                      int32_t to) {
  int32_t first = from, last = to;
  while (first <= last && !IsLetter(c[first].Code)) ++first;
  while (last >= first && !IsLetter(c[last].Code)) --last;
  if (last - first < 3) return 0;
  std::vector<int32_t> arches;
  std::wstring word;
  for (int32_t k = first; k <= last; ++k) {
    const int32_t code = c[k].Code;
    if (!IsLower(code)) return 0;
    if (code == L'h') arches.push_back(k);
    word += static_cast<wchar_t>(code);
  }
  if (arches.empty() || arches.size() > 3 || PagesHelper_IsWordCorrect(checker, word.c_str(), language)) return 0;
  const uint32_t subsets = 1u << arches.size();
  for (int32_t changes = 1; changes <= static_cast<int32_t>(arches.size()); ++changes) {
    uint32_t found = 0;
    int32_t matches = 0;
    for (uint32_t mask = 1; mask < subsets; ++mask) {
      if (__builtin_popcount(mask) != changes) continue;
      std::wstring changed = word;
      for (size_t a = 0; a < arches.size(); ++a)
        if (mask & (1u << a)) changed[static_cast<size_t>(arches[a] - first)] = L'b';
      if (PagesHelper_IsWordCorrect(checker, changed.c_str(), language)) found = mask, ++matches;
    }
    if (matches > 1) return 0;
    if (matches == 1) {
      for (size_t a = 0; a < arches.size(); ++a)
        if (found & (1u << a)) OcrCharacters_ReplaceCode(c, arches[a], L'b');
      return changes;
    }
  }
  return 0;
}

// An s read 5 or $ before figures ("s00" as "500" or "$00" in table
// cells): a 5 or a dollar sign stands as tall as the lining figures beside
// it or taller (an old-style 5 hangs below them), an s only as tall as the
// small letters. The word is the sign and figures alone. The count changed.
int32_t SmallSBeforeFigures(OcrCharacterRecord* c, int32_t from, int32_t to) {
  if (to <= from || (c[from].Code != L'5' && c[from].Code != L'$')) return 0;
  std::vector<int32_t> heights, bottoms, tops;
  for (int32_t k = from + 1; k <= to; ++k) {
    if (!IsDigit(c[k].Code)) return 0;
    heights.push_back(Height(c[k]));
    bottoms.push_back(c[k].Bounds.bottom);
    tops.push_back(c[k].Bounds.top);
  }
  const double figure = Median(&heights), bottom = Median(&bottoms), top = Median(&tops);
  if (figure < 8) return 0;
  const OcrCharacterRecord& s = c[from];
  if (Height(s) > 0.88 * figure || std::abs(s.Bounds.bottom - bottom) > 0.1 * figure ||
      s.Bounds.top - top < 0.15 * figure)
    return 0;
  OcrCharacters_ReplaceCode(c, from, L's');
  return 1;
}

int32_t HeightLookAlikes(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker, int32_t language) {
  OcrCharacterRecord* c = list->Characters;
  const int32_t count = static_cast<int32_t>(list->Count);
  // Old-style figures: some of the zone's 3, 4, 5, 7 and 9 hang below the
  // base line (a lining figure never does); a quarter of them, two at least.
  int32_t hanging = 0, tailed = 0, threes = 0, threesHanging = 0;
  double x = 0, base = 0;
  for (int32_t first = 0, last = 0; first < count; first = last + 1) {
    for (last = first; last + 1 < count && !LineEnd(c[last]);) ++last;
    if (!LineHeights(c, first, last, &x, &base)) continue;
    for (int32_t i = first; i <= last; ++i)
      if (In(L"34579", c[i].Code)) {
        const bool hangs = c[i].Bounds.bottom - base >= 0.2 * x;
        ++tailed, hanging += hangs;
        if (c[i].Code == L'3') ++threes, threesHanging += hangs;
      }
  }
  const bool oldStyle = hanging >= 2 && 4 * hanging >= tailed;
  // The 3s themselves hang, most of them (three at least): a 3 that stands
  // on the base line is another figure or sign.
  const bool threesHang = oldStyle && threesHanging >= 3 && 3 * threesHanging >= 2 * threes;
  // The zone's figure width (but for 1 and 7), five figures at least: a 7
  // under 0.7 of it is a narrow 1 without a foot (a slanted one's flag
  // reads as the 7's bar).
  std::vector<int32_t> widths;
  for (int32_t i = 0; i < count; ++i)
    if (In(L"02345689", c[i].Code) && Width(c[i]) > 0) widths.push_back(Width(c[i]));
  const double figure = widths.size() >= 5 ? Median(&widths) : 0;
  int32_t changed = 0;
  bool sentenceStart = true;
  for (int32_t i = 0, from, to; i < count; i = to + 1) {
    int32_t lineFirst = i, lineLast = i;
    while (lineFirst > 0 && !LineEnd(c[lineFirst - 1])) --lineFirst;
    while (lineLast + 1 < count && !LineEnd(c[lineLast])) ++lineLast;
    WordAround(c, lineFirst, lineLast, i, &from, &to);
    changed += CapitalIAtStart(checker, language, c, from, to, sentenceStart);
    changed += CapitalIBeforeConsonant(checker, language, c, from, to);
    changed += CapitalIAfterCapital(checker, language, c, from, to);
    changed += ArchedBInWord(checker, language, c, from, to);
    changed += SmallSBeforeFigures(c, from, to);
    int32_t end = to;
    while (end > from && In(L"\"')\x201D\x2019", c[end].Code)) --end;
    sentenceStart = In(L".!?", c[end].Code);
  }
  std::vector<uint8_t> tall;
  for (int32_t first = 0, last = 0; first < count; first = last + 1) {
    for (last = first; last + 1 < count && !LineEnd(c[last]);) ++last;
    if (!LineHeights(c, first, last, &x, &base)) continue;
    tall.assign(static_cast<size_t>(last - first + 1), 0);
    bool anyTall = false;
    for (int32_t i = first; i <= last; ++i) {
      const int32_t code = c[i].Code, h = Height(c[i]);
      if (In(L"'\x2019", code) && i > first && IsLetter(c[i - 1].Code) && (c[i].Positions & kEndOfWord) &&
          base - c[i].Bounds.top <= 1.1 * x && base - c[i].Bounds.bottom >= 0.2 * x) {
        // A mark ending a word that starts at the x-height, not above it, is
        // no apostrophe: the upper dot of a colon whose lower one was lost.
        OcrCharacters_ReplaceCode(c, i, L':');
        ++changed;
        continue;
      }
      if (std::abs(c[i].Bounds.bottom - base) > 0.12 * x) continue;  // hangs, or off the line
      if (code == L'7' && ((oldStyle && h <= 1.15 * x) || Width(c[i]) < 0.7 * figure) &&
          InNumber(c, first, last, i)) {
        OcrCharacters_ReplaceCode(c, i, L'1');
        ++changed;
      } else if (oldStyle && code == L'1' && h <= 1.15 * x && figure > 0 && Width(c[i]) >= 0.85 * figure &&
                 InNumber(c, first, last, i)) {
        // An old-style 1 is narrow; as wide as the figures it is a 2.
        OcrCharacters_ReplaceCode(c, i, L'2');
        ++changed;
      } else if (threesHang && code == L'3' && base - c[i].Bounds.top >= 1.3 * x && InNumber(c, first, last, i)) {
        // An old-style 3 hangs; one standing as tall as an ascender is an 8.
        OcrCharacters_ReplaceCode(c, i, L'8');
        ++changed;
      } else if (oldStyle && code == L'3' && h <= 1.25 * x && AmountAfterSign(c, first, last, i)) {
        // Nor does a dollar sign read 3 hang, and it opens an amount.
        OcrCharacters_ReplaceCode(c, i, L'$');
        ++changed;
      } else if ((code == L'n' || code == L'a') && h >= 1.3 * x && base - c[i].Bounds.top >= 1.3 * x) {
        tall[static_cast<size_t>(i - first)] = 1;
        anyTall = true;
      }
    }
    for (int32_t i = first, from, to; anyTall && i <= last; i = to + 1) {
      WordAround(c, first, last, i, &from, &to);
      bool marked = false;
      for (int32_t k = from; k <= to; ++k) marked = marked || tall[static_cast<size_t>(k - first)];
      if (marked) changed += TallLettersInWord(checker, language, c, from, to, tall, first);
    }
  }
  return changed;
}

}  // namespace

int32_t PagesHelper_FixHeightLookAlikes(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                        int32_t language) {
  if (!list || !list->Characters || !list->Count) return 0;
  try {
    return HeightLookAlikes(list, checker, language);
  } catch (...) {
    return 0;  // out of memory: the rule is an improvement only, the text stays as read
  }
}

namespace {

// CJK text (its languages, or kana, ideographs, hangul, full-width forms):
// an upright long-vowel mark "\x30FC" alone on its line is as thin and
// tall as a rule's piece.
bool IdeographicZone(const OcrZoneCharactersRecord* list) {
  for (uint32_t i = 0; i < list->Count; ++i) {
    const OcrCharacterRecord& d = list->Characters[i];
    if ((d.Language >= 29 && d.Language <= 32) || d.Code >= 0x2E80) return true;
  }
  return false;
}

}  // namespace

int32_t PagesHelper_DropRulePieces(OcrZoneCharactersRecord* list) {
  if (!list || !list->Characters || list->Count < 2 || IdeographicZone(list)) return 0;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t count = list->Count;
  // A letter alone on its line, ten times as tall as wide.
  auto shaped = [&](uint32_t i) {
    const OcrCharacterRecord& d = c[i];
    const int32_t w = Width(d), h = Height(d);
    return (i == 0 || LineEnd(c[i - 1])) && (LineEnd(d) || i + 1 == count) && IsLetter(d.Code) && w > 0 &&
           h >= 10 * w;
  };
  // Thin letters are that shape too (a 10 pt l or I at 200 dpi is 2 by
  // 20): a rule's piece also stands well above the zone's other letters.
  std::vector<uint8_t> drop;
  std::vector<int32_t> heights;
  try {
    drop.resize(count);
    for (uint32_t i = 0; i < count; ++i)
      if (shaped(i)) drop[i] = 1;
      else if (IsLetter(c[i].Code)) heights.push_back(Height(c[i]));
  } catch (...) {
    return 0;  // out of memory: the rule is an improvement only
  }
  const int32_t median = Median(&heights);
  if (median <= 0) return 0;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!drop[i] || Height(c[i]) < 1.3 * median) {
      if (kept != i) c[kept] = c[i];
      ++kept;
    } else if (kept > 0) {
      c[kept - 1].Positions |= c[i].Positions;  // its line's, paragraph's and zone's ends
    }
  }
  const int32_t removed = static_cast<int32_t>(count - kept);
  list->Count = kept;
  return removed;
}

namespace {

// Calls word(from, to) for each word of the zone, a line's end ending one.
template <class Word>
void ForEachWord(const OcrCharacterRecord* c, int32_t count, Word word) {
  for (int32_t first = 0, last = 0; first < count; first = last + 1) {
    for (last = first; last + 1 < count && !LineEnd(c[last]);) ++last;
    for (int32_t i = first, from, to; i <= last; i = to + 1) {
      WordAround(c, first, last, i, &from, &to);
      word(from, to);
    }
  }
}

// The letters of from..to, case folded.
std::wstring Folded(const OcrCharacterRecord* c, int32_t from, int32_t to) {
  std::wstring out;
  for (int32_t j = from; j <= to; ++j) out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c[j].Code)));
  return out;
}

// The letters that open from..last when it is letters and then at least
// `figures` figures, case folded or as read; empty otherwise. *count
// (when given) takes the figures' count.
std::wstring Stem(const OcrCharacterRecord* c, int32_t from, int32_t last, int32_t figures, bool fold = true,
                  int32_t* count = nullptr) {
  int32_t k = last;
  while (k >= from && IsDigit(c[k].Code)) --k;
  if (last - k < figures || k < from) return std::wstring();
  for (int32_t j = from; j <= k; ++j)
    if (!IsLetter(c[j].Code)) return std::wstring();
  if (count) *count = last - k;
  if (fold) return Folded(c, from, k);
  std::wstring out;
  for (int32_t j = from; j <= k; ++j) out += static_cast<wchar_t>(c[j].Code);
  return out;
}

// Which guess of c (1 or 2) is a 7; 0 for none.
int OfferedSeven(const OcrCharacterRecord& c) { return c.GuessCode1 == L'7' ? 1 : c.GuessCode2 == L'7' ? 2 : 0; }

}  // namespace

namespace {

// A numbered word's letters, its figures' count and figures ("item", 1,
// "6" of "item6"); the zone's own pool folds the letters and keeps no
// figures.
struct NumberedStem {
  std::wstring letters;
  int32_t count = 0;
  std::wstring figures;
  bool operator<(const NumberedStem& o) const {
    return std::tie(letters, count, figures) < std::tie(o.letters, o.count, o.figures);
  }
  bool operator==(const NumberedStem& o) const {
    return letters == o.letters && count == o.count && figures == o.figures;
  }
};

// Adds the stems of the list's numbered words, as the engine read them:
// folded for the zone's own pool, as read and with their figures' count
// for the page's.
void AddNumberedStems(const OcrZoneCharactersRecord& list, bool page, std::vector<NumberedStem>* stems) {
  if (!list.Characters) return;
  const OcrCharacterRecord* c = list.Characters;
  ForEachWord(c, static_cast<int32_t>(list.Count), [&](int32_t from, int32_t to) {
    int32_t figures = 0;
    std::wstring stem = Stem(c, from, to, 1, !page, &figures);
    if (stem.empty()) return;
    NumberedStem s;
    s.letters = std::move(stem);
    if (page) {
      s.count = figures;
      for (int32_t k = to - figures + 1; k <= to; ++k) s.figures += static_cast<wchar_t>(c[k].Code);
    }
    stems->push_back(std::move(s));
  });
}

// Turns the mark q into the 7 its slot offered; the confidences trade
// places.
void MakeSeven(OcrCharacterRecord& q) {
  const int slot = OfferedSeven(q);
  int32_t& code = slot == 1 ? q.GuessCode1 : q.GuessCode2;
  int32_t& confidence = slot == 1 ? q.GuessConfidence1 : q.GuessConfidence2;
  code = L'?';
  q.Code = L'7';
  std::swap(confidence, q.Confidence);
}

// Calls mark(from, to, i) for each question mark c[i] of the list offered a
// 7 past its word's first character, word by word; mark returns the last
// index it dealt with, the walk going on after it.
template <class Mark>
void ForEachMarkOfferedSeven(OcrZoneCharactersRecord* list, Mark mark) {
  OcrCharacterRecord* c = list->Characters;
  ForEachWord(c, static_cast<int32_t>(list->Count), [&](int32_t from, int32_t to) {
    for (int32_t i = from + 1; i <= to; ++i)
      if (c[i].Code == L'?' && OfferedSeven(c[i])) i = mark(from, to, i);
  });
}

void SortStems(std::vector<NumberedStem>* stems) {
  std::sort(stems->begin(), stems->end());
  stems->erase(std::unique(stems->begin(), stems->end()), stems->end());
}

// How many of the sorted stems have these letters and as many figures.
std::ptrdiff_t Siblings(const std::vector<NumberedStem>& stems, const std::wstring& letters, int32_t count) {
  NumberedStem want;
  want.letters = letters;
  want.count = count;
  const auto range =
      std::equal_range(stems.begin(), stems.end(), want, [](const NumberedStem& x, const NumberedStem& y) {
        return std::tie(x.letters, x.count) < std::tie(y.letters, y.count);
      });
  return range.second - range.first;
}

// Turns the doubted l q into a 1: the 1's slot takes the l and the
// confidences trade places; offered i or I alone, the l goes to a free
// slot with its confidence, or, both slots full, takes the stroke's.
void MakeOne(OcrCharacterRecord& q) {
  const int slot = q.GuessCode1 == L'1'   ? 1
                   : q.GuessCode2 == L'1' ? 2
                   : q.GuessCode1 == 0    ? 1
                   : q.GuessCode2 == 0    ? 2
                   : In(L"iI", q.GuessCode1) ? 1
                                            : 2;
  int32_t& code = slot == 1 ? q.GuessCode1 : q.GuessCode2;
  int32_t& confidence = slot == 1 ? q.GuessConfidence1 : q.GuessConfidence2;
  if (code == 0) {
    confidence = q.Confidence;
  } else {
    std::swap(confidence, q.Confidence);
  }
  code = q.Code;
  q.Code = L'1';
}

// The question marks of the zone that are 7s, adding the count changed to
// *changed: the word's own evidence or a folded sibling of the zone.
void SevensReadAsQuestionInZone(OcrZoneCharactersRecord* list, const std::vector<NumberedStem>& stems,
                                int32_t* changed) {
  OcrCharacterRecord* c = list->Characters;
  // Words come in order, so a 7 made in an earlier word never stands
  // just before a later word's mark.
  int32_t madeAt = -2;
  // Only the word's own evidence counts: a real question mark may end a
  // sentence before a small letter or a figure ("you?" then "3. Were").
  ForEachMarkOfferedSeven(list, [&](int32_t from, int32_t to, int32_t i) {
    // A quote between is the 7's serif cut off ("word'?"); the debris
    // rule joins it to the 7 after.
    int32_t k = i - 1;
    if (k > from && In(L"'\x2019`", c[k].Code)) --k;
    if (!(IsLetter(c[k].Code) || IsDigit(c[k].Code))) return i;
    // The word goes on in a small letter or a figure, or two such marks
    // are two figures ("word??" for "word77").
    bool goesOn = madeAt == i - 1 ||
                  (i < to && (IsLower(c[i + 1].Code) || IsDigit(c[i + 1].Code) ||
                              (c[i + 1].Code == L'?' && OfferedSeven(c[i + 1]))));
    // Letters alone, or letters and figures: a sibling of the numbered
    // words.
    if (!goesOn) {
      const std::wstring own = Stem(c, from, i - 1, 0);
      goesOn = !own.empty() && std::binary_search(stems.begin(), stems.end(), NumberedStem{own, 0, {}});
    }
    if (!goesOn) return i;
    MakeSeven(c[i]);
    madeAt = i;
    ++*changed;
    return i;
  });
}

// The question marks of the zone that are 7s by a sibling of the page's
// alone, adding the count changed to *changed: the same letters as read,
// as many figures as the word's and its marks together, and two such
// siblings unless the marks end their line or cell (a question's word may
// share a page's numbered word: "Do you use IPv6?" beside "IPv4", "Which
// sheet?" beside "Sheet1").
void SevensReadAsQuestionOnPage(OcrZoneCharactersRecord* list, const std::vector<NumberedStem>& stems,
                                int32_t* changed) {
  OcrCharacterRecord* c = list->Characters;
  const int32_t count = static_cast<int32_t>(list->Count);
  ForEachMarkOfferedSeven(list, [&](int32_t from, int32_t to, int32_t i) {
    // The run of marks offered 7, nothing of the word after it but marks.
    int32_t end = i;
    while (end < to && c[end + 1].Code == L'?' && OfferedSeven(c[end + 1])) ++end;
    bool alone = true;
    for (int32_t k = end + 1; k <= to; ++k) alone = alone && !IsLetter(c[k].Code) && !IsDigit(c[k].Code);
    int32_t figures = 0;
    const std::wstring own = Stem(c, from, i - 1, 0, false, &figures);
    if (alone && !own.empty()) {
      const auto siblings = Siblings(stems, own, figures + end - i + 1);
      if (siblings >= 2 || (siblings == 1 && (LineEnd(c[end]) || end + 1 == count)))
        for (int32_t k = i; k <= end; ++k) MakeSeven(c[k]), ++*changed;
    }
    return end;
  });
}

// A page pass: the stems of every taken zone, then each taken zone that
// holds characters, beside them.
template <class Zone>
void ForEachTakenZoneWithPageStems(OcrPageCharactersRecord* page, const bool* take, Zone zone) {
  std::vector<NumberedStem> stems;
  for (uint32_t z = 0; z < page->Count; ++z)
    if (!take || take[z]) AddNumberedStems(page->Zones[z], true, &stems);
  if (stems.empty()) return;
  SortStems(&stems);
  for (uint32_t z = 0; z < page->Count; ++z)
    if ((!take || take[z]) && page->Zones[z].Characters) zone(z, &page->Zones[z], stems);
}

}  // namespace

int32_t PagesHelper_FixSevenReadAsQuestion(OcrZoneCharactersRecord* list) {
  if (!list || !list->Characters) return 0;
  int32_t changed = 0;
  try {
    std::vector<NumberedStem> stems;
    AddNumberedStems(*list, false, &stems);
    SortStems(&stems);
    SevensReadAsQuestionInZone(list, stems, &changed);
  } catch (...) {
    return changed;  // out of memory: the rule is an improvement only
  }
  return changed;
}

int32_t PagesHelper_FixSevenReadAsQuestionOnPage(OcrPageCharactersRecord* page, const bool* take) {
  if (!page || !page->Zones) return 0;
  int32_t changed = 0;
  try {
    // Two siblings are two words ("filler6", "filler8"), not one twice.
    ForEachTakenZoneWithPageStems(page, take, [&](uint32_t, OcrZoneCharactersRecord* list,
                                                  const std::vector<NumberedStem>& stems) {
      SevensReadAsQuestionOnPage(list, stems, &changed);
    });
  } catch (...) {
    return changed;  // out of memory: the rule is an improvement only
  }
  return changed;
}

int32_t PagesHelper_FixClosingStrokesOnPage(OcrPageCharactersRecord* page, const bool* take,
                                            vkspellchecker::ISpellChecker* const* checkers, const int32_t* languages) {
  if (!page || !page->Zones) return 0;
  int32_t changed = 0;
  try {
    ForEachTakenZoneWithPageStems(page, take, [&](uint32_t z, OcrZoneCharactersRecord* list,
                                                  const std::vector<NumberedStem>& stems) {
      OcrCharacterRecord* c = list->Characters;
      ForEachWord(c, static_cast<int32_t>(list->Count), [&](int32_t from, int32_t to) {
        // The word's closing run of l's offered another stroke (a 1 after
        // letters may be offered i and I alone), nothing after it but marks.
        auto doubted = [&](const OcrCharacterRecord& x) {
          return x.Code == L'l' && (HasGuess(x, L'1') || HasGuess(x, L'i') || HasGuess(x, L'I'));
        };
        int32_t end = to;
        while (end >= from && !IsLetter(c[end].Code) && !IsDigit(c[end].Code)) --end;
        int32_t start = end + 1;
        while (start > from && doubted(c[start - 1])) --start;
        if (start > end || start - from < 3) return;
        const std::wstring own = Stem(c, from, start - 1, 0, false);
        if (own.empty() || own.size() != static_cast<size_t>(start - from)) return;
        if (Siblings(stems, own, end - start + 1) < 2) return;
        // A word the zone's checker knows as read stays ("Model" beside
        // "Mode1" and "Mode2").
        if (checkers && checkers[z]) {
          std::wstring read;
          for (int32_t k = from; k <= end; ++k) read += static_cast<wchar_t>(c[k].Code);
          if (PagesHelper_IsWordCorrect(checkers[z], read.c_str(), languages ? languages[z] : 0)) return;
        }
        for (int32_t k = start; k <= end; ++k) MakeOne(c[k]), ++changed;
      });
    });
  } catch (...) {
    return changed;  // out of memory: the rule is an improvement only
  }
  return changed;
}

int32_t PagesHelper_FixShortStrokeOpeningWord(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                              int32_t language) {
  if (!list || !list->Characters) return 0;
  OcrCharacterRecord* c = list->Characters;
  const int32_t count = static_cast<int32_t>(list->Count);
  int32_t changed = 0;
  try {
    std::vector<int32_t> heights, bottoms, widths;
    ForEachWord(c, count, [&](int32_t from, int32_t to) {
      // Not an I: a fixed pitch's or a low resolution's capital may stand
      // no taller than the small letters ("Isobars" at 150 dpi).
      if (to - from < 2 || !In(L"1lJ|", c[from].Code) || (c[from].FontStyles & 2)) return;
      if (!IsLower(c[from + 1].Code) || !IsLower(c[from + 2].Code) || c[from + 1].Code == L'l') return;
      heights.clear(), bottoms.clear(), widths.clear();
      for (int32_t k = from + 1; k <= to; ++k) {
        if (!In(L"acemnorsuvwxz", c[k].Code)) continue;
        heights.push_back(Height(c[k])), bottoms.push_back(c[k].Bounds.bottom), widths.push_back(Width(c[k]));
      }
      if (heights.size() < 2) return;
      const double x = Median(&heights), base = Median(&bottoms), wide = Median(&widths);
      const OcrCharacterRecord& s = c[from];
      if (x < 6 || std::abs(s.Bounds.bottom - base) > 0.15 * x) return;
      if (Width(s) > 0.6 * wide) return;  // a stem, not a fixed pitch's J ("Juana")
      // The word's letters after the stroke, alone and opened by an i and
      // by an I.
      std::wstring rest;
      for (int32_t k = from + 1; k <= to && IsLetter(c[k].Code); ++k) rest += static_cast<wchar_t>(c[k].Code);
      const bool smallWord = PagesHelper_IsWordCorrect(checker, (L"i" + rest).c_str(), language);
      // Short as the letters, or a 1 offered as i: a 1's flag makes it
      // wider than a stem ("1nner2" with its dot); not a figure before a
      // word of its own with no word with an i ("1mm", "1cm").
      if (s.Code == L'1' && !smallWord && PagesHelper_IsWordCorrect(checker, rest.c_str(), language)) return;
      if (Height(s) > 1.15 * x && !(s.Code == L'1' && HasGuess(s, L'i'))) return;
      // A capital that makes a word with no small i to match ("Idaho").
      if (!smallWord && PagesHelper_IsWordCorrect(checker, (L"I" + rest).c_str(), language)) return;
      OcrCharacters_ReplaceCode(c, from, L'i');
      ++changed;
    });
  } catch (...) {
    return changed;  // out of memory: the rule is an improvement only
  }
  return changed;
}

int32_t PagesHelper_FixTallSBesideFigures(OcrZoneCharactersRecord* list) {
  if (!list || !list->Characters) return 0;
  OcrCharacterRecord* c = list->Characters;
  const int32_t count = static_cast<int32_t>(list->Count);
  int32_t changed = 0;
  try {
    std::vector<int32_t> heights, tops;
    ForEachWord(c, count, [&](int32_t from, int32_t to) {
      // The one candidate: right before the word's last figures, or ending
      // it after a figure ("words0", "word2s4", "tagged3s").
      int32_t k = to;
      while (k > from && IsDigit(c[k].Code)) --k;
      if (k <= from || (c[k].Code != L's' && c[k].Code != L'S') || (k == to && !IsDigit(c[k - 1].Code))) return;
      // Letters and then figures before it.
      int32_t letters = k - 1;
      while (letters >= from && IsDigit(c[letters].Code)) --letters;
      if (letters < from) return;
      for (int32_t j = from; j <= letters; ++j)
        if (!IsLetter(c[j].Code)) return;
      // A capital among small letters is as tall as a figure itself: an S
      // follows small letters alone, an s a small letter ("PS4", "GPs2").
      if (c[k].Code == L'S') {
        for (int32_t j = from; j <= letters; ++j)
          if (!IsLower(c[j].Code)) return;
      } else if (!IsLower(c[letters].Code)) {
        return;
      }
      heights.clear(), tops.clear();
      for (int32_t j = from; j <= to; ++j)
        if (IsDigit(c[j].Code)) heights.push_back(Height(c[j])), tops.push_back(c[j].Bounds.top);
      const double figure = Median(&heights), top = Median(&tops);
      if (figure < 8) return;
      if (Height(c[k]) < 0.9 * figure || std::abs(c[k].Bounds.top - top) > 0.1 * figure) return;
      OcrCharacters_ReplaceCode(c, k, L'5');
      ++changed;
    });
  } catch (...) {
    return changed;  // out of memory: the rule is an improvement only
  }
  return changed;
}

int32_t PagesHelper_DropGlyphDebris(OcrZoneCharactersRecord* list) {
  if (!list || !list->Characters) return 0;
  OcrCharacterRecord* c = list->Characters;
  int32_t removed = 0;
  for (uint32_t i = 1; i < list->Count;) {
    const OcrCharacterRecord &p = c[i - 1], &d = c[i];
    const int32_t w = Width(d), h = Height(d);
    // An l opening a word with a flat stop at its foot is an L whose foot broke off.
    const bool foot = p.Code == L'l' && (i == 1 || LineEnd(c[i - 2]) || (c[i - 2].Positions & kEndOfWord)) &&
                      i + 1 < list->Count && IsLower(c[i + 1].Code);
    const bool debris = d.Code == L'.' && (In(L"21za", p.Code) || foot) && !(p.Positions & kEndOfWord) && !LineEnd(p) &&
                        !(d.Positions & kWordBreaks) && h > 0 &&
                        Width(p) > 0 && d.Bounds.left <= p.Bounds.right - 2 && d.Bounds.left > p.Bounds.left &&
                        std::abs(d.Bounds.bottom - p.Bounds.bottom) <= std::max(2, h / 3) && 10 * w >= 13 * h;
    if (!debris) {
      ++i;
      continue;
    }
    if (foot) OcrCharacters_ReplaceCode(c, static_cast<int32_t>(i - 1), L'L');
    c[i - 1].Positions |= d.Positions;
    c[i - 1].Bounds.right = std::max(p.Bounds.right, d.Bounds.right);
    c[i - 1].Bounds.bottom = std::max(p.Bounds.bottom, d.Bounds.bottom);
    OcrZoneCharacters_RemoveRange(list, static_cast<int32_t>(i), static_cast<int32_t>(i));
    ++removed;
  }
  // A quote mark inside a number that lies over the figure after it is a
  // piece of that figure (a 7's bar): "'7'7.'7%". After a letter of the
  // same word it is one when it has no room of its own, from two pixels
  // inside the letter's box to one clear of it and at most two from the
  // figure, a third of the figure's height at most (a prime or apostrophe
  // is taller; half when it starts inside the letter or reaches over the
  // figure) and at its top: a serif 1's flag tip or a 7's left serif cut
  // off by binarisation ("row'14", "word'70").
  for (uint32_t i = 0; i + 1 < list->Count;) {
    const OcrCharacterRecord &d = c[i], &n = c[i + 1];
    const bool opensNumber = i == 0 || LineEnd(c[i - 1]) || (c[i - 1].Positions & kEndOfWord) ||
                             IsDigit(c[i - 1].Code) || In(L".,$", c[i - 1].Code);
    const bool afterLetter = !opensNumber && IsLetter(c[i - 1].Code) && !d.LeadingSpaces && !n.LeadingSpaces &&
                             d.Bounds.left - c[i - 1].Bounds.right >= -2 && d.Bounds.left - c[i - 1].Bounds.right <= 1 &&
                             n.Bounds.left - d.Bounds.right <= 2 &&
                             (d.Bounds.left < c[i - 1].Bounds.right || d.Bounds.right > n.Bounds.left ? 2 : 3) *
                                     Height(d) <=
                                 Height(n) &&
                             std::abs(d.Bounds.top - n.Bounds.top) <= Height(n) / 3;
    const bool debris = In(L"'\x2019\x2018`", d.Code) && IsDigit(n.Code) &&
                        !(d.Positions & kWordBreaks) && Width(n) > 0 &&
                        ((opensNumber && d.Bounds.right > n.Bounds.left &&
                          std::abs(d.Bounds.top - n.Bounds.top) <= Height(n) / 4) ||
                         afterLetter);
    if (!debris) {
      ++i;
      continue;
    }
    OcrCharacters_JoinIntoNext(list, i);
    ++removed;
  }
  return removed;
}

int32_t PagesHelper_FixDayBeforeMonth(OcrZoneCharactersRecord* list, const OcrWordRecord* day,
                                      const OcrWordRecord* month, const OcrWordRecord* year) {
  int32_t df, dl, mf, ml, yf, yl;
  if (!list || !list->Characters || !WordRange(list, day, 0, &df, &dl) || !WordRange(list, month, 0, &mf, &ml) ||
      !WordRange(list, year, 0, &yf, &yl) || dl - df > 1 || !(df < mf && mf < yf))
    return 0;
  OcrCharacterRecord* c = list->Characters;
  static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                           L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  std::wstring name;
  for (int32_t k = mf; k <= ml; ++k) name += static_cast<wchar_t>(c[k].Code);
  if (name.size() < 3 || std::find_if(std::begin(kMonths), std::end(kMonths), [&](const wchar_t* m) {
                           return name.compare(0, 3, m) == 0;
                         }) == std::end(kMonths))
    return 0;
  int32_t end = yl;
  while (end > yf && In(L".,;:!?)", c[end].Code)) --end;
  if (end - yf != 3) return 0;
  for (int32_t k = yf; k <= end; ++k)
    if (!IsDigit(c[k].Code)) return 0;
  std::wstring digits;
  for (int32_t k = df; k <= dl; ++k) {
    const int32_t code = c[k].Code;
    if (IsDigit(code)) digits += static_cast<wchar_t>(code);
    else if (In(L"oO", code)) digits += L'0';
    else if (In(L"zZ", code)) digits += L'2';
    else if (In(L"lIi|", code)) digits += L'1';
    else return 0;
  }
  const int32_t value = std::stoi(digits);
  if (value < 1 || value > 31) return 0;
  int32_t changed = 0;
  for (int32_t k = df; k <= dl; ++k)
    if (c[k].Code != digits[static_cast<size_t>(k - df)]) OcrCharacters_ReplaceCode(c, k, digits[static_cast<size_t>(k - df)]), ++changed;
  return changed;
}

int32_t PagesHelper_FixOInNumber(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last)) return 1;
  ZeroBesideNumbers(list->Characters, first, last, [](int32_t, int32_t code, int32_t) { return code == L'O'; });
  return 1;
}

int32_t PagesHelper_FixLookAlikesInNumber(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last)) return 0;
  OcrCharacterRecord* c = list->Characters;
  TrimMarks(c, &first, &last);
  const int32_t n = last - first + 1;
  if (n < 2 || n > 32) return 0;
  std::wstring form;
  int32_t digits = 0, alike = 0, flagged = 0, bowls = 0;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t code = c[i].Code;
    wchar_t to = static_cast<wchar_t>(code);
    if (IsDigit(code)) ++digits;
    else if (code == L'o' || code == L'O') to = L'0', ++alike;
    else if (code == L'i') to = L'1', ++alike;
    else if (code == L'a') to = L'2', ++alike, ++bowls;
    else if (code == L'r' || code == L't') to = L'1', ++alike, ++flagged;
    else if (code == L'z' || code == L'Z') to = L'2', ++alike;
    else if (code == L'l' || code == L'I' || code == L'|') to = L'1', ++alike;
    else if ((code == L's' || code == L'S') && i == first) to = L'$', ++alike;
    else if (code == L';' && i > first && i < last) to = L'5', ++alike;  // an old-style 5's bowl and tail
    else if (!In(L".,/-%$", code)) return 0;  // any other letter: a word, not a number
    form += to;
  }
  if (!alike || !digits) return 0;
  // An old-style 1's flag makes it an r or a t: one such, among two digits at least.
  if (flagged > 1 || (flagged && digits < 2)) return 0;
  // Old-style 0, 1 and 2 stand at the x-height: beside a 0, 1 or 2 a
  // quarter taller than itself the r or t is a letter before lining
  // figures ("r10", a table's row label). A t rises above the x-height by
  // itself, so a ninth taller tells ("t10" in a sans face at 200 dpi).
  for (int32_t i = first; flagged && i <= last; ++i) {
    if (c[i].Code != L'r' && c[i].Code != L't') continue;
    const int32_t h = Height(c[i]);
    // A figure at least h + h / parts tall is a lining one.
    const int32_t parts = c[i].Code == L't' ? 9 : 4;
    for (int32_t j : {i - 1, i + 1})
      if (j >= first && j <= last && In(L"012", c[j].Code) && parts * Height(c[j]) >= (parts + 1) * h) return 0;
  }
  // Two or more letters glued to the digits' end are a unit ("100oz").
  if (n >= 3 && form[static_cast<size_t>(n - 1)] != c[last].Code && form[static_cast<size_t>(n - 2)] != c[last - 1].Code) {
    int32_t i = last;
    while (i > first && form[static_cast<size_t>(i - first)] != c[i].Code) --i;
    if (IsDigit(c[i].Code)) return 0;
  }
  // A look-alike one between the parts of a date is its slash.
  if (n == 10 && form[2] == form[5] && In(L"lI|", c[first + 2].Code) && In(L"lI|", c[first + 5].Code))
    form[2] = form[5] = L'/';
  if (!NumberForm(form)) return 0;
  // An old-style 2 read a: in a date, or in a decimal or share among more
  // digits than look-alikes.
  if (bowls && !DateForm(form) && (alike >= digits || form.find_first_of(L".%") == std::wstring::npos)) return 0;
  // An S before digits is a dollar sign only in an amount with cents ("S3" is a name).
  if (c[first].Code != L'$' && form[0] == L'$' &&
      (n < 5 || form[static_cast<size_t>(n - 3)] != L'.'))
    return 0;
  int32_t changed = 0;
  for (int32_t i = first; i <= last; ++i) {
    const wchar_t to = form[static_cast<size_t>(i - first)];
    if (c[i].Code != to) OcrCharacters_ReplaceCode(c, i, to), ++changed;
  }
  return changed;
}

int32_t PagesHelper_FixCodeLetters(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last)) return 0;
  OcrCharacterRecord* c = list->Characters;
  TrimMarks(c, &first, &last);
  int32_t hyphen = first;
  while (hyphen <= last && IsLetter(c[hyphen].Code)) ++hyphen;
  if (hyphen - first < 2 || hyphen > last || c[hyphen].Code != L'-' || last - hyphen > 24) return 0;
  // The figures after the hyphen, in groups parted by hyphens.
  int32_t digits = 0, tallest = 0;
  for (int32_t i = hyphen + 1; i <= last; ++i) {
    const int32_t code = c[i].Code;
    if (IsDigit(code)) {
      ++digits;
      tallest = std::max(tallest, Height(c[i]));
    } else if (code == L'-') {
      if (c[i - 1].Code == L'-' || i == last) return 0;  // no empty group
    } else if (code != L'o' && code != L'O') {
      return 0;
    }
  }
  if (digits < 2) return 0;
  int32_t changed = 0;
  for (int32_t i = hyphen + 1; i <= last; ++i)
    if (c[i].Code == L'o' || c[i].Code == L'O') OcrCharacters_ReplaceCode(c, i, L'0'), ++changed;
  bool small = false;
  for (int32_t i = first; i < hyphen && !small; ++i)
    small = IsLower(c[i].Code) && (!In(L"cosuvwxz", c[i].Code) || 10 * Height(c[i]) < 9 * tallest);
  if (!small)
    for (int32_t i = first; i < hyphen; ++i)
      if (IsLower(c[i].Code)) OcrCharacters_ReplaceCode(c, i, ToUpper(c[i].Code)), ++changed;
  return changed;
}

int32_t PagesHelper_FixOAsZeroBySize(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last)) return 1;
  OcrCharacterRecord* c = list->Characters;
  int32_t digits = 0, heights = 0, widestDigit = 0, widestOther = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (IsDigit(c[i].Code)) {
      ++digits;
      heights += Height(c[i]);
      widestDigit = std::max(widestDigit, Width(c[i]));
    } else {
      widestOther = std::max(widestOther, Width(c[i]));
    }
  }
  const double smallO = digits ? 0.85 * heights / digits : 8499999.0;
  ZeroBesideNumbers(c, first, last, [&](int32_t i, int32_t code, int32_t numeric) {
    if (code != L'O' && !(code == L'o' && Height(c[i]) >= smallO)) return false;
    // A wide capital O beside a single digit is a letter of its own.
    const int32_t w = Width(c[i]);
    return !(code == L'O' && numeric == 1 && w > widestDigit && w > smallO && w > 0.85 * Height(c[i]) &&
             2 * w >= widestOther + widestDigit);
  });
  return 1;
}

int32_t PagesHelper_FixDollarAmount(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last)) return 1;
  DollarSign(list, first, last, nullptr);
  ZerosToO(list, first, last, -1, nullptr);
  return 1;
}

int32_t PagesHelper_FixDollarAmountBySize(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last) || last - first + 1 > 511) return 1;
  OcrCharacterRecord* c = list->Characters;
  int32_t count = 0, sum = 0;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t code = c[i].Code;
    if ((IsDigit(code) || IsUpper(code)) && code != L'0' && code != L'I' && code != L'O') {
      ++count;
      sum += Height(c[i]);
    }
  }
  if (!count) return 1;
  const double reference = 0.9 * sum / count;
  std::vector<uint8_t> marks(static_cast<size_t>(last - first + 1), 0);
  DollarSign(list, first, last, &marks);
  ZerosToO(list, first, last, reference, &marks);
  int32_t zeros = 0, os = 0;
  double zeroSum = 0, oSum = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (marks[i - first]) continue;
    if (c[i].Code == L'0') {
      ++zeros;
      zeroSum += Height(c[i]);
    } else if (c[i].Code == L'o') {
      ++os;
      oSum += Height(c[i]);
    }
  }
  if (!zeros && !os) return 1;
  const double u = zeros ? zeroSum / zeros : 0, v = os ? oSum / os : 0;
  for (int32_t i = first; i <= last; ++i) {
    if (!marks[i - first]) continue;
    const double h = Height(c[i]);
    if (c[i].Code == L'0') {
      if ((zeros && h < 0.9 * u) || (os && h < 1.05 * v)) OcrCharacters_ReplaceCode(c, i, L'o');
    } else if (c[i].Code == L'o') {
      if ((zeros && h >= 0.9 * u) || (os && h >= 1.05 * v)) OcrCharacters_ReplaceCode(c, i, L'0');
    }
  }
  return 1;
}

namespace {

bool Stroke(int32_t code) { return code == L'l' || code == L'1'; }

// The last character of the word starting at a, within the line's last.
int32_t WordEnd(const OcrCharacterRecord* c, int32_t a, int32_t last) {
  int32_t b = a;
  while (b < last && !(c[b].Positions & 4) && c[b + 1].LeadingSpaces == 0) ++b;
  return b;
}

// Whether the strokes s..e inside small letters of the word a..b are l's
// of a word whose figures are all 1s ("fi1ler11"): the run holds an l as
// read after two letters at least, and the word a 1 outside the run and
// outside small letters. A lone 1 there, or one after a word's first
// letter, is a code's figure ("r1c1", "r1line1"), and a 1 between small
// letters may be a misread l itself.
bool LettersBeforeOnes(const OcrCharacterRecord* c, int32_t a, int32_t b, int32_t s, int32_t e) {
  if (s - a < 2) return false;
  bool l = false;
  for (int32_t k = s; k <= e; ++k) l = l || c[k].Code == L'l';
  if (!l) return false;
  for (int32_t k = a; k <= b; ++k) {
    if ((k >= s && k <= e) || c[k].Code != L'1') continue;
    int32_t from = k, to = k;
    while (from > a && Stroke(c[from - 1].Code)) --from;
    while (to < b && Stroke(c[to + 1].Code)) ++to;
    const int32_t before = from > a ? c[from - 1].Code : 0, after = to < b ? c[to + 1].Code : 0;
    if (!(IsLower(before) && !Stroke(before) && IsLower(after) && !Stroke(after))) return true;
    k = to;
  }
  return false;
}

// One line's strokes: a stroke the engine read as l or 1 with the other
// among its guesses is a 1 between figures and an l between small letters;
// beside a letter and a figure (or the word's end) its width tells: a 1's
// flag and foot make it wider than a plain l ("filler1", "tall000",
// "col1"). The line's l's between letters and lone 1's (in words of
// figures) give the widths.
int32_t StrokesOfLine(OcrCharacterRecord* c, int32_t first, int32_t last) {
  std::vector<int32_t> ls, ones, openers;
  for (int32_t a = first, b; a <= last; a = b + 1) {
    b = WordEnd(c, a, last);
    bool figures = false, letters = false;
    for (int32_t i = a; i <= b; ++i) {
      if (IsDigit(c[i].Code) && c[i].Code != L'1') figures = true;
      if (IsLetter(c[i].Code) && c[i].Code != L'l') letters = true;
    }
    for (int32_t i = a; i <= b; ++i) {
      if (c[i].FontStyles & 2) continue;  // an italic stroke leans: its box is no measure
      // A plain l stands inside letters: one ending a word may be a 1 misread.
      if (c[i].Code == L'l' && letters && i > a && i < b && IsLetter(c[i - 1].Code) && IsLetter(c[i + 1].Code))
        ls.push_back(Width(c[i]));
      // One opening a word of letters before a small letter ("line") gives
      // a width for the strokes of words with figures only.
      if (c[i].Code == L'l' && letters && !figures && i == a && i < b && IsLower(c[i + 1].Code) &&
          !Stroke(c[i + 1].Code))
        openers.push_back(Width(c[i]));
      if (c[i].Code == L'1' && figures && !letters) ones.push_back(Width(c[i]));
    }
  }
  const int32_t inside = LowerMedian(&ls), one = LowerMedian(&ones), opening = LowerMedian(&openers);
  int32_t changed = 0;
  for (int32_t a = first, b; a <= last; a = b + 1) {
    b = WordEnd(c, a, last);
    // Only words that hold a letter besides their strokes.
    bool letter = false, figure = false;
    for (int32_t k = a; k <= b; ++k) {
      letter = letter || (IsLetter(c[k].Code) && !Stroke(c[k].Code));
      figure = figure || (IsDigit(c[k].Code) && !Stroke(c[k].Code));
    }
    if (!letter) continue;
    // Without l's inside letters on the line, a word with figures goes by
    // the l's that open small letters; a word of letters keeps to the former.
    const int32_t l = inside > 0 || !figure ? inside : opening;
    for (int32_t i = a; i <= b; ++i) {
      const int32_t code = c[i].Code;
      if (!Stroke(code) || (c[i].FontStyles & 2)) continue;
      if (!HasGuess(c[i], code == L'l' ? L'1' : L'l')) continue;
      const int32_t before = i > a ? c[i - 1].Code : 0, after = i < b ? c[i + 1].Code : 0;
      const bool figureBefore = IsDigit(before) && !Stroke(before), figureAfter = IsDigit(after) && !Stroke(after);
      // The run of strokes the stroke stands in ("fi1ler": i, then 1 and l, then e).
      int32_t s = i, e = i;
      while (s > a && Stroke(c[s - 1].Code)) --s;
      while (e < b && Stroke(c[e + 1].Code)) ++e;
      const int32_t outBefore = s > a ? c[s - 1].Code : 0, outAfter = e < b ? c[e + 1].Code : 0;
      int32_t to = 0;
      if ((figureBefore && (figureAfter || !IsLetter(after))) || (figureAfter && !IsLetter(before))) {
        to = L'1';  // in a run of figures
      } else if (IsLower(outBefore) && !Stroke(outBefore) && IsLower(outAfter) && !Stroke(outAfter)) {
        // strokes inside small letters: no figure stands there
        if (figure || LettersBeforeOnes(c, a, b, s, e)) to = L'l';
      } else if (l > 0 && (figure || after == 0 || after == L'%')) {
        const int32_t w = Width(c[i]);
        if (one > 0 && one - l >= 2) {
          if (std::abs(w - l) < std::abs(w - one)) to = L'l';
          else if (std::abs(w - one) < std::abs(w - l) && w >= l + 2) to = L'1';
        } else {
          // A pixel or two is the glyph's phase, where the engine's reading
          // stands in a word with figures ("h10", its 1 a pixel wider than
          // the line's l's), but after an l, a double l's ("tal1D01" for
          // tall001), and in a fixed pitch, whose strokes are as wide as
          // the line's letters.
          const bool phase = w == l + 1 && figure && before != L'l' && NarrowerThanLetters(c, first, last, w);
          if (w <= l + 1 && !phase) to = L'l';
          else if (w >= l + std::max(3, l / 3)) to = L'1';
        }
      }
      if (to && to != code) OcrCharacters_ReplaceCode(c, i, to), ++changed;
    }
  }
  return changed;
}

// With no l's on its line to be wider than, a 1's flag and foot may fall a
// pixel short of half its height, the glyph's phase (LibreOffice's sans 1
// at 200 dpi, 11 by 23, beside our 12 by 22); a raised note mark is no
// figure of the word. The base line is the word's letters' that do not
// hang below it ("step1", "key1"), or the line's when all of them do.
bool FlaggedOneWithinPhase(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t a, int32_t i) {
  if (FlaggedOne(c[i])) return true;
  if (2 * Width(c[i]) + 2 < Height(c[i])) return false;
  auto base = [&](int32_t from, int32_t to) {
    std::vector<int32_t> bottoms;
    for (int32_t k = from; k <= to; ++k)
      if (k != i && IsLetter(c[k].Code) && !In(L"gjpqy", c[k].Code)) bottoms.push_back(c[k].Bounds.bottom);
    return bottoms.empty() ? INT32_MIN : Median(&bottoms);
  };
  int32_t bottom = base(a, i - 1);
  if (bottom == INT32_MIN) bottom = base(first, last);
  return bottom != INT32_MIN && std::abs(c[i].Bounds.bottom - bottom) <= Height(c[i]) / 10;
}

// A stroke ending a word of letters that is as wide as a figure one: the
// engine, reading it after letters, offered other strokes alone (l with i
// and I, or a dotless i with I), though a 1's flag and foot make it half as wide as
// tall and wider than the line's l's between letters of its weight
// ("filler1", "next1").
int32_t WideStrokesOfLine(OcrCharacterRecord* c, int32_t first, int32_t last, vkspellchecker::ISpellChecker* checker,
                          int32_t language) {
  std::vector<int32_t> ls[2], heights[2], ones;
  for (int32_t a = first, b; a <= last; a = b + 1) {
    b = WordEnd(c, a, last);
    bool figures = false, letters = false;
    for (int32_t i = a; i <= b; ++i) {
      figures = figures || (IsDigit(c[i].Code) && c[i].Code != L'1');
      letters = letters || IsLetter(c[i].Code);
    }
    for (int32_t i = a; i <= b; ++i) {
      if (c[i].FontStyles & 2) continue;
      const int bold = (c[i].FontStyles & 1) ? 1 : 0;
      if (c[i].Code == L'l' && i > a && i < b && IsLetter(c[i - 1].Code) && IsLetter(c[i + 1].Code))
        ls[bold].push_back(Width(c[i])), heights[bold].push_back(Height(c[i]));
      if (c[i].Code == L'1' && figures && !letters) ones.push_back(Width(c[i]));
    }
  }
  const int32_t l[2] = {LowerMedian(&ls[0]), LowerMedian(&ls[1])};
  const int32_t tall[2] = {LowerMedian(&heights[0]), LowerMedian(&heights[1])};
  const int32_t one = LowerMedian(&ones);
  int32_t changed = 0;
  for (int32_t a = first, b; a <= last; a = b + 1) {
    b = WordEnd(c, a, last);
    // The stroke: the word's last letter, only figures and marks after it
    // ("filler1", "inner110").
    int32_t i = b;
    while (i > a && !IsLetter(c[i].Code) && !IsDigit(c[i].Code)) --i;
    while (i > a && IsDigit(c[i].Code)) --i;
    const int32_t code = c[i].Code;
    if (i - a < 2 || !(code == L'l' || code == L'i' || code == L'I') || (c[i].FontStyles & 2)) continue;
    if (HasGuess(c[i], L'1')) continue;  // the stroke rule's own
    // The engine was torn between strokes: a sure l offered nothing else
    // ("camel" in a fixed pitch, its l as wide as the letters).
    if (!In(L"liI", c[i].GuessCode1) && !In(L"liI", c[i].GuessCode2)) continue;
    // Letters before it, the last a small one that is no stroke ("tall" stays).
    bool word = true;
    for (int32_t k = a; k < i; ++k) word = word && IsLetter(c[k].Code);
    const int32_t before = c[i - 1].Code;
    if (!word || !IsLower(before) || Stroke(before) || before == L'i') continue;
    const int bold = (c[i].FontStyles & 1) ? 1 : 0;
    const int32_t plain = l[bold], w = Width(c[i]);
    // No bare stem of an l is half as wide as tall; beside the line's l's
    // the 1 is wider by more than the glyph's phase of a pixel or two.
    if (plain > 0 ? !FlaggedOne(c[i]) : !FlaggedOneWithinPhase(c, first, last, a, i)) continue;
    if (plain > 0 && (Height(c[i]) < 0.85 * tall[bold] || w < plain + std::max(3, plain / 3))) continue;
    if (plain <= 0 && !NarrowerThanLetters(c, a, i - 1, w)) continue;
    if (one > 0 && std::abs(w - one) >= std::abs(w - plain)) continue;
    // A word as read stays ("Label" in a bold face with no other l).
    std::wstring read;
    for (int32_t k = a; k <= i; ++k) read += static_cast<wchar_t>(c[k].Code);
    if (PagesHelper_IsWordCorrect(checker, read.c_str(), language)) continue;
    OcrCharacters_ReplaceCode(c, i, L'1');
    ++changed;
  }
  return changed;
}

// The plain l's between letters of first..last, by weight (italic ones lean).
void PlainEllsBetweenLetters(const OcrCharacterRecord* c, int32_t first, int32_t last, std::vector<int32_t>* ls,
                             std::vector<int32_t>* heights) {
  for (int32_t a = first, b; a <= last; a = b + 1) {
    b = WordEnd(c, a, last);
    for (int32_t i = a + 1; i < b; ++i) {
      if ((c[i].FontStyles & 2) || c[i].Code != L'l' || !IsLetter(c[i - 1].Code) || !IsLetter(c[i + 1].Code)) continue;
      const int bold = (c[i].FontStyles & 1) ? 1 : 0;
      ls[bold].push_back(Width(c[i])), heights[bold].push_back(Height(c[i]));
    }
  }
}

// A stroke between small letters that is as wide as a figure one and
// narrower than the word's wide small letters: the
// engine, torn between strokes, offered no 1 ("golfbl p" for the code
// "golfb1p"), though a 1's flag and foot make it half as wide as tall and
// wider than the line's l's between letters of its weight. With pageL
// (widths, then heights, by weight), a line with no l between letters but
// the stroke itself goes by the page's, its stroke within a seventh of
// their height (a heading's l is wider); lines with their own are left to
// the zone's pass. lineElls is then the line's count of those l's, as the
// page's gathering found it.
int32_t WideStrokesInsideLettersOfLine(OcrCharacterRecord* c, int32_t first, int32_t last,
                                       vkspellchecker::ISpellChecker* checker, int32_t language,
                                       const int32_t* pageL = nullptr, size_t lineElls = 0) {
  int32_t l[2], tall[2];
  if (pageL) {
    if (lineElls > 1) return 0;
    for (int k = 0; k < 2; ++k) l[k] = pageL[k], tall[k] = pageL[2 + k];
  } else {
    std::vector<int32_t> ls[2], heights[2];
    PlainEllsBetweenLetters(c, first, last, ls, heights);
    for (int k = 0; k < 2; ++k) l[k] = LowerMedian(&ls[k]), tall[k] = LowerMedian(&heights[k]);
  }
  int32_t changed = 0;
  for (int32_t a = first, b; a <= last; a = b + 1) {
    b = WordEnd(c, a, last);
    for (int32_t i = a + 1; i < b; ++i) {
      if (c[i].Code != L'l' || (c[i].FontStyles & 2) || HasGuess(c[i], L'1')) continue;  // the stroke rule's own
      if (!In(L"liI", c[i].GuessCode1) && !In(L"liI", c[i].GuessCode2)) continue;
      // A crossbar the engine saw is a t's or an f's ("Kolbotn"), no flag.
      if (HasGuess(c[i], L't') || HasGuess(c[i], L'f')) continue;
      const int32_t before = c[i - 1].Code, after = c[i + 1].Code;
      if (!IsLower(before) || !IsLower(after) || In(L"ijl", before) || In(L"ijl", after)) continue;
      const int bold = (c[i].FontStyles & 1) ? 1 : 0;
      const int32_t plain = l[bold], w = Width(c[i]);
      if (plain <= 0 || !FlaggedOne(c[i]) || Height(c[i]) < 0.85 * tall[bold] || w < plain + std::max(3, plain / 3))
        continue;
      if (pageL && std::abs(Height(c[i]) - tall[bold]) * 7 > tall[bold]) continue;
      // A fixed pitch's i and l are as wide as its letters ("signal").
      if (!NarrowerThanLetters(c, a, b, w)) continue;
      // A word as read, its marks aside, stays.
      int32_t tf = a, tl = b;
      OcrCharacters_TrimRange(c, &tf, &tl);
      std::wstring read;
      for (int32_t k = tf; k <= tl; ++k) read += static_cast<wchar_t>(c[k].Code);
      if (PagesHelper_IsWordCorrect(checker, read.c_str(), language)) continue;
      OcrCharacters_ReplaceCode(c, i, L'1');
      ++changed;
    }
  }
  return changed;
}

// Calls rule(c, first, last) for each line in turn; what it throws goes on
// to the caller.
template <typename Rule>
void ForEachLine(OcrZoneCharactersRecord* list, Rule rule) {
  if (!list || !list->Characters || !list->Count) return;
  OcrCharacterRecord* c = list->Characters;
  const int32_t n = static_cast<int32_t>(list->Count);
  for (int32_t a = 0, b; a < n; a = b + 1) {
    b = a;
    while (b + 1 < n && !(c[b].Positions & 1)) ++b;
    rule(c, a, b);
  }
}

// The count of changes rule(c, first, last) makes line by line.
template <typename Rule>
int32_t ByLine(OcrZoneCharactersRecord* list, Rule rule) {
  int32_t changed = 0;
  try {
    ForEachLine(list, [&](OcrCharacterRecord* c, int32_t a, int32_t b) { changed += rule(c, a, b); });
  } catch (...) {
    // out of memory: the rule is an improvement only, the lines done keep it
  }
  return changed;
}

}  // namespace

int32_t PagesHelper_FixWideStrokesAtWordEnd(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                            int32_t language) {
  return ByLine(list, [&](OcrCharacterRecord* c, int32_t a, int32_t b) {
    return WideStrokesOfLine(c, a, b, checker, language);
  });
}

int32_t PagesHelper_FixWideStrokesInsideLetters(OcrZoneCharactersRecord* list,
                                                vkspellchecker::ISpellChecker* checker, int32_t language) {
  return ByLine(list, [&](OcrCharacterRecord* c, int32_t a, int32_t b) {
    return WideStrokesInsideLettersOfLine(c, a, b, checker, language);
  });
}

int32_t PagesHelper_FixWideStrokesInsideLettersOnPage(OcrPageCharactersRecord* page, const bool* take,
                                                      vkspellchecker::ISpellChecker* const* checkers,
                                                      const int32_t* languages) {
  if (!page || !page->Zones) return 0;
  int32_t changed = 0;
  try {
    std::vector<int32_t> ls[2], heights[2];
    std::vector<std::vector<size_t>> lineElls(page->Count);  // each line's count, zone by zone
    // Line by line, as each line's pass samples: a line's end closes its
    // last word even without the word-end bit. Running out of memory here
    // ends the rule (the catch below).
    for (uint32_t z = 0; z < page->Count; ++z) {
      if (take && !take[z]) continue;
      ForEachLine(&page->Zones[z], [&](OcrCharacterRecord* c, int32_t a, int32_t b) {
        const size_t before = ls[0].size() + ls[1].size();
        PlainEllsBetweenLetters(c, a, b, ls, heights);
        lineElls[z].push_back(ls[0].size() + ls[1].size() - before);
      });
    }
    int32_t pageL[4];
    for (int k = 0; k < 2; ++k) pageL[k] = LowerMedian(&ls[k]), pageL[2 + k] = LowerMedian(&heights[k]);
    if (pageL[0] <= 0 && pageL[1] <= 0) return 0;
    for (uint32_t z = 0; z < page->Count; ++z) {
      if ((take && !take[z]) || !checkers || !checkers[z]) continue;
      const int32_t language = languages ? languages[z] : 0;
      size_t line = 0;
      changed += ByLine(&page->Zones[z], [&](OcrCharacterRecord* c, int32_t a, int32_t b) {
        return WideStrokesInsideLettersOfLine(c, a, b, checkers[z], language, pageL, lineElls[z][line++]);
      });
    }
  } catch (...) {
    return changed;  // out of memory: the rule is an improvement only
  }
  return changed;
}

int32_t PagesHelper_FixStrokesByWidth(OcrZoneCharactersRecord* list) { return ByLine(list, StrokesOfLine); }

int32_t PagesHelper_FixOneAsL(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                              const wchar_t* text) {
  int32_t first, last;
  if (!text || !WordRange(list, word, offset, &first, &last)) return 1;
  const TextCounts counts(text);
  if (counts.letters <= 2 || 3 * counts.letters < 2 * counts.length || 3 * counts.lower <= 2 * counts.letters)
    return 1;
  OcrCharacterRecord* c = list->Characters;
  auto candidate = [&](int32_t i) { return c[i].Code == L'1' && c[i].Confidence <= 95 && HasGuess(c[i], L'l'); };
  auto fits = [&](int32_t a, int32_t b) {
    return IsLetter(c[a].Code) && IsLetter(c[b].Code) && (IsLower(c[a].Code) || IsLower(c[b].Code));
  };
  for (int32_t i = first + 1; i < last; ++i)
    if (candidate(i) && fits(i - 1, i + 1)) OcrCharacters_ReplaceCode(c, i, L'l');
  if (first + 2 <= last && candidate(first) && fits(first + 1, first + 2)) OcrCharacters_ReplaceCode(c, first, L'l');
  return 1;
}

int32_t PagesHelper_FixLAsOne(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                              const wchar_t* text) {
  int32_t first, last;
  if (!text || !WordRange(list, word, offset, &first, &last)) return 1;
  const TextCounts counts(text);
  if (counts.digits <= 3 || 2 * counts.digits <= counts.length) return 1;
  for (const wchar_t* t = text; *t; ++t)
    if (IsLower(*t) && *t != L'l') return 1;
  OcrCharacterRecord* c = list->Characters;
  for (int32_t i = first + 1; i < last; ++i)
    if (c[i].Code == L'l' && c[i].Confidence <= 95 && HasGuess(c[i], L'1')) OcrCharacters_ReplaceCode(c, i, L'1');
  return 1;
}

int32_t PagesHelper_FixDate(OcrZoneCharactersRecord* list, int32_t first, int32_t last, bool idCard, bool strict,
                            int32_t* applied) {
  if (!OcrCharacters_ValidRange(list, first, last)) return 0;
  const int32_t n = last - first + 1;
  if (n < 3 || n > 256) return 0;
  OcrCharacterRecord* c = list->Characters;
  int32_t codes[256], confidences[256];
  bool convertible[256];
  int32_t converted = 0;
  for (int32_t k = 0; k < n; ++k) {
    const OcrCharacterRecord& ch = c[first + k];
    codes[k] = ch.Code;
    confidences[k] = ch.Confidence;
    convertible[k] = true;
    if (!IsLetter(ch.Code)) continue;
    if (ConvertLetter(ch, 14, &codes[k], &confidences[k])) {
      ++converted;
    } else if (idCard && (ch.Code == L'O' || ch.Code == L'o')) {
      codes[k] = L'0';
      confidences[k] = std::max(0, ch.GuessConfidence2 - 1);
      ++converted;
    } else {
      convertible[k] = false;
    }
  }
  const bool allConvertible = std::all_of(convertible, convertible + n, [](bool b) { return b; });
  bool dateForm = false;
  bool decided = false;
  if (n == 8 || n == 10) {
    const int32_t a = TwoDigits(codes), b = TwoDigits(codes + 3);
    int32_t year = -1;
    if (n == 10) {
      bool digits = true;
      for (int32_t k = 6; k < 10; ++k) digits = digits && IsDigit(codes[k]);
      if (digits) year = (codes[6] - L'0') * 1000 + (codes[7] - L'0') * 100 + (codes[8] - L'0') * 10 + (codes[9] - L'0');
    } else if (IsDigit(codes[6]) && IsDigit(codes[7])) {
      year = (codes[6] - L'0') * 100 + (codes[7] - L'0');
    }
    const bool valid = a >= 0 && b >= 0 && year >= 0 && year <= 2199 && ((a <= 12 && b <= 31) || (a <= 31 && b <= 12));
    const OcrCharacterRecord &s1 = c[first + 2], &s2 = c[first + 5];
    const bool true1 = TrueDateSeparator(s1.Code), true2 = TrueDateSeparator(s2.Code);
    auto accepted = [&](const OcrCharacterRecord& s, bool isTrue, bool otherTrue) {
      if (isTrue) return true;
      if (!LookAlikeSeparator(s.Code, idCard, strict)) return false;
      if (SeparatorByGuess(s)) return true;
      if (idCard && DigitLikeGuess(s)) return false;
      return otherTrue;
    };
    if (accepted(s1, true1, true2) && accepted(s2, true2, true1)) {
      decided = true;
      bool rest = valid;
      for (int32_t k = 0; k < n && rest; ++k)
        if (k != 2 && k != 5) rest = convertible[k] && IsDigit(codes[k]);
      if (!rest) return 0;
      const int32_t a1 = s1.Code, a2 = s2.Code;
      int32_t w1 = L'/', w2 = L'/';
      if ((a1 == L'-' && (a2 == L'-' || a2 == L'.' || a2 == 0xBB)) || (a1 == 0xBB && a2 == L'-')) {
        w1 = w2 = L'-';
      } else if (a1 == L'.' && a2 == L'.') {
        w1 = w2 = L'.';
      } else if (a1 == L'.') {
        w1 = w2 = a2 == L'-' ? L'-' : L'/';
      }
      codes[2] = w1;
      codes[5] = w2;
      confidences[2] = s1.Confidence;
      confidences[5] = s2.Confidence;
      dateForm = true;
    }
  }
  if (!decided && !(allConvertible && converted > 0)) return 0;
  // Applying.
  for (int32_t k = 0; k < n; ++k) {
    OcrCharacterRecord& ch = c[first + k];
    if (codes[k] == ch.Code) continue;
    if (idCard && !dateForm && k == 0 && ch.Confidence >= 90) {
      const int32_t margin = ch.Confidence - confidences[k];
      if ((ch.Code == L'S' || ch.Code == L's') && (codes[k] == L'3' || codes[k] == L'5' || codes[k] == L'8')) {
        if (margin > 7) continue;
      } else if (ch.Code == L'D' && codes[k] == L'0') {
        if (margin > 7 || !(margin < 6 || Width(ch) <= 0.84 * Height(ch))) continue;
      }
    }
    OcrCharacters_ReplaceCode(c, first + k, codes[k]);
    ch.Confidence = confidences[k];
  }
  if (applied) *applied = 1;
  return 1;
}

int32_t PagesHelper_FixDateWord(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset, bool idCard,
                                int32_t* applied) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last) || last - first + 1 < 3) return 0;
  return PagesHelper_FixDate(list, first, last, idCard, false, applied);
}

int32_t PagesHelper_FixDatesInWord(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                                   bool idCard, int32_t* applied) {
  int32_t first, last;
  if (!WordRange(list, word, offset, &first, &last)) return 1;
  const int32_t n = last - first + 1;
  if (n < 7 || n > 255) return 1;
  OcrCharacterRecord* c = list->Characters;
  int32_t found = 0;
  int32_t start = -1;
  for (int32_t i = first; i <= last + 1; ++i) {
    bool inRun = false;
    if (i <= last) {
      int32_t code, confidence;
      inRun = IsDigit(c[i].Code) || c[i].Code == L'/' ||
              (IsLetter(c[i].Code) && ConvertLetter(c[i], 15, &code, &confidence));
    }
    if (inRun) {
      if (start < 0) start = i;
      continue;
    }
    if (start >= 0 && i - start > 5) PagesHelper_FixDate(list, start, i - 1, idCard, false, &found);
    start = -1;
  }
  if (!found && idCard && n > 8) PagesHelper_FixDate(list, std::max(first, last - 9), last, idCard, true, &found);
  if (!found && n == 10) PagesHelper_FixDateWord(list, word, offset, idCard, &found);
  if (found && applied) *applied = 1;
  return 1;
}

int32_t PagesHelper_FixCapsAfterHyphen(OcrZoneCharactersRecord* list, int32_t first, int32_t last) {
  if (!OcrCharacters_ValidRange(list, first, last)) return 1;
  const int32_t n = last - first + 1;
  OcrCharacterRecord* c = list->Characters;
  int32_t upper = 0;
  for (int32_t i = first; i <= last; ++i) upper += IsUpper(c[i].Code);
  if (n <= 6 || 3 * upper < 2 * n) return 1;
  for (int32_t i = first; i <= last; ++i) {
    if (c[i].Code == L'|') OcrCharacters_ReplaceCode(c, i, L'I');
    else if (c[i].Code == L'0') OcrCharacters_ReplaceCode(c, i, L'O');
  }
  return 1;
}

}  // namespace vkocr
