// The vertex kind: one point and a pen, drawn as a one-pixel mark.
#include <cmath>

#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"

namespace {

// Laid over the body of a stored record. It holds indices into the drawing's attributes, not the
// values. DumpSave writes it as 8 bytes, so a new field needs that count changed too.
struct VertexBody {
  int32_t vertex;
  int32_t pen;
};

VertexBody* Body(VecStoredObject* rec) { return reinterpret_cast<VertexBody*>(rec->body); }
const VertexBody* Body(const VecStoredObject* rec) { return reinterpret_cast<const VertexBody*>(rec->body); }

// Adds the point and pen to the drawing first, since the record stores their indices, then
// computes the bounds and stores the record.
int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  auto* in = static_cast<const VecVertexObject*>(desc);
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  VertexBody* b = Body(&rec);
  int r = VecAttribAdd(d, 1, &in->point, &b->vertex, &in->pen, &b->pen, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
  if (r != VK_SUCCESS) return r;
  VecComputeBounds(d, &rec, 1, nullptr, &in->point);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  // Without a record nothing would refer to the new attributes, so they are released again. The -1
  // values stand for attributes a vertex does not have.
  if (r != VK_SUCCESS) VecAttribRelease(d, 1, &b->vertex, b->pen, -1, -1, -1, 0);
  return r;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  auto* o = static_cast<VecVertexObject*>(out);
  int r = VecGetVertex(d, Body(rec)->vertex, &o->point);
  if (r == VK_SUCCESS) r = VecGetPen(d, Body(rec)->pen, &o->pen);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  auto* in = static_cast<const VecVertexObject*>(desc);
  VertexBody* b = Body(rec);
  int r = VecReplaceVertices(d, 1, &in->point, &b->vertex, nullptr);
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b->pen);
  // The bounds are computed even after a failure, because the vertex may have been replaced before
  // the pen failed.
  VecComputeBounds(d, rec, 1, &b->vertex, nullptr);
  return r;
}

// Projects the vertex to the device and compares its distance from the point, so the tolerance
// does not depend on zoom. The limit counts as a hit: an offset of 3 and 4 is 5 away and hits with
// tolerance 5.
int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2], void*,
            void*, uint32_t mode, const VecStoredObject* rec) {
  if (mode == 0) return 0;
  VecPoint v;
  VecDevicePoint dp;
  if (VecGetVertex(d, Body(rec)->vertex, &v) != VK_SUCCESS) return 0;
  HitTestDevicePoint(p, ctx, &v, &dp);
  const double dx = point[0] - dp.x, dy = point[1] - dp.y;
  return std::sqrt(dx * dx + dy * dy) <= double(d->hitTest.tolerance) ? 1 : 0;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const VertexBody* b = Body(rec);
  if (VecDrawCullTest(r, rec, b->pen)) return VK_SUCCESS;
  // A vertex that cannot be projected or is not in front leaves nothing to draw, which is not an
  // error.
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, 1, &b->vertex, nullptr,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront || r->PointCount() < 1)
    return VK_SUCCESS;
  // Otherwise the pen already selected in the renderer stays in use.
  if (r->useObjectPen || (rec->header.flags & 0x40)) {
    VecPenDesc pen;
    int s = VecGetPen(r->drawing, b->pen, &pen);
    if (s != VK_SUCCESS) return s;
    r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  }
  const VecDevicePoint at = r->Points()[0];
  // The mark is a line one unit long, from (10, 7) to (11, 7) for a vertex at (10, 7).
  r->MoveTo(at.x, at.y, nullptr);
  r->LineTo(at.x + 1, at.y);
  return VK_SUCCESS;
}

// With 0x400 the vertex becomes a zero-length line in its container.
int Explode(VecDrawing* d, const VecObject* handle, uint32_t flags) {
  // Without the flag the vertex is left as it is, and that counts as success.
  if (!(flags & 0x400)) return VK_SUCCESS;
  VecVertexObject v;
  std::memset(&v, 0, sizeof(v));
  // The header starts as the handle's, then gets the size and kind of the descriptor it now heads,
  // before the object is read into it.
  v.header = *handle;
  v.header.uStructSize = sizeof(v);
  v.header.kind = VEC_KIND_VERTEX;
  int r = V_VecGetObjectA(d, handle, VEC_KIND_VERTEX, &v);
  if (r != VK_SUCCESS) return r;
  VecExplodeTarget t = VecExplodeTargetOf(d, v.header, &v.pen);
  // The new line goes to the layer and group of the handle, whatever the target was given from the
  // descriptor.
  t.layer = handle->layer;
  t.group = handle->group;
  const VecPoint ends[2] = {v.point, v.point};
  return VecFinishExplode(d, handle, VecAddLineObject(t, ends, nullptr));
}

}  // namespace

// Fills the table through which the functions above are reached; they have no linkage outside this
// file.
void VecFillVertexKind(VecKindOps& o) {
  o.Draw = Draw;
  o.DumpSave = [](void* s, const VecStoredObject* rec) { return VecDumpPlainBody(s, rec, 8); };
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    return VecRawEnumerate(c, rec, sizeof(VecVertexObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* o = static_cast<VecVertexObject*>(desc);
      VecRawPoints(ctx, &o->point, 1);
      VecRawPen(ctx, &o->pen);
    });
  };
  VecFillPenAttributes<VecVertexObject>(o);
  o.Release = [](VecDrawing* d, VecStoredObject* rec) {
    return VecAttribRelease(d, 1, &Body(rec)->vertex, Body(rec)->pen, -1, -1, -1, 0);
  };
  o.Transform = VecTransformRecordVertices;
  // A flat copy is enough because the descriptor owns nothing, which is also why FreeDescriptor is
  // empty. memmove allows the two to overlap.
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    std::memmove(dst, src, sizeof(VecVertexObject));
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = Explode;
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) { VecComputeBounds(d, rec, 1, &Body(rec)->vertex, nullptr); };
  o.Store = Store;
  o.HitTest = HitTest;
  // Hands out the address of the index inside the record, not a copy, so it holds only as long as
  // the record stays in place.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 1;
    *indices = const_cast<int32_t*>(&Body(rec)->vertex);
    return 1;
  };
}
