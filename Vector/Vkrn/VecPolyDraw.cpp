// Routines that turn point lists into polydraws: for kinds that put a
// polydraw in their place, hand one to the raw enumeration, or dump a list.
#include <algorithm>

#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecKindOps.h"
#include "VecPolyDraw.h"
#include "vkkrn_memory.h"

// Turns a point list into a polydraw descriptor, then stores it in an existing object's slot or
// hands it to an enumeration callback. Both paths go through VecPolyPointToPolyDraw. Replacement
// borrows the list's arrays and leaves them to the list's owner, while enumeration takes
// transformed copies and frees them after the callback. The dump routine stands apart and writes a
// list as a fixed sequence of blocks.
VecBrushDesc VecNullBrush() {
  VecBrushDesc b;
  std::memset(&b, 0, sizeof(b));
  b.uStructSize = sizeof(b);
  b.u.plain.style = 1;
  return b;
}

void VecTransformPolyPoint(const VecTransformContext* ctx, VecPolyPoint* list) {
  for (int32_t i = 0; list && i < list->count; i++) VecTransformPoint(ctx, &list->points[i], &list->points[i]);
}

int VecPolyPointToPolyDraw(VecDrawing* d, const VecTransformContext* ctx, const VecStoredObject* rec,
                           int32_t penIndex, int32_t brushIndex, const VecPolyPoint* list, int copy,
                           VecPolyDrawObject* out) {
  // Both array pointers start out null, so the failure path below can hand over a descriptor with
  // only one array allocated.
  std::memset(out, 0, sizeof(*out));
  V_VecInitObject(&out->header);
  out->header.uStructSize = sizeof(VecPolyDrawObject);
  out->header.kind = VEC_KIND_POLYDRAW;
  out->header.drawMode = rec->header.drawMode;
  out->header.flags = rec->header.flags;
  out->header.reserved = rec->header.reserved;
  out->count = list->count;
  if (copy && list->count > 0) {
    out->points = static_cast<VecPoint*>(V_LocalAlloc(size_t(list->count), sizeof(VecPoint), VK_SRC));
    out->types = static_cast<uint8_t*>(V_LocalAlloc(size_t(list->count), 1, VK_SRC));
    if (!out->points || !out->types) {
      V_VecFreeObject(VEC_KIND_POLYDRAW, out);
      out->count = 0;
      return VK_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < list->count; i++) {
      // The whole point is copied first, so a field that VecTransformPoint does not write still
      // holds the source's value.
      out->points[i] = list->points[i];
      if (ctx) VecTransformPoint(ctx, &out->points[i], &list->points[i]);
    }
    std::memcpy(out->types, list->types, size_t(list->count));
  } else if (!copy) {
    out->points = list->points;
    out->types = list->types;
  }
  int r = VecGetPen(d, penIndex, &out->pen);
  if (r == VK_SUCCESS && brushIndex != -1) r = VecGetBrush(d, brushIndex, &out->brush);
  // The pen may be read here only because r still reports that VecGetPen succeeded.
  if (r == VK_SUCCESS && brushIndex == -1) {
    out->brush = VecNullBrush();
    out->brush.u.plain.colour = out->pen.extended ? out->pen.u.ext.colour : out->pen.u.log.colour;
  }
  // Borrowed arrays belong to the list, so only a copying call frees them on failure.
  if (r != VK_SUCCESS && copy) V_VecFreeObject(VEC_KIND_POLYDRAW, out);
  return r;
}

int VecReplaceWithPolyDraw(VecDrawing* d, const VecStoredObject* rec, const VecPolyPoint* list, int32_t penIndex,
                           int32_t brushIndex, const VecStoredObject* image, uint32_t imageLength) {
  VecPolyDrawObject o;
  int r = VecPolyPointToPolyDraw(d, nullptr, rec, penIndex, brushIndex, list, 0, &o);
  if (r != VK_SUCCESS) return r;
  // An empty list leaves the old object in its slot and counts as success, but a bad pen or brush
  // index has already been reported.
  if (list->count <= 0) return VK_SUCCESS;
  // The header is copied by value because Store writes to this slot and rec may point into it.
  const VecObject handle = rec->header;
  VecContainer* c = handle.layer == -1 ? VecGroupAt(d, handle.group) : VecLayerAt(d, handle.layer);
  if (!c) return handle.layer == -1 ? VK_ERR_VEC_NO_GROUP : VK_ERR_VEC_NO_LAYER;
  if (o.header.flags & VEC_OBJ_SELECTED) {
    // The selection comes back when the outermost change closes.
    r = VecPendingAdd(d, &handle, 0, o.header.flags);
    if (r != VK_SUCCESS) return r;
    o.header.flags &= ~VEC_OBJ_SELECTED;
  }
  VecStoredObject old;
  std::memset(&old, 0, sizeof(old));
  // A short image leaves the rest of old zero, and the limit keeps a long one from overrunning it.
  // The copy is taken before Store, while the slot still holds the old record.
  std::memcpy(&old, image, std::min<uint32_t>(imageLength, sizeof(old)));
  void* extended = old.extended;
  VecObject made{};
  r = VecKindOpsFor(VEC_KIND_POLYDRAW).Store(d, c, &o, &made, handle.slot);
  if (r != VK_SUCCESS) return r;
  // The slot keeps the old object's extended data.
  if (auto* now = VecAt<VecStoredObject>(c->objects, handle.slot)) now->extended = extended;
  // Release works on the saved copy, since the slot already holds the polydraw. It runs only after
  // Store has succeeded, so a failed store does not release what the old object held.
  if (VecKindValid(old.header.kind)) VecKindOpsFor(old.header.kind).Release(d, &old);
  if (auto* now = VecAt<VecStoredObject>(c->objects, handle.slot)) VecKindOpsFor(VEC_KIND_POLYDRAW).UpdateBounds(d, now);
  return VK_SUCCESS;
}

int VecRawEnumPolyPoint(void* context, const VecStoredObject* rec, const VecPolyPoint* list, int32_t penIndex,
                        int32_t brushIndex) {
  auto* ctx = static_cast<VecRawEnumContext*>(context);
  VecPolyDrawObject p;
  int r = VecPolyPointToPolyDraw(ctx->drawing, &ctx->transform, rec, penIndex, brushIndex, list, 1, &p);
  if (r != VK_SUCCESS) return r;
  // The conversion takes only draw mode, flags and reserved from the header, so the object's
  // position is filled in here for the callback.
  p.header.slot = rec->header.slot;
  p.header.layer = rec->header.layer;
  p.header.group = rec->header.group;
  VecRawPen(ctx, &p.pen);
  // With index -1 the brush already has the colour of the pool's pen, taken before VecRawPen ran,
  // and is not exchanged.
  if (brushIndex != -1) VecRawBrush(ctx, &p.brush);
  // The copied arrays live only until the callback returns, and its result is passed back
  // unchanged.
  r = ctx->callback(ctx->drawing, &p, ctx->user);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &p);
  return r;
}

int VecPolyPointDumpSave(void* stream, const VecPolyPoint* list) {
  auto* s = static_cast<VecDumpStream*>(stream);
  if (!list) return VecDumpBlock(s, 0);
  VecDumpBlock(s, sizeof(VecPolyPoint));
  VecDumpBytes(s, &list->count, 4);
  // A negative count is written as it stands above but treated as 0 for the array sizes.
  const uint32_t n = list->count > 0 ? static_cast<uint32_t>(list->count) : 0;
  VecDumpBlock(s, n && list->points ? n * uint32_t(sizeof(VecPoint)) : 0);
  if (n && list->points) VecDumpBytes(s, list->points, n * uint32_t(sizeof(VecPoint)));
  // A missing array still gets a block of length 0, so each non-null list produces the same
  // sequence of blocks.
  VecDumpBlock(s, n && list->types ? n : 0);
  if (n && list->types) VecDumpBytes(s, list->types, n);
  return VK_SUCCESS;
}

