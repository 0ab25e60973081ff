// Script-made background slides rendered through vkdoc and judged against
// LibreOffice's PDF of the same deck, rasterised at the same resolution.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PptxTestSupport.h"
#include "VkScratch.h"

namespace {

// The deck and its LibreOffice pages, made once for the program; empty
// without soffice or pdftoppm.
const std::string& BackgroundDeckDir() {
  static const std::string dir = [] {
    int status = 0;
    PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
    if (status != 0) return std::string();
    const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
    const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
    return PptxTest_MadeFolder("backgrounds", [&](const std::string& out) {
      return python + " '" + scripts + "/make_pptx_backgrounds.py' '" + out + "' && cd '" + out +
             "' && timeout 300 soffice -env:UserInstallation=file://" + out +
             "/lo_profile --headless --convert-to pdf bg_deck.pptx && pdftoppm -r 96 -png bg_deck.pdf lo";
    });
  }();
  return dir;
}

TEST(PptxBackgroundHost, BackgroundsMatchLibreOffice) {
  const std::string dir = BackgroundDeckDir();
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  int status = 0;
  const std::string pages = PptxTest_Shell("pdfinfo '" + dir + "/bg_deck.pdf' | awk '/^Pages/{print $2}'", &status);
  const int count = std::atoi(pages.c_str());
  ASSERT_GT(count, 20) << pages;
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  // The made folder is shared by every program reading it: ours go to this process's own.
  const std::string ours = vk_scratch::ProcessDir() + "/bg_deck-ours_";
  for (int page = 1; page <= count; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/bg_deck.pptx' --dpi 96 --page " + std::to_string(page) +
                                      " -o '" + ours + std::to_string(page) + ".png'",
                                  &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  // LibreOffice numbers its pages with as many digits as the count needs.
  const std::string theirs = count >= 10 ? "lo-{n:02d}.png" : "lo-{n}.png";
  const std::string report =
      PptxTest_Shell(PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" + PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                "/compare_pptx_backgrounds.py' '" + dir + "/bg_deck.json' '" + ours + "{n}.png' '" + dir + "/" +
                theirs + "'",
            &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}

}  // namespace
