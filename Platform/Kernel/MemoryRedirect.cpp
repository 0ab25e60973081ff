// Memory redirection: opens of a registered name read and write a memory
// buffer instead of a file. Writable buffers are kernel blocks handed to the
// caller at stop; read-only ones are the caller's data, read in place.
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KernelFiles.h"

namespace vkkrn {
namespace {

struct MemoryBuffer {
  std::mutex mutex;
  std::string name;
  std::thread::id owner;
  VKRHANDLE id = 0;
  char* data = nullptr;  // kernel block when writable
  int64_t size = 0;
  int64_t capacity = 0;
  bool writable = false;
  bool grow = false;
  bool stopped = false;

  ~MemoryBuffer() {
    if (writable) V_GlobalFree(data);
  }

  // Makes room for end bytes; false when the buffer may not or cannot grow.
  bool Reserve(int64_t end) {
    if (end <= capacity) return true;
    if (!grow || end > (INT64_C(1) << 48)) return false;
    int64_t next = std::max<int64_t>(capacity * 2, 4096);
    while (next < end) next *= 2;
    void* moved = V_LocalRealloc(data, static_cast<size_t>(next), __LINE__, __FILE__);
    if (!moved) return false;
    data = static_cast<char*>(moved);
    capacity = next;
    return true;
  }
};

class MemoryFile final : public FileObject {
 public:
  MemoryFile(std::shared_ptr<MemoryBuffer> buffer, bool canWrite)
      : buffer_(std::move(buffer)), canWrite_(canWrite) {}

  int64_t Read(void* out, int64_t count) override {
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    if (buffer_->stopped) return Fail(EBADF);
    const int64_t n = std::max<int64_t>(0, std::min(count, buffer_->size - pos_));
    if (n) memcpy(out, buffer_->data + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }

  int64_t Write(const void* in, int64_t count) override {
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    if (buffer_->stopped || !canWrite_) return Fail(EBADF);
    if (count == 0) {
      buffer_->size = std::min(buffer_->size, pos_);
      return 0;
    }
    int64_t n = count;
    if (pos_ > INT64_MAX - count || !buffer_->Reserve(pos_ + count)) {
      n = std::max<int64_t>(0, buffer_->capacity - pos_);
      if (n == 0) return Fail(ENOSPC);
    }
    if (pos_ > buffer_->size) memset(buffer_->data + buffer_->size, 0, pos_ - buffer_->size);
    memcpy(buffer_->data + pos_, in, static_cast<size_t>(n));
    pos_ += n;
    buffer_->size = std::max(buffer_->size, pos_);
    if (n < count) SetLastIoError(ENOSPC);
    return n;
  }

  int64_t Seek(int64_t offset, int origin) override {
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    if (buffer_->stopped) return Fail(EBADF);
    const int64_t base = origin == 0 ? 0 : origin == 1 ? pos_ : origin == 2 ? buffer_->size : -1;
    if (base < 0 || (offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
      return Fail(EINVAL);
    pos_ = base + offset;
    return pos_;
  }

  int Close() override { return 1; }

 private:
  int64_t Fail(int error) {
    SetLastIoError(error);
    return -1;
  }

  std::shared_ptr<MemoryBuffer> buffer_;
  int64_t pos_ = 0;
  bool canWrite_;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<MemoryBuffer>> buffers;  // latest last
  std::atomic<int> count{0};
  int64_t nextId = 1;
};

Registry& Redirects() {
  static Registry* registry = new Registry();
  return *registry;
}

const char* NameOr(const char* name, const char* fallback) {
  return name && *name ? name : fallback;
}

// Latest buffer of that name, the calling thread's own first.
std::shared_ptr<MemoryBuffer> FindLocked(Registry& r, const char* path) {
  std::shared_ptr<MemoryBuffer> other;
  const auto self = std::this_thread::get_id();
  for (auto it = r.buffers.rbegin(); it != r.buffers.rend(); ++it) {
    if (strcasecmp((*it)->name.c_str(), path) != 0) continue;
    if ((*it)->owner == self) return *it;
    if (!other) other = *it;
  }
  return other;
}

std::shared_ptr<MemoryBuffer> Detach(VKRHANDLE id, const char* name) {
  Registry& r = Redirects();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto it = r.buffers.begin(); it != r.buffers.end(); ++it) {
    if (id ? (*it)->id == id : strcasecmp((*it)->name.c_str(), name) == 0) {
      auto found = *it;
      r.buffers.erase(it);
      r.count.fetch_sub(1, std::memory_order_relaxed);
      return found;
    }
  }
  return nullptr;
}

int Register(std::shared_ptr<MemoryBuffer> buffer, VKRHANDLE* id) {
  Registry& r = Redirects();
  std::lock_guard<std::mutex> lock(r.mutex);
  buffer->id = r.nextId++;
  r.buffers.push_back(buffer);
  r.count.fetch_add(1, std::memory_order_relaxed);
  if (id) *id = buffer->id;
  return VK_SUCCESS;
}

// Stops a buffer and takes its block out: the caller owns what is returned.
void* TakeBlock(MemoryBuffer& b) {
  std::lock_guard<std::mutex> lock(b.mutex);
  b.stopped = true;
  if (!b.writable) return nullptr;
  void* block = b.data;
  b.data = nullptr;
  return block;
}

}  // namespace

std::unique_ptr<FileObject> OpenMemoryRedirect(const char* path, int flags, bool* refused) {
  Registry& r = Redirects();
  if (r.count.load(std::memory_order_relaxed) == 0) return nullptr;
  std::shared_ptr<MemoryBuffer> buffer;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    buffer = FindLocked(r, path);
  }
  if (!buffer) return nullptr;
  const bool wantsWrite = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
  if (wantsWrite && !buffer->writable) {
    *refused = true;
    return nullptr;
  }
  if (flags & O_TRUNC) {
    std::lock_guard<std::mutex> lock(buffer->mutex);
    buffer->size = 0;
  }
  return std::unique_ptr<FileObject>(new MemoryFile(std::move(buffer), wantsWrite));
}

bool HasMemoryRedirect(const char* path) {
  Registry& r = Redirects();
  if (r.count.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(r.mutex);
  return FindLocked(r, path) != nullptr;
}

}  // namespace vkkrn

using namespace vkkrn;

int V_StartRedirectToBuffer(VKRHANDLE* redirect, const char* name, int flags, const void* data,
                            int64_t size, int64_t capacity) {
  if (!redirect || size < 0 || capacity < 0 || (size > 0 && !data) ||
      (flags & ~(VK_RTB_KERNEL_BUFFER | VK_RTB_INITIAL_DATA | VK_RTB_WRITE | VK_RTB_GROW)))
    return VK_ERR_INVALID_PARAMETER;
  *redirect = 0;
  try {
    auto b = std::make_shared<MemoryBuffer>();
    b->name = NameOr(name, "Memory");
    b->owner = std::this_thread::get_id();
    b->writable = (flags & VK_RTB_WRITE) != 0;
    b->grow = (flags & (VK_RTB_GROW | VK_RTB_KERNEL_BUFFER)) != 0;
    const int64_t initial = (flags & VK_RTB_INITIAL_DATA) ? size : 0;
    if (b->writable) {
      const int64_t room = std::max(std::max(capacity, initial), int64_t(1));
      b->data = static_cast<char*>(V_GlobalAlloc(0, static_cast<size_t>(room)));
      if (!b->data) return VK_ERR_NO_MEMORY;
      if (initial) memcpy(b->data, data, static_cast<size_t>(initial));
      b->capacity = room;
      // A caller's fixed buffer keeps its capacity; the kernel's copy may grow.
      if (!b->grow) b->capacity = std::max(capacity, initial);
    } else {
      b->data = const_cast<char*>(static_cast<const char*>(data));
      b->capacity = initial;
    }
    b->size = initial;
    return Register(std::move(b), redirect);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int V_StopRedirectToBuffer(VKRHANDLE redirect, void** buffer, int64_t* size,
                           int64_t* capacity) {
  if (buffer) *buffer = nullptr;
  if (redirect <= 0) return VK_ERR_INVALID_PARAMETER;
  std::shared_ptr<MemoryBuffer> b = Detach(redirect, nullptr);
  if (!b) return VK_ERR_INVALID_PARAMETER;
  if (size) *size = b->size;
  if (capacity) *capacity = b->capacity;
  void* block = TakeBlock(*b);
  if (buffer)
    *buffer = block;
  else
    V_GlobalFree(block);
  return VK_SUCCESS;
}

int V_StartSaveRedirectMemory(const char* name) {
  VKRHANDLE id;
  return V_StartRedirectToBuffer(&id, NameOr(name, "DUMMY"),
                                 VK_RTB_KERNEL_BUFFER | VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0);
}

int V_StopRedirectMemory(const char* name, VKHANDLE* memory, int64_t* size) {
  if (memory) *memory = nullptr;
  std::shared_ptr<MemoryBuffer> b = Detach(0, NameOr(name, "DUMMY"));
  if (!b) return VK_ERR_INVALID_PARAMETER;
  if (size) *size = b->size;
  void* block = TakeBlock(*b);
  if (memory)
    *memory = block;
  else
    V_GlobalFree(block);
  return VK_SUCCESS;
}

int V_GetUniqueRedirectFileNameA(char* buffer) {
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  static std::atomic<uint64_t> serial{0};
  const uint64_t n = serial.fetch_add(1) + 1;
  snprintf(buffer, 50, "vkmem-%08x-%016llx", static_cast<unsigned>(getpid()),
           static_cast<unsigned long long>(n));
  return VK_SUCCESS;
}
