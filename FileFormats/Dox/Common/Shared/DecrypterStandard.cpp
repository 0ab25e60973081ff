// Standard (CryptoAPI-style, AES-ECB) encryption of OOXML packages, and RC4.
#include <cstring>

#include "CryptoLib.h"
#include "Decrypter.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kFlagsCryptoApiAes = 0x24;
constexpr uint32_t kAlgIdHashSha1 = 0x8004;
// SaltSize, Salt, EncryptedVerifier, VerifierHashSize and the 32-byte AES
// EncryptedVerifierHash.
constexpr size_t kVerifierBytes = 72;
constexpr int kSpinCount = 50000;
constexpr size_t kSha1Bytes = 20;
constexpr int32_t kKindWindow = 4096;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

int KeyBitsOfAlgorithm(uint32_t algId) {
  switch (algId) {
    case 0x660E: return 128;
    case 0x660F: return 192;
    case 0x6610: return 256;
    default: return 0;
  }
}

// Key material is wiped before its memory goes back.
void FreeSecret(uint8_t* block, size_t length) {
  if (!block) return;
  std::memset(block, 0, length);
  V_LocalFree(block, __LINE__, __FILE__);
}

}  // namespace

int Decrypter_StandardReadHeader(const uint8_t* info, int32_t infoLength, StandardEncryptionHeader* header) {
  if (!info || infoLength < 24 || !header) return VK_ERR_FORMAT;
  std::memset(header, 0, sizeof(*header));
  header->headerSize = Le32(info);
  header->flags = Le32(info + 4);
  header->algId = Le32(info + 12);
  header->algIdHash = Le32(info + 16);
  header->keyBits = Le32(info + 20);
  if (header->flags != kFlagsCryptoApiAes || KeyBitsOfAlgorithm(header->algId) == 0 ||
      header->algIdHash != kAlgIdHashSha1)
    return VK_ERR_FORMAT;
  // The verifier must lie inside the stream, with the salt and key sizes
  // the algorithm implies.
  const uint64_t verifierAt = 4 + uint64_t{header->headerSize};
  if (verifierAt + kVerifierBytes > static_cast<uint64_t>(infoLength)) return VK_ERR_FORMAT;
  header->saltSize = Le32(info + verifierAt);
  if (header->saltSize != 16 || header->keyBits != static_cast<uint32_t>(KeyBitsOfAlgorithm(header->algId)))
    return VK_ERR_FORMAT;
  return VK_SUCCESS;
}

int Decrypter_StandardKeyFromHash(const uint8_t* hash, int32_t hashLength, uint8_t* key, int32_t keyBits) {
  if (!hash || !key || hashLength < 0 || hashLength > 64 || keyBits <= 0 || keyBits / 8 > 40)
    return VK_ERR_FORMAT;
  uint8_t block[64];
  uint8_t derived[40];
  const uint8_t pads[2] = {0x36, 0x5C};
  for (int half = 0; half < 2; ++half) {
    for (int k = 0; k < 64; ++k) block[k] = static_cast<uint8_t>((k < hashLength ? hash[k] : 0) ^ pads[half]);
    NamedDigest digest("SHA1");
    digest.Update(block, sizeof(block));
    digest.Final(derived + half * kSha1Bytes);
  }
  std::memcpy(key, derived, static_cast<size_t>(keyBits / 8));
  std::memset(block, 0, sizeof(block));
  std::memset(derived, 0, sizeof(derived));
  return VK_SUCCESS;
}

int Decrypter_StandardHashPassword(const uint8_t* salt, const char* password,
                                   const StandardEncryptionHeader* header, uint8_t* key) {
  if (!salt || !password || !header || !key) return VK_ERR_INVALID_PARAMETER;
  uint8_t* passwordBytes = nullptr;
  int32_t passwordLength = 0;
  const int status = Decrypter_PasswordBytes(password, &passwordBytes, &passwordLength);
  if (status != VK_SUCCESS) return status;
  uint8_t hash[kSha1Bytes];
  {
    NamedDigest digest("SHA1");
    digest.Update(salt, header->saltSize);
    digest.Update(passwordBytes, static_cast<size_t>(passwordLength));
    digest.Final(hash);
  }
  FreeSecret(passwordBytes, static_cast<size_t>(passwordLength));
  uint8_t input[4 + kSha1Bytes];
  for (int i = 0; i < kSpinCount; ++i) {
    PutLe32(input, static_cast<uint32_t>(i));
    std::memcpy(input + 4, hash, kSha1Bytes);
    NamedDigest digest("SHA1");
    digest.Update(input, sizeof(input));
    digest.Final(hash);
  }
  std::memcpy(input, hash, kSha1Bytes);
  PutLe32(input + kSha1Bytes, 0);  // block number 0
  {
    NamedDigest digest("SHA1");
    digest.Update(input, sizeof(input));
    digest.Final(hash);
  }
  const int result = Decrypter_StandardKeyFromHash(hash, kSha1Bytes, key, static_cast<int32_t>(header->keyBits));
  std::memset(hash, 0, sizeof(hash));
  std::memset(input, 0, sizeof(input));
  return result;
}

int Decrypter_AesEcbDecrypt(const uint8_t* input, int32_t length, const uint8_t* key, int32_t keyBits,
                            uint8_t** output) {
  if (!input || length < 0 || !key || !output) return VK_ERR_INVALID_PARAMETER;
  if (!*output) {
    *output = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(length) + 16, 1, __LINE__, __FILE__));
    if (!*output) return VK_ERR_NO_MEMORY;
  }
  const size_t whole = static_cast<size_t>(length) / 16 * 16;
  int status = CryptoLib_AesDecrypt(AesMode::Ecb, key, keyBits, nullptr, input, *output, whole);
  const size_t rest = static_cast<size_t>(length) - whole;
  if (status == VK_SUCCESS && rest > 0) {
    uint8_t block[16] = {};
    std::memcpy(block, input + whole, rest);
    status = CryptoLib_AesDecrypt(AesMode::Ecb, key, keyBits, nullptr, block, block, 16);
    std::memcpy(*output + whole, block, rest);
  }
  return status;
}

int Decrypter_StandardCheckVerifier(const uint8_t* key, const uint8_t* verifier,
                                    const StandardEncryptionHeader* header, int32_t* match) {
  if (!key || !verifier || !header || !match) return VK_ERR_INVALID_PARAMETER;
  *match = 0;
  uint8_t plainVerifier[16];
  uint8_t plainHash[32];
  uint8_t* out = plainVerifier;
  int status = Decrypter_AesEcbDecrypt(verifier + 20, 16, key, static_cast<int32_t>(header->keyBits), &out);
  if (status != VK_SUCCESS) return status;
  out = plainHash;
  status = Decrypter_AesEcbDecrypt(verifier + 40, 32, key, static_cast<int32_t>(header->keyBits), &out);
  if (status != VK_SUCCESS) return status;
  uint8_t expected[kSha1Bytes];
  NamedDigest digest("SHA1");
  digest.Update(plainVerifier, sizeof(plainVerifier));
  digest.Final(expected);
  *match = std::memcmp(expected, plainHash, kSha1Bytes) == 0 ? 1 : 0;
  return VK_SUCCESS;
}

int Decrypter_StandardDecryptPackage(const StandardEncryptionHeader* header, const uint8_t* package,
                                     int32_t packageLength, int32_t* kind, const uint8_t* key,
                                     uint8_t** output, uint64_t* size) {
  if (!header || !package || !kind || !key || !output || !size) return VK_ERR_INVALID_PARAMETER;
  if (packageLength < 8) return VK_ERR_FORMAT;
  int64_t streamSize = 0;
  std::memcpy(&streamSize, package, 8);  // little-endian host
  const int32_t encrypted = packageLength - 8;
  // A declared size beyond the bytes present would read past the output.
  if (streamSize < 0 || streamSize > encrypted) return VK_ERR_FORMAT;
  const int32_t keyBits = static_cast<int32_t>(header->keyBits);
  if (streamSize > kKindWindow) {
    uint8_t window[kKindWindow];
    uint8_t* out = window;
    int status = Decrypter_AesEcbDecrypt(package + packageLength - kKindWindow, kKindWindow, key, keyBits, &out);
    if (status != VK_SUCCESS) return status;
    if (Decrypter_PackageKind(window, kKindWindow, kind) != VK_SUCCESS) return VK_ERR_FORMAT;
  }
  int status = Decrypter_AesEcbDecrypt(package + 8, encrypted, key, keyBits, output);
  if (status != VK_SUCCESS) return status;
  if (streamSize <= kKindWindow && Decrypter_PackageKind(*output, static_cast<int32_t>(streamSize), kind) != VK_SUCCESS)
    return VK_ERR_FORMAT;
  *size = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(streamSize & 0xFFFFFFFF)));
  return VK_SUCCESS;
}

int Decrypter_StandardDeriveKey(const uint8_t* info, int32_t infoLength, const uint8_t* package,
                                int32_t packageLength, const char* password, int32_t* kind, uint8_t** output,
                                uint64_t* size) {
  StandardEncryptionHeader header;
  int status = Decrypter_StandardReadHeader(info, infoLength, &header);
  if (status != VK_SUCCESS) return status;
  const uint8_t* verifier = info + 4 + header.headerSize;
  const size_t keyBytes = header.keyBits / 8;
  uint8_t* key = static_cast<uint8_t*>(V_LocalAllocInit(keyBytes, 1, __LINE__, __FILE__));
  if (!key) return VK_ERR_NO_MEMORY;
  status = Decrypter_StandardHashPassword(verifier + 4, password, &header, key);
  if (status == VK_SUCCESS) {
    int32_t match = 0;
    status = Decrypter_StandardCheckVerifier(key, verifier, &header, &match);
    if (status == VK_SUCCESS && !match) status = VK_ERR_WRONG_PASSWORD;
  }
  if (status == VK_SUCCESS)
    status = Decrypter_StandardDecryptPackage(&header, package, packageLength, kind, key, output, size);
  FreeSecret(key, keyBytes);
  return status;
}
