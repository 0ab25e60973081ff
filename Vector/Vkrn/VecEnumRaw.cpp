// Raw enumeration of the visible objects for the print writers.
#include "VecEnumRaw.h"

#include "VecKindOps.h"

// The kind selects the operations table, so it is checked before the lookup; a bad kind is
// answered as an error, which ends the whole enumeration.
int VecEnumRawObject(VecRawEnumContext* ctx, const VecStoredObject* rec) {
  if (!VecKindValid(rec->header.kind)) return VK_ERR_VEC_BAD_KIND;
  return VecKindOpsFor(rec->header.kind).EnumRaw(ctx, rec);
}

// Works in place. Each point is copied first because VecTransformPoint writes into the slot it
// would otherwise be reading, and the copy also lets `word` be put back unchanged.
void VecRawPoints(const VecRawEnumContext* ctx, VecPoint* points, int count) {
  for (int i = 0; i < count; i++) {
    VecPoint in = points[i];
    VecTransformPoint(&ctx->transform, &points[i], &in);
    points[i].word = in.word;
  }
}

// The exchange runs in two directions: with useObjectPen set, the object keeps its pen and the
// context records it; with the flag clear, the recorded pen replaces the object's. VecRawBrush
// does the same with its own flag.
void VecRawPen(VecRawEnumContext* ctx, VecPenDesc* pen) {
  if (ctx->useObjectPen) ctx->pen = *pen;
  else *pen = ctx->pen;
}

void VecRawBrush(VecRawEnumContext* ctx, VecBrushDesc* brush) {
  if (ctx->useObjectBrush) ctx->brush = *brush;
  else *brush = ctx->brush;
}

int VecRawEnumerate(void* context, const VecStoredObject* rec, uint32_t size,
                    void (*adjust)(VecRawEnumContext* ctx, void* desc)) {
  auto* ctx = static_cast<VecRawEnumContext*>(context);
  VecDescriptorBuffer buf;
  std::memset(&buf, 0, sizeof(buf));
  auto* h = reinterpret_cast<VecObject*>(buf.bytes);
  *h = rec->header;
  // The copied header carries the size of the stored object, so this must follow the copy to
  // announce the typed descriptor instead.
  h->uStructSize = size;
  const VecKindOps& ops = VecKindOpsFor(rec->header.kind);
  int r = ops.GetToDescriptor(ctx->drawing, rec, buf.bytes);
  if (r != VK_SUCCESS) return r;
  adjust(ctx, buf.bytes);
  // The descriptor is freed whatever the callback answers, so a callback must not keep pointers
  // into it. An answer other than VK_SUCCESS stops the enumeration.
  r = ctx->callback(ctx->drawing, buf.bytes, ctx->user);
  ops.FreeDescriptor(buf.bytes);
  return r;
}

VK_API(int) V_VecEnumObjectsRaw(VecDrawing* d, VecEnumRawCallback callback, void* user) {
  if (!d || !callback) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecKindOpsInit();
    VecRawEnumContext ctx;
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.drawing = d;
    VecPoint one{1, 1, 1, 0}, zero{0, 0, 0, 0};
    VecBuildObjectMatrix(&ctx.transform, &one, &zero, &zero, &d->attribs.origin);
    ctx.pen.uStructSize = sizeof(VecPenDesc);
    ctx.pen.u.log.widthX = 1;
    ctx.pen.extended = 1;
    ctx.brush.uStructSize = sizeof(VecBrushDesc);
    ctx.brush.u.plain.colour = 0xFFFFFF;
    ctx.useObjectPen = 1;
    ctx.useObjectBrush = 1;
    ctx.callback = callback;
    ctx.user = user;
    for (int32_t i = 0; i < d->layers.nSlotsInUse; i++) {
      VecContainer* l = VecLayerAt(d, i);
      if (!l || !l->visible) continue;
      for (int32_t j = 0; j < l->objects.nSlotsInUse; j++) {
        l = VecLayerAt(d, i);
        auto* rec = l ? VecLiveAt<VecStoredObject>(l->objects, j) : nullptr;
        if (!rec || (rec->header.flags & (VEC_OBJ_HIDDEN | VEC_OBJ_EXCLUDED))) continue;
        int r = VecEnumRawObject(&ctx, rec);
        if (r != VK_SUCCESS) return r;
      }
    }
    return VK_SUCCESS;
  });
}
