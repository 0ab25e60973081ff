// Kernel file objects and the one handle space shared by redirected files,
// temporary files and memory redirections.
#ifndef VKKRN_KERNEL_FILES_H
#define VKKRN_KERNEL_FILES_H

#include <memory>
#include <mutex>

#include "vkkrn_io.h"

namespace vkkrn {

class FileObject {
 public:
  virtual ~FileObject() = default;
  // Bytes moved, or -1 with the thread's last error set.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // A count of 0 cuts the file at the current position and answers 0.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  // 1, or -1 when the final flush or close failed.
  virtual int Close() = 0;
  virtual int OsDescriptor() const { return -1; }
};

// A file object while its handle's slot is locked; operations on one handle
// are serialised, different handles never wait for each other.
class FileRef {
 public:
  FileRef() = default;
  FileRef(std::unique_lock<std::mutex> lock, FileObject* file)
      : lock_(std::move(lock)), file_(file) {}
  explicit operator bool() const { return file_ != nullptr; }
  FileObject* operator->() const { return file_; }

 private:
  std::unique_lock<std::mutex> lock_;
  FileObject* file_ = nullptr;
};

// Takes ownership; answers the new handle or -1 (out of handles).
VKRHANDLE RegisterFile(std::unique_ptr<FileObject> file);
FileRef AcquireFile(VKRHANDLE h);
// Closes and releases the handle; -1 for an unknown handle.
int CloseFile(VKRHANDLE h);
int64_t OpenFileCount();

// The calling thread's last I/O failure (errno value, 0 = none).
void SetLastIoError(int error);
int LastIoError();
// Writes count bytes to an OS descriptor, retrying short writes; -1 only
// when nothing was written.
int64_t WriteAll(int fd, const void* buffer, int64_t count);

// Memory redirection of this name, or null when there is none. On a match
// with forbidden flags, *refused is set.
std::unique_ptr<FileObject> OpenMemoryRedirect(const char* path, int flags, bool* refused);
bool HasMemoryRedirect(const char* path);

// Kernel tables.
VKRHANDLE NativeOpen(const char* path, int flags, int mode, void* user);
VKRHANDLE NativeOpenOsOnly(const char* path, int flags, int mode, void* user);
int64_t NativeRead(VKRHANDLE h, void* buffer, int64_t count, void* user);
int64_t NativeWrite(VKRHANDLE h, const void* buffer, int64_t count, void* user);
int64_t NativeSeek(VKRHANDLE h, int64_t offset, int origin, void* user);
int NativeClose(VKRHANDLE h, void* user);
void FillNativeTable(VK_REDIRECT_TABLE* table, bool osOnly);

}  // namespace vkkrn

#endif
