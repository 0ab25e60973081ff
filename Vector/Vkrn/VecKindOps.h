// The per-kind operation table: every kind-specific step of the kernel goes
// through one of these 17 operations.
#pragma once

#include "VecInternal.h"

struct VecKindOps {
  int (*Draw)(Render* renderer, const VecStoredObject* rec);
  int (*DumpSave)(void* dump, const VecStoredObject* rec);
  int (*EnumRaw)(void* enumeration, const VecStoredObject* rec);
  int (*GetAttributes)(const void* desc, VecPenDesc* pen, VecBrushDesc* brush, VecFontDesc* font);
  int (*SetAttributes)(void* desc, const VecPenDesc* pen, const VecBrushDesc* brush, const VecFontDesc* font);
  int (*Release)(VecDrawing* d, VecStoredObject* rec);
  int (*Transform)(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices);
  int (*DuplicateDescriptor)(void* dst, const void* src);
  int (*ValidateDescriptor)(void* desc);
  int (*Explode)(VecDrawing* d, const VecObject* handle, uint32_t flags);
  void (*FreeDescriptor)(void* desc);
  int (*SetFromDescriptor)(VecDrawing* d, VecStoredObject* rec, const void* desc);
  int (*GetToDescriptor)(VecDrawing* d, const VecStoredObject* rec, void* out);
  void (*UpdateBounds)(VecDrawing* d, VecStoredObject* rec);
  int (*Store)(VecDrawing* d, VecContainer* container, const void* desc, VecObject* out, int32_t slot);
  int (*HitTest)(VecDrawing* d, const VecViewProjection* projection, const VecTransformContext* ctx,
                 const double point[2], void* hitContext, void* hitOutput, uint32_t mode, const VecStoredObject* rec);
  int (*GetVertexRefs)(const VecStoredObject* rec, int32_t* count, int32_t** indices);
};

// Fills the table once per process; later calls return at once.
void VecKindOpsInit();
// Operations of a kind in 1..19 (callers check the kind first).
const VecKindOps& VecKindOpsFor(uint32_t kind);

// Large enough for the typed descriptor of any kind.
struct alignas(8) VecDescriptorBuffer {
  uint8_t bytes[1024];
};

// Rows filled by the kind files.
void VecFillVertexKind(VecKindOps& ops);
void VecFillLineKind(VecKindOps& ops);
void VecFillRectangleKind(VecKindOps& ops);
void VecFillPolylineKind(VecKindOps& ops);
void VecFillPolygonKind(VecKindOps& ops);
void VecFillRasterKind(VecKindOps& ops);
void VecFillPolyDrawKind(VecKindOps& ops);
void VecFillTextKind(VecKindOps& ops);
void VecFillCloneKind(VecKindOps& ops);
void VecFillTypedBezierKind(VecKindOps& ops);
void VecFillSplineKind(VecKindOps& ops);
// Kinds 7 to 12, filled from the whole table.
void VecFillConicKinds(VecKindOps* table);
bool VecIsConicKind(uint32_t kind);
// Clears the outline pointer of a conic body, freeing the outline when asked.
void VecConicDropOutline(VecStoredObject* rec, int free);
// Builds the outline of a loaded conic object, whose dump carries none.
int VecConicRebuildOutline(VecDrawing* d, VecStoredObject* rec);
int VecBoxHitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
                  void* buffer, void* reserved, uint32_t mode, const VecStoredObject* rec);
// The pen that paints a raster projecting to one device pixel.
int VecRasterDotPen(VecDrawing* d, const VecStoredObject* raster, VecPenDesc* pen);

// The typed body of a stored record (it starts at offset 124, so it is read
// and written by copy rather than through a cast).
template <typename Body>
Body VecReadBody(const VecStoredObject* rec) {
  static_assert(sizeof(Body) <= sizeof(rec->body), "body");
  Body b;
  std::memcpy(&b, rec->body, sizeof(b));
  return b;
}
template <typename Body>
void VecWriteBody(VecStoredObject* rec, const Body& b) {
  std::memcpy(rec->body, &b, sizeof(b));
}

// GetAttributes and SetAttributes of kinds whose one attribute is a pen.
template <typename Desc>
void VecFillPenAttributes(VecKindOps& o) {
  o.GetAttributes = [](const void* desc, VecPenDesc* pen, VecBrushDesc*, VecFontDesc*) {
    if (pen) *pen = static_cast<const Desc*>(desc)->pen;
    return 1;
  };
  o.SetAttributes = [](void* desc, const VecPenDesc* pen, const VecBrushDesc*, const VecFontDesc*) {
    if (pen) static_cast<Desc*>(desc)->pen = *pen;
    return 1;
  };
}

// The same for kinds that keep a pen and a brush.
template <typename Desc>
void VecFillPenBrushAttributes(VecKindOps& o) {
  o.GetAttributes = [](const void* desc, VecPenDesc* pen, VecBrushDesc* brush, VecFontDesc*) {
    auto* p = static_cast<const Desc*>(desc);
    if (pen) *pen = p->pen;
    if (brush) *brush = p->brush;
    return 1;
  };
  o.SetAttributes = [](void* desc, const VecPenDesc* pen, const VecBrushDesc* brush, const VecFontDesc*) {
    auto* p = static_cast<Desc*>(desc);
    if (pen) p->pen = *pen;
    if (brush) p->brush = *brush;
    return 1;
  };
}

// Common steps of the kinds that keep vertices, a pen and a brush.
int VecStoreRecord(VecDrawing* d, VecContainer* c, const void* desc, VecStoredObject* rec, VecObject* out,
                   int32_t slot);
// The shared start of the line and rectangle kinds.
int VecTwoPointStore(VecDrawing* d, VecContainer* c, const void* desc, const VecBrushDesc* brush, VecObject* out,
                     int32_t slot);
int VecTwoPointGet(VecDrawing* d, const VecStoredObject* rec, void* out);
int VecTwoPointSet(VecDrawing* d, VecStoredObject* rec, const void* desc);
// Moves the record's own vertices (when asked) and its bounds.
int VecTransformRecordVertices(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec,
                               int transformVertices);
// Pre-draw test every kind's drawing starts with: 1 when the object is done.
// Kinds that fill pass their brush (-1: none).
int VecDrawCullTest(Render* renderer, const VecStoredObject* rec, int32_t penIndex, int32_t brushIndex = -1);
