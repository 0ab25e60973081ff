// Password-protected Office files: classification of the host's file, the
// decryption of ECMA-376 encrypted packages (agile and standard) into memory
// or a temporary file, RC4 for the binary formats, and the kind of a
// decrypted package. Every Office plug-in carries this code.
#ifndef VK_DOX_DECRYPTER_H
#define VK_DOX_DECRYPTER_H

#include "Rc4.h"
#include <cstddef>
#include <cstdint>

#include "vkkrn_io.h"

struct FilterDataSlot;
struct FilterInfoRecord;
struct PasswordSource;
class CfbFile;
class CfbStream;
namespace pugi {
class xml_document;
}

// What the detection found.
enum OfficeFileKind : int32_t {
  kOfficeWordBinary = 3,
  kOfficePowerPointBinary = 4,
  kOfficeExcelBinary = 5,
  kOfficeOpenXml = 6,
};

// Kind of a decrypted OOXML package.
enum PackageKind : int32_t {
  kPackageDocx = 0,
  kPackageXlsx = 1,
  kPackagePptx = 2,
  // Expected by readers that take any package (the document properties).
  kAnyPackage = -1,
};

// Prefix of the temporary file of a kind ("tmp" for any other).
const char* Decrypter_TempPrefix(int32_t kind);
// Host format identifier written for a decrypted package of another kind.
int32_t Decrypter_HostFormat(int32_t kind);

// A decrypted package between decryption and the temporary file.
struct MemBuffer {
  uint8_t* data = nullptr;   // heap block (V_LocalAlloc family)
  uint64_t size = 0;
  uint64_t used = 0;
  intptr_t managed = 0;      // kernel-managed block, when one is recorded
  int32_t inManaged = 0;     // 1 when the data lives in the managed block
};
void MemBuffer_Free(MemBuffer* buffer);

// Classifies the open file; 1 when classified. *encrypted is set only where
// the file says so (the caller clears it first).
namespace Decrypter {
int DetectEncryptedCompoundFile(VKRHANDLE handle, int32_t* kind, int32_t* encrypted);
}

// Decrypts the encrypted package in the open compound file. The caller frees
// *output with V_LocalFree whenever it is set, whatever the status.
int Decrypter_DecryptPackage(VKRHANDLE handle, const char* password, uint8_t** output, uint64_t* size,
                             int32_t* kind);

// Asks for the password (remembered, load options, host callback), decrypts,
// checks the kind and writes the package to a new temporary file whose path
// goes to tempPath (260 bytes). source, slot and errorRecord may be null.
// expectedKind kAnyPackage accepts every kind.
int Decrypter_DecryptToTempFile(const char* fileName, VKRHANDLE handle, int32_t expectedKind,
                                PasswordSource* source, FilterDataSlot* slot,
                                FilterInfoRecord* errorRecord, char* tempPath);

// Holders of compound files and streams opened here.
void Decrypter_DeleteStorage(int line, const char* file, CfbFile** holder);
void Decrypter_DeleteStream(int line, const char* file, CfbStream** holder);
void Decrypter_MutexCleanup(void* mutex, void* createdFlag);
// Wipes a password text and frees it (V_FreeBuffer); null is ignored.
void Decrypter_ReleasePassword(char* text);
// Makes text the slot's cached password, releasing the previous one.
void Decrypter_RememberPassword(FilterDataSlot* slot, char* text);

// Kind of a decrypted package from its zip central directory: 1 or -9.
int Decrypter_PackageKind(const uint8_t* bytes, int32_t length, int32_t* kind);

// ---- Agile encryption ---------------------------------------------------------

struct AgileKeyParams {
  uint32_t saltSize;
  uint32_t blockSize;
  uint32_t keyBits;
  uint32_t hashSize;
  int32_t spinCount;
  char cipherAlgorithm[9];
  char cipherChaining[16];
  char hashAlgorithm[11];
  uint8_t* saltValue;
  uint8_t* value1;
  int32_t value1Length;
  uint8_t* value2;
  int32_t value2Length;
};

struct AgileEncryptionInfo {
  AgileKeyParams keyData;        // values: encryptedHmacKey, encryptedHmacValue
  AgileKeyParams passwordKey;    // values: encryptedVerifierHashInput, encryptedVerifierHashValue
  uint8_t* encryptedKeyValue;
  int32_t encryptedKeyValueLength;
};

int Decrypter_AgileDeriveKey(pugi::xml_document* document, const uint8_t* package, int32_t packageLength,
                             const char* password, int32_t* kind, uint8_t** output, uint64_t* size);
int Decrypter_ParseAgileInfo(pugi::xml_document* document, AgileEncryptionInfo* info);
int Decrypter_Base64Decode(const char* text, uint8_t** output, uint32_t expectedLength);
int Decrypter_AgileHashPassword(const char* password, const AgileKeyParams* params, uint8_t* hash);
int Decrypter_AgileKeyDecrypt(const uint8_t* input, int32_t length, const uint8_t* passwordHash,
                              const uint8_t* blockKey, const AgileKeyParams* params, uint8_t** output);
int Decrypter_AgileDataDecrypt(const uint8_t* input, int32_t length, const uint8_t* key,
                               const uint8_t* blockKey, int32_t blockKeyLength, const AgileKeyParams* params,
                               uint8_t** output);
int Decrypter_AgileCheckVerifier(const AgileKeyParams* params, const uint8_t* passwordHash, int32_t* match);
int Decrypter_AgileCheckIntegrity(const AgileKeyParams* keyData, const uint8_t* key, const uint8_t* package,
                                  int32_t packageLength, int32_t* match);
int Decrypter_AgileDecryptSegments(const AgileKeyParams* keyData, const uint8_t* package, int32_t packageLength,
                                   int32_t* kind, const uint8_t* key, uint8_t** output, uint64_t* size);
void Decrypter_FreeAgileInfo(AgileEncryptionInfo* info);
// A block for a decrypted package (V_LocalFree), on huge pages where it can.
uint8_t* Decrypter_AllocateOutput(size_t bytes);

// ---- Standard encryption and RC4 --------------------------------------------------

int Decrypter_StandardDeriveKey(const uint8_t* info, int32_t infoLength, const uint8_t* package,
                                int32_t packageLength, const char* password, int32_t* kind, uint8_t** output,
                                uint64_t* size);

// The fields of a standard EncryptionInfo that take part in the decryption.
struct StandardEncryptionHeader {
  uint32_t headerSize;
  uint32_t flags;
  uint32_t algId;
  uint32_t algIdHash;
  uint32_t keyBits;
  uint32_t saltSize;
};
// Reads and checks the header from the stream bytes after offset 8: 1 or -9.
int Decrypter_StandardReadHeader(const uint8_t* info, int32_t infoLength, StandardEncryptionHeader* header);
int Decrypter_StandardHashPassword(const uint8_t* salt, const char* password,
                                   const StandardEncryptionHeader* header, uint8_t* key);
int Decrypter_StandardKeyFromHash(const uint8_t* hash, int32_t hashLength, uint8_t* key, int32_t keyBits);
// verifier: the 68-byte EncryptionVerifier.
int Decrypter_StandardCheckVerifier(const uint8_t* key, const uint8_t* verifier,
                                    const StandardEncryptionHeader* header, int32_t* match);
int Decrypter_AesEcbDecrypt(const uint8_t* input, int32_t length, const uint8_t* key, int32_t keyBits,
                            uint8_t** output);
int Decrypter_StandardDecryptPackage(const StandardEncryptionHeader* header, const uint8_t* package,
                                     int32_t packageLength, int32_t* kind, const uint8_t* key,
                                     uint8_t** output, uint64_t* size);

// RC4 for the legacy binary formats comes from Rc4.h.

#endif
