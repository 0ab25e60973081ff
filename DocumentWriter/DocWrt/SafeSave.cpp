#include "SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name nobody else picks: the process id, a per-process counter and
// random bits, so two saves into one folder never meet.
std::string CandidateName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, ".vksave-%ld-%u-%08llx.tmp", static_cast<long>(getpid()),
                counter.fetch_add(1, std::memory_order_relaxed),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
  return folder + name;
}

int StatusOf(int error, int fallback) {
  switch (error) {
    case ENOSPC: case EDQUOT: return VK_ERR_FILE_WRITE;
    case EACCES: case EPERM: case EROFS: return VK_ERR_FILE_CREATE;
    default: return fallback;
  }
}

}  // namespace

int SafeSave::Begin(const char* target) {
  Discard();
  staged_ = false;
  if (!target || !*target) return VK_ERR_INVALID_PARAMETER;
  target_ = target;
  if (V_UsesRedirectIO(target, 0)) return VK_SUCCESS;
  struct stat st;
  mode_t keep = 0;
  std::string resolved = target_;
  if (::stat(target, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return VK_SUCCESS;
    keep = st.st_mode & 07777;
    // A link keeps pointing at the file it names: the new file replaces
    // that file, in its folder.
    struct stat link;
    if (::lstat(target, &link) == 0 && S_ISLNK(link.st_mode)) {
      char* real = ::realpath(target, nullptr);
      if (!real) return StatusOf(errno, VK_ERR_FILE_CREATE);
      resolved = real;
      std::free(real);
    }
  }
  const std::string folder = FolderOf(resolved);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = CandidateName(folder);
    // New files get 0666 less the umask, which open applies.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // No folder, so no earlier file to keep: the writer meets the same
      // failure when it opens the target and reports it as it always has.
      if (errno == ENOENT || errno == ENOTDIR) return VK_SUCCESS;
      return StatusOf(errno, VK_ERR_FILE_CREATE);
    }
    // A file it replaces keeps its permissions.
    if (keep) (void)::fchmod(fd, keep);
    ::close(fd);
    temp_ = std::move(name);
    target_ = resolved;
    staged_ = true;
    return VK_SUCCESS;
  }
  return VK_ERR_FILE_CREATE;
}

int SafeSave::Finish(int status) {
  if (!staged_) return status;
  if (status != VK_SUCCESS) {
    Discard();
    return status;
  }
  // The target may have become something else meanwhile; it is never
  // replaced unless it is a regular file or absent.
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Discard();
    return VK_ERR_FILE_WRITE;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    return StatusOf(error, VK_ERR_FILE_WRITE);
  }
  temp_.clear();
  staged_ = false;
  return VK_SUCCESS;
}

void SafeSave_RemoveUnfinished(const char* path) {
  struct stat st;
  if (path && *path && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path);
}

void SafeSave::Discard() {
  if (temp_.empty()) return;
  const int saved = errno;
  ::unlink(temp_.c_str());
  errno = saved;
  temp_.clear();
  staged_ = false;
}
