// Our drawing of one-chart DOCX files (make_chart_docx.py) against
// LibreOffice's PDF of the same files, rendered by pdftoppm at 96 dpi and read
// by pdftotext: per-series colour masks inside the plot, pie slice extents,
// the 3D pie's colour order, and the words of titles, legends and labels.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChartDrawTestSupport.h"
#include "ChartTestPpm.h"

namespace {

// Colours are packed as 0xRRGGBB, the form the manifest colours are parsed into. A pixel off the
// page reads as white, so a chart box that runs past the page edge counts as background and At is
// not called outside the image.
struct LoPage : ChartPpmPage {
  uint32_t Rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    const uint8_t* p = At(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// Adds up the three channel differences instead of testing each alone. 0xF01010 against 0xFF0000
// gives 15 + 16 + 16 = 47, near at a tolerance of 60. Bits above 24 are ignored, so an alpha byte
// would not matter.
bool NearColour(uint32_t pixel, uint32_t colour, int tolerance) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF));
  return sum <= tolerance;
}

using CompareMask = std::vector<uint8_t>;

// Writes into a second mask so that pixels just set do not grow again in the same pass. Radius 2
// turns a single pixel into a 5 x 5 block, cut at the mask's edges.
CompareMask Dilate(const CompareMask& mask, int w, int h, int radius) {
  CompareMask out(mask.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!mask[size_t(y) * w + x]) continue;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h) out[size_t(ny) * w + nx] = 1;
        }
    }
  return out;
}

// Both masks must have the same size, since a's length drives the loop over b. 90 shared pixels
// out of 100 set in either give 0.9.
double IoU(const CompareMask& a, const CompareMask& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  // A colour found in neither picture counts as full agreement and avoids 0 / 0.
  return either ? double(both) / double(either) : 1.0;
}

// One manifest row. The plot is x, y, width and height as fractions of the chart, and the colours
// stand in series or slice order.
struct CompareChart {
  std::string name, kind;
  double plot[4];
  std::vector<uint32_t> colours;
};

// Fields are split by tabs: name, kind, four plot numbers, hex colours, the last two lists split
// by commas. A file that cannot be opened gives an empty list, which the caller's count check
// turns into a failure.
std::vector<CompareChart> ReadManifest(const std::string& path) {
  std::vector<CompareChart> charts;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::stringstream fields(line);
    CompareChart chart;
    std::string plot, colours;
    std::getline(fields, chart.name, '\t');
    std::getline(fields, chart.kind, '\t');
    std::getline(fields, plot, '\t');
    std::getline(fields, colours, '\t');
    std::sscanf(plot.c_str(), "%lf,%lf,%lf,%lf", &chart.plot[0], &chart.plot[1], &chart.plot[2], &chart.plot[3]);
    std::stringstream list(colours);
    for (std::string c; std::getline(list, c, ',');) chart.colours.push_back(uint32_t(std::stoul(c, nullptr, 16)));
    charts.push_back(chart);
  }
  return charts;
}

// Words pdftotext finds inside the chart's box (points; the chart sits at
// the page margin, 1 inch in).
std::vector<std::string> LoWords(const std::string& htmlPath) {
  std::ifstream in(htmlPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  std::vector<std::string> words;
  // Static, so the pattern is compiled once and not for each chart.
  static const std::regex kWord("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kWord); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    // The chart is 432 x 288 points, which is 576 x 384 pixels at 96 dpi. The left and top limits
    // start at 70 instead of 72, so a word beginning up to two points outside the box still
    // counts. Only the word's top left corner is tested.
    if (x >= 70 && x <= 72 + 432 && y >= 70 && y <= 72 + 288) words.push_back((*it)[5]);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// Takes the text out of recorded calls of the form text 'Sales 2019' at ... by searching for the
// closing mark from the end, so an apostrophe inside the text does not cut it. Splitting at white
// space makes a wrapped label give the same words as an unwrapped one, and sorting removes the
// drawing order from the comparison.
std::vector<std::string> OurWords(const std::vector<std::string>& calls) {
  std::vector<std::string> words;
  for (const std::string& call : calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    const size_t end = call.rfind("' at");
    if (end == std::string::npos) continue;
    std::stringstream text(call.substr(6, end - 6));
    for (std::string word; text >> word;) words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// Degrees of a circle about (cx, cy) at radius r covered by each colour.
std::vector<double> SliceExtents(const std::vector<uint32_t>& colours, double cx, double cy, double r,
                                 const std::function<uint32_t(int, int)>& pixel) {
  std::vector<double> extents(colours.size(), 0);
  // Each of the 3600 samples stands for a tenth of a degree, so a quarter slice collects 900 hits,
  // or 90 degrees. Samples on borders that match no colour add to no slice, and the sum may stay
  // below 360.
  for (int step = 0; step < 3600; ++step) {
    const double a = step * M_PI / 1800;
    const uint32_t p = pixel(int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a))));
    for (size_t c = 0; c < colours.size(); ++c)
      if (NearColour(p, colours[c], 60)) extents[c] += 0.1;
  }
  return extents;
}

// The colours met going clockwise around the middle of a pie's top face,
// each named once, starting from the first colour.
std::vector<int> ClockwiseOrder(const std::vector<uint32_t>& colours, const std::function<uint32_t(int, int)>& pixel,
                                int width, int height) {
  double sx = 0, sy = 0;
  int n = 0, minX = width, maxX = 0, minY = height, maxY = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (uint32_t c : colours)
        if (NearColour(pixel(x, y), c, 60)) {
          sx += x, sy += y, ++n;
          minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
  std::vector<int> order;
  // Without a matching pixel there is no centre to divide out. The empty order fails the caller's
  // size check.
  if (!n) return order;
  // The ring is an ellipse around the mean position of all slice pixels, flatter than it is wide:
  // a box spanning 200 x 100 gives radii of 60 and 20.
  const double cx = sx / n, cy = sy / n, rx = (maxX - minX) * 0.3, ry = (maxY - minY) * 0.2;
  // Half-degree steps. Since y grows downwards, a growing angle runs clockwise on the picture.
  for (int step = 0; step < 720; ++step) {
    const double a = step * M_PI / 360;
    const uint32_t p = pixel(int(cx + rx * std::cos(a)), int(cy + ry * std::sin(a)));
    for (size_t c = 0; c < colours.size(); ++c)
      if (NearColour(p, colours[c], 60) && std::find(order.begin(), order.end(), int(c)) == order.end())
        order.push_back(int(c));
  }
  // The walk starts at three o'clock in whichever slice lies there, so {2, 3, 0, 1} is turned into
  // {0, 1, 2, 3}. If colour 0 was not met, find gives end() and the order stays as it is.
  std::rotate(order.begin(), std::find(order.begin(), order.end(), 0), order.end());
  return order;
}

// The script fills a fresh directory, one soffice run converts all documents, and then each chart
// is drawn by our code at 576 x 384 and compared by its kind. The words are compared for every
// kind.
TEST(ChartDrawLibreOfficeCompare, ChartsAsLibreOfficeDrawsThem) {
  const char* python = std::getenv("VK_PYTHON");
  const char* script = std::getenv("VK_CHART_DOCX_SCRIPT");
  ASSERT_NE(python, nullptr);
  ASSERT_NE(script, nullptr);
  if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftoppm", X_OK) != 0 ||
      access("/usr/bin/pdftotext", X_OK) != 0)
    GTEST_SKIP() << "LibreOffice or poppler missing";
  char dirTemplate[] = "/tmp/vk_chart_draw_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  ASSERT_EQ(std::system((std::string(python) + " " + script + " " + dir).c_str()), 0);
  // A profile inside the directory keeps the run apart from the user's own LibreOffice settings,
  // and the timeout turns a hanging conversion into a non-zero status.
  ASSERT_EQ(std::system(("cd " + dir + " && timeout 600 soffice -env:UserInstallation=file://" + dir +
                         "/profile --headless --convert-to pdf --outdir " + dir + " *.docx >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::vector<CompareChart> charts = ReadManifest(dir + "/charts.tsv");
  // A short or empty manifest would otherwise let the loop pass with little or nothing compared.
  ASSERT_GE(charts.size(), 14u);
  for (const CompareChart& chart : charts) {
    SCOPED_TRACE(chart.name);
    const std::string base = dir + "/" + chart.name;
    ASSERT_EQ(std::system(("pdftoppm -r 96 -f 1 -l 1 " + base + ".pdf " + base + " && pdftotext -bbox -f 1 -l 1 " +
                           base + ".pdf " + base + ".html")
                              .c_str()),
              0);
    LoPage page;
    ASSERT_TRUE(ChartReadPpm(base + "-1.ppm", &page));
    std::ifstream partFile(base + ".xml");
    std::stringstream part;
    part << partFile.rdbuf();
    ChartTestCanvas canvas(576, 384);
    ASSERT_TRUE(canvas.ok());
    // The recorder passes the drawing on to the canvas, so one run yields both the pixels for the
    // masks and the calls for the words.
    ChartRecorder recorder(canvas.engine());
    ChartDrawContext context = ChartTestContext(&recorder);
    ASSERT_EQ(ChartTestRender(part.str(), &recorder, &context, 576, 384), 1);

    // The chart's border: the first dark pixel on the page's diagonal.
    int ox = 96, oy = 96;
    // The 1 inch margin puts the border near pixel 96. Searching 80 to 109 absorbs a shift of some
    // pixels, and 96 stays if nothing dark is found.
    for (int d = 80; d < 110; ++d)
      if (!NearColour(page.Rgb(d, d), 0xFFFFFF, 60)) {
        ox = oy = d;
        break;
      }
    // Both readers take chart coordinates and give white outside their picture, so the code below
    // can treat them alike.
    auto theirs = [&](int x, int y) { return page.Rgb(ox + x, oy + y); };
    auto ours = [&](int x, int y) { return x < 0 || y < 0 || x >= 576 || y >= 384 ? 0xFFFFFFu : canvas.Rgb(x, y); };
    const int px = int(chart.plot[0] * 576), py = int(chart.plot[1] * 384);
    const int pw = int(chart.plot[2] * 576), ph = int(chart.plot[3] * 384);

    if (chart.kind == "bars" || chart.kind == "lines") {
      for (size_t c = 0; c < chart.colours.size(); ++c) {
        CompareMask a(size_t(pw) * ph), b(size_t(pw) * ph);
        for (int y = 0; y < ph; ++y)
          for (int x = 0; x < pw; ++x) {
            a[size_t(y) * pw + x] = NearColour(ours(px + x, py + y), chart.colours[c], 60);
            b[size_t(y) * pw + x] = NearColour(theirs(px + x, py + y), chart.colours[c], 60);
          }
        // Two correct thin lines lying a pixel apart would hardly overlap, so line masks are grown
        // by 2 first. Filled bars are compared as drawn and held to the higher limit.
        const double iou = chart.kind == "bars" ? IoU(a, b) : IoU(Dilate(a, pw, ph, 2), Dilate(b, pw, ph, 2));
        std::printf("%-18s series %zu IoU %.3f\n", chart.name.c_str(), c, iou);
        EXPECT_GE(iou, chart.kind == "bars" ? 0.9 : 0.8) << "series " << c;
      }
    } else if (chart.kind == "pie") {
      // The sampling circle has 0.3 of the shorter side as its radius. In a 400 x 300 plot that is
      // 90, well inside a pie of radius 150 and away from its rim.
      const double side = std::min(pw, ph);
      const double cx = px + pw / 2.0, cy = py + ph / 2.0, r = side * 0.3;
      const auto a = SliceExtents(chart.colours, cx, cy, r, ours);
      const auto b = SliceExtents(chart.colours, cx, cy, r, theirs);
      for (size_t c = 0; c < a.size(); ++c) {
        std::printf("%-18s slice %zu ours %.1f LibreOffice %.1f degrees\n", chart.name.c_str(), c, a[c], b[c]);
        EXPECT_NEAR(a[c], b[c], 2.0) << "slice " << c;
      }
    } else if (chart.kind == "pie3d") {
      const auto a = ClockwiseOrder(chart.colours, ours, 576, 384);
      const auto b = ClockwiseOrder(chart.colours, theirs, 576, 384);
      // Checked on its own because two equally incomplete orders would still be equal to each
      // other.
      EXPECT_EQ(a.size(), chart.colours.size());
      EXPECT_EQ(a, b);
    }
    const std::vector<std::string> ourWords = OurWords(recorder.calls), loWords = LoWords(base + ".html");
    std::string ourText, loText;
    for (const std::string& w : ourWords) ourText += w + " ";
    for (const std::string& w : loWords) loText += w + " ";
    EXPECT_EQ(ourText, loText);
  }
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
