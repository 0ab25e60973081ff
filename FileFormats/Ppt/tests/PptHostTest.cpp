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
#include <fstream>

#include "BlurredSsim.h"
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

// Our page of a slide through the host at 96 dpi.
bool RenderPage(VkFileHostDocument* doc, int slide, PpmPage* out);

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

bool RenderPage(VkFileHostDocument* doc, int slide, PpmPage* out) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = slide;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = 96;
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
