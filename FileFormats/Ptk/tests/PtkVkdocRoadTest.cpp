// PTK streams through the file host as users reach them: vkdoc names the
// format, counts the pages and draws the one asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PtkTestSupport.h"

namespace {

std::string Run(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(PtkVkdocRoad, InfoAndRenderThroughTheHost) {
  ptktest::PageSpec page;
  page.text = "";
  const std::string path = ptktest::WriteFile("road.ptk", ptktest::Document({page, page}));
  int code = -1;
  const std::string info = Run(std::string(VKDOC_PATH) + " info " + path, &code);
  EXPECT_EQ(code, 0) << info;
  EXPECT_NE(info.find("PTK print stream (249)"), std::string::npos) << info;
  EXPECT_NE(info.find("pages:       2"), std::string::npos) << info;
  const std::string png = ptktest::TempDir() + "/road-2.png";
  const std::string render = Run(std::string(VKDOC_PATH) + " render " + path + " --page 2 --dpi 50 -o " + png, &code);
  EXPECT_EQ(code, 0) << render;
  FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(png.c_str());
}

}  // namespace
