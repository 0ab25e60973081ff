// The page image: preparing a page's bitmaps, the rows an engine instance
// reads, and the cached page analyses (run on a stand-in engine).
#include <gtest/gtest.h>

#include <cstring>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "PageImage.h"
#include "vkimgcor.h"
#include "vkstatus.h"

using vkocr::Internal::PageAnalysisEngine;
using vkocr::Internal::PageImage;
using vkocr::Internal::PageImageDescriptor;
using vkocr::Internal::PageImageRowContext;

namespace {

class CountingEngine : public PageAnalysisEngine {
 public:
  int32_t Layout(const PageImageDescriptor&, bool filterPending, int32_t* skew, double* factor) override {
    ++layouts;
    lastFilterPending = filterPending;
    *skew = 125;
    *factor = 2.0;
    return nextStatus.empty() ? 1 : Pop();
  }
  int32_t Orientation(const PageImageDescriptor& image, int32_t* angle, int32_t* skew, int32_t* confidence,
                      double*) override {
    ++orientations;
    width = image.width;
    *angle = 90;
    *skew = 40;
    *confidence = confidenceOut;
    return 1;
  }
  int32_t Analyse(const PageImageDescriptor&, int32_t mode, int32_t size, int32_t) override {
    ++analyses;
    lastMode = mode;
    lastSize = size;
    return nextStatus.empty() ? 1 : Pop();
  }
  int32_t MapStatus(int32_t status) override { return status == 1 ? 1 : VK_ERR_OCR_INSTANCE; }
  int32_t Pop() {
    int32_t s = nextStatus.front();
    nextStatus.erase(nextStatus.begin());
    return s;
  }
  int layouts = 0, orientations = 0, analyses = 0;
  int32_t lastMode = 0, lastSize = 0, width = 0, confidenceOut = 77;
  bool lastFilterPending = false;
  std::vector<int32_t> nextStatus;
};

// Installs the stand-in for one test.
struct EngineScope {
  explicit EngineScope(PageAnalysisEngine* e) { vkocr::Internal::SetPageAnalysisEngine(e); }
  ~EngineScope() { vkocr::Internal::SetPageAnalysisEngine(nullptr); }
};

void Changed(vkocr::OcrPage*, int32_t flags, void* user) { *static_cast<int32_t*>(user) |= flags; }

}  // namespace

TEST(PageImage, RaisesLowResolutions) {
  PageImage image;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(64, 32);
  bitmap.XResolution = 50;
  bitmap.YResolution = 96;
  ASSERT_EQ(image.Prepare(nullptr, &bitmap, 1, nullptr, 0, 1.0, 1.0, 1.0, 0), 1);
  EXPECT_EQ(image.PageBitmap()->XResolution, 72);
  EXPECT_EQ(image.PageBitmap()->YResolution, 96);
  EXPECT_EQ(image.CopyProcessingBitmap(), VK_ERR_NO_BITMAP_DATA);
  EXPECT_EQ(image.ProcessingBitmap(), nullptr);
}

TEST(PageImage, RowsReachTheEngineDarkAsZero) {
  for (bool whiteFirst : {false, true}) {
    BITMAPHANDLE bitmap = MakeWhiteBitmap(16, 2);
    VK_RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (whiteFirst) std::swap(palette[0], palette[1]);
    ASSERT_EQ(V_PutBitmapColors(&bitmap, 0, 2, palette), 1);
    uint8_t row[4] = {0xF0, 0x0F, 0, 0};
    ASSERT_GE(V_PutBitmapRow(&bitmap, row, 0, 2), 1);
    PageImageRowContext context = {nullptr, nullptr};
    PageImageDescriptor descriptor;
    PageImage::Describe(&bitmap, &context, &descriptor);
    EXPECT_EQ(descriptor.width, 16);
    EXPECT_EQ(descriptor.bytesPerLine, bitmap.BytesPerLine);
    ASSERT_EQ(descriptor.access(&context), 1);
    uint8_t out[8] = {};
    EXPECT_EQ(descriptor.readRow(&context, 0, out, 1), VK_ERR_BUFFER_TOO_SMALL);
    ASSERT_EQ(descriptor.readRow(&context, 0, out, sizeof(out)), 1);
    EXPECT_EQ(out[0], whiteFirst ? 0x0F : 0xF0);
    EXPECT_EQ(out[1], whiteFirst ? 0xF0 : 0x0F);
    uint8_t put[4] = {0xAA, 0x55, 0, 0};
    EXPECT_EQ(descriptor.writeRow(&context, 1, put, 1), VK_ERR_BUFFER_TOO_SMALL);
    ASSERT_EQ(descriptor.writeRow(&context, 1, put, sizeof(put)), 1);
    ASSERT_EQ(descriptor.release(&context), 1);
    V_FreeBitmap(&bitmap);
  }
}

TEST(PageImage, TurnsACallersBitmapOnItsOwnCopy) {
  OcrTestEngine engine;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(40, 20, 1, VK_VIEW_BOTTOMLEFT);
  vkocr::OcrPage page(engine.engine);
  int32_t flags = 0;
  page.SetBitmapChangedCallback(Changed, &flags);
  ASSERT_EQ(page.Create(&bitmap, 0), 1);
  EXPECT_EQ(flags, 8);
  EXPECT_EQ(page.Image()->OwnCopy(), 1);
  EXPECT_EQ(page.Image()->PageBitmap()->ViewPerspective, VK_VIEW_TOPLEFT);
  EXPECT_NE(page.Image()->PageBitmap()->Data, bitmap.Data);
  EXPECT_EQ(bitmap.ViewPerspective, VK_VIEW_BOTTOMLEFT);  // the caller's stays as it was
  V_FreeBitmap(&bitmap);
}

TEST(PageImage, AnalysesRunOnTheEngineAndAreCached) {
  OcrTestPage t(400, 300);
  PageImage* image = t.page->Image();
  int32_t angle = 5;
  // No engine yet: the image library measures the blank page, which has no skew.
  EXPECT_EQ(image->MeasureSkew(nullptr, 0, &angle), 1);
  EXPECT_EQ(angle, 0);

  CountingEngine engine;
  EngineScope scope(&engine);
  int32_t confidence = 0;
  ASSERT_EQ(image->DetectOrientation(nullptr, &angle, &confidence), 1);
  EXPECT_EQ(angle, 90);
  EXPECT_EQ(confidence, 77);
  EXPECT_EQ(engine.width, 400);
  // The cached skew is the orientation's, sign reversed, with no new run.
  ASSERT_EQ(image->MeasureSkew(nullptr, 1, &angle), 1);
  EXPECT_EQ(angle, -40);
  EXPECT_EQ(engine.layouts, 0);
  ASSERT_EQ(image->MeasureSkew(nullptr, 0, &angle), 1);
  EXPECT_EQ(angle, 125);
  EXPECT_EQ(engine.layouts, 1);
  EXPECT_TRUE(engine.lastFilterPending);
  EXPECT_EQ(image->EngineFactor(), 2.0);

  ASSERT_EQ(image->AnalysePage(nullptr, 3), 1);
  ASSERT_EQ(image->AnalysePage(nullptr, 3), 1);
  EXPECT_EQ(engine.analyses, 1);
  EXPECT_EQ(engine.lastMode, 4);
  EXPECT_EQ(engine.lastSize, 40);

  engine.confidenceOut = -1;
  ASSERT_EQ(image->DetectOrientation(nullptr, &angle, &confidence), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(confidence, 0);
}

TEST(PageImage, AFilterRequestRunsTheAnalysisAgain) {
  BITMAPHANDLE probe = MakeWhiteBitmap(8, 8);
  int filterStatus = V_MinFilterBitmap(&probe, 3);
  V_FreeBitmap(&probe);
  if (filterStatus == VK_ERR_NOT_AVAILABLE) GTEST_SKIP() << "the image library has no minimum filter here";
  OcrTestPage t(64, 64);
  PageImage* image = t.page->Image();
  // A dot that the 3 x 3 minimum filter grows.
  BITMAPHANDLE* processing = image->WritableProcessing();
  ASSERT_NE(processing, nullptr);
  ASSERT_EQ(V_PutPixelColor(processing, 10, 10, 0), 1);
  CountingEngine engine;
  EngineScope scope(&engine);
  engine.nextStatus = {4, 1};
  int32_t angle = 0;
  ASSERT_EQ(image->MeasureSkew(nullptr, 0, &angle), 1);
  EXPECT_EQ(engine.layouts, 2);
  EXPECT_FALSE(engine.lastFilterPending);
  EXPECT_EQ(image->MinimumFilterApplied(), 1);
  EXPECT_EQ(V_GetPixelColor(processing, 11, 11) & 0xFFFFFF, 0);
  engine.nextStatus = {2};
  EXPECT_EQ(image->MeasureSkew(nullptr, 0, &angle), VK_ERR_NO_MEMORY);
  engine.nextStatus = {9};
  EXPECT_EQ(image->AnalysePage(nullptr, 0), VK_ERR_OCR_INSTANCE);
}

// A page that owns its bitmap lends its pixels to the processing bitmap
// until a writer asks for its own copy; a caller's bitmap is copied when the
// page is made. The writer sees the page's pixels and the caller's bitmap
// never changes, whichever way the write comes.
TEST(PageImage, TheProcessingCopyIsMadeOnItsFirstWrite) {
  enum Writer { kWritable, kRowCallback, kBeforeWrite, kPageChange };
  for (int32_t sharing : {0, 1}) {
    for (Writer writer : {kWritable, kRowCallback, kBeforeWrite, kPageChange}) {
      SCOPED_TRACE(testing::Message() << "sharing " << sharing << " writer " << writer);
      OcrTestEngine engine;
      BITMAPHANDLE bitmap = MakeWhiteBitmap(32, 8);
      ASSERT_EQ(V_PutPixelColor(&bitmap, 3, 5, 0), 1);  // the caller's one black pixel
      BITMAPHANDLE before;
      ASSERT_EQ(V_CopyBitmap(&before, &bitmap, sizeof(before), 0), 1);
      uint8_t* const callersPixels = bitmap.Data;
      {
        vkocr::OcrPage page(engine.engine);
        ASSERT_EQ(page.Create(&bitmap, sharing), 1);
        PageImage* image = page.Image();
        const BITMAPHANDLE* read = image->ProcessingBitmap();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(image->ProcessingBorrowed(), sharing == 1);
        EXPECT_EQ(read->Data == callersPixels, sharing == 1);  // no copy for a reader of its own page
        EXPECT_EQ(V_GetPixelColor(read, 3, 5) & 0xFFFFFF, 0);
        const BITMAPHANDLE geometry = *read;
        if (writer == kWritable) {
          BITMAPHANDLE* written = image->WritableProcessing();
          ASSERT_EQ(written, read);  // the same handle, its own pixels
          EXPECT_EQ(V_GetPixelColor(written, 3, 5) & 0xFFFFFF, 0);
          ASSERT_EQ(V_PutPixelColor(written, 1, 4, 0), 1);
        } else if (writer == kRowCallback) {
          PageImageRowContext context = {nullptr, nullptr};
          PageImageDescriptor descriptor;
          PageImage::Describe(const_cast<BITMAPHANDLE*>(read), &context, &descriptor);
          EXPECT_EQ(context.owner != nullptr, sharing == 1);
          ASSERT_EQ(descriptor.access(&context), 1);
          const int32_t accesses = read->AccessCount;
          uint8_t row[8] = {};
          ASSERT_EQ(descriptor.readRow(&context, 3, row, sizeof(row)), 1);
          row[0] = 0x00;  // the engine's dark bits: the whole first byte black
          ASSERT_EQ(descriptor.writeRow(&context, 1, row, sizeof(row)), 1);
          EXPECT_EQ(read->AccessCount, accesses);  // the copy keeps the handle's access
          ASSERT_EQ(descriptor.release(&context), 1);
        } else if (writer == kBeforeWrite) {
          ASSERT_EQ(vkocr::Internal::PageImage_BeforeWrite(image->ProcessingHandle()), 1);
          ASSERT_EQ(V_PutPixelColor(image->ProcessingHandle(), 1, 4, 0), 1);
        } else {
          ASSERT_EQ(image->EnsureOwnCopy(), 1);
          ASSERT_EQ(V_InvertBitmap(image->WritablePageBitmap()), 1);
          EXPECT_EQ(V_GetPixelColor(image->PageBitmap(), 3, 5) & 0xFFFFFF, 0xFFFFFFu);
        }
        EXPECT_FALSE(image->ProcessingBorrowed());
        EXPECT_EQ(image->ProcessingBitmap(), read);
        EXPECT_NE(read->Data, callersPixels);
        // Only the fields that name the pixels changed.
        EXPECT_EQ(read->Width, geometry.Width);
        EXPECT_EQ(read->Height, geometry.Height);
        EXPECT_EQ(read->BytesPerLine, geometry.BytesPerLine);
        EXPECT_EQ(read->BitsPerPixel, geometry.BitsPerPixel);
        EXPECT_EQ(read->XResolution, geometry.XResolution);
        EXPECT_EQ(V_GetPixelColor(read, 3, 5) & 0xFFFFFF, 0);  // the caller's pixels, kept
        if (writer != kPageChange) EXPECT_EQ(V_GetPixelColor(read, 1, 4) & 0xFFFFFF, 0);
        if (sharing == 1) {
          EXPECT_EQ(image->OwnCopy(), 1);
          V_FreeBitmap(&before);
          continue;  // the page frees the bitmap it was given
        }
      }
      // Sharing mode 0: the caller's bitmap is as it was and still its own.
      ASSERT_EQ(bitmap.Data, callersPixels);
      for (int32_t y = 0; y < bitmap.Height; ++y)
        EXPECT_EQ(memcmp(bitmap.Data + y * bitmap.BytesPerLine, before.Data + y * before.BytesPerLine, 4), 0) << y;
      V_FreeBitmap(&bitmap);
      V_FreeBitmap(&before);
    }
  }
}

// A page that owns its bitmap and is only read lends its pixels to the end;
// a rebuild reads the page again. A caller's bitmap (sharing 0) is copied
// into the processing bitmap when the page is made: the caller's later
// changes do not reach it.
TEST(PageImage, OnlyAnOwnedPageLendsItsPixels) {
  OcrTestEngine engine;
  for (int32_t sharing : {0, 1}) {
    SCOPED_TRACE(sharing);
    BITMAPHANDLE bitmap = MakeWhiteBitmap(24, 6);
    uint8_t* const pixels = bitmap.Data;
    vkocr::OcrPage page(engine.engine);
    ASSERT_EQ(page.Create(&bitmap, sharing), 1);
    PageImage* image = page.Image();
    ASSERT_EQ(image->MakeZoningCopy(), 1);
    EXPECT_NE(image->ZoningCopy()->Data, pixels);
    ASSERT_EQ(image->CopyProcessingBitmap(), 1);
    ASSERT_EQ(image->RebuildProcessing(), 1);
    EXPECT_EQ(image->ProcessingBorrowed(), sharing == 1);
    EXPECT_EQ(image->ProcessingBitmap()->Data == pixels, sharing == 1);
    EXPECT_EQ(vkocr::Internal::PageImage_BeforeWrite(image->ZoningCopy()), 1);  // another handle: nothing to do
    EXPECT_EQ(image->ProcessingBorrowed(), sharing == 1);
    if (sharing == 0) {
      // The caller scribbles on its bitmap: the processing bitmap is the page's own.
      ASSERT_EQ(V_InvertBitmap(&bitmap), 1);
      EXPECT_EQ(V_GetPixelColor(image->ProcessingBitmap(), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
      image->Clear();
      V_FreeBitmap(&bitmap);
      continue;
    }
    // Handing the bitmap back to the caller ends the loan first.
    image->SetOwnCopy(0);
    EXPECT_FALSE(image->ProcessingBorrowed());
    ASSERT_NE(image->ProcessingBitmap(), nullptr);
    EXPECT_NE(image->ProcessingBitmap()->Data, pixels);
    V_FreeBitmap(&bitmap);
    EXPECT_EQ(V_GetPixelColor(image->ProcessingBitmap(), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST(PageImage, SmallHelpers) {
  BITMAPHANDLE bitmap = MakeWhiteBitmap(100, 10);
  int32_t left = 0, bytes = 0, flag = 0;
  EXPECT_DOUBLE_EQ(vkocr::PageImage_ByteSpan(&bitmap, 13, -4, 61, 1.0, &left, &bytes, &flag), 61.0);
  EXPECT_EQ(left, 8);
  EXPECT_EQ(bytes, (64 - 8) / 8);
  EXPECT_EQ(flag, 1);  // palette entry 1 is white
  vkocr::PageImage_ByteSpan(&bitmap, -5, 0, 10000, 1.0, &left, &bytes, &flag);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(bytes, bitmap.BytesPerLine);
  V_FreeBitmap(&bitmap);
  const int32_t mh[] = {'M', 'a'}, hh[] = {'H', 'a'}, same[] = {'M', 'a'};
  EXPECT_EQ(vkocr::PageImage_IsMForHVariant(mh, 2, hh, 2), 1);
  EXPECT_EQ(vkocr::PageImage_IsMForHVariant(mh, 2, same, 2), 0);
  EXPECT_EQ(vkocr::PageImage_IsMForHVariant(hh, 2, mh, 2), 0);
  EXPECT_EQ(vkocr::PageImage_IsMForHVariant(mh, 2, hh, 1), 0);
}
