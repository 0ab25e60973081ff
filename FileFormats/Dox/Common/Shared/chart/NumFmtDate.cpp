// Serial dates of the 1900 system and their text under date/time codes.
// The calendar is Gregorian over the whole range, with the one deliberate
// exception of the 1900 system: serial 60 is 29 February 1900.
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "NumFmt.h"
#include "vkkrn_text.h"

namespace numfmt_date_detail {

// Month names are fixed English text, unlike weekday names, which NumFmt_LocaleDateText takes from
// the environment's time locale.
const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// Days since 1 January 1970 of a proleptic Gregorian date.
constexpr long long DaysFromCivil(long long y, int m, int d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year, where it shifts no later month.
  y -= m <= 2;
  // Integer division truncates towards zero, so negative years move down by 399 first: year -1
  // gives -400 / 400 = era -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Day of a year that starts on 1 March. The 153 / 5 term yields the month starts: March gives 2
  // / 5 = 0, April 155 / 5 = 31.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1 January 1970 day 0. That date has era 4 and doe 135080, and 4 * 146097 +
  // 135080 = 719468.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years and 400-year eras; the offset and the
// month shift in both must change together.
void CivilFromDays(long long z, int* year, int* month, int* day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term handles the final day of an era:
  // for doe 146096 the sum is 145999, so year 399, where 146000 would give 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = int(yoe + era * 400 + (*month <= 2));
}

// NumFmt_SerialToDate clamps to these two days, which keeps its years within 1 to 9999.
constexpr long long kFirstDay = DaysFromCivil(1, 1, 1);
constexpr long long kLastDay = DaysFromCivil(9999, 12, 31);

// Appends at *length and moves it on. room counts the terminator; text that does not fit is cut
// silently. *length must be below room on entry, since the terminator is written even for an empty
// piece.
void Append(char* out, size_t room, size_t* length, const char* piece) {
  while (*piece && *length + 1 < room) out[(*length)++] = *piece++;
  out[*length] = 0;
}

// The name an empty locale name stands for in the time category.
const char* EnvironmentTimeLocale() {
  // The order matters: LC_ALL overrides LC_TIME, which overrides LANG. A variable set to an empty
  // string counts as unset.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

// Midnight shows as 12 and noon stays 12; 13 becomes 1.
int Hour12(int hour) {
  if (hour == 0) return 12;
  return hour > 12 ? hour - 12 : hour;
}

}  // namespace numfmt_date_detail

void NumFmt_SerialToDate(int dateSystem1904, NumFmtDateParts* parts, double serial) {
  namespace d = numfmt_date_detail;
  if (!parts) return;
  // Cleared before the special cases below, so fields they do not set, reserved among them, still
  // hold zero.
  std::memset(parts, 0, sizeof *parts);
  // Converting NaN to an integer is undefined, so it is read as serial 0.
  if (std::isnan(serial)) serial = 0;
  // Far outside the calendar: bounded before any conversion to an integer.
  if (serial > 1e7) serial = 1e7;
  if (serial < -1e7) serial = -1e7;
  // Negative serials round down, which keeps the time of day positive: -1.25 is day -2 plus 0.75,
  // that is 18:00.
  const double whole = serial >= 0 ? std::trunc(serial) : std::floor(serial);
  long long dayNumber = static_cast<long long>(whole);
  // The tiny amount taken off is made good by the rounding of the tenths. Noon gives
  // 43199.99999997 seconds, the tenths round to 10 and carry, and the result is 43200, 12:00:00.0.
  // At exact midnight t falls below zero, hence the clamp.
  double t = (serial - whole - 0.0000000000004) * 86400;
  if (t < 0) t = 0;
  long long seconds = static_cast<long long>(t);
  int tenths = static_cast<int>((t - double(seconds)) * 10 + 0.499999);
  if (tenths >= 10) {
    tenths -= 10;
    ++seconds;
  }
  if (seconds >= 86400) {  // rounded up to midnight: the next day begins
    seconds -= 86400;
    ++dayNumber;
  }
  parts->tenths = tenths;
  parts->second = int(seconds % 60);
  parts->minute = int(seconds % 3600 / 60);
  parts->hour = int(seconds / 3600);

  long long days;
  if (dateSystem1904) {
    // In the 1904 system serial 0 is 1 January 1904, and serial 60 needs no special case.
    days = d::DaysFromCivil(1904, 1, 1) + dayNumber;
  } else if (dayNumber == 60) {
    parts->year = 1900, parts->month = 2, parts->day = 29;
    // DaysFromCivil and CivilFromDays cannot yield this day, so it is set directly. The time
    // fields are already filled in.
    return;
  } else {
    // The base moves by one day around serial 60: serial 59 is 28 February 1900 counted from 31
    // December 1899, and serial 61 is 1 March 1900 counted from 30 December 1899.
    days = dayNumber > 60 ? d::DaysFromCivil(1899, 12, 30) + dayNumber : d::DaysFromCivil(1899, 12, 31) + dayNumber;
  }
  // The clamp changes the date alone; the time of day worked out above stays.
  if (days < d::kFirstDay) days = d::kFirstDay;
  if (days > d::kLastDay) days = d::kLastDay;
  d::CivilFromDays(days, &parts->year, &parts->month, &parts->day);
}

// Returns -13 for a null buf or null parts, otherwise 1, also for an unknown pattern, which leaves
// the text empty. The pattern is compared with its case.
int NumFmt_LocaleDateText(const NumFmtDateParts* parts, const char* pattern, char* buf, int size) {
  namespace d = numfmt_date_detail;
  if (!buf) return -13;
  if (size <= 0) return 1;
  buf[0] = 0;
  if (!parts) return -13;
  const char* form = !pattern ? "%B %e, %Y" : !std::strcmp(pattern, "dddd") ? "%A" : !std::strcmp(pattern, "Ddd") ? "%a" : nullptr;
  if (!form) return 1;
  std::tm when{};
  when.tm_sec = parts->second;
  when.tm_min = parts->minute;
  when.tm_hour = parts->hour;
  when.tm_mday = parts->day;
  // strftime needs a month index of 0 to 11, so a month out of range becomes January.
  when.tm_mon = parts->month >= 1 && parts->month <= 12 ? parts->month - 1 : 0;
  when.tm_year = parts->year - 1900;
  const long long days = d::DaysFromCivil(parts->year, when.tm_mon + 1, parts->day);
  // The remainder is -6 to 6, and adding 11 makes it positive before the second modulo: day 0
  // gives 4, day -1 gives 10 % 7 = 3.
  when.tm_wday = int(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  // The environment's time locale for this one call; V_Setlocale acts on
  // the calling thread only. Switching is skipped when the thread is in
  // that locale already (the common case, and a costly switch).
  const char* current = V_Setlocale(LC_TIME, nullptr);
  // Copied into a string because a later locale call may overwrite the text that current points
  // to.
  const std::string previous = current ? current : "";
  const bool switched = previous != d::EnvironmentTimeLocale();
  if (switched) V_Setlocale(LC_TIME, "");
  char text[256];
  const size_t length = std::strftime(text, sizeof text, form, &when);
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified; this
  // terminator then makes it an empty string.
  text[length] = 0;
  if (switched && !previous.empty()) V_Setlocale(LC_TIME, previous.c_str());
  size_t written = 0;
  d::Append(buf, size_t(size), &written, text);
  return 1;
}

// Letter case is ignored, and a token that matches no branch, such as "yyy", appends nothing. The
// text goes after whatever out already holds.
void NumFmt_DateToken(const NumFmtDateParts* parts, int minuteContext, int hour12, const char* token,
                      char* out, int outSize) {
  namespace d = numfmt_date_detail;
  if (!parts || !token || !out || outSize <= 0) return;
  // out must hold a string on entry, as its terminator marks where to append. A buffer without one
  // is cut at its last byte.
  size_t length = strnlen(out, size_t(outSize));
  if (length >= size_t(outSize)) {
    length = size_t(outSize) - 1;
    out[length] = 0;
  }
  char lower[32];
  size_t n = 0;
  for (; token[n] && n < sizeof lower - 1; ++n)
    lower[n] = char(std::tolower(static_cast<unsigned char>(token[n])));
  lower[n] = 0;
  char piece[256];
  piece[0] = 0;
  const bool monthOk = parts->month >= 1 && parts->month <= 12;
  const int hour = hour12 ? d::Hour12(parts->hour) : parts->hour;
  if (!std::strcmp(lower, "m")) std::snprintf(piece, sizeof piece, "%d", minuteContext ? parts->minute : parts->month);
  else if (!std::strcmp(lower, "mm")) std::snprintf(piece, sizeof piece, "%.2d", minuteContext ? parts->minute : parts->month);
  else if (!std::strcmp(lower, "mmm")) std::snprintf(piece, sizeof piece, "%s", monthOk ? d::kShortMonthNames[parts->month - 1] : "");
  else if (!std::strcmp(lower, "mmmm")) std::snprintf(piece, sizeof piece, "%s", monthOk ? d::kLongMonthNames[parts->month - 1] : "");
  else if (!std::strcmp(lower, "d")) std::snprintf(piece, sizeof piece, "%d", parts->day);
  else if (!std::strcmp(lower, "dd")) std::snprintf(piece, sizeof piece, "%.2d", parts->day);
  else if (!std::strcmp(lower, "ddd")) NumFmt_LocaleDateText(parts, "Ddd", piece, sizeof piece);
  else if (!std::strcmp(lower, "dddd")) NumFmt_LocaleDateText(parts, "dddd", piece, sizeof piece);
  else if (!std::strcmp(lower, "yy")) std::snprintf(piece, sizeof piece, "%.2d", ((parts->year % 100) + 100) % 100);
  else if (!std::strcmp(lower, "yyyy")) std::snprintf(piece, sizeof piece, "%d", parts->year);
  else if (!std::strcmp(lower, "h")) std::snprintf(piece, sizeof piece, "%d", hour);
  else if (!std::strcmp(lower, "hh")) std::snprintf(piece, sizeof piece, "%.2d", hour);
  else if (!std::strcmp(lower, "s")) std::snprintf(piece, sizeof piece, "%d", parts->second);
  else if (!std::strcmp(lower, "ss")) std::snprintf(piece, sizeof piece, "%.2d", parts->second);
  d::Append(out, size_t(outSize), &length, piece);
}

void NumFmt_DateTokenChecked(const NumFmtDateParts* parts, int minuteContext, int hour12,
                             const char* token, char* out, int outSize) {
  if (token && out) NumFmt_DateToken(parts, minuteContext, hour12, token, out, outSize);
}

// Renders the code up to the first ';'. For 15:05, "h:mm AM/PM" gives "3:05 PM": the hour is
// reduced, "mm" after an hour is minutes, and the marker is replaced as a whole.
void NumFmt_FormatDateTime(int dateSystem1904, const char* code, char* out, int outSize, double serial) {
  namespace d = numfmt_date_detail;
  if (!code || !out || outSize <= 0) return;
  std::memset(out, 0, size_t(outSize));
  NumFmtDateParts parts;
  NumFmt_SerialToDate(dateSystem1904, &parts, serial);
  // A code with these three runs gives the locale's long date; its own order, separators and
  // literals are not used.
  if (std::strstr(code, "dddd") && std::strstr(code, "mmmm") && std::strstr(code, "yyyy")) {
    NumFmt_LocaleDateText(&parts, nullptr, out, outSize);
    return;
  }
  // Looked up before the walk, because the hour usually stands ahead of the marker that changes
  // it.
  const int hour12 = std::strstr(code, "AM/PM") != nullptr;
  const size_t room = size_t(outSize);
  size_t length = 0;
  char previousLetter = code[0];
  for (size_t i = 0; code[i] && code[i] != ';';) {
    const char c = code[i];
    // After out is full the rest of the literal is still skipped to its closing quote, so its
    // letters are not read as date tokens.
    if (c == '"') {
      ++i;
      while (code[i] && code[i] != '"' && length + 1 < room) out[length++] = code[i++];
      while (code[i] && code[i] != '"') ++i;
      if (code[i]) ++i;
    } else if (c == '\\') {
      if (!code[i + 1]) break;
      if (length + 1 < room) out[length++] = code[i + 1];
      i += 2;
    } else if (c == '[') {
      while (code[i] && code[i] != ']') ++i;
      if (code[i]) ++i;
    } else if (std::strchr(" $+-./:,()!^&'~{}<>=", c)) {
      // Characters shown as written, unescaped.
      if (length + 1 < room) out[length++] = c;
      ++i;
    } else if (c == '0') {
      // A zero prints the tenths where it directly follows "s."; zeros elsewhere print nothing, so
      // "ss.000" shows one decimal.
      if (i >= 2 && code[i - 2] == 's' && code[i - 1] == '.') {
        char digit[4];
        std::snprintf(digit, sizeof digit, "%i", parts.tenths);
        d::Append(out, room, &length, digit);
      }
      ++i;
    } else if (c == 'A' || c == 'a') {
      if (!hour12) {
        ++i;
        continue;
      }
      d::Append(out, room, &length, parts.hour < 12 ? "AM" : "PM");
      // Steps over the length of "AM/PM", stopping at the end of the code.
      for (int skip = 0; skip < 5 && code[i]; ++skip) ++i;
    } else if (std::strchr("DHMSYdhmsy", c)) {
      size_t end = i;
      while (code[end] == c) ++end;
      char token[32];
      const size_t run = end - i < sizeof token - 1 ? end - i : sizeof token - 1;
      std::memcpy(token, code + i, run);
      token[run] = 0;
      int minuteContext = 0;
      // Minutes if the last date letter was an hour, or if an S comes one character after the run,
      // as in "mm:ss". In "yyyy-mm-dd" neither holds, so it is the month.
      if (c == 'M' || c == 'm')
        minuteContext = previousLetter == 'H' || previousLetter == 'h' ||
                        (code[end] && (code[end + 1] == 'S' || code[end + 1] == 's'));
      // NumFmt_DateToken finds its place by the terminator, so out must end at length here; length
      // is then read back from the longer text.
      out[length] = 0;
      NumFmt_DateToken(&parts, minuteContext, hour12, token, out, outSize);
      length = std::strlen(out);
      previousLetter = c;
      i = end;
    } else {
      ++i;
    }
  }
  out[length < room ? length : room - 1] = 0;
}
