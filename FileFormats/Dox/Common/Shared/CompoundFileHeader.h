// The 512-byte header of a compound file.
#ifndef VK_DOX_COMPOUND_FILE_HEADER_H
#define VK_DOX_COMPOUND_FILE_HEADER_H

#include "CompoundFileTypes.h"
#include "KernelAlloc.h"

class CfbHeader : public KernelObject {
public:
  CfbHeader();

  // Fills the fields from the on-disk layout and clears `dirty`.
  void Load(const uint8_t* bytes);
  // Writes all 512 bytes of the on-disk layout and clears `dirty`.
  void Save(uint8_t* bytes);
  // The structural acceptance rules (the cutoff is checked by the loader).
  bool Valid() const;
  bool SignatureMatches() const;

  uint8_t id[8];
  uint64_t b_shift = 9;
  uint64_t s_shift = 6;
  uint64_t num_bat = 0;
  uint64_t dirent_start = 0;
  uint64_t threshold = 4096;
  uint64_t sbat_start = 0;
  uint64_t num_sbat = 0;
  uint64_t mbat_start = kCfbEndOfChain;
  uint64_t num_mbat = 0;
  uint64_t bat_blocks[kCfbHeaderFatSlots];
  bool dirty = true;
};

#endif
