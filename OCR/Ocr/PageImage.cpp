/*
 * Keeps a page bitmap and the processing bitmap made from it, and runs skew, orientation and page
 * analysis over the latter. While the page owns its pixels, the processing bitmap may share them
 * as a loan; the first write through either route ends the loan with a private copy. Lent images
 * hang on one global list, so a write that knows only the handle can still find its image.
 * Analyses go to the registered engine through row callbacks; skew and orientation fall back to
 * the image library when no engine is set. Locks nest in one order: the row context's lock, then
 * the image's ownLock_, then the list's lock.
 */
#include "PageImage.h"

#include "PagePreparation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "OcrPage.h"
#include "PagePreparation.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace vkocr {
namespace Internal {

namespace {

// The pointer is not owned: nothing here deletes the engine, so it must outlive its use by any
// running analysis.
std::atomic<PageAnalysisEngine*> g_analysis{nullptr};

// The processing bitmaps that read their page's pixels, so that a write
// through a handle that is not the owner's (zoning's steps) finds them.
std::mutex g_loansLock;
// Head of a doubly linked list threaded through the images themselves; the links change only under
// g_loansLock.
PageImage* g_loans = nullptr;
// Lets a lookup skip the mutex while nothing is lent.
std::atomic<int> g_loanCount{0};

enum { kLayout, kOrientation, kAnalyse };

// Holds the context's lock as writer for one bitmap call.
class RowLock {
 public:
  explicit RowLock(PageImageRowContext* context) : lock_(context->lock) {
    // A null lock makes this object do nothing. The destructor unlocks only what was really
    // locked.
    if (lock_) locked_ = lock_->Lock(VKReaderWriterLock::Exclusive) == 1;
  }
  ~RowLock() {
    if (locked_) lock_->Unlock();
  }

 private:
  VKReaderWriterLock* lock_;
  bool locked_ = false;
};

// The lock covers this one call, not the stretch up to RowRelease, so other users of the lock can
// run between two row calls.
int32_t RowAccess(PageImageRowContext* context) {
  RowLock hold(context);
  return V_IntAccessBitmap(context->bitmap, 0);
}

int32_t RowRelease(PageImageRowContext* context) {
  RowLock hold(context);
  return V_IntReleaseBitmap(context->bitmap, 1, 1);
}

// The engine sees bit value 0 for the darker colour of a 1-bit bitmap.
bool InvertsRows(const BITMAPHANDLE* bitmap) {
  // Example: with entry 0 white (red 255) and entry 1 black (red 0), set bits are the dark ones,
  // so a byte 0xF0 reaches the engine as 0x0F.
  return bitmap->BitsPerPixel == 1 && bitmap->Palette && bitmap->Palette[1].rgbRed < bitmap->Palette[0].rgbRed;
}

int32_t RowRead(PageImageRowContext* context, int32_t row, uint8_t* buffer, int32_t length) {
  RowLock hold(context);
  BITMAPHANDLE* bitmap = context->bitmap;
  // The buffer must hold a whole stored line, padding included, because the full BytesPerLine is
  // copied and perhaps inverted.
  if (!buffer || length < bitmap->BytesPerLine) return VK_ERR_BUFFER_TOO_SMALL;
  int result = V_GetBitmapRow(bitmap, buffer, row, static_cast<uint32_t>(bitmap->BytesPerLine));
  if (result < 1) return result;
  if (InvertsRows(bitmap))
    for (int32_t i = 0; i < bitmap->BytesPerLine; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
  // The callback answers plain 1 for success, whatever positive value the library call gave.
  return 1;
}

int32_t RowWrite(PageImageRowContext* context, int32_t row, uint8_t* data, int32_t length) {
  RowLock hold(context);
  BITMAPHANDLE* bitmap = context->bitmap;
  if (!data || length < bitmap->BytesPerLine) return VK_ERR_BUFFER_TOO_SMALL;
  if (context->owner) {
    // Must come before the put: a lent bitmap's Data is the page's, and the row would land in the
    // page bitmap as well. If the copy fails, nothing is written.
    const int32_t owned = context->owner->OwnProcessing();
    if (owned != 1) return owned;
  }
  int result = V_PutBitmapRow(bitmap, data, row, static_cast<uint32_t>(bitmap->BytesPerLine));
  return result < 1 ? result : 1;
}

}  // namespace

// The image whose lent processing bitmap bitmap is, or null.
PageImage* PageImage_Lender(const BITMAPHANDLE* bitmap) {
  // A handle matches by its address, so a copied BITMAPHANDLE struct with the same Data is not
  // recognised as lent.
  if (!bitmap || g_loanCount.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard<std::mutex> hold(g_loansLock);
  for (PageImage* image = g_loans; image; image = image->loanNext_)
    if (&image->processing_ == bitmap) return image;
  return nullptr;
}

int32_t PageImage_BeforeWrite(BITMAPHANDLE* bitmap) {
  // The list lock is already released when this returns. OwnProcessing needs it again in EndLoan,
  // and std::mutex cannot be locked twice by one thread.
  PageImage* image = PageImage_Lender(bitmap);
  return image ? image->OwnProcessing() : 1;
}

// With ownLock_ held.
void PageImage::Lend() {
  std::lock_guard<std::mutex> hold(g_loansLock);
  // Linking an image twice would make the list point back to itself, so a second call does
  // nothing.
  if (borrowed_.load(std::memory_order_relaxed)) return;
  loanPrev_ = nullptr;
  loanNext_ = g_loans;
  if (g_loans) g_loans->loanPrev_ = this;
  g_loans = this;
  g_loanCount.fetch_add(1, std::memory_order_release);
  borrowed_.store(true, std::memory_order_release);
}

// With ownLock_ held.
void PageImage::EndLoan() {
  // Only the link and the flag go; processing_ still names the page's pixels. Callers therefore
  // give it new pixels beforehand, or clear or overwrite the handle straight afterwards.
  std::lock_guard<std::mutex> hold(g_loansLock);
  if (!borrowed_.load(std::memory_order_relaxed)) return;
  if (loanPrev_)
    loanPrev_->loanNext_ = loanNext_;
  else
    g_loans = loanNext_;
  if (loanNext_) loanNext_->loanPrev_ = loanPrev_;
  loanPrev_ = loanNext_ = nullptr;
  g_loanCount.fetch_sub(1, std::memory_order_release);
  borrowed_.store(false, std::memory_order_release);
}

// A copy of from's pixels into into, whose other fields stay as they are
// (other workers read the geometry unlocked, the access count is the handle's).
static int32_t CopyPixels(BITMAPHANDLE* into, const BITMAPHANDLE& from) {
  BITMAPHANDLE copy;
  memset(&copy, 0, sizeof(copy));
  // The copy is complete in a local handle before any field of into changes, so into and from may
  // be the same handle and a failure leaves it untouched.
  const int32_t status = V_CopyBitmap(&copy, &from, sizeof(BITMAPHANDLE), 0);
  if (status != 1) return status;
  into->Data = copy.Data;
  into->DataSize = copy.DataSize;
  into->Palette = copy.Palette;
  into->Region = copy.Region;
  into->MemoryKind = copy.MemoryKind;
  into->Flags = copy.Flags;
  return 1;
}

// The handle keeps its place; only the fields that name the pixels change.
int32_t PageImage::OwnProcessing() {
  // The common case costs one atomic load. The check is repeated under the lock because another
  // thread may have made the copy while this one waited; copying again would leak the first copy.
  if (!borrowed_.load(std::memory_order_acquire)) return 1;
  std::lock_guard<std::mutex> hold(ownLock_);
  if (!borrowed_.load(std::memory_order_acquire)) return 1;
  const int32_t status = CopyPixels(&processing_, processing_);
  if (status != 1) return status;
  // Comes after the new pixel fields are stored: its release store of borrowed_ lets a thread that
  // reads false above also see the new Data. The old pixels are not freed, as they belong to
  // page_.
  EndLoan();
  return 1;
}

void PageImage::SetOwnCopy(int32_t flag) {
  // A loan may exist only while the page owns its pixels, since a caller could free them under the
  // processing bitmap.
  if (!flag && OwnProcessing() != 1) FreeProcessingBitmap();
  ownCopy_ = flag;
}

BITMAPHANDLE* PageImage::WritableProcessing(int32_t* status) {
  int32_t result = processing_.Flags & 1 ? OwnProcessing() : VK_ERR_NO_BITMAP_DATA;
  if (status) *status = result;
  return result == 1 ? &processing_ : nullptr;
}

int32_t PageImage::EnsureOwnCopy() {
  // The loan ends first, even when the page already owns its pixels, because the coming change to
  // the page would otherwise show in the processing bitmap.
  const int32_t status = OwnProcessing();
  if (status != 1) return status;
  return ownCopy_ ? 1 : MakeOwnCopy();
}

void PageImage::ReplaceProcessing(const BITMAPHANDLE& bitmap) {
  // This also zeroes processing_, so the argument must not be this image's own processing handle.
  FreeProcessingBitmap();
  processing_ = bitmap;
}

void SetPageAnalysisEngine(PageAnalysisEngine* engine) { g_analysis.store(engine); }

bool PageAnalysisEngineSet() { return g_analysis.load() != nullptr; }

PageImage::PageImage() {
  // A zeroed handle has Flags 0, which the accessors and the free methods take as "no bitmap".
  memset(&page_, 0, sizeof(page_));
  memset(&processing_, 0, sizeof(processing_));
  memset(&spare_, 0, sizeof(spare_));
  memset(&unused_, 0, sizeof(unused_));
  memset(&zoning_, 0, sizeof(zoning_));
}

PageImage::~PageImage() { Clear(); }

void PageImage::DiscardDetections() {
  skewFromOrientationValid_ = skewFromOrientation_ = 0;
  skewFromLayoutValid_ = skewFromLayout_ = 0;
  orientationDone_ = orientationAngle_ = orientationConfidence_ = 0;
}

int32_t PageImage::RebuildProcessing() {
  // The zoning copy and the analysis result describe the old processing pixels, so both are
  // dropped before the new ones are made.
  FreeZoningCopy();
  pageAnalysisDone_ = 0;
  int32_t status = CopyPageToProcessing();
  // The flag survives the rebuild, so a filtered page is filtered again. Filtering writes, which
  // ends the loan CopyPageToProcessing has just made.
  if (status == 1 && minimumFilterApplied_) status = ApplyMinimumFilter();
  return status;
}

int32_t PageImage::MakeZoningCopy() {
  FreeZoningCopy();
  if (!ProcessingBitmap()) return VK_ERR_NO_BITMAP_DATA;
  return V_CopyBitmap(&zoning_, &processing_, sizeof(BITMAPHANDLE), 0);
}

void PageImage::FreeZoningCopy() {
  if (zoning_.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&zoning_);
  memset(&zoning_, 0, sizeof(zoning_));
}

void PageImage::Describe(BITMAPHANDLE* bitmap, PageImageRowContext* context, PageImageDescriptor* descriptor) {
  context->bitmap = bitmap;
  // Null for a bitmap that is not lent now; row writes then go straight to it. The lock field is
  // left for the caller to set, and the context must live as long as the descriptor that points to
  // it.
  context->owner = PageImage_Lender(bitmap);
  descriptor->width = bitmap->Width;
  descriptor->height = bitmap->Height;
  descriptor->xResolution = bitmap->XResolution;
  descriptor->yResolution = bitmap->YResolution;
  descriptor->bytesPerLine = bitmap->BytesPerLine;
  descriptor->context = context;
  descriptor->access = RowAccess;
  descriptor->release = RowRelease;
  descriptor->readRow = RowRead;
  descriptor->writeRow = RowWrite;
}

int32_t PageImage::Prepare(OcrPage* page, const BITMAPHANDLE* pageBitmap, int32_t ownCopy,
                           const BITMAPHANDLE* processing, int32_t minimumFilter, double processingScale,
                           double resolutionScale, double downSampling, int32_t mobile) {
  if (!pageBitmap) return VK_ERR_INVALID_PARAMETER;
  page_owner_ = page;
  {
    std::lock_guard<std::mutex> hold(ownLock_);
    // Done before either handle is overwritten, so that the list no longer holds this image when
    // processing_ gets pixels of another origin.
    EndLoan();
  }
  page_ = *pageBitmap;
  ownCopy_ = ownCopy;
  if (processing)
    processing_ = *processing;
  else
    memset(&processing_, 0, sizeof(processing_));
  processingScale_ = processingScale;
  resolutionScale_ = resolutionScale;
  downSampling_ = downSampling;
  // Only a starting value: layout and orientation analysis replace it with the factor the engine
  // hands back.
  engineFactor_ = downSampling;
  mobile_ = mobile;
  minimumFilterApplied_ = 0;
  graphicRects_.clear();
  invertedText_.clear();
  // A picture stored without a resolution is read at the scan's it must be.
  const int32_t scan = OcrPage_ScanResolution(page_.Width, page_.Height, page_.XResolution, page_.YResolution);
  // Both axes take the one value, so differing resolutions become equal here; the next two lines
  // then keep each at 72 or more.
  if (scan != page_.XResolution) page_.XResolution = page_.YResolution = scan;
  if (page_.XResolution < 72) page_.XResolution = 72;
  if (page_.YResolution < 72) page_.YResolution = 72;
  scaled_ = downSampling != 1.0;
  if (page_.ViewPerspective != VK_VIEW_TOPLEFT) {
    // The turn below works in place, so the caller's pixels must be replaced by a copy first.
    int32_t status = EnsureOwnCopy();
    if (status != 1) return status;
    // A failed turn leaves the bitmap as it was; zoning still works on it.
    V_ChangeBitmapViewPerspective(&page_, &page_, sizeof(BITMAPHANDLE), VK_VIEW_TOPLEFT);
  }
  if (!minimumFilter) return 1;
  // Kept so that a rebuild thickens again and the analysis does not ask twice.
  const int32_t status = ApplyMinimumFilter();
  if (status == 1) minimumFilterApplied_ = 1;
  return status;
}

int32_t PageImage::ApplyMinimumFilter() {
  int32_t status = 1;
  // Goes through WritableProcessing so that a lent bitmap gets its own pixels and the page stays
  // unfiltered. The applied flag is left to the callers, which set it only on success.
  BITMAPHANDLE* processing = WritableProcessing(&status);
  if (!processing) return status;
  return V_MinFilterBitmap(processing, 3);
}

int32_t PageImage::MakeOwnCopy() {
  BITMAPHANDLE copy;
  memset(&copy, 0, sizeof(copy));
  int status = V_CopyBitmap(&copy, &page_, sizeof(BITMAPHANDLE), 0);
  if (status != 1) return status;
  // Keeps the resolutions Prepare settled on, whatever the copy call put there.
  copy.XResolution = page_.XResolution;
  copy.YResolution = page_.YResolution;
  // The replaced handle is not freed: EnsureOwnCopy comes here only while its pixels are the
  // caller's.
  page_ = copy;
  ownCopy_ = 1;
  if (page_owner_) OcrPage_NotifyChange(page_owner_, 8);
  return 1;
}

int32_t PageImage::CopyProcessingBitmap() {
  if (!ProcessingBitmap()) return VK_ERR_NO_BITMAP_DATA;
  FreeSpare();
  return V_CopyBitmap(&spare_, &processing_, sizeof(BITMAPHANDLE), 0);
}

int32_t PageImage::CopyPageToProcessing() {
  // Called before ownLock_ is taken below, since it takes that lock itself.
  FreeProcessingBitmap();
  if (!(page_.Flags & VK_BMF_ALLOCATED)) return VK_ERR_NO_BITMAP_DATA;
  std::lock_guard<std::mutex> hold(ownLock_);
  if (!ownCopy_) {
    // The page's handle with pixels of its own, as a lent one has after its first write.
    BITMAPHANDLE made = page_;
    const int32_t status = CopyPixels(&made, page_);
    if (status == 1) processing_ = made;
    return status;
  }
  // The struct copy brings the allocated flag along although the pixels are the page's; from here
  // on borrowed_ tells who may free them.
  processing_ = page_;
  Lend();
  return 1;
}

void PageImage::FreeProcessingBitmap() {
  std::lock_guard<std::mutex> hold(ownLock_);
  // The loan is tested before the flag: a lent handle also looks allocated, and freeing it would
  // free the page's pixels.
  if (borrowed_.load(std::memory_order_acquire))
    EndLoan();
  else if (processing_.Flags & VK_BMF_ALLOCATED)
    V_FreeBitmap(&processing_);
  memset(&processing_, 0, sizeof(processing_));
}

void PageImage::FreeSpare() {
  if (spare_.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&spare_);
  memset(&spare_, 0, sizeof(spare_));
}

void PageImage::Clear() {
  bilevel_.Clear();
  working_.Clear();
  FreeZoningCopy();
  FreeSpare();
  // Must precede the freeing of page_, whose pixels a lent processing bitmap still reads.
  FreeProcessingBitmap();
  if (ownCopy_ && (page_.Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(&page_);
  memset(&page_, 0, sizeof(page_));
  memset(&unused_, 0, sizeof(unused_));
  ownCopy_ = 0;
  graphicRects_.clear();
  invertedText_.clear();
}

// One analysis on an engine instance over the processing bitmap; a request
// for a minimum filter runs it once more on the filtered bitmap.
int32_t PageImage::RunAnalysis(int kind, int32_t parameter, int32_t* out1, int32_t* out2, int32_t* out3) {
  PageAnalysisEngine* engine = g_analysis.load();
  if (!engine) return VK_ERR_NOT_AVAILABLE;
  if (!ProcessingBitmap()) return VK_ERR_NO_BITMAP_DATA;
  // Tells the engine whether it may still ask for the filter; once one has been applied, it is not
  // offered again.
  bool filterPending = !minimumFilterApplied_;
  for (int round = 0; round < 2; ++round) {
    PageImageRowContext context = {nullptr, nullptr};
    PageImageDescriptor image;
    // Described anew each round, because the filter may have given the bitmap other pixels and
    // ended its loan.
    Describe(&processing_, &context, &image);
    image.access(&context);
    double factor = engineFactor_;
    int32_t status = 0;
    if (kind == kLayout)
      status = engine->Layout(image, filterPending, out1, &factor);
    else if (kind == kOrientation)
      status = engine->Orientation(image, out1, out2, out3, &factor);
    else
      status = engine->Analyse(image, 4, std::max(processing_.Width, processing_.Height) / 10, parameter);
    // Released before a filter run, which changes the pixels the engine was reading.
    image.release(&context);
    if (kind != kAnalyse) engineFactor_ = factor;
    // Only the first round can answer 4 with a filter and a retry; a 4 in the second round goes to
    // MapStatus like other codes.
    if (status == 4 && round == 0) {
      int32_t filtered = ApplyMinimumFilter();
      if (filtered != 1) return filtered;
      minimumFilterApplied_ = 1;
      filterPending = false;
      continue;
    }
    if (status == 2) return VK_ERR_NO_MEMORY;
    return engine->MapStatus(status);
  }
  return 1;
}

int32_t PageImage::MeasureSkew(OcrEngine*, int32_t useCached, int32_t* angle) {
  if (!angle) return VK_ERR_INVALID_PARAMETER;
  *angle = 0;
  // Only the skew found by orientation detection serves as the cache; otherwise the skew is
  // measured again.
  if (useCached && skewFromOrientationValid_) {
    *angle = skewFromOrientation_;
    return 1;
  }
  int32_t skew = 0;
  int32_t status = 1;
  if (g_analysis.load()) {
    status = RunAnalysis(kLayout, 0, &skew, nullptr, nullptr);
  } else {
    // Without the recognition engine the skew comes from the projection
    // profiles of the image library; its clockwise skew is the turn back.
    const BITMAPHANDLE* measured = ProcessingBitmap() ? &processing_ : &page_;
    int32_t clockwise = 0;
    status = V_DetectSkewBitmap(measured, 0, &clockwise, nullptr);
    // A page leaning 150 clockwise is stored as -150, the same sign convention as
    // skewFromOrientation_.
    skew = -clockwise;
  }
  if (status != 1) return status;
  skewFromLayoutValid_ = 1;
  skewFromLayout_ = skew;
  *angle = skew;
  return 1;
}

int32_t PageImage::DetectOrientation(OcrEngine*, int32_t* angle, int32_t* confidence) {
  if (!angle) return VK_ERR_INVALID_PARAMETER;
  int32_t found = 0, skew = 0, certainty = 0;
  int32_t status = 1;
  if (g_analysis.load()) {
    status = RunAnalysis(kOrientation, 0, &found, &skew, &certainty);
  } else {
    // Without the recognition engine the image library judges the lines'
    // direction and the side their ascenders stand on; its clockwise skew
    // is what the engine reports (the remembered skew is its reverse).
    const BITMAPHANDLE* measured = ProcessingBitmap() ? &processing_ : &page_;
    status = V_DetectOrientationBitmap(measured, &found, &certainty, &skew);
  }
  if (status != 1) return status;
  orientationDone_ = 1;
  skewFromOrientationValid_ = 1;
  skewFromOrientation_ = -skew;
  // A certainty of -1 counts as upright with no confidence. The result is still remembered as
  // done, so OrientationKnown answers true.
  if (certainty == -1) found = certainty = 0;
  orientationAngle_ = found;
  orientationConfidence_ = certainty;
  *angle = found;
  if (confidence) *confidence = certainty;
  return 1;
}

int32_t PageImage::AnalysePage(OcrEngine*, int32_t parameter) {
  // Only success is remembered, so a failed analysis runs again on the next call. After a success,
  // a different parameter has no effect until the segmentation is discarded.
  if (pageAnalysisDone_) return 1;
  int32_t status = RunAnalysis(kAnalyse, parameter, nullptr, nullptr, nullptr);
  if (status == 1) pageAnalysisDone_ = 1;
  return status;
}

}  // namespace Internal

double PageImage_ByteSpan(const BITMAPHANDLE* bitmap, int32_t left, int32_t top, int32_t right, double scale,
                          int32_t* outLeft, int32_t* outBytes, int32_t* outFlag) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  (void)top;
  // The span widens to whole bytes: left 13, right 30 at scale 2 gives 26 rounded down to 24 and
  // 60 rounded up to 64, so 5 bytes. outLeft stays in pixels, and the returned 60 is unrounded.
  int32_t start = static_cast<int32_t>(left * scale) & ~7;
  int32_t end = (static_cast<int32_t>(scale * right) + 7) & ~7;
  int32_t bytes = (end - start) / 8;
  if (bytes > bitmap->BytesPerLine) bytes = bitmap->BytesPerLine;
  if (outLeft) *outLeft = start;
  if (outBytes) *outBytes = bytes;
  if (outFlag) *outFlag = !bitmap->Palette || bitmap->Palette[1].rgbRed == 255;
  return scale * right;
}

int32_t PageImage_IsMForHVariant(const int32_t* first, int32_t firstLength, const int32_t* second,
                                 int32_t secondLength) {
  // Empty arrays and unequal lengths answer 0.
  if (!first || !second || firstLength != secondLength || firstLength <= 0) return 0;
  bool variant = false;
  for (int32_t i = 0; i < firstLength; ++i) {
    if (first[i] == second[i]) continue;
    // The direction matters: "MA" against "HA" answers 1, "HA" against "MA" answers 0, and two
    // equal arrays answer 0 because variant is never set.
    if (first[i] != 'M' || second[i] != 'H') return 0;
    variant = true;
  }
  return variant ? 1 : 0;
}

}  // namespace vkocr
