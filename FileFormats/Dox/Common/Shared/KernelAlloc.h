// Kernel-allocated objects and tracked temporary buffers for the shared
// Office code: every allocation goes through the kernel allocator and is
// registered with its resource tracker while it lives.
#ifndef VK_DOX_KERNEL_ALLOC_H
#define VK_DOX_KERNEL_ALLOC_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

enum : int {
  kKernelResourceObject = 4,  // destroyed through its destructor
  kKernelResourceArray = 5,
};

// A temporary byte buffer; released (and unregistered) on every path.
class KernelBuffer {
public:
  KernelBuffer() = default;
  explicit KernelBuffer(size_t bytes) { Allocate(bytes); }
  ~KernelBuffer() { Release(); }
  KernelBuffer(const KernelBuffer&) = delete;
  KernelBuffer& operator=(const KernelBuffer&) = delete;
  KernelBuffer(KernelBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  KernelBuffer& operator=(KernelBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  // Replaces the buffer; false (and empty) when the kernel has no memory.
  bool Allocate(size_t bytes);
  void Release();

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Base for objects that live in kernel memory. Only the non-throwing new is
// available, so a failed allocation is always a null pointer.
struct KernelObject {
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
  static void* operator new(size_t) = delete;
  static void* operator new[](size_t) = delete;
};

void KernelTrackObject(void* object);
void KernelUntrackObject(void* object);

// Allocates and constructs a tracked object; null on failure. Constructors of
// these objects do not throw apart from std::bad_alloc of their containers,
// which the caller's boundary catches.
template <class T, class... Args>
T* KernelNew(Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object) KernelTrackObject(object);
  return object;
}

template <class T>
void KernelDelete(T* object) {
  if (!object) return;
  KernelUntrackObject(object);
  delete object;
}

#endif
