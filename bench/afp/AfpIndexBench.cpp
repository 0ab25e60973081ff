// fltInfo of the last page of a 20,000-page, 200 MB stream (scanAll clear)
// against sha256sum of the file. Goal: at most 2x. Then fltLoad through
// the cached index: page 19,999 must cost what page 2 costs (it reads only
// that page's fields), at most 2x.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {

constexpr int kPages = 20000;
constexpr int kFill = 9960;  // data bytes of each page's No Operation field

// Appends one structured field. The big-endian length counts the 8 introducer bytes after 5A plus
// the data, but not the 5A itself: the 9,960-byte filler gives 9,968, stored as 26 F0. Two length
// bytes limit data to 65,527 bytes.
void Field(std::string& out, uint16_t code, const std::string& data) {
  const size_t length = 8 + data.size();
  const char intro[9] = {'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\xD3',
                         static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0, 0, 0};
  out.append(intro, 9);
  out += data;
}

// A page takes 17 + 24 + 9,969 + 9 = 10,019 bytes, so 20,000 of them after the 17-byte head make
// 200,380,017 bytes.
bool MakeStream(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string head;
  Field(head, 0xA8A8, std::string(8, '\x40'));
  std::fwrite(head.data(), 1, head.size(), f);
  // The explicit 15 is needed because the data holds zero bytes; without it the string would end
  // at the first one and be empty.
  const std::string pgd("\x00\x00\x38\x40\x38\x40\x00\x2F\xD0\x00\x3D\xE0\x00\x00\x00", 15);
  std::string page;
  Field(page, 0xA8AF, std::string(8, '\x40'));
  Field(page, 0xA6AF, pgd);
  Field(page, 0xEEEE, std::string(kFill, '\x40'));
  Field(page, 0xA9AF, "");
  for (int i = 0; i < kPages; ++i) std::fwrite(page.data(), 1, page.size(), f);
  return std::fclose(f) == 0;
}

// Looks at the first byte of a row only, which is enough here as the pages carry nothing to draw.
int RowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  *static_cast<int*>(user) += row[0] == 0xFF ? 1 : 0;
  return 1;
}

// Returns 1 only if the load succeeds and the sink counted 1,056 white rows, so a load that
// delivers too few rows fails too. The bitmap is letter size at 96 dpi: 8.5 x 96 = 816 by 11 x 96
// = 1,056.
int LoadPage(const std::string& path, FilterDataSlot* slot, int32_t page) {
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = sizeof bitmap;
  bitmap.Width = 816;
  bitmap.Height = 1056;
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = 252;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.Bitmap = &bitmap;
  load.Callback = RowSink;
  load.FileInfo = &info;
  load.Slot = slot;
  load.Options = &options;
  int whiteRows = 0;
  load.UserData = &whiteRows;
  const int status = fltLoad(&load);
  return status == 1 && whiteRows == bitmap.Height ? 1 : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/afp_index_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/pages.afp";
  if (!MakeStream(path)) return 1;
  // Shared by the index runs and the page loads: the block left by the last index run serves the
  // loads, so indexing must come first.
  FilterDataSlot slot{};
  int status = 1;
  auto index = [&] {
    // Drops the previous run's block so that each timed run starts with an empty slot instead of a
    // ready index.
    if (slot.Block) fltFreeData(slot.Block, 0);
    slot = FilterDataSlot{};
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = kPages;
    FilterInfoRecord record{};
    record.FileName = path.c_str();
    record.File = V_RedirectedOpenA(path.c_str(), 0, 256);
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    const int s = fltInfo(&record);
    V_RedirectedClose(record.File);
    // Written only on failure, so a later good run cannot hide an earlier bad one.
    if (s != 1 || info.PageNumber != kPages) status = s != 1 ? s : -1;
  };
  auto anchor = [&] {
    if (std::system(("sha256sum " + path + " > /dev/null").c_str()) != 0) status = -2;
  };
  double ours = 1e9, theirs = 1e9;
  vkbench::BestAlternating(5, index, anchor, &ours, &theirs);
  double late = 1e9, early = 1e9;
  vkbench::BestAlternating(
      5, [&] { status = LoadPage(path, &slot, kPages - 1) == 1 ? status : -3; },
      [&] { status = LoadPage(path, &slot, 2) == 1 ? status : -3; }, &late, &early);
  // Cleanup comes before the status check, so a failed run also removes its file and folder.
  if (slot.Block) fltFreeData(slot.Block, 0);
  unlink(path.c_str());
  rmdir(dir);
  if (status != 1) {
    std::printf("a run failed: %d\n", status);
    return 1;
  }
  const double ratio = ours / theirs, loads = late / early;
  std::printf("index %d pages: %.1f ms, sha256sum %.1f ms, ratio %.2f (goal <= 2)\n", kPages, ours * 1000,
              theirs * 1000, ratio);
  std::printf("load page %d %.2f ms, page 2 %.2f ms, ratio %.2f (goal <= 2)\n", kPages - 1, late * 1000,
              early * 1000, loads);
  return ratio <= 2.0 && loads <= 2.0 ? 0 : 1;
}
