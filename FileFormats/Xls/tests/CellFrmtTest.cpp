// Display texts of numeric cells against the rules' tables, names against
// date(1) under the same locale, era years against the eras' first days.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstdarg>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Common/CellFrmt.h"
#include "Workbook.h"
#include "chart/NumFmt.h"
#include "vkkrn_memory.h"

namespace cellfrmt_test {

// Makes the zero-terminated array of 32-bit characters that globals.formats points at. Each char
// becomes one element with no UTF-8 decoding, so the format codes given to it have to be ASCII.
std::vector<int32_t> Wide(const std::string& s) {
  std::vector<int32_t> w(s.begin(), s.end());
  w.push_back(0);
  return w;
}

// A workbook with one font of height 100 (digit width 67 when measured from
// the height) and one XF per format code.
struct FrmtBook {
  // The parts point into one another: wb at globals, globals at font, at the storage of xfs and at
  // the arrays in codes. A copy of a FrmtBook would still point into the original, so it is built
  // in place and used by reference.
  XlsWorkbook wb;
  XlsGlobals globals;
  std::vector<XlsXf> xfs;
  XlsFont font;
  std::vector<std::vector<int32_t>> codes;
  explicit FrmtBook(const std::vector<std::string>& formats, double fontHeight = 100) {
    font.height = fontHeight;
    globals.fonts = &font;
    globals.fontCount = 1;
    for (size_t i = 0; i < formats.size(); ++i) {
      codes.push_back(Wide(formats[i]));
      XlsXf xf;
      // Ties XF i to format index 200 + i, the key under which its code is entered below: the
      // third code is reached through XF 2 and index 202. Equal codes in the list still get
      // separate entries.
      xf.format = int32_t(200 + i);
      xfs.push_back(xf);
    }
    for (size_t i = 0; i < formats.size(); ++i) globals.formats[int32_t(200 + i)] = codes[i].data();
    // The address is taken after the last push_back, since a growing vector moves its elements and
    // would leave globals.xfs pointing at freed storage.
    globals.xfs = xfs.data();
    globals.xfCount = int32_t(xfs.size());
    wb.globals = &globals;
  }
  ~FrmtBook() {
    // Takes back the borrowed pointers before the members are destroyed, so neither wb nor globals
    // still refers to this object's storage when its own destructor runs.
    globals.formats.clear();
    globals.fonts = nullptr;
    globals.xfs = nullptr;
    wb.globals = nullptr;
  }
  // Formats one value under XF xf in a cell widthDigits digits wide and without a memo; 20 digits
  // are passed as 20 * 67 = 1340. The factor stays 67 whatever the font height, so a book with
  // another height gets the same width. A missing text and an empty one both come back as "", and
  // callers who need to tell them apart have to ask for the status.
  std::string Format(int32_t xf, double value, double widthDigits = 20, int* status = nullptr) {
    XlsCell cell;
    cell.xfIndex = xf;
    cell.value = value;
    XlsTextArena texts;
    const int s = XlsFormatCellValue(&wb, &cell, widthDigits * 67, nullptr, &texts);
    if (status) *status = s;
    const char* made = XlsCellText(&texts, cell);
    // Copied before Free, because made points into the arena's block.
    std::string text = made ? made : "";
    texts.Free();
    return text;
  }
};

// Days from 1 January 1970 in the Gregorian calendar, extended backwards. Years are counted from
// March, which puts the leap day last. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and
// doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division in C++ cuts towards zero, so 399 is taken off negative years first to round the
  // 400-year era down.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Days before the month, counted from March: 0 for March, (153 + 2) / 5 = 31 for April, (306 +
  // 2) / 5 = 61 for May. January and February come out as months 10 and 11.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long long)doe - 719468;
}

// Cell value of a date and time in the 1900 system. Counting from 30 December 1899 gives 61 for 1
// March 1900, which is right because that system has a 29 February 1900 at 60. Dates before that
// March come out one too high. The time is a share of the day: 12:30 adds 45000 / 86400.
double Serial(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return double(DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Runs a command and returns what it printed, without the line ends at its tail. The exit status
// is dropped, so a command that failed silently looks the same as one with nothing to say: both
// give "".
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Utf8(const wchar_t* w) {
  std::string s;
  for (; *w; ++w) {
    const uint32_t c = uint32_t(*w);
    if (c < 0x80) s += char(c);
    else if (c < 0x800) { s += char(0xC0 | c >> 6); s += char(0x80 | (c & 0x3F)); }
    else { s += char(0xE0 | c >> 12); s += char(0x80 | (c >> 6 & 0x3F)); s += char(0x80 | (c & 0x3F)); }
  }
  return s;
}

// Looks for the name as a whole line of locale -a, upper and lower case alike. The name goes into
// the command inside single quotes, so it must not hold one itself.
bool HasLocale(const char* name) {
  return Shell(std::string("locale -a | grep -ix '") + name + "' | head -1") != "";
}

// One row of a table: the value, shown by the code in a cell widthDigits digits wide, must give
// expected. The row's position doubles as its XF index in ExpectNumberCases.
struct NumberCase {
  const char* format;
  double value;
  double widthDigits;
  const char* expected;
};

// Each case under its own code, in one workbook.
template <size_t N>
void ExpectNumberCases(const NumberCase (&cases)[N]) {
  std::vector<std::string> formats;
  for (const NumberCase& c : cases) formats.push_back(c.format);
  FrmtBook book(formats);
  for (size_t i = 0; i < N; ++i)
    EXPECT_EQ(book.Format(int32_t(i), cases[i].value, cases[i].widthDigits), cases[i].expected)
        << cases[i].format << " " << cases[i].value << " in " << cases[i].widthDigits;
}


// The same value is tried at several widths: 1234567890 stands in full at 12 digits and turns into
// 1.2E+09 at 9. A width of 40 leaves room for everything, so those rows show where General itself
// changes to an exponent: 1234567890123 stays whole, 1e20 becomes 1E+20.
TEST(XlsCellFrmt, GeneralFitsTheCell) {
  const NumberCase cases[] = {
      {"General", 12345.678, 12, "12345.678"},
      {"General", 12345.678, 10, "12345.68"},
      {"General", 12345.678, 3, "#"},  // three digits: 3 - 2 marks of the same width
      {"General", 1234567890, 9, "1.2E+09"},
      {"General", 1234567890, 12, "1234567890"},
      {"General", 0.5, 1, "0"},
      {"General", 1234567890.5, 11, "1234567890"},
      {"General", 123456789012.0, 40, "123456789012"},
      {"0", 123456789012.0, 40, "123456789012"},
      {"General", 1234567890123.0, 40, "1234567890123"},
      {"General", -50000000000.0, 40, "-50000000000"},
      {"General", 1e20, 40, "1E+20"},
      {"General", 1e-10, 40, "1E-10"},
      {"General", 12345678901.25, 40, "12345678901.25"},
      {"@", -5, 20, "-5"},
      {"General", -42, 20, "-42"},
      {"General", 0.25, 20, "0.25"},
  };
  ExpectNumberCases(cases);
  // Six digit widths: the marks fill the cell less two.
  FrmtBook book({"General"});
  EXPECT_EQ(book.Format(0, 12345678.0, 6), "####");
}

// 2.005 must give 2.01 although the nearest double lies just below 2.005, so a plain %.2f would
// print 2.00. With one section a negative number gets a minus sign; with two, the second section
// gets the bare magnitude, so -1234 shows as (1,234). A whole number under "# ?/?" keeps blanks
// where the fraction would stand.
TEST(XlsCellFrmt, SectionedPercentFractionScientific) {
  const NumberCase cases[] = {
      {"#,##0", 1234567, 20, "1,234,567"},
      {"0.00", 2.005, 20, "2.01"},
      {"00000", 42, 20, "00042"},
      {"???", 7, 20, "  7"},
      {"0.##", 5, 20, "5"},
      {"0.00", 3.14159, 20, "3.14"},
      {"#,##0;(#,##0)", -1234, 20, "(1,234)"},
      {"#,##0", -1234, 20, "-1,234"},
      {"0;;0", -5, 20, ""},  // an empty section hides its values
      {"0;-0;\"zero\"", 0, 20, "zero"},
      {"0;-0;\"zero\"", -3, 20, "-3"},
      {"@", 5, 20, "5"},
      {"0", 0, 20, "0"},
      {"0.00%", 0.1234, 20, "12.34%"},
      {"0%", 0.5, 20, "50%"},
      // Fractions and exponents in the code's own layout, as LibreOffice shows them.
      {"# ?/?", 1.5, 20, "1 1/2"},
      {"# ?/?", 2, 20, "2    "},
      {"0.00E+00", 123456, 20, "1.23E+05"},
      {"0.00E+00", 1.5e12, 20, "1.50E+12"},
      {"0.00E+00", 0.00015, 20, "1.50E-04"},
      {"\"USD \"0.00", 1.5, 20, "USD 1.50"},
      {"0.00_);(0.00)", 1.5, 20, "1.50 "},
  };
  ExpectNumberCases(cases);
}

// The letter m is read by its neighbours: beside seconds "mm" gives the minutes 07, beside days
// the month 03. Hour 0 shows as 12 AM. Text after a backslash or in quotes is literal, and [Red]
// leaves nothing in the text. Serial 60 must show 29 February 1900, a day the real calendar lacks.
TEST(XlsCellFrmt, DatesAndTimes) {
  struct DateCase {
    const char* format;
    double value;
    const char* expected;
  } const cases[] = {
      {"h:mm AM/PM", Serial(2021, 3, 5, 12, 30), "12:30 PM"},
      {"h:mm AM/PM", Serial(2021, 3, 5, 0, 5), "12:05 AM"},
      {"h:mm AM/PM", Serial(2021, 3, 5, 13, 45), "1:45 PM"},
      {"mm:ss", Serial(2021, 3, 5, 10, 7, 9), "07:09"},
      {"mm/dd/yyyy", Serial(2021, 3, 5), "03/05/2021"},
      {"mm/dd/yy", Serial(2005, 11, 2), "11/02/05"},
      {"h:mm", Serial(2021, 3, 5, 9, 4), "9:04"},
      {"d-mmm-yy", Serial(2005, 1, 9), "9-Jan-05"},
      {"y", Serial(2005, 1, 9), "5"},
      {"yyyy", Serial(2005, 1, 9), "2005"},
      {"ss", Serial(2005, 1, 9, 0, 0, 7), "07"},
      {"yyy mmmmm", Serial(2005, 1, 9), " "},
      {"d\\-m \"x\" [Red]d", Serial(2005, 1, 9), "9-1 x 9"},
      {"m/d/yyyy", 60, "2/29/1900"},
  };
  std::vector<std::string> formats;
  for (const auto& c : cases) formats.push_back(c.format);
  FrmtBook book(formats);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(book.Format(int32_t(i), cases[i].value), cases[i].expected) << cases[i].format;
  // The 1904 system counts from 1 January 1904.
  FrmtBook book1904({"yyyy-mm-dd"});
  book1904.globals.date1904 = 1;
  EXPECT_EQ(book1904.Format(0, 0), "1904-01-01");
  // Serial 0 is 1 January 1904 itself. The leap year 1904 and three common years make 366 + 3 *
  // 365 = 1461 days, so 1462 falls on 2 January 1908.
  EXPECT_EQ(book1904.Format(0, 1462), "1908-01-02");
}

TEST(XlsCellFrmt, NamesFollowTheEnvironmentLocale) {
  const char* saved = std::getenv("LC_ALL");
  // Copied at once, since the setenv calls below may overwrite or free the text that saved points
  // at. Afterwards saved only tells whether the variable was set at all.
  const std::string keep = saved ? saved : "";
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    // glibc lists its locales as "en_US.utf8", not "en_US.UTF-8", so both spellings are tried
    // before the locale counts as missing.
    if (!HasLocale(locale) && !HasLocale((std::string(locale).substr(0, 5) + ".utf8").c_str())) {
      ADD_FAILURE() << locale << " missing: run locale-gen";
      continue;
    }
    // The test changes only the environment and does not call setlocale, so the names have to
    // follow LC_ALL as it stands when a value is formatted.
    setenv("LC_ALL", locale, 1);
    FrmtBook book({"dddd", "ddd", "mmmm", "mmm", "dddd, mmmm d, yyyy"});
    for (const char* date : {"2021-03-05", "2024-12-29", "1999-07-14"}) {
      int y, m, d;
      ASSERT_EQ(std::sscanf(date, "%d-%d-%d", &y, &m, &d), 3);
      const double serial = Serial(y, m, d);
      const std::string env = std::string("LC_ALL=") + locale + " date -d " + date;
      EXPECT_EQ(book.Format(0, serial), Shell(env + " +%A")) << locale << date;
      EXPECT_EQ(book.Format(1, serial), Shell(env + " +%a")) << locale << date;
      EXPECT_EQ(book.Format(2, serial), Shell(env + " +%B")) << locale << date;
      // Short month names are expected in English under the German locale too, hence LC_ALL=C here
      // and not env.
      EXPECT_EQ(book.Format(3, serial), Shell("LC_ALL=C date -d " + std::string(date) + " +%b"));
      // A code with weekday, month name and year acts as a long date without the weekday. %e pads
      // the day to two places, so 5 March 2021 has two blanks before the 5.
      EXPECT_EQ(book.Format(4, serial), Shell(env + " '+%B %e, %Y'")) << locale << date;
    }
  }
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST(XlsCellFrmt, NamesFromManyThreadsAtOnce) {
  FrmtBook book({"dddd d mmmm yyyy"});
  // Made before any thread starts, so the concurrent calls are compared with a text made alone.
  const std::string expected = book.Format(0, Serial(2021, 3, 5));
  std::vector<std::thread> threads;
  // Sized before the threads start and written by each thread at its own index, so the counts need
  // no lock. They are read after the joins.
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) good[t] += book.Format(0, Serial(2021, 3, 5)) == expected;
    });
  for (auto& th : threads) th.join();
  for (int g : good) EXPECT_EQ(g, 200);
}

TEST(XlsCellFrmt, JapaneseErasChangeOnTheirFirstDay) {
  struct Era {
    int y, m, d;
    const char* name;  // UTF-8
    // The year before the era's first one, so that year minus offset starts at 1: 2019 - 2018 = 1.
    int offset;
  } const eras[] = {{2019, 5, 1, "\xE4\xBB\xA4\xE5\x92\x8C", 2018},
                    {1989, 1, 8, "\xE5\xB9\xB3\xE6\x88\x90", 1988},
                    {1926, 12, 25, "\xE6\x98\xAD\xE5\x92\x8C", 1925},
                    {1912, 7, 30, "\xE5\xA4\xA7\xE6\xAD\xA3", 1911},
                    {1900, 1, 1, "\xE6\x98\x8E\xE6\xB2\xBB", 1867}};
  // The rows run from the newest era to the oldest and the first one that has begun wins, so their
  // order matters. 30 April 2019 falls through the first row and gives 2019 - 1988 = 31, while 1
  // May 2019 gives 1. A date before every row gives the plain year.
  auto expect = [&](int y, int m, int d) {
    for (const Era& e : eras)
      if (y > e.y || (y == e.y && (m > e.m || (m == e.m && d >= e.d))))
        return std::string(e.name) + std::to_string((y - e.offset) % 100);
    return std::to_string(y);
  };
  FrmtBook book({"[$-411]ggge", "[$-411]ggge\"/\"m\"/\"d"});
  // Mostly pairs of an era's last day and the next era's first, where a comparison off by one day
  // would show.
  const int dates[][3] = {{2019, 4, 30}, {2019, 5, 1}, {2024, 6, 1}, {1989, 1, 7}, {1989, 1, 8},
                          {1926, 12, 24}, {1926, 12, 25}, {1912, 7, 29}, {1912, 7, 30}, {1900, 3, 1},
                          {1950, 1, 1}};
  for (const auto& dt : dates) {
    const double serial = Serial(dt[0], dt[1], dt[2]);
    EXPECT_EQ(book.Format(0, serial), expect(dt[0], dt[1], dt[2])) << dt[0] << "-" << dt[1] << "-" << dt[2];
    EXPECT_EQ(book.Format(1, serial), expect(dt[0], dt[1], dt[2]) + "/" + std::to_string(dt[1]) + "/" +
                                          std::to_string(dt[2]));
  }
  // The literal is split because a hex escape takes every hex digit that follows, so "31" would
  // otherwise become part of the last byte.
  EXPECT_EQ(book.Format(0, Serial(2019, 3, 1)), "\xE5\xB9\xB3\xE6\x88\x90" "31");
  // Before 1900 the year is shown in full (serial 0 lies in 1899 or 1900 by the split).
  NumFmtDateParts parts{};
  NumFmt_SerialToDate(0, &parts, 0);
  EXPECT_EQ(book.Format(0, 0), expect(parts.year, parts.month, parts.day));
  // Starts out non-null, so the null expected below must have been written by the call.
  const wchar_t* name = L"x";
  int32_t year = 0;
  XlsJapaneseEra(1899, 12, 31, &name, &year);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(year, 1899);
}

// Broken and overlong codes are crossed with infinities, extreme magnitudes, negative zero and
// widths from 0 to 1e9. No exact text is asked for in that loop, only a status that is not
// negative and a bounded length.
TEST(XlsCellFrmt, HostileValuesAndCodes) {
  std::vector<std::string> formats = {
      std::string(300, '0'),
      "\"unterminated",
      "[Red",
      "0\\",
      "dddddddddddddddddddddddddddddd mmmmmmmmmmmmm yyyyyyyyyy hhhhhhhh ssssss",
      std::string(280, 'd'),
      "[$-411]ggge",
      "0.00",
      "General",
      "# ?/?",
  };
  FrmtBook book(formats);
  const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           1e308, -1e308, -0.0, 0, 3.5, -1e7, 1e7, 5e-324};
  for (size_t f = 0; f < formats.size(); ++f)
    for (double v : values)
      for (double width : {0.0, 1.0, 20.0, 1e9}) {
        int status = 0;
        const std::string text = book.Format(int32_t(f), v, width, &status);
        EXPECT_GE(status, 0);
        // At most 255 characters, each of up to three UTF-8 bytes.
        EXPECT_LE(text.size(), 255u * 3);
      }
  // NaN leaves the text alone.
  XlsCell cell;
  cell.value = std::nan("");
  XlsTextArena texts;
  // Status 1 is not an error: it says that no text was made. The cell keeps offset 0 and the arena
  // stays unused.
  EXPECT_EQ(XlsFormatCellValue(&book.wb, &cell, 0, nullptr, &texts), 1);
  EXPECT_EQ(cell.textAt, 0u);
  EXPECT_EQ(texts.used, 0u);
  EXPECT_EQ(XlsFormatCellValue(nullptr, &cell, 0, nullptr, &texts), -13);
  // An ordinary number, so that the next call cannot return early for NaN and its -13 must come
  // from the null arena.
  cell.value = 5;
  EXPECT_EQ(XlsFormatCellValue(&book.wb, &cell, 0, nullptr, nullptr), -13);  // nowhere to put the text
  EXPECT_EQ(cell.textAt, 0u);
  // A 300-character code acts as its first 255 characters: 255 digits shown.
  EXPECT_EQ(book.Format(0, 5, 1e9), std::string(254, '0') + "5");
}

// With height 0 there is no digit width to measure the cell by, so the number is not shortened:
// 12345.678 stays whole at 10 digits, where a font of height 100 gives 12345.68. A width of zero
// or less likewise sets no limit.
TEST(XlsCellFrmt, FontOfHeightZeroGivesThePlainNumber) {
  FrmtBook book({"General", "0.00"}, 0.0);
  EXPECT_EQ(book.Format(0, 12345.678, 10), "12345.678");
  EXPECT_EQ(book.Format(1, 2.005, 10), "2.01");
  FrmtBook wide({"General"});
  EXPECT_EQ(wide.Format(0, 0.125, 0), "0.125");  // no width
  EXPECT_EQ(wide.Format(0, 0.125, -3), "0.125");
}

// The count includes the terminator, so 8 leaves room for seven characters. A longer text gives a
// negative result and an empty string, not a cut one, for narrow and wide arguments alike.
TEST(XlsCellFrmt, WideFormatterReportsOverflow) {
  wchar_t out[8];
  EXPECT_EQ(XlsFormatWide(out, 8, L"%d", 1234), 4);
  EXPECT_STREQ(out, L"1234");
  EXPECT_LT(XlsFormatWide(out, 8, L"%s", "much too long"), 0);
  EXPECT_LT(XlsFormatWide(out, 8, L"%ls", L"much too long"), 0);
  EXPECT_EQ(out[0], 0);
}

}  // namespace cellfrmt_test

namespace cellfrmt_print_test {

// What the C library prints, for comparison.
std::wstring LibcPrint(const wchar_t* format, ...) {
  // Has to hold the longest text asked for, the 1500 characters of %1500f. vswprintf returns a
  // negative number when the text does not fit, not the length it would need.
  wchar_t out[2100];
  va_list args;
  va_start(args, format);
  const int n = std::vswprintf(out, 2100, format, args);
  va_end(args);
  return n < 0 ? std::wstring(L"<none>") : std::wstring(out);
}

std::wstring OursPrint(int count, const wchar_t* format, double v, int a = 0, int b = 0, int star = 0) {
  std::vector<wchar_t> out(size_t(count) + 1);
  const int n = star == 2   ? XlsFormatWide(out.data(), count, format, a, b, v)
                : star == 1 ? XlsFormatWide(out.data(), count, format, a, v)
                            : XlsFormatWide(out.data(), count, format, v);
  if (n < 0) return L"<none>";
  // The returned length must be that of the text, without the terminator.
  EXPECT_EQ(size_t(n), std::wcslen(out.data()));
  return out.data();
}

// Values where digit printing tends to go wrong: exact ties such as 0.5 and 2.5, both sides of the
// border between subnormal and normal numbers, the largest magnitudes, carries such as
// 99999.9999995, and both signs of zero, infinity and NaN. The loop adds 7.5, 7.05, 7.005 and so
// on; from p = 16 the added part is lost next to 7 and plain 7 remains.
std::vector<double> HardValues() {
  std::vector<double> v = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 2.675, 1.0000005, 0.0000005,
                           1e-300, -1e-300, 5e-324, -5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308,
                           1e308, -1.7976931348623157e308, 9007199254740993.0, 9007199254740992.0,
                           123456789012345678.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 12345.678, 99999.9999995,
                           9.9999999995, 0.99999999995, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 4.35, 0.045,
                           1.23456789012345678, 0.1234567890123456789, 123456.7890123456789, 1e-5, 1e-4,
                           9.5e-5, 0.00001234567, 8.5, 9.5, 10.5, 1e6 + 0.5, 4503599627370497.5,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  // Halfway values at every precision the texts use: k + 0.5 * 10^-p.
  for (int p = 0; p <= 17; ++p) v.push_back(7.0 + 5.0 * std::pow(10.0, -double(p + 1)));
  return v;
}

// Covers the three notations with default, zero and very large precision, padding on either side
// and with zeros, and text around the number. The bar after %-12f makes the trailing blanks part
// of the inside of the text.
const wchar_t* const kFloatFormats[] = {L"%f",   L"%.0f",  L"%.10G", L"%.4E", L"%.2E",   L"%9.7f", L"%E",
                                        L"%e",   L"%g",    L"%G",    L"%.0g", L"%.17g",  L"%.15G", L"%.16e",
                                        L"%12f", L"%-12f|", L"%012.3f", L"%.0E", L"(%.3f)", L"%F",   L"%.300f"};

TEST(XlsCellFrmt, FastPrinterMatchesTheCLibraryOnHardValues) {
  for (double v : HardValues())
    for (const wchar_t* f : kFloatFormats)
      EXPECT_EQ(OursPrint(1024, f, v), LibcPrint(f, v)) << std::wstring(f).c_str() << " " << v;
  // Width and precision from the arguments, negative ones included.
  for (double v : HardValues())
    for (int w : {-9, 0, 1, 5, 40})
      for (int p : {-1, 0, 1, 2, 6, 15, 17, 200}) {
        // OursPrint takes v first but passes it last, after width and precision. By the printf
        // rules a negative width means left-aligned, so -9 pads on the right to 9, and a negative
        // precision counts as not given, so -1 prints six decimals.
        EXPECT_EQ(OursPrint(1024, L"%*.*f", v, w, p, 2), LibcPrint(L"%*.*f", w, p, v)) << v << " " << w << " " << p;
        EXPECT_EQ(OursPrint(1024, L"%.*E", v, p, 0, 1), LibcPrint(L"%.*E", p, v)) << v << " " << p;
      }
}

TEST(XlsCellFrmt, FastPrinterMatchesTheCLibraryOnRandomBits) {
  // A fixed start makes each run try the same values, so a failure can be repeated. It must not be
  // zero, because the shifts and xors below would then give zero for ever.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double v;
    // Even rounds use the raw bits, which can be any double, NaN and subnormals included. Odd
    // rounds replace v with a 53-bit whole number divided by a power of two from 2^0 to 2^79,
    // which a double holds exactly.
    std::memcpy(&v, &state, sizeof v);
    // Half the values in the range cells hold.
    if (i % 2) v = std::ldexp(double(state >> 11), -int((state >> 3) % 80));
    for (const wchar_t* f : {L"%f", L"%.10G", L"%.4E", L"%9.7f", L"%.17g"})
      ASSERT_EQ(OursPrint(1024, f, v), LibcPrint(f, v)) << std::wstring(f).c_str() << " " << v;
  }
}

TEST(XlsCellFrmt, FastPrinterIntegersAndLimits) {
  struct IntCase {
    const wchar_t* format;
    long long value;
  };
  // INT_MIN is here because its magnitude does not fit an int, so negating it before printing
  // would overflow. %.0d of 0 prints nothing, %.2d of -5 gives -05, and %3d does not cut 123456.
  const IntCase cases[] = {{L"%d", 0}, {L"%d", -1}, {L"%d", INT_MIN}, {L"%.2d", 5}, {L"%.2d", -5}, {L"%.0d", 0},
                           {L"%05d", -42}, {L"%-5d|", 42}, {L"%3d", 123456}, {L"%d     ", 7}};
  for (const IntCase& c : cases) {
    wchar_t ours[64], theirs[64];
    XlsFormatWide(ours, 64, c.format, int(c.value));
    std::swprintf(theirs, 64, c.format, int(c.value));
    EXPECT_STREQ(ours, theirs) << std::wstring(c.format).c_str();
  }
  for (long long v : {0ll, LLONG_MIN, LLONG_MAX, -9007199254740993ll}) {
    wchar_t ours[64], theirs[64];
    XlsFormatWide(ours, 64, L"%lld", v);
    std::swprintf(theirs, 64, L"%lld", v);
    EXPECT_STREQ(ours, theirs);
  }
  wchar_t out[64];
  EXPECT_EQ(XlsFormatWide(out, 64, L"%d/%d", 3, 8), 3);
  EXPECT_STREQ(out, L"3/8");
  // A text that does not fit the count: negative and empty, as before.
  EXPECT_LT(XlsFormatWide(out, 5, L"%f", 1.5), 0);
  EXPECT_EQ(out[0], 0);
  // "1.500000" has 8 characters and needs a ninth place for the terminator, so 9 is the smallest
  // count that works and 8 already fails.
  EXPECT_EQ(XlsFormatWide(out, 9, L"%f", 1.5), 8);
  EXPECT_LT(XlsFormatWide(out, 8, L"%f", 1.5), 0);
  // Conversions the fast road leaves to printf.
  EXPECT_EQ(OursPrint(64, L"%5.1f%%", 12.25), L" 12.2%");
  EXPECT_EQ(OursPrint(64, L"%+.2f", 1.5), LibcPrint(L"%+.2f", 1.5));
  EXPECT_EQ(OursPrint(2000, L"%1500f", 1.5), LibcPrint(L"%1500f", 1.5));
}

}  // namespace cellfrmt_print_test

namespace cellfrmt_memo_test {

// Cells taking turns between more codes than the memo keeps, and between two
// fonts: every text equals the one formatted alone.
TEST(XlsCellFrmt, MemoOfAPassChangesNoText) {
  const std::vector<std::string> formats = {"General", "0.00", "#,##0", "0%", "yyyy-mm-dd", "0.00E+00",
                                            "# ?/?", "General;[Red]-General", "0.0", "#,##0.000", "h:mm",
                                            "ggge", "@", "0.00%"};
  cellfrmt_test::FrmtBook book(formats);
  XlsFont fonts[2];
  fonts[0].height = 100;
  fonts[1].height = 40;
  book.globals.fonts = fonts;
  book.globals.fontCount = 2;
  // XFs 0, 3, 6 and so on use the smaller font. One width holds more digits in it, so anything
  // kept for one font would give wrong texts for the other.
  for (size_t i = 0; i < book.xfs.size(); ++i) book.xfs[i].font = int32_t(i % 3 == 0 ? 1 : 0);
  const double values[] = {0, -0.0, 1234.5678, -98765.4321, 0.000123, 45123.75, 1e15, 3.14159, -2.5, 123456789};
  XlsFormatMemo memo;
  int checked = 0;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < 200; ++i) {
      XlsCell alone, shared;
      // 5 and 14 have no common factor, so the index runs through all 14 codes before one returns,
      // and neighbouring cells differ in code.
      alone.xfIndex = shared.xfIndex = uint16_t((i * 5 + size_t(round)) % formats.size());
      alone.value = shared.value = values[(i + size_t(round)) % 10];
      const double width = double(3 + i % 13) * 67;
      XlsTextArena texts;
      ASSERT_GE(XlsFormatCellValue(&book.wb, &alone, width, nullptr, &texts), 0);
      ASSERT_GE(XlsFormatCellValue(&book.wb, &shared, width, &memo, &texts), 0);
      // Both texts are looked up after both calls, because adding the second may move the block
      // that holds the first.
      const char* aloneText = XlsCellText(&texts, alone);
      const char* sharedText = XlsCellText(&texts, shared);
      ASSERT_NE(aloneText, nullptr);
      ASSERT_NE(sharedText, nullptr);
      EXPECT_STREQ(aloneText, sharedText) << formats[alone.xfIndex] << " " << alone.value;
      checked += std::strcmp(aloneText, "") != 0;
      texts.Free();
    }
  // Guards against passing on empty texts alone: of the 600 pairs more than 500 must show
  // something.
  EXPECT_GT(checked, 500);
}

}  // namespace cellfrmt_memo_test

namespace cellfrmt_arena_test {

// A sheet's texts, made over several growths of the block, keep their
// offsets and bytes through each growth and through Compact, lie back to
// back in the order they were made, and offset 0 names none. A text that
// would take the texts past 4 GB is refused and changes nothing.
TEST(XlsTextArena, TextsKeepTheirOffsetsThroughGrowthAndCompact) {
  cellfrmt_test::FrmtBook book({"General", "0.00", "#,##0", "0%", "yyyy-mm-dd"});
  XlsTextArena arena;
  XlsFormatMemo memo;
  std::vector<XlsCell> cells(6000);
  std::vector<std::string> texts(cells.size());
  // The offset expected for the next text. It starts at 1 because 0 means no text, and moves on by
  // the length plus the terminator: "0.5" at 1 puts the next text at 5.
  uint32_t next = 1;
  for (size_t i = 0; i < cells.size(); ++i) {
    XlsCell& c = cells[i];
    c.xfIndex = uint16_t(i % 5);
    if (i % 7 == 3) continue;  // no text
    if (i % 7 == 5) {          // a label's text
      const std::string label = "label" + std::to_string(i % 1000);
      c.textAt = arena.Add(label.data(), label.size());
    } else {
      c.value = double(i) * 1.25 + 0.5;
      ASSERT_EQ(XlsFormatCellValue(&book.wb, &c, 400, &memo, &arena), VK_SUCCESS);
    }
    ASSERT_EQ(c.textAt, next) << i;  // back to back
    // Kept as a copy, since later additions may move the block and end the life of any pointer
    // into it.
    texts[i] = XlsCellText(&arena, c);
    next += uint32_t(texts[i].size() + 1);
  }
  ASSERT_GT(arena.used, 16384u);  // past the first block
  ASSERT_GT(arena.size, arena.used);
  arena.Compact();
  EXPECT_EQ(arena.size, arena.used);
  // next began at 1, so used also counts the byte in front of the first text.
  EXPECT_EQ(arena.used, next);
  for (size_t i = 0; i < cells.size(); ++i) {
    const char* text = XlsCellText(&arena, cells[i]);
    if (i % 7 == 3) {
      EXPECT_EQ(text, nullptr) << i;
      continue;
    }
    ASSERT_NE(text, nullptr) << i;
    EXPECT_EQ(texts[i], text) << i;
  }
  const char* data = arena.data;
  arena.Compact();  // nothing to give back
  EXPECT_EQ(arena.data, data);
  // Formatting again after Compact adds the new text; the others stay.
  cells[0].value = 7;
  // The block is exactly full after Compact, so this text makes it grow. The cell's earlier text
  // is not overwritten: the new one goes to the end, at next, and the cell's offset changes to it.
  ASSERT_EQ(XlsFormatCellValue(&book.wb, &cells[0], 400, &memo, &arena), VK_SUCCESS);
  EXPECT_STREQ(XlsCellText(&arena, cells[0]), "7");
  EXPECT_EQ(cells[0].textAt, next);
  EXPECT_EQ(texts[1], XlsCellText(&arena, cells[1]));
  // Offsets outside the texts, and no texts at all, name nothing.
  XlsCell outside;
  // The first offset past the last text, so the smallest one that must be turned down.
  outside.textAt = arena.used;
  EXPECT_EQ(XlsCellText(&arena, outside), nullptr);
  EXPECT_EQ(XlsCellText(nullptr, cells[1]), nullptr);
  // A marker: refused requests, of no bytes or of 2^32, must leave it at 7.
  uint32_t at = 7;
  EXPECT_EQ(arena.Allocate(0, &at), nullptr);
  EXPECT_EQ(arena.Allocate(size_t(1) << 32, &at), nullptr);
  EXPECT_EQ(at, 7u);
  // Near the 4 GB bound (the counts set by hand over a small block).
  char* real = arena.data;
  const uint32_t realUsed = arena.used, realSize = arena.size;
  // 11 more bytes would make 2^32, which a 32-bit sum turns into 0. The block is really far
  // smaller than these counts say, so the refusal has to come before any byte is written.
  arena.used = arena.size = UINT32_MAX - 10;
  EXPECT_EQ(arena.Allocate(11, &at), nullptr);
  EXPECT_EQ(arena.Add("0123456789", 10), 0u);  // with its terminator, 11 bytes
  EXPECT_EQ(arena.used, UINT32_MAX - 10);
  EXPECT_EQ(arena.data, real);
  EXPECT_EQ(at, 7u);
  // The true counts go back before the arena is used again, so that they match the block once
  // more.
  arena.used = realUsed;
  arena.size = realSize;
  arena.Free();
  EXPECT_EQ(arena.data, nullptr);
  // The cell still holds its old offset, and after Free that offset must name nothing.
  EXPECT_EQ(XlsCellText(&arena, cells[1]), nullptr);
  arena.Compact();  // nothing held
  // A fresh arena's first text is at offset 1.
  EXPECT_EQ(arena.Add("x", 1), 1u);
  EXPECT_STREQ(arena.At(1), "x");
  arena.Free();
}

}  // namespace cellfrmt_arena_test

namespace cellfrmt_recorded_test {

// Texts the formatter gave before numbers were printed without format texts
// and sections built without per-value strings: every format, value and
// width of the table gives the same text again (wide and narrow cells).
// Whole numbers that fit, mantissas without trailing zeros and the sign of
// a number under "@" follow LibreOffice's texts.
TEST(XlsCellFrmt, SectionsAndGeneralKeepTheirRecordedTexts) {
  const std::vector<std::string> formats = {"General", "0", "0.00", "#,##0", "#,##0.00;(#,##0.00)", "0.0%",
                                            "0.00;-0.00;\"nil\"", "???.??", "00000", "#.#", "@",
                                            "$#,##0_);[Red]($#,##0)"};
  const double values[] = {0, 1, -1, 0.5, 1234.5678, -98765.4321, 0.000123, 99.995, 123456789012.0, 12345678.9,
                           1e20, -0.004};
  const double widths[] = {20, 6};
  // One line for each code and width, one column for each value; the codes come in order, first at
  // 20 digits and then at 6. Marks do not follow from the text's length alone: at 6 digits
  // -98765.43 is still shown, while 123456789012 becomes ####. A value that rounds to zero keeps
  // its sign or its negative section, so -0.004 gives -0.00 or (0.00).
  const char* const recorded[] = {
    "0", "1", "-1", "0.5", "1234.5678", "-98765.4321", "0.000123", "99.995", "123456789012", "12345678.9", "1E+20", "-0.004",
    "0", "1", "-1", "0.5", "1235", "-98765", "0", "100", "####", "####", "####", "-0",
    "0", "1", "-1", "1", "1235", "-98765", "0", "100", "123456789012", "12345679", "1E+20", "-0",
    "0", "1", "-1", "1", "1235", "-98765", "0", "100", "####", "####", "####", "-0",
    "0.00", "1.00", "-1.00", "0.50", "1234.57", "-98765.43", "0.00", "100.00", "123456789012.00", "12345678.90", "1E+20", "-0.00",
    "0.00", "1.00", "-1.00", "0.50", "1234.57", "-98765.43", "0.00", "100.00", "####", "####", "####", "-0.00",
    "0", "1", "-1", "1", "1,235", "-98,765", "0", "100", "123,456,789,012", "12,345,679", "1E+20", "-0",
    "0", "1", "-1", "1", "1,235", "-98,765", "0", "100", "####", "####", "####", "-0",
    "0.00", "1.00", "(1.00)", "0.50", "1,234.57", "(98,765.43)", "0.00", "100.00", "123,456,789,012.00", "12,345,678.90", "1E+20", "(0.00)",
    "0.00", "1.00", "(1.00)", "0.50", "1,234.57", "(98,765.43)", "0.00", "100.00", "####", "####", "####", "(0.00)",
    "0.0%", "100.0%", "-100.0%", "50.0%", "123456.8%", "-9876543.2%", "0.0%", "9999.5%", "12345678901200.0%", "1234567890.0%", "1E+22", "-0.4%",
    "0.0%", "100.0%", "-100.0%", "50.0%", "123456.8%", "####", "0.0%", "9999.5%", "####", "####", "####", "-0.4%",
    "nil", "1.00", "-1.00", "0.50", "1234.57", "-98765.43", "0.00", "100.00", "123456789012.00", "12345678.90", "1E+20", "-0.00",
    "nil", "1.00", "-1.00", "0.50", "1234.57", "-98765.43", "0.00", "100.00", "####", "####", "####", "-0.00",
    "  0.  ", "  1.  ", "-  1.  ", "  0.5 ", "1234.57", "-98765.43", "  0.00", "100.00", "123456789012.  ", "12345678.9 ", "1E+20", "-  0.00",
    "  0.  ", "  1.  ", "-  1.  ", "  0.5 ", "1234.57", "-98765.43", "  0.00", "100.00", "####", "####", "####", "-  0.00",
    "00000", "00001", "-00001", "00001", "01235", "-98765", "00000", "00100", "123456789012", "12345679", "1E+20", "-00000",
    "00000", "00001", "-00001", "00001", "01235", "-98765", "00000", "00100", "####", "####", "####", "-00000",
    "0", "1", "-1", "0.5", "1234.6", "-98765.4", "0.0", "100.0", "123456789012", "12345678.9", "1E+20", "-0.0",
    "0", "1", "-1", "0.5", "1234.6", "-98765.4", "0.0", "100.0", "####", "####", "####", "-0.0",
    "0", "1", "-1", "0.5", "1234.5678", "-98765.4321", "0.000123", "99.995", "123456789012", "12345678.9", "1E+20", "-0.004",
    "0", "1", "-1", "0.5", "1234.5678", "-98765.4321", "0.000123", "99.995", "####", "####", "####", "-0.004",
    "$0 ", "$1 ", "($1)", "$1 ", "$1,235 ", "($98,765)", "$0 ", "$100 ", "$123,456,789,012 ", "$12,345,679 ", "1E+20", "($0)",
    "$0 ", "$1 ", "($1)", "$1 ", "$1,235 ", "($98,765)", "$0 ", "$100 ", "####", "####", "####", "($0)"};
  constexpr size_t kValues = sizeof values / sizeof values[0];
  // Stops before the loops if a row or column is missing, since k would otherwise drift out of
  // step with the codes or run past the table.
  ASSERT_EQ(sizeof recorded / sizeof recorded[0], formats.size() * 2 * kValues);
  cellfrmt_test::FrmtBook book(formats);
  // One memo serves the whole table, while book.Format works without any, so each recorded text is
  // checked both ways.
  XlsFormatMemo memo;
  size_t k = 0;
  for (size_t i = 0; i < formats.size(); ++i)
    for (double w : widths)
      for (double v : values) {
        const char* want = recorded[k++];
        EXPECT_EQ(book.Format(int32_t(i), v, w), want) << formats[i] << " " << v << " width " << w;
        XlsCell cell;
        cell.xfIndex = uint16_t(i);
        cell.value = v;
        XlsTextArena texts;
        ASSERT_GE(XlsFormatCellValue(&book.wb, &cell, w * 67, &memo, &texts), 0);
        const char* text = XlsCellText(&texts, cell);
        EXPECT_STREQ(text ? text : "", want) << "with the memo: " << formats[i] << " " << v;
        texts.Free();
      }
}

}  // namespace cellfrmt_recorded_test
