// Script-made table slides (the six built-in style ids under several look
// flags, cells with their own fills and lines, merges) rendered through
// vkdoc at 150 dpi and judged against LibreOffice's PDF of the same deck
// rasterised by pdftoppm: fill colours at cell centres and line presence on
// cell edges; for the table of text, row heights (one row grown to its
// text) and each cell's text box from its row's top.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PptxTestSupport.h"
#include "VkScratch.h"

namespace ppx_table_host_tests {
namespace {

// The deck and LibreOffice's pages of it, made once; empty without soffice.
std::string MakeTableDeck() {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) return std::string();
  const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
  const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  return PptxTest_MadeFolder("table_deck", [&](const std::string& out) {
    return python + " '" + scripts + "/make_pptx_tables.py' '" + out + "' && cd '" + out +
           "' && timeout 300 soffice -env:UserInstallation=file://" + out +
           "/lo_profile --headless --convert-to pdf table_deck.pptx && pdftoppm -r 150 -png table_deck.pdf lo";
  });
}

TEST(PptxTableHost, TableFillsAndLinesMatchLibreOffice) {
  static const std::string dir = MakeTableDeck();
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  int status = 0;
  const int count =
      std::atoi(PptxTest_Shell("pdfinfo '" + dir + "/table_deck.pdf' | awk '/^Pages/{print $2}'", &status).c_str());
  ASSERT_EQ(count, 9);
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  // The made folder is shared by every program reading it: ours go to this process's own.
  const std::string ours = vk_scratch::ProcessDir() + "/table_deck-ours_";
  for (int page = 1; page <= count; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/table_deck.pptx' --dpi 150 --page " +
                                               std::to_string(page) + " -o '" + ours + std::to_string(page) +
                                               ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string report =
      PptxTest_Shell(PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" +
                         PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/compare_pptx_tables.py' '" + dir +
                         "/table_deck.json' '" + ours + "{n}.png' '" + dir + "/lo-{n}.png' 150",
                     &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}

}  // namespace
}  // namespace ppx_table_host_tests
