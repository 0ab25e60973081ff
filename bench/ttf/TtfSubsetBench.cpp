// Subsetting DejaVu Sans to 100 glyphs, against Debian's hb-subset doing the
// same: each tool runs once as a whole process (start-up included). Goals:
// our time at most theirs, our file at most 1.2 times theirs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vkdocwrt_ttf.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kHbSubset = "/usr/bin/hb-subset";

// The subset itself, as the child process runs it.
// The font file mapped into memory; the library takes its own copy.
struct FileBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes(FileBytes&& o) noexcept : data(o.data), size(o.size) { o.data = nullptr; }
  ~FileBytes() {
    if (data) munmap(const_cast<uint8_t*>(data), size);
  }
};

FileBytes ReadWhole(const char* path) {
  FileBytes bytes;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return bytes;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      bytes.data = static_cast<const uint8_t*>(map);
      bytes.size = static_cast<size_t>(st.st_size);
    }
  }
  close(fd);
  return bytes;
}

int SubsetMain(const char* in, const char* out, const char* gidList) {
  FileBytes bytes = ReadWhole(in);
  if (!bytes.size) return 1;
  std::vector<uint16_t> gids;
  for (const char* p = gidList; *p;) {
    gids.push_back(static_cast<uint16_t>(std::strtoul(p, const_cast<char**>(&p), 10)));
    if (*p == ',') ++p;
  }
  TtfFontHandle h{};
  int rc = V_TtfFontObjectCreate(&h);
  if (rc == 1) rc = V_TtfFontLoadFromBuffer(&h, bytes.data, bytes.size, 0);
  if (rc == 1) rc = V_TtfFontSubset(&h, gids.data(), static_cast<uint16_t>(gids.size()));
  if (rc == 1) rc = V_TtfFontSave(&h, out);
  V_TtfFontObjectDestroy(&h);
  return rc == 1 ? 0 : 1;
}

// Wall time of one run of a program, in milliseconds; -1 when it fails.
double TimeProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--subset") return SubsetMain(argv[2], argv[3], argv[4]);
  if (access(kHbSubset, X_OK) != 0) {
    std::fprintf(stderr, "bench_ttf: %s missing (package libharfbuzz-bin)\n", kHbSubset);
    return 2;
  }
  // 100 glyphs: those of the printable ASCII characters and six accented letters.
  std::string gids;
  {
    FileBytes bytes = ReadWhole(kFont);
    TtfFontHandle h{};
    V_TtfFontObjectCreate(&h);
    if (V_TtfFontLoadFromBuffer(&h, bytes.data, bytes.size, 0) != 1) return 2;
    const wchar_t extra[] = L"\u00e9\u00e8\u00e0\u00e7\u00f1\u00f6";
    int count = 0;
    for (wchar_t c = 0x21; c <= 0x7E; ++c, ++count) gids += std::to_string(V_TtfUnicharToGID(&h, c)) + ",";
    for (const wchar_t* p = extra; *p; ++p, ++count) gids += std::to_string(V_TtfUnicharToGID(&h, *p)) + ",";
    gids.pop_back();
    V_TtfFontObjectDestroy(&h);
    if (count != 100) return 2;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = 0;
  std::string dir = "/tmp/bench_ttf_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string ours = dir + "/ours.ttf", theirs = dir + "/theirs.ttf";
  // Warm the page cache for both programs' libraries and the font alike.
  TimeProcess({self, "--subset", kFont, ours, gids});
  TimeProcess({kHbSubset, "--gids=" + gids, "--output-file=" + theirs, kFont});
  double theirTime = TimeProcess({kHbSubset, "--gids=" + gids, "--output-file=" + theirs, kFont});
  double ourTime = TimeProcess({self, "--subset", kFont, ours, gids});
  long ourSize = FileSize(ours), theirSize = FileSize(theirs);
  std::printf("bench_ttf: subset of DejaVu Sans to 100 glyphs\n");
  std::printf("  ours:      %8.2f ms  %8ld bytes\n", ourTime, ourSize);
  std::printf("  hb-subset: %8.2f ms  %8ld bytes\n", theirTime, theirSize);
  unlink(ours.c_str());
  unlink(theirs.c_str());
  rmdir(dir.c_str());
  bool ok = ourTime > 0 && theirTime > 0 && ourSize > 0 && theirSize > 0;
  if (ok && ourTime > theirTime) {
    std::printf("  MISS: time %.2f ms above %.2f ms\n", ourTime, theirTime);
    ok = false;
  }
  if (ok && ourSize > theirSize * 1.2) {
    std::printf("  MISS: size %ld above 1.2 x %ld\n", ourSize, theirSize);
    ok = false;
  }
  if (ok) std::printf("  goals met\n");
  return ok ? 0 : 1;
}
