// Number and date cells written by openpyxl (make_numfmt_sheet.py) and shown
// by LibreOffice Calc as CSV, against our text of the same (value, code).
// The second table holds the codes we render otherwise on purpose, checked
// against our own texts; openpyxl also says which codes are dates.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NumFmt.h"

namespace {

// One row of cases.tsv. The fields stand in column order because the test fills them by position.
struct NumFmtSheetCase {
  std::string kind, table, code, value, isDate, expected, reason;
};

// getline yields nothing after a final tab, so the empty last field is added by hand:
// "a<tab>b<tab>" gives three fields, not two. Without this, a row with an empty reason would fail
// the check for seven fields.
std::vector<std::string> SplitSheetCaseFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// Strips the outer quotes and turns each doubled quote into one, so "a""b" in quotes becomes a"b.
// A field without quotes at both ends comes back unchanged.
std::string UnquoteCsv(const std::string& field) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
  std::string out;
  for (size_t i = 1; i + 1 < field.size(); ++i) {
    out += field[i];
    if (field[i] == '"' && field[i + 1] == '"') ++i;
  }
  return out;
}

// Lets the library's own classification choose the formatter, so a date code classed wrongly also
// shows up as wrong text. A value of 0.5 under "0%" is passed on as 50.
std::string NumFmtOurText(const NumFmtSheetCase& c) {
  char out[256];
  const double value = std::strtod(c.value.c_str(), nullptr);
  uint8_t cls = 0;
  NumFmt_Classify(c.code.c_str(), &cls);
  if (cls == kNumFmtDateTime) {
    NumFmt_FormatDateTime(0, c.code.c_str(), out, sizeof out, value);
  } else {
    // The spreadsheet's convention: percent codes get the value x 100.
    NumFmt_FormatNumber(c.code.c_str(), out, sizeof out, cls == kNumFmtPercent ? value * 100 : value);
  }
  return out;
}

TEST(NumFmtLibreOfficeCompare, CellsAsLibreOfficeShowsThem) {
  // Missing variables fail the test, whereas a missing LibreOffice only skips it.
  const char* python = std::getenv("VK_PYTHON");
  const char* script = std::getenv("VK_NUMFMT_SCRIPT");
  ASSERT_NE(python, nullptr);
  ASSERT_NE(script, nullptr);
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char dirTemplate[] = "/tmp/vk_numfmt_lo_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  // The script must run first: it leaves both the workbook to convert and cases.tsv in the
  // directory.
  ASSERT_EQ(std::system((std::string(python) + " " + script + " " + dir).c_str()), 0);
  // Tab-separated UTF-8, cells as shown.
  ASSERT_EQ(std::system(("cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" + dir +
                         "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,"
                         "false,false,true' --outdir " + dir + " numfmt.xlsx >/dev/null 2>&1")
                            .c_str()),
            0);
  // The two files are read in step, row n of one against row n of the other, so the sheet must
  // hold one cell a row in the order of cases.tsv.
  std::ifstream casesIn(dir + "/cases.tsv"), shownIn(dir + "/numfmt.csv");
  std::string caseLine, shownLine;
  int compared = 0, own = 0, numbers = 0, dates = 0, mismatches = 0;
  while (std::getline(casesIn, caseLine)) {
    ASSERT_TRUE(static_cast<bool>(std::getline(shownIn, shownLine))) << "LibreOffice wrote fewer rows";
    const std::vector<std::string> f = SplitSheetCaseFields(caseLine);
    ASSERT_EQ(f.size(), 7u) << caseLine;
    const NumFmtSheetCase c{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
    const std::string theirs = UnquoteCsv(shownLine);
    const std::string ours = NumFmtOurText(c);
    uint8_t cls = 0;
    NumFmt_Classify(c.code.c_str(), &cls);
    EXPECT_EQ(cls == kNumFmtDateTime, c.isDate == "1") << "class of " << c.code;
    if (c.table == "compare") {
      ++compared;
      (c.kind == "date" ? dates : numbers)++;
      // Only the first 20 mismatches are printed in full; the rest are still counted and fail the
      // test after the loop.
      if (ours != theirs && ++mismatches <= 20)
        ADD_FAILURE() << c.code << " of " << c.value << ": ours '" << ours << "', LibreOffice '" << theirs << "'";
    } else {
      ++own;
      // Such a row must match our text and differ from LibreOffice's, so an exception that is no
      // longer needed fails here.
      EXPECT_EQ(ours, c.expected) << c.code << " of " << c.value;
      // The reason is real: LibreOffice shows something else.
      EXPECT_NE(theirs, c.expected) << c.code << " of " << c.value << " (" << c.reason << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Fixed totals keep a short or empty case file from passing because little was compared.
  EXPECT_EQ(numbers, 500);
  EXPECT_EQ(dates, 200);
  EXPECT_GT(own, 10);
  std::printf("compared %d cells with LibreOffice (%d numbers, %d dates), %d of our own\n", compared, numbers,
              dates, own);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
