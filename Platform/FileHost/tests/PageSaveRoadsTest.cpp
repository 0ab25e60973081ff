// Pages saved through the host as they are decoded or drawn: the bytes of
// the whole page's save for every kind of picture file and for a plug-in's
// bands, the road each save took (coded as it came, or whole) as the host
// counted it, a mapped file's pages handed back behind the decode, and
// damaged files failing as their page load does without leaving a file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PageFileWriter.h"
#include "RedirectedFile.h"
#include "TestSupport.h"
#include "VkFixtureCache.h"

using namespace vkfiltest;

namespace {

struct RowRoadCase {
  const char* file;
  int32_t page;
  int32_t bpp;    // depth asked (0: the picture's own)
  bool asDrawn;   // saved as decoded; else whole
};

const RowRoadCase kCases[] = {
    // TIFF pages in strips, scanline by scanline.
    {"t_rgb_lzw.tif", 1, 0, true},
    {"t_rgb_lzw_predictor.tif", 1, 0, true},
    {"t_rgb_plain_odd.tif", 1, 0, true},
    {"t_rgb_deflate.tif", 1, 0, true},
    {"t_rgb_jpeg.tif", 1, 0, true},
    {"t_rgb_turned.tif", 1, 0, true},
    {"t_grey_deflate.tif", 1, 0, true},
    {"t_grey_deflate.tif", 1, 8, true},
    {"t_grey_deflate_predictor.tif", 1, 0, true},
    {"t_grey4_lzw.tif", 1, 0, true},
    {"t_palette_packbits.tif", 1, 0, true},
    {"t_bilevel_g4.tif", 1, 0, true},
    {"t_bilevel_one.tif", 1, 0, true},
    {"t_pages.tif", 1, 0, true},
    {"t_pages.tif", 2, 0, true},
    {"t_pages.tif", 3, 0, true},
    {"t_pages.tif", 4, 0, true},
    // Over a MiB: the file is mapped, and its pages handed back as rows go.
    {"t_rgb_mapped.tif", 1, 0, true},
    // Converted: another depth asked, or pages libtiff's RGBA reader serves.
    {"t_grey_deflate.tif", 1, 24, false},
    {"t_pages.tif", 2, 1, false},
    {"t_tiled.tif", 1, 0, false},
    {"t_separate.tif", 1, 0, false},
    {"t_ycbcr_jpeg.tif", 1, 0, false},
    {"t_cmyk.tif", 1, 0, false},
    {"t_grey16.tif", 1, 0, false},
    {"t_rgba.tif", 1, 0, false},
    {"t_grey2.tif", 1, 0, false},
    // BMP rows as stored, either way up.
    {"b_rgb.bmp", 1, 0, true},
    {"b_rgb_top_down.bmp", 1, 0, true},
    {"b_palette.bmp", 1, 0, true},
    {"b_palette_top_down.bmp", 1, 0, true},
    {"b_bilevel.bmp", 1, 0, true},
    {"b_one.bmp", 1, 0, true},
    {"b_rgb_mapped.bmp", 1, 0, true},
    {"b_rgb.bmp", 1, 8, false},
    {"b_rgba.bmp", 1, 0, false},
    {"b_rle8.bmp", 1, 0, false},
    // GIF files' first frame on its screen, row by row: Pillow's,
    // ImageMagick's and ours (local colours, a frame off the screen's
    // corner or past its edges, frames after it).
    {"g_plain.gif", 1, 0, true},
    {"g_bilevel.gif", 1, 0, true},
    {"g_rich.gif", 1, 0, true},
    {"g_pil_frames.gif", 1, 0, true},
    {"g_magick.gif", 1, 0, true},
    {"g_magick_transparent.gif", 1, 0, true},
    {"g_local_offset.gif", 1, 0, true},
    {"g_clipped.gif", 1, 0, true},
    {"g_two_controls.gif", 1, 0, true},
    {"g_mapped.gif", 1, 0, true},
    {"g_two_frames.gif", 1, 0, true},
    {"g_bilevel.gif", 1, 8, false},
    {"g_magick.gif", 1, 24, false},
    {"g_pil_frames.gif", 2, 0, false},
    // Interlaced: the last pass's rows come after half of the frame.
    {"g_palette.gif", 1, 0, false},
    {"g_rich_interlaced.gif", 1, 0, false},
    {"p_rgb.png", 1, 0, true},
    {"p_rgb_mapped.png", 1, 0, true},
    {"p_rgb.png", 1, 8, false},
    {"p_alpha.png", 1, 0, false},
    // JPEG rows as decoded, the plug-in's or the host's (CMYK).
    {"j_rgb.jpg", 1, 0, true},
    {"j_rgb.jpg", 1, 8, false},
    {"j_cmyk.jpg", 1, 0, true},
    {"j_cmyk.jpg", 1, 1, false},
};

// Damaged files: TIFF strips unreadable from the middle down, a GIF's
// first frame from the middle down, or its second frame, so that rows have
// gone out when the decode fails. (A BMP or GIF cut short fails its open.)
const RowRoadCase kDamaged[] = {
    {"t_rgb_deflate_bad.tif", 1, 0, true},
    {"t_grey_deflate_predictor_bad.tif", 1, 0, true},
    {"g_bad_frame1.gif", 1, 0, true},
    {"g_bad_frame2.gif", 1, 0, true},
};

std::string FixtureFolder() {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const std::string script = std::string(scripts ? scripts : "scripts/fixtures") + "/make_row_road_pictures.py";
  const std::string dir = vk_fixture_cache::KeyedFolder("row_road_pictures", vk_fixture_cache::HashFile(script));
  if (!vk_fixture_cache::MakeOnceByCommand(
          dir, "made", "/usr/bin/python3 '" + script + "' '" + dir + "' >'" + dir + "/.make.log' 2>&1"))
    return std::string();
  return dir;
}

FileHostLoadRequest Request(const RowRoadCase& c) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = c.page;
  request.BitsPerPixel = c.bpp;
  request.Order = VK_ORDER_BGR;
  return request;
}

// Which road the save took, by the host's counts.
struct Roads {
  uint64_t asDrawn, whole, declined;
  static Roads Now() {
    const vkfil::PageSaveRoads& r = vkfil::PageSaveRoadCounts();
    return {r.asDrawn.load(), r.whole.load(), r.declined.load()};
  }
};

// One save's road: 1 as drawn, 0 whole; -1 for anything else (a decline
// found only once started, or no save counted).
int RoadOf(const Roads& before) {
  const Roads now = Roads::Now();
  if (now.declined != before.declined) return -1;
  if (now.asDrawn == before.asDrawn + 1 && now.whole == before.whole) return 1;
  if (now.whole == before.whole + 1 && now.asDrawn == before.asDrawn) return 0;
  return -1;
}

// The case's file opened and its page loaded whole.
struct Opened {
  VkFileHostDocument* doc = nullptr;
  Bitmap page;
  int opened, loaded = VK_ERR_NOT_AVAILABLE;
  Opened(const std::string& path, const FileHostLoadRequest& request)
      : opened(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &doc)) {
    if (opened == VK_SUCCESS) loaded = V_FileHostLoadPage(doc, &request, &page.h);
  }
  ~Opened() {
    if (doc) EXPECT_EQ(VK_SUCCESS, V_FileHostClose(doc));
  }
};

int64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// The host maps files from this size up, and hands back the pages a
// decode has passed.
bool MappedByTheHost(const std::string& path) { return FileSize(path) >= vkfil::FileBytes::kMapFrom; }

// Once a decode has read the whole mapped file front to back, less than all
// of it is resident: what the decode passed went back.
void ExpectPassedPagesHandedBack(const std::string& path) {
  const long fileKb = static_cast<long>(FileSize(path) / 1024);
  const long residentKb = ResidentKbOfFile(path);
  EXPECT_GE(residentKb, 0) << "no mapping of " << path;
  EXPECT_LT(residentKb, fileKb) << "kB of " << path << " resident after the save";
}

bool PillowAndTools() {
  return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1 && command -v tiffcp >/dev/null && "
                     "command -v convert >/dev/null") == 0;
}

}  // namespace

namespace {

// The case's page saved to a file and to a pipe in BMP and PNG, with and
// without a resolution: the whole page's bytes each time, by the road the
// case names (a pipe saves BMP whole: its rows cannot go to their places).
void ExpectWholePagesSave(const std::string& fixtures, const ScratchDir& dir, const RowRoadCase& c) {
  const bool mapped = MappedByTheHost(fixtures + "/" + c.file);
  if (std::strstr(c.file, "_mapped")) ASSERT_TRUE(mapped) << c.file << " is too small to be mapped";
  for (const int32_t format : {VK_FMT_BMP, VK_FMT_PNG})
    for (const int32_t resolution : {0, 120}) {
      SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page) + " at " + std::to_string(c.bpp) +
                   " bits" + (format == VK_FMT_BMP ? " bmp " : " png ") + std::to_string(resolution));
      const FileHostLoadRequest request = Request(c);
      Opened file(fixtures + "/" + c.file, request);
      ASSERT_EQ(VK_SUCCESS, file.loaded) << V_FileHostLastError();
      VkFileHostDocument* doc = file.doc;
      BITMAPHANDLE& page = file.page.h;
      if (resolution > 0) page.XResolution = page.YResolution = resolution;
      const std::string whole = dir / "whole.out", saved = dir / "saved.out";
      ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(whole.c_str(), &page, format, 0, 0, nullptr));
      const Roads before = Roads::Now();
      ASSERT_EQ(VK_SUCCESS, V_FileHostSavePageA(doc, &request, saved.c_str(), format, resolution))
          << V_FileHostLastError();
      EXPECT_EQ(c.asDrawn ? 1 : 0, RoadOf(before));
      const std::string expected = ReadFile(whole);
      EXPECT_GT(expected.size(), 54u);
      EXPECT_TRUE(expected == ReadFile(saved));
      if (c.asDrawn && mapped) ExpectPassedPagesHandedBack(fixtures + "/" + c.file);
      // Every stream the save writes into the pipe: one, the whole save's
      // bytes (a save begun and given up would leave a stream before it).
      const std::string pipe = dir / "pipe.out";
      ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
      std::vector<std::string> streams;
      std::atomic<bool> done{false}, finished{false};
      std::thread reader([&] {
        for (;;) {
          std::string got = ReadFile(pipe);
          const bool last = done.load();
          if (!last || !got.empty()) streams.push_back(std::move(got));
          if (last) break;
        }
        finished = true;
      });
      const Roads beforePipe = Roads::Now();
      EXPECT_EQ(VK_SUCCESS, V_FileHostSavePageA(doc, &request, pipe.c_str(), format, resolution))
          << V_FileHostLastError();
      EXPECT_EQ(c.asDrawn && format == VK_FMT_PNG ? 1 : 0, RoadOf(beforePipe));
      // Frees the reader waiting for another stream.
      done = true;
      while (!finished) {
        const int release = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) ::close(release);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      reader.join();
      ::unlink(pipe.c_str());
      ASSERT_EQ(1u, streams.size()) << "streams through the pipe";
      EXPECT_TRUE(expected == streams[0]) << streams[0].size() << " bytes through the pipe";
    }
}

bool WithoutBandCall() { return std::getenv("VK_TEST_NO_BAND_CALL") != nullptr; }

}  // namespace

TEST(PictureSaveRoads, SavedAsDecodedIsTheWholePagesSave) {
  if (WithoutBandCall()) GTEST_SKIP() << "the run with a plug-in lacking the band call";
  if (!PillowAndTools()) GTEST_SKIP() << "Pillow, tiffcp or ImageMagick missing";
  const std::string fixtures = FixtureFolder();
  ASSERT_FALSE(fixtures.empty());
  ScratchDir dir;
  for (const RowRoadCase& c : kCases) ExpectWholePagesSave(fixtures, dir, c);
}

// A JPEG plug-in that decodes whole only: colour files are its whole
// decode, CMYK ones keep the host's own rows. Run apart, the plug-in being
// a copy of ours whose band call is renamed.
TEST(PictureSaveRoads, PluginWithoutTheBandCall) {
  if (!WithoutBandCall()) GTEST_SKIP() << "run by PictureSaveRoads.PluginWithoutTheBandCallRunsApart";
  const std::string fixtures = FixtureFolder();
  ASSERT_FALSE(fixtures.empty());
  ScratchDir dir;
  const RowRoadCase cases[] = {{"j_rgb.jpg", 1, 0, false}, {"j_cmyk.jpg", 1, 0, true}};
  for (const RowRoadCase& c : cases) ExpectWholePagesSave(fixtures, dir, c);
  void* plugin = dlopen("libvfcmp.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, plugin) << "the colour file was the plug-in's";
  EXPECT_NE(nullptr, dlsym(plugin, "fltLoadBuffer"));
  EXPECT_EQ(nullptr, dlsym(plugin, "fltLoadBufferBands"));
  dlclose(plugin);
}

TEST(PictureSaveRoads, PluginWithoutTheBandCallRunsApart) {
  if (WithoutBandCall()) GTEST_SKIP() << "the run itself";
  if (!PillowAndTools()) GTEST_SKIP() << "Pillow, tiffcp or ImageMagick missing";
  const char* from = std::getenv("VK_LIB_DIR");
  ASSERT_NE(nullptr, from);
  ScratchDir dir;
  const std::string lib = dir / "lib";
  ASSERT_TRUE(LibraryFolderWithout(from, lib, "libvfcmp.so"));
  std::string plugin = ReadFile(std::string(from) + "/libvfcmp.so");
  const std::string call("fltLoadBufferBands\0", 19);
  size_t renamed = 0;
  for (size_t at = plugin.find(call); at != std::string::npos; at = plugin.find(call, at + 1), ++renamed)
    plugin[at + 17] = 'X';
  ASSERT_GT(renamed, 0u);
  WriteFile(lib + "/libvfcmp.so", plugin);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const std::string cmd = "VK_TEST_NO_BAND_CALL=1 LD_LIBRARY_PATH='" + lib + "' '" + self +
                          "' --gtest_filter=PictureSaveRoads.PluginWithoutTheBandCall > '" + dir / "child.log" +
                          "' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string log = ReadFile(dir / "child.log");
  EXPECT_EQ(0, rc) << log;
  EXPECT_NE(std::string::npos, log.find("[  PASSED  ] 1 test.")) << log;
}

TEST(PictureSaveRoads, DamagedFilesFailAsTheirLoadAndLeaveNoFile) {
  if (!PillowAndTools()) GTEST_SKIP() << "Pillow, tiffcp or ImageMagick missing";
  const std::string fixtures = FixtureFolder();
  ASSERT_FALSE(fixtures.empty());
  ScratchDir dir;
  for (const RowRoadCase& c : kDamaged)
    for (const int32_t format : {VK_FMT_BMP, VK_FMT_PNG}) {
      SCOPED_TRACE(std::string(c.file) + (format == VK_FMT_BMP ? " bmp" : " png"));
      const FileHostLoadRequest request = Request(c);
      Opened file(fixtures + "/" + c.file, request);
      ASSERT_EQ(VK_SUCCESS, file.opened) << V_FileHostLastError();
      VkFileHostDocument* doc = file.doc;
      const int loaded = file.loaded;
      EXPECT_EQ(VK_ERR_FORMAT, loaded);
      const std::string failed = dir / "failed.out";
      const Roads before = Roads::Now();
      EXPECT_EQ(loaded, V_FileHostSavePageA(doc, &request, failed.c_str(), format, 0));
      EXPECT_EQ(c.asDrawn ? 1 : 0, RoadOf(before));
      EXPECT_FALSE(Exists(failed));
    }
  for (const char* name : {"b_rgb_bad.bmp", "g_cut.gif"}) {
    VkFileHostDocument* cut = nullptr;
    EXPECT_EQ(VK_ERR_FORMAT, V_FileHostOpenA((fixtures + "/" + name).c_str(), nullptr, nullptr, &cut)) << name;
  }
}

namespace {

void ExpectPagesSavedAtOnceAsAlone(const std::string& fixtures, const char* name) {
  ScratchDir dir;
  const RowRoadCase first = {name, 1, 0, true};
  Opened file(fixtures + "/" + first.file, Request(first));
  ASSERT_EQ(VK_SUCCESS, file.loaded) << V_FileHostLastError();
  constexpr int kPages = 4, kRounds = 3;
  std::string alone[kPages];
  for (int page = 1; page <= kPages; ++page) {
    const RowRoadCase c = {first.file, page, 0, true};
    const FileHostLoadRequest request = Request(c);
    const std::string path = dir / ("alone" + std::to_string(page) + ".png");
    ASSERT_EQ(VK_SUCCESS, V_FileHostSavePageA(file.doc, &request, path.c_str(), VK_FMT_PNG, 0));
    alone[page - 1] = ReadFile(path);
  }
  const Roads before = Roads::Now();
  std::vector<std::thread> threads;
  int failures[kPages] = {};
  for (int page = 1; page <= kPages; ++page)
    threads.emplace_back([&, page] {
      const RowRoadCase c = {first.file, page, 0, true};
      const FileHostLoadRequest request = Request(c);
      for (int round = 0; round < kRounds; ++round) {
        const std::string png = dir / ("page" + std::to_string(page) + "_" + std::to_string(round) + ".png");
        failures[page - 1] += V_FileHostSavePageA(file.doc, &request, png.c_str(), VK_FMT_PNG, 0) != VK_SUCCESS;
        failures[page - 1] += ReadFile(png) != alone[page - 1];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int page = 0; page < kPages; ++page) EXPECT_EQ(0, failures[page]) << "page " << page + 1;
  EXPECT_EQ(before.asDrawn + kPages * kRounds, Roads::Now().asDrawn);
  if (MappedByTheHost(fixtures + "/" + name)) ExpectPassedPagesHandedBack(fixtures + "/" + name);
}

}  // namespace

// Pages of one open TIFF file saved on several threads at once, as they
// are decoded: each the bytes of its page saved alone. Over a MiB, the file
// is mapped, and each decode hands back the pages it has read only.
TEST(PictureSaveRoads, PagesSavedAtOnceAreThePagesSavedAlone) {
  if (!PillowAndTools()) GTEST_SKIP() << "Pillow, tiffcp or ImageMagick missing";
  const std::string fixtures = FixtureFolder();
  ASSERT_FALSE(fixtures.empty());
  ASSERT_TRUE(MappedByTheHost(fixtures + "/t_pages_mapped.tif"));
  for (const char* name : {"t_pages.tif", "t_pages_mapped.tif"}) {
    SCOPED_TRACE(name);
    ExpectPagesSavedAtOnceAsAlone(fixtures, name);
  }
}

// A plug-in's page handed over in bands top-down is coded as it comes; one
// sent bottom-up is declined at its first band and saved whole, with the
// same bytes.
TEST(DocumentSaveRoads, BandsTopDownAreSavedAsDrawnAndBottomUpOnesWhole) {
  ASSERT_EQ(VK_SUCCESS, RegisterTestFilter(VK_CONCURRENT_PARALLEL));
  ScratchDir dir;
  const struct {
    const char* body;
    bool asDrawn;
  } cases[] = {{"width=37 height=23 band=5", true}, {"width=37 height=23 band=5 bottomup=1", false}};
  for (const auto& c : cases)
    for (const int32_t format : {VK_FMT_BMP, VK_FMT_PNG}) {
      SCOPED_TRACE(std::string(c.body) + (format == VK_FMT_BMP ? " bmp" : " png"));
      const std::string path = dir / "page.vkt";
      WriteFile(path, std::string("VKTESTDOC\n") + c.body + "\n");
      const RowRoadCase page = {"page.vkt", 1, 0, c.asDrawn};
      const FileHostLoadRequest request = Request(page);
      Opened file(path, request);
      ASSERT_EQ(VK_SUCCESS, file.loaded) << V_FileHostLastError();
      const std::string whole = dir / "whole.out", saved = dir / "saved.out";
      ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(whole.c_str(), &file.page.h, format, 0, 0, nullptr));
      const Roads before = Roads::Now();
      ASSERT_EQ(VK_SUCCESS, V_FileHostSavePageA(file.doc, &request, saved.c_str(), format, 0)) << V_FileHostLastError();
      const Roads after = Roads::Now();
      EXPECT_EQ(c.asDrawn ? 1u : 0u, after.asDrawn - before.asDrawn);
      EXPECT_EQ(c.asDrawn ? 0u : 1u, after.declined - before.declined);
      EXPECT_EQ(c.asDrawn ? 0u : 1u, after.whole - before.whole);
      const std::string expected = ReadFile(whole);
      EXPECT_GT(expected.size(), 54u);
      EXPECT_TRUE(expected == ReadFile(saved));
    }
}
