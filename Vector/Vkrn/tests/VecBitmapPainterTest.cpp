/*
 * Checks how bitmaps are copied into a drawing's brush and bitmap pools, how a one-bit bitmap
 * becomes a grey ramp, and how a bitmap is painted into a device rectangle. The pool tests follow
 * an entry from VecAttribAdd through reading it back by index to VecAttribRelease, after which the
 * pool must be empty. The painting test goes through a renderer opened on a bitmap and reads the
 * pixels afterwards.
 */
#include <gtest/gtest.h>

#include "DRWRender.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace {
// Owns a bitmap for the length of a scope. Hand on the handle h rather than a copy of the struct,
// since each Bm frees its data when destroyed. The constructor uses EXPECT because the ASSERT
// macros contain a return and do not compile there.
struct Bm {
  BITMAPHANDLE h{};
  explicit Bm(int w, int hgt, int bpp, const VK_RGBQUAD* pal = nullptr) {
    EXPECT_EQ(V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hgt, bpp, VK_ORDER_BGR, pal, VK_VIEW_TOPLEFT,
                             nullptr, 0),
              1);
  }
  ~Bm() { V_FreeBitmap(&h); }
};
}  // namespace

TEST(VecBitmapPainter, BrushBitmapsAreCopiedAtANormalDepth) {
  Drawing d;
  struct Case {
    int bpp, stored;
  } cases[] = {{16, 24}, {4, 4}, {32, 24}, {24, 24}};
  for (auto& c : cases) {
    Bm src(8, 8, c.bpp);
    VecBrushDesc b{};
    b.uStructSize = sizeof(b);
    b.kind = 1;
    b.u.bitmap = src.h;
    int32_t index = -1;
    ASSERT_EQ(VecAttribAdd(d.get(), 0, nullptr, nullptr, nullptr, nullptr, &b, &index, nullptr, nullptr, nullptr,
                           nullptr),
              1);
    VecBrushDesc back;
    ASSERT_EQ(VecGetBrush(d.get(), index, &back), 1);
    EXPECT_EQ(back.u.bitmap.BitsPerPixel, c.stored) << c.bpp;
    EXPECT_NE(back.u.bitmap.Data, src.h.Data);
    // The index sits in the brush position and -1 fills the others. This was the sole reference,
    // so the entry goes and the pool is empty after the loop.
    EXPECT_EQ(VecAttribRelease(d.get(), 0, nullptr, -1, index, -1, -1, 0), 1);
  }
  EXPECT_EQ(d->attribs.brushes.nLive, 0);
}

TEST(VecBitmapPainter, BitmapPoolCopiesAndReleases) {
  Drawing d;
  Bm src(4, 4, 24);
  V_FillBitmap(&src.h, 0x0000FF);
  VecBitmapDesc desc{};
  desc.uStructSize = sizeof(desc);
  desc.bitmap = src.h;
  int32_t index = -1;
  ASSERT_EQ(VecAttribAdd(d.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &desc,
                         &index),
            1);
  VecBitmapDesc out{};
  ASSERT_EQ(VecGetBitmap(d.get(), index, &out), 1);
  EXPECT_EQ(V_GetPixelColor(&out.bitmap, 1, 1) & 0xFFFFFF, 0x0000FF);
  // The caller frees the bitmap it was handed; the pool's entry lives on until the release below.
  V_FreeBitmap(&out.bitmap);
  EXPECT_EQ(VecGetBitmap(d.get(), 9, &out), VK_ERR_VEC_BAD_BITMAP);
  EXPECT_EQ(VecAttribRelease(d.get(), 0, nullptr, -1, -1, -1, index, 0), 1);
  EXPECT_EQ(d->attribs.bitmaps.nLive, 0);
}

TEST(VecBitmapPainter, MonoBitmapsBecomeAGreyRampBetweenTheirColours) {
  VK_RGBQUAD pal[2] = {{255, 0, 0, 0}, {0, 255, 255, 0}};  // blue, yellow
  Bm bm(8, 8, 1, pal);
  ASSERT_EQ(VecBitmapGreyFromMono(&bm.h), 1);
  EXPECT_EQ(bm.h.BitsPerPixel, 8);
  // The ends of the ramp are the two old palette entries: index 0 is blue, and index 255 is
  // yellow, hence full red and no blue.
  EXPECT_EQ(bm.h.Palette[0].rgbBlue, 255);
  EXPECT_EQ(bm.h.Palette[255].rgbRed, 255);
  EXPECT_EQ(bm.h.Palette[255].rgbBlue, 0);
}

TEST(VecBitmapPainter, PaintsIntoTheDeviceRectangleUnlessTheViewIsTilted) {
  Bm target(40, 40, 24);
  V_FillBitmap(&target.h, 0xFFFFFF);
  Bm red(10, 10, 24);
  V_FillBitmap(&red.h, 0x0000FF);
  vkdrw::Engine* e = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &e, &target.h), 1);
  Drawing d;
  FitView(d.get(), 40, 40);
  {
    // The inner block ends the renderer's life before the engine it draws on is destroyed.
    DRWRender r;
    ASSERT_EQ(r.Begin(e, d.get(), 0), 1);
    VecRect rc{5, 5, 25, 25};
    ASSERT_EQ(VecPaintBitmap(&r, &red.h, &r.viewTransform, &d->camera, 0, &rc), 1);
    // The tilt is put on a copy, so the renderer's own transform stays level. A turn about X is
    // refused with an error code instead of being painted flat.
    VecTransformContext tilted = r.viewTransform;
    tilted.rotation.x = 20;
    EXPECT_EQ(VecPaintBitmap(&r, &red.h, &tilted, &d->camera, 0, &rc), VK_ERR_NOT_AVAILABLE);
    r.Release();
  }
  V_Drw_Destroy(e);
  EXPECT_EQ(V_GetPixelColor(&target.h, 15, 15) & 0xFFFFFF, 0x0000FF);
  EXPECT_EQ(V_GetPixelColor(&target.h, 30, 30) & 0xFFFFFF, 0xFFFFFF);
  EXPECT_EQ(red.h.Width, 10);  // the caller's bitmap is untouched
}
