// Date and time display texts: numeric fields, English month abbreviations,
// names from the environment's time locale, the 12-hour clock and Japanese
// era years.
#include <clocale>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <locale.h>
#include <mutex>
#include <string>

#include "CellFrmt.h"
#include "Workbook.h"
#include "chart/NumFmt.h"

namespace cellfrmt_date_detail {

constexpr int kMax = kXlsTextBuffer - 1;
const wchar_t* const kMonthShort[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                        L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

struct EraStart {
  int32_t year, month, day;
  wchar_t name[3];
  int32_t offset;  // era year = year - offset
};
// Newest first; each era begins on its first day, not on 1 January.
const EraStart kEras[] = {
    {2019, 5, 1, {0x4EE4, 0x548C, 0}, 2018},
    {1989, 1, 8, {0x5E73, 0x6210, 0}, 1988},
    {1926, 12, 25, {0x662D, 0x548C, 0}, 1925},
    {1912, 7, 30, {0x5927, 0x6B63, 0}, 1911},
    {1900, 1, 1, {0x660E, 0x6CBB, 0}, 1867},
};

// Locale objects of the environment's settings, made once per distinct
// setting and kept for the process (other threads may still use one).
struct LocaleSlot {
  std::string key;
  locale_t locale = static_cast<locale_t>(0);
  ~LocaleSlot() {  // at unload, when no thread reads it any more
    if (locale) freelocale(locale);
  }
};
// Guards the table and its count. Slots below gLocaleCount are filled once and never replaced, so
// a returned locale stays usable after the lock is released.
std::mutex gLocaleMutex;
LocaleSlot gLocales[8];
int gLocaleCount = 0;

// The separators keep each variable's position: LC_ALL=a alone gives "a||||", LC_TIME=a alone
// gives "|a|||". An unset variable and an empty one share a key.
std::string EnvironmentKey() {
  std::string key;
  for (const char* name : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    key += v ? v : "";
    key += '|';
  }
  return key;
}

locale_t MakeEnvironmentLocale() {
  locale_t l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (!l) {
    locale_t base = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (base) {
      // On success newlocale takes over base, so base is freed only when the call fails.
      l = newlocale(LC_TIME_MASK, "", base);
      if (!l) freelocale(base);
    }
  }
  if (!l) l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return l;
}

// 0 when no locale object can be made; *owned when the caller frees it.
locale_t EnvironmentLocale(bool* owned) {
  *owned = false;
  const std::string key = EnvironmentKey();
  // Held while the locale is made too, so two threads with the same new setting cannot fill two
  // slots.
  std::lock_guard<std::mutex> hold(gLocaleMutex);
  for (int i = 0; i < gLocaleCount; ++i)
    if (gLocales[i].key == key) return gLocales[i].locale;
  locale_t l = MakeEnvironmentLocale();
  if (!l) return static_cast<locale_t>(0);
  // With all eight slots taken, the new locale goes to this caller alone, who must free it after
  // use.
  if (gLocaleCount < 8) {
    gLocales[gLocaleCount].key = key;
    gLocales[gLocaleCount].locale = l;
    ++gLocaleCount;
  } else {
    *owned = true;
  }
  return l;
}

// Day of the week, 0 for Sunday. January and February count with the year before, which puts the
// leap day at the end of the counted year. 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and
// 2518 % 7 = 5, a Friday.
int Weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 1 || m > 12) m = 1;
  if (m < 3) y -= 1;
  int w = (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
  return w < 0 ? w + 7 : w;
}

void AppendText(std::wstring& s, const wchar_t* text) {
  for (; text && *text && s.size() < size_t(kMax); ++text) s.push_back(*text);
}

void AppendChar(std::wstring& s, wchar_t c) {
  if (s.size() < size_t(kMax)) s.push_back(c);
}

// value as "%.*d" prints it with at least digits digits (every date part
// of every date cell comes here: no format text is read).
void AppendNumber(std::wstring& s, int digits, int value) {
  wchar_t buf[16];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    buf[n++] = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (n < digits) buf[n++] = L'0';
  // The sign comes on top of the padding: -5 with two digits is "-05".
  if (value < 0) AppendChar(s, L'-');
  while (n > 0) AppendChar(s, buf[--n]);
}

bool IsDateLetter(wchar_t c) { return c && std::wcschr(L"DHMSYdhmsy", c) != nullptr; }

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// The token pass over the first section of format.
void TokenPass(const wchar_t* format, const NumFmtDateParts& parts, wchar_t* out) {
  std::wstring s;
  const size_t n = wcsnlen(format, size_t(kMax));
  // Looked up before the loop because an hour usually stands before its marker: in "h:mm AM/PM"
  // the h must already print 13 as 1.
  size_t markerLength = 0;
  if (std::wcsstr(format, L"AM/PM")) markerLength = 5;
  else if (std::wcsstr(format, L"AMPM")) markerLength = 4;
  // Holds the last date letter handled once a run has been read. Separators and literals do not
  // change it, so in "h:mm" it is still h at the m run.
  wchar_t previous = n > 0 ? format[0] : 0;
  for (size_t i = 0; i < n;) {
    const wchar_t c = format[i];
    if (c == L';') break;
    if (std::wcschr(L" $+,-./:()!^&'~{}<>=", c)) {
      // Characters shown as written, unescaped.
      AppendChar(s, c);
      ++i;
    } else if (c == L'0') {
      // The tenths of "ss.0".
      if (i >= 2 && format[i - 1] == L'.' && Lower(format[i - 2]) == L's') AppendNumber(s, 1, parts.tenths);
      // Other zeros are dropped: "ss.00" shows one decimal, since the second 0 follows a 0 and not
      // the point.
      ++i;
    } else if (c == L'"') {
      size_t close = i + 1;
      while (close < n && format[close] != L'"') ++close;
      if (close >= n) break;
      for (size_t k = i + 1; k < close; ++k) AppendChar(s, format[k]);
      i = close + 1;
    } else if (c == L'\\') {
      if (i + 1 >= n) break;
      AppendChar(s, format[i + 1]);
      i += 2;
    } else if (c == L'[') {
      size_t close = i + 1;
      while (close < n && format[close] != L']') ++close;
      if (close >= n) break;
      i = close + 1;
    } else if (c == L'A' || c == L'a') {
      if (markerLength == 0) {
        ++i;
        continue;
      }
      AppendText(s, parts.hour >= 12 ? L"PM" : L"AM");
      if (i + markerLength > n) break;
      i += markerLength;
    } else if (IsDateLetter(c)) {
      size_t end = i;
      while (end < n && format[end] == c) ++end;
      const size_t run = end - i;
      const wchar_t letter = Lower(c);
      wchar_t name[kXlsTextBuffer];
      if (letter == L'm') {
        // An m run means minutes after an hour, or when an s stands one character beyond it: in
        // "mm:ss" the run ends at 2 and format[3] is s. In "yyyy-mm-dd" neither holds, so it is
        // the month. Runs of three or four letters are names and use the month either way.
        const bool minutes = previous == L'h' || previous == L'H' ||
                             (end < n && end + 1 < n && (format[end + 1] == L's' || format[end + 1] == L'S'));
        const int v = minutes ? parts.minute : parts.month;
        if (run == 1) AppendNumber(s, 1, v);
        else if (run == 2) AppendNumber(s, 2, v);
        else if (run == 3 && parts.month >= 1 && parts.month <= 12) AppendText(s, kMonthShort[parts.month - 1]);
        else if (run == 4 && XlsFormatDateName(&parts, L"MMMM", name, kXlsTextBuffer) == 1) AppendText(s, name);
      } else if (letter == L'd') {
        if (run == 1) AppendNumber(s, 1, parts.day);
        else if (run == 2) AppendNumber(s, 2, parts.day);
        else if (run == 3 && XlsFormatDateName(&parts, L"Ddd", name, kXlsTextBuffer) == 1) AppendText(s, name);
        else if (run == 4 && XlsFormatDateName(&parts, L"dddd", name, kXlsTextBuffer) == 1) AppendText(s, name);
      } else if (letter == L'y') {
        if (run == 1) AppendNumber(s, 1, parts.year % 100);
        else if (run == 2) AppendNumber(s, 2, parts.year % 100);
        else if (run == 4) AppendNumber(s, 1, parts.year);
      } else if (letter == L'h') {
        int hour = parts.hour;
        if (markerLength != 0) {
          if (hour == 0) hour = 12;
          else if (hour > 12) hour -= 12;
        }
        if (run == 1) AppendNumber(s, 1, hour);
        else if (run == 2) AppendNumber(s, 2, hour);
      } else if (letter == L's') {
        if (run == 1) AppendNumber(s, 1, parts.second);
        else if (run == 2) AppendNumber(s, 2, parts.second);
      }
      previous = c;
      i = end;
    } else {
      // Other characters, such as unquoted CJK text, are dropped.
      ++i;
    }
  }
  const size_t len = s.size() < size_t(kMax) ? s.size() : size_t(kMax);
  std::wmemcpy(out, s.data(), len);
  out[len] = 0;
}

}  // namespace cellfrmt_date_detail

// Takes the first row the date reaches, which is the latest era because of the table's order. 30
// April 2019 misses the 2019 row by its month and lands in the 1989 row: 2019 - 1988 = 31. Before
// 1900 the name is null and eraYear stays the plain year. The name points into the static table
// and is not freed.
void XlsJapaneseEra(int32_t year, int32_t month, int32_t day, const wchar_t** name, int32_t* eraYear) {
  namespace d = cellfrmt_date_detail;
  if (name) *name = nullptr;
  if (eraYear) *eraYear = year;
  for (const d::EraStart& era : d::kEras) {
    const bool onOrAfter = year != era.year ? year > era.year : (month != era.month ? month > era.month : day >= era.day);
    if (onOrAfter) {
      if (name) *name = era.name;
      if (eraYear) *eraYear = year - era.offset;
      return;
    }
  }
}

// Returns 1 after the conversion, -13 for bad arguments and -1 without a locale. A text that
// cannot be converted also gives 1, with out empty. Selectors match by exact case; null or an
// unknown one gives the full date.
int XlsFormatDateName(const NumFmtDateParts* parts, const wchar_t* selector, wchar_t* out, int count) {
  namespace d = cellfrmt_date_detail;
  if (!parts || !out || count <= 0) return -13;
  const char* pattern = "%B %e, %Y";
  if (selector) {
    if (std::wcscmp(selector, L"Ddd") == 0) pattern = "%a";
    else if (std::wcscmp(selector, L"dddd") == 0) pattern = "%A";
    else if (std::wcscmp(selector, L"MMMM") == 0) pattern = "%B";
  }
  std::tm tm{};
  tm.tm_sec = parts->second;
  tm.tm_min = parts->minute;
  tm.tm_hour = parts->hour;
  tm.tm_mday = parts->day;
  tm.tm_mon = parts->month >= 1 && parts->month <= 12 ? parts->month - 1 : 0;
  tm.tm_year = parts->year - 1900;
  // strftime takes the weekday name from tm_wday and does not work it out from the date.
  tm.tm_wday = d::Weekday(parts->year, parts->month, parts->day);
  bool owned = false;
  locale_t locale = d::EnvironmentLocale(&owned);
  if (!locale) return -1;
  char bytes[kXlsTextBuffer * 4];
  const size_t n = strftime_l(bytes, sizeof bytes, pattern, &tm, locale);
  // strftime_l returns 0 when the text does not fit and leaves the bytes undefined, so the end is
  // set here.
  bytes[n < sizeof bytes ? n : sizeof bytes - 1] = 0;
  // The locale's own encoding, for this thread only.
  const locale_t before = uselocale(locale);
  std::mbstate_t state{};
  const char* src = bytes;
  size_t wrote = std::mbsrtowcs(out, &src, size_t(count - 1), &state);
  // Must come before the freelocale below: a locale still in use by a thread may not be freed.
  uselocale(before);
  if (wrote == size_t(-1)) wrote = 0;
  out[wrote < size_t(count) ? wrote : size_t(count - 1)] = 0;
  if (owned) freelocale(locale);
  return 1;
}

namespace cellfrmt_date_detail {

// Clears out; false when there is nothing to format.
bool SplitSerial(const XlsWorkbook* workbook, const wchar_t* format, wchar_t* out, double value,
                 NumFmtDateParts* parts) {
  if (!out) return false;
  // Cleared before the format is checked, so a null format leaves an empty text and not old
  // content.
  out[0] = 0;
  if (!format) return false;
  *parts = NumFmtDateParts{};
  NumFmt_SerialToDate(workbook && workbook->globals ? workbook->globals->date1904 : 0, parts, value);
  return true;
}

}  // namespace cellfrmt_date_detail

void XlsFormatDate(XlsWorkbook* workbook, const wchar_t* format, wchar_t* out, double value) {
  namespace d = cellfrmt_date_detail;
  NumFmtDateParts parts;
  if (!d::SplitSerial(workbook, format, out, value, &parts)) return;
  // A format with all three long parts, in lower case, is not read token by token: the full date
  // pattern replaces it, with its own order and punctuation.
  if (std::wcsstr(format, L"dddd") && std::wcsstr(format, L"mmmm") && std::wcsstr(format, L"yyyy")) {
    if (XlsFormatDateName(&parts, nullptr, out, kXlsTextBuffer) != 1) out[0] = 0;
    return;
  }
  d::TokenPass(format, parts, out);
}

void XlsFormatJapaneseDate(XlsWorkbook* workbook, const wchar_t* format, wchar_t* out, double value) {
  namespace d = cellfrmt_date_detail;
  NumFmtDateParts parts;
  if (!d::SplitSerial(workbook, format, out, value, &parts)) return;
  // The format with its first ggge, in upper or lower case, rewritten for the token pass. On 1 May
  // 2019 it becomes the quoted era name and y, with parts.year set to 1, which prints the name and
  // 1.
  std::wstring copy;
  const size_t n = wcsnlen(format, size_t(d::kMax));
  bool replaced = false;
  for (size_t i = 0; i < n;) {
    if (!replaced && i + 4 <= n && d::Lower(format[i]) == L'g' && d::Lower(format[i + 1]) == L'g' &&
        d::Lower(format[i + 2]) == L'g' && d::Lower(format[i + 3]) == L'e') {
      const wchar_t* name = nullptr;
      int32_t eraYear = parts.year;
      XlsJapaneseEra(parts.year, parts.month, parts.day, &name, &eraYear);
      if (name) {
        // The quotes are needed: the token pass drops these characters when they stand bare.
        copy += L'"';
        copy += name;
        copy += L"\"y";
        // The y runs elsewhere in the format, also those before ggge, now print the era year too,
        // as the token pass runs later.
        parts.year = eraYear;
      } else {
        copy += L"yyyy";
      }
      replaced = true;
      i += 4;
    } else {
      copy += format[i++];
    }
  }
  if (copy.size() > size_t(d::kMax)) copy.resize(size_t(d::kMax));
  d::TokenPass(copy.c_str(), parts, out);
}
