// fltSaveBuffer and fltLoadBuffer against the plug-in's file save and load
// of the same image, djpeg on their JPEG output, two-field frames, the
// capacity check and a read-only caller stream.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/CmpLoadRecord.h"
#include "Buffer/CmpBuffer.h"
#include "CMP/CmpFilter.h"
#include "CMP/CmpHeader.h"
#include "CMP/CmpSave.h"
#include "Swcu/CUBUILD.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace cmpbuffer_test {

// A scratch directory that lives as long as the object: the constructor makes it, and the
// destructor removes it with whatever the tests left inside.
struct TempDir {
  std::string path;
  TempDir() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_cmpbuf_XXXXXX";
    // mkdtemp replaces the X characters in t's own storage, so t holds the real name once it
    // succeeds. On failure it returns null and path stays empty, which the destructor takes to
    // mean that there is nothing to remove.
    path = mkdtemp(&t[0]) ? t : std::string();
  }
  ~TempDir() {
    if (!path.empty())
      system(("rm -rf '" + path + "'").c_str());
  }
};

// The directory is made at the first call and removed when the process ends. The tests share it
// and the helpers reuse fixed file names, so a result has to be read back before the next call of
// the same helper overwrites it.
TempDir& Dir() {
  static TempDir dir;
  return dir;
}

// A file that cannot be opened gives an empty vector, the same as an empty file. Callers tell
// failure by the size of the result.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Replaces an existing file of that name. The stream closes on return, so the bytes are on file
// before a decoder is started on them.
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Gradients, a disc and noise: samples of `bytes` per pixel, top row first.
std::vector<uint8_t> Pattern(int width, int height, int bytes, int seed = 7) {
  // The cast comes first so that the whole product is computed as size_t and not as int.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * bytes);
  uint32_t s = static_cast<uint32_t>(seed);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int k = 0; k < bytes; k++) {
        // A linear congruential step whose unsigned overflow wraps by definition. The same seed
        // and size therefore give the same bytes on each call, which lets a test build its source
        // again instead of keeping it.
        s = s * 1103515245u + 12345u;
        // The disc is centred at half the width and a third of the height, with a radius of a
        // quarter of the width. At width 61 the squared limit is 3721 / 16 = 232, a radius of
        // about 15 pixels.
        const int disc = (x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3) < width * width / 16;
        // Byte 0 of a pixel ramps across, byte 1 ramps down and byte 2 holds the disc; a fourth
        // byte ramps across again. At width 61, x = 30 gives 125. The noise adds -4 to 4 and comes
        // from the upper bits of s, because the low bits of such a generator repeat quickly. For
        // two-byte samples the low byte ramps across and the high byte down.
        int v = (k % 3 == 0 ? x * 255 / width : k % 3 == 1 ? y * 255 / height : disc ? 220 : 60) +
                static_cast<int>((s >> 16) % 9) - 4;
        // Clamped because the noise can leave the byte range at the ends of a ramp: -4 at x = 0
        // would otherwise wrap to 252.
        out[(static_cast<size_t>(y) * width + x) * bytes + k] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return out;
}

// The sign of height passes through unchanged, and with it the row order of the buffer, so the
// caller has to choose it.
CmpBitmapInfoHeader Header(int width, int height, int bits, uint32_t fourcc = 0) {
  CmpBitmapInfoHeader h;
  memset(&h, 0, sizeof h);
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bits);
  h.biCompression = fourcc;
  // 5906 pixels per metre times 0.0254 is 150.01 dpi. FileSave states 150 directly, and the two
  // saves can match byte for byte only if both come to the same density.
  h.biXPelsPerMeter = h.biYPelsPerMeter = 5906;  // 150 dpi
  return h;
}

// fltSaveCMP of a top-left bitmap of `rows` (top row first) at `bpp`.
std::vector<uint8_t> FileSave(const uint8_t* rows, int width, int height, int bpp, int format, int quality) {
  BITMAPHANDLE b;
  memset(&b, 0, sizeof b);
  // Samples of 12 bits lie in two bytes each, so the bitmap is described as 16 bits deep, while
  // the record further down still asks for 12. At width 61 a row is then 122 bytes.
  const int storedBits = bpp == 12 ? 16 : bpp;
  b.uStructSize = VK_BITMAPHANDLE_SIZE;
  // The handle borrows the caller's rows. Nothing here frees them, so they must outlive the save.
  b.Data = const_cast<uint8_t*>(rows);
  // Rows are packed with no padding to a multiple of four: 61 pixels of 24 bits take 183 bytes.
  b.BytesPerLine = width * storedBits / 8;
  b.Width = width;
  b.Height = height;
  b.BitsPerPixel = storedBits;
  b.DataSize = static_cast<int64_t>(b.BytesPerLine) * height;
  b.Flags = VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL | (storedBits == 16 ? VK_BMF_GRAY16 : 0);
  b.ViewPerspective = VK_VIEW_TOPLEFT;
  b.Order = VK_ORDER_BGR;
  b.XResolution = b.YResolution = 150;
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  // The name holds depth and format but not quality, so a later save with the same pair replaces
  // the file. That does no harm because the bytes are read back before returning. The string is a
  // named variable because the record keeps a pointer into it.
  const std::string path = Dir().path + "/file_" + std::to_string(bpp) + "_" + std::to_string(format) + ".jpg";
  r.FileName = path.c_str();
  r.Bitmap = &b;
  r.Format = format;
  r.Quality = quality;
  r.BitsPerPixel = bpp;
  // A failed save comes back as an empty vector, which the callers test for before they compare
  // anything.
  if (fltSaveCMP(&r) != VK_SUCCESS)
    return {};
  return ReadFile(path);
}

// Where Sink gathers the decoded rows. Both members must be set before the load starts, since Sink
// places rows by rowBytes and refuses those that pass the end of pixels.
struct Rows {
  std::vector<uint8_t> pixels;
  size_t rowBytes = 0;
};

// Row callback for fltLoadCMP. It places rows by their number and not by order of arrival, so
// bands may come in any order. Returning 1 lets the load go on; an error code reports rows that do
// not fit.
int Sink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  Rows* out = static_cast<Rows*>(user);
  // The sum is taken as size_t. For 37 rows of 183 bytes, row 36 with a count of 1 ends exactly at
  // byte 6771 and is accepted, while row 37 is refused.
  if ((static_cast<size_t>(row) + count) * out->rowBytes > out->pixels.size())
    return VK_ERR_BAD_POSITION;
  memcpy(&out->pixels[row * out->rowBytes], rows, count * out->rowBytes);
  return 1;
}

// fltLoadCMP's rows of a stream.
bool FileLoad(const std::vector<uint8_t>& stream, int width, int height, int bpp, std::vector<uint8_t>* pixels) {
  const std::string path = Dir().path + "/load.jpg";
  WriteFile(path, stream.data(), stream.size());
  BITMAPHANDLE bitmap;
  // The handle tells the loader the size and depth wanted. The rows that the tests compare are
  // those gathered through Sink, so the handle can be freed straight after the load.
  V_InitBitmap(&bitmap, sizeof(bitmap), width, height, bpp);
  Rows rows;
  rows.rowBytes = static_cast<size_t>(width) * bpp / 8;
  // Sized in advance because Sink does not grow it. Rows that are not delivered stay zero.
  rows.pixels.assign(rows.rowBytes * height, 0);
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  FilterLoadRecord record = CmpLoadRecord(path.c_str(), &bitmap, Sink, &rows, &info);
  // The pixels are handed back even when the load fails, so callers must look at the result before
  // they use them.
  const int status = fltLoadCMP(&record);
  V_FreeBitmap(&bitmap);
  *pixels = rows.pixels;
  return status == VK_SUCCESS;
}

// Runs the djpeg tool as an independent decoder. A missing tool, a decoding error and a mere
// warning all give a non-zero exit status and so false. The size test asks for more than a bare
// PPM header, which for a 61 by 37 image is 13 bytes.
bool Djpeg(const uint8_t* data, size_t size) {
  const std::string in = Dir().path + "/dj.jpg", out = Dir().path + "/dj.ppm";
  WriteFile(in, data, size);
  return system(("djpeg -outfile '" + out + "' '" + in + "' 2>/dev/null").c_str()) == 0 && ReadFile(out).size() > 16;
}

// One row of the round-trip table. The test treats formats 5 and 20 as CMP output and the others
// as JPEG. The two depths differ just for the 32-bit source, which the file save takes as 24-bit
// rows.
struct SourceCase {
  const char* name;
  int bits;        // of the buffer's pixels
  int fileBits;    // bits per pixel the file save and load take
  // Zero goes with the lossless cases, which are not shown to djpeg; the negative values are
  // presets of the CMP cases.
  int quality;
  int format;
  bool bottomUp;   // memory order of the buffer
};

class BufferRoundTrip : public ::testing::TestWithParam<SourceCase> {};

// The buffer's rows, top row first, in the layout a file save reads them
// (BGR for colour, 16-bit samples for 12 bits); 32-bit sources lose their
// fourth byte.
TEST_P(BufferRoundTrip, BytesAndRowsEqualTheFileRoad) {
  const SourceCase& k = GetParam();
  // Neither side is a multiple of 8, so the right and bottom blocks are partly filled. The odd
  // width also leaves the last 12-bit pixel without a partner to share its middle byte.
  const int w = 61, h = 37;
  const int bytes = k.bits == 12 || k.bits == 16 ? 2 : k.bits / 8;
  std::vector<uint8_t> top = Pattern(w, h, bytes);
  // Pattern fills both bytes of a sample. For 12 bits the high byte is cut to four bits so that
  // values stay within 0 to 4095; for 16 bits the mask changes nothing.
  if (k.bits == 12 || k.bits == 16)
    for (size_t i = 0; i + 1 < top.size(); i += 2)
      top[i + 1] &= k.bits == 12 ? 0x0F : 0xFF;  // little-endian samples within range
  // The buffer itself: packed rows, 12 bits as two pixels in three bytes.
  const size_t rowBytes = (static_cast<size_t>(w) * k.bits + 7) / 8;
  // rowBytes is rounded up to whole bytes: 61 pixels of 12 bits are 732 bits, or 91.5 bytes, and
  // take 92.
  std::vector<uint8_t> buffer(rowBytes * h, 0);
  for (int y = 0; y < h; y++) {
    // A bottom-up buffer mirrors the rows, so the top row of the picture goes to memory row 36 of
    // 37.
    uint8_t* dst = &buffer[(k.bottomUp ? h - 1 - y : y) * rowBytes];
    const uint8_t* src = &top[static_cast<size_t>(y) * w * bytes];
    if (k.bits == 12) {
      for (int x = 0; x < w; x++) {
        const int v = src[2 * x] | (src[2 * x + 1] << 8);
        // Pixel pairs share three bytes. The even pixel puts its low eight bits in byte 0 and its
        // top four in the low half of byte 1; the odd one puts its low four in the high half of
        // byte 1 and its top eight in byte 2. The pair 0xABC, 0x123 becomes BC 3A 12. Each branch
        // keeps the other pixel's half of byte 1.
        uint8_t* p = dst + 3 * (x >> 1);
        if (x & 1)
          p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((v & 0x0F) << 4)), p[2] = static_cast<uint8_t>(v >> 4);
        else
          p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (v >> 8));
      }
    } else {
      memcpy(dst, src, rowBytes);
    }
  }
  std::vector<uint8_t> fileRows = top;
  int fileBits = k.fileBits;
  // The file save gets the pixels without their fourth byte while the buffer save gets all four.
  // Equal streams then show that the fourth byte has no effect on the output.
  if (k.bits == 32) {
    fileRows.clear();
    for (size_t i = 0; i < top.size(); i += 4)
      fileRows.insert(fileRows.end(), {top[i], top[i + 1], top[i + 2]});
  }
  const std::vector<uint8_t> file = FileSave(fileRows.data(), w, h, fileBits, k.format, k.quality);
  ASSERT_FALSE(file.empty());

  // Positive heights are bottom-up for these sources.
  CmpBitmapInfoHeader header = Header(w, k.bottomUp ? h : -h, k.bits);
  std::vector<uint8_t> out(file.size() + 64, 0xA5);
  // The size goes in as the capacity of the buffer and comes back as the length of the stream.
  uint64_t size = out.size();
  ASSERT_EQ(fltSaveBuffer(buffer.data(), &header, out.data(), &size, k.quality, 0, k.format, nullptr, 0), VK_SUCCESS);
  // The lengths must agree first, because the comparison that follows covers as many bytes as the
  // file has and would accept a longer stream with the same beginning.
  ASSERT_EQ(size, file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), out.begin()));
  const bool cmp = k.format == 5 || k.format == 20;
  // djpeg is asked about lossy JPEG output of 8-, 24- and 32-bit sources. The 12-bit, 16-bit,
  // lossless and CMP streams are checked through the plug-in's own loads.
  if (k.bits != 12 && k.bits != 16 && k.quality != 0 && !cmp) {
    EXPECT_TRUE(Djpeg(out.data(), size));
  }
  if (cmp) {
    EXPECT_EQ(0, memcmp(out.data(), "Vork", 4));
  }
  // A copy of the stream as saved, without the spare room behind it, to show after the load that
  // the input was not changed.
  const std::vector<uint8_t> before(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));

  // The decoded rows equal fltLoadCMP's (which has no 12-bit packed or
  // 32-bit rows: those are compared after unpacking).
  const int loadBits = k.bits == 12 ? 16 : k.bits == 32 ? 24 : k.bits;
  std::vector<uint8_t> want;
  ASSERT_TRUE(FileLoad(file, w, h, loadBits, &want));
  // The filler byte makes rows that the load fails to write stand out in the comparison.
  std::vector<uint8_t> got(rowBytes * h, 0x5A);
  // The sign of the height means the opposite of what it means in the save header: a bottom-up
  // buffer is h there and -h here. Using the same sign in both calls would turn the picture upside
  // down.
  ASSERT_EQ(fltLoadBuffer(out.data(), static_cast<int64_t>(size), got.data(), 0, w, k.bottomUp ? -h : h, k.bits,
                          nullptr, 0),
            VK_SUCCESS);
  // A scrambled stream is descrambled in the codec's window, never in place.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), out.begin()));
  // CMP streams are loaded a second time with their format named instead of 0, and both ways must
  // give the same bytes.
  if (cmp) {
    std::vector<uint8_t> again(rowBytes * h, 0x5A);
    ASSERT_EQ(fltLoadBuffer(out.data(), static_cast<int64_t>(size), again.data(), k.format, w, k.bottomUp ? -h : h,
                            k.bits, nullptr, 0),
              VK_SUCCESS);
    EXPECT_TRUE(again == got);
  }
  for (int y = 0; y < h; y++) {
    const uint8_t* g = &got[(k.bottomUp ? h - 1 - y : y) * rowBytes];
    // The reference rows are top-down and packed at loadBits, so the row offset needs no
    // mirroring. The buffer row above does.
    const uint8_t* e = &want[static_cast<size_t>(y) * w * loadBits / 8];
    for (int x = 0; x < w; x++) {
      int gv, ev;
      if (k.bits == 12) {
        const uint8_t* p = g + 3 * (x >> 1);
        // The reverse of the packing above: from BC 3A 12 the even pixel is 0xBC | 0xA << 8 =
        // 0xABC and the odd one 0x3 | 0x12 << 4 = 0x123.
        gv = (x & 1) ? (p[1] >> 4) | (p[2] << 4) : p[0] | ((p[1] & 0x0F) << 8);
        ev = e[2 * x] | (e[2 * x + 1] << 8);
        ASSERT_EQ(gv, ev) << x << "," << y;
      } else if (k.bits == 32) {
        // The three colour bytes are compared at different strides, four against three. What the
        // load puts in the fourth byte is left open.
        for (int c = 0; c < 3; c++)
          ASSERT_EQ(g[4 * x + c], e[3 * x + c]) << x << "," << y;
      } else {
        // Here both layouts are the same, so one comparison covers the whole row and the break
        // leaves the loop over x.
        ASSERT_EQ(0, memcmp(g, e, static_cast<size_t>(w) * k.bits / 8)) << y;
        break;
      }
    }
  }
}

// The names become parts of test names, so they must be unique and made of letters, digits or
// underscores. A new case also has to keep depth, format and quality in a combination that both
// the file save and the buffer save accept.
INSTANTIATE_TEST_SUITE_P(
    Sources, BufferRoundTrip,
    ::testing::Values(SourceCase{"Grey8TopDown", 8, 8, 25, 10, false}, SourceCase{"Grey8BottomUp", 8, 8, 25, 10, true},
                      SourceCase{"Grey12", 12, 12, 20, 10, false}, SourceCase{"Grey16Lossless", 16, 16, 0, 10, true},
                      SourceCase{"Bgr24Subsampled", 24, 24, 30, 21, true},
                      SourceCase{"Bgr24TopDown", 24, 24, 25, 23, false},
                      SourceCase{"Bgr24Lossless", 24, 24, 0, 10, false},
                      SourceCase{"Bgrx32", 32, 24, 25, 10, true}, SourceCase{"CmpBgr24", 24, 24, 25, 5, true},
                      SourceCase{"CmpGrey8", 8, 8, 60, 20, false}, SourceCase{"CmpPreset", 24, 24, -5, 5, false},
                      SourceCase{"CmpTwoFieldPreset", 24, 24, -7, 5, true}),
    [](const ::testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });

// Big-endian, as the sizes in the AVI1 segment are stored. The first byte is widened before its
// shift, because a value of 0x80 or more would not fit in an int there. The bytes 00 00 01 F0 give
// 496.
uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The frame shared by the field tests: 480 rows, so each of its two fields has 240.
struct Frame {
  int w = 64, h = 480;
  std::vector<uint8_t> rgb;  // bottom-up BGR, as a DIB
  std::vector<uint8_t> stream;
};

// Built once at the first call and read-only afterwards, so tests may run in any order and threads
// may share it. A failed save shows as an empty stream.
const Frame& TwoFieldFrame() {
  static Frame f = [] {
    Frame f;
    f.rgb = Pattern(f.w, f.h, 3, 11);
    CmpBitmapInfoHeader header = Header(f.w, f.h, 24);
    // The capacity is the size of the raw pixels, 64 * 480 * 3 = 92160 bytes. The stream is cut to
    // its true length after the save.
    f.stream.assign(f.rgb.size(), 0);
    uint64_t size = f.stream.size();
    // Flag 0x10000 asks for the frame as two separately coded images, one per field.
    if (fltSaveBuffer(f.rgb.data(), &header, f.stream.data(), &size, 25, 0x10000, 10, nullptr, 0) != VK_SUCCESS)
      size = 0;
    f.stream.resize(size);
    return f;
  }();
  return f;
}

TEST(BufferFields, TwoFieldSaveIsTwoPaddedAvi1Images) {
  const Frame& f = TwoFieldFrame();
  ASSERT_GT(f.stream.size(), 100u);
  // Offset of the current field image. It advances by the padded size and not the data size, since
  // that is where the next image starts.
  size_t at = 0;
  for (int field = 0; field < 2; field++) {
    const uint8_t* s = f.stream.data() + at;
    ASSERT_EQ(s[0], 0xFF);
    ASSERT_EQ(s[1], 0xD8);
    ASSERT_EQ(s[2], 0xFF);
    ASSERT_EQ(s[3], 0xE0);
    // The tag follows SOI, the APP0 marker and the segment length, two bytes each. That puts the
    // field order at offset 10, the padded size at 12 and the data size at 16, which other tests
    // read directly.
    ASSERT_EQ(0, memcmp(s + 6, "AVI1", 4));
    EXPECT_EQ(s[10], field + 1);  // polarity: first field, second field
    // The padded size is the data size rounded up to a multiple of 8: 1003 bytes of data would be
    // stored as 1008, the last five of them 0xFF.
    const uint32_t padded = Be32(s + 6 + 6), data = Be32(s + 6 + 10);
    EXPECT_EQ(padded % 8, 0u);
    ASSERT_LE(data, padded);
    // Checked before the trailer is read, so that a wrong size field ends the test instead of
    // leading past the stream.
    ASSERT_LE(at + padded, f.stream.size());
    EXPECT_EQ(s[data - 2], 0xFF);
    EXPECT_EQ(s[data - 1], 0xD9);
    for (uint32_t i = data; i < padded; i++)
      EXPECT_EQ(s[i], 0xFF);
    EXPECT_LT(padded - data, 8u);
    EXPECT_TRUE(Djpeg(s, data)) << field;
    at += padded;
  }
  // The two padded images must account for the whole stream, with nothing between or after them.
  EXPECT_EQ(at, f.stream.size());
}

// One field image alone, through the file road.
std::vector<uint8_t> FieldRows(const Frame& f, int field) {
  const uint8_t* s = f.stream.data();
  // The padded size of the first image is also the offset of the second. A load that fails gives
  // empty rows, for which the caller tests.
  const uint32_t first = Be32(s + 12);
  const uint8_t* img = field ? s + first : s;
  const uint32_t len = field ? static_cast<uint32_t>(f.stream.size()) - first : first;
  std::vector<uint8_t> rows;
  if (!FileLoad(std::vector<uint8_t>(img, img + len), f.w, f.h / 2, 24, &rows))
    rows.clear();
  return rows;
}

TEST(BufferFields, FieldsGoToAlternateRowsInEitherOrder) {
  const Frame& f = TwoFieldFrame();
  const size_t rb = static_cast<size_t>(f.w) * 3;
  // The two fields decoded on their own are the reference for the interleaved rows below.
  const std::vector<uint8_t> a = FieldRows(f, 0), b = FieldRows(f, 1);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // 0x2000000 exchanges the two fields. 0x2000 must give the same rows as no flag at all.
  for (uint32_t flags : {0u, 0x2000000u, 0x2000u}) {
    std::vector<uint8_t> frame(rb * f.h, 0);
    ASSERT_EQ(fltLoadBuffer(f.stream.data(), static_cast<int64_t>(f.stream.size()), frame.data(), 0, f.w, f.h, 24,
                            nullptr, flags),
              VK_SUCCESS)
        << flags;
    const bool swapped = flags == 0x2000000u;
    for (int y = 0; y < f.h; y++) {
      // Without the swap, even rows come from field a and odd rows from field b; with it, row 0
      // takes b and row 1 takes a. Either way frame rows 2n and 2n + 1 hold row n of the fields.
      const std::vector<uint8_t>& src = (y & 1) != swapped ? b : a;
      ASSERT_EQ(0, memcmp(&frame[y * rb], &src[(y / 2) * rb], rb)) << "row " << y << " flags " << flags;
    }
  }
  // Only the first field when the caller says so: odd rows untouched.
  std::vector<uint8_t> frame(rb * f.h, 0x33);
  // With 0x80000000 the second image is ignored although the stream holds it, and its rows are not
  // filled in by averaging either.
  ASSERT_EQ(fltLoadBuffer(f.stream.data(), static_cast<int64_t>(f.stream.size()), frame.data(), 0, f.w, f.h, 24,
                          nullptr, 0x80000000u),
            VK_SUCCESS);
  EXPECT_EQ(frame[rb], 0x33);
  EXPECT_EQ(0, memcmp(&frame[0], &a[0], rb));
}

TEST(BufferFields, OneFieldIsLineAveraged) {
  const Frame& f = TwoFieldFrame();
  const size_t rb = static_cast<size_t>(f.w) * 3;
  // A plain 240-row JPEG (no field information) into a 480-row buffer.
  std::vector<uint8_t> half = Pattern(f.w, f.h / 2, 3, 5);
  CmpBitmapInfoHeader header = Header(f.w, -(f.h / 2), 24);
  std::vector<uint8_t> stream(half.size());
  uint64_t size = stream.size();
  ASSERT_EQ(fltSaveBuffer(half.data(), &header, stream.data(), &size, 25, 0, 10, nullptr, 0), VK_SUCCESS);
  // The image loaded at its own height of 240 rows gives the exact decoded rows, from which the
  // doubled frame is then worked out.
  std::vector<uint8_t> field(rb * (f.h / 2));
  ASSERT_EQ(fltLoadBuffer(stream.data(), static_cast<int64_t>(size), field.data(), 0, f.w, f.h / 2, 24, nullptr, 0),
            VK_SUCCESS);
  std::vector<uint8_t> frame(rb * f.h, 0);
  ASSERT_EQ(fltLoadBuffer(stream.data(), static_cast<int64_t>(size), frame.data(), 0, f.w, f.h, 24, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < f.h; y++) {
    const uint8_t* row = &frame[y * rb];
    // Image row n lands on frame row 2n unchanged; the odd rows between are made up from their
    // neighbours.
    if (!(y & 1)) {
      ASSERT_EQ(0, memcmp(row, &field[(y / 2) * rb], rb)) << y;
    } else if (y == f.h - 1) {
      // The last row is odd and has no row below it, so it repeats the one above.
      ASSERT_EQ(0, memcmp(row, row - rb, rb));
    } else {
      // The mean is rounded up at a half: neighbours 10 and 13 give (10 + 13 + 1) / 2 = 12.
      for (size_t i = 0; i < rb; i++)
        ASSERT_EQ(row[i], (row[i - rb] + row[i + rb] + 1) / 2) << y;
    }
  }
  // A 16-row buffer takes an 8-row image as a whole frame.
  std::vector<uint8_t> small = Pattern(16, 8, 1);
  CmpBitmapInfoHeader sh = Header(16, 8, 8, 0x59524756);  // "VGRY", top-down
  std::vector<uint8_t> ss(4096);
  uint64_t sn = ss.size();
  ASSERT_EQ(fltSaveBuffer(small.data(), &sh, ss.data(), &sn, 25, 0, 10, nullptr, 0), VK_SUCCESS);
  // The buffer is again twice as high as the image, but at this size the rows are neither spread
  // nor averaged: they fill the top and the filler stays below.
  std::vector<uint8_t> sixteen(16 * 16, 0x77);
  ASSERT_EQ(fltLoadBuffer(ss.data(), static_cast<int64_t>(sn), sixteen.data(), 0, 16, 16, 8, nullptr, 0), VK_SUCCESS);
  EXPECT_EQ(sixteen[16 * 9], 0x77);  // rows past the image untouched
}

// A two-field CMP file (preset -7 on 48 and 12 rows) into a buffer of the
// frame's height: the rows fltLoadCMP delivers, odd rows averaged alike;
// a 48-row file with its stream's scrambled bytes left as they were.
TEST(BufferFields, TwoFieldCmpEqualsTheFileRoad) {
  for (int h : {48, 12}) {
    const int w = 40;
    const std::vector<uint8_t> rgb = Pattern(w, h, 3, 11);
    const std::vector<uint8_t> file = FileSave(rgb.data(), w, h, 24, 5, -7);
    ASSERT_FALSE(file.empty());
    // Confirms that the preset really produced a two-field file at this height. Otherwise the
    // comparison below would say nothing about fields.
    ASSERT_EQ(file[6], 0x80) << h;
    std::vector<uint8_t> want;
    ASSERT_TRUE(FileLoad(file, w, h, 24, &want)) << h;
    std::vector<uint8_t> got(static_cast<size_t>(w) * 3 * h, 0x5A);
    ASSERT_EQ(fltLoadBuffer(file.data(), static_cast<int64_t>(file.size()), got.data(), 0, w, h, 24, nullptr, 0),
              VK_SUCCESS)
        << h;
    EXPECT_TRUE(got == want) << h;
  }
}

TEST(BufferSave, CapacityIsCheckedBeforeAnyByteIsWritten) {
  const Frame& f = TwoFieldFrame();
  CmpBitmapInfoHeader header = Header(f.w, f.h, 24);
  const size_t exact = f.stream.size();
  // The check is made for both the two-image form and the single image. Their lengths differ, so a
  // first save in each round finds the length that is needed.
  for (uint32_t flags : {0x10000u, 0u}) {
    std::vector<uint8_t> out(exact + 16, 0xA5);
    uint64_t size = out.size();
    ASSERT_EQ(fltSaveBuffer(f.rgb.data(), &header, out.data(), &size, 25, flags, 10, nullptr, 0), VK_SUCCESS);
    const uint64_t need = size;
    // The filler is put back because the successful save has written the buffer.
    std::fill(out.begin(), out.end(), 0xA5);
    // One byte less than needed is the tightest capacity that must be refused.
    uint64_t small = need - 1;
    EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &header, out.data(), &small, 25, flags, 10, nullptr, 0), VK_ERR_FILE_WRITE);
    EXPECT_EQ(small, need - 1);  // not updated
    // Looks at the bytes from the stated capacity onward, which the refused save has no right to
    // touch.
    for (size_t i = need - 1; i < out.size(); i++)
      ASSERT_EQ(out[i], 0xA5);
  }
}

TEST(BufferSave, BareStreamHasNoApplicationSegments) {
  const std::vector<uint8_t> px = Pattern(32, 16, 3);
  CmpBitmapInfoHeader header = Header(32, 16, 24);
  std::vector<uint8_t> out(16384);
  uint64_t size = out.size();
  // On a save, 0x2000 leaves out the application segments. The stream must still decode, both here
  // and with djpeg.
  ASSERT_EQ(fltSaveBuffer(px.data(), &header, out.data(), &size, 25, 0x2000, 10, nullptr, 0), VK_SUCCESS);
  ASSERT_GT(size, 4u);
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_EQ(out[3], 0xDB);  // the tables right after SOI
  std::vector<uint8_t> rows(px.size());
  EXPECT_EQ(fltLoadBuffer(out.data(), static_cast<int64_t>(size), rows.data(), 0, 32, 16, 24, nullptr, 0), VK_SUCCESS);
  EXPECT_TRUE(Djpeg(out.data(), size));
}

// The header segments' markers up to the first SOS, and where it starts.
std::vector<uint8_t> HeadMarkers(const uint8_t* s, size_t n, size_t* sos = nullptr) {
  std::vector<uint8_t> markers;
  // Starts behind the two bytes of SOI, which is a marker without a length.
  size_t at = 2;
  // A segment's length counts its own two bytes but not the marker, so the step is 2 more than the
  // length: a table segment of length 67 moves on by 69. The walk stops at SOS, at a byte that is
  // no marker, or when fewer than four bytes are left.
  for (; at + 4 <= n && s[at] == 0xFF && s[at + 1] != 0xDA; at += 2 + ((static_cast<size_t>(s[at + 2]) << 8) | s[at + 3]))
    markers.push_back(s[at + 1]);
  if (sos)
    *sos = at;
  return markers;
}

// Returns the whole PPM that djpeg writes, header included, so comparing two results compares
// image sizes as well. Empty when djpeg fails.
std::vector<uint8_t> DjpegPixels(const uint8_t* data, size_t size) {
  const std::string in = Dir().path + "/djt.jpg", out = Dir().path + "/djt.ppm";
  WriteFile(in, data, size);
  if (system(("djpeg -outfile '" + out + "' '" + in + "' 2>/dev/null").c_str()) != 0)
    return {};
  return ReadFile(out);
}

// Flag 0x40000: frames without Huffman tables (the standard ones, which
// readers supply), alone, in the AVI1 frame form and as two fields.
TEST(BufferSave, FramesWithoutHuffmanTables) {
  const int w = 48, h = 32;
  const std::vector<uint8_t> px = Pattern(w, h, 3, 5);
  CmpBitmapInfoHeader header = Header(w, h, 24);
  // The three forms are a plain stream, one AVI1 image and two AVI1 fields. Each is saved with and
  // without tables from the same pixels, so the tables are the one intended difference.
  for (uint32_t form : {0u, 0x20000u, 0x10000u}) {
    std::vector<uint8_t> with(65536), without(65536);
    uint64_t withSize = with.size(), withoutSize = without.size();
    ASSERT_EQ(fltSaveBuffer(px.data(), &header, with.data(), &withSize, 25, form, 10, nullptr, 0), VK_SUCCESS);
    ASSERT_EQ(fltSaveBuffer(px.data(), &header, without.data(), &withoutSize, 25, form | 0x40000, 10, nullptr, 0),
              VK_SUCCESS);
    with.resize(withSize), without.resize(withoutSize);
    // Image by image: the same bytes less the DHT segment (and, for the
    // AVI1 forms, their patched sizes).
    size_t a = 0, b = 0;
    for (int image = 0; image < (form == 0x10000u ? 2 : 1); image++) {
      const bool avi1 = form != 0;
      // AVI1 images state their padded size at offset 12, which gives the end of this image and
      // the start of the next. A plain stream runs to the end of its vector.
      const size_t aEnd = avi1 ? a + Be32(&with[a + 12]) : with.size();
      const size_t bEnd = avi1 ? b + Be32(&without[b + 12]) : without.size();
      ASSERT_LE(aEnd, with.size());
      ASSERT_LE(bEnd, without.size());
      size_t aSos = 0, bSos = 0;
      std::vector<uint8_t> markers = HeadMarkers(&without[b], bEnd - b, &bSos);
      EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xC4), 0) << form;
      std::vector<uint8_t> head = HeadMarkers(&with[a], aEnd - a, &aSos);
      // With the DHT markers taken out, the remaining segments must be the same ones in the same
      // order.
      head.erase(std::remove(head.begin(), head.end(), 0xC4), head.end());
      EXPECT_EQ(head, markers) << form;
      // The scan and the end alike.
      const size_t aData = avi1 ? Be32(&with[a + 16]) : aEnd - a;
      const size_t bData = avi1 ? Be32(&without[b + 16]) : bEnd - b;
      // Must hold before the bytes are compared, as the length of one stream is used for both.
      ASSERT_EQ(aData - aSos, bData - bSos) << form;
      EXPECT_EQ(0, memcmp(&with[a + aSos], &without[b + bSos], aData - aSos)) << form;
      const std::vector<uint8_t> reference = DjpegPixels(&with[a], aEnd - a);
      ASSERT_FALSE(reference.empty()) << form;
      EXPECT_EQ(DjpegPixels(&without[b], bEnd - b), reference) << form;
      a = aEnd, b = bEnd;
    }
    // Our loads: the AVI1 forms say so themselves, a bare frame is named as
    // one by the caller (format -10).
    std::vector<uint8_t> rowsWith(px.size()), rowsWithout(px.size(), 1);
    ASSERT_EQ(fltLoadBuffer(with.data(), static_cast<int64_t>(with.size()), rowsWith.data(), 0, w, h, 24, nullptr, 0),
              VK_SUCCESS);
    ASSERT_EQ(fltLoadBuffer(without.data(), static_cast<int64_t>(without.size()), rowsWithout.data(),
                            form ? 0 : -10, w, h, 24, nullptr, 0),
              VK_SUCCESS)
        << form;
    EXPECT_EQ(rowsWith, rowsWithout) << form;
  }
  // Tables a reader cannot supply stay: optimised and lossless streams are
  // refused with the flag; CMP streams without tables are not written.
  std::vector<uint8_t> out(65536, 0xA5);
  // The capacity goes into three refused saves in turn. The checks after them show that none
  // changed it and that the first output byte is intact.
  uint64_t size = out.size();
  EXPECT_EQ(fltSaveBuffer(px.data(), &header, out.data(), &size, 25, 0x840000, 10, nullptr, 0),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltSaveBuffer(px.data(), &header, out.data(), &size, 0, 0x40000, 10, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltSaveBuffer(px.data(), &header, out.data(), &size, 25, 0x40000, 5, nullptr, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(size, out.size());
  EXPECT_EQ(out[0], 0xA5);
}

// A CMP frame of header kind 16 or 32 from a JPEG stream coded with the
// quality factor's tables: its scan data, scrambled, after the frame head.
std::vector<uint8_t> CmpFrame(const std::vector<uint8_t>& jpeg, int kind, uint8_t mode, uint16_t quality,
                              uint32_t length = 0, uint8_t fieldFlags = 0) {
  size_t sos = 0;
  HeadMarkers(jpeg.data(), jpeg.size(), &sos);
  // The entropy-coded data starts after the SOS segment. With three components its length is 12,
  // so the data begins 14 bytes past the marker.
  const size_t data = sos + 2 + ((static_cast<size_t>(jpeg[sos + 2]) << 8) | jpeg[sos + 3]);
  // Kind 16 has just the four-byte length in front. Kind 32 adds the field flags, the mode and a
  // little-endian quality, so a quality of 200 is stored as C8 00.
  std::vector<uint8_t> frame(kind == 16 ? 4 : 8, 0);
  if (kind == 32)
    frame[4] = fieldFlags, frame[5] = mode, frame[6] = static_cast<uint8_t>(quality),
    frame[7] = static_cast<uint8_t>(quality >> 8);
  // Exclusive-or with a constant undoes itself, so the same step scrambles and descrambles: FF
  // becomes 5A and 5A becomes FF. The copy runs to the end of the stream and so takes the end
  // marker along.
  for (size_t i = data; i < jpeg.size(); i++)
    frame.push_back(static_cast<uint8_t>(jpeg[i] ^ 0xA5));
  // The stated length counts the frame head too. A non-zero argument replaces it, which is how the
  // tests make frames whose length does not match their contents.
  const uint32_t total = length ? length : static_cast<uint32_t>(frame.size());
  // Little-endian, unlike the sizes in the AVI1 segment: 1000 is stored as E8 03 00 00.
  for (int i = 0; i < 4; i++)
    frame[i] = static_cast<uint8_t>(total >> (8 * i));
  return frame;
}

// Describes the image for frames that carry no size of their own. Size must hold the length of the
// structure, since the load refuses a descriptor that states a shorter one.
CmpFrameDescriptor Descriptor(int w, int h, uint8_t mode, uint16_t quality, uint8_t kind) {
  CmpFrameDescriptor d;
  memset(&d, 0, sizeof d);
  d.Size = sizeof d;
  d.Width = static_cast<uint32_t>(w);
  d.Height = h;
  d.Quality = quality;
  d.Mode = mode;
  d.HeaderKind = kind;
  return d;
}

// Frame-form CMP streams (formats -5 and -20 with the caller's descriptor):
// the rows of the JPEG stream whose scan they carry, for every mode and
// both header kinds; kind 32 takes mode and quality from the frame.
TEST(BufferLoad, CmpFramesDecodeAsTheirJpegScan) {
  const int w = 40, h = 24;
  // Mode and format must agree on the chroma sampling, because the frame drops the JPEG's own
  // frame header and the decoder knows the layout just from the mode. Here 0x20 goes with format
  // 10, 0x10 with 21 and 0x00 with 23, while 0x60 is grey.
  struct Case {
    int bits, format;
    uint8_t mode;
  } cases[] = {{8, 10, 0x60}, {24, 10, 0x20}, {24, 21, 0x10}, {24, 23, 0x00}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> px = Pattern(w, h, c.bits / 8, 3);
    CmpBitmapInfoHeader header = Header(w, h, c.bits);
    std::vector<uint8_t> jpeg(65536);
    uint64_t size = jpeg.size();
    ASSERT_EQ(fltSaveBuffer(px.data(), &header, jpeg.data(), &size, 30, 0, c.format, nullptr, 0), VK_SUCCESS);
    jpeg.resize(size);
    // The JPEG itself, decoded by the same routine, gives the expected rows. A frame with the same
    // scan and equal tables must match them exactly, with no tolerance.
    std::vector<uint8_t> want(px.size());
    ASSERT_EQ(fltLoadBuffer(jpeg.data(), static_cast<int64_t>(size), want.data(), 0, w, h, c.bits, nullptr, 0),
              VK_SUCCESS);
    for (int kind : {16, 32}) {
      for (uint32_t length : {0u, 0xFFFFFFFFu}) {  // a length past the stream is cut to it
        const std::vector<uint8_t> frame = CmpFrame(jpeg, kind, c.mode, 30, length);
        // Kind 32's own mode and quality win over a wrong descriptor.
        const CmpFrameDescriptor d =
            kind == 16 ? Descriptor(w, h, c.mode, 30, 16) : Descriptor(w, h, 0x30, 99, 32);
        // Both format numbers must accept the same frame and give the same rows.
        for (int format : {-5, -20}) {
          std::vector<uint8_t> rows(px.size(), 0x5A);
          EXPECT_EQ(fltLoadBuffer(frame.data(), static_cast<int64_t>(frame.size()), rows.data(), format, w, h, c.bits,
                                  &d, 0),
                    VK_SUCCESS)
              << int(c.mode) << " " << kind;
          EXPECT_EQ(rows, want) << int(c.mode) << " kind " << kind << " format " << format;
        }
      }
    }
  }
  // A quality factor whose steps pass 255 (16-bit tables): cjpeg codes the
  // scan with those steps.
  {
    static const int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                  14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                  18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                  49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const int quality = 200;
    const std::string tables = Dir().path + "/wide.txt", pgm = Dir().path + "/wide.pgm",
                      coded = Dir().path + "/wide.jpg";
    {
      // The inner block closes both files before cjpeg is started; otherwise it could read them
      // incomplete.
      std::ofstream t(tables);
      // At quality 200 each step is four times its table value, so 16 becomes 64 and 121 becomes
      // 484, which no longer fits in eight bits. The lower limit of 2 does not take effect at this
      // quality.
      for (int v : kLuma)
        t << std::max(2, quality * v / 50) << " ";
      t << "\n";
      std::ofstream g(pgm, std::ios::binary);
      const std::vector<uint8_t> grey = Pattern(w, h, 1, 9);
      g << "P5\n" << w << " " << h << "\n255\n";
      g.write(reinterpret_cast<const char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
    }
    // At -quality 50 cjpeg uses the given tables unscaled, so the steps in the file are those
    // written above. If the command fails, this part is skipped and the test goes on.
    if (system(("cjpeg -quality 50 -qtables '" + tables + "' -outfile '" + coded + "' '" + pgm + "' 2>/dev/null")
                   .c_str()) == 0) {
      const std::vector<uint8_t> wide = ReadFile(coded);
      std::vector<uint8_t> want(static_cast<size_t>(w) * h), rows(want.size(), 0x5A);
      ASSERT_EQ(fltLoadBuffer(wide.data(), static_cast<int64_t>(wide.size()), want.data(), 0, w, h, 8, nullptr, 0),
                VK_SUCCESS);
      const std::vector<uint8_t> frame = CmpFrame(wide, 16, 0x60, quality);
      const CmpFrameDescriptor d = Descriptor(w, h, 0x60, quality, 16);
      ASSERT_EQ(fltLoadBuffer(frame.data(), static_cast<int64_t>(frame.size()), rows.data(), -5, w, h, 8, &d, 0),
                VK_SUCCESS);
      EXPECT_EQ(rows, want);
    }
  }
  // Refusals: no or a short descriptor, kinds other than 16 and 32, modes
  // the CMP header refuses, a length shorter than the frame head, a quality
  // factor of 0.
  const std::vector<uint8_t> px = Pattern(w, h, 3, 3);
  CmpBitmapInfoHeader header = Header(w, h, 24);
  std::vector<uint8_t> jpeg(65536);
  uint64_t size = jpeg.size();
  ASSERT_EQ(fltSaveBuffer(px.data(), &header, jpeg.data(), &size, 30, 0, 10, nullptr, 0), VK_SUCCESS);
  jpeg.resize(size);
  const std::vector<uint8_t> frame = CmpFrame(jpeg, 16, 0x20, 30);
  const int64_t n = static_cast<int64_t>(frame.size());
  std::vector<uint8_t> rows(px.size());
  CmpFrameDescriptor d = Descriptor(w, h, 0x20, 30, 16);
  // The unchanged frame and descriptor are accepted first, so each refusal after it can be put
  // down to the one thing that was altered.
  ASSERT_EQ(fltLoadBuffer(frame.data(), n, rows.data(), -5, w, h, 24, &d, 0), VK_SUCCESS);
  EXPECT_EQ(fltLoadBuffer(frame.data(), n, rows.data(), -5, w, h, 24, nullptr, 0), VK_ERR_FORMAT);
  d.Size = 19;
  EXPECT_EQ(fltLoadBuffer(frame.data(), n, rows.data(), -5, w, h, 24, &d, 0), VK_ERR_FORMAT);
  // The descriptor is built anew for each kind, which also restores the Size spoiled just before.
  for (uint8_t kind : {0, 15, 17, 31, 33, 255}) {
    d = Descriptor(w, h, 0x20, 30, kind);
    EXPECT_EQ(fltLoadBuffer(frame.data(), n, rows.data(), -5, w, h, 24, &d, 0), VK_ERR_FORMAT) << int(kind);
  }
  for (uint8_t mode : {0x30, 0x40, 0x50, 0x70}) {
    d = Descriptor(w, h, mode, 30, 16);
    EXPECT_EQ(fltLoadBuffer(frame.data(), n, rows.data(), -5, w, h, 24, &d, 0), VK_ERR_FORMAT) << int(mode);
  }
  // A zero quality gives no quantisation tables and is reported with a code of its own, not as a
  // format error.
  d = Descriptor(w, h, 0x20, 0, 16);
  EXPECT_EQ(fltLoadBuffer(frame.data(), n, rows.data(), -5, w, h, 24, &d, 0), VK_ERR_CODEC_36);
  d = Descriptor(w, h, 0x20, 30, 16);
  // A stated length of 3 cannot cover the four-byte head, although the bytes behind it are
  // complete. The last call has a correct length field but passes just three bytes.
  const std::vector<uint8_t> stub = CmpFrame(jpeg, 16, 0x20, 30, 3);
  EXPECT_EQ(fltLoadBuffer(stub.data(), static_cast<int64_t>(stub.size()), rows.data(), -5, w, h, 24, &d, 0),
            VK_ERR_FORMAT);
  EXPECT_EQ(fltLoadBuffer(frame.data(), 3, rows.data(), -5, w, h, 24, &d, 0), VK_ERR_FORMAT);
}

// Two-field modes (0x80): a frame per field, one after the other, as the
// two AVI1 images of a two-field save hold them; kind 32's field flags
// give the order (0x04: the second field's rows first); a lone field with
// a stated order lacks its partner (-9), one without is line-averaged.
TEST(BufferLoad, TwoFieldCmpFramesDecodeAsTheirAvi1Pair) {
  const Frame& f = TwoFieldFrame();
  // The first image ends at its padded size, so one includes its filler bytes and two starts
  // exactly at its SOI.
  const uint32_t split = Be32(f.stream.data() + 12);
  const std::vector<uint8_t> one(f.stream.begin(), f.stream.begin() + split), two(f.stream.begin() + split, f.stream.end());
  const int64_t n = static_cast<int64_t>(f.stream.size());
  std::vector<uint8_t> inOrder(static_cast<size_t>(f.w) * 3 * f.h), swapped(inOrder.size()), averaged(inOrder.size());
  ASSERT_EQ(fltLoadBuffer(f.stream.data(), n, inOrder.data(), 0, f.w, f.h, 24, nullptr, 0), VK_SUCCESS);
  ASSERT_EQ(fltLoadBuffer(f.stream.data(), n, swapped.data(), 0, f.w, f.h, 24, nullptr, 0x2000000), VK_SUCCESS);
  // If both orders gave the same picture, the cases below could not tell which one was used.
  ASSERT_NE(inOrder, swapped);
  std::vector<uint8_t> bare = one;
  bare[10] = 0;  // the first image alone, without its order
  ASSERT_EQ(fltLoadBuffer(bare.data(), static_cast<int64_t>(bare.size()), averaged.data(), 0, f.w, f.h, 24, nullptr, 0),
            VK_SUCCESS);
  // A null want marks a refused case, for which the rows are not compared.
  struct Case {
    int kind;
    uint8_t fieldFlags;
    bool both;
    const std::vector<uint8_t>* want;
    int32_t status;
  } cases[] = {{32, 0x02, true, &inOrder, VK_SUCCESS}, {16, 0, true, &inOrder, VK_SUCCESS},
               {32, 0x04, true, &swapped, VK_SUCCESS}, {16, 0, false, &averaged, VK_SUCCESS},
               {32, 0x02, false, nullptr, VK_ERR_FORMAT}};
  for (const Case& c : cases) {
    // Mode 0xA0 is 0x20 with the two-field bit 0x80. Quality 25 is the one TwoFieldFrame was saved
    // with; another value would give other quantisation steps and other rows.
    std::vector<uint8_t> frames = CmpFrame(one, c.kind, 0xA0, 25, 0, c.fieldFlags);
    if (c.both) {
      const std::vector<uint8_t> second = CmpFrame(two, c.kind, 0xA0, 25, 0, c.fieldFlags);
      frames.insert(frames.end(), second.begin(), second.end());
    }
    const CmpFrameDescriptor d = Descriptor(f.w, f.h, 0xA0, 25, static_cast<uint8_t>(c.kind));
    std::vector<uint8_t> rows(inOrder.size(), 0x5A);
    EXPECT_EQ(fltLoadBuffer(frames.data(), static_cast<int64_t>(frames.size()), rows.data(), -20, f.w, f.h, 24, &d, 0),
              c.status)
        << c.kind << " " << int(c.fieldFlags) << " " << c.both;
    if (c.want)
      EXPECT_EQ(rows, *c.want) << c.kind << " " << int(c.fieldFlags) << " " << c.both;
  }
}

// The stream lies in memory mapped read-only, so a write into it stops the process with a memory
// fault, even one that would later be undone.
TEST(BufferLoad, ReadOnlyStreamIsNeverWritten) {
  const Frame& f = TwoFieldFrame();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages, the unit in which protection applies: 5000 bytes with pages of 4096
  // take 8192.
  const size_t len = (f.stream.size() + page - 1) / page * page;
  void* map = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  memcpy(map, f.stream.data(), f.stream.size());
  // Protection comes after the copy, which itself needs to write to the pages.
  ASSERT_EQ(mprotect(map, len, PROT_READ), 0);
  std::vector<uint8_t> frame(static_cast<size_t>(f.w) * 3 * f.h);
  EXPECT_EQ(fltLoadBuffer(static_cast<const uint8_t*>(map), static_cast<int64_t>(f.stream.size()), frame.data(), 0,
                          f.w, f.h, 24, nullptr, 0x2000),
            VK_SUCCESS);
  EXPECT_EQ(0, memcmp(map, f.stream.data(), f.stream.size()));
  munmap(map, len);
}

// Two threads decoding one shared stream (each with worker threads too)
// get the same rows.
TEST(BufferLoad, ConcurrentLoadsOfOneStreamAgree) {
  // Fetched before the threads start, so both find the frame already built.
  const Frame& f = TwoFieldFrame();
  const size_t bytes = static_cast<size_t>(f.w) * 3 * f.h;
  std::vector<uint8_t> a(bytes), b(bytes);
  // Each thread writes its own result and its own rows. They are read after both joins, so no lock
  // is needed.
  int ra = 0, rb = 0;
  std::thread one([&] {
    ra = fltLoadBuffer(f.stream.data(), static_cast<int64_t>(f.stream.size()), a.data(), 0, f.w, f.h, 24, nullptr, 0x2000);
  });
  std::thread two([&] {
    rb = fltLoadBuffer(f.stream.data(), static_cast<int64_t>(f.stream.size()), b.data(), 0, f.w, f.h, 24, nullptr, 0);
  });
  one.join();
  two.join();
  EXPECT_EQ(ra, VK_SUCCESS);
  EXPECT_EQ(rb, VK_SUCCESS);
  EXPECT_TRUE(a == b);
}

TEST(BufferLoad, RefusedRequests) {
  const Frame& f = TwoFieldFrame();
  const int64_t n = static_cast<int64_t>(f.stream.size());
  const uint8_t* s = f.stream.data();
  // Four bytes per pixel is more than the 24-bit requests below need, so a refusal cannot come
  // from lack of room.
  std::vector<uint8_t> px(static_cast<size_t>(f.w) * 4 * f.h);
  EXPECT_EQ(fltLoadBuffer(nullptr, n, px.data(), 0, f.w, f.h, 24, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoadBuffer(s, n, nullptr, 0, f.w, f.h, 24, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  // INT32_MIN has no positive counterpart in 32 bits, so it cannot be turned into a row count by
  // negation.
  EXPECT_EQ(fltLoadBuffer(s, n, px.data(), 0, f.w, INT32_MIN, 24, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoadBuffer(s, n, px.data(), 0, f.w - 1, f.h, 24, nullptr, 0), VK_ERR_CODEC_SIZE);
  EXPECT_EQ(fltLoadBuffer(s, n, px.data(), 0, f.w, f.h, 16, nullptr, 0), VK_ERR_UNSUPPORTED_DEPTH);
  EXPECT_EQ(fltLoadBuffer(s, n, px.data(), 0, f.w, f.h, 7, nullptr, 0), VK_ERR_UNSUPPORTED_DEPTH);
  EXPECT_EQ(fltLoadBuffer(s, n, px.data(), -5, f.w, f.h, 24, nullptr, 0), VK_ERR_FORMAT);
  // The first two bytes are enough to take the data for CMP, after which the missing rest of the
  // header is a read error. The other signature belongs to no form that this load accepts.
  const uint8_t cmp[4] = {'V', 'O', 0, 0}, tiff[4] = {'I', 'I', 42, 0};
  EXPECT_EQ(fltLoadBuffer(cmp, 4, px.data(), 0, f.w, f.h, 24, nullptr, 0), VK_ERR_FILE_READ);  // a cut header
  EXPECT_EQ(fltLoadBuffer(tiff, 4, px.data(), 0, f.w, f.h, 24, nullptr, 0), VK_ERR_FORMAT);
  // For a stream cut after 100 bytes any error code will do; the test asks just that the load does
  // not report success.
  EXPECT_EQ(fltLoadBuffer(s, 100, px.data(), 0, f.w, f.h, 24, nullptr, 0) < 0, true);

  CmpBitmapInfoHeader h = Header(f.w, f.h, 24);
  uint64_t size = px.size();
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &h, px.data(), &size, 25, 0x10000, 5, nullptr, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &h, px.data(), &size, 0, 0, 5, nullptr, 0), VK_ERR_CODEC_QUALITY);
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &h, px.data(), &size, 25, 0, 165, nullptr, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &h, px.data(), nullptr, 25, 0, 10, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &h, px.data(), &size, 1, 0, 10, nullptr, 0), VK_ERR_CODEC_QUALITY);
  CmpBitmapInfoHeader deep = Header(f.w, f.h, 16);
  // 16-bit pixels are refused for their quality here and not their depth: the round-trip table
  // saves them at quality 0.
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &deep, px.data(), &size, 25, 0, 10, nullptr, 0), VK_ERR_CODEC_QUALITY);
  CmpBitmapInfoHeader odd = Header(f.w, f.h, 4);
  EXPECT_EQ(fltSaveBuffer(f.rgb.data(), &odd, px.data(), &size, 25, 0, 10, nullptr, 0), VK_ERR_UNSUPPORTED_DEPTH);
}

// A JPEG of a frame-form CMP stream: the tables the frame does not state
// (derived from its quality factor, Annex K.3's Huffman tables), a frame of
// its layout, one scan, then its descrambled data.
std::vector<uint8_t> FrameAsJpeg(const std::vector<uint8_t>& frame, int w, int h) {
  const int mode = frame[5], quality = frame[6] | (frame[7] << 8);
  // Luma sampling follows from the mode: 2 by 1 for 0x00, 2 by 2 for 0x10 and 1 by 1 otherwise.
  // Mode 0x60 has a single component.
  const int comps = mode == 0x60 ? 1 : 3, hs = mode == 0x00 || mode == 0x10 ? 2 : 1, vs = mode == 0x10 ? 2 : 1;
  std::vector<uint8_t> j = {0xFF, 0xD8};
  // Appends a marker and its body. The big-endian length counts its own two bytes, so a body of
  // 130 bytes is stated as 132, or 00 84.
  auto segment = [&](int marker, const std::vector<uint8_t>& body) {
    j.insert(j.end(), {0xFF, static_cast<uint8_t>(marker), static_cast<uint8_t>((body.size() + 2) >> 8),
                       static_cast<uint8_t>(body.size() + 2)});
    j.insert(j.end(), body.begin(), body.end());
  };
  int32_t tables[2][64];
  EXPECT_EQ(CmpDerivedQuantTables(quality, tables), 0);
  std::vector<uint8_t> dqt;
  for (int t = 0; t < (comps == 1 ? 1 : 2); t++) {
    // The byte in front of a table holds its number, with zero in the upper half for 8-bit
    // entries. That is why the values below must not pass 255.
    dqt.push_back(static_cast<uint8_t>(t));
    for (int k = 0; k < 64; k++) {
      EXPECT_LE(tables[t][k], 255);
      dqt.push_back(static_cast<uint8_t>(tables[t][k]));
    }
  }
  segment(0xDB, dqt);
  uint8_t dht[512];
  // The call fills dht and returns how many bytes it used, which bounds the copy.
  segment(0xC4, std::vector<uint8_t>(dht, dht + AnnexKHuffmanPayload(dht)));
  std::vector<uint8_t> sof = {8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(w), static_cast<uint8_t>(comps)};
  std::vector<uint8_t> sos = {static_cast<uint8_t>(comps)};
  for (int c = 0; c < comps; c++) {
    // A component is its number, its sampling and its quantisation table. Luma in mode 0x10 has
    // sampling 0x22, while both chroma components have 0x11 and share table 1.
    sof.insert(sof.end(), {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(c ? 0x11 : (hs << 4) | vs),
                           static_cast<uint8_t>(c ? 1 : 0)});
    sos.insert(sos.end(), {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(c ? 0x11 : 0)});
  }
  // Coefficients 0 to 63 with no successive approximation, as a single sequential scan requires.
  sos.insert(sos.end(), {0, 63, 0});
  segment(0xC0, sof);
  segment(0xDA, sos);
  // No end marker is added, because the scrambled data already ends with one.
  for (size_t i = kCmpFrameHeaderBytes; i < frame.size(); i++)
    j.push_back(CmpScrambleByte(frame[i]));
  return j;
}

// The CMP frame form (save flag 0x20000; loads as format -5 with the
// caller's descriptor): an 8-byte frame header, then data coded with tables
// it does not state. djpeg decodes the data under those tables as we do; a
// frame whose descriptor gives mode and quality (header kind 16) decodes
// the same; the caller's stream is left as it was.
TEST(BufferFrameForm, SavesAndLoadsWithTheCallersDescriptor) {
  struct Case {
    int bits, quality, mode;
  };
  // The save is not told a mode. With format 5, quality 30 gives mode 0x00 and quality 60 gives
  // 0x10 for colour, while grey gives 0x60, so the table fixes which layout each quality leads to.
  const Case cases[] = {{24, 30, 0x00}, {24, 60, 0x10}, {8, 30, 0x60}};
  const int w = 53, h = 35;
  for (const Case& k : cases) {
    const int bytes = k.bits / 8;
    const std::vector<uint8_t> source = Pattern(w, h, bytes);
    CmpBitmapInfoHeader header = Header(w, -h, k.bits);  // top-down
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4 + 4096);
    uint64_t size = frame.size();
    ASSERT_EQ(fltSaveBuffer(source.data(), &header, frame.data(), &size, k.quality, 0x20000, 5, nullptr, 0),
              VK_SUCCESS)
        << k.mode;
    frame.resize(size);
    const uint32_t length = frame[0] | (frame[1] << 8) | (frame[2] << 16) | (static_cast<uint32_t>(frame[3]) << 24);
    EXPECT_EQ(length, size);
    EXPECT_EQ(frame[4], 0);
    EXPECT_EQ(frame[5], k.mode);
    EXPECT_EQ(frame[6] | (frame[7] << 8), k.quality + 6);  // the CMP quality rule
    EXPECT_EQ(CmpScrambleByte(frame[size - 2]), 0xFF);
    EXPECT_EQ(CmpScrambleByte(frame[size - 1]), 0xD9);

    // Mode and Quality stay zero on purpose of the test: with header kind 32 the load has to take
    // them from the frame.
    CmpFrameDescriptor d;
    memset(&d, 0, sizeof d);
    d.Size = sizeof d;
    d.Width = w;
    d.Height = h;
    d.HeaderKind = 32;
    const std::vector<uint8_t> kept = frame;
    std::vector<uint8_t> ours(source.size());
    ASSERT_EQ(fltLoadBuffer(frame.data(), static_cast<int64_t>(size), ours.data(), -5, w, h, k.bits, &d, 0),
              VK_SUCCESS)
        << k.mode;
    EXPECT_EQ(frame, kept);

    const std::vector<uint8_t> jpeg = FrameAsJpeg(frame, w, h);
    const std::string in = Dir().path + "/frame.jpg", out = Dir().path + "/frame.pnm";
    WriteFile(in, jpeg.data(), jpeg.size());
    ASSERT_EQ(system(("djpeg -nosmooth -pnm -outfile '" + out + "' '" + in + "' 2>/dev/null").c_str()), 0) << k.mode;
    const std::vector<uint8_t> pnm = ReadFile(out);
    ASSERT_GE(pnm.size(), ours.size());
    // The pixels are the last bytes of the PNM, so counting back from its end skips the header
    // without parsing it.
    const uint8_t* pixels = pnm.data() + pnm.size() - ours.size();
    // djpeg replicating the chroma (-nosmooth), as our decoder does.
    int worst = 0;
    double ourError = 0, theirError = 0;
    for (size_t i = 0; i < ours.size(); i += bytes)
      for (int c = 0; c < bytes; c++) {
        // PNM colour is stored R, G, B and our rows B, G, R, so the channel index is turned round.
        // Grey has one channel and needs no change.
        const int theirs = pixels[i + (bytes == 3 ? 2 - c : c)];
        worst = std::max(worst, abs(ours[i + c] - theirs));
        ourError += (ours[i + c] - source[i + c]) * (ours[i + c] - source[i + c]);
        theirError += (theirs - source[i + c]) * (theirs - source[i + c]);
      }
    EXPECT_LE(worst, 2) << k.mode;
    EXPECT_LE(10 * log10(theirError / ourError), 0.1) << k.mode;  // PSNR within 0.1 dB
    // Header kind 16: the frame starts with its length only.
    std::vector<uint8_t> bare(frame.begin(), frame.begin() + 4);
    bare.insert(bare.end(), frame.begin() + kCmpFrameHeaderBytes, frame.end());
    // The four bytes of flags, mode and quality are gone, so the stated length has to drop by four
    // with them.
    const uint32_t bareLength = static_cast<uint32_t>(bare.size());
    memcpy(bare.data(), &bareLength, 4);
    d.HeaderKind = 16;
    d.Mode = static_cast<uint8_t>(k.mode);
    // This is the quality as stored in the frame and not as given to the save, so 30 becomes 36.
    // With 30 the steps would not be those the data was coded with.
    d.Quality = static_cast<uint16_t>(k.quality + 6);
    std::vector<uint8_t> again(source.size());
    ASSERT_EQ(fltLoadBuffer(bare.data(), static_cast<int64_t>(bare.size()), again.data(), -5, w, h, k.bits, &d, 0),
              VK_SUCCESS);
    EXPECT_EQ(again, ours);
  }
}

TEST(BufferFrameForm, RefusedDescriptorsAndFrames) {
  const int w = 32, h = 24;
  const std::vector<uint8_t> source = Pattern(w, h, 3);
  CmpBitmapInfoHeader header = Header(w, -h, 24);
  std::vector<uint8_t> frame(16384);
  uint64_t size = frame.size();
  ASSERT_EQ(fltSaveBuffer(source.data(), &header, frame.data(), &size, 30, 0x20000, 5, nullptr, 0), VK_SUCCESS);
  frame.resize(size);
  std::vector<uint8_t> px(source.size());
  CmpFrameDescriptor good;
  memset(&good, 0, sizeof good);
  good.Size = sizeof good;
  good.Width = w;
  good.Height = h;
  good.HeaderKind = 32;
  // The frame is taken by value, so callers can pass a damaged copy and keep the good one for the
  // next case.
  auto load = [&](const CmpFrameDescriptor* d, std::vector<uint8_t> bytes) {
    return fltLoadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), px.data(), -5, w, h, 24, d, 0);
  };
  EXPECT_EQ(load(&good, frame), VK_SUCCESS);
  EXPECT_EQ(load(nullptr, frame), VK_ERR_FORMAT);
  CmpFrameDescriptor d = good;
  d.Size = 19;
  EXPECT_EQ(load(&d, frame), VK_ERR_FORMAT);
  d = good;
  d.HeaderKind = 48;
  EXPECT_EQ(load(&d, frame), VK_ERR_FORMAT);
  d = good;
  d.Width = 0;
  EXPECT_EQ(load(&d, frame), VK_ERR_FORMAT);
  std::vector<uint8_t> b = frame;
  b[5] = 0x30;  // no such layout
  EXPECT_EQ(load(&good, b), VK_ERR_FORMAT);
  b = frame;
  // Just the flag byte is changed; the mode in byte 5 still names a single frame, and the mode
  // decides.
  b[4] = 0x02;  // a field flag without a two-field mode: one whole frame
  EXPECT_EQ(load(&good, b), VK_SUCCESS);
  b = frame;
  b[6] = 0, b[7] = 0;  // quality 0: no tables derive from it
  EXPECT_EQ(load(&good, b), VK_ERR_CODEC_36);
  // Six bytes are less than the eight-byte head, so quality is missing. For this and the other cut
  // frames any negative code is accepted.
  b.assign(frame.begin(), frame.begin() + 6);
  EXPECT_LT(load(&good, b), 0);
  b.assign(frame.begin(), frame.begin() + frame.size() / 2);  // cut short
  EXPECT_LT(load(&good, b), 0);
  b = frame;
  // The scan data is still in the vector but lies past the stated length of 8, so the load must
  // treat the frame as having none.
  b[0] = 8, b[1] = b[2] = b[3] = 0;  // a frame of its header only
  EXPECT_LT(load(&good, b), 0);
}

// 'YUY2' and 'UYVY': packed 4:2:2 rows, top-down for positive heights; the
// decoded image is the source's colours within the coder's loss.
TEST(BufferSave, YuvSourcesAreReadTopDown) {
  const int w = 48, h = 32;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // Colours change just from row to row: red climbs from 0 to 248 while blue falls from 255 to
      // 7. Pixels side by side are equal, so halving the chroma across loses nothing and the error
      // measured later comes from the coder and the rounding.
      p[0] = static_cast<uint8_t>(y * 8), p[1] = 128, p[2] = static_cast<uint8_t>(255 - y * 8);  // R, G, B
    }
  for (uint32_t fourcc : {0x32595559u, 0x59565955u}) {
    const bool yuy2 = fourcc == 0x32595559u;
    std::vector<uint8_t> yuv(static_cast<size_t>(w) * h * 2);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x += 2) {
        // One pixel stands for the pair, which is possible because both have the same colour.
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        // Full-range conversion as JFIF defines it. The first row, R 0, G 128, B 255, gives Y 104,
        // Cb 213 and Cr 54 after rounding.
        const double Y = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        const double cb = 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
        const double cr = 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
        uint8_t* q = &yuv[(static_cast<size_t>(y) * w + x) * 2];
        const uint8_t yy = static_cast<uint8_t>(Y + 0.5), u = static_cast<uint8_t>(cb + 0.5),
                      v = static_cast<uint8_t>(cr + 0.5);
        // Both layouts hold two luma samples and one chroma pair in four bytes and differ in
        // whether luma or chroma comes first.
        if (yuy2)
          q[0] = yy, q[1] = u, q[2] = yy, q[3] = v;
        else
          q[0] = u, q[1] = yy, q[2] = v, q[3] = yy;
      }
    CmpBitmapInfoHeader header = Header(w, h, 16, fourcc);
    std::vector<uint8_t> out(65536);
    uint64_t size = out.size();
    ASSERT_EQ(fltSaveBuffer(yuv.data(), &header, out.data(), &size, 10, 0, 10, nullptr, 0), VK_SUCCESS);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    ASSERT_EQ(fltLoadBuffer(out.data(), static_cast<int64_t>(size), px.data(), 0, w, h, 24, nullptr, 0), VK_SUCCESS);
    // Loaded rows are B, G, R; the first row is the darkest red.
    int worst = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int c = 0; c < 3; c++)
          worst = std::max(worst, abs(px[(static_cast<size_t>(y) * w + x) * 3 + 2 - c] -
                                      rgb[(static_cast<size_t>(y) * w + x) * 3 + c]));
    EXPECT_LE(worst, 8) << fourcc;
  }
}

}  // namespace cmpbuffer_test

namespace cmpcompress_test {

using cmpbuffer_test::FileSave;
using cmpbuffer_test::Pattern;

// Output callback of the incremental save. The user value is the address of a vector, to which the
// bytes are appended, so the stream may arrive in pieces of any length. Returning 1 lets the save
// go on.
int Collect(const BITMAPHANDLE*, uint8_t* buffer, uint64_t count, uint64_t user) {
  std::vector<uint8_t>* out = reinterpret_cast<std::vector<uint8_t>*>(user);
  out->insert(out->end(), buffer, buffer + count);
  return 1;
}

// An output callback that turns down whatever it is offered. Its 0 is what the end call then
// returns.
int Refuse(const BITMAPHANDLE*, uint8_t*, uint64_t, uint64_t) { return 0; }

// Describes an image without pixels: Data stays null, since an incremental save gets its rows
// through later calls.
BITMAPHANDLE Description(int w, int h, int bits) {
  BITMAPHANDLE b;
  memset(&b, 0, sizeof b);
  b.uStructSize = VK_BITMAPHANDLE_SIZE;
  b.Width = w;
  b.Height = h;
  b.BitsPerPixel = bits;
  b.ViewPerspective = VK_VIEW_TOPLEFT;
  b.Order = VK_ORDER_BGR;
  b.XResolution = b.YResolution = 150;
  return b;
}

// Bundles what an incremental save needs to stay alive. start points at the object's own image,
// outBuffer and out, so an instance must not be copied or moved once it is built, and it must
// outlive the save.
struct Compression {
  BITMAPHANDLE image;
  std::vector<uint8_t> out, outBuffer = std::vector<uint8_t>(999);
  CmpCompressStart start;
  Compression(int w, int h, int bits, uint32_t kind, uint32_t quality, uint64_t rowsPerInput,
              const FilterSaveOptions* options = nullptr)
      : image(Description(w, h, bits)) {
    memset(&start, 0, sizeof start);
    start.Image = &image;
    start.Output = Collect;
    // The input size tells the codec how many rows come with each call: 8 rows of 53 pixels at 24
    // bits are 1272 bytes. The first factor is 64 bits wide, so the product is too.
    start.InputBufferSize = rowsPerInput * w * (bits / 8);
    start.OutputBufferSize = outBuffer.size();
    start.OutputBuffer = outBuffer.data();
    start.Kind = kind;
    start.Quality = quality;
    start.OutputUser = reinterpret_cast<uint64_t>(&out);
    start.Options = options;
  }
};

// kind and format name the same coding for the incremental and the file save and must match: the
// table pairs kind 1 with format 10, 3 with 21, 5 with 23 and 0, which is CMP, with 5.
struct IncrementalCase {
  const char* name;
  int bits;
  uint32_t kind;
  int format;
  int quality;
  int rowsPerInput;
  int passes;
  bool markerList = false;  // options carry a list of an APP2 and a COM
};

class Incremental : public ::testing::TestWithParam<IncrementalCase> {};

TEST_P(Incremental, BandByBandEqualsTheWholeBitmapSave) {
  const IncrementalCase& k = GetParam();
  // 45 rows are no multiple of 8, 16 or 24, so the last band is partly filled in every case of the
  // table.
  const int w = 53, h = 45;
  const std::vector<uint8_t> px = Pattern(w, h, k.bits / 8, 3);
  FilterSaveOptions options;
  memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  options.ProgressivePasses = k.passes;
  // The list starts with its tag and the byte count of the segments, 20. The first segment takes 2
  // + 10 bytes and the second 2 + 6. Changing a text means changing both its segment length and
  // this count.
  std::vector<uint8_t> list = {'V', 'M', 'R', 'K', 20, 0, 0, 0, 0xFF, 0xE2, 0, 10};
  list.insert(list.end(), {'I', 'C', 'C', '_', 'x', 'y', 'z', 0, 0xFF, 0xFE, 0, 6, 'n', 'o', 't', 'e'});
  if (k.markerList)
    options.MarkerList = list.data();
  // Without passes or a list both saves get a null options pointer, so the plain cases also cover
  // a save without options.
  const bool withOptions = k.passes || k.markerList;
  // The file save takes the same options through its record.
  BITMAPHANDLE b = Description(w, h, k.bits);
  b.Data = const_cast<uint8_t*>(px.data());
  b.BytesPerLine = w * k.bits / 8;
  b.DataSize = static_cast<int64_t>(px.size());
  b.Flags = VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  const std::string path = cmpbuffer_test::Dir().path + "/whole.jpg";
  r.FileName = path.c_str();
  r.Bitmap = &b;
  r.Format = k.format;
  r.Quality = k.quality;
  r.Options = withOptions ? &options : nullptr;
  ASSERT_EQ(fltSaveCMP(&r), VK_SUCCESS);
  const std::vector<uint8_t> whole = cmpbuffer_test::ReadFile(path);
  // JPEG streams carry the list's segments; CMP files none.
  const bool carried = std::search(whole.begin(), whole.end(), list.begin() + 8, list.end()) != whole.end();
  // The search skips the eight bytes in front of the list and looks for both segments in one run,
  // so they must be stored unchanged and next to each other.
  EXPECT_EQ(carried, k.markerList && k.kind != 0);

  // Taken before the start, so that the count after the end shows whether the handle was released.
  const int64_t base = V_ResourceCount(0);
  Compression c(w, h, k.bits, k.kind, static_cast<uint32_t>(k.quality), static_cast<uint64_t>(k.rowsPerInput),
                withOptions ? &options : nullptr);
  ASSERT_EQ(fltStartCompressBufferCMP(&c.start), VK_SUCCESS);
  const size_t rb = static_cast<size_t>(w) * (k.bits / 8);
  for (int y = 0; y < h; y += k.rowsPerInput) {
    // A buffer of whole bands, refilled between calls.
    std::vector<uint8_t> band(rb * k.rowsPerInput, 0xEE);
    // With 16-row bands the last one starts at row 32 and holds 13 rows. The other three keep the
    // filler, which must not influence the stream.
    memcpy(band.data(), px.data() + y * rb, rb * std::min(k.rowsPerInput, h - y));
    CmpCompressRecord rec{band.data(), c.start.Handle};
    ASSERT_EQ(fltCompressBufferCMP(&rec), VK_SUCCESS);
    // The band is wiped as soon as the call returns. A codec that kept a pointer instead of taking
    // the rows would code zeros, and the streams would differ.
    std::fill(band.begin(), band.end(), 0);
  }
  // Takes the address of the handle and clears it, so the caller is not left with a stale one.
  ASSERT_EQ(fltEndCompressBufferCMP(&c.start.Handle), VK_SUCCESS);
  EXPECT_EQ(c.start.Handle, nullptr);
  EXPECT_EQ(V_ResourceCount(0), base);
  ASSERT_EQ(c.out.size(), whole.size());
  EXPECT_TRUE(c.out == whole);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Incremental,
    ::testing::Values(IncrementalCase{"Jpeg444", 24, 1, 10, 25, 8, 0}, IncrementalCase{"Jpeg420", 24, 3, 21, 40, 16, 0},
                      IncrementalCase{"Jpeg422", 32, 5, 23, 25, 8, 0}, IncrementalCase{"Grey", 8, 1, 10, 25, 24, 0},
                      IncrementalCase{"Progressive", 24, 3, 21, 25, 8, 4},
                      IncrementalCase{"Lossless", 24, 1, 10, 0, 8, 0}, IncrementalCase{"Cmp", 24, 0, 5, 25, 8, 0},
                      IncrementalCase{"CmpGreyPreset", 8, 0, 5, -3, 16, 0},
                      IncrementalCase{"CmpProgressive", 32, 0, 5, 60, 8, 3},
                      IncrementalCase{"CmpTwoFields", 24, 0, 5, -7, 16, 0},
                      IncrementalCase{"Jpeg420MarkerList", 24, 3, 21, 25, 8, 0, true},
                      IncrementalCase{"LosslessMarkerList", 24, 1, 10, 0, 8, 0, true},
                      IncrementalCase{"CmpMarkerList", 24, 0, 5, 25, 8, 0, true}),
    [](const ::testing::TestParamInfo<IncrementalCase>& i) { return std::string(i.param.name); });

TEST(IncrementalStart, RefusedRequests) {
  const int64_t base = V_ResourceCount(0);
  {
    // Seven rows per call do not make up a whole band of 8.
    Compression c(40, 32, 24, 1, 25, 7);
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_BAD_POSITION);
  }
  {
    // One object serves the whole series. Each altered field is put back before the next is
    // changed, so a refusal has a single cause.
    Compression c(40, 32, 24, 1, 25, 8);
    c.image.Order = VK_ORDER_RGB;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_BAD_POSITION);
    c.image.Order = VK_ORDER_BGR;
    c.image.ViewPerspective = 4;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_BAD_POSITION);
    c.image.ViewPerspective = VK_VIEW_TOPLEFT;
    c.image.BitsPerPixel = 4;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_INVALID_PARAMETER);
    c.image.BitsPerPixel = 24;
    c.start.Kind = 7;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_INVALID_PARAMETER);
    // These kinds are recognised but not offered, which is reported differently from 7, a kind
    // that does not exist.
    for (uint32_t kind : {2u, 4u, 6u}) {
      c.start.Kind = kind;
      EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_NOT_AVAILABLE) << kind;
    }
    c.start.Kind = 1;
    c.start.Quality = 1;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_CODEC_QUALITY);
    c.start.Quality = 25;
    c.start.OutputBufferSize = 0;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_BAD_POSITION);
    // The size is still zero here, so the different code shows that a missing buffer is noticed
    // before a bad size.
    c.start.OutputBuffer = nullptr;
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_INVALID_PARAMETER);
  }
  {
    // A marker list whose segment has a length of 1.
    const uint8_t list[12] = {'V', 'M', 'R', 'K', 4, 0, 0, 0, 0xFF, 0xE2, 0, 1};
    // A segment length counts its own two bytes, so 1 is impossible. The list is refused at the
    // start, before a handle exists.
    FilterSaveOptions options;
    memset(&options, 0, sizeof options);
    options.uStructSize = sizeof options;
    options.MarkerList = list;
    Compression c(40, 32, 24, 1, 25, 8, &options);
    EXPECT_EQ(fltStartCompressBufferCMP(&c.start), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(c.start.Handle, nullptr);
  }
  EXPECT_EQ(fltStartCompressBufferCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltCompressBufferCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltEndCompressBufferCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceCount(0), base);
}

TEST(IncrementalEnd, EarlyEndAndRefusingOutputFreeEverything) {
  const int64_t base = V_ResourceCount(0);
  // One band of 8 rows: a quarter of the 32-row images below and the whole of the 8-row one.
  const std::vector<uint8_t> px = Pattern(40, 8, 3);
  {
    Compression c(40, 32, 24, 1, 25, 8);
    ASSERT_EQ(fltStartCompressBufferCMP(&c.start), VK_SUCCESS);
    // An open save counts as one resource, which the end call must give back even when it reports
    // an error.
    EXPECT_EQ(V_ResourceCount(0), base + 1);
    CmpCompressRecord rec{px.data(), c.start.Handle};
    ASSERT_EQ(fltCompressBufferCMP(&rec), VK_SUCCESS);
    EXPECT_EQ(fltEndCompressBufferCMP(&c.start.Handle), VK_ERR_CODEC_ENDED_EARLY);
    // The accepted band has produced no output yet, so an early end leaves the receiver with
    // nothing instead of part of a stream.
    EXPECT_TRUE(c.out.empty());
  }
  {
    // Ended before any rows.
    Compression c(40, 32, 24, 3, 25, 16);
    ASSERT_EQ(fltStartCompressBufferCMP(&c.start), VK_SUCCESS);
    EXPECT_EQ(fltEndCompressBufferCMP(&c.start.Handle), VK_ERR_CODEC_ENDED_EARLY);
  }
  {
    // All eight rows are delivered, so this save is complete and fails just because of its
    // receiver. The refusal does not show in the call that takes the rows but in the end call.
    Compression c(40, 8, 24, 1, 25, 8);
    c.start.Output = Refuse;
    ASSERT_EQ(fltStartCompressBufferCMP(&c.start), VK_SUCCESS);
    CmpCompressRecord rec{px.data(), c.start.Handle};
    ASSERT_EQ(fltCompressBufferCMP(&rec), VK_SUCCESS);
    EXPECT_EQ(fltEndCompressBufferCMP(&c.start.Handle), 0);
  }
  EXPECT_EQ(V_ResourceCount(0), base);
}

}  // namespace cmpcompress_test
