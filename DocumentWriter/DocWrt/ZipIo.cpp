#include "ZipIo.h"

#include <cstdlib>

#include "vkkrn.h"

namespace {

constexpr int kOpenReadOnly = 0;
constexpr int kOpenReadWrite = 2;
// A created archive replaces the file whole: left-over bytes of a longer
// file would keep its old central directory at the end.
constexpr int kOpenCreate = 0x242;
constexpr int kModeRead = 0444;
constexpr int kModeReadWrite = 0666;

VKRHANDLE Handle(voidpf stream) {
  return stream ? static_cast<VKRHANDLE>(static_cast<ZipIoStream*>(stream)->handle) : 0;
}

voidpf Open(voidpf, const void* name, int mode) {
  int flags, permission;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) {
    flags = kOpenReadOnly;
    permission = kModeRead;
  } else if (mode & ZLIB_FILEFUNC_MODE_EXISTING) {
    flags = kOpenReadWrite;
    permission = 0;
  } else if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
    flags = kOpenCreate;
    permission = kModeReadWrite;
  } else {
    return nullptr;
  }
  if (!name) return nullptr;
  VKRHANDLE handle = V_RedirectedOpenA(static_cast<const char*>(name), flags, permission);
  if (handle == 0 || handle == VK_INVALID_RHANDLE) return nullptr;
  auto* stream = static_cast<ZipIoStream*>(std::malloc(sizeof(ZipIoStream)));
  if (!stream) {
    V_RedirectedClose(handle);
    return nullptr;
  }
  stream->handle = handle;
  stream->error = 0;
  return stream;
}

uLong Read(voidpf, voidpf stream, void* buffer, uLong size) {
  VKRHANDLE handle = Handle(stream);
  if (handle == 0) return 0;
  int64_t count = V_RedirectedReadBig(handle, buffer, static_cast<int64_t>(size));
  if (count < 0) {
    static_cast<ZipIoStream*>(stream)->error = static_cast<int32_t>(count);
    return 0;
  }
  return static_cast<uLong>(count);
}

uLong Write(voidpf opaque, voidpf stream, const void* buffer, uLong size) {
  VKRHANDLE handle = Handle(stream);
  if (handle == 0) return 0;
  auto* held = static_cast<ZipIoStatus*>(opaque);
  auto* s = static_cast<ZipIoStream*>(stream);
  if (held && s->error) return size;  // the archive is lost already
  int64_t count = V_RedirectedWriteBig(handle, buffer, static_cast<int64_t>(size));
  if (count < static_cast<int64_t>(size)) {
    s->error = VK_ERR_FILE_WRITE;
    if (held) {
      held->error = VK_ERR_FILE_WRITE;
      return size;
    }
  }
  return count < 0 ? 0 : static_cast<uLong>(count);
}

ZPOS64_T Tell(voidpf, voidpf stream) {
  if (!stream) return static_cast<ZPOS64_T>(-1);
  int64_t position = V_RedirectedSeek(Handle(stream), 0, VK_SEEK_CUR);
  if (position == -1) static_cast<ZipIoStream*>(stream)->error = GetLastError();
  return static_cast<ZPOS64_T>(position);
}

long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  if (!stream) return -1;
  int whence;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: whence = VK_SEEK_SET; break;
    case ZLIB_FILEFUNC_SEEK_CUR: whence = VK_SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = VK_SEEK_END; break;
    default: return -1;
  }
  if (V_RedirectedSeek(Handle(stream), static_cast<int64_t>(offset), whence) == -1) {
    static_cast<ZipIoStream*>(stream)->error = GetLastError();
    return -1;
  }
  return 0;
}

int Close(voidpf opaque, voidpf stream) {
  if (!stream) return -1;
  VKRHANDLE handle = Handle(stream);
  int result = -1;
  if (handle != 0) {
    const bool closed = V_RedirectedClose(handle) == VK_SUCCESS;
    result = 0;
    if (auto* held = static_cast<ZipIoStatus*>(opaque)) {
      if (!closed && !held->error) held->error = VK_ERR_FILE_WRITE;
      if (held->error) result = -1;
    }
  }
  std::free(stream);
  return result;
}

int Error(voidpf, voidpf stream) { return stream ? static_cast<ZipIoStream*>(stream)->error : -1; }

}  // namespace

void ZipIo_InitFunctions(zlib_filefunc64_def* table, ZipIoStatus* status) {
  if (!table) return;
  table->zopen64_file = Open;
  table->zread_file = Read;
  table->zwrite_file = Write;
  table->ztell64_file = Tell;
  table->zseek64_file = Seek;
  table->zclose_file = Close;
  table->zerror_file = Error;
  table->opaque = status;
}
