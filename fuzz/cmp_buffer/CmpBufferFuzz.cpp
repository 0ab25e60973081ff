// Any bytes through fltLoadBuffer: a negative status or rows; the caller's
// stream never written, nothing written past the pixel buffer. A JPEG
// stream of a small frame also goes through fltLoadBufferBands, which must
// give fltLoadBuffer's status and rows (or decline), once each, in order.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "Buffer/CmpBuffer.h"
#include "CMP/CmpHeader.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kSide = 256;
constexpr size_t kGuard = 64;
constexpr uint32_t kTolerant = 0x1000000;  // go on over damage, telling it

// The first frame header's size, from a plain marker walk.
bool FrameSize(const uint8_t* s, size_t size, int32_t* width, int32_t* height) {
  for (size_t at = 2; at + 9 <= size && s[at] == 0xFF;) {
    const uint8_t marker = s[at + 1];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      *height = s[at + 5] << 8 | s[at + 6];
      *width = s[at + 7] << 8 | s[at + 8];
      return true;
    }
    if (marker == 0xD9 || marker == 0xDA)
      return false;
    at += 2 + (static_cast<size_t>(s[at + 2]) << 8 | s[at + 3]);
  }
  return false;
}

struct Bands {
  std::vector<uint8_t> pixels;
  size_t rowBytes;
  int32_t next;
};

int TakeBand(void* user, const uint8_t* rows, int32_t first, int32_t count) {
  Bands* b = static_cast<Bands*>(user);
  if (first != b->next || count < 1 ||
      (static_cast<size_t>(first) + static_cast<size_t>(count)) * b->rowBytes > b->pixels.size())
    __builtin_trap();  // a band out of order or past the frame
  memcpy(b->pixels.data() + static_cast<size_t>(first) * b->rowBytes, rows, static_cast<size_t>(count) * b->rowBytes);
  b->next = first + count;
  return VK_SUCCESS;
}

// The band decode of a frame of at most 2^18 pixels against the whole one.
void CompareBands(const uint8_t* stream, size_t size, int32_t bpp, uint32_t flags) {
  int32_t width = 0, height = 0;
  if (size < 4 || stream[0] != 0xFF || stream[1] != 0xD8 || !FrameSize(stream, size, &width, &height) ||
      width < 1 || height < 1 || static_cast<int64_t>(width) * height > (1 << 18))
    return;
  Bands b{{}, (static_cast<size_t>(width) * bpp + 7) / 8, 0};
  b.pixels.assign(b.rowBytes * static_cast<size_t>(height), 0);
  std::vector<uint8_t> whole(b.pixels.size(), 0);
  const int expected = fltLoadBuffer(stream, static_cast<int64_t>(size), whole.data(), 0, width, height, bpp,
                                     nullptr, flags);
  int32_t passed = 0;
  const int got = fltLoadBufferBands(stream, static_cast<int64_t>(size), width, height, bpp, flags, TakeBand, &b,
                                     &passed);
  if (got == VK_ERR_NOT_AVAILABLE)
    return;
  if (got != expected || (got == VK_SUCCESS && (b.next != height || b.pixels != whole)))
    __builtin_trap();
  // The damage a tolerant decode passed over is the strict decode's failure.
  if (got == VK_SUCCESS && (flags & kTolerant)) {
    std::fill(whole.begin(), whole.end(), 0);
    const int strict = fltLoadBuffer(stream, static_cast<int64_t>(size), whole.data(), 0, width, height, bpp,
                                     nullptr, flags & ~kTolerant);
    if (passed != (strict == VK_SUCCESS ? 0 : strict))
      __builtin_trap();
  }
}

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
  if (format == 0)
    CompareBands(stream, streamSize, bpp, flags);
  return 0;
}
