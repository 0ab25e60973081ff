// The clone kind: a group of the drawing shown at a position, scaled and
// rotated, optionally with its own pen and brush. Drawing, hit testing and
// raw enumeration walk the group's objects under the clone's matrix;
// exploding and transforming put real copies in the clone's place.
#include <vector>

#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecHitTest.h"
#include "VecKindOps.h"

namespace {

constexpr uint32_t kOwnPen = 0x01;
constexpr uint32_t kOwnBrush = 0x02;
constexpr uint32_t kAboutOrigin = 0x04;
constexpr uint32_t kNestedOwn = 0x08;
constexpr size_t kMaxNesting = 64;

#pragma pack(push, 4)
struct CloneBody {
  int32_t position;
  int32_t group;
  uint32_t flags;
  int32_t pen;
  int32_t brush;
  VecPoint scale;
  VecPoint rotation;
};
#pragma pack(pop)
static_assert(sizeof(CloneBody) == 76, "clone body");

CloneBody Read(const VecStoredObject* rec) { return VecReadBody<CloneBody>(rec); }
void Write(VecStoredObject* rec, const CloneBody& b) { VecWriteBody(rec, b); }

const VecCloneObject* Desc(const void* p) { return static_cast<const VecCloneObject*>(p); }

// Groups being walked through clones on this thread, outermost first. A
// clone of a group already on the path would walk it again without end, so
// it shows nothing there.
thread_local std::vector<int32_t> t_path;

struct PathEntry {
  bool entered = false;
  explicit PathEntry(int32_t group) {
    if (t_path.size() >= kMaxNesting) return;
    for (int32_t g : t_path)
      if (g == group) return;
    t_path.push_back(group);
    entered = true;
  }
  ~PathEntry() {
    if (entered) t_path.pop_back();
  }
  PathEntry(const PathEntry&) = delete;
  PathEntry& operator=(const PathEntry&) = delete;
};

// The clone matrix: scaled and rotated about the group's centre (or the
// origin), then moved by the position.
int BuildMatrix(VecDrawing* d, const CloneBody& b, VecTransformContext* ctx) {
  VecContainer* g = VecGroupAt(d, b.group);
  if (!g) return VK_ERR_VEC_NO_GROUP;
  VecPoint position;
  int r = VecGetVertex(d, b.position, &position);
  if (r != VK_SUCCESS) return r;
  VecPoint centre{0, 0, 0, 0};
  if (!(b.flags & kAboutOrigin)) centre = {g->centre[0], g->centre[1], g->centre[2], 0};
  VecBuildObjectMatrix(ctx, &b.scale, &b.rotation, &position, &centre);
  VecInvertTransform(ctx);
  return VK_SUCCESS;
}

// `first` applies before `then`. Besides the matrix, the parts the kinds
// read (is the turn oblique, is the scale uniform, by how much to turn text)
// combine: scales multiply, angles, centres and translations add.
void Chain(VecTransformContext* out, const VecTransformContext& first, const VecTransformContext& then) {
  VecTransformContext c = then;
  c.scale = {first.scale.x * then.scale.x, first.scale.y * then.scale.y, first.scale.z * then.scale.z, 0};
  V_VecPointAdd(&c.rotation, &first.rotation, &then.rotation);
  V_VecPointAdd(&c.centre, &first.centre, &then.centre);
  V_VecPointAdd(&c.translation, &first.translation, &then.translation);
  V_VecMatrixMultiply(&c.forward, &then.forward, &first.forward);
  VecInvertTransform(&c);
  *out = c;
}

void UpdateBounds(VecDrawing* d, VecStoredObject* rec) {
  const CloneBody b = Read(rec);
  VecTransformContext ctx;
  if (BuildMatrix(d, b, &ctx) != VK_SUCCESS) return;
  VecContainer* g = VecGroupAt(d, b.group);
  const VecPoint& lo = g->boundsMin;
  const VecPoint& hi = g->boundsMax;
  const VecPoint corners[4] = {lo, {lo.x, hi.y, lo.z, 0}, {hi.x, lo.y, hi.z, 0}, hi};
  for (int i = 0; i < 4; i++) {
    VecPoint p;
    VecTransformPoint(&ctx, &p, &corners[i]);
    if (i == 0) {
      rec->boundsMin = p;
      rec->boundsMax = p;
    } else {
      V_VecPointMin(&rec->boundsMin, &rec->boundsMin, &p);
      V_VecPointMax(&rec->boundsMax, &rec->boundsMax, &p);
    }
  }
  VecUpdateCentre(rec);
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  const VecCloneObject* in = Desc(desc);
  if (!VecGroupAt(d, in->group.index)) return VK_ERR_VEC_NO_GROUP;
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  CloneBody b{};
  b.group = in->group.index;
  b.flags = in->cloneFlags;
  b.scale = in->scale;
  b.rotation = in->rotation;
  int r = VecAttribAdd(d, 1, &in->position, &b.position, &in->pen, &b.pen, &in->brush, &b.brush, nullptr, nullptr,
                       nullptr, nullptr);
  if (r != VK_SUCCESS) return r;
  Write(&rec, b);
  UpdateBounds(d, &rec);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  if (r != VK_SUCCESS) VecAttribRelease(d, 1, &b.position, b.pen, b.brush, -1, -1, 0);
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  CloneBody b = Read(rec);
  return VecAttribRelease(d, 1, &b.position, b.pen, b.brush, -1, -1, 0);
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  const CloneBody b = Read(rec);
  if (!VecGroupAt(d, b.group)) return VK_ERR_VEC_NO_GROUP;
  auto* o = static_cast<VecCloneObject*>(out);
  o->group = VecGroup{sizeof(VecGroup), b.group};
  o->cloneFlags = b.flags;
  o->scale = b.scale;
  o->rotation = b.rotation;
  int r = VecGetVertex(d, b.position, &o->position);
  if (r == VK_SUCCESS) r = VecGetPen(d, b.pen, &o->pen);
  if (r == VK_SUCCESS) r = VecGetBrush(d, b.brush, &o->brush);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  const VecCloneObject* in = Desc(desc);
  if (!VecGroupAt(d, in->group.index)) return VK_ERR_VEC_NO_GROUP;
  // A group may not come to hold a clone of itself.
  if (rec->header.layer == -1 && rec->header.group == in->group.index) return VK_ERR_INVALID_PARAMETER;
  CloneBody b = Read(rec);
  int r = VecReplaceVertices(d, 1, &in->position, &b.position, nullptr);
  if (r == VK_SUCCESS) {
    b.group = in->group.index;
    b.flags = in->cloneFlags;
    b.scale = in->scale;
    b.rotation = in->rotation;
    r = VecReplacePen(d, &in->pen, &b.pen);
  }
  if (r == VK_SUCCESS) r = VecReplaceBrush(d, &in->brush, &b.brush);
  Write(rec, b);
  UpdateBounds(d, rec);
  return r;
}

// Draw: the group's objects under the clone's matrix. Only the outermost
// clone chooses the pen and brush, unless an inner one asks to keep its own.
thread_local int t_drawDepth = 0;

int Draw(Render* r, const VecStoredObject* rec) {
  // The box follows the group, which may have grown since the clone was stored.
  UpdateBounds(r->drawing, const_cast<VecStoredObject*>(rec));
  if (VecDrawCullTest(r, rec, -1)) return VK_SUCCESS;
  const CloneBody b = Read(rec);
  VecTransformContext clone;
  if (BuildMatrix(r->drawing, b, &clone) != VK_SUCCESS) return VK_SUCCESS;
  PathEntry entry(b.group);
  if (!entry.entered) return VK_SUCCESS;
  struct Depth {
    Depth() { ++t_drawDepth; }
    ~Depth() { --t_drawDepth; }
  } depth;
  const VecTransformContext saved = r->viewTransform;
  Chain(&r->viewTransform, clone, saved);
  const bool outermost = t_drawDepth == 1;
  const bool own = outermost || (b.flags & kNestedOwn);
  int result = VK_SUCCESS;
  if (outermost) r->currentPass = (rec->header.flags & VEC_OBJ_SELECTED) ? 1 : 0;
  // What the clone around this one imposes, given back to the objects after it.
  const VecPenDesc outerPen = r->clonePen;
  const VecBrushDesc outerBrush = r->cloneBrush;
  const uint32_t outerUsePen = r->useObjectPen, outerUseBrush = r->useObjectBrush;
  if (own) {
    if (b.flags & kOwnPen) {
      r->useObjectPen = 0;
      VecPenDesc& pen = r->clonePen;
      result = VecGetPen(r->drawing, b.pen, &pen);
      if (result == VK_SUCCESS) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
    } else {
      r->useObjectPen = 1;
    }
    if (result == VK_SUCCESS && (b.flags & kOwnBrush)) {
      r->useObjectBrush = 0;
      VecBrushDesc& brush = r->cloneBrush;
      result = VecGetBrush(r->drawing, b.brush, &brush);
      if (result == VK_SUCCESS) r->SelectObjectBrush(&brush, r->currentPass, &r->drawing->marker);
    } else if (result == VK_SUCCESS) {
      r->useObjectBrush = 1;
    }
  }
  for (int32_t j = 0; result == VK_SUCCESS; j++) {
    VecContainer* g = VecGroupAt(r->drawing, b.group);
    if (!g || j >= g->objects.nSlotsInUse) break;
    if (auto* o = VecLiveAt<VecStoredObject>(g->objects, j)) result = r->DrawObject(o);
  }
  r->viewTransform = saved;
  r->clonePen = outerPen;
  r->cloneBrush = outerBrush;
  if (own) {
    r->useObjectPen = outerUsePen;
    r->useObjectBrush = outerUseBrush;
    r->RestoreCloneStyle();
  }
  return result;
}

struct HitWalk {
  const VecViewProjection* projection;
  const VecTransformContext* ctx;
  const double* point;
  VecDeviceBuffer* buffer;
  int mode;
  int hit;
};

int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
            void* buffer, void*, uint32_t mode, const VecStoredObject* rec) {
  const CloneBody b = Read(rec);
  VecTransformContext clone, placed;
  if (BuildMatrix(d, b, &clone) != VK_SUCCESS) return 0;
  PathEntry entry(b.group);
  if (!entry.entered) return 0;
  Chain(&placed, clone, *ctx);
  HitWalk w{p, &placed, point, static_cast<VecDeviceBuffer*>(buffer), static_cast<int>(mode), 0};
  VecGroup g{sizeof(VecGroup), b.group};
  V_VecEnumObjectsInGroup(
      d, &g,
      [](VecDrawing* dd, VecObject* h, void* user) {
        auto* walk = static_cast<HitWalk*>(user);
        int32_t st;
        VecStoredObject* o = VecResolveObject(dd, h, 0, &st);
        if (o && HitTestObjectChecked(dd, walk->projection, walk->ctx, walk->point, walk->buffer, nullptr, walk->mode,
                                      o)) {
          walk->hit = 1;
          return 0;
        }
        return 1;
      },
      &w, 0);
  return w.hit;
}

// Hands the group's objects to the raw enumeration under the clone's matrix;
// the clone itself is never handed out.
int EnumRaw(void* context, const VecStoredObject* rec) {
  auto* ctx = static_cast<VecRawEnumContext*>(context);
  VecCloneObject desc;
  std::memset(&desc, 0, sizeof(desc));
  int r = GetToDescriptor(ctx->drawing, rec, &desc);
  if (r != VK_SUCCESS) return r;
  const CloneBody b = Read(rec);
  VecTransformContext clone;
  r = BuildMatrix(ctx->drawing, b, &clone);
  if (r != VK_SUCCESS) return r;
  PathEntry entry(b.group);
  if (!entry.entered) return VK_SUCCESS;
  const VecTransformContext saved = ctx->transform;
  Chain(&ctx->transform, clone, saved);
  const bool outermost = ++ctx->cloneDepth == 1;
  if (outermost) {
    ctx->useObjectPen = (b.flags & kOwnPen) ? 0 : 1;
    if (b.flags & kOwnPen) ctx->pen = desc.pen;
    ctx->useObjectBrush = (b.flags & kOwnBrush) ? 0 : 1;
    if (b.flags & kOwnBrush) ctx->brush = desc.brush;
  }
  r = VK_SUCCESS;
  for (int32_t j = 0; r == VK_SUCCESS; j++) {
    VecContainer* g = VecGroupAt(ctx->drawing, b.group);
    if (!g || j >= g->objects.nSlotsInUse) break;
    if (auto* o = VecLiveAt<VecStoredObject>(g->objects, j)) r = VecEnumRawObject(ctx, o);
  }
  ctx->transform = saved;
  if (outermost) ctx->useObjectPen = ctx->useObjectBrush = 1;
  ctx->cloneDepth--;
  return r;
}

// Expansion: every object of the group, as the clone shows it, becomes a real
// object in the clone's layer; then the clone goes. The copies are made
// through the raw enumeration, which places them and imposes the clone's pen
// and brush the way drawing does.
struct Expansion {
  VecDrawing* d;
  VecLayer layer;
  VecObject clone;
  uint32_t cloneFlags;
  std::vector<VecObject> made;
};

int AddCopy(VecDrawing* d, void* desc, void* user) {
  auto* e = static_cast<Expansion*>(user);
  auto* h = static_cast<VecObject*>(desc);
  h->flags = e->clone.flags;
  if (e->cloneFlags & (kOwnPen | kOwnBrush)) h->drawMode = e->clone.drawMode;
  VecObject out{};
  int r = V_VecAddObjectA(d, &e->layer, h->kind, desc, &out);
  if (r == VK_SUCCESS && out.uStructSize) e->made.push_back(out);
  return r == 2 ? VK_SUCCESS : r;
}

int Expand(VecDrawing* d, const VecObject* handle, const VecTransformContext* caller, uint32_t explodeFlags) {
  int32_t st = VK_SUCCESS;
  VecStoredObject* rec = VecResolveObject(d, handle, 0, &st);
  if (!rec) return st;
  const CloneBody b = Read(rec);
  VecContainer* g = VecGroupAt(d, b.group);
  if (!g) return VK_ERR_VEC_NO_GROUP;
  if (g->objects.nLive == 0) return VecPendingAdd(d, &rec->header, 1, 0);
  Expansion e{d, VecLayer{sizeof(VecLayer), rec->header.layer}, rec->header, b.flags, {}};
  e.clone.uStructSize = sizeof(VecObject);
  if (rec->header.layer == -1) return VK_ERR_VEC_NO_LAYER;
  VecRawEnumContext ctx;
  std::memset(&ctx, 0, sizeof(ctx));
  ctx.drawing = d;
  VecBuildObjectMatrix(&ctx.transform, nullptr, nullptr, nullptr, nullptr);
  if (caller) ctx.transform = *caller;
  ctx.useObjectPen = ctx.useObjectBrush = 1;
  ctx.callback = AddCopy;
  ctx.user = &e;
  VecStoredObject image = *rec;  // adding copies may move the layer's table
  int r = EnumRaw(&ctx, &image);
  for (size_t i = 0; r == VK_SUCCESS && (explodeFlags & 0x400) && i < e.made.size(); i++) {
    int x = V_VecExplodeObject(d, &e.made[i], explodeFlags);
    if (x != VK_SUCCESS && x != 2) r = x;
  }
  if (r != VK_SUCCESS) {
    for (const VecObject& h : e.made) VecPendingAdd(d, &h, 1, 0);
    return r;
  }
  if (caller) {
    // Already in their final place: the transformation moves no vertex of
    // theirs a second time.
    for (const VecObject& h : e.made) VecPendingAdd(d, &h, 0, h.flags);
  }
  return VecPendingAdd(d, &e.clone, 1, 0);
}

int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  VecDumpBytes(s, rec->body, sizeof(CloneBody));
  return VecDumpPadObject(s, 200);
}

}  // namespace

void VecFillCloneKind(VecKindOps& o) {
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  o.EnumRaw = EnumRaw;
  VecFillPenBrushAttributes<VecCloneObject>(o);
  o.Release = Release;
  o.Transform = [](VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int) {
    const VecObject h = rec->header;
    return Expand(d, &h, ctx, 0);
  };
  o.DuplicateDescriptor = [](void* dst, const void* src) {
    std::memmove(dst, src, sizeof(VecCloneObject));
    return 1;
  };
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = [](VecDrawing* d, const VecObject* h, uint32_t flags) { return Expand(d, h, nullptr, flags); };
  o.FreeDescriptor = [](void*) {};
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = UpdateBounds;
  o.Store = Store;
  o.HitTest = HitTest;
  o.GetVertexRefs = [](const VecStoredObject*, int32_t* count, int32_t** indices) {
    *count = 0;
    *indices = nullptr;
    return 1;
  };
}
