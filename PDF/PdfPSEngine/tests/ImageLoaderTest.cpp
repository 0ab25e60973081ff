/*
 * Images from files and from PDF pages are decoded through v_decode_image_pixmap and compared with
 * mutool's output or with known pixels, and bad or oversized input must fail with a negative
 * status, no pixmap and no block left over. The two decode helpers share one contract: status 1
 * with a pixmap that the caller drops, or an error status with null. The tests take the count of
 * live huge blocks before a refused decode and compare it afterwards. Where a memory limit is set,
 * it is lifted again before the results are checked.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <zlib.h>

#include <cstring>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace image_loader_test {

using LoaderContext = pdf_fixtures::ScopedContext;

// Decodes an image file with every sample block in huge memory; the status.
int DecodeImageFile(fz_context* ctx, const std::vector<uint8_t>& bytes, int keepMaskBits, fz_pixmap** out) {
  *out = nullptr;
  // These variables are assigned inside fz_try and read after a possible longjmp, so each needs
  // the fz_var below; without it their values would be indeterminate after an error.
  fz_buffer* buf = nullptr;
  fz_image* image = nullptr;
  fz_pixmap* pix = nullptr;
  int status = 1;
  fz_var(buf);
  fz_var(image);
  fz_var(pix);
  fz_var(status);
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
    image = fz_new_image_from_buffer(ctx, buf);
    // Set only once the image object exists, so it covers the decode itself.
    v_pdf_set_huge_threshold(ctx, 1);
    pix = v_decode_image_pixmap(ctx, image, keepMaskBits);
  }
  fz_always(ctx) {
    // Reset in fz_always, so an error cannot leave the context with the lowered threshold for
    // later decodes.
    v_pdf_set_huge_threshold(ctx, 0);
    fz_drop_image(ctx, image);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  *out = pix;
  // If the decode threw, the assignment to pix never happened, so the caller gets null together
  // with the error status.
  return status;
}

// n counts alpha as a component: n 4 without alpha is cmyk, while n 4 with alpha has three
// colourants and is rgba. Gray with alpha also asks for rgba, to match the conversion that the
// test makes before comparing.
const char* MutoolSpace(const fz_pixmap* pix) {
  const int colourants = pix->n - pix->alpha;
  if (colourants == 1) return pix->alpha ? "rgba" : "gray";
  if (colourants == 4) return "cmyk";
  return pix->alpha ? "rgba" : "rgb";
}

}  // namespace image_loader_test

class ImageLoaderMatchesMutool : public ::testing::TestWithParam<const char*> {};

// Each image file decodes, through the route, to what mutool draw makes of
// it drawn at its own resolution.
TEST_P(ImageLoaderMatchesMutool, DecodesByteIdentically) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const std::string file = pdf_fixtures::FixturePath(GetParam());
  image_loader_test::LoaderContext c;
  fz_pixmap* pix = nullptr;
  ASSERT_EQ(image_loader_test::DecodeImageFile(c.ctx, pdf_fixtures::ReadFileBytes(file), 0, &pix), 1);
  ASSERT_NE(pix, nullptr);
  // Drops the pixmap even when a later ASSERT returns early. It is declared after the context, so
  // it is destroyed before it.
  struct DropAtEnd {
    fz_context* ctx;
    fz_pixmap* pix;
    ~DropAtEnd() { fz_drop_pixmap(ctx, pix); }
  } drop{c.ctx, pix};
  // Without this check the comparison could pass on ordinary memory and say nothing about the huge
  // memory route.
  EXPECT_NE(v_pdf_huge_block_of(c.ctx, pix->samples), nullptr);
  // mutool draws the image on a page fitted to its pixel size; alpha goes out
  // straight, so the route's pixmap takes the same writer.
  const std::string ref = pdf_fixtures::ScratchDir() + "/image_ref.pam";
  const std::string ours = pdf_fixtures::ScratchDir() + "/image_ours.pam";
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(file, 1,
                                       "-w " + std::to_string(pix->w) + " -h " + std::to_string(pix->h) + " -c " +
                                           image_loader_test::MutoolSpace(pix),
                                       ref));
  fz_pixmap* flat = pix;
  if (pix->alpha && pix->n == 2) {
    // mutool has no gray-with-alpha output: compare as RGBA.
    flat = fz_convert_pixmap(c.ctx, pix, fz_device_rgb(c.ctx), nullptr, nullptr, fz_default_color_params, 1);
  }
  fz_save_pixmap_as_pam(c.ctx, flat, ours.c_str());
  // Only the converted copy is dropped here; pix itself belongs to drop.
  if (flat != pix) fz_drop_pixmap(c.ctx, flat);
  pdf_fixtures::NetpbmImage a, b;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(ours, &a));
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(ref, &b));
  EXPECT_EQ(a.w, b.w);
  EXPECT_EQ(a.h, b.h);
  EXPECT_EQ(a.n, b.n);
  size_t differing = 0;
  // The shorter length bounds the loop, so a size mismatch is reported by the checks above and
  // does not read past the end. Counting gives one message per image, not one per byte.
  for (size_t i = 0; i < std::min(a.samples.size(), b.samples.size()); ++i) differing += a.samples[i] != b.samples[i];
  EXPECT_EQ(differing, 0u) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageLoaderMatchesMutool,
    ::testing::Values("bmp1.bmp", "bmp4.bmp", "bmp8.bmp", "bmp4rle.bmp", "bmp8rle.bmp", "bmp16.bmp", "bmp24.bmp",
                      "bmp32.bmp", "interlaced.gif", "transparent.gif", "png_g1.png", "png_g2.png", "png_g4.png",
                      "png_g8.png", "png_g16.png", "png_rgb8.png", "png_rgb16.png", "png_pal.png", "png_ga8.png",
                      "png_rgba8.png", "png_rgba16.png", "png_trns.png", "p1.pbm", "p2.pgm", "p3.ppm", "p4.pbm",
                      "p5.pgm", "p6.ppm", "p6_16.ppm", "p7.pam", "baseline.jpg", "progressive.jpg", "cmyk.jpg",
                      "base.jp2"));

namespace image_loader_test {

// Builds a PNG with a signature, a header chunk of the given size and an end chunk, but no image
// data. Width and height go in with the highest byte first, as PNG requires.
std::vector<uint8_t> PngWithSize(uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(v >> s));
  const uint8_t rest[] = {8, 2, 0, 0, 0};
  png.insert(png.end(), rest, rest + 5);
  // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes, starting after the 8-byte
  // signature and the 4-byte length. It has to be right, or the header could be refused for its
  // checksum and not for its size.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
  for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(crc >> s));
  const uint8_t tail[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  png.insert(png.end(), tail, tail + sizeof tail);
  return png;
}

// Copies up to the first zero byte, so the text may hold sample bytes such as \x01 but no zero.
std::vector<uint8_t> PnmHeader(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

}  // namespace image_loader_test

// Headers with huge sizes are refused before any sample block exists;
// samples past the memory limit fail cleanly.
TEST(ImageLoader, HostileSizesFailCleanly) {
  image_loader_test::LoaderContext c;
  const int64_t live = V_PdfHugeMemoryLiveBlocks();
  // The sizes strain different limits: 10^9 by 10^9 RGB pixels need 3 * 10^18 bytes, a row of
  // 0x7FFFFFFF RGB pixels no longer fits in 32 bits, and 100000 by 100000 gray pixels need 10^10
  // bytes.
  const std::vector<uint8_t> inputs[] = {
      image_loader_test::PngWithSize(1000000000u, 1000000000u),
      image_loader_test::PngWithSize(0x7FFFFFFFu, 1),
      image_loader_test::PnmHeader("P6\n1000000000 1000000000\n255\n\x01\x02\x03"),
      image_loader_test::PnmHeader("P5\n100000 100000\n255\n\x01"),
  };
  for (const auto& bytes : inputs) {
    fz_pixmap* pix = nullptr;
    EXPECT_LT(image_loader_test::DecodeImageFile(c.ctx, bytes, 0, &pix), 0);
    EXPECT_EQ(pix, nullptr);
    EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), live);
  }
}

TEST(ImageLoader, SamplesPastTheMemoryLimitGiveTheLimitStatus) {
  image_loader_test::LoaderContext c;
  // A valid 3000 x 3000 gray PNM needs 9 MB of samples.
  std::vector<uint8_t> pnm = image_loader_test::PnmHeader("P5\n3000 3000\n255\n");
  // All the samples are present, so a failure cannot be put down to short data.
  pnm.resize(pnm.size() + 3000 * 3000, 0x80);
  const int64_t live = V_PdfHugeMemoryLiveBlocks();
  const int64_t inUse = V_GetMemoryInUse();
  // Allows about 4 MB beyond current use, less than half of what the samples need.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + (4 << 20));
  fz_pixmap* pix = nullptr;
  const int status = image_loader_test::DecodeImageFile(c.ctx, pnm, 0, &pix);
  V_SetMemoryLimit(0);
  EXPECT_EQ(status, VK_ERR_MEMORY_LIMIT);
  EXPECT_EQ(pix, nullptr);
  EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), live);
  EXPECT_LE(V_GetMemoryInUse(), inUse + (1 << 20));  // the store may keep small items
}

// The redaction switch keeps an image mask's stored bits: the decoded
// coverage inverted, on a private copy that leaves the shared one alone.
TEST(ImageLoader, MaskSwitchKeepsStoredBits) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  image_loader_test::LoaderContext c;
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, pdf_fixtures::FixturePath("mixed.pdf"));
  ASSERT_NE(doc, nullptr);
  pdf_document* pdf = pdf_specifics(c.ctx, doc);
  pdf_obj* xobjects = pdf_dict_getp(c.ctx, pdf_lookup_page_obj(c.ctx, pdf, 0), "Resources/XObject");
  fz_image* image = pdf_load_image(c.ctx, pdf, pdf_dict_gets(c.ctx, xobjects, "Mk"));
  ASSERT_TRUE(image->imagemask);
  fz_pixmap* normal = v_decode_image_pixmap(c.ctx, image, 0);
  fz_pixmap* kept = v_decode_image_pixmap(c.ctx, image, 1);
  // Decoded once more after the inverted copy was made: had the inversion reached a shared pixmap,
  // this one would differ from the first.
  fz_pixmap* again = v_decode_image_pixmap(c.ctx, image, 0);
  ASSERT_EQ(normal->n, kept->n);
  ASSERT_EQ(normal->w, 16);
  int painted = 0;
  for (int y = 0; y < normal->h; ++y)
    for (int x = 0; x < normal->w * normal->n; x += normal->n) {
      // Coverage is the last component of a pixel, whatever n is.
      const int a = normal->samples[y * normal->stride + x + normal->n - 1];
      painted += a == 255;
      EXPECT_EQ(kept->samples[y * kept->stride + x + kept->n - 1], 255 - a);
      EXPECT_EQ(again->samples[y * again->stride + x + again->n - 1], a);
    }
  // Guards against an empty decode: if every coverage were 0 and its inverse 255, the comparisons
  // in the loop would still pass.
  EXPECT_EQ(painted, 128);
  fz_drop_pixmap(c.ctx, normal);
  fz_drop_pixmap(c.ctx, kept);
  fz_drop_pixmap(c.ctx, again);
  fz_drop_image(c.ctx, image);
  fz_drop_document(c.ctx, doc);
}

namespace image_loader_test {

// VK_TEST_SOURCE_DIR must be set, since a std::string cannot be built from a null pointer.
std::string SeedPath(const char* name) {
  return std::string(getenv("VK_TEST_SOURCE_DIR")) + "/../../../fuzz/pdf_render/seeds/" + name;
}

// Decodes the page's /Im image: the status, and the pixmap when it worked.
int DecodePageImage(fz_context* ctx, const std::string& file, fz_pixmap** out) {
  *out = nullptr;
  // Opened outside the try block and not changed in it, so doc needs no fz_var. A file that does
  // not open reports a format error without reaching the decoder.
  fz_document* doc = pdf_fixtures::OpenDocument(ctx, file);
  if (!doc) return VK_ERR_FORMAT;
  fz_image* image = nullptr;
  fz_pixmap* pix = nullptr;
  int status = 1;
  fz_var(image);
  fz_var(pix);
  fz_var(status);
  fz_try(ctx) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    pdf_obj* xobjects = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, pdf, 0), "Resources/XObject");
    image = pdf_load_image(ctx, pdf, pdf_dict_gets(ctx, xobjects, "Im"));
    pix = v_decode_image_pixmap(ctx, image, 0);
  }
  fz_always(ctx) { fz_drop_image(ctx, image); }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  // Dropped after the image that was loaded from it.
  fz_drop_document(ctx, doc);
  *out = pix;
  return status;
}

}  // namespace image_loader_test

// Images of 10^9 pixels a side, and a row of more than 2^31 bytes, are
// refused before any sample block is asked for; rendering their pages
// still ends cleanly.
TEST(ImageLoader, HugeImageHeadersAreRefusedBeforeAllocation) {
  image_loader_test::LoaderContext c;
  for (const char* seed : {"image-1e9.pdf", "image-row-over-2g.pdf"}) {
    const int64_t live = V_PdfHugeMemoryLiveBlocks();
    const int64_t reserved = V_GetMemoryReserved();
    fz_pixmap* pix = nullptr;
    EXPECT_LT(image_loader_test::DecodePageImage(c.ctx, image_loader_test::SeedPath(seed), &pix), 0) << seed;
    EXPECT_EQ(pix, nullptr);
    EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), live);
    // The reserved amount must match as well as the block count, which shows that nothing was set
    // aside for the samples and left behind.
    EXPECT_EQ(V_GetMemoryReserved(), reserved);
    fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, image_loader_test::SeedPath(seed));
    ASSERT_NE(doc, nullptr);
    fz_pixmap* page = nullptr;
    const int status = v_render_page(c.ctx, doc, 0, 36, nullptr, 0, &page);
    // The page may come out without its image, or rendering may fail with a negative status; 0 is
    // neither and counts as an error.
    EXPECT_TRUE(status == 1 || status < 0) << status;
    // The pixmap can still be null after a failed render, which fz_drop_pixmap accepts.
    fz_drop_pixmap(c.ctx, page);
    fz_drop_document(c.ctx, doc);
    EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
  }
}

// A stream shorter than its image decodes with zero-filled rows.
TEST(ImageLoader, TruncatedImageStreamIsZeroFilled) {
  image_loader_test::LoaderContext c;
  fz_pixmap* pix = nullptr;
  ASSERT_EQ(image_loader_test::DecodePageImage(c.ctx, image_loader_test::SeedPath("image-truncated.pdf"), &pix), 1);
  ASSERT_NE(pix, nullptr);
  ASSERT_EQ(pix->w, 64);
  ASSERT_EQ(pix->h, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The first 100 pixels in reading order come from the stream: all 64 of row 0 and the first
      // 36 of row 1. From there on each sample must be 0.
      const bool stored = y * 64 + x < 100;
      ASSERT_EQ(pix->samples[y * pix->stride + x * pix->n], stored ? 0x40 : 0) << x << "," << y;
    }
  fz_drop_pixmap(c.ctx, pix);
}
