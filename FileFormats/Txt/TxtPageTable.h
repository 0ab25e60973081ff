// Where every page of a laid-out text starts (data offsets of the line
// reader), with the settings and options it was made for.
#ifndef VK_TXT_TXTPAGETABLE_H
#define VK_TXT_TXTPAGETABLE_H

#include <cstdint>

#include "TxtOptions.h"

struct TxtPageTable {
  uint32_t tag = kTxtPackageTag;
  int32_t pageCount = 0;
  int32_t contentWidth = 0;
  int32_t contentHeight = 0;
  int32_t offsetCount = 0;
  int32_t offsetCapacity = 0;
  int64_t* offsets = nullptr;
  RenderSettings settings = {};
  TxtLoadOptions options = {};
};

// 1; -814 null table; -1 no memory.
int TxtPageTable_SetOffset(TxtPageTable* table, int32_t index, int64_t offset);
void TxtPageTable_Free(TxtPageTable* table);

// Rebuilds a table from a "TXT2" block; false for a block that does not hold
// together (it is then ignored).
bool TxtPageTable_FromBlock(TxtPageTable* table, const void* block, uint64_t blockSize);
// A new "TXT2" block of the table (kernel memory), or null; *size its length.
void* TxtPageTable_ToBlock(const TxtPageTable* table, uint64_t* size);
// Whether a cached table made for these settings and options may be reused.
bool TxtPageTable_Matches(const TxtPageTable* table, const RenderSettings* settings,
                          const TxtLoadOptions* options);
// Stores the table as a "TXT2" block in the slot unless one (or a "TXT0"
// block) is there already. 1 or a status; nothing is left behind on failure.
int TxtPageTable_Store(const TxtPageTable* table, FilterDataSlot* slot);

#endif
