// Polylines (kind 4), Bezier chains (kind 5) and polygons (kind 6): lists of
// vertices with a pen, and for polygons a brush and a fill mode. The vertex
// index array of a stored record and the points array of a descriptor are
// kernel blocks, so that dumps can hand them over.
#include "DashStepper.h"
#include "Render.h"
#include "VecDump.h"
#include "VecExplode.h"
#include "VecEnumRaw.h"
#include "VecHitTest.h"
#include "VecKindOps.h"
#include "vkkrn_memory.h"

namespace {

#pragma pack(push, 4)
// Implements storing, editing, drawing, hit testing, exploding and dumping for three kinds with
// one set of functions, which look at the kind in the header wherever the shapes differ. A stored
// body owns its block of vertex indices and is read as a copy, so changes must be written back.
// Descriptors own a separate points block, released by FreeDescriptor. Brush and fill mode mean
// something only for polygons, and code must check the kind before touching them in a descriptor,
// because a polyline descriptor lacks them.
struct PolyBody {
  int32_t* indices;
  int32_t count;
  int32_t pen;
  int32_t brush;      // polygons
  uint32_t fillMode;  // polygons
};
#pragma pack(pop)

PolyBody Read(const VecStoredObject* rec) { return VecReadBody<PolyBody>(rec); }
void Write(VecStoredObject* rec, const PolyBody& b) { VecWriteBody(rec, b); }

// Works on descriptors and handles alike, since both begin with a VecObject.
bool IsPolygon(const void* p) { return static_cast<const VecObject*>(p)->kind == VEC_KIND_POLYGON; }

// Polylines and polygons share the start of their descriptors.
const VecPolylineObject* Head(const void* desc) { return static_cast<const VecPolylineObject*>(desc); }

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  const VecPolylineObject* in = Head(desc);
  const bool polygon = IsPolygon(desc);
  // An empty polyline or Bezier succeeds without storing anything or writing out. An empty polygon
  // goes on to the checks below.
  if (in->count == 0 && !polygon) return VK_SUCCESS;
  if (in->count < 0 || !in->points) return VK_ERR_INVALID_PARAMETER;
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  PolyBody b{};
  b.count = in->count;
  // Stays -1 for polylines and Beziers, which tells VecAttribRelease that there is no brush.
  b.brush = -1;
  b.indices = static_cast<int32_t*>(V_LocalAlloc(size_t(in->count), sizeof(int32_t), VK_SRC));
  if (!b.indices) return VK_ERR_NO_MEMORY;
  // Only a polygon descriptor is long enough to hold a brush, so the cast is made only after the
  // kind is known.
  const VecBrushDesc* brush = polygon ? &static_cast<const VecPolygonObject*>(desc)->brush : nullptr;
  int r = VecAttribAdd(d, in->count, in->points, b.indices, &in->pen, &b.pen, brush, polygon ? &b.brush : nullptr,
                       nullptr, nullptr, nullptr, nullptr);
  if (r != VK_SUCCESS) {
    V_LocalFree(b.indices, VK_SRC);
    return r;
  }
  if (polygon) b.fillMode = static_cast<const VecPolygonObject*>(desc)->fillMode;
  Write(&rec, b);
  VecComputeBounds(d, &rec, b.count, b.indices, nullptr);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  if (r != VK_SUCCESS) {
    // By now the vertices, pen and brush have been added, so they are released before the index
    // block that lists them is freed.
    VecAttribRelease(d, b.count, b.indices, b.pen, b.brush, -1, -1, 0);
    V_LocalFree(b.indices, VK_SRC);
  }
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  PolyBody b = Read(rec);
  // Reads the index block, so it has to run before that block is freed.
  int r = VecAttribRelease(d, b.count, b.indices, b.pen, rec->header.kind == VEC_KIND_POLYGON ? b.brush : -1, -1, -1, 0);
  V_LocalFree(b.indices, VK_SRC);
  b.indices = nullptr;
  b.count = 0;
  // Leaves the record with no indices and count 0 instead of a pointer to freed memory.
  Write(rec, b);
  return r;
}

void FreeDescriptor(void* desc) {
  auto* o = static_cast<VecPolylineObject*>(desc);
  if (o->count > 0 && o->points) V_LocalFree(o->points, VK_SRC);
  o->points = nullptr;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  PolyBody b = Read(rec);
  auto* o = static_cast<VecPolylineObject*>(out);
  o->count = b.count;
  o->points = nullptr;
  if (b.count > 0) {
    o->points = static_cast<VecPoint*>(V_LocalAlloc(size_t(b.count), sizeof(VecPoint), VK_SRC));
    // Points is null here, so the caller has no block to free.
    if (!o->points) return VK_ERR_NO_MEMORY;
  }
  int r = VecGetVertices(d, b.count, b.indices, o->points);
  if (r == VK_SUCCESS) r = VecGetPen(d, b.pen, &o->pen);
  // The stored record's kind decides, not the caller's header, whether the longer polygon layout
  // is written.
  if (r == VK_SUCCESS && rec->header.kind == VEC_KIND_POLYGON) {
    auto* p = static_cast<VecPolygonObject*>(out);
    r = VecGetBrush(d, b.brush, &p->brush);
    p->fillMode = b.fillMode;
  }
  // Frees the points if the vertices, pen or brush could not be read, so an error never leaves the
  // caller owning a block.
  if (r != VK_SUCCESS) FreeDescriptor(out);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  PolyBody b = Read(rec);
  const VecPolylineObject* in = Head(desc);
  // The stored vertices are updated in place: the shape keeps its size.
  if (in->count != b.count || (b.count > 0 && !in->points)) return VK_ERR_INVALID_PARAMETER;
  if (rec->header.kind == VEC_KIND_POLYGON) b.fillMode = static_cast<const VecPolygonObject*>(desc)->fillMode;
  int r = VecReplaceVertices(d, b.count, in->points, b.indices, nullptr);
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b.pen);
  if (r == VK_SUCCESS && rec->header.kind == VEC_KIND_POLYGON)
    r = VecReplaceBrush(d, &static_cast<const VecPolygonObject*>(desc)->brush, &b.brush);
  // Also written after a failure: VecReplacePen may already have changed the pen index in the copy
  // when the brush update fails.
  Write(rec, b);
  VecComputeBounds(d, rec, b.count, b.indices, nullptr);
  return r;
}

int Validate(void* desc) {
  const VecPolylineObject* o = Head(desc);
  // A polygon needs three corners. Polylines pass with any count, and Store deals with empty or
  // negative ones.
  if (o->header.kind == VEC_KIND_POLYGON) return o->count >= 3 ? VK_SUCCESS : VK_ERR_VEC_BAD_KIND;
  // A chain is one start point plus three points per curve: 4, 7 and 10 pass, while 5 fails
  // because 4 % 3 is 1.
  if (o->header.kind == VEC_KIND_BEZIER) return (o->count >= 4 && (o->count - 1) % 3 == 0) ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

int Duplicate(void* dst, const void* src) {
  // Sized by kind, because copying a polygon's size from a polyline descriptor would read past its
  // end.
  const size_t size = IsPolygon(src) ? sizeof(VecPolygonObject) : sizeof(VecPolylineObject);
  const VecPolylineObject* s = Head(src);
  VecPoint* copy = nullptr;
  if (s->count >= 1) {
    if (!s->points) return VK_ERR_INVALID_PARAMETER;
    copy = static_cast<VecPoint*>(V_LocalAlloc(size_t(s->count), sizeof(VecPoint), VK_SRC));
    if (!copy) return VK_ERR_NO_MEMORY;
    // The points are copied before dst is written, so a failed allocation leaves dst untouched.
    std::memcpy(copy, s->points, size_t(s->count) * sizeof(VecPoint));
  }
  std::memmove(dst, src, size);
  // Replaces the source's pointer that the flat copy brought along, so the two descriptors do not
  // share a block.
  static_cast<VecPolylineObject*>(dst)->points = copy;
  return VK_SUCCESS;
}

int Explode(VecDrawing* d, const VecObject* handle, uint32_t flags) {
  VecPolygonObject o;  // large enough for either descriptor
  std::memset(&o, 0, sizeof(o));
  o.header = *handle;
  // The size has to match the kind being fetched, although the buffer is always the larger polygon
  // type.
  o.header.uStructSize = handle->kind == VEC_KIND_POLYGON ? sizeof(VecPolygonObject) : sizeof(VecPolylineObject);
  int r = V_VecGetObjectA(d, handle, handle->kind, &o);
  if (r != VK_SUCCESS) return r;
  VecExplodeTarget t = VecExplodeTargetOf(d, o.header, &o.pen);
  // Layer and group are taken from the caller's handle, so the pieces go where the handle says the
  // object is.
  t.layer = handle->layer;
  t.group = handle->group;
  if (handle->kind == VEC_KIND_BEZIER) r = VecExplodeBezierChain(t, o.count, o.points, flags);
  else r = VecExplodeToLines(t, handle->kind == VEC_KIND_POLYGON, o.count, o.points);
  // The pieces have been built from o.points by now. The result r, good or bad, still goes on to
  // VecFinishExplode.
  FreeDescriptor(&o);
  return VecFinishExplode(d, handle, r);
}

int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
            void* buffer, void*, uint32_t mode, const VecStoredObject* rec) {
  PolyBody b = Read(rec);
  const bool polygon = rec->header.kind == VEC_KIND_POLYGON;
  if (mode == 0) {
    // Mode 0 asks about the interior, so only polygons can hit, and only when bit 0 of the
    // drawing's hit-test mode is set.
    if (!polygon || !(d->hitTest.mode & 1)) return 0;
    auto* buf = static_cast<VecDeviceBuffer*>(buffer);
    if (VecProjectVertices(d, p, ctx, b.count, b.indices, nullptr, buf) != 1) return 0;
    // Uses the live count of the projected buffer, not b.count, because the test runs on device
    // points.
    return HitTestPointInPolygon(point, static_cast<const VecDevicePoint*>(buf->points.pStorage), buf->points.nLive,
                                 b.fillMode == 1 ? 1 : 2);
  }
  VecPoint prev, first, cur;
  for (int32_t i = 0; i < b.count; i++) {
    if (VecGetVertex(d, b.indices[i], &cur) != VK_SUCCESS) return 0;
    // The first vertex only starts the chain. Four vertices test 0-1, 1-2 and 2-3 here, and a
    // polygon adds 3-0 after the loop.
    if (i == 0) first = cur;
    else if (HitTestNearSegment(d, p, ctx, point, &prev, &cur, nullptr, nullptr)) return 1;
    prev = cur;
  }
  // The count check also keeps prev and first from being read when there were no vertices to set
  // them.
  return (polygon && b.count > 1 && HitTestNearSegment(d, p, ctx, point, &prev, &first, nullptr, nullptr)) ? 1 : 0;
}

int Draw(Render* r, const VecStoredObject* rec) {
  PolyBody b = Read(rec);
  // The brush index is passed only for polygons; other kinds pass -1.
  if (VecDrawCullTest(r, rec, b.pen, rec->header.kind == VEC_KIND_POLYGON ? b.brush : -1)) return VK_SUCCESS;
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, b.count, b.indices, nullptr,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront)
    return VK_SUCCESS;
  const uint32_t kind = rec->header.kind;
  bool withPen = r->useObjectPen || (rec->header.flags & 0x40);
  VecPenDesc pen;
  // Read before any brush or pen is selected, so a bad pen index returns without changing the
  // renderer.
  if (withPen) {
    int s = VecGetPen(r->drawing, b.pen, &pen);
    if (s != VK_SUCCESS) return s;
  }
  if (kind == VEC_KIND_POLYGON && (r->useObjectBrush || (rec->header.flags & 0x80))) {
    VecBrushDesc brush;
    int s = VecGetBrush(r->drawing, b.brush, &brush);
    if (s != VK_SUCCESS) return s;
    // The last argument is null because a polygon has no point types, unlike a polydraw path.
    r->FillObject(&brush, r->currentPass, &r->drawing->marker, rec->header.flags, nullptr);
  }
  if (withPen) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  const unsigned n = static_cast<unsigned>(r->PointCount());
  // Wide dashed pens take separate drawing calls. Without an object pen, pen is never filled in,
  // so withPen must be tested first.
  const bool dashed = withPen && VecPenIsWideDashed(pen);
  if (kind == VEC_KIND_POLYLINE) {
    if (dashed) r->DashedPolyline(r->Points(), int(n));
    else r->Polyline(r->Points(), n);
  } else if (kind == VEC_KIND_BEZIER) {
    if (dashed) r->DashedPolyBezier(r->Points(), int(n));
    else r->PolyBezier(r->Points(), n);
  } else {
    // The fill mode is renderer state, so it is put back afterwards and does not carry over to
    // later objects.
    int saved = r->GetPolyFillMode();
    // Any stored value other than 1 is treated as 2, the same rule HitTest uses.
    r->SetPolyFillMode(b.fillMode == 1 ? 1 : 2);
    if (dashed) VecFillAndDashPolygon(r, r->Points(), int(n), false);
    else r->Polygon(r->Points(), n);
    r->SetPolyFillMode(saved);
  }
  return VK_SUCCESS;
}

int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  PolyBody b = Read(rec);
  const uint32_t bytes = static_cast<uint32_t>(b.count) * 4u;
  // Called even without indices, with size 0, so the block entry is present for every record.
  VecDumpBlock(s, b.indices ? bytes : 0);
  if (b.indices && bytes) VecDumpBytes(s, b.indices, bytes);
  const bool polygon = rec->header.kind == VEC_KIND_POLYGON;
  // Skips the 8-byte pointer. Count and pen make 8 bytes; a polygon's brush and fill mode bring it
  // to 16.
  VecDumpBytes(s, rec->body + 8, polygon ? 16 : 8);
  return VecDumpPadObject(s, polygon ? 148 : 140);
}

void Fill(VecKindOps& o, bool polygon) {
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  if (polygon) {
    // Polygons need their own version because the descriptor size differs and there is a brush to
    // report.
    o.EnumRaw = [](void* c, const VecStoredObject* rec) {
      return VecRawEnumerate(c, rec, sizeof(VecPolygonObject), [](VecRawEnumContext* ctx, void* desc) {
        auto* o = static_cast<VecPolygonObject*>(desc);
        VecRawPoints(ctx, o->points, o->count);
        VecRawPen(ctx, &o->pen);
        VecRawBrush(ctx, &o->brush);
      });
    };
  } else {
    o.EnumRaw = [](void* c, const VecStoredObject* rec) {
      return VecRawEnumerate(c, rec, sizeof(VecPolylineObject), [](VecRawEnumContext* ctx, void* desc) {
        auto* o = static_cast<VecPolylineObject*>(desc);
        VecRawPoints(ctx, o->points, o->count);
        VecRawPen(ctx, &o->pen);
      });
    };
  }
  if (polygon) {
    VecFillPenBrushAttributes<VecPolygonObject>(o);
  } else {
    VecFillPenAttributes<VecPolylineObject>(o);
  }
  o.Release = Release;
  o.Transform = VecTransformRecordVertices;
  o.DuplicateDescriptor = Duplicate;
  o.ValidateDescriptor = Validate;
  o.Explode = Explode;
  o.FreeDescriptor = FreeDescriptor;
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) {
    PolyBody b = Read(rec);
    VecComputeBounds(d, rec, b.count, b.indices, nullptr);
  };
  o.Store = Store;
  o.HitTest = HitTest;
  // Gives out the record's own index block, which Release frees; the caller must not free it or
  // keep it beyond that.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    PolyBody b = Read(rec);
    *count = b.count;
    *indices = b.indices;
    return 1;
  };
}

}  // namespace

// Bezier chains have no filler of their own here; the functions installed by this one tell them
// apart by the kind in the header.
void VecFillPolylineKind(VecKindOps& o) { Fill(o, false); }
void VecFillPolygonKind(VecKindOps& o) { Fill(o, true); }
