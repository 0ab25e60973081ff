// The folders made once per test program by our OfficeArt scripts: the
// drawings and Data-stream pictures built byte by byte, and LibreOffice's
// DOC of the same kinds with the script's own walk of its records.
#ifndef VK_DOC_TESTS_OFFICEART_FIXTURES_H
#define VK_DOC_TESTS_OFFICEART_FIXTURES_H

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VkFixtureCache.h"

namespace officeart_fixtures {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The folder the script wrote ("" when it could not run).
inline std::string FixtureDir(const std::string& name = "make_doc_officeart_fixtures.py",
                              const std::string& key = "vk-doc-officeart") {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  if (!scripts || !python) return "";
  const std::string script = std::string(scripts) + "/" + name;
  const std::string dir = vk_fixture_cache::KeyedFolder(key, vk_fixture_cache::HashFile(script));
  if (!vk_fixture_cache::MakeOnceByCommand(dir, "made",
                                           std::string(python) + " '" + script + "' '" + dir + "' >/dev/null 2>&1"))
    return "";
  return dir;
}

inline std::string LibreOfficeDir() {
  return FixtureDir("make_doc_officeart_lo_fixtures.py", "vk-doc-officeart-lo");
}

}  // namespace officeart_fixtures

#endif
