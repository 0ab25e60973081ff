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
#include <vector>

#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "Ici/DctCodec.h"
#include "Swcu/CUCMYK.h"
#include "TifCom/TifComColor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_loader.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace decode_colour_test {

const std::string kGs = "/usr/share/color/icc/ghostscript/";

struct TempDir {
  std::string path;
  TempDir() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_dcol_XXXXXX";
    if (mkdtemp(&t[0]))
      path = t;
  }
  ~TempDir() {
    if (!path.empty())
      system(("rm -rf '" + path + "'").c_str());
  }
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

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
  const std::vector<uint8_t> f = ReadFile(path);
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

struct Rows {
  std::vector<uint8_t> pixels;
  size_t rowBytes = 0;
};

int RowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  Rows* out = static_cast<Rows*>(user);
  if (static_cast<size_t>(row + count) * out->rowBytes > out->pixels.size())
    return VK_ERR_BAD_POSITION;
  memcpy(&out->pixels[static_cast<size_t>(row) * out->rowBytes], rows, static_cast<size_t>(count) * out->rowBytes);
  return 1;
}

int32_t Load(const std::string& path, int bpp, Rows* out, int32_t* loadStatus, uint32_t flags = 0,
             uint32_t flags2 = 0) {
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), kW, kH, bpp);
  out->rowBytes = static_cast<size_t>(kW * bpp + 7) / 8;
  out->pixels.assign(out->rowBytes * kH, 0);
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  FilterLoadOptions o;
  memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  o.CodecFlags = flags;
  o.CodecFlags2 = flags2;
  FilterLoadRecord r;
  memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = &bitmap;
  r.Callback = RowSink;
  r.UserData = out;
  r.FileInfo = &info;
  r.LoadStatus = 1;
  r.Options = &o;
  const int32_t status = fltLoadCMP(&r);
  *loadStatus = r.LoadStatus;
  V_FreeBitmap(&bitmap);
  return status;
}

int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size())
    return 1000;
  int worst = 0;
  for (size_t i = 0; i < a.size(); i++)
    worst = std::max(worst, abs(a[i] - b[i]));
  return worst;
}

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
    WriteFile(path, WithSegments(ReadFile(plain), payloads));
    return path;
  }
  TempDir dir;
  std::string ppm, plain;
  std::vector<uint8_t> decoded;  // djpeg's pixels, B, G, R
};

// ImageMagick converts decoded pixels from the Adobe-RGB-like profile to
// sRGB. Of our own untransformed pixels its result is ours within 2 levels;
// of djpeg's, ours within a mean of one level (the profile steepens the
// decoders' small differences near the gamut's edge), and the profile's
// effect is far larger than that. Option 0x400000 and bit 0x20 of the
// second flag word leave the pixels as decoded.
TEST_F(DecodeColour, EmbeddedRgbProfileConvertsAsImageMagickDoes) {
  if (!Have("convert"))
    GTEST_SKIP() << "ImageMagick missing";
  const std::string icc = dir.path + "/icc.jpg";
  ASSERT_EQ(system(("cjpeg -quality 95 -sample 1x1 -icc '" + kGs + "a98.icc' -outfile '" + icc + "' '" + ppm + "'")
                       .c_str()),
            0);
  Rows ours, none, none2;
  int32_t st = 0;
  ASSERT_EQ(Load(icc, 24, &ours, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  ASSERT_EQ(Load(icc, 24, &none, &st, 0x400000), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  EXPECT_LE(MaxDiff(none.pixels, decoded), 4);
  ASSERT_EQ(Load(icc, 24, &none2, &st, 0, 0x20), VK_SUCCESS);
  EXPECT_EQ(none2.pixels, none.pixels);
  // Our untransformed pixels as a P6 file.
  std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
  std::vector<uint8_t> own(head.begin(), head.end());
  for (size_t i = 0; i < none.pixels.size(); i += 3)
    own.insert(own.end(), {none.pixels[i + 2], none.pixels[i + 1], none.pixels[i]});
  WriteFile(dir.path + "/own.ppm", own);
  auto convert = [&](const std::string& from, const std::string& to) {
    return system(("convert '" + from + "' -profile '" + kGs + "a98.icc' -profile '" + kGs + "srgb.icc' '" + to + "'")
                      .c_str());
  };
  ASSERT_EQ(convert(dir.path + "/own.ppm", dir.path + "/own_srgb.ppm"), 0);
  ASSERT_EQ(convert(dir.path + "/plain.ppm", dir.path + "/ref.ppm"), 0);
  const std::vector<uint8_t> exact = ReadPpmBgr(dir.path + "/own_srgb.ppm"), want = ReadPpmBgr(dir.path + "/ref.ppm");
  ASSERT_FALSE(exact.empty());
  ASSERT_FALSE(want.empty());
  EXPECT_LE(MaxDiff(ours.pixels, exact), 2);
  double sum = 0;
  for (size_t i = 0; i < want.size(); i++)
    sum += abs(ours.pixels[i] - want[i]);
  EXPECT_LE(sum / want.size(), 1.0);
  EXPECT_GE(MaxDiff(decoded, want), 20) << "the profile must matter";
}

// One profile in 200-byte chunks over three segments, and the same profile
// stored right after the signature, give the one-segment result exactly.
TEST_F(DecodeColour, ChunkedProfileAndProfileAfterSignature) {
  const std::vector<uint8_t> profile = ReadFile(kGs + "a98.icc");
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
  const std::vector<uint8_t> profile = ReadFile(kGs + "a98.icc");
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
  const std::vector<uint8_t> rgb = ReadFile(kGs + "a98.icc"), cmyk = ReadFile(kGs + "default_cmyk.icc");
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
  const std::string icc = Variant("icc.jpg", Chunks(ReadFile(kGs + "a98.icc"), 200));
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

}  // namespace decode_colour_test
