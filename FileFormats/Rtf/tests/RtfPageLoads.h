// Pages of an in-memory RTF loaded through fltLoad for the rendering
// tests: the rows with their flags, one page call, a page drawn through the
// host's engine, a page written as a PPM file for the judges, and the same
// pages loaded on eight threads from one cached parse against one by one.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RtfTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkdrw {
class Engine;
}

namespace rtf_test {

struct Rows {
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint32_t> flags;
  int32_t width = 0, height = 0;
  int bytesPerPixel = 3;
  // Dark pixels (all channels below 128) in [x0, x1) x [y0, y1).
  int Dark(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1 && y < static_cast<int>(rows.size()); ++y)
      for (int x = x0; x < x1 && x < width; ++x) {
        const uint8_t* p = &rows[static_cast<size_t>(y)][static_cast<size_t>(x * bytesPerPixel)];
        n += p[0] < 128 && p[1] < 128 && p[2] < 128;
      }
    return n;
  }
};

inline int Collect(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t y, int32_t count, void* user) {
  auto* rows = static_cast<Rows*>(user);
  rows->width = bitmap->Width;
  rows->height = bitmap->Height;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(y, static_cast<int32_t>(rows->rows.size()));
  rows->rows.emplace_back(row, row + bitmap->BytesPerLine);
  rows->flags.push_back(flags);
  return 1;
}

struct LoadCall {
  FilterFileInfo info{};
  FilterLoadRecord load{};
  Rows rows;
  LoadCall(const MemoryFile& file, int32_t page, int32_t dpi, FilterDataSlot* slot = nullptr) {
    info.uStructSize = VK_FILEINFO_SIZE;
    info.PageNumber = page;
    info.XResolution = info.YResolution = dpi;
    load.FileName = file.name();
    load.FileInfo = &info;
    load.Callback = Collect;
    load.UserData = &rows;
    load.Slot = slot;
    // Pictures decode through the host's in-memory loader.
    load.LoadFromMemory = V_LoadBitmapMemoryA;
  }
  int Run() { return fltLoad(&load); }
};

inline int NoRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// Page `page` of the RTF bytes drawn at `dpi` through the host's engine (no
// rows come back); fltLoad's status.
inline int LoadOnEngine(const std::string& rtf, int32_t page, int32_t dpi, vkdrw::Engine* engine) {
  MemoryFile file(rtf);
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = page;
  info.XResolution = info.YResolution = dpi;
  FilterLoadRecord load{};
  load.FileName = file.name();
  load.FileInfo = &info;
  load.Resolution = dpi;
  load.Callback = NoRows;
  load.Engine = engine;
  return fltLoad(&load);
}

// Page `page` of the RTF file at `path`, drawn at `dpi`, written to `out`
// as a binary PPM (rows come blue, green, red).
inline bool RenderPpm(const std::string& path, int32_t page, const std::string& out, int32_t dpi) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  MemoryFile file(bytes.str());
  LoadCall call(file, page, dpi);
  call.load.Resolution = dpi;
  if (call.Run() != VK_SUCCESS || call.rows.rows.empty()) return false;
  std::ofstream ppm(out, std::ios::binary);
  ppm << "P6\n" << call.rows.width << " " << call.rows.height << "\n255\n";
  for (const std::vector<uint8_t>& row : call.rows.rows)
    for (int32_t x = 0; x < call.rows.width; ++x) {
      const char rgb[3] = {static_cast<char>(row[x * 3 + 2]), static_cast<char>(row[x * 3 + 1]),
                           static_cast<char>(row[x * 3])};
      ppm.write(rgb, 3);
    }
  return static_cast<bool>(ppm);
}

// Pages loaded on eight threads from one cached parse equal the same pages
// loaded one after another.
inline void LoadPagesTogether(const std::string& rtf) {
  MemoryFile file(rtf);
  FilterDataSlot slot{};
  {
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    FilterInfoRecord record{};
    const VKRHANDLE handle = file.Open();
    record.FileName = file.name();
    record.File = handle;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.Resolution = 48;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    ASSERT_EQ(fltInfo(&record), VK_SUCCESS);
    V_RedirectedClose(handle);
    ASSERT_GE(info.TotalPages, 4);
  }
  ASSERT_NE(slot.Block, nullptr);
  constexpr int kPages = 4;
  std::vector<std::vector<std::vector<uint8_t>>> alone(kPages);
  for (int p = 0; p < kPages; ++p) {
    LoadCall call(file, p + 1, 48, &slot);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    alone[p] = call.rows.rows;
  }
  std::atomic<int> differences{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const int p = t % kPages;
      LoadCall call(file, p + 1, 48, &slot);
      if (call.Run() != VK_SUCCESS || call.rows.rows != alone[p]) ++differences;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differences.load(), 0);
  fltFreeData(slot.Block, 0);
}

}  // namespace rtf_test
