#include "DocWrt/AccountedBuffer.h"

#include "vkkrn.h"

namespace {
constexpr uint64_t kAccountLimit = 8000000;
constexpr uint32_t kGrowthsBeforeDoubling = 20;
// No single container grows beyond this: larger requests come from bad counts.
constexpr uint64_t kLargestBlock = uint64_t(1) << 40;
}  // namespace

int MemoryAccount::SetSize(uint64_t newSize) {
  if (newSize == size) return 1;
  if (newSize > size) {
    if (accounted) {
      int rc = V_ManageMemory(VK_MEM_RESERVE, static_cast<intptr_t>(newSize - size), 0);
      if (rc != 1) return rc;
    } else if (newSize > limit) {
      int rc = V_ManageMemory(VK_MEM_RESERVE, static_cast<intptr_t>(newSize), 0);
      if (rc != 1) return rc;
      accounted = 1;
    }
  } else if (accounted) {
    V_ManageMemory(VK_MEM_RELEASE, static_cast<intptr_t>(size - newSize), 0);
  }
  size = newSize;
  return 1;
}

void AccountedStorage::Init(uint64_t step) {
  std::memset(this, 0, sizeof *this);
  growStep = step;
  initialGrowStep = step;
  account.limit = kAccountLimit;
  valid = 1;
}

int AccountedStorage::Reserve(uint64_t total, size_t elementSize) {
  if (total <= capacity) return 1;
  uint64_t newCapacity = total + growStep;
  if (newCapacity < total || newCapacity > kLargestBlock / elementSize) {
    status = VK_ERR_NO_MEMORY;
    return status;
  }
  uint64_t oldBytes = capacity * elementSize;
  uint64_t newBytes = newCapacity * elementSize;
  void* grown = V_LocalRealloc(data, newBytes, VK_SRC);
  if (!grown) {
    int answer = V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(newBytes), 0);
    status = answer == 1 ? VK_ERR_NO_MEMORY : answer;
    return status;
  }
  data = grown;
  int rc = account.SetSize(newBytes);
  if (rc != 1) {
    status = rc;
    V_LocalFree(data, VK_SRC);
    data = nullptr;
    capacity = 0;
    length = 0;
    account.SetSize(0);
    return rc;
  }
  if (zeroFill) std::memset(static_cast<uint8_t*>(data) + oldBytes, 0, newBytes - oldBytes);
  capacity = newCapacity;
  if (++growthCount > kGrowthsBeforeDoubling) {
    growStep *= 2;
    growthCount = 0;
  }
  return 1;
}

void MemBuffer_Free(AccountedStorage* storage) {
  if (!storage) return;
  if (storage->account.accounted && storage->account.size)
    V_ManageMemory(VK_MEM_RELEASE, static_cast<intptr_t>(storage->account.size), 0);
  storage->account.size = 0;
  storage->account.accounted = 0;
  if (storage->data) V_LocalFree(storage->data, VK_SRC);
  storage->data = nullptr;
  storage->length = 0;
  storage->capacity = 0;
}

int AccountedBuffer::Resize(uint64_t size) {
  int rc = Reserve(size);
  if (rc != 1) return rc;
  length = size;
  return 1;
}

int AccountedBuffer::AppendBytes(const void* bytes, size_t count) {
  if (count == 0) return 1;
  int rc = Reserve(length + count);
  if (rc != 1) return rc;
  std::memcpy(Bytes() + length, bytes, count);
  length += count;
  return 1;
}

int AccountedBuffer::AppendU16BE(uint16_t value) {
  uint8_t be[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return AppendBytes(be, 2);
}

int AccountedBuffer::AppendByte(uint8_t byte) {
  if (length >= capacity) {
    int rc = Reserve(length + 1);
    if (rc != 1) return rc;
  }
  Bytes()[length++] = byte;
  return 1;
}

int AccountedBuffer::Terminate() {
  if (length > 0 && Bytes()[length - 1] == 0) {
    --length;
    return 1;
  }
  int rc = Reserve(length + 1);
  if (rc != 1) return rc;
  Bytes()[length] = 0;
  return 1;
}

int AccountedBuffer::AppendText(const char* text, size_t count) {
  if (!valid) return 0;
  int rc = Reserve(length + count + 1);
  if (rc != 1) {
    valid = 0;
    return 0;
  }
  if (count) std::memcpy(Bytes() + length, text, count);
  length += count;
  Bytes()[length] = 0;
  return 1;
}

int AccountedBuffer::AssignString(const char* text) {
  if (!valid || !text) return 0;
  size_t count = std::strlen(text);
  // A string inside the buffer moves with it when the buffer grows.
  const uint8_t* begin = Bytes();
  bool inside = begin && reinterpret_cast<const uint8_t*>(text) >= begin &&
                reinterpret_cast<const uint8_t*>(text) < begin + capacity;
  size_t offset = inside ? static_cast<size_t>(reinterpret_cast<const uint8_t*>(text) - begin) : 0;
  length = 0;
  int rc = Reserve(count + 1);
  if (rc != 1) {
    valid = 0;
    return rc;
  }
  const char* source = inside ? reinterpret_cast<const char*>(Bytes()) + offset : text;
  std::memmove(Bytes(), source, count + 1);
  length = count;
  return 1;
}

int AccountedBuffer::AppendChar(char ch) {
  if (!valid) return 0;
  if (length > 0 && Bytes()[length - 1] == 0) --length;
  if (ch == 0) return AppendText(nullptr, 0);
  int rc = Reserve(length + 2);
  if (rc != 1) {
    valid = 0;
    return 0;
  }
  Bytes()[length++] = static_cast<uint8_t>(ch);
  Bytes()[length] = 0;
  return 1;
}

void* AccountedBuffer::Detach() {
  void* block = data;
  if (account.accounted && account.size)
    V_ManageMemory(VK_MEM_RELEASE, static_cast<intptr_t>(account.size), 0);
  account.size = 0;
  account.accounted = 0;
  data = nullptr;
  length = 0;
  capacity = 0;
  return block;
}

int AccountedBuffer::Insert(uint64_t position, const void* source, uint64_t count, int grow) {
  if (!source) return VK_ERR_NULL_POINTER;
  if (position > length) return VK_ERR_INVALID_PARAMETER;
  if (grow == 1) {
    if (length + count < length || Reserve(length + count) != 1) return VK_ERR_NO_MEMORY;
  } else if (!data || length + count > capacity) {
    return VK_ERR_NULL_POINTER;
  }
  if (count == 0) return 1;
  std::memmove(Bytes() + position + count, Bytes() + position, length - position);
  std::memcpy(Bytes() + position, source, count);
  length += count;
  return 1;
}

int AccountedBuffer::Replace(uint64_t position, uint64_t oldCount, const void* source, uint64_t count) {
  if (position > length || oldCount > length - position) return VK_ERR_INVALID_PARAMETER;
  if (count && !source) return VK_ERR_NULL_POINTER;
  if (count > oldCount) {
    int rc = Reserve(length + (count - oldCount));
    if (rc != 1) return rc;
  }
  if (count != oldCount) {
    std::memmove(Bytes() + position + count, Bytes() + position + oldCount,
                 length - position - oldCount);
  }
  if (count) std::memcpy(Bytes() + position, source, count);
  length = length - oldCount + count;
  return 1;
}
