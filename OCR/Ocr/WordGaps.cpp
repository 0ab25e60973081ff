// Word breaks from the gaps between characters: a word ended at an inner gap
// much wider than the others, two words joined when only the joined text is
// a word, and spaces put into long words where gaps and checker agree.
#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "CharacterCalculator.h"
#include "CharacterPostProcessing.h"
#include "PostProcessText.h"
#include "ZonePostProcessing.h"
#include "vkstatus.h"

namespace vkocr {

using namespace post;

namespace {

int32_t Gap(const OcrCharacterRecord& a, const OcrCharacterRecord& b) { return b.Bounds.left - a.Bounds.right; }

struct GapMeasure {
  double mean = 0;  // each gap counted as at least 2
  int32_t largest = INT_MIN;
  double height = 0;
  int32_t gaps = 0;
};

GapMeasure Measure(const OcrCharacterRecord* c, int32_t first, int32_t last) {
  GapMeasure m;
  double sum = 0, heights = 0;
  for (int32_t i = first; i <= last; ++i) {
    heights += Height(c[i]);
    if (i == last) break;
    const int32_t g = Gap(c[i], c[i + 1]);
    sum += std::max(2, g);
    m.largest = std::max(m.largest, g);
    ++m.gaps;
  }
  m.mean = m.gaps ? sum / m.gaps : 2;
  m.height = heights / (last - first + 1);
  return m;
}

// Characters that touch or overlap: mean gap below 0.75 and none above 2.
// A j's hook reaching under the letter before it is the glyph's overlap,
// not the face's spacing, and is left out ("r05juliet"); a j standing off
// the letter before it counts as any letter.
bool Tight(const OcrCharacterRecord* c, int32_t first, int32_t last) {
  double sum = 0;
  int32_t counted = 0;
  for (int32_t i = first; i < last; ++i) {
    const int32_t g = Gap(c[i], c[i + 1]);
    if (g > 2) return false;
    if (g < 0 && c[i + 1].Code == L'j') continue;
    sum += g;
    ++counted;
  }
  return counted > 0 && sum / counted < 0.75;
}

std::wstring TrimmedText(const OcrCharacterRecord* c, int32_t first, int32_t last) {
  OcrCharacters_TrimRange(c, &first, &last);
  std::wstring text;
  for (int32_t i = first; i <= last; ++i) text += static_cast<wchar_t>(c[i].Code);
  return text;
}

bool Correct(vkspellchecker::ISpellChecker* checker, const std::wstring& text, int32_t language) {
  return !text.empty() && PagesHelper_IsWordCorrect(checker, text.c_str(), language);
}

// Two words join only when together they make a word the started checker
// knows and not both are words alone. The length rule for long Danish
// words is no evidence here: any two long words would pass it ("af
// kommunen").
bool JoinMakesWord(vkspellchecker::ISpellChecker* checker, const std::wstring& left, const std::wstring& right,
                   int32_t language) {
  if (!checker || !checker->IsStarted()) return false;
  if (left.empty() || right.empty() || left.size() > 9 || right.size() > 9 || left.size() + right.size() > 12)
    return false;
  if (Correct(checker, left, language) && Correct(checker, right, language)) return false;
  return PagesHelper_IsWordKnown(checker, (left + right).c_str());
}

// The engine's dictionary knew the word whole: it is one word, whatever
// the spell checker lacks.
bool EngineKnewWord(const OcrCharacterRecord* c, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i)
    if (!c[i].WordIsCertain) return false;
  return true;
}

// Whether the gap after character at keeps the word's character pitch: in a
// monospaced face every character centre sits on one grid, so the gaps
// beside narrow letters (i, l, 1) are wide without being spaces, while a
// space moves the next centre on by a whole cell. Needs three other steps,
// all within 15% of their median.
bool KeepsFixedPitch(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t at) {
  std::vector<int32_t> steps;  // centre to centre, doubled
  for (int32_t i = first; i < last; ++i)
    if (i != at)
      steps.push_back(c[i + 1].Bounds.left + c[i + 1].Bounds.right - c[i].Bounds.left - c[i].Bounds.right);
  if (steps.size() < 3) return false;
  std::vector<int32_t> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double median = sorted[sorted.size() / 2];
  if (median <= 0) return false;
  for (int32_t step : steps)
    if (step < 0.85 * median || step > 1.15 * median) return false;
  const int32_t step = c[at + 1].Bounds.left + c[at + 1].Bounds.right - c[at].Bounds.left - c[at].Bounds.right;
  return step <= 1.3 * median;
}

// Whether first..last is a piece of a number: digits, number signs and the
// marks after a number only, with a digit in it (or a lone sign or two);
// old-style figures read as letters (o, z, l, I) count when digits
// outnumber them, and the joined number takes its digits later.
bool NumberPiece(const OcrCharacterRecord* c, int32_t first, int32_t last) {
  int32_t digits = 0, alike = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (IsDigit(c[i].Code)) ++digits;
    else if (In(L"oOzZlI", c[i].Code)) ++alike;
    else if (!In(L".,/-:;!?%$()\"'", c[i].Code)) return false;
  }
  if (alike) return digits > alike;
  return digits > 0 || last - first < 2;
}

// Two words side by side on one line: of like heights, or the shorter
// inside the other's height, as an old-style one at the x-height beside
// figures that rise and descend ("1 6/o7/1984").
bool OneLine(const OcrRect& a, const OcrRect& b) {
  if (OcrBox_MatchVertically(a, b)) return true;
  const bool aShort = a.bottom - a.top < b.bottom - b.top;
  const OcrRect& low = aShort ? a : b;
  const OcrRect& tall = aShort ? b : a;
  return low.top >= tall.top && low.bottom <= tall.bottom && 4 * (low.bottom - low.top) >= tall.bottom - tall.top;
}

// A space the engine put inside a number: a narrow glyph (a one, a point,
// a comma) in its cell of a fixed figure width, or the wide side of a
// slanted point, leaves a gap much narrower than the words' spaces of the
// line ("70. 1 %", "$1 703.81"). Both sides are number pieces that meet
// with a digit on one side, and the gap is under 0.8 of the median gap
// between the line's other words (at least two of them).
bool SpaceInsideNumber(const OcrCharacterRecord* c, const OcrZoneWordsRecord* words, int32_t wordIndex,
                       int32_t first, int32_t last, int32_t nextFirst, int32_t nextLast) {
  const OcrRect& left = words->Words[wordIndex].Bounds;
  const OcrRect& right = words->Words[wordIndex + 1].Bounds;
  // A one read as an l or a bar, alone beside figures (an italic one); read
  // as a capital I, only an old-style one at the x-height, at most two
  // thirds as tall as the figures beside it: a pronoun I stands as tall.
  auto shortOne = [&](int32_t i, const OcrRect& own, const OcrRect& other) {
    return In(L"l|", c[i].Code) || (c[i].Code == L'I' && 3 * (own.bottom - own.top) <= 2 * (other.bottom - other.top));
  };
  const bool leftOne = first == last && shortOne(first, left, right);
  const bool rightOne = nextFirst == nextLast && shortOne(nextFirst, right, left);
  const int32_t a = leftOne ? L'1' : c[last].Code, b = rightOne ? L'1' : c[nextFirst].Code;
  if (leftOne && rightOne) return false;
  if (c[last].Positions & (kEndOfLine | kEndOfParagraph | kEndOfZone)) return false;
  const bool leftEnd = IsDigit(a) || (In(L".,/-", a) && last > first && IsDigit(c[last - 1].Code)) ||
                       (a == L'$' && last == first);
  // After a figure: its percent sign, or the marks that end a sentence or clause.
  bool marksOnly = true;
  for (int32_t i = nextFirst; i <= nextLast && marksOnly; ++i) marksOnly = In(L"%.,;:!?)\"'", c[i].Code);
  const bool rightStart = IsDigit(b) || (marksOnly && IsDigit(a) && In(L"%.,;:!?", b)) ||
                          (In(L".,/-", b) && nextFirst < nextLast && IsDigit(c[nextFirst + 1].Code));
  if (!leftEnd || !rightStart || (!IsDigit(a) && !IsDigit(b))) return false;
  // A digit pair must have a narrow glyph at the gap.
  if (IsDigit(a) && IsDigit(b) && a != L'1' && b != L'1') return false;
  // Joining the pieces costs a string: done at most once, and only here.
  int8_t wholeKnown = -1;
  auto whole = [&] {
    if (wholeKnown < 0) {
      std::wstring joined;
      for (int32_t i = first; i <= nextLast; ++i) joined += static_cast<wchar_t>(c[i].Code);
      wholeKnown = OcrText_IsWholeDateOrAmount(joined) ? 1 : 0;
    }
    return wholeKnown == 1;
  };
  // Pieces of a whole date may hold more look-alikes than figures ("or/o7/1 980").
  if (((!leftOne && !NumberPiece(c, first, last)) || (!rightOne && !NumberPiece(c, nextFirst, nextLast))) && !whole())
    return false;
  const OcrWordRecord* w = words->Words;
  const int32_t count = static_cast<int32_t>(words->Count);
  auto sameLine = [&](int32_t i) {  // words i and i + 1 stand side by side on one line
    return OneLine(w[i].Bounds, w[i + 1].Bounds) && w[i + 1].Bounds.left > w[i].Bounds.right - 2;
  };
  std::vector<int32_t> gaps;
  constexpr int32_t kReach = 64;
  for (int32_t i = wordIndex - 1; i >= 0 && i >= wordIndex - kReach && sameLine(i); --i)
    gaps.push_back(w[i + 1].Bounds.left - w[i].Bounds.right);
  for (int32_t i = wordIndex + 1; i + 1 < count && i <= wordIndex + kReach && sameLine(i); ++i)
    gaps.push_back(w[i + 1].Bounds.left - w[i].Bounds.right);
  if (gaps.size() < 2) return false;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  const double median = gaps[gaps.size() / 2];
  const int32_t gap = Gap(c[last], c[nextFirst]);
  if (median <= 0) return false;
  if (gap < (a == L'1' || b == L'1' ? 0.9 : 0.8) * median) return true;
  // Old-style figures sit in cells of their own widths, so the gap beside
  // a narrow 1 can be near a space: narrower than the line's spaces, it is
  // none where the pieces joined make a whole date or amount ("1 6/o7/1984").
  return gap < median && whole();
}

// The gap to a j from its stem: its box starts at the tail, which reaches
// left under the letter before it below the base line, and its stem stands
// in the right half of the box ("golfjuliet": the f's hook and the j's tail
// leave 2 or 3 pixels between boxes where the stems stand a space apart).
int32_t StemGap(const OcrCharacterRecord& a, const OcrCharacterRecord& b) {
  const bool tail = b.Code == L'j' && 8 * (b.Bounds.bottom - a.Bounds.bottom) > Height(b);
  return Gap(a, b) + (tail ? Width(b) / 2 : 0);
}

// The join's mirror: a word of letters that is no word, whose widest gap
// is the only one so wide, twice the mean of its others (each at least 2)
// and half the line's word spacing, parts there when both sides are
// words. A face's overhangs narrow some spaces to near the row's limit
// ("golfjuliet": f's hook and j's tail leave a gap of 6 beside inner gaps
// of 5 at most, mean 2.6, spacing 10).
bool SplitIntoTwoWords(OcrCharacterRecord* c, int32_t first, int32_t last, int32_t spacing,
                       vkspellchecker::ISpellChecker* checker, int32_t language) {
  if (spacing <= 0 || EngineKnewWord(c, first, last)) return false;
  // The marks around the word ("golfjuliet,") stay with its ends.
  OcrCharacters_TrimRange(c, &first, &last);
  const int32_t length = last - first + 1;
  if (length < 6 || length > 12) return false;
  int32_t widest = INT_MIN, second = INT_MIN, at = -1;
  double sum = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (!IsLetter(c[i].Code)) return false;
    if (i == last) break;
    const int32_t g = StemGap(c[i], c[i + 1]);
    sum += std::max(2, g);
    if (g > widest) second = widest, widest = g, at = i;
    else second = std::max(second, g);
  }
  const double others = (sum - std::max(2, widest)) / (length - 2);
  // Three letters a side at least: a two-letter piece is too often a
  // word of its own by chance ("in", "an", "so").
  if (at - first < 2 || last - at < 3 || widest <= second || widest < 2 * others || 2 * widest < spacing)
    return false;
  // A monospaced face's gaps beside narrow letters are wide by pitch.
  if (KeepsFixedPitch(c, first, last, at)) return false;
  std::wstring left, right;
  for (int32_t i = first; i <= last; ++i) (i <= at ? left : right) += static_cast<wchar_t>(c[i].Code);
  if (left.size() > 9 || right.size() > 9) return false;
  // A name written small ("juliet") counts as a word.
  auto word = [&](std::wstring w) {
    if (Correct(checker, w, language)) return true;
    if (!IsLower(w[0])) return false;
    w[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(w[0])));
    return Correct(checker, w, language);
  };
  if (Correct(checker, left + right, language) || !word(left) || !word(right)) return false;
  c[at].Positions |= kEndOfWord;
  c[at + 1].LeadingSpaces = 1;
  return true;
}

// Makes word and next one word (next's record takes both).
int32_t JoinWithNext(OcrCharacterRecord* c, const OcrWordRecord* word, OcrWordRecord* next, int32_t last,
                     int32_t nextFirst, int32_t* joined) {
  c[last].Positions &= ~static_cast<uint32_t>(kEndOfWord);
  c[nextFirst].LeadingSpaces = 0;
  next->Bounds.left = std::min(next->Bounds.left, word->Bounds.left);
  next->Bounds.top = std::min(next->Bounds.top, word->Bounds.top);
  next->Bounds.bottom = std::max(next->Bounds.bottom, word->Bounds.bottom);
  next->FirstCharacterIndex = word->FirstCharacterIndex;
  if (joined) *joined = 1;
  return 1;
}

// A word and the next one with their character ranges, for the joins.
struct WordPair {
  OcrWordRecord* word = nullptr;
  OcrWordRecord* next = nullptr;
  int32_t first = 0, last = 0, nextFirst = 0, nextLast = 0;
};

// The word at wordIndex and the one after it when both ranges are valid,
// the next starts right after the word and the two stand on one line as
// the caller's test has it.
bool PairAt(const OcrZoneCharactersRecord* list, OcrZoneWordsRecord* words, int32_t wordIndex, int32_t offset,
            bool (*sameLine)(const OcrRect&, const OcrRect&), WordPair* pair) {
  if (!list || !words || !words->Words || wordIndex < 0 || static_cast<uint32_t>(wordIndex) + 1 >= words->Count)
    return false;
  pair->word = &words->Words[wordIndex];
  pair->next = &words->Words[wordIndex + 1];
  pair->first = pair->word->FirstCharacterIndex + offset, pair->last = pair->word->LastCharacterIndex + offset;
  pair->nextFirst = pair->next->FirstCharacterIndex + offset, pair->nextLast = pair->next->LastCharacterIndex + offset;
  return OcrCharacters_ValidRange(list, pair->first, pair->last) &&
         OcrCharacters_ValidRange(list, pair->nextFirst, pair->nextLast) && pair->nextFirst == pair->last + 1 &&
         sameLine(pair->word->Bounds, pair->next->Bounds);
}

// The line's spaces beside a word and the next one: the gap before the word
// and the gap after the next, each where the word beside stands level
// (INT_MIN where there is none).
void SpacesBeside(const OcrZoneWordsRecord* words, int32_t wordIndex, int32_t* before, int32_t* after) {
  const OcrWordRecord* w = words->Words;
  const uint32_t count = words->Count;
  *before = *after = INT_MIN;
  if (wordIndex > 0 && OcrBox_MatchVertically(w[wordIndex - 1].Bounds, w[wordIndex].Bounds))
    *before = w[wordIndex].Bounds.left - w[wordIndex - 1].Bounds.right;
  if (static_cast<uint32_t>(wordIndex) + 2 < count &&
      OcrBox_MatchVertically(w[wordIndex].Bounds, w[wordIndex + 1].Bounds) &&
      OcrBox_MatchVertically(w[wordIndex + 1].Bounds, w[wordIndex + 2].Bounds))
    *after = w[wordIndex + 2].Bounds.left - w[wordIndex + 1].Bounds.right;
}

}  // namespace

std::wstring OcrText_TrimPunctuation(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (end > begin && IsUnicodePunctuation(text[end - 1])) --end;
  while (begin < end && IsUnicodePunctuation(text[begin])) ++begin;
  return text.substr(begin, end - begin);
}

int32_t PagesHelper_SplitWordAtWideGap(const Internal::RecognitionData* context, OcrZoneCharactersRecord* list,
                                       const OcrWordRecord* word, int32_t offset, int32_t gapHint, bool styles) {
  (void)context;
  if (!word) return 0;
  const int32_t first = word->FirstCharacterIndex + offset, last = word->LastCharacterIndex + offset;
  if (!OcrCharacters_ValidRange(list, first, last) || last == first) return 0;
  OcrCharacterRecord* c = list->Characters;
  if (EngineKnewWord(c, first, last)) return 0;
  int32_t widest = INT_MIN, at = -1;
  for (int32_t i = first; i < last; ++i) {
    const int32_t g = Gap(c[i], c[i + 1]);
    if (g > widest) widest = g, at = i;
  }
  double others = 0;
  int32_t count = 0;
  for (int32_t i = first; i < last; ++i)
    if (i != at) others += std::max(2, Gap(c[i], c[i + 1])), ++count;
  // The text's size at the gap: a full stop or comma after it is no measure.
  const int32_t h = std::max(Height(c[at]), Height(c[at + 1]));
  double mean = count ? others / count : (gapHint > 0 ? gapHint : h / 8.0);
  if (mean < 2) mean = 2;
  if (widest + 2 < 3 * mean) return 0;
  if (KeepsFixedPitch(c, first, last, at)) return 0;
  const int32_t length = last - first + 1;
  const int32_t a = c[at].Code, b = c[at + 1].Code;
  const bool leftTight = Tight(c, first, at), rightTight = Tight(c, at + 1, last);
  const bool tightSide = leftTight != rightTight && (at > first || at + 1 < last);
  // How wide a gap must be for the kind of break it would make.
  const double threshold = length <= 4 ? 0.4 * h : length <= 7 ? 0.25 * h : 0.2 * h;
  bool take = widest >= 2.0 * h / 3.0;
  // A one that leads or ends a run of figures keeps wide side bearings in
  // its cell: a letter and that one stay together while the gap is under
  // 0.8 of the line's word spacing and under a third of the one's height
  // ("word169", "c3b108"); a space in small text is as wide as the line's
  // spacing ("Room 101"), and a letter's tail is no measure of the one's
  // bearing ("BBQ 1994"). A lone one (a note mark) is no such run.
  const bool oneAtGap = (b == L'1' && at + 2 <= last && IsDigit(c[at + 2].Code)) ||
                        (a == L'1' && at - 1 >= first && IsDigit(c[at - 1].Code));
  const double spacing = gapHint > 0 ? gapHint : 2.0 * h / 3.0;
  const bool oneBearing = oneAtGap && widest < 0.8 * spacing && 3 * widest < Height(c[b == L'1' ? at + 1 : at]);
  const bool letterDigit = (IsLetter(a) && IsDigit(b)) || (IsDigit(a) && IsLetter(b));
  if (!take && widest >= threshold) {
    take = (IsUpper(a) && IsUpper(b) && std::abs(Height(c[at]) - Height(c[at + 1])) <= 1) ||
           (IsLower(a) && IsUpper(b)) || (a == L'I' && IsLetter(b)) || (letterDigit && !oneBearing);
  }
  // Between letters only: digits and their signs keep their own spacing. A
  // side of one letter has no gaps of its own to be looser than the other
  // side's: beside it the gap must be a word space, a quarter of the height
  // (a j's stem stands off the next letter: "juliet" is no "j uliet"), or
  // less where the length asks less.
  // Nor is a tight side of two letters touching once beside three letters
  // or more ("ya nkee": y's arm on the a). Two overlapping ones, or two
  // beside two letters and a mark, are short words of their own ("of it,",
  // "If it": italic letters touch).
  int32_t looseLetters = 0;
  for (int32_t i = leftTight ? at + 1 : first; i <= (leftTight ? last : at); ++i) looseLetters += IsLetter(c[i].Code);
  const bool touchingPair = looseLetters >= 3 && (leftTight ? at == first + 1 && Gap(c[first], c[at]) >= 0
                                                            : at + 2 == last && Gap(c[at + 1], c[last]) >= 0);
  const bool oneLetterSide = at == first || at + 1 == last || touchingPair;
  const double loneThreshold = std::min(threshold, 0.25 * h);
  if (!take && tightSide && widest >= (oneLetterSide ? loneThreshold : h / 15.0) && length >= 4 && IsLetter(a) &&
      IsLetter(b))
    take = true;
  if (!take || length < 2) return 0;
  int32_t breakAfter = at;
  // A one at the break belongs to the digits after it.
  if ((a == L'1' || (a == L'l' && HasGuess(c[at], L'1'))) && IsDigit(b) && at > first) breakAfter = at - 1;
  c[breakAfter].Positions |= kEndOfWord;
  c[breakAfter + 1].LeadingSpaces = 1;
  if (styles && tightSide) {
    const int32_t from = leftTight ? first : breakAfter + 1, to = leftTight ? breakAfter : last;
    for (int32_t i = from; i <= to; ++i) c[i].FontStyles |= 2;
  }
  return 1;
}

int32_t PagesHelper_CheckWordGaps(const Internal::RecognitionData* context, OcrZoneCharactersRecord* list,
                                  OcrZoneWordsRecord* words, int32_t wordIndex, int32_t offset,
                                  vkspellchecker::ISpellChecker* checker, int32_t language, int32_t* joined,
                                  bool idCard) {
  if (joined) *joined = 0;
  if (!list || !words || !words->Words || wordIndex < 0 || static_cast<uint32_t>(wordIndex) >= words->Count) return 0;
  OcrWordRecord& word = words->Words[wordIndex];
  const int32_t first = word.FirstCharacterIndex + offset, last = word.LastCharacterIndex + offset;
  if (!OcrCharacters_ValidRange(list, first, last)) return 0;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t count = words->Count;
  OcrWordRecord* next = static_cast<uint32_t>(wordIndex + 1) < count &&
                                OcrBox_MatchVertically(word.Bounds, words->Words[wordIndex + 1].Bounds)
                            ? &words->Words[wordIndex + 1]
                            : nullptr;
  int32_t before = 0, after = 0, reference = 0, sources = 0;
  SpacesBeside(words, wordIndex, &before, &after);
  if (before != INT_MIN) reference += before, ++sources;
  if (after != INT_MIN) reference += after, ++sources;
  int32_t nextFirst = -1, nextLast = -1;
  if (next) {
    nextFirst = next->FirstCharacterIndex + offset;
    nextLast = next->LastCharacterIndex + offset;
    if (!OcrCharacters_ValidRange(list, nextFirst, nextLast) || nextFirst != last + 1) next = nullptr;
  }
  if (!sources) {
    const GapMeasure own = Measure(c, first, last);
    double h = own.height;
    if (next) h = (h + Measure(c, nextFirst, nextLast).height) / 2;
    reference = static_cast<int32_t>(2.0 * h / 3.0);
    sources = 1;
  }
  const int32_t hint = reference / sources;
  if (PagesHelper_SplitWordAtWideGap(context, list, &word, offset, hint, true)) return 1;
  // Names and codes on identity documents are no dictionary words.
  if (!idCard && SplitIntoTwoWords(c, first, last, hint, checker, language)) return 1;

  if (!next || !(list->Count > 9 || count > 1)) return 0;
  const int32_t tail = c[last].Code, head = c[nextFirst].Code;
  if (c[last].FontStyles & 0x20) {
    if (!IsLower(head) || !IsLower(tail)) return 0;
  } else if (IsLower(tail) && IsUpper(head)) {
    return 0;
  }
  const GapMeasure mine = Measure(c, first, last), theirs = Measure(c, nextFirst, nextLast);
  const int32_t between = Gap(c[last], c[nextFirst]);
  const double height = (mine.height + theirs.height) / 2;
  const int32_t largestInner = std::max(mine.largest, theirs.largest);
  if (between >= hint || between > height / 4) return 0;
  if (largestInner != INT_MIN && between > largestInner + 2) return 0;
  if (!JoinMakesWord(checker, TrimmedText(c, first, last), TrimmedText(c, nextFirst, nextLast), language)) return 0;
  return JoinWithNext(c, &word, next, last, nextFirst, joined);
}

// A word cut at a narrow gap ("befo re", "shor t", "obj ect"): the pieces
// join when only together they make a word and the gap is under three
// quarters of the narrower of the line's spaces beside them and a third of
// the letters' height. The gap check's join asks the gap to be no wider
// than the words' inner gaps plus 2 and a quarter of the height, and the
// quick path sends a piece the checker knows ("obj") past it.
int32_t PagesHelper_JoinWordPieces(OcrZoneCharactersRecord* list, OcrZoneWordsRecord* words, int32_t wordIndex,
                                   int32_t offset, vkspellchecker::ISpellChecker* checker, int32_t language,
                                   int32_t* joined) {
  if (joined) *joined = 0;
  WordPair pair;
  if (!PairAt(list, words, wordIndex, offset, OcrBox_MatchVertically, &pair)) return 0;
  const int32_t first = pair.first, last = pair.last, nextFirst = pair.nextFirst, nextLast = pair.nextLast;
  OcrCharacterRecord* c = list->Characters;
  // Letters only, small ones beside the gap; marks may stand outside ("befo re,").
  int32_t from = first, to = last, nextFrom = nextFirst, nextTo = nextLast;
  OcrCharacters_TrimRange(c, &from, &to);
  OcrCharacters_TrimRange(c, &nextFrom, &nextTo);
  if (to != last || nextFrom != nextFirst || from > to || nextFrom > nextTo) return 0;
  for (int32_t i = from; i <= nextTo; ++i)
    if (!IsLetter(c[i].Code)) return 0;
  // Small letters on both sides of the gap, as in the gap check's join.
  if (!IsLower(c[last].Code) || !IsLower(c[nextFirst].Code)) return 0;
  // The line's spaces: the narrower of the gaps before the word and after
  // the next (a tab or a column gap beside them is no measure).
  int32_t before = 0, after = 0, spacing = INT_MAX;
  SpacesBeside(words, wordIndex, &before, &after);
  if (before != INT_MIN) spacing = std::min(spacing, before);
  if (after != INT_MIN) spacing = std::min(spacing, after);
  const int32_t between = Gap(c[last], c[nextFirst]);
  const double height = (Measure(c, from, to).height + Measure(c, nextFrom, nextTo).height) / 2;
  // Alone on its line: the spaces are taken as two thirds of the height.
  if (spacing == INT_MAX) spacing = static_cast<int32_t>(2.0 * height / 3.0);
  if (spacing <= 0) return 0;
  if (4 * between > 3 * spacing || 3 * between > height) return 0;
  const int32_t length = nextTo - from + 1;
  if (length < 4) return 0;
  if (!JoinMakesWord(checker, TrimmedText(c, first, last), TrimmedText(c, nextFirst, nextLast), language)) return 0;
  return JoinWithNext(c, pair.word, pair.next, last, nextFirst, joined);
}

int32_t PagesHelper_JoinSpacedNumber(OcrZoneCharactersRecord* list, OcrZoneWordsRecord* words, int32_t wordIndex,
                                     int32_t offset) {
  WordPair pair;
  if (!PairAt(list, words, wordIndex, offset, OneLine, &pair)) return 0;
  OcrCharacterRecord* c = list->Characters;
  if (!SpaceInsideNumber(c, words, wordIndex, pair.first, pair.last, pair.nextFirst, pair.nextLast)) return 0;
  return JoinWithNext(c, pair.word, pair.next, pair.last, pair.nextFirst, nullptr);
}

int32_t PagesHelper_InsertMissingSpaces(Internal::CharacterSizeCalculator* calculator,
                                        vkspellchecker::ISpellChecker* checker, const wchar_t* text, int32_t first,
                                        int32_t last, OcrZoneCharactersRecord* list, int32_t language,
                                        int32_t* split) {
  (void)calculator;
  if (split) *split = 0;
  if (!OcrCharacters_ValidRange(list, first, last) || last - first < 1) return 1;
  const OcrCharacterRecord* c = list->Characters;
  const int32_t gaps = last - first;
  std::vector<int32_t> gap;
  std::vector<uint8_t> caseChange;
  try {
    gap.resize(static_cast<size_t>(gaps));
    caseChange.resize(static_cast<size_t>(gaps));
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  int32_t overlapping = 0, tightOverlaps = 0, italic = 0, largest = INT_MIN, smallest = INT_MAX;
  double gapSum = 0, heightSum = 0;
  bool slantedF = false;
  for (int32_t i = first; i <= last; ++i) {
    heightSum += Height(c[i]);
    italic += (c[i].FontStyles & 2) != 0;
    if (c[i].Code == L'f' && c[i].Bounds.top + c[i].Base < c[i].Bounds.bottom - Height(c[i]) / 7) slantedF = true;
    if (i == last) break;
    const int32_t g = Gap(c[i], c[i + 1]);
    gap[i - first] = g;
    caseChange[i - first] = IsLower(c[i].Code) && IsUpper(c[i + 1].Code);
    if (g < 0) ++overlapping, tightOverlaps += g < -1;
    gapSum += std::max(2, g);
    largest = std::max(largest, g);
    smallest = std::min(smallest, g);
  }
  const double meanGap = gapSum / gaps, meanHeight = heightSum / (last - first + 1);
  const bool proportional = (c[first].FontStyles & 0x20) != 0;
  double limit = (1.5 * meanGap + meanHeight * (proportional ? 0.5 : 2.0 / 3.0)) / 2.0;
  if (slantedF && gaps > 4) {
    limit = std::max(3.0, std::min(largest - 1.0, 2.5 * meanGap));
  } else if (italic && gaps > 6 &&
             (2 * overlapping >= gaps || (3 * overlapping >= gaps && 2 * tightOverlaps >= overlapping))) {
    limit = std::max(limit, 1.5 + meanGap);
  }
  std::vector<int32_t> breaks;
  for (int32_t k = 0; k < gaps && breaks.size() < 255; ++k) {
    if (gap[k] <= limit) continue;
    const OcrCharacterRecord &a = c[first + k], &b = c[first + k + 1];
    if (gap[k] <= 5 && (a.FontStyles & 2) && (b.FontStyles & 2) && !caseChange[k]) continue;
    if (slantedF && a.Code != L'f' && b.Code != L'f') continue;
    breaks.push_back(k);
  }
  if (breaks.empty()) {
    for (int32_t k = 0; k < gaps; ++k)
      if (caseChange[k]) {
        if (gap[k] == largest && gap[k] > smallest) breaks.push_back(k);
        break;
      }
  }
  if (breaks.empty()) return 1;
  // Every piece must be a word.
  const std::wstring whole = text && std::wcslen(text) == static_cast<size_t>(last - first + 1)
                                 ? std::wstring(text)
                                 : TrimmedText(c, first, last);
  if (whole.size() != static_cast<size_t>(last - first + 1)) return 1;
  size_t start = 0;
  for (size_t b = 0; b <= breaks.size(); ++b) {
    const size_t end = b < breaks.size() ? static_cast<size_t>(breaks[b]) + 1 : whole.size();
    const std::wstring piece = OcrText_TrimPunctuation(whole.substr(start, end - start));
    if (!Correct(checker, piece, language)) return 1;
    start = end;
  }
  OcrCharacterRecord* edit = list->Characters;
  for (int32_t k : breaks) {
    edit[first + k].Positions |= kEndOfWord;
    edit[first + k + 1].LeadingSpaces = std::max(1, edit[first + k + 1].LeadingSpaces);
  }
  if (split) *split = 1;
  return 1;
}

}  // namespace vkocr
