// Nothing throws out of the library: exported bodies run through Guard.
#ifndef VKSVG_SVGAPIGUARD_H
#define VKSVG_SVGAPIGUARD_H

#include "vkguard.h"

namespace vksvg {
using vk::Guard;
}  // namespace vksvg

#endif
