/*
 * Renders fixture pages through v_render_page and v_render_page_in_bands and compares the result
 * with what mutool draws for the same page, resolution and color format. Each comparison goes
 * through Netpbm files in the scratch directory, and a single differing byte fails it. Page
 * pixmaps are also expected to lie in huge memory and to give their blocks back when dropped. The
 * halftone test for RGB and alpha needs no reference, and the one beyond 2 GiB runs on request
 * only.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <cstdlib>
#include <cstring>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkpdf.h"

namespace page_render_test {

using RenderContext = pdf_fixtures::ScopedContext;

// One page to compare. The route counts pages from 0, so the test passes page - 1 to it and the
// unchanged number to mutool.
struct RenderCase {
  const char* file;
  int page;  // 1-based, as mutool counts
};

// Samples row by row without stride padding.
bool SameSamples(const fz_pixmap* pix, const pdf_fixtures::NetpbmImage& ref, std::string* why) {
  // Sizes and component counts are compared first, since the loops below index both images with
  // the pixmap's dimensions and would run past a smaller reference.
  if (pix->w != ref.w || pix->h != ref.h || pix->n != ref.n) {
    *why = "size " + std::to_string(pix->w) + "x" + std::to_string(pix->h) + "x" + std::to_string(pix->n) +
           " against " + std::to_string(ref.w) + "x" + std::to_string(ref.h) + "x" + std::to_string(ref.n);
    return false;
  }
  // Reference rows are packed at w * n bytes, while pixmap rows start stride bytes apart, so the
  // two need separate offsets.
  const size_t row = static_cast<size_t>(pix->w) * pix->n;
  // Counting goes on past the first difference, so the message shows whether a few bytes are off
  // or the whole page.
  size_t differing = 0;
  for (int y = 0; y < pix->h; ++y)
    for (size_t x = 0; x < row; ++x) differing += pix->samples[y * pix->stride + x] != ref.samples[y * row + x];
  if (differing) *why = std::to_string(differing) + " bytes differ";
  return differing == 0;
}

}  // namespace page_render_test

using page_render_test::RenderCase;

// Holds no state of its own; it only ties the RenderCase parameter to the TEST_P body below.
class PageRenderMatchesMutool : public ::testing::TestWithParam<RenderCase> {};

// Pages at 72 and 150 dpi, RGB and RGBA, through the route against mutool.
TEST_P(PageRenderMatchesMutool, ByteIdenticalAtBothResolutions) {
  // An empty directory name means that the fixtures were not made, and the test stops here before
  // it opens anything.
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const RenderCase& k = GetParam();
  const std::string file = pdf_fixtures::FixturePath(k.file);
  page_render_test::RenderContext c;
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, file);
  ASSERT_NE(doc, nullptr);
  // Four passes for each page: two resolutions, each without and with alpha.
  for (int dpi : {72, 150}) {
    for (int alpha : {0, 1}) {
      fz_pixmap* pix = nullptr;
      ASSERT_EQ(v_render_page(c.ctx, doc, k.page - 1, static_cast<float>(dpi), nullptr, alpha, &pix), 1);
      // The lookup by address gives null for memory outside the huge blocks, so this proves where
      // the samples were placed.
      ASSERT_NE(v_pdf_huge_block_of(c.ctx, pix->samples), nullptr) << "page pixmap outside huge memory";
      const std::string out = pdf_fixtures::ScratchDir() + "/ref." + (alpha ? "pam" : "pnm");
      // Resolution and color format must match the call above, RGBA for alpha and RGB otherwise,
      // or the images would differ for reasons unrelated to the route.
      ASSERT_TRUE(pdf_fixtures::MutoolDraw(file, k.page, "-r " + std::to_string(dpi) + (alpha ? " -c rgba" : " -c rgb"),
                                           out));
      pdf_fixtures::NetpbmImage ref;
      ASSERT_TRUE(pdf_fixtures::ReadNetpbm(out, &ref));
      std::string why;
      bool same;
      if (alpha) {
        // The PAM writer stores straight alpha: pass the route's premultiplied
        // pixmap through the same writer.
        const std::string ours = pdf_fixtures::ScratchDir() + "/ours.pam";
        fz_save_pixmap_as_pam(c.ctx, pix, ours.c_str());
        pdf_fixtures::NetpbmImage o;
        ASSERT_TRUE(pdf_fixtures::ReadNetpbm(ours, &o));
        // Both files come from a PAM writer, so the samples can be compared as a whole with no
        // stride to skip.
        same = o.w == ref.w && o.h == ref.h && o.samples == ref.samples;
        if (!same) why = "PAM samples differ";
      } else {
        same = page_render_test::SameSamples(pix, ref, &why);
      }
      // An expectation and not an assertion, so one mismatch does not hide the results of the
      // other passes.
      EXPECT_TRUE(same) << k.file << " p" << k.page << " " << dpi << " dpi alpha " << alpha << ": " << why;
      fz_drop_pixmap(c.ctx, pix);
    }
  }
  fz_drop_document(c.ctx, doc);
  // With the pixmaps and the document dropped, the context must hold no huge block any more.
  EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
}

// Page 7 of mixed.pdf reaches the route as index 6.
INSTANTIATE_TEST_SUITE_P(Fixtures, PageRenderMatchesMutool,
                         ::testing::Values(RenderCase{"mixed.pdf", 1}, RenderCase{"mixed.pdf", 7},
                                           RenderCase{"shadings.pdf", 1}, RenderCase{"pikepdf_images.pdf", 1},
                                           RenderCase{"drawing.pdf", 1}));

// Banded rendering draws each band as mutool's banded rendering does.
TEST(PageRender, BandsMatchMutoolBands) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const std::string file = pdf_fixtures::FixturePath("huge.pdf");
  page_render_test::RenderContext c;
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, file);
  ASSERT_NE(doc, nullptr);
  fz_pixmap* pix = nullptr;
  // The band height of 256 is given to both sides, here and as -B below, so both cut the page at
  // the same rows. The bands still end up in one pixmap, which is compared as a whole.
  ASSERT_EQ(v_render_page_in_bands(c.ctx, doc, 0, 7.2f, nullptr, 0, 256, &pix), 1);
  const std::string out = pdf_fixtures::ScratchDir() + "/bands.pnm";
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(file, 1, "-r 7.2 -c rgb -B 256", out));
  pdf_fixtures::NetpbmImage ref;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(out, &ref));
  std::string why;
  EXPECT_TRUE(page_render_test::SameSamples(pix, ref, &why)) << why;
  fz_drop_pixmap(c.ctx, pix);
  fz_drop_document(c.ctx, doc);
}

// Halftoned bitmaps of a gray and a CMYK page against mutool's PBM and PKM.
TEST(PageRender, HalftonesMatchMutoolBitmaps) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const std::string file = pdf_fixtures::FixturePath("mixed.pdf");
  page_render_test::RenderContext c;
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, file);
  ASSERT_NE(doc, nullptr);
  // Pairs each color space with the format that stores its bitmap: gray goes to PBM and CMYK to
  // PKM. Both pages are rendered without alpha, which the halftone step requires.
  struct Kind {
    fz_colorspace* cs;
    const char* format;
  } kinds[] = {{fz_device_gray(c.ctx), "pbm"}, {fz_device_cmyk(c.ctx), "pkm"}};
  for (const Kind& kind : kinds) {
    fz_pixmap* pix = nullptr;
    ASSERT_EQ(v_render_page(c.ctx, doc, 0, 72, kind.cs, 0, &pix), 1);
    const std::string ours = pdf_fixtures::ScratchDir() + "/ours." + kind.format;
    const std::string ref = pdf_fixtures::ScratchDir() + "/ref." + kind.format;
    // A null halftone selects the library's default screen.
    fz_bitmap* bitmap = fz_new_bitmap_from_pixmap(c.ctx, pix, nullptr);
    // The second letter tells the formats apart, 'b' in pbm and 'k' in pkm.
    if (kind.format[1] == 'b')
      fz_save_bitmap_as_pbm(c.ctx, bitmap, ours.c_str());
    else
      fz_save_bitmap_as_pkm(c.ctx, bitmap, ours.c_str());
    fz_drop_bitmap(c.ctx, bitmap);
    fz_drop_pixmap(c.ctx, pix);
    ASSERT_TRUE(pdf_fixtures::MutoolDraw(file, 1, std::string("-r 72 -F ") + kind.format, ref));
    const std::vector<uint8_t> a = pdf_fixtures::ReadFileBytes(ours), b = pdf_fixtures::ReadFileBytes(ref);
    // Keeps two empty or header-only files from passing as equal.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << kind.format << ": " << a.size() << " against " << b.size() << " bytes";
  }
  fz_drop_document(c.ctx, doc);
}

// Covers two separate refusals: RGB without alpha in the first pass and gray with alpha in the
// second.
TEST(PageRender, HalftoneRefusesRgbAndAlpha) {
  page_render_test::RenderContext c;
  for (int alpha : {0, 1}) {
    fz_pixmap* pix = fz_new_pixmap(c.ctx, alpha ? fz_device_gray(c.ctx) : fz_device_rgb(c.ctx), 8, 8, nullptr, alpha);
    fz_bitmap* bitmap = nullptr;
    int failed = 0;
    fz_try(c.ctx) { bitmap = fz_new_bitmap_from_pixmap(c.ctx, pix, nullptr); }
    // The thrown library error is turned into a status here. It starts at 0, so a conversion that
    // wrongly succeeds is caught as well.
    fz_catch(c.ctx) { failed = v_pdf_status_from_error(c.ctx); }
    EXPECT_EQ(failed, VK_ERR_PDF_NO_PAGES);
    EXPECT_EQ(bitmap, nullptr);
    fz_drop_pixmap(c.ctx, pix);
  }
}

// A page whose RGB pixmap passes 2 GiB lands in a file-backed block and
// equals mutool's banded rendering band by band. Needs about 5 GB of disk
// and a minute, so it runs when VK_PDF_HUGE_PAGE_TEST is set.
TEST(PageRender, PageBeyondTwoGigabytesMatchesMutoolBands) {
  // Skipping ends the test at once, before any of the large files is made.
  if (!getenv("VK_PDF_HUGE_PAGE_TEST")) GTEST_SKIP() << "set VK_PDF_HUGE_PAGE_TEST=1 to run";
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const std::string file = pdf_fixtures::FixturePath("huge.pdf");
  page_render_test::RenderContext c;
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, file);
  ASSERT_NE(doc, nullptr);
  fz_pixmap* pix = nullptr;
  ASSERT_EQ(v_render_page_in_bands(c.ctx, doc, 0, 72, nullptr, 0, 1024, &pix), 1);
  auto* block = static_cast<PdfHugeMemoryBlock*>(v_pdf_huge_block_of(c.ctx, pix->samples));
  ASSERT_NE(block, nullptr);
  // Kind 2 is the file-backed block that a pixmap of this size must land in.
  const uint32_t kind = block->kind;
  EXPECT_EQ(kind, 2u);
  // The height is widened before the multiplication, because the product passes 2,147,483,648 and
  // would overflow an int.
  EXPECT_GT(static_cast<uint64_t>(pix->h) * pix->stride, uint64_t(2) << 30);
  const std::string ref = pdf_fixtures::ScratchDir() + "/huge.pnm";
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(file, 1, "-r 72 -c rgb -B 1024", ref));
  FILE* in = fopen(ref.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  int w = 0, h = 0, maxval = 0;
  ASSERT_EQ(fscanf(in, "P6 %d %d %d", &w, &h, &maxval), 3);
  // Takes exactly the one whitespace byte that ends the header. A space in the scan format would
  // also swallow leading samples that happen to look like whitespace.
  fgetc(in);
  ASSERT_EQ(w, pix->w);
  ASSERT_EQ(h, pix->h);
  const size_t row = static_cast<size_t>(w) * 3;
  // One band of 1024 rows is reused for the whole file, so the reference is never held in memory
  // as a whole.
  std::vector<uint8_t> band(row * 1024);
  int differingBands = 0;
  for (int y = 0; y < h; y += 1024) {
    // The last band may be shorter: 2500 rows would be read as 1024, 1024 and 452.
    const int rows = std::min(1024, h - y);
    ASSERT_EQ(fread(band.data(), row, rows, in), static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
      if (memcmp(band.data() + r * row, pix->samples + static_cast<size_t>(y + r) * pix->stride, row) != 0) {
        // Leaving the row loop at the first difference counts a band once, however many of its
        // rows differ.
        ++differingBands;
        break;
      }
  }
  fclose(in);
  // Removed before the final check, so a mismatch does not leave a file of this size behind.
  remove(ref.c_str());
  EXPECT_EQ(differingBands, 0);
  fz_drop_pixmap(c.ctx, pix);
  fz_drop_document(c.ctx, doc);
}
