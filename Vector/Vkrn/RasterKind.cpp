// The raster kind: a bitmap of the drawing's bitmap pool stretched over the
// box of two corners.
#include <cmath>

#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecKindOps.h"
#include "vkbitmap.h"

namespace {

// Lets a bitmap take part in a vector drawing as one more object kind. VecFillRasterKind installs
// the functions here in the kind table, and they work on this body: two vertex indices and one
// bitmap index into the drawing's pools, not the data itself. Storing adds pool entries and
// releasing gives them back, so each index has to be released once when it is replaced or dropped.
// The vertices must stay first, because VecBoxHitTest reads the body through the rectangle's
// layout.
struct RasterBody {
  int32_t vertices[2];
  int32_t bitmap;
};

RasterBody* Body(VecStoredObject* rec) { return reinterpret_cast<RasterBody*>(rec->body); }
const RasterBody* Body(const VecStoredObject* rec) { return reinterpret_cast<const RasterBody*>(rec->body); }

bool Owns(const BITMAPHANDLE& b) { return (b.Flags & VK_BMF_ALLOCATED) != 0; }

// Holds a bitmap fetched from the pool for the length of a scope. The zeroed descriptor makes Owns
// false until a fetch fills it, so early returns free nothing by mistake.
struct TempBitmap {
  VecBitmapDesc desc;
  TempBitmap() { std::memset(&desc, 0, sizeof(desc)); }
  ~TempBitmap() {
    if (Owns(desc.bitmap)) V_FreeBitmap(&desc.bitmap);
  }
};

// Replaces the pooled bitmap of the record by `bitmap`.
int ReplaceBitmap(VecDrawing* d, VecStoredObject* rec, const VecBitmapDesc* bitmap) {
  // The new bitmap goes in before the old one is released, so a failed add leaves the record with
  // a valid index.
  int32_t index = -1;
  int r = VecAttribAdd(d, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, bitmap, &index);
  if (r != VK_SUCCESS) return r;
  VecAttribRelease(d, 0, nullptr, -1, -1, -1, Body(rec)->bitmap, 0);
  Body(rec)->bitmap = index;
  return VK_SUCCESS;
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  // The const is cast away because the depth conversion below changes the caller's own bitmap in
  // place.
  auto* in = static_cast<VecRasterObject*>(const_cast<void*>(desc));
  BITMAPHANDLE& bm = in->bitmap.bitmap;
  // Uncommon depths are brought to 8 or 24 bits before pooling: 5 bits per pixel becomes 8, while
  // 16 or 48 becomes 24. Depths outside the list, such as 1, 8 or 24, pass unchanged, and a
  // descriptor without an allocated bitmap counts as depth 0 and is skipped.
  switch (Owns(bm) ? bm.BitsPerPixel : 0) {
    case 2: case 3: case 5: case 6: case 7: case 12: case 16: case 48: case 64: {
      int r = V_ColorResBitmap(&bm, nullptr, sizeof(BITMAPHANDLE), bm.BitsPerPixel < 9 ? 8 : 24, 0, nullptr, nullptr, 0);
      if (r != VK_SUCCESS) return r;
      break;
    }
    default: break;
  }
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  RasterBody* b = Body(&rec);
  VecPoint pts[2] = {in->p1, in->p2};
  int r = VecAttribAdd(d, 2, pts, b->vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &in->bitmap,
                       &b->bitmap);
  if (r != VK_SUCCESS) return r;
  VecComputeBounds(d, &rec, 2, nullptr, pts);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  // The record did not get into the container, so the pool entries just added have no owner and
  // must be given back here.
  if (r != VK_SUCCESS) VecAttribRelease(d, 2, b->vertices, -1, -1, -1, b->bitmap, 0);
  return r;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  auto* o = static_cast<VecRasterObject*>(out);
  const RasterBody* b = Body(rec);
  int r = VecGetVertex(d, b->vertices[0], &o->p1);
  if (r == VK_SUCCESS) r = VecGetVertex(d, b->vertices[1], &o->p2);
  if (r == VK_SUCCESS) r = VecGetBitmap(d, b->bitmap, &o->bitmap);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  auto* in = static_cast<const VecRasterObject*>(desc);
  VecPoint pts[2] = {in->p1, in->p2};
  int r = VecReplaceVertices(d, 2, pts, Body(rec)->vertices, nullptr);
  if (r == VK_SUCCESS) r = ReplaceBitmap(d, rec, &in->bitmap);
  // Runs even after a failure, since the vertices may already have changed when replacing the
  // bitmap fails.
  VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr);
  return r;
}

int Transform(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices) {
  int r = VecTransformRecordVertices(d, ctx, rec, transformVertices);
  // The corners alone can't express a turn of the picture, so a rotation about z also turns the
  // pixels. Without one the pooled bitmap stays as it is.
  if (r != VK_SUCCESS || ctx->rotation.z == 0) return r;
  TempBitmap t;
  r = VecGetBitmap(d, Body(rec)->bitmap, &t.desc);
  if (r != VK_SUCCESS || !Owns(t.desc.bitmap)) return r;
  // Whole degrees are turned into hundredths with the sign reversed: 30.7 is cut to 30 and gives
  // -3000.
  const int32_t hundredths = -100 * static_cast<int32_t>(std::trunc(ctx->rotation.z));
  r = V_RotateBitmap(&t.desc.bitmap, hundredths, 1, d->backgroundColour);
  if (r == VK_SUCCESS) r = ReplaceBitmap(d, rec, &t.desc);
  return r;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const RasterBody* b = Body(rec);
  if (VecDrawCullTest(r, rec, -1)) return VK_SUCCESS;
  // Having nothing to show counts as success here and below, because DrawLayers stops at the first
  // object that returns an error.
  if (VecProjectBox(r->drawing, &r->viewProjection, &r->viewTransform, b->vertices, nullptr, &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront)
    return VK_SUCCESS;
  TempBitmap t;
  if (VecGetBitmap(r->drawing, b->bitmap, &t.desc) != VK_SUCCESS || !Owns(t.desc.bitmap)) return VK_SUCCESS;
  VecPaintBitmapInPoints(r, &t.desc.bitmap, &r->viewTransform, &r->viewProjection.camera, rec->header.flags,
                         &r->pointBuffer.points);
  return VK_SUCCESS;
}

int Duplicate(void* dst, const void* src) {
  auto* s = static_cast<const VecRasterObject*>(src);
  VecRasterObject copy = *s;
  // The struct copy above shares the source's pixel data; clearing the handle before V_CopyBitmap
  // gives the duplicate its own, which FreeDescriptor can then free.
  std::memset(&copy.bitmap.bitmap, 0, sizeof(copy.bitmap.bitmap));
  if (Owns(s->bitmap.bitmap)) {
    int r = V_CopyBitmap(&copy.bitmap.bitmap, &s->bitmap.bitmap, sizeof(BITMAPHANDLE), 0);
    if (r != VK_SUCCESS) return r;
  }
  // Written last, so a failed bitmap copy leaves the destination untouched.
  std::memcpy(dst, &copy, sizeof(copy));
  return VK_SUCCESS;
}

}  // namespace

// Boils the raster down to a one-unit pen in a single colour by shrinking a fetched copy to one
// pixel and reading it. The pooled bitmap is not altered. Without an allocated bitmap it returns
// 2, with the pen already filled in except for its colour.
int VecRasterDotPen(VecDrawing* d, const VecStoredObject* raster, VecPenDesc* pen) {
  TempBitmap t;
  int r = VecGetBitmap(d, Body(raster)->bitmap, &t.desc);
  if (r != VK_SUCCESS) return r;
  std::memset(pen, 0, sizeof(*pen));
  pen->uStructSize = sizeof(VecPenDesc);
  pen->u.log.widthX = 1;
  pen->u.log.widthY = 1;
  BITMAPHANDLE& bm = t.desc.bitmap;
  if (!Owns(bm)) return 2;
  int status = VK_SUCCESS;
  if (bm.Width > 1 || bm.Height > 1) {
    if (bm.BitsPerPixel <= 8)
      status = V_IsGrayScaleBitmap(&bm) > 0 ? V_GrayScaleBitmap(&bm, 8)
                                            : V_ColorResBitmap(&bm, nullptr, sizeof(BITMAPHANDLE), 24, 0, nullptr,
                                                               nullptr, 0);
    if (status == VK_SUCCESS) status = V_SizeBitmap(&bm, 1, 1, 2);
  }
  pen->u.log.style = 0;
  // The mask keeps the low 24 bits, so 0x01FF8040 becomes 0xFF8040.
  pen->u.log.colour = static_cast<uint32_t>(V_GetPixelColor(&bm, 0, 0)) & 0xFFFFFF;
  return status;
}

void VecFillRasterKind(VecKindOps& o) {
  o.Draw = Draw;
  // 12 is the size of RasterBody, three 32-bit indices; it has to change along with the struct.
  o.DumpSave = [](void* s, const VecStoredObject* rec) { return VecDumpPlainBody(s, rec, 12); };
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    return VecRawEnumerate(c, rec, sizeof(VecRasterObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* o = static_cast<VecRasterObject*>(desc);
      VecRawPoints(ctx, &o->p1, 1);
      VecRawPoints(ctx, &o->p2, 1);
    });
  };
  // A raster has no pen, brush or font, so reading and setting them do nothing and report 1.
  o.GetAttributes = [](const void*, VecPenDesc*, VecBrushDesc*, VecFontDesc*) { return 1; };
  o.SetAttributes = [](void*, const VecPenDesc*, const VecBrushDesc*, const VecFontDesc*) { return 1; };
  o.Release = [](VecDrawing* d, VecStoredObject* rec) {
    return VecAttribRelease(d, 2, Body(rec)->vertices, -1, -1, -1, Body(rec)->bitmap, 0);
  };
  o.Transform = Transform;
  o.DuplicateDescriptor = Duplicate;
  o.ValidateDescriptor = [](void*) { return 1; };
  o.Explode = [](VecDrawing*, const VecObject*, uint32_t) { return 1; };
  o.FreeDescriptor = [](void* desc) {
    auto* o = static_cast<VecRasterObject*>(desc);
    if (Owns(o->bitmap.bitmap)) V_FreeBitmap(&o->bitmap.bitmap);
  };
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = [](VecDrawing* d, VecStoredObject* rec) { VecComputeBounds(d, rec, 2, Body(rec)->vertices, nullptr); };
  o.Store = Store;
  o.HitTest = VecBoxHitTest;
  // Hands out a pointer into the record itself, so it is good only while the record stays where it
  // is, and writing through it changes the record.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 2;
    *indices = const_cast<int32_t*>(Body(rec)->vertices);
    return 1;
  };
}
