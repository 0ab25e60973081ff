// fltLoad of page 1,999 of a 2,000-page PTK file against sha256sum of the
// file, side by side. Goal: at most 3x. The plug-in has no cache: each call
// counts the pages and locates the page from the start, seeking over data.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"

extern "C" {
// Writes a PTK file of 2,000 identical pages and times fltLoad of one page near its end against
// sha256sum of the whole file. MakeStream assembles the pages from length-prefixed records made by
// Record. LoadPage fills the load record and accepts the result only if the row callback ran the
// expected number of times. A failure on either side stays in `status` until the check after the
// timing.
int fltLoad(FilterLoadRecord* record);
}

namespace {

constexpr int kPages = 2000;
constexpr int kText = 30000;  // PTX bytes of each page

// The first two bytes are the length, high byte first, and count the 8-byte intro too: the 18
// bytes of `grid` give 26, stored as 00 1A. With 16 bits for it, `data` may hold at most 65,527
// bytes.
void Record(std::string& out, uint16_t type, const std::string& data) {
  const size_t length = 8 + data.size();
  const char intro[8] = {static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\xD3',
                         static_cast<char>(type >> 8),   static_cast<char>(type & 0xFF),  0, 0, 0};
  out.append(intro, 8);
  out += data;
}

bool MakeStream(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string head;
  Record(head, 0xA8A8, std::string(10, '\x40'));
  std::fwrite(head.data(), 1, head.size(), f);
  // 8.5 x 11 inches at 1440 units per inch.
  const std::string geometry("\x00\x00\x38\x40\x38\x40\x00\x2F\xD0\x00\x3D\xE0\x00\x00\x00", 15);
  // The explicit length keeps the zero bytes; without it the string would end at the first one,
  // here at once.
  const std::string grid("\x00\x12\x04\x24\x05\x01\x0C\x02\x84\x00\x04\xF5\x01\xF4\x09\x04\x00\x50", 18);
  std::string text;
  // Each pass adds 4 + 2 + 4 + 40 = 50 bytes, so the loop stops at 29,950 bytes after 599 lines.
  // The 60 in the condition leaves room for a whole line below `kText`.
  for (int line = 0; text.size() + 60 < kText; ++line) {
    // Baselines run from 1440 to 1440 + 59 x 200 = 13,240, inside the page height of 15,840, and
    // then start again at the top. Later lines thus lie over earlier ones.
    const int baseline = 1440 + (line % 60) * 200;
    text += std::string("\x2B\xD3\x04\xD3", 4) + static_cast<char>(baseline >> 8) + static_cast<char>(baseline);
    text += std::string("\x04\xC7\x05\xA0", 4);
    text += std::string(40, '\xC1');
  }
  std::string page;
  Record(page, 0xA8AF, std::string(8, '\x40'));
  Record(page, 0xA6AF, geometry);
  Record(page, 0xB19B, geometry);
  Record(page, 0xAB8A, grid);
  Record(page, 0xEE9B, text);
  Record(page, 0xA9AF, std::string(8, '\x40'));
  // A page takes 30,062 bytes with its six records, so the file comes to about 60 MB.
  for (int i = 0; i < kPages; ++i) std::fwrite(page.data(), 1, page.size(), f);
  std::string tail;
  Record(tail, 0xA9A8, std::string(8, '\x40'));
  std::fwrite(tail.data(), 1, tail.size(), f);
  return std::fclose(f) == 0;
}

int RowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void* user) {
  ++*static_cast<int*>(user);
  return 1;
}

int LoadPage(const std::string& path, int32_t page) {
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = sizeof bitmap;
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.Bitmap = &bitmap;
  load.Callback = RowSink;
  load.FileInfo = &info;
  load.Options = &options;
  load.Resolution = 96;
  int rows = 0;
  load.UserData = &rows;
  const int status = fltLoad(&load);
  // A page 11 inches high at 96 dpi has 1056 rows. A call that reports success but delivers
  // another number of rows counts as failed.
  return status == 1 && rows == 1056 ? 1 : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/ptk_load_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/pages.ptk";
  if (!MakeStream(path)) return 1;
  int status = 1;
  // Success keeps the old value instead of writing 1, so a good run cannot hide an earlier
  // failure.
  auto load = [&] { status = LoadPage(path, kPages - 1) == 1 ? status : -3; };
  auto anchor = [&] {
    if (std::system(("sha256sum " + path + " > /dev/null").c_str()) != 0) status = -2;
  };
  double ours = 1e9, theirs = 1e9;
  vkbench::BestAlternating(5, load, anchor, &ours, &theirs);
  unlink(path.c_str());
  rmdir(dir);
  if (status != 1) {
    std::printf("a run failed: %d\n", status);
    return 1;
  }
  const double ratio = ours / theirs;
  std::printf("load page %d of %d: %.1f ms, sha256sum %.1f ms, ratio %.2f (goal <= 3)\n", kPages - 1, kPages,
              ours * 1000, theirs * 1000, ratio);
  return ratio <= 3.0 ? 0 : 1;
}
