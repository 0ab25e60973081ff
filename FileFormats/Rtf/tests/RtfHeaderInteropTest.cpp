// Headers and footers holding tables and drawing objects, judged against
// LibreOffice's PDF of the same RTF: the words drawn in the header and
// footer bands, and the bands' pixels (blurred SSIM, the borders' and
// text's ink, the filled shapes' pixels). Fixtures:
// make_rtf_header_fixtures.py; judge: compare_rtf_header_bands.py.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "DrawingCanvas.h"
#include "RtfFixtureFiles.h"
#include "RecordingEngine.h"
#include "RtfPageLoads.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace rtf_header_interop_test {
namespace {

using rtf_test::EnvOr;
using rtf_test::FoldedWords;
using rtf_test::HaveSoffice;
using rtf_test::Slurp;

const std::string& HeaderFixtures() {
  static const std::string dir =
      rtf_test::ScriptFixtures("make_rtf_header_fixtures.py", "rtf_header_fixtures", {"lo_convert.py"});
  return dir;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  for (std::string& line : rtf_test::ReadLines(path))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

double BagF1(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1 : 0;
  std::map<std::string, int> left;
  for (const std::string& w : ours) ++left[w];
  int matched = 0;
  for (const std::string& w : theirs)
    if (left[w] > 0) --left[w], ++matched;
  const double p = double(matched) / ours.size(), r = double(matched) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

// The words page 1 draws with their line tops, in points, at `dpi`.
std::vector<std::pair<double, std::string>> DrawnWords(const std::string& rtf, int32_t dpi) {
  DrawingCanvas canvas(dpi * 9, dpi * 12, false);
  RecordingEngine engine{canvas.engine};
  std::vector<std::pair<double, std::string>> out;
  if (rtf_test::LoadOnEngine(rtf, 1, dpi, &engine) != VK_SUCCESS) return out;
  // The page draws at 150 per inch under the engine's scale to `dpi`.
  for (const std::string& call : engine.calls) {
    char text[256] = {};
    double x = 0, y = 0;
    if (std::sscanf(call.c_str(), "text '%255[^']' at %lf,%lf", text, &x, &y) == 3)
      for (const std::string& w : FoldedWords(text)) out.emplace_back(y * 72 / 150, w);
  }
  return out;
}

struct Band {
  std::string name;
  double top = 0, bottom = 0;
};

std::vector<Band> Bands(const std::string& path) {
  std::vector<Band> bands;
  for (const std::string& line : ReadLines(path)) {
    std::istringstream in(line);
    Band b;
    if (in >> b.name >> b.top >> b.bottom) bands.push_back(b);
  }
  return bands;
}

// The words of the header and footer bands are LibreOffice's, at two
// resolutions: those of the tables' cells too.
TEST(RtfHeaderInterop, WordsOfTheBandsAreLibreOffices) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = HeaderFixtures();
  ASSERT_FALSE(dir.empty());
  int bands = 0;
  for (const std::string& name : ReadLines(dir + "/fixtures.list")) {
    const std::string rtf = Slurp(dir + "/" + name + ".rtf");
    for (int32_t dpi : {96, 150}) {
      const std::vector<std::pair<double, std::string>> drawn = DrawnWords(rtf, dpi);
      ASSERT_FALSE(drawn.empty()) << name;
      for (const Band& band : Bands(dir + "/" + name + ".bands")) {
        std::vector<std::string> ours;
        for (const auto& word : drawn)
          if (word.first >= band.top && word.first < band.bottom) ours.push_back(word.second);
        const std::vector<std::string> theirs = FoldedWords(Slurp(dir + "/" + name + "." + band.name));
        const double f1 = BagF1(ours, theirs);
        std::printf("%-12s %s at %3d dpi: words %zu, LibreOffice's %zu, F1 %.3f\n", name.c_str(), band.name.c_str(),
                    dpi, ours.size(), theirs.size(), f1);
        EXPECT_GE(theirs.size(), 5u) << name << " " << band.name;
        EXPECT_EQ(f1, 1.0) << name << " " << band.name << " at " << dpi;
        ++bands;
      }
    }
  }
  EXPECT_EQ(bands, 8);
}

// The header and footer bands look like LibreOffice's at 96 dpi: blurred
// SSIM, LibreOffice's borders and text with our ink beside them, and the
// anchored shapes on the same pixels.
TEST(RtfHeaderInterop, BandsLookLikeLibreOffices) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = HeaderFixtures();
  ASSERT_FALSE(dir.empty());
  char pattern[] = "/tmp/rtf_header_bands_XXXXXX";
  const char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  const std::string out = made;
  for (const std::string& name : ReadLines(dir + "/fixtures.list")) {
    ASSERT_TRUE(rtf_test::RenderPpm(dir + "/" + name + ".rtf", 1, out + "/" + name + ".p1.ppm", 96)) << name;
    for (const char* ext : {".pdf", ".bands"})
      ASSERT_EQ(symlink((dir + "/" + name + ext).c_str(), (out + "/" + name + ext).c_str()), 0);
  }
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " +
                              EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/compare_rtf_header_bands.py " + out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  int count = 0, shapes = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    char stem[256], band[32];
    double ssim = 0, iou = 0, ink = 0;
    if (std::sscanf(line, "%255s %31s %lf %lf %lf", stem, band, &ssim, &iou, &ink) != 5) continue;
    std::printf("%-12s %s  blurred SSIM %.3f, shape IoU %.3f, LibreOffice's ink matched %.3f\n", stem, band, ssim,
                iou, ink);
    ++count;
    EXPECT_GE(ssim, 0.9) << stem << " " << band;
    EXPECT_GE(ink, 0.9) << stem << " " << band;
    // Every header holds a shape; a band without one has none of ours either.
    if (std::string(band) == "header") EXPECT_GE(iou, 0.0) << stem;
    if (iou >= 0) {
      EXPECT_GE(iou, 0.85) << stem << " " << band;
      ++shapes;
    }
  }
  EXPECT_EQ(pclose(pipe), 0);
  if (EnvOr("VK_RTF_HEADER_DETAIL", "").empty()) std::system(("rm -rf " + out).c_str());
  else std::printf("pages kept in %s\n", out.c_str());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(shapes, 3);
}

}  // namespace
}  // namespace rtf_header_interop_test
