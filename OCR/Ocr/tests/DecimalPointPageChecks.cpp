// Italic pages whose small full stops and decimal points sit clear of the
// figure before them: read through the page API (zone by zone, the default
// learning chains), every number keeps its point ("$2766.16", not
// "$2766 16" or "$276616") and the full stops are read. The pages are drawn
// by the test-page tool; tests/point_count.py counts the points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace {

struct PointPage {
  const char* name;
  const char* options;
  int32_t dpi;
};

const PointPage kPointPages[] = {
    {"Charis Italic 10 pt, 300 dpi bilevel",
     "--seed 1007 --design '{\"kind\":\"prose\",\"font\":\"charis-italic\",\"size_pt\":10,\"dpi\":300}'", 300},
    {"Charis Italic 11 pt, 200 dpi grey",
     "--seed 1009 --grey --design '{\"kind\":\"prose\",\"font\":\"charis-italic\",\"size_pt\":11,\"dpi\":200}'", 200},
};

using DecimalPointPages = OcrPageImageChecks<PointPage>;

}  // namespace

TEST_P(DecimalPointPages, NumbersKeepTheirPoints) {
  const PointPage& p = GetParam();
  const std::string base = folder_ + "/page";
  int code = 0;
  const std::string log = DrawTruthPage(p.options, base, &code);
  ASSERT_EQ(code, 0) << log;
  ReadAsText(base + ".png", p.dpi, base + ".txt");
  if (HasFatalFailure()) return;

  const std::string out = RunCommand(std::string("/usr/bin/python3 ") + VK_OCR_TESTS_DIR + "/point_count.py " + base +
                                         ".json " + base + ".txt",
                                     &code);
  ASSERT_EQ(code, 0) << out;
  int numbers = -1, lost = -1, stops = -1, read = -1;
  ASSERT_EQ(sscanf(out.c_str(), "%d %d %d %d", &numbers, &lost, &stops, &read), 4) << out;
  printf("%s: %d numbers with a point, %d lost; %d of %d points read\n", p.name, numbers, lost, read, stops);
  ASSERT_GT(numbers, 10);
  EXPECT_EQ(lost, 0);
  EXPECT_GE(10 * read, 9 * stops);
}

INSTANTIATE_TEST_SUITE_P(Pages, DecimalPointPages, ::testing::ValuesIn(kPointPages),
                         [](const ::testing::TestParamInfo<PointPage>& info) {
                           return std::string(info.param.dpi == 300 ? "Dpi300" : "Dpi200");
                         });
