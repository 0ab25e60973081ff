// fltGetExtensionCMP: the FlashPix extension data of APP2 "FPXR" segments
// (a contents list of entities, then stream segments holding their data).
// Blocks grow as data arrives and never beyond the file's size, whatever
// sizes and offsets the segments declare.
#include <string.h>

#include <string>
#include <vector>

#include "Meta/CmpMetaRecords.h"
#include "Meta/CmpMetadata.h"
#include "vkexport.h"
#include "vkkrn_memory.h"

// Collects FlashPix entities scattered over a JPEG file's APP2 segments and hands them out as one
// list in global memory. GetExtension walks the segments in file order and feeds a Collector:
// ContentsList supplies names, sizes and fill bytes, StreamSegment the data. Either kind may come
// first, but exactly one contents list is required. BuildList then copies the result into
// separately allocated blocks, which the caller gives back through fltFreeExtensionCMP.
static_assert(sizeof(FpxEntity) == 33, "FlashPix entity record");

namespace {

constexpr int32_t kDamaged = -801;
// In the declared size field this value marks a storage, whose name is followed by a 16-byte class
// ID; it is not a byte count.
constexpr uint32_t kStorage = 0xFFFFFFFFu;

// The declared size is only what the contents list says; data holds what stream segments really
// delivered.
struct Entity {
  std::wstring name;
  uint32_t declared = 0;
  uint8_t fill = 0;
  bool storage = false;
  uint8_t classId[16] = {};
  std::vector<uint8_t> data;
};

struct Collector {
  std::vector<Entity> entities;
  bool listSeen = false;
  // Starts at -1, which no 16-bit index equals, so the first stream segment is not taken for a
  // continuation.
  int32_t lastIndex = -1;
  uint64_t lastEnd = 0;
  uint64_t limit = 0;  // the file's size
};

uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// UTF-16LE to a wide string: pairs combined, lone surrogates U+FFFD.
std::wstring Wide(const std::vector<uint16_t>& u) {
  std::wstring out;
  for (size_t i = 0; i < u.size(); i++) {
    uint32_t c = u[i];
    // The second unit is consumed here as well. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

int32_t ContentsList(Collector* c, const std::vector<uint8_t>& p) {
  if (c->listSeen)
    return VK_ERR_FORMAT;
  if (p.size() <= 8)
    return kDamaged;
  uint32_t count = Be16(p.data() + 7);
  // The smallest entry takes 7 bytes: size 4, fill 1, and the name's terminator 2. A 30-byte
  // payload leaves 21 behind the header and so can hold at most 3 entries.
  if (count == 0 || (p.size() - 9) / 7 < count)
    return kDamaged;
  size_t at = 9;
  for (uint32_t i = 0; i < count; i++) {
    if (p.size() - at < 7)
      return kDamaged;
    Entity e;
    e.declared = Be32(p.data() + at);
    e.fill = p[at + 4];
    at += 5;
    std::vector<uint16_t> units;
    for (;;) {
      if (p.size() - at < 2)
        return kDamaged;
      uint16_t u = static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
      at += 2;
      if (u == 0)
        break;
      units.push_back(u);
    }
    e.name = Wide(units);
    if (e.declared == kStorage) {
      if (p.size() - at < 16)
        return kDamaged;
      e.storage = true;
      memcpy(e.classId, p.data() + at, 16);
      at += 16;
    }
    // Stream segments may come first: their data stay with the entity.
    if (i < c->entities.size())
      e.data = std::move(c->entities[i].data), c->entities[i] = std::move(e);
    else
      c->entities.push_back(std::move(e));
  }
  c->listSeen = true;
  return 0;
}

int32_t StreamSegment(Collector* c, const std::vector<uint8_t>& p) {
  if (p.size() <= 12)
    return kDamaged;
  uint32_t index = Be16(p.data() + 7);
  uint64_t offset = Be32(p.data() + 9);
  uint64_t length = p.size() - 13;
  uint64_t position;
  // A segment for the same entity as the last one continues it if its offset is 0 or equals the
  // last end. After 1000 bytes from position 0, offsets 0 and 1000 both give position 1000, while
  // 2000 gives 2028.
  if (static_cast<int32_t>(index) == c->lastIndex)
    position = offset == c->lastEnd ? offset : offset == 0 ? c->lastEnd : offset + 28;
  else
    position = offset == 0 ? 0 : offset + 28;
  // Data come from the file: a block can never need more than its size.
  if (position + length > c->limit)
    return kDamaged;
  if (index >= c->entities.size()) {
    // Entries beyond the list come only with data; each costs a record.
    if ((uint64_t(index) + 1) * sizeof(FpxEntity) > c->limit)
      return kDamaged;
    c->entities.resize(index + 1);
  }
  Entity& e = c->entities[index];
  // The block only grows; a gap before the position takes the fill byte, and overlapping data
  // overwrite what was there.
  if (e.data.size() < position + length)
    e.data.resize(position + length, e.fill);
  if (length > 0)
    memcpy(e.data.data() + position, p.data() + 13, length);
  c->lastIndex = static_cast<int32_t>(index);
  c->lastEnd = position + length;
  return 0;
}

void FreeList(FpxExtensionList* list) {
  if (!list)
    return;
  for (uint32_t i = 0; i < list->Count; i++) {
    V_GlobalFree(list->Entities[i].Name);
    V_GlobalFree(list->Entities[i].Data);
    V_GlobalFree(list->Entities[i].ClassBlock);
  }
  V_GlobalFree(list);
}

// The caller's list in kernel global memory.
int32_t BuildList(const Collector& c, uint64_t limit, FpxExtensionList** out) {
  size_t count = c.entities.size();
  size_t bytes = offsetof(FpxExtensionList, Entities) + (count ? count : 1) * sizeof(FpxEntity);
  auto* list = static_cast<FpxExtensionList*>(V_GlobalAlloc(0, bytes));
  if (!list)
    return VK_ERR_NO_MEMORY;
  // Zeroing matters for the error paths: FreeList reads all three pointers of an entry, also those
  // not yet allocated.
  memset(list, 0, bytes);
  for (size_t i = 0; i < count; i++) {
    const Entity& e = c.entities[i];
    FpxEntity& f = list->Entities[i];
    // Count rises before the entry's allocations, so FreeList also releases a partly filled entry
    // and reads none beyond it.
    list->Count = static_cast<uint32_t>(i + 1);
    f.DefaultByte = e.fill;
    f.Name = static_cast<wchar_t*>(V_GlobalAlloc(0, (e.name.size() + 1) * sizeof(wchar_t)));
    if (!f.Name)
      return FreeList(list), VK_ERR_NO_MEMORY;
    wmemcpy(f.Name, e.name.c_str(), e.name.size() + 1);
    if (e.storage) {
      f.Size = 0;
      // The class ID fills the first 16 bytes; the other 8 stay zero.
      f.ClassBlock = static_cast<uint8_t*>(V_GlobalAlloc(0, 24));
      if (!f.ClassBlock)
        return FreeList(list), VK_ERR_NO_MEMORY;
      memset(f.ClassBlock, 0, 24);
      memcpy(f.ClassBlock, e.classId, 16);
      continue;
    }
    // The declared size, filled with the default byte, when the file could
    // hold it; otherwise what arrived.
    uint64_t size = e.data.size();
    // With 1200 bytes received and 5000 declared in a 1000000-byte file, the block gets 5000
    // bytes, the last 3800 of them filler. Had 5000000 been declared, it would get just the 1200.
    if (e.declared > size && e.declared <= limit)
      size = e.declared;
    f.Size = size;
    if (size == 0)
      continue;
    f.Data = static_cast<uint8_t*>(V_GlobalAlloc(0, static_cast<size_t>(size)));
    if (!f.Data)
      return FreeList(list), VK_ERR_NO_MEMORY;
    memset(f.Data, e.fill, static_cast<size_t>(size));
    if (!e.data.empty())
      memcpy(f.Data, e.data.data(), e.data.size() < size ? e.data.size() : static_cast<size_t>(size));
  }
  *out = list;
  return VK_SUCCESS;
}

int32_t GetExtension(CmpExtensionRecord* r) {
  if (!r || !r->FileName)
    return VK_ERR_INVALID_PARAMETER;
  // Cleared before the file is read, so the caller finds null after any later failure.
  r->List = nullptr;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED);
  if (status != 0)
    return status;
  Collector c;
  c.limit = static_cast<uint64_t>(head.fileSize);
  for (const JpegSegment& s : head.segments) {
    const std::vector<uint8_t>& p = s.payload;
    // The size test comes first because bytes 5 and 6 are read next. Segments of a type other than
    // 1 or 2 are passed over, while a damaged one ends the whole call.
    if (s.marker != 0xE2 || p.size() <= 6 || memcmp(p.data(), "FPXR", 4) != 0 || p[5] != 0)
      continue;
    if (p[6] == 1)
      status = ContentsList(&c, p);
    else if (p[6] == 2)
      status = StreamSegment(&c, p);
    if (status != 0)
      return status;
  }
  if (!c.listSeen)
    return VK_ERR_CMP_810;
  return BuildList(c, c.limit, &r->List);
}

}  // namespace

extern "C" {
VK_EXPORT int fltGetExtensionCMP(CmpExtensionRecord* record) {
  return CmpMetaGuard([&] { return GetExtension(record); });
}
// Takes the list from fltGetExtensionCMP with all its blocks; null is accepted and does nothing.
VK_EXPORT int fltFreeExtensionCMP(FpxExtensionList* list) {
  FreeList(list);
  return VK_SUCCESS;
}
}
