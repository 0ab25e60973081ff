// Standard security handler, revisions 2 (40-bit RC4) and 3 (128-bit RC4).
#ifndef VK_DOCWRTPDF_PDFWRTSECURITY_H
#define VK_DOCWRTPDF_PDFWRTSECURITY_H

#include <cstdint>

struct PDFWRTDoc;

void pdfwrt_padPassword(const char* password, uint8_t out[32]);
void pdfwrt_computeOwnerEntry(int32_t strong, int32_t keyLength, const char* owner, const char* user, uint8_t out[32]);
void pdfwrt_computeFileKey(int32_t strong, const char* user, const uint8_t owner[32], int32_t permissions,
                           const uint8_t fileId[16], int32_t keyLength, uint8_t key[16]);
void pdfwrt_computeUserEntry(int32_t strong, int32_t keyLength, const char* user, const uint8_t owner[32],
                             int32_t permissions, const uint8_t fileId[16], uint8_t out[32]);
void pdfwrt_encryptObjectData(int32_t number, int32_t generation, const uint8_t* key, int32_t keyLength,
                              uint8_t* data, uint64_t length);
// Turns encryption on with both passwords, keyed from the document's file
// identifier (unique per file, set by assembly first); off when either is
// missing.
void pdfwrt_setupSecurity(PDFWRTDoc* doc, const char* user, const char* owner, int32_t strong, int32_t permissions);
int pdfwrt_writeEncryptDict(PDFWRTDoc* doc);
// Encrypts in place with the key of object n when encryption is on.
void pdfwrt_encryptForObject(PDFWRTDoc* doc, int32_t n, uint8_t* data, uint64_t length);
// Encrypts (when on) and escapes bytes as a literal string; new block or null.
char* pdfwrt_encryptString(PDFWRTDoc* doc, int32_t n, int32_t generation, uint8_t* bytes, int64_t* length);
// Permission value from the option flags.
int32_t pdfwrt_permissions(int32_t strong, int32_t print, int32_t highQualityPrint, int32_t copy, int32_t edit,
                           int32_t annotations, int32_t assembly);

#endif
