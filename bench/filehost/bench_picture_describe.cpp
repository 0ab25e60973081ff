// Describing a picture through the file host: a 65490 x 1776 RGB TIFF page
// against a 64 x 64 one of the same layout (the anchor), with samples stored
// together and in separate planes (read through libtiff's RGBA reader when
// decoded). Goal: describing the wide page costs at most three times the
// anchor, since only the header is read, and raises the peak resident memory
// by under 16 MB.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// Uncompressed RGB, one strip of one byte: all header, no pixels.
std::vector<uint8_t> RgbTiff(uint32_t width, uint32_t height, uint32_t planar) {
  std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t samples = 8 + 2 + 10 * 12 + 4, strip = samples + 6;
  const uint32_t entries[10][4] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, samples}, {259, 3, 1, 1},
                                   {262, 3, 1, 2},     {273, 4, 1, strip},  {277, 3, 1, 3},       {278, 4, 1, height},
                                   {279, 4, 1, 1},     {284, 3, 1, planar}};
  put16(10);
  for (const auto& e : entries) put16(uint16_t(e[0])), put16(uint16_t(e[1])), put32(e[2]), put32(e[3]);
  put32(0);
  put16(8), put16(8), put16(8);
  out.push_back(0);
  return out;
}

std::string WriteTemp(const std::vector<uint8_t>& bytes, const char* name) {
  const std::string path = "/tmp/" + std::to_string(getpid()) + "_" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  bool met = true;
  for (uint32_t planar : {1u, 2u}) {
    const std::string wide = WriteTemp(RgbTiff(65490, 1776, planar), "wide.tif");
    const std::string small = WriteTemp(RgbTiff(64, 64, planar), "small.tif");
    FilterFileInfo info;
    auto describe = [&](const std::string& path) {
      V_InitFileInfo(&info);
      return V_FileInfoA(path.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr);
    };
    int status = describe(small);  // warm-up: libraries and tables
    const long before = PeakKb();
    const double wideSeconds = vkbench::Best(5, [&] { status |= describe(wide) != VK_SUCCESS; });
    const long growthMb = (PeakKb() - before) / 1024;
    const double smallSeconds = vkbench::Best(5, [&] { status |= describe(small) != VK_SUCCESS; });
    std::remove(wide.c_str());
    std::remove(small.c_str());
    const double ratio = wideSeconds / smallSeconds;
    std::printf("planar %u: describe 65490x1776 %.3f ms, 64x64 %.3f ms, ratio %.2f (goal <= 3), "
                "peak growth %ld MB (goal < 16)\n",
                planar, wideSeconds * 1e3, smallSeconds * 1e3, ratio, growthMb);
    met = met && status == VK_SUCCESS && info.Width == 64 && ratio <= 3.0 && growthMb < 16;
  }
  return met ? 0 : 1;
}
