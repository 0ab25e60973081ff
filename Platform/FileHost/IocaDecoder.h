// Image segments of print streams (IOCA function sets 10 and 11), as the
// AFP plug-in hands them over with format 254: the self-defining fields are
// read here, the coded data goes to the host's TIFF (fax, PackBits, LZW) and
// JPEG codecs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Picture.h"

namespace vkfil {

// The format a caller of the load-from-memory function names for a segment.
constexpr int32_t kIocaSegmentFormat = 254;

// VK_SUCCESS and pic (1-bit white/black with 1 = ink, 8-bit grey or 24-bit);
// VK_ERR_NOT_AVAILABLE for tiled images, bands other than one and codings
// not taken here (ABIC, RL4, ...); VK_ERR_FORMAT for damaged segments.
int IocaDecode(const uint8_t* data, size_t size, Picture& pic);

}  // namespace vkfil
