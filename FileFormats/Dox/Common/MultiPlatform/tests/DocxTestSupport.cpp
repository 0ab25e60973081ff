#include "DocxTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <thread>

#include "VkFixtureCache.h"
#include "vkkrn.h"

namespace docx_test_support_detail {

int KeepRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row, int32_t count,
             void* user) {
  auto* call = static_cast<DocxLoadCall*>(user);
  const size_t bytes = static_cast<size_t>(bitmap->BytesPerLine) * count;
  call->rows.emplace_back(rows, rows + bytes);
  call->flags.push_back(flags);
  if (call->stopAfter >= 0 && row >= call->stopAfter) return call->answer;
  return call->stopAfter >= 0 ? 1 : call->answer;
}

}  // namespace docx_test_support_detail

std::string DocxTest_Python() {
  const char* python = std::getenv("VK_PYTHON");
  return python && *python ? python : "/usr/bin/python3";
}

std::string DocxTest_Run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

namespace docx_test_support_detail {

std::string RunFixtureScript(const std::string& dir, const char* flag) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  return DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                      "/make_docx_package_fixtures.py " + dir + " " + flag + " 2>&1");
}

std::string g_fixtureDir;

void RemoveFixtureDir() {
  if (!g_fixtureDir.empty()) DocxTest_Run("rm -rf '" + g_fixtureDir + "'");
}

}  // namespace docx_test_support_detail

const std::string& DocxTest_FixtureDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    dir = ::testing::TempDir() + "/docx_fixtures_" + std::to_string(getpid());
    docx_test_support_detail::g_fixtureDir = dir;
    std::atexit(docx_test_support_detail::RemoveFixtureDir);
    const std::string output = docx_test_support_detail::RunFixtureScript(dir, "--no-libreoffice");
    if (access((dir + "/pydocx.docx").c_str(), F_OK) != 0) ADD_FAILURE() << "fixture script failed: " << output;
  });
  return dir;
}

std::string DocxTest_Fixture(const std::string& name) {
  // LibreOffice's export is made only for the tests that ask for it.
  static std::once_flag libreOffice;
  if (name == "lo_export.docx")
    std::call_once(libreOffice, [] {
      const std::string output =
          docx_test_support_detail::RunFixtureScript(DocxTest_FixtureDir(), "--libreoffice-only");
      if (access((DocxTest_FixtureDir() + "/lo_export.docx").c_str(), F_OK) != 0)
        ADD_FAILURE() << "LibreOffice export failed: " << output;
    });
  return DocxTest_FixtureDir() + "/" + name;
}

std::string DocxTest_DecryptFixture(const std::string& name) {
  const char* dir = std::getenv("VK_DECRYPT_FIXTURES");
  return std::string(dir ? dir : ".") + "/" + name;
}

void DocxTest_WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> DocxTest_TempFiles() {
  std::vector<std::string> names;
  char folder[512] = {0};
  V_GetTempDirectoryA(folder, sizeof folder);
  if (DIR* dir = opendir(folder)) {
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

DocxInfoCall::DocxInfoCall(const std::string& path) : fileName(path) {
  handle = V_RedirectedOpenA(fileName.c_str(), 0, 256);
  info.uStructSize = sizeof info;
  options.uStructSize = sizeof options;
  options.PageNumber = 1;
  record.FileName = fileName.c_str();
  record.File = handle;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.uStructSize = sizeof record.Settings;
  record.Settings.XResolution = record.Settings.YResolution = 150;
  record.BitsPerPixel = 24;
  slot.KindValue = 77;
}

DocxInfoCall::~DocxInfoCall() {
  if (Opened()) V_RedirectedClose(handle);
}

DocxLoadCall::DocxLoadCall(const std::string& path, FilterDataSlot* slot) : fileName(path) {
  info.uStructSize = sizeof info;
  record.FileName = fileName.c_str();
  record.Callback = docx_test_support_detail::KeepRows;
  record.UserData = this;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Settings.uStructSize = sizeof record.Settings;
  record.Settings.XResolution = record.Settings.YResolution = 150;
}

DocxTestTempFolder::DocxTestTempFolder() {
  DocxTest_FixtureDir();  // made before the folder changes
  const char* old = std::getenv("TMPDIR");
  hadPrevious_ = old != nullptr;
  if (old) previous_ = old;
  std::string pattern = ::testing::TempDir() + "/docx_tmp_XXXXXX";
  if (mkdtemp(&pattern[0])) folder_ = pattern;
  setenv("TMPDIR", folder_.c_str(), 1);
}

DocxTestTempFolder::~DocxTestTempFolder() {
  if (hadPrevious_)
    setenv("TMPDIR", previous_.c_str(), 1);
  else
    unsetenv("TMPDIR");
  if (!folder_.empty()) DocxTest_Run("rm -rf '" + folder_ + "'");
}

namespace docx_test_support_detail {
std::string g_bodyFixtureDir;
void RemoveBodyFixtures() {
  if (!g_bodyFixtureDir.empty()) DocxTest_Run("rm -rf '" + g_bodyFixtureDir + "'");
}
}  // namespace docx_test_support_detail

const std::string& DocxTest_BodyFixtureDir() {
  static const std::string& dir = [] () -> const std::string& {
    using namespace docx_test_support_detail;
    char pattern[] = "/tmp/docx_body_fixtures_XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
      g_bodyFixtureDir = made;
      std::atexit(RemoveBodyFixtures);
      const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
      DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                   "/make_docx_body_fixtures.py " + g_bodyFixtureDir + " >/dev/null 2>&1");
    }
    return g_bodyFixtureDir;
  }();
  return dir;
}

std::string DocxTest_MakeScriptFixtures(const std::string& folder, const std::string& script) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const std::string from = scripts ? scripts : "scripts/fixtures";
  // Made once for every test program and both build trees (the folder is
  // shared under the temporary folder, keyed by the scripts); the lock keeps
  // programs run side by side from making or reading a half-made folder.
  const std::string dir = vk_fixture_cache::KeyedFolder(folder, vk_fixture_cache::HashScripts(from));
  vk_fixture_cache::MakeOnceByCommand(dir, "made", DocxTest_Python() + " '" + from + "/" + script + "' '" + dir +
                                                       "' >'" + dir + "/.make.log'");
  return dir;
}

void DocxTest_OnThreads(int count, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back([&work, i] { work(i); });
  for (std::thread& thread : threads) thread.join();
}

namespace docx_test_support_detail {

// The header of a binary PNM of maxval 255 with the given magic, as pdftoppm
// writes it; false when the file is not one.
bool ReadPnmHeader(std::ifstream& in, const char* magic, int32_t* width, int32_t* height) {
  std::string found;
  int maxval = 0;
  in >> found >> *width >> *height >> maxval;
  in.get();
  return found == magic && maxval == 255 && *width > 0 && *height > 0;
}

}  // namespace docx_test_support_detail

DocxTestRgbPage DocxTest_ReadPpm(const std::string& path) {
  DocxTestRgbPage page;
  std::ifstream in(path, std::ios::binary);
  if (!docx_test_support_detail::ReadPnmHeader(in, "P6", &page.width, &page.height)) return DocxTestRgbPage{};
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

DocxTestRgbPage DocxTest_RgbOf(const BITMAPHANDLE& bitmap) {
  DocxTestRgbPage page;
  page.width = bitmap.Width;
  page.height = bitmap.Height;
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  std::vector<uint8_t> row(bitmap.BytesPerLine);
  const int32_t step = bitmap.BitsPerPixel / 8;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint8_t* p = row.data() + static_cast<size_t>(x) * step;
      uint8_t* q = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
      q[0] = p[2], q[1] = p[1], q[2] = p[0];
    }
  }
  return page;
}

DocxTestGreyPage DocxTest_ReadPgm(const std::string& path) {
  DocxTestGreyPage page;
  std::ifstream in(path, std::ios::binary);
  if (!docx_test_support_detail::ReadPnmHeader(in, "P5", &page.width, &page.height)) return DocxTestGreyPage{};
  std::vector<unsigned char> bytes(static_cast<size_t>(page.width) * page.height);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  page.pixels.assign(bytes.begin(), bytes.end());
  return page;
}

DocxTestGreyPage DocxTest_GreyOf(const BITMAPHANDLE& bitmap) {
  DocxTestGreyPage page;
  page.width = bitmap.Width;
  page.height = bitmap.Height;
  page.pixels.reserve(static_cast<size_t>(page.width) * page.height);
  std::vector<uint8_t> row(bitmap.BytesPerLine);
  const int32_t step = bitmap.BitsPerPixel / 8;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint8_t* p = row.data() + static_cast<size_t>(x) * step;
      page.pixels.push_back(0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]);
    }
  }
  return page;
}

namespace docx_test_support_detail {

double WordAttributeOf(const std::string& line, const char* name) {
  const size_t at = line.find(std::string(name) + "=\"");
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + std::strlen(name) + 2);
}

}  // namespace docx_test_support_detail

// The words of one page of a PDF (pdftotext -bbox-layout).
std::vector<DocxTestWord> DocxTest_PdfPageWords(const std::string& pdf, int32_t page, const std::string& out) {
  DocxTest_Run("pdftotext -bbox-layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf + " " +
               out);
  std::vector<DocxTestWord> words;
  std::ifstream in(out);
  const double scale = 150.0 / 72.0;
  bool lineOpened = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("<line") != std::string::npos) lineOpened = true;
    const size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    const size_t start = line.find('>', open) + 1, end = line.find("</word>", start);
    if (end == std::string::npos) continue;
    std::string text = line.substr(start, end - start);
    for (const auto& entity : {std::make_pair("&amp;", "&"), std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">"),
                               std::make_pair("&quot;", "\""), std::make_pair("&apos;", "'")})
      for (size_t at; (at = text.find(entity.first)) != std::string::npos;)
        text.replace(at, std::strlen(entity.first), entity.second);
    words.push_back({text, docx_test_support_detail::WordAttributeOf(line, "xMin") * scale, docx_test_support_detail::WordAttributeOf(line, "yMin") * scale, true, lineOpened});
    lineOpened = false;
  }
  return words;
}

// The words our render draws, from the recording engine's text calls.
std::vector<DocxTestWord> DocxTest_DrawnWords(const std::vector<std::string>& calls) {
  std::vector<DocxTestWord> words;
  for (const std::string& call : calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    const size_t end = call.rfind("' at ");
    if (end == std::string::npos || end < 6) continue;
    double x = 0, y = 0;
    if (std::sscanf(call.c_str() + end + 5, "%lf,%lf", &x, &y) != 2) continue;
    std::istringstream text(call.substr(6, end - 6));
    bool first = call[6] != ' ';
    for (std::string word; text >> word; first = false)
      words.push_back({word, x, y, first, words.empty() || std::fabs(words.back().y - y) > 1});
  }
  return words;
}

double DocxTest_WordsF1(const std::vector<DocxTestWord>& ours, const std::vector<DocxTestWord>& theirs) {
  std::map<std::string, int> count;
  for (const DocxTestWord& w : theirs) ++count[w.text];
  int common = 0;
  for (const DocxTestWord& w : ours)
    if (count[w.text]-- > 0) ++common;
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1 : 0;
  const double precision = static_cast<double>(common) / ours.size(), recall = static_cast<double>(common) / theirs.size();
  return common ? 2 * precision * recall / (precision + recall) : 0;
}

