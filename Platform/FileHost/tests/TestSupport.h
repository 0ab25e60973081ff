// Helpers shared by the file host tests: a scratch folder, files, bitmaps.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestFilter.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace vkfiltest {

// Kilobytes of a /proc/self/status field (VmRSS, VmHWM).
inline long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// Resident kB of the process's mappings whose /proc/self/smaps heading
// line (address range, ..., path) which accepts; -1 when there is none.
inline long MappedResidentKb(const std::function<bool(const std::string& heading)>& which) {
  std::ifstream smaps("/proc/self/smaps");
  long kb = 0;
  bool found = false, inside = false;
  for (std::string line; std::getline(smaps, line);) {
    // Field lines begin "Name:", headings with the address range.
    const size_t space = line.find(' ');
    if (space != std::string::npos && space > 0 && line[space - 1] != ':') {
      inside = which(line);
      found = found || inside;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      kb += std::stol(line.substr(4));
    }
  }
  return found ? kb : -1;
}

// The mapping that starts at start.
inline long ResidentKb(const void* start) {
  char address[32];
  std::snprintf(address, sizeof address, "%lx-", reinterpret_cast<unsigned long>(start));
  return MappedResidentKb([&](const std::string& heading) { return heading.rfind(address, 0) == 0; });
}

// The mappings of the file at path (as the kernel names it: no links).
inline long ResidentKbOfFile(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return -1;
  const std::string tail = std::string(" ") + real;
  std::free(real);
  return MappedResidentKb([&](const std::string& heading) {
    return heading.size() >= tail.size() && heading.compare(heading.size() - tail.size(), tail.size(), tail) == 0;
  });
}

struct Peak {
  int status = 0;
  long growthMb = -1;
  // Address space: fresh zero pages nobody writes are mapped, never resident.
  long mappedMb = -1;
};

// Runs the decode in a child process and reports its status and how far the
// child's peak resident and mapped memory rose above what it held at the
// start.
inline Peak PeakOf(const std::function<int()>& decode) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const long before = StatusKb("VmRSS"), mapped = StatusKb("VmSize");
    long out[3] = {decode(), 0, 0};
    out[1] = (StatusKb("VmHWM") - before) / 1024;
    out[2] = (StatusKb("VmPeak") - mapped) / 1024;
    const ssize_t n = write(fds[1], out, sizeof out);
    _exit(n == sizeof out ? 0 : 1);
  }
  close(fds[1]);
  long in[3] = {0, -1, -1};
  Peak p;
  if (read(fds[0], in, sizeof in) == sizeof in) p = {int(in[0]), in[1], in[2]};
  close(fds[0]);
  int wst = 0;
  waitpid(pid, &wst, 0);
  return p;
}

class ScratchDir {
 public:
  ScratchDir() {
    char templ[] = "/tmp/vkfil-test-XXXXXX";
    const char* made = mkdtemp(templ);
    m_path = made ? made : "/tmp";
  }
  ~ScratchDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// A library folder `lib` holding every library of `from` but `leftOut`; the
// kernel is a copy (it looks for plug-ins beside its own real path), the
// rest links. False when the folder cannot be made.
inline bool LibraryFolderWithout(const std::string& from, const std::string& lib, const std::string& leftOut) {
  if (::mkdir(lib.c_str(), 0755) != 0) return false;
  DIR* d = ::opendir(from.c_str());
  if (!d) return false;
  bool made = true;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.find(".so") == std::string::npos || name == leftOut) continue;
    const std::string src = from + "/" + name, dst = lib + "/" + name;
    if (name == "libvkkrn.so")
      made = made && std::system(("cp '" + src + "' '" + dst + "'").c_str()) == 0;
    else
      made = made && ::symlink(src.c_str(), dst.c_str()) == 0;
  }
  ::closedir(d);
  return made;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Owns a kernel bitmap record.
struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() { std::memset(&h, 0, sizeof h); }
  ~Bitmap() { V_FreeBitmap(&h); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  bool Allocated() const { return (h.Flags & VK_BMF_ALLOCATED) != 0; }
};

// Registers the test plug-in for files that start "VKTESTDOC\n" (or end
// in .vkt), its calls run as concurrency says.
inline int RegisterTestFilter(int32_t concurrency) {
  static const uint8_t kMagic[] = "VKTESTDOC\n";
  FilterRegistration r;
  std::memset(&r, 0, sizeof r);
  r.uStructSize = sizeof r;
  r.LibraryName = "libvftestfilter.so";
  r.Format = TEST_FILTER_FORMAT;
  r.Concurrency = concurrency;
  r.Extensions = "vkt";
  r.Magic = kMagic;
  r.MagicLength = 10;
  return V_RegisterFilter(&r);
}

inline uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

}  // namespace vkfiltest
