// Decode colour through the colour-converter library: embedded ICC profiles
// (one segment, chunked, stored right after the signature, broken, library
// absent) judged by ImageMagick's conversion of djpeg's pixels; CIELab and
// CMYK files read back through the library and the built-in rules.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <csetjmp>

#include <jpeglib.h>

#include "BufferTestBitmap.h"
#include "Buffer/CmpBuffer.h"
#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "Ici/DctCodec.h"
#include "Swcu/CUCMYK.h"
#include "TifCom/TifComColor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace decode_colour_test {

const std::string kGs = "/usr/share/color/icc/ghostscript/";

struct TempDir : buffer_test_support::ScratchDir {
  TempDir() : ScratchDir("vk_dcol") {}
};

using buffer_test_support::ReadBytes;

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool Have(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

constexpr int kW = 61, kH = 43;

// Saturated, smooth colour: a wide-gamut profile moves it visibly.
void SourceRgb(int x, int y, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(20 + x * 3), rgb[1] = static_cast<uint8_t>(230 - y * 4);
  rgb[2] = static_cast<uint8_t>(60 + (x + y) * 2);
}

std::string WritePpm(const std::string& path) {
  std::string s = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
  std::vector<uint8_t> bytes(s.begin(), s.end());
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      uint8_t rgb[3];
      SourceRgb(x, y, rgb);
      bytes.insert(bytes.end(), rgb, rgb + 3);
    }
  WriteFile(path, bytes);
  return path;
}

// B, G, R of a P6 file.
std::vector<uint8_t> ReadPpmBgr(const std::string& path) {
  const std::vector<uint8_t> f = ReadBytes(path);
  int w = 0, h = 0, maxval = 0, used = 0;
  if (f.empty() || sscanf(reinterpret_cast<const char*>(f.data()), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 ||
      w != kW || h != kH || f.size() < static_cast<size_t>(used + 1 + w * h * 3))
    return {};
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  const uint8_t* p = f.data() + used + 1;
  for (size_t i = 0; i < out.size(); i += 3)
    out[i] = p[i + 2], out[i + 1] = p[i + 1], out[i + 2] = p[i];
  return out;
}

using Handle = buffer_test_support::ConverterHandle;

using Rows = buffer_test_support::LoadedRows;

int32_t Load(const std::string& path, int bpp, Rows* out, int32_t* loadStatus, uint32_t flags = 0,
             uint32_t flags2 = 0) {
  FilterLoadOptions o = buffer_test_support::CodecLoadOptions(flags, flags2);
  return buffer_test_support::LoadCmpFile(path, kW, kH, bpp, out, loadStatus, &o);
}

using buffer_test_support::MaxDiff;

// A stream's bytes with APP2 segments (already framed) after SOI.
std::vector<uint8_t> WithSegments(const std::vector<uint8_t>& jpeg, const std::vector<std::vector<uint8_t>>& payloads) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& p : payloads) {
    const size_t n = p.size() + 2;
    out.insert(out.end(), {0xFF, 0xE2, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    out.insert(out.end(), p.begin(), p.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// "ICC_PROFILE\0", sequence, count, then the chunk's bytes.
std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& profile, size_t chunk) {
  std::vector<std::vector<uint8_t>> out;
  const size_t count = (profile.size() + chunk - 1) / chunk;
  for (size_t i = 0; i < count; i++) {
    std::vector<uint8_t> p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(static_cast<uint8_t>(count));
    const size_t end = std::min(profile.size(), (i + 1) * chunk);
    p.insert(p.end(), profile.begin() + i * chunk, profile.begin() + end);
    out.push_back(p);
  }
  return out;
}

class DecodeColour : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TifComUnbindColorConverter();
    V_SetLibraryPath(nullptr);
  }
  void SetUp() override {
    ASSERT_EQ(TifComBindColorConverter(nullptr), 1) << "libvkclrcnv.so not found";
    if (!Have("cjpeg") || !Have("djpeg"))
      GTEST_SKIP() << "libjpeg-turbo-progs missing";
    ASSERT_FALSE(dir.path.empty());
    struct stat st;
    if (stat((kGs + "a98.icc").c_str(), &st) != 0)
      GTEST_SKIP() << "Ghostscript's profiles missing";
    ppm = WritePpm(dir.path + "/src.ppm");
    plain = dir.path + "/plain.jpg";
    ASSERT_EQ(system(("cjpeg -quality 95 -sample 1x1 -outfile '" + plain + "' '" + ppm + "'").c_str()), 0);
    ASSERT_EQ(system(("djpeg -dct int -nosmooth -ppm -outfile '" + dir.path + "/plain.ppm' '" + plain + "'").c_str()),
              0);
    decoded = ReadPpmBgr(dir.path + "/plain.ppm");
    ASSERT_FALSE(decoded.empty());
  }
  // A file of the plain stream with these APP2 payloads.
  std::string Variant(const std::string& name, const std::vector<std::vector<uint8_t>>& payloads) {
    const std::string path = dir.path + "/" + name;
    WriteFile(path, WithSegments(ReadBytes(plain), payloads));
    return path;
  }
  TempDir dir;
  std::string ppm, plain;
  std::vector<uint8_t> decoded;  // djpeg's pixels, B, G, R
};

// The framed APP2 segments of a stream's head, in order.
std::vector<uint8_t> App2Segments(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> out;
  for (size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA;) {
    const size_t n = static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (i + 2 + n > jpeg.size())
      break;
    if (jpeg[i + 1] == 0xE2)
      out.insert(out.end(), jpeg.begin() + i, jpeg.begin() + i + 2 + n);
    i += 2 + n;
  }
  return out;
}

// 24-bit rows of the region (x, y, w, h) through the file road.
int32_t LoadRegion(const std::string& path, int x, int y, int w, int h, Rows* out, int32_t* loadStatus) {
  return buffer_test_support::LoadCmpFile(path, w, h, 24, out, loadStatus, nullptr, true, x, y);
}

// ImageMagick converts decoded pixels from the Adobe-RGB-like profile to
// sRGB. Of our own untransformed pixels its result is ours within 2 levels,
// for a cjpeg -icc DCT file and for our lossless save of djpeg's pixels
// carrying that file's APP2 segments in its marker list (whose untransformed
// rows are those pixels exactly); of djpeg's, ours within a mean of one
// level for the DCT file (the profile steepens the decoders' small
// differences near the gamut's edge), and the profile's effect is far larger
// than that. Option 0x400000 and bit 0x20 of the second flag word leave the
// pixels as decoded; a region and fltLoadBuffer give the same rows.
TEST_F(DecodeColour, EmbeddedRgbProfileConvertsAsImageMagickDoes) {
  if (!Have("convert"))
    GTEST_SKIP() << "ImageMagick missing";
  const std::string icc = dir.path + "/icc.jpg";
  ASSERT_EQ(system(("cjpeg -quality 95 -sample 1x1 -icc '" + kGs + "a98.icc' -outfile '" + icc + "' '" + ppm + "'")
                       .c_str()),
            0);
  // The lossless save: djpeg's pixels, the profile through the marker list.
  const std::vector<uint8_t> app2 = App2Segments(ReadBytes(icc));
  ASSERT_GT(app2.size(), 500u);
  std::vector<uint8_t> list = {'V', 'M', 'R', 'K', 0, 0, 0, 0};
  const uint32_t listBytes = static_cast<uint32_t>(app2.size());
  memcpy(&list[4], &listBytes, 4);
  list.insert(list.end(), app2.begin(), app2.end());
  std::vector<uint8_t> source = decoded;
  BITMAPHANDLE bm = buffer_test_support::Bgr24Bitmap(source, kW, kH, kW * 3, 96);
  const std::string lossless = dir.path + "/lossless_icc.jpg";
  FilterSaveOptions so;
  memset(&so, 0, sizeof so);
  so.uStructSize = sizeof so;
  so.MarkerList = list.data();
  FilterSaveRecord save;
  memset(&save, 0, sizeof save);
  save.FileName = lossless.c_str();
  save.Bitmap = &bm;
  save.Format = 10;
  save.Quality = 0;
  save.Options = &so;
  ASSERT_EQ(fltSaveCMP(&save), VK_SUCCESS);
  ASSERT_EQ(App2Segments(ReadBytes(lossless)), app2);

  struct Case {
    const char* name;
    std::string path;
    int untransformed;  // worst level of the untransformed rows against djpeg's
  } cases[] = {{"dct", icc, 4}, {"lossless", lossless, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rows ours, none, none2;
    int32_t st = 0;
    ASSERT_EQ(Load(k.path, 24, &ours, &st), VK_SUCCESS);
    EXPECT_EQ(st, 1);
    ASSERT_EQ(Load(k.path, 24, &none, &st, 0x400000), VK_SUCCESS);
    EXPECT_EQ(st, 1);
    EXPECT_LE(MaxDiff(none.pixels, decoded), k.untransformed);
    ASSERT_EQ(Load(k.path, 24, &none2, &st, 0, 0x20), VK_SUCCESS);
    EXPECT_EQ(none2.pixels, none.pixels);
    // Our untransformed pixels as a P6 file.
    std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    std::vector<uint8_t> own(head.begin(), head.end());
    for (size_t i = 0; i < none.pixels.size(); i += 3)
      own.insert(own.end(), {none.pixels[i + 2], none.pixels[i + 1], none.pixels[i]});
    const std::string ownPath = dir.path + "/own_" + k.name + ".ppm", exactPath = dir.path + "/own_srgb.ppm";
    WriteFile(ownPath, own);
    auto convert = [&](const std::string& from, const std::string& to) {
      return system(("convert '" + from + "' -profile '" + kGs + "a98.icc' -profile '" + kGs + "srgb.icc' '" + to +
                     "'")
                        .c_str());
    };
    ASSERT_EQ(convert(ownPath, exactPath), 0);
    const std::vector<uint8_t> exact = ReadPpmBgr(exactPath);
    ASSERT_FALSE(exact.empty());
    EXPECT_LE(MaxDiff(ours.pixels, exact), 2);
    EXPECT_GE(MaxDiff(ours.pixels, none.pixels), 20) << "the profile must matter";
    // A region's rows are the whole load's.
    Rows part;
    const int rx = 7, ry = 18, rw = 30, rh = 21;
    ASSERT_EQ(LoadRegion(k.path, rx, ry, rw, rh, &part, &st), VK_SUCCESS);
    EXPECT_EQ(st, 1);
    for (int y = 0; y < rh; y++)
      ASSERT_EQ(0, memcmp(&part.pixels[static_cast<size_t>(y) * rw * 3],
                          &ours.pixels[(static_cast<size_t>(ry + y) * kW + rx) * 3], static_cast<size_t>(rw) * 3))
          << "region row " << y;
    // The buffer road, with and without the profile.
    const std::vector<uint8_t> stream = ReadBytes(k.path);
    for (uint32_t flags : {0u, 0x400000u}) {
      std::vector<uint8_t> got(static_cast<size_t>(kW) * kH * 3, 0x5A);
      ASSERT_EQ(fltLoadBuffer(stream.data(), static_cast<int64_t>(stream.size()), got.data(), 0, kW, kH, 24, nullptr,
                              flags),
                VK_SUCCESS);
      EXPECT_TRUE(got == (flags ? none.pixels : ours.pixels)) << "buffer flags " << flags;
    }
    if (k.untransformed == 0)
      continue;
    ASSERT_EQ(convert(dir.path + "/plain.ppm", dir.path + "/ref.ppm"), 0);
    const std::vector<uint8_t> want = ReadPpmBgr(dir.path + "/ref.ppm");
    ASSERT_FALSE(want.empty());
    double sum = 0;
    for (size_t i = 0; i < want.size(); i++)
      sum += abs(ours.pixels[i] - want[i]);
    EXPECT_LE(sum / want.size(), 1.0);
    EXPECT_GE(MaxDiff(decoded, want), 20) << "the profile must matter";
  }
}

// One profile in 200-byte chunks over three segments, and the same profile
// stored right after the signature, give the one-segment result exactly.
TEST_F(DecodeColour, ChunkedProfileAndProfileAfterSignature) {
  const std::vector<uint8_t> profile = ReadBytes(kGs + "a98.icc");
  ASSERT_GT(profile.size(), 400u);
  Rows one, chunked, bare;
  int32_t st = 0;
  ASSERT_EQ(Load(Variant("one.jpg", Chunks(profile, profile.size())), 24, &one, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  EXPECT_GE(MaxDiff(one.pixels, decoded), 20);
  const auto parts = Chunks(profile, 200);
  ASSERT_EQ(parts.size(), 3u);
  ASSERT_EQ(Load(Variant("chunked.jpg", parts), 24, &chunked, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(chunked.pixels, one.pixels);
  std::vector<uint8_t> p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E'};
  p.insert(p.end(), profile.begin(), profile.end());
  ASSERT_EQ(Load(Variant("bare.jpg", {p}), 24, &bare, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(bare.pixels, one.pixels);
}

// Damaged chunk sequences: a chunk missing, chunks out of order, a lying
// count, a profile cut short, and short or foreign APP2 segments. The page
// loads; a profile that cannot be read records its failure and leaves the
// pixels as decoded; segments that are not profile chunks are ignored.
TEST_F(DecodeColour, BrokenChunkSequencesRecordTheirStatusAndThePageLoads) {
  const std::vector<uint8_t> profile = ReadBytes(kGs + "a98.icc");
  Rows untouched;
  int32_t st = 0;
  ASSERT_EQ(Load(plain, 24, &untouched, &st), VK_SUCCESS);
  auto parts = Chunks(profile, 200);
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> payloads;
    bool recorded;
  };
  std::vector<uint8_t> cut(parts[0].begin(), parts[0].begin() + 150);
  std::vector<uint8_t> shortOne = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  shortOne.resize(139, 0x41);  // not longer than 139 bytes: no chunk
  std::vector<uint8_t> foreign(300, 0x55);
  std::vector<uint8_t> lying = parts[0];
  lying[13] = 255, lying[12] = 200;  // count and sequence say nothing true
  const Case cases[] = {
      {"missing.jpg", {parts[0], parts[2]}, true},
      {"reordered.jpg", {parts[1], parts[0], parts[2]}, true},
      {"cut.jpg", {cut}, true},
      {"short.jpg", {shortOne}, false},
      {"foreign.jpg", {foreign}, false},
  };
  for (const Case& c : cases) {
    Rows got;
    ASSERT_EQ(Load(Variant(c.name, c.payloads), 24, &got, &st), VK_SUCCESS) << c.name;
    if (c.recorded)
      EXPECT_LT(st, 0) << c.name;
    else
      EXPECT_EQ(st, 1) << c.name;
    EXPECT_EQ(got.pixels, untouched.pixels) << c.name;
  }
  // The chunk header's numbers are not trusted: a lying header with the
  // other chunks in order still gives the whole profile.
  Rows fine, good;
  ASSERT_EQ(Load(Variant("lying.jpg", {lying, parts[1], parts[2]}), 24, &fine, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  ASSERT_EQ(Load(Variant("good.jpg", parts), 24, &good, &st), VK_SUCCESS);
  EXPECT_EQ(fine.pixels, good.pixels);
}

// Hostile: 400 chunks of 60 KB claim a 24 MB profile in a 24 MB file: the
// profile is collected within the file's size and refused by the library
// (a status, not a crash), and the page loads.
TEST_F(DecodeColour, ManyLargeChunksStayBounded) {
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<uint8_t> p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 255};
  p.resize(60000, 0x7A);
  for (int i = 0; i < 400; i++)
    payloads.push_back(p);
  Rows got, untouched;
  int32_t st = 0;
  ASSERT_EQ(Load(plain, 24, &untouched, &st), VK_SUCCESS);
  const int64_t before = V_GetMemoryInUse();
  ASSERT_EQ(Load(Variant("many.jpg", payloads), 24, &got, &st), VK_SUCCESS);
  EXPECT_LT(st, 0);
  EXPECT_EQ(got.pixels, untouched.pixels);
  EXPECT_EQ(V_GetMemoryInUse(), before);
}

// The collector's own limit: bytes beyond the stream's size are refused.
TEST(DecodeColourCollector, ProfileCannotOutgrowTheStream) {
  DctCodec* c = DctCodecCreate();
  ASSERT_NE(c, nullptr);
  c->SetDefaults(0);
  c->IccProfileLimit = 1000;
  std::vector<uint8_t> p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 9};
  p.resize(600, 1);
  EXPECT_EQ(CmpCollectIccChunk(c, 0xE2, static_cast<int32_t>(p.size()), p.data(), 0), 0);
  EXPECT_EQ(c->IccProfileSize, 586u);
  EXPECT_EQ(CmpCollectIccChunk(c, 0xE2, static_cast<int32_t>(p.size()), p.data(), 0), VK_ERR_NO_MEMORY);
  EXPECT_EQ(c->IccProfileSize, 586u);
  EXPECT_EQ(CmpCollectIccChunk(c, 0xE1, static_cast<int32_t>(p.size()), p.data(), 0), 0);
  c->Close();
  DctCodecDelete(c);
}

// The preparation's answers: a flag -918, no profile 2, a profile that is
// not RGB 2, a broken one the library's failure.
TEST_F(DecodeColour, PrepareIccTransformAnswers) {
  IccTransform t = {nullptr, 0};
  const std::vector<uint8_t> rgb = ReadBytes(kGs + "a98.icc"), cmyk = ReadBytes(kGs + "default_cmyk.icc");
  EXPECT_EQ(PrepareIccTransform(&t, 1, rgb.data(), static_cast<uint32_t>(rgb.size())), VK_ERR_ICC_FLAGS);
  EXPECT_EQ(PrepareIccTransform(&t, 0, nullptr, 0), 2);
  if (!cmyk.empty()) {
    EXPECT_EQ(PrepareIccTransform(&t, 0, cmyk.data(), static_cast<uint32_t>(cmyk.size())), 2);
  }
  std::vector<uint8_t> broken(rgb.begin(), rgb.begin() + 200);
  EXPECT_LT(PrepareIccTransform(&t, 0, broken.data(), static_cast<uint32_t>(broken.size())), 0);
  EXPECT_EQ(t.Handle, nullptr);
  ASSERT_EQ(PrepareIccTransform(&t, 0, rgb.data(), static_cast<uint32_t>(rgb.size())), 1);
  ASSERT_NE(t.Handle, nullptr);
  TifComClrFree(t.Handle);
}

// A grey stream carrying an RGB profile into an 8-bit bitmap: -27 once,
// rows as decoded.
TEST_F(DecodeColour, ProfileOnOtherDepthsRecordsMinus27) {
  const std::string grey = dir.path + "/grey.jpg";
  ASSERT_EQ(system(("cjpeg -grayscale -icc '" + kGs + "a98.icc' -outfile '" + grey + "' '" + ppm + "'").c_str()), 0);
  Rows got;
  int32_t st = 0;
  ASSERT_EQ(Load(grey, 8, &got, &st), VK_SUCCESS);
  EXPECT_EQ(st, VK_ERR_UNSUPPORTED_DEPTH);
  Rows plainGrey;
  ASSERT_EQ(Load(grey, 8, &plainGrey, &st, 0x400000), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(got.pixels, plainGrey.pixels);
}

// Without the library the profile's status -807 is recorded and the page
// loads as decoded; the library then binds again.
TEST_F(DecodeColour, LibraryAbsentRecordsMinus807) {
  const std::string icc = Variant("icc.jpg", Chunks(ReadBytes(kGs + "a98.icc"), 200));
  Rows untouched, got;
  int32_t st = 0;
  ASSERT_EQ(Load(plain, 24, &untouched, &st), VK_SUCCESS);
  { std::ofstream(dir.path + "/libvkclrcnv.so") << "not a library"; }
  V_SetLibraryPath(dir.path.c_str());
  TifComUnbindColorConverter();
  const int32_t status = Load(icc, 24, &got, &st);
  V_SetLibraryPath(nullptr);
  TifComUnbindColorConverter();
  ASSERT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(st, VK_ERR_ICC_NOT_BOUND);
  EXPECT_EQ(got.pixels, untouched.pixels);
  EXPECT_EQ(TifComBindColorConverter(nullptr), 1);
}

// libjpeg's samples of a stream in the given output space (JCS_UNKNOWN
// keeps the coded samples).
bool LibjpegSamples(const std::vector<uint8_t>& bytes, J_COLOR_SPACE coded, J_COLOR_SPACE out,
                    std::vector<uint8_t>* samples, int* components) {
  jpeg_decompress_struct d;
  buffer_test_support::LibjpegTrap trap;
  d.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = buffer_test_support::LibjpegTrapExit;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  if (coded != JCS_UNKNOWN)
    d.jpeg_color_space = coded;
  d.out_color_space = out;
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&d);
  *components = d.output_components;
  samples->resize(static_cast<size_t>(d.output_width) * d.output_height * d.output_components);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = samples->data() + static_cast<size_t>(d.output_scanline) * d.output_width * d.output_components;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

// A 24-bit source bitmap of SourceRgb's colours, held inside the gamut of
// the colour-fax segments (no deep blue).
struct Source : buffer_test_support::SmoothBgr {
  Source() : SmoothBgr(kW, kH, 0) {}
};

// The built-in levels of a CIELab pixel, computed here with the single and
// double precision of the rule (gamut 0, 100, 128, 170, 96, 200; D50).
void ExpectedLab(int d, int sa, int sb, int* bgr) {
  float L = static_cast<float>(d - 0) * 100.0f / 255.0f;
  float a = static_cast<float>(sa - 128) * 170.0f / 255.0f;
  float b = static_cast<float>(sb - 96) * 200.0f / 255.0f;
  float Lp = (L - 11.171234f) * 100.0f / 81.19675f, fy, Y, ac, bc;
  if (Lp >= 100.0f)
    fy = 1.0f, Y = 255.0f, ac = 0.652877f, bc = 4.0012283f;
  else if (Lp < 0.0f)
    fy = 0.13793103f, Y = 255.0f * fy * fy * fy, ac = 0.242278f, bc = 0.0f;
  else
    fy = (Lp + 16.0f) / 116.0f, Y = 255.0f * fy * fy * fy, ac = 0.00410599f * Lp + 0.242278f, bc = 0.04001228f * Lp;
  a -= ac, b += bc;
  float X = 250.155f * std::pow(0.002f * a + fy, 3.0f), Z = 300.135f * std::pow(fy - 0.005f * b, 3.0f);
  double r = static_cast<double>(1.91f * X) - 0.534 * static_cast<double>(Y) - 0.289 * static_cast<double>(Z);
  double g = static_cast<double>(-0.984f * X) + 1.999 * static_cast<double>(Y) - 0.028 * static_cast<double>(Z);
  double bl = static_cast<double>(0.058f * X) - 0.119 * static_cast<double>(Y) + 0.902 * static_cast<double>(Z);
  auto lv = [](double v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v); };
  bgr[0] = lv(bl), bgr[1] = lv(g), bgr[2] = lv(r);
}

// The built-in rule over a table of L, a, b bytes; L' above 100 gives
// Y = 255 whatever a and b; grey L 0 is level 0.
TEST(DecodeColourLab, BuiltInLevelsFollowTheRule) {
  DctCodec* c = DctCodecCreate();
  ASSERT_NE(c, nullptr);
  c->SetDefaults(0);
  c->LabIlluminant = 0;
  int worst = 0;
  for (int d = 0; d < 256; d += 15)
    for (int sa = 0; sa < 256; sa += 17)
      for (int sb = 0; sb < 256; sb += 17) {
        uint8_t got[3];
        int want[3];
        LabPixelToBgr(c, d, sa, sb, got);
        ExpectedLab(d, sa, sb, want);
        for (int k = 0; k < 3; k++)
          worst = std::max(worst, abs(got[k] - want[k]));
      }
  EXPECT_LE(worst, 1);  // pow against three products: the last float bit
  uint8_t hi1[3], hi2[3];
  LabPixelToBgr(c, 255, 0, 0, hi1);
  LabPixelToBgr(c, 255, 255, 255, hi2);
  int e1[3], e2[3];
  ExpectedLab(255, 0, 0, e1);
  ExpectedLab(255, 255, 255, e2);
  EXPECT_NEAR(hi1[1], e1[1], 1);
  EXPECT_NEAR(hi2[1], e2[1], 1);
  EXPECT_EQ(LabGreyLevel(0), 0);
  EXPECT_EQ(LabGreyLevel(255), 255);
  c->Close();
  DctCodecDelete(c);
}

// CIELab saves 171-173 read back through the library: the library's
// colour of libjpeg's coded samples (chroma replicated, as ours) within a
// mean of one level, and the source within a mean of 1.6 levels; without the library
// the built-in rule gives the levels of libjpeg's coded samples (4:4:4).
TEST_F(DecodeColour, CielabFilesReadBackThroughTheLibraryAndBuiltIn) {
  Source src;
  Handle toBgr;
  VK_CLR_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  o.Mode = VK_CLR_MODE_LAB;
  o.WhitePoint = 50;
  const int32_t gamut[6] = {0, 100, 128, 170, 96, 200};
  memcpy(o.Gamut, gamut, sizeof gamut);
  ASSERT_EQ(TifComClrInit(&toBgr.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &o), 1);
  for (int32_t format : {171, 172, 173}) {
    const std::string path = dir.path + "/lab" + std::to_string(format) + ".jpg";
    ASSERT_EQ(src.Save(path, format, 2), VK_SUCCESS);
    Rows got;
    int32_t st = 0;
    ASSERT_EQ(Load(path, 24, &got, &st), VK_SUCCESS) << format;
    EXPECT_EQ(st, 1);
    std::vector<uint8_t> coded;
    int comps = 0;
    ASSERT_TRUE(LibjpegSamples(ReadBytes(path), JCS_YCbCr, JCS_YCbCr, &coded, &comps));
    ASSERT_EQ(comps, 3);
    std::vector<uint8_t> theirs(coded.size());
    ASSERT_EQ(TifComClrConvert(toBgr.h, coded.data(), theirs.data(), kW, kH, 0, 0), 1);
    // The decoders' samples differ by up to two levels, which the CIELab
    // conversion steepens.
    EXPECT_LE(MaxDiff(got.pixels, theirs), 8) << format;
    double apart = 0;
    for (size_t i = 0; i < theirs.size(); i++)
      apart += abs(got.pixels[i] - theirs[i]);
    EXPECT_LE(apart / theirs.size(), 1.0) << format;
    double sum = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        for (int c = 0; c < 3; c++)
          sum += abs(got.pixels[(static_cast<size_t>(y) * kW + x) * 3 + c] - src.Pixel(x, y)[c]);
    EXPECT_LE(sum / (kW * kH * 3), 1.6) << format;
  }
  // The handle goes before the library is unloaded.
  TifComClrFree(toBgr.h);
  toBgr.h = nullptr;
  const std::string path = dir.path + "/lab171.jpg";
  std::vector<uint8_t> coded;
  int comps = 0;
  ASSERT_TRUE(LibjpegSamples(ReadBytes(path), JCS_YCbCr, JCS_YCbCr, &coded, &comps));
  ASSERT_EQ(comps, 3);
  { std::ofstream(dir.path + "/libvkclrcnv.so") << "not a library"; }
  V_SetLibraryPath(dir.path.c_str());
  TifComUnbindColorConverter();
  Rows builtIn;
  int32_t st = 0;
  const int32_t status = Load(path, 24, &builtIn, &st);
  V_SetLibraryPath(nullptr);
  TifComUnbindColorConverter();
  ASSERT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(st, 1);
  double sum = 0;
  for (size_t i = 0; i < coded.size(); i += 3) {
    int want[3];
    ExpectedLab(coded[i], coded[i + 1], coded[i + 2], want);
    for (int c = 0; c < 3; c++)
      sum += abs(builtIn.pixels[i + c] - want[c]);
  }
  EXPECT_LE(sum / coded.size(), 1.5);
}

// CMYK and YCCK saves (391-393) decode to colour through the library's
// plain ink rule and, with option 0x400000, the built-in rule: the same
// bytes; both are the rule applied to libjpeg's CMYK samples (Adobe
// inverted) within 4 levels.
TEST_F(DecodeColour, CmykFilesDecodeThroughTheLibraryAsTheBuiltInRule) {
  Source src;
  for (int32_t format : {391, 392, 393}) {
    const std::string path = dir.path + "/ink" + std::to_string(format) + ".jpg";
    ASSERT_EQ(src.Save(path, format, 10), VK_SUCCESS) << format;
    FilterFileInfo info;
    memset(&info, 0, sizeof info);
    info.uStructSize = sizeof info;
    FilterInfoRecord record;
    memset(&record, 0, sizeof record);
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
    ASSERT_NE(file, VK_INVALID_RHANDLE);
    record.File = file;
    record.FileInfo = &info;
    EXPECT_EQ(fltInfoCMP(&record), VK_SUCCESS);
    V_RedirectedClose(file);
    EXPECT_EQ(info.Format, format);
    EXPECT_EQ(info.ColorSpace, 2);
    Rows library, builtIn;
    int32_t st = 0;
    ASSERT_EQ(Load(path, 24, &library, &st), VK_SUCCESS) << format;
    EXPECT_EQ(st, 1);
    ASSERT_EQ(Load(path, 24, &builtIn, &st, 0x400000), VK_SUCCESS) << format;
    EXPECT_EQ(library.pixels, builtIn.pixels) << format;
    std::vector<uint8_t> cmyk;
    int comps = 0;
    ASSERT_TRUE(LibjpegSamples(ReadBytes(path), JCS_UNKNOWN, JCS_CMYK, &cmyk, &comps)) << format;
    ASSERT_EQ(comps, 4);
    int worst = 0;
    double sum = 0;
    for (size_t p = 0; p < static_cast<size_t>(kW) * kH; p++) {
      const uint8_t* v = &cmyk[p * 4];
      const int k = 255 - v[3];
      const int want[3] = {std::max(0, 255 - (255 - v[2]) - k), std::max(0, 255 - (255 - v[1]) - k),
                           std::max(0, 255 - (255 - v[0]) - k)};
      for (int c = 0; c < 3; c++) {
        const int d = abs(library.pixels[p * 3 + c] - want[c]);
        worst = std::max(worst, d), sum += d;
      }
    }
    EXPECT_LE(worst, 4) << format;
    EXPECT_LE(sum / (kW * kH * 3.0), 1.5) << format;
  }
}

// A CMYK JPEG carrying Ghostscript's CMYK profile (ImageMagick) goes through
// the profile: jpgicc's sRGB of the same file (re-encoded at quality 100,
// decoded by djpeg) within a mean of one level and 8 at worst, far from the plain ink
// rule that option 0x400000 asks for.
TEST_F(DecodeColour, CmykProfileConvertsAsJpgiccDoes) {
  if (!Have("convert") || !Have("jpgicc"))
    GTEST_SKIP() << "ImageMagick or liblcms2-utils missing";
  const std::string cmyk = dir.path + "/cmyk.jpg", srgb = dir.path + "/cmyk_srgb.jpg";
  ASSERT_EQ(system(("convert '" + ppm + "' -profile '" + kGs + "srgb.icc' -profile '" + kGs +
                    "default_cmyk.icc' -quality 95 -sampling-factor 1x1 '" + cmyk + "'")
                       .c_str()),
            0);
  ASSERT_EQ(system(("jpgicc -q 100 '" + cmyk + "' '" + srgb + "' >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(system(("djpeg -dct int -nosmooth -ppm -outfile '" + dir.path + "/cmyk_srgb.ppm' '" + srgb + "'").c_str()),
            0);
  const std::vector<uint8_t> want = ReadPpmBgr(dir.path + "/cmyk_srgb.ppm");
  ASSERT_FALSE(want.empty());
  Rows ours, plainRule;
  int32_t st = 0;
  ASSERT_EQ(Load(cmyk, 24, &ours, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  ASSERT_EQ(Load(cmyk, 24, &plainRule, &st, 0x400000), VK_SUCCESS);
  double sum = 0;
  for (size_t i = 0; i < want.size(); i++)
    sum += abs(ours.pixels[i] - want[i]);
  EXPECT_LE(sum / want.size(), 1.0);
  EXPECT_LE(MaxDiff(ours.pixels, want), 8);
  EXPECT_GE(MaxDiff(plainRule.pixels, want), 10) << "the profile must matter";
}

// Loads of one file with a profile, at once on four threads, give the
// serial load's rows.
TEST_F(DecodeColour, ConcurrentProfileLoadsMatchTheSerialLoad) {
  const std::string icc = Variant("icc.jpg", Chunks(ReadBytes(kGs + "a98.icc"), 200));
  Rows serial;
  int32_t st = 0;
  ASSERT_EQ(Load(icc, 24, &serial, &st), VK_SUCCESS);
  std::vector<Rows> got(4);
  std::vector<int32_t> status(4, 0), load(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] { status[t] = Load(icc, 24, &got[t], &load[t]); });
  for (std::thread& t : threads)
    t.join();
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(status[t], VK_SUCCESS);
    EXPECT_EQ(load[t], 1);
    EXPECT_EQ(got[t].pixels, serial.pixels);
  }
}

// fltLoadBuffer takes an embedded profile as the file road does: an RGB
// profile's rows (24- and 32-bit buffers) and a CMYK profile's equal
// fltLoadCMP's; caller flag 0x400000 equals the file road's option 0x400000.
TEST_F(DecodeColour, BufferLoadsTakeTheProfileAsTheFileRoad) {
  Source src;
  const std::string ink = dir.path + "/ink_buffer.jpg";
  ASSERT_EQ(src.Save(ink, 391, 10), VK_SUCCESS);
  const std::string rgbPath = Variant("icc_buffer.jpg", Chunks(ReadBytes(kGs + "a98.icc"), 200));
  const std::string cmykPath = dir.path + "/ink_icc.jpg";
  WriteFile(cmykPath, WithSegments(ReadBytes(ink), Chunks(ReadBytes(kGs + "default_cmyk.icc"), 60000)));
  for (const std::string& path : {rgbPath, cmykPath}) {
    const std::vector<uint8_t> stream = ReadBytes(path);
    for (uint32_t off : {0u, 0x400000u}) {
      Rows file;
      int32_t st = 0;
      ASSERT_EQ(Load(path, 24, &file, &st, off), VK_SUCCESS) << path;
      EXPECT_EQ(st, 1);
      std::vector<uint8_t> got(static_cast<size_t>(kW) * kH * 3, 0x5A), wide(static_cast<size_t>(kW) * kH * 4, 0x5A);
      ASSERT_EQ(fltLoadBuffer(stream.data(), static_cast<int64_t>(stream.size()), got.data(), 0, kW, kH, 24, nullptr, off),
                VK_SUCCESS)
          << path << " " << off;
      EXPECT_TRUE(got == file.pixels) << path << " flags " << off << " worst " << MaxDiff(got, file.pixels);
      if (path == cmykPath)
        continue;
      ASSERT_EQ(fltLoadBuffer(stream.data(), static_cast<int64_t>(stream.size()), wide.data(), 0, kW, kH, 32, nullptr, off),
                VK_SUCCESS);
      for (size_t p = 0; p < static_cast<size_t>(kW) * kH; p++)
        ASSERT_EQ(0, memcmp(&wide[4 * p], &file.pixels[3 * p], 3)) << "pixel " << p << " flags " << off;
    }
  }
  // The profile matters, so the check above can fail.
  Rows on, off;
  int32_t st = 0;
  ASSERT_EQ(Load(rgbPath, 24, &on, &st), VK_SUCCESS);
  ASSERT_EQ(Load(rgbPath, 24, &off, &st, 0x400000), VK_SUCCESS);
  EXPECT_GE(MaxDiff(on.pixels, off.pixels), 20);
}

}  // namespace decode_colour_test
