// Named-stream redirection for one plug-in call.
#include "MultiRedirectIO.h"

#include <cstring>

#include "vkkrn_memory.h"
#include "vkstatus.h"

// Grows while one place is still free: the fifth item (count 4, capacity 5) already raises the
// capacity to 10. Items are moved as raw bytes, so T must be trivially copyable. On failure the
// list keeps its items.
template <typename T>
bool MultiRedirectIO::List<T>::Append(const T& item) {
  if (count + 1 >= capacity || !items) {
    // Room for five at first, then six more each time.
    const int32_t grown = items ? count + 6 : 5;
    void* block = V_LocalRealloc(items, static_cast<size_t>(grown) * sizeof(T), __LINE__, __FILE__);
    if (!block) return false;
    items = static_cast<T*>(block);
    capacity = grown;
  }
  items[count++] = item;
  return true;
}

// Keeps the order of the rest; index must lie within 0 to count - 1. Later items shift down, so
// pointers to them then show a different item.
template <typename T>
void MultiRedirectIO::List<T>::RemoveAt(int32_t index) {
  std::memmove(items + index, items + index + 1, static_cast<size_t>(count - index - 1) * sizeof(T));
  --count;
}

template <typename T>
void MultiRedirectIO::List<T>::Free() {
  if (items) V_LocalFree(items, __LINE__, __FILE__);
  items = nullptr;
  count = capacity = 0;
}

// Fetches the kernel's tables, then installs the hooks. A repeated call must do nothing: a second
// exchange would leave the hooks themselves in saved_, and Restore would put them back instead of
// the original table.
int MultiRedirectIO::Start() {
  if (installed_) return VK_SUCCESS;
  for (int index = 0; index < 4; ++index) {
    const int status = V_GetRedirectFunctions(&kernel_[index], VK_REDIRECT_TABLE_SIZE, index, 0);
    if (status != VK_SUCCESS) return status;
  }
  // Starting from a copy leaves every field that is not replaced below as the kernel set it.
  VK_REDIRECT_TABLE hooks = kernel_[0];
  hooks.uStructSize = VK_REDIRECT_TABLE_SIZE;
  hooks.pfnOpen = OpenHook;
  hooks.pfnRead = ReadHook;
  hooks.pfnWrite = WriteHook;
  hooks.pfnSeek = SeekHook;
  hooks.pfnClose = CloseHook;
  // The hooks find their object through this pointer, so it must neither move nor be destroyed
  // until Restore has run.
  hooks.pOpenUser = hooks.pReadUser = hooks.pWriteUser = hooks.pSeekUser = hooks.pCloseUser = this;
  saved_ = hooks;
  // The kernel exchanges: saved_ now holds the table the hooks replaced.
  const int status = V_SetRedirectFunctions(&saved_, 0, 0);
  if (status != VK_SUCCESS) return status;
  installed_ = 1;
  return VK_SUCCESS;
}

// A known name gets the new table in place, so each name has one entry. Handles opened earlier
// keep the table they were recorded with.
int MultiRedirectIO::RegisterName(const char* name, const VK_REDIRECT_TABLE& table) {
  if (!name || std::strlen(name) >= sizeof(NameEntry::name)) return VK_ERR_INVALID_PARAMETER;
  for (int32_t i = 0; i < names_.count; ++i) {
    if (std::strcmp(names_.items[i].name, name) == 0) {
      names_.items[i].table = table;
      return VK_SUCCESS;
    }
  }
  NameEntry entry;
  std::memset(&entry, 0, sizeof(entry));
  std::strcpy(entry.name, name);
  entry.table = table;
  return names_.Append(entry) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Counts registrations per handle: after two of them the first CloseHook lowers uses to 1 and the
// second removes the entry.
int MultiRedirectIO::RegisterHandle(VKRHANDLE handle, const VK_REDIRECT_TABLE& table) {
  if (HandleEntry* entry = FindHandle(handle)) {
    entry->table = table;
    ++entry->uses;
    return VK_SUCCESS;
  }
  return handles_.Append(HandleEntry{handle, table, 1}) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Leaves the redirect to Restore, which stops it and frees its buffer, discarding the contents.
int MultiRedirectIO::AddBuffer(VKRHANDLE redirect) {
  return buffers_.Append(redirect) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Stops the buffers newest first while the hooks are still installed, then puts the old table
// back. The lists go last because the hooks search them.
void MultiRedirectIO::Restore() {
  while (buffers_.count > 0) {
    void* buffer = nullptr;
    int64_t size = 0, capacity = 0;
    if (V_StopRedirectToBuffer(buffers_.items[buffers_.count - 1], &buffer, &size, &capacity) == VK_SUCCESS &&
        buffer)
      V_GlobalFree(buffer);
    --buffers_.count;
  }
  if (installed_) {
    V_SetRedirectFunctions(&saved_, 0, 0);
    installed_ = 0;
  }
  handles_.Free();
  names_.Free();
  buffers_.Free();
}

// The pointer holds only until the list next grows or loses an entry.
MultiRedirectIO::HandleEntry* MultiRedirectIO::FindHandle(VKRHANDLE handle) {
  for (int32_t i = 0; i < handles_.count; ++i)
    if (handles_.items[i].handle == handle) return &handles_.items[i];
  return nullptr;
}

// An unknown handle is recorded with the kernel's table, so later calls find it directly. The
// result may refer into the list; the hooks copy it because the function they call could change
// the list.
const VK_REDIRECT_TABLE& MultiRedirectIO::TableOf(VKRHANDLE handle) {
  if (HandleEntry* entry = FindHandle(handle)) return entry->table;
  // A failed growth leaves it unrecorded; the operation still goes through.
  if (handle != VK_INVALID_RHANDLE) handles_.Append(HandleEntry{handle, kernel_[0], 1});
  return kernel_[0];
}

// Names match by exact comparison, and a null path goes straight to the kernel. If a matching
// table fails to open, that failure is the answer and the kernel is not tried.
VKRHANDLE MultiRedirectIO::OpenHook(const char* path, int flags, int mode, void* user) {
  auto* self = static_cast<MultiRedirectIO*>(user);
  if (!self) return VK_INVALID_RHANDLE;
  for (int32_t i = 0; path && i < self->names_.count; ++i) {
    if (std::strcmp(self->names_.items[i].name, path) != 0) continue;
    const VK_REDIRECT_TABLE table = self->names_.items[i].table;
    const VKRHANDLE handle = table.pfnOpen(path, flags, mode, table.pOpenUser);
    if (handle != VK_INVALID_RHANDLE) self->RegisterHandle(handle, table);
    return handle;
  }
  const VK_REDIRECT_TABLE& base = self->kernel_[0];
  return base.pfnOpen(path, flags, mode, base.pOpenUser);
}

int64_t MultiRedirectIO::ReadHook(VKRHANDLE h, void* buffer, int64_t count, void* user) {
  auto* self = static_cast<MultiRedirectIO*>(user);
  if (!self) return -1;
  const VK_REDIRECT_TABLE table = self->TableOf(h);
  return table.pfnRead(h, buffer, count, table.pReadUser);
}

int64_t MultiRedirectIO::WriteHook(VKRHANDLE h, const void* buffer, int64_t count, void* user) {
  auto* self = static_cast<MultiRedirectIO*>(user);
  if (!self) return -1;
  const VK_REDIRECT_TABLE table = self->TableOf(h);
  return table.pfnWrite(h, buffer, count, table.pWriteUser);
}

int64_t MultiRedirectIO::SeekHook(VKRHANDLE h, int64_t offset, int origin, void* user) {
  auto* self = static_cast<MultiRedirectIO*>(user);
  if (!self) return -1;
  const VK_REDIRECT_TABLE table = self->TableOf(h);
  return table.pfnSeek(h, offset, origin, table.pSeekUser);
}

int MultiRedirectIO::CloseHook(VKRHANDLE h, void* user) {
  auto* self = static_cast<MultiRedirectIO*>(user);
  if (!self) return -1;
  for (int32_t i = 0; i < self->handles_.count; ++i) {
    HandleEntry& entry = self->handles_.items[i];
    if (entry.handle != h) continue;
    // Must be a copy, since RemoveAt overwrites the place that entry refers to. The entry is
    // updated before the close itself, so a handle value that is reused afterwards does not meet
    // the old table.
    const VK_REDIRECT_TABLE table = entry.table;
    if (entry.uses > 1) --entry.uses;
    else self->handles_.RemoveAt(i);
    return table.pfnClose(h, table.pCloseUser);
  }
  const VK_REDIRECT_TABLE& base = self->kernel_[0];
  return base.pfnClose(h, base.pCloseUser);
}
