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

TEST(InverseDct, LuminanceEqualsDjpegWithinTwoLevels) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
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
    ASSERT_EQ(DecodeSequentialScan(c, BlockDecoder::Auto, &blocks), 0) << name;
    ASSERT_EQ(c->BuildTables(2, 0), 0) << name;
    const int32_t* table = static_cast<const int32_t*>(c->Tables[0].BuiltTables[c->Tables[0].ComponentSlot[0]][1]);
    ASSERT_NE(table, nullptr);
    // Luminance samples of the whole plane.
    ComponentBlocks& y = blocks[0];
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
    c->Close();
    DctCodecDelete(c);
    files++;
  }
  EXPECT_GT(files, 60);
}

}  // namespace
