// Restart intervals, damaged data, progressive scans and lossless frames
// through fltLoadCMP: the fixtures of make_jpeg_scan_fixtures.py against
// djpeg -dct int -nosmooth, the pattern over lost MCUs, and the sources of
// lossless files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CmpLoadRecord.h"
#include "CmpPnm.h"
#include "CMP/CmpFilter.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace cmp_scan_test {

using Image = PnmImage;

class ScanFixtures {
 public:
  static ScanFixtures& Get() {
    static ScanFixtures fixtures;
    return fixtures;
  }
  bool ok() const { return ok_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::vector<std::string>> Cases(const std::string& kind) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& line : lines_)
      if (!line.empty() && line[0] == kind)
        out.push_back(std::vector<std::string>(line.begin() + 1, line.end()));
    return out;
  }
  ~ScanFixtures() {
    if (!dir_.empty())
      system(("rm -rf '" + dir_ + "'").c_str());
  }

 private:
  ScanFixtures() {
    const char* scripts = getenv("VK_FIXTURE_SCRIPTS");
    const char* python = getenv("VK_PYTHON");
    const char* tmp = getenv("TMPDIR");
    dir_ = std::string(tmp ? tmp : "/tmp") + "/vk_jpeg_scans_" + std::to_string(getpid());
    std::string cmd = std::string(python ? python : "/usr/bin/python3") + " " + (scripts ? scripts : "scripts/fixtures") +
                      "/make_jpeg_scan_fixtures.py '" + dir_ + "'";
    ok_ = system(cmd.c_str()) == 0;
    std::ifstream list(dir_ + "/scans.txt");
    for (std::string line; std::getline(list, line);) {
      std::istringstream in(line);
      std::vector<std::string> words;
      for (std::string w; in >> w;)
        words.push_back(w);
      lines_.push_back(words);
    }
  }
  bool ok_ = false;
  std::string dir_;
  std::vector<std::vector<std::string>> lines_;
};

struct Rows {
  std::vector<uint8_t> pixels;
  int rowBytes = 0;
  int rowsSeen = 0;
  int passes = 0;  // deliveries that began at the first row
};

int RowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t flags, int32_t row, int32_t count, void* user) {
  Rows* out = static_cast<Rows*>(user);
  if (flags & 4)
    out->passes++;
  out->rowsSeen += count;
  if (row < 0 || static_cast<size_t>(row + count) * out->rowBytes > out->pixels.size())
    return VK_ERR_BAD_POSITION;
  memcpy(&out->pixels[static_cast<size_t>(row) * out->rowBytes], rows, static_cast<size_t>(count) * out->rowBytes);
  return 1;
}

int32_t Load(const std::string& path, int bpp, Rows* out, int32_t* loadStatus, FilterLoadOptions* options = nullptr,
             FilterFileInfo* infoOut = nullptr, int32_t readBuffer = 0) {
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  info.uStructSize = sizeof(info);
  FilterInfoRecord probe;
  memset(&probe, 0, sizeof(probe));
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  if (file == VK_INVALID_RHANDLE)
    return VK_ERR_FILE_NOT_OPENED;
  probe.File = file;
  probe.FileInfo = &info;
  int32_t status = fltInfoCMP(&probe);
  V_RedirectedClose(file);
  if (status != 1)
    return status;
  if (infoOut)
    *infoOut = info;
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), info.Width, info.Height, bpp);
  out->rowBytes = (info.Width * bpp + 7) / 8;
  out->pixels.assign(static_cast<size_t>(out->rowBytes) * info.Height, 0xA5);
  out->rowsSeen = out->passes = 0;
  FilterLoadRecord record = CmpLoadRecord(path.c_str(), &bitmap, RowSink, out, &info, options);
  record.ReadBufferSize = readBuffer;
  status = fltLoadCMP(&record);
  if (loadStatus)
    *loadStatus = record.LoadStatus;
  V_FreeBitmap(&bitmap);
  return status;
}

FilterLoadOptions Options(uint32_t flags, int32_t passes) {
  FilterLoadOptions o;
  memset(&o, 0, sizeof(o));
  o.uStructSize = sizeof(o);
  o.CodecFlags = flags;
  o.ProgressivePasses = passes;
  return o;
}

// The loaded sample of image pixel (x, y), channel c (rows hold blue, green, red).
int Loaded(const Rows& rows, int bpp, int x, int y, int c) {
  const uint8_t* row = &rows.pixels[static_cast<size_t>(y) * rows.rowBytes];
  if (bpp == 24)
    return row[3 * x + 2 - c];
  if (bpp == 16)
    return row[2 * x] | (row[2 * x + 1] << 8);
  return row[x];
}

// Our decode of name against djpeg's reference: the same samples (the
// margins of the older transform, 2 levels grey, 4 colour, almost nothing
// over 3, PSNR 45 dB, are kept as the floor).
void ExpectAsDjpeg(const ScanFixtures& f, const std::string& name, const std::string& reference,
                   Rows* decoded = nullptr) {
  Image want;
  ASSERT_TRUE(ReadPnm(f.Path(reference), &want)) << reference;
  const int bpp = want.channels == 3 ? 24 : 8;
  Rows own;
  Rows& rows = decoded ? *decoded : own;
  int32_t loadStatus = 0;
  ASSERT_EQ(Load(f.Path(name), bpp, &rows, &loadStatus), 1) << name;
  EXPECT_EQ(loadStatus, 1) << name;
  EXPECT_EQ(rows.rowsSeen, want.height) << name;
  int maxDiff = 0, overThree = 0;
  double squared = 0;
  for (int y = 0; y < want.height; y++)
    for (int x = 0; x < want.width; x++)
      for (int ch = 0; ch < want.channels; ch++) {
        int d = abs(Loaded(rows, bpp, x, y, ch) - want.At(x, y, ch));
        maxDiff = std::max(maxDiff, d);
        overThree += d > 3;
        squared += d * d;
      }
  const double samples = static_cast<double>(want.width) * want.height * want.channels;
  const double mse = squared / samples;
  // The accurate integer transform: djpeg's samples exactly.
  EXPECT_EQ(maxDiff, 0) << name;
  EXPECT_LE(maxDiff, want.channels == 1 ? 2 : 4) << name;
  EXPECT_LE(overThree * 10000.0, samples) << name;
  EXPECT_GE(mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse), 45) << name;
}

// Every case of a kind against its djpeg reference, nothing left allocated;
// the number of files.
int ExpectCasesAsDjpeg(const ScanFixtures& f, const std::string& kind) {
  int files = 0;
  const int64_t memoryBefore = V_GetMemoryInUse();
  for (const auto& c : f.Cases(kind)) {
    ExpectAsDjpeg(f, c[0], c[1]);
    files++;
  }
  EXPECT_EQ(V_GetMemoryInUse(), memoryBefore) << kind;
  return files;
}

TEST(CmpScanDecode, RestartAndProgressiveFilesEqualDjpeg) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(ExpectCasesAsDjpeg(f, "DJPEG"), 16);
}

// Arithmetic-coded frames: sequential and progressive, 4:2:0, 4:2:2, 4:4:4
// and grey, restart intervals, a successive-approximation script.
TEST(CmpScanDecode, ArithmeticCodedFilesEqualDjpeg) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(ExpectCasesAsDjpeg(f, "ARITHMETIC"), 6);
}

// A DAC segment's conditioning other than the defaults (no tool's option
// writes one): libjpeg's arithmetic encoder with DC bounds L, U and AC Kx
// per table, sequential and progressive, judged by djpeg.
TEST(CmpScanDecode, ArithmeticConditioningOfTheDacSegment) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  Image src;
  ASSERT_TRUE(ReadPnm(f.Path("big.ppm"), &src));
  struct Case {
    const char* name;
    int dcL, dcU, acK;
    bool progressive;
  } cases[] = {{"ar_dac_seq.jpg", 2, 5, 20, false}, {"ar_dac_prog.jpg", 1, 1, 63, true}, {"ar_dac_k1.jpg", 0, 15, 1, false}};
  for (const Case& k : cases) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* out = fopen(f.Path(k.name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(src.width);
    cinfo.image_height = static_cast<JDIMENSION>(src.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = TRUE;
    for (int t = 0; t < NUM_ARITH_TBLS; t++) {
      cinfo.arith_dc_L[t] = static_cast<UINT8>(k.dcL);
      cinfo.arith_dc_U[t] = static_cast<UINT8>(k.dcU);
      cinfo.arith_ac_K[t] = static_cast<UINT8>(k.acK);
    }
    if (k.progressive)
      jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> line(static_cast<size_t>(src.width) * 3);
    for (int y = 0; y < src.height; y++) {
      for (size_t i = 0; i < line.size(); i++)
        line[i] = static_cast<JSAMPLE>(src.samples[static_cast<size_t>(y) * line.size() + i]);
      JSAMPROW row = line.data();
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(out);
    const std::string ref = std::string(k.name) + ".ppm";
    ASSERT_EQ(system(("djpeg -dct int -nosmooth -outfile '" + f.Path(ref) + "' '" + f.Path(k.name) + "'").c_str()), 0);
    ExpectAsDjpeg(f, k.name, ref);
  }
}

// jpegtran scan scripts (spectral bands, successive approximation, single
// coefficients, DC scans apart and interleaved; grey and three samplings;
// plain, optimised, restart intervals): among them scans whose data end on a
// byte boundary inside an EOB run that reaches their last block.
TEST(CmpScanDecode, JpegtranScanScriptsEqualDjpeg) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
  const int64_t memoryBefore = V_GetMemoryInUse();
  for (const auto& c : f.Cases("SCRIPT")) {
    Rows rows, sequential;
    ExpectAsDjpeg(f, c[0], c[1], &rows);
    // jpegtran keeps the coefficients: the sequential source decodes alike.
    const int bpp = c[1].size() > 4 && c[1].compare(c[1].size() - 4, 4, ".ppm") == 0 ? 24 : 8;
    ASSERT_EQ(Load(f.Path(c[2]), bpp, &sequential, nullptr), 1) << c[2];
    EXPECT_TRUE(rows.pixels == sequential.pixels) << c[0];
    files++;
  }
  EXPECT_GE(files, 100);
  EXPECT_EQ(V_GetMemoryInUse(), memoryBefore);
}

// The four-pixel pattern of a painted MCU: units of four pixels alternate
// 0xFF and 0x00 from the MCU's left edge; rows go in groups of four that
// flip their start, the rows after the last whole group flipping one by one.
int PatternAt(int xInMcu, int rowInBand, int bandRows) {
  const int groups = bandRows / 4;
  bool start = false;
  for (int r = 0; r <= rowInBand; r++)
    start = r < groups * 4 ? (r / 4) % 2 == 0 : !start;
  const bool white = ((xInMcu / 4) % 2 == 0) == start;
  return white ? 0xFF : 0x00;
}

TEST(CmpScanDecode, DamagedIntervalsArePaintedInTolerantLoads) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  int cases = 0;
  for (const auto& c : f.Cases("DAMAGED")) {
    // The undamaged file as we decode it: every MCU outside the damage must
    // come out the same.
    Rows clean;
    int32_t loadStatus = 0;
    FilterFileInfo info;
    ASSERT_EQ(Load(f.Path(c[1]), 24, &clean, &loadStatus, nullptr, &info), 1) << c[1];
    const int width = info.Width, height = info.Height;
    const int mcu = atoi(c[2].c_str()), mcusX = atoi(c[3].c_str());
    const int32_t status = c[4] == "cut" ? VK_ERR_FILE_READ : c[4] == "none" ? 1 : VK_ERR_JPEG_RESTART;
    std::vector<bool> lost(static_cast<size_t>(mcusX) * ((height + mcu - 1) / mcu), false);
    for (size_t k = 5; k < c.size(); k++) {
      int a = 0, b = 0;
      ASSERT_EQ(sscanf(c[k].c_str(), "%d-%d", &a, &b), 2);
      for (int m = a; m <= b; m++)
        lost[m] = true;
    }
    FilterLoadOptions tolerant = Options(0x10000, 0);
    Rows rows;
    ASSERT_EQ(Load(f.Path(c[0]), 24, &rows, &loadStatus, &tolerant), 1) << c[0];
    // The load record keeps the first error.
    EXPECT_EQ(loadStatus, status) << c[0];
    EXPECT_EQ(rows.rowsSeen, height) << c[0];
    int wrongPainted = 0, wrongKept = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const int m = (y / mcu) * mcusX + x / mcu;
        const int bandRows = std::min(mcu, height - y / mcu * mcu);
        for (int ch = 0; ch < 3; ch++) {
          const int got = Loaded(rows, 24, x, y, ch);
          if (lost[m])
            wrongPainted += got != PatternAt(x % mcu, y % mcu, bandRows);
          else
            wrongKept += got != Loaded(clean, 24, x, y, ch);
        }
      }
    EXPECT_EQ(wrongPainted, 0) << c[0];
    EXPECT_EQ(wrongKept, 0) << c[0];
    // Without tolerance the load fails with the decoder's status.
    EXPECT_EQ(Load(f.Path(c[0]), 24, &rows, &loadStatus), status) << c[0];
    EXPECT_EQ(loadStatus, status) << c[0];
    cases++;
  }
  EXPECT_EQ(cases, 6);
}

// One changed byte in the entropy-coded data of cjpeg's and PIL's files: a
// tolerant load draws every page djpeg draws, close to djpeg's picture, and
// says so in the load record where the strict load refuses the file. The
// MCUs lost up to the next restart are painted where djpeg decodes noise
// (one MCU row of nine: 0.88 of the restart files' pixels stay); where no
// code is bad, the noise decoded is libjpeg's.
TEST(CmpScanDecode, SingleByteMutantsDecodeAsDjpegDoes) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  int mutants = 0, djpegDrew = 0, weDrew = 0, refused = 0;
  double similarity = 0, worst = 1;
  for (const auto& c : f.Cases("MUTANT")) {
    mutants++;
    FilterLoadOptions tolerant = Options(0x10000, 0);
    Rows rows, strict;
    int32_t loadStatus = 0, strictStatus = 0;
    FilterFileInfo info;
    const int32_t status = Load(f.Path(c[0]), 24, &rows, &loadStatus, &tolerant, &info);
    weDrew += status == 1;
    const int32_t plain = Load(f.Path(c[0]), 24, &strict, &strictStatus);
    if (plain != 1) {
      refused++;
      EXPECT_LT(loadStatus, 0) << c[0] << ": the damage is reported";
    }
    if (c[1] == "1")
      continue;
    djpegDrew++;
    ASSERT_EQ(status, 1) << c[0];
    ASSERT_EQ(rows.rowsSeen, info.Height) << c[0];
    Image want;
    ASSERT_TRUE(ReadPnm(f.Path(c[2]), &want)) << c[2];
    ASSERT_EQ(want.width, info.Width);
    size_t close = 0;
    for (int y = 0; y < want.height; y++)
      for (int x = 0; x < want.width; x++) {
        int worstChannel = 0;
        for (int ch = 0; ch < 3; ch++)
          worstChannel = std::max(worstChannel, abs(Loaded(rows, 24, x, y, ch) - want.At(x, y, ch)));
        close += worstChannel <= 16;
      }
    const double share = static_cast<double>(close) / (static_cast<double>(want.width) * want.height);
    similarity += share;
    worst = std::min(worst, share);
  }
  ASSERT_EQ(mutants, 80);
  EXPECT_GE(weDrew, djpegDrew);
  EXPECT_GT(refused, 5);  // the table holds real damage, not only silent changes
  similarity /= djpegDrew;
  EXPECT_GE(similarity, 0.97) << "mean share of pixels within 16 of djpeg's";
  EXPECT_GE(worst, 0.85);
  RecordProperty("mutants_drawn", weDrew);
  RecordProperty("djpeg_drawn", djpegDrew);
  RecordProperty("mean_similarity", std::to_string(similarity));
  printf("mutants %d: djpeg draws %d, we draw %d (strict refuses %d); mean similarity %.4f, worst %.4f\n", mutants,
         djpegDrew, weDrew, refused, similarity, worst);
}

TEST(CmpScanDecode, ScanCountChoosesThePassesDelivered) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  Image want;
  ASSERT_TRUE(ReadPnm(f.Path("prog.jpg.ppm"), &want));
  int cases = 0;
  for (const auto& c : f.Cases("PASSES")) {
    FilterLoadOptions o = Options(0, atoi(c[1].c_str()));
    Rows rows;
    int32_t loadStatus = 0;
    ASSERT_EQ(Load(f.Path(c[0]), 24, &rows, &loadStatus, &o), 1) << c[1];
    EXPECT_EQ(rows.passes, atoi(c[2].c_str())) << "ScanCount " << c[1];
    EXPECT_EQ(rows.rowsSeen, rows.passes * want.height) << c[1];
    // The last pass is the whole image.
    int maxDiff = 0;
    for (int y = 0; y < want.height; y++)
      for (int x = 0; x < want.width; x++)
        for (int ch = 0; ch < 3; ch++)
          maxDiff = std::max(maxDiff, abs(Loaded(rows, 24, x, y, ch) - want.At(x, y, ch)));
    EXPECT_LE(maxDiff, 4) << c[1];
    cases++;
  }
  EXPECT_EQ(cases, 5);
}

TEST(CmpScanDecode, LosslessFilesGiveTheirSourcesBack) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
  for (const auto& c : f.Cases("LOSSLESS")) {
    Image source;
    ASSERT_TRUE(ReadPnm(f.Path(c[1]), &source)) << c[1];
    const int pt = atoi(c[2].c_str());
    const int bpp = source.channels == 3 ? 24 : source.maxval > 255 ? 16 : 8;
    Rows rows;
    int32_t loadStatus = 0;
    FilterFileInfo info;
    ASSERT_EQ(Load(f.Path(c[0]), bpp, &rows, &loadStatus, nullptr, &info), 1) << c[0];
    EXPECT_STREQ(info.Compression, "Lossless JPEG") << c[0];
    EXPECT_EQ(loadStatus, 1) << c[0];
    int wrong = 0;
    for (int y = 0; y < source.height; y++)
      for (int x = 0; x < source.width; x++)
        for (int ch = 0; ch < source.channels; ch++)
          wrong += Loaded(rows, bpp, x, y, ch) != (source.At(x, y, ch) >> pt << pt);
    EXPECT_EQ(wrong, 0) << c[0];
    files++;
  }
  EXPECT_EQ(files, 12 + 3 * 7 * 4);
  // 8-bit grey also goes into 16-bit rows.
  Image source;
  ASSERT_TRUE(ReadPnm(f.Path("l8.pgm"), &source));
  Rows rows;
  ASSERT_EQ(Load(f.Path("l8_z0.jpg"), 16, &rows, nullptr), 1);
  EXPECT_EQ(Loaded(rows, 16, 5, 7, 0), source.At(5, 7, 0));
}

}  // namespace cmp_scan_test

namespace cmp_scan_test {

// The fast line decoders run only where the read window holds enough bytes:
// one-byte windows keep every sample on the general row loop, large ones
// give most lines to the fast decoders. Both give the same rows and status,
// for whole files and for files cut mid-scan (tolerant and not).
TEST(CmpScanDecode, LosslessFastLinesEqualTheGeneralLoop) {
  ScanFixtures& f = ScanFixtures::Get();
  ASSERT_TRUE(f.ok());
  FilterLoadOptions tolerant = Options(0x10000, 0);
  int files = 0;
  for (const auto& c : f.Cases("LOSSLESS")) {
    Image source;
    ASSERT_TRUE(ReadPnm(f.Path(c[1]), &source)) << c[1];
    const int bpp = source.channels == 3 ? 24 : source.maxval > 255 ? 16 : 8;
    std::ifstream in(f.Path(c[0]), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* tmp = getenv("TMPDIR");
    const std::string cut = std::string(tmp ? tmp : "/tmp") + "/fastlines_" + std::to_string(getpid()) + ".jpg";
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 3 / 5));
    for (const std::string& file : {f.Path(c[0]), cut})
      for (FilterLoadOptions* options : {static_cast<FilterLoadOptions*>(nullptr), &tolerant}) {
        Rows general, fast;
        int32_t generalStatus = 0, fastStatus = 0;
        const int32_t a = Load(file, bpp, &general, &generalStatus, options, nullptr, 1);
        const int32_t b = Load(file, bpp, &fast, &fastStatus, options, nullptr, 1 << 16);
        EXPECT_EQ(a, b) << file;
        EXPECT_EQ(generalStatus, fastStatus) << file;
        EXPECT_EQ(general.rowsSeen, fast.rowsSeen) << file;
        EXPECT_TRUE(general.pixels == fast.pixels) << file;
      }
    unlink(cut.c_str());
    files++;
  }
  EXPECT_EQ(files, 12 + 3 * 7 * 4);
}

// The plug-in exports the huge-memory family and a V_ManageMemory that
// grants every request without touching the kernel's books.
TEST(CmpScanDecode, HugeMemoryExportsAndTheDummyManageMemory) {
  Dl_info where;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&fltInfoCMP), &where), 0);
  void* module = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  for (const char* name : {"V_AllocHugeMemory", "V_FreeHugeMemory", "V_AccessHugeMemory", "V_ZeroHugeMemory"})
    EXPECT_NE(dlsym(module, name), nullptr) << name;
  auto manage = reinterpret_cast<int (*)(int, intptr_t, intptr_t)>(dlsym(module, "V_ManageMemory"));
  ASSERT_NE(manage, nullptr);
  const int64_t reserved = V_GetMemoryReserved();
  EXPECT_EQ(manage(VK_MEM_RESERVE, 1 << 20, 0), 1);
  EXPECT_EQ(V_GetMemoryReserved(), reserved);
  dlclose(module);
}

}  // namespace cmp_scan_test

namespace cmp_scan_test {

struct BlockPattern {
  int width = 0;
  int64_t rows = 0, wrong = 0;
};

// Block-constant levels: DC-only blocks that every decoder reproduces exactly.
int PatternLevel(int x, int y) { return 64 + (((x / 8) + (y / 8)) % 8) * 16; }

int CheckRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  BlockPattern* p = static_cast<BlockPattern*>(user);
  for (int32_t r = 0; r < count; r++)
    for (int x = 0; x < p->width; x += 7)
      p->wrong += rows[static_cast<size_t>(r) * p->width + x] != PatternLevel(x, row + r);
  p->rows += count;
  return 1;
}

// 20000 x 15000 progressive grey under a kernel memory limit of 64 MB: the
// coefficients (600 MB) live in mapped windows, and nothing stays behind.
TEST(CmpScanDecode, HugeProgressiveFrameUnderAMemoryLimit) {
  const char* tmp = getenv("TMPDIR");
  const std::string dir = std::string(tmp ? tmp : "/tmp") + "/vk_jpeg_huge_" + std::to_string(getpid());
  const std::string file = dir + "/huge.jpg";
  const int width = 20000, height = 15000;
  const std::string make = "mkdir -p '" + dir + "' && /usr/bin/python3 -c \"\nimport sys\nw, h = " +
                           std::to_string(width) + ", " + std::to_string(height) +
                           "\nrows = [bytes(64 + (((x // 8) + by) % 8) * 16 for x in range(w)) * 8 for by in range(8)]\n"
                           "out = sys.stdout.buffer\nout.write(b'P5\\\\n%d %d\\\\n255\\\\n' % (w, h))\n"
                           "for by in range(h // 8):\n    out.write(rows[by % 8])\n\" | cjpeg -progressive "
                           "-grayscale -quality 75 -outfile '" + file + "'";
  if (system(make.c_str()) != 0) {
    system(("rm -rf '" + dir + "'").c_str());
    GTEST_SKIP() << "the fixture could not be made";
  }
  // A private temporary folder: other tests running beside this one make
  // their own mapped windows in the shared one.
  const std::string scratch = dir + "/tmp";
  ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
  const std::string oldTmp = tmp ? tmp : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  char folder[VK_MAX_PATH] = {0};
  ASSERT_EQ(V_GetTempDirectoryA(folder, sizeof folder), 1);
  ASSERT_EQ(scratch, folder);
  auto entries = [&folder]() {
    FILE* p = popen((std::string("ls -1 '") + folder + "' | grep -c '^vkh'").c_str(), "r");
    int n = -1;
    if (p) {
      if (fscanf(p, "%d", &n) != 1)
        n = -1;
      pclose(p);
    }
    return n;
  };
  const int before = entries();
  const int64_t saved = V_GetMemoryLimit();
  V_SetMemoryLimit(64 << 20);
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), width, height, 8);
  BlockPattern pattern;
  pattern.width = width;
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  FilterLoadRecord record = CmpLoadRecord(file.c_str(), &bitmap, CheckRows, &pattern, &info);
  const int32_t status = fltLoadCMP(&record);
  V_SetMemoryLimit(saved);
  V_FreeBitmap(&bitmap);
  const int after = entries();
  if (tmp)
    setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
  system(("rm -rf '" + dir + "'").c_str());
  EXPECT_EQ(status, 1);
  EXPECT_EQ(record.LoadStatus, 1);
  EXPECT_EQ(pattern.rows, height);
  EXPECT_EQ(pattern.wrong, 0);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, before);
}

}  // namespace cmp_scan_test
