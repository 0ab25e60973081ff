// The polydraw kind: a free path of move-to, line-to and Bezier-to points
// with a pen and a brush. With the clip flag it is not painted but clips
// what is drawn after it.
#include <algorithm>
#include <vector>

#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"
#include "VecPolyDraw.h"
#include "vkkrn_memory.h"

namespace {

// Stores, edits, draws, hit-tests, explodes and dumps paths whose points each carry a type byte. A
// stored body owns two parallel arrays, vertex indices and types, and functions work on a copy
// taken with Read, so changes last only after Write. Descriptors own separate point and type
// arrays, which FreeDescriptor releases. Draw sends clip objects to ClipToSelf and otherwise
// projects the points, fills, strokes and lastly paints a gradient if the brush asks for one. The
// point buffer is shared by these steps, so their order matters.
constexpr uint32_t kClip = 0x10;
// Chooses fill mode 1 (alternate) where it is set and 2 (winding) where it is not, alike for
// drawing, clipping and hit testing.
constexpr uint32_t kAlternate = 0x20;

#pragma pack(push, 4)
// Packing to 4 puts types at offset 12, right after count, and gives 8 + 4 + 8 + 4 + 4 = 28 bytes.
// Natural 64-bit alignment would move types to 16. DumpSave relies on pen and brush being
// adjacent.
struct PolyDrawBody {
  int32_t* indices;
  int32_t count;
  uint8_t* types;
  int32_t pen;
  int32_t brush;
};
#pragma pack(pop)
static_assert(sizeof(PolyDrawBody) == 28, "polydraw body");

PolyDrawBody Read(const VecStoredObject* rec) { return VecReadBody<PolyDrawBody>(rec); }
void Write(VecStoredObject* rec, const PolyDrawBody& b) { VecWriteBody(rec, b); }

const VecPolyDrawObject* Desc(const void* p) { return static_cast<const VecPolyDrawObject*>(p); }

// Also called after only one of two allocations succeeded, so it relies on V_LocalFree accepting
// null.
void FreeArrays(PolyDrawBody& b) {
  V_LocalFree(b.indices, VK_SRC);
  V_LocalFree(b.types, VK_SRC);
  b.indices = nullptr;
  b.types = nullptr;
}

int Validate(void* desc) {
  auto* o = static_cast<VecPolyDrawObject*>(desc);
  // An empty path is valid here; Store decides whether it is worth keeping.
  if (o->count <= 0) return VK_SUCCESS;
  if (!o->types || !o->points) return VK_ERR_INVALID_PARAMETER;
  // Changes the caller's array: a path has to begin with a move-to, whatever type was given.
  o->types[0] = 6;
  for (int32_t i = 0; i < o->count;) {
    const uint8_t t = o->types[i];
    if (t > 6 || t < 2) return VK_ERR_INVALID_PARAMETER;
    // Types 4 and 5 take three points at once: two controls and an end. With count 6 and a Bezier
    // at index 4 only two points remain, so the path is refused. Only the first type of each
    // triple is checked.
    if (t == 4 || t == 5) {
      if (o->count - i < 3) return VK_ERR_INVALID_PARAMETER;
      i += 3;
    } else {
      i++;
    }
  }
  return VK_SUCCESS;
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  const VecPolyDrawObject* in = Desc(desc);
  // An empty path that does not clip is accepted but nothing is stored and out is not written. An
  // empty clip object is stored, since drawing it resets the clip.
  if (in->count < 1 && !(in->header.flags & kClip)) return VK_SUCCESS;
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  PolyDrawBody b{};
  b.count = in->count > 0 ? in->count : 0;
  // Zero could be a real index, so -1 marks pen and brush as not yet assigned.
  b.pen = b.brush = -1;
  if (b.count > 0) {
    b.indices = static_cast<int32_t*>(V_LocalAlloc(size_t(b.count), sizeof(int32_t), VK_SRC));
    b.types = static_cast<uint8_t*>(V_LocalAlloc(size_t(b.count), 1, VK_SRC));
    if (!b.indices || !b.types) {
      FreeArrays(b);
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy(b.types, in->types, size_t(b.count));
  }
  int r = VecAttribAdd(d, b.count, in->points, b.indices, &in->pen, &b.pen, &in->brush, &b.brush, nullptr, nullptr,
                       nullptr, nullptr);
  // Only the arrays are freed here; after a later failure in VecStoreRecord the attributes must be
  // released as well.
  if (r != VK_SUCCESS) {
    FreeArrays(b);
    return r;
  }
  Write(&rec, b);
  // Needs the indices that VecAttribAdd has just filled in.
  VecComputeBounds(d, &rec, b.count, b.indices, nullptr);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  if (r != VK_SUCCESS) {
    VecAttribRelease(d, b.count, b.indices, b.pen, b.brush, -1, -1, 0);
    FreeArrays(b);
  }
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  PolyDrawBody b = Read(rec);
  // Must come before FreeArrays, because it reads the index array to know which vertices to
  // release.
  int r = VecAttribRelease(d, b.count, b.indices, b.pen, b.brush, -1, -1, 0);
  FreeArrays(b);
  b.count = 0;
  // Writes back null arrays and a zero count, so the record no longer refers to the freed blocks.
  Write(rec, b);
  return r;
}

void FreeDescriptor(void* desc) {
  auto* o = static_cast<VecPolyDrawObject*>(desc);
  // The arrays count as owned only when count is positive; otherwise the pointers are just
  // dropped.
  if (o->count > 0) {
    V_LocalFree(o->points, VK_SRC);
    V_LocalFree(o->types, VK_SRC);
  }
  o->points = nullptr;
  o->types = nullptr;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  PolyDrawBody b = Read(rec);
  auto* o = static_cast<VecPolyDrawObject*>(out);
  // Cleared first so that the error path below frees only what this call allocated.
  o->points = nullptr;
  o->types = nullptr;
  o->count = 0;
  if (!b.types) return VK_SUCCESS;
  o->count = b.count;
  o->points = static_cast<VecPoint*>(V_LocalAlloc(size_t(b.count), sizeof(VecPoint), VK_SRC));
  o->types = static_cast<uint8_t*>(V_LocalAlloc(size_t(b.count), 1, VK_SRC));
  int r = (o->points && o->types) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  if (r == VK_SUCCESS) {
    std::memcpy(o->types, b.types, size_t(b.count));
    r = VecGetVertices(d, b.count, b.indices, o->points);
  }
  if (r == VK_SUCCESS) r = VecGetPen(d, b.pen, &o->pen);
  if (r == VK_SUCCESS) r = VecGetBrush(d, b.brush, &o->brush);
  // One exit for every failure: the caller gets null arrays and count 0, and has no arrays to
  // free.
  if (r != VK_SUCCESS) {
    V_LocalFree(o->points, VK_SRC);
    V_LocalFree(o->types, VK_SRC);
    o->points = nullptr;
    o->types = nullptr;
    o->count = 0;
  }
  return r;
}

// A descriptor of another length takes new vertices and types; the stored
// object then follows the descriptor's shape.
int Resize(VecDrawing* d, PolyDrawBody& b, const VecPolyDrawObject* in) {
  const int32_t n = in->count > 0 ? in->count : 0;
  // The copy keeps the pen and brush indices; only the arrays and the count are replaced.
  PolyDrawBody nb = b;
  nb.indices = nullptr;
  nb.types = nullptr;
  nb.count = n;
  if (n > 0) {
    if (!in->points || !in->types) return VK_ERR_INVALID_PARAMETER;
    nb.indices = static_cast<int32_t*>(V_LocalAlloc(size_t(n), sizeof(int32_t), VK_SRC));
    nb.types = static_cast<uint8_t*>(V_LocalAlloc(size_t(n), 1, VK_SRC));
    if (!nb.indices || !nb.types) {
      FreeArrays(nb);
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy(nb.types, in->types, size_t(n));
    int r = VecAttribAdd(d, n, in->points, nb.indices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
    if (r != VK_SUCCESS) {
      FreeArrays(nb);
      return r;
    }
  }
  // The old vertices are given up only once the new ones exist, so an earlier failure leaves b and
  // its arrays as they were.
  if (b.count > 0 && b.indices) VecVertexReleaseList(d, b.count, b.indices);
  FreeArrays(b);
  b = nb;
  return VK_SUCCESS;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  PolyDrawBody b = Read(rec);
  const VecPolyDrawObject* in = Desc(desc);
  int r;
  // An equal count lets the vertices be replaced in place. A stored path without types has no
  // arrays to update, so it goes through Resize as well.
  if (in->count != b.count || !b.types) {
    r = Resize(d, b, in);
  } else {
    // Returns before anything has changed, so no write-back is needed.
    if (b.count > 0 && (!in->points || !in->types)) return VK_ERR_INVALID_PARAMETER;
    r = VecReplaceVertices(d, b.count, in->points, b.indices, nullptr);
    if (r == VK_SUCCESS && b.count > 0) std::memcpy(b.types, in->types, size_t(b.count));
  }
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b.pen);
  if (r == VK_SUCCESS) r = VecReplaceBrush(d, &in->brush, &b.brush);
  // Needed on failure too: Resize may already have freed the old arrays, and the record would
  // still point at them if only the pen or brush update failed.
  Write(rec, b);
  VecComputeBounds(d, rec, b.count, b.indices, nullptr);
  return r;
}

int Duplicate(void* dst, const void* src) {
  const VecPolyDrawObject* s = Desc(src);
  VecPoint* points = nullptr;
  uint8_t* types = nullptr;
  // Both arrays are allocated and copied before dst is touched, so a failure leaves dst unchanged.
  // An empty path gets null arrays.
  if (s->count >= 1) {
    if (!s->points || !s->types) return VK_ERR_INVALID_PARAMETER;
    points = static_cast<VecPoint*>(V_LocalAlloc(size_t(s->count), sizeof(VecPoint), VK_SRC));
    types = static_cast<uint8_t*>(V_LocalAlloc(size_t(s->count), 1, VK_SRC));
    if (!points || !types) {
      V_LocalFree(points, VK_SRC);
      V_LocalFree(types, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy(points, s->points, size_t(s->count) * sizeof(VecPoint));
    std::memcpy(types, s->types, size_t(s->count));
  }
  std::memmove(dst, src, sizeof(VecPolyDrawObject));
  auto* o = static_cast<VecPolyDrawObject*>(dst);
  // After the flat copy dst still points at the source's arrays; these two lines give it its own,
  // so each descriptor can be freed separately.
  o->points = points;
  o->types = types;
  return VK_SUCCESS;
}

int Explode(VecDrawing* d, const VecObject* handle, uint32_t) {
  VecPolyDrawObject o;
  std::memset(&o, 0, sizeof(o));
  o.header = *handle;
  o.header.uStructSize = sizeof(o);
  // Fills o with arrays of its own, which is why the later exits call FreeDescriptor.
  int r = V_VecGetObjectA(d, handle, VEC_KIND_POLYDRAW, &o);
  if (r != VK_SUCCESS) return r;
  int pieces = 0;
  // Counts the pieces before creating any. Types 6, 2, 4, 4, 4 give two: a line, then one Bezier
  // that uses up three entries.
  for (int32_t i = 0; i < o.count;) {
    const uint8_t t = o.types[i];
    if (t == 4 || t == 5) pieces++, i += 3;
    else pieces += (t == 2 || t == 3) ? 1 : 0, i++;
  }
  // A path of bare move-tos makes no pieces, so it returns without reaching VecFinishExplode and
  // the object is left alone.
  if (pieces == 0) {
    FreeDescriptor(&o);
    return VK_SUCCESS;
  }
  VecExplodeTarget target = VecExplodeTargetOf(d, o.header, &o.pen);
  target.layer = handle->layer;
  target.group = handle->group;
  std::vector<VecObject> made;
  bool skipped = false;
  // Current point of the path. It points into o.points, so the descriptor may be freed only after
  // the loop.
  const VecPoint* cur = nullptr;
  r = VK_SUCCESS;
  for (int32_t i = 0; i < o.count && r == VK_SUCCESS;) {
    const uint8_t t = o.types[i];
    // Zeroed on each round, so a nonzero uStructSize later shows that a piece was really made.
    VecObject h{};
    if (t == 6 || t == 7) {
      cur = &o.points[i++];
      continue;
    }
    if (t == 2 || t == 3) {
      if (cur) {
        VecPoint ends[2] = {*cur, o.points[i]};
        r = VecAddLineObject(target, ends, &h);
      }
      cur = &o.points[i++];
    } else if (t == 4 || t == 5) {
      if (cur && i + 2 < o.count) {
        // A Bezier piece starts at the current point and adds the three that follow. With types 6,
        // 2, 4, 4, 4 the line joins points 0 and 1, and the Bezier takes points 1, 2, 3 and 4.
        VecPoint piece[4] = {*cur, o.points[i], o.points[i + 1], o.points[i + 2]};
        r = VecAddBezierObject(target, piece, &h);
        cur = &o.points[i + 2];
      }
      i += 3;
    } else {
      i++;
      continue;
    }
    // Status 2 does not stop the work: the remaining pieces are still made, and the 2 is passed on
    // to VecFinishExplode at the end.
    if (r == 2) skipped = true, r = VK_SUCCESS;
    else if (r == VK_SUCCESS && h.uStructSize) made.push_back(h);
  }
  FreeDescriptor(&o);
  if (r != VK_SUCCESS) {
    // A real error hands the pieces made so far to VecPendingAdd and skips VecFinishExplode.
    for (const VecObject& h : made) VecPendingAdd(d, &h, 1, 0);
    return r;
  }
  return VecFinishExplode(d, handle, skipped ? 2 : VK_SUCCESS);
}

int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
            void* buffer, void*, uint32_t mode, const VecStoredObject* rec) {
  VecPolyPoint list;
  if (VecPolyPointFromPolyDraw(d, rec, &list) != VK_SUCCESS) return 0;
  // Bit 0 is the close-figure flag, so a last type of 3 or 5 means closed, and 2, 4 or 6 means
  // open.
  const bool closed = list.count >= 1 && (list.types[list.count - 1] & 1);
  int hit = HitTestPolyPoints(d, p, ctx, point, static_cast<VecDeviceBuffer*>(buffer), &list, closed ? 1 : 0,
                              static_cast<int>(mode), (rec->header.flags & kAlternate) ? 1 : 2);
  // The list is a private copy of points and types, so it is cleared whether or not there was a
  // hit.
  VecPolyPointClear(&list);
  return hit;
}

// Gradients fill the object's box, clipped to the object's own outline (its
// device points are still in the buffer). Going through the clip-object
// selection would clip only objects flagged as clip objects and let the
// gradient cover the whole box.
void GradientFill(Render* r, const VecStoredObject* rec, const uint8_t* types, const VecBrushDesc& brush) {
  r->BeginPath();
  // Must precede the projection of the box corners, which reuses the point buffer and overwrites
  // the outline.
  r->PolyDrawPath(r->Points(), types, r->PointCount());
  r->EndPath();
  // Set before the path becomes a clip, as the fill mode decides which areas of a self-crossing
  // outline count as inside.
  r->SetPolyFillMode((rec->header.flags & kAlternate) ? 1 : 2);
  r->SelectClipPath(0);
  r->AbortPath();
  VecPoint corners[2] = {rec->boundsMin, rec->boundsMax};
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, 2, nullptr, corners, &r->pointBuffer) ==
          1 &&
      r->PointCount() == 2) {
    const VecDevicePoint* q = r->Points();
    // Projection can swap the order of the corners. Device points (10, 90) and (60, 20) give the
    // box 10, 20, 60, 90.
    VecRect box{std::min(q[0].x, q[1].x), std::min(q[0].y, q[1].y), std::max(q[0].x, q[1].x),
                std::max(q[0].y, q[1].y)};
    // The plain record carries the two colours after its marker word.
    r->GradientFillRect(&box, brush.u.plain.colour, static_cast<uint32_t>(brush.u.plain.hatch), 256);
  }
  // Stands outside the if, so the outline does not stay on as the clip when the corners fail to
  // project.
  r->SelectClipObject(-1, 0);
}

// A clip object becomes the clip of what is drawn after it. It sets the
// clip from its own points rather than by slot index through the renderer,
// which looks in the first layer only and would take another layer's (or a
// clone's group's) object at that slot for this one.
int ClipToSelf(Render* r, const VecStoredObject* rec, const PolyDrawBody& b) {
  // An empty clip object ends clipping instead of clipping everything away.
  if (b.count <= 0 || !b.types) {
    r->ResetClip();
    return VK_SUCCESS;
  }
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, b.count, b.indices, nullptr,
                         &r->pointBuffer) != 1)
    return VK_SUCCESS;
  r->BeginPath();
  // Capped at b.count, the length of the types array, so a longer point buffer cannot cause a read
  // past its end.
  r->PolyDrawPath(r->Points(), b.types, std::min(r->PointCount(), b.count));
  r->EndPath();
  r->SetPolyFillMode((rec->header.flags & kAlternate) ? 1 : 2);
  // Mode 4 applies when the object has VEC_OBJ_CLIP; otherwise the drawing's display option
  // decides.
  r->SelectClipPath((rec->header.flags & VEC_OBJ_CLIP) ? 4 : static_cast<int>(r->drawing->displayOptions[4]));
  r->AbortPath();
  return VK_SUCCESS;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const PolyDrawBody b = Read(rec);
  const uint32_t flags = rec->header.flags;
  // Comes before the cull test, so a clip object is never culled and still affects what follows
  // it.
  if (flags & kClip) return ClipToSelf(r, rec, b);
  if (VecDrawCullTest(r, rec, b.pen, b.brush)) return VK_SUCCESS;
  if (!b.types || b.count <= 0) return VK_SUCCESS;
  // The count must match exactly because types and points are paired by index; one dropped point
  // would shift every later type.
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, b.count, b.indices, nullptr,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront || r->PointCount() != b.count)
    return VK_SUCCESS;
  bool closed = false;
  // One closed figure is enough: types 6, 2, 3, 6, 2 count as closed because of the 3.
  for (int32_t i = 0; i < b.count && !closed; i++) closed = b.types[i] & 1;
  // The object's own brush, read once: for its fill, a clone's pattern and
  // its gradient.
  VecBrushDesc brush;
  // A failed read is not returned at once. It matters only if the brush is used for a fill;
  // otherwise just the gradient is skipped.
  const int brushStatus = VecGetBrush(r->drawing, b.brush, &brush);
  const bool ownBrush = r->useObjectBrush || (flags & 0x80);
  // Tried only when the object's own brush is not in use. It receives the brush by pointer, and
  // RestoreCloneStyle must follow once drawing is done.
  const bool clonePattern = !ownBrush && brushStatus == VK_SUCCESS && r->ClonePatternBrush(&brush);
  const bool withPen = r->useObjectPen || (flags & 0x40) || clonePattern;
  VecPenDesc pen;
  if (withPen) {
    int s = VecGetPen(r->drawing, b.pen, &pen);
    if (s != VK_SUCCESS) return s;
  }
  if (ownBrush || clonePattern) {
    if (brushStatus != VK_SUCCESS) return brushStatus;
    const uint32_t word = brush.u.plain.style;  // the word after the kind
    if (brush.kind == 0 && word == 0xFFFFFF) {
      // This brush is painted by GradientFill at the end, so the path itself is drawn with a null
      // brush.
      VecBrushDesc none = VecNullBrush();
      r->SelectObjectBrush(&none, r->currentPass, &r->drawing->marker);
    } else if ((brush.kind == 0 && closed) || (brush.kind != 0 && (closed || (brush.kind == 3 && word == 0xFFFFFF)))) {
      r->FillObject(&brush, r->currentPass, &r->drawing->marker, flags, b.types);
    }
  }
  if (withPen) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  r->DrawPolyDraw(r->Points(), b.types, b.count, 0, (flags & kAlternate) ? 1 : 0, (flags & 0x08) ? 1 : 0, 0);
  if (clonePattern) r->RestoreCloneStyle();
  // A clone's pattern recolours only pattern brushes: a gradient's is as read.
  if (brushStatus == VK_SUCCESS && brush.kind == 0 && brush.u.plain.style == 0xFFFFFF)
    GradientFill(r, rec, b.types, brush);
  return VK_SUCCESS;
}

int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  const PolyDrawBody b = Read(rec);
  const uint64_t zero = 0;
  const uint32_t n = b.count > 0 ? static_cast<uint32_t>(b.count) : 0;
  if (n && b.indices) {
    VecDumpBlock(s, n * 4);
    VecDumpBytes(s, b.indices, n * 4);
  } else {
    // Eight zero bytes take the place of a missing array, here and for the types below.
    VecDumpBytes(s, &zero, 8);
  }
  VecDumpBytes(s, &b.count, 4);
  if (n && b.types) {
    VecDumpBlock(s, n);
    VecDumpBytes(s, b.types, n);
  } else {
    VecDumpBytes(s, &zero, 8);
  }
  // Eight bytes from pen cover brush too, which directly follows it in the packed body.
  VecDumpBytes(s, &b.pen, 8);
  return VecDumpPadObject(s, 152);
}

}  // namespace

int VecPolyPointFromPolyDraw(VecDrawing* d, const VecStoredObject* rec, VecPolyPoint* list) {
  const PolyDrawBody b = Read(rec);
  // Initialised before the empty check, so an empty path gives success and a list that can be
  // cleared.
  VecPolyPointInit(list);
  if (!b.types || b.count <= 0) return VK_SUCCESS;
  int r = VecPolyPointAlloc(b.count, list);
  if (r != VK_SUCCESS) return r;
  std::memcpy(list->types, b.types, size_t(b.count));
  r = VecGetVertices(d, b.count, b.indices, list->points);
  // On failure the list is already cleared, so a caller clears it only after success.
  if (r != VK_SUCCESS) VecPolyPointClear(list);
  return r;
}

void VecFillPolyDrawKind(VecKindOps& o) {
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    return VecRawEnumerate(c, rec, sizeof(VecPolyDrawObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* p = static_cast<VecPolyDrawObject*>(desc);
      VecRawPoints(ctx, p->points, p->count);
      VecRawPen(ctx, &p->pen);
      VecRawBrush(ctx, &p->brush);
    });
  };
  VecFillPenBrushAttributes<VecPolyDrawObject>(o);
  o.Release = Release;
  o.Transform = VecTransformRecordVertices;
  o.DuplicateDescriptor = Duplicate;
  o.ValidateDescriptor = Validate;
  o.Explode = Explode;
  o.FreeDescriptor = FreeDescriptor;
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) {
    const PolyDrawBody b = Read(rec);
    VecComputeBounds(d, rec, b.count, b.indices, nullptr);
  };
  o.Store = Store;
  o.HitTest = HitTest;
  // The index array still belongs to the record, and the pointer is null for an empty path.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    const PolyDrawBody b = Read(rec);
    *count = b.count;
    *indices = b.indices;
    return 1;
  };
}
