// Run drawing: line heights by rule, alignment, pieces, tab leaders and
// paragraph box borders.
#include "DocxText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "DocxBody.h"
#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxMath.h"
#include "DocxMeasureCache.h"
#include "DocxSection.h"
#include "DocxTextLine.h"
#include "DocxTool.h"
#include "DocxVmlRead.h"

namespace docx_text_detail {

// The section's document grid holds the body's lines (in table cells only
// under w:adjustLineHeightInTable); headers and footers stand off it, as
// LibreOffice lays them out, so a header does not grow to a grid row.
bool OnDocumentGrid(const DocxDocument* d) {
  return d->currentSection && d->partKind != 1 && d->partKind != 2 &&
         (!d->inTableCell || d->adjustLineHeightInTable);
}

// A height on the section's document grid, where the grid holds the line.
double GridHeight(const DocxDocument* d, const DocxParaProps* para, double height) {
  const DocxSectionProps* section = d->currentSection;
  if (!OnDocumentGrid(d)) return height;
  return DocxText_SnapToGrid(height, section->gridType, section->gridLinePitch, para->lineRule, d->resolution);
}

// The height under the line rule, then on the section's document grid.
double SpacedHeight(const DocxDocument* d, const DocxParaProps* para, double height) {
  return GridHeight(d, para, RuleHeight(d, para, height));
}

// Where the grid stands the line's text below the line's top (a line
// holding a drawing keeps its text on the drawing's baseline).
double GridLead(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  const DocxSectionProps* section = d->currentSection;
  if (!OnDocumentGrid(d) || line->objectHeight > 0) return 0;
  return DocxText_GridTextLead(line->fontHeight, line->lineHeight, section->gridType, section->gridLinePitch,
                               para->lineRule, d->resolution);
}

double RuleHeight(const DocxDocument* d, const DocxParaProps* para, double height) {
  const double twip = d->resolution / 1440.0;
  switch (para->lineRule) {
    case kDocxExactLineRule: return para->line > 0 ? para->line * twip : height;
    case kDocxAtLeastLineRule: {
      const double least = para->line > 0 ? para->line * twip : 0;
      return least > height ? least : height;
    }
    default: {
      const double factor = para->line > 0 && para->line < 240 * 100 ? para->line / 240.0 : 1.0;
      // Whole twips, as the reference layouts keep them: the font's height
      // rounded, then the multiple's product cut; otherwise a page of 40
      // lines loses its last line to a fraction of a pixel.
      const double single = std::round(height / twip);
      const double twips = std::floor(single * factor + 1e-6);
      return twips > 0 ? twips * twip : height * factor;
    }
  }
}

// The room the line's text is aligned in: up to an area that ended it.
double AlignWidth(const DocxTextLine* line) {
  return line->justifyWidth > 0 && line->justifyWidth < line->availWidth ? line->justifyWidth : line->availWidth;
}

// A right-to-left paragraph whose lines are set from the right: its
// pieces mirrored, as the bidirectional order puts them.
bool MirroredLine(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  return para->bidi && !d->para.framed && !line->wrapGap && !line->positional && line->tabCount == 0;
}

double StartX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  double x = LineLeftX(d, para, line);
  // Text on both sides of an area keeps its places, as does text placed
  // by an absolute tab.
  if (line->wrapGap || line->positional) return x;
  double visible = line->usedWidth;
  if (const DocxTextPiece* last = line->lastPiece) {
    const int32_t n = last->length - TrailingSpaces(last);
    if (n < last->length) {
      // Trailing spaces do not count for alignment: measure them off.
      DocxRunMeasure user;
      InitRunMeasure(&user, const_cast<DocxDocument*>(d), const_cast<DocxRunProps*>(&last->run));
      visible = last->x + (n > 0 ? MeasureSpan(&user, last->text, n) : 0);
    }
  }
  const double free = AlignWidth(line) - visible;
  if (free > 0) {
    // Start and end are the reading direction's; in a right-to-left
    // paragraph left and right are too, as Word and LibreOffice read them.
    // Only centre, right and end move a line from its start: a justified
    // right-to-left line keeps its spaces and stands at the right.
    const int32_t j = para->justification;
    const bool toRight = MirroredLine(d, para, line) ? j != 2 && j != 3 && j != 4 : j == 3 || j == 4;
    if (j == 2) x += static_cast<int64_t>(free * 0.5);
    if (toRight) x += free;
  }
  return x;
}

namespace {
// A space or ASCII punctuation: no direction of its own.
bool IsAsciiNeutralByte(unsigned char c) {
  return c >= 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
}
}  // namespace

// Whether a piece reads right to left: its run says so, or its text holds
// a Hebrew or Arabic letter.
bool RightToLeftPiece(const DocxTextPiece* p) {
  return p->run.rightToLeft || DocxHasRightToLeftText(p->text, p->length);
}

// Mirrored x (from the line's start) of each piece of a right-to-left line,
// in piece order: runs of left-to-right pieces keep their order inside, the
// rest is set from the right. span: the line's visible width. alone: per
// piece, whether it was placed as a group of its own (a piece inside a
// left-to-right group reads in the group's order).
void MirrorPieces(const DocxTextLine* line, double span, std::vector<double>* out, std::vector<bool>* alone) {
  out->clear();
  alone->clear();
  for (const DocxTextPiece* p = line->pieces; p; p = p->next) {
    out->push_back(p->x);
    alone->push_back(true);
  }
  size_t i = 0;
  for (const DocxTextPiece* p = line->pieces; p;) {
    // A run of left-to-right text pieces, or one piece of any other kind.
    const DocxTextPiece* first = p;
    size_t count = 1;
    const bool ltr = p->text && !p->object && !p->mathNode && !RightToLeftPiece(p);
    while (ltr && p->next && p->next->text && !p->next->object && !p->next->mathNode && !RightToLeftPiece(p->next)) {
      p = p->next;
      ++count;
    }
    // The line's trailing spaces end its last run but take no room: the
    // visible text ends at the line's right. A right-to-left piece is drawn
    // with its spaces at its left, so they stand past the line's left end.
    const double start = first->x, end = ltr ? std::min(p->x + p->width, span) : p->x + p->width;
    size_t k = i;
    for (const DocxTextPiece* q = first; k < i + count; q = q->next, ++k) {
      (*out)[k] = span - end + (q->x - start);
      (*alone)[k] = count == 1;
    }
    i += count;
    p = p->next;
  }
}

namespace {

// Whether the UTF-8 character at text[at] (n bytes) is East Asian.
bool EastAsianAt(const char* text, int32_t at, int32_t n) { return DocxHasEastAsianText(text + at, n) != 0; }

// The East Asian characters of a piece that a justified line widens as it
// widens a space, as LibreOffice does: all but the line's last character.
int32_t SpreadCharacters(const DocxTextPiece* p, bool lastPiece) {
  if (!p->text || p->object || p->mathNode || p->run.vanish || p->length <= 0) return 0;
  const int32_t end = p->length - (lastPiece ? TrailingSpaces(p) : 0);
  int32_t count = 0;
  bool lastEastAsian = false;
  for (int32_t at = 0; at < end;) {
    const int32_t n = std::max<int32_t>(1, DocxUtf8CharLength(p->text + at, end - at));
    lastEastAsian = EastAsianAt(p->text, at, n);
    count += lastEastAsian;
    at += n;
  }
  return lastPiece && lastEastAsian ? count - 1 : count;
}

}  // namespace

// The width each piece's spaces gain on a justified line, asked of the
// line's pieces in order: none before the first justified piece, none to
// the last piece nor to hidden text. Computed as the pieces are met, so a
// drawn line allocates nothing for it.
class JustifiedGrowth {
 public:
  JustifiedGrowth(const DocxTextLine* line, double perSpace)
      : line_(line), perSpace_(perSpace), widen_(line->firstJustified == nullptr) {}
  double Next(const DocxTextPiece* p) {
    const bool last = p == line_->lastPiece;
    // A line that gains nothing need not count its pieces' characters.
    spread_ = widen_ && perSpace_ > 0 && !p->run.vanish ? SpreadCharacters(p, last) : 0;
    const double grow = widen_ && !p->run.vanish ? perSpace_ * ((last ? 0 : TrailingSpaces(p)) + spread_) : 0;
    if (p == line_->firstJustified) widen_ = true;
    return grow;
  }
  // The widened characters of the piece Next was last asked about (0 when
  // it gained nothing).
  int32_t Spread() const { return spread_; }

 private:
  const DocxTextLine* line_;
  double perSpace_;
  bool widen_;
  int32_t spread_ = 0;
};

// A left-to-right line: each run of right-to-left words reads from the
// right, so its words take mirrored places within the room they fill (the
// spaces after the run's last word stay at its right). out stays empty when
// the line holds no run of two such pieces or more. perSpace: what each
// space gains on a justified line (JustifiedGrowth); the places are mirrored
// within the widened room. spaces tells where each piece's trailing spaces
// stand: kSpacesLeft for the pieces of a run but its last (at their left,
// between them and the word read after them), kSpacesAfterRun for its last
// (at the run's right end, before the text after it).
enum : uint8_t { kSpacesKept = 0, kSpacesLeft = 1, kSpacesAfterRun = 2 };
void ReverseRightToLeftRuns(const DocxTextLine* line, double perSpace, std::vector<double>* out,
                            std::vector<uint8_t>* spaces) {
  const auto rightToLeft = [](const DocxTextPiece* p) {
    return p->text && !p->object && !p->mathNode && DocxHasRightToLeftText(p->text, p->length);
  };
  // Neutrals and digits between two right-to-left pieces read with them.
  const auto weak = [](const DocxTextPiece* p) {
    if (!p->text || p->object || p->mathNode || p->length < 1) return false;
    for (int32_t k = 0; k < p->length; ++k) {
      const unsigned char c = static_cast<unsigned char>(p->text[k]);
      if (!(c >= '0' && c <= '9') && !IsAsciiNeutralByte(c)) return false;
    }
    return true;
  };
  const auto joins = [&](const DocxTextPiece* q) {
    while (q && weak(q)) q = q->next;
    return q && rightToLeft(q);
  };
  // Widening before a piece shifts it: the growth of the pieces before it,
  // summed once the line is known to hold a run.
  std::vector<double> before;
  const auto shift = [&before](size_t k) { return before[std::min(k, before.size() - 1)]; };
  out->clear();
  spaces->clear();
  size_t i = 0;
  for (const DocxTextPiece* p = line->pieces; p;) {
    if (!rightToLeft(p)) {
      p = p->next;
      ++i;
      continue;
    }
    const DocxTextPiece* first = p;
    const size_t from = i;
    while (p->next && (rightToLeft(p->next) || (weak(p->next) && joins(p->next)))) {
      p = p->next;
      ++i;
    }
    if (i > from) {
      // The first run found: every other piece keeps its place.
      if (out->empty()) {
        JustifiedGrowth growth(line, perSpace);
        before.push_back(0.0);
        for (const DocxTextPiece* q = line->pieces; q; q = q->next) {
          out->push_back(q->x);
          before.push_back(before.back() + growth.Next(q));
        }
        spaces->resize(out->size(), kSpacesKept);
      }
      // A place is mirrored as drawn, then the shift it will still get is
      // taken off.
      const double start = first->x + shift(from), end = p->x + shift(i) + p->width - p->trailingWidth;
      size_t k = from;
      for (const DocxTextPiece* q = first; k <= i; q = q->next, ++k) {
        (*out)[k] = start + end - (q->x + shift(k) + q->width - q->trailingWidth) - shift(k);
        (*spaces)[k] = k < i ? kSpacesLeft : kSpacesAfterRun;
      }
    }
    // The piece after the run, if any, was tested and is not right to left.
    p = p->next;
    ++i;
    if (p) {
      p = p->next;
      ++i;
    }
  }
}

// Spaces and punctuation only (a lone bracket too): no letter or digit
// gives the text a direction of its own.
bool NeutralText(const DocxTextPiece* p) {
  if (!p->text || p->length < 1) return false;
  for (int32_t i = 0; i < p->length; ++i)
    if (!IsAsciiNeutralByte(static_cast<unsigned char>(p->text[i]))) return false;
  return true;
}

// On a right-to-left line such text reads from its right end (", " after a
// Hebrew word stands as " ," to its left); the shaper would set it left to
// right, having no letter to take the direction from. Brackets turn round.
std::string ReversedNeutral(const DocxTextPiece* p) {
  std::string out(p->text, static_cast<size_t>(p->length));
  std::reverse(out.begin(), out.end());
  for (char& c : out) {
    const char* pair = std::strchr("()[]{}<>", c);
    if (pair) c = ")(][}{><"[pair - "()[]{}<>"];
  }
  return out;
}

// The piece without its trailing spaces (spaces of them).
DocxTextPiece WithoutTrailingSpaces(const DocxTextPiece* p, int32_t spaces) {
  DocxTextPiece bare = *p;
  bare.length -= spaces;
  bare.width -= p->trailingWidth;
  bare.trailingWidth = 0;
  return bare;
}

constexpr uint32_t kFormFieldShade = 0xFFD3D3D3u;

int FillRect(DocxDocument* d, uint32_t colour, double x, double y, double width, double height) {
  if (!(width > 0) || !(height > 0)) return VK_SUCCESS;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(d->pageEngine, colour, 0, 0, &brush);
  if (!brush) return VK_ERR_NO_MEMORY;
  const int status = d->pageEngine->DrawRectangle(nullptr, brush, x, y, width, height);
  d->pageEngine->DisposeObject(brush);
  return status;
}

// The fill behind a run's text: its highlight, else its shading.
bool RunFill(const DocxRunProps* run, uint32_t* colour) {
  if (run->highlight != 0) {
    *colour = DocxHighlightColor(static_cast<uint32_t>(run->highlight));
    return true;
  }
  if (run->shadingSet && !run->shadingAuto) {
    *colour = run->shadingFill | 0xFF000000u;
    return true;
  }
  return false;
}

// Which sides of a piece's w:bdr box give way to the pieces beside it:
// words of bordered text in a row share one box, as LibreOffice draws it.
struct BorderJoins {
  bool left = false, right = false;
};

bool SameRunBorder(const DocxTextPiece* a, const DocxTextPiece* b) {
  if (!a || !b || a->object || b->object || a->mathNode || b->mathNode || a->run.vanish || b->run.vanish) return false;
  const DocxRunBorder &x = a->run.border, &y = b->run.border;
  return x.present && y.present && x.colour == y.colour && x.style == y.style && x.size == y.size &&
         x.space == y.space;
}

// w:bdr around a piece, the corners moved by the border's space.
int DrawRunBorder(DocxDocument* d, const DocxRunBorder& border, double x, double y, double width, double height,
                  BorderJoins joins = {}) {
  DocxBorderSide side;
  std::memset(&side, 0, sizeof side);
  side.present = 1;
  side.colour = border.colour;
  side.style = border.style;
  side.size = border.size;
  side.space = border.space;
  const double s = std::floor(static_cast<double>(border.space) * static_cast<int32_t>(d->resolution) / 72.0 + 0.5);
  const double left = x + s, top = y + s, right = x + width + 2 * s, bottom = y + height + 2 * s;
  int status = VK_SUCCESS;
  if (width > 0) {
    status = Docx_DrawBorderLine(d->pageEngine, &side, d, 0, left, top, right, top);
    if (status == VK_SUCCESS) status = Docx_DrawBorderLine(d->pageEngine, &side, d, 2, left, bottom, right, bottom);
  }
  if (status == VK_SUCCESS && height > 0 && !joins.left)
    status = Docx_DrawBorderLine(d->pageEngine, &side, d, 1, left, top, left, bottom);
  if (status == VK_SUCCESS && height > 0 && !joins.right)
    status = Docx_DrawBorderLine(d->pageEngine, &side, d, 3, right, top, right, bottom);
  return status;
}

int32_t TrailingSpaces(const DocxTextPiece* p) {
  int32_t n = 0;
  while (n < p->length && p->text[p->length - 1 - n] == ' ') ++n;
  return n;
}


// A word at the point: an engine of our own keeps the last font, format and
// brush for the next word (a host's engine sees every call as before).
int DrawWord(DocxDocument* d, const char* text, int32_t n, const DrawFontDesc* desc, uint32_t colour, int32_t option,
             double x, double y) {
  if (!d->ownsPageEngine)
    return DrawObjs_DrawText(d->pageEngine, text, n, desc, colour, option, x, y, 0, 0, 0, 0, nullptr);
  if (!d->keptText) {
    d->keptText = static_cast<DrawKeptText*>(V_LocalAllocInit(1, sizeof(DrawKeptText), VK_SRC));
    if (!d->keptText) return VK_ERR_NO_MEMORY;
  }
  return DrawObjs_DrawTextKept(d->keptText, d->pageEngine, text, n, desc, colour, option, x, y);
}

// A kerned word drawn in parts between the pairs its face moves, each part
// where the pairs before it put it (as MeasureSpan measured the word). A
// host's engine gets the word whole, so that its text stays words, and so
// does right-to-left text, which the engine orders itself.
int DrawKernedWord(DocxDocument* d, const DocxRunMeasure& m, const char* text, int32_t n, const DrawFontDesc* desc,
                   uint32_t colour, int32_t option, double x, double y) {
  if (!d->ownsPageEngine || DocxHasRightToLeftText(text, n)) return DrawWord(d, text, n, desc, colour, option, x, y);
  int status = 1;
  int32_t start = 0;
  ForEachKernPair(&m, text, n, desc, [&](int32_t at, double px) {
    if (status != 1) return;
    status = DrawWord(d, text + start, at - start, desc, colour, 0, x, y);
    DrawTextSize size{};
    DocxMeasure_Text(d, text + start, at - start, desc, &size);
    x += (size.width > 0 ? size.width : 0) + px;
    start = at;
  });
  return status == 1 ? DrawWord(d, text + start, n - start, desc, colour, option, x, y) : status;
}

// Text on the section's character grid: East Asian characters one by one,
// each advancing one em space of the grid font; other stretches whole, as
// wide as they measure on the grid (MeasureSpan's widths).
int DrawOnGrid(DocxDocument* d, const DocxRunMeasure& m, const char* text, int32_t n, const DrawFontDesc* desc,
               uint32_t colour, int32_t option, double* x, double y) {
  return ForEachScriptStretch(text, n, [&](const char* stretch, int32_t k, bool eastAsian) -> int {
    int status = VK_SUCCESS;
    if (!eastAsian) {
      status = DrawWord(d, stretch, k, desc, colour, option, *x, y);
      *x += GridStretchWidth(&m, stretch, k, false, desc) + m.spacing / m.scale * CharacterCount(stretch, k);
      return status == 1 ? VK_SUCCESS : status;
    }
    for (int32_t i = 0; i < k && status == VK_SUCCESS;) {
      const int32_t step = DocxUtf8CharLength(stretch + i, k - i);
      status = DrawWord(d, stretch + i, step, desc, colour, option, *x, y);
      if (status == 1) status = VK_SUCCESS;
      *x += m.gridEm + m.spacing / m.scale;
      i += step;
    }
    return status;
  });
}

// Draws the stretches of one piece from x with the top of the tallest font
// at baseline - ascent; spacing per character, small capitals per stretch.
// metrics: those of m.desc (the document's cached ones when they match).
// spacesRight: the piece's line reads left to right, so the spaces after a
// right-to-left word stand at its right.
int DrawStretches(DocxDocument* d, const DocxRunMeasure& m, const DocxTextPiece* p, double x, double baseline,
                  uint32_t colour, const char* link, double linkHeight, const DrawTextMetrics& metrics,
                  bool spacesRight) {
  int status = VK_SUCCESS;
  const bool effect = p->run.outline || p->run.emboss || p->run.imprint;
  const int32_t relief = p->run.outline ? kDrawTextOutline : p->run.emboss ? kDrawTextEmboss : kDrawTextImprint;
  ForEachCapsStretch(&m, p->text, p->length, [&](const char* text, int32_t n, const DrawFontDesc* desc) {
    DrawTextMetrics tm = metrics;
    if (desc != &m.desc) {
      std::memset(&tm, 0, sizeof tm);
      DocxMeasure_Metrics(d, desc, &tm);
    }
    const double y = baseline - (tm.ascent > 0 ? tm.ascent : desc->height * 0.8);
    DrawTextSize size{};
    DocxMeasure_Text(d, text, n, desc, &size);
    // Trailing spaces are measured (option 4) so that a fill or a link box
    // covers them.
    const int32_t option = n > 0 && text[n - 1] == ' ' ? 4 : 0;
    if (effect && DrawObjs_DrawTextEffect(d->pageEngine, relief, text, n, desc, colour, x, y, &status)) {
      x += size.width;
    } else if (m.gridType && !link) {
      status = DrawOnGrid(d, m, text, n, desc, colour, option, &x, y);
    } else if (m.spacing != 0) {
      status = DrawObjs_DrawTextCharSpaced(d->pageEngine, text, n, desc, option, colour, x, y, m.spacing / m.scale);
      x += size.width + m.spacing / m.scale * CharacterCount(text, n);
    } else if (link) {
      status = DrawObjs_DrawText(d->pageEngine, text, n, desc, colour, option, x, y, size.width * 2 + desc->height,
                                 linkHeight, 0, 0, link);
      x += size.width;
    } else {
      // The engine's bidirectional order would set those spaces at the
      // word's left: they keep their room but are not drawn.
      int32_t shown = n;
      if (spacesRight && !desc->underline && !desc->strikeout && DocxHasRightToLeftText(text, n))
        while (shown > 0 && text[shown - 1] == ' ') --shown;
      if (shown > 0 && m.kerning)
        status = DrawKernedWord(d, m, text, shown, desc, colour, shown < n ? 0 : option, x, y);
      else if (shown > 0)
        status = DrawWord(d, text, shown, desc, colour, shown < n ? 0 : option, x, y);
      x += size.width + KernSpan(&m, text, n, desc);
    }
    if (status == 1) status = VK_SUCCESS;
    return status;
  });
  return status;
}

// The room a justified line adds after a piece's spaces: the piece's
// underline and strike-out run on across it, as over a text drawn with its
// spaces widened. A space stretched to the room puts them where the font
// puts its own.
int DrawDecorationAcross(DocxDocument* d, const DrawFontDesc& desc, const DrawTextMetrics& metrics, double x,
                         double width, double baseline, uint32_t colour) {
  DrawTextSize space{};
  DocxMeasure_Text(d, " ", 1, &desc, &space);
  if (!(space.width > 0) || !(width > 0)) return VK_SUCCESS;
  vkdrw::Matrix saved;
  d->pageEngine->GetTransform(&saved);
  d->pageEngine->Slot9(x, 0);
  d->pageEngine->Slot10(width / space.width, 1);
  const double y = baseline - (metrics.ascent > 0 ? metrics.ascent : desc.height * 0.8);
  const int status = DrawWord(d, " ", 1, &desc, colour, 4, 0, y);
  d->pageEngine->SetTransform(&saved);
  return status == 1 ? VK_SUCCESS : status;
}

// w:u "double": the font draws the upper line; the lower one stands below
// it by about a ninth of the font's size, as LibreOffice sets the pair (at
// 11 pt its lines' tops 0.05 and 0.16 of the size under the baseline).
constexpr int32_t kDoubleUnderline = 2;
constexpr double kDoubleUnderlineGap = 0.115;

int DrawSecondUnderline(DocxDocument* d, const DrawFontDesc& desc, const DrawTextMetrics& metrics, double x,
                        double width, double baseline, uint32_t colour) {
  DrawFontDesc line = desc;
  line.strikeout = 0;
  return DrawDecorationAcross(d, line, metrics, x, width, baseline + kDoubleUnderlineGap * desc.height, colour);
}

// One piece at x: fill, border, the text raised, lowered, scaled or spaced.
int DrawPieceJoined(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, const DocxTextPiece* p,
                    double x, double width, double top, double baseline, BorderJoins joins) {
  DocxRunProps* run = const_cast<DocxRunProps*>(&p->run);
  uint32_t fill = 0;
  bool filled = RunFill(run, &fill);
  if (!filled && p->formShade) fill = kFormFieldShade, filled = true;
  int status = VK_SUCCESS;
  if (filled) status = FillRect(d, fill, x, top, width, line->lineHeight);
  if (status == VK_SUCCESS && run->border.present)
    status = DrawRunBorder(d, run->border, x, top, width, line->lineHeight, joins);
  if (status != VK_SUCCESS) return status;
  DocxRunMeasure m;
  InitRunMeasure(&m, d, run);
  DrawTextMetrics full;
  std::memset(&full, 0, sizeof full);
  d->GetFontMetrics(run, 0, &full);
  double shift = 0;  // positive lowers
  DrawTextMetrics drawn = full;
  if (run->vertAlign == 1 || run->vertAlign == 2) {
    std::memset(&drawn, 0, sizeof drawn);
    DocxMeasure_Metrics(d, &m.desc, &drawn);
  }
  if (run->position != 0) {
    shift = -(run->position * 0.5 / 72.0) * d->resolution;
  } else if (run->vertAlign == 1 || run->vertAlign == 2) {
    const DrawTextMetrics& reduced = drawn;
    const double height = full.height > 0 ? full.height : m.desc.height * 1.5;
    shift = run->vertAlign == 1 ? -static_cast<int32_t>(0.35 * height - reduced.typoDescent)
                                : static_cast<int32_t>(0.35 * height);
  }
  uint32_t colour = run->colour | 0xFF000000u;
  if (run->colourAuto) {
    uint32_t background = 0;
    bool known = filled;
    if (filled) background = fill;
    else if (para->shadingSet && !para->shadingAuto) background = para->shadingFill, known = true;
    colour = known ? DocxText_AutoTextColour(background) : 0xFF000000u;
  }
  const char* link = p->link;
  const double linkHeight = line->lineHeight * 2;
  double drawX = x;
  vkdrw::Matrix saved;
  const bool scaled = m.scale != 1.0;
  if (scaled) {
    // Scaled about the piece's start: it starts where it would unscaled.
    d->pageEngine->GetTransform(&saved);
    d->pageEngine->Slot9(x, 0);
    d->pageEngine->Slot10(m.scale, 1);
    drawX = 0;
  }
  const double at = baseline + shift;
  const bool ltr = !MirroredLine(d, para, line);
  if (run->shadow) {
    const double offset = DrawObjs_TextShadowOffset(run->pixelSize);
    status = DrawStretches(d, m, p, drawX + offset / m.scale, at + offset, 0xFFC0C0C0u, nullptr, 0, drawn, ltr);
  }
  if (status == VK_SUCCESS) status = DrawStretches(d, m, p, drawX, at, colour, link, linkHeight, drawn, ltr);
  if (scaled) d->pageEngine->SetTransform(&saved);
  const double widened = width - p->width;
  const bool across = widened > 0 && p->text && p->length > 0 && p->text[p->length - 1] == ' ';
  if (status == VK_SUCCESS && across && (m.desc.underline || m.desc.strikeout))
    status = DrawDecorationAcross(d, m.desc, drawn, x + p->width, widened, at, colour);
  if (status == VK_SUCCESS && m.desc.underline && run->underline == kDoubleUnderline)
    status = DrawSecondUnderline(d, m.desc, drawn, x, across ? width : p->width, at, colour);
  return status;
}

int DrawPiece(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, const DocxTextPiece* p, double x,
              double width, double top, double baseline) {
  return DrawPieceJoined(d, para, line, p, x, width, top, baseline, {});
}

void RecordTabRun(DocxLineTab* tab, const DocxRunProps* run) {
  tab->filled = run && RunFill(run, &tab->fill) ? 1 : 0;
  tab->underline = run && !run->vanish ? run->underline : 0;
  tab->colour = run && !run->colourAuto ? run->colour | 0xFF000000u : 0xFF000000u;
}

// The gap of a tab up to its text: filled with the tab run's highlight or
// shading; without a leader, an underlined tab draws its line across it.
int DrawTabGap(DocxDocument* d, const DocxTextLine* line, const DocxLineTab& tab, double x0, double top,
               double baseline) {
  const double width = tab.textStart - tab.start;
  if (!(width > 0)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  if (tab.filled) status = FillRect(d, tab.fill, x0 + tab.start, top, width, line->lineHeight);
  if (status != VK_SUCCESS || tab.leader != 0 || tab.underline == 0) return status;
  const double natural = line->fontHeight;
  const double thickness = 0.13106 * natural;
  const double descent = natural - line->ascent - line->leading;
  const double y = baseline + (descent > 0 ? descent : 0) - thickness;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(d->pageEngine, tab.colour, 0, &pen, nullptr, thickness / 2);
  if (!pen) return VK_ERR_NO_MEMORY;
  status = d->pageEngine->DrawLine(pen, x0 + tab.start, y, x0 + tab.textStart, y);
  d->pageEngine->DisposeObject(pen);
  return status == 1 ? VK_SUCCESS : status;
}

// The leader of a tab from its start to the start of its text, in the font
// of the text after it (else before it).
int DrawTabLeader(DocxDocument* d, const DocxTextLine* line, const DocxLineTab& tab, double x0, double baseline) {
  static const char* const kLeaders[] = {nullptr, ".", "-", "_", "_", "\xC2\xB7"};
  if (tab.leader <= 0 || tab.leader > 5) return VK_SUCCESS;
  const DocxTextPiece* piece = tab.before ? tab.before->next : line->pieces;
  if (!piece) piece = tab.before;
  if (!piece) return VK_SUCCESS;
  DocxRunProps* run = const_cast<DocxRunProps*>(&piece->run);
  DrawFontDesc desc;
  const int32_t pixelSize = run->pixelSize;
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution, 0, 0);
  run->pixelSize = pixelSize;
  desc.underline = desc.strikeout = 0;
  const char* character = kLeaders[tab.leader];
  const int32_t length = static_cast<int32_t>(std::strlen(character));
  DrawTextSize size{};
  DrawObjs_MeasureText(d->measureEngine, character, length, &desc, &size);
  const int32_t count = DocxText_LeaderCount(tab.textStart - tab.start, size.width);
  if (count <= 0) return VK_SUCCESS;
  char* text = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(count) * length, 1, VK_SRC));
  if (!text) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) std::memcpy(text + static_cast<size_t>(i) * length, character, length);
  DrawTextMetrics m;
  std::memset(&m, 0, sizeof m);
  d->GetFontMetrics(run, 0, &m);
  // Starts where the tab starts: the room short of a whole character stays
  // before the text.
  const double x = x0 + tab.start;
  int status = DrawObjs_DrawText(d->pageEngine, text, count * length, &desc, 0xFF000000u, 0, x,
                                 baseline - (m.ascent > 0 ? m.ascent : desc.height * 0.8), 0, 0, 0, 0, nullptr);
  V_LocalFree(text, VK_SRC);
  if (status == 1) status = VK_SUCCESS;
  return status == VK_SUCCESS ? DocxCallStatusCallback(d->status) : status;
}

// A piece of a justified line holding East Asian text, drawn a character
// at a time: each East Asian character but the line's last, and each
// trailing space of a piece before the last, takes perSpace after it.
int DrawSpreadPiece(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, const DocxTextPiece* p,
                    double x, double perSpace, bool lastPiece, double top, double baseline) {
  DocxRunProps* run = const_cast<DocxRunProps*>(&p->run);
  DrawFontDesc desc;
  const int32_t pixelSize = run->pixelSize;
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution, 0, 0);
  run->pixelSize = pixelSize;
  const int32_t trailing = TrailingSpaces(p), visibleEnd = p->length - trailing;
  // The last visible character, which takes nothing on the line's last piece.
  int32_t lastAt = -1;
  for (int32_t at = 0; at < visibleEnd;) {
    lastAt = at;
    at += std::max<int32_t>(1, DocxUtf8CharLength(p->text + at, visibleEnd - at));
  }
  for (int32_t at = 0; at < p->length;) {
    const int32_t n = std::max<int32_t>(1, DocxUtf8CharLength(p->text + at, p->length - at));
    DrawTextSize size{};
    DrawObjs_MeasureText(d->measureEngine, p->text + at, n, &desc, &size);
    const double advance = size.width + run->spacing / 20.0 / 72.0 * d->resolution;
    const bool space = at >= visibleEnd;
    const bool widens = space ? !lastPiece : EastAsianAt(p->text, at, n) && !(lastPiece && at == lastAt);
    DocxTextPiece one = *p;
    one.text = p->text + at;
    one.length = n;
    one.width = advance;
    one.trailingWidth = space ? advance : 0;
    const double width = advance + (widens ? perSpace : 0);
    const int status = DrawPiece(d, para, line, &one, x, width, top, baseline);
    if (status != VK_SUCCESS) return status;
    x += width;
    at += n;
  }
  return VK_SUCCESS;
}

// An inline drawing standing on its line with its foot at y. A picture cut
// to an exact line (one taller than the line) shows nothing above the
// line's top: on the baseline its top part stands higher, and is cut away
// as LibreOffice clips it. A lower picture stays whole, above the line's
// top too, as there.
int DrawLineObject(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line,
                   const DocxDrawingObject* object, double x, double foot, double top) {
  const bool picture = !object->isShape && !object->isChart && !object->formCheckBox;
  const bool fills = object->height >= line->lineHeight - 1e-6;
  if (para->lineRule != kDocxExactLineRule || !picture || !fills || foot - object->height >= top)
    return DocxDrawing_DrawInline(d, object, x, foot);
  if (foot <= top) return VK_SUCCESS;  // all of it above the line's top
  DocxDrawingObject cut = *object;
  DocxDrawing_CutToExactLine(&cut, foot - top);
  return DocxDrawing_DrawInline(d, &cut, x, foot);
}

int DrawLine(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, double top) {
  const double x0 = StartX(d, para, line);
  // Extra height of a proportional line rule goes below the text; exact and
  // at-least heights put their difference above it.
  const double extra = line->lineHeight - line->fontHeight;
  const double raise = ObjectRaise(para, line);
  double lead = para->lineRule != 0 && extra - raise > 0 ? extra - raise : 0;
  // An exact line shorter than its text cuts it at the top: the baseline
  // stays the descent above the line's foot, lowered by the share of the
  // descent the line lacks, in whole pixels (LibreOffice: its foot alone).
  // A taller one stands its baseline (and the drawings on it) four fifths
  // of the line below its top, as LibreOffice sets exact lines.
  if (para->lineRule == kDocxExactLineRule && extra < 0 && line->fontHeight > line->ascent && line->ascent > 0) {
    const double descent = line->fontHeight - line->ascent;
    lead = extra + std::ceil(descent * -extra / line->fontHeight - 1e-9);
  } else if (para->lineRule == kDocxExactLineRule && extra > 0) {
    lead = line->lineHeight * 0.8 - line->ascent;
  }
  const double baseline = top + lead + line->ascent + ObjectLift(para, line) + GridLead(d, para, line);
  // Justified lines widen their spaces, all but those ending the line, to
  // fill the line; not the paragraph's last line nor one ending at a w:br.
  // A hidden run's spaces take no room on the page, so none of the widening.
  double perSpace = 0;
  if (para->justification == kJustifyBoth && line->nextLine && !line->manualBreak && line->lastPiece &&
      !line->wrapGap) {
    int32_t spaces = 0;
    for (const DocxTextPiece* p = line->firstJustified ? line->firstJustified->next : line->pieces;
         p && p != line->lastPiece; p = p->next)
      spaces += p->run.vanish ? 0 : TrailingSpaces(p) + SpreadCharacters(p, false);
    const DocxTextPiece* last = line->lastPiece;
    if (last != line->firstJustified) spaces += SpreadCharacters(last, true);
    const double visible = last->x + last->width - (TrailingSpaces(last) > 0 ? last->trailingWidth : 0);
    if (spaces > 0 && AlignWidth(line) > visible) perSpace = (AlignWidth(line) - visible) / spaces;
  }
  for (int32_t i = 0; i < line->tabCount; ++i) {
    int status = DrawTabGap(d, line, line->tabs[i], x0, top, baseline);
    if (status == VK_SUCCESS) status = DrawTabLeader(d, line, line->tabs[i], x0, baseline);
    if (status != VK_SUCCESS) return status;
  }
  double added = 0;
  std::vector<double> mirrored;
  std::vector<bool> alone;
  std::vector<uint8_t> spacesAt;
  const bool mirroredLine = MirroredLine(d, para, line);
  if (mirroredLine) {
    const DocxTextPiece* last = line->lastPiece;
    double visible = line->usedWidth;
    if (last && last->text && TrailingSpaces(last) > 0) visible = last->x + last->width - last->trailingWidth;
    MirrorPieces(line, visible, &mirrored, &alone);
    // A line moved right of an area keeps the room before it: its text is
    // set from the right within what is left beside the area.
    if (line->wrapShifted && line->pieces)
      for (double& x : mirrored) x += line->pieces->x;
    perSpace = 0;  // justified right-to-left lines keep their spaces
  }
  if (!mirroredLine && line->tabCount == 0 && !line->positional && !line->wrapGap)
    ReverseRightToLeftRuns(line, perSpace, &mirrored, &spacesAt);
  JustifiedGrowth growth(line, perSpace);
  size_t index = 0;
  // The bordered piece drawn last and where it ended: a box goes on over
  // the piece that starts there.
  const DocxTextPiece* bordered = nullptr;
  double borderedEnd = 0;
  for (const DocxTextPiece* p = line->pieces; p; p = p->next, ++index) {
    const double grow = growth.Next(p);
    const double px = index < mirrored.size() ? mirrored[index] : p->x;
    if (p->mathNode && !p->run.vanish) {
      const double x = p->mathDisplay ? p->mathX : x0 + px + added;
      const int placed = DocxMath_DrawPlaced(d, p->mathNode, const_cast<DocxRunProps*>(&p->run), x,
                                             baseline - p->mathAscent, p->mathDisplay);
      // A zone that cannot be drawn leaves its room empty: the page's text
      // still renders.
      if (placed == kCancelled) return placed;
    } else if (p->object) {
      const int status =
          DrawLineObject(d, para, line, p->object, x0 + px + added + p->objectLeft, baseline - p->objectBottom, top);
      if (status != VK_SUCCESS) return status;
    } else if (!p->run.vanish) {
      // A mirrored line's last right-to-left piece has its trailing spaces
      // past the line's left end: its text, fill, border and lines start
      // after them.
      const int32_t hanging = mirroredLine && p == line->lastPiece && p->text && RightToLeftPiece(p)
                                  ? TrailingSpaces(p) : 0;
      DocxTextPiece bare;
      const DocxTextPiece* drawn = p;
      double at = x0 + px + added;
      if (hanging > 0 && hanging < p->length && p->trailingWidth > 0 && p->trailingWidth < p->width) {
        bare = WithoutTrailingSpaces(p, hanging);
        at += p->trailingWidth;
        drawn = &bare;
      }
      // Inside a reversed run the spaces after a word stand at its left,
      // with their fill and lines and their share of the widening; those
      // after the run's last word stand at the run's right end, where it
      // meets the text after it.
      const uint8_t place = index < spacesAt.size() && p->text ? spacesAt[index] : uint8_t{kSpacesKept};
      const int32_t movedSpaces = place != kSpacesKept ? TrailingSpaces(p) : 0;
      double width = drawn->width + grow;
      if (movedSpaces > 0 && p->trailingWidth > 0 && p->trailingWidth <= p->width) {
        DocxTextPiece spaces = *p;
        spaces.text = p->text + (p->length - movedSpaces);
        spaces.length = movedSpaces;
        spaces.width = spaces.trailingWidth = p->trailingWidth;
        const double spacesX = place == kSpacesLeft ? at - p->trailingWidth - grow
                                                    : x0 + p->x + added + (p->width - p->trailingWidth);
        const int status = DrawPiece(d, para, line, &spaces, spacesX, p->trailingWidth + grow, top, baseline);
        if (status != VK_SUCCESS) return status;
        if (movedSpaces >= p->length) {
          added += grow;
          continue;
        }
        bare = WithoutTrailingSpaces(p, movedSpaces);
        drawn = &bare;
        width = bare.width;
      }
      if (perSpace > 0 && place == kSpacesKept && drawn == p && !mirroredLine && grow > 0 && growth.Spread() > 0) {
        const int status = DrawSpreadPiece(d, para, line, p, at, perSpace, p == line->lastPiece, top, baseline);
        if (status != VK_SUCCESS) return status;
        added += grow;
        continue;
      }
      DocxTextPiece turned;
      std::string reversed;
      if (mirroredLine && index < alone.size() && alone[index] && NeutralText(drawn)) {
        reversed = ReversedNeutral(drawn);
        turned = *drawn;
        turned.text = &reversed[0];
        drawn = &turned;
      }
      BorderJoins joins;
      if (p->run.border.present && movedSpaces == 0 && hanging == 0 && drawn == p) {
        constexpr double kTouching = 0.5;
        joins.left = SameRunBorder(bordered, p) && std::fabs(borderedEnd - at) < kTouching;
        const DocxTextPiece* next = p->next;
        const double nextAt = next ? x0 + (index + 1 < mirrored.size() ? mirrored[index + 1] : next->x) + added + grow
                                   : 0;
        joins.right = SameRunBorder(p, next) && std::fabs(at + width - nextAt) < kTouching;
      }
      const int status = DrawPieceJoined(d, para, line, drawn, at, width, top, baseline, joins);
      if (status != VK_SUCCESS) return status;
      bordered = p->run.border.present ? p : nullptr;
      borderedEnd = at + width;
    }
    added += grow;
  }
  return VK_SUCCESS;
}

double PointsPx(const DocxDocument* d, double points) { return points * d->resolution / 72.0; }
// A border side's width in pixels (w:sz is eighths of a point).
double SideWidth(const DocxDocument* d, const DocxBorderSide& side) {
  return side.present && side.style > 1 ? side.size / 8.0 / 72.0 * d->resolution : 0;
}
// The room a present side keeps between the text and the box's edge: its
// space and its width.
double SideRoom(const DocxDocument* d, const DocxBorderSide& side) {
  return side.present ? PointsPx(d, side.space) + SideWidth(d, side) : 0;
}
bool HasSides(const DocxParaProps* para) {
  return para->hasBorders &&
         (para->borderTop.present || para->borderLeft.present || para->borderRight.present || para->borderBottom.present);
}

// Where a paragraph's border box and shading lie across: the text area
// between the indents, the first line's hanging indent included.
void BoxExtent(const DocxDocument* d, const DocxParaProps* para, double* left, double* right) {
  if (d->para.framed) {
    *left = d->para.frameLeft;
    *right = d->para.frameRight;
    return;
  }
  const DocxSectionProps* section = d->currentSection;
  const double origin = DocxSection_LeftMargin(d, section) + d->columnOffsetX;
  *left = origin + para->indentLeft - (para->firstLineKind == 2 ? para->indentHanging : 0);
  *right = origin + d->para.areaWidth - para->indentRight;
}

// The part of a paragraph's box on this page from top to bottom: sides,
// the top unless the box continues from the paragraph before, the bottom
// unless it goes on into the next.
int DrawBoxPart(DocxDocument* d, const DocxParaProps* para, double top, double bottom, bool drawTop, bool drawBottom) {
  double left, right;
  BoxExtent(d, para, &left, &right);
  const double leftX = left - (para->borderLeft.present ? PointsPx(d, para->borderLeft.space) : 0);
  const double rightX = right + (para->borderRight.present ? PointsPx(d, para->borderRight.space) : 0);
  vkdrw::Engine* engine = d->pageEngine;
  int status = VK_SUCCESS;
  const double topY = top + SideWidth(d, para->borderTop) * 0.5;
  const double bottomY = bottom - SideWidth(d, para->borderBottom) * 0.5;
  if (drawTop && para->borderTop.present)
    status = Docx_DrawBorderLine(engine, &para->borderTop, d, 0, leftX, topY, rightX, topY);
  if (status == VK_SUCCESS && para->borderLeft.present)
    status = Docx_DrawBorderLine(engine, &para->borderLeft, d, 1, leftX, top, leftX, bottom);
  if (status == VK_SUCCESS && para->borderRight.present)
    status = Docx_DrawBorderLine(engine, &para->borderRight, d, 3, rightX, top, rightX, bottom);
  if (status == VK_SUCCESS && drawBottom && para->borderBottom.present)
    status = Docx_DrawBorderLine(engine, &para->borderBottom, d, 2, leftX, bottomY, rightX, bottomY);
  return status;
}

}  // namespace docx_text_detail
