// Decode colour conversion: whole images through the block decoders, the
// inverse transform and the converters, against djpeg -dct int -nosmooth;
// and the packing of every pixel code.
#include <gtest/gtest.h>
#include <math.h>

#include <fstream>
#include <set>

#include "Ici/DctCodec.h"
#include "Ici/InverseDct.h"
#include "Jfif/Jfifread.h"
#include "JpegFixtures.h"
#include "SequentialScan.h"
#include "Swcu/CUBUILD.h"
#include "Swcu/CUCOLOR.h"

namespace {

// Rows are packed without padding, so pixel (x, y) starts at (y * width + x) * bytesPerPixel. The
// zero defaults matter to ReadPnm, which sizes its buffer from them when the header can't be read.
struct Image {
  int width = 0, height = 0, bytesPerPixel = 0;
  std::vector<uint8_t> pixels;
};

// The whole picture in the given pixel code, from a sequential interleaved scan.
bool DecodeImage(const std::vector<uint8_t>& data, int32_t pixelCode, Image* out, uint8_t fill = 0) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(0);
  MemoryInput in;
  in.data = data.data();
  in.size = static_cast<int64_t>(data.size());
  AttachMemory(c, &in);
  std::vector<ComponentBlocks> blocks;
  // The order matters: the headers come before the scan, and the dequantisation tables looked up
  // in the MCU loop are built last. Each step returns 0 on success, and the first failure skips
  // the rest.
  bool ok = JpegReadHeaders(c, 1) == 0 && DecodeSequentialScan(c, BlockDecoder::Natural, &blocks) == 0 &&
            c->BuildTables(2, 0) == 0;
  if (ok) {
    int32_t count = c->ComponentsInFrame, hmax = 1, vmax = 1;
    for (int i = 0; i < count; i++)
      hmax = std::max(hmax, c->HSampling[i]), vmax = std::max(vmax, c->VSampling[i]);
    c->PixelCode = pixelCode;
    c->McuWidthPx = 8 * hmax;
    c->McuHeightPx = 8 * vmax;
    bool sampled[4] = {hmax == 2 && vmax == 1, hmax == 1 && vmax == 1, hmax == 2 && vmax == 2, false};
    // The layout follows the largest sampling factors: 2x1 gives 1, 1x1 gives 2, 2x2 gives 3. One
    // component gives 0 whatever its factors, and the RGB flag overrides the sampling; every other
    // shape falls to 6.
    c->ConvertLayout = count == 1 ? 0 : (c->Flags & kDctFlagRgb) ? 6 : sampled[0] ? 1 : sampled[1] ? 2 : sampled[2] ? 3 : 6;
    DecodeConverter convert = ChooseDecodeConverter(c);
    ok = convert != nullptr;
    int bpp = pixelCode == 10 ? 1 : pixelCode <= 4 ? pixelCode : 2;
    out->width = static_cast<int>(c->ImageWidth);
    out->height = static_cast<int>(c->ImageHeight);
    out->bytesPerPixel = bpp;
    // The caller's fill goes into the result and the scratch rows, so a byte that the converter
    // leaves alone still shows it after the copy.
    out->pixels.assign(static_cast<size_t>(out->width) * out->height * bpp, fill);
    // JPEG allows at most ten blocks in an interleaved MCU, each of 64 coefficients.
    std::vector<int32_t> mcu(64 * 10);
    // Rows are spaced for four bytes a pixel, the widest code, so the same spacing serves all of
    // them.
    std::vector<uint8_t> scratch(static_cast<size_t>(c->McuHeightPx) * c->McuWidthPx * 4 + 8, fill);
    uint8_t* rows[32];
    for (int r = 0; r < c->McuHeightPx; r++)
      rows[r] = scratch.data() + static_cast<size_t>(r) * c->McuWidthPx * 4;
    // Rounds up so that partial MCUs at the edges are decoded. With 16-pixel MCUs, 257x131 needs
    // 17 by 9; the last column supplies 1 pixel and the last row 3 lines.
    int mcusX = (out->width + c->McuWidthPx - 1) / c->McuWidthPx;
    int mcusY = (out->height + c->McuHeightPx - 1) / c->McuHeightPx;
    for (int my = 0; my < mcusY && ok; my++)
      for (int mx = 0; mx < mcusX; mx++) {
        // Blocks are laid end to end, component by component and left to right, top to bottom
        // within each, which is the order the converter is handed.
        int32_t* at = mcu.data();
        for (int ci = 0; ci < count; ci++) {
          const int32_t* table =
              static_cast<const int32_t*>(c->Tables[0].BuiltTables[c->Tables[0].ComponentSlot[ci]][1]);
          // A lone component has one block per MCU, whatever sampling factors its header gives.
          int h = count == 1 ? 1 : c->HSampling[ci], v = count == 1 ? 1 : c->VSampling[ci];
          for (int by = 0; by < v; by++)
            for (int bx = 0; bx < h; bx++, at += 64)
              InverseDctExact8(blocks[ci].Block(mx * h + bx, my * v + by), at, table);
        }
        // The converter works on a whole MCU in scratch; cropping to the picture happens only in
        // the copy below.
        convert(c, mcu.data(), rows);
        for (int r = 0; r < c->McuHeightPx && my * c->McuHeightPx + r < out->height; r++) {
          int x0 = mx * c->McuWidthPx;
          int n = std::min(c->McuWidthPx, out->width - x0);
          if (pixelCode == 10)
            continue;  // nibbles are checked on their own
          memcpy(&out->pixels[(static_cast<size_t>(my * c->McuHeightPx + r) * out->width + x0) * bpp], rows[r],
                 static_cast<size_t>(n) * bpp);
        }
      }
  }
  c->Close();
  DctCodecDelete(c);
  return ok;
}

bool ReadPnm(const std::string& path, Image* image) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> image->width >> image->height >> maxval;
  // Exactly one whitespace byte separates maxval from the samples. Left unread, it would shift
  // every sample by one.
  f.get();
  image->bytesPerPixel = magic == "P6" ? 3 : 1;
  image->pixels.resize(static_cast<size_t>(image->width) * image->height * image->bytesPerPixel);
  f.read(reinterpret_cast<char*>(image->pixels.data()), static_cast<std::streamsize>(image->pixels.size()));
  // A short read sets the stream's fail state, so a truncated or absent file returns false.
  return (magic == "P5" || magic == "P6") && f;
}

TEST(ColourConvert, TwentyFourBitRowsEqualDjpeg) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::set<std::string> skip = {"cmyk.jpg", "nodht.jpg", "arith.jpg", "compound.jpg", "prefix5000.jpg"};
  int files = 0;
  for (const std::string& name : f.names()) {
    Image want;
    // A picture without a readable reference is passed over silently; the count at the end keeps
    // the test from passing on too few files.
    if (skip.count(name) || !ReadPnm(f.dir() + "/" + name + ".ppm", &want))
      continue;
    Image ours;
    ASSERT_TRUE(DecodeImage(f.Read(name), 3, &ours)) << name;
    ASSERT_EQ(ours.width, want.width) << name;
    ASSERT_EQ(ours.height, want.height) << name;
    int maxDiff = 0, overThree = 0;
    double squared = 0;
    // A grey reference has one sample per pixel, which is compared with all three output channels.
    // That is why the sample total is 3 * width * height in both cases.
    for (int i = 0; i < want.width * want.height; i++)
      for (int ch = 0; ch < 3; ch++) {
        // djpeg writes red, green, blue; the rows hold blue, green, red.
        int w = want.bytesPerPixel == 3 ? want.pixels[3 * i + ch] : want.pixels[i];
        int d = abs(ours.pixels[3 * i + 2 - ch] - w);
        maxDiff = std::max(maxDiff, d);
        overThree += d > 3;
        squared += d * d;
      }

    double mse = squared / (3.0 * want.width * want.height);
    // Identical pictures would divide by zero, so they score 99. The 45 dB floor corresponds to a
    // mean squared error of about 2.06.
    double psnr = mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse);
    // Grey within 2 levels. Colour within 3, but for a few samples of pure
    // noise where the transform's luminance error of 2 adds to 1.772 times a
    // chroma error of 1 (at most 4, and at most one sample in 10,000).
    if (want.bytesPerPixel == 1) {
      EXPECT_LE(maxDiff, 2) << name;
    } else {
      EXPECT_LE(maxDiff, 4) << name;
      EXPECT_LE(overThree * 10000.0, 3.0 * want.width * want.height) << name;
    }
    EXPECT_GE(psnr, 45) << name;
    files++;
  }
  EXPECT_GT(files, 75);
}

TEST(ColourConvert, PixelCodes) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  for (const char* name : {"grad_257x131_420.jpg", "edges_257x131_422.jpg", "noise_7x9_444.jpg",
                           "grad_257x131_grey.jpg"}) {
    std::vector<uint8_t> data = f.Read(name);
    bool grey = strstr(name, "grey") != nullptr;
    Image rgb, words, quads, bytes;
    ASSERT_TRUE(DecodeImage(data, 3, &rgb));
    ASSERT_TRUE(DecodeImage(data, 2, &words));
    ASSERT_TRUE(DecodeImage(data, 4, &quads, 0xA5));
    ASSERT_TRUE(DecodeImage(data, 1, &bytes));
    for (int i = 0; i < rgb.width * rgb.height; i++) {
      const uint8_t* p = &rgb.pixels[3 * i];
      // The low byte comes first. Blue 255, green 128, red 0 packs to (16 << 5) | 31 = 543.
      uint32_t word = words.pixels[2 * i] | (words.pixels[2 * i + 1] << 8);
      ASSERT_EQ(word, static_cast<uint32_t>(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3))) << name;
      ASSERT_EQ(memcmp(&quads.pixels[4 * i], p, 3), 0) << name;
      ASSERT_EQ(quads.pixels[4 * i + 3], 0xA5) << name;  // the fourth byte is the caller's
      if (grey) {
        ASSERT_EQ(bytes.pixels[i], p[0]) << name;
      } else {
        // 3-3-2 colour bytes lie within one dither step of the 24-bit colour.
        int x = i % rgb.width, y = i / rgb.width;
        // The matrix is indexed by picture position. MCU sides are multiples of 8, so this agrees
        // with a position counted within the MCU. An entry of 128 gives no offset, an entry of 0
        // gives -16.
        int e = (kDitherMatrix[y & 7][x & 7] >> 3) - 16;
        // Clamping comes before the masks: 250 + 10 = 260 would otherwise lose its top bit and
        // turn a bright channel dark.
        auto q = [e](int v) { return std::min(255, std::max(0, v + e)); };
        // Red takes the top three bits, green the next three, blue the last two. Adjusted values
        // of red 200, green 100, blue 50 give 192 | 12 | 0 = 204.
        uint8_t want = static_cast<uint8_t>((q(p[2]) & 0xE0) | ((q(p[1]) >> 3) & 0x1C) | (q(p[0]) >> 6));
        ASSERT_EQ(bytes.pixels[i], want) << name;
      }
    }
  }
}

TEST(ColourConvert, FourBitOutputUsesAllowedColours) {
  // One MCU of 4:4:4 blocks: flat colours over the chroma range.
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(2);
  // No headers are read here, so the fields that DecodeImage derives from a file are set by hand
  // before the converter is chosen.
  c->ComponentsInFrame = 3;
  for (int i = 0; i < 3; i++)
    c->HSampling[i] = c->VSampling[i] = 1;
  c->PixelCode = 10;
  c->McuWidthPx = c->McuHeightPx = 8;
  c->ConvertLayout = 2;
  std::vector<int32_t> blocks(3 * 64);
  for (int i = 0; i < 64; i++) {
    // Samples are centred on zero with eight fraction bits, so the ramp runs from -128 to 124. The
    // multipliers 37 and 91 are odd, which gives each chroma block 64 different values.
    blocks[i] = (i * 4 - 128) * 256;          // luminance ramp
    blocks[64 + i] = ((i * 37) % 256 - 128) * 256;
    blocks[128 + i] = ((i * 91) % 256 - 128) * 256;
  }
  // Eight pixels at four bits each fill four bytes.
  uint8_t rowData[8][4];
  memset(rowData, 0xEE, sizeof rowData);
  uint8_t* rows[8];
  for (int r = 0; r < 8; r++)
    rows[r] = rowData[r];
  ChooseDecodeConverter(c)(c, blocks.data(), rows);
  // Each byte holds two pixels, and both halves must be 0 or 9 to 15.
  for (int r = 0; r < 8; r++)
    for (int b = 0; b < 4; b++)
      for (int nibble : {rowData[r][b] & 15, rowData[r][b] >> 4})
        EXPECT_TRUE(nibble == 0 || nibble >= 9) << nibble;
  // Saturation: luminance 255 with Cb +127.75 gives blue 255; 0 with -128 gives 0.
  const ChromaTables& t = DecodeChromaTables();
  // The index is chroma in quarter steps kept to ten bits: 127.75 becomes 511 and -128 wraps to
  // 512. Luminance has 64 units per level, so 16384 is the first value past 255 and the sums must
  // leave the range at both ends.
  EXPECT_GE(16383 + t.blue[511], 16384);
  EXPECT_LT(0 + t.blue[512], 0);
  DctCodecDelete(c);
}

}  // namespace
