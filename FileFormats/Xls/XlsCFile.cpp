// Compound-file reading for the XLS plug-in. Damaged files are refused
// rather than followed: chains are bounded by the sectors the file holds,
// the directory walk visits each entry once, and the mini stream is never
// read past its end.
#include "XlsCFile.h"

#include <strings.h>
#include <sys/mman.h>

#include <climits>
#include <cstring>

#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkkrn_sync.h"
#include "vkstatus.h"

namespace xls_cfile_detail {

// Both markers are negative, so a plain sector < 0 test catches them too; -2 is the regular end of
// a chain and -1 an unused entry.
constexpr int32_t kEndOfChain = -2;
constexpr int32_t kFreeSector = -1;
constexpr int kStatusEvery = 300;

// The bytes are widened to unsigned before the shift, since a high byte of 0x80 or more would run
// into the sign bit of an int. The final cast makes the file's markers negative: FE FF FF FF reads
// as -2, kEndOfChain, and FF FF FF FF as -1, kFreeSector.
int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Kernel arrays grown by doubling.
template <typename T>
bool Grow(T** items, int64_t* capacity, int64_t needed) {
  if (needed <= *capacity) return true;
  int64_t grown = *capacity ? *capacity * 2 : 64;
  if (grown < needed) grown = needed;
  void* block = V_LocalRealloc(*items, static_cast<size_t>(grown) * sizeof(T), __LINE__, __FILE__);
  // On failure *items and *capacity stay as they were, so the caller still owns the old block and
  // has to free it.
  if (!block) return false;
  *items = static_cast<T*>(block);
  *capacity = grown;
  return true;
}

// Frees a kernel block when its scope ends. Callers store the pointer before they test a status,
// so an early return releases it too. It must not be copied: two holders would free the same
// block.
class LocalArray {
public:
  ~LocalArray() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
  }
  void* data = nullptr;
};

int SeekInput(XlsWorkbook* workbook, int64_t position) {
  return V_RedirectedSeek(workbook->input, position, VK_SEEK_SET) == position ? VK_SUCCESS : VK_ERR_FILE_SEEK;
}

bool WriteAll(VKRHANDLE handle, const uint8_t* data, int32_t n) {
  return V_RedirectedWrite(handle, data, n) == n;
}

// A copy starts at the temporary file's current end; the host may stop it.
int StartCopy(XlsWorkbook* workbook, XlsStreamCopy* record) {
  const XlsCFileState& cf = workbook->cfile;
  record->handle = cf.tempHandle;
  // The base is wherever the last write left the handle, so runs follow one another in the file.
  // Code that moves the handle in between has to put it back, as ReadDirEntry does, or the next
  // run would overwrite an earlier one.
  record->base = V_RedirectedSeek(cf.tempHandle, 0, VK_SEEK_CUR);
  record->position = 0;
  record->length = 0;
  return XlsCallStatusCallback(workbook);
}

// Walks a mini-FAT chain, appending what each mini sector holds to the temp
// file until size bytes (cut) are written.
int CopyMiniChain(XlsWorkbook* workbook, int32_t start, int64_t size, XlsStreamCopy* record) {
  XlsCFileState& cf = workbook->cfile;
  int status = StartCopy(workbook, record);
  if (status != VK_SUCCESS) return status;
  int64_t written = 0;
  int32_t sector = start;
  LocalArray seenHold;
  // An empty stream skips the map and the loop, so its start sector is not looked at and the run
  // ends with length 0. The extra byte keeps the allocation above zero when there is no mini FAT.
  if (size > 0) {
    seenHold.data = V_LocalAllocInit(static_cast<size_t>(cf.miniFatLength) + 1, 1, __LINE__, __FILE__);
    if (!seenHold.data) return VK_ERR_NO_MEMORY;
  }
  auto* seen = static_cast<uint8_t*>(seenHold.data);
  // Every mini sector is visited at most once in a sound chain.
  while (written < size) {
    // The range test has to come first, as seen and miniFat are both indexed by sector. Negative
    // markers fail here too, and so does a sector met before, which stops a loop.
    if (sector < 0 || sector >= cf.miniFatLength || seen[sector]) return VK_ERR_FORMAT;
    seen[sector] = 1;
    const int64_t offset = int64_t{sector} * cf.miniSectorSize;
    // The whole mini sector has to lie in the mini stream, even if the stream needs just its first
    // bytes. With 64-byte mini sectors, sector 5 covers bytes 320 to 383 and needs a mini stream
    // of at least 384.
    if (offset + cf.miniSectorSize > cf.miniStreamLength) return VK_ERR_FORMAT;
    const int64_t part = size - written < cf.miniSectorSize ? size - written : cf.miniSectorSize;
    if (!WriteAll(cf.tempHandle, cf.miniStream + offset, static_cast<int32_t>(part))) return VK_ERR_FILE_WRITE;
    written += part;
    const int32_t next = cf.miniFat[sector];
    if (written < size && next == kEndOfChain) return VK_ERR_FORMAT;  // shorter than the stream says
    // A free entry inside a chain marks a damaged file.
    if (written < size && next == kFreeSector) return VK_ERR_FORMAT;
    sector = next;
  }
  record->length = written;
  return XlsCallStatusCallback(workbook);
}

// A directory entry's name as UTF-8 (up to 32 units, NUL-terminated).
void EntryName(const uint8_t* entry, char* out, size_t size) {
  size_t n = 0;
  for (int i = 0; i < 32; ++i) {
    uint32_t c = Le16(entry + 2 * i);
    if (c == 0) break;
    char bytes[3];
    size_t length = 0;
    if (c < 0x80) {
      bytes[length++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[length++] = static_cast<char>(0xC0 | c >> 6);
      bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes[length++] = static_cast<char>(0xE0 | c >> 12);
      bytes[length++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Stops before a character that would not fit together with the terminator, so the text is cut
    // between characters and out[n] stays in range.
    if (n + length >= size) break;
    std::memcpy(out + n, bytes, length);
    n += length;
  }
  out[n] = '\0';
}

// Reads the 128 bytes at the record's own position and moves that position on. The temporary
// file's handle is shared with the writers, so its offset is saved and restored around the read.
// Callers that want a given entry pass a copy of directoryCopy with position set, which leaves the
// stored record alone.
int ReadDirEntry(XlsWorkbook* workbook, XlsStreamCopy* record, uint8_t* buffer) {
  const VKRHANDLE handle = workbook->cfile.tempHandle;
  const int64_t kept = V_RedirectedSeek(handle, 0, VK_SEEK_CUR);
  V_RedirectedSeek(handle, record->base + record->position, VK_SEEK_SET);
  const int32_t n = V_RedirectedRead(handle, buffer, 128);
  V_RedirectedSeek(handle, kept, VK_SEEK_SET);
  if (n != 128) return VK_ERR_FILE_READ;
  record->position += 128;
  return VK_SUCCESS;
}

// Visits every entry reachable from the root's child once; links outside the
// directory and links back to a visited entry are ignored.
int WalkDirectory(XlsWorkbook* workbook, int32_t first) {
  XlsCFileState& cf = workbook->cfile;
  const int32_t count = cf.directoryCount;
  LocalArray seen, stack;
  seen.data = V_LocalAllocInit(static_cast<size_t>(count), 1, __LINE__, __FILE__);
  // One slot for the first link plus three for each entry visited; an entry is visited once, so
  // the stack cannot overflow and the pushes need no check. With 4 entries that is 13 slots.
  stack.data = V_LocalAlloc(static_cast<size_t>(count) * 3 + 1, sizeof(int32_t), __LINE__, __FILE__);
  if (!seen.data || !stack.data) return VK_ERR_NO_MEMORY;
  auto* visited = static_cast<uint8_t*>(seen.data);
  auto* pending = static_cast<int32_t*>(stack.data);
  // Entry 0 is the root, which ReadDirectory has stored already; a link back to it is therefore a
  // loop.
  visited[0] = 1;
  int64_t depth = 0;
  pending[depth++] = first;
  while (depth > 0) {
    const int32_t d = pending[--depth];
    // Negative links mean no neighbour and are skipped, as are indexes past the directory. A
    // repeated index fails the whole walk instead.
    if (d < 0 || d >= count) continue;
    // A tree never links to an entry twice: a loop marks a damaged file.
    if (visited[d]) return VK_ERR_FORMAT;
    // Entries that no link reaches keep their zeroed bytes, so XlsCFile_ExtractStream passes over
    // them: their type byte is 0, not 2.
    visited[d] = 1;
    XlsStreamCopy at = cf.directoryCopy;
    at.position = int64_t{d} * 128;
    const int status = ReadDirEntry(workbook, &at, cf.directory[d].entry);
    if (status != VK_SUCCESS) return status;
    cf.directory[d].number = d;
    // Each entry is pushed from one visited parent at most three times.
    const uint8_t* entry = cf.directory[d].entry;
    pending[depth++] = Le32(entry + 76);
    pending[depth++] = Le32(entry + 72);
    pending[depth++] = Le32(entry + 68);
  }
  return VK_SUCCESS;
}

int CopyChain(XlsWorkbook* workbook, int32_t start, bool cut, int64_t size, XlsStreamCopy* record);

int ReadDirectory(XlsWorkbook* workbook) {
  XlsCFileState& cf = workbook->cfile;
  int status = V_GetTempFileNameA(cf.tempPath, "XLS");
  if (status != VK_SUCCESS) return status;
  if (workbook->redirect) {
    status = workbook->redirect->RegisterName(cf.tempPath, workbook->redirect->KernelTable(VK_REDIRECT_TEMP2));
    if (status != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  }
  cf.tempHandle = V_RedirectedOpenA(cf.tempPath, 66, 384);
  if (cf.tempHandle == VK_INVALID_RHANDLE) return VK_ERR_FILE_CREATE;
  if (workbook->redirect)
    workbook->redirect->RegisterHandle(cf.tempHandle, workbook->redirect->KernelTable(VK_REDIRECT_TEMP2));
  status = CopyChain(workbook, Le32(cf.header + 48), false, 0, &cf.directoryCopy);
  if (status != VK_SUCCESS) return status;
  if (cf.directoryCopy.length < 128) return VK_ERR_FORMAT;
  uint8_t root[128];
  XlsStreamCopy at = cf.directoryCopy;
  at.position = 0;
  status = ReadDirEntry(workbook, &at, root);
  if (status != VK_SUCCESS) return status;
  // The mini stream lives in regular sectors: a size beyond the file is a lie.
  const int64_t rootSize = static_cast<uint32_t>(Le32(root + 120));
  if (rootSize > cf.fileSectors * cf.sectorSize) return VK_ERR_FORMAT;
  cf.miniStreamLength = rootSize;
  if (rootSize > 0) {
    cf.miniStream = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(rootSize), 1, __LINE__, __FILE__));
    if (!cf.miniStream) return VK_ERR_NO_MEMORY;
    int32_t* chain = nullptr;
    int32_t length = 0;
    status = XlsCFile_GetChain(workbook, Le32(root + 116), &chain, &length);
    LocalArray chainHold;
    chainHold.data = chain;
    if (status != VK_SUCCESS) return status;
    LocalArray sectorHold;
    sectorHold.data = V_LocalAlloc(static_cast<size_t>(cf.sectorSize), 1, __LINE__, __FILE__);
    if (!sectorHold.data) return VK_ERR_NO_MEMORY;
    auto* sector = static_cast<uint8_t*>(sectorHold.data);
    int64_t filled = 0;
    for (int32_t i = 0; i < length && filled < rootSize; ++i) {
      if (XlsCFile_ReadSector(workbook, chain[i], sector, cf.sectorSize) != cf.sectorSize) return VK_ERR_FORMAT;
      // The last sector is trimmed to what is left, so the copy ends within the buffer: 1000 bytes
      // in 512-byte sectors are copied as 512 and 488.
      const int64_t part = rootSize - filled < cf.sectorSize ? rootSize - filled : cf.sectorSize;
      std::memcpy(cf.miniStream + filled, sector, static_cast<size_t>(part));
      filled += part;
    }
    if (filled < rootSize) return VK_ERR_FORMAT;
  }
  const int64_t entries = cf.directoryCopy.length / 128;
  if (entries > INT32_MAX / 4) return VK_ERR_FORMAT;
  cf.directoryCount = static_cast<int32_t>(entries);
  cf.directory = static_cast<XlsDirRecord*>(
      V_LocalAllocInit(static_cast<size_t>(entries), sizeof(XlsDirRecord), __LINE__, __FILE__));
  if (!cf.directory) return VK_ERR_NO_MEMORY;
  std::memcpy(cf.directory[0].entry, root, 128);
  cf.directory[0].number = 0;
  return WalkDirectory(workbook, Le32(root + 76));
}

// Copies a regular FAT chain to the temporary file. With cut set, exactly size bytes are wanted
// and a shorter chain is an error; without it the whole chain is taken and size is ignored, as for
// the directory.
int CopyChain(XlsWorkbook* workbook, int32_t start, bool cut, int64_t size, XlsStreamCopy* record) {
  XlsCFileState& cf = workbook->cfile;
  int status = StartCopy(workbook, record);
  if (status != VK_SUCCESS) return status;
  // Returns before the chain is looked up, so an empty stream succeeds whatever its start sector
  // says.
  if (cut && size == 0) return VK_SUCCESS;
  int32_t* chain = nullptr;
  int32_t length = 0;
  status = XlsCFile_GetChain(workbook, start, &chain, &length);
  LocalArray chainHold;
  chainHold.data = chain;
  if (status != VK_SUCCESS) return status;
  // Runs of consecutive sectors (up to 256 KB) are read and written in one go.
  const int32_t runSectors = (256 * 1024) / cf.sectorSize;
  LocalArray sectorHold;
  sectorHold.data = V_LocalAlloc(static_cast<size_t>(cf.sectorSize) * runSectors, 1, __LINE__, __FILE__);
  if (!sectorHold.data) return VK_ERR_NO_MEMORY;
  auto* sector = static_cast<uint8_t*>(sectorHold.data);
  int64_t written = 0;
  for (int32_t i = 0; i < length;) {
    int32_t run = 1;
    while (run < runSectors && i + run < length && chain[i + run] == chain[i] + run) ++run;
    int32_t n = XlsCFile_ReadSector(workbook, chain[i], sector, cf.sectorSize * run);
    if (n < 1) return n < 0 ? n : VK_ERR_FORMAT;
    // A short read inside a run ends the chain there, as a short sector would.
    if (n < cf.sectorSize * run) run = (n + cf.sectorSize - 1) / cf.sectorSize;
    i += run;
    if (cut && written + n >= size) {
      const int32_t rest = static_cast<int32_t>(size - written);
      if (!WriteAll(cf.tempHandle, sector, rest)) return VK_ERR_FILE_WRITE;
      written += rest;
      break;
    }
    if (!WriteAll(cf.tempHandle, sector, n)) return VK_ERR_FILE_WRITE;
    written += n;
  }
  record->length = written;
  // A chain that ends before the stream's size: the stream would come out short.
  if (cut && written < size) return VK_ERR_FORMAT;
  return XlsCallStatusCallback(workbook);
}

// Reads FAT sector index into the cache when it is not there yet.
int LoadFatSector(XlsWorkbook* workbook, int32_t index) {
  XlsCFileState& cf = workbook->cfile;
  if (!cf.fatCache) {
    cf.fatCache = static_cast<int32_t*>(V_LocalAlloc(static_cast<size_t>(cf.fatSectorCount) * cf.entriesPerSector,
                                                     sizeof(int32_t), __LINE__, __FILE__));
    cf.fatCached = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(cf.fatSectorCount), 1, __LINE__, __FILE__));
    if (!cf.fatCache || !cf.fatCached) return VK_ERR_NO_MEMORY;
  }
  if (cf.fatCached[index]) return VK_SUCCESS;
  // Sector numbers start after the header, which takes up one sector's room: sector 0 begins at
  // byte 512 with 512-byte sectors and at 4096 with 4096-byte ones.
  int status = SeekInput(workbook, (int64_t{cf.fatSectors[index]} + 1) * cf.sectorSize);
  if (status != VK_SUCCESS) return status;
  int32_t* slot = cf.fatCache + int64_t{index} * cf.entriesPerSector;
  if (V_RedirectedRead(workbook->input, slot, cf.sectorSize) != cf.sectorSize) return VK_ERR_FILE_READ;
  for (int32_t i = 0; i < cf.entriesPerSector; ++i) slot[i] = Le32(reinterpret_cast<const uint8_t*>(slot + i));
  cf.fatCached[index] = 1;
  return VK_SUCCESS;
}

}  // namespace xls_cfile_detail

namespace xcd = xls_cfile_detail;

int32_t XlsCallStatusCallback(const XlsWorkbook* workbook) {
  if (!workbook || !workbook->status || !workbook->status->Callback) return VK_SUCCESS;
  return workbook->status->Callback(0, workbook->status->UserData);
}

// Returns the bytes read, or a negative code for a bad sector number or a failed seek; a failed
// read comes back as 0. Callers compare the count with what they asked for. n may span several
// sectors in a row, as CopyChain uses it, and buffer has to hold n bytes.
int XlsCFile_ReadSector(XlsWorkbook* workbook, int32_t sector, uint8_t* buffer, int32_t n) {
  if (sector < 0) return VK_ERR_FORMAT;
  const int status = xcd::SeekInput(workbook, (int64_t{sector} + 1) * workbook->cfile.sectorSize);
  if (status != VK_SUCCESS) return status;
  const int32_t got = V_RedirectedRead(workbook->input, buffer, n);
  return got < 0 ? 0 : got;
}

// Follows the FAT from start and lists the sectors in order. A start of -2 gives an empty list and
// success. On an error *chain may hold the part found so far, so the caller owns and frees it in
// either case.
int XlsCFile_GetChain(XlsWorkbook* workbook, int32_t start, int32_t** chain, int32_t* length) {
  *chain = nullptr;
  *length = 0;
  if (start == xcd::kEndOfChain) return VK_SUCCESS;
  XlsCFileState& cf = workbook->cfile;
  int status = XlsCallStatusCallback(workbook);
  if (status != VK_SUCCESS) return status;
  int64_t capacity = 0;
  int64_t count = 0;
  int32_t sector = start;
  for (;;) {
    // A sound chain visits each sector of the file at most once.
    if (count >= cf.fileSectors + 1) return VK_ERR_FORMAT;
    if (!xcd::Grow(chain, &capacity, count + 1)) return VK_ERR_NO_MEMORY;
    (*chain)[count++] = sector;
    *length = static_cast<int32_t>(count);
    if (sector < 0) return VK_ERR_FORMAT;
    // One FAT sector describes entriesPerSector sectors. With 128 entries, sector 300 is entry 44
    // of FAT sector 2.
    const int32_t index = sector / cf.entriesPerSector;
    if (index >= cf.fatSectorCount || cf.fatSectors[index] < 0) return VK_ERR_FORMAT;
    status = xcd::LoadFatSector(workbook, index);
    if (status != VK_SUCCESS) return status;
    sector = cf.fatCache[int64_t{index} * cf.entriesPerSector + sector % cf.entriesPerSector];
    if (sector == xcd::kEndOfChain) return VK_SUCCESS;
    if (count % xcd::kStatusEvery == 0) {
      status = XlsCallStatusCallback(workbook);
      if (status != VK_SUCCESS) return status;
    }
  }
}

// Finds the stream by name and copies it. The table is searched in index order, not along the
// tree, and the first match decides, even if its copy then fails.
int XlsCFile_ExtractStream(XlsWorkbook* workbook, const char* name, XlsStreamCopy* record) {
  XlsCFileState& cf = workbook->cfile;
  if (!cf.directory || cf.directoryCount == 0) return VK_ERR_FORMAT;
  for (int32_t i = 0; i < cf.directoryCount; ++i) {
    const uint8_t* entry = cf.directory[i].entry;
    if (entry[66] != 2) continue;  // streams only
    // 32 units of at most 3 bytes plus the terminator make 97 bytes, so no name is cut.
    char text[100];
    xcd::EntryName(entry, text, sizeof(text));
    if (strcasecmp(text, name) != 0) continue;
    const int32_t start = xcd::Le32(entry + 116);
    const int64_t size = static_cast<uint32_t>(xcd::Le32(entry + 120));
    // The header sets where small streams end. With a cutoff of 4096, a stream of 4095 bytes comes
    // from the mini stream and one of 4096 from regular sectors.
    const int64_t cutoff = static_cast<uint32_t>(xcd::Le32(cf.header + 56));
    if (size < cutoff) return xcd::CopyMiniChain(workbook, start, size, record);
    return xcd::CopyChain(workbook, start, true, size, record);
  }
  return VK_ERR_FORMAT;
}

// Builds the tables in the order they depend on: FAT sector list, mini FAT, directory with mini
// stream, then the workbook stream. On failure the parts built so far stay in cfile for
// XlsCFile_Close. Opening again needs a Close first, because the pointers are overwritten without
// being freed.
int XlsCFile_Open(XlsWorkbook* workbook) {
  if (!workbook || workbook->input == 0 || workbook->input == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  XlsCFileState& cf = workbook->cfile;
  int status = xcd::SeekInput(workbook, 0);
  if (status != VK_SUCCESS) return status;
  if (V_RedirectedRead(workbook->input, cf.header, 512) != 512) return VK_ERR_FILE_READ;
  // Only the two sector sizes of the format: other shifts would make huge
  // buffers or no entries per sector.
  const uint16_t shift = xcd::Le16(cf.header + 30), miniShift = xcd::Le16(cf.header + 32);
  if ((shift != 9 && shift != 12) || miniShift != 6) return VK_ERR_FORMAT;
  cf.sectorSize = 1 << shift;
  cf.miniSectorSize = 1 << miniShift;
  cf.entriesPerSector = cf.sectorSize / 4;
  const int64_t fileSize = V_RedirectedSeek(workbook->input, 0, VK_SEEK_END);
  if (fileSize < 0) return VK_ERR_FILE_SEEK;
  // Rounds up, then takes off the header: 1636 bytes in 512-byte sectors are four sectors, so 3
  // remain, the last one partly filled.
  cf.fileSectors = (fileSize + cf.sectorSize - 1) / cf.sectorSize - 1;
  if (cf.fileSectors < 1) return VK_ERR_FORMAT;
  // Every FAT sector is a sector of the file.
  const uint32_t fatCount = static_cast<uint32_t>(xcd::Le32(cf.header + 44));
  if (fatCount == 0 || fatCount > cf.fileSectors) return VK_ERR_FORMAT;
  cf.fatSectorCount = static_cast<int32_t>(fatCount);
  cf.fatSectors = static_cast<int32_t*>(V_LocalAlloc(fatCount, sizeof(int32_t), __LINE__, __FILE__));
  if (!cf.fatSectors) return VK_ERR_NO_MEMORY;
  // XlsCFile_GetChain takes a negative slot as an absent FAT sector, so slots that the DIFAT does
  // not fill must not stay unset.
  for (uint32_t i = 0; i < fatCount; ++i) cf.fatSectors[i] = xcd::kFreeSector;
  int32_t filled = 0;
  // The header holds the first 109 numbers, from byte 76 up to its end: 76 + 4 * 109 = 512.
  for (; filled < cf.fatSectorCount && filled < 109; ++filled) cf.fatSectors[filled] = xcd::Le32(cf.header + 76 + 4 * filled);

  xcd::LocalArray sectorHold;
  sectorHold.data = V_LocalAlloc(static_cast<size_t>(cf.sectorSize), 1, __LINE__, __FILE__);
  if (!sectorHold.data) return VK_ERR_NO_MEMORY;
  auto* sector = static_cast<uint8_t*>(sectorHold.data);
  int32_t difat = xcd::Le32(cf.header + 68);
  xcd::LocalArray difatSeen;
  difatSeen.data = V_LocalAllocInit(static_cast<size_t>(cf.fileSectors / 8 + 1), 1, __LINE__, __FILE__);
  if (!difatSeen.data) return VK_ERR_NO_MEMORY;
  auto* seen = static_cast<uint8_t*>(difatSeen.data);
  // Further FAT sector numbers come from DIFAT sectors, each linking to the next through its last
  // entry. With 512-byte sectors that is 127 numbers and a link: for 300 FAT sectors, 109 come
  // from the header, 127 from the first DIFAT sector and 64 from the second.
  while (difat != xcd::kEndOfChain && difat != xcd::kFreeSector && filled < cf.fatSectorCount) {
    if (difat < 0 || difat >= cf.fileSectors || (seen[difat / 8] & (1 << (difat % 8)))) return VK_ERR_FORMAT;
    seen[difat / 8] |= static_cast<uint8_t>(1 << (difat % 8));
    const int32_t n = XlsCFile_ReadSector(workbook, difat, sector, cf.sectorSize);
    if (n < 0) return n;
    if (n != cf.sectorSize) return VK_ERR_FILE_READ;
    for (int32_t i = 0; i < cf.entriesPerSector - 1 && filled < cf.fatSectorCount; ++i)
      cf.fatSectors[filled++] = xcd::Le32(sector + 4 * i);
    difat = xcd::Le32(sector + 4 * (cf.entriesPerSector - 1));
  }

  int32_t* chain = nullptr;
  int32_t length = 0;
  status = XlsCFile_GetChain(workbook, xcd::Le32(cf.header + 60), &chain, &length);
  xcd::LocalArray chainHold;
  chainHold.data = chain;
  if (status != VK_SUCCESS) return status;
  if (length > 0) {
    // The whole mini FAT is kept: a chain may run past a freed entry.
    cf.miniFat = static_cast<int32_t*>(
        V_LocalAlloc(static_cast<size_t>(length) * cf.entriesPerSector, sizeof(int32_t), __LINE__, __FILE__));
    if (!cf.miniFat) return VK_ERR_NO_MEMORY;
    for (int32_t i = 0; i < length; ++i) {
      const int32_t n = XlsCFile_ReadSector(workbook, chain[i], sector, cf.sectorSize);
      if (n < 0) return n;
      if (n != cf.sectorSize) return VK_ERR_FILE_READ;
      for (int32_t k = 0; k < cf.entriesPerSector; ++k)
        cf.miniFat[int64_t{i} * cf.entriesPerSector + k] = xcd::Le32(sector + 4 * k);
    }
    cf.miniFatLength = length * cf.entriesPerSector;
  }
  status = xcd::ReadDirectory(workbook);
  if (status != VK_SUCCESS) return status;
  status = XlsCallStatusCallback(workbook);
  if (status != VK_SUCCESS) return status;
  status = XlsCFile_ExtractStream(workbook, "Workbook", &cf.workbookStream);
  if (status == VK_SUCCESS) return status;
  // A failed first try may have written part of a copy; start the next after it.
  return XlsCFile_ExtractStream(workbook, "Book", &cf.workbookStream);
}

// Works after a failed Open as well, because members not yet set are still null or zero. The
// handle is closed before the file is deleted, and the reset at the end makes a second call
// harmless. Stream copies taken earlier refer to the closed handle and can no longer be read.
void XlsCFile_Close(XlsWorkbook* workbook) {
  if (!workbook) return;
  XlsCFileState& cf = workbook->cfile;
  if (cf.fatSectors) V_LocalFree(cf.fatSectors, __LINE__, __FILE__);
  if (cf.fatCache) V_LocalFree(cf.fatCache, __LINE__, __FILE__);
  if (cf.fatCached) V_LocalFree(cf.fatCached, __LINE__, __FILE__);
  if (cf.miniFat) V_LocalFree(cf.miniFat, __LINE__, __FILE__);
  if (cf.miniStream) V_LocalFree(cf.miniStream, __LINE__, __FILE__);
  if (cf.directory) V_LocalFree(cf.directory, __LINE__, __FILE__);
  if (cf.tempHandle != 0 && cf.tempHandle != VK_INVALID_RHANDLE) V_RedirectedClose(cf.tempHandle);
  if (cf.tempPath[0]) V_DeleteTempFileA(cf.tempPath);
  cf = XlsCFileState();
}

int XlsCFile_ViewStream(XlsWorkbook* workbook, const XlsStreamCopy& copy, XlsStreamView* view) {
  if (!workbook || !view) return VK_ERR_INVALID_PARAMETER;
  *view = XlsStreamView();
  const XlsCFileState& cf = workbook->cfile;
  if (copy.handle == 0 || copy.handle == VK_INVALID_RHANDLE || copy.base < 0 || copy.length <= 0 ||
      copy.length > INT32_MAX)
    return VK_ERR_FORMAT;
  // Only our own temporary file is mapped: it is the kernel's (the redirection
  // sends it to the kernel's table) and nobody else cuts it while we read.
  const bool ours = workbook->redirect && copy.handle == cf.tempHandle;
  const intptr_t fd = ours ? V_ExtractRedirectedFileHandle(copy.handle) : -1;
  if (fd >= 0) {
    VKHANDLE mapping = V_WinCreateFileMappingA(fd, VK_PAGE_READWRITE, 0, 0);
    if (mapping) {
      // The view starts at byte 0 of the file and bytes is moved on by base: a run of 10000 bytes
      // at base 1024 maps 11024.
      void* bytes = MapViewOfFile(mapping, VK_FILE_MAP_READ, 0, 0, static_cast<size_t>(copy.base + copy.length));
      if (bytes) {
        view->mapping = mapping;
        view->view = bytes;
        view->bytes = static_cast<const uint8_t*>(bytes) + copy.base;
        view->length = copy.length;
        return VK_SUCCESS;
      }
      V_WinCloseHandle(mapping);
    }
  }
  view->buffer = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(copy.length), 1, __LINE__, __FILE__));
  if (!view->buffer) return VK_ERR_NO_MEMORY;
  // The read leaves the handle at the end of this run, without restoring the earlier offset.
  if (V_RedirectedSeek(copy.handle, copy.base, VK_SEEK_SET) != copy.base ||
      V_RedirectedRead(copy.handle, view->buffer, static_cast<int32_t>(copy.length)) != copy.length) {
    XlsCFile_ReleaseView(view);
    return VK_ERR_FILE_READ;
  }
  view->bytes = view->buffer;
  view->length = copy.length;
  return VK_SUCCESS;
}

void XlsCFile_DropViewPages(const XlsStreamView* view) {
  if (!view || !view->view || view->length <= 0) return;
  // The pointer difference is the run's base, so this covers the whole mapping. madvise wants a
  // page-aligned address, which view is and bytes need not be. A view read into a buffer has no
  // mapping and has returned above.
  const size_t bytes = static_cast<size_t>(view->bytes - static_cast<const uint8_t*>(view->view) + view->length);
  madvise(view->view, bytes, MADV_DONTNEED);
}

void XlsCFile_ReleaseView(XlsStreamView* view) {
  if (!view) return;
  if (view->view) V_UnmapViewOfFile(view->view);
  if (view->mapping) V_WinCloseHandle(view->mapping);
  if (view->buffer) V_LocalFree(view->buffer, __LINE__, __FILE__);
  *view = XlsStreamView();
}
