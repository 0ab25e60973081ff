// Codec details reached inside the library: compressed BMP, transparency,
// page ranges and sample layouts the public round trips do not produce.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BitmapBridge.h"
#include "ImageCodecs.h"
#include "TestSupport.h"
#include "VkFixtureCache.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using namespace vkfil;

namespace {

// Lays out a 14-byte file header, the 40-byte info header, the palette and the pixels. The size
// fields come from the vectors and not from w and h, so a caller can declare 16384 x 16384 and
// supply no pixels at all.
std::vector<uint8_t> Bmp(uint16_t bpp, uint32_t compression, int32_t w, int32_t h,
                         const std::vector<uint8_t>& palette, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out = {'B', 'M'};
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  // The pixels start right after the palette: three colours of 4 bytes put them at 14 + 40 + 12 =
  // 66.
  const uint32_t off = 14 + 40 + static_cast<uint32_t>(palette.size());
  put32(off + static_cast<uint32_t>(pixels.size())), put32(0), put32(off);
  // The casts keep the two's complement bits, so a height of -2, which marks top-down rows, is
  // stored as 0xFFFFFFFE.
  put32(40), put32(static_cast<uint32_t>(w)), put32(static_cast<uint32_t>(h)), put16(1), put16(bpp);
  // 2835 pixels per metre x 0.0254 is 72.0 per inch, the resolution the run-length test expects
  // back.
  put32(compression), put32(static_cast<uint32_t>(pixels.size())), put32(2835), put32(2835);
  put32(static_cast<uint32_t>(palette.size() / 4)), put32(0);
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// Reads one palette index from a packed row whose leftmost pixel sits in the highest bits. Depths
// other than 8 and 4 are read as 1-bit, so a 2-bit picture has to be widened before it comes here.
int Index(const Picture& p, int x, int y) {
  const uint8_t* row = p.Row(y);
  if (p.bpp == 8) return row[x];
  // For x = 3 this takes byte 1 and its low four bits; an even x takes the high four.
  if (p.bpp == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
  // For x = 10 this takes byte 1 and shifts by 5, as bit 7 of a byte is its first pixel.
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

TEST(BmpCodec, RunLengthEncodedRowsLandBottomUp) {
  // Entries are four bytes in the order blue, green, red, zero: black, white and red, so indexes 0
  // to 2 are valid.
  const std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  // 4 x 2, RLE8: bottom row "1 1 2 2", top row: absolute run "2 0 1" then 1 x "0".
  const std::vector<uint8_t> rle8 = {2, 1, 2, 2, 0, 0, 0, 3, 2, 0, 1, 0, 1, 0, 0, 1};
  Picture p;
  ImageDetails d;
  // The two temporary files hold equal bytes, so the size of one fits the data of the other, and
  // both live until the whole expression has ended.
  ASSERT_EQ(VK_SUCCESS, BmpDecode(Bmp(8, 1, 4, 2, palette, rle8).data(), Bmp(8, 1, 4, 2, palette, rle8).size(), p, d));
  EXPECT_EQ(8, p.bpp);
  // Listed top row first, while the stream gives the bottom row first. Its bytes read as 2 x 1, 2
  // x 2, end of line (0 0), then an absolute run of three (0 3) with values 2 0 1 and a padding
  // byte to reach an even length, then 1 x 0 and end of bitmap (0 1).
  const int want[2][4] = {{2, 0, 1, 0}, {1, 1, 2, 2}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(want[y][x], Index(p, x, y)) << x << "," << y;
  EXPECT_STREQ("RLE", d.compression);
  EXPECT_EQ(72, p.xdpi);

  // RLE4: one row of 5 pixels 1,2,1,2,1 then end of bitmap.
  const std::vector<uint8_t> rle4 = {5, 0x12, 0, 1};
  // An RLE4 run alternates the two halves of its value byte, so 5 x 0x12 gives 1 2 1 2 1.
  const auto file = Bmp(4, 2, 5, 1, palette, rle4);
  ASSERT_EQ(VK_SUCCESS, BmpDecode(file.data(), file.size(), p, d));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(x % 2 ? 2 : 1, Index(p, x, 0));

  // A run past the row end, a truncated run, a missing end: malformed.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>{9, 1, 0, 1}, std::vector<uint8_t>{0, 4, 1, 2}, std::vector<uint8_t>{2, 1}}) {
    // In a picture 4 wide, 9 x 1 overruns the row; 0 4 announces four literal bytes and has two; 2
    // 1 is a good run with no 0 1 after it.
    const auto f = Bmp(8, 1, 4, 2, palette, bad);
    EXPECT_EQ(VK_ERR_FORMAT, BmpDecode(f.data(), f.size(), p, d));
  }
}

namespace {

// Writes a GIF89a of one frame at the origin. Screen and frame sizes are independent arguments, so
// either can claim far more pixels than the data codes. The data goes into a single sub-block
// whose length is one byte, which limits lzw to 255 bytes.
std::vector<uint8_t> Gif(uint16_t screenW, uint16_t screenH, uint16_t frameW, uint16_t frameH,
                         const std::vector<uint8_t>& lzw) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](uint16_t v) { g.push_back(uint8_t(v)), g.push_back(uint8_t(v >> 8)); };
  put16(screenW), put16(screenH);
  // 0x80 announces a global table, and its low three bits of 0 make that 2 entries; background
  // index and aspect ratio follow, then black and white.
  g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two-colour table
  g.push_back(0x2C), put16(0), put16(0), put16(frameW), put16(frameH), g.push_back(0);
  g.push_back(2);  // minimum code size
  g.push_back(uint8_t(lzw.size()));
  g.insert(g.end(), lzw.begin(), lzw.end());
  // The zero-length block ends the frame's data and 0x3B ends the file.
  g.push_back(0), g.push_back(0x3B);
  return g;
}

}  // namespace

// Each file claims a huge picture that its few bytes cannot fill, and must fail without the memory
// being taken first. The LZW bytes 0x44 0x01 hold three-bit codes, lowest bits first: 4 is clear,
// 0 is the pixel, 5 is end.
TEST(HostileHeaders, RefusedBeforeThePixelsAreAllocated) {
  // Clear, index 0, end: one pixel.
  const std::vector<uint8_t> onePixel = {0x44, 0x01};
  // Two black entries of four bytes, so the index 1 in the run-length case is within the palette
  // and the missing end is what remains wrong.
  const std::vector<uint8_t> palette(8, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // At 32 bits, 16384 x 16384 is 1 GB. The 24-bit case supplies 3 x 16384 x 4 bytes, which is four
  // full rows out of 16384. The size check below picks the 35-byte GIF by its place in this list,
  // so the order matters.
  const std::vector<Case> cases = {
      {"bmp 32-bit 16384 x 16384 without pixels", Bmp(32, 0, 16384, 16384, {}, {})},
      {"bmp 24-bit with a few rows", Bmp(24, 0, 16384, 16384, {}, std::vector<uint8_t>(3 * 16384 * 4))},
      {"bmp rle8 stream without its end", Bmp(8, 1, 16384, 16384, palette, {255, 1, 255, 1})},
      {"gif 16384 x 16384 screen from 35 bytes", Gif(16384, 16384, 1, 1, onePixel)},
      {"gif 16384 x 16384 frame from two bytes", Gif(16384, 16384, 16384, 16384, onePixel)},
  };
  // 6 signature, 4 screen size, 3 flags, 6 colours, 10 frame descriptor, 1 code size, 1 block
  // length, 2 data and 2 closing bytes make 35.
  EXPECT_EQ(35u, cases[3].file.size());
  for (const Case& c : cases) {
    // The picture is created inside the measured call, so its pixels are taken and given back
    // within it and one case leaves nothing behind for the next.
    const vkfiltest::Peak p = vkfiltest::PeakOf([&] {
      Picture pic;
      ImageDetails d;
      // The first byte tells the two builders apart: B from the BMP signature, G from the GIF one.
      return c.file[0] == 'B' ? BmpDecode(c.file.data(), c.file.size(), pic, d)
                              : GifDecode(c.file.data(), c.file.size(), 1, pic, d);
    });
    EXPECT_EQ(VK_ERR_FORMAT, p.status) << c.name;
    // A negative figure would pass the upper limits that follow, so it is ruled out first.
    EXPECT_GE(p.growthMb, 0) << c.name;
    // Even at 8 bits a 16384 x 16384 picture is 256 MB, so 16 MB separates a refusal from an
    // allocation with a wide margin.
    EXPECT_LT(p.growthMb, 16) << c.name;
    EXPECT_LT(p.mappedMb, 16) << c.name;
  }
  // The measure sees a real allocation: a valid 8192 x 8192 RLE picture that
  // ends at once is 64 MB of pixels, mapped though never written.
  const auto empty = Bmp(8, 1, 8192, 8192, palette, {0, 1});
  // Without this counterpart, a measure that saw nothing would let all the limits above pass.
  const vkfiltest::Peak p = vkfiltest::PeakOf([&] {
    Picture pic;
    ImageDetails d;
    return BmpDecode(empty.data(), empty.size(), pic, d);
  });
  EXPECT_EQ(VK_SUCCESS, p.status);
  // 8192 x 8192 bytes are exactly 64 MB; the limit is a little lower to leave room for how the
  // figure is taken.
  EXPECT_GE(p.mappedMb, 60);
}

TEST(BmpCodec, FiveSixFiveAndTopDownRows) {
  // Compression 3 means that three colour masks follow the 40-byte header. Bmp has no argument for
  // them, so it builds the headers alone and the rest is appended by hand.
  std::vector<uint8_t> file = Bmp(16, 3, 2, -2, {}, {});
  // Masks after the header, then pixels (top-down: negative height).
  file.resize(14 + 40);
  // Red takes the top 5 bits, green the middle 6 and blue the low 5.
  const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  for (uint32_t m : masks)
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(m >> (8 * i)));
  // Red, green, blue and white at full strength. Two pixels of two bytes fill a row of four, so
  // the rows need no padding.
  const uint16_t px[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  for (uint16_t v : px) file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8));
  // Moves the pixel offset past the masks: 54 + 12 = 66 fits in the lowest byte, and the upper
  // three are already zero. The size fields still describe a file without pixels, and the decode
  // has to succeed regardless.
  file[10] = 14 + 40 + 12;
  Picture p;
  ImageDetails d;
  ASSERT_EQ(VK_SUCCESS, BmpDecode(file.data(), file.size(), p, d));
  EXPECT_EQ(24, p.bpp);
  // Decoded pixels are stored blue, green, red, so byte 2 of a pixel is its red. The five-bit
  // maximum 31 must widen to the full 255.
  EXPECT_EQ(255, p.Row(0)[2]);      // red first, top row
  EXPECT_EQ(255, p.Row(0)[3 + 1]);  // then green
  EXPECT_EQ(255, p.Row(1)[0]);      // blue
  EXPECT_EQ(255, p.Row(1)[3 + 2]);  // white
}

TEST(GifAndPng, TransparentIndexSurvives) {
  Picture p;
  p.palette = {VK_RGBQUAD{0, 0, 0, 0}, VK_RGBQUAD{0, 0, 255, 0}, VK_RGBQUAD{0, 255, 0, 0}, VK_RGBQUAD{255, 0, 0, 0}};
  ASSERT_EQ(VK_SUCCESS, p.Allocate(5, 3, 2));
  // Packs four 2-bit indexes to a byte, the first in the top bits: x = 2, y = 1 gives 3 shifted by
  // 2. The values are ORed in, which relies on Allocate handing out zeroed rows.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) p.Row(y)[x / 4] |= uint8_t(((x + y) % 4) << (6 - 2 * (x % 4)));
  p.transparentIndex = 2;
  // Both encoders share one signature, so a single loop can call either. DecodeImage is told no
  // format and has to recognise it from the bytes.
  for (auto encode : {&GifEncode, &PngEncode}) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(VK_SUCCESS, encode(p, bytes));
    Picture back;
    ImageDetails d;
    ASSERT_EQ(VK_SUCCESS, DecodeImage(bytes.data(), bytes.size(), 1, back, d));
    EXPECT_EQ(2, back.transparentIndex) << d.format;
    // A decoder may return another depth than the 2 bits written. Widening both pictures to 8 bits
    // lets the loop read one index per byte, and colours are compared through each picture's own
    // palette.
    Picture wide, wideBack;
    ASSERT_EQ(VK_SUCCESS, ConvertDepthIndexed(p, 8, wide));
    ASSERT_EQ(VK_SUCCESS, ConvertDepthIndexed(back, 8, wideBack));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const VK_RGBQUAD a = wide.palette[wide.Row(y)[x]], b = wideBack.palette[wideBack.Row(y)[x]];
        EXPECT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << d.format;
      }
  }
}

// The depth probe of a GIF file's rows decodes its first row only: a file
// cut after the first block of its frame's data, whose later rows fail,
// still tells the depth.
TEST(GifCodec, RowDepthProbeStopsAtTheFirstRow) {
  Picture p;
  p.palette.resize(16);
  ASSERT_EQ(VK_SUCCESS, p.Allocate(64, 48, 4));
  // A fixed start value gives the same noise on each run. Noise compresses badly, so 64 x 48
  // pixels at 4 bits, 1536 bytes raw, spread over several blocks of at most 255 bytes.
  uint32_t noise = 1;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      // The index is taken from the top four bits, because the low bits of such a generator repeat
      // after very few steps.
      noise = noise * 1103515245u + 12345u;
      PutIndex(p.Row(y), x, 4, static_cast<int>(noise >> 28));
    }
  std::vector<uint8_t> gif;
  ASSERT_EQ(VK_SUCCESS, GifEncode(p, gif));
  ASSERT_EQ(4, GifRowDepth(gif.data(), gif.size()));
  // Screen, colour table, frame descriptor, code size; then the first block.
  ASSERT_GT(gif.size(), 13u);
  // The signature and screen descriptor take 13 bytes. Bit 7 of byte 10 announces a colour table,
  // and its low three bits n mean 2^(n+1) entries of 3 bytes: n = 3 gives 48 bytes and a frame at
  // 61.
  const size_t frame = 13 + (gif[10] & 0x80 ? 3u << ((gif[10] & 7) + 1) : 0);
  ASSERT_GT(gif.size(), frame + 12);
  // Also shows that no extension block stands before the frame, which the offsets below depend on.
  ASSERT_EQ(0x2C, gif[frame]);
  // The descriptor takes 10 bytes, the code size is at +10, the first block's length at +11 and
  // its data from +12, so the cut falls right after that block.
  const size_t cut = frame + 12 + gif[frame + 11];
  // The cut must drop real image data and not merely the closing bytes.
  ASSERT_LT(cut + 64, gif.size());
  gif.resize(cut);
  // Counts the callback's calls, so it shows how far the decode came before it ran out of data.
  int32_t rows = 0;
  Picture head;
  ImageDetails details;
  EXPECT_EQ(VK_ERR_FORMAT, GifDecodeRows(gif.data(), gif.size(), head, details,
                                         [&rows](const Picture&, const uint8_t*, int32_t) { return ++rows, VK_SUCCESS; }));
  // Some rows but fewer than all 48 shows that the cut lies where the probe below needs it: past
  // the first row, with later rows failing.
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, p.height);
  EXPECT_EQ(4, GifRowDepth(gif.data(), gif.size()));
}

// Writes 4 x 3 pages with libtiff to a scratch file and returns its bytes. Page n, counted from 1,
// is filled with 0x40 x n cut to a byte: 0x40, 0x80, 0xC0, then 0x00 for page 4. The mode goes
// straight to TIFFOpen, so it can ask for big-endian order or 64-bit offsets.
std::vector<uint8_t> TiffFile(int pages, int bps, int spp, uint16_t photometric, const char* mode = "w") {
  vkfiltest::ScratchDir dir;
  const std::string path = dir / "t.tif";
  TIFF* t = TIFFOpen(path.c_str(), mode);
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 3u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Four pixels of 8 bits and 4 samples make 16 bytes; one 16-bit sample makes 8. The division
    // is exact for the layouts used here.
    std::vector<uint8_t> row(static_cast<size_t>(4 * bps * spp / 8), uint8_t(0x40 * (p + 1)));
    for (uint32_t y = 0; y < 3; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    // Closes the page's directory, so the tags set in the next round belong to a new page.
    TIFFWriteDirectory(t);
  }
  // Closing flushes the file, so it has to come before the read; the scratch folder must also last
  // until that read is done.
  TIFFClose(t);
  const std::string s = vkfiltest::ReadFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(TiffCodec, PagesAndSampleLayouts) {
  const auto three = TiffFile(3, 8, 1, PHOTOMETRIC_MINISBLACK);
  Picture p;
  ImageDetails d;
  for (int page = 1; page <= 3; ++page) {
    ASSERT_EQ(VK_SUCCESS, TiffDecode(three.data(), three.size(), page, p, d));
    EXPECT_EQ(3, d.pages);
    // An 8-bit grey page comes back as indexes, so the sample is looked up in the palette: page 3
    // must give 0xC0. A reader stuck on one page would fail here.
    EXPECT_EQ(0x40 * page, p.palette[p.Row(1)[2]].rgbRed);
  }
  // A page past the end has a status of its own, which callers can tell from a damaged file.
  EXPECT_EQ(VK_ERR_PAGE_RANGE, TiffDecode(three.data(), three.size(), 4, p, d));
  // 16-bit grey goes through the general reader: 8-bit colour.
  const auto deep = TiffFile(1, 16, 1, PHOTOMETRIC_MINISBLACK);
  ASSERT_EQ(VK_SUCCESS, TiffDecode(deep.data(), deep.size(), 1, p, d));
  EXPECT_EQ(24, p.bpp);
  // The 16-bit sample is 0x4040, which reduces to 0x40 at 8 bits.
  EXPECT_EQ(0x40, p.Row(0)[0]);
  // Separated (CMYK) samples, also through the general reader.
  const auto cmyk = TiffFile(1, 8, 4, PHOTOMETRIC_SEPARATED);
  ASSERT_EQ(VK_SUCCESS, TiffDecode(cmyk.data(), cmyk.size(), 1, p, d));
  EXPECT_EQ(24, p.bpp);
}

// One 12-byte directory entry, its fields in file order. The types used are 3 for 16-bit and 4 for
// 32-bit numbers. The value field holds the value itself when it fits in four bytes, otherwise the
// offset where it is stored.
struct TiffEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

// A little-endian file of one directory, its entries as given, followed by
// data, which starts at byte 14 + 12 x entries.
std::vector<uint8_t> ClassicTiff(const std::vector<TiffEntry>& entries, const std::vector<uint8_t>& data) {
  // II marks little-endian order, 42 is the TIFF number, and the first directory begins at byte 8,
  // right after this header.
  std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put16(uint16_t(entries.size()));
  // Entries are written in the order given, so callers list the tags in ascending order as TIFF
  // requires. A 16-bit value written as 32 bits little-endian lands in the first two bytes of its
  // field, where a reader looks for it.
  for (const auto& e : entries) put16(e.tag), put16(e.type), put32(e.count), put32(e.value);
  // A next-directory offset of zero ends the chain after this one page.
  put32(0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Strip and tile buffers are sized by libtiff from the directory: layouts no
// page of their pixel count needs are refused before any of it is allocated.
TEST(TiffCodec, RefusesStripsAndTilesOutOfProportionToThePage) {
  // These 24 bytes are what tag 279 or 325 declares in each case. They start at 14 + 12 x 10 = 134
  // with ten entries and at 146 with eleven, the values given for tags 273 and 324; adding an
  // entry to a case moves them.
  const std::vector<uint8_t> data(24, 0x55);
  const struct Case {
    const char* name;
    std::vector<TiffEntry> entries;
  } cases[] = {
      // 6 x 65284 pixels of 32257 samples: one strip of 12.5 GB.
      {"samples", {{256, 3, 1, 6}, {257, 3, 1, 65284}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                   {273, 4, 1, 134}, {277, 3, 1, 32257}, {278, 3, 1, 64516}, {279, 4, 1, 24}, {284, 3, 1, 1}}},
      {"samples deflated", {{256, 3, 1, 6}, {257, 3, 1, 65284}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                            {273, 4, 1, 134}, {277, 3, 1, 32257}, {278, 3, 1, 64516}, {279, 4, 1, 24},
                            {284, 3, 1, 1}}},
      // A 6 x 4 page in tiles of 65536 x 65536: 4 GB a tile.
      {"tile", {{256, 3, 1, 6}, {257, 3, 1, 4}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                {277, 3, 1, 1}, {284, 3, 1, 1}, {322, 4, 1, 65536}, {323, 4, 1, 65536}, {324, 4, 1, 146},
                {325, 4, 1, 24}}},
      // 8192 x 8192 plain RGB (201 MB) from 24 bytes of data.
      {"plain", {{256, 3, 1, 8192}, {257, 3, 1, 8192}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 2},
                 {273, 4, 1, 134}, {277, 3, 1, 3}, {278, 3, 1, 8192}, {279, 4, 1, 24}, {284, 3, 1, 1}}},
      // 22821 x 10775 grey in LZW tiles of 16 x 16, one tile's place given
      // for 961,797 (7 bytes a pixel through the general reader).
      {"tiles without bytes", {{256, 3, 1, 22821}, {257, 3, 1, 10775}, {258, 3, 1, 8}, {259, 3, 1, 5},
                               {262, 3, 1, 1}, {277, 3, 1, 1}, {284, 3, 1, 1}, {322, 3, 1, 16}, {323, 3, 1, 16},
                               {324, 4, 1, 146}, {325, 4, 1, 24}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = ClassicTiff(c.entries, data);
    const vkfiltest::Peak p = vkfiltest::PeakOf([&] {
      Picture pic;
      ImageDetails d;
      return TiffDecode(file.data(), file.size(), 1, pic, d);
    });
    EXPECT_EQ(VK_ERR_FORMAT, p.status) << c.name;
    // As with the other headers, a negative figure must not slip through under the limit.
    EXPECT_GE(p.mappedMb, 0) << c.name;
    // The smallest page claimed here is 201 MB, well above this limit.
    EXPECT_LT(p.mappedMb, 64) << c.name;
  }
}

// Files libtiff writes in strips, tiles and separate planes, plain and coded,
// decode to the pixels written.
TEST(TiffCodec, StripsTilesAndCodingsDecodeAsWritten) {
  // Neither side is a multiple of 16 or 32, so tiles overhang the right and bottom edges, and 23
  // rows leave a short last strip for 4, 5 and 8 rows per strip.
  constexpr uint32_t w = 37, h = 23;
  // Neighbours and channels differ, and values wrap at 256: x = 1, y = 1 gives 20, 91 and 162 for
  // red, green and blue. A shifted row or a swapped plane therefore shows up.
  auto sample = [](uint32_t x, uint32_t y, int c) { return uint8_t(x * 7 + y * 13 + c * 71); };
  // A tile of 0 means strips, with rows as the strip height; where tile is set, rows is not used.
  const struct Case {
    const char* name;
    uint16_t compression, planar;
    uint32_t tile, rows;
  } cases[] = {
      {"plain strips", COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 5},
      {"one plain strip", COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, h},
      {"LZW strips", COMPRESSION_LZW, PLANARCONFIG_CONTIG, 0, 4},
      {"deflate strip", COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, 0, h},
      {"PackBits planes", COMPRESSION_PACKBITS, PLANARCONFIG_SEPARATE, 0, 8},
      {"deflate tiles", COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, 32, 0},
      {"LZW tiled planes", COMPRESSION_LZW, PLANARCONFIG_SEPARATE, 16, 0},
      {"plain tiles", COMPRESSION_NONE, PLANARCONFIG_CONTIG, 16, 0},
      {"plain tiled planes", COMPRESSION_NONE, PLANARCONFIG_SEPARATE, 32, 0},
  };
  for (const Case& c : cases) {
    vkfiltest::ScratchDir dir;
    const std::string path = dir / "t.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
    const bool separate = c.planar == PLANARCONFIG_SEPARATE;
    if (c.tile) {
      TIFFSetField(t, TIFFTAG_TILEWIDTH, c.tile);
      TIFFSetField(t, TIFFTAG_TILELENGTH, c.tile);
      // With separate planes a tile holds one sample per pixel, otherwise three: 32 x 32 x 3 =
      // 3072 bytes.
      std::vector<uint8_t> tile(size_t(c.tile) * c.tile * (separate ? 1 : 3));
      for (int plane = 0; plane < (separate ? 3 : 1); ++plane)
        for (uint32_t ty = 0; ty < h; ty += c.tile)
          for (uint32_t tx = 0; tx < w; tx += c.tile) {
            // Tiles at the edges are only partly filled below, so without this they would carry
            // samples of the tile before.
            std::fill(tile.begin(), tile.end(), 0);
            // Clips to the page: with 32-pixel tiles the second column starts at 32 and has 5 real
            // columns of 37.
            for (uint32_t y = ty; y < std::min(h, ty + c.tile); ++y)
              for (uint32_t x = tx; x < std::min(w, tx + c.tile); ++x)
                for (int k = 0; k < (separate ? 1 : 3); ++k)
                  tile[((y - ty) * c.tile + (x - tx)) * (separate ? 1 : 3) + k] =
                      sample(x, y, separate ? plane : k);
            // The tile number is derived from the pixel position and the plane. A full tile is
            // passed even at the edges, since TIFF stores each tile at its full size.
            TIFFWriteEncodedTile(t, TIFFComputeTile(t, tx, ty, 0, uint16_t(plane)), tile.data(), tmsize_t(tile.size()));
          }
    } else {
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, c.rows);
      // Room for three samples per pixel; a separate plane uses only the first w bytes.
      std::vector<uint8_t> row(w * 3);
      // The plane is the outer loop, so the rows of a strip reach libtiff in order. Compressed
      // strips cannot be written with rows out of sequence.
      for (int plane = 0; plane < (separate ? 3 : 1); ++plane)
        for (uint32_t y = 0; y < h; ++y) {
          for (uint32_t x = 0; x < w; ++x)
            for (int k = 0; k < (separate ? 1 : 3); ++k)
              row[x * (separate ? 1 : 3) + k] = sample(x, y, separate ? plane : k);
          TIFFWriteScanline(t, row.data(), y, uint16_t(plane));
        }
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
    const std::string bytes = vkfiltest::ReadFile(path);
    Picture pic;
    ImageDetails d;
    ASSERT_EQ(VK_SUCCESS, TiffDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, pic, d))
        << c.name;
    ASSERT_EQ(int32_t(w), pic.width) << c.name;
    ASSERT_EQ(int32_t(h), pic.height) << c.name;
    ASSERT_EQ(24, pic.bpp) << c.name;
    // Counting the differences gives one failure per file in place of one per sample. The picture
    // stores blue first, so byte k is checked against channel 2 - k.
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) wrong += pic.Row(int32_t(y))[x * 3 + k] != sample(x, y, 2 - k);
    EXPECT_EQ(0, wrong) << c.name;
  }
}

// Tiled files tiffcp lays out from strips PIL writes (grey, RGB, palette,
// 1-bit; plain, LZW, deflate; contiguous and separate planes) decode to the
// samples PIL reads from the same files.
TEST(TiffCodec, TiledFilesDecodeAsPilReadsThem) {
  // The variable overrides where the script is found; the fallback is relative to the working
  // directory of the test.
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const std::string script = std::string(scripts ? scripts : "scripts/fixtures") + "/make_tiff_tile_fixtures.py";
  // The folder is keyed by the script's hash, so an edited script does not meet fixtures made by
  // its earlier text.
  const std::string dir = vk_fixture_cache::KeyedFolder("tiff_tiles", vk_fixture_cache::HashFile(script));
  // The single quotes keep paths with spaces in one piece for the shell, and the script's output
  // goes to a log beside the fixtures.
  ASSERT_TRUE(vk_fixture_cache::MakeOnceByCommand(
      dir, "made", "/usr/bin/python3 '" + script + "' '" + dir + "' >'" + dir + "/.make.log' 2>&1"));
  std::ifstream model(dir + "/model.txt");
  int cases = 0;
  for (std::string line; std::getline(model, line);) {
    std::istringstream words(line);
    std::string name;
    int page = 0, w = 0, h = 0;
    // Skips lines without a name and three numbers. A missing or empty model runs no case at all,
    // which the count at the end turns into a failure.
    if (!(words >> name >> page >> w >> h)) continue;
    ++cases;
    const std::string file = vk_fixture_cache::FileBytes(dir + "/" + name + ".tif");
    const std::string ppm = vk_fixture_cache::FileBytes(dir + "/" + name + ".ppm");
    // The reference must begin with exactly this header, as the samples are located by its length.
    // For 37 x 23 it has 13 bytes, and 37 x 23 x 3 = 2551 more must follow.
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ASSERT_EQ(header.size() + size_t(w) * h * 3, ppm.size()) << name;
    Picture pic;
    ImageDetails d;
    ASSERT_EQ(VK_SUCCESS, TiffDecode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), page, pic, d))
        << name;
    ASSERT_EQ(w, pic.width) << name;
    ASSERT_EQ(h, pic.height) << name;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* want = reinterpret_cast<const uint8_t*>(ppm.data()) + header.size() + (size_t(y) * w + x) * 3;
        uint8_t got[3];
        // Up to 8 bits the pixel is an index into the palette. Deeper pictures hold blue, green,
        // red, which is turned round to match the red-first order of the PPM.
        if (pic.bpp <= 8) {
          const VK_RGBQUAD q = pic.palette[size_t(Index(pic, x, y))];
          got[0] = q.rgbRed, got[1] = q.rgbGreen, got[2] = q.rgbBlue;
        } else {
          const uint8_t* px = pic.Row(y) + size_t(x) * size_t(pic.bpp / 8);
          got[0] = px[2], got[1] = px[1], got[2] = px[0];
        }
        wrong += std::memcmp(got, want, 3) != 0;
      }
    EXPECT_EQ(0, wrong) << name;
  }
  // Guards against passing on a shortened list.
  EXPECT_EQ(15, cases);
}

TEST(TiffCodec, EveryPageReadsItsOwnDirectoryOnly) {
  // Bytes read per page stay the same however many pages come before it.
  uint64_t perPage[3] = {};
  // If reaching a page meant walking all the directories before it, the average cost would grow
  // about fourfold from 100 to 400 pages.
  const int counts[3] = {100, 200, 400};
  for (int i = 0; i < 3; ++i) {
    const auto file = TiffFile(counts[i], 8, 1, PHOTOMETRIC_MINISBLACK);
    // One index serves all pages of a file, so what an early page learns about the chain spares
    // later ones the walk. It belongs to one file's bytes and is made anew for each count.
    PageIndex index;
    Picture p;
    ImageDetails d;
    for (int page = 1; page <= counts[i]; ++page) {
      ASSERT_EQ(VK_SUCCESS, TiffDecode(file.data(), file.size(), page, p, d, &index)) << page;
      ASSERT_EQ(counts[i], d.pages);
      // The fill wraps as the writer's does: page 5 is 0x140, cut to 0x40.
      ASSERT_EQ(uint8_t(0x40 * page), p.palette[p.Row(2)[3]].rgbRed) << page;
    }
    EXPECT_EQ(size_t(counts[i]), index.tiffDirectories.size());
    // The average per page: all bytes read through the index divided by the number of pages.
    perPage[i] = index.bytesRead / uint64_t(counts[i]);
  }
  // Allows a tenth of growth: 500 bytes a page at 100 pages may become 550 at 400.
  EXPECT_LE(perPage[2], perPage[0] + perPage[0] / 10);
  EXPECT_LT(perPage[0], 1024u);

  // Big-endian and 64-bit offsets walk the same; a chain that comes back to
  // its start ends where it loops.
  for (const char* mode : {"wb", "w8", "wb8"}) {
    // In libtiff's modes b asks for big-endian order and 8 for the layout with 64-bit offsets; the
    // last mode combines them.
    const auto file = TiffFile(3, 8, 1, PHOTOMETRIC_MINISBLACK, mode);
    Picture p;
    ImageDetails d;
    // Asking for the last page at once, without an index, makes the reader follow both links in
    // that byte order and offset size.
    ASSERT_EQ(VK_SUCCESS, TiffDecode(file.data(), file.size(), 3, p, d)) << mode;
    EXPECT_EQ(3, d.pages) << mode;
    EXPECT_EQ(0xC0, p.palette[p.Row(0)[0]].rgbRed) << mode;
    EXPECT_EQ(VK_ERR_PAGE_RANGE, TiffDecode(file.data(), file.size(), 4, p, d)) << mode;
  }
  auto looped = TiffFile(3, 8, 1, PHOTOMETRIC_MINISBLACK);
  PageIndex index;
  Picture p;
  ImageDetails d;
  // This decode is made for its index, which tells where each directory lies so that the last one
  // can be patched.
  ASSERT_EQ(VK_SUCCESS, TiffDecode(looped.data(), looped.size(), 1, p, d, &index));
  ASSERT_EQ(3u, index.tiffDirectories.size());
  const uint64_t last = index.tiffDirectories[2];
  // A classic directory starts with its entry count as two bytes, low byte first here.
  const uint16_t entries = uint16_t(looped[last] | (looped[last + 1] << 8));
  const uint32_t first = uint32_t(index.tiffDirectories[0]);
  // The link to the next directory follows the count and the 12-byte entries. Pointing it at the
  // first directory closes the chain into a ring.
  std::memcpy(&looped[last + 2 + 12 * entries], &first, 4);
  // No index is passed, since the one above describes the chain before the change; the reader has
  // to walk the patched links itself.
  ASSERT_EQ(VK_SUCCESS, TiffDecode(looped.data(), looped.size(), 3, p, d));
  EXPECT_EQ(3, d.pages);
  // Page 4 must be out of range. A reader that followed the ring would return page 1 again or
  // never stop.
  EXPECT_EQ(VK_ERR_PAGE_RANGE, TiffDecode(looped.data(), looped.size(), 4, p, d));
}

TEST(Picture, DepthConversionsKeepColoursWhereTheyFit) {
  Picture p;
  ASSERT_EQ(VK_SUCCESS, p.Allocate(3, 1, 24));
  // Black, white and a colour with blue 10, green 200 and red 30, which is neither grey nor close
  // to the other two.
  const uint8_t px[9] = {0, 0, 0, 255, 255, 255, 10, 200, 30};
  std::memcpy(p.Row(0), px, 9);
  Picture one, grey, back;
  ASSERT_EQ(VK_SUCCESS, ConvertDepth(p, 1, one));
  EXPECT_EQ(0, Index(one, 0, 0));
  EXPECT_EQ(1, Index(one, 1, 0));
  ASSERT_EQ(VK_SUCCESS, ConvertDepth(p, 8, grey));
  EXPECT_TRUE(grey.IsGreyPalette());
  // The usual luma weights with 500 added for rounding: 8970 + 117400 + 1140 + 500 = 128010, so
  // the grey is 128.
  EXPECT_EQ((30 * 299 + 200 * 587 + 10 * 114 + 500) / 1000, grey.Row(0)[2]);
  ASSERT_EQ(VK_SUCCESS, ConvertDepth(p, 48, back));
  // At 48 bits a pixel takes six bytes, so pixel 2 starts at 12; blue fills two bytes, then green
  // follows, low byte first.
  EXPECT_EQ(200, back.Row(0)[12 + 3]);  // green high byte of pixel 2
  EXPECT_EQ(VK_ERR_UNSUPPORTED_DEPTH, ConvertDepth(p, 12, back));
  Picture huge;
  // At one bit a pixel this would be 2^37 bytes, about 137 GB; it must be refused by status and
  // not by a failed allocation.
  EXPECT_EQ(VK_ERR_BAD_POSITION, huge.Allocate(1 << 20, 1 << 20, 1));
}

}  // namespace

namespace {

// A 65490 x 1776 RGB page in 141 bytes: the header is whole, the single
// strip holds one byte.
std::vector<uint8_t> WideTiffWithoutPixels() {
  // Ten entries end at byte 134. Three 16-bit sample sizes do not fit in an entry's four bytes, so
  // they are stored there, and the strip's single byte follows at 140, making 141 bytes in all.
  const uint32_t samples = 8 + 2 + 10 * 12 + 4, strip = samples + 6;
  return ClassicTiff({{256, 4, 1, 65490}, {257, 4, 1, 1776}, {258, 3, 3, samples}, {259, 3, 1, 1},
                      {262, 3, 1, 2}, {273, 4, 1, strip}, {277, 3, 1, 3}, {278, 4, 1, 1776},
                      {279, 4, 1, 1}, {284, 3, 1, 1}},
                     {8, 0, 8, 0, 8, 0, 0});
}

}  // namespace

TEST(HeaderOnly, DescribesAsTheFullDecodeDoesWithoutPixels) {
  Picture rgb;
  ASSERT_EQ(VK_SUCCESS, rgb.Allocate(40, 30, 24));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) rgb.Row(y)[x] = uint8_t(x * 7 + y * 3);
  rgb.xdpi = rgb.ydpi = 150;
  Picture indexed;
  indexed.palette.assign(16, VK_RGBQUAD{});
  for (int i = 0; i < 16; ++i) indexed.palette[i] = VK_RGBQUAD{uint8_t(i * 16), uint8_t(255 - i * 16), 9, 0};
  ASSERT_EQ(VK_SUCCESS, indexed.Allocate(40, 30, 4));
  // Two pixels share a byte, and 17 is 0x11, so a sum of 3 gives 0x33, index 3 twice. Sums above
  // 15 wrap and make the two halves differ.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 20; ++x) indexed.Row(y)[x] = uint8_t((x + y) * 17);
  indexed.transparentIndex = 5;
  const struct {
    const char* name;
    const Picture* pic;
    int32_t format;
  } cases[] = {{"png", &rgb, VK_FMT_PNG},  {"jpeg", &rgb, VK_FMT_JPEG},     {"tiff", &rgb, VK_FMT_TIFF},
               {"bmp", &rgb, VK_FMT_BMP},  {"gif", &indexed, VK_FMT_GIF},  {"png indexed", &indexed, VK_FMT_PNG},
               {"bmp indexed", &indexed, VK_FMT_BMP}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(VK_SUCCESS, EncodeImage(*c.pic, c.format, 75, bytes)) << c.name;
    Picture full, header;
    // The flag sits on the picture passed in and has to be set before the decode. The same call
    // then fills in the description and leaves the pixels empty.
    header.headerOnly = true;
    ImageDetails fd, hd;
    ASSERT_EQ(VK_SUCCESS, DecodeImage(bytes.data(), bytes.size(), 1, full, fd)) << c.name;
    ASSERT_EQ(VK_SUCCESS, DecodeImage(bytes.data(), bytes.size(), 1, header, hd)) << c.name;
    EXPECT_TRUE(header.pixels.empty()) << c.name;
    EXPECT_EQ(full.width, header.width) << c.name;
    EXPECT_EQ(full.height, header.height) << c.name;
    EXPECT_EQ(full.bpp, header.bpp) << c.name;
    EXPECT_EQ(full.xdpi, header.xdpi) << c.name;
    EXPECT_EQ(full.ydpi, header.ydpi) << c.name;
    EXPECT_EQ(full.transparentIndex, header.transparentIndex) << c.name;
    EXPECT_EQ(full.hasAlpha, header.hasAlpha) << c.name;
    EXPECT_EQ(fd.format, hd.format) << c.name;
    EXPECT_EQ(fd.pages, hd.pages) << c.name;
    // Compares the text, as the two results need not point to the same string.
    EXPECT_STREQ(fd.compression, hd.compression) << c.name;
  }
  // Pages of a multi-page file, and the general TIFF reader's layouts.
  for (const auto& file : {TiffFile(3, 8, 1, PHOTOMETRIC_MINISBLACK), TiffFile(1, 8, 4, PHOTOMETRIC_SEPARATED)}) {
    Picture full, header;
    header.headerOnly = true;
    ImageDetails fd, hd;
    ASSERT_EQ(VK_SUCCESS, DecodeImage(file.data(), file.size(), 1, full, fd));
    ASSERT_EQ(VK_SUCCESS, DecodeImage(file.data(), file.size(), 1, header, hd));
    EXPECT_EQ(full.bpp, header.bpp);
    EXPECT_EQ(fd.pages, hd.pages);
    EXPECT_TRUE(header.pixels.empty());
  }
  // Two GIF frames of one pixel: the second with a control block naming a
  // transparent index and a local table of four colours.
  const std::vector<uint8_t> frames = {
      'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
      0x21, 0xF9, 4, 1, 0, 0, 1, 0,
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 2, 2, 0x44, 0x01, 0, 0x3B};
  for (int32_t page : {1, 2}) {
    Picture full, header;
    header.headerOnly = true;
    ImageDetails fd, hd;
    ASSERT_EQ(VK_SUCCESS, DecodeImage(frames.data(), frames.size(), page, full, fd)) << page;
    ASSERT_EQ(VK_SUCCESS, DecodeImage(frames.data(), frames.size(), page, header, hd)) << page;
    EXPECT_EQ(2, hd.pages);
    EXPECT_EQ(full.bpp, header.bpp) << page;
    // Page 1 uses the two-colour global table and comes back at 1 bit. Page 2 has a local table,
    // 0x81 meaning four entries, and comes back at 4 bits.
    EXPECT_EQ(page == 1 ? 1 : 4, header.bpp);
    EXPECT_EQ(full.transparentIndex, header.transparentIndex) << page;
    // -1 stands for no transparent index. Page 2 takes index 1 from the control block before its
    // frame, which must not reach back to page 1.
    EXPECT_EQ(page == 1 ? -1 : 1, header.transparentIndex);
    EXPECT_TRUE(header.pixels.empty());
  }
  Picture header;
  header.headerOnly = true;
  ImageDetails d;
  // The page number is checked even when no pixels are asked for.
  EXPECT_EQ(VK_ERR_PAGE_RANGE, DecodeImage(frames.data(), frames.size(), 3, header, d));
}

TEST(HeaderOnly, AWidePageIsDescribedWithoutDecodingIt) {
  vkfiltest::ScratchDir dir;
  const std::vector<uint8_t> bytes = WideTiffWithoutPixels();
  ASSERT_EQ(141u, bytes.size());
  const std::string path = dir / "wide.tif";
  vkfiltest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  FilterFileInfo info;
  V_InitFileInfo(&info);
  const vkfiltest::Peak p = vkfiltest::PeakOf([&] { return V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr); });
  EXPECT_EQ(VK_SUCCESS, p.status);
  EXPECT_GE(p.growthMb, 0);
  // 65490 x 1776 x 3 is 348,930,720 bytes, against a limit of 16 MB.
  EXPECT_LT(p.growthMb, 16) << "describing a page allocates none of its 349 MB of pixels";
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr));
  EXPECT_EQ(65490, info.Width);
  EXPECT_EQ(1776, info.Height);
  EXPECT_EQ(24, info.BitsPerPixel);
  EXPECT_EQ(1, info.TotalPages);
}

namespace {

// The bitmap a picture becomes holds its pixels, in the asked order, depth
// and row direction; where nothing changes it holds the decoder's block.
TEST(PictureToBitmap, GivesThePixelsAsStoredAndTakesTheBlockWhereItCan) {
  // A bpp of 0 keeps the picture's own depth. sameBlock says whether the bitmap must take over the
  // picture's memory: swapping red and blue or reversing the rows happens within the block, while
  // a change of depth needs a new one.
  struct Case {
    int32_t depth, bpp, order, view;
    bool sameBlock;
  };
  const Case cases[] = {
      {24, 0, VK_ORDER_BGR, VK_VIEW_TOPLEFT, true},     {24, 24, VK_ORDER_RGB, VK_VIEW_TOPLEFT, true},
      {24, 0, VK_ORDER_BGR, VK_VIEW_BOTTOMLEFT, true},  {32, 0, VK_ORDER_RGB, VK_VIEW_BOTTOMLEFT, true},
      {8, 0, VK_ORDER_RGB, VK_VIEW_TOPLEFT, true},      {1, 0, VK_ORDER_BGR, VK_VIEW_BOTTOMLEFT, true},
      {48, 0, VK_ORDER_RGB, VK_VIEW_TOPLEFT, true},     {24, 8, VK_ORDER_BGR, VK_VIEW_TOPLEFT, false},
      {8, 24, VK_ORDER_RGB, VK_VIEW_BOTTOMLEFT, false},
  };
  // Seven 24-bit pixels are 21 bytes, not a multiple of four, and five rows leave a middle one
  // that a reversal does not move.
  const int32_t w = 7, h = 5;
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.depth) + "->" + std::to_string(c.bpp) + " order " +
                             std::to_string(c.order) + " view " + std::to_string(c.view);
    Picture pic;
    ASSERT_EQ(VK_SUCCESS, pic.Allocate(w, h, c.depth)) << name;
    // Fills the bytes that hold pixels, rounded up: one byte for seven 1-bit pixels, 21 at 24
    // bits. Rows differ by 31, so a misplaced row is noticed.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < (w * c.depth + 7) / 8; ++x) pic.Row(y)[x] = static_cast<uint8_t>(y * 31 + x * 7 + 3);
    if (c.depth <= 8) pic.SetGreyPalette();
    pic.xdpi = 300, pic.ydpi = 200;
    // What the rows must hold: the picture at the asked depth, red and blue
    // swapped for RGB, stored bottom-up for that view.
    Picture expected;
    if (c.bpp != 0 && c.bpp != c.depth) ASSERT_EQ(VK_SUCCESS, ConvertDepth(pic, c.bpp, expected)) << name;
    else expected = pic;
    // The swap follows any change of depth, because the conversion takes its input in blue-first
    // order.
    if (c.order == VK_ORDER_RGB) SwapRedBlue(expected);
    // Must be noted before the move, after which the picture no longer holds the block.
    const uint8_t* block = pic.pixels.data();
    BITMAPHANDLE bitmap;
    ASSERT_EQ(VK_SUCCESS, PictureToBitmap(std::move(pic), &bitmap, c.bpp, c.order, c.view)) << name;
    EXPECT_EQ(bitmap.Data == block, c.sameBlock) << name;
    EXPECT_EQ(bitmap.BitsPerPixel, expected.bpp) << name;
    EXPECT_EQ(bitmap.ViewPerspective, c.view) << name;
    EXPECT_EQ(bitmap.XResolution, 300) << name;
    EXPECT_EQ(bitmap.YResolution, 200) << name;
    ASSERT_EQ(bitmap.BytesPerLine, expected.stride) << name;
    for (int32_t y = 0; y < h; ++y) {
      // For a bottom-up view the top row is stored last: row 0 lies at position 4 of 5.
      const int32_t stored = c.view == VK_VIEW_BOTTOMLEFT ? h - 1 - y : y;
      EXPECT_EQ(0, std::memcmp(bitmap.Data + static_cast<size_t>(stored) * bitmap.BytesPerLine, expected.Row(y),
                               static_cast<size_t>(expected.stride)))
          << name << " row " << y;
    }
    // The bitmap owns the block now, including one taken over from the picture, so it is released
    // here and not by the picture.
    V_FreeBitmap(&bitmap);
  }
}

}  // namespace

namespace png_roads {

// PNG stores its numbers highest byte first, the reverse of the BMP and TIFF builders above.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// Appends length, name, body and checksum. The length counts the body only, while the checksum
// covers name and body, so 12 bytes come on top of each body.
void Chunk(std::vector<uint8_t>& out, const char* name, const std::vector<uint8_t>& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  // An index and not a pointer, since the inserts that follow may move the buffer.
  const size_t at = out.size();
  out.insert(out.end(), name, name + 4);
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(out.size() - at))));
}

// Describes a PNG to be written. The defaults give a plain 8-bit grey page once size and rows are
// set, and each flag adds one departure from it. Nothing compares the rows with the declared size,
// so a test can make them disagree.
struct GreyPng {
  uint32_t width = 0, height = 0;
  uint8_t depth = 8, type = 0, interlace = 0;
  std::vector<uint8_t> filtered;     // each row: filter byte, then the row's bytes
  size_t pieceSize = 0;              // IDAT chunk size, 0 for one chunk
  bool physBefore = false, physAfter = false, physTwice = false, textBetween = false, transparency = false;
  bool unknownCritical = false, unknownAncillary = false, noEnd = false;
  int windowBits = 15;
  int extraStreamBytes = 0;          // raw bytes past the rows inside the stream
  std::vector<uint8_t> stream;       // a zlib stream of our own in place of deflate's
  // Builds the file from copies, so it can be called again and a test may change fields before
  // each call.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, ihdr;
    Put32(ihdr, width), Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, type, 0, 0, interlace});
    Chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> phys;
    // 7874 and 11811 pixels per metre are 200 and 300 per inch. The two differ, so an exchange of
    // the axes would show.
    Put32(phys, 7874), Put32(phys, 11811), phys.push_back(1);
    if (physBefore) Chunk(out, "pHYs", phys);
    if (physTwice) Chunk(out, "pHYs", phys);
    if (transparency) Chunk(out, "tRNS", {0, 0});
    // A capital first letter makes a chunk critical: a reader that does not know it must refuse
    // the file. The small letter of the next one lets a reader skip it.
    if (unknownCritical) Chunk(out, "XXXX", {1});
    if (unknownAncillary) Chunk(out, "vpAg", {1, 2, 3});
    std::vector<uint8_t> raw = filtered;
    raw.insert(raw.end(), static_cast<size_t>(extraStreamBytes), uint8_t(7));
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case, so the single Z_FINISH call below can complete the
    // stream; the buffer is then cut to what was written.
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = raw.data(), z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data(), z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // Replaces the stream after compression, so filtered may stay empty when a test brings its
    // own.
    if (!stream.empty()) packed = stream;
    // A piece size of 0 puts the whole stream into one chunk.
    const size_t step = pieceSize ? pieceSize : packed.size();
    for (size_t at = 0; at < packed.size(); at += step) {
      Chunk(out, "IDAT", std::vector<uint8_t>(packed.begin() + at, packed.begin() + std::min(packed.size(), at + step)));
      // PNG wants the image chunks in one unbroken run. The text breaks it only when a further
      // piece follows, so pieceSize must be smaller than the stream.
      if (textBetween && at == 0) Chunk(out, "tEXt", {'a', 0, 'b'});
    }
    if (physAfter) Chunk(out, "pHYs", phys);
    Chunk(out, "tEXt", {'k', 0, 'v'});
    if (!noEnd) Chunk(out, "IEND", {});
    return out;
  }
};

#if VK_HAVE_LIBDEFLATE
// Tests that require the whole-stream reading to take a file skip themselves when this is false.
constexpr bool kWholeRead = true;
#else
constexpr bool kWholeRead = false;
#endif

// Deflate's bits, first bit lowest; Huffman codes go highest bit first.
struct BitWriter {
  std::vector<uint8_t> bytes;
  // 8 means the last byte is full. The first bit therefore opens a new byte, also when bytes has
  // been given a header beforehand.
  int used = 8;
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used == 8) bytes.push_back(0), used = 0;
      bytes.back() |= uint8_t(((value >> i) & 1) << used++);
    }
  }
  // Sends the code's bits one at a time from the highest, as Bits alone would put the lowest
  // first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }
  // A fixed-code literal/length symbol.
  void Symbol(int s) {
    // The ranges follow Deflate's fixed table: literal 0 is 0x30 in 8 bits, end of block 256 is
    // seven zero bits, and length symbol 285 is 0xC0 + 5 = 0xC5 in 8 bits.
    if (s < 144) Code(0x30 + s, 8);
    else if (s < 256) Code(0x190 + (s - 144), 9);
    else if (s < 280) Code(s - 256, 7);
    else Code(0xC0 + (s - 280), 8);
  }
};


// Walks the chunks and writes a matching checksum into each, so that altered bytes get past the
// checksum test and reach the code behind it.
void MendChecksums(std::vector<uint8_t>& b) {
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    // The loop condition keeps this subtraction from going below zero. A length reaching past the
    // end stops the walk, and the chunks from there on keep their old checksums.
    if (length > b.size() - at - 12) return;
    // Starts at the name and adds its four bytes, leaving out the length just as Chunk does.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + at + 4, length + 4));
    for (int i = 0; i < 4; ++i) b[at + 8 + length + i] = uint8_t(crc >> (8 * (3 - i)));
    at += 12 + length;
  }
}

// Rows of random filtered bytes (any bytes are a valid filtered row), the
// filters cycling through all five, so every predictor meets noise.
GreyPng Noise(uint32_t width, uint32_t height, uint8_t depth, uint32_t seed) {
  GreyPng png;
  png.width = width, png.height = height, png.depth = depth;
  // Rounds up to whole bytes: 45 pixels at 4 bits take 23.
  const size_t rowBytes = (size_t(width) * depth + 7) / 8;
  // The state depends on the seed alone, so a failing case repeats exactly.
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < height; ++y) {
    // The seed shifts the cycle, so even a one-row picture need not begin with filter 0.
    png.filtered.push_back(uint8_t((y + seed) % 5));
    for (size_t i = 0; i < rowBytes; ++i) {
      state = state * 1664525u + 1013904223u;
      // Mostly small steps, as on a page, with some wild bytes.
      png.filtered.push_back(uint8_t(i % 7 == 3 ? state >> 24 : (state >> 29)));
    }
  }
  return png;
}

// The size checks use ASSERT because the loops and the comparison after them read both sides. In a
// helper this leaves only the helper, so the calling test runs on after a mismatch.
void ExpectSamePicture(const Picture& a, const Picture& b, const std::string& what) {
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.bpp, b.bpp) << what;
  EXPECT_EQ(a.stride, b.stride) << what;
  EXPECT_EQ(a.xdpi, b.xdpi) << what;
  EXPECT_EQ(a.ydpi, b.ydpi) << what;
  EXPECT_EQ(a.transparentIndex, b.transparentIndex) << what;
  EXPECT_EQ(a.hasAlpha, b.hasAlpha) << what;
  ASSERT_EQ(a.palette.size(), b.palette.size()) << what;
  for (size_t i = 0; i < a.palette.size(); ++i)
    EXPECT_TRUE(std::memcmp(&a.palette[i], &b.palette[i], sizeof a.palette[i]) == 0) << what << " colour " << i;
  ASSERT_EQ(a.pixels.size(), b.pixels.size()) << what;
  // Whole rows: pixels, bits past the last pixel and padding.
  EXPECT_TRUE(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()) == 0) << what;
}

}  // namespace png_roads

TEST(PngRoads, PlainGreyPagesReadWholeEqualLibpngsReading) {
  if (!png_roads::kWholeRead) GTEST_SKIP() << "built without the whole-stream inflate";
  using namespace png_roads;
  struct Case {
    uint32_t width, height;
    uint8_t depth;
    size_t pieceSize;
    bool phys;
  };
  // Takes in each depth, single-pixel and odd widths whose last byte is part filled, and image
  // data cut into pieces as small as 3 bytes.
  const Case cases[] = {{1, 1, 8, 0, false},    {1, 9, 1, 0, true},     {7, 5, 1, 3, false},  {9, 6, 2, 0, false},
                        {13, 11, 4, 5, true},   {33, 17, 1, 64, false}, {33, 17, 2, 0, true}, {61, 40, 4, 0, false},
                        {1003, 31, 1, 1000, true}, {1003, 29, 8, 8192, false}, {1700, 60, 8, 0, true},
                        {64, 45, 1, 0, false},  {30, 21, 8, 0, true}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    GreyPng png = Noise(c.width, c.height, c.depth, seed++);
    png.pieceSize = c.pieceSize;
    png.physBefore = c.phys;
    // The seed was raised just above, so every second case carries the extra chunk, starting with
    // the first.
    png.unknownAncillary = seed % 2 == 0;
    const std::vector<uint8_t> bytes = png.Bytes();
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.depth);
    Picture whole, reference;
    ImageDetails d1, d2;
    // The direct call shows that the whole reading itself takes the file. Through PngDecode alone,
    // a silent change to libpng would look the same.
    ASSERT_TRUE(PngDecodePlainGrey(bytes.data(), bytes.size(), whole)) << what;
    ASSERT_EQ(VK_SUCCESS, PngDecodeWithLibpng(bytes.data(), bytes.size(), reference, d2)) << what;
    ExpectSamePicture(whole, reference, what);
    Picture through;
    ASSERT_EQ(VK_SUCCESS, PngDecode(bytes.data(), bytes.size(), through, d1)) << what;
    ExpectSamePicture(through, reference, what);
    EXPECT_EQ(d1.format, d2.format);
    EXPECT_STREQ(d1.compression, d2.compression);
  }
}

// Every file the whole read does not take exactly as libpng would is left
// to libpng: the same status and the same pixels as libpng's own reading.
TEST(PngRoads, FilesInAnyDoubtAreLeftToLibpng) {
  using namespace png_roads;
  // A case changes either the description before the file is built or the finished bytes; the
  // other pointer is null. Changes of the first kind get correct checksums.
  struct Case {
    const char* name;
    void (*file)(GreyPng&);
    void (*bytes)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"filter byte 5", [](GreyPng& p) { p.filtered[20 * 34] = 5; }, nullptr},
      {"rows missing", [](GreyPng& p) { p.filtered.resize(p.filtered.size() - 34); }, nullptr},
      {"bytes past the rows", [](GreyPng& p) { p.extraStreamBytes = 9; }, nullptr},
      {"small window", [](GreyPng& p) { p.windowBits = 9; }, nullptr},
      {"interlaced", [](GreyPng& p) { p.interlace = 1; }, nullptr},
      {"16-bit grey", [](GreyPng& p) { p.depth = 16; }, nullptr},
      {"palette type", [](GreyPng& p) { p.type = 3; }, nullptr},
      {"transparency", [](GreyPng& p) { p.transparency = true; }, nullptr},
      {"resolution after the image", [](GreyPng& p) { p.physAfter = true; }, nullptr},
      {"resolution twice", [](GreyPng& p) { p.physBefore = p.physTwice = true; }, nullptr},
      {"image split by text", [](GreyPng& p) { p.textBetween = true; }, nullptr},
      {"unknown critical chunk", [](GreyPng& p) { p.unknownCritical = true; }, nullptr},
      {"no end chunk", [](GreyPng& p) { p.noEnd = true; }, nullptr},
      {"wider than the limit", [](GreyPng& p) { p.width = (1u << 20) + 1; }, nullptr},
      {"image data checksum", nullptr, [](std::vector<uint8_t>& b) { b[b.size() - 40] ^= 1; }},
      {"truncated", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() * 2 / 3); }},
  };
  for (const Case& c : cases) {
    // A row is one filter byte and 33 pixels, hence the 34 in the cases: offset 20 x 34 is the
    // filter byte of row 20.
    GreyPng png = Noise(33, 40, 8, 3);
    // Several image chunks are needed for the text case to fall between two of them.
    png.pieceSize = 100;
    if (c.file) c.file(png);
    std::vector<uint8_t> bytes = png.Bytes();
    // Forty bytes from the end lies beyond the 12 of IEND, the 15 of the text and the 4 of the
    // checksum, so that flip lands in the last image chunk.
    if (c.bytes) c.bytes(bytes);
    Picture whole;
    EXPECT_FALSE(PngDecodePlainGrey(bytes.data(), bytes.size(), whole)) << c.name;
    // A refusal must leave the picture as it was, empty and without a size.
    EXPECT_TRUE(whole.pixels.size() == 0 && whole.width == 0) << c.name;
    Picture through, reference;
    ImageDetails d1, d2;
    const int st = PngDecode(bytes.data(), bytes.size(), through, d1);
    EXPECT_EQ(PngDecodeWithLibpng(bytes.data(), bytes.size(), reference, d2), st) << c.name;
    // Some of these files are valid and some are not. A failure has no pixels to compare, so the
    // equal status is the whole check there.
    if (st == VK_SUCCESS) ExpectSamePicture(through, reference, c.name);
  }
}

// Damage anywhere in a page: whenever the whole read takes the file, libpng
// reads it too and to the same pixels.
TEST(PngRoads, DamagedFilesTakenWholeOnlyWhereLibpngReadsThemAlike) {
  if (!png_roads::kWholeRead) GTEST_SKIP() << "built without the whole-stream inflate";
  using namespace png_roads;
  GreyPng png = Noise(45, 30, 4, 9);
  png.pieceSize = 200;
  png.physBefore = true;
  const std::vector<uint8_t> good = png.Bytes();
  uint32_t state = 12345;
  int taken = 0;
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> bytes = good;
    // One to three flips a round.
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      state = state * 1664525u + 1013904223u;
      // Skips the 8-byte signature. The top three bits of the state choose the bit, and lower ones
      // choose the byte.
      bytes[8 + (state >> 8) % (bytes.size() - 8)] ^= uint8_t(1u << (state >> 29));
    }
    // Half the rounds mend the checksums, so the damage reaches the header,
    // the stream and the filters.
    if (round % 2) MendChecksums(bytes);
    Picture whole, reference;
    ImageDetails d;
    // A refusal is right for any damaged file, so those rounds end here.
    if (!PngDecodePlainGrey(bytes.data(), bytes.size(), whole)) continue;
    ++taken;
    ASSERT_EQ(VK_SUCCESS, PngDecodeWithLibpng(bytes.data(), bytes.size(), reference, d)) << round;
    ExpectSamePicture(whole, reference, "round " + std::to_string(round));
  }
  // Without a single file taken, the comparisons above would never have run.
  EXPECT_GT(taken, 0);
}

// A stream whose one fixed-code block uses the reserved length symbol 286,
// its checksum right. zlib (so libpng) refuses it; the whole-stream inflate
// reads the symbol as length 258 and the page loads. A known difference,
// kept for the inflate's speed: this shows it stays as it is, whichever
// library changes.
TEST(PngRoads, AReservedLengthCodeWithARightChecksumIsReadAsLength258) {
  using namespace png_roads;
  if (!kWholeRead) GTEST_SKIP() << "built without the whole-stream inflate";
  // 285 is the valid symbol for length 258 and serves as the control: the streams differ in one
  // symbol, so a different result comes from that symbol.
  for (const int symbol : {285, 286}) {
    BitWriter w;
    // The two-byte zlib header. The bit counter still says full, so the first Deflate bit begins a
    // third byte.
    w.bytes = {0x78, 0x01};
    w.Bits(1, 1), w.Bits(1, 2);  // the last block, fixed codes
    // One literal zero and 101 matches of 258 bytes at distance 1 give 1 + 26,058 = 26,059 zero
    // bytes.
    w.Symbol(0);
    for (int i = 0; i < 101; ++i) {
      w.Symbol(i == 100 ? symbol : 285);  // length 258
      w.Code(0, 5);                       // distance 1
    }
    // Symbol 256 ends the block; the bits left over in the last byte stay zero, and the checksum
    // starts on the next whole byte.
    w.Symbol(256);
    // Taken over the zeros the stream gives when the tested symbol means 258, and stored highest
    // byte first as zlib does.
    const uint32_t adler = static_cast<uint32_t>(adler32(1, std::vector<uint8_t>(26059).data(), 26059));
    for (int i = 3; i >= 0; --i) w.bytes.push_back(uint8_t(adler >> (8 * i)));
    GreyPng png;
    png.width = 102, png.height = 253;  // 253 rows of a filter byte and 102 pixels: 26,059 bytes
    png.stream = w.bytes;
    const std::vector<uint8_t> bytes = png.Bytes();
    const std::string what = "length symbol " + std::to_string(symbol);
    Picture whole, reference, through;
    ImageDetails details;
    ASSERT_TRUE(PngDecodePlainGrey(bytes.data(), bytes.size(), whole)) << what;
    ASSERT_EQ(whole.width, 102) << what;
    ASSERT_EQ(whole.height, 253) << what;
    for (int32_t y = 0; y < whole.height; ++y)
      ASSERT_TRUE(std::all_of(whole.Row(y), whole.Row(y) + 102, [](uint8_t v) { return v == 0; })) << what << " row " << y;
    // PngDecode follows the whole reading here, so for symbol 286 it succeeds where libpng alone
    // fails below.
    EXPECT_EQ(VK_SUCCESS, PngDecode(bytes.data(), bytes.size(), through, details)) << what;
    if (symbol == 285)
      EXPECT_EQ(VK_SUCCESS, PngDecodeWithLibpng(bytes.data(), bytes.size(), reference, details)) << what;
    else
      EXPECT_EQ(VK_ERR_FORMAT, PngDecodeWithLibpng(bytes.data(), bytes.size(), reference, details)) << what;
  }
}

// A page read for a save borrows the bitmap's rows where they are laid out
// as a picture's (top-down, B,G,R, conventional memory): the same pixels,
// no copy; other layouts are still copied. A borrowed picture that must own
// its pixels (a hand-over, a resize) copies them.
TEST(BitmapToPictureBorrow, TopDownPagesAreReadInPlace) {
  using vkfil::Picture;
  const struct {
    int32_t bpp, view;
    bool inPlace;
  } cases[] = {{24, VK_VIEW_TOPLEFT, true}, {8, VK_VIEW_TOPLEFT, true}, {24, VK_VIEW_BOTTOMLEFT, false}};
  for (const auto& c : cases) {
    // Folds depth and view into one number, so that a failure names its case.
    SCOPED_TRACE(c.bpp * 10 + c.view);
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    // A row of 37 pixels at 24 bits is 111 bytes, not a multiple of four, so whole-row comparisons
    // cover padding too.
    ASSERT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 37, 5, c.bpp, VK_ORDER_BGR, nullptr,
                             c.view, nullptr, 0),
              VK_SUCCESS);
    // Fills each row to its full stride, padding included, so the comparisons below work on known
    // bytes.
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < bitmap.BytesPerLine; ++x) bitmap.Data[y * bitmap.BytesPerLine + x] = uint8_t(y * 40 + x);
    Picture copied, borrowed;
    ASSERT_EQ(vkfil::BitmapToPicture(&bitmap, copied), VK_SUCCESS);
    ASSERT_EQ(vkfil::BitmapToPicture(&bitmap, borrowed, true), VK_SUCCESS);
    // Equal addresses show that the rows are borrowed. The bottom-up bitmap has to be copied, as a
    // picture keeps its top row first.
    EXPECT_EQ(borrowed.pixels.data() == bitmap.Data, c.inPlace);
    EXPECT_NE(copied.pixels.data(), bitmap.Data);
    ASSERT_EQ(borrowed.pixels.size(), copied.pixels.size());
    EXPECT_EQ(0, std::memcmp(borrowed.pixels.data(), copied.pixels.data(), copied.pixels.size()));
    EXPECT_EQ(borrowed.palette.size(), copied.palette.size());
    std::vector<uint8_t> a, b;
    // Encoding reads through the borrowed rows, so both files must match byte for byte.
    ASSERT_EQ(vkfil::BmpEncode(copied, a), VK_SUCCESS);
    ASSERT_EQ(vkfil::BmpEncode(borrowed, b), VK_SUCCESS);
    EXPECT_EQ(a, b);
    const size_t size = borrowed.pixels.size();
    // The caller has to free what Release returns. The bitmap still owns the borrowed rows, so a
    // borrowing picture must hand over a copy; otherwise the same memory would be freed twice.
    uint8_t* handed = borrowed.pixels.Release();
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed != bitmap.Data, true);
    EXPECT_EQ(0, std::memcmp(handed, copied.pixels.data(), size));
    V_LocalFree(handed, __LINE__, __FILE__);
    // Release took the pixels away, so the picture borrows again for the second case.
    ASSERT_EQ(vkfil::BitmapToPicture(&bitmap, borrowed, true), VK_SUCCESS);
    // Growing past the bitmap's own block must move the pixels into memory of the picture's own,
    // with the old bytes kept.
    borrowed.pixels.resize(size + 8);
    EXPECT_NE(borrowed.pixels.data(), bitmap.Data);
    EXPECT_EQ(0, std::memcmp(borrowed.pixels.data(), copied.pixels.data(), size));
    V_FreeBitmap(&bitmap);  // the borrowing pictures freed nothing of it
  }
}
