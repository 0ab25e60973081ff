/*
 * Builds the fixture folder on first use and serves the facts listed in its facts.txt. Folder and
 * parsed facts are function-local statics, so each is worked out once per process and later calls
 * share it. Asking for a fact therefore triggers the making of the fixtures.
 */
#include "PptFixtures.h"

#include <cstdlib>
#include <fstream>

#include "VkFixtureCache.h"

const std::string& PptTest_FixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    // An empty VK_PYTHON counts as unset.
    const std::string py = python && *python ? python : "/usr/bin/python3";
    const std::string d = vk_fixture_cache::KeyedFolder("ppt_fixtures", vk_fixture_cache::HashScripts(from));
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_ppt_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

std::string PptTest_Fixture(const std::string& name) { return PptTest_FixtureDir() + "/" + name; }

const std::map<std::string, std::multimap<std::string, std::string>>& PptTest_Facts() {
  static const auto facts = [] {
    std::map<std::string, std::multimap<std::string, std::string>> out;
    // An unreadable file yields no lines, hence an empty map and empty value lists.
    std::ifstream in(PptTest_Fixture("facts.txt"));
    for (std::string line; std::getline(in, line);) {
      const size_t a = line.find(' ');
      if (a == std::string::npos) continue;
      const size_t b = line.find(' ', a + 1);
      // In "deck.ppt pdf 3 720 540", a is 8 and b is 12, giving key "pdf" and value "3 720 540".
      const std::string key = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      // Equal keys keep their insertion order, so values come back in file order.
      out[line.substr(0, a)].emplace(key, b == std::string::npos ? "" : line.substr(b + 1));
    }
    return out;
  }();
  return facts;
}

std::vector<std::string> PptTest_FactValues(const std::string& file, const std::string& key) {
  std::vector<std::string> values;
  const auto& facts = PptTest_Facts();
  const auto found = facts.find(file);
  if (found == facts.end()) return values;
  const auto range = found->second.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
  return values;
}

