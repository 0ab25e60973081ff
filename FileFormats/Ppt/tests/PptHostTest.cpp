// The plug-in as the file host loads it (libvfppt.so by name) and as vkdoc
// reports it: format 344, the slide count and page size LibreOffice's PDF
// has, protected decks with and without their password, and properties.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PptFixtures.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

std::string RunShell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST(PptHost, DecksAsLibreOfficesPdfHasThem) {
  if (PptTest_FactValues("deck.ppt", "pdf").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  for (const char* name : {"deck.ppt", "long.ppt"}) {
    SCOPED_TRACE(name);
    int pages = 0;
    double w = 0, h = 0;
    std::sscanf(PptTest_FactValues(name, "pdf")[0].c_str(), "%d %lf %lf", &pages, &w, &h);
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture(name).c_str(), nullptr, nullptr, &doc), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(doc, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
    EXPECT_EQ(info.Format, VK_FMT_PPT);
    // LibreOffice's PDF leaves hidden slides out; the reader counts them.
    const int hidden = std::string(name) == "deck.ppt" ? 1 : 0;
    EXPECT_EQ(info.TotalPages, pages + hidden);
    EXPECT_EQ(info.Width, static_cast<int32_t>(w * info.XResolution / 72));
    EXPECT_EQ(info.Height, static_cast<int32_t>(h * info.YResolution / 72));
    V_FileHostClose(doc);
  }
}

TEST(PptHost, VkdocReportsDecksAndOpensProtectedOnesWithTheirPassword) {
  if (PptTest_FactValues("deck.ppt", "pdf").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  std::string out = RunShell(vkdoc + " info '" + PptTest_Fixture("deck.ppt") + "'");
  EXPECT_NE(out.find("(344)"), std::string::npos) << out;
  EXPECT_NE(out.find("pages:       4"), std::string::npos) << out;
  EXPECT_NE(out.find("title:       Quarterly deck"), std::string::npos) << out;
  out = RunShell(vkdoc + " info '" + PptTest_Fixture("protected128.ppt") + "' --password " + kPptTestPassword);
  EXPECT_NE(out.find("pages:       4"), std::string::npos) << out;
  EXPECT_NE(out.find("title:       Quarterly deck"), std::string::npos) << out;
  out = RunShell(vkdoc + " info '" + PptTest_Fixture("protected128.ppt") + "'");
  EXPECT_NE(out.find("-1876"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(PptHost, PropertiesThroughTheHostEqualOlefiles) {
  const auto metas = PptTest_FactValues("deck.ppt", "meta");
  if (metas.empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  for (const char* name : {"deck.ppt", "protected40.ppt"}) {
    SCOPED_TRACE(name);
    PasswordSource source{};
    source.Password = kPptTestPassword;
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture(name).c_str(), &source, nullptr, &doc), VK_SUCCESS)
        << V_FileHostLastError();
    MetaDataItem items[32];
    int32_t count = 0;
    ASSERT_EQ(V_FileHostGetMetaData(doc, items, 32, &count), VK_SUCCESS) << V_FileHostLastError();
    for (const std::string& m : metas) {
      const std::string key = m.substr(0, m.find(' ')), value = m.substr(m.find(' ') + 1);
      std::string got;
      for (int32_t i = 0; i < count; ++i)
        if (key == items[i].Name) got = items[i].Value;
      EXPECT_EQ(got, value) << key;
    }
    V_FileHostClose(doc);
  }
}

}  // namespace

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "BlurredSsim.h"
#include "RecordingEngine.h"
#include "VkFixtureCache.h"
#include "vkbitmap.h"

namespace {

// A page of BGR pixels: LibreOffice's from a PPM file, ours from a bitmap.
struct PpmPage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  const uint8_t* At(int32_t x, int32_t y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
  bool Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    bgr.resize(rgb.size());
    for (size_t i = 0; i < rgb.size(); i += 3) bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];
    return static_cast<bool>(in);
  }
};


std::string PpmName(int page) {
  char name[32];
  std::snprintf(name, sizeof name, "deck-%d.ppm", page);
  return PptTest_Fixture(name);
}

// Our page of a slide through the host, at 96 dpi unless asked otherwise.
bool RenderPage(VkFileHostDocument* doc, int slide, PpmPage* out, int dpi = 96);

TEST(PptHost, ShapeDeckDrawnAsLibreOfficesPdf) {
  // Presets, custom paths, rotated and flipped shapes and groups, lines with
  // arrowheads and pictures of our PPTX shape deck, as LibreOffice's PPT of it.
  const int pages = PptTest_FactValues("fromx_shape_deck.ppt", "pdf").empty()
                        ? 0
                        : std::atoi(PptTest_FactValues("fromx_shape_deck.ppt", "pdf")[0].c_str());
  if (pages == 0) GTEST_SKIP() << "no LibreOffice pages here";
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture("fromx_shape_deck.ppt").c_str(), nullptr, nullptr, &doc), VK_SUCCESS);
  double least = 1;
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    char name[64];
    std::snprintf(name, sizeof name, pages >= 10 ? "fromx_shape_deck-%02d.ppm" : "fromx_shape_deck-%d.ppm", page);
    PpmPage theirs, ours;
    ASSERT_TRUE(theirs.Read(PptTest_Fixture(name)));
    ASSERT_TRUE(RenderPage(doc, page, &ours));
    ASSERT_EQ(ours.width, theirs.width);
    const double ssim = Ssim(ours, theirs, 0, 0, ours.width, ours.height);
    least = std::min(least, ssim);
    EXPECT_GE(ssim, 0.9);
  }
  std::printf("shape deck: least blurred SSIM %.3f over %d slides\n", least, pages);
  V_FileHostClose(doc);
}

bool RenderPage(VkFileHostDocument* doc, int slide, PpmPage* out, int dpi) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = slide;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  BITMAPHANDLE bitmap{};
  if (V_FileHostLoadPage(doc, &request, &bitmap) != VK_SUCCESS) return false;
  out->width = bitmap.Width;
  out->height = bitmap.Height;
  out->bgr.resize(static_cast<size_t>(out->width) * out->height * 3);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  V_IntAccessBitmap(&bitmap, 0);
  bool ok = true;
  for (int32_t y = 0; ok && y < bitmap.Height; ++y) {
    ok = V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size())) >= 1;
    if (ok) std::memcpy(&out->bgr[static_cast<size_t>(y) * out->width * 3], row.data(), static_cast<size_t>(out->width) * 3);
  }
  V_IntReleaseBitmap(&bitmap, 0, 1);
  V_FreeBitmap(&bitmap);
  return ok;
}

int CountRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void* user) {
  ++*static_cast<int*>(user);
  return VK_SUCCESS;
}

// A slide drawn into the caller's engine (a recorder over a page of our
// own) looks as the host's page of it does, and no rows are delivered.
TEST(PptHost, SlidesDrawnIntoTheCallersEngineDeliverNoRows) {
  if (PptTest_FactValues("deck.ppt", "pdf").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  struct Deck {
    const char* name;
    int slides;
  };
  const int shapes = PptTest_FactValues("fromx_shape_deck.ppt", "pdf").empty()
                         ? 0
                         : std::atoi(PptTest_FactValues("fromx_shape_deck.ppt", "pdf")[0].c_str());
  for (const Deck& deck : {Deck{"deck.ppt", 4}, Deck{"fromx_shape_deck.ppt", std::min(shapes, 6)}}) {
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture(deck.name).c_str(), nullptr, nullptr, &doc), VK_SUCCESS) << deck.name;
    for (int slide = 1; slide <= deck.slides; ++slide) {
      SCOPED_TRACE(std::string(deck.name) + " slide " + std::to_string(slide));
      PpmPage theirs;
      ASSERT_TRUE(RenderPage(doc, slide, &theirs));
      BITMAPHANDLE page{};
      V_InitBitmap(&page, sizeof page, theirs.width, theirs.height, 24);
      ASSERT_EQ(V_AllocateBitmap(&page, VK_MEMORY_CONVENTIONAL), VK_SUCCESS);
      V_FillBitmap(&page, 0xFFFFFF);
      vkdrw::Engine* raster = nullptr;
      ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &raster, &page), VK_SUCCESS);
      int rows = 0;
      int32_t status = 0;
      {
        RecordingEngine engine(raster);
        FileHostLoadRequest request{};
        request.uStructSize = sizeof request;
        request.Page = slide;
        request.Settings.uStructSize = sizeof request.Settings;
        request.Settings.XResolution = request.Settings.YResolution = 96;
        request.Engine = &engine;
        request.Callback = CountRows;
        request.UserData = &rows;
        BITMAPHANDLE unused{};
        status = V_FileHostLoadPage(doc, &request, &unused);
        if (unused.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&unused);
      }
      V_Drw_Destroy(raster);
      EXPECT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
      EXPECT_EQ(rows, 0);
      PpmPage ours;
      ours.width = page.Width, ours.height = page.Height;
      ours.bgr.resize(static_cast<size_t>(ours.width) * ours.height * 3);
      std::vector<uint8_t> row(static_cast<size_t>(page.BytesPerLine));
      V_IntAccessBitmap(&page, 0);
      for (int32_t y = 0; y < page.Height; ++y) {
        V_GetBitmapRow(&page, row.data(), y, static_cast<uint32_t>(row.size()));
        std::memcpy(&ours.bgr[static_cast<size_t>(y) * ours.width * 3], row.data(), static_cast<size_t>(ours.width) * 3);
      }
      V_IntReleaseBitmap(&page, 0, 1);
      V_FreeBitmap(&page);
      // The same shapes in the same order: the same page, pixel for pixel
      // but for the edges of anti-aliased ink.
      size_t differing = 0;
      for (size_t i = 0; i < ours.bgr.size(); ++i) differing += std::abs(int(ours.bgr[i]) - int(theirs.bgr[i])) > 8;
      EXPECT_LT(double(differing) / ours.bgr.size(), 0.001) << differing;
    }
    V_FileHostClose(doc);
  }
}

TEST(PptHost, SlidesDrawnAsLibreOfficesPdfAt96Dpi) {
  PpmPage probe;
  if (!probe.Read(PpmName(1))) GTEST_SKIP() << "no LibreOffice pages here";
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture("deck.ppt").c_str(), nullptr, nullptr, &doc), VK_SUCCESS);
  // PDF page k is slide k, but the hidden slide 3 is left out of the PDF.
  // Whole pages, text and all, are compared blurred.
  const struct {
    int slide, pdfPage;
    double least;
  } pages[] = {{1, 1, 0.9}, {2, 2, 0.9}, {4, 3, 0.9}};
  for (const auto& c : pages) {
    SCOPED_TRACE(c.slide);
    PpmPage theirs;
    ASSERT_TRUE(theirs.Read(PpmName(c.pdfPage)));
    FileHostLoadRequest request{};
    request.uStructSize = sizeof request;
    request.Page = c.slide;
    request.Settings.uStructSize = sizeof request.Settings;
    request.Settings.XResolution = request.Settings.YResolution = 96;
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(V_FileHostLoadPage(doc, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
    ASSERT_EQ(bitmap.Width, theirs.width);
    ASSERT_EQ(bitmap.Height, theirs.height);
    PpmPage ours;
    ours.width = bitmap.Width;
    ours.height = bitmap.Height;
    ours.bgr.resize(static_cast<size_t>(ours.width) * ours.height * 3);
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    V_IntAccessBitmap(&bitmap, 0);
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      ASSERT_GE(V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size())), 1);
      std::memcpy(&ours.bgr[static_cast<size_t>(y) * ours.width * 3], row.data(), static_cast<size_t>(ours.width) * 3);
    }
    V_IntReleaseBitmap(&bitmap, 0, 1);
    const double ssim = Ssim(ours, theirs, 0, 0, ours.width, ours.height);
    RecordProperty("ssim_slide_" + std::to_string(c.slide), std::to_string(ssim));
    std::printf("slide %d: blurred SSIM %.3f\n", c.slide, ssim);
    EXPECT_GE(ssim, c.least);
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(doc);
}

}  // namespace

namespace {

// Width and height of a PNG file from its IHDR chunk (0 x 0 when unreadable).
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (!in || std::memcmp(head + 12, "IHDR", 4) != 0) return {0, 0};
  const auto be = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
  return {be(head + 16), be(head + 20)};
}

TEST(PptHost, VkdocRendersAndConvertsEverySlide) {
  if (PptTest_FactValues("deck.ppt", "pdf").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  const char* tmp = std::getenv("TMPDIR");
  const std::string out = std::string(tmp ? tmp : "/tmp") + "/ppt_road";
  RunShell("rm -rf '" + out + "' && mkdir -p '" + out + "'");
  for (int dpi : {96, 300}) {
    SCOPED_TRACE(dpi);
    const std::string png = out + "/page.png";
    RunShell(vkdoc + " render '" + PptTest_Fixture("deck.ppt") + "' --page 2 --dpi " + std::to_string(dpi) + " -o '" +
             png + "'");
    EXPECT_EQ(PngSize(png), std::make_pair(uint32_t(10 * dpi), uint32_t(7.5 * dpi)));
    RunShell(vkdoc + " convert '" + PptTest_Fixture("protected128.ppt") + "' --password " + kPptTestPassword +
             " --dpi " + std::to_string(dpi) + " -o '" + out + "/s.png'");
    for (int page = 1; page <= 4; ++page)
      EXPECT_EQ(PngSize(out + "/s-" + std::to_string(page) + ".png"),
                std::make_pair(uint32_t(10 * dpi), uint32_t(7.5 * dpi)))
          << page;
  }
  RunShell("rm -rf '" + out + "'");
}

}  // namespace

namespace {

// The one-shape slides of make_ppt_shape_fixtures.py, as LibreOffice's PPT
// of its flat ODP, against LibreOffice's PDF of that PPT at 96 dpi.
const std::string& ShapeFixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    const std::string py = python && *python ? python : "/usr/bin/python3";
    const std::string d = vk_fixture_cache::KeyedFolder("ppt_shape_fixtures", vk_fixture_cache::HashScripts(from));
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_ppt_shape_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

// The pixels for which keep(pixel) holds.
template <typename Keep>
std::vector<uint8_t> MaskOf(const PpmPage& p, Keep keep) {
  std::vector<uint8_t> mask(static_cast<size_t>(p.width) * p.height);
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) mask[static_cast<size_t>(y) * p.width + x] = keep(p.At(x, y));
  return mask;
}

// Pixels that are not the page's white.
std::vector<uint8_t> InkMask(const PpmPage& p) {
  return MaskOf(p, [](const uint8_t* c) { return std::min({c[0], c[1], c[2]}) < 208; });
}

// Pixels dark enough to be text on any of the deck's fills.
std::vector<uint8_t> DarkMask(const PpmPage& p) {
  return MaskOf(p, [](const uint8_t* c) { return std::max({c[0], c[1], c[2]}) < 80; });
}

// The mask grown by r pixels each way: dashes of two renderers differ in
// their lengths and phase, the lines they run along do not.
std::vector<uint8_t> Grown(const std::vector<uint8_t>& mask, int32_t width, int32_t r) {
  const int32_t height = static_cast<int32_t>(mask.size() / width);
  std::vector<uint8_t> across(mask.size()), out(mask.size());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t d = -r; d <= r && !across[size_t(y) * width + x]; ++d)
        across[size_t(y) * width + x] = x + d >= 0 && x + d < width && mask[size_t(y) * width + x + d];
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t d = -r; d <= r && !out[size_t(y) * width + x]; ++d)
        out[size_t(y) * width + x] = y + d >= 0 && y + d < height && across[size_t(y + d) * width + x];
  return out;
}

double MaskIou(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
  return either ? double(both) / either : 1;
}

struct InkBox {
  int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0; }
  double Area() const { return Empty() ? 0 : double(x1 - x0 + 1) * (y1 - y0 + 1); }
};

InkBox BoxOf(const std::vector<uint8_t>& mask, int32_t width) {
  InkBox b;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    const int32_t x = static_cast<int32_t>(i % width), y = static_cast<int32_t>(i / width);
    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
  }
  return b;
}

// The square of a mask at (x0, y0), side pixels wide.
std::vector<uint8_t> Corner(const std::vector<uint8_t>& mask, int32_t width, int32_t x0, int32_t y0, int32_t side) {
  std::vector<uint8_t> out;
  const int32_t height = static_cast<int32_t>(mask.size() / width);
  for (int32_t y = y0; y < y0 + side && y < height; ++y)
    for (int32_t x = x0; x < x0 + side && x < width; ++x) out.push_back(mask[size_t(y) * width + x]);
  return out;
}

double BoxIou(const InkBox& a, const InkBox& b) {
  if (a.Empty() || b.Empty()) return 0;
  const double w = std::max(0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1);
  const double h = std::max(0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1);
  return w * h / (a.Area() + b.Area() - w * h);
}

// An arrowhead whose tip is at (tx, ty) and which points right: the columns
// left of the tip whose ink is thicker than the line.
struct HeadInk {
  int32_t columns = 0, tallest = 0, pixels = 0;
  double rise = 0;  // the head ink's mean row less the tip's
};

HeadInk HeadOf(const std::vector<uint8_t>& ink, int32_t width, int32_t tx, int32_t ty) {
  HeadInk h;
  const int32_t height = static_cast<int32_t>(ink.size() / width);
  double rows = 0;
  for (int32_t x = std::max(0, tx - 40); x <= tx + 5 && x < width; ++x) {
    int32_t n = 0;
    for (int32_t y = std::max(0, ty - 20); y <= ty + 20 && y < height; ++y) n += ink[size_t(y) * width + x] != 0;
    h.tallest = std::max(h.tallest, n);
    if (n < 4) continue;
    ++h.columns;
    for (int32_t y = std::max(0, ty - 20); y <= ty + 20 && y < height; ++y)
      if (ink[size_t(y) * width + x]) ++h.pixels, rows += y - ty;
  }
  h.rise = h.pixels ? rows / h.pixels : 0;
  return h;
}

// Each slide looks like LibreOffice's (blurred SSIM); each shape covers what
// LibreOffice's covers (filled-mask IoU); each picture is placed in
// LibreOffice's box and looks like it there.
TEST(PptHost, OneShapeSlidesAsLibreOfficeDrawsThem) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftoppm is missing";
  std::ifstream kinds(ShapeFixtureDir() + "/kinds.txt");
  ASSERT_TRUE(kinds.good()) << ShapeFixtureDir();
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(V_FileHostOpenA((ShapeFixtureDir() + "/shapes.ppt").c_str(), nullptr, nullptr, &doc), VK_SUCCESS);
  // LibreOffice draws the shapes of the innermost of the nested groups 1.16
  // times the size their anchors give (the size of the ODP's), the others
  // at it; we draw all four at it.
  const std::vector<std::string> drawnOtherwise = {"groups"};
  int slides = 0;
  double leastSsim = 1, leastMask = 1, leastBox = 1, leastPicture = 1, leastCorner = 1, leastCaption = 1;
  for (std::string line; std::getline(kinds, line);) {
    std::istringstream in(line);
    int slide = 0;
    std::string kind, name;
    if (!(in >> slide >> kind >> name)) continue;
    SCOPED_TRACE(std::to_string(slide) + " " + name);
    ++slides;
    char file[32];
    std::snprintf(file, sizeof file, "/page-%02d.ppm", slide);
    PpmPage theirs, ours;
    ASSERT_TRUE(theirs.Read(ShapeFixtureDir() + file));
    ASSERT_TRUE(RenderPage(doc, slide, &ours));
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    const double ssim = Ssim(ours, theirs, 0, 0, ours.width, ours.height);
    leastSsim = std::min(leastSsim, ssim);
    EXPECT_GE(ssim, kind == "mixed" ? 0.85 : 0.9);
    const auto a = InkMask(ours), b = InkMask(theirs);
    const bool judged = std::find(drawnOtherwise.begin(), drawnOtherwise.end(), name) == drawnOtherwise.end();
    if ((kind == "shape" || kind == "outline") && judged) {
      const double iou = kind == "outline" ? MaskIou(Grown(a, ours.width, 12), Grown(b, theirs.width, 12)) : MaskIou(a, b);
      leastMask = std::min(leastMask, iou);
      EXPECT_GE(iou, 0.92);
    }
    if (name.rfind("rounded-", 0) == 0) {
      // A corner's own square, where a radius of half LibreOffice's shows.
      const InkBox bb = BoxOf(b, theirs.width);
      const int32_t side = static_cast<int32_t>(0.3 * std::min(bb.x1 - bb.x0, bb.y1 - bb.y0));
      const double iou = MaskIou(Corner(a, ours.width, bb.x0, bb.y0, side), Corner(b, theirs.width, bb.x0, bb.y0, side));
      leastCorner = std::min(leastCorner, iou);
      EXPECT_GE(iou, 0.95);
    }
    if (kind == "arrowhead") {
      // A curved connector's head follows the curve's end (level here), not
      // the chord of its last segment, at LibreOffice's size.
      std::ifstream heads(ShapeFixtureDir() + "/heads.txt");
      int head = 0;
      double xcm = 0, ycm = 0;
      while (heads >> head >> xcm >> ycm && head != slide) {
      }
      ASSERT_EQ(head, slide);
      const int32_t tx = static_cast<int32_t>(std::lround(xcm * 96 / 2.54)), ty = static_cast<int32_t>(std::lround(ycm * 96 / 2.54));
      const HeadInk ha = HeadOf(a, ours.width, tx, ty), hb = HeadOf(b, theirs.width, tx, ty);
      ASSERT_GT(hb.pixels, 0);
      EXPECT_NEAR(ha.rise, hb.rise, 1.5);
      EXPECT_NEAR(ha.tallest, hb.tallest, 2);
      EXPECT_GE(ha.pixels, hb.pixels * 0.6);
      EXPECT_LE(ha.pixels, hb.pixels * 1.7);
      std::printf("%s: head %d columns, %d tall, %d pixels, rise %.1f; LibreOffice's %d, %d, %d, %.1f\n", name.c_str(),
                  ha.columns, ha.tallest, ha.pixels, ha.rise, hb.columns, hb.tallest, hb.pixels, hb.rise);
    }
    if (kind == "caption") {
      // The caption's ink (dark on the shape's fill) where LibreOffice puts it.
      const InkBox ta = BoxOf(DarkMask(ours), ours.width), tb = BoxOf(DarkMask(theirs), theirs.width);
      const double iou = BoxIou(ta, tb);
      leastCaption = std::min(leastCaption, iou);
      EXPECT_GE(iou, 0.9) << ta.x0 << "," << ta.y0 << " " << ta.x1 << "," << ta.y1 << " against " << tb.x0 << ","
                          << tb.y0 << " " << tb.x1 << "," << tb.y1;
    }
    if (kind == "picture") {
      const InkBox ba = BoxOf(a, ours.width), bb = BoxOf(b, theirs.width);
      const double iou = BoxIou(ba, bb);
      leastBox = std::min(leastBox, iou);
      EXPECT_GE(iou, 0.97) << ba.x0 << "," << ba.y0 << " " << ba.x1 << "," << ba.y1 << " against " << bb.x0 << ","
                           << bb.y0 << " " << bb.x1 << "," << bb.y1;
      if (bb.Empty()) continue;
      const double inside = Ssim(ours, theirs, bb.x0, bb.y0, bb.x1 - bb.x0 + 1, bb.y1 - bb.y0 + 1);
      leastPicture = std::min(leastPicture, inside);
      EXPECT_GE(inside, 0.9);
    }
  }
  V_FileHostClose(doc);
  EXPECT_GE(slides, 50);
  RecordProperty("least_ssim", std::to_string(leastSsim));
  RecordProperty("least_mask_iou", std::to_string(leastMask));
  RecordProperty("least_picture_box_iou", std::to_string(leastBox));
  RecordProperty("least_picture_ssim", std::to_string(leastPicture));
  RecordProperty("least_corner_iou", std::to_string(leastCorner));
  RecordProperty("least_caption_box_iou", std::to_string(leastCaption));
  std::printf("one-shape slides: %d, least SSIM %.3f, mask IoU %.3f, picture box IoU %.3f, picture SSIM %.3f, "
              "corner IoU %.3f, caption box IoU %.3f\n",
              slides, leastSsim, leastMask, leastBox, leastPicture, leastCorner, leastCaption);
}

// How many pixels of ink a stroke through (x, y) is thick: the darkness
// summed across it, so that an antialiased 1.9 px stroke counts 1.9.
double StrokeWidth(const PpmPage& p, bool horizontal, int32_t x, int32_t y, int32_t reach) {
  double ink = 0;
  for (int32_t d = -reach; d <= reach; ++d) {
    const int32_t px = horizontal ? x : x + d, py = horizontal ? y + d : y;
    if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
    const uint8_t* c = p.At(px, py);
    ink += (255 - std::min({c[0], c[1], c[2]})) / 255.0;
  }
  return ink;
}

// Lines of 0.05, 0.1 and 0.2 cm and a table's borders of 0.05 and 0.15 cm
// are as thick as LibreOffice draws them, at 96 and 150 dpi, and the table
// looks like LibreOffice's. LibreOffice's PPT stores table borders twice as
// wide as it draws them; pdftoppm snaps a border's edges to whole pixels,
// so they are held to a pixel, lines to half of one.
TEST(PptHost, StrokesAsThickAsLibreOfficeDrawsThem) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftoppm is missing";
  std::ifstream strokes(ShapeFixtureDir() + "/strokes.txt");
  ASSERT_TRUE(strokes.good()) << ShapeFixtureDir();
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(V_FileHostOpenA((ShapeFixtureDir() + "/shapes.ppt").c_str(), nullptr, nullptr, &doc), VK_SUCCESS);
  int measured = 0, tables = 0;
  double worst = 0, worstBorder = 0, leastTableSsim = 1;
  for (std::string line; std::getline(strokes, line);) {
    std::istringstream in(line);
    int slide = 0;
    std::string name, direction;
    double xCm = 0, yCm = 0, widthCm = 0;
    if (!(in >> slide >> name >> direction >> xCm >> yCm >> widthCm)) continue;
    const bool border = name == "table-borders";
    for (int dpi : {96, 150}) {
      SCOPED_TRACE(line + " at " + std::to_string(dpi) + " dpi");
      char file[32];
      std::snprintf(file, sizeof file, dpi == 96 ? "/page-%02d.ppm" : "/page150-%02d.ppm", slide);
      PpmPage theirs, ours;
      ASSERT_TRUE(theirs.Read(ShapeFixtureDir() + file));
      ASSERT_TRUE(RenderPage(doc, slide, &ours, dpi));
      ASSERT_EQ(ours.width, theirs.width);
      const double toPixels = dpi / 2.54;
      const int32_t x = static_cast<int32_t>(xCm * toPixels), y = static_cast<int32_t>(yCm * toPixels);
      // Far enough to hold the widest stroke and a misplacement of a few
      // pixels, short of the next stroke.
      const int32_t reach = static_cast<int32_t>(0.8 * toPixels);
      const double want = StrokeWidth(theirs, direction == "h", x, y, reach);
      const double got = StrokeWidth(ours, direction == "h", x, y, reach);
      const double tolerance = border ? 1.0 : 0.5;
      EXPECT_NEAR(want, widthCm * toPixels, tolerance + 0.1);  // the judge measures what it drew
      EXPECT_NEAR(got, want, tolerance);
      (border ? worstBorder : worst) = std::max(border ? worstBorder : worst, std::abs(got - want));
      ++measured;
      if (!border || direction != "h") continue;
      // The table's area: LibreOffice's ink and a margin wider than any border.
      const InkBox box = BoxOf(InkMask(theirs), theirs.width);
      ASSERT_FALSE(box.Empty());
      const int32_t m = reach;
      const int32_t x0 = std::max(0, box.x0 - m), y0 = std::max(0, box.y0 - m);
      const int32_t x1 = std::min(theirs.width - 1, box.x1 + m), y1 = std::min(theirs.height - 1, box.y1 + m);
      const double ssim = Ssim(ours, theirs, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      EXPECT_GE(ssim, 0.95);
      leastTableSsim = std::min(leastTableSsim, ssim);
      ++tables;
    }
  }
  V_FileHostClose(doc);
  EXPECT_EQ(measured, 10);
  EXPECT_EQ(tables, 2);
  RecordProperty("worst_stroke_width_difference", std::to_string(worst));
  RecordProperty("worst_table_border_difference", std::to_string(worstBorder));
  RecordProperty("least_table_ssim", std::to_string(leastTableSsim));
  std::printf("strokes: %d measured, widest difference from LibreOffice's %.2f px for lines, %.2f px for table "
              "borders; least table SSIM %.3f\n",
              measured, worst, worstBorder, leastTableSsim);
}

}  // namespace
