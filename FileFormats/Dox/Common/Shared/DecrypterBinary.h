// RC4 and RC4 CryptoAPI protection of the binary Office formats (workbooks,
// documents, presentations): password verification, the password sources of
// a load, per-block keys and the encrypted summary-information stream.
#ifndef VK_DOX_DECRYPTER_BINARY_H
#define VK_DOX_DECRYPTER_BINARY_H

#include <cstddef>
#include <cstdint>

struct FilterDataSlot;
struct FilterInfoRecord;
struct PasswordSource;
class CfbStream;

namespace Decrypter {

// keyKind of the RC4 scheme; CryptoAPI kinds are the key size in bits.
constexpr int32_t kKeyKindRc4 = 5;
constexpr int32_t kRc4KeyBytes = 5;
constexpr int32_t kCryptoApiKeyBytes = 20;

// The fields of a CryptoAPI header that the decryption uses, checked against
// the payload they came from.
struct CryptoApiHeader {
  uint32_t headerSize;
  uint32_t keyBits;  // 40 to 128 in steps of 8 (0 in the file means 40)
  const uint8_t* salt;                   // 16 bytes
  const uint8_t* encryptedVerifier;      // 16 bytes
  const uint8_t* encryptedVerifierHash;  // 20 bytes
};
// header: the FILEPASS payload after its encryption type (or a document's
// encryption header), from the version on. 1, or -9 for a header that is
// not CryptoAPI, is cut short or carries sizes the scheme does not have.
int ReadCryptoApiHeader(const uint8_t* header, size_t length, CryptoApiHeader* out);

// Verifies the password; on success *key holds the derived key (allocated
// with V_LocalAlloc when *key is null, else written there: 5 or 20 bytes)
// and *keyKind (may be null) the scheme. A failure leaves *key as it was.
int VerifyPasswordBinary(const uint8_t* header, size_t length, uint8_t** key, int32_t* keyKind,
                         const char* password);
int VerifyRc4(const uint8_t* header, size_t length, uint8_t** key, const char* password);
// *keyBits (may be null) receives the key size of the header.
int VerifyRc4CryptoApi(const uint8_t* header, size_t length, uint8_t** key, const char* password,
                       int32_t* keyBits);

// Tries the remembered password alone, or else the slot's cached password,
// the load options' password and the host callback in turn. errorHolder
// (may be null) receives the detailed status behind a -1863 result. On
// success a copy of the password goes to *rememberedPassword when given
// (V_LocalFree) and *key/*keyKind are set as by VerifyPasswordBinary.
int PasswordLoopBinary(const char* fileName, const uint8_t* header, size_t length, char** rememberedPassword,
                       PasswordSource* source, FilterDataSlot* slot, FilterInfoRecord* errorHolder,
                       uint8_t** key, int32_t* keyKind);

// In-place block decryption from block *counter (0 when null), which then
// advances by the number of blocks. Block i uses a fresh RC4 key.
int DecryptRc4Blocks(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize, uint32_t* counter);
int DecryptRc4(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize);
int DecryptRc4CryptoApiBlocks(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize,
                              int32_t keyBits, uint32_t* counter);
int DecryptRc4CryptoApi(const uint8_t* key, uint8_t* buffer, size_t length, int32_t blockSize, int32_t keyBits);
// The whole buffer under the one key of block number block.
int DecryptRc4CryptoApiBlock(const uint8_t* key, uint8_t* buffer, size_t length, int32_t keyBits,
                             uint32_t block);

// One entry of the descriptor array of the "encryption" stream.
struct StreamDescriptor {
  uint32_t streamOffset = 0;
  uint32_t streamSize = 0;
  uint16_t block = 0;
  uint8_t nameSize = 0;
  uint8_t flags = 0;
  uint16_t* name = nullptr;  // owned UTF-16 copy with terminator (V_LocalFree)
};
void FreeStreamDescriptor(StreamDescriptor* descriptor);
// Finds the descriptor named wanted (UTF-8) in a decrypted array: 1, -9 not
// found or malformed, -1 no memory.
int FindStreamDescriptor(const char* wanted, StreamDescriptor* descriptor, const uint8_t* array, size_t size);
// Decrypts one property stream of the "encryption" stream into a new kernel
// buffer (*output, V_LocalFree) of *outputSize bytes. A null stream is 1.
int DecryptCryptoApiStream(CfbStream* stream, const char* wanted, const uint8_t* key, int32_t keyBits,
                           uint8_t** output, uint32_t* outputSize);

}  // namespace Decrypter

namespace OfficeDecrypter {
// A UTF-16 text turned into UTF-8 for comparison.
class UINT16ORWIDE_2_UTF8 {
public:
  // units: count of 16-bit units, without a terminator.
  UINT16ORWIDE_2_UTF8(const uint16_t* text, size_t units);
  UINT16ORWIDE_2_UTF8() = default;
  virtual ~UINT16ORWIDE_2_UTF8();
  // Replaces the text with a conversion of count units; empty (null, length
  // 0) for a null array, a count of 0 or less, or a refused allocation.
  void FromUtf16(const uint16_t* text, int32_t count);
  UINT16ORWIDE_2_UTF8(const UINT16ORWIDE_2_UTF8&) = delete;
  UINT16ORWIDE_2_UTF8& operator=(const UINT16ORWIDE_2_UTF8&) = delete;
  // Null when memory ran out.
  const char* Utf8() const { return utf8_; }
  size_t Length() const { return length_; }

private:
  void Convert(const uint16_t* text, size_t units);
  void Release();
  size_t length_ = 0;
  char* utf8_ = nullptr;
  uint32_t* wide_ = nullptr;
};
}  // namespace OfficeDecrypter

#endif
