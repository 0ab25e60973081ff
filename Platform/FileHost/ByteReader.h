// Bounds-checked little-endian reader over bytes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vkfil {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  size_t Position() const { return m_pos; }
  size_t Remaining() const { return m_size - m_pos; }
  bool Seek(size_t pos) {
    if (pos > m_size) return false;
    m_pos = pos;
    return true;
  }
  bool Skip(size_t n) { return n <= Remaining() ? (m_pos += n, true) : false; }
  bool U8(uint8_t& v) {
    if (Remaining() < 1) return false;
    v = m_data[m_pos++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (Remaining() < 2) return false;
    v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (Remaining() < 4) return false;
    v = static_cast<uint32_t>(m_data[m_pos]) | (static_cast<uint32_t>(m_data[m_pos + 1]) << 8) |
        (static_cast<uint32_t>(m_data[m_pos + 2]) << 16) | (static_cast<uint32_t>(m_data[m_pos + 3]) << 24);
    m_pos += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // Pointer to n bytes at the position, advancing past them; null if short.
  const uint8_t* Take(size_t n) {
    if (n > Remaining()) return nullptr;
    const uint8_t* p = m_data + m_pos;
    m_pos += n;
    return p;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Read position over bytes handed to a C library's read callback.
struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t pos;
  // Copies up to count bytes; the number copied.
  size_t Read(void* out, size_t count) {
    const size_t take = count < size - pos ? count : size - pos;
    std::memcpy(out, data + pos, take);
    pos += take;
    return take;
  }
};

}  // namespace vkfil
