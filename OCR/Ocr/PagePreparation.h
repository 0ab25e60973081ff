// The black-and-white working bitmap that recognition reads: resampled to
// suit the engine (halved when huge, enlarged when coarse) and binarised by
// the method the settings choose.
#ifndef VKOCR_PAGEPREPARATION_H
#define VKOCR_PAGEPREPARATION_H

#include <cstdint>

#include "vkbitmap_handle.h"

namespace vkocr {

class OcrEngine;
class OcrPage;

namespace Internal {
class PageImage;
class ProgressCallbackHelper;
}  // namespace Internal

// A bitmap freed on every path while held; Release hands it on.
struct BitmapHolder {
  BITMAPHANDLE bitmap;
  bool held = false;
  BitmapHolder();
  ~BitmapHolder();
  BitmapHolder(const BitmapHolder&) = delete;
  BitmapHolder& operator=(const BitmapHolder&) = delete;
  BITMAPHANDLE Release() {
    held = false;
    return bitmap;
  }
};

// The binarisation values of the settings, as one record.
struct BinarizationSettings {
  int32_t method = 0;  // 0 Default, 1 Dynamic, 2 User, 3 Sauvola
  int32_t threshold = 128;
  double sauvolaK = 0.2;
  int32_t sauvolaWindow = 25;
  int32_t sauvolaR = 128;
  int32_t mobile = 0;
  int32_t downSampleLarge = 0;
  int64_t memoryLimit = 0;  // bytes, 0 = none
  int32_t handwriting = 0;
};
// Noise of the paper of an 8-bit grey page: the mean level difference of
// horizontal neighbours both lighter than 170 (every second row); 0 for other
// bitmaps.
double OcrPage_PaperNoise(const BITMAPHANDLE* b);
// A grey page of 300 dpi or more whose paper is grainy enough that its
// binarisation goes better smoothed.
bool OcrPage_WantsNoiseSmoothing(const BITMAPHANDLE* b);
// Smooths an 8-bit grey page in place (1-2-1 across and down); other
// bitmaps are left as they are.
void OcrPage_SmoothGrey(BITMAPHANDLE* b);
// Whether two settings binarise a page alike.
bool OcrPage_SameBinarization(const BinarizationSettings& a, const BinarizationSettings& b);
// A binarised copy of a bitmap kept with a fingerprint of what it was made
// from, so that zoning and recognition binarise a page once: it is handed on
// only for a source whose pixels, palette, size and resolution read as they
// did, under the same binarisation settings.
class BilevelMemo {
 public:
  BilevelMemo();
  ~BilevelMemo();
  BilevelMemo(const BilevelMemo&) = delete;
  BilevelMemo& operator=(const BilevelMemo&) = delete;
  // Keeps a copy of bilevel, made from source under settings (a failed copy
  // keeps nothing); fingerprint: source's as the caller has just read it
  // (0: read here).
  void Keep(const BITMAPHANDLE* source, const BinarizationSettings& settings, const BITMAPHANDLE* bilevel,
            uint64_t fingerprint = 0);
  // Keeps bilevel itself (the memo frees it), made from source under settings
  // at down-sampling scale, enlarged by enlargement.
  void Adopt(const BITMAPHANDLE* source, const BinarizationSettings& settings, BITMAPHANDLE* bilevel,
             double scale = 1.0, double enlargement = 1.0);
  // The kept copy moved to *out (the caller frees it) where it was made from
  // source as it now is under settings at scale, with its enlargement and
  // source's fingerprint; false, and *out untouched, otherwise.
  bool Take(const BITMAPHANDLE* source, const BinarizationSettings& settings, BITMAPHANDLE* out, double scale = 1.0,
            double* enlargement = nullptr, uint64_t* fingerprint = nullptr);
  void Clear();

 private:
  BITMAPHANDLE bitmap_;
  bool held_ = false;
  uint64_t fingerprint_ = 0;
  BinarizationSettings settings_;
  double scale_ = 1.0, enlargement_ = 1.0;
};

// A 64-bit hash of what binarisation reads of a bitmap: its size, depth,
// order, view, resolution, palette and the used bytes of every row.
uint64_t OcrPage_BitmapFingerprint(const BITMAPHANDLE* bitmap);
// The same through the plain multiplications or the processor's CRC-32C
// steps (which the processor must have); the two give different values.
uint64_t OcrPage_BitmapFingerprintBy(const BITMAPHANDLE* bitmap, bool crcRoad);

// Reads the settings in their documented order; 1 or the failing lookup's status.
int32_t OcrPage_ReadBinarizationSettings(OcrEngine* engine, BinarizationSettings* settings);

// The resolution a page image is read at: its own, except that a picture
// stored without one (loaded at 96 dpi) whose size is a common paper size
// at a common scanner resolution is taken at that resolution.
int32_t OcrPage_ScanResolution(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution);
// Down-sampling factor s (the bitmap is scaled by 1/s) for a source.
double OcrPage_DownSamplingFactor(int32_t width, int32_t height, double requestedScale, int32_t mobile,
                                  int32_t downSampleLarge);

// Makes a new page image over source with the binarised working bitmap.
int32_t OcrPage_PreparePageImage(OcrEngine* engine, OcrPage* page, Internal::PageImage** image,
                                 const BITMAPHANDLE* source, Internal::ProgressCallbackHelper* progress,
                                 int32_t thicken, double requestedScale, int32_t ownCopy);
// A binarised 1-bit copy of source in destination (uninitialised); scale is
// the down-sampling factor, *outScale the up-sampling factor applied.
// The enlargement recognition reads source at before binarising it (1: none).
double OcrPage_RecognitionEnlargement(const BITMAPHANDLE* source, const BinarizationSettings& settings);

// memo: a copy zoning kept of source, taken instead of binarising again.
int32_t OcrPage_BinarizeForRecognition(const BITMAPHANDLE* source, BITMAPHANDLE* destination,
                                       const BinarizationSettings& settings, double scale, double* outScale,
                                       BilevelMemo* memo = nullptr);
// A binarised 1-bit copy of source (no resampling) in destination
// (uninitialised); the document method reads source's rows without copying it.
// takenFingerprint: source's fingerprint where the copy came from memo, else 0.
int32_t OcrPage_BinarizeCopy(const BITMAPHANDLE* source, BITMAPHANDLE* destination,
                             const BinarizationSettings& settings, BilevelMemo* memo = nullptr,
                             uint64_t* takenFingerprint = nullptr);
// Binarises b in place by the settings' method: 1 bit, black then white, top-left.
int32_t OcrPage_Binarize(BITMAPHANDLE* b, const BinarizationSettings& settings);
int32_t OcrPage_ResampleForRecognition(const BITMAPHANDLE* source, BITMAPHANDLE* destination, double factor);
// 1 black then white, 2 white then black, 0 otherwise.
int32_t OcrPage_GetMonochromePaletteOrder(const BITMAPHANDLE* bitmap);
// Resolution normalisation of a new working bitmap; the resolution factor.
double OcrPage_NormalizeResolution(BITMAPHANDLE* bitmap, int32_t mobile);
// A copy of source with everything outside the rectangle painted in the
// rectangle's background colour.
int32_t OcrPage_CopyWithBackground(const BITMAPHANDLE* source, BITMAPHANDLE* destination, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom);

class RecognitionPipeline;

// The bitmap the zone jobs of a run read, with its pixels per page pixel:
// the page's processing bitmap, or, for a pipeline that wants one, a
// binarised (and resampled) working copy that the holder frees.
struct RecognitionBitmap {
  BITMAPHANDLE* bitmap = nullptr;
  double scale = 1.0;
  // The bitmap zoning worked on (whose pixels the engine's area records
  // use): its height and its pixels per page pixel.
  int32_t zoningHeight = 0;
  double zoningScale = 1.0;
  BITMAPHANDLE own;
  bool owned = false;
  RecognitionBitmap();
  ~RecognitionBitmap();
  RecognitionBitmap(const RecognitionBitmap&) = delete;
  RecognitionBitmap& operator=(const RecognitionBitmap&) = delete;
};
int32_t OcrPage_PrepareRecognitionBitmap(OcrPage* page, const RecognitionPipeline* pipeline, RecognitionBitmap* out);

}  // namespace vkocr

#endif
