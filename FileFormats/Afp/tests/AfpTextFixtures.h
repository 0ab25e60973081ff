// The text pages make_afp_text_fixtures.py writes with their model, made
// once per test binary in the shared fixture cache.
#ifndef VK_AFP_TEXT_FIXTURES_H
#define VK_AFP_TEXT_FIXTURES_H

#include <cstdlib>
#include <string>

#include "VkFixtureCache.h"

// Being inline, the function shares one static dir between the test files that include it.
inline const std::string& AfpTest_TextFixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    const std::string py = python && *python ? python : "/usr/bin/python3";
    // Each hash seeds the next, so the key depends on all three scripts. An edit to any of them,
    // even one not run directly below, leads to a new folder instead of stale pages.
    uint64_t key = vk_fixture_cache::HashFile(from + "/make_afp_fixtures.py");
    key = vk_fixture_cache::HashFile(from + "/make_afp_text_fixtures.py", key);
    key = vk_fixture_cache::HashFile(from + "/make_afp_code_page_tables.py", key);
    const std::string d = vk_fixture_cache::KeyedFolder("afp_text_fixtures", key);
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_afp_text_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

#endif
