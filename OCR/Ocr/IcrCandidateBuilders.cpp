// T2, the character models' reading of a handwritten segment: one candidate
// per cell, chosen from the digit, letter or mixed readings by the zone's
// character-set mode.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <new>

#include "IcrAssembly.h"
#include "vkstatus.h"

namespace vkocr {

using vkspellchecker::SpellCheckerOptionsRecord;
using vkspellchecker::SpellResultRecord;

namespace {

int32_t Mark(uint8_t kind) {
  switch (kind) {
    case 2:
      return L',';
    case 3:
      return L'\'';
    case 4:
      return L'-';
    default:
      return L'.';
  }
}

// A cell whose segment is one punctuation component is not read by the models.
bool PunctuationCell(IcrSegmentView cell, int32_t* mark) {
  // *mark is written only when the result is true, so a caller reads it after a true return.
  if (!cell || cell.ComponentCount() != 1) return false;
  const IcrComponentView c = cell.FirstComponent();
  if (!c || c.Punctuation() == 0) return false;
  *mark = Mark(c.Punctuation());
  return true;
}

// Counts the cells whose first component is flagged as supported; a cell or component that is
// absent counts as none.
int32_t Supported(IcrSegmentView segment) {
  int32_t k = 0;
  for (int32_t i = 0; i < segment.CellCount(); ++i) {
    const IcrSegmentView cell = segment.CellSegment(i);
    const IcrComponentView first = cell ? cell.FirstComponent() : IcrComponentView{};
    k += first && first.Supported() != 0;
  }
  return k;
}

// The checker's options in recognition mode; its status starts the builder's.
int32_t Options(vkspellchecker::ISpellChecker* checker, SpellCheckerOptionsRecord* options) {
  // Without a checker the record stays zeroed except for its size and the status is 1. With one,
  // the two recognition settings are applied whatever GetOptions returned, so the caller has to
  // look at the status before using the record.
  std::memset(options, 0, sizeof(*options));
  options->uStructSize = sizeof(*options);
  if (!checker) return 1;
  const int32_t status = checker->GetOptions(options);
  options->OcrMode = 1;
  options->MaximumEditDistance = 3;
  return status;
}

// Gives one character per cell, so position i of the text is cell i. The comparisons in
// PagesHelper_BuildMixedCandidates depend on that.
std::wstring Codes(const std::vector<IcrCharCandidate>& list) {
  std::wstring text;
  for (const IcrCharCandidate& c : list) text += static_cast<wchar_t>(c.code);
  return text;
}

// Takes the confidence of the first alternative and falls back to the candidate's own when it has
// no alternatives.
double SumFirst(const std::vector<IcrCharCandidate>& list) {
  double sum = 0;
  for (const IcrCharCandidate& c : list) sum += c.count ? c.alternatives[0].confidence : c.confidence;
  return sum;
}

// Makes one filled list the T2 reading. r2 is the mean confidence times factor: cells of 90 and 80
// with factor 1.0 give 85. It reads the codes as they are now, so corrections to the list must
// come before it.
void Finish(IcrSegmentChoice* choice, int32_t list, double factor) {
  choice->chosenList = list;
  const std::vector<IcrCharCandidate>& chosen = choice->lists[list];
  choice->t2 = Codes(chosen);
  choice->hasT2 = true;
  const int32_t n = static_cast<int32_t>(chosen.size());
  choice->r2 = n ? SumFirst(chosen) / n * factor : 0;
}

using Reading = void (*)(const IcrModelOutputs*, IcrSegmentView, IcrLineView, int32_t, IcrCharCandidate*);

// One list over every cell of the segment, punctuation cells as marks.
int32_t Fill(IcrSegmentView segment, const IcrModelOutputs* outputs, IcrLineView line, int32_t mode, Reading read,
             std::vector<IcrCharCandidate>* list) {
  // The list gets its full size first, so entry i belongs to cell i in each list of the segment
  // and the lists can be compared by index. An allocation failure becomes a status here instead of
  // leaving as an exception.
  try {
    list->assign(static_cast<size_t>(segment.CellCount()), IcrCharCandidate{});
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < segment.CellCount(); ++i) {
    const IcrSegmentView cell = segment.CellSegment(i);
    int32_t mark = 0;
    if (PunctuationCell(cell, &mark)) IcrChar_Punctuation(&(*list)[static_cast<size_t>(i)], mark);
    else read(outputs, cell, line, mode, &(*list)[static_cast<size_t>(i)]);
  }
  return 1;
}

int32_t CellIndex(IcrSegmentView cell) { return cell ? cell.Index() : 0; }

// These adapters give the readings the one signature that Fill calls. The mode reaches only the
// digit-zone and numeric votes, and the line only the letter model, which needs it to judge a
// descender.
void ReadDigitZone(const IcrModelOutputs* o, IcrSegmentView cell, IcrLineView, int32_t mode, IcrCharCandidate* c) {
  IcrChar_VoteDigitZone(o, CellIndex(cell), c, mode);
}
void ReadLetter(const IcrModelOutputs* o, IcrSegmentView cell, IcrLineView line, int32_t, IcrCharCandidate* c) {
  IcrChar_FromLetterModel(o, CellIndex(cell), c, cell, line);
}
void ReadVoteAll(const IcrModelOutputs* o, IcrSegmentView cell, IcrLineView, int32_t, IcrCharCandidate* c) {
  IcrChar_VoteAllModels(o, CellIndex(cell), c, cell);
}
void ReadFull(const IcrModelOutputs* o, IcrSegmentView cell, IcrLineView, int32_t, IcrCharCandidate* c) {
  IcrChar_FromFullModel(o, CellIndex(cell), c, cell);
}
void ReadNumeric(const IcrModelOutputs* o, IcrSegmentView cell, IcrLineView, int32_t mode, IcrCharCandidate* c) {
  IcrChar_VoteNumeric(o, CellIndex(cell), c, mode);
}
void ReadAlnum(const IcrModelOutputs* o, IcrSegmentView cell, IcrLineView, int32_t, IcrCharCandidate* c) {
  IcrChar_FromAlnumModel(o, CellIndex(cell), c, cell);
}

// The test for a positive code comes first, as iswalpha is undefined for values that are neither a
// wide character nor WEOF.
bool IsLetter(int32_t c) { return c > 0 && std::iswalpha(static_cast<wint_t>(c)) && !std::iswdigit(static_cast<wint_t>(c)); }
bool IsDigit(int32_t c) { return c >= L'0' && c <= L'9'; }

int32_t Spell(vkspellchecker::ISpellChecker* checker, const std::wstring& text, SpellResultRecord* result,
              const SpellCheckerOptionsRecord* options) {
  // The record is prepared before the early return, so without a checker or text the caller sees
  // status 1 and a word that is not marked correct.
  std::memset(result, 0, sizeof(*result));
  result->uStructSize = sizeof(*result);
  result->BestEditDistance = -1;
  if (!checker || text.empty()) return 1;
  return checker->Spell(text.c_str(), result, options);
}

}  // namespace

int32_t PagesHelper_BuildDigitCandidates(IcrSegmentView segment, const IcrModelOutputs* outputs,
                                         IcrSegmentChoice* choice, int32_t mode,
                                         vkspellchecker::ISpellChecker* checker, IcrLineView line, int32_t* supported) {
  if (!segment || !outputs || !choice) return VK_ERR_INVALID_PARAMETER;
  // A segment without cells succeeds without touching the choice, so status 1 alone does not mean
  // that T2 was set; hasT2 tells.
  if (segment.CellCount() <= 0) return 1;
  SpellCheckerOptionsRecord options;
  Options(checker, &options);
  if (supported) *supported = Supported(segment);
  // No spelling takes part here: the digit-zone vote of each cell stands, and its list becomes T2
  // directly.
  const int32_t status = Fill(segment, outputs, line, mode, ReadDigitZone, &choice->lists[kIcrNumericList]);
  if (status != 1) return status;
  Finish(choice, kIcrNumericList, 1.0);
  return 1;
}

int32_t PagesHelper_BuildLetterCandidates(IcrSegmentView segment, const IcrModelOutputs* outputs,
                                          IcrSegmentChoice* choice, int32_t mode,
                                          vkspellchecker::ISpellChecker* checker, IcrLineView line,
                                          int32_t* supported) {
  if (!segment || !outputs || !choice) return VK_ERR_INVALID_PARAMETER;
  if (segment.CellCount() <= 0) return 1;
  SpellCheckerOptionsRecord options;
  int32_t status = Options(checker, &options);
  if (supported) *supported = Supported(segment);
  const int32_t filled = Fill(segment, outputs, line, mode, ReadLetter, &choice->lists[kIcrLetterList]);
  if (filled != 1) return filled;
  choice->lettersText = Codes(choice->lists[kIcrLetterList]);
  std::unique_ptr<SpellResultRecord> result(new (std::nothrow) SpellResultRecord);
  if (!result) return VK_ERR_NO_MEMORY;
  // Options that could not be read are passed as null rather than half filled. A failing spelling
  // returns before Finish, which leaves hasT2 unset although lettersText is already filled.
  const int32_t spelled = Spell(checker, choice->lettersText, result.get(), status == 1 ? &options : nullptr);
  if (spelled != 1) return spelled;
  Finish(choice, kIcrLetterList, 1.0);
  return 1;
}

// Works in three stages: fill five parallel lists, pick one by how far the models agree, then, if
// the letters were picked, test them against the alphanumeric and numeric readings with T1 as a
// witness. The list that remains becomes T2.
int32_t PagesHelper_BuildMixedCandidates(IcrSegmentView segment, const IcrModelOutputs* outputs,
                                         IcrSegmentChoice* choice, int32_t mode,
                                         vkspellchecker::ISpellChecker* checker, IcrLineView line, int32_t* supported) {
  (void)mode;
  if (!segment || !outputs || !choice) return VK_ERR_INVALID_PARAMETER;
  const int32_t n = segment.CellCount();
  if (n <= 0) return 1;
  SpellCheckerOptionsRecord options;
  const int32_t optionStatus = Options(checker, &options);
  const SpellCheckerOptionsRecord* useOptions = optionStatus == 1 ? &options : nullptr;
  if (supported) *supported = Supported(segment);
  auto& Lv = choice->lists[kIcrAllVotes];
  auto& Lm = choice->lists[kIcrFullList];
  auto& Ll = choice->lists[kIcrLetterList];
  auto& Ln = choice->lists[kIcrVoteNumeric];
  auto& La = choice->lists[kIcrAlnumList];
  auto& L0 = choice->lists[kIcrNumericList];
  // The first failing Fill stops the chain. The numeric list L0 is not filled here; it is built
  // only by the branches that want it.
  int32_t status = Fill(segment, outputs, line, 0, ReadVoteAll, &Lv);
  if (status == 1) status = Fill(segment, outputs, line, 0, ReadFull, &Lm);
  if (status == 1) status = Fill(segment, outputs, line, 0, ReadLetter, &Ll);
  if (status == 1) status = Fill(segment, outputs, line, 3, ReadNumeric, &Ln);
  if (status == 1) status = Fill(segment, outputs, line, 0, ReadAlnum, &La);
  if (status != 1) return status;
  int32_t agree = 0, agreeL = 0, agreeD = 0, agreeS = 0, disL = 0, disD = 0, alphaCount = 0, digitCount = 0;
  double sumAgree = 0, sumFull = 0;
  for (int32_t i = 0; i < n; ++i) {
    const IcrCharCandidate &m = Lm[static_cast<size_t>(i)], &v = Lv[static_cast<size_t>(i)];
    // The vote holds the full model's character where other models confirmed it and 32 where they
    // did not, so equal codes mean a confirmed cell. Punctuation cells are equal in both lists and
    // have kind 0, so they are counted in agreeS.
    if (m.code == v.code) {
      ++agree;
      agreeL += m.kind == 'L';
      agreeD += m.kind == 'D';
      agreeS += m.kind != 'L' && m.kind != 'D';
      sumAgree += v.confidence;
    } else {
      disL += m.kind == 'L';
      disD += m.kind == 'D';
    }
    alphaCount += IsLetter(La[static_cast<size_t>(i)].code);
    digitCount += IsDigit(La[static_cast<size_t>(i)].code);
    // A lone alternative with source 0 is what IcrChar_Punctuation leaves; it counts as 95.
    sumFull += m.count == 1 && m.alternatives[0].source == 0 ? 95 : m.confidence;
  }
  // With no agreeing cell the sum is 0 and is used as it is, which avoids a division by zero.
  const double avgAgree = agree ? sumAgree / agree : sumAgree;
  choice->lettersText = Codes(Ll);
  choice->alnumText = Codes(La);
  choice->numericText = Codes(Ln);
  const double cl = SumFirst(Ll), ca = SumFirst(La), cn = SumFirst(Ln);
  std::unique_ptr<SpellResultRecord> ra(new (std::nothrow) SpellResultRecord);
  std::unique_ptr<SpellResultRecord> rb(new (std::nothrow) SpellResultRecord);
  if (!ra || !rb) return VK_ERR_NO_MEMORY;
  status = Spell(checker, choice->lettersText, ra.get(), useOptions);
  if (status != 1) return status;
  const double avgL = cl / n;
  // Must run before L0 is compared or chosen, since its size and content come from here.
  auto rebuildNumeric = [&]() {
    return Fill(segment, outputs, line, agreeS ? 6 : 3, ReadNumeric, &L0);
  };
  auto meanOf = [&](const std::vector<IcrCharCandidate>& list) { return SumFirst(list) / n; };
  int32_t chosen = kIcrLetterList;
  // Letters that spell a correct word, or average above 90, win at once whatever the vote says.
  if (ra->IsWordCorrect || avgL > 90) {
    chosen = kIcrLetterList;
  } else if (agree <= 4) {
    // Up to four agreeing cells come here, even when they are the whole segment, so a four-cell
    // word never reaches the agree == n case. Letters stay unless the disagreements or the
    // alphanumeric model lean to digits and the numeric mean is higher.
    if (disL < disD || alphaCount < digitCount) {
      if ((status = rebuildNumeric()) != 1) return status;
      chosen = meanOf(L0) > avgL ? kIcrNumericList : kIcrLetterList;
    }
  } else if (agree == n) {
    chosen = avgL > sumFull / n ? kIcrLetterList : kIcrFullList;
  } else if (agree < 2 * n / 3) {
    // The limit uses integer division: ten cells give 20 / 3 = 6, so five agreeing cells enter
    // this branch and six do not.
    if (disL < disD) {
      if ((status = rebuildNumeric()) != 1) return status;
      chosen = meanOf(L0) > avgL ? kIcrNumericList : kIcrLetterList;
    }
  } else if ((agreeD == 0 && agreeS == 0) || avgL > avgAgree) {
    // No digit or mark was confirmed, or the letters are surer on average than the confirmed
    // cells.
    chosen = kIcrLetterList;
  } else if (agreeL) {
    if ((status = rebuildNumeric()) != 1) return status;
    // An undecided cell takes the surer of its letter and numeric readings.
    for (int32_t i = 0; i < n; ++i) {
      IcrCharCandidate& v = Lv[static_cast<size_t>(i)];
      // 32 is the code IcrChar_VoteAllModels gives an undecided cell. A tie goes to the letter,
      // and the filled cell is added to sumAgree so that the mean below takes it into account.
      if (v.code != 32) continue;
      const IcrCharCandidate& l = Ll[static_cast<size_t>(i)];
      const IcrCharCandidate& d = L0[static_cast<size_t>(i)];
      v = l.confidence >= d.confidence ? l : d;
      sumAgree += v.confidence;
    }
    chosen = sumAgree / n > avgL ? kIcrAllVotes : kIcrLetterList;
  } else {
    // Only digits and marks were confirmed, so the numeric reading is taken without comparing
    // means.
    if ((status = rebuildNumeric()) != 1) return status;
    chosen = kIcrNumericList;
  }
  bool allLetters = true;
  for (const IcrCharCandidate& c : La) allLetters = allLetters && IsLetter(c.code);
  // Cleared here because the spelling below is skipped when a character is not a letter;
  // IsWordCorrect must then read as false.
  std::memset(rb.get(), 0, sizeof(*rb));
  if (allLetters && checker) {
    status = Spell(checker, choice->alnumText, rb.get(), useOptions);
    if (status != 1) return status;
  }
  double factor = 1.0;
  if (chosen == kIcrLetterList) {
    const std::wstring& t1 = choice->t1;
    // Without T1 the length is 0, so its digit and letter counts stay 0 and the tests below rest
    // on the models.
    const int32_t len1 = choice->hasT1 ? static_cast<int32_t>(t1.size()) : 0;
    int32_t dT = 0, lT = 0;
    for (int32_t i = 0; i < len1; ++i) dT += IsDigit(t1[static_cast<size_t>(i)]), lT += IsLetter(t1[static_cast<size_t>(i)]);
    const double avgN = cn / n;
    bool decided = false;
    // Above three cells, a correct alphanumeric word with a higher mean may replace the letters;
    // at three or fewer, only a correct letter word settles the matter.
    if (n > 3) {
      if (ra->IsWordCorrect) decided = true;
      else if (rb->IsWordCorrect && avgL < ca / n) chosen = kIcrAlnumList, decided = true;
    } else if (ra->IsWordCorrect) {
      decided = true;
    }
    // Opens the comparison when the numbers are surer, or when the letters lead by little. With T1
    // "1l05" (three digits, one letter), avgL 92 and avgN 89, the lead of 3 is below 5 and the
    // second condition holds.
    if (!decided && (avgL < avgN || (lT < dT && dT >= len1 / 2 && avgL - avgN < 5 && avgL >= 90) ||
                     (avgN >= 90 && avgL - avgN < 1))) {
      int32_t l = 0, h = 0, c4 = 0, c3 = 0;
      for (int32_t i = 0; i < n; ++i) {
        // Cells past the end of T1 compare as 0. The four counts are: l, T1 with the letters; h,
        // letters with alphanumeric; c4, numeric with alphanumeric; c3, T1 with numeric.
        const int32_t t = i < len1 ? t1[static_cast<size_t>(i)] : 0;
        const int32_t lc = Ll[static_cast<size_t>(i)].code, ac = La[static_cast<size_t>(i)].code,
                      nc = Ln[static_cast<size_t>(i)].code;
        l += t == lc;
        h += lc == ac;
        c4 += nc == ac;
        c3 += t == nc;
      }
      // The alphanumeric model sides with the numbers, or T1 has as many digits as there are
      // cells, or T1 breaks a tie between the two.
      if (h < c4 || dT == n || (h == c4 && l < c3)) {
        chosen = kIcrVoteNumeric;
      } else if (n != len1) {
        // keep the letters
      } else if (lT < dT && dT >= n / 2 && (c4 >= h || h - c4 == 1)) {
        chosen = kIcrVoteNumeric;
        // The confidence falls with the share of digits in T1: three digits in four cells give
        // 0.25 * 3 / 4 + 0.75 = 0.9375.
        factor = 0.25 * dT / n + 0.75;
      } else if (avgN >= 98 && avgN - avgL > 5 &&
                 (ra->SuggestionCount == 0 || (dT > n / 2 && lT < dT && c4 >= h && c3 >= l))) {
        chosen = kIcrVoteNumeric;
      }
    }
  }
  if (chosen != kIcrLetterList && digitCount) {
    bool digitsAndMarks = true;
    // A "!" becomes a 1 only when nothing but digits stands beside it, as in "1!5", which turns
    // into "115"; one other character in the list leaves it alone.
    for (const IcrCharCandidate& c : choice->lists[chosen]) digitsAndMarks = digitsAndMarks && (IsDigit(c.code) || c.code == L'!');
    if (digitsAndMarks)
      for (IcrCharCandidate& c : choice->lists[chosen])
        if (c.code == L'!') {
          c.code = L'1';
          if (c.count) c.alternatives[0].code = L'1';
        }
  }
  // Comes last, so that t2 contains the digits just put in place of "!".
  Finish(choice, chosen, factor);
  return 1;
}

}  // namespace vkocr
