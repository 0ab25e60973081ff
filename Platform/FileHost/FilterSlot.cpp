/*
 * Keeps the data block a plug-in caches for one file and gives it back through the allocator that
 * made it. Seed lends the slot a caller's block, Detach hands the current one out, and Release,
 * which the destructor also runs, frees what remains. List blocks are checked, then taken apart
 * entry by entry; other kinds go to their plug-in's freeData.
 */
#include "FilterSlot.h"

#include <cstring>

#include "FilterModule.h"
#include "HostError.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkfil {

bool IsWalkableList(const void* block, uint64_t slotSize) {
  if (!block) return false;
  FilterDataList head;
  std::memcpy(&head, block, 16);
  if (head.Tag != VK_TAG_LIST || head.Count < 1 || head.Count > (1 << 20)) return false;
  // A slot size of 0 means the size is not known, so only the list's own total is checked.
  if (slotSize != 0 && slotSize != head.TotalSize) return false;
  // A 16-byte header, then 24 bytes an entry: 3 entries need a TotalSize of at least 88.
  return head.TotalSize >= 16 + 24 * static_cast<uint64_t>(head.Count);
}

int ReleaseBlock(int32_t kind, void* block, uint64_t size) {
  if (!block) return VK_SUCCESS;
  if (kind == VK_KIND_LIST) {
    if (!IsWalkableList(block, size)) return HostError(VK_ERR_INVALID_PARAMETER, "damaged cache list block");
    const auto* list = static_cast<const FilterDataList*>(block);
    int st = VK_SUCCESS;
    for (int32_t i = 0; i < list->Count; ++i) {
      FilterDataEntry e;
      std::memcpy(&e, reinterpret_cast<const uint8_t*>(block) + 16 + 24 * static_cast<size_t>(i), sizeof e);
      const int r = ReleaseBlock(e.Kind, e.Block, e.Size);
      // One failed entry does not stop the rest; the last failure is returned.
      if (r != VK_SUCCESS) st = r;
    }
    // Plug-ins allocate the list through the kernel; the host frees it.
    V_LocalFree(block, VK_SRC);
    return st;
  }
  // The shared pointer holds the module while its freeData runs.
  std::shared_ptr<FilterModule> owner = FilterModule::Loaded(kind);
  if (!owner || !owner->freeData)
    return HostError(VK_ERR_NOT_AVAILABLE, "no loaded plug-in owns cached block kind %d", kind);
  owner->freeData(block, 0);
  return VK_SUCCESS;
}

FilterSlot::FilterSlot(int32_t kindValue, uint32_t flags) {
  std::memset(&m_slot, 0, sizeof m_slot);
  m_slot.KindValue = kindValue;
  m_slot.Flags = flags;
}

FilterSlot::~FilterSlot() { Release(); }

void FilterSlot::Seed(void* block, uint64_t size, int32_t kind) {
  m_slot.Block = block;
  m_slot.Size = size;
  m_slot.Kind = kind == VK_KIND_DEFAULT ? m_slot.KindValue : kind;
  m_seed = block;
}

void FilterSlot::Detach(void** block, uint64_t* size, int32_t* kind) {
  if (block) *block = m_slot.Block;
  if (size) *size = m_slot.Size;
  if (kind) *kind = m_slot.Kind;
  m_slot.Block = nullptr;
  m_slot.Size = 0;
  m_slot.Kind = 0;
  m_seed = nullptr;
}

void FilterSlot::Release() {
  void* block = m_slot.Block;
  // A block that is still the seed belongs to the caller and is only forgotten.
  if (block && block != m_seed) {
    const int32_t kind = m_slot.Kind == VK_KIND_DEFAULT ? m_slot.KindValue : m_slot.Kind;
    if (kind == VK_KIND_LIST && m_seed && IsWalkableList(block, m_slot.Size)) {
      // The seed joined a list: free the other entries and the list only.
      auto* list = static_cast<FilterDataList*>(block);
      for (int32_t i = 0; i < list->Count; ++i) {
        FilterDataEntry e;
        std::memcpy(&e, reinterpret_cast<uint8_t*>(block) + 16 + 24 * static_cast<size_t>(i), sizeof e);
        if (e.Block != m_seed) ReleaseBlock(e.Kind, e.Block, e.Size);
      }
      V_LocalFree(block, VK_SRC);
    } else {
      ReleaseBlock(kind, block, m_slot.Size);
    }
  }
  // Cleared so that a second Release, such as the destructor's, finds nothing to free.
  m_slot.Block = nullptr;
  m_slot.Size = 0;
  m_slot.Kind = 0;
  m_seed = nullptr;
  // Detach leaves the password in place, so it is freed here even when the block has gone.
  if (m_slot.Password) {
    V_FreeBuffer(m_slot.Password);
    m_slot.Password = nullptr;
  }
}

}  // namespace vkfil
