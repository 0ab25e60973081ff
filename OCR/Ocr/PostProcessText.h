// Small character tests shared by the post-processing rules.
#ifndef VKOCR_POSTPROCESSTEXT_H
#define VKOCR_POSTPROCESSTEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "vkocr.h"

namespace vkocr {
namespace post {

inline bool IsDigit(int32_t c) { return c >= L'0' && c <= L'9'; }
inline bool IsLetter(int32_t c) { return c > 0 && !IsDigit(c) && std::iswalpha(static_cast<wint_t>(c)); }
inline bool IsUpper(int32_t c) { return IsLetter(c) && std::iswupper(static_cast<wint_t>(c)); }
inline bool IsLower(int32_t c) { return IsLetter(c) && std::iswlower(static_cast<wint_t>(c)); }
inline int32_t ToLower(int32_t c) { return c > 0 ? static_cast<int32_t>(std::towlower(static_cast<wint_t>(c))) : c; }
inline int32_t ToUpper(int32_t c) { return c > 0 ? static_cast<int32_t>(std::towupper(static_cast<wint_t>(c))) : c; }
inline bool In(const wchar_t* set, int32_t c) { return c > 0 && std::wcschr(set, static_cast<wchar_t>(c)) != nullptr; }
inline bool Contains(const wchar_t* text, const wchar_t* part) { return std::wcsstr(text, part) != nullptr; }
inline bool HasChar(const wchar_t* text, wchar_t c) { return std::wcschr(text, c) != nullptr; }

inline int32_t Height(const OcrCharacterRecord& c) { return c.Bounds.bottom - c.Bounds.top; }
inline int32_t Width(const OcrCharacterRecord& c) { return c.Bounds.right - c.Bounds.left; }
inline bool HasGuess(const OcrCharacterRecord& c, int32_t code) { return c.GuessCode1 == code || c.GuessCode2 == code; }
// A stroke with a flag as wide as half its height: a figure one, where no
// bare stem of an l is that wide.
inline bool FlaggedOne(const OcrCharacterRecord& c) { return 2 * Width(c) >= Height(c); }
// Letters of x-height with no ascender or descender.
inline constexpr wchar_t kShortLetters[] = L"acemnorsuvwxz";

// The lower median of the values (a plain stroke's width, should a wide
// one have been read among them), 0 without any.
inline int32_t LowerMedian(std::vector<int32_t>* values) {
  if (values->empty()) return 0;
  const size_t k = (values->size() - 1) / 2;
  std::nth_element(values->begin(), values->begin() + static_cast<std::ptrdiff_t>(k), values->end());
  return (*values)[k];
}

// Whether w is narrower than the lower median of the wide small letters of
// first..last, two at least: a proportional face's 1 is, a fixed pitch's
// i, l and 1 fill their cells ("ema1l" for "email", "Kernel" at 300 dpi).
inline bool NarrowerThanLetters(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t w) {
  std::vector<int32_t> widths;
  for (int32_t k = first; k <= last; ++k)
    if (IsLower(c[k].Code) && !In(L"fijlrt", c[k].Code)) widths.push_back(Width(c[k]));
  return widths.size() >= 2 && w < LowerMedian(&widths);
}

// The x-height and base line of characters first..last: the median height
// and the median bottom of their short letters, the one at skip aside (-1
// for none); false (and zeros) when they have fewer than minCount.
struct ShortLetters {
  int32_t height = 0, bottom = 0;
};
inline bool ShortLettersOf(const OcrCharacterRecord* c, int32_t first, int32_t last, int32_t skip, size_t minCount,
                           ShortLetters* found) {
  *found = ShortLetters();
  std::vector<int32_t> heights, bottoms;
  for (int32_t i = first; i <= last; ++i)
    if (i != skip && In(kShortLetters, c[i].Code) && Height(c[i]) > 0) {
      heights.push_back(Height(c[i]));
      bottoms.push_back(c[i].Bounds.bottom);
    }
  if (heights.empty() || heights.size() < minCount) return false;
  const auto middle = static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::nth_element(heights.begin(), heights.begin() + middle, heights.end());
  std::nth_element(bottoms.begin(), bottoms.begin() + middle, bottoms.end());
  found->height = heights[static_cast<size_t>(middle)];
  found->bottom = bottoms[static_cast<size_t>(middle)];
  return true;
}

inline bool IsSeparator(int32_t c) { return c == L'-' || c == L'.' || c == L'/'; }

// Two strokes or letters the engine read for one letter ("rn" for m, "li"
// for h), case aside.
inline bool Mergeable(wchar_t a, wchar_t b, wchar_t letter) {
  static const struct {
    const wchar_t* pair;
    wchar_t letter;
  } kMerges[] = {{L"rn", L'm'}, {L"vv", L'w'}, {L"VV", L'W'}, {L"cl", L'd'}, {L"ri", L'n'},
                 {L"ii", L'u'}, {L"li", L'h'}, {L"ln", L'h'}, {L"lo", L'b'}, {L"IJ", L'U'}};
  for (const auto& m : kMerges)
    if (ToLower(m.pair[0]) == ToLower(a) && ToLower(m.pair[1]) == ToLower(b) && ToLower(m.letter) == ToLower(letter))
      return true;
  return false;
}

// Counts of a text's characters.
struct TextCounts {
  int32_t length = 0, letters = 0, upper = 0, lower = 0, digits = 0, zeros = 0, ones = 0;
  explicit TextCounts(const wchar_t* text) {
    for (; text && *text; ++text, ++length) {
      const int32_t c = *text;
      if (IsDigit(c)) {
        ++digits;
        zeros += c == L'0';
        ones += c == L'1';
      } else if (IsLetter(c)) {
        ++letters;
        upper += IsUpper(c);
        lower += IsLower(c);
      }
    }
  }
};

}  // namespace post
}  // namespace vkocr

#endif
