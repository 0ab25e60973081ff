// Change events around every edit, and the pending list they commit.
#include "VecInternal.h"

// Codes 10001..10045 whose value word gets bit 0x100.
static bool IsContentCode(uint32_t code) {
  // The range check keeps the shift within 0 to 44, inside the 64-bit mask. Code 10001 tests bit
  // 0, which is set; code 10004 tests bit 3, which is clear.
  if (code < 10001 || code > 10045) return false;
  return (0x13E03F073FC7ull >> (code - 10001)) & 1;
}

VK_API(int) V_VecSetEventCallbackA(VecDrawing* d, VecEventCallback cb, void* user, VecEventCallback* oldCb,
                                   void** oldUser) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (oldCb) *oldCb = d->pfnEvent;
  if (oldUser) *oldUser = d->pEventUser;
  d->pfnEvent = cb;
  d->pEventUser = user;
  return VK_SUCCESS;
}

void VecPendingResetList(VecArray* list) { V_VecArrayReset(list, kSlotSize, 10, VEC_EMPTY_MARKER); }

// Phase 0 opens an event and phase 1 closes it, with eventDepth counting the open ones. The depth
// is raised after the opening callback and lowered before the closing one, so both halves report
// the same number: 0 for the outermost event, 1 for one nested in it.
VK_API(int) V_VecEvent(VecDrawing* d, VecEventRecord* e) {
  if (!d || !e) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    if (e->phase == 0) {
      if ((d->signature & VEC_SIGNATURE) != VEC_SIGNATURE) {
        int r = V_VecInit(d);
        if (r != VK_SUCCESS) return r;
      }
      // An outermost event starts with an empty pending list: a commit with phase 0 discards
      // leftover entries without applying them.
      if (d->eventDepth == 0) {
        int r = VecPendingCommit(d, 0);
        if (r != VK_SUCCESS) return r;
      }
      if (d->pfnEvent) {
        int r = d->pfnEvent(d, d->eventDepth, e, d->pEventUser);
        // A refusal returns before the depth is raised, so the caller must not send the closing
        // phase for this event.
        if (r != VK_SUCCESS) return r;
      }
      d->eventDepth++;
      return VK_SUCCESS;
    }
    if (e->phase == 1) {
      d->stateFlags |= VEC_STATE_CHANGED;
      if (d->eventDepth) d->eventDepth--;
      // Pending edits are applied when the outermost event closes and before the callback runs, so
      // the callback sees their result. If the commit fails, the callback is not called.
      if (d->eventDepth == 0) {
        int r = VecPendingCommit(d, 1);
        if (r != VK_SUCCESS) return r;
      }
      return d->pfnEvent ? d->pfnEvent(d, d->eventDepth, e, d->pEventUser) : VK_SUCCESS;
    }
    return VK_ERR_INVALID_PARAMETER;
  });
}

int VecFireEvent(VecDrawing* d, uint32_t phase, int status, uint32_t code, const VecObject* object,
                 const void* objectDesc, const VecLayer* layer, const VecLayerDesc* layerDesc, const VecGroup* group,
                 const void* groupDesc, const void* first, const void* second, uint32_t value) {
  VecEventRecord e;
  std::memset(&e, 0, sizeof(e));
  e.uStructSize = sizeof(e);
  e.code = code;
  e.phase = phase;
  e.status = status;
  e.object = object;
  e.objectDesc = objectDesc;
  e.layer = layer;
  e.layerDesc = layerDesc;
  e.group = group;
  e.groupDesc = groupDesc;
  e.firstPoint = first;
  e.secondPoint = second;
  e.value = value | (IsContentCode(code) ? 0x100u : 0u);
  return V_VecEvent(d, &e);
}

int VecPendingAdd(VecDrawing* d, const VecObject* handle, int deleteFlag, uint32_t flags) {
  VecPendingEntry e;
  e.handle = *handle;
  e.handle.uStructSize = sizeof(VecObject);  // never the marker
  e.deleteFlag = deleteFlag;
  e.flags = flags;
  int r = V_VecArrayAdd(&d->pending, &e, sizeof(e));
  // A negative answer from the array is an error code; any other becomes plain success.
  return r < 0 ? r : VK_SUCCESS;
}

int VecPendingCommit(VecDrawing* d, int phase) {
  int status = VK_SUCCESS;
  if (phase == 1) {
    // Apply from a private copy: deleting an object may open events of its own.
    VecArray list = d->pending;
    // `list` now holds the old storage and frees it below. The drawing's own list must be reset
    // before the loop, or entries added during a deletion would go into the array being walked.
    VecPendingResetList(&d->pending);
    // The first failed deletion ends the loop, and the entries after it are dropped unapplied.
    for (int32_t i = 0; i < list.nSlotsInUse && status == VK_SUCCESS; i++) {
      auto* e = VecLiveAt<VecPendingEntry>(list, i);
      if (!e) continue;
      if (e->deleteFlag) {
        status = VecRemoveObject(d, &e->handle, 1);
      } else {
        int32_t st;
        // An entry without the delete flag replaces the object's whole flags word; an object that
        // can no longer be resolved is passed over without an error.
        if (VecStoredObject* rec = VecResolveObject(d, &e->handle, 0, &st)) rec->header.flags = e->flags;
      }
    }
    V_VecArrayFree(&list);
  }
  V_VecArrayFree(&d->pending);
  VecPendingResetList(&d->pending);
  return status;
}

// Slot, layer and group identify an object here; kind and flags are not compared.
int VecPendingContains(VecDrawing* d, const VecObject* h) {
  for (int32_t i = 0; i < d->pending.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecPendingEntry>(d->pending, i);
    if (e && e->handle.slot == h->slot && e->handle.layer == h->layer && e->handle.group == h->group) return 1;
  }
  return 0;
}
