/*
 * Checks how a spreadsheet date serial becomes calendar parts and how those parts become text.
 * NumFmt_SerialToDate fills a NumFmtDateParts, which the token and locale calls then print, while
 * NumFmt_FormatDateTime goes from serial to text in one call. Tables of expected results cover
 * ordinary dates, and separate calls cover small buffers, null arguments and values outside the
 * calendar. The last test runs two threads, each with its own results, to see that formatting
 * leaves a thread's locale as it was.
 */
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NumFmt.h"
#include "vkkrn_text.h"

namespace {

// The 'x' fill leaves no zero byte in the buffer, so the end of the returned text is the
// terminator the formatter wrote. A caller's size may be smaller than the array but not larger.
std::string FormatDateText(const char* code, double serial, int size = 128) {
  char out[128];
  std::memset(out, 'x', sizeof out);
  NumFmt_FormatDateTime(0, code, out, size, serial);
  return std::string(out);
}

TEST(NumFmtDate, SerialsOfThe1900System) {
  // Serial 60 is 29 February 1900, a day the real calendar lacks but this system counts, so 61 is
  // 1 March. 1.999999 lies 0.0864 s before midnight and stays at 23:59:59.9, whereas 45000.9999996
  // lies 0.035 s before it and moves on a day.
  const struct {
    double serial;
    int year, month, day, hour, minute, second, tenths;
  } cases[] = {
      {1, 1900, 1, 1, 0, 0, 0, 0},
      {59, 1900, 2, 28, 0, 0, 0, 0},
      {60, 1900, 2, 29, 0, 0, 0, 0},
      {61, 1900, 3, 1, 0, 0, 0, 0},
      {366, 1900, 12, 31, 0, 0, 0, 0},
      {367, 1901, 1, 1, 0, 0, 0, 0},
      {45000, 2023, 3, 15, 0, 0, 0, 0},
      {45000.75, 2023, 3, 15, 18, 0, 0, 0},
      {0.5, 1899, 12, 31, 12, 0, 0, 0},
      {1.999999, 1900, 1, 1, 23, 59, 59, 9},
      // Gregorian from 1 March 2100 on: 2100, 2200 and 2300 have no 29 February.
      {73109, 2100, 2, 28, 0, 0, 0, 0},
      {73110, 2100, 3, 1, 0, 0, 0, 0},
      {109634, 2200, 3, 1, 0, 0, 0, 0},
      {146157, 2300, 2, 28, 0, 0, 0, 0},
      {474146, 3198, 3, 1, 0, 0, 0, 0},
      {2958465, 9999, 12, 31, 0, 0, 0, 0},
      // Less than 0.05 s before midnight is the next day's midnight.
      {45000.9999996, 2023, 3, 16, 0, 0, 0, 0},
      // Outside the calendar: bounded, never an out-of-range conversion.
      {1e12, 9999, 12, 31, 0, 0, 0, 0},
      {-1e300, 1, 1, 1, 0, 0, 0, 0},
      {NAN, 1899, 12, 31, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    NumFmtDateParts p;
    // A field the conversion leaves unwritten keeps the 0x55 pattern and fails its comparison;
    // this is also how reserved is shown to be cleared.
    std::memset(&p, 0x55, sizeof p);
    NumFmt_SerialToDate(0, &p, c.serial);
    EXPECT_EQ(p.year, c.year) << c.serial;
    EXPECT_EQ(p.month, c.month) << c.serial;
    EXPECT_EQ(p.day, c.day) << c.serial;
    EXPECT_EQ(p.hour, c.hour) << c.serial;
    EXPECT_EQ(p.minute, c.minute) << c.serial;
    EXPECT_EQ(p.second, c.second) << c.serial;
    EXPECT_EQ(p.tenths, c.tenths) << c.serial;
    EXPECT_EQ(p.reserved, 0);
  }
  NumFmtDateParts p{};
  NumFmt_SerialToDate(1, &p, 0);  // 1904 system: serial 0 is 1 January 1904
  EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, 19040101);
  // A null destination has nothing to compare: the call only has to return.
  NumFmt_SerialToDate(0, nullptr, 1);
}

TEST(NumFmtDate, Codes) {
  // An m beside hours or seconds is a minute, otherwise a month: "mm:ss" gives 07 for seven
  // minutes past, "mm/dd/yyyy" gives 03 for March. In "[h]:mm" the bracketed hour prints nothing
  // and does not make mm a minute, so serial 1.25, 6:00 on 1 January, gives ":01". Runs of an
  // unsupported length, such as yyy, print nothing.
  const struct {
    double serial;
    const char* code;
    const char* text;
  } cases[] = {
      {0.5, "h:mm AM/PM", "12:00 PM"},
      {0, "h:mm AM/PM", "12:00 AM"},
      {0.75, "h:mm AM/PM", "6:00 PM"},
      {45000.5, "hh:mm:ss", "12:00:00"},
      {45000.5, "mm/dd/yyyy", "03/15/2023"},
      {45000.5, "d-mmm-yy", "15-Mar-23"},
      {45000.5, "mmmm yyyy", "March 2023"},
      {45000.5, "yyyy-mm-dd", "2023-03-15"},
      {1.25, "[h]:mm", ":01"},
      {45000 + 12.34 / 86400, "ss.0", "12.3"},
      {45000 + (3600 * 13 + 60 * 7 + 9) / 86400.0, "h:mm:ss", "13:07:09"},
      {45000 + (60 * 7 + 9) / 86400.0, "mm:ss", "07:09"},
      {45000.9999996, "yyyy-mm-dd h:mm", "2023-03-16 0:00"},
      {45000, "dddd", "Wednesday"},
      {45000, "ddd, d mmm", "Wed, 15 Mar"},
      {45000, "mmmm d, yyyy", "March 15, 2023"},
      {45000, "d.m.yyyy (ddd)", "15.3.2023 (Wed)"},
      {45000, "dddd, mmmm dd, yyyy", "March 15, 2023"},
      {45002, "yyyy \"Q\"\\1 mmm;@", "2023 Q1 Mar"},
      {45000, "[$-409]d/m/yy", "15/3/23"},
      {45000, "mmmmm yyy y", "  "},
      {45000, "\"unclosed", "unclosed"},
      {45000, "d\\", "15"},
      {45000, "h AM/", "0 0/"},  // no AM/PM: the M is a minute
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateText(c.code, c.serial), c.text) << c.code << " " << c.serial;
  // Four bytes hold three letters and the terminator, so "March" is cut to "Mar".
  EXPECT_EQ(FormatDateText("mmmm", 45000, 4), "Mar");
  std::string longCode(10000, 'y');
  EXPECT_EQ(FormatDateText(longCode.c_str(), 45000), "");
  // These serials have no agreed text, so only the length is checked: the result must end inside
  // the 128-byte buffer.
  for (double serial : {double(NAN), -5.0, 1e12, -1e12, double(INFINITY)})
    EXPECT_LT(FormatDateText("dddd mmm d yyyy hh:mm:ss.0 AM/PM", serial).size(), 128u);
}

TEST(NumFmtDate, Tokens) {
  NumFmtDateParts p{};
  // 15:04:05 on 15 March keeps month 3 and minute 4 apart, so "m" shows which one the minute flag
  // picked.
  NumFmt_SerialToDate(0, &p, 45000 + (3600 * 15 + 60 * 4 + 5) / 86400.0);
  const struct {
    const char* token;
    int minute, hour12;
    const char* text;
  } cases[] = {
      {"m", 0, 0, "3"},  {"m", 1, 0, "4"},  {"MM", 0, 0, "03"}, {"mm", 1, 0, "04"},  {"mmm", 0, 0, "Mar"},
      {"Mmmm", 0, 0, "March"}, {"d", 0, 0, "15"}, {"yy", 0, 0, "23"}, {"YYYY", 0, 0, "2023"}, {"h", 0, 1, "3"},
      {"hh", 0, 0, "15"}, {"s", 0, 0, "5"},  {"ss", 0, 0, "05"}, {"yyy", 0, 0, ""},   {"hhh", 0, 0, ""},
  };
  for (const auto& c : cases) {
    // The "<" already in the buffer must survive, because a token is appended to the text there.
    // An unsupported run such as "hhh" leaves it alone.
    char out[16] = "<";
    NumFmt_DateToken(&p, c.minute, c.hour12, c.token, out, sizeof out);
    EXPECT_EQ(std::string(out), std::string("<") + c.text) << c.token;
  }
  NumFmtDateParts bad{};
  // Months 13 and -3 have no name, so both calls must add nothing.
  bad.month = 13;
  char out[16] = "";
  NumFmt_DateToken(&bad, 0, 0, "mmmm", out, sizeof out);
  EXPECT_STREQ(out, "");
  bad.month = -3;
  NumFmt_DateTokenChecked(&bad, 0, 0, "mmm", out, sizeof out);
  EXPECT_STREQ(out, "");
  NumFmt_DateTokenChecked(&p, 0, 0, nullptr, out, sizeof out);
  // The size counts the whole buffer, including what it already holds: after "ab" and the
  // terminator one byte is left, enough for the M of "March".
  char tight[4] = "ab";
  NumFmt_DateToken(&p, 0, 0, "mmmm", tight, sizeof tight);
  EXPECT_STREQ(tight, "abM");
}

TEST(NumFmtDate, LocaleTexts) {
  NumFmtDateParts p{};
  // Serial 45005 is five days after Wednesday 15 March 2023, hence Monday the 20th.
  NumFmt_SerialToDate(0, &p, 45005);
  char buf[64];
  EXPECT_EQ(NumFmt_LocaleDateText(&p, nullptr, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "March 20, 2023");
  EXPECT_EQ(NumFmt_LocaleDateText(&p, "Ddd", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Mon");
  // A text cut to fit still returns 1; only the null buffer below gives an error code.
  EXPECT_EQ(NumFmt_LocaleDateText(&p, "dddd", buf, 4), 1);
  EXPECT_STREQ(buf, "Mon");
  EXPECT_EQ(NumFmt_LocaleDateText(&p, "dddd", nullptr, 4), -13);
}

// Each thread keeps its own time locale while the other formats weekdays.
TEST(NumFmtDate, TwoThreadsInTwoLocales) {
  auto run = [](const char* locale, std::string* seen, int* wrong) {
    const char* set = V_Setlocale(LC_TIME, locale);
    *seen = set ? set : "(none)";
    NumFmtDateParts p{};
    NumFmt_SerialToDate(0, &p, 45000);
    for (int i = 0; i < 2000; ++i) {
      char buf[32];
      NumFmt_LocaleDateText(&p, "dddd", buf, sizeof buf);
      const char* now = V_Setlocale(LC_TIME, nullptr);
      // The null test comes before the comparison, since comparing a std::string with a null
      // pointer is undefined.
      if (std::strcmp(buf, "Wednesday") || !now || *seen != now) ++*wrong;
    }
  };
  std::string seenA, seenB;
  int wrongA = 0, wrongB = 0;
  std::thread a(run, "C.UTF-8", &seenA, &wrongA), b(run, "POSIX", &seenB, &wrongB);
  // Both joins must come before the checks, as the threads write these strings and counters
  // without a lock.
  a.join();
  b.join();
  // If both threads had ended up in one locale, the zero counts below would prove nothing about
  // keeping them apart.
  EXPECT_NE(seenA, seenB);
  EXPECT_EQ(wrongA, 0);
  EXPECT_EQ(wrongB, 0);
}

}  // namespace
