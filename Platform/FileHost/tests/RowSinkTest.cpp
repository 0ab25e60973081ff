// The host's page sink: pages a plug-in hands over are kept without a copy,
// every other delivery is copied as before, with the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RowSink.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

using vkfil::RowSink;

// At 24 bits a row uses 111 bytes, not a multiple of four, so pixel bytes and BytesPerLine must be
// kept apart.
constexpr int kW = 37, kH = 9;

// Plays the plug-in's side: a bitmap that owns its storage until a sink takes it.
struct Page {
  BITMAPHANDLE h;
  explicit Page(int bpp = 24) {
    std::memset(&h, 0, sizeof h);
    h.XResolution = h.YResolution = 150;
    EXPECT_EQ(VK_SUCCESS, V_CreateBitmap(&h, sizeof h, VK_MEMORY_CONVENTIONAL, kW, kH, bpp, 1, nullptr, 1, nullptr, 0));
    const int used = (kW * bpp + 7) / 8;
    // Neighbouring rows differ by 31 in each byte, so a misplaced row cannot pass for the right
    // one.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < used; ++x) h.Data[y * h.BytesPerLine + x] = static_cast<uint8_t>(x * 7 + y * 31 + 1);
  }
  // Also runs after a handover, when the tests expect Data to be null and VK_BMF_ALLOCATED
  // cleared; otherwise the storage would have two owners.
  ~Page() { V_FreeBitmap(&h); }
  std::vector<uint8_t> Row(int y) const {
    const int used = (kW * h.BitsPerPixel + 7) / 8;
    return std::vector<uint8_t>(h.Data + y * h.BytesPerLine, h.Data + y * h.BytesPerLine + used);
  }
};

struct Forwarded {
  int calls = 0;
  bool pixelsDuringCalls = true;
};

int Forward(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t*, uint32_t, int32_t, int32_t, void* user) {
  auto* f = static_cast<Forwarded*>(user);
  ++f->calls;
  // Checked on each call, the last row's included: the handle a callback sees must still describe
  // allocated pixels, even when the page is about to change owner.
  if (!bitmap || !bitmap->Data || !(bitmap->Flags & VK_BMF_ALLOCATED)) f->pixelsDuringCalls = false;
  return VK_SUCCESS;
}

enum class Road { Direct, BufferAt, Stop };

struct Case {
  const char* name;
  bool handover;
  int32_t view;
  int bpp;
  Road road;     // BufferAt: rows from `at` on come from a copy
  int at;        // Stop: rows sent before stopping
  bool taken;    // the destination owns the plug-in's storage
};

// Sends the page as Filter_SendBitmapRows does: row by row from the storage.
int Send(RowSink& sink, Page& page, const Case& c, Forwarded*) {
  // One buffer serves all copied rows, so such a row pointer holds its pixels only until the next
  // row is sent.
  std::vector<uint8_t> copy(static_cast<size_t>(page.h.BytesPerLine));
  const int rows = c.road == Road::Stop ? c.at : kH;
  for (int i = 0; i < rows; ++i) {
    uint8_t* row = page.h.Data + static_cast<size_t>(i) * page.h.BytesPerLine;
    if (c.road == Road::BufferAt && i >= c.at) {
      std::memcpy(copy.data(), row, copy.size());
      row = copy.data();
    }
    // Adds 4 on the first row and 8 on the last, giving 7, then 3, then 11. A stop after 5 rows
    // never sends the 8.
    const uint32_t flags = 3u | (i == 0 ? 4u : 0u) | (i == kH - 1 ? 8u : 0u);
    const int st = RowSink::Callback(nullptr, &page.h, row, flags, i, 1, &sink);
    if (st != VK_SUCCESS) return st;
  }
  return VK_SUCCESS;
}

TEST(RowSink, HandedOverPagesAreKeptAndOthersCopiedWithTheSamePixels) {
  // Only the first two cases expect the storage to change owner. Each of the others alters one
  // condition: the handover flag, the row order, the depth, or where a row's pointer leads.
  const Case cases[] = {
      {"handed over", true, VK_VIEW_TOPLEFT, 24, Road::Direct, 0, true},
      {"handed over 32-bit", true, VK_VIEW_TOPLEFT, 32, Road::Direct, 0, true},
      {"not handed over", false, VK_VIEW_TOPLEFT, 24, Road::Direct, 0, false},
      {"host wants bottom-up rows", true, VK_VIEW_BOTTOMLEFT, 24, Road::Direct, 0, false},
      {"palette page", true, VK_VIEW_TOPLEFT, 8, Road::Direct, 0, false},
      {"first row from a buffer", true, VK_VIEW_TOPLEFT, 24, Road::BufferAt, 0, false},
      {"rows from a buffer midway", true, VK_VIEW_TOPLEFT, 24, Road::BufferAt, 4, false},
      {"last row from a buffer", true, VK_VIEW_TOPLEFT, 24, Road::BufferAt, kH - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(c.bpp);
    if (c.handover) page.h.Flags |= VK_BMF_ROWS_HANDOVER;
    std::vector<std::vector<uint8_t>> want;
    // Copied before sending, because page.h.Data may be null afterwards.
    for (int y = 0; y < kH; ++y) want.push_back(page.Row(y));
    const uint8_t* storage = page.h.Data;
    BITMAPHANDLE dest;
    std::memset(&dest, 0, sizeof dest);
    Forwarded forwarded;
    {
      // The inner scope destroys the sink before dest is examined, so a finished page has to
      // outlive it.
      RowSink sink(&dest, c.view, Forward, &forwarded, nullptr);
      ASSERT_EQ(Send(sink, page, c, &forwarded), VK_SUCCESS);
      ASSERT_EQ(sink.Finish(), VK_SUCCESS);
      EXPECT_EQ(sink.RowsReceived(), kH);
    }
    EXPECT_EQ(forwarded.calls, kH);
    EXPECT_TRUE(forwarded.pixelsDuringCalls);
    // Equal addresses prove that nothing was copied; the next two checks prove that the plug-in's
    // handle gave the storage up.
    EXPECT_EQ(dest.Data == storage, c.taken);
    EXPECT_EQ(page.h.Data == nullptr, c.taken);
    EXPECT_EQ((page.h.Flags & VK_BMF_ALLOCATED) == 0, c.taken);
    EXPECT_EQ(dest.Width, kW);
    EXPECT_EQ(dest.Height, kH);
    EXPECT_EQ(dest.BitsPerPixel, c.bpp);
    EXPECT_EQ(dest.ViewPerspective, c.view);
    EXPECT_EQ(dest.XResolution, 150);
    EXPECT_EQ(dest.AccessCount, 0);
    // The flag is an offer about the plug-in's page and must not pass to the host's bitmap.
    EXPECT_EQ(dest.Flags & VK_BMF_ROWS_HANDOVER, 0u);
    const int used = (kW * c.bpp + 7) / 8;
    for (int y = 0; y < kH; ++y) {
      std::vector<uint8_t> got(static_cast<size_t>(used));
      // A bottom-up destination stores the top row last, so row 0 of the page is looked up at
      // index 8.
      ASSERT_EQ(V_GetBitmapRow(&dest, got.data(), c.view == VK_VIEW_BOTTOMLEFT ? kH - 1 - y : y,
                               static_cast<uint32_t>(used)),
                used);
      EXPECT_EQ(got, want[y]) << "row " << y;
    }
    V_FreeBitmap(&dest);
  }
}

TEST(RowSink, ShortOrRepeatedDeliveriesOfAHandedOverPage) {
  {
    // Stopped midway: no page, and the plug-in still owns its storage.
    Page page;
    page.h.Flags |= VK_BMF_ROWS_HANDOVER;
    BITMAPHANDLE dest;
    std::memset(&dest, 0, sizeof dest);
    // No forwarding callback is given here; the sink has to work without one.
    RowSink sink(&dest, VK_VIEW_TOPLEFT, nullptr, nullptr, nullptr);
    const Case stop{"stop", true, VK_VIEW_TOPLEFT, 24, Road::Stop, 5, false};
    ASSERT_EQ(Send(sink, page, stop, nullptr), VK_SUCCESS);
    EXPECT_EQ(sink.Finish(), VK_ERR_NO_OUTPUT);
    EXPECT_NE(page.h.Data, nullptr);
    EXPECT_FALSE(dest.Flags & VK_BMF_ALLOCATED);
  }
  {
    // A row sent again after the page was taken is already in place.
    Page page;
    page.h.Flags |= VK_BMF_ROWS_HANDOVER;
    uint8_t* storage = page.h.Data;
    const std::vector<uint8_t> first = page.Row(0);
    BITMAPHANDLE dest;
    std::memset(&dest, 0, sizeof dest);
    RowSink sink(&dest, VK_VIEW_TOPLEFT, nullptr, nullptr, nullptr);
    const Case all{"all", true, VK_VIEW_TOPLEFT, 24, Road::Direct, 0, true};
    ASSERT_EQ(Send(sink, page, all, nullptr), VK_SUCCESS);
    // The page is already in dest once the last row has arrived, before Finish.
    ASSERT_EQ(dest.Data, storage);
    // page.h no longer points at the pixels, so the repeated row is described by a copy of dest.
    // Its row pointer is the destination's own first row, which makes source and target the same
    // memory.
    BITMAPHANDLE described = dest;
    EXPECT_EQ(RowSink::Callback(nullptr, &described, storage, 3u, 0, 1, &sink), VK_SUCCESS);
    ASSERT_EQ(sink.Finish(), VK_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(dest.Data, dest.Data + first.size()), first);
    V_FreeBitmap(&dest);
  }
  {
    // Destroyed before Finish (a failed load): the taken page is freed.
    Page page;
    page.h.Flags |= VK_BMF_ROWS_HANDOVER;
    BITMAPHANDLE dest;
    std::memset(&dest, 0, sizeof dest);
    {
      RowSink sink(&dest, VK_VIEW_TOPLEFT, nullptr, nullptr, nullptr);
      const Case all{"all", true, VK_VIEW_TOPLEFT, 24, Road::Direct, 0, true};
      ASSERT_EQ(Send(sink, page, all, nullptr), VK_SUCCESS);
      // From here on only the sink can release the storage, since the page's destructor no longer
      // reaches it.
      EXPECT_EQ(page.h.Data, nullptr);
    }
    // dest must not be left claiming pixels that went with the sink.
    EXPECT_FALSE(dest.Flags & VK_BMF_ALLOCATED);
  }
}

}  // namespace
