// The zip layer of the DOCX reader: the package directory read into an index
// and one entry extracted by name, both through the host's redirected file.
#ifndef VK_DOCX_UNZIP_H
#define VK_DOCX_UNZIP_H

#include <cstdint>

#include "DocxStructs.h"

// Limits on what a package may make us hold: entries in the index, the
// uncompressed size of one part, and its inflation ratio once it is past
// kDocxRatioFloor bytes (small parts may compress as well as they like).
constexpr int32_t kDocxMaxEntries = 50000;
constexpr uint64_t kDocxMaxPartSize = 256ull << 20;
constexpr uint64_t kDocxMaxInflationRatio = 250;
constexpr uint64_t kDocxRatioFloor = 1u << 20;
constexpr int kDocxMaxEntryName = 256;

// 1; -9 not a zip, empty, damaged, over the limits or holding an encrypted
// entry; -1 no memory. The index is left empty on failure. wanted/found are
// optional: found becomes 1 when an entry has exactly that name.
int DocxUnZip_ReadDirectory(VKRHANDLE file, DocxPackageIndex* index, const char* wanted, int32_t* found);

// Bytes read (> 0) with the part in *buffer (size + 1 bytes, the last 0,
// V_LocalFree); -9 when the entry is not in the index, empty, damaged or over
// the limits; -1 no memory. *buffer is null on failure.
int DocxUnZip_ReadPart(VKRHANDLE file, const char* path, uint8_t** buffer, uint32_t* size,
                       const DocxPackageIndex* index);

// The same through a zip kept open across the reads of one pass (on one
// thread): *kept is opened by the first call and reused, closed again when
// a read fails; DocxUnZip_CloseKept releases it.
int DocxUnZip_ReadPartKept(VKRHANDLE file, void** kept, const char* path, uint8_t** buffer, uint32_t* size,
                           const DocxPackageIndex* index);
void DocxUnZip_CloseKept(void** kept);
// Index position of the entry with exactly that name, or -1.
int32_t DocxPackageIndex_Find(const DocxPackageIndex* index, const char* path);

void DocxPackageIndex_Free(DocxPackageIndex* index);

#endif
