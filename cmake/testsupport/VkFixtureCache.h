// Fixtures that depend only on our scripts and independent tools, made once
// for every test program and both build trees: a folder under the temporary
// folder, keyed or stamped by a hash of what made it, filled under a lock
// (flock) against programs running side by side.
#ifndef VK_TESTSUPPORT_FIXTURE_CACHE_H
#define VK_TESTSUPPORT_FIXTURE_CACHE_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vk_fixture_cache {

constexpr uint64_t kHashSeed = 1469598103934665603ull;  // FNV-1a

inline uint64_t HashBytes(const std::string& bytes, uint64_t h = kHashSeed) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The file's bytes ("" when it cannot be read).
inline std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

inline uint64_t HashFile(const std::string& path, uint64_t h = kHashSeed) { return HashBytes(FileBytes(path), h); }

// The names of a folder's files that end in suffix, sorted.
inline std::vector<std::string> FilesEndingIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every script of a folder, name and bytes (scripts import each other).
inline uint64_t HashScripts(const std::string& dir, uint64_t h = kHashSeed, const std::string& suffix = ".py") {
  for (const std::string& name : FilesEndingIn(dir, suffix))
    h = HashFile(dir + "/" + name, HashBytes(name + '\0', h));
  return h;
}

// Size and time of each file: an updated tool makes other references.
inline std::string FileStamps(const std::vector<std::string>& paths) {
  std::string stamps;
  for (const std::string& path : paths) {
    struct stat st;
    stamps += path + (stat(path.c_str(), &st) == 0 ? ":" + std::to_string(st.st_size) + ":" +
                                                         std::to_string(static_cast<long long>(st.st_mtime))
                                                   : ":?") + "\n";
  }
  return stamps;
}

inline std::string Hex(uint64_t key) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(key));
  return out;
}

// The temporary folder as GoogleTest's TempDir() names it, with its slash.
inline std::string TempRoot() {
  for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* dir = std::getenv(name);
    if (dir && *dir) {
      std::string root = dir;
      return root.back() == '/' ? root : root + "/";
    }
  }
  return "/tmp/";
}

// NAME-KEY under the temporary folder.
inline std::string KeyedFolder(const std::string& name, uint64_t key) { return TempRoot() + name + "-" + Hex(key); }

// Whether FD is the file PATH names now.
inline bool SameFile(int fd, const std::string& path) {
  struct stat open_file, named;
  return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

// An exclusive flock on PATH.lock while it lives. The pruner below removes
// the lock file with its folder: a lock won on the removed file would not
// keep out a caller locking the new one, so it is taken again on that.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path) {
    const std::string name = path + ".lock";
    for (int tries = 0; tries < 100 && !held_; ++tries) {
      fd_ = open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
      if (fd_ < 0) return;
      if (flock(fd_, LOCK_EX) != 0) break;
      if (SameFile(fd_, name)) {
        held_ = true;
      } else {
        close(fd_);
        fd_ = -1;
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

inline int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keyed siblings of DIR (the same NAME, another KEY) whose stamp is older
// than a day: each edit of a script makes a new key, and the old folders
// would otherwise pile up under the temporary folder. Every use refreshes
// the stamp (MakeOnce), and the age is judged again under the sibling's
// lock, so a folder another program still reads (its lock is only held while
// it is made) is left alone, as is one being made.
inline void PruneStaleKeyedSiblings(const std::string& dir) {
  const size_t dash = dir.find_last_of('-');
  const size_t slash = dir.find_last_of('/');
  if (dash == std::string::npos || slash == std::string::npos || dash < slash || dir.size() - dash != 17) return;
  const std::string parent = dir.substr(0, slash), prefix = dir.substr(slash + 1, dash - slash);
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  const time_t now = time(nullptr);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
    const std::string path = parent + "/" + name;
    struct stat st;
    if (path != dir && stat((path + "/.stamp").c_str(), &st) == 0 && now - st.st_mtime > 86400) stale.push_back(path);
  }
  closedir(d);
  for (const std::string& path : stale) {
    const std::string lock = path + ".lock";
    const int fd = open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    struct stat st;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, lock) && stat((path + "/.stamp").c_str(), &st) == 0 &&
        time(nullptr) - st.st_mtime > 86400)
      RunShell("rm -rf '" + path + "' '" + lock + "'");
    close(fd);
  }
}

// Makes DIR once for STAMP: under DIR's lock, unless DIR/.stamp already
// holds STAMP, empties DIR and calls make(DIR), which answers whether DIR is
// now complete; only then is the stamp written. True when DIR is made.
template <typename Make>
bool MakeOnce(const std::string& dir, const std::string& stamp, Make make) {
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) RunShell("mkdir -p '" + dir.substr(0, slash) + "'");
  FolderLock lock(dir);
  if (!lock.held()) return false;
  const std::string stampFile = dir + "/.stamp";
  if (FileBytes(stampFile) == stamp + "\n") {
    utimensat(AT_FDCWD, stampFile.c_str(), nullptr, 0);  // in use: not stale for the pruner
    return true;
  }
  PruneStaleKeyedSiblings(dir);
  if (RunShell("rm -rf '" + dir + "' && mkdir -p '" + dir + "'") != 0 || !make(dir)) return false;
  FILE* f = std::fopen(stampFile.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fputs((stamp + "\n").c_str(), f) >= 0;
  return std::fclose(f) == 0 && written;
}

// The same with a shell command that fills DIR and exits 0.
inline bool MakeOnceByCommand(const std::string& dir, const std::string& stamp, const std::string& command) {
  return MakeOnce(dir, stamp, [&command](const std::string&) { return RunShell(command) == 0; });
}

}  // namespace vk_fixture_cache

#endif
