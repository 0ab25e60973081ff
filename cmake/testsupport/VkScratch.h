// A folder of the process's own for files a test writes and reads back.
// Fixture folders are shared by both build trees and by other checkouts:
// two programs writing one name there read each other's half-written files.
#ifndef VK_TESTSUPPORT_SCRATCH_H
#define VK_TESTSUPPORT_SCRATCH_H

#include <cstdlib>
#include <string>

#include "VkFixtureCache.h"

namespace vk_scratch {

// Made on first use under the temporary folder, removed at exit (the path
// is never destroyed: the exit handler runs after the destructors of statics
// made later).
inline const std::string& ProcessDir() {
  static const std::string& dir = *new std::string([] {
    std::string pattern = vk_fixture_cache::TempRoot() + "vk-scratch-XXXXXX";
    if (!mkdtemp(&pattern[0])) return std::string("/nonexistent-scratch");
    std::atexit([] { vk_fixture_cache::RunShell("rm -rf '" + ProcessDir() + "'"); });
    return pattern;
  }());
  return dir;
}

}  // namespace vk_scratch

#endif
