// Script-made shape slides rendered through vkdoc at 150 dpi and judged
// against LibreOffice's PDF of the same deck rasterised by pdftoppm at 150 dpi.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PptxTestSupport.h"

namespace {

std::string RunShell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int rc = pclose(pipe);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The deck and LibreOffice's pages of it, made once; empty without soffice.
const std::string& ShapeDeckDir() {
  static const std::string dir = [] {
    int status = 0;
    RunShell("command -v soffice && command -v pdftoppm", &status);
    if (status != 0) return std::string();
    const std::string out = PptxTest_FixtureDir() + "/shapes";
    RunShell(EnvOr("VK_PYTHON", "/usr/bin/python3") + " '" + EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                 "/make_pptx_shapes.py' '" + out + "'",
             &status);
    if (status != 0) return std::string();
    RunShell("cd '" + out + "' && timeout 300 soffice -env:UserInstallation=file://" + out +
                 "/lo_profile --headless --convert-to pdf shape_deck.pptx && pdftoppm -r 150 -png shape_deck.pdf lo",
             &status);
    return status == 0 ? out : std::string();
  }();
  return dir;
}

TEST(PptxShapeHost, ShapesAndPicturesMatchLibreOffice) {
  const std::string dir = ShapeDeckDir();
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  int status = 0;
  const int count = std::atoi(RunShell("pdfinfo '" + dir + "/shape_deck.pdf' | awk '/^Pages/{print $2}'", &status).c_str());
  ASSERT_GE(count, 16);
  const std::string vkdoc = EnvOr("VK_BIN_DIR", ".") + "/vkdoc";
  for (int page = 1; page <= count; ++page) {
    const std::string out = RunShell(vkdoc + " render '" + dir + "/shape_deck.pptx' --dpi 150 --page " +
                                         std::to_string(page) + " -o '" + dir + "/ours_" + std::to_string(page) + ".png'",
                                     &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string theirs = count >= 10 ? "lo-{n:02d}.png" : "lo-{n}.png";
  const std::string report = RunShell(EnvOr("VK_PYTHON", "/usr/bin/python3") + " '" +
                                          EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/compare_pptx_shapes.py' '" +
                                          dir + "/shape_deck.json' '" + dir + "/ours_{n}.png' '" + dir + "/" + theirs +
                                          "' 150",
                                      &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}

}  // namespace
