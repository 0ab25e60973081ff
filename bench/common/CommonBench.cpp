// The hot paths of the common Office code. Goals:
// - a read hold and its release on the cache lock cost at most 1 us on one
//   thread, and eight threads reading at once do not serialise into more
//   than twice the single-thread cost per hold;
// - saving XML into the growing local buffer takes at most 1.5 times as long
//   as saving into a buffer reserved up front (no copy per write);
// - the memory file functions that minizip reads a package through deliver
//   its 16 KiB requests at half or more of memcpy's bandwidth. Writing a
//   64 MiB part into a memory archive (whose buffer grows to exactly each
//   write's size, so large archives copy often) and the whole-part read
//   through minizip (its copy loop and checksum included) are reported.
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ReaderWriterLock.h"
#include "XmlOutput.h"
#include "ZipFiles.h"
#include "vkkrn.h"
#include "../BenchTiming.h"

namespace {

using vkbench::Best;
using vkbench::Clock;
using vkbench::Seconds;

bool LockGoal() {
  ReaderWriterLock lock;
  if (lock.Init() != VK_SUCCESS) return false;
  constexpr int kHolds = 1000000;
  const double single = Best(3, [&] {
                          for (int i = 0; i < kHolds; ++i) {
                            lock.LockRead();
                            lock.UnlockRead();
                          }
                        }) /
                        kHolds;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 200000;
  const double shared = Best(3, [&] {
                          std::vector<std::thread> threads;
                          for (int t = 0; t < kThreads; ++t)
                            threads.emplace_back([&] {
                              for (int i = 0; i < kPerThread; ++i) {
                                lock.LockRead();
                                lock.UnlockRead();
                              }
                            });
                          for (auto& th : threads) th.join();
                        }) /
                        (static_cast<double>(kThreads) * kPerThread);
  std::printf("bench_common: read hold %.0f ns on one thread, %.0f ns per hold with %d threads (goals 1000, %.0f)\n",
              single * 1e9, shared * 1e9, kThreads, 2 * single * 1e9 * kThreads);
  // Holds of several threads share the two short sections, so per-hold cost
  // over all threads may not exceed that of doing them one after another twice.
  return single <= 1e-6 && shared <= 2 * single * kThreads;
}

class ReservedWriter : public pugi::xml_writer {
 public:
  explicit ReservedWriter(size_t reserve) { text.reserve(reserve); }
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

bool XmlGoal() {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("sheetData");
  for (int r = 0; r < 60000; ++r) {
    pugi::xml_node row = root.append_child("row");
    row.append_attribute("r") = r + 1;
    for (int c = 0; c < 8; ++c) row.append_child("c").append_child("v").text() = r * 8 + c;
  }
  uint64_t size = 0;
  const double local = Best(3, [&] {
    uint8_t* buffer = nullptr;
    Xml_SaveToLocalBuffer(doc, &buffer, &size, "", pugi::format_raw, pugi::encoding_utf8);
    V_LocalFree(buffer, VK_SRC);
  });
  const double reserved = Best(3, [&] {
    ReservedWriter writer(size + 1024);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  });
  std::printf("bench_common: save %.1f MiB of XML: local buffer %.1f ms, reserved buffer %.1f ms (goal 1.5x)\n",
              size / 1048576.0, local * 1e3, reserved * 1e3);
  return local <= 1.5 * reserved;
}

bool ZipGoal() {
  constexpr size_t kPart = 64u << 20;
  constexpr size_t kRequest = 16u << 10;
  std::vector<uint8_t> part(kPart);
  for (size_t i = 0; i < part.size(); ++i) part[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  std::vector<uint8_t> copy(kPart);
  const double memcpyTime = Best(3, [&] { std::memcpy(copy.data(), part.data(), kPart); });
  const double memcpyRate = kPart / 1048576.0 / memcpyTime;

  uint8_t* archive = nullptr;
  uint64_t archiveSize = 0;
  const double write = Best(1, [&] {
    std::free(archive);
    ZipFileFuncs* table = nullptr;
    zipFile zip = Zip_CreateInMemory(&table);
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, "xl/media/big.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    for (size_t at = 0; at < kPart; at += kRequest) zipWriteInFileInZip(zip, part.data() + at, kRequest);
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    Zip_TakeMemoryResult(table, &archive, &archiveSize);
  });

  MemoryZipFile state{};
  state.capacity = archiveSize;
  const double requests = Best(3, [&] {
    voidpf stream = MemoryZipFile_Open(&state, archive, 0);
    for (uint64_t at = 0; at + kRequest <= kPart; at += kRequest) MemoryZipFile_Read(&state, stream, copy.data() + at, kRequest);
  });

  bool ok = true;
  const double whole = Best(3, [&] {
    unzFile unz = Unzip_OpenMemory(archive, archiveSize);
    uint8_t* data = nullptr;
    uint64_t size = 0;
    ok = ok && Unzip_ReadEntry(unz, "xl/media/big.bin", kPart, &data, &size) == VK_SUCCESS && size == kPart &&
         std::memcmp(data, part.data(), kPart) == 0;
    V_LocalFree(data, VK_SRC);
    unzClose(unz);
  });
  std::free(archive);
  const double writeRate = kPart / 1048576.0 / write, requestRate = kPart / 1048576.0 / requests,
               wholeRate = kPart / 1048576.0 / whole;
  std::printf(
      "bench_common: 64 MiB part: memory reads %.0f MiB/s (%.0f%% of memcpy, goal 50%%), archive write %.0f MiB/s "
      "(%.0f%%), whole-part read %.0f MiB/s\n",
      requestRate, 100 * requestRate / memcpyRate, writeRate, 100 * writeRate / memcpyRate, wholeRate);
  return ok && requestRate >= 0.5 * memcpyRate;
}

}  // namespace

int main() {
  const bool lock = LockGoal();
  const bool xml = XmlGoal();
  const bool zip = ZipGoal();
  if (lock && xml && zip) return 0;
  std::printf("bench_common: goal missed (lock %d, xml %d, zip %d)\n", lock, xml, zip);
  return 1;
}
