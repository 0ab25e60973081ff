// The plug-in's exports: file information and page loads of the fixtures,
// pixels against djpeg -dct int -nosmooth, and the refusals.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <functional>
#include "Buffer/CmpBuffer.h"
#include "Buffer/CmpCmyk.h"
#include "CmpLoadRecord.h"
#include "CMP/CmpFilter.h"
#include "Meta/CmpMetaRecords.h"
#include "JpegFixtures.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Samples are one byte each, packed with no row padding and, for colour, in red, green, blue
// order, so sample ch of pixel (x, y) lies at (y * width + x) * channels + ch.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

// The header is taken with stream extraction and the samples in one block read. A missing file or
// a short one leaves the stream failed and gives false, which the callers use to pass over
// fixtures that have no reference picture.
bool ReadPnm(const std::string& path, Pnm* image) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> image->width >> image->height >> maxval;
  // Exactly one whitespace byte parts the header from the samples. Left unread, it would become
  // the first sample and shift the whole picture by one.
  f.get();
  image->channels = magic == "P6" ? 3 : 1;
  image->pixels.resize(static_cast<size_t>(image->width) * image->height * image->channels);
  f.read(reinterpret_cast<char*>(image->pixels.data()), static_cast<std::streamsize>(image->pixels.size()));
  return (magic == "P5" || magic == "P6") && f;
}

// Asks the plug-in for a file's information the way a host does: it opens the file itself and
// passes the handle in the record. The handle stays the caller's, so it is closed here whether the
// call succeeds or is refused. A file that can't be opened returns before the plug-in is reached.
int32_t Info(const std::string& path, FilterFileInfo* info, FilterLoadOptions* options = nullptr) {
  memset(info, 0, sizeof(*info));
  info->uStructSize = sizeof(*info);
  FilterInfoRecord record;
  memset(&record, 0, sizeof(record));
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  if (file == VK_INVALID_RHANDLE)
    return VK_ERR_FILE_NOT_OPENED;
  record.File = file;
  record.FileInfo = info;
  record.Options = options;
  int32_t status = fltInfoCMP(&record);
  V_RedirectedClose(file);
  return status;
}

// What one load delivered: the rows put together in stored order, and a log of the sink's calls.
// rowBytes and the size of pixels must be set before the load starts, because RowSink places rows
// by them; Load does both.
struct Rows {
  std::vector<uint8_t> pixels;
  int rowBytes = 0;
  // firstFlags of -1 means no call has come yet. RowSink keeps the first value it sees there and
  // overwrites lastFlags on each call.
  int calls = 0, lastFlags = 0, firstFlags = -1;
  int rowsSeen = 0;
};

// Copies count rows to their place by row number, counted from the top of the target bitmap, so
// for a region from the region's own first row. It returns 1 to go on and an error to stop. The
// counters move before the bounds check, so a refused block is still counted.
int RowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t flags, int32_t row, int32_t count, void* user) {
  Rows* out = static_cast<Rows*>(user);
  if (out->firstFlags < 0)
    out->firstFlags = static_cast<int>(flags);
  out->lastFlags = static_cast<int>(flags);
  out->calls++;
  out->rowsSeen += count;
  // Rows past the end of the buffer are refused, not copied. This also covers a page for which
  // Load left the buffer empty.
  if (static_cast<size_t>(row + count) * out->rowBytes > out->pixels.size())
    return VK_ERR_BAD_POSITION;
  memcpy(&out->pixels[static_cast<size_t>(row) * out->rowBytes], rows, static_cast<size_t>(count) * out->rowBytes);
  return 1;
}

struct Region {
  int left, top, width, height;
};

// Runs one page load into memory and returns the plug-in's status. Width, height and bpp describe
// the bitmap, not the file, so tests can pass values that don't match and expect a refusal. With a
// region, the bitmap must have the region's size as stored, which for turned pictures is not its
// viewed size.
int32_t Load(const std::string& path, int width, int height, int bpp, Rows* out, int32_t* loadStatus = nullptr,
             const Region* region = nullptr, FilterLoadOptions* options = nullptr) {
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), width, height, bpp);
  // Rows are rounded up to whole bytes and not aligned further: 257 pixels of 24 bits give 6168
  // bits, so 771 bytes.
  out->rowBytes = (width * bpp + 7) / 8;
  // No room for frames that must be refused before any row arrives.
  int64_t bytes = static_cast<int64_t>(out->rowBytes) * height;
  // The limit is 64 MiB. The 2000 x 1500 colour fixture needs 9,000,000 bytes and fits; 65535 x
  // 65535 in 24 bits would need about 12.9 GB and gets an empty buffer instead. The product is
  // taken in 64 bits because it overflows 32.
  out->pixels.assign(bytes <= (1 << 26) ? static_cast<size_t>(bytes) : 0, 0);
  // Just the row count and the pixels start afresh. The call count and the flags carry over when
  // one Rows serves several loads, so the tests that check flags use a new one for each load.
  out->rowsSeen = 0;
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  FilterLoadRecord record = CmpLoadRecord(path.c_str(), &bitmap, RowSink, out, &info, options);
  if (region) {
    record.RegionFlag = 1;
    record.RegionLeft = region->left, record.RegionTop = region->top;
    record.RegionWidth = region->width, record.RegionHeight = region->height;
  }
  int32_t status = fltLoadCMP(&record);
  // Copied on failure as well, since a damaged stream reports through both the return value and
  // this field, and a tolerant load through this field alone.
  if (loadStatus)
    *loadStatus = record.LoadStatus;
  // Freed on success and refusal alike; the tests that compare V_GetMemoryInUse before and after
  // depend on it.
  V_FreeBitmap(&bitmap);
  return status;
}

// An existing file is replaced whole, so a test can put a changed copy back to its first state by
// writing it again.
void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Fixtures that both comparisons with djpeg pass over, even where a reference picture exists.
const std::set<std::string> kNotSequential = {"cmyk.jpg", "nodht.jpg", "compound.jpg",
                                              "prefix5000.jpg"};

// Takes each fixture with a reference picture through the information call and then a load of the
// size and depth it reported, as a host would. The limits here are loose, on largest error, share
// of larger errors and signal to noise; the next test demands equality.
TEST(CmpFilter, LoadsEqualDjpeg) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
  // Taken before the first load and compared after the last, so a block kept by any load in the
  // loop shows as a difference.
  int64_t memoryBefore = V_GetMemoryInUse();
  for (const std::string& name : f.names()) {
    Pnm want;
    if (kNotSequential.count(name) || !ReadPnm(f.dir() + "/" + name + ".ppm", &want))
      continue;
    std::string path = f.dir() + "/" + name;
    FilterFileInfo info;
    ASSERT_EQ(Info(path, &info), 1) << name;
    // Size and depth stop the test when wrong, because the loops below index both pictures with
    // the reference's width, height and channels.
    ASSERT_EQ(info.Width, want.width) << name;
    ASSERT_EQ(info.Height, want.height) << name;
    const bool grey = want.channels == 1;
    ASSERT_EQ(info.BitsPerPixel, grey ? 8 : 24) << name;
    EXPECT_STREQ(info.Compression, "JPEG") << name;
    Rows rows;
    ASSERT_EQ(Load(path, info.Width, info.Height, info.BitsPerPixel, &rows), 1) << name;
    EXPECT_EQ(rows.rowsSeen, info.Height) << name;
    // The first delivery must carry bit 4 and the last one bit 8. A page that comes in a single
    // call must therefore carry both, which is why the bits are masked and not compared whole.
    EXPECT_EQ(rows.firstFlags & 4, 4) << name;
    EXPECT_EQ(rows.lastFlags & 8, 8) << name;
    int maxDiff = 0, overThree = 0;
    double squared = 0;
    for (int y = 0; y < want.height; y++)
      for (int x = 0; x < want.width; x++)
        for (int ch = 0; ch < want.channels; ch++) {
          // The reference is packed, while the loaded rows step by rowBytes. For x = 5 in a colour
          // row the red sample is byte 15 of the reference row and byte 5 * 3 + 2 = 17 of the
          // loaded one.
          int w = want.pixels[(static_cast<size_t>(y) * want.width + x) * want.channels + ch];
          // The rows hold blue, green, red.
          int o = rows.pixels[static_cast<size_t>(y) * rows.rowBytes + x * want.channels + (grey ? 0 : 2 - ch)];
          int d = abs(o - w);
          maxDiff = std::max(maxDiff, d);
          overThree += d > 3;
          squared += d * d;
        }
    double samples = static_cast<double>(want.width) * want.height * want.channels;
    double mse = squared / samples;
    // Equal pictures have no error to divide by, so 99 stands in for infinity. The limit of 45 dB
    // below allows a mean squared error of about 2.06.
    double psnr = mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse);
    if (grey) {
      EXPECT_LE(maxDiff, 2) << name;
    } else {
      // As the converter tests: pure noise may reach 4 on a few samples.
      EXPECT_LE(maxDiff, 4) << name;
      // At most one sample in 10000 may be off by more than 3. A 257 x 131 colour picture has
      // 101001 samples, so 10 may be and 11 fail.
      EXPECT_LE(overThree * 10000.0, samples) << name;
    }
    EXPECT_GE(psnr, 45) << name;
    files++;
  }
  // Fixtures without a readable reference are passed over silently; this count keeps the test from
  // passing when the references were not made.
  EXPECT_GT(files, 75);
  EXPECT_EQ(V_GetMemoryInUse(), memoryBefore);
}

// The accurate integer transform and the converter's rounding give djpeg's
// own samples: grey and colour rows (4:4:4, 4:2:2, 4:2:0 replicated, RGB,
// restarts, every quality) equal its integer decode byte for byte.
TEST(CmpFilter, RowsEqualDjpegIntegerDecodeExactly) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int greyFiles = 0, colourFiles = 0;
  for (const std::string& name : f.names()) {
    Pnm want;
    if (kNotSequential.count(name) || !ReadPnm(f.dir() + "/" + name + ".ppm", &want))
      continue;
    const bool grey = want.channels == 1;
    Rows rows;
    ASSERT_EQ(Load(f.dir() + "/" + name, want.width, want.height, grey ? 8 : 24, &rows), 1) << name;
    // Two measures of one failure: maxDiff tells how far the worst sample is off, off tells how
    // many differ. Many samples off by 1 point to rounding, a few far off to a misplaced block or
    // row.
    int maxDiff = 0, off = 0;
    for (int y = 0; y < want.height; y++)
      for (int x = 0; x < want.width; x++)
        for (int ch = 0; ch < want.channels; ch++) {
          const int w = want.pixels[(static_cast<size_t>(y) * want.width + x) * want.channels + ch];
          const int o = rows.pixels[static_cast<size_t>(y) * rows.rowBytes + x * want.channels + (grey ? 0 : 2 - ch)];
          maxDiff = std::max(maxDiff, abs(o - w));
          off += o != w;
        }
    EXPECT_EQ(maxDiff, 0) << name;
    EXPECT_EQ(off, 0) << name;
    (grey ? greyFiles : colourFiles)++;
  }
  // Counted apart, so that a lack of grey references can't hide behind the many colour ones, or
  // the other way round.
  EXPECT_GT(greyFiles, 5);
  EXPECT_GT(colourFiles, 60);
}

// Checks the fields a host reads before it loads: the format code, which differs between the
// 4:4:4, 4:2:0, 4:2:2 and Exif fixtures, the page numbers, the size, the view perspective and the
// resolution.
TEST(CmpFilter, InformationFields) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  struct Case {
    const char* name;
    int format;
  } cases[] = {{"grad_257x131_444.jpg", 10}, {"grad_257x131_420.jpg", 21}, {"grad_257x131_422.jpg", 23},
               {"grad_257x131_grey.jpg", 10}, {"exif_o6.jpg", 101}};
  for (const Case& c : cases) {
    FilterFileInfo info;
    ASSERT_EQ(Info(f.dir() + "/" + c.name, &info), 1) << c.name;
    EXPECT_EQ(info.Format, c.format) << c.name;
    EXPECT_EQ(info.PageNumber, 1);
    EXPECT_EQ(info.TotalPages, 1);
    // The size is that of the unpacked page, not of the file, with rows rounded to bytes and no
    // further: 131 * 771 = 101001 for a 257 x 131 colour picture and 33667 for the grey one.
    EXPECT_EQ(info.SizeDisk, static_cast<uint64_t>(info.Height) * ((info.Width * info.BitsPerPixel + 7) / 8));
  }
  FilterFileInfo info;
  ASSERT_EQ(Info(f.dir() + "/exif_o6.jpg", &info), 1);
  EXPECT_EQ(info.ViewPerspective, 6);
  // 300 dots per centimetre.
  EXPECT_EQ(info.XResolution, (300 * 254 + 50) / 100);
  FilterLoadOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  // With this option the orientation is ignored: the file that answered 6 above must now answer 1,
  // the untouched view.
  options.CodecFlags = 0x200000;
  ASSERT_EQ(Info(f.dir() + "/exif_o6.jpg", &info, &options), 1);
  EXPECT_EQ(info.ViewPerspective, 1);
  // The progressive form is identified, and its name says so.
  std::string progressive = f.dir() + "/progressive.jpg";
  ASSERT_EQ(system(("cjpeg -progressive -outfile '" + progressive + "' '" + f.dir() + "/grad_257x131.ppm'").c_str()), 0);
  ASSERT_EQ(Info(progressive, &info), 1);
  EXPECT_STREQ(info.Compression, "Progressive JPEG");
}

// Densities as JFIF and Exif store them: dots per inch as they are, per
// centimetre converted, and without a unit (JFIF unit 0, Exif resolution
// unit 1) an aspect ratio: small values scaled by 150, info flag 0x20000
// telling the host the resolution is its default.
TEST(CmpFilter, DensityWithAndWithoutUnit) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::string src = f.dir() + "/grad_257x131.ppm";
  struct Case {
    const char* name;
    const char* make;  // the command after the source, writing to the name
    // The expected dots per inch. Without a unit, 2x1 becomes 300 by 150 and keeps its shape,
    // while 72x72 is large enough to stay as it is; 100 per centimetre becomes 254.
    int x, y;
    // Whether the flag for a missing unit is expected. It follows the unit and not the scaling:
    // the 72x72 file has it although its numbers are unchanged.
    bool aspect;
  } cases[] = {
      {"dens_none_1x1.jpg", "convert SRC -units Undefined -density 1x1 OUT", 150, 150, true},
      {"dens_none_2x1.jpg", "convert SRC -units Undefined -density 2x1 OUT", 300, 150, true},
      {"dens_none_72.jpg", "convert SRC -units Undefined -density 72x72 OUT", 72, 72, true},
      {"dens_inch.jpg", "convert SRC -units PixelsPerInch -density 200x100 OUT", 200, 100, false},
      {"dens_cm.jpg", "convert SRC -units PixelsPerCentimeter -density 100 OUT", 254, 254, false},
      {"dens_exif_none.jpg",
       "cjpeg -outfile OUT SRC && exiftool -q -overwrite_original -JFIF:all= -XResolution=1 -YResolution=1 "
       "-ResolutionUnit=None OUT",
       150, 150, true},
      {"dens_exif_inch.jpg",
       "cjpeg -outfile OUT SRC && exiftool -q -overwrite_original -JFIF:all= -XResolution=96 -YResolution=96 "
       "-ResolutionUnit=inches OUT",
       96, 96, false},
  };
  for (const Case& c : cases) {
    const std::string out = f.dir() + "/" + c.name;
    std::string cmd = c.make;
    // Each search starts from the front again and the loop ends when no mark is left, so neither
    // path may contain SRC or OUT itself. The quotes let the shell take paths with spaces.
    for (size_t at; (at = cmd.find("SRC")) != std::string::npos;)
      cmd.replace(at, 3, "'" + src + "'");
    for (size_t at; (at = cmd.find("OUT")) != std::string::npos;)
      cmd.replace(at, 3, "'" + out + "'");
    ASSERT_EQ(system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
    FilterFileInfo info;
    ASSERT_EQ(Info(out, &info), 1) << c.name;
    EXPECT_EQ(info.XResolution, c.x) << c.name;
    EXPECT_EQ(info.YResolution, c.y) << c.name;
    EXPECT_EQ((info.Flags & 0x20000) != 0, c.aspect) << c.name;
  }
}

// Loads the whole page once and compares each region with the same rectangle cut from it. Colour
// is interpolated or repeated across block edges, so a region decoded with the wrong starting
// offset shows at its borders.
TEST(CmpFilter, RegionsEqualCropsOfTheWholePage) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  for (const char* name : {"grad_257x131_420.jpg", "noise_257x131_422.jpg", "edges_257x131_rst.jpg",
                           "grad_257x131_grey.jpg", "noise_7x9_444.jpg"}) {
    std::string path = f.dir() + "/" + name;
    FilterFileInfo info;
    ASSERT_EQ(Info(path, &info), 1) << name;
    Rows whole;
    ASSERT_EQ(Load(path, info.Width, info.Height, info.BitsPerPixel, &whole), 1) << name;
    const int bytes = info.BitsPerPixel / 8;
    // Odd offsets, across MCU edges, the last column and row, one pixel.
    const Region regions[] = {{1, 1, 5, 3},
                              {15, 7, 19, 33},
                              {info.Width - 3, info.Height - 2, 3, 2},
                              {0, 0, info.Width, 1},
                              {info.Width / 2, info.Height / 2, 1, 1}};
    for (const Region& r : regions) {
      // The list is shared by pictures of different size. In the 7 x 9 one the region at 15,7 does
      // not fit and is passed over, while the 5 x 3 one at 1,1 does fit.
      if (r.left + r.width > info.Width || r.top + r.height > info.Height)
        continue;
      Rows part;
      ASSERT_EQ(Load(path, r.width, r.height, info.BitsPerPixel, &part, nullptr, &r), 1)
          << name << " " << r.left << "," << r.top;
      EXPECT_EQ(part.rowsSeen, r.height);
      EXPECT_EQ(part.firstFlags & 4, 4);
      EXPECT_EQ(part.lastFlags & 8, 8);
      // Row y of the region is row top + y of the page, starting left * bytes into it. Both rows
      // are reached by their own rowBytes, as the two bitmaps differ in width.
      for (int y = 0; y < r.height; y++)
        ASSERT_EQ(memcmp(&part.pixels[static_cast<size_t>(y) * part.rowBytes],
                         &whole.pixels[static_cast<size_t>(r.top + y) * whole.rowBytes + r.left * bytes],
                         static_cast<size_t>(r.width) * bytes),
                  0)
            << name << " region " << r.left << "," << r.top << " row " << y;
    }
  }
  // Regions outside the frame or empty, and a bitmap not of the region's size.
  std::string path = f.dir() + "/grad_257x131_420.jpg";
  Rows rows;
  // The picture is 257 x 131. The regions start left of it, end at column 258, end at row 132, and
  // have no width.
  for (const Region& r : {Region{-1, 0, 4, 4}, Region{250, 0, 8, 4}, Region{0, 130, 4, 2}, Region{0, 0, 0, 4}}) {
    // The region without width still gets a bitmap one column wide, so the load is called with a
    // real bitmap and the refusal comes from the region.
    EXPECT_EQ(Load(path, r.width > 0 ? r.width : 1, r.height, 24, &rows, nullptr, &r), VK_ERR_CODEC_SIZE)
        << r.left << "," << r.top;
  }
  const Region r = {3, 3, 10, 10};
  // The region lies within the picture, but the bitmap has 11 columns for its 10: the sizes must
  // be equal, a larger bitmap is not enough.
  EXPECT_EQ(Load(path, 11, 10, 24, &rows, nullptr, &r), VK_ERR_CODEC_SIZE);
}

// The file with its Exif orientation set to view (IFD0 tag 0x0112 patched).
std::vector<uint8_t> WithOrientation(const std::string& path, int view) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The length is given because the two zero bytes belong to the mark and would otherwise end the
  // string after four letters.
  const std::string exif("Exif\0\0", 6);
  const auto at = std::search(d.begin(), d.end(), exif.begin(), exif.end());
  if (at == d.end())
    return {};
  // Offsets inside the Exif block count from here, the byte order mark just after the six-byte
  // header, and not from the start of the file.
  const size_t tiff = static_cast<size_t>(at - d.begin()) + 6;
  const bool little = d[tiff] == 'I';
  // Reads n bytes in the file's byte order, lowest byte first. For big-endian 01 12, i = 0 takes
  // the second byte, 0x12, and i = 1 the first as 0x01 << 8, which gives 0x0112.
  auto get = [&](size_t p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
      v |= static_cast<uint32_t>(d[p + (little ? i : n - 1 - i)]) << (8 * i);
    return v;
  };
  const size_t ifd = tiff + get(tiff + 4, 4);
  // The directory is a 16-bit count followed by entries of 12 bytes: tag, type, count, and the
  // value at byte 8.
  for (uint32_t i = 0, n = get(ifd, 2); i < n; i++) {
    const size_t e = ifd + 2 + 12 * i;
    if (get(e, 2) == 0x0112) {
      // A 16-bit value sits in the first two of the four value bytes in either byte order. View 6
      // is written 06 00 in a little-endian file and 00 06 in a big-endian one.
      d[e + 8 + (little ? 0 : 1)] = static_cast<uint8_t>(view);
      d[e + 8 + (little ? 1 : 0)] = 0;
      return d;
    }
  }
  return {};
}

// Stored 24-bit rows as they are viewed in the given perspective.
std::vector<uint8_t> Viewed(const Rows& rows, int width, int height, int view, int* viewWidth, int* viewHeight) {
  // Views 5 to 8 exchange rows and columns, so a stored 257 x 131 picture is viewed as 131 x 257.
  const bool turned = view >= 5;
  const int dw = turned ? height : width, dh = turned ? width : height;
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 3);
  for (int y = 0; y < dh; y++)
    for (int x = 0; x < dw; x++) {
      // c and r are the stored column and row shown at viewed position (x, y). View 1 has no case
      // and keeps them as they are.
      int c = x, r = y;
      switch (view) {
        case 2: c = dw - 1 - x; break;
        case 3: c = dw - 1 - x, r = dh - 1 - y; break;
        case 4: r = dh - 1 - y; break;
        case 5: c = y, r = x; break;
        // A quarter turn clockwise. With 257 x 131 stored, dw is 131, so the viewed top left
        // corner comes from column 0 of row 130, the stored bottom left.
        case 6: c = y, r = dw - 1 - x; break;
        case 7: c = dh - 1 - y, r = dw - 1 - x; break;
        // A quarter turn the other way: for the same picture the viewed top left corner comes from
        // column 256 of row 0, the stored top right.
        case 8: c = dh - 1 - y, r = x; break;
      }
      memcpy(&out[(static_cast<size_t>(y) * dw + x) * 3], &rows.pixels[static_cast<size_t>(r) * rows.rowBytes + c * 3], 3);
    }
  *viewWidth = dw, *viewHeight = dh;
  return out;
}

// A region is asked as the picture is viewed: in each of the eight view
// perspectives, sequential and progressive, the region loaded and viewed
// equals the crop of the whole page viewed; option 0x200000 takes it as
// stored.
TEST(CmpFilter, RegionsFollowTheViewPerspective) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const char* tmp = getenv("TMPDIR");
  // The process number keeps two test runs at the same time from writing each other's files.
  const std::string base = std::string(tmp ? tmp : "/tmp") + "/cmp_view_" + std::to_string(getpid());
  struct Remove {
    std::vector<std::string> paths;
    // A failed ASSERT returns from the test at once; the destructor still removes the files then.
    // Paths are added before the files are written, and unlinking one that was never made does no
    // harm.
    ~Remove() {
      for (const std::string& p : paths)
        unlink(p.c_str());
    }
  } remove;
  const std::string progressive = base + "_prog.jpg";
  remove.paths.push_back(progressive);
  // jpegtran rearranges the coefficients without loss, and -copy all carries the Exif block over.
  // WithOrientation would find nothing to patch without it.
  ASSERT_EQ(system(("jpegtran -progressive -copy all -outfile '" + progressive + "' '" + f.dir() + "/exif_o6.jpg'").c_str()), 0);
  for (const std::string& source : {f.dir() + "/exif_o6.jpg", progressive}) {
    FilterFileInfo info;
    ASSERT_EQ(Info(source, &info), 1);
    const int width = info.Width, height = info.Height;
    Rows whole;
    // Loaded once per source, as stored. Patching the orientation leaves the samples alone, so
    // this page serves as the reference for all eight views.
    ASSERT_EQ(Load(source, width, height, 24, &whole), 1);
    for (int view = 1; view <= 8; view++) {
      const std::string path = base + "_v" + std::to_string(view) + ".jpg";
      remove.paths.push_back(path);
      const std::vector<uint8_t> bytes = WithOrientation(source, view);
      ASSERT_FALSE(bytes.empty());
      WriteFile(path, bytes);
      ASSERT_EQ(Info(path, &info), 1);
      // Confirms that the patch took effect. If the plug-in still saw the old orientation, the
      // comparisons below would test the wrong view.
      ASSERT_EQ(info.ViewPerspective, view);
      int dw = 0, dh = 0;
      const std::vector<uint8_t> page = Viewed(whole, width, height, view, &dw, &dh);
      // Given in viewed coordinates, so the edge cases are built from dw and dh: the far corner,
      // the full first row and a full-height single column.
      const Region regions[] = {{1, 1, 5, 3}, {15, 7, 19, 33}, {dw - 3, dh - 2, 3, 2}, {0, 0, dw, 1}, {9, 0, 1, dh}};
      for (const Region& r : regions) {
        SCOPED_TRACE(source + " view " + std::to_string(view) + " region " + std::to_string(r.left) + "," +
                     std::to_string(r.top) + " " + std::to_string(r.width) + "x" + std::to_string(r.height));
        // The bitmap receives stored rows, so in a turned view its sides are exchanged: a region
        // viewed as 5 x 3 is loaded into a bitmap 3 wide and 5 high.
        const int sw = view >= 5 ? r.height : r.width, sh = view >= 5 ? r.width : r.height;
        Rows part;
        ASSERT_EQ(Load(path, sw, sh, 24, &part, nullptr, &r), 1);
        int pw = 0, ph = 0;
        // The part is turned by the same mapping as the page. Comparing in viewed space checks
        // both that the right stored rectangle was chosen and that its rows came in stored order.
        const std::vector<uint8_t> seen = Viewed(part, sw, sh, view, &pw, &ph);
        ASSERT_EQ(pw, r.width);
        ASSERT_EQ(ph, r.height);
        for (int y = 0; y < r.height; y++)
          ASSERT_EQ(memcmp(&seen[static_cast<size_t>(y) * pw * 3],
                           &page[(static_cast<size_t>(r.top + y) * dw + r.left) * 3], static_cast<size_t>(pw) * 3),
                    0)
              << "row " << y;
      }
      // Past the viewed picture's edge; and a bitmap of the region's viewed size when turned.
      const Region past = {0, 0, dw + 1, 1};
      Rows rows;
      EXPECT_EQ(Load(path, dw + 1, 1, 24, &rows, nullptr, &past), VK_ERR_CODEC_SIZE);
      if (view >= 5) {
        // In a turned view this region needs a bitmap 2 wide and 7 high. One of 7 x 2 holds as
        // many pixels but is refused.
        const Region wide = {0, 0, 7, 2};
        EXPECT_EQ(Load(path, 7, 2, 24, &rows, nullptr, &wide), VK_ERR_CODEC_SIZE);
      }
    }
    // Orientation ignored: the region is taken in stored rows and columns.
    FilterLoadOptions options;
    memset(&options, 0, sizeof(options));
    options.uStructSize = sizeof(options);
    options.CodecFlags = 0x200000;
    const Region r = {200, 3, 50, 4};
    Rows part;
    // Uses the view 6 file that the loop above has just written for this source, so it must come
    // after the loop. The result is compared with the stored page without turning.
    ASSERT_EQ(Load(base + "_v6.jpg", r.width, r.height, 24, &part, nullptr, &r, &options), 1);
    for (int y = 0; y < r.height; y++)
      ASSERT_EQ(memcmp(&part.pixels[static_cast<size_t>(y) * part.rowBytes],
                       &whole.pixels[static_cast<size_t>(r.top + y) * whole.rowBytes + r.left * 3], r.width * 3),
                0);
  }
}

// Decodes the files one after another for reference, then all at once. State shared between loads
// would show as changed pixels, a failed status or memory not given back.
TEST(CmpFilter, ParallelLoadsEqualOneByOne) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  // Two threads share a file; one file is arithmetic-coded.
  constexpr int kFiles = 9;
  const char* names[kFiles] = {"grad_257x131_420.jpg", "noise_257x131_422.jpg", "edges_257x131_rst.jpg",
                               "grad_257x131_grey.jpg", "noise_257x131_444.jpg", "edges_257x131_opt.jpg",
                               "big_2000x1500.jpg",    "big_2000x1500.jpg",    "arith.jpg"};
  std::vector<Rows> alone(kFiles), together(kFiles);
  std::vector<FilterFileInfo> info(kFiles);
  for (int i = 0; i < kFiles; i++) {
    ASSERT_EQ(Info(f.dir() + "/" + names[i], &info[i]), 1) << names[i];
    ASSERT_EQ(Load(f.dir() + "/" + names[i], info[i].Width, info[i].Height, info[i].BitsPerPixel, &alone[i]), 1);
  }
  // Taken after the loads made one by one, so the difference measures the threaded loads alone.
  int64_t memoryBefore = V_GetMemoryInUse();
  // The vectors get their full size before the threads start and each thread writes just its own
  // element, so no element moves and no lock is needed.
  std::vector<int32_t> results(kFiles, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kFiles; i++)
    threads.emplace_back([&, i] {
      results[i] = Load(f.dir() + "/" + names[i], info[i].Width, info[i].Height, info[i].BitsPerPixel, &together[i]);
    });
  // The results may be read only after every thread has ended; the references to locals captured
  // by the threads also require it.
  for (std::thread& t : threads)
    t.join();
  for (int i = 0; i < kFiles; i++) {
    EXPECT_EQ(results[i], 1) << names[i];
    EXPECT_TRUE(together[i].pixels == alone[i].pixels) << names[i];
  }
  EXPECT_EQ(V_GetMemoryInUse(), memoryBefore);
}

// 12-bit grey written by libjpeg-tools' jpeg from a PGM of maxval 4095.
TEST(CmpFilter, TwelveBitGreyIntoSixteenBitRows) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  if (system("command -v jpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libjpeg-tools' jpeg is not installed";
  const int w = 67, h = 45;
  const std::string pgm = f.dir() + "/twelve.pgm", jpg = f.dir() + "/twelve.jpg", back = f.dir() + "/twelve_back.pgm";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n" << w << " " << h << "\n4095\n";
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // A slanted ramp through the whole 12-bit range. It wraps at 4096: at x = 66, y = 44 the
        // sum 5654 becomes 1558, which adds hard edges to the smooth slopes.
        int v = (x * 61 + y * 37) % 4096;
        // A PGM whose maximum is above 255 stores two bytes per sample, the high one first.
        out.put(static_cast<char>(v >> 8)).put(static_cast<char>(v & 255));
      }
  }
  ASSERT_EQ(system(("jpeg -q 85 '" + pgm + "' '" + jpg + "' >/dev/null 2>&1").c_str()), 0);
  // The coding is lossy, so the samples written above can't serve as the reference; the same
  // tool's own decode does.
  ASSERT_EQ(system(("jpeg '" + jpg + "' '" + back + "' >/dev/null 2>&1").c_str()), 0);
  // libjpeg-turbo's 8-bit djpeg refuses it: the stream is of precision 12.
  EXPECT_NE(system(("djpeg -outfile /dev/null '" + jpg + "' 2>/dev/null").c_str()), 0);
  FilterFileInfo info;
  ASSERT_EQ(Info(jpg, &info), 1);
  ASSERT_EQ(info.Width, w);
  ASSERT_EQ(info.Height, h);
  // The information tells the stream's precision, 12, while the load wants a 16-bit bitmap. The
  // depth can't be passed straight on as the 8 and 24 bit tests do.
  EXPECT_EQ(info.BitsPerPixel, 12);
  Rows rows;
  EXPECT_EQ(Load(jpg, w, h, 24, &rows), VK_ERR_UNSUPPORTED_DEPTH);
  ASSERT_EQ(Load(jpg, w, h, 16, &rows), 1);
  std::ifstream in(back, std::ios::binary);
  std::string magic;
  int bw = 0, bh = 0, maxval = 0;
  in >> magic >> bw >> bh >> maxval;
  in.get();
  ASSERT_EQ(bw, w);
  ASSERT_EQ(bh, h);
  std::vector<uint8_t> ref(static_cast<size_t>(w) * h * 2);
  in.read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size()));
  ASSERT_TRUE(in);
  int maxDiff = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The two sides differ in byte order: the PGM has the high byte first, the loaded rows the
      // low byte. The values are compared unscaled, so the rows hold 0 to 4095 and are not
      // stretched to 16 bits.
      int want = (ref[(static_cast<size_t>(y) * w + x) * 2] << 8) | ref[(static_cast<size_t>(y) * w + x) * 2 + 1];
      const uint8_t* p = &rows.pixels[static_cast<size_t>(y) * rows.rowBytes + 2 * x];
      maxDiff = std::max(maxDiff, abs((p[0] | (p[1] << 8)) - want));
    }
  EXPECT_LE(maxDiff, 4);
}

// The library exports the entry points and the module glue, and nothing of
// the codec; the forwarders check their records.
TEST(CmpFilter, ExportsAndForwarders) {
  Dl_info where;
  // Finds the library through the address of one of its functions, so the test needs no path.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&fltInfoCMP), &where), 0);
  // RTLD_NOLOAD gives a handle to the copy already in the process and fails if there is none. It
  // still adds a reference, which the dlclose at the end gives back.
  void* module = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr) << where.dli_fname;
  for (const char* name : {"fltInfoCMP", "fltLoadCMP", "fltInfo", "fltLoad", "VORK_Load", "RegisterCleanupFunction",
                           "fltLoadBufferBands"})
    EXPECT_NE(dlsym(module, name), nullptr) << name;
  // dlsym on a handle also looks through the library's dependencies, so these names must be
  // visible in none of them either.
  for (const char* name : {"ReadRows", "PrepareDecode", "JpegReadHeaders", "DctCodecCreate", "CmpInfo"})
    EXPECT_EQ(dlsym(module, name), nullptr) << name;
  auto info = reinterpret_cast<int (*)(FilterInfoRecord*)>(dlsym(module, "fltInfo"));
  auto load = reinterpret_cast<int (*)(FilterLoadRecord*)>(dlsym(module, "fltLoad"));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(info(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(load(nullptr), VK_ERR_INVALID_PARAMETER);
  dlclose(module);
}

// Every family-name export hands its record to the plug-in's own entry
// point: on copies of one Exif file both answer alike and leave the same
// bytes (reads, edits and refusals alike); a null record is -13.
TEST(CmpFilter, EveryForwarderAnswersAsItsTarget) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  Dl_info where;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&fltInfoCMP), &where), 0);
  void* module = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  const std::vector<uint8_t> source = f.Read("exif_o6.jpg");
  // Static, as are the two below, so that the lambdas without a capture list in the table can use
  // them.
  static CmpCommentEntry comments[CMP_COMMENT_COUNT];
  // The length counts the nine letters without a closing zero.
  comments[CMP_COMMENT_JPEG] = {"forwarded", 9};
  static uint16_t orientation = 3;
  static char buffer[4096];
  using Call = std::function<int(void*, const char*)>;
  // One record serves get, set, enumerate and delete. Tag 274 is the orientation, 0x0112; type 3
  // is a 16-bit value, so one of them makes 2 bytes.
  auto tag = [](int (*fn)(CmpTagRecord*), const char* path) {
    CmpTagRecord r = {};
    r.FileName = path;
    r.Tag = 274;
    r.Type = 3;
    r.Count = 1;
    r.Data = &orientation;
    r.DataSize = 2;
    r.Callback = [](int32_t, uint16_t, uint16_t, uint32_t, const void*, uint32_t, void*) { return 1; };
    return fn(&r);
  };
  auto comment = [](int (*fn)(CmpCommentRecord*), const char* path) {
    CmpCommentRecord r = {path, CMP_COMMENT_JPEG, buffer, sizeof buffer, nullptr, nullptr};
    return fn(&r);
  };
  // Starts from a zeroed handle. The status is kept first, then whatever bitmap the call put there
  // is freed, so repeated calls leave nothing behind.
  auto stamp = [](int (*fn)(CmpStampRecord*), const char* path) {
    BITMAPHANDLE b;
    memset(&b, 0, sizeof b);
    CmpStampRecord r = {path, &b, nullptr, 0};
    const int status = fn(&r);
    V_FreeBitmap(&b);
    return status;
  };
  struct Pair {
    const char* forwarder;
    const char* target;
    // dlsym gives untyped pointers and each export takes its own record type, so the table stores
    // a function that casts the pointer and builds the matching record.
    Call call;
  } pairs[] = {
      {"fltComment", "fltCommentCMP", [&](void* fn, const char* p) { return comment(reinterpret_cast<int (*)(CmpCommentRecord*)>(fn), p); }},
      {"fltDeleteComment", "fltDeleteCommentCMP", [&](void* fn, const char* p) { return comment(reinterpret_cast<int (*)(CmpCommentRecord*)>(fn), p); }},
      {"fltSetComment", "fltSetCommentCMP",
       [](void* fn, const char* p) {
         CmpSetCommentRecord r = {};
         r.FileName = p;
         r.Comments = comments;
         return reinterpret_cast<int (*)(CmpSetCommentRecord*)>(fn)(&r);
       }},
      {"fltGetTag", "fltGetTagCMP", [&](void* fn, const char* p) { return tag(reinterpret_cast<int (*)(CmpTagRecord*)>(fn), p); }},
      {"fltSetTag", "fltSetTagCMP", [&](void* fn, const char* p) { return tag(reinterpret_cast<int (*)(CmpTagRecord*)>(fn), p); }},
      {"fltEnumTags2", "fltEnumTagsCMP", [&](void* fn, const char* p) { return tag(reinterpret_cast<int (*)(CmpTagRecord*)>(fn), p); }},
      {"fltDeleteTag", "fltDeleteTagCMP", [&](void* fn, const char* p) { return tag(reinterpret_cast<int (*)(CmpTagRecord*)>(fn), p); }},
      {"fltGetMarkers", "fltGetMarkersCMP",
       [](void* fn, const char* p) {
         CmpMarkerRecord r = {p, [](int32_t, uint32_t, const uint8_t*, void*, void*) { return 0; }, nullptr};
         return reinterpret_cast<int (*)(CmpMarkerRecord*)>(fn)(&r);
       }},
      {"fltGetStamp", "fltGetStampCMP", [&](void* fn, const char* p) { return stamp(reinterpret_cast<int (*)(CmpStampRecord*)>(fn), p); }},
      {"fltSetStamp", "fltSetStampCMP", [&](void* fn, const char* p) { return stamp(reinterpret_cast<int (*)(CmpStampRecord*)>(fn), p); }},
      {"fltGetExtension", "fltGetExtensionCMP",
       [](void* fn, const char* p) {
         CmpExtensionRecord r = {p, nullptr, nullptr};
         const int status = reinterpret_cast<int (*)(CmpExtensionRecord*)>(fn)(&r);
         // The list is freed by the same export whether the forwarder or the target filled it.
         fltFreeExtensionCMP(r.List);
         return status;
       }},
      {"fltDeletePage", "fltDeletePage",
       [](void* fn, const char* p) {
         // Both names in this pair are the same export, so it just checks that equal files get
         // equal answers.
         CmpDeletePageRecord r = {p, 1};
         return reinterpret_cast<int (*)(CmpDeletePageRecord*)>(fn)(&r);
       }},
      {"fltLoadCMYKArray", "fltLoadCMYKArrayCMP",
       [](void* fn, const char* p) {
         CmpCmykLoadRecord r = {};
         r.FileName = p;
         return reinterpret_cast<int (*)(CmpCmykLoadRecord*)>(fn)(&r);
       }},
      {"fltSaveCMYKArray", "fltSaveCMYKArrayCMP",
       [](void* fn, const char* p) {
         CmpCmykSaveRecord r = {};
         r.FileName = p;
         return reinterpret_cast<int (*)(CmpCmykSaveRecord*)>(fn)(&r);
       }},
      {"fltSave", "fltSaveCMP",
       [](void* fn, const char* p) {
         FilterSaveRecord r;
         memset(&r, 0, sizeof r);
         r.FileName = p;
         return reinterpret_cast<int (*)(FilterSaveRecord*)>(fn)(&r);
       }},
      {"fltStartCompressBuffer", "fltStartCompressBufferCMP",
       [](void* fn, const char*) {
         CmpCompressStart r = {};
         return reinterpret_cast<int (*)(CmpCompressStart*)>(fn)(&r);
       }},
      {"fltCompressBuffer", "fltCompressBufferCMP",
       [](void* fn, const char*) {
         CmpCompressRecord r = {};
         return reinterpret_cast<int (*)(CmpCompressRecord*)>(fn)(&r);
       }},
      {"fltEndCompressBuffer", "fltEndCompressBufferCMP",
       [](void* fn, const char*) {
         // The buffer calls take no file, so for them the two copies must simply stay as they were
         // written.
         void* handle = nullptr;
         return reinterpret_cast<int (*)(void**)>(fn)(&handle);
       }},
  };
  // Equal answers alone would also come from a plug-in that refuses everything. The exact count at
  // the end shows that some of the calls really did their work.
  int succeeded = 0;
  for (const Pair& p : pairs) {
    void* forwarder = dlsym(module, p.forwarder);
    void* target = dlsym(module, p.target);
    ASSERT_NE(forwarder, nullptr) << p.forwarder;
    ASSERT_NE(target, nullptr) << p.target;
    EXPECT_EQ(reinterpret_cast<int (*)(void*)>(forwarder)(nullptr), VK_ERR_INVALID_PARAMETER) << p.forwarder;
    // Both copies are written anew for each pair, so an edit or deletion made by one pair can't
    // change what the next one meets.
    const std::string a = f.dir() + "/forward_a.jpg", b = f.dir() + "/forward_b.jpg";
    WriteFile(a, source);
    WriteFile(b, source);
    const int viaForwarder = p.call(forwarder, a.c_str()), viaTarget = p.call(target, b.c_str());
    EXPECT_EQ(viaForwarder, viaTarget) << p.forwarder;
    EXPECT_TRUE(ReadFile(a) == ReadFile(b)) << p.forwarder;
    succeeded += viaForwarder == VK_SUCCESS;
  }
  // The comment and tag edits, tag reads and the marker walk succeed; the
  // other calls refuse these records alike.
  EXPECT_EQ(succeeded, 6);
  dlclose(module);
}

// Each damaged or mismatched input must give its own error code, so a host can tell a short read
// from a bad format, a wrong depth and a wrong size.
TEST(CmpFilter, Refusals) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::string dir = f.dir();
  std::vector<uint8_t> base = f.Read("grad_257x131_420.jpg");
  FilterFileInfo info;
  Rows rows;
  // Empty and one-byte files: short read.
  WriteFile(dir + "/empty.jpg", {});
  EXPECT_EQ(Info(dir + "/empty.jpg", &info), VK_ERR_FILE_READ);
  WriteFile(dir + "/one.jpg", {0xFF});
  EXPECT_EQ(Info(dir + "/one.jpg", &info), VK_ERR_FILE_READ);
  // "VC": the frame form needs a descriptor no file carries; refused.
  std::vector<uint8_t> vc = {'V', 'C', 0, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  WriteFile(dir + "/vc.cmp", vc);
  EXPECT_EQ(Info(dir + "/vc.cmp", &info), VK_ERR_FORMAT);
  // A frame of 65535 x 65535 over a few hundred bytes is refused before any
  // page is allocated.
  std::vector<uint8_t> huge = base;
  size_t scan = 0;
  // Starts after the two-byte start marker and stops at the scan header, since the compressed data
  // behind it is of no interest here.
  for (size_t i = 2; i + 9 < huge.size(); i++) {
    // After the marker come two length bytes and the precision, so height and width are bytes 5 to
    // 8. Setting them to 0xFF makes both 65535.
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
      huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
    if (huge[i] == 0xFF && huge[i + 1] == 0xDA) {
      scan = i;
      break;
    }
  }
  ASSERT_GT(scan, 0u);
  // Keeps 300 bytes from the scan marker on, far too few for a frame of that size.
  huge.resize(scan + 300);
  WriteFile(dir + "/huge.jpg", huge);
  EXPECT_EQ(Info(dir + "/huge.jpg", &info), VK_ERR_FORMAT);
  EXPECT_EQ(Load(dir + "/huge.jpg", 65535, 65535, 24, &rows), VK_ERR_FORMAT);
  // Wrong depth and wrong size.
  std::string good = dir + "/grad_257x131_420.jpg";
  EXPECT_EQ(Load(good, 257, 131, 8, &rows), VK_ERR_UNSUPPORTED_DEPTH);
  EXPECT_EQ(Load(dir + "/grad_257x131_grey.jpg", 257, 131, 24, &rows), VK_ERR_UNSUPPORTED_DEPTH);
  EXPECT_EQ(Load(good, 200, 131, 24, &rows), VK_ERR_CODEC_SIZE);
  // 16-bit grey is the target of 12-bit streams only.
  EXPECT_EQ(Load(dir + "/grad_257x131_grey.jpg", 257, 131, 16, &rows), VK_ERR_UNSUPPORTED_DEPTH);
  // A stream cut inside its scan is damaged: the call fails with -7 and the
  // load status says so too.
  std::vector<uint8_t> cut(base.begin(), base.begin() + static_cast<long>(base.size() / 2));
  WriteFile(dir + "/cut.jpg", cut);
  int32_t loadStatus = 0;
  EXPECT_EQ(Load(dir + "/cut.jpg", 257, 131, 24, &rows, &loadStatus), VK_ERR_FILE_READ);
  EXPECT_EQ(loadStatus, VK_ERR_FILE_READ);
  EXPECT_EQ(rows.rowsSeen, 131);  // the rows after the damage came grey
  // Tolerant decoding delivers the page; the load status still says -7.
  FilterLoadOptions tolerant;
  memset(&tolerant, 0, sizeof(tolerant));
  tolerant.uStructSize = sizeof(tolerant);
  // This option is the one thing that differs from the load before: the same file and the same
  // damage now return 1, so a host using it must read the load status to learn of the damage.
  tolerant.CodecFlags = 0x10000;
  loadStatus = 0;
  EXPECT_EQ(Load(dir + "/cut.jpg", 257, 131, 24, &rows, &loadStatus, nullptr, &tolerant), 1);
  EXPECT_EQ(loadStatus, VK_ERR_FILE_READ);
  // Null records and a missing file.
  EXPECT_EQ(fltInfoCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoadCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Load(dir + "/no such file.jpg", 10, 10, 24, &rows), VK_ERR_FILE_NOT_OPENED);
}

}  // namespace
