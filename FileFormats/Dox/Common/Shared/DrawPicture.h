// Pictures of Office documents: decoded through the file host, cropped,
// sized, flipped and turned with the kernel's bitmap operations, and handed
// back as a host-made global handle; off-screen engines on bitmaps for
// shapes that become pictures; bitmaps drawn on an engine.
#ifndef VK_DRAW_PICTURE_H
#define VK_DRAW_PICTURE_H

#include <cstddef>
#include <cstdint>

#include "vkdrw.h"
#include "vkfil.h"

// One picture of a renderer. The box is in units of the resolution
// (pixels = value x resolution).
struct DrawPictureInfo {
  void* handle;  // the finished picture, made by the host's function 7
  uint8_t reserved0[8];
  int32_t conversion;
  uint8_t reserved1[4];
  uint64_t dataSize;  // function 7's out value
  double rotation;    // degrees, clockwise
  double cropLeft, cropTop, cropRight, cropBottom;  // fractions cut from each side
  double x, y, width, height;
  double resolution;
  int32_t mirror;  // 1: left and right swapped
  int32_t flip;    // 1: top and bottom swapped
};
static_assert(offsetof(DrawPictureInfo, conversion) == 16, "conversion");
static_assert(offsetof(DrawPictureInfo, dataSize) == 24, "data size");
static_assert(offsetof(DrawPictureInfo, rotation) == 32, "rotation");
static_assert(offsetof(DrawPictureInfo, cropLeft) == 40, "crop");
static_assert(offsetof(DrawPictureInfo, x) == 72, "box");
static_assert(offsetof(DrawPictureInfo, resolution) == 104, "resolution");
static_assert(offsetof(DrawPictureInfo, mirror) == 112 && offsetof(DrawPictureInfo, flip) == 116,
              "mirror and flip");
static_assert(sizeof(DrawPictureInfo) == 120, "picture record");

// Decodes, crops and transforms a picture and stores it in info->handle
// through the getter's function 7. A picture that cannot be decoded is
// skipped (1); -74 without a load function.
int32_t DrawObjs_LoadPicture(LoadFromMemoryFunction load, ServiceGetter getter, const void* bytes,
                             uint64_t count, DrawPictureInfo* info);
int32_t Bitmap_CropFractions(BITMAPHANDLE* bitmap, double left, double top, double right,
                             double bottom);
// Sizes the bitmap to the box (when resize is set), flips, mirrors and turns
// it, and moves the box to the turned picture.
int32_t Bitmap_ApplyPictureTransform(BITMAPHANDLE* bitmap, DrawPictureInfo* info, int32_t resize);
// Palette transparency that the colour alone cannot tell becomes alpha.
int32_t DrawObjs_TransparencyToAlpha(BITMAPHANDLE* bitmap);
// An OfficeArt picture contrast (16.16, 0x10000 unchanged) as the kernel's
// contrast level: 0 and below flatten (-1000), larger values approach full
// contrast (1000).
int32_t DrawObjs_ContrastLevel(int32_t contrast);
// Pure white pixels become transparent, all others opaque.
int32_t Bitmap_MakeWhiteTransparent(BITMAPHANDLE* bitmap);

// An engine on the bitmap drawing at twice the resolution, in pixel units.
int32_t DrawObjs_CreateBitmapEngine2x(vkdrw::Engine** out, void* ignored, BITMAPHANDLE* bitmap);
int32_t DrawObjs_DestroyBitmapEngine(vkdrw::Engine** holder, BITMAPHANDLE* bitmap);
// Ends an off-screen picture: destroys the engine, transforms the bitmap and
// stores it in info->handle as a 32-bit picture.
int32_t DrawObjs_PictureBitmapToHandle(vkdrw::Engine** holder, BITMAPHANDLE* bitmap, void* ignored,
                                       ServiceGetter getter, DrawPictureInfo* info);
int32_t DrawObjs_FreePictureHandle(DrawPictureInfo* holder);

// An empty source rectangle is the whole bitmap.
int32_t DrawObjs_DrawImage(vkdrw::Engine* engine, BITMAPHANDLE* bitmap, const vkdrw::RectD* dest,
                           const vkdrw::RectD* source);
int32_t DrawObjs_DrawBitmapRect(vkdrw::Engine* engine, BITMAPHANDLE* bitmap, double x, double y,
                                double width, double height, double sourceX, double sourceY,
                                double sourceWidth, double sourceHeight);

#endif
