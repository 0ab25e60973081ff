/*
 * Checks the contract between a file filter and its host: handing a bitmap over row by row,
 * polling for an abort, choosing the page, filling the file-info record and freeing a filter's own
 * block. Hand-over tests pair a source bitmap, usually a Page, with a Load whose record names
 * Collect as callback and its own Sink as user data. Filter_SendBitmapRows calls Collect, which
 * stores what it was given and answers from the Sink, so a test can inspect the rows after the
 * call returns. The other tests feed one helper each with small records or case tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FilterContract.h"
#include "vkkrn.h"

namespace {

struct Row {
  uint32_t flags;
  int32_t index;
  int32_t count;
  std::vector<uint8_t> bytes;
  FilterFileInfo* info;
};

// With answerAt at -1 no row matches, so Collect answers 1 throughout and the hand-over runs to
// its end.
struct Sink {
  std::vector<Row> rows;
  int answerAt = -1;  // row index at which to answer `answer`
  int answer = 1;
};

int Collect(FilterFileInfo* info, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row, int32_t count,
            void* user) {
  auto* sink = static_cast<Sink*>(user);
  // The row is stored before the answer is chosen, so a refused row is counted too: answerAt 2
  // leaves rows 0, 1 and 2 in the sink. The bytes are copied because they are compared only after
  // the hand-over has returned.
  sink->rows.push_back({flags, row, count, std::vector<uint8_t>(rows, rows + bitmap->BytesPerLine), info});
  return row == sink->answerAt ? sink->answer : 1;
}

class Page {
 public:
  Page(int32_t width, int32_t height) {
    std::memset(&bitmap, 0, sizeof bitmap);
    // Rows are padded to a multiple of 4 bytes. Width 5 needs 15 bytes of pixels; (120 + 31) / 32
    // gives 4 words, so the stride is 16.
    std::vector<uint8_t> pixels(static_cast<size_t>(((width * 24 + 31) / 32) * 4) * height);
    // Since 7 is odd, the byte values repeat only after 256 bytes. The largest page here, 5 by 4,
    // has 64 bytes, so no two of its rows are alike and a row sent out of place would be noticed.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    created = V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24, VK_ORDER_BGR,
                             nullptr, VK_VIEW_TOPLEFT, pixels.data(), static_cast<int64_t>(pixels.size()));
    data = pixels;
  }
  ~Page() { V_FreeBitmap(&bitmap); }
  BITMAPHANDLE bitmap;
  std::vector<uint8_t> data;
  int created;
};

// The record points at this object's own members, so a Load must stay where it was built: a copy's
// record would still point into the original. The zero fill leaves Engine null, the state in which
// rows are sent.
struct Load {
  Load() {
    std::memset(&record, 0, sizeof record);
    std::memset(&info, 0, sizeof info);
    std::memset(&templ, 0, sizeof templ);
    record.Bitmap = &templ;
    record.Callback = Collect;
    record.UserData = &sink;
    record.FileInfo = &info;
  }
  FilterLoadRecord record;
  FilterFileInfo info;
  BITMAPHANDLE templ;
  Sink sink;
};

}  // namespace

TEST(FilterContract, RowFlagsForEveryShape) {
  struct Case {
    int32_t height;
    std::vector<uint32_t> flags;
  };
  // Each row carries 3, plus 4 on the first row and 8 on the last. A single row is both, 3 + 4 + 8
  // = 15; two rows give 7 and 11; rows in between carry the bare 3.
  const Case cases[] = {{1, {15}}, {2, {7, 11}}, {3, {7, 3, 11}}, {4, {7, 3, 3, 11}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height);
    Page page(5, k.height);
    ASSERT_EQ(page.created, 1);
    Load load;
    ASSERT_EQ(Filter_SendBitmapRows(&page.bitmap, &load.record, 0), 1);
    ASSERT_EQ(load.sink.rows.size(), k.flags.size());
    for (size_t i = 0; i < k.flags.size(); ++i) {
      EXPECT_EQ(load.sink.rows[i].flags, k.flags[i]);
      EXPECT_EQ(load.sink.rows[i].index, static_cast<int32_t>(i));
      EXPECT_EQ(load.sink.rows[i].count, 1);
      EXPECT_EQ(load.sink.rows[i].info, &load.info);
      const size_t stride = static_cast<size_t>(page.bitmap.BytesPerLine);
      EXPECT_EQ(0, std::memcmp(load.sink.rows[i].bytes.data(), page.data.data() + i * stride, stride));
    }
    // Access to the bitmap has to be balanced when the call returns, here after a full run and in
    // the next test after an early stop.
    EXPECT_EQ(page.bitmap.AccessCount, 0);
  }
}

TEST(FilterContract, CallbackAnswerStopsTheHandOver) {
  Page page(3, 4);
  Load load;
  load.sink.answerAt = 0;
  load.sink.answer = 0;
  EXPECT_EQ(Filter_SendBitmapRows(&page.bitmap, &load.record, 0), 0);
  EXPECT_EQ(load.sink.rows.size(), 1u);
  EXPECT_EQ(page.bitmap.AccessCount, 0);

  // The callback's answer comes back unchanged as the result, be it 0 or an error code, and no
  // further row is sent after it.
  Load cancelled;
  cancelled.sink.answerAt = 2;
  cancelled.sink.answer = VK_ERR_USER_ABORT;
  EXPECT_EQ(Filter_SendBitmapRows(&page.bitmap, &cancelled.record, 0), VK_ERR_USER_ABORT);
  EXPECT_EQ(cancelled.sink.rows.size(), 3u);
}

TEST(FilterContract, HostEngineMeansNoRows) {
  Page page(3, 2);
  Load load;
  int engine = 0;
  // Only the pointer being non-null matters to this test; the int behind it is a placeholder. The
  // call still reports 1, so success alone does not prove that rows were sent.
  load.record.Engine = &engine;
  EXPECT_EQ(Filter_SendBitmapRows(&page.bitmap, &load.record, 1), 1);
  EXPECT_TRUE(load.sink.rows.empty());
}

TEST(FilterContract, BitmapWithoutStorageAndEmptyBitmap) {
  BITMAPHANDLE bare;
  std::memset(&bare, 0, sizeof bare);
  // V_InitBitmap describes a 4 by 4 bitmap but gives it no pixels, which is reported differently
  // from a null bitmap.
  ASSERT_EQ(V_InitBitmap(&bare, sizeof bare, 4, 4, 24), 1);
  Load load;
  EXPECT_EQ(Filter_SendBitmapRows(&bare, &load.record, 0), VK_ERR_NO_BITMAP_DATA);
  EXPECT_TRUE(load.sink.rows.empty());
  EXPECT_EQ(Filter_SendBitmapRows(nullptr, &load.record, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(FilterContract, CopiesTheTemplateResolution) {
  Page page(2, 1);
  page.bitmap.XResolution = 72;
  page.bitmap.YResolution = 72;
  Load load;
  load.templ.XResolution = 300;
  load.templ.YResolution = 150;
  // The call with 0 must come first: once the call with 1 has copied the resolution, an untouched
  // 72 could no longer be seen. The template's 300 and 150 differ so that swapped axes would fail.
  ASSERT_EQ(Filter_SendBitmapRows(&page.bitmap, &load.record, 0), 1);
  EXPECT_EQ(page.bitmap.XResolution, 72);
  ASSERT_EQ(Filter_SendBitmapRows(&page.bitmap, &load.record, 1), 1);
  EXPECT_EQ(page.bitmap.XResolution, 300);
  EXPECT_EQ(page.bitmap.YResolution, 150);
}

TEST(FilterContract, StatusPoll) {
  EXPECT_EQ(Filter_PollStatus(nullptr), 1);
  StatusCallbackRecord record{};
  EXPECT_EQ(Filter_PollStatus(&record), 1);
  struct Seen {
    // Starts at a value other than the expected 0, so the later check proves that the callback
    // really received 0.
    int value = -7;
    int calls = 0;
  } seen;
  record.Callback = [](int32_t value, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->value = value;
    ++s->calls;
    return static_cast<int>(VK_ERR_USER_ABORT);
  };
  record.UserData = &seen;
  EXPECT_EQ(Filter_PollStatus(&record), VK_ERR_USER_ABORT);
  EXPECT_EQ(seen.value, 0);
  EXPECT_EQ(seen.calls, 1);
}

TEST(FilterContract, RequestedPageBelowOne) {
  FilterLoadOptions options{};
  FilterFileInfo info{};
  // The 99 shows that a request of 1 or more leaves the file info alone. A request below 1 sets
  // both records to page 1.
  info.PageNumber = 99;
  options.PageNumber = 3;
  Filter_ApplyRequestedPage(&options, &info);
  EXPECT_EQ(options.PageNumber, 3);
  EXPECT_EQ(info.PageNumber, 99);
  for (int32_t page : {0, -5}) {
    options.PageNumber = page;
    Filter_ApplyRequestedPage(&options, &info);
    EXPECT_EQ(options.PageNumber, 1);
    EXPECT_EQ(info.PageNumber, 1);
  }
}

TEST(FilterContract, CountsLaterOnlyForAPlainInfoCallOfAFlaggedSlot) {
  // The first two cases meet all conditions: a slot, the later flag, no DocCore record and an
  // ordinary page. Each other case breaks one of them. The second case also shows that the later
  // flag wins when both count flags are set.
  struct Case {
    bool slot;
    uint32_t flags;
    bool docCore;
    int32_t page;
    bool later;
  } const cases[] = {
      {true, VK_SLOT_COUNT_LATER, false, 1, true},
      {true, VK_SLOT_COUNT_LATER | VK_SLOT_COUNT_PAGES, false, 0, true},
      {true, VK_SLOT_COUNT_PAGES, false, 1, false},
      {false, 0, false, 1, false},
      {true, VK_SLOT_COUNT_LATER, true, 1, false},
      {true, VK_SLOT_COUNT_LATER, false, VK_PAGE_INFO_ONLY, false},
  };
  for (const Case& c : cases) {
    FilterDataSlot slot{};
    slot.Flags = c.flags;
    FilterLoadOptions options{};
    options.PageNumber = c.page;
    FilterInfoRecord record{};
    record.Slot = c.slot ? &slot : nullptr;
    record.Options = &options;
    DocCoreOutputRecord docCore{};
    record.DocCore = c.docCore ? &docCore : nullptr;
    EXPECT_EQ(Filter_CountsLater(&record), c.later) << c.flags << " " << c.page;
  }
  EXPECT_FALSE(Filter_CountsLater(nullptr));
}

TEST(FilterContract, FileInfoWords) {
  const FilterPageInfo page{350, 816, 1056, 24, 9, 4, 96, 96, 8.5, 11.0};
  struct Case {
    uint32_t size;
    bool extended;
  };
  for (const Case k : {Case{VK_FILEINFO_SIZE, true}, Case{VK_FILEINFO_SIZE_BASIC, false}}) {
    SCOPED_TRACE(k.size);
    FilterFileInfo info;
    // The fill makes unwritten words recognisable: with the basic size, words 414 to 419 must
    // still read 0xABABABAB. uStructSize is set after the fill because it tells the callee how
    // much it may write.
    std::memset(&info, 0xAB, sizeof info);
    info.uStructSize = k.size;
    Filter_FillFileInfo(&info, page);
    const auto* words = reinterpret_cast<const uint32_t*>(&info);
    EXPECT_EQ(words[0], k.size);
    EXPECT_EQ(words[1], 350u);
    EXPECT_EQ(words[130], 816u);
    EXPECT_EQ(words[131], 1056u);
    EXPECT_EQ(words[132], 24u);
    uint64_t image;
    // Word 135 starts at byte 540, which is not a multiple of 8, so the 64-bit value is copied out
    // instead of read through a cast pointer. Expected is 1056 rows of 2448 bytes, 2585088.
    std::memcpy(&image, &words[135], 8);
    EXPECT_EQ(image, 1056ull * ((816 * 24 + 7) / 8));
    EXPECT_EQ(0, std::memcmp(&words[137], "None\0\0\0\0", 8));
    EXPECT_EQ(words[142], 1u);
    EXPECT_EQ(words[143], 0u);
    EXPECT_EQ(words[144], 4u);  // clamped to the page count
    EXPECT_EQ(words[145], 4u);
    EXPECT_EQ(words[146], 96u);
    EXPECT_EQ(words[147], 96u);
    if (k.extended) {
      EXPECT_EQ(words[414], 1u);
      double w, h;
      std::memcpy(&w, &words[415], 8);
      std::memcpy(&h, &words[417], 8);
      EXPECT_EQ(w, 8.5);
      EXPECT_EQ(h, 11.0);
      EXPECT_EQ(words[419], 1u);
    } else {
      for (int i = 414; i <= 419; ++i) EXPECT_EQ(words[i], 0xABABABABu) << i;
    }
  }
}

TEST(FilterContract, FreeOwnBlockOnlyFreesOwnTagWithFlagZero) {
  // Static, so the lambda can count without a capture. The blocks live on the stack, which is why
  // destroy only counts and releases nothing.
  static int destroyed = 0;
  struct B {
    uint32_t tag;
  };
  B own{VK_TAG('D', 'O', 'X', 'M')};
  B other{VK_TAG('T', 'X', 'T', '0')};
  auto destroy = [](void*) { ++destroyed; };
  // Each of these three calls breaks one condition: a foreign tag, a non-zero flag, a null block.
  // All still return 1, so the result does not tell whether anything was freed.
  EXPECT_EQ(Filter_FreeOwnBlock(&other, 0, own.tag, destroy), 1);
  EXPECT_EQ(Filter_FreeOwnBlock(&own, 1, own.tag, destroy), 1);
  EXPECT_EQ(Filter_FreeOwnBlock(nullptr, 0, own.tag, destroy), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(Filter_FreeOwnBlock(&own, 0, own.tag, destroy), 1);
  EXPECT_EQ(destroyed, 1);
}
