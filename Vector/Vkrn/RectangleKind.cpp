// The rectangle kind: two opposite corners, a pen and a brush.
#include "DashStepper.h"
#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"

namespace {

// Keeps an axis-aligned box as two corner indices plus a pen and a brush index, and gives up that
// short form when a rotation would tilt it. Transform then replaces the stored object by a
// four-point polygon, while raw enumeration only reports such a polygon and leaves the record
// alone. The two-point helpers do the shared part of storing, reading and setting, and the
// functions here add the brush. VecFillRectangleKind ties them into the kind table, and
// VecBoxHitTest also serves the raster kind.
struct RectBody {
  int32_t vertices[2];
  int32_t pen;
  int32_t brush;
};

RectBody* Body(VecStoredObject* rec) { return reinterpret_cast<RectBody*>(rec->body); }
const RectBody* Body(const VecStoredObject* rec) { return reinterpret_cast<const RectBody*>(rec->body); }

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  return VecTwoPointStore(d, c, desc, &static_cast<const VecRectangleObject*>(desc)->brush, out, slot);
}

// Touches only the body's indices, so it works equally on a copy of a record; Transform depends on
// that.
int Release(VecDrawing* d, VecStoredObject* rec) {
  RectBody* b = Body(rec);
  return VecAttribRelease(d, 2, b->vertices, b->pen, b->brush, -1, -1, 0);
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  int r = VecTwoPointGet(d, rec, out);
  if (r == VK_SUCCESS) r = VecGetBrush(d, Body(rec)->brush, &static_cast<VecRectangleObject*>(out)->brush);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  int r = VecTwoPointSet(d, rec, desc);
  if (r == VK_SUCCESS) r = VecReplaceBrush(d, &static_cast<const VecRectangleObject*>(desc)->brush, &Body(rec)->brush);
  // Recomputed even when a step failed, since the corners may already be replaced by the time the
  // brush fails.
  VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr);
  return r;
}

// A rotation off the axes turns the rectangle into a polygon of its four
// corners in the same slot; the bounds then follow the new object.
int Transform(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices) {
  // Two corners describe a box only while its sides follow the axes, so the other transforms can
  // simply move the two vertices.
  if (!VecRotationIsOblique(ctx, 1)) return VecTransformRecordVertices(d, ctx, rec, transformVertices);
  {
    const RectBody* b = Body(rec);
    VecPoint c[2];
    VecPoint corners[4];
    VecPolygonObject poly;
    std::memset(&poly, 0, sizeof(poly));
    int r = VecGetVertices(d, 2, b->vertices, c);
    if (r == VK_SUCCESS) r = VecGetPen(d, b->pen, &poly.pen);
    if (r == VK_SUCCESS) r = VecGetBrush(d, b->brush, &poly.brush);
    if (r != VK_SUCCESS) return r;
    // The order runs around the edge: corners (0,0) and (4,2) give (0,0), (0,2), (4,2), (4,0).
    // Swapping two neighbours would make the outline cross itself. The z value goes with the y it
    // came from.
    corners[0] = c[0];
    corners[1] = {c[0].x, c[1].y, c[1].z, 0};
    corners[2] = c[1];
    corners[3] = {c[1].x, c[0].y, c[0].z, 0};
    for (VecPoint& p : corners)
      if (transformVertices) VecTransformPoint(ctx, &p, &p);
    poly.header = rec->header;
    poly.header.uStructSize = sizeof(poly);
    poly.header.kind = VEC_KIND_POLYGON;
    poly.points = corners;
    poly.count = 4;
    // Layer -1 marks an object that lives in a group, so its container is looked up by group index
    // instead.
    VecContainer* container = rec->header.layer == -1 ? VecGroupAt(d, rec->header.group) : VecLayerAt(d, rec->header.layer);
    if (!container) return rec->header.layer == -1 ? VK_ERR_VEC_NO_GROUP : VK_ERR_VEC_NO_LAYER;
    // The polygon is stored into this same slot, so the old vertex, pen and brush indices must be
    // saved first or Release could no longer find them.
    VecStoredObject old = *rec;
    VecObject made{};
    // The polygon takes its pool entries before the rectangle's are released. The record pointer
    // is used again afterwards, so storing into an existing slot must not move the slot array.
    r = VecStoreObject(d, container, VEC_KIND_POLYGON, &poly, &made, rec->header.slot, &made);
    if (r != VK_SUCCESS) return r;
    rec->extended = old.extended;  // the slot keeps its extended data
    Release(d, &old);
  }
  // With the vertices left alone, the corners were stored untransformed, so the transform is
  // applied to the bounds instead.
  if (!transformVertices) VecTransformBounds(&ctx->forward, rec);
  return VK_SUCCESS;
}

// Turned off the axes, the enumerator gets the four corners as a polygon.
int EnumRawAsPolygon(void* c, const VecStoredObject* rec) {
  auto* ctx = static_cast<VecRawEnumContext*>(c);
  const RectBody* b = Body(rec);
  VecPoint p[2];
  VecPolygonObject poly;
  std::memset(&poly, 0, sizeof(poly));
  int r = VecGetVertices(ctx->drawing, 2, b->vertices, p);
  if (r == VK_SUCCESS) r = VecGetPen(ctx->drawing, b->pen, &poly.pen);
  if (r == VK_SUCCESS) r = VecGetBrush(ctx->drawing, b->brush, &poly.brush);
  if (r != VK_SUCCESS) return r;
  // Same corner order as in Transform, so an enumerated polygon matches the one a real rotation
  // would store.
  VecPoint corners[4] = {p[0], {p[0].x, p[1].y, p[1].z, 0}, p[1], {p[1].x, p[0].y, p[0].z, 0}};
  VecRawPoints(ctx, corners, 4);
  VecRawPen(ctx, &poly.pen);
  VecRawBrush(ctx, &poly.brush);
  poly.header = rec->header;
  poly.header.uStructSize = sizeof(poly);
  poly.header.kind = VEC_KIND_POLYGON;
  // The points sit on this function's stack, so the callback must copy them if it needs them after
  // it returns.
  poly.points = corners;
  poly.count = 4;
  return ctx->callback(ctx->drawing, &poly, ctx->user);
}

// Four lines around the edge, whatever the explode flags.
int Explode(VecDrawing* d, const VecObject* handle, uint32_t) {
  VecRectangleObject o;
  std::memset(&o, 0, sizeof(o));
  o.header = *handle;
  o.header.uStructSize = sizeof(o);
  int r = V_VecGetObjectA(d, handle, VEC_KIND_RECTANGLE, &o);
  if (r != VK_SUCCESS) return r;
  const VecPoint edge[4] = {o.p1, {o.p1.x, o.p2.y, o.p1.z, 0}, o.p2, {o.p2.x, o.p1.y, o.p2.z, 0}};
  VecExplodeTarget t = VecExplodeTargetOf(d, o.header, &o.pen);
  // The lines go to the layer and group named by the caller's handle.
  t.layer = handle->layer;
  t.group = handle->group;
  return VecFinishExplode(d, handle, VecExplodeToLines(t, 1, 4, edge));
}

int Draw(Render* r, const VecStoredObject* rec) {
  const RectBody* b = Body(rec);
  if (VecDrawCullTest(r, rec, b->pen, b->brush)) return VK_SUCCESS;
  int p = VecProjectBox(r->drawing, &r->viewProjection, &r->viewTransform, b->vertices, nullptr, &r->pointBuffer);
  if (p != 1 || !r->pointBuffer.inFront) return VK_SUCCESS;
  // The object's own pen applies when the renderer asks for object pens or when flag 0x40 is set
  // on the object; flag 0x80 does the same for the brush. Otherwise whatever is already selected
  // stays in use.
  bool withPen = r->useObjectPen || (rec->header.flags & 0x40);
  VecPenDesc pen;
  if (withPen) {
    // Pen and brush are both read before the first drawing call, so a failed lookup leaves nothing
    // half drawn.
    int s = VecGetPen(r->drawing, b->pen, &pen);
    if (s != VK_SUCCESS) return s;
  }
  if (r->useObjectBrush || (rec->header.flags & 0x80)) {
    VecBrushDesc brush;
    int s = VecGetBrush(r->drawing, b->brush, &brush);
    if (s != VK_SUCCESS) return s;
    r->FillObject(&brush, r->currentPass, &r->drawing->marker, rec->header.flags, nullptr);
  }
  if (withPen) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  // The pen is filled in only under withPen, so that test has to come before the dash test reads
  // it.
  if (withPen && VecPenIsWideDashed(pen)) VecFillAndDashPolygon(r, r->Points(), r->PointCount(), true);
  else r->Polygon(r->Points(), static_cast<unsigned>(r->PointCount()));
  return VK_SUCCESS;
}

}  // namespace

// Edges in the outline pass, the box in the interior pass; shared with the
// raster kind, whose body also starts with the two corner vertices.
int VecBoxHitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
                  void* buffer, void*, uint32_t mode, const VecStoredObject* rec) {
  const RectBody* b = Body(rec);
  // A nonzero mode tests the outline and zero tests the interior. A vertex that can't be read
  // counts as a miss, since the result is just 1 or 0.
  if (mode != 0) {
    VecPoint A, B;
    if (VecGetVertex(d, b->vertices[0], &A) != VK_SUCCESS || VecGetVertex(d, b->vertices[1], &B) != VK_SUCCESS)
      return 0;
    VecPoint second = A, fourth = B;
    second.y = B.y;
    fourth.y = A.y;
    // The first corner is repeated so that four neighbouring pairs close the box: A (0,0) and B
    // (4,2) give (0,0), (0,2), (4,2), (4,0), (0,0).
    const VecPoint ring[5] = {A, second, B, fourth, A};
    for (int i = 0; i < 4; i++)
      if (HitTestNearSegment(d, p, ctx, point, &ring[i], &ring[i + 1], nullptr, nullptr)) return 1;
    return 0;
  }
  // The interior counts only if the drawing's hit-test mode has bit 1 set; otherwise a click
  // inside the box passes through.
  if (!(d->hitTest.mode & 1)) return 0;
  auto* buf = static_cast<VecDeviceBuffer*>(buffer);
  // Overwrites the caller's buffer with the projected outline, which the point is then compared
  // with.
  if (VecProjectBox(d, p, ctx, b->vertices, nullptr, buf) != 1) return 0;
  return HitTestPointInPolygon(point, static_cast<const VecDevicePoint*>(buf->points.pStorage), buf->points.nLive, 1);
}

void VecFillRectangleKind(VecKindOps& o) {
  o.Draw = Draw;
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    // The choice depends on the enumerator's transform, not on the record, so one stored rectangle
    // can be reported as either kind.
    if (VecRotationIsOblique(&static_cast<VecRawEnumContext*>(c)->transform, 1)) return EnumRawAsPolygon(c, rec);
    return VecRawEnumerate(c, rec, sizeof(VecRectangleObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* o = static_cast<VecRectangleObject*>(desc);
      VecRawPoints(ctx, &o->p1, 1);
      VecRawPoints(ctx, &o->p2, 1);
      VecRawPen(ctx, &o->pen);
      VecRawBrush(ctx, &o->brush);
    });
  };
  VecFillPenBrushAttributes<VecRectangleObject>(o);
  o.Release = Release;
  o.Transform = Transform;
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    // A plain byte copy: pointers inside the descriptor, if present, are shared with the source.
    // This fits FreeDescriptor below, which frees nothing.
    std::memmove(dst, src, sizeof(VecRectangleObject));
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = Explode;
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) { VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr); };
  o.Store = Store;
  o.HitTest = VecBoxHitTest;
  // 16 is the size of RectBody, four 32-bit indices.
  o.DumpSave = [](void* s, const VecStoredObject* rec) { return VecDumpPlainBody(s, rec, 16); };
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 2;
    *indices = const_cast<int32_t*>(Body(rec)->vertices);
    return 1;
  };
}
