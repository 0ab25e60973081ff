/*
 * Turns encoded picture bytes, or shapes drawn off-screen, into a PNG global handle kept in a
 * DrawPictureInfo. Loading runs decode, crop, transform and export in that order; the off-screen
 * route draws on a doubled engine from DrawObjs_CreateBitmapEngine2x and ends in
 * DrawObjs_PictureBitmapToHandle. Both routes can change the box in the record, so callers have to
 * place the picture by the values found after the call. The record owns its handle until
 * DrawObjs_FreePictureHandle. Status 1 means success, but also that there was nothing to do.
 */
#include "DrawPicture.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kPngFormat = 75;
constexpr int32_t kBitmapToGlobal = 7;
constexpr uint32_t kWhiteFill = 0xFFFFFF;

// A bitmap record of our own, freed on every way out.
struct LocalBitmap {
  BITMAPHANDLE h{};
  LocalBitmap() = default;
  LocalBitmap(const LocalBitmap&) = delete;
  LocalBitmap& operator=(const LocalBitmap&) = delete;
  ~LocalBitmap() {
    if (h.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&h);
  }
};

// Crop fractions and boxes come from documents: a NaN or a huge value must
// not reach an int conversion.
int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Undoes the V_ResourceAdd made when the handle was stored. The entry is removed while the handle
// still exists, and clearing the caller's pointer makes a second call do nothing.
void ReleaseHandle(void*& handle) {
  if (handle == nullptr) return;
  V_ResourceRemove(VK_RESOURCE_HANDLE, handle, __LINE__, __FILE__);
  WinGlobalUnlock(handle);
  V_OsFreeHandle(handle);
  handle = nullptr;
}

BitmapToGlobalFunction ToGlobalFunction(ServiceGetter getter) {
  return getter != nullptr ? reinterpret_cast<BitmapToGlobalFunction>(getter(kBitmapToGlobal))
                           : nullptr;
}

bool SameEntry(const VK_RGBQUAD& a, const VK_RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
         a.rgbReserved == b.rgbReserved;
}

}  // namespace

// Bottom-left bitmaps count rows from the bottom, so their first kept row comes from the bottom
// fraction. With height 200, top 0.1 and bottom 0.25, the offset is 50 for such a bitmap and 20
// otherwise; 130 rows stay either way. A crop that would leave no pixels is ignored and the bitmap
// stays whole.
int32_t Bitmap_CropFractions(BITMAPHANDLE* bitmap, double left, double top, double right,
                             double bottom) {
  if (bitmap == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double w = bitmap->Width, h = bitmap->Height;
  const int32_t l = TruncToInt(left * w);
  const int32_t nw = TruncToInt(w - (right * w + l));
  int32_t t, nh;
  if (bitmap->ViewPerspective == VK_VIEW_BOTTOMLEFT) {
    t = TruncToInt(bottom * h);
    nh = TruncToInt(h - (top * h + t));
  } else {
    t = TruncToInt(top * h);
    nh = TruncToInt(h - (t + bottom * h));
  }
  // Trim whenever something is cut away (a crop of exactly half is a crop).
  if (nw <= 0 || nh <= 0 || (nw == bitmap->Width && nh == bitmap->Height)) return 1;
  return V_TrimBitmap(bitmap, l, t, nw, nh);
}

int32_t Bitmap_MakeWhiteTransparent(BITMAPHANDLE* bitmap) {
  if (bitmap == nullptr) return VK_ERR_INVALID_PARAMETER;
  // The mask is read off a B,G,R copy pixel by pixel, so only pure white
  // turns transparent whatever the depth or palette.
  LocalBitmap rgb;
  int32_t status = V_CopyBitmap(&rgb.h, bitmap, VK_BITMAPHANDLE_SIZE, 0);
  if (status != 1) return status;
  if (rgb.h.BitsPerPixel != 24 || rgb.h.Order != VK_ORDER_BGR) {
    status = V_ColorResBitmap(&rgb.h, nullptr, VK_BITMAPHANDLE_SIZE, 24, VK_CRF_BYTEORDERBGR,
                              nullptr, nullptr, 0);
    if (status != 1) return status;
  }
  LocalBitmap mask;
  mask.h.XResolution = bitmap->XResolution;
  mask.h.YResolution = bitmap->YResolution;
  // The mask takes the size and view perspective of the copy, so row y means the same picture line
  // in both. Their strides differ (24 against 8 bits), hence the separate row addresses below.
  status = V_CreateBitmap(&mask.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, rgb.h.Width,
                          rgb.h.Height, 8, VK_ORDER_BGR, nullptr, rgb.h.ViewPerspective, nullptr, 0);
  if (status != 1) return status;
  for (int32_t y = 0; y < rgb.h.Height; ++y) {
    const uint8_t* in = rgb.h.Data + size_t(y) * size_t(rgb.h.BytesPerLine);
    uint8_t* out = mask.h.Data + size_t(y) * size_t(mask.h.BytesPerLine);
    for (int32_t x = 0; x < rgb.h.Width; ++x, in += 3)
      out[x] = in[0] == 0xFF && in[1] == 0xFF && in[2] == 0xFF ? 0 : 0xFF;  // grey ramp: 0 black
  }
  return V_SetBitmapAlpha(bitmap, &mask.h);
}

int32_t Bitmap_ApplyPictureTransform(BITMAPHANDLE* bitmap, DrawPictureInfo* info, int32_t resize) {
  if (bitmap == nullptr) return 1;
  if (info == nullptr) return VK_ERR_INVALID_PARAMETER;
  const int32_t w0 = bitmap->Width, h0 = bitmap->Height;
  int32_t status = 1;
  if (resize) {
    // Adding 0.5 before truncation rounds to the nearest pixel: width 1.5 at resolution 75 is
    // 112.5 and becomes 113.
    status = V_SizeBitmap(bitmap, TruncToInt(info->width * info->resolution + 0.5),
                          TruncToInt(info->height * info->resolution + 0.5), VK_SIZE_BICUBIC);
    if (status != 1) return status;
  }
  if (info->flip == 1) {
    status = V_FlipBitmap(bitmap);
    if (status != 1) return status;
  }
  if (info->mirror == 1) {
    // Left and right are swapped by a quarter turn, a top-bottom flip and the turn back. Pixel (x,
    // y) of a w by h bitmap goes to (h-1-y, x), then (h-1-y, w-1-x), and ends at (w-1-x, y).
    // Angles are in hundredths of a degree, and the resize flag lets the turned bitmap swap its
    // sides.
    status = V_RotateBitmap(bitmap, 9000, VK_ROTATE_RESIZE, kWhiteFill);
    if (status == 1) status = V_FlipBitmap(bitmap);
    if (status == 1) status = V_RotateBitmap(bitmap, -9000, VK_ROTATE_RESIZE, kWhiteFill);
    if (status != 1) return status;
  }
  if (info->rotation != 0) {
    status = V_RotateBitmap(bitmap, TruncToInt(info->rotation * 100), VK_ROTATE_RESIZE, kWhiteFill);
    if (status != 1) return status;
    const int32_t w1 = bitmap->Width, h1 = bitmap->Height;
    const double r = 2.0 * bitmap->XResolution;
    if (r > 0) {
      // Half of the growth goes to each side, so the centre of the box stays put. Without a
      // resize, 200 pixels turning into 300 at XResolution 50 give r = 100: x moves by -0.5 and
      // the width becomes 3.
      info->x += (w0 - w1) / r * 0.5;
      info->y += (h0 - h1) / r * 0.5;
      info->width = w1 / r;
      info->height = h1 / r;
    }
    // The turned picture's corners are white fill: they must not show.
    if (w1 != w0 || h1 != h0) {
      // A turn that keeps the size, such as a half turn, skips this step and leaves the bitmap's
      // alpha as it was.
      status = Bitmap_MakeWhiteTransparent(bitmap);
      if (status != 1) return status;
    }
  }
  // After a resize the box size is taken again from the real pixel counts, which include the
  // rounding and any growth from the turn.
  if (resize && info->resolution > 0) {
    info->width = bitmap->Width / info->resolution;
    info->height = bitmap->Height / info->resolution;
  }
  return 1;
}

int32_t DrawObjs_ContrastLevel(int32_t contrast) {
  constexpr int64_t kNeutral = 0x10000;
  const int64_t c = std::max<int64_t>(contrast, 0);
  // Linear up to neutral, then a curve that nears 1000: 0x8000 gives -500, 0x10000 gives 0,
  // 0x20000 gives 1000 - 500 = 500. Negative input counts as 0 and gives -1000.
  if (c <= kNeutral) return static_cast<int32_t>((c - kNeutral) * 1000 / kNeutral);
  return static_cast<int32_t>(1000 - kNeutral * 1000 / c);
}

int32_t DrawObjs_TransparencyToAlpha(BITMAPHANDLE* bitmap) {
  if (bitmap == nullptr || bitmap->BitsPerPixel > 8 || !(bitmap->Flags & VK_BMF_TRANSPARENT) ||
      bitmap->Palette == nullptr || bitmap->TransparentColor == 0)
    return 1;
  const int32_t index = bitmap->TransparentColor & 0xFF;
  const int32_t entries = bitmap->ColorCount;
  if (index >= entries) return 1;
  bool shared = false;
  // A colour key cannot tell two equal palette entries apart. If entries 0 and 5 are both black
  // and 5 is the transparent one, keying on black would also hide the pixels of entry 0, so that
  // case needs alpha by index.
  for (int32_t i = 0; i < entries && !shared; ++i)
    shared = i != index && SameEntry(bitmap->Palette[i], bitmap->Palette[index]);
  // The colour alone marks the transparent pixels: the drawing honours it.
  if (!shared) return 1;
  LocalBitmap copy;
  int32_t status = V_CopyBitmap(&copy.h, bitmap, VK_BITMAPHANDLE_SIZE, 0);
  if (status != 1) return status;
  // Recolouring the copy's palette makes a mask without touching pixels: the transparent index
  // turns black and the others white. Depths below 8 are then widened to 8 bits to serve as alpha.
  for (int32_t i = 0; i < entries; ++i) {
    const uint8_t v = i == index ? 0 : 0xFF;
    copy.h.Palette[i].rgbBlue = copy.h.Palette[i].rgbGreen = copy.h.Palette[i].rgbRed = v;
  }
  if (copy.h.BitsPerPixel != 8) {
    status = V_ColorResBitmap(&copy.h, nullptr, VK_BITMAPHANDLE_SIZE, 8,
                              VK_CRF_COLORCOUNT | VK_CRF_BYTEORDERBGR | VK_CRF_OPTIMIZEDPALETTE,
                              nullptr, nullptr, 256);
    if (status != 1) return status;
  }
  status = V_SetBitmapAlpha(bitmap, &copy.h);
  // Alpha now carries the transparency; with the flag left on, the colour key would still apply to
  // the opaque twin entry.
  if (status == 1) bitmap->Flags &= ~VK_BMF_TRANSPARENT;
  return status;
}

// Decoding failures, export failures and exceptions all return 1, so success does not prove that
// there is a picture: callers have to look at info->handle. A failing crop or transform does
// return its status. Cropping comes first because the transform sizes what is left to the box.
int32_t DrawObjs_LoadPicture(LoadFromMemoryFunction load, ServiceGetter getter, const void* bytes,
                             uint64_t count, DrawPictureInfo* info) {
  if (load == nullptr) return VK_ERR_INDEX_RANGE;
  if (info == nullptr || (bytes == nullptr && count > 0)) return VK_ERR_INVALID_PARAMETER;
  try {
    LocalBitmap bitmap;
    if (load(bytes, &bitmap.h, VK_BITMAPHANDLE_SIZE, 0, 0, count, nullptr, nullptr) != 1)
      return 1;  // one damaged picture never fails the page
    if (info->cropLeft != 0 || info->cropTop != 0 || info->cropRight != 0 ||
        info->cropBottom != 0) {
      const int32_t status = Bitmap_CropFractions(&bitmap.h, info->cropLeft, info->cropTop,
                                                  info->cropRight, info->cropBottom);
      if (status != 1) return status;
    }
    if (info->rotation != 0 || info->mirror == 1 || info->flip == 1) {
      const int32_t status = Bitmap_ApplyPictureTransform(&bitmap.h, info, 1);
      if (status != 1) return status;
    }
    if (getter != nullptr) {
      if (BitmapToGlobalFunction toGlobal = ToGlobalFunction(getter)) {
        uint64_t size = 0;
        const int status = toGlobal(&info->handle, &bitmap.h, kPngFormat, 24, 0, &size, nullptr);
        // Registered before the status is looked at, because ReleaseHandle removes the
        // registration and a failed export may still have set a handle.
        if (info->handle != nullptr)
          V_ResourceAdd(VK_RESOURCE_HANDLE, info->handle, __LINE__, __FILE__);
        info->dataSize = size;
        if (status != 1) ReleaseHandle(info->handle);
      } else {
        ReleaseHandle(info->handle);
      }
    }
    return 1;
  } catch (...) {
    return 1;
  }
}

int32_t DrawObjs_CreateBitmapEngine2x(vkdrw::Engine** out, void*, BITMAPHANDLE* bitmap) {
  if (bitmap == nullptr) return VK_ERR_NULL_POINTER;
  if (!(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_ERR_NO_BITMAP_DATA;
  if (out == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Engine* engine = nullptr;
  const int32_t status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, bitmap);
  if (status != 1) return status;
  vkdrw::Matrix m{};
  // The factor is applied on top of the engine's present transform, so whatever V_Drw_FromBitmap
  // set up is kept.
  engine->GetTransform(&m);
  V_Matrix_Scale(&m, 2, 2);
  engine->SetTransform(&m);
  engine->SetPageMode(2);
  *out = engine;
  return 1;
}

int32_t DrawObjs_DestroyBitmapEngine(vkdrw::Engine** holder, BITMAPHANDLE* bitmap) {
  // The engine draws on this bitmap, so it goes first.
  if (holder != nullptr && *holder != nullptr) {
    V_Drw_Destroy(*holder);
    *holder = nullptr;
  }
  if (bitmap != nullptr && (bitmap->Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(bitmap);
  return 1;
}

// Leaves the bitmap to the caller, while the engine is destroyed before the pixels are turned or
// exported. On the two returns ahead of that step the engine stays in the holder. The transform
// runs without sizing, as the bitmap already has its final pixels.
int32_t DrawObjs_PictureBitmapToHandle(vkdrw::Engine** holder, BITMAPHANDLE* bitmap, void*,
                                       ServiceGetter getter, DrawPictureInfo* info) {
  if (getter == nullptr || bitmap == nullptr || !(bitmap->Flags & VK_BMF_ALLOCATED)) return 1;
  if (info == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (holder != nullptr && *holder != nullptr) {
    V_Drw_Destroy(*holder);
    *holder = nullptr;
  }
  if (info->rotation != 0 || info->mirror != 0 || info->flip != 0)
    Bitmap_ApplyPictureTransform(bitmap, info, 0);
  BitmapToGlobalFunction toGlobal = ToGlobalFunction(getter);
  if (toGlobal == nullptr) return VK_ERR_CODEC_NO_READ_CALLBACK;
  info->conversion = 0;
  uint64_t size = 0;
  const int status = toGlobal(&info->handle, bitmap, kPngFormat, 32, 0, &size, nullptr);
  if (info->handle != nullptr) V_ResourceAdd(VK_RESOURCE_HANDLE, info->handle, __LINE__, __FILE__);
  info->dataSize = size;
  // A failed picture keeps no handle, as when loading.
  if (status != 1) ReleaseHandle(info->handle);
  // The origin moves back by the amount the size grows, so the right and bottom edges stay where
  // they were: x = 2 and width = 3 become about 1.933 and 3.067, still ending at 5. This happens
  // for a failed export too.
  const double grow = 1.0 / 15.0;
  info->x -= grow;
  info->y -= grow;
  info->width += grow;
  info->height += grow;
  return status;
}

int32_t DrawObjs_FreePictureHandle(DrawPictureInfo* holder) {
  if (holder != nullptr) ReleaseHandle(holder->handle);
  return 1;
}

int32_t DrawObjs_DrawImage(vkdrw::Engine* engine, BITMAPHANDLE* bitmap, const vkdrw::RectD* dest,
                           const vkdrw::RectD* source) {
  if (engine == nullptr || bitmap == nullptr || dest == nullptr) return VK_ERR_INVALID_PARAMETER;
  const vkdrw::RectD whole{0, 0, 0, 0};
  return engine->DrawImage(bitmap, dest, source != nullptr ? source : &whole, 1.0);
}

int32_t DrawObjs_DrawBitmapRect(vkdrw::Engine* engine, BITMAPHANDLE* bitmap, double x, double y,
                                double width, double height, double sourceX, double sourceY,
                                double sourceWidth, double sourceHeight) {
  const vkdrw::RectD dest{x, y, width, height};
  const vkdrw::RectD source{sourceX, sourceY, sourceWidth, sourceHeight};
  return DrawObjs_DrawImage(engine, bitmap, &dest, &source);
}
