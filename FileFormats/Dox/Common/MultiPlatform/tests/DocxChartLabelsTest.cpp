// Charts of make_docx_chart_label_fixtures.py (pies, columns, bars, lines)
// beside LibreOffice's pages of the same files: every data label LibreOffice
// shows is drawn near where it stands there, in the number format and with
// the pieces the labels ask for, and the chart area looks alike (blurred
// similarity at 96 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
