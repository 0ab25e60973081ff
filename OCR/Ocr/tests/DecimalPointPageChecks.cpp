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

class DecimalPointPages : public ::testing::TestWithParam<PointPage> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pointpages-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder_ = pattern;
    ASSERT_EQ(V_OcrEngine_GetDocumentManager(engine_.engine, &manager_), 1);
  }
  void TearDown() override {
    int code = 0;
    RunCommand("rm -rf " + folder_, &code);
  }

  OcrTestEngine engine_;
  VKOCRDOCUMENTMANAGER manager_ = nullptr;
  std::string folder_;
};

}  // namespace

TEST_P(DecimalPointPages, NumbersKeepTheirPoints) {
  const PointPage& p = GetParam();
  const std::string base = folder_ + "/page";
  int code = 0;
  const std::string log = DrawTruthPage(p.options, base, &code);
  ASSERT_EQ(code, 0) << log;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  ASSERT_EQ(V_LoadBitmapA((base + ".png").c_str(), &bitmap, sizeof(bitmap), 0, VK_ORDER_BGR, nullptr, nullptr), 1);
  bitmap.XResolution = bitmap.YResolution = p.dpi;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page, &bitmap, 1, nullptr, nullptr), 1);  // the page takes it
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  const int32_t added = V_OcrDocument_AddPage(document, page);
  if (added != 1) V_OcrPage_Destroy(page);
  ASSERT_EQ(added, 1);
  EXPECT_EQ(V_OcrDocument_SaveA(document, (base + ".txt").c_str(), 5, nullptr, nullptr), 1);
  V_OcrDocument_Destroy(document);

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
