// The rectangle kind: two opposite corners, a pen and a brush.
#include "Render.h"
#include "VecKindOps.h"

namespace {

struct RectBody {
  int32_t vertices[2];
  int32_t pen;
  int32_t brush;
};

RectBody* Body(VecStoredObject* rec) { return reinterpret_cast<RectBody*>(rec->body); }
const RectBody* Body(const VecStoredObject* rec) { return reinterpret_cast<const RectBody*>(rec->body); }

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  auto* in = static_cast<const VecRectangleObject*>(desc);
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  RectBody* b = Body(&rec);
  VecPoint pts[2] = {in->p1, in->p2};
  int r = VecAttribAdd(d, 2, pts, b->vertices, &in->pen, &b->pen, &in->brush, &b->brush, nullptr, nullptr, nullptr,
                       nullptr);
  if (r != VK_SUCCESS) return r;
  VecComputeBounds(d, &rec, 2, nullptr, pts);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  if (r != VK_SUCCESS) VecAttribRelease(d, 2, b->vertices, b->pen, b->brush, -1, -1, 0);
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  RectBody* b = Body(rec);
  return VecAttribRelease(d, 2, b->vertices, b->pen, b->brush, -1, -1, 0);
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  auto* o = static_cast<VecRectangleObject*>(out);
  const RectBody* b = Body(rec);
  int r = VecGetVertex(d, b->vertices[0], &o->p1);
  if (r == VK_SUCCESS) r = VecGetVertex(d, b->vertices[1], &o->p2);
  if (r == VK_SUCCESS) r = VecGetPen(d, b->pen, &o->pen);
  if (r == VK_SUCCESS) r = VecGetBrush(d, b->brush, &o->brush);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  auto* in = static_cast<const VecRectangleObject*>(desc);
  RectBody* b = Body(rec);
  VecPoint pts[2] = {in->p1, in->p2};
  int r = VecReplaceVertices(d, 2, pts, b->vertices, nullptr);
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b->pen);
  if (r == VK_SUCCESS) r = VecReplaceBrush(d, &in->brush, &b->brush);
  VecComputeBounds(d, rec, 2, b->vertices, nullptr);
  return r;
}

// A rotation off the axes would need the polygon kind to keep the shape;
// until it exists such a transformation is reported as not handled.
int Transform(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices) {
  if (transformVertices) {
    for (int32_t i : Body(rec)->vertices) {
      auto* v = VecLiveAt<VecPoint>(d->attribs.vertices, i);
      if (!v) return VK_ERR_VEC_BAD_VERTEX;
      VecTransformPoint(ctx, v, v);
    }
  }
  VecTransformBounds(&ctx->forward, rec);
  return VecRotationIsOblique(ctx, 1) ? VK_ERR_VEC_BAD_KIND : VK_SUCCESS;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const RectBody* b = Body(rec);
  if (VecDrawCullTest(r, rec, b->pen)) return VK_SUCCESS;
  int p = VecProjectBox(r->drawing, &r->viewProjection, &r->viewTransform, b->vertices, nullptr, &r->pointBuffer);
  if (p != 1 || !r->pointBuffer.inFront) return VK_SUCCESS;
  bool withPen = r->useObjectPen || (rec->header.flags & 0x40);
  VecPenDesc pen;
  if (withPen) {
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
  r->Polygon(r->Points(), static_cast<unsigned>(r->PointCount()));
  return VK_SUCCESS;
}

}  // namespace

void VecFillRectangleKind(VecKindOps& o) {
  o.Draw = Draw;
  o.GetAttributes = [](const void* desc, VecPenDesc* pen, VecBrushDesc* brush, VecFontDesc*) {
    auto* r = static_cast<const VecRectangleObject*>(desc);
    if (pen) *pen = r->pen;
    if (brush) *brush = r->brush;
    return 1;
  };
  o.SetAttributes = [](void* desc, const VecPenDesc* pen, const VecBrushDesc* brush, const VecFontDesc*) {
    auto* r = static_cast<VecRectangleObject*>(desc);
    if (pen) r->pen = *pen;
    if (brush) r->brush = *brush;
    return 1;
  };
  o.Release = Release;
  o.Transform = Transform;
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    std::memmove(dst, src, sizeof(VecRectangleObject));
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) { VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr); };
  o.Store = Store;
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 2;
    *indices = const_cast<int32_t*>(Body(rec)->vertices);
    return 1;
  };
}
