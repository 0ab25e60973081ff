// Fixtures of the AFP plug-in's tests: the streams our writer makes with
// their model, and the host's records for one fltInfo or fltLoad call.
#ifndef VK_AFP_TEST_SUPPORT_H
#define VK_AFP_TEST_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AfpDocument.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
int fltSave(...);
}

struct AfpModel {
  int status = 0;
  int pages = 0;
  int width = 0;
  int height = 0;
  int format = 0;
  std::vector<int64_t> starts;
  std::vector<std::pair<std::string, int64_t>> resources;
  std::vector<std::pair<std::string, int64_t>> mediumMaps;
};

const std::string& AfpTest_FixtureDir();
// This process's own folder for streams the tests write: the fixture
// folders are shared by both build trees.
const std::string& AfpTest_ScratchDir();
std::string AfpTest_Fixture(const std::string& name);  // <dir>/<name>.afp
const AfpModel& AfpTest_Model(const std::string& name);
std::string AfpTest_Bytes(const std::string& path);
void AfpTest_Write(const std::string& path, const std::string& bytes);

// Appends one X'5A' structured field; names are EBCDIC, blank-padded.
void AfpTest_Field(std::string& out, uint16_t code, const std::string& data = "");
std::string AfpTest_Name(const std::string& ascii);

// One fltInfo call over a file opened for it.
struct AfpInfoCall {
  explicit AfpInfoCall(const std::string& path, int32_t page = 1, int32_t dpi = 0);
  ~AfpInfoCall();
  AfpInfoCall(const AfpInfoCall&) = delete;
  AfpInfoCall& operator=(const AfpInfoCall&) = delete;
  int Run();

  std::string path;
  FilterDataSlot slot{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord record{};
  VKRHANDLE file;
};

// One fltLoad call that keeps the rows' flags and numbers.
struct AfpLoadCall {
  explicit AfpLoadCall(const std::string& path, int32_t page, int32_t width, int32_t height, int32_t dpi = 0);
  int Run();

  std::string path;
  BITMAPHANDLE bitmap{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterLoadRecord record{};
  FilterDataSlot* slot = nullptr;
  std::vector<uint32_t> flags;
  std::vector<int32_t> rows;
  int stopAtRow = -1;
  bool white = true;
  std::vector<uint8_t> pixels;  // the rows sent, 3 bytes a pixel

  // The pixel at (x, y) as sent, 0xRRGGBB-ordered bytes of the row.
  const uint8_t* Pixel(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * bitmap.Width + x) * 3; }
};

// The document of the last walk, as the walk observer saw it.
struct AfpWalkSnapshot {
  AfpDrawLog log{};
  char includedName[16]{};
  int32_t imageDocument = 0;
  int32_t validStream = 0;
  int32_t nesting = 0;
  int calls = 0;
  // Text and graphics state at the end of the walk.
  std::string segments;
  int32_t graphicsUnitBase = 0;
  int32_t inlinePosition = 0, baselinePosition = 0;
  uint32_t textColour = 0;
  int codedFonts = 0, fontNames = 0, dataResources = 0;
};
AfpWalkSnapshot& AfpTest_LastWalk();
void AfpTest_WatchWalks();

#endif
