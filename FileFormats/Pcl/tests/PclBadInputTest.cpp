// Hostile jobs: a clear status, no crash, bounded work.
#include <gtest/gtest.h>

#include <cmath>

#include "PclTestSupport.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace {

const std::string kStart = kE + "E" + kE + "&l2A";

}  // namespace

TEST(PclBadInput, ZeroLinesPerInchKeepsTheMotionIndex) {
  // ESC & l 0 D would make VMI infinite: it keeps its value.
  const Interpreted got = InterpretPage(kStart + kE + "&l0DA\r\nB");
  ASSERT_EQ(got.status, VK_SUCCESS);
  ASSERT_EQ(got.texts.size(), 2u);
  EXPECT_NEAR(got.texts[1].y - got.texts[0].y, 50, 0.01);
  const Interpreted four = InterpretPage(kStart + kE + "&l4DA\r\nB");
  ASSERT_EQ(four.texts.size(), 2u);
  EXPECT_NEAR(four.texts[1].y - four.texts[0].y, 75, 0.01);
}

TEST(PclBadInput, HostileJobsGiveAClearStatus) {
  struct Case {
    std::string name, bytes;
    int status;
  };
  std::string groups = kStart + kE + "&l";
  for (int i = 0; i < 5255; ++i) groups += "1a";
  groups += "1A";
  const std::vector<Case> cases = {
      {"5256 groups", groups + "after", 0},
      {"300 digits", kStart + kE + "&a" + std::string(300, '7') + "Htext", 0},
      {"1e30", kStart + kE + "*p1" + std::string(30, '0') + "X" + kE + "&a1" + std::string(30, '0') + "Rtext",
       VK_SUCCESS},
      {"raster count", kStart + kE + "*b4000000000Wabc", VK_SUCCESS},
      {"character count", kStart + kE + "(s999999999Wabc", VK_SUCCESS},
      {"header count", kStart + kE + ")s999999999Wabc", VK_SUCCESS},
      {"pattern count", kStart + kE + "*c999999999Wabc", VK_SUCCESS},
      {"ends in a sequence", kStart + "text" + kE + "&l12", VK_SUCCESS},
      {"nul bytes", kStart + std::string("a\0x\0\0y", 6) + kE + std::string(40, '\0'), VK_SUCCESS},
      {"postscript", kE + "%-12345X@PJL ENTER LANGUAGE = POSTSCRIPT\r\n%!PS\n", VK_ERR_FORMAT},
      {"orientation", kStart + kE + "&l7O", VK_ERR_FORMAT},
      {"perforation", kStart + kE + "&l2L", VK_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    const Interpreted got = InterpretPage(c.bytes);
    EXPECT_EQ(got.status, c.status) << c.name;
    for (const TextItem& t : got.texts) {
      EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y)) << c.name;
      // Command data never becomes text.
      EXPECT_EQ(t.text.find("abc"), std::string::npos) << c.name;
    }
  }
}

TEST(PclBadInput, ManyFormFeedsStayBounded) {
  const std::string job = kStart + "x" + std::string(100000, '\x0c');
  const PageList pages = Pages(job);
  EXPECT_GE(pages.size(), 1u);
  EXPECT_LE(pages.size(), 100001u);
  EXPECT_EQ(pages[0].pageOffset, 0);
  MemoryFile f(job);
  const VKRHANDLE h = f.Open();
  HostCall call;
  EXPECT_EQ(call.Info(h, 50000), VK_SUCCESS);
  V_RedirectedClose(h);
}

TEST(PclBadInput, MacroDefinitionsAndCommandDataAreNotText) {
  const Interpreted got = InterpretPage(kStart + "A" + kE + "&f1Y" + kE + "&f0XX\x0cY\x0c" + kE + "&f1XB" + kE +
                                        "(s3W\x01\x02Z" + kE + "&b2Wqq" + "C");
  ASSERT_EQ(got.status, VK_SUCCESS);
  std::string all;
  for (const TextItem& t : got.texts) all += t.text;
  EXPECT_EQ(all, "ABC");
}

TEST(PclPageScan, QuickScanFindsPlotPagesOnly) {
  // Two plot pages ending with PG; come from the quick scan.
  const std::string plot = "IN;SP1;PU0,0;PD100,100;PG;SP1;PD200,200;PG;";
  MemoryFile f(plot);
  const VKRHANDLE h = f.Open();
  PageList quick;
  QuickScanPlotPages(h, PclLoadOptions{}, &quick);
  ASSERT_EQ(quick.size(), 2u);
  EXPECT_EQ(quick[1].pageOffset, 26);
  V_RedirectedClose(h);
  // ESC E boundaries are no page advance: the quick scan is empty, the full scan is right.
  const std::string job = kE + "E" + kE + "&l2AOne" + kE + "ETwo" + kE + "EThree";
  MemoryFile g(job);
  const VKRHANDLE k = g.Open();
  PageList none;
  QuickScanPlotPages(k, PclLoadOptions{}, &none);
  EXPECT_TRUE(none.empty());
  PageList full;
  ASSERT_EQ(BuildPageList(k, PclLoadOptions{}, &full, 0), VK_SUCCESS);
  EXPECT_EQ(full.size(), 3u);
  V_RedirectedClose(k);
  EXPECT_EQ(InterpretPage(job, 2).texts.at(0).text, "Two");
}

TEST(PclPageScan, FitToContentTakesTheStandardSizeAroundTheText) {
  PclLoadOptions fit{};
  fit.PaperSize = -1;
  // Text near the top left fits the smallest standard size: 1162 x 2250.
  const Interpreted small = InterpretPage(kE + "E" + kE + "*p10x10YHi", 1, fit);
  ASSERT_EQ(small.status, VK_SUCCESS);
  EXPECT_EQ(small.pageWidth, 1162);
  EXPECT_EQ(small.pageLength, 2250);
  // Text 2300 dots across on one line: the first size that holds it turned, 2850 x 1237.
  const Interpreted wide = InterpretPage(kE + "E" + kE + "*p2300x10YHi", 1, fit);
  EXPECT_EQ(wide.pageWidth, 2850);
  EXPECT_EQ(wide.pageLength, 1237);
  // The maximum of the options bounds it.
  fit.MaxWidth = 5;
  const Interpreted bounded = InterpretPage(kE + "E" + kE + "*p2300x10YHi", 1, fit);
  EXPECT_EQ(bounded.pageWidth, 1500);
}
