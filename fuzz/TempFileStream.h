// Hands fuzz input to code that reads an opened stream: the bytes become a
// temporary file opened for redirected reading, removed afterwards.
#ifndef VK_FUZZ_TEMPFILESTREAM_H
#define VK_FUZZ_TEMPFILESTREAM_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vkkrn_io.h"

class TempFileStream {
 public:
  TempFileStream(const uint8_t* data, size_t size) {
    char name[] = "/tmp/vk-fuzz-stream-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path_ = name;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
    handle_ = V_RedirectedOpenA(path_.c_str(), 0, 0);
  }
  ~TempFileStream() {
    V_RedirectedClose(handle_);
    std::remove(path_.c_str());
  }
  TempFileStream(const TempFileStream&) = delete;
  TempFileStream& operator=(const TempFileStream&) = delete;
  VKRHANDLE handle() const { return handle_; }

 private:
  std::string path_;
  VKRHANDLE handle_;
};

#endif
