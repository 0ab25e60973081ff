// Memory streams over the kernel's buffer redirection for dump tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkvkrn.h"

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

// Saves `from`, loads the dump into `to` and saves that again: both dumps
// must be the same bytes, which are handed back in `bytes`.
inline void DumpRoundTrip(const std::string& name, VecDrawing* from, VecDrawing* to, std::vector<uint8_t>* bytes) {
  DumpSink sink(name.c_str());
  ASSERT_EQ(V_VecDumpSaveVector(sink.h, from), 1);
  *bytes = sink.Finish();
  {
    DumpSource src((name + "-in").c_str(), *bytes);
    ASSERT_EQ(V_VecDumpLoadVector(src.h, to), 1);
  }
  DumpSink again((name + "-2").c_str());
  ASSERT_EQ(V_VecDumpSaveVector(again.h, to), 1);
  EXPECT_EQ(again.Finish(), *bytes);
}
