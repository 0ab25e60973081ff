// Pictures: cropping, transforms, transparency, the host round trip and
// off-screen engines.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DrawPicture.h"
#include "DrawingCanvas.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// A 24-bit picture whose pixel (x, y) on the page holds blue = x, green = y.
struct Picture {
  // Owned by the struct and freed in its destructor. The tests pass its address to functions that
  // may replace the pixels, size and depth, so read the fields again after each call.
  BITMAPHANDLE h{};
  Picture(int w, int hgt, int view = VK_VIEW_TOPLEFT) {
    h.XResolution = h.YResolution = 96;
    EXPECT_EQ(V_CreateBitmap(&h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, hgt, 24,
                             VK_ORDER_BGR, nullptr, view, nullptr, 0),
              1);
    for (int y = 0; y < hgt; ++y) {
      // Bottom-up bitmaps store the page's last row first. With 100 rows, page row 0 goes to
      // stored row 99.
      const int row = view == VK_VIEW_BOTTOMLEFT ? hgt - 1 - y : y;
      // Steps by BytesPerLine and not by 3 * w, because stored rows can be padded.
      uint8_t* p = h.Data + size_t(row) * h.BytesPerLine;
      for (int x = 0; x < w; ++x) {
        // Coordinates are kept in single bytes, so they identify a pixel only up to 256 columns
        // and rows.
        p[3 * x] = uint8_t(x);
        p[3 * x + 1] = uint8_t(y);
        p[3 * x + 2] = 0x80;
      }
    }
  }
  ~Picture() { V_FreeBitmap(&h); }
  // Blue and green of the first stored row's first pixel.
  int FirstX() const { return h.Data[0]; }
  int FirstY() const { return h.Data[1]; }
};

TEST(DrawPicture, CropByFractions) {
  // Fractions of the full size to cut from each side. Cutting 0.1 left and right of 100 leaves 80
  // columns starting at 10; a third from each side leaves 33 starting at 33. 0.7 and 0.5 together
  // exceed the whole, so that row stays uncropped.
  struct Case {
    double l, t, r, b;
    int view;
    int width, height, firstX, firstY;  // after the crop; firstY of stored row 0
  } const kCases[] = {
      {0.1, 0, 0.1, 0, VK_VIEW_TOPLEFT, 80, 100, 10, 0},
      // Exactly half cut away is still a crop.
      {0.5, 0, 0, 0, VK_VIEW_TOPLEFT, 50, 100, 50, 0},
      {0, 0.25, 0, 0, VK_VIEW_TOPLEFT, 100, 75, 0, 25},
      // Bottom-up rows: stored row 0 is the page's bottom row, kept.
      {0, 0.25, 0, 0, VK_VIEW_BOTTOMLEFT, 100, 75, 0, 99},
      {0, 0, 0, 0.25, VK_VIEW_BOTTOMLEFT, 100, 75, 0, 74},
      {1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3, VK_VIEW_TOPLEFT, 33, 33, 33, 33},
      // Nothing left, or nothing to cut: untouched.
      {0.7, 0, 0.5, 0, VK_VIEW_TOPLEFT, 100, 100, 0, 0},
      {0, 0, 0, 0, VK_VIEW_TOPLEFT, 100, 100, 0, 0},
      {NAN, 0, 0, 0, VK_VIEW_TOPLEFT, 100, 100, 0, 0},
  };
  for (const Case& k : kCases) {
    Picture p(100, 100, k.view);
    // The status is 1 even when the fractions are unusable, so the size is what shows whether a
    // crop took place.
    EXPECT_EQ(Bitmap_CropFractions(&p.h, k.l, k.t, k.r, k.b), 1);
    EXPECT_EQ(p.h.Width, k.width) << k.l << " " << k.t;
    EXPECT_EQ(p.h.Height, k.height) << k.l << " " << k.t;
    EXPECT_EQ(p.FirstX(), k.firstX) << k.l << " " << k.t;
    // Reads stored row 0, which is the bottom of the page in a bottom-up bitmap. Cutting a quarter
    // off the bottom leaves page rows 0 to 74, so the value is 74.
    EXPECT_EQ(p.FirstY(), k.firstY) << k.l << " " << k.t;
  }
  EXPECT_EQ(Bitmap_CropFractions(nullptr, 0.1, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
}

// A box of 0.5 by 0.25 at 96 per unit, that is 48 by 24 pixels. The fields left at zero ask for no
// crop, flip, mirror or rotation.
DrawPictureInfo Info() {
  DrawPictureInfo info{};
  info.x = 1;
  info.y = 2;
  info.width = 0.5;
  info.height = 0.25;
  info.resolution = 96;
  return info;
}

TEST(DrawPicture, FlipsMirrorsAndSizes) {
  {
    Picture p(40, 20);
    DrawPictureInfo info = Info();
    // A copy of all the pixel bytes, because the call works on the bitmap in place.
    const std::vector<uint8_t> before(p.h.Data, p.h.Data + p.h.DataSize);
    EXPECT_EQ(Bitmap_ApplyPictureTransform(&p.h, &info, 0), 1);  // nothing asked
    EXPECT_EQ(std::vector<uint8_t>(p.h.Data, p.h.Data + p.h.DataSize), before);
  }
  {
    Picture p(40, 20);
    DrawPictureInfo info = Info();
    info.flip = 1;
    EXPECT_EQ(Bitmap_ApplyPictureTransform(&p.h, &info, 0), 1);
    // The last of the 20 rows, page row 19, is now stored first. The column is unchanged, which
    // tells a flip from a mirror.
    EXPECT_EQ(p.FirstY(), 19);
    EXPECT_EQ(p.FirstX(), 0);
  }
  {
    Picture p(40, 20);
    DrawPictureInfo info = Info();
    info.mirror = 1;
    EXPECT_EQ(Bitmap_ApplyPictureTransform(&p.h, &info, 0), 1);
    EXPECT_EQ(p.h.Width, 40);
    EXPECT_EQ(p.h.Height, 20);
    // Column 39 has moved to the front while the row stays 0.
    EXPECT_EQ(p.FirstX(), 39);
    EXPECT_EQ(p.FirstY(), 0);
    EXPECT_EQ(info.width, 0.5);  // the box stays
  }
  {
    Picture p(40, 20);
    DrawPictureInfo info = Info();  // 0.5 x 0.25 at 96 per unit: 48 x 24 pixels
    // A last argument of 1 asks for the bitmap to be resized to the box; with 0 it keeps its own
    // size.
    EXPECT_EQ(Bitmap_ApplyPictureTransform(&p.h, &info, 1), 1);
    EXPECT_EQ(p.h.Width, 48);
    EXPECT_EQ(p.h.Height, 24);
    EXPECT_DOUBLE_EQ(info.width, 0.5);
    EXPECT_DOUBLE_EQ(info.height, 0.25);
  }
  // No bitmap and no record count as nothing to do, unlike the crop, which refuses a null bitmap.
  EXPECT_EQ(Bitmap_ApplyPictureTransform(nullptr, nullptr, 1), 1);
  {
    // Values from a damaged document: refused by the kernel, never a crash.
    Picture p(40, 20);
    DrawPictureInfo info = Info();
    // 1e30 * 96 pixels fits no bitmap size, so the status is negative.
    info.width = 1e30;
    EXPECT_LT(Bitmap_ApplyPictureTransform(&p.h, &info, 1), 0);
    info = Info();
    info.width = NAN;
    EXPECT_LT(Bitmap_ApplyPictureTransform(&p.h, &info, 1), 0);
    info = Info();
    info.rotation = NAN;
    // A rotation that is not a number is treated as no rotation, while a NaN width is an error
    // once a resize is asked for.
    EXPECT_EQ(Bitmap_ApplyPictureTransform(&p.h, &info, 0), 1);
    EXPECT_EQ(p.h.Width, 40);
  }
}

// A turn grows the bitmap; its white corners become transparent and the
// box moves to the turned picture (units of twice the bitmap's dpi).
TEST(DrawPicture, RotationMakesTheCornersTransparent) {
  Picture p(40, 20);
  DrawPictureInfo info = Info();
  info.rotation = 30.5;
  EXPECT_EQ(Bitmap_ApplyPictureTransform(&p.h, &info, 0), 1);
  // Read after the turn, because the expected box below depends on the size the bitmap really got.
  const int w1 = p.h.Width, h1 = p.h.Height;
  const double ang = 30.5 * 3.14159265358979 / 180;
  // The turned 40 by 20 picture needs about 34.5 + 10.2 = 44.6 columns and 20.3 + 17.2 = 37.5
  // rows. The tolerance allows for rounding to whole pixels.
  EXPECT_NEAR(w1, 40 * std::cos(ang) + 20 * std::sin(ang), 2);
  EXPECT_NEAR(h1, 40 * std::sin(ang) + 20 * std::cos(ang), 2);
  ASSERT_EQ(p.h.BitsPerPixel, 32);
  const double r = 2.0 * p.h.XResolution;
  // Half of the growth goes to each side, so the centre stays put. A width of 45 would give 1 - 5
  // / 192 / 2, about 0.987.
  EXPECT_DOUBLE_EQ(info.x, 1 + (40 - w1) / r * 0.5);
  EXPECT_DOUBLE_EQ(info.y, 2 + (20 - h1) / r * 0.5);
  EXPECT_DOUBLE_EQ(info.width, w1 / r);
  EXPECT_DOUBLE_EQ(info.height, h1 / r);
  // Four bytes per pixel with alpha last.
  auto alpha = [&](int x, int y) { return p.h.Data[size_t(y) * p.h.BytesPerLine + 4 * x + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(w1 - 1, h1 - 1), 0);
  // The picture's third byte is 0x80 everywhere, so none of its own pixels is pure white and the
  // middle stays opaque.
  EXPECT_EQ(alpha(w1 / 2, h1 / 2), 255);
}

TEST(DrawPicture, MakeWhiteTransparentOnlyTakesPureWhite) {
  Picture p(4, 1);
  uint8_t* px = p.h.Data;
  std::memset(px, 0xFF, 3);          // pure white
  // The second pixel differs from white by one step in a single channel, which must be enough to
  // keep it opaque.
  px[3] = px[4] = 0xFF, px[5] = 0xFE;  // almost white
  EXPECT_EQ(Bitmap_MakeWhiteTransparent(&p.h), 1);
  ASSERT_EQ(p.h.BitsPerPixel, 32);
  // The alpha bytes of the first three pixels are at 3, 7 and 11. The third pixel still has its
  // original colour.
  EXPECT_EQ(p.h.Data[3], 0);
  EXPECT_EQ(p.h.Data[7], 255);
  EXPECT_EQ(p.h.Data[11], 255);
}

// A 4-bit picture whose transparent entry 3 is black; pixels 0..3 use
// entries 3, 7, 1, 3.
struct PalettePicture {
  BITMAPHANDLE h{};
  // With twin set, entry 7 gets the same black as entry 3, so the colour alone no longer tells
  // which pixels are transparent.
  explicit PalettePicture(bool twin) {
    VK_RGBQUAD pal[16] = {};
    // The greys run from 15 to 255 in steps of 16. None of them is black, so without a twin entry
    // 3 is the one black entry.
    for (int i = 0; i < 16; ++i) pal[i] = {uint8_t(16 * i + 15), uint8_t(16 * i + 15), uint8_t(16 * i + 15), 0};
    pal[3] = {0, 0, 0, 0};
    if (twin) pal[7] = pal[3];
    EXPECT_EQ(V_CreateBitmap(&h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 4, 1, 4,
                             VK_ORDER_BGR, pal, VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    // Two pixels to a byte, the left one in the high half: 0x37 holds entries 3 and 7, 0x13 holds
    // 1 and 3.
    h.Data[0] = 0x37;
    h.Data[1] = 0x13;
    h.Flags |= VK_BMF_TRANSPARENT;
    h.TransparentColor = 0x01000003;
  }
  ~PalettePicture() { V_FreeBitmap(&h); }
};

TEST(DrawPicture, TransparencyToAlphaWhenTheColourIsShared) {
  {
    PalettePicture p(false);
    // No other entry shares the colour, so the bitmap keeps its palette and its transparent flag.
    EXPECT_EQ(DrawObjs_TransparencyToAlpha(&p.h), 1);
    EXPECT_EQ(p.h.BitsPerPixel, 4);
    EXPECT_TRUE(p.h.Flags & VK_BMF_TRANSPARENT);
  }
  PalettePicture p(true);
  // The shared black forces a conversion to 32 bits, where alpha is set for each pixel from its
  // entry number. The flag is cleared because alpha now carries the information.
  EXPECT_EQ(DrawObjs_TransparencyToAlpha(&p.h), 1);
  ASSERT_EQ(p.h.BitsPerPixel, 32);
  EXPECT_FALSE(p.h.Flags & VK_BMF_TRANSPARENT);
  // Points at the alpha of pixel 0; each further pixel is 4 bytes on.
  const uint8_t* a = p.h.Data + 3;
  EXPECT_EQ(a[0], 0);     // entry 3
  EXPECT_EQ(a[4], 255);   // entry 7, the same black but not transparent
  EXPECT_EQ(a[8], 255);
  EXPECT_EQ(a[12], 0);
  EXPECT_EQ(DrawObjs_TransparencyToAlpha(nullptr), 1);
}

// Function 7 of a test host: records its arguments and encodes through the
// file host.
struct HostRecord {
  int calls = 0;
  int32_t format = 0, bpp = 0;
  int width = 0, height = 0;
  bool fail = false;
};
// Global because the host function is a plain function pointer with no argument for the test's own
// data. Tests reset it before a load whose record they check.
HostRecord g_host;

int TestToGlobal(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                 uint64_t* size, void* reserved) {
  ++g_host.calls;
  g_host.format = format;
  g_host.bpp = bpp;
  // The size is copied during the call, so the checks afterwards do not depend on the bitmap still
  // existing.
  g_host.width = bitmap->Width;
  g_host.height = bitmap->Height;
  // Encodes even when a failure is asked for. The caller then gets an error together with a filled
  // handle, the case in which a handle could leak.
  const int status = V_SaveBitmapMemoryA(handle, bitmap, format, bpp, quality, size);
  (void)reserved;
  return g_host.fail ? VK_ERR_FORMAT : status;
}
void* Getter(int32_t number) { return number == 7 ? reinterpret_cast<void*>(&TestToGlobal) : nullptr; }
void* EmptyGetter(int32_t) { return nullptr; }

std::vector<uint8_t> Png(int w, int h) {
  Picture p(w, h);
  void* handle = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(V_SaveBitmapMemoryA(&handle, &p.h, 75, 0, 0, &size), 1);
  const auto* bytes = static_cast<const uint8_t*>(handle);
  // The bytes are copied out before the handle is freed, so the result owns its memory.
  std::vector<uint8_t> out(bytes, bytes + size);
  V_GlobalFree(handle);
  return out;
}

TEST(DrawPicture, LoadPictureThroughTheHost) {
  const std::vector<uint8_t> png = Png(100, 50);
  // Counted after Png has freed its own handle, so later differences come from the calls under
  // test.
  const int64_t handles = V_ResourceCount(VK_RESOURCE_HANDLE);
  g_host = {};
  DrawPictureInfo info = Info();
  info.cropLeft = 0.1;
  info.cropRight = 0.1;
  // A tenth is cut from each side of 100 columns, so the host sees 80 by 50. Without a rotation
  // the picture is not resized to its box of 48 by 24.
  EXPECT_EQ(DrawObjs_LoadPicture(V_LoadBitmapMemoryA, Getter, png.data(), png.size(), &info), 1);
  EXPECT_EQ(g_host.calls, 1);
  EXPECT_EQ(g_host.format, 75);
  EXPECT_EQ(g_host.bpp, 24);
  EXPECT_EQ(g_host.width, 80);
  EXPECT_EQ(g_host.height, 50);
  ASSERT_NE(info.handle, nullptr);
  EXPECT_GT(info.dataSize, 8u);
  // One handle more than before: the one in info.handle, which the caller has to free.
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), handles + 1);
  BITMAPHANDLE back{};
  // Loading the encoded bytes again shows that the handle holds a complete picture of the cropped
  // width.
  ASSERT_EQ(V_LoadBitmapMemoryA(info.handle, &back, VK_BITMAPHANDLE_SIZE, 0, 1, info.dataSize,
                                nullptr, nullptr),
            1);
  EXPECT_EQ(back.Width, 80);
  V_FreeBitmap(&back);
  // Freeing also clears the field, which makes the second call below harmless.
  EXPECT_EQ(DrawObjs_FreePictureHandle(&info), 1);
  EXPECT_EQ(info.handle, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), handles);
  EXPECT_EQ(DrawObjs_FreePictureHandle(&info), 1);

  // A turned picture is sized to its box first.
  g_host = {};
  info = Info();
  info.rotation = 90;
  EXPECT_EQ(DrawObjs_LoadPicture(V_LoadBitmapMemoryA, Getter, png.data(), png.size(), &info), 1);
  // The box is 48 by 24 pixels, and the quarter turn swaps the sides.
  EXPECT_EQ(g_host.width, 24);
  EXPECT_EQ(g_host.height, 48);
  DrawObjs_FreePictureHandle(&info);

  // A failing host function keeps no handle.
  g_host = {};
  g_host.fail = true;
  info = Info();
  // The load reports 1 although the host failed. The missing handle is the sign, and the count
  // shows that the one the host made was released.
  EXPECT_EQ(DrawObjs_LoadPicture(V_LoadBitmapMemoryA, Getter, png.data(), png.size(), &info), 1);
  EXPECT_EQ(info.handle, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), handles);

  // No function 7: a handle the record held is released.
  info = Info();
  // A real block put in by hand, so that the load has something to release.
  info.handle = V_GlobalAllocInit(16, __LINE__, __FILE__);
  EXPECT_EQ(DrawObjs_LoadPicture(V_LoadBitmapMemoryA, EmptyGetter, png.data(), png.size(), &info), 1);
  EXPECT_EQ(info.handle, nullptr);

  // Damaged bytes are skipped, no load function is an error.
  g_host = {};
  const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_EQ(DrawObjs_LoadPicture(V_LoadBitmapMemoryA, Getter, junk, sizeof junk, &info), 1);
  // The picture could not be read, so the host was not asked to encode anything, and the status is
  // still 1.
  EXPECT_EQ(g_host.calls, 0);
  EXPECT_EQ(info.handle, nullptr);
  EXPECT_EQ(DrawObjs_LoadPicture(nullptr, Getter, png.data(), png.size(), &info), VK_ERR_INDEX_RANGE);
  EXPECT_EQ(DrawObjs_LoadPicture(V_LoadBitmapMemoryA, Getter, png.data(), png.size(), nullptr),
            VK_ERR_INVALID_PARAMETER);
}

TEST(DrawPicture, OffScreenPictures) {
  BITMAPHANDLE none{};
  vkdrw::Engine* engine = nullptr;
  // A null bitmap and a bitmap without pixels give different errors, and the engine pointer stays
  // null in both cases.
  EXPECT_EQ(DrawObjs_CreateBitmapEngine2x(&engine, nullptr, nullptr), VK_ERR_NULL_POINTER);
  EXPECT_EQ(DrawObjs_CreateBitmapEngine2x(&engine, nullptr, &none), VK_ERR_NO_BITMAP_DATA);
  EXPECT_EQ(engine, nullptr);

  BITMAPHANDLE bitmap{};
  bitmap.XResolution = bitmap.YResolution = 96;
  ASSERT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 40, 40, 32,
                           VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
            1);
  ASSERT_EQ(DrawObjs_CreateBitmapEngine2x(&engine, nullptr, &bitmap), 1);
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color black{255, 0, 0, 0};
  ASSERT_EQ(engine->CreateSolidBrush(&brush, &black), 1);
  EXPECT_EQ(engine->DrawRectangle(nullptr, brush, 0, 0, 10, 10), 1);
  // The brush belongs to the engine and is disposed before PictureBitmapToHandle destroys that
  // engine below.
  engine->DisposeObject(brush);
  auto alpha = [&](int x, int y) { return bitmap.Data[size_t(y) * bitmap.BytesPerLine + 4 * x + 3]; };
  // A rectangle of 10 by 10 drawn at double scale covers pixels 0 to 19, so 19 is inked and 21 is
  // not.
  EXPECT_EQ(alpha(19, 19), 255);  // drawn at twice the size
  EXPECT_EQ(alpha(21, 21), 0);

  const int64_t handles = V_ResourceCount(VK_RESOURCE_HANDLE);
  g_host = {};
  DrawPictureInfo info{};
  info.x = info.y = 1;
  info.width = info.height = 2;
  // The getter finds no function 7, which is an error here, whereas DrawObjs_LoadPicture returns 1
  // in that case.
  EXPECT_EQ(DrawObjs_PictureBitmapToHandle(&engine, &bitmap, nullptr, EmptyGetter, &info),
            VK_ERR_CODEC_NO_READ_CALLBACK);
  EXPECT_EQ(engine, nullptr);  // destroyed on the way
  // Works with the engine already gone, because the bitmap still holds what was drawn.
  EXPECT_EQ(DrawObjs_PictureBitmapToHandle(&engine, &bitmap, nullptr, Getter, &info), 1);
  EXPECT_EQ(g_host.bpp, 32);
  EXPECT_EQ(g_host.format, 75);
  ASSERT_NE(info.handle, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), handles + 1);
  // The box grows by 1/15, its left and top edges moving out by that much. A single shift also
  // shows that the failed call above left the record alone.
  EXPECT_DOUBLE_EQ(info.x, 1 - 1.0 / 15);
  EXPECT_DOUBLE_EQ(info.y, 1 - 1.0 / 15);
  EXPECT_DOUBLE_EQ(info.width, 2 + 1.0 / 15);
  EXPECT_DOUBLE_EQ(info.height, 2 + 1.0 / 15);
  DrawObjs_FreePictureHandle(&info);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), handles);
  // With no getter at all the call succeeds, unlike with a getter that returns null.
  EXPECT_EQ(DrawObjs_PictureBitmapToHandle(&engine, &bitmap, nullptr, nullptr, &info), 1);
  // Frees the bitmap as well as the engine, and accepts an engine that is already null, so the
  // test makes no separate call to free the bitmap.
  EXPECT_EQ(DrawObjs_DestroyBitmapEngine(&engine, &bitmap), 1);
  EXPECT_FALSE(bitmap.Flags & VK_BMF_ALLOCATED);
}

TEST(DrawPicture, DrawBitmapRectPlacesThePicture) {
  DrawingCanvas c(40, 40, false);
  Picture p(2, 2);
  std::memset(p.h.Data, 0, size_t(p.h.DataSize));  // black
  // The whole 2 by 2 source is stretched to 20 by 20 at (10, 10), which covers pixels 10 to 29.
  // The probes at 5 and 31 lie outside it.
  EXPECT_EQ(DrawObjs_DrawBitmapRect(c.engine, &p.h, 10, 10, 20, 20, 0, 0, 2, 2), 1);
  EXPECT_EQ(c.Rgb(5, 5), 0xFFFFFFu);
  EXPECT_EQ(c.Rgb(20, 20), 0u);
  EXPECT_EQ(c.Rgb(29, 29), 0u);
  EXPECT_EQ(c.Rgb(31, 31), 0xFFFFFFu);
  EXPECT_EQ(DrawObjs_DrawImage(c.engine, nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
