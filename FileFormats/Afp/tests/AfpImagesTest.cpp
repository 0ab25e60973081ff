// Pages with IOCA images, IM images, object containers and GOCA graphics
// through fltLoad with the host's decoder, against the pages PIL draws from
// the model (make_afp_image_fixtures.py), and the edge cases of placing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AfpDocument.h"
#include "AfpTestSupport.h"
#include "RecordingEngine.h"
#include "VkFixtureCache.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

namespace {

const std::string& ImageFixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    const std::string py = python && *python ? python : "/usr/bin/python3";
    const uint64_t key = vk_fixture_cache::HashFile(from + "/make_afp_image_fixtures.py",
                                                    vk_fixture_cache::HashFile(from + "/make_ioca_fixtures.py"));
    const std::string d = vk_fixture_cache::KeyedFolder("afp_image_fixtures", key);
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_afp_image_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

std::string ScriptDir() {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  return scripts ? scripts : "scripts/fixtures";
}

struct ImRegion {
  std::string stream, kind;
  int dpi = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<ImRegion> Regions() {
  std::vector<ImRegion> out;
  std::ifstream in(ImageFixtureDir() + "/model.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    ImRegion r;
    if (words >> r.stream >> r.dpi >> r.kind >> r.x0 >> r.y0 >> r.x1 >> r.y1) out.push_back(r);
  }
  return out;
}

struct ImPage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  int Grey(int x, int y) const {
    const uint8_t* p = At(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  }
};

ImPage ImReadPnm(const std::string& path) {
  ImPage p;
  const std::string bytes = vk_fixture_cache::FileBytes(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> p.width >> p.height >> maxValue;
  in.get();
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return p;
}

void ImWritePnm(const std::string& path, const ImPage& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.width << " " << p.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
}

// One page through fltLoad with the host's decoder; rows come B, G, R.
int ImRender(const std::string& path, int dpi, ImPage* page, int32_t pageNumber = 1) {
  const int width = static_cast<int>(12240 / (15.0 / (dpi / 96.0)));
  const int height = static_cast<int>(15840 / (15.0 / (dpi / 96.0)));
  AfpLoadCall call(path, pageNumber, width, height, dpi);
  call.record.LoadFromMemory = V_LoadBitmapMemoryA;
  const int status = call.Run();
  page->width = width;
  page->height = height;
  page->rgb.assign(call.pixels.size(), 255);
  for (size_t i = 0; i + 2 < call.pixels.size(); i += 3) {
    page->rgb[i] = call.pixels[i + 2];
    page->rgb[i + 1] = call.pixels[i + 1];
    page->rgb[i + 2] = call.pixels[i];
  }
  return status;
}

bool ImInk(const ImPage& p, int x, int y) { return p.Inside(x, y) && p.Grey(x, y) < 160; }

bool InkNear(const ImPage& p, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (ImInk(p, x + dx, y + dy)) return true;
  return false;
}

// Resampled edges differ between resamplers: a pixel agrees when its grey
// is within a third of the range of the expected one.
double Agreement(const ImPage& got, const ImPage& want, const ImRegion& r) {
  int64_t same = 0, all = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      if (!got.Inside(x, y)) continue;
      same += std::abs(got.Grey(x, y) - want.Grey(x, y)) <= 85;
      ++all;
    }
  return all ? static_cast<double>(same) / all : 0;
}

double Iou(const ImPage& got, const ImPage& want, const ImRegion& r, bool dilate) {
  int64_t both = 0, either = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const bool g = dilate ? InkNear(got, x, y) : ImInk(got, x, y);
      const bool w = dilate ? InkNear(want, x, y) : ImInk(want, x, y);
      both += g && w;
      either += g || w;
    }
  return either ? static_cast<double>(both) / either : 1.0;
}

bool ImBlank(const ImPage& got, const ImRegion& r) {
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      if (got.Inside(x, y) && got.Grey(x, y) < 250) return false;
  return true;
}

TEST(AfpImagePages, MatchTheModelPagesAtThreeResolutions) {
  const std::vector<ImRegion> regions = Regions();
  ASSERT_GE(regions.size(), 40u) << ImageFixtureDir();
  std::map<std::string, ImPage> rendered;
  std::ostringstream ssimRequests;
  std::vector<const ImRegion*> ssimRegions;
  const std::string scratch = vk_fixture_cache::TempRoot() + "afp_image_pages-" + std::to_string(getpid());
  vk_fixture_cache::RunShell("mkdir -p '" + scratch + "'");
  // The rendered pages take half a gigabyte: gone however the test ends.
  struct Remove {
    std::string dir;
    ~Remove() { vk_fixture_cache::RunShell("rm -rf '" + dir + "'"); }
  } remove{scratch};
  for (const ImRegion& r : regions) {
    SCOPED_TRACE(r.stream + " at " + std::to_string(r.dpi) + " " + r.kind);
    const std::string key = r.stream + "_" + std::to_string(r.dpi);
    if (!rendered.count(key)) {
      ImPage page;
      ASSERT_EQ(ImRender(ImageFixtureDir() + "/" + r.stream + ".afp", r.dpi, &page), 1);
      ImWritePnm(scratch + "/" + key + ".pnm", page);
      rendered[key] = page;
    }
    const ImPage& got = rendered[key];
    const ImPage want = ImReadPnm(ImageFixtureDir() + "/" + key + ".pnm");
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    if (r.kind == "bilevel") {
      EXPECT_GE(Agreement(got, want, r), 0.99);
    } else if (r.kind == "area") {
      EXPECT_GE(Iou(got, want, r, false), 0.97);
    } else if (r.kind == "line") {
      EXPECT_GE(Iou(got, want, r, true), 0.9);
    } else if (r.kind == "blank") {
      EXPECT_TRUE(ImBlank(got, r));
    } else if (r.kind == "colour") {
      ssimRequests << scratch << "/" << key << ".pnm " << ImageFixtureDir() << "/" << key << ".pnm " << r.x0 << " "
                   << r.y0 << " " << r.x1 << " " << r.y1 << "\n";
      ssimRegions.push_back(&r);
    }
  }
  const std::string list = scratch + "/ssim.txt", scores = scratch + "/scores.txt";
  {
    std::ofstream out(list);
    out << ssimRequests.str();
  }
  ASSERT_EQ(vk_fixture_cache::RunShell("/usr/bin/python3 '" + ScriptDir() + "/afp_image_compare.py' <'" + list +
                                       "' >'" + scores + "'"),
            0);
  std::ifstream in(scores);
  for (const ImRegion* r : ssimRegions) {
    double score = 0;
    ASSERT_TRUE(static_cast<bool>(in >> score));
    EXPECT_GE(score, 0.95) << r->stream << " at " << r->dpi << " box " << r->x0 << "," << r->y0;
  }
}

TEST(AfpImagePages, RedBilevelColourReachesThePage) {
  ImPage page;
  ASSERT_EQ(ImRender(ImageFixtureDir() + "/ioca_red.afp", 96, &page), 1);
  int red = 0, other = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
      else if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++other;
    }
  EXPECT_GT(red, 200);
  EXPECT_EQ(other, 0);
}

// Streams written here for the cases that need one field changed.
std::string ImB16(int32_t v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string ImB24(int32_t v) { return static_cast<char>((v >> 16) & 0xFF) + ImB16(v); }
std::string ImGeometry() { return std::string(2, '\0') + ImB16(14400) + ImB16(14400) + ImB24(12240) + ImB24(15840); }

std::string PageAround(const std::string& body, const std::string& before = "") {
  std::string s = before;
  AfpTest_Field(s, 0xA8A8, AfpTest_Name("DOC1"));
  AfpTest_Field(s, 0xA8AF, AfpTest_Name("PAGE1"));
  AfpTest_Field(s, 0xA6AF, ImGeometry());
  s += body;
  AfpTest_Field(s, 0xA9AF, AfpTest_Name("PAGE1"));
  AfpTest_Field(s, 0xA9A8, AfpTest_Name("DOC1"));
  return s;
}

std::string WriteStream(const std::string& name, const std::string& bytes) {
  const std::string path = AfpTest_ScratchDir() + "/" + name + ".afp";
  AfpTest_Write(path, bytes);
  return path;
}

int InkCount(const ImPage& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += ImInk(p, x, y);
  return n;
}

// The host's decoder, counting the segments it is handed.
int g_decodes = 0;
int CountingDecoder(const void* data, BITMAPHANDLE* bitmap, uint32_t size, int32_t bpp, int32_t order, uint64_t length,
                    FilterLoadOptions* options, FilterFileInfo* info) {
  ++g_decodes;
  return V_LoadBitmapMemoryA(data, bitmap, size, bpp, order, length, options, info);
}

TEST(AfpImagePages, SplitSegmentIsDecodedOnceAtItsEnd) {
  g_decodes = 0;
  AfpLoadCall call(ImageFixtureDir() + "/ioca_g4.afp", 1, 816, 1056, 96);
  call.record.LoadFromMemory = CountingDecoder;
  ASSERT_EQ(call.Run(), 1);
  EXPECT_EQ(g_decodes, 1);
}

TEST(AfpImagePages, ContainerIncludedTwiceIsDecodedAndDrawnOnce) {
  g_decodes = 0;
  AfpLoadCall call(ImageFixtureDir() + "/containers.afp", 1, 816, 1056, 96);
  call.record.LoadFromMemory = CountingDecoder;
  ASSERT_EQ(call.Run(), 1);
  EXPECT_EQ(g_decodes, 3);  // PNG (of many fields), JPEG, TIFF: once each
}

TEST(AfpImagePages, IncludeObjectOfOtherTypesDrawsNothing) {
  std::string iob = AfpTest_Name("OCPNG") + std::string(1, '\0') + std::string(1, '\xBB') + ImB24(1440) + ImB24(1440) +
                    std::string(11, '\0');
  std::string bytes = vk_fixture_cache::FileBytes(ImageFixtureDir() + "/containers.afp");
  // Keep the resource group, replace the page by one holding the X'BB' include.
  const size_t page = bytes.find(std::string("\x5A\x00\x10\xD3\xA8\xA8", 6));
  ASSERT_NE(page, std::string::npos);
  std::string body;
  AfpTest_Field(body, 0xAFC3, iob);
  const std::string path = WriteStream("iob_bb", PageAround(body, bytes.substr(0, page)));
  ImPage rendered;
  ASSERT_EQ(ImRender(path, 96, &rendered), 1);
  EXPECT_EQ(InkCount(rendered), 0);
}

TEST(AfpImagePages, SelfIncludingContainerIsRefused) {
  // A container whose content includes itself.
  std::string s;
  AfpTest_Field(s, 0xA8C6, AfpTest_Name("RG1"));
  AfpTest_Field(s, 0xA8CE, AfpTest_Name("LOOP") + std::string(2, '\0'));
  AfpTest_Field(s, 0xA892, AfpTest_Name("LOOP"));
  const std::string iob = AfpTest_Name("LOOP") + std::string(1, '\0') + std::string(1, '\x92') + ImB24(0) + ImB24(0) +
                          std::string(11, '\0');
  AfpTest_Field(s, 0xAFC3, iob);
  AfpTest_Field(s, 0xA992, AfpTest_Name("LOOP"));
  AfpTest_Field(s, 0xA9CE, AfpTest_Name("LOOP"));
  AfpTest_Field(s, 0xA9C6, AfpTest_Name("RG1"));
  std::string body;
  AfpTest_Field(body, 0xAFC3, iob);
  const std::string path = WriteStream("iob_loop", PageAround(body, s));
  ImPage rendered;
  EXPECT_EQ(ImRender(path, 96, &rendered), kAfpMalformed);
}

TEST(AfpImagePages, HostileImageSizesAreBoundedBeforeAnyBitmap) {
  struct Case {
    const char* name;
    std::string body;
  };
  std::vector<Case> cases;
  {
    // IM descriptor of 65535 x 65535.
    std::string b;
    AfpTest_Field(b, 0xA87B, AfpTest_Name("IM1"));
    AfpTest_Field(b, 0xA67B, std::string(14, '\0') + ImB16(2400) + ImB16(2400) + ImB16(65535) + ImB16(65535) +
                                 std::string(14, '\0'));
    AfpTest_Field(b, 0xEE7B, std::string(64, '\xFF'));
    AfpTest_Field(b, 0xA97B, AfpTest_Name("IM1"));
    cases.push_back({"im_huge", b});
  }
  {
    // Size measured from cells whose offset plus fill reach 131070.
    std::string b;
    AfpTest_Field(b, 0xA87B, AfpTest_Name("IM1"));
    AfpTest_Field(b, 0xA67B, std::string(14, '\0') + ImB16(2400) + ImB16(2400) + ImB16(1) + ImB16(1) + std::string(14, '\0'));
    AfpTest_Field(b, 0xAC7B, ImB16(65535) + ImB16(65535) + ImB16(16) + ImB16(8) + ImB16(65535) + ImB16(65535));
    AfpTest_Field(b, 0xEE7B, std::string(16, '\x55'));
    AfpTest_Field(b, 0xA97B, AfpTest_Name("IM1"));
    cases.push_back({"im_cells_huge", b});
  }
  {
    // Raster data with no descriptor before it, and a cell of width 0
    // with a fill: both hold no image.
    std::string b;
    AfpTest_Field(b, 0xA87B, AfpTest_Name("IM1"));
    AfpTest_Field(b, 0xEE7B, std::string(64, '\xFF'));
    AfpTest_Field(b, 0xA67B, std::string(14, '\0') + ImB16(2400) + ImB16(2400) + ImB16(64) + ImB16(16) + std::string(14, '\0'));
    AfpTest_Field(b, 0xAC7B, ImB16(0) + ImB16(0) + ImB16(0) + ImB16(8) + ImB16(64) + ImB16(16));
    AfpTest_Field(b, 0xEE7B, std::string(16, '\xFF'));
    AfpTest_Field(b, 0xA97B, AfpTest_Name("IM1"));
    cases.push_back({"im_no_image", b});
  }
  {
    // An IOCA segment that never ends.
    std::string b;
    AfpTest_Field(b, 0xA8FB, AfpTest_Name("IMG"));
    AfpTest_Field(b, 0xA6FB, std::string(1, '\0') + ImB16(2400) + ImB16(2400) + std::string(4, '\0'));
    std::string begin("\x70\x00\x91\x01\xFF\x94\x09\x00", 8);
    begin += ImB16(2400) + ImB16(2400) + ImB16(64) + ImB16(64) + std::string("\x95\x02\x82\x01\xFE\x92\x7F\x00", 8);
    AfpTest_Field(b, 0xEEFB, begin + std::string(2000, '\x33'));
    for (int i = 0; i < 40; ++i) AfpTest_Field(b, 0xEEFB, std::string(8000, static_cast<char>(i)));
    AfpTest_Field(b, 0xA9FB, AfpTest_Name("IMG"));
    cases.push_back({"ioca_endless", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImPage rendered;
    const int status = ImRender(WriteStream(c.name, PageAround(c.body)), 96, &rendered);
    EXPECT_TRUE(status == 1 || status < 0) << status;
    if (status == 1) {
      EXPECT_EQ(InkCount(rendered), 0);
    }
  }
}

// Cells whose drawing reaches far past what shows are built only where
// they show and where their data reaches. A cell far larger than its image
// (65471 x 65471 over a 64 x 16 image) draws the data's first row at once
// instead of walking four billion bits; a 16 x 8 cell filled over
// 16000 x 8000 points at 120 dpi stretches to about 13 times the page at
// 96 dpi, and only the part on the page is turned to colour and stretched,
// so the page loads in a small memory budget.
TEST(AfpImagePages, CellsReachingPastWhatShowsAreBuiltOnlyWhereTheyShow) {
  struct Case {
    const char* name;
    int resolution, width, height;  // the image, 0xA67B
    int cell_width, cell_height, fill_width, fill_height;  // 0xAC7B
    int64_t memory_limit;  // 0: the limit as it is
    int min_ink, max_ink;
    int min_page_tenths;  // the share of the page inked, in tenths
  };
  const Case cases[] = {
      // 64 image points at 240 dpi are about 25 page pixels at 96 dpi.
      {"im_cell_over_image", 2400, 64, 16, 65471, 65471, 65535, 65535, 0, 10, 200, 0},
      // A size of 1 x 1: the image is as large as its cells reach; the
      // filled cells cover the whole page.
      {"im_fill_past_page", 1200, 1, 1, 16, 8, 16000, 8000, int64_t{96} << 20, 0, INT_MAX, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string b;
    AfpTest_Field(b, 0xA87B, AfpTest_Name("IM1"));
    AfpTest_Field(b, 0xA67B, std::string(14, '\0') + ImB16(c.resolution) + ImB16(c.resolution) + ImB16(c.width) +
                                 ImB16(c.height) + std::string(14, '\0'));
    AfpTest_Field(b, 0xAC7B, ImB16(0) + ImB16(0) + ImB16(c.cell_width) + ImB16(c.cell_height) + ImB16(c.fill_width) +
                                 ImB16(c.fill_height));
    AfpTest_Field(b, 0xEE7B, std::string(16, '\xFF'));
    AfpTest_Field(b, 0xA97B, AfpTest_Name("IM1"));
    const std::string path = WriteStream(c.name, PageAround(b));
    const int64_t limit = V_GetMemoryLimit();
    if (c.memory_limit != 0) V_SetMemoryLimit(c.memory_limit);
    ImPage rendered;
    const int status = ImRender(path, 96, &rendered);
    V_SetMemoryLimit(limit);
    ASSERT_EQ(status, 1);
    const int ink = InkCount(rendered);
    EXPECT_GT(ink, c.min_ink);
    EXPECT_LT(ink, c.max_ink);
    if (c.min_page_tenths != 0) {
      EXPECT_GT(ink, rendered.width * rendered.height * c.min_page_tenths / 10);
    }
  }
}

// Each replicated cell writes its whole fill, so a few bytes a cell could
// cost the image's size many times over: what the cells of one image write
// is bounded by four times the image, and more is a malformed stream.
TEST(AfpImagePages, CellsRewritingTheImageAreBounded) {
  const struct {
    int cells;
    int status;
  } cases[] = {{3, 1}, {12, kAfpMalformed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    std::string b;
    AfpTest_Field(b, 0xA87B, AfpTest_Name("IM1"));
    AfpTest_Field(b, 0xA67B, std::string(14, '\0') + ImB16(2400) + ImB16(2400) + ImB16(2000) + ImB16(2000) +
                                 std::string(14, '\0'));
    for (int i = 0; i < c.cells; ++i) {
      AfpTest_Field(b, 0xAC7B, ImB16(0) + ImB16(0) + ImB16(8) + ImB16(8) + ImB16(60000) + ImB16(60000));
      AfpTest_Field(b, 0xEE7B, std::string(8, '\xAA'));
    }
    AfpTest_Field(b, 0xA97B, AfpTest_Name("IM1"));
    ImPage rendered;
    EXPECT_EQ(ImRender(WriteStream("im_fills_" + std::to_string(c.cells), PageAround(b)), 96, &rendered), c.status);
    if (c.status == 1) EXPECT_GT(InkCount(rendered), 1000);
  }
}

// Page segments that include the next one twice, down to one with text:
// each level doubles what the page draws, so a stream of a few kilobytes
// could draw its text thousands of times. What the includes read is
// bounded by a multiple of the stream; past it the stream is malformed.
TEST(AfpImagePages, IncludesOfIncludesAreBounded) {
  const struct {
    int depth, status;
  } cases[] = {{4, 1}, {10, kAfpMalformed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::string group;
    AfpTest_Field(group, 0xA8C6, AfpTest_Name("RG1"));
    for (int level = 0; level <= c.depth; ++level) {
      const std::string name = "S" + std::to_string(level);
      AfpTest_Field(group, 0xA8CE, AfpTest_Name(name.c_str()) + std::string(2, '\0'));
      AfpTest_Field(group, 0xA85F, AfpTest_Name(name.c_str()));
      if (level < c.depth) {
        const std::string next = "S" + std::to_string(level + 1);
        for (int k = 0; k < 2; ++k)
          AfpTest_Field(group, 0xAF5F, AfpTest_Name(next.c_str()) + ImB24(144 * k) + ImB24(144 * k));
      } else {
        // AMB, AMI, an inline rule an inch long, and a NOP of 253 bytes.
        const std::string ptx = std::string("\x2B\xD3\x04\xD3", 4) + ImB16(720) + std::string("\x04\xC7", 2) +
                                ImB16(1440) + std::string("\x07\xE5", 2) + ImB16(1440) + ImB16(90) +
                                std::string(1, '\0') + std::string("\xFF\xF8", 2) + std::string(253, '\0');
        AfpTest_Field(group, 0xA89B);
        AfpTest_Field(group, 0xEE9B, ptx);
        AfpTest_Field(group, 0xA99B);
      }
      AfpTest_Field(group, 0xA95F, AfpTest_Name(name.c_str()));
      AfpTest_Field(group, 0xA9CE, AfpTest_Name(name.c_str()));
    }
    AfpTest_Field(group, 0xA9C6, AfpTest_Name("RG1"));
    // The page holds nothing but the include: the rules draw all the same.
    std::string body;
    AfpTest_Field(body, 0xA69B, ImGeometry());
    AfpTest_Field(body, 0xAF5F, AfpTest_Name("S0") + ImB24(0) + ImB24(0));
    ImPage rendered;
    const std::string path = WriteStream("include_fan_" + std::to_string(c.depth), PageAround(body, group));
    EXPECT_EQ(ImRender(path, 96, &rendered), c.status);
    if (c.status == 1) EXPECT_GT(InkCount(rendered), 100);
  }
}

// The host's stop is answered between fields: a walk told to stop ends
// with the stop status and sends no page.
TEST(AfpImagePages, HostStopEndsTheWalk) {
  const std::string path = ImageFixtureDir() + "/containers.afp";
  ASSERT_FALSE(ImageFixtureDir().empty());
  AfpLoadCall call(path, 1, 816, 1056, 96);
  StatusCallbackRecord stop{};
  stop.Callback = [](int32_t, void*) -> int { return VK_ERR_USER_ABORT; };
  call.record.Status = &stop;
  EXPECT_EQ(call.Run(), VK_ERR_USER_ABORT);
}

TEST(AfpImagePages, ConcurrentLoadsOfOneStreamAgree) {
  const std::string path = ImageFixtureDir() + "/containers.afp";
  ImPage alone;
  ASSERT_EQ(ImRender(path, 96, &alone), 1);
  std::vector<ImPage> pages(4);
  std::vector<int> statuses(4, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { statuses[i] = ImRender(path, 96, &pages[i]); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(statuses[i], 1);
    EXPECT_TRUE(pages[i].rgb == alone.rgb) << i;
  }
}

TEST(AfpImagePages, WithoutTheHostsDecoderImagesAreLeftOut) {
  AfpLoadCall call(ImageFixtureDir() + "/ioca_g4.afp", 1, 816, 1056, 96);
  ASSERT_EQ(call.Run(), 1);
  EXPECT_TRUE(call.white);
}

// The document-core road: the host's engine of kind 10 records what the
// page draws; paths are written down with their bounds on the page.
class PathRecorder : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  std::vector<vkdrw::RectD> paths;
  int32_t DrawPath(vkdrw::Pen* p, vkdrw::Brush* b, vkdrw::GraphicsPath* path) override {
    vkdrw::Matrix m{};
    GetTransform(&m);
    vkdrw::RectD bounds{};
    if (path && path->Slot27(&bounds, &m, nullptr) == 1) paths.push_back(bounds);
    return RecordingEngine::DrawPath(p, b, path);
  }
};

struct RecordedPage {
  BITMAPHANDLE target{};
  vkdrw::Engine* inner = nullptr;
  PathRecorder* recorder = nullptr;
  int status = 0;
  explicit RecordedPage(const std::string& path) {
    V_CreateBitmap(&target, sizeof target, 1, 816, 1056, 24, 1, nullptr, 1, nullptr, 0);
    V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &inner, &target);
    recorder = new PathRecorder(inner);
    recorder->kind = 10;
    AfpLoadCall call(path, 1, 816, 1056, 96);
    call.record.LoadFromMemory = V_LoadBitmapMemoryA;
    call.record.Engine = recorder;
    status = call.Run();
  }
  ~RecordedPage() {
    delete recorder;
    V_Drw_Destroy(inner);
    V_FreeBitmap(&target);
  }
};

TEST(AfpDocumentCoreRoad, ImagesCarryTheirOpacity) {
  {
    RecordedPage page(ImageFixtureDir() + "/ioca_g4.afp");
    ASSERT_EQ(page.status, 1);
    const std::vector<std::string> images = page.recorder->With("image ");
    ASSERT_EQ(images.size(), 1u);
    // An image object is drawn over the page (opacity -1) at its place.
    EXPECT_EQ(images[0], "image 96,144 81x30 from 0,0 81x30 opacity -1");
  }
  {
    RecordedPage page(ImageFixtureDir() + "/containers.afp");
    ASSERT_EQ(page.status, 1);
    const std::vector<std::string> images = page.recorder->With("image ");
    ASSERT_EQ(images.size(), 3u);  // the second include of the PNG draws nothing
    EXPECT_EQ(images[0], "image 96,96 192x144 from 0,0 192x144 opacity 1");
    EXPECT_EQ(images[1], "image 384,96 240x160 from 0,0 240x160 opacity 1");
    EXPECT_EQ(images[2], "image 96,384 144x96 from 0,0 144x96 opacity 1");
  }
}

TEST(AfpDocumentCoreRoad, GraphicsPathsCarryTheModelsPoints) {
  RecordedPage page(ImageFixtureDir() + "/goca.afp");
  ASSERT_EQ(page.status, 1);
  const std::vector<vkdrw::RectD>& paths = page.recorder->paths;
  ASSERT_EQ(paths.size(), 4u);
  // Graphics (x, y) -> (sx (x + 1000), sx (1000 - y)) with sx = 96 x 10 / 14400.
  const double sx = 96.0 * 10 / 14400;
  struct Box {
    double x0, y0, x1, y1;
  } const boxes[4] = {{0, -2600, 1200, -3800}, {1600, -2600, 3000, -3800}, {5200, -2600, 6400, -3600},
                      {3600, -2600, 4600, -3600}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(paths[i].x, sx * (boxes[i].x0 + 1000), 0.01);
    EXPECT_NEAR(paths[i].y, sx * (1000 - boxes[i].y0), 0.01);
    EXPECT_NEAR(paths[i].x + paths[i].width, sx * (boxes[i].x1 + 1000), 0.01);
    EXPECT_NEAR(paths[i].y + paths[i].height, sx * (1000 - boxes[i].y1), 0.01);
  }
}

TEST(AfpGraphicsOrders, LineAtCurrentPositionFirstOnlySetsThePosition) {
  std::string body;
  AfpTest_Field(body, 0xA8BB, AfpTest_Name("G1"));
  // Units of 1440 an inch, window from (0, 10000) down to (10000, 0).
  AfpTest_Field(body, 0xA6BB, std::string("\xF6\0\0\0\0\0", 6) + ImB16(14400) + ImB16(14400) + std::string(2, '\0') +
                                  ImB16(0) + ImB16(10000) + ImB16(0) + ImB16(10000) + std::string(6, '\0'));
  std::string segment(14, '\0');
  segment[0] = 0x70;
  segment[1] = 0x0C;
  const std::string orders = std::string("\x18\x07\x19\x03\x81\x08", 6) + ImB16(1500) + ImB16(8500) + ImB16(4500) +
                             ImB16(8500);
  AfpTest_Field(body, 0xEEBB, segment + orders);
  AfpTest_Field(body, 0xA9BB, AfpTest_Name("G1"));
  ImPage page;
  ASSERT_EQ(ImRender(WriteStream("goca_current", PageAround(body)), 96, &page), 1);
  // Graphics (x, y) lands at (x / 15, (10000 - y) / 15) at 96 dpi.
  EXPECT_TRUE(ImInk(page, 200, 100) || ImInk(page, 200, 99) || ImInk(page, 200, 101));
  int stray = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (ImInk(page, x, y) && (y < 96 || y > 104 || x < 96 || x > 304)) ++stray;
  EXPECT_EQ(stray, 0);
}


// An image covering far more than the page is cut to what shows before it
// is stretched: the page gets the pixels the whole image drawn on a larger
// page, cropped back, has (within one level; exact for exact reductions),
// with the image off each edge, at each depth, stretched and reduced, and
// turned by each quarter.
struct ScaledImagePage {
  BITMAPHANDLE page{};
  vkdrw::Engine* engine = nullptr;
  AfpDocument d;
  ScaledImagePage(int32_t w, int32_t h) {
    std::vector<uint8_t> white(size_t((w * 24 + 31) / 32 * 4) * h, 0xFF);
    V_CreateBitmap(&page, sizeof page, 1, w, h, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, white.data(),
                   int64_t(white.size()));
    V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &page);
    AfpDocument_Init(&d);
    d.pageBitmap = &page;
    d.engine = engine;
  }
  ~ScaledImagePage() {
    d.pageBitmap = nullptr;
    d.engine = nullptr;
    AfpFreeLists(&d);
    V_Drw_Destroy(engine);
    V_FreeBitmap(&page);
  }
  std::vector<uint8_t> Row(int32_t y) {
    std::vector<uint8_t> row(size_t(page.BytesPerLine));
    V_GetBitmapRow(&page, row.data(), y, uint32_t(row.size()));
    return row;
  }
};

// Gentle gradients (a photograph's), or every pixel its own (noise) for the
// cases whose ratios are whole, where the cut must give the same pixels.
// The record is the caller's; the pixels go to DrawBitmapScaled, which frees them.
BITMAPHANDLE* PatternImage(BITMAPHANDLE* image, int32_t w, int32_t h, int32_t bpp, bool noise) {
  const int32_t line = (w * bpp + 31) / 32 * 4;
  std::vector<uint8_t> data(size_t(line) * h, 0);
  std::vector<VK_RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t g = uint8_t(bpp == 1 ? i * 255 : i);
    palette[i] = {g, g, g, 0};
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* row = data.data() + size_t(y) * line;
      const uint8_t a = uint8_t(noise ? x * 37 + y * 11 : 40 + x * 60 / w + y * 20 / h);
      const uint8_t b = uint8_t(noise ? x * 5 + y * 23 : 90 + y * 60 / h);
      const uint8_t c = uint8_t(noise ? x * x + y * 3 : 150 + (x + y) * 60 / (w + h));
      if (bpp == 1) {
        if (noise ? (x * 3 + y * 5) % 7 < 3 : x * 2 < w) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else if (bpp == 8) {
        row[x] = a;
      } else {
        row[x * 3] = a;
        row[x * 3 + 1] = b;
        row[x * 3 + 2] = c;
      }
    }
  V_CreateBitmap(image, sizeof *image, 1, w, h, bpp, VK_ORDER_BGR, bpp <= 8 ? palette.data() : nullptr,
                 VK_VIEW_TOPLEFT, data.data(), int64_t(data.size()));
  return image;
}

TEST(AfpImagePlacing, CutImageHasTheWholeImagesPixels) {
  struct Case {
    const char* name;
    int32_t bw, bh, bpp;  // the image
    int32_t x, y, w, h;   // where it is drawn on a 24 x 18 page
    bool noise;
    int tolerance;        // levels
    int32_t rotation = 0;  // clockwise, hundredths of a degree; (x, y) is the turned extent's corner
  };
  const Case cases[] = {
      {"stretched off left and top", 9, 7, 24, -61, -47, 97, 71, false, 1},
      {"stretched off right and bottom", 9, 7, 24, 13, 9, 97, 71, false, 1},
      {"stretched a lot", 4, 3, 24, -150, -100, 400, 300, false, 1},
      {"8-bit off left and top", 11, 8, 8, -37, -29, 83, 61, false, 1},
      {"8-bit off right and bottom", 11, 8, 8, 9, 4, 83, 61, false, 1},
      {"1-bit off right and bottom", 13, 9, 1, 7, 5, 99, 67, false, 1},
      {"inexact reduction", 241, 179, 24, -43, -31, 97, 83, false, 1},
      {"8-bit inexact reduction", 203, 157, 8, 5, -61, 91, 79, false, 1},
      {"stretched 8 times off left and top", 13, 9, 24, -64, -40, 104, 72, true, 0},
      {"1-bit stretched 8 times", 13, 9, 1, -64, -40, 104, 72, true, 0},
      {"exact reduction off left and top", 240, 180, 24, -51, -37, 120, 90, true, 0},
      {"exact reduction off right and bottom", 240, 180, 24, 11, 7, 120, 90, true, 0},
      {"1-bit exact reduction", 240, 180, 1, -51, -37, 120, 90, true, 0},
      {"8-bit exact reduction", 240, 180, 8, 11, 7, 120, 90, true, 0},
      // Turned: the part that shows is found in the unturned image.
      {"turned 90 stretched off left and top", 9, 7, 24, -47, -61, 97, 71, false, 1, 9000},
      {"turned 90 stretched off right and bottom", 9, 7, 24, 13, 9, 97, 71, false, 1, 9000},
      {"turned 180 stretched off left and top", 9, 7, 24, -61, -47, 97, 71, false, 1, 18000},
      {"turned 180 8-bit off right and bottom", 11, 8, 8, 9, 4, 83, 61, false, 1, 18000},
      {"turned 270 stretched off left and top", 9, 7, 24, -47, -61, 97, 71, false, 1, 27000},
      {"turned 270 1-bit off right and bottom", 13, 9, 1, 5, 7, 99, 67, false, 1, 27000},
      {"turned 90 stretched 8 times", 13, 9, 24, -40, -64, 104, 72, true, 0, 9000},
      {"turned 180 exact reduction", 240, 180, 24, -51, -37, 120, 90, true, 0, 18000},
      {"turned 270 1-bit exact reduction", 240, 180, 1, -37, -51, 120, 90, true, 0, 27000},
      // An inexact reduction's part is sized by whole pixels: at some cuts
      // (turned or not, e.g. -43, -66 unturned) an edge pixel is 2 levels off.
      {"turned 90 inexact reduction", 241, 179, 24, 7, -43, 97, 83, false, 2, 9000},
  };
  const int32_t pw = 24, ph = 18;
  for (const Case& c : cases) {
    ASSERT_GT(int64_t(c.w) * c.h, 4 * int64_t(pw) * ph) << c.name;  // the cut is taken
    BITMAPHANDLE image{};
    ScaledImagePage cut(pw, ph);
    ASSERT_EQ(DrawBitmapScaled(&cut.d, PatternImage(&image, c.bw, c.bh, c.bpp, c.noise), c.x, c.y, c.w, c.h,
                               c.rotation, 0, 0, 0),
              1)
        << c.name;
    // The whole image on a page holding it (no cut), the page's part cropped.
    const bool across = c.rotation == 9000 || c.rotation == 27000;
    const int32_t tw = across ? c.h : c.w, th = across ? c.w : c.h;
    const int32_t left = std::max(0, -c.x), top = std::max(0, -c.y);
    ScaledImagePage whole(std::max(pw, c.x + tw) + left, std::max(ph, c.y + th) + top);
    ASSERT_EQ(DrawBitmapScaled(&whole.d, PatternImage(&image, c.bw, c.bh, c.bpp, c.noise), c.x + left, c.y + top,
                               c.w, c.h, c.rotation, 0, 0, 0),
              1)
        << c.name;
    int worst = 0, where = -1;
    for (int32_t y = 0; y < ph; ++y) {
      const std::vector<uint8_t> a = cut.Row(y), b = whole.Row(y + top);
      for (int32_t i = 0; i < pw * 3; ++i) {
        const int diff = std::abs(int(a[size_t(i)]) - int(b[size_t(left * 3 + i)]));
        if (diff > worst) worst = diff, where = y * pw + i / 3;
      }
    }
    EXPECT_LE(worst, c.tolerance) << c.name << " at x " << where % pw << " y " << where / pw;
  }
}


// The swap a page image is drawn with brings it to the page's channel
// order: whatever the order it comes in, with or without overlay, red ink
// lands red on the page (exchanging red and blue in place turned it blue).
TEST(AfpImagePlacing, SwappedImageKeepsItsColours) {
  struct Case {
    const char* name;
    int32_t bpp, order;
  };
  const Case cases[] = {
      {"1-bit, red palette", 1, VK_ORDER_BGR},
      {"24-bit, blue green red", 24, VK_ORDER_BGR},
      {"24-bit, red green blue", 24, VK_ORDER_RGB},
  };
  const int32_t iw = 4, ih = 3, px = 2, py = 1;
  for (const Case& c : cases)
    for (int swap = 0; swap <= 1; ++swap)
      for (int overlay = 0; overlay <= 1; ++overlay) {
        SCOPED_TRACE(std::string(c.name) + (swap ? " swap" : "") + (overlay ? " overlay" : ""));
        // Left half red ink, right half white.
        const int32_t line = (iw * c.bpp + 31) / 32 * 4;
        std::vector<uint8_t> data(size_t(line) * ih, c.bpp == 1 ? 0 : 0xFF);
        for (int32_t y = 0; y < ih; ++y)
          for (int32_t x = 0; x < iw / 2; ++x) {
            uint8_t* row = data.data() + size_t(y) * line;
            if (c.bpp == 1) {
              row[0] |= uint8_t(0x80 >> x);
            } else {
              const bool rgb = c.order == VK_ORDER_RGB;
              row[x * 3] = rgb ? 255 : 0;
              row[x * 3 + 1] = 0;
              row[x * 3 + 2] = rgb ? 0 : 255;
            }
          }
        const VK_RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 255, 0}};
        BITMAPHANDLE image{};
        ASSERT_EQ(V_CreateBitmap(&image, sizeof image, 1, iw, ih, c.bpp, c.order, c.bpp == 1 ? palette : nullptr,
                                 VK_VIEW_TOPLEFT, data.data(), int64_t(data.size())),
                  VK_SUCCESS);
        ScaledImagePage page(10, 6);
        ASSERT_EQ(DrawBitmapScaled(&page.d, &image, px, py, iw, ih, 0, swap, 1, overlay), 1);
        for (int32_t y = 0; y < 6; ++y) {
          const std::vector<uint8_t> row = page.Row(y);
          for (int32_t x = 0; x < 10; ++x) {
            const bool ink = y >= py && y < py + ih && x >= px && x < px + iw / 2;
            const uint8_t* p = row.data() + x * 3;  // the page is blue, green, red
            EXPECT_EQ(p[2], 255) << x << "," << y;
            EXPECT_EQ(p[0], ink ? 0 : 255) << x << "," << y;
            EXPECT_EQ(p[1], ink ? 0 : 255) << x << "," << y;
          }
        }
      }
}

}  // namespace
