/*
 * Turns a page picture into the black-and-white bitmap that recognition reads, and keeps such
 * bitmaps for a second use. Settings are read first, a sampling factor and an enlargement are
 * derived from size and resolution, and the picture is then resampled, smoothed where its paper is
 * grainy, and thresholded. BilevelMemo carries a finished form from one stage to a later one and
 * gives it up only if the source's fingerprint, the settings and the scale all agree. Bitmaps
 * under construction sit in a BitmapHolder, so an early return frees them, and they pass to the
 * caller only on success. Functions report 1 for success and another status otherwise.
 */
#include "PagePreparation.h"

#include <emmintrin.h>
#include <nmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrPage.h"
#include "PageImage.h"
#include "RecognitionPipeline.h"
#include "ZoneCharacters.h"
#include "ProgressCallbackHelper.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr int64_t kOneBitPageLimit = 26000000;  // bytes of a 1-bit working bitmap
constexpr int32_t kMaximumSide = 32000;

bool Near(double a, double b) { return std::fabs(a - b) <= 0.01; }

}  // namespace

// The handle starts zeroed with held unset. Held must be set only once a library call has filled
// the handle, as the destructor frees on that flag alone.
BitmapHolder::BitmapHolder() { memset(&bitmap, 0, sizeof(bitmap)); }
BitmapHolder::~BitmapHolder() {
  if (held) V_FreeBitmap(&bitmap);
}

namespace {

// The multiplier is odd, so the multiplication loses nothing, but it carries bits upwards only;
// the shift folds the upper half back into the lower one.
uint64_t FingerprintMix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

// Four independent lanes keep the multiplies from waiting on each other.
void FingerprintRowsPlain(const BITMAPHANDLE* b, size_t used, uint64_t lane[4]) {
  // The widened product keeps the offset of a late row from overflowing 32 bits. A bitmap without
  // data adds nothing, and the bytes past the used part of a row are left out.
  for (int32_t y = 0; b->Data && y < b->Height; ++y) {
    const uint8_t* row = b->Data + static_cast<int64_t>(y) * b->BytesPerLine;
    size_t i = 0;
    for (; i + 32 <= used; i += 32)
      for (int k = 0; k < 4; ++k) {
        uint64_t v;
        // Copied rather than read through a cast pointer, as a row need not start on an eight-byte
        // boundary.
        memcpy(&v, row + i + 8 * k, 8);
        lane[k] = FingerprintMix(lane[k], v);
      }
    for (; i < used; ++i) lane[2] = FingerprintMix(lane[2], row[i]);
  }
}

// The processor's CRC-32C step takes eight bytes a cycle where the
// multiplies take about four: four chains of it, folded into the lanes at
// the end. A fingerprint is only compared within the process, so the two
// roads need not agree.
__attribute__((target("sse4.2"))) void FingerprintRowsCrc(const BITMAPHANDLE* b, size_t used, uint64_t lane[4]) {
  // Distinct starting values make equal data in different columns leave different marks in the
  // four chains.
  uint64_t chain[4] = {0x243F6A88u, 0x85A308D3u, 0x13198A2Eu, 0x03707344u};
  for (int32_t y = 0; b->Data && y < b->Height; ++y) {
    const uint8_t* row = b->Data + static_cast<int64_t>(y) * b->BytesPerLine;
    size_t i = 0;
    for (; i + 32 <= used; i += 32)
      for (int k = 0; k < 4; ++k) {
        uint64_t v;
        memcpy(&v, row + i + 8 * k, 8);
        chain[k] = _mm_crc32_u64(chain[k], v);
      }
    for (; i < used; ++i) chain[2] = _mm_crc32_u8(static_cast<uint32_t>(chain[2]), row[i]);
  }
  // Each chain holds a 32-bit result in its 64-bit variable, so two fit side by side in one word.
  lane[2] = FingerprintMix(lane[2], chain[0] | chain[1] << 32);
  lane[3] = FingerprintMix(lane[3], chain[2] | chain[3] << 32);
}

}  // namespace

// Gives one number for everything that may change the result: the header values in lane 0, the
// palette in lane 1 and the pixels over the lanes the chosen road uses. The lanes are folded in a
// fixed order at the end.
uint64_t OcrPage_BitmapFingerprintBy(const BITMAPHANDLE* b, bool crcRoad) {
  uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  // The resolution belongs in here because it decides on enlargement and smoothing, so equal
  // pixels with another resolution need another form.
  const int64_t header[] = {b->Width, b->Height, b->BitsPerPixel, b->Order, b->ViewPerspective, b->XResolution,
                            b->YResolution, b->BytesPerLine};
  for (int64_t v : header) lane[0] = FingerprintMix(lane[0], static_cast<uint64_t>(v));
  if (b->BitsPerPixel <= 8 && b->Palette)
    for (int i = 0; i < (1 << b->BitsPerPixel); ++i) {
      const VK_RGBQUAD& q = b->Palette[i];
      lane[1] = FingerprintMix(lane[1], static_cast<uint64_t>(q.rgbRed) | q.rgbGreen << 8 | q.rgbBlue << 16);
    }
  // Bits are rounded up to whole bytes: 10 pixels of 1 bit use 2 bytes, 10 pixels of 24 bits use
  // 30.
  const size_t used = (static_cast<size_t>(b->Width) * static_cast<size_t>(b->BitsPerPixel) + 7) / 8;
  if (crcRoad)
    FingerprintRowsCrc(b, used, lane);
  else
    FingerprintRowsPlain(b, used, lane);
  return FingerprintMix(FingerprintMix(FingerprintMix(lane[0], lane[1]), lane[2]), lane[3]);
}

uint64_t OcrPage_BitmapFingerprint(const BITMAPHANDLE* b) {
  // Asked once and kept, so all fingerprints taken here come by the same road. The two roads give
  // different values, and a mix of them would make an unchanged source look changed.
  static const bool crc = __builtin_cpu_supports("sse4.2");
  return OcrPage_BitmapFingerprintBy(b, crc);
}

namespace {

// What every binarisation ends with: conventional memory, top-left view.
int32_t FinishBilevel(BITMAPHANDLE* b) {
  if (!(b->Flags & VK_BMF_CONVENTIONAL)) V_SetBitmapMemoryInfo(b, VK_MEMORY_CONVENTIONAL, 0, 1);
  if (b->ViewPerspective != VK_VIEW_TOPLEFT) return V_ChangeBitmapViewPerspective(b, b, sizeof(BITMAPHANDLE), VK_VIEW_TOPLEFT);
  return 1;
}

}  // namespace

// Compares each setting that OcrPage_ReadBinarizationSettings fills. A setting added there belongs
// here as well, or the memo would hand out a form made under another value.
bool OcrPage_SameBinarization(const BinarizationSettings& a, const BinarizationSettings& b) {
  return a.method == b.method && a.threshold == b.threshold && a.sauvolaK == b.sauvolaK &&
         a.sauvolaWindow == b.sauvolaWindow && a.sauvolaR == b.sauvolaR && a.handwriting == b.handwriting &&
         a.mobile == b.mobile && a.downSampleLarge == b.downSampleLarge && a.memoryLimit == b.memoryLimit;
}

BilevelMemo::BilevelMemo() { memset(&bitmap_, 0, sizeof(bitmap_)); }
BilevelMemo::~BilevelMemo() { Clear(); }

// Resets the handle after freeing it, so a repeated call or the destructor finds nothing left to
// release.
void BilevelMemo::Clear() {
  if (held_) V_FreeBitmap(&bitmap_);
  memset(&bitmap_, 0, sizeof(bitmap_));
  held_ = false;
}

// Stores a private copy of a form made at scale 1; the caller keeps its own bitmap. Whatever was
// held before is dropped first, even if the copy then fails. A fingerprint of 0 means that the
// caller has none, and it is computed from the source.
void BilevelMemo::Keep(const BITMAPHANDLE* source, const BinarizationSettings& settings, const BITMAPHANDLE* bilevel,
                       uint64_t fingerprint) {
  Clear();
  if (!source || !bilevel || V_CopyBitmap(&bitmap_, bilevel, sizeof(BITMAPHANDLE), 0) != 1) return;
  // The resolution is set by hand on the copy, so whoever takes it finds the values of the form it
  // was made from.
  bitmap_.XResolution = bilevel->XResolution;
  bitmap_.YResolution = bilevel->YResolution;
  held_ = true;
  if (FinishBilevel(&bitmap_) != 1) {
    Clear();
    return;
  }
  fingerprint_ = fingerprint ? fingerprint : OcrPage_BitmapFingerprint(source);
  settings_ = settings;
  scale_ = enlargement_ = 1.0;
}

// Takes the bitmap over instead of copying it, and the caller must not free it afterwards. Without
// a source there is nothing to compare with later, so the bitmap is released at once.
void BilevelMemo::Adopt(const BITMAPHANDLE* source, const BinarizationSettings& settings, BITMAPHANDLE* bilevel,
                        double scale, double enlargement) {
  Clear();
  if (!bilevel) return;
  if (!source) {
    V_FreeBitmap(bilevel);
    return;
  }
  bitmap_ = *bilevel;
  // Clearing the caller's handle leaves the memo as the single owner.
  memset(bilevel, 0, sizeof(*bilevel));
  held_ = true;
  fingerprint_ = OcrPage_BitmapFingerprint(source);
  settings_ = settings;
  scale_ = scale;
  enlargement_ = enlargement;
}

// Moves the form out, so each one can be taken once, and the caller then owns it. On a mismatch
// the memo is emptied and out is left untouched.
bool BilevelMemo::Take(const BITMAPHANDLE* source, const BinarizationSettings& settings, BITMAPHANDLE* out,
                       double scale, double* enlargement, uint64_t* fingerprint) {
  if (!held_ || !source || !out) return false;
  // The fingerprint reads the whole picture, so it comes last, after the settings and the scale
  // have agreed. The scale is compared exactly and must come from the same computation on both
  // sides.
  if (!OcrPage_SameBinarization(settings, settings_) || scale != scale_ ||
      OcrPage_BitmapFingerprint(source) != fingerprint_) {
    Clear();  // its source has changed: it will not fit again
    return false;
  }
  *out = bitmap_;
  if (enlargement) *enlargement = enlargement_;
  if (fingerprint) *fingerprint = fingerprint_;
  memset(&bitmap_, 0, sizeof(bitmap_));
  held_ = false;
  return true;
}

// The first setting that cannot be read ends the chain and its status is returned, with the
// settings read so far already written to out. Memory size and module type are optional and fall
// back to 0.
int32_t OcrPage_ReadBinarizationSettings(OcrEngine* engine, BinarizationSettings* out) {
  if (!engine || !out) return VK_ERR_INVALID_PARAMETER;
  OcrSettingManager* settings = engine->GetSettingManager();
  int32_t status = settings->GetIntegerValue("Recognition.Preprocess.BlackWhiteImageConversionThreshold", &out->threshold);
  if (status == 1) status = settings->GetDoubleValue("Recognition.Preprocess.BlackWhiteSauvolaKFactor", &out->sauvolaK);
  if (status == 1)
    status = settings->GetIntegerValue("Recognition.Preprocess.BlackWhiteSauvolaWindowSize", &out->sauvolaWindow);
  if (status == 1) status = settings->GetIntegerValue("Recognition.Preprocess.BlackWhiteSauvolaRFactor", &out->sauvolaR);
  if (status == 1) status = settings->GetEnumValue("Recognition.Preprocess.BlackWhiteImageConversionMethod", &out->method);
  if (status == 1) status = settings->GetBooleanValue("Recognition.Preprocess.MobileImagePreprocess", &out->mobile);
  if (status == 1) status = settings->GetBooleanValue("Recognition.Preprocess.DownSampleLargeImage", &out->downSampleLarge);
  if (status != 1) return status;
  int32_t kilobytes = 0, module = 0;
  if (settings->GetIntegerValue("Recognition.MaximumPageConventionalMemorySize", &kilobytes) != 1) kilobytes = 0;
  if (settings->GetEnumValue("Recognition.RecognitionModuleType", &module) != 1) module = 0;
  // Kilobytes become bytes, 2048 giving 2097152. Zero or less becomes 0, which
  // OcrPage_RecognitionEnlargement takes as no limit.
  out->memoryLimit = static_cast<int64_t>(kilobytes > 0 ? kilobytes : 0) * 1024;
  out->handwriting = module != 0 ? 1 : 0;
  return 1;
}

namespace {

// Pictures that store no resolution are given the screen's 96 dpi when
// they are loaded; a page of that size would be several feet across.
constexpr int32_t kPictureDefaultDpi = 96;

}  // namespace

// Guesses the true resolution of a picture marked 96 by 96 from its pixel size; any other
// resolution is returned unchanged. 1700 by 2200 pixels are 8.5 by 11 inches at 200, so the answer
// is 200.
int32_t OcrPage_ScanResolution(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution) {
  if (xResolution != kPictureDefaultDpi || yResolution != kPictureDefaultDpi || width <= 0 || height <= 0)
    return xResolution;
  // A scan of a common paper size at a common scanner resolution, within 2 %.
  static const double kPapers[][2] = {{8.5, 11.0}, {8.27, 11.69}, {8.5, 14.0}, {5.83, 8.27}, {11.69, 16.54}, {11.0, 17.0}};
  static const int32_t kScans[] = {150, 200, 240, 300, 400, 600};
  // Comparing shorter with shorter side makes the test hold for upright and sideways pages alike.
  const double shorter = std::min(width, height), longer = std::max(width, height);
  // Scans go from coarse to fine, so if two of them fit a paper the lower one is returned.
  for (const int32_t dpi : kScans)
    for (const auto& paper : kPapers)
      if (std::fabs(shorter / dpi - paper[0]) <= 0.02 * paper[0] && std::fabs(longer / dpi - paper[1]) <= 0.02 * paper[1])
        return dpi;
  return xResolution;
}

// Returns the divisor for the page's sides: 2 halves them, and a value below 1 enlarges. A
// requested scale other than 1 is followed, except that a mobile picture whose smaller side has
// 2000 pixels or more is not enlarged.
double OcrPage_DownSamplingFactor(int32_t width, int32_t height, double requestedScale, int32_t mobile,
                                  int32_t downSampleLarge) {
  const int32_t smaller = std::min(width, height), larger = std::max(width, height);
  if (requestedScale != 1.0) {
    if (mobile && requestedScale < 1.0 && smaller >= 2000) return 1.0;
    return requestedScale;
  }
  // A smaller side of 4000 counts only when the setting is on and the picture is not mobile, while
  // a side of 12000 halves the page regardless of both.
  if ((downSampleLarge && !mobile && smaller >= 4000) || larger >= 12000) return 2.0;
  const int64_t bytes = static_cast<int64_t>(width) * height / 8;
  if (bytes <= kOneBitPageLimit) return 1.0;
  return std::floor(std::sqrt(static_cast<double>(bytes) / kOneBitPageLimit) + 0.5);
}

// Returns 1 when the palette begins with black then white, 2 for white then black and 0 for
// anything else, a missing palette included. Only the first two entries are looked at.
int32_t OcrPage_GetMonochromePaletteOrder(const BITMAPHANDLE* bitmap) {
  if (!bitmap || !bitmap->Palette || bitmap->BitsPerPixel > 8) return 0;
  const VK_RGBQUAD& a = bitmap->Palette[0];
  const VK_RGBQUAD& b = bitmap->Palette[1];
  const bool aBlack = a.rgbRed == 0 && a.rgbGreen == 0 && a.rgbBlue == 0;
  const bool aWhite = a.rgbRed == 255 && a.rgbGreen == 255 && a.rgbBlue == 255;
  const bool bBlack = b.rgbRed == 0 && b.rgbGreen == 0 && b.rgbBlue == 0;
  const bool bWhite = b.rgbRed == 255 && b.rgbGreen == 255 && b.rgbBlue == 255;
  if (aBlack && bWhite) return 1;
  if (aWhite && bBlack) return 2;
  return 0;
}

// Scales both sides by factor, 1.5 turning 1000 by 800 into 1500 by 1200. The destination is
// written only on success, and the caller then owns it.
int32_t OcrPage_ResampleForRecognition(const BITMAPHANDLE* source, BITMAPHANDLE* destination, double factor) {
  if (!source || !destination || !(factor > 0)) return VK_ERR_INVALID_PARAMETER;
  const int32_t width = static_cast<int32_t>(std::lround(source->Width * factor));
  const int32_t height = static_cast<int32_t>(std::lround(source->Height * factor));
  if (width <= 0 || height <= 0) return VK_ERR_INVALID_PARAMETER;
  const int32_t kind = (source->Flags & VK_BMF_CONVENTIONAL) ? VK_MEMORY_CONVENTIONAL : VK_MEMORY_DEFAULT;
  BitmapHolder made;
  const bool cubicFactor = Near(factor, 2.0) || Near(factor, 1.5);
  const bool grey = source->BitsPerPixel == 8 && V_IsGrayScaleBitmap(source) == VK_GRAY_ORDERED;
  const bool colour = (source->BitsPerPixel == 24 || source->BitsPerPixel == 32) && source->Order != 2;
  int32_t status;
  // The cubic road serves factors of 2 and 1.5 and yields 8-bit grey even from a colour source.
  // Other factors and formats take the road below, which keeps the source's depth and palette.
  if (cubicFactor && width > 16 && height > 16 && !(source->Flags & 0x200) && (grey || colour)) {
    status = V_CreateBitmap(&made.bitmap, sizeof(BITMAPHANDLE), kind, width, height, 8, VK_ORDER_BGR, nullptr,
                            source->ViewPerspective, nullptr, 0);
    if (status != 1) return status;
    made.held = true;
    status = V_CreateBitmapGrayPalette(&made.bitmap);
    if (status == 1) status = V_IntBicubicResampleBitmap(source, &made.bitmap);
  } else {
    status = V_CreateBitmap(&made.bitmap, sizeof(BITMAPHANDLE), kind, width, height, source->BitsPerPixel,
                            source->Order, source->BitsPerPixel <= 8 ? source->Palette : nullptr,
                            source->ViewPerspective, nullptr, 0);
    if (status != 1) return status;
    made.held = true;
    if (source->BitsPerPixel <= 8) status = V_CopyBitmapPalette(&made.bitmap, source);
    // Bitmaps of up to 4 bits are resized without the bicubic mode, whose blended values a small
    // palette could not hold.
    const uint32_t mode = source->BitsPerPixel > 8 ? VK_SIZE_BICUBIC : source->BitsPerPixel < 5 ? 0u : VK_SIZE_BICUBIC;
    if (status == 1) status = V_ResizeBitmap(source, &made.bitmap, mode);
    if (status == 1) made.bitmap.Order = source->Order;
  }
  if (status != 1) return status;
  // The resolution is copied unscaled, so an enlarged bitmap still claims its source's value.
  // Callers must carry the factor themselves, as OcrPage_BinarizeForRecognition does through
  // outScale.
  made.bitmap.ViewPerspective = source->ViewPerspective;
  made.bitmap.XResolution = source->XResolution;
  made.bitmap.YResolution = source->YResolution;
  *destination = made.Release();
  return 1;
}

// Chooses how much a coarse picture is enlarged before thresholding, judged by the lower of its
// two resolutions: 150 gives 2, 200 gives 1.5, 251 and above gives 1. Mobile pictures, 1-bit ones,
// those with 300 both ways and those with a side of 4000 or more stay as they are.
double OcrPage_RecognitionEnlargement(const BITMAPHANDLE* source, const BinarizationSettings& settings) {
  double factor = 1.0;
  if (!settings.mobile && source->BitsPerPixel != 1 && !(source->XResolution >= 300 && source->YResolution >= 300) &&
      source->Width < 4000 && source->Height < 4000) {
    const int32_t r = std::min(source->XResolution, source->YResolution);
    factor = r < 176 ? 2.0 : r < 251 ? 1.5 : 1.0;
    if (settings.memoryLimit > 0) {
      const double bytes = static_cast<double>(source->BitsPerPixel) * std::lround(source->Width * factor) *
                           std::lround(source->Height * factor) / 8;
      // The enlarged size is reckoned at the source's depth. 1700 by 2200 at 24 bits and 1.5 comes
      // to 25245000 bytes, which a limit of 20480000 refuses, leaving the factor at 1.
      if (bytes > static_cast<double>(settings.memoryLimit)) factor = 1.0;
    }
  }
  return factor;
}

// Takes one of three roads: resampling by the given scale, enlarging a coarse picture, or
// thresholding at full size. outScale reports only the enlargement; a scale the caller asked for
// is known to it and leaves outScale at 1.
int32_t OcrPage_BinarizeForRecognition(const BITMAPHANDLE* source, BITMAPHANDLE* destination,
                                       const BinarizationSettings& settings, double scale, double* outScale,
                                       BilevelMemo* memo) {
  if (!source || !destination || !outScale || !(scale > 0)) return VK_ERR_INVALID_PARAMETER;
  *outScale = 1.0;
  BitmapHolder work;
  int32_t status;
  if (std::fabs(1.0 - scale) > 0.01) {
    // The scale is a divisor while the resampler multiplies, hence the reciprocal: a scale of 2
    // halves the sides.
    status = OcrPage_ResampleForRecognition(source, &work.bitmap, 1.0 / scale);
  } else {
    const double factor = OcrPage_RecognitionEnlargement(source, settings);
    if (factor - 1.0 > 0.01) {
      status = OcrPage_ResampleForRecognition(source, &work.bitmap, factor);
      if (status == 1) *outScale = factor;
    } else {
      // Only this road passes the memo on, as the other two threshold a resampled picture that a
      // full-size form cannot stand for.
      status = OcrPage_BinarizeCopy(source, &work.bitmap, settings, memo);
      if (status != 1) return status;
      work.held = true;
      *destination = work.Release();
      return 1;
    }
  }
  if (status != 1) return status;
  work.held = true;
  // The resampled bitmap is already private, so it is thresholded in place without a further copy.
  status = OcrPage_Binarize(&work.bitmap, settings);
  if (status != 1) return status;
  *destination = work.Release();
  return 1;
}

namespace {

// Pixel levels of a grey bitmap read straight (no palette, or the rising grey
// ramp), with its rows in memory.
bool PlainGreyLevels(const BITMAPHANDLE* b) {
  // A stride smaller than the width is refused, which also shuts out negative ones. At least 3 by
  // 3 pixels are needed.
  if (!b || b->BitsPerPixel != 8 || !b->Data || b->BytesPerLine < b->Width || b->Width < 3 || b->Height < 3)
    return false;
  if (!b->Palette) return true;
  for (int i = 0; i < 256; ++i)
    if (b->Palette[i].rgbRed != i || b->Palette[i].rgbGreen != i || b->Palette[i].rgbBlue != i) return false;
  return true;
}

}  // namespace

// Measures grain as the mean difference of side-by-side pixels on light paper, on every second
// row. A pair of 200 and 212 adds 12; a pair of 160 and 250 is left out because its darker pixel
// is under 170, which keeps strokes and their edges from counting as grain.
double OcrPage_PaperNoise(const BITMAPHANDLE* b) {
  if (!PlainGreyLevels(b)) return 0.0;
  constexpr int kLight = 170;
  int64_t sum = 0, pairs = 0;
  // Sixteen pairs a step: a pair is light where the darker of the two is,
  // and the byte sums of its differences and of its marks add up in 64 bits.
  const __m128i level = _mm_set1_epi8(static_cast<char>(kLight)), one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  __m128i sums = zero, counts = zero;
  for (int32_t y = 0; y < b->Height; y += 2) {
    const uint8_t* row = b->Data + static_cast<int64_t>(y) * b->BytesPerLine;
    int32_t x = 0;
    // A step reads pixels x to x+16, as the second load starts one further on; hence 17 and not
    // 16.
    for (; x + 17 <= b->Width; x += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
      const __m128i darker = _mm_min_epu8(a, c);
      // SSE2 has no unsigned byte comparison for greater or equal. The larger of darker and level
      // equals darker exactly when darker reaches the level.
      const __m128i light = _mm_cmpeq_epi8(_mm_max_epu8(darker, level), darker);
      // Saturating subtraction leaves 0 in the direction that would go negative, so joining both
      // directions gives the absolute difference.
      const __m128i apart = _mm_or_si128(_mm_subs_epu8(a, c), _mm_subs_epu8(c, a));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(apart, light), zero));
      counts = _mm_add_epi64(counts, _mm_sad_epu8(_mm_and_si128(light, one), zero));
    }
    // The pairs left at the end of a row follow the same rule as the vector steps, so the result
    // does not depend on how the width divides by 16.
    for (; x + 1 < b->Width; ++x) {
      const int32_t a = row[x], c = row[x + 1];
      const int32_t light = (a >= kLight) & (c >= kLight);
      sum += light * (a > c ? a - c : c - a);
      pairs += light;
    }
  }
  int64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
  sum += lanes[0] + lanes[1];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), counts);
  pairs += lanes[0] + lanes[1];
  // A page without any light pair counts as free of grain, which also avoids dividing by zero.
  return pairs ? static_cast<double>(sum) / static_cast<double>(pairs) : 0.0;
}

bool OcrPage_WantsNoiseSmoothing(const BITMAPHANDLE* b) {
  // Clean renderings and scans measure 0-2, paper grain of sigma 20 about 12.
  // Below 300 dpi the enlargement for recognition smooths already.
  constexpr double kNoisyPaper = 6.0;
  // The grain is measured last because it reads the pixels, while the other two conditions rule
  // out many pictures cheaply.
  return PlainGreyLevels(b) && std::min(b->XResolution, b->YResolution) >= 290 &&
         OcrPage_PaperNoise(b) >= kNoisyPaper;
}

// Works in place through a full-size buffer of row sums. A single black pixel on white comes out
// as 191: its weight is 4 of 16, and 12 times 255 plus 8, divided by 16, is 191.
void OcrPage_SmoothGrey(BITMAPHANDLE* b) {
  if (!PlainGreyLevels(b)) return;
  const int32_t w = b->Width, h = b->Height;
  // 1-2-1 across, then down (a Gaussian of sigma 0.7 pixel), rows replicated at the edges.
  std::vector<uint16_t> across(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = b->Data + static_cast<int64_t>(y) * b->BytesPerLine;
    // The sums reach 4 times 255, or 1020, and so need 16 bits. They are divided only once, after
    // the second direction, which avoids rounding twice.
    uint16_t* out = &across[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x)
      out[x] = static_cast<uint16_t>(row[x > 0 ? x - 1 : 0] + 2 * row[x] + row[x + 1 < w ? x + 1 : w - 1]);
  }
  for (int32_t y = 0; y < h; ++y) {
    // The neighbouring rows come from the buffer and not from the bitmap, whose row above has
    // already been overwritten.
    const uint16_t* up = &across[static_cast<size_t>(y > 0 ? y - 1 : 0) * w];
    const uint16_t* mid = &across[static_cast<size_t>(y) * w];
    const uint16_t* down = &across[static_cast<size_t>(y + 1 < h ? y + 1 : h - 1) * w];
    uint8_t* row = b->Data + static_cast<int64_t>(y) * b->BytesPerLine;
    for (int32_t x = 0; x < w; ++x) row[x] = static_cast<uint8_t>((up[x] + 2 * mid[x] + down[x] + 8) / 16);
  }
}

// Thresholds at full size and leaves the source unchanged. A fitting form in the memo is moved out
// instead, and only then is takenFingerprint other than 0, which spares the caller from computing
// it again for BilevelMemo::Keep.
int32_t OcrPage_BinarizeCopy(const BITMAPHANDLE* source, BITMAPHANDLE* destination,
                             const BinarizationSettings& settings, BilevelMemo* memo, uint64_t* takenFingerprint) {
  if (takenFingerprint) *takenFingerprint = 0;
  if (!source || !destination) return VK_ERR_INVALID_PARAMETER;
  // Asked before any smoothing, as the memo's fingerprint is that of the picture the caller passed
  // and not of a smoothed copy.
  if (memo && memo->Take(source, settings, destination, 1.0, nullptr, takenFingerprint)) return 1;
  BitmapHolder work;
  int32_t status;
  // Declared outside the block below because source may point into it until the function ends.
  BitmapHolder smoothed;
  if (OcrPage_WantsNoiseSmoothing(source)) {
    // Paper grain breaks thin strokes and leaves specks once thresholded.
    if (V_CopyBitmap(&smoothed.bitmap, source, sizeof(BITMAPHANDLE), 0) == 1) {
      // If the copy cannot be made, the work goes on with the unsmoothed picture instead of
      // failing. The resolution is carried over by hand.
      smoothed.held = true;
      smoothed.bitmap.XResolution = source->XResolution;
      smoothed.bitmap.YResolution = source->YResolution;
      if (PlainGreyLevels(&smoothed.bitmap)) {
        OcrPage_SmoothGrey(&smoothed.bitmap);
        source = &smoothed.bitmap;
      }
    }
  }
  if (settings.method == 0) {
    // The document method reads the page's rows and writes bits: no copy.
    status = V_AutoDocumentBinarizeToBilevel(source, &work.bitmap);
    if (status != 1) return status;
    work.held = true;
    status = FinishBilevel(&work.bitmap);
  } else {
    // The other methods write over their input, so they are given a copy to work on.
    status = V_CopyBitmap(&work.bitmap, source, sizeof(BITMAPHANDLE), 0);
    if (status != 1) return status;
    work.held = true;
    work.bitmap.XResolution = source->XResolution;
    work.bitmap.YResolution = source->YResolution;
    status = OcrPage_Binarize(&work.bitmap, settings);
  }
  if (status != 1) return status;
  *destination = work.Release();
  return 1;
}

// Thresholds the bitmap in place and ends with 1 bit a pixel, black at index 0 and white at index
// 1. The handle stays the caller's to free, also after the document method has replaced the bitmap
// behind it.
int32_t OcrPage_Binarize(BITMAPHANDLE* b, const BinarizationSettings& settings) {
  if (!b) return VK_ERR_INVALID_PARAMETER;
  int32_t status;
  if (settings.method == 0) {
    BITMAPHANDLE bilevel;
    status = V_AutoDocumentBinarizeToBilevel(b, &bilevel);
    if (status != 1) return status;
    // The old pixels are freed only after the new form exists, so a failure before this point
    // leaves the caller's bitmap as it was.
    V_FreeBitmap(b);
    *b = bilevel;
    return FinishBilevel(b);
  }
  switch (settings.method) {
    case 1: status = V_DynamicBinaryBitmap(b, 7, 50); break;
    case 2: status = V_IntensityDetectBitmap(b, settings.threshold, 255, 0xFFFFFF); break;
    case 3: {
      VKSAUVOLAOPTIONS options = {sizeof(VKSAUVOLAOPTIONS), settings.sauvolaWindow, settings.sauvolaK, settings.sauvolaR};
      status = V_SauvolaBinarize(b, &options);
      break;
    }
    default: status = settings.handwriting ? V_ICRBinarize(b) : V_AutoDocumentBinarization(b); break;
  }
  // Some results are not yet 1-bit, or have white first. They are reduced to the fixed two-colour
  // palette, so that a 0 bit means black whichever method ran.
  if (status == 1 && !(b->BitsPerPixel == 1 && OcrPage_GetMonochromePaletteOrder(b) == 1)) {
    const VK_RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    status = V_ColorResBitmap(b, nullptr, sizeof(BITMAPHANDLE), 1, VK_CRF_USERPALETTE, blackWhite, nullptr, 2);
  }
  if (status != 1) return status;
  return FinishBilevel(b);
}

// Changes only the resolution marked on the bitmap and returns the factor from the old one to the
// new, 1 where no conversion is due. 204 by 196 becomes 300 by 300 with a factor of 300/196, about
// 1.53. Outside mobile mode, values up to 96 and multiples of 50 are kept.
double OcrPage_NormalizeResolution(BITMAPHANDLE* b, int32_t mobile) {
  int32_t x = b->XResolution, y = b->YResolution;
  bool normalise = false;
  if (mobile) {
    if (x < 300)
      x = y = 300;
    else if (x % 50 != 0)
      normalise = true;
  } else if (x > 96 && x % 50 != 0) {
    normalise = true;
  }
  if (!normalise && (y <= 96 || y % 50 == 0)) {
    // Uneven resolutions are levelled when evening them out would stretch a side past the limit:
    // at 200 by 100 with 17000 rows, twice the height is 34000, so y becomes 200. The ratio is a
    // whole-number division.
    if (y < x && y > 0 && static_cast<int64_t>(b->Height) * (x / y) > kMaximumSide) y = x;
    if (x < y && x > 0 && static_cast<int64_t>(b->Width) * (y / x) > kMaximumSide) x = y;
    b->XResolution = x;
    b->YResolution = y;
    return 1.0;
  }
  // The factor follows the vertical resolution alone; a value of zero or less is treated as 300
  // and gives 1.
  const double factor = 300.0 / (y > 0 ? y : 300);
  b->XResolution = b->YResolution = 300;
  return factor;
}

// Builds the page image from a source: settings, sampling factor, thresholding, marked resolution,
// then the PageImage itself. The output is null on every failure after the argument checks, and
// progress is asked between the steps so that a cancelled run ends early.
int32_t OcrPage_PreparePageImage(OcrEngine* engine, OcrPage* page, Internal::PageImage** image,
                                 const BITMAPHANDLE* source, Internal::ProgressCallbackHelper* progress,
                                 int32_t thicken, double requestedScale, int32_t ownCopy) {
  if (!engine || !image || !source) return VK_ERR_INVALID_PARAMETER;
  if (!progress) return VK_ERR_INVALID_PARAMETER;
  *image = nullptr;
  if (source->Width <= 0 || source->Height <= 0) return VK_ERR_EMPTY_BITMAP;
  progress->NextStep();
  if (progress->Status() != 1) return progress->Status();
  progress->BeginOperation(2, 0, static_cast<uint32_t>(source->Height));
  if (progress->Status() != 1) return progress->Status();
  BinarizationSettings settings;
  int32_t status = OcrPage_ReadBinarizationSettings(engine, &settings);
  if (status != 1) return status;
  const double s =
      OcrPage_DownSamplingFactor(source->Width, source->Height, requestedScale, settings.mobile, settings.downSampleLarge);
  BitmapHolder working;
  double enlargement = 1.0;
  status = OcrPage_BinarizeForRecognition(source, &working.bitmap, settings, s, &enlargement);
  if (status == 1) working.held = true;
  // The operation is ended before the status is looked at, so a failed thresholding also closes
  // its progress step.
  progress->Finish();
  if (status != 1) return status;
  if (progress->Status() != 1) return progress->Status();
  working.bitmap.Order = source->Order;
  const double resolutionFactor = OcrPage_NormalizeResolution(&working.bitmap, settings.mobile);
  auto* made = NewTracked<Internal::PageImage>(__LINE__, __FILE__);
  if (!made) return VK_ERR_NO_MEMORY;
  // The bitmap leaves the holder only once the page image exists; had the allocation failed, the
  // holder would have freed it.
  const BITMAPHANDLE processing = working.Release();
  status = made->Prepare(page, source, ownCopy, &processing, thicken, enlargement, resolutionFactor, s, settings.mobile);
  if (status != 1) {
    made->SetOwnCopy(0);  // the source stays the caller's
    DeleteTracked(__LINE__, __FILE__, made);
    return status;
  }
  *image = made;
  return 1;
}

// Gives a bitmap as large as the source that shows the source inside the rectangle and one even
// background colour outside it. The colour is that found within the rectangle.
int32_t OcrPage_CopyWithBackground(const BITMAPHANDLE* source, BITMAPHANDLE* destination, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom) {
  if (!source || !destination) return VK_ERR_INVALID_PARAMETER;
  memset(destination, 0, sizeof(BITMAPHANDLE));
  const VK_RECT rect = {left, top, right, bottom};
  uint32_t colour = 0;
  int32_t status = V_GetBitmapBackgroundColor(source, &rect, &colour);
  if (status != 1) return status;
  BitmapHolder copy;
  status = V_CopyBitmap(&copy.bitmap, source, sizeof(BITMAPHANDLE), 0);
  if (status != 1) return status;
  copy.held = true;
  // The library gives 0x00RRGGBB; the fill takes a COLORREF.
  const uint32_t colorref = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  // Red and blue have changed places: 0x112233 from the library becomes 0x332211 for the fill.
  status = V_FillBitmap(&copy.bitmap, colorref);
  // The rectangle is put back at its old place, so positions on the copy match those on the
  // source.
  if (status == 1)
    status = V_CombineBitmap(&copy.bitmap, left, top, right - left, bottom - top, source, left, top, VK_CB_COPY_ADDZERO, 0);
  if (status != 1) return status;
  *destination = copy.Release();
  return 1;
}

RecognitionBitmap::RecognitionBitmap() { memset(&own, 0, sizeof(own)); }

// The bitmap pointer may refer to one of the page image's own bitmaps. Only a form made for
// recognition is owned and released here.
RecognitionBitmap::~RecognitionBitmap() {
  if (owned) V_FreeBitmap(&own);
}

namespace {

// A white-on-dark block's part of the working form, made again from the
// source inverted: a form made whole sees a uniform dark band as paper and
// leaves each letter in a dark halo, so inverting the form would not do.
// rect is on the source; factor maps it onto the working form.
int32_t RebinarizeInverted(const BITMAPHANDLE* source, const OcrRect& rect, const BinarizationSettings& settings,
                           double sampling, double factor, BITMAPHANDLE* working) {
  // The rectangle is clipped to the source first. A remainder narrower or lower than 2 pixels is
  // skipped and counts as success.
  const OcrRect r = OcrRect_Intersect(rect, {0, 0, source->Width, source->Height});
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return 1;
  BitmapHolder cut;
  int32_t status = V_CopyBitmapRect(&cut.bitmap, source, sizeof(BITMAPHANDLE), r.left, r.top, r.right - r.left,
                                    r.bottom - r.top);
  if (status != 1) return status;
  cut.held = true;
  // The cut needs the source's resolution, because the enlargement chosen for it depends on that
  // value.
  cut.bitmap.XResolution = source->XResolution;
  cut.bitmap.YResolution = source->YResolution;
  status = V_CombineBitmapKrn(&cut.bitmap, 0, 0, cut.bitmap.Width, cut.bitmap.Height, &cut.bitmap, 0, 0,
                              VK_CB_INVERT_SRC);
  if (status != 1) return status;
  BitmapHolder form;
  double enlargement = 1.0;
  status = OcrPage_BinarizeForRecognition(&cut.bitmap, &form.bitmap, settings, sampling, &enlargement);
  if (status != 1) return status;
  form.held = true;
  // The part's corner is mapped onto the form: a left edge of 301 at factor 1.5 lands on 452.
  const int32_t x = static_cast<int32_t>(std::lround(r.left * factor));
  const int32_t y = static_cast<int32_t>(std::lround(r.top * factor));
  // Rounding can carry the part past the edge of the form, so the width and height are cut to what
  // fits.
  const int32_t w = std::min(form.bitmap.Width, working->Width - x), h = std::min(form.bitmap.Height, working->Height - y);
  if (w <= 0 || h <= 0) return 1;
  return V_CombineBitmap(working, x, y, w, h, &form.bitmap, 0, 0, VK_CB_COPY, 0);
}

}  // namespace

// Fills out with the bitmap recognition reads and its scale. Without a working bitmap it lends the
// page image's own handle, which must then outlive out; otherwise out owns a black-and-white form.
// The source is the zoning copy, failing that the processing bitmap, and last the page bitmap.
int32_t OcrPage_PrepareRecognitionBitmap(OcrPage* page, const RecognitionPipeline* pipeline, RecognitionBitmap* out) {
  if (!page || !pipeline || !out) return VK_ERR_INVALID_PARAMETER;
  Internal::PageImage* image = page->Image();
  // Read unless recognition is handed the bitmap itself (its clean-up writes
  // the zones' pixels, asking for the processing bitmap's own copy first).
  BITMAPHANDLE* source = image->ZoningCopy();
  if (!source) source = image->ProcessingHandle();
  if (!source) {
    // Without a processing bitmap the clean-up would write the page bitmap:
    // a caller's is made private first.
    const int32_t owned = image->EnsureOwnCopy();
    if (owned != 1) return owned;
    source = image->WritablePageBitmap();
  }
  const double scale = image->ZoningScale() > 0 ? image->ZoningScale() : 1.0;
  // These values already make a complete answer for a pipeline that wants no working bitmap; the
  // two zoning fields keep describing the source when the rest is replaced below.
  out->bitmap = source;
  out->scale = scale;
  out->zoningHeight = source->Height;
  out->zoningScale = scale;
  if (!pipeline->WantsWorkingBitmap()) return 1;
  BinarizationSettings settings;
  int32_t status = OcrPage_ReadBinarizationSettings(page->Engine(), &settings);
  if (status != 1) return status;
  // The request is fixed at 1, so only the size and the settings decide on the sampling here.
  const double s = OcrPage_DownSamplingFactor(source->Width, source->Height, 1.0, settings.mobile,
                                              settings.downSampleLarge);
  double enlargement = 1.0;
  // A resampled form made while the page was zoned, else made now (from
  // zoning's black-and-white copy where no resampling is wanted).
  if (image->Working().Take(source, settings, &out->own, s, &enlargement))
    status = 1;
  else
    status = OcrPage_BinarizeForRecognition(source, &out->own, settings, s, &enlargement, &image->Bilevel());
  // Both memos are emptied whatever the outcome, which frees page-sized bitmaps that this
  // preparation no longer needs.
  image->Bilevel().Clear();
  image->Working().Clear();
  if (status != 1) return status;
  // Set only after success, and before the inverted parts are done, so that a failure among them
  // still frees the form with out.
  out->owned = true;
  out->bitmap = &out->own;
  // Sampling divides and enlargement multiplies: a zoning scale of 1 gives 1.5 after an
  // enlargement of 1.5, or 0.5 after sampling by 2.
  out->scale = scale * enlargement / s;
  // White on dark reads as dark on light in every zone that reads text.
  for (const OcrRect& r : image->InvertedTextRects()) {
    // The same sampling is passed as for the whole form, and the factor leaves out the zoning
    // scale because the rectangles are taken on the source, not on the page.
    status = RebinarizeInverted(source, r, settings, s, enlargement / s, &out->own);
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace vkocr
