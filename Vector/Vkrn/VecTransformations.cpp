// The view transformation, transformations baked into objects, zooming and
// the drawing's unit of measure.
#include <cmath>

#include "VecKindOps.h"

// Unit 11 lies past the table in PerInch: a drawing with it counts 96 units to the inch, and
// converting to or from it returns the value unchanged.
void VecUnitInit(VecUnit* u) { *u = {sizeof(VecUnit), 11}; }
void VecUnitCopy(VecUnit* d, const VecUnit* s) {
  *d = *s;
  // The source may carry another size in its header, so the copy gets the size of the structure it
  // really is.
  d->uStructSize = sizeof(VecUnit);
}

static int GetPoint(VecDrawing* d, VecPoint* out, const VecPoint& src) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  V_VecPointCopy(out, &src);
  return VK_SUCCESS;
}

// The drawing is tested here as well as in GetPoint, because the argument already reads through
// `d` before GetPoint runs.
VK_API(int) V_VecGetTranslation(VecDrawing* d, VecPoint* out) { return d ? GetPoint(d, out, d->view.translation) : VK_ERR_INVALID_PARAMETER; }
VK_API(int) V_VecGetRotation(VecDrawing* d, VecPoint* out) { return d ? GetPoint(d, out, d->view.rotation) : VK_ERR_INVALID_PARAMETER; }
VK_API(int) V_VecGetScale(VecDrawing* d, VecPoint* out) { return d ? GetPoint(d, out, d->view.scale) : VK_ERR_INVALID_PARAMETER; }
VK_API(int) V_VecGetOrigin(VecDrawing* d, VecPoint* out) { return d ? GetPoint(d, out, d->attribs.origin) : VK_ERR_INVALID_PARAMETER; }

namespace {
// Hands both arrays of VecTransformObjects to the enumeration callbacks: CollectRecord fills the
// records, CollectVertices the indices.
struct CopyState {
  VecArray* records;
  VecArray* indices;
};

// Copies the record instead of transforming it here, so that the enumeration is over before any
// record changes. Pending objects are passed over without an error.
int CollectRecord(VecDrawing* d, VecObject* h, void* user) {
  int32_t st;
  VecStoredObject* rec = VecResolveObject(d, h, 0, &st);
  if (!rec) return st;
  if (VecPendingContains(d, h)) return VK_SUCCESS;
  return V_VecArrayAdd(static_cast<CopyState*>(user)->records, rec, sizeof(*rec)) < 0 ? VK_ERR_NO_MEMORY : VK_SUCCESS;
}

// Runs in a second enumeration, after the kinds have transformed their records, so the indices
// come from the records as they are then.
int CollectVertices(VecDrawing* d, VecObject* h, void* user) {
  int32_t st;
  VecStoredObject* rec = VecResolveObject(d, h, 0, &st);
  if (!rec) return st;
  if (VecPendingContains(d, h)) return VK_SUCCESS;
  return VecCollectObjectVertices(d, rec, static_cast<CopyState*>(user)->indices);
}

// Moves each collected vertex once (when a context is given) and clears its mark.
void MoveVertices(VecDrawing* d, VecArray* list, const VecTransformContext* ctx) {
  for (int32_t i = 0; i < list->nSlotsInUse; i++) {
    int32_t idx = *VecAt<int32_t>(*list, i);
    // An index whose slot no longer holds a live vertex is skipped.
    if (auto* v = VecLiveAt<VecPoint>(d->attribs.vertices, idx)) {
      // The mark is the top bit of `word`; the other 31 bits are kept. Error paths pass no
      // context, which clears the marks and leaves the points where they are.
      v->word &= INT32_MAX;
      if (ctx) VecTransformPoint(ctx, v, v);
    }
  }
}
}  // namespace

// Works in two stages: each kind first adjusts its own record, then the vertices gathered from
// those records are moved together. Moving them per object would move a vertex shared by two
// objects twice. Without a centre, the middle of the object's box, or of the box chosen by
// `flags`, is used.
int VecTransformObjects(VecDrawing* d, const VecPoint* scale, const VecPoint* rotation, const VecPoint* translation,
                        const VecPoint* centreIn, VecObject* object, uint32_t flags, int apply) {
  int r = VecPendingCommit(d, 1);
  if (r != VK_SUCCESS) return r;
  VecPendingCommit(d, 0);
  VecPoint centre;
  if (centreIn) {
    centre = *centreIn;
  } else {
    VecPoint a, b;
    // The box is taken before anything moves, since the matrix is built around its middle: 2 to 6
    // gives 4.
    r = object ? VecGetObjectBox(d, object, &a, &b) : V_VecGetObjectParallelogram(d, nullptr, &a, &b, flags);
    if (r != VK_SUCCESS) return r;
    centre = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 0};
  }
  VecTransformContext ctx;
  VecBuildObjectMatrix(&ctx, scale, rotation, translation, &centre);
  VecArray indices;
  V_VecArrayReset(&indices, 4, 500, VEC_EMPTY_MARKER);
  int status = VK_SUCCESS;
  if (object) {
    int32_t st;
    VecStoredObject* rec = VecResolveObject(d, object, 0, &st);
    if (!rec) return st;
    VecTransformObject(d, &ctx, rec, 0, 0);
    // The transformation may have changed the record and its kind, so it is looked up again and
    // the caller's handle gets the current kind.
    rec = VecResolveObject(d, object, 0, &st);
    if (!rec) return st;
    object->kind = rec->header.kind;
    r = VecCollectObjectVertices(d, rec, &indices);
    if (r != VK_SUCCESS) {
      // The vertices collected so far still carry their marks, which have to go before leaving.
      MoveVertices(d, &indices, nullptr);
      V_VecArrayFree(&indices);
      return r;
    }
  } else {
    VecArray records;
    V_VecArrayReset(&records, kObjectSlotSize, 500, VEC_EMPTY_MARKER);
    CopyState s{&records, &indices};
    r = V_VecEnumObjects(d, CollectRecord, &s, flags);
    // A result of 2 from the enumeration is not taken as a failure.
    if (r != VK_SUCCESS && r != 2) status = r;
    for (int32_t i = 0; status == VK_SUCCESS && i < records.nSlotsInUse; i++) {
      auto* copy = VecAt<VecStoredObject>(records, i);
      int32_t st;
      // The copy serves as a handle to find the stored record, which is the one to change.
      VecStoredObject* rec = VecResolveObject(d, &copy->header, 0, &st);
      if (!rec) {
        status = st;
        break;
      }
      // Kinds change their stored record; the copy only carries the mark.
      if (apply) rec->header.flags |= VEC_OBJ_TRANSFORMED;
      int t = VecTransformObject(d, &ctx, rec, 0, 0);
      if (t != VK_SUCCESS) status = t;
    }
    V_VecArrayFree(&records);
    r = V_VecEnumObjects(d, CollectVertices, &s, flags);
    if (r != VK_SUCCESS && r != 2) {
      MoveVertices(d, &indices, nullptr);
      V_VecArrayFree(&indices);
      return r;
    }
  }
  MoveVertices(d, &indices, &ctx);
  V_VecArrayFree(&indices);
  return status;
}

// Brings an angle into 0 to 360 with both ends kept: -90 gives 270, 730 gives 10 and 360 stays
// 360.
static double Wrap360(double a) {
  while (a < 0) a += 360;
  while (a > 360) a -= 360;
  return a;
}

// Shared body of the three view setters: objects get the transformation
// baked in, otherwise the drawing's view changes.
static int SetViewPart(VecDrawing* d, const VecPoint* value, VecObject* object, const VecPoint* centre,
                       uint32_t flags, uint32_t code, VecPoint VecTransformation::*part) {
  if (!d || !value) return VK_ERR_INVALID_PARAMETER;
  bool objects = object || (flags & 1);
  // The lock covers objects only; the view of a locked drawing can still be changed.
  if (objects && d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    // A local copy is wrapped, so the caller's value stays as it was and both events report the
    // value as given.
    VecPoint v = *value;
    if (code == 10011) {
      v.x = Wrap360(v.x);
      v.y = Wrap360(v.y);
      v.z = Wrap360(v.z);
    }
    // The event before the change can refuse it, and nothing has been altered at that point. The
    // one after the change carries the status, and its own result is ignored.
    int r = VecFireEvent(d, 0, 1, code, object, nullptr, nullptr, nullptr, nullptr, nullptr, value, centre, flags);
    if (r != VK_SUCCESS) return r;
    int status = VK_SUCCESS;
    if (objects) {
      // Exactly one of the three pointers is set, chosen by `code`.
      const VecPoint* s = code == 10012 ? &v : nullptr;
      const VecPoint* rot = code == 10011 ? &v : nullptr;
      const VecPoint* t = code == 10010 ? &v : nullptr;
      status = VecTransformObjects(d, s, rot, t, code == 10010 ? nullptr : centre, object, flags, 0);
    } else {
      V_VecPointCopy(&(d->view.*part), &v);
    }
    VecFireEvent(d, 1, status, code, object, nullptr, nullptr, nullptr, nullptr, nullptr, value, centre, flags);
    return status;
  });
}

VK_API(int) V_VecSetTranslation(VecDrawing* d, const VecPoint* t, VecObject* object, uint32_t flags) {
  // The code and the member pointer must name the same part: SetViewPart uses the code for objects
  // and the pointer for the view.
  return SetViewPart(d, t, object, nullptr, flags, 10010, &VecTransformation::translation);
}
VK_API(int) V_VecSetRotation(VecDrawing* d, const VecPoint* a, VecObject* object, const VecPoint* centre,
                             uint32_t flags) {
  return SetViewPart(d, a, object, centre, flags, 10011, &VecTransformation::rotation);
}
VK_API(int) V_VecSetScale(VecDrawing* d, const VecPoint* f, VecObject* object, const VecPoint* centre, uint32_t flags) {
  return SetViewPart(d, f, object, centre, flags, 10012, &VecTransformation::scale);
}

VK_API(int) V_VecSetOrigin(VecDrawing* d, const VecPoint* origin) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10013, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, origin);
  if (r != VK_SUCCESS) return r;
  if (origin) {
    V_VecPointCopy(&d->attribs.origin, origin);
  } else {
    // Without an origin the middle of the drawing's extent is taken: x from 0 to 10 gives 5.
    const VecPoint &a = d->attribs.extentMin, &b = d->attribs.extentMax;
    d->attribs.origin.x = (a.x + b.x) / 2;
    d->attribs.origin.y = (a.y + b.y) / 2;
    d->attribs.origin.z = (a.z + b.z) / 2;
  }
  VecFireEvent(d, 1, VK_SUCCESS, 10013, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, origin);
  return VK_SUCCESS;
}

// `on` is used only as a yes or no: any non-null pointer selects, null deselects. A result of 2
// counts as success so that it does not show as an error.
static int SelectAll(VecDrawing* d, VecObject* h, void* on) {
  int r = V_VecSelectObject(d, h, on != nullptr);
  return r == 2 ? VK_SUCCESS : r;
}

// Bakes the view's scale, rotation and translation into the objects and then resets the view.
// Objects are selected for this and deselected at the end, so an earlier selection is not
// restored.
VK_API(int) V_VecApplyTransformation(VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10014);
    if (r != VK_SUCCESS) return r;
    V_VecEnumObjects(d, SelectAll, d, 0);
    VecTransformation view = d->view;
    int status = VecTransformObjects(d, &view.scale, &view.rotation, &view.translation, nullptr, nullptr, 1, 1);
    // The objects now carry the transformation themselves; a view left as it was would apply it a
    // second time.
    VecTransformationReset(&d->view);
    VecFireEvent(d, 1, status, 10014);
    // A refusal here returns its own result and leaves the objects selected, but the
    // transformation has been applied by then.
    r = VecFireEvent(d, 0, 1, 10043);
    if (r != VK_SUCCESS) return r;
    V_VecEnumObjects(d, SelectAll, nullptr, 0);
    VecFireEvent(d, 1, VK_SUCCESS, 10043);
    return status;
  });
}

// Takes two opposite corners of the device rectangle back through the inverted projection and then
// the inverted view transformation, and makes the resulting points the drawing's new extent.
VK_API(int) V_VecZoomRect(VecDrawing* d, const VecRect* rect) {
  if (!d || !rect) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10015);
    if (r != VK_SUCCESS) return r;
    VecTransformContext ctx;
    VecBuildViewTransform(&ctx, d);
    VecInvertTransform(&ctx);
    VecViewProjection p;
    VecViewProjectionFromDrawing(&p, d);
    VecViewProjectionInvert(&p);
    VecDevicePoint tl{rect->left, rect->top}, br{rect->right, rect->bottom};
    VecPoint A, B;
    VecUnprojectDevicePoint(&p, &A, &tl);
    VecUntransformPoint(&ctx, &A, &A);
    VecUnprojectDevicePoint(&p, &B, &br);
    VecUntransformPoint(&ctx, &B, &B);
    // The changes start here, after both corners were mapped with the old pan, extent and origin.
    d->pan = {0, 0};
    VecAttribStore& s = d->attribs;
    s.extentMin.x = A.x;
    s.extentMin.y = A.y;
    s.extentMax.x = B.x;
    s.extentMax.y = B.y;
    s.origin.x = (A.x + B.x) / 2;
    s.origin.y = (A.y + B.y) / 2;
    // The rectangle says nothing about depth, so z comes from the extent already stored.
    s.origin.z = (s.extentMin.z + s.extentMax.z) / 2;
    d->camera.target = s.origin;
    VecFireEvent(d, 1, VK_SUCCESS, 10015);
    return static_cast<int>(VK_SUCCESS);
  });
}

// Changes only the unit the drawing is measured in; the stored coordinates are not rescaled.
VK_API(int) V_VecSetUnit(VecDrawing* d, const VecUnit* unit) {
  if (!d || !unit) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10022);
  if (r != VK_SUCCESS) return r;
  VecUnitCopy(&d->unit, unit);
  VecFireEvent(d, 1, VK_SUCCESS, 10022);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetUnit(VecDrawing* d, VecUnit* out) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  VecUnitCopy(out, &d->unit);
  return VK_SUCCESS;
}

// How many of a unit make an inch, by unit code: 25.4 for code 5, a twelfth for code 1. No entry
// is zero, so the results can be divided by.
static double PerInch(uint32_t code) {
  static const double k[] = {1, 1.0 / 12, 1.0 / 36, 1.0 / 63360, 25400, 25.4, 2.54, 0.0254, 0.0000254, 1440, 72};
  return code <= 10 ? k[code] : 96;
}

// Dividing by `F`, the drawing's units per inch, gives inches, which are then turned into the
// target unit. With F 25.4, 50.8 becomes 2 for code 0 and 2880 for code 9.
static double ConvertTo(double v, double F, uint32_t code) {
  switch (code) {
    case 0: return v / F;
    case 1: return v / (F * 12);
    case 2: return v / (F * 36);
    case 3: return v / (F * 36 * 1760);
    case 8: return v * 0.0254 / (F * 1000);
    case 4: case 5: case 6: case 7: case 9: case 10: return v * PerInch(code) / F;
    default: return v;
  }
}

// The inverse of ConvertTo, case by case: with F 25.4, 2 in code 0 becomes 50.8. A case changed in
// one has to be changed in the other.
static double ConvertFrom(double v, double F, uint32_t code) {
  switch (code) {
    case 0: return v * F;
    case 1: return v * (F * 12);
    case 2: return v * (F * 36);
    case 3: return v * (F * 36 * 1760);
    case 8: return (v * F) * 1000 / 0.0254;
    case 4: case 5: case 6: case 7: case 9: case 10: return (v * F) / PerInch(code);
    default: return v;
  }
}

static int Convert(VecDrawing* d, VecPoint* out, const VecPoint* in, const VecUnit* unit, bool to) {
  if (!d || !out || !in || !unit) return VK_ERR_INVALID_PARAMETER;
  // `F` belongs to the drawing's unit, while the other side of the conversion comes from `unit`.
  // Only x, y and z of the result are written.
  double F = PerInch(d->unit.unit);
  auto f = to ? ConvertTo : ConvertFrom;
  double x = f(in->x, F, unit->unit), y = f(in->y, F, unit->unit), z = f(in->z, F, unit->unit);
  out->x = x;
  out->y = y;
  out->z = z;
  return VK_SUCCESS;
}

VK_API(int) V_VecConvertPointToUnit(VecDrawing* d, VecPoint* out, const VecPoint* in, const VecUnit* unit) {
  return Convert(d, out, in, unit, true);
}
VK_API(int) V_VecConvertPointFromUnit(VecDrawing* d, VecPoint* out, const VecPoint* in, const VecUnit* unit) {
  return Convert(d, out, in, unit, false);
}
