// The kind of a decrypted OOXML package, from the names in its zip central
// directory; nothing is unpacked.
#include <cstring>

#include "Decrypter.h"
#include "vkstatus.h"

namespace {

constexpr uint8_t kCentralHeader[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr uint8_t kEndOfCentralDirectory[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr size_t kCentralHeaderBytes = 46;

struct KindPrefix {
  const char* prefix;
  int32_t kind;
};
constexpr KindPrefix kPrefixes[] = {{"word/", kPackageDocx}, {"xl/", kPackageXlsx}, {"ppt/", kPackagePptx}};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool HasSignature(const uint8_t* bytes, size_t length, size_t at, const uint8_t (&signature)[4]) {
  return at <= length && length - at >= 4 && std::memcmp(bytes + at, signature, 4) == 0;
}

}  // namespace

const char* Decrypter_TempPrefix(int32_t kind) {
  switch (kind) {
    case kPackageDocx: return "dox";
    case kPackageXlsx: return "xlx";
    case kPackagePptx: return "ptx";
    default: return "tmp";
  }
}

int32_t Decrypter_HostFormat(int32_t kind) {
  switch (kind) {
    case 0: return 99;
    case 1: return 100;
    case 2: return 101;
    case 3: return 94;
    case 4: return 96;
    case 5: return 93;
    case 6: return -9;
    default: return -9;
  }
}

int Decrypter_PackageKind(const uint8_t* bytes, int32_t length, int32_t* kind) {
  if (!bytes || length <= 0 || !kind) return VK_ERR_FORMAT;
  const size_t n = static_cast<size_t>(length);
  size_t p = 0;
  const void* first = memmem(bytes, n, kCentralHeader, sizeof(kCentralHeader));
  if (first) p = static_cast<size_t>(static_cast<const uint8_t*>(first) - bytes);
  while (p < n && !HasSignature(bytes, n, p, kEndOfCentralDirectory)) {
    if (n - p < kCentralHeaderBytes) return VK_ERR_FORMAT;
    const uint8_t* header = bytes + p;
    const size_t nameLength = U16(header + 28);
    if (n - p - kCentralHeaderBytes < nameLength) return VK_ERR_FORMAT;
    const char* name = reinterpret_cast<const char*>(header + kCentralHeaderBytes);
    for (const KindPrefix& entry : kPrefixes) {
      const size_t prefixLength = std::strlen(entry.prefix);
      if (nameLength >= prefixLength && std::memcmp(name, entry.prefix, prefixLength) == 0) {
        *kind = entry.kind;
        return VK_SUCCESS;
      }
    }
    p += kCentralHeaderBytes + nameLength + U16(header + 30) + U16(header + 32);
  }
  return VK_ERR_FORMAT;
}
