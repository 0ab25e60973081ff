// Nothing throws out of the library: exported bodies run through SvgGuard.
#ifndef VKSVG_SVGAPIGUARD_H
#define VKSVG_SVGAPIGUARD_H

#include <cstdint>
#include <new>

#include "vkstatus.h"

namespace vksvg {

template <class F>
int32_t SvgGuard(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // namespace vksvg

#endif
