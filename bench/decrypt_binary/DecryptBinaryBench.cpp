// Decrypting a 16 MiB workbook stream with RC4 CryptoAPI (128-bit keys,
// 1024-byte blocks) against the same per-block work written here directly
// over libcrypto's SHA1 and Rc4_Process: ours may take at most 1.2 times as
// long. Best of five runs of each, taken in turn. Exits non-zero on a miss
// or when the two give other bytes.
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DecrypterBinary.h"
#include "Rc4.h"

namespace {

constexpr size_t kStreamBytes = 16u << 20;
constexpr int kBlock = 1024;
constexpr int kRuns = 5;
constexpr double kGoal = 1.2;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void Anchor(const uint8_t* key, std::vector<uint8_t>& data) {
  uint8_t input[24], digest[20];
  std::memcpy(input, key, 20);
  Rc4State state;
  for (size_t at = 0, block = 0; at < data.size(); at += kBlock, ++block) {
    for (int i = 0; i < 4; ++i) input[20 + i] = static_cast<uint8_t>(block >> (8 * i));
    SHA1(input, sizeof(input), digest);
    Rc4_SetKey(digest, 16, &state);
    Rc4_Process(data.data() + at, static_cast<int32_t>(std::min<size_t>(kBlock, data.size() - at)), &state);
  }
}

}  // namespace

int main() {
  uint8_t key[20];
  for (int i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<uint8_t> source(kStreamBytes);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  double ours = 1e9, anchor = 1e9;
  std::vector<uint8_t> a, b;
  for (int run = 0; run < kRuns; ++run) {
    a = source;
    double t = Now();
    if (Decrypter::DecryptRc4CryptoApi(key, a.data(), a.size(), kBlock, 128) != 1) return 2;
    ours = std::min(ours, Now() - t);
    b = source;
    t = Now();
    Anchor(key, b);
    anchor = std::min(anchor, Now() - t);
  }
  if (a != b) {
    std::printf("decrypt_binary: the two decryptions differ\n");
    return 2;
  }
  const double ratio = ours / anchor;
  std::printf("decrypt_binary: ours %.1f ms, anchor %.1f ms, ratio %.3f (goal <= %.1f)\n", ours * 1e3, anchor * 1e3,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
