// Agile encryption of OOXML packages: the XML descriptor, the password hash,
// the intermediate key, the data-integrity HMAC and the 4096-byte segments.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/hmac.h>

#include <pugixml.hpp>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CryptoLib.h"
#include "Decrypter.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint8_t kBlockKeyVerifierInput[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kBlockKeyVerifierValue[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kBlockKeyKeyValue[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
constexpr uint8_t kBlockKeyHmacKey[8] = {0x5F, 0xB2, 0xAD, 0x01, 0x0C, 0xB9, 0xE1, 0xF6};
constexpr uint8_t kBlockKeyHmacValue[8] = {0xA0, 0x67, 0x7F, 0x02, 0xB2, 0x2C, 0x84, 0x33};

constexpr int64_t kSegmentBytes = 4096;
constexpr uint32_t kAesBlockBytes = 16;
// Beyond the largest spin count the format allows, a descriptor is hostile.
constexpr int32_t kMaxSpinCount = 10000000;
constexpr uint32_t kMaxSaltBytes = 1024;

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t RoundUp(uint32_t n, uint32_t block) { return (n + block - 1) / block * block; }

}  // namespace

// A package-sized output. First touches of fresh pages dominate the cost of
// a large decryption, so large blocks ask for huge pages where they can.
uint8_t* Decrypter_AllocateOutput(size_t bytes) {
  auto* block = static_cast<uint8_t*>(V_LocalAlloc(bytes, 1, __LINE__, __FILE__));
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (block && bytes >= 2 * kHuge) {
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  return block;
}

namespace {

void FreeBlock(uint8_t*& block, size_t wipe) {
  if (!block) return;
  if (wipe) std::memset(block, 0, wipe);
  V_LocalFree(block, __LINE__, __FILE__);
  block = nullptr;
}

uint32_t ReadUnsigned(const pugi::xml_node& node, const char* name) {
  const char* text = node.attribute(name).value();
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || value < 0 || value > 0xFFFFFFFFLL) return 0;
  return static_cast<uint32_t>(value);
}

int32_t ReadSigned(const pugi::xml_node& node, const char* name) {
  const char* text = node.attribute(name).value();
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  if (value > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFFLL) return -0x7FFFFFFF;
  return static_cast<int32_t>(value);
}

void CopyText(char* out, size_t maxCharacters, const char* text) {
  std::strncpy(out, text, maxCharacters);
  out[maxCharacters] = '\0';
}

void ReadCommon(const pugi::xml_node& node, AgileKeyParams* params) {
  params->saltSize = ReadUnsigned(node, "saltSize");
  params->blockSize = ReadUnsigned(node, "blockSize");
  params->keyBits = ReadUnsigned(node, "keyBits");
  params->hashSize = ReadUnsigned(node, "hashSize");
  CopyText(params->cipherAlgorithm, 8, node.attribute("cipherAlgorithm").value());
  CopyText(params->cipherChaining, 15, node.attribute("cipherChaining").value());
  CopyText(params->hashAlgorithm, 10, node.attribute("hashAlgorithm").value());
}

// The values every later step relies on: AES with its block and key sizes, a
// known digest written into exactly its own size, a salt of sane length.
bool ParamsUsable(const AgileKeyParams& p) {
  return std::strcmp(p.cipherAlgorithm, "AES") == 0 && p.blockSize == kAesBlockBytes &&
         (p.keyBits == 128 || p.keyBits == 192 || p.keyBits == 256) && p.hashSize != 0 &&
         static_cast<int>(p.hashSize) == Decrypter_DigestLength(p.hashAlgorithm) && p.saltSize != 0 &&
         p.saltSize <= kMaxSaltBytes;
}

AesMode ChainingOf(const AgileKeyParams& p) {
  return std::strcmp(p.cipherChaining, "ChainingModeCBC") == 0 ? AesMode::Cbc : AesMode::Cfb8;
}

// Fills an IV of blockSize bytes from the given bytes, padded with 0x36.
void MakeIv(uint8_t* iv, uint32_t blockSize, const uint8_t* bytes, uint32_t available) {
  const uint32_t n = available < blockSize ? available : blockSize;
  std::memcpy(iv, bytes, n);
  std::memset(iv + n, 0x36, blockSize - n);
}

// hash(keyData salt || block key), cut or padded to the block.
void DataIv(const AgileKeyParams& p, const uint8_t* blockKey, int32_t blockKeyLength, uint8_t* iv) {
  uint8_t digest[64];
  NamedDigest hash(p.hashAlgorithm);
  hash.Update(p.saltValue, p.saltSize);
  hash.Update(blockKey, static_cast<size_t>(blockKeyLength));
  hash.Final(digest);
  MakeIv(iv, p.blockSize, digest, p.hashSize);
}

// The IVs of the package's segments: the digest of the salt is taken once
// and continued with each segment's number.
class SegmentIvs {
public:
  explicit SegmentIvs(const AgileKeyParams& p) : p_(p), salted_(p.hashAlgorithm) {
    salted_.Update(p.saltValue, p.saltSize);
  }
  void Of(int64_t segment, uint8_t* iv) const {
    uint8_t blockKey[4], digest[64];
    PutLe32(blockKey, static_cast<uint32_t>(segment));
    NamedDigest hash = salted_;
    hash.Update(blockKey, sizeof(blockKey));
    hash.Final(digest);
    MakeIv(iv, p_.blockSize, digest, p_.hashSize);
  }

private:
  const AgileKeyParams& p_;
  NamedDigest salted_;
};

int Decrypt(const AgileKeyParams& p, const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint8_t* out,
            int32_t n) {
  if (n <= 0) return VK_SUCCESS;
  // CBC works on whole blocks; the values are decoded padded to whole blocks.
  if (ChainingOf(p) == AesMode::Cbc && n % kAesBlockBytes != 0) return VK_ERR_FORMAT;
  return CryptoLib_AesDecrypt(ChainingOf(p), key, static_cast<int>(p.keyBits), iv, in, out, static_cast<size_t>(n));
}

}  // namespace

int Decrypter_Base64Decode(const char* text, uint8_t** output, uint32_t expectedLength) {
  if (!output) return VK_ERR_INVALID_PARAMETER;
  *output = static_cast<uint8_t*>(V_LocalAllocInit(size_t{expectedLength} + 1, 1, __LINE__, __FILE__));
  if (!*output) return VK_ERR_NO_MEMORY;
  if (!text) return VK_SUCCESS;
  uint8_t* out = *output;
  size_t written = 0;
  auto emit = [&](uint32_t group) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(group >> 16), static_cast<uint8_t>(group >> 8),
                              static_cast<uint8_t>(group)};
    for (uint8_t b : bytes)
      if (written < expectedLength) out[written++] = b;
  };
  uint32_t group = 0;
  int count = 0;
  for (const char* c = text; *c; ++c) {
    int value;
    if (*c >= 'A' && *c <= 'Z') value = *c - 'A';
    else if (*c >= 'a' && *c <= 'z') value = *c - 'a' + 26;
    else if (*c >= '0' && *c <= '9') value = *c - '0' + 52;
    else if (*c == '+') value = 62;
    else if (*c == '/') value = 63;
    else if (*c == '=') {
      if (count > 0) emit(group << (6 * (4 - count)));
      return VK_SUCCESS;
    } else continue;
    group = group << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      emit(group);
      group = 0;
      count = 0;
    }
  }
  return VK_SUCCESS;
}

void Decrypter_FreeAgileInfo(AgileEncryptionInfo* info) {
  if (!info) return;
  for (AgileKeyParams* p : {&info->keyData, &info->passwordKey}) {
    FreeBlock(p->saltValue, 0);
    FreeBlock(p->value1, static_cast<size_t>(p->value1Length));
    FreeBlock(p->value2, static_cast<size_t>(p->value2Length));
    p->value1Length = p->value2Length = 0;
  }
  FreeBlock(info->encryptedKeyValue, static_cast<size_t>(info->encryptedKeyValueLength));
  info->encryptedKeyValueLength = 0;
}

int Decrypter_ParseAgileInfo(pugi::xml_document* document, AgileEncryptionInfo* info) {
  if (!document || !info) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node root = document->first_child();
  while (root && root.type() != pugi::node_element) root = root.next_sibling();
  pugi::xml_node keyData, dataIntegrity, encryptedKey;
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::strcmp(child.name(), "keyData") == 0) keyData = child;
    else if (std::strcmp(child.name(), "dataIntegrity") == 0) dataIntegrity = child;
    else if (std::strcmp(child.name(), "keyEncryptors") == 0) {
      for (pugi::xml_node encryptor : child.children("keyEncryptor"))
        for (pugi::xml_node key : encryptor.children("p:encryptedKey")) encryptedKey = key;
    }
  }
  if (!keyData || !encryptedKey) return VK_ERR_FORMAT;

  AgileKeyParams& kd = info->keyData;
  ReadCommon(keyData, &kd);
  AgileKeyParams& pk = info->passwordKey;
  ReadCommon(encryptedKey, &pk);
  pk.spinCount = ReadSigned(encryptedKey, "spinCount");
  if (!ParamsUsable(kd) || !ParamsUsable(pk) || pk.spinCount > kMaxSpinCount || kd.keyBits != pk.keyBits)
    return VK_ERR_FORMAT;

  // Encrypted values are decoded to whole cipher blocks: a value whose size
  // is not a multiple of the block (a 192-bit key, a 20-byte SHA-1 hash) is
  // stored padded, and CBC needs every byte of its last block.
  const uint32_t r = RoundUp(pk.hashSize, pk.blockSize);
  int status = Decrypter_Base64Decode(keyData.attribute("saltValue").value(), &kd.saltValue, kd.saltSize);
  if (status != VK_SUCCESS) return status;
  status = Decrypter_Base64Decode(encryptedKey.attribute("saltValue").value(), &pk.saltValue, pk.saltSize);
  if (status != VK_SUCCESS) return status;
  const uint32_t inputLength = RoundUp(pk.saltSize, pk.blockSize);
  status = Decrypter_Base64Decode(encryptedKey.attribute("encryptedVerifierHashInput").value(), &pk.value1,
                                  inputLength);
  if (status != VK_SUCCESS) return status;
  pk.value1Length = static_cast<int32_t>(inputLength);
  status = Decrypter_Base64Decode(encryptedKey.attribute("encryptedVerifierHashValue").value(), &pk.value2, r);
  if (status != VK_SUCCESS) return status;
  pk.value2Length = static_cast<int32_t>(r);
  const uint32_t keyLength = RoundUp(pk.keyBits / 8, pk.blockSize);
  status = Decrypter_Base64Decode(encryptedKey.attribute("encryptedKeyValue").value(), &info->encryptedKeyValue,
                                  keyLength);
  if (status != VK_SUCCESS) return status;
  info->encryptedKeyValueLength = static_cast<int32_t>(keyLength);
  if (dataIntegrity) {
    const uint32_t hmacLength = RoundUp(kd.hashSize, kd.blockSize);
    status = Decrypter_Base64Decode(dataIntegrity.attribute("encryptedHmacKey").value(), &kd.value1, hmacLength);
    if (status != VK_SUCCESS) return status;
    kd.value1Length = static_cast<int32_t>(hmacLength);
    status = Decrypter_Base64Decode(dataIntegrity.attribute("encryptedHmacValue").value(), &kd.value2, hmacLength);
    if (status != VK_SUCCESS) return status;
    kd.value2Length = static_cast<int32_t>(hmacLength);
  }
  return VK_SUCCESS;
}

int Decrypter_AgileHashPassword(const char* password, const AgileKeyParams* params, uint8_t* hash) {
  if (!password || !params || !hash) return VK_ERR_INVALID_PARAMETER;
  uint8_t* passwordBytes = nullptr;
  int32_t passwordLength = 0;
  const int status = Decrypter_PasswordBytes(password, &passwordBytes, &passwordLength);
  if (status != VK_SUCCESS) return status;
  const size_t hashSize = params->hashSize;
  uint8_t work[4 + 64];
  {
    NamedDigest digest(params->hashAlgorithm);
    digest.Update(params->saltValue, params->saltSize);
    digest.Update(passwordBytes, static_cast<size_t>(passwordLength));
    digest.Final(work + 4);
  }
  FreeBlock(passwordBytes, static_cast<size_t>(passwordLength));
  // Iterations hash a stack buffer in place: no allocation per round.
  for (int32_t i = 0; i < params->spinCount; ++i) {
    PutLe32(work, static_cast<uint32_t>(i));
    NamedDigest digest(params->hashAlgorithm);
    digest.Update(work, 4 + hashSize);
    digest.Final(work + 4);
  }
  std::memcpy(hash, work + 4, hashSize);
  std::memset(work, 0, sizeof(work));
  return VK_SUCCESS;
}

int Decrypter_AgileKeyDecrypt(const uint8_t* input, int32_t length, const uint8_t* passwordHash,
                              const uint8_t* blockKey, const AgileKeyParams* params, uint8_t** output) {
  if (!input || length < 0 || !passwordHash || !blockKey || !params || !output) return VK_ERR_INVALID_PARAMETER;
  const AgileKeyParams& p = *params;
  uint8_t derived[64];
  {
    NamedDigest digest(p.hashAlgorithm);
    digest.Update(passwordHash, p.hashSize);
    digest.Update(blockKey, 8);
    digest.Final(derived);
  }
  uint8_t key[32];
  const uint32_t keyBytes = p.keyBits / 8;
  const uint32_t fromHash = p.hashSize < keyBytes ? p.hashSize : keyBytes;
  std::memcpy(key, derived, fromHash);
  std::memset(key + fromHash, 0x36, keyBytes - fromHash);
  uint8_t iv[kAesBlockBytes];
  MakeIv(iv, p.blockSize, p.saltValue, p.saltSize);
  if (!*output) {
    *output = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(length) + 1, 1, __LINE__, __FILE__));
    if (!*output) return VK_ERR_NO_MEMORY;
  }
  const int status = Decrypt(p, key, iv, input, *output, length);
  std::memset(derived, 0, sizeof(derived));
  std::memset(key, 0, sizeof(key));
  return status;
}

int Decrypter_AgileDataDecrypt(const uint8_t* input, int32_t length, const uint8_t* key,
                               const uint8_t* blockKey, int32_t blockKeyLength, const AgileKeyParams* params,
                               uint8_t** output) {
  if (!input || length < 0 || !key || !blockKey || blockKeyLength < 0 || !params || !output)
    return VK_ERR_INVALID_PARAMETER;
  const AgileKeyParams& p = *params;
  uint8_t iv[kAesBlockBytes];
  DataIv(p, blockKey, blockKeyLength, iv);
  if (!*output) {
    *output = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(length) + 1, 1, __LINE__, __FILE__));
    if (!*output) return VK_ERR_NO_MEMORY;
  }
  return Decrypt(p, key, iv, input, *output, length);
}

int Decrypter_AgileCheckVerifier(const AgileKeyParams* params, const uint8_t* passwordHash, int32_t* match) {
  if (!params || !passwordHash || !match) return VK_ERR_INVALID_PARAMETER;
  *match = 0;
  const AgileKeyParams& p = *params;
  uint8_t* input = nullptr;
  uint8_t* value = nullptr;
  int status = Decrypter_AgileKeyDecrypt(p.value1, p.value1Length, passwordHash, kBlockKeyVerifierInput, &p, &input);
  if (status == VK_SUCCESS)
    status = Decrypter_AgileKeyDecrypt(p.value2, p.value2Length, passwordHash, kBlockKeyVerifierValue, &p, &value);
  if (status == VK_SUCCESS) {
    uint8_t expected[64] = {};
    NamedDigest digest(p.hashAlgorithm);
    digest.Update(input, p.saltSize);
    digest.Final(expected);
    // X padded with zeros to R, against the decrypted value.
    const int32_t r = p.value2Length;
    int32_t equal = 1;
    for (int32_t i = 0; i < r; ++i)
      if ((i < static_cast<int32_t>(p.hashSize) ? expected[i] : 0) != value[i]) equal = 0;
    *match = equal;
  }
  FreeBlock(input, static_cast<size_t>(p.value1Length));
  FreeBlock(value, static_cast<size_t>(p.value2Length));
  return status;
}

int Decrypter_AgileCheckIntegrity(const AgileKeyParams* keyData, const uint8_t* key, const uint8_t* package,
                                  int32_t packageLength, int32_t* match) {
  if (!keyData || !key || !package || packageLength < 0 || !match) return VK_ERR_INVALID_PARAMETER;
  *match = 0;
  const AgileKeyParams& p = *keyData;
  const EVP_MD* md = nullptr;
  if (std::strcmp(p.hashAlgorithm, "SHA1") == 0) md = CryptoLib_EVP_sha1();
  else if (std::strcmp(p.hashAlgorithm, "SHA256") == 0) md = CryptoLib_EVP_sha256();
  else if (std::strcmp(p.hashAlgorithm, "SHA384") == 0) md = CryptoLib_EVP_sha384();
  else if (std::strcmp(p.hashAlgorithm, "SHA512") == 0) md = CryptoLib_EVP_sha512();
  if (!md) return VK_ERR_FORMAT;
  uint8_t* hmacKey = nullptr;
  uint8_t* hmacValue = nullptr;
  int status = Decrypter_AgileDataDecrypt(p.value1, p.value1Length, key, kBlockKeyHmacKey, 8, &p, &hmacKey);
  if (status == VK_SUCCESS)
    status = Decrypter_AgileDataDecrypt(p.value2, p.value2Length, key, kBlockKeyHmacValue, 8, &p, &hmacValue);
  if (status == VK_SUCCESS) {
    HMAC_CTX* context = CryptoLib_HMAC_CTX_new();
    uint8_t mac[64] = {};
    unsigned int macLength = 0;
    if (!context || CryptoLib_HMAC_Init_ex(context, hmacKey, static_cast<int>(p.hashSize), md, nullptr) != 1 ||
        CryptoLib_HMAC_Update(context, package, static_cast<size_t>(packageLength)) != 1 ||
        CryptoLib_HMAC_Final(context, mac, &macLength) != 1)
      status = VK_ERR_NO_MEMORY;
    if (context) CryptoLib_HMAC_CTX_free(context);
    if (status == VK_SUCCESS) *match = std::memcmp(mac, hmacValue, p.hashSize) == 0 ? 1 : 0;
  }
  FreeBlock(hmacKey, static_cast<size_t>(p.value1Length));
  FreeBlock(hmacValue, 0);
  return status;
}

namespace {

// From this many segments (2 MiB) on, the IVs are hashed on a second thread
// while the cipher runs: their digests cost a third of the cipher's time.
constexpr int64_t kThreadedIvSegments = 512;
// The cipher runs in pieces of this many segments (256 KiB), so that the
// first blocks are corrected while the piece is still in the cache.
constexpr int64_t kPieceSegments = 64;

// Segment i's first block, decrypted against the previous segment's last
// ciphertext block, corrected to the segment's own IV.
void CorrectFirstBlock(const uint8_t* data, uint8_t* out, int64_t segment, const uint8_t* iv) {
  const int64_t at = segment * kSegmentBytes;
  const uint8_t* chained = data + at - kAesBlockBytes;
  for (uint32_t k = 0; k < kAesBlockBytes; ++k) out[at + k] ^= chained[k] ^ iv[k];
}

// CBC: the segments are one cipher run over the whole package, as if they
// were chained, and each segment's first block is then corrected to the
// segment's own IV. The bulk costs what one cipher call costs.
int DecryptChained(const AgileKeyParams& p, const uint8_t* key, const uint8_t* data, uint8_t* out, int64_t bytes) {
  const SegmentIvs source(p);
  const int64_t segments = (bytes + kSegmentBytes - 1) / kSegmentBytes;
  uint8_t iv[kAesBlockBytes];
  source.Of(0, iv);
  // For large packages a second thread hashes the IVs of segments 1 onward
  // into ivs, in order, publishing how far it has come; once the cipher is
  // through, this thread takes the ones it has not reached.
  uint8_t* ivs = nullptr;
  std::atomic<int64_t> next{1}, ready{1};
  std::thread helper;
  if (segments >= kThreadedIvSegments) {
    ivs = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(segments), kAesBlockBytes, __LINE__, __FILE__));
    if (ivs) {
      try {
        helper = std::thread([&source, &next, &ready, ivs, segments] {
          for (int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < segments;) {
            source.Of(i, ivs + i * kAesBlockBytes);
            ready.store(i + 1, std::memory_order_release);
          }
        });
      } catch (...) {
        // No thread to be had: the IVs are hashed here as the pieces go.
      }
    }
  }
  const bool threaded = helper.joinable();
  AesDecryptor cipher(AesMode::Cbc, key, static_cast<int>(p.keyBits));
  int status = VK_SUCCESS;
  int64_t corrected = 1;  // segments below this one have their own IV
  for (int64_t at = 0; status == VK_SUCCESS && at < bytes; at += kPieceSegments * kSegmentBytes) {
    const int64_t n = std::min(kPieceSegments * kSegmentBytes, bytes - at);
    // A piece continues the chain from the last ciphertext block before it.
    status = cipher.Decrypt(at == 0 ? iv : data + at - kAesBlockBytes, data + at, out + at, static_cast<size_t>(n));
    const int64_t end = (at + n + kSegmentBytes - 1) / kSegmentBytes;
    const int64_t upTo = threaded ? std::min(end, ready.load(std::memory_order_acquire)) : end;
    for (; corrected < upTo; ++corrected) {
      if (threaded) {
        CorrectFirstBlock(data, out, corrected, ivs + corrected * kAesBlockBytes);
      } else {
        uint8_t own[kAesBlockBytes];
        source.Of(corrected, own);
        CorrectFirstBlock(data, out, corrected, own);
      }
    }
  }
  if (threaded) {
    // The thread takes no more segments; those it has not taken are hashed
    // here while it finishes the one in hand.
    const int64_t from = std::min(next.exchange(segments), segments);
    for (int64_t i = from; i < segments; ++i) source.Of(i, ivs + i * kAesBlockBytes);
    helper.join();
    for (; status == VK_SUCCESS && corrected < segments; ++corrected)
      CorrectFirstBlock(data, out, corrected, ivs + corrected * kAesBlockBytes);
  }
  if (ivs) V_LocalFree(ivs, __LINE__, __FILE__);
  return status;
}

// Any other chaining: segment by segment, each from its own IV.
int DecryptBySegment(const AgileKeyParams& p, const uint8_t* key, const uint8_t* data, uint8_t* out,
                     int64_t bytes) {
  const SegmentIvs ivs(p);
  AesDecryptor cipher(ChainingOf(p), key, static_cast<int>(p.keyBits));
  for (int64_t at = 0; at < bytes; at += kSegmentBytes) {
    uint8_t iv[kAesBlockBytes];
    ivs.Of(at / kSegmentBytes, iv);
    const int64_t n = std::min<int64_t>(kSegmentBytes, bytes - at);
    const int status = cipher.Decrypt(iv, data + at, out + at, static_cast<size_t>(n));
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace

int Decrypter_AgileDecryptSegments(const AgileKeyParams* keyData, const uint8_t* package, int32_t packageLength,
                                   int32_t* kind, const uint8_t* key, uint8_t** output, uint64_t* size) {
  if (!keyData || !package || !kind || !key || !output || !size) return VK_ERR_INVALID_PARAMETER;
  *output = nullptr;
  if (packageLength < 8) return VK_ERR_FORMAT;
  const AgileKeyParams& p = *keyData;
  uint32_t low = 0;
  std::memcpy(&low, package, 4);
  const int32_t streamSize = static_cast<int32_t>(low);
  const int64_t m = streamSize / kSegmentBytes;
  const int64_t t = streamSize % kSegmentBytes;
  const int64_t tr = t > 0 ? (t + p.blockSize - 1) / p.blockSize * p.blockSize : 0;
  // Every segment the size declares must be present.
  if (streamSize <= 0 || 8 + m * kSegmentBytes + tr > packageLength) return VK_ERR_FORMAT;
  // The last segment is decrypted whole (padded to the block); every byte of
  // the output is written, so it is not zeroed first.
  const int64_t bytes = m * kSegmentBytes + tr;
  uint8_t* out = Decrypter_AllocateOutput(static_cast<size_t>(bytes));
  if (!out) return VK_ERR_NO_MEMORY;
  int status = ChainingOf(p) == AesMode::Cbc ? DecryptChained(p, key, package + 8, out, bytes)
                                             : DecryptBySegment(p, key, package + 8, out, bytes);
  if (status == VK_SUCCESS) {
    // The kind comes from the end of the package: the last full segment and
    // the partial one, its padding cleared.
    std::memset(out + streamSize, 0, static_cast<size_t>(bytes - streamSize));
    const int64_t from = m >= 1 ? (m - 1) * kSegmentBytes : 0;
    const int64_t length = m >= 1 ? bytes - from : streamSize;
    if (Decrypter_PackageKind(out + from, static_cast<int32_t>(length), kind) != VK_SUCCESS) status = VK_ERR_FORMAT;
  }
  if (status != VK_SUCCESS) {
    V_LocalFree(out, __LINE__, __FILE__);
    return status;
  }
  *output = out;
  *size = static_cast<uint64_t>(static_cast<int64_t>(streamSize));
  return VK_SUCCESS;
}

int Decrypter_AgileDeriveKey(pugi::xml_document* document, const uint8_t* package, int32_t packageLength,
                             const char* password, int32_t* kind, uint8_t** output, uint64_t* size) {
  AgileEncryptionInfo info;
  std::memset(&info, 0, sizeof(info));
  int status = Decrypter_ParseAgileInfo(document, &info);
  uint8_t* hash = nullptr;
  uint8_t* key = nullptr;
  const size_t hashSize = info.passwordKey.hashSize;
  if (status == VK_SUCCESS) {
    hash = static_cast<uint8_t*>(V_LocalAllocInit(hashSize + 1, 1, __LINE__, __FILE__));
    status = hash ? Decrypter_AgileHashPassword(password, &info.passwordKey, hash) : VK_ERR_NO_MEMORY;
  }
  int32_t match = 0;
  if (status == VK_SUCCESS) status = Decrypter_AgileCheckVerifier(&info.passwordKey, hash, &match);
  if (status == VK_SUCCESS && !match) status = VK_ERR_WRONG_PASSWORD;
  if (status == VK_SUCCESS)
    status = Decrypter_AgileKeyDecrypt(info.encryptedKeyValue, info.encryptedKeyValueLength, hash, kBlockKeyKeyValue,
                                       &info.passwordKey, &key);
  if (status == VK_SUCCESS && info.keyData.value1Length > 0 && info.keyData.value2Length > 0) {
    status = Decrypter_AgileCheckIntegrity(&info.keyData, key, package, packageLength, &match);
    // The password was right, so a mismatch means altered or damaged data.
    if (status == VK_SUCCESS && !match) status = VK_ERR_FORMAT;
  }
  if (status == VK_SUCCESS)
    status = Decrypter_AgileDecryptSegments(&info.keyData, package, packageLength, kind, key, output, size);
  FreeBlock(key, static_cast<size_t>(info.encryptedKeyValueLength));
  FreeBlock(hash, hashSize);
  Decrypter_FreeAgileInfo(&info);
  return status;
}
