// Groups: named containers of objects that are drawn only through clones.
#include <strings.h>

#include <cstdio>
#include <vector>

#include "VecKindOps.h"

namespace {


// Keeps the drawing's table of named groups: adds, looks up, renames, copies, empties and deletes
// them, and keeps the boxes of groups and their clones in step. A group is addressed by its slot
// index in `d->groups`, and a clone stores that index in its body, so deletion takes the clones
// away first and copying between drawings matches groups by name. The calls that change a group or
// its clones fire an event before the work, which can stop it, and another afterwards with the
// outcome. Result 2 means that something was skipped; loops here note it, carry on and report it
// at the end.
int32_t FindGroupByName(const VecDrawing* d, const char* name) {
  for (int32_t i = 0; i < d->groups.nSlotsInUse; i++) {
    VecContainer* g = VecGroupAt(d, i);
    if (g && g->containerKind == 2 && strncasecmp(g->name, name, sizeof(g->name)) == 0) return i;
  }
  return -1;
}

// The group a clone's stored body names (after its position vertex).
int32_t CloneGroup(const VecStoredObject* rec) {
  // The index is copied out byte by byte because `body + 4` need not be aligned for an int32_t.
  int32_t g;
  std::memcpy(&g, rec->body + 4, sizeof(g));
  return g;
}

// State handed through the enumeration's user pointer. `group` and `skipped` matter only when
// deleting; `walked` is null then and must hold one entry per group slot when refreshing.
struct CloneWalk {
  int mode;  // 0 delete, 1 refresh
  int32_t group;
  bool skipped;
  std::vector<char>* walked;  // refresh: groups whose clones are already done
};

// One callback serves both modes. VK_SUCCESS keeps the walk going, so objects that are not clones,
// or that no longer resolve, are passed over rather than reported as errors.
int DeleteClonesProc(VecDrawing* d, VecObject* h, void* user) {
  auto* c = static_cast<CloneWalk*>(user);
  if (h->kind != VEC_KIND_CLONE) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  VecStoredObject* rec = VecResolveObject(d, h, 0, &status);
  if (!rec) return VK_SUCCESS;
  if (c->mode == 0) {
    if (CloneGroup(rec) != c->group) return VK_SUCCESS;
    int r = V_VecDeleteObject(d, h, 8);
    // A clone that could not be deleted must not end the walk; it is only noted, and
    // V_VecDeleteGroupClones turns the note into its own result 2.
    if (r == 2) c->skipped = true;
    return (r == VK_SUCCESS || r == 2) ? VK_SUCCESS : r;
  }
  // Refresh: the clones inside the instanced group first, each group once,
  // so that cycles of groups through clones end.
  VecGroup inner{sizeof(VecGroup), CloneGroup(rec)};
  // The mark is set before the nested walk. If group 0 shows group 1 and group 1 shows group 0,
  // the second meeting with either finds the mark set and goes no deeper.
  if (VecGroupAt(d, inner.index) && !(*c->walked)[size_t(inner.index)]) {
    (*c->walked)[size_t(inner.index)] = 1;
    V_VecEnumObjectsInGroup(d, &inner, DeleteClonesProc, c, 0);
  }
  // The record is resolved again because the nested walk ran in between, and an object that has
  // gone since is left alone.
  rec = VecResolveObject(d, h, 0, &status);
  if (rec) VecKindOpsFor(VEC_KIND_CLONE).UpdateBounds(d, rec);
  return VK_SUCCESS;
}

// Bounds of one group, after those of the groups its clones show; `state`
// marks groups in progress (1, a cycle when met again) and done (2).
int GroupBounds(VecDrawing* d, int32_t index, std::vector<char>& state) {
  // Depth first: the box of a shown group has to be final before the clone showing it is measured,
  // and the clone before the group that holds it. `state` needs an entry for each group slot.
  VecContainer* g = VecGroupAt(d, index);
  if (!g) return VK_ERR_VEC_NO_GROUP;
  // Both marks end the recursion here. In a cycle, the group in progress lends the box it has
  // gathered so far.
  if (state[size_t(index)]) return VK_SUCCESS;
  state[size_t(index)] = 1;
  V_VecPointReset(&g->boundsMin);
  V_VecPointReset(&g->boundsMax);
  bool first = true;
  for (int32_t j = 0; j < g->objects.nSlotsInUse; j++) {
    auto* rec = VecLiveAt<VecStoredObject>(g->objects, j);
    if (!rec) continue;
    // A clone of the very group being measured is not refreshed, since that box is still being
    // built; its stored box is merged as it stands.
    if (rec->header.kind == VEC_KIND_CLONE && CloneGroup(rec) != index) {
      const int32_t shown = CloneGroup(rec);
      if (shown >= 0 && shown < d->groups.nSlotsInUse && !state[size_t(shown)]) {
        int r = GroupBounds(d, shown, state);
        if (r != VK_SUCCESS) return r;
      }
      // Both pointers are fetched again after the recursion instead of being carried across it.
      g = VecGroupAt(d, index);
      rec = VecLiveAt<VecStoredObject>(g->objects, j);
      VecKindOpsFor(VEC_KIND_CLONE).UpdateBounds(d, rec);  // its group's box just changed
    }
    // The first live object sets the box outright, so the reset values never enter the minimum and
    // maximum. With objects spanning 5..9 and 2..6 in x, the box goes from 5..9 to 2..9. A group
    // with no live object keeps the reset values.
    if (first) {
      g->boundsMin = rec->boundsMin;
      g->boundsMax = rec->boundsMax;
      first = false;
    } else {
      V_VecPointMin(&g->boundsMin, &g->boundsMin, &rec->boundsMin);
      V_VecPointMax(&g->boundsMax, &g->boundsMax, &rec->boundsMax);
    }
  }
  state[size_t(index)] = 2;
  return VK_SUCCESS;
}

// Works in two passes: the boxes of this group and of those it shows, then the boxes of clones
// found by walking the whole drawing, since a clone anywhere may depend on what just changed.
int UpdateGroupBounds(VecDrawing* d, int32_t index) {
  if (!VecGroupAt(d, index)) return VK_ERR_VEC_NO_GROUP;
  std::vector<char> state(size_t(d->groups.nSlotsInUse), 0);
  int r = GroupBounds(d, index, state);
  if (r != VK_SUCCESS) return r;
  std::vector<char> walked(size_t(d->groups.nSlotsInUse), 0);
  CloneWalk refresh{1, index, false, &walked};
  return V_VecEnumObjects(d, DeleteClonesProc, &refresh, 0);
}

bool NameTaken(const VecDrawing* d, const char* name) { return FindGroupByName(d, name) >= 0; }

}  // namespace

int VecUpdateGroupBounds(VecDrawing* d, const VecGroup* group) { return UpdateGroupBounds(d, group->index); }

int VecUpdateAllGroupBounds(VecDrawing* d) {
  for (int32_t i = 0; i < d->groups.nSlotsInUse; i++) {
    if (!VecGroupAt(d, i)) continue;
    int r = UpdateGroupBounds(d, i);
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}

// The slot is given up only after the group was emptied with plain success. Any other result, 2
// included, leaves the group in the table with whatever it still holds.
int VecRemoveGroup(VecDrawing* d, const VecGroup* group) {
  int r = V_VecEmptyGroup(d, group);
  if (r == VK_SUCCESS) V_VecArrayRemove(&d->groups, group->index);
  return r;
}

int VecDeleteAllGroups(VecDrawing* d) {
  bool skipped = false;
  for (int32_t i = 0; i < d->groups.nSlotsInUse; i++) {
    if (!VecGroupAt(d, i)) continue;
    VecGroup g{sizeof(VecGroup), i};
    int r = V_VecDeleteGroup(d, &g);
    // A group that was only partly deleted does not stop the others; any other failure ends the
    // loop at once, with earlier groups already gone.
    if (r == 2) skipped = true;
    else if (r != VK_SUCCESS) return r;
  }
  return skipped ? 2 : VK_SUCCESS;
}

// All groups are created before any is filled. If slot 0 holds a clone of the group in slot 3,
// filling slot 0's copy looks that group up by name in `dst`, and it must already exist there.
int VecCopyGroups(VecDrawing* dst, const VecDrawing* src, uint32_t flags) {
  auto* s = const_cast<VecDrawing*>(src);
  // Maps a source slot to its new handle. Index -1 marks slots that got no group, and the second
  // pass skips those.
  std::vector<VecGroup> made(static_cast<size_t>(std::max(0, src->groups.nSlotsInUse)), VecGroup{8, -1});
  bool skipped = false;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < src->groups.nSlotsInUse && status == VK_SUCCESS; i++) {
    if (!VecGroupAt(src, i)) continue;
    VecGroup from{sizeof(VecGroup), i};
    VecGroupDesc desc;
    status = V_VecGetGroupA(s, &from, &desc);
    if (status == VK_SUCCESS) status = V_VecAddGroupA(dst, &desc, &made[size_t(i)], flags);
    if (status == 2) skipped = true, status = VK_SUCCESS;
  }
  if (status != VK_SUCCESS) return status;
  // When a group was skipped while being created, the call ends here: the groups that were added
  // stay, without contents.
  if (skipped) return 2;
  for (int32_t i = 0; i < src->groups.nSlotsInUse && status == VK_SUCCESS; i++) {
    if (!VecGroupAt(src, i) || made[size_t(i)].index < 0) continue;
    VecGroup from{sizeof(VecGroup), i};
    status = V_VecCopyGroup(dst, &made[size_t(i)], s, &from, flags);
    if (status == 2) skipped = true, status = VK_SUCCESS;
  }
  if (status != VK_SUCCESS) return status;
  return skipped ? 2 : VK_SUCCESS;
}

int VecCopyCloneGroup(VecDrawing* dst, VecGroup* out, VecDrawing* src, const VecObject* clone) {
  if (clone->kind != VEC_KIND_CLONE) return VK_ERR_VEC_BAD_KIND;
  int32_t status = VK_SUCCESS;
  VecStoredObject* rec = VecResolveObject(src, clone, 0, &status);
  if (!rec) return status;
  VecGroup from{sizeof(VecGroup), CloneGroup(rec)};
  VecContainer* g = VecGroupAt(src, from.index);
  if (!g) return VK_ERR_VEC_NO_GROUP;
  // A group of that name already in `dst` is used as it is; its contents are neither compared nor
  // replaced.
  int r = V_VecGetGroupByNameA(dst, g->name, out);
  if (r == VK_SUCCESS) return r;
  VecGroupDesc desc;
  V_VecGetGroupA(src, &from, &desc);
  // The empty group is added before its contents are copied. A clone inside it that leads back to
  // the same group then finds it by name above, which ends the recursion.
  r = V_VecAddGroupA(dst, &desc, out, 0);
  if (r != VK_SUCCESS) return r;
  return V_VecCopyGroup(dst, out, src, &from, 0);
}

VK_API(int) V_VecAddGroupA(VecDrawing* d, VecGroupDesc* desc, VecGroup* out, uint32_t flags) {
  if (!d || !desc) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10032, nullptr, nullptr, nullptr, nullptr, nullptr, desc, nullptr, nullptr, flags);
    if (r != VK_SUCCESS) return r;
    char name[64];
    // The name finally chosen may differ from the requested one, so it is written back into `desc`
    // for the caller to read.
    int status = VecPickUniqueName(name, desc->name, flags, 100000, [&](const char* n) { return NameTaken(d, n); })
                     ? VK_SUCCESS
                     : VK_ERR_VEC_GROUP_NAME_TAKEN;
    VecGroup handle{sizeof(VecGroup), -1};
    if (status == VK_SUCCESS) {
      std::memcpy(desc->name, name, sizeof(name));
      // The 2 is the containerKind that name lookup, counting and enumeration ask for. A negative
      // return is an error code, not a slot, and is passed on as the status.
      int32_t index = VecAppendContainer(&d->groups, name, 2, 0, 0, desc->userValue);
      if (index < 0) {
        status = index;
      } else {
        handle.index = index;
        if (out) *out = handle;
      }
    }
    // The closing event is fired for failures too; the handle is null then, so a handler can't
    // take -1 for a group.
    VecFireEvent(d, 1, status, 10032, nullptr, nullptr, nullptr, nullptr, status == VK_SUCCESS ? &handle : nullptr,
                 desc, nullptr, nullptr, flags);
    return status;
  });
}

VK_API(int) V_VecDeleteGroupClones(VecDrawing* d, const VecGroup* group, uint32_t flags) {
  if (!d || !group) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  if (!VecGroupAt(d, group->index)) return VK_ERR_VEC_NO_GROUP;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10034, nullptr, nullptr, nullptr, nullptr, group);
    if (r != VK_SUCCESS) return r;
    CloneWalk walk{0, group->index, false, nullptr};
    int status = V_VecEnumObjects(d, DeleteClonesProc, &walk, flags);
    if (status == VK_SUCCESS && walk.skipped) status = 2;
    VecFireEvent(d, 1, status, 10034, nullptr, nullptr, nullptr, nullptr, group);
    return status;
  });
}

VK_API(int) V_VecEmptyGroup(VecDrawing* d, const VecGroup* group) {
  if (!d || !group) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  if (!VecGroupAt(d, group->index)) return VK_ERR_VEC_NO_GROUP;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10035, nullptr, nullptr, nullptr, nullptr, group);
    if (r != VK_SUCCESS) return r;
    const int status = VecEmptyContainer(d, VecGroupAt, group->index, 2);
    VecFireEvent(d, 1, status, 10035, nullptr, nullptr, nullptr, nullptr, group);
    return status;
  });
}

// The lock and the group's existence are tested by the V_VecDeleteGroupClones call inside, so the
// opening event fires even when the deletion is then refused.
VK_API(int) V_VecDeleteGroup(VecDrawing* d, const VecGroup* group) {
  if (!d || !group) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10033, nullptr, nullptr, nullptr, nullptr, group);
    if (r != VK_SUCCESS) return r;
    int status = V_VecDeleteGroupClones(d, group, 0);
    // Clones go first, so that none is left naming a freed slot. If even one was skipped the
    // status is 2 and the group stays.
    if (status == VK_SUCCESS) status = VecRemoveGroup(d, group);
    // The closing event carries no group, because on success the handle no longer leads to one.
    VecFireEvent(d, 1, status, 10033);
    return status;
  });
}

VK_API(int) V_VecCopyGroup(VecDrawing* dst, const VecGroup* target, VecDrawing* src, const VecGroup* source,
                           uint32_t flags) {
  if (!dst || !src || !target || !source) return VK_ERR_INVALID_PARAMETER;
  // Bit 0x20 waives this lock test, 0x02 empties the target first, and 0x01 limits the copy to
  // selected objects. Excluded objects are left out whatever the flags.
  if (!(flags & 0x20) && dst->locked) return VK_ERR_VEC_LOCKED;
  if (!VecGroupAt(dst, target->index) || !VecGroupAt(src, source->index)) return VK_ERR_VEC_NO_GROUP;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(dst, 0, 1, 10036, nullptr, nullptr, nullptr, nullptr, target, nullptr, nullptr, nullptr,
                         flags);
    if (r != VK_SUCCESS) return r;
    bool skipped = false;
    int status = VK_SUCCESS;
    if (flags & 0x02) {
      status = V_VecEmptyGroup(dst, target);
      if (status == 2) skipped = true, status = VK_SUCCESS;
    }
    bool reshaped = false;
    // Objects added while copying a group into itself are not walked again.
    VecContainer* from = VecGroupAt(src, source->index);
    const int32_t end = from ? from->objects.nSlotsInUse : 0;
    for (int32_t j = 0; j < end && status == VK_SUCCESS; j++) {
      // The source container is looked up on every pass, because adding an object to the target
      // may move the tables when both lie in one drawing.
      from = VecGroupAt(src, source->index);
      if (!from) break;
      auto* rec = VecLiveAt<VecStoredObject>(from->objects, j);
      if (!rec || (rec->header.flags & VEC_OBJ_EXCLUDED)) continue;
      if ((flags & 0x01) && !(rec->header.flags & VEC_OBJ_SELECTED)) continue;
      VecDescriptorBuffer desc;
      std::memset(&desc, 0, sizeof(desc));
      const uint32_t kind = rec->header.kind;
      std::memcpy(desc.bytes, &rec->header, sizeof(VecObject));
      status = V_VecGetObjectA(src, &rec->header, kind, desc.bytes);
      if (status != VK_SUCCESS) break;
      if (kind == VEC_KIND_CLONE && dst != src) {
        // Group indices differ between drawings; the copy shows the group
        // of the same name in `dst`.
        const VecObject clone = rec->header;
        status = VecCopyCloneGroup(dst, &reinterpret_cast<VecCloneObject*>(desc.bytes)->group, src, &clone);
        if (status != VK_SUCCESS) {
          // Leaving the loop here bypasses the regular free below, so the descriptor has to be
          // released on this path.
          V_VecFreeObject(kind, desc.bytes);
          break;
        }
      }
      VecObject made{};
      const VecObject original = rec->header;  // adding may move the source's table
      status = V_VecAddObjectToGroupA(dst, target, kind, desc.bytes, &made);
      V_VecFreeObject(kind, desc.bytes);
      // `original` is used instead of `rec`, which may dangle after the add. `reshaped` gathers
      // over all objects, so the group's box is recomputed at most once, after the loop.
      if (status == VK_SUCCESS) status = VecCopyCachedOutline(dst, &made, src, &original, &reshaped);
      if (status == 2) skipped = true, status = VK_SUCCESS;
    }
    if (status == VK_SUCCESS && reshaped) status = VecUpdateGroupBounds(dst, target);
    if (status == VK_SUCCESS && skipped) status = 2;
    VecFireEvent(dst, 1, status, 10036, nullptr, nullptr, nullptr, nullptr, target, nullptr, nullptr, nullptr, flags);
    return status;
  });
}

VK_API(int) V_VecGetGroupByNameA(VecDrawing* d, const char* name, VecGroup* out) {
  if (!d || !name || !out) return VK_ERR_INVALID_PARAMETER;
  if (d->groups.nSlotsInUse <= 0) return VK_ERR_VEC_NO_GROUP;
  int32_t i = FindGroupByName(d, name);
  if (i < 0) return VK_ERR_VEC_NO_GROUP;
  *out = VecGroup{sizeof(VecGroup), i};
  return VK_SUCCESS;
}

VK_API(int) V_VecGetGroupCount(VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  int n = 0;
  for (int32_t i = 0; i < d->groups.nSlotsInUse; i++)
    if (VecContainer* g = VecGroupAt(d, i)) n += g->containerKind == 2;
  return n;
}

// `n` counts live groups, not slots. With groups in slots 0, 2 and 5, n = 1 yields slot 2 and n =
// 3 yields VK_ERR_VEC_NO_GROUP. A negative n only moves further from zero and ends the same way.
VK_API(int) V_VecGetGroupByIndex(VecDrawing* d, int32_t n, VecGroup* out) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  if (d->groups.nSlotsInUse <= 0) return VK_ERR_VEC_NO_GROUP;
  for (int32_t i = 0; i < d->groups.nSlotsInUse; i++) {
    VecContainer* g = VecGroupAt(d, i);
    if (!g || g->containerKind != 2) continue;
    if (n-- == 0) {
      *out = VecGroup{sizeof(VecGroup), i};
      return VK_SUCCESS;
    }
  }
  return VK_ERR_VEC_NO_GROUP;
}

VK_API(int) V_VecGetGroupA(VecDrawing* d, const VecGroup* group, VecGroupDesc* out) {
  if (!d || !group || !out) return VK_ERR_INVALID_PARAMETER;
  // A removed slot still answers: only the table's bounds are checked.
  auto* g = VecAt<VecContainer>(d->groups, group->index);
  if (!g || group->index >= d->groups.nSlotsInUse) return VK_ERR_VEC_NO_GROUP;
  out->uStructSize = sizeof(VecGroupDesc);
  if (VecSlotLive(g, d->groups)) {
    std::memcpy(out->name, g->name, sizeof(out->name));
    out->name[63] = 0;
    out->userValue = g->userValue;
  } else {
    std::memset(out->name, 0, sizeof(out->name));
    out->userValue = 0;
  }
  return VK_SUCCESS;
}

// The name is an array inside the descriptor, so there is nothing to release.
VK_API(int) V_VecFreeGroupA(VecGroupDesc* desc) { return desc ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER; }

VK_API(int) V_VecSetGroupA(VecDrawing* d, const VecGroup* group, const VecGroupDesc* desc) {
  if (!d || !group || !desc) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    char name[64];
    // strncpy fills the rest of the buffer with zeros, so copying all 64 bytes into the container
    // later leaves no stray bytes behind the name.
    std::strncpy(name, desc->name, 63);
    name[63] = 0;
    VecGroup other;
    int r = V_VecGetGroupByNameA(d, name, &other);
    // Finding the group itself is allowed, which lets a caller change only the user value or the
    // letter case. VK_ERR_VEC_NO_GROUP is the good case here: the name is free.
    if (r == VK_SUCCESS && other.index != group->index) return VK_ERR_VEC_GROUP_NAME_TAKEN;
    if (r != VK_SUCCESS && r != VK_ERR_VEC_NO_GROUP) return r;
    VecContainer* g = VecGroupAt(d, group->index);
    if (!g) return VK_ERR_VEC_NO_GROUP;
    r = VecFireEvent(d, 0, 1, 10037, nullptr, nullptr, nullptr, nullptr, group, desc);
    if (r != VK_SUCCESS) return r;
    g = VecGroupAt(d, group->index);
    std::memcpy(g->name, name, sizeof(name));
    g->userValue = desc->userValue;
    VecFireEvent(d, 1, VK_SUCCESS, 10037, nullptr, nullptr, nullptr, nullptr, group, desc);
    return VK_SUCCESS;
  });
}

VK_API(int) V_VecEnumGroups(VecDrawing* d, VecEnumGroupsCallback cb, void* user) {
  if (!d || !cb) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    for (int32_t i = 0; i < d->groups.nSlotsInUse; i++) {
      VecContainer* g = VecGroupAt(d, i);
      if (!g || g->containerKind != 2) continue;
      VecGroup h{sizeof(VecGroup), i};
      int r = cb(d, &h, user);
      // The first callback result other than VK_SUCCESS ends the walk and is returned unchanged.
      // The handle is a local, so a callback must copy it to keep it.
      if (r != VK_SUCCESS) return r;
    }
    return VK_SUCCESS;
  });
}
