// Axes along plot domains: linear, logarithmic and time ticks.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "PdfWrtDiagnostics.h"
#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtPlot.h"
#include "PdfWrtPlotTime.h"
#include "PdfWrtUtils.h"
#include "vkkrn.h"

namespace {

// Builds axis objects, lets callers adjust them, and draws them as PDF path operators. An axis
// starts in one of the constructors, is bound to a plot domain by pdfwrt_attachAxis, and only then
// can pdfwrt_drawAxis render it. Drawing stores the scale in the document's shared plot state,
// which the tick routines read through Position, so they depend on that setup having run first.
// Ticks are laid out along a local x axis that a matrix rotates into place. The factor below lets
// a last tick survive rounding: with a maximum of 100, positions up to about 100.01 are still
// drawn.
constexpr float kLimitFactor = 1.0001f;

PDFWRTAxis* NewAxis(int32_t kind, float angle, float length) {
  auto* a = static_cast<PDFWRTAxis*>(V_LocalAllocInit(1, sizeof(PDFWRTAxis), VK_SRC));
  if (!a) return nullptr;
  a->kind = kind;
  a->angle = angle;
  a->length = length;
  a->lineWidth = 1.0f;
  a->majorTicks = a->minorTicks = 1;
  a->majorTickLength = 10.0f;
  a->minorTickLength = 5.0f;
  a->majorTickWidth = 2.0f;
  a->minorTickWidth = 1.0f;
  // Near-vertical axes get side 0, others side 2. After a 90 degree rotation local negative y
  // points to page right, while on a horizontal axis local positive y points up, so in both cases
  // the ticks face the area right of or above the axis.
  a->tickSide = angle > 60 && angle < 120 ? 0 : 2;
  a->labelFontSize = 12.0f;
  a->titleFontSize = 18.0f;
  // Bits 1 to 9 are set, one for each leading digit that LogTicks tests.
  a->logTickMask = 0x3FE;
  if (pdfwrt_duplicateString(&a->labelFont, "Helvetica") != 1 ||
      pdfwrt_duplicateString(&a->labelEncoding, "MacRomanEncoding") != 1 ||
      pdfwrt_duplicateString(&a->labelFormat, "%g") != 1) {
    // pdfwrt_freeAxis tests each string pointer, so it can release a partly filled axis as long as
    // the strings not yet set are null.
    pdfwrt_freeAxis(a);
    return nullptr;
  }
  return a;
}

// Copies before freeing, so a failed copy leaves the old string in place and text may even be the
// slot's current string. A null text clears the slot and counts as success.
int Replace(char** slot, const char* text) {
  char* copy = nullptr;
  if (text && pdfwrt_duplicateString(&copy, text) != 1) return -1;
  if (*slot) V_LocalFree(*slot, VK_SRC);
  *slot = copy;
  return 1;
}

// Converts a value to a distance along the axis. Linear, with min 0, max 50 and length 200: the
// scale is 4, so 10 lands at 40. Logarithmic, with min 1, max 1000 and length 300: 10 lands at
// 100.
float Position(const PDFWRTAxis* a, const PDFWRTPlotState& s, double v) {
  if (a->kind != kPlotLog) return static_cast<float>((v - a->min) * s.axisScale);
  // A logarithm needs a positive value; anything else is pinned to the axis origin.
  if (v <= 0) return 0;
  return static_cast<float>((std::log10(v) - s.logAxisMin) / (s.logAxisMax - s.logAxisMin) * a->length);
}

// Only adds a segment to the current path; the caller sets the width and strokes. Side 0 lies
// below the local baseline, side 1 straddles it, and any other value lies above.
void Tick(PDFWRTDoc* doc, int side, float p, float length) {
  if (side == 0) {
    pdfwrt_moveto(doc, p, -length);
    pdfwrt_lineto(doc, p, 0);
  } else if (side == 1) {
    pdfwrt_moveto(doc, p, -length / 2);
    pdfwrt_lineto(doc, p, length / 2);
  } else {
    pdfwrt_moveto(doc, p, 0);
    pdfwrt_lineto(doc, p, length);
  }
}

void LinearTicks(PDFWRTDoc* doc, const PDFWRTAxis* a) {
  const PDFWRTPlotState& s = doc->plot;
  const float limit = a->max * kLimitFactor;
  // A step of zero or less would never reach the limit, so it turns these ticks off.
  if (a->minorTicks && a->minorStep > 0) {
    pdfwrt_setLineWidth(doc, a->minorTickWidth);
    for (float v = a->minorStart; v <= limit; v += a->minorStep) Tick(doc, a->tickSide, Position(a, s, v), a->minorTickLength);
    pdfwrt_stroke(doc);
  }
  // Major ticks come second and paint over minor ones at the same position.
  if (a->majorTicks && a->majorStep > 0) {
    pdfwrt_setLineWidth(doc, a->majorTickWidth);
    for (float v = a->majorStart; v <= limit; v += a->majorStep) Tick(doc, a->tickSide, Position(a, s, v), a->majorTickLength);
    pdfwrt_stroke(doc);
  }
}

void LogTicks(PDFWRTDoc* doc, const PDFWRTAxis* a) {
  if (a->min <= 0 || a->max <= 0) return;
  const PDFWRTPlotState& s = doc->plot;
  int e = 0;
  // Nudging the minimum up keeps a value just under a whole digit from truncating to the digit
  // below.
  int f = static_cast<int>(pdfwrt_decimalDecompose(a->min * kLimitFactor, &e));
  const double limit = a->max * kLimitFactor;
  for (int guard = 0; guard < 10000; ++guard) {
    const double v = f * std::pow(10.0, e);
    if (v > limit) break;
    // The mask alone selects ticks here; the majorTicks and minorTicks flags are not consulted.
    // With f at 2 and e at 1 the candidates run 20, 30 up to 90, then 100, where f is 1 again and
    // the tick is major.
    if (a->logTickMask & (1 << f)) {
      const bool major = f == 1;
      pdfwrt_setLineWidth(doc, major ? a->majorTickWidth : a->minorTickWidth);
      Tick(doc, a->tickSide, Position(a, s, v), major ? a->majorTickLength : a->minorTickLength);
      // Line width applies to a whole path when it is stroked, so ticks of mixed widths need a
      // stroke each.
      pdfwrt_stroke(doc);
    }
    if (++f > 9) {
      f = 1;
      ++e;
    }
  }
}

void TimeTicks(PDFWRTDoc* doc, const PDFWRTAxis* a) {
  const PDFWRTPlotState& s = doc->plot;
  // The visible span picks the calendar units and multiples for both passes.
  const PdfTimeStep& step = pdfwrt_timeStepFor(a->max - a->min);
  for (int pass = 0; pass < 2; ++pass) {
    const bool major = pass == 1;
    if (major ? !a->majorTicks : !a->minorTicks) continue;
    pdfwrt_setLineWidth(doc, major ? a->majorTickWidth : a->minorTickWidth);
    // Each pass walks its own copy from the start time, leaving the axis unchanged. Stepping
    // calendar fields rather than a fixed amount lets units of unequal length, such as months,
    // work.
    struct tm t = a->startTime;
    for (int guard = 0; guard < 100000; ++guard) {
      const double at = pdfwrt_timePosition(&a->startTime, &t);
      if (at > a->max * kLimitFactor) break;
      Tick(doc, a->tickSide, Position(a, s, at), major ? a->majorTickLength : a->minorTickLength);
      pdfwrt_advanceTime(&t, major ? step.majorUnit : step.minorUnit, major ? step.majorMultiple : step.minorMultiple);
    }
    pdfwrt_stroke(doc);
  }
}

}  // namespace

PDFWRTAxis* pdfwrt_newAxis(int32_t kind, float angle, float length, float min, float max) {
  PDFWRTAxis* a = NewAxis(kind, angle, length);
  if (!a) return nullptr;
  a->min = min;
  a->max = max;
  // Other kinds skip this because their tick routines derive positions without the start and step
  // fields.
  if (kind == kPlotLinear) {
    double start = 0, end = 0, start2 = 0, major = 0, axisMin = 0, minor = 0;
    pdfwrt_axisRange(&start, &end, &start2, &major, &axisMin, &minor, min, max);
    a->majorStart = static_cast<float>(start);
    a->minorStart = static_cast<float>(start2);
    a->majorStep = static_cast<float>(major);
    a->minorStep = static_cast<float>(minor);
  }
  return a;
}

PDFWRTAxis* pdfwrt_newTimeAxis(int32_t kind, struct tm* start, struct tm* end, float angle, float length) {
  if (!start || !end) return nullptr;
  PDFWRTAxis* a = NewAxis(kind, angle, length);
  if (!a) return nullptr;
  // mktime normalises the caller's structures in place, turning 32 January into 1 February, so
  // both are valid before being copied and measured.
  std::mktime(start);
  std::mktime(end);
  a->startTime = *start;
  a->endTime = *end;
  a->min = 0;
  // The axis runs from 0 at the start time, in the units pdfwrt_timePosition returns.
  a->max = static_cast<float>(pdfwrt_timePosition(start, end));
  return a;
}

// Keeps only a pointer to the domain, which must still exist when the axis is drawn;
// pdfwrt_freeAxis does not release it.
void pdfwrt_attachAxis(PDFWRTAxis* a, PDFWRTPlotDomain* d, float xOffset, float yOffset) {
  if (!a) return;
  a->domain = d;
  a->xOffset = xOffset;
  a->yOffset = yOffset;
}

// Overrides the values pdfwrt_newAxis computed. Only linear drawing reads them.
void pdfwrt_setAxisTicks(PDFWRTAxis* a, float majorStart, float majorStep, float minorStart, float minorStep) {
  if (!a) return;
  a->majorStart = majorStart, a->majorStep = majorStep, a->minorStart = minorStart, a->minorStep = minorStep;
}

void pdfwrt_setAxisTickStyle(PDFWRTAxis* a, float lineWidth, float majorLength, float minorLength, float majorWidth,
                             float minorWidth) {
  if (!a) return;
  a->lineWidth = lineWidth;
  a->majorTickLength = majorLength, a->minorTickLength = minorLength;
  a->majorTickWidth = majorWidth, a->minorTickWidth = minorWidth;
}

void pdfwrt_setAxisFlags(PDFWRTAxis* a, int32_t majorTicks, int32_t minorTicks, int32_t labels) {
  if (!a) return;
  a->majorTicks = majorTicks, a->minorTicks = minorTicks, a->labelSetting = labels;
}

void pdfwrt_setAxisSides(PDFWRTAxis* a, int32_t tickSide, int32_t p1, int32_t p2, int32_t p3) {
  if (!a) return;
  a->tickSide = tickSide;
  a->labelPlacement[0] = p1, a->labelPlacement[1] = p2, a->labelPlacement[2] = p3;
}

void pdfwrt_setAxisLogTicks(PDFWRTAxis* a, int32_t mask) {
  if (a) a->logTickMask = mask;
}

void pdfwrt_setAxisLogLabels(PDFWRTAxis* a, int32_t mask) {
  if (a) a->logLabelMask = mask;
}

// A null format or font clears that string, while a null encoding selects MacRomanEncoding. The
// size changes only once every string has been replaced.
int pdfwrt_setAxisLabelFont(PDFWRTAxis* a, const char* format, const char* font, const char* encoding, float size) {
  if (!a) return -1;
  if (Replace(&a->labelFormat, format) != 1 || Replace(&a->labelFont, font) != 1 ||
      Replace(&a->labelEncoding, encoding ? encoding : "MacRomanEncoding") != 1)
    return -1;
  a->labelFontSize = size;
  return 1;
}

// Leaves labelFormat alone; the month and year settings are stored instead.
int pdfwrt_setAxisTimeLabelFont(PDFWRTAxis* a, int32_t monthNames, int32_t twoDigitYears, const char* font,
                                const char* encoding, float size) {
  if (!a) return -1;
  if (Replace(&a->labelFont, font) != 1 || Replace(&a->labelEncoding, encoding ? encoding : "MacRomanEncoding") != 1)
    return -1;
  a->monthNames = monthNames;
  a->twoDigitYears = twoDigitYears;
  a->labelFontSize = size;
  return 1;
}

int pdfwrt_setAxisTitle(PDFWRTAxis* a, const char* text, const char* font, const char* encoding, float size) {
  if (!a) return -1;
  if (Replace(&a->title, text) != 1 || Replace(&a->titleFont, font) != 1 ||
      Replace(&a->titleEncoding, encoding ? encoding : "MacRomanEncoding") != 1)
    return -1;
  a->titleFontSize = size;
  return 1;
}

int pdfwrt_drawAxis(PDFWRTAxis* a) {
  if (!a) return VK_ERR_NULL_POINTER;
  PDFWRTPlotDomain* d = a->domain;
  if (!d || !d->doc) {
    pdfwrt_report(d ? d->doc : nullptr, 1, "pdfwrt_drawAxis", "Axis is not attached to a plot domain");
    return VK_ERR_NULL_POINTER;
  }
  PDFWRTDoc* doc = d->doc;
  PDFWRTPlotState& s = doc->plot;
  s.axis = a;
  // A PDF comment runs to the end of its line, so without the closing newline the next operators
  // would be swallowed.
  pdfwrt_content_puts(doc, "\n% Axis starts here \n");
  // Confines the matrix and line widths below to this axis; the restore at the end must balance
  // it.
  pdfwrt_save(doc);
  const double r = a->angle * 3.141592654 / 180.0;
  // Moves the origin to the domain corner plus the offsets and rotates, so at 90 degrees the local
  // point (p, 0) lies p units above that origin.
  pdfwrt_concat(doc, static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)), static_cast<float>(-std::sin(r)),
                static_cast<float>(std::cos(r)), d->x0 + a->xOffset, d->y0 + a->yOffset);
  // Must be set before the tick routines run, since Position reads it from the plot state.
  s.axisScale = a->length / (a->max - a->min);
  if (a->kind == kPlotLog) {
    s.logAxisMin = std::log10(a->min);
    s.logAxisMax = std::log10(a->max);
  }
  pdfwrt_setLineWidth(doc, a->lineWidth);
  // Extends the baseline by half a major tick width at both ends to meet the outer edge of end
  // ticks. With width 2, a tick at 0 covers -1 to 1, so the line starts at -1.
  pdfwrt_moveto(doc, -0.5f * a->majorTickWidth, 0);
  pdfwrt_lineto(doc, a->length + 0.5f * a->majorTickWidth, 0);
  pdfwrt_stroke(doc);
  if (a->kind == kPlotLog)
    LogTicks(doc, a);
  else if (a->kind == kPlotTime)
    TimeTicks(doc, a);
  else
    LinearTicks(doc, a);
  // Labels and titles are laid out but not shown: the text objects stay empty.
  pdfwrt_content_puts(doc, "\nBT\nET\n");
  if (a->title) pdfwrt_content_puts(doc, "\nBT\nET\n");
  return pdfwrt_restore(doc);
}

// Releases the axis and the strings it owns; null is accepted.
void pdfwrt_freeAxis(PDFWRTAxis* a) {
  if (!a) return;
  for (char** text : {&a->labelFont, &a->labelEncoding, &a->labelFormat, &a->title, &a->titleFont, &a->titleEncoding})
    if (*text) V_LocalFree(*text, VK_SRC);
  V_LocalFree(a, VK_SRC);
}
