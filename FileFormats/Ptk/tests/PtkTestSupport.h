// PTK streams written by the record rules, and the host's records for one
// fltInfo or fltLoad call.
#ifndef VK_PTK_TEST_SUPPORT_H
#define VK_PTK_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "PtkDocument.h"
#include "vkfil.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
}

namespace ptktest {

// Record type codes (the class byte X'D3' is written by Record).
enum : uint16_t {
  kBdt = 0xA8A8, kEdt = 0xA9A8, kBpg = 0xA8AF, kEpg = 0xA9AF, kBim = 0xA8FB, kPgd = 0xA6AF,
  kPtd = 0xB19B, kMcf = 0xAB8A, kIpo = 0xAFD8, kPtx = 0xEE9B
};

std::string Record(uint16_t type, const std::string& data = "", int extension = 0);
std::string Ebcdic(const std::string& ascii);  // letters, digits, blank, '.', '/'
// PGD / PTD data: unit base 0 (10 inches), units, extents (24-bit).
std::string Geometry(int32_t xUnits, int32_t yUnits, int32_t width, int32_t height);
// An MCF repeating group with a local id and a GRID of fgid and width.
std::string GridGroup(uint8_t localId, uint16_t fgid, uint16_t width, uint16_t codePage = 500);
std::string IpoData(const std::string& name);

struct PageSpec {
  int32_t width = 12240;   // 8.5 inches at 1440 units per inch
  int32_t height = 15840;  // 11 inches
  std::string overlay;
  std::string text;  // PTX data; empty with ptx = false gives no PTX
  bool ptx = true;
};
std::string Document(const std::vector<PageSpec>& pages, bool edt = true);

std::string TempDir();
std::string WriteFile(const std::string& name, const std::string& bytes);

// Host's load function for overlays: a 1-bit bitmap of the size and
// resolution set here, black in its top-left quarter; records the paths.
struct OverlayHost {
  int32_t width = 600;
  int32_t height = 600;
  int32_t dpi = 300;
  int answer = 1;
  std::vector<std::string> paths;
};
OverlayHost& Overlays();
int LoadOverlayFile(const char* path, BITMAPHANDLE* bitmap, uint32_t size, int32_t bpp, int32_t order,
                    int32_t flags, FilterLoadOptions* options);
int OverlayInfo(const char* path, FilterFileInfo* info, uint32_t size, uint32_t flags, FilterLoadOptions* options);

struct InfoCall {
  explicit InfoCall(const std::string& path, int32_t page = 1);
  ~InfoCall();
  int Run();
  std::string path;
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord record{};
  int64_t file;
};

struct LoadCall {
  explicit LoadCall(const std::string& path, int32_t page = 1);
  ~LoadCall();
  int Run();
  std::string path;
  BITMAPHANDLE bitmap{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterLoadRecord record{};
  std::vector<uint32_t> flags;
  std::vector<std::vector<uint8_t>> rows;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int stopAtRow = -1;
};

// 1 when the pixel (x, y) of a 1-bit row is black (index 0 black).
bool Black(const std::vector<uint8_t>& row, int32_t x);

}  // namespace ptktest

#endif
