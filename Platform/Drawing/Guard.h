// Nothing may throw out of the library: slots run their bodies through Guard.
#ifndef VKDRW_GUARD_H
#define VKDRW_GUARD_H

#include "vkguard.h"

namespace vkdrw {
using vk::Guard;
}  // namespace vkdrw

#endif
