// Charts of make_docx_chart_label_fixtures.py (pies, columns, bars, lines)
// beside LibreOffice's pages of the same files: every data label LibreOffice
// shows is drawn near where it stands there, in the number format and with
// the pieces the labels ask for, and the chart area looks alike (blurred
// similarity at 96 dpi).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BlurredSsim.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_chart_labels_test {

const std::string& LabelDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_chart_labels", "make_docx_chart_label_fixtures.py");
  return dir;
}

std::vector<std::string> ExpectedLabels(const std::string& name) {
  std::vector<std::string> labels;
  std::ifstream in(LabelDir() + "/" + name + ".labels");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) labels.push_back(line);
  return labels;
}

const DocxTestWord* WordNamed(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

struct LabelCase {
  const char* name;
  double minSsim;
  double fitted;  // 0, or the most a label may stray from the fitted mapping
};

// The largest distance left between LibreOffice's positions and ours once
// each axis is mapped by its least-squares line, which takes up a plot
// area set a little wider or further in.
double LargestFittedMiss(const std::vector<std::pair<double, double>>& ours,
                         const std::vector<std::pair<double, double>>& theirs) {
  const size_t n = ours.size();
  double a[2] = {1, 1}, b[2] = {0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
      const double x = axis ? ours[i].second : ours[i].first, y = axis ? theirs[i].second : theirs[i].first;
      sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double det = n * sxx - sx * sx;
    if (std::fabs(det) > 1e-9) a[axis] = (n * sxy - sx * sy) / det;
    b[axis] = (sy - a[axis] * sx) / n;
  }
  double worst = 0;
  for (size_t i = 0; i < n; ++i)
    worst = std::max(worst, std::hypot(a[0] * ours[i].first + b[0] - theirs[i].first,
                                       a[1] * ours[i].second + b[1] - theirs[i].second));
  return worst;
}

// The 96 dpi chart box: 1 in from the page's top and left, 6 x 4 in at most.
constexpr int32_t kChartX = 96, kChartY = 96, kChartW = 576, kChartH = 384;

}  // namespace docx_chart_labels_test

using namespace docx_chart_labels_test;

// Each label's words are drawn within 45 px (150 dpi) of LibreOffice's, and
// the chart area is alike. Bars carry their labels outside and inside their
// ends, at their centres and inside their bases; line points above and to
// their right: there, with LibreOffice's plot area fitted onto ours, each
// label stands within 4 px of its place, a fifth of a label's height,
// so that a label on the wrong side of a bar's end or a point fails.
TEST(DocxChartLabels, LabelsStandWhereLibreOfficeSetsThem) {
  // LibreOffice leaves out the plot area's fill behind a pie, which we draw;
  // its plot area about bars and lines stands some 10 px further in.
  const LabelCase cases[] = {{"lo_pie8", 0.78, 0},     {"lo_pie_value", 0.79, 0}, {"pie_labels", 0.86, 0},
                             {"col_labels", 0.6, 4}, {"bar_labels", 0.71, 4},  {"line_labels", 0.68, 4}};
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = LabelDir() + "/" + c.name;
    DocxLoadContext* context = DocxTest_LoadForRenders(stem + ".docx");
    ASSERT_NE(context, nullptr);
    const DocxTestPageRender render = DocxTest_RenderPage(stem + ".docx", context, 1);
    DocxLoadContext::Release(context);
    ASSERT_EQ(render.status, VK_SUCCESS);
    const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
    const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(stem + ".pdf", 1);
    const std::vector<std::string> labels = ExpectedLabels(c.name);
    ASSERT_GE(labels.size(), 5u);
    std::vector<std::pair<double, double>> placedOurs, placedTheirs;
    for (const std::string& label : labels) {
      std::istringstream parts(label);
      for (std::string word; parts >> word;) {
        const DocxTestWord* mine = docx_chart_labels_test::WordNamed(ours, word);
        const DocxTestWord* lo = docx_chart_labels_test::WordNamed(theirs, word);
        ASSERT_NE(lo, nullptr) << word << " not on LibreOffice's page";
        ASSERT_NE(mine, nullptr) << word << " not drawn";
        // Category words are in the legend too: judge the label's own.
        if (label.find(' ') != std::string::npos) continue;
        EXPECT_LT(std::hypot(mine->x - lo->x, mine->y - lo->y), 45) << word;
        placedOurs.push_back({mine->x, mine->y});
        placedTheirs.push_back({lo->x, lo->y});
      }
    }
    if (c.fitted > 0) {
      const double miss = LargestFittedMiss(placedOurs, placedTheirs);
      std::printf("%-14s largest label miss after the plot fit %.1f px\n", c.name, miss);
      EXPECT_LT(miss, c.fitted);
    }
    const DocxTestRgbRender picture = DocxTest_RenderRgbPage(stem + ".docx", 1, 96);
    const DocxTestRgbPage lo = DocxTest_ReadPpm(stem + "-1.ppm");
    ASSERT_GT(picture.page.width, kChartX + kChartW);
    ASSERT_GT(lo.width, kChartX + kChartW);
    const double ssim = Ssim(picture.page, lo, kChartX, kChartY, kChartW, kChartH);
    std::printf("%-14s chart area SSIM %.3f\n", c.name, ssim);
    EXPECT_GE(ssim, c.minSsim);
  }
}

namespace docx_chart_labels_test {

// Axis geometry read from a page's pixels, in a frame where u runs along the
// category axis and v along the value axis (columns and lines: u = x,
// v = y; horizontal bars: u = y, v = x).
struct AxisFrame {
  const DocxTestRgbPage* page;
  bool turned;  // horizontal bars
  int32_t u0, u1, v0, v1;  // the chart box
  const uint8_t* At(int32_t u, int32_t v) const { return turned ? page->At(v, u) : page->At(u, v); }
  bool Grey(int32_t u, int32_t v) const {
    const uint8_t* p = At(u, v);
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    return hi - lo < 24 && hi < 235;
  }
  bool Ink(int32_t u, int32_t v) const {
    const uint8_t* p = At(u, v);
    return p[0] + p[1] + p[2] < 3 * 128;
  }
};

struct AxisGeometry {
  std::vector<double> grid;  // gridlines along v
  int32_t plotStart = 0, plotEnd = 0;  // the plot along u
  std::vector<double> ticks;  // tick marks out of the category axis, along u
  int32_t tickLength = 0;
  std::vector<double> labelCentres;  // value labels along v
  int32_t labelGap = 0;  // from the plot's edge to the nearest label ink
};

// Runs of true indices, as their centres; runs fewer than `join` apart
// count as one (the digits of one label).
std::vector<double> RunCentres(const std::vector<bool>& on, size_t join = 0) {
  std::vector<double> centres;
  for (size_t i = 0; i < on.size();) {
    if (!on[i]) {
      ++i;
      continue;
    }
    size_t j = i, last = i;
    for (; j < on.size() && j <= last + join + 1; ++j)
      if (on[j]) last = j;
    centres.push_back((i + last) / 2.0);
    i = last + 1;
  }
  return centres;
}

// axisLine: index of the gridline the category axis lies on; outward: the
// side (+1 or -1 along v) its ticks stand out to; labelSide: the side
// along u of the plot that carries the value labels.
AxisGeometry MeasureAxes(const AxisFrame& f, int axisLine, int outward, int labelSide) {
  AxisGeometry g;
  std::vector<bool> rows(size_t(f.v1 - f.v0), false);
  for (int32_t v = f.v0; v < f.v1; ++v) {
    int32_t grey = 0;
    for (int32_t u = f.u0; u < f.u1; ++u) grey += f.Grey(u, v);
    rows[size_t(v - f.v0)] = grey > (f.u1 - f.u0) / 3;  // bars hide half the axis
  }
  for (double c : RunCentres(rows)) g.grid.push_back(f.v0 + c);
  if (g.grid.size() < 2 || axisLine >= int(g.grid.size())) return g;
  // The plot spans the longest grey run of a gridline (the value axis'
  // ticks at its start; bars hide parts of some).
  for (double line : g.grid) {
    const int32_t v = int32_t(std::lround(line));
    for (int32_t u = f.u0; u < f.u1;) {
      int32_t end = u;
      while (end < f.u1 && f.Grey(end, v)) ++end;
      if (end - u > g.plotEnd - g.plotStart) g.plotStart = u, g.plotEnd = end - 1;
      u = end + 1;
    }
  }
  // Ticks: narrow grey runs just out of the axis line, past the rows its
  // antialiasing greys (looked for within the first category).
  const double axis = g.grid[size_t(axisLine)];
  const int32_t edge = outward > 0 ? int32_t(std::floor(axis)) + 1 : int32_t(std::ceil(axis)) - 1;
  const int32_t between = g.plotStart + (g.plotEnd - g.plotStart) / 8;
  int32_t clear = edge;
  while (clear != edge + 3 * outward && f.Grey(between, clear)) clear += outward;
  if (clear + outward < f.v0 || clear + outward >= f.v1) return g;
  std::vector<bool> marked(size_t(f.u1 - f.u0), false);
  for (int32_t u = std::max(f.u0, g.plotStart - 2); u <= std::min(f.u1 - 1, g.plotEnd + 2); ++u)
    marked[size_t(u - f.u0)] = f.Grey(u, clear + outward);
  for (double c : RunCentres(marked)) g.ticks.push_back(f.u0 + c);
  if (g.ticks.size() > 1) {
    const int32_t u = int32_t(std::floor(g.ticks[1]));
    for (int32_t v = edge; v >= f.v0 && v < f.v1 && (f.Grey(u, v) || f.Grey(u + 1, v)); v += outward) ++g.tickLength;
  }
  // Value labels: ink within half an inch beside the plot, by v.
  const int32_t reach = (f.u1 - f.u0) / 12;
  const int32_t from = labelSide < 0 ? g.plotStart - reach : g.plotEnd + 2;
  const int32_t to = labelSide < 0 ? g.plotStart - 2 : g.plotEnd + reach;
  std::vector<bool> inked(size_t(f.v1 - f.v0), false);
  g.labelGap = reach;
  for (int32_t v = f.v0; v < f.v1; ++v)
    for (int32_t u = std::max(from, f.u0); u <= std::min(to, f.u1 - 1); ++u)
      if (f.Ink(u, v)) {
        inked[size_t(v - f.v0)] = true;
        g.labelGap = std::min(g.labelGap, labelSide < 0 ? g.plotStart - u : u - g.plotEnd);
      }
  for (double c : RunCentres(inked, size_t(reach / 10))) g.labelCentres.push_back(f.v0 + c);
  return g;
}

struct AxisCase {
  const char* name;
  bool turned;
  int axisLine, outward, labelSide;
  double spanLow, spanHigh;  // our value span over LibreOffice's
  int manual;  // 0 automatic, 1 the plot at c:manualLayout's fractions, 2 ours only
};

// col_inner's and col_outer's c:manualLayout: x, y, w, h of the chart box.
constexpr double kManual[4] = {0.12, 0.08, 0.8, 0.72};

}  // namespace docx_chart_labels_test

// The axes of the column, bar and line charts beside LibreOffice's, at two
// resolutions: the same gridlines evenly spaced, the category axis' tick
// marks (c:majorTickMark out) standing out of it at every category's edge,
// the value labels centred on their gridlines at the gap LibreOffice leaves.
// The automatic plot area is laid out tighter here (margins of 2.2 label
// heights): its value span is 0.86 to 1 of LibreOffice's. A manual layout
// places the plot at its fractions of the chart, as LibreOffice does with
// c:layoutTarget inner; without it (outer) LibreOffice fits the axis labels
// inside those fractions too, which leaves its plot smaller.
TEST(DocxChartLabels, AxesStandWhereLibreOfficeSetsThem) {
  const AxisCase cases[] = {{"col_labels", false, 4, 1, -1, 0.86, 1.01, 0}, {"line_labels", false, 4, 1, -1, 0.86, 1.01, 0},
                            {"bar_labels", true, 0, -1, 1, 0.86, 1.01, 0},  {"col_inner", false, 4, 1, -1, 0.99, 1.01, 1},
                            {"col_outer", false, 4, 1, -1, 1.02, 1.2, 2}};
  for (const AxisCase& c : cases) {
    for (const int32_t dpi : {96, 192}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
      const std::string stem = LabelDir() + "/" + c.name;
      const DocxTestRgbRender render = DocxTest_RenderRgbPage(stem + ".docx", 1, dpi);
      ASSERT_EQ(render.renderStatus, VK_SUCCESS);
      const std::string lo = ::testing::TempDir() + "/chart_axes_" + std::to_string(getpid()) + "_" + c.name + "_" +
                             std::to_string(dpi);
      DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + stem + ".pdf' '" + lo + "'");
      const DocxTestRgbPage reference = DocxTest_ReadPpm(lo + ".ppm");
      std::remove((lo + ".ppm").c_str());
      ASSERT_GE(render.page.width, dpi * 7);
      ASSERT_GE(reference.width, dpi * 7);
      const double k = dpi / 96.0;
      AxisGeometry measured[2];
      for (int side = 0; side < 2; ++side) {
        const DocxTestRgbPage& page = side ? reference : render.page;
        // The chart box, 1 in from the top left corner, 6 x 4 in.
        AxisFrame frame{&page, c.turned, dpi, dpi * 7, dpi, dpi * 5};
        if (c.turned) frame = {&page, true, dpi, dpi * 5, dpi, dpi * 7};
        measured[side] = MeasureAxes(frame, c.axisLine, c.outward, c.labelSide);
      }
      const AxisGeometry &ours = measured[0], &theirs = measured[1];
      ASSERT_GE(theirs.grid.size(), 5u);
      ASSERT_EQ(ours.grid.size(), theirs.grid.size());
      const size_t n = ours.grid.size();
      const double span = ours.grid.back() - ours.grid.front(), theirSpan = theirs.grid.back() - theirs.grid.front();
      std::printf("%s %d dpi: value span %.1f px beside %.1f, plot %d-%d beside %d-%d, tick %d px beside %d, "
                  "label gap %d beside %d\n",
                  c.name, dpi, span, theirSpan, ours.plotStart, ours.plotEnd, theirs.plotStart, theirs.plotEnd,
                  ours.tickLength, theirs.tickLength, ours.labelGap, theirs.labelGap);
      EXPECT_GT(span, c.spanLow * theirSpan);
      EXPECT_LT(span, c.spanHigh * theirSpan);
      for (const AxisGeometry* g : {&ours, &theirs}) {
        if (c.manual == 0 || (c.manual == 2 && g == &theirs)) continue;
        ASSERT_EQ(g->ticks.size(), 5u);
        EXPECT_NEAR(g->ticks[0], dpi + kManual[0] * 6 * dpi, 1.5 * k);
        EXPECT_NEAR(g->ticks[4], dpi + (kManual[0] + kManual[2]) * 6 * dpi, 1.5 * k);
        EXPECT_NEAR(g->grid.front(), dpi + kManual[1] * 4 * dpi, 1.5 * k);
        EXPECT_NEAR(g->grid.back(), dpi + (kManual[1] + kManual[3]) * 4 * dpi, 1.5 * k);
      }
      for (const AxisGeometry* g : {&ours, &theirs}) {
        const double step = (g->grid.back() - g->grid.front()) / double(n - 1);
        for (size_t i = 0; i < n; ++i) EXPECT_NEAR(g->grid[i], g->grid.front() + i * step, 1.0) << i;
        // Five tick marks bound the four categories.
        ASSERT_EQ(g->ticks.size(), 5u) << (g == &ours ? "ours" : "LibreOffice's");
        const double width = g->ticks[4] - g->ticks[0];
        for (size_t i = 1; i < 4; ++i) EXPECT_NEAR(g->ticks[i], g->ticks[0] + width * i / 4, 1.5 * k) << i;
        // The plot's ends, give or take the value axis' own ticks.
        EXPECT_NEAR(g->ticks[0], g->plotStart, 6 * k);
        EXPECT_NEAR(g->ticks[4], g->plotEnd, 6 * k);
        EXPECT_GE(g->tickLength, int32_t(2 * k));
        ASSERT_EQ(g->labelCentres.size(), n);
      }
      for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(ours.labelCentres[i] - ours.grid[i], theirs.labelCentres[i] - theirs.grid[i], 1 + 1.5 * k) << i;
      }
      EXPECT_NEAR(ours.labelGap, theirs.labelGap, 3 * k);
    }
  }
}
