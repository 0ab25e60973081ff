// Calendar steps of time domains and axes.
#ifndef VK_DOCWRTPDF_PDFWRTPLOTTIME_H
#define VK_DOCWRTPDF_PDFWRTPLOTTIME_H

#include <ctime>

enum PdfTimeUnit { kUnitSecond = 0, kUnitMinute, kUnitHour, kUnitDay, kUnitMonth, kUnitYear };

struct PdfTimeStep {
  double span;  // largest span in days for the row
  int minorUnit, majorUnit, minorMultiple, majorMultiple;
};

const PdfTimeStep& pdfwrt_timeStepFor(double days);
// Adds multiple of unit to the time.
void pdfwrt_advanceTime(struct tm* time, int unit, int multiple);
// Days from start to t.
double pdfwrt_timePosition(const struct tm* start, const struct tm* t);

#endif
