// The folder of the running bench program, where vkdoc is built beside it.
#ifndef VK_BENCH_VKDOC_BINARYFOLDER_H
#define VK_BENCH_VKDOC_BINARYFOLDER_H

#include <unistd.h>

#include <string>

inline std::string BinaryFolder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

#endif
