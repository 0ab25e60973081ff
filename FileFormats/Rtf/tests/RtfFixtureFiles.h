// Fixture folders that our scripts (scripts/fixtures) fill once per content
// of the script, and the files in them: lines, bytes and words as the
// comparisons with LibreOffice see them.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "VkFixtureCache.h"

namespace rtf_test {

inline std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

inline bool HaveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// The folder `script OUT` filled, kept under `cache` while the script and
// the scripts it imports (`imports`, of the same folder) stay as they are;
// "" when the script failed.
inline std::string ScriptFixtures(const char* script, const char* cache,
                                  std::initializer_list<const char*> imports = {}) {
  const std::string scripts = EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  const std::string path = scripts + "/" + script;
  uint64_t key = vk_fixture_cache::HashFile(path);
  for (const char* name : imports) key = vk_fixture_cache::HashFile(scripts + "/" + name, key);
  const std::string out = vk_fixture_cache::KeyedFolder(cache, key);
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + path + " " + out;
  return vk_fixture_cache::MakeOnceByCommand(out, vk_fixture_cache::Hex(key), command) ? out : std::string();
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Words of a text: lower case, letters, digits and the bytes of non-ASCII
// characters.
inline std::vector<std::string> FoldedWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string c;
    for (unsigned char ch : w)
      if (std::isalnum(ch) || ch >= 0x80) c += static_cast<char>(std::tolower(ch));
    if (!c.empty()) out.push_back(c);
  }
  return out;
}

}  // namespace rtf_test
