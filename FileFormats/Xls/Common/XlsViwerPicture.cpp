// Pictures of an XLS sheet: a picture-store entry decoded through the host,
// sized to its shape, flipped and given the shape's brightness, contrast,
// grey and black-and-white effects. Metafiles draw nothing here.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/XlsViwerObjects.h"
#include "DrawPicture.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xls_viwer_picture_detail {

constexpr uint16_t kPropBlipIndex = 0x0104;
constexpr uint16_t kPropContrast = 0x0108;
constexpr uint16_t kPropBrightness = 0x0109;
constexpr uint16_t kPropBlipBooleans = 0x013F;
constexpr int64_t kNeutralContrast = 0x10000;
// No page holds a larger picture; bigger ones are left out (the area bound
// keeps a hostile anchor from asking for gigabytes of bitmap).
constexpr double kMaxPictureSide = 0x7FFF;
// 33,554,432 pixels. A picture of 32767 by 32767 passes the side test but fails this one.
constexpr double kMaxPicturePixels = double(1 << 25);

double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// The length is tested before the bytes in each case, so a short buffer is not read past its end;
// the EMF mark at offset 40 needs 44 bytes.
bool IsMetafile(const uint8_t* b, uint32_t n) {
  if (n >= 44 && b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0 && std::memcmp(b + 40, " EMF", 4) == 0) return true;
  if (n >= 4 && b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) return true;  // placeable WMF
  return n >= 6 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9 && b[3] == 0;           // plain WMF
}

}  // namespace xls_viwer_picture_detail

// Maps -32768 to 32768 onto -1000 to 1000: 0 stays 0, and 16384 gives 49152 * 2000 / 65536 - 1000
// = 500. The 64-bit sum cannot overflow, and values outside the range are clamped.
int32_t XlsView_PictureBrightness(int32_t brightness) {
  const int64_t b = (static_cast<int64_t>(brightness) + 0x8000) * 2000 / 0x10000 - 1000;
  return static_cast<int32_t>(std::clamp<int64_t>(b, -1000, 1000));
}

int32_t XlsView_PictureContrast(int32_t contrast) { return DrawObjs_ContrastLevel(contrast); }

// Flattens a shape and its rectangle into what XlsView_DrawPicture needs. The result is cleared
// first, so a missing shape or rectangle leaves picture index 0, which draws nothing.
void XlsView_PictureShapeOf(const XlsShape* shape, const XlsObjectRect* rect, XlsPictureShape* picture) {
  namespace d = xls_viwer_picture_detail;
  if (!picture) return;
  std::memset(picture, 0, sizeof *picture);
  if (!shape || !rect) return;
  picture->x = rect->x;
  picture->y = rect->y;
  picture->width = rect->width;
  picture->height = rect->height;
  // Only the two flip bits are kept: 0x80 for top to bottom, 0x40 for left to right.
  picture->shapeFlags = static_cast<uint8_t>(shape->shapeFlags & 0xC0);
  picture->contrast = static_cast<int32_t>(d::kNeutralContrast);
  for (int32_t i = 0; shape->properties && i < shape->propertyCount; ++i) {
    const BiffShapeProperty& p = shape->properties[i];
    // The top two bits of the id are not part of the property number. If a property occurs twice,
    // the later value wins.
    switch (p.id & 0x3FFF) {
      case d::kPropBlipIndex: picture->blipIndex = static_cast<uint32_t>(p.value); break;
      case d::kPropContrast:
        picture->contrast = p.value;
        // The flag records that the shape names the value itself; without it the drawing code uses
        // level 0 instead of converting the field.
        picture->propertyFlags |= 2;
        break;
      case d::kPropBrightness:
        picture->brightness = p.value;
        picture->propertyFlags |= 1;
        break;
      case d::kPropBlipBooleans: picture->blipFlags = static_cast<uint32_t>(p.value); break;
      default: break;
    }
  }
}

// Returns success on every path: a picture that cannot be decoded, sized or altered is left out
// and the page goes on.
int XlsView_DrawPicture(const XlsWorkbook* workbook, LoadFromMemoryFunction load, vkdrw::Engine* engine,
                        const XlsPictureShape* picture) {
  namespace d = xls_viwer_picture_detail;
  if (!workbook || !engine || !picture || !load) return VK_SUCCESS;
  const XlsDrawingGroup* store = workbook->drawingGroup;
  // The index counts from 1, with 0 for no picture, so index 1 reads pictures[0]. A negative store
  // count is raised to 0 first; as an unsigned number it would let a wrong index through.
  if (!picture->blipIndex || !store || !store->pictures || picture->blipIndex > uint32_t(std::max(store->pictureCount, 0)))
    return VK_SUCCESS;
  const XlsBlip& blip = store->pictures[picture->blipIndex - 1];
  const double width = d::RoundHalfAway(picture->width), height = d::RoundHalfAway(picture->height);
  // The sides are already rounded, so 0.4 has become 0 and is skipped. The negated tests catch NaN
  // as well.
  if (!(width >= 1) || !(height >= 1) || width > d::kMaxPictureSide || height > d::kMaxPictureSide ||
      width * height > d::kMaxPicturePixels ||
      !std::isfinite(picture->x) || !std::isfinite(picture->y))
    return VK_SUCCESS;
  // The drawing group keeps every picture in memory; a store that did not
  // would need the host's entry loader, which this plug-in is not given.
  if (!store->keepInMemory) return VK_SUCCESS;
  if (!blip.bytes || !blip.size || d::IsMetafile(blip.bytes, blip.size)) return VK_SUCCESS;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  int status = load(blip.bytes, &bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, blip.size, nullptr, nullptr);
  if (status == VK_SUCCESS && (bitmap.Flags & VK_BMF_ALLOCATED)) {
    // The bitmap takes its final size before the flips and effects, which then work on the pixels
    // that are drawn.
    if (bitmap.Width != width || bitmap.Height != height)
      status = V_SizeBitmap(&bitmap, static_cast<int32_t>(width), static_cast<int32_t>(height), 4);
    if (status == VK_SUCCESS && (picture->shapeFlags & 0x80)) status = V_FlipBitmap(&bitmap);
    if (status == VK_SUCCESS && (picture->shapeFlags & 0x40)) status = V_ReverseBitmap(&bitmap);
    if (status == VK_SUCCESS && (picture->propertyFlags & 3)) {
      const int32_t b = (picture->propertyFlags & 1) ? XlsView_PictureBrightness(picture->brightness) : 0;
      const int32_t c = (picture->propertyFlags & 2) ? XlsView_PictureContrast(picture->contrast) : 0;
      // When both levels come out as 0 the pixels would not change, so the call is skipped.
      if (b || c) status = V_ContBrightIntBitmap(&bitmap, c, b, 0, 0);
    }
    // Both the low bit and its partner 16 bits higher must be set: 0x00000004 alone leaves the
    // colours as they are. The black-and-white test below follows the same pattern.
    if (status == VK_SUCCESS && (picture->blipFlags & 0x00040004u) == 0x00040004u)
      status = V_GrayScaleBitmap(&bitmap, 8);
    if (status == VK_SUCCESS && (picture->blipFlags & 0x00020002u) == 0x00020002u)
      status = V_AutoBinaryBitmap(&bitmap, 0);
    if (status == VK_SUCCESS)
      DrawObjs_DrawBitmapRect(engine, &bitmap, static_cast<int32_t>(picture->x + 0.5),
                              static_cast<int32_t>(picture->y + 0.5), bitmap.Width, bitmap.Height, 0, 0,
                              bitmap.Width, bitmap.Height);
  }
  // Decided by the flag and not by the status, so a bitmap left by a failed step is released too.
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return VK_SUCCESS;
}
