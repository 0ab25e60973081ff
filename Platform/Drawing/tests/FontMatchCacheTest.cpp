// Font answers kept across processes: found again while nothing they came
// from has changed, stale once a watched file or folder appears or changes
// or the environment differs, and never trusted from a damaged file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "FontMatchCache.h"
#include "TestBitmap.h"
#include "vkdrw.h"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/vk-fontmatch-XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

FcConfig* Configuration() {
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    std::atexit([] { FcConfigDestroy(Configuration()); });
    return c;
  }();
  return config;
}

const vkdrw::CachedMatch kMatch{"/usr/share/fonts/some/Face.ttf", 2, "Some Face"};

TEST(FontMatchCache, AnswersKeptUntilWhatTheyCameFromChanges) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_TRUE(Configuration());
  // A user font folder that does not exist yet is watched too.
  setenv("XDG_DATA_HOME", (dir.path + "/data").c_str(), 1);
  const std::string file = dir.path + "/cache/vk/font-matches";
  {
    vkdrw::FontMatchCache cache(file);
    EXPECT_FALSE(cache.Valid());
    vkdrw::CachedMatch m;
    EXPECT_FALSE(cache.Find("calibri\x01" "0", &m));
    cache.Add("calibri\x01" "0", kMatch, Configuration());
    cache.Add("calibri\x01" "1", {"/x/Bold.ttf", 0, "Bold Face"}, Configuration());
  }
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    vkdrw::FontMatchCache again(file);
    EXPECT_TRUE(again.Valid());
    vkdrw::CachedMatch m;
    ASSERT_TRUE(again.Find("calibri\x01" "0", &m));
    EXPECT_EQ(m.file, kMatch.file);
    EXPECT_EQ(m.index, 2);
    EXPECT_EQ(m.family, "Some Face");
    ASSERT_TRUE(again.Find("calibri\x01" "1", &m));
    EXPECT_EQ(m.family, "Bold Face");
    EXPECT_FALSE(again.Find("cambria\x01" "0", &m));
  }
  // Another environment: stale.
  setenv("FC_LANG", "el", 1);
  EXPECT_FALSE(vkdrw::FontMatchCache(file).Valid());
  unsetenv("FC_LANG");
  EXPECT_TRUE(vkdrw::FontMatchCache(file).Valid());
  // A font folder made where fontconfig looks: stale, and made anew by the next answer.
  ASSERT_EQ(mkdir((dir.path + "/data").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir.path + "/data/fonts").c_str(), 0700), 0);
  {
    vkdrw::FontMatchCache stale(file);
    EXPECT_FALSE(stale.Valid());
    stale.Add("cambria\x01" "0", kMatch, Configuration());
  }
  vkdrw::FontMatchCache fresh(file);
  vkdrw::CachedMatch m;
  EXPECT_TRUE(fresh.Find("cambria\x01" "0", &m));
  EXPECT_FALSE(fresh.Find("calibri\x01" "0", &m));  // the stale file's answers are gone
  unsetenv("XDG_DATA_HOME");
}

TEST(FontMatchCache, DamagedOrUnwritableFilesAreNotTrusted) {
  TempDir dir;
  ASSERT_TRUE(Configuration());
  const std::string file = dir.path + "/font-matches";
  vkdrw::FontMatchCache(file).Add("a\x01" "0", kMatch, Configuration());
  std::string good;
  {
    std::ifstream in(file);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(good.empty());
  const std::string cases[] = {
      good.substr(0, good.size() / 2),                       // cut inside a line
      "vk-font-matches 9\n" + good.substr(good.find('\n') + 1),  // another version
      good + "garbage line\n",
      good + "entry zz 0 /f\tF\n",                           // a key that is not hex
      std::string(2 << 20, 'x'),                             // far too large
      "",
  };
  for (const std::string& text : cases) {
    {
      std::ofstream out(file, std::ios::trunc);
      out << text;
    }
    vkdrw::FontMatchCache cache(file);
    vkdrw::CachedMatch m;
    EXPECT_FALSE(cache.Find("a\x01" "0", &m)) << text.substr(0, 40);
  }
  // Answers with tabs or line breaks are not kept; a folder that cannot be
  // written keeps no file and fails nothing.
  vkdrw::FontMatchCache odd(dir.path + "/odd");
  odd.Add("k", {"/a\tb.ttf", 0, "F"}, Configuration());
  EXPECT_NE(access((dir.path + "/odd").c_str(), F_OK), 0);
  const std::string blocked = dir.path + "/blocked";
  ASSERT_EQ(mkdir(blocked.c_str(), 0500), 0);
  vkdrw::FontMatchCache none(blocked + "/vk/font-matches");
  none.Add("k", kMatch, Configuration());
  if (geteuid() != 0) EXPECT_NE(access((blocked + "/vk").c_str(), F_OK), 0);
  vkdrw::FontMatchCache none2("/proc/vk-no-such/font-matches");
  none2.Add("k", kMatch, Configuration());
  EXPECT_FALSE(vkdrw::FontMatchCache("/proc/vk-no-such/font-matches").Valid());
}

double MeasureWidth(const char* family) {
  EngineHolder measuring(nullptr);
  vkdrw::Font* f = measuring.Font(family, 24, 0);
  double size[2] = {0, 0};
  if (!f || measuring.e->MeasureString("Quick fjord", -1, f, size) != 1) return -1;
  return size[0];
}

// Each in a process of its own: one without the cache, one that writes it,
// one that reads it without reading fontconfig's configuration.
double ChildWidth(const std::string& cacheHome, bool useCache, const char* family) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    if (!useCache) setenv("VK_FONT_MATCH_CACHE", "off", 1);
    V_Drw_PrepareFonts();
    const double w = MeasureWidth(family);
    if (write(fds[1], &w, sizeof w) != sizeof w) std::_Exit(1);
    std::_Exit(0);
  }
  close(fds[1]);
  double w = -3;
  if (read(fds[0], &w, sizeof w) != sizeof w) w = -4;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return w;
}

TEST(FontMatchCache, ProcessesMeasureAlikeWithAndWithoutIt) {
  TempDir dir;
  for (const char* family : {"Calibri", "Liberation Serif", "No Such Family 7"}) {
    const double plain = ChildWidth(dir.path, false, family);
    ASSERT_GT(plain, 0) << family;
    EXPECT_EQ(ChildWidth(dir.path, true, family), plain) << family;  // writes the answer
    EXPECT_EQ(ChildWidth(dir.path, true, family), plain) << family;  // reads it
  }
  EXPECT_EQ(access((dir.path + "/vk/font-matches").c_str(), R_OK), 0);
}

}  // namespace
