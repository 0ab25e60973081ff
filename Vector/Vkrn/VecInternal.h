// Records and routines shared inside the vector kernel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vkvkrn.h"

class Render;

#pragma pack(push, 4)
// One object as it lives in a container's object table (200-byte slot).
struct VecStoredObject {
  VecObject header;
  VecPoint boundsMin;
  VecPoint boundsMax;
  double centre[3];
  uint32_t zero;
  void* extended;
  uint8_t body[76];
};

// One layer or group (216-byte slot).
struct VecContainer {
  uint32_t uStructSize;
  int32_t index;
  char name[64];
  uint32_t visible;
  uint32_t locked;
  uint64_t userValue;
  uint32_t containerKind;  // 1 layer, 2 group
  double centre[3];
  uint32_t reserved;
  VecPoint boundsMin;
  VecPoint boundsMax;
  VecArray objects;
};

struct VecPendingEntry {
  VecObject handle;
  int32_t deleteFlag;
  uint32_t flags;
};

struct VecPenEntry {
  VecPenDesc pen;
  int32_t refCount;
};
struct VecBrushEntry {
  VecBrushDesc brush;
  int32_t refCount;
};
struct VecFontEntry {
  VecFontDesc font;  // size word 68 in the pool
  int32_t refCount;
};
struct VecBitmapEntry {
  VecBitmapDesc bitmap;  // size word 292 in the pool
  int32_t refCount;
};

struct VecTransformContext {
  VecPoint centre;
  VecPoint scale;
  VecPoint rotation;
  VecPoint translation;
  VecMatrix forward;
  VecMatrix inverse;
};

struct VecViewProjection {
  VecCamera camera;
  VecPoint centre;
  int32_t halfWidth, halfHeight;
  int32_t panX, panY;
  double scaleX, scaleY;
  double sinR, cosR;
  double sinT, cosT;
  VecMatrix rotation;
  VecMatrix inverseRotation;
};
#pragma pack(pop)

static_assert(sizeof(VecStoredObject) == 200, "stored object");
static_assert(offsetof(VecStoredObject, body) == 124, "stored body");
static_assert(sizeof(VecContainer) == 216, "container");
static_assert(sizeof(VecPendingEntry) == 40, "pending entry");
static_assert(sizeof(VecPenEntry) == 72, "pen entry");
static_assert(sizeof(VecBrushEntry) == 296, "brush entry");
static_assert(sizeof(VecFontEntry) == 68, "font entry");
static_assert(sizeof(VecBitmapEntry) == 292, "bitmap entry");

constexpr uint32_t kSlotSize = 216;
constexpr uint32_t kObjectSlotSize = 200;
constexpr uint32_t kLayerObjectGrow = 500;
constexpr uint32_t kGroupObjectGrow = 50;
constexpr int kDescriptorOnlySize = 468;

inline bool VecKindValid(uint32_t kind) { return kind - 1u <= 18u; }
inline bool VecSlotLive(const void* slot, const VecArray& a) {
  return slot && *static_cast<const uint32_t*>(slot) != a.uEmptyMarker;
}
// Room for at least needed slots (a grow step at a time); false when out
// of memory.
bool VecArrayReserve(VecArray* a, int32_t needed);
// V_VecArrayGet inline: slots are read per vertex drawn.
template <typename T>
inline T* VecAt(const VecArray& a, int32_t i) {
  if (i < 0 || i >= a.nSlotsInUse || !a.pStorage) return nullptr;
  return reinterpret_cast<T*>(static_cast<uint8_t*>(a.pStorage) + static_cast<size_t>(i) * a.uElementSize);
}
template <typename T>
inline T* VecLiveAt(const VecArray& a, int32_t i) {
  T* p = VecAt<T>(a, i);
  return VecSlotLive(p, a) ? p : nullptr;
}

// Exception barrier for exported entry points.
template <typename F>
inline int VecGuard(F&& body) {
  try {
    return body();
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Events.
int VecFireEvent(VecDrawing* d, uint32_t phase, int status, uint32_t code, const VecObject* object = nullptr,
                 const void* objectDesc = nullptr, const VecLayer* layer = nullptr,
                 const VecLayerDesc* layerDesc = nullptr, const VecGroup* group = nullptr,
                 const void* groupDesc = nullptr, const void* first = nullptr, const void* second = nullptr,
                 uint32_t value = 0);
int VecPendingAdd(VecDrawing* d, const VecObject* handle, int deleteFlag, uint32_t flags);
int VecPendingCommit(VecDrawing* d, int phase);
int VecPendingContains(VecDrawing* d, const VecObject* handle);
void VecPendingResetList(VecArray* list);

// Arrays of a drawing.
void VecResetContainerTable(VecArray* table);
void VecResetObjectTable(VecArray* table, uint32_t containerKind);

// Geometry.
// floor without a library call (the baseline instruction set has no
// rounding instruction): the value std::floor gives, for every double.
inline double VecFloor(double v) {
  if (!(v < 4503599627370496.0 && v > -4503599627370496.0)) return std::floor(v);  // whole already, or NaN
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t - (t > v);
}
// Nearest integer, halves toward zero; inline and without branches, as
// every projected point takes it at random fractions.
inline int32_t VecRoundHalfTowardZero(double v) {
  const double f = VecFloor(v), frac = v - f;
  const bool up = (frac > 0.5) | ((frac == 0.5) & !(v > 0));
  return static_cast<int32_t>(f + up);
}
// r = p x m (row vector, divided by w unless w is 0 or 1); r may be p.
inline void VecMulByPoint(VecPoint& r, const VecMatrix& m, const VecPoint& p) {
  const double x = p.x, y = p.y, z = p.z;
  double rx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
  double ry = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
  double rz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
  double w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
  if (w != 0 && w != 1) {
    rx /= w;
    ry /= w;
    rz /= w;
  }
  r.x = rx;
  r.y = ry;
  r.z = rz;
}
// Scale that fits an extent of W x H into w x h keeping its proportions.
double VecFitScale(double w, double h, double W, double H);
int32_t VecRoundHalfAway(double v);
// Nearest integer, halves away from zero, clamped to 32 bits; NaN gives 0.
int32_t VecClampRound(double v);
void VecExactSinCos(double* s, double* c, double degrees);
int VecCircleThrough(double* radius, double centre[2], const VecPoint& a, const VecPoint& b, const VecPoint& c);
void VecBezierPointAt(float* points, uint16_t count, float a, float b);
int VecRoundPoints(const VecPoint* points, VecDevicePoint* out, int count);

// Transform context and view transformation.
void VecTransformationReset(VecTransformation* t);
void VecTransformationCopy(VecTransformation* dst, const VecTransformation* src);
void VecUnitInit(VecUnit* u);
void VecUnitCopy(VecUnit* dst, const VecUnit* src);
void VecBuildObjectMatrix(VecTransformContext* ctx, const VecPoint* scale, const VecPoint* rotation,
                          const VecPoint* translation, const VecPoint* centre);
void VecBuildViewTransform(VecTransformContext* ctx, const VecDrawing* d);
void VecTransformPoint(const VecTransformContext* ctx, VecPoint* out, const VecPoint* in);
void VecInvertTransform(VecTransformContext* ctx);
void VecUntransformPoint(const VecTransformContext* ctx, VecPoint* out, const VecPoint* in);
int VecRotationIsOblique(const VecTransformContext* ctx, int zTest);
double VecAddZRotation(const VecTransformContext* ctx, double angle);
int VecTransformObjects(VecDrawing* d, const VecPoint* scale, const VecPoint* rotation, const VecPoint* translation,
                        const VecPoint* centre, VecObject* object, uint32_t flags, int apply);

// Camera.
void VecCameraDefault(VecCamera* c, const VecDrawing* d);
void VecCameraCopy(VecCamera* dst, const VecCamera* src);
int VecCameraIsTurned(const VecCamera* c);

// View projection.
void VecViewProjectionBuild(VecViewProjection* p, uint32_t viewMode, const VecCamera* camera, const VecPoint* centre,
                            const VecRect* viewport, const VecDevicePoint* pan, const VecPoint* extentMin,
                            const VecPoint* extentMax);
void VecViewProjectionFromDrawing(VecViewProjection* p, const VecDrawing* d);
int VecProjectPoint(const VecViewProjection* p, const VecPoint* in, double* x, double* y);
int VecProjectPointToDevice(const VecViewProjection* p, const VecPoint* in, VecDevicePoint* out);
int VecViewProjectionInvert(VecViewProjection* p);
int VecUnprojectDevicePoint(const VecViewProjection* p, VecPoint* out, const VecDevicePoint* in);
// Device point buffer: VecArray of 8-byte points plus an in-front flag.
struct VecDeviceBuffer {
  VecArray points;
  uint32_t inFront;
};
int VecProjectVertices(const VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, int count,
                       const int32_t* indices, const VecPoint* points, VecDeviceBuffer* buffer);
int VecProjectBox(const VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                  const int32_t* indices, const VecPoint* corners, VecDeviceBuffer* buffer);

// Attribute store.
void VecAttribStoreReset(VecAttribStore* s);
void VecAttribStoreFree(VecAttribStore* s);
int VecAttribAdd(VecDrawing* d, int vertexCount, const VecPoint* points, int32_t* vertexIndices,
                 const VecPenDesc* pen, int32_t* penIndex, const VecBrushDesc* brush, int32_t* brushIndex,
                 const VecFontDesc* font, int32_t* fontIndex, const VecBitmapDesc* bitmap, int32_t* bitmapIndex);
int VecAttribRelease(VecDrawing* d, int vertexCount, int32_t* vertexIndices, int32_t penIndex, int32_t brushIndex,
                     int32_t fontIndex, int32_t bitmapIndex, int freeList);
int VecVertexRef(VecAttribStore* s, int32_t index, int raise);
int VecVertexReleaseList(VecDrawing* d, int count, const int32_t* indices);
int VecGetVertex(const VecDrawing* d, int32_t index, VecPoint* out);
int VecGetVertices(const VecDrawing* d, int count, const int32_t* indices, VecPoint* out);
int VecGetPen(const VecDrawing* d, int32_t index, VecPenDesc* out);
int VecGetBrush(const VecDrawing* d, int32_t index, VecBrushDesc* out, uint64_t* extra = nullptr);
int VecGetFont(const VecDrawing* d, int32_t index, VecFontDesc* out);
int VecGetBitmap(const VecDrawing* d, int32_t index, VecBitmapDesc* out);
int VecReplaceVertices(VecDrawing* d, int count, const VecPoint* points, int32_t* indices, int* changed);
int VecReplacePen(VecDrawing* d, const VecPenDesc* pen, int32_t* index);
int VecReplaceBrush(VecDrawing* d, const VecBrushDesc* brush, int32_t* index);
int VecReplaceFont(VecDrawing* d, const VecFontDesc* font, int32_t* index, int* changed);
void VecFreeBrushCache(VecDrawing* d);
int VecBrushColourWord(VecBrushDesc* b, uint32_t** word);

// Bitmaps of raster objects and brushes.
int VecBitmapNormaliseDepth(BITMAPHANDLE* bitmap);
int VecBitmapGreyFromMono(BITMAPHANDLE* bitmap);
int VecPaintBitmap(Render* renderer, const BITMAPHANDLE* bitmap, const VecTransformContext* ctx,
                   const VecCamera* camera, uint32_t flags, const VecRect* device);
int VecPaintBitmapInPoints(Render* renderer, const BITMAPHANDLE* bitmap, const VecTransformContext* ctx,
                           const VecCamera* camera, uint32_t flags, const VecArray* points);

// Objects.
VecStoredObject* VecFindLayerObject(VecDrawing* d, const VecObject* handle);
VecStoredObject* VecResolveObject(VecDrawing* d, const VecObject* handle, int checkLock, int32_t* status);
// After a copy made from a descriptor: the copy takes the source's cached
// outline and bounds, which carry turns its descriptor cannot express.
// `copied` (when given) is set when the bounds were replaced.
int VecCopyCachedOutline(VecDrawing* dst, const VecObject* copy, VecDrawing* src, const VecObject* source,
                         bool* copied = nullptr);
int VecStoreObject(VecDrawing* d, VecContainer* container, uint32_t kind, void* desc, VecObject* out, int32_t slot,
                   VecObject* scratch);
int VecRemoveObject(VecDrawing* d, const VecObject* handle, int remove);
void VecComputeBounds(VecDrawing* d, VecStoredObject* rec, int count, const int32_t* indices,
                      const VecPoint* points);
void VecUpdateCentre(VecStoredObject* rec);
void VecTransformBounds(const VecMatrix* m, VecStoredObject* rec);
int VecGetObjectBox(VecDrawing* d, const VecObject* handle, VecPoint* min, VecPoint* max);
int VecWriteBackObject(VecDrawing* d, const VecStoredObject* image);
int VecCollectObjectVertices(VecDrawing* d, const VecStoredObject* rec, VecArray* list);
int VecTransformObject(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices,
                       int mark);
VecContainer* VecLayerAt(const VecDrawing* d, int32_t index);
VecContainer* VecGroupAt(const VecDrawing* d, int32_t index);
int VecEmptyContainer(VecDrawing* d, VecContainer* (*at)(const VecDrawing*, int32_t), int32_t index,
                      int tableKind);

// Groups.
int VecDeleteAllGroups(VecDrawing* d);
int VecUpdateGroupBounds(VecDrawing* d, const VecGroup* group);
int VecUpdateAllGroupBounds(VecDrawing* d);
int VecRemoveGroup(VecDrawing* d, const VecGroup* group);
int VecCopyCloneGroup(VecDrawing* dst, VecGroup* out, VecDrawing* src, const VecObject* clone);

// A free container name: the wanted one, or with flag 4 the wanted one
// followed by 0, 1, 2 ... (cut so that the result keeps 63 characters).
template <typename Taken>
bool VecPickUniqueName(char (&out)[64], const char* wanted, uint32_t flags, int limit, Taken taken) {
  char base[64];
  std::strncpy(base, wanted, 63);
  base[63] = 0;
  std::memcpy(out, base, sizeof(base));
  for (int n = 0; taken(out); n++) {
    if (!(flags & 4) || n >= limit) return false;
    char digits[12];
    const size_t nd = static_cast<size_t>(std::snprintf(digits, sizeof(digits), "%d", n));
    size_t keep = std::strlen(base);
    if (keep + nd > 63) keep = 63 - nd;
    std::memcpy(out, base, keep);
    std::memcpy(out + keep, digits, nd + 1);
  }
  return true;
}

// Layers.
// Appends an empty layer (kind 1) or group (kind 2); its index or a failure.
int32_t VecAppendContainer(VecArray* table, const char (&name)[64], uint32_t kind, uint32_t visible, uint32_t locked,
                           uint64_t userValue);
int VecCopyLayers(VecDrawing* dst, const VecDrawing* src, uint32_t flags);
int VecCopyAllObjects(VecDrawing* dst, const VecDrawing* src, uint32_t flags);

// Marker.
void VecMarkerReset(VecMarker* m);
void VecMarkerCopy(VecMarker* dst, const VecMarker* src);

// Drawing.
int VecEmptyDrawing(VecDrawing* d);

// Point lists.
void VecPolyPointInit(VecPolyPoint* list);
void VecPolyPointClear(VecPolyPoint* list);
int VecPolyPointAlloc(int count, VecPolyPoint* list);
// Replaces dst's points and types by a copy of src's; dst is kept on failure.
int VecPolyPointCopy(VecPolyPoint* dst, const VecPolyPoint* src);
int VecPolyPointFromEllipse(VecPolyPoint* list, const VecPoint* centre, double rx, double ry);
int VecPolyPointFromArc(VecPolyPoint* list, const VecPoint* centre, double rx, double ry, double start, double sweep);
int VecPolyPointFromPieOrChord(VecPolyPoint* list, const VecPoint* centre, uint32_t kind, double radius,
                               double start, double sweep);
int VecPolyPointFromBezierChain(VecPolyPoint* list, int segments, const int32_t* degrees, const VecPoint* points);
int VecPolyPointFromBezierPolyline(VecPolyPoint* list, int count, const VecPoint* points);
int VecPolyPointFromSpline(VecPolyPoint* list, int count, const VecPoint* points, uint32_t flags);

// Arc helpers of the drawing code shared with other document drawings.
double Docx_EllipseAngle(double rx, double ry, double angle);
void Docx_PointAtAngle(double cx, double cy, double* x, double* y, double angle, double rx, double ry);
int VecArcToBeziers(const VecPoint* centre, VecPoint* out, double rx, double ry, double start, double sweep);
double VecBSplineBasis(unsigned i, unsigned order, const int* knots, double u);
