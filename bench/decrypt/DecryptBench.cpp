// Decrypting the segments of a 50 MiB agile package (the key derivation
// excluded) must take at most 1.5 times what `openssl enc -d -aes-256-cbc`
// needs for the same bytes. Exits non-zero on a miss.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CryptoLib.h"
#include "Decrypter.h"
#include "vkkrn_memory.h"

namespace {

constexpr size_t kPackageBytes = 50u << 20;
constexpr size_t kSegment = 4096;
constexpr double kGoal = 1.5;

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

std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain, const uint8_t* key, const uint8_t* salt) {
  std::vector<uint8_t> stream(8 + plain.size());
  const uint64_t size = plain.size();
  std::memcpy(stream.data(), &size, 8);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  for (size_t i = 0; i * kSegment < plain.size(); ++i) {
    uint8_t input[20];
    std::memcpy(input, salt, 16);
    const uint32_t index = static_cast<uint32_t>(i);
    std::memcpy(input + 16, &index, 4);
    uint8_t iv[64];
    SHA512(input, sizeof(input), iv);
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, stream.data() + 8 + i * kSegment, &written, plain.data() + i * kSegment,
                      static_cast<int>(kSegment));
  }
  EVP_CIPHER_CTX_free(context);
  return stream;
}

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    text += digits;
  }
  return text;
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
  double ours = 1e9;
  for (int run = 0; run < 5; ++run) {
    int32_t kind = -1;
    uint8_t* output = nullptr;
    uint64_t size = 0;
    const double start = Seconds();
    const int status = Decrypter_AgileDecryptSegments(&keyData, stream.data(), static_cast<int32_t>(stream.size()),
                                                      &kind, key, &output, &size);
    const double elapsed = Seconds() - start;
    if (status != 1 || kind != kPackageDocx || size != plain.size() ||
        std::memcmp(output, plain.data(), plain.size()) != 0) {
      std::fprintf(stderr, "decryption failed: %d\n", status);
      return 1;
    }
    V_LocalFree(output, __LINE__, __FILE__);
    if (elapsed < ours) ours = elapsed;
  }
  CryptoLib_Unload();

  // openssl decrypts the same ciphertext as one CBC run (its chaining
  // differs per segment, which costs it nothing).
  char path[] = "/tmp/vk-decrypt-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  FILE* file = fdopen(fd, "wb");
  std::fwrite(stream.data() + 8, 1, plain.size(), file);
  std::fclose(file);
  uint8_t iv[16] = {};
  const std::string command = "openssl enc -d -aes-256-cbc -nopad -K " + Hex(key, 32) + " -iv " + Hex(iv, 16) +
                              " -in " + path + " -out /dev/null";
  double theirs = 1e9;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    const int rc = std::system(command.c_str());
    const double elapsed = Seconds() - start;
    if (rc != 0) {
      std::remove(path);
      std::fprintf(stderr, "openssl failed\n");
      return 1;
    }
    if (elapsed < theirs) theirs = elapsed;
  }
  std::remove(path);
  const double ratio = ours / theirs;
  std::printf("agile segments, 50 MiB: %.1f ms; openssl enc -d: %.1f ms; ratio %.2f (goal <= %.1f)\n", ours * 1e3,
              theirs * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
