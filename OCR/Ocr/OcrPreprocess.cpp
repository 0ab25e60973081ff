/*
 * Brings a page to black on white, upright and level, working on two bitmaps: the page bitmap and
 * the processing bitmap rebuilt from it. A run prepares, inverts, rotates and measures skew in
 * that order, then a finishing stage rebuilds or restores the processing bitmap and applies the
 * remaining small turn. What was done is recorded in the image's PreprocessState, even for changes
 * the settings keep off the page bitmap. Status 1 means success throughout. Units differ:
 * orientation is in degrees, measured skew and rotation calls in hundredths, skew limits in
 * tenths.
 */
#include "OcrPreprocess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <cstring>

#include "OcrAutoZoning.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// The effective area in processing coordinates, when one restricts the work.
bool ScaledArea(OcrPage* page, VK_RECT* rect) {
  OcrRect area;
  // On this return rect keeps what the caller put in it, so callers preset it with their fallback,
  // such as the whole bitmap.
  if (!page->EffectiveArea(&area) || page->AreaOptions()->UseTextZone) return false;
  // A scale of zero or less counts as 1. The casts drop fractions: at scale 0.5 a left edge of 101
  // becomes 50.
  const double scale = page->Image()->ZoningScale() > 0 ? page->Image()->ZoningScale() : 1.0;
  *rect = {static_cast<int32_t>(area.left * scale), static_cast<int32_t>(area.top * scale),
           static_cast<int32_t>(area.right * scale), static_cast<int32_t>(area.bottom * scale)};
  return rect->right > rect->left && rect->bottom > rect->top;
}

// Inverts a working bitmap onto itself, inside the area when there is one.
int32_t InvertProcessing(OcrPage* page, BITMAPHANDLE* bitmap) {
  VK_RECT r = {0, 0, bitmap->Width, bitmap->Height};
  ScaledArea(page, &r);
  return V_CombineBitmapKrn(bitmap, r.left, r.top, r.right - r.left, r.bottom - r.top, bitmap, r.left, r.top,
                            VK_CB_INVERT_SRC);
}

// The processing bitmap inverted onto itself (its own copy made first).
int32_t InvertProcessingOf(OcrPage* page) {
  int32_t status = 1;
  BITMAPHANDLE* bitmap = page->Image()->WritableProcessing(&status);
  return bitmap ? InvertProcessing(page, bitmap) : status;
}

// Works in unscaled page coordinates. With an area, the rectangle is set as the bitmap's region so
// that the inversion stays inside it; the region is removed again even after a failure, or it
// would confine later operations too.
int32_t InvertPageBitmap(OcrPage* page) {
  BITMAPHANDLE* bitmap = page->Image()->WritablePageBitmap();
  OcrRect area;
  if (!page->EffectiveArea(&area) || page->AreaOptions()->UseTextZone) return V_InvertBitmap(bitmap);
  VK_RECT r = {area.left, area.top, area.right, area.bottom};
  int32_t status = V_RectToBitmap(bitmap, &r);
  if (status == 1) status = V_SetBitmapRgnRect(bitmap, &r, VK_RGNM_SET);
  if (status == 1) status = V_InvertBitmap(bitmap);
  if (V_BitmapHasRgn(bitmap) == 1) V_FreeBitmapRgn(bitmap);
  return status;
}

// One step of the run that may change the page bitmap, bracketed as
// progress operation 2 with the kernel's reports routed to the callback.
class Operation {
 public:
  // There is no destructor to close the bracket, so End must be called on every path, including
  // when Stopped is true. With a null progress nothing ever stops and End hands back the status it
  // was given.
  explicit Operation(Internal::ProgressCallbackHelper* progress) : progress_(progress) {
    if (progress_) progress_->BeginKernelOperation(2);
  }
  bool Stopped() const { return progress_ && progress_->Status() != 1; }
  int32_t End(int32_t status) { return progress_ ? progress_->EndKernelOperation(status) : status; }

 private:
  Internal::ProgressCallbackHelper* progress_;
};

// Rounds halves away from zero, the same for both signs: 125 gives 13, -125 gives -13, 124 gives
// 12.
int32_t RoundTenths(int32_t hundredths) {
  return hundredths >= 0 ? (hundredths + 5) / 10 : -((-hundredths + 5) / 10);
}

}  // namespace

// Returns 1 on success with the answer in inverted, or an error status with inverted left at 0.
int32_t OcrPage_CheckInverted(OcrPage* page, int32_t* inverted) {
  *inverted = 0;
  Internal::PageImage* image = page->Image();
  const BITMAPHANDLE* tested = image->PageBitmap();
  // A 1-bit page is tested directly; a deeper one through its processing bitmap, if it has one.
  if (tested->BitsPerPixel > 1 && image->ProcessingBitmap()) tested = image->ProcessingBitmap();
  OcrRect area;
  BITMAPHANDLE part;
  memset(&part, 0, sizeof(part));
  if (page->EffectiveArea(&area) && !page->AreaOptions()->UseTextZone) {
    VK_RECT r = {area.left, area.top, area.right, area.bottom};
    // The area must be in the coordinates of the bitmap under test, so it is scaled only for the
    // processing bitmap.
    if (tested != image->PageBitmap()) ScaledArea(page, &r);
    int32_t status = V_CopyBitmapRect(&part, tested, sizeof(part), r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (status != 1) return status;
    tested = &part;
  }
  const int32_t result = V_InvertedPageBitmap(tested);
  // part was zeroed at the start, so the flag is set only if an area was really copied out.
  if (part.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&part);
  if (result < 0) return result;
  *inverted = result ? 1 : 0;
  return 1;
}

// Each step is skipped once a change has failed or an earlier stage has cleared changes.
// beforeChange runs at most once: a lone deskew that ends up turning nothing can return without
// calling it.
int32_t OcrPage_Preprocess(OcrPage* page, int32_t commands, Internal::ProgressCallbackHelper* progress,
                           int32_t takeStep, int32_t minimumSkew, void (*beforeChange)(void*), void* user) {
  // Clearing the pointer makes later calls harmless, so any point that is about to change
  // something can call this.
  auto settle = [&] {
    if (beforeChange) beforeChange(user);
    beforeChange = nullptr;
  };
  if (!page || !page->Image()) {
    settle();
    return VK_ERR_INVALID_PARAMETER;
  }
  // A deskew alone only reads the bitmaps until it turns them; the engine's
  // analyses may filter them in place, and the other steps change them early.
  if (commands != kPreprocessDeskew || Internal::PageAnalysisEngineSet()) settle();
  OcrEngine* engine = page->Engine();
  OcrSettingManager* settings = engine->GetSettingManager();
  Internal::PageImage* image = page->Image();
  Internal::PreprocessState& state = image->Preprocess();
  const bool all = (commands & 0xFF) == 0xFF;
  // The full mask is narrowed to the three known bits, so later tests see 7, never 0xFF.
  if (all) commands = kPreprocessDeskew | kPreprocessRotate | kPreprocessInvert;

  // Preparation.
  const int32_t modify = settings->NumberOr("Recognition.Preprocess.ModifyOriginalImageOptions", 0xFF);
  if (progress && progress->HasCallback() && takeStep) progress->NextStep();
  const int32_t useZoningEngine = settings->NumberOr("Recognition.Preprocess.UseZoningEngine", 0);
  if (all) image->DiscardDetections();

  // Bit 1 stands for deskew, 2 for rotation, 4 for inversion. Pending flags are reported before
  // the page bitmap is next turned, so a listener hears of one change before the following one
  // begins.
  int32_t noted = 0;  // change flags not yet reported
  auto report = [&] {
    if (noted) page->NotifyChange(noted);
    noted = 0;
  };
  BITMAPHANDLE saved;
  memset(&saved, 0, sizeof(saved));
  // -1 means not tested yet; the preparation fills it in so that the invert step need not test
  // again.
  int32_t knownInverted = -1;
  int32_t result = 1;         // a detection failure, returned after Finishing
  int32_t failure = 1;        // a failing change: the run ends with it
  bool changes = true;        // false: straight to Finishing
  bool changed = false;       // an inversion undone or the page turned
  int32_t scheduled = 0;      // residual skew, tenths (image sign)

  // Keeps a copy of the processing bitmap, then turns the live one black on white for the zoning
  // pass. A failure here is not returned as an error; it only sends the run straight to Finishing.
  if (useZoningEngine && (all || (commands & kPreprocessRotate)) && image->ProcessingBitmap()) {
    int32_t status = V_CopyBitmap(&saved, image->ProcessingBitmap(), sizeof(saved), 0);
    int32_t inverted = 0;
    if (status == 1) status = OcrPage_CheckInverted(page, &inverted);
    if (status == 1) {
      knownInverted = inverted;
      if (inverted) status = InvertProcessingOf(page);
    }
    int32_t zoned = 1;
    if (status == 1) status = OcrZoning_PrePass(engine, image->ProcessingBitmap(), &zoned, nullptr);
    if (status != 1) changes = false;
  }

  // Invert.
  if (changes && (commands & kPreprocessInvert)) {
    int32_t inverted = knownInverted;
    if (inverted < 0 && OcrPage_CheckInverted(page, &inverted) != 1) {
      changes = false;
      inverted = 0;
    }
    if (inverted) {
      Operation operation(progress);
      int32_t status = 1;
      if (!operation.Stopped()) {
        if (modify & kPreprocessInvert) {
          status = image->EnsureOwnCopy();
          if (status == 1) status = InvertPageBitmap(page);
          state.pageModified = 1;
          if (status == 1) {
            // Toggled rather than set, so inverting an already inverted page cancels out.
            state.inverted ^= 1;
            noted |= 4;
          }
        } else {
          state.pageModified = 0;
          state.inverted ^= 1;
          noted |= 4;
        }
        changed = true;
      }
      status = operation.End(status);
      if (status != 1) failure = status;
    }
  }

  // Rotate, with the skew found on the way.
  int32_t skew = 0;  // hundredths, image sign
  bool residual = false;
  if (failure == 1 && changes && (commands & kPreprocessRotate)) {
    int32_t angle = 0, confidence = 0;
    int32_t status = image->DetectOrientation(engine, &angle, &confidence);
    const int32_t minimum = settings->NumberOr("Recognition.Preprocess.MinimumAutoRotateConfidence", 0);
    if (status != 1) {
      result = status;
      changes = false;
    } else {
      // An orientation found with too little confidence is treated as upright, not as an error.
      if (confidence >= minimum) {
        state.preprocessedRotation = angle;
      } else {
        angle = 0;
        state.preprocessedRotation = 0;
      }
      if (angle) {
        Operation operation(progress);
        status = 1;
        if (!operation.Stopped()) {
          report();
          status = image->EnsureOwnCopy();
          if (status == 1) status = V_RotateBitmap(image->WritablePageBitmap(), angle * 100, VK_ROTATE_RESIZE, 0x00FFFFFF);
          state.pageModified = 1;
          if (status == 1) {
            noted |= 2;
            state.rotation += angle * 100;
          }
          changed = true;
        }
        status = operation.End(status);
        if (status != 1) failure = status;
      }
      // Skew is measured twice: a first value is applied at once, then whatever remains is
      // measured again for Finishing.
      if (failure == 1 && (commands & kPreprocessDeskew)) {
        state.reuseDeskew = 1;
        int32_t reused = 0;
        status = image->MeasureSkew(engine, 1, &reused);
        int32_t s = status == 1 ? RoundTenths(reused) : 0;
        // A doubtful first skew is dropped: with confidence under 50, a tilt of 15 degrees or more
        // (150 tenths) is not believed.
        if (status != 1 || confidence < minimum || (confidence < 50 && std::abs(s) >= 150)) {
          state.reuseDeskew = 0;
          s = 0;
        }
        if (s) {
          Operation operation(progress);
          status = 1;
          if (!operation.Stopped()) {
            if (modify & kPreprocessDeskew) {
              report();
              status = image->EnsureOwnCopy();
              if (status == 1) status = V_RotateBitmap(image->WritablePageBitmap(), s * 10, VK_ROTATE_RESIZE, 0x00FFFFFF);
              state.pageModified = 1;
              if (status == 1) {
                noted |= 1;
                state.deskew += s * 10;
              }
            } else {
              state.pageModified = 0;
              noted |= 1;
              state.deskew += s * 10;
            }
          }
          status = operation.End(status);
          if (status == 1 && image->ProcessingBitmap()) {
            BITMAPHANDLE* processing = image->WritableProcessing(&status);
            // The rotation step turned only the page bitmap, so the processing bitmap catches up
            // here with both angles: 1.2 degrees of skew after a 90 degree turn gives 120 + 9000 =
            // 9120.
            if (processing) status = V_RotateBitmap(processing, s * 10 + angle * 100, VK_ROTATE_RESIZE, 0x00FFFFFF);
          }
          noted |= 1;
          state.reuseDeskew = 0;
          changed = true;
          if (status != 1) failure = status;
        }
        if (failure == 1) {
          status = image->MeasureSkew(engine, 0, &skew);
          if (status == 1)
            residual = true;
          else
            result = status;
        }
      }
    }
  } else if (failure == 1 && changes && (commands & kPreprocessDeskew)) {
    // Without rotation, small tilts can be left alone: a skew of 47 rounds to 5 tenths, which
    // passes a minimumSkew of 5 but not 6.
    const int32_t status = image->MeasureSkew(engine, 0, &skew);
    if (status != 1)
      result = status;
    else if (std::abs(RoundTenths(skew)) >= minimumSkew)
      residual = true;
  }
  if (residual) {
    image->DiscardSegmentation();
    const int32_t s = RoundTenths(skew);
    // Turns of 15 degrees or more are not applied: 1494 rounds to 149 and is scheduled, 1495
    // rounds to 150 and is not. The page counts as preprocessed either way.
    if (s != 0 && std::abs(s) < 150) scheduled = s;
    state.autoPreprocessed = 1;
  }

  // A failed change skips Finishing, but changes already noted are still reported.
  if (failure != 1) {
    if (saved.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&saved);
    report();
    return failure;
  }

  // Finishing. Pages here are processed at scale 1, so no rescale is pending.
  const bool deskewOnly = commands == kPreprocessDeskew;
  // A lone deskew has changed nothing so far, so it turns the existing processing bitmap instead
  // of rebuilding it. Otherwise the rebuild must come before the scheduled turn, which is then
  // applied to both bitmaps.
  const bool rebuild = (changed || scheduled) && !deskewOnly;
  if (rebuild || scheduled || (saved.Flags & VK_BMF_ALLOCATED)) settle();
  int32_t status = 1;
  if (rebuild) {
    // The rebuilt working image comes from the page bitmap, so when that
    // was left inverted the working image is turned back, whether or not
    // the preparation had inverted the one it replaces: it always ends
    // black on white.
    status = image->RebuildProcessing();
    if (status == 1 && state.inverted && !(modify & kPreprocessInvert) && image->ProcessingBitmap())
      status = InvertProcessingOf(page);
  } else if (saved.Flags & VK_BMF_ALLOCATED) {
    // The processing bitmap is given back as it was before preparation.
    if (image->ProcessingBitmap()) {
      image->ReplaceProcessing(saved);
      // The image now holds this bitmap; clearing saved keeps the cleanup below from freeing it.
      memset(&saved, 0, sizeof(saved));
    }
  }
  if (status == 1 && scheduled) {
    Operation operation(progress);
    if (!operation.Stopped()) {
      if (modify & kPreprocessDeskew) {
        report();
        noted |= 1;
        status = image->EnsureOwnCopy();
        // Without the resize flag used by the earlier turns, the bitmap keeps its size. A
        // scheduled 12 tenths becomes 120 hundredths.
        if (status == 1) status = V_RotateBitmap(image->WritablePageBitmap(), scheduled * 10, 0, 0x00FFFFFF);
        state.pageModified = 1;
        if (status == 1) state.deskew += scheduled * 10;
      } else {
        noted |= 1;
        state.pageModified = 0;
        state.deskew += scheduled * 10;
      }
      // The processing bitmap is turned even when the settings leave the page bitmap alone.
      if (status == 1 && image->ProcessingBitmap()) {
        BITMAPHANDLE* processing = image->WritableProcessing(&status);
        if (processing) status = V_RotateBitmap(processing, scheduled * 10, 0, 0x00FFFFFF);
      }
    }
    status = operation.End(status);
  }
  if (saved.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&saved);
  report();
  // A failed change outranks a failed detection, and both outrank the callback's own status.
  if (status != 1) return status;
  if (result != 1) return result;
  return progress && progress->HasCallback() ? progress->Status() : 1;
}

}  // namespace vkocr
