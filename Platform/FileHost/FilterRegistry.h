// Which plug-in reads which file: registrations (library, formats, kind,
// concurrency, extensions, magic) and identification by content and name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vkfil.h"

namespace vkfil {

struct FilterEntry {
  std::string library;
  int32_t format = 0;
  int32_t kind = 0;
  int32_t concurrency = VK_CONCURRENT_PER_FILE;
  std::vector<std::string> extensions;
  std::vector<uint8_t> magic;
  uint32_t magicOffset = 0;
  std::vector<int32_t> formats;  // primary first, then the extra ones
  // Further content test for containers (zip parts, compound-file streams).
  std::vector<std::string> markers;
  bool wideMarkers = false;  // markers are UTF-16 stream names
  // Further magics at magicOffset (one plug-in reading several streams).
  std::vector<std::vector<uint8_t>> otherMagics;
  // Content test for formats without a magic, asked when neither a magic nor
  // the extension names a plug-in.
  bool (*looksLike)(const std::vector<uint8_t>& head) = nullptr;
};

// Bytes identification looks at: the head and the tail of the file.
struct FileSample {
  std::vector<uint8_t> head;
  std::vector<uint8_t> tail;
  std::vector<uint8_t> whole;  // compound files: up to a few megabytes
};

class FilterRegistry {
 public:
  static FilterRegistry& Instance();

  int Register(const FilterRegistration& reg);
  // Copies, so callers never hold the registry lock.
  bool ByKind(int32_t kind, FilterEntry& out) const;
  bool ByFormat(int32_t format, FilterEntry& out) const;
  // The plug-in for a file: the expected format when given (nested
  // requests), else magic and container markers, else the extension.
  bool Identify(const FileSample& sample, const std::string& extension, int32_t expectedFormat,
                FilterEntry& out) const;
  // A compound file holding EncryptionInfo and EncryptedPackage: an
  // encrypted Office Open XML package, whose format only its plug-in can
  // tell once it has decrypted it.
  static bool IsEncryptedPackage(const FileSample& sample);
  // The plug-ins of such packages, the one that claims the extension first.
  std::vector<FilterEntry> EncryptedPackageEntries(const std::string& extension) const;

 private:
  FilterRegistry();
  std::vector<FilterEntry> m_entries;
  int32_t m_nextKind = 1;
};

std::string LowerExtension(const char* path);

}  // namespace vkfil
