/* The PDF engine's digital signatures: whether the crypto library is
 * available, signing a document with a PKCS#12 certificate, reading and
 * checking the signatures of a page range. Records are packed on 4-byte
 * boundaries. */
#ifndef VKPDFPSENGINE_SIGN_H
#define VKPDFPSENGINE_SIGN_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"
#include "vkpdfpsengine.h"

#ifdef __cplusplus
extern "C" {
#endif

struct PdfEngineFileObject;

#pragma pack(push, 4)
/* PdfEngineSignature.status, the first that applies in this order. */
#define VK_PDF_SIGNATURE_INTACT 0          /* the signed bytes are as signed (who signed: the certificate fields) */
#define VK_PDF_SIGNATURE_UNREADABLE 2      /* the signature data cannot be decoded, or the crypto library failed */
#define VK_PDF_SIGNATURE_DIGEST_MISMATCH 3 /* the signed bytes' digest is not the signed message digest */
#define VK_PDF_SIGNATURE_INVALID 4         /* the signature over the signed attributes does not verify */
#define VK_PDF_SIGNATURE_PARTIAL_RANGE 5   /* the ByteRange leaves out more than the Contents string */
#define VK_PDF_SIGNATURE_CHANGED_AFTER 6   /* intact, but the file was updated after signing */

/* One signature widget. Texts are malloc'd and owned by the list; status is
 * one of VK_PDF_SIGNATURE_*; keyUsage bits: digital signature 2 ... decipher
 * only 512; validity in seconds since 1970 UTC. */
typedef struct PdfEngineSignature {
  uint32_t size;
  double rect[4]; /* x0 y0 x1 y1, page top-down */
  int32_t certificateVersion;
  int32_t page;
  int32_t examined;
  int32_t status;
  char* issuer;
  char* subject;
  char* serialNumber;
  char* issuerBytes;
  char* subjectBytes;
  char* thumbprint;
  char* publicKey;
  int32_t keyBits;
  int32_t reserved;
  int32_t keyUsage;
  int64_t notBefore;
  int64_t notAfter;
} PdfEngineSignature;

/* The item pointer comes before the count in this list. */
typedef struct PdfEngineSignatureList {
  uint32_t structSize;
  PdfEngineSignature* items;
  int32_t count;
} PdfEngineSignatureList;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(PdfEngineSignature, certificateVersion) == 36, "version after the rectangle");
static_assert(offsetof(PdfEngineSignature, issuer) == 52, "issuer at 52");
static_assert(offsetof(PdfEngineSignature, keyBits) == 108, "key bits at 108");
static_assert(offsetof(PdfEngineSignature, notBefore) == 120, "validity at 120");
static_assert(sizeof(PdfEngineSignature) == 136, "signature record");
static_assert(offsetof(PdfEngineSignatureList, count) == 12, "count after the items");
#endif

/* 1 when libcrypto and every function the signatures need are bound, else
 * -1864; bound once per process. */
VK_API(int) V_PdfEngineDigitalSignatureSupportedStatus(void);
/* Signs with the PKCS#12 certificate into an invisible field on page 1 and
 * writes outputPath: 1, -1864, -728 when page 1 cannot be loaded, the open,
 * loader or save status, or the library's status (a wrong certificate
 * password included); a failure writes no file. */
VK_API(int) V_PdfEngineSignDocument(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                    void* passwordUser, const char* outputPath, const char* certificatePath,
                                    const char* certificatePassword);
/* Appends a record per signature widget of the 1-based range: 1, the open
 * status, -728 when a page cannot be loaded, -1 or -1864. A signature that
 * does not verify is reported in its record. */
VK_API(int) V_PdfEngineLoadAndVerifySignatures(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                               void* passwordUser, PdfEngineSignatureList* list, int32_t firstPage,
                                               int32_t lastPage);
VK_API(void) V_PdfEngineFreeSignatures(PdfEngineSignatureList* list);

#ifdef __cplusplus
}
#endif

#endif
