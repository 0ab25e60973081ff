/*
 * Derives the keys and password entries of the PDF standard security handler with MD5 and RC4,
 * writes the encryption dictionary, and encrypts object data in place. pdfwrt_setupSecurity fills
 * doc->security; later calls take the key and the on flag from there, so it has to run before an
 * object is encrypted. The weak form uses a 5-byte key, the strong one 16 bytes with 50 more hash
 * rounds and 19 more cipher passes.
 */
#include "PdfWrtSecurity.h"

#include <cstring>

#include "Rc4.h"
#include "PdfMd5.h"
#include "PdfWrtDoc.h"
#include "vkkrn.h"

namespace {

const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

void Rc4(const uint8_t* key, int32_t keyLength, uint8_t* data, int32_t length) {
  Rc4State state;
  Rc4_SetKey(key, keyLength, &state);
  Rc4_Process(data, length, &state);
}

void Rehash50(Md5Context* ctx) {
  for (int i = 0; i < 50; ++i) {
    uint8_t previous[16];
    std::memcpy(previous, ctx->digest, 16);
    Md5_Init(ctx);
    Md5_Update(ctx, previous, 16);
    Md5_Final(ctx);
  }
}

// Adds 19 RC4 layers, each with every key byte XORed with the pass number: 0x28 becomes 0x2B in
// pass 3. keyLength must not exceed the 16 bytes of k.
void Rc4Passes(const uint8_t* key, int32_t keyLength, uint8_t* data, int32_t length) {
  for (int i = 1; i <= 19; ++i) {
    uint8_t k[16];
    for (int j = 0; j < keyLength; ++j) k[j] = static_cast<uint8_t>(key[j] ^ i);
    Rc4(k, keyLength, data, length);
  }
}

}  // namespace

// Fills all 32 bytes, without a terminator. "abc" gives 3 bytes and the first 29 of the padding,
// null or empty gives the whole padding, and bytes past the 32nd are dropped.
void pdfwrt_padPassword(const char* password, uint8_t out[32]) {
  const size_t n = password ? std::strlen(password) : 0;
  const size_t take = n < 32 ? n : 32;
  if (take) std::memcpy(out, password, take);
  std::memcpy(out + take, kPadding, 32 - take);
}

// The owner password makes the key and the padded user password is the data, so the owner password
// can recover the user's. An empty owner password falls back to the user's.
void pdfwrt_computeOwnerEntry(int32_t strong, int32_t keyLength, const char* owner, const char* user,
                              uint8_t out[32]) {
  uint8_t padded[32];
  pdfwrt_padPassword(owner && *owner ? owner : user, padded);
  Md5Context ctx;
  Md5_Init(&ctx);
  Md5_Update(&ctx, padded, 32);
  Md5_Final(&ctx);
  if (strong) Rehash50(&ctx);
  pdfwrt_padPassword(user, out);
  Rc4(ctx.digest, keyLength, out, 32);
  if (strong) Rc4Passes(ctx.digest, keyLength, out, 32);
}

void pdfwrt_computeFileKey(int32_t strong, const char* user, const uint8_t owner[32], int32_t permissions,
                           const uint8_t fileId[16], int32_t keyLength, uint8_t key[16]) {
  uint8_t padded[32];
  pdfwrt_padPassword(user, padded);
  const uint32_t p = static_cast<uint32_t>(permissions);
  // Low byte first whatever the machine's byte order: -3904 (0xFFFFF0C0) is hashed as C0 F0 FF FF.
  const uint8_t pBytes[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
  Md5Context ctx;
  Md5_Init(&ctx);
  Md5_Update(&ctx, padded, 32);
  Md5_Update(&ctx, owner, 32);
  Md5_Update(&ctx, pBytes, 4);
  Md5_Update(&ctx, fileId, 16);
  Md5_Final(&ctx);
  if (strong) {
    for (int i = 0; i < 50; ++i) {
      uint8_t previous[16];
      std::memcpy(previous, ctx.digest, 16);
      Md5_Init(&ctx);
      // Only the keyLength bytes that form the key go round again, whereas Rehash50 takes all 16.
      Md5_Update(&ctx, previous, static_cast<uint32_t>(keyLength));
      Md5_Final(&ctx);
    }
  }
  std::memcpy(key, ctx.digest, static_cast<size_t>(keyLength));
}

void pdfwrt_computeUserEntry(int32_t strong, int32_t keyLength, const char* user, const uint8_t owner[32],
                             int32_t permissions, const uint8_t fileId[16], uint8_t out[32]) {
  uint8_t key[16];
  pdfwrt_computeFileKey(strong, user, owner, permissions, fileId, keyLength, key);
  // The weak entry is the encrypted padding alone. The strong one encrypts a hash of padding and
  // file identifier, which fills 16 bytes; the rest is zeroed.
  if (!strong) {
    std::memcpy(out, kPadding, 32);
    Rc4(key, keyLength, out, 32);
    return;
  }
  Md5Context ctx;
  Md5_Init(&ctx);
  Md5_Update(&ctx, kPadding, 32);
  Md5_Update(&ctx, fileId, 16);
  Md5_Final(&ctx);
  std::memcpy(out, ctx.digest, 16);
  Rc4(key, keyLength, out, 16);
  Rc4Passes(key, keyLength, out, 16);
  std::memset(out + 16, 0, 16);
}

void pdfwrt_encryptObjectData(int32_t number, int32_t generation, const uint8_t* key, int32_t keyLength,
                              uint8_t* data, uint64_t length) {
  // Object number and generation enter the key, so equal data in two objects encrypts differently.
  // The RC4 key is five bytes longer than the file key but at most 16: 5 gives 10, 16 stays 16.
  uint8_t salt[5] = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(generation),
                     uint8_t(generation >> 8)};
  Md5Context ctx;
  Md5_Init(&ctx);
  Md5_Update(&ctx, key, static_cast<uint32_t>(keyLength));
  Md5_Update(&ctx, salt, 5);
  Md5_Final(&ctx);
  const int32_t objectKeyLength = keyLength + 5 < 16 ? keyLength + 5 : 16;
  Rc4State state;
  Rc4_SetKey(ctx.digest, objectKeyLength, &state);
  // One state runs through all chunks, so the key stream continues across their borders; the chunk
  // limit keeps the count within int32_t.
  while (length > 0) {
    const int32_t chunk = length > 0x40000000 ? 0x40000000 : static_cast<int32_t>(length);
    Rc4_Process(data, chunk, &state);
    data += chunk;
    length -= static_cast<uint64_t>(chunk);
  }
}

void pdfwrt_setupSecurity(PDFWRTDoc* doc, const char* user, const char* owner, int32_t strong,
                          int32_t permissions) {
  PdfSecurity& s = doc->security;
  if (!user || !owner) {
    s.on = 0;
    return;
  }
  s.on = 1;
  s.revision = strong ? 3 : 2;
  s.keyLength = strong ? 16 : 5;
  if (strong) pdfwrt_raiseVersion(doc, 1, 4);
  s.permissions = permissions;
  // The owner entry comes first because it is hashed into the file key, with which the user entry
  // is then made.
  pdfwrt_computeOwnerEntry(strong, s.keyLength, owner, user, s.ownerEntry);
  pdfwrt_computeUserEntry(strong, s.keyLength, user, s.ownerEntry, permissions, doc->fileId, s.userEntry);
  pdfwrt_computeFileKey(strong, user, s.ownerEntry, permissions, doc->fileId, s.keyLength, s.key);
}

int pdfwrt_writeEncryptDict(PDFWRTDoc* doc) {
  const PdfSecurity& s = doc->security;
  if (!pdfwrt_beginObject(doc, s.objectNumber)) return -1;
  int64_t oLength = 0, uLength = 0;
  // Both entries go out escaped but not encrypted, since a reader needs them to derive the key.
  char* o = pdfwrt_escapeBytes(s.ownerEntry, 32, &oLength);
  char* u = o ? pdfwrt_escapeBytes(s.userEntry, 32, &uLength) : nullptr;
  int rc = -1;
  if (o && u) {
    pdfwrt_printf(doc, "<<\n/Filter /Standard\n/R %d\n/O (", s.revision);
    pdfwrt_writeRaw(doc, o, static_cast<uint64_t>(oLength));
    pdfwrt_write(doc, ")\n/U (");
    pdfwrt_writeRaw(doc, u, static_cast<uint64_t>(uLength));
    pdfwrt_printf(doc, ")\n/P %d /V %d /Length %d\n>>\nendobj\n", s.permissions, s.revision == 3 ? 2 : 1,
                  s.keyLength * 8);
    rc = static_cast<int>(doc->position);
  }
  if (o) V_LocalFree(o, __LINE__, __FILE__);
  if (u) V_LocalFree(u, __LINE__, __FILE__);
  return rc < 0 ? rc : 1;
}

void pdfwrt_encryptForObject(PDFWRTDoc* doc, int32_t n, uint8_t* data, uint64_t length) {
  if (doc->security.on)
    pdfwrt_encryptObjectData(n, 0, doc->security.key, doc->security.keyLength, data, length);
}

char* pdfwrt_encryptString(PDFWRTDoc* doc, int32_t n, int32_t generation, uint8_t* bytes, int64_t* length) {
  if (doc->security.on)
    pdfwrt_encryptObjectData(n, generation, doc->security.key, doc->security.keyLength, bytes,
                             static_cast<uint64_t>(*length));
  // Escaping follows encryption because cipher bytes can be parentheses or backslashes. *length
  // goes in as the raw count and comes back as the escaped one.
  return pdfwrt_escapeBytes(bytes, *length, length);
}

int32_t pdfwrt_permissions(int32_t strong, int32_t print, int32_t highQualityPrint, int32_t copy, int32_t edit,
                           int32_t annotations, int32_t assembly) {
  // The base has the option bits clear, and each granted right sets its own. Strong print and copy
  // without high quality give -3904 + 4 + 16 + 512 = -3372.
  int32_t p = -3904;
  if (print) p |= 4 | (strong && highQualityPrint ? 2048 : 0);
  if (edit) p |= 8;
  if (copy) p |= 16 | (strong ? 512 : 0);
  if (annotations) p |= 32;
  if (strong && assembly) p |= 1024;
  return p;
}
