/*
 * Computes a 16-byte message digest piece by piece. Md5_Init sets the start values, Md5_Update
 * gathers bytes into 64-byte blocks and feeds each full one to the transform, and Md5_Final pads,
 * adds the length and writes the digest into the context. The running state lives in the context,
 * so separate messages can be hashed side by side. After Md5_Final a new message needs Md5_Init
 * first.
 */
#include "PdfMd5.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Assembles the words low byte first, whatever the byte order of the host.
void TransformBytes(uint32_t state[4], const uint8_t* bytes) {
  uint32_t block[16];
  for (int i = 0; i < 16; ++i)
    block[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
               uint32_t(bytes[4 * i + 3]) << 24;
  Md5_Transform(state, block);
}

}  // namespace

void Md5_Transform(uint32_t state[4], const uint32_t block[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // The later rounds visit the 16 words in another order: here i = 17 gives 86 & 15 = 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    const uint32_t next = b + Rotl(a + f + kSine[i] + block[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Added to the old state rather than stored over it, which chains the blocks.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5_Init(Md5Context* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void Md5_Update(Md5Context* ctx, const void* bytes, uint32_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t used = (ctx->bits[0] >> 3) & 63;
  // The bit count has 64 bits in two words. The shift loses the top three bits of length, which
  // length >> 29 adds to the high word; a smaller sum means the low word wrapped and carries 1.
  const uint32_t low = ctx->bits[0] + (length << 3);
  if (low < ctx->bits[0]) ++ctx->bits[1];
  ctx->bits[0] = low;
  ctx->bits[1] += length >> 29;
  while (length > 0) {
    const uint32_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(ctx->input + used, p, take);
    used += take;
    p += take;
    length -= take;
    if (used == 64) {
      TransformBytes(ctx->state, ctx->input);
      used = 0;
    }
  }
}

void Md5_Final(Md5Context* ctx) {
  // Saved first, because the padding goes through Md5_Update and changes the count.
  uint8_t count[8];
  for (int i = 0; i < 4; ++i) {
    count[i] = static_cast<uint8_t>(ctx->bits[0] >> (8 * i));
    count[4 + i] = static_cast<uint8_t>(ctx->bits[1] >> (8 * i));
  }
  const uint32_t used = (ctx->bits[0] >> 3) & 63;
  static const uint8_t kPad[64] = {0x80};
  // Padding ends 8 bytes short of a block and takes at least one byte: 55 used gives 1, 56 used
  // gives 64. The count then fills the block, so the last transform runs.
  Md5_Update(ctx, kPad, used < 56 ? 56 - used : 120 - used);
  Md5_Update(ctx, count, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) ctx->digest[4 * i + j] = static_cast<uint8_t>(ctx->state[i] >> (8 * j));
}
