// Routes the files of one plug-in call to different redirect tables: opens of
// registered names go to the table registered for them, every operation on a
// handle to the table it was opened with, everything else to the table in
// force when the call began. The kernel keeps redirect tables per thread, so
// the hooks only ever see the installing thread's operations.
#ifndef VK_COMMON_MULTI_REDIRECT_IO_H
#define VK_COMMON_MULTI_REDIRECT_IO_H

#include <cstdint>

#include "vkkrn_io.h"

class MultiRedirectIO {
public:
  struct HandleEntry {
    VKRHANDLE handle;
    VK_REDIRECT_TABLE table;
    int32_t uses;
  };
  struct NameEntry {
    char name[264];
    VK_REDIRECT_TABLE table;
  };

  MultiRedirectIO() = default;
  ~MultiRedirectIO() { Restore(); }
  MultiRedirectIO(const MultiRedirectIO&) = delete;
  MultiRedirectIO& operator=(const MultiRedirectIO&) = delete;

  // Fetches the kernel tables 0-3 and installs the hooks for this thread.
  // 1, or the kernel's status when a table cannot be had.
  int Start();
  // The kernel table of index 0-3 fetched by Start.
  const VK_REDIRECT_TABLE& KernelTable(int index) const { return kernel_[index & 3]; }
  // Opens of exactly this name (case-sensitive) go to table: 1, -13 for a
  // null or too long name, -1 when the list cannot grow.
  int RegisterName(const char* name, const VK_REDIRECT_TABLE& table);
  // Operations on handle go to table; a known handle gains one more use.
  int RegisterHandle(VKRHANDLE handle, const VK_REDIRECT_TABLE& table);
  // A memory redirection to stop at Restore (its buffer is freed).
  int AddBuffer(VKRHANDLE redirect);
  // Stops the memory redirections, puts the replaced table back and frees
  // the lists. Safe to call twice.
  void Restore();

  bool Installed() const { return installed_ != 0; }
  int32_t HandleCount() const { return handles_.count; }

  // The hooks the kernel calls; user is the MultiRedirectIO.
  static VKRHANDLE OpenHook(const char* path, int flags, int mode, void* user);
  static int64_t ReadHook(VKRHANDLE h, void* buffer, int64_t count, void* user);
  static int64_t WriteHook(VKRHANDLE h, const void* buffer, int64_t count, void* user);
  static int64_t SeekHook(VKRHANDLE h, int64_t offset, int origin, void* user);
  static int CloseHook(VKRHANDLE h, void* user);

private:
  template <typename T>
  struct List {
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool Append(const T& item);
    void RemoveAt(int32_t index);
    void Free();
  };

  HandleEntry* FindHandle(VKRHANDLE handle);
  // Learns a handle opened before the hooks (index-0 table).
  const VK_REDIRECT_TABLE& TableOf(VKRHANDLE handle);

  int32_t installed_ = 0;
  List<HandleEntry> handles_;
  List<NameEntry> names_;
  List<VKRHANDLE> buffers_;
  VK_REDIRECT_TABLE kernel_[4] = {};
  VK_REDIRECT_TABLE saved_ = {};
};

#endif
