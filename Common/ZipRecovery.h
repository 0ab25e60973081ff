// Reading archives whose central directory is damaged or missing: the entries
// are found again from their local headers and written into a new archive in
// memory, which minizip then reads as usual.
#ifndef VK_COMMON_ZIPRECOVERY_H
#define VK_COMMON_ZIPRECOVERY_H

#include <cstdint>

#include "ZipFiles.h"

// Rebuilds the archive from the local headers of data: 1 with the new archive
// (free with free()); -9 when no complete entry is found; -1 no memory.
// Entries after the first damaged one are dropped; a deflated entry of unknown
// size is inflated to find its end, never beyond maxEntrySize bytes.
int Zip_RebuildFromLocalHeaders(const uint8_t* data, uint64_t size, uint64_t maxEntrySize, uint8_t** rebuilt,
                                uint64_t* rebuiltSize);

// Opens buffer as an archive; when its central directory cannot be read, opens
// the archive rebuilt from its local headers instead and hands its bytes back
// in *rebuilt (free with free() after unzClose; null when not needed).
unzFile Unzip_OpenMemoryRecovering(const void* buffer, uint64_t size, uint8_t** rebuilt);

#endif
