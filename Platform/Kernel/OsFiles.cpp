// Plain OS files, the thread's last I/O error, file mapping and system
// information.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "KernelFiles.h"
#include "KernelObjects.h"

using namespace vkkrn;

namespace {

bool SetErrno(bool ok) {
  SetLastIoError(ok ? 0 : errno);
  return ok;
}

}  // namespace

intptr_t V_OsCreat(const char* path, int flags) {
  if (!path || !*path) {
    SetLastIoError(ENOENT);
    return -1;
  }
  // Flag 8 asks for a scratch file: same file, only the caller's intent.
  (void)flags;
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  SetErrno(fd >= 0);
  return fd;
}

int64_t V_OsSeek(intptr_t fd, int64_t offset, int origin) {
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    SetLastIoError(EINVAL);
    return -1;
  }
  const off_t at = ::lseek(static_cast<int>(fd), offset, whence[origin]);
  SetErrno(at >= 0);
  return at < 0 ? -1 : at;
}

int64_t V_OsWriteBig(intptr_t fd, const void* buffer, int64_t count) {
  if (count < 0 || (!buffer && count)) {
    SetLastIoError(EINVAL);
    return -1;
  }
  return WriteAll(static_cast<int>(fd), buffer, count);
}

int32_t V_OsWrite(intptr_t fd, const void* buffer, int32_t count) {
  const int64_t n = V_OsWriteBig(fd, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t V_OsRead(intptr_t fd, void* buffer, int32_t count) {
  if (count < 0 || (!buffer && count)) {
    SetLastIoError(EINVAL);
    return -1;
  }
  ssize_t n;
  do {
    n = ::read(static_cast<int>(fd), buffer, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  SetErrno(n >= 0);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int V_OsClose(intptr_t fd, int) {
  if (fd < 0) return VK_ERR_INVALID_PARAMETER;
  return SetErrno(::close(static_cast<int>(fd)) == 0 || errno == EINTR) ? VK_SUCCESS
                                                                         : VK_ERR_FILE_OPEN;
}

int V_OsGetLastError(int defaultStatus) {
  switch (LastIoError()) {
    case ENOSPC: case EDQUOT: case EFBIG:
      return VK_ERR_FILE_WRITE;
    case ENOENT: case EACCES: case EPERM: case EEXIST: case ENOTDIR: case EISDIR: case EROFS:
    case ENAMETOOLONG: case ELOOP: case EMFILE: case ENFILE: case ETXTBSY:
      return VK_ERR_FILE_CREATE;
    case ENOMEM:
      return VK_ERR_NO_MEMORY;
    case EBADF:
      return VK_ERR_FILE_OPEN;
    case ESPIPE: case EOVERFLOW:
      return VK_ERR_FILE_SEEK;
    default:
      return defaultStatus;
  }
}

int GetLastError(void) {
  switch (LastIoError()) {
    case 0: return 0;
    case ENOENT: return -2;
    case ENOTDIR: return -3;
    case EMFILE: case ENFILE: return -4;
    case EACCES: case EPERM: case EROFS: case EISDIR: return -5;
    case EBADF: return -6;
    case ENOMEM: return -8;
    case EBUSY: case ETXTBSY: return VK_ERR_SHARING_VIOLATION;
    case EAGAIN: return VK_ERR_LOCK_VIOLATION;
    case EEXIST: return -80;
    case EINVAL: return -87;
    case ENOSPC: case EDQUOT: return -112;
    case ENAMETOOLONG: return -206;
    case ERANGE: return -122;    // insufficient buffer
    case EILSEQ: return -1113;   // no Unicode translation
    default: return -31;  // general failure
  }
}

// Mappings: an owned descriptor and size; views remember their length.
namespace {

struct Mapping final : KernelObject {
  int fd = -1;
  int64_t size = 0;
  ~Mapping() override {
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_viewsMutex;
std::map<const void*, size_t>& Views() {
  static auto* views = new std::map<const void*, size_t>();
  return *views;
}

}  // namespace

VKHANDLE V_WinCreateFileMappingA(intptr_t file, uint32_t protection, uint32_t sizeHigh,
                                 uint32_t sizeLow) {
  const int64_t size = (static_cast<int64_t>(sizeHigh) << 32) | sizeLow;
  if ((protection & 0xFF) != VK_PAGE_READWRITE || (file < 0 && size == 0)) {
    SetLastIoError(EINVAL);
    return nullptr;
  }
  int fd = file >= 0 ? ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0)
                     : ::memfd_create("vkkrn-mapping", MFD_CLOEXEC);
  if (fd < 0) {
    SetLastIoError(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || (size > st.st_size && ::ftruncate(fd, size) != 0)) {
    SetLastIoError(errno);
    ::close(fd);
    return nullptr;
  }
  auto* m = new (std::nothrow) Mapping();
  if (!m) {
    ::close(fd);
    SetLastIoError(ENOMEM);
    return nullptr;
  }
  m->fd = fd;
  m->size = size > st.st_size ? size : st.st_size;
  return RegisterObject(m);
}

void* MapViewOfFile(VKHANDLE mapping, uint32_t access, uint32_t offsetHigh, uint32_t offsetLow,
                    size_t size) {
  ObjectRef<Mapping> m = AcquireObject<Mapping>(mapping);
  const int64_t offset = (static_cast<int64_t>(offsetHigh) << 32) | offsetLow;
  if (!m || offset % sysconf(_SC_PAGESIZE) != 0 || offset > m->size) {
    SetLastIoError(EINVAL);
    return nullptr;
  }
  if (size == 0) size = static_cast<size_t>(m->size - offset);
  if (size == 0 || static_cast<int64_t>(size) > m->size - offset) {
    SetLastIoError(EINVAL);
    return nullptr;
  }
  const int prot = (access & VK_FILE_MAP_WRITE) ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = ::mmap(nullptr, size, prot, MAP_SHARED, m->fd, offset);
  if (view == MAP_FAILED) {
    SetLastIoError(errno);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    Views()[view] = size;
  } catch (...) {
    ::munmap(view, size);
    SetLastIoError(ENOMEM);
    return nullptr;
  }
  return view;
}

int V_UnmapViewOfFile(const void* address) {
  size_t size;
  {
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    auto it = Views().find(address);
    if (it == Views().end()) return VK_ERR_INVALID_PARAMETER;
    size = it->second;
    Views().erase(it);
  }
  return ::munmap(const_cast<void*>(address), size) == 0 ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

void V_GetSystemInfo(VK_SYSTEM_INFO* info) {
  if (!info) return;
  *info = VK_SYSTEM_INFO();
  const long page = sysconf(_SC_PAGESIZE);
  info->wProcessorArchitecture = 9;  // x64
  info->dwPageSize = static_cast<uint32_t>(page > 0 ? page : 4096);
  info->dwAllocationGranularity = info->dwPageSize;
  info->lpMinimumApplicationAddress = reinterpret_cast<void*>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<void*>(0x7FFFFFFEFFFFull);
  const unsigned cores = std::thread::hardware_concurrency();
  info->dwNumberOfProcessors = cores ? cores : 1;
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~uintptr_t(0) : (uintptr_t(1) << info->dwNumberOfProcessors) - 1;
  info->dwProcessorType = 8664;
}
