// The walkers over math lists (spacing between elements, the scale of script
// lists) and the zone entries, with the off-screen path of engines of kind 10.
#include <cmath>

#include "DrawPicture.h"
#include "OmmlLayout.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace omml_list_detail {

// Structures after which the next element is spaced like after an operator.
bool SpacesLikeOperator(int32_t kind) {
  // Delimiters, arrays, fractions, functions, matrices and n-ary structures leave the operator
  // state set. Other structures, such as radicals or scripts, clear it again, and runs manage the
  // state themselves through the pointer the list walkers hand them.
  return kind == kOmmlDelimiter || kind == kOmmlEqArray || kind == kOmmlFraction ||
         kind == kOmmlFunction || kind == kOmmlMatrix || kind == kOmmlNary;
}

// Calls f with the element as its record type (kinds 1-20); `fallback` for
// other kinds.
template <class F, class R>
R WithRecord(int32_t kind, const void* element, F f, R fallback) {
  // The type R comes from the fallback alone, so f must return something convertible to it for
  // each record type. Each record also needs the members that the callers' lambdas read, `base`
  // and `width`. Limits share one record for two kinds, and so do the two scripts that hold both a
  // sub and a sup list.
  switch (kind) {
    case kOmmlAccent: return f(static_cast<const OmmlAccent*>(element));
    case kOmmlBar: return f(static_cast<const OmmlBar*>(element));
    case kOmmlBox: return f(static_cast<const OmmlBox*>(element));
    case kOmmlBorderBox: return f(static_cast<const OmmlBorderBox*>(element));
    case kOmmlDelimiter: return f(static_cast<const OmmlDelimiter*>(element));
    case kOmmlEqArray: return f(static_cast<const OmmlEqArray*>(element));
    case kOmmlFraction: return f(static_cast<const OmmlFraction*>(element));
    case kOmmlFunction: return f(static_cast<const OmmlFunction*>(element));
    case kOmmlGroupChar: return f(static_cast<const OmmlGroupChar*>(element));
    case kOmmlLowerLimit:
    case kOmmlUpperLimit: return f(static_cast<const OmmlLimit*>(element));
    case kOmmlMatrix: return f(static_cast<const OmmlMatrix*>(element));
    case kOmmlNary: return f(static_cast<const OmmlNary*>(element));
    case kOmmlPhantom: return f(static_cast<const OmmlPhantom*>(element));
    case kOmmlRadical: return f(static_cast<const OmmlRadical*>(element));
    case kOmmlPreScript:
    case kOmmlSubSupScript: return f(static_cast<const OmmlSubSup*>(element));
    case kOmmlSubScript: return f(static_cast<const OmmlSub*>(element));
    case kOmmlSupScript: return f(static_cast<const OmmlSup*>(element));
    case kOmmlRun: return f(static_cast<const OmmlRun*>(element));
    default: return fallback;
  }
}

// Null for a kind WithRecord does not know. The list walkers read `size` through this pointer
// without a test, so a new kind between kOmmlAccent and kOmmlRun must get its own case in
// WithRecord first.
const OmmlRunBase* BaseOf(int32_t kind, const void* element) {
  return WithRecord(kind, element, [](const auto* e) -> const OmmlRunBase* { return &e->base; },
                    static_cast<const OmmlRunBase*>(nullptr));
}

// Reads what the measuring pass left in the record, so the value has meaning for drawing only
// after the list was measured. It already contains the scale of the list the element stands in.
double WidthOf(int32_t kind, const void* element) {
  return WithRecord(kind, element, [](const auto* e) { return e->width; }, 0.0);
}

// `l` is the list that holds the element, not a list inside it; its width, height and ascent grow
// as elements are measured. Runs have no case here, because Omml_MeasureRun also needs the
// operator state that Omml_MeasureList carries.
int32_t MeasureElement(vkdrw::Engine* e, OmmlZone* z, OmmlElementList* l, int32_t kind, void* el) {
  switch (kind) {
    case kOmmlAccent: return Omml_MeasureAccent(e, z, l, static_cast<OmmlAccent*>(el));
    case kOmmlBar: return Omml_MeasureBar(e, z, l, static_cast<OmmlBar*>(el));
    case kOmmlBox: return Omml_MeasureBox(e, z, l, static_cast<OmmlBox*>(el));
    case kOmmlBorderBox: return Omml_MeasureBorderBox(e, z, l, static_cast<OmmlBorderBox*>(el));
    case kOmmlDelimiter: return Omml_MeasureDelimiter(e, z, l, static_cast<OmmlDelimiter*>(el));
    case kOmmlEqArray: return Omml_MeasureEqArray(e, z, l, static_cast<OmmlEqArray*>(el));
    case kOmmlFraction: return Omml_MeasureFraction(e, z, l, static_cast<OmmlFraction*>(el));
    case kOmmlFunction: return Omml_MeasureFunction(e, z, l, static_cast<OmmlFunction*>(el));
    case kOmmlGroupChar: return Omml_MeasureGroupChar(e, z, l, static_cast<OmmlGroupChar*>(el));
    // Lower and upper limits share the OmmlLimit record, so the kind is the one thing that tells
    // them apart; the same holds for kOmmlPreScript and kOmmlSubSupScript.
    case kOmmlLowerLimit: return Omml_MeasureLowerLimit(e, z, l, static_cast<OmmlLimit*>(el));
    case kOmmlUpperLimit: return Omml_MeasureUpperLimit(e, z, l, static_cast<OmmlLimit*>(el));
    case kOmmlMatrix: return Omml_MeasureMatrix(e, z, l, static_cast<OmmlMatrix*>(el));
    case kOmmlNary: return Omml_MeasureNary(e, z, l, static_cast<OmmlNary*>(el));
    case kOmmlPhantom: return Omml_MeasurePhantom(e, z, l, static_cast<OmmlPhantom*>(el));
    case kOmmlRadical: return Omml_MeasureRadical(e, z, l, static_cast<OmmlRadical*>(el));
    case kOmmlPreScript: return Omml_MeasurePreScript(e, z, l, static_cast<OmmlSubSup*>(el));
    case kOmmlSubScript: return Omml_MeasureSubScript(e, z, l, static_cast<OmmlSub*>(el));
    case kOmmlSubSupScript: return Omml_MeasureSubSupScript(e, z, l, static_cast<OmmlSubSup*>(el));
    case kOmmlSupScript: return Omml_MeasureSupScript(e, z, l, static_cast<OmmlSup*>(el));
    default: return VK_SUCCESS;
  }
}

// Counterpart of MeasureElement with the same set of kinds; a kind added to one must be added to
// the other, or an element takes up room without being painted. The draw functions take the
// element before the list, the measure functions the other way round.
int32_t DrawElement(vkdrw::Engine* e, OmmlZone* z, const OmmlElementList* l, int32_t kind,
                    void* el, double x, double y) {
  switch (kind) {
    case kOmmlAccent: return Omml_DrawAccent(e, z, static_cast<OmmlAccent*>(el), l, x, y);
    case kOmmlBar: return Omml_DrawBar(e, z, static_cast<OmmlBar*>(el), l, x, y);
    case kOmmlBox: return Omml_DrawBox(e, z, static_cast<OmmlBox*>(el), l, x, y);
    case kOmmlBorderBox: return Omml_DrawBorderBox(e, z, static_cast<OmmlBorderBox*>(el), l, x, y);
    case kOmmlDelimiter: return Omml_DrawDelimiter(e, z, static_cast<OmmlDelimiter*>(el), l, x, y);
    case kOmmlEqArray: return Omml_DrawEqArray(e, z, static_cast<OmmlEqArray*>(el), l, x, y);
    case kOmmlFraction: return Omml_DrawFraction(e, z, static_cast<OmmlFraction*>(el), l, x, y);
    case kOmmlFunction: return Omml_DrawFunction(e, z, static_cast<OmmlFunction*>(el), l, x, y);
    case kOmmlGroupChar: return Omml_DrawGroupChar(e, z, static_cast<OmmlGroupChar*>(el), l, x, y);
    case kOmmlLowerLimit: return Omml_DrawLowerLimit(e, z, static_cast<OmmlLimit*>(el), l, x, y);
    case kOmmlUpperLimit: return Omml_DrawUpperLimit(e, z, static_cast<OmmlLimit*>(el), l, x, y);
    case kOmmlMatrix: return Omml_DrawMatrix(e, z, static_cast<OmmlMatrix*>(el), l, x, y);
    case kOmmlNary: return Omml_DrawNary(e, z, static_cast<OmmlNary*>(el), l, x, y);
    case kOmmlPhantom: return Omml_DrawPhantom(e, z, static_cast<OmmlPhantom*>(el), l, x, y);
    case kOmmlRadical: return Omml_DrawRadical(e, z, static_cast<OmmlRadical*>(el), l, x, y);
    case kOmmlPreScript: return Omml_DrawPreScript(e, z, static_cast<OmmlSubSup*>(el), l, x, y);
    case kOmmlSubScript: return Omml_DrawSubScript(e, z, static_cast<OmmlSub*>(el), l, x, y);
    case kOmmlSubSupScript: return Omml_DrawSubSupScript(e, z, static_cast<OmmlSubSup*>(el), l, x, y);
    case kOmmlSupScript: return Omml_DrawSupScript(e, z, static_cast<OmmlSup*>(el), l, x, y);
    default: return VK_SUCCESS;
  }
}

// Counts one more level of lists for the walk; false beyond the limit.
class NestingLevel {
 public:
  // The counter sits in the zone because the walk recurses through functions that share nothing
  // but the zone. The level is counted before Allowed() is asked, and the destructor takes it back
  // on every return path, including the refused one.
  explicit NestingLevel(OmmlZone* zone) : zone_(zone) { ++zone_->nesting; }
  ~NestingLevel() { --zone_->nesting; }
  bool Allowed() const { return zone_->nesting <= kOmmlMaxNesting; }

 private:
  OmmlZone* zone_;
};

// The scale of a script list set on the engine for the list's drawing, and
// the kept transform put back at its end.
class ListScale {
 public:
  // Besides the engine's transform this rewrites the caller's start point, so it has to run before
  // x or y is used. When it returns early, active_ stays false and the destructor leaves the
  // engine alone.
  ListScale(vkdrw::Engine* engine, double scale, double* x, double* y) : engine_(engine) {
    // Written as !(scale > 0) so that a NaN is refused along with zero and negative values.
    if (scale == 1.0 || !(scale > 0)) return;
    if (engine_->GetTransform(&kept_) != VK_SUCCESS) return;
    vkdrw::Matrix scaled = kept_;
    // Scaled before the kept transform, so only the start point changes
    // scale and the page's own offset stays as it is.
    V_Matrix_ScalePrepend(&scaled, scale, scale);
    if (engine_->SetTransform(&scaled) != VK_SUCCESS) return;
    active_ = true;
    // The factor is taken from the two matrices; where a diagonal entry is 0, as after a quarter
    // turn, the division is impossible and the plain scale serves instead.
    const float rx = kept_.m11 != 0 ? float(scaled.m11 / kept_.m11) : float(scale);
    const float ry = kept_.m22 != 0 ? float(scaled.m22 / kept_.m22) : float(scale);
    // Converts the start point to the scaled units so that it stays at the same place on the page:
    // with a scale of 0.5, x = 101 becomes 202, which the engine maps back to 101. Fractions of a
    // unit are cut off.
    if (*x != 0) *x = std::trunc(*x / double(rx));
    if (*y != 0) *y = std::trunc(*y / double(ry));
  }
  // Nested script lists each keep the transform they found, outer scale included, so restoring in
  // reverse order of construction brings every outer list back to its own scale.
  ~ListScale() {
    if (!active_) return;
    engine_->ResetTransform();
    engine_->SetTransform(&kept_);
  }

 private:
  vkdrw::Engine* engine_;
  vkdrw::Matrix kept_{};
  bool active_ = false;
};

}  // namespace omml_list_detail

using omml_list_detail::BaseOf;
using omml_list_detail::SpacesLikeOperator;

// Takes an element's size in the list's unscaled units, stores the scaled size in the element and
// adds it to the list. With a scale of 0.5, w = 10, h = 20 and a = 15 give a width of 5, a height
// of 10 and an ascent of at least 7.5. Widths add up, while height and ascent keep the largest
// value so far.
void Omml_FinishMeasure(OmmlElementList* list, double w, double h, double a, double* width,
                        double* height, bool raiseAscent) {
  *width = w * list->scale;
  *height = h * list->scale;
  if (raiseAscent && a * list->scale > list->ascent) list->ascent = a * list->scale;
  if (*height > list->height) list->height = *height;
  list->width += *width;
}

// The scale is stored on the child because Omml_DrawList reads it again later; the size computed
// here and the drawing agree only as long as nobody changes it in between. An absent child counts
// as success and adds nothing.
int32_t Omml_MeasureChild(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* child,
                          double scale) {
  if (!child) return VK_SUCCESS;
  child->scale = scale;
  return Omml_MeasureList(engine, zone, child);
}

int32_t Omml_DrawChild(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* child, double x,
                       double y) {
  return child ? Omml_DrawList(engine, zone, child, x, y) : VK_SUCCESS;
}

int32_t Omml_MeasureList(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list) {
  // Measured from zero each time, so a zone measured twice keeps its size.
  list->width = list->height = list->ascent = 0;
  omml_list_detail::NestingLevel level(zone);
  // A list beyond the nesting limit reports success with a size of zero, and Omml_DrawList applies
  // the same test, so deep input ends the recursion without failing the zone.
  if (!level.Allowed() || !list->items) return VK_SUCCESS;
  int32_t operatorState = 0;
  int32_t lastSize = 0;
  // Operator spacing applies to lists at full size and is left out of scaled ones. The exact
  // comparison works for a scale assigned as 1.0, as Omml_MeasureZone does for the root.
  const bool spaced = list->scale == 1.0;
  for (int32_t i = 0; i < list->count; ++i) {
    const OmmlListEntry& entry = list->items[i];
    // Has to come before BaseOf, whose result is null for kinds outside this range and which would
    // otherwise read through a null element.
    if (entry.kind < kOmmlAccent || entry.kind > kOmmlRun || !entry.element) continue;
    const int32_t size = BaseOf(entry.kind, entry.element)->size;
    int32_t status;
    if (entry.kind == kOmmlRun) {
      status = Omml_MeasureRun(engine, zone, list, static_cast<OmmlRun*>(entry.element), i > 0,
                               &operatorState);
      lastSize = size;
    } else {
      // The gap after an operator depends on the size of the element that set the state, hence
      // lastSize and not the current size.
      if (spaced && operatorState)
        list->width += Omml_Px(zone, zone->constants.mediumMathSpace, lastSize);
      // A function gets one medium space in front of it in either case: the one above if an
      // operator came before, this one if not. That includes a function that opens the list.
      if (spaced && entry.kind == kOmmlFunction && !operatorState)
        list->width += Omml_Px(zone, zone->constants.mediumMathSpace, size);
      status = omml_list_detail::MeasureElement(engine, zone, list, entry.kind, entry.element);
      operatorState = SpacesLikeOperator(entry.kind) ? 1 : 0;
      if (operatorState) lastSize = size;
    }
    // The list keeps the partial sums gathered so far; Omml_MeasureZone copies nothing to the zone
    // on failure.
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Repeats the walk of Omml_MeasureList with the same skips, gaps and state changes. A change to
// the spacing in one must be made in the other, or the elements drift away from the measured
// width.
int32_t Omml_DrawList(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list, double x,
                      double y) {
  omml_list_detail::NestingLevel level(zone);
  if (!level.Allowed() || !list->items) return VK_SUCCESS;
  // Stays alive for the whole walk, so the elements and their child lists are painted under this
  // scale, and is undone before the nesting level is given back.
  omml_list_detail::ListScale scale(engine, list->scale, &x, &y);
  const double divisor = list->scale > 0 ? list->scale : 1.0;
  const double right = Omml_VisibleRight(engine);
  int32_t operatorState = 0;
  int32_t lastSize = 0;
  const bool spaced = list->scale == 1.0;
  for (int32_t i = 0; i < list->count; ++i) {
    const OmmlListEntry& entry = list->items[i];
    if (entry.kind < kOmmlAccent || entry.kind > kOmmlRun || !entry.element) continue;
    if (x > right) break;  // elements only move further right
    const int32_t size = BaseOf(entry.kind, entry.element)->size;
    int32_t status;
    if (entry.kind == kOmmlRun) {
      status = Omml_DrawRun(engine, zone, list, static_cast<OmmlRun*>(entry.element), i > 0,
                            &operatorState, x, y);
      lastSize = size;
    } else {
      if (spaced && operatorState) x += Omml_Px(zone, zone->constants.mediumMathSpace, lastSize);
      if (spaced && entry.kind == kOmmlFunction && !operatorState)
        x += Omml_Px(zone, zone->constants.mediumMathSpace, size);
      status = omml_list_detail::DrawElement(engine, zone, list, entry.kind, entry.element, x, y);
      operatorState = SpacesLikeOperator(entry.kind) ? 1 : 0;
      if (operatorState) lastSize = size;
    }
    if (status != VK_SUCCESS) return status;
    // Stored widths include the list's scale, while x runs in units the engine scales again, so
    // the scale is divided out. At 0.5 an element measured as 5 moves x by 10, which is 5 on the
    // page.
    x += omml_list_detail::WidthOf(entry.kind, entry.element) / divisor;
  }
  return VK_SUCCESS;
}

// Has to run before the zone is drawn: it sets the root's scale, the math constants that the
// spacing uses and the ascent that places the baseline. A zone without a root is a success even
// when no engine is given.
int32_t Omml_MeasureZone(vkdrw::Engine* engine, OmmlZone* zone) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  if (!zone->root) return VK_SUCCESS;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  // The first engine stays recorded in the zone; measuring again with another engine does not
  // replace it.
  if (!zone->measureEngine) zone->measureEngine = engine;
  OmmlWorkspace workspace(zone);
  zone->root->scale = 1.0;
  OmmlMathConstants_Init(&zone->constants);
  zone->nesting = 0;
  const int32_t status = Omml_MeasureList(engine, zone, zone->root);
  if (status != VK_SUCCESS) return status;
  zone->width = zone->root->width;
  zone->height = zone->root->height;
  zone->ascent = zone->root->ascent;
  return VK_SUCCESS;
}

int32_t Omml_DrawZone(vkdrw::Engine* engine, OmmlZone* zone, double x, double y) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  if (!zone->root) return VK_SUCCESS;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  zone->nesting = 0;
  OmmlWorkspace workspace(zone);
  // The caller's y is the top edge of the zone, while lists are drawn from their baseline, so the
  // root's ascent is added. With y = 100 and an ascent of 12 the baseline lies at 112.
  return Omml_DrawList(engine, zone, zone->root, x, y + zone->root->ascent);
}

namespace omml_list_detail {

// The largest off-screen picture of a zone, in pixels; wider or taller zones
// are drawn straight onto the target.
constexpr double kMaxOffscreenPixels = 16.0 * 1024 * 1024;
// Both limits apply together: 16384 by 1024 is exactly the largest area and fits, while 5000 by
// 5000 has 25 million pixels and does not, though each side is short enough.
constexpr double kMaxOffscreenSide = 16384;

// Computed in double, so large sides cannot overflow the product; the later conversions to int32_t
// rely on this check having passed.
bool OffscreenFits(double w, double h) {
  return w <= kMaxOffscreenSide && h <= kMaxOffscreenSide && w * h <= kMaxOffscreenPixels;
}

struct OffscreenBitmap {
  BITMAPHANDLE h{};
  vkdrw::Engine* engine = nullptr;
  // The engine draws into the bitmap, so it has to go first. Each early return after the bitmap's
  // creation relies on this destructor.
  ~OffscreenBitmap() {
    if (engine) V_Drw_Destroy(engine);
    V_FreeBitmap(&h);
  }
};

}  // namespace omml_list_detail

// Paints the zone k times enlarged into an off-screen bitmap, shrinks that to layout size and puts
// it on the target at x, y. Like Omml_DrawZone it needs a measured zone, since the bitmap's size
// comes from zone->width and zone->height.
int32_t Omml_DrawZoneToBitmap(vkdrw::Engine* engine, OmmlZone* zone, uint32_t background,
                              double x, double y) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  if (!zone->root) return VK_SUCCESS;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  // A whole factor of at least 1: output below the layout resolution is
  // painted at the layout's size rather than at none.
  double k = 1;
  // An outputDpi of 600 over a dpi of 96 gives 6.25 and so k = 6; 72 over 96 gives 0, which the
  // next line raises to 1.
  if (zone->outputDpi > 0 && zone->dpi > 0) k = std::floor(zone->outputDpi / zone->dpi);
  if (!(k >= 1) || !std::isfinite(k)) k = 1;
  const double width = std::ceil(zone->width), height = std::ceil(zone->height);
  if (!(width >= 1 && height >= 1)) return VK_SUCCESS;
  // Size limits are met in two steps: first the enlargement is dropped, and if the zone is too
  // large even at k = 1 it goes directly to the target.
  if (!omml_list_detail::OffscreenFits(std::ceil(zone->width * k), std::ceil(zone->height * k)))
    k = 1;
  if (!omml_list_detail::OffscreenFits(width, height)) return Omml_DrawZone(engine, zone, x, y);
  // Multiplied before rounding up: a width of 10.2 at k = 6 gives 62 pixels, not the 66 that 6
  // times 11 would give.
  const int32_t w = int32_t(std::ceil(zone->width * k)), h = int32_t(std::ceil(zone->height * k));

  omml_list_detail::OffscreenBitmap off;
  int32_t status = V_CreateBitmap(&off.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24,
                                  VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
  if (status != VK_SUCCESS) return status;
  status = V_FillBitmap(&off.h, background);
  if (status != VK_SUCCESS) return status;
  status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &off.engine, &off.h);
  if (status != VK_SUCCESS) return status;
  off.engine->SetPageMode(vkdrw::PagePixel);
  vkdrw::Matrix transform{};
  if (off.engine->GetTransform(&transform) != VK_SUCCESS) V_Matrix_Identity(&transform);
  V_Matrix_Scale(&transform, k, k);
  status = off.engine->SetTransform(&transform);
  if (status != VK_SUCCESS) return status;
  // Makes the zone's ratio of outputDpi to dpi equal to the factor really used, which may be lower
  // than the one first computed. The value stays in the zone after the call.
  zone->outputDpi = k * zone->dpi;
  zone->nesting = 0;
  OmmlWorkspace workspace(zone);
  status = Omml_DrawList(off.engine, zone, zone->root, 0, zone->root->ascent);
  if (status != VK_SUCCESS) return status;
  // Drawing is finished, so the engine is released before the bitmap under it is resized; the null
  // pointer keeps the destructor from destroying it a second time.
  V_Drw_Destroy(off.engine);
  off.engine = nullptr;
  if (k != 1) {
    status = V_SizeBitmap(&off.h, int32_t(width), int32_t(height), VK_SIZE_BICUBIC);
    if (status != VK_SUCCESS) return status;
  }
  return DrawObjs_DrawBitmapRect(engine, &off.h, x, y, zone->width, zone->height, 0, 0,
                                 zone->width, zone->height);
}
