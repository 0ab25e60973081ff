// Maximum and median filters: exact results on small drawn bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

// '#' ink, '.' paper; 1 bit with palette black, white or 8-bit grey.
BITMAPHANDLE Draw(const std::vector<std::string>& rows, int bits) {
  BITMAPHANDLE b;
  memset(&b, 0, sizeof(b));
  const int w = int(rows[0].size()), h = int(rows.size());
  // The handle is zeroed first, so every field has a defined value before V_CreateBitmap fills it
  // in.
  EXPECT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, w, h, bits, VK_ORDER_BGR, nullptr, 1, nullptr, 0), 1);
  // Without the grey palette the 8-bit indices would have no defined colours for the pixel calls
  // to work through.
  if (bits == 8) V_CreateBitmapGrayPalette(&b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) V_PutPixelColor(&b, y, x, rows[size_t(y)][size_t(x)] == '#' ? 0 : 0xFFFFFF);
  return b;
}

// Reverses Draw for comparison. The mask drops the top byte, and only exact black counts as ink,
// so a grey left by a filter would read as '.'.
std::vector<std::string> Read(const BITMAPHANDLE& b) {
  std::vector<std::string> rows(size_t(b.Height), std::string(size_t(b.Width), '.'));
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x)
      if ((V_GetPixelColor(&b, y, x) & 0xFFFFFF) == 0) rows[size_t(y)][size_t(x)] = '#';
  return rows;
}

TEST(RankFilters, MaximumThinsAndMedianCleans) {
  const std::vector<std::string> page = {
      "#.......",
      "..###...",
      "..###...",
      "..###..#",
      "........",
  };
  for (int bits : {1, 8}) {
    BITMAPHANDLE thin = Draw(page, bits);
    ASSERT_EQ(V_MaxFilterBitmap(&thin, 3), 1);
    // A maximum keeps ink only where the whole 3x3 window is black. Of the block in rows 1-3,
    // columns 2-4, that holds for the centre alone, row 2, column 3.
    const std::vector<std::string> thinned = {"........", "........", "...#....", "........", "........"};
    EXPECT_EQ(Read(thin), thinned) << bits;
    V_FreeBitmap(&thin);

    BITMAPHANDLE clean = Draw(page, bits);
    ASSERT_EQ(V_MedianFilterBitmap(&clean, 3), 1);
    std::vector<std::string> cleaned = Read(clean);
    // A lone dot is outvoted by the paper around it, while the window at the block's centre is ink
    // in nine of nine pixels. The block's corners have just four of nine and are not checked.
    EXPECT_EQ(cleaned[0][0], '.') << bits;  // lone dots go
    EXPECT_EQ(cleaned[3][7], '.') << bits;
    EXPECT_EQ(cleaned[2][3], '#') << bits;  // the block stays
    V_FreeBitmap(&clean);
  }
}

TEST(RankFilters, SizeOneAndBadArguments) {
  BITMAPHANDLE b = Draw({"#.", ".#"}, 1);
  ASSERT_EQ(V_MaxFilterBitmap(&b, 1), 1);
  EXPECT_EQ(Read(b), (std::vector<std::string>{"#.", ".#"}));
  EXPECT_EQ(V_MaxFilterBitmap(nullptr, 3), VK_ERR_INVALID_PARAMETER);
  // The bitmap is valid here, so the window size alone causes the error.
  EXPECT_EQ(V_MedianFilterBitmap(&b, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_MedianFilterBitmap(&b, 256), VK_ERR_INVALID_PARAMETER);
  V_FreeBitmap(&b);
  BITMAPHANDLE colour;
  memset(&colour, 0, sizeof(colour));
  ASSERT_EQ(V_CreateBitmap(&colour, sizeof(colour), VK_MEMORY_CONVENTIONAL, 4, 4, 24, VK_ORDER_BGR, nullptr, 1, nullptr, 0), 1);
  // Size 3 is accepted at the other depths, so this error comes from the 24 bits.
  EXPECT_EQ(V_MaxFilterBitmap(&colour, 3), VK_ERR_UNSUPPORTED_DEPTH);
  V_FreeBitmap(&colour);
}

}  // namespace
