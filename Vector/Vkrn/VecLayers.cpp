// Layers: named, hideable, lockable containers of objects, one of them active.
#include <cstdio>
#include <strings.h>

#include <utility>

#include "VecInternal.h"

// Manages the layers of a drawing, which live in slots of d->layers and are named to callers by
// slot index. The changing calls mostly follow one pattern: check the locks, fire an event with
// phase 0 that can stop the change, do the work, then fire the same code with phase 1 and the
// final status. Handlers may alter the drawing, so containers are often looked up again by index
// instead of keeping a pointer. A result of 2 means that some item was skipped, and it is passed
// upward separately from real failures.
void VecResetObjectTable(VecArray* t, uint32_t containerKind) {
  V_VecArrayReset(t, kObjectSlotSize, containerKind == 1 ? kLayerObjectGrow : kGroupObjectGrow, VEC_EMPTY_MARKER);
}

// Scans the slots in order and ignores case, so "Roads" and "ROADS" count as the same name.
// Returns the slot index, or -1 when no live layer matches.
static int32_t FindLayerByName(const VecDrawing* d, const char* name) {
  for (int32_t i = 0; i < d->layers.nSlotsInUse; i++) {
    VecContainer* l = VecLayerAt(d, i);
    if (l && strncasecmp(l->name, name, sizeof(l->name)) == 0) return i;
  }
  return -1;
}

// Cuts the name to 63 characters; strncpy adds no terminator to a longer source, so the last byte
// is set by hand.
static void CopyName(char (&dst)[64], const char* src) {
  std::strncpy(dst, src, sizeof(dst) - 1);
  dst[sizeof(dst) - 1] = 0;
}

int32_t VecAppendContainer(VecArray* table, const char (&name)[64], uint32_t kind, uint32_t visible, uint32_t locked,
                           uint64_t userValue) {
  VecContainer c;
  std::memset(&c, 0, sizeof(c));
  c.uStructSize = sizeof(VecContainer);
  std::memcpy(c.name, name, sizeof(c.name));
  c.visible = visible;
  c.locked = locked;
  c.userValue = userValue;
  c.containerKind = kind;
  VecResetObjectTable(&c.objects, kind);
  int32_t index = V_VecArrayAdd(table, &c, sizeof(c));
  // The slot is known only once the record has been added, so the index is written into the stored
  // record and not into the local one.
  if (index >= 0) VecAt<VecContainer>(*table, index)->index = index;
  return index;
}

VK_API(int) V_VecAddLayerA(VecDrawing* d, VecLayerDesc* desc, VecLayer* out, uint32_t flags) {
  if (!d || !desc) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    // A handler result other than VK_SUCCESS cancels the call and is returned unchanged, with no
    // phase 1 event.
    int r = VecFireEvent(d, 0, 1, 10026, nullptr, nullptr, nullptr, desc, nullptr, nullptr, nullptr, nullptr, flags);
    if (r != VK_SUCCESS) return r;
    char name[64];
    // Picked after the event, so layers added by a handler are taken into account. With flag 4 and
    // "Layer" in use, it tries "Layer0", "Layer1" and so on up to "Layer999" before giving up.
    int status = VecPickUniqueName(name, desc->name, flags, 1000, [&](const char* n) { return FindLayerByName(d, n) >= 0; })
                     ? VK_SUCCESS
                     : VK_ERR_VEC_LAYER_NAME_TAKEN;
    VecLayer handle{sizeof(VecLayer), -1};
    if (status == VK_SUCCESS) {
      // Hands the name actually used back to the caller, which may differ from the one asked for;
      // the phase 1 event sees it too.
      std::memcpy(desc->name, name, sizeof(name));
      int32_t index = VecAppendContainer(&d->layers, name, 1, desc->visible, desc->locked, desc->userValue);
      if (index < 0) {
        status = index;
      } else {
        handle.index = index;
        if (out) *out = handle;
      }
    }
    VecFireEvent(d, 1, status, 10026, nullptr, nullptr, status == VK_SUCCESS ? &handle : nullptr, desc, nullptr,
                 nullptr, nullptr, nullptr, flags);
    return status;
  });
}

// Deletes every object of a layer or group. The container is looked up again
// after each deletion, since event handlers may change the drawing. Its table
// is emptied unless a handler skipped an object; 2 then.
int VecEmptyContainer(VecDrawing* d, VecContainer* (*at)(const VecDrawing*, int32_t), int32_t index,
                      int tableKind) {
  bool skipped = false;
  for (int32_t j = 0;; j++) {
    VecContainer* c = at(d, index);
    if (!c || j >= c->objects.nSlotsInUse) break;
    auto* rec = VecLiveAt<VecStoredObject>(c->objects, j);
    if (!rec) continue;
    // The handle is a copy, so it stays usable while the record it came from is being deleted.
    VecObject h = rec->header;
    h.uStructSize = sizeof(VecObject);
    const int e = V_VecDeleteObject(d, &h, 8);
    if (e == 2) {
      skipped = true;
    } else if (e != VK_SUCCESS) {
      return e;
    }
  }
  // Freeing the table now would destroy the objects that handlers chose to keep.
  if (skipped) return 2;
  if (VecContainer* c = at(d, index)) {
    V_VecArrayFree(&c->objects);
    VecResetObjectTable(&c->objects, tableKind);
  }
  return VK_SUCCESS;
}

VK_API(int) V_VecEmptyLayer(VecDrawing* d, const VecLayer* layer) {
  if (!d || !layer) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  // Checked before any event is fired, so a missing or locked layer leaves handlers undisturbed.
  VecContainer* l = VecLayerAt(d, layer->index);
  if (!l) return VK_ERR_VEC_NO_LAYER;
  if (l->locked) return VK_ERR_VEC_LAYER_LOCKED;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10028, nullptr, nullptr, layer);
    if (r != VK_SUCCESS) return r;
    const int status = VecEmptyContainer(d, VecLayerAt, layer->index, 1);
    VecFireEvent(d, 1, status, 10028, nullptr, nullptr, layer);
    return status;
  });
}

VK_API(int) V_VecDeleteLayer(VecDrawing* d, const VecLayer* layer) {
  if (!d || !layer) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10027, nullptr, nullptr, layer);
    if (r != VK_SUCCESS) return r;
    int32_t index = layer->index;
    // Also supplies the lock and existence checks, and fires its own 10028 events inside the 10027
    // pair. Any result but VK_SUCCESS, including 2 for a skipped object, keeps the layer.
    int status = V_VecEmptyLayer(d, layer);
    if (status == VK_SUCCESS) {
      V_VecArrayRemove(&d->layers, index);
      // Deleting the active layer passes the role to the live layer in the lowest slot, or leaves
      // -1 when none remains.
      if (d->activeLayer == index) {
        d->activeLayer = -1;
        for (int32_t i = 0; i < d->layers.nSlotsInUse; i++)
          if (VecLayerAt(d, i)) {
            d->activeLayer = i;
            break;
          }
      }
    }
    // Sent without a layer handle, because after a successful delete the index no longer names
    // this layer.
    VecFireEvent(d, 1, status, 10027);
    return status;
  });
}

VK_API(int) V_VecCopyLayer(VecDrawing* dst, const VecLayer* target, VecDrawing* src, const VecLayer* source,
                           uint32_t flags) {
  if (!dst || !src) return VK_ERR_INVALID_PARAMETER;
  // Flag 0x20 overrides the lock of the target drawing and of the target layer.
  bool force = flags & 0x20;
  if (!force && dst->locked) return VK_ERR_VEC_LOCKED;
  // A null layer argument stands for the active layer of its drawing.
  int32_t ti = target ? target->index : dst->activeLayer;
  int32_t si = source ? source->index : src->activeLayer;
  VecContainer* t = VecLayerAt(dst, ti);
  if (!t || !VecLayerAt(src, si)) return VK_ERR_VEC_NO_LAYER;
  if (!force && t->locked) return VK_ERR_VEC_LAYER_LOCKED;
  return VecGuard([&]() -> int {
    VecLayer th{sizeof(VecLayer), ti};
    int r = VecFireEvent(dst, 0, 1, 10029, nullptr, nullptr, &th, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    if (r != VK_SUCCESS) return r;
    uint32_t savedLock = VecLayerAt(dst, ti)->locked;
    // Unlocked for the duration of the copy, since V_VecEmptyLayer below refuses a locked layer.
    // The drawing lock is lifted for the same reason when forced.
    VecLayerAt(dst, ti)->locked = 0;
    uint32_t dstLocked = dst->locked;
    if (force) dst->locked = 0;
    // Both later returns go through here, so the drawing lock is put back before handlers hear of
    // the result.
    auto finish = [&](int status) {
      if (force) dst->locked = dstLocked;
      VecFireEvent(dst, 1, status, 10029, nullptr, nullptr, &th, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
      return status;
    };
    bool skipped = false;
    // Flag 0x02 replaces the target's contents instead of adding to them. Objects that a handler
    // keeps only turn the final result into 2; any other failure restores the layer lock and ends
    // the copy.
    if (flags & 0x02) {
      int e = V_VecEmptyLayer(dst, &th);
      if (e == 2) {
        skipped = true;
      } else if (e != VK_SUCCESS) {
        if (VecContainer* c = VecLayerAt(dst, ti)) c->locked = savedLock;
        return finish(e);
      }
    }
    // Flag 0x08 carries the active role over, but only when the source layer holds it in its own
    // drawing.
    if ((flags & 0x08) && si == src->activeLayer) dst->activeLayer = ti;
    VecLayerAt(dst, ti)->visible = VecLayerAt(src, si)->visible;
    int status = VK_SUCCESS;
    // Copying a layer into itself must not visit the copies it makes.
    const int32_t end = VecLayerAt(src, si)->objects.nSlotsInUse;
    for (int32_t j = 0; j < end; j++) {
      VecContainer* s = VecLayerAt(src, si);
      if (!s) break;
      auto* rec = VecLiveAt<VecStoredObject>(s->objects, j);
      if (!rec || (rec->header.flags & VEC_OBJ_EXCLUDED)) continue;
      // Flag 1 limits the copy to selected objects.
      if ((flags & 1) && !(rec->header.flags & VEC_OBJ_SELECTED)) continue;
      // Takes the header by value: when source and target are the same layer, storing the copy can
      // grow the table that rec points into.
      VecObject h = rec->header, made;
      status = V_VecCopyObject(dst, &th, &made, src, &h);
      if (status == 2) {
        skipped = true;
        status = VK_SUCCESS;
      } else if (status != VK_SUCCESS) {
        break;
      }
    }
    // The target ends with the source's lock state, not its earlier one. This has to wait until
    // the objects are in, and it also happens when the loop stopped on a failure.
    if (VecContainer* s = VecLayerAt(src, si))
      if (VecContainer* c = VecLayerAt(dst, ti)) c->locked = s->locked;
    // A real failure takes precedence over 2, which is reported only when everything else
    // succeeded.
    return finish(status == VK_SUCCESS && skipped ? 2 : status);
  });
}

VK_API(int) V_VecGetLayerByNameA(VecDrawing* d, const char* name, VecLayer* out) {
  if (!d || !name || !out) return VK_ERR_INVALID_PARAMETER;
  int32_t i = FindLayerByName(d, name);
  if (i < 0) return VK_ERR_VEC_NO_LAYER;
  *out = {sizeof(VecLayer), i};
  return VK_SUCCESS;
}

VK_API(int) V_VecGetLayerCount(VecDrawing* d) { return d ? d->layers.nLive : VK_ERR_INVALID_PARAMETER; }

// Here n counts live layers, not slots: with slots 0, 2 and 3 live, n = 1 gives slot 2. A negative
// n matches nothing and ends in VK_ERR_VEC_NO_LAYER.
VK_API(int) V_VecGetLayerByIndex(VecDrawing* d, int32_t n, VecLayer* out) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  for (int32_t i = 0, k = 0; i < d->layers.nSlotsInUse; i++) {
    if (!VecLayerAt(d, i)) continue;
    if (k++ == n) {
      *out = {sizeof(VecLayer), i};
      return VK_SUCCESS;
    }
  }
  return VK_ERR_VEC_NO_LAYER;
}

VK_API(int) V_VecGetLayerA(VecDrawing* d, const VecLayer* layer, VecLayerDesc* out) {
  if (!d || !layer || !out) return VK_ERR_INVALID_PARAMETER;
  VecContainer* l = VecLayerAt(d, layer->index);
  if (!l) return VK_ERR_VEC_NO_LAYER;
  out->uStructSize = sizeof(VecLayerDesc);
  std::memcpy(out->name, l->name, sizeof(out->name));
  out->visible = l->visible;
  out->locked = l->locked;
  out->userValue = l->userValue;
  return VK_SUCCESS;
}

VK_API(int) V_VecFreeLayerA(VecLayerDesc* desc) { return desc ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER; }

// The layer's own lock is not tested, because this call is also the way to clear it.
VK_API(int) V_VecSetLayerA(VecDrawing* d, const VecLayer* layer, const VecLayerDesc* desc) {
  if (!d || !layer || !desc) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  char name[64];
  CopyName(name, desc->name);
  int32_t other = FindLayerByName(d, name);
  // A match on the layer itself is allowed, so a name can be kept or changed in case only.
  if (other >= 0 && other != layer->index) return VK_ERR_VEC_LAYER_NAME_TAKEN;
  if (!VecLayerAt(d, layer->index)) return VK_ERR_VEC_NO_LAYER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10030, nullptr, nullptr, layer, desc);
    if (r != VK_SUCCESS) return r;
    int status = VK_ERR_VEC_NO_LAYER;
    // Looked up again because a handler may have removed the layer since the first check.
    if (VecContainer* l = VecLayerAt(d, layer->index)) {
      std::memcpy(l->name, name, sizeof(name));
      l->visible = desc->visible;
      l->locked = desc->locked;
      l->userValue = desc->userValue;
      status = VK_SUCCESS;
    }
    VecFireEvent(d, 1, status, 10030, nullptr, nullptr, layer, desc);
    return status;
  });
}

VK_API(int) V_VecSetActiveLayer(VecDrawing* d, const VecLayer* layer) {
  if (!d || !layer) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  // Visibility and the layer's lock play no part: a hidden or locked layer can be made active.
  if (!VecLayerAt(d, layer->index)) return VK_ERR_VEC_NO_LAYER;
  int r = VecFireEvent(d, 0, 1, 10031, nullptr, nullptr, layer);
  if (r != VK_SUCCESS) return r;
  d->activeLayer = layer->index;
  VecFireEvent(d, 1, VK_SUCCESS, 10031, nullptr, nullptr, layer);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetActiveLayer(VecDrawing* d, VecLayer* out) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  if (d->activeLayer == -1) return VK_ERR_VEC_NO_LAYER;
  *out = {sizeof(VecLayer), d->activeLayer};
  return VK_SUCCESS;
}

VK_API(int) V_VecEnumLayers(VecDrawing* d, VecEnumLayersCallback cb, void* user) {
  if (!d || !cb) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    // The slot count is read again on each pass, so layers that the callback appends are visited
    // too. The first callback result other than VK_SUCCESS ends the walk and is returned.
    for (int32_t i = 0; i < d->layers.nSlotsInUse; i++) {
      if (!VecLayerAt(d, i)) continue;
      VecLayer h{sizeof(VecLayer), i};
      int r = cb(d, &h, user);
      if (r != VK_SUCCESS) return r;
    }
    return static_cast<int>(VK_SUCCESS);
  });
}

int VecCopyLayers(VecDrawing* dst, const VecDrawing* srcIn, uint32_t flags) {
  VecDrawing* src = const_cast<VecDrawing*>(srcIn);
  int status = VK_SUCCESS;
  bool skipped = false;
  // Fixed before the loop, so that copying a drawing into itself does not go on to copy the new
  // layers.
  const int32_t end = src->layers.nSlotsInUse;
  for (int32_t i = 0; i < end; i++) {
    if (!VecLayerAt(src, i)) continue;
    VecLayer sh{sizeof(VecLayer), i}, th;
    VecLayerDesc desc;
    status = V_VecGetLayerA(src, &sh, &desc);
    // The same flags reach both calls: 4 settles name clashes here, while 1, 2, 8 and 0x20 act in
    // V_VecCopyLayer.
    if (status == VK_SUCCESS) status = V_VecAddLayerA(dst, &desc, &th, flags);
    if (status == VK_SUCCESS) status = V_VecCopyLayer(dst, &th, src, &sh, flags);
    // A skip is remembered and cleared so that the remaining layers are still copied.
    if (status == 2) {
      skipped = true;
      status = VK_SUCCESS;
    } else if (status != VK_SUCCESS) {
      break;
    }
  }
  // Gives a drawing without an active layer its first slot, unless something was skipped.
  if (dst->activeLayer == -1 && !skipped && VecLayerAt(dst, 0)) dst->activeLayer = 0;
  return skipped && status == VK_SUCCESS ? 2 : status;
}

// Enumeration callback whose user pointer pairs the target drawing with the caller's skip flag. A
// result of 2 goes into that flag and is returned as success, so one skipped object does not count
// as a failure.
static int CopyOne(VecDrawing* d, VecObject* h, void* user) {
  auto* ctx = static_cast<std::pair<VecDrawing*, bool*>*>(user);
  VecObject made;
  int r = V_VecCopyObject(ctx->first, nullptr, &made, d, h);
  if (r == 2) {
    *ctx->second = true;
    return VK_SUCCESS;
  }
  return r;
}

int VecCopyAllObjects(VecDrawing* dst, const VecDrawing* src, uint32_t flags) {
  bool skipped = false;
  std::pair<VecDrawing*, bool*> ctx{dst, &skipped};
  int r = V_VecEnumObjects(const_cast<VecDrawing*>(src), CopyOne, &ctx, flags);
  // Turns the collected flag back into 2, unless the enumeration itself failed.
  return r == VK_SUCCESS && skipped ? 2 : r;
}
