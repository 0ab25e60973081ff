// Plot domains: creation, attachment, mapping of user coordinates, frames,
// grids and the domain-mapped drawing forms.
#include "PdfWrtPlot.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "PdfWrtDiagnostics.h"
#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtImages.h"
#include "PdfWrtPlotTime.h"
#include "PdfWrtUtils.h"
#include "vkkrn.h"

namespace {

constexpr const char* kNoDomain = "Plot domain has not been set. See pdfwrt_setPlotDomain()";
// Loop limits are widened by one part in ten thousand so that rounding does not lose the last
// line: with a maximum of 10 the limit is 10.001, and a line that repeated float addition puts at
// 10.000002 is still drawn.
constexpr float kLimitFactor = 1.0001f;

// Lets pdfwrt_axisRange work in doubles and keeps the starts and steps of its results. The end it
// returns is dropped, since the grid loops stop at the domain's own maximum.
void LinearTicks(float min, float max, float* majorStart, float* majorStep, float* minorStart, float* minorStep) {
  double start = 0, end = 0, start2 = 0, major = 0, axisMin = 0, minor = 0;
  pdfwrt_axisRange(&start, &end, &start2, &major, &axisMin, &minor, min, max);
  *majorStart = static_cast<float>(start);
  *majorStep = static_cast<float>(major);
  *minorStart = static_cast<float>(start2);
  *minorStep = static_cast<float>(minor);
}

// Fills in what the linear/log and the time constructors share. The limits are left to those
// callers, and doc is set only when pdfwrt_setPlotDomain attaches the domain. Null means the
// allocation failed, and both constructors pass that on.
PDFWRTPlotDomain* NewDomain(int32_t xKind, int32_t yKind, int32_t flags, float x0, float y0, float width,
                            float height) {
  auto* d = static_cast<PDFWRTPlotDomain*>(V_LocalAllocInit(1, sizeof(PDFWRTPlotDomain), VK_SRC));
  if (!d) return nullptr;
  d->xKind = xKind;
  d->yKind = yKind;
  d->flags = flags;
  d->x0 = x0;
  d->y0 = y0;
  d->width = width;
  d->height = height;
  std::strcpy(d->majorDash, "[2 3] 0");
  std::strcpy(d->minorDash, "[2 3] 0");
  d->majorWidth = d->minorWidth = 0.15f;
  return d;
}

// Turns a user value into a page coordinate. Linear and time axes use the scale cached at
// attachment; a log axis interpolates between the logarithms of its limits and uses span instead.
// With limits 1 and 1000 over a span of 300, the value 10 gives (1 - 0) / 3 * 300, that is origin
// + 100.
float Map(float v, float origin, float span, float min, float scale, int kind, double logMin, double logMax) {
  if (kind != kPlotLog) return origin + (v - min) * scale;
  // Zero and negative values have no logarithm, so they land on the domain's lower or left edge.
  if (v <= 0) return origin;
  return static_cast<float>(origin + (std::log10(v) - logMin) / (logMax - logMin) * span);
}

// The inverse of Map. With limits 1 and 1000 over a span of 300, a point 100 past the origin gives
// 10^(0 + 100 / 300 * 3) = 10. A value that Map put on the edge because it was not positive comes
// back as the axis minimum.
float Unmap(float p, float origin, float span, float min, float scale, int kind, double logMin, double logMax) {
  if (kind != kPlotLog) return (p - origin) / scale + min;
  return static_cast<float>(std::pow(10.0, logMin + (p - origin) / span * (logMax - logMin)));
}

// Changes the document's stroke state and leaves it changed; pdfwrt_drawPlotGrid brackets its grid
// calls with save and restore so that later drawing does not inherit it.
void Style(PDFWRTDoc* doc, float width, const char* dash, const float* color) {
  pdfwrt_setLineWidth(doc, width);
  pdfwrt_setDash(doc, dash);
  pdfwrt_setRGBColorStroke(doc, color[0], color[1], color[2]);
}

// One grid line at user value v across the domain.
void GridLine(PDFWRTPlotDomain* d, bool vertical, float v) {
  // The value is mapped through the document's attached domain while the ends of the line come
  // from d, so d has to be the attached one.
  PDFWRTDoc* doc = d->doc;
  if (vertical) {
    const float x = pdfwrt_domainX(doc, v);
    pdfwrt_moveto(doc, x, d->y0);
    pdfwrt_lineto(doc, x, d->y0 + d->height);
  } else {
    const float y = pdfwrt_domainY(doc, v);
    pdfwrt_moveto(doc, d->x0, y);
    pdfwrt_lineto(doc, d->x0 + d->width, y);
  }
  // Stroking each line at once lets LogGrid change the style between two lines.
  pdfwrt_stroke(doc);
}

void LinearGrid(PDFWRTPlotDomain* d, bool vertical, float max, float majorStart, float majorStep, float minorStart,
                float minorStep) {
  const float limit = max * kLimitFactor;
  // A step of zero or less draws nothing; without this test such a step would never reach the
  // limit. Minor lines go first so that major lines are painted over them where both fall on the
  // same value.
  if (minorStep > 0) {
    Style(d->doc, d->minorWidth, d->minorDash, d->minorColor);
    for (float v = minorStart; v <= limit; v += minorStep) GridLine(d, vertical, v);
  }
  if (majorStep > 0) {
    Style(d->doc, d->majorWidth, d->majorDash, d->majorColor);
    for (float v = majorStart; v <= limit; v += majorStep) GridLine(d, vertical, v);
  }
}

// Walks digit times power of ten: from a minimum of 20 the lines are 20, 30 up to 90, then 100,
// 200 and so on. Limits that are not positive give no grid.
void LogGrid(PDFWRTPlotDomain* d, bool vertical, float min, float max) {
  if (min <= 0 || max <= 0) return;
  int e = 0;
  // The small factor keeps a leading digit that comes out as 1.9999 from being cut to 1, which
  // would start the grid one line too low.
  int f = static_cast<int>(pdfwrt_decimalDecompose(min * kLimitFactor, &e));
  const double limit = max * kLimitFactor;
  // The guard ends the loop even when the limit is infinite and v can never exceed it.
  for (int guard = 0; guard < 10000; ++guard) {
    const double v = f * std::pow(10.0, e);
    if (v > limit) break;
    // Powers of ten are the major lines, the digits 2 to 9 the minor ones.
    if (f == 1)
      Style(d->doc, d->majorWidth, d->majorDash, d->majorColor);
    else
      Style(d->doc, d->minorWidth, d->minorDash, d->minorColor);
    GridLine(d, vertical, static_cast<float>(v));
    // After digit 9 the walk moves to the next decade: 9 * 10^1 is followed by 1 * 10^2.
    if (++f > 9) {
      f = 1;
      ++e;
    }
  }
}

// Line positions are days since startTime, the x unit of a time domain, so GridLine maps them like
// linear values. Both passes begin at startTime itself and do not round it, so lines fall on whole
// calendar steps only if the range was aligned beforehand, as pdfwrt_alignTimeRange does.
void TimeGrid(PDFWRTPlotDomain* d) {
  const PdfTimeStep& step = pdfwrt_timeStepFor(d->xMax - d->xMin);
  struct tm end = d->endTime;
  const double span = pdfwrt_timePosition(&d->startTime, &end);
  // Pass 0 draws the minor lines, pass 1 the major ones over them.
  for (int pass = 0; pass < 2; ++pass) {
    const bool major = pass == 1;
    if (major)
      Style(d->doc, d->majorWidth, d->majorDash, d->majorColor);
    else
      Style(d->doc, d->minorWidth, d->minorDash, d->minorColor);
    struct tm t = d->startTime;
    for (int guard = 0; guard < 100000; ++guard) {
      const double at = pdfwrt_timePosition(&d->startTime, &t);
      if (at > span * kLimitFactor) break;
      GridLine(d, true, static_cast<float>(at));
      // Steps by calendar unit and not by a fixed number of days, since months and years differ in
      // length.
      pdfwrt_advanceTime(&t, major ? step.majorUnit : step.minorUnit,
                         major ? step.majorMultiple : step.minorMultiple);
    }
  }
}

}  // namespace

// The caller owns the result and releases it with pdfwrt_freePlotDomain. Tick values are worked
// out for linear axes only; a log axis derives its lines from its limits when the grid is drawn.
PDFWRTPlotDomain* pdfwrt_newPlotDomain(int32_t xKind, int32_t yKind, int32_t flags, float x0, float y0, float width,
                                       float height, float xMin, float xMax, float yMin, float yMax) {
  PDFWRTPlotDomain* d = NewDomain(xKind, yKind, flags, x0, y0, width, height);
  if (!d) return nullptr;
  d->xMin = xMin;
  d->xMax = xMax;
  d->yMin = yMin;
  d->yMax = yMax;
  if (xKind == kPlotLinear) LinearTicks(xMin, xMax, &d->xMajorStart, &d->xMajorStep, &d->xMinorStart, &d->xMinorStep);
  if (yKind == kPlotLinear) LinearTicks(yMin, yMax, &d->yMajorStart, &d->yMajorStep, &d->yMinorStart, &d->yMinorStep);
  return d;
}

// The x limits become 0 and the length of the range in days, whatever xKind is, but only kPlotTime
// makes the grid follow the calendar.
PDFWRTPlotDomain* pdfwrt_newTimePlotDomain(struct tm* start, struct tm* end, int32_t xKind, int32_t yKind,
                                           int32_t flags, float x0, float y0, float width, float height, float yMin,
                                           float yMax) {
  if (!start || !end) return nullptr;
  PDFWRTPlotDomain* d = NewDomain(xKind, yKind, flags, x0, y0, width, height);
  if (!d) return nullptr;
  // mktime normalises the caller's own structures, so 32 January comes back as 1 February. The
  // copies stored in the domain are taken after that.
  std::mktime(start);
  std::mktime(end);
  d->startTime = *start;
  d->endTime = *end;
  d->xMin = 0;
  d->xMax = static_cast<float>(pdfwrt_timePosition(start, end));
  d->yMin = yMin;
  d->yMax = yMax;
  d->majorWidth = 0.16f;
  d->minorWidth = 0.1f;
  if (yKind == kPlotLinear) LinearTicks(yMin, yMax, &d->yMajorStart, &d->yMajorStep, &d->yMinorStart, &d->yMinorStep);
  return d;
}

// A document keeps a bare pointer to its attached domain, so attach another one before freeing
// this one.
void pdfwrt_freePlotDomain(PDFWRTPlotDomain* domain) {
  if (domain) V_LocalFree(domain, VK_SRC);
}

// Attaches d without taking ownership and returns the domain attached before, so that a caller can
// put it back. Null arguments change nothing and also return null.
PDFWRTPlotDomain* pdfwrt_setPlotDomain(PDFWRTDoc* doc, PDFWRTPlotDomain* d) {
  if (!doc || !d) return nullptr;
  PDFWRTPlotState& s = doc->plot;
  PDFWRTPlotDomain* previous = s.domain;
  s.domain = d;
  d->doc = doc;
  // Cached for Map and Unmap: a width of 360 over the limits 0 to 10 gives 36 page units per user
  // unit. The two limits of an axis must differ, as their difference is the divisor.
  s.xScale = d->width / (d->xMax - d->xMin);
  s.yScale = d->height / (d->yMax - d->yMin);
  // The logarithms are cached as well; both limits of a log axis must be positive.
  if (d->xKind == kPlotLog) {
    s.logXMin = std::log10(d->xMin);
    s.logXMax = std::log10(d->xMax);
  }
  if (d->yKind == kPlotLog) {
    s.logYMin = std::log10(d->yMin);
    s.logYMax = std::log10(d->yMax);
  }
  return previous;
}

// Axis 0 is x and any other number is y. The values replace those chosen by the constructor, and a
// step of 0 switches that set of lines off in LinearGrid.
void pdfwrt_setPlotDomainTicks(PDFWRTPlotDomain* d, int32_t axis, float majorStart, float majorStep,
                               float minorStart, float minorStep) {
  if (!d) return;
  if (axis == 0) {
    d->xMajorStart = majorStart, d->xMajorStep = majorStep, d->xMinorStart = minorStart, d->xMinorStep = minorStep;
  } else {
    d->yMajorStart = majorStart, d->yMajorStep = majorStep, d->yMinorStart = minorStart, d->yMinorStep = minorStep;
  }
}

void pdfwrt_setPlotDomainGridColors(PDFWRTPlotDomain* d, float majorR, float majorG, float majorB, float minorR,
                                    float minorG, float minorB) {
  if (!d) return;
  d->majorColor[0] = majorR, d->majorColor[1] = majorG, d->majorColor[2] = majorB;
  d->minorColor[0] = minorR, d->minorColor[1] = minorG, d->minorColor[2] = minorB;
}

float pdfwrt_domainX(PDFWRTDoc* doc, float v) {
  const PDFWRTPlotDomain* d = doc ? doc->plot.domain : nullptr;
  // The result 0 is an ordinary coordinate, so the domain-mapped forms do not stop after this
  // report but go on and draw at 0.
  if (!d) {
    pdfwrt_report(doc, 1, "pdfwrt_domainX", kNoDomain);
    return 0;
  }
  return Map(v, d->x0, d->width, d->xMin, doc->plot.xScale, d->xKind, doc->plot.logXMin, doc->plot.logXMax);
}

float pdfwrt_domainY(PDFWRTDoc* doc, float v) {
  const PDFWRTPlotDomain* d = doc ? doc->plot.domain : nullptr;
  if (!d) {
    pdfwrt_report(doc, 1, "pdfwrt_domainY", kNoDomain);
    return 0;
  }
  return Map(v, d->y0, d->height, d->yMin, doc->plot.yScale, d->yKind, doc->plot.logYMin, doc->plot.logYMax);
}

// Converts *x in place and ignores the second pointer. Without an attached domain *x keeps its
// page value.
void pdfwrt_pageToDomainX(PDFWRTDoc* doc, float* x, float*) {
  const PDFWRTPlotDomain* d = doc ? doc->plot.domain : nullptr;
  if (!d) {
    pdfwrt_report(doc, 1, "pdfwrt_pageToDomainX", kNoDomain);
    return;
  }
  *x = Unmap(*x, d->x0, d->width, d->xMin, doc->plot.xScale, d->xKind, doc->plot.logXMin, doc->plot.logXMax);
}

void pdfwrt_pageToDomainY(PDFWRTDoc* doc, float*, float* y) {
  const PDFWRTPlotDomain* d = doc ? doc->plot.domain : nullptr;
  if (!d) {
    pdfwrt_report(doc, 1, "pdfwrt_pageToDomainY", kNoDomain);
    return;
  }
  *y = Unmap(*y, d->y0, d->height, d->yMin, doc->plot.yScale, d->yKind, doc->plot.logYMin, doc->plot.logYMax);
}

int pdfwrt_fillPlotDomain(PDFWRTPlotDomain* d, float gray) {
  // doc is filled in by pdfwrt_setPlotDomain, so a domain has to be attached before it can be
  // filled, clipped to or given a grid.
  if (!d || !d->doc) return VK_ERR_NULL_POINTER;
  // Save and restore keep the fill colour from carrying over to later drawing.
  pdfwrt_save(d->doc);
  pdfwrt_rect(d->doc, d->x0, d->y0, d->width, d->height);
  pdfwrt_setGrayFill(d->doc, gray);
  pdfwrt_fill(d->doc);
  return pdfwrt_restore(d->doc);
}

int pdfwrt_fillPlotDomainRGB(PDFWRTPlotDomain* d, float r, float g, float b) {
  if (!d || !d->doc) return VK_ERR_NULL_POINTER;
  pdfwrt_save(d->doc);
  pdfwrt_rect(d->doc, d->x0, d->y0, d->width, d->height);
  pdfwrt_setRGBColorFill(d->doc, r, g, b);
  pdfwrt_fill(d->doc);
  return pdfwrt_restore(d->doc);
}

int pdfwrt_clipToPlotDomain(PDFWRTPlotDomain* d) {
  if (!d || !d->doc) return VK_ERR_NULL_POINTER;
  // Drops any path still under construction, which would otherwise become part of the clip region.
  pdfwrt_endpath(d->doc);
  pdfwrt_rect(d->doc, d->x0, d->y0, d->width, d->height);
  pdfwrt_clip(d->doc);
  // In PDF a clip takes effect with the operator that ends the path, so the path is ended here
  // without painting. There is no save in this function: the clip lasts until the caller restores
  // an earlier state.
  return pdfwrt_endpath(d->doc);
}

int pdfwrt_drawPlotGrid(PDFWRTPlotDomain* d) {
  if (!d || !d->doc) return VK_ERR_NULL_POINTER;
  PDFWRTDoc* doc = d->doc;
  // Lines are mapped through the attached domain: draw this one's.
  PDFWRTPlotDomain* previous = pdfwrt_setPlotDomain(doc, d);
  pdfwrt_save(doc);
  if (d->xKind == kPlotTime)
    TimeGrid(d);
  else if (d->xKind == kPlotLog)
    LogGrid(d, true, d->xMin, d->xMax);
  else
    LinearGrid(d, true, d->xMax, d->xMajorStart, d->xMajorStep, d->xMinorStart, d->xMinorStep);
  if (d->yKind == kPlotLog)
    LogGrid(d, false, d->yMin, d->yMax);
  else
    LinearGrid(d, false, d->yMax, d->yMajorStart, d->yMajorStep, d->yMinorStart, d->yMinorStep);
  const int rc = pdfwrt_restore(doc);
  // Attaching the earlier domain again also recomputes the scales and logarithms cached in the
  // document. If nothing was attached before, d stays attached.
  if (previous && previous != d) pdfwrt_setPlotDomain(doc, previous);
  return rc;
}

PDFWRTPlotDomain* pdfwrt_newPageDomain(const char* box) {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // All four numbers must be read and the box must have width and height, since the scales divide
  // by the limits derived from them. "0 0 612 792" gives limits of 0 to 8.5 and 0 to 11.
  if (!box || std::sscanf(box, "%f %f %f %f", &x1, &y1, &x2, &y2) != 4 || x2 == x1 || y2 == y1) return nullptr;
  const float u = 72.0f;
  PDFWRTPlotDomain* d =
      pdfwrt_newPlotDomain(0, 0, 0, x1, y1, x2 - x1, y2 - y1, x1 / u, (x2 - x1) / u, y1 / u, (y2 - y1) / u);
  if (!d) return nullptr;
  // Major lines at whole units and minor ones at halves, in place of the ticks the constructor
  // worked out.
  pdfwrt_setPlotDomainTicks(d, 0, 0, 1.0f, 0, 0.5f);
  pdfwrt_setPlotDomainTicks(d, 1, 0, 1.0f, 0, 0.5f);
  return d;
}

// All twelve copies are made before the old names are released, so a failed copy leaves the
// document's names as they were. A null entry is stored as an empty string.
int pdfwrt_setMonthNames(PDFWRTDoc* doc, const char* const names[12]) {
  if (!doc || !names) return -1;
  char* copies[12] = {};
  for (int i = 0; i < 12; ++i) {
    if (pdfwrt_duplicateString(&copies[i], names[i] ? names[i] : "") != 1) {
      for (char* c : copies)
        if (c) V_LocalFree(c, VK_SRC);
      return -1;
    }
  }
  pdfwrt_freeMonthNames(doc);
  // Moves the pointers, and with them the ownership of the copies, into the document.
  std::memcpy(doc->plot.months, copies, sizeof copies);
  return 0;
}

int pdfwrt_freeMonthNames(PDFWRTDoc* doc) {
  if (!doc) return 0;
  for (char*& name : doc->plot.months) {
    if (name) V_LocalFree(name, VK_SRC);
    // Clearing the pointer lets a second call find nothing to free.
    name = nullptr;
  }
  return 0;
}

// Domain-mapped forms --------------------------------------------------------

int pdfwrt_moveto_d(PDFWRTDoc* doc, float x, float y) {
  return pdfwrt_moveto(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y));
}
int pdfwrt_lineto_d(PDFWRTDoc* doc, float x, float y) {
  return pdfwrt_lineto(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y));
}
// Only the end and control points are mapped. On a log axis the result is a Bézier curve through
// page space, not the exact image of the curve in user space.
int pdfwrt_curveto_d(PDFWRTDoc* doc, float x1, float y1, float x2, float y2, float x3, float y3) {
  return pdfwrt_curveto(doc, pdfwrt_domainX(doc, x1), pdfwrt_domainY(doc, y1), pdfwrt_domainX(doc, x2),
                        pdfwrt_domainY(doc, y2), pdfwrt_domainX(doc, x3), pdfwrt_domainY(doc, y3));
}
int pdfwrt_rmoveto_d(PDFWRTDoc* doc, float dx, float dy) {
  return pdfwrt_rmoveto(doc, pdfwrt_domainX(doc, dx), pdfwrt_domainY(doc, dy));
}
int pdfwrt_rlineto_d(PDFWRTDoc* doc, float dx, float dy) {
  return pdfwrt_rlineto(doc, pdfwrt_domainX(doc, dx), pdfwrt_domainY(doc, dy));
}
// The radius is the mapped distance from x to x + r, so it follows the x axis alone: at 72 page
// units per user unit, r = 0.5 gives 36. On a log axis it also depends on x.
int pdfwrt_markerCircle_d(PDFWRTDoc* doc, float x, float y, float r) {
  const float px = pdfwrt_domainX(doc, x);
  return pdfwrt_markerCircle(doc, px, pdfwrt_domainY(doc, y), pdfwrt_domainX(doc, x + r) - px);
}
// Sizes are differences of two mapped corners, which cancels the origin and holds on log axes too:
// there x = 1 with width 9 covers exactly one decade.
int pdfwrt_rect_d(PDFWRTDoc* doc, float x, float y, float width, float height) {
  const float px = pdfwrt_domainX(doc, x), py = pdfwrt_domainY(doc, y);
  return pdfwrt_rect(doc, px, py, pdfwrt_domainX(doc, x + width) - px, pdfwrt_domainY(doc, y + height) - py);
}
// Width and height are mapped before the rotation, and the angle is passed on as it is, so corners
// stay square even when the axes have different scales.
int pdfwrt_rotatedRect_d(PDFWRTDoc* doc, float x, float y, float width, float height, float angle) {
  const float px = pdfwrt_domainX(doc, x), py = pdfwrt_domainY(doc, y);
  return pdfwrt_rotatedRect(doc, px, py, pdfwrt_domainX(doc, x + width) - px, pdfwrt_domainY(doc, y + height) - py,
                            angle);
}
// Only the translation part e, f is mapped; a to d go through unchanged.
int pdfwrt_concat_d(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f) {
  return pdfwrt_concat(doc, a, b, c, d, pdfwrt_domainX(doc, e), pdfwrt_domainY(doc, f));
}
int pdfwrt_translate_d(PDFWRTDoc* doc, float x, float y) {
  return pdfwrt_translate(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y));
}
// Just the position is mapped. The size stays in page units, so markers look alike at any axis
// scale.
int pdfwrt_drawMarker_d(PDFWRTDoc* doc, int kind, float x, float y, float size) {
  return pdfwrt_drawMarker(doc, kind, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y), size);
}
int pdfwrt_drawArrowHead_d(PDFWRTDoc* doc, int direction, float x, float y, float size) {
  return pdfwrt_drawArrowHead(doc, direction, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y), size);
}
// The x and both y values are mapped, while the cap width stays in page units.
int pdfwrt_drawErrorBar_d(PDFWRTDoc* doc, float x, float y1, float y2, float capWidth) {
  return pdfwrt_drawErrorBar(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y1), pdfwrt_domainY(doc, y2),
                             capWidth);
}
int pdfwrt_drawRangeBar_d(PDFWRTDoc* doc, float x, float y1, float y2, float y3, float tick) {
  return pdfwrt_drawRangeBar(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y1), pdfwrt_domainY(doc, y2),
                             pdfwrt_domainY(doc, y3), tick);
}
int pdfwrt_placeImage_d(PDFWRTDoc* doc, const char* path, int32_t kind, float* width, float* height, float* xScale,
                        float x, float y, float angle, float* yScale, int32_t flags) {
  // Bit 0 of flags is cleared whatever the caller passes. Sizes and scales go through as given;
  // only the position is mapped.
  return pdfwrt_placeImage(doc, path, kind, width, height, xScale, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y),
                           angle, yScale, flags & ~1, nullptr);
}
// widthPoints and heightPoints are page sizes and are not mapped, so changing the domain's limits
// moves the image without resizing it.
int pdfwrt_inlineImage_d(PDFWRTDoc* doc, const uint8_t* samples, uint64_t count, int32_t width, int32_t height,
                         int32_t bitsPerComponent, float x, float y, float angle, float widthPoints,
                         float heightPoints, int32_t colorModel, int32_t wrap) {
  return pdfwrt_inlineImage(doc, samples, count, width, height, bitsPerComponent, pdfwrt_domainX(doc, x),
                            pdfwrt_domainY(doc, y), angle, widthPoints, heightPoints, colorModel, wrap);
}
