// A folder of the process's own for files a test writes and reads back.
// Fixture folders are shared by both build trees and by other checkouts:
// two programs writing one name there read each other's half-written files.
#ifndef VK_TESTSUPPORT_SCRATCH_H
#define VK_TESTSUPPORT_SCRATCH_H

#include <cstdlib>
#include <string>

#include "VkFixtureCache.h"

namespace vk_scratch {

// The temporary folder of this test entry (TMPDIR, which CTest makes for each
// entry; TEST_TMPDIR is shared by them all), with its slash. Taken once,
// before main, so a test that points TMPDIR elsewhere for the code it tries
// does not move the scratch there.
inline const std::string& EntryTempRoot() {
  static const std::string& root = *new std::string([] {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) return vk_fixture_cache::TempRoot();
    const std::string root = dir;
    return root.back() == '/' ? root : root + "/";
  }());
  return root;
}
inline const bool kEntryTempRootTaken = !EntryTempRoot().empty();

// Made on first use under the entry's temporary folder, removed at exit (the
// path is never destroyed: the exit handler runs after the destructors of
// statics made later). A path that cannot exist when it cannot be made, so
// the test fails on its first file instead of writing elsewhere.
inline const std::string& ProcessDir() {
  static const std::string& dir = *new std::string([] {
    std::string pattern = EntryTempRoot() + "vk-scratch-XXXXXX";
    if (!mkdtemp(&pattern[0])) return std::string("/nonexistent-scratch");
    std::atexit([] { vk_fixture_cache::RunShell("rm -rf '" + ProcessDir() + "'"); });
    return pattern;
  }());
  return dir;
}

}  // namespace vk_scratch

#endif
