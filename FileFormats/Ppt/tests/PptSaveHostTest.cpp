// The save road of the file host to the PPT plug-in (V_SaveFileA and
// V_SaveBitmapA with formats 344, 345 and 346) and vkdoc's convert to .ppt,
// judged by LibreOffice, pdftoppm, catppt and python3-olefile.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PptSaveTestSupport.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Pages are saved through the host into one presentation, and helper scripts then report facts
// about it as lists of strings, which the tests compare. The first test mixes three picture kinds
// and two ways of asking for an append, the second runs vkdoc as a child process, and the third
// checks refusals. Order matters: the first save makes the deck and the later ones add to it.
// Scratch names carry the process id, so test processes running side by side do not share files.
std::string Temp(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/s" + std::to_string(getpid()) + "_" + name;
}

bool HaveOffice() { return access("/usr/bin/soffice", X_OK) == 0 && access("/usr/bin/catppt", X_OK) == 0; }

TEST(PptSaveHost, ThreePagesSavedThroughTheHostAsLibreOfficeShowsThem) {
  if (!HaveOffice()) GTEST_SKIP() << "no LibreOffice or catppt here";
  PptSavePage first(1024, 768), second(1024, 768, 24, 1), bits(1024, 768, 1);
  const std::string ppt = Temp("host.ppt"), work = Temp("host_judge");
  std::vector<std::string> args = {ppt, work};
  int n = 0;
  // The PNG of each source page goes behind the deck and the work directory in args, so the script
  // gets the originals in page order to compare with.
  for (BITMAPHANDLE* b : {&first.b, &second.b, &bits.b}) {
    args.push_back(Temp("source" + std::to_string(++n) + ".png"));
    ASSERT_EQ(V_SaveBitmapA(args.back().c_str(), b, VK_FMT_PNG, 0, 0, nullptr), VK_SUCCESS);
  }
  std::remove(ppt.c_str());
  ASSERT_EQ(V_SaveFileA(ppt.c_str(), &first.b, VK_FMT_PPT_JPEG, 24, 75, 0), VK_SUCCESS) << V_FileHostLastError();
  ASSERT_EQ(V_SaveFileA(ppt.c_str(), &second.b, VK_FMT_PPT_PNG, 0, 0, VK_SAVE_APPEND), VK_SUCCESS);
  // This append is asked for by page number alone, where the save before it used the flag and no
  // options.
  FilterSaveOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = 3;
  ASSERT_EQ(V_SaveBitmapA(ppt.c_str(), &bits.b, VK_FMT_PPT, 0, 0, &options), VK_SUCCESS);
  const PptFacts facts = PptSave_RunScript("judge_ppt_save.py", args);
  ASSERT_EQ(PptSave_Values(facts, "pages"), std::vector<std::string>{"3"}) << PptSave_Values(facts, "Traceback").size();
  // Each page the slide's size: 1024 x 768 pixels at 96 per inch.
  for (const std::string& size : PptSave_Values(facts, "size")) {
    int page;
    double w, h;
    // The sizes are in points, 72 to the inch: 1024 * 72 / 96 = 768 and 768 * 72 / 96 = 576.
    ASSERT_EQ(std::sscanf(size.c_str(), "%d %lf %lf", &page, &w, &h), 3);
    EXPECT_NEAR(w, 768, 0.5) << page;
    EXPECT_NEAR(h, 576, 0.5) << page;
  }
  const std::vector<std::string> ssim = PptSave_Values(facts, "ssim");
  ASSERT_EQ(ssim.size(), 3u);
  // The floors follow the order of the saves; the first is lower because JPEG loses detail.
  const double floor[3] = {0.9, 0.97, 0.97};  // JPEG at quality 75, PNG, DIB
  for (int i = 0; i < 3; ++i) {
    int page;
    double value;
    ASSERT_EQ(std::sscanf(ssim[i].c_str(), "%d %lf", &page, &value), 2);
    EXPECT_GE(value, floor[i]) << "page " << page;
  }
  EXPECT_EQ(PptSave_Values(facts, "catppt"), std::vector<std::string>{"0"});
  if (HasFailure()) return;  // kept to be looked at
  std::remove(ppt.c_str());
  // Starts at 2 because args[0] is the deck, removed above, and args[1] the directory that rm
  // takes.
  for (size_t i = 2; i < args.size(); ++i) std::remove(args[i].c_str());
  std::system(("rm -rf '" + work + "'").c_str());
}

TEST(PptSaveHost, VkdocConvertsEveryPageIntoOnePresentation) {
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  PptSavePage page(1024, 768);
  const std::string png = Temp("convert.png"), ppt = Temp("convert.ppt"), again = Temp("again.ppt");
  ASSERT_EQ(V_SaveBitmapA(png.c_str(), &page.b, VK_FMT_PNG, 0, 0, nullptr), VK_SUCCESS);
  ASSERT_EQ(std::system((vkdoc + " convert '" + png + "' -o '" + ppt + "' >/dev/null 2>&1").c_str()), 0);
  PptFacts walk = PptSave_RunScript("walk_ppt_save.py", {ppt});
  EXPECT_EQ(PptSave_Values(walk, "streams"), std::vector<std::string>{"Current User Pictures PowerPoint Document"});
  // A slide has 576 units to the inch and a page 96 pixels, so 6 units per pixel: 1024 * 6 = 6144
  // and 768 * 6 = 4608. The second pair is the same size turned on its side.
  EXPECT_EQ(PptSave_Values(walk, "documentatom"), std::vector<std::string>{"6144 4608 4608 6144"});
  EXPECT_EQ(PptSave_Values(walk, "slide").size(), 1u);
  // Three more pages appended through the host, then the whole deck again.
  for (int p = 2; p <= 4; ++p) {
    FilterSaveOptions options{};
    options.uStructSize = sizeof options;
    options.PageNumber = p;
    ASSERT_EQ(V_SaveBitmapA(ppt.c_str(), &page.b, VK_FMT_PPT_PNG, 0, 0, &options), VK_SUCCESS);
  }
  ASSERT_EQ(std::system((vkdoc + " convert '" + ppt + "' -o '" + again + "' >/dev/null 2>&1").c_str()), 0);
  walk = PptSave_RunScript("walk_ppt_save.py", {again});
  // Each row holds the index k, the persist id k + 3 and the slide id k + 256. Four rows show that
  // vkdoc took the whole deck and not just its first page.
  EXPECT_EQ(PptSave_Values(walk, "slide"),
            (std::vector<std::string>{"0 3 256", "1 4 257", "2 5 258", "3 6 259"}));
  struct stat st;
  ASSERT_EQ(stat(again.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0400, 0u);
  for (const std::string& f : {png, ppt, again}) std::remove(f.c_str());
}

TEST(PptSaveHost, FormatsNobodyWritesAreNotAvailable) {
  PptSavePage page(32, 32);
  const std::string out = Temp("nobody.out");
  EXPECT_EQ(V_SaveFileA(out.c_str(), &page.b, 9999, 0, 0, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(V_SaveFileA(out.c_str(), nullptr, VK_FMT_PPT_PNG, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
  struct stat st;
  // stat has to fail: neither refused call may leave a file behind.
  EXPECT_NE(stat(out.c_str(), &st), 0);
}

}  // namespace
