// Outside bytes as an Office package: open the archive from memory (rebuilt
// from its local headers when its directory is damaged), read every
// entry with the bounded reader, parse XML parts and save them again.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "XmlOutput.h"
#include "ZipFiles.h"
#include "ZipRecovery.h"
#include "vkkrn.h"

namespace {
constexpr uint64_t kMaxEntry = 4 * 1024 * 1024;
constexpr int kMaxEntries = 512;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data) return 0;
  // Damaged archives are read from their local headers.
  uint8_t* rebuilt = nullptr;
  unzFile archive = Unzip_OpenMemoryRecovering(data, size, &rebuilt);
  if (!archive) return 0;
  int entries = 0;
  for (int more = unzGoToFirstFile(archive); more == UNZ_OK && entries < kMaxEntries;
       more = unzGoToNextFile(archive), ++entries) {
    char name[256];
    if (unzGetCurrentFileInfo64(archive, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    uint8_t* part = nullptr;
    uint64_t partSize = 0;
    if (Unzip_ReadCurrentEntry(archive, kMaxEntry, &part, &partSize) != VK_SUCCESS) continue;
    const size_t n = std::strlen(name);
    if (n >= 4 && std::strcmp(name + n - 4, ".xml") == 0) {
      pugi::xml_document doc;
      if (doc.load_buffer(part, partSize)) {
        uint8_t* saved = nullptr;
        uint64_t savedSize = 0;
        if (Xml_SaveToLocalBuffer(doc, &saved, &savedSize, "", pugi::format_raw, pugi::encoding_utf8) == VK_SUCCESS &&
            saved)
          V_LocalFree(saved, VK_SRC);
      }
    }
    V_LocalFree(part, VK_SRC);
  }
  unzClose(archive);
  std::free(rebuilt);
  return 0;
}
