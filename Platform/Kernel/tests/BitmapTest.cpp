/*
 * Checks the life of a bitmap handle: describing it, giving it pixels, copying, counting accesses
 * and freeing. The record and its pixels are separate, so a handle can exist with geometry but no
 * data, and a block from the kernel heap can become its pixels. Much of the testing concerns
 * refusals, which must return an error code and leave both the record and the caller's memory
 * alone. Copies are compared with a slow bit-by-bit reference, and padding bytes are checked
 * because stale heap contents would show there.
 */
#include <climits>
#include <cstring>
#include <thread>
#include "BitmapTestUtil.h"
#include "vkbitmap_block.h"
#include "vkkrn_memory.h"

namespace {

const int kDepths[] = {1, 2, 4, 8, 16, 24, 32, 48, 64};

TEST(Bitmap, InitDescribesWithoutPixels) {
  for (int bpp : kDepths) {
    TestBitmap b;
    ASSERT_EQ(V_InitBitmap(b.get(), VK_BITMAPHANDLE_SIZE, 37, 5, bpp), VK_SUCCESS) << bpp;
    // Rows are rounded up to whole 32-bit units. At 1 bit, 37 pixels need 2 units, 8 bytes; at 24
    // bits, 888 bits need 28 units, 112 bytes.
    EXPECT_EQ(b->BytesPerLine, (37 * bpp + 31) / 32 * 4);
    EXPECT_EQ(b->Data, nullptr);
    EXPECT_EQ(b->Flags & VK_BMF_ALLOCATED, 0u);
    EXPECT_EQ(b->ViewPerspective, VK_VIEW_TOPLEFT);
    EXPECT_EQ(b->ColorCount, bpp <= 8 ? 1 << bpp : 0);
    // Describing comes first: the allocation takes its size from the geometry already in the
    // record and sets the flags that mark the pixels as owned.
    ASSERT_EQ(V_AllocateBitmap(b.get(), VK_MEMORY_CONVENTIONAL), VK_SUCCESS);
    EXPECT_NE(b->Data, nullptr);
    EXPECT_EQ(b->Flags & (VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL), VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL);
    EXPECT_EQ(b->DataSize, static_cast<int64_t>(b->BytesPerLine) * 5);
  }
}

TEST(Bitmap, BadGeometryIsInvalidParameterAndLeavesRecord) {
  // INT_MAX / 3 pixels of 24 bits take 2147483646 bytes, which rounds up to a stride one past
  // INT_MAX. INT_MAX / 8 pixels of 8 bits have a valid stride, but times INT_MAX rows the block is
  // too large, so that case reports memory and not a parameter.
  struct Case { int w, h, bpp, expected; } cases[] = {
      {0, 10, 8, VK_ERR_INVALID_PARAMETER},        {10, 0, 8, VK_ERR_INVALID_PARAMETER},
      {-5, 10, 8, VK_ERR_INVALID_PARAMETER},       {10, 10, 3, VK_ERR_UNSUPPORTED_DEPTH},
      {10, 10, 12, VK_ERR_UNSUPPORTED_DEPTH},      {10, 10, 0, VK_ERR_INVALID_PARAMETER},
      {INT_MAX, 1, 64, VK_ERR_INVALID_PARAMETER},  {INT_MAX / 3, 1, 24, VK_ERR_INVALID_PARAMETER},
      {INT_MAX / 8, INT_MAX, 8, VK_ERR_NO_MEMORY},
  };
  for (const Case& c : cases) {
    TestBitmap b;
    // A marker value: if a refused creation wrote its geometry into the record, 77 would be gone.
    b->Width = 77;
    EXPECT_EQ(c.expected, b.Create(c.w, c.h, c.bpp)) << c.w << "x" << c.h << "x" << c.bpp;
    EXPECT_EQ(b->Width, 77);
    EXPECT_EQ(b->Data, nullptr);
  }
  EXPECT_EQ(V_InitBitmap(nullptr, VK_BITMAPHANDLE_SIZE, 1, 1, 8), VK_ERR_INVALID_PARAMETER);
  BITMAPHANDLE h{};
  EXPECT_EQ(V_InitBitmap(&h, 283, 1, 1, 8), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FreeBitmap(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetBitmapRow(nullptr, nullptr, 0, 1), VK_ERR_INVALID_PARAMETER);
}

TEST(Bitmap, CorruptHandlesAreRefused) {
  TestBitmap b;
  ASSERT_EQ(b.Create(10, 10, 24), VK_SUCCESS);
  uint8_t row[64];
  // This copies the record but shares the pixel pointer. Damage goes to further copies, so b stays
  // intact and still owns the block.
  const BITMAPHANDLE good = b.h;
  // Ten pixels of 24 bits need a stride of 32 and 320 bytes of data, so a stride of 8 or a size of
  // 100 contradicts the geometry. The lambdas capture nothing, which lets them convert to plain
  // function pointers.
  struct Damage { const char* what; void (*apply)(BITMAPHANDLE&); } damages[] = {
      {"stride", [](BITMAPHANDLE& h) { h.BytesPerLine = 8; }},
      {"data size", [](BITMAPHANDLE& h) { h.DataSize = 100; }},
      {"depth", [](BITMAPHANDLE& h) { h.BitsPerPixel = 7; }},
      {"width", [](BITMAPHANDLE& h) { h.Width = -3; }},
      {"record size", [](BITMAPHANDLE& h) { h.uStructSize = 0; }},
      {"no data", [](BITMAPHANDLE& h) { h.Data = nullptr; }},
  };
  for (const Damage& d : damages) {
    BITMAPHANDLE h = good;
    d.apply(h);
    // Which error comes back is left open; it must be negative. The calls have to refuse before
    // they free or replace pixels, because h.Data is also b's block.
    EXPECT_LT(V_GetBitmapRow(&h, row, 0, sizeof(row)), 0) << d.what;
    EXPECT_LT(V_FillBitmap(&h, 0), 0) << d.what;
    EXPECT_LT(V_RotateBitmap(&h, 9000, 1, 0), 0) << d.what;
    EXPECT_LT(V_SizeBitmap(&h, 5, 5, 2), 0) << d.what;
    EXPECT_LT(V_ColorResBitmap(&h, &h, VK_BITMAPHANDLE_SIZE, 8, 0, nullptr, nullptr, 0), 0) << d.what;
  }
  EXPECT_EQ(b->Data, good.Data);  // nothing was freed or replaced
}

TEST(Bitmap, HugeAllocationFailsCleanly) {
  TestBitmap b;
  // 2 GB rows x 1M rows cannot be had: out of memory, nothing allocated.
  ASSERT_EQ(V_InitBitmap(b.get(), VK_BITMAPHANDLE_SIZE, INT_MAX / 8 - 64, 1 << 20, 8), VK_SUCCESS);
  // The description was accepted because the stride, 268435392 bytes, fits an int. Multiplied by
  // 1048576 rows it comes to about 2.8e14 bytes, so the failure appears here.
  EXPECT_EQ(V_AllocateBitmap(b.get(), VK_MEMORY_CONVENTIONAL), VK_ERR_NO_MEMORY);
  EXPECT_EQ(b->Data, nullptr);
  EXPECT_EQ(V_IntAccessBitmap(b.get(), 0), VK_ERR_NO_BITMAP_DATA);
}

TEST(Bitmap, CreateCopiesDataPaletteAndKeepsResolution) {
  const VK_RGBQUAD pal[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  // Each row has one byte of pixels and three of padding. 0xA0 starts with bits 1010 and 0x50 with
  // 0101, so the two rows have opposite colours.
  const uint8_t data[8] = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};
  TestBitmap b;
  // Creation keeps the resolution already in the record, so it can be set beforehand.
  b->XResolution = 300;
  b->YResolution = 200;
  ASSERT_EQ(V_CreateBitmap(b.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_DEFAULT, 4, 2, 1, VK_ORDER_BGR, pal,
                           VK_VIEW_BOTTOMLEFT, data, sizeof(data)),
            VK_SUCCESS);
  EXPECT_EQ(b->XResolution, 300);
  EXPECT_EQ(b->YResolution, 200);
  EXPECT_EQ(b->MemoryKind, VK_MEMORY_DEFAULT);
  EXPECT_EQ(b->ViewPerspective, VK_VIEW_BOTTOMLEFT);
  EXPECT_EQ(b.At(0, 0), Rgb(0, 0, 255));  // bit 1 -> entry 1 = blue
  EXPECT_EQ(b.At(1, 0), Rgb(255, 0, 0));
  EXPECT_EQ(b.At(1, 1), Rgb(0, 0, 255));
  // Short data is refused, not read past.
  TestBitmap c;
  // Three rows of 4 bytes need 12, and data holds 8.
  EXPECT_EQ(V_CreateBitmap(c.get(), VK_BITMAPHANDLE_SIZE, 1, 4, 3, 1, VK_ORDER_BGR, nullptr, 1, data, sizeof(data)),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(c->Data, nullptr);
}

TEST(Bitmap, UninitializedCreationStillZeroesRowPadding) {
  // A block of this size, dirtied and freed, is what the next creation of
  // the same size gets back from the heap.
  for (int round = 0; round < 2; ++round) {
    TestBitmap dirty;
    ASSERT_EQ(V_CreateBitmap(dirty.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 101, 20, 24, VK_ORDER_BGR,
                             nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
              VK_SUCCESS);
    // Padding is dirtied as well, so a reused block would reveal a skipped clearing.
    std::memset(dirty->Data, 0xAB, static_cast<size_t>(dirty->DataSize));
    ASSERT_EQ(V_FreeBitmap(dirty.get()), VK_SUCCESS);
    TestBitmap b;
    ASSERT_EQ(V_CreateBitmap(b.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL | VK_MEMORY_UNINITIALIZED, 101, 20,
                             24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
              VK_SUCCESS);
    // The uninitialized flag is a request for this call, not a kind of memory, so it must not be
    // recorded.
    EXPECT_EQ(b->MemoryKind, VK_MEMORY_CONVENTIONAL);
    ASSERT_EQ(b->BytesPerLine, 304);
    // 101 pixels of 3 bytes end at byte 302, which leaves byte 303 as the one padding byte in each
    // row of 304. The pixels themselves are not checked, as their contents are unspecified here.
    for (int y = 0; y < 20; ++y) ASSERT_EQ(b->Data[y * 304 + 303], 0) << y;
  }
  // The flag alone names no memory kind; with data the data still wins.
  TestBitmap none;
  EXPECT_EQ(V_CreateBitmap(none.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_UNINITIALIZED, 4, 4, 8, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(none->Data, nullptr);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  TestBitmap given;
  ASSERT_EQ(V_CreateBitmap(given.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_DEFAULT | VK_MEMORY_UNINITIALIZED, 4, 2, 8,
                           VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, data, sizeof data),
            VK_SUCCESS);
  EXPECT_EQ(given->MemoryKind, VK_MEMORY_DEFAULT);
  EXPECT_EQ(0, std::memcmp(given->Data, data, sizeof data));
}

TEST(Bitmap, FromBlockTakesAKernelBlockAsItsPixelsOnlyWhenItFits) {
  // 5 x 3 at 24 bits: 16 bytes a row.
  const int64_t needed = 48;
  struct Case {
    const char* name;
    int32_t kind;
    size_t block;
    int32_t width;
    int32_t order;
    int expected;
  };
  const Case cases[] = {
      {"exact block", VK_MEMORY_CONVENTIONAL, 48, 5, VK_ORDER_BGR, VK_SUCCESS},
      {"larger block", VK_MEMORY_DEFAULT, 64, 5, VK_ORDER_RGB, VK_SUCCESS},
      {"block a byte short", VK_MEMORY_CONVENTIONAL, 47, 5, VK_ORDER_BGR, VK_ERR_INVALID_PARAMETER},
      {"bad width", VK_MEMORY_CONVENTIONAL, 48, 0, VK_ORDER_BGR, VK_ERR_INVALID_PARAMETER},
      {"bad order", VK_MEMORY_CONVENTIONAL, 48, 5, 7, VK_ERR_INVALID_PARAMETER},
      {"no memory kind", VK_MEMORY_UNINITIALIZED, 48, 5, VK_ORDER_BGR, VK_ERR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    auto* block = static_cast<uint8_t*>(V_LocalAlloc(c.block, 1, __LINE__, __FILE__));
    ASSERT_NE(block, nullptr);
    // The pattern puts 8 in block[1], which the refusal branch looks for to see that the block was
    // not written to.
    for (size_t i = 0; i < c.block; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    // Counted after the block is made. An equal count following the call means no second block was
    // allocated, and one less after the free means this one was released.
    const int64_t blocks = V_GetMemoryBlockCount();
    TestBitmap b;
    b->XResolution = 300;
    b->YResolution = 200;
    const int st = V_CreateBitmapFromBlock(b.get(), VK_BITMAPHANDLE_SIZE, c.kind, c.width, 3, 24, c.order, nullptr,
                                           VK_VIEW_BOTTOMLEFT, block);
    EXPECT_EQ(st, c.expected) << c.name;
    if (st == VK_SUCCESS) {
      // The block itself, uncopied, and no other pixel block made.
      EXPECT_EQ(b->Data, block) << c.name;
      // The size comes from the geometry: even a block of 64 bytes is recorded as the 48 that the
      // rows use.
      EXPECT_EQ(b->DataSize, needed) << c.name;
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks) << c.name;
      EXPECT_EQ(b->MemoryKind, c.kind) << c.name;
      EXPECT_EQ(b->Order, c.order) << c.name;
      EXPECT_EQ(b->ViewPerspective, VK_VIEW_BOTTOMLEFT) << c.name;
      EXPECT_EQ(b->XResolution, 300) << c.name;
      ASSERT_EQ(V_FreeBitmap(b.get()), VK_SUCCESS);
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks - 1) << c.name << ": the bitmap freed the block";
    } else {
      // Refused: the caller still owns its block, untouched.
      EXPECT_EQ(b->Data, nullptr) << c.name;
      EXPECT_EQ(block[1], 8) << c.name;
      // Ownership passes to the bitmap on success only. After a refusal nobody else frees the
      // block, so leaving this out would leak it.
      V_LocalFree(block, __LINE__, __FILE__);
    }
  }
  // An indexed bitmap takes the given palette.
  const VK_RGBQUAD pal[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  // Zeroed memory for 2 rows of 4 bytes. Setting the first byte to 0xA0 makes pixel 0 entry 1,
  // blue, and pixel 1 entry 0, red.
  auto* bits = static_cast<uint8_t*>(V_LocalAllocInit(8, 1, __LINE__, __FILE__));
  bits[0] = 0xA0;
  TestBitmap one;
  ASSERT_EQ(V_CreateBitmapFromBlock(one.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 4, 2, 1, VK_ORDER_BGR, pal,
                                    VK_VIEW_TOPLEFT, bits),
            VK_SUCCESS);
  EXPECT_EQ(one.At(0, 0), Rgb(0, 0, 255));
  EXPECT_EQ(one.At(1, 0), Rgb(255, 0, 0));
  TestBitmap none;
  EXPECT_EQ(V_CreateBitmapFromBlock(none.get(), VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 5, 3, 24, VK_ORDER_BGR,
                                    nullptr, VK_VIEW_TOPLEFT, nullptr),
            VK_ERR_INVALID_PARAMETER);
}

TEST(Bitmap, FreeReleasesPixelsOnlyAndIsRepeatable) {
  TestBitmap b;
  ASSERT_EQ(b.Create(10, 10, 8), VK_SUCCESS);
  ASSERT_EQ(V_FreeBitmap(b.get()), VK_SUCCESS);
  EXPECT_EQ(b->Data, nullptr);
  EXPECT_EQ(b->Palette, nullptr);
  EXPECT_EQ(b->Width, 10);
  EXPECT_EQ(b->uStructSize, static_cast<uint32_t>(VK_BITMAPHANDLE_SIZE));
  // The first call cleared the pointers, so a second has nothing to release and still reports
  // success.
  EXPECT_EQ(V_FreeBitmap(b.get()), VK_SUCCESS);
}

TEST(Bitmap, CopyIsDeepAndRectIsClipped) {
  TestBitmap a;
  ASSERT_EQ(a.Create(6, 4, 24), VK_SUCCESS);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) a.Put(x, y, Rgb(x * 10, y * 10, 7));
  TestBitmap c;
  ASSERT_EQ(V_CopyBitmap(c.get(), a.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
  EXPECT_NE(c->Data, a->Data);
  EXPECT_EQ(0, std::memcmp(c->Data, a->Data, static_cast<size_t>(a->DataSize)));
  // The source is changed after the copy. Had the two shared pixels, the copy would now show (1,
  // 2, 3).
  a.Put(0, 0, Rgb(1, 2, 3));
  EXPECT_EQ(c.At(0, 0), Rgb(0, 0, 7));

  TestBitmap r;
  // From (4, 2) a 6 x 4 bitmap has 2 columns and 2 rows left, so the 10 x 10 request shrinks to
  // that. Result pixel (1, 1) is then source pixel (5, 3).
  ASSERT_EQ(V_CopyBitmapRect(r.get(), a.get(), VK_BITMAPHANDLE_SIZE, 4, 2, 10, 10), VK_SUCCESS);
  EXPECT_EQ(r->Width, 2);
  EXPECT_EQ(r->Height, 2);
  EXPECT_EQ(r.At(1, 1), Rgb(50, 30, 7));
  TestBitmap none;
  // Column 6 is the width itself, so nothing would remain after clipping. That is an error, not an
  // empty bitmap.
  EXPECT_EQ(V_CopyBitmapRect(none.get(), a.get(), VK_BITMAPHANDLE_SIZE, 6, 0, 3, 3), VK_ERR_BAD_POSITION);
  EXPECT_EQ(none->Data, nullptr);
}

TEST(Bitmap, CopyRectOfSubByteDepthShiftsBits) {
  TestBitmap a;
  ASSERT_EQ(a.Create(16, 1, 2), VK_SUCCESS);
  for (int x = 0; x < 16; ++x) ASSERT_EQ(V_PutPixelColor(a.get(), 0, x, VK_PALETTEINDEX(x % 4)), VK_SUCCESS);
  TestBitmap r;
  // Starting at pixel 3 means starting at bit 6, so the result's bytes each combine bits from two
  // source bytes.
  ASSERT_EQ(V_CopyBitmapRect(r.get(), a.get(), VK_BITMAPHANDLE_SIZE, 3, 0, 5, 1), VK_SUCCESS);
  // Indices 3,0,1,2,3 -> 11 00 01 10 | 11 000000
  EXPECT_EQ(r->Data[0], 0xC6);
  EXPECT_EQ(r->Data[1], 0xC0);
}

TEST(Bitmap, CopyRectAtEveryBitOffsetKeepsEveryPixel) {
  // Sub-byte rows cut out from every starting bit, at every width: each
  // pixel is the source's, whether the run is copied byte by byte or not.
  for (int bpp : {1, 2, 4}) {
    TestBitmap a;
    ASSERT_EQ(a.Create(61, 2, bpp), VK_SUCCESS);
    const std::vector<uint8_t> rows = PatternRows(61, 2, bpp, a->BytesPerLine, static_cast<unsigned>(bpp));
    std::memcpy(a->Data, rows.data(), rows.size());
    // At 1 bit, 16 starting columns pass through the eight bit positions of a byte twice; at 4
    // bits they alternate between its two halves.
    for (int left = 0; left < 16; ++left)
      for (int width = 1; left + width <= 61; ++width) {
        SCOPED_TRACE(testing::Message() << bpp << " bits, from " << left << ", " << width << " wide");
        TestBitmap r;
        ASSERT_EQ(V_CopyBitmapRect(r.get(), a.get(), VK_BITMAPHANDLE_SIZE, left, 0, width, 2), VK_SUCCESS);
        // Mismatches are counted and asserted once, which keeps a bad copy from printing a message
        // per pixel; the trace names the case.
        int wrong = 0;
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < width; ++x) wrong += r.At(x, y) != a.At(left + x, y);
        ASSERT_EQ(wrong, 0);
      }
  }
}

// The copy as the pixel rules give it: each pixel's bits moved into a
// zeroed row, so bits past the last pixel and the padding stay zero.
std::vector<uint8_t> ExpectedCopyRows(const BITMAPHANDLE& src, int32_t top, int32_t height) {
  const size_t stride = static_cast<size_t>(src.BytesPerLine);
  std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
  const int bpp = src.BitsPerPixel;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = src.Data + static_cast<size_t>(top + y) * stride;
    uint8_t* to = out.data() + static_cast<size_t>(y) * stride;
    if (bpp >= 8) {
      // Just the pixel bytes are taken. Copying the whole stride would bring the source's padding
      // noise into the expected rows.
      std::memcpy(to, from, static_cast<size_t>(src.Width) * static_cast<size_t>(bpp / 8));
      continue;
    }
    for (int64_t bit = 0; bit < int64_t{src.Width} * bpp; ++bit)
      if (from[bit >> 3] & (0x80u >> (bit & 7))) to[bit >> 3] |= static_cast<uint8_t>(0x80u >> (bit & 7));
  }
  return out;
}

TEST(Bitmap, FullWidthCopiesEqualThePixelByPixelCopy) {
  // Every depth at odd widths, the source's padding and spare bits filled
  // with noise; the large cases are copied in bands of rows on threads.
  struct Case { int32_t w, h; int32_t top, rows; } cases[] = {
      {1, 3, 0, 3}, {7, 5, 0, 5}, {13, 4, 1, 2}, {33, 9, 0, 9}, {61, 2, 1, 1}, {1003, 3, 0, 3},
      {2001, 1100, 0, 1100}, {2001, 1100, 3, 1091}};
  for (int bpp : kDepths)
    for (const Case& c : cases) {
      if (c.h > 100 && bpp != 16 && bpp != 24) continue;  // the banded sizes, kept few for time
      SCOPED_TRACE(testing::Message() << bpp << " bits, " << c.w << "x" << c.h << " from row " << c.top);
      TestBitmap a;
      ASSERT_EQ(a.Create(c.w, c.h, bpp), VK_SUCCESS);
      uint32_t noise = 0x9E3779B9u * static_cast<uint32_t>(bpp + c.w);
      for (int64_t i = 0; i < a->DataSize; ++i) {
        // The high byte of the generator is used because the low bits of such a sequence repeat
        // after short periods.
        noise = noise * 1664525u + 1013904223u;
        a->Data[i] = static_cast<uint8_t>(noise >> 24);
      }
      {
        // A freed block of the copy's size full of ones, so that a byte the
        // copy leaves unwritten shows.
        TestBitmap decoy;
        ASSERT_EQ(decoy.Create(c.w, c.rows, bpp), VK_SUCCESS);
        std::memset(decoy->Data, 0xFF, static_cast<size_t>(decoy->DataSize));
      }
      TestBitmap r;
      // A complete bitmap goes through V_CopyBitmap and a part of the rows through
      // V_CopyBitmapRect, so both entry points are compared with the same reference.
      if (c.top == 0 && c.rows == c.h)
        ASSERT_EQ(V_CopyBitmap(r.get(), a.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
      else
        ASSERT_EQ(V_CopyBitmapRect(r.get(), a.get(), VK_BITMAPHANDLE_SIZE, 0, c.top, c.w, c.rows), VK_SUCCESS);
      ASSERT_EQ(r->BytesPerLine, a->BytesPerLine);
      ASSERT_EQ(r->DataSize, static_cast<int64_t>(r->BytesPerLine) * c.rows);
      const std::vector<uint8_t> expected = ExpectedCopyRows(*a.get(), c.top, c.rows);
      // The comparison takes in spare bits and padding, where noise from the source or ones from
      // the decoy would appear.
      ASSERT_EQ(std::memcmp(r->Data, expected.data(), expected.size()), 0);
    }
}

TEST(Bitmap, CopyHandleHasNoPixelsButOwnPalette) {
  TestBitmap a;
  ASSERT_EQ(a.Create(3, 3, 8), VK_SUCCESS);
  TestBitmap c;
  ASSERT_EQ(V_CopyBitmapHandle(c.get(), a.get(), VK_BITMAPHANDLE_SIZE), VK_SUCCESS);
  EXPECT_EQ(c->Data, nullptr);
  EXPECT_EQ(c->Width, 3);
  ASSERT_NE(c->Palette, nullptr);
  EXPECT_NE(c->Palette, a->Palette);
  EXPECT_EQ(c->Palette[200].rgbRed, 200);
  ASSERT_EQ(V_AllocateBitmap(c.get(), VK_MEMORY_CONVENTIONAL), VK_SUCCESS);
  // The copied handle has a matching geometry, so once it has pixels of its own the data can be
  // copied over.
  ASSERT_EQ(V_CopyBitmapData(c.get(), a.get()), VK_SUCCESS);
  TestBitmap other;
  ASSERT_EQ(other.Create(4, 3, 8), VK_SUCCESS);
  // Widths 3 and 4 both give a stride of 4 at 8 bits. Equal data sizes are therefore not enough;
  // the width itself must match.
  EXPECT_EQ(V_CopyBitmapData(other.get(), a.get()), VK_ERR_INVALID_PARAMETER);
}

TEST(Bitmap, DupNewDimKeepsFormat) {
  const VK_RGBQUAD pal[16] = {{1, 2, 3, 0}};
  TestBitmap a;
  ASSERT_EQ(a.Create(3, 3, 4, VK_ORDER_BGR, VK_VIEW_BOTTOMLEFT, pal), VK_SUCCESS);
  TestBitmap d;
  ASSERT_EQ(V_DupBitmapNewDim(d.get(), a.get(), VK_BITMAPHANDLE_SIZE, 50, 7), VK_SUCCESS);
  EXPECT_EQ(d->Width, 50);
  EXPECT_EQ(d->BitsPerPixel, 4);
  EXPECT_EQ(d->ViewPerspective, VK_VIEW_BOTTOMLEFT);
  // Entry 0 is {1, 2, 3} with blue first, so its red is 3.
  EXPECT_EQ(d->Palette[0].rgbRed, 3);
}

TEST(Bitmap, AccessAndReleaseCountAndReturnStatus) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 2, 8), VK_SUCCESS);
  ASSERT_EQ(V_IntAccessBitmap(b.get(), 0), VK_SUCCESS);
  ASSERT_EQ(V_IntAccessBitmap(b.get(), 0), VK_SUCCESS);
  EXPECT_EQ(b->AccessCount, 2);
  // Release hands back the status it is given, error or not, so a function can release and return
  // its result in one statement.
  EXPECT_EQ(V_IntReleaseBitmap(b.get(), 1, -1234), -1234);
  EXPECT_EQ(V_IntReleaseBitmap(b.get(), 1, 7), 7);
  EXPECT_EQ(V_IntReleaseBitmap(b.get(), 1, VK_SUCCESS), VK_SUCCESS);
  // Two accesses were followed by three releases, yet the count ends at 0 and not at -1.
  EXPECT_EQ(b->AccessCount, 0);
  // Even with no bitmap the caller's own error comes back, not one about the null handle.
  EXPECT_EQ(V_IntReleaseBitmap(nullptr, 1, -9), -9);
}

TEST(Bitmap, AccessFromManyThreadsCountsExactly) {
  TestBitmap b;
  ASSERT_EQ(b.Create(64, 64, 8), VK_SUCCESS);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      uint8_t row[64];
      for (int i = 0; i < 2000; ++i) {
        const int s = V_IntAccessBitmap(b.get(), 0);
        // The row is read while the release call's arguments are worked out, so the read finishes
        // before the access is given up.
        V_IntReleaseBitmap(b.get(), 1, s == VK_SUCCESS ? V_GetBitmapRow(b.get(), row, i % 64, 64) : s);
      }
    });
  for (auto& t : threads) t.join();
  // Four threads make 2000 pairs each. If the count were updated without atomicity, lost steps
  // could leave it off zero once the threads have joined.
  EXPECT_EQ(b->AccessCount, 0);
}

}  // namespace
