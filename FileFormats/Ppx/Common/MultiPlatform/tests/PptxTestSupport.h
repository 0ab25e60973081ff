// What the presentation tests share: the script-made fixtures with the
// independent tools' facts about them, host records for direct calls, and
// the files left in the kernel's temporary folder.
#ifndef VK_PPX_TESTS_PPTXTESTSUPPORT_H
#define VK_PPX_TESTS_PPTXTESTSUPPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vkbitmap.h"
#include "vkfil.h"

// The independent tools' facts of one fixture (expect.tsv).
struct PptxFixtureFacts {
  int32_t pdfPages = -1;  // LibreOffice's PDF, -1 without one
  double pdfWidthPt = 0, pdfHeightPt = 0;
  int32_t slideIds = 0;   // p:sldId entries
  int64_t cx = 0, cy = 0;
  std::string title, creator, created;
};

// The folder of make_pptx_fixtures.py's files, made once per program.
const std::string& PptxTest_FixtureDir();
// A folder that COMMAND (given the folder) fills, decks and LibreOffice's
// pages of them: made once for every program and both build trees under the
// fixture cache's lock, as the fixture folder is; "" when the making fails.
std::string PptxTest_MadeFolder(const std::string& name, const std::function<std::string(const std::string&)>& command);
std::string PptxTest_Fixture(const std::string& name);
const std::map<std::string, PptxFixtureFacts>& PptxTest_Facts();
// The shared decryption fixtures (agile.pptx, standard.pptx, plain.pptx).
std::string PptxTest_DecryptFixture(const std::string& name);
constexpr const char* kPptxTestPassword = "Secret-42";

// Regular files in the kernel's temporary folder.
std::vector<std::string> PptxTest_TempFiles();

RenderSettings PptxTest_Settings(int32_t dpi);

// A shell command's output with standard error; *status is its exit code
// (-1 when it could not run or ended by a signal).
std::string PptxTest_Shell(const std::string& command, int* status);
// An environment variable, or the fallback when it is unset or empty.
std::string PptxTest_Env(const char* name, const char* fallback);

// An info call's records, owned together.
struct PptxInfoCall {
  FilterInfoRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterSlideOptions slides{};
  PasswordSource password{};
  PptxInfoCall(const char* fileName, int64_t handle, FilterDataSlot* slot, int32_t dpi, bool hidden,
               const char* password = nullptr);
};

// Rows a load call delivered.
struct PptxRows {
  std::vector<uint32_t> flags;
  std::vector<uint8_t> pixels;  // rows one after another
  int32_t rowBytes = 0;
};

struct PptxLoadCall {
  FilterLoadRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterSlideOptions slides{};
  PasswordSource password{};
  BITMAPHANDLE templ{};
  PptxRows rows;
  PptxLoadCall(const char* fileName, FilterDataSlot* slot, const FilterFileInfo& described, int32_t page,
               int32_t dpi, bool hidden, const char* password = nullptr);
};

#endif
