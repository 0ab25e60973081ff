// Letters read as strokes (W as "\/\/", M as "|\/|", w as "vv", a slanted
// i or l as "/"), bars and backquotes, the l of web addresses, stray
// capitals in lower-case words, and word breaks after commas.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "CharacterCalculator.h"
#include "CharacterPostProcessing.h"
#include "OcrResultFilters.h"
#include "PostProcessText.h"
#include "ZonePostProcessing.h"

namespace vkocr {

using namespace post;

namespace {

// An empty text is never correct, so a candidate that trimming has emptied is refused here.
bool Correct(vkspellchecker::ISpellChecker* checker, const std::wstring& text, int32_t language) {
  return !text.empty() && PagesHelper_IsWordCorrect(checker, text.c_str(), language);
}

// The empty text is turned away first, since all_of alone would call it all letters.
bool AllLetters(const std::wstring& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return IsLetter(c); });
}

bool Apostrophe(wchar_t c) { return c == L'\'' || c == L'`'; }

// A run of strokes in a word and the letter to stand for it: span characters from position on,
// with npos while nothing is found. spellTested is set by DoubledStroke alone and tells that the
// checker has already refused the word as read.
struct Pattern {
  wchar_t letter = 0;
  size_t position = std::wstring::npos;
  size_t span = 0;
  bool spellTested = false;
  bool Found() const { return position != std::wstring::npos; }
};

// The order of parts decides, not their place in the text: the first part that occurs wins, at its
// leftmost occurrence. Without a match *out keeps what it held.
bool FindAny(const std::wstring& text, std::initializer_list<const wchar_t*> parts, wchar_t letter, Pattern* out) {
  for (const wchar_t* part : parts) {
    const size_t at = text.find(part);
    if (at == std::wstring::npos) continue;
    out->letter = letter;
    out->position = at;
    out->span = std::wcslen(part);
    return true;
  }
  return false;
}

// A pair of strokes that may be one letter, when the word is mostly lower case
// and not a word as it stands.
bool DoubledStroke(const std::wstring& text, const wchar_t* pair, wchar_t letter, vkspellchecker::ISpellChecker* checker,
                   int32_t language, Pattern* out) {
  if (text.find(pair) == std::wstring::npos || !AllLetters(text)) return false;
  const TextCounts counts(text.c_str());
  // Capitals must be under half the word: "VVord" has 2 of 5 (4 < 5) and goes on, "VVe" has 2 of 3
  // (4 >= 3) and stays.
  if (2 * counts.upper >= counts.length || Correct(checker, text, language)) return false;
  FindAny(text, {pair}, letter, out);
  out->spellTested = true;
  return true;
}

// Gives one pattern at most, so a call of the caller joins one letter. The branches shut each
// other out: a backslash is looked at before v, v before V, and a text holding one of them never
// reaches the branches below, even when nothing matched.
Pattern FindPattern(const std::wstring& text, vkspellchecker::ISpellChecker* checker, int32_t language) {
  Pattern p;
  const size_t n = text.size();
  if (text.find(L'\\') != std::wstring::npos) {
    // Longer runs go first because "\/" is part of the W and M patterns: tested earlier, it would
    // turn half a W into a v.
    if (FindAny(text, {L"\\/V", L"\\/v"}, L'W', &p) || FindAny(text, {L"\\/\\/"}, L'W', &p) ||
        FindAny(text, {L"|\\/|", L"l\\/l", L"I\\/I"}, L'M', &p) || FindAny(text, {L"\\/"}, L'v', &p))
      return p;
    return p;
  }
  if (text.find(L'v') != std::wstring::npos) {
    if (!FindAny(text, {L"|v|", L"lvl", L"IvI"}, L'M', &p)) DoubledStroke(text, L"vv", L'w', checker, language, &p);
    return p;
  }
  if (text.find(L'V') != std::wstring::npos) {
    if (!FindAny(text, {L"|V|", L"lVl", L"IVI"}, L'M', &p)) DoubledStroke(text, L"VV", L'W', checker, language, &p);
    return p;
  }
  // "Fleport" is no word and becomes a candidate for "Report", while "Flower" is known as it
  // stands and stays. The caller joins an R only when the checker knows the result.
  if (n >= 6 && text.find(L"Fl") != std::wstring::npos && AllLetters(text) && !Correct(checker, text, language)) {
    FindAny(text, {L"Fl"}, L'R', &p);
    return p;
  }
  // French is left out because its elisions put an apostrophe right after an l ("l'homme"), just
  // what is taken for a broken T below.
  if (n >= 4 && language != kPostLanguageFrench) {
    bool strokeApostrophe = false;
    int32_t apostrophes = 0;
    for (size_t i = 0; i < n; ++i) {
      if (Apostrophe(text[i])) ++apostrophes;
      if (i + 1 < n && (text[i] == L'I' || text[i] == L'l') && Apostrophe(text[i + 1])) strokeApostrophe = true;
    }
    const bool lettersOnly = std::all_of(text.begin(), text.end(), [](wchar_t c) { return IsLetter(c) || Apostrophe(c); });
    if (!strokeApostrophe || !lettersOnly) return p;
    // A stroke with a mark on both sides is a T's stem under its two bar ends, so all three
    // characters go: "'I'able" gives position 0, span 3 and "Table". This comes before the
    // one-sided search, which would leave the left mark behind.
    for (size_t i = 1; i + 1 < n; ++i)
      if ((text[i] == L'I' || text[i] == L'l') && Apostrophe(text[i - 1]) && Apostrophe(text[i + 1])) {
        p.letter = L'T';
        p.position = i - 1;
        p.span = 3;
        return p;
      }
    size_t at = std::wstring::npos;
    // The whole word is searched for a stroke before a backquote first, and only then for one
    // before an apostrophe, the likelier true punctuation.
    for (const wchar_t mark : {L'`', L'\''}) {
      for (size_t i = 0; i + 1 < n && at == std::wstring::npos; ++i)
        if ((text[i] == L'I' || text[i] == L'l') && text[i + 1] == mark) at = i;
      if (at != std::wstring::npos) break;
    }
    if (at == std::wstring::npos) return p;
    // "Bill's" stays a possessive.
    const bool possessive = apostrophes == 1 && at + 3 == n && text[n - 1] == L's' && at > 0 && IsLower(text[at - 1]);
    // In "Bill's" the stroke is at 3 and 3 + 3 is the length 6, with a small letter before it and
    // one apostrophe in all. A second apostrophe or a capital before the stroke lifts the
    // exception.
    if (possessive) return p;
    p.letter = L'T';
    p.position = at;
    p.span = 2;
  }
  return p;
}

// Width over height of characters first..last taken as one box.
void SpanBox(const OcrCharacterRecord* c, int32_t first, int32_t last, OcrRect* box) {
  *box = c[first].Bounds;
  // Only top and bottom need the loop; left and right come from the end characters, so the range
  // must be in reading order.
  for (int32_t i = first; i <= last; ++i) {
    box->top = std::min(box->top, c[i].Bounds.top);
    box->bottom = std::max(box->bottom, c[i].Bounds.bottom);
  }
  box->left = c[first].Bounds.left;
  box->right = c[last].Bounds.right;
}

// Stems a..a+2 and the bar between them are one H: stems of one height,
// the bar touching both near their middle and thin beside them. A hyphen
// stands apart from its neighbours and lower, at the small letters' middle.
bool CutH(const OcrCharacterRecord* c, int32_t a) {
  const OcrCharacterRecord &left = c[a], &bar = c[a + 1], &right = c[a + 2];
  // A leading space on the bar or the right stem is a word break, and an H cannot span one.
  if (bar.LeadingSpaces || right.LeadingSpaces) return false;
  const int32_t h = Height(left);
  // For a stem 30 pixels tall, the other stem's height and top may differ by 3, the gaps may be 2
  // wide, the bar 7 high, and its middle must lie 9 to 18.6 below the left stem's top. Overlapping
  // boxes give negative gaps and pass.
  if (h < 8 || std::abs(Height(right) - h) > std::max(2, h / 10)) return false;
  if (std::abs(left.Bounds.top - right.Bounds.top) > std::max(2, h / 10)) return false;
  const int32_t touch = std::max(1, h / 15);
  if (bar.Bounds.left - left.Bounds.right > touch || right.Bounds.left - bar.Bounds.right > touch) return false;
  if (4 * Height(bar) > h) return false;
  const double middle = 0.5 * (bar.Bounds.top + bar.Bounds.bottom) - left.Bounds.top;
  return middle >= 0.3 * h && middle <= 0.62 * h;
}

// Strokes a..b become one letter over their box; the list shrinks by b - a.
bool MergeStrokes(OcrZoneCharactersRecord* list, int32_t a, int32_t b, wchar_t letter, int32_t* offset) {
  OcrCharacterRecord* c = list->Characters;
  OcrRect box;
  SpanBox(c, a, b, &box);
  // The last stroke's record survives because it carries the word's end marks in Positions; from
  // the first stroke it needs only the leading spaces. The records before it are then removed.
  c[b].Code = letter;
  c[b].LeadingSpaces = c[a].LeadingSpaces;
  c[b].Bounds = box;
  if (b == a) return true;
  if (OcrZoneCharacters_RemoveRange(list, a, b - 1) != 1) return false;
  // Stored indices after the run now point too far, by one for each removed stroke: three strokes
  // made one letter lower the offset by 2.
  if (offset) *offset -= b - a;
  return true;
}

// Writes only inside the existing text and never lengthens it; a missing word or value is passed
// over.
void SyncText(OcrWordRecord* word, size_t position, int32_t code) {
  if (word && word->Value && position < std::wcslen(word->Value)) word->Value[position] = static_cast<wchar_t>(code);
}

// Italic strokes written as slashes are i's and l's.
void ItalicSlashes(Internal::CharacterSizeCalculator* calculator, OcrWordRecord* word, const std::wstring& text,
                   int32_t first, int32_t last, OcrZoneCharactersRecord* list) {
  OcrCharacterRecord* c = list->Characters;
  // The first character's italic flag speaks for the whole word.
  if (text.find(L'/') == std::wstring::npos || !(c[first].FontStyles & 2)) return;
  const TextCounts counts(text.c_str());
  // Fewer than half letters means that the slashes are probably real, as in a date or a fraction.
  if (2 * counts.letters < counts.length) return;
  int32_t tall = 0, sum = 0;
  for (int32_t i = first; i <= last; ++i)
    if (IsUpper(c[i].Code) || IsDigit(c[i].Code) || In(L"bdfghjklpqy", c[i].Code)) {
      ++tall;
      sum += Height(c[i]);
    }
  // With tall characters averaging 40 pixels, a slash under 32 stays, one from 32 to below 36 is
  // an i, and a taller one is an l. From 34 on the i is close to an l, so a confidence above 79
  // drops by 10, though not below 79. Without a tall character the font height is the measure,
  // with its own factors.
  double iLimit, lowLimit, confidenceLimit;
  if (tall) {
    const double reference = static_cast<double>(sum) / tall;
    iLimit = 0.9 * reference;
    lowLimit = 0.8 * reference;
    confidenceLimit = 0.85 * reference;
  } else {
    const double h = OcrCharacter_FontHeight(calculator, c[first]);
    iLimit = 0.88 * h;
    lowLimit = 2.0 * h / 3.0;
    confidenceLimit = 0.8 * h;
  }
  for (int32_t i = first; i <= last; ++i) {
    const int32_t h = Height(c[i]);
    if (c[i].Code != L'/' || h < lowLimit || Width(c[i]) >= 0.4 * h) continue;
    if (h < iLimit) {
      OcrCharacters_ReplaceCode(c, i, L'i');
      if (h >= confidenceLimit && c[i].Confidence > 79) c[i].Confidence = std::max(79, c[i].Confidence - 10);
    } else {
      OcrCharacters_ReplaceCode(c, i, L'l');
    }
    SyncText(word, static_cast<size_t>(i - first), c[i].Code);
  }
}

// Removes apostrophes of an identity-card word, handing their marks on.
void RemoveApostrophes(int32_t first, int32_t last, OcrZoneCharactersRecord* list, int32_t* offset) {
  // Goes backwards so that a removal does not shift the characters still to be visited.
  for (int32_t i = last; i >= first; --i) {
    OcrCharacterRecord* c = list->Characters;
    if (!Apostrophe(static_cast<wchar_t>(c[i].Code))) continue;
    // The word's outer apostrophes hold its leading spaces and its end marks; they pass to the
    // neighbour that stays, or the word would run into the next one.
    if (i == first && i < last) {
      c[i + 1].LeadingSpaces = c[i].LeadingSpaces;
      c[i + 1].Positions |= c[i].Positions;
    } else if (i == last && i > first) {
      c[i - 1].Positions |= c[i].Positions;
    }
    if (OcrZoneCharacters_RemoveRange(list, i, i) == 1 && offset) --*offset;
    // Keeps last on the word's current end, so that in a run of closing apostrophes each one hands
    // its marks on in turn.
    --last;
  }
}

int32_t FontHeightOf(Internal::CharacterSizeCalculator* calculator, const OcrCharacterRecord& c) {
  return static_cast<int32_t>(OcrCharacter_FontHeight(calculator, c));
}

}  // namespace

bool IsWebAddressWord(const wchar_t* text) {
  if (!text) return false;
  for (const wchar_t* part : {L".org", L".com", L".edu", L"www.", L"http", L".net", L"ftp"})
    if (std::wcsstr(text, part)) return true;
  return false;
}

int32_t PagesHelper_FixCompositeLetters(Internal::CharacterSizeCalculator* calculator,
                                        vkspellchecker::ISpellChecker* checker, OcrWordRecord* word,
                                        wchar_t* scratch, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                                        int32_t* offset, int32_t language, bool idCard) {
  (void)scratch;  // candidates are built in strings of their own
  if (!word || !word->Value || !OcrCharacters_ValidRange(list, first, last)) return 0;
  std::wstring text(word->Value);
  // Position k of the text must be character first + k of the list, since pattern positions are
  // turned into list indices below. A word's value of another length is cut or padded, and the
  // codes are then copied from the list, which also brings in the slashes just changed.
  if (text.size() != static_cast<size_t>(last - first + 1)) text.resize(static_cast<size_t>(last - first + 1), L' ');
  ItalicSlashes(calculator, word, text, first, last, list);
  for (int32_t i = first; i <= last; ++i) text[static_cast<size_t>(i - first)] = static_cast<wchar_t>(list->Characters[i].Code);
  const size_t n = text.size();
  // A pattern found but refused below leaves the slashes alone: those branches run only when there
  // is none.
  const Pattern p = FindPattern(text, checker, language);
  if (p.Found()) {
    std::wstring candidate = text.substr(0, p.position) + p.letter + text.substr(p.position + p.span);
    candidate = OcrText_TrimPunctuation(candidate);
    const int32_t a = first + static_cast<int32_t>(p.position), b = a + static_cast<int32_t>(p.span) - 1;
    OcrCharacterRecord* c = list->Characters;
    OcrRect box;
    SpanBox(c, a, b, &box);
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    // The checker's word is enough for any letter. Failing that, the shape can still carry an M
    // (box 30 tall, under 33 wide) or a w from "vv" (under 48 wide); W, R, T and v have no such
    // second chance.
    bool apply = !candidate.empty() && Correct(checker, candidate, language);
    if (!apply && p.letter == L'M') apply = w < 1.1 * h;
    if (!apply && p.spellTested && p.letter == L'w') apply = w < 1.6 * h;
    if (apply) {
      // One character over the strokes' box; the letter is not a misreading.
      MergeStrokes(list, a, b, p.letter, offset);
      return 1;
    }
  } else if (n > 2 && text[0] == L'/') {
    for (const wchar_t letter : {L'I', L'l'}) {
      std::wstring form = text;
      form[0] = letter;
      if (Correct(checker, OcrText_TrimPunctuation(form), language)) {
        OcrCharacters_ReplaceCode(list->Characters, first, letter);
        break;
      }
    }
  } else if (n >= 4 && n <= 511 && text.find(L'/') != std::wstring::npos) {
    // All slashes take the same letter, l before I: "hi//s" becomes "hills".
    for (const wchar_t letter : {L'l', L'I'}) {
      std::wstring form = text;
      std::replace(form.begin(), form.end(), L'/', letter);
      form = OcrText_TrimPunctuation(form);
      // Ends the search instead of trying the other letter, because length and letters-only come
      // out the same for both.
      if (!AllLetters(form) || form.size() <= 3) break;
      if (!Correct(checker, form, language)) continue;
      for (int32_t i = first; i <= last; ++i)
        if (list->Characters[i].Code == L'/') OcrCharacters_ReplaceCode(list->Characters, i, letter);
      break;
    }
    return 1;
  }
  if (idCard && (text.find(L'\'') != std::wstring::npos || text.find(L'`') != std::wstring::npos))
    RemoveApostrophes(first, last, list, offset);
  return 0;
}

int32_t PagesHelper_JoinCutH(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker, int32_t language,
                             int32_t first, int32_t last, int32_t* offset) {
  if (!OcrCharacters_ValidRange(list, first, last)) return 0;
  auto stem = [](int32_t code) { return code == L'I' || code == L'l' || code == L'|'; };
  int32_t joined = 0;
  for (int32_t a = first; a + 2 <= last; ++a) {
    OcrCharacterRecord* c = list->Characters;
    if (!stem(c[a].Code) || c[a + 1].Code != L'-' || !stem(c[a + 2].Code) || !CutH(c, a)) continue;
    // A bold hyphen can stand as close and as high ("well-liked"): a word
    // after it as read stays, unless the word with the H is one.
    std::wstring after, whole;
    // In "well-liked" with touching strokes, after is "liked" and whole is "welHiked", so the
    // hyphen stays. In "I-Iouse", after is "Iouse", no word, and the H is made without asking
    // about "House".
    for (int32_t i = a + 2; i <= last && IsLetter(c[i].Code); ++i) after += static_cast<wchar_t>(c[i].Code);
    for (int32_t i = first; i <= last; ++i)
      if (i < a || i > a + 2) whole += static_cast<wchar_t>(c[i].Code);
      else if (i == a + 2) whole += L'H';
    if (Correct(checker, after, language) && !Correct(checker, OcrText_TrimPunctuation(whole), language)) continue;
    // One H over the three boxes, read as such: no stroke stays a guess.
    c[a + 2].GuessCode1 = c[a + 2].GuessCode2 = 0;
    if (!MergeStrokes(list, a, a + 2, L'H', offset)) break;
    // The H now stands at a and two characters are gone, so the range's end moves with them; the
    // loop goes on behind the H.
    last -= 2;
    ++joined;
  }
  return joined;
}

int32_t PagesHelper_FixWebAndMixedCase(Internal::CharacterSizeCalculator* calculator,
                                       vkspellchecker::ISpellChecker* checker, const wchar_t* text,
                                       const OcrWordRecord* word, int32_t first, OcrZoneCharactersRecord* list) {
  (void)calculator;
  (void)checker;
  (void)word;
  if (!text || !list || !list->Characters || first < 0) return 1;
  const int32_t n = static_cast<int32_t>(std::wcslen(text));
  // The text must lie wholly inside the list from first on, as both are indexed together below.
  if (n == 0 || static_cast<uint32_t>(first + n) > list->Count) return 1;
  OcrCharacterRecord* c = list->Characters;
  if (IsWebAddressWord(text)) {
    for (int32_t k = 0; k + 2 < n; ++k) {
      if ((text[k] != L'.' && text[k] != L'@') || text[k + 1] != L'I') continue;
      const OcrCharacterRecord& ch = c[first + k + 1];
      // Only a slim stroke before a small letter is an l: 26 tall and 10 wide just qualifies.
      if (Height(ch) >= 2.6 * Width(ch) && IsLower(c[first + k + 2].Code)) OcrCharacters_ReplaceCode(c, first + k + 1, L'l');
    }
  }
  static const wchar_t kLookAlikes[] = L"CFKMOSUVWXZ";
  if (!IsLower(text[0]) || !std::wcspbrk(text, kLookAlikes)) return 1;
  if (n > 3 && (text[0] == L'e' || text[0] == L'i') && IsUpper(text[1])) {
    bool restLower = true;
    for (int32_t k = 2; k < n; ++k) restLower = restLower && (!IsLetter(text[k]) || IsLower(text[k]));
    if (restLower) return 1;  // eBay, iPhone
  }
  const TextCounts counts(text);
  // Half the letters, rounded up, must be small: "hOuSe" has the 3 of 5 it needs and becomes
  // "house", "aWS" has 1 of 3 and stays.
  if (counts.letters != n || counts.letters <= 2 || counts.lower < (n + 1) / 2) return 1;
  for (int32_t k = 0; k < n; ++k)
    if (In(kLookAlikes, text[k]) && c[first + k].Code == text[k])
      OcrCharacters_ReplaceCode(c, first + k, ToLower(text[k]));
  return 1;
}

int32_t PagesHelper_SplitAtCommas(Internal::CharacterSizeCalculator* calculator,
                                  vkspellchecker::ISpellChecker* checker, const wchar_t* text,
                                  const OcrWordRecord* word, int32_t first, int32_t last,
                                  OcrZoneCharactersRecord* list) {
  (void)calculator;
  (void)checker;
  (void)word;
  if (!text || !OcrCharacters_ValidRange(list, first, last)) return 1;
  const size_t n = std::wcslen(text);
  if (n <= 7 || !std::wcschr(text, L',')) return 1;
  // Any other character rules the word out, so the commas of figures such as "1,234,567" are never
  // split.
  for (size_t k = 0; k < n; ++k)
    if (!IsLetter(text[k]) && text[k] != L',') return 1;
  OcrCharacterRecord* c = list->Characters;
  double meanGap = 4;
  if (last > first) {
    int64_t sum = 0;
    for (int32_t i = first; i < last; ++i) sum += c[i + 1].Bounds.left - c[i].Bounds.right;
    meanGap = std::max(2.0, static_cast<double>(sum) / (last - first));
  }
  int32_t tallest = 0;
  for (int32_t i = first; i <= last; ++i) tallest = std::max(tallest, Height(c[i]));
  // The smaller limit decides: with a mean gap of 5 and a tallest character of 38, the limits are
  // 10 and 9, so a comma followed by 9 pixels ends a word. The division by 10 drops the remainder.
  const double gapLimit = 2 * meanGap, heightLimit = 3 * (tallest / 10);
  for (int32_t i = first; i < last; ++i) {
    if (c[i].Code != L',') continue;
    const int32_t gap = c[i + 1].Bounds.left - c[i].Bounds.right;
    if (gap < gapLimit && gap < heightLimit) continue;
    // The break is marked on both sides and no character is inserted, so indices stay valid.
    c[i].Positions |= kEndOfWord;
    c[i + 1].LeadingSpaces = 1;
  }
  return 1;
}

int32_t PagesHelper_FixBarsAndBackquotes(const wchar_t* text, int32_t first, int32_t last,
                                         OcrZoneCharactersRecord* list,
                                         Internal::CharacterSizeCalculator* calculator) {
  (void)text;
  if (!OcrCharacters_ValidRange(list, first, last)) return 1;
  OcrCharacterRecord* c = list->Characters;
  // Decides from the codes now in the list, so a neighbour settled earlier counts as the letter it
  // became.
  auto settle = [&](int32_t i) {
    const int32_t code = c[i].Code;
    if (code == L'|') {
      const int32_t prev = i > first ? c[i - 1].Code : 0, next = i < last ? c[i + 1].Code : 0;
      bool capital;
      if (i > first + 1 && i < last) capital = (IsUpper(prev) && !IsLower(next)) || (!IsLetter(prev) && IsUpper(next));
      else if (i == last && i > first + 1) capital = IsUpper(prev);
      else capital = IsUpper(next);
      OcrCharacters_ReplaceCode(c, i, capital ? L'I' : L'l');
    } else if (code == L'`') {
      // h / w is a whole-number division: 19 by 10 gives 1 and fails the first test, but passes
      // 16.7 in the second, where the mark must also be under half the font height. The test of w
      // keeps a box without width from dividing by zero.
      const int32_t w = Width(c[i]), h = Height(c[i]);
      if ((w > 0 && h / w >= 2) || (h >= 1.67 * w && h < 0.5 * FontHeightOf(calculator, c[i])))
        OcrCharacters_ReplaceCode(c, i, L'\'');
    }
  };
  // The first two characters come last because they judge by their right neighbour; the second
  // then sees the third already settled.
  for (int32_t i = first + 2; i < last; ++i) settle(i);
  if (last > first + 1) settle(last);
  settle(first);
  if (first + 1 <= last) settle(first + 1);
  return 1;
}

}  // namespace vkocr
