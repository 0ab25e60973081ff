// Every status the OCR library can answer has a text of its own: the codes
// named in the library's sources are read from them and looked up in the
// status header, so a code added later without a text fails here.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "vkocr.h"
#include "vkstatus.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, int> StatusValues() {
  std::map<std::string, int> values;
  const std::string header = ReadFile(std::string(VK_OCR_TESTS_DIR) + "/../../../Platform/include/vkstatus.h");
  const std::regex entry(R"((VK_\w+)\s*=\s*(-?\d+))");
  for (std::sregex_iterator it(header.begin(), header.end(), entry), end; it != end; ++it)
    values[(*it)[1]] = std::stoi((*it)[2]);
  return values;
}

std::set<std::string> StatusNamesInLibrary() {
  std::set<std::string> names;
  const std::string folder = std::string(VK_OCR_TESTS_DIR) + "/..";
  const std::regex name(R"(VK_ERR_\w+)");
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string file = e->d_name;
    if (file.size() < 4 || (file.compare(file.size() - 4, 4, ".cpp") != 0 && file.compare(file.size() - 2, 2, ".h") != 0))
      continue;
    const std::string text = ReadFile(folder + "/" + file);
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) names.insert(it->str());
  }
  closedir(dir);
  return names;
}

TEST(OcrStatusText, EveryStatusTheLibraryNamesHasItsOwnText) {
  const std::map<std::string, int> values = StatusValues();
  const std::set<std::string> names = StatusNamesInLibrary();
  ASSERT_GT(names.size(), 20u);
  for (const std::string& n : names) {
    auto found = values.find(n);
    ASSERT_NE(found, values.end()) << n << " is not in vkstatus.h";
    const std::string text = V_StatusText(found->second);
    EXPECT_NE(text, "failure") << n << " (" << found->second << ")";
    EXPECT_NE(text, "success") << n << " (" << found->second << ")";
  }
}

// The codes the library passes on from the engine, the writer and the
// start-up rules, named where a user meets them.
TEST(OcrStatusText, StartUpAndRecognitionCodesSayWhatIsMissing) {
  const struct {
    int status;
    const char* words;
  } cases[] = {
      {VK_ERR_OCR_NOT_STARTED, "not started"},
      {VK_ERR_OCR_NO_LANGUAGE_DATA, "language data"},
      {VK_ERR_OCR_NO_ENGINE_DIR, "engine directory"},
      {VK_ERR_OCR_INSTANCE, "recognition engine"},
      {VK_ERR_OCR_LANGUAGE, "language"},
      {VK_ERR_OCR_CJK_MIX, "Chinese"},
      {VK_ERR_NO_SPELL_CHECKER, "spell-checker"},
      {VK_ERR_NO_ICR_CODEC, "ICR"},
      {VK_ERR_NO_OUTPUT, "output"},
      {VK_ERR_EMPTY_BITMAP, "empty bitmap"},
      {VK_ERR_ZONE_OUTSIDE_PAGE, "outside the page"},
      {VK_ERR_ATTRIBUTE_ABSENT, "attribute"},
      {VK_ERR_IMAGE_FORMAT_825, "image format"},
  };
  for (const auto& c : cases)
    EXPECT_NE(std::string(V_StatusText(c.status)).find(c.words), std::string::npos) << c.status;
}

}  // namespace
