// Line segments: plain and justified runs with their shading, highlight,
// character scaling, character grids and right-to-left placement; the text
// items of text-output mode; stray ranges and growing code texts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocTextInternal.h"
#include "PendingDocLayout.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

using namespace doc_text;

namespace {

constexpr uint16_t kZeroWidthJoiner = 0x200D;
constexpr int32_t kTextItemGrowth = 256;
constexpr uint32_t kFormShading = 0xFFC0C0C0u;

// The segment's text: 0 as a space, joiners dropped (their width too).
struct SegmentText {
  uint16_t* units = nullptr;
  int32_t count = 0;
  double width = 0;
  bool eastAsian = false;
  char* utf8 = nullptr;
  int32_t bytes = 0;
  ~SegmentText() {
    if (units) V_LocalFree(units, VK_SRC);
    if (utf8) V_LocalFree(utf8, VK_SRC);
  }
};

// Spaces and punctuation only: no letter or digit gives the text a
// direction of its own.
bool NeutralOnly(const SegmentText& s) {
  if (s.count < 1) return false;
  for (int32_t i = 0; i < s.count; ++i) {
    const uint16_t c = s.units[i];
    if (c < 0x20 || c >= 0x7F || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      return false;
  }
  return true;
}

uint16_t Mirrored(uint16_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    default: return c;
  }
}

// In a right-to-left paragraph such text reads from its right end (", " after a
// Hebrew word stands as " ," to its left); the shaper would set it left to
// right, having no letter to take the direction from.
void ReverseNeutral(SegmentText* s) {
  for (int32_t i = 0, j = s->count - 1; i <= j; ++i, --j) {
    const uint16_t a = s->units[i];
    s->units[i] = Mirrored(s->units[j]);
    s->units[j] = Mirrored(a);
  }
}

// mirrorNeutral: text of spaces and punctuation only is reversed (see
// ReverseNeutral) before its UTF-8 is made.
// drawnAs: the code every character is drawn as (a tab's leader), 0 for
// the characters' own.
int32_t BuildSegment(const DocStory* story, int32_t first, int32_t last, bool mirrorNeutral, SegmentText* out,
                     uint16_t drawnAs) {
  const size_t bytes = (static_cast<size_t>(last - first) + 2) * sizeof(uint16_t);
  out->units = static_cast<uint16_t*>(V_LocalAllocInit(1, bytes, VK_SRC));
  if (!out->units) return NoMemory(bytes);
  // Sums in locals: with the call in the loop, the fields would go through
  // memory at every character.
  double width = out->width;
  int32_t count = out->count;
  bool eastAsian = out->eastAsian;
  uint16_t* units = out->units;
  for (int32_t i = first; i <= last; ++i) {
    const DocCharRecord& c = story->chars[i];
    const uint16_t ch = drawnAs ? drawnAs : c.ch;
    width += c.width;
    if (ch == kZeroWidthJoiner) {
      width -= c.width;
      continue;
    }
    units[count++] = ch ? ch : 0x20;
    // No East Asian range starts below U+1100.
    if (ch >= 0x1100 && Doc_IsEastAsianChar(ch)) eastAsian = true;
  }
  out->width = width;
  out->count = count;
  out->eastAsian = eastAsian;
  if (out->count < 1) return VK_ERR_NO_MEMORY;
  if (mirrorNeutral && NeutralOnly(*out)) ReverseNeutral(out);
  return UnitsToUtf8(out->units, out->count, &out->utf8, &out->bytes);
}

bool ValidRange(const DocPageContext* layout, const DocStory* story, int32_t first, int32_t last) {
  return layout && story && story->chars && first >= 0 && first <= last && last < story->charCount;
}

// The run and paragraph of the segment's first character and its text
// (neutral text reversed in a right-to-left paragraph when mirrorNeutral).
int32_t PrepareSegment(const DocPageContext* layout, DocStory* story, int32_t first, int32_t last, bool mirrorNeutral,
                       DocRunRecord** run, const DocParaRecord** paragraph, SegmentText* segment,
                       uint16_t drawnAs = 0) {
  if (!ValidRange(layout, story, first, last)) return VK_ERR_INVALID_PARAMETER;
  *run = RunOf(story, story->chars[first]);
  *paragraph = ParagraphOf(story, story->chars[first]);
  if (!*run || !*paragraph) return VK_ERR_FORMAT;
  return BuildSegment(story, first, last, mirrorNeutral && (*paragraph)->rightToLeft == 1, segment, drawnAs);
}

// The full size over the size a run is drawn at.
double DrawnRatio(const DocRunRecord* run, int32_t fullSize) {
  double ratio = run->size > 0 ? static_cast<double>(fullSize) / run->size : 1;
  if (run->subSuper == 1 || run->subSuper == 2) ratio *= 1.5;
  if (run->smallCapStretch) ratio /= kDocSmallCapScale;
  return ratio;
}

// Text is drawn from the top of its own font's box: a run drawn smaller than
// its size (raised or lowered at two thirds, small capitals at four fifths)
// starts lower by the part of the full size's ascent it lacks, so that it
// stands on the line's baseline moved by its offset.
double ScriptGap(DocPageContext* layout, DocRunRecord* run, int32_t fullSize) {
  const double ratio = DrawnRatio(run, fullSize);
  if (ratio <= 1) return 0;
  DrawTextSize size{};
  DocText_MeasureRun(MeasuringEngine(layout), "x", 1, run, &size, LayoutDpi(layout));
  DrawTextMetrics metrics{};
  DrawObjs_GetTextMetrics(MeasuringEngine(layout), &run->fontDesc, &metrics);
  const double sum = static_cast<double>(metrics.ascent) + metrics.descent;
  const double ascent = sum > 0 ? size.height * metrics.ascent / sum : size.height * 0.8;
  return ascent * (ratio - 1);
}

// A run drawn smaller than its size is placed from its full size's ascent.
double RunTextDrop(const DocPageContext* layout, const DocRunRecord* run, int32_t fullSize) {
  return FaceTextDrop(layout, &run->fontDesc) * std::max(DrawnRatio(run, fullSize), 1.0);
}

// The run drawn in its East Asian font, when that is another face.
bool EastAsianRun(const DocPageContext* layout, const DocRunRecord* run, DocRunRecord* out) {
  if (!run->hasEastAsianFont) return false;
  *out = *run;
  out->fontDesc = run->eastAsianFont;
  double pixels = 0;
  out->fontDesc.logHeight = DocText_FontHeightFromSize(out, static_cast<uint16_t>(out->size), &pixels, LayoutDpi(layout));
  out->fontDesc.height = pixels;
  return true;
}

// Small capitals among [first, last] of a small-caps run.
bool HasSmallCaps(const DocStory* story, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last && i < story->charCount; ++i)
    if (story->chars[i].smallCap) return true;
  return false;
}

// Whether the run is highlighted, and in *colour: its own highlight, else
// a form text field's grey unless the document turns that off.
bool HighlightOf(const DocPageContext* layout, const DocRunRecord* run, uint32_t* colour) {
  if (run->highlighted) {
    *colour = run->highlightColour;
    return true;
  }
  *colour = kFormShading;
  return run->formShaded && !(layout->layout && layout->layout->noFormShading);
}

// Shading first, then highlight, behind the segment at the line's top.
int32_t FillBackground(DocPageContext* layout, const DocRunRecord* run, const DocParaRecord* paragraph,
                       int32_t context, double width) {
  if (run->shading.present == 1) {
    const int32_t status = DocText_FillRunBackground(layout, paragraph, CpsProp_ShadingColor(&run->shading), context,
                                                     1, layout->penY, width, layout->lineHeight);
    if (status != VK_SUCCESS) return status;
  }
  uint32_t highlight = 0;
  if (HighlightOf(layout, run, &highlight)) {
    const int32_t status = DocText_FillRunBackground(layout, paragraph, highlight, context, 1, layout->penY, width,
                                                     layout->lineHeight);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Two runs' character borders draw one box where they meet.
bool SameRunBorder(const DocRunRecord* a, const DocRunRecord* b) {
  return a && b && a->border.present && b->border.present && a->border.colour == b->border.colour &&
         a->border.width == b->border.width && a->border.type == b->border.type && a->border.space == b->border.space;
}

// A character border around the segment [first, last] of width pixels at x,
// over the line's height: the box's sides stand the border's space outside
// the text, and give way where the bordered text goes on beside it on the
// same line (the words of a justified line share one box).
int32_t DrawRunBorder(DocPageContext* layout, DocStory* story, const DocRunRecord* run, int32_t first,
                      int32_t last, double x, double width) {
  if (!run->border.present || !(width > 0)) return VK_SUCCESS;
  // Rules of whole device pixels through pixel centres (the page is drawn
  // under a scale), as crisp as LibreOffice's.
  VK_MATRIX m{};
  V_Matrix_Identity(&m);
  layout->engine->GetTransform(&m);
  const double sx = m.m11 > 0 ? m.m11 : 1, sy = m.m22 > 0 ? m.m22 : 1;
  DocBorder b = run->border;
  const double pixels = std::max(1.0, std::round(b.width * sy));
  b.width = pixels / sy;
  const double centre = static_cast<int32_t>(pixels) % 2 ? 0.5 : 0;
  const auto snapX = [&](double v) { return (std::floor(v * sx + m.dx) + centre - m.dx) / sx; };
  const auto snap = [&](double v) { return (std::floor(v * sy + m.dy) + centre - m.dy) / sy; };
  const double space = std::trunc(b.space * layout->dpi / 72.0);
  const double half = b.width / 2;
  const double left = snapX(x - space), right = snapX(x + width + space);
  const double top = snap(layout->penY + half), bottom = snap(layout->penY + layout->lineHeight - half);
  const bool joinsLeft = first > 0 && !story->chars[first - 1].lineEnd && SameRunBorder(RunOf(story, story->chars[first - 1]), run);
  const bool joinsRight =
      last + 1 < story->charCount && !story->chars[last].lineEnd && SameRunBorder(RunOf(story, story->chars[last + 1]), run);
  // A joined side's rule runs on to the next segment's start.
  const double l = joinsLeft && layout->runBorderEnd < x && x - layout->runBorderEnd < layout->lineHeight
                       ? layout->runBorderEnd
                       : joinsLeft ? snapX(x) : left;
  const double r = joinsRight ? snapX(x + width) : right;
  layout->runBorderEnd = r;
  vkdrw::Engine* engine = layout->engine;
  int32_t status = Doc_DrawBorderLine(engine, &b, l, top, r, top);
  if (status == VK_SUCCESS) status = Doc_DrawBorderLine(engine, &b, l, bottom, r, bottom);
  if (status == VK_SUCCESS && !joinsLeft) status = Doc_DrawBorderLine(engine, &b, left, top, left, bottom);
  if (status == VK_SUCCESS && !joinsRight) status = Doc_DrawBorderLine(engine, &b, right, top, right, bottom);
  return status;
}

// Outlined, embossed and engraved text from its glyph outlines, straight on
// the page (a cell's target, a link and mirrored text take plain text); a
// shadow as a grey copy below right under the text.
int32_t DrawWhole(DocPageContext* layout, const DocDrawTarget* target, const DocRunRecord* run, const char* text,
                  int32_t bytes, double x, double y, bool rtl, const DocTextBox* box, int32_t justify) {
  const bool cell = target && target->kind != kDocTargetEngine && target->cell;
  const bool plainOnly = cell || rtl || box || layout->hyperlinkOn == 1;
  int32_t status = VK_SUCCESS;
  if (run->shadow && !plainOnly) {
    const double offset = DrawObjs_TextShadowOffset(run->fontDesc.height);
    status = DocText_DrawRun(layout, target, text, bytes, &run->fontDesc, 0xFFC0C0C0u, x + offset, y + offset, 0,
                             box, 0, justify, 0, 0, 0, 1);
    if (status != VK_SUCCESS) return status;
  }
  if ((run->outline || run->emboss || run->imprint) && !plainOnly) {
    const int32_t relief = run->outline ? kDrawTextOutline : run->emboss ? kDrawTextEmboss : kDrawTextImprint;
    if (DrawObjs_DrawTextEffect(layout->engine, relief, text, bytes, &run->fontDesc, run->colour, x, y, &status))
      return status;
  }
  return DocText_DrawRun(layout, target, text, bytes, &run->fontDesc, run->colour, x, y, run->autoColour, box, 0,
                         justify, 0, 0, rtl ? 1 : 0, 1);
}

// The whole text under a transform scaled by the run's scale; x is divided
// by the scale so that the text still starts at x.
int32_t DrawUnderScale(DocPageContext* layout, const DocDrawTarget* target, const DocRunRecord* run,
                       const char* text, int32_t bytes, double x, double y, bool rtl, bool truncate) {
  vkdrw::Engine* engine = layout->engine;
  VK_MATRIX saved{};
  V_Matrix_Identity(&saved);
  engine->GetTransform(&saved);
  VK_MATRIX scaled = saved;
  V_Matrix_Scale(&scaled, ClampedScale(run->horizontalScale) / 100.0, 1.0);
  engine->SetTransform(&scaled);
  double r = saved.m11 != 0 ? scaled.m11 / saved.m11 : 1.0;
  if (truncate) r = static_cast<float>(r);
  if (r == 0 || !std::isfinite(r)) r = 1.0;
  const double shifted = truncate ? std::trunc(x / r) : x / r;
  const int32_t status = DrawWhole(layout, target, run, text, bytes, shifted, y, rtl, nullptr, 0);
  engine->ResetTransform();
  engine->SetTransform(&saved);
  return status;
}

// A run the layout kerned spans its laid-out width: the engine draws letters
// at their own advances, so the text is narrowed (or widened) about its
// start by the pairs' share, and the line ends where it was measured to end.
bool Kerned(const DocStory* story, const DocRunRecord* run, int32_t first, int32_t last) {
  if (run->kerning <= 0 || run->size < run->kerning) return false;
  for (int32_t i = first; i <= last; ++i)
    if (story->chars[i].kind == kDocCharTab) return false;
  return true;
}

int32_t DrawKerned(DocPageContext* layout, const DocDrawTarget* target, const DocRunRecord* run, const char* text,
                   int32_t bytes, double x, double y, double factor) {
  vkdrw::Engine* engine = layout->engine;
  VK_MATRIX saved{};
  V_Matrix_Identity(&saved);
  engine->GetTransform(&saved);
  // x' = factor * x + (1 - factor) * start, then the page's own transform.
  const double shift = (1 - factor) * x;
  VK_MATRIX kerned{};
  V_Matrix_Set(&kerned, saved.m11 * factor, saved.m12 * factor, saved.m21, saved.m22,
               saved.dx + shift * saved.m11, saved.dy + shift * saved.m12);
  engine->SetTransform(&kerned);
  const int32_t status = DrawWhole(layout, target, run, text, bytes, x, y, false, nullptr, 0);
  engine->ResetTransform();
  engine->SetTransform(&saved);
  return status;
}

}  // namespace

int32_t DocText_DrawScaledRun(DocPageContext* layout, const DocDrawTarget* target, const DocRunRecord* run,
                              const DocParaRecord* paragraph, const char* text, int32_t length, double x, double y,
                              int32_t) {
  if (!layout || !run || !layout->engine) return VK_ERR_NULL_POINTER;
  return DrawUnderScale(layout, target, run, text, length, x, y, RightToLeft(layout, paragraph), false);
}

namespace {

// smallCapStretch: the run drawn with that small-capitals stretch, or -1
// for the run as it is; runAs, when set, the run drawn in place of the
// characters' own and drawnAs the code they are drawn as (0: their own).
int32_t DrawSegmentPart(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t first,
                        int32_t last, int32_t context, int32_t fullSize, int32_t smallCapStretch = -1,
                        DocRunRecord* runAs = nullptr, uint16_t drawnAs = 0);

}  // namespace

int32_t DocText_DrawSegment(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t first,
                            int32_t last, int32_t, int32_t context) {
  if (!layout || !story || !story->chars || first < 0 || last < first || last >= story->charCount)
    return DrawSegmentPart(layout, target, story, first, last, context, 0);
  DocRunRecord* run = RunOf(story, story->chars[first]);
  if (!run || !run->smallCaps || !HasSmallCaps(story, first, last))
    return DrawSegmentPart(layout, target, story, first, last, context, run ? run->size : 0);
  // Small capitals and the run's other characters, each stretch at its size.
  const int16_t full = run->size;
  int32_t status = VK_SUCCESS;
  for (int32_t a = first; a <= last && status == VK_SUCCESS;) {
    const uint8_t small = story->chars[a].smallCap;
    int32_t b = a;
    while (b + 1 <= last && story->chars[b + 1].smallCap == small) ++b;
    status = DrawSegmentPart(layout, target, story, a, b, context, full, small);
    a = b + 1;
  }
  return status;
}

int32_t DocText_DrawCharAs(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                           DocRunRecord* run, uint16_t ch, int32_t context) {
  if (!run || !ch) return VK_ERR_INVALID_PARAMETER;
  return DrawSegmentPart(layout, target, story, index, index, context, run->size, -1, run, ch);
}

namespace {

int32_t DrawSegmentPart(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t first,
                        int32_t last, int32_t context, int32_t fullSize, int32_t smallCapStretch, DocRunRecord* runAs,
                        uint16_t drawnAs) {
  DocRunRecord* run = nullptr;
  const DocParaRecord* paragraph = nullptr;
  SegmentText segment;
  int32_t status = PrepareSegment(layout, story, first, last, true, &run, &paragraph, &segment, drawnAs);
  if (status != VK_SUCCESS) return status;
  if (runAs) run = runAs;
  // A stretch of a small-caps run is drawn from a copy at its size: the run
  // is the layout's, which other pages' drawing reads.
  DocRunRecord stretched;
  if (smallCapStretch >= 0) {
    stretched = *run;
    stretched.smallCapStretch = static_cast<uint8_t>(smallCapStretch);
    run = &stretched;
  }
  int32_t state = 0;
  DocRunRecord linked;
  DocText_SelectRunFont(layout, &run, &linked, story, first, &state);
  DrawTextSize size{};
  DocText_MeasureRun(MeasuringEngine(layout), segment.utf8, segment.bytes, run, &size, LayoutDpi(layout));
  const bool rtl = RightToLeft(layout, paragraph);
  const uint16_t scale = ClampedScale(run->horizontalScale);
  // Kerned text keeps its laid-out width, the sum of its letters'.
  double kerning = 1;
  if (!segment.eastAsian && !rtl && scale == 100 && size.width > 0 && Kerned(story, run, first, last) &&
      std::fabs(segment.width / size.width - 1) < 0.1)
    kerning = segment.width / size.width;
  if (!segment.eastAsian && kerning == 1) segment.width = size.width;
  if (layout->textOutput) {
    status = DocObjs_AddLineTextItems(layout, story, first, segment.count);
    if (status == VK_SUCCESS) DocPage_AdvanceX(layout, segment.width);
  } else if (!layout->engine) {
    status = VK_ERR_NULL_POINTER;
  } else if ((status = FillBackground(layout, run, paragraph, context, segment.width)) == VK_SUCCESS) {
    const double x = ResolveX(layout, paragraph, context, segment.width, layout->currentX + layout->lineXOffset);
    const double y = BaselineOnPixelRow(
        layout, target, &run->fontDesc,
        BaselineY(layout, paragraph, run->baselineOffset, true) + ScriptGap(layout, run, fullSize ? fullSize : run->size) +
            RunTextDrop(layout, run, fullSize ? fullSize : run->size));
    const uint16_t grid = layout->section ? layout->section->gridType : 0;
    status = DrawRunBorder(layout, story, run, first, last, x, segment.width * (segment.eastAsian ? 100 : scale) / 100.0);
    if (status != VK_SUCCESS) {
    } else if (segment.eastAsian || scale == 100) {
      const bool whole = (run->letterSpacing == 0 && grid != 1 && grid != 3 && !segment.eastAsian) ||
                         story->chars[first].kind == kDocCharTab;
      if (whole && kerning != 1) {
        status = DrawKerned(layout, target, run, segment.utf8, segment.bytes, x, y, kerning);
        if (status == VK_SUCCESS) DocPage_AdvanceX(layout, segment.width);
      } else if (whole) {
        status = DrawWhole(layout, target, run, segment.utf8, segment.bytes, rtl ? x + segment.width : x, y, rtl,
                           nullptr, 0);
        if (status == VK_SUCCESS) DocPage_AdvanceX(layout, segment.width);
      } else {
        double runX = x;
        DocRunRecord eastAsian{};
        const bool ownFont = segment.eastAsian && EastAsianRun(layout, run, &eastAsian);
        const double firstAscent = story->chars[first].ascentPart;
        // On a character grid an ideograph's record holds the em box of the
        // grid's size; its glyph, drawn at the run's size, stands on the
        // baseline by its face's own ascent.
        const double gridAscent = ownFont && (grid == 1 || grid == 3) ? DocText_FaceDrawnAscent(layout, &eastAsian.fontDesc) : -1;
        for (int32_t i = first; i <= last; ++i) {
          const DocCharRecord& c = story->chars[i];
          char one[8];
          const int32_t n = c.ch ? CodeToUtf8(c.ch, one) : 1;
          if (!c.ch) one[0] = 0;
          const double at = rtl ? runX + c.width : runX;
          DocRunRecord* drawn = ownFont && Doc_IsEastAsianChar(c.ch) ? &eastAsian : run;
          // Each character stands on the baseline of the segment's first.
          const double ascent = drawn == &eastAsian && gridAscent > 0 ? gridAscent : c.ascentPart;
          const double top = ownFont && firstAscent > 0 && ascent > 0 ? y + firstAscent - ascent : y;
          status = scale == 100 ? DrawWhole(layout, target, drawn, one, n, at, top, rtl, nullptr, 0)
                                : DocText_DrawScaledRun(layout, target, drawn, paragraph, one, n, at, top, 1);
          if (status != VK_SUCCESS) break;
          if (c.kind == kDocCharTab) break;
          DocPage_AdvanceX(layout, c.width);
          runX += c.width;
        }
      }
    } else {
      status = DrawUnderScale(layout, target, run, segment.utf8, segment.bytes, x, y, rtl, true);
      if (status == VK_SUCCESS) DocPage_AdvanceX(layout, segment.width * scale / 100.0);
    }
  }
  DrawObjs_RestoreTextState(layout->engine, state, &run->fontDesc);
  return status;
}

}  // namespace

int32_t DocText_DrawJustifiedSegment(DocPageContext* layout, const DocDrawTarget* target, DocStory* story,
                                     int32_t first, int32_t last, int32_t context, double boxWidth) {
  DocRunRecord* run = nullptr;
  const DocParaRecord* paragraph = nullptr;
  SegmentText segment;
  int32_t status = PrepareSegment(layout, story, first, last, false, &run, &paragraph, &segment);
  if (status != VK_SUCCESS) return status;
  // East Asian text, and small capitals (drawn in stretches of two sizes),
  // are not spread.
  if (segment.eastAsian || (run->smallCaps && HasSmallCaps(story, first, last)))
    return DocText_DrawSegment(layout, target, story, first, last, 0, context);
  int32_t state = 0;
  DocRunRecord linked;
  DocText_SelectRunFont(layout, &run, &linked, story, first, &state);
  DrawTextSize size{};
  DocText_MeasureRun(MeasuringEngine(layout), segment.utf8, segment.bytes, run, &size, LayoutDpi(layout));
  double w = size.width;
  if (!layout->textOutput) {
    if (!layout->engine) {
      status = VK_ERR_NULL_POINTER;
    } else {
      status = FillBackground(layout, run, paragraph, context, boxWidth > w ? boxWidth : w);
      if (status == VK_SUCCESS)
        status = DrawRunBorder(layout, story, run, first, last,
                               ResolveX(layout, paragraph, context, w, layout->currentX + layout->lineXOffset),
                               boxWidth > w ? boxWidth : w);
    }
  }
  double advance = 0;
  if (status == VK_SUCCESS) {
    const double y = BaselineOnPixelRow(layout, target, &run->fontDesc,
                                        BaselineY(layout, paragraph, run->baselineOffset, false) +
                                            ScriptGap(layout, run, run->size) + RunTextDrop(layout, run, run->size));
    double x = ResolveX(layout, paragraph, context, w, layout->currentX + layout->lineXOffset);
    double right = x + w + 2;
    if (layout->cellWrapWidth != 0 && w > layout->cellWrapWidth) {
      right = x + layout->cellWrapWidth;
    } else if (paragraph->justification == 3 && layout->justifyCount != 0 && run->justify == 1) {
      advance = boxWidth != 0 ? boxWidth : layout->justifyWidth;
      if (advance > w) w = advance;
      right = x + w + 2;
    } else if (boxWidth == 0) {
      // The laid-out widths up to the first field character.
      double laid = 0;
      for (int32_t i = first; i <= last; ++i) {
        const uint16_t ch = story->chars[i].ch;
        if (ch == 0x13 || ch == 0x14 || ch == 0x15) break;
        laid += story->chars[i].width;
      }
      advance = laid;
      right = x + (laid >= w ? laid : w) + 2;
    } else {
      advance = boxWidth;
    }
    if (layout->textOutput) {
      status = DocObjs_AddLineTextItems(layout, story, first, segment.count);
    } else {
      const bool rtl = RightToLeft(layout, paragraph);
      if (rtl) {
        x += w;
        right -= 2;
      }
      const DocTextBox box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(right),
                           static_cast<int32_t>(y + layout->lineHeight)};
      status = DocText_DrawRun(layout, target, segment.utf8, segment.bytes, &run->fontDesc, run->colour, x, y,
                               run->autoColour, &box, 0, layout->justifyCount, 0, 0, rtl ? 1 : 0, 1);
    }
    if (status == VK_SUCCESS) DocPage_AdvanceX(layout, advance != 0 ? advance : w);
  }
  DrawObjs_RestoreTextState(layout->engine, state, &run->fontDesc);
  return status;
}

int32_t DocText_FillSpaceBackground(DocPageContext* layout, DocStory* story, int32_t index, int32_t context,
                                    double width) {
  if (!layout || !story || !story->chars) return VK_ERR_NULL_POINTER;
  if (index < 0 || index >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  if (layout->textOutput || !(width > 0) || !std::isfinite(width)) return VK_SUCCESS;
  const DocRunRecord* run = RunOf(story, story->chars[index]);
  const DocParaRecord* paragraph = ParagraphOf(story, story->chars[index]);
  uint32_t highlight = 0;
  if (!run || !paragraph || (!HighlightOf(layout, run, &highlight) && run->shading.present != 1)) return VK_SUCCESS;
  if (!layout->engine) return VK_ERR_NULL_POINTER;
  return FillBackground(layout, run, paragraph, context, width);
}

int32_t DocObjs_AddTextItemFwd(DocPageContext* layout, uint32_t ch, const DocRunRecord* run, int32_t x, int32_t y,
                               double width, double height) {
  if (!layout) return VK_ERR_NULL_POINTER;
  if (layout->textItemCount >= layout->textItemCapacity) {
    if (layout->textItemCapacity > INT32_MAX - kTextItemGrowth) return VK_ERR_NO_MEMORY;
    const int32_t capacity = layout->textItemCapacity + kTextItemGrowth;
    const size_t oldBytes = static_cast<size_t>(layout->textItemCapacity) * sizeof(DocTextItem);
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(DocTextItem);
    void* grown = V_LocalReallocInit(layout->textItems, oldBytes, bytes, VK_SRC);
    if (!grown) return NoMemory(bytes);
    layout->textItems = static_cast<DocTextItem*>(grown);
    layout->textItemCapacity = capacity;
  }
  layout->textItems[layout->textItemCount++] = DocTextItem{ch, run, x, y, width, height};
  return VK_SUCCESS;
}

int32_t DocObjs_AddLineTextItems(DocPageContext* layout, const DocStory* story, int32_t first, int32_t count) {
  if (!layout || !story || !story->chars) return VK_ERR_NULL_POINTER;
  if (first < 0 || count < 0 || first >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  double x = layout->currentX + layout->lineXOffset;
  const int32_t y = static_cast<int32_t>(layout->penY + (layout->baselineAtBottom == 1 ? layout->lineHeight : layout->ascent));
  // count counts the characters kept in the segment text: joiners are skipped.
  for (int32_t i = first, added = 0; i < story->charCount && added < count; ++i) {
    const DocCharRecord& c = story->chars[i];
    if (c.ch == kZeroWidthJoiner) continue;
    const DocRunRecord* run = c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
    const int32_t status = DocObjs_AddTextItemFwd(layout, c.ch ? c.ch : 0x20, run, static_cast<int32_t>(x), y, c.width,
                                                  c.height);
    if (status != VK_SUCCESS) return status;
    x += c.width;
    ++added;
  }
  return VK_SUCCESS;
}

void DocText_FreePageState(DocPageContext* layout) {
  if (!layout) return;
  if (layout->textItems) V_LocalFree(layout->textItems, VK_SRC);
  layout->textItems = nullptr;
  layout->textItemCount = layout->textItemCapacity = 0;
  if (layout->hyperlinkUrl) V_LocalFree(layout->hyperlinkUrl, VK_SRC);
  layout->hyperlinkUrl = nullptr;
  layout->hyperlinkOn = 0;
}

int32_t DocText_DrawRange(DocPageContext* layout, DocStory* story, int32_t* first, int32_t last, int32_t extra) {
  if (!layout || !story || !first) return VK_ERR_NULL_POINTER;
  if (*first < 0 || *first > last || last >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  const DocDrawTarget engine{kDocTargetEngine, nullptr};
  const int32_t status = CpsProp_DrawParagraph(layout, &engine, story, *first, last, kDocPlaceBody, 0, 0, 0, 0, 1, extra);
  if (status == VK_SUCCESS) *first = last + 1;
  return status;
}

int32_t DocText_InsertUnits(uint16_t** buffer, int32_t* length, int32_t position, const uint16_t* source,
                            int32_t count) {
  if (!buffer || !length) return VK_ERR_NULL_POINTER;
  if (position < 0 || count < 0 || *length < 0) return VK_ERR_INVALID_PARAMETER;
  const int64_t oldLength = *length;
  const int64_t size = (oldLength > position ? oldLength : position) + static_cast<int64_t>(count);
  if (size > INT32_MAX / 2) return VK_ERR_NO_MEMORY;
  const size_t bytes = static_cast<size_t>(size) * sizeof(uint16_t);
  const size_t oldBytes = static_cast<size_t>(oldLength) * sizeof(uint16_t);
  // Zero-filled growth: a position past the old end leaves no stray units.
  void* grown = V_LocalReallocInit(*buffer, oldBytes, bytes ? bytes : 2, VK_SRC);
  if (!grown) return NoMemory(bytes);
  auto* units = static_cast<uint16_t*>(grown);
  if (position < oldLength)
    std::memmove(units + position + count, units + position, static_cast<size_t>(oldLength - position) * 2);
  if (source) std::memcpy(units + position, source, static_cast<size_t>(count) * 2);
  *buffer = units;
  *length = static_cast<int32_t>(size);
  return VK_SUCCESS;
}
