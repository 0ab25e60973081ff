// Redirected file I/O: every call goes through the calling thread's table;
// with none installed the kernel's own files serve it directly.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "KernelFiles.h"

namespace vkkrn {
namespace {

thread_local int t_lastError = 0;


// Installed table of this thread, null for the kernel's own files.
thread_local VK_REDIRECT_TABLE t_table;
thread_local bool t_installed = false;

class OsFile final : public FileObject {
 public:
  explicit OsFile(int fd) : fd_(fd) {}
  ~OsFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int64_t Read(void* buffer, int64_t count) override {
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const size_t chunk = static_cast<size_t>(count - done < INT_MAX ? count - done : INT_MAX);
      const ssize_t n = ::read(fd_, out + done, chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        SetLastIoError(errno);
        return done ? done : -1;
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  int64_t Write(const void* buffer, int64_t count) override {
    if (count == 0) {
      const off_t at = ::lseek(fd_, 0, SEEK_CUR);
      if (at < 0 || ::ftruncate(fd_, at) != 0) {
        SetLastIoError(errno);
        return -1;
      }
      return 0;
    }
    return WriteAll(fd_, buffer, count);
  }

  int64_t Seek(int64_t offset, int origin) override {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
      SetLastIoError(EINVAL);
      return -1;
    }
    const off_t at = ::lseek(fd_, offset, whence[origin]);
    if (at < 0) SetLastIoError(errno);
    return at < 0 ? -1 : at;
  }

  int Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      SetLastIoError(errno);
      return -1;
    }
    return 1;
  }

  int OsDescriptor() const override { return fd_; }

 private:
  int fd_;
};

VKRHANDLE OpenOs(const char* path, int flags, int mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetLastIoError(errno);
    return VK_INVALID_RHANDLE;
  }
  std::unique_ptr<FileObject> file(new (std::nothrow) OsFile(fd));
  if (!file) {
    ::close(fd);
    SetLastIoError(ENOMEM);
    return VK_INVALID_RHANDLE;
  }
  const VKRHANDLE h = RegisterFile(std::move(file));
  if (h == VK_INVALID_RHANDLE) SetLastIoError(EMFILE);
  return h;
}

bool IsZeroTable(const VK_REDIRECT_TABLE& t) {
  static const VK_REDIRECT_TABLE zero = {};
  return memcmp(&t, &zero, sizeof t) == 0;
}

}  // namespace

void SetLastIoError(int error) { t_lastError = error; }
int LastIoError() { return t_lastError; }

// Writes count bytes, retrying short writes; -1 only when nothing was written.
int64_t WriteAll(int fd, const void* buffer, int64_t count) {
  const auto* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const size_t chunk = static_cast<size_t>(count - done < INT_MAX ? count - done : INT_MAX);
    const ssize_t n = ::write(fd, in + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastIoError(errno);
      return done ? done : -1;
    }
    done += n;
  }
  return done;
}

VKRHANDLE NativeOpenOsOnly(const char* path, int flags, int mode, void*) {
  if (!path || !*path) {
    SetLastIoError(ENOENT);
    return VK_INVALID_RHANDLE;
  }
  return OpenOs(path, flags, mode);
}

namespace {

VKRHANDLE OpenNamed(const char* path, int flags, int mode, void* user) {
  if (!path) {
    SetLastIoError(ENOENT);
    return VK_INVALID_RHANDLE;
  }
  bool refused = false;
  std::unique_ptr<FileObject> memory = OpenMemoryRedirect(path, flags, &refused);
  if (refused) {
    SetLastIoError(EACCES);
    return VK_INVALID_RHANDLE;
  }
  if (memory) {
    const VKRHANDLE h = RegisterFile(std::move(memory));
    if (h == VK_INVALID_RHANDLE) SetLastIoError(EMFILE);
    return h;
  }
  return NativeOpenOsOnly(path, flags, mode, user);
}

}  // namespace

VKRHANDLE NativeOpen(const char* path, int flags, int mode, void* user) {
  try {
    return OpenNamed(path, flags, mode, user);
  } catch (...) {
    SetLastIoError(ENOMEM);
    return VK_INVALID_RHANDLE;
  }
}

namespace {

// Runs op on the open file behind h; -1 (with the reason) for bad arguments
// or an unknown handle.
template <typename Op>
int64_t OnFile(VKRHANDLE h, bool argumentsOk, Op op) {
  if (!argumentsOk) {
    SetLastIoError(EINVAL);
    return -1;
  }
  FileRef file = AcquireFile(h);
  if (!file) {
    SetLastIoError(EBADF);
    return -1;
  }
  return op(file);
}

}  // namespace

int64_t NativeRead(VKRHANDLE h, void* buffer, int64_t count, void*) {
  return OnFile(h, buffer && count >= 0,
                [&](const FileRef& file) { return file->Read(buffer, count); });
}

int64_t NativeWrite(VKRHANDLE h, const void* buffer, int64_t count, void*) {
  return OnFile(h, (buffer || count == 0) && count >= 0,
                [&](const FileRef& file) { return file->Write(buffer, count); });
}

int64_t NativeSeek(VKRHANDLE h, int64_t offset, int origin, void*) {
  return OnFile(h, true, [&](const FileRef& file) { return file->Seek(offset, origin); });
}

int NativeClose(VKRHANDLE h, void*) {
  const int result = CloseFile(h);
  if (result < 0 && !LastIoError()) SetLastIoError(EBADF);
  return result;
}

void FillNativeTable(VK_REDIRECT_TABLE* table, bool osOnly) {
  memset(table, 0, sizeof *table);
  table->uStructSize = VK_REDIRECT_TABLE_SIZE;
  table->pfnOpen = osOnly ? NativeOpenOsOnly : NativeOpen;
  table->pfnRead = NativeRead;
  table->pfnWrite = NativeWrite;
  table->pfnSeek = NativeSeek;
  table->pfnClose = NativeClose;
}

}  // namespace vkkrn

using namespace vkkrn;

namespace {

const VK_REDIRECT_TABLE* Current() { return t_installed ? &t_table : nullptr; }

VKRHANDLE OpenThrough(const VK_REDIRECT_TABLE* t, const char* path, int flags, int mode) {
  SetLastIoError(0);
  if (t && t->pfnOpen) return t->pfnOpen(path, flags, mode, t->pOpenUser);
  return NativeOpen(path, flags, mode, nullptr);
}

int64_t ReadThrough(const VK_REDIRECT_TABLE* t, VKRHANDLE h, void* buffer, int64_t count) {
  if (t && t->pfnRead) return t->pfnRead(h, buffer, count, t->pReadUser);
  return NativeRead(h, buffer, count, nullptr);
}

int64_t WriteThrough(const VK_REDIRECT_TABLE* t, VKRHANDLE h, const void* buffer,
                     int64_t count) {
  if (t && t->pfnWrite) return t->pfnWrite(h, buffer, count, t->pWriteUser);
  return NativeWrite(h, buffer, count, nullptr);
}

int64_t SeekThrough(const VK_REDIRECT_TABLE* t, VKRHANDLE h, int64_t offset, int origin) {
  if (t && t->pfnSeek) return t->pfnSeek(h, offset, origin, t->pSeekUser);
  return NativeSeek(h, offset, origin, nullptr);
}

int CloseThrough(const VK_REDIRECT_TABLE* t, VKRHANDLE h) {
  if (t && t->pfnClose) return t->pfnClose(h, t->pCloseUser);
  return NativeClose(h, nullptr);
}

int32_t Narrow(int64_t n) { return n < 0 ? -1 : static_cast<int32_t>(n); }

}  // namespace

VKRHANDLE V_RedirectedOpenA(const char* path, int flags, int mode) {
  return OpenThrough(Current(), path, flags, mode);
}
VKRHANDLE V_RedirectedOpenUTF8(const char* path, int flags, int mode) {
  return OpenThrough(Current(), path, flags, mode);
}
int32_t V_RedirectedRead(VKRHANDLE h, void* buffer, int32_t count) {
  return count < 0 ? -1 : Narrow(ReadThrough(Current(), h, buffer, count));
}
int64_t V_RedirectedReadBig(VKRHANDLE h, void* buffer, int64_t count) {
  return ReadThrough(Current(), h, buffer, count);
}
int32_t V_RedirectedWrite(VKRHANDLE h, const void* buffer, int32_t count) {
  return count < 0 ? -1 : Narrow(WriteThrough(Current(), h, buffer, count));
}
int64_t V_RedirectedWriteBig(VKRHANDLE h, const void* buffer, int64_t count) {
  return WriteThrough(Current(), h, buffer, count);
}
int64_t V_RedirectedSeek(VKRHANDLE h, int64_t offset, int origin) {
  return SeekThrough(Current(), h, offset, origin);
}
int V_RedirectedClose(VKRHANDLE h) { return CloseThrough(Current(), h); }

// Temporary files are the kernel's own; host tables do not apply to them.
VKRHANDLE V_RedirectedTempFileOpenA(const char* path, int flags, int mode) {
  return OpenThrough(nullptr, path, flags, mode);
}
VKRHANDLE V_RedirectedTempFileOpenUTF8(const char* path, int flags, int mode) {
  return OpenThrough(nullptr, path, flags, mode);
}
int32_t V_RedirectedTempFileRead(VKRHANDLE h, void* buffer, int32_t count) {
  return count < 0 ? -1 : Narrow(NativeRead(h, buffer, count, nullptr));
}
int64_t V_RedirectedTempFileReadBig(VKRHANDLE h, void* buffer, int64_t count) {
  return NativeRead(h, buffer, count, nullptr);
}
int32_t V_RedirectedTempFileWrite(VKRHANDLE h, const void* buffer, int32_t count) {
  return count < 0 ? -1 : Narrow(NativeWrite(h, buffer, count, nullptr));
}
int64_t V_RedirectedTempFileWriteBig(VKRHANDLE h, const void* buffer, int64_t count) {
  return NativeWrite(h, buffer, count, nullptr);
}
int64_t V_RedirectedTempFileSeek(VKRHANDLE h, int64_t offset, int origin) {
  return NativeSeek(h, offset, origin, nullptr);
}
int V_RedirectedTempFileClose(VKRHANDLE h) { return NativeClose(h, nullptr); }

int V_UsesRedirectIO(const char* path, int) {
  if (t_installed) return 1;
  return path && HasMemoryRedirect(path) ? 1 : 0;
}

intptr_t V_ExtractRedirectedFileHandle(VKRHANDLE h) {
  FileRef file = AcquireFile(h);
  return file ? file->OsDescriptor() : -1;
}

int V_ExtractRedirectFunctions(VKRHANDLE h, VK_REDIRECT_TABLE* table) {
  if (!table) return VK_ERR_INVALID_PARAMETER;
  if (!AcquireFile(h)) return VK_ERR_FILE_OPEN;
  FillNativeTable(table, false);
  return VK_SUCCESS;
}

int V_GetRedirectFunctions(VK_REDIRECT_TABLE* table, uint32_t size, int index, intptr_t) {
  if (!table || size < VK_REDIRECT_TABLE_SIZE || index < 0 || index > 3)
    return VK_ERR_INVALID_PARAMETER;
  if (index == VK_REDIRECT_CURRENT && t_installed)
    *table = t_table;
  else
    FillNativeTable(table, index == VK_REDIRECT_OSFILE);
  return VK_SUCCESS;
}

int V_GetRedirectFunctions2(VK_REDIRECT_TABLE* table, uint32_t size, const char*, intptr_t) {
  return V_GetRedirectFunctions(table, size, VK_REDIRECT_CURRENT, 0);
}

int V_SetRedirectFunctions(VK_REDIRECT_TABLE* table, intptr_t, intptr_t) {
  if (!table) return VK_ERR_INVALID_PARAMETER;
  VK_REDIRECT_TABLE previous = {};
  if (t_installed) previous = t_table;
  if (IsZeroTable(*table)) {
    t_installed = false;
  } else {
    t_table = *table;
    t_table.uStructSize = VK_REDIRECT_TABLE_SIZE;
    t_installed = true;
  }
  *table = previous;
  return VK_SUCCESS;
}
