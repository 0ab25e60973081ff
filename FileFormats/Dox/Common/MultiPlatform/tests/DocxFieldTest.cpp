// DATE and TIME fields under a fixed clock: each picture's result equals
// Python's time.strftime of the same picture (translated by hand here) in
// the run's locale; pictures and language tags from the file stay bounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "DocxField.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_field_test {

// Checks date and time pictures at two levels: first the translation of a picture into a strftime
// format, then whole field instructions turned into text. For the second level a guard pins the
// clock and time zone, the field is formatted in-process, and a Python subprocess formats the same
// instant with a hand-written format. Both sides must therefore read the same clock value and use
// UTC, or the strings differ.
constexpr time_t kFieldTestClock = 1781000000;  // a fixed afternoon in 2026
time_t FieldTestClock() { return kFieldTestClock; }
time_t FieldTestMorning() { return kFieldTestClock - 8 * 3600; }

// Python's strftime of format at the clock in the locale (C when empty).
std::string PythonStrftime(const std::string& format, const std::string& locale, time_t clock) {
  // The format travels inside single quotes in a shell command, so each quote in it closes the
  // string, adds an escaped quote and reopens it: 'at' becomes '\''at'\''.
  std::string escaped;
  for (char c : format) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // Python does not take up the locale's date names by itself, hence the setlocale line; the
  // format goes in as an argument, so its % signs and quotes never become Python source.
  return DocxTest_Run("TZ=UTC " + DocxTest_Python() + " -c 'import locale, sys, time\n" +
                      (locale.empty() ? "" : "locale.setlocale(locale.LC_ALL, \"" + locale + "\")\n") +
                      "sys.stdout.write(time.strftime(sys.argv[1], time.localtime(" + std::to_string(clock) +
                      ")))' '" + escaped + "'");
}

// Keep one alive around every formatting call. Its end resets the clock but leaves TZ at UTC.
struct FieldClockGuard {
  explicit FieldClockGuard(time_t (*clock)()) {
    setenv("TZ", "UTC", 1);
    // Makes the C library reread TZ, which setenv alone does not guarantee.
    tzset();
    DocxField_SetClock(clock);
  }
  ~FieldClockGuard() { DocxField_SetClock(nullptr); }
};

TEST(DocxField, PictureConversion) {
  struct PictureCase {
    const char* picture;
    const char* format;
  };
  // A literal % must come out doubled, or strftime would read it as the start of a conversion.
  const PictureCase cases[] = {{"dd/MM/yyyy", "%d/%m/%Y"}, {"yyy", "%yy"},          {"M", "%m"},
                               {"h:mm ", "%I:%M "},        {"dddd, MMMM d", "%A, %B %d"}, {"ddd MMM", "%a %b"},
                               {"HH:mm:ss", "%H:%M:%S"},   {"100% d", "100%% %d"},  {"'at' H", "'at' %H"},
                               {"yyyyyyy", "%Yy%y"}};
  for (const PictureCase& c : cases) {
    char out[256];
    EXPECT_EQ(DocxParser_FormatDateTime(c.picture, static_cast<int32_t>(std::strlen(c.picture)), out, sizeof out), 1);
    EXPECT_STREQ(out, c.format) << c.picture;
  }
  // A picture of 1,000 characters is cut at the buffer, at whole pieces.
  const std::string long_picture(1000, 'd'), percents(1000, '%');
  // Both outgrow the 256 bytes: 1,000 d's are 250 groups of dddd, each giving %A, so 500
  // characters; 1,000 percents double to 2,000.
  for (const std::string& picture : {long_picture, percents}) {
    char out[256];
    DocxParser_FormatDateTime(picture.c_str(), static_cast<int32_t>(picture.size()), out, sizeof out);
    const size_t used = std::strlen(out);
    EXPECT_LT(used, sizeof out);
    EXPECT_GT(used, 200u);
    if (picture[0] == '%') EXPECT_EQ(used % 2, 0u);  // never half an escaped '%'
    else EXPECT_NE(out[used - 1], '%');
  }
}

TEST(DocxField, DateAndTimeEqualPythonsStrftime) {
  struct DateCase {
    const char* instruction;
    const char* lang;
    const char* format;  // the picture translated by hand
    const char* pythonLocale;
    bool morning;
  };
  // Named so that it outlives the table, which keeps only its c_str() pointer. Unusable tags are
  // expected to give the C locale's month name.
  const std::string badTag = std::string(100, 'x') + "/../%n%s" + std::string(19, 'y');  // 127 bytes
  // Without a picture, TIME is expected to give the date too. The Japanese literal is split before
  // d because d is a hex digit and would extend the \x88 escape.
  const DateCase cases[] = {
      {"DATE", "", "%m/%d/%Y", "", false},
      {"TIME", "en-US", "%m/%d/%Y", "en_US.UTF-8", false},
      {" DATE \\@ \"dd.MM.yyyy\" ", "de-DE", "%d.%m.%Y", "de_DE.UTF-8", false},
      {"DATE \\@ \"dddd, d. MMMM yyyy\"", "de-DE", "%A, %d. %B %Y", "de_DE.UTF-8", false},
      {"DATE \\@ \"dddd d MMMM yyyy\"", "fr-FR", "%A %d %B %Y", "fr_FR.UTF-8", false},
      {"DATE \\@ \"yyyy\xE5\xB9\xB4M\xE6\x9C\x88" "d\xE6\x97\xA5 dddd\"", "ja-JP",
       "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5 %A", "ja_JP.UTF-8", false},
      {"TIME \\@ \"HH:mm\"", "de-DE", "%H:%M", "de_DE.UTF-8", false},
      {"DATE \\@ \"100% d\"", "", "100%% %d", "", false},
      {"DATE \\@ \"MMMM\"", badTag.c_str(), "%B", "", false},
      {"DATE \\@ \"MMMM\"", "de_DE.UTF-8@x", "%B", "", false},
  };
  FieldClockGuard clock(FieldTestClock);
  for (const DateCase& c : cases) {
    DocxFieldResult result = {nullptr, 0};
    ASSERT_EQ(DocxParser_FormatDateField(c.instruction, 0, &result, c.lang), 1);
    EXPECT_EQ(std::string(result.text), PythonStrftime(c.format, c.pythonLocale, kFieldTestClock)) << c.instruction;
    DocxFieldResult_Free(&result);
  }
}

TEST(DocxField, AmPmPictureGivesTwelveHourTimeAndDropsTheRest) {
  for (time_t (*clock)() : {FieldTestClock, FieldTestMorning}) {
    FieldClockGuard guard(clock);
    DocxFieldResult result = {nullptr, 0};
    ASSERT_EQ(DocxParser_FormatDateField("TIME \\@ \"h:mm am/pm tail\"", 0, &result, "en-US"), 1);
    struct tm local;
    const time_t now = clock();
    gmtime_r(&now, &local);
    // The space before am/pm stays, while " tail" after it must vanish.
    EXPECT_EQ(std::string(result.text),
              PythonStrftime("%I:%M ", "en_US.UTF-8", now) + (local.tm_hour < 12 ? "AM" : "PM"));
    DocxFieldResult_Free(&result);
  }
}

}  // namespace docx_field_test
