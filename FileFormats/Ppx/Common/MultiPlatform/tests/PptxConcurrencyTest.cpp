// Eight threads load every page of one kept presentation at 96 and 150 dpi
// at once, and of two presentations whose parts are read side by side; each
// page equals the same page loaded alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PptxFilter.h"
#include "PptxTestSupport.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Loads pages through the filter's entry points from threads that share a slot, and compares the
// pixels with a serial run. A presentation is first described by fltInfo, which fills the slot,
// the page size and the page count. LoadPage then loads one page from that slot, using its own
// copy of the description. Threads write only to result entries of their own, and the comparing is
// done after they join. The slot's block is released last, once no load can still be using it.
std::vector<uint8_t> LoadPage(const std::string& path, FilterDataSlot* slot, const FilterFileInfo& info, int32_t page,
                              int32_t dpi, int* status) {
  FilterFileInfo described = info;
  // The description was made at 96 dpi, so other resolutions scale from it: a width of 960 at 150
  // dpi becomes 960 * 150 / 96 = 1500.
  described.Width = info.Width * dpi / 96;
  described.Height = info.Height * dpi / 96;
  PptxLoadCall load(path.c_str(), slot, described, page, dpi, false);
  *status = fltLoad(&load.record);
  return load.rows.pixels;
}

TEST(PptxConcurrency, EightThreadsShareOneKeptPresentation) {
  const std::string path = PptxTest_Fixture("pk_targets.pptx");
  FilterDataSlot slot{};
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, VK_INVALID_RHANDLE);
  PptxInfoCall call(path.c_str(), file, &slot, 96, false);
  ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  V_RedirectedClose(file);
  const int32_t pages = call.info.TotalPages;
  ASSERT_EQ(pages, 4);
  std::vector<std::vector<uint8_t>> serial;
  for (int32_t dpi : {96, 150}) {
    for (int32_t page = 1; page <= pages; ++page) {
      int status = 0;
      serial.push_back(LoadPage(path, &slot, call.info, page, dpi, &status));
      ASSERT_EQ(status, VK_SUCCESS);
    }
  }
  std::vector<std::vector<std::vector<uint8_t>>> results(8);
  // Both vectors get their full length before a thread starts, so each thread touches only entry t
  // and no lock is needed.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t dpi : {96, 150}) {
        for (int32_t page = 1; page <= pages; ++page) {
          const int32_t p = (page + t - 1) % pages + 1;  // threads start on different pages
          int status = 0;
          std::vector<uint8_t> pixels = LoadPage(path, &slot, call.info, p, dpi, &status);
          if (status != VK_SUCCESS) ++failures[t];
          results[t].push_back(std::move(pixels));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(failures[t], 0) << t;
    ASSERT_EQ(results[t].size(), serial.size());
    for (size_t i = 0; i < serial.size(); ++i) {
      const int32_t dpiIndex = static_cast<int32_t>(i) / pages;
      // Undoes the rotation of the page order. For t = 2 and i = 5 the dpi index is 1 and the page
      // (1 + 2) % 4 = 3, so the load is compared with serial[7], page 4 at 150 dpi.
      const int32_t page = (static_cast<int32_t>(i) % pages + t) % pages;
      EXPECT_EQ(results[t][i], serial[dpiIndex * pages + page]) << "thread " << t << " load " << i;
    }
  }
  fltFreeData(slot.Block, 0);
}

// A presentation described into a slot of its own.
struct KeptDeck {
  FilterDataSlot slot{};
  FilterFileInfo info{};
  int32_t pages = 0;
  // Releases the block also when an assertion leaves the test early. A KeptDeck must not be
  // copied, since both copies would free the same block.
  ~KeptDeck() {
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
};

// A failed assertion only returns from this function, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void DescribeDeck(const std::string& path, KeptDeck* kept) {
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, VK_INVALID_RHANDLE);
  PptxInfoCall call(path.c_str(), file, &kept->slot, 96, false);
  ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  V_RedirectedClose(file);
  kept->info = call.info;
  kept->pages = call.info.TotalPages;
  ASSERT_GT(kept->pages, 0);
}

TEST(PptxConcurrency, TwoPresentationsReadTheirPartsAtOnce) {
  const std::string paths[2] = {PptxTest_Fixture("pk_targets.pptx"), PptxTest_Fixture("pk_showmaster.pptx")};
  // Each page loaded alone, from a slot of its own presentation.
  std::vector<std::vector<uint8_t>> serial[2];
  for (int k = 0; k < 2; ++k) {
    // Lives for one round of the loop, so the serial loads leave nothing behind in the slots the
    // threads use later.
    KeptDeck alone;
    ASSERT_NO_FATAL_FAILURE(DescribeDeck(paths[k], &alone));
    for (int32_t page = 1; page <= alone.pages; ++page) {
      int status = 0;
      serial[k].push_back(LoadPage(paths[k], &alone.slot, alone.info, page, 96, &status));
      ASSERT_EQ(status, VK_SUCCESS) << paths[k] << " page " << page;
      ASSERT_FALSE(serial[k].back().empty());
    }
  }
  // Described, no page loaded yet: every thread's first load reads its
  // presentation's parts or waits for that read, both presentations at once.
  KeptDeck kept[2];
  for (int k = 0; k < 2; ++k) ASSERT_NO_FATAL_FAILURE(DescribeDeck(paths[k], &kept[k]));
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<std::vector<std::vector<uint8_t>>> results(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int k = t % 2;
      const int32_t pages = kept[k].pages;
      // Start gate: each thread counts itself in and spins until all eight have, so the first
      // loads overlap instead of following thread creation.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int32_t i = 0; i < pages; ++i) {
        // Even threads take the first deck and odd ones the second. Thread 5 uses deck 1 with an
        // offset of 2, so the four threads on a deck do not all walk it in step.
        const int32_t page = (i + t / 2) % pages + 1;
        int status = 0;
        results[t].push_back(LoadPage(paths[k], &kept[k].slot, kept[k].info, page, 96, &status));
        if (status != VK_SUCCESS) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    const int k = t % 2;
    const int32_t pages = kept[k].pages;
    EXPECT_EQ(failures[t], 0) << t;
    ASSERT_EQ(results[t].size(), static_cast<size_t>(pages));
    for (int32_t i = 0; i < pages; ++i)
      EXPECT_EQ(results[t][i], serial[k][(i + t / 2) % pages]) << "thread " << t << " load " << i;
  }
}

}  // namespace
