// The EPUB plug-in through its entry points, with the host's information and
// load functions played by recording doubles: page tables, page mapping,
// folder and memory mode, clean-up and hostile books.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EpubBook.h"
#include "MuToolCommand.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

// Declared by hand with C linkage, so the names bind to the plug-in's unmangled entry points.
// Host::Info and Host::Load drive the first two; Host::Free hands the plug-in's block back through
// the third.
extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltLoad(FilterLoadRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace {

// A variable that is set but empty counts as unset here, so VK_PYTHON="" still yields the fallback
// interpreter.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// A file that cannot be opened reads as an empty string and not as an error, so callers for whom
// that matters check for emptiness themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The fixture books are made once per process, on the first call; the initialisation of a
// function-local static is thread-safe. If the folder or the script fails the result is empty, and
// EpubPlugin::SetUp turns that into a skip.
const std::string& Dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/vk_epub_XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    // Static because the exit handler is a captureless lambda and runs long after this initialiser
    // has returned. It is constructed before the handler is registered, so at exit the handler
    // runs before the string is destroyed.
    static std::string made = pattern;
    std::atexit([] { std::system(("rm -rf '" + made + "'").c_str()); });
    const std::string cmd = Env("VK_PYTHON", "/usr/bin/python3") + " " +
                            Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_epub_fixtures.py '" + made + "'";
    // The exit handler is already registered at this point, so the folder goes away even when the
    // script fails and the caller sees an empty name.
    return std::system(cmd.c_str()) == 0 ? made : std::string();
  }();
  return dir;
}

std::string Fixture(const char* name) { return Dir() + "/" + name; }

// ---- Host doubles. Each chapter's page count is (k % 3) + 1 for marker
// CHAPTER-k; pages are 816 x 1056 pixels at 96 dpi.

struct Seen {
  // Empty when the chapter was handed over as a memory block; the memory-mode tests tell the two
  // routes apart by this.
  std::string path;
  std::string text;
  // The page within the chapter, not within the book.
  int32_t page;
  // Whether the plug-in passed an engine sub-block along with the call, read from the
  // VK_LO_SUBBLOCK_SUPPLIED flag.
  bool cached;
};
std::mutex g_seenLock;  // concurrent loads record side by side
// Both lists keep call order, and the tests rely on it to check the spine order. They live for the
// whole process, so SetUp empties them before each test.
std::vector<Seen> g_info;
std::vector<Seen> g_loads;
int g_subBlocks[64];

// Takes the first marker in the text: the 8 skips "CHAPTER-" and atoi stops at the first
// non-digit, so "CHAPTER-12</h1>" gives 12. Text without a marker gives 0. It serves chapter HTML
// and the lines of spine.txt alike.
int Marker(const std::string& text) {
  const size_t at = text.find("CHAPTER-");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 8);
}

// Common end of both information doubles. The call is recorded before it is judged, so a request
// refused below still shows up in g_info. The options may be null; the page is then recorded as 0.
int Answer(const std::string& path, const std::string& text, FilterFileInfo* info, FilterLoadOptions* options) {
  std::lock_guard<std::mutex> hold(g_seenLock);
  g_info.push_back({path, text, options ? options->PageNumber : 0, options && (options->Flags & VK_LO_SUBBLOCK_SUPPLIED)});
  // The plug-in has to announce the chapter as HTML with exactly these flags before the call.
  // Anything else fails the chapter, and with it the test that expects status 1.
  if (info->Format != VK_FMT_HTML || info->Flags != 4096) return VK_ERR_FORMAT;
  const int k = Marker(text);
  // Marker 11 gives 11 % 3 + 1 = 3 pages, marker 12 gives 1, and text without a marker gives 1.
  info->TotalPages = k ? k % 3 + 1 : 1;
  info->XResolution = 96;
  info->YResolution = 96;
  // With the resolution above, 8.5 x 96 = 816 and 11 x 96 = 1056, the pixel size the tests expect
  // the plug-in to report for the book.
  info->PageWidthInches = 8.5;
  info->PageHeightInches = 11.0;
  info->SubBlock = &g_subBlocks[k % 64];
  info->SubBlockSize = 0;
  info->SubBlockKind = 7;
  return 1;
}

// Folder mode's route. The file is read during the call, so the record holds the chapter as it
// stood on disk at that moment, even after the folder has been removed.
int InfoByPath(const char* path, FilterFileInfo* info, uint32_t, uint32_t, FilterLoadOptions* options) {
  return Answer(path, ReadFile(path), info, options);
}

// Memory mode's route. The text is copied by its length, so the block needs no terminator and may
// be released after the call.
int InfoFromMemory(const void* data, FilterFileInfo* info, uint32_t, uint64_t length, uint32_t,
                   FilterLoadOptions* options) {
  return Answer("", std::string(static_cast<const char*>(data), length), info, options);
}

// Unlike Answer, this double refuses before it records: a load with the wrong depth or format
// leaves no trace in g_loads, and the tests' counts come out short.
int LoadPath(const char* path, BITMAPHANDLE*, uint32_t, int32_t bpp, int32_t, int32_t, RowCallback, void*,
             FilterLoadOptions* options, FilterFileInfo* info) {
  if (bpp != 24 || info->Format != VK_FMT_HTML) return VK_ERR_FORMAT;
  std::lock_guard<std::mutex> hold(g_seenLock);
  g_loads.push_back({path, ReadFile(path), options->PageNumber, (options->Flags & VK_LO_SUBBLOCK_SUPPLIED) != 0});
  return 1;
}

int LoadMemory(const void* data, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, RowCallback, void*,
               uint64_t length, FilterLoadOptions* options, FilterFileInfo*) {
  std::lock_guard<std::mutex> hold(g_seenLock);
  g_loads.push_back({"", std::string(static_cast<const char*>(data), length), options->PageNumber,
                     (options->Flags & VK_LO_SUBBLOCK_SUPPLIED) != 0});
  return 1;
}

// The load record below is given no direct pointer for information from memory, so a load that has
// to measure a book in memory mode can get that function here. Any other service number yields
// null.
void* Services(int32_t number) {
  return number == VK_SVC_INFO_FROM_MEMORY ? reinterpret_cast<void*>(&InfoFromMemory) : nullptr;
}

// One open file: the host's records around one slot.
struct Host {
  // Both records point at this slot. What fltInfo leaves in it is what a later fltLoad finds,
  // which is how one information call serves many loads.
  FilterDataSlot slot{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord infoRecord{};
  FilterLoadRecord loadRecord{};
  BITMAPHANDLE bitmap{};
  std::string name;

  // The records are filled with pointers to this object's own members, including the characters of
  // its name, so a Host has to stay where it was built: a copy's records would still point into
  // the original.
  explicit Host(const std::string& file) : name(file) {
    slot.KindValue = 5;
    infoRecord.FileName = name.c_str();
    infoRecord.File = -1;
    infoRecord.FileInfo = &info;
    infoRecord.Slot = &slot;
    infoRecord.Options = &options;
    infoRecord.FileInfoByPath = &InfoByPath;
    infoRecord.InfoFromMemory = &InfoFromMemory;
    infoRecord.Resolution = 96;
    loadRecord.FileName = name.c_str();
    loadRecord.Bitmap = &bitmap;
    loadRecord.FileInfo = &info;
    loadRecord.Slot = &slot;
    loadRecord.Options = &options;
    loadRecord.FileInfoByPath = &InfoByPath;
    loadRecord.LoadBitmapPath = &LoadPath;
    loadRecord.LoadBitmapMemory = &LoadMemory;
    loadRecord.GetService = &Services;
    bitmap.uStructSize = 284;
  }
  // The information and options start afresh on each call, but the slot is left alone, so a second
  // call on the same Host meets the book opened by the first.
  int Info(int32_t page) {
    info = FilterFileInfo{};
    info.uStructSize = VK_FILEINFO_SIZE;
    options = FilterLoadOptions{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    return fltInfo(&infoRecord);
  }
  // Changes the page and nothing else; information and options stay as Info left them. Without an
  // earlier Info they are still zero and the slot is empty, so fltLoad has to open the book by
  // itself.
  int Load(int32_t page) {
    options.PageNumber = page;
    return fltLoad(&loadRecord);
  }
  // The slot holds either the plug-in's block directly or a list of blocks, depending on its kind.
  // Null means that no book is held.
  EpubBlock* Block() const {
    if (slot.Kind != VK_KIND_LIST) return static_cast<EpubBlock*>(slot.Block);
    auto* list = static_cast<FilterDataList*>(slot.Block);
    // An entry is recognised by its first four bytes, "PUB" with its terminating zero, so a longer
    // tag that merely starts with PUB does not match.
    for (int i = 0; i < list->Count; ++i)
      if (list->Entries[i].Block && std::memcmp(list->Entries[i].Block, "PUB", 4) == 0)
        return static_cast<EpubBlock*>(list->Entries[i].Block);
    return nullptr;
  }
  ~Host() { Free(); }
  // The order matters: the plug-in's block is found through the list, so the list is released
  // after it. Clearing the slot makes a second call do nothing, which lets a test free early to
  // inspect the clean-up and leaves the destructor harmless.
  void Free() {
    if (EpubBlock* block = Block()) fltFreeData(block, 0);
    if (slot.Kind == VK_KIND_LIST) V_LocalFree(slot.Block, VK_SRC);
    slot.Block = nullptr;
    slot.Kind = 0;
  }
};

// Empty lines are dropped, and a missing file gives an empty list; the LibreOffice test takes that
// as its sign to skip.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A snapshot of the entries starting with "pub" in the temporary directory. Tests take one before
// and one after and compare; being a set, it does not depend on the order readdir returns.
std::set<std::string> TempNames() {
  char temp[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(temp, sizeof temp);
  std::set<std::string> names;
  if (DIR* d = opendir(temp)) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "pub", 3) == 0) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

class EpubPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip issued in SetUp also keeps the test body from running, so the bodies can rely on the
    // fixtures being there.
    if (Dir().empty()) GTEST_SKIP() << "fixture script did not run";
    g_info.clear();
    g_loads.clear();
    // The mode is process-wide: 0 unpacks books into a folder, and the tests that want memory mode
    // set 3 themselves.
    V_SetTempFileMode(0);
  }
  // Restores folder mode even when a test stopped at a failed assertion while in memory mode.
  void TearDown() override { V_SetTempFileMode(0); }
};

// Chapter k has k % 3 + 1 pages; the book's are summed in spine order.
int ExpectedTotal(const std::vector<std::string>& spine) {
  // A spine of CHAPTER-1, CHAPTER-2 and CHAPTER-3 would give 2 + 3 + 1 = 6.
  int total = 0;
  for (const std::string& m : spine) total += Marker(m) % 3 + 1;
  return total;
}

TEST_F(EpubPlugin, FolderModeMeasuresEveryChapterInSpineOrder) {
  const auto spine = Lines(Fixture("spine.txt"));
  ASSERT_EQ(spine.size(), 12u);
  Host host(Fixture("book.epub"));
  ASSERT_EQ(host.Info(1), 1);
  EXPECT_EQ(host.info.Format, VK_FMT_EPUB);
  EXPECT_EQ(host.info.TotalPages, ExpectedTotal(spine));
  EXPECT_EQ(host.info.Width, 816);
  EXPECT_EQ(host.info.Height, 1056);
  EXPECT_DOUBLE_EQ(host.info.PageWidthInches, 8.5);
  EXPECT_DOUBLE_EQ(host.info.PageHeightInches, 11.0);
  // At least twelve, because the chosen chapter is asked for once more after the measuring; the
  // first twelve records are the spine in order.
  ASSERT_GE(g_info.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(Marker(g_info[i].text), Marker(spine[i])) << i;
    EXPECT_EQ(g_info[i].path.find("%20"), std::string::npos);  // the file that exists
  }
  EpubBlock* block = host.Block();
  ASSERT_NE(block, nullptr);
  // Copied, since freeing the host below releases the package that holds the string while the path
  // is still needed to see that the folder is gone.
  const std::string folder = block->package->bookFolder;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The unpacked book is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Stylesheets are extracted as written: no font names rewritten.
  EXPECT_NE(ReadFile(folder + "/OEBPS/Styles/style.css").find("f.ttf) format(\"truetype\")"), std::string::npos);
  host.Free();
  EXPECT_NE(stat(folder.c_str(), &st), 0);
}

TEST_F(EpubPlugin, EveryLoadDeliversItsOwnPage) {
  const auto spine = Lines(Fixture("spine.txt"));
  Host host(Fixture("book.epub"));
  ASSERT_EQ(host.Info(1), 1);
  // Kept aside because the load record hands this same information structure to every load.
  const int total = host.info.TotalPages;
  g_loads.clear();
  // One information call, then a load per page, as the file host does.
  for (int page = 1; page <= total; ++page) ASSERT_EQ(host.Load(page), 1) << page;
  ASSERT_EQ(static_cast<int>(g_loads.size()), total);
  // Runs over all loads of the book while p restarts with each chapter. If the first chapter has
  // two pages, book page 3 has to arrive as page 1 of the second.
  int at = 0;
  for (const std::string& m : spine) {
    const int pages = Marker(m) % 3 + 1;
    for (int p = 1; p <= pages; ++p, ++at) {
      EXPECT_EQ(Marker(g_loads[at].text), Marker(m)) << at;
      EXPECT_EQ(g_loads[at].page, p) << at;
      EXPECT_TRUE(g_loads[at].cached) << at;  // the engine's block of that chapter
    }
  }
  host.Free();
}

// The page cache in a temporary folder (below it when a sub-folder is
// named) for one test; off again and removed afterwards.
struct ScopedPageCache {
  // When no folder can be made, the flag stays false and the environment is left untouched, so
  // tests assert on the flag first. A named sub-folder is not created here; the cache has to do
  // that itself.
  explicit ScopedPageCache(const std::string& below = "") {
    char name[] = "/tmp/vk-epub-pages-XXXXXX";
    if (!mkdtemp(name)) return;
    root = name;
    folder = root + below;
    setenv("VK_EPUB_PAGE_CACHE", folder.c_str(), 1);
    this->made = true;
  }
  ~ScopedPageCache() {
    // Set to "off" and not unset, so the tests that follow run without a page cache.
    setenv("VK_EPUB_PAGE_CACHE", "off", 1);
    if (made) std::system(("rm -rf '" + root + "'").c_str());
  }
  // A copy would remove the folder while the original still uses it.
  ScopedPageCache(const ScopedPageCache&) = delete;
  ScopedPageCache& operator=(const ScopedPageCache&) = delete;
  std::string root, folder;
  bool made = false;
};

// A later process opening the same book with the same settings lays out
// only the chapter it draws: the counts of the first are kept in the page
// cache. Counts the drawn chapter contradicts are dropped and measured anew.
TEST_F(EpubPlugin, PageCountsOfAnEarlierProcessSpareTheMeasuring) {
  const auto spine = Lines(Fixture("spine.txt"));
  const ScopedPageCache cache("/cache");
  ASSERT_TRUE(cache.made);
  const std::string& folder = cache.folder;
  // Finds the path of the cache entry by skipping hidden names. With several entries it would
  // return whichever readdir lists last, so it is called while there is just one. An empty result
  // means nothing was kept.
  auto entry = [&] {
    std::string name;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') name = folder + "/" + e->d_name;
      closedir(d);
    }
    return name;
  };
  const int total = ExpectedTotal(spine);
  {
    Host first(Fixture("book.epub"));
    ASSERT_EQ(first.Info(1), 1);
    EXPECT_EQ(first.info.TotalPages, total);
    EXPECT_EQ(g_info.size(), 13u);  // every chapter, then the chosen one
  }
  const std::string kept = entry();
  ASSERT_FALSE(kept.empty());
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The last page: only the last chapter is laid out.
  g_info.clear();
  {
    Host later(Fixture("book.epub"));
    ASSERT_EQ(later.Info(total), 1);
    EXPECT_EQ(later.info.TotalPages, total);
    EXPECT_EQ(later.info.PageNumber, total);
    // A single call shows that the total came from the cache: without it, all twelve chapters
    // would have been measured first.
    ASSERT_EQ(g_info.size(), 1u);
    EXPECT_EQ(Marker(g_info[0].text), Marker(spine.back()));
    g_loads.clear();
    ASSERT_EQ(later.Load(total), 1);
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].page, Marker(spine.back()) % 3 + 1);
    EXPECT_TRUE(g_loads[0].cached);
  }
  // Counts that the first chapter's layout contradicts, and a damaged entry.
  const std::string good = ReadFile(kept);
  // Four nested searches step past four line ends, so this is the offset of the fifth line, where
  // the chapter counts begin.
  const size_t counts = good.find('\n', good.find('\n', good.find('\n', good.find('\n') + 1) + 1) + 1) + 1;
  // Replaces the whole first count with 9. A chapter here has at most three pages, so laying out
  // the first one exposes the entry as wrong.
  const std::string wrong = good.substr(0, counts) + "9" + good.substr(good.find('\n', counts));
  for (const std::string& bad : {wrong, good.substr(0, good.size() / 2), std::string("vk-epub-pages 1\n99999999999\n")}) {
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << bad;
    g_info.clear();
    Host again(Fixture("book.epub"));
    ASSERT_EQ(again.Info(1), 1);
    EXPECT_EQ(again.info.TotalPages, total);
    // A lower bound, because a plausible but wrong entry may cost an extra layout before it is
    // dropped and all chapters are measured.
    EXPECT_GE(g_info.size(), 13u);
    EXPECT_EQ(ReadFile(kept), good);  // counted anew and kept again
  }
  // Other settings are another entry.
  g_info.clear();
  Host wider(Fixture("book.epub"));
  // The settings sit in the information record, which Info does not reset, so they can be changed
  // before the call.
  wider.infoRecord.Settings.PageWidth = 11;
  ASSERT_EQ(wider.Info(1), 1);
  EXPECT_EQ(g_info.size(), 13u);
}

// The page cache keeps a bounded number of entries: a write past the limit
// drops the least recently used (a read counts as a use), and a writer's
// temporary left behind long ago; files that are not entries stay.
TEST(EpubParts, PageCacheDropsItsLeastRecentlyUsedEntries) {
  const ScopedPageCache cache;
  ASSERT_TRUE(cache.made);
  const std::string& folder = cache.folder;
  // Pads the number to 64 hexadecimal digits, the length of a real key: 10 becomes 62 zeros
  // followed by "0a".
  auto key = [](size_t i) {
    char k[65];
    std::snprintf(k, sizeof k, "%064zx", i);
    return std::string(k);
  };
  // Each entry written a second after the one before, long ago.
  const time_t longAgo = time(nullptr) - 100000;
  // Sets access and modification time alike, so the entry's age is the same whichever of the two
  // is consulted.
  auto age = [&](const std::string& name, time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    return utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0) == 0;
  };
  const std::vector<EpubChapterPages> pages = {{0, 2}, {1, 3}};
  const size_t limit = kEpubPageCacheMaxEntries;
  for (size_t i = 0; i < limit; ++i) {
    EpubPageCache_Write(key(i), pages, 816, 1056);
    // The write stamps the entry with the present, so it is dated back straight afterwards. Entry
    // i ends up i seconds after the oldest, which gives the eviction a definite order.
    ASSERT_TRUE(age(key(i), longAgo + static_cast<time_t>(i))) << i;
  }
  std::ofstream(folder + "/notes.txt") << "not an entry";
  std::ofstream(folder + "/" + key(9000) + ".AbCdEf") << "half";  // a writer that died
  std::ofstream(folder + "/" + key(9001) + ".GhIjKl") << "half";  // one still writing
  // This temporary alone is dated back. The other keeps the present time, and age is what
  // separates a leftover from a write in progress.
  ASSERT_TRUE(age(key(9000) + ".AbCdEf", longAgo));
  // Entry 0 is read, so entry 1 is now the least recently used.
  std::vector<EpubChapterPages> read;
  int32_t total = 0, width = 0, height = 0;
  ASSERT_TRUE(EpubPageCache_Read(key(0), 2, &read, &total, &width, &height));
  // The two chapters' counts, 2 + 3.
  EXPECT_EQ(total, 5);
  const size_t extra = 5;
  for (size_t i = limit; i < limit + extra; ++i) EpubPageCache_Write(key(i), pages, 816, 1056);
  auto exists = [&](const std::string& name) { return access((folder + "/" + name).c_str(), F_OK) == 0; };
  EXPECT_TRUE(exists(key(0)));
  // Five writes past the limit push out five entries. Entry 0 was read a moment ago, so the
  // victims are 1 to 5 and not 0 to 4.
  for (size_t i = 1; i <= extra; ++i) EXPECT_FALSE(exists(key(i))) << i;
  for (size_t i = extra + 1; i < limit + extra; ++i) EXPECT_TRUE(exists(key(i))) << i;
  EXPECT_TRUE(exists("notes.txt"));
  EXPECT_FALSE(exists(key(9000) + ".AbCdEf"));
  EXPECT_TRUE(exists(key(9001) + ".GhIjKl"));
  // Names of exactly 64 characters are counted, which leaves out notes.txt and the temporaries
  // with their suffix. Entry 0 plus entries 6 to limit + 4 make up the limit again.
  size_t entries = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) entries += std::strlen(e->d_name) == 64;
    closedir(d);
  }
  EXPECT_EQ(entries, limit);
}

// An entry's name comes from the book file's identity and its central
// directory as unpacked, without reading the book again: the same file
// names the same entry, and any change to the file (also one that puts the
// same bytes and times back) or another copy of it names another.
TEST_F(EpubPlugin, PageCacheKeyFollowsTheBookFile) {
  const ScopedPageCache cache;
  ASSERT_TRUE(cache.made);
  const std::string book = cache.root + "/book.epub", copy = cache.root + "/copy.epub";
  const std::string bytes = ReadFile(Fixture("book.epub"));
  ASSERT_FALSE(bytes.empty());
  std::ofstream(book, std::ios::binary) << bytes;
  const RenderSettings settings{};
  // Unpacks the book afresh for each key, so equal keys cannot come from a shared package. A
  // failed unpacking gives an empty key.
  auto key = [&](const std::string& path, const RenderSettings* s = nullptr) {
    EpubPackage package;
    package.storageMode = 0;
    std::string k;
    if (EpubZip_Unpack(path.c_str(), &package) == 1) k = EpubPageCache_Key(path.c_str(), &package, s ? s : &settings, nullptr);
    Epub_FreePackage(&package);
    return k;
  };
  const std::string first = key(book);
  // Checked before any comparison: two failed attempts would both give an empty string and pass
  // for equal keys.
  ASSERT_EQ(first.size(), 64u);
  EXPECT_EQ(key(book), first);
  RenderSettings wider{};
  wider.PageWidth = 11;
  EXPECT_NE(key(book, &wider), first);
  // A copy with the same bytes and times is another file.
  std::ofstream(copy, std::ios::binary) << bytes;
  struct stat st;
  ASSERT_EQ(stat(book.c_str(), &st), 0);
  // Giving the copy the original's times leaves the file's own identity as the difference the key
  // has to notice.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  EXPECT_NE(key(copy), first);
  // The book rewritten in place with its own bytes and modification time.
  usleep(20000);
  std::ofstream(book, std::ios::binary | std::ios::trunc) << bytes;
  // Access and modification time can be put back, but the system stamps the change time anew and
  // offers no call to restore it. The pause before the rewrite keeps the new stamp from falling
  // into the same clock tick as the old one.
  ASSERT_EQ(utimensat(AT_FDCWD, book.c_str(), times, 0), 0);
  const std::string rewritten = key(book);
  EXPECT_EQ(rewritten.size(), 64u);
  EXPECT_NE(rewritten, first);
  // One entry's CRC differs: another central directory, another name.
  EpubPackage package;
  package.storageMode = 0;
  ASSERT_EQ(EpubZip_Unpack(book.c_str(), &package), 1);
  // The baseline for the next check: an unaltered package still gives the known key, so a
  // difference after the CRC is flipped in memory comes from that bit alone.
  EXPECT_EQ(EpubPageCache_Key(book.c_str(), &package, &settings, nullptr), rewritten);
  package.entries.back().crc ^= 1;
  EXPECT_NE(EpubPageCache_Key(book.c_str(), &package, &settings, nullptr), rewritten);
  // No file, no package or no folder: no entry.
  EXPECT_EQ(EpubPageCache_Key((cache.root + "/missing.epub").c_str(), &package, &settings, nullptr), "");
  EXPECT_EQ(EpubPageCache_Key(book.c_str(), nullptr, &settings, nullptr), "");
  // Switches the cache off for the rest of the test, so this check comes after those that need a
  // folder.
  setenv("VK_EPUB_PAGE_CACHE", "off", 1);
  EXPECT_EQ(EpubPageCache_Key(book.c_str(), &package, &settings, nullptr), "");
  Epub_FreePackage(&package);
}

TEST_F(EpubPlugin, PagesOutsideTheBookAreClamped) {
  const auto spine = Lines(Fixture("spine.txt"));
  Host host(Fixture("book.epub"));
  ASSERT_EQ(host.Info(0), 1);
  EXPECT_EQ(host.info.PageNumber, 1);
  // The same Host is asked again without being freed, so clamping is also exercised on a book that
  // is already open.
  ASSERT_EQ(host.Info(10000), 1);
  EXPECT_EQ(host.info.PageNumber, host.info.TotalPages);
  // Chapters count from 1, so 12 is the last of the twelve, and its last page equals its page
  // count.
  EXPECT_EQ(host.Block()->chapter, 12);
  EXPECT_EQ(host.Block()->pageInChapter, Marker(spine.back()) % 3 + 1);
  host.Free();
}

TEST_F(EpubPlugin, LoadWithoutInformationBuildsAndDropsItsOwnBook) {
  const auto before = TempNames();
  Host host(Fixture("book.epub"));
  ASSERT_EQ(host.Load(2), 1);
  ASSERT_EQ(g_loads.size(), 1u);
  const auto spine = Lines(Fixture("spine.txt"));
  // Page 2 lies in the first spine chapter when it has two pages or more.
  const int first = Marker(spine[0]) % 3 + 1;
  // If the first chapter has a single page, page 2 of the book is the first page of the second
  // chapter.
  EXPECT_EQ(Marker(g_loads[0].text), first >= 2 ? Marker(spine[0]) : Marker(spine[1]));
  // The host is still alive here, so the folder must have been removed by the load itself and not
  // by the destructor.
  EXPECT_EQ(TempNames(), before);
}

// Each open file has its own slot; loads of one book run side by side.
TEST_F(EpubPlugin, ConcurrentLoadsOfOneBook) {
  const auto before = TempNames();
  for (int mode : {0, 3}) {
    // Set while no thread is running, because the mode applies to the whole process.
    V_SetTempFileMode(mode);
    g_loads.clear();
    std::vector<std::thread> threads;
    // Each thread writes its own element, so the results need no lock; they are read after the
    // threads have been joined.
    std::vector<int> results(4, 0);
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([t, &results] {
        // Built and destroyed inside the thread, so opening and cleaning up overlap with the other
        // threads as well.
        Host host(Fixture("book.epub"));
        results[static_cast<size_t>(t)] = host.Load(t + 1);
      });
    for (auto& th : threads) th.join();
    for (int r : results) EXPECT_EQ(r, 1);
    EXPECT_EQ(g_loads.size(), 4u);
  }
  EXPECT_EQ(TempNames(), before);
}

TEST_F(EpubPlugin, MemoryModeEmbedsPicturesAndStylesAndWritesNothing) {
  V_SetTempFileMode(3);
  const auto before = TempNames();
  Host host(Fixture("book.epub"));
  ASSERT_EQ(host.Info(1), 1);
  EXPECT_EQ(host.info.TotalPages, ExpectedTotal(Lines(Fixture("spine.txt"))));
  EXPECT_EQ(TempNames(), before);
  // These point into g_info and hold until another information call makes it grow. They are last
  // used before the load further down.
  const Seen* one = nullptr;
  const Seen* three = nullptr;
  for (const Seen& s : g_info) {
    EXPECT_TRUE(s.path.empty());
    if (Marker(s.text) == 1) one = &s;
    if (Marker(s.text) == 3) three = &s;
  }
  ASSERT_TRUE(one && three);
  const std::string& text = one->text;
  // The fixture script stores each picture's expected base64 text beside the books. Five bytes
  // need 8 characters, more than the 5 x 1.4 = 7 that a proportional estimate would allow.
  auto b64 = [](const char* name) { return ReadFile(Fixture(name)); };
  EXPECT_NE(text.find("src=\"data:image/jpeg;base64," + b64("1.jpg.b64") + "\""), std::string::npos);
  EXPECT_NE(text.find("src=\"data:image/jpeg;base64," + b64("cover1.jpg.b64") + "\""), std::string::npos);
  // Five bytes of GIF: too small for a room of size x 1.4.
  EXPECT_NE(text.find("src=\"data:image/gif;base64," + b64("tiny.gif.b64") + "\""), std::string::npos);
  // The name of an embedded picture also occurs in the chapter's prose, where it has to stay as
  // written.
  EXPECT_NE(text.find("(1.jpg) in running text"), std::string::npos);
  EXPECT_NE(text.find("<style TYPE=\"TEXT/css\">"), std::string::npos);
  EXPECT_NE(text.find("url(data:image/png;base64," + b64("bg.png.b64") + ")"), std::string::npos);
  // Folder mode keeps the font reference in the stylesheet; in memory mode it has to be gone, as
  // does the link element, whose place an inline style takes.
  EXPECT_EQ(text.find("f.ttf"), std::string::npos);
  EXPECT_EQ(text.find("<link"), std::string::npos);
  EXPECT_NE(three->text.find("xlink:href=\"data:image/png;base64," + b64("logo.png.b64") + "\""), std::string::npos);
  g_loads.clear();
  ASSERT_EQ(host.Load(1), 1);
  ASSERT_EQ(g_loads.size(), 1u);
  EXPECT_TRUE(g_loads[0].path.empty());
  // The load has to pass on the chapter with its pictures embedded, not the text as it stood in
  // the archive.
  EXPECT_NE(g_loads[0].text.find("data:image/"), std::string::npos);
  host.Free();
  EXPECT_EQ(TempNames(), before);
}

TEST_F(EpubPlugin, RepeatedOpenAndFreeLeavesNothing) {
  for (int mode : {0, 3}) {
    V_SetTempFileMode(mode);
    {
      Host warm(Fixture("root_package.epub"));  // first-use allocations of the kernel
      ASSERT_EQ(warm.Info(1), 1);
    }
    const auto before = TempNames();
    // Taken after the warm-up, so what the library allocates once and keeps is already included
    // and the comparison can be exact.
    const int64_t memory = V_GetMemoryInUse();
    // Repeated so that even a small block left behind per open adds up in the counter.
    for (int i = 0; i < 100; ++i) {
      Host host(Fixture("root_package.epub"));
      ASSERT_EQ(host.Info(1), 1);
      host.Free();
    }
    EXPECT_EQ(TempNames(), before);
    EXPECT_EQ(V_GetMemoryInUse(), memory) << "mode " << mode;
  }
}

// The refusal itself, below the page count that reports any chapter failure as -1.
TEST_F(EpubPlugin, ChapterOutsideTheFolderIsRefusedByTheLoader) {
  for (const char* file : {"traversal_plain.epub", "traversal_escaped.epub"}) {
    EpubPackage package;
    EpubBook book;
    const std::string path = Fixture(file);
    ASSERT_EQ(EpubZip_Unpack(path.c_str(), &package), 1);
    ASSERT_EQ(Epub_ReadContainer(path.c_str(), &package, &book.packagePath), 1);
    ASSERT_EQ(Epub_ReadPackage(path.c_str(), &package, &book), 1);
    // Positions count from 1. The container names the package file and the package fills the
    // spine, so both have to be read before a chapter can be chosen.
    book.currentPosition = 1;
    GrowBuffer html;
    int32_t position = 0;
    const int st = Epub_LoadChapter(&html, &package, &book, &position, nullptr);
    EXPECT_TRUE(st == VK_ERR_FORMAT || st == VK_ERR_FILE_OPEN) << file << " " << st;
    // A refusal must leave nothing of the target in the buffer, whichever of the two codes is
    // returned.
    EXPECT_EQ(html.length, 0u);
    // No host slot owns this book, so the test removes the folder itself, and does so while the
    // package still holds its path.
    EXPECT_EQ(Epub_RemoveFolder(package.bookFolder.c_str()), 1);
    Epub_FreePackage(&package);
  }
}

// A fixture book and the exact status fltInfo must return for it, the same in folder and memory
// mode. Status 1 means that the book has to open.
struct Hostile {
  const char* file;
  int status;
};

class EpubHostile : public EpubPlugin, public ::testing::WithParamInterface<Hostile> {};

// Besides the status, each text that reached the host must be empty or contain CHAPTER, ONLY or
// SECOND, the words of the fixtures' own chapters; any other content fails the test.
TEST_P(EpubHostile, RefusedCleanly) {
  for (int mode : {0, 3}) {
    V_SetTempFileMode(mode);
    g_info.clear();
    const auto before = TempNames();
    Host host(Fixture(GetParam().file));
    EXPECT_EQ(host.Info(1), GetParam().status) << GetParam().file << " mode " << mode;
    // A block has to be present exactly when the book opens. The null test on the slot comes
    // first, so Block does not walk a list that is not there.
    EXPECT_EQ(host.slot.Block == nullptr || host.Block() == nullptr, GetParam().status != 1);
    // Nothing of the machine reaches the converter.
    for (const Seen& s : g_info) EXPECT_EQ(s.text.find("CHAPTER") == std::string::npos && !s.text.empty() &&
                                           s.text.find("ONLY") == std::string::npos && s.text.find("SECOND") == std::string::npos, false);
    host.Free();
    EXPECT_EQ(TempNames(), before) << GetParam().file;
  }
}

// The books with status 1 are odd but readable and must still open; the others have to fail with
// precisely the listed code.
INSTANTIATE_TEST_SUITE_P(
    Books, EpubHostile,
    ::testing::Values(Hostile{"root_package.epub", 1}, Hostile{"not_zip.epub", VK_ERR_FORMAT},
                      Hostile{"truncated.epub", VK_ERR_FORMAT}, Hostile{"mimetype_newline.epub", VK_ERR_FORMAT},
                      Hostile{"no_mimetype.epub", VK_ERR_FORMAT}, Hostile{"encryption.epub", VK_ERR_NOT_AVAILABLE},
                      Hostile{"no_spine_match.epub", VK_ERR_FORMAT},
                      Hostile{"repeated_idref.epub", VK_ERR_NO_MEMORY},
                      Hostile{"long_fullpath.epub", VK_ERR_FILE_COPY},
                      Hostile{"broken_container.epub", VK_ERR_FORMAT}, Hostile{"bomb.epub", VK_ERR_FORMAT},
                      Hostile{"many_entries.epub", VK_ERR_FORMAT}, Hostile{"hostile_names.epub", 1},
                      Hostile{"long_folder.epub", 1}, Hostile{"many_itemrefs.epub", 1},
                      Hostile{"nul_name.epub", 1}),
    [](const ::testing::TestParamInfo<Hostile>& info) {
      // Test names may hold only letters, digits and underscores, so the name is cut at the dot:
      // root_package.epub becomes root_package.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// The same two books as in the loader test, this time through fltInfo. The refusal has to come
// before the host is asked about a chapter.
TEST_F(EpubPlugin, ChapterHrefsLeavingTheBookAreRefused) {
  for (const char* file : {"traversal_plain.epub", "traversal_escaped.epub"}) {
    g_info.clear();
    Host host(Fixture(file));
    const int st = host.Info(1);
    EXPECT_TRUE(st == VK_ERR_NO_MEMORY || st == VK_ERR_FORMAT || st == VK_ERR_FILE_OPEN) << file << " " << st;
    EXPECT_TRUE(g_info.empty()) << file;  // no path outside the book reached the host
    host.Free();
  }
}

TEST_F(EpubPlugin, HostileEntryNamesWriteNothingOutside) {
  Host host(Fixture("hostile_names.epub"));
  ASSERT_EQ(host.Info(1), 1);
  const std::string folder = host.Block()->package->bookFolder;
  // Cuts off the last component, giving the directory where an entry name that climbs one level
  // would land.
  const std::string parent = folder.substr(0, folder.rfind('/'));
  struct stat st;
  EXPECT_NE(stat((parent + "/s190_evil.txt").c_str(), &st), 0);
  EXPECT_NE(stat("/s190_abs.txt", &st), 0);
  EXPECT_NE(stat((parent + "/s190_bs.txt").c_str(), &st), 0);
  host.Free();
  Host nul(Fixture("nul_name.epub"));
  ASSERT_EQ(nul.Info(1), 1);
  // Looks inside the book's folder this time: no file may have been created there under the bare
  // name "nul".
  EXPECT_NE(stat((nul.Block()->package->bookFolder + "/nul").c_str(), &st), 0);
}

// A book from another writer: every word LibreOffice was given reaches the
// host, in order, in both modes.
TEST_F(EpubPlugin, LibreOfficeBooksOpenInBothModes) {
  const auto words = Lines(Fixture("lo_words.txt"));
  if (words.empty()) GTEST_SKIP() << "soffice is not installed";
  for (int mode : {0, 3}) {
    V_SetTempFileMode(mode);
    g_info.clear();
    Host host(Fixture("lo_book.epub"));
    ASSERT_EQ(host.Info(1), 1) << mode;
    EXPECT_GE(host.info.TotalPages, 1);
    std::string all;
    // Joined in call order. The chosen chapter appears a second time at the end, which does no
    // harm to a search that only moves forward.
    for (const Seen& s : g_info) all += s.text;
    size_t at = 0;
    for (const std::string& w : words) {
      const size_t found = all.find(w, at);
      ASSERT_NE(found, std::string::npos) << w << " mode " << mode;
      // Continuing behind each hit enforces the order and makes a repeated word need its own
      // occurrence: "a b a" requires a second "a" after the "b".
      at = found + w.size();
    }
  }
}

// Splits at white space alone, so punctuation stays attached to its word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The body's words of an HTML text, tags dropped.
std::string BodyText(const std::string& html) {
  size_t at = html.find("<body");
  std::string out;
  bool inTag = false;
  // Without a body element the scan starts at the beginning of the text.
  for (size_t i = at == std::string::npos ? 0 : at; i < html.size(); ++i) {
    if (html[i] == '<') {
      inTag = true;
      // The space keeps words of neighbouring elements apart: "<p>one</p><p>two</p>" gives "one"
      // and "two", not "onetwo".
      out += ' ';
    } else if (html[i] == '>') {
      inTag = false;
    } else if (!inTag) {
      out += html[i];
    }
  }
  return out;
}

// MuPDF's own EPUB reader as the independent judge: the chapters we hand
// the host hold its words (bag-of-words F1) in its chapter order.
TEST_F(EpubPlugin, ChapterWordsMatchAnIndependentReader) {
  const std::string txt = Dir() + "/book_mutool.txt";
  const std::string stray = ClearedMuPdfDefaultCache(Fixture("book.epub"));
  if (std::system(("mutool draw -F txt -o '" + txt + "' '" + Fixture("book.epub") + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "mutool is not installed";
  EXPECT_NE(access(stray.c_str(), F_OK), 0) << "MuPDF's cache outside the scratch folder";
  std::vector<std::string> theirs = Words(ReadFile(txt));
  // The reader's placeholder for pictures has no counterpart in our text and would count against
  // the recall.
  theirs.erase(std::remove(theirs.begin(), theirs.end(), "[image][image][image]"), theirs.end());
  Host host(Fixture("book.epub"));
  ASSERT_EQ(host.Info(1), 1);
  ASSERT_GE(g_info.size(), 12u);
  std::vector<std::string> ours;
  // Stops at twelve because the later record repeats the chosen chapter, whose words would then
  // count twice.
  for (size_t i = 0; i < 12; ++i)
    for (const std::string& w : Words(BodyText(g_info[i].text))) ours.push_back(w);
  std::multiset<std::string> a(ours.begin(), ours.end()), b(theirs.begin(), theirs.end());
  size_t common = 0;
  for (const std::string& w : a)
    if (b.count(w)) {
      ++common;
      // Erases one copy through its iterator; erasing by value would remove every copy of the
      // word. With ours {a, a, b} and theirs {a, b, b} two words match, so precision, recall and
      // F1 are all 2/3.
      b.erase(b.find(w));
    }
  const double precision = static_cast<double>(common) / ours.size();
  const double recall = static_cast<double>(common) / theirs.size();
  EXPECT_GE(2 * precision * recall / (precision + recall), 0.98);
  // The score ignores order, so the chapter markers are compared separately as sequences.
  std::vector<std::string> ourMarkers, theirMarkers;
  for (const std::string& w : ours)
    if (w.rfind("CHAPTER-", 0) == 0) ourMarkers.push_back(w);
  for (const std::string& w : theirs)
    if (w.rfind("CHAPTER-", 0) == 0) theirMarkers.push_back(w);
  EXPECT_EQ(ourMarkers, theirMarkers);
  EXPECT_EQ(ourMarkers.size(), 12u);
}

TEST(EpubParts, DecodePercentKnowsItsSixteenEscapes) {
  char out[64] = {0};
  // The space, slash and parentheses are decoded, while %2e and %41 stay as they are although both
  // are valid hexadecimal.
  Epub_DecodePercent("a%20b%2Fc%2e%41%28%29", out, sizeof out);
  EXPECT_STREQ(out, "a b/c%2e%41()");
}

TEST(EpubParts, EmbedMatchesWholeReferenceValues) {
  GrowBuffer text;
  const char html[] = "<img src=\"cover1.jpg\"/><img src='../x/1.jpg'/><p>(1.jpg)</p><b style=\"background:url( 1.jpg )\">";
  // The size includes the terminating zero, so the buffer's length counts it too and the
  // comparison below takes one off.
  ASSERT_EQ(text.AppendBytes(html, sizeof html), 1);
  // One byte of 0xFF encodes as "/w==": six set bits give "/", the remaining two padded with zeros
  // give "w".
  const uint8_t one[1] = {0xFF};
  ASSERT_EQ(Epub_EmbedResource(&text, "Images/1.jpg", one, 1, kEpubJpeg), 1);
  const std::string out(reinterpret_cast<char*>(text.Bytes()), text.length - 1);
  // The reference into another folder is replaced because its file name matches, and the spaces
  // inside url( ) survive. cover1.jpg merely ends in the same letters and stays, as does the name
  // in the paragraph.
  EXPECT_EQ(out,
            "<img src=\"cover1.jpg\"/><img src='data:image/jpeg;base64,/w=='/><p>(1.jpg)</p>"
            "<b style=\"background:url( data:image/jpeg;base64,/w== )\">");
}

}  // namespace
