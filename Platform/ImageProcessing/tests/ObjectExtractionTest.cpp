// Connected objects and the content bound of boxes over them.
#include <gtest/gtest.h>

#include <cstring>

#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

// Draws ink rectangles on a white 1-bit page, extracts its connected objects and asks for the
// bounds of the ink near given boxes. Page owns the bitmap, while Options and Record fill in the
// structure sizes that the calls check. The data from V_ExtractObjectsBitmap feeds
// V_ExtractObjects_CalcContentBound and is released with V_ExtractObjects_FreeData.
struct Page {
  Page() {
    memset(&bitmap, 0, sizeof(bitmap));
    EXPECT_EQ(V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 300, 120, 1, VK_ORDER_BGR, nullptr, 1,
                             nullptr, 0),
              1);
    V_FillBitmap(&bitmap, 0xFFFFFF);
  }
  ~Page() { V_FreeBitmap(&bitmap); }
  void Ink(int l, int t, int r, int b) {
    // Right and bottom are exclusive: Ink(50, 40, 60, 70) covers 10 by 30 pixels.
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) V_PutPixelColor(&bitmap, y, x, 0);
  }
  BITMAPHANDLE bitmap;
};

VKEXTRACTOBJECTSOPTIONS Options() {
  // Static because the returned options keep a pointer to it.
  static VKEXTRACTOBJECTSSUBOPTIONS sub = {12, {0, 0}};
  VKEXTRACTOBJECTSOPTIONS o = {};
  o.uStructSize = sizeof(o);
  o.Flags = 0x246;
  o.Mode = 5;
  o.Sub = &sub;
  o.Count = 1;
  return o;
}

VKOBJECTBOUNDRECORD Record(int l, int t, int r, int b) {
  VKOBJECTBOUNDRECORD rec = {};
  rec.uStructSize = sizeof(rec);
  rec.InLeft = l, rec.InTop = t, rec.InRight = r, rec.InBottom = b;
  return rec;
}

}  // namespace

TEST(ObjectExtraction, ContentBoundsOfBoxes) {
  Page page;
  page.Ink(50, 40, 60, 70);
  page.Ink(100, 40, 110, 70);  // a stroke that a cut box misses in part
  page.Ink(110, 60, 140, 62);
  VKEXTRACTOBJECTSOPTIONS options = Options();
  pVKOBJECTSDATA data = nullptr;
  ASSERT_EQ(V_ExtractObjectsBitmap(&page.bitmap, &options, &data), 1);
  ASSERT_NE(data, nullptr);
  VKOBJECTBOUNDRECORD records[] = {Record(45, 35, 65, 75), Record(150, 40, 170, 70), Record(98, 38, 112, 72),
                                   Record(-1000000, -5, INT32_MAX, 2)};
  VKCONTENTBOUNDOPTIONS bound = {};
  bound.uStructSize = sizeof(bound);
  bound.Margin = 4;
  ASSERT_EQ(V_ExtractObjects_CalcContentBound(data, records, 4, &bound), 1);
  // The third object reaches x = 140, but its box ends at 112, so the bound stops at 112 plus the
  // margin of 4. The second box starts at 150, and even widened to 146 it meets no ink. In the
  // fourth, INT32_MAX plus the margin exceeds 32 bits, and the answer must still be empty.
  const int32_t want[4][4] = {{50, 40, 60, 70}, {0, 0, 0, 0}, {100, 40, 116, 70}, {0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].OutLeft, want[i][0]) << i;
    EXPECT_EQ(records[i].OutTop, want[i][1]) << i;
    EXPECT_EQ(records[i].OutRight, want[i][2]) << i;
    EXPECT_EQ(records[i].OutBottom, want[i][3]) << i;
  }
  EXPECT_EQ(V_ExtractObjects_FreeData(data), 1);
}

TEST(ObjectExtraction, BadArguments) {
  Page page;
  VKEXTRACTOBJECTSOPTIONS options = Options();
  // Starts as a non-null pointer, so the null check below proves that the failed call reset it.
  pVKOBJECTSDATA data = reinterpret_cast<pVKOBJECTSDATA>(&options);
  EXPECT_EQ(V_ExtractObjectsBitmap(nullptr, &options, &data), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(data, nullptr);
  options.uStructSize = 56;
  EXPECT_EQ(V_ExtractObjectsBitmap(&page.bitmap, &options, &data), VK_ERR_RECORD_SIZE);
  options = Options();
  ASSERT_EQ(V_ExtractObjectsBitmap(&page.bitmap, &options, &data), 1);
  VKCONTENTBOUNDOPTIONS bound = {};
  bound.uStructSize = sizeof(bound);
  VKOBJECTBOUNDRECORD record = Record(0, 0, 10, 10);
  record.uStructSize = 32;
  EXPECT_EQ(V_ExtractObjects_CalcContentBound(data, &record, 1, &bound), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_ExtractObjects_CalcContentBound(data, nullptr, 1, &bound), VK_ERR_INVALID_PARAMETER);
  // A null array is accepted when the count is zero.
  EXPECT_EQ(V_ExtractObjects_CalcContentBound(data, nullptr, 0, &bound), 1);
  EXPECT_EQ(V_ExtractObjects_FreeData(data), 1);
  EXPECT_EQ(V_ExtractObjects_FreeData(nullptr), 1);
}
