// Argument checks shared by every entry point: hostile handles are refused
// before anything is read or allocated from their dimensions.
#include <gtest/gtest.h>

#include <vector>

#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

// One malformed handle and the error code it must produce. `data` says whether the handle gets a
// pixel pointer at all; `dataSize` is the size it claims, whatever its dimensions imply.
struct Hostile {
  const char* what;
  int width, height, bpp, bytesPerLine;
  int64_t dataSize;
  bool data;
  int want;
};

TEST(ImgCorApi, HostileHandlesAreRefused) {
  // The real buffer matches the 4096 bytes each case claims, so "rows beyond the data" fails on
  // 100 rows x 100 bytes = 10000 > 4096. The depth cases fit (60 x 10 = 600 for 48 bits), leaving
  // the depth as their only fault.
  std::vector<uint8_t> storage(4096, 0xFF);
  const Hostile cases[] = {
      {"short stride", 100, 10, 8, 64, 4096, true, VK_ERR_INVALID_PARAMETER},
      {"rows beyond the data", 100, 100, 8, 100, 4096, true, VK_ERR_INVALID_PARAMETER},
      {"huge page, small data", 2000000000, 2000000000, 1, 250000000, 4096, true, VK_ERR_INVALID_PARAMETER},
      {"negative stride", 10, 10, 8, -16, 4096, true, VK_ERR_INVALID_PARAMETER},
      {"zero width", 0, 10, 8, 16, 4096, true, VK_ERR_INVALID_PARAMETER},
      {"negative height", 10, -5, 8, 16, 4096, true, VK_ERR_INVALID_PARAMETER},
      {"no pixels", 10, 10, 8, 16, 4096, false, VK_ERR_NO_BITMAP_DATA},
      {"16 bits", 10, 10, 16, 20, 4096, true, VK_ERR_UNSUPPORTED_DEPTH},
      {"48 bits", 10, 10, 48, 60, 4096, true, VK_ERR_UNSUPPORTED_DEPTH},
      {"odd depth", 10, 10, 7, 12, 4096, true, VK_ERR_UNSUPPORTED_DEPTH},
  };
  for (const Hostile& c : cases) {
    BITMAPHANDLE b{};
    b.uStructSize = VK_BITMAPHANDLE_SIZE;
    b.Width = c.width;
    b.Height = c.height;
    b.BitsPerPixel = c.bpp;
    b.BytesPerLine = c.bytesPerLine;
    b.DataSize = c.dataSize;
    // Without pixels the dimensions and DataSize stay plausible, so the null pointer alone must
    // give VK_ERR_NO_BITMAP_DATA.
    b.Data = c.data ? storage.data() : nullptr;
    b.Flags = c.data ? VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL : 0;
    b.ViewPerspective = VK_VIEW_TOPLEFT;
    pVKZONEAREA areas = nullptr;
    int32_t count = 0;
    EXPECT_EQ(V_IntAutoZoneBitmap(&b, VK_AZ_TEXT, &areas, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
              c.want)
        << c.what;
    // A refused call must leave the caller no area list to free.
    EXPECT_EQ(areas, nullptr);
    EXPECT_EQ(V_InvertedPageBitmap(&b), c.want) << c.what;
    VKOMRFIELD f{sizeof f, {0, 0, 5, 5}, 0, 0};
    EXPECT_EQ(V_OMR(&b, &f, 1, 0), c.want) << c.what;
    // The unsupported depths skip this call; the 1 and 8 bit cases must give the same code here as
    // from the other entry points.
    if (c.bpp == 8 || c.bpp == 1) {
      EXPECT_EQ(V_MinFilterBitmap(&b, 3), c.want) << c.what;
    }
  }
  BITMAPHANDLE wrongSize{};
  wrongSize.uStructSize = 200;
  EXPECT_EQ(V_InvertedPageBitmap(&wrongSize), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_InvertedPageBitmap(nullptr), VK_ERR_INVALID_PARAMETER);
  // Starts non-zero so that the zero in `right` afterwards proves the failing call cleared the
  // rectangle.
  VK_RECT r{1, 2, 3, 4};
  EXPECT_EQ(V_CMC7Detection(nullptr, &r), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(r.right, 0);
}

TEST(ImgCorApi, ZoningAPageTooLargeToHoldIsRefused) {
  // A handle claiming a 40000 x 40000 page over 1 bit: the stride and size
  // hold up, but the analysis would need gigabytes. No storage is read.
  BITMAPHANDLE b{};
  b.uStructSize = VK_BITMAPHANDLE_SIZE;
  b.Width = b.Height = 40000;
  b.BitsPerPixel = 1;
  // 40000 pixels / 8 = 5000 bytes, the exact stride, so the refusal must be VK_ERR_NO_MEMORY
  // rather than a parameter error.
  b.BytesPerLine = 5000;
  b.DataSize = int64_t(5000) * 40000;
  uint8_t byte = 0;
  // One byte stands behind a claimed 200,000,000, so the refusal has to come before any row is
  // read.
  b.Data = &byte;
  pVKZONEAREA areas = nullptr;
  int32_t count = 0;
  EXPECT_EQ(V_IntAutoZoneBitmap(&b, VK_AZ_TEXT, &areas, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            VK_ERR_NO_MEMORY);
}

}  // namespace
