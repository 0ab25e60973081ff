// The hand-over through the real file host: a plug-in whose document is a
// converted PDF has the host describe it and render its pages, and the
// pages equal the host's own rendering of that PDF.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HtmlFixtures.h"
#include "VkHostPages.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

constexpr int32_t kRoadKind = 9188;

void RegisterRoadPlugin() {
  static bool done = [] {
    FilterRegistration reg{};
    reg.uStructSize = sizeof reg;
    reg.LibraryName = "libvktesthtmlhost.so";
    reg.Format = VK_FMT_HTML;
    reg.Kind = kRoadKind;
    reg.Concurrency = VK_CONCURRENT_PER_FILE;
    reg.Extensions = "hpdf";
    return V_RegisterFilter(&reg) == 1;
  }();
  ASSERT_TRUE(done);
}

using vk_host_pages::Document;
using vk_host_pages::LoadPage;
using vk_host_pages::Pixels;

TEST(HtmlHostRoad, ConvertedPdfIsDescribedAndRenderedByTheHost) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  RegisterRoadPlugin();
  const std::string pdf = dir + "/two_pages.pdf";
  const std::string road = dir + "/converted.hpdf";
  htmlfixtures::WriteFile(road, pdf + "\n");

  Document viaRoad, direct;
  ASSERT_EQ(V_FileHostOpenA(road.c_str(), nullptr, nullptr, &viaRoad.handle), 1) << V_FileHostLastError();
  ASSERT_EQ(V_FileHostOpenA(pdf.c_str(), nullptr, nullptr, &direct.handle), 1) << V_FileHostLastError();
  FilterFileInfo info, pdfInfo;
  V_InitFileInfo(&info);
  V_InitFileInfo(&pdfInfo);
  ASSERT_EQ(V_FileHostGetInfo(viaRoad.handle, &info, sizeof info), 1) << V_FileHostLastError();
  ASSERT_EQ(V_FileHostGetInfo(direct.handle, &pdfInfo, sizeof pdfInfo), 1) << V_FileHostLastError();
  EXPECT_EQ(info.Format, VK_FMT_HTML);
  EXPECT_EQ(info.TotalPages, 2);
  EXPECT_EQ(info.TotalPages, pdfInfo.TotalPages);
  EXPECT_EQ(info.Width, pdfInfo.Width);
  EXPECT_EQ(info.Height, pdfInfo.Height);

  for (int32_t page : {2, 1, 2}) {
    SCOPED_TRACE(page);
    BITMAPHANDLE ours, theirs;
    ASSERT_TRUE(LoadPage(viaRoad.handle, page, &ours)) << V_FileHostLastError();
    ASSERT_TRUE(LoadPage(direct.handle, page, &theirs)) << V_FileHostLastError();
    EXPECT_EQ(ours.Width, theirs.Width);
    EXPECT_EQ(ours.Height, theirs.Height);
    EXPECT_GT(ours.Width, 0);
    const std::string a = Pixels(ours), b = Pixels(theirs);
    EXPECT_TRUE(a == b) << "the rows equal the host's own rendering";
    EXPECT_NE(a.find('\0'), std::string::npos) << "ink on the page";
    V_FreeBitmap(&ours);
    V_FreeBitmap(&theirs);
  }
}

// An e-book's chapter described through the host: the engine's answer
// (here the road plug-in's) lands at index 1 of the book's slot, and the
// second request reuses it (the plug-in checks both and fails otherwise).
TEST(HtmlHostRoad, ChapterInfoKeepsTheSubFiltersBlockAtIndexOne) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  RegisterRoadPlugin();
  const std::string road = dir + "/chapter.hpdf";
  htmlfixtures::WriteFile(road, dir + "/two_pages.pdf\n");
  const std::string book = dir + "/book.hpdf";
  htmlfixtures::WriteFile(book, "chapter:" + road + "\n");
  Document document;
  ASSERT_EQ(V_FileHostOpenA(book.c_str(), nullptr, nullptr, &document.handle), 1) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document.handle, &info, sizeof info), 1) << V_FileHostLastError();
  EXPECT_EQ(info.TotalPages, 2);
  EXPECT_GT(info.Width, 0);
  EXPECT_GT(info.Height, 0);
}

// An HTML file through the host's own registry (libvfhtm, format 369):
// without the engine library the host reports it missing, never a page.
TEST(HtmlHostRoad, HtmlWithoutEngineIsReportedMissing) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  Document document;
  int st = V_FileHostOpenA((dir + "/sniff/page.html").c_str(), nullptr, nullptr, &document.handle);
  if (st == 1) {
    FilterFileInfo info;
    V_InitFileInfo(&info);
    st = V_FileHostGetInfo(document.handle, &info, sizeof info);
  }
  EXPECT_EQ(st, VK_ERR_NO_HTML_ENGINE) << V_FileHostLastError();
}

}  // namespace
