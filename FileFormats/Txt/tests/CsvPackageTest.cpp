/*
 * Turns CSV files into XLSX packages in memory and examines the parts inside. Convert reads a file
 * into a string and hands that string to the converter; Part then unpacks one entry of the
 * resulting ZIP so a test can search its XML. The fixture files come from a Python script that
 * also compares finished packages with the source through openpyxl. One fixture directory serves
 * the whole process, so tests add output files beside the inputs. The last test sends a package
 * through LibreOffice and is skipped where soffice is missing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CsvFilter.h"
#include "TxtTestSupport.h"
#include "ZipFiles.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

struct CsvFixtures {
  CsvFixtures() {
    char tmpl[] = "/tmp/csv_fixtures_XXXXXX";
    // A failed mkdtemp leaves path empty and made false: the destructor then has nothing to
    // remove, and Csv() reports the failure.
    if (!mkdtemp(tmpl)) return;
    path = tmpl;
    made = std::system((txt_test::Python() + " " + txt_test::SourceDir() + "/csv_package.py write " + path).c_str()) == 0;
  }
  ~CsvFixtures() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  std::string path;
  bool made = false;
};

// The function-local static is built at the first call and destroyed at process exit, so the
// script writes the fixtures once. The check is non-fatal and repeats on each call, so each test
// that uses missing fixtures shows the cause.
const CsvFixtures& Csv() {
  static CsvFixtures f;
  EXPECT_TRUE(f.made);
  return f;
}

// The fields are filled through CsvStyleOptions and copied bytewise into the CsvOptions the
// converter takes. The copy reads sizeof(CsvOptions) bytes, so the styled layout must be at least
// that large.
CsvOptions Options(int32_t columnWidth = 0) {
  CsvStyleOptions o = {};
  o.uStructSize = sizeof o;
  std::snprintf(o.BodyFont, sizeof o.BodyFont, "Calibri");
  o.Fill1 = o.Fill2 = 0xFFFFFF;
  o.ColumnWidth = columnWidth;
  CsvOptions out;
  std::memcpy(&out, &o, sizeof out);
  return out;
}

// The package of a CSV file, or its status.
int Convert(const std::string& csv, std::string* package, const CsvOptions& options, int32_t* mark = nullptr) {
  VKRHANDLE h = V_RedirectedOpenA(csv.c_str(), 0, 256);
  // Both the invalid handle and 0 count as a failed open.
  if (h == VK_INVALID_RHANDLE || h == 0) return VK_ERR_FILE_OPEN;
  std::string text;
  int32_t hasMark = 0;
  int st = CsvFilter_ReadFile(&text, h, 0, &hasMark);
  // Closed before the status is looked at, so a failed read does not leave the handle open.
  V_RedirectedClose(h);
  // The caller gets the mark even when the read failed; it is then whatever the read left,
  // starting from 0.
  if (mark) *mark = hasMark;
  if (st != VK_SUCCESS) return st;
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  st = CsvFilter_ConvertToXlsx(text, &bytes, &size, &options);
  // The size is passed along because ZIP data contains zero bytes, at which a plain C string would
  // end.
  if (st == VK_SUCCESS) package->assign(reinterpret_cast<char*>(bytes), size);
  V_LocalFree(bytes, VK_SRC);
  return st;
}

// An empty result covers a package that does not open, an entry that could not be read and an
// entry without content. Tests use this to check that a part is absent.
std::string Part(const std::string& package, const char* name) {
  unzFile zip = Unzip_OpenMemory(package.data(), package.size());
  if (!zip) return "";
  uint8_t* data = nullptr;
  uint64_t size = 0;
  std::string out;
  if (Unzip_ReadEntry(zip, name, 64u << 20, &data, &size) == 1) out.assign(reinterpret_cast<char*>(data), size);
  V_LocalFree(data, VK_SRC);
  unzClose(zip);
  return out;
}

TEST(CsvPackage, CellsEqualAReferenceReadingThroughOpenpyxl) {
  for (const char* name : {"quotes.csv", "numbers.csv", "booleans.csv", "mark.csv", "utf16.csv", "many.csv",
                           "big_field.csv", "empty.csv", "controls.csv"}) {
    const std::string csv = Csv().path + "/" + name;
    std::string package;
    int32_t mark = 0;
    ASSERT_EQ(Convert(csv, &package, Options(), &mark), 1) << name;
    // The flag must be 1 for the two named files and 0 for the other seven.
    EXPECT_EQ(mark, std::string(name) == "mark.csv" || std::string(name) == "utf16.csv") << name;
    // openpyxl goes by the extension.
    const std::string xlsx = Csv().path + "/" + name + ".xlsx";
    txt_test::WriteFile(xlsx, package);
    const std::string cmd = txt_test::Python() + " " + txt_test::SourceDir() + "/csv_package.py check " + csv + " " +
                            xlsx;
    // The script's verdict is its standard output, which must be exactly "ok" and a line break.
    // Other output ends up in the failure message.
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    EXPECT_EQ(out, "ok\n") << name;
  }
}

TEST(CsvPackage, NumbersAreWrittenAsTheShortestTextThatReadsBack) {
  EXPECT_EQ(CsvFilter_FormatNumber(1234), "1234");
  EXPECT_EQ(CsvFilter_FormatNumber(1e-7), "1e-07");
  EXPECT_EQ(CsvFilter_FormatNumber(1.23456789), "1.23456789");
  EXPECT_EQ(CsvFilter_FormatNumber(-0.25), "-0.25");
  struct NumberCase {
    const char* text;
    bool number;
  };
  // Leading blanks are allowed and trailing ones are not. A comma may be followed by three or four
  // digits at the end, as in "1,2345", but "1,23,4" is text because its middle group has two. A
  // sign or blanks without a digit are no number.
  const NumberCase cases[] = {{"1234", true}, {" 12", true}, {"12 ", false}, {"1,234", true}, {"1,2345", true},
                              {"1,234,567", true}, {"1,23,4", false}, {"1.5e3", true}, {"-0.25", true},
                              {"1e5.0", false}, {"+", false}, {"   ", false}, {"abc", false}, {"1e+5", true}};
  for (const NumberCase& c : cases)
    EXPECT_EQ(CsvFilter_IsNumber(c.text, std::strlen(c.text)), c.number) << c.text;
}

TEST(CsvPackage, StylesAndWidthsFollowTheOptions) {
  // Two rows of three cells, hence the dimension A1:C2 below. The 100-character cell is there to
  // reach the upper end of the column width.
  txt_test::TempFile csv(std::string("abc,") + std::string(100, 'w') + ",x\nq,r,s\n");
  std::string package;
  CsvStyleOptions o = {};
  std::snprintf(o.HeaderFont, sizeof o.HeaderFont, "Calibri");
  o.HeaderBold = 1;
  o.HeaderSize = 14;
  std::snprintf(o.BodyFont, sizeof o.BodyFont, "DejaVu Sans");
  o.Fill1 = 0x00FF00;
  o.Fill2 = 0x0000FF;
  o.StyleMode = 1;
  o.Border = 1;
  o.BorderColor = 0x123456;
  o.HAlign = 1;
  CsvOptions options;
  std::memcpy(&options, &o, sizeof options);
  ASSERT_EQ(Convert(csv.path, &package, options), 1);
  const std::string styles = Part(package, "xl/styles.xml");
  // The header asked for Calibri, yet the style must name Liberation Sans; the body font below
  // keeps its own name.
  EXPECT_NE(styles.find("<b/><sz val=\"14\"/><color rgb=\"000000\"/><name val=\"Liberation Sans\"/>"), std::string::npos)
      << styles;
  EXPECT_NE(styles.find("<name val=\"DejaVu Sans\"/>"), std::string::npos);
  EXPECT_NE(styles.find("<fgColor rgb=\"00FF00\"/>"), std::string::npos);
  // The border colour 0x123456 is written in the same digit order, with FF put in front.
  EXPECT_NE(styles.find("<left style=\"thin\"><color rgb=\"FF123456\"/>"), std::string::npos);
  EXPECT_NE(styles.find("horizontal=\"center\""), std::string::npos);
  const std::string sheet = Part(package, "xl/worksheets/sheet1.xml");
  // ColumnWidth is 0 here, so the widths differ by column: three characters give 9, while 100
  // characters give 60.
  EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"9\" customWidth=\"1\"/>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\"60\" customWidth=\"1\"/>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<dimension ref=\"A1:C2\"/>"), std::string::npos);
  EXPECT_NE(sheet.find("<legacyDrawing r:id=\"rId1\"/>"), std::string::npos);
  // Row 1 is the header format, row 2 the body's.
  EXPECT_NE(sheet.find("<c r=\"A1\" s=\"1\""), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"A2\" s=\"2\""), std::string::npos);
  EXPECT_FALSE(Part(package, "xl/drawings/vmlDrawing1.vml").empty());
  const std::string theme = Part(package, "xl/theme/theme1.xml");
  EXPECT_NE(theme.find("name=\"Office Theme\""), std::string::npos);
  EXPECT_NE(theme.find("typeface=\"Cambria\""), std::string::npos);
  EXPECT_NE(theme.find("typeface=\"Calibri\""), std::string::npos);
}

TEST(CsvPackage, SharedStringsCountEveryUseAndNumbersNeedNone) {
  txt_test::TempFile same("dup,dup\n");
  std::string package;
  ASSERT_EQ(Convert(same.path, &package, Options()), 1);
  const std::string sst = Part(package, "xl/sharedStrings.xml");
  // Two cells share one stored string: count follows the cells, uniqueCount the distinct texts.
  EXPECT_NE(sst.find("count=\"2\" uniqueCount=\"1\""), std::string::npos) << sst;
  txt_test::TempFile numbers("1,2\nTRUE,3\n");
  ASSERT_EQ(Convert(numbers.path, &package, Options()), 1);
  // Neither numbers nor TRUE are stored as shared strings, so a sheet made of them has no such
  // part.
  EXPECT_TRUE(Part(package, "xl/sharedStrings.xml").empty());
  txt_test::TempFile one("7");
  ASSERT_EQ(Convert(one.path, &package, Options()), 1);
  const std::string sheet = Part(package, "xl/worksheets/sheet1.xml");
  // A lone cell is written as "A1", not as the range "A1:A1".
  EXPECT_NE(sheet.find("<dimension ref=\"A1\"/>"), std::string::npos);
  EXPECT_EQ(sheet.find("spans="), std::string::npos);
  EXPECT_NE(sheet.find("<v>7</v>"), std::string::npos);
}

TEST(CsvPackage, HostileFilesEndCleanly) {
  // Reading a file larger than the memory limit refuses with -1.
  txt_test::TempFile big(std::string(8 << 20, 'a'));
  // The limit is set relative to what is already in use: 4 MiB of headroom against a file of 8
  // MiB, whatever earlier tests have left allocated.
  V_SetMemoryLimit(V_GetMemoryInUse() + (4 << 20));
  std::string text;
  VKRHANDLE h = V_RedirectedOpenA(big.path.c_str(), 0, 256);
  EXPECT_EQ(CsvFilter_ReadFile(&text, h, 0, nullptr), VK_ERR_NO_MEMORY);
  V_RedirectedClose(h);
  // The limit is process-wide state; left in place it would also apply to the wide conversion
  // below and to later tests.
  V_SetMemoryLimit(0);
  EXPECT_EQ(CsvFilter_ReadFile(&text, VK_INVALID_RHANDLE, 0, nullptr), VK_ERR_INVALID_PARAMETER);
  // Cells past column 16384 are dropped; a quote never closed takes the rest.
  std::string wide;
  // Column 16384 is XFD (24 * 676 + 6 * 26 + 4), so the 16390 values run six past it and XFE must
  // not appear.
  for (int i = 0; i < 16390; ++i) wide += "1,";
  wide += "\n\"open,never closed\nstill";
  txt_test::TempFile file(wide);
  std::string package;
  ASSERT_EQ(Convert(file.path, &package, Options()), 1);
  const std::string sheet = Part(package, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("r=\"XFD1\""), std::string::npos);
  EXPECT_EQ(sheet.find("r=\"XFE1\""), std::string::npos);
  // The open quote takes the comma, the line break and "still" into one cell, so the sheet ends at
  // A2 and has no third row.
  EXPECT_NE(sheet.find("<dimension ref=\"A1:A2\"/>"), std::string::npos);
}

}  // namespace

namespace {

TEST(CsvPackage, LibreOfficeReadsThePackageBack) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string dir = Csv().path + "/lo";
  std::system(("mkdir -p " + dir).c_str());
  // The third row ends in an empty field, which must come back as a trailing comma.
  txt_test::TempFile csv("name,count,flag\n\"a, b\",1234,TRUE\ncaf\xC3\xA9,-0.25,\n");
  std::string package;
  ASSERT_EQ(Convert(csv.path, &package, Options()), 1);
  const std::string xlsx = dir + "/back.xlsx";
  txt_test::WriteFile(xlsx, package);
  // A profile directory named after the process id keeps this run apart from a LibreOffice that is
  // already open.
  const std::string cmd = "cd " + dir + " && soffice -env:UserInstallation=file:///tmp/lo_s186_" +
                          std::to_string(getpid()) + " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' back.xlsx > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::system(("rm -rf /tmp/lo_s186_" + std::to_string(getpid())).c_str());
  EXPECT_EQ(txt_test::Slurp(dir + "/back.csv"), "name,count,flag\n\"a, b\",1234,TRUE\ncafé,-0.25,\n");
}

}  // namespace
