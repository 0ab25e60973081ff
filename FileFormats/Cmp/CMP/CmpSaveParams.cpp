// The codec pixel type and quality of a save request.
#include "CMP/CmpSave.h"

#include "vkstatus.h"

// Checks a save request's quality against its format and turns the pair into the codec's pixel
// type, rewriting the quality only for the first group of formats. Each group accepts its own
// range, and a quality of 0 asks for the lossless type where the group has one. Grey depths
// override the chosen type at the end, except for the ink formats, which return earlier.
int32_t CmpCheckSaveParams(int32_t format, int32_t bitsPerPixel, int32_t* quality, int32_t* pixelType,
                           int32_t* twoFields) {
  if (!quality || !pixelType)
    return VK_ERR_INVALID_PARAMETER;
  // Cleared before the format is looked at, so a rejected request also leaves it 0.
  if (twoFields)
    *twoFields = 0;
  const int32_t q = *quality;
  const int32_t lossless = bitsPerPixel == 8 ? 9 : bitsPerPixel == 12 ? 10 : bitsPerPixel == 16 ? 11 : 12;
  switch (format) {
  case 5:
  case 20:
  case 138:
  case 165: {
    // Presets -1..-9: quality, pixel type and whether two fields are asked.
    static const int32_t kPresets[9][3] = {{5, 2, 0},  {5, 1, 0},  {15, 1, 0}, {30, 1, 0}, {45, 3, 0},
                                           {90, 3, 0}, {55, 1, 1}, {93, 1, 1}, {93, 1, 1}};
    if (q >= -9 && q <= -1) {
      // Preset -1 is row 0, so -3 picks row 2: quality 15, pixel type 1.
      const int32_t* p = kPresets[-q - 1];
      *quality = p[0], *pixelType = p[1];
      // A caller that takes no two-field answer gets double the quality number instead: -7 gives
      // 55 with the flag set, or 110 without it.
      if (p[2] && twoFields)
        *twoFields = 1;
      else if (p[2])
        *quality = p[0] * 2;
    } else if (q >= 2 && q <= 100) {
      *quality = q + 6;
      *pixelType = q <= 7 ? 2 : (q >= 49 && q <= 94) ? 3 : 1;
    } else if (q > 100 && q <= 255) {
      *pixelType = 1;
      // Here too the number is halved only when the flag can be returned: 200 becomes 100 with two
      // fields, or stays 200.
      if (twoFields)
        *quality = q / 2, *twoFields = 1;
    } else {
      return VK_ERR_CODEC_QUALITY;
    }
    break;
  }
  case 21:
  case 22:
  case 101:
  case 172:
    if (q == 0 && format != 101)
      *pixelType = lossless;
    else if (q >= 2 && q <= 255)
      *pixelType = 3;
    else
      return VK_ERR_CODEC_QUALITY;
    break;
  case 23:
  case 24:
  case 98:
  case 173:
    if (q == 0 && format != 98)
      *pixelType = lossless;
    else if (q >= 2 && q <= 255)
      *pixelType = 1;
    else
      return VK_ERR_CODEC_QUALITY;
    break;
  case 10:
  case 11:
  case 171:
  case 182:
    if (q == 0) {
      if (format == 182 && bitsPerPixel != 24)
        return VK_ERR_UNSUPPORTED_DEPTH;
      *pixelType = lossless;
    } else if (q >= 2 && q <= 255)
      *pixelType = format == 182 ? 6 : 2;
    else
      return VK_ERR_CODEC_QUALITY;
    break;
  case 391:
  case 394:
  case 392:
  case 395:
  case 393:
  case 396:
    if (q != 0 && (q < 2 || q > 255))
      return VK_ERR_CODEC_QUALITY;
    *pixelType = (format == 391 || format == 394) ? 7 : (format == 392 || format == 395) ? 15 : 16;
    return 0;
  default:
    return VK_ERR_CODEC_38;
  }
  // q is still the caller's value, so the lossless type picked for 0 survives this override.
  if (bitsPerPixel >= 8 && bitsPerPixel <= 16 && q != 0)
    *pixelType = 0;
  return 0;
}
