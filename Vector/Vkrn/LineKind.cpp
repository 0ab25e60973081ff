// The line kind: two vertices and a pen.
#include "DashStepper.h"
#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecHitTest.h"
#include "VecKindOps.h"

namespace {

// Fills the operation table for stored lines and keeps the helpers for any body that begins with
// two vertex indices and a pen index. VecFillLineKind installs the functions; storing, reading
// back and updating go through the VecTwoPoint functions, which rectangles share. Points and pens
// live in the drawing's tables, and the body holds only indices into them. A successful store must
// therefore be matched by Release, and changed vertices need fresh bounds.
struct LineBody {
  int32_t vertices[2];
  int32_t pen;
};

// Points into the record itself, so a write through it changes the stored object at once, with no
// write-back step.
LineBody* Body(VecStoredObject* rec) { return reinterpret_cast<LineBody*>(rec->body); }
const LineBody* Body(const VecStoredObject* rec) { return reinterpret_cast<const LineBody*>(rec->body); }

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  return VecTwoPointStore(d, c, desc, nullptr, out, slot);
}

// The -1 arguments stand for attributes a line does not have, such as a brush.
int Release(VecDrawing* d, VecStoredObject* rec) {
  LineBody* b = Body(rec);
  return VecAttribRelease(d, 2, b->vertices, b->pen, -1, -1, -1, 0);
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  int r = VecTwoPointSet(d, rec, desc);
  // Runs even when the update failed: the vertices are replaced before the pen, so a pen error can
  // leave them already moved.
  VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr);
  return r;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const LineBody* b = Body(rec);
  if (VecDrawCullTest(r, rec, b->pen)) return VK_SUCCESS;
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, 2, b->vertices, nullptr,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront)
    return VK_SUCCESS;
  bool dashed = false;
  // Without an object pen the line is stroked with whatever pen the renderer has selected, and
  // dashed stays false.
  if (r->useObjectPen || (rec->header.flags & 0x40)) {
    VecPenDesc pen;
    int s = VecGetPen(r->drawing, b->pen, &pen);
    if (s != VK_SUCCESS) return s;
    dashed = VecPenIsWideDashed(pen);
    r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  }
  if (dashed) r->DashedPolyline(r->Points(), r->PointCount());
  else r->Polyline(r->Points(), static_cast<unsigned>(r->PointCount()));
  return VK_SUCCESS;
}

int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2], void*,
            void*, uint32_t mode, const VecStoredObject* rec) {
  // A line has no interior, so mode 0, which the polygon code uses for its inside test, can never
  // hit.
  if (mode == 0) return 0;
  VecPoint a, b;
  if (VecGetVertex(d, Body(rec)->vertices[0], &a) != VK_SUCCESS || VecGetVertex(d, Body(rec)->vertices[1], &b) != VK_SUCCESS)
    return 0;
  return HitTestNearSegment(d, p, ctx, point, &a, &b, nullptr, nullptr);
}

}  // namespace

void VecFillLineKind(VecKindOps& o) {
  o.Draw = Draw;
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    return VecRawEnumerate(c, rec, sizeof(VecLineObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* o = static_cast<VecLineObject*>(desc);
      VecRawPoints(ctx, &o->p1, 1);
      VecRawPoints(ctx, &o->p2, 1);
      VecRawPen(ctx, &o->pen);
    });
  };
  VecFillPenAttributes<VecLineObject>(o);
  o.Release = Release;
  o.Transform = VecTransformRecordVertices;
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    // The descriptor holds its points by value, so a flat copy is complete and FreeDescriptor has
    // nothing to do.
    std::memmove(dst, src, sizeof(VecLineObject));
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = [](VecDrawing*, const VecObject*, uint32_t) { return 1; };
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = VecTwoPointGet;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) { VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr); };
  o.Store = Store;
  o.HitTest = HitTest;
  o.DumpSave = [](void* s, const VecStoredObject* rec) { return VecDumpPlainBody(s, rec, 12); };
  // Hands out the record's own index array, not a copy; it must not be freed or used after the
  // record is gone.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 2;
    *indices = const_cast<int32_t*>(Body(rec)->vertices);
    return 1;
  };
}

// Lines and rectangles share the start of their descriptors (header, two
// points, pen) and of their stored bodies (two vertex indices, pen index).
int VecTwoPointStore(VecDrawing* d, VecContainer* c, const void* desc, const VecBrushDesc* brush, VecObject* out,
                     int32_t slot) {
  auto* in = static_cast<const VecLineObject*>(desc);
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  auto* b = reinterpret_cast<int32_t*>(rec.body);  // vertices[2], pen, then the rectangle's brush
  // Copied side by side because VecAttribAdd takes the points as one array.
  VecPoint pts[2] = {in->p1, in->p2};
  int32_t brushIndex = -1;
  int r = VecAttribAdd(d, 2, pts, b, &in->pen, &b[2], brush, &brushIndex, nullptr, nullptr, nullptr, nullptr);
  if (r != VK_SUCCESS) return r;
  // Written only for rectangles; a line's body ends at b[2].
  if (brush) b[3] = brushIndex;
  VecComputeBounds(d, &rec, 2, nullptr, pts);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  // The attributes were already added, so a failed store must give them back. For a line
  // brushIndex is still -1.
  if (r != VK_SUCCESS) VecAttribRelease(d, 2, b, b[2], brushIndex, -1, -1, 0);
  return r;
}

int VecTwoPointGet(VecDrawing* d, const VecStoredObject* rec, void* out) {
  auto* o = static_cast<VecLineObject*>(out);
  const LineBody* b = Body(rec);
  // Stops at the first failure, so out may be partly filled when an error is returned.
  int r = VecGetVertex(d, b->vertices[0], &o->p1);
  if (r == VK_SUCCESS) r = VecGetVertex(d, b->vertices[1], &o->p2);
  if (r == VK_SUCCESS) r = VecGetPen(d, b->pen, &o->pen);
  return r;
}

int VecTwoPointSet(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  auto* in = static_cast<const VecLineObject*>(desc);
  LineBody* b = Body(rec);
  VecPoint pts[2] = {in->p1, in->p2};
  int r = VecReplaceVertices(d, 2, pts, b->vertices, nullptr);
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b->pen);
  return r;
}
