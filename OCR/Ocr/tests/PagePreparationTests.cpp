// The working bitmap of recognition: down-sampling, up-sampling by the
// resolution, the binarisation methods, resolution normalisation, and the
// copy with a background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "OcrPage.h"
#include "OcrTestEngine.h"
#include "PageImage.h"
#include "PagePreparation.h"
#include "RecognitionPipeline.h"
#include "ProgressCallbackHelper.h"
#include "OcrMemory.h"
#include "vkbitmap.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// A grey page: paper at level paper, one dark block of level ink.
BITMAPHANDLE GreyPage(int32_t width, int32_t height, int32_t dpi, uint8_t paper = 230, uint8_t ink = 20) {
  BITMAPHANDLE b;
  memset(&b, 0, sizeof(b));
  EXPECT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, width, height, 8, VK_ORDER_BGR, nullptr, 1, nullptr, 0),
            1);
  EXPECT_EQ(V_CreateBitmapGrayPalette(&b), 1);
  b.XResolution = b.YResolution = dpi;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const bool dark = x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2;
      const uint8_t v = dark ? ink : paper;
      V_PutPixelColor(&b, y, x, v | v << 8 | v << 16);
    }
  return b;
}

bool IsBlack(const BITMAPHANDLE& b, int32_t x, int32_t y) { return (V_GetPixelColor(&b, y, x) & 0xFFFFFF) == 0; }

struct Freed {
  BITMAPHANDLE* b;
  ~Freed() { V_FreeBitmap(b); }
};

TEST(PagePreparation, DownSamplingFactor) {
  struct Case {
    int32_t width, height;
    double requested;
    int32_t mobile, downSample;
    double expected;
  } cases[] = {
      {13000, 9000, 1.0, 0, 0, 2.0}, {2480, 3508, 1.0, 0, 0, 1.0}, {5000, 4000, 1.0, 0, 1, 2.0},
      {5000, 4000, 1.0, 1, 1, 1.0},  {5000, 3999, 1.0, 0, 1, 1.0}, {3000, 2500, 0.5, 1, 0, 1.0},
      {3000, 1900, 0.5, 1, 0, 0.5},  {3000, 2500, 0.5, 0, 0, 0.5}, {2000, 2000, 3.0, 0, 0, 3.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OcrPage_DownSamplingFactor(c.width, c.height, c.requested, c.mobile, c.downSample), c.expected)
        << c.width << "x" << c.height;
}

TEST(PagePreparation, PicturesWithoutAResolutionAreReadAsScans) {
  struct Case {
    int32_t width, height, x, y, expected;
  } cases[] = {
      {2550, 3300, 96, 96, 300},  // letter at 300 dpi, stored without a resolution
      {3300, 2550, 96, 96, 300},  // the same page turned
      {2480, 3508, 96, 96, 300},  // A4
      {1700, 2200, 96, 96, 200},  {1275, 1650, 96, 96, 150}, {2550, 4200, 96, 96, 300},  // legal
      {2550, 3300, 300, 300, 300}, {2550, 3300, 72, 72, 72},  // a stored resolution is kept
      {2550, 3300, 96, 150, 96},   // so is one that differs across the axes
      {800, 600, 96, 96, 96},      // a screen picture
      {2550, 2550, 96, 96, 96},    // no paper is square
      {0, 3300, 96, 96, 96},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OcrPage_ScanResolution(c.width, c.height, c.x, c.y), c.expected)
        << c.width << "x" << c.height << " at " << c.x << "," << c.y;
}

TEST(PagePreparation, CoarsePagesAreEnlargedBeforeBinarisation) {
  struct Case {
    int32_t dpi;
    int64_t limit;
    int32_t mobile;
    double expected;
  } cases[] = {{150, 0, 0, 2.0}, {200, 0, 0, 1.5}, {260, 0, 0, 1.0}, {300, 0, 0, 1.0},
               {150, 100, 0, 1.0}, {150, 0, 1, 1.0}};
  for (const Case& c : cases) {
    BITMAPHANDLE source = GreyPage(120, 80, c.dpi);
    Freed freeSource{&source};
    BinarizationSettings settings;
    settings.memoryLimit = c.limit;
    settings.mobile = c.mobile;
    BITMAPHANDLE out;
    double scale = 0;
    ASSERT_EQ(OcrPage_BinarizeForRecognition(&source, &out, settings, 1.0, &scale), 1);
    Freed freeOut{&out};
    EXPECT_EQ(scale, c.expected) << c.dpi;
    EXPECT_EQ(out.Width, static_cast<int32_t>(120 * c.expected + 0.5));
    EXPECT_EQ(out.BitsPerPixel, 1);
    EXPECT_EQ(OcrPage_GetMonochromePaletteOrder(&out), 1);
    // The block is ink, the paper is white.
    EXPECT_TRUE(IsBlack(out, out.Width * 3 / 8, out.Height * 3 / 8));
    EXPECT_FALSE(IsBlack(out, out.Width - 2, out.Height - 2));
  }
}

TEST(PagePreparation, HalvingShrinksTheWorkingBitmap) {
  BITMAPHANDLE source = GreyPage(200, 100, 600);
  Freed freeSource{&source};
  BinarizationSettings settings;
  BITMAPHANDLE out;
  double scale = 0;
  ASSERT_EQ(OcrPage_BinarizeForRecognition(&source, &out, settings, 2.0, &scale), 1);
  Freed freeOut{&out};
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(out.Width, 100);
  EXPECT_EQ(out.Height, 50);
  EXPECT_TRUE(IsBlack(out, 37, 18));
}

TEST(PagePreparation, EveryMethodSeparatesInkFromPaper) {
  for (int32_t method : {0, 1, 2, 3}) {
    BITMAPHANDLE source = GreyPage(160, 120, 300, 200, 40);
    Freed freeSource{&source};
    BinarizationSettings settings;
    settings.method = method;
    settings.threshold = 128;
    BITMAPHANDLE out;
    double scale = 0;
    ASSERT_EQ(OcrPage_BinarizeForRecognition(&source, &out, settings, 1.0, &scale), 1) << method;
    Freed freeOut{&out};
    EXPECT_EQ(out.BitsPerPixel, 1);
    EXPECT_TRUE(IsBlack(out, 50, 40)) << method;
    EXPECT_FALSE(IsBlack(out, 150, 110)) << method;
  }
  // The user threshold decides: paper of 100 falls below 128 and turns black.
  BITMAPHANDLE dark = GreyPage(60, 40, 300, 100, 10);
  Freed freeDark{&dark};
  BinarizationSettings user;
  user.method = 2;
  user.threshold = 128;
  BITMAPHANDLE out;
  double scale = 0;
  ASSERT_EQ(OcrPage_BinarizeForRecognition(&dark, &out, user, 1.0, &scale), 1);
  Freed freeOut{&out};
  EXPECT_TRUE(IsBlack(out, 55, 35));
}

TEST(PagePreparation, WhiteThenBlackPaletteBecomesBlackThenWhite) {
  BITMAPHANDLE b;
  memset(&b, 0, sizeof(b));
  const VK_RGBQUAD inverted[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, 64, 32, 1, VK_ORDER_BGR, inverted, 1, nullptr, 0), 1);
  Freed freeB{&b};
  b.XResolution = b.YResolution = 300;
  V_FillBitmap(&b, 0xFFFFFF);
  V_PutPixelColor(&b, 5, 7, 0);
  EXPECT_EQ(OcrPage_GetMonochromePaletteOrder(&b), 2);
  BinarizationSettings settings;
  BITMAPHANDLE out;
  double scale = 0;
  ASSERT_EQ(OcrPage_BinarizeForRecognition(&b, &out, settings, 1.0, &scale), 1);
  Freed freeOut{&out};
  EXPECT_EQ(OcrPage_GetMonochromePaletteOrder(&out), 1);
  EXPECT_TRUE(IsBlack(out, 7, 5));
  EXPECT_FALSE(IsBlack(out, 8, 5));
}

TEST(PagePreparation, ResolutionNormalisation) {
  struct Case {
    int32_t x, y, mobile;
    double factor;
    int32_t outX, outY;
  } cases[] = {{72, 72, 0, 1.0, 72, 72},   {240, 240, 0, 1.25, 300, 300}, {200, 200, 1, 1.0, 300, 300},
               {300, 300, 0, 1.0, 300, 300}, {96, 96, 0, 1.0, 96, 96},     {310, 310, 1, 300.0 / 310, 300, 300}};
  for (const Case& c : cases) {
    BITMAPHANDLE b;
    memset(&b, 0, sizeof(b));
    b.Width = b.Height = 100;
    b.XResolution = c.x;
    b.YResolution = c.y;
    EXPECT_DOUBLE_EQ(OcrPage_NormalizeResolution(&b, c.mobile), c.factor) << c.x;
    EXPECT_EQ(b.XResolution, c.outX);
    EXPECT_EQ(b.YResolution, c.outY);
  }
}

TEST(PagePreparation, PageImageOverTheWorkingBitmap) {
  OcrTestEngine engine;
  BITMAPHANDLE source = GreyPage(300, 200, 150);
  Internal::ProgressCallbackHelper progress;
  Internal::PageImage* image = nullptr;
  EXPECT_EQ(OcrPage_PreparePageImage(engine.engine, nullptr, &image, &source, nullptr, 0, 1.0, 0),
            VK_ERR_INVALID_PARAMETER);
  BITMAPHANDLE empty;
  memset(&empty, 0, sizeof(empty));
  EXPECT_EQ(OcrPage_PreparePageImage(engine.engine, nullptr, &image, &empty, &progress, 0, 1.0, 0), VK_ERR_EMPTY_BITMAP);
  EXPECT_EQ(image, nullptr);
  ASSERT_EQ(OcrPage_PreparePageImage(engine.engine, nullptr, &image, &source, &progress, 1, 1.0, 1), 1);
  ASSERT_NE(image, nullptr);
  // 150 dpi: enlarged twice, so page pixels map to two working pixels.
  EXPECT_EQ(image->ZoningScale(), 2.0);
  ASSERT_NE(image->ProcessingBitmap(), nullptr);
  EXPECT_EQ(image->ProcessingBitmap()->Width, 600);
  EXPECT_EQ(image->ProcessingBitmap()->BitsPerPixel, 1);
  EXPECT_EQ(image->MinimumFilterApplied(), 1);  // thickened, and known to be
  DeleteTracked(__LINE__, __FILE__, image);    // frees the source too (own copy)
}

TEST(PagePreparation, CopyWithBackgroundKeepsOnlyTheRectangle) {
  BITMAPHANDLE b;
  memset(&b, 0, sizeof(b));
  ASSERT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, 40, 30, 24, VK_ORDER_BGR, nullptr, 1, nullptr, 0), 1);
  Freed freeB{&b};
  V_FillBitmap(&b, 0x00C0E0F0);     // paper, COLORREF
  V_PutPixelColor(&b, 2, 2, 0);     // dirt outside
  V_PutPixelColor(&b, 15, 20, 0xFF);  // red ink inside
  BITMAPHANDLE out;
  ASSERT_EQ(OcrPage_CopyWithBackground(&b, &out, 10, 10, 30, 25), 1);
  Freed freeOut{&out};
  EXPECT_EQ(V_GetPixelColor(&out, 2, 2) & 0xFFFFFF, 0x00C0E0F0);
  EXPECT_EQ(V_GetPixelColor(&out, 15, 20) & 0xFFFFFF, 0xFFu);
  EXPECT_EQ(V_GetPixelColor(&out, 12, 12) & 0xFFFFFF, 0x00C0E0F0);
  BITMAPHANDLE none;
  EXPECT_EQ(OcrPage_CopyWithBackground(&b, &none, 50, 50, 60, 60), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(none.Flags & VK_BMF_ALLOCATED, 0u);
}

// The same handle values and pixels, pointers aside.
void ExpectSameBilevel(const BITMAPHANDLE& a, const BITMAPHANDLE& b) {
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.Height, b.Height);
  EXPECT_EQ(a.BitsPerPixel, b.BitsPerPixel);
  EXPECT_EQ(a.BytesPerLine, b.BytesPerLine);
  EXPECT_EQ(a.Order, b.Order);
  EXPECT_EQ(a.ViewPerspective, b.ViewPerspective);
  EXPECT_EQ(a.XResolution, b.XResolution);
  EXPECT_EQ(a.YResolution, b.YResolution);
  EXPECT_EQ(a.Flags, b.Flags);
  ASSERT_TRUE(a.Palette && b.Palette);
  EXPECT_EQ(memcmp(a.Palette, b.Palette, 2 * sizeof(VK_RGBQUAD)), 0);
  ASSERT_EQ(a.DataSize, b.DataSize);
  EXPECT_EQ(memcmp(a.Data, b.Data, static_cast<size_t>(a.DataSize)), 0);
}

// Both roads of the fingerprint see every used byte of a row (in the
// 32-byte steps and in the tail), the resolution and the palette, and not
// the padding past the row's used bytes; equal pages in other buffers agree.
TEST(PagePreparation, FingerprintSeesEveryUsedByte) {
  BITMAPHANDLE page = GreyPage(70, 9, 300);  // rows of 70 used bytes: two steps and a tail of 6
  Freed freePage{&page};
  BITMAPHANDLE twin = GreyPage(70, 9, 300);
  Freed freeTwin{&twin};
  ASSERT_GT(page.BytesPerLine, 70);
  std::vector<bool> roads = {false};
  if (__builtin_cpu_supports("sse4.2")) roads.push_back(true);
  for (bool crc : roads) {
    SCOPED_TRACE(crc ? "crc road" : "plain road");
    const uint64_t before = OcrPage_BitmapFingerprintBy(&page, crc);
    EXPECT_EQ(before, OcrPage_BitmapFingerprintBy(&twin, crc));
    struct Case {
      int32_t row, column;
      bool seen;
    } cases[] = {{0, 0, true}, {4, 31, true}, {4, 32, true}, {8, 63, true}, {8, 64, true}, {2, 69, true}, {2, 70, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.column);
      uint8_t& byte = page.Data[static_cast<int64_t>(c.row) * page.BytesPerLine + c.column];
      const uint8_t kept = byte;
      byte ^= 0x01;
      EXPECT_EQ(c.seen, OcrPage_BitmapFingerprintBy(&page, crc) != before);
      byte = kept;
    }
    EXPECT_EQ(before, OcrPage_BitmapFingerprintBy(&page, crc));
    page.XResolution = 299;
    EXPECT_NE(before, OcrPage_BitmapFingerprintBy(&page, crc));
    page.XResolution = 300;
    page.Palette[7].rgbGreen ^= 1;
    EXPECT_NE(before, OcrPage_BitmapFingerprintBy(&page, crc));
    page.Palette[7].rgbGreen ^= 1;
  }
  EXPECT_EQ(OcrPage_BitmapFingerprint(&page), OcrPage_BitmapFingerprintBy(&page, roads.back()));
}

TEST(PagePreparation, ZoningsBlackAndWhiteCopyServesOnlyTheSamePage) {
  BITMAPHANDLE source = GreyPage(161, 120, 300, 200, 40);
  Freed freeSource{&source};
  BinarizationSettings settings;
  BITMAPHANDLE fresh;
  ASSERT_EQ(OcrPage_BinarizeCopy(&source, &fresh, settings), 1);
  Freed freeFresh{&fresh};

  // Kept and taken: what binarising again gives, once.
  BilevelMemo memo;
  memo.Keep(&source, settings, &fresh);
  BITMAPHANDLE taken;
  uint64_t print = 1;
  ASSERT_EQ(OcrPage_BinarizeCopy(&source, &taken, settings, &memo, &print), 1);
  Freed freeTaken{&taken};
  ExpectSameBilevel(taken, fresh);
  EXPECT_NE(taken.Data, fresh.Data);
  EXPECT_EQ(print, OcrPage_BitmapFingerprint(&source));  // handed on, as the page's own
  BITMAPHANDLE none;
  EXPECT_FALSE(memo.Take(&source, settings, &none));
  // Made afresh: no fingerprint was read.
  BITMAPHANDLE afresh;
  ASSERT_EQ(OcrPage_BinarizeCopy(&source, &afresh, settings, &memo, &print), 1);
  Freed freeAfresh{&afresh};
  EXPECT_EQ(print, 0u);
  // Kept under the fingerprint handed on, it serves the same page alone.
  memo.Keep(&source, settings, &fresh, OcrPage_BitmapFingerprint(&source));
  BITMAPHANDLE kept;
  ASSERT_TRUE(memo.Take(&source, settings, &kept));
  Freed freeKept{&kept};
  ExpectSameBilevel(kept, fresh);

  // Another method, resolution or pixel: not taken, and the copy is dropped.
  struct Change {
    const char* name;
    void (*apply)(BITMAPHANDLE&, BinarizationSettings&);
  } changes[] = {
      {"method", [](BITMAPHANDLE&, BinarizationSettings& s) { s.method = 2; }},
      {"resolution", [](BITMAPHANDLE& b, BinarizationSettings&) { b.XResolution = 200; }},
      {"one pixel", [](BITMAPHANDLE& b, BinarizationSettings&) { V_PutPixelColor(&b, 100, 150, 0); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    BITMAPHANDLE page;
    ASSERT_EQ(V_CopyBitmap(&page, &source, sizeof(page), 0), 1);
    Freed freePage{&page};
    page.XResolution = page.YResolution = 300;
    memo.Keep(&page, settings, &fresh);
    BinarizationSettings changed = settings;
    c.apply(page, changed);
    EXPECT_FALSE(memo.Take(&page, changed, &none));
    EXPECT_FALSE(memo.Take(&page, settings, &none));
  }
  // The pixel that changed comes out in a new binarisation.
  BITMAPHANDLE inked;
  ASSERT_EQ(V_CopyBitmap(&inked, &source, sizeof(inked), 0), 1);
  Freed freeInked{&inked};
  inked.XResolution = inked.YResolution = 300;
  memo.Keep(&inked, settings, &fresh);
  V_PutPixelColor(&inked, 100, 150, 0);
  BITMAPHANDLE again;
  ASSERT_EQ(OcrPage_BinarizeCopy(&inked, &again, settings, &memo), 1);
  Freed freeAgain{&again};
  EXPECT_TRUE(IsBlack(again, 150, 100));
  EXPECT_FALSE(IsBlack(fresh, 150, 100));
}

}  // namespace


namespace {

// Paper grain of about sigma grey levels (a sum of three uniform draws), fixed seed.
void AddGrain(BITMAPHANDLE* b, int32_t sigma) {
  uint32_t state = 12345;
  auto uniform = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>(state >> 24) - 128;  // -128..127, sigma about 74
  };
  for (int32_t y = 0; y < b->Height; ++y) {
    uint8_t* row = b->Data + static_cast<int64_t>(y) * b->BytesPerLine;
    for (int32_t x = 0; x < b->Width; ++x) {
      const int32_t grain = (uniform() + uniform() + uniform()) * sigma / 128;
      row[x] = static_cast<uint8_t>(std::min(255, std::max(0, row[x] + grain)));
    }
  }
}

}  // namespace

TEST(PagePreparation, OnlyGrainyGreyPagesOfFullResolutionAreSmoothed) {
  struct Case {
    int32_t dpi, grain;
    bool wanted;
  } cases[] = {{300, 0, false}, {300, 3, false}, {300, 20, true}, {600, 20, true}, {200, 20, false}};
  for (const Case& c : cases) {
    BITMAPHANDLE page = GreyPage(200, 160, c.dpi, 235, 30);
    Freed freePage{&page};
    AddGrain(&page, c.grain);
    EXPECT_EQ(OcrPage_WantsNoiseSmoothing(&page), c.wanted) << c.dpi << " dpi, grain " << c.grain;
  }
  // A 1-bit page has no grain to measure.
  BITMAPHANDLE bilevel;
  memset(&bilevel, 0, sizeof(bilevel));
  ASSERT_EQ(V_CreateBitmap(&bilevel, sizeof(bilevel), VK_MEMORY_CONVENTIONAL, 64, 64, 1, VK_ORDER_BGR, nullptr, 1,
                           nullptr, 0),
            1);
  Freed freeBilevel{&bilevel};
  bilevel.XResolution = bilevel.YResolution = 300;
  EXPECT_EQ(OcrPage_PaperNoise(&bilevel), 0.0);
  EXPECT_FALSE(OcrPage_WantsNoiseSmoothing(&bilevel));
}

// The grain is the mean difference of light neighbours along every other
// row, counted pair by pair, at widths about the measure's sixteen-pair
// steps and beyond 65,536 pixels (the pair across that point counts too).
TEST(PagePreparation, PaperNoiseIsTheMeanOfLightNeighbourPairs) {
  auto pairwise = [](const BITMAPHANDLE& b) {
    int64_t sum = 0, pairs = 0;
    for (int32_t y = 0; y < b.Height; y += 2) {
      const uint8_t* row = b.Data + static_cast<int64_t>(y) * b.BytesPerLine;
      for (int32_t x = 0; x + 1 < b.Width; ++x)
        if (row[x] >= 170 && row[x + 1] >= 170) sum += std::abs(row[x] - row[x + 1]), ++pairs;
    }
    return pairs ? static_cast<double>(sum) / static_cast<double>(pairs) : 0.0;
  };
  struct Case {
    int32_t width, height, grain;
  } cases[] = {{200, 160, 20}, {3, 3, 40}, {65537, 3, 30}, {65538, 4, 30}, {70001, 3, 60},
               // about the sixteen-pair steps and their tails
               {15, 5, 60}, {16, 5, 60}, {17, 5, 60}, {18, 5, 60}, {33, 4, 60}, {34, 3, 90}};
  for (const Case& c : cases) {
    BITMAPHANDLE page = GreyPage(c.width, c.height, 300, 235, 30);
    Freed freePage{&page};
    AddGrain(&page, c.grain);
    if (c.width > 65536) {
      // A light pair across the first stretch's end, much apart.
      page.Data[65535] = 255;
      page.Data[65536] = 171;
    }
    const double want = pairwise(page);
    EXPECT_GT(want, 0.0) << c.width;
    EXPECT_EQ(OcrPage_PaperNoise(&page), want) << c.width << " x " << c.height;
  }
  BITMAPHANDLE dark = GreyPage(64, 8, 300, 100, 100);  // no light pixel: no pair
  Freed freeDark{&dark};
  EXPECT_EQ(OcrPage_PaperNoise(&dark), 0.0);
}

TEST(PagePreparation, SmoothingLiftsSpecksAndKeepsSolidInk) {
  BITMAPHANDLE page = GreyPage(40, 40, 300, 255, 0);
  Freed freePage{&page};
  auto at = [&page](int32_t x, int32_t y) { return page.Data[static_cast<int64_t>(y) * page.BytesPerLine + x]; };
  page.Data[35 * page.BytesPerLine + 35] = 0;  // a lone black pixel on the paper
  OcrPage_SmoothGrey(&page);
  EXPECT_GT(at(35, 35), 128);                   // no longer ink once thresholded
  EXPECT_EQ(at(15, 15), 0);                     // the block's inside
  EXPECT_EQ(at(2, 2), 255);                     // plain paper, the corner's replicated edge too
  EXPECT_EQ(at(0, 39), 255);
  EXPECT_LT(at(10, 15), 128);                   // the block's edge column stays ink
  EXPECT_GT(at(9, 15), 128);                    // and the paper beside it paper
}

namespace {

class ZoneReader : public RecognitionPipeline {
 public:
  int32_t RecognizeZone(ZoneRecognitionJob&) override { return 1; }
};

}  // namespace

// A page left without a processing bitmap hands recognition the page bitmap
// itself, whose zones' clean-up writes it: a caller's bitmap is made the
// page's own copy first, one the page already owns is not copied.
TEST(PagePreparation, RecognitionWithoutAProcessingBitmapWritesOnlyThePagesPixels) {
  for (int32_t sharing : {0, 1}) {
    SCOPED_TRACE(sharing);
    OcrTestEngine engine;
    BITMAPHANDLE bitmap = GreyPage(300, 200, 300);
    BITMAPHANDLE before;
    ASSERT_EQ(V_CopyBitmap(&before, &bitmap, sizeof(before), 0), 1);
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, sharing, nullptr, nullptr), 1);
    page->Image()->FreeProcessingBitmap();
    ZoneReader reader;
    {
      RecognitionBitmap working;
      ASSERT_EQ(OcrPage_PrepareRecognitionBitmap(page, &reader, &working), 1);
      ASSERT_EQ(working.bitmap, page->Image()->PageBitmap());
      EXPECT_EQ(page->Image()->OwnCopy(), 1);
      EXPECT_EQ(working.bitmap->Data == bitmap.Data, sharing == 1);
      EXPECT_EQ(V_FillBitmap(working.bitmap, 0), 1);  // as the clean-up writes
    }
    EXPECT_EQ(V_OcrPage_Destroy(page), 1);
    if (sharing == 0) {
      EXPECT_EQ(memcmp(bitmap.Data, before.Data, static_cast<size_t>(before.DataSize)), 0);
      EXPECT_EQ(V_FreeBitmap(&bitmap), 1);
    }
    V_FreeBitmap(&before);
  }
}
