// Text in raster fonts read from the stream (make_afp_foca_fixtures.py):
// glyph patterns drawn at their A-space, baseline offset and increments,
// pixel for pixel at the patterns' 240 dpi, and fonts the reader must reject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AfpRasterFonts.h"
#include "AfpTestSupport.h"
#include "VkFixtureCache.h"

namespace {

// Makes the fixtures on first use and returns their folder. The static is set once in a process,
// so later calls cost nothing.
const std::string& FocaDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    // The hash of one script is fed into the hash of the other, so a change to either gives a new
    // key and a new folder, and old fixtures are not used with new scripts.
    const uint64_t key = vk_fixture_cache::HashFile(from + "/make_afp_foca_fixtures.py",
                                                    vk_fixture_cache::HashFile(from + "/make_afp_fixtures.py"));
    const std::string d = vk_fixture_cache::KeyedFolder("afp_foca_fixtures", key);
    vk_fixture_cache::MakeOnceByCommand(d, "made", "/usr/bin/python3 '" + from + "/make_afp_foca_fixtures.py' '" + d +
                                                       "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

// One line of model.txt: the name, whether there is a model image, the number of glyph renderings
// expected, then boxes of four numbers joined by commas.
struct FocaCase {
  std::string name;
  int raster = 0;
  int64_t renderings = 0;
  std::vector<std::vector<int>> boxes;
};

// Lines that do not start with a name and two numbers are skipped. If the model cannot be opened
// the result is empty, which the test's check for at least eight cases turns into a failure.
std::vector<FocaCase> FocaCases() {
  std::vector<FocaCase> out;
  std::ifstream in(FocaDir() + "/model.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    FocaCase c;
    if (!(words >> c.name >> c.raster >> c.renderings)) continue;
    for (std::string box; words >> box;) {
      // Starts as four zeros, so a number missing from a box reads as 0.
      std::vector<int> v(4);
      std::sscanf(box.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
      c.boxes.push_back(v);
    }
    out.push_back(c);
  }
  return out;
}

// One byte a pixel, row after row without padding, so pixel (x, y) is at y * width + x.
struct FocaPage {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// Loads page 1 of a fixture at 8.5 by 11 inches and turns it into grey. At 240 dpi that is 2040 by
// 2640 pixels, at 96 dpi 816 by 1056. The load's status goes to the caller, who must check it
// before using the page.
FocaPage RenderFoca(const std::string& name, int dpi, int* status) {
  FocaPage p;
  p.width = static_cast<int>(8.5 * dpi);
  p.height = 11 * dpi;
  AfpLoadCall call(FocaDir() + "/" + name + ".afp", 1, p.width, p.height, dpi);
  *status = call.Run();
  // Filled with white first, so pixels that the load did not deliver count as empty paper.
  p.grey.resize(static_cast<size_t>(p.width) * p.height, 255);
  for (size_t i = 0; i < p.grey.size() && i * 3 + 2 < call.pixels.size(); ++i)
    p.grey[i] = static_cast<uint8_t>((call.pixels[i * 3] + call.pixels[i * 3 + 1] + call.pixels[i * 3 + 2]) / 3);
  return p;
}

// Reads a binary PGM: a short text header, then one byte a pixel. If the header cannot be read,
// width and height keep the 0 that the callers set, and their size checks fail.
std::vector<uint8_t> ReadPgm(const std::string& path, int* width, int* height) {
  const std::string bytes = vk_fixture_cache::FileBytes(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> *width >> *height >> maxValue;
  // Takes the single whitespace after the largest value. Without it the whole image would be
  // shifted by one pixel.
  in.get();
  std::vector<uint8_t> out(static_cast<size_t>(*width) * *height);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

TEST(AfpRasterFonts, GlyphsLandPixelForPixelAt240Dpi) {
  const std::vector<FocaCase> cases = FocaCases();
  ASSERT_GE(cases.size(), 8u) << FocaDir();
  for (const FocaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on for the whole process, so only the difference across this page means
    // anything.
    const int64_t before = AfpRasterGlyphRenderings();
    int status = 0;
    const FocaPage page = RenderFoca(c.name, 240, &status);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(AfpRasterGlyphRenderings() - before, c.renderings);
    // Cases without a model image end here, after status and number of renderings.
    if (!c.raster) continue;
    int w = 0, h = 0;
    const std::vector<uint8_t> want = ReadPgm(FocaDir() + "/" + c.name + "_240.pgm", &w, &h);
    ASSERT_EQ(w, page.width);
    ASSERT_EQ(h, page.height);
    int64_t differ = 0, ink = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      // Grey values may differ by up to 2 before a pixel counts as different.
      differ += std::abs(want[i] - page.grey[i]) > 2;
      ink += want[i] < 128;
    }
    // A nearly blank model page would match a blank rendering, so the comparison below is only
    // worth something with enough ink.
    ASSERT_GT(ink, 1000);
    // Glyphs turned by the text orientation may be resampled at their edges.
    if (c.name == "foca_rotated") EXPECT_LE(differ, ink / 50);
    else EXPECT_EQ(differ, 0);
  }
}

TEST(AfpRasterFonts, ResampledGlyphsMatchTheModelAt96And300Dpi) {
  const std::string scripts = std::getenv("VK_FIXTURE_SCRIPTS") ? std::getenv("VK_FIXTURE_SCRIPTS") : "scripts/fixtures";
  for (int dpi : {96, 300}) {
    SCOPED_TRACE(dpi);
    int status = 0;
    const FocaPage page = RenderFoca("foca_main", dpi, &status);
    ASSERT_EQ(status, 1);
    const std::string base = FocaDir() + "/foca_main_" + std::to_string(dpi);
    // The first four numbers are the region compared by SSIM. The glyph boxes follow, and the loop
    // further down reads them from the same stream.
    std::ifstream boxes(base + ".txt");
    int rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
    ASSERT_TRUE(static_cast<bool>(boxes >> rx0 >> ry0 >> rx1 >> ry1));
    // The ink lies within a pixel of the model page's, and every glyph box
    // of the model holds ink.
    int ix0 = page.width, iy0 = page.height, ix1 = -1, iy1 = -1;
    // The left and top edges are inclusive, the right and bottom ones exclusive. On a blank page
    // they keep their starting values, which lie far from any real box, so the comparison with the
    // model fails.
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.grey[static_cast<size_t>(y) * page.width + x] < 250) {
          ix0 = std::min(ix0, x), iy0 = std::min(iy0, y), ix1 = std::max(ix1, x + 1), iy1 = std::max(iy1, y + 1);
        }
    int w = 0, h = 0;
    const std::vector<uint8_t> want = ReadPgm(base + ".pgm", &w, &h);
    ASSERT_EQ(w, page.width);
    int bx0 = w, by0 = h, bx1 = -1, by1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (want[static_cast<size_t>(y) * w + x] < 250) {
          bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x + 1), by1 = std::max(by1, y + 1);
        }
    // Ends when the file has no further full set of four numbers.
    for (int x0, y0, x1, y1; boxes >> x0 >> y0 >> x1 >> y1;) {
      int ink = 0;
      // Ink is counted below 200 here, not 250, so the faint edge of a neighbouring glyph does not
      // fill an empty box.
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink += page.grey[static_cast<size_t>(y) * page.width + x] < 200;
      EXPECT_GT(ink, 0) << x0 << "," << y0;
    }
    EXPECT_NEAR(ix0, bx0, 1);
    EXPECT_NEAR(iy0, by0, 1);
    EXPECT_NEAR(ix1, bx1, 1);
    EXPECT_NEAR(iy1, by1, 1);
    // Blurred SSIM of the text region against the model page.
    const std::string rendered = vk_fixture_cache::TempRoot() + "afp_foca_" + std::to_string(getpid()) + "_" +
                                 std::to_string(dpi) + ".pgm";
    {
      // The inner scope closes the file, so all of it is on disk before the script reads it.
      std::ofstream o(rendered, std::ios::binary);
      o << "P5\n" << page.width << " " << page.height << "\n255\n";
      o.write(reinterpret_cast<const char*>(page.grey.data()), static_cast<std::streamsize>(page.grey.size()));
    }
    // The script gets both image paths and the region on its standard input. The first number it
    // prints is the score.
    const std::string request = rendered + ".txt", score = rendered + ".score";
    {
      std::ofstream o(request);
      o << rendered << " " << base << ".pgm " << rx0 << " " << ry0 << " " << rx1 << " " << ry1 << "\n";
    }
    ASSERT_EQ(vk_fixture_cache::RunShell("/usr/bin/python3 '" + scripts + "/afp_image_compare.py' <'" + request +
                                         "' >'" + score + "'"),
              0);
    std::ifstream in(score);
    double ssim = 0;
    ASSERT_TRUE(static_cast<bool>(in >> ssim));
    EXPECT_GE(ssim, 0.9);
    // HasFailure covers the whole test, so after a failure at 96 dpi the files of the 300 dpi
    // round are kept as well.
    if (!::testing::Test::HasFailure()) {  // kept to look at otherwise
      std::remove(rendered.c_str());
      std::remove(request.c_str());
      std::remove(score.c_str());
    }
  }
}

}  // namespace

namespace {

TEST(AfpRasterFonts, RenderGlyphKeepsOrResamplesTheBoxAndCachesPerColour) {
  RasterCharacterSet set{};
  set.xUnitBase = 0;
  set.xUnits = set.yUnits = 2400;
  set.xShapeResolution = 2400;  // 240 dpi patterns
  uint8_t patterns[16];
  // 8 by 16 pixels at one bit each take exactly these 16 bytes.
  for (int i = 0; i < 16; ++i) patterns[i] = static_cast<uint8_t>(i % 2 ? 0xF0 : 0x0F);
  set.patterns = patterns;
  set.patternLength = sizeof patterns;
  PatternMapEntry box{8, 16, 0, 0, nullptr};
  BITMAPHANDLE* glyph = nullptr;
  ASSERT_EQ(RenderGlyph(&set, &box, 240, 0xFF000000u, &glyph), 1);
  EXPECT_EQ(glyph->Width, 8);
  EXPECT_EQ(glyph->Height, 16);
  BITMAPHANDLE* again = nullptr;
  // Read after the first rendering, so the repeated call must leave it unchanged.
  const int64_t before = AfpRasterGlyphRenderings();
  ASSERT_EQ(RenderGlyph(&set, &box, 240, 0xFF000000u, &again), 1);
  EXPECT_EQ(again, glyph);  // one colour: rendered once
  EXPECT_EQ(AfpRasterGlyphRenderings(), before);
  // The box is the same and only the colour differs, so the bitmap kept in the entry must not be
  // handed out again.
  ASSERT_EQ(RenderGlyph(&set, &box, 240, 0xFF0000FFu, &again), 1);
  EXPECT_EQ(AfpRasterGlyphRenderings(), before + 1);  // another colour: again
  PatternMapEntry wide{8, 16, 0, 0, nullptr};
  // A new entry has no cached bitmap. Going from 240 to 300 dpi scales by 1.25, so 8 by 16 becomes
  // 10 by 20.
  ASSERT_EQ(RenderGlyph(&set, &wide, 300, 0xFF000000u, &glyph), 1);
  EXPECT_EQ(glyph->Width, 10);
  EXPECT_EQ(glyph->Height, 20);
  // A box larger than its pattern data is refused before any bitmap.
  PatternMapEntry huge{65536, 65536, 0, 0, nullptr};
  // This box would need 65536 / 8 * 65536 = 536,870,912 bytes of pattern, and the set has 16. Its
  // 2^32 pixels would also wrap to 0 in 32 bits.
  EXPECT_EQ(RenderGlyph(&set, &huge, 240, 0xFF000000u, &glyph), kAfpPageNotFound);
  EXPECT_EQ(huge.glyph, nullptr);
  // The entries keep the bitmaps, so each is freed through its entry: first the bitmap's contents,
  // then the handle that leads to them. The refused box has none.
  for (PatternMapEntry* p : {&box, &wide}) {
    V_FreeBitmap(p->glyph);
    V_LocalFree(p->glyph, VK_SRC);
  }
}

}  // namespace
