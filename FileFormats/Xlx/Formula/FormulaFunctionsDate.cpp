// Date and time worksheet functions over serials of the 1900 date system.
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>

#include "FormulaEvaluator.h"
#include "NumFmt.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_fn_date_detail {

// 31 December 9999, the last serial of the calendar.
constexpr double kLastSerial = 2958465.0;

// Returns 1 because a worksheet error is a finished result, which lets callers store the error and
// leave in one statement.
int SetError(FormulaValue* v, const char* text) {
  FormulaValue_SetError(v, text);
  return 1;
}

// The true Gregorian rule, under which 1900 is a common year and 2000 a leap year. The extra day
// of the date system in 1900 is added separately where it is needed.
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Uses local time, so the day changes at local midnight. If the time cannot be broken down the
// answer is serial 0. Cutting the fraction turns NOW into TODAY.
double NowSerial(bool wholeDay) {
  std::time_t now = std::time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return 0.0;
  double serial = FormulaEvaluator::TimeToSerial(local);
  return wholeDay ? std::trunc(serial) : serial;
}

// Start or end of DATEDIF as a whole day: 1, or 0 when the result is set.
int DateArgument(uint8_t shiftMode, const FormulaValue& a, FormulaValue* result, double* out) {
  // Empty and boolean arguments return at once, as 0 and 1 lie within the calendar. Numbers go on
  // to the range check below.
  switch (a.kind) {
    case kFormulaEmpty: *out = 0; return 1;
    case kFormulaBoolean: *out = a.boolean ? 1 : 0; return 1;
    case kFormulaNumber:
    case kFormulaNone: *out = a.number; break;
    case kFormulaUnresolved:
    case kFormulaRange:
    case kFormulaError:
      // In mode 1 an argument without a usable value leaves the result unresolved; in the other
      // modes the same argument gives #VALUE!.
      if (shiftMode == 1) {
        result->kind = kFormulaUnresolved;
        return 0;
      }
      SetError(result, "#VALUE!");
      return 0;
    default: SetError(result, "#VALUE!"); return 0;
  }
  // Days before the calendar or after its end, and non-numbers, have no date.
  if (!(*out >= 0.0 && *out < kLastSerial + 1.0)) {
    // The test above is written as a negated range so that NaN, which fails every comparison, also
    // lands here. The upper bound leaves room for a time on the last day: 2958465.75 passes and
    // becomes 2958465, while 2958466 is refused.
    SetError(result, "#NUM!");
    return 0;
  }
  *out = std::trunc(*out);
  return 1;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The 1900 date system counts a 29 February 1900.
  if (month == 2) return (year == 1900 || IsLeap(year)) ? 29 : 28;
  // Months count from 1, so January reads index 0. The month must be at least 1.
  return kDays[(month - 1) % 12];
}

// Days from 1 January 1970 of a proleptic Gregorian date.
int64_t CivilDays(int64_t y, int64_t m, int64_t d) {
  // The year is taken to start in March, so January and February belong to the year before. That
  // puts the leap day at the very end and keeps it out of the month arithmetic.
  y -= m <= 2;
  // Rounds down for negative years too, because plain division rounds toward zero. Year -1 gives
  // era -1 and year 399 within it, so the year of the era stays in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March. The fraction 153/5 reproduces the pattern of 31 and 30 day months: for 1
  // April the month term is (153 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A span of 400 years has 146097 days, and the last constant moves day 0 to 1 January 1970. That
  // date has era 4 and day 135080 within it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// A whole-number argument of DATE; 0 when the result is set.
int DatePart(const FormulaValue& a, FormulaValue* result, int64_t* out) {
  double x;
  switch (a.kind) {
    case kFormulaNumber: x = a.number; break;
    case kFormulaBoolean: x = a.boolean ? 1 : 0; break;
    case kFormulaEmpty: x = 0; break;
    case kFormulaUnresolved: result->kind = kFormulaUnresolved; return 0;
    // The error of the argument is passed on as it is, so #REF! stays #REF!, whereas DateArgument
    // turns errors into #VALUE!.
    case kFormulaError: FormulaValue_CopyInto(result, a); return 0;
    default: SetError(result, "#VALUE!"); return 0;
  }
  // Refuses NaN and infinities as well, and keeps the later year, month and day arithmetic far
  // from the limits of int64_t.
  if (!(std::fabs(x) < 1e9)) {
    SetError(result, "#NUM!");
    return 0;
  }
  *out = static_cast<int64_t>(std::trunc(x));
  return 1;
}

}  // namespace formula_fn_date_detail

int FormulaEvaluator::FnDate(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_date_detail;
  int64_t part[3];
  auto it = args->values.begin();
  // Arguments are converted from left to right and the first one that fails decides the result.
  // The dispatch row guarantees exactly three.
  for (int64_t& p : part)
    if (!d::DatePart(*it++, result, &p)) return 1;
  // Years below 1900 are offsets from it, so 108 means 2008.
  int64_t year = part[0] < 1900 ? part[0] + 1900 : part[0];
  if (part[0] < 0 || year > 9999) return d::SetError(result, "#NUM!");
  // Months and days past their ends carry into the next year and month.
  const int64_t months = year * 12 + part[1] - 1;
  // Rounds down, also for negative totals. DATE(2020,14,1) has 24253 months, giving year 2021 and
  // month 2; month 0 of 2020 gives 24239, which is December 2019.
  year = months >= 0 ? months / 12 : (months - 11) / 12;
  const int64_t month = months - year * 12 + 1;
  // Counting from the first of the month lets the day run past either end: day 0 of March 2021 is
  // 28 February.
  const int64_t days = d::CivilDays(year, month, 1) + part[2] - 1;
  // Serial 61 is 1 March 1900; the system counts a 29 February 1900 before it.
  const int64_t march1900 = d::CivilDays(1900, 3, 1);
  // 1 March 1900 gives 61 and the day before it gives -1 + 60 = 59, so serial 60 is never
  // produced. 1 January 1900 lies 59 days before March and gives 1.
  const double serial = static_cast<double>(days - march1900 + (days >= march1900 ? 61 : 60));
  if (serial < 0 || serial > d::kLastSerial) return d::SetError(result, "#NUM!");
  result->kind = kFormulaNumber;
  result->number = serial;
  return 1;
}

int FormulaEvaluator::FnYear(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_date_detail;
  double serial;
  // A zero answer means the result already holds the error or the unresolved mark, which is still
  // a successful call.
  if (!d::DateArgument(shiftMode, args->values.front(), result, &serial)) return 1;
  NumFmtDateParts parts{};
  NumFmt_SerialToDate(0, &parts, serial);
  result->kind = kFormulaNumber;
  result->number = parts.year;
  return 1;
}

double FormulaEvaluator::TimeToSerial(const struct tm& t) {
  // tm_year counts from 1900 and tm_yday from 0. The 2 makes the first day 1 and adds the 29
  // February 1900 of the date system, so the sum fits dates from 1 March 1900 on. For 1 January
  // 2000 it is 36500 + 2, plus 24 leap days, which is 36526.
  double days = static_cast<double>(t.tm_year) * 365 + t.tm_yday + 2;
  for (int64_t y = 1900; y < 1900 + static_cast<int64_t>(t.tm_year); ++y)
    if (formula_fn_date_detail::IsLeap(y)) days += 1;
  return days + static_cast<double>(t.tm_sec) / 60 / 60 / 24 +
         (static_cast<double>(t.tm_min) / 60 / 24 + static_cast<double>(t.tm_hour) / 24);
}

// Works like borrowing in a subtraction: the days of the month before the end month are added to
// the day, and the date moves back one month. January borrows the 31 days of December and also
// lowers the year.
void FormulaEvaluator::BorrowMonth(int32_t* year, int32_t* month, int32_t* day) {
  int32_t before = *month == 1 ? 12 : *month - 1;
  switch (before) {
    case 4: case 6: case 9: case 11: *day += 30; break;
    case 2: *day += (*year % 4 == 0) ? 29 : 28; break;
    default: *day += 31; break;
  }
  if (*month == 1) {
    *month = 12;
    --*year;
  } else {
    --*month;
  }
}

void FormulaEvaluator::DateDiff(const NumFmtDateParts& start, const NumFmtDateParts& end, int32_t* years,
                                int32_t* months, int32_t* days) {
  int32_t eY = end.year, eM = end.month, eD = end.day;
  // Days are settled before months, because borrowing can push the month below the start month.
  // From 20 May 2020 to 10 May 2021 the end becomes day 40 of month 4, then month 16 of 2020: 0
  // years, 11 months and 20 days.
  if (eD < start.day) BorrowMonth(&eY, &eM, &eD);
  if (eM < start.month) {
    eY -= 1;
    eM += 12;
  }
  *years = eY - start.year;
  *months = eM - start.month;
  *days = eD - start.day;
}

int FormulaEvaluator::FnNow(FormulaArgList* args, FormulaValue* result) {
  (void)args;
  result->kind = kFormulaNumber;
  result->number = formula_fn_date_detail::NowSerial(false);
  return 1;
}

int FormulaEvaluator::FnToday(FormulaArgList* args, FormulaValue* result) {
  (void)args;
  result->kind = kFormulaNumber;
  result->number = formula_fn_date_detail::NowSerial(true);
  return 1;
}

int FormulaEvaluator::FnDatedif(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_date_detail;
  auto it = args->values.begin();
  const FormulaValue& startArg = *it++;
  const FormulaValue& endArg = *it++;
  const FormulaValue& unitArg = *it;
  // The unit is judged before the dates, so a bad unit decides the error even when a date is bad
  // too.
  if (unitArg.kind != kFormulaText) return d::SetError(result, unitArg.kind == kFormulaRange ? "#VALUE!" : "#NUM!");
  char unit[3] = {0, 0, 0};
  const char* u = unitArg.text.text ? unitArg.text.text : "";
  size_t length = std::strlen(u);
  if (length < 1 || length > 2) return d::SetError(result, "#NUM!");
  // Only ASCII letters are raised, so "md" matches "MD" whatever the locale. The length check
  // above leaves the third byte as the terminator.
  for (size_t i = 0; i < length; ++i) unit[i] = (u[i] >= 'a' && u[i] <= 'z') ? static_cast<char>(u[i] - 32) : u[i];
  // The index in this list is the case number in the switch below, so the order of both must stay
  // the same.
  static const char* const kUnits[6] = {"Y", "M", "D", "MD", "YM", "YD"};
  int which = -1;
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(unit, kUnits[i]) == 0) which = i;
  if (which < 0) return d::SetError(result, "#NUM!");
  double start, end;
  if (!d::DateArgument(shiftMode, startArg, result, &start)) return 1;
  if (!d::DateArgument(shiftMode, endArg, result, &end)) return 1;
  double diff = end - start;
  result->number = diff;
  // The start may equal the end, but may not come after it.
  if (diff < 0) return d::SetError(result, "#NUM!");
  result->kind = kFormulaNumber;
  NumFmtDateParts s, e;
  NumFmt_SerialToDate(0, &s, start);
  NumFmt_SerialToDate(0, &e, end);
  int32_t years, months, days;
  DateDiff(s, e, &years, &months, &days);
  switch (which) {
    case 0: result->number = years; break;
    case 1: result->number = 12.0 * years + months; break;  // whole months in all
    case 2: result->number = diff; break;                   // whole days in all
    case 3: result->number = days; break;
    case 4: result->number = months; break;
    default: {
      // Days since the last anniversary of the start (29 February falls on
      // 1 March in a common year).
      int32_t year = (e.month > s.month || (e.month == s.month && e.day >= s.day)) ? e.year : e.year - 1;
      int32_t month = s.month, day = s.day;
      // Only 29 February can be past the end of its month in another year, so the step to the next
      // month gives March and cannot leave December.
      if (day > d::DaysInMonth(year, month)) {
        day = 1;
        ++month;
      }
      // Days from the anniversary to the end date, by walking whole months.
      double count = 0;
      int32_t y = year, m = month, dd = day;
      // From 20 January to 10 March 2021 January adds 31 - 20 + 1 = 12 and February 28, and the
      // line after the loop adds 10 - 1 = 9, in all 49. Within a single month the loop does not
      // run and the plain day difference remains.
      while (y < e.year || (y == e.year && m < e.month)) {
        count += d::DaysInMonth(y, m) - dd + 1;
        dd = 1;
        if (++m > 12) {
          m = 1;
          ++y;
        }
      }
      count += e.day - dd;
      result->number = count;
      break;
    }
  }
  return 1;
}

int FormulaEvaluator::FnWeekday(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_date_detail;
  const FormulaValue& serial = args->values.front();
  if (args->count == 1 && serial.kind == kFormulaEmpty) return VK_ERR_INVALID_PARAMETER;
  double whole = std::trunc(serial.number);
  // Range-checked before any conversion to an integer.
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return d::SetError(result, "#NUM!");
  // Serial 1 counts as a Sunday, so the remainder is already the Sunday-first number, with 0
  // standing for Saturday. Serial 36526 is divisible by 7 and gives 7. The remainder keeps the
  // sign of a negative serial, which the test further down depends on.
  int32_t w = static_cast<int32_t>(whole) % 7;
  if (w == 0) w = 7;
  result->kind = kFormulaNumber;
  result->number = w;
  if (args->count == 1) return 1;
  const FormulaValue& type = *std::next(args->values.begin());
  double t;
  switch (type.kind) {
    case kFormulaNumber: t = type.number; break;
    case kFormulaBoolean: t = type.boolean ? 1 : 0; break;
    case kFormulaEmpty: return d::SetError(result, "#NUM!");
    default: return d::SetError(result, "#VALUE!");
  }
  t = std::trunc(t);
  if (!(t >= 1.0 && t <= 17.0)) return d::SetError(result, "#NUM!");
  // A negative serial has no day of the week under a numbering.
  if (w < 0) return d::SetError(result, "#NUM!");
  int32_t k;
  // The value k is how many days after Sunday the chosen week begins, from 1 for Monday to 6 for
  // Saturday. Types 1 and 17 begin on Sunday and keep the number already stored; 4 to 10 end in
  // #NUM!.
  switch (static_cast<int32_t>(t)) {
    case 1: case 17: return 1;
    case 2: case 11: case 3: k = 1; break;
    case 12: k = 2; break;
    case 13: k = 3; break;
    case 14: k = 4; break;
    case 15: k = 5; break;
    case 16: k = 6; break;
    default: return d::SetError(result, "#NUM!");
  }
  // Entry w of 1..7 rotated right by k places.
  int32_t answer = (w - 1 - k + 7) % 7 + 1;
  // Type 3 numbers the week from 0. A Saturday has w = 7, which gives (7 - 1 - 1 + 7) % 7 + 1 = 6
  // for type 2 and 5 here.
  if (static_cast<int32_t>(t) == 3) answer -= 1;
  result->number = answer;
  return 1;
}

}  // namespace VuviVodurezeduzov
