// Signature contents into the PKCS#7 check over a fixed signed byte range:
// any verdict is fine, a crash, a leak or a verdict outside 0/1 is not.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PdfAdaptations.h"
#include "vkstatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char kSigned[] = "The signed bytes of a document.\n";
  // The seeds were made over this text repeated 100 times.
  static uint8_t signedBytes[sizeof kSigned * 100];
  static const size_t signedLength = [] {
    size_t at = 0;
    for (int i = 0; i < 100; ++i, at += sizeof kSigned - 1) memcpy(signedBytes + at, kSigned, sizeof kSigned - 1);
    return at;
  }();
  if (size == 0) return 0;
  char error[512];
  PdfSignatureResult result{};
  const int verdict = v_pkcs7_check_detached(data, size, signedBytes, signedLength, error, sizeof error, &result);
  v_pdf_clear_signature_details(&result);
  if (verdict != 0 && verdict != 1 && verdict != VK_ERR_NO_CRYPTO) abort();
  if (strlen(error) >= sizeof error) abort();
  return 0;
}
