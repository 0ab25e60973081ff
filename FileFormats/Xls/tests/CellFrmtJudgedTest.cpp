// Display texts of a LibreOffice-made XLS (make_numfmt_fixture.py) against
// LibreOffice's CSV as shown and ssconvert's format=preserve CSV, with our
// globals reader giving the XF and format tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Common/CellFrmt.h"
#include "GlobalsWalk.h"
#include "vkkrn_memory.h"

namespace cellfrmt_judged {

struct JudgedCell {
  int row = 0, col = 0, xf = 0;
  double value = 0;
  std::string format, libreOffice, gnumeric;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '\t')) parts.push_back(part);
  if (!line.empty() && line.back() == '\t') parts.push_back("");
  return parts;
}

// Codes whose texts the formatter simplifies on purpose: General and "@"
// print ten significant digits, a code with dddd, mmmm and yyyy is the
// locale's long date without its weekday.
bool Simplified(const std::string& code) {
  static const std::set<std::string> kSimplified = {"General", "@"};
  const bool longDate = code.find("dddd") != std::string::npos && code.find("mmmm") != std::string::npos &&
                        code.find("yyyy") != std::string::npos;
  return longDate || kSimplified.count(code) != 0;
}


TEST(XlsCellFrmtJudged, TextsEqualLibreOfficeAndSsconvert) {
  const char* python = std::getenv("VK_PYTHON");
  const char* source = std::getenv("VK_TEST_SOURCE_DIR");
  // A folder of this process: another tree running the same test at once
  // would otherwise rewrite or remove the files this one reads.
  const std::string dir = testing::TempDir() + "xls_numfmt_fixture-" + std::to_string(getpid());
  const std::string command = std::string(python ? python : "python3") + " " + (source ? source : ".") +
                              "/make_numfmt_fixture.py " + dir;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const char* saved = std::getenv("LC_ALL");
  const std::string keep = saved ? saved : "";
  setenv("LC_ALL", "en_US.UTF-8", 1);
  int compared = 0, equal = 0, simplified = 0;
  for (const char* base : {"numfmt1900", "numfmt1904"}) {
    globals_walk::LoadedWorkbook loaded((dir + "/" + base + ".xls").c_str());
    ASSERT_EQ(loaded.status, 1) << base;
    EXPECT_EQ(loaded.wb.globals->date1904, std::string(base) == "numfmt1904" ? 1 : 0);
    std::ifstream in(dir + "/" + base + ".cells");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      const std::vector<std::string> f = SplitTabs(line);
      ASSERT_EQ(f.size(), 7u) << line;
      ++lines;
      JudgedCell c;
      c.row = std::stoi(f[0]);
      c.col = std::stoi(f[1]);
      c.value = std::stod(f[2]);
      c.xf = std::stoi(f[3]);
      c.format = f[4];
      c.libreOffice = f[5];
      c.gnumeric = f[6];
      XlsCell cell;
      cell.xfIndex = c.xf;
      cell.value = c.value;
      // Forty digit widths (measured from the font height): wide enough for
      // every text of the fixture.
      XlsTextArena texts;
      ASSERT_GE(
          XlsFormatCellValue(&loaded.wb, &cell, 40 * 0.67 * loaded.wb.globals->fonts[0].height, nullptr, &texts), 0);
      const char* text = XlsCellText(&texts, cell);
      const std::string ours = text ? text : "";
      texts.Free();
      if (Simplified(c.format)) {
        ++simplified;
        continue;
      }
      ++compared;
      // Where the two judges disagree (seconds rounded or cut) either one will do.
      const bool ok = c.libreOffice == c.gnumeric ? ours == c.libreOffice
                                                   : ours == c.libreOffice || ours == c.gnumeric;
      equal += ok;
      EXPECT_TRUE(ok) << base << " " << c.format << " " << f[2] << ": ours '" << ours << "' LibreOffice '"
                      << c.libreOffice << "' ssconvert '" << c.gnumeric << "'";
    }
    EXPECT_GT(lines, 300) << base;
  }
  std::printf("compared %d, equal %d, simplified codes skipped %d\n", compared, equal, simplified);
  std::system(("rm -rf '" + dir + "'").c_str());
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

}  // namespace cellfrmt_judged
