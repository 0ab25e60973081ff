// JPEG files opened through the host: with the JPEG plug-in installed their
// pixels are the plug-in's decode; without it (a library folder that lacks
// it) the host decodes them itself, as libjpeg's djpeg does.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace vkfiltest;

namespace {

constexpr int kJpegWidth = 61, kJpegHeight = 45;  // neither row size a multiple of four

using LoadBufferProc = int (*)(const uint8_t*, int64_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, const void*,
                               uint32_t);

std::string LibDir() {
  const char* d = std::getenv("VK_LIB_DIR");
  return d ? d : "";
}

bool HaveTool(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A smooth colour picture as binary PPM (or PGM), for cjpeg.
void WritePnm(const std::string& path, bool grey) {
  std::ofstream out(path, std::ios::binary);
  out << (grey ? "P5\n" : "P6\n") << kJpegWidth << " " << kJpegHeight << "\n255\n";
  for (int y = 0; y < kJpegHeight; ++y)
    for (int x = 0; x < kJpegWidth; ++x) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5),
                                    static_cast<unsigned char>((x * y) & 255)};
      out.write(reinterpret_cast<const char*>(rgb), grey ? 1 : 3);
    }
}

struct JpegCase {
  const char* name;
  const char* cjpegArgs;
  bool grey;
};

const JpegCase kJpegs[] = {
    {"colour420", "-sample 2x2", false},
    {"colour444", "-sample 1x1", false},
    {"progressive", "-progressive -sample 2x1", false},
    {"restarts", "-restart 1 -sample 2x2", false},
    {"grey", "-grayscale", true},
};

std::string MakeJpeg(const ScratchDir& dir, const JpegCase& c) {
  const std::string pnm = dir / (std::string(c.name) + (c.grey ? ".pgm" : ".ppm"));
  const std::string jpg = dir / (std::string(c.name) + ".jpg");
  WritePnm(pnm, c.grey);
  const std::string cmd = std::string("cjpeg -quality 80 ") + c.cjpegArgs + " -outfile '" + jpg + "' '" + pnm + "'";
  return std::system(cmd.c_str()) == 0 ? jpg : std::string();
}

// Rows of a loaded bitmap without their padding.
std::vector<uint8_t> PackedRows(BITMAPHANDLE* b) {
  const size_t tight = (static_cast<size_t>(b->Width) * b->BitsPerPixel + 7) / 8;
  std::vector<uint8_t> out(tight * b->Height);
  std::vector<uint8_t> row(b->BytesPerLine);
  for (int y = 0; y < b->Height; ++y) {
    V_GetBitmapRow(b, row.data(), y, b->BytesPerLine);
    std::memcpy(out.data() + tight * y, row.data(), tight);
  }
  return out;
}

// djpeg's decode with the library defaults (smooth chroma), as B, G, R rows.
std::vector<uint8_t> Djpeg(const ScratchDir& dir, const std::string& jpg, bool grey) {
  const std::string pnm = dir / "djpeg.pnm";
  if (std::system(("djpeg -outfile '" + pnm + "' '" + jpg + "'").c_str()) != 0) return {};
  const std::string bytes = ReadFile(pnm);
  const size_t n = static_cast<size_t>(kJpegWidth) * kJpegHeight * (grey ? 1 : 3);
  if (bytes.size() < n) return {};
  std::vector<uint8_t> px(bytes.end() - n, bytes.end());
  if (!grey)
    for (size_t i = 0; i < px.size(); i += 3) std::swap(px[i], px[i + 2]);
  return px;
}

bool InChild() { return std::getenv("VK_TEST_JPEG_ROAD") != nullptr; }

}  // namespace

TEST(JpegFileRoads, ThePluginDecodesTheFilesPixels) {
  if (InChild()) GTEST_SKIP() << "the run without the plug-in";
  if (!HaveTool("cjpeg") || !HaveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs not installed";
  void* plugin = dlopen((LibDir() + "/libvfcmp.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, plugin) << "the JPEG plug-in is built beside the host";
  auto load = reinterpret_cast<LoadBufferProc>(dlsym(plugin, "fltLoadBuffer"));
  ASSERT_NE(nullptr, load);
  ScratchDir dir;
  for (const JpegCase& c : kJpegs) {
    SCOPED_TRACE(c.name);
    const std::string jpg = MakeJpeg(dir, c);
    ASSERT_FALSE(jpg.empty());
    const std::string bytes = ReadFile(jpg);
    const int bpp = c.grey ? 8 : 24;
    std::vector<uint8_t> expected(static_cast<size_t>(kJpegWidth * bpp / 8) * kJpegHeight);
    ASSERT_EQ(VK_SUCCESS, load(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                               expected.data(), 0, kJpegWidth, kJpegHeight, bpp, nullptr, 0));
    Bitmap fromFile;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(jpg.c_str(), &fromFile.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr,
                                        nullptr))
        << V_FileHostLastError();
    ASSERT_EQ(bpp, fromFile.h.BitsPerPixel);
    EXPECT_EQ(expected, PackedRows(&fromFile.h));
    Bitmap fromMemory;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapMemoryA(bytes.data(), &fromMemory.h, VK_BITMAPHANDLE_SIZE, 0, 1, bytes.size(),
                                              nullptr, nullptr));
    EXPECT_EQ(expected, PackedRows(&fromMemory.h));
    // Subsampled colour tells the two decoders apart: djpeg smooths chroma.
    if (std::string(c.name) == "colour420") EXPECT_NE(Djpeg(dir, jpg, c.grey), expected);
    // One damaged byte in the scan data: the page is the plug-in's tolerant
    // decode (lost MCUs painted), not a refusal. The first position past the
    // middle of the first scan's data whose change the strict decode refuses.
    std::vector<uint8_t> damaged(bytes.begin(), bytes.end()), strict(expected.size()), tolerant(expected.size());
    size_t at = 2;
    while (at + 4 < damaged.size() && damaged[at + 1] != 0xDA) at += 2 + (damaged[at + 2] << 8 | damaged[at + 3]);
    at += (damaged.size() - at) / 2;
    int refused = VK_SUCCESS;
    for (; at + 2 < damaged.size(); ++at) {
      damaged[at] = static_cast<uint8_t>(~bytes[at]);
      refused = load(damaged.data(), static_cast<int64_t>(damaged.size()), strict.data(), 0, kJpegWidth, kJpegHeight,
                     bpp, nullptr, 0);
      if (refused != VK_SUCCESS) break;
      damaged[at] = static_cast<uint8_t>(bytes[at]);
    }
    ASSERT_LT(at + 2, damaged.size());
    ASSERT_EQ(VK_SUCCESS, load(damaged.data(), static_cast<int64_t>(damaged.size()), tolerant.data(), 0, kJpegWidth,
                               kJpegHeight, bpp, nullptr, 0x1000000))
        << "byte " << at << " refused with " << refused;
    const std::string hurt = dir / (std::string(c.name) + "_damaged.jpg");
    WriteFile(hurt, std::string(damaged.begin(), damaged.end()));
    Bitmap fromDamaged;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(hurt.c_str(), &fromDamaged.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr,
                                        nullptr))
        << V_FileHostLastError();
    EXPECT_EQ(tolerant, PackedRows(&fromDamaged.h));
    // A cut file fails on this road too, leaving no bitmap.
    const std::string cut = dir / (std::string(c.name) + "_cut" + jpg.substr(jpg.size() - 4));
    WriteFile(cut, bytes.substr(0, bytes.size() * 2 / 3));
    Bitmap back;
    EXPECT_LT(V_LoadBitmapA(cut.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(back.Allocated());
  }
  dlclose(plugin);
}

// Grey of more than 8 bits from libjpeg-tools' jpeg, which the host's
// library cannot read (lossless of 12 and 16 bits, and a 12-bit DCT
// stream): the plug-in decodes it into 16-bit samples, widened to the full
// 16-bit range, three a pixel; the DCT stream's samples are jpeg's own
// decode of it, within two levels.
TEST(JpegFileRoads, WideGreyLoadsAsSixteenBitSamples) {
  if (InChild()) GTEST_SKIP() << "the run without the plug-in";
  if (!HaveTool("jpeg")) GTEST_SKIP() << "libjpeg-tools not installed";
  ScratchDir dir;
  for (const int bits : {12, 16, -12}) {
    SCOPED_TRACE(bits);
    const bool dct = bits < 0;
    const int top = (1 << (dct ? -bits : bits)) - 1;
    std::vector<int> source(static_cast<size_t>(kJpegWidth) * kJpegHeight);
    for (int y = 0; y < kJpegHeight; ++y)
      for (int x = 0; x < kJpegWidth; ++x)
        source[static_cast<size_t>(y) * kJpegWidth + x] = (x * 977 + y * 4099 + x * y * 31) % (top + 1);
    const std::string pgm = dir / ("wide" + std::to_string(bits) + ".pgm");
    const std::string jpg = dir / ("wide" + std::to_string(bits) + ".jpg");
    {
      std::ofstream out(pgm, std::ios::binary);
      out << "P5\n" << kJpegWidth << " " << kJpegHeight << "\n" << top << "\n";
      for (int v : source) out.put(static_cast<char>(v >> 8)).put(static_cast<char>(v & 0xFF));
    }
    ASSERT_EQ(0, std::system(("jpeg " + std::string(dct ? "-q 90" : "-p -c") + " '" + pgm + "' '" + jpg +
                              "' >/dev/null 2>&1")
                                 .c_str()));
    if (dct) {
      // The reference: jpeg's decode of its own stream.
      const std::string back = dir / "wide_dct_back.pgm";
      ASSERT_EQ(0, std::system(("jpeg '" + jpg + "' '" + back + "' >/dev/null 2>&1").c_str()));
      std::ifstream in(back, std::ios::binary);
      std::string magic;
      int w = 0, h = 0, maxval = 0;
      in >> magic >> w >> h >> maxval;
      in.get();
      ASSERT_EQ(w * h, kJpegWidth * kJpegHeight);
      for (int& v : source) {
        const int high = in.get(), low = in.get();
        v = high << 8 | low;
      }
      ASSERT_TRUE(in.good());
    }
    Bitmap b;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(jpg.c_str(), &b.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr))
        << V_FileHostLastError();
    ASSERT_EQ(48, b.h.BitsPerPixel);
    const std::vector<uint8_t> rows = PackedRows(&b.h);
    // jpeg's inverse transform is not libjpeg's: two levels of the source's
    // precision (a level is 65535 / top of ours).
    const int slack = dct ? 2 * 65535 / top + 1 : 0;
    int wrong = 0;
    for (int y = 0; y < kJpegHeight; ++y)
      for (int x = 0; x < kJpegWidth; ++x) {
        const uint32_t want = (static_cast<uint32_t>(source[static_cast<size_t>(y) * kJpegWidth + x]) * 65535u +
                               static_cast<uint32_t>(top) / 2) / static_cast<uint32_t>(top);
        const uint8_t* p = &rows[(static_cast<size_t>(y) * kJpegWidth + x) * 6];
        for (int c = 0; c < 3; ++c)
          wrong += std::abs(static_cast<int>(p[2 * c] | p[2 * c + 1] << 8) - static_cast<int>(want)) > slack;
      }
    EXPECT_EQ(0, wrong);
  }
}

// Eight threads loading the files at once get the one-by-one bitmaps.
TEST(JpegFileRoads, ConcurrentLoadsGiveTheSerialPixels) {
  if (InChild()) GTEST_SKIP() << "the run without the plug-in";
  if (!HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs not installed";
  ScratchDir dir;
  std::vector<std::string> files;
  std::vector<std::vector<uint8_t>> serial;
  for (const JpegCase& c : kJpegs) {
    files.push_back(MakeJpeg(dir, c));
    ASSERT_FALSE(files.back().empty());
    Bitmap b;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(files.back().c_str(), &b.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr,
                                        nullptr));
    serial.push_back(PackedRows(&b.h));
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        const size_t i = (t + round) % files.size();
        Bitmap b;
        if (V_LoadBitmapA(files[i].c_str(), &b.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr) !=
                VK_SUCCESS ||
            PackedRows(&b.h) != serial[i])
          ++mismatches[t];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(0, mismatches[t]) << "thread " << t;
}

// The file's description on both roads: the plug-in's (Exif id, orientation
// as view perspective, Exif resolution, option 0x200000 forcing view 1), or
// without it the host's own header reader (ids 10/21/23, nothing turned).
TEST(JpegFileRoads, DescribedByThePluginWhereInstalled) {
  if (!HaveTool("cjpeg") || !HaveTool("exiftool")) GTEST_SKIP() << "cjpeg or exiftool missing";
  const bool plugin = !InChild();
  ScratchDir dir;
  const std::string jpg = MakeJpeg(dir, kJpegs[0]);
  ASSERT_FALSE(jpg.empty());
  ASSERT_EQ(0, std::system(("exiftool -q -n -overwrite_original -Orientation=6 -XResolution=300 -YResolution=300 "
                            "-ResolutionUnit=3 '" + jpg + "'").c_str()));
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(jpg.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr)) << V_FileHostLastError();
  EXPECT_EQ(plugin ? 101 : VK_FMT_JPEG_420, info.Format);
  EXPECT_EQ(kJpegWidth, info.Width);
  EXPECT_EQ(kJpegHeight, info.Height);
  EXPECT_EQ(24, info.BitsPerPixel);
  EXPECT_STREQ("JPEG", info.Compression);
  EXPECT_EQ(plugin ? 6 : 0, info.ViewPerspective);
  // 300 dots per centimetre in the Exif block; the host reads JFIF only.
  EXPECT_EQ(plugin ? 762 : 96, info.XResolution);
  EXPECT_EQ(plugin ? 1 : 0, info.HasInches);
  FilterLoadOptions options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  options.CodecFlags = 0x200000;
  V_InitFileInfo(&info);
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(jpg.c_str(), &info, VK_FILEINFO_SIZE, 0, &options));
  EXPECT_EQ(plugin ? 1 : 0, info.ViewPerspective);
  // The plug-in's id names the file again, and its pixels load on either road.
  V_InitFileInfo(&info);
  info.Format = 101;
  EXPECT_EQ(VK_SUCCESS, V_FileInfoA(jpg.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr));
  EXPECT_EQ(plugin ? 101 : VK_FMT_JPEG_420, info.Format);
  Bitmap b;
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(jpg.c_str(), &b.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr));
  EXPECT_EQ(kJpegWidth, b.h.Width);
}

// The child run: the kernel's folder lacks the plug-in.
TEST(JpegFileRoads, HostDecoderAlone) {
  if (!InChild()) GTEST_SKIP() << "runs inside the test below";
  ScratchDir dir;
  for (const JpegCase& c : kJpegs) {
    SCOPED_TRACE(c.name);
    const std::string jpg = MakeJpeg(dir, c);
    ASSERT_FALSE(jpg.empty());
    Bitmap fromFile;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(jpg.c_str(), &fromFile.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr,
                                        nullptr))
        << V_FileHostLastError();
    EXPECT_EQ(Djpeg(dir, jpg, c.grey), PackedRows(&fromFile.h));
  }
  void* plugin = dlopen("libvfcmp.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(nullptr, plugin) << "the plug-in was found after all";
  if (plugin) dlclose(plugin);
}

TEST(JpegFileRoads, WithoutThePluginTheHostDecodesThemItself) {
  if (InChild()) GTEST_SKIP() << "the run without the plug-in";
  if (!HaveTool("cjpeg") || !HaveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs not installed";
  ScratchDir dir;
  const std::string lib = dir / "lib";
  ASSERT_TRUE(LibraryFolderWithout(LibDir(), lib, "libvfcmp.so"));
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  // The cases that load JPEG files, run again on the host's own decoder.
  const std::string filter =
      "JpegFileRoads.HostDecoderAlone:JpegFileRoads.DescribedByThePluginWhereInstalled:"
      "JpegFileRoads.PictureSavedAsDecodedIsTheWholePagesSave:JpegFileRoads.DecodedBandsSaveWhatTheWholeDecodeSaves:"
      "*RoundTripTest.*jpg*:LoadBitmap.TruncatedAndForeignFilesFailCleanly";
  const std::string cmd = "VK_TEST_JPEG_ROAD=host LD_LIBRARY_PATH='" + lib + "' '" + self +
                          "' --gtest_filter='" + filter + "' > '" + dir / "child.log" + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string log = ReadFile(dir / "child.log");
  EXPECT_EQ(0, rc) << log;
  EXPECT_NE(std::string::npos, log.find("[  PASSED  ] 7 tests")) << log;
}

namespace {

// Picture files from Pillow (its own encoders, not cjpeg): JPEG colour and
// grey, CMYK with its Adobe marker, progressive, Exif orientation; PNG of every depth a page
// is saved at, with and without what only the whole decode takes (alpha,
// a transparent index); stored resolutions or none, odd sizes down to one
// pixel.
struct SavedPictureCase {
  const char* name;
  int width, height;
  const char* mode;
  const char* options;  // Pillow save() keywords, the format first
};

const SavedPictureCase kSavedPictures[] = {
    {"colour420_72dpi", 61, 45, "RGB", "'JPEG', subsampling=2, dpi=(72, 72)"},
    {"colour444", 37, 23, "RGB", "'JPEG', subsampling=0"},
    {"progressive_300dpi", 64, 33, "RGB", "'JPEG', progressive=True, dpi=(300, 300)"},
    {"grey_150dpi", 29, 41, "L", "'JPEG', dpi=(150, 150)"},
    {"cmyk", 45, 31, "CMYK", "'JPEG', quality=90"},
    {"cmyk_progressive", 17, 9, "CMYK", "'JPEG', progressive=True, dpi=(200, 100)"},
    {"one_pixel", 1, 1, "RGB", "'JPEG'"},
    {"colour422_17x9", 17, 9, "RGB", "'JPEG', subsampling=1"},
    {"progressive_8001x3", 8001, 3, "RGB", "'JPEG', progressive=True"},
    // Exif orientation: the page is the stored rows either way.
    {"cmyk_exif_turned", 23, 11, "CMYK", "'JPEG', exif=Orientation(6)"},
    {"colour_exif_turned", 23, 11, "RGB", "'JPEG', exif=Orientation(8)"},
    {"png_colour_96dpi", 61, 45, "RGB", "'PNG', dpi=(96, 96)"},
    {"png_grey", 33, 7, "L", "'PNG'"},
    {"png_palette", 19, 23, "P", "'PNG', dpi=(300, 300)"},
    {"png_palette_4bit", 21, 5, "P", "'PNG', bits=4"},
    {"png_bilevel", 67, 3, "1", "'PNG'"},
    {"png_alpha", 13, 11, "RGBA", "'PNG'"},
    {"png_transparent_index", 15, 9, "P", "'PNG', transparency=0"},
    {"png_one_pixel", 1, 1, "L", "'PNG'"},
};

std::string MakePillowPicture(const ScratchDir& dir, const SavedPictureCase& c) {
  const bool png = std::strstr(c.options, "'PNG'") != nullptr;
  const std::string file = dir / (std::string(c.name) + (png ? ".png" : ".jpg"));
  const std::string script = dir / (std::string(c.name) + ".py");
  // Palette pictures quantised to 16 colours fit in 4 bits.
  const std::string convert = std::string(c.mode) == "P" ? "quantize(16)" : std::string("convert('") + c.mode + "')";
  std::ofstream(script) << "from PIL import Image\n"
                        << "def Orientation(v):\n    e = Image.Exif()\n    e[0x0112] = v\n    return e.tobytes()\n"
                        << "w, h = " << c.width << ", " << c.height << "\n"
                        << "im = Image.new('RGBA', (w, h))\n"
                        << "im.putdata([((x * 255) // w, (y * 255) // h, (x * y * 7) & 255, 255 - x)"
                        << " for y in range(h) for x in range(w)])\n"
                        << "im = im if '" << c.mode << "' == 'RGBA' else im.convert('RGB')\n"
                        << "im." << convert << ".save('" << file << "', " << c.options << ")\n";
  return std::system(("/usr/bin/python3 '" + script + "'").c_str()) == 0 ? file : std::string();
}

}  // namespace

// A picture page saved as it is decoded is the file the whole page's save
// writes, byte for byte, whichever decoder serves the file; a file cut short
// fails as the page load does and leaves no file.
TEST(JpegFileRoads, PictureSavedAsDecodedIsTheWholePagesSave) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "Pillow missing";
  ScratchDir dir;
  for (const SavedPictureCase& c : kSavedPictures) {
    const std::string jpg = MakePillowPicture(dir, c);
    ASSERT_FALSE(jpg.empty()) << c.name;
    const std::string bytes = ReadFile(jpg);
    const std::string cut = dir / (std::string(c.name) + "_cut" + jpg.substr(jpg.size() - 4));
    // Cut halfway through the image data, the header whole.
    const size_t data = std::min(bytes.find("\xFF\xDA"), bytes.find("IDAT"));
    ASSERT_NE(std::string::npos, data) << c.name;
    WriteFile(cut, bytes.substr(0, data + (bytes.size() - data) / 2));
    for (const int32_t format : {VK_FMT_BMP, VK_FMT_PNG})
      for (const int32_t resolution : {0, 120}) {
        const std::string what = std::string(c.name) + (format == VK_FMT_BMP ? " bmp " : " png ") +
                                 std::to_string(resolution);
        SCOPED_TRACE(what);
        FileHostLoadRequest request;
        std::memset(&request, 0, sizeof request);
        request.uStructSize = sizeof request;
        request.Page = 1;
        request.Order = VK_ORDER_BGR;
        VkFileHostDocument* doc = nullptr;
        ASSERT_EQ(VK_SUCCESS, V_FileHostOpenA(jpg.c_str(), nullptr, nullptr, &doc)) << V_FileHostLastError();
        Bitmap page;
        ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &request, &page.h)) << V_FileHostLastError();
        if (resolution > 0) page.h.XResolution = page.h.YResolution = resolution;
        const std::string whole = dir / "whole.out", streamed = dir / "streamed.out";
        ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(whole.c_str(), &page.h, format, 0, 0, nullptr));
        ASSERT_EQ(VK_SUCCESS, V_FileHostSavePageA(doc, &request, streamed.c_str(), format, resolution))
            << V_FileHostLastError();
        const std::string expected = ReadFile(whole);
        EXPECT_GT(expected.size(), 54u);
        EXPECT_TRUE(expected == ReadFile(streamed));
        // A pipe takes the same bytes, though BMP rows cannot go to their
        // places there.
        const std::string pipe = dir / "pipe.out";
        ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
        std::string piped;
        std::thread reader([&] { piped = ReadFile(pipe); });
        EXPECT_EQ(VK_SUCCESS, V_FileHostSavePageA(doc, &request, pipe.c_str(), format, resolution))
            << V_FileHostLastError();
        // Frees the reader should the save never have opened the pipe.
        const int release = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) ::close(release);
        reader.join();
        ::unlink(pipe.c_str());
        EXPECT_TRUE(expected == piped) << piped.size() << " bytes through the pipe";
        // Refusals leave nothing behind.
        FileHostLoadRequest past = request;
        past.Page = 2;
        const std::string none = dir / "none.out";
        EXPECT_EQ(VK_ERR_PAGE_RANGE, V_FileHostSavePageA(doc, &past, none.c_str(), format, resolution));
        EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_FileHostSavePageA(doc, &request, none.c_str(), format, -1));
        EXPECT_FALSE(Exists(none));
        ASSERT_EQ(VK_SUCCESS, V_FileHostClose(doc));

        // Cut short: the status of the page's own load, and no file. The
        // one-pixel JPEG's few bytes of scan data cut already fail the open.
        const int opened = V_FileHostOpenA(cut.c_str(), nullptr, nullptr, &doc);
        if (opened != VK_SUCCESS) {
          EXPECT_LT(opened, 0);
          EXPECT_STREQ("one_pixel", c.name) << "only the one-pixel JPEG fails the open";
          continue;
        }
        Bitmap lost;
        const int loaded = V_FileHostLoadPage(doc, &request, &lost.h);
        EXPECT_LT(loaded, 0);
        const std::string failed = dir / "cut.out";
        EXPECT_EQ(loaded, V_FileHostSavePageA(doc, &request, failed.c_str(), format, resolution));
        EXPECT_FALSE(Exists(failed));
        ASSERT_EQ(VK_SUCCESS, V_FileHostClose(doc));
      }
  }
}

namespace {

struct CjpegCase {
  const char* name;
  int width, height;
  bool grey;
  const char* args;
};

// The frame kinds, sizes and damage the plug-in hands over band by band.
const CjpegCase kCjpegPictures[] = {
    {"baseline420", 61, 45, false, "-sample 2x2"},
    {"baseline422", 61, 45, false, "-sample 2x1"},
    {"baseline440", 45, 61, false, "-sample 1x2"},
    {"baseline444", 37, 23, false, "-sample 1x1"},
    {"progressive420", 64, 33, false, "-progressive -sample 2x2"},
    {"grey", 29, 41, true, "-grayscale"},
    {"grey_progressive", 30, 50, true, "-grayscale -progressive"},
    {"restarts", 61, 45, false, "-restart 1 -sample 2x2"},
    {"arithmetic", 40, 40, false, "-arithmetic -sample 2x2"},
    {"one_pixel", 1, 1, false, "-sample 2x2"},
    {"odd_17x9", 17, 9, false, "-sample 2x2"},
    {"wide_8001x3", 8001, 3, false, "-sample 2x2"},
};

std::string MakeCjpegPicture(const ScratchDir& dir, const CjpegCase& c) {
  const std::string pnm = dir / (std::string(c.name) + (c.grey ? ".pgm" : ".ppm"));
  const std::string jpg = dir / (std::string(c.name) + ".jpg");
  std::ofstream out(pnm, std::ios::binary);
  out << (c.grey ? "P5\n" : "P6\n") << c.width << " " << c.height << "\n255\n";
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(x * 255 / c.width),
                                    static_cast<unsigned char>(y * 255 / c.height),
                                    static_cast<unsigned char>((x * 7 + y * 13) & 255)};
      out.write(reinterpret_cast<const char*>(rgb), c.grey ? 1 : 3);
    }
  out.close();
  const std::string cmd = std::string("cjpeg -quality 85 ") + c.args + " -outfile '" + jpg + "' '" + pnm + "'";
  return std::system(cmd.c_str()) == 0 ? jpg : std::string();
}

}  // namespace

// cjpeg's files as they are, with a byte of their scan data changed and cut
// short: the page saved as decoded (the plug-in's bands, or the host's own
// rows without it) is the whole page's save byte for byte, or fails with the
// page load's status and leaves no file.
TEST(JpegFileRoads, DecodedBandsSaveWhatTheWholeDecodeSaves) {
  if (!HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs not installed";
  ScratchDir dir;
  int damagedSaved = 0, refused = 0;
  for (const CjpegCase& c : kCjpegPictures) {
    const std::string jpg = MakeCjpegPicture(dir, c);
    ASSERT_FALSE(jpg.empty()) << c.name;
    const std::string bytes = ReadFile(jpg);
    size_t at = 2;
    while (at + 4 < bytes.size() && static_cast<uint8_t>(bytes[at + 1]) != 0xDA)
      at += 2 + (static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
    std::string damaged = bytes;
    const size_t hurt = at + (bytes.size() - at) / 2;
    damaged[hurt] = static_cast<char>(static_cast<uint8_t>(damaged[hurt]) == 0xFF ? 0 : ~damaged[hurt] & 0x7F);
    // The last scan once more before EOI: a progressive frame delivers a
    // pass after its complete one, which the plug-in's bands decline.
    const std::string again = bytes.substr(0, bytes.size() - 2) + bytes.substr(bytes.rfind("\xFF\xDA"));
    const std::pair<const char*, std::string> variants[] = {{"whole", bytes},
                                                            {"damaged", damaged},
                                                            {"cut", bytes.substr(0, at + (bytes.size() - at) * 2 / 3)},
                                                            {"scanned_again", again}};
    for (const auto& variant : variants) {
      const std::string file = dir / (std::string(c.name) + "_" + variant.first + ".jpg");
      WriteFile(file, variant.second);
      VkFileHostDocument* doc = nullptr;
      if (V_FileHostOpenA(file.c_str(), nullptr, nullptr, &doc) != VK_SUCCESS) continue;
      FileHostLoadRequest request;
      std::memset(&request, 0, sizeof request);
      request.uStructSize = sizeof request;
      request.Page = 1;
      request.Order = VK_ORDER_BGR;
      for (const int32_t format : {VK_FMT_BMP, VK_FMT_PNG})
        for (const int32_t resolution : {0, 200}) {
          SCOPED_TRACE(std::string(c.name) + " " + variant.first + (format == VK_FMT_BMP ? " bmp " : " png ") +
                       std::to_string(resolution));
          Bitmap page;
          const int loaded = V_FileHostLoadPage(doc, &request, &page.h);
          const std::string whole = dir / "whole.out", streamed = dir / "streamed.out";
          ::unlink(whole.c_str());
          ::unlink(streamed.c_str());
          const int st = V_FileHostSavePageA(doc, &request, streamed.c_str(), format, resolution);
          EXPECT_EQ(loaded, st) << V_FileHostLastError();
          if (variant.first == std::string("whole")) EXPECT_EQ(VK_SUCCESS, loaded);
          if (loaded != VK_SUCCESS) {
            EXPECT_FALSE(Exists(streamed));
            ++refused;
            continue;
          }
          if (resolution > 0) page.h.XResolution = page.h.YResolution = resolution;
          ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(whole.c_str(), &page.h, format, 0, 0, nullptr));
          const std::string expected = ReadFile(whole);
          EXPECT_GT(expected.size(), 54u);
          EXPECT_TRUE(expected == ReadFile(streamed));
          damagedSaved += variant.first == std::string("damaged");
        }
      ASSERT_EQ(VK_SUCCESS, V_FileHostClose(doc));
    }
  }
  // Most damaged files make a page (the tolerant decode's); cut ones that
  // open are refused.
  RecordProperty("damaged_saved", damagedSaved);
  RecordProperty("refused", refused);
  EXPECT_GE(damagedSaved, 4 * 8);
  EXPECT_GT(refused, 0);
}
