// Constructs built from fixed offsets around their children: accents, bars,
// boxes, border boxes, phantoms, fractions, function apply, group
// characters, limits and the four script forms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrawObjects.h"
#include "OmmlLayout.h"
#include "vkstatus.h"

namespace omml_constructs_detail {


// These three let a missing child count as zero extent, so the size formulas below need no null
// branch of their own. Code that reads el->e->width and the like directly has to check the pointer
// first.
double W(const OmmlElementList* l) { return l ? l->width : 0; }
double H(const OmmlElementList* l) { return l ? l->height : 0; }
double A(const OmmlElementList* l) { return l ? l->ascent : 0; }

// Measures the base of a single-base construct at scale 1.
int32_t MeasureBase(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* base) {
  // Has to run before W, H or A are read for the base, because the sizes they return are the ones
  // this measure leaves in the list.
  return Omml_MeasureChild(engine, zone, base, 1.0);
}

}  // namespace omml_constructs_detail

using omml_constructs_detail::A;
using omml_constructs_detail::H;
using omml_constructs_detail::W;

int32_t Omml_DrawRule(vkdrw::Engine* engine, uint32_t colour, double width, double x1, double y1,
                      double x2, double y2) {
  // Starts as null so that the test before disposal can tell whether a pen was made.
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, colour, 0, &pen, nullptr, width);
  // The status is held in a variable because the pen has to be released before returning, whether
  // or not the line could be drawn.
  const int32_t status = DrawObjs_Line(engine, pen, x1, y1, x2, y2);
  if (pen) DrawObjs_DisposeObject(engine, pen);
  return status;
}

// ---- box and phantom ----

int32_t Omml_MeasureBox(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                        OmmlBox* el) {
  const int32_t status = omml_constructs_detail::MeasureBase(engine, zone, el->e);
  // Returning here skips Omml_FinishMeasure, so an element whose child fails adds nothing to the
  // enclosing list. The other measure routines in this file leave early in the same way.
  if (status != VK_SUCCESS) return status;
  // The box adds no space: its size and ascent are exactly those of its base, which is why the
  // draw routine can pass x and y on unchanged. A null base gives 0 x 0.
  Omml_FinishMeasure(list, W(el->e), H(el->e), A(el->e), &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawBox(vkdrw::Engine* engine, OmmlZone* zone, OmmlBox* el, const OmmlElementList*,
                     double x, double y) {
  return Omml_DrawChild(engine, zone, el->e, x, y);
}

// Uses the same arithmetic as the box, so a phantom takes up the full width, height and ascent of
// its base.
int32_t Omml_MeasurePhantom(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                            OmmlPhantom* el) {
  const int32_t status = omml_constructs_detail::MeasureBase(engine, zone, el->e);
  if (status != VK_SUCCESS) return status;
  Omml_FinishMeasure(list, W(el->e), H(el->e), A(el->e), &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawPhantom(vkdrw::Engine* engine, OmmlZone* zone, OmmlPhantom* el,
                         const OmmlElementList*, double x, double y) {
  return Omml_DrawChild(engine, zone, el->e, x, y);
}

// ---- accent ----

int32_t Omml_MeasureAccent(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                           OmmlAccent* el) {
  // Room above the base is reserved only when there is an accent character. With an empty one k is
  // 0 and the element measures like its bare base.
  const double k = el->accentChar[0] ? Omml_Px(zone, zone->constants.axisHeight, el->base.size) : 0;
  const int32_t status = omml_constructs_detail::MeasureBase(engine, zone, el->e);
  if (status != VK_SUCCESS) return status;
  // The room k goes into both the height and the ascent, so the element grows upwards and the base
  // keeps its baseline. With a base of height 20 and ascent 15 and k = 5, the element is 25 high
  // with ascent 20. Without a base only the height k is kept, and the ascent is not to be raised.
  if (el->e)
    Omml_FinishMeasure(list, el->e->width, el->e->height + k, k + el->e->ascent, &el->width,
                       &el->height);
  else
    Omml_FinishMeasure(list, 0, k, 0, &el->width, &el->height, false);
  return VK_SUCCESS;
}

int32_t Omml_DrawAccent(vkdrw::Engine* engine, OmmlZone* zone, OmmlAccent* el,
                        const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  int32_t status = Omml_DrawList(engine, zone, el->e, x, y);
  // The base is drawn first, and its status is also the final result when there is no accent
  // character to add.
  if (status != VK_SUCCESS || !el->accentChar[0]) return status;
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
  // This is the top of the measured box: the reserved room plus the base's ascent above the
  // baseline. It repeats the constant used in Omml_MeasureAccent, so the two have to change
  // together.
  const double top = y - (Omml_Px(zone, zone->constants.axisHeight, el->base.size) + el->e->ascent);
  // The count is bounded by the size of the field, so a text that fills it without a terminating
  // zero is not read past its end.
  const int32_t length = int32_t(strnlen(el->accentChar, sizeof el->accentChar));
  return Omml_DrawText(engine, el->accentChar, length, &desc, 0xff000000u, x + el->width / 2, top,
                       0);
}

// ---- bar ----

int32_t Omml_MeasureBar(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                        OmmlBar* el) {
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = el->base.size;
  // Stays 0 for a barPos other than 0 (bar above) and 1 (bar below), so such an element gets no
  // extra height. Omml_DrawBar draws no line for it either.
  double d = 0;
  if (el->barPos == 0)
    d = Omml_PxPoints(zone, c.overbarRuleThickness, size) +
        Omml_PxPoints(zone, c.overbarExtraAscender, size);
  else if (el->barPos == 1)
    d = Omml_PxPoints(zone, c.underbarExtraDescender, size) +
        Omml_PxPoints(zone, c.underbarRuleThickness, size);
  const int32_t status = omml_constructs_detail::MeasureBase(engine, zone, el->e);
  if (status != VK_SUCCESS) return status;
  const bool raise = el->e && (el->barPos == 0 || el->barPos == 1);
  // Only a bar above moves the top of the element. With a base of height 20 and ascent 15 and d =
  // 3, both positions give a height of 23, but the ascent is 18 for a bar above and stays 15 for a
  // bar below.
  const double a = el->barPos == 0 ? A(el->e) + d : A(el->e);
  Omml_FinishMeasure(list, W(el->e), H(el->e) + d, a, &el->width, &el->height, raise);
  return VK_SUCCESS;
}

int32_t Omml_DrawBar(vkdrw::Engine* engine, OmmlZone* zone, OmmlBar* el, const OmmlElementList*,
                     double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const int32_t status = Omml_DrawList(engine, zone, el->e, x, y);
  if (status != VK_SUCCESS) return status;
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = el->base.size;
  const double t = Omml_PxPoints(zone, c.overbarRuleThickness, size);
  // For a bar above, the line lies at the top of the measured box. With thickness 1, extra
  // ascender 2 and a base ascent of 15 it is drawn at y - 18, the same 18 that Omml_MeasureBar
  // reports as ascent.
  double y0;
  if (el->barPos == 0)
    y0 = y - (t + Omml_PxPoints(zone, c.overbarExtraAscender, size) + el->e->ascent);
  else if (el->barPos == 1)
    y0 = y - (t + Omml_PxPoints(zone, c.underbarExtraDescender, size) + el->e->ascent) +
         (el->height - t);
  else
    return VK_SUCCESS;
  // The pen gets whole pixels while the position uses the exact thickness: 1.8 is drawn with a
  // width of 1, and anything below 1 becomes width 0.
  return Omml_DrawRule(engine, el->base.colour, std::floor(t), x, y0, x + el->width, y0);
}

// ---- border box ----

int32_t Omml_MeasureBorderBox(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                              OmmlBorderBox* el) {
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = el->base.size;
  // The distance from the base to the outer edge on one side. Omml_DrawBorderBox computes the same
  // sum again, so a change here has to be made there too.
  const double d = Omml_PxPoints(zone, c.overbarVerticalGap, size) +
                   Omml_PxPoints(zone, c.overbarRuleThickness, size) +
                   Omml_PxPoints(zone, c.overbarExtraAscender, size);
  const int32_t status = omml_constructs_detail::MeasureBase(engine, zone, el->e);
  if (status != VK_SUCCESS) return status;
  // A side adds its distance only when it is shown. With a base of 30 x 20, ascent 15, d = 4 and
  // only the left side hidden, the width is 34, the height 28 and the ascent 19. Of the four sides
  // only the top affects the ascent.
  const double h = H(el->e) + (el->hideTop ? 0 : d) + (el->hideBot ? 0 : d);
  const double w = W(el->e) + (el->hideLeft ? 0 : d) + (el->hideRight ? 0 : d);
  Omml_FinishMeasure(list, w, h, A(el->e) + (el->hideTop ? 0 : d), &el->width, &el->height,
                     el->e != nullptr);
  return VK_SUCCESS;
}

int32_t Omml_DrawBorderBox(vkdrw::Engine* engine, OmmlZone* zone, OmmlBorderBox* el,
                           const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = el->base.size;
  const double d = Omml_PxPoints(zone, c.overbarVerticalGap, size) +
                   Omml_PxPoints(zone, c.overbarRuleThickness, size) +
                   Omml_PxPoints(zone, c.overbarExtraAscender, size);
  const double t = Omml_PxPoints(zone, c.overbarRuleThickness, size);
  // A visible left side pushes the base right by the padding that the measure added for it. The
  // baseline is passed on unchanged, since the padding at the top is already part of the ascent.
  int32_t status = Omml_DrawList(engine, zone, el->e, x + (el->hideLeft ? 0 : d), y);
  if (status != VK_SUCCESS) return status;
  vkdrw::Pen* pen = nullptr;
  // One pen serves all the sides, so it may only be released after the last line. Its width is cut
  // to whole pixels, as for the bar.
  DrawObjs_MakePen(engine, el->base.colour, 0, &pen, nullptr, std::floor(t));
  const double y0 = y - (d + el->e->ascent);
  const double bottom = y0 + el->height - t, right = x + el->width;
  // The status is known to be VK_SUCCESS here, so the first side needs no test of it. Each later
  // side is drawn only while that holds, which keeps the first failure as the result and still
  // reaches the release of the pen.
  if (!el->hideTop) status = DrawObjs_Line(engine, pen, x, y0, right, y0);
  if (status == VK_SUCCESS && !el->hideBot) status = DrawObjs_Line(engine, pen, x, bottom, right, bottom);
  if (status == VK_SUCCESS && !el->hideLeft) status = DrawObjs_Line(engine, pen, x, y0, x, bottom);
  if (status == VK_SUCCESS && !el->hideRight)
    status = DrawObjs_Line(engine, pen, right, y0, right, bottom);
  if (pen) DrawObjs_DisposeObject(engine, pen);
  return status;
}

// ---- fraction ----

int32_t Omml_MeasureFraction(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                             OmmlFraction* el) {
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = el->base.size;
  const double g = Omml_Px(zone, c.fractionNumDisplayStyleGapMin, size);
  const double r = Omml_Px(zone, c.fractionRuleThickness, size);
  const double a = Omml_Px(zone, c.axisHeight, size);
  // With inlineMath equal to 1 both parts are set at script size, 0.73 of the normal size;
  // otherwise they keep the full size.
  const double partScale = zone->inlineMath == 1 ? kOmmlScriptScale : 1.0;
  for (OmmlElementList* part : {el->num, el->den}) {
    if (!part) continue;
    // Set before the part is measured, so the flag is already in place while its contents are laid
    // out.
    part->scriptFlag = 1;
    const int32_t status = Omml_MeasureChild(engine, zone, part, partScale);
    if (status != VK_SUCCESS) return status;
  }
  // These stay 0 when the numerator or denominator is missing, or when fracType has no branch
  // below. The element is then finished with no size, although the parts that exist have been
  // measured.
  double asc = 0, h = 0, w = 0;
  const OmmlElementList* num = el->num;
  const OmmlElementList* den = el->den;
  if (num && den) {
    if (el->fracType == 0) {
      // From the top down: numerator, gap g, rule r, axis height a, then the denominator, whose
      // top lies on the baseline. With both parts 10 high, g = 2, r = 1 and a = 4, the ascent is
      // 17 and the height 27.
      asc = num->height + r + a + g;
      h = den->height + asc;
      w = std::max(num->width, den->width);
    } else if (el->fracType == 3) {
      // The same stack without the rule: r is left out, so the parts stand g + a apart.
      asc = g + a + num->height;
      h = den->height + num->height + a + g;
      w = std::max(num->width, den->width);
    } else if (el->fracType == 2) {
      DrawFontDesc desc;
      Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
      // The slash has to be measured with the same font description that Omml_DrawFraction uses.
      // If the italic setting differed between them, the width reserved and the width drawn could
      // differ.
      desc.italic = 0;
      DrawTextSize slash{0, 0};
      Omml_MeasureChar(engine, "/", &desc, &slash, zone);
      // Side by side the parts share one baseline, so the larger ascent and the larger height are
      // taken and the widths are added to that of the slash.
      asc = std::max(num->ascent, den->ascent);
      h = std::max(num->height, den->height);
      w = num->width + den->width + slash.width;
    }
  }
  Omml_FinishMeasure(list, w, h, asc, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawFraction(vkdrw::Engine* engine, OmmlZone* zone, OmmlFraction* el,
                          const OmmlElementList*, double x, double y) {
  OmmlElementList* num = el->num;
  OmmlElementList* den = el->den;
  // Matches the measure, which gives a fraction with a missing part no size.
  if (!num || !den) return VK_SUCCESS;
  const OmmlMathConstants& c = zone->constants;
  const int32_t size = el->base.size;
  const double g = Omml_Px(zone, c.fractionNumDisplayStyleGapMin, size);
  const double r = Omml_Px(zone, c.fractionRuleThickness, size);
  const double a = Omml_Px(zone, c.axisHeight, size);
  if (el->fracType == 0 || el->fracType == 3) {
    if (el->fracType == 0) {
      // The rule is drawn in whole pixels, and its position uses that floored thickness as well.
      // With r = 1.6 and a = 4 it is 1 wide and lies at y - 5.
      const double p = std::floor(r);
      Omml_DrawRule(engine, el->base.colour, p, x, y - a - p, x + el->width, y - a - p);
    }
    // The distance from the baseline up to the bottom of the numerator. It has to be the same sum
    // as in the measured ascent. With g = 2, r = 1, a = 4 and a numerator 10 high, the numerator
    // fills y - 17 to y - 7.
    const double lift = el->fracType == 0 ? g + r + a : g + a;
    int32_t status = Omml_DrawList(engine, zone, num, x + (el->width - num->width) / 2,
                                   y - (lift + num->height) + num->ascent);
    if (status != VK_SUCCESS) return status;
    // Adding the ascent puts the top of the denominator, not its baseline, on y. Each part is
    // centred in the element by its own width.
    return Omml_DrawList(engine, zone, den, x + (el->width - den->width) / 2, y + den->ascent);
  }
  if (el->fracType != 2) return VK_SUCCESS;  // skewed: measured as nothing, drawn as nothing
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
  desc.italic = 0;
  DrawTextSize slash{0, 0};
  Omml_MeasureChar(zone->measureEngine ? zone->measureEngine : engine, "/", &desc, &slash, zone);
  int32_t status = Omml_DrawText(engine, "/", 1, &desc, el->base.colour, x + num->width,
                                 y + Omml_TextBaselineOffset(engine, zone, &desc), 4);
  if (status != VK_SUCCESS) return status;
  status = Omml_DrawList(engine, zone, num, x, y);
  if (status != VK_SUCCESS) return status;
  // The denominator follows the numerator and the slash on the same baseline. With a numerator 10
  // wide and a slash 4 wide it starts at x + 14.
  return Omml_DrawList(engine, zone, den, x + num->width + slash.width, y);
}

// ---- function apply ----

int32_t Omml_MeasureFunction(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                             OmmlFunction* el) {
  const double sp = Omml_Px(zone, zone->constants.mediumMathSpace, el->base.size);
  int32_t status = Omml_MeasureChild(engine, zone, el->fName, 1.0);
  // The argument is measured only once the name has succeeded, so the first failure is the one
  // returned.
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status != VK_SUCCESS) return status;
  const bool both = el->fName && el->e;
  Omml_FinishMeasure(list, W(el->fName) + sp + W(el->e),
                     both ? std::max(el->fName->height, el->e->height) : 0,
                     both ? std::max(el->fName->ascent, el->e->ascent) : 0, &el->width,
                     &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawFunction(vkdrw::Engine* engine, OmmlZone* zone, OmmlFunction* el,
                          const OmmlElementList*, double x, double y) {
  const double sp = Omml_Px(zone, zone->constants.mediumMathSpace, el->base.size);
  const int32_t status = Omml_DrawChild(engine, zone, el->fName, x, y);
  if (status != VK_SUCCESS) return status;
  // The same gap as in the measure lies between name and argument. With a name 20 wide, a gap of 3
  // and an argument 15 wide, the element is 38 wide and the argument starts at x + 23. Both stand
  // on the baseline y.
  return Omml_DrawChild(engine, zone, el->e, x + W(el->fName) + sp, y);
}

// ---- group character ----

namespace omml_constructs_detail {

// The first word tells where the character stands relative to the base, the second which edge
// vertJc selects. Measure and draw both branch on this value rather than on the raw fields, so
// they cannot disagree about a combination.
enum GroupPlacement { kGroupBelowTop = 1, kGroupAboveBottom, kGroupAboveTop, kGroupBelowBottom, kGroupOther };

// P1 (bottom, top) is the default.
GroupPlacement Placement(const OmmlGroupChar* el) {
  if (el->groupPos == 1 && el->vertJc == 0) return kGroupBelowTop;
  if (el->groupPos == 0 && el->vertJc == 1) return kGroupAboveBottom;
  if (el->groupPos == 0 && el->vertJc == 0) return kGroupAboveTop;
  if (el->groupPos == 1 && el->vertJc == 1) return kGroupBelowBottom;
  // Reached when either field is something other than 0 or 1. Such an element is still measured
  // with its base, but Omml_DrawGroupChar draws nothing for it.
  return kGroupOther;
}

}  // namespace omml_constructs_detail

int32_t Omml_MeasureGroupChar(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                              OmmlGroupChar* el) {
  using namespace omml_constructs_detail;
  const GroupPlacement p = Placement(el);
  const double k = el->groupChr[0] ? Omml_Px(zone, zone->constants.axisHeight, el->base.size) : 0;
  // When groupPos and vertJc are equal, the character takes the baseline of the line and the base
  // becomes the small part above or below it, hence the script scale. In the other placements the
  // base keeps the baseline and its full size.
  const double baseScale = p == kGroupAboveTop || p == kGroupBelowBottom ? kOmmlScriptScale : 1.0;
  const int32_t status = Omml_MeasureChild(engine, zone, el->e, baseScale);
  if (status != VK_SUCCESS) return status;
  if (!el->e) {
    Omml_FinishMeasure(list, 0, k, 0, &el->width, &el->height, false);
    return VK_SUCCESS;
  }
  // The ascent of the base alone is right when the character hangs below it, because the extra
  // room then lies under the baseline.
  double a = el->e->ascent;
  if (p == kGroupAboveBottom || p == kGroupBelowBottom) a = k + el->e->ascent;
  // Here the character stands on the baseline and the whole base hangs under it, so only the room
  // for the character counts as ascent. With k = 5 and a base of height 16 and ascent 12, the
  // ascent is 5 and the height 21; with the character above a base that keeps the baseline, it is
  // 17 and 21.
  if (p == kGroupAboveTop) a = k;
  Omml_FinishMeasure(list, el->e->width, el->e->height + k, a, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawGroupChar(vkdrw::Engine* engine, OmmlZone* zone, OmmlGroupChar* el,
                           const OmmlElementList*, double x, double y) {
  using namespace omml_constructs_detail;
  const GroupPlacement p = Placement(el);
  if (!el->e || p == kGroupOther) return VK_SUCCESS;
  const double axis = Omml_Px(zone, zone->constants.axisHeight, el->base.size);
  const OmmlElementList* base = el->e;
  if (el->groupChr[0]) {
    DrawFontDesc desc;
    Omml_MakeFontDesc(&desc, nullptr, &el->base, zone->dpi);
    // Cleared before both measuring and drawing, so the width used for centring belongs to the
    // glyph that is drawn.
    desc.italic = 0;
    DrawTextSize cw{0, 0};
    Omml_MeasureChar(zone->measureEngine ? zone->measureEngine : engine, el->groupChr, &desc, &cw, zone);
    // Centres the character over the element: with an element 40 wide and a character 10 wide it
    // starts at x + 15.
    const double xc = x + (el->width - cw.width) / 2;
    const int32_t length = int32_t(strnlen(el->groupChr, sizeof el->groupChr));
    int32_t status;
    // In these two placements the character is the part on the line's own baseline, so its
    // position depends on y alone and not on the base.
    if (p == kGroupAboveTop || p == kGroupBelowBottom)
      status = Omml_DrawText(engine, el->groupChr, length, &desc, el->base.colour, xc,
                             y + Omml_TextBaselineOffset(engine, zone, &desc), 4);
    else if (p == kGroupBelowTop)
      status = Omml_DrawText(engine, el->groupChr, length, &desc, el->base.colour, xc,
                             y - base->ascent + el->height, 2);
    else
      // Above the base: the character's baseline on the base's top, so that
      // its ink (an arrow or brace stands about the math axis above its own
      // baseline) fills the axis height reserved over the base. Anchored by
      // its box's top it would stand as low as the letters.
      status = Omml_DrawText(engine, el->groupChr, length, &desc, el->base.colour, xc,
                             y - base->ascent + Omml_TextBaselineOffset(engine, zone, &desc), 4);
    if (status != VK_SUCCESS) return status;
  }
  // The base sits on the line's baseline unless the character has taken it.
  double baseline = y;
  // Puts the top of the base on y, directly under the character.
  if (p == kGroupAboveTop) baseline = y + base->ascent;
  // Puts the bottom of the base one axis height above y. With axis 5 and a base of height 16 and
  // ascent 12, the base's baseline is y - 9 and it fills y - 21 to y - 5.
  if (p == kGroupBelowBottom) baseline = y - (axis + base->height) + base->ascent;
  return Omml_DrawList(engine, zone, el->e, x, baseline);
}

// ---- limits ----

int32_t Omml_MeasureLowerLimit(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                               OmmlLimit* el) {
  int32_t status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->lim, kOmmlScriptScale);
  if (status != VK_SUCCESS) return status;
  double a = 0, h = 0, w = 0;
  // Both parts are needed; with one missing the element has no size, and the draw routine skips it
  // too.
  if (el->e && el->lim) {
    const double g = Omml_Px(zone, zone->constants.lowerLimitGapMin, el->base.size);
    a = el->e->ascent;
    // The gap and the limit lie wholly below the base, so they add to the height but leave the
    // ascent as it is.
    h = el->e->height + g + el->lim->height;
    w = std::max(el->e->width, el->lim->width);
  }
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_MeasureUpperLimit(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                               OmmlLimit* el) {
  int32_t status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->lim, kOmmlScriptScale);
  if (status != VK_SUCCESS) return status;
  double a = 0, h = 0, w = 0;
  if (el->e && el->lim) {
    const double g = Omml_Px(zone, zone->constants.upperLimitGapMin, el->base.size);
    // Here the limit and gap lie above the base and count towards the ascent as well. With a base
    // of height 16 and ascent 12, a gap of 2 and a limit 8 high, the ascent is 22 and the height
    // 26.
    a = el->e->ascent + g + el->lim->height;
    h = el->lim->height + el->e->height + g;
    w = std::max(el->e->width, el->lim->width);
  }
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

namespace omml_constructs_detail {

// The wider of base and limit starts at x, the other is centred on it.
int32_t DrawLimitPair(vkdrw::Engine* engine, OmmlZone* zone, OmmlLimit* el, double x, double y,
                      double limitBaseline) {
  // Both lists are dereferenced without a test, so callers have to rule out null first. With a
  // base 30 wide and a limit 10 wide, the base starts at x and the limit at x + 10.
  const double wide = std::max(el->e->width, el->lim->width);
  int32_t status =
      Omml_DrawList(engine, zone, el->e, x + (wide - el->e->width) / 2, y);
  if (status != VK_SUCCESS) return status;
  return Omml_DrawList(engine, zone, el->lim, x + (wide - el->lim->width) / 2, limitBaseline);
}

}  // namespace omml_constructs_detail

int32_t Omml_DrawLowerLimit(vkdrw::Engine* engine, OmmlZone* zone, OmmlLimit* el,
                            const OmmlElementList*, double x, double y) {
  if (!el->e || !el->lim) return VK_SUCCESS;
  // The limit is placed from the bottom of the measured box upwards. With a base of height 16 and
  // ascent 12, a gap of 2 and a limit of height 8 and ascent 6, the box is 26 high and the limit's
  // baseline is y + 12. Its top is then y + 6, which is 2 below the base's bottom at y + 4.
  return omml_constructs_detail::DrawLimitPair(
      engine, zone, el, x, y,
      y - el->e->ascent + el->height - el->lim->height + el->lim->ascent);
}

int32_t Omml_DrawUpperLimit(vkdrw::Engine* engine, OmmlZone* zone, OmmlLimit* el,
                            const OmmlElementList*, double x, double y) {
  if (!el->e || !el->lim) return VK_SUCCESS;
  return omml_constructs_detail::DrawLimitPair(engine, zone, el, x, y,
                                               y - el->height + el->lim->ascent);
}

// ---- scripts ----

int32_t Omml_MeasureSubScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                              OmmlSub* el) {
  int32_t status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->sub, kOmmlScriptScale);
  if (status != VK_SUCCESS) return status;
  double a = 0, h = 0, w = 0;
  if (el->e && el->sub) {
    a = el->e->ascent;
    // The script's baseline lies the drop below the bottom of the base, so only the script's
    // descent adds to that. With a base 16 high, a drop of 3 and a script of height 8 and ascent
    // 6, the height is 21.
    h = el->e->height + Omml_Px(zone, zone->constants.subscriptBaselineDropMin, el->base.size) +
        (el->sub->height - el->sub->ascent);
    w = el->e->width + el->sub->width;
  }
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawSubScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlSub* el,
                           const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const int32_t status = Omml_DrawList(engine, zone, el->e, x, y);
  if (status != VK_SUCCESS) return status;
  // Measured from the bottom of the base, not from its baseline. With a drop of 3 and a base of
  // height 16 and ascent 12, the script's baseline is y + 7.
  const double drop = Omml_Px(zone, zone->constants.subscriptBaselineDropMin, el->base.size);
  return Omml_DrawChild(engine, zone, el->sub, x + el->e->width,
                        y + drop + (el->e->height - el->e->ascent));
}

int32_t Omml_MeasureSupScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                              OmmlSup* el) {
  int32_t status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->sup, kOmmlScriptScale);
  if (status != VK_SUCCESS) return status;
  double a = 0, h = 0, w = 0;
  if (el->e && el->sup) {
    // How far the script rises above the top of the base. Its baseline lies the shift below that
    // top, so only the rest of its ascent sticks out. A script ascent of 6 and a shift of 4 give
    // 2, which is added to both ascent and height.
    const double e = el->sup->ascent - Omml_Px(zone, zone->constants.superscriptShiftUp, el->base.size);
    a = el->e->ascent + e;
    h = el->e->height + e;
    w = el->e->width + el->sup->width;
  }
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

int32_t Omml_DrawSupScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlSup* el,
                           const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const int32_t status = Omml_DrawList(engine, zone, el->e, x, y);
  if (status != VK_SUCCESS) return status;
  // Despite its name this is used as a distance down from the top of the base, so a larger value
  // sets the script lower. With a base ascent of 12 and a shift of 4 the script's baseline is y -
  // 8.
  const double shift = Omml_Px(zone, zone->constants.superscriptShiftUp, el->base.size);
  return Omml_DrawChild(engine, zone, el->sup, x + el->e->width, y - (el->e->ascent - shift));
}

namespace omml_constructs_detail {

// Shared by scripts after and before the base, since the size is the same whichever side the
// scripts stand on.
int32_t MeasureBothScripts(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                           OmmlSubSup* el) {
  int32_t status = Omml_MeasureChild(engine, zone, el->e, 1.0);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->sub, kOmmlScriptScale);
  if (status == VK_SUCCESS) status = Omml_MeasureChild(engine, zone, el->sup, kOmmlScriptScale);
  if (status != VK_SUCCESS) return status;
  double a = 0, h = 0, w = 0;
  // All three lists are needed here; with any of them missing the element is finished with no
  // size.
  if (el->e && el->sub && el->sup) {
    const OmmlMathConstants& c = zone->constants;
    const double e = el->sup->ascent - Omml_Px(zone, c.superscriptBaselineDropMax, el->base.size);
    a = el->e->ascent + e;
    h = el->e->height + e + Omml_Px(zone, c.subscriptBaselineDropMin, el->base.size) +
        (el->sub->height - el->sub->ascent);
    // The scripts stand one above the other in a single column, so only the wider one counts. A
    // base 20 wide with scripts 8 and 12 wide gives 32.
    w = el->e->width + std::max(el->sub->width, el->sup->width);
  }
  Omml_FinishMeasure(list, w, h, a, &el->width, &el->height);
  return VK_SUCCESS;
}

// Both scripts at xs; the base is the caller's.
int32_t DrawBothScripts(vkdrw::Engine* engine, OmmlZone* zone, OmmlSubSup* el, double xs,
                        double y) {
  // Reads the base's height and ascent to place the scripts, so el->e must not be null. Both
  // callers return early in that case.
  const OmmlMathConstants& c = zone->constants;
  const double drop = Omml_Px(zone, c.subscriptBaselineDropMin, el->base.size);
  const double shift = Omml_Px(zone, c.superscriptShiftUp, el->base.size);
  const int32_t status =
      Omml_DrawChild(engine, zone, el->sub, xs, y + drop + (el->e->height - el->e->ascent));
  if (status != VK_SUCCESS) return status;
  return Omml_DrawChild(engine, zone, el->sup, xs, y - (el->e->ascent - shift));
}

}  // namespace omml_constructs_detail

int32_t Omml_MeasureSubSupScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                                 OmmlSubSup* el) {
  return omml_constructs_detail::MeasureBothScripts(engine, zone, list, el);
}

int32_t Omml_DrawSubSupScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlSubSup* el,
                              const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  const int32_t status = Omml_DrawList(engine, zone, el->e, x, y);
  if (status != VK_SUCCESS) return status;
  // The script column starts at the right edge of the base.
  return omml_constructs_detail::DrawBothScripts(engine, zone, el, x + el->e->width, y);
}

int32_t Omml_MeasurePreScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                              OmmlSubSup* el) {
  return omml_constructs_detail::MeasureBothScripts(engine, zone, list, el);
}

int32_t Omml_DrawPreScript(vkdrw::Engine* engine, OmmlZone* zone, OmmlSubSup* el,
                           const OmmlElementList*, double x, double y) {
  if (!el->e) return VK_SUCCESS;
  // Here the script column comes first, at x itself, and a failure in it leaves the base undrawn.
  const int32_t status = omml_constructs_detail::DrawBothScripts(engine, zone, el, x, y);
  if (status != VK_SUCCESS) return status;
  // The base starts after the wider script, the same maximum that the measure reserved. Scripts 8
  // and 12 wide put it at x + 12, and a missing script counts as 0.
  return Omml_DrawList(engine, zone, el->e, x + std::max(W(el->sub), W(el->sup)), y);
}
