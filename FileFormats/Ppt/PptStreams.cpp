// The compound file and its streams, the record header, the CurrentUserAtom
// and the walk of the user edits' persist directories. Offsets read from the
// file are checked against the stream, and the edit chain is bounded.
#include <cstring>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "PptPresentation.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Wraps the allocator and the stream calls, opens the presentation's streams and builds the table
// that maps persist ids to offsets in the document stream. The storage has to be opened first,
// since it supplies the streams and documentSize, the bound for later offsets. The directory walk
// then takes the newest edit from the current user stream and follows the edits back in time.
// After that the two find functions search p->persist. A request for zero bytes still allocates
// one.
void* PptAlloc(size_t bytes) { return V_LocalAllocInit(1, bytes ? bytes : 1, __LINE__, __FILE__); }

// A null block makes this a first allocation. Callers store the result only after testing it, so
// their old pointer is not overwritten by null.
void* PptGrow(void* block, size_t oldBytes, size_t newBytes) {
  if (!block) return PptAlloc(newBytes);
  return V_LocalReallocInit(block, oldBytes, newBytes ? newBytes : 1, __LINE__, __FILE__);
}

void PptFree(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

// A target before the start becomes 0: offset -50 from position 20 lands on 0. There is no upper
// cap, so a position past the end shows up only in a later read.
int32_t PptPrser_SeekStream(CfbStream* stream, int64_t offset, int32_t origin, uint64_t* position) {
  if (!stream) return VK_ERR_INVALID_PARAMETER;
  const uint64_t size = CfbStream::Size(stream);
  int64_t at = offset;
  if (origin == 1) at = static_cast<int64_t>(CfbStream_Tell(stream)) + offset;
  if (origin == 2) at = static_cast<int64_t>(size);
  if (at < 0) at = 0;
  CfbStream_Seek(stream, static_cast<uint64_t>(at));
  if (position) *position = static_cast<uint64_t>(at);
  return VK_SUCCESS;
}

// Returns the number of bytes read, which is less than n at the end of the stream and 0 for a null
// stream. Callers must compare it with n.
uint64_t PptPrser_ReadBytes(CfbStream* stream, void* buffer, uint64_t n) {
  if (!stream || !n) return 0;
  // Headers and fields come from the stream's read window: one file read
  // per 4 KB instead of one per field.
  if (n <= 64) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    for (int byte; got < n && (byte = CfbStream_GetByte(stream)) >= 0;) out[got++] = static_cast<uint8_t>(byte);
    return got;
  }
  return CfbStream_ReadIfOpen(stream, buffer, n);
}

uint64_t PptPrser_WriteBytes(CfbStream* stream, const void* buffer, uint64_t n) {
  return stream && n ? CfbStream_WriteIfOpen(stream, buffer, n) : 0;
}

// The bytes go straight into the struct, so its size and field order have to match the 8-byte
// record header in the file.
int32_t PptPrser_ReadHeader(CfbStream* stream, PptRecordHeader* header) {
  std::memset(header, 0, sizeof *header);
  return PptPrser_ReadBytes(stream, header, sizeof *header) == sizeof *header ? VK_SUCCESS : VK_ERR_FILE_READ;
}

// Landing exactly on the end is allowed. A skip beyond it fails and leaves the position as it was.
int32_t PptPrser_Skip(CfbStream* stream, uint32_t n) {
  const uint64_t at = CfbStream_Tell(stream) + n;
  if (at > CfbStream::Size(stream)) return VK_ERR_FILE_READ;
  CfbStream_Seek(stream, at);
  return VK_SUCCESS;
}

// Mode 0 also looks for the pictures, which may be absent, while the other two streams are
// required. Mode 1 stops once the streams are open and the size is known; other modes go on to
// PptPrser_OpenStreams.
int32_t PptPrser_OpenStorage(PptPresentation* p, int32_t mode) {
  if (!p) return VK_ERR_INVALID_PARAMETER;
  CfbFile_NewFromHandle(&p->file, p->handle);
  if (!p->file) return VK_ERR_FILE_READ;
  if (!CfbFile_OpenPtr(&p->file, false, false)) return VK_ERR_FILE_OPEN;
  std::vector<std::string> names;
  if (CfbFile::Exists(&p->file, "PP97_DUALSTORAGE"))
    CfbFile::ListEntries(names, &p->file, "PP97_DUALSTORAGE");
  else
    CfbFile::ListEntries(names, &p->file, "/");
  if (names.empty()) return VK_ERR_FORMAT;
  for (const std::string& name : names) {
    CfbStream** target = nullptr;
    if (name == "PowerPoint Document" && !p->document) target = &p->document;
    if (name == "Current User" && !p->currentUser) target = &p->currentUser;
    if (mode == 0 && name == "Pictures" && !p->pictures) target = &p->pictures;
    if (!target) continue;
    // The streams are opened from the root, where readers of both forms find them.
    CfbFile_OpenStreamTo(target, &p->file, name, false, 0);
    if (!*target) return VK_ERR_FORMAT;
  }
  if (!p->document || !p->currentUser) return VK_ERR_FORMAT;
  // Has to be set before PptPrser_OpenStreams, because offsets are checked against it.
  p->documentSize = CfbStream::Size(p->document);
  if (mode == 1) return VK_SUCCESS;
  return PptPrser_OpenStreams(p);
}

// The name follows directly behind the 28 fixed bytes, so it is read from where the first read
// stopped. It is stored without a terminator; use lenUserName as its length.
int32_t PptPrser_ReadCurrentUser(PptPresentation* p) {
  CfbStream_Seek(p->currentUser, 0);
  if (PptPrser_ReadBytes(p->currentUser, p->user.atom, 28) != 28) return VK_ERR_FILE_READ;
  std::memcpy(&p->user.headerToken, p->user.atom + 12, 4);
  std::memcpy(&p->user.offsetToCurrentEdit, p->user.atom + 16, 4);
  std::memcpy(&p->user.lenUserName, p->user.atom + 20, 2);
  PptFree(p->user.userName);
  p->user.userName = nullptr;
  if (p->user.lenUserName == 0) return VK_SUCCESS;
  p->user.userName = static_cast<char*>(PptAlloc(p->user.lenUserName));
  if (!p->user.userName) return VK_ERR_NO_MEMORY;
  if (PptPrser_ReadBytes(p->currentUser, p->user.userName, p->user.lenUserName) != p->user.lenUserName)
    return VK_ERR_FILE_READ;
  return VK_SUCCESS;
}

// A linear search. Each id is stored once, so the first hit is the only one.
int32_t PptPrser_FindPersistIndex(const PptPresentation* p, uint32_t id) {
  if (!p) return -1;
  for (uint32_t i = 0; i < p->persistCount; ++i)
    if (p->persist[i].persistId == id) return static_cast<int32_t>(i);
  return -1;
}

int64_t PptPrser_FindPersistOffset(const PptPresentation* p, uint32_t id) {
  const int32_t i = PptPrser_FindPersistIndex(p, id);
  return i < 0 ? -1 : static_cast<int64_t>(p->persist[i].offset);
}

namespace {

// Ids seen, for the "newest edit wins" rule without a quadratic search.
struct SeenIds {
  // One bit for each 20-bit id, 131072 bytes in all. A larger id would index past the end, so it
  // must be ruled out before TestAndSet. Id 10 is bit 2 of byte 1.
  std::vector<uint8_t> bits = std::vector<uint8_t>((1u << 20) / 8, 0);
  bool TestAndSet(uint32_t id) {
    uint8_t& b = bits[id >> 3];
    const uint8_t m = static_cast<uint8_t>(1u << (id & 7));
    const bool was = (b & m) != 0;
    b |= m;
    return was;
  }
};

bool ReadU32(CfbStream* s, uint32_t* v) { return PptPrser_ReadBytes(s, v, 4) == 4; }

}  // namespace

// Walks from the newest edit to the oldest, so the first offset met for an id is the current one.
// An earlier table is dropped at the start, and after a failure the table may be partly filled.
int32_t PptPrser_ReadPersistDirectory(PptPresentation* p) {
  if (!p || !p->document) return VK_ERR_INVALID_PARAMETER;
  PptFree(p->persist);
  p->persistCount = 0;
  p->persistCapacity = 1;
  p->persist = static_cast<PptPersistEntry*>(PptAlloc(sizeof(PptPersistEntry)));
  if (!p->persist) return VK_ERR_NO_MEMORY;
  int32_t status = PptPrser_ReadCurrentUser(p);
  if (status != VK_SUCCESS) return status;
  const uint64_t size = p->documentSize;
  SeenIds seen;
  std::vector<uint32_t> visited;
  uint32_t edit = p->user.offsetToCurrentEdit;
  bool newest = true;
  for (;;) {
    // An edit beyond the stream, or one met before (a loop), ends the walk as malformed.
    for (uint32_t v : visited)
      if (v == edit) return VK_ERR_FORMAT;
    // The cap also bounds the cost of the search through visited above.
    if (visited.size() >= 4096) return VK_ERR_FORMAT;
    visited.push_back(edit);
    if (static_cast<uint64_t>(edit) + 28 > size) return VK_ERR_FILE_READ;
    // Three words follow each other here, at 16, 20 and 24: the previous edit, the directory and
    // the document's persist id. They end at byte 28, which is why 28 bytes were checked.
    CfbStream_Seek(p->document, static_cast<uint64_t>(edit) + 16);
    uint32_t lastEdit = 0, directory = 0;
    if (!ReadU32(p->document, &lastEdit) || !ReadU32(p->document, &directory)) return VK_ERR_FILE_READ;
    if (newest && !ReadU32(p->document, &p->docPersistIdRef)) return VK_ERR_FILE_READ;
    newest = false;
    if (static_cast<uint64_t>(directory) + 8 > size) return VK_ERR_FILE_READ;
    CfbStream_Seek(p->document, directory);
    PptRecordHeader head;
    if ((status = PptPrser_ReadHeader(p->document, &head)) != VK_SUCCESS) return status;
    // The subtraction cannot wrap, because directory + 8 was just found to be within size.
    if (head.recLen > size - directory - 8) return VK_ERR_FILE_READ;
    uint64_t used = 0;
    while (used + 4 <= head.recLen) {
      uint32_t word = 0;
      if (!ReadU32(p->document, &word)) return VK_ERR_FILE_READ;
      used += 4;
      // The low 20 bits are the first id and the high 12 the number of offsets that follow:
      // 0x00300005 stands for ids 5, 6 and 7.
      const uint32_t first = word & 0xFFFFF, count = word >> 20;
      if (used + 4ull * count > head.recLen) return VK_ERR_FILE_READ;
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t offset = 0;
        if (!ReadU32(p->document, &offset)) return VK_ERR_FILE_READ;
        used += 4;
        const uint32_t id = first + k;
        // The offset is read before this test, so a skipped id still moves the stream and used
        // forward together.
        if (id > 0xFFFFF || seen.TestAndSet(id)) continue;
        if (p->persistCount == p->persistCapacity) {
          const uint32_t grown = p->persistCapacity * 2;
          auto* bigger = static_cast<PptPersistEntry*>(PptGrow(p->persist, sizeof(PptPersistEntry) * p->persistCapacity,
                                                                sizeof(PptPersistEntry) * grown));
          if (!bigger) return VK_ERR_NO_MEMORY;
          p->persist = bigger;
          p->persistCapacity = grown;
        }
        p->persist[p->persistCount++] = PptPersistEntry{id, offset};
      }
    }
    // Zero marks the oldest edit. A value with the top bit set is negative here and ends the walk
    // as well.
    if (static_cast<int32_t>(lastEdit) < 1) return VK_SUCCESS;
    edit = lastEdit;
  }
}
