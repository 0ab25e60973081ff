// WMF and EMF pictures through the host's load-from-memory and file roads:
// sizes from the headers, pixels where the records put them, the same
// drawings judged against independent renderers (wmf2gd, emf2svg-conv with
// rsvg-convert), and hostile files that end with a status or a picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "ImageCodecs.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

struct Fixtures {
  std::string dir, seeds;
};

// Made once per test binary by our script (records written by hand, and
// LibreOffice's exports of a flat ODG when soffice is there).
const Fixtures& MadeFixtures() {
  static Fixtures f;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* script = getenv("VK_METAFILE_FIXTURE_SCRIPT");
    if (!script) return;
    const std::string base = ::testing::TempDir() + "vk_metafiles_" + std::to_string(getpid());
    int rc = 1;
    RunCommand("/usr/bin/python3 '" + std::string(script) + "' '" + base + "/files' --seeds '" + base + "/seeds'", &rc);
    if (rc == 0) f = {base + "/files", base + "/seeds"};
  });
  return f;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

struct Loaded {
  int status = 0;
  BITMAPHANDLE bitmap{};
  FilterFileInfo info{};
  ~Loaded() {
    if (status == VK_SUCCESS) V_FreeBitmap(&bitmap);
  }
  // B, G, R of a pixel.
  const uint8_t* At(int x, int y) {
    V_GetBitmapRowCol(&bitmap, px, y, x, 3);
    return px;
  }
  uint8_t px[3] = {0, 0, 0};
};

void LoadMemory(const std::vector<uint8_t>& bytes, Loaded& out) {
  V_InitFileInfo(&out.info);
  out.status = V_LoadBitmapMemoryA(bytes.data(), &out.bitmap, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, bytes.size(),
                                   nullptr, &out.info);
}

TEST(MetafileCodec, SignaturesPickTheMetafileCodecs) {
  std::vector<uint8_t> placeable = {0xD7, 0xCD, 0xC6, 0x9A};
  placeable.resize(40);
  EXPECT_EQ(vkfil::Codec::Wmf, vkfil::DetectCodec(placeable.data(), placeable.size()));
  const std::vector<uint8_t> standard = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(vkfil::Codec::Wmf, vkfil::DetectCodec(standard.data(), standard.size()));
  std::vector<uint8_t> emf(88);
  emf[0] = 1, emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  EXPECT_EQ(vkfil::Codec::Emf, vkfil::DetectCodec(emf.data(), emf.size()));
  emf[43] = 'X';
  EXPECT_EQ(vkfil::Codec::None, vkfil::DetectCodec(emf.data(), emf.size()));
  EXPECT_EQ(vkfil::Codec::Wmf, vkfil::CodecForFormat(VK_FMT_WMF));
  EXPECT_EQ(vkfil::Codec::Emf, vkfil::CodecForFormat(VK_FMT_EMF));
}

TEST(MetafileCodec, PictIsRecognisedAndNotAvailable) {
  // A PICT 2 picture behind its 512-byte file header: size, frame, version opcode.
  std::vector<uint8_t> pict(600);
  const uint8_t head[] = {0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0x00, 0x11, 0x02, 0xFF};
  std::copy(head, head + sizeof head, pict.begin() + 512);
  Loaded l;
  LoadMemory(pict, l);
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, l.status);
}

TEST(MetafileCodec, HeadersGiveThePictureSizeAt96Dpi) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.dir.empty());
  // The placeable box of 6000 x 4500 twips (inch unit 1440) is 400 x 300 pixels.
  struct Case { const char* file; int32_t format, width, height; };
  for (const Case& c : {Case{"own_mapping.wmf", VK_FMT_WMF, 400, 300}, Case{"own_shapes.wmf", VK_FMT_WMF, 400, 300},
                        Case{"own_mapping.emf", VK_FMT_EMF, 400, 300}, Case{"own_text.emf", VK_FMT_EMF, 400, 300}}) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = ReadAll(f.dir + "/" + c.file);
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(VK_SUCCESS, V_FileInfoMemoryA(bytes.data(), &info, info.uStructSize, bytes.size(), 0, nullptr));
    EXPECT_EQ(c.format, info.Format);
    EXPECT_EQ(c.width, info.Width);
    EXPECT_EQ(c.height, info.Height);
    Loaded l;
    LoadMemory(bytes, l);
    ASSERT_EQ(VK_SUCCESS, l.status);
    EXPECT_EQ(c.width, l.bitmap.Width);
    EXPECT_EQ(c.height, l.bitmap.Height);
    EXPECT_EQ(c.format, l.info.Format);
  }
}

TEST(MetafileCodec, RecordsLandWhereTheMappingPutsThem) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.dir.empty());
  // Pixel colours (B, G, R) inside the drawn shapes of the 400 x 300 boxes.
  struct Probe { const char* file; int x, y; uint8_t b, g, r; };
  const Probe probes[] = {
      {"own_shapes.wmf", 100, 70, 0, 255, 255},   // yellow rectangle
      {"own_shapes.emf", 100, 70, 0, 255, 255},
      {"own_shapes.wmf", 300, 80, 0, 160, 0},     // green ellipse
      {"own_shapes.emf", 300, 80, 0, 160, 0},
      {"own_shapes.wmf", 100, 220, 0xF0, 0xC0, 0x80},  // round rectangle
      {"own_mapping.wmf", 100, 100, 255, 128, 0},  // azure rectangle in twips
      {"own_mapping.emf", 100, 100, 255, 128, 0},  // the same through MM_ANISOTROPIC
      {"own_mapping.wmf", 200, 150, 255, 128, 0},
      {"own_mapping.wmf", 10, 10, 255, 255, 255},  // outside: white
      {"own_mapping.emf", 10, 10, 255, 255, 255},
      {"own_mapping.emf", 399, 299, 255, 255, 255},  // the page's last pixel
      {"own_mapping.wmf", 399, 299, 255, 255, 255},
      {"own_arcs.emf", 140, 60, 0, 128, 255},      // the pie: counter-clockwise from 3 to 12 o'clock
      {"own_arcs.wmf", 140, 60, 0, 128, 255},
      {"own_arcs.wmf", 60, 140, 255, 255, 255},    // not the other three quarters
      {"own_dib.wmf", 45, 265, 0, 0, 160},         // DIB's first row is its bottom: no green, no blue
      {"own_dib.emf", 355, 35, 255, 255, 160},     // top right: full blue and green
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string(p.file) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
    Loaded l;
    LoadMemory(ReadAll(f.dir + "/" + p.file), l);
    ASSERT_EQ(VK_SUCCESS, l.status);
    const uint8_t* px = l.At(p.x, p.y);
    EXPECT_NEAR(p.b, px[0], 40);
    EXPECT_NEAR(p.g, px[1], 40);
    EXPECT_NEAR(p.r, px[2], 40);
  }
}

TEST(MetafileCodec, TextIsDrawnWithTheFontOfTheFile) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.dir.empty());
  for (const char* file : {"own_text.wmf", "own_text.emf"}) {
    SCOPED_TRACE(file);
    Loaded l;
    LoadMemory(ReadAll(f.dir + "/" + file), l);
    ASSERT_EQ(VK_SUCCESS, l.status);
    // The 40-pixel bold line in dark red sits on its baseline at y 80: ink
    // above it, none below its descent.
    int red = 0, below = 0;
    for (int y = 40; y < 80; ++y)
      for (int x = 20; x < 300; ++x) {
        const uint8_t* px = l.At(x, y);
        if (px[2] > 120 && px[1] < 80 && px[0] < 80) ++red;
      }
    for (int x = 20; x < 380; ++x)
      for (int y = 95; y < 125; ++y) {
        const uint8_t* px = l.At(x, y);
        if (px[0] < 200) ++below;
      }
    EXPECT_GT(red, 800);
    EXPECT_EQ(0, below);
  }
}

TEST(MetafileCodec, HatchedBrushesDrawTheirLinesOverTheBackgroundMode) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.dir.empty());
  for (const char* file : {"own_hatch.wmf", "own_hatch.emf"}) {
    SCOPED_TRACE(file);
    Loaded l;
    LoadMemory(ReadAll(f.dir + "/" + file), l);
    ASSERT_EQ(VK_SUCCESS, l.status);
    // Left: blue cross-hatch over a transparent background (white shows
    // through); right: red diagonal lines over the yellow background colour.
    int blue = 0, white = 0, red = 0, yellow = 0, n = 0;
    for (int y = 40; y < 260; y += 3)
      for (int x = 40; x < 170; x += 3, ++n) {
        const uint8_t* a = l.At(x, y);
        if (a[0] > 150 && a[1] < 100 && a[2] < 100) ++blue;
        if (a[0] > 240 && a[1] > 240 && a[2] > 240) ++white;
        const uint8_t* b = l.At(x + 190, y);
        if (b[2] > 120 && b[1] < 180 && b[0] < 60) ++red;  // thin red lines blend with the yellow
        if (b[2] > 240 && b[1] > 240 && b[0] < 30) ++yellow;
      }
    EXPECT_GT(blue, n / 20);
    EXPECT_GT(white, n / 3);
    EXPECT_GT(red, n / 20);
    EXPECT_GT(yellow, n / 3);
  }
}

TEST(MetafileCodec, FilesOpenThroughTheHostAsPictures) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.dir.empty());
  for (const char* file : {"own_shapes.wmf", "own_shapes.emf"}) {
    SCOPED_TRACE(file);
    const std::string path = f.dir + "/" + file;
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(VK_SUCCESS, V_FileInfoA(path.c_str(), &info, info.uStructSize, 0, nullptr));
    EXPECT_EQ(400, info.Width);
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &bitmap, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr));
    EXPECT_EQ(300, bitmap.Height);
    EXPECT_EQ(24, bitmap.BitsPerPixel);
    V_FreeBitmap(&bitmap);
  }
}

// Our picture against an independent renderer: the WMF form against wmf2gd,
// the EMF form against emf2svg-conv + rsvg-convert, and each against the
// other form's reference of the same drawing. Each reference misdraws some
// records (wmf2gd: pies, chords, round corners and filled ellipses;
// emf2svg: hatches, and pens as wide as its hairlines): the pairs it draws faithfully are held
// to the bar, the others are only reported.
TEST(MetafileCodec, MatchesIndependentRenderers) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.dir.empty());
  const char* compare = getenv("VK_METAFILE_SSIM_SCRIPT");
  ASSERT_NE(nullptr, compare);
  struct Pair { const char* ours; const char* reference; bool judged; };
  const Pair pairs[] = {
      {"own_shapes.wmf", "own_shapes.emf", true},     {"own_shapes.emf", "own_shapes.emf", true},
      {"own_shapes.wmf", "own_shapes.wmf", false},    {"own_shapes.emf", "own_shapes.wmf", false},
      {"own_arcs.wmf", "own_arcs.emf", true},         {"own_arcs.emf", "own_arcs.emf", true},
      {"own_arcs.wmf", "own_arcs.wmf", false},        {"own_arcs.emf", "own_arcs.wmf", false},
      {"own_text.wmf", "own_text.wmf", true},         {"own_text.emf", "own_text.emf", true},
      {"own_text.wmf", "own_text.emf", true},         {"own_text.emf", "own_text.wmf", true},
      {"own_dib.wmf", "own_dib.wmf", true},           {"own_dib.emf", "own_dib.emf", true},
      {"own_dib.wmf", "own_dib.emf", true},           {"own_dib.emf", "own_dib.wmf", true},
      {"own_mapping.wmf", "own_mapping.wmf", true},   {"own_mapping.emf", "own_mapping.emf", true},
      {"own_mapping.wmf", "own_mapping.emf", true},   {"own_mapping.emf", "own_mapping.wmf", true},
      {"office_drawing.wmf", "office_drawing.wmf", true}, {"office_drawing.emf", "office_drawing.emf", true},
      {"office_drawing.wmf", "office_drawing.emf", true}, {"office_drawing.emf", "office_drawing.wmf", true},
  };
  const std::string work = f.dir + "/compare";
  int compared = 0;
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.ours) + " against the reference of " + p.reference);
    const std::string ours = f.dir + "/" + p.ours;
    if (!Exists(ours)) {
      ASSERT_EQ(0, std::string(p.ours).rfind("office_", 0)) << "our own fixture is missing";
      continue;  // no soffice: LibreOffice's exports were not made
    }
    Loaded l;
    LoadMemory(ReadAll(ours), l);
    ASSERT_EQ(VK_SUCCESS, l.status);
    const std::string png = work + "_" + p.ours + ".png";
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(png.c_str(), &l.bitmap, VK_FMT_PNG, 0, 0, nullptr));
    int rc = 1;
    const std::string out =
        RunCommand("/usr/bin/python3 '" + std::string(compare) + "' '" + f.dir + "/" + p.reference + "' '" + png + "' '" +
                work + "'",
            &rc);
    if (rc == 3) continue;  // that reference tool is not installed
    ASSERT_EQ(0, rc) << out;
    const double ssim = std::atof(out.c_str());
    std::printf("SSIM %-20s vs reference of %-20s %.4f%s\n", p.ours, p.reference, ssim, p.judged ? "" : " (reported)");
    if (p.judged) EXPECT_GE(ssim, 0.9);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "neither wmf2gd nor emf2svg-conv with rsvg-convert is installed";
}

// Hostile and cut files end with their status or a picture.
TEST(MetafileCodec, HostileFilesEndWithAStatusOrAPicture) {
  const Fixtures& f = MadeFixtures();
  ASSERT_FALSE(f.seeds.empty());
  struct Case { const char* file; int status; };
  const Case cases[] = {
      {"cut_short.wmf", VK_SUCCESS},  {"cut_short.emf", VK_SUCCESS},   {"huge_count.wmf", VK_SUCCESS},
      {"huge_count.emf", VK_SUCCESS}, {"object_range.wmf", VK_SUCCESS}, {"object_range.emf", VK_SUCCESS},
      {"extents.wmf", VK_SUCCESS},    {"extents.emf", VK_SUCCESS},      {"zero_box.wmf", VK_ERR_FORMAT},
      {"many_records.wmf", VK_SUCCESS}, {"many_records.emf", VK_SUCCESS}, {"huge_box.wmf", VK_ERR_NO_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded l;
    LoadMemory(ReadAll(f.seeds + "/" + c.file), l);
    EXPECT_EQ(c.status, l.status);
  }
  // Cut anywhere, a picture never fails other than with a status.
  const std::vector<uint8_t> whole = ReadAll(f.dir + "/own_text.emf");
  for (size_t n = 1; n < whole.size(); n += 7) {
    Loaded l;
    LoadMemory(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), l);
    EXPECT_TRUE(l.status == VK_SUCCESS || l.status == VK_ERR_FORMAT) << n << ": " << l.status;
  }
}

}  // namespace
