// Rules on the text of a handwritten word: case statistics with the
// capitals-by-height test, case normalisation, case taken from a spelled
// word, and the slashes of dates.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "IcrAssembly.h"

namespace vkocr {

namespace {

bool Letter(wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) && !std::iswdigit(static_cast<wint_t>(c)); }
bool Upper(wchar_t c) { return Letter(c) && std::iswupper(static_cast<wint_t>(c)); }
bool Lower(wchar_t c) { return Letter(c) && std::iswlower(static_cast<wint_t>(c)); }
wchar_t ToLower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
wchar_t ToUpper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }
bool In(const wchar_t* set, wchar_t c) { return c && std::wcschr(set, c); }

const wchar_t kNormalUpper[] = L"ABDEFGHNQRT";
const wchar_t kNormalLower[] = L"abdefghnqrt";
const wchar_t kStatsUpper[] = L"ABDEGHNQR";
const wchar_t kStatsLower[] = L"abdeghnqr";

// A capital after the first letter whose form differs from its small one.
bool DistinctCapitalAfterFirst(const std::wstring& w) {
  for (size_t i = 1; i < w.size(); ++i)
    if (In(kNormalUpper, w[i])) return true;
  return false;
}
bool DistinctSmallAfterFirst(const std::wstring& w) {
  for (size_t i = 1; i < w.size(); ++i)
    if (In(kNormalLower, w[i])) return true;
  return false;
}

int32_t Digit(wchar_t c) { return static_cast<int32_t>(c) - L'0'; }
bool DayOrMonth(int32_t a, int32_t b) {
  auto in = [](int32_t v, uint32_t top) { return static_cast<uint32_t>(v - 1) <= top; };
  return (in(a, 11) && in(b, 30)) || (in(a, 30) && in(b, 11));
}
bool DateSeparator(wchar_t c) { return In(L"/1IJfilr|", c); }
bool Year(const std::wstring& t, size_t at) {
  const int32_t year = 1000 * Digit(t[at]) + 100 * Digit(t[at + 1]) + 10 * Digit(t[at + 2]) + Digit(t[at + 3]);
  return year <= 2199;
}

}  // namespace

bool WideChar_EqualNoCase(wchar_t a, wchar_t b) { return ToLower(a) == ToLower(b); }

bool WideString_EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!WideChar_EqualNoCase(a[i], b[i])) return false;
  return true;
}

int32_t IsMToHVariant(const wchar_t* a, const wchar_t* b) {
  const size_t n = std::wcslen(a);
  if (!n || n != std::wcslen(b)) return 0;
  bool variant = false;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] != L'M' || b[i] != L'H') return 0;
    variant = true;
  }
  return variant ? 1 : 0;
}

int32_t IsMToHVariantChecked(const wchar_t* a, const wchar_t* b) { return a && b ? IsMToHVariant(a, b) : 0; }

int32_t PagesHelper_MeasureWordCase(const std::wstring& word, const IcrSegmentChoice* choice, IcrWordCase* out) {
  if (!out) return 1;
  *out = IcrWordCase{};
  if (word.empty()) return 1;
  for (wchar_t c : word) {
    if (!Letter(c)) continue;
    ++out->letters;
    out->upper += Upper(c);
    out->lower += Lower(c);
    out->distinctUpper += In(kStatsUpper, c);
    out->distinctLower += In(kStatsLower, c);
  }
  out->neither = out->lower + out->upper - out->distinctUpper - out->distinctLower;
  if (!choice || !choice->segment) return 1;
  const IcrSegmentView segment = choice->segment;
  const int32_t components = segment.ComponentCount();
  if (static_cast<int32_t>(word.size()) != components || components == 0) return 1;
  int32_t tallest = 0, shortest = 1 << 30;
  for (int32_t i = 0; i < components; ++i) {
    const IcrComponentView c = segment.Component(i);
    if (!c) return 1;
    tallest = std::max(tallest, c.Height());
    shortest = std::min(shortest, c.Height());
  }
  if (0.9 * tallest > shortest) return 1;
  const IcrLineView line = segment.Line();
  const double h = line ? line.ReferenceHeight() : 0;
  const size_t n = word.size();
  int32_t fAt = -1;
  if (n == 2 || n == 3)
    for (size_t i = 0; i < std::min<size_t>(n, 3); ++i)
      if (word[i] == L'F' && (i < 2 || components == 3)) {
        fAt = static_cast<int32_t>(i);
        break;
      }
  if (fAt >= 0) {
    const IcrComponentView f = segment.Component(fAt);
    if (!(f.ShapeSecond() * 0.6 <= f.ShapeFirst())) return 1;
  } else {
    if (!line || line.Bottom() - line.Top() >= 3 * h) return 1;
    const OcrRect box = segment.Box();
    const double height = box.bottom - box.top;
    if (height < 1.5 * h || height >= 2 * h) return 1;
  }
  for (int32_t i = 0; i < components; ++i)
    if (segment.Component(i).Height() <= 1.5 * h) return 1;
  for (wchar_t c : word)
    if (!std::iswdigit(static_cast<wint_t>(c)) && !Upper(c)) return 1;
  out->allCapitals = 1;
  return 1;
}

int32_t PagesHelper_NormalizeWordCase(std::wstring* word, const IcrSegmentChoice* choice) {
  if (!word || word->empty()) return 1;
  std::wstring& w = *word;
  if (w == L"l") {
    w = L"I";
    return 1;
  }
  int32_t upper = 0, lower = 0;
  for (wchar_t c : w) {
    if (!Letter(c)) return 1;
    upper += Upper(c);
    lower += Lower(c);
  }
  if (!upper || !lower) return 1;
  const bool capitalFirst = Upper(w[0]);
  if (capitalFirst && lower == 1 && Lower(w.back())) {
    if (w.back() == L's') return 1;
    if (!DistinctSmallAfterFirst(w) && DistinctCapitalAfterFirst(w)) {
      for (size_t i = 1; i < w.size(); ++i) w[i] = ToUpper(w[i]);
      return 1;
    }
  } else if (capitalFirst && !DistinctSmallAfterFirst(w) && DistinctCapitalAfterFirst(w)) {
    for (size_t i = 1; i < w.size(); ++i) w[i] = ToUpper(w[i]);
    return 1;
  }
  for (size_t i = 1; i < w.size(); ++i)
    if (!In(kNormalUpper, w[i])) w[i] = ToLower(w[i]);
  if (choice && choice->chosen == 1 && !In(kNormalUpper, w[0]) && !In(kNormalLower, w[0]) && choice->segment) {
    const IcrComponentView first = choice->segment.FirstComponent();
    const IcrLineView line = choice->segment.Line();
    if (first && line) w[0] = first.Height() > 1.15 * line.ReferenceHeight() ? ToUpper(w[0]) : ToLower(w[0]);
  }
  return 1;
}

int32_t PagesHelper_TakeCaseFromWord(std::wstring* text, const IcrSegmentChoice* choice,
                                     const vkspellchecker::SpellResultRecord* spelling) {
  (void)choice;
  if (!text || !spelling) return 1;
  const std::wstring w = spelling->Word;
  const size_t n = text->size();
  if (w.size() != n || n == 0) return 1;
  size_t mismatches = 0, capitals = 0;
  for (size_t i = 0; i < n; ++i) {
    const wchar_t a = (*text)[i], b = w[i];
    if (Letter(a) && Letter(b)) {
      if (ToLower(a) != ToLower(b)) ++mismatches;
      else if (Upper(b)) ++capitals;
    } else if (a != b) {
      ++mismatches;
    }
  }
  if (mismatches + capitals == n && mismatches <= 2 && n / 2 < capitals)
    for (wchar_t& c : *text) c = ToUpper(c);
  return 1;
}

int32_t PagesHelper_FixDateSlashes(std::wstring* text) {
  if (!text || text->size() > 256) return 0;
  std::wstring& t = *text;
  size_t others = 0;
  for (wchar_t c : t) others += !Letter(c);
  auto set = [&](size_t a, size_t b) {
    t[a] = L'/';
    t[b] = L'/';
    return 1;
  };
  if (others == 8 && t.size() >= 8) {
    if (DayOrMonth(Digit(t[0]), Digit(t[2])) && DateSeparator(t[1]) && DateSeparator(t[3]) && Year(t, 4))
      return set(1, 3);
  } else if (others == 10 && t.size() >= 10) {
    if (DayOrMonth(10 * Digit(t[0]) + Digit(t[1]), 10 * Digit(t[3]) + Digit(t[4])) && DateSeparator(t[2]) &&
        DateSeparator(t[5]) && Year(t, 6))
      return set(2, 5);
  } else if (others == 9 && t.size() >= 9) {
    if (DayOrMonth(10 * Digit(t[0]) + Digit(t[1]), Digit(t[3])) && DateSeparator(t[2]) && DateSeparator(t[4]) &&
        Year(t, 5))
      return set(2, 4);
    if (DayOrMonth(Digit(t[0]), 10 * Digit(t[2]) + Digit(t[3])) && DateSeparator(t[1]) && DateSeparator(t[4]) &&
        Year(t, 5))
      return set(1, 4);
  }
  return 0;
}

}  // namespace vkocr
