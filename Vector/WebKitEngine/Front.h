// The engine plug-in's front: one conversion per file, its "VWKT" block kept
// in the host's slot, and the host describing and rendering the PDF.
#ifndef VK_WEBKITENGINE_FRONT_H
#define VK_WEBKITENGINE_FRONT_H

#include "VwktBlock.h"
#include "vkfil.h"

int Engine_GetInfo(FilterInfoRecord* request);
int Engine_LoadPage(FilterLoadRecord* request);
// A new block (tag, lock, empty path, kind 2, a 1784-byte record); null
// when memory or the lock's events run out.
VwktBlock* VwktBlock_New();
void VwktBlock_Rescale(VwktBlock* block, const RenderSettings* settings);
void VwktBlock_StoreOrFree(int status, FilterDataSlot* slot, VwktBlock* block);
// Deletes the PDF, frees the lock and the block.
void VwktBlock_Free(VwktBlock* block);
// The slot's "VWKT" block, directly or in its list; null when none.
VwktBlock* VwktBlock_Find(const FilterDataSlot* slot);

#endif
