// The text of one handwritten segment: the word model's label (T1) against
// the character models' reading (T2), measured and chosen by the rules of
// the zone's character-set mode.
#include <cstring>
#include <cwctype>

#include "CharacterPostProcessing.h"
#include "IcrAssembly.h"
#include "RubbishWord.h"

namespace vkocr {

namespace {

bool IsDigitChar(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetterChar(wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) && !IsDigitChar(c); }

wchar_t MarkOf(uint8_t kind) {
  switch (kind) {
    case 3:
      return L'\'';
    case 2:
      return L',';
    case 4:
      return L'-';
    default:
      return L'.';
  }
}

void ClearSpelling(vkspellchecker::SpellResultRecord* r) {
  std::memset(r, 0, sizeof(*r));
  r->uStructSize = sizeof(*r);
  r->BestEditDistance = -1;
}

bool Rubbish(const std::wstring& text) {
  OcrRubbishWordRecord record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  return !text.empty() && RubbishWord_Compute(text.c_str(), &record) == 1 && record.IsRubbish;
}

bool AllUpperLetters(const std::wstring& text) {
  bool letter = false;
  for (wchar_t c : text) {
    if (!IsLetterChar(c)) continue;
    letter = true;
    if (!std::iswupper(static_cast<wint_t>(c))) return false;
  }
  return letter;
}

}  // namespace

int32_t PagesHelper_ChooseSegmentText(IcrSegmentChoice* choice, const char* label, float confidence,
                                      const IcrModelOutputs* outputs, vkspellchecker::ISpellChecker* checker,
                                      const vkspellchecker::SpellCheckerOptionsRecord* options,
                                      int32_t* runningStatus, int32_t mode) {
  IcrSegmentChoice& s = *choice;
  const IcrSegmentView segment = s.segment;
  const IcrLineView line = segment ? segment.Line() : IcrLineView{};
  s.c1 = 100.0 * confidence;
  s.a1 = s.c1 / 2 + 50;
  s.hasT1 = label != nullptr;
  s.t1.clear();
  if (label)
    for (size_t i = 0; i < 32 && label[i]; ++i) s.t1 += static_cast<wchar_t>(static_cast<unsigned char>(label[i]));
  ClearSpelling(&s.spell1);
  ClearSpelling(&s.spell2);
  s.stats1 = s.stats2 = IcrLetterStats{};
  *runningStatus = PagesHelper_SpellLettersOfWord(s.t1.c_str(), static_cast<int32_t>(s.t1.size()), &s.spell1,
                                                  &s.stats1.digits, &s.stats1.innerOthers, &s.stats1.others,
                                                  &s.stats1.listHit, checker,
                                                  *runningStatus == 1 ? options : nullptr);
  if (s.spell1.IsWordCorrect) s.a1 = std::min(100.0, s.a1 + 25);
  else if (s.stats1.listHit) s.a1 = std::min(100.0, s.a1 + 15);
  const int32_t components = segment ? segment.ComponentCount() : 0;
  const uint8_t punct = components ? segment.Component(components - 1).Punctuation() : 0;
  if (punct) {
    s.t1 += MarkOf(punct);
    ++s.stats1.innerOthers;
    ++s.stats1.others;
  }
  IcrWordCase case1, case2;
  PagesHelper_MeasureWordCase(s.t1, &s, &case1);
  const int32_t N = segment ? segment.CellCount() : 0;
  s.a2 = -1;
  int32_t K = 0;
  if (N) {
    int32_t status;
    if (mode == 1) status = PagesHelper_BuildLetterCandidates(segment, outputs, &s, 0, checker, line, &K);
    else if (mode == 2) status = PagesHelper_BuildDigitCandidates(segment, outputs, &s, 3, checker, line, &K);
    else if (mode == 3) status = PagesHelper_BuildDigitCandidates(segment, outputs, &s, 6, checker, line, &K);
    else status = PagesHelper_BuildMixedCandidates(segment, outputs, &s, 0, checker, line, &K);
    if (status != 1) return status;
    s.supported = K;
    if (s.hasT2) {
      PagesHelper_SpellLettersOfWord(s.t2.c_str(), static_cast<int32_t>(s.t2.size()), &s.spell2, &s.stats2.digits,
                                     &s.stats2.innerOthers, &s.stats2.others, &s.stats2.listHit, checker, options);
      double a2 = s.r2;
      if (s.spell2.IsWordCorrect) a2 = std::min(100.0, s.r2 + 25);
      else if (s.stats2.listHit) a2 = std::min(100.0, s.r2 + 15);
      s.a2 = K * a2 / N;
    }
  }
  const bool rub2 = s.hasT2 && Rubbish(s.t2), rub1 = Rubbish(s.t1);
  if (s.hasT2) PagesHelper_MeasureWordCase(s.t2, &s, &case2);

  auto chooseT1 = [&] {
    s.chosen = 0;
    s.chosenText = s.t1;
    s.chosenConfidence = s.a1;
    s.chosenSpell = 1;
    return 1;
  };
  auto chooseT2 = [&] {
    s.chosen = 1;
    s.chosenText = s.t2;
    s.chosenConfidence = s.a2;
    s.chosenSpell = 2;
    return 1;
  };
  if (!s.hasT1 && s.hasT2) return chooseT2();
  if (!s.hasT2) return chooseT1();

  const double a1 = s.a1, a2 = s.a2, c1 = s.c1, r2 = s.r2;
  const int32_t D1 = s.stats1.digits, D2 = s.stats2.digits, Pin1 = s.stats1.innerOthers, Pin2 = s.stats2.innerOthers,
                Pall1 = s.stats1.others, Pall2 = s.stats2.others;
  const bool ok1 = s.spell1.IsWordCorrect != 0, ok2 = s.spell2.IsWordCorrect != 0;
  const int32_t best1 = s.spell1.BestEditDistance, best2 = s.spell2.BestEditDistance;
  const int32_t len1 = static_cast<int32_t>(s.t1.size()), len2 = static_cast<int32_t>(s.t2.size());
  const double H = line ? line.ReferenceHeight() : 0;
  const IcrComponentView firstComponent = segment.FirstComponent();
  const OcrRect box = segment.Box();
  const bool sameLetters = N == K && WideString_EqualNoCase(s.t2, s.t1) && case1.distinctUpper < case2.distinctUpper;

  if (mode == 0) {
    auto commaRule = [&] {
      if (len1 == 1 && punct == 0 && (s.t1[0] == L',' || s.t1[0] == L'\'') &&
          (N > 1 || (firstComponent && H <= firstComponent.Height())))
        s.t1 = L"I";
    };
    auto step6 = [&] {
      commaRule();
      if (punct && N == 1) return chooseT2();
      return chooseT1();
    };
    if (sameLetters) {
      if (case2.allCapitals == 0 && (case2.upper != case2.letters || case2.distinctUpper < 1) && (c1 > 90 || c1 > r2))
        return chooseT1();
      if (case1.distinctLower < 1 || case2.upper != case2.letters || case2.distinctUpper < 1 || (c1 <= 90 && c1 <= r2 + 10))
        return chooseT2();
      return chooseT1();
    }
    if (ok1 && ok2) {
      if (!D1 && !D2 && !Pin1 && !Pin2 && !rub1 && !rub2) {
        if (c1 > 90 || r2 < c1 || r2 <= c1 / 2 + 50) return chooseT1();
        return chooseT2();
      }
      if (a1 == a2 && N == K && len2 == K && s.chosenList >= 0 &&
          static_cast<int32_t>(s.lists[s.chosenList].size()) == K && IsMToHVariantChecked(s.t1.c_str(), s.t2.c_str()))
        return chooseT2();
    }
    if (a1 == a2 && AllUpperLetters(s.t1) && AllUpperLetters(s.t2)) return chooseT2();
    if ((a1 - a2 >= 5 || ((a1 - a2 >= -1 || a1 >= 90) && Pall1 > 0)) && !rub1 && Pall1 + D1 == len1 &&
        Pall2 + D2 == len2) {
      commaRule();
      if (punct && N == 1) return chooseT2();
      return chooseT1();
    }
    enum { kStep6, kQ, kR } next = kStep6;
    if (a1 >= 0.8 * a2) {
      if (D1 == 0) {
        if (ok2 && !ok1) next = kQ;
      } else if (D2 != 0 || ok2) {
        next = ok1 ? kR : kQ;
      }
    } else if (!ok1) {
      next = kQ;
    } else if (D1 != 0 || a1 < 0.85 * a2) {
      next = kR;
    }
    if (next == kQ && K >= 0.8 * N) {
      if (K == N || ok2) {
        if (!rub1 && rub2 && !ok2) return step6();
        if (ok2) {
          if ((D2 == 0 && Pin2 == 0) || best2 <= best1) return chooseT2();
        } else if (best2 >= 0 && best2 <= best1) {
          return chooseT2();
        }
      } else if (a1 < 0.25 * a2) {
        if (!rub1 && rub2) return step6();
        if (best2 >= 0 && best2 <= best1) return chooseT2();
      }
    } else if (next == kR && K >= 0.8 * N && (rub1 || !rub2 || ok2)) {
      return chooseT2();
    }
    return step6();
  }

  if (sameLetters) return c1 > 90 || c1 > r2 ? chooseT1() : chooseT2();
  if (mode == 1) {
    if (D1 || Pin1) return chooseT2();
    if (a1 < 0.8 * a2 && !ok1) {
      if (K < 0.8 * N) return chooseT1();
      if (K != N && !ok2 && a1 >= 0.25 * a2) return chooseT1();
      if (!rub1 && rub2 && !ok2) return chooseT1();
      if (ok2 && D2 == 0 && Pin2 == 0) return chooseT2();
      if (!ok2 && best2 < 0) return chooseT1();
      if (best1 < best2) return chooseT1();
      return chooseT2();
    }
    if (a1 < 0.8 * a2 && ok1) {
      if (K < 0.8 * N || (!rub1 && rub2 && !ok2)) return chooseT1();
      return chooseT2();
    }
    return chooseT1();
  }
  if (mode == 3) {
    if (Pall1 + D1 != len1) return chooseT2();
    if ((a1 >= 0.8 * a2 && (D1 == 0 || (D2 == 0 && !ok2))) || K < 0.8 * N) {
      auto isMark = [](wchar_t c) { return c == L',' || c == L'-' || c == L'.' || c == L'\''; };
      bool digitTest = false;
      if (N == 1) {
        if (a2 >= 85 && len1 == 1 && len2 == 1 && punct == 0 && isMark(s.t1[0])) return chooseT2();
        if (H < box.bottom - box.top) {
          if (a2 < 70) {
            digitTest = a1 < a2 && len2 == 1;
          } else if (len2 == 1) {
            if (punct == 0 && len1 == 1 && IsDigitChar(s.t2[0]) && s.t1[0] == L'"') return chooseT2();
            digitTest = a1 < a2;
          }
        }
      }
      if (digitTest && len1 == 1 && punct == 0 && IsDigitChar(s.t2[0]) && !IsDigitChar(s.t1[0]) &&
          !IsLetterChar(s.t1[0]))
        return chooseT2();
      return chooseT1();
    }
    return chooseT2();
  }
  // Digits.
  if (D1 == len1) {
    if ((a1 >= 0.8 * a2 && (D1 == 0 || (D2 == 0 && !ok2))) || K < 0.8 * N) return chooseT1();
    if (D1 != 1 || D2 < 2 || box.right - box.left >= 1.75 * H || a1 < 70) return chooseT2();
    return chooseT1();
  }
  return chooseT2();
}

}  // namespace vkocr
