// The PNG writer: every depth it writes reads back exactly through libpng
// (the independent reader), with the resolution and transparency it was
// given; a sink that refuses bytes fails the write, and a save that cannot
// be written leaves no file.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "BitmapBridge.h"
#include "ImageCodecs.h"
#include "PngWriter.h"
#include "TestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

using namespace vkfil;

namespace {

// A page-like picture: white with dark strokes and a colour ramp, at depth bpp.
Picture Sample(int bpp, int w, int h) {
  Picture p;
  if (bpp <= 8)
    for (int i = 0; i < (1 << bpp); ++i) {
      // Spreads the index over 0 to 255, so at 4 bits entry 1 becomes 17 and entry 15 becomes 255.
      // Even entries get an inverted second channel, which keeps the palette from being grey;
      // entry 0 is {0, 255, 0}. The depth test relies on that when it expects a palette file for
      // these pictures.
      const uint8_t v = static_cast<uint8_t>(255 * i / ((1 << bpp) - 1));
      p.palette.push_back(VK_RGBQUAD{v, static_cast<uint8_t>(i % 2 ? v : 255 - v), static_cast<uint8_t>(v / 2), 0});
    }
  EXPECT_EQ(VK_SUCCESS, p.Allocate(w, h, bpp));
  // Packed rows round up to whole bytes: 701 pixels at 1 bit take 88 bytes, at 4 bits 351.
  const size_t rowBytes = (static_cast<size_t>(w) * bpp + 7) / 8;
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < rowBytes; ++i) {
      // Strokes fill rows 0 to 2 of every fifteen and bytes 4 to 11 of every twelve. The pattern
      // is laid by byte, not by pixel, so one rule serves every depth.
      const bool stroke = (y / 3) % 5 == 0 && (i / 4) % 3 != 0;
      p.Row(y)[i] = stroke ? static_cast<uint8_t>(i * 7 + y * 13) : 0xFF;
    }
  // The two resolutions differ so that swapped axes would show.
  p.xdpi = 300;
  p.ydpi = 150;
  return p;
}

struct Read {
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0;
  png_uint_32 xppm = 0, yppm = 0;
  int transparent = 0;
  std::vector<std::vector<uint8_t>> rows;
};

// libpng's reading of the bytes, rows as stored (no transformations).
bool ReadWithLibpng(const std::vector<uint8_t>& bytes, Read& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } source{&bytes, 0};
  // libpng reports an error by jumping back here, so this must be set before the first call that
  // can fail on the data. Whatever was already stored in out stays there when false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // A lambda without captures is needed to convert to libpng's plain function pointer; the read
  // position therefore travels in source, which must live until the last read.
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t count) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    // png_error does not return, so the copy below runs only when count bytes are really left.
    if (s->at + count > s->bytes->size()) png_error(p, "truncated");
    std::memcpy(data, s->bytes->data() + s->at, count);
    s->at += count;
  });
  png_read_info(png, info);
  int interlace, compression, filter;
  png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.type, &interlace, &compression, &filter);
  int unit = 0;
  // Without a pHYs chunk this leaves the two fields as they were, zero in a fresh Read.
  png_get_pHYs(png, info, &out.xppm, &out.yppm, &unit);
  out.transparent = png_get_valid(png, info, PNG_INFO_tRNS) ? 1 : 0;
  out.rows.assign(out.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
  for (auto& row : out.rows) png_read_row(png, row.data(), nullptr);
  // Reads on through the closing chunk, so a file cut off after its last row fails as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The sample of picture pixel x of row y as PNG stores it.
std::vector<uint8_t> Expected(const Picture& p, int y) {
  const uint8_t* in = p.Row(y);
  std::vector<uint8_t> out;
  // Indexed rows are stored alike on both sides, packed bits included, so they are compared as
  // they stand.
  if (p.bpp <= 8) return std::vector<uint8_t>(in, in + (static_cast<size_t>(p.width) * p.bpp + 7) / 8);
  const int channels = p.bpp == 24 || p.bpp == 48 ? 3 : 4, bytes = p.bpp >= 48 ? 2 : 1;
  for (int x = 0; x < p.width; ++x) {
    const uint8_t* px = in + static_cast<size_t>(x) * channels * bytes;
    // Picture keeps the third channel of PNG's order first: pixel bytes 10 20 30 are expected as
    // 30 20 10. Alpha stays last.
    for (int c : {2, 1, 0, 3}) {
      if (c == 3 && channels == 3) break;
      // Two-byte samples are low byte first in the Picture and high byte first in PNG, so 34 12 is
      // expected as 12 34. A four-channel picture without hasAlpha must come out opaque, whatever
      // its fourth byte holds.
      for (int b = bytes - 1; b >= 0; --b) out.push_back(c == 3 && !p.hasAlpha ? 0xFF : px[c * bytes + b]);
    }
  }
  return out;
}

TEST(PngWriter, EveryDepthReadsBackExactlyThroughLibpng) {
  const struct {
    int bpp;
    bool alpha;
    int depth, type;
  } cases[] = {
      {1, false, 1, PNG_COLOR_TYPE_PALETTE}, {4, false, 4, PNG_COLOR_TYPE_PALETTE},
      {8, false, 8, PNG_COLOR_TYPE_PALETTE}, {24, false, 8, PNG_COLOR_TYPE_RGB},
      {32, false, 8, PNG_COLOR_TYPE_RGBA},   {32, true, 8, PNG_COLOR_TYPE_RGBA},
      {48, false, 16, PNG_COLOR_TYPE_RGB},   {64, true, 16, PNG_COLOR_TYPE_RGBA},
  };
  // Colour pages coded whole and, past the size limit, streamed row by row.
  for (const size_t whole : {kPngWholePageBytes, size_t(0)})
  for (const auto& c : cases) {
    // Wide enough for several IDAT chunks at 24 bits and more.
    Picture p = Sample(c.bpp, 701, 283);
    p.hasAlpha = c.alpha;
    std::vector<uint8_t> bytes;
    VectorSink sink(bytes);
    ASSERT_EQ(VK_SUCCESS, PngWrite(p, sink, whole)) << c.bpp;
    Read r;
    ASSERT_TRUE(ReadWithLibpng(bytes, r)) << c.bpp;
    EXPECT_EQ(701u, r.width) << c.bpp;
    EXPECT_EQ(283u, r.height) << c.bpp;
    EXPECT_EQ(c.depth, r.depth) << c.bpp;
    EXPECT_EQ(c.type, r.type) << c.bpp;
    EXPECT_EQ(11811u, r.xppm) << c.bpp;  // 300 dpi in dots per metre
    // 150 / 0.0254 is 5905.5, so this value also requires rounding up rather than cutting off.
    EXPECT_EQ(5906u, r.yppm) << c.bpp;
    // Packed rows: the bits past the last pixel are no pixel's.
    const int spare = c.bpp < 8 ? (8 - (701 * c.bpp) % 8) % 8 : 0;
    for (int y = 0; y < p.height; ++y) {
      std::vector<uint8_t> want = Expected(p, y), got = r.rows[y];
      ASSERT_EQ(want.size(), got.size()) << c.bpp;
      // With 701 pixels at 1 bit, spare is 3 and the mask 0xF8 keeps the last five pixels; at 4
      // bits it is 0xF0. From 8 bits on spare is 0 and the whole byte counts.
      want.back() &= static_cast<uint8_t>(0xFF << spare);
      got.back() &= static_cast<uint8_t>(0xFF << spare);
      ASSERT_EQ(want, got) << c.bpp << " row " << y;
    }
  }
}

// The same grey picture is encoded twice. Alone it needs no palette in the file; with a
// transparent index it must become a palette picture carrying a tRNS chunk.
TEST(PngWriter, GreyPalettesAreGreyAndATransparentIndexIsKept) {
  Picture grey = Sample(8, 40, 9);
  grey.SetGreyPalette();
  std::vector<uint8_t> bytes;
  ASSERT_EQ(VK_SUCCESS, PngEncode(grey, bytes));
  Read r;
  ASSERT_TRUE(ReadWithLibpng(bytes, r));
  EXPECT_EQ(PNG_COLOR_TYPE_GRAY, r.type);
  EXPECT_EQ(0, r.transparent);
  grey.transparentIndex = 3;
  bytes.clear();
  ASSERT_EQ(VK_SUCCESS, PngEncode(grey, bytes));
  ASSERT_TRUE(ReadWithLibpng(bytes, r));
  EXPECT_EQ(PNG_COLOR_TYPE_PALETTE, r.type);
  EXPECT_EQ(1, r.transparent);
}

// A sink with a byte budget. A Put is taken whole or refused whole, and a refusal leaves the
// budget unchanged.
class RefusingSink : public ByteSink {
 public:
  explicit RefusingSink(size_t allowed) : m_left(allowed) {}
  bool Put(const uint8_t*, size_t size) override {
    if (size > m_left) return false;
    m_left -= size;
    return true;
  }

 private:
  size_t m_left;
};

TEST(PngWriter, ASinkThatRefusesFailsTheWrite) {
  for (int bpp : {1, 24}) {
    const Picture p = Sample(bpp, 900, 900);
    // The budgets stop the write at different stages: 0 at the first byte, 20 within the 33 bytes
    // of signature and IHDR chunk, 200 after them.
    for (size_t allowed : {size_t(0), size_t(20), size_t(200)}) {
      RefusingSink sink(allowed);
      EXPECT_EQ(VK_ERR_FILE_WRITE, PngWrite(p, sink)) << bpp << " " << allowed;
    }
  }
  Picture empty;
  // A budget of 1 MiB rules out the sink as the cause, so the error must come from the picture
  // being empty.
  RefusingSink sink(1 << 20);
  EXPECT_EQ(VK_ERR_EMPTY_BITMAP, PngWrite(empty, sink));
}

TEST(PngWriter, SavesStreamToTheFileAndAFailedSaveLeavesNone) {
  vkfiltest::ScratchDir dir;
  BITMAPHANDLE b;
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 300, 200, 24, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  // Column goes in the low byte and row in the next, so a shifted or swapped row shows up. Columns
  // wrap at 256: column 299 gives 43.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) V_PutPixelColor(&b, y, x, static_cast<uint32_t>((x & 0xFF) | ((y & 0xFF) << 8)));
  const std::string good = dir / "page.png";
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(good.c_str(), &b, VK_FMT_PNG, 0, 0, nullptr));
  BITMAPHANDLE back;
  std::memset(&back, 0, sizeof back);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(good.c_str(), &back, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr));
  // Each bitmap is stepped by its own BytesPerLine, and only the 900 pixel bytes (300 times 3) are
  // compared, not any padding.
  for (int y = 0; y < 200; ++y)
    ASSERT_EQ(0, std::memcmp(back.Data + static_cast<size_t>(y) * back.BytesPerLine,
                             b.Data + static_cast<size_t>(y) * b.BytesPerLine, 900))
        << y;
  V_FreeBitmap(&back);
  struct stat st;
  const std::string missing = dir / "no-such-folder/page.png";
  EXPECT_NE(VK_SUCCESS, V_SaveBitmapA(missing.c_str(), &b, VK_FMT_PNG, 0, 0, nullptr));
  EXPECT_NE(0, ::stat(missing.c_str(), &st));
  // A device that takes no bytes: the save fails, and the device stays.
  EXPECT_EQ(VK_ERR_FILE_WRITE, V_SaveBitmapA("/dev/full", &b, VK_FMT_PNG, 0, 0, nullptr));
  ASSERT_EQ(0, ::stat("/dev/full", &st));
  // Clean-up after a failed save must not remove or replace a target that is not a regular file.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  V_FreeBitmap(&b);
}

}  // namespace
