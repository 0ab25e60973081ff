// Compound-file streams: writes a 200 MiB stream into a memory-redirected
// file, then reads it back sequentially. Goal: reading runs at half or more
// of memcpy's bandwidth on this machine. Writing is reported alongside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CompoundFile.h"
#include "vkkrn_io.h"

namespace {

constexpr uint64_t kStreamBytes = 200ull << 20;
constexpr size_t kChunk = 1 << 20;
constexpr int kRounds = 5;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MiBps(uint64_t bytes, double seconds) { return bytes / 1048576.0 / seconds; }

// Writes the stream into a new memory file, several times over the same
// redirection (so the first touch of fresh pages is not what is timed);
// returns the best time and the file bytes.
std::vector<uint8_t> WriteFile(const std::vector<uint8_t>& chunk, double& best) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_WRITE | VK_RTB_GROW | VK_RTB_KERNEL_BUFFER, nullptr, 0,
                          kStreamBytes + (8 << 20));
  best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const CfbIoHandle handle = V_RedirectedOpenA(name, 0x8242, 384);  // truncates
    const auto started = std::chrono::steady_clock::now();
    CfbFile* file = nullptr;
    CfbFile_NewFromHandle(&file, handle);
    CfbFile_OpenPtr(&file, false, true);
    CfbStream* stream = nullptr;
    CfbFile_OpenStreamTo(&stream, &file, "Contents", true, 0);
    for (uint64_t done = 0; done < kStreamBytes; done += kChunk)
      CfbStream_WriteIfOpen(stream, chunk.data(), kChunk);
    CfbStream_Free(stream);
    CfbFile_Flush(&file);
    CfbFile_Delete(&file);
    best = std::min(best, Seconds(started));
    V_RedirectedClose(handle);
  }
  void* buffer = nullptr;
  int64_t size = 0;
  V_StopRedirectToBuffer(redirect, &buffer, &size, nullptr);
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  V_GlobalFree(buffer);
  return bytes;
}

// Reads the whole stream from a read-only memory redirection over the bytes.
// Times the sequential read of the opened stream; opening the file and the
// stream (tables and chain) is timed apart.
bool ReadFile(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out, const std::vector<uint8_t>& expected,
              double& seconds, double& open_seconds) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes.data(), static_cast<int64_t>(bytes.size()),
                          static_cast<int64_t>(bytes.size()));
  const CfbIoHandle handle = V_RedirectedOpenA(name, 0x8000, 256);
  const auto opening = std::chrono::steady_clock::now();
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, handle);
  bool ok = CfbFile_OpenPtr(&file, false, false);
  CfbStream* stream = nullptr;
  CfbFile_OpenStreamTo(&stream, &file, "Contents", false, 0);
  open_seconds = Seconds(opening);
  const auto started = std::chrono::steady_clock::now();
  uint64_t total = 0;
  for (uint64_t got; (got = CfbStream_ReadIfOpen(stream, out.data(), kChunk)) > 0;) total += got;
  seconds = Seconds(started);
  ok = ok && stream && total == kStreamBytes && memcmp(out.data(), expected.data(), kChunk) == 0;
  CfbStream_Free(stream);
  CfbFile_Delete(&file);
  V_RedirectedClose(handle);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return ok;
}

double MemcpySeconds(const std::vector<uint8_t>& source, std::vector<uint8_t>& out) {
  const auto started = std::chrono::steady_clock::now();
  for (uint64_t at = 0; at + kChunk <= kStreamBytes; at += kChunk) {
    memcpy(out.data(), source.data() + 4096 + at, kChunk);
    asm volatile("" : : "r"(out.data()) : "memory");
  }
  return Seconds(started);
}

}  // namespace

int main() {
  std::vector<uint8_t> chunk(kChunk);
  for (size_t i = 0; i < kChunk; ++i) chunk[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  std::vector<uint8_t> out(kChunk);

  double write_best = 1e9, read_best = 1e9, memcpy_best = 1e9, open_best = 1e9;
  const std::vector<uint8_t> bytes = WriteFile(chunk, write_best);
  for (int round = 0; round < kRounds; ++round) {
    memcpy_best = std::min(memcpy_best, MemcpySeconds(bytes, out));
    double s = 0, open = 0;
    if (!ReadFile(bytes, out, chunk, s, open)) {
      fprintf(stderr, "bench_ole2: the stream did not read back\n");
      return 1;
    }
    read_best = std::min(read_best, s);
    open_best = std::min(open_best, open);
  }
  const double memcpy_rate = MiBps(kStreamBytes, memcpy_best);
  const double read_rate = MiBps(kStreamBytes, read_best);
  const double write_rate = MiBps(kStreamBytes, write_best);
  printf("bench_ole2: memcpy %.0f MiB/s\n", memcpy_rate);
  printf("bench_ole2: read 200 MiB stream %.0f MiB/s (%.0f%% of memcpy, goal 50%%)\n", read_rate,
         100.0 * read_rate / memcpy_rate);
  printf("bench_ole2: open file and stream %.1f ms\n", open_best * 1000);
  printf("bench_ole2: write 200 MiB stream %.0f MiB/s (%.0f%% of memcpy), file %zu bytes\n", write_rate,
         100.0 * write_rate / memcpy_rate, bytes.size());
  if (read_rate < 0.5 * memcpy_rate) {
    fprintf(stderr, "bench_ole2: MISSED: reading is below half of memcpy bandwidth\n");
    return 1;
  }
  return 0;
}
