// Ellipses (7), circles (8), arcs (9), elliptical arcs (10), pies (11) and
// chords (12): a centre vertex, radii and angles kept exact, and a cached
// Bezier outline in drawing coordinates that drawing, hit testing and
// exploding work on.
#include "DashStepper.h"
#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"
#include "VecPolyDraw.h"
#include "VecText.h"
#include <utility>

#include "vkkrn_memory.h"

namespace {

// Body offsets of each kind; -1 where the kind has no such field.
struct Layout {
  // Offsets are bytes into the stored record's body. Centre and pen indices need no entry, as they
  // sit at 0 and 4 in each kind. The outline pointer comes last, so its offset is also the size of
  // what precedes it: an ellipse has three 4-byte indices and two doubles, 12 + 16 = 28.
  int brush, rx, ry, start, sweep, outline;
  uint32_t descSize, padFrom;
};

// Pies and chords share one layout through the default branch, which also catches a value that is
// no conic kind at all. Callers must rule that out first, or a foreign body would be read at pie
// offsets.
const Layout& LayoutOf(uint32_t kind) {
  static const Layout kEllipse{8, 12, 20, -1, -1, 28, sizeof(VecEllipseObject), 160};
  static const Layout kCircle{8, 12, -1, -1, -1, 20, sizeof(VecCircleObject), 152};
  static const Layout kArc{-1, 8, -1, 16, 24, 32, sizeof(VecArcObject), 164};
  static const Layout kEllArc{-1, 8, 16, 24, 32, 40, sizeof(VecEllipticalArcObject), 172};
  static const Layout kPie{8, 12, -1, 20, 28, 36, sizeof(VecPieObject), 168};
  switch (kind) {
    case VEC_KIND_ELLIPSE: return kEllipse;
    case VEC_KIND_CIRCLE: return kCircle;
    case VEC_KIND_ARC: return kArc;
    case VEC_KIND_ELLIPTICAL_ARC: return kEllArc;
    default: return kPie;
  }
}

bool IsOpen(uint32_t kind) { return kind == VEC_KIND_ARC || kind == VEC_KIND_ELLIPTICAL_ARC; }

// The kind's parameters, whatever its descriptor.
struct Params {
  VecPoint centre;
  VecPenDesc pen;
  VecBrushDesc brush;
  // Kinds with a single radius hold it in both rx and ry, and kinds without angles leave start and
  // sweep at 0, so shared code can read the four values without asking for the kind. Angles are in
  // degrees.
  double rx, ry, start, sweep;
};

// The descriptor's own kind picks the struct to cast to, so it must be set before the call. Fields
// the kind lacks stay zero from the initialisation: an arc yields a zeroed brush, which callers
// ignore by testing the layout's brush offset.
Params FromDesc(const void* desc) {
  Params p{};
  switch (static_cast<const VecObject*>(desc)->kind) {
    case VEC_KIND_ELLIPSE: {
      auto* o = static_cast<const VecEllipseObject*>(desc);
      p.centre = o->centre, p.pen = o->pen, p.brush = o->brush, p.rx = o->radiusX, p.ry = o->radiusY;
      break;
    }
    case VEC_KIND_CIRCLE: {
      auto* o = static_cast<const VecCircleObject*>(desc);
      p.centre = o->centre, p.pen = o->pen, p.brush = o->brush, p.rx = p.ry = o->radius;
      break;
    }
    case VEC_KIND_ARC: {
      auto* o = static_cast<const VecArcObject*>(desc);
      p.centre = o->centre, p.pen = o->pen, p.rx = p.ry = o->radius, p.start = o->start, p.sweep = o->sweep;
      break;
    }
    case VEC_KIND_ELLIPTICAL_ARC: {
      auto* o = static_cast<const VecEllipticalArcObject*>(desc);
      p.centre = o->centre, p.pen = o->pen, p.rx = o->radiusX, p.ry = o->radiusY, p.start = o->start,
      p.sweep = o->sweep;
      break;
    }
    default: {
      auto* o = static_cast<const VecPieObject*>(desc);
      p.centre = o->centre, p.pen = o->pen, p.brush = o->brush, p.rx = p.ry = o->radius, p.start = o->start,
      p.sweep = o->sweep;
      break;
    }
  }
  return p;
}

// Writes radii and angles (and centre, pen, brush when asked) into a descriptor.
void ToDesc(const Params& p, void* desc, bool attributes) {
  // The target's kind must already be filled in, as it selects the struct that is written.
  // Circles, arcs, pies and chords take rx alone, so a differing ry would be lost for them.
  switch (static_cast<VecObject*>(desc)->kind) {
    case VEC_KIND_ELLIPSE: {
      auto* o = static_cast<VecEllipseObject*>(desc);
      if (attributes) o->centre = p.centre, o->pen = p.pen, o->brush = p.brush;
      o->radiusX = p.rx, o->radiusY = p.ry;
      break;
    }
    case VEC_KIND_CIRCLE: {
      auto* o = static_cast<VecCircleObject*>(desc);
      if (attributes) o->centre = p.centre, o->pen = p.pen, o->brush = p.brush;
      o->radius = p.rx;
      break;
    }
    case VEC_KIND_ARC: {
      auto* o = static_cast<VecArcObject*>(desc);
      if (attributes) o->centre = p.centre, o->pen = p.pen;
      o->radius = p.rx, o->start = p.start, o->sweep = p.sweep;
      break;
    }
    case VEC_KIND_ELLIPTICAL_ARC: {
      auto* o = static_cast<VecEllipticalArcObject*>(desc);
      if (attributes) o->centre = p.centre, o->pen = p.pen;
      o->radiusX = p.rx, o->radiusY = p.ry, o->start = p.start, o->sweep = p.sweep;
      break;
    }
    default: {
      auto* o = static_cast<VecPieObject*>(desc);
      if (attributes) o->centre = p.centre, o->pen = p.pen, o->brush = p.brush;
      o->radius = p.rx, o->start = p.start, o->sweep = p.sweep;
      break;
    }
  }
}

// Brings the sweep into -360 to 360 by whole turns and keeps its sign, which carries the
// direction. 400 becomes 40 and -400 becomes -40, while 360 stays 360 and 720 ends there too, so a
// full turn does not collapse to an empty arc.
double NormaliseSweep(double sweep) {
  if (sweep < -360) {
    do sweep += 360;
    while (sweep < -360);
  } else if (sweep > 360) {
    do sweep -= 360;
    while (sweep > 360);
  }
  return sweep;
}

// Body fields are copied bytewise because doubles start at offset 8 in some kinds and 12 in
// others, so no placement of the body aligns them all. Access through a double pointer would be
// undefined behaviour.
template <class T>
T At(const VecStoredObject* rec, int offset) {
  T v;
  std::memcpy(&v, rec->body + offset, sizeof(T));
  return v;
}
template <class T>
void Put(VecStoredObject* rec, int offset, T v) {
  std::memcpy(rec->body + offset, &v, sizeof(T));
}

int32_t CentreIndex(const VecStoredObject* rec) { return At<int32_t>(rec, 0); }
int32_t PenIndex(const VecStoredObject* rec) { return At<int32_t>(rec, 4); }
VecPolyPoint* Outline(const VecStoredObject* rec) { return At<VecPolyPoint*>(rec, LayoutOf(rec->header.kind).outline); }

// Radii and angles of the body.
void ReadShape(const VecStoredObject* rec, Params* p) {
  const Layout& l = LayoutOf(rec->header.kind);
  p->rx = At<double>(rec, l.rx);
  p->ry = l.ry >= 0 ? At<double>(rec, l.ry) : p->rx;
  p->start = l.start >= 0 ? At<double>(rec, l.start) : 0;
  p->sweep = l.sweep >= 0 ? At<double>(rec, l.sweep) : 0;
}
void WriteShape(VecStoredObject* rec, const Params& p) {
  const Layout& l = LayoutOf(rec->header.kind);
  Put(rec, l.rx, p.rx);
  if (l.ry >= 0) Put(rec, l.ry, p.ry);
  if (l.start >= 0) Put(rec, l.start, p.start);
  if (l.sweep >= 0) Put(rec, l.sweep, p.sweep);
}

int BuildOutline(uint32_t kind, VecPolyPoint* list, const VecPoint& c, const Params& p) {
  // Uses c and not p.centre: SetFromDescriptor passes parameters read from the record, whose
  // centre was never filled in. Pies and chords share a builder that is given the kind to tell
  // them apart.
  switch (kind) {
    case VEC_KIND_ELLIPSE:
    case VEC_KIND_CIRCLE: return VecPolyPointFromEllipse(list, &c, p.rx, p.ry);
    case VEC_KIND_ARC:
    case VEC_KIND_ELLIPTICAL_ARC: return VecPolyPointFromArc(list, &c, p.rx, p.ry, p.start, p.sweep);
    default: return VecPolyPointFromPieOrChord(list, &c, kind, p.rx, p.start, p.sweep);
  }
}

void OutlineBounds(VecDrawing* d, VecStoredObject* rec) {
  const VecPolyPoint* l = Outline(rec);
  if (l && l->count > 0) VecComputeBounds(d, rec, l->count, nullptr, l->points);
}

void FreeOutline(VecPolyPoint* l) {
  if (!l) return;
  VecPolyPointClear(l);
  V_LocalFree(l, VK_SRC);
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  const uint32_t kind = static_cast<const VecObject*>(desc)->kind;
  const Layout& l = LayoutOf(kind);
  Params p = FromDesc(desc);
  if (l.sweep >= 0) p.sweep = NormaliseSweep(p.sweep);
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  auto* outline = static_cast<VecPolyPoint*>(V_LocalAlloc(1, sizeof(VecPolyPoint), VK_SRC));
  if (!outline) return VK_ERR_NO_MEMORY;
  VecPolyPointInit(outline);
  int32_t centre = -1, pen = -1, brush = -1;
  // Centre, pen and brush go into the drawing's tables, and the record keeps just their indices.
  // Up to here the outline is merely initialised, so a failure needs no more than freeing the
  // struct.
  int r = VecAttribAdd(d, 1, &p.centre, &centre, &p.pen, &pen, l.brush >= 0 ? &p.brush : nullptr,
                       l.brush >= 0 ? &brush : nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r != VK_SUCCESS) {
    V_LocalFree(outline, VK_SRC);
    return r;
  }
  Put(&rec, 0, centre);
  Put(&rec, 4, pen);
  if (l.brush >= 0) Put(&rec, l.brush, brush);
  rec.header.kind = kind;
  WriteShape(&rec, p);
  Put(&rec, l.outline, outline);
  r = BuildOutline(kind, outline, p.centre, p);
  if (r == VK_SUCCESS) {
    OutlineBounds(d, &rec);
    r = VecStoreRecord(d, c, desc, &rec, out, slot);
  }
  // After a failure both the outline and the references taken above are given back; brush is still
  // -1 for the open kinds. On success nothing is freed, because the pointer in the record now
  // keeps the outline.
  if (r != VK_SUCCESS) {
    FreeOutline(outline);
    VecAttribRelease(d, 1, &centre, pen, brush, -1, -1, 0);
  }
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  const Layout& l = LayoutOf(rec->header.kind);
  int32_t centre = CentreIndex(rec);
  int r = VecAttribRelease(d, 1, &centre, PenIndex(rec), l.brush >= 0 ? At<int32_t>(rec, l.brush) : -1, -1, -1, 0);
  FreeOutline(Outline(rec));
  // The pointer is nulled after the outline is freed, so a later look at the record finds no
  // dangling outline.
  Put<VecPolyPoint*>(rec, l.outline, nullptr);
  return r;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  const Layout& l = LayoutOf(rec->header.kind);
  Params p{};
  ReadShape(rec, &p);
  // Each lookup runs only if the one before succeeded, and out is written once at the end, so a
  // failed lookup leaves the caller's descriptor untouched.
  int r = VecGetVertex(d, CentreIndex(rec), &p.centre);
  if (r == VK_SUCCESS) r = VecGetPen(d, PenIndex(rec), &p.pen);
  if (r == VK_SUCCESS && l.brush >= 0) r = VecGetBrush(d, At<int32_t>(rec, l.brush), &p.brush);
  if (r == VK_SUCCESS) ToDesc(p, out, true);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  const uint32_t kind = rec->header.kind;
  const Layout& l = LayoutOf(kind);
  Params in = FromDesc(desc), now{};
  ReadShape(rec, &now);
  int32_t centre = CentreIndex(rec);
  int changed = 0;
  // The outline is in drawing coordinates, so a moved centre sets changed and forces a rebuild
  // just as a new radius does. The index goes back into the record because the call can hand out
  // another one.
  int r = VecReplaceVertices(d, 1, &in.centre, &centre, &changed);
  if (r != VK_SUCCESS) return r;
  Put(rec, 0, centre);
  if (in.rx != now.rx || in.ry != now.ry) {
    now.rx = in.rx;
    now.ry = l.ry >= 0 ? in.ry : in.rx;
    changed = 1;
  }
  if (l.sweep >= 0 && (in.start != now.start || in.sweep != now.sweep)) {
    now.start = in.start;
    now.sweep = NormaliseSweep(in.sweep);
    changed = 1;
  }
  WriteShape(rec, now);
  if (changed) {
    VecPolyPoint* outline = Outline(rec);
    VecPolyPointClear(outline);
    r = BuildOutline(kind, outline, in.centre, now);
    if (r != VK_SUCCESS) return r;
  }
  int32_t pen = PenIndex(rec);
  r = VecReplacePen(d, &in.pen, &pen);
  Put(rec, 4, pen);
  if (r == VK_SUCCESS && l.brush >= 0) {
    int32_t brush = At<int32_t>(rec, l.brush);
    r = VecReplaceBrush(d, &in.brush, &brush);
    Put(rec, l.brush, brush);
  }
  OutlineBounds(d, rec);
  return r;
}

bool UniformScale(const VecTransformContext* ctx) {
  return ctx->scale.x == ctx->scale.y && ctx->scale.y == ctx->scale.z;
}

// Scales the radii and turns the angles as a uniform transformation does;
// false when the result is no longer of the kind.
bool TurnShape(uint32_t kind, const VecTransformContext* ctx, Params* p) {
  // The radii are scaled before the rotation is tested, so after a false result p no longer
  // matches the record. Callers therefore pass a copy and write it back only when the answer is
  // true.
  const double s = ctx->scale.x;
  p->rx *= s;
  p->ry *= s;
  if (kind == VEC_KIND_ELLIPSE) {
    if (VecRotationIsOblique(ctx, 1)) return false;
    // A quarter turn exchanges the axes: radii of 30 by 10 become 10 by 30. After a half turn the
    // ellipse covers the same area, so the radii stay.
    if (ctx->rotation.z == 90 || ctx->rotation.z == 270) std::swap(p->rx, p->ry);
    return true;
  }
  if (VecRotationIsOblique(ctx, 0)) return false;
  // A circle has no angles to turn. For arcs, pies and chords the start moves with the rotation
  // while the sweep is kept, since turning a shape does not change how far it runs.
  if (kind != VEC_KIND_CIRCLE && ctx->rotation.z != 0) p->start = VecAddZRotation(ctx, p->start);
  return true;
}

// A conic that a transformation would distort becomes a polydraw of its
// outline. Unless the caller asked for the vertices to be moved here, it
// moves the collected vertices afterwards, the new polydraw's included, so
// the polydraw is made of the outline as it was.
int ReplaceByOutline(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices) {
  const VecPolyPoint* outline = Outline(rec);
  if (!outline || outline->count <= 0) return VK_ERR_VEC_BAD_KIND;
  VecPolyPoint list;
  int r = VecPolyPointAlloc(outline->count, &list);
  if (r != VK_SUCCESS) return r;
  std::memcpy(list.types, outline->types, size_t(outline->count));
  for (int32_t i = 0; i < outline->count; i++) {
    list.points[i] = outline->points[i];
    if (transformVertices) VecTransformPoint(ctx, &list.points[i], &outline->points[i]);
  }
  const Layout& l = LayoutOf(rec->header.kind);
  // The image is copied first, so it still holds the conic's body while rec itself is being
  // replaced.
  const VecStoredObject image = *rec;
  r = VecReplaceWithPolyDraw(d, rec, &list, PenIndex(rec), l.brush >= 0 ? At<int32_t>(rec, l.brush) : -1, &image,
                             sizeof(image));
  VecPolyPointClear(&list);
  // The points were copied unmoved in this mode, so the bounds are carried to the new place here.
  // The points themselves follow when the caller moves the collected vertices.
  if (r == VK_SUCCESS && !transformVertices) VecTransformBounds(&ctx->forward, rec);
  return r;
}

int Transform(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices) {
  Params p{};
  ReadShape(rec, &p);
  if (!UniformScale(ctx) || !TurnShape(rec->header.kind, ctx, &p))
    return ReplaceByOutline(d, ctx, rec, transformVertices);
  int r = VecTransformRecordVertices(d, ctx, rec, transformVertices);
  if (r != VK_SUCCESS) return r;
  VecPolyPoint* outline = Outline(rec);
  // The cached outline belongs to this record and is not among the drawing's vertices, so it is
  // moved here in both modes; otherwise drawing and hit testing would use the old place. Moving
  // the control points moves the Bezier curve exactly, so no rebuild is needed.
  for (int32_t i = 0; outline && i < outline->count; i++)
    VecTransformPoint(ctx, &outline->points[i], &outline->points[i]);
  OutlineBounds(d, rec);
  WriteShape(rec, p);
  return VK_SUCCESS;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const VecPolyPoint* outline = Outline(rec);
  if (VecDrawCullTest(r, rec, PenIndex(rec))) return VK_SUCCESS;
  if (!outline || outline->count <= 0) return VK_SUCCESS;
  // The projected points are paired with outline->types by index, so the shape is skipped unless
  // it lies in front of the viewer and the counts agree. Skipping counts as success, and the rest
  // of the drawing goes on.
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, outline->count, nullptr, outline->points,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront || r->PointCount() != outline->count)
    return VK_SUCCESS;
  const uint32_t kind = rec->header.kind;
  VecBrushDesc brush;
  const int32_t brushIndex = IsOpen(kind) ? -1 : At<int32_t>(rec, LayoutOf(kind).brush);
  const bool ownBrush = r->useObjectBrush || (rec->header.flags & 0x80);
  // A pattern is cloned only when the object's own brush is not in force anyway. Cloning also
  // makes the pen necessary below, and RestoreCloneStyle has to follow the drawing to undo it.
  const bool clonePattern = !ownBrush && brushIndex != -1 &&
                            VecGetBrush(r->drawing, brushIndex, &brush) == VK_SUCCESS && r->ClonePatternBrush(&brush);
  const bool withPen = r->useObjectPen || (rec->header.flags & 0x40) || clonePattern;
  VecPenDesc pen;
  if (withPen) {
    int s = VecGetPen(r->drawing, PenIndex(rec), &pen);
    if (s != VK_SUCCESS) return s;
  }
  if (IsOpen(kind)) {
    if (withPen) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
    // The pen struct is filled in only when withPen is set, so that test must come before
    // VecPenIsWideDashed.
    if (withPen && VecPenIsWideDashed(pen)) r->DashedPolyBezier(r->Points(), r->PointCount());
    else r->PolyBezier(r->Points(), static_cast<unsigned>(r->PointCount()));
    return VK_SUCCESS;
  }
  if (ownBrush || clonePattern) {
    int s = clonePattern ? VK_SUCCESS : VecGetBrush(r->drawing, brushIndex, &brush);
    if (s != VK_SUCCESS) return s;
    r->FillObject(&brush, r->currentPass, &r->drawing->marker, rec->header.flags, outline->types);
  }
  if (withPen) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  r->DrawPolyDraw(r->Points(), outline->types, r->PointCount(), 1, 0, (rec->header.flags & 0x08) ? 1 : 0, 0);
  if (clonePattern) r->RestoreCloneStyle();
  return VK_SUCCESS;
}

int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
            void* buffer, void*, uint32_t mode, const VecStoredObject* rec) {
  const VecPolyPoint* outline = Outline(rec);
  if (!outline || outline->count <= 0) return 0;
  return HitTestPolyPoints(d, p, ctx, point, static_cast<VecDeviceBuffer*>(buffer), outline,
                           IsOpen(rec->header.kind) ? 0 : 1, static_cast<int>(mode), 1);
}

int Explode(VecDrawing* d, const VecObject* handle, uint32_t flags) {
  if (!(flags & 0x400)) return VK_SUCCESS;
  VecDescriptorBuffer buf;
  std::memset(&buf, 0, sizeof(buf));
  auto* o = reinterpret_cast<VecObject*>(buf.bytes);
  *o = *handle;
  o->uStructSize = LayoutOf(handle->kind).descSize;
  int r = V_VecGetObjectA(d, handle, handle->kind, o);
  if (r != VK_SUCCESS) return r;
  Params p = FromDesc(o);
  VecPolyPoint list;
  VecPolyPointInit(&list);
  // The outline is built anew from the descriptor's exact parameters into a local list, so the
  // record's cached one is not touched.
  r = BuildOutline(handle->kind, &list, p.centre, p);
  if (r == VK_SUCCESS) {
    VecExplodeTarget t = VecExplodeTargetOf(d, *o, &p.pen);
    t.layer = handle->layer;
    t.group = handle->group;
    r = VecExplodePolyPoint(t, &list);
  }
  VecPolyPointClear(&list);
  return VecFinishExplode(d, handle, r);
}

// The outline is rebuilt from the exact parameters on load, so it is not
// written: a dump cannot carry an outline that disagrees with its shape.
int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  const Layout& l = LayoutOf(rec->header.kind);
  // Stops in front of the outline pointer, which would mean nothing in another process. For a pie
  // that is 36 bytes: three indices, the radius and two angles, 12 + 24.
  VecDumpBytes(s, rec->body, static_cast<uint32_t>(l.outline));
  VecDumpBlock(s, 0);
  return VecDumpPadObject(s, l.padFrom);
}

// Under a scale or turn the kind cannot follow, the enumerator gets a
// polydraw of the outline instead.
template <class T>
int EnumRawOf(void* c, const VecStoredObject* rec) {
  const VecTransformContext& tc = static_cast<VecRawEnumContext*>(c)->transform;
  Params probe{};
  ReadShape(rec, &probe);
  // The shape is turned on a throwaway copy just to learn whether the kind can follow; nothing
  // goes back to the record, as enumerating must not change the drawing.
  if (!UniformScale(&tc) || !TurnShape(rec->header.kind, &tc, &probe)) {
    const VecPolyPoint* outline = Outline(rec);
    if (!outline) return VK_SUCCESS;
    const Layout& l = LayoutOf(rec->header.kind);
    return VecRawEnumPolyPoint(c, rec, outline, PenIndex(rec), l.brush >= 0 ? At<int32_t>(rec, l.brush) : -1);
  }
  return VecRawEnumerate(c, rec, sizeof(T), [](VecRawEnumContext* ctx, void* desc) {
    // TurnShape's result can be ignored here, because the same kind and transformation already
    // passed the test above. Its changes reach the descriptor through ToDesc.
    Params p = FromDesc(desc);
    VecRawPoints(ctx, &p.centre, 1);
    VecRawPen(ctx, &p.pen);
    if (LayoutOf(static_cast<VecObject*>(desc)->kind).brush >= 0) VecRawBrush(ctx, &p.brush);
    TurnShape(static_cast<VecObject*>(desc)->kind, &ctx->transform, &p);
    ToDesc(p, desc, true);
  });
}

void Fill(VecKindOps& o, uint32_t kind, int (*enumRaw)(void*, const VecStoredObject*)) {
  const bool brush = LayoutOf(kind).brush >= 0;
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  o.EnumRaw = enumRaw;
  o.GetAttributes = brush ? [](const void* desc, VecPenDesc* pen, VecBrushDesc* br, VecFontDesc*) {
    Params p = FromDesc(desc);
    if (pen) *pen = p.pen;
    if (br) *br = p.brush;
    return 1;
  } : [](const void* desc, VecPenDesc* pen, VecBrushDesc*, VecFontDesc*) {
    if (pen) *pen = FromDesc(desc).pen;
    return 1;
  };
  o.SetAttributes = [](void* desc, const VecPenDesc* pen, const VecBrushDesc* br, const VecFontDesc*) {
    Params p = FromDesc(desc);
    if (pen) p.pen = *pen;
    if (br && LayoutOf(static_cast<VecObject*>(desc)->kind).brush >= 0) p.brush = *br;
    ToDesc(p, desc, true);
    return 1;
  };
  o.Release = Release;
  o.Transform = Transform;
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    std::memmove(dst, src, LayoutOf(static_cast<const VecObject*>(src)->kind).descSize);
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = Explode;
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = OutlineBounds;
  o.Store = Store;
  o.HitTest = HitTest;
  // Hands out a pointer straight into the record body, where the centre index comes first, so
  // writing through it renumbers the vertex in place. The pointer is good only as long as the
  // record stays where it is.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 1;
    *indices = const_cast<int32_t*>(reinterpret_cast<const int32_t*>(rec->body));
    return 1;
  };
}

}  // namespace

bool VecIsConicKind(uint32_t kind) { return kind >= VEC_KIND_ELLIPSE && kind <= VEC_KIND_CHORD; }

void VecConicDropOutline(VecStoredObject* rec, int free) {
  // With free at 0 the pointer is merely forgotten and the outline stays allocated, so something
  // else must still hold it.
  if (free) FreeOutline(Outline(rec));
  Put<VecPolyPoint*>(rec, LayoutOf(rec->header.kind).outline, nullptr);
}

int VecConicRebuildOutline(VecDrawing* d, VecStoredObject* rec) {
  // For a record that holds no outline, such as one after VecConicDropOutline: the pointer is
  // overwritten and not freed. The record is changed only once the new outline is complete, so a
  // failure leaves it as it was.
  const Layout& l = LayoutOf(rec->header.kind);
  Params p{};
  ReadShape(rec, &p);
  int r = VecGetVertex(d, CentreIndex(rec), &p.centre);
  if (r != VK_SUCCESS) return r;
  auto* outline = static_cast<VecPolyPoint*>(V_LocalAlloc(1, sizeof(VecPolyPoint), VK_SRC));
  if (!outline) return VK_ERR_NO_MEMORY;
  VecPolyPointInit(outline);
  r = BuildOutline(rec->header.kind, outline, p.centre, p);
  if (r != VK_SUCCESS) {
    FreeOutline(outline);
    return r;
  }
  Put(rec, l.outline, outline);
  OutlineBounds(d, rec);
  return VK_SUCCESS;
}

void VecFillConicKinds(VecKindOps* table) {
  Fill(table[VEC_KIND_ELLIPSE], VEC_KIND_ELLIPSE, EnumRawOf<VecEllipseObject>);
  Fill(table[VEC_KIND_CIRCLE], VEC_KIND_CIRCLE, EnumRawOf<VecCircleObject>);
  Fill(table[VEC_KIND_ARC], VEC_KIND_ARC, EnumRawOf<VecArcObject>);
  Fill(table[VEC_KIND_ELLIPTICAL_ARC], VEC_KIND_ELLIPTICAL_ARC, EnumRawOf<VecEllipticalArcObject>);
  Fill(table[VEC_KIND_PIE], VEC_KIND_PIE, EnumRawOf<VecPieObject>);
  // A chord has the same parameters and struct as a pie; the stored kind alone tells them apart
  // when the outline is built.
  Fill(table[VEC_KIND_CHORD], VEC_KIND_CHORD, EnumRawOf<VecPieObject>);
}

VecPolyPoint* VecConicCachedOutline(const VecStoredObject* rec) { return Outline(rec); }
