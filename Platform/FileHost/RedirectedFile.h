// Whole-file reads and writes through the kernel's redirected I/O, so that
// "Memory" redirections and callers' redirect tables apply.
#pragma once

#include <cstdint>
#include <vector>

#include "vkkrn_memory.h"

namespace vkfil {

// Owns one redirected handle.
class RedirectedFile {
 public:
  RedirectedFile() = default;
  explicit RedirectedFile(VKRHANDLE h) : m_handle(h) {}
  ~RedirectedFile() { Close(); }
  RedirectedFile(const RedirectedFile&) = delete;
  RedirectedFile& operator=(const RedirectedFile&) = delete;

  int OpenRead(const char* path);
  bool IsOpen() const { return m_handle != VK_INVALID_RHANDLE && m_handle != 0; }
  VKRHANDLE Handle() const { return m_handle; }
  int Close();

 private:
  VKRHANDLE m_handle = VK_INVALID_RHANDLE;
};

// Largest file the host reads whole.
constexpr int64_t kMaxFileBytes = int64_t(1) << 31;

int ReadWholeFile(const char* path, std::vector<uint8_t>& out);
// Reads what an open handle holds from its start (the position is restored).
int ReadWholeHandle(VKRHANDLE h, std::vector<uint8_t>& out);
// Writes bytes as the whole file; on failure nothing is left behind.
int WriteWholeFile(const char* path, const uint8_t* data, size_t size);

}  // namespace vkfil
