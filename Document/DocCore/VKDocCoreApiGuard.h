// Exception barrier for exported functions: nothing throws across the boundary.
#ifndef VKDOCCORE_APIGUARD_H
#define VKDOCCORE_APIGUARD_H

#include <cstdint>

#include "vkstatus.h"

template <class F>
int32_t VkGuard(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

#endif
