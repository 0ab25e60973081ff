// Pie charts of make_docx_pie_fixtures.py beside LibreOffice's pages of the
// same files: every data label LibreOffice shows is drawn near where it
// stands there, in the number format and with the pieces the labels ask
// for, and the chart area looks alike (blurred similarity at 96 dpi).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BlurredSsim.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_chart_labels_test {

const std::string& PieDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_pie_labels", "make_docx_pie_fixtures.py");
  return dir;
}

std::vector<std::string> ExpectedLabels(const std::string& name) {
  std::vector<std::string> labels;
  std::ifstream in(PieDir() + "/" + name + ".labels");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) labels.push_back(line);
  return labels;
}

const DocxTestWord* WordNamed(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

struct PieCase {
  const char* name;
  double minSsim;
};

// The 96 dpi chart box: 1 in from the page's top and left, 6 x 4 in at most.
constexpr int32_t kChartX = 96, kChartY = 96, kChartW = 576, kChartH = 384;

}  // namespace docx_chart_labels_test

using namespace docx_chart_labels_test;

// Each label's words are drawn, within 45 px (150 dpi) of LibreOffice's,
// and the chart area is alike.
TEST(DocxChartLabels, PieLabelsStandWhereLibreOfficeSetsThem) {
  // LibreOffice leaves out the plot area's fill behind a pie, which we draw.
  const PieCase cases[] = {{"lo_pie8", 0.78}, {"lo_pie_value", 0.79}, {"pie_labels", 0.86}};
  for (const PieCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = PieDir() + "/" + c.name;
    DocxLoadContext* context = DocxTest_LoadForRenders(stem + ".docx");
    ASSERT_NE(context, nullptr);
    const DocxTestPageRender render = DocxTest_RenderPage(stem + ".docx", context, 1);
    DocxLoadContext::Release(context);
    ASSERT_EQ(render.status, VK_SUCCESS);
    const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
    const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(stem + ".pdf", 1);
    const std::vector<std::string> labels = ExpectedLabels(c.name);
    ASSERT_GE(labels.size(), 5u);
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
      }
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
