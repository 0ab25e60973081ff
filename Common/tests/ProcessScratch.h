// One scratch folder per test binary, removed when the binary ends, so test
// runs leave nothing behind in the temp folder.
#ifndef VK_COMMON_TESTS_PROCESSSCRATCH_H
#define VK_COMMON_TESTS_PROCESSSCRATCH_H

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string& ProcessScratchPath() {
  static std::string path;
  return path;
}

inline void RemoveProcessScratch() {
  std::error_code ignored;
  if (!ProcessScratchPath().empty()) std::filesystem::remove_all(ProcessScratchPath(), ignored);
}

// The folder, made on first use; `prefix` names it for whoever looks in /tmp.
inline const std::string& ProcessScratchDir(const char* prefix = "vktest") {
  static const std::string dir = [prefix] {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return std::filesystem::temp_directory_path().string();
    ProcessScratchPath() = pattern;
    std::atexit(RemoveProcessScratch);
    return pattern;
  }();
  return dir;
}

#endif
