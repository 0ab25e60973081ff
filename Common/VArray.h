// Growable array of plain records on the kernel allocator. Small by design:
// it holds things like the reader records of a lock, searched linearly.
#ifndef VK_COMMON_VARRAY_H
#define VK_COMMON_VARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Untyped core shared by every VArray<T>.
struct VArrayCore {
  void* items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  uint32_t zeroFill = 0;

  int Init(size_t elementSize, bool zeroFillNew);
  // Room for one more element; -1 when storage cannot grow (array unchanged).
  int Reserve(size_t elementSize);
  int InsertAt(size_t elementSize, int32_t index, const void* element);
  void RemoveAt(size_t elementSize, int32_t index);
  void Free();
};

template <typename T>
class VArray {
  static_assert(std::is_trivially_copyable<T>::value, "VArray holds plain records");

 public:
  VArray() = default;
  VArray(const VArray&) = delete;
  VArray& operator=(const VArray&) = delete;
  ~VArray() { core_.Free(); }

  int Init(bool zeroFill = false) { return core_.Init(sizeof(T), zeroFill); }
  int Insert(int32_t index, const T& value) { return core_.InsertAt(sizeof(T), index, &value); }
  int Append(const T& value) { return Insert(core_.count, value); }
  void Remove(int32_t index) { core_.RemoveAt(sizeof(T), index); }
  void Free() { core_.Free(); }

  int32_t Count() const { return core_.count; }
  int32_t Capacity() const { return core_.capacity; }
  T* Data() { return static_cast<T*>(core_.items); }
  const T* Data() const { return static_cast<const T*>(core_.items); }
  T& operator[](int32_t i) { return Data()[i]; }
  const T& operator[](int32_t i) const { return Data()[i]; }

 private:
  VArrayCore core_;
};

#endif
