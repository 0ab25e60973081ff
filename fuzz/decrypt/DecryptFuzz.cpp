// Encrypted-package readers over hostile bytes. The first byte picks the
// reader: 0 an agile descriptor, 1 a standard EncryptionInfo header, 2 the
// package-kind walk, anything else a whole file (detection, then decryption).
#include <pugixml.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CryptoLib.h"
#include "Decrypter.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

constexpr const char* kPassword = "Secret-42";

void FreeOutput(uint8_t* output) {
  if (output) V_LocalFree(output, __LINE__, __FILE__);
}

void WholeFile(const uint8_t* data, size_t size) {
  char path[] = "/tmp/vk-fuzz-decrypt-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  // A short write skips the reader, so it sees the whole input or nothing; the file is closed and
  // removed in both cases.
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    const VKRHANDLE handle = V_RedirectedOpenA(path, 0, 256);
    if (handle != VK_INVALID_RHANDLE) {
      int32_t kind = 0, encrypted = 0;
      // Only input detected as an encrypted Open XML package goes on to decryption, which takes
      // the same handle, so it stays open across both calls.
      if (Decrypter::DetectEncryptedCompoundFile(handle, &kind, &encrypted) == 1 && kind == kOfficeOpenXml && encrypted) {
        uint8_t* output = nullptr;
        uint64_t length = 0;
        int32_t packageKind = 0;
        Decrypter_DecryptPackage(handle, kPassword, &output, &length, &packageKind);
        FreeOutput(output);
      }
      V_RedirectedClose(handle);
    }
  }
  std::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  // With the mode byte dropped, a one-byte input reaches the chosen reader with a size of 0.
  ++data;
  --size;
  // Constant filler of 8 + 12288 + 16 = 12312 bytes stands in for the package body, so in modes 0
  // and 1 only the descriptor or header varies.
  const std::vector<uint8_t> package(8 + 3 * 4096 + 16, 0x5A);
  int32_t kind = 0;
  uint8_t* output = nullptr;
  uint64_t length = 0;
  switch (mode) {
    case 0: {
      // Leaving on a failed load also skips the unload, which keeps the two calls paired.
      if (CryptoLib_Load() != 1) break;
      pugi::xml_document descriptor;
      // The parse result is not checked: after a syntax error pugixml keeps the nodes built so
      // far, and the key derivation gets that partial tree.
      descriptor.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8);
      Decrypter_AgileDeriveKey(&descriptor, package.data(), static_cast<int32_t>(package.size()), kPassword, &kind,
                               &output, &length);
      FreeOutput(output);
      CryptoLib_Unload();
      break;
    }
    case 1:
      if (CryptoLib_Load() != 1) break;
      Decrypter_StandardDeriveKey(data, static_cast<int32_t>(size), package.data(),
                                  static_cast<int32_t>(package.size()), kPassword, &kind, &output, &length);
      FreeOutput(output);
      CryptoLib_Unload();
      break;
    case 2:
      Decrypter_PackageKind(data, static_cast<int32_t>(size), &kind);
      break;
    default:
      WholeFile(data, size);
      break;
  }
  return 0;
}
