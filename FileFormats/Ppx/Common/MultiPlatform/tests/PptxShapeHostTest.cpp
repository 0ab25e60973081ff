// Script-made shape slides rendered through vkdoc at 150 dpi and judged
// against LibreOffice's PDF of the same deck rasterised by pdftoppm at 150 dpi.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PptxTestSupport.h"
#include "VkScratch.h"

namespace {

// A deck made by a script (and, for the flat ODP, turned into PPTX by
// LibreOffice Impress) and LibreOffice's 150-dpi pages of it, made once per
// deck; empty without soffice.
std::string MakeDeck(const std::string& script, const std::string& stem, bool fromOdp) {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) return std::string();
  return PptxTest_MadeFolder(stem, [&](const std::string& out) {
    const std::string soffice = "timeout 300 soffice -env:UserInstallation=file://" + out + "/lo_profile --headless ";
    return PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" + PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
           "/" + script + "' '" + out + "' && cd '" + out + "' && " +
           (fromOdp ? soffice + "--convert-to pptx " + stem + ".fodp && " : std::string()) + soffice +
           "--convert-to pdf " + stem + ".pptx && pdftoppm -r 150 -png " + stem + ".pdf lo";
  });
}

// Renders every page with vkdoc at 150 dpi and judges it against LibreOffice's.
void JudgeDeck(const std::string& dir, const std::string& stem, int minimumPages) {
  int status = 0;
  const int count =
      std::atoi(PptxTest_Shell("pdfinfo '" + dir + "/" + stem + ".pdf' | awk '/^Pages/{print $2}'", &status).c_str());
  ASSERT_GE(count, minimumPages);
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  // The made folder is shared by every program reading it: ours go to this process's own.
  const std::string ours = vk_scratch::ProcessDir() + "/" + stem + "-ours_";
  for (int page = 1; page <= count; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/" + stem + ".pptx' --dpi 150 --page " +
                                         std::to_string(page) + " -o '" + ours + std::to_string(page) + ".png'",
                                     &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string theirs = count >= 10 ? "lo-{n:02d}.png" : "lo-{n}.png";
  const std::string report = PptxTest_Shell(PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" +
                                          PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/compare_pptx_shapes.py' '" +
                                          dir + "/" + stem + ".json' '" + ours + "{n}.png' '" + dir + "/" + theirs +
                                          "' 150",
                                      &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}

TEST(PptxShapeHost, ScriptWrittenShapesAndPicturesMatchLibreOffice) {
  static const std::string dir = MakeDeck("make_pptx_shapes.py", "shape_deck", false);
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  JudgeDeck(dir, "shape_deck", 20);
}

TEST(PptxShapeHost, ImpressMadeShapesAndPicturesMatchLibreOffice) {
  static const std::string dir = MakeDeck("make_pptx_shapes_odp.py", "shape_odp", true);
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  JudgeDeck(dir, "shape_odp", 6);
}

}  // namespace
