// MD5 (RFC 1321), used by the Standard security handler and the PDF/A file
// identifier.
#ifndef VK_DOCWRTPDF_PDFMD5_H
#define VK_DOCWRTPDF_PDFMD5_H

#include <cstdint>

struct Md5Context {
  uint32_t bits[2];  // low word first
  uint32_t state[4];
  uint8_t input[64];
  uint8_t digest[16];
};

void Md5_Init(Md5Context* ctx);
void Md5_Update(Md5Context* ctx, const void* bytes, uint32_t length);
void Md5_Final(Md5Context* ctx);
void Md5_Transform(uint32_t state[4], const uint32_t block[16]);

#endif
