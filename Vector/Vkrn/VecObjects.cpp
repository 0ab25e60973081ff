// Objects: adding, reading, changing, copying, deleting and exploding them,
// and the object lookups the rest of the kernel uses.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "VecExtended.h"
#include "VecKindOps.h"
#include "VecText.h"

// Keeps the objects of a drawing as VecStoredObject records in the slot tables of its layers and
// groups, where a VecObject handle finds them by container index and slot. Work that differs by
// kind goes to the VecKindOps entry of that kind. Exported calls that edit a drawing fire an event
// first, where an answer other than VK_SUCCESS ends the call, then do the work and fire a second
// event with the status. In several calls, such as delete and explode, a null handle means the
// whole drawing, which V_VecEnumObjects walks with a callback and an EnumState.
VecContainer* VecLayerAt(const VecDrawing* d, int32_t index) { return VecLiveAt<VecContainer>(d->layers, index); }
VecContainer* VecGroupAt(const VecDrawing* d, int32_t index) { return VecLiveAt<VecContainer>(d->groups, index); }

// Index checks look at the table's bounds only; a removed layer slot is
// refused too, as its object table is gone.
static VecContainer* ContainerOf(const VecDrawing* d, const VecObject* h, int checkLock, int32_t* status) {
  // A layer of -1 in the handle means that the object lives in a group, and groups have no lock
  // test. status is written on failure only, so VecResolveObject sets success itself.
  if (h->layer == -1) {
    VecContainer* g = VecGroupAt(d, h->group);
    if (!g) *status = VK_ERR_VEC_NO_GROUP;
    return g;
  }
  VecContainer* l = VecLayerAt(d, h->layer);
  if (!l) {
    *status = VK_ERR_VEC_NO_LAYER;
    return nullptr;
  }
  if (checkLock && l->locked) {
    *status = VK_ERR_VEC_LAYER_LOCKED;
    return nullptr;
  }
  return l;
}

VecStoredObject* VecResolveObject(VecDrawing* d, const VecObject* h, int checkLock, int32_t* status) {
  VecContainer* c = ContainerOf(d, h, checkLock, status);
  if (!c) return nullptr;
  // This lookup does not refuse a removed slot, which comes back as a record carrying the empty
  // marker; ResolveLive filters those out.
  auto* rec = VecAt<VecStoredObject>(c->objects, h->slot);
  if (!rec) {
    *status = VK_ERR_VEC_NO_SLOT;
    return nullptr;
  }
  *status = VK_SUCCESS;
  return rec;
}

VecStoredObject* VecFindLayerObject(VecDrawing* d, const VecObject* h) {
  // Here -1 stands for the active layer, unlike in ContainerOf, so the handle of a group object
  // would be looked up in the active layer.
  VecContainer* l = VecLayerAt(d, h->layer == -1 ? d->activeLayer : h->layer);
  return l ? VecLiveAt<VecStoredObject>(l->objects, h->slot) : nullptr;
}

// A removed slot answers "no such slot" to every caller that needs the object.
static VecStoredObject* ResolveLive(VecDrawing* d, const VecObject* h, int checkLock, int32_t* status) {
  VecStoredObject* rec = VecResolveObject(d, h, checkLock, status);
  if (rec && rec->header.uStructSize == VEC_EMPTY_MARKER) {
    *status = VK_ERR_VEC_NO_SLOT;
    return nullptr;
  }
  return rec;
}

void VecUpdateCentre(VecStoredObject* r) {
  r->centre[0] = (r->boundsMin.x + r->boundsMax.x) / 2;
  r->centre[1] = (r->boundsMin.y + r->boundsMax.y) / 2;
  r->centre[2] = (r->boundsMin.z + r->boundsMax.z) / 2;
}

// points, when given, is read instead of indices. A count of 0 leaves the box as it was, and an
// index that cannot be read ends the loop with the box covering the points before it. The points
// (0,0), (4,2) and (-2,6) give min (-2,0), max (4,6) and centre (1,3).
void VecComputeBounds(VecDrawing* d, VecStoredObject* rec, int count, const int32_t* indices, const VecPoint* points) {
  for (int i = 0; i < count; i++) {
    VecPoint p;
    if (points) {
      p = points[i];
    } else if (VecGetVertex(d, indices[i], &p) != VK_SUCCESS) {
      break;
    }
    if (i == 0) {
      V_VecPointCopy(&rec->boundsMin, &p);
      V_VecPointCopy(&rec->boundsMax, &p);
    } else {
      V_VecPointMin(&rec->boundsMin, &rec->boundsMin, &p);
      V_VecPointMax(&rec->boundsMax, &rec->boundsMax, &p);
    }
  }
  VecUpdateCentre(rec);
}

// Both corners go to locals first, because min and max can be sorted only when both are known. A
// mirror swaps them: x from 1 to 3 under scale -1 gives -1 and -3, stored as min -3 and max -1.
void VecTransformBounds(const VecMatrix* m, VecStoredObject* rec) {
  VecPoint a, b;
  V_VecMatrixMulByPoint(&a, m, &rec->boundsMin);
  V_VecMatrixMulByPoint(&b, m, &rec->boundsMax);
  V_VecPointMin(&rec->boundsMin, &a, &b);
  V_VecPointMax(&rec->boundsMax, &a, &b);
  VecUpdateCentre(rec);
}

int VecGetObjectBox(VecDrawing* d, const VecObject* h, VecPoint* min, VecPoint* max) {
  int32_t st;
  VecStoredObject* rec = ResolveLive(d, h, 0, &st);
  if (!rec) return st;
  *min = rec->boundsMin;
  *max = rec->boundsMax;
  return VK_SUCCESS;
}

// The image names its own place through the layer, group and slot in its header, so these must
// still be the ones of the record it replaces. A locked layer refuses the write.
int VecWriteBackObject(VecDrawing* d, const VecStoredObject* image) {
  int32_t st;
  VecContainer* c = ContainerOf(d, &image->header, 1, &st);
  if (!c) return st;
  if (!V_VecArrayGet(&c->objects, image->header.slot)) return VK_ERR_VEC_NO_SLOT;
  V_VecArrayReplace(&c->objects, image, sizeof(*image), image->header.slot);
  return VK_SUCCESS;
}

int VecStoreRecord(VecDrawing*, VecContainer* c, const void* desc, VecStoredObject* rec, VecObject* out,
                   int32_t slot) {
  // The descriptor supplies the header, but its layer and group are replaced by those of the
  // container, with -1 in the one that does not apply. ContainerOf tells the two cases apart by
  // that -1.
  std::memcpy(&rec->header, desc, sizeof(VecObject));
  if (c->containerKind == 1) {
    rec->header.layer = c->index;
    rec->header.group = -1;
  } else {
    rec->header.layer = -1;
    rec->header.group = c->index;
  }
  int32_t index = slot;
  // Slot -1 adds a new record; another value overwrites that slot, which must exist.
  if (slot == -1) {
    index = V_VecArrayAdd(&c->objects, rec, sizeof(*rec));
    if (index < 0) return index;
  } else if (!V_VecArrayGet(&c->objects, slot)) {
    return VK_ERR_VEC_NO_SLOT;
  }
  // For a new record the slot number is known only after the add, so the header is completed here
  // and the record copied again; otherwise the stored header would keep the descriptor's slot.
  rec->header.slot = index;
  auto* stored = VecAt<VecStoredObject>(c->objects, index);
  std::memcpy(stored, rec, sizeof(*rec));
  if (out) *out = rec->header;
  return VK_SUCCESS;
}

int VecStoreObject(VecDrawing* d, VecContainer* c, uint32_t kind, void* desc, VecObject* out, int32_t slot,
                   VecObject* scratch) {
  // Validation also runs VecKindOpsInit, which has to come before VecKindOpsFor is used below.
  // scratch stands in when the caller wants no handle back.
  int r = V_VecIsObjectValidForAdding(kind, desc);
  if (r != VK_SUCCESS) return r;
  return VecKindOpsFor(kind).Store(d, c, desc, out ? out : scratch, slot);
}

// With remove set, the live record is released and its slot emptied. Without it, Release runs on a
// zeroed local image that carries just the header from h, and the slot is not removed here.
int VecRemoveObject(VecDrawing* d, const VecObject* h, int remove) {
  int32_t st;
  VecContainer* c = ContainerOf(d, h, 1, &st);
  if (!c) return st;
  VecStoredObject image;
  VecStoredObject* rec;
  if (remove) {
    rec = VecAt<VecStoredObject>(c->objects, h->slot);
    if (!rec || rec->header.uStructSize == VEC_EMPTY_MARKER) return VK_ERR_VEC_NO_SLOT;
  } else {
    std::memset(&image, 0, sizeof(image));
    std::memcpy(&image, h, sizeof(VecObject));
    rec = &image;
  }
  if (!VecKindValid(rec->header.kind)) return VK_ERR_VEC_BAD_KIND;
  int r = VecKindOpsFor(rec->header.kind).Release(d, rec);
  // The extended data is freed while the record still holds its pointer, before the slot is given
  // up. If Release does not succeed, the slot and its extended data stay.
  if (remove && r == VK_SUCCESS) {
    VecExtendedFree(static_cast<VecExtendedData*>(rec->extended));
    rec->extended = nullptr;
    V_VecArrayRemove(&c->objects, h->slot);
  }
  return r;
}

// Calls f(vertex, index) for every vertex the record refers to; stops at the
// first answer other than 1.
template <typename F>
static int ForEachOwnVertex(VecDrawing* d, const VecStoredObject* rec, F&& f) {
  if (!VecKindValid(rec->header.kind)) return VK_ERR_VEC_BAD_KIND;
  int32_t count = 0;
  int32_t* idx = nullptr;
  int r = VecKindOpsFor(rec->header.kind).GetVertexRefs(rec, &count, &idx);
  for (int32_t i = 0; r == VK_SUCCESS && i < count; i++) {
    // A missing or removed vertex ends the loop with VK_ERR_VEC_BAD_VERTEX; f has already been
    // called for the vertices before it.
    auto* v = VecLiveAt<VecPoint>(d->attribs.vertices, idx[i]);
    r = v ? f(v, idx[i]) : VK_ERR_VEC_BAD_VERTEX;
  }
  return r;
}

// The top bit of a vertex's word marks it as listed, so a vertex shared by several objects enters
// a common list once. The bit stays set on return, and a later collection passes over vertices
// that still carry it.
int VecCollectObjectVertices(VecDrawing* d, const VecStoredObject* rec, VecArray* list) {
  return ForEachOwnVertex(d, rec, [&](VecPoint* v, int32_t index) -> int {
    if (v->word & INT32_MIN) return VK_SUCCESS;
    // The mark follows a successful add, so a vertex that did not fit is not taken for listed.
    if (V_VecArrayAdd(list, &index, 4) < 0) return VK_ERR_NO_MEMORY;
    v->word |= INT32_MIN;
    return VK_SUCCESS;
  });
}

int VecTransformObject(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices,
                       int mark) {
  if (mark) rec->header.flags |= VEC_OBJ_TRANSFORMED;
  if (!VecKindValid(rec->header.kind)) return VK_ERR_VEC_BAD_KIND;
  return VecKindOpsFor(rec->header.kind).Transform(d, ctx, rec, transformVertices);
}

int VecTransformRecordVertices(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec,
                               int transformVertices) {
  // With transformVertices 0 just the box moves. A bad vertex returns before the box is touched,
  // while the vertices ahead of it have already moved.
  if (transformVertices) {
    int r = ForEachOwnVertex(d, rec, [&](VecPoint* v, int32_t) -> int {
      VecTransformPoint(ctx, v, v);
      return VK_SUCCESS;
    });
    if (r != VK_SUCCESS) return r;
  }
  VecTransformBounds(&ctx->forward, rec);
  return VK_SUCCESS;
}

VK_API(int) V_VecInitObject(VecObject* o) {
  if (!o) return VK_ERR_INVALID_PARAMETER;
  *o = VecObject{sizeof(VecObject), 0, 0, -1, -1, 13, 0, 0};
  return VK_SUCCESS;
}

VK_API(int) V_VecFreeObject(uint32_t kind, void* desc) {
  if (!desc) return VK_ERR_INVALID_PARAMETER;
  // The kind table is set up first, as a caller may free a descriptor before making any other
  // call. An unknown kind frees nothing and still answers success.
  VecKindOpsInit();
  if (VecKindValid(kind)) VecKindOpsFor(kind).FreeDescriptor(desc);
  return VK_SUCCESS;
}

VK_API(int) V_VecIsObjectValidForAdding(uint32_t kind, void* desc) {
  if (!desc) return VK_ERR_INVALID_PARAMETER;
  if (!VecKindValid(kind)) return VK_ERR_VEC_BAD_KIND;
  VecKindOpsInit();
  return VecGuard([&]() -> int { return VecKindOpsFor(kind).ValidateDescriptor(desc); });
}

VK_API(int) V_VecDuplicateObjectDescriptor(uint32_t kind, void* dst, const void* src) {
  if (!dst || !src) return VK_ERR_INVALID_PARAMETER;
  if (!VecKindValid(kind)) return VK_ERR_VEC_BAD_KIND;
  VecKindOpsInit();
  return VecGuard([&]() -> int { return VecKindOpsFor(kind).DuplicateDescriptor(dst, src); });
}

VK_API(int) V_VecGetObjectA(VecDrawing* d, const VecObject* h, uint32_t kind, void* out) {
  if (!d || !h || !out) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int32_t st;
    VecStoredObject* rec = ResolveLive(d, h, 0, &st);
    if (!rec) return static_cast<int>(st);
    // The header is copied before the kinds are compared, so after a mismatch the caller can read
    // the real kind from out. For kind 0 the header is the whole answer, and out need hold no more
    // than a VecObject.
    std::memcpy(out, &rec->header, sizeof(VecObject));
    if (kind == 0) {
      static_cast<VecObject*>(out)->uStructSize = sizeof(VecObject);
      return static_cast<int>(VK_SUCCESS);
    }
    if (!VecKindValid(kind)) return static_cast<int>(VK_ERR_VEC_BAD_KIND);
    // Reading an object as another kind would misread its record.
    if (kind != rec->header.kind) return static_cast<int>(VK_ERR_VEC_BAD_KIND);
    return VecKindOpsFor(kind).GetToDescriptor(d, rec, out);
  });
}

VK_API(int) V_VecGetObjectPointCount(VecDrawing* d, const VecObject* h, int32_t* count) {
  if (!d || !h || !count) return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  return VecGuard([&]() -> int {
    int32_t st;
    const VecStoredObject* rec = ResolveLive(d, h, 0, &st);
    if (!rec) return static_cast<int>(st);
    if (!VecKindValid(rec->header.kind)) return static_cast<int>(VK_ERR_VEC_BAD_KIND);
    int32_t n = 0;
    int32_t* refs = nullptr;
    const int r = VecKindOpsFor(rec->header.kind).GetVertexRefs(rec, &n, &refs);
    // The count was zeroed on entry and is set on success only; a negative number becomes 0.
    if (r == VK_SUCCESS) *count = std::max<int32_t>(0, n);
    return r;
  });
}

VK_API(int) V_VecSetObjectA(VecDrawing* d, const VecObject* h, uint32_t kind, const void* desc) {
  if (!d || !h || !desc) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    int32_t st;
    VecStoredObject* rec = ResolveLive(d, h, 1, &st);
    if (!rec) return static_cast<int>(st);
    auto* in = static_cast<const VecObject*>(desc);
    // With kind 0 these header fields are the whole change; for another kind the descriptor also
    // goes to that kind's code below.
    rec->header.drawMode = in->drawMode;
    rec->header.flags = in->flags;
    rec->header.reserved = in->reserved;
    int r = VecFireEvent(d, 0, 1, 10041, h, desc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kind);
    if (r != VK_SUCCESS) return r;
    int status = VK_SUCCESS;
    if (kind != 0) {
      rec = ResolveLive(d, h, 1, &st);  // the callback may have edited the drawing
      // The stored kind can be compared only while the record exists. With a valid kind and no
      // record, the status left by ResolveLive is the answer.
      if (!VecKindValid(kind) || (rec && kind != rec->header.kind))
        status = VK_ERR_VEC_BAD_KIND;
      else if (!rec)
        status = st;
      else
        status = VecKindOpsFor(kind).SetFromDescriptor(d, rec, desc);
    }
    VecFireEvent(d, 1, status, 10041, h, desc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kind);
    return status;
  });
}

VK_API(int) V_VecGetObjectAttributesA(VecDrawing* d, const VecObject* h, int32_t* drawMode, VecPenDesc* pen,
                                      VecBrushDesc* brush, VecFontDesc* font) {
  if (!d || !h) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecDescriptorBuffer desc;
    // The attributes are taken from a full descriptor made for h->kind, so a handle whose kind
    // differs from the stored one fails here. The descriptor has to be freed again once they are
    // read.
    int r = V_VecGetObjectA(d, h, h->kind, desc.bytes);
    if (r != VK_SUCCESS) return r;
    if (drawMode) *drawMode = reinterpret_cast<VecObject*>(desc.bytes)->drawMode;
    const VecKindOps& ops = VecKindOpsFor(h->kind);
    r = ops.GetAttributes(desc.bytes, pen, brush, font);
    ops.FreeDescriptor(desc.bytes);
    return r;
  });
}

namespace {

// Shared walker of the whole-drawing operations.
struct EnumState {
  int mode;
  // Counts the objects that reached a box, rectangle or inside test; 0 after such a walk means
  // there was nothing to measure.
  int visited = 0;
  const int32_t* drawMode = nullptr;
  const VecPenDesc* pen = nullptr;
  const VecBrushDesc* brush = nullptr;
  const VecFontDesc* font = nullptr;
  VecPoint min{}, max{};
  VecRect rect{};
  const VecRect* testRect = nullptr;
  const VecPoint* testMin = nullptr;
  const VecPoint* testMax = nullptr;
  // Set when a nested call answered 2; the outer call then reports 2 instead of success.
  bool skipped = false;
  // Becomes 1 on a hit in the selected and hidden modes, and -1 when an object failed an inside
  // test.
  int found = 0;
  VecArray* handles = nullptr;
};

// The order matters: ObjectEnumProc resolves the record for modes up to kHidden, so a new mode
// that reads rec has to stand before kHidden.
enum { kBounds = 0, kDeviceRect, kInsideBox, kInsideRect, kSelected, kHidden, kDelete, kCollect, kSetAttributes };

void ObjectDeviceRect(VecDrawing* d, const VecStoredObject* rec, VecRect* out) {
  VecTransformContext ctx;
  VecViewProjection p;
  // Two opposite corners go through the view transform and the projection. Their order can be
  // reversed on the way, so the edges are sorted at the end: corners at y 80 and 20 give top 20
  // and bottom 80.
  VecBuildViewTransform(&ctx, d);
  VecViewProjectionFromDrawing(&p, d);
  VecPoint a, b;
  VecTransformPoint(&ctx, &a, &rec->boundsMin);
  VecTransformPoint(&ctx, &b, &rec->boundsMax);
  VecDevicePoint da{0, 0}, db{0, 0};
  VecProjectPointToDevice(&p, &a, &da);
  VecProjectPointToDevice(&p, &b, &db);
  *out = {std::min(da.x, db.x), std::min(da.y, db.y), std::max(da.x, db.x), std::max(da.y, db.y)};
}

// True when the box from min to max lies within the object's bounds, edges included: bounds of 0
// to 10 on each axis accept a box of 2 to 8 and also one of 0 to 10.
bool BoxInside(const VecStoredObject* rec, const VecPoint* min, const VecPoint* max) {
  return rec->boundsMin.x <= min->x && rec->boundsMin.y <= min->y && rec->boundsMin.z <= min->z &&
         max->x <= rec->boundsMax.x && max->y <= rec->boundsMax.y && max->z <= rec->boundsMax.z;
}

// Left and top belong to the rectangle, right and bottom do not: in 0 to 100, 99 is inside and 100
// is outside. RectInside inherits this, so an object box that ends at 100 fails there.
bool PtInRect(const VecRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool RectInside(VecDrawing* d, const VecStoredObject* rec, const VecRect& r) {
  VecRect box;
  ObjectDeviceRect(d, rec, &box);
  return PtInRect(r, box.left, box.top) && PtInRect(r, box.right, box.bottom);
}

// VK_SUCCESS lets the walk go on and another answer ends it. Cases that have their verdict return
// 0 to stop early, so their callers read found and visited, not the result of the walk.
int ObjectEnumProc(VecDrawing* d, VecObject* h, void* user) {
  auto* s = static_cast<EnumState*>(user);
  int32_t st;
  VecStoredObject* rec = nullptr;
  if (s->mode <= kHidden) {
    rec = ResolveLive(d, h, 0, &st);
    if (!rec) return st;
  }
  switch (s->mode) {
    case kBounds:
      // The first object seeds the box, as growing from the zero default would pull the origin in.
      // Objects at x 5 to 8 and 7 to 12 give 5 to 12.
      if (s->visited++ == 0) {
        s->min = rec->boundsMin;
        s->max = rec->boundsMax;
      } else {
        V_VecPointMin(&s->min, &s->min, &rec->boundsMin);
        V_VecPointMax(&s->max, &s->max, &rec->boundsMax);
      }
      return VK_SUCCESS;
    case kDeviceRect: {
      VecRect r;
      ObjectDeviceRect(d, rec, &r);
      if (s->visited++ == 0) {
        s->rect = r;
      } else {
        s->rect.left = std::min(s->rect.left, r.left);
        s->rect.top = std::min(s->rect.top, r.top);
        s->rect.right = std::max(s->rect.right, r.right);
        s->rect.bottom = std::max(s->rect.bottom, r.bottom);
      }
      return VK_SUCCESS;
    }
    case kInsideBox:
      s->visited++;
      if (BoxInside(rec, s->testMin, s->testMax)) return VK_SUCCESS;
      s->found = -1;
      return 0;
    case kInsideRect:
      s->visited++;
      if (RectInside(d, rec, *s->testRect)) return VK_SUCCESS;
      s->found = -1;
      return 0;
    case kSelected:
      // Reaching one object is enough, because TestFlag walks with flag 1 and WalkContainer then
      // passes on selected objects only.
      s->found = 1;
      return 0;
    case kHidden:
      if (rec->header.flags & VEC_OBJ_HIDDEN) {
        s->found = 1;
        return 0;
      }
      return VK_SUCCESS;
    case kDelete: {
      // The nested call fires its own events. An answer of 2 counts as a skipped object and the
      // walk goes on, while an error such as a locked layer ends it.
      int r = V_VecDeleteObject(d, h, 0);
      if (r == 2) s->skipped = true;
      return (r == 2) ? VK_SUCCESS : r;
    }
    case kCollect: return V_VecArrayAdd(s->handles, h, sizeof(*h)) < 0 ? VK_ERR_NO_MEMORY : VK_SUCCESS;
    case kSetAttributes: {
      int r = V_VecSetObjectAttributesA(d, h, s->drawMode, s->pen, s->brush, s->font, 0);
      if (r == 2) s->skipped = true;
      return (r == 2) ? VK_SUCCESS : r;
    }
    default: return VK_SUCCESS;
  }
}

int WalkContainer(VecDrawing* d, VecArray VecDrawing::*table, int32_t index, VecEnumObjectsCallback cb, void* user,
                  uint32_t flags, bool reverse, bool selectedOnly) {
  int result = VK_SUCCESS;
  auto visit = [&](int32_t j) -> bool {
    // Container and record are looked up again for each slot, because the callback may change the
    // tables between visits. A container that is gone ends the walk with the last result; an
    // emptied slot is just passed over.
    VecContainer* c = VecLiveAt<VecContainer>(d->*table, index);
    if (!c) return false;
    auto* rec = VecLiveAt<VecStoredObject>(c->objects, j);
    if (!rec || (rec->header.flags & VEC_OBJ_EXCLUDED)) return true;
    if (selectedOnly && !(rec->header.flags & VEC_OBJ_SELECTED)) return true;
    // The callback gets a copy, so what it writes to the handle does not reach the record.
    VecObject h = rec->header;
    h.uStructSize = sizeof(VecObject);
    result = cb(d, &h, user);
    return result == VK_SUCCESS;
  };
  (void)flags;
  VecContainer* c = VecLiveAt<VecContainer>(d->*table, index);
  if (!c) return VK_SUCCESS;
  if (reverse) {
    for (int32_t j = c->objects.nSlotsInUse - 1; j >= 0; j--)
      if (!visit(j)) break;
  } else {
    // Objects added by the callback are not visited, so a walk that copies
    // into its own container ends.
    const int32_t end = c->objects.nSlotsInUse;
    for (int32_t j = 0; j < end; j++)
      if (!visit(j)) break;
  }
  return result;
}

int WalkAll(VecDrawing* d, EnumState& s, uint32_t flags) { return V_VecEnumObjects(d, ObjectEnumProc, &s, flags); }

}  // namespace

VK_API(int) V_VecEnumObjects(VecDrawing* d, VecEnumObjectsCallback cb, void* user, uint32_t flags) {
  if (!d || !cb) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int result = VK_SUCCESS;
    // The count is read on each turn, so a layer added behind the current one by the callback is
    // visited too, unlike objects added to the layer being walked. Layers that are not visible are
    // passed over, and objects held by groups are not reached.
    for (int32_t i = 0; i < d->layers.nSlotsInUse; i++) {
      VecContainer* l = VecLayerAt(d, i);
      if (!l || !l->visible) continue;
      result = WalkContainer(d, &VecDrawing::layers, i, cb, user, flags, false, flags & 1);
      if (result != VK_SUCCESS) break;
    }
    return result;
  });
}

VK_API(int) V_VecEnumObjectsInLayer(VecDrawing* d, const VecLayer* layer, VecEnumObjectsCallback cb, void* user,
                                    uint32_t flags) {
  if (!d || !cb) return VK_ERR_INVALID_PARAMETER;
  // A null layer means the active one. Unlike V_VecEnumObjects, this call also walks a layer that
  // is not visible.
  int32_t index = layer ? layer->index : d->activeLayer;
  if (!VecLayerAt(d, index)) return VK_ERR_VEC_NO_LAYER;
  return VecGuard([&]() -> int {
    // Only the exact value 64 walks from the last slot to the first; 65, for example, walks
    // forward over the selected objects.
    if (flags == 64) return WalkContainer(d, &VecDrawing::layers, index, cb, user, flags, true, false);
    return WalkContainer(d, &VecDrawing::layers, index, cb, user, flags, false, flags & 1);
  });
}

VK_API(int) V_VecEnumObjectsInGroup(VecDrawing* d, const VecGroup* group, VecEnumObjectsCallback cb, void* user,
                                    uint32_t flags) {
  if (!d || !cb || !group) return VK_ERR_INVALID_PARAMETER;
  if (!VecGroupAt(d, group->index)) return VK_ERR_VEC_NO_GROUP;
  return VecGuard([&]() -> int { return WalkContainer(d, &VecDrawing::groups, group->index, cb, user, flags, false, flags & 1); });
}

VK_API(int) V_VecSetObjectAttributesA(VecDrawing* d, const VecObject* h, const int32_t* drawMode,
                                      const VecPenDesc* pen, const VecBrushDesc* brush, const VecFontDesc* font,
                                      uint32_t flags) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10045, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    if (r != VK_SUCCESS) return r;
    int status;
    if (h) {
      VecDescriptorBuffer desc;
      // The whole object is read, changed in its descriptor and written back through
      // V_VecSetObjectA, which tests the locks and fires its own 10041 events inside the 10045
      // pair.
      status = V_VecGetObjectA(d, h, h->kind, desc.bytes);
      if (status == VK_SUCCESS) {
        if (drawMode) reinterpret_cast<VecObject*>(desc.bytes)->drawMode = *drawMode;
        const VecKindOps& ops = VecKindOpsFor(h->kind);
        ops.SetAttributes(desc.bytes, pen, brush, font);
        status = V_VecSetObjectA(d, h, h->kind, desc.bytes);
        ops.FreeDescriptor(desc.bytes);
      }
    } else {
      // Without a handle, each object the walk reaches comes back into this function with its own
      // handle. A final status of 2 means that the walk finished but left objects out.
      EnumState s{kSetAttributes};
      s.drawMode = drawMode;
      s.pen = pen;
      s.brush = brush;
      s.font = font;
      status = WalkAll(d, s, flags);
      if (status == VK_SUCCESS && s.skipped) status = 2;
    }
    VecFireEvent(d, 1, status, 10045, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    return status;
  });
}

VK_API(int) V_VecAddObjectA(VecDrawing* d, const VecLayer* layer, uint32_t kind, void* desc, VecObject* out) {
  if (!d || !desc) return VK_ERR_INVALID_PARAMETER;
  // The record takes its header from desc, and later calls pick the kind's code by that header, so
  // both kinds have to agree before anything is stored.
  if (!VecKindValid(kind) || static_cast<VecObject*>(desc)->kind != kind) return VK_ERR_VEC_BAD_KIND;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  int32_t index = layer ? layer->index : d->activeLayer;
  VecContainer* l = VecLayerAt(d, index);
  if (!l) return VK_ERR_VEC_NO_LAYER;
  if (l->locked) return VK_ERR_VEC_LAYER_LOCKED;
  return VecGuard([&]() -> int {
    VecLayer lh{sizeof(VecLayer), index};
    int r = VecFireEvent(d, 0, 1, 10038, nullptr, desc, &lh);
    if (r != VK_SUCCESS) return r;
    VecObject scratch;
    int status = VK_ERR_VEC_NO_LAYER;
    // The layer is looked up again because the callback may have removed it, and l may no longer
    // be valid.
    if (VecContainer* target = VecLayerAt(d, index)) status = VecStoreObject(d, target, kind, desc, out, -1, &scratch);
    VecObject* made = status == VK_SUCCESS ? (out ? out : &scratch) : nullptr;
    VecFireEvent(d, 1, status, 10038, made, desc, &lh);
    return status;
  });
}

// Groups keep the box of their objects, for clones that show them.
static void UpdateGroupBounds(VecContainer* g, const VecObject& made) {
  auto* rec = VecAt<VecStoredObject>(g->objects, made.slot);
  if (!rec) return;
  // A live count of 1 means that the new object is alone, so its box replaces whatever the group
  // held. Otherwise the box grows: 0 to 4 joined with 2 to 9 gives 0 to 9 and a centre of 4.5.
  if (g->objects.nLive == 1) {
    g->boundsMin = rec->boundsMin;
    g->boundsMax = rec->boundsMax;
  } else {
    V_VecPointMin(&g->boundsMin, &g->boundsMin, &rec->boundsMin);
    V_VecPointMax(&g->boundsMax, &g->boundsMax, &rec->boundsMax);
  }
  g->centre[0] = (g->boundsMin.x + g->boundsMax.x) / 2;
  g->centre[1] = (g->boundsMin.y + g->boundsMax.y) / 2;
  g->centre[2] = (g->boundsMin.z + g->boundsMax.z) / 2;
}

VK_API(int) V_VecAddObjectToGroupA(VecDrawing* d, const VecGroup* group, uint32_t kind, void* desc, VecObject* out) {
  if (!d || !group || !desc) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  // A group may not hold a clone of itself (the clone names its group at byte 64).
  if (kind == VEC_KIND_CLONE) {
    int32_t shown;
    std::memcpy(&shown, static_cast<const uint8_t*>(desc) + 64, sizeof(shown));
    if (shown == group->index) return VK_ERR_INVALID_PARAMETER;
  }
  if (!VecGroupAt(d, group->index)) return VK_ERR_VEC_NO_GROUP;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10046, nullptr, desc, nullptr, nullptr, group);
    if (r != VK_SUCCESS) return r;
    VecObject scratch;
    // UpdateGroupBounds needs the slot of the new record, so a handle is kept even when the caller
    // asked for none.
    VecObject* made = out ? out : &scratch;
    int status = VK_ERR_VEC_NO_GROUP;
    if (VecContainer* g = VecGroupAt(d, group->index)) {
      status = VecStoreObject(d, g, kind, desc, out, -1, &scratch);
      if (status == VK_SUCCESS) UpdateGroupBounds(VecGroupAt(d, group->index), *made);
    }
    VecFireEvent(d, 1, status, 10046, status == VK_SUCCESS ? made : nullptr, desc, nullptr, nullptr, group);
    return status;
  });
}

int VecCopyCachedOutline(VecDrawing* dst, const VecObject* copy, VecDrawing* src, const VecObject* source,
                         bool* copied) {
  const VecPolyPoint* from = V_VecObjectGetPolyPoint(src, source);
  VecPolyPoint* to = V_VecObjectGetPolyPoint(dst, copy);
  // Kinds without a cache and handles that do not resolve give null, which counts as nothing to
  // copy and not as an error. Equal pointers mean that there is only one outline.
  if (!from || !to || from == to) return VK_SUCCESS;
  int32_t st;
  const VecStoredObject* a = ResolveLive(src, source, 0, &st);
  VecStoredObject* b = ResolveLive(dst, copy, 0, &st);
  if (!a || !b) return VK_SUCCESS;
  const int r = VecPolyPointCopy(to, from);
  if (r != VK_SUCCESS) return r;
  // Box and centre come over with the points, so that all three describe the same outline. copied
  // is written on this path only, so the caller has to set it to false beforehand.
  b->boundsMin = a->boundsMin;
  b->boundsMax = a->boundsMax;
  std::memcpy(b->centre, a->centre, sizeof(b->centre));
  if (copied) *copied = true;
  return VK_SUCCESS;
}

VK_API(int) V_VecCopyObject(VecDrawing* dst, const VecLayer* layer, VecObject* out, VecDrawing* src,
                            const VecObject* sh) {
  if (!dst || !src || !sh || !out) return VK_ERR_INVALID_PARAMETER;
  if (dst->locked) return VK_ERR_VEC_LOCKED;
  int32_t index = layer ? layer->index : dst->activeLayer;
  VecContainer* l = VecLayerAt(dst, index);
  if (!l) return VK_ERR_VEC_NO_LAYER;
  if (l->locked) return VK_ERR_VEC_LAYER_LOCKED;
  return VecGuard([&]() -> int {
    VecDescriptorBuffer desc;
    // The source is read into a local descriptor before the target table changes, so the store
    // does not depend on where the source record lies, even within one drawing. A locked source
    // layer does not prevent the copy; a locked target layer does.
    int r = V_VecGetObjectA(src, sh, sh->kind, desc.bytes);
    if (r != VK_SUCCESS) return r;
    const VecKindOps& ops = VecKindOpsFor(sh->kind);
    if (sh->kind == VEC_KIND_CLONE) {
      // The copy shows the destination's group of the same name.
      auto* clone = reinterpret_cast<VecCloneObject*>(desc.bytes);
      r = VecCopyCloneGroup(dst, &clone->group, src, sh);
      if (r != VK_SUCCESS) return r;
    }
    *out = *sh;
    VecLayer lh{sizeof(VecLayer), index};
    // out still holds the source handle here; a successful store replaces it with the handle of
    // the copy.
    r = VecFireEvent(dst, 0, 1, 10040, out, nullptr, &lh);
    if (r != VK_SUCCESS) {
      ops.FreeDescriptor(desc.bytes);
      return r;
    }
    int status = VK_ERR_VEC_NO_LAYER;
    if (VecContainer* target = VecLayerAt(dst, index)) {
      VecObject scratch;
      status = VecStoreObject(dst, target, sh->kind, desc.bytes, out, -1, &scratch);
    }
    ops.FreeDescriptor(desc.bytes);
    if (status == VK_SUCCESS) status = VecCopyCachedOutline(dst, out, src, sh);
    // The description travels with the copy.
    const int length = status == VK_SUCCESS ? V_VecGetObjectDescriptionA(src, sh, nullptr, 0) : 0;
    if (length > 0) {
      std::vector<char> text(static_cast<size_t>(length));
      V_VecGetObjectDescriptionA(src, sh, text.data(), static_cast<uint32_t>(length));
      status = V_VecSetObjectDescriptionA(dst, out, text.data());
    }
    VecFireEvent(dst, 1, status, 10040, status == VK_SUCCESS ? out : nullptr, nullptr, &lh);
    return status;
  });
}

VK_API(int) V_VecDeleteObject(VecDrawing* d, const VecObject* h, uint32_t flags) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10039, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    if (r != VK_SUCCESS) return r;
    int status;
    if (!h) {
      // The walk covers visible layers, and with flag 1 only their selected objects. Deleting on
      // the way works because WalkContainer looks each slot up when it gets there. An object on a
      // locked layer ends the walk with an error.
      EnumState s{kDelete};
      status = WalkAll(d, s, flags);
      if (status == VK_SUCCESS && s.skipped) status = 2;
    } else {
      // Extended data (flags 8) is released with the object by its owner code.
      status = VecRemoveObject(d, h, 1);
    }
    VecFireEvent(d, 1, status, 10039, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    return status;
  });
}

VK_API(int) V_VecExplodeObject(VecDrawing* d, const VecObject* h, uint32_t flags) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10042, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    if (r != VK_SUCCESS) return r;
    int status;
    if (h) {
      status = VecKindValid(h->kind) ? VecKindOpsFor(h->kind).Explode(d, h, flags) : VK_ERR_VEC_BAD_KIND;
    } else {
      VecArray list;
      V_VecArrayReset(&list, sizeof(VecObject), 500, VEC_EMPTY_MARKER);
      // The handles are gathered before the first explode, so objects that an explode adds are not
      // exploded in turn.
      EnumState s{kCollect};
      s.handles = &list;
      status = WalkAll(d, s, flags);
      bool skipped = false;
      for (int32_t i = 0; status == VK_SUCCESS && i < list.nSlotsInUse; i++) {
        // Only bit 0x400 is passed on; bit 1 has already done its work in the walk. An error ends
        // the loop through status instead of a return, so the list is still freed below.
        int e = V_VecExplodeObject(d, VecAt<VecObject>(list, i), flags & 0x400);
        if (e == 2) skipped = true;
        else if (e != VK_SUCCESS) status = e;
      }
      V_VecArrayFree(&list);
      if (status == VK_SUCCESS && skipped) status = 2;
    }
    VecFireEvent(d, 1, status, 10042, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags);
    return status;
  });
}

static int SetFlagBit(VecDrawing* d, VecObject* h, int on, uint32_t bit, uint32_t code) {
  if (!d || !h) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  int32_t st;
  // Resolved before the event, so a bad handle or a locked layer fires none. It is resolved again
  // afterwards, because the callback may have removed the object.
  if (!ResolveLive(d, h, 1, &st)) return st;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, code, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         static_cast<uint32_t>(on));
    if (r != VK_SUCCESS) return r;
    int32_t st2;
    int status = VK_SUCCESS;
    if (VecStoredObject* rec = ResolveLive(d, h, 1, &st2)) {
      // A non-zero on sets the bit and 0 clears it, leaving the other bits alone. The caller's
      // handle gets the same change, so that the bit agrees with the record.
      rec->header.flags = on ? (rec->header.flags | bit) : (rec->header.flags & ~bit);
      h->flags = on ? (h->flags | bit) : (h->flags & ~bit);
    } else {
      status = st2;
    }
    VecFireEvent(d, 1, status, code, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 static_cast<uint32_t>(on));
    return status;
  });
}

VK_API(int) V_VecSelectObject(VecDrawing* d, VecObject* h, int on) { return SetFlagBit(d, h, on, VEC_OBJ_SELECTED, 10043); }
VK_API(int) V_VecHideObject(VecDrawing* d, VecObject* h, int on) { return SetFlagBit(d, h, on, VEC_OBJ_HIDDEN, 10044); }

static int TestFlag(VecDrawing* d, const VecObject* h, uint32_t bit, int mode, uint32_t walkFlags) {
  if (!d) return 0;
  return VecGuard([&]() -> int {
    if (h) {
      int32_t st;
      VecStoredObject* rec = ResolveLive(d, h, 0, &st);
      return (rec && (rec->header.flags & bit)) ? 1 : 0;
    }
    // The walk goes by mode and walkFlags and does not look at bit, so the three arguments have to
    // ask the same question.
    EnumState s{mode};
    WalkAll(d, s, walkFlags);
    return s.found ? 1 : 0;
  });
}

VK_API(int) V_VecIsObjectSelected(VecDrawing* d, const VecObject* h) { return TestFlag(d, h, VEC_OBJ_SELECTED, kSelected, 1); }
VK_API(int) V_VecIsObjectHidden(VecDrawing* d, const VecObject* h) { return TestFlag(d, h, VEC_OBJ_HIDDEN, kHidden, 0); }

VK_API(int) V_VecGetObjectParallelogram(VecDrawing* d, const VecObject* h, VecPoint* min, VecPoint* max,
                                        uint32_t flags) {
  if (!d || !min || !max) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecPoint a{}, b{};
    if (h) {
      int r = VecGetObjectBox(d, h, &a, &b);
      if (r != VK_SUCCESS) return r;
    } else {
      // If the walk reaches no object, the box stays at zero and the call still succeeds.
      EnumState s{kBounds};
      int r = WalkAll(d, s, flags);
      if (r != VK_SUCCESS) return r;
      a = s.min;
      b = s.max;
    }
    // The view transform can change which corner is smaller, so the two are sorted again per axis.
    // The caller's min and max are written after the last step that can fail.
    if (flags & 0x200) {
      VecTransformContext ctx;
      VecBuildViewTransform(&ctx, d);
      VecTransformPoint(&ctx, &a, &a);
      VecTransformPoint(&ctx, &b, &b);
      VecPoint lo, hi;
      V_VecPointMin(&lo, &a, &b);
      V_VecPointMax(&hi, &a, &b);
      a = lo;
      b = hi;
    }
    V_VecPointCopy(min, &a);
    V_VecPointCopy(max, &b);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_VecGetObjectRect(VecDrawing* d, const VecObject* h, VecRect* out, uint32_t flags) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    if (h) {
      int32_t st;
      VecStoredObject* rec = ResolveLive(d, h, 0, &st);
      if (!rec) return static_cast<int>(st);
      ObjectDeviceRect(d, rec, out);
      return static_cast<int>(VK_SUCCESS);
    }
    EnumState s{kDeviceRect};
    int r = WalkAll(d, s, flags);
    *out = s.rect;
    return r;
  });
}

VK_API(int) V_VecIsObjectInsideParallelogram(VecDrawing* d, const VecObject* h, const VecPoint* min,
                                             const VecPoint* max, uint32_t flags) {
  if (!d || !min || !max) return 0;
  return VecGuard([&]() -> int {
    if (h) {
      int32_t st;
      VecStoredObject* rec = ResolveLive(d, h, 0, &st);
      return (rec && BoxInside(rec, min, max)) ? 1 : 0;
    }
    EnumState s{kInsideBox};
    s.testMin = min;
    s.testMax = max;
    WalkAll(d, s, flags);
    // The visited test makes a walk that reached no object answer 0; without it an empty drawing
    // would answer 1.
    return (s.visited > 0 && s.found == 0) ? 1 : 0;
  });
}

VK_API(int) V_VecIsObjectInsideRect(VecDrawing* d, const VecObject* h, const VecRect* rect, uint32_t flags) {
  if (!d || !rect) return 0;
  return VecGuard([&]() -> int {
    if (h) {
      int32_t st;
      VecStoredObject* rec = ResolveLive(d, h, 0, &st);
      return (rec && RectInside(d, rec, *rect)) ? 1 : 0;
    }
    EnumState s{kInsideRect};
    s.testRect = rect;
    WalkAll(d, s, flags);
    // One object that fails the test is enough for 0, and so is a walk that reached none.
    return (s.visited > 0 && s.found == 0) ? 1 : 0;
  });
}

// Only the conic and text kinds cache a point list, and they keep it in
// their own body; kinds without a cache answer null.
VK_API(VecPolyPoint*) V_VecObjectGetPolyPoint(VecDrawing* d, const VecObject* h) {
  if (!d || !h) return nullptr;
  int32_t st;
  const VecStoredObject* rec = ResolveLive(d, h, 0, &st);
  // Null stands for a handle that does not resolve as well as for a kind without a cache, so a
  // caller cannot tell the two apart.
  if (!rec) return nullptr;
  if (rec->header.kind == VEC_KIND_TEXT) return VecTextCachedOutline(rec);
  return VecIsConicKind(rec->header.kind) ? VecConicCachedOutline(rec) : nullptr;
}
