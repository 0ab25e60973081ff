/*
 * Drives the filter's information, load and free calls on small RTF sources and checks status,
 * page size, page count and when a parse is kept. InfoCall fills the records of one fltInfo call,
 * while the slot handed to it carries the cached parse on to the next call. The parse counter only
 * makes sense as a difference, so tests read it before they start. A test that leaves a block in
 * its slot has to free it at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FilterData.h"
#include "RtfFilter.h"
#include "RtfParser.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::MemoryFile;

const char kLetter[] = "{\\rtf1\\ansi\\paperw12240\\paperh15840 \\pgwsxn12240\\pghsxn15840 Hello\\par}";

// One fltInfo call's records.
struct InfoCall {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord record{};
  VKRHANDLE file = VK_INVALID_RHANDLE;

  // The record keeps pointers to this object's own info and options, so an InfoCall must not be
  // copied or moved: the copy would point into the old object and the handle would be closed
  // twice.
  InfoCall(const MemoryFile& source, FilterDataSlot* slot, int32_t page = 1, int32_t resolution = 96) {
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    file = source.Open();
    record.FileName = source.name();
    record.File = file;
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.Resolution = resolution;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  }
  // Closes the handle only. The slot's block stays, which lets a later call find the cached parse.
  ~InfoCall() {
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  }
  int Run() { return fltInfo(&record); }
};

// Accepts an empty slot, as a refused file leaves it, and clears the pointer so that a second call
// does nothing.
void FreeSlot(FilterDataSlot* slot) {
  if (slot->Block) fltFreeData(slot->Block, 0);
  slot->Block = nullptr;
}

TEST(RtfFilter, Identification) {
  struct Case {
    const char* bytes;
    int status;
  } cases[] = {
      {"{\\rtf1 a}", VK_SUCCESS}, {"{\\rtf}", VK_SUCCESS}, {"{\\rtx1 a}", VK_ERR_FORMAT},
      {"<html>", VK_ERR_FORMAT},  {"{\\rt", VK_ERR_FILE_READ}, {"", VK_ERR_FILE_READ},
  };
  // Two failures are told apart: bytes that differ from the signature are a format error, while a
  // file that ends too early, such as the four bytes "{\rt", is a read error.
  for (const Case& c : cases) {
    MemoryFile source(c.bytes);
    const VKRHANDLE file = source.Open();
    EXPECT_EQ(Rtf_IsRtfFile(file), c.status) << c.bytes;
    // A short file is not rewound; a read one always is.
    if (c.status != VK_ERR_FILE_READ) {
      // Seeking by 0 from the current place returns the offset, so 0 means the handle is back at
      // the start.
      EXPECT_EQ(V_RedirectedSeek(file, 0, VK_SEEK_CUR), 0) << c.bytes;
    }
    V_RedirectedClose(file);
    FilterDataSlot slot{};
    InfoCall call(source, &slot);
    EXPECT_EQ(call.Run(), c.status) << c.bytes;
    FreeSlot(&slot);
  }
  EXPECT_EQ(Rtf_IsRtfFile(VK_INVALID_RHANDLE), VK_ERR_FILE_READ);
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(RtfFilter, InfoDescribesTheFirstPageAndCachesTheParse) {
  MemoryFile source(kLetter);
  FilterDataSlot slot{};
  const int64_t before = RtfParser_ParseCount();
  {
    InfoCall call(source, &slot, 1, 96);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    EXPECT_EQ(call.info.Format, VK_FMT_RTF);
    // 12240 twips / 1440 * 96 dpi = 816, and 15840 gives 1056 in the same way.
    EXPECT_EQ(call.info.Width, 816);
    EXPECT_EQ(call.info.Height, 1056);
    EXPECT_EQ(call.info.BitsPerPixel, 24);
    // A row takes (816 * 24 + 7) / 8 = 2448 bytes, so 1056 rows make 2585088.
    EXPECT_EQ(call.info.SizeDisk, 1056u * ((816u * 24 + 7) / 8));
    EXPECT_STREQ(call.info.Compression, "None");
    EXPECT_EQ(call.info.PageNumber, 1);
    EXPECT_EQ(call.info.TotalPages, 1);
    EXPECT_EQ(call.info.XResolution, 96);
    EXPECT_DOUBLE_EQ(call.info.PageWidthInches, 8.5);
    EXPECT_DOUBLE_EQ(call.info.PageHeightInches, 11.0);
    // The options started at 0; the call writes the resolution back into them.
    EXPECT_EQ(call.options.XResolution, 96);
  }
  ASSERT_NE(slot.Block, nullptr);
  EXPECT_EQ(FilterData_Tag(slot.Block), kRtfmTag);
  EXPECT_EQ(RtfParser_ParseCount() - before, 1);
  {
    InfoCall again(source, &slot, 1, 96);
    ASSERT_EQ(again.Run(), VK_SUCCESS);
    EXPECT_EQ(again.info.TotalPages, 1);
  }
  // Same source and settings, so the second call is served from the slot without a parse.
  EXPECT_EQ(RtfParser_ParseCount() - before, 1);
  {
    InfoCall other(source, &slot, 1, 96);
    // A different resolution in the settings no longer matches the cached parse, so the source is
    // parsed again.
    other.record.Settings.XResolution = 200;
    ASSERT_EQ(other.Run(), VK_SUCCESS);
  }
  EXPECT_EQ(RtfParser_ParseCount() - before, 2);
  FreeSlot(&slot);
}

TEST(RtfFilter, InformationOnlyGivesTheFirstSectionsPageAndCachesNothing) {
  MemoryFile source("{\\rtf1 \\pgwsxn11906\\pghsxn16838 A4\\sect\\pgwsxn20000\\pghsxn10000 other}");
  FilterDataSlot slot{};
  InfoCall call(source, &slot, VK_PAGE_INFO_ONLY, 150);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // Sizes are cut, not rounded: 11906 twips give 1240.2 and so 1240, 16838 give 1753.96 and so
  // 1753.
  EXPECT_EQ(call.info.Width, static_cast<int32_t>(11906 / 1440.0 * 150));
  EXPECT_EQ(call.info.Height, static_cast<int32_t>(16838 / 1440.0 * 150));
  EXPECT_EQ(call.info.TotalPages, 1);
  EXPECT_EQ(slot.Block, nullptr);
}

TEST(RtfFilter, AnOpenThatCountsLaterParsesNothingUntilTheCount) {
  MemoryFile source(kLetter);
  FilterDataSlot slot{};
  slot.Flags = VK_SLOT_COUNT_PAGES | VK_SLOT_COUNT_LATER;
  const int64_t before = RtfParser_ParseCount();
  {
    InfoCall call(source, &slot, 1, 96);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    EXPECT_EQ(call.info.Format, VK_FMT_RTF);
    EXPECT_NE(call.info.Flags & VK_FI_PAGES_PENDING, 0u);
    // 0 goes with the pending flag and means not counted yet, not an empty document.
    EXPECT_EQ(call.info.TotalPages, 0);
  }
  EXPECT_EQ(RtfParser_ParseCount() - before, 0);
  EXPECT_EQ(slot.Block, nullptr);
  // Other bytes are still refused at the open.
  MemoryFile other("<html>");
  InfoCall refused(other, &slot, 1, 96);
  EXPECT_EQ(refused.Run(), VK_ERR_FORMAT);
  // The count, asked without the flag, parses once and keeps the parse.
  slot.Flags = VK_SLOT_COUNT_PAGES;
  InfoCall count(source, &slot, 1, 96);
  ASSERT_EQ(count.Run(), VK_SUCCESS);
  EXPECT_EQ(count.info.Flags & VK_FI_PAGES_PENDING, 0u);
  EXPECT_EQ(count.info.TotalPages, 1);
  EXPECT_EQ(count.info.Width, 816);
  // Still measured from the start of the test, so the two earlier opens are shown to have parsed
  // nothing.
  EXPECT_EQ(RtfParser_ParseCount() - before, 1);
  EXPECT_NE(slot.Block, nullptr);
  FreeSlot(&slot);
}

TEST(RtfFilter, DocumentCoreRequestNeverCaches) {
  MemoryFile source(kLetter);
  FilterDataSlot slot{};
  DocCoreOutputRecord output{};
  InfoCall call(source, &slot);
  call.record.DocCore = &output;
  // A record without an engine is refused; nothing stays.
  EXPECT_EQ(call.Run(), VK_ERR_NULL_POINTER);
  EXPECT_EQ(slot.Block, nullptr);
}

TEST(RtfFilter, FreeDataCases) {
  MemoryFile source(kLetter);
  FilterDataSlot slot{};
  InfoCall call(source, &slot);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  ASSERT_NE(slot.Block, nullptr);
  const int64_t live = V_ResourceCount(VK_RESOURCE_OBJECT);
  // With 1 as second argument the call succeeds but releases nothing, so the object count stays
  // and the block remains usable for the real free below.
  EXPECT_EQ(fltFreeData(slot.Block, 1), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), live);
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_SUCCESS);
  // A block with another tag must be left alone; this one is on the stack, so releasing it would
  // be an error in itself.
  uint32_t foreign[4] = {VK_TAG('V', 'x', 'l', 's'), 0, 0, 0};
  EXPECT_EQ(fltFreeData(foreign, 0), VK_SUCCESS);
  EXPECT_EQ(foreign[0], VK_TAG('V', 'x', 'l', 's'));
  EXPECT_EQ(fltFreeData(slot.Block, 0), VK_SUCCESS);
  EXPECT_LT(V_ResourceCount(VK_RESOURCE_OBJECT), live);
  slot.Block = nullptr;
}

TEST(RtfFilter, PageClamp) {
  struct Case {
    int32_t asked, count, page;
  } cases[] = {{0, 5, 1}, {-3, 5, 1}, {3, 0, 1}, {3, 5, 3}, {5, 5, 5}, {7, 5, 5}, {32000, 5, 1}, {32000, 40000, 32000}};
  // Pages below 1 become 1 and pages past the end become the last, so 7 of 5 gives 5. 32000
  // differs: past the end it gives page 1, but with 40000 pages it is an ordinary page number. A
  // count of 0 also gives 1.
  for (const Case& c : cases) EXPECT_EQ(Rtf_ClampPage(c.asked, c.count), c.page) << c.asked << "/" << c.count;
}

TEST(RtfFilter, LoadParsesAndDrawsThePage) {
  MemoryFile source(kLetter);
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  // The document has one page; asking for a later one must still load.
  options.PageNumber = 3;
  FilterLoadRecord load{};
  load.FileName = source.name();
  load.Options = &options;
  const int64_t before = RtfParser_ParseCount();
  EXPECT_EQ(fltLoad(&load), VK_SUCCESS);
  EXPECT_EQ(RtfParser_ParseCount() - before, 1);
  load.FileName = "/no/such/file.rtf";
  EXPECT_EQ(fltLoad(&load), VK_ERR_FILE_OPEN);
  // The signature is right, but \' needs two hex digits, so the failure comes from the parse
  // itself.
  MemoryFile broken("{\\rtf1 \\'zz}");
  load.FileName = broken.name();
  EXPECT_EQ(fltLoad(&load), VK_ERR_FORMAT);
}

TEST(RtfFilter, StatusCallbackStopsTheParse) {
  MemoryFile source(kLetter);
  FilterDataSlot slot{};
  StatusCallbackRecord status{};
  // A nonzero answer stops the work and comes back unchanged as the call's status, with no partial
  // parse left in the slot.
  status.Callback = [](int32_t, void*) { return -77; };
  InfoCall call(source, &slot);
  call.record.Status = &status;
  EXPECT_EQ(call.Run(), -77);
  EXPECT_EQ(slot.Block, nullptr);
}

TEST(RtfFilter, ConcurrentInfoCallsShareOneBlock) {
  std::string text = "{\\rtf1 ";
  for (int i = 0; i < 200; ++i) text += "Paragraph " + std::to_string(i) + "\\par ";
  text += "}";
  MemoryFile source(text);
  FilterDataSlot slot{};
  int32_t pages = 0;
  {
    // Fills the slot before the threads start and gives the page count they must all reproduce.
    InfoCall first(source, &slot, 1, 96);
    ASSERT_EQ(first.Run(), VK_SUCCESS);
    pages = first.info.TotalPages;
  }
  ASSERT_NE(slot.Block, nullptr);
  // Two hundred paragraphs of 12 points fill more than one letter page.
  ASSERT_GT(pages, 1);
  const int64_t before = RtfParser_ParseCount();
  std::atomic<int> failures{0};
  constexpr int kThreads = 16, kCalls = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        InfoCall call(source, &slot, 1, 96);
        // Neighbouring calls alternate between 0 and 300, so threads keep asking for different
        // parses of the one shared slot. Page count and width must not change, because the
        // record's own resolution stays 96.
        call.record.Settings.XResolution = ((t + i) % 2) ? 300 : 0;
        if (call.Run() != VK_SUCCESS || call.info.TotalPages != pages || call.info.Width != 816) ++failures;
      }
    });
  }
  // All threads must be done before the failures are read and the slot is freed.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  const int64_t parses = RtfParser_ParseCount() - before;
  // The block cached with 0 cannot serve the calls with 300, so at least one parse follows. Beyond
  // that scheduling decides, up to one per call, 16 * 8 = 128.
  EXPECT_GE(parses, 1);
  EXPECT_LE(parses, kThreads * kCalls);
  FreeSlot(&slot);
}

}  // namespace

namespace {
TEST(RtfFilter, InformationOfEachPageHasItsSectionsPaper) {
  // Page 1 on letter paper, pages 2 and 3 on A5 landscape after a section break.
  MemoryFile source("{\\rtf1\\paperw12240\\paperh15840 one\\par\\sect\\sectd\\pgwsxn11906\\pghsxn8391 two\\page three\\par}");
  FilterDataSlot slot{};
  const struct {
    int32_t page, width, height;
  } cases[] = {{1, 816, 1056}, {2, 793, 559}, {3, 793, 559}, {9, 793, 559}};
  // One slot serves all four calls. On pages 2 and 3, 11906 twips at 96 dpi give 793.7, cut to
  // 793, and 8391 give 559.4, cut to 559. Page 9 is past the end and reports the last page's
  // paper.
  for (const auto& c : cases) {
    InfoCall call(source, &slot, c.page, 96);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    EXPECT_EQ(call.info.TotalPages, 3);
    EXPECT_EQ(call.info.Width, c.width) << c.page;
    EXPECT_EQ(call.info.Height, c.height) << c.page;
  }
  FreeSlot(&slot);
}
}  // namespace
