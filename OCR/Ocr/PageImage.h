// The bitmaps of one OCR page while it is analysed and recognised: the page
// bitmap, the black-and-white processing bitmap, the cached page analyses,
// and the row access that engine instances get.
#ifndef VKOCR_PAGEIMAGE_H
#define VKOCR_PAGEIMAGE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "PagePreparation.h"
#include "vkbitmap_handle.h"
#include "vkocr.h"

class VKReaderWriterLock;

namespace vkocr {

class OcrEngine;
class OcrPage;

namespace Internal {

class PageImage;

// What an engine instance is handed: the bitmap's geometry and four row callbacks.
struct PageImageRowContext {
  VKReaderWriterLock* lock;  // optional; every bitmap call holds it as writer
  BITMAPHANDLE* bitmap;
  // The page image whose processing bitmap this is while it reads the
  // page's pixels (set by Describe), so a row write asks it for its own
  // copy without looking it up.
  PageImage* owner = nullptr;
};

// Before pixels are written through a handle: a processing bitmap that
// still reads its page's pixels gets its own copy first (the handle stays
// where it is). 1, or the copy's failure; 1 for any other handle.
int32_t PageImage_BeforeWrite(BITMAPHANDLE* bitmap);
typedef int32_t (*PageImageAccess)(PageImageRowContext* context);
typedef int32_t (*PageImageRow)(PageImageRowContext* context, int32_t row, uint8_t* buffer, int32_t length);
struct PageImageDescriptor {
  int32_t width, height, xResolution, yResolution, bytesPerLine;
  PageImageRowContext* context;
  PageImageAccess access;
  PageImageAccess release;
  PageImageRow readRow;
  PageImageRow writeRow;
};

// The page-level analyses run on an engine instance. The recognition engine
// fills this in; without it the analyses answer "not available". Each call
// answers the instance status (1 done, 2 out of memory, 4 asks for a 3 x 3
// minimum filter first, other values are mapped by the engine).
class PageAnalysisEngine {
 public:
  virtual ~PageAnalysisEngine() = default;
  virtual int32_t Layout(const PageImageDescriptor& image, bool filterPending, int32_t* skew, double* factor) = 0;
  virtual int32_t Orientation(const PageImageDescriptor& image, int32_t* angle, int32_t* skew, int32_t* confidence,
                              double* factor) = 0;
  virtual int32_t Analyse(const PageImageDescriptor& image, int32_t mode, int32_t size, int32_t parameter) = 0;
  virtual int32_t MapStatus(int32_t status) = 0;
};
void SetPageAnalysisEngine(PageAnalysisEngine* engine);
bool PageAnalysisEngineSet();

// What automatic preprocessing keeps with the page image; angles in
// hundredths of a degree unless noted.
struct PreprocessState {
  int32_t preprocessedRotation = 0;  // degrees accepted by the last run
  int32_t rotation = 0;              // accumulated
  int32_t deskew = 0;                // accumulated
  int32_t inverted = 0;              // toggled each time an inversion is undone
  int32_t pageModified = 0;          // the last step changed the page bitmap
  int32_t autoPreprocessed = 0;
  int32_t reuseDeskew = 0;           // skew requests take the orientation's
  int32_t invertedRegions = 0;       // zoning found inverted text regions
};

class PageImage {
 public:
  PageImage();
  virtual ~PageImage();
  PageImage(const PageImage&) = delete;
  PageImage& operator=(const PageImage&) = delete;

  // Takes over both handles (processing may be null).
  int32_t Prepare(OcrPage* page, const BITMAPHANDLE* pageBitmap, int32_t ownCopy, const BITMAPHANDLE* processing,
                  int32_t minimumFilter, double processingScale, double resolutionScale, double downSampling,
                  int32_t mobile);
  int32_t MakeOwnCopy();
  // Called before the page bitmap changes: the processing bitmap stops
  // reading its pixels, and the page takes its own copy of the caller's.
  int32_t EnsureOwnCopy();
  int32_t CopyProcessingBitmap();
  // A processing bitmap that is a copy of the page bitmap, where no builder
  // made one. When the page owns its bitmap it reads the page's pixels
  // until the first write asks for its own copy (OwnProcessing), so a page
  // that is only read is never copied; a caller's bitmap is copied at once
  // (the caller may change or free it once the page is made).
  int32_t CopyPageToProcessing();
  int32_t OwnProcessing();
  bool ProcessingBorrowed() const { return borrowed_.load(std::memory_order_acquire); }
  // Puts bitmap (taken over) in the processing bitmap's place.
  void ReplaceProcessing(const BITMAPHANDLE& bitmap);
  void FreeProcessingBitmap();
  void FreeSpare();
  void Clear();

  int32_t MeasureSkew(OcrEngine* engine, int32_t useCached, int32_t* angle);
  int32_t DetectOrientation(OcrEngine* engine, int32_t* angle, int32_t* confidence);
  int32_t AnalysePage(OcrEngine* engine, int32_t parameter);

  // Fills the descriptor for bitmap with the row callbacks.
  static void Describe(BITMAPHANDLE* bitmap, PageImageRowContext* context, PageImageDescriptor* descriptor);

  // Readers. A writer of the page bitmap calls EnsureOwnCopy first and
  // then WritablePageBitmap; of the processing bitmap, WritableProcessing.
  const BITMAPHANDLE* PageBitmap() const { return &page_; }
  const BITMAPHANDLE* ProcessingBitmap() const { return processing_.Flags & 1 ? &processing_ : nullptr; }
  BITMAPHANDLE* WritablePageBitmap() { return &page_; }
  // The handles themselves for steps that may write some of them: such a
  // step calls PageImage_BeforeWrite on the handle before its first write.
  BITMAPHANDLE* ProcessingHandle() { return processing_.Flags & 1 ? &processing_ : nullptr; }
  // Null without a processing bitmap or when its own copy could not be made
  // (status, when given, tells which).
  BITMAPHANDLE* WritableProcessing(int32_t* status = nullptr);
  BITMAPHANDLE* SpareBitmap() { return spare_.Flags & 1 ? &spare_ : nullptr; }
  int32_t OwnCopy() const { return ownCopy_; }
  // Handing the bitmap back to the caller (0) ends the processing bitmap's
  // reading of it first (without its own copy the processing bitmap is freed).
  void SetOwnCopy(int32_t flag);
  // Processing-bitmap coordinate = page coordinate x ZoningScale().
  double ZoningScale() const { return downSampling_ != 0 ? processingScale_ / downSampling_ : 0; }
  double EngineFactor() const { return engineFactor_; }
  int32_t MinimumFilterApplied() const { return minimumFilterApplied_; }
  int32_t MobilePrepared() const { return mobile_; }
  std::vector<OcrRect>& GraphicRects() { return graphicRects_; }
  // Ruling lines zoning found, on the processing bitmap.
  std::vector<OcrRect>& RulingLines() { return rulingLines_; }
  // White-on-dark text blocks zoning found, on the processing bitmap:
  // recognition's working form holds them inverted.
  std::vector<OcrRect>& InvertedTextRects() { return invertedText_; }
  const std::vector<OcrRect>& InvertedTextRects() const { return invertedText_; }
  PreprocessState& Preprocess() { return preprocess_; }
  // Forget cached orientation and skew results, or the page analysis.
  void DiscardDetections();
  void DiscardSegmentation() { pageAnalysisDone_ = 0; }
  bool OrientationKnown() const { return orientationDone_ != 0; }
  int32_t OrientationAngle() const { return orientationAngle_; }
  int32_t OrientationConfidence() const { return orientationConfidence_; }
  // The processing bitmap made again from the page bitmap, as a new page
  // image would make it (the minimum filter again when it was applied).
  int32_t RebuildProcessing();
  // Zoning's own copy of the processing bitmap, or null.
  BITMAPHANDLE* ZoningCopy() { return zoning_.Flags & 1 ? &zoning_ : nullptr; }
  int32_t MakeZoningCopy();
  void FreeZoningCopy();
  void SetMinimumFilterApplied(int32_t flag) { minimumFilterApplied_ = flag; }
  // The black-and-white copy zoning made, for recognition to take.
  BilevelMemo& Bilevel() { return bilevel_; }
  // The resampled black-and-white working form made while zoning, likewise.
  BilevelMemo& Working() { return working_; }

 private:
  int32_t RunAnalysis(int kind, int32_t parameter, int32_t* out1, int32_t* out2, int32_t* out3);
  int32_t ApplyMinimumFilter();

  friend int32_t PageImage_BeforeWrite(BITMAPHANDLE* bitmap);
  friend PageImage* PageImage_Lender(const BITMAPHANDLE* bitmap);
  void Lend();
  void EndLoan();

  OcrPage* page_owner_ = nullptr;
  int32_t ownCopy_ = 0;
  // processing_ reads page_'s pixels; set under ownLock_ (and the loans'
  // list lock), read without them.
  std::atomic<bool> borrowed_{false};
  // Held while the processing bitmap takes its own copy.
  std::mutex ownLock_;
  // The list of lent processing bitmaps runs through the images (linking
  // allocates nothing, so lending cannot fail).
  PageImage* loanPrev_ = nullptr;
  PageImage* loanNext_ = nullptr;
  alignas(8) BITMAPHANDLE page_;  // aligned so its pointers can be bound as such
  alignas(8) BITMAPHANDLE processing_;
  alignas(8) BITMAPHANDLE spare_;
  alignas(8) BITMAPHANDLE unused_;
  double processingScale_ = 0, resolutionScale_ = 0;
  int32_t minimumFilterApplied_ = 0;
  double engineFactor_ = 0;
  double downSampling_ = 0;
  int32_t scaled_ = 0;
  int32_t skewFromOrientationValid_ = 0, skewFromOrientation_ = 0;
  int32_t skewFromLayoutValid_ = 0, skewFromLayout_ = 0;
  int32_t orientationDone_ = 0, orientationAngle_ = 0, orientationConfidence_ = 0;
  int32_t pageAnalysisDone_ = 0;
  int32_t mobile_ = 0;
  std::vector<OcrRect> graphicRects_;
  std::vector<OcrRect> rulingLines_;
  std::vector<OcrRect> invertedText_;
  PreprocessState preprocess_;
  alignas(8) BITMAPHANDLE zoning_;
  BilevelMemo bilevel_;
  BilevelMemo working_;
};

}  // namespace Internal

// Small helpers of the recognition pipeline.
// Byte span of a horizontal run at scale; answers scale * right.
double PageImage_ByteSpan(const BITMAPHANDLE* bitmap, int32_t left, int32_t top, int32_t right, double scale,
                          int32_t* outLeft, int32_t* outBytes, int32_t* outFlag);
// 1 when the two code arrays differ only by 'M' in the first where the second has 'H' (at least once).
int32_t PageImage_IsMForHVariant(const int32_t* first, int32_t firstLength, const int32_t* second,
                                 int32_t secondLength);

}  // namespace vkocr

#endif
