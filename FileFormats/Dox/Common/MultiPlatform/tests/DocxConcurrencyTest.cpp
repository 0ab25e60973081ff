/*
 * Compares pages loaded under contention with the same pages loaded one at a time beforehand. The
 * loaders and the information call share one slot, and the cached block behind it is freed once,
 * after the threads have ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Docx.h"
#include "DocxLayoutStandIn.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

// Eight threads load pages of one file from the cached parse while a ninth
// asks for the file information with other settings, rebuilding in place.
TEST(DocxConcurrency, PagesLoadedTogetherEqualPagesLoadedAlone) {
  DocxStandInConfig config;
  config.pages = 4;
  config.width = 60;
  config.height = 40;
  DocxStandIn_Configure(config);
  const std::string path = DocxTest_Fixture("pydocx.docx");
  DocxInfoCall info(path);
  ASSERT_EQ(Docx_GetInfo(&info.record), VK_SUCCESS);

  // Page numbers start at 1, so entry 0 stays empty.
  std::vector<std::vector<std::vector<uint8_t>>> alone(config.pages + 1);
  for (int32_t page = 1; page <= config.pages; ++page) {
    DocxLoadCall load(path, &info.slot);
    load.info.PageNumber = page;
    ASSERT_EQ(Docx_LoadPage(&load.record), VK_SUCCESS);
    alone[page] = load.rows;
  }

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        // Six rounds take a thread through all four pages; threads t and t + 4 start on the same
        // one.
        const int32_t page = (t + round) % config.pages + 1;
        DocxLoadCall load(path, &info.slot);
        load.info.PageNumber = page;
        if (Docx_LoadPage(&load.record) != VK_SUCCESS || load.rows != alone[page]) ++failures;
      }
    });
  }
  threads.emplace_back([&] {
    DocxInfoCall other(path);
    other.slot = FilterDataSlot{};
    // Pointing at the shared slot makes this call work on the loaders' cached data.
    other.record.Slot = &info.slot;
    for (int round = 0; round < 4; ++round) {
      other.record.Settings.PageSizeMode = round % 2 ? 0 : 1;
      if (Docx_GetInfo(&other.record) != VK_SUCCESS) ++failures;
    }
  });
  // The threads use locals by reference, so they must end before the count is read and the block
  // freed.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  Docx_FreeData(Docx_FindCachedBlock(&info.slot), 0);
}
