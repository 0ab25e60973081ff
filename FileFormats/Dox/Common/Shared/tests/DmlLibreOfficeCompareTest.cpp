// Our drawing of every preset (and of a set mirrored, rotated and with other
// adjust values) against LibreOffice's rendering of the same shapes in a
// presentation made by scripts/fixtures/make_preset_pptx.py.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DmlPresetDefinitions.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "DrawingCanvas.h"
#include "RenderedPages.h"
#include "VkFixtureCache.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"

namespace {

// Draws each case listed by the fixture script with our engine and measures how far its filled
// pixels agree with the page LibreOffice made of the same slide. The slides, pages and tables are
// made once in a keyed folder, then only read. Row i of cases.tsv belongs to page i + 1, so the
// order of the rows ties the two sides together. A second pass checks text rectangles in points
// against the words found in the same PDF. This resolution serves both pdftoppm and our canvas,
// which is what lets the masks be compared pixel by pixel.
constexpr int kDpi = 96;
constexpr int kPage = 4 * kDpi;  // the slides are 4 inches square

int Shell(const std::string& command) { return std::system(command.c_str()); }

// One row of cases.tsv with its fields in column order; the box is x, y, width and height on the
// slide.
struct Case {
  std::string preset;
  double box[4];  // EMU
  int flipH, flipV;
  float rotation;
  int32_t adjusts[8];
};

// Rows are matched to pages by position, so every row has to parse for later ones to keep their
// page. A file that can't be opened gives an empty list, which the caller's size check catches.
std::vector<Case> ReadCases(const std::string& path) {
  std::vector<Case> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Case c;
    fields >> c.preset >> c.box[0] >> c.box[1] >> c.box[2] >> c.box[3] >> c.flipH >> c.flipV >>
        c.rotation;
    for (int32_t& a : c.adjusts) fields >> a;
    // A stream stays failed after its first bad field, so this one test covers all sixteen.
    if (fields) cases.push_back(c);
  }
  return cases;
}

// Gives one byte per pixel, 1 for ink. No pen is passed, so only the fill counts.
std::vector<uint8_t> DrawOurs(const Case& c) {
  DrawingCanvas canvas(kPage, kPage, true);
  vkdrw::Engine* engine = canvas.engine;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, 0xFF000000, 0, 0, &brush);
  // 914400 EMU make an inch: a box that wide becomes 96 pixels.
  const double s = double(kDpi) / 914400;
  // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(DmlShape_DrawPreset(c.preset.c_str(), engine, brush, nullptr, c.adjusts, c.flipH,
                                c.rotation, c.box[0] * s, c.box[1] * s, c.box[2] * s,
                                c.box[3] * s, c.flipV),
            1);
  DrawObjs_DisposeIfSet(engine, brush);
  // Raw pointers: the test code is unoptimised and this runs per pixel.
  std::vector<uint8_t> mask(size_t(kPage) * kPage);
  const uint8_t* from = canvas.bytes.data();
  uint8_t* to = mask.data();
  // The fill is black on white, so the first of a pixel's three bytes is enough. The rows are read
  // as one run: 384 * 3 = 1152 bytes is a multiple of four, so aligned rows need no padding.
  for (size_t i = 0, n = mask.size(); i < n; ++i) to[i] = from[i * 3] < 128;
  return mask;
}

// A word's box in points, measured from the top left of the page.
struct Word {
  double xMin, yMin, xMax, yMax;
};

// "L" set at the top left of each text rectangle and "R" at its bottom
// right, found by pdftotext, against the rectangles we report.
void CompareTextRectangles(const std::string& dir) {
  std::vector<std::vector<std::pair<std::string, Word>>> pages;
  {
    std::ifstream in(dir + "/words.html");
    std::string line;
    while (std::getline(in, line)) {
      // A page is added even if no word follows, so that an index stays the page number less one.
      if (line.find("<page ") != std::string::npos) pages.emplace_back();
      Word w{};
      char text[16] = {};
      const size_t at = line.find("<word ");
      if (at == std::string::npos || pages.empty()) continue;
      // All five conversions must succeed; %15 leaves room for the terminator in text[16].
      if (std::sscanf(line.c_str() + at,
                      "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%15[^<]", &w.xMin,
                      &w.yMin, &w.xMax, &w.yMax, text) == 5)
        pages.back().emplace_back(text, w);
    }
  }
  std::ifstream in(dir + "/text.tsv");
  std::string preset;
  int page = 0;
  double box[4];
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(1, &engine), 1);
  int compared = 0;
  double worst = 0;
  constexpr double kPointsPerEmu = 72.0 / 914400;
  constexpr double kTolerance = 2.5;  // points: the words' boxes are the font's, not the ink's
  int32_t adjusts[8];
  while (in >> preset >> page >> box[0] >> box[1] >> box[2] >> box[3] >> adjusts[0] >>
         adjusts[1] >> adjusts[2] >> adjusts[3] >> adjusts[4] >> adjusts[5] >> adjusts[6] >>
         adjusts[7]) {
    ASSERT_LE(size_t(page), pages.size());
    const double x = box[0] * kPointsPerEmu, y = box[1] * kPointsPerEmu;
    double rect[4] = {};
    // Neither brush nor pen is given because only the rectangle is wanted. It comes back relative
    // to the box, hence x and y are added below.
    ASSERT_EQ(DmlShape_DrawPresetTextRect(preset.c_str(), engine, nullptr, nullptr, adjusts, 0, 0,
                                          x, y, box[2] * kPointsPerEmu, box[3] * kPointsPerEmu,
                                          0, rect),
              1);
    const Word* l = nullptr;
    const Word* r = nullptr;
    for (const auto& word : pages[size_t(page) - 1]) {
      if (word.first == "L") l = &word.second;
      if (word.first == "R") r = &word.second;
    }
    ASSERT_TRUE(l != nullptr && r != nullptr) << preset;
    // "L" speaks for the left and top edges, "R" for the right and bottom. With x = 72, rect[0] =
    // 10 and xMin = 83.5 the offset is 1.5 points, within tolerance.
    const double offsets[4] = {l->xMin - (x + rect[0]), l->yMin - (y + rect[1]),
                               r->xMax - (x + rect[2]), r->yMax - (y + rect[3])};
    for (double d : offsets) worst = std::max(worst, std::fabs(d));
    EXPECT_TRUE(std::fabs(offsets[0]) <= kTolerance && std::fabs(offsets[1]) <= kTolerance &&
                std::fabs(offsets[2]) <= kTolerance && std::fabs(offsets[3]) <= kTolerance)
        << preset << " adj " << adjusts[0] << " text rectangle " << rect[0] << " " << rect[1] << " " << rect[2] << " "
        << rect[3] << " off by " << offsets[0] << " " << offsets[1] << " " << offsets[2] << " "
        << offsets[3];
    ++compared;
  }
  V_Drw_Destroy(engine);
  // The loop above ends at the first row it can't read, so a cut-off table would otherwise pass
  // unnoticed.
  EXPECT_GT(compared, 300);
  std::printf("compared %d text rectangles, largest offset %.2f pt\n", compared, worst);
}

TEST(DmlLibreOfficeCompare, EveryPresetCoversWhatLibreOfficeCovers) {
  const char* python = std::getenv("VK_PYTHON");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  ASSERT_NE(python, nullptr);
  ASSERT_NE(scripts, nullptr);
  // Missing tools skip the test, whereas the unset variables above fail it.
  if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  // LibreOffice's pages depend on the definitions, the fixture scripts and
  // the tools alone: made once for both trees (the conversion, pdftoppm and
  // pdftotext) and read from there; our pictures of failing cases go to a
  // folder of this run.
  const std::string definitions(kDmlPresetDefinitionsText, kDmlPresetDefinitionsSize);
  // Each hash is fed into the next, so a change in any of the inputs leads to a different key.
  uint64_t key = vk_fixture_cache::HashBytes(definitions);
  key = vk_fixture_cache::HashScripts(scripts, key);
  key = vk_fixture_cache::HashBytes(vk_fixture_cache::FileStamps({"/usr/lib/libreoffice/program/libmergedlo.so",
                                                                  "/usr/bin/pdftoppm", "/usr/bin/pdftotext"}),
                                    key);
  const std::string dir = vk_fixture_cache::KeyedFolder("vk-dml-lo-pages", key);
  ASSERT_TRUE(vk_fixture_cache::MakeOnce(dir, "made", [&](const std::string& to) {
    {
      // The inner block closes the stream, so the file is complete on disk before the script reads
      // it.
      std::ofstream out(to + "/definitions.xml", std::ios::binary);
      out.write(definitions.data(), std::streamsize(definitions.size()));
    }
    // Each command needs the output of the one before: presentation, PDF, then page pictures and
    // words. The first failure stops the chain. LibreOffice gets a profile of its own, so it
    // doesn't depend on the user's or on a running instance.
    return Shell(std::string(python) + " " + scripts + "/make_preset_pptx.py " + to + "/definitions.xml " + to +
                 "/presets.pptx " + to + "/cases.tsv " + to + "/text.tsv") == 0 &&
           Shell("cd " + to + " && timeout 300 soffice -env:UserInstallation=file://" + to +
                 "/profile --headless --convert-to pdf --outdir " + to + " presets.pptx >/dev/null 2>&1") == 0 &&
           Shell("rm -rf " + to + "/profile && pdftoppm -gray -r " + std::to_string(kDpi) + " " + to +
                 "/presets.pdf " + to + "/page") == 0 &&
           Shell("pdftotext -bbox " + to + "/presets.pdf " + to + "/words.html 2>/dev/null") == 0;
  })) << dir;
  // mkdtemp writes the final name into this array, so it can't be a string literal.
  char workTemplate[] = "/tmp/vk_dml_lo_XXXXXX";
  ASSERT_NE(mkdtemp(workTemplate), nullptr);
  const std::string work = workTemplate;
  const std::vector<Case> cases = ReadCases(dir + "/cases.tsv");
  ASSERT_GT(cases.size(), 2 * 187u);

  double worst = 1, sum = 0;
  int compared = 0, empty = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    char name[64];
    // pdftoppm pads page numbers to the width of the last one, three digits for this many cases: i
    // = 0 reads page-001.pgm.
    std::snprintf(name, sizeof name, "/page-%03zu.pgm", i + 1);
    std::vector<uint8_t> theirs;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPgmMask(dir + name, &theirs, &w, &h)) << name;
    // The pixel loop indexes both masks by the size of ours, so the sizes must agree first.
    ASSERT_EQ(w, kPage);
    ASSERT_EQ(h, kPage);
    const std::vector<uint8_t> ours = DrawOurs(c);
    size_t both = 0, either = 0;
    const uint8_t* a = ours.data();
    const uint8_t* b = theirs.data();
    for (size_t k = 0, n = ours.size(); k < n; ++k) {
      both += a[k] && b[k];
      either += a[k] || b[k];
    }
    if (either == 0) {
      ++empty;  // outline-only shapes: nothing filled on either side
      continue;
    }
    const double iou = double(both) / double(either);
    ++compared;
    sum += iou;
    worst = std::min(worst, iou);
    // Must stay in step with the limit below, so that a picture is kept for just the cases that
    // fail: a funnel at 0.96 passes, another shape at 0.96 is written out.
    if (iou < 0.97 && !(c.preset == "funnel" && iou >= 0.95)) {
      // Kept in this run's folder for a look beside LibreOffice's page.
      std::snprintf(name, sizeof name, "/ours-%03zu.pgm", i + 1);
      std::ofstream out(work + name, std::ios::binary);
      out << "P5\n" << kPage << " " << kPage << "\n255\n";
      for (uint8_t v : ours) out.put(char(v ? 0 : 255));
    }
    // LibreOffice 7.4 draws the funnel's rim lopsided (a notch on the right,
    // the left side leaving the rim's edge); ours is symmetric.
    const double least = c.preset == "funnel" ? 0.95 : 0.97;
    EXPECT_GE(iou, least) << c.preset << " flipH " << c.flipH << " flipV " << c.flipV
                         << " rotation " << c.rotation << " adj1 " << c.adjusts[0];
  }
  std::printf("compared %d shapes (%d outline-only), filled-mask IoU worst %.4f mean %.4f\n",
              compared, empty, worst, compared ? sum / compared : 0.0);
  CompareTextRectangles(dir);
  // HasFailure also sees failures from the text rectangles, so the folder survives whenever
  // something went wrong.
  if (!HasFailure()) Shell("rm -rf " + work);
}

}  // namespace
