// Eight threads load every page of the kept background deck at once, the
// colours, gradients, patterns and pictures drawn by the real drawers; each
// page equals the same page loaded alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "PptxFilter.h"
#include "PptxTestSupport.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace {

// The script runs once per process, on first use, and later calls get the same path. A failed
// script gives an empty path, which the test checks before going on.
std::string BackgroundDeck() {
  static const std::string path = [] {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string dir = vk_scratch::ProcessDir() + "/concurrent_backgrounds";
    const std::string command = std::string(python ? python : "/usr/bin/python3") + " '" +
                                (scripts ? scripts : "scripts/fixtures") + "/make_pptx_backgrounds.py' '" + dir + "'";
    return std::system(command.c_str()) == 0 ? dir + "/bg_deck.pptx" : std::string();
  }();
  return path;
}

// Each call builds its own load record and pixel rows; between threads only the slot, the info and
// the path are shared.
std::vector<uint8_t> LoadPage(const std::string& path, FilterDataSlot* slot, const FilterFileInfo& info, int32_t page,
                              int* status) {
  PptxLoadCall load(path.c_str(), slot, info, page, 96, false);
  load.record.LoadFromMemory = V_LoadBitmapMemoryA;
  *status = fltLoad(&load.record);
  return load.rows.pixels;
}

// Order matters: fltInfo fills the slot, the serial loads record the expected pixels, the threads
// then compare against them, and the slot is freed only after every thread has joined.
TEST(PptxBackgroundConcurrency, EightThreadsDrawTheKeptDeck) {
  const std::string path = BackgroundDeck();
  ASSERT_FALSE(path.empty());
  FilterDataSlot slot{};
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, VK_INVALID_RHANDLE);
  PptxInfoCall call(path.c_str(), file, &slot, 96, false);
  ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  V_RedirectedClose(file);
  const int32_t pages = call.info.TotalPages;
  ASSERT_GT(pages, 20);
  std::vector<std::vector<uint8_t>> serial;
  for (int32_t page = 1; page <= pages; ++page) {
    int status = 0;
    serial.push_back(LoadPage(path, &slot, call.info, page, &status));
    ASSERT_EQ(status, VK_SUCCESS) << page;
  }
  // The solid page is painted: its middle pixel is 3366CC (stored B, G, R).
  const size_t middle = (static_cast<size_t>(call.info.Height / 2) * call.info.Width + call.info.Width / 2) * 3;
  // Rows are taken as packed at three bytes a pixel: for a page of 1280 by 720 the index is (360 *
  // 1280 + 640) * 3 = 1384320. The two checks read up to middle + 2.
  ASSERT_GT(serial[0].size(), middle + 2);
  EXPECT_EQ(serial[0][middle], 0xCC);
  EXPECT_EQ(serial[0][middle + 2], 0x33);
  // Each thread writes only its own element, so the counters need no lock; they are read after the
  // joins.
  std::vector<int> mismatches(8, 0), failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t i = 0; i < pages; ++i) {
        // Threads start four pages apart and wrap round, so each loads every page once while
        // different pages are being drawn. With 24 pages, thread 7 starts at 28 % 24 + 1 = 5.
        const int32_t p = (i + t * 4) % pages + 1;
        int status = 0;
        if (LoadPage(path, &slot, call.info, p, &status) != serial[static_cast<size_t>(p - 1)]) ++mismatches[t];
        if (status != VK_SUCCESS) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(failures[t], 0) << t;
    EXPECT_EQ(mismatches[t], 0) << t;
  }
  fltFreeData(slot.Block, 0);
}

}  // namespace
