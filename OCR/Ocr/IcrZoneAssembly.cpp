// A handwritten zone's characters from the segmenter's word information and
// the models' outputs: every alternative segmentation of a word is read and
// scored, the best one is kept, and its texts are laid out as characters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CharacterCalculator.h"
#include "CharacterPostProcessing.h"
#include "IcrAssembly.h"
#include "OcrMemory.h"
#include "OcrZone.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

using icr::Read;

// Figures for one alternative, compared in Select. A negative alternative means nothing has been
// recorded yet, which Valid tests. near1 to near3 count segments whose first suggestion is exactly
// that many edits away, while near12 and near123 are running totals that include good.
struct Stats {
  int32_t alternative = -10;
  int32_t n = 0;
  double score = -10, meanChosen = 0, meanCredit = 0, weightSum = 0;
  int32_t good = 0, near1 = 0, near2 = 0, near3 = 0, near12 = 0, near123 = 0;
  double goodRatio = 0, near12Ratio = 0, meanLength = 0, meanSpelled = 0;
  bool Valid() const { return alternative >= 0; }
};

using Choices = std::vector<std::unique_ptr<IcrSegmentChoice>>;

// One segment of a selected alternative, held until the records are written. The segment member is
// a view into the segmenter's records, so wordInfo has to stay alive until the layout is finished.
struct OutputWord {
  std::wstring text;
  double confidence = 0;
  int32_t spelledCorrect = 0;
  int32_t chosen = 0;
  std::vector<IcrCharCandidate> cells;
  IcrSegmentView segment;
};

bool Correct(const vkspellchecker::SpellResultRecord& s) { return s.IsWordCorrect != 0; }
bool HasSuggestion(const vkspellchecker::SpellResultRecord& s) { return s.SuggestionCount > 0; }
// Has a meaning only when HasSuggestion holds; the callers here test that first.
int32_t FirstDistance(const vkspellchecker::SpellResultRecord& s) { return s.SuggestionsEditDistances[0]; }
// Covers a record that is not marked correct although its first suggestion repeats the word
// exactly, case included. Evaluate counts such a segment as spelled right.
bool FirstIsWord(const vkspellchecker::SpellResultRecord& s) {
  return HasSuggestion(s) && std::wcscmp(s.Suggestions[0], s.Word) == 0;
}

// Truncates each edge on its own, so a small box can collapse: with factor 0.1, edges 12 and 18
// both become 1. The layout loop widens boxes that end up empty.
OcrRect Scale(const OcrRect& r, double factor) {
  return {static_cast<int32_t>(r.left * factor), static_cast<int32_t>(r.top * factor),
          static_cast<int32_t>(r.right * factor), static_cast<int32_t>(r.bottom * factor)};
}

// The empty test is needed because all_of is true for an empty range.
bool Letters(const std::wstring& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](wchar_t c) {
    return std::iswalpha(static_cast<wint_t>(c)) && !(c >= L'0' && c <= L'9');
  });
}
bool HasLetter(const std::wstring& t) {
  return std::any_of(t.begin(), t.end(), [](wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) && !(c >= L'0' && c <= L'9'); });
}

// Scores one alternative's choices (credit and adjustments).
Stats Evaluate(const Choices& choices, int32_t index, double lineHeight) {
  // Here f rates the spelling from 1 to 2, v is the confidence after bonuses and w the segment's
  // weight. Each segment adds f * v * w, and the final division by 2n cancels the largest f. Two
  // correct words made of letters, with confidence 60, weight 0.5 and P false, give v = 100 and
  // 100 points apiece, so the score is 200 / 4 = 50.
  Stats st;
  st.alternative = index;
  const int32_t n = static_cast<int32_t>(choices.size());
  st.n = n;
  double score = 0, creditSum = 0, chosenSum = 0, weightSum = 0, lengthSum = 0, spelledSum = 0;
  for (const auto& choice : choices) {
    const IcrSegmentChoice& s = *choice;
    const vkspellchecker::SpellResultRecord& S = s.ChosenSpelling();
    const double c = s.chosenConfidence, w = s.segment.Weight();
    const std::wstring& W = s.chosenText;
    lengthSum += W.size();
    spelledSum += std::wcslen(S.Word);
    chosenSum += c;
    // P marks a per-cell reading with too few supported characters to earn a spelling factor. For
    // three characters the limit is 1.98, so one supported character sets P and two do not.
    const bool P = s.chosen == 1 && s.supported <= 0.66 * W.size();
    double f = 1;
    if (w == 1.0 || P) f = 1;
    else if (Correct(S)) f = 2;
    else if (HasSuggestion(S)) {
      if (FirstIsWord(S)) f = 2;
      else {
        const int32_t d = FirstDistance(S);
        f = d == 1 ? 1.75 : d == 2 ? 1.5 : d == 3 ? 1.25 : 1;
      }
    }
    double v = c;
    // A correct word made of letters gains 50 points, capped at 100: 30 becomes 80 and 70 becomes
    // 100.
    if (Letters(W) && Correct(S)) {
      v = std::min(100.0, c + 50);
    } else if (!HasLetter(s.t1) && !HasLetter(s.t2) && s.stats1.digits && s.stats1.digits == s.stats2.digits) {
      // Readings without letters gain a quarter when both have the same nonzero digit count, so 60
      // becomes 75.
      v = std::min(100.0, 1.25 * c);
    }
    score += f * v * w;
    creditSum += v;
    weightSum += f * w;
    if (Correct(S) || FirstIsWord(S)) ++st.good;
    else if (HasSuggestion(S)) {
      // Other distances raise no counter, yet the segment still lowers the ratios because it is
      // part of n.
      const int32_t d = FirstDistance(S);
      st.near1 += d == 1;
      st.near2 += d == 2;
      st.near3 += d == 3;
    }
  }
  if (n == 1) {
    const IcrSegmentChoice& s = *choices[0];
    const vkspellchecker::SpellResultRecord& S = s.ChosenSpelling();
    double m = 1;
    if (!Correct(S) && HasSuggestion(S)) {
      const int32_t d = FirstDistance(S);
      double cap = 0, slope = 0;
      if (d == 1) cap = 1.5, slope = 0.5;
      else if (d == 2) cap = 1.25, slope = 0.25;
      else if (d == 3) cap = 1.15, slope = 0.15;
      if (cap > 0) {
        // The weaker the credit, the larger the boost, up to cap. At distance 1 a credit of 80
        // gives 1 + 20 * 0.5 / 40 = 1.25, and a credit of 60 reaches the cap of 1.5. The limits
        // below then hold the boosted sums to 100, and the weight to 1.
        m = std::min(cap, (100 - creditSum) * slope / 40 + 1);
        weightSum *= m;
        creditSum *= m;
        chosenSum *= m;
      }
    }
    score = std::min(m * score, 100.0);
    weightSum = std::min(weightSum, 1.0);
    creditSum = std::min(creditSum, 100.0);
    chosenSum = std::min(chosenSum, 100.0);
  } else if (n == 2 || n == 3) {
    auto smallMark = [&](const IcrSegmentChoice& s) {
      const IcrComponentView first = s.segment.FirstComponent();
      return s.chosenText.size() == 1 && std::wcschr(L"'),.1Il", s.chosenText[0]) && first &&
             first.Height() < lineHeight;
    };
    // Asks for more than three characters and a spelling within two edits, so a short fragment
    // cannot serve as the word beside a mark.
    auto longSegment = [](const IcrSegmentChoice& s) {
      const vkspellchecker::SpellResultRecord& S = s.ChosenSpelling();
      return s.chosenText.size() > 3 && (Correct(S) || (HasSuggestion(S) && FirstDistance(S) <= 2));
    };
    double divisor = 0;
    if (n == 2 && smallMark(*choices[0]) && longSegment(*choices[1])) divisor = choices[1]->segment.Weight();
    else if (n == 2 && longSegment(*choices[0]) && smallMark(*choices[1])) divisor = choices[1]->segment.Weight();
    else if (n == 3 && smallMark(*choices[0]) && longSegment(*choices[1]) && smallMark(*choices[2]))
      divisor = choices[1]->segment.Weight();
    // The divisor stays zero when no pattern of mark and word matched, and this test also keeps a
    // zero weight out of the division. A weight below 1 raises all four sums, which offsets the
    // loss from splitting off a mark.
    if (divisor > 0) {
      weightSum /= divisor;
      creditSum /= divisor;
      chosenSum /= divisor;
      score /= divisor;
    }
  }
  st.weightSum = weightSum;
  st.score = n ? score / (2.0 * n) : 0;
  st.meanChosen = n ? chosenSum / n : 0;
  st.meanCredit = n ? creditSum / n : 0;
  st.meanLength = n ? lengthSum / n : 0;
  st.meanSpelled = n ? spelledSum / n : 0;
  st.near12 = st.good + st.near1 + st.near2;
  st.near123 = st.near12 + st.near3;
  st.goodRatio = n ? static_cast<double>(st.good) / n : 0;
  st.near12Ratio = n ? static_cast<double>(st.near12) / n : 0;
  return st;
}

// The chosen alternative of a word (-1 for none).
int32_t Select(const std::vector<Choices>& alternatives, const Stats& best, const Stats& good, const Stats& near,
               int32_t single) {
  if (!best.Valid()) return -1;
  // The pointer starts at the best score and may move to near or good. The unsplit reading is
  // considered last, once the index is settled.
  const Stats* sel = &best;
  // Moves the pick to good if its spelled words average two characters or more, its share of
  // correct words is no lower and at least the share t lies within two edits. Its confidence must
  // hold up as well: equal is enough when all its segments are right, 5 points more against a
  // single segment, otherwise 10 points more.
  auto overrideTest = [&](double t) {
    if (good.Valid() && good.meanSpelled >= 2 && good.goodRatio >= sel->goodRatio && good.near12Ratio >= t &&
        ((good.goodRatio == 1 && good.meanChosen >= sel->meanChosen) || good.meanChosen >= sel->meanChosen + 10 ||
         (sel->n == 1 && good.meanChosen >= sel->meanChosen + 5)))
      sel = &good;
  };
  bool equalRatio = false;
  // A segment is counted at most once in near12, so the ratio is exactly 1 when all segments are
  // right or within two edits, and the comparison needs no tolerance.
  if (best.near12Ratio != 1) {
    // near has to win on both share and confidence. Against a best with ratio 0.5 and confidence
    // 62, a near with ratio 1 passes at 73 but not at 72.
    if (near.Valid() && near.meanSpelled >= 2 && near.near12Ratio > best.near12Ratio &&
        near.meanChosen > best.meanChosen + 10) {
      sel = &near;
      if (sel->near12Ratio == 1) equalRatio = true;
      else overrideTest(sel->near12Ratio);
    } else {
      overrideTest(best.near12Ratio);
    }
  } else {
    equalRatio = true;
  }
  // Applies when the pick has all segments close to words but none counted as right, while good
  // has all of them right. A best with confidence of 60 or more, or 90 for a single segment, is
  // left alone.
  if (equalRatio && good.Valid() && good.goodRatio == 1 && sel->goodRatio == 0) {
    if (sel == &best) {
      if (sel->meanChosen < 60 || (sel->n == 1 && sel->meanChosen < 90)) overrideTest(1);
    } else if (sel == &near) {
      overrideTest(1);
    }
  }
  int32_t chosen = sel->alternative;
  // Prefers the unsplit word when the pieces spell the same thing. If the whole reads "cannot" and
  // the pieces "can" and "not", J matches and the whole is taken. This avoids a false word break,
  // since each segment starts a new word in the output.
  if (single >= 0 && chosen != single && chosen >= 0) {
    const IcrSegmentChoice& s = *alternatives[static_cast<size_t>(single)][0];
    const Choices& picked = alternatives[static_cast<size_t>(chosen)];
    std::wstring J, Js;
    for (const auto& c : picked) {
      J += c->chosenText;
      const vkspellchecker::SpellResultRecord& S = c->ChosenSpelling();
      // Js is the same join with misspelled pieces replaced by their first suggestion, so a match
      // is found even if one piece was misread.
      Js += !Correct(S) && HasSuggestion(S) ? std::wstring(S.Suggestions[0]) : c->chosenText;
    }
    const vkspellchecker::SpellResultRecord& S = s.ChosenSpelling();
    bool take = false;
    if (Correct(S)) {
      take = WideString_EqualNoCase(s.chosenText, J) || WideString_EqualNoCase(s.chosenText, Js);
      // Catches a last letter that was split off and read as punctuation: the correct whole
      // "hello" beats "hell" and "." if it is more confident than the first piece.
      if (!take && picked.size() == 2) {
        const std::wstring& second = picked[1]->chosenText;
        take = s.chosenConfidence > picked[0]->chosenConfidence && second.size() == 1 &&
               IsUnicodePunctuation(second[0]) && s.chosenText.size() == picked[0]->chosenText.size() + 1;
      }
    } else if (HasSuggestion(S)) {
      take = WideString_EqualNoCase(S.Suggestions[0], J) || WideString_EqualNoCase(S.Suggestions[0], Js);
    }
    if (take) chosen = single;
  }
  return chosen;
}

// Restores the mark that a spelling suggestion drops: "helo," corrected to "hello" becomes
// "hello,". Text that already ends in the same mark is left as it is.
std::wstring WithPunctuation(std::wstring text, const std::wstring& chosen) {
  if (!chosen.empty()) {
    const wchar_t last = chosen.back();
    if ((last == L',' || last == L'.' || last == L'\'') && (text.empty() || text.back() != last)) text += last;
  }
  return text;
}

// The output text of a segment of the selected alternative.
std::wstring OutputText(IcrSegmentChoice& s) {
  const vkspellchecker::SpellResultRecord& S = s.ChosenSpelling();
  if (Correct(S) || !HasSuggestion(S)) {
    std::wstring text = s.chosenText;
    PagesHelper_NormalizeWordCase(&text, &s);
    return text;
  }
  std::wstring suggestion = S.Suggestions[0];
  // Uses the character cells to find a better suggestion than the first. The length checks matter
  // because index i addresses both a character of T1 and its cell.
  if (s.chosen == 0 && FirstDistance(S) > 0 && s.hasT2 && s.t2.size() == s.t1.size() &&
      s.segment.CellCount() == static_cast<int32_t>(s.t1.size()) && s.t1.size() < 512 && s.chosenList >= 0) {
    const std::vector<IcrCharCandidate>& cells = s.lists[s.chosenList];
    std::wstring copy = s.t1;
    bool found = false;
    for (size_t i = 0; i < cells.size() && i < copy.size() && !found; ++i) {
      const wchar_t code = static_cast<wchar_t>(cells[i].code);
      // A cell may overrule T1 only if it disagrees and its confidence reaches both a1 and 90.
      if (code == copy[i] || cells[i].confidence < s.a1 || cells[i].confidence < 90) continue;
      const wchar_t saved = copy[i];
      // Tries one changed character at a time. With T1 "tabie" and a confident l in the fourth
      // cell, "table" is looked for among the suggestions weighted above 15, and if present it
      // replaces the first suggestion.
      copy[i] = code;
      for (int32_t k = 0; k < S.SuggestionCount && k < SPELL_MAX_SUGGESTIONS; ++k)
        if (S.SuggestionsWeights[k] > 15 && WideString_EqualNoCase(S.Suggestions[k], copy)) {
          suggestion = S.Suggestions[k];
          found = true;
          break;
        }
      // Undone before the next position, so a trial differs from T1 in one character.
      copy[i] = saved;
    }
  }
  PagesHelper_TakeCaseFromWord(&suggestion, &s, &S);
  return WithPunctuation(suggestion, s.chosenText);
}

// View of a group record by byte offset; it owns nothing. With 8-byte pointers, those at 140 and
// 152 are not naturally aligned, so a plain struct with default alignment would not match this
// layout.
struct Group {
  const uint8_t* p;
  const uint8_t* Lines() const { return Read<const uint8_t*>(p, 140); }
  int32_t LineCount() const { return Read<int32_t>(p, 148); }
  const uint8_t* Next() const { return Read<const uint8_t*>(p, 152); }
  double Confidence1() const { return Read<double>(p, 168); }
  double Confidence2() const { return Read<double>(p, 176); }
};

}  // namespace

// Returns 1 on success and replaces the caller's list; an error code found while reading words
// leaves the list empty. The words are gathered completely before any record is written, so no
// partial result appears. A null wordInfo yields an empty list, and a null checker is allowed.
int32_t PagesHelper_AssembleIcrZone(double scale, vkspellchecker::ISpellChecker* checker, bool isLastZone,
                                    const char (*wordLabels)[32], const float* wordConfidences, int32_t wordCount,
                                    const IcrModelOutputs* modelOutputs, const void* wordInfo,
                                    OcrZoneCharactersRecord* zoneCharacters, uint32_t* capacity,
                                    OcrZoneEntry* zoneRecord, int32_t language, int32_t digitsOnly,
                                    int32_t numbersOnly, int32_t lettersOnly) {
  if (!zoneCharacters || !capacity || !modelOutputs) return VK_ERR_INVALID_PARAMETER;
  if (zoneRecord) zoneRecord->mostlyRejected = 0;
  // If several flags are set, letters win over digits and digits over numbers.
  const int32_t mode = lettersOnly ? 1 : digitsOnly ? 2 : numbersOnly ? 3 : 0;
  vkspellchecker::SpellCheckerOptionsRecord options;
  std::memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  int32_t status = 1;
  if (checker) {
    status = checker->GetOptions(&options);
    // Set after GetOptions so that the call cannot overwrite them. Three edits is also the largest
    // distance that Evaluate rewards.
    options.OcrMode = 1;
    options.MaximumEditDistance = 3;
  }
  std::vector<OutputWord> words;
  try {
    const uint8_t* info = static_cast<const uint8_t*>(wordInfo);
    const uint8_t* first = info ? Read<const uint8_t*>(info, 28) : nullptr;
    // The groups may form a ring or end in null: null ends the loop here, and coming back to the
    // first group breaks out at the bottom.
    for (const uint8_t* g = first; g;) {
      const Group group{g};
      const uint8_t* lines = group.Lines();
      for (int32_t l = 0; lines && l < group.LineCount(); ++l) {
        // Records are walked by byte stride: 140 for a line, 68 for a word, 12 for an alternative
        // and 64 for a segment. No type checks these numbers, so they have to follow the
        // segmenter's layout.
        const uint8_t* lineRecord = lines + 140 * l;
        const IcrLineView line{lineRecord};
        const uint8_t* wordRecords = Read<const uint8_t*>(lineRecord, 96);
        const int32_t wordTotal = Read<int32_t>(lineRecord, 104);
        const double lineConfidence1 = Read<double>(lineRecord, 124), lineConfidence2 = Read<double>(lineRecord, 132);
        for (int32_t w = 0; wordRecords && w < wordTotal; ++w) {
          const uint8_t* word = wordRecords + 68 * w;
          const uint8_t* alternativeRecords = Read<const uint8_t*>(word, 24);
          const int32_t alternativeCount = Read<int32_t>(word, 32);
          const double wordConfidence = Read<double>(word, 60);
          // A single value below 0.9 at word, line or group level is enough to waive the weight
          // test for best.
          const bool doubtful = wordConfidence < 0.9 || lineConfidence1 < 0.9 || lineConfidence2 < 0.9 ||
                                group.Confidence1() < 0.9 || group.Confidence2() < 0.9;
          std::vector<Choices> alternatives;
          Stats best, good, near;
          best.score = -10;
          int32_t single = -1;
          for (int32_t k = 0; alternativeRecords && k < alternativeCount; ++k) {
            const uint8_t* alternative = alternativeRecords + 12 * k;
            const uint8_t* segments = Read<const uint8_t*>(alternative, 0);
            const int32_t segmentCount = Read<int32_t>(alternative, 8);
            // Added even if it stays empty, so that k remains the index of this alternative when
            // Select looks it up.
            alternatives.emplace_back();
            Choices& choices = alternatives.back();
            for (int32_t s = 0; segments && s < segmentCount; ++s) {
              std::unique_ptr<IcrSegmentChoice> choice(new (std::nothrow) IcrSegmentChoice);
              if (!choice) throw std::bad_alloc();
              choice->segment = IcrSegmentView{segments + 64 * s};
              const int32_t index = choice->segment.Index();
              // A segment index outside the word model's outputs has no T1.
              const bool known = wordLabels && wordConfidences && index >= 0 && index < wordCount;
              const int32_t chosen = PagesHelper_ChooseSegmentText(
                  choice.get(), known ? wordLabels[index] : nullptr, known ? wordConfidences[index] : 0.0f,
                  modelOutputs, checker, &options, &status, mode);
              if (chosen != 1) {
                status = chosen;
                // Leaves all the nested loops at once. The handler below stores the code in
                // status, and the choices made so far are released on the way out.
                throw status;
              }
              choices.push_back(std::move(choice));
            }
            if (choices.empty()) continue;
            const Stats st = Evaluate(choices, k, line.ReferenceHeight());
            // A later alternative has to lead by more than one point, so near ties stay with the
            // earlier one. Without doubt about the word, the mean weight must also exceed 0.5: two
            // segments of weight 0.5 with factor 1 give exactly 0.5 and fail, but one factor of 2
            // lifts that to 0.75.
            if (st.score - best.score > 1 && (doubtful || st.weightSum / st.n > 0.5)) best = st;
            if (st.good != good.good) good = st;
            if (st.near12 != near.near12) {
              near = st;
              // Changes only this copy. Once Select has moved to near, the zero lets any good pass
              // the comparison of correct shares.
              near.goodRatio = 0;
            }
            if (st.n == 1) single = k;
          }
          const int32_t selected = Select(alternatives, best, good, near, single);
          if (selected < 0) continue;
          for (auto& choice : alternatives[static_cast<size_t>(selected)]) {
            OutputWord out;
            // Has to run before the cells are moved out below, because OutputText reads the same
            // list.
            out.text = OutputText(*choice);
            out.confidence = choice->chosenConfidence;
            out.spelledCorrect = Correct(choice->ChosenSpelling());
            out.chosen = choice->chosen;
            if (choice->chosenList >= 0) out.cells = std::move(choice->lists[choice->chosenList]);
            out.segment = choice->segment;
            words.push_back(std::move(out));
          }
        }
      }
      g = group.Next();
      if (g == first) break;
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (int32_t failed) {
    status = failed;
  }
  // Clears pointer, count and capacity together so that no freed pointer is left behind. It serves
  // both the failure path and the replacement of an earlier list.
  auto empty = [&] {
    if (zoneCharacters->Characters) OCR_FREE(zoneCharacters->Characters);
    zoneCharacters->Characters = nullptr;
    zoneCharacters->Count = 0;
    *capacity = 0;
  };
  if (status != 1) {
    empty();
    return status;
  }
  size_t total = 0;
  for (OutputWord& w : words) {
    // Runs before the length is added, because the buffer is sized from the final texts.
    PagesHelper_FixDateSlashes(&w.text);
    total += w.text.size();
  }
  empty();
  if (!total) return status;
  // The zero fill matters, since Positions is built up with |= and the guess fields may stay
  // unset. Spaces count in total but get no record, so written cannot pass it.
  auto* records = static_cast<OcrCharacterRecord*>(OCR_ALLOC_ZERO(2 * total, sizeof(OcrCharacterRecord)));
  if (!records) return VK_ERR_NO_MEMORY;
  zoneCharacters->uStructSize = sizeof(OcrZoneCharactersRecord);
  zoneCharacters->Characters = records;
  *capacity = static_cast<uint32_t>(2 * total);
  const bool endsParagraph = wordInfo && Read<int32_t>(static_cast<const uint8_t*>(wordInfo), 88) == 1;
  uint32_t written = 0;
  for (const OutputWord& w : words) {
    const std::wstring& text = w.text;
    const int32_t n = static_cast<int32_t>(text.size());
    if (!n) continue;
    const OcrRect B = Scale(w.segment.Box(), scale);
    // Without matching boxes the word box is cut into equal slices with a gap of 5 percent on
    // inner edges. For edges 10 to 110 and four characters, step is 25 and gap is 1, so the slices
    // are 10-34, 36-59, 61-84 and 86-110.
    const double step = static_cast<double>(B.right - B.left) / n;
    const int32_t gap = static_cast<int32_t>(step / 20);
    const IcrLineView line = w.segment.Line();
    const int32_t baseLine = line ? static_cast<int32_t>(line.BaseLine() * scale) : 0;
    // Real boxes are used only if there is one per character. A correction that changed the length
    // falls back to equal slices.
    const bool matching = (w.chosen == 1 && n == w.segment.CellCount()) ||
                          (w.chosen == 0 && n == w.segment.ComponentCount());
    const bool guesses = w.chosen == 1 && matching && static_cast<int32_t>(w.cells.size()) == n;
    OcrCharacterRecord* last = nullptr;
    for (int32_t i = 0; i < n; ++i) {
      // A space gets no record but ends the word before it. Its index still counts, so its slice
      // stays blank.
      if (text[static_cast<size_t>(i)] == L' ') {
        if (last) last->Positions |= kEndOfWord;
        continue;
      }
      OcrCharacterRecord& c = records[written++];
      c.uStructSize = sizeof(OcrCharacterRecord);
      c.Code = text[static_cast<size_t>(i)];
      OcrRect box = B;
      if (matching && w.chosen == 0) {
        box = Scale(w.segment.Component(i).Box(), scale);
      } else if (matching) {
        // Without a cell record the character keeps the box of the whole segment.
        const IcrSegmentView cell = w.segment.CellSegment(i);
        if (cell) box = Scale(cell.Box(), scale);
      } else {
        box.left = static_cast<int32_t>(B.left + i * step) + (i > 0 ? gap : 0);
        box.right = static_cast<int32_t>(B.left + (i + 1) * step) - (i < n - 1 ? gap : 0);
      }
      if (box.bottom == box.top) box.bottom = box.top + 1;
      if (box.right == box.left) box.right = box.left + 1;
      c.Bounds = box;
      // Relative to the top of the box, so moving the box later does not affect it.
      c.Base = baseLine - box.top;
      c.Confidence = static_cast<int32_t>(w.confidence);
      // Entry 0 is passed over; the guesses come from entries 1 and 2.
      if (guesses && w.cells[static_cast<size_t>(i)].count > 1) {
        const IcrCharCandidate& cand = w.cells[static_cast<size_t>(i)];
        c.GuessCode1 = cand.alternatives[1].code;
        c.GuessConfidence1 = static_cast<int32_t>(cand.alternatives[1].confidence);
        if (cand.count > 2) {
          c.GuessCode2 = cand.alternatives[2].code;
          c.GuessConfidence2 = static_cast<int32_t>(cand.alternatives[2].confidence);
        }
      }
      c.LeadingSpaces = i == 0 ? 1 : 0;
      // The confidence is already truncated here, so 79.9 counts as 79 and is not certain.
      c.WordIsCertain = w.spelledCorrect ? 1 : (c.Confidence > 79);
      c.FontSize = 12.0f;
      c.Language = language;
      last = &c;
    }
    if (!last) continue;
    uint32_t end = kEndOfWord;
    const int32_t components = w.segment.ComponentCount();
    // Compares record addresses, not positions: the word ends its line if its last component is
    // the very record that the line lists last.
    if (line && components > 0 && line.ComponentCount() > 0 &&
        w.segment.Component(components - 1).p == line.Component(line.ComponentCount() - 1).p) {
      end |= kEndOfLine;
      if (endsParagraph) end |= kEndOfParagraph | kEndOfZone;
    }
    last->Positions |= end;
  }
  zoneCharacters->Count = written;
  // The final character gets this fixed set of bits whatever the line test found, and the last
  // zone adds bit 0x10.
  if (written) records[written - 1].Positions |= isLastZone ? 0x1Du : 0xDu;
  return status;
}

}  // namespace vkocr
