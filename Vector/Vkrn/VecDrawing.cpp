// The drawing record: initialisation, freeing, emptying, copying, locking and
// the drawing-wide view settings.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "VecInternal.h"
#include "VecKindOps.h"
#include "vkbitmap.h"
#include "vkkrn_loader.h"
#include "vkkrn_memory.h"
#include "vkregion.h"

void VecMarkerReset(VecMarker* m) {
  m->uStructSize = sizeof(VecMarker);
  m->style = 11;
  m->pen.uStructSize = sizeof(VecPenDesc);
  uint32_t* w = reinterpret_cast<uint32_t*>(&m->pen.u);
  w[0] = 2;
  w[1] = 1;
  w[2] = 0;
  w[3] = 0;
  if (m->pen.extended) w[4] = w[5] = w[6] = w[7] = 0;
  m->brush.uStructSize = sizeof(VecBrushDesc);
  m->brush.kind = 0;
  m->brush.u.plain.style = 2;
  m->brush.u.plain.colour = 0;
  m->brush.u.plain.hatch = 5;
}

void VecMarkerCopy(VecMarker* d, const VecMarker* s) {
  std::memmove(d, s, sizeof(VecMarker));
  d->uStructSize = sizeof(VecMarker);
}

void VecResetContainerTable(VecArray* t) { V_VecArrayReset(t, kSlotSize, 10, VEC_EMPTY_MARKER); }

VK_API(int) V_VecInit(VecDrawing* d) {
  VecKindOpsInit();
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    BITMAPHANDLE scratch;
    int r = V_InitBitmap(&scratch, sizeof(scratch), 10, 10, 24);
    if (r != VK_SUCCESS) return r;
    std::memset(d, 0, sizeof(*d));
    d->uStructSize = VEC_DRAWING_SIZE;
    d->signature = VEC_SIGNATURE;
    d->bindVerticesMode = 1;
    d->backgroundColour = 0x00FFFFFF;
    d->activeLayer = -1;
    VecTransformationReset(&d->view);
    VecAttribStoreReset(&d->attribs);
    VecCameraDefault(&d->camera, d);
    VecMarkerReset(&d->marker);
    VecUnitInit(&d->unit);
    d->hitTest = {12, 2, 1};
    d->polygonMode = 2;
    d->stateFlags = VEC_STATE_CHANGED;
    VecResetContainerTable(&d->layers);
    VecResetContainerTable(&d->groups);
    VecPendingResetList(&d->pending);
    return VK_SUCCESS;
  });
}

static void DropPalette(VecDrawing* d) {
  if (!d->pPalette) return;
  V_ResourceRemove(VK_RESOURCE_HANDLE, d->pPalette, VK_SRC);
  V_WinDeleteObject(d->pPalette);
  d->pPalette = nullptr;
}

// A duplicate of the palette owned by the drawing, or null.
static void* OwnPalette(void* palette) {
  HVKPALETTE dup = V_DupPalette(static_cast<HVKPALETTE>(palette));
  if (dup) V_ResourceAdd(VK_RESOURCE_HANDLE, dup, VK_SRC);
  return dup;
}

int VecEmptyDrawing(VecDrawing* d) {
  for (int32_t i = 0; i < d->layers.nSlotsInUse; i++)
    if (VecContainer* l = VecLayerAt(d, i)) l->locked = 0;
  bool skipped = false;
  int r = VecDeleteAllGroups(d);
  if (r == 2) skipped = true;
  if (r != VK_SUCCESS && r != 2) return r;
  for (int32_t i = 0; i < d->layers.nSlotsInUse; i++) {
    if (!VecLayerAt(d, i)) continue;
    VecLayer h{sizeof(VecLayer), i};
    r = V_VecDeleteLayer(d, &h);
    if (r == 2) skipped = true;
    else if (r != VK_SUCCESS) return r;
  }
  if (skipped) return 2;
  V_VecArrayFree(&d->layers);
  VecResetContainerTable(&d->layers);
  V_VecArrayFree(&d->groups);
  VecResetContainerTable(&d->groups);
  return VK_SUCCESS;
}

VK_API(int) V_VecFree(VecDrawing* d) {
  if (!d || d->uStructSize != VEC_DRAWING_SIZE) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecEventCallback cb = d->pfnEvent;
    void* user = d->pEventUser;
    int r = VecFireEvent(d, 0, 1, 10001);
    if (r != VK_SUCCESS) return r;
    uint32_t depth = d->eventDepth;
    VecFreeBrushCache(d);
    int status = VecEmptyDrawing(d);
    if (status == VK_SUCCESS) {
      DropPalette(d);
      VecAttribStoreFree(&d->attribs);
      V_VecArrayFree(&d->pending);
      V_VecInit(d);
    }
    d->eventDepth = depth;
    d->pfnEvent = cb;
    d->pEventUser = user;
    VecFireEvent(d, 1, status, 10001);
    return status;
  });
}

VK_API(int) V_VecEmpty(VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (d->locked) return VK_ERR_VEC_LOCKED;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10002);
    if (r != VK_SUCCESS) return r;
    int status = VecEmptyDrawing(d);
    VecFireEvent(d, 1, status, 10002);
    return status;
  });
}

VK_API(int) V_VecIsEmpty(VecDrawing* d) {
  if (!d) return 1;
  for (int32_t i = 0; i < d->layers.nSlotsInUse; i++)
    if (VecContainer* l = VecLayerAt(d, i))
      if (l->objects.nLive > 0) return 0;
  return 1;
}

VK_API(int) V_VecIsLocked(VecDrawing* d) { return d ? static_cast<int>(d->locked) : 1; }

VK_API(int) V_VecSetLocked(VecDrawing* d, int lock) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10006, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         static_cast<uint32_t>(lock));
    if (r != VK_SUCCESS) return r;
    d->locked = lock ? 1 : 0;
    VecFireEvent(d, 1, VK_SUCCESS, 10006, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 static_cast<uint32_t>(lock));
    return VK_SUCCESS;
  });
}

static void CopyBrushCache(VecDrawing* dst, const VecDrawing* src) {
  struct Cache {
    uint32_t count;
    int32_t* entries;
  };
  dst->pBrushCache = nullptr;
  auto* s = static_cast<const Cache*>(src->pBrushCache);
  if (!s) return;
  auto* c = static_cast<Cache*>(std::malloc(sizeof(Cache)));
  if (!c) return;
  c->count = s->count;
  c->entries = static_cast<int32_t*>(std::malloc((s->count + 1) * 3 * sizeof(int32_t)));
  if (!c->entries) {
    std::free(c);
    return;
  }
  if (s->count) std::memcpy(c->entries, s->entries, s->count * 3 * sizeof(int32_t));
  dst->pBrushCache = c;
}

int VecCopyGroups(VecDrawing* dst, const VecDrawing* src, uint32_t flags);

VK_API(int) V_VecCopy(VecDrawing* dst, const VecDrawing* srcIn, uint32_t flags) {
  // A drawing copied onto itself would be emptied before it is read.
  if (!dst || !srcIn || dst == srcIn) return VK_ERR_INVALID_PARAMETER;
  VecDrawing* src = const_cast<VecDrawing*>(srcIn);
  return VecGuard([&]() -> int {
    uint64_t reservedA = dst->reservedA;
    VecEventCallback cb = dst->pfnEvent;
    void* user = dst->pEventUser;
    int r = VecFireEvent(dst, 0, 1, 10003, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         flags);
    if (r != VK_SUCCESS) return r;
    uint32_t depth = dst->eventDepth;
    bool skipped = false;
    auto close = [&](int status) {
      VecFireEvent(dst, 1, status, 10003, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   flags);
      return status;
    };
    bool reinit = false;
    if (flags & 0x02) {
      int e = V_VecEmpty(dst);
      if (e == 2) {
        if (flags & (0x40 | 0x80)) {
          int s = (flags & 0x40) ? VecCopyAllObjects(dst, src, flags) : VecCopyLayers(dst, src, flags);
          close(s);
          return s == VK_SUCCESS ? 2 : s;
        }
        skipped = true;
      } else if (e != VK_SUCCESS) {
        return close(e);
      } else {
        reinit = true;
      }
    }
    if (flags & 0x40) return close(VecCopyAllObjects(dst, src, flags));
    if (flags & 0x80) return close(VecCopyLayers(dst, src, flags));
    if (reinit) {
      V_VecInit(dst);
      dst->eventDepth = depth;
      dst->pfnEvent = cb;
      dst->pEventUser = user;
    }
    if (!(flags & 0x10)) dst->bindVerticesMode = src->bindVerticesMode;
    dst->viewport = src->viewport;
    dst->pan = src->pan;
    dst->backgroundColour = src->backgroundColour;
    VecTransformationCopy(&dst->view, &src->view);
    VecCameraCopy(&dst->camera, &src->camera);
    VecMarkerCopy(&dst->marker, &src->marker);
    VecUnitCopy(&dst->unit, &src->unit);
    dst->hitTest = src->hitTest;
    dst->polygonMode = src->polygonMode;
    std::memcpy(dst->displayOptions, src->displayOptions, sizeof(dst->displayOptions));
    dst->viewMode = src->viewMode;
    if (src->pBrushCache) {
      if (dst->pBrushCache != src->pBrushCache) VecFreeBrushCache(dst);
      CopyBrushCache(dst, src);
    }
    dst->stateFlags = 0;
    int status = VecCopyGroups(dst, src, flags & ~1u);
    if (status == 2) skipped = true;
    if (status == VK_SUCCESS || status == 2) {
      status = VecCopyLayers(dst, src, flags | 0x28);
      if (status == 2) skipped = true;
      if (status == VK_SUCCESS || status == 2) {
        int b = VecUpdateAllGroupBounds(dst);
        if (b != VK_SUCCESS) status = b;
      }
    }
    if (status != VK_SUCCESS && status != 2) {
      uint32_t lockedNow = dst->locked;
      dst->locked = 0;
      V_VecEmpty(dst);
      dst->locked = lockedNow;
    }
    if (dst->pPalette != src->pPalette) {
      DropPalette(dst);
      if (src->pPalette) dst->pPalette = OwnPalette(src->pPalette);
    }
    dst->attribs.extentMin = src->attribs.extentMin;
    dst->attribs.extentMax = src->attribs.extentMax;
    dst->attribs.origin = src->attribs.origin;
    dst->reservedA = reservedA;
    dst->pEventUser = user;
    dst->eventDepth = depth;
    dst->pfnEvent = cb;
    dst->locked = src->locked;
    if (status == 2) status = VK_SUCCESS;
    close(status);
    return (skipped && status == VK_SUCCESS) ? 2 : status;
  });
}

VK_API(int) V_VecSetDisplayOptions(VecDrawing* d, const VecDisplayOptions* o) {
  if (!d || !o) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(d->displayOptions, o->words, sizeof(d->displayOptions));
  d->pBrushCache = o->pBrushCache;
  return VK_SUCCESS;
}

VK_API(int) V_VecGetDisplayOptions(VecDrawing* d, VecDisplayOptions* o) {
  if (!d || !o) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(o->words, d->displayOptions, sizeof(d->displayOptions));
  o->pBrushCache = d->pBrushCache;
  return VK_SUCCESS;
}

static int InvertObject(VecDrawing* d, VecStoredObject* rec) {
  uint32_t kind = rec->header.kind;
  if (!VecKindValid(kind)) return VK_SUCCESS;
  const VecKindOps& ops = VecKindOpsFor(kind);
  VecDescriptorBuffer desc;
  std::memcpy(desc.bytes, &rec->header, sizeof(VecObject));
  if (ops.GetToDescriptor(d, rec, desc.bytes) != VK_SUCCESS) return VK_SUCCESS;
  int status = VK_SUCCESS;
  if (kind != VEC_KIND_RASTER) {
    VecPenDesc pen;
    VecBrushDesc brush;
    VecFontDesc font;
    std::memset(&brush, 0, sizeof(brush));
    if (ops.GetAttributes(desc.bytes, &pen, &brush, &font) == VK_SUCCESS) {
      uint32_t* colour = nullptr;
      if (VecBrushColourWord(&brush, &colour)) *colour = ~*colour & 0x00FFFFFFu;
      ops.SetAttributes(desc.bytes, nullptr, &brush, nullptr);
    }
  }
  status = ops.SetFromDescriptor(d, rec, desc.bytes);
  ops.FreeDescriptor(desc.bytes);
  return status;
}

static int InvertContainerObjects(VecDrawing* d, VecContainer* c) {
  for (int32_t j = 0; j < c->objects.nSlotsInUse; j++) {
    auto* rec = VecLiveAt<VecStoredObject>(c->objects, j);
    if (!rec) continue;
    int r = InvertObject(d, rec);
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}

static int InvertPalette(HVKPALETTE pal) {
  uint16_t count = 0;
  if (GetObject(pal, sizeof(count), &count) != 2 || count == 0) return 0;
  std::vector<VK_PALETTEENTRY> e(count);
  if (GetPaletteEntries(pal, 0, count, e.data()) == 0) return 0;
  for (auto& p : e) {
    p.peRed = static_cast<uint8_t>(~p.peRed);
    p.peGreen = static_cast<uint8_t>(~p.peGreen);
    p.peBlue = static_cast<uint8_t>(~p.peBlue);
  }
  return SetPaletteEntries(pal, 0, count, e.data()) ? VK_SUCCESS : 0;
}

VK_API(int) V_VecInvertColors(VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10050);
    if (r != VK_SUCCESS) return r;
    int status = VK_SUCCESS;
    for (int32_t i = 0; i < d->layers.nSlotsInUse && status == VK_SUCCESS; i++) {
      VecContainer* l = VecLayerAt(d, i);
      if (l && !l->locked) status = InvertContainerObjects(d, l);
    }
    for (int32_t i = 0; i < d->groups.nSlotsInUse && status == VK_SUCCESS; i++)
      if (VecContainer* g = VecGroupAt(d, i)) status = InvertContainerObjects(d, g);
    int paletteStatus = VK_SUCCESS;
    if (d->pPalette) paletteStatus = InvertPalette(static_cast<HVKPALETTE>(d->pPalette));
    d->backgroundColour = ~d->backgroundColour & 0x00FFFFFFu;
    if (status == VK_SUCCESS && d->pPalette) status = paletteStatus;
    VecFireEvent(d, 1, status, 10050);
    return status;
  });
}

VK_API(int) V_VecSetViewport(VecDrawing* d, const VecRect* rect) {
  if (!d || !rect) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10004);
  if (r != VK_SUCCESS) return r;
  d->viewport = *rect;
  VecFireEvent(d, 1, VK_SUCCESS, 10004);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetViewport(VecDrawing* d, VecRect* rect) {
  if (!d || !rect) return VK_ERR_INVALID_PARAMETER;
  *rect = d->viewport;
  return VK_SUCCESS;
}

VK_API(int) V_VecSetPan(VecDrawing* d, const VecDevicePoint* pan) {
  if (!d || !pan) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10005);
  if (r != VK_SUCCESS) return r;
  d->pan = *pan;
  VecFireEvent(d, 1, VK_SUCCESS, 10005);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetPan(VecDrawing* d, VecDevicePoint* pan) {
  if (!d || !pan) return VK_ERR_INVALID_PARAMETER;
  *pan = d->pan;
  return VK_SUCCESS;
}

VK_API(int) V_VecIs3D(VecDrawing* d) {
  if (!d) return 0;
  return d->attribs.extentMin.z == d->attribs.extentMax.z ? 1 : 0;
}

VK_API(int) V_VecSetBackgroundColor(VecDrawing* d, uint32_t colour) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10007, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, colour);
  if (r != VK_SUCCESS) return r;
  d->backgroundColour = colour;
  d->stateFlags |= VEC_STATE_BACKGROUND_SET;
  VecFireEvent(d, 1, VK_SUCCESS, 10007, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, colour);
  return VK_SUCCESS;
}

VK_API(uint32_t) V_VecGetBackgroundColor(VecDrawing* d) { return d ? d->backgroundColour : 0; }

VK_API(int) V_VecLogicalToPhysical(VecDrawing* d, VecDevicePoint* out, const VecPoint* in) {
  if (!d || !out || !in) return VK_ERR_INVALID_PARAMETER;
  VecTransformContext ctx;
  VecViewProjection p;
  VecBuildViewTransform(&ctx, d);
  VecViewProjectionFromDrawing(&p, d);
  VecPoint t;
  VecTransformPoint(&ctx, &t, in);
  VecProjectPointToDevice(&p, &t, out);
  return VK_SUCCESS;
}

VK_API(int) V_VecPhysicalToLogical(VecDrawing* d, VecPoint* out, const VecDevicePoint* in) {
  if (!d || !out || !in) return VK_ERR_INVALID_PARAMETER;
  VecTransformContext ctx;
  VecViewProjection p;
  VecBuildViewTransform(&ctx, d);
  VecInvertTransform(&ctx);
  VecViewProjectionFromDrawing(&p, d);
  VecViewProjectionInvert(&p);
  VecPoint t;
  VecUnprojectDevicePoint(&p, &t, in);
  VecUntransformPoint(&ctx, out, &t);
  return VK_SUCCESS;
}

VK_API(int) V_VecSetPalette(VecDrawing* d, void* palette) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, 1, 10008);
    if (r != VK_SUCCESS) return r;
    int status = VK_SUCCESS;
    if (palette != d->pPalette) {
      VecFreeBrushCache(d);
      DropPalette(d);
      if (palette) {
        d->pPalette = OwnPalette(palette);
        if (!d->pPalette) status = VK_ERR_NO_MEMORY;
      }
    }
    VecFireEvent(d, 1, status, 10008);
    return status;
  });
}

VK_API(void*) V_VecGetPalette(VecDrawing* d) { return d ? d->pPalette : nullptr; }

VK_API(int) V_VecSetViewMode(VecDrawing* d, uint32_t mode) {
  if (!d || mode > 1) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10009, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mode);
  if (r != VK_SUCCESS) return r;
  d->viewMode = mode;
  VecFireEvent(d, 1, VK_SUCCESS, 10009, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mode);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetViewMode(VecDrawing* d) { return d ? static_cast<int>(d->viewMode) : VK_ERR_INVALID_PARAMETER; }

VK_API(int) V_VecGetSize(VecDrawing* d, int mode, uint32_t* width, uint32_t* height) {
  if (!d || !width || !height) return VK_ERR_INVALID_PARAMETER;
  double W = d->attribs.extentMax.x - d->attribs.extentMin.x, H = d->attribs.extentMax.y - d->attribs.extentMin.y;
  if (!(W >= 0) || !(H >= 0)) return VK_ERR_INVALID_PARAMETER;
  if (W == 0 || H == 0) {
    *width = *height = 1;
    return VK_SUCCESS;
  }
  double w = *width, h = *height, ow, oh;
  if (mode == 2) {
    double s = w / W;
    ow = W * s;
    oh = H * s;
  } else if (mode == 3) {
    double s = h / H;
    ow = W * s;
    oh = H * s;
  } else if (mode == 0) {
    double s = VecFitScale(w, h, W, H);
    ow = W * s;
    oh = H * s;
  } else {
    ow = (w / W) * W;
    oh = (h / H) * H;
  }
  auto out = [](double v) {
    double t = std::trunc(v + 0.5);
    return t < 1 ? 1u : (t > 4294967295.0 ? 4294967295u : static_cast<uint32_t>(t));
  };
  *width = out(ow);
  *height = out(oh);
  return VK_SUCCESS;
}

VK_API(int) V_VecIsDirtyTransformAndCamera(VecDrawing* d, int kind) {
  if (!d) return 0;
  if (VecCameraIsTurned(&d->camera)) return 1;
  VecTransformContext ctx;
  VecBuildViewTransform(&ctx, d);
  switch (kind) {
    case 3:
    case 15: return VecRotationIsOblique(&ctx, 1) ? 1 : 0;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: return VecRotationIsOblique(&ctx, 0) ? 1 : 0;
    case 14: return (VecRotationIsOblique(&ctx, 0) && ctx.rotation.z == 0) ? 1 : 0;
    default: return 0;
  }
}

VK_API(int) V_VecSetPolygonMode(VecDrawing* d, int mode) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  uint32_t v = static_cast<uint32_t>(mode);
  int r = VecFireEvent(d, 0, 1, 10024, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, v);
  if (r != VK_SUCCESS) return r;
  d->polygonMode = mode;
  VecFireEvent(d, 1, VK_SUCCESS, 10024, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, v);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetPolygonMode(VecDrawing* d) { return d ? d->polygonMode : VK_ERR_INVALID_PARAMETER; }

VK_API(int) V_VecSetMarker(VecDrawing* d, const VecMarker* m) {
  if (!d || !m) return VK_ERR_INVALID_PARAMETER;
  int r = VecFireEvent(d, 0, 1, 10021);
  if (r != VK_SUCCESS) return r;
  VecMarkerCopy(&d->marker, m);
  VecFireEvent(d, 1, VK_SUCCESS, 10021);
  return VK_SUCCESS;
}

VK_API(int) V_VecGetMarker(VecDrawing* d, VecMarker* m) {
  if (!d || !m) return VK_ERR_INVALID_PARAMETER;
  VecMarkerCopy(m, &d->marker);
  return VK_SUCCESS;
}

// The library's load hook.
VK_API(intptr_t) VORK_Load() { return V_GetVorkLoadFunction(reinterpret_cast<void*>(&VORK_Load), 0, 0, 0, 0, 0); }
