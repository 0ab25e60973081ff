// Exported page clean-up calls: argument checks, then the work.
#include <algorithm>

#include "PageInk.h"
#include "Preprocess.h"
#include "vkbitmap.h"
#include "vkguard.h"
#include "vkimgcor.h"

namespace {

// A byte per pixel is held several times over; beyond this a page is refused.
constexpr int64_t kMaxPixels = int64_t(1) << 30;

// Runs CheckReadable first, so Width and Height are read only from a handle it has accepted. The
// exported calls return its status unchanged.
int CheckPage(const BITMAPHANDLE* bitmap) {
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  // The product is taken in 64 bits because two 32-bit sides can overflow. 32768 x 32768 equals
  // the limit and passes; 40000 x 40000 is refused.
  if (int64_t(bitmap->Width) * bitmap->Height > kMaxPixels) return VK_ERR_NO_MEMORY;
  return VK_SUCCESS;
}

// Takes the larger of the two resolutions, or 300 when neither is positive, so the size defaults
// derived from it always have a base.
int32_t Resolution(const BITMAPHANDLE* bitmap) {
  const int32_t r = std::max(bitmap->XResolution, bitmap->YResolution);
  return r > 0 ? r : 300;
}

}  // namespace

// Outputs are zeroed before any check, so a failed call leaves zeros behind. angle is required,
// confidence may be null.
VK_API(int) V_DetectSkewBitmap(const BITMAPHANDLE* bitmap, int32_t maxAngle, int32_t* angle, int32_t* confidence) {
  if (angle) *angle = 0;
  if (confidence) *confidence = 0;
  if (!angle || maxAngle < 0 || maxAngle > 4500) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    int32_t a = 0, c = 0;
    // Angles are in hundredths of a degree; a maxAngle of 0 searches within 15 degrees.
    const int result = vkimgcor::DetectSkew(*bitmap, maxAngle ? maxAngle : 1500, &a, &c);
    if (result == VK_SUCCESS) {
      *angle = a;
      if (confidence) *confidence = c;
    }
    return result;
  });
}

VK_API(int) V_DeskewBitmap(pBITMAPHANDLE bitmap, int32_t maxAngle, int32_t minAngle, uint32_t flags, uint32_t fill,
                           int32_t* angle) {
  if (angle) *angle = 0;
  if (maxAngle < 0 || maxAngle > 4500 || minAngle < 0 || (flags & ~uint32_t(VK_ROTATE_RESAMPLE)))
    return VK_ERR_INVALID_PARAMETER;
  int32_t skew = 0;
  // This call also checks the page, so no separate CheckPage is needed before rotating.
  int status = V_DetectSkewBitmap(bitmap, maxAngle, &skew, nullptr);
  if (status != VK_SUCCESS) return status;
  // A page with too few edge points reports skew 0 and ends here as a success. With minAngle 50, a
  // skew of 30 leaves the page unturned and angle at 0.
  if (skew == 0 || std::abs(skew) < minAngle) return VK_SUCCESS;
  // The skew is clockwise, so its negative undoes it: 150 found, -150 applied. angle then reports
  // the skew found, not the turn.
  status = V_RotateBitmap(bitmap, -skew, flags, fill);
  if (status == VK_SUCCESS && angle) *angle = skew;
  return status;
}

VK_API(int) V_DespeckleBitmap(pBITMAPHANDLE bitmap, int32_t maxSize, int32_t* removed) {
  if (removed) *removed = 0;
  if (maxSize < 0 || maxSize > 255) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  // Follows CheckPage because it reads the handle. 300 dpi gives 2 pixels, and 100 dpi gives 0,
  // raised to 1.
  if (maxSize == 0) maxSize = std::max(1, Resolution(bitmap) / 150);
  return vk::Guard([&] {
    int32_t n = 0;
    const int result = vkimgcor::Despeckle(*bitmap, maxSize, &n);
    if (result == VK_SUCCESS && removed) *removed = n;
    return result;
  });
}

VK_API(int) V_BorderRemoveBitmap(pBITMAPHANDLE bitmap, uint32_t edges, int32_t* removed) {
  if (removed) *removed = 0;
  if (edges == 0 || (edges & ~uint32_t(VK_BORDER_ALL))) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    int32_t n = 0;
    const int result = vkimgcor::RemoveBorders(*bitmap, edges, &n);
    if (result == VK_SUCCESS && removed) *removed = n;
    return result;
  });
}

VK_API(int) V_LineRemoveBitmap(pBITMAPHANDLE bitmap, uint32_t directions, int32_t minLength, int32_t maxThickness,
                               int32_t* removed) {
  if (removed) *removed = 0;
  if (directions == 0 || (directions & ~uint32_t(VK_LINE_HORIZONTAL | VK_LINE_VERTICAL)) || minLength < 0 ||
      maxThickness < 0)
    return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  const int32_t dpi = Resolution(bitmap);
  // At 300 dpi the defaults are a length of 105 pixels and a thickness of 7.
  if (minLength == 0) minLength = std::max(2, dpi * 35 / 100);
  if (maxThickness == 0) maxThickness = std::max(1, dpi / 40);
  return vk::Guard([&] {
    int32_t n = 0;
    const int result = vkimgcor::RemoveLines(*bitmap, directions, minLength, maxThickness, &n);
    if (result == VK_SUCCESS && removed) *removed = n;
    return result;
  });
}

VK_API(int) V_DetectOrientationBitmap(const BITMAPHANDLE* bitmap, int32_t* angle, int32_t* confidence,
                                      int32_t* skew) {
  if (angle) *angle = 0;
  if (confidence) *confidence = 0;
  if (skew) *skew = 0;
  if (!angle) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    int32_t a = 0, c = 0, k = 0;
    const int result = vkimgcor::DetectOrientation(*bitmap, &a, &c, &k);
    // Success does not mean text was found: confidence 0 can come with angle 0 and even a nonzero
    // skew, when no line has ink outside its core band.
    if (result == VK_SUCCESS) {
      *angle = a;
      if (confidence) *confidence = c;
      if (skew) *skew = k;
    }
    return result;
  });
}
