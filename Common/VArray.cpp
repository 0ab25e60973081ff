#include "VArray.h"

#include "vkkrn.h"

namespace {
constexpr int32_t kFirstCapacity = 5;
constexpr int32_t kGrowth = 6;
}  // namespace

int VArrayCore::Init(size_t elementSize, bool zeroFillNew) {
  Free();
  zeroFill = zeroFillNew ? 1u : 0u;
  items = zeroFill ? V_LocalAllocInit(kFirstCapacity, elementSize, VK_SRC)
                   : V_LocalAlloc(kFirstCapacity, elementSize, VK_SRC);
  if (!items) return VK_ERR_NO_MEMORY;
  capacity = kFirstCapacity;
  return VK_SUCCESS;
}

int VArrayCore::Reserve(size_t elementSize) {
  if (items && count + 1 < capacity) return VK_SUCCESS;
  const int64_t wanted = static_cast<int64_t>(count) + kGrowth;
  if (wanted > INT32_MAX) return VK_ERR_NO_MEMORY;
  void* grown = items ? V_LocalRealloc(items, static_cast<size_t>(wanted) * elementSize, VK_SRC)
                      : V_LocalAlloc(static_cast<size_t>(wanted), elementSize, VK_SRC);
  if (!grown) return VK_ERR_NO_MEMORY;
  const int32_t old = items ? capacity : 0;
  if (zeroFill && wanted > old)
    std::memset(static_cast<char*>(grown) + static_cast<size_t>(old) * elementSize, 0,
                static_cast<size_t>(wanted - old) * elementSize);
  items = grown;
  capacity = static_cast<int32_t>(wanted);
  return VK_SUCCESS;
}

int VArrayCore::InsertAt(size_t elementSize, int32_t index, const void* element) {
  if (index < 0 || index > count) return VK_ERR_INVALID_PARAMETER;
  const int status = Reserve(elementSize);
  if (status != VK_SUCCESS) return status;
  char* base = static_cast<char*>(items);
  std::memmove(base + (index + 1) * elementSize, base + index * elementSize,
               static_cast<size_t>(count - index) * elementSize);
  std::memcpy(base + index * elementSize, element, elementSize);
  ++count;
  return VK_SUCCESS;
}

void VArrayCore::RemoveAt(size_t elementSize, int32_t index) {
  if (index < 0 || index >= count) return;
  char* base = static_cast<char*>(items);
  std::memmove(base + index * elementSize, base + (index + 1) * elementSize,
               static_cast<size_t>(count - index - 1) * elementSize);
  --count;
}

void VArrayCore::Free() {
  if (items) V_LocalFree(items, VK_SRC);
  items = nullptr;
  capacity = 0;
  count = 0;
}
