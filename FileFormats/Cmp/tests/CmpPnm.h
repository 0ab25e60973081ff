// Binary PGM and PPM images of one or two bytes a sample (big-endian), as
// the fixture tools (djpeg, libjpeg-tools' jpeg, the scripts) write them.
#ifndef VK_CMP_TESTS_PNM_H
#define VK_CMP_TESTS_PNM_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct PnmImage {
  int width = 0, height = 0, channels = 0, maxval = 0;
  std::vector<int> samples;  // row-major, channel after channel of each pixel
  int At(int x, int y, int c) const { return samples[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

inline bool ReadPnm(const std::string& path, PnmImage* image) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  f >> magic >> image->width >> image->height >> image->maxval;
  f.get();
  image->channels = magic == "P6" ? 3 : 1;
  const size_t count = static_cast<size_t>(image->width) * image->height * image->channels;
  const int bytes = image->maxval > 255 ? 2 : 1;
  std::vector<uint8_t> raw(count * bytes);
  f.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  image->samples.resize(count);
  for (size_t i = 0; i < count; i++)
    image->samples[i] = bytes == 2 ? (raw[2 * i] << 8) | raw[2 * i + 1] : raw[i];
  return (magic == "P5" || magic == "P6") && f;
}

#endif
