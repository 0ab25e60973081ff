// The catch around every exported OCR entry point: no exception leaves the
// library; running out of memory says so, anything else is a bad argument.
#ifndef VK_OCR_API_GUARD_H
#define VK_OCR_API_GUARD_H

#include <new>

#include "vkstatus.h"

#define OCR_API_GUARD(body)          \
  try {                              \
    body                             \
  } catch (const std::bad_alloc&) {  \
    return VK_ERR_NO_MEMORY;         \
  } catch (...) {                    \
    return VK_ERR_INVALID_PARAMETER; \
  }

#endif
