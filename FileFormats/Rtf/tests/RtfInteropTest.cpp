/*
 * Reads generated RTF fixtures with the project's own reader and holds the results against other
 * programs or against figures written beside the fixtures. The first call of FixtureDir runs the
 * generator script, and the tests then find each fixture's companion files by its stem. An empty
 * folder path means the generator failed, and each test asserts against it before reading. The two
 * tests that need LibreOffice's results skip when soffice is not on the path; the break counts and
 * the escape spellings are checked without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {

// A variable set to the empty string counts as unset and gives the fallback.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

bool HaveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// The fixtures of make_rtf_fixtures.py, made once per test program.
const std::string& FixtureDir() {
  // The initialiser runs once, and its failure is kept too: after an empty result no later test
  // starts the generator again.
  static const std::string dir = [] {
    char pattern[] = "/tmp/rtf_fixtures_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return std::string();
    const std::string out = made;
    // Our vkdoc, where the tree has it, writes the RTF of a recognised page.
    const std::string vkdoc = Env("VK_BIN_DIR", "") + "/vkdoc";
    // An assignment before a shell command holds for that one process, so the generator sees
    // VK_VKDOC and this program's own environment stays as it was.
    const std::string withWriter = access(vkdoc.c_str(), X_OK) == 0 ? "VK_VKDOC='" + vkdoc + "' " : "";
    const std::string command = withWriter + Env("VK_PYTHON", "/usr/bin/python3") + " " +
                                Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_rtf_fixtures.py " + out;
    return std::system(command.c_str()) == 0 ? out : std::string();
  }();
  return dir;
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  std::ifstream list(FixtureDir() + "/fixtures.list");
  std::string line;
  // Cuts the four-character extension, "sample_hex.rtf" to "sample_hex", because the tests add
  // endings of their own.
  while (std::getline(list, line))
    if (!line.empty()) names.push_back(line.substr(0, line.size() - 4));
  return names;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

rtf_test::Parsed ParseFixture(const std::string& name) {
  return rtf_test::Parse(Slurp(FixtureDir() + "/" + name + ".rtf"));
}

// Paragraphs one a line, line breaks inside one as spaces.
std::string DumpParagraphs(const RtfDocument* document) {
  std::string out;
  // The paragraph is a copy, so turning breaks into spaces leaves the document's text alone.
  for (std::string paragraph : rtf_test::BodyParagraphs(document)) {
    for (char& c : paragraph)
      if (c == '\n') c = ' ';
    out += paragraph + "\n";
  }
  return out;
}

TEST(RtfInterop, BodyTextMatchesLibreOfficeAndUnrtf) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_FALSE(FixtureDir().empty());
  const std::vector<std::string> names = FixtureNames();
  ASSERT_GE(names.size(), 10u);
  for (const std::string& name : names) {
    rtf_test::Parsed parsed = ParseFixture(name);
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    const std::string base = FixtureDir() + "/" + name;
    {
      // The block closes the stream, and so writes the file out, before the script opens it.
      std::ofstream ours(base + ".ours.txt", std::ios::binary);
      ours << DumpParagraphs(parsed.document);
    }
    const std::string command = Env("VK_PYTHON", "/usr/bin/python3") + " " + Env("VK_FIXTURE_SCRIPTS", ".") +
                                "/judge_rtf_text.py " + base + ".ours.txt " + base + ".lo.txt " + base +
                                ".unrtf.txt";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double loRatio = -1, unrtfRatio = -1;
    int ours = -1, lo = -1;
    // The script prints LibreOffice's ratio, our count, LibreOffice's count and unrtf's ratio;
    // fewer than four values fail the test. A negative last ratio leaves the unrtf check out.
    const int read = std::fscanf(pipe, "%lf %d %d %lf", &loRatio, &ours, &lo, &unrtfRatio);
    pclose(pipe);
    ASSERT_EQ(read, 4) << name;
    EXPECT_GE(loRatio, 0.995) << name;
    EXPECT_EQ(ours, lo) << name;
    // unrtf drops the characters behind \u words under \uc0 (LibreOffice
    // keeps them, as this reader does): it judges the other files only.
    const bool unrtfReadsIt = Slurp(base + ".rtf").find("\\uc0") == std::string::npos;
    if (unrtfRatio >= 0 && unrtfReadsIt) {
      EXPECT_GE(unrtfRatio, 0.995) << name;
    }
  }
}

TEST(RtfInterop, BreaksAndSectionsMatchTheWordsOfTheFile) {
  ASSERT_FALSE(FixtureDir().empty());
  for (const std::string& name : FixtureNames()) {
    rtf_test::Parsed parsed = ParseFixture(name);
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    int pages = 0, columns = 0, sections = 0;
    std::ifstream counts(FixtureDir() + "/" + name + ".counts");
    counts >> pages >> columns >> sections;
    int seen[3] = {};
    for (const std::string& item : rtf_test::BodyItems(parsed.document)) {
      if (item == "<page>") ++seen[0];
      if (item == "<column>") ++seen[1];
      if (item == "<section>") ++seen[2];
    }
    EXPECT_EQ(seen[0], pages) << name;
    EXPECT_EQ(seen[1], columns) << name;
    EXPECT_EQ(seen[2], sections) << name;
    // A break parts two sections, so a file with two section breaks has three sections.
    EXPECT_EQ(parsed.document->sectionCount, sections + 1) << name;
  }
}

TEST(RtfInterop, OneTextWhateverItsEscapes) {
  ASSERT_FALSE(FixtureDir().empty());
  // The temporary parse result lives to the end of the statement, long enough for the paragraphs
  // to be copied out.
  const std::vector<std::string> expected = rtf_test::BodyParagraphs(ParseFixture("sample_hex").document);
  ASSERT_EQ(expected.size(), 1u);
  // The literal is split before the "e" because a hex escape takes in all hex digits that follow,
  // and "e" is one.
  EXPECT_EQ(expected[0], "Gr\xC3\xBC\xC3\x9F" "e, d\xC3\xA9j\xC3\xA0 vu \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D "
                         "\xC2\xBD \xE2\x82\xAC");
  for (const char* name : {"sample_uc0", "sample_uc1", "sample_uc2"})
    EXPECT_EQ(rtf_test::BodyParagraphs(ParseFixture(name).document), expected) << name;
  const std::vector<std::string> cyrillic = rtf_test::BodyParagraphs(ParseFixture("cp1251_hex").document);
  const std::vector<std::string> unicode = rtf_test::BodyParagraphs(ParseFixture("cyrillic_uc1").document);
  ASSERT_FALSE(cyrillic.empty());
  ASSERT_EQ(unicode.size(), 1u);
  EXPECT_EQ(unicode[0], cyrillic[0]);
}

TEST(RtfInterop, InformationOnlyPageSizeMatchesPdfinfo) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_FALSE(FixtureDir().empty());
  int compared = 0;
  for (const std::string& name : FixtureNames()) {
    std::ifstream size(FixtureDir() + "/" + name + ".pdf.txt");
    double width = 0, height = 0;
    if (!(size >> width >> height)) continue;
    rtf_test::MemoryFile source(Slurp(FixtureDir() + "/" + name + ".rtf"));
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = VK_PAGE_INFO_ONLY;
    FilterDataSlot slot{};
    FilterInfoRecord record{};
    record.FileName = source.name();
    const VKRHANDLE file = source.Open();
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    // At 72 per inch a pixel is a point, the unit pdfinfo prints: a Letter page gives 612 by 792.
    record.Resolution = 72;
    EXPECT_EQ(fltInfo(&record), VK_SUCCESS) << name;
    V_RedirectedClose(file);
    // An information-only call must hand back no page block.
    EXPECT_EQ(slot.Block, nullptr) << name;
    EXPECT_LE(std::fabs(info.Width - width), 1.0) << name;
    EXPECT_LE(std::fabs(info.Height - height), 1.0) << name;
    ++compared;
  }
  // Fixtures without a size are passed over above, so this keeps the test from passing with little
  // or nothing compared.
  EXPECT_GE(compared, 10);
}

}  // namespace
