// The entry points: arguments, rows and their flags, and a clean state after
// every call, including the failing ones.
#include <gtest/gtest.h>

#include "AfpTestSupport.h"
#include "vkkrn.h"

namespace {

// fltSave answers -16 with and without arguments, so the two calls differ only in what they pass.
TEST(AfpFilter, FreeDataOfNullAndSaveAnswerFixedStatuses) {
  EXPECT_EQ(fltFreeData(nullptr, 0), 1);
  EXPECT_EQ(fltSave(), -16);
  EXPECT_EQ(fltSave(nullptr, 1, 2), -16);
}

// Three kinds of absence give different answers: a null record, a valid record whose FileName is
// null, and a name that leads to no file.
TEST(AfpFilter, MissingNamesAndRecordsAreRefused) {
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  AfpInfoCall info(AfpTest_Fixture("prefix_5a"));
  info.record.FileName = nullptr;
  EXPECT_EQ(info.Run(), kAfpNoFileName);
  AfpLoadCall load(AfpTest_Fixture("prefix_5a"), 1, 816, 1056);
  load.record.FileName = nullptr;
  EXPECT_EQ(load.Run(), kAfpNoFileName);
  AfpLoadCall missing(AfpTest_FixtureDir() + "/no_such.afp", 1, 816, 1056);
  EXPECT_EQ(missing.Run(), kAfpCannotOpen);
}

// Each row's flags are 3 plus 4 on the first row and plus 8 on the last. Three rows therefore give
// 7, 3, 11, and a single row, being both first and last, gives 3 + 4 + 8 = 15.
TEST(AfpFilter, RowsCarryFirstMiddleLastAndOnlyFlags) {
  const struct {
    const char* stream;
    int32_t height;
    std::vector<uint32_t> flags;
  } cases[] = {{"one_row", 1, {15}}, {"three_rows", 3, {7, 3, 11}}};
  for (const auto& c : cases) {
    AfpInfoCall info(AfpTest_Fixture(c.stream));
    ASSERT_EQ(info.Run(), 1);
    // The load below takes its size from this record, so a wrong height must stop the test here.
    ASSERT_EQ(info.info.Height, c.height);
    AfpLoadCall load(AfpTest_Fixture(c.stream), 1, info.info.Width, info.info.Height);
    EXPECT_EQ(load.Run(), 1);
    EXPECT_EQ(load.flags, c.flags) << c.stream;
    EXPECT_TRUE(load.white);
    fltFreeData(info.slot.Block, 0);
  }
}

// The row at which the callback stops is still recorded, so stopping at row 1 leaves rows 0 and 1
// and row 2 is not delivered. Run then gives 0 instead of 1.
TEST(AfpFilter, ARowCallbackThatStopsEndsTheLoadWithItsAnswer) {
  AfpLoadCall load(AfpTest_Fixture("three_rows"), 1, 10, 3);
  load.stopAtRow = 1;
  EXPECT_EQ(load.Run(), 0);
  EXPECT_EQ(load.rows, (std::vector<int32_t>{0, 1}));
}

// At 300 dots per inch the expected 2550 by 3300 is a page of 8.5 by 11 inches.
TEST(AfpFilter, PagesAreWhiteAtTheRequestedResolution) {
  AfpInfoCall info(AfpTest_Fixture("twelve_pages"), 5, 300);
  ASSERT_EQ(info.Run(), 1);
  ASSERT_EQ(info.info.Width, 2550);
  AfpLoadCall load(AfpTest_Fixture("twelve_pages"), 5, info.info.Width, info.info.Height, 300);
  // The load works with the block that the info call left in its slot, so there is one block and
  // one fltFreeData at the end.
  load.slot = &info.slot;
  EXPECT_EQ(load.Run(), 1);
  EXPECT_EQ(load.rows.size(), 3300u);
  EXPECT_TRUE(load.white);
  EXPECT_EQ(load.bitmap.Data, nullptr) << "the host receives the page only as rows";
  fltFreeData(info.slot.Block, 0);
}

// Memory and tracked resources are back where they were after every call.
TEST(AfpFilter, EveryCallLeavesNothingBehind) {
  for (const char* name : {"prefix_5a", "prefix_none", "none_no_image", "ext_0", "length_7", "no_pages",
                           "twelve_pages", "medium_maps", "medium_map_offset0", "include_unknown", "include_self",
                           "include_mutual", "include_segment", "huge_extent", "page_segments"}) {
    // The baselines are taken afresh for each fixture, before any call object exists, so a
    // difference is charged to the stream named in the message.
    const int64_t memory = V_GetMemoryInUse();
    const int64_t resources = V_ResourceCount(0);
    {
      AfpInfoCall info(AfpTest_Fixture(name), 2);
      // The answers of Run are not checked in this loop because some streams may be refused. What
      // counts is that a refused call cleans up like a good one.
      info.Run();
      EXPECT_EQ(V_ResourceCount(0), resources) << name;
      AfpLoadCall load(AfpTest_Fixture(name), 2, 64, 64);
      load.slot = &info.slot;
      if (info.info.Format == 340) load.info.Format = 340;
      load.Run();
      EXPECT_EQ(V_ResourceCount(0), resources) << name;
      // The same record is loaded again and told to stop at row 3, so that an interrupted load is
      // measured too.
      load.stopAtRow = 3;
      load.Run();
      if (info.slot.Block) fltFreeData(info.slot.Block, 0);
    }
    // Memory is compared only here, after the block is freed and the inner scope has destroyed the
    // call objects, since both may hold memory until then.
    EXPECT_EQ(V_GetMemoryInUse(), memory) << name;
    EXPECT_EQ(V_ResourceCount(0), resources) << name;
  }
}

}  // namespace

#include <thread>

namespace {

// The host runs AFP loads in parallel: calls share only the cache block.
TEST(AfpFilter, ConcurrentLoadsOfOneFileShareOnlyTheIndex) {
  // The info call finishes before a thread starts, so the threads find the cache block already in
  // the slot.
  AfpInfoCall info(AfpTest_Fixture("twelve_pages"), 6);
  ASSERT_EQ(info.Run(), 1);
  // Both vectors have their full size up front. Each thread writes only its own element, so no
  // lock is needed and nothing is reallocated under a running thread.
  std::vector<int> results(4, 0);
  std::vector<size_t> rows(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and outlives the threads thanks to the join below.
    threads.emplace_back([&, t] {
      // The threads load pages 3 to 6, one each. At 24 dots per inch a page of 8.5 by 11 inches is
      // 204 by 264.
      AfpLoadCall load(AfpTest_Fixture("twelve_pages"), 3 + t, 204, 264, 24);
      load.slot = &info.slot;
      results[t] = load.Run();
      rows[t] = load.rows.size();
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(results[t], 1) << t;
    EXPECT_EQ(rows[t], 264u) << t;
  }
  // The block may be freed only after the joins, as the loads use it through their slots.
  fltFreeData(info.slot.Block, 0);
}

}  // namespace
