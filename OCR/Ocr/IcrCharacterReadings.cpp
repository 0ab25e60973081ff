// One handwritten cell's reading from the character models: single-model
// readings and the votes that combine models by agreement.
#include <algorithm>
#include <cstring>

#include "IcrRecords.h"

namespace vkocr {

namespace {

// The model number selects the table and the class index the character, so the order of both
// matters. Tables with digits start with them, which IsDigitClass relies on. In the full table
// classes 0 to 9 are digits, 10 to 46 letters and the symbols start at 47; IcrChar_VoteAllModels
// uses these limits.
const char* const kTables[IcrModelOutputs::kCount] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabdefghnqrt",
    "0123456789",
    "!@#$%&()=?~:+<>*/^.,",
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabdefghnqrt",
    "0123456789!@#$%&()=?~:+<>*/^.,",
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabdefghnqrt!@#$%&()=?~:+<>*/^.,",
    "DLS",
};

// The r-th best class of a cell and its score.
struct Top {
  // Left at -1 when there is no reading; code and score are then 0.
  int32_t classIndex = -1;
  int32_t code = 0;
  float score = 0;
};

// Scores and classes lie cell by cell with k ranks each: for k = 3, rank 1 of cell 2 is at 2 * 3 +
// 1 = 7. The index is widened before multiplying so that it cannot overflow 32 bits. A missing
// output, or a cell or rank past the end, gives the empty Top.
Top Ranked(const IcrModelOutputs* outputs, int32_t model, int32_t cell, int32_t rank) {
  Top top;
  const IcrModelOutputs::Model& m = outputs->models[model];
  if (!m.scores || !m.classes || rank >= m.k || cell < 0 || cell >= outputs->cellCount) return top;
  const int64_t at = static_cast<int64_t>(cell) * m.k + rank;
  top.classIndex = m.classes[at];
  top.score = m.scores[at];
  top.code = IcrModel_ClassCharacter(model, top.classIndex);
  return top;
}

float Clamp(float value, float low, float high) { return std::min(high, std::max(low, value)); }

void Reset(IcrCharCandidate* c) { std::memset(c, 0, sizeof(*c)); }

void Add(IcrCharCandidate* c, int32_t code, float confidence, int32_t source) {
  // The record holds six alternatives; later ones are dropped, so the order of the calls is the
  // order of preference.
  if (c->count >= 6) return;
  c->alternatives[c->count++] = {code, confidence, source};
}

// A tall thin stroke read as L is an l.
void ThinL(IcrCharCandidate* c, IcrSegmentView segment) {
  // Thin means more than four times as tall as wide: 5 by 24 qualifies, 5 by 20 does not.
  const IcrComponentView first = segment ? segment.FirstComponent() : IcrComponentView{};
  if (first && first.Width() * 4 < first.Height())
    for (int32_t i = 0; i < c->count; ++i)
      if (c->alternatives[i].code == L'L') c->alternatives[i].code = L'l';
  // Takes the code from the first alternative again. This also carries over the letters that
  // IcrChar_FromLetterModel rewrote in the list, so the call has to follow those changes.
  if (c->count) c->code = c->alternatives[0].code;
}

void Kind(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* c) {
  const Top kind = Ranked(outputs, IcrModelOutputs::kKind, cell, 0);
  c->kind = kind.code;
  c->kindConfidence = kind.score;
}

// One proposal of a vote: its model's score and whether it agrees with the winner.
struct Proposal {
  int32_t code;
  float score;
  int32_t source;
};

// The winner and the models that agree with it set the confidence; the
// others are listed with their own scores, lowered when several agreed.
void Agreement(IcrCharCandidate* c, const Proposal& winner, const Proposal* agreeing, int32_t agreeCount,
               const Proposal* others, int32_t otherCount) {
  // The winner counts as one of the m models. Scores 0.9 and 0.7 give a confidence of 80, and a
  // rival at 0.6 is lowered by 0.05 * 2 and listed at 50. Without an agreeing model the rivals
  // keep their scores.
  const int32_t m = 1 + agreeCount;
  float sum = winner.score;
  for (int32_t i = 0; i < agreeCount; ++i) sum += agreeing[i].score;
  c->code = winner.code;
  c->confidence = 100.0f * sum / m;
  Add(c, winner.code, c->confidence, winner.source);
  for (int32_t i = 0; i < otherCount; ++i) {
    const float score = m >= 2 ? std::max(0.0f, others[i].score - 0.05f * m) : others[i].score;
    Add(c, others[i].code, 100.0f * score, others[i].source);
  }
}

bool IsDigitClass(const Top& t) { return t.classIndex >= 0 && t.classIndex < 10; }

// Steps two to four of the numeric vote.
void NumericSteps(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* c) {
  // Expects a candidate that was reset, and a digit and an alphanumeric reading that differ; both
  // callers handle their agreement first. The kind is left to the caller.
  const Top dg = Ranked(outputs, IcrModelOutputs::kDigit, cell, 0);
  const Top an = Ranked(outputs, IcrModelOutputs::kAlnum, cell, 0);
  const Top nu = Ranked(outputs, IcrModelOutputs::kNumeric, cell, 0);
  const Proposal D{dg.code, dg.score, kIcrSourceDigit}, A{an.code, an.score, kIcrSourceAlnum},
      N{nu.code, nu.score, kIcrSourceNumeric};
  if (nu.code == dg.code) {
    Proposal others[1];
    int32_t count = 0;
    // An alphanumeric reading that is a letter is not offered as a rival in a number.
    if (IsDigitClass(an)) others[count++] = A;
    Agreement(c, D, &N, 1, others, count);
    // The agreeing numeric model is not listed as an alternative of its own.
    return;
  }
  if (nu.code == an.code) {
    // The alphanumeric and numeric tables share only the digits, so a character they agree on is a
    // digit here too.
    Agreement(c, A, &N, 1, &D, 1);
    return;
  }
  // All three differ: the highest score wins, with the digit model kept on a tie for first place.
  // The alphanumeric reading can win only when it is a digit.
  Proposal winner = D;
  if (IsDigitClass(an) && an.score > nu.score && an.score > dg.score) winner = A;
  else if (nu.score > dg.score && nu.score > an.score) winner = N;
  Proposal others[3];
  int32_t count = 0;
  if (winner.source != kIcrSourceDigit) others[count++] = D;
  if (winner.source != kIcrSourceNumeric) others[count++] = N;
  if (winner.source != kIcrSourceAlnum && IsDigitClass(an)) others[count++] = A;
  Agreement(c, winner, nullptr, 0, others, count);
}

}  // namespace

int32_t IcrModel_ClassCharacter(int32_t model, int32_t classIndex) {
  if (model < 0 || model >= IcrModelOutputs::kCount || classIndex < 0) return 0;
  const char* table = kTables[model];
  // An index past the end of the table gives 0 instead of reading beyond the string.
  return classIndex < static_cast<int32_t>(std::strlen(table)) ? static_cast<unsigned char>(table[classIndex]) : 0;
}

void IcrChar_Punctuation(IcrCharCandidate* candidate, int32_t mark) {
  Reset(candidate);
  candidate->code = mark;
  // A mark has a fixed confidence, a single alternative and source 0, and its kind stays 0.
  // PagesHelper_BuildMixedCandidates recognizes it by the count and the source.
  candidate->confidence = 95;
  Add(candidate, mark, 95, 0);
}

namespace {

void SingleModel(const IcrModelOutputs* outputs, int32_t model, int32_t source, int32_t cell, IcrCharCandidate* c) {
  Reset(c);
  for (int32_t r = 0; r < 3; ++r) {
    const Top t = Ranked(outputs, model, cell, r);
    // Stops at the first rank without a reading, so there may be fewer than three alternatives, or
    // none.
    if (t.classIndex < 0) break;
    Add(c, t.code, 100.0f * t.score, source);
  }
  const Top top = Ranked(outputs, model, cell, 0);
  c->code = top.classIndex < 0 ? 32 : top.code;  // no reading: undecided
  c->confidence = 100.0f * top.score;
  // The kind itself is left at 0 for the caller to set.
  c->kindConfidence = 100;
}

}  // namespace

void IcrChar_FromFullModel(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                           IcrSegmentView segment) {
  SingleModel(outputs, IcrModelOutputs::kFull, kIcrSourceFull, cell, candidate);
  const Top top = Ranked(outputs, IcrModelOutputs::kFull, cell, 0);
  // Symbols also get 'L' here, as anything that is not a digit does; the agreement counts of the
  // mixed builder use this kind.
  candidate->kind = IsDigitClass(top) ? 'D' : 'L';
  ThinL(candidate, segment);
}

void IcrChar_FromAlnumModel(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                            IcrSegmentView segment) {
  SingleModel(outputs, IcrModelOutputs::kAlnum, kIcrSourceAlnum, cell, candidate);
  // The kind is 'L' even when the character is a digit, so a caller that needs to tell them apart
  // must look at the code.
  candidate->kind = 'L';
  ThinL(candidate, segment);
}

// Starts from the letter model alone, then uses its lower ranks and the top readings of the
// alphanumeric and full models to turn a doubtful Q, D or g into O, or a g into S. Such a change
// raises the confidence.
void IcrChar_FromLetterModel(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                             IcrSegmentView segment, IcrLineView line) {
  IcrCharCandidate& c = *candidate;
  SingleModel(outputs, IcrModelOutputs::kLetter, kIcrSourceLetter, cell, candidate);
  c.kind = 'L';
  float f = c.confidence;
  const int32_t A = Ranked(outputs, IcrModelOutputs::kAlnum, cell, 0).code;
  const int32_t F = Ranked(outputs, IcrModelOutputs::kFull, cell, 0).code;
  // Stands in for alternatives that do not exist: it reads as 0 and so matches no letter, and what
  // is written to it is lost. That lets the rules below name ranks 1 and 2 without checking the
  // count.
  int32_t sink = 0;
  auto alt = [&](int32_t i) -> int32_t& {
    sink = 0;
    return i < c.count ? c.alternatives[i].code : sink;
  };
  // Round letters the letter model has no O for: read as O when a rival says so.
  auto roundPattern = [&](int32_t letter) {
    // The O and the letter trade places, so the original reading stays in the list as a lower
    // alternative.
    if (alt(1) == L'O') {
      alt(0) = L'O';
      alt(1) = letter;
      return true;
    }
    if (alt(2) == L'O') {
      alt(0) = L'O';
      alt(2) = letter;
      return true;
    }
    // A rival model reads a zero or an O but the list has none: the first alternative is
    // overwritten and the original letter is dropped.
    if (A == L'0' || A == L'O' || F == L'0' || F == L'O') {
      alt(0) = L'O';
      return true;
    }
    return false;
  };
  const int32_t top = c.code;
  // Only a weak Q that neither rival confirms is changed. With an O found, a confidence of 50
  // becomes 80, and one of 30 would reach 60 and is lifted to 70.
  if (top == L'Q' && f < 66 && A != L'Q' && F != L'Q') {
    if (roundPattern(L'Q')) f = Clamp(f + 30, 70, 100);
  } else if (top == L'D' && f < 80 && A != L'D' && F != L'D') {
    if (roundPattern(L'D')) f = Clamp(f + 15, 80, 100);
  } else if (top == L'g') {
    // The rules for g are tried in order, first O from the round pattern, then O from a D among
    // the alternatives, then S; the first that applies ends the search.
    bool changed = false;
    if (f < 66 && roundPattern(L'g')) {
      f = Clamp(f + 30, 70, 100);
      changed = true;
    }
    if (!changed) {
      // Both rivals must read D or J, and a D must be among the letter model's own alternatives.
      const bool dj = (A == L'D' || A == L'J') && (F == L'D' || F == L'J');
      if (f < 80 && dj && alt(1) == L'D') {
        alt(0) = L'O';
        if (alt(2) == L'O') alt(2) = L'g';
        f = Clamp(f + 30, 70, 100);
      } else if (f < 80 && dj && alt(2) == L'D') {
        alt(0) = L'O';
        if (alt(1) == L'O') alt(1) = L'g';
        f = Clamp(f + 30, 70, 100);
      } else if ((alt(1) == L'S' || alt(2) == L'S') && segment && line) {
        const OcrRect box = segment.Box();
        // A g has a tail below the line. The box passes as an S when it starts above the upper
        // line or ends too high for a tail: with LowerY 100 and a reference height of 40, a bottom
        // less than 106.
        if (box.top < line.UpperY() || box.bottom < line.LowerY() + 0.15 * line.ReferenceHeight()) {
          alt(0) = L'S';
          alt(1) = L'g';
          f = Clamp(f + 10, 70, 100);
        }
      }
    }
  }
  // The new confidence goes to the candidate and to its first alternative, which is the one
  // SumFirst averages.
  c.confidence = f;
  if (c.count) c.alternatives[0].confidence = f;
  ThinL(candidate, segment);
}

IcrCharCandidate* IcrChar_FromLetterModelPair(const IcrModelOutputs* outputs, int32_t cell,
                                              IcrCharCandidate* candidate, IcrSegmentView segment, IcrLineView line) {
  IcrChar_FromLetterModel(outputs, cell, candidate, segment, line);
  return candidate;
}

void IcrChar_VoteNumeric(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate, int32_t mode) {
  Reset(candidate);
  const Top dg = Ranked(outputs, IcrModelOutputs::kDigit, cell, 0);
  const Top an = Ranked(outputs, IcrModelOutputs::kAlnum, cell, 0);
  if (an.code == dg.code) {
    // Two agreeing models settle the digit without the numeric model: scores 0.9 and 0.8 give 50 *
    // 1.7 = 85.
    candidate->code = dg.code;
    candidate->confidence = 50.0f * (dg.score + an.score);
    Add(candidate, dg.code, candidate->confidence, kIcrSourceDigit);
  } else {
    NumericSteps(outputs, cell, candidate);
  }
  // Comes after the vote because NumericSteps leaves the kind unset.
  Kind(outputs, cell, candidate);
  const Top nu = Ranked(outputs, IcrModelOutputs::kNumeric, cell, 0);
  if (mode == 6 && candidate->kind == 'D' && IsDigitClass(nu)) candidate->kind = 'D';
}

// In mode 6 the models vote, in other modes the digit model reads alone; afterwards the number of
// models that share the result raises its confidence.
void IcrChar_VoteDigitZone(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate, int32_t mode) {
  const Top dg = Ranked(outputs, IcrModelOutputs::kDigit, cell, 0);
  const Top an = Ranked(outputs, IcrModelOutputs::kAlnum, cell, 0);
  const Top nu = Ranked(outputs, IcrModelOutputs::kNumeric, cell, 0);
  const Top kind = Ranked(outputs, IcrModelOutputs::kKind, cell, 0);
  auto digitReading = [&] {
    SingleModel(outputs, IcrModelOutputs::kDigit, kIcrSourceDigit, cell, candidate);
    Kind(outputs, cell, candidate);
  };
  if (mode == 6) {
    if (an.code == dg.code) {
      Reset(candidate);
      candidate->code = dg.code;
      candidate->confidence = 50.0f * (dg.score + an.score);
      Add(candidate, dg.code, candidate->confidence, kIcrSourceDigit);
      Kind(outputs, cell, candidate);
    } else if (kind.code != 'D' || !IsDigitClass(nu)) {
      // The cell does not look like a digit to the kind or the numeric model, so the vote is
      // skipped and the digit model's ranks are taken.
      digitReading();
    } else {
      Reset(candidate);
      NumericSteps(outputs, cell, candidate);
      candidate->kind = 'D';
      candidate->kindConfidence = kind.score;
    }
  } else {
    digitReading();
  }
  // Counts the models that read the final character, the one that supplied it included. Three add
  // 15, two add 10, capped at 100, so 90 with three models becomes 100.
  const int32_t agree = (dg.code == candidate->code) + (an.code == candidate->code) + (nu.code == candidate->code);
  if (agree == 3) {
    candidate->confidence = std::min(100.0f, candidate->confidence + 15);
    if (candidate->count) candidate->alternatives[0].confidence = candidate->confidence;
  } else if (agree == 2) {
    candidate->confidence = std::min(100.0f, candidate->confidence + 10);
  }
}

// The full model proposes and the others confirm. Its range of classes decides which specialists
// are asked; a proposal without enough support leaves the cell undecided for the mixed builder to
// fill.
void IcrChar_VoteAllModels(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                           IcrSegmentView segment) {
  Reset(candidate);
  const Top full = Ranked(outputs, IcrModelOutputs::kFull, cell, 0);
  const Top lr = Ranked(outputs, IcrModelOutputs::kLetter, cell, 0);
  const Top dg = Ranked(outputs, IcrModelOutputs::kDigit, cell, 0);
  const Top sy = Ranked(outputs, IcrModelOutputs::kSymbol, cell, 0);
  const Top an = Ranked(outputs, IcrModelOutputs::kAlnum, cell, 0);
  const Top nu = Ranked(outputs, IcrModelOutputs::kNumeric, cell, 0);
  const Top k1 = Ranked(outputs, IcrModelOutputs::kKind, cell, 0);
  const Top k2 = Ranked(outputs, IcrModelOutputs::kKind, cell, 1);
  const int32_t F = full.code;
  const Proposal Pf{F, full.score, kIcrSourceFull}, Pl{lr.code, lr.score, kIcrSourceLetter},
      Pd{dg.code, dg.score, kIcrSourceDigit}, Ps{sy.code, sy.score, kIcrSourceSymbol},
      Pa{an.code, an.score, kIcrSourceAlnum}, Pn{nu.code, nu.score, kIcrSourceNumeric};
  Proposal agreeing[4], others[5];
  int32_t agreeCount = 0, otherCount = 0;
  // A model that reads the full model's character strengthens the confidence, another one becomes
  // a listed rival.
  auto agreeOr = [&](const Proposal& p, bool listOtherwise) {
    if (p.code == F) agreeing[agreeCount++] = p;
    else if (listOtherwise) others[otherCount++] = p;
  };
  bool consensus;
  if (full.classIndex < 0) {
    consensus = false;
  } else if (full.classIndex < 10) {
    // Needs two of three: the digit model, the numeric model and the kind 'D'. With a proposed 7,
    // a digit reading of 7 and kind 'D' are enough even if the numeric model reads 1. The
    // alphanumeric model adds to the confidence but has no say here.
    consensus = (dg.code == F && (nu.code == F || k1.code == 'D')) || (k1.code == 'D' && nu.code == F);
    agreeOr(Pd, true);
    if (an.code == F) agreeing[agreeCount++] = Pa;
    if (nu.code == F) {
      agreeing[agreeCount++] = Pn;
    } else if (k1.code == 'L' || (k1.code == 'D' && k2.code == 'L') || nu.code != sy.code) {
      // With signs of a letter, or with numeric and symbol models that differ, the letter reading
      // is listed ahead of the surer of symbol and alphanumeric.
      others[otherCount++] = Pl;
      others[otherCount++] = sy.score > an.score ? Ps : Pa;
    } else {
      others[otherCount++] = Ps;
      others[otherCount++] = Pl;
    }
  } else if (full.classIndex >= 10 && full.classIndex < 47) {
    // The same two-of-three rule for letters, with the letter model, the alphanumeric model and
    // the kind 'L'.
    consensus = (lr.code == F && (an.code == F || k1.code == 'L')) || (k1.code == 'L' && an.code == F);
    agreeOr(Pl, true);
    agreeOr(Pa, true);
    if (k1.code == 'D' || (k1.code == 'L' && k2.code == 'D') || sy.code != nu.code) {
      // The counterpart for a letter: with signs of a digit, the digit reading goes ahead of the
      // surer of symbol and numeric.
      others[otherCount++] = Pd;
      others[otherCount++] = sy.score > nu.score ? Ps : Pn;
    } else {
      others[otherCount++] = Ps;
      others[otherCount++] = Pd;
    }
  } else {
    // Symbols need two of the symbol model, the numeric model and the kind 'S'.
    consensus = (sy.code == F && (nu.code == F || k1.code == 'S')) || (k1.code == 'S' && nu.code == F);
    agreeOr(Ps, true);
    if (nu.code == F) agreeing[agreeCount++] = Pn;
    else others[otherCount++] = (k1.code == 'L' || (k1.code == 'S' && k2.code == 'L')) ? Pl : Pd;
    others[otherCount++] = Pa;
  }
  if (!consensus) {
    // 32 marks the cell as undecided, while the letter model's reading is kept as its one
    // alternative. The return leaves the kind at 0.
    candidate->code = 32;
    candidate->confidence = 100.0f * lr.score;
    Add(candidate, lr.code, candidate->confidence, kIcrSourceLetter);
    return;
  }
  Agreement(candidate, Pf, agreeing, agreeCount, others, otherCount);
  candidate->kind = k1.code;
  candidate->kindConfidence = k1.score;
  // Runs after Agreement, which puts the winner first in the list, so the code can be taken from
  // there.
  ThinL(candidate, segment);
}

}  // namespace vkocr
