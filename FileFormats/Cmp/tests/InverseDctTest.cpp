// The inverse transform: its fixed points, and the luminance plane of every
// fixture against djpeg's integer-transform decode of it.
#include <gtest/gtest.h>
#include <math.h>

#include <fstream>

#include "Ici/DctCodec.h"
#include "Ici/InverseDct.h"
#include "Jfif/Jfifread.h"
#include "JpegFixtures.h"
#include "SequentialScan.h"
#include "Swcu/CUBUILD.h"

namespace {

struct DecoderTable {
  int32_t* table = nullptr;
  explicit DecoderTable(int32_t quantiser) {
    int32_t q[64];
    for (int& v : q)
      v = quantiser;
    BuildQuantDecoder(q, &table);
  }
  ~DecoderTable() { V_LocalFree(table, __LINE__, __FILE__); }
};

TEST(InverseDct, FixedPoints) {
  DecoderTable one(1);
  int16_t block[64] = {8};
  int32_t out[64];
  InverseDct8(block, out, one.table);
  for (int i = 0; i < 64; i++)
    ASSERT_EQ(out[i], 256) << i;  // level 129
  block[0] = 2047;
  DecoderTable coarse(255);
  InverseDct8(block, out, coarse.table);
  for (int i = 0; i < 64; i++)
    ASSERT_EQ(out[i], 32760) << i;  // limited, never wrapped
  block[0] = -2048;
  InverseDct8(block, out, coarse.table);
  for (int i = 0; i < 64; i++)
    ASSERT_EQ(out[i], -32768) << i;
  // Quantiser 1 keeps its multipliers below 32767 before the shift.
  for (int i = 0; i < 64; i++)
    EXPECT_LT(one.table[i], 32767);
  // 12-bit: the same DC is level 2049 at scale 16; a huge product saturates.
  int16_t twelve[64] = {8};
  InverseDct12(twelve, out, one.table);
  for (int i = 0; i < 64; i++)
    ASSERT_EQ(out[i], 16) << i;
  DecoderTable huge(65535);
  twelve[0] = 32767;
  InverseDct12(twelve, out, huge.table);
  for (int i = 0; i < 64; i++)
    ASSERT_EQ(out[i], 32767) << i;
}

// The accurate transform's rounding and the reference's limit table: a
// flat block of level x + 128 for a DC of 8x; past 127 levels up the
// sample is 255 and past 128 down 0 until the table wraps at 512 levels
// (a value 1024 levels up is 128 again, as the reference gives it).
TEST(InverseDct, ExactTransformLimitsAsTheReference) {
  struct Case {
    int16_t dc;
    int32_t quantiser, level;
  } cases[] = {{8, 1, 129},  {-8, 1, 127},  {1, 1, 128},  {4, 1, 129},   {3, 1, 128},  {-4, 1, 128},
               {-5, 1, 127}, {127, 8, 255}, {128, 8, 255}, {-128, 8, 0},  {-129, 8, 0}, {511, 8, 255},
               {512, 8, 0},  {895, 8, 0},   {896, 8, 0},   {1024, 8, 128}, {-1024, 8, 128}};
  for (const Case& c : cases) {
    DecoderTable table(c.quantiser);
    int16_t block[64] = {c.dc};
    int32_t out[64];
    InverseDctExact8(block, out, table.table);
    for (int i = 0; i < 64; i++)
      ASSERT_EQ(out[i], (c.level - 128) * 256) << c.dc << " x " << c.quantiser << " at " << i;
  }
  // Extreme values stay defined (64-bit sums) and inside the sample range.
  DecoderTable huge(65535);
  int16_t block[64];
  for (int i = 0; i < 64; i++)
    block[i] = static_cast<int16_t>(i & 1 ? 32767 : -32768);
  int32_t out[64];
  InverseDctExact8(block, out, huge.table);
  InverseDctExact12(block, out, huge.table);
  for (int i = 0; i < 64; i++)
    ASSERT_TRUE(out[i] >= -2048 * 16 && out[i] <= 2047 * 16 && out[i] % 16 == 0) << i;
}

// The natural-order entry equals the zig-zag one on every road: sparse and
// dense blocks, products past 16 bits, first-pass sums past 16 bits, and
// steps past 15 bits (the 64-bit path).
TEST(InverseDct, NaturalOrderEqualsZigZag) {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  struct Case {
    const char* what;
    int32_t quantiser, spread, filled;  // step, coefficient range, nonzero positions
  } cases[] = {{"flat", 7, 200, 1},           {"sparse", 3, 100, 6},          {"dense", 2, 60, 64},
               {"products past 16 bits", 200, 1000, 10}, {"first pass past 16 bits", 60, 500, 64},
               {"steps past 15 bits", 40000, 3, 8}};
  for (const Case& k : cases) {
    DecoderTable table(k.quantiser);
    for (int trial = 0; trial < 200; trial++) {
      int16_t zigZag[64] = {}, natural[64] = {};
      for (int n = 0; n < k.filled; n++) {
        const int position = k.filled == 64 ? n : static_cast<int>(next() % (n == 0 ? 1 : 64));
        zigZag[position] = static_cast<int16_t>(static_cast<int32_t>(next() % (2 * k.spread + 1)) - k.spread);
      }
      for (int i = 0; i < 64; i++)
        natural[kZigZagToNatural[i]] = zigZag[i];
      int32_t expected[64], got[64];
      InverseDctExact8(zigZag, expected, table.table);
      InverseDctExact8Natural(natural, got, table.table);
      for (int i = 0; i < 64; i++)
        ASSERT_EQ(got[i], expected[i]) << k.what << " trial " << trial << " at " << i;
    }
  }
}

std::vector<uint8_t> ReadPgm(const std::string& path, int* width, int* height) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> *width >> *height >> maxval;
  f.get();
  std::vector<uint8_t> pixels(static_cast<size_t>(*width) * *height);
  f.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  if (magic != "P5" || !f)
    pixels.clear();
  return pixels;
}

// Each fixture whose grey plane djpeg stores, decoded to blocks: visit gets
// its name, djpeg's grey samples, the luminance blocks and their table.
template <typename Visit>
void ForEachLuminancePlane(JpegFixtures& f, int* files, Visit visit) {
  for (const std::string& name : f.names()) {
    int width = 0, height = 0;
    std::vector<uint8_t> want = ReadPgm(f.dir() + "/" + name + ".grey.pgm", &width, &height);
    // djpeg's grey of RGB and CMYK files is computed, not a stored plane;
    // the streams the reader refuses have their own tests.
    if (want.empty() || name == "cmyk.jpg" || name.find("_rgb") != std::string::npos || name == "nodht.jpg" ||
        name == "arith.jpg" || name == "compound.jpg" || name == "prefix5000.jpg")
      continue;
    std::vector<uint8_t> data = f.Read(name);
    DctCodec* c = DctCodecCreate();
    c->SetDefaults(0);
    MemoryInput in;
    in.data = data.data();
    in.size = static_cast<int64_t>(data.size());
    AttachMemory(c, &in);
    std::vector<ComponentBlocks> blocks;
    ASSERT_EQ(JpegReadHeaders(c, 1), 0) << name;
    ASSERT_EQ(DecodeSequentialScan(c, BlockDecoder::Natural, &blocks), 0) << name;
    ASSERT_EQ(c->BuildTables(2, 0), 0) << name;
    const int32_t* table = static_cast<const int32_t*>(c->Tables[0].BuiltTables[c->Tables[0].ComponentSlot[0]][1]);
    ASSERT_NE(table, nullptr);
    visit(name, want, width, height, blocks[0], table);
    c->Close();
    DctCodecDelete(c);
    if (::testing::Test::HasFatalFailure())
      return;
    (*files)++;
  }
}

TEST(InverseDct, LuminanceEqualsDjpegWithinTwoLevels) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
  ForEachLuminancePlane(f, &files, [](const std::string& name, const std::vector<uint8_t>& want, int width,
                                      int height, ComponentBlocks& y, const int32_t* table) {
    // Luminance samples of the whole plane.
    int maxDiff = 0;
    double squared = 0;
    int32_t out[64];
    for (int by = 0; by < y.heightBlocks && by * 8 < height; by++)
      for (int bx = 0; bx < y.widthBlocks && bx * 8 < width; bx++) {
        InverseDct8(y.Block(bx, by), out, table);
        for (int r = 0; r < 8 && by * 8 + r < height; r++)
          for (int col = 0; col < 8 && bx * 8 + col < width; col++) {
            int level = 128 + ((out[r * 8 + col] + 128) >> 8);
            level = level < 0 ? 0 : level > 255 ? 255 : level;
            int diff = abs(level - want[static_cast<size_t>(by * 8 + r) * width + bx * 8 + col]);
            maxDiff = std::max(maxDiff, diff);
            squared += diff * diff;
          }
      }
    double mse = squared / (static_cast<double>(width) * height);
    double psnr = mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse);
    EXPECT_LE(maxDiff, 2) << name;
    EXPECT_GE(psnr, 45) << name;
  });
  EXPECT_GT(files, 60);
}

// The accurate transform gives djpeg's -dct int luminance exactly.
TEST(InverseDct, ExactTransformEqualsDjpegLuminance) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
  ForEachLuminancePlane(f, &files, [](const std::string& name, const std::vector<uint8_t>& want, int width,
                                      int height, ComponentBlocks& y, const int32_t* table) {
    int32_t out[64];
    int differing = 0;
    for (int by = 0; by < y.heightBlocks && by * 8 < height; by++)
      for (int bx = 0; bx < y.widthBlocks && bx * 8 < width; bx++) {
        InverseDctExact8(y.Block(bx, by), out, table);
        for (int r = 0; r < 8 && by * 8 + r < height; r++)
          for (int col = 0; col < 8 && bx * 8 + col < width; col++) {
            ASSERT_EQ(out[r * 8 + col] % 256, 0);
            differing += 128 + out[r * 8 + col] / 256 != want[static_cast<size_t>(by * 8 + r) * width + bx * 8 + col];
          }
      }
    EXPECT_EQ(differing, 0) << name;
  });
  EXPECT_GT(files, 60);
}

}  // namespace

namespace {

struct EncoderTable {
  uint32_t* table = nullptr;
  explicit EncoderTable(const int32_t* naturalQuant) {
    int32_t zz[64];
    for (int k = 0; k < 64; k++)
      zz[k] = naturalQuant[kZigZagToNatural[k]];
    BuildQuantEncoder(zz, &table);
  }
  ~EncoderTable() { V_LocalFree(table, __LINE__, __FILE__); }
};

// The standard's DCT of level-shifted samples, in floating point.
double ReferenceDct(const int* samples, int u, int v) {
  const double pi = 3.14159265358979323846;
  double sum = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      sum += samples[y * 8 + x] * cos((2 * x + 1) * u * pi / 16) * cos((2 * y + 1) * v * pi / 16);
  return sum / 4 * (u ? 1 : sqrt(0.5)) * (v ? 1 : sqrt(0.5));
}

TEST(ForwardDct, QuantisedCoefficientsAndRoundTrip) {
  int32_t ones[64];
  for (int& q : ones)
    q = 1;
  EncoderTable unit(ones), annexK(kAnnexKQuant[0]);
  DecoderTable unitDecode(1);
  int32_t input[64], coefficients[64], samples[64];
  // A flat block at level 128 has no coefficients.
  for (int& v : input)
    v = 0;
  ForwardDctQuantise(input, coefficients, annexK.table, 0);
  for (int k = 0; k < 64; k++)
    ASSERT_EQ(coefficients[k], 0);
  uint32_t seed = 99;
  for (int trial = 0; trial < 200; trial++) {
    int levels[64], shifted[64];
    bool twelve = trial % 4 == 3;
    for (int i = 0; i < 64; i++) {
      seed = seed * 1103515245u + 12345u;
      int smooth = (i % 8) * 20 + (i / 8) * 9;
      levels[i] = trial % 2 ? static_cast<int>((seed >> 16) & 255) : smooth;
      if (twelve)
        levels[i] *= 16;
      shifted[i] = levels[i] - (twelve ? 2048 : 128);
      input[i] = shifted[i] * (twelve ? 8 : 128);
    }
    const EncoderTable* tables[2] = {&unit, &annexK};
    for (int t = 0; t < 2; t++) {
      ForwardDctQuantise(input, coefficients, tables[t]->table, twelve);
      for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++) {
          int q = t == 0 ? 1 : kAnnexKQuant[0][v * 8 + u];
          double want = ReferenceDct(shifted, u, v) / q;
          // 12-bit values reach the quantiser at 1/16 of the 8-bit scale, so
          // their steps are up to 9 coefficient units wide, and the table's
          // integer multipliers (made for 8-bit scale) are good to about 6 %.
          double tolerance = twelve ? 1.0 + 9.0 / q + 0.06 * fabs(want) : 1.0;
          ASSERT_LE(fabs(coefficients[kZigZagIndex[v * 8 + u]] - want), tolerance)
              << "trial " << trial << " table " << t << " (" << u << "," << v << ")";
        }
    }
    if (twelve)
      continue;
    // Unit quantisers: the inverse gives the samples back, within its own
    // two levels of the exact transform.
    ForwardDctQuantise(input, coefficients, unit.table, 0);
    int16_t narrow[64];
    for (int k = 0; k < 64; k++)
      narrow[k] = static_cast<int16_t>(coefficients[k]);
    InverseDct8(narrow, samples, unitDecode.table);
    for (int i = 0; i < 64; i++)
      ASSERT_LE(abs(128 + ((samples[i] + 128) >> 8) - levels[i]), 2) << "trial " << trial << " sample " << i;
  }
}

}  // namespace
