/*
 * Keeps one or many parsed-document blocks in a single slot. FilterData_AddBlock stores the first
 * block bare; a second one makes it build a list whose entry 0 is the old block, and later ones
 * grow that list. FilterData_FindBlock reads both forms, while FilterData_ReserveList makes room
 * ahead of time. Growth can move the list, so pointers to it or its entries must be fetched again
 * from the slot afterwards.
 */
#include "FilterData.h"

#include <cstring>

#include "vkkrn.h"

// The size formula's 40 bytes are the 16-byte head plus one entry, so two entries need (2 - 1) *
// 24 + 40 = 64 bytes. A change to either struct must keep these checks true.
static_assert(sizeof(FilterDataEntry) == 24, "list entries are 24 bytes");
static_assert(offsetof(FilterDataList, Entries) == 16, "list head is 16 bytes");
static_assert(FilterDataList_Size(2) == 16 + 2 * 24, "list size formula");

namespace {

// Entry flags that survive a merge: an entry with flags 0x7 arrives in the new list with 0x3.
constexpr uint32_t kTravellingFlags = 0x3;

FilterDataList* AsList(void* block) { return static_cast<FilterDataList*>(block); }

bool SlotHoldsList(const FilterDataSlot* slot) {
  return slot->Kind == VK_KIND_LIST && FilterData_Tag(slot->Block) == VK_TAG_LIST;
}

// Entries of a list with room for `count` of them, zero-filled.
FilterDataList* NewList(int32_t count) {
  const uint64_t bytes = FilterDataList_Size(count);
  auto* list = static_cast<FilterDataList*>(V_LocalAllocInit(1, bytes, VK_SRC));
  if (!list) return nullptr;
  list->Tag = VK_TAG_LIST;
  list->Count = 0;
  list->TotalSize = bytes;
  return list;
}

// Does not check for room; the caller must have sized the list for the new entry first.
void Append(FilterDataList* list, void* block, uint64_t size, int32_t kind, uint32_t flags) {
  FilterDataEntry& e = list->Entries[list->Count++];
  e.Block = block;
  e.Size = size;
  e.Kind = kind;
  e.Flags = flags;
}

// Appends the new block, or every entry of a merged list (then freed).
void AppendAdded(FilterDataList* list, int32_t kind, void* block, uint64_t size) {
  if (kind != VK_KIND_LIST) {
    Append(list, block, size, kind, 0);
    return;
  }
  FilterDataList* merged = AsList(block);
  for (int32_t i = 0; i < merged->Count; ++i) {
    const FilterDataEntry& e = merged->Entries[i];
    Append(list, e.Block, e.Size, e.Kind, e.Flags & kTravellingFlags);
  }
  // Only the list's own memory goes; its blocks now belong to the target list. The pointer the
  // caller passed in is dead from here on.
  V_LocalFree(merged, VK_SRC);
}

// The slot's list grown to at least bytes, new room zeroed; null when
// memory runs out (the list is then as it was).
FilterDataList* GrowList(FilterDataSlot* slot, FilterDataList* list, uint64_t bytes) {
  if (list->TotalSize >= bytes) return list;
  // Read before the reallocation, after which the old pointer may no longer be used.
  const uint64_t old = list->TotalSize;
  auto* grown = static_cast<FilterDataList*>(V_LocalRealloc(list, bytes, VK_SRC));
  if (!grown) return nullptr;
  std::memset(reinterpret_cast<uint8_t*>(grown) + old, 0, bytes - old);
  grown->TotalSize = bytes;
  // The block may have moved, so the slot must follow at once or it would point at released
  // memory.
  slot->Block = grown;
  return grown;
}

}  // namespace

uint32_t FilterData_Tag(const void* block) {
  if (!block) return 0;
  uint32_t tag;
  // Copying the bytes avoids any demand on the block's alignment or type, but four bytes must be
  // readable.
  std::memcpy(&tag, block, sizeof tag);
  return tag;
}

bool FilterData_IsValidList(const void* block, uint64_t slotSize) {
  if (FilterData_Tag(block) != VK_TAG_LIST) return false;
  const auto* list = static_cast<const FilterDataList*>(block);
  if (slotSize != 0 && slotSize != list->TotalSize) return false;
  // Also turns away zero and negative counts before they reach the size formula.
  if (list->Count < 2) return false;
  return list->TotalSize >= FilterDataList_Size(list->Count);
}

int FilterData_AddBlock(FilterDataSlot* slot, int32_t kind, void* block, uint64_t size) {
  if (!block) return VK_SUCCESS;
  if (!slot) return VK_ERR_NULL_POINTER;
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = size;
    slot->Kind = kind == VK_KIND_DEFAULT ? slot->KindValue : kind;
    return VK_SUCCESS;
  }
  // Adding the block the slot already holds changes nothing, not even the stored size or kind.
  if (slot->Block == block) return VK_SUCCESS;
  if (SlotHoldsList(slot) && FilterData_IsValidList(slot->Block, slot->Size)) {
    const FilterDataList* list = AsList(slot->Block);
    const uint32_t tag = FilterData_Tag(block);
    for (int32_t i = 0; i < list->Count; ++i) {
      if (FilterData_Tag(list->Entries[i].Block) != tag) continue;
      if (list->Entries[i].Block == block) return VK_SUCCESS;
      break;
    }
  }
  // Resolved before the list check, so a block that gets the list kind from the slot's default is
  // validated as well.
  if (kind == VK_KIND_DEFAULT) kind = slot->KindValue;
  if (kind == VK_KIND_LIST && !FilterData_IsValidList(block, size)) return VK_ERR_INVALID_PARAMETER;
  const int32_t added = kind == VK_KIND_LIST ? AsList(block)->Count : 1;

  if (slot->Kind == VK_KIND_LIST) {
    if (!FilterData_IsValidList(slot->Block, slot->Size)) return VK_ERR_INVALID_PARAMETER;
    FilterDataList* list = AsList(slot->Block);
    // Summed in 64 bits because Count is a 32-bit field and the total must still fit it.
    const int64_t needed = static_cast<int64_t>(list->Count) + added;
    if (needed > INT32_MAX) return VK_ERR_NO_MEMORY;
    const uint64_t bytes = FilterDataList_Size(needed);
    // A slot size of 0 means "not stated" and stays 0. A stated size has to follow the growth, or
    // FilterData_IsValidList would refuse the list next time: merging 3 entries into a list of 2
    // takes it from 64 to 136 bytes.
    const bool sized = slot->Size != 0;
    if (!(list = GrowList(slot, list, bytes))) return VK_ERR_NO_MEMORY;
    if (sized) slot->Size = list->TotalSize;
    AppendAdded(list, kind, block, size);
    return VK_SUCCESS;
  }

  // The slot is touched only after this allocation succeeds, which keeps it unchanged on failure.
  FilterDataList* list = NewList(1 + added);
  if (!list) return VK_ERR_NO_MEMORY;
  Append(list, slot->Block, slot->Size, slot->Kind, 0);
  AppendAdded(list, kind, block, size);
  slot->Block = list;
  slot->Size = 0;
  slot->Kind = VK_KIND_LIST;
  return VK_SUCCESS;
}

// The slot's own block is compared first, so asking for VK_TAG_LIST returns the list itself.
void* FilterData_FindBlock(const FilterDataSlot* slot, uint32_t tag) {
  if (!slot || !slot->Block) return nullptr;
  if (FilterData_Tag(slot->Block) == tag) return slot->Block;
  if (slot->Kind != VK_KIND_LIST || !FilterData_IsValidList(slot->Block, slot->Size)) return nullptr;
  const FilterDataList* list = static_cast<const FilterDataList*>(slot->Block);
  // Null entries are skipped explicitly because their tag reads as 0 and would match a search for
  // 0.
  for (int32_t i = 0; i < list->Count; ++i)
    if (list->Entries[i].Block && FilterData_Tag(list->Entries[i].Block) == tag) return list->Entries[i].Block;
  return nullptr;
}

int FilterData_GetListCount(const void* block, uint64_t slotSize, int32_t slotKind, int32_t* count) {
  if (!count) return VK_ERR_NULL_POINTER;
  if (slotKind != VK_KIND_LIST) {
    *count = block ? 1 : 0;
    return VK_SUCCESS;
  }
  if (!FilterData_IsValidList(block, slotSize)) return VK_ERR_INVALID_PARAMETER;
  *count = static_cast<const FilterDataList*>(block)->Count;
  return VK_SUCCESS;
}

int FilterData_ReserveList(FilterDataSlot* slot, int32_t n) {
  if (!slot) return VK_ERR_NULL_POINTER;
  if (n < 1) return VK_ERR_INVALID_PARAMETER;
  const uint64_t bytes = FilterDataList_Size(n);
  if (slot->Block && slot->Kind == VK_KIND_LIST) {
    // Lists this function makes may hold fewer than two entries for a while.
    FilterDataList* list = AsList(slot->Block);
    // Checked by hand because FilterData_IsValidList refuses lists of 0 or 1 entries, which are
    // legal here; such a list must still have room for one entry.
    if (FilterData_Tag(list) != VK_TAG_LIST || list->Count < 0 ||
        list->TotalSize < FilterDataList_Size(list->Count < 1 ? 1 : list->Count) ||
        (slot->Size != 0 && slot->Size != list->TotalSize))
      return VK_ERR_INVALID_PARAMETER;
    // A list that is already large enough is kept as it is, never shrunk.
    if (!GrowList(slot, list, bytes)) return VK_ERR_NO_MEMORY;
    slot->Size = 0;
    return VK_SUCCESS;
  }
  FilterDataList* list = NewList(n);
  if (!list) return VK_ERR_NO_MEMORY;
  if (slot->Block) Append(list, slot->Block, slot->Size, slot->Kind, 0);
  slot->Block = list;
  slot->Size = 0;
  slot->Kind = VK_KIND_LIST;
  return VK_SUCCESS;
}
