// Growable byte buffers and element arrays whose memory is reported to the
// kernel's memory accounting once they pass a limit. Records holding them
// cross to outside libraries as they lie in memory, so the 80-byte layout of
// AccountedStorage is fixed.
#ifndef VK_DOCWRT_ACCOUNTEDBUFFER_H
#define VK_DOCWRT_ACCOUNTEDBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

struct MemoryAccount {
  uint64_t size;
  uint64_t limit;
  uint32_t accounted;

  int SetSize(uint64_t newSize);
};

// Shared head of AccountedBuffer and AccountedArray.
struct AccountedStorage {
  void* data;
  uint64_t length;    // bytes, or elements for arrays
  uint64_t capacity;  // bytes, or elements for arrays
  uint64_t growStep;
  uint32_t zeroFill;
  int32_t status;
  MemoryAccount account;
  uint64_t initialGrowStep;
  uint32_t growthCount;
  uint32_t valid;

  void Init(uint64_t step);
  // Makes room for at least total elements of elementSize bytes; 1 or a status.
  int Reserve(uint64_t total, size_t elementSize);
};
static_assert(sizeof(AccountedStorage) == 80, "accounted containers are 80 bytes");
static_assert(offsetof(AccountedStorage, account) == 40, "account");
static_assert(offsetof(AccountedStorage, initialGrowStep) == 64, "initial grow step");
static_assert(offsetof(AccountedStorage, valid) == 76, "valid flag");

// Releases the data and any accounted size; the container stays usable.
void MemBuffer_Free(AccountedStorage* storage);

struct AccountedBuffer : AccountedStorage {
  explicit AccountedBuffer(uint64_t step = 1024) { Init(step); }
  ~AccountedBuffer() { MemBuffer_Free(this); }
  AccountedBuffer(const AccountedBuffer&) = delete;
  AccountedBuffer& operator=(const AccountedBuffer&) = delete;

  uint8_t* Bytes() const { return static_cast<uint8_t*>(data); }
  uint64_t Size() const { return length; }
  int Reserve(uint64_t total) { return AccountedStorage::Reserve(total, 1); }
  int Resize(uint64_t size);
  int AppendBytes(const void* bytes, size_t count);
  int AppendU16BE(uint16_t value);
  // One byte: 1, or the status after a failed growth.
  int AppendByte(uint8_t byte);
  // Room for count more bytes behind the used length.
  int ReserveMore(uint64_t count) { return Reserve(length + count); }
  // Keeps a zero behind the used length; a zero already last is taken back
  // out of the count instead.
  int Terminate();
  // Text appends keep a NUL after the counted length; after a failed growth
  // the buffer is marked invalid and further appends do nothing.
  int AppendText(const char* text, size_t count);
  // Replaces the text with a NUL-terminated string (which may lie in the
  // buffer itself): 1, 0 for an invalid buffer, or the failure status.
  int AssignString(const char* text);
  // 1, or 0 when the buffer is invalid or cannot grow. A NUL byte leaves the text as it is.
  int AppendChar(char ch);
  // Hands the block to the caller (free with V_LocalFree) and empties the buffer.
  void* Detach();
  // Puts count bytes at position, moving the rest up. grow 1 makes room;
  // otherwise the caller has reserved it. 1, -814 (no source, or no data
  // without grow) or -1 when the buffer cannot grow.
  int Insert(uint64_t position, const void* source, uint64_t count, int grow);
  // Replaces oldCount bytes at position by count new ones: 1 or the error.
  int Replace(uint64_t position, uint64_t oldCount, const void* source, uint64_t count);
};

template <typename T>
struct AccountedArray : AccountedStorage {
  explicit AccountedArray(uint64_t step = 1024, bool zero = false) {
    Init(step);
    zeroFill = zero ? 1 : 0;
  }
  ~AccountedArray() { MemBuffer_Free(this); }
  AccountedArray(const AccountedArray&) = delete;
  AccountedArray& operator=(const AccountedArray&) = delete;

  T* Items() const { return static_cast<T*>(data); }
  T& operator[](uint64_t i) const { return Items()[i]; }
  uint64_t Count() const { return length; }
  bool Empty() const { return length == 0; }
  T& Back() const { return Items()[length - 1]; }
  int Reserve(uint64_t total) { return AccountedStorage::Reserve(total, sizeof(T)); }
  int Resize(uint64_t count) {
    int rc = Reserve(count);
    if (rc != 1) return rc;
    if (count > length) std::memset(Items() + length, 0, (count - length) * sizeof(T));
    length = count;
    return 1;
  }
  int Append(const T& value) {
    if (length >= capacity) {
      int rc = Reserve(length + 1);
      if (rc != 1) return rc;
    }
    Items()[length++] = value;
    return 1;
  }
  int Insert(uint64_t index, const T& value) {
    if (length >= capacity) {
      int rc = Reserve(length + 1);
      if (rc != 1) return rc;
    }
    std::memmove(Items() + index + 1, Items() + index, (length - index) * sizeof(T));
    Items()[index] = value;
    ++length;
    return 1;
  }
  void Erase(uint64_t index) {
    std::memmove(Items() + index, Items() + index + 1, (length - index - 1) * sizeof(T));
    --length;
  }
  void Clear() { length = 0; }
  // Exchanges contents with another array of the same type.
  void Swap(AccountedArray& other) {
    AccountedStorage tmp;
    std::memcpy(&tmp, static_cast<AccountedStorage*>(this), sizeof tmp);
    std::memcpy(static_cast<AccountedStorage*>(this), static_cast<AccountedStorage*>(&other), sizeof tmp);
    std::memcpy(static_cast<AccountedStorage*>(&other), &tmp, sizeof tmp);
  }
};

#endif
