// Script-made text boxes rendered through vkdoc at 96 dpi and judged against
// LibreOffice's PDF of the same deck rasterised by pdftoppm at 96 dpi: the
// same lines, each line's edges within a few pixels; vertical text on the
// page turned, turned boxes by the box of their ink.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PptxTestSupport.h"

namespace pptx_text_host_test {

std::string MakeTextDeck() {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) return std::string();
  const std::string out = PptxTest_FixtureDir() + "/text_deck";
  const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
  const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  PptxTest_Shell(python + " '" + scripts + "/make_pptx_text.py' '" + out + "'", &status);
  if (status != 0) return std::string();
  PptxTest_Shell("cd '" + out + "' && timeout 300 soffice -env:UserInstallation=file://" + out +
                     "/lo_profile --headless --convert-to pdf text_deck.pptx && pdftoppm -r 96 -png text_deck.pdf lo",
                 &status);
  return status == 0 ? out : std::string();
}

TEST(PptxTextHost, TextBoxesMatchLibreOffice) {
  static const std::string dir = MakeTextDeck();
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  int status = 0;
  const int count =
      std::atoi(PptxTest_Shell("pdfinfo '" + dir + "/text_deck.pdf' | awk '/^Pages/{print $2}'", &status).c_str());
  ASSERT_EQ(count, 7);
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  for (int page = 1; page <= count; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/text_deck.pptx' --dpi 96 --page " +
                                               std::to_string(page) + " -o '" + dir + "/ours_" +
                                               std::to_string(page) + ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string report = PptxTest_Shell(
      PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" + PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
          "/compare_pptx_text.py' '" + dir + "/text_deck.json' '" + dir + "/ours_{n}.png' '" + dir + "/lo-{n}.png' 96",
      &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}

// Bar, line and pie charts that LibreOffice Impress wrote into PPTX from a
// flat ODP: our chart ink stays inside its frame and its box overlaps
// LibreOffice's. The shared chart drawer lays plots out a little tighter
// than LibreOffice (IoU 0.84 to 0.87 here), so 0.8 is asked. A frame whose
// relationship names no part does not keep the charts after it from drawing.
TEST(PptxTextHost, ChartFramesMatchLibreOffice) {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) GTEST_SKIP() << "no soffice or pdftoppm here";
  const std::string dir = PptxTest_FixtureDir() + "/chart_odp";
  const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
  const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  PptxTest_Shell(python + " '" + scripts + "/make_pptx_charts_odp.py' '" + dir + "'", &status);
  ASSERT_EQ(status, 0);
  const std::string soffice = "timeout 300 soffice -env:UserInstallation=file://" + dir + "/lo_profile --headless ";
  PptxTest_Shell("cd '" + dir + "' && " + soffice + "--convert-to pptx chart_odp.fodp && " + soffice +
                     "--convert-to pdf chart_odp.pptx && pdftoppm -r 96 -png chart_odp.pdf lo",
                 &status);
  ASSERT_EQ(status, 0);
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  for (int page = 1; page <= 3; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/chart_odp.pptx' --dpi 96 --page " +
                                               std::to_string(page) + " -o '" + dir + "/ours_" +
                                               std::to_string(page) + ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string report = PptxTest_Shell(python + " '" + scripts + "/compare_pptx_charts.py' '" + dir +
                                                "/chart_odp.pptx' '" + dir + "/ours_{n}.png' '" + dir +
                                                "/lo-{n}.png' 96 0.8",
                                            &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());

  // A frame naming no part in front of each chart: the chart is still drawn.
  PptxTest_Shell(python + " '" + scripts + "/break_pptx_chart_rel.py' '" + dir + "/chart_odp.pptx' '" + dir +
                     "/chart_broken.pptx'",
                 &status);
  ASSERT_EQ(status, 0);
  for (int page = 1; page <= 3; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/chart_broken.pptx' --dpi 96 --page " +
                                               std::to_string(page) + " -o '" + dir + "/broken_" +
                                               std::to_string(page) + ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string broken = PptxTest_Shell(python + " '" + scripts + "/compare_pptx_charts.py' '" + dir +
                                                "/chart_odp.pptx' '" + dir + "/broken_{n}.png' '" + dir +
                                                "/lo-{n}.png' 96 0.8",
                                            &status);
  EXPECT_EQ(status, 0) << broken;
}

}  // namespace pptx_text_host_test
