/*
 * Picks calendar steps for a time range, and advances or aligns times along them. The length of
 * the range in days selects a table row, which gives a unit and a multiple for minor and for major
 * ticks. Advancing and aligning change single struct tm fields and let mktime carry any overflow
 * into the larger ones. The time grid of plot domains takes its steps from the same lookup.
 */
#include "PdfWrtPlotTime.h"

#include "PdfWrtPlot.h"
#include "PdfWrtUtils.h"

namespace {

// Rows must stay in ascending order of span, because the first one that fits wins. A range of 30
// days passes 21.5 and stops at 42.0: a minor tick every day and a major one every 10 days.
constexpr PdfTimeStep kSteps[] = {
    {0.042, 1, 1, 1, 10},   {0.084, 1, 2, 10, 1},  {0.51, 1, 2, 30, 1},    {1.1, 2, 2, 1, 6},
    {8.0, 2, 3, 6, 1},      {12.5, 2, 3, 12, 1},   {21.5, 2, 3, 12, 5},    {42.0, 3, 3, 1, 10},
    {190.0, 3, 4, 10, 1},   {367.0, 4, 4, 1, 3},   {735.0, 4, 4, 1, 6},    {2193.0, 4, 5, 6, 1},
    {7306.0, 5, 5, 1, 5},   {21916.0, 5, 5, 1, 10}, {54788.0, 5, 5, 5, 10},
};
constexpr PdfTimeStep kLongest = {1e300, 5, 5, 10, 100};

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 1 && pdfwrt_isLeapYear(year + 1900)) return 29;
  // The double remainder brings any month number into 0 to 11, so -1 gives December.
  return kDays[((month % 12) + 12) % 12];
}

// Clears the fields finer than unit.
void Truncate(struct tm* t, int unit) {
  if (unit > kUnitSecond) t->tm_sec = 0;
  if (unit > kUnitMinute) t->tm_min = 0;
  if (unit > kUnitHour) t->tm_hour = 0;
  if (unit > kUnitDay) t->tm_mday = 1;
  if (unit > kUnitMonth) t->tm_mon = 0;
}

int* Field(struct tm* t, int unit) {
  switch (unit) {
    case kUnitSecond: return &t->tm_sec;
    case kUnitMinute: return &t->tm_min;
    case kUnitHour: return &t->tm_hour;
    case kUnitDay: return &t->tm_mday;
    case kUnitMonth: return &t->tm_mon;
    default: return &t->tm_year;
  }
}

// Days count from 1, months from January.
int Origin(int unit) { return unit == kUnitDay ? 1 : 0; }

}  // namespace

const PdfTimeStep& pdfwrt_timeStepFor(double days) {
  if (days <= kSteps[0].span) return kSteps[0];
  for (int i = 1; i <= 14; ++i)
    if (days <= kSteps[i].span) return kSteps[i];
  return kLongest;
}

void pdfwrt_advanceTime(struct tm* t, int unit, int multiple) {
  if (unit != kUnitDay) {
    *Field(t, unit) += multiple;
    std::mktime(t);
    return;
  }
  t->tm_mday += multiple;
  const int length = DaysInMonth(t->tm_mon, t->tm_year);
  // Day steps restart at each month. With a multiple of 10 the 1st goes to 11 and is pulled back
  // to 10; then come 20, 30 and the 1st of the next month.
  if (t->tm_mday > length) {
    t->tm_mday = 1;
    t->tm_mon += 1;
  } else if ((multiple == 5 || multiple == 10) && t->tm_mday > 5 && (t->tm_mday - 1) % multiple == 0) {
    t->tm_mday -= 1;
  }
  std::mktime(t);
}

double pdfwrt_timePosition(const struct tm* start, const struct tm* t) {
  // pdfwrt_dayDifference takes pointers it may write through, so it gets copies.
  struct tm a = *start, b = *t;
  return pdfwrt_dayDifference(&a, &b);
}

void pdfwrt_alignTimeRange(struct tm* start, struct tm* end, struct tm* alignedStart, struct tm* alignedEnd) {
  struct tm s = *start, e = *end;
  std::mktime(&s);
  std::mktime(&e);
  const PdfTimeStep* row = &pdfwrt_timeStepFor(pdfwrt_timePosition(&s, &e));
  // Aligning widens the range, which can move it into a coarser row; the work is then repeated
  // with that row until the choice settles.
  for (int round = 0; round < 16; ++round) {
    const int unit = row->majorUnit, step = row->majorMultiple;
    struct tm a = s, b = e;
    Truncate(&a, unit);
    int* fa = Field(&a, unit);
    const int origin = Origin(unit);
    *fa = origin + ((*fa - origin) / step) * step;
    // An end already on a step stays where it is. Otherwise it moves up: with steps of 3 months,
    // August (7) becomes (7 / 3 + 1) * 3 = 9, October, while a start in August goes down to July
    // (6).
    const bool exact = [&] {
      struct tm probe = e;
      Truncate(&probe, unit);
      return std::mktime(&probe) == std::mktime(&b) && (*Field(&probe, unit) - origin) % step == 0;
    }();
    Truncate(&b, unit);
    int* fb = Field(&b, unit);
    if (!exact) *fb = origin + ((*fb - origin) / step + 1) * step;
    std::mktime(&a);
    std::mktime(&b);
    const PdfTimeStep* next = &pdfwrt_timeStepFor(pdfwrt_timePosition(&a, &b));
    *alignedStart = a;
    *alignedEnd = b;
    if (next == row) return;
    row = next;
    s = a;
    e = b;
  }
}
