// The cache of parsed documents in the host's filter-data slot. A plug-in
// block is any record whose first 32-bit word is its four-letter tag; when a
// file carries blocks of several filters, the slot holds a "VMLT" list block
// with one entry per block.
#ifndef VK_COMMON_FILTERDATA_H
#define VK_COMMON_FILTERDATA_H

#include <cstdint>

#include "vkfil.h"

// Size in bytes of a list block of n entries.
constexpr uint64_t FilterDataList_Size(int64_t n) { return static_cast<uint64_t>((n - 1) * 24 + 40); }

// Tag of a block (its first word in memory order); 0 for null.
uint32_t FilterData_Tag(const void* block);

// Valid list: tag "VMLT", slotSize 0 or equal to its total, at least two
// entries and a total that holds them.
bool FilterData_IsValidList(const void* block, uint64_t slotSize);

// Attaches a block to the slot: 1, -814 null slot, -13 invalid list,
// -1 no memory. A kind of -1 takes the slot's kind value; kind -2 merges the
// entries of a list block (which is then freed). The slot is unchanged on
// failure.
int FilterData_AddBlock(FilterDataSlot* slot, int32_t kind, void* block, uint64_t size);

// The block with that tag: the slot's own block, or the first matching entry
// of its list; null when none.
void* FilterData_FindBlock(const FilterDataSlot* slot, uint32_t tag);

// Number of cache blocks a slot holds: for kind -2 the count of a valid
// list block, otherwise 1 when there is a block and 0 when not. 1; -814
// without count; -13 for a malformed list.
int FilterData_GetListCount(const void* block, uint64_t slotSize, int32_t slotKind, int32_t* count);

// Makes the slot hold a list with room for n entries: an existing list grows
// (new entries zeroed), a single block becomes entry 0, an empty slot gets an
// empty list. The slot's size becomes 0 and its kind -2. 1; -814 null slot;
// -13 malformed list or n below 1; -1 no memory (the slot is unchanged).
int FilterData_ReserveList(FilterDataSlot* slot, int32_t n);

#endif
