/*
 * Saves settings and enabled languages to XML files, loads them back, and checks the files with
 * outside programs as well as with the library's own loader. Each test works in a temporary
 * directory that the fixture creates and removes. Saved files are compared with what the engine
 * reports through t.Value, and handwritten documents show what a load does with damaged or partly
 * valid input. The tests need a POSIX shell, and the first one also needs python3, iconv, xmllint
 * and the VK_TEST_SOURCE_DIR variable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "OcrTestEngine.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace unit_OcrSettingsFileTests {

namespace {

// Returns what the command printed on standard output, or an empty string if it could not be
// started. A non-zero exit status marks the test as failed but still returns the output. For a
// pipeline the shell reports only the last command's status, so an earlier failure shows up only
// in the result.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// xmllint's answer without its line end.
std::string XPath(const std::string& query, const std::string& file) {
  // The query sits between single quotes for the shell, so it must use double quotes for its own
  // strings.
  std::string out = RunCommand("xmllint --xpath '" + query + "' '" + file + "'");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Binary mode keeps the byte-order mark and the zero bytes of UTF-16 intact. A file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the caller loads it. Earlier content is replaced.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ocr_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  // Wraps fragments in the document's frame. The settings fragment goes inside a ready "values"
  // element, but the languages fragment has to bring its own.
  static std::string Document(const std::string& settings, const std::string& languages = "") {
    return "<?xml version=\"1.0\"?><vorksuite_ocr_settings><languages>" + languages +
           "</languages><settings><values>" + settings + "</values></settings></vorksuite_ocr_settings>";
  }
  std::string dir_;
};

// Falls back to the current directory when the variable is not set.
const char* DictionaryDir() {
  const char* dir = getenv("VK_SPELL_DICTIONARY_DIR");
  return dir ? dir : ".";
}

// Independent parsers read the file before the library does, so an error made alike by the writer
// and the loader cannot hide.
TEST_F(SettingsFile, Utf16FileReadByIndependentParsers) {
  OcrTestEngine t(DictionaryDir());
  const int32_t languages[] = {1, 4, 31};
  ASSERT_EQ(V_OcrLanguageManager_EnableLanguages(t.languages, languages, 3), 1);
  // 273 is 256 + 16 + 1, so the saved text has to list three flags.
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, "Recognition.Zoning.Options", 273), 1);
  // The path holds a blank and characters that XML reserves, so it survives only if the writer
  // escapes them.
  ASSERT_EQ(V_OcrSettingManager_SetStringValueA(t.settings, "Recognition.Adaption.AdaptedDataFilePath",
                                                "/data/a&b <c>.bin"), 1);
  OcrXmlWriteOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  options.Encoding = 1;
  options.Formatted = 1;
  strcpy(options.Indent, "  ");
  std::string file = Path("settings.xml");
  ASSERT_EQ(V_OcrSettingManager_SaveFileA(t.settings, file.c_str(), &options), 1);

  std::string bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));  // little-endian byte-order mark

  // ElementTree reads the UTF-16 file as it is.
  const char* sources = getenv("VK_TEST_SOURCE_DIR");
  ASSERT_NE(sources, nullptr);
  std::string script = std::string(sources) + "/settings_file_values.py";
  std::istringstream lines(RunCommand("python3 '" + script + "' '" + file + "'"));
  std::string line;
  int32_t settingsSeen = 0;
  std::string languageText;
  while (std::getline(lines, line)) {
    // The script prints one name and one value per line with a tab between them. Only the first
    // tab separates, so a value may contain more.
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string name = line.substr(0, tab), value = line.substr(tab + 1);
    if (name == "languages") {
      languageText = value;
      continue;
    }
    EXPECT_EQ(value, t.Value(name.c_str())) << name;
    ++settingsSeen;
  }
  // Counts the settings that hold a value, leaving out group openings and ends, whose types are 0
  // and 1. Without this a setting absent from the file would go unnoticed, since the loop above
  // checks only the lines it receives.
  int32_t valued = 0;
  for (int32_t i = 0; i < OCR_SETTING_COUNT; ++i) {
    char name[120];
    int32_t type = 0;
    V_OcrSettingManager_GetSettingNameA(t.settings, i, name);
    V_OcrSettingManager_GetSettingValueTypeA(t.settings, name, &type);
    if (type > OcrSettingValueType_CategoryEnd) ++valued;
  }
  EXPECT_EQ(settingsSeen, valued);
  EXPECT_EQ(languageText, "en, de, zh-Hans");

  // xmllint after iconv to UTF-8.
  std::string utf8 = Path("settings-utf8.xml");
  // iconv changes the bytes but not the declaration on the first line, which would still tell
  // xmllint to expect UTF-16. sed corrects it.
  RunCommand("iconv -f UTF-16 -t UTF-8 '" + file + "' | sed '1s/UTF-16/UTF-8/' > '" + utf8 + "'");
  EXPECT_EQ(XPath("count(/vorksuite_ocr_settings/settings/values/value)", utf8),
            std::to_string(valued));
  // The setting's name is the name of an attribute, so the query compares name() instead of
  // looking for an element.
  EXPECT_EQ(XPath("string(//value/@*[name()=\"Recognition.Zoning.Options\"])", utf8),
            t.Value("Recognition.Zoning.Options"));
  EXPECT_EQ(XPath("string(//value/@*[name()=\"Recognition.Adaption.AdaptedDataFilePath\"])", utf8),
            "/data/a&b <c>.bin");
  EXPECT_EQ(XPath("string(/vorksuite_ocr_settings/languages/values/value/@enabled_languages)", utf8),
            "en, de, zh-Hans");

  // And back into a fresh engine.
  OcrTestEngine other;
  ASSERT_EQ(V_OcrSettingManager_LoadFileA(other.settings, file.c_str()), 1);
  for (int32_t i = 0; i < OCR_SETTING_COUNT; ++i) {
    char name[120];
    int32_t type = 0;
    V_OcrSettingManager_GetSettingNameA(t.settings, i, name);
    V_OcrSettingManager_GetSettingValueTypeA(t.settings, name, &type);
    if (type > OcrSettingValueType_CategoryEnd) {
      EXPECT_EQ(other.Value(name), t.Value(name)) << name;
    }
  }
  int32_t* enabled = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(V_OcrLanguageManager_GetEnabledLanguages(other.languages, &enabled, &count), 1);
  ASSERT_EQ(count, 3u);
  // The languages come back in the order they were enabled.
  EXPECT_EQ(enabled[0], 1);
  EXPECT_EQ(enabled[1], 4);
  EXPECT_EQ(enabled[2], 31);
  V_OcrMemory_Free(enabled);
}

TEST_F(SettingsFile, DefaultsSurviveASaveAndLoad) {
  OcrTestEngine t;
  std::string file = Path("defaults.xml");
  ASSERT_EQ(V_OcrSettingManager_SaveFileA(t.settings, file.c_str(), nullptr), 1);
  // The values are copied before the load because the load writes into the same engine.
  std::map<std::string, std::string> before;
  for (int32_t i = 0; i < OCR_SETTING_COUNT; ++i) {
    char name[120];
    int32_t type = 0;
    V_OcrSettingManager_GetSettingNameA(t.settings, i, name);
    V_OcrSettingManager_GetSettingValueTypeA(t.settings, name, &type);
    if (type > OcrSettingValueType_CategoryEnd) before[name] = t.Value(name);
  }
  ASSERT_EQ(V_OcrSettingManager_LoadFileA(t.settings, file.c_str()), 1);
  for (const auto& entry : before) EXPECT_EQ(t.Value(entry.first.c_str()), entry.second) << entry.first;
  int32_t styles = 0;
  EXPECT_EQ(V_OcrSettingManager_GetEnumValueA(t.settings, "Recognition.Fonts.DetectFontStyles", &styles), 1);
  // The eight style names written to the file add up to 255 again when read.
  EXPECT_EQ(styles, 255);
  // Without options: UTF-8 with its byte-order mark, tab-indented, and the
  // language start-up enabled (English).
  std::string text = ReadFile(file);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("encoding=\"UTF-8\" standalone=\"yes\""), std::string::npos);
  EXPECT_NE(text.find("\n\t<languages>\n\t\t<values>\n\t\t\t<value enabled_languages=\"en\" />"), std::string::npos)
      << text;
}

TEST_F(SettingsFile, RawUtf8AndOverwrite) {
  OcrTestEngine t;
  std::string file = Path("raw.xml");
  // The old content is far longer than the settings document, so a writer that failed to cut the
  // file would leave x characters at its end.
  WriteFile(file, std::string(100000, 'x'));
  OcrXmlWriteOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  ASSERT_EQ(V_OcrSettingManager_SaveFileA(t.settings, file.c_str(), &options), 1);
  std::string text = ReadFile(file);
  // Zeroed options mean UTF-8 without formatting, and the whole document is then a single line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The last 30 characters cover the closing root tag, which has no x in it.
  EXPECT_EQ(text.find('x', text.size() - 30), std::string::npos);
  EXPECT_LT(text.size(), 100000u);
  EXPECT_EQ(V_OcrSettingManager_LoadFileA(t.settings, file.c_str()), 1);
  options.Encoding = 2;  // UTF-16 without an encoding declaration
  ASSERT_EQ(V_OcrSettingManager_SaveFileA(t.settings, file.c_str(), &options), 1);
  std::string utf8 = RunCommand("iconv -f UTF-16 -t UTF-8 '" + file + "'");
  EXPECT_EQ(utf8.find("encoding="), std::string::npos);
  EXPECT_NE(utf8.find("<?xml version=\"1.0\" standalone=\"yes\"?>"), std::string::npos);
  EXPECT_EQ(V_OcrSettingManager_LoadFileA(t.settings, file.c_str()), 1);
  options.uStructSize = 21;
  EXPECT_EQ(V_OcrSettingManager_SaveFileA(t.settings, file.c_str(), &options), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrSettingManager_SaveFileA(t.settings, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // Saving does not create a missing parent directory.
  EXPECT_EQ(V_OcrSettingManager_SaveFileA(t.settings, (dir_ + "/missing/x.xml").c_str(), nullptr),
            VK_ERR_FILE_CREATE);
}

// A document to load and the status the load must return; the label names the case in failures and
// selects the extra checks.
struct LoadCase {
  const char* label;
  std::string document;
  int32_t status;
};

TEST_F(SettingsFile, BadFilesAndPartialLoads) {
  // Values are applied in document order, and the load stops at the first one refused. In the "out
  // of range" case the 3 is already stored, 101 is refused so 50 stays, and the False after it is
  // never reached.
  const LoadCase cases[] = {
      {"empty file", "", VK_ERR_FILE_READ},
      {"not XML", "<vorksuite_ocr_settings><languages>", VK_ERR_FILE_OPEN},
      {"other root", "<?xml version=\"1.0\"?><other/>", VK_ERR_FORMAT},
      {"unknown setting skipped", Document("<value Unknown.Setting=\"1\"/><value/>"), 1},
      {"category", Document("<value Recognition.Zoning=\"1\"/>"), VK_ERR_OCR_SETTING_TYPE},
      {"out of range",
       Document("<value Recognition.Threading.MaximumThreads=\"3\"/><value Recognition.Words.LowWordConfidence=\"101\"/>"
                "<value Recognition.AutoSecondPass=\"False\"/>"),
       VK_ERR_OCR_SETTING_VALUE},
      {"plain member count", Document("<value Recognition.RecognitionModuleTradeoff=\"\"/>"), VK_ERR_OCR_SETTING_VALUE},
      {"languages", Document("", "<values><value enabled_languages=\" en ,de, xx, none\"/></values>"), 1},
  };
  for (const LoadCase& c : cases) {
    // Each case gets a fresh engine, or values from a partly loaded file would carry over to the
    // next.
    OcrTestEngine t;
    std::string file = Path("load.xml");
    WriteFile(file, c.document);
    EXPECT_EQ(V_OcrSettingManager_LoadFileA(t.settings, file.c_str()), c.status) << c.label;
    if (std::string(c.label) == "out of range") {
      EXPECT_EQ(t.Value("Recognition.Threading.MaximumThreads"), "3");
      EXPECT_EQ(t.Value("Recognition.Words.LowWordConfidence"), "50");
      EXPECT_EQ(t.Value("Recognition.AutoSecondPass"), "True");
    }
    if (std::string(c.label) == "languages") {
      int32_t* enabled = nullptr;
      uint32_t count = 0;
      ASSERT_EQ(V_OcrLanguageManager_GetEnabledLanguages(t.languages, &enabled, &count), 1);
      // Blanks around the codes are ignored and the unknown "xx" and "none" are skipped, which
      // leaves en as 1 and de as 4.
      ASSERT_EQ(count, 2u);
      EXPECT_EQ(enabled[0], 1);
      EXPECT_EQ(enabled[1], 4);
      V_OcrMemory_Free(enabled);
    }
  }
  OcrTestEngine t;
  // A missing file gives the same status as an empty one.
  EXPECT_EQ(V_OcrSettingManager_LoadFileA(t.settings, Path("missing.xml").c_str()), VK_ERR_FILE_READ);
  EXPECT_EQ(V_OcrSettingManager_LoadFileA(t.settings, nullptr), VK_ERR_INVALID_PARAMETER);
  OcrTestEngine stopped(nullptr, false);
  // load.xml still exists from the last case, so the refusal comes from the stopped engine and not
  // from the file.
  EXPECT_EQ(V_OcrSettingManager_LoadFileA(stopped.settings, Path("load.xml").c_str()), VK_ERR_OCR_NOT_STARTED);
}

}  // namespace

}  // namespace unit_OcrSettingsFileTests
