// An allocation table of a compound file: the FAT (sectors) or the mini FAT
// (mini sectors), with the bookkeeping of which table sectors changed.
#ifndef VK_DOX_COMPOUND_FILE_FAT_H
#define VK_DOX_COMPOUND_FILE_FAT_H

#include <vector>

#include "CompoundFileTypes.h"
#include "KernelAlloc.h"

class CfbFile;

class CfbFat : public KernelObject {
public:
  CfbFat();

  void Resize(uint64_t count);
  void Set(uint64_t index, uint64_t value);
  // First free entry, or one past the end; the entry is not reserved.
  uint32_t FindFree();
  // The chain from `start`, ended at its first repeat, special or out-of-range link.
  std::vector<uint64_t> FollowChain(uint64_t start) const;
  void SetChain(const std::vector<uint64_t>& chain);
  void MarkDirty(uint64_t entry, uint64_t sector_size);

  void Load(const uint8_t* bytes, uint64_t length);
  void Save(uint8_t* bytes) const;
  // Writes the changed table sectors over `sectors` (the table's own sectors).
  void Flush(const std::vector<uint64_t>& sectors, CfbFile& file, uint64_t sector_size);

  uint64_t Count() const { return data.size(); }
  uint64_t CountFree() const;
  uint64_t At(uint64_t index) const { return index < data.size() ? data[index] : kCfbFreeSect; }
  uint64_t ByteSize() const { return data.size() * 4; }
  bool IsDirty() const { return !changed_sectors.empty(); }

  uint64_t sector_bytes = 4096;
  std::vector<uint32_t> data;
  std::vector<uint64_t> changed_sectors;
  bool may_have_gaps = true;

private:
  void ClearChanged();

  // Every entry below this index is known to be in use, so the free search
  // starts here; it finds the same entry as a scan from 0.
  uint64_t free_hint_ = 0;
  // Membership of `changed_sectors`, so marking stays constant time.
  std::vector<bool> changed_mark_;
};

#endif
