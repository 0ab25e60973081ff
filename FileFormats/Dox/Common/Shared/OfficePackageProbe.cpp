/*
 * Decides the kind of an Office package without unpacking it. Zip_IsOfficeKind checks the
 * signature at the start of the file, reads the tail into a stack buffer and passes it to
 * Zip_ScanCentralDirectory, which steps from header to header until a part name starts with the
 * folder of the wanted kind.
 */
#include "OfficePackageProbe.h"

#include <cstring>

#include "vkstatus.h"

namespace {

constexpr int32_t kTail = 4096;
constexpr int32_t kNameOffset = 46;
constexpr uint32_t kMaxNameLength = 264;

uint32_t Le16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }

bool Signature(const uint8_t* p, uint8_t a, uint8_t b) {
  return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

}  // namespace

int32_t Zip_ScanCentralDirectory(const uint8_t* bytes, int32_t count, int32_t kind) {
  static const char* const kPrefixes[] = {"word/", "xl/", "ppt/"};
  if (kind < 0 || kind > 2 || bytes == nullptr || count <= 0) return VK_ERR_FORMAT;
  const char* prefix = kPrefixes[kind];
  const int64_t prefixLength = static_cast<int64_t>(std::strlen(prefix));
  const int64_t n = count;

  // The tail may begin in the middle of a header, so the walk slides to the first
  // central-directory signature.
  int64_t p = 0;
  while (p + 4 <= n && !Signature(bytes + p, 1, 2)) ++p;
  if (p + 4 > n) return VK_ERR_FORMAT;

  while (p < n - 4) {
    if (Signature(bytes + p, 5, 6)) break;
    // The fixed part of the header must be present before its lengths are read.
    if (p + kNameOffset > n) break;
    const uint32_t nameLength = Le16(bytes + p + 28);
    const uint32_t extraLength = Le16(bytes + p + 30);
    const uint32_t commentLength = Le16(bytes + p + 32);
    if (nameLength > kMaxNameLength) break;
    const int64_t name = p + kNameOffset;
    // Name, extra field and comment follow the 46 fixed bytes: a header at 0 with a 19-byte name
    // and neither of the others puts the next one at 65.
    const int64_t next = name + nameLength + extraLength + commentLength;
    if (name + nameLength > n || next > n) break;
    if (n - name <= prefixLength) break;
    if (nameLength >= prefixLength && std::memcmp(bytes + name, prefix, prefixLength) == 0) return 1;
    p = next;
  }
  return VK_ERR_FORMAT;
}

int32_t Zip_IsOfficeKind(VKRHANDLE file, int32_t kind, int32_t) {
  uint8_t head[4];
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FORMAT;
  if (V_RedirectedRead(file, head, 4) != 4 || !Signature(head, 3, 4)) return VK_ERR_FORMAT;
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (size < 0) return VK_ERR_FILE_READ;
  // A file of 10000 bytes is read from 5904; one of 1000 bytes is read whole from 0.
  const int64_t start = size > kTail ? size - kTail : 0;
  if (V_RedirectedSeek(file, start, VK_SEEK_SET) != start) return VK_ERR_FILE_READ;
  uint8_t tail[kTail];
  const int32_t want = static_cast<int32_t>(size < kTail ? size : kTail);
  if (V_RedirectedRead(file, tail, want) != want) return VK_ERR_FILE_READ;
  return Zip_ScanCentralDirectory(tail, want, kind);
}
