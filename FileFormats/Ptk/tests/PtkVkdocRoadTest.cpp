// PTK streams through the file host as users reach them: vkdoc names the
// format, counts the pages, and draws the page asked as PIL draws it from
// the fixture script's model (overlay images decoded by the host).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PtkTestSupport.h"

namespace {

std::string Shell(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool Exists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

const char kPython[] = "/usr/bin/python3";
const std::string kScript = std::string(VK_SOURCE_DIR) + "/scripts/fixtures/make_ptk_fixtures.py";

// The script's stream, overlays and model, written once per test binary.
struct PilFixtures {
  std::string dir;
  int code = -1;
  std::string output;
};
const PilFixtures& Fixtures() {
  static const PilFixtures made = [] {
    PilFixtures f;
    f.dir = ptktest::TempDir() + "/pil";
    f.output = Shell(std::string(kPython) + " " + kScript + " write " + f.dir, &f.code);
    return f;
  }();
  return made;
}

#define REQUIRE_VKDOC()                                                 \
  if (!Exists(VKDOC_PATH)) GTEST_SKIP() << "vkdoc is not built here"

TEST(PtkVkdocRoad, InfoAndRenderThroughTheHost) {
  REQUIRE_VKDOC();
  ptktest::PageSpec page;
  page.text = "";
  const std::string path = ptktest::WriteFile("road.ptk", ptktest::Document({page, page}));
  int code = -1;
  const std::string info = Shell(std::string(VKDOC_PATH) + " info " + path, &code);
  EXPECT_EQ(code, 0) << info;
  EXPECT_NE(info.find("PTK print stream (249)"), std::string::npos) << info;
  EXPECT_NE(info.find("pages:       2"), std::string::npos) << info;
  const std::string png = ptktest::TempDir() + "/road-2.png";
  const std::string render = Shell(std::string(VKDOC_PATH) + " render " + path + " --page 2 --dpi 50 -o " + png, &code);
  EXPECT_EQ(code, 0) << render;
  FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(png.c_str());
}

TEST(PtkVkdocRoad, InfoSizesThePageByTheOverlayTheHostDescribes) {
  REQUIRE_VKDOC();
  const PilFixtures& f = Fixtures();
  if (f.code == 77 || !Exists(kPython)) GTEST_SKIP() << "python3 with PIL is missing";
  ASSERT_EQ(f.code, 0) << f.output;
  int code = -1;
  const std::string info = Shell(std::string(VKDOC_PATH) + " info " + f.dir + "/pages.ptk", &code);
  EXPECT_EQ(code, 0) << info;
  EXPECT_NE(info.find("PTK print stream (249)"), std::string::npos) << info;
  EXPECT_NE(info.find("pages:       5"), std::string::npos) << info;
  EXPECT_NE(info.find("bits/pixel:  1"), std::string::npos) << info;
  // Page 1's overlay is 2550 x 3300 at 300 dpi: a third of it, at 96 dpi,
  // is wider than the 816-pixel PGD width.
  EXPECT_NE(info.find("page size:   850 x 1100 pixels"), std::string::npos) << info;
}

TEST(PtkVkdocRoad, PagesMatchThePilPageAt96And300Dpi) {
  REQUIRE_VKDOC();
  const PilFixtures& f = Fixtures();
  if (f.code == 77 || !Exists(kPython)) GTEST_SKIP() << "python3 with PIL is missing";
  ASSERT_EQ(f.code, 0) << f.output;
  // Pages 1-4 carry overlays (PNG and TIFF at 300 and 150 dpi); page 5
  // names one that is missing.
  for (int dpi : {96, 300}) {
    for (int page = 1; page <= 5; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
      const std::string png = f.dir + "/ours-" + std::to_string(page) + "-" + std::to_string(dpi) + ".png";
      int code = -1;
      const std::string render = Shell(std::string(VKDOC_PATH) + " render " + f.dir + "/pages.ptk --page " +
                                         std::to_string(page) + " --dpi " + std::to_string(dpi) + " -o " + png,
                                     &code);
      ASSERT_EQ(code, 0) << render;
      const std::string judged = Shell(std::string(kPython) + " " + kScript + " compare " + f.dir + " " +
                                         std::to_string(dpi) + " " + std::to_string(page) + " " + png,
                                     &code);
      if (code == 77) GTEST_SKIP() << judged;
      EXPECT_EQ(code, 0) << judged;
      std::remove(png.c_str());
    }
  }
}

}  // namespace
