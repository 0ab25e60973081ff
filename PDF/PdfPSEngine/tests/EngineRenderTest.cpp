// Rendering against the same library's own tool and an independent
// renderer; bands against the whole rectangle; failures and limits.
#include <gtest/gtest.h>

#include <cmath>

#include <mupdf/fitz.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "PdfFixtures.h"
#include "PdfEngineBitmap.h"
#include "vkbitmap.h"
#include "vkpdfpsengine_annot.h"
#include "vkpdfpsengine_objects.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace engine_render_damaged {

// A 200 x 200 point page whose content stream paints its lower half red and
// then runs into an invalid deflate block: made here with zlib.
std::string DamagedPdf() {
  // The file is rewritten by each call under one fixed name. An empty string comes back when zlib,
  // the open, the write or the close fails, so callers assert on it before use.
  const std::string path = pdf_fixtures::ScratchDir() + "/damaged_stream.pdf";
  const std::string content = "1 0 0 rg 0 0 200 100 re f\n";
  z_stream z = {};
  if (deflateInit(&z, 9) != Z_OK) return "";
  // The content is 26 bytes, so 256 bytes of output hold the whole flushed block and a single
  // deflate call is enough.
  std::string packed(256, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  z.avail_out = static_cast<uInt>(packed.size());
  // The flush also ends on a byte boundary. That lets the next appended byte be read as the header
  // of a new block instead of as the tail of this one.
  deflate(&z, Z_FULL_FLUSH);  // a whole block, not the last one
  packed.resize(packed.size() - z.avail_out);
  // The stream was never finished, so zlib reports that here. The result is ignored because the
  // call only has to free the state.
  deflateEnd(&z);
  // 0x07 is binary 111: the lowest bit says last block and the next two bits give type 3. The
  // decoder therefore delivers the fill first and fails after it.
  packed += std::string("\x07\xff\xff\xff\xff\xff\xff\xff", 8);  // block type 3 does not exist
  // The references 2 0 R, 3 0 R and 4 0 R follow the order of this list, counted from 1, so an
  // object put in between shifts them. The length counts the damaged bytes too, so the decoder
  // does reach them.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
          "\nendstream"};
  const std::string pdf = pdf_fixtures::AssemblePdf(objects);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  // fclose stands first in the condition so that the file is closed even after a short write.
  return fclose(f) == 0 && ok ? path : "";
}

}  // namespace engine_render_damaged

namespace {

using LeakCountsSnapshot = engine_fixtures::LeakCounts;
using engine_fixtures::Counts;
using engine_fixtures::EnginePath;
using engine_fixtures::FileFor;
using engine_fixtures::PixelBytes;
using engine_fixtures::RgbImage;

class EngineRender : public engine_fixtures::EngineFixtureTest {};

// The whole page as the rectangle entry gives it, sized like the reference.
bool EngineRect(const std::string& name, int page, int dpi, int w, int h, RgbImage* out,
                PdfEngineDocument** record = nullptr, int* status = nullptr) {
  const int32_t rect[4] = {0, 0, w, h};
  void* pixels = nullptr;
  // The call takes over the file from FileFor whether it succeeds or not, so nothing here frees
  // it; FailuresAreStatuses counts on that.
  const int rc = V_PdfEngineLoadBitmapRect(FileFor(name), record, page, nullptr, nullptr, rect, dpi, dpi, &pixels, 0);
  // The raw status is stored before the early return, so a caller can read it after a failure. In
  // that case the image in out keeps its old contents.
  if (status) *status = rc;
  if (rc != 1 || !pixels) return false;
  out->w = w;
  out->h = h;
  // The samples are copied out before the handle is freed, so the image outlives it.
  out->rgb = PixelBytes(pixels, w, h);
  V_PdfEngineFreeImageHandle(pixels);
  return true;
}

TEST_F(EngineRender, RectanglesMatchTheLibrarysOwnTool) {
  struct Case {
    const char* file;
    int page;
  };
  const Case cases[] = {{"report.pdf", 1}, {"report.pdf", 2}, {"report.pdf", 3}, {"report.pdf", 20},
                        {"report_pdfa.pdf", 5}, {"type3.pdf", 1}, {"geometry.pdf", 2}, {"geometry.pdf", 5},
                        {"geometry.pdf", 6}, {"inherited.pdf", 1}};
  for (const Case& c : cases)
    for (int dpi : {72, 96, 150, 300}) {
      SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page) + " dpi " + std::to_string(dpi));
      RgbImage reference, ours;
      // The tool runs first because its width and height become the rectangle asked of the engine.
      // Both sample arrays then have the same length and can be compared index by index.
      ASSERT_TRUE(engine_fixtures::MutoolRgb(EnginePath(c.file), c.page, dpi, &reference));
      ASSERT_TRUE(EngineRect(c.file, c.page, dpi, reference.w, reference.h, &ours));
      // A difference of one level is tolerated as rounding, and one sample in a thousand may be
      // further off. An 816 x 1056 image has 2585088 samples, so at most 2585 of them.
      const size_t off = engine_fixtures::SamplesOff(reference.rgb, ours.rgb, 1);
      EXPECT_LE(off, reference.rgb.size() / 1000) << off << " of " << reference.rgb.size();
    }
}

TEST_F(EngineRender, PagesResembleAnIndependentRenderer) {
  struct Case {
    const char* file;
    int page;
  };
  const Case cases[] = {{"report.pdf", 1},  {"report.pdf", 2},   {"report.pdf", 3},    {"report.pdf", 11},
                        {"type3.pdf", 1},   {"base14.pdf", 1},   {"geometry.pdf", 2},  {"geometry.pdf", 4},
                        {"geometry.pdf", 5}, {"serif_named.pdf", 1}, {"indexed20.pdf", 1}};
  for (const Case& c : cases)
    for (int dpi : {72, 150}) {
      SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page) + " dpi " + std::to_string(dpi));
      RgbImage reference, mine, ours;
      ASSERT_TRUE(engine_fixtures::PdftoppmRgb(EnginePath(c.file), c.page, dpi, &reference));
      ASSERT_TRUE(engine_fixtures::MutoolRgb(EnginePath(c.file), c.page, dpi, &mine));
      // The two tools may round a fractional page size differently, hence one pixel of play on
      // each side. The engine's image takes the size of the first tool, so the comparison below
      // can meet sides that differ by one.
      EXPECT_LE(std::abs(reference.w - mine.w), 1);
      EXPECT_LE(std::abs(reference.h - mine.h), 1);
      ASSERT_TRUE(EngineRect(c.file, c.page, dpi, mine.w, mine.h, &ours));
      // Two independent renderers do not smooth edges alike, so single samples cannot be held
      // against each other. Structural similarity after a blur compares shapes and placement
      // instead.
      EXPECT_GE(engine_fixtures::BlurredSsim(reference, ours), 0.95);
    }
}

// What CollectBand gathers over one call: the samples of the bands joined in order of arrival, and
// one entry of fields for each band. A log that is reused keeps the bands of earlier calls.
struct BandLog {
  std::vector<uint8_t> rows;
  std::vector<std::array<int, 5>> bands;  // rows, delivered, first, last, width
  // Number of bands after which the callback asks to stop; 0 lets the call run to its end.
  int stopAfter = 0;
};

// Receives one band and owns its pixels, so it must free the handle. Returning 1 asks for the next
// band, 0 ends the call.
int32_t CollectBand(PdfEngineBand* band, void* user) {
  auto* log = static_cast<BandLog*>(user);
  log->bands.push_back({band->rows, band->rowsDelivered, band->firstBand, band->lastBand, band->width});
  const std::vector<uint8_t> bytes = PixelBytes(band->pixels, band->width, band->rows);
  // Plain appending gives a whole picture only because bands come from top to bottom and share one
  // width. A band out of order would show up as differing samples.
  log->rows.insert(log->rows.end(), bytes.begin(), bytes.end());
  V_PdfEngineFreeImageHandle(band->pixels);
  return log->stopAfter && static_cast<int>(log->bands.size()) >= log->stopAfter ? 0 : 1;
}

// Index of the first differing sample, or the size of a when the common part is equal. The caller
// has already asserted equal sizes, so there the size of a means no difference at all.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size());
  // memcmp settles the usual equal case quickly; the slow loop below runs only when a difference
  // is known to exist.
  if (n == 0 || memcmp(a.data(), b.data(), n) == 0) return a.size();
  const uint8_t* pa = a.data();
  const uint8_t* pb = b.data();
  size_t i = 0;
  while (i < n && pa[i] == pb[i]) ++i;
  return i;
}

TEST_F(EngineRender, BandsConcatenateToTheRectangle) {
  struct BandCase {
    const char* file;
    int page;
    int dpi;
    // Type 3 glyphs too large for the glyph cache are drawn relative to
    // their pixmap's edge: a page too big for one shared drawing (16 MB)
    // moves edge samples there, few and mostly by a level or two.
    bool exact;
  };
  for (const BandCase& c :
       {BandCase{"report.pdf", 1, 150, true}, BandCase{"report.pdf", 2, 150, true}, BandCase{"report.pdf", 3, 150, true},
        BandCase{"geometry.pdf", 1, 150, true}, BandCase{"type3.pdf", 1, 150, true}, BandCase{"type3huge.pdf", 1, 150, true},
        BandCase{"type3huge.pdf", 1, 300, false}}) {
    const char* file = c.file;
    RgbImage reference, whole;
    ASSERT_TRUE(engine_fixtures::MutoolRgb(EnginePath(file), c.page, c.dpi, &reference));
    const int w = reference.w, h = reference.h;
    ASSERT_TRUE(EngineRect(file, c.page, c.dpi, w, h, &whole));
    // 0 asks for the whole rectangle as one band, 1 gives a band per row, and 7 and 128 usually
    // leave a shorter last band.
    for (int bandHeight : {0, 1, 7, 128}) {
      SCOPED_TRACE(std::string(file) + " page " + std::to_string(c.page) + " dpi " + std::to_string(c.dpi) +
                   " band " + std::to_string(bandHeight));
      BandLog log;
      // The bands entry takes a writable rectangle, so each call gets a fresh one and does not
      // depend on what the previous call left in it.
      int32_t rect[4] = {0, 0, w, h};
      ASSERT_EQ(1, V_PdfEngineGetBitmapBands(FileFor(file), nullptr, c.page, 0, c.dpi, c.dpi, nullptr, nullptr, rect,
                                             bandHeight, CollectBand, &log, 0, nullptr));
      // Checked before any comparison: a missing or doubled band changes the length and would make
      // the counts below meaningless.
      ASSERT_EQ(whole.rgb.size(), log.rows.size());
      const size_t off = engine_fixtures::SamplesOff(log.rows, whole.rgb, 0);
      const size_t far = engine_fixtures::SamplesOff(log.rows, whole.rgb, 16);
      // Counts of samples off by more than 0, 2 and 16 levels, then the row of the first
      // difference. With a width of 1275, sample 38250 is pixel 12750 and so row 10.
      const std::string detail = std::to_string(off) + " " +
                                 std::to_string(engine_fixtures::SamplesOff(log.rows, whole.rgb, 2)) + " " +
                                 std::to_string(far) + " first " +
                                 std::to_string(FirstDifference(log.rows, whole.rgb) / 3 / w);
      if (c.exact) {
        EXPECT_EQ(0u, off) << detail;
      } else {
        // Two limits work together: one sample in a thousand may differ at all, but only one in
        // ten thousand by more than 16 levels. Many faint differences pass, a visible seam does
        // not.
        EXPECT_LE(off, whole.rgb.size() / 1000) << detail;
        EXPECT_LE(far, whole.rgb.size() / 10000) << detail;
      }
      const int band = bandHeight ? bandHeight : h;
      // The division rounds up to count a short last band. 1650 rows in bands of 128 make (1650 +
      // 127) / 128 = 13 bands, the last one with 114 rows.
      ASSERT_EQ(static_cast<size_t>((h + band - 1) / band), log.bands.size());
      EXPECT_EQ(1, log.bands.front()[2]);
      EXPECT_EQ(1, log.bands.back()[3]);
    }
  }
}

TEST_F(EngineRender, BandFieldsFollowTheTable) {
  BandLog log;
  int32_t rect[4] = {0, 0, 200, 100};
  ASSERT_EQ(1, V_PdfEngineGetBitmapBands(FileFor("report.pdf"), nullptr, 1, 0, 72, 72, nullptr, nullptr, rect, 30,
                                         CollectBand, &log, 0, nullptr));
  // 100 rows in bands of 30 leave 10 for the last. The second field counts the rows delivered
  // before the band, so it starts at 0 and ends at 90, not at 100.
  const std::array<int, 5> want[] = {{30, 0, 1, 0, 200}, {30, 30, 0, 0, 200}, {30, 60, 0, 0, 200},
                                     {10, 90, 0, 1, 200}};
  ASSERT_EQ(4u, log.bands.size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(want[i], log.bands[i]) << i;

  BandLog stop;
  // A stop asked for by the callback is reported as 0, which is neither the 1 of a finished call
  // nor an error status.
  stop.stopAfter = 1;
  int32_t again[4] = {0, 0, 200, 100};
  EXPECT_EQ(0, V_PdfEngineGetBitmapBands(FileFor("report.pdf"), nullptr, 1, 0, 72, 72, nullptr, nullptr, again, 30,
                                         CollectBand, &stop, 0, nullptr));
  EXPECT_EQ(1u, stop.bands.size());
}

TEST_F(EngineRender, KeptDocumentRendersBandsAndRectangles) {
  // The record starts as null and is created by the first call. Later calls get its address again
  // to reuse it, and the test frees it at the end.
  PdfEngineDocument* record = nullptr;
  RgbImage first, second, other;
  ASSERT_TRUE(EngineRect("report.pdf", 3, 96, 816, 1056, &first, &record));
  ASSERT_NE(nullptr, record);
  // The record counts pages from 0 while the entries count from 1, so page 3 is kept as index 2.
  ASSERT_EQ(3, record->cachedPageIndex + 1);
  fz_display_list* list = record->cachedList;
  ASSERT_TRUE(EngineRect("report.pdf", 3, 96, 816, 1056, &second, &record));
  EXPECT_EQ(list, record->cachedList);  // interpreted once
  EXPECT_EQ(first.rgb, second.rgb);
  // The record keeps one page at a time: asking for page 4 replaces page 3 in it.
  ASSERT_TRUE(EngineRect("report.pdf", 4, 96, 816, 1056, &other, &record));
  EXPECT_EQ(4, record->cachedPageIndex + 1);
  EXPECT_NE(first.rgb, other.rgb);
  BandLog log;
  int32_t rect[4] = {0, 0, 816, 1056};
  // Going back to page 3 after page 4 means that the page has to be loaded again, now through the
  // bands entry. The result must still equal the very first rectangle.
  ASSERT_EQ(1, V_PdfEngineGetBitmapBands(FileFor("report.pdf"), &record, 3, 0, 96, 96, nullptr, nullptr, rect, 128,
                                         CollectBand, &log, 0, nullptr));
  EXPECT_TRUE(log.rows == first.rgb);
  V_PdfEngineFreeDocument(record);
}

TEST_F(EngineRender, FailuresAreStatuses) {
  const int64_t freed = V_PdfFileFreedCount();
  BandLog log;
  int32_t rect[4] = {0, 0, 100, 100};
  // A page beyond the document: no callback, and no silent zero.
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, V_PdfEngineGetBitmapBands(FileFor("report.pdf"), nullptr, 21, 0, 72, 72, nullptr,
                                                           nullptr, rect, 10, CollectBand, &log, 0, nullptr));
  EXPECT_TRUE(log.bands.empty());
  int32_t rect2[4] = {0, 0, 100, 100};
  EXPECT_EQ(VK_ERR_PDF_NEED_PASSWORD, V_PdfEngineGetBitmapBands(FileFor("report_aes_128.pdf"), nullptr, 1, 0, 72, 72,
                                                                nullptr, nullptr, rect2, 10, CollectBand, &log, 0,
                                                                nullptr));
  // Any value but null will do here: the check after the call then proves that a failure clears
  // the caller's pointer.
  void* pixels = reinterpret_cast<void*>(1);
  const int32_t r[4] = {0, 0, 100, 100};
  EXPECT_EQ(VK_ERR_PDF_NEED_PASSWORD, V_PdfEngineLoadBitmapRect(FileFor("report_aes_128.pdf"), nullptr, 1, nullptr,
                                                                nullptr, r, 72, 72, &pixels, 0));
  EXPECT_EQ(nullptr, pixels);
  EXPECT_EQ(VK_ERR_FILE_OPEN, V_PdfEngineLoadBitmapRect(FileFor("missing.pdf"), nullptr, 1, nullptr, nullptr, r, 72,
                                                        72, &pixels, 0));
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, V_PdfEngineLoadBitmapRect(FileFor("report.pdf"), nullptr, 40, nullptr, nullptr, r,
                                                           72, 72, &pixels, 0));
  // Five failing calls so far, five files freed, including the one whose path does not exist. The
  // null file below comes after the count because it has nothing to free.
  EXPECT_EQ(freed + 5, V_PdfFileFreedCount());
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineLoadBitmapRect(nullptr, nullptr, 1, nullptr, nullptr, r, 72, 72, &pixels, 0));
}

TEST_F(EngineRender, HugePageIsRefusedNotDrawn) {
  // 14400 points at 300 dpi: 60000 x 60000 pixels.
  void* pixels = nullptr;
  // That is 3.6 billion pixels, more than a signed 32-bit count can hold, so the size has to be
  // worked out in a wider type before it can be refused.
  const int32_t r[4] = {0, 0, 60000, 60000};
  EXPECT_EQ(VK_ERR_MEMORY_LIMIT, V_PdfEngineLoadBitmapRect(FileFor("hugepage.pdf"), nullptr, 1, nullptr, nullptr, r,
                                                           300, 300, &pixels, 0));
  EXPECT_EQ(nullptr, pixels);
  // Under a kernel memory limit a large band is refused by the service.
  V_SetMemoryLimit(int64_t(64) << 20);
  BandLog log;
  int32_t rect[4] = {0, 0, 60000, 60000};
  // A band of 60000 x 1000 is 60 million pixels, about 180 MB at three bytes each, against a limit
  // of 64 MB.
  EXPECT_EQ(VK_ERR_MEMORY_LIMIT, V_PdfEngineGetBitmapBands(FileFor("hugepage.pdf"), nullptr, 1, 0, 300, 300, nullptr,
                                                           nullptr, rect, 1000, CollectBand, &log, 0, nullptr));
  // The limit outlives the call, so it is lifted before the test ends. The check above is an
  // EXPECT for this reason: an ASSERT would return early and leave the limit on for later tests.
  V_SetMemoryLimit(0);
  EXPECT_TRUE(log.bands.empty());
}

TEST_F(EngineRender, InflationBombEndsWithAStatus) {
  // 2 GB from two nested flate streams: stopped as damaged data (the nested
  // stream may not outgrow what one deflate pass makes of its raw bytes).
  BandLog log;
  int32_t rect[4] = {0, 0, 200, 200};
  // Starts positive so that the negative value checked below must have been written by the call.
  int32_t interpretation = 1;
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, V_PdfEngineGetBitmapBands(FileFor("bomb.pdf"), nullptr, 1, 0, 72, 72, nullptr,
                                                           nullptr, rect, 0, CollectBand, &log, 0, &interpretation));
  EXPECT_TRUE(log.bands.empty());
  EXPECT_LT(interpretation, 0);
  // A caller that accepts damaged pages gets what was drawn before the stop.
  int32_t again[4] = {0, 0, 200, 200};
  EXPECT_EQ(1, V_PdfEngineGetBitmapBands(FileFor("bomb.pdf"), nullptr, 1, 0, 72, 72, nullptr, nullptr, again, 0,
                                         CollectBand, &log, VK_PDF_PAGE_DAMAGED_OK, nullptr));
  // The refused call added nothing to this log, so the one band belongs to the second call: height
  // 0 asks for a single band.
  EXPECT_EQ(1u, log.bands.size());
}

TEST_F(EngineRender, DamagedStreamsBandsOnlyWhenAccepted) {
  const std::string path = engine_render_damaged::DamagedPdf();
  ASSERT_FALSE(path.empty());
  struct Case {
    int32_t flags;
    int status;
    size_t bands;
  };
  // 200 rows in bands of 100 give two bands when damage is accepted. The device hint in the last
  // case must change neither the status nor the number of bands.
  for (const Case& c : {Case{0, VK_ERR_PDF_NO_PAGES, 0}, Case{VK_PDF_PAGE_DAMAGED_OK, 1, 2},
                        Case{VK_PDF_PAGE_DAMAGED_OK | VK_PDF_PAGE_DEVICE_HINT, 1, 2}}) {
    SCOPED_TRACE(c.flags);
    BandLog log;
    int32_t rect[4] = {0, 0, 200, 200};
    // Taken before the file is opened, so the comparison after the call covers everything the call
    // allocated, including the bands that CollectBand freed.
    const LeakCountsSnapshot before = Counts();
    EXPECT_EQ(c.status, V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, 1, 0, 72, 72,
                                                  nullptr, nullptr, rect, 100, CollectBand, &log, c.flags, nullptr));
    // An ASSERT, since the samples read below exist only if both bands arrived.
    ASSERT_EQ(c.bands, log.bands.size());
    EXPECT_EQ(before.huge, Counts().huge);
    if (c.bands) {
      // What was decoded before the damage is drawn: the red lower half.
      const size_t at = (size_t(150) * 200 + 10) * 3;
      // PDF measures y from the bottom, so the fill from 0 to 100 covers image rows 100 to 199.
      // Row 150, column 10 starts at sample 90030 and is pure red.
      EXPECT_EQ(255, log.rows[at]);
      EXPECT_EQ(0, log.rows[at + 1]);
      // Row 50 lies above the fill and must be white. Green is the sample to test, because red is
      // 255 in both colours.
      EXPECT_EQ(255, log.rows[(size_t(50) * 200 + 10) * 3 + 1]);
    }
  }
  // A kept record remembers the damage of the page it keeps.
  PdfEngineDocument* kept = nullptr;
  BandLog log;
  // The first call interprets the page and the second finds it in the record. Without the
  // remembered damage the second call would deliver the half-drawn page as a good one.
  for (int call = 0; call < 2; ++call) {
    int32_t rect[4] = {0, 0, 200, 200};
    EXPECT_EQ(VK_ERR_PDF_NO_PAGES, V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), &kept, 1, 0, 72,
                                                             72, nullptr, nullptr, rect, 0, CollectBand, &log, 0,
                                                             nullptr));
  }
  EXPECT_TRUE(log.bands.empty());
  V_PdfEngineFreeDocument(kept);
}

// Rectangles of each band's annotations, and of the page extraction.
struct BandAnnotRects {
  std::vector<std::vector<double>> bands;  // every band's rectangles in a row
};

// Flattens the list to four numbers per annotation, so whole lists can be compared with one ==. A
// null list gives an empty result.
std::vector<double> AnnotRects(const PdfEngineAnnotationList* list) {
  std::vector<double> rects;
  for (int i = 0; list && i < list->count; ++i) rects.insert(rects.end(), list->items[i].rect, list->items[i].rect + 4);
  return rects;
}

TEST_F(EngineRender, PageSpaceFlagReachesTheBandAnnotations) {
  // Page 2 of the annotation fixture turns a quarter (Rotate 90).
  const std::string dir = engine_fixtures::RunFixtureScript("VK_PDF_ANNOT_FIXTURE_SCRIPT", "VK_PDF_ANNOT_FIXTURE_DIR");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/annots.pdf";
  std::vector<double> extracted[2];
  for (int spaced = 0; spaced < 2; ++spaced) {
    PdfEngineAnnotationList list = {sizeof list, 0, nullptr};
    ASSERT_EQ(1, V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(path.c_str()), nullptr, nullptr, &list, 2, 2,
                                               spaced ? PDF_ENGINE_ANNOT_PAGE_SPACE : 0));
    // The numbers are copied before the list is freed, because both runs are compared after the
    // loop.
    extracted[spaced] = AnnotRects(&list);
    V_PdfEngineFreeAnnotations(&list);
  }
  ASSERT_FALSE(extracted[0].empty());
  // Guards the rest of the test: if both settings gave equal rectangles, a flag lost on its way to
  // the bands would go unnoticed.
  ASSERT_NE(extracted[0], extracted[1]) << "the rotated page moves its rectangles";
  for (int spaced = 0; spaced < 2; ++spaced) {
    SCOPED_TRACE(spaced);
    BandAnnotRects seen;
    // The lambda captures nothing, which lets it serve as a plain function pointer; its state
    // travels through user.
    auto callback = [](PdfEngineBand* band, void* user) -> int32_t {
      static_cast<BandAnnotRects*>(user)->bands.push_back(
          AnnotRects(static_cast<const PdfEngineAnnotationList*>(band->annotations)));
      V_PdfEngineFreeImageHandle(band->pixels);
      return 1;
    };
    // At 18 dpi this is 11 x 8.5 inches, the quarter-turned page. 153 rows in bands of 80 give two
    // bands, of 80 and 73 rows.
    int32_t rect[4] = {0, 0, 198, 153};
    ASSERT_EQ(1, V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, 2, 0, 18, 18, nullptr,
                                           nullptr, rect, 80, callback, &seen,
                                           spaced ? PDF_ENGINE_ANNOT_PAGE_SPACE : 0, nullptr));
    ASSERT_EQ(2u, seen.bands.size());
    // Each band carries the annotations of the whole page, not just those it touches, and their
    // rectangles do not depend on the resolution.
    for (const auto& band : seen.bands) EXPECT_EQ(extracted[spaced], band);
  }
}

TEST_F(EngineRender, DamagedStreamsMakeNoSvgUnlessAccepted) {
  const std::string path = engine_render_damaged::DamagedPdf();
  ASSERT_FALSE(path.empty());
  const std::string svg = pdf_fixtures::ScratchDir() + "/damaged_stream.svg";
  // A picture left by an earlier run would make the check for no output fail, so it is removed
  // first.
  remove(svg.c_str());
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, V_PdfEngineSvgConvert(V_PdfFileCreateFromPath(path.c_str()), 1, nullptr, nullptr,
                                                        svg.c_str(), 0, 72, 72, 0, nullptr));
  FILE* f = fopen(svg.c_str(), "rb");
  EXPECT_EQ(nullptr, f) << "no picture of a damaged page";
  if (f) fclose(f);
  EXPECT_EQ(1, V_PdfEngineSvgConvert(V_PdfFileCreateFromPath(path.c_str()), 1, nullptr, nullptr, svg.c_str(), 0, 72,
                                     72, VK_PDF_PAGE_DAMAGED_OK, nullptr));
  // The exit code is 0 only for well-formed XML, so a picture cut off at the damage without its
  // closing tags would fail. The test needs xmllint on the path.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("xmllint --noout '" + svg + "' 2>/dev/null"));
}

}  // namespace

namespace engine_render_bitmap_test {

// A pixmap of the library context whose samples follow a pattern.
fz_pixmap* PatternPixmap(fz_context* ctx, int w, int h, int alpha) {
  fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, alpha);
  // x counts bytes over the full stride, not pixels. Neighbouring bytes differ by 7 and
  // neighbouring rows by 13, modulo 256, so a shifted row or swapped channels show up. Colours may
  // exceed their alpha, which is harmless as the bytes are only copied.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < pix->stride; ++x) pix->samples[size_t(y) * pix->stride + x] = uint8_t(x * 7 + y * 13);
  return pix;
}

}  // namespace engine_render_bitmap_test

TEST(EngineBitmap, RgbaPixmapsBecomeBitmapsRowForRow) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  BITMAPHANDLE* bitmap = nullptr;
  // Without alpha the pixmap has three bytes per pixel, and the conversion accepts only the
  // four-byte form.
  fz_pixmap* rgb = engine_render_bitmap_test::PatternPixmap(ctx, 4, 4, 0);
  EXPECT_EQ(VK_ERR_UNSUPPORTED_DEPTH, pdfengine::PixmapToBitmapHandle(ctx, rgb, &bitmap));
  EXPECT_EQ(VK_ERR_NULL_POINTER, pdfengine::PixmapToBitmapHandle(ctx, nullptr, &bitmap));
  EXPECT_EQ(VK_ERR_NULL_POINTER, pdfengine::PixmapToBitmapHandle(nullptr, rgb, &bitmap));
  fz_drop_pixmap(ctx, rgb);
  // Counted after the refused calls; the last check of the test expects the same number, so each
  // bitmap made in the loop must be given back in full.
  const int64_t blocks = V_GetMemoryBlockCount();
  // A small one in ordinary memory, a large one in a huge-memory block.
  for (int side : {5, 700}) {
    SCOPED_TRACE(side);
    // The height is two less than the width, so exchanged dimensions cannot pass.
    fz_pixmap* pix = engine_render_bitmap_test::PatternPixmap(ctx, side, side - 2, 1);
    ASSERT_EQ(1, pdfengine::PixmapToBitmapHandle(ctx, pix, &bitmap));
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(side, bitmap->Width);
    EXPECT_EQ(side - 2, bitmap->Height);
    EXPECT_EQ(32, bitmap->BitsPerPixel);
    // Sized by the bitmap's own line length, which may include padding; only the side * 4 bytes of
    // real pixels are compared.
    std::vector<uint8_t> row(size_t(bitmap->BytesPerLine));
    ASSERT_EQ(1, V_IntAccessBitmap(bitmap, 0));
    // First, second and last row: with a height of side - 2 the last index is side - 3, which is 2
    // for the small bitmap and 697 for the large one.
    for (int y : {0, 1, side - 3}) {
      ASSERT_GT(V_GetBitmapRow(bitmap, row.data(), y, uint32_t(side * 4)), 0);
      EXPECT_EQ(0, memcmp(row.data(), pix->samples + size_t(y) * pix->stride, size_t(side) * 4)) << y;
    }
    V_IntReleaseBitmap(bitmap, 0, 1);
    pdfengine::FreeBitmapHandle(bitmap);
    fz_drop_pixmap(ctx, pix);
    // The free function gets the pointer by value and cannot clear it, so it is reset here before
    // the next round.
    bitmap = nullptr;
  }
  pdfengine::FreeBitmapHandle(nullptr);
  EXPECT_EQ(blocks, V_GetMemoryBlockCount());
}

TEST(EngineBitmap, ReleasedPixmapLeavesItsPixels) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  // Four pixels by three rows at three bytes each, 36 bytes in all, with a stride of 12. The
  // pixmap below borrows this buffer and never owns it.
  std::vector<uint8_t> pixels(4 * 3 * 3, 0x5A);
  fz_pixmap* pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), 4, 3, nullptr, 0, 12, pixels.data());
  pdfengine::ReleasePixmap(ctx, pix);  // the record goes; the bytes stay the caller's
  EXPECT_EQ(0x5A, pixels[0]);
  fz_pixmap* marked = fz_new_pixmap(ctx, fz_device_rgb(ctx), 2, 2, nullptr, 0);
  marked->xres = marked->yres = -20000;  // a pixmap marked as already released
  // The call must leave a marked pixmap alone. It is still written to and dropped below, which
  // would touch freed memory if it were released here.
  pdfengine::ReleasePixmap(ctx, marked);
  // An ordinary resolution takes the mark off again, so that the normal drop can free the pixmap.
  marked->xres = marked->yres = 72;
  fz_drop_pixmap(ctx, marked);
  pdfengine::ReleasePixmap(nullptr, nullptr);
}
