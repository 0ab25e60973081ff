// Pictures encoded into a caller's buffer: grown on request, read back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Saves a small 24-bit bitmap through V_SaveBitmapBufferA and checks how the call treats the
// caller's buffer, capacity and growth callback. Owned is passed as the callback's user pointer,
// so Grow can resize the storage behind the buffer and count its calls. One test covers a growth
// with a round trip and a buffer that needs none; the other covers refusals and bad arguments.
struct Owned {
  std::vector<uint8_t> bytes;
  int calls = 0;
  bool refuse = false;
};

// Answers 1 when the room is there and an error status otherwise; a refusal leaves buffer and
// capacity untouched.
int Grow(void* user, uint8_t** buffer, uint64_t* capacity, uint64_t needed) {
  auto* o = static_cast<Owned*>(user);
  ++o->calls;
  if (o->refuse) return VK_ERR_NO_MEMORY;
  // The resize may move the storage, so pointer and capacity are both handed out afresh.
  o->bytes.resize(needed);
  *buffer = o->bytes.data();
  *capacity = o->bytes.size();
  return 1;
}

struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() {
    std::memset(&h, 0, sizeof h);
    EXPECT_EQ(VK_SUCCESS, V_CreateBitmap(&h, sizeof h, VK_MEMORY_CONVENTIONAL, 23, 17, 24, 1, nullptr, 1, nullptr, 0));
    // Fills whole lines, padding included, with a wrapping pattern: x = 22, y = 3 gives 242 + 15 =
    // 257, stored as 1.
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < h.BytesPerLine; ++x) h.Data[y * h.BytesPerLine + x] = static_cast<uint8_t>(x * 11 + y * 5);
  }
  ~Bitmap() { V_FreeBitmap(&h); }
};

}  // namespace

TEST(SaveBitmapBufferTest, GrowsTheCallersBufferAndReadsBack) {
  Bitmap source;
  Owned owned;
  owned.bytes.resize(16);  // too small: one growth request
  uint8_t* buffer = owned.bytes.data();
  uint64_t capacity = owned.bytes.size(), written = 0;
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapBufferA(&source.h, VK_FMT_PNG, 0, 0, &buffer, &capacity, Grow, &owned, &written));
  EXPECT_EQ(1, owned.calls);
  ASSERT_GT(written, 8u);
  EXPECT_EQ(0, std::memcmp(buffer, "\x89PNG", 4));
  BITMAPHANDLE back;
  std::memset(&back, 0, sizeof back);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapMemoryA(buffer, &back, sizeof back, 24, VK_ORDER_BGR, written, nullptr, nullptr));
  EXPECT_EQ(23, back.Width);
  EXPECT_EQ(17, back.Height);
  // Compares 23 * 3 = 69 bytes a row; what follows them in a line is padding, not picture.
  for (int y = 0; y < 17; ++y)
    EXPECT_EQ(0, std::memcmp(back.Data + y * back.BytesPerLine, source.h.Data + y * source.h.BytesPerLine, 23 * 3)) << y;
  V_FreeBitmap(&back);

  // A buffer already large enough is used as it is.
  Owned big;
  // 65536 bytes, so Grow must stay uncalled.
  big.bytes.resize(1 << 16);
  buffer = big.bytes.data();
  capacity = big.bytes.size();
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapBufferA(&source.h, VK_FMT_JPEG, 0, 80, &buffer, &capacity, Grow, &big, &written));
  EXPECT_EQ(0, big.calls);
  EXPECT_EQ(0, std::memcmp(buffer, "\xFF\xD8\xFF", 3));
}

TEST(SaveBitmapBufferTest, RefusalsLeaveNothingWritten) {
  Bitmap source;
  Owned refusing;
  refusing.refuse = true;
  uint8_t* buffer = nullptr;
  // Starts at 99 so that a zero afterwards proves the call wrote it.
  uint64_t capacity = 0, written = 99;
  EXPECT_EQ(VK_ERR_NO_MEMORY,
            V_SaveBitmapBufferA(&source.h, VK_FMT_PNG, 0, 0, &buffer, &capacity, Grow, &refusing, &written));
  EXPECT_EQ(0u, written);
  // With no callback to ask, a missing buffer ends in the same status as a refused growth.
  EXPECT_EQ(VK_ERR_NO_MEMORY, V_SaveBitmapBufferA(&source.h, VK_FMT_PNG, 0, 0, &buffer, &capacity, nullptr, nullptr,
                                                  &written));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_SaveBitmapBufferA(nullptr, VK_FMT_PNG, 0, 0, &buffer, &capacity, Grow, &refusing, &written));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_SaveBitmapBufferA(&source.h, VK_FMT_PNG, 0, 0, nullptr, &capacity, Grow, &refusing, &written));
  capacity = 10;  // a capacity without a buffer
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_SaveBitmapBufferA(&source.h, VK_FMT_PNG, 0, 0, &buffer, &capacity, Grow, &refusing, &written));
  // Makes the empty buffer valid again, leaving the format number as the reason to fail.
  capacity = 0;
  EXPECT_NE(VK_SUCCESS, V_SaveBitmapBufferA(&source.h, 9999, 0, 0, &buffer, &capacity, Grow, &refusing, &written));
  EXPECT_EQ(0u, written);
}
