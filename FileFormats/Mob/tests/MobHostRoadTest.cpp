// The book through the real file host: it finds libvfmob by the "BOOKMOBI"
// mark, and the pages road to the HTML-to-PDF engine answers "not
// available" on a machine without the converter library, leaving no file.
#include <gtest/gtest.h>
#include <dirent.h>

#include <string>

#include "vkstatus.h"

#include "MobFixtures.h"
#include "vkfil.h"

using namespace mobfixtures;

namespace {

int MobFiles() {
  char temp[VK_MAX_PATH] = {0};
  if (V_GetTempDirectoryA(temp, sizeof temp) != 1) return -1;
  int count = 0;
  if (DIR* d = opendir(temp)) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).compare(0, 3, "mob") == 0) ++count;
    closedir(d);
  }
  return count;
}

TEST(MobHostRoad, NoEngineMeansNotAvailableAndNoFilesLeft) {
  ASSERT_FALSE(Dir().empty());
  for (const char* name : {"palmdoc_utf8.mobi", "huff_utf8.mobi"}) {
    const int before = MobFiles();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    const int st = V_FileInfoA(Path(name).c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr);
    // The HTML plug-in serves format 369 and finds no engine library.
    EXPECT_TRUE(st == VK_ERR_NO_HTML_ENGINE || st == VK_ERR_NOT_AVAILABLE) << name << " " << st;
    EXPECT_EQ(MobFiles(), before) << name;
  }
  FilterFileInfo info;
  V_InitFileInfo(&info);
  std::string notMobi = ReadFile(Path("palmdoc_utf8.mobi"));
  notMobi.replace(60, 8, "TEXtREAd");
  const int st = V_FileInfoA(Save("not.mobi", notMobi).c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr);
  EXPECT_LT(st, 0);
  EXPECT_NE(st, VK_ERR_NO_HTML_ENGINE);
}

}  // namespace
