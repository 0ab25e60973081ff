// Any bytes through fltLoadBuffer: a negative status or rows; the caller's
// stream never written, nothing written past the pixel buffer.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "Buffer/CmpBuffer.h"
#include "CMP/CmpHeader.h"

namespace {

constexpr int32_t kSide = 256;
constexpr size_t kGuard = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8)
    return 0;
  // Byte 0: format code; 1-4: flags; 5: height; 6: depth; 7: non-zero
  // when a 20-byte frame descriptor comes before the stream.
  static const int32_t kFormats[] = {0, 5, 20, 165, -5, -20, -10, 10, 21, 7};
  static const int32_t kHeights[] = {kSide, -kSide, 16, -16, 9, 200, -131, 1, 0, INT32_MIN, -1, 255};
  static const int32_t kDepths[] = {24, 8, 32, 16, 12, 24, 7, 24};
  const int32_t format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  uint32_t flags;
  memcpy(&flags, data + 1, 4);
  const int32_t height = kHeights[data[5] % (sizeof kHeights / sizeof kHeights[0])];
  const int32_t bpp = kDepths[data[6] % (sizeof kDepths / sizeof kDepths[0])];
  CmpFrameDescriptor descriptor;
  const bool described = data[7] != 0 && size >= 8 + sizeof descriptor;
  if (described)
    memcpy(&descriptor, data + 8, sizeof descriptor);
  const uint8_t* stream = data + 8 + (described ? sizeof descriptor : 0);
  const size_t streamSize = size - 8 - (described ? sizeof descriptor : 0);
  const std::vector<uint8_t> before(stream, stream + streamSize);
  const size_t pixelBytes = static_cast<size_t>(kSide) * kSide * 4;
  std::vector<uint8_t> pixels(pixelBytes + kGuard, 0xC3);
  const int status = fltLoadBuffer(streamSize ? stream : nullptr, static_cast<int64_t>(streamSize), pixels.data(),
                                   format, kSide, height, bpp, described ? &descriptor : nullptr, flags);
  if (status != 1 && status >= 0)
    __builtin_trap();  // a status is 1 or negative
  // Rows stay inside the buffer the call was given.
  const int64_t rows = height == INT32_MIN ? 0 : height < 0 ? -static_cast<int64_t>(height) : height;
  const size_t used = static_cast<size_t>(rows) * ((static_cast<size_t>(kSide) * bpp + 7) / 8);
  for (size_t i = used; i < pixels.size(); i++)
    if (pixels[i] != 0xC3)
      __builtin_trap();
  if (streamSize && memcmp(before.data(), stream, streamSize) != 0)
    __builtin_trap();
  return 0;
}
