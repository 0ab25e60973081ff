// Plot domains and axes: user coordinates (linear, logarithmic or time)
// mapped onto a rectangle of the page, with frames, grids and ticked axes.
#ifndef VK_DOCWRTPDF_PDFWRTPLOT_H
#define VK_DOCWRTPDF_PDFWRTPLOT_H

#include <cstdint>
#include <ctime>

struct PDFWRTDoc;

// Only kPlotLog changes the mapping formula. A time axis is mapped linearly, in days from its
// start.
enum PdfPlotKind : int32_t { kPlotLinear = 0, kPlotLog = 1, kPlotTime = 2 };

// One rectangle of the page together with the user range it shows. It can exist before it belongs
// to a document, and it is the caller who frees it; documents only point to it.
struct PDFWRTPlotDomain {
  // Set by pdfwrt_setPlotDomain and needed by the calls that take just a domain, such as the fills
  // and the grid.
  PDFWRTDoc* doc;
  // The rectangle in page coordinates: its origin and its extent.
  float x0, y0, width, height;
  // The user values at the edges of the rectangle. In a time domain xMin is 0 and xMax is a number
  // of days. Changing them does not update the scales cached in the document until the domain is
  // attached again.
  float xMin, xMax, yMin, yMax;
  // Filled in by pdfwrt_newTimePlotDomain, after mktime has normalised both times.
  struct tm startTime, endTime;
  int32_t xKind, yKind;
  int32_t flags;
  // Dash patterns as text, handed to pdfwrt_setDash as they stand. A pattern can have at most 15
  // characters besides its terminator.
  char majorDash[16], minorDash[16];
  float majorWidth, minorWidth;
  float majorColor[3], minorColor[3];
  // First line and spacing in user values. The linear grid reads them; log and time grids work out
  // their own positions. A spacing of 0 or less means no lines of that kind.
  float xMajorStart, xMinorStart, xMajorStep, xMinorStep;
  float yMajorStart, yMinorStart, yMajorStep, yMinorStep;
};

struct PDFWRTAxis {
  PDFWRTPlotDomain* domain;
  float xOffset, yOffset;
  float angle;
  int32_t kind;
  float length;
  float lineWidth;
  float min, max;
  struct tm startTime, endTime;
  int32_t majorTicks, minorTicks;
  float majorTickLength, minorTickLength;
  float majorTickWidth, minorTickWidth;
  int32_t tickSide;
  int32_t labelSetting;
  int32_t labelPlacement[3];
  char* labelFont;
  char* labelEncoding;
  float labelFontSize;
  char* labelFormat;
  int32_t monthNames, twoDigitYears;
  char* title;
  char* titleFont;
  char* titleEncoding;
  float titleFontSize;
  float majorStart, minorStart, majorStep, minorStep;
  int32_t logTickMask;
  int32_t logLabelMask;
};

// The plotting state a document keeps.
struct PDFWRTPlotState {
  PDFWRTPlotDomain* pageDomain;  // the current page's own domain
  PDFWRTPlotDomain* domain;      // the attached one
  // Page units per user unit on each axis, set at attachment. Log axes do not read them.
  float xScale = 1.0f, yScale = 1.0f;
  // Refreshed only when the attached domain has a log axis in that direction; otherwise they keep
  // older values, which the mapping does not read.
  double logXMin, logXMax, logYMin, logYMax;
  PDFWRTAxis* axis;
  float axisScale;
  double logAxisMin, logAxisMax;
  // Copies owned by the document, January first, replaced as a whole by pdfwrt_setMonthNames.
  char* months[12];
};

PDFWRTPlotDomain* pdfwrt_newPlotDomain(int32_t xKind, int32_t yKind, int32_t flags, float x0, float y0, float width,
                                       float height, float xMin, float xMax, float yMin, float yMax);
PDFWRTPlotDomain* pdfwrt_newTimePlotDomain(struct tm* start, struct tm* end, int32_t xKind, int32_t yKind,
                                           int32_t flags, float x0, float y0, float width, float height, float yMin,
                                           float yMax);
void pdfwrt_freePlotDomain(PDFWRTPlotDomain* domain);
// Must come before any mapping or domain-mapped drawing, and again after the rectangle or limits
// of the domain change.
PDFWRTPlotDomain* pdfwrt_setPlotDomain(PDFWRTDoc* doc, PDFWRTPlotDomain* domain);
void pdfwrt_setPlotDomainTicks(PDFWRTPlotDomain* domain, int32_t axis, float majorStart, float majorStep,
                               float minorStart, float minorStep);
void pdfwrt_setPlotDomainGridColors(PDFWRTPlotDomain* domain, float majorR, float majorG, float majorB, float minorR,
                                    float minorG, float minorB);
// These map an absolute user position. To map a length, subtract two results, because the domain's
// origin is part of each one.
float pdfwrt_domainX(PDFWRTDoc* doc, float value);
float pdfwrt_domainY(PDFWRTDoc* doc, float value);
// Each of these two converts one coordinate, x here and y in the next, so a point takes both
// calls.
void pdfwrt_pageToDomainX(PDFWRTDoc* doc, float* x, float* y);
void pdfwrt_pageToDomainY(PDFWRTDoc* doc, float* x, float* y);
int pdfwrt_fillPlotDomain(PDFWRTPlotDomain* domain, float gray);
int pdfwrt_fillPlotDomainRGB(PDFWRTPlotDomain* domain, float r, float g, float b);
int pdfwrt_clipToPlotDomain(PDFWRTPlotDomain* domain);
// Draws all vertical lines first, then the horizontal ones, with the domain attached for the
// duration.
int pdfwrt_drawPlotGrid(PDFWRTPlotDomain* domain);
// The default domain of a page box "x1 y1 x2 y2": one unit per inch.
PDFWRTPlotDomain* pdfwrt_newPageDomain(const char* box);

PDFWRTAxis* pdfwrt_newAxis(int32_t kind, float angle, float length, float min, float max);
PDFWRTAxis* pdfwrt_newTimeAxis(int32_t kind, struct tm* start, struct tm* end, float angle, float length);
void pdfwrt_attachAxis(PDFWRTAxis* axis, PDFWRTPlotDomain* domain, float xOffset, float yOffset);
void pdfwrt_setAxisTicks(PDFWRTAxis* axis, float majorStart, float majorStep, float minorStart, float minorStep);
void pdfwrt_setAxisTickStyle(PDFWRTAxis* axis, float lineWidth, float majorLength, float minorLength,
                             float majorWidth, float minorWidth);
void pdfwrt_setAxisFlags(PDFWRTAxis* axis, int32_t majorTicks, int32_t minorTicks, int32_t labels);
void pdfwrt_setAxisSides(PDFWRTAxis* axis, int32_t tickSide, int32_t a, int32_t b, int32_t c);
void pdfwrt_setAxisLogTicks(PDFWRTAxis* axis, int32_t mask);
void pdfwrt_setAxisLogLabels(PDFWRTAxis* axis, int32_t mask);
int pdfwrt_setAxisLabelFont(PDFWRTAxis* axis, const char* format, const char* font, const char* encoding,
                            float size);
int pdfwrt_setAxisTimeLabelFont(PDFWRTAxis* axis, int32_t monthNames, int32_t twoDigitYears, const char* font,
                                const char* encoding, float size);
int pdfwrt_setAxisTitle(PDFWRTAxis* axis, const char* text, const char* font, const char* encoding, float size);
int pdfwrt_drawAxis(PDFWRTAxis* axis);
void pdfwrt_freeAxis(PDFWRTAxis* axis);
int pdfwrt_setMonthNames(PDFWRTDoc* doc, const char* const names[12]);
int pdfwrt_freeMonthNames(PDFWRTDoc* doc);
// Widens a range outward to whole major steps. The inputs are copied before anything is written,
// so the output pointers may be the same as the input ones.
void pdfwrt_alignTimeRange(struct tm* start, struct tm* end, struct tm* alignedStart, struct tm* alignedEnd);

// Domain-mapped forms of the page-space operations.
int pdfwrt_moveto_d(PDFWRTDoc* doc, float x, float y);
// These forms use whatever domain is attached at the time of the call; a path begun under one
// domain and continued under another mixes two mappings.
int pdfwrt_lineto_d(PDFWRTDoc* doc, float x, float y);
int pdfwrt_curveto_d(PDFWRTDoc* doc, float x1, float y1, float x2, float y2, float x3, float y3);
int pdfwrt_rmoveto_d(PDFWRTDoc* doc, float dx, float dy);
int pdfwrt_rlineto_d(PDFWRTDoc* doc, float dx, float dy);
int pdfwrt_markerCircle_d(PDFWRTDoc* doc, float x, float y, float r);
int pdfwrt_rect_d(PDFWRTDoc* doc, float x, float y, float width, float height);
int pdfwrt_rotatedRect_d(PDFWRTDoc* doc, float x, float y, float width, float height, float angle);
int pdfwrt_concat_d(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f);
int pdfwrt_translate_d(PDFWRTDoc* doc, float x, float y);
int pdfwrt_drawMarker_d(PDFWRTDoc* doc, int kind, float x, float y, float size);
int pdfwrt_drawArrowHead_d(PDFWRTDoc* doc, int direction, float x, float y, float size);
int pdfwrt_drawErrorBar_d(PDFWRTDoc* doc, float x, float y1, float y2, float capWidth);
int pdfwrt_drawRangeBar_d(PDFWRTDoc* doc, float x, float y1, float y2, float y3, float tick);
int pdfwrt_placeImage_d(PDFWRTDoc* doc, const char* path, int32_t kind, float* width, float* height, float* xScale,
                        float x, float y, float angle, float* yScale, int32_t flags);
int pdfwrt_inlineImage_d(PDFWRTDoc* doc, const uint8_t* samples, uint64_t count, int32_t width, int32_t height,
                         int32_t bitsPerComponent, float x, float y, float angle, float widthPoints,
                         float heightPoints, int32_t colorModel, int32_t wrap);

#endif
