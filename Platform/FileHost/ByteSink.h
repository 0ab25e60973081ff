// Destinations of streamed encoders: memory, or a file written as the bytes
// come (WriteFileStreamed, RedirectedFile.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vkfil {

// Put answers false when the bytes cannot be taken.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Put(const uint8_t* data, size_t size) = 0;
  // Bytes at an offset from the start (past or within what Put wrote), for
  // files stored in another order than they are drawn; false where the
  // destination cannot seek.
  virtual bool PutAt(uint64_t, const uint8_t*, size_t) { return false; }
};

class VectorSink : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& out) : m_out(out) {}
  bool Put(const uint8_t* data, size_t size) override {
    m_out.insert(m_out.end(), data, data + size);
    return true;
  }

 private:
  std::vector<uint8_t>& m_out;
};

}  // namespace vkfil
