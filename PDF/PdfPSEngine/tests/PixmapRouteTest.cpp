/*
 * Checks clearing, alpha, subsampling, digest and colour conversion of MuPDF pixmaps, mostly with
 * samples in huge-memory blocks. RouteContext lowers the size threshold around one allocation, so
 * that a pixmap of a few pixels takes that route, and Samples strips the row gaps before bytes are
 * compared. Expected bytes come from small worked tables, a python script or mutool, so the
 * conversion code does not judge itself. The tests that count live huge blocks at the end must
 * drop their pixmaps first, and the context has to outlive the pixmaps made from it.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"

// Exported by the library's archive, declared only in its private headers.
extern "C" void fz_premultiply_pixmap(fz_context* ctx, fz_pixmap* pix);
extern "C" void fz_subsample_pixmap(fz_context* ctx, fz_pixmap* pix, int factor);

namespace pixmap_route_test {

struct RouteContext : pdf_fixtures::ScopedContext {
  explicit RouteContext(bool icc = true) : ScopedContext(icc) {}

  // A pixmap whose samples come from a huge-memory block, however small.
  fz_pixmap* RoutePixmap(fz_colorspace* cs, int w, int h, int alpha) {
    // The threshold is low for this one allocation; the call with 0 ends that, so a test that
    // wants a conversion result in a huge block has to lower it again itself.
    v_pdf_set_huge_threshold(ctx, 1);
    fz_pixmap* pix = fz_new_pixmap(ctx, cs, w, h, nullptr, alpha);
    v_pdf_set_huge_threshold(ctx, 0);
    return pix;
  }
};

std::vector<uint8_t> Samples(const fz_pixmap* pix) {
  // Copies w * n bytes of each row and leaves out what lies between that and the stride. In the
  // result pixel i starts at i * n, whatever the stride was.
  std::vector<uint8_t> out;
  for (int y = 0; y < pix->h; ++y)
    out.insert(out.end(), pix->samples + y * pix->stride, pix->samples + y * pix->stride + pix->w * pix->n);
  return out;
}

}  // namespace pixmap_route_test

using pixmap_route_test::RouteContext;
using pixmap_route_test::Samples;

TEST(PixmapRoute, PixmapsOfTheRouteLiveInHugeBlocks) {
  RouteContext c;
  fz_pixmap* pix = c.RoutePixmap(fz_device_rgb(c.ctx), 3, 2, 1);
  // The 3 x 2 pixmap with alpha holds just 24 bytes, so a block found here shows that the low
  // threshold took effect.
  EXPECT_NE(v_pdf_huge_block_of(c.ctx, pix->samples), nullptr);
  fz_drop_pixmap(c.ctx, pix);
  // The count is taken while the context still lives, so it shows that dropping the pixmap freed
  // its block.
  EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
}

TEST(PixmapRoute, ClearValuesOfCmykAndRgb) {
  RouteContext c;
  // pixel is one whole expected pixel with alpha last, so its length is also the channel count.
  // For CMYK without spots the value reaches K alone, as 255 - value: 0 gives 0, 0, 0, 255. RGB
  // takes the value in its three channels, and alpha becomes 255.
  struct Case {
    bool cmyk;
    int alpha, value;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {true, 0, 255, {0, 0, 0, 0}},      {true, 0, 0, {0, 0, 0, 255}},
      {true, 1, 255, {0, 0, 0, 0, 255}}, {true, 1, 0, {0, 0, 0, 255, 255}},
      {false, 0, 200, {200, 200, 200}},  {false, 1, 255, {255, 255, 255, 255}},
  };
  for (const Case& k : cases) {
    fz_pixmap* pix = c.RoutePixmap(k.cmyk ? fz_device_cmyk(c.ctx) : fz_device_rgb(c.ctx), 7, 3, k.alpha);
    fz_clear_pixmap_with_value(c.ctx, pix, k.value);
    const std::vector<uint8_t> s = Samples(pix);
    for (size_t i = 0; i < s.size(); i += k.pixel.size())
      ASSERT_TRUE(std::equal(k.pixel.begin(), k.pixel.end(), s.begin() + i)) << k.cmyk << k.alpha << k.value;
    fz_drop_pixmap(c.ctx, pix);
  }
  // The clear without a value depends on alpha: opaque white, all bytes 255, without it, and fully
  // transparent, all bytes 0, with it.
  fz_pixmap* rgb = c.RoutePixmap(fz_device_rgb(c.ctx), 4, 4, 0);
  fz_clear_pixmap(c.ctx, rgb);
  for (uint8_t b : Samples(rgb)) ASSERT_EQ(b, 255);
  fz_drop_pixmap(c.ctx, rgb);
  fz_pixmap* rgba = c.RoutePixmap(fz_device_rgb(c.ctx), 4, 4, 1);
  fz_clear_pixmap(c.ctx, rgba);
  for (uint8_t b : Samples(rgba)) ASSERT_EQ(b, 0);
  fz_drop_pixmap(c.ctx, rgba);
}

TEST(PixmapRoute, UnmultiplyAndPremultiply) {
  RouteContext c;
  fz_pixmap* pix = c.RoutePixmap(fz_device_rgb(c.ctx), 2, 1, 1);
  // Two pixels of alpha 128. Unmultiplying cuts the fraction: 50 * 255 / 128 = 99.6 gives 99, and
  // 255 would give 508 and is held at 255. Premultiplying rounds: 25 * 128 / 255 = 12.5 and a
  // little more gives 13. Alpha itself stays 128 both ways.
  const uint8_t start[] = {100, 50, 25, 128, 255, 128, 0, 128};
  memcpy(pix->samples, start, sizeof start);
  fz_unmultiply_pixmap(c.ctx, pix);
  EXPECT_EQ(Samples(pix), (std::vector<uint8_t>{199, 99, 49, 128, 255, 255, 0, 128}));
  // Unmultiplying worked in place, so the start values go back in before the other direction is
  // tried.
  memcpy(pix->samples, start, sizeof start);
  fz_premultiply_pixmap(c.ctx, pix);
  EXPECT_EQ(Samples(pix), (std::vector<uint8_t>{50, 25, 13, 128, 128, 64, 0, 128}));
  fz_drop_pixmap(c.ctx, pix);
}

TEST(PixmapRoute, SubsampleFiveByThreeToThreeByTwo) {
  RouteContext c;
  fz_pixmap* pix = c.RoutePixmap(fz_device_gray(c.ctx), 5, 3, 0);
  const uint8_t start[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
  memcpy(pix->samples, start, sizeof start);
  // Factor 1 halves both sides, rounding up: 5 x 3 becomes 3 x 2. The first result is (10 + 20 +
  // 60 + 70) / 4 = 40, the right column's (50 + 100) / 2 = 75.
  fz_subsample_pixmap(c.ctx, pix, 1);
  ASSERT_EQ(pix->w, 3);
  ASSERT_EQ(pix->h, 2);
  // 2x2 blocks, the right column and bottom row averaging 2 pixels, the corner copied.
  EXPECT_EQ(Samples(pix), (std::vector<uint8_t>{40, 60, 75, 115, 135, 150}));
  fz_drop_pixmap(c.ctx, pix);
}

TEST(PixmapRoute, DigestIgnoresStridePadding) {
  RouteContext c;
  const int w = 5, h = 4, n = 3, stride = 19;
  // A row has 15 bytes of samples and 4 of padding. The padding is 0 in one buffer and 0xFF in the
  // other while the samples are equal, so a digest that took in padding would differ between them.
  std::vector<uint8_t> a(stride * h, 0), b(stride * h, 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * n; ++x) a[y * stride + x] = b[y * stride + x] = static_cast<uint8_t>(x * y + 3);
  // The pixmap uses the vector's memory and does not own it, so both vectors must live until the
  // pixmaps are dropped.
  fz_pixmap* pa = fz_new_pixmap_with_data(c.ctx, fz_device_rgb(c.ctx), w, h, nullptr, 0, stride, a.data());
  fz_pixmap* pb = fz_new_pixmap_with_data(c.ctx, fz_device_rgb(c.ctx), w, h, nullptr, 0, stride, b.data());
  unsigned char da[16], db[16], dc[16];
  fz_md5_pixmap(c.ctx, pa, da);
  fz_md5_pixmap(c.ctx, pb, db);
  // A third digest fed with the sample rows alone. It pins the result to the plain MD5 of those
  // bytes; agreement of the first two would not show whether something else, such as the size, was
  // hashed too.
  fz_md5 md5;
  fz_md5_init(&md5);
  for (int y = 0; y < h; ++y) fz_md5_update(&md5, a.data() + y * stride, w * n);
  fz_md5_final(&md5, dc);
  EXPECT_EQ(memcmp(da, db, 16), 0);
  EXPECT_EQ(memcmp(da, dc, 16), 0);
  fz_drop_pixmap(c.ctx, pa);
  fz_drop_pixmap(c.ctx, pb);
  EXPECT_EQ(a[stride - 1], 0);  // the caller's bytes stay the caller's
}

// The fast device rules on a context without ICC, over every value of each
// channel and a grid of mixtures, against a python reference of the rules.
TEST(PixmapRoute, FastColourRulesMatchTheReference) {
  RouteContext c(false);
  ASSERT_NE(c.ctx, nullptr);
  const std::string dir = pdf_fixtures::ScratchDir();
  // The name goes first into the file handed to the script, so it has to be one that
  // colour_rules.py knows.
  struct Rule {
    const char* name;
    fz_colorspace* from;
    fz_colorspace* to;
  } rules[] = {
      {"gray-rgb", fz_device_gray(c.ctx), fz_device_rgb(c.ctx)},
      {"gray-cmyk", fz_device_gray(c.ctx), fz_device_cmyk(c.ctx)},
      {"rgb-gray", fz_device_rgb(c.ctx), fz_device_gray(c.ctx)},
      {"rgb-cmyk", fz_device_rgb(c.ctx), fz_device_cmyk(c.ctx)},
      {"cmyk-gray", fz_device_cmyk(c.ctx), fz_device_gray(c.ctx)},
      {"cmyk-rgb", fz_device_cmyk(c.ctx), fz_device_rgb(c.ctx)},
      {"cmyk-bgr", fz_device_cmyk(c.ctx), fz_device_bgr(c.ctx)},
      {"rgb-bgr", fz_device_rgb(c.ctx), fz_device_bgr(c.ctx)},
      {"bgr-rgb", fz_device_bgr(c.ctx), fz_device_rgb(c.ctx)},
      {"bgr-gray", fz_device_bgr(c.ctx), fz_device_gray(c.ctx)},
      {"bgr-cmyk", fz_device_bgr(c.ctx), fz_device_cmyk(c.ctx)},
      {"gray-bgr", fz_device_gray(c.ctx), fz_device_bgr(c.ctx)},
  };
  for (const Rule& rule : rules) {
    const int n = fz_colorspace_n(c.ctx, rule.from);
    std::vector<std::vector<int>> pixels;
    for (int ch = 0; ch < n; ++ch)
      for (int v = 0; v < 256; ++v) {
        // While one channel runs from 0 to 255 the others stand at 37, or at 0 when the last
        // channel runs. For CMYK that makes the K sweep pure black ink, while the C sweep has M, Y
        // and K at 37.
        std::vector<int> p(n, ch == n - 1 ? 0 : 37);
        p[ch] = v;
        pixels.push_back(p);
      }
    // Three bits of i choose the step of each channel: i = 10 gives 64 for the first, 1 for the
    // second and 0 for the rest. Four channels use all 4096 mixtures once, three channels go
    // through their 512 eight times, and gray needs none since its sweep is complete.
    const int steps[] = {0, 1, 64, 127, 128, 200, 254, 255};
    for (int i = 0; i < (n == 1 ? 0 : 4096); ++i) {
      std::vector<int> p(n);
      for (int ch = 0; ch < n; ++ch) p[ch] = steps[(i >> (3 * ch)) & 7];
      pixels.push_back(p);
    }
    // One single row, 5120 pixels for CMYK, so that sample i * n + ch can be addressed without the
    // stride.
    fz_pixmap* src = c.RoutePixmap(rule.from, static_cast<int>(pixels.size()), 1, 0);
    std::ofstream in(dir + "/rule.txt");
    in << rule.name << "\n";
    for (size_t i = 0; i < pixels.size(); ++i) {
      for (int ch = 0; ch < n; ++ch) {
        src->samples[i * n + ch] = static_cast<uint8_t>(pixels[i][ch]);
        in << pixels[i][ch] << (ch + 1 < n ? " " : "\n");
      }
    }
    // Closing writes out what is still buffered; the script, a separate process, would otherwise
    // read a file cut short.
    in.close();
    fz_pixmap* dst = fz_convert_pixmap(c.ctx, src, rule.to, nullptr, nullptr, fz_default_color_params, 0);
    const std::string script = std::string(getenv("VK_TEST_SOURCE_DIR")) + "/colour_rules.py";
    ASSERT_EQ(pdf_fixtures::RunCommand("/usr/bin/python3 " + script + " " + dir + "/rule.txt > " + dir +
                                       "/rule.out"),
              0);
    std::ifstream ref(dir + "/rule.out");
    std::vector<uint8_t> expected;
    // Reading stops at the first thing that is not a number. Vectors of different length are
    // unequal, so output that ends early fails the comparison too.
    for (int v; ref >> v;) expected.push_back(static_cast<uint8_t>(v));
    EXPECT_EQ(Samples(dst), expected) << rule.name;
    fz_drop_pixmap(c.ctx, dst);
    fz_drop_pixmap(c.ctx, src);
  }
}

namespace pixmap_route_test {

// A pixmap of the route with `spots` spot channels after its colourants.
fz_pixmap* SpotRoutePixmap(RouteContext& c, fz_colorspace* cs, int spots, int alpha) {
  // The channels are colourants, then spots, then alpha: CMYK with two spots and alpha has 4 + 2 +
  // 1 = 7 bytes a pixel. There are three names below, so spots may be at most 3.
  fz_separations* seps = fz_new_separations(c.ctx, 0);
  const char* names[] = {"PANTONE 300 C", "Varnish", "Gold"};
  for (int i = 0; i < spots; ++i) {
    fz_add_separation(c.ctx, seps, names[i], nullptr, 0);
    fz_set_separation_behavior(c.ctx, seps, i, FZ_SEPARATION_SPOT);  // a channel of its own
  }
  v_pdf_set_huge_threshold(c.ctx, 1);
  fz_pixmap* pix = fz_new_pixmap(c.ctx, cs, 6, 5, seps, alpha);
  v_pdf_set_huge_threshold(c.ctx, 0);
  // The pixmap holds its own reference to the separations, so this one can go at once.
  fz_drop_separations(c.ctx, seps);
  return pix;
}

}  // namespace pixmap_route_test

// Clear values with spot channels: a subtractive pixmap takes 255 - value in
// every colourant and spot byte, an additive one the value; alpha is 255.
TEST(PixmapRoute, ClearValuesWithSpotChannels) {
  RouteContext c;
  // With spots the CMYK rule is not the one of ClearValuesOfCmykAndRgb: the value reaches all inks
  // and not K alone. Value 100 gives 255 - 100 = 155 in the four inks and the spot.
  struct Case {
    bool cmyk;
    int spots, alpha, value;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {true, 2, 0, 255, {0, 0, 0, 0, 0, 0}},
      {true, 2, 0, 0, {255, 255, 255, 255, 255, 255}},
      {true, 2, 1, 255, {0, 0, 0, 0, 0, 0, 255}},
      {true, 2, 1, 0, {255, 255, 255, 255, 255, 255, 255}},
      {true, 1, 1, 100, {155, 155, 155, 155, 155, 255}},
      {true, 3, 0, 40, {215, 215, 215, 215, 215, 215, 215}},
      {false, 2, 0, 200, {200, 200, 200, 200, 200}},
      {false, 1, 1, 255, {255, 255, 255, 255, 255}},
      {false, 2, 1, 90, {90, 90, 90, 90, 90, 255}},
  };
  for (const Case& k : cases) {
    fz_pixmap* pix = pixmap_route_test::SpotRoutePixmap(c, k.cmyk ? fz_device_cmyk(c.ctx) : fz_device_rgb(c.ctx),
                                                        k.spots, k.alpha);
    ASSERT_EQ(pix->s, k.spots);
    // Checked before the loop below, which steps through the samples by the length of the expected
    // pixel.
    ASSERT_EQ(pix->n, static_cast<int>(k.pixel.size()));
    EXPECT_NE(v_pdf_huge_block_of(c.ctx, pix->samples), nullptr);
    // The samples start from a known pattern, so a byte that the clear skips shows up wherever the
    // expected byte is not 0x5A, which is 90.
    memset(pix->samples, 0x5A, static_cast<size_t>(pix->stride) * pix->h);
    fz_clear_pixmap_with_value(c.ctx, pix, k.value);
    const std::vector<uint8_t> s = Samples(pix);
    for (size_t i = 0; i < s.size(); i += k.pixel.size())
      ASSERT_TRUE(std::equal(k.pixel.begin(), k.pixel.end(), s.begin() + i))
          << "cmyk " << k.cmyk << " spots " << k.spots << " alpha " << k.alpha << " value " << k.value << " pixel "
          << i / k.pixel.size() << ": " << int(s[i]) << " " << int(s[i + 1]) << " " << int(s[i + k.pixel.size() - 1]);
    // The plain clear: no coverage with alpha, and never spot ink; an
    // additive pixmap without alpha is white.
    fz_clear_pixmap(c.ctx, pix);
    const std::vector<uint8_t> plain = Samples(pix);
    // n counts spots and alpha as well: RGB with two spots and no alpha has n = 5, which leaves 3
    // colourants.
    const int colourants = pix->n - pix->s - pix->alpha;
    for (size_t i = 0; i < plain.size(); ++i) {
      // That same RGB pixmap expects 255, 255, 255, 0, 0 for a pixel. For CMYK the zeros mean no
      // ink, and with alpha they mean transparent.
      const bool white = !k.cmyk && !k.alpha && static_cast<int>(i % pix->n) < colourants;
      ASSERT_EQ(plain[i], white ? 255 : 0) << "cmyk " << k.cmyk << " spots " << k.spots << " alpha " << k.alpha;
    }
    fz_drop_pixmap(c.ctx, pix);
  }
  EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
}

namespace pixmap_route_test {

constexpr int kCmykTableW = 64, kCmykTableH = 80;

// Every value of each ink with the others at 0 and at 37, then an 8-step
// grid of all four inks: 64 x 80 CMYK pixels.
std::vector<uint8_t> CmykTable() {
  // The sweeps give 4 * (256 + 128) = 1536 pixels, since those over 37 take every second value,
  // and the grid adds 4096. The resize at the end keeps the first 5120 of these 5632, so the table
  // fills the 64 x 80 image exactly.
  std::vector<uint8_t> t;
  for (int ch = 0; ch < 4; ++ch)
    for (int base : {0, 37})
      for (int v = 0; v < 256; v += (base ? 2 : 1)) {
        uint8_t p[4] = {static_cast<uint8_t>(base), static_cast<uint8_t>(base), static_cast<uint8_t>(base),
                        static_cast<uint8_t>(base)};
        p[ch] = static_cast<uint8_t>(v);
        t.insert(t.end(), p, p + 4);
      }
  const uint8_t steps[] = {0, 1, 64, 127, 128, 200, 254, 255};
  for (int i = 0; i < 4096; ++i)
    for (int ch = 0; ch < 4; ++ch) t.push_back(steps[(i >> (3 * ch)) & 7]);
  t.resize(static_cast<size_t>(kCmykTableW) * kCmykTableH * 4, 0);
  return t;
}

// A one-page PDF showing the table as a DeviceCMYK image, one image pixel
// per device pixel at 72 dpi.
bool WriteCmykTablePdf(const std::string& path, const std::vector<uint8_t>& table) {
  // PDF draws an image into the unit square; the matrix stretches it to 64 x 80 points, the size
  // of the MediaBox, so that no resampling mixes neighbouring pixels.
  const std::string content = "q " + std::to_string(kCmykTableW) + " 0 0 " + std::to_string(kCmykTableH) +
                              " 0 0 cm /Im0 Do Q\n";
  // AssemblePdf numbers the objects by position, so the order here must fit the references: the
  // image is fifth and is named 5 0 R. Its stream is raw bytes, zeros among them, which is why the
  // string is built from a range and not from a C string.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kCmykTableW) + " " +
          std::to_string(kCmykTableH) + "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(kCmykTableW) + " /Height " +
          std::to_string(kCmykTableH) + " /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Length " +
          std::to_string(table.size()) + " >>\nstream\n" + std::string(table.begin(), table.end()) + "\nendstream",
  };
  const std::string pdf = pdf_fixtures::AssemblePdf(objects);
  std::ofstream out(path, std::ios::binary);
  out << pdf;
  return static_cast<bool>(out);
}

}  // namespace pixmap_route_test

// CMYK to RGB of route pixmaps, with and without ICC, against mutool draw of
// a PDF showing the same CMYK pixels (with -N for the context without ICC).
TEST(PixmapRoute, CmykToRgbMatchesMutool) {
  const std::vector<uint8_t> table = pixmap_route_test::CmykTable();
  const std::string pdf = pdf_fixtures::ScratchDir() + "/cmyk_table.pdf";
  ASSERT_TRUE(pixmap_route_test::WriteCmykTablePdf(pdf, table));
  for (bool icc : {true, false}) {
    RouteContext c(icc);
    ASSERT_NE(c.ctx, nullptr);
    const std::string ref = pdf_fixtures::ScratchDir() + (icc ? "/cmyk_icc.pnm" : "/cmyk_fast.pnm");
    ASSERT_TRUE(pdf_fixtures::MutoolDraw(pdf, 1, icc ? "-r 72 -c rgb" : "-N -r 72 -c rgb", ref));
    pdf_fixtures::NetpbmImage image;
    ASSERT_TRUE(pdf_fixtures::ReadNetpbm(ref, &image));
    // The copy into src and the indexing below count on this size: the table is copied whole into
    // a pixmap made from image.w and image.h.
    ASSERT_EQ(image.w, pixmap_route_test::kCmykTableW);
    ASSERT_EQ(image.h, pixmap_route_test::kCmykTableH);
    fz_pixmap* src = c.RoutePixmap(fz_device_cmyk(c.ctx), image.w, image.h, 0);
    memcpy(src->samples, table.data(), table.size());
    // Lowered once more around the conversion, so that the result's samples sit in a huge block
    // too, as the check after it demands.
    v_pdf_set_huge_threshold(c.ctx, 1);
    fz_pixmap* dst = fz_convert_pixmap(c.ctx, src, fz_device_rgb(c.ctx), nullptr, nullptr, fz_default_color_params, 0);
    v_pdf_set_huge_threshold(c.ctx, 0);
    EXPECT_NE(v_pdf_huge_block_of(c.ctx, dst->samples), nullptr);
    const std::vector<uint8_t> got = Samples(dst);
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i] == image.samples[i]) continue;
      // The first five differing bytes are reported in full and the rest just counted. Byte i
      // belongs to pixel i / 3, whose inks start at i / 3 * 4: byte 7 is channel 1 of pixel 2,
      // with its inks at 8.
      if (differing++ < 5)
        ADD_FAILURE() << (icc ? "icc" : "fast") << " cmyk " << int(table[i / 3 * 4]) << " " << int(table[i / 3 * 4 + 1])
                      << " " << int(table[i / 3 * 4 + 2]) << " " << int(table[i / 3 * 4 + 3]) << " channel " << i % 3
                      << ": " << int(got[i]) << " against " << int(image.samples[i]);
    }
    EXPECT_EQ(differing, 0u) << (icc ? "icc" : "fast");
    // Source rows with a line gap convert to the same colours.
    const int gapStride = image.w * 4 + 3;
    std::vector<uint8_t> gapped(static_cast<size_t>(gapStride) * image.h, 0xC3);
    for (int y = 0; y < image.h; ++y)
      memcpy(&gapped[static_cast<size_t>(y) * gapStride], &table[static_cast<size_t>(y) * image.w * 4], image.w * 4);
    fz_pixmap* gsrc = fz_new_pixmap_with_data(c.ctx, fz_device_cmyk(c.ctx), image.w, image.h, nullptr, 0, gapStride,
                                              gapped.data());
    fz_pixmap* gdst = fz_convert_pixmap(c.ctx, gsrc, fz_device_rgb(c.ctx), nullptr, nullptr, fz_default_color_params, 0);
    EXPECT_EQ(Samples(gdst), got) << (icc ? "icc" : "fast");
    EXPECT_EQ(gapped[gapStride - 1], 0xC3);
    fz_drop_pixmap(c.ctx, gdst);
    fz_drop_pixmap(c.ctx, gsrc);
    // An ICC profile need not map these inks to exact white and black, so the fixed points are
    // asked of the fast rule alone.
    if (!icc) {
      // The fast rule's fixed points: no ink is white, full black is black.
      for (size_t p = 0; p * 4 < table.size(); ++p) {
        const uint8_t* k = &table[p * 4];
        const uint8_t* rgb = &got[p * 3];
        if (k[0] == 0 && k[1] == 0 && k[2] == 0 && k[3] == 0) {
          ASSERT_TRUE(rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255) << p;
        }
        // Full K gives black whatever the other three inks are.
        if (k[3] == 255) {
          ASSERT_TRUE(rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) << p;
        }
      }
    }
    fz_drop_pixmap(c.ctx, dst);
    fz_drop_pixmap(c.ctx, src);
    EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
  }
}

// Spot channels ride along a CMYK to RGB conversion unchanged, and the
// colourants convert as they do without spots.
TEST(PixmapRoute, SpotChannelsSurviveCmykToRgb) {
  for (bool icc : {true, false}) {
    RouteContext c(icc);
    // Six bytes a pixel here, four colourants and two spots, against four in the plain pixmap of
    // the same size. Both get the same CMYK values, so the plain one serves as reference for the
    // colourants.
    fz_pixmap* spotted = pixmap_route_test::SpotRoutePixmap(c, fz_device_cmyk(c.ctx), 2, 0);
    fz_pixmap* plain = c.RoutePixmap(fz_device_cmyk(c.ctx), spotted->w, spotted->h, 0);
    for (int p = 0; p < spotted->w * spotted->h; ++p) {
      for (int k = 0; k < 4; ++k)
        spotted->samples[p * 6 + k] = plain->samples[p * 4 + k] = static_cast<uint8_t>((p * 53 + k * 91) & 0xFF);
      // The two spots carry different ramps. Over these 30 pixels p * 7 and 255 - p never meet, so
      // swapped spot channels would be noticed.
      spotted->samples[p * 6 + 4] = static_cast<uint8_t>(p * 7);
      spotted->samples[p * 6 + 5] = static_cast<uint8_t>(255 - p);
    }
    fz_pixmap* a = fz_convert_pixmap(c.ctx, spotted, fz_device_rgb(c.ctx), nullptr, nullptr, fz_default_color_params, 0);
    fz_pixmap* b = fz_convert_pixmap(c.ctx, plain, fz_device_rgb(c.ctx), nullptr, nullptr, fz_default_color_params, 0);
    // Three colourants and the two spots: the spots move from offsets 4 and 5 in the source to 3
    // and 4 here.
    ASSERT_EQ(a->n, 5) << icc;
    ASSERT_EQ(a->s, 2) << icc;
    for (int p = 0; p < a->w * a->h; ++p) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(a->samples[p * 5 + k], b->samples[p * 3 + k]) << icc << " pixel " << p;
      ASSERT_EQ(a->samples[p * 5 + 3], static_cast<uint8_t>(p * 7)) << icc;
      ASSERT_EQ(a->samples[p * 5 + 4], static_cast<uint8_t>(255 - p)) << icc;
    }
    fz_drop_pixmap(c.ctx, a);
    fz_drop_pixmap(c.ctx, b);
    fz_drop_pixmap(c.ctx, plain);
    fz_drop_pixmap(c.ctx, spotted);
  }
}
