// File routines of ApiUtils: whole-file writes of every file kind, temporary
// copies, whole-file reads through a redirect table, copies out of redirected
// files and moves. Each closes what it opened and frees what it allocated on
// every path.
#include <cstdint>
#include <cstring>

#include "ApiUtils.h"
#include "vkkrn.h"

namespace {

constexpr int kWriteCreateTruncate = 0x241;
constexpr int kReadWriteCreateTruncateLarge = 0x8242;
constexpr int kModeRead = 256;
// Files we create stay readable and writable by their owner: 256 alone would
// leave an output that the next save of the same name cannot open.
constexpr int kModeCreate = 0600;
// Upper limit for one read request in ApiUtils_ReadWholeFile; longer files are read in several
// rounds.
constexpr int64_t kChunk = 0x7FFFFFFF;
constexpr int32_t kCopyBuffer = 8192;

// Extension argument of the kernel's temporary naming: a small value is a flag.
const char* FlagAsExtension(int32_t flag) {
  // Only the low 16 bits survive, so the result is a number between 0 and 65535 dressed as a
  // pointer: -1 becomes 0xFFFF. It must not be dereferenced.
  return reinterpret_cast<const char*>(static_cast<intptr_t>(static_cast<uint16_t>(flag)));
}

// An open file of one of the write kinds.
class KindFile {
 public:
  // The kind picks one family of kernel calls, and Write and the destructor must choose the same
  // family, because a handle means something only to the calls that opened it. An unknown kind
  // leaves the handle at -1, which IsOpen reports as not open.
  KindFile(const char* path, int32_t kind) : kind_(kind) {
    switch (kind) {
      case kApiFileRedirected: handle_ = V_RedirectedOpenA(path, kWriteCreateTruncate, kModeCreate); break;
      case kApiFileTemp:
      case kApiFileTemp2: handle_ = V_RedirectedTempFileOpenA(path, kWriteCreateTruncate, kModeCreate); break;
      case kApiFileOs: handle_ = V_OsCreat(path, 0); break;
      default: break;
    }
  }
  ~KindFile() {
    if (!IsOpen()) return;
    if (kind_ == kApiFileOs)
      V_OsClose(handle_, 0);
    else if (kind_ == kApiFileRedirected)
      V_RedirectedClose(handle_);
    else
      V_RedirectedTempFileClose(handle_);
  }
  // A copy would hold the same handle, and the second destructor would close it again.
  KindFile(const KindFile&) = delete;
  KindFile& operator=(const KindFile&) = delete;

  bool IsOpen() const { return handle_ != -1; }
  int64_t Write(const void* data, int64_t count) {
    if (kind_ == kApiFileOs) return V_OsWriteBig(handle_, data, count);
    if (kind_ == kApiFileRedirected) return V_RedirectedWriteBig(handle_, data, count);
    return V_RedirectedTempFileWriteBig(handle_, data, count);
  }

 private:
  int32_t kind_;
  intptr_t handle_ = -1;
};

// A kernel block freed on scope exit.
template <typename T>
class KernelBlock {
 public:
  // Takes ownership of p, which must come from the kernel allocator or be null.
  explicit KernelBlock(T* p) : p_(p) {}
  ~KernelBlock() {
    if (p_) V_LocalFree(p_, VK_SRC);
  }
  KernelBlock(const KernelBlock&) = delete;
  KernelBlock& operator=(const KernelBlock&) = delete;
  T* get() const { return p_; }
  // Hands the block to the caller and forgets it, so the destructor no longer frees it.
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T* p_;
};

// Has the kernel make a temporary name in nameBuffer, then copies source to it. nameBuffer must
// hold kTempNameCapacity bytes. Once a name exists, every failure deletes the file of that name
// before returning.
int CopyToTemp(const char* source, char* nameBuffer, const char* prefix, int32_t flag, int32_t copyOption,
               bool useTempName4, bool convertName) {
  if (!source || !nameBuffer) return VK_ERR_INVALID_PARAMETER;
  const int named = useTempName4
                        ? V_GetTempFileName4UTF8(nullptr, nameBuffer, kTempNameCapacity, -1, prefix, FlagAsExtension(flag))
                        : V_GetTempFileName3UTF8(nameBuffer, kTempNameCapacity, prefix, FlagAsExtension(flag));
  if (named != VK_SUCCESS) return named;
  KernelBlock<char> converted(convertName ? V_A2THelper(nameBuffer) : nullptr);
  if (convertName && !converted.get()) {
    V_DeleteTempFileUTF8(nameBuffer);
    return VK_ERR_NO_MEMORY;
  }
  // Only the copy uses the converted name; nameBuffer keeps the UTF-8 form, which the deletes
  // below and the caller rely on.
  const char* target = convertName ? converted.get() : nameBuffer;
  if (V_IntCopyFile(source, target, copyOption) == VK_SUCCESS) return VK_SUCCESS;
  // The system error is fetched before the delete, whose own system calls could replace it.
  const int status = V_OsGetLastError(VK_ERR_FILE_COPY);
  V_DeleteTempFileUTF8(nameBuffer);
  return status;
}

}  // namespace

// Creates or truncates the file and writes all of data. Data may be null only when count is 0, and
// then the result is an empty file. A failed write leaves the file in place for the caller to deal
// with.
int ApiUtils_WriteFile(const void* data, uint64_t count, const char* path, int32_t kind) {
  if (kind < kApiFileRedirected || kind > kApiFileOs) return VK_ERR_INVALID_PARAMETER;
  // The kernel writers take a signed count, so anything above INT64_MAX would turn negative in the
  // cast.
  if (!path || (!data && count) || count > static_cast<uint64_t>(INT64_MAX)) return VK_ERR_INVALID_PARAMETER;
  KindFile file(path, kind);
  if (!file.IsOpen()) return V_OsGetLastError(VK_ERR_FILE_CREATE);
  const int64_t written = count ? file.Write(data, static_cast<int64_t>(count)) : 0;
  // The return value is computed before the destructor of file runs, so closing cannot disturb the
  // error being reported.
  if (written != static_cast<int64_t>(count)) return V_OsGetLastError(VK_ERR_FILE_WRITE);
  return VK_SUCCESS;
}

// Passes on a private copy of the path instead of the caller's string; a 3-character path gets a
// block of 16 bytes. A null path goes on as an empty string, so it is not refused as a null
// parameter.
int ApiUtils_WriteFileA(const void* data, uint64_t count, const char* path, int32_t kind) {
  if (!path || !*path) return ApiUtils_WriteFile(data, count, "", kind);
  const size_t length = std::strlen(path);
  KernelBlock<char> scratch(static_cast<char*>(V_LocalAlloc(length * 4 + 4, 1, VK_SRC)));
  if (!scratch.get()) return VK_ERR_NO_MEMORY;
  std::memcpy(scratch.get(), path, length + 1);
  return ApiUtils_WriteFile(data, count, scratch.get(), kind);
}

int ApiUtils_WriteFileT(const void* data, uint64_t count, const char* path, int32_t kind) {
  // A null path is passed through unconverted and refused by ApiUtils_WriteFile, which keeps it
  // distinct from a failed conversion, reported as lack of memory.
  KernelBlock<char> converted(path ? V_A2THelper(path) : nullptr);
  if (path && !converted.get()) return VK_ERR_NO_MEMORY;
  return ApiUtils_WriteFile(data, count, converted.get(), kind);
}

// The generated name stays in nameBuffer even when the write fails, so the caller can still find
// and remove the file. The kind is checked only by ApiUtils_WriteFile, after the name has been
// made.
int ApiUtils_WriteToTempFile(const void* data, uint64_t count, char* nameBuffer, const char* prefix, int32_t flag,
                             int32_t kind) {
  if (!nameBuffer) return VK_ERR_INVALID_PARAMETER;
  const int named = V_GetTempFileName3UTF8(nameBuffer, kTempNameCapacity, prefix, FlagAsExtension(flag));
  if (named != VK_SUCCESS) return named;
  return ApiUtils_WriteFile(data, count, nameBuffer, kind);
}

int ApiUtils_WriteToTempFileA(const void* data, uint64_t count, char* nameBuffer, const char* prefix, int32_t flag,
                              int32_t kind) {
  if (!nameBuffer) return VK_ERR_INVALID_PARAMETER;
  const int named = V_GetTempFileName3UTF8(nameBuffer, kTempNameCapacity, prefix, FlagAsExtension(flag));
  if (named != VK_SUCCESS) return named;
  // The one difference from ApiUtils_WriteToTempFile: the write goes through the path-copying
  // variant.
  return ApiUtils_WriteFileA(data, count, nameBuffer, kind);
}

int ApiUtils_CopyToTempFile(const char* source, char* nameBuffer, const char* prefix, int32_t flag,
                            int32_t copyOption, int32_t) {
  return CopyToTemp(source, nameBuffer, prefix, flag, copyOption, false, false);
}

int ApiUtils_CopyToTempFileA(const char* source, char* nameBuffer, const char* prefix, int32_t flag,
                             int32_t copyOption, int32_t) {
  // Same as ApiUtils_CopyToTempFile, but the copy targets the name as converted by V_A2THelper.
  return CopyToTemp(source, nameBuffer, prefix, flag, copyOption, false, true);
}

int ApiUtils_CopyToTempFile4(const char* source, char* nameBuffer, const char* prefix, int32_t flag,
                             int32_t copyOption, int32_t) {
  // Takes its name from V_GetTempFileName4UTF8 and copies to it unconverted.
  return CopyToTemp(source, nameBuffer, prefix, flag, copyOption, true, false);
}

// Finds the length by seeking to the end, then reads in a loop until that many bytes have arrived.
// On any failure after the parameter check, *buffer is null and *size is 0, so the caller has
// nothing to free.
int ApiUtils_ReadWholeFile(const char* name, uint8_t** buffer, uint64_t* size) {
  if (!name || !buffer || !size) return VK_ERR_INVALID_PARAMETER;
  *buffer = nullptr;
  *size = 0;
  VK_REDIRECT_TABLE table;
  // Zeroed so that an entry the kernel does not fill in reads as null and is caught by the check
  // of the four functions below.
  std::memset(&table, 0, sizeof table);
  const int got = V_GetRedirectFunctions2(&table, sizeof table, name, 0);
  if (got != VK_SUCCESS) return got;
  if (!table.pfnOpen || !table.pfnRead || !table.pfnSeek || !table.pfnClose) return VK_ERR_FILE_OPEN;
  const VKRHANDLE file = table.pfnOpen(name, 0, kModeRead, table.pOpenUser);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  // Closes the file on every return from here on. It is declared before the data block, so the
  // block is freed first and the file closed last.
  struct Closer {
    const VK_REDIRECT_TABLE& t;
    VKRHANDLE h;
    ~Closer() { t.pfnClose(h, t.pCloseUser); }
  } closer{table, file};

  const int64_t length = table.pfnSeek(file, 0, VK_SEEK_END, table.pSeekUser);
  if (length < 0) return VK_ERR_FILE_SEEK;
  // Keeps length + 2 from wrapping to a tiny allocation where size_t is narrower than the file
  // length.
  if (static_cast<uint64_t>(length) > SIZE_MAX - 2) return VK_ERR_NO_MEMORY;
  KernelBlock<uint8_t> data(static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(length) + 2, 1, VK_SRC)));
  if (!data.get()) return VK_ERR_NO_MEMORY;
  data.get()[length] = 0;
  data.get()[length + 1] = 0;
  // Measuring the length left the position at the end; without this rewind the first read would
  // return nothing.
  if (table.pfnSeek(file, 0, VK_SEEK_SET, table.pSeekUser) != 0) return VK_ERR_FILE_SEEK;
  int64_t total = 0;
  while (total < length) {
    // A file of 3221225472 bytes is asked for as 2147483647 and then 1073741825 bytes. A read may
    // also return less than asked, and the loop goes on from there.
    const int64_t want = length - total < kChunk ? length - total : kChunk;
    const int64_t n = table.pfnRead(file, data.get() + total, want, table.pReadUser);
    if (n <= 0) break;  // error or early end: a short read
    total += n;
  }
  // A file that shrank or failed midway is reported as an error, never as a shorter success.
  if (total != length) return VK_ERR_FILE_READ;
  *size = static_cast<uint64_t>(length);
  *buffer = data.release();
  return VK_SUCCESS;
}

int ApiUtils_ReadWholeFileEx(const char* name, uint8_t** buffer, uint64_t* size) {
  return ApiUtils_ReadWholeFile(name, buffer, size);
}

namespace {

// Copies a redirected source from its start through write, restoring the
// source position; -1 no buffer, -7 read failure, -5 short write.
template <typename WriteFn>
int CopyFromStart(VKRHANDLE source, WriteFn write) {
  const int64_t remembered = V_RedirectedSeek(source, 0, VK_SEEK_CUR);
  int status = VK_SUCCESS;
  // Each later step runs only while status is still VK_SUCCESS, so every path reaches the position
  // restore at the end.
  if (V_RedirectedSeek(source, 0, VK_SEEK_SET) != 0) status = V_OsGetLastError(VK_ERR_FILE_SEEK);
  KernelBlock<uint8_t> buffer(status == VK_SUCCESS ? static_cast<uint8_t*>(V_LocalAlloc(kCopyBuffer, 1, VK_SRC))
                                                   : nullptr);
  if (status == VK_SUCCESS && !buffer.get()) status = VK_ERR_NO_MEMORY;
  while (status == VK_SUCCESS) {
    const int32_t n = V_RedirectedRead(source, buffer.get(), kCopyBuffer);
    if (n == 0) break;
    if (n < 0) {
      status = V_OsGetLastError(VK_ERR_FILE_READ);
      break;
    }
    // A short write changes status, which ends the loop before the next read.
    if (write(buffer.get(), n) != n) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
  }
  // Done after failures too, so the source's owner finds its position unchanged. It is skipped
  // when the first seek could not tell the position.
  if (remembered >= 0) V_RedirectedSeek(source, remembered, VK_SEEK_SET);
  return status;
}

}  // namespace

int ApiUtils_CopyRedirectedToFile(int64_t source, const char* targetPath) {
  if (!targetPath || source == VK_INVALID_RHANDLE || source == 0) return VK_ERR_INVALID_PARAMETER;
  const intptr_t target = V_OsCreat(targetPath, 0);
  if (target < 0) return VK_ERR_FILE_CREATE;
  const int status = CopyFromStart(static_cast<VKRHANDLE>(source),
                                   [target](const uint8_t* p, int32_t n) { return V_OsWrite(target, p, n); });
  // Closed before the delete, so a partial target is removed only once nothing here holds it open.
  V_OsClose(target, 0);
  if (status != VK_SUCCESS) V_DeleteTempFileA(targetPath);
  return status;
}

// Same copy as ApiUtils_CopyRedirectedToFile, but through redirected I/O on the target side; after
// a failure the target is closed and not deleted.
int ApiUtils_CopyRedirectedToRedirected(int64_t source, const char* targetPath) {
  if (!targetPath || source == VK_INVALID_RHANDLE || source == 0) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE target = V_RedirectedOpenA(targetPath, kReadWriteCreateTruncateLarge, kModeCreate);
  if (target == VK_INVALID_RHANDLE) return VK_ERR_FILE_CREATE;
  const int status = CopyFromStart(static_cast<VKRHANDLE>(source),
                                   [target](const uint8_t* p, int32_t n) { return V_RedirectedWrite(target, p, n); });
  V_RedirectedClose(target);
  return status;
}

int ApiUtils_MoveFile(const char* source, const char* target) {
  if (!source || !target) return VK_ERR_INVALID_PARAMETER;
  // A system rename is possible only when neither path goes through redirected I/O. Otherwise the
  // move becomes a copy followed by a delete.
  if (!V_UsesRedirectIO(source, -1) && !V_UsesRedirectIO(target, -1)) {
    return V_MoveFileEx(source, target, VK_MOVEFILE_REPLACE_EXISTING | VK_MOVEFILE_COPY_ALLOWED)
               ? VK_SUCCESS
               : V_OsGetLastError(VK_ERR_FILE_WRITE);
  }
  const int copied = V_CopyFile(source, target, 0);
  // The source is removed only after the copy has succeeded, so a failed move keeps the original.
  if (copied == VK_SUCCESS) V_DeleteTempFileA(source);
  return copied;
}

void FileHandle_Close(int32_t openKind, int64_t* handle) {
  // Together with the reset to -1 below, this makes a second call on the same holder do nothing.
  if (!handle || *handle == -1) return;
  if (openKind >= 0 && openKind <= 2) {
    V_RedirectedClose(static_cast<VKRHANDLE>(*handle));
  } else if (openKind == 3) {
    V_OsClose(static_cast<intptr_t>(*handle), 0);
  }
  // A handle of another kind stays open for its owner; this holder lets go.
  *handle = -1;
}
