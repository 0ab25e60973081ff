// Line records and their text pieces: storage, run measuring, line heights.
#include "DocxText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocxFlow.h"
#include "DocxFont.h"
#include "DocxMeasureCache.h"
#include "DocxSection.h"
#include "DocxTextLine.h"
#include "DocxTool.h"

namespace docx_text_detail {

// Blanks beside a picture give its line no text (LibreOffice keeps no descent
// below "picture space picture"); hidden text does.
bool LineHoldsText(const DocxTextLine* line) {
  for (const DocxTextPiece* p = line ? line->pieces : nullptr; p; p = p->next) {
    if (p->object) continue;
    if (p->mathNode) return true;
    for (int32_t i = 0; p->text && i < p->length; ++i)
      if (p->text[i] != ' ' && p->text[i] != '\t') return true;
  }
  return false;
}

// An inline drawing taller than the text's ascent raises the line by the
// difference; the line rule's extra stays the text's. Under an auto rule
// the font's line gap stands above the ascent (as LibreOffice lays lines
// out), so a drawing grows the line only past ascent and gap. A line of
// inline drawings and no text keeps no descent below them: under
// an auto rule the drawing takes the text's whole height (LibreOffice sets
// a paragraph of a picture alone as high as the picture and the rule's extra).
double ObjectRaise(const DocxParaProps* para, const DocxTextLine* line) {
  if (para->lineRule == kDocxExactLineRule) return 0;
  double top = line->ascent + (para->lineRule == 0 ? line->leading : 0);
  if (para->lineRule == 0 && line->objectHeight > top && !LineHoldsText(line)) top = line->fontHeight;
  return line->objectHeight > top ? line->objectHeight - top : 0;
}

// How far the drawing puts the baseline below the text's ascent.
double ObjectLift(const DocxParaProps* para, const DocxTextLine* line) {
  if (para->lineRule != 0) return ObjectRaise(para, line);
  return line->objectHeight > line->ascent ? line->objectHeight - line->ascent : 0;
}

double Px(const DocxDocument* d, double halfPoints) { return halfPoints * 0.5 / 72.0 * d->resolution; }

double SpaceBeforePx(const DocxDocument* d, const DocxParaProps* para) {
  return Px(d, para->spaceBefore + para->spaceBeforeRest / 10.0);
}

double SpaceAfterPx(const DocxDocument* d, const DocxParaProps* para) {
  return Px(d, para->spaceAfter + para->spaceAfterRest / 10.0);
}

DocxTextLine* NewLine(DocxParaLayout* layout, double avail) {
  if (layout->lineCount >= kMaxParagraphLines) return nullptr;
  auto* line = static_cast<DocxTextLine*>(V_LocalAllocInit(1, sizeof(DocxTextLine), VK_SRC));
  if (!line) return nullptr;
  line->availWidth = avail;
  line->lineNumber = layout->lineCount + 1;
  line->prevLine = layout->tail;
  if (layout->tail)
    layout->tail->nextLine = line;
  else
    layout->head = line;
  if (!layout->tail) layout->pageBreakInText = 0;
  layout->tail = line;
  ++layout->lineCount;
  return line;
}

// A paragraph of the body with a w:framePr is laid out in its frame; a drop
// cap's letter stays in the text's flow.
bool Framed(const DocxDocument* d, const DocxParaProps* para) {
  return para && para->frame.active && !para->frame.dropCap && d->partKind == 0 && !d->inTableCell &&
         !d->marginalMode && !d->nestedLayout;
}

double AvailableWidth(const DocxDocument* d, const DocxParaProps* para, bool firstLine) {
  // A frame of given width holds its lines; one of automatic width grows to
  // its widest line, up to the column's width.
  if (Framed(d, para) && !para->frame.widthAbsent && para->frame.width > 0) return para->frame.width;
  // A line of a paragraph run on into a column of another width takes that column's.
  const double area = DocxFlow_LineAreaWidth(d, d->para.lineCount + 1, d->para.areaWidth);
  double width = area - (para->indentLeft + para->indentRight);
  // The first line is narrower by as much as it starts further right.
  if (firstLine) width -= DocxText_FirstLineStart(para, 0);
  return width > 0 ? width : 0;
}


// The run's height face in place of the ASCII one in its font description.
void TakeHeightFace(const DocxDocument* d, const DocxRunProps* run, DrawFontDesc* desc) {
  char face[sizeof run->heightFace];
  const size_t length = strnlen(run->heightFace, sizeof face - 1);
  std::memcpy(face, run->heightFace, length);
  face[length] = 0;
  Docx_DescribeFace(d, face, desc);
}

// Line metrics are asked for finer than widths, as they are rounded to
// twips after (1/16 pixel is 0.6 twip at 150 dpi), while the engine's font
// stays below 65535 pixels.
constexpr double kLineMetricsScale = 256;

// A run's line height (returned), ascent and gap in pixels at the layout
// resolution, rounded to twips as LibreOffice keeps them.
static double RunLineMetrics(DocxDocument* d, DocxRunProps* run, double* ascentOut, double* gapOut) {
  DrawTextMetrics m;
  std::memset(&m, 0, sizeof m);
  DrawFontDesc desc;
  const int32_t pixelSize = run->pixelSize;
  const double fine = Px(d, run->size > 0 ? run->size : 20) * kLineMetricsScale;
  const double scale = fine > 0 && fine < 60000 ? kLineMetricsScale : kMetricsScale;
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution * scale, 0, 0);
  run->pixelSize = pixelSize;
  // Complex-script runs take their own face, which the height face does not replace.
  if (run->heightFace[0] && !run->complexScript && !run->rightToLeft) TakeHeightFace(d, run, &desc);
  DocxMeasure_Metrics(d, &desc, &m);
  double height = m.height > 0 ? m.height / scale : Px(d, run->size > 0 ? run->size : 20) * 1.15;
  double ascent = m.ascent > 0 ? m.ascent / scale : height * 0.8;
  double gap = m.ascent > 0 && m.descent > 0 ? height - ascent - m.descent / scale : 0;
  // In the whole twips LibreOffice keeps a line's metrics in: 10 pt
  // Liberation Serif lines 231 twips, not 229.96 (newsletter.docx's columns
  // drifted 3 px up a page).
  if (m.ascent > 0 && m.descent > 0 && gap >= 0) {
    double descent = m.descent / scale;
    DrawObjs_RoundLineMetrics(d->resolution, &ascent, &descent, &gap);
    height = ascent + descent + gap;
  }
  *ascentOut = ascent;
  *gapOut = gap;
  return height;
}

void RaiseHeight(DocxDocument* d, DocxTextLine* line, DocxRunProps* run) {
  double ascent = 0, gap = 0;
  const double height = RunLineMetrics(d, run, &ascent, &gap);
  // The line after a line break stands by the text laid on it, not by the
  // break's run (an empty one keeps the break's height).
  if (height > line->fontHeight || line->heightPending) {
    line->fontHeight = height;
    line->ascent = ascent;
    line->leading = gap > 0 ? gap : 0;
  }
  line->heightPending = 0;
  // LibreOffice keeps room for an emphasis mark, a quarter of the text's
  // height, above the text (below it for the under-dot); it draws no mark.
  if (run->emphasis != 0 && !run->vanish) {
    const double room = 0.25 * height;
    if (run->emphasis == 4 && height - ascent + room > line->lowered) line->lowered = height - ascent + room;
    if (run->emphasis != 4 && ascent + room > line->raised) line->raised = ascent + room;
  }
  // Text raised or lowered by w:position widens the line by what passes the
  // line's own ascent or descent (added when the line is finished).
  if (run->position != 0 && !run->vanish) {
    const double shift = std::floor(std::fabs(static_cast<double>(run->position / 2)) / 72.0 * d->resolution);
    if (run->position > 0 && ascent + shift > line->raised) line->raised = ascent + shift;
    if (run->position < 0 && height - ascent + shift > line->lowered) line->lowered = height - ascent + shift;
  }
  // A bordered run's box stands its space and width above and below the
  // text, and LibreOffice makes the line that much taller (a space of up to
  // 31 points and a width of up to 12, as the format allows).
  if (run->border.present && !run->vanish) {
    const double points = std::clamp(run->border.space, 0, 31) + std::clamp(run->border.size, 0, 96) / 8.0;
    const double edge = points / 72.0 * d->resolution;
    if (ascent + edge > line->raised) line->raised = ascent + edge;
    if (height - ascent + edge > line->lowered) line->lowered = height - ascent + edge;
  }
}

void SettleBreakLine(DocxDocument* d, DocxRunProps* run) {
  DocxTextLine* tail = d->para.tail;
  if (tail && tail->heightPending && run) RaiseHeight(d, tail, run);
}

// The raised and lowered extents join the line's height once, when the
// paragraph's lines are finished.
void ApplyShiftedExtents(DocxTextLine* line) {
  const double above = line->raised - line->ascent;
  const double below = line->lowered - (line->fontHeight - line->ascent);
  if (above > 0) {
    line->ascent += above;
    line->fontHeight += above;
  }
  if (below > 0) line->fontHeight += below;
  line->raised = line->lowered = 0;
}


constexpr int64_t kMaxScale = 600;  // w:w's largest percentage
constexpr double kMaxGridPoints = 1638;  // the largest w:sz, as a grid cell

void InitRunMeasure(DocxRunMeasure* m, DocxDocument* d, DocxRunProps* run) {
  m->document = d;
  m->excessReady = 0;  // drawing never asks for the excess
  const int32_t pixelSize = run->pixelSize;
  DocxDocument::MakeFontDesc(&m->desc, d, run, nullptr, run->vertAlign == 1 || run->vertAlign == 2 ? 1 : 0, 0,
                             d->resolution, 0, 0);
  run->pixelSize = pixelSize;
  m->smallCaps = run->smallCaps && !run->caps;
  m->small = m->desc;
  if (m->smallCaps) {
    const int32_t halfPoints = static_cast<int32_t>(m->desc.height * 144.0 / d->resolution + 0.5);
    const double height = (halfPoints - static_cast<int32_t>(0.2 * halfPoints)) * 0.5 / 72.0 * d->resolution;
    m->small.height = height > 0 ? height : m->desc.height;
    m->small.logHeight = -static_cast<int32_t>(m->small.height + 0.5);
  }
  m->spacing = run->spacing / 1440.0 * d->resolution;
  m->scale = run->scale > 0 && run->scale != 100 && run->scale <= kMaxScale ? run->scale / 100.0 : 1.0;
  const DocxSectionProps* section = d->currentSection;
  m->gridType = section && (section->gridType == 2 || section->gridType == 3) ? section->gridType : 0;
  m->gridEm = 0;
  if (m->gridType) {
    // The grid font follows the run being measured.
    DocxRunProps* const current = d->currentRun;
    d->currentRun = run;
    DocxDocument::MakeGridFontDesc(&m->grid, d, &m->desc);
    d->currentRun = current;
    // A hostile w:charSpace asks for cells of kilometres: no grid then.
    if (!(m->grid.height > 0) || m->grid.height > kMaxGridPoints / 72.0 * d->resolution) m->gridType = 0;
  }
  if (m->gridType) {
    DrawTextSize em{};
    DocxMeasure_Text(d, "\xE2\x80\x83", 3, &m->grid, &em);
    m->gridEm = em.width > 0 ? em.width : m->grid.height;
  }
  // LibreOffice kerns the letter pairs of a run whose w:kern is set, whatever
  // the size it names; small capitals among themselves at their own size
  // (each stretch of one size apart); grid cells are left unkerned.
  m->kerning = run->kerning != 0 && !m->gridType ? FontKerning_Find(d->measureEngine, &m->desc) : nullptr;
}

double KernSpan(const DocxRunMeasure* m, const char* text, int32_t length, const DrawFontDesc* desc) {
  double sum = 0;
  ForEachKernPair(m, text, length, desc, [&](int32_t, double px) { sum += px; });
  return sum;
}

double GridStretchWidth(const DocxRunMeasure* m, const char* text, int32_t n, bool eastAsian,
                        const DrawFontDesc* desc) {
  if (eastAsian) return m->gridEm * CharacterCount(text, n);
  DrawTextSize size{};
  DocxMeasure_Text(m->document, text, n, m->gridType == 2 ? &m->grid : desc, &size);
  return size.width > 0 ? size.width : 0;
}

bool IsLowerAscii(char c) { return c >= 'a' && c <= 'z'; }


int32_t CharacterCount(const char* text, int32_t length) {
  int32_t count = 0;
  for (int32_t i = 0; i < length; i += DocxUtf8CharLength(text + i, length - i)) ++count;
  return count;
}

double MeasureSpan(void* user, const char* text, int32_t length) {
  auto* m = static_cast<DocxRunMeasure*>(user);
  double width = 0;
  ForEachCapsStretch(m, text, length, [&](const char* piece, int32_t n, const DrawFontDesc* desc) -> int {
    if (m->gridType)
      return ForEachScriptStretch(piece, n, [&](const char* stretch, int32_t k, bool eastAsian) -> int {
        width += GridStretchWidth(m, stretch, k, eastAsian, desc);
        return VK_SUCCESS;
      });
    DrawTextSize size{};
    DocxMeasure_Text(m->document, piece, n, desc, &size);
    if (size.width > 0) width += size.width + KernSpan(m, piece, n, desc);
    return VK_SUCCESS;
  });
  width = width * m->scale + (m->spacing != 0 ? m->spacing * CharacterCount(text, length) : 0);
  return width > 0 ? width : 0;
}

// How much longer text is for line breaking than it measures: LibreOffice
// sums each character's advance in whole pixels of its reference grid when
// it fits words on a line (it draws them at their exact advances), so a
// word that fits by less than that goes down. None on a character grid.
double GridExcessSpan(void* user, const char* text, int32_t length) {
  auto* m = static_cast<DocxRunMeasure*>(user);
  DocxDocument* d = m->document;
  if (m->gridType || !(d->resolution > 0)) return 0;
  const double perPixel = kDocxReferenceGridDpi / d->resolution;
  if (!m->excessReady) {
    // What runs before of the same font and scale measured.
    DocxMeasure_LoadAsciiExcess(d, &m->desc, m->scale, perPixel, m->asciiKnown[0], m->asciiExcess[0]);
    if (m->smallCaps)
      DocxMeasure_LoadAsciiExcess(d, &m->small, m->scale, perPixel, m->asciiKnown[1], m->asciiExcess[1]);
    else
      std::memset(m->asciiKnown[1], 0, sizeof m->asciiKnown[1]);
    m->excessReady = 1;
    m->wideReady = 0;
  }
  // The breaking grid's excess of one character as it measures alone;
  // measured says whether the engine answered (a failure is not kept).
  const auto excessOf = [&](const char* one, int32_t step, const DrawFontDesc* desc, bool* measured = nullptr) {
    DrawTextSize size{};
    const int32_t status = DocxMeasure_Text(d, one, step, desc, &size);
    if (measured) *measured = status == 1;
    const double scaled = size.width > 0 ? size.width * m->scale : 0;
    return std::round(scaled * perPixel) / perPixel - scaled;
  };
  constexpr uint32_t kWideMask = kDocxRunMeasureWide - 1;
  double excess = 0;
  ForEachCapsStretch(m, text, length, [&](const char* piece, int32_t n, const DrawFontDesc* desc) -> int {
    const int32_t face = desc == &m->desc ? 0 : 1;
    for (int32_t i = 0; i < n;) {
      const auto c = static_cast<unsigned char>(piece[i]);
      if (c < 0x80) {
        if (!m->asciiKnown[face][c]) {
          bool measured = false;
          m->asciiExcess[face][c] = excessOf(piece + i, 1, desc, &measured);
          m->asciiKnown[face][c] = 1;
          if (measured) DocxMeasure_KeepAsciiExcess(d, desc, m->scale, perPixel, c, m->asciiExcess[face][c]);
        }
        excess += m->asciiExcess[face][c];
        ++i;
        continue;
      }
      const int32_t step = DocxUtf8CharLength(piece + i, n - i);
      if (face != 0 || step > 4) {
        excess += excessOf(piece + i, step, desc);
        i += step;
        continue;
      }
      // Keyed by the bytes themselves: equal keys measure equal.
      uint64_t key = static_cast<uint64_t>(step) << 32;
      for (int32_t k = 0; k < step; ++k)
        key |= static_cast<uint64_t>(static_cast<unsigned char>(piece[i + k])) << (8 * k);
      if (!m->wideReady) {
        std::memset(m->wideKey, 0, sizeof m->wideKey);
        m->wideCount = 0;
        m->wideReady = 1;
      }
      uint32_t slot = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & kWideMask;
      while (m->wideKey[slot] != 0 && m->wideKey[slot] != key) slot = (slot + 1) & kWideMask;
      double mine;
      if (m->wideKey[slot] == key) {
        mine = m->wideExcess[slot];
      } else {
        mine = excessOf(piece + i, step, desc);
        // Three quarters full: further characters are measured each time.
        if (m->wideCount < kDocxRunMeasureWide / 4 * 3) {
          m->wideKey[slot] = key;
          m->wideExcess[slot] = mine;
          ++m->wideCount;
        }
      }
      excess += mine;
      i += step;
    }
    return VK_SUCCESS;
  });
  return excess;
}

bool IsBreakByte(char c) { return c == ' ' || c == '-'; }

// Pieces after the line's last break move to a new line (a word split over
// runs goes down whole).
void MovePieces(DocxTextLine* from, DocxTextLine* to) {
  DocxTextPiece* first = from->breakAfter ? from->breakAfter->next : from->pieces;
  if (!first) return;
  const double shift = first->x;
  if (from->breakAfter) {
    from->breakAfter->next = nullptr;
    from->lastPiece = from->breakAfter;
  } else {
    from->pieces = from->lastPiece = nullptr;
  }
  from->usedWidth = shift;
  double excess = 0;
  for (DocxTextPiece* p = first; p; p = p->next) {
    p->x -= shift;
    to->lastPiece = p;
    to->usedWidth = p->x + p->width;
    excess += p->gridExcess;
  }
  from->gridExcess -= excess;
  to->gridExcess += excess;
  to->pieces = first;
}

void FreePiece(DocxTextPiece* piece) {
  V_LocalFree(piece->object, VK_SRC);
  if (piece->textsInline) return;  // its line's blocks hold it
  V_LocalFree(piece->text, VK_SRC);
  V_LocalFree(piece->link, VK_SRC);
  V_LocalFree(piece, VK_SRC);
}

constexpr size_t kLargestPieceBlock = 64 * 1024;

// Room for size bytes in the line's newest block, or in a new one.
void* CarvePiece(DocxTextLine* line, size_t size) {
  constexpr size_t kAlign = alignof(DocxTextPiece);
  static_assert(sizeof(DocxPieceBlock) % kAlign == 0, "pieces follow the block header aligned");
  size = (size + kAlign - 1) / kAlign * kAlign;
  DocxPieceBlock* block = line->pieceBlocks;
  if (!block || block->capacity - block->used < size) {
    const size_t grown = block ? std::min(block->capacity * 2, kLargestPieceBlock) : 0;
    const size_t capacity = grown > size ? grown : size;
    auto* made = static_cast<DocxPieceBlock*>(V_LocalAlloc(sizeof(DocxPieceBlock) + capacity, 1, VK_SRC));
    if (!made) return nullptr;
    made->next = block;
    made->used = 0;
    made->capacity = capacity;
    line->pieceBlocks = block = made;
  }
  void* room = reinterpret_cast<char*>(block + 1) + block->used;
  block->used += size;
  return room;
}

void FreePieceBlocks(DocxTextLine* line) {
  for (DocxPieceBlock* block = line->pieceBlocks; block;) {
    DocxPieceBlock* next = block->next;
    V_LocalFree(block, VK_SRC);
    block = next;
  }
  line->pieceBlocks = nullptr;
}

// A line, its piece blocks and its tabs (its pieces freed before).
void FreeLine(DocxTextLine* line) {
  FreePieceBlocks(line);
  V_LocalFree(line->tabs, VK_SRC);
  V_LocalFree(line, VK_SRC);
}

// The piece joins the line's end, starting where the line's text ends.
void AppendPiece(DocxTextLine* line, DocxTextPiece* piece) {
  piece->x = line->usedWidth;
  if (line->lastPiece)
    line->lastPiece->next = piece;
  else
    line->pieces = piece;
  line->lastPiece = piece;
  line->usedWidth += piece->width;
}

// A piece a word: the piece, its text and its link share one stretch of
// the line's blocks, and only the fields the run copy does not cover are
// cleared.
int AddPiece(DocxTextLine* line, DocxRunProps* run, const char* text, int32_t length, double width,
             const char* link) {
  const size_t linkSize = link ? std::strlen(link) + 1 : 0;
  const size_t size = sizeof(DocxTextPiece) + static_cast<size_t>(length) + 1 + linkSize;
  auto* piece = static_cast<DocxTextPiece*>(CarvePiece(line, size));
  if (!piece) return VK_ERR_NO_MEMORY;
  char* const base = reinterpret_cast<char*>(piece);
  char* const afterRun = reinterpret_cast<char*>(&piece->run + 1);
  std::memset(base, 0, static_cast<size_t>(reinterpret_cast<char*>(&piece->run) - base));
  std::memset(afterRun, 0, sizeof(DocxTextPiece) - static_cast<size_t>(afterRun - base));
  piece->textsInline = 1;
  piece->text = base + sizeof(DocxTextPiece);
  if (link) {
    piece->link = piece->text + length + 1;
    std::memcpy(piece->link, link, linkSize);
  }
  std::memcpy(piece->text, text, static_cast<size_t>(length));
  piece->text[length] = 0;
  piece->length = length;
  piece->width = width;
  std::memcpy(&piece->run, run, sizeof *run);
  AppendPiece(line, piece);
  if (IsBreakByte(text[length - 1])) MarkBreak(line, piece);
  return VK_SUCCESS;
}

DocxLineHeights HeightsOf(const DocxTextLine* line) {
  return {line->ascent, line->fontHeight, line->leading, line->raised, line->lowered};
}

void SetHeights(DocxTextLine* line, const DocxLineHeights& heights) {
  line->ascent = heights.ascent;
  line->fontHeight = heights.fontHeight;
  line->leading = heights.leading;
  line->raised = heights.raised;
  line->lowered = heights.lowered;
}

// The line may break after piece (null: before its first piece); it keeps
// the height it has now when what follows goes down.
void MarkBreak(DocxTextLine* line, DocxTextPiece* piece) {
  line->breakAfter = piece;
  line->breakHeights = HeightsOf(line);
}

}  // namespace docx_text_detail
