// Worker threads of a sequential decode through the codec API (PrepareDecode,
// ReadRows, WaitForRows): rows equal the single-threaded decode, a failing
// band task ends the decode with its status, a thread that cannot start
// leaves nothing to wait for; the completing scan of a progressive file
// decoded band by band with its pass; and the huge-memory blocks.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "Codec1/HugeMemory.h"
#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Ici/IciMultithreaded.h"
#include "JpegFixtures.h"
#include "Jfif/Jfifread.h"
#include "SequentialScan.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace cmp_threads_test {

struct HookScope {
  explicit HookScope(const DecodeThreadTestHooks& hooks) { SetDecodeThreadTestHooks(&hooks); }
  ~HookScope() { SetDecodeThreadTestHooks(nullptr); }
};

// The whole image decoded into 24-bit rows; the status of the decode.
// Rows reported by ReadRows (top, bottom) and whether they equaled the
// reference when reported.
struct Reports {
  const std::vector<uint8_t>* reference = nullptr;
  std::vector<std::pair<int, int>> ranges;
  int early = 0;  // rows reported before they were complete
};

int32_t DecodeImage(const std::vector<uint8_t>& file, bool threads, std::vector<uint8_t>* pixels, int* width = nullptr,
                    int* height = nullptr, uint8_t flags3 = 0x40, Reports* reports = nullptr, uint8_t flags2 = 0,
                    int32_t restartInterval = 0) {
  DctCodec* c = DctCodecCreate();
  if (!c)
    return VK_ERR_NO_MEMORY;
  c->SetDefaults(0);
  MemoryInput in;
  in.data = file.data();
  in.size = static_cast<int64_t>(file.size());
  AttachMemory(c, &in);
  int32_t status = JpegReadHeaders(c, 1);
  if (status == 0) {
    if (threads)
      c->Flags3 |= flags3;
    c->Flags2 |= flags2;
    if (restartInterval)
      c->RestartInterval = restartInterval;  // declared by the caller, not by the stream
    c->OutputPixelCode = 3;
    status = c->PrepareDecode();
  }
  if (status == 0) {
    if (width)
      *width = static_cast<int>(c->ImageWidth), *height = static_cast<int>(c->ImageHeight);
    status = ReadAllRows(c, pixels, 0, [&](const int32_t* done, size_t stride) {
      if (reports && done[3] > done[1]) {
        reports->ranges.push_back({done[1], done[3]});
        const size_t from = done[1] * stride, to = done[3] * stride;
        reports->early += memcmp(pixels->data() + from, reports->reference->data() + from, to - from) != 0;
      }
    });
  }
  c->Close();
  DctCodecDelete(c);
  return status;
}

// Every scan of a progressive image is decoded band by band, one band a
// call, and the completing one as its pass delivers the rows: the first call
// reads little, the pass's first band is out when little of that scan's
// data has been read, and the rows equal djpeg's decode of the sequential
// source.
TEST(CmpDecodeThreads, CompletingScanIsDecodedWithItsPass) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::string source = f.dir() + "/big_2000x1500.jpg";
  // djpeg's colour and luminance decodes of the sequential source.
  auto readPnm = [](const std::string& path, int channels) {
    std::ifstream pnm(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    pnm >> magic >> w >> h >> maxval;
    pnm.get();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * channels);
    pnm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return pnm && w == 2000 && h == 1500 ? pixels : std::vector<uint8_t>();
  };
  const std::vector<uint8_t> colour = readPnm(source + ".ppm", 3), luminance = readPnm(source + ".grey.pgm", 1);
  ASSERT_FALSE(colour.empty());
  ASSERT_FALSE(luminance.empty());
  for (const char* options : {"-progressive", "-progressive -restart 3", "-progressive -grayscale"}) {
    const std::string out = f.dir() + "/band_by_band.jpg";
    ASSERT_EQ(system(("jpegtran " + std::string(options) + " -outfile '" + out + "' '" + source + "'").c_str()), 0);
    std::ifstream jf(out, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(jf)), std::istreambuf_iterator<char>());
    const bool grey = strstr(options, "grayscale") != nullptr;
    DctCodec* c = DctCodecCreate();
    ASSERT_NE(c, nullptr);
    c->SetDefaults(0);
    MemoryInput in;
    in.data = file.data();
    in.size = static_cast<int64_t>(file.size());
    in.window = 65536;
    AttachMemory(c, &in);
    ASSERT_EQ(JpegReadHeaders(c, 1), 0) << options;
    c->ScanCount = 1;  // no early passes: one pass, the completing scan's
    c->OutputPixelCode = grey ? 1 : 3;
    ASSERT_EQ(c->PrepareDecode(), 0) << options;
    const size_t stride = static_cast<size_t>(c->ImageWidth) * (grey ? 1 : 3);
    std::vector<uint8_t> pixels(stride * c->ImageHeight);
    std::vector<uint8_t*> rows(c->ImageHeight);
    for (uint32_t y = 0; y < c->ImageHeight; y++)
      rows[y] = pixels.data() + y * stride;
    std::vector<int64_t> readAt;  // input consumed when each band was reported
    int64_t firstCall = -1;       // input consumed by the first call
    for (;;) {
      int32_t done[4];
      ASSERT_EQ(c->ReadRows(rows.data(), done, 0), 0) << options;
      if (firstCall < 0)
        firstCall = in.next;
      if (done[0] > done[2])
        break;
      if (done[3] > done[1])
        readAt.push_back(in.next);
      if (done[3] >= static_cast<int32_t>(c->ImageHeight) && DecodeLastPass(c))
        break;
    }
    ASSERT_EQ(readAt.size(), (c->ImageHeight + c->McuHeightPx - 1) / c->McuHeightPx) << options;
    // The earlier scans go one band a call too: the first call reads little.
    EXPECT_LT(firstCall, in.size / 8) << options;
    EXPECT_LT(readAt.front(), in.size * 9 / 10) << options;
    EXPECT_EQ(readAt.back(), in.size) << options;
    EXPECT_LT(readAt.front(), readAt.back()) << options;
    c->Close();
    DctCodecDelete(c);
    int differing = 0;
    for (size_t i = 0; i < static_cast<size_t>(2000) * 1500; i++)
      for (int ch = 0; ch < (grey ? 1 : 3); ch++)
        // djpeg writes red, green, blue; the rows hold blue, green, red.
        differing += grey ? pixels[i] != luminance[i] : pixels[3 * i + 2 - ch] != colour[3 * i + ch];
    EXPECT_EQ(differing, 0) << options;
    remove(out.c_str());
  }
}

// An interval the caller declares over data without RSTn markers: with
// Flags3 0x20 decoding goes on from where the interval ended, as the stream
// decodes without it; without the flag the missing marker fails the decode.
TEST(CmpDecodeThreads, DeclaredIntervalsWithoutMarkersGoOnFromTheKeptPosition) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  struct Case {
    const char* file;
    int32_t interval;
    uint8_t flags3;
    int32_t status;
  } cases[] = {
      {"grad_257x131_420.jpg", 1, 0x20, 0},
      {"grad_257x131_420.jpg", 7, 0x20, 0},
      {"noise_257x131_422.jpg", 5, 0x20, 0},
      {"grad_257x131_grey.jpg", 33, 0x20, 0},
      {"grad_257x131_420.jpg", 7, 0x00, VK_ERR_JPEG_RESTART},
      {"noise_257x131_422.jpg", 5, 0x00, VK_ERR_JPEG_RESTART},
  };
  for (const Case& k : cases) {
    const std::vector<uint8_t> file = f.Read(k.file);
    ASSERT_FALSE(file.empty()) << k.file;
    std::vector<uint8_t> plain, declared;
    ASSERT_EQ(DecodeImage(file, false, &plain), 0) << k.file;
    const int64_t memoryBefore = V_GetMemoryInUse();
    EXPECT_EQ(DecodeImage(file, true, &declared, nullptr, nullptr, k.flags3, nullptr, 0, k.interval), k.status)
        << k.file << " interval " << k.interval;
    if (k.status == 0) {
      EXPECT_TRUE(declared == plain) << k.file << " interval " << k.interval;
    }
    EXPECT_EQ(V_GetMemoryInUse(), memoryBefore) << k.file;
  }
}

int g_startCalls = 0;
int FailingStart(VK_THREAD_RECORD*) {
  g_startCalls++;
  return VK_ERR_NO_MEMORY;
}

TEST(CmpDecodeThreads, RowsEqualTheSingleThreadedDecode) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::vector<uint8_t> file = f.Read("grad_257x131_420.jpg");
  ASSERT_FALSE(file.empty());
  std::vector<uint8_t> single, threaded;
  ASSERT_EQ(DecodeImage(file, false, &single), 0);
  const int64_t resources = V_ResourceCount(0);
  for (int processors : {2, 8}) {
    HookScope hooks({processors, nullptr, -1, 0});
    for (int run = 0; run < 200; run++) {
      ASSERT_EQ(DecodeImage(file, true, &threaded), 0) << processors;
      ASSERT_EQ(threaded, single) << processors << " processors, run " << run;
    }
  }
  EXPECT_EQ(V_ResourceCount(0), resources);
}

TEST(CmpDecodeThreads, TheBandTrackerReportsFinishedRowsInOrder) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::vector<uint8_t> file = f.Read("grad_257x131_420.jpg");
  std::vector<uint8_t> single, threaded;
  ASSERT_EQ(DecodeImage(file, false, &single), 0);
  HookScope hooks({8, nullptr, -1, 0});
  for (int run = 0; run < 50; run++) {
    Reports reports;
    reports.reference = &single;
    int width = 0, height = 0;
    ASSERT_EQ(DecodeImage(file, true, &threaded, &width, &height, 0x50, &reports), 0);
    EXPECT_EQ(reports.early, 0) << run;
    int next = 0;
    for (const auto& r : reports.ranges) {
      EXPECT_EQ(r.first, next) << run;
      next = r.second;
    }
    EXPECT_EQ(next, height) << run;
    ASSERT_EQ(threaded, single);
  }
}

TEST(CmpDecodeThreads, AFailingBandEndsTheDecodeWithItsStatus) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::vector<uint8_t> file = f.Read("grad_257x131_420.jpg");
  std::vector<uint8_t> pixels;
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  for (int processors : {2, 8}) {
    HookScope hooks({processors, nullptr, 2, VK_ERR_CODEC_62});
    for (int run = 0; run < 20; run++)
      ASSERT_EQ(DecodeImage(file, true, &pixels), VK_ERR_CODEC_62) << processors;
  }
  EXPECT_EQ(V_ResourceCount(0), resources);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
}

TEST(CmpDecodeThreads, ThreadsThatCannotStartAreNotWaitedFor) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::vector<uint8_t> file = f.Read("grad_257x131_420.jpg");
  std::vector<uint8_t> single, threaded;
  ASSERT_EQ(DecodeImage(file, false, &single), 0);
  const int64_t resources = V_ResourceCount(0);
  g_startCalls = 0;
  {
    HookScope hooks({8, FailingStart, -1, 0});
    // The calling thread converts every band; the end of the image and
    // Close return.
    ASSERT_EQ(DecodeImage(file, true, &threaded), 0);
  }
  EXPECT_EQ(g_startCalls, 2);
  EXPECT_EQ(threaded, single);
  EXPECT_EQ(V_ResourceCount(0), resources);
}

TEST(CmpDecodeThreads, NoThreadsForOneProcessorOrProgressiveFrames) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::vector<uint8_t> file = f.Read("grad_257x131_420.jpg");
  std::vector<uint8_t> pixels;
  g_startCalls = 0;
  HookScope hooks({1, FailingStart, -1, 0});
  ASSERT_EQ(DecodeImage(file, true, &pixels), 0);
  EXPECT_EQ(g_startCalls, 0);
}

// A tolerant decode through the codec API: the RSTn after the first
// interval (three MCU rows) is deleted, so the second interval is lost and
// the damaged run covers three rows once the first interval is decoded.
TEST(CmpDamagedRun, DamagedRowsLeftCountsTheLostInterval) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  std::vector<uint8_t> file = f.Read("edges_257x131_rst.jpg");
  size_t marker = 0;
  for (size_t i = file.size() / 4; i + 1 < file.size() && !marker; i++)
    if (file[i] == 0xFF && file[i + 1] == 0xD0)
      marker = i;
  ASSERT_GT(marker, 0u);
  file.erase(file.begin() + static_cast<long>(marker), file.begin() + static_cast<long>(marker) + 2);
  DctCodec* c = DctCodecCreate();
  ASSERT_NE(c, nullptr);
  c->SetDefaults(0);
  MemoryInput in;
  in.data = file.data();
  in.size = static_cast<int64_t>(file.size());
  AttachMemory(c, &in);
  ASSERT_EQ(JpegReadHeaders(c, 1), 0);
  ASSERT_EQ(c->RestartInterval, 3 * 17);
  c->Flags2 |= 0x02;
  c->OutputPixelCode = 3;
  ASSERT_EQ(c->PrepareDecode(), 0);
  std::vector<uint8_t> pixels(static_cast<size_t>(c->ImageWidth) * 3 * c->ImageHeight);
  std::vector<uint8_t*> rows(c->ImageHeight);
  for (uint32_t y = 0; y < c->ImageHeight; y++)
    rows[y] = pixels.data() + static_cast<size_t>(y) * c->ImageWidth * 3;
  std::vector<int32_t> left;
  for (;;) {
    int32_t done[4];
    ASSERT_EQ(c->ReadRows(rows.data(), done, 0), 0);
    if (done[0] > done[2])
      break;
    int32_t count = -1;
    ASSERT_EQ(c->DamagedRowsLeft(&count), 0);
    left.push_back(count);
  }
  EXPECT_EQ(left, (std::vector<int32_t>{0, 0, 3, 2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(c->FirstDamageStatus, VK_ERR_JPEG_RESTART);
  EXPECT_EQ(c->DamagedRowsLeft(nullptr), VK_ERR_INVALID_PARAMETER);
  c->Close();
  DctCodecDelete(c);
  // Workers paint the lost MCUs as the calling thread does.
  std::vector<uint8_t> single, threaded;
  ASSERT_EQ(DecodeImage(file, false, &single, nullptr, nullptr, 0x40, nullptr, 0x02), 0);
  EXPECT_EQ(single, pixels);
  HookScope hooks({8, nullptr, -1, 0});
  for (int run = 0; run < 20; run++) {
    ASSERT_EQ(DecodeImage(file, true, &threaded, nullptr, nullptr, 0x40, nullptr, 0x02), 0);
    ASSERT_EQ(threaded, single) << run;
  }
}

// Huge memory.

struct Limit {
  explicit Limit(int64_t bytes) : saved(V_GetMemoryLimit()) { V_SetMemoryLimit(bytes); }
  ~Limit() { V_SetMemoryLimit(saved); }
  int64_t saved;
};

uint32_t Granularity() {
  VK_SYSTEM_INFO info;
  memset(&info, 0, sizeof(info));
  V_GetSystemInfo(&info);
  return info.dwAllocationGranularity ? info.dwAllocationGranularity : 1;
}

TEST(CmpHugeMemory, SmallBlocksAreOrdinaryAndLargeOnesMapped) {
  const uint64_t window = 1 << 20;
  HugeMemoryHandle small = V_AllocHugeMemory(window - 10, window);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->Mapped, 0u);
  void* at = nullptr;
  uint64_t available = 0;
  ASSERT_EQ(V_AccessHugeMemory(small, &at, 100, 10, &available), 1);
  EXPECT_EQ(at, static_cast<uint8_t*>(small->Data) + 100);
  EXPECT_EQ(available, window - 110);
  EXPECT_EQ(V_AccessHugeMemory(small, &at, window - 20, 11, &available), VK_ERR_INVALID_PARAMETER);
  V_FreeHugeMemory(small);

  const uint32_t g = Granularity();
  const uint64_t size = 3 * window + 12345;
  HugeMemoryHandle big = V_AllocHugeMemory(size, window);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Mapped, 1u);
  // Every byte written through windows reads back through others.
  for (uint64_t off = 0; off < size; off += 4099) {
    ASSERT_EQ(V_AccessHugeMemory(big, &at, off, 1, nullptr), 1);
    *static_cast<uint8_t*>(at) = static_cast<uint8_t>(off * 7);
  }
  for (uint64_t off = 0; off < size; off += 4099) {
    ASSERT_EQ(V_AccessHugeMemory(big, &at, off, 1, &available), 1);
    ASSERT_EQ(*static_cast<uint8_t*>(at), static_cast<uint8_t>(off * 7));
    EXPECT_EQ(big->ViewOffset % g, 0u);
    EXPECT_GE(available, 1u);
  }
  // An access across the window's end maps a window from the granularity
  // boundary below the offset.
  ASSERT_EQ(V_AccessHugeMemory(big, &at, 10, 1, nullptr), 1);
  ASSERT_LT(big->ViewSize, size);
  const uint64_t across = big->ViewOffset + big->ViewSize - 3;
  ASSERT_EQ(V_AccessHugeMemory(big, &at, across, 8, &available), 1);
  EXPECT_EQ(big->ViewOffset, across / g * g);
  EXPECT_GE(available, 8u);
  // A zeroed range over three windows.
  const uint64_t from = window / 2, length = 2 * window + window / 2 + 100;
  ASSERT_EQ(V_ZeroHugeMemory(big, from, length), 1);
  int nonzero = 0;
  for (uint64_t off = 0; off < size; off += 4099) {
    ASSERT_EQ(V_AccessHugeMemory(big, &at, off, 1, nullptr), 1);
    const bool zeroed = off >= from && off < from + length;
    nonzero += zeroed && *static_cast<uint8_t*>(at) != 0;
    if (!zeroed) {
      EXPECT_EQ(*static_cast<uint8_t*>(at), static_cast<uint8_t>(off * 7));
    }
  }
  EXPECT_EQ(nonzero, 0);
  // One byte past the end, and a null handle.
  EXPECT_EQ(V_AccessHugeMemory(big, &at, size - 4, 5, &available), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_AccessHugeMemory(big, &at, size - 4, 4, &available), 1);
  EXPECT_EQ(V_AccessHugeMemory(nullptr, &at, 0, 1, &available), VK_ERR_NULL_POINTER);
  EXPECT_EQ(V_ZeroHugeMemory(big, size, 1), VK_ERR_INVALID_PARAMETER);
  V_FreeHugeMemory(big);
  V_FreeHugeMemory(nullptr);
  // A window limit below the granularity is raised to it.
  HugeMemoryHandle tiny = V_AllocHugeMemory(3 * static_cast<uint64_t>(g), 1);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->WindowLimit, g);
  V_FreeHugeMemory(tiny);
}

TEST(CmpHugeMemory, FileBackedBlocksLeaveNoFileBehind) {
  char folder[VK_MAX_PATH] = {0};
  ASSERT_EQ(V_GetTempDirectoryA(folder, sizeof folder), 1);
  auto count = [&folder]() {
    std::string cmd = std::string("ls -1 '") + folder + "' 2>/dev/null | grep -c '^vkh'";
    FILE* p = popen(cmd.c_str(), "r");
    int n = -1;
    if (p) {
      if (fscanf(p, "%d", &n) != 1)
        n = -1;
      pclose(p);
    }
    return n;
  };
  const int before = count();
  HugeMemoryAllowAnonymous(0);
  HugeMemoryHandle h = V_AllocHugeMemory(5 << 20, 1 << 20);
  HugeMemoryAllowAnonymous(1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Mapped, 1u);
  EXPECT_NE(h->File, -1);
  // The file is gone from the folder while the block lives.
  EXPECT_EQ(count(), before);
  void* at = nullptr;
  ASSERT_EQ(V_AccessHugeMemory(h, &at, (5 << 20) - 16, 16, nullptr), 1);
  memset(at, 0x5A, 16);
  ASSERT_EQ(V_AccessHugeMemory(h, &at, 0, 16, nullptr), 1);
  ASSERT_EQ(V_AccessHugeMemory(h, &at, (5 << 20) - 16, 16, nullptr), 1);
  EXPECT_EQ(static_cast<uint8_t*>(at)[15], 0x5A);
  V_FreeHugeMemory(h);
  EXPECT_EQ(count(), before);
}

TEST(CmpHugeMemory, TheKernelsBooksShowTheCodecsReservations) {
  const int64_t before = V_GetMemoryReserved();
  ASSERT_EQ(KernelManageMemory(VK_MEM_RESERVE, 1 << 16, 0), 1);
  EXPECT_EQ(V_GetMemoryReserved(), before + (1 << 16));
  ASSERT_EQ(KernelManageMemory(VK_MEM_RELEASE, 1 << 16, 0), 1);
  EXPECT_EQ(V_GetMemoryReserved(), before);
}


// A region decode through the codec: the rows reported are the bands' parts
// inside the region, its pixels equal the whole decode's, and MCUs outside
// the region's MCU columns and rows are never converted (their bytes keep
// the fill); with workers too. The run's strips come from the planner: one
// MCU row over the width rounded to whole MCUs.
struct RegionRun {
  int32_t status = 0;
  std::vector<uint8_t> pixels;
  std::vector<std::array<int32_t, 4>> done;
  int32_t stripMode = -1, stripWidth = 0, tileWidthMcu = 0, mcusPerBand = 0, mw = 0, mh = 0, width = 0, height = 0;
};

RegionRun DecodeRegion(const std::vector<uint8_t>& file, const int32_t region[4], bool threads, bool progressive,
                       int32_t stripRows = 0, int32_t budget = 0) {
  RegionRun run;
  DctCodec* c = DctCodecCreate();
  if (!c) {
    run.status = VK_ERR_NO_MEMORY;
    return run;
  }
  c->SetDefaults(0);
  MemoryInput in;
  in.data = file.data();
  in.size = static_cast<int64_t>(file.size());
  AttachMemory(c, &in);
  run.status = JpegReadHeaders(c, 1);
  if (run.status == 0) {
    if (threads)
      c->Flags3 |= 0x40;
    if (progressive)
      c->ScanCount = 1;
    c->OutputPixelCode = 3;
    if (stripRows)
      c->StripWidthRequest = static_cast<int32_t>(c->ImageWidth), c->StripHeightRequest = stripRows;
    c->StripByteBudget = budget;
    if (region)
      memcpy(c->Region, region, sizeof(c->Region));
    run.status = c->PrepareDecode();
  }
  if (run.status == 0) {
    run.stripMode = c->StripMode, run.stripWidth = c->StripWidth, run.tileWidthMcu = c->TileWidthMcu;
    run.mcusPerBand = c->McusPerBand, run.mw = c->McuWidthPx, run.mh = c->McuHeightPx;
    run.width = static_cast<int32_t>(c->ImageWidth), run.height = static_cast<int32_t>(c->ImageHeight);
    run.status = ReadAllRows(c, &run.pixels, 0xA5, [&](const int32_t* done, size_t) {
      run.done.push_back({done[0], done[1], done[2], done[3]});
    });
  }
  c->Close();
  DctCodecDelete(c);
  return run;
}

TEST(CmpDecodeThreads, RegionsConvertOnlyTheirMcus) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const std::string progressive = f.dir() + "/region_progressive.jpg";
  ASSERT_EQ(system(("jpegtran -progressive -outfile '" + progressive + "' '" + f.dir() + "/grad_257x131_420.jpg'").c_str()), 0);
  struct Case {
    const char* name;
    bool progressive;
  } files[] = {{"grad_257x131_420.jpg", false}, {"noise_257x131_422.jpg", false}, {"edges_257x131_rst.jpg", false},
               {"noise_7x9_444.jpg", false}, {"region_progressive.jpg", true}};
  const int32_t big32 = 0x7FFFFFFF;
  for (const Case& k : files) {
    const std::vector<uint8_t> file = f.Read(k.name);
    ASSERT_FALSE(file.empty()) << k.name;
    const RegionRun whole = DecodeRegion(file, nullptr, false, k.progressive);
    ASSERT_EQ(whole.status, 0) << k.name;
    // The planned strips: one MCU row over the width in whole MCUs.
    EXPECT_EQ(whole.stripMode, whole.height > whole.mh ? 1 : 3) << k.name;
    EXPECT_EQ(whole.tileWidthMcu, (whole.width + whole.mw - 1) / whole.mw * whole.mw) << k.name;
    EXPECT_EQ(whole.stripWidth, whole.tileWidthMcu) << k.name;
    EXPECT_EQ(whole.mcusPerBand, whole.tileWidthMcu / whole.mw) << k.name;
    const int32_t W = whole.width, H = whole.height;
    // Odd offsets, across MCU edges, the last pixels, past the frame (clamped).
    const int32_t regions[][4] = {{1, 1, 6, 4}, {15, 7, 34, 40}, {W - 3, H - 2, W, H}, {W / 2, H / 2, big32, big32},
                                  {0, H - 1, 1, H}};
    for (const auto& r : regions) {
      if (r[0] >= W || r[1] >= H)
        continue;
      for (bool threads : {false, true}) {
        const RegionRun part = DecodeRegion(file, r, threads, k.progressive);
        ASSERT_EQ(part.status, 0) << k.name << " " << r[0] << "," << r[1];
        const int32_t right = std::min(r[2], W), bottom = std::min(r[3], H);
        // Reported rectangles: the region's columns, rows inside it, in order, covering it.
        int32_t next = r[1];
        for (const auto& d : part.done) {
          EXPECT_EQ(d[0], r[0]) << k.name;
          EXPECT_EQ(d[2], right) << k.name;
          if (d[3] > d[1]) {
            EXPECT_GE(d[1], r[1]) << k.name;
            EXPECT_LE(d[3], bottom) << k.name;
            if (!threads && !k.progressive)
              EXPECT_EQ(d[1], next) << k.name;
            next = std::max(next, d[3]);
          }
        }
        EXPECT_EQ(next, bottom) << k.name << " " << r[0] << "," << r[1];
        const int32_t x0 = r[0] / part.mw * part.mw, x1 = std::min((right + part.mw - 1) / part.mw * part.mw, W);
        const int32_t y0 = r[1] / part.mh * part.mh, y1 = std::min((bottom + part.mh - 1) / part.mh * part.mh, H);
        for (int32_t y = 0; y < H; y++)
          for (int32_t x = 0; x < W; x++) {
            const size_t at = (static_cast<size_t>(y) * W + x) * 3;
            const bool inMcus = x >= x0 && x < x1 && y >= y0 && y < y1;
            const bool inRegion = x >= r[0] && x < right && y >= r[1] && y < bottom;
            if (inRegion)
              ASSERT_EQ(memcmp(&part.pixels[at], &whole.pixels[at], 3), 0)
                  << k.name << " region " << r[0] << "," << r[1] << " pixel " << x << "," << y;
            else if (!inMcus)
              ASSERT_TRUE(part.pixels[at] == 0xA5 && part.pixels[at + 1] == 0xA5 && part.pixels[at + 2] == 0xA5)
                  << k.name << " region " << r[0] << "," << r[1] << " converted " << x << "," << y;
          }
      }
    }
    // A region starting outside the frame.
    for (const auto& r : {std::array<int32_t, 4>{W, 0, W + 4, 4}, std::array<int32_t, 4>{0, H, 4, H + 1}})
      EXPECT_EQ(DecodeRegion(file, r.data(), false, k.progressive).status, VK_ERR_CODEC_56) << k.name;
  }
  // Every plan of strips gives the same pixels, a strip per call: strips of
  // several MCU rows (a request rounded down to whole rows), the whole
  // frame, a byte budget; with a region and with workers too.
  {
    const std::vector<uint8_t> file = f.Read("noise_257x131_422.jpg");
    const RegionRun plain = DecodeRegion(file, nullptr, false, false);
    ASSERT_EQ(plain.status, 0);
    const int32_t mh = plain.mh, W = plain.width, H = plain.height;
    struct Plan {
      int32_t rows, budget, strip;  // requested rows, budget, planned strip height
    } plans[] = {{2 * mh, 0, 2 * mh}, {3 * mh + 5, 0, 3 * mh}, {H, 0, H}, {0, 4 * mh * ((W + 15) / 16 * 16) * 3, 4 * mh}};
    const int32_t region[4] = {9, 13, 200, 101};
    for (const Plan& p : plans)
      for (bool threads : {false, true})
        for (const int32_t* r : {static_cast<const int32_t*>(nullptr), region}) {
          const RegionRun run = DecodeRegion(file, r, threads, false, p.rows, p.budget);
          ASSERT_EQ(run.status, 0) << p.rows << " " << p.budget;
          EXPECT_EQ(run.stripMode, p.strip >= H ? 3 : 1) << p.rows << " " << p.budget;
          const int32_t top = r ? r[1] : 0, bottom = r ? r[3] : H, left = r ? r[0] : 0, right = r ? r[2] : W;
          for (int32_t y = top; y < bottom; y++)
            ASSERT_EQ(memcmp(&run.pixels[(static_cast<size_t>(y) * W + left) * 3],
                             &plain.pixels[(static_cast<size_t>(y) * W + left) * 3], static_cast<size_t>(right - left) * 3),
                      0)
                << p.rows << " " << p.budget << " row " << y;
          if (threads)
            continue;  // workers report the rows they finished
          // Whole strips per call, the last one clipped.
          int32_t next = top;
          for (const auto& d : run.done) {
            if (d[3] == d[1])
              continue;
            EXPECT_EQ(d[1], next) << p.rows << " " << p.budget;
            EXPECT_EQ(d[3], std::min({bottom, (d[1] / p.strip + 1) * p.strip})) << p.rows << " " << p.budget;
            next = d[3];
          }
          EXPECT_EQ(next, bottom);
        }
  }
  // A sequential region ends the run at its last band: the bands below it
  // are neither reported nor decoded.
  const std::vector<uint8_t> file = f.Read("grad_257x131_420.jpg");
  const int32_t top[4] = {0, 0, 20, 20};
  const RegionRun part = DecodeRegion(file, top, false, false);
  ASSERT_EQ(part.status, 0);
  EXPECT_EQ(part.done.size(), 2u);
  unlink(progressive.c_str());
}

}  // namespace cmp_threads_test
