// A sequential decode of a 24-megapixel 4:2:0 cjpeg -quality 90 file from
// memory into 24-bit rows through the codec, with two worker threads for the
// inverse DCT and colour conversion (Flags3 0x40) against the same decode on
// the calling thread alone, side by side in one run: the threaded decode may
// take at most 0.7 times as long (best of three each). Needs at least four
// processors (fewer: reported and passed). Exits non-zero on a miss, a
// failed decode or rows that differ.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CmpBenchPhoto.h"
#include "Ici/DctCodec.h"
#include "Ici/IciMultithreaded.h"
#include "Jfif/Jfifread.h"
#include "vkstatus.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 3;
constexpr double kGoal = 0.7;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool MakeFixture(const std::string& jpg) {
  return vkbench::MakePhotoJpeg(jpg, kWidth, kHeight);
}

struct Memory {
  const std::vector<uint8_t>* data;
  int64_t next;
};

int32_t ReadMemory(DctCodec* c, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  Memory* m = static_cast<Memory*>(c->CallbackData);
  const int64_t total = static_cast<int64_t>(m->data->size());
  int64_t at = position < 0 ? m->next : std::min(position, total);
  int64_t n = std::min<int64_t>(*size, total - at);
  *buffer = const_cast<uint8_t*>(m->data->data()) + at;
  *size = static_cast<uint32_t>(n);
  m->next = at + n;
  if (m->next >= total)
    *endFlag = 1;
  return 0;
}

double Decode(const std::vector<uint8_t>& file, bool threads, std::vector<uint8_t>* pixels) {
  const double start = Seconds();
  DctCodec* c = DctCodecCreate();
  if (!c)
    return -1;
  c->SetDefaults(0);
  Memory m{&file, 0};
  c->CallbackData = &m;
  c->ReadCallback = ReadMemory;
  c->StartInput();
  int32_t status = JpegReadHeaders(c, 1);
  if (status == 0) {
    if (threads)
      c->Flags3 |= 0x40;
    c->OutputPixelCode = 3;
    status = c->PrepareDecode();
  }
  if (status == 0) {
    std::vector<uint8_t*> rows(c->ImageHeight);
    for (uint32_t y = 0; y < c->ImageHeight; y++)
      rows[y] = pixels->data() + static_cast<size_t>(y) * kWidth * 3;
    for (;;) {
      int32_t done[4];
      status = c->ReadRows(rows.data(), done, 0);
      if (status != 0 || done[0] > done[2])
        break;
    }
    if (status == 0)
      status = c->WaitForRows();
  }
  c->Close();
  DctCodecDelete(c);
  return status == 0 ? Seconds() - start : -1;
}

}  // namespace

int main() {
  const int processors = GetProcessorCount();
  if (processors < 4) {
    printf("cmp_threads: %d processors, at least 4 needed; not measured\n", processors);
    return 0;
  }
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string jpg = dir + "/vk_cmp_threads_bench_" + std::to_string(getpid()) + ".jpg";
  if (!MakeFixture(jpg)) {
    fprintf(stderr, "cjpeg could not make the fixture\n");
    return 2;
  }
  std::vector<uint8_t> file;
  {
    std::ifstream f(jpg, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  unlink(jpg.c_str());
  std::vector<uint8_t> single(static_cast<size_t>(kWidth) * kHeight * 3), threaded(single.size());
  double anchor = 1e9, ours = 1e9;
  for (int run = 0; run < kRuns; run++) {
    double a = Decode(file, false, &single), o = Decode(file, true, &threaded);
    if (a < 0 || o < 0) {
      fprintf(stderr, "decode failed\n");
      return 1;
    }
    anchor = std::min(anchor, a);
    ours = std::min(ours, o);
  }
  if (single != threaded) {
    fprintf(stderr, "threaded rows differ\n");
    return 1;
  }
  double ratio = ours / anchor;
  printf("cmp_threads: %dx%d 4:2:0 from memory; calling thread %.3f s, two workers %.3f s, ratio %.2f (goal %.2f)\n",
         kWidth, kHeight, anchor, ours, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
