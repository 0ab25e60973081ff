// A started engine with one page over a white bitmap, for the page and zone
// tests; everything is released on every path.
#ifndef VKOCR_TESTS_OCRTESTPAGE_H
#define VKOCR_TESTS_OCRTESTPAGE_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OcrTestEngine.h"
#include "VkFixtureCache.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

// A white bitmap of the size at 300 dpi (1 bit: palette black, white).
inline BITMAPHANDLE MakeWhiteBitmap(int32_t width, int32_t height, int32_t bits = 1, int32_t view = 1) {
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  bitmap.XResolution = bitmap.YResolution = 300;
  EXPECT_EQ(V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, width, height, bits, VK_ORDER_BGR,
                           nullptr, view, nullptr, 0),
            1);
  V_FillBitmap(&bitmap, 0xFFFFFF);
  return bitmap;
}

class OcrTestPage {
 public:
  explicit OcrTestPage(int32_t width = 2480, int32_t height = 3508) {
    BITMAPHANDLE bitmap = MakeWhiteBitmap(width, height);
    EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  }
  ~OcrTestPage() { V_OcrPage_Destroy(page); }
  OcrTestPage(const OcrTestPage&) = delete;
  OcrTestPage& operator=(const OcrTestPage&) = delete;

  uint32_t Count() {
    uint32_t count = 0;
    EXPECT_EQ(V_OcrPage_GetZoneCount(page, &count), 1);
    return count;
  }
  OcrZoneRecord Zone(int32_t index) {
    OcrZoneRecord zone;
    zone.uStructSize = sizeof(zone);
    EXPECT_EQ(V_OcrPage_GetZoneAtA(page, index, &zone), 1);
    return zone;
  }

  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
};

// The thread limit of the page's engine for its next recognition.
inline void SetRecognitionThreads(OcrTestPage& page, int32_t threads) {
  ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(page.engine.settings, "Recognition.Threading.MaximumThreads", threads),
            1);
}

inline OcrZoneRecord MakeZone(int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t type = OcrZoneType_Text) {
  OcrZoneRecord zone;
  V_OcrZone_DefaultA(&zone);
  zone.Bounds = {left, top, right, bottom};
  zone.ZoneType = type;
  return zone;
}

// A file name in the test's working folder, removed at the end.
class TempFile {
 public:
  explicit TempFile(const char* name) : path_(std::string("ocrpage_") + name) { remove(path_.c_str()); }
  ~TempFile() { remove(path_.c_str()); }
  const char* c_str() const { return path_.c_str(); }
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadWhole(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
  fclose(f);
  return out;
}

inline void WriteWhole(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Runs a command; the exit code and the output (stdout and stderr).
inline std::string RunCommand(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *code = -1;
    return out;
  }
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe)) out += buffer;
  int status = pclose(pipe);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Files of the folder whose names start with prefix (0 for no folder).
inline int CountFilesWithPrefix(const std::string& folder, const char* prefix) {
  int count = 0;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr)
    if (strncmp(entry->d_name, prefix, strlen(prefix)) == 0) ++count;
  if (dir) closedir(dir);
  return count;
}

// A started engine whose work directory is a fresh folder of its own,
// named after prefix.
class OcrWorkFolderTest : public ::testing::Test {
 protected:
  explicit OcrWorkFolderTest(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    std::string pattern = "/tmp/" + prefix_ + "_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    work_ = pattern;
    ASSERT_EQ(V_OcrEngineManager_CreateEngine(0, &engine_), 1);
    ASSERT_EQ(V_OcrEngine_StartupA(engine_, work_.c_str(), OcrTestEngineDirectory().c_str()), 1);
    ASSERT_EQ(V_OcrEngine_GetDocumentManager(engine_, &manager_), 1);
  }
  void TearDown() override {
    V_OcrEngine_Destroy(engine_);
    ASSERT_EQ(system(("rm -rf " + work_).c_str()), 0);
  }
  // Files of the work directory whose names start with prefix.
  int CountFiles(const char* prefix) { return CountFilesWithPrefix(work_, prefix); }

  std::string work_;
  VKOCRENGINE engine_ = nullptr;
  VKOCRDOCUMENTMANAGER manager_ = nullptr;

 private:
  std::string prefix_;
};

// Draws a page with the test-page tool ("truth.py page OPTIONS --out BASE"),
// writing BASE.png and BASE.json; the tool's output and exit code. A drawing
// depends only on the options, the file name and the tool's sources, so it is
// kept under the temporary folder keyed by their hash (under a lock against
// programs running side by side) and copied to BASE for every later caller,
// in this tree or another.
inline std::string DrawTruthPage(const std::string& options, const std::string& base, int* code) {
  const std::string tool_dir = std::string(VK_OCR_TESTS_DIR) + "/../../../tools/ocrtruth";
  const std::string name = base.substr(base.rfind('/') + 1);
  uint64_t key = vk_fixture_cache::HashBytes(options + "\n" + name);
  key = vk_fixture_cache::HashFile(tool_dir + "/truth.py", key);
  key = vk_fixture_cache::HashScripts(tool_dir + "/ocrtruth", key);
  const std::string cache = vk_fixture_cache::KeyedFolder("vk-ocr-drawn-pages/page", key);
  std::string log;
  *code = 0;
  const bool drawn = vk_fixture_cache::MakeOnce(cache, "drawn", [&](const std::string& dir) {
    log = RunCommand("/usr/bin/python3 " + tool_dir + "/truth.py page " + options + " --out '" + dir + "/" + name + "'",
                     code);
    return *code == 0;
  });
  if (!drawn) {
    if (*code == 0) *code = -1;
    return log + "cannot draw into " + cache;
  }
  const std::string folder = base.substr(0, base.rfind('/') + 1);
  log += RunCommand("cp '" + cache + "/" + name + ".png' '" + cache + "/" + name + ".json' '" + folder + "'", code);
  return log;
}


// A started engine with its document manager and a fresh folder under /tmp,
// for the tests that recognise drawn pages.
class OcrPageSession {
 protected:
  void OpenSession(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    ASSERT_TRUE(mkdtemp(&pattern[0]));
    folder_ = pattern;
    ASSERT_EQ(V_OcrEngine_GetDocumentManager(engine_.engine, &manager_), 1);
  }
  // keepVariable, when set in the environment, keeps the pages for a look.
  void CloseSession(const char* keepVariable = nullptr) {
    if (keepVariable && getenv(keepVariable)) {
      printf("pages kept in %s\n", folder_.c_str());
      return;
    }
    int code = 0;
    RunCommand("rm -rf " + folder_, &code);
  }
  // The bitmap recognised as the one page of a new document (the page takes
  // the bitmap); null when no page could be made of it.
  VKOCRDOCUMENT RecognisedDocument(BITMAPHANDLE* bitmap) {
    VKOCRPAGE page = nullptr;
    EXPECT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page, bitmap, 1, nullptr, nullptr), 1);
    if (!page) return nullptr;
    EXPECT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    VKOCRDOCUMENT document = nullptr;
    EXPECT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
    const int32_t added = document ? V_OcrDocument_AddPage(document, page) : 0;
    if (added != 1) V_OcrPage_Destroy(page);
    EXPECT_EQ(added, 1);
    return document;
  }

  OcrTestEngine engine_;
  VKOCRDOCUMENTMANAGER manager_ = nullptr;
  std::string folder_;
};

// The session for tests that read drawn page images, one page per case of
// the table.
template <class Case>
class OcrPageImageChecks : public ::testing::TestWithParam<Case>, protected OcrPageSession {
 protected:
  void SetUp() override { OpenSession("ocrpages"); }
  void TearDown() override { CloseSession(); }
  // The page image read at dpi through the page API, saved to each (path,
  // output format) given.
  void ReadAndSave(const std::string& png, int32_t dpi, const std::vector<std::pair<std::string, int32_t>>& outputs) {
    BITMAPHANDLE bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    ASSERT_EQ(V_LoadBitmapA(png.c_str(), &bitmap, sizeof(bitmap), 0, VK_ORDER_BGR, nullptr, nullptr), 1);
    bitmap.XResolution = bitmap.YResolution = dpi;
    VKOCRDOCUMENT document = RecognisedDocument(&bitmap);
    ASSERT_NE(document, nullptr);
    for (const auto& [path, format] : outputs)
      EXPECT_EQ(V_OcrDocument_SaveA(document, path.c_str(), format, nullptr, nullptr), 1) << path;
    V_OcrDocument_Destroy(document);
  }
  // The same, saved as text to txt.
  void ReadAsText(const std::string& png, int32_t dpi, const std::string& txt) { ReadAndSave(png, dpi, {{txt, 5}}); }
  // One page of a fixture script of ours (LibreOffice draws it) made in the
  // folder at dpi; its path stem (folder/page), the image being
  // stem-<dpi>.png.
  std::string MakeFixturePage(const std::string& script, const std::string& page, int32_t dpi) {
    const std::string path = std::string(getenv("VK_TEST_SOURCE_DIR")) + "/../../../scripts/fixtures/" + script;
    int code = 0;
    const std::string log =
        RunCommand("/usr/bin/python3 " + path + " " + folder_ + " " + std::to_string(dpi) + " --page " + page, &code);
    EXPECT_EQ(code, 0) << log;
    return folder_ + "/" + page;
  }
};

#endif
