// Marks that are pieces of the figures around them: the engine cut a glyph of
// a number apart and read a piece as punctuation ("word'705", "r1.3",
// "word]1", "word5()8" for "word705", "r13", "word11", "word508").
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "CharacterPostProcessing.h"
#include "OcrResultFilters.h"
#include "PostProcessText.h"

namespace vkocr {

using namespace post;

namespace {

// a and the b right after it are of one word: no end mark, no space.
bool InOneWord(const OcrCharacterRecord& a, const OcrCharacterRecord& b) {
  return !(a.Positions & kWordBreaks) && !b.LeadingSpaces;
}

// A mark no taller than the figure beside it, within a pixel of its top and
// of its base line: a real bracket reaches below the base line and over the
// figures.
bool WithinFigureBox(const OcrCharacterRecord& mark, const OcrCharacterRecord& figure) {
  return Height(figure) > 0 && std::abs(mark.Bounds.bottom - figure.Bounds.bottom) <= 1 &&
         mark.Bounds.top >= figure.Bounds.top - 1;
}

// A Z or z the engine offered as 7 (a 7 whose left serif was cut off).
bool SevenReadZ(const OcrCharacterRecord& c) {
  return (c.Code == L'Z' || c.Code == L'z') && (c.GuessCode1 == L'7' || c.GuessCode2 == L'7');
}

// What the mark at i is: 0 none, 1 a piece of the figure after it, 2 a
// figure itself (a 1 read "]", a 0 read "()": the pair at i, i + 1), 3 a
// piece of the Z after it, which the engine offered as 7 and is one (a 7
// with its serif cut off: "word'Z01").
int FigurePiece(const OcrCharacterRecord* c, uint32_t count, uint32_t i, uint32_t wordFirst) {
  if (i == 0 || i + 1 >= count || !InOneWord(c[i - 1], c[i]) || !InOneWord(c[i], c[i + 1])) return 0;
  const OcrCharacterRecord &p = c[i - 1], &d = c[i], &n = c[i + 1];
  const bool afterFigure = IsDigit(p.Code), afterLetter = IsLetter(p.Code);
  if (!afterFigure && !afterLetter) return 0;
  if (post::In(L"'\x2019\x2018`", d.Code)) {
    // A 7's left serif or a 1's flag tip, at the figure's top, touching the
    // figure after it: a third of its height at most (a prime or an
    // apostrophe is taller), half where it has no room of its own (over
    // the figure or starting inside the letter). After a letter it reaches
    // into the figure's box (starting no deeper than two pixels into the
    // letter's) or stands within two pixels of the letter's edge. A real
    // apostrophe keeps room of its own. A Z after it offered as 7, with
    // figures after it, is that 7.
    const bool offered = SevenReadZ(n) && i + 2 < count && InOneWord(n, c[i + 2]) && IsDigit(c[i + 2].Code);
    const bool over = d.Bounds.right > n.Bounds.left, inLetter = afterLetter && d.Bounds.left < p.Bounds.right;
    if (!(IsDigit(n.Code) || offered) || Height(n) <= 0 || (over || inLetter ? 2 : 3) * Height(d) > Height(n) ||
        std::abs(d.Bounds.top - n.Bounds.top) > Height(n) / 4 || d.Bounds.right < n.Bounds.left)
      return 0;
    const int kind = offered ? 3 : 1;
    if (afterFigure) return kind;
    const int32_t fromLetter = d.Bounds.left - p.Bounds.right;
    return fromLetter >= -2 && (over || fromLetter <= 2) ? kind : 0;
  }
  if (d.Code == L'.') {
    // A 3's or 5's lower terminal: a stop at the figure's foot inside its
    // box but for a pixel, a third of its height at most. A decimal point
    // stands at least partly before the figure, even where the box of an
    // italic figure or a 7's bar reaches over it; a 7 has no foot there.
    const bool inside = IsDigit(n.Code) && n.Code != L'7' && Width(d) > 0 && d.Bounds.left >= n.Bounds.left - 1 &&
                        d.Bounds.right <= n.Bounds.right && std::abs(d.Bounds.bottom - n.Bounds.bottom) <= 1 &&
                        3 * Height(d) <= Height(n);
    return inside ? 1 : 0;
  }
  if (!afterFigure && d.Code != L']') return 0;
  if (d.Code == L']') {
    // A serif 1 read as a closing bracket before a figure: no bracket opens
    // in the word, and it stands on the base line with the figures.
    if (!IsDigit(n.Code) || !WithinFigureBox(d, n)) return 0;
    for (uint32_t k = wordFirst; k < i; ++k)
      if (c[k].Code == L'[') return 0;
    return 2;
  }
  if (d.Code == L'(') {
    // A 0 cut into its two sides: "()" (or "(l") touching, inside a number.
    if (post::In(L")lI|", n.Code) && n.Bounds.left <= d.Bounds.right && WithinFigureBox(d, p) && WithinFigureBox(n, p) &&
        (i + 2 >= count || !InOneWord(n, c[i + 2]) || IsDigit(c[i + 2].Code)))
      return 2;
    // The left of a figure cut off, overlapping the figure after it; no
    // bracket closes in the word.
    if (!IsDigit(n.Code) || d.Bounds.right <= n.Bounds.left || !WithinFigureBox(d, p) || !WithinFigureBox(d, n)) return 0;
    for (uint32_t k = i + 1; k < count; ++k) {
      if (c[k].Code == L')') return 0;
      if (k + 1 < count && !InOneWord(c[k], c[k + 1])) break;
    }
    return 1;
  }
  return 0;
}

}  // namespace

void OcrCharacters_JoinIntoNext(OcrZoneCharactersRecord* list, uint32_t i) {
  OcrCharacterRecord *c = list->Characters, &d = c[i], &n = c[i + 1];
  n.LeadingSpaces = std::max(n.LeadingSpaces, d.LeadingSpaces);
  n.Bounds.left = std::min(n.Bounds.left, d.Bounds.left);
  n.Bounds.top = std::min(n.Bounds.top, d.Bounds.top);
  n.Bounds.bottom = std::max(n.Bounds.bottom, d.Bounds.bottom);
  OcrZoneCharacters_RemoveRange(list, static_cast<int32_t>(i), static_cast<int32_t>(i));
}

int32_t PagesHelper_JoinFigurePieces(OcrZoneCharactersRecord* list) {
  if (!list || !list->Characters) return 0;
  int32_t changed = 0;
  uint32_t wordFirst = 0;
  for (uint32_t i = 0; i < list->Count;) {
    OcrCharacterRecord* c = list->Characters;
    if (i > 0 && !InOneWord(c[i - 1], c[i])) wordFirst = i;
    const int kind = FigurePiece(c, list->Count, i, wordFirst);
    if (kind == 3) {
      // The 7 trades places with the letter.
      OcrCharacterRecord& n = c[i + 1];
      const bool first = n.GuessCode1 == L'7';
      int32_t& code = first ? n.GuessCode1 : n.GuessCode2;
      int32_t& confidence = first ? n.GuessConfidence1 : n.GuessConfidence2;
      std::swap(code, n.Code);
      std::swap(confidence, n.Confidence);
    }
    if (kind == 1 || kind == 3) {
      OcrCharacters_JoinIntoNext(list, i);
      ++changed;
      continue;  // the figure now stands at i
    }
    if (kind == 2 && c[i].Code == L']') {
      OcrCharacters_ReplaceCode(c, static_cast<int32_t>(i), L'1');
      ++changed;
    } else if (kind == 2) {
      // The pair is one 0: the ")" joins the "(" and the 0 keeps the end marks.
      OcrCharacterRecord &d = c[i], &n = c[i + 1];
      OcrCharacters_ReplaceCode(c, static_cast<int32_t>(i), L'0');
      d.Positions |= n.Positions;
      d.Bounds.right = std::max(d.Bounds.right, n.Bounds.right);
      d.Bounds.top = std::min(d.Bounds.top, n.Bounds.top);
      d.Bounds.bottom = std::max(d.Bounds.bottom, n.Bounds.bottom);
      OcrZoneCharacters_RemoveRange(list, static_cast<int32_t>(i + 1), static_cast<int32_t>(i + 1));
      ++changed;
    }
    ++i;
  }
  return changed;
}

}  // namespace vkocr
