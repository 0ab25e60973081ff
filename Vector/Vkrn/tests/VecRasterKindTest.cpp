/*
 * Stores raster objects in a drawing and checks that their bitmap survives drawing, hit testing,
 * reading back, dumping and rotation. Raster gives each object its own copy of a source bitmap,
 * which the test frees with V_VecFreeObject once the object has been stored or checked. A second
 * test stores several bit depths and looks at the depth left in the caller's object.
 */
#include <gtest/gtest.h>

#include "VecDumpStreams.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace {

struct Image {
  BITMAPHANDLE h{};
  Image(int w, int hh, int bpp = 24) {
    V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hh, bpp, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                   0);
  }
  ~Image() { V_FreeBitmap(&h); }
  // V_GetPixelColor takes the row before the column. The mask keeps the 24 colour bits, so that
  // values compare with plain constants.
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
};

// The returned object owns a copy of bm, so bm may go away first, and the caller must free the
// object.
VecRasterObject Raster(double x1, double y1, double x2, double y2, const BITMAPHANDLE& bm) {
  VecRasterObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_RASTER;
  o.p1 = {x1, y1, 0, 0};
  o.p2 = {x2, y2, 0, 0};
  o.bitmap.uStructSize = sizeof(VecBitmapDesc);
  V_CopyBitmap(&o.bitmap.bitmap, &bm, sizeof(BITMAPHANDLE), 0);
  return o;
}

}  // namespace

TEST(VecRasterKind, StoreDrawHitDumpAndRotate) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
  Image src(4, 2);
  V_FillBitmap(&src.h, 0x0000FF);
  VecRasterObject r = Raster(10, 10, 50, 30, src.h);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RASTER, &r, &h), 1);
  // Freed before anything is drawn, so the later checks prove that the drawing holds its own copy
  // of the bitmap.
  V_VecFreeObject(VEC_KIND_RASTER, &r);
  Image out(60, 60);
  ASSERT_EQ(V_VecRealize(&out.h, d.get(), 1), 1);
  // The view is 60 high with y upwards, so logical y 10 to 30 covers device rows 30 to 50. The two
  // white samples lie left of the box and above it.
  EXPECT_EQ(out.At(30, 40), 0x0000FFu);  // inside the box (logical 30, 20)
  EXPECT_EQ(out.At(5, 40), 0xFFFFFFu);
  EXPECT_EQ(out.At(30, 10), 0xFFFFFFu);
  VecObject got{};
  VecDevicePoint p{30, 40};
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.kind, uint32_t(VEC_KIND_RASTER));
  // Read back: corners and a copy of the pooled bitmap.
  VecRasterObject back{};
  back.header = h;
  // Must follow the header copy, which would otherwise overwrite the size with that of h.
  back.header.uStructSize = sizeof(back);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, VEC_KIND_RASTER, &back), 1);
  EXPECT_EQ(back.p2.x, 50);
  EXPECT_EQ(back.bitmap.bitmap.Width, 4);
  V_VecFreeObject(VEC_KIND_RASTER, &back);
  // Dumped with its raster record and read back to the same pixels.
  DumpSink sink("raster-dump");
  ASSERT_EQ(V_VecDumpSaveVector(sink.h, d.get()), 1);
  std::vector<uint8_t> bytes = sink.Finish();
  // Gets no FitView call: the view has to come from the dump for the pixels to match.
  Drawing e;
  {
    DumpSource in("raster-dump-in", bytes);
    ASSERT_EQ(V_VecDumpLoadVector(in.h, e.get()), 1);
  }
  Image again(60, 60);
  ASSERT_EQ(V_VecRealize(&again.h, e.get(), 1), 1);
  for (int y = 0; y < 60; y += 3)
    for (int x = 0; x < 60; x += 3) ASSERT_EQ(out.At(x, y), again.At(x, y)) << x << "," << y;
  // A quarter turn about Z turns the pooled bitmap.
  VecPoint turn{0, 0, 90, 0};
  // A 4 x 2 bitmap becomes 2 x 4. The earlier copy in back was freed above, so the object can be
  // filled again.
  ASSERT_EQ(V_VecSetRotation(d.get(), &turn, &h, nullptr, 0), 1);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, VEC_KIND_RASTER, &back), 1);
  EXPECT_EQ(back.bitmap.bitmap.Width, 2);
  EXPECT_EQ(back.bitmap.bitmap.Height, 4);
  V_VecFreeObject(VEC_KIND_RASTER, &back);
}

// A depth of 16 is raised to 24, while 1, 4, 8 and 32 are kept.
TEST(VecRasterKind, DepthsNormalisedOnStore) {
  Drawing d;
  AddLayer(d.get(), "A");
  struct Case {
    int bpp, want;
  } cases[] = {{16, 24}, {4, 4}, {1, 1}, {8, 8}, {32, 32}};
  for (const Case& c : cases) {
    Image src(3, 3, c.bpp);
    VecRasterObject r = Raster(0, 0, 3, 3, src.h);
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RASTER, &r, &h), 1) << c.bpp;
    EXPECT_EQ(r.bitmap.bitmap.BitsPerPixel, c.want) << c.bpp;  // converted in the caller's descriptor
    V_VecFreeObject(VEC_KIND_RASTER, &r);
  }
}
