// Test support: the fixtures of scripts/fixtures/make_jpeg_fixtures.py,
// made once per test program, and djpeg's header trace of each.
#ifndef VK_CMP_TESTS_JPEGFIXTURES_H
#define VK_CMP_TESTS_JPEGFIXTURES_H

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Runs a Python script that writes JPEG files, a name list and a text trace into a per-process
// directory, then parses list and trace into memory for tests to compare against. The first call
// to Get() does all of this in the constructor, so callers check ok() before using names() or
// traces(), which stay empty after a failed run. Read() goes back to the directory on each call,
// and the destructor deletes it at normal program exit.
struct TraceComponent {
  int h = 0, v = 0, q = 0;
};

struct DjpegTrace {
  std::map<int, std::vector<int>> dqt;  // natural order
  int width = 0, height = 0, components = 0;
  std::vector<TraceComponent> comps;
  int dri = 0;
  int scanCount = 0, ss = 0, se = 0, ah = 0, al = 0;
  std::vector<std::pair<int, int>> scanTables;
  bool hasDensity = false;
  int units = 0, xDensity = 0, yDensity = 0;
};

class JpegFixtures {
 public:
  static JpegFixtures& Get() {
    static JpegFixtures fixtures;
    return fixtures;
  }

  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::map<std::string, DjpegTrace>& traces() const { return traces_; }

  // Gives an empty vector when the file can't be opened, so a caller should check the size.
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  ~JpegFixtures() {
    if (!dir_.empty())
      system(("rm -rf '" + dir_ + "'").c_str());
  }

 private:
  JpegFixtures() {
    const char* scripts = getenv("VK_FIXTURE_SCRIPTS");
    const char* python = getenv("VK_PYTHON");
    const char* tmp = getenv("TMPDIR");
    // The process id keeps test programs running at the same time out of each other's directories.
    dir_ = std::string(tmp ? tmp : "/tmp") + "/vk_jpeg_fixtures_" + std::to_string(getpid());
    std::string cmd = std::string(python ? python : "/usr/bin/python3") + " " +
                      (scripts ? scripts : "scripts/fixtures") + "/make_jpeg_fixtures.py '" + dir_ + "'" +
                      (getenv("VK_JPEG_BIG_FIXTURE") ? " --big" : "") + " 2>/dev/null";
    ok_ = system(cmd.c_str()) == 0;
    if (!ok_)
      return;
    std::ifstream list(dir_ + "/list.txt");
    for (std::string line; std::getline(list, line);)
      if (!line.empty())
        names_.push_back(line);
    std::ifstream trace(dir_ + "/trace.txt");
    DjpegTrace* current = nullptr;
    for (std::string line; std::getline(trace, line);) {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      if (kind == "FILE") {
        std::string name;
        in >> name;
        // Map nodes don't move on later insertions, so the pointer stays valid while further files
        // are added; lines before the first FILE are skipped.
        current = &traces_[name];
      } else if (!current) {
        continue;
      } else if (kind == "DQT") {
        int id;
        in >> id;
        // Values start at zero, so a line with fewer than 64 numbers leaves the rest 0.
        std::vector<int> values(64);
        for (int& v : values)
          in >> v;
        current->dqt[id] = values;
      } else if (kind == "SOF") {
        in >> current->width >> current->height >> current->components;
      } else if (kind == "COMP") {
        // The index is read only to step past it; components keep the order of their lines.
        int index;
        TraceComponent c;
        in >> index >> c.h >> c.v >> c.q;
        current->comps.push_back(c);
      } else if (kind == "DRI") {
        in >> current->dri;
      } else if (kind == "SOS") {
        in >> current->scanCount >> current->ss >> current->se >> current->ah >> current->al;
      } else if (kind == "SCOMP") {
        int index, dc, ac;
        in >> index >> dc >> ac;
        // Pairs accumulate across a file's scans, whereas each SOS line overwrites the previous
        // scan's numbers.
        current->scanTables.push_back({dc, ac});
      } else if (kind == "DENSITY") {
        current->hasDensity = true;
        in >> current->units >> current->xDensity >> current->yDensity;
      }
    }
  }

  bool ok_ = false;
  std::string dir_;
  std::vector<std::string> names_;
  std::map<std::string, DjpegTrace> traces_;
};

#endif
