// The once-only read of a presentation's slide parts, kept by the owner of
// the presentation beside it.
#ifndef VK_PPX_PPTXPARTSONCE_H
#define VK_PPX_PPTXPARTSONCE_H

#include <atomic>
#include <cstdint>
#include <mutex>

// Pages drawn side by side share the read: the first reads the parts, the
// others of the same presentation wait for it; later pages see the status
// without taking the lock. Other presentations never wait for this one.
struct PptxPartsOnce {
  std::mutex lock;
  std::atomic<int32_t> status{0};  // 0 until the parts were read, then the read's status
};

#endif
