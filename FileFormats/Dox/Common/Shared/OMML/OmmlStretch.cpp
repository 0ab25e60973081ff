// Constructs whose symbols stretch with their content or whose children sit
// in rows and columns: delimiters, n-ary operators, radicals, equation
// arrays and matrices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "OmmlLayout.h"
#include "vkstatus.h"

namespace omml_stretch_detail {


// Each construct has a measuring and a drawing method, and measuring must come first: it sizes the
// children, stores sizes and row or column tables in the element and adds the result to the
// enclosing list. Drawing takes x as the left edge and y as the baseline and places everything
// from those stored values. Symbols are tried as pictures unless plain text will do, and
// delimiters and n-ary operators fall back to enlarged text. A child that fails stops the pass,
// and its status is returned.
vkdrw::Engine* Measurer(vkdrw::Engine* engine, const OmmlZone* zone) {
  return zone->measureEngine ? zone->measureEngine : engine;
}

// A delimiter character's size: text, or a picture or enlarged text when it
// must cover a content taller than one and a half times its own height.
// `picture` tells whether a picture was chosen.
void DelimiterCharSize(vkdrw::Engine* engine, OmmlZone* zone, const OmmlDelimiter* el,
                       const DrawFontDesc& desc, const char* text, double cover,
                       DrawTextSize* out, bool* picture) {
  *picture = false;
  // At a plain height of 20, a cover of 30 still gives plain text and 31 starts the growing. The
  // early return leaves the plain size in out.
  Omml_MeasureChar(engine, text, &desc, out, zone);
  if (!(cover > 1.5 * out->height) || el->grow != 1) return;
  DrawTextSize sized{0, 0};
  if (Omml_SymbolPictureSize(text, &sized, 0, cover, zone->dpi, 0) == VK_SUCCESS) {
    *out = sized;
    *picture = true;
    return;
  }
  DrawFontDesc larger = desc;
  // The enlarged size is worked out from the plain height still held in out, so this has to come
  // before out is measured again.
  Omml_SetFontSize(&larger, Omml_ScaledFontSize(Omml_ClampSize(el->base.size), out->height, cover),
                   zone->dpi);
  Omml_MeasureChar(engine, text, &larger, out, zone);
}

// One begin, end or separator character drawn to cover the delimiter.
int32_t DrawDelimiterChar(vkdrw::Engine* engine, OmmlZone* zone, const OmmlDelimiter* el,
                          const DrawFontDesc& desc, const char* text, double x, double y,
                          double top, DrawTextSize* out) {
  *out = DrawTextSize{0, 0};
  // An absent character has zero width, so the caller's advance by size.width does nothing.
  if (!text[0]) return VK_SUCCESS;
  DrawTextSize plain{0, 0};
  Omml_MeasureChar(Measurer(engine, zone), text, &desc, &plain, zone);
  const double cover = el->height;
  if (cover > 1.5 * plain.height && el->grow == 1) {
    const int32_t status =
        Omml_DrawSymbolPicture(engine, zone, text, out, 0, x, top, cover, zone->dpi, 0);
    // Status 2 is no failure here but the cue to draw enlarged text instead; every other status,
    // success included, ends the method.
    if (status != 2) return status;
    return Omml_DrawLargeChar(engine, zone, &el->base, el->height, text, out, 0, x, y);
  }
  return Omml_DrawLargeChar(engine, zone, &el->base, el->height, text, out, 1, x, y);
}

// A limit needs both a list and a zero hide flag; the n-ary methods rely on this before they read
// el->sub or el->sup.
bool IsShown(const OmmlElementList* limit, int32_t hide) { return limit && !hide; }

// The limit placement of an n-ary operator: 1 sub/sup, else under/over.
int32_t ResolvedLimits(const OmmlZone* zone, const OmmlNary* el, bool integral) {
  // A limLoc of 2 leaves the choice to the zone's settings, which are kept apart for integrals and
  // other operators.
  if (el->limLoc != 2) return el->limLoc;
  return integral ? zone->mathProps.intLim : zone->mathProps.naryLim;
}

// What measuring and drawing of an n-ary operator both start from: its font
// with italic off, whether it is an integral, its smallest symbol height and
// which limits show.
struct NaryFrame {
  int32_t size;
  DrawFontDesc desc;
  bool integral, subShown, supShown;
  double smallest;
  NaryFrame(const OmmlZone* zone, const OmmlNary* el) : size(el->base.size) {
    Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
    // The null properties above made Omml_MakeFontDesc take italic from the base, so it has to be
    // cleared afterwards.
    desc.italic = 0;
    integral = Omml_IsIntegral(el->naryChr);
    const OmmlMathConstants& c = zone->constants;
    // Passed to the picture lookup along with the operand's height, so that an operator in front
    // of a short operand still gets a display size. Integrals have an extra amount added.
    smallest = Omml_Px(zone, c.displayOperatorMinHeight, size) +
               (integral ? Omml_Px(zone, c.integralExtraHeight, size) : 0);
    subShown = IsShown(el->sub, el->subHide);
    supShown = IsShown(el->sup, el->supHide);
  }
};

// Row spacing of equation arrays and matrices, from the line height lh.
double RowGap(const OmmlZone* zone, int64_t rule, int32_t spacing, double lh) {
  // Rule 4 counts in half lines: a spacing of 3 with lh 20 gives 30.
  if (rule == 4) return spacing * 0.5 * lh;
  // Rule 3 is an exact distance in one of two units: up to 100 it is read as points, above that as
  // twentieths of a point. At 96 dpi, 12 and 240 both give 16 pixels.
  if (rule == 3) return spacing < 101 ? spacing / 72.0 * zone->dpi : spacing / 1440.0 * zone->dpi;
  if (rule == 2) return 2 * lh;
  return lh;
}

// Follows RowGap, except that rule 3 is read as twentieths of a point at any value: a gap of 720
// at 96 dpi is 48 pixels.
double ColumnGap(const OmmlZone* zone, int64_t rule, int32_t gap, double lh) {
  if (rule == 4) return gap * 0.5 * lh;
  if (rule == 3) return gap / 1440.0 * zone->dpi;
  if (rule == 2) return 2 * lh;
  return lh;
}

// Takes the measured height of a carriage return as the line height, so the result depends on the
// font of the base and not on the content of the rows.
double LineHeight(vkdrw::Engine* engine, const OmmlZone* zone, const OmmlRunBase* base) {
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, base, zone->dpi);
  DrawTextSize size{0, 0};
  Omml_MeasureChar(engine, "\r", &desc, &size, zone);
  return size.height;
}

// The top of a stack of rows of the given height by its base justification.
double StackTop(const OmmlZone* zone, const OmmlRunBase* base, int32_t baseJc, double y,
                double firstAscent, double height) {
  // With y 100, a first ascent of 12, height 60 and an axis height of 5, the top is 88, 65 or 40:
  // the first baseline lies on y, the middle lies on the axis above y, or the bottom lies on y.
  if (baseJc == 0) return y - firstAscent;
  if (baseJc == 1) return y - (height / 2 + Omml_Px(zone, zone->constants.axisHeight, base->size));
  return y - height;
}

// The top of row i of n, heights of the rows given.
double RowTop(double top, double height, const double* heights, int32_t i, int32_t n) {
  // The last row is placed from the bottom edge, so it ends flush with the element even where
  // height is not the plain sum of the rows. A lone row starts at the top.
  if (i == n - 1 && i > 0) return top + height - heights[i];
  double t = top;
  for (int32_t r = 0; r < i; ++r) t += heights[r];
  return t;
}

}  // namespace omml_stretch_detail

using omml_stretch_detail::IsShown;

// ---- delimiter ----

int32_t Omml_MeasureDelimiter(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                              OmmlDelimiter* el) {
  double sum = 0, tallest = 0, ascent = 0;
  const int32_t count = el->args ? el->argCount : 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t status = Omml_MeasureChild(engine, zone, &el->args[i], 1.0);
    if (status != VK_SUCCESS) return status;
    sum += el->args[i].width;
    tallest = std::max(tallest, el->args[i].height);
    ascent = std::max(ascent, el->args[i].ascent);
  }
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
  // The order matters: a begin character that comes out taller than the arguments raises the
  // height which the end character, and after it the separator, must cover.
  for (const char* end : {el->begChr, el->endChr}) {
    if (!end[0]) continue;
    DrawTextSize size{0, 0};
    bool picture = false;
    omml_stretch_detail::DelimiterCharSize(engine, zone, el, desc, end, tallest, &size, &picture);
    tallest = std::max(tallest, size.height);
    sum += size.width;
  }
  if (el->sepChr[0] && count >= 2) {
    DrawTextSize size{0, 0};
    bool picture = false;
    omml_stretch_detail::DelimiterCharSize(engine, zone, el, desc, el->sepChr, tallest, &size,
                                           &picture);
    double m = size.width;
    // Omml_DrawDelimiter puts a thin space on either side of a separator picture, and that room is
    // reserved here. With a width of 8, spaces of 2 and three arguments, (3 - 1) * 12 = 24 is
    // added to the sum.
    if (picture) m += 2 * Omml_PxPoints(zone, zone->constants.thinMathSpace, el->base.size);
    tallest = std::max(tallest, size.height);
    sum += (count - 1) * m;
  }
  // Stored with the scale applied, because drawing subtracts it from y to find the top;
  // Omml_FinishMeasure receives the unscaled figures and the list.
  el->ascent = ascent * list->scale;
  Omml_FinishMeasure(list, sum, tallest, ascent, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawDelimiter(vkdrw::Engine* engine, OmmlZone* zone, OmmlDelimiter* el,
                           const OmmlElementList*, double x, double y) {
  // Without arguments nothing is drawn, the begin and end characters included.
  if (!el->args || el->argCount <= 0) return VK_SUCCESS;
  // Pictures hang from top while text stands on the baseline y, which is why the calls below need
  // both.
  const double top = y - el->ascent;
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
  DrawTextSize size{0, 0};
  int32_t status =
      omml_stretch_detail::DrawDelimiterChar(engine, zone, el, desc, el->begChr, x, y, top, &size);
  if (status != VK_SUCCESS) return status;
  x += size.width;
  const double thin = Omml_Px(zone, zone->constants.thinMathSpace, el->base.size);
  const double right = Omml_VisibleRight(engine);
  for (int32_t i = 0; i < el->argCount; ++i) {
    if (x > right) return VK_SUCCESS;  // the rest would not show
    if (i > 0 && el->sepChr[0]) {
      DrawTextSize plain{0, 0};
      Omml_MeasureChar(omml_stretch_detail::Measurer(engine, zone), el->sepChr, &desc, &plain, zone);
      DrawTextSize probe{0, 0};
      const bool growing = el->height > 1.5 * plain.height && el->grow == 1;
      // The picture size is asked for before drawing, because the thin space must be added to x
      // first and applies only to a picture.
      if (growing && Omml_SymbolPictureSize(el->sepChr, &probe, 0, el->height, zone->dpi, 0) ==
                         VK_SUCCESS) {
        x += thin;
        status = Omml_DrawSymbolPicture(engine, zone, el->sepChr, &size, 0, x, top, el->height,
                                        zone->dpi, 0);
        x += thin;
      } else {
        status = Omml_DrawLargeChar(engine, zone, &el->base, el->height, el->sepChr, &size,
                                    growing ? 0 : 1, x, y);
      }
      if (status != VK_SUCCESS) return status;
      x += size.width;
    }
    status = Omml_DrawList(engine, zone, &el->args[i], x, y);
    if (status != VK_SUCCESS) return status;
    x += el->args[i].width;
  }
  return omml_stretch_detail::DrawDelimiterChar(engine, zone, el, desc, el->endChr, x, y, top,
                                                &size);
}

// ---- n-ary operator ----

int32_t Omml_MeasureNary(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                         OmmlNary* el) {
  const omml_stretch_detail::NaryFrame f(zone, el);
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = f.size;
  const DrawFontDesc& desc = f.desc;
  const bool integral = f.integral, subShown = f.subShown, supShown = f.supShown;
  const double smallest = f.smallest;
  int32_t status = VK_SUCCESS;
  if (subShown) status = Omml_MeasureChild(engine, zone, el->sub, kOmmlScriptScale);
  if (status == VK_SUCCESS && supShown) status = Omml_MeasureChild(engine, zone, el->sup, kOmmlScriptScale);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status != VK_SUCCESS) return status;
  // Hidden limits count as zero, so the sums below can include them without a test.
  const double subW = subShown ? el->sub->width : 0, subH = subShown ? el->sub->height : 0;
  const double supW = supShown ? el->sup->width : 0, supH = supShown ? el->sup->height : 0;

  DrawTextSize sym{0, 0};
  // Stays 0 while the symbol is a picture and otherwise holds the font size of the text symbol;
  // the choice of height formula below depends on it.
  int32_t textSize = 0;
  // Inline operators that do not grow, and operators inside scripts, keep the base font size.
  // Omml_DrawNary makes the same test in textPath, and the two must agree or the symbol will not
  // match its measured box.
  if ((zone->inlineMath == 1 && el->grow == 0) || list->scriptFlag == 1) {
    Omml_MeasureChar(engine, el->naryChr, &desc, &sym, zone);
    textSize = size;
  } else if (el->e) {
    if (Omml_SymbolPictureSize(el->naryChr, &sym, el->grow, el->e->height, zone->dpi, smallest) !=
        VK_SUCCESS) {
      textSize = Omml_NaryFontSize(engine, zone, el, el->e->height);
      DrawFontDesc larger = desc;
      Omml_SetFontSize(&larger, textSize, zone->dpi);
      Omml_MeasureChar(engine, el->naryChr, &larger, &sym, zone);
    }
  }
  // Three fifths of the symbol lie above the baseline: a height of 50 gives 30.
  double as = sym.height - sym.height / 2.5;
  double h = 0, w = 0, candidate = 0;
  if (el->e) {
    const double medium = Omml_Px(zone, c.mediumMathSpace, size);
    // Inline math and scripts put the limits beside the symbol, whatever limLoc says.
    const bool subSup = omml_stretch_detail::ResolvedLimits(zone, el, integral) == 1 ||
                        zone->inlineMath == 1 || list->scriptFlag == 1;
    if (!subSup) {
      as += supH;
      h = sym.height + supH + subH;
      // Stacked limits share a column with the symbol, so only the widest of the three counts.
      w = medium + el->e->width + std::max({sym.width, supW, subW});
    } else {
      // The lower limit of an integral is drawn this far to the left, so it claims that much less
      // width.
      const double kern = integral ? Omml_Px(zone, c.integralSubscriptKern, size) : 0;
      w = el->e->width + sym.width + std::max(supW, subW - kern) + medium +
          (integral ? 0 : medium);
      // A text symbol with both limits is sized by the font's drop constants. Otherwise half of
      // each limit sticks out past the symbol: a symbol of 40 with limits of 10 gives h = 50 and
      // as = 24 + 5 = 29.
      if (textSize != 0 && subShown && supShown) {
        const double e = el->sup->ascent - Omml_Px(zone, c.superscriptBaselineDropMax, size);
        as += e;
        h = sym.height + e + Omml_Px(zone, c.subscriptBaselineDropMin, size) +
            (el->sub->height - el->sub->ascent);
      } else {
        as += supH / 2;
        h = sym.height + supH / 2 + subH / 2;
      }
    }
    // An operand at least as tall as the symbol with its limits decides the height and the ascent
    // handed to the list.
    if (h <= el->e->height) {
      h = el->e->height;
      candidate = el->e->ascent;
    } else {
      candidate = as;
    }
  }
  // Keeps the symbol's own ascent even when the list is given the operand's, because Omml_DrawNary
  // derives the top of the symbol from it.
  el->ascent = as * list->scale;
  Omml_FinishMeasure(list, w, h, candidate, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawNary(vkdrw::Engine* engine, OmmlZone* zone, OmmlNary* el,
                      const OmmlElementList* list, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const omml_stretch_detail::NaryFrame f(zone, el);
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = f.size;
  vkdrw::Engine* measurer = omml_stretch_detail::Measurer(engine, zone);
  const DrawFontDesc& desc = f.desc;
  const bool integral = f.integral, subShown = f.subShown, supShown = f.supShown;
  const double smallest = f.smallest;
  const int32_t length = int32_t(strnlen(el->naryChr, sizeof el->naryChr));
  const double medium = Omml_Px(zone, c.mediumMathSpace, size);
  // Reverses the sums of Omml_MeasureNary. In a list of scale 1, a symbol of 50 with a stacked
  // upper limit of 10 has el->ascent 40; at y 100, top starts at 60 and moves to 70 below, which
  // leaves 30 of the symbol above the baseline.
  double top = y - el->ascent;
  const bool underOver = omml_stretch_detail::ResolvedLimits(zone, el, integral) != 1 &&
                         zone->inlineMath != 1 && list->scriptFlag != 1;
  const bool textPath =
      !underOver && ((zone->inlineMath == 1 && el->grow == 0) || list->scriptFlag == 1);
  if (underOver) {
    if (supShown) top += el->sup->height;
  } else if (supShown) {
    top += el->sup->height / 2;
  }

  DrawTextSize sym{0, 0};
  DrawTextMetrics metrics{};
  int32_t textSize = 0;
  int32_t status = VK_SUCCESS;
  // The operator as text at a size, baseline-anchored at (x, y).
  auto drawAsText = [&](const DrawFontDesc& font) {
    // Fills metrics and sym for the limits as well as for the symbol, so the symbol has to be
    // drawn before the limits are placed.
    Omml_GetTextMetrics(measurer, zone, &font, &metrics);
    Omml_MeasureChar(measurer, el->naryChr, &font, &sym, zone);
    return Omml_DrawText(engine, el->naryChr, length, &font, 0xff000000u, x,
                         y + Omml_TextBaselineOffset(engine, zone, &font), 4);
  };
  if (textPath) {
    textSize = size;
    status = drawAsText(desc);
  } else {
    const int32_t drawn = Omml_DrawSymbolPicture(engine, zone, el->naryChr, &sym, el->grow, x,
                                                 top, el->e->height, zone->dpi, smallest);
    // On status 2 the operator becomes text, and the textSize set here switches the limits to the
    // text formulas below.
    if (drawn == 2) {
      textSize = Omml_NaryFontSize(engine, zone, el, el->e->height);
      DrawFontDesc larger = desc;
      Omml_SetFontSize(&larger, textSize, zone->dpi);
      status = drawAsText(larger);
    }
  }
  if (status != VK_SUCCESS) return status;

  if (!underOver) {
    const double xs = x + sym.width + medium;
    const double kern = integral ? Omml_Px(zone, c.integralSubscriptKern, size) : 0;
    if (supShown) {
      // Beside a picture the upper limit is centred on the symbol's top edge: with top 70, height
      // 10 and ascent 8 its box spans 65 to 75 and the baseline is 73. Beside text the font's
      // superscript shift is used instead.
      const double baseline = textSize == 0
                                  ? top - el->sup->height / 2 + el->sup->ascent
                                  : y - (el->ascent - Omml_Px(zone, c.superscriptShiftUp, size));
      status = Omml_DrawList(engine, zone, el->sup, xs, baseline);
      if (status != VK_SUCCESS) return status;
    }
    if (subShown) {
      const double baseline =
          textSize == 0 ? top + sym.height + el->sub->ascent / 2
                        : y + Omml_Px(zone, c.subscriptBaselineDropMin, size) + (sym.height - el->ascent);
      status = Omml_DrawList(engine, zone, el->sub, xs - kern, baseline);
      if (status != VK_SUCCESS) return status;
    }
    const double subW = subShown ? el->sub->width : 0, supW = supShown ? el->sup->width : 0;
    // Repeats the width sum of Omml_MeasureNary: the operand starts after the wider limit, with
    // the kern taken off the lower one, and integrals go without the second space.
    return Omml_DrawList(engine, zone, el->e,
                         xs + std::max(subW - kern, supW) + (integral ? 0 : medium), y);
  }
  const double centre = x + sym.width / 2;
  if (supShown) {
    // Above a picture the limit's box rests on the top edge; above text the position follows from
    // the ascent that drawAsText recorded.
    const double baseline = textSize == 0 ? top - el->sup->height + el->sup->ascent
                                          : y - metrics.typoAscent - el->sup->ascent;
    status = Omml_DrawList(engine, zone, el->sup, centre - el->sup->width / 2, baseline);
    if (status != VK_SUCCESS) return status;
  }
  if (subShown) {
    const double baseline = textSize == 0 ? top + sym.height + el->sub->ascent
                                          : y + std::fabs(double(metrics.typoDescent)) + el->sub->ascent;
    status = Omml_DrawList(engine, zone, el->sub, centre - el->sub->width / 2, baseline);
    if (status != VK_SUCCESS) return status;
  }
  return Omml_DrawList(engine, zone, el->e, x + sym.width + (integral ? 0 : medium), y);
}

// ---- radical ----

int32_t Omml_MeasureRadical(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                            OmmlRadical* el) {
  const int32_t size = el->base.size;
  const double t = Omml_Px(zone, zone->constants.radicalRuleThickness, size);
  const double u = Omml_Px(zone, zone->constants.radicalDegreeBottomRaisePercent, size);
  const bool degree = el->degHide == 0 && el->deg;
  int32_t status = VK_SUCCESS;
  if (degree) status = Omml_MeasureChild(engine, zone, el->deg, kOmmlDegreeScale);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status != VK_SUCCESS) return status;
  double a = 0, h = 0, w = 0;
  if (el->e) {
    DrawTextSize sign{0, 0};
    // The bytes are U+221A, the root sign, sized here to the height of the radicand.
    Omml_SymbolPictureSize("\xe2\x88\x9a", &sign, 0, el->e->height, zone->dpi, 0);
    if (degree) {
      // The degree overlaps the sign by half the sign's width: a radicand of 40, a sign of 12 and
      // a degree of 10 give 40 + 12 + 10 - 6 = 56.
      w = el->e->width + sign.width + el->deg->width - sign.width / 2;
      // The degree stands at half height, so it adds to h only when it is taller than the upper
      // half. A sign of 30 with t + u = 4 gives 34 for a degree of 10, but 17 + 20 = 37 for one of
      // 20.
      h = std::max((sign.height + t + u) / 2 + el->deg->height, sign.height + t + u);
      // Extra height from the degree lies above the radicand, so all of it goes into the ascent.
      a = h - sign.height + el->e->ascent;
    } else {
      w = el->e->width + sign.width;
      h = sign.height + t + u;
      a = u + t + el->e->ascent;
    }
  }
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawRadical(vkdrw::Engine* engine, OmmlZone* zone, OmmlRadical* el,
                         const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const int32_t size = el->base.size;
  const double t = Omml_Px(zone, zone->constants.radicalRuleThickness, size);
  const double u = Omml_Px(zone, zone->constants.radicalDegreeBottomRaisePercent, size);
  const bool degree = el->degHide == 0 && el->deg;
  const double wanted = el->e->height + t + u;
  DrawTextSize sign{0, 0};
  // The width of the sign is needed before it is drawn, since a degree pushes the sign right by
  // its own width less half the sign's.
  Omml_SymbolPictureSize("\xe2\x88\x9a", &sign, 0, wanted, zone->dpi, 0);
  const double xs = degree ? x + el->deg->width - sign.width / 2 : x;
  const double top = y - (t + el->e->ascent + u);
  int32_t status = Omml_DrawSymbolPicture(engine, zone, "\xe2\x88\x9a", &sign, 0, xs, top, wanted,
                                          zone->dpi, 0);
  if (status != VK_SUCCESS) return status;
  const double xb = xs + sign.width;
  // Rounded down to whole pixels: at size 24 and 96 dpi, 1.48 becomes 1. The rule starts p to the
  // left of the radicand, so it reaches into the sign by that much.
  const double p = std::floor(Omml_Px(zone, 190, size));
  Omml_DrawRule(engine, 0xff000000u, p, xb - p, top, xb + el->e->width, top);
  status = Omml_DrawList(engine, zone, el->e, xb, y);
  if (status != VK_SUCCESS || !degree) return status;
  // The degree's baseline lies half the wanted height above the radicand's.
  return Omml_DrawList(engine, zone, el->deg, x, y - wanted / 2);
}

// ---- equation array ----

int32_t Omml_MeasureEqArray(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                            OmmlEqArray* el) {
  const double lh = omml_stretch_detail::LineHeight(engine, zone, &el->base);
  const double g = omml_stretch_detail::RowGap(zone, el->rowSpacingRule, el->rowSpacing, lh);
  // The cap keeps the index inside rowHeight. Omml_DrawEqArray applies the same one, so further
  // rows are neither measured nor drawn.
  const int32_t n = el->rows ? std::min(el->rowCount, kOmmlMaxRows) : 0;
  double w = 0, h = 0;
  std::fill(el->rowHeight, el->rowHeight + kOmmlMaxRows, 0.0);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t status = Omml_MeasureChild(engine, zone, &el->rows[i], 1.0);
    if (status != VK_SUCCESS) return status;
    const OmmlElementList& row = el->rows[i];
    w = std::max(w, row.width);
    // g is the least distance from one row to the next, so the last row keeps its own height: with
    // g 20, heights of 12, 25 and 10 become 20, 25 and 10, or 55 in all.
    el->rowHeight[i] = row.height > g || i == n - 1 ? row.height : g;
    h += el->rowHeight[i];
  }
  // The ascent can depend on el->height, which this call fills in, so 0 is passed and the list's
  // ascent is raised separately afterwards.
  Omml_FinishMeasure(list, w, h, 0, &el->width, &el->height, false);
  // The ascent has to agree with StackTop: the full height by default, the first row's ascent for
  // baseJc 0, and half the height plus the axis height for 1.
  double a = el->height;
  if (el->baseJc == 0) a = n > 0 ? el->rows[0].ascent * list->scale : 0;
  if (el->baseJc == 1) a = el->height / 2 + Omml_Px(zone, zone->constants.axisHeight, el->base.size);
  list->ascent = std::max(list->ascent, a);
  return VK_SUCCESS;
}

int32_t Omml_DrawEqArray(vkdrw::Engine* engine, OmmlZone* zone, OmmlEqArray* el,
                         const OmmlElementList*, double x, double y) {
  const int32_t n = el->rows ? std::min(el->rowCount, kOmmlMaxRows) : 0;
  if (n == 0) return VK_SUCCESS;
  const double top = omml_stretch_detail::StackTop(zone, &el->base, el->baseJc, y,
                                                   el->rows[0].ascent, el->height);
  for (int32_t i = 0; i < n; ++i) {
    const OmmlElementList& row = el->rows[i];
    const double rowTop = omml_stretch_detail::RowTop(top, el->height, el->rowHeight, i, n);
    // Narrower rows are centred: a row of 60 in a width of 100 starts 20 in.
    const int32_t status = Omml_DrawList(engine, zone, &el->rows[i],
                                         x + (el->width - row.width) / 2, rowTop + row.ascent);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// ---- matrix ----

int32_t Omml_MeasureMatrixRow(vkdrw::Engine* engine, OmmlZone* zone, OmmlMatrix* matrix,
                              int32_t r) {
  OmmlMatrixRow& row = matrix->rows[r];
  // Rows may differ in their number of cells. A null cell list counts as empty, and the longest
  // row decides maxColumns.
  const int32_t cells = row.cells ? std::min(row.cellCount, kOmmlMaxColumns) : 0;
  row.tallest = 0;
  for (int32_t j = 0; j < cells; ++j) {
    const int32_t status = Omml_MeasureChild(engine, zone, &row.cells[j], 1.0);
    if (status != VK_SUCCESS) return status;
    const OmmlElementList& cell = row.cells[j];
    // These maxima only grow, so Omml_MeasureMatrix must clear them before the first row, or a
    // second measuring would keep old sizes.
    matrix->rowHeight[r] = std::max(matrix->rowHeight[r], cell.height);
    matrix->rowAscent[r] = std::max(matrix->rowAscent[r], cell.ascent);
    row.tallest = std::max(row.tallest, cell.height);
    matrix->colWidth[j] = std::max(matrix->colWidth[j], cell.width);
  }
  matrix->maxColumns = std::max(matrix->maxColumns, cells);
  return VK_SUCCESS;
}

int32_t Omml_MeasureMatrix(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                           OmmlMatrix* el) {
  const double lh = omml_stretch_detail::LineHeight(engine, zone, &el->base);
  const double g = omml_stretch_detail::RowGap(zone, el->rowSpacingRule, el->rowSpacing, lh);
  const double cg = omml_stretch_detail::ColumnGap(zone, el->colGapRule, el->colGap, lh);
  // The smallest column width, converted from twentieths of a point.
  const double cs = el->colSpacing * zone->dpi / 1440.0;
  for (double* a : {el->rowHeight, el->rowAscent, el->colAdvance, el->colWidth})
    std::fill(a, a + kOmmlMaxRows, 0.0);
  el->maxColumns = 0;
  const int32_t n = el->rows ? std::min(el->rowCount, kOmmlMaxRows) : 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t status = Omml_MeasureMatrixRow(engine, zone, el, i);
    if (status != VK_SUCCESS) return status;
  }
  double h = 0, w = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Waits until the cells are measured, because the raised height must not depend on which cell
    // came first; the last row is exempt, as no row follows it.
    if (i < n - 1 && el->rowHeight[i] <= g) el->rowHeight[i] = g;
    h += el->rowHeight[i];
  }
  for (int32_t j = 0; j < el->maxColumns; ++j) {
    el->colWidth[j] = std::max(cs, el->colWidth[j]);
    // The gap goes into the advance but not into colWidth, which drawing needs for aligning cells.
    // Widths of 20 and 30 with a gap of 10 give advances of 30 and 30, so w is 60.
    el->colAdvance[j] = j == el->maxColumns - 1 ? el->colWidth[j] : cg + el->colWidth[j];
    w += el->colAdvance[j];
  }
  double a = h;
  if (el->baseJc == 0) a = n > 0 ? el->rowAscent[0] : 0;
  if (el->baseJc == 1) a = Omml_Px(zone, zone->constants.axisHeight, el->base.size) + h / 2;
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawMatrixRow(vkdrw::Engine* engine, OmmlZone* zone, OmmlMatrix* matrix, int32_t r,
                           double x, double y) {
  OmmlMatrixRow& row = matrix->rows[r];
  const int32_t cells = row.cells ? std::min(row.cellCount, kOmmlMaxColumns) : 0;
  for (int32_t j = 0; j < cells; ++j) {
    const OmmlElementList& cell = row.cells[j];
    double cx = x;
    // In a column of 40, a cell of 24 starts 8 in when centred and 16 in when right-aligned; other
    // values of mcJc leave it at the left.
    if (matrix->mcJc == 1) cx = x + (matrix->colWidth[j] - cell.width) / 2;
    if (matrix->mcJc == 2) cx = x + matrix->colWidth[j] - cell.width;
    const int32_t status = Omml_DrawList(engine, zone, &row.cells[j], cx, y);
    if (status != VK_SUCCESS) return status;
    // Moves on by the column and not by the cell, which keeps the columns lined up from row to
    // row.
    x += matrix->colAdvance[j];
  }
  return VK_SUCCESS;
}

int32_t Omml_DrawMatrix(vkdrw::Engine* engine, OmmlZone* zone, OmmlMatrix* el,
                        const OmmlElementList*, double x, double y) {
  const int32_t n = el->rows ? std::min(el->rowCount, kOmmlMaxRows) : 0;
  if (n == 0) return VK_SUCCESS;
  const double top =
      omml_stretch_detail::StackTop(zone, &el->base, el->baseJc, y, el->rowAscent[0], el->height);
  for (int32_t i = 0; i < n; ++i) {
    const double rowTop = omml_stretch_detail::RowTop(top, el->height, el->rowHeight, i, n);
    // The baseline lies below the row's top by the largest ascent among its cells, so the cells
    // share one baseline and none rises above the row.
    const int32_t status = Omml_DrawMatrixRow(engine, zone, el, i, x, rowTop + el->rowAscent[i]);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
