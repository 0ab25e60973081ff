// The tests' language data folder and the file-host callbacks the engine's
// set-up asks for, over the plain file system.
#ifndef ENGINE_TESTS_LANGDATA_FILES_H
#define ENGINE_TESTS_LANGDATA_FILES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace langdata_files {

// LANGDATA_DIR, else "langdata" beside the test.
inline std::string DataDir() {
  const char* dir = getenv("LANGDATA_DIR");
  return dir ? dir : "langdata";
}

// A directory list of one folder: the list itself.
inline int32_t OneDirectory(const char* list, int32_t index, char* output, int32_t size) {
  if (index != 0 || !list || size <= 0) return 0;
  snprintf(output, size_t(size), "%s", list);
  return 1;
}

inline uint8_t FileExists(const char* path) { return path && access(path, R_OK) == 0 ? 1 : 0; }

}  // namespace langdata_files

#endif
