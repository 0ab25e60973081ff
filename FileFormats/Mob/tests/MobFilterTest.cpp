// The plug-in front with a recording file host: the HTML it hands over,
// the pictures it points at, the information it reports, and the files it
// leaves (none after fltFreeData).
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <atomic>
#include <regex>
#include <thread>

#include "MobFixtures.h"
#include "MobiBook.h"
#include "vkfil.h"

using namespace mobfixtures;

// These tests drive the plug-in's entry points with request records whose callbacks are small
// fakes defined here. InfoByPath, InfoFromMemory and LoadBitmapPath note what they were handed in
// the global host, return its status, and the test then compares those notes with the fixture
// files. Files are read inside the callback because the plug-in may delete them before its call
// returns. Request resets host and owns the slot and the handle of one call. The last three tests
// skip the host and check the text-editing functions directly on buffers.
extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltLoad(FilterLoadRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace {

// Shared by the callbacks without a lock, so it suits one call at a time. The threaded test uses
// QuietLoad, which leaves it alone.
struct Host {
  // What the callbacks return: 1 is success, and a test sets another value to play a host that
  // fails.
  int status = 1;
  int calls = 0;
  std::string path;
  std::string html;  // as the host saw it
  std::vector<std::string> pictures;  // the files the HTML names, as read during the call
  int32_t page = 0;
  uint32_t format = 0;
} host;

// Matches an unquoted src value that ends in a space, so a data URI in quotes is not taken for a
// file. Names are resolved against the HTML file's folder, in order of appearance and with repeats
// kept. A file that cannot be read adds an empty string, so the count tells how many references
// there are and the contents must be compared separately.
void ReadPictures(const std::string& html, const std::string& folder) {
  host.pictures.clear();
  static const std::regex src("src=([^ \"]+) ");
  for (std::sregex_iterator i(html.begin(), html.end(), src), e; i != e; ++i)
    host.pictures.push_back(ReadFile(folder + "/" + (*i)[1].str()));
}

// Plays the host laying out HTML from a file. It answers 3 pages where InfoFromMemory answers 2,
// which lets a test tell from TotalPages which road was taken.
int InfoByPath(const char* path, FilterFileInfo* info, uint32_t, uint32_t, FilterLoadOptions* options) {
  ++host.calls;
  host.path = path;
  host.html = ReadFile(path);
  host.format = info->Format;
  host.page = options->PageNumber;
  ReadPictures(host.html, std::string(path).substr(0, std::string(path).rfind('/')));
  // The failure comes after the notes are taken, so a test of the failing road still knows the
  // path and the pictures.
  if (host.status != 1) return host.status;
  info->TotalPages = 3;
  info->XResolution = 96;
  info->YResolution = 96;
  info->PageWidthInches = 8.5;
  info->PageHeightInches = 11;
  return 1;
}

// Plays the host laying out HTML from memory. The empty path it leaves shows that no file name was
// passed.
int InfoFromMemory(const void* data, FilterFileInfo* info, uint32_t, uint64_t length, uint32_t,
                   FilterLoadOptions*) {
  ++host.calls;
  host.path.clear();
  host.html.assign(static_cast<const char*>(data), length);
  if (host.status != 1) return host.status;
  info->TotalPages = 2;
  info->XResolution = 96;
  info->YResolution = 96;
  info->PageWidthInches = 8.5;
  info->PageHeightInches = 11;
  return 1;
}

// Records the HTML and its pictures but draws nothing into the bitmap, so tests check what was
// passed and not pixels.
int LoadBitmapPath(const char* path, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, RowCallback, void*,
                   FilterLoadOptions* options, FilterFileInfo* info) {
  ++host.calls;
  host.path = path;
  host.html = ReadFile(path);
  host.page = options->PageNumber;
  host.format = info->Format;
  ReadPictures(host.html, std::string(path).substr(0, std::string(path).rfind('/')));
  return host.status;
}

// One fltInfo call with its storage. The record points into this same object, so a copy would
// still refer to the first one's info, slot and options.
struct Request {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterDataSlot slot{};
  FilterInfoRecord record{};
  VKRHANDLE file = VK_INVALID_RHANDLE;
  explicit Request(const std::string& path, int32_t page = 0) {
    // Clears the notes of the previous request, so a test must set host.status after building its
    // Request, not before.
    host = Host();
    file = V_RedirectedOpenA(path.c_str(), 0, 256);
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    record.FileName = nullptr;
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.FileInfoByPath = &InfoByPath;
    record.InfoFromMemory = &InfoFromMemory;
  }
  ~Request() {
    // The block stays null when the call failed or cached nothing. Freeing it here also removes
    // the files it names, which the first test checks after its inner scope.
    if (slot.Block) fltFreeData(slot.Block, 0);
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  }
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(MobFilter, InformationThroughTheHostInFolderMode) {
  ASSERT_FALSE(Dir().empty());
  std::string kept;
  {
    Request r(Path("palmdoc_utf8.mobi"), 0);
    ASSERT_EQ(fltInfo(&r.record), 1);
    EXPECT_EQ(host.format, static_cast<uint32_t>(VK_FMT_HTML));
    EXPECT_EQ(host.page, 1);
    EXPECT_EQ(r.info.Format, VK_FMT_MOBI);
    EXPECT_EQ(r.info.TotalPages, 3);
    EXPECT_EQ(r.info.PageNumber, 1);  // 0 is reported as 1
    EXPECT_EQ(r.options.PageNumber, 1);
    // The fake's paper size times its resolution: 8.5 x 96 = 816 and 11 x 96 = 1056.
    EXPECT_EQ(r.info.Width, 816);
    EXPECT_EQ(r.info.Height, 1056);
    EXPECT_DOUBLE_EQ(r.info.PageWidthInches, 8.5);
    EXPECT_EQ(r.info.BitsPerPixel, 24);
    EXPECT_STREQ(r.info.Compression, "None");
    // Bytes per row times rows: 816 x 24 bits is 2448 bytes, times 1056 is 2585088.
    EXPECT_EQ(r.info.SizeDisk, 1056ull * ((816 * 24 + 7) / 8));
    // The charset meta element right after <head>.
    EXPECT_NE(host.html.find("<head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" /><title>"),
              std::string::npos);
    // Pictures by their recindex values: 1, 2, 1 again, 4 (3 is the cover).
    ASSERT_EQ(host.pictures.size(), 4u);
    EXPECT_EQ(host.pictures[0], ReadFile(Path("picture1.bin")));
    EXPECT_EQ(host.pictures[1], ReadFile(Path("picture2.bin")));
    EXPECT_EQ(host.pictures[2], ReadFile(Path("picture1.bin")));
    EXPECT_EQ(host.pictures[3], ReadFile(Path("picture4.bin")));
    EXPECT_EQ(host.html.find("recindex"), std::string::npos);
    kept = host.path;
    // The HTML file outlives the call, since the block in the slot still names it.
    EXPECT_TRUE(Exists(kept));
    ASSERT_NE(r.slot.Block, nullptr);
    auto* block = static_cast<MobiBlock*>(r.slot.Block);
    ASSERT_NE(block->imageFiles, nullptr);
    // Collects the HTML path and the first picture's path, one per line, because the block that
    // holds the names is gone once the scope ends.
    kept += "\n" + std::string(block->imageFiles[0]);
    // A later call on the cached book re-clamps the page only.
    r.options.PageNumber = 9;
    ASSERT_EQ(fltInfo(&r.record), 1);
    // Still 1: the second call answered from the block in the slot without asking the host again.
    // Page 9 is brought down to 3, the page count the host gave the first time.
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(r.info.PageNumber, 3);
  }
  // fltFreeData removed the HTML file and the pictures.
  std::stringstream ss(kept);
  for (std::string line; std::getline(ss, line);) EXPECT_FALSE(Exists(line)) << line;
}

TEST(MobFilter, CodePage1252BookGetsNoMetaElement) {
  ASSERT_FALSE(Dir().empty());
  Request r(Path("palmdoc_1252.mobi"), 1);
  ASSERT_EQ(fltInfo(&r.record), 1);
  EXPECT_EQ(host.html.find("<meta"), std::string::npos);
  // The accented letter is still the single byte E9, so the text reaches the host in its own code
  // page, not converted to UTF-8.
  EXPECT_NE(host.html.find("Caf\xe9"), std::string::npos);
}

TEST(MobFilter, FailuresLeaveNothingBehind) {
  ASSERT_FALSE(Dir().empty());
  {
    Request r(Path("palmdoc_utf8.mobi"), 1);
    host.status = VK_ERR_NOT_AVAILABLE;  // no HTML-to-PDF engine here
    EXPECT_EQ(fltInfo(&r.record), VK_ERR_NOT_AVAILABLE);
    // With no block there is nothing for fltFreeData to clean up, so the HTML file has to be gone
    // by the time fltInfo returns.
    EXPECT_EQ(r.slot.Block, nullptr);
    EXPECT_FALSE(Exists(host.path));
    ASSERT_EQ(host.pictures.size(), 4u);
  }
  {
    Request r(Path("picture1.bin"), 1);
    EXPECT_EQ(fltInfo(&r.record), VK_ERR_FORMAT);
    // A file that is no MOBI book is refused before the host is called.
    EXPECT_EQ(host.calls, 0);
  }
  Request r(Path("palmdoc_utf8.mobi"), 1);
  // Changes the record's handle and not r.file, so the destructor still closes the real one.
  r.record.File = -1;
  EXPECT_EQ(fltInfo(&r.record), VK_ERR_END_OF_DATA);
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltFreeData(nullptr, 0), 1);
}

TEST(MobFilter, LoadWithoutCachedBookUsesAndRemovesItsFiles) {
  ASSERT_FALSE(Dir().empty());
  // No Request is built here, so the notes are reset by hand.
  host = Host();
  const std::string path = Path("huff_utf8.mobi");
  FilterFileInfo info{};
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 2;
  // An empty slot means no cached book: fltLoad has to open FileName and build the HTML itself.
  FilterDataSlot slot{};
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = sizeof bitmap;
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.FileInfo = &info;
  load.Slot = &slot;
  load.Options = &options;
  load.Bitmap = &bitmap;
  load.LoadBitmapPath = &LoadBitmapPath;
  ASSERT_EQ(fltLoad(&load), 1);
  EXPECT_EQ(host.page, 2);
  EXPECT_EQ(host.format, static_cast<uint32_t>(VK_FMT_HTML));
  ASSERT_EQ(host.pictures.size(), 4u);
  EXPECT_EQ(host.pictures[3], ReadFile(Path("picture4.bin")));
  // Gone without a call to fltFreeData, unlike the files of a cached book.
  EXPECT_FALSE(Exists(host.path));
  load.FileName = "/nonexistent/book.mobi";
  EXPECT_EQ(fltLoad(&load), VK_ERR_FILE_OPEN);
}

// The kernel's temporary-file mode setter comes with the EPUB plug-in's
// work; until it is there, memory mode cannot be switched on.
using SetModeFunction = int (*)(int);
// Looked up by name at run time, so this program links even with a kernel that lacks the function;
// the result is then null and the test is skipped.
SetModeFunction SetTempFileMode() {
  return reinterpret_cast<SetModeFunction>(dlsym(RTLD_DEFAULT, "V_SetTempFileMode"));
}

// Gathers 6 bits per character and gives out a byte as soon as 8 are there. It stops at the first
// character outside the alphabet, which includes the '=' padding. For "/9g=" the values 63, 61 and
// 32 give FF D8, and the 2 bits left over are dropped.
std::string FromBase64(const std::string& in) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int have = 0;
  for (char c : in) {
    const size_t v = alphabet.find(c);
    if (v == std::string::npos) break;
    // Old bits are not cleared: at most the low 12 are of use, so it does no harm when earlier
    // ones are shifted out at the top.
    bits = bits << 6 | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += static_cast<char>((bits >> have) & 0xFF);
    }
  }
  return out;
}

TEST(MobFilter, MemoryModeEmbedsPicturesAndWritesNothing) {
  ASSERT_FALSE(Dir().empty());
  SetModeFunction set = SetTempFileMode();
  if (!set) GTEST_SKIP() << "no temporary-file mode setter in this kernel yet";
  // Sets mode 0 again however the test ends, a failed ASSERT or a skip included. It is declared
  // before the Request and so destroyed after it, which keeps the mode unchanged while the block
  // is freed.
  struct Restore {
    SetModeFunction set;
    ~Restore() { set(0); }
  } restore{set};
  if (set(3) != 1 || V_GetTempFileMode() != 3) GTEST_SKIP() << "memory mode refused";
  Request r(Path("palmdoc_utf8.mobi"), 1);
  ASSERT_EQ(fltInfo(&r.record), 1);
  EXPECT_TRUE(host.path.empty());
  // The 2 pages of InfoFromMemory, not the 3 of InfoByPath.
  EXPECT_EQ(r.info.TotalPages, 2);
  static const std::regex uri("src=\"data:image;base64,([^\"]*)\"");
  std::vector<std::string> shown;
  for (std::sregex_iterator i(host.html.begin(), host.html.end(), uri), e; i != e; ++i)
    shown.push_back(FromBase64((*i)[1].str()));
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], ReadFile(Path("picture1.bin")));
  EXPECT_EQ(shown[1], ReadFile(Path("picture2.bin")));
  EXPECT_EQ(shown[2], ReadFile(Path("picture1.bin")));
  EXPECT_EQ(shown[3], ReadFile(Path("picture4.bin")));
  auto* block = static_cast<MobiBlock*>(r.slot.Block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->htmlFile[0], 0);
  EXPECT_EQ(block->imageFiles, nullptr);
}

// A stand-alone callback for the threads: it touches no shared state. A file that another thread
// had already removed would read as empty and give an error, so a success shows that the HTML was
// there during the call.
int QuietLoad(const char* path, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, RowCallback, void*,
              FilterLoadOptions*, FilterFileInfo*) {
  return ReadFile(path).find("<img src=") != std::string::npos ? 1 : VK_ERR_FORMAT;
}

TEST(MobFilter, ConcurrentLoadsOfOneBook) {
  ASSERT_FALSE(Dir().empty());
  const std::string path = Path("huff_utf8.mobi");
  // Without a cached block every call builds its own; with one they share it.
  Request cached(Path("huff_utf8.mobi"), 1);
  ASSERT_EQ(fltInfo(&cached.record), 1);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        FilterFileInfo info{};
        FilterLoadOptions options{};
        options.uStructSize = VK_LOADOPTIONS_SIZE;
        options.PageNumber = 1 + i;
        FilterDataSlot empty{};
        BITMAPHANDLE bitmap{};
        bitmap.uStructSize = sizeof bitmap;
        FilterLoadRecord load{};
        load.FileName = path.c_str();
        load.FileInfo = &info;
        // Odd threads share the cached block, even ones start from an empty slot, so both roads
        // run at once on the same book.
        load.Slot = t % 2 ? &cached.slot : &empty;
        load.Options = &options;
        load.Bitmap = &bitmap;
        load.LoadBitmapPath = &QuietLoad;
        if (fltLoad(&load) == 1) ++good;
      }
    });
  for (std::thread& t : threads) t.join();
  // 4 threads with 3 loads each.
  EXPECT_EQ(good.load(), 12);
}

TEST(MobFilter, EmbeddedPicturesFollowTheirIndex) {
  uint8_t tiny[] = {0xFF, 0xD8};
  uint8_t other[] = {'G', 'I', 'F', '8', '9', 'a', 1};
  uint8_t* data[] = {tiny, other};
  int32_t sizes[] = {2, 7};
  // The record numbers of the two pictures. With 5 as the last argument below, recindex 00001 gets
  // the data of record 5 and 00002 that of record 6.
  int32_t records[] = {5, 6};
  MobiImageList list;
  list.data = data;
  list.sizes = sizes;
  list.records = records;
  list.count = 2;
  GrowBuffer text;
  const std::string html = "<img recindex=\"00002\" /><img recindex=\"00001\"/><img recindex=\"00009\" />";
  ASSERT_EQ(text.AppendBytes(html.data(), html.size()), 1);
  ASSERT_EQ(Mobi_EmbedImages(&text, &list, 5), 1);
  const std::string out(static_cast<const char*>(text.data), text.length);
  // The pictures come out in the order of the text, not of the list. Index 9 has no picture, so
  // its element stays as it was, and the call still succeeds.
  EXPECT_EQ(out,
            "<img src=\"data:image;base64,R0lGODlhAQ==\" /><img src=\"data:image;base64,/9g=\"/>"
            "<img recindex=\"00009\" />");
}

TEST(MobFilter, MetaOnlyForUtf8AndExactHead) {
  struct Case {
    int32_t utf8;
    const char* in;
    const char* out;
  } cases[] = {
      {1, "<html><head></head>", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" /></head>"},
      {1, "<HTML><HEAD></HEAD>", "<HTML><HEAD></HEAD>"},
      {0, "<html><head></head>", "<html><head></head>"},
  };
  for (const Case& c : cases) {
    MobiReader reader;
    reader.utf8 = c.utf8;
    ASSERT_EQ(reader.text.AppendBytes(c.in, std::strlen(c.in)), 1);
    // Returns 1 also when nothing is inserted, as for the upper-case head and the book that is not
    // UTF-8.
    ASSERT_EQ(Mobi_AddCharsetMeta(&reader), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(reader.text.data), reader.text.length), c.out);
  }
}

TEST(MobFilter, Utf16TextBecomesUtf8BeforeReferences) {
  GrowBuffer text;
  const char16_t* src = u"<p>\u00e9</p>";
  // The big-endian byte order mark. The loop then writes each unit high byte first, so the
  // accented letter is 00 E9 going in and C3 A9 coming out.
  std::string be("\xFE\xFF", 2);
  for (const char16_t* p = src; *p; ++p) {
    be += static_cast<char>(*p >> 8);
    be += static_cast<char>(*p & 0xFF);
  }
  ASSERT_EQ(text.AppendBytes(be.data(), be.size()), 1);
  // No pictures are passed and the text refers to none, so the change of encoding is all that can
  // show in the result.
  ASSERT_EQ(Mobi_PointToImageFiles(&text, nullptr, 0, nullptr), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(text.data), text.length), "<p>\xC3\xA9</p>");
}

}  // namespace
