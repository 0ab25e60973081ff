// Nothing may throw out of the library: slots run their bodies through
// Guard, which turns exceptions into statuses.
#ifndef VKDRW_GUARD_H
#define VKDRW_GUARD_H

#include <cstdint>
#include <new>

#include "vkstatus.h"

namespace vkdrw {

template <class F>
int32_t Guard(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // namespace vkdrw

#endif
