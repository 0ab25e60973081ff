// Memory streams over the kernel's buffer redirection for dump tests.
#pragma once

#include <fcntl.h>

#include <string>
#include <vector>

#include "vkkrn.h"
#include "vkkrn_io.h"

// Writes through a redirected handle, then hands the bytes back.
struct DumpSink {
  VKRHANDLE redirect = 0;
  VKRHANDLE h = -1;
  std::string name;
  explicit DumpSink(const char* n) : name(n) {
    V_StartRedirectToBuffer(&redirect, name.c_str(), VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0);
    h = V_RedirectedOpenA(name.c_str(), O_RDWR | O_CREAT, 0600);
  }
  std::vector<uint8_t> Finish() {
    V_RedirectedClose(h);
    void* buffer = nullptr;
    int64_t size = 0;
    V_StopRedirectToBuffer(redirect, &buffer, &size, nullptr);
    std::vector<uint8_t> out;
    if (buffer) out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    V_GlobalFree(buffer);
    return out;
  }
};

// Reads the given bytes through a redirected handle.
struct DumpSource {
  VKRHANDLE redirect = 0;
  VKRHANDLE h = -1;
  DumpSource(const char* name, const std::vector<uint8_t>& bytes) {
    V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes.data(), int64_t(bytes.size()),
                            int64_t(bytes.size()));
    h = V_RedirectedOpenA(name, O_RDONLY, 0);
  }
  ~DumpSource() {
    V_RedirectedClose(h);
    V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  }
};
