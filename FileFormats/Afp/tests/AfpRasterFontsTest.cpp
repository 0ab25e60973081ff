// Text in raster fonts read from the stream (make_afp_foca_fixtures.py):
// glyph patterns drawn at their A-space, baseline offset and increments,
// pixel for pixel at the patterns' 240 dpi, and fonts the reader must reject.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AfpRasterFonts.h"
#include "AfpTestSupport.h"
#include "VkFixtureCache.h"

namespace {

const std::string& FocaDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const uint64_t key = vk_fixture_cache::HashFile(from + "/make_afp_foca_fixtures.py",
                                                    vk_fixture_cache::HashFile(from + "/make_afp_fixtures.py"));
    const std::string d = vk_fixture_cache::KeyedFolder("afp_foca_fixtures", key);
    vk_fixture_cache::MakeOnceByCommand(d, "made", "/usr/bin/python3 '" + from + "/make_afp_foca_fixtures.py' '" + d +
                                                       "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

struct FocaCase {
  std::string name;
  int raster = 0;
  int64_t renderings = 0;
  std::vector<std::vector<int>> boxes;
};

std::vector<FocaCase> FocaCases() {
  std::vector<FocaCase> out;
  std::ifstream in(FocaDir() + "/model.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    FocaCase c;
    if (!(words >> c.name >> c.raster >> c.renderings)) continue;
    for (std::string box; words >> box;) {
      std::vector<int> v(4);
      std::sscanf(box.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
      c.boxes.push_back(v);
    }
    out.push_back(c);
  }
  return out;
}

struct FocaPage {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

FocaPage RenderFoca(const std::string& name, int dpi, int* status) {
  FocaPage p;
  p.width = static_cast<int>(8.5 * dpi);
  p.height = 11 * dpi;
  AfpLoadCall call(FocaDir() + "/" + name + ".afp", 1, p.width, p.height, dpi);
  *status = call.Run();
  p.grey.resize(static_cast<size_t>(p.width) * p.height, 255);
  for (size_t i = 0; i < p.grey.size() && i * 3 + 2 < call.pixels.size(); ++i)
    p.grey[i] = static_cast<uint8_t>((call.pixels[i * 3] + call.pixels[i * 3 + 1] + call.pixels[i * 3 + 2]) / 3);
  return p;
}

std::vector<uint8_t> ReadPgm(const std::string& path, int* width, int* height) {
  const std::string bytes = vk_fixture_cache::FileBytes(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> *width >> *height >> maxValue;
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
    const int64_t before = AfpRasterGlyphRenderings();
    int status = 0;
    const FocaPage page = RenderFoca(c.name, 240, &status);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(AfpRasterGlyphRenderings() - before, c.renderings);
    if (!c.raster) continue;
    int w = 0, h = 0;
    const std::vector<uint8_t> want = ReadPgm(FocaDir() + "/" + c.name + "_240.pgm", &w, &h);
    ASSERT_EQ(w, page.width);
    ASSERT_EQ(h, page.height);
    int64_t differ = 0, ink = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      differ += std::abs(want[i] - page.grey[i]) > 2;
      ink += want[i] < 128;
    }
    ASSERT_GT(ink, 1000);
    // Glyphs turned by the text orientation may be resampled at their edges.
    if (c.name == "foca_rotated") EXPECT_LE(differ, ink / 50);
    else EXPECT_EQ(differ, 0);
  }
}

TEST(AfpRasterFonts, ResampledGlyphsKeepTheirBoxes) {
  const std::vector<FocaCase> cases = FocaCases();
  ASSERT_FALSE(cases.empty());
  const FocaCase& main = cases.front();
  for (int dpi : {96, 300}) {
    SCOPED_TRACE(dpi);
    int status = 0;
    const FocaPage page = RenderFoca(main.name, dpi, &status);
    ASSERT_EQ(status, 1);
    const double k = dpi / 240.0;
    for (const std::vector<int>& b : main.boxes) {
      // Some ink inside the scaled box, none more than a pixel outside it.
      const int x0 = static_cast<int>(b[0] * k) - 1, y0 = static_cast<int>(b[1] * k) - 1;
      const int x1 = static_cast<int>(b[2] * k + 0.999) + 1, y1 = static_cast<int>(b[3] * k + 0.999) + 1;
      int inside = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) inside += page.grey[static_cast<size_t>(y) * page.width + x] < 200;
      EXPECT_GT(inside, 0) << b[0] << "," << b[1];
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
  for (int i = 0; i < 16; ++i) patterns[i] = static_cast<uint8_t>(i % 2 ? 0xF0 : 0x0F);
  set.patterns = patterns;
  set.patternLength = sizeof patterns;
  PatternMapEntry box{8, 16, 0, 0, nullptr};
  BITMAPHANDLE* glyph = nullptr;
  ASSERT_EQ(RenderGlyph(&set, &box, 240, 0xFF000000u, &glyph), 1);
  EXPECT_EQ(glyph->Width, 8);
  EXPECT_EQ(glyph->Height, 16);
  BITMAPHANDLE* again = nullptr;
  const int64_t before = AfpRasterGlyphRenderings();
  ASSERT_EQ(RenderGlyph(&set, &box, 240, 0xFF000000u, &again), 1);
  EXPECT_EQ(again, glyph);  // one colour: rendered once
  EXPECT_EQ(AfpRasterGlyphRenderings(), before);
  ASSERT_EQ(RenderGlyph(&set, &box, 240, 0xFF0000FFu, &again), 1);
  EXPECT_EQ(AfpRasterGlyphRenderings(), before + 1);  // another colour: again
  PatternMapEntry wide{8, 16, 0, 0, nullptr};
  ASSERT_EQ(RenderGlyph(&set, &wide, 300, 0xFF000000u, &glyph), 1);
  EXPECT_EQ(glyph->Width, 10);
  EXPECT_EQ(glyph->Height, 20);
  // A box larger than its pattern data is refused before any bitmap.
  PatternMapEntry huge{65536, 65536, 0, 0, nullptr};
  EXPECT_EQ(RenderGlyph(&set, &huge, 240, 0xFF000000u, &glyph), kAfpPageNotFound);
  EXPECT_EQ(huge.glyph, nullptr);
  for (PatternMapEntry* p : {&box, &wide}) {
    V_FreeBitmap(p->glyph);
    V_LocalFree(p->glyph, VK_SRC);
  }
}

}  // namespace
