// The text kind: lines of 8-bit text at a base point with a font, drawn as
// text or, in outline mode, as the filled glyph outlines laid out on a
// temporary renderer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"
#include "VecPolyDraw.h"
#include "VecText.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"

namespace {

// Flag bit that makes HitTest use the bounding box even when the text has a kept outline.
constexpr uint32_t kBoxHit = 0x10;
constexpr uint32_t kPoints = 0x80;
constexpr uint32_t kTaller = 0x100;
// This bit and kHeightFit are not acted on in the functions here. SetFromDescriptor only carries
// them over from the stored flags, together with kPoints.
constexpr uint32_t kWidthFit = 0x400;
constexpr uint32_t kHeightFit = 0x1000;

#pragma pack(push, 4)
// The body as it lies in the stored record, so the member order is part of the format. base must
// stay first, because GetVertexRefs hands out the start of the body as the vertex index. The run
// from flags to font must stay unbroken, because DumpSave writes it as one block. With 4-byte
// packing, flags sits at offset 12 and cache at 48.
struct TextBody {
  int32_t base;
  char* text;
  uint32_t flags;
  double height;
  double width;
  // In tenths of a degree, kept per text and apart from the font entry. Transform can then turn
  // the text without touching the font, and GetToDescriptor puts the angle back into the font it
  // returns.
  int32_t angle;
  int32_t pen, brush, font;
  // The owned outline, or null while the text is drawn with its font. Whether it is set decides
  // the path taken in Draw, Transform, HitTest and UpdateBounds.
  VecPolyPoint* cache;
};
#pragma pack(pop)
static_assert(sizeof(TextBody) == 56, "text body");

// Returns a copy of the body, but its text and cache pointers are still the record's own. A
// changed member reaches the record only through Write, and a copy goes stale once another
// function has written the body.
TextBody Read(const VecStoredObject* rec) { return VecReadBody<TextBody>(rec); }
void Write(VecStoredObject* rec, const TextBody& b) { VecWriteBody(rec, b); }
const VecTextObject* Desc(const void* p) { return static_cast<const VecTextObject*>(p); }

// Null and empty text both give null, so an empty text is stored as no text at all. A null result
// therefore means a failed allocation only when the source had characters, which is why callers
// test the source as well.
char* CopyText(const char* text) {
  if (!text || !*text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(V_LocalAlloc(n, 1, VK_SRC));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Takes the pointer by reference and clears it, so freeing twice through the same variable does
// nothing.
void FreeCache(VecPolyPoint*& cache) {
  if (!cache) return;
  VecPolyPointClear(cache);
  V_LocalFree(cache, VK_SRC);
  cache = nullptr;
}

// On success the caller owns the list in *slot. An outline already in *slot is overwritten without
// being freed, so the slot must be empty beforehand. When the list itself cannot be allocated,
// *slot is left as it was.
int CacheOutline(const VecTextObject* text, VecPolyPoint** slot, int normalise) {
  auto* list = static_cast<VecPolyPoint*>(V_LocalAllocInit(1, sizeof(VecPolyPoint), VK_SRC));
  if (!list) return VK_ERR_NO_MEMORY;
  int r = VecTextOutline(list, text, nullptr, nullptr, normalise);
  if (r != VK_SUCCESS) {
    FreeCache(list);
    *slot = nullptr;
    return r;
  }
  *slot = list;
  return VK_SUCCESS;
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  const VecTextObject* in = Desc(desc);
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  TextBody b{};
  // Minus one marks an attribute not held, so undo passes defined indices to VecAttribRelease
  // whatever has been filled in.
  b.pen = b.brush = b.font = -1;
  int r = VecAttribAdd(d, 1, &in->base, &b.base, &in->pen, &b.pen, &in->brush, &b.brush, &in->font, &b.font, nullptr,
                       nullptr);
  if (r != VK_SUCCESS) return r;
  // Gives back what the body has gathered so far: outline, text, then the attribute references. It
  // serves only after VecAttribAdd has succeeded; before that there is nothing to undo.
  auto undo = [&](int status) {
    FreeCache(b.cache);
    V_LocalFree(b.text, VK_SRC);
    VecAttribRelease(d, 1, &b.base, b.pen, b.brush, b.font, -1, 0);
    return status;
  };
  b.flags = in->flags;
  b.height = in->height;
  b.width = in->width;
  b.angle = in->font.font.escapement;
  b.text = CopyText(in->text);
  // Tells a failed copy from an empty text, for which CopyText also returns null.
  if (in->text && *in->text && !b.text) return undo(VK_ERR_NO_MEMORY);
  if (VecTextOutlineMode(d, b.flags)) {
    r = CacheOutline(in, &b.cache, 0);
    if (r != VK_SUCCESS) return undo(r);
  }
  // The body has to be in the record before the bounds are computed, because UpdateBounds reads it
  // from there. The bounds in turn must be ready before the record is stored.
  Write(&rec, b);
  VecKindOpsFor(VEC_KIND_TEXT).UpdateBounds(d, &rec);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  // Once stored, the record owns the text, the outline and the references, so undo runs on failure
  // only.
  return r == VK_SUCCESS ? r : undo(r);
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  TextBody b = Read(rec);
  int r = VecAttribRelease(d, 1, &b.base, b.pen, b.brush, b.font, -1, 0);
  V_LocalFree(b.text, VK_SRC);
  // The cleared pointers are written back so that the record no longer points at freed memory.
  b.text = nullptr;
  FreeCache(b.cache);
  Write(rec, b);
  return r;
}

// Fills everything but the header, which the caller sets. The text is a fresh copy that the caller
// must release with FreeDescriptor. An earlier o->text is overwritten, not freed. On failure the
// copy is already gone and the pointer is null.
int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  const TextBody b = Read(rec);
  auto* o = static_cast<VecTextObject*>(out);
  o->text = nullptr;
  if (b.text) {
    o->text = CopyText(b.text);
    if (!o->text) return VK_ERR_NO_MEMORY;
  }
  o->flags = b.flags;
  o->height = b.height;
  o->width = b.width;
  int r = VecGetVertex(d, b.base, &o->base);
  if (r == VK_SUCCESS) r = VecGetPen(d, b.pen, &o->pen);
  if (r == VK_SUCCESS) r = VecGetBrush(d, b.brush, &o->brush);
  if (r == VK_SUCCESS) r = VecGetFont(d, b.font, &o->font);
  if (r == VK_SUCCESS) {
    o->font.uStructSize = sizeof(VecFontDesc);
    // The angle comes from the text and not from the font entry, since Transform changes only the
    // former.
    o->font.font.escapement = b.angle;
  } else {
    V_LocalFree(o->text, VK_SRC);
    o->text = nullptr;
  }
  return r;
}

void FreeDescriptor(void* desc) {
  auto* o = static_cast<VecTextObject*>(desc);
  V_LocalFree(o->text, VK_SRC);
  o->text = nullptr;
}

void ComputeFromList(VecDrawing* d, VecStoredObject* rec, const VecPolyPoint* list, int32_t base) {
  // An outline without points, as a text of blanks may give, still gets bounds: those of the base
  // vertex alone.
  if (list->count >= 1) VecComputeBounds(d, rec, list->count, nullptr, list->points);
  else VecComputeBounds(d, rec, 1, &base, nullptr);
}

// Bounds come from the outline: the kept one, or one laid out for the purpose.
void UpdateBounds(VecDrawing* d, VecStoredObject* rec) {
  const TextBody b = Read(rec);
  if (b.cache) {
    ComputeFromList(d, rec, b.cache, b.base);
    return;
  }
  VecTextObject t;
  std::memset(&t, 0, sizeof(t));
  // GetToDescriptor leaves the header alone, so it is taken from the record before the outline is
  // laid out.
  t.header = rec->header;
  if (GetToDescriptor(d, rec, &t) != VK_SUCCESS) return;
  VecPolyPoint* cache = nullptr;
  int r = CacheOutline(&t, &cache, 0);
  // The layout no longer needs the descriptor, so it is freed before the result is tested and
  // neither path leaks the text copy. On an error the old bounds stay in place.
  FreeDescriptor(&t);
  if (r != VK_SUCCESS) return;
  if (cache->count >= 1) VecComputeBounds(d, rec, cache->count, nullptr, cache->points);
  else VecUpdateCentre(rec);
  FreeCache(cache);
}

// Changes the stored text piece by piece and notes in changed whether the outline is affected.
// There is no rollback: after a failure the pieces already replaced stay replaced. The body must
// therefore be written back on every exit that follows a replacement.
int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  const VecTextObject* in = Desc(desc);
  TextBody b = Read(rec);
  int moved = 0;
  int r = VecReplaceVertices(d, 1, &in->base, &b.base, &moved);
  if (r != VK_SUCCESS) return r;
  bool changed = moved != 0;
  const bool hasText = in->text && *in->text;
  // Without new text, this is a change only if some text is stored. With new text, it is a change
  // if nothing is stored or the strings differ. Null and empty count as the same.
  if (!hasText ? b.text != nullptr : (!b.text || std::strcmp(b.text, in->text) != 0)) {
    char* copy = hasText ? CopyText(in->text) : nullptr;
    if (hasText && !copy) {
      Write(rec, b);
      return VK_ERR_NO_MEMORY;
    }
    V_LocalFree(b.text, VK_SRC);
    b.text = copy;
    changed = true;
  }
  if (in->flags != b.flags) {
    // The three masked bits survive even if the descriptor lacks them, so they can be set here but
    // not cleared. Stored 0x480 with an incoming 0x1 gives 0x481.
    b.flags = in->flags | (b.flags & (kPoints | kWidthFit | kHeightFit));
    changed = true;
  }
  if (in->height != b.height || in->width != b.width) {
    b.height = in->height;
    b.width = in->width;
    changed = true;
  }
  int fontChanged = 0;
  r = VecReplaceFont(d, &in->font, &b.font, &fontChanged);
  if (r != VK_SUCCESS) {
    // The old string may already be freed and the vertex index replaced, so the record needs the
    // new body even though the call fails.
    Write(rec, b);
    return r;
  }
  if (fontChanged) b.angle = in->font.font.escapement, changed = true;
  if (changed) {
    // The old outline no longer fits the text, size or font. It is dropped here and laid out again
    // only in outline mode; otherwise the text goes back to being drawn with its font.
    FreeCache(b.cache);
    if (VecTextOutlineMode(d, b.flags)) {
      // A shallow copy with the stored text and the merged flags. The string belongs to the
      // record, so this descriptor must not go through FreeDescriptor.
      VecTextObject t = *in;
      t.text = b.text;
      t.flags = b.flags;
      r = CacheOutline(&t, &b.cache, 0);
    }
  }
  // Pen and brush come after the outline because they do not affect its shape and so never set
  // changed.
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b.pen);
  if (r == VK_SUCCESS) r = VecReplaceBrush(d, &in->brush, &b.brush);
  Write(rec, b);
  UpdateBounds(d, rec);
  return r;
}

int Duplicate(void* dst, const void* src) {
  const VecTextObject* s = Desc(src);
  // The copy is made before dst is touched, so dst stays as it was if memory runs out. The memmove
  // then brings over the source's text pointer, which is replaced at once so that the two
  // descriptors do not share a string.
  char* copy = CopyText(s->text);
  if (s->text && *s->text && !copy) return VK_ERR_NO_MEMORY;
  std::memmove(dst, src, sizeof(VecTextObject));
  static_cast<VecTextObject*>(dst)->text = copy;
  return VK_SUCCESS;
}

bool Uniform(const VecTransformContext* ctx) {
  // An exact comparison: scales that differ only by rounding count as non-uniform.
  return ctx->scale.x == ctx->scale.y && ctx->scale.y == ctx->scale.z;
}

// A temporary descriptor whose brush takes the pen's colour: the brush that
// fills an outline made for a rotation the font cannot follow.
int OutlineNow(VecDrawing* d, VecStoredObject* rec, int normalise) {
  TextBody b = Read(rec);
  VecTextObject t;
  std::memset(&t, 0, sizeof(t));
  t.header = rec->header;
  int r = GetToDescriptor(d, rec, &t);
  if (r != VK_SUCCESS) return r;
  // Turns the copy's brush into a plain one in the pen's colour. DrawText writes with the pen's
  // colour, so the filled outline keeps the look of the text.
  t.brush.kind = 0;
  t.brush.u.plain.style = 0;
  t.brush.u.plain.colour = t.pen.extended ? t.pen.u.ext.colour : t.pen.u.log.colour;
  // This replaces the record's own brush reference too, not just the one in the temporary
  // descriptor, so the text keeps the new brush from here on.
  r = VecReplaceBrush(d, &t.brush, &b.brush);
  if (r == VK_SUCCESS) r = CacheOutline(&t, &b.cache, normalise);
  FreeDescriptor(&t);
  // Written on failure as well, because the brush index may already have changed.
  Write(rec, b);
  return r;
}

// Has three outcomes. A plain uniform change keeps the text and transforms its outline; any other
// change to a text with an outline turns the record into a polydraw; a text without one gets a new
// angle and size. transformVertices says whether the base vertex is moved here or by the caller.
int Transform(VecDrawing* d, const VecTransformContext* ctx, VecStoredObject* rec, int transformVertices) {
  const bool uniform = Uniform(ctx);
  {
    TextBody b = Read(rec);
    if (uniform) b.height *= ctx->scale.x, b.width *= ctx->scale.x;
    Write(rec, b);
  }
  // A font can turn only about the z axis. For a turn about x or y an outline is made first, and
  // the code below then works on that.
  if (!Read(rec).cache && (ctx->rotation.x != 0 || ctx->rotation.y != 0)) {
    int r = OutlineNow(d, rec, 1);
    if (r != VK_SUCCESS) return r;
  }
  // Read again because OutlineNow may have given the record an outline and another brush.
  TextBody b = Read(rec);
  if (transformVertices) {
    VecPoint* v = VecLiveAt<VecPoint>(d->attribs.vertices, b.base);
    if (v) VecTransformPoint(ctx, v, v);
  }
  if (uniform && !VecRotationIsOblique(ctx, 0) && (ctx->rotation.z == 0 || (rec->header.flags & VEC_OBJ_TRANSFORMED))) {
    // The points are changed in place behind the record's pointer, so the body needs no Write
    // before the bounds are recomputed.
    VecTransformPolyPoint(ctx, b.cache);
    UpdateBounds(d, rec);
    return VK_SUCCESS;
  }
  if (b.cache) {
    if (!b.text) {
      UpdateBounds(d, rec);
      return VK_SUCCESS;
    }
    // Unless the caller moves the vertices here, it moves the new
    // polydraw's afterwards: the outline goes in as it is.
    if (transformVertices) VecTransformPolyPoint(ctx, b.cache);
    // A copy is needed because the call overwrites rec while it still needs the old record as its
    // source.
    const VecStoredObject image = *rec;
    int r = VecReplaceWithPolyDraw(d, rec, b.cache, b.pen, b.brush, &image, sizeof(image));
    if (r == VK_SUCCESS && !transformVertices) VecTransformBounds(&ctx->forward, rec);
    return r;
  }
  // The caller moves the base vertex by the whole transformation, its
  // translation included, so it is not moved by the translation here too.
  b.angle += static_cast<int32_t>(10 * ctx->rotation.z);
  // A uniform scale was applied at the top, so only the uneven case is left. Height follows the y
  // scale and width the x scale: a 10 by 4 text scaled by 2 in x and 3 in y becomes 30 by 8.
  if (!uniform) b.height *= ctx->scale.y, b.width *= ctx->scale.x;
  Write(rec, b);
  UpdateBounds(d, rec);
  return VK_SUCCESS;
}

int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
            void* buffer, void*, uint32_t mode, const VecStoredObject* rec) {
  const TextBody b = Read(rec);
  // The glyph shapes are tested only if an outline is kept and the box is not forced. Otherwise
  // the projected bounds decide, so a click between the letters also hits.
  if (!(b.flags & kBoxHit) && b.cache)
    return HitTestPolyPoints(d, p, ctx, point, static_cast<VecDeviceBuffer*>(buffer), b.cache, 1,
                             static_cast<int>(mode), 1);
  const VecPoint& lo = rec->boundsMin;
  const VecPoint& hi = rec->boundsMax;
  // Goes round the box in order so that the polygon does not cross itself. The left edge takes the
  // low z and the right edge the high z: bounds (0,0,0) to (4,2,1) give (0,0,0), (0,2,0), (4,2,1),
  // (4,0,1).
  const VecPoint corners[4] = {lo, {lo.x, hi.y, lo.z, 0}, hi, {hi.x, lo.y, hi.z, 0}};
  VecDevicePoint box[4];
  for (int i = 0; i < 4; i++) HitTestDevicePoint(p, ctx, &corners[i], &box[i]);
  return HitTestPointInPolygon(point, box, 4, 1);
}

int DrawOutline(Render* r, const VecStoredObject* rec, const TextBody& b) {
  const uint32_t flags = rec->header.flags;
  // A failed projection, or points not in front of the viewer, means there is nothing to draw,
  // which is not an error.
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, b.cache->count, nullptr, b.cache->points,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront)
    return VK_SUCCESS;
  const bool filled = !(r->drawing->stateFlags & 0x8000);
  VecPenDesc pen;
  // The object's own pen is used if the renderer allows it or the object insists through flag
  // 0x40. Flag 0x80 does the same for the brush.
  const bool withPen = r->useObjectPen || (flags & 0x40);
  if (withPen) {
    int s = VecGetPen(r->drawing, b.pen, &pen);
    if (s != VK_SUCCESS) return s;
  }
  if (r->useObjectBrush || (flags & 0x80)) {
    VecBrushDesc brush;
    int s = VecGetBrush(r->drawing, b.brush, &brush);
    if (s != VK_SUCCESS) return s;
    if (filled) r->FillObject(&brush, r->currentPass, &r->drawing->marker, flags, b.cache->types);
    else r->SelectObjectBrush(&brush, r->currentPass, &r->drawing->marker);
  }
  if (withPen) r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  if (filled)
    r->DrawPolyDraw(r->Points(), b.cache->types, std::min(r->PointCount(), b.cache->count), 1, 0,
                    (flags & 0x08) ? 1 : 0, 0);
  return VK_SUCCESS;
}

// Needs a non-null text, which Draw ensures by returning early when there is neither outline nor
// text.
int DrawText(Render* r, VecStoredObject* rec, const TextBody& b) {
  VecDrawing* d = r->drawing;
  VecFontDesc font;
  int s = VecGetFont(d, b.font, &font);
  if (s != VK_SUCCESS) return s;
  // A height of 10 with kTaller becomes 12. If it is also in points, 96 dpi makes that 12 * 96 /
  // 72 = 16 pixels.
  double height = (b.flags & kTaller) ? b.height * 1.2 : b.height;
  // A height in points becomes as many device pixels as the outline gives it.
  if (b.flags & kPoints) height = height * r->GetDpi() / 72;
  if (r->currentPass != 0) font.font.underline = 1;
  r->SetTextColor(r->GetPenColor());
  // The view's turn is added to the text's own, in whole degrees: a text angle of 300 in a view
  // turned by 12.7 degrees gives 300 + 120 = 420.
  const int32_t angle = b.angle + 10 * static_cast<int32_t>(r->viewTransform.rotation.z);
  font.font.escapement = font.font.orientation = angle;
  if (!r->SelectObjectFont(&font, b.flags, nullptr, b.width, height)) return VK_SUCCESS;
  int32_t m[8] = {};
  r->GetTextMetrics(m);
  const int32_t H = m[0], D = m[2];
  // Extra line spacing, used in advance below. Flag 0x8 adds half of H unless 0x4 is set too: with
  // H = 20, lines are 30 apart instead of 20.
  const int32_t offset = (b.flags & 0x4) ? 0 : ((b.flags & 0x8) ? H / 2 : 0);
  VecPoint base;
  if (VecGetVertex(d, b.base, &base) != VK_SUCCESS) return VK_SUCCESS;
  VecDevicePoint dev0{0, 0}, dmax{0, 0}, dmin{0, 0};
  HitTestDevicePoint(&r->viewProjection, &r->viewTransform, &base, &dev0);
  int n = 0;
  // Counts line breaks, not lines, which is the number of steps from the first line to the last.
  for (const char* p = b.text; *p; p++) n += *p == '\n';
  // Must come before the two projections below, which read the bounds.
  if (b.angle != 0) UpdateBounds(d, rec);
  HitTestDevicePoint(&r->viewProjection, &r->viewTransform, &rec->boundsMax, &dmax);
  HitTestDevicePoint(&r->viewProjection, &r->viewTransform, &rec->boundsMin, &dmin);
  const int32_t left = std::min(dmax.x, dmin.x);
  int32_t x0 = dev0.x, y0 = dev0.y;
  unsigned align;
  // The mask keeps the four low bits and 0x800, so unit and size flags do not disturb the choice:
  // 0x882 is handled as 0x802. Combinations not listed start at the left edge of the bounds.
  switch (b.flags & 0x80F) {
    case 0: align = 0; break;
    case 1: align = 2; break;
    case 2: align = 6; break;
    case 4:
    case 5:
    case 6:
      align = 8;
      x0 = left;
      // Raises the start so that the last line ends up at the anchor: three lines with H = 20 have
      // two breaks and start 40 pixels higher.
      y0 = std::max(dev0.y, std::min(dmax.y, dmin.y)) - n * H;
      break;
    case 10: align = 30, y0 = dev0.y + D / 2; break;
    case 0x800: align = 24; break;
    case 0x801: align = 26; break;
    case 0x802: align = 30; break;
    default: align = 24, x0 = left; break;
  }
  r->SetTextAlign(align);
  // The engine's fonts ignore the escapement: the lines are written level
  // from the start point and the device turns them about it.
  const double advance = H + offset;
  const double dx = 0, dy = advance;
  vkdrw::Matrix saved{};
  r->GetTransform(&saved);
  const bool turned = angle % 3600 != 0;
  // Whole turns need no matrix, so the device transform is left alone for 0 or 3600.
  if (turned) {
    vkdrw::Matrix m;
    V_Matrix_Identity(&m);
    // The rotation is about the start point, with the sign reversed and tenths turned into
    // degrees: 300 becomes -30. The saved transform is multiplied in afterwards, so whatever the
    // device already applied still holds.
    V_Matrix_RotateAt(&m, -angle / 10.0, x0, y0);
    V_Matrix_Multiply(&m, &saved);
    r->SetTransform(&m);
  }
  int line = 0;
  for (const char* p = b.text; *p;) {
    if (*p == '\n') {
      line++, p++;
      continue;
    }
    if (*p == '\r') {
      p++;
      continue;
    }
    const char* start = p;
    while (*p && *p != '\n' && *p != '\r') p++;
    // Far-off text from a damaged or extreme drawing is held to device range.
    auto device = [](double v) {
      // Only NaN differs from itself; it becomes 0. Converting NaN or an out-of-range double to
      // int is undefined in C++, hence the tests before the cast.
      if (!(v == v)) return 0;
      return v <= -2147483648.0 ? INT32_MIN : v >= 2147483647.0 ? INT32_MAX : static_cast<int>(v);
    };
    r->TextOut(device(x0 + line * dx), device(y0 + line * dy), start, static_cast<int>(p - start));
  }
  if (turned) r->SetTransform(&saved);
  return VK_SUCCESS;
}

int Draw(Render* r, const VecStoredObject* constRec) {
  auto* rec = const_cast<VecStoredObject*>(constRec);  // bounds and outline are refreshed while drawing
  VecDrawing* d = r->drawing;
  TextBody b = Read(rec);
  if (d->camera.target.x != 0 && d->camera.target.y != 0 && VecDrawCullTest(r, rec, b.pen)) return VK_SUCCESS;
  if (!b.cache) {
    if (!b.text) return VK_SUCCESS;
    const VecPoint& rot = r->viewTransform.rotation;
    // A tilted view or turned camera cannot be shown with a level font. The outline made here
    // stays in the record, so later draws take the outline path directly.
    if (rot.x != 0 || rot.y != 0 || VecCameraIsTurned(&d->camera)) {
      int s = OutlineNow(d, rec, 1);
      if (s != VK_SUCCESS) return s;
      // The local body predates the new outline and has to be fetched again.
      b = Read(rec);
      if (b.cache) UpdateBounds(d, rec);
    }
  }
  if (b.cache) return DrawOutline(r, rec, b);
  VecPenDesc pen;
  // The pen is selected before DrawText because that function takes its text colour from the
  // renderer's current pen.
  if (r->useObjectPen || (rec->header.flags & 0x40)) {
    int s = VecGetPen(d, b.pen, &pen);
    if (s != VK_SUCCESS) return s;
    r->SelectObjectPen(&pen, r->currentPass, &d->marker, 0);
  }
  if (r->useObjectBrush || (rec->header.flags & 0x80)) {
    VecBrushDesc brush;
    int s = VecGetBrush(d, b.brush, &brush);
    if (s != VK_SUCCESS) return s;
    r->SelectObjectBrush(&brush, r->currentPass, &d->marker);
  }
  return DrawText(r, rec, b);
}

int Explode(VecDrawing* d, const VecObject* handle, uint32_t flags) {
  // Only flag 0x400 breaks a text up. Without it the call succeeds and the text stays whole.
  if (!(flags & 0x400)) return VK_SUCCESS;
  VecTextObject t;
  std::memset(&t, 0, sizeof(t));
  t.header = *handle;
  t.header.uStructSize = sizeof(t);
  int r = V_VecGetObjectA(d, handle, VEC_KIND_TEXT, &t);
  if (r != VK_SUCCESS) return r;
  // A text in outline mode is left as it is, and the call still reports success.
  if (VecTextOutlineMode(d, t.flags)) {
    FreeDescriptor(&t);
    return VK_SUCCESS;
  }
  VecPolyPoint list;
  VecPolyPointInit(&list);
  r = V_VecCreatePolyPoint(&t.header, &list);
  if (r == VK_SUCCESS) {
    VecExplodeTarget target = VecExplodeTargetOf(d, t.header, &t.pen);
    target.layer = handle->layer;
    target.group = handle->group;
    r = VecExplodePolyPoint(target, &list);
  }
  VecPolyPointClear(&list);
  FreeDescriptor(&t);
  return VecFinishExplode(d, handle, r);
}

// Reports the text as it looks after the context's transform, without changing the record. An
// upright, evenly scaled text goes to the callback as text, anything else as a polydraw made from
// its outline.
int EnumRaw(void* context, const VecStoredObject* rec) {
  auto* ctx = static_cast<VecRawEnumContext*>(context);
  VecTextObject t;
  std::memset(&t, 0, sizeof(t));
  t.header = rec->header;
  t.header.uStructSize = sizeof(t);
  int r = GetToDescriptor(ctx->drawing, rec, &t);
  if (r != VK_SUCCESS) return r;
  // Kept because VecRawPoints works on t.base in place, while the outline further down has to be
  // laid out at the base as stored.
  const VecPoint base = t.base;
  VecRawPoints(ctx, &t.base, 1);
  VecRawPen(ctx, &t.pen);
  VecRawBrush(ctx, &t.brush);
  const VecTransformContext& tc = ctx->transform;
  if (Uniform(&tc)) {
    t.height *= tc.scale.x;
    t.width *= tc.scale.x;
    if (!VecRotationIsOblique(&tc, 0) && tc.rotation.z == 0) {
      r = ctx->callback(ctx->drawing, &t, ctx->user);
      // The descriptor lives only for the duration of the callback.
      FreeDescriptor(&t);
      return r;
    }
  }
  // A text without an outline of its own is laid out for the purpose.
  VecPolyPoint* cache = Read(rec).cache;
  VecPolyPoint* own = nullptr;
  if (!cache) {
    // Shares its string with t, so only t is freed at the end.
    VecTextObject plain = t;
    plain.base = base;
    r = CacheOutline(&plain, &own, 1);
    cache = own;
  }
  if (r == VK_SUCCESS) {
    VecPolyDrawObject p;
    r = VecPolyPointToPolyDraw(ctx->drawing, &tc, rec, Read(rec).pen, Read(rec).brush, cache, 1, &p);
    if (r == VK_SUCCESS) {
      p.header.slot = rec->header.slot;
      p.header.layer = rec->header.layer;
      p.header.group = rec->header.group;
      // Replaces the pen and brush taken from the record with those already passed through
      // VecRawPen and VecRawBrush.
      p.pen = t.pen;
      p.brush = t.brush;
      r = ctx->callback(ctx->drawing, &p, ctx->user);
      V_VecFreeObject(VEC_KIND_POLYDRAW, &p);
    }
  }
  // Frees only an outline made here. One kept by the record is merely borrowed through cache and
  // must survive.
  FreeCache(own);
  FreeDescriptor(&t);
  return r;
}

int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  const TextBody b = Read(rec);
  VecDumpBytes(s, &b.base, 4);
  // The length includes the terminating zero: "abc" gives 4, while a missing text gives 0 and no
  // bytes follow.
  const uint32_t n = b.text ? static_cast<uint32_t>(std::strlen(b.text)) + 1 : 0;
  VecDumpBlock(s, n);
  if (n) VecDumpBytes(s, b.text, n);
  // The 36 bytes from flags to font: 4 + 8 + 8 + 4 + 12. The two pointers lie outside this run,
  // and what they point at is written separately.
  VecDumpBytes(s, rec->body + 12, 36);
  VecPolyPointDumpSave(s, b.cache);
  return VecDumpPadObject(s, 180);
}

}  // namespace

// The outline still belongs to the record: the caller must not free it, and it may be null.
// Releasing or changing the text can free it.
VecPolyPoint* VecTextCachedOutline(const VecStoredObject* rec) { return Read(rec).cache; }

void VecFillTextKind(VecKindOps& o) {
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  o.EnumRaw = EnumRaw;
  o.GetAttributes = [](const void* desc, VecPenDesc* pen, VecBrushDesc* brush, VecFontDesc* font) {
    if (pen) *pen = Desc(desc)->pen;
    if (brush) *brush = Desc(desc)->brush;
    if (font) *font = Desc(desc)->font;
    return 1;
  };
  o.SetAttributes = [](void* desc, const VecPenDesc* pen, const VecBrushDesc* brush, const VecFontDesc* font) {
    auto* t = static_cast<VecTextObject*>(desc);
    if (pen) t->pen = *pen;
    if (brush) t->brush = *brush;
    if (font) t->font = *font;
    return 1;
  };
  o.Release = Release;
  o.Transform = Transform;
  o.DuplicateDescriptor = Duplicate;
  o.ValidateDescriptor = [](void* desc) {
    // Rejects only a null text. An empty string passes and is then stored as no text.
    return Desc(desc)->text ? static_cast<int>(VK_SUCCESS) : static_cast<int>(VK_ERR_INVALID_PARAMETER);
  };
  o.Explode = Explode;
  o.FreeDescriptor = FreeDescriptor;
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = UpdateBounds;
  o.Store = Store;
  o.HitTest = HitTest;
  // Gives the address of the index inside the record itself, so writing through it redirects the
  // text's base. This relies on base being the first member of TextBody.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    *count = 1;
    *indices = const_cast<int32_t*>(reinterpret_cast<const int32_t*>(rec->body));
    return 1;
  };
}
