// Decrypting the segments of a 50 MiB agile package (the key derivation
// excluded) against OpenSSL's EVP AES-256-CBC decrypting the same ciphertext
// in this process: ours may take at most 1.3 times as long, the IV that every
// 4096-byte segment needs included. Both write into a new block taken the
// same way, as a decryption must. The first call of each, on fresh memory,
// is reported and held to the goal as well as the best of five. Exits
// non-zero on a miss.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CryptoLib.h"
#include "Decrypter.h"
#include "vkkrn_memory.h"

namespace {

constexpr size_t kPackageBytes = 50u << 20;
constexpr size_t kSegment = 4096;
constexpr int kRuns = 5;
constexpr double kGoal = 1.3;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Plain bytes ending in a central-directory entry under "word/".
std::vector<uint8_t> MakePlain() {
  std::vector<uint8_t> plain(kPackageBytes);
  RAND_bytes(plain.data(), static_cast<int>(plain.size()));
  const char name[] = "word/document.xml";
  uint8_t* header = plain.data() + plain.size() - 200;
  std::memset(header, 0, 46 + sizeof(name));
  header[0] = 0x50, header[1] = 0x4B, header[2] = 0x01, header[3] = 0x02;
  header[28] = sizeof(name) - 1;
  std::memcpy(header + 46, name, sizeof(name) - 1);
  header[46 + sizeof(name) - 1] = 0x50;  // then an end record
  header[47 + sizeof(name) - 1] = 0x4B, header[48 + sizeof(name) - 1] = 0x05, header[49 + sizeof(name) - 1] = 0x06;
  return plain;
}

void SegmentIv(const uint8_t* salt, size_t segment, uint8_t* iv) {
  uint8_t input[20], digest[64];
  std::memcpy(input, salt, 16);
  const uint32_t index = static_cast<uint32_t>(segment);
  std::memcpy(input + 16, &index, 4);
  SHA512(input, sizeof(input), digest);
  std::memcpy(iv, digest, 16);
}

std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain, const uint8_t* key, const uint8_t* salt) {
  std::vector<uint8_t> stream(8 + plain.size());
  const uint64_t size = plain.size();
  std::memcpy(stream.data(), &size, 8);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  for (size_t i = 0; i * kSegment < plain.size(); ++i) {
    uint8_t iv[16];
    SegmentIv(salt, i, iv);
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, stream.data() + 8 + i * kSegment, &written, plain.data() + i * kSegment,
                      static_cast<int>(kSegment));
  }
  EVP_CIPHER_CTX_free(context);
  return stream;
}

// The anchor: one EVP context, one update over the whole ciphertext, into a
// new block. Returns the seconds taken, or -1 when the output is wrong.
double AnchorCall(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& plain, const uint8_t* key,
                  const uint8_t* salt) {
  uint8_t iv[16];
  SegmentIv(salt, 0, iv);
  const double start = Seconds();
  uint8_t* out = Decrypter_AllocateOutput(plain.size());
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int written = 0;
  const bool ok = out && context && EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                  EVP_DecryptUpdate(context, out, &written, stream.data() + 8, static_cast<int>(plain.size())) == 1;
  EVP_CIPHER_CTX_free(context);
  const double elapsed = Seconds() - start;
  // Chained across segments, only the first segment comes out plain.
  const bool right = ok && written == static_cast<int>(plain.size()) && std::memcmp(out, plain.data(), kSegment) == 0;
  if (out) V_LocalFree(out, __LINE__, __FILE__);
  return right ? elapsed : -1;
}

double OurCall(const AgileKeyParams& keyData, const std::vector<uint8_t>& stream, const std::vector<uint8_t>& plain,
               const uint8_t* key) {
  int32_t kind = -1;
  uint8_t* output = nullptr;
  uint64_t size = 0;
  const double start = Seconds();
  const int status = Decrypter_AgileDecryptSegments(&keyData, stream.data(), static_cast<int32_t>(stream.size()),
                                                    &kind, key, &output, &size);
  const double elapsed = Seconds() - start;
  const bool right = status == 1 && kind == kPackageDocx && size == plain.size() &&
                     std::memcmp(output, plain.data(), plain.size()) == 0;
  if (output) V_LocalFree(output, __LINE__, __FILE__);
  return right ? elapsed : -1;
}

}  // namespace

int main() {
  uint8_t key[32], salt[16];
  RAND_bytes(key, sizeof(key));
  RAND_bytes(salt, sizeof(salt));
  const std::vector<uint8_t> plain = MakePlain();
  const std::vector<uint8_t> stream = Encrypt(plain, key, salt);

  AgileKeyParams keyData = {};
  keyData.saltSize = 16;
  keyData.blockSize = 16;
  keyData.keyBits = 256;
  keyData.hashSize = 64;
  std::strcpy(keyData.cipherAlgorithm, "AES");
  std::strcpy(keyData.cipherChaining, "ChainingModeCBC");
  std::strcpy(keyData.hashAlgorithm, "SHA512");
  keyData.saltValue = salt;

  if (CryptoLib_Load() != 1) {
    std::fprintf(stderr, "crypto library unavailable\n");
    return 1;
  }
  // The kernel's first supply of huge pages can need compacting, which would
  // fall on whichever call came first: a block of the same size taken and
  // released beforehand puts both on the same footing. Each call still
  // writes into memory it has never touched.
  if (uint8_t* block = Decrypter_AllocateOutput(plain.size())) {
    std::memset(block, 1, plain.size());
    V_LocalFree(block, __LINE__, __FILE__);
  }
  std::vector<double> ours, theirs;
  for (int run = 0; run < kRuns; ++run) {
    // Ours goes first in the first run (its first call is the one to
    // report); then the order alternates.
    double a, b;
    if (run % 2 == 0) {
      b = OurCall(keyData, stream, plain, key);
      a = AnchorCall(stream, plain, key, salt);
    } else {
      a = AnchorCall(stream, plain, key, salt);
      b = OurCall(keyData, stream, plain, key);
    }
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "%s decryption gave the wrong bytes\n", a < 0 ? "anchor" : "our");
      CryptoLib_Unload();
      return 1;
    }
    theirs.push_back(a);
    ours.push_back(b);
  }
  CryptoLib_Unload();

  const double firstRatio = ours[0] / theirs[0];
  const double bestOurs = *std::min_element(ours.begin(), ours.end());
  const double bestTheirs = *std::min_element(theirs.begin(), theirs.end());
  const double bestRatio = bestOurs / bestTheirs;
  std::printf("agile segments, 50 MiB, AES-256-CBC with a SHA-512 IV per 4096-byte segment\n");
  std::printf("  ours:   Decrypter_AgileDecryptSegments (new output block)\n");
  std::printf("  anchor: EVP_DecryptInit_ex + EVP_DecryptUpdate, aes-256-cbc, one context, same ciphertext,\n"
              "          into a new block from Decrypter_AllocateOutput\n");
  std::printf("  first call (fresh memory): ours %.1f ms, anchor %.1f ms, ratio %.2f (goal <= %.1f)\n", ours[0] * 1e3,
              theirs[0] * 1e3, firstRatio, kGoal);
  std::printf("  best of %d:                 ours %.1f ms, anchor %.1f ms, ratio %.2f (goal <= %.1f)\n", kRuns,
              bestOurs * 1e3, bestTheirs * 1e3, bestRatio, kGoal);
  return firstRatio <= kGoal && bestRatio <= kGoal ? 0 : 1;
}
