// Camera, parallelogram and the bind-vertices mode.
#include <cmath>
#include <memory>
#include <vector>

#include "VecKindOps.h"

static double NormaliseAngle(double a) {
  while (a < 0) a += 360;
  while (a > 360) a -= 360;
  return a;
}

void VecCameraDefault(VecCamera* c, const VecDrawing* d) {
  std::memset(c, 0, sizeof(*c));
  c->uStructSize = sizeof(VecCamera);
  const VecPoint &lo = d->attribs.extentMin, &hi = d->attribs.extentMax;
  c->distance = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  V_VecPointCopy(&c->target, &d->attribs.origin);
}

void VecCameraCopy(VecCamera* d, const VecCamera* s) {
  std::memmove(d, s, sizeof(*d));
  d->uStructSize = sizeof(VecCamera);
}

int VecCameraIsTurned(const VecCamera* c) {
  auto flat = [](double a) { return a == 0 || a == 360; };
  return (c->perspective || !flat(c->rotation) || !flat(c->tilt)) ? 1 : 0;
}

VK_API(int) V_VecGetCamera(VecDrawing* d, VecCamera* out) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  out->uStructSize = sizeof(VecCamera);
  out->rotation = d->camera.rotation;
  out->tilt = d->camera.tilt;
  out->distance = d->camera.distance;
  out->perspective = d->camera.perspective;
  V_VecPointCopy(&out->target, &d->camera.target);
  return VK_SUCCESS;
}

VK_API(int) V_VecSetCamera(VecDrawing* d, const VecCamera* c) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10018);
    if (r != VK_SUCCESS) return r;
    if (c) {
      d->camera.uStructSize = sizeof(VecCamera);
      d->camera.rotation = NormaliseAngle(c->rotation);
      d->camera.tilt = NormaliseAngle(c->tilt);
      d->camera.distance = c->distance;
      d->camera.perspective = c->perspective;
      V_VecPointCopy(&d->camera.target, &c->target);
    } else {
      VecCameraDefault(&d->camera, d);
    }
    VecFireEvent(d, 1, VK_SUCCESS, 10018);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_VecGetParallelogram(VecDrawing* d, VecPoint* lower, VecPoint* upper) {
  if (!d || !lower || !upper) return VK_ERR_INVALID_PARAMETER;
  V_VecPointCopy(lower, &d->attribs.extentMin);
  V_VecPointCopy(upper, &d->attribs.extentMax);
  return VK_SUCCESS;
}

namespace {
struct WidenState {
  bool first = true;
  VecPoint lo{}, hi{};
};

int WidenProc(VecDrawing* d, VecObject* h, void* user) {
  auto* s = static_cast<WidenState*>(user);
  int32_t st;
  VecStoredObject* rec = VecResolveObject(d, h, 0, &st);
  if (!rec) return st;
  if (rec->header.flags & (0x02 | 0x10)) return VK_SUCCESS;
  if (s->first) {
    s->lo = rec->boundsMin;
    s->hi = rec->boundsMax;
    s->first = false;
  } else {
    V_VecPointMin(&s->lo, &s->lo, &rec->boundsMin);
    V_VecPointMax(&s->hi, &s->hi, &rec->boundsMax);
  }
  return VK_SUCCESS;
}

struct VertexState {
  VecEnumVerticesCallback cb;
  void* user;
};

int VertexProc(VecDrawing* d, VecObject* h, void* user) {
  auto* s = static_cast<VertexState*>(user);
  int32_t st;
  VecStoredObject* rec = VecResolveObject(d, h, 0, &st);
  if (!rec) return st;
  if (!VecKindValid(rec->header.kind)) return VK_ERR_VEC_BAD_KIND;
  int32_t count = 0;
  int32_t* idx = nullptr;
  int r = VecKindOpsFor(rec->header.kind).GetVertexRefs(rec, &count, &idx);
  if (r != VK_SUCCESS) return r;
  // Copy the indices: the callback may edit the drawing.
  std::vector<int32_t> indices(idx, idx + count);
  for (int32_t i : indices) {
    VecPoint v;
    r = VecGetVertex(d, i, &v);
    if (r != VK_SUCCESS) return r;
    r = s->cb(d, &v, s->user);
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}
}  // namespace

VK_API(int) V_VecSetParallelogram(VecDrawing* d, const VecPoint* lower, const VecPoint* upper) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10017, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lower, upper);
    if (r != VK_SUCCESS) return r;
    int status = VK_SUCCESS;
    if (lower && upper) {
      V_VecPointCopy(&d->attribs.extentMin, lower);
      V_VecPointCopy(&d->attribs.extentMax, upper);
    } else {
      WidenState s;
      status = V_VecEnumObjects(d, WidenProc, &s, 0);
      if (!s.first) {
        V_VecPointCopy(&d->attribs.extentMin, &s.lo);
        V_VecPointCopy(&d->attribs.extentMax, &s.hi);
      }
    }
    VecFireEvent(d, 1, status, 10017, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lower, upper);
    return status;
  });
}

VK_API(int) V_VecEnumVertices(VecDrawing* d, VecEnumVerticesCallback cb, void* user, uint32_t flags) {
  if (!d || !cb) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VertexState s{cb, user};
    return V_VecEnumObjects(d, VertexProc, &s, flags);
  });
}

VK_API(int) V_VecGetBindVerticesMode(VecDrawing* d) {
  return d ? static_cast<int>(d->bindVerticesMode) : VK_ERR_INVALID_PARAMETER;
}

VK_API(int) V_VecSetBindVerticesMode(VecDrawing* d, uint32_t mode) {
  if (!d || mode > 1) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  if (d->bindVerticesMode == mode) return VK_SUCCESS;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10016, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mode);
    if (r != VK_SUCCESS) return r;
    std::unique_ptr<VecDrawing> fresh(new VecDrawing);
    V_VecInit(fresh.get());
    fresh->bindVerticesMode = mode;
    int status = V_VecCopy(fresh.get(), d, 0x10);
    if (status == VK_SUCCESS) {
      uint32_t depth = d->eventDepth;
      VecEventCallback cb = d->pfnEvent;
      void* eu = d->pEventUser;
      d->pfnEvent = nullptr;  // the rebuild is one change for the caller
      status = V_VecFree(d);
      if (status == VK_SUCCESS) status = V_VecCopy(d, fresh.get(), 0x02);
      d->eventDepth = depth;
      d->pfnEvent = cb;
      d->pEventUser = eu;
    }
    V_VecFree(fresh.get());
    VecFireEvent(d, 1, status, 10016, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mode);
    return status;
  });
}
