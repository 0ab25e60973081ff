// The binary-format decryption over hostile bytes. Input: a 16-bit length
// and that many bytes of FILEPASS payload (after the encryption type), an
// 8-bit length and that many bytes of password, then an "encryption" stream.
#include <cstdint>
#include <cstring>
#include <string>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "DecrypterBinary.h"
#include "../RedirectedInput.h"
#include "vkkrn_memory.h"

namespace {

void DecryptSummary(const uint8_t* stream, size_t size, const uint8_t* key, int32_t bits) {
  // The descriptor walk alone, as if the bytes were a decrypted array.
  Decrypter::StreamDescriptor descriptor;
  Decrypter::FindStreamDescriptor("\x05SummaryInformation", &descriptor, stream, size);
  Decrypter::FreeStreamDescriptor(&descriptor);
  // The redirected file starts empty; the compound file and its one stream are built in it, so the
  // decryption gets its input through the stream layer.
  FuzzWithRedirectedFile(nullptr, 0, [&](const char* name) {
    CfbFile* file = nullptr;
    CfbFile_NewFromPath(&file, name);
    if (file && CfbFile_OpenPtr(&file, true, true)) {
      CfbStream* encryption = nullptr;
      CfbFile_OpenStreamTo(&encryption, &file, "encryption", true, 0);
      if (encryption && CfbStream_WriteIfOpen(encryption, stream, size) == size) {
        uint8_t* output = nullptr;
        uint32_t outputSize = 0;
        Decrypter::DecryptCryptoApiStream(encryption, "\x05SummaryInformation", key, bits, &output, &outputSize);
        if (output) V_LocalFree(output, __LINE__, __FILE__);
      }
      CfbStream_Free(encryption);
    }
    CfbFile_Delete(&file);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  // Low byte first: the bytes 05 01 give 5 | 256 = 261.
  const size_t headerLength = static_cast<size_t>(data[0] | data[1] << 8);
  // The size is at least 3 here, so size - 2 cannot wrap; with 10 input bytes a header length of 8
  // still passes and leaves neither password nor stream.
  if (headerLength > size - 2) return 0;
  const uint8_t* header = data + 2;
  size_t at = 2 + headerLength;
  std::string password;
  if (at < size) {
    const size_t length = data[at++];
    // The offset already stands past the length byte, so size - at is what remains. An input that
    // ends with the header keeps an empty password.
    if (length > size - at) return 0;
    password.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  uint8_t* key = nullptr;
  int32_t kind = 0;
  uint8_t fallback[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const bool verified =
      Decrypter::VerifyPasswordBinary(header, headerLength, &key, &kind, password.c_str()) == 1;
  uint8_t block[3000];
  std::memset(block, 0x3C, sizeof(block));
  if (verified && kind == Decrypter::kKeyKindRc4) {
    Decrypter::DecryptRc4(key, block, sizeof(block), 1024);
  } else if (verified) {
    Decrypter::DecryptRc4CryptoApi(key, block, sizeof(block), 1024, kind);
  }
  // The stream is tried even when the password did not verify: the derived key is used only if
  // verified and kind is not 5, with kind as the bit count, otherwise the fixed 20 bytes with 128.
  // The key is freed only after this call because it may be in use here.
  if (at < size) DecryptSummary(data + at, size - at, verified && kind != 5 ? key : fallback, verified && kind != 5 ? kind : 128);
  if (key) V_LocalFree(key, __LINE__, __FILE__);
  return 0;
}
