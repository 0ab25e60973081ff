// JPEG saves through fltSaveCMP, judged by libjpeg-turbo: djpeg's verbose
// trace without warnings, PSNR beside cjpeg's at the same sampling and
// quality, the declared tables, and the hostile requests.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CmpLoadRecord.h"
#include "CmpPnm.h"
#include "Buffer/CmpBuffer.h"
#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "Meta/CmpMetaRecords.h"
#include "CMP/CmpHeader.h"
#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Ici/EncodeRun.h"
#include "Swcu/CUBUILD.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace cmpsave_test {

// The save tests' folder, removed when the test program ends.
struct SaveFolder {
  std::string path;
  SaveFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/vk_cmpsave_XXXXXX";
    path = mkdtemp(&pattern[0]) ? pattern : std::string(tmp ? tmp : "/tmp");
  }
  ~SaveFolder() {
    if (path.find("/vk_cmpsave_") != std::string::npos) system(("rm -rf '" + path + "'").c_str());
  }
};

std::string TempDir() {
  static SaveFolder folder;
  return folder.path;
}

bool HaveTool(const char* name) { return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> rgb;  // R, G, B or grey, top row first
};

// Smooth gradients with edges and fine texture: every frequency band in use.
Image MakeImage(int width, int height, int channels) {
  Image im{width, height, channels, std::vector<uint8_t>(static_cast<size_t>(width) * height * channels)};
  uint32_t seed = 7;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      seed = seed * 1103515245u + 12345u;
      int noise = static_cast<int>((seed >> 16) % 9) - 4;
      int disc = ((x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3)) < width * width / 16;
      int v[3] = {x * 255 / (width > 1 ? width - 1 : 1), y * 255 / (height > 1 ? height - 1 : 1),
                  disc ? 220 : 40 + ((x / 4 + y / 4) % 2) * 30};
      for (int c = 0; c < channels; c++) {
        int s = channels == 1 ? (v[0] + v[1] + v[2]) / 3 : v[c];
        s += noise;
        im.rgb[(static_cast<size_t>(y) * width + x) * channels + c] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
      }
    }
  return im;
}

struct Bitmap {
  BITMAPHANDLE handle;
  std::vector<uint8_t> data;
};

// A top-left BGR (or grey) bitmap of the image.
void ToBitmap(const Image& im, Bitmap* b) {
  memset(&b->handle, 0, sizeof b->handle);
  const int bpp = im.channels == 1 ? 8 : 24;
  const int stride = (im.width * bpp / 8 + 3) & ~3;
  b->data.assign(static_cast<size_t>(stride) * im.height, 0);
  for (int y = 0; y < im.height; y++)
    for (int x = 0; x < im.width; x++)
      for (int c = 0; c < im.channels; c++)
        b->data[static_cast<size_t>(y) * stride + x * im.channels + (im.channels == 3 ? 2 - c : c)] =
            im.rgb[(static_cast<size_t>(y) * im.width + x) * im.channels + c];
  BITMAPHANDLE& h = b->handle;
  h.uStructSize = VK_BITMAPHANDLE_SIZE;
  h.Data = b->data.data();
  h.BytesPerLine = stride;
  h.Width = im.width;
  h.Height = im.height;
  h.BitsPerPixel = bpp;
  h.DataSize = static_cast<int64_t>(b->data.size());
  h.Flags = VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  h.ViewPerspective = VK_VIEW_TOPLEFT;
  h.Order = VK_ORDER_BGR;
  h.XResolution = h.YResolution = 150;
}

int Save(BITMAPHANDLE* bitmap, const std::string& path, int format, int quality, FilterSaveOptions* options = nullptr,
         FilterSaveRecord* base = nullptr) {
  FilterSaveRecord r;
  if (base)
    r = *base;
  else
    memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = bitmap;
  r.Format = format;
  r.Quality = quality;
  r.Options = options;
  return fltSaveCMP(&r);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

struct ErrorTrap {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  int warnings = 0;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr info, int level) {
  if (level < 0)
    reinterpret_cast<ErrorTrap*>(info->err)->warnings++;
}

struct Decoded {
  bool ok = false;
  int warnings = 0, components = 0;
  Image image;
  std::vector<std::vector<int>> quant;  // zig-zag? natural order as libjpeg keeps it
  J_COLOR_SPACE space = JCS_UNKNOWN;
};

// libjpeg's decode (islow, no fancy upsampling) of a stream; an
// abbreviated one after the tables-only stream `tables`.
Decoded Decode(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>* tables = nullptr) {
  Decoded d;
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = OnError;
  trap.mgr.emit_message = OnMessage;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return d;
  }
  jpeg_create_decompress(&info);
  if (tables) {
    jpeg_mem_src(&info, tables->data(), static_cast<unsigned long>(tables->size()));
    if (jpeg_read_header(&info, FALSE) != JPEG_HEADER_TABLES_ONLY) {
      jpeg_destroy_decompress(&info);
      return d;
    }
  }
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  d.space = info.jpeg_color_space;
  for (int t = 0; t < 4; t++)
    if (info.quant_tbl_ptrs[t]) {
      std::vector<int> q(64);
      for (int k = 0; k < 64; k++)
        q[k] = info.quant_tbl_ptrs[t]->quantval[k];
      d.quant.push_back(q);
    }
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  d.components = info.output_components;
  d.image.width = static_cast<int>(info.output_width);
  d.image.height = static_cast<int>(info.output_height);
  d.image.channels = info.output_components;
  d.image.rgb.resize(static_cast<size_t>(d.image.width) * d.image.height * d.image.channels);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &d.image.rgb[static_cast<size_t>(info.output_scanline) * d.image.width * d.image.channels];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  d.warnings = trap.warnings;
  d.ok = true;
  return d;
}


struct OwnRows {
  std::vector<uint8_t> pixels;
  int rowBytes = 0;
};

int OwnRowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  OwnRows* out = static_cast<OwnRows*>(user);
  if (static_cast<size_t>(row + count) * out->rowBytes > out->pixels.size())
    return VK_ERR_BAD_POSITION;
  memcpy(&out->pixels[static_cast<size_t>(row) * out->rowBytes], rows, static_cast<size_t>(count) * out->rowBytes);
  return 1;
}

// Our own decoder's rows of a file, as R, G, B (or grey), top row first;
// with region, rows [top, top + height) and columns [left, left + width).
bool OwnDecode(const std::string& path, int width, int height, int channels, Image* image, bool region = false,
               int left = 0, int top = 0) {
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), width, height, channels == 1 ? 8 : 24);
  OwnRows rows;
  rows.rowBytes = width * channels;
  rows.pixels.assign(static_cast<size_t>(rows.rowBytes) * height, 0);
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  FilterLoadRecord record = CmpLoadRecord(path.c_str(), &bitmap, OwnRowSink, &rows, &info);
  if (region) {
    record.RegionFlag = 1;
    record.RegionLeft = left, record.RegionTop = top, record.RegionWidth = width, record.RegionHeight = height;
  }
  const int32_t status = fltLoadCMP(&record);
  const bool bgr = bitmap.Order != VK_ORDER_RGB;
  V_FreeBitmap(&bitmap);
  if (status != VK_SUCCESS) {
    fprintf(stderr, "load of %s: %d\n", path.c_str(), status);
    return false;
  }
  *image = Image{width, height, channels, rows.pixels};
  if (channels == 3 && bgr)
    for (size_t i = 0; i + 2 < image->rgb.size(); i += 3)
      std::swap(image->rgb[i], image->rgb[i + 2]);
  return true;
}

// Where a JPEG stream's first scan data starts, behind its SOS segment; 0
// when the stream has none.
size_t ScanDataStart(const std::vector<uint8_t>& bytes) {
  size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at + 1] != 0xDA)
    at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  if (at + 4 >= bytes.size())
    return 0;
  return at + 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
}

int MaxDifference(const Image& a, const Image& b) {
  int worst = 0;
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i++)
    worst = std::max(worst, abs(a.rgb[i] - b.rgb[i]));
  return a.rgb.size() == b.rgb.size() ? worst : 999;
}

double Psnr(const Image& a, const Image& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
    return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); i++) {
    double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  double mse = sum / a.rgb.size();
  return mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse);
}

void WritePnm(const Image& im, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << (im.channels == 3 ? "P6" : "P5") << "\n" << im.width << " " << im.height << "\n255\n";
  f.write(reinterpret_cast<const char*>(im.rgb.data()), static_cast<std::streamsize>(im.rgb.size()));
}

// djpeg's verbose trace of a file: empty when it warned or failed.
bool DjpegClean(const std::string& path, std::string* trace) {
  std::string log = path + ".trace";
  int rc = system(("djpeg -verbose -verbose -outfile /dev/null '" + path + "' 2>'" + log + "'").c_str());
  std::ifstream f(log);
  *trace = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  unlink(log.c_str());
  return rc == 0 && trace->find("arning") == std::string::npos && trace->find("Corrupt") == std::string::npos &&
         trace->find("Premature") == std::string::npos;
}

const char* SamplingFor(int format, int channels) {
  if (channels == 1)
    return "1x1";
  switch (format) {
  case 21:
    return "2x2,1x1,1x1";
  case 23:
    return "2x1,1x1,1x1";
  default:
    return "1x1,1x1,1x1";
  }
}

struct SaveCase {
  int format, channels, quality;
  bool optimise;
  int passes;
};

class JpegSaveTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(JpegSaveTable, DjpegReadsItCleanlyAtCjpegQuality) {
  if (!HaveTool("djpeg") || !HaveTool("cjpeg"))
    GTEST_SKIP() << "libjpeg-turbo-progs missing";
  const SaveCase c = GetParam();
  const Image src = MakeImage(203, 117, c.channels);
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  const std::string name = TempDir() + "/t" + std::to_string(c.format) + "_" + std::to_string(c.channels) + "_" +
                           std::to_string(c.quality) + (c.optimise ? "o" : "") + "p" + std::to_string(c.passes) + ".jpg";
  FilterSaveOptions options;
  memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  options.ExtraFlags = c.optimise ? 0x10 : 0;
  options.ProgressivePasses = c.passes;
  ASSERT_EQ(Save(&bitmap.handle, name, c.format, c.quality, &options), VK_SUCCESS);
  std::string trace;
  EXPECT_TRUE(DjpegClean(name, &trace)) << trace;
  Decoded ours = Decode(ReadFile(name));
  ASSERT_TRUE(ours.ok);
  EXPECT_EQ(ours.warnings, 0);
  ASSERT_EQ(ours.image.width, src.width);
  ASSERT_EQ(ours.image.height, src.height);
  ASSERT_EQ(ours.components, c.channels);
  if (c.format == 182) {
    EXPECT_EQ(ours.space, JCS_RGB);
  }
  // Every declared step is the table scaled by f / 50, capped to 8 bits.
  for (size_t t = 0; t < ours.quant.size(); t++) {
    for (int k = 0; k < 64; k++) {
      int want = static_cast<int>(static_cast<int64_t>(c.quality) * kAnnexKQuant[t ? 1 : 0][k] / 50);
      want = want < 2 ? 2 : want > 255 ? 255 : want;
      ASSERT_EQ(ours.quant[t][k], want) << "table " << t << " entry " << k;
    }
  }
  const double psnr = Psnr(ours.image, src);
  // Our own decoder gives djpeg's pixels within its usual margin (its
  // integer transform and colour converter: 2 levels grey, 4 colour).
  Image own;
  ASSERT_TRUE(OwnDecode(name, src.width, src.height, c.channels, &own));
  EXPECT_LE(MaxDifference(own, ours.image), c.channels == 1 ? 2 : 4);
  EXPECT_GE(Psnr(own, ours.image), 45.0);
  if (c.quality > 50)
    return;
  // Our scale f / 50 is cjpeg's (200 - 2q) / 100: quality 100 - f.
  const int q = 100 - c.quality;
  const std::string pnm = name + ".pnm", ref = name + ".ref.jpg";
  WritePnm(src, pnm);
  const std::string cmd = std::string("cjpeg -dct int ") + (c.passes ? "-progressive" : "-baseline") + " -quality " + std::to_string(q) + " -sample " +
                          SamplingFor(c.format, c.channels) + (c.format == 182 ? " -rgb" : "") +
                          (c.optimise ? " -optimize" : "") + " -outfile '" + ref + "' '" + pnm + "'";
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  Decoded theirs = Decode(ReadFile(ref));
  ASSERT_TRUE(theirs.ok);
  for (size_t t = 0; t < ours.quant.size() && t < theirs.quant.size(); t++)
    for (int k = 0; k < 64; k++)
      ASSERT_LE(abs(ours.quant[t][k] - theirs.quant[t][k]), 1) << "table " << t << " entry " << k;
  const double reference = Psnr(theirs.image, src);
  EXPECT_GE(psnr, reference - 0.3) << "ours " << psnr << " cjpeg " << reference;
  if (c.passes) {
    // The same coefficients as the sequential save. Two passes: the DC scan
    // and a scan per component; more: the DC and passes - 2 bands per
    // component at point transform 1, then the DC refined and each
    // component's 1..63 refined.
    const std::string plain = name + ".plain.jpg";
    ASSERT_EQ(Save(&bitmap.handle, plain, c.format, c.quality), VK_SUCCESS);
    EXPECT_EQ(Decode(ReadFile(plain)).image.rgb, ours.image.rgb);
    EXPECT_NE(trace.find("Start Of Frame 0xc2"), std::string::npos);
    size_t scans = 0, refinements = 0;
    for (size_t at = trace.find("Start Of Scan"); at != std::string::npos; at = trace.find("Start Of Scan", at + 1))
      scans++;
    for (size_t at = trace.find("Ah=1, Al=0"); at != std::string::npos; at = trace.find("Ah=1, Al=0", at + 1))
      refinements++;
    const bool refined = c.passes >= 3;
    EXPECT_EQ(scans, static_cast<size_t>((refined ? 2 : 1) + (c.passes - 1) * c.channels));
    EXPECT_EQ(refinements, refined ? static_cast<size_t>(1 + c.channels) : 0u);
    EXPECT_EQ(trace.find("Al=1") != std::string::npos, refined);
    unlink(plain.c_str());
  } else if (c.optimise) {
    // Optimised tables code shorter than the standard ones, the same pixels.
    const std::string plain = name + ".plain.jpg";
    ASSERT_EQ(Save(&bitmap.handle, plain, c.format, c.quality), VK_SUCCESS);
    EXPECT_LT(ReadFile(name).size(), ReadFile(plain).size());
    Decoded standard = Decode(ReadFile(plain));
    EXPECT_EQ(standard.image.rgb, ours.image.rgb);
    unlink(plain.c_str());
  }
  unlink(pnm.c_str());
  unlink(ref.c_str());
  unlink(name.c_str());
}

// Refinement scans over a flat page (EOB runs reaching 32767 blocks), a
// pixel checkerboard (runs of blocks holding a correction bit only, flushed
// before the bit buffer overflows) and colour noise at a fine step: djpeg
// reads them cleanly and the coefficients are those of the sequential save.
TEST(JpegSave, RefinementRunsOfLongAndBusyScans) {
  if (!HaveTool("djpeg"))
    GTEST_SKIP() << "libjpeg-turbo-progs missing";
  enum Pattern { kNoise, kFlat, kChecker };
  struct Case {
    const char* name;
    int width, height, channels, quality;
    Pattern pattern;
  } cases[] = {{"flat", 2048, 1100, 1, 25, kFlat}, {"checker", 1024, 512, 1, 25, kChecker},
               {"noise", 640, 480, 3, 2, kNoise}};
  for (const Case& k : cases) {
    Image src = MakeImage(k.width, k.height, k.channels);
    for (int y = 0; y < src.height && k.pattern != kNoise; y++)
      for (int x = 0; x < src.width; x++)
        src.rgb[static_cast<size_t>(y) * src.width + x] = k.pattern == kFlat ? 97 : ((x + y) & 1) ? 248 : 8;
    Bitmap bitmap;
    ToBitmap(src, &bitmap);
    FilterSaveOptions options;
    memset(&options, 0, sizeof options);
    options.uStructSize = sizeof options;
    options.ProgressivePasses = 3;
    const std::string name = TempDir() + "/refine_" + k.name + ".jpg", plain = name + ".plain.jpg";
    ASSERT_EQ(Save(&bitmap.handle, name, 10, k.quality, &options), VK_SUCCESS) << k.name;
    ASSERT_EQ(Save(&bitmap.handle, plain, 10, k.quality), VK_SUCCESS) << k.name;
    std::string trace;
    EXPECT_TRUE(DjpegClean(name, &trace)) << k.name << trace;
    const Decoded progressive = Decode(ReadFile(name)), sequential = Decode(ReadFile(plain));
    ASSERT_TRUE(progressive.ok && sequential.ok) << k.name;
    EXPECT_TRUE(progressive.image.rgb == sequential.image.rgb) << k.name;
    Image own;
    ASSERT_TRUE(OwnDecode(name, src.width, src.height, k.channels, &own)) << k.name;
    EXPECT_LE(MaxDifference(own, progressive.image), k.channels == 1 ? 2 : 4) << k.name;
    unlink(name.c_str());
    unlink(plain.c_str());
  }
}

std::vector<SaveCase> AllCases() {
  std::vector<SaveCase> cases;
  for (int format : {10, 21, 23, 182})
    for (int channels : {1, 3})
      for (int quality : {2, 25, 50, 100, 255}) {
        if (format == 182 && channels == 1)
          continue;
        cases.push_back({format, channels, quality, false, 0});
        if (quality == 25)
          cases.push_back({format, channels, quality, true, 0});
        if (quality == 50)
          for (int passes : {2, 3, 6, 10})
            cases.push_back({format, channels, quality, false, passes});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, JpegSaveTable, ::testing::ValuesIn(AllCases()));

// The step the file declares is the step that was used: a fine checkerboard
// saved at quality factor 255 decodes to its own amplitude within one step.
TEST(JpegSave, HighFrequencyKeepsItsAmplitudeAtTopQualityFactor) {
  Image src{64, 64, 1, std::vector<uint8_t>(64 * 64)};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      src.rgb[y * 64 + x] = static_cast<uint8_t>(((x + y) & 1) ? 228 : 28);
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  const std::string name = TempDir() + "/checker.jpg";
  ASSERT_EQ(Save(&bitmap.handle, name, 10, 255), VK_SUCCESS);
  std::vector<uint8_t> bytes = ReadFile(name);
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = OnError;
  ASSERT_EQ(setjmp(trap.jump), 0);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  JBLOCKARRAY rows = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[0], 0, 1, FALSE);
  const JQUANT_TBL* table = info.comp_info[0].quant_table;
  // The exact DCT of the block at (u, v) = (7, 7), where all the energy lies.
  const double pi = 3.14159265358979323846;
  double exact = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      exact += (src.rgb[y * 64 + x] - 128.0) * cos((2 * x + 1) * 7 * pi / 16) * cos((2 * y + 1) * 7 * pi / 16);
  exact /= 4;
  const int step = table->quantval[63];
  EXPECT_EQ(step, 255);
  const double decoded = rows[0][0][63] * step;
  EXPECT_LE(fabs(decoded - exact), step) << "decoded " << decoded << " exact " << exact;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// The coefficients of one component of a JPEG in memory, block rows joined,
// with that component's quantisation table (natural order).
bool ReadCoefficients(const std::vector<uint8_t>& bytes, int component, std::vector<int16_t>* out,
                      unsigned int* quant) {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = OnError;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  const jpeg_component_info& comp = info.comp_info[component];
  for (int k = 0; k < 64; k++)
    quant[k] = comp.quant_table->quantval[k];
  out->clear();
  for (JDIMENSION by = 0; by < comp.height_in_blocks; by++) {
    JBLOCKARRAY row =
        (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[component], by, 1, FALSE);
    for (JDIMENSION bx = 0; bx < comp.width_in_blocks; bx++)
      out->insert(out->end(), row[0][bx], row[0][bx] + 64);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// libjpeg's own baseline encoding of the image with the accurate integer DCT
// and the given luminance table (component 0 judged only).
std::vector<uint8_t> LibjpegEncode(const Image& im, const unsigned int* quant) {
  jpeg_compress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = OnError;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    free(mem);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &mem, &size);
  info.image_width = im.width;
  info.image_height = im.height;
  info.input_components = im.channels;
  info.in_color_space = im.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  info.dct_method = JDCT_ISLOW;
  jpeg_add_quant_table(&info, 0, quant, 100, FALSE);
  jpeg_start_compress(&info, TRUE);
  const int stride = im.width * im.channels;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&im.rgb[static_cast<size_t>(info.next_scanline) * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(mem, mem + size);
  free(mem);
  return bytes;
}

// The forward transform and quantisation give libjpeg's accurate-DCT
// coefficients exactly (and the colour rows its luminance), on content at
// the sample range's ends where a narrow intermediate would overflow.
TEST(JpegSave, CoefficientsEqualLibjpegsAccurateDct) {
  for (int channels : {1, 3})
    for (int quality : {2, 25, 255}) {
      // Sizes off the block grid: the edge pixels repeat into the padding.
      Image im{61, 45, channels, std::vector<uint8_t>(61 * 45 * channels)};
      uint32_t seed = 11;
      for (int y = 0; y < im.height; y++)
        for (int x = 0; x < im.width; x++)
          for (int c = 0; c < channels; c++) {
            seed = seed * 1103515245u + 12345u;
            const int region = (y / 8) % 6;
            const int v = region == 0   ? 0
                          : region == 1 ? 255
                          : region == 2 ? (((x + y + c) & 1) ? 255 : 0)
                          : region == 3 ? ((seed >> 16) & 1 ? 255 : 0)
                          : region == 4 ? static_cast<int>((seed >> 16) & 255)
                                        : (x * 4 + c * 40) & 255;
            im.rgb[(static_cast<size_t>(y) * im.width + x) * channels + c] = static_cast<uint8_t>(v);
          }
      Bitmap bitmap;
      ToBitmap(im, &bitmap);
      const std::string name = TempDir() + "/coefficients.jpg";
      ASSERT_EQ(Save(&bitmap.handle, name, channels == 1 ? 10 : 21, quality), VK_SUCCESS);
      std::vector<int16_t> ours, theirs;
      unsigned int quant[64], same[64];
      ASSERT_TRUE(ReadCoefficients(ReadFile(name), 0, &ours, quant));
      const std::vector<uint8_t> reference = LibjpegEncode(im, quant);
      ASSERT_TRUE(ReadCoefficients(reference, 0, &theirs, same));
      ASSERT_EQ(ours.size(), theirs.size());
      for (size_t i = 0; i < ours.size(); i++)
        ASSERT_EQ(ours[i], theirs[i]) << "channels " << channels << " quality " << quality << " block " << i / 64
                                      << " coefficient " << i % 64;
    }
}

// An encode request over a colour image's R, G, B rows.
EncodeRequest ColourRequest(const Image& src) {
  EncodeRequest rq;
  rq.Width = src.width;
  rq.Height = src.height;
  rq.Context = const_cast<Image*>(&src);
  rq.Source = [](void* context, int32_t index, uint8_t* row) -> int32_t {
    const Image* im = static_cast<const Image*>(context);
    memcpy(row, &im->rgb[static_cast<size_t>(index) * im->width * 3], static_cast<size_t>(im->width) * 3);
    return 1;
  };
  return rq;
}

TEST(JpegSave, RestartAfterEveryMcuRowAndOneByOne) {
  if (!HaveTool("djpeg"))
    GTEST_SKIP();
  const Image src = MakeImage(100, 70, 3);
  EncodeRequest rq = ColourRequest(src);
  rq.PixelType = 3;
  rq.Quality = 25;
  rq.RestartInterval = -1;
  std::vector<uint8_t> plain;
  rq.RestartInterval = 0;
  ASSERT_EQ(EncodeBaselineJpeg(rq, plain), 0);
  const Decoded without = Decode(plain);
  rq.RestartInterval = -1;
  for (bool optimise : {false, true}) {
    rq.Optimise = optimise;
    std::vector<uint8_t> out;
    ASSERT_EQ(EncodeBaselineJpeg(rq, out), 0);
    const std::string name = TempDir() + "/restart.jpg";
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
    std::string trace;
    EXPECT_TRUE(DjpegClean(name, &trace)) << trace;
    EXPECT_NE(trace.find("Define Restart Interval 7"), std::string::npos) << trace;
    Decoded d = Decode(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.rgb, without.image.rgb);
  }
  Image one = MakeImage(1, 1, 3);
  Bitmap bitmap;
  ToBitmap(one, &bitmap);
  const std::string name = TempDir() + "/one.jpg";
  ASSERT_EQ(Save(&bitmap.handle, name, 21, 25), VK_SUCCESS);
  Decoded d = Decode(ReadFile(name));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.image.width, 1);
  EXPECT_LE(abs(d.image.rgb[0] - one.rgb[0]), 8);
}

// Optimal tables: a valid prefix code of at most 16 bits holding every
// symbol that occurs, however skewed the counts.
TEST(JpegSave, OptimalTablesStayWithinSixteenBits) {
  int64_t counts[257] = {0};
  for (int i = 0; i < 40; i++)
    counts[i] = int64_t{1} << i;
  uint8_t table[16 + 257];
  BuildHuffmanFromCounts(counts, table);
  int total = 0;
  double kraft = 0;
  for (int l = 1; l <= 16; l++) {
    total += table[l - 1];
    kraft += table[l - 1] / pow(2.0, l);
  }
  EXPECT_EQ(total, 40);
  EXPECT_LT(kraft, 1.0);  // the all-ones code stays free
}

// Bitmaps whose save must fail: the status, and nothing left behind.
struct HostileFeed {
  int failAtRow = -1;
  int prepareResult = 1;
};
HostileFeed g_hostile;

int PrepareCopy(BITMAPHANDLE* source, BITMAPHANDLE* working, int32_t, uint32_t*, int32_t, int32_t, uint64_t, uint64_t,
                void*) {
  if (g_hostile.prepareResult != 1)
    return g_hostile.prepareResult;
  *working = *source;
  return 1;
}

int FetchRow(BITMAPHANDLE* working, uint8_t* row, int32_t index, int32_t, uint32_t, uint64_t, uint64_t, void*) {
  if (index == g_hostile.failAtRow)
    return VK_ERR_FILE_READ;
  memcpy(row, working->Data + static_cast<size_t>(index) * working->BytesPerLine,
         static_cast<size_t>(working->BytesPerLine));
  return 1;
}

int g_finishCalls = 0;
int FinishCount(BITMAPHANDLE*, void*) { return ++g_finishCalls; }

TEST(JpegSave, HostileRequests) {
  Bitmap small;
  ToBitmap(MakeImage(160, 200, 3), &small);
  const std::string target = TempDir() + "/kept.jpg";
  const std::string old = "the previous file";
  struct Case {
    const char* what;
    int width, height, bpp, format, quality, failAtRow, prepareResult, want;
  } cases[] = {
      {"65536 wide", 65536, 1, 24, 10, 25, -1, 1, VK_ERR_BAD_POSITION},
      {"12 bits as format 21", 0, 0, 12, 21, 25, -1, 1, VK_ERR_UNSUPPORTED_DEPTH},
      {"quality 1", 0, 0, 24, 10, 1, -1, 1, VK_ERR_CODEC_QUALITY},
      {"quality 256", 0, 0, 24, 10, 256, -1, 1, VK_ERR_CODEC_QUALITY},
      {"quality -10", 0, 0, 24, 23, -10, -1, 1, VK_ERR_CODEC_QUALITY},
      {"prepare fails", 0, 0, 24, 10, 25, -1, VK_ERR_NO_MEMORY, VK_ERR_NO_MEMORY},
      {"fetch fails at row 100", 0, 0, 24, 21, 25, 100, 1, VK_ERR_FILE_READ},
      {"RGB ids from grey", 0, 0, 8, 182, 25, -1, 1, VK_ERR_UNSUPPORTED_DEPTH},
      {"format of another plug-in", 0, 0, 24, 1, 25, -1, 1, VK_ERR_CODEC_38},
      {"16 bits lossy", 0, 0, 16, 10, 25, -1, 1, VK_ERR_CODEC_QUALITY},
      {"12 bits lossy from colour rows", 0, 0, 12, 10, 25, -1, 1, VK_ERR_UNSUPPORTED_DEPTH},
      {"16 bits lossless from colour rows", 0, 0, 16, 10, 0, -1, 1, VK_ERR_UNSUPPORTED_DEPTH},
      {"fetch fails at row 100, lossless", 0, 0, 24, 10, 0, 100, 1, VK_ERR_FILE_READ},
  };
  for (const Case& c : cases) {
    std::ofstream(target, std::ios::binary) << old;
    BITMAPHANDLE h = small.handle;
    if (c.width) {
      h.Width = c.width;
      h.Height = c.height;
    }
    g_hostile.failAtRow = c.failAtRow;
    g_hostile.prepareResult = c.prepareResult;
    g_finishCalls = 0;
    FilterSaveRecord r;
    memset(&r, 0, sizeof r);
    r.BitsPerPixel = c.bpp;
    r.Prepare = PrepareCopy;
    r.FetchRow = FetchRow;
    r.Finish = FinishCount;
    EXPECT_EQ(Save(&h, target, c.format, c.quality, nullptr, &r), c.want) << c.what;
    std::vector<uint8_t> kept = ReadFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), old) << c.what;
    if (c.failAtRow >= 0) {
      EXPECT_EQ(g_finishCalls, 1) << c.what;
    }
  }
  // No temporary file stays behind.
  EXPECT_EQ(system(("test -z \"$(ls '" + TempDir() + "' | grep '\\.vk')\"").c_str()), 0);
  // A save that succeeds replaces the previous file whole.
  g_hostile = HostileFeed();
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.Prepare = PrepareCopy;
  r.FetchRow = FetchRow;
  r.Finish = FinishCount;
  chmod(target.c_str(), 0600);
  ASSERT_EQ(Save(&small.handle, target, 10, 25, nullptr, &r), VK_SUCCESS);
  EXPECT_TRUE(Decode(ReadFile(target)).ok);
  struct stat replaced;
  ASSERT_EQ(stat(target.c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 0777, 0600u);
  // A folder that does not exist, a null record, an empty bitmap.
  EXPECT_EQ(Save(&small.handle, TempDir() + "/missing/x.jpg", 10, 25), VK_ERR_FILE_OPEN);
  EXPECT_FALSE(Exists(TempDir() + "/missing/x.jpg"));
  EXPECT_EQ(fltSaveCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  BITMAPHANDLE empty = small.handle;
  empty.Width = 0;
  EXPECT_EQ(Save(&empty, target, 10, 25), VK_ERR_EMPTY_BITMAP);
  // 65535 x 1 is the widest that is written (libjpeg reads up to 65500).
  for (int width : {65500, 65535}) {
    Bitmap wide;
    ToBitmap(MakeImage(width, 1, 1), &wide);
    const std::string path = TempDir() + "/wide.jpg";
    ASSERT_EQ(Save(&wide.handle, path, 10, 25), VK_SUCCESS);
    std::vector<uint8_t> bytes = ReadFile(path);
    const std::vector<uint8_t> sof = {0xFF, 0xC0, 0, 11, 8, 0, 1, static_cast<uint8_t>(width >> 8),
                                      static_cast<uint8_t>(width)};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), sof.begin(), sof.end()), bytes.end());
    if (width == 65500) {
      Decoded d = Decode(bytes);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.image.width, width);
    }
  }
}

TEST(JpegSave, CheckSaveParamsPixelTypes) {
  struct Case {
    int format, bpp, quality, type, status;
  } cases[] = {
      {10, 24, 25, 2, 0},  {21, 24, 25, 3, 0},  {23, 24, 25, 1, 0},  {182, 24, 25, 6, 0},
      {10, 8, 25, 0, 0},   {21, 8, 50, 0, 0},   {10, 8, 0, 9, 0},    {10, 12, 0, 10, 0},
      {10, 16, 0, 11, 0},  {10, 24, 0, 12, 0},  {182, 8, 0, 0, VK_ERR_UNSUPPORTED_DEPTH},
      {98, 24, 0, 0, VK_ERR_CODEC_QUALITY},     {391, 24, 25, 7, 0}, {393, 24, 0, 16, 0},
      {7, 24, 25, 0, VK_ERR_CODEC_38},
  };
  for (const Case& c : cases) {
    int32_t q = c.quality, type = -1;
    EXPECT_EQ(CmpCheckSaveParams(c.format, c.bpp, &q, &type, nullptr), c.status) << c.format << " " << c.bpp;
    if (c.status == 0) {
      EXPECT_EQ(type, c.type) << c.format << " " << c.bpp << " " << c.quality;
    }
  }
}

}  // namespace cmpsave_test

namespace cmpsave_test {

// The file host's save road: vkdoc's JPEG output is this plug-in's, at the
// quality factor asked.
TEST(JpegSave, VkdocConvertWritesThroughThePlugIn) {
  const char* bin = getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : "") + "/vkdoc";
  if (!bin || access(vkdoc.c_str(), X_OK) != 0)
    GTEST_SKIP() << "vkdoc not built";
  const Image src = MakeImage(120, 90, 3);
  const std::string in = TempDir() + "/road.ppm", out = TempDir() + "/road.jpg", png = TempDir() + "/road.png";
  WritePnm(src, in);
  if (system(("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + in + "').save('" + png + "')\"").c_str()) != 0)
    GTEST_SKIP() << "no PIL to write the PNG";
  ASSERT_EQ(system((vkdoc + " convert '" + png + "' -o '" + out + "' --page 1 --quality 25 >/dev/null 2>&1").c_str()), 0);
  std::vector<uint8_t> bytes = ReadFile(out);
  const std::string signature = "VORKSUITE v23.0";
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end()), bytes.end());
  Decoded d = Decode(bytes);
  ASSERT_TRUE(d.ok);
  ASSERT_FALSE(d.quant.empty());
  EXPECT_EQ(d.quant[0][0], kAnnexKQuant[0][0] / 2);
  EXPECT_GT(Psnr(d.image, src), 30.0);
}

}  // namespace cmpsave_test

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace cmpsave_test {

// An output that refuses writes after 10 KB (a file-size limit): the save
// reports the short write and the previous file stays whole.
TEST(JpegSave, RefusedWritesKeepThePreviousFile) {
  const std::string target = TempDir() + "/limited.jpg";
  const std::string old = "previous contents";
  std::ofstream(target, std::ios::binary) << old;
  Bitmap big;
  ToBitmap(MakeImage(400, 300, 3), &big);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10240, 10240};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int status = Save(&big.handle, target, 10, 2);
    _exit(status == VK_ERR_FILE_WRITE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not answer -5";
  std::vector<uint8_t> kept = ReadFile(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
  EXPECT_EQ(system(("test -z \"$(ls '" + TempDir() + "' | grep '\\.vk')\"").c_str()), 0);
}

}  // namespace cmpsave_test

namespace cmpsave_test {

// Samples of any depth: grey or R, G, B, top row first.
using Samples = PnmImage;

Samples FromImage(const Image& im) {
  Samples s{im.width, im.height, im.channels, 255, std::vector<int>(im.rgb.begin(), im.rgb.end())};
  return s;
}

// Grey of 12 or 16 bits: gradients and noise over the whole range; the
// first two 16-bit samples make differences of -32768 and 32768 (category 16).
Samples MakeWide(int width, int height, int bits) {
  Samples s{width, height, 1, (1 << bits) - 1, std::vector<int>(static_cast<size_t>(width) * height)};
  uint32_t seed = 11;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 8) % 64);
      s.samples[static_cast<size_t>(y) * width + x] = ((x * s.maxval) / width + y * 37 + noise * (x % 7 == 0 ? 40 : 1)) % (s.maxval + 1);
    }
  if (bits == 16)
    s.samples[0] = 0, s.samples[1] = 32768;
  return s;
}

// A 16-bit grey (or the usual 8/24-bit) bitmap of the samples.
void WideBitmap(const Samples& s, Bitmap* b) {
  if (s.maxval == 255) {
    Image im{s.width, s.height, s.channels, std::vector<uint8_t>(s.samples.begin(), s.samples.end())};
    ToBitmap(im, b);
    return;
  }
  Image blank{s.width, s.height, 1, std::vector<uint8_t>(static_cast<size_t>(s.width) * s.height)};
  ToBitmap(blank, b);
  const int stride = (s.width * 2 + 3) & ~3;
  b->data.assign(static_cast<size_t>(stride) * s.height, 0);
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      const uint16_t w = static_cast<uint16_t>(s.samples[static_cast<size_t>(y) * s.width + x]);
      memcpy(&b->data[static_cast<size_t>(y) * stride + 2 * x], &w, 2);
    }
  b->handle.Data = b->data.data();
  b->handle.BytesPerLine = stride;
  b->handle.BitsPerPixel = 16;
  b->handle.DataSize = static_cast<int64_t>(b->data.size());
  b->handle.Flags |= VK_BMF_GRAY16;
}

// libjpeg-tools' jpeg decode of a file.
bool JpegToolDecode(const std::string& path, Samples* out) {
  const std::string pnm = path + ".dec.pnm";
  if (system(("jpeg '" + path + "' '" + pnm + "' >/dev/null 2>&1").c_str()) != 0)
    return false;
  const bool read = ReadPnm(pnm, out);
  unlink(pnm.c_str());
  return read;
}

// Our decoder's samples of a file (16-bit rows for more than 8 bits).
bool OwnSamples(const std::string& path, const Samples& like, Samples* out) {
  const int bpp = like.channels == 3 ? 24 : like.maxval > 255 ? 16 : 8;
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), like.width, like.height, bpp);
  OwnRows rows;
  rows.rowBytes = like.width * bpp / 8;
  rows.pixels.assign(static_cast<size_t>(rows.rowBytes) * like.height, 0);
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  FilterLoadRecord record = CmpLoadRecord(path.c_str(), &bitmap, OwnRowSink, &rows, &info);
  const int32_t status = fltLoadCMP(&record);
  const bool rgb = bitmap.Order == VK_ORDER_RGB;
  V_FreeBitmap(&bitmap);
  if (status != VK_SUCCESS)
    return false;
  *out = Samples{like.width, like.height, like.channels, like.maxval, {}};
  for (int y = 0; y < like.height; y++)
    for (int x = 0; x < like.width; x++)
      for (int c = 0; c < like.channels; c++) {
        const uint8_t* p = &rows.pixels[static_cast<size_t>(y) * rows.rowBytes];
        out->samples.push_back(bpp == 16 ? p[2 * x] | (p[2 * x + 1] << 8) : bpp == 24 ? p[3 * x + (rgb ? c : 2 - c)] : p[x]);
      }
  return true;
}

// The same file's samples through the memory road (top-down rows; 12-bit
// samples read as 16-bit ones).
bool OwnBufferSamples(const std::string& path, const Samples& like, Samples* out) {
  const int bpp = like.channels == 3 ? 24 : like.maxval > 255 ? 16 : 8;
  const std::vector<uint8_t> file = ReadFile(path);
  const size_t rowBytes = static_cast<size_t>(like.width) * bpp / 8;
  std::vector<uint8_t> pixels(rowBytes * like.height, 0x5A);
  if (fltLoadBuffer(file.data(), static_cast<int64_t>(file.size()), pixels.data(), 0, like.width, like.height, bpp,
                    nullptr, 0) != VK_SUCCESS)
    return false;
  *out = Samples{like.width, like.height, like.channels, like.maxval, {}};
  for (int y = 0; y < like.height; y++)
    for (int x = 0; x < like.width; x++)
      for (int c = 0; c < like.channels; c++) {
        const uint8_t* p = &pixels[static_cast<size_t>(y) * rowBytes];
        out->samples.push_back(bpp == 16 ? p[2 * x] | (p[2 * x + 1] << 8) : bpp == 24 ? p[3 * x + 2 - c] : p[x]);
      }
  return true;
}

// The frame header's marker and precision.
bool Sof3(const std::vector<uint8_t>& bytes, int* precision) {
  for (size_t i = 0; i + 4 < bytes.size(); i++)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC3) {
      *precision = bytes[i + 4];
      return true;
    }
  return false;
}

struct LosslessCase {
  const char* name;
  int format, bpp, channels;
  uint32_t extraFlags;
  int passes;
};

class JpegLosslessSave : public ::testing::TestWithParam<LosslessCase> {};

// Quality 0 saves: libjpeg-tools' jpeg and our decoder give every sample
// back; the extended standard table, or the image's own (option 0x10, or
// passes asked for), which codes no longer than the standard one.
TEST_P(JpegLosslessSave, JpegToolAndOurDecoderGiveTheSourceBack) {
  if (!HaveTool("jpeg"))
    GTEST_SKIP() << "libjpeg-tools missing";
  const LosslessCase c = GetParam();
  const Samples src = c.bpp > 8 && c.channels == 1 ? MakeWide(181, 97, c.bpp)
                                                   : FromImage(MakeImage(181, 97, c.channels));
  Bitmap bitmap;
  WideBitmap(src, &bitmap);
  const std::string name = TempDir() + "/lossless_" + c.name + ".jpg";
  FilterSaveOptions options;
  memset(&options, 0, sizeof options);
  options.ExtraFlags = c.extraFlags;
  options.ProgressivePasses = c.passes;
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.BitsPerPixel = c.bpp == 24 ? 0 : c.bpp;
  ASSERT_EQ(Save(&bitmap.handle, name, c.format, 0, &options, &r), VK_SUCCESS);
  const std::vector<uint8_t> bytes = ReadFile(name);
  int precision = 0;
  ASSERT_TRUE(Sof3(bytes, &precision));
  EXPECT_EQ(precision, c.bpp == 24 ? 8 : c.bpp);
  Samples theirs, ours;
  ASSERT_TRUE(JpegToolDecode(name, &theirs));
  EXPECT_EQ(theirs.width, src.width);
  EXPECT_EQ(theirs.channels, src.channels);
  EXPECT_TRUE(theirs.samples == src.samples) << "jpeg decodes " << c.name << " differently";
  ASSERT_TRUE(OwnSamples(name, src, &ours));
  EXPECT_TRUE(ours.samples == src.samples) << "our decoder reads " << c.name << " differently";
  Samples fromMemory;
  ASSERT_TRUE(OwnBufferSamples(name, src, &fromMemory)) << c.name;
  EXPECT_TRUE(fromMemory.samples == src.samples) << "our memory load reads " << c.name << " differently";
  const std::vector<uint8_t> standard(kLosslessDcTable, kLosslessDcTable + sizeof kLosslessDcTable);
  const bool ownTable = c.extraFlags || c.passes;
  const bool hasStandard = std::search(bytes.begin(), bytes.end(), standard.begin(), standard.end()) != bytes.end();
  EXPECT_EQ(hasStandard, !ownTable);
  if (ownTable) {
    const std::string plain = name + ".plain.jpg";
    ASSERT_EQ(Save(&bitmap.handle, plain, c.format, 0, nullptr, &r), VK_SUCCESS);
    EXPECT_LE(bytes.size(), ReadFile(plain).size());
    unlink(plain.c_str());
  }
  unlink(name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegLosslessSave,
                         ::testing::Values(LosslessCase{"grey8", 10, 8, 1, 0, 0}, LosslessCase{"grey8_opt", 21, 8, 1, 0x10, 0},
                                           LosslessCase{"grey12", 10, 12, 1, 0, 0},
                                           LosslessCase{"grey12_opt", 10, 12, 1, 0x10, 0},
                                           LosslessCase{"grey16", 10, 16, 1, 0, 0},
                                           LosslessCase{"grey16_passes", 23, 16, 1, 0, 3},
                                           LosslessCase{"colour", 10, 24, 3, 0, 0},
                                           LosslessCase{"colour_420_opt", 21, 24, 3, 0x10, 0},
                                           LosslessCase{"colour_422", 23, 24, 3, 0, 0},
                                           LosslessCase{"rgb_ids", 182, 24, 3, 0, 0}),
                         [](const ::testing::TestParamInfo<LosslessCase>& info) { return std::string(info.param.name); });

// A tables-only stream and the abbreviated image streams coded
// with it (the JPEG-in-TIFF pair): libjpeg reads the tables, then the image
// without DQT or DHT, to the pixels of the whole stream; requests whose
// tables come from the image refuse both.
TEST(JpegSave, TablesStreamAndAbbreviatedImage) {
  const Image src = MakeImage(75, 41, 3);
  EncodeRequest rq = ColourRequest(src);
  for (int pixelType : {2, 3, 1, 6}) {
    rq.PixelType = pixelType;
    rq.Quality = 30;
    rq.OmitTables = false;
    std::vector<uint8_t> whole, tables, image;
    ASSERT_EQ(EncodeBaselineJpeg(rq, whole), 0);
    ASSERT_EQ(EncodeJpegTables(rq, tables), 0);
    rq.OmitTables = true;
    ASSERT_EQ(EncodeBaselineJpeg(rq, image), 0);
    auto has = [](const std::vector<uint8_t>& b, uint8_t marker) {
      for (size_t i = 0; i + 1 < b.size(); i++)
        if (b[i] == 0xFF && b[i + 1] == marker)
          return true;
      return false;
    };
    EXPECT_TRUE(has(tables, 0xDB) && has(tables, 0xC4) && !has(tables, 0xC0) && !has(tables, 0xDA)) << pixelType;
    EXPECT_TRUE(tables.size() >= 4 && tables[tables.size() - 2] == 0xFF && tables.back() == 0xD9);
    EXPECT_FALSE(has(image, 0xDB) || has(image, 0xC4)) << pixelType;
    const Decoded reference = Decode(whole), abbreviated = Decode(image, &tables);
    ASSERT_TRUE(reference.ok && abbreviated.ok) << pixelType;
    EXPECT_TRUE(abbreviated.image.rgb == reference.image.rgb) << pixelType;
    EXPECT_FALSE(Decode(image).ok) << "an abbreviated stream alone has no tables";
  }
  std::vector<uint8_t> out;
  rq.OmitTables = true;
  rq.Optimise = true;
  EXPECT_EQ(EncodeBaselineJpeg(rq, out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(EncodeJpegTables(rq, out), VK_ERR_INVALID_PARAMETER);
  rq.Optimise = false;
  rq.Passes = 3;
  EXPECT_EQ(EncodeBaselineJpeg(rq, out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(EncodeJpegTables(rq, out), VK_ERR_INVALID_PARAMETER);
}

// Restart intervals of whole rows: every row, or every fifth, decoded back
// exactly by jpeg and by us; an interval that ends inside a row is refused.
TEST(JpegSave, LosslessRestartsOpenRows) {
  if (!HaveTool("jpeg"))
    GTEST_SKIP() << "libjpeg-tools missing";
  const Samples src = MakeWide(60, 41, 16);
  struct Feed {
    const Samples* s;
  } feed{&src};
  EncodeRequest rq;
  rq.Width = src.width;
  rq.Height = src.height;
  rq.PixelType = 11;
  rq.Context = &feed;
  rq.Source = [](void* context, int32_t index, uint8_t* row) -> int32_t {
    const Samples* s = static_cast<Feed*>(context)->s;
    for (int x = 0; x < s->width; x++) {
      const uint16_t w = static_cast<uint16_t>(s->samples[static_cast<size_t>(index) * s->width + x]);
      memcpy(row + 2 * x, &w, 2);
    }
    return 1;
  };
  for (int32_t interval : {-1, 5 * 60}) {
    for (bool optimise : {false, true}) {
      rq.RestartInterval = interval;
      rq.Optimise = optimise;
      std::vector<uint8_t> out;
      ASSERT_EQ(EncodeLosslessJpeg(rq, out), 0);
      int markers = 0;
      for (size_t i = 0; i + 1 < out.size(); i++)
        markers += out[i] == 0xFF && out[i + 1] >= 0xD0 && out[i + 1] <= 0xD7;
      EXPECT_EQ(markers, interval < 0 ? src.height - 1 : (src.height - 1) / 5);
      const std::string name = TempDir() + "/lossless_rst.jpg";
      std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
      Samples theirs, ours;
      ASSERT_TRUE(JpegToolDecode(name, &theirs));
      EXPECT_TRUE(theirs.samples == src.samples) << interval << " " << optimise;
      ASSERT_TRUE(OwnSamples(name, src, &ours));
      EXPECT_TRUE(ours.samples == src.samples) << interval << " " << optimise;
      unlink(name.c_str());
    }
  }
  std::vector<uint8_t> out;
  rq.RestartInterval = 7;
  EXPECT_EQ(EncodeLosslessJpeg(rq, out), VK_ERR_INVALID_PARAMETER);
}

// 12-bit saves take 16-bit rows as they are: samples above 4095 are 4095.
TEST(JpegSave, TwelveBitLosslessClampsWiderSamples) {
  Samples src = MakeWide(40, 20, 16);
  Bitmap bitmap;
  WideBitmap(src, &bitmap);
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.BitsPerPixel = 12;
  const std::string name = TempDir() + "/clamped12.jpg";
  ASSERT_EQ(Save(&bitmap.handle, name, 10, 0, nullptr, &r), VK_SUCCESS);
  Samples want = src, ours;
  want.maxval = 4095;
  for (int& v : want.samples)
    v = std::min(v, 4095);
  ASSERT_TRUE(OwnSamples(name, want, &ours));
  EXPECT_TRUE(ours.samples == want.samples);
  unlink(name.c_str());
}

}  // namespace cmpsave_test

namespace cmpsave_test {

double SamplesPsnr(const Samples& a, const Samples& b) {
  double sum = 0;
  for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); i++)
    sum += static_cast<double>(a.samples[i] - b.samples[i]) * (a.samples[i] - b.samples[i]);
  const double mse = sum / static_cast<double>(a.samples.size());
  const double peak = a.maxval;
  return a.samples.size() != b.samples.size() ? 0 : mse == 0 ? 99 : 10 * log10(peak * peak / mse);
}

// 12-bit DCT saves (format 10, 12 bits asked for, 16-bit grey rows): an
// extended frame of precision 12 with tables of its own that libjpeg-tools'
// jpeg decodes close to the source (finer steps, higher PSNR, as the
// quality factor falls), and our decoder within 4 levels of jpeg's decode.
TEST(JpegSave, TwelveBitDctSavesDecodeInJpegWithinQuantisation) {
  if (!HaveTool("jpeg"))
    GTEST_SKIP() << "libjpeg-tools missing";
  Samples src = MakeWide(150, 90, 12);
  // Smooth: a photograph's spectrum rather than the lossless tests' noise.
  for (int y = 0; y < src.height; y++)
    for (int x = 0; x < src.width; x++)
      src.samples[static_cast<size_t>(y) * src.width + x] =
          static_cast<int>(2048 + 1500 * sin(x / 9.0) * cos(y / 13.0) + (x * y) % 23);
  Bitmap bitmap;
  WideBitmap(src, &bitmap);
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.BitsPerPixel = 12;
  double previous = 0;
  for (int quality : {100, 25, 2}) {
    for (int passes : {0, 4}) {
      FilterSaveOptions options;
      memset(&options, 0, sizeof options);
      options.ProgressivePasses = passes;
      const std::string name = TempDir() + "/dct12_" + std::to_string(quality) + "_" + std::to_string(passes) + ".jpg";
      ASSERT_EQ(Save(&bitmap.handle, name, 10, quality, &options, &r), VK_SUCCESS) << quality;
      const std::vector<uint8_t> bytes = ReadFile(name);
      const uint8_t sof = passes ? 0xC2 : 0xC1;
      bool frame = false;
      for (size_t i = 0; i + 4 < bytes.size() && !frame; i++)
        frame = bytes[i] == 0xFF && bytes[i + 1] == sof && bytes[i + 4] == 12;
      EXPECT_TRUE(frame) << quality << " " << passes;
      Samples theirs, ours;
      ASSERT_TRUE(JpegToolDecode(name, &theirs)) << quality << " " << passes;
      ASSERT_EQ(theirs.maxval, 4095);
      const double psnr = SamplesPsnr(theirs, src);
      EXPECT_GE(psnr, quality == 2 ? 70.0 : quality == 25 ? 55.0 : 50.0) << quality;
      if (passes == 0) {
        EXPECT_GT(psnr, previous) << quality;
        previous = psnr;
      }
      ASSERT_TRUE(OwnSamples(name, src, &ours));
      int worst = 0;
      for (size_t i = 0; i < ours.samples.size(); i++)
        worst = std::max(worst, abs(ours.samples[i] - theirs.samples[i]));
      EXPECT_LE(worst, 4) << quality << " " << passes;
      unlink(name.c_str());
    }
  }
}

}  // namespace cmpsave_test

namespace cmpsave_test {

// With VK_CMP_SEED_DIR set, small saves of every kind become seeds of the
// load fuzzer (fuzz/cmp_load/seeds); each must load back here through the
// file and the memory road alike, the lossless ones exactly.
TEST(JpegSave, SmallSavesOfEveryKindLoadBack) {
  const char* seeds = getenv("VK_CMP_SEED_DIR");
  const std::string dir = seeds ? seeds : TempDir();
  struct Kind {
    const char* name;
    int format, channels, bpp, quality;
    bool optimise;
    int passes;
    double psnr;
  } kinds[] = {{"save_grey", 10, 1, 8, 25, false, 0, 20},
               {"save_444", 10, 3, 24, 25, false, 0, 20},
               {"save_420", 21, 3, 24, 50, false, 0, 20},
               {"save_422", 23, 3, 24, 2, false, 0, 20},
               {"save_rgb", 182, 3, 24, 25, false, 0, 20},
               {"save_420_opt", 21, 3, 24, 25, true, 0, 20},
               {"save_grey_q255", 10, 1, 8, 255, true, 0, 15},
               {"save_420_prog2", 21, 3, 24, 25, false, 2, 20},
               {"save_420_prog6", 21, 3, 24, 25, false, 6, 20},
               {"save_grey_prog10", 10, 1, 8, 25, false, 10, 20},
               {"save_lossless_grey", 10, 1, 8, 0, false, 0, 99},
               {"save_lossless_rgb_opt", 182, 3, 24, 0, true, 0, 99},
               {"save_dct12", 10, 1, 12, 25, false, 0, 40},
               {"save_dct12_prog3", 10, 1, 12, 25, false, 3, 40},
               {"save_lossless_grey16", 10, 1, 16, 0, false, 0, 99},
               {"save_cmp_422", 5, 3, 24, 25, false, 0, 20},
               {"save_cmp_grey_prog3", 20, 1, 8, 25, false, 3, 20}};
  for (const Kind& k : kinds) {
    const Samples src = k.bpp > 8 && k.bpp < 24 ? MakeWide(37, 21, k.bpp) : FromImage(MakeImage(37, 21, k.channels));
    Bitmap bitmap;
    WideBitmap(src, &bitmap);
    FilterSaveOptions options;
    memset(&options, 0, sizeof options);
    options.ExtraFlags = k.optimise ? 0x10 : 0;
    options.ProgressivePasses = k.passes;
    FilterSaveRecord r;
    memset(&r, 0, sizeof r);
    r.BitsPerPixel = k.bpp == 12 || k.bpp == 16 ? k.bpp : 0;
    const std::string path = dir + "/" + k.name + ".jpg";
    ASSERT_EQ(Save(&bitmap.handle, path, k.format, k.quality, &options, &r), VK_SUCCESS) << k.name;
    Samples own, fromMemory;
    ASSERT_TRUE(OwnSamples(path, src, &own)) << k.name;
    ASSERT_TRUE(OwnBufferSamples(path, src, &fromMemory)) << k.name;
    EXPECT_TRUE(fromMemory.samples == own.samples) << k.name;
    if (k.quality == 0)
      EXPECT_TRUE(own.samples == src.samples) << k.name;
    else
      EXPECT_GT(SamplesPsnr(own, src), k.psnr) << k.name;
  }
}

}  // namespace cmpsave_test

#include "CMP/CmpHeader.h"

namespace cmpsave_test {

uint32_t Le16At(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// The JPEG stream a CMP file carries: the data region descrambled, SOI put
// in front.
std::vector<uint8_t> CmpAsJpeg(const std::vector<uint8_t>& cmp) {
  const size_t start = cmp[24 + 10] | (cmp[24 + 11] << 8) | (cmp[24 + 12] << 16);
  std::vector<uint8_t> jpeg = {0xFF, 0xD8};
  for (size_t i = start; i < cmp.size(); i++)
    jpeg.push_back(CmpScrambleByte(cmp[i]));
  return jpeg;
}

int InfoOf(const std::string& path, FilterFileInfo* info) {
  memset(info, 0, sizeof *info);
  FilterInfoRecord record;
  memset(&record, 0, sizeof record);
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  if (file == VK_INVALID_RHANDLE)
    return VK_ERR_FILE_NOT_OPENED;
  record.File = file;
  record.FileInfo = info;
  record.FileName = path.c_str();
  const int status = fltInfoCMP(&record);
  V_RedirectedClose(file);
  return status;
}

// The image saved with that many progressive passes; the file's bytes.
int SaveWithPasses(const Image& src, const std::string& path, int format, int quality, int passes,
                   std::vector<uint8_t>* bytes) {
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  FilterSaveOptions options;
  memset(&options, 0, sizeof options);
  options.ProgressivePasses = passes;
  const int status = Save(&bitmap.handle, path, format, quality, &options);
  *bytes = ReadFile(path);
  return status;
}

struct CmpCase {
  int format, channels, quality, passes;
  int storedQuality, mode;  // what the header must hold
  int height = 45;          // 8 rows or fewer: one field whatever the preset
};

class CmpSaveTable : public ::testing::TestWithParam<CmpCase> {};

// Saved, read back by our decoder at the PSNR libjpeg reaches on the same
// coded data (so the same tables and sampling), the header stating size,
// layout, quality and resolution, the data region scrambled.
TEST_P(CmpSaveTable, ReadsBackAsTheJpegItCarries) {
  const CmpCase& k = GetParam();
  const Image src = MakeImage(61, k.height, k.channels);
  const std::string path = TempDir() + "/cmp_" + std::to_string(k.format) + "_" + std::to_string(k.channels) + "_" +
                           std::to_string(k.quality) + "_" + std::to_string(k.passes) + ".cmp";
  std::vector<uint8_t> bytes;
  ASSERT_EQ(SaveWithPasses(src, path, k.format, k.quality, k.passes, &bytes), VK_SUCCESS);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Vork");
  EXPECT_EQ(bytes[6], k.mode);
  EXPECT_EQ(Le16At(bytes, 7), 150u);
  EXPECT_EQ(Le16At(bytes, 16), 61u);
  EXPECT_EQ(Le16At(bytes, 18), static_cast<uint32_t>(k.height));
  EXPECT_EQ(bytes[20], k.channels == 1 ? 8 : 24);
  EXPECT_EQ(bytes[21], 0x20);
  EXPECT_EQ(static_cast<int>(Le16At(bytes, 22)), k.storedQuality);
  EXPECT_EQ(bytes[24], k.passes > 1 ? 12 : 8);
  EXPECT_EQ(Le16At(bytes, 34), 46u);
  EXPECT_NE(bytes[46], 0xFF) << "the marker part is stored scrambled";
  // The carried stream is a JPEG libjpeg decodes without a warning.
  const Decoded reference = Decode(CmpAsJpeg(bytes));
  ASSERT_TRUE(reference.ok);
  EXPECT_EQ(reference.warnings, 0);
  FilterFileInfo info;
  ASSERT_EQ(InfoOf(path, &info), VK_SUCCESS);
  EXPECT_EQ(info.Format, 5);
  EXPECT_EQ(info.Width, 61);
  EXPECT_EQ(info.Height, k.height);
  EXPECT_EQ(info.XResolution, 150);
  EXPECT_EQ(info.ViewPerspective, 1);
  EXPECT_STREQ(info.Compression, "CMP");
  Image own;
  ASSERT_TRUE(OwnDecode(path, 61, k.height, k.channels, &own));
  EXPECT_NEAR(Psnr(own, src), Psnr(reference.image, src), 0.1);
  EXPECT_LE(MaxDifference(own, reference.image), k.channels == 1 ? 2 : 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CmpSaveTable,
                         ::testing::Values(CmpCase{5, 3, 25, 0, 31, 0x00}, CmpCase{20, 3, 60, 0, 66, 0x10},
                                           CmpCase{5, 3, 5, 0, 11, 0x20}, CmpCase{5, 1, 25, 0, 31, 0x60},
                                           CmpCase{5, 3, -1, 0, 5, 0x20}, CmpCase{5, 3, -5, 0, 45, 0x10},
                                           CmpCase{5, 3, -7, 0, 110, 0x00, 8}, CmpCase{5, 3, 255, 0, 255, 0x00, 8},
                                           CmpCase{20, 1, 2, 0, 8, 0x60}, CmpCase{5, 3, 25, 3, 31, 0x00}));

TEST(CmpSave, RefusedRequestsAndDamagedFiles) {
  const Image src = MakeImage(40, 24, 3);
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  const std::string path = TempDir() + "/cmp_bad.cmp";
  for (int q : {0, 1, 256, -10})
    EXPECT_EQ(Save(&bitmap.handle, path, 5, q), VK_ERR_CODEC_QUALITY) << q;
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.BitsPerPixel = 12;
  EXPECT_EQ(Save(&bitmap.handle, path, 5, 25, nullptr, &r), VK_ERR_UNSUPPORTED_DEPTH);
  Bitmap wide;
  ToBitmap(MakeImage(8, 1, 3), &wide);
  wide.handle.Width = 65536;  // never written cut to 16 bits
  EXPECT_EQ(Save(&wide.handle, path, 5, 25), VK_ERR_BAD_POSITION);
  EXPECT_FALSE(Exists(path));
  // The "VC" frame form is not written: its frame descriptor has no place
  // in a file.
  EXPECT_EQ(Save(&bitmap.handle, path, 165, 25), VK_ERR_NOT_AVAILABLE);
  EXPECT_FALSE(Exists(path));

  ASSERT_EQ(Save(&bitmap.handle, path, 5, 25), VK_SUCCESS);
  const std::vector<uint8_t> good = ReadFile(path);
  auto loadOf = [&](std::vector<uint8_t> bytes) {
    const std::string bad = TempDir() + "/cmp_damaged.cmp";
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    Image out;
    FilterFileInfo info;
    const int status = InfoOf(bad, &info);
    const bool loaded = OwnDecode(bad, 40, 24, 3, &out);
    unlink(bad.c_str());
    return loaded ? 1 : status;
  };
  EXPECT_EQ(loadOf(good), 1);
  std::vector<uint8_t> b = good;
  b[6] = 0x30;  // unknown layout
  EXPECT_EQ(loadOf(b), VK_ERR_FORMAT);
  b = good;
  b[20] = 1;
  EXPECT_EQ(loadOf(b), VK_ERR_FORMAT);
  b = good;
  b[16] = 41;  // the header's width against the frame's
  EXPECT_EQ(loadOf(b), VK_ERR_FORMAT);
  b = good;
  b[24 + 10] = 200;  // the data region beyond the file
  EXPECT_LT(loadOf(b), 0);
  b.assign(good.begin(), good.begin() + 30);
  EXPECT_LT(loadOf(b), 0);
  b.assign(good.begin(), good.begin() + good.size() / 2);
  EXPECT_LT(loadOf(b), 0);
  b = good;
  for (size_t i = 46; i < b.size(); i++)
    b[i] = CmpScrambleByte(b[i]);  // a plain stream where a scrambled one belongs
  EXPECT_LT(loadOf(b), 0);
  unlink(path.c_str());
}

// CMP files without marker segments (the old "VORK" form, and new-form
// files whose extension lacks flag 8) decode with tables derived from the
// header's quality factor over Annex K and the header's layout: the
// entropy-coded data of our JPEG save at quality factors 50 and 100 (whose
// tables are those), wrapped in such headers, decodes to that JPEG's pixels.
TEST(CmpSave, TableLessFormsDecodeWithDerivedTables) {
  struct Case {
    int format, channels, mode;
  };
  const Case cases[] = {{10, 1, 0x60}, {10, 3, 0x20}, {21, 3, 0x10}, {23, 3, 0x00}};
  for (const Case& c : cases)
    for (int quality : {50, 100}) {
      const Image src = MakeImage(40, 24, c.channels);
      Bitmap bitmap;
      ToBitmap(src, &bitmap);
      const std::string jpeg = TempDir() + "/tableless.jpg";
      ASSERT_EQ(Save(&bitmap.handle, jpeg, c.format, quality), VK_SUCCESS);
      Image want;
      ASSERT_TRUE(OwnDecode(jpeg, 40, 24, c.channels, &want));
      const std::vector<uint8_t> bytes = ReadFile(jpeg);
      const size_t at = ScanDataStart(bytes);
      ASSERT_GT(at, 0u);
      const std::vector<uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
      for (int form = 0; form < 3; form++) {
        // 0: old form; 1: old form with a stamp block and a palette; 2: new
        // form, extension flags 0.
        std::vector<uint8_t> f(24, 0);
        memcpy(f.data(), form == 2 ? "Vork" : "VORK", 4);
        f[5] = form == 1 ? 0x11 : 0;
        f[6] = static_cast<uint8_t>(c.mode);
        f[16] = 40, f[18] = 24, f[20] = c.channels == 1 ? 8 : 24, f[21] = 0x20, f[22] = static_cast<uint8_t>(quality);
        if (form == 1) {
          const uint8_t stamp[3 + 12] = {2, 2, 24, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
          f.insert(f.end(), stamp, stamp + sizeof stamp);
          f.insert(f.end(), 768, 0x33);
        }
        if (form == 2) {
          f.resize(46, 0);
          f[24 + 10] = 46;
        }
        const size_t start = f.size();
        f.insert(f.end(), data.begin(), data.end());
        for (size_t i = start; i < f.size(); i++)
          f[i] = CmpScrambleByte(f[i]);
        const std::string path = TempDir() + "/tableless.cmp";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()),
                                                    static_cast<std::streamsize>(f.size()));
        Image got;
        ASSERT_TRUE(OwnDecode(path, 40, 24, c.channels, &got)) << c.format << " q" << quality << " form " << form;
        EXPECT_EQ(MaxDifference(got, want), 0) << c.format << " q" << quality << " form " << form;
        if (form == 1) {
          // The old form's stamp block: R, G, B rows.
          BITMAPHANDLE stamp = {};
          stamp.uStructSize = sizeof stamp;
          CmpStampRecord sr = {path.c_str(), &stamp, nullptr, 0};
          ASSERT_EQ(fltGetStampCMP(&sr), 1);
          EXPECT_EQ(stamp.Width, 2);
          EXPECT_EQ(stamp.Height, 2);
          EXPECT_EQ(V_GetPixelColor(&stamp, 1, 1), 120 << 16 | 110 << 8 | 100);  // 0x00BBGGRR
          V_FreeBitmap(&stamp);
        }
        // A table-less new-form file cannot be progressive: there is no
        // scan script.
        if (form == 2) {
          f[24] = 0x04;
          std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()),
                                                      static_cast<std::streamsize>(f.size()));
          EXPECT_FALSE(OwnDecode(path, 40, 24, c.channels, &got));
        }
        unlink(path.c_str());
      }
      unlink(jpeg.c_str());
    }
}

TEST(CmpSave, HeaderForms) {
  uint8_t h[kCmpNewFormBytes + 3] = {};
  memcpy(h, "VORK", 4);
  h[5] = 0x11;  // stamp and palette, old form
  h[6] = 0x60;
  h[9] = 44;    // resolution 0 x 300: no density
  h[10] = 1;
  h[12] = 6;    // overrides byte 21's row order
  h[16] = 8, h[18] = 8, h[20] = 8, h[22] = 20;
  h[24] = 2, h[25] = 3, h[26] = 24;  // a 2 x 3 stamp of 24 bits
  CmpHeaderInfo info;
  ASSERT_EQ(CmpParseHeader(h, sizeof h, &info), 0);
  EXPECT_FALSE(info.NewForm);
  EXPECT_EQ(info.Orientation, 6);
  EXPECT_EQ(info.StampSize, 3 + 2 * 3 * 3);
  EXPECT_EQ(info.DataStart, 24 + 21 + 768);
  EXPECT_EQ(info.XResolution, 0);
  h[12] = 0;
  ASSERT_EQ(CmpParseHeader(h, sizeof h, &info), 0);
  EXPECT_EQ(info.Orientation, 4);  // bottom-up without 0x20
  h[21] = 0x20;
  ASSERT_EQ(CmpParseHeader(h, sizeof h, &info), 0);
  EXPECT_EQ(info.Orientation, 1);
  EXPECT_EQ(CmpParseHeader(h, 20, &info), VK_ERR_FILE_READ);
  h[0] = 'X';
  EXPECT_EQ(CmpParseHeader(h, sizeof h, &info), VK_ERR_FORMAT);
  // The scramble is its own inverse and spares the bytes before its start.
  uint8_t run[256];
  for (int i = 0; i < 256; i++)
    run[i] = static_cast<uint8_t>(i);
  CmpScrambleRange(run, 256, 100, 110);
  for (int i = 0; i < 256; i++)
    EXPECT_EQ(run[i], i < 10 ? i : CmpScrambleByte(static_cast<uint8_t>(i))) << i;
  CmpScrambleRange(run, 256, 100, 110);
  for (int i = 0; i < 256; i++)
    EXPECT_EQ(run[i], i);
}

// Rows [top, top + height) and columns [left, left + width) of a file
// through a region load.
bool OwnDecodeRegion(const std::string& path, int left, int top, int width, int height, int channels, Image* image) {
  return OwnDecode(path, width, height, channels, image, true, left, top);
}

// Rows `first`, `first` + `step`, ... of an image.
Image RowsOf(const Image& im, int first, int step) {
  Image out{im.width, 0, im.channels, {}};
  const size_t rb = static_cast<size_t>(im.width) * im.channels;
  for (int y = first; y < im.height; y += step, out.height++)
    out.rgb.insert(out.rgb.end(), im.rgb.begin() + static_cast<std::ptrdiff_t>(y * rb),
                   im.rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * rb));
  return out;
}

// Every odd row the byte-wise average (a + b) >> 1 of the rows beside it,
// the last row of an even height a copy of the row above.
void ExpectAveragedOddRows(const Image& im, const char* what) {
  const size_t rb = static_cast<size_t>(im.width) * im.channels;
  for (int y = 1; y < im.height; y += 2)
    for (size_t i = 0; i < rb; i++) {
      const uint8_t above = im.rgb[(y - 1) * rb + i];
      const int want = y + 1 < im.height ? (above + im.rgb[(y + 1) * rb + i]) >> 1 : above;
      ASSERT_EQ(im.rgb[y * rb + i], want) << what << " row " << y << " byte " << i;
    }
}

struct FieldCase {
  int channels, quality, height, passes;
  int storedQuality, mode;
};

class CmpTwoFieldTable : public ::testing::TestWithParam<FieldCase> {};

// The presets that ask for two fields, and quality factors above 100, on
// images taller than 8 rows: the header states the frame's height, mode bit
// 0x80 and the quality used; the carried stream codes the even rows, which
// our decoder gives at the PSNR libjpeg reaches on that stream; the odd
// rows are averages; a field-height bitmap takes the field rows themselves;
// a region gives the frame's rows.
TEST_P(CmpTwoFieldTable, EvenRowsCodedOddRowsAveraged) {
  const FieldCase& k = GetParam();
  const Image src = MakeImage(61, k.height, k.channels);
  const std::string path = TempDir() + "/fields_" + std::to_string(k.channels) + "_" + std::to_string(k.quality) +
                           "_" + std::to_string(k.height) + "_" + std::to_string(k.passes) + ".cmp";
  std::vector<uint8_t> bytes;
  ASSERT_EQ(SaveWithPasses(src, path, 5, k.quality, k.passes, &bytes), VK_SUCCESS);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes[6], k.mode);
  EXPECT_EQ(Le16At(bytes, 18), static_cast<uint32_t>(k.height));
  EXPECT_EQ(static_cast<int>(Le16At(bytes, 22)), k.storedQuality);
  EXPECT_EQ(bytes[24], k.passes > 1 ? 12 : 8);
  const int fieldRows = (k.height + 1) / 2;
  const Decoded reference = Decode(CmpAsJpeg(bytes));
  ASSERT_TRUE(reference.ok);
  EXPECT_EQ(reference.warnings, 0);
  EXPECT_EQ(reference.image.height, fieldRows);
  FilterFileInfo info;
  ASSERT_EQ(InfoOf(path, &info), VK_SUCCESS);
  EXPECT_EQ(info.Height, k.height);
  EXPECT_EQ(info.Width, 61);
  Image own;
  ASSERT_TRUE(OwnDecode(path, 61, k.height, k.channels, &own));
  const Image even = RowsOf(own, 0, 2), sourceEven = RowsOf(src, 0, 2);
  ASSERT_EQ(even.height, fieldRows);
  EXPECT_NEAR(Psnr(even, sourceEven), Psnr(reference.image, sourceEven), 0.1);
  EXPECT_LE(MaxDifference(even, reference.image), k.channels == 1 ? 2 : 4);
  ExpectAveragedOddRows(own, "frame");
  Image field;
  ASSERT_TRUE(OwnDecode(path, 61, fieldRows, k.channels, &field));
  EXPECT_EQ(MaxDifference(field, even), 0);
  // Regions starting on odd and even rows, one reaching the last row.
  const int regions[][4] = {{3, 5, 40, std::min(20, k.height - 5)}, {0, k.height - 7, 61, 7}, {10, 0, 1, 2}};
  for (const auto& g : regions) {
    Image part;
    ASSERT_TRUE(OwnDecodeRegion(path, g[0], g[1], g[2], g[3], k.channels, &part)) << g[1];
    const size_t rb = static_cast<size_t>(g[2]) * k.channels;
    for (int y = 0; y < g[3]; y++)
      ASSERT_EQ(0, memcmp(&part.rgb[y * rb], &own.rgb[((g[1] + y) * 61 + g[0]) * k.channels], rb))
          << "region at " << g[1] << " row " << y;
  }
  unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Presets, CmpTwoFieldTable,
                         ::testing::Values(FieldCase{3, -7, 48, 0, 55, 0x80}, FieldCase{3, -8, 45, 0, 93, 0x80},
                                           FieldCase{1, -9, 45, 0, 93, 0xE0}, FieldCase{3, 150, 48, 0, 75, 0x80},
                                           FieldCase{3, 255, 45, 0, 127, 0x80}, FieldCase{1, 101, 48, 0, 50, 0xE0},
                                           FieldCase{3, -7, 9, 0, 55, 0x80}, FieldCase{3, -9, 48, 3, 93, 0x80}));

// Four loads of one two-field file at once give the serial load's rows.
TEST(CmpSave, ConcurrentTwoFieldLoadsMatchTheSerialLoad) {
  const Image src = MakeImage(61, 48, 3);
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  const std::string path = TempDir() + "/fields_concurrent.cmp";
  ASSERT_EQ(Save(&bitmap.handle, path, 5, -8), VK_SUCCESS);
  Image serial;
  ASSERT_TRUE(OwnDecode(path, 61, 48, 3, &serial));
  std::vector<Image> got(4);
  bool ok[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] { ok[t] = OwnDecode(path, 61, 48, 3, &got[t]); });
  for (std::thread& t : threads)
    t.join();
  for (int t = 0; t < 4; t++) {
    EXPECT_TRUE(ok[t]);
    EXPECT_EQ(got[t].rgb, serial.rgb);
  }
  unlink(path.c_str());
}

// The old form's header holds one field's height: a two-field "VORK" file
// of 24 rows is a 48-row frame whose even rows are the 24 rows its data
// code (here our 4:2:2 JPEG at quality factor 50, whose tables the header's
// quality factor derives), the odd rows their averages.
TEST(CmpSave, OldFormTwoFieldsDoubleTheHeight) {
  const Image src = MakeImage(40, 24, 3);
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  const std::string jpeg = TempDir() + "/oldfields.jpg";
  ASSERT_EQ(Save(&bitmap.handle, jpeg, 23, 50), VK_SUCCESS);
  Image want;
  ASSERT_TRUE(OwnDecode(jpeg, 40, 24, 3, &want));
  const std::vector<uint8_t> bytes = ReadFile(jpeg);
  const size_t at = ScanDataStart(bytes);
  ASSERT_GT(at, 0u);
  std::vector<uint8_t> f(24, 0);
  memcpy(f.data(), "VORK", 4);
  f[6] = 0x80;  // 4:2:2, two fields
  f[16] = 40, f[18] = 24, f[20] = 24, f[21] = 0x20, f[22] = 50;
  for (size_t i = at; i < bytes.size(); i++)
    f.push_back(CmpScrambleByte(bytes[i]));
  const std::string path = TempDir() + "/oldfields.cmp";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  FilterFileInfo info;
  ASSERT_EQ(InfoOf(path, &info), VK_SUCCESS);
  EXPECT_EQ(info.Height, 48);
  Image got;
  ASSERT_TRUE(OwnDecode(path, 40, 48, 3, &got));
  EXPECT_EQ(MaxDifference(RowsOf(got, 0, 2), want), 0);
  ExpectAveragedOddRows(got, "old form");
  unlink(path.c_str());
  unlink(jpeg.c_str());
}

struct StripReader {
  const std::vector<uint8_t>* strip;
  int64_t pos = 0, scrambleStart = 0;
  std::vector<uint8_t> window = std::vector<uint8_t>(65536);
};

// The codec's window over a strip in memory, descrambled from its data
// region on.
int32_t StripRead(DctCodec* c, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  StripReader* in = static_cast<StripReader*>(c->CallbackData);
  const int64_t total = static_cast<int64_t>(in->strip->size());
  if (position != -1)
    in->pos = std::max<int64_t>(0, std::min(position, total));
  const int64_t n = std::min<int64_t>({static_cast<int64_t>(*size), 65536, total - in->pos});
  memcpy(in->window.data(), in->strip->data() + in->pos, static_cast<size_t>(n));
  CmpScrambleRange(in->window.data(), static_cast<size_t>(n), in->pos, in->scrambleStart);
  *buffer = in->window.data();
  *size = static_cast<uint32_t>(n);
  in->pos += n;
  *endFlag = 0;
  return 0;
}

// A strip of the embedded form read by CmpReadEmbeddedHeader, then decoded
// into R, G, B rows; the codec's frame sizes out.
int32_t DecodeStrip(const std::vector<uint8_t>& strip, int width, int height, Image* out, uint32_t* rows = nullptr,
                    int32_t* frameRows = nullptr) {
  CmpHeaderInfo info;
  int32_t status = CmpParseEmbeddedHeader(strip.data(), strip.size(), width, height, &info);
  if (status != 0)
    return status;
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(0);
  StripReader in;
  in.strip = &strip;
  in.scrambleStart = info.DataStart;
  c->CallbackData = &in;
  c->ReadCallback = StripRead;
  c->StartInput();
  status = CmpReadEmbeddedHeader(c, info);
  if (status == 0 && c->Container != 4)
    status = -1000;
  if (rows)
    *rows = c->ImageHeight;
  if (frameRows)
    *frameRows = c->FrameHeight;
  const int channels = c->ComponentsInFrame == 1 ? 1 : 3;
  *out = Image{width, static_cast<int>(c->ImageHeight), channels, {}};
  if (status == 0) {
    c->OutputPixelCode = channels == 1 ? 1 : 3;
    status = c->PrepareDecode();
  }
  if (status == 0) {
    const size_t rb = static_cast<size_t>(width) * channels;
    out->rgb.assign(rb * c->ImageHeight, 0);
    std::vector<uint8_t*> table(c->ImageHeight);
    for (uint32_t y = 0; y < c->ImageHeight; y++)
      table[y] = &out->rgb[y * rb];
    for (;;) {
      int32_t done[4];
      const int32_t read = c->ReadRows(table.data(), done, 0);
      if (read < 0) {
        status = read;
        break;
      }
      if (done[0] > done[2] || (done[3] >= static_cast<int32_t>(c->ImageHeight) && DecodeLastPass(c)))
        break;
    }
    if (channels == 3)
      for (size_t i = 0; i + 2 < out->rgb.size(); i += 3)
        std::swap(out->rgb[i], out->rgb[i + 2]);
  }
  FinishDecode(c);
  c->Close();
  DctCodecDelete(c);
  return status;
}

// The form CMP takes inside TIFF strips: our JPEG's tables, frame and scans
// behind the 14-byte header (with a stamp block, a longer header, two
// fields, progressive) decode to that JPEG's pixels; damaged headers are
// refused.
// PIL's pixels of page `page` (from 0) of a file, as R, G, B (or grey); a
// CMYK page by our rule (each channel white less its ink and the black).
bool PilPage(const std::string& path, int page, int channels, Image* out) {
  const std::string pnm = path + ".page.pnm";
  const std::string cmd = std::string("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                      "im.seek(int(sys.argv[2])); "
                                      "ink = im.mode == 'CMYK'; c, m, y, k = im.split() if ink else (0, 0, 0, 0); "
                                      "out = Image.merge('RGB', [Image.frombytes('L', im.size, bytes(max(0, 255 - a - b) "
                                      "for a, b in zip(ch.tobytes(), k.tobytes()))) for ch in (c, m, y)]) if ink else "
                                      "im.convert(sys.argv[3]); out.save(sys.argv[4], 'PPM')\" '") +
                          path + "' " + std::to_string(page) + " " + (channels == 1 ? "L" : "RGB") + " '" + pnm +
                          "' 2>/dev/null";
  if (system(cmd.c_str()) != 0)
    return false;
  const std::vector<uint8_t> bytes = ReadFile(pnm);
  unlink(pnm.c_str());
  std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
  int w = 0, h = 0, maxval = 0, used = 0;
  char magic[3] = {};
  if (sscanf(head.c_str(), "%2s %d %d %d%n", magic, &w, &h, &maxval, &used) != 4)
    return false;
  const size_t samples = static_cast<size_t>(w) * h * channels;
  if (bytes.size() < static_cast<size_t>(used) + 1 + samples)
    return false;
  *out = Image{w, h, channels, std::vector<uint8_t>(bytes.end() - static_cast<long>(samples), bytes.end())};
  return true;
}

// tiffinfo -D's listing of a file (every page's strips decoded): true when
// it ran without an error.
bool TiffInfoClean(const std::string& path, std::string* info) {
  const std::string log = path + ".info";
  const int rc = system(("tiffinfo -D '" + path + "' >'" + log + "' 2>&1").c_str());
  const std::vector<uint8_t> text = ReadFile(log);
  unlink(log.c_str());
  info->assign(text.begin(), text.end());
  return rc == 0 && info->find("rror") == std::string::npos;
}

// Tiled JPEG-in-TIFF pages (save option 0x4000000): tiles of the asked size
// rounded up to 16-pixel units (0: the image's), each a whole JPEG stream of
// the full tile, the edge tiles padded with the last column and row.
// tiffinfo lists the tiles, tiffcp decodes every one through libtiff's JPEG
// codec into a plain copy, and PIL's pixels of the page are the picture's.
TEST(CmpSave, TiledTiffPagesReadByLibtiffAndPil) {
  if (!HaveTool("tiffinfo") || !HaveTool("tiffcp"))
    GTEST_SKIP() << "libtiff-tools not installed";
  struct Case {
    int format, channels, width, height, tileWidth, tileHeight;
    const char* tiles;  // as tiffinfo lists them
    const char* count;
    double psnr;
  };
  const Case cases[] = {
      {22, 3, 61, 37, 32, 32, "Tile Width: 32 Tile Length: 32", "4 Tiles:", 25},
      {11, 3, 100, 50, 20, 40, "Tile Width: 32 Tile Length: 48", "8 Tiles:", 30},
      {24, 3, 45, 70, 0, 0, "Tile Width: 48 Tile Length: 80", "1 Tiles:", 26},
      {11, 1, 33, 17, 16, 16, "Tile Width: 16 Tile Length: 16", "6 Tiles:", 30},
      {394, 3, 40, 24, 16, 16, "Tile Width: 16 Tile Length: 16", "6 Tiles:", 22},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.format) + " " + k.tiles);
    const Image src = MakeImage(k.width, k.height, k.channels);
    Bitmap bitmap;
    ToBitmap(src, &bitmap);
    const std::string path = TempDir() + "/tiled_" + std::to_string(k.format) + "_" + std::to_string(k.channels) + ".tif";
    const std::string plain = path + ".plain.tif", log = path + ".log";
    unlink(path.c_str());
    FilterSaveOptions options;
    memset(&options, 0, sizeof options);
    options.uStructSize = sizeof options;
    options.Flags = 0x4000000;
    options.TileWidth = k.tileWidth;
    options.TileHeight = k.tileHeight;
    ASSERT_EQ(Save(&bitmap.handle, path, k.format, 25, &options), VK_SUCCESS);
    const int listed = system(("tiffinfo -s '" + path + "' >'" + log + "' 2>&1").c_str());
    const int copied = system(("tiffcp -c none '" + path + "' '" + plain + "' >>'" + log + "' 2>&1").c_str());
    const std::vector<uint8_t> text = ReadFile(log);
    const std::string info(text.begin(), text.end());
    ASSERT_EQ(listed, 0) << info;
    ASSERT_EQ(copied, 0) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    EXPECT_NE(info.find(k.tiles), std::string::npos) << info;
    EXPECT_NE(info.find(k.count), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: JPEG"), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: " + std::to_string(k.width) + " Image Length: " + std::to_string(k.height)),
              std::string::npos)
        << info;
    for (const std::string& file : {path, plain}) {
      Image pil;
      ASSERT_TRUE(PilPage(file, 0, k.channels, &pil)) << file;
      ASSERT_EQ(pil.width, src.width);
      ASSERT_EQ(pil.height, src.height);
      EXPECT_GT(Psnr(pil, src), k.psnr) << file;
    }
  }
}

// JPEG-in-TIFF saves add a page holding one strip: libtiff's tools list
// and decode every page, PIL's pixels are the picture's, and a save into
// an existing file keeps its pages, byte order and form.
TEST(CmpSave, TiffPagesReadByLibtiffAndPil) {
  if (!HaveTool("tiffinfo"))
    GTEST_SKIP() << "libtiff-tools not installed";
  struct Case {
    int format, channels, quality;
    uint32_t flags;
    const char* photometric;
    double psnr;  // subsampled chroma loses the picture's sharp colour edges
  };
  const Case cases[] = {
      {11, 3, 25, 0, "YCbCr", 30},
      {22, 3, 25, 0x40000, "YCbCr", 25},
      {24, 3, 25, 0, "YCbCr", 26},
      {11, 1, 25, 0, "min-is-black", 30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.format) + "/" + std::to_string(k.channels));
    const Image first = MakeImage(61, 37, k.channels), second = MakeImage(24, 80, k.channels);
    Bitmap a, b;
    ToBitmap(first, &a);
    ToBitmap(second, &b);
    const std::string path = TempDir() + "/page_" + std::to_string(k.format) + "_" + std::to_string(k.channels) + ".tif";
    unlink(path.c_str());
    FilterSaveOptions options;
    memset(&options, 0, sizeof options);
    options.uStructSize = sizeof options;
    options.Flags = k.flags;
    ASSERT_EQ(Save(&a.handle, path, k.format, k.quality, &options), VK_SUCCESS);
    ASSERT_EQ(Save(&b.handle, path, k.format, k.quality, &options), VK_SUCCESS);
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], (k.flags & 0x40000) ? 'M' : 'I');
    // tiffinfo -D decodes each page's strip through libtiff's JPEG codec.
    std::string info;
    ASSERT_TRUE(TiffInfoClean(path, &info)) << info;
    size_t pages = 0;
    for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
      pages++;
    EXPECT_EQ(pages, 2u) << info;
    EXPECT_NE(info.find("Compression Scheme: JPEG"), std::string::npos) << info;
    EXPECT_NE(info.find(k.photometric), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: 61 Image Length: 37"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 150, 150 pixels/inch"), std::string::npos) << info;
    int page = 0;
    Image pilFirst;
    for (const Image* want : {&first, &second}) {
      Image got;
      ASSERT_TRUE(PilPage(path, page, k.channels, &got)) << "page " << page;
      ASSERT_EQ(got.width, want->width);
      ASSERT_EQ(got.height, want->height);
      EXPECT_GT(Psnr(got, *want), k.psnr) << "page " << page;
      if (page == 0)
        pilFirst = got;
      page++;
    }
    // Our own reader reads the page back: libjpeg's pixels where no chroma
    // is interpolated, within its smoothing where it is.
    Image own;
    ASSERT_TRUE(OwnDecode(path, first.width, first.height, k.channels, &own));
    if (k.format == 11)
      EXPECT_EQ(MaxDifference(own, pilFirst), 0);
    else
      EXPECT_GT(Psnr(own, pilFirst), 30.0);
  }
  // CMYK pages (394): TIFF's separated ink, which libtiff hands PIL as
  // stored; PIL's ink-to-RGB rule is ours, so its pixels are our reader's.
  // YCCK pages (395, 396), which libtiff cannot read, are not written.
  {
    const Image src = MakeImage(48, 32, 3);
    Bitmap bitmap;
    ToBitmap(src, &bitmap);
    const std::string path = TempDir() + "/ink.tif";
    unlink(path.c_str());
    ASSERT_EQ(Save(&bitmap.handle, path, 394, 20), VK_SUCCESS);
    std::string info;
    ASSERT_TRUE(TiffInfoClean(path, &info)) << info;
    EXPECT_NE(info.find("separated"), std::string::npos) << info;
    Image pil, own;
    ASSERT_TRUE(PilPage(path, 0, 3, &pil));
    ASSERT_TRUE(OwnDecode(path, src.width, src.height, 3, &own));
    EXPECT_GT(Psnr(own, src), 22.0);
    EXPECT_GT(Psnr(own, pil), 40.0);
    EXPECT_EQ(Save(&bitmap.handle, TempDir() + "/ycck.tif", 395, 20), VK_ERR_CODEC_38);
  }
  // libtiff's own JPEG pages read as PIL reads them: PIL's (tables in
  // JPEGTables, RGB or grey in one strip) and tiffcp's (YCbCr 4:2:0 in
  // strips of one MCU row, joined as restart intervals).
  for (const int kind : {3, 1, 0}) {
    const int channels = kind == 1 ? 1 : 3;
    const Image src = MakeImage(90, 70, channels);
    const std::string pnm = TempDir() + "/libtiff_src.pnm", plain = TempDir() + "/libtiff_plain.tif",
                      tif = TempDir() + "/libtiff_" + std::to_string(kind) + ".tif";
    WritePnm(src, pnm);
    const std::string pil = std::string("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                        "Image.open(sys.argv[1]).save(sys.argv[2]") +
                            (kind ? ", compression='jpeg', quality=90" : "") + ")\" '" + pnm + "' '" +
                            (kind ? tif : plain) + "'";
    ASSERT_EQ(system(pil.c_str()), 0);
    if (kind == 0)
      ASSERT_EQ(system(("tiffcp -c jpeg:90 -r 16 '" + plain + "' '" + tif + "'").c_str()), 0);
    Image theirs, own;
    ASSERT_TRUE(PilPage(tif, 0, channels, &theirs));
    ASSERT_TRUE(OwnDecode(tif, src.width, src.height, channels, &own)) << kind;
    EXPECT_GT(Psnr(own, theirs), kind == 1 ? 50.0 : 30.0) << kind;
    EXPECT_GT(Psnr(own, src), 28.0) << kind;
    if (kind != 0)
      continue;
    // tiffcp's BigTIFF copy (strip offsets of 8 bytes; the strips coded
    // anew) reads as PIL reads it too.
    const std::string big = TempDir() + "/libtiff_big.tif";
    ASSERT_EQ(system(("tiffcp -8 '" + tif + "' '" + big + "'").c_str()), 0);
    Image fromBig, pilBig;
    ASSERT_TRUE(OwnDecode(big, src.width, src.height, channels, &fromBig));
    ASSERT_TRUE(PilPage(big, 0, channels, &pilBig));
    EXPECT_GT(Psnr(fromBig, pilBig), 30.0);
  }
  // A page is never added to what is not a TIFF file's chain: a file with a
  // TIFF header and a broken chain is refused and kept.
  Bitmap bitmap;
  ToBitmap(MakeImage(16, 16, 3), &bitmap);
  const std::string broken = TempDir() + "/broken.tif";
  {
    std::ofstream f(broken, std::ios::binary);
    f.write("II*\0\xF0\xFF\0\0", 8);
  }
  EXPECT_EQ(Save(&bitmap.handle, broken, 11, 25), VK_ERR_FORMAT);
  EXPECT_EQ(ReadFile(broken).size(), 8u);
  // Quality 0 is refused where the options ask for it to be (flag 0x4000).
  FilterSaveOptions strict;
  memset(&strict, 0, sizeof strict);
  strict.uStructSize = sizeof strict;
  strict.Flags = 0x4000;
  EXPECT_EQ(Save(&bitmap.handle, TempDir() + "/lossless.tif", 22, 0, &strict), VK_ERR_CODEC_QUALITY);
}

TEST(CmpSave, EmbeddedStripsDecodeAsTheJpegTheyCarry) {
  const Image src = MakeImage(40, 24, 3);
  Bitmap bitmap;
  ToBitmap(src, &bitmap);
  const std::string jpeg = TempDir() + "/embedded.jpg", progressive = TempDir() + "/embedded_prog.jpg";
  ASSERT_EQ(Save(&bitmap.handle, jpeg, 21, 25), VK_SUCCESS);
  FilterSaveOptions passes;
  memset(&passes, 0, sizeof passes);
  passes.ProgressivePasses = 3;
  ASSERT_EQ(Save(&bitmap.handle, progressive, 21, 25, &passes), VK_SUCCESS);
  Image want;
  ASSERT_TRUE(OwnDecode(jpeg, 40, 24, 3, &want));
  const std::vector<uint8_t> stamp = {2, 2, 24, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  CmpWriteParams wp;
  wp.PixelType = 3;
  wp.Width = 40, wp.Height = 24, wp.Quality = 31;
  wp.Stamp = &stamp;
  std::vector<uint8_t> strip;
  ASSERT_EQ(CmpWrapJpegEmbedded(ReadFile(jpeg), wp, strip), 0);
  EXPECT_EQ(strip[0], 14);
  EXPECT_EQ(strip[4], 0x10);
  EXPECT_EQ(strip[5], 0x10);
  EXPECT_EQ(strip[6], 0x08);
  EXPECT_EQ(strip[8], 31);
  EXPECT_EQ(strip[10], 14 + stamp.size());
  EXPECT_NE(strip[14 + stamp.size()], 0xFF) << "the marker part is stored scrambled";
  Image got;
  ASSERT_EQ(DecodeStrip(strip, 40, 24, &got), 0);
  EXPECT_EQ(MaxDifference(got, want), 0);
  // A longer header is skipped to its stated length.
  std::vector<uint8_t> longer(strip.begin(), strip.begin() + 14);
  longer[0] = 20;
  longer.insert(longer.end(), 6, 0x77);
  longer.insert(longer.end(), strip.begin() + 14, strip.end());  // the scramble does not depend on the position
  ASSERT_EQ(DecodeStrip(longer, 40, 24, &got), 0);
  EXPECT_EQ(MaxDifference(got, want), 0);
  // Progressive: extension flags 0x0C.
  Image wantProgressive;
  ASSERT_TRUE(OwnDecode(progressive, 40, 24, 3, &wantProgressive));
  wp.Progressive = true;
  ASSERT_EQ(CmpWrapJpegEmbedded(ReadFile(progressive), wp, strip), 0);
  EXPECT_EQ(strip[6], 0x0C);
  ASSERT_EQ(DecodeStrip(strip, 40, 24, &got), 0);
  EXPECT_EQ(MaxDifference(got, wantProgressive), 0);
  // Two fields: the 24 coded rows of a 47-row TIFF image.
  wp.Progressive = false;
  wp.TwoFields = true;
  wp.Height = 47;
  ASSERT_EQ(CmpWrapJpegEmbedded(ReadFile(jpeg), wp, strip), 0);
  EXPECT_EQ(strip[5], 0x90);
  uint32_t rows = 0;
  int32_t frame = 0;
  ASSERT_EQ(DecodeStrip(strip, 40, 47, &got, &rows, &frame), 0);
  EXPECT_EQ(rows, 24u);
  EXPECT_EQ(frame, 47);
  EXPECT_EQ(MaxDifference(got, want), 0);
  // Refused: a short or cut header, an unknown layout, quality 0, sizes
  // the TIFF file cannot have, a frame other than the TIFF image's.
  CmpHeaderInfo info;
  EXPECT_EQ(CmpParseEmbeddedHeader(strip.data(), 10, 40, 47, &info), VK_ERR_FILE_READ);
  std::vector<uint8_t> bad = strip;
  bad[0] = 13;
  EXPECT_EQ(CmpParseEmbeddedHeader(bad.data(), bad.size(), 40, 47, &info), VK_ERR_FORMAT);
  bad = strip;
  bad[5] = 0x30;
  EXPECT_EQ(CmpParseEmbeddedHeader(bad.data(), bad.size(), 40, 47, &info), VK_ERR_FORMAT);
  bad = strip;
  bad[8] = 0;
  EXPECT_EQ(CmpParseEmbeddedHeader(bad.data(), bad.size(), 40, 47, &info), VK_ERR_FORMAT);
  EXPECT_EQ(CmpParseEmbeddedHeader(strip.data(), strip.size(), 0, 47, &info), VK_ERR_FORMAT);
  EXPECT_EQ(DecodeStrip(strip, 41, 47, &got), VK_ERR_FORMAT);
  unlink(jpeg.c_str());
  unlink(progressive.c_str());
}

TEST(CmpSave, CheckSaveParamsPresets) {
  struct Case {
    int quality, wantQuality, type;
    bool withFields;
    int fields;
  } cases[] = {{-1, 5, 2, false, 0},  {-2, 5, 1, false, 0},   {-3, 15, 1, false, 0}, {-4, 30, 1, false, 0},
               {-5, 45, 3, false, 0}, {-6, 90, 3, false, 0},  {-7, 110, 1, false, 0}, {-7, 55, 1, true, 1},
               {-8, 186, 1, false, 0}, {-9, 93, 1, true, 1},  {2, 8, 2, false, 0},   {7, 13, 2, false, 0},
               {8, 14, 1, false, 0},  {49, 55, 3, false, 0},  {94, 100, 3, false, 0}, {95, 101, 1, false, 0},
               {100, 106, 1, false, 0}, {150, 150, 1, false, 0}, {150, 75, 1, true, 1}};
  for (const Case& c : cases) {
    int32_t q = c.quality, type = -1, fields = -1;
    ASSERT_EQ(CmpCheckSaveParams(5, 24, &q, &type, c.withFields ? &fields : nullptr), 0) << c.quality;
    EXPECT_EQ(q, c.wantQuality) << c.quality;
    EXPECT_EQ(type, c.type) << c.quality;
    if (c.withFields) {
      EXPECT_EQ(fields, c.fields) << c.quality;
    }
  }
  int32_t q = 25, type = -1;
  ASSERT_EQ(CmpCheckSaveParams(20, 8, &q, &type, nullptr), 0);
  EXPECT_EQ(type, 0);
}

}  // namespace cmpsave_test
