// The per-kind operation table and the descriptor-only kind.
#include <mutex>

#include "VecKindOps.h"

namespace {

// Keeps one row of function pointers per object kind and hands rows out by kind number.
// VecKindOpsInit has the fill routines write the rows once, after which VecKindOpsFor is a plain
// array read with no lock. The rows start as null pointers, so the init call must come before any
// lookup.
VecKindOps g_table[20];
std::once_flag g_once;

// Kind 16 can be described, duplicated and freed, but never stored.
void FillDescriptorOnlyKind(VecKindOps& o) {
  o.Draw = [](Render*, const VecStoredObject*) { return 1; };
  o.DumpSave = [](void*, const VecStoredObject*) { return 1; };
  o.EnumRaw = [](void*, const VecStoredObject*) { return 1; };
  o.GetAttributes = [](const void*, VecPenDesc*, VecBrushDesc*, VecFontDesc*) { return 1; };
  o.SetAttributes = [](void*, const VecPenDesc*, const VecBrushDesc*, const VecFontDesc*) { return 1; };
  o.Release = [](VecDrawing*, VecStoredObject*) { return 1; };
  o.Transform = [](VecDrawing*, const VecTransformContext*, VecStoredObject*, int) { return 1; };
  // Copies the descriptor byte for byte, so pointers inside it would be shared by both copies;
  // memmove allows source and destination to overlap.
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    std::memmove(dst, src, kDescriptorOnlySize);
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = [](VecDrawing*, const VecObject*, uint32_t) { return 1; };
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = [](VecDrawing*, VecStoredObject*, const void*) { return 1; };
  o.GetToDescriptor = [](VecDrawing*, const VecStoredObject*, void*) { return 1; };
  o.UpdateBounds = [](VecDrawing*, VecStoredObject*) {};
  // Refusing here is what keeps this kind out of a container, while the other stubs let generic
  // code run through.
  o.Store = [](VecDrawing*, VecContainer*, const void*, VecObject*, int32_t) {
    return static_cast<int>(VK_ERR_NOT_AVAILABLE);
  };
  o.HitTest = [](VecDrawing*, const VecViewProjection*, const VecTransformContext*, const double*, void*, void*,
                 uint32_t, const VecStoredObject*) { return 0; };
  o.GetVertexRefs = [](const VecStoredObject*, int32_t* count, int32_t** indices) {
    *count = 0;
    *indices = nullptr;
    return 1;
  };
}

}  // namespace

void VecKindOpsInit() {
  std::call_once(g_once, [] {
    VecFillVertexKind(g_table[VEC_KIND_VERTEX]);
    VecFillLineKind(g_table[VEC_KIND_LINE]);
    VecFillRectangleKind(g_table[VEC_KIND_RECTANGLE]);
    // Must be filled before the Bezier row, which is copied from it at the end.
    VecFillPolylineKind(g_table[VEC_KIND_POLYLINE]);
    VecFillPolygonKind(g_table[VEC_KIND_POLYGON]);
    VecFillConicKinds(g_table);
    VecFillRasterKind(g_table[VEC_KIND_RASTER]);
    VecFillPolyDrawKind(g_table[VEC_KIND_POLYDRAW]);
    VecFillTextKind(g_table[VEC_KIND_TEXT]);
    VecFillCloneKind(g_table[VEC_KIND_CLONE]);
    VecFillTypedBezierKind(g_table[VEC_KIND_TYPED_BEZIER]);
    VecFillSplineKind(g_table[VEC_KIND_SPLINE]);
    FillDescriptorOnlyKind(g_table[VEC_KIND_DESCRIPTOR_ONLY]);
    // Polylines and Bezier chains share their row.
    g_table[VEC_KIND_BEZIER] = g_table[VEC_KIND_POLYLINE];
  });
}

// The kind is used unchecked as an index. VecKindValid is the matching test: 19 - 1 = 18 passes,
// while 0 - 1u wraps to 4294967295 and is refused.
const VecKindOps& VecKindOpsFor(uint32_t kind) { return g_table[kind]; }
