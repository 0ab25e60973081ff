// The jobs of make_pcl_fixtures.py and their side table, made once per test
// program.
#ifndef VK_PCL_TESTS_PCLFIXTURES_H
#define VK_PCL_TESTS_PCLFIXTURES_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace pcl_test {

// A variable that is set but empty counts as unset, so the fallback is used for it too.
inline std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Folders made for the test program, removed with everything in them when it ends.
struct FolderSweeper {
  // Guards paths while MadeFolder appends. The destructor reads paths without it, so no thread may
  // still be making folders at program exit.
  std::mutex lock;
  std::vector<std::string> paths;
  ~FolderSweeper() {
    for (const std::string& p : paths) std::system(("rm -rf '" + p + "'").c_str());
  }
};

// The static is built on the first call and destroyed at normal program exit, which is when the
// folders go.
inline FolderSweeper& Sweeper() {
  static FolderSweeper sweeper;
  return sweeper;
}

// A new folder /tmp/NAME_XXXXXX (short: LibreOffice's socket path must fit), or "" when none can be made.
inline std::string MadeFolder(const std::string& name) {
  FolderSweeper& s = Sweeper();
  std::string pattern = "/tmp/" + name + "_XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated copy
  // of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return std::string();
  std::lock_guard<std::mutex> hold(s.lock);
  s.paths.push_back(buffer.data());
  // The returned string is copied before the lock is released, so another thread's push_back
  // cannot move it meanwhile.
  return s.paths.back();
}

// The script runs once, on the first call, while other threads wait. A failure is kept as "" and
// not retried.
inline const std::string& FixtureDir() {
  static const std::string dir = [] {
    const std::string out = MadeFolder("pcl_fixtures");
    if (out.empty()) return std::string();
    const std::string command = Env("VK_PYTHON", "/usr/bin/python3") + " " +
                                Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_pcl_fixtures.py " + out;
    return std::system(command.c_str()) == 0 ? out : std::string();
  }();
  return dir;
}

// A file that cannot be opened reads as "", the same as an empty one; HaveFixture tells whether it
// can be read.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Fixture(const std::string& name) { return Slurp(FixtureDir() + "/" + name); }

inline bool HaveFixture(const std::string& name) { return access((FixtureDir() + "/" + name).c_str(), R_OK) == 0; }

struct SideText {
  std::string job;
  int page;
  std::string text;
  std::string face;
  int height;
  double x, y;
  int escapement;
};

struct SidePages {
  int count;
  double width, length;
};

struct SideTable {
  std::vector<SideText> texts;
  std::map<std::string, SidePages> pages;
  std::map<std::string, std::map<int, std::pair<double, double>>> sizes;
};

// Two digits make one byte: "4142" gives "AB". An odd last digit is dropped, and std::stoi throws
// on a pair that does not start as hex.
inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline const SideTable& Side() {
  static const SideTable table = [] {
    SideTable t;
    std::ifstream in(FixtureDir() + "/side.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      std::string cell;
      while (std::getline(ss, cell, '\t')) f.push_back(cell);
      // The tag and the exact cell count select a row's kind, and other rows are skipped silently.
      // std::getline yields no cell after a final tab, so a row with an empty last column counts
      // one short.
      if (f.size() == 9 && f[0] == "text")
        t.texts.push_back({f[1], std::stoi(f[2]), FromHex(f[3]), f[4], std::stoi(f[5]), std::stod(f[6]),
                           std::stod(f[7]), std::stoi(f[8])});
      else if (f.size() == 5 && f[0] == "pages")
        t.pages[f[1]] = {std::stoi(f[2]), std::stod(f[3]), std::stod(f[4])};
      else if (f.size() == 5 && f[0] == "size")
        t.sizes[f[1]][std::stoi(f[2])] = {std::stod(f[3]), std::stod(f[4])};
    }
    return t;
  }();
  return table;
}

}  // namespace pcl_test

#endif
