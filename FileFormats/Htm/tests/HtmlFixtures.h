// The corpus of scripts/fixtures/make_html_prep_fixtures.py, written once per
// test program into a private folder that goes when the program ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HtmlPrepareTools.h"

namespace htmlfixtures {

// A variable that is set but empty counts as unset.
inline std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The path is placed between single quotes for the shell, so it must not contain one itself.
inline void RemoveDir(const std::string& dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// The folder, or "" when the script could not run.
inline const std::string& Dir() {
  // A function-local static runs this once per process, so every test shares one corpus and a
  // failed script is not tried again.
  static std::string dir = [] {
    char pattern[] = "/tmp/vk_htmlprep_XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    std::string made = pattern;
    // The exit handler captures nothing and needs a static to find the path. The string is built
    // before the handler is registered, so it is destroyed only after the handler has run.
    // Registering before the script starts also clears the folder when the script fails.
    static std::string removeAtExit = made;
    std::atexit([] { RemoveDir(removeAtExit); });
    std::string cmd = Env("VK_PYTHON", "/usr/bin/python3") + " " +
                      Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_html_prep_fixtures.py '" + made + "'";
    if (std::system(cmd.c_str()) != 0) return std::string();
    return made;
  }();
  return dir;
}

// A file that cannot be opened reads as "".
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// An empty last field is lost: "0" followed by a tab gives one field, so callers check the row's
// size before reading an optional column.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

// An odd last digit is ignored: "41420" gives "AB".
inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Output of a command ("" when it fails).
inline std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The length decides, not the first zero, so text with embedded zeros compares in full.
inline std::string Text(const GrowBuffer& b) {
  return b.Bytes() ? std::string(reinterpret_cast<const char*>(b.Bytes()), b.length) : std::string();
}

// The buffer holds bytes, with a zero kept after them.
inline void Fill(GrowBuffer& b, const std::string& bytes) {
  b.length = 0;
  if (b.AppendBytes(bytes.data(), bytes.size()) != 1 || HtmlPrep_KeepTerminated(&b) != 1) std::abort();
}

}  // namespace htmlfixtures
