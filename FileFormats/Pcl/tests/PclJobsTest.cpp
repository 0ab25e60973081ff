// Script-written jobs against the side table the script computed by the PCL
// rules, and Ghostscript's printer output of a LibreOffice PDF.
#include <gtest/gtest.h>

#include <cmath>

#include "PclFixtures.h"
#include "PclTestSupport.h"
#include "vkstatus.h"

using namespace pcl_test;

// Runs fixture jobs through the PCL reader and compares what comes out with known results. The
// first two tests interpret single pages and check texts, positions, page counts and page sizes,
// mostly against the shared side table. The last test takes the host's route instead: it opens a
// memory file, asks for its info and closes the handle itself.
TEST(PclJobs, TextObjectsMatchTheSideTable) {
  ASSERT_FALSE(FixtureDir().empty());
  const SideTable& side = Side();
  ASSERT_GT(side.texts.size(), 40u);
  std::map<std::pair<std::string, int>, std::vector<const SideText*>> byPage;
  // Keeps the table's order within each page, because objects are later paired with table rows by
  // index alone. The pointers refer into the side table, so it must not change while this map is
  // in use.
  for (const SideText& t : side.texts) byPage[{t.job, t.page}].push_back(&t);
  for (const auto& kv : byPage) {
    const std::string& job = kv.first.first;
    const Interpreted got = InterpretPage(Fixture(job + ".pcl"), kv.first.second);
    ASSERT_EQ(got.status, VK_SUCCESS) << job;
    // Has to be fatal: the loop below indexes the expected rows by the number of objects found.
    ASSERT_EQ(got.texts.size(), kv.second.size()) << job << " page " << kv.first.second;
    for (size_t i = 0; i < got.texts.size(); ++i) {
      const SideText& want = *kv.second[i];
      const TextItem& have = got.texts[i];
      SCOPED_TRACE(job + " page " + std::to_string(want.page) + " object " + std::to_string(i));
      EXPECT_EQ(have.text, want.text);
      EXPECT_EQ(have.face, want.face);
      EXPECT_EQ(have.height, want.height);
      EXPECT_NEAR(have.objectHeight, want.height, 1.0);
      EXPECT_NEAR(have.x, want.x, 0.5);
      EXPECT_NEAR(have.y, want.y, 0.5);
      EXPECT_EQ(have.escapement, want.escapement);
    }
  }
}

TEST(PclJobs, PagesAndPageSizes) {
  const SideTable& side = Side();
  ASSERT_GT(side.pages.size(), 15u);
  for (const auto& kv : side.pages) {
    const PageList pages = Pages(Fixture(kv.first + ".pcl"));
    EXPECT_EQ(static_cast<int>(pages.size()), kv.second.count) << kv.first;
  }
  for (const auto& job : side.sizes) {
    // Each entry maps a page number to its width and length, in that order.
    for (const auto& page : job.second) {
      const Interpreted got = InterpretPage(Fixture(job.first + ".pcl"), page.first);
      EXPECT_EQ(got.pageWidth, page.second.first) << job.first << " " << page.first;
      EXPECT_EQ(got.pageLength, page.second.second) << job.first << " " << page.first;
    }
  }
  // A page without marks between two form feeds is blank; the rest start after them.
  const std::string blank = Fixture("blank.pcl");
  // The list counts from 0 but InterpretPage from 1, so b[2] and page 3 are the same page.
  const PageList b = Pages(blank);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].pageOffset, 0);
  EXPECT_EQ(b[1].pageOffset, -1);
  EXPECT_EQ(b[2].pageOffset, 10);
  EXPECT_TRUE(InterpretPage(blank, 2).texts.empty());
  // With no text found, at(0) throws and the test fails, where [0] would be undefined.
  EXPECT_EQ(InterpretPage(blank, 3).texts.at(0).text, "C");
  // The overflowing job continues on page 2 with line 60 at the top.
  const Interpreted over = InterpretPage(Fixture("overflow.pcl"), 2);
  ASSERT_FALSE(over.texts.empty());
  EXPECT_EQ(over.texts[0].text, "Line 60");
  EXPECT_NEAR(over.texts[0].y, 187.5, 0.5);
}

TEST(PclJobs, GhostscriptPrinterOutput) {
  // The skip leaves the whole test, including the PCL XL part after the loop.
  if (!HaveFixture("gs_ljet4.pcl")) GTEST_SKIP() << "Ghostscript or LibreOffice missing";
  for (const char* device : {"gs_ljet4.pcl", "gs_ljet4pjl.pcl", "gs_laserjet.pcl"}) {
    SCOPED_TRACE(device);
    MemoryFile f(Fixture(device));
    const VKRHANDLE h = f.Open();
    HostCall call;
    ASSERT_EQ(call.Info(h, 1), VK_SUCCESS);
    // pdfinfo of the source says 12 pages.
    EXPECT_EQ(call.info.TotalPages, 12);
    EXPECT_EQ(call.info.Format, VK_FMT_PCL);
    // Converting to std::string compares the characters; two char pointers would compare
    // addresses.
    if (std::string(device) != "gs_laserjet.pcl") {
      EXPECT_EQ(call.info.Width, 1240);
      EXPECT_EQ(call.info.Height, 1753);
    }
    V_RedirectedClose(h);
  }
  MemoryFile xl(Fixture("gs_pxlmono.pcl"));
  const VKRHANDLE h = xl.Open();
  PclInterpreterState s;
  EXPECT_EQ(ProbePclStream(&s, h), 1);
  int32_t isXl = 0;
  // The probe accepts PCL XL too, so only this flag identifies it. It starts at 0, so a 1 must
  // come from the call.
  EXPECT_EQ(DetectPclXlStream(h, &isXl), 1);
  EXPECT_EQ(isXl, 1);
  HostCall call;
  // PCL XL streams are read: the same job's pages and size.
  EXPECT_EQ(call.Info(h, 1), VK_SUCCESS);
  EXPECT_EQ(call.info.Format, 349);
  EXPECT_GE(call.info.TotalPages, 1);
  EXPECT_EQ(call.info.Width, 1240);
  EXPECT_EQ(call.info.Height, 1753);
  V_RedirectedClose(h);
}
