// Pages that an outside renderer (LibreOffice, then pdftoppm) drew, read back
// for the tests that compare our drawing with them.
#ifndef VK_DOX_SHARED_TESTS_RENDERED_PAGES_H
#define VK_DOX_SHARED_TESTS_RENDERED_PAGES_H

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline bool HaveTool(const char* path) { return access(path, X_OK) == 0; }

// The gray levels of a binary PGM page (P5, 255 levels), row by row.
inline bool ReadPgm(const std::string& path, int* w, int* h, std::vector<uint8_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  *w = *h = 0;
  in >> magic >> *w >> *h >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || *w <= 0 || *h <= 0) return false;
  pixels->resize(size_t(*w) * *h);
  in.read(reinterpret_cast<char*>(pixels->data()), std::streamsize(pixels->size()));
  return bool(in);
}

// Ink mask of a binary PGM page (pixels darker than the middle).
inline bool ReadPgmMask(const std::string& path, std::vector<uint8_t>* mask, int* w, int* h) {
  std::vector<uint8_t> pixels;
  if (!ReadPgm(path, w, h, &pixels)) return false;
  mask->resize(pixels.size());
  // Raw pointers: test code is unoptimised and this runs per pixel.
  const uint8_t* from = pixels.data();
  uint8_t* to = mask->data();
  for (size_t i = 0, n = pixels.size(); i < n; ++i) to[i] = from[i] < 128;
  return true;
}

#endif
