// Bitmap load/save round trips through the host's exports, in every format
// and depth it writes, plus its answers to bad input.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "TestSupport.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

using namespace vkfiltest;

namespace {

// A width of 37 leaves part of the last byte unused at low depths: at 1 bit a row needs 5 bytes
// with 3 bits over. At 24 bits a row has 111 bytes, not a multiple of 4, so BMP files need row
// padding.
constexpr int kW = 37, kH = 23;

// Fills a bitmap with a pattern that depends on row and column, so moved or swapped pixels show
// up. smooth selects a grey palette or gentler slopes for formats that lose detail. Being void, it
// can use ASSERT, but a failure there does not stop the caller.
void MakePattern(BITMAPHANDLE* b, int bpp, bool smooth = false) {
  std::vector<VK_RGBQUAD> palette;
  if (bpp <= 8) {
    const int n = 1 << bpp;
    for (int i = 0; i < n; ++i) {
      // Spreads the entries evenly from 0 to 255: at 2 bits they are 0, 85, 170 and 255, and at 4
      // bits they are 17 apart.
      const int v = i * 255 / (n - 1);
      palette.push_back(bpp == 1 || smooth ? VK_RGBQUAD{uint8_t(v), uint8_t(v), uint8_t(v), 0}
                                 : VK_RGBQUAD{uint8_t(v), uint8_t(255 - v), uint8_t((i * 7) & 255), 0});
    }
  }
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, bpp, VK_ORDER_BGR,
                                       palette.empty() ? nullptr : palette.data(), VK_VIEW_TOPLEFT, nullptr, 0));
  // The two values differ, so a codec that swaps the axes is caught.
  b->XResolution = 200;
  b->YResolution = 300;
  std::vector<uint8_t> row(b->BytesPerLine);
  for (int y = 0; y < kH; ++y) {
    // Packed pixels are ORed into the row below, so bits left from the row before would spoil the
    // indices.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kW; ++x) {
      if (bpp <= 8) {
        const int i = (x + 2 * y) % (1 << bpp);
        const int bitPos = x * bpp;
        // The leftmost pixel takes the highest bits. At 4 bits, x = 2 starts at bit 8 and is
        // shifted by 4 into the upper half of byte 1; x = 3 starts at bit 12 and is shifted by 0
        // into the lower half.
        row[bitPos / 8] |= static_cast<uint8_t>(i << (8 - bpp - bitPos % 8));
      } else if (bpp == 16) {
        // Three 5-bit fields, stored low byte first. For x = 5 and y = 2 they are 10, 4 and 7, so
        // v is 10 + 128 + 7168 = 7306, or 0x1C8A, and the bytes are 0x8A and 0x1C.
        const int v = ((x * 2) & 31) | (((y * 2) & 31) << 5) | (((x + y) & 31) << 10);
        row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
      } else if (bpp == 24 || bpp == 32) {
        const int n = bpp / 8;
        // With either slope the channels stay within a byte over the whole bitmap: 36 * 5 = 180,
        // 22 * 7 = 154 and 58 * 3 = 174. There are no sudden jumps from wrapping, which a lossy
        // codec would blur.
        const int k = smooth ? 3 : 5;
        row[n * x] = uint8_t(x * k), row[n * x + 1] = uint8_t(y * 7), row[n * x + 2] = uint8_t((x + y) * 3);
        if (n == 4) row[n * x + 3] = uint8_t(255 - x);
      } else {
        const int n = bpp / 16;
        // Three channels at 48 bits, four at 64. The largest value over the bitmap is 65535, so
        // nothing wraps, and the low bytes vary too, so a codec that keeps only the high bytes is
        // caught by the byte comparison.
        const uint16_t v[4] = {uint16_t(x * 1000 + 1), uint16_t(y * 900 + 2), uint16_t((x + y) * 300 + 3),
                               uint16_t(65535 - x * 100)};
        for (int c = 0; c < n; ++c) row[2 * (n * x + c)] = uint8_t(v[c]), row[2 * (n * x + c) + 1] = uint8_t(v[c] >> 8);
      }
    }
    ASSERT_GT(V_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size())), 0);
  }
}

// Largest and mean channel difference of the visible colours.
void ColourError(BITMAPHANDLE* a, BITMAPHANDLE* b, int& maxErr, double& meanErr) {
  maxErr = 0;
  double sum = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int32_t ca = V_GetPixelColor(a, y, x), cb = V_GetPixelColor(b, y, x);
      for (int s = 0; s < 24; s += 8) {
        const int d = std::abs(((ca >> s) & 255) - ((cb >> s) & 255));
        maxErr = std::max(maxErr, d);
        sum += d;
      }
    }
  meanErr = sum / (kW * kH * 3);
}

// Cuts off the padding at the end of the row, whose content does not matter. The size is rounded
// up to whole bytes: 37 pixels give (37 + 7) / 8 = 5 bytes at 1 bit, so the 3 unused bits of the
// last byte are still compared.
std::string RowBytes(BITMAPHANDLE* b, int y) {
  std::string r(b->BytesPerLine, '\0');
  V_GetBitmapRow(b, reinterpret_cast<uint8_t*>(&r[0]), y, b->BytesPerLine);
  return r.substr(0, (static_cast<size_t>(b->Width) * b->BitsPerPixel + 7) / 8);
}

// One format and depth to save and load again. maxErr above 0 also selects the smooth pattern.
// sameBytes asks for equal stored rows as well as equal colours, which is stricter: tif1 must keep
// its colours but its row bytes are not compared.
struct RoundTrip {
  const char* name;
  int32_t format;
  int bpp;
  int loadedBpp;
  int maxErr;  // 0 = lossless
  bool sameBytes;
};

// png16 is the one case that comes back at another depth, 24 bits. Its 5-bit channels are widened
// to 8 bits, where one step is about 8 of 255, hence the tolerance of 8.
const RoundTrip kCases[] = {
    {"png1", VK_FMT_PNG, 1, 1, 0, true},     {"png2", VK_FMT_PNG, 2, 2, 0, true},
    {"png4", VK_FMT_PNG, 4, 4, 0, true},     {"png8", VK_FMT_PNG, 8, 8, 0, true},
    {"png16", VK_FMT_PNG, 16, 24, 8, false}, {"png24", VK_FMT_PNG, 24, 24, 0, true},
    {"png32", VK_FMT_PNG, 32, 32, 0, true},  {"png48", VK_FMT_PNG, 48, 48, 0, true},
    {"png64", VK_FMT_PNG, 64, 64, 0, true},  {"bmp1", VK_FMT_BMP, 1, 1, 0, true},
    {"bmp4", VK_FMT_BMP, 4, 4, 0, true},     {"bmp8", VK_FMT_BMP, 8, 8, 0, true},
    {"bmp16", VK_FMT_BMP, 16, 16, 0, true},  {"bmp24", VK_FMT_BMP, 24, 24, 0, true},
    {"bmp32", VK_FMT_BMP, 32, 32, 0, true},  {"tif1", VK_FMT_TIFF, 1, 1, 0, false},
    {"tif4", VK_FMT_TIFF, 4, 4, 0, true},    {"tif8", VK_FMT_TIFF, 8, 8, 0, true},
    {"tif24", VK_FMT_TIFF, 24, 24, 0, true}, {"tif32", VK_FMT_TIFF, 32, 32, 0, true},
    {"tif48", VK_FMT_TIFF, 48, 48, 0, true}, {"tif64", VK_FMT_TIFF, 64, 64, 0, true},
    {"gif1", VK_FMT_GIF, 1, 1, 0, true},     {"gif4", VK_FMT_GIF, 4, 4, 0, true},
    {"gif8", VK_FMT_GIF, 8, 8, 0, true},     {"jpg8", VK_FMT_JPEG, 8, 8, 24, false},
    {"jpg24", VK_FMT_JPEG, 24, 24, 40, false},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, FileAndMemoryGiveBackThePixels) {
  const RoundTrip& c = GetParam();
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, c.bpp, c.maxErr > 0);
  const std::string path = dir / (std::string(c.name) + ".img");
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &src.h, c.format, 0, 0, nullptr)) << V_FileHostLastError();

  Bitmap back;
  // A depth of 0 asks for the depth of the file itself, which is then checked against loadedBpp.
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr))
      << V_FileHostLastError();
  EXPECT_EQ(kW, back.h.Width);
  EXPECT_EQ(kH, back.h.Height);
  EXPECT_EQ(c.loadedBpp, back.h.BitsPerPixel);
  int maxErr = 0;
  double mean = 0;
  ColourError(&src.h, &back.h, maxErr, mean);
  EXPECT_LE(maxErr, c.maxErr);
  // A largest error of 40 alone would let the whole picture drift, so the average has to stay low
  // as well.
  if (c.maxErr) {
    EXPECT_LT(mean, 6.0);
  }
  if (c.sameBytes) {
    for (int y = 0; y < kH; ++y) ASSERT_EQ(RowBytes(&src.h, y), RowBytes(&back.h, y)) << "row " << y;
  }
  if (c.format != VK_FMT_GIF) {  // GIF keeps no resolution
    EXPECT_EQ(200, back.h.XResolution);
    EXPECT_EQ(300, back.h.YResolution);
  }

  // Same bytes through a global memory block.
  void* handle = nullptr;
  uint64_t size = 0;
  // Saving to memory has to give the same file, byte for byte, as saving to disk. The caller owns
  // the block that comes back and frees it at the end.
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapMemoryA(&handle, &src.h, c.format, 0, 0, &size));
  ASSERT_NE(nullptr, handle);
  const std::string onDisk = ReadFile(path);
  EXPECT_EQ(onDisk.size(), size);
  // The pointer holds only while the block is locked, so the comparison and the load from memory
  // both come before the unlock.
  const void* bytes = WinGlobalLock(handle);
  EXPECT_EQ(0, std::memcmp(bytes, onDisk.data(), onDisk.size()));
  Bitmap fromMemory;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapMemoryA(bytes, &fromMemory.h, VK_BITMAPHANDLE_SIZE, 0, 1, size, nullptr, &info));
  EXPECT_EQ(kW, info.Width);
  EXPECT_EQ(kH, info.Height);
  EXPECT_EQ(RowBytes(&back.h, kH / 2), RowBytes(&fromMemory.h, kH / 2));
  WinGlobalUnlock(handle);
  V_GlobalFree(handle);
}

// googletest allows only letters, digits and underscores in these names and wants each one once,
// which the name column of kCases has to keep to.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

// libtiff is opened by the first TIFF picture: PNG pages and the host's
// start-up never load it, and a TIFF after them still round-trips.
int PngThenTiff() {
  auto tiffLoaded = [] {
    // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads it.
    // A handle that is given adds a reference, which dlclose takes back.
    void* handle = dlopen("libtiff.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  };
  // If the library were present from the start, the later checks would prove nothing.
  if (tiffLoaded()) return 2;
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, 24);
  const std::string png = dir / "p.png", tif = dir / "p.tif";
  Bitmap back;
  if (V_SaveBitmapA(png.c_str(), &src.h, VK_FMT_PNG, 0, 0, nullptr) != VK_SUCCESS ||
      V_LoadBitmapA(png.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr) != VK_SUCCESS)
    return 3;
  if (tiffLoaded()) return 4;
  Bitmap fromTiff;
  if (V_SaveBitmapA(tif.c_str(), &src.h, VK_FMT_TIFF, 0, 0, nullptr) != VK_SUCCESS ||
      V_LoadBitmapA(tif.c_str(), &fromTiff.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr) != VK_SUCCESS)
    return 5;
  if (RowBytes(&src.h, kH / 2) != RowBytes(&fromTiff.h, kH / 2)) return 6;
  return tiffLoaded() ? 0 : 7;
}

TEST(LoadBitmap, TiffLibraryIsOpenedByTheFirstTiffPicture) {
  // The threadsafe style runs the test program anew for the child. A plain fork would inherit
  // libtiff from any TIFF test run earlier in this process, and the first check would return 2.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process
  EXPECT_EXIT(std::_Exit(PngThenTiff()), testing::ExitedWithCode(0), "");
}

TEST(SaveBitmap, ToMemoryThroughKernelRedirection) {
  Bitmap src;
  MakePattern(&src.h, 24);
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
  ASSERT_EQ(VK_SUCCESS, V_StartRedirectToBuffer(&redirect, "Memory", VK_RTB_KERNEL_BUFFER | VK_RTB_WRITE | VK_RTB_GROW,
                                                nullptr, 0, 0));
  // The status is kept and checked only after the redirection has been stopped, so a failed save
  // does not leave the name "Memory" redirected for later tests.
  const int st = V_SaveBitmapA("Memory", &src.h, VK_FMT_PNG, 0, 0, nullptr);
  void* buffer = nullptr;
  int64_t size = 0, capacity = 0;
  ASSERT_EQ(VK_SUCCESS, V_StopRedirectToBuffer(redirect, &buffer, &size, &capacity));
  ASSERT_EQ(VK_SUCCESS, st) << V_FileHostLastError();
  ASSERT_NE(nullptr, buffer);
  ASSERT_GT(size, 8);
  EXPECT_EQ(0, std::memcmp(buffer, "\x89PNG", 4));
  Bitmap back;
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapMemoryA(buffer, &back.h, VK_BITMAPHANDLE_SIZE, 0, 1, size, nullptr, nullptr));
  EXPECT_EQ(RowBytes(&src.h, 5), RowBytes(&back.h, 5));
  V_GlobalFree(buffer);
  // The save used "Memory" as a file name, so this makes sure that the bytes went to the buffer
  // and no such file was created.
  EXPECT_FALSE(Exists("Memory"));
}

TEST(LoadBitmap, ConvertsToTheRequestedDepthAndOrder) {
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, 24);
  const std::string path = dir / "p.png";
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &src.h, VK_FMT_PNG, 0, 0, nullptr));
  Bitmap rgb;
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &rgb.h, VK_BITMAPHANDLE_SIZE, 32, VK_ORDER_RGB, nullptr, nullptr));
  EXPECT_EQ(32, rgb.h.BitsPerPixel);
  EXPECT_EQ(VK_ORDER_RGB, rgb.h.Order);
  // The stored bytes now have another order, but V_GetPixelColor gives the colour itself, so the
  // two values must be equal.
  EXPECT_EQ(V_GetPixelColor(&src.h, 7, 9), V_GetPixelColor(&rgb.h, 7, 9));
  Bitmap grey;
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &grey.h, VK_BITMAPHANDLE_SIZE, 8, 0, nullptr, nullptr));
  EXPECT_EQ(8, grey.h.BitsPerPixel);
  const int32_t c = V_GetPixelColor(&grey.h, 7, 9);
  // The source pixel at row 7, column 9 holds 45, 49 and 48, so equal channels can only come from
  // the conversion.
  EXPECT_EQ(c & 255, (c >> 8) & 255);  // grey
}

TEST(LoadBitmap, PicturesWithoutAResolutionLoadAtTheOneTheirInformationGives) {
  ScratchDir dir;
  const struct {
    const char* name;
    int32_t format;
    int32_t dpi;  // stored; 0 for none
    int32_t want;
  } cases[] = {
      {"none.png", VK_FMT_PNG, 0, 96},   {"none.tif", VK_FMT_TIFF, 0, 96}, {"none.jpg", VK_FMT_JPEG, 0, 96},
      {"none.bmp", VK_FMT_BMP, 0, 96},   {"none.gif", VK_FMT_GIF, 0, 96},  {"kept.png", VK_FMT_PNG, 200, 200},
      {"kept.tif", VK_FMT_TIFF, 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap src;
    MakePattern(&src.h, c.format == VK_FMT_GIF ? 8 : 24);
    // Replaces the 200 and 300 that MakePattern set; otherwise every picture would be saved with a
    // resolution. The information call and the load then have to agree on the same value.
    src.h.XResolution = src.h.YResolution = c.dpi;
    const std::string path = dir / c.name;
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &src.h, c.format, 0, 0, nullptr));
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(VK_SUCCESS, V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr));
    EXPECT_EQ(c.want, info.XResolution);
    EXPECT_EQ(c.want, info.YResolution);
    Bitmap back;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr));
    EXPECT_EQ(c.want, back.h.XResolution);
    EXPECT_EQ(c.want, back.h.YResolution);
  }
}

TEST(SaveFile, AlphaMaskAsBareSamples) {
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, 32);
  const std::string path = dir / "mask.raw";
  ASSERT_EQ(VK_SUCCESS, V_SaveFileA(path.c_str(), &src.h, VK_FMT_RAW_SAMPLES, 8, 0, 8));
  const std::string mask = ReadFile(path);
  // One byte for each pixel, 37 * 23 = 851, with no header and no row padding. Alpha was set to
  // 255 - x, so byte 10 of the first row is 245.
  ASSERT_EQ(static_cast<size_t>(kW * kH), mask.size());
  EXPECT_EQ(255, static_cast<uint8_t>(mask[0]));
  EXPECT_EQ(255 - 10, static_cast<uint8_t>(mask[10]));
  ASSERT_EQ(VK_SUCCESS, V_SaveFileA(path.c_str(), &src.h, VK_FMT_RAW_SAMPLES, 0, 0, 0));
  const std::string rgb = ReadFile(path);
  ASSERT_EQ(static_cast<size_t>(kW * kH * 3), rgb.size());
  // Byte 3 starts the second pixel. Its red is (1 + 0) * 3 = 3 while its blue is 1 * 5 = 5, so a
  // file in the bitmap's own B,G,R order would fail here.
  EXPECT_EQ(uint8_t((1 + 0) * 3), static_cast<uint8_t>(rgb[3]));  // x=1: R first
}

TEST(SaveFile, LosslessFormatThreeIsReadBack) {
  ScratchDir dir;
  for (int bpp : {1, 4, 24}) {
    Bitmap src;
    MakePattern(&src.h, bpp);
    // The names l1, l4 and l24 have no extension, so the load has to recognise the format from the
    // content.
    const std::string path = dir / ("l" + std::to_string(bpp));
    ASSERT_EQ(VK_SUCCESS, V_SaveFileA(path.c_str(), &src.h, VK_FMT_LOSSLESS, 0, 0, 2));
    Bitmap back;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr));
    EXPECT_EQ(RowBytes(&src.h, 3), RowBytes(&back.h, 3));
  }
}

TEST(FileInfo, DescribesAPicture) {
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, 8);
  const std::string path = dir / "info.gif";
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &src.h, VK_FMT_GIF, 0, 0, nullptr));
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr));
  EXPECT_EQ(VK_FMT_GIF, info.Format);
  EXPECT_EQ(kW, info.Width);
  EXPECT_EQ(kH, info.Height);
  EXPECT_EQ(8, info.BitsPerPixel);
  EXPECT_EQ(1, info.TotalPages);
  // SizeDisk is checked against the unpacked pixels, 37 * 23 bytes at 8 bits, and not against the
  // length of the compressed file.
  EXPECT_EQ(static_cast<uint64_t>(kW * kH), static_cast<uint64_t>(info.SizeDisk));  // packed field: copy
  EXPECT_EQ(VK_FILEINFO_SIZE, info.uStructSize);
}

TEST(FileInfo, HugeFilesAreNotReadWhole) {
  // A 2 GiB file, sparse on disk, whose header asks for a depth that does not
  // exist: the answer comes from the header, with the file barely read.
  ScratchDir dir;
  const std::string path = dir / "huge.bmp";
  std::vector<uint8_t> header = {'B', 'M'};
  // BMP fields are little-endian, so the lowest byte goes first.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) header.push_back(uint8_t(v >> (8 * i)));
  };
  // File size, reserved field, offset of the pixels, size of the info header, width and height.
  // With the two letters that makes 26 bytes; planes and depth bring it to 30, and the zeros below
  // fill the 54 bytes of both headers.
  put32(0x80000000u), put32(0), put32(54), put32(40), put32(16384), put32(16384);
  header.insert(header.end(), {1, 0, 7, 0});  // one plane, 7 bits
  header.resize(54, 0);
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(header.size(), std::fwrite(header.data(), 1, header.size(), f));
    std::fclose(f);
  }
  // Extends the file to 2^31 bytes, the size its header states, without writing the data. It must
  // come after fclose, so that the header is already in the file.
  ASSERT_EQ(0, truncate(path.c_str(), int64_t(1) << 31));
  const Peak p = PeakOf([&] {
    FilterFileInfo info;
    V_InitFileInfo(&info);
    return V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr);
  });
  EXPECT_EQ(VK_ERR_FORMAT, p.status);
  EXPECT_GE(p.growthMb, 0);
  // Reading the whole file into memory would add about 2048 MB, far above this limit.
  EXPECT_LT(p.growthMb, 64);
}

struct BadSave {
  const char* name;
  int32_t format;
  int bpp;
  bool missingFolder;
  // 0 means that only a negative result is required, as for the missing folder, where no
  // particular code is checked.
  int expected;
};

TEST(SaveBitmap, FailuresLeaveNoFile) {
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, 24);
  const BadSave cases[] = {
      {"unknown-format", 9999, 0, false, VK_ERR_NOT_AVAILABLE},
      {"emf", VK_FMT_EMF, 0, false, VK_ERR_NOT_AVAILABLE},  // a format the host does not write
      {"bad-depth", VK_FMT_PNG, 3, false, VK_ERR_UNSUPPORTED_DEPTH},
      {"no-folder", VK_FMT_PNG, 0, true, 0},
  };
  for (const BadSave& c : cases) {
    const std::string path = c.missingFolder ? dir / "missing/out.png" : dir / c.name;
    const int st = V_SaveBitmapA(path.c_str(), &src.h, c.format, c.bpp, 0, nullptr);
    if (c.expected) {
      EXPECT_EQ(c.expected, st) << c.name;
    }
    EXPECT_LT(st, 0) << c.name;
    EXPECT_FALSE(Exists(path)) << c.name;
  }
  BITMAPHANDLE empty;
  // The record is empty but has the right size, so the call gets past the size check and fails
  // because there are no pixels.
  std::memset(&empty, 0, sizeof empty);
  empty.uStructSize = VK_BITMAPHANDLE_SIZE;
  EXPECT_EQ(VK_ERR_NO_BITMAP_DATA, V_SaveBitmapA((dir / "e.png").c_str(), &empty, VK_FMT_PNG, 0, 0, nullptr));
  EXPECT_FALSE(Exists(dir / "e.png"));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SaveBitmapA(nullptr, &src.h, VK_FMT_PNG, 0, 0, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SaveBitmapA("x.png", nullptr, VK_FMT_PNG, 0, 0, nullptr));
}

// PNG and BMP saves code a page from its own rows where they are stored as
// the coder wants them and from a converted copy where not (bottom-up rows,
// R,G,B order): every storage gives the same file, and the page is left as
// it was. A device that takes no bytes fails the save.
TEST(SaveBitmap, EveryRowStorageGivesThePage) {
  ScratchDir dir;
  struct Storage {
    const char* name;
    int32_t view;
    int32_t order;
  };
  const Storage storages[] = {{"top-bgr", VK_VIEW_TOPLEFT, VK_ORDER_BGR},
                              {"bottom-bgr", VK_VIEW_BOTTOMLEFT, VK_ORDER_BGR},
                              {"top-rgb", VK_VIEW_TOPLEFT, VK_ORDER_RGB},
                              {"bottom-rgb", VK_VIEW_BOTTOMLEFT, VK_ORDER_RGB}};
  Bitmap pattern;
  MakePattern(&pattern.h, 24);
  for (const int32_t format : {VK_FMT_PNG, VK_FMT_BMP}) {
    std::string first;
    for (const Storage& s : storages) {
      Bitmap page;
      ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&page.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, 24, s.order,
                                           nullptr, s.view, nullptr, 0));
      // The resolution is stored in the file, so all four pages need the same one for their files
      // to be equal.
      page.h.XResolution = 200;
      page.h.YResolution = 300;
      // Pixel calls address stored rows: a bottom-up page stores row y last.
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          // With 23 rows, row 0 of the picture goes to stored row 22 of a bottom-up page and row
          // 22 goes to stored row 0.
          const int stored = s.view == VK_VIEW_BOTTOMLEFT ? kH - 1 - y : y;
          V_PutPixelColor(&page.h, stored, x, V_GetPixelColor(&pattern.h, y, x));
        }
      // Copies all stored bytes, row padding included, so that any change the save makes to the
      // page shows up afterwards.
      const std::string before(reinterpret_cast<const char*>(page.h.Data),
                               static_cast<size_t>(page.h.BytesPerLine) * kH);
      const std::string path = dir / (std::string(s.name) + (format == VK_FMT_PNG ? ".png" : ".bmp"));
      ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &page.h, format, 0, 0, nullptr)) << s.name;
      EXPECT_EQ(before, std::string(reinterpret_cast<const char*>(page.h.Data), before.size())) << s.name;
      const std::string bytes = ReadFile(path);
      // The first storage of each format sets the file that the other three must match. The load
      // below checks that this shared result is also the right picture.
      if (first.empty()) first = bytes;
      EXPECT_EQ(first, bytes) << s.name << " format " << format;
      Bitmap back;
      ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, VK_ORDER_BGR, nullptr, nullptr));
      int maxErr = 0;
      double mean = 0;
      ColourError(&pattern.h, &back.h, maxErr, mean);
      EXPECT_EQ(0, maxErr) << s.name;
    }
    // Every write to this Linux device fails as if the disk were full. The check is left out where
    // the device is absent or cannot be opened for writing.
    if (access("/dev/full", W_OK) == 0)
      EXPECT_EQ(VK_ERR_FILE_WRITE, V_SaveBitmapA("/dev/full", &pattern.h, format, 0, 0, nullptr)) << format;
  }
}

TEST(LoadBitmap, TruncatedAndForeignFilesFailCleanly) {
  ScratchDir dir;
  Bitmap src;
  MakePattern(&src.h, 24);
  for (int32_t format : {VK_FMT_PNG, VK_FMT_JPEG, VK_FMT_TIFF, VK_FMT_BMP, VK_FMT_GIF}) {
    const std::string full = dir / "full";
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(full.c_str(), &src.h, format, 0, 0, nullptr));
    const std::string bytes = ReadFile(full);
    // Half the file breaks off inside or near the pixel data, while 20 and 9 bytes break off
    // within the headers, so both stages of a decoder meet the end of the input.
    for (size_t keep : {bytes.size() / 2, size_t(20), size_t(9)}) {
      const std::string cut = dir / ("cut" + std::to_string(format) + "_" + std::to_string(keep));
      WriteFile(cut, bytes.substr(0, keep));
      Bitmap back;
      const int st = V_LoadBitmapA(cut.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr);
      EXPECT_LT(st, 0) << "format " << format << " kept " << keep;
      EXPECT_FALSE(back.Allocated());
    }
  }
  WriteFile(dir / "text.png", "hello, not a picture");
  Bitmap back;
  EXPECT_EQ(VK_ERR_FORMAT, V_LoadBitmapA((dir / "text.png").c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr));
  EXPECT_LT(V_LoadBitmapA((dir / "absent.png").c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr), 0);
  // The same file gave VK_ERR_FORMAT above. With a wrong record size the answer is
  // VK_ERR_RECORD_SIZE, so the size is judged before the content.
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_LoadBitmapA((dir / "text.png").c_str(), &back.h, 100, 0, 0, nullptr, nullptr));
  // A BMP header claiming a huge picture over a few bytes.
  std::string bmp = "BM";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  // Width and height are both 0x0fffff, or 1048575, at 24 bits, which would need about 3 TiB of
  // pixels. The file holds 54 bytes of headers and 20 more, so the load has to refuse it.
  put32(0), put32(0), put32(54), put32(40), put32(0x0fffff), put32(0x0fffff);
  bmp += std::string("\x01\x00\x18\x00", 4);
  bmp.append(24 + 20, '\0');
  WriteFile(dir / "huge.bmp", bmp);
  EXPECT_EQ(VK_ERR_FORMAT, V_LoadBitmapA((dir / "huge.bmp").c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr));
  uint8_t junk[4] = {1, 2, 3, 4};
  EXPECT_EQ(VK_ERR_FORMAT, V_LoadBitmapMemoryA(junk, &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, 4, nullptr, nullptr));
}

TEST(Options, DefaultsUnitsAndPerThreadRasterizing) {
  FilterLoadOptions o;
  // The filler makes a field that the call leaves unset visible, where zeros could pass for a
  // default.
  std::memset(&o, 0xAB, sizeof o);
  ASSERT_EQ(VK_SUCCESS, V_GetDefaultLoadFileOption(&o));
  EXPECT_EQ(84u, o.uStructSize);
  EXPECT_EQ(1, o.PageNumber);
  EXPECT_EQ(0u, o.Flags);
  // The last argument is the value converted. 25.4 millimetres make 1 inch, 300 pixels at 150 per
  // inch make 2 inches, and 200 pixels at 100 per inch make 2 inches, or 50.8 millimetres.
  EXPECT_DOUBLE_EQ(300.0, V_ConvertUnit(1, 300, 1, 300, 0, 1.0));
  EXPECT_DOUBLE_EQ(1.0, V_ConvertUnit(1, 96, 2, 96, 1, 25.4));
  EXPECT_DOUBLE_EQ(2.0, V_ConvertUnit(0, 150, 0, 150, 1, 300.0));
  EXPECT_DOUBLE_EQ(50.8, V_ConvertUnit(0, 100, 0, 100, 2, 200.0));

  RenderSettings s;
  std::memset(&s, 0, sizeof s);
  s.uStructSize = 68;
  ASSERT_EQ(VK_SUCCESS, V_GetRasterizeDocOptions(&s));
  EXPECT_EQ(150, s.XResolution);
  s.XResolution = s.YResolution = 300;
  ASSERT_EQ(VK_SUCCESS, V_SetRasterizeDocOptions(&s));
  int other = 0;
  // A new thread has to see the default of 150 although this one has just set 300. Reading other
  // after the join is free of a race.
  std::thread t([&] {
    RenderSettings mine;
    mine.uStructSize = 68;
    V_GetRasterizeDocOptions(&mine);
    other = mine.XResolution;
  });
  t.join();
  EXPECT_EQ(150, other);
  V_GetRasterizeDocOptions(&s);
  EXPECT_EQ(300, s.YResolution);
  s.uStructSize = 60;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_SetRasterizeDocOptions(&s));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_GetDefaultLoadFileOption(nullptr));

  RenderSettings page;
  std::memset(&page, 0, sizeof page);
  page.uStructSize = 68;
  // The margin is given in millimetres and the page size in inches. The call has to bring the
  // record to one unit, so 25.4 becomes 1.0, and to fill the zero page size with 8.5 by 11.
  page.Unit = 2;
  page.LeftMargin = 25.4;
  ASSERT_EQ(VK_SUCCESS, V_NormalisePageSettings(1, &page, 1, 8.5, 11.0));
  EXPECT_DOUBLE_EQ(8.5, page.PageWidth);
  EXPECT_DOUBLE_EQ(11.0, page.PageHeight);
  EXPECT_DOUBLE_EQ(1.0, page.LeftMargin);
  EXPECT_EQ(1, page.Unit);
}

}  // namespace

namespace {

TEST(OffsetFiles, PicturesEmbeddedInAnOpenFile) {
  ScratchDir dir;
  const std::string path = dir / "pages.ld";
  WriteFile(path, std::string(100, 'H'));
  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDWR, 0600);
  ASSERT_NE(VK_INVALID_RHANDLE, h);
  // The descriptor still belongs to h, so the test does not close it itself, and h has to stay
  // open for as long as fd is used.
  const intptr_t fd = V_ExtractRedirectedFileHandle(h);
  ASSERT_GE(fd, 0);
  Bitmap one, colour;
  MakePattern(&one.h, 1);
  MakePattern(&colour.h, 24);
  uint64_t firstBytes = 0, secondBytes = 0;
  ASSERT_EQ(VK_SUCCESS, V_SaveFileOffsetA(fd, 100, &firstBytes, &one.h, 29, 1, 0, 0, nullptr, nullptr, nullptr));
  ASSERT_GT(firstBytes, 0u);
  // The second picture starts right behind the first, at 100 plus the byte count that the first
  // save reported. Both loads depend on these counts being exact.
  const int64_t second = 100 + static_cast<int64_t>(firstBytes);
  ASSERT_EQ(VK_SUCCESS, V_SaveFileOffsetA(fd, second, &secondBytes, &colour.h, 17, 24, 0, 0, nullptr, nullptr, nullptr));
  Bitmap a, b;
  ASSERT_EQ(VK_SUCCESS, V_LoadFileOffsetA(fd, 100, firstBytes, &a.h, VK_BITMAPHANDLE_SIZE, 0, 1, 3, nullptr, nullptr,
                                          nullptr, nullptr));
  ASSERT_EQ(VK_SUCCESS, V_LoadFileOffsetA(fd, second, secondBytes, &b.h, VK_BITMAPHANDLE_SIZE, 0, 1, 3, nullptr,
                                          nullptr, nullptr, nullptr));
  EXPECT_EQ(1, a.h.BitsPerPixel);
  EXPECT_EQ(RowBytes(&one.h, 4), RowBytes(&a.h, 4));
  EXPECT_EQ(RowBytes(&colour.h, 9), RowBytes(&b.h, 9));
  // The bytes before the pictures are untouched; a wrong count fails.
  EXPECT_EQ(std::string(100, 'H'), ReadFile(path).substr(0, 100));
  Bitmap c;
  // The rest of the picture is there in the file, but the load must keep to the count it was given
  // and so fail.
  EXPECT_LT(V_LoadFileOffsetA(fd, 100, firstBytes / 2, &c.h, VK_BITMAPHANDLE_SIZE, 0, 1, 3, nullptr, nullptr, nullptr,
                              nullptr), 0);
  EXPECT_FALSE(c.Allocated());
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_LoadFileOffsetA(-1, 0, 10, &c.h, VK_BITMAPHANDLE_SIZE, 0, 1, 3, nullptr, nullptr,
                                                    nullptr, nullptr));
  V_RedirectedClose(h);
}

}  // namespace
