// RC4 (MD5 keys) and RC4 CryptoAPI (SHA-1 keys) of the binary Office formats.
#include "DecrypterBinary.h"

#include <cstring>

#include "CompoundFileStream.h"
#include "CryptoLib.h"
#include "Decrypter.h"
#include "PluginMutex.h"
#include "Rc4.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace decrypter_binary_detail {

uint32_t Le32At(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Kernel blocks that held key material are wiped before release.
class SecretBlock {
public:
  ~SecretBlock() { Release(); }
  void Release() {
    if (data) {
      std::memset(data, 0, static_cast<size_t>(length));
      V_LocalFree(data, __LINE__, __FILE__);
    }
    data = nullptr;
    length = 0;
  }
  uint8_t* data = nullptr;
  int32_t length = 0;
};

// The RC4 state and digests live on the stack; wipe them on the way out.
template <typename T>
void Wipe(T& value) {
  volatile uint8_t* bytes = reinterpret_cast<volatile uint8_t*>(&value);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = 0;
}

bool IsRc4Version(const uint8_t* header) { return Le16At(header) == 1 && Le16At(header + 2) == 1; }
bool IsCryptoApiVersion(const uint8_t* header) {
  const uint16_t major = Le16At(header);
  return major >= 2 && major <= 4 && Le16At(header + 2) == 2;
}

// The RC4 key of a CryptoAPI block: 40-bit keys are padded to 16 bytes.
int CryptoApiKeyLength(int32_t keyBits) { return keyBits == 40 ? 16 : keyBits / 8; }
bool ValidKeyBits(int32_t keyBits) { return keyBits >= 40 && keyBits <= 128 && keyBits % 8 == 0; }

void CryptoApiBlockKey(const uint8_t* baseKey, int32_t keyBits, uint32_t block, uint8_t* rc4Key) {
  uint8_t blockBytes[4];
  PutLe32(blockBytes, block);
  uint8_t digest[20];
  NamedDigest sha1("SHA1");
  sha1.Update(baseKey, Decrypter::kCryptoApiKeyBytes);
  sha1.Update(blockBytes, 4);
  sha1.Final(digest);
  std::memset(rc4Key, 0, 16);
  std::memcpy(rc4Key, digest, static_cast<size_t>(keyBits == 40 ? 5 : keyBits / 8));
  Wipe(digest);
}

void Rc4BlockKey(const uint8_t* baseKey, uint32_t block, uint8_t* rc4Key) {
  uint8_t blockBytes[4];
  PutLe32(blockBytes, block);
  NamedDigest md5("MD5");
  md5.Update(baseKey, Decrypter::kRc4KeyBytes);
  md5.Update(blockBytes, 4);
  md5.Final(rc4Key);
}

// Stores a derived key in the caller's pointer (allocating when it is null).
int StoreKey(uint8_t** key, const uint8_t* value, int32_t length) {
  if (!*key) {
    *key = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(length), 1, __LINE__, __FILE__));
    if (!*key) return VK_ERR_NO_MEMORY;
  }
  std::memcpy(*key, value, static_cast<size_t>(length));
  return VK_SUCCESS;
}

enum class BlockScheme { Rc4, CryptoApi };

int DecryptBlocks(BlockScheme scheme, const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize,
                  int32_t keyBits, uint32_t* counter) {
  if (!key || (!buffer && length) || blockSize <= 0) return VK_ERR_INVALID_PARAMETER;
  if (scheme == BlockScheme::CryptoApi && !ValidKeyBits(keyBits)) return VK_ERR_FORMAT;
  if (length == 0) return VK_SUCCESS;
  PluginMutexHold hold;
  const int bound = CryptoLib_Load();
  if (bound != VK_SUCCESS) return bound;
  const uint32_t first = counter ? *counter : 0;
  const size_t size = static_cast<size_t>(blockSize);
  const size_t blocks = (length + size - 1) / size;
  const int rc4KeyLength = scheme == BlockScheme::Rc4 ? 16 : CryptoApiKeyLength(keyBits);
  uint8_t rc4Key[16];
  Rc4State state;
  for (size_t i = 0; i < blocks; ++i) {
    const uint32_t block = first + static_cast<uint32_t>(i);
    if (scheme == BlockScheme::Rc4) Rc4BlockKey(key, block, rc4Key);
    else CryptoApiBlockKey(key, keyBits, block, rc4Key);
    Rc4_SetKey(rc4Key, rc4KeyLength, &state);
    const size_t offset = i * size;
    const size_t part = length - offset < size ? length - offset : size;
    Rc4_Process(buffer + offset, static_cast<int32_t>(part), &state);
  }
  Wipe(rc4Key);
  Wipe(state);
  if (counter) *counter = first + static_cast<uint32_t>(blocks);
  return VK_SUCCESS;
}

// P = the password as UTF-16LE bytes.
int PasswordUnits(const char* password, SecretBlock* out) {
  return Decrypter_PasswordBytes(password, &out->data, &out->length);
}

bool IsFailure(int status) { return status != VK_SUCCESS; }

// A copy of text in a kernel block (V_LocalFree).
char* CopyPassword(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, __LINE__, __FILE__));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace decrypter_binary_detail

namespace dbd = decrypter_binary_detail;

int Decrypter::ReadCryptoApiHeader(const uint8_t* header, size_t length, CryptoApiHeader* out) {
  if (!header || !out) return VK_ERR_INVALID_PARAMETER;
  if (length < 12 || !dbd::IsCryptoApiVersion(header)) return VK_ERR_FORMAT;
  const uint32_t headerSize = dbd::Le32At(header + 8);
  // The fixed part of the EncryptionHeader is 32 bytes; the verifier block
  // after it must lie inside the payload.
  if (headerSize < 32 || uint64_t{headerSize} + 72 > length) return VK_ERR_FORMAT;
  uint32_t keyBits = dbd::Le32At(header + 28);
  if (keyBits == 0) keyBits = 40;
  if (!dbd::ValidKeyBits(static_cast<int32_t>(keyBits))) return VK_ERR_FORMAT;
  const uint8_t* verifier = header + 12 + headerSize;
  if (dbd::Le32At(verifier) != 16 || dbd::Le32At(verifier + 36) != 20) return VK_ERR_FORMAT;
  out->headerSize = headerSize;
  out->keyBits = keyBits;
  out->salt = verifier + 4;
  out->encryptedVerifier = verifier + 20;
  out->encryptedVerifierHash = verifier + 40;
  return VK_SUCCESS;
}

int Decrypter::VerifyRc4(const uint8_t* header, size_t length, uint8_t** key, const char* password) {
  if (!header || !key) return VK_ERR_INVALID_PARAMETER;
  if (!password) return VK_ERR_NO_PASSWORD;
  if (length < 52 || !dbd::IsRc4Version(header)) return VK_ERR_FORMAT;
  dbd::SecretBlock units;
  int status = dbd::PasswordUnits(password, &units);
  if (dbd::IsFailure(status)) return status;
  uint8_t h0[16];
  NamedDigest first("MD5");
  first.Update(units.data, static_cast<size_t>(units.length));
  first.Final(h0);
  uint8_t truncated[16];
  NamedDigest second("MD5");
  for (int i = 0; i < 16; ++i) {
    second.Update(h0, 5);
    second.Update(header + 4, 16);
  }
  second.Final(truncated);
  uint8_t rc4Key[16];
  dbd::Rc4BlockKey(truncated, 0, rc4Key);
  Rc4State state;
  Rc4_SetKey(rc4Key, 16, &state);
  uint8_t verifier[32];
  std::memcpy(verifier, header + 20, 32);
  Rc4_Process(verifier, 32, &state);
  uint8_t check[16];
  NamedDigest third("MD5");
  third.Update(verifier, 16);
  third.Final(check);
  const bool match = std::memcmp(check, verifier + 16, 16) == 0;
  status = match ? dbd::StoreKey(key, truncated, kRc4KeyBytes) : VK_ERR_WRONG_PASSWORD;
  dbd::Wipe(h0);
  dbd::Wipe(truncated);
  dbd::Wipe(rc4Key);
  dbd::Wipe(state);
  dbd::Wipe(verifier);
  return status;
}

int Decrypter::VerifyRc4CryptoApi(const uint8_t* header, size_t length, uint8_t** key, const char* password,
                                  int32_t* keyBits) {
  if (!header || !key) return VK_ERR_INVALID_PARAMETER;
  if (!password) return VK_ERR_NO_PASSWORD;
  CryptoApiHeader fields;
  int status = ReadCryptoApiHeader(header, length, &fields);
  if (dbd::IsFailure(status)) return status;
  dbd::SecretBlock units;
  status = dbd::PasswordUnits(password, &units);
  if (dbd::IsFailure(status)) return status;
  uint8_t h0[20];
  NamedDigest sha1("SHA1");
  sha1.Update(fields.salt, 16);
  sha1.Update(units.data, static_cast<size_t>(units.length));
  sha1.Final(h0);
  const int32_t bits = static_cast<int32_t>(fields.keyBits);
  uint8_t rc4Key[16];
  dbd::CryptoApiBlockKey(h0, bits, 0, rc4Key);
  Rc4State state;
  Rc4_SetKey(rc4Key, dbd::CryptoApiKeyLength(bits), &state);
  uint8_t verifier[36];
  std::memcpy(verifier, fields.encryptedVerifier, 16);
  std::memcpy(verifier + 16, fields.encryptedVerifierHash, 20);
  Rc4_Process(verifier, 36, &state);
  uint8_t check[20];
  NamedDigest hash("SHA1");
  hash.Update(verifier, 16);
  hash.Final(check);
  const bool match = std::memcmp(check, verifier + 16, 20) == 0;
  status = match ? dbd::StoreKey(key, h0, kCryptoApiKeyBytes) : VK_ERR_WRONG_PASSWORD;
  if (status == VK_SUCCESS && keyBits) *keyBits = bits;
  dbd::Wipe(h0);
  dbd::Wipe(rc4Key);
  dbd::Wipe(state);
  dbd::Wipe(verifier);
  return status;
}

int Decrypter::VerifyPasswordBinary(const uint8_t* header, size_t length, uint8_t** key, int32_t* keyKind,
                                    const char* password) {
  if (!header || !key) return VK_ERR_INVALID_PARAMETER;
  if (!password) return VK_ERR_NO_PASSWORD;
  int status = CryptoLib_Load();
  if (status != VK_SUCCESS) {
    CryptoLib_Unload();
    return status;
  }
  if (length < 4) {
    status = VK_ERR_FORMAT;
  } else if (dbd::IsRc4Version(header)) {
    status = VerifyRc4(header, length, key, password);
    if (status == VK_SUCCESS && keyKind) *keyKind = kKeyKindRc4;
  } else if (dbd::IsCryptoApiVersion(header)) {
    int32_t bits = 0;
    status = VerifyRc4CryptoApi(header, length, key, password, &bits);
    if (status == VK_SUCCESS && keyKind) *keyKind = bits;
  } else {
    status = VK_ERR_FORMAT;
  }
  CryptoLib_Unload();
  return status;
}

namespace decrypter_binary_detail {

// The loop's state: which source gave the password under test, and the
// callback's latest buffer (owned here until it is cached or released).
struct PasswordLoopState {
  char* held = nullptr;
  bool lastFromCallback = false;
  bool optionsTried = false;
  bool bufferCameBack = false;
};

// Maps a failure onto the error holder: -9 and callback results of -1863
// or above 1 pass unchanged.
int HoldError(FilterInfoRecord* errorHolder, int status, bool fromCallback) {
  if (!errorHolder || status == VK_SUCCESS || status == VK_ERR_FORMAT) return status;
  if (fromCallback && (status == VK_ERR_DETAIL_STORED || status > 1)) return status;
  errorHolder->DetailStatus = status;
  return VK_ERR_DETAIL_STORED;
}

}  // namespace decrypter_binary_detail

int Decrypter::PasswordLoopBinary(const char* fileName, const uint8_t* header, size_t length,
                                  char** rememberedPassword, PasswordSource* source, FilterDataSlot* slot,
                                  FilterInfoRecord* errorHolder, uint8_t** key, int32_t* keyKind) {
  if (!header || !key || !keyKind) return VK_ERR_INVALID_PARAMETER;
  PluginMutexHold hold;
  if (rememberedPassword && *rememberedPassword) {
    const int status = VerifyPasswordBinary(header, length, key, keyKind, *rememberedPassword);
    return dbd::HoldError(errorHolder, status, false);
  }
  dbd::PasswordLoopState loop;
  int status = VK_ERR_NO_PASSWORD;
  bool callbackStatus = false;
  const char* working = nullptr;
  bool slotTried = false;
  for (;;) {
    const char* attempt = nullptr;
    loop.lastFromCallback = false;
    if (!slotTried && slot && slot->Password) {
      slotTried = true;
      attempt = slot->Password;
    } else {
      slotTried = true;
      if (!source) {
        status = VK_ERR_NO_PASSWORD;
        break;
      }
      const bool hasOptions = source->Password && *source->Password;
      if (hasOptions && !loop.optionsTried) {
        loop.optionsTried = true;
        attempt = source->Password;
      } else if (!source->Callback) {
        status = hasOptions ? VK_ERR_WRONG_PASSWORD : VK_ERR_NO_PASSWORD;
        break;
      } else {
        char* text = nullptr;
        const int answer = source->Callback(fileName, &text, source->UserData);
        if (answer != 1) {
          if (text != loop.held) Decrypter_ReleasePassword(text);
          status = answer;
          callbackStatus = true;
          break;
        }
        if (!text || text == loop.held) {
          if (text) loop.bufferCameBack = true;
          status = hasOptions || loop.bufferCameBack ? VK_ERR_WRONG_PASSWORD : VK_ERR_NO_PASSWORD;
          break;
        }
        Decrypter_ReleasePassword(loop.held);
        loop.held = text;
        loop.bufferCameBack = true;
        loop.lastFromCallback = true;
        attempt = text;
      }
    }
    status = VerifyPasswordBinary(header, length, key, keyKind, attempt);
    if (status == VK_SUCCESS) {
      working = attempt;
      break;
    }
    if (status != VK_ERR_WRONG_PASSWORD) break;
  }
  if (status == VK_SUCCESS && rememberedPassword) {
    *rememberedPassword = dbd::CopyPassword(working);
    if (!*rememberedPassword) status = VK_ERR_NO_MEMORY;
  }
  // The callback's answer that was tried last is cached for the next load.
  if (loop.held && loop.lastFromCallback && slot) {
    Decrypter_RememberPassword(slot, loop.held);
  } else {
    Decrypter_ReleasePassword(loop.held);
  }
  return dbd::HoldError(errorHolder, status, callbackStatus);
}

int Decrypter::DecryptRc4Blocks(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize,
                                uint32_t* counter) {
  return dbd::DecryptBlocks(dbd::BlockScheme::Rc4, key, buffer, length, blockSize, 0, counter);
}

int Decrypter::DecryptRc4(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize) {
  return DecryptRc4Blocks(key, buffer, length, blockSize, nullptr);
}

int Decrypter::DecryptRc4CryptoApiBlocks(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize,
                                         int32_t keyBits, uint32_t* counter) {
  return dbd::DecryptBlocks(dbd::BlockScheme::CryptoApi, key, buffer, length, blockSize, keyBits, counter);
}

int Decrypter::DecryptRc4CryptoApi(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize,
                                   int32_t keyBits) {
  return DecryptRc4CryptoApiBlocks(key, buffer, length, blockSize, keyBits, nullptr);
}

int Decrypter::DecryptRc4CryptoApiBlock(const uint8_t* key, uint8_t* buffer, size_t length, int32_t keyBits,
                                        uint32_t block) {
  if (!key || (!buffer && length)) return VK_ERR_INVALID_PARAMETER;
  if (!dbd::ValidKeyBits(keyBits)) return VK_ERR_FORMAT;
  const int bound = CryptoLib_Load();
  if (bound != VK_SUCCESS) return bound;
  uint8_t rc4Key[16];
  dbd::CryptoApiBlockKey(key, keyBits, block, rc4Key);
  Rc4State state;
  Rc4_SetKey(rc4Key, dbd::CryptoApiKeyLength(keyBits), &state);
  // Rc4_Process takes 32-bit lengths; the keystream carries across calls.
  while (length) {
    const size_t part = length > 0x40000000u ? 0x40000000u : length;
    Rc4_Process(buffer, static_cast<int32_t>(part), &state);
    buffer += part;
    length -= part;
  }
  dbd::Wipe(rc4Key);
  dbd::Wipe(state);
  return VK_SUCCESS;
}

void Decrypter::FreeStreamDescriptor(StreamDescriptor* descriptor) {
  if (!descriptor) return;
  if (descriptor->name) V_LocalFree(descriptor->name, __LINE__, __FILE__);
  *descriptor = StreamDescriptor();
}

int Decrypter::FindStreamDescriptor(const char* wanted, StreamDescriptor* descriptor, const uint8_t* array,
                                    size_t size) {
  if (!wanted || !descriptor || (!array && size)) return VK_ERR_INVALID_PARAMETER;
  if (size < 4) return VK_ERR_FORMAT;
  const uint32_t count = dbd::Le32At(array);
  const size_t wantedLength = std::strlen(wanted);
  size_t position = 4;
  // Every descriptor takes at least 18 bytes, so the array bounds the loop.
  for (uint32_t i = 0; i < count && position + 16 <= size; ++i) {
    const uint8_t* entry = array + position;
    const size_t nameSize = entry[10];
    const size_t nameBytes = 2 * (nameSize + 1);
    if (nameBytes > size - position - 16) return VK_ERR_FORMAT;
    uint16_t* name = static_cast<uint16_t*>(V_LocalAlloc(nameSize + 1, 2, __LINE__, __FILE__));
    if (!name) return VK_ERR_NO_MEMORY;
    for (size_t k = 0; k <= nameSize; ++k) name[k] = dbd::Le16At(entry + 16 + 2 * k);
    OfficeDecrypter::UINT16ORWIDE_2_UTF8 text(name, nameSize);
    if (!text.Utf8()) {
      V_LocalFree(name, __LINE__, __FILE__);
      return VK_ERR_NO_MEMORY;
    }
    if (text.Length() == wantedLength && std::memcmp(text.Utf8(), wanted, wantedLength) == 0) {
      FreeStreamDescriptor(descriptor);
      descriptor->streamOffset = dbd::Le32At(entry);
      descriptor->streamSize = dbd::Le32At(entry + 4);
      descriptor->block = dbd::Le16At(entry + 8);
      descriptor->nameSize = entry[10];
      descriptor->flags = entry[11];
      descriptor->name = name;
      return VK_SUCCESS;
    }
    V_LocalFree(name, __LINE__, __FILE__);
    position += 16 + nameBytes;
  }
  return VK_ERR_FORMAT;
}

namespace decrypter_binary_detail {

// Reads length bytes at position of the stream into a new kernel block;
// a range outside the stream is -7 before anything is allocated.
int ReadStreamRange(CfbStream* stream, uint64_t position, uint64_t length, uint8_t** out) {
  const uint64_t size = CfbStream::Size(stream);
  if (position > size || length > size - position) return VK_ERR_FILE_READ;
  *out = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(length ? length : 1), 1, __LINE__, __FILE__));
  if (!*out) return VK_ERR_NO_MEMORY;
  CfbStream_Seek(stream, position);
  if (CfbStream_ReadIfOpen(stream, *out, length) != length) {
    V_LocalFree(*out, __LINE__, __FILE__);
    *out = nullptr;
    return VK_ERR_FILE_READ;
  }
  return VK_SUCCESS;
}

}  // namespace decrypter_binary_detail

int Decrypter::DecryptCryptoApiStream(CfbStream* stream, const char* wanted, const uint8_t* key, int32_t keyBits,
                                      uint8_t** output, uint32_t* outputSize) {
  if (!stream) return VK_SUCCESS;
  if (!wanted || !key || !output || !outputSize) return VK_ERR_INVALID_PARAMETER;
  PluginMutexHold hold;
  uint8_t head[8];
  CfbStream_Seek(stream, 0);
  if (CfbStream::Size(stream) < 8 || CfbStream_ReadIfOpen(stream, head, 8) != 8) return VK_ERR_FILE_READ;
  int status = DecryptRc4CryptoApiBlock(key, head, 8, keyBits, 0);
  if (status != VK_SUCCESS) return status;
  dbd::SecretBlock array;
  status = dbd::ReadStreamRange(stream, dbd::Le32At(head), dbd::Le32At(head + 4), &array.data);
  if (status != VK_SUCCESS) return status;
  array.length = static_cast<int32_t>(dbd::Le32At(head + 4));
  status = DecryptRc4CryptoApiBlock(key, array.data, static_cast<size_t>(array.length), keyBits, 0);
  if (status != VK_SUCCESS) return status;
  StreamDescriptor descriptor;
  status = FindStreamDescriptor(wanted, &descriptor, array.data, static_cast<size_t>(array.length));
  if (status != VK_SUCCESS) return status;
  uint8_t* data = nullptr;
  status = dbd::ReadStreamRange(stream, descriptor.streamOffset, descriptor.streamSize, &data);
  if (status == VK_SUCCESS) {
    status = DecryptRc4CryptoApiBlock(key, data, descriptor.streamSize, keyBits, descriptor.block);
    if (status == VK_SUCCESS) {
      *output = data;
      *outputSize = descriptor.streamSize;
    } else {
      V_LocalFree(data, __LINE__, __FILE__);
    }
  }
  FreeStreamDescriptor(&descriptor);
  return status;
}

OfficeDecrypter::UINT16ORWIDE_2_UTF8::UINT16ORWIDE_2_UTF8(const uint16_t* text, size_t units) {
  Convert(text, units);
}

void OfficeDecrypter::UINT16ORWIDE_2_UTF8::FromUtf16(const uint16_t* text, int32_t count) {
  Release();
  if (!text || count <= 0) return;
  Convert(text, static_cast<size_t>(count));
}

void OfficeDecrypter::UINT16ORWIDE_2_UTF8::Release() {
  if (utf8_) V_LocalFree(utf8_, __LINE__, __FILE__);
  if (wide_) V_LocalFree(wide_, __LINE__, __FILE__);
  utf8_ = nullptr;
  wide_ = nullptr;
  length_ = 0;
}

void OfficeDecrypter::UINT16ORWIDE_2_UTF8::Convert(const uint16_t* text, size_t units) {
  wide_ = static_cast<uint32_t*>(V_LocalAlloc(units + 1, sizeof(uint32_t), __LINE__, __FILE__));
  utf8_ = static_cast<char*>(V_LocalAlloc(units * 3 + 1, 1, __LINE__, __FILE__));
  if (!wide_ || !utf8_) {
    if (utf8_) V_LocalFree(utf8_, __LINE__, __FILE__);
    utf8_ = nullptr;
    return;
  }
  for (size_t i = 0; i < units; ++i) wide_[i] = text[i];
  // A surrogate pair takes 4 bytes for its 2 units; a lone one becomes U+FFFD.
  size_t n = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = wide_[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && wide_[i + 1] >= 0xDC00 && wide_[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide_[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      utf8_[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      utf8_[n++] = static_cast<char>(0xC0 | c >> 6);
      utf8_[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8_[n++] = static_cast<char>(0xE0 | c >> 12);
      utf8_[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8_[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8_[n++] = static_cast<char>(0xF0 | c >> 18);
      utf8_[n++] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8_[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8_[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  utf8_[n] = '\0';
  length_ = n;
}

OfficeDecrypter::UINT16ORWIDE_2_UTF8::~UINT16ORWIDE_2_UTF8() { Release(); }
