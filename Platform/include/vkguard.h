/* Runs the body of an exported call so that no exception leaves a library:
 * out of memory becomes VK_ERR_NO_MEMORY, anything else VK_ERR_EXCEPTION. */
#ifndef VKGUARD_H
#define VKGUARD_H

#include <cstdint>
#include <new>

#include "vkstatus.h"

namespace vk {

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

}  // namespace vk

#endif
