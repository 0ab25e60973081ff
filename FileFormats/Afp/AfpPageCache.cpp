// The "AFP0" cache block: the page starts, resources and medium maps that
// fltInfo found, kept in the host's slot alone or in a "VMLT" list.
#include <cstring>

#include "AfpDocument.h"
#include "FilterData.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Layout: a 20-byte header, one 8-byte start per page, then 16 bytes (offset, name) per resource
// and per medium map. With 3 pages, 2 resources and 1 map that is 20 + 24 + 48 = 92. Both the
// reader and the writer depend on this sum.
uint64_t ExpectedSize(const AfpCacheHeader& h) {
  return 20u + 8u * static_cast<uint64_t>(h.pages) + 16u * (static_cast<uint64_t>(h.resources) + h.mediumMaps);
}

// Yields the block as a list only when the slot's kind is -2 and the list validates against the
// slot's size; otherwise null. The slot itself must not be null.
FilterDataList* ConsistentList(const FilterDataSlot* slot) {
  if (slot->Kind != -2 || !slot->Block) return nullptr;
  if (!FilterData_IsValidList(slot->Block, slot->Size)) return nullptr;
  return static_cast<FilterDataList*>(slot->Block);
}

// Caps the page count at 67,108,864, so it fits an int32_t and still does after the 1024 spare
// entries are added.
constexpr uint32_t kMaxCachedEntries = 1u << 26;

}  // namespace

// Leaves one of three outcomes: a usable block (cached set, store 0), a tagged block that fails
// the checks (cached null, store 0), or no tagged block (cached null, store 1 if there is a slot),
// which lets StoreCacheBlock write one later.
void AfpFindCacheBlock(const FilterDataSlot* slot, AfpPageIndex* index) {
  index->cached = nullptr;
  index->store = slot ? 1 : 0;
  if (!slot || !slot->Block) return;
  const void* candidate = nullptr;
  uint64_t size = 0;
  if (FilterData_Tag(slot->Block) == kAfpCacheTag) {
    candidate = slot->Block;
    size = slot->Size;
  } else if (const FilterDataList* list = ConsistentList(slot)) {
    for (int32_t i = 0; i < list->Count; ++i) {
      const FilterDataEntry& e = list->Entries[i];
      // Empty entries are skipped and the first tagged one wins, even if it then fails the size
      // check.
      if (e.Block && FilterData_Tag(e.Block) == kAfpCacheTag) {
        candidate = e.Block;
        size = e.Size;
        break;
      }
    }
  }
  if (!candidate) return;
  AfpCacheHeader header;
  std::memcpy(&header, candidate, sizeof header);
  // Computed in 64 bits: P, R and M are the block's own words.
  if (size != ExpectedSize(header) || header.pages > kMaxCachedEntries ||
      header.resources > static_cast<uint32_t>(kAfpMaxNamedEntries) ||
      header.mediumMaps > static_cast<uint32_t>(kAfpMaxNamedEntries)) {
    index->store = 0;  // not ours to use, nor to replace
    return;
  }
  // Borrowed, not copied: the host's block must stay in place until AfpUseCacheBlock has read it.
  index->cached = static_cast<const uint8_t*>(candidate);
  index->cachedSize = size;
  index->header = header;
  index->store = 0;
}

// Needs index->cached to be set. Flags are only ever switched on, and entries are appended to
// whatever lists the document already has. Returns 1 on success; nodes linked before a failed
// allocation stay on the lists.
int AfpUseCacheBlock(AfpDocument* d, AfpPageIndex* index) {
  const AfpCacheHeader& h = index->header;
  if (h.pages == 0) return VK_ERR_NO_MEMORY;
  const uint32_t f = h.flags;
  if (f & kAfpIndexDocumentSeen) d->flags |= kAfpDocumentSeen;
  if (f & kAfpIndexPageSeen) d->flags |= kAfpPageSeen;
  if (f & kAfpIndexPageSegmentSeen) d->flags |= kAfpPageSegmentSeen;
  if (f & kAfpIndexImImageSeen) d->flags |= kAfpImImageSeen;
  if (f & kAfpIndexValidStream) d->validStream = 1;
  if (f & kAfpIndexImageDocument) d->imageDocument = 1;
  const int32_t p = static_cast<int32_t>(h.pages);
  index->starts.Free();
  if (index->starts.Reserve(p + 1024) != 1) return VK_ERR_NO_MEMORY;
  std::memcpy(index->starts.items, index->cached + 20, static_cast<size_t>(p) * 8);
  index->starts.count = p;
  index->pages = p;
  // With 3 pages the records begin at 20 + 24 = 44, not a multiple of 8, hence memcpy rather than
  // a direct int64_t read.
  const uint8_t* at = index->cached + 20 + 8u * static_cast<uint64_t>(p);
  for (uint32_t i = 0; i < h.resources + h.mediumMaps; ++i, at += 16) {
    int64_t offset;
    std::memcpy(&offset, at, 8);
    const bool resource = i < h.resources;
    // next is never written here, so the end of each list relies on the node arriving zero-filled.
    void* node = V_LocalAllocInit(1, resource ? sizeof(AfpResource) : sizeof(MediumMapEntry), VK_SRC);
    if (!node) return VK_ERR_NO_MEMORY;
    if (resource) {
      ++d->resourceCount;
      auto* r = static_cast<AfpResource*>(node);
      std::memcpy(r->name, at + 8, 8);
      r->offset = offset;
      AfpResource* tail = d->currentResource;
      if (tail) tail->next = r;
      else d->resources = r;
      d->currentResource = r;
    } else {
      ++d->mediumMapCount;
      auto* m = static_cast<MediumMapEntry*>(node);
      std::memcpy(m->name, at + 8, 8);
      m->offset = offset;
      if (d->mediumMapsTail) d->mediumMapsTail->next = m;
      else d->mediumMaps = m;
      d->mediumMapsTail = m;
    }
  }
  return 1;
}

// Builds the block from the document's lists, then hands it to the host's slot or frees it.
void StoreCacheBlock(AfpDocument* d, AfpPageIndex* index, FilterDataSlot* slot) {
  if (!index->store || !slot || index->pages <= 0) return;
  // The smaller count keeps the copy within the starts held: 12 pages with 10 starts stores 10.
  const int32_t p = index->pages < index->starts.count ? index->pages : index->starts.count;
  if (p <= 0) return;
  uint32_t r = 0, m = 0;
  for (const AfpResource* x = d->resources; x; x = x->next) ++r;
  for (const MediumMapEntry* x = d->mediumMaps; x; x = x->next) ++m;
  // Only the complete bit carries over from the index; the other flags are rebuilt from the
  // document.
  AfpCacheHeader h{kAfpCacheTag, index->header.flags & kAfpIndexComplete, static_cast<uint32_t>(p), r, m};
  if (d->flags & kAfpDocumentSeen) h.flags |= kAfpIndexDocumentSeen;
  if (d->flags & kAfpPageSeen) h.flags |= kAfpIndexPageSeen;
  if (d->flags & kAfpPageSegmentSeen) h.flags |= kAfpIndexPageSegmentSeen;
  if (d->flags & kAfpImImageSeen) h.flags |= kAfpIndexImImageSeen;
  if (d->validStream) h.flags |= kAfpIndexValidStream;
  if (d->imageDocument) h.flags |= kAfpIndexImageDocument;
  const uint64_t size = ExpectedSize(h);
  auto* block = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(size), 1, VK_SRC));
  if (!block) return;
  std::memcpy(block, &h, sizeof h);
  std::memcpy(block + 20, index->starts.items, static_cast<size_t>(p) * 8);
  uint8_t* at = block + 20 + 8u * static_cast<uint64_t>(p);
  for (const AfpResource* x = d->resources; x; x = x->next, at += 16) {
    std::memcpy(at, &x->offset, 8);
    std::memcpy(at + 8, x->name, 8);
  }
  for (const MediumMapEntry* x = d->mediumMaps; x; x = x->next, at += 16) {
    std::memcpy(at, &x->offset, 8);
    std::memcpy(at + 8, x->name, 8);
  }
  // Once placed in the slot or a list entry, the block belongs to the host and must not be freed
  // here.
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = size;
    slot->Kind = slot->KindValue;
    return;
  }
  if (FilterDataList* list = ConsistentList(slot)) {
    // Only the first entry is tried, and an occupied one is never overwritten.
    FilterDataEntry& first = list->Entries[0];
    if (!first.Block) {
      first.Block = block;
      first.Size = size;
      first.Kind = slot->KindValue;
      return;
    }
  }
  V_LocalFree(block, VK_SRC);
}

// Releases the starts alone; cached points into the host's memory.
void AfpPageIndex_Free(AfpPageIndex* index) { index->starts.Free(); }
