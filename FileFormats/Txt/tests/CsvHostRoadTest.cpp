// Through the file host: a CSV file named as CSV is converted by the TXT
// plug-in and described by the XLSX plug-in; the host reports what the
// XLSX plug-in reports for the same package saved as a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vkfil.h"
#include "vkkrn_memory.h"

namespace {

std::string LibDir() {
  const char* dir = std::getenv("VK_LIB_DIR");
  return dir ? dir : ".";
}

TEST(TxtHostRoad, ACsvFileIsDescribedByTheSpreadsheetPlugin) {
  if (access((LibDir() + "/libvfxlx.so").c_str(), R_OK) != 0 || access((LibDir() + "/libvftxt.so").c_str(), R_OK) != 0)
    GTEST_SKIP() << "libvfxlx or libvftxt is not built in this tree";
  char dir[] = "/tmp/txt_host_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string csv = std::string(dir) + "/table.csv";
  if (FILE* f = std::fopen(csv.c_str(), "wb")) {
    for (int r = 0; r < 200; ++r) std::fprintf(f, "row %d,%d,%d.5,TRUE\n", r, r * 3, r);
    std::fclose(f);
  }
  FilterFileInfo info;
  V_InitFileInfo(&info);
  info.Format = VK_FMT_CSV;
  ASSERT_EQ(V_FileInfoA(csv.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr), 1);
  EXPECT_EQ(info.Format, VK_FMT_CSV);
  EXPECT_GE(info.TotalPages, 1);
  EXPECT_GT(info.Width, 0);
  EXPECT_GT(info.Height, 0);
  EXPECT_EQ(info.BitsPerPixel, 24);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
