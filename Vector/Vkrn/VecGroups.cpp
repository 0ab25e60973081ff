// Group table upkeep needed by the drawing-wide operations. Adding groups
// and clones is the group code's; here the drawing only clears and copies
// what its table holds.
#include "VecKindOps.h"

int VecDeleteAllGroups(VecDrawing* d) {
  for (int32_t i = 0; i < d->groups.nSlotsInUse; i++) {
    VecContainer* g = VecGroupAt(d, i);
    if (!g) continue;
    for (int32_t j = 0; j < g->objects.nSlotsInUse; j++) {
      auto* rec = VecLiveAt<VecStoredObject>(g->objects, j);
      if (!rec) continue;
      VecObject h = rec->header;
      int r = VecRemoveObject(d, &h, 1);
      if (r != VK_SUCCESS) return r;
      g = VecGroupAt(d, i);
    }
    V_VecArrayFree(&g->objects);
    V_VecArrayRemove(&d->groups, i);
  }
  return VK_SUCCESS;
}

int VecCopyGroups(VecDrawing*, const VecDrawing* src, uint32_t) {
  return src->groups.nLive > 0 ? static_cast<int>(VK_ERR_NOT_AVAILABLE) : static_cast<int>(VK_SUCCESS);
}
