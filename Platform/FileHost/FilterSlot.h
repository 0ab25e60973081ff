// The host's filter-data slot of one file, and release of cached blocks
// through the plug-in that owns each one.
#pragma once

#include <cstdint>

#include "vkfil.h"

namespace vkfil {

// Frees block (kind VK_KIND_LIST: a "VMLT" list, each entry through its own
// owner, then the list itself). VK_ERR_NOT_AVAILABLE when no loaded plug-in
// owns the kind (the block is then left alone rather than freed wrongly).
int ReleaseBlock(int32_t kind, void* block, uint64_t size);

// A list block the host may walk: tag, count >= 1, size consistent.
bool IsWalkableList(const void* block, uint64_t slotSize);

class FilterSlot {
 public:
  explicit FilterSlot(int32_t kindValue, uint32_t flags = 0);
  ~FilterSlot();
  FilterSlot(const FilterSlot&) = delete;
  FilterSlot& operator=(const FilterSlot&) = delete;

  FilterDataSlot* Record() { return &m_slot; }
  // Seeds the slot with a block the caller keeps owning.
  void Seed(void* block, uint64_t size, int32_t kind);
  // Hands the block over (the slot forgets it): what a nested request
  // reports back to its caller.
  void Detach(void** block, uint64_t* size, int32_t* kind);
  // Frees everything except the seeded block, which stays the caller's.
  void Release();

 private:
  FilterDataSlot m_slot;
  void* m_seed = nullptr;
};

}  // namespace vkfil
