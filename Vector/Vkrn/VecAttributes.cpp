// The drawing's attribute pools: vertices, pens, brushes, fonts and bitmaps,
// shared between objects by reference count.
#include <cstdlib>
#include <strings.h>

#include "VecInternal.h"
#include "vkbitmap.h"
#include "vkregion.h"

// Keeps the pens, brushes, fonts, bitmaps and vertices of a drawing in pools and hands out indices
// to them. VecAttribAdd takes one reference on each attribute it is given and VecAttribRelease
// gives them back; a slot is removed when its last reference goes. Equal pens, brushes and fonts
// share a slot, while bitmaps each get their own. With a palette set, pen and brush colours are
// mapped to palette entries first, and a cache on the drawing remembers which requested colour led
// to which slot. The VecReplace functions take the new reference before they drop the old one.
void VecGetDefaultFaceName(char* face, int reserved, int fixedPitch);

namespace {

// Holds count records of three integers each, laid end to end in entries, so record i starts at
// entries + 3 * i. CacheAppend describes the three values; the flag is 1 for pens and 0 for
// brushes.
struct BrushCache {
  uint32_t count;
  int32_t* entries;
};

// Leaves the five tables without storage, so it may only run on a store that owns none or has just
// been freed.
void ResetTables(VecAttribStore* s) {
  V_VecArrayReset(&s->vertices, sizeof(VecPoint), 1000, VEC_EMPTY_MARKER);
  V_VecArrayReset(&s->pens, sizeof(VecPenEntry), 100, VEC_EMPTY_MARKER);
  V_VecArrayReset(&s->brushes, sizeof(VecBrushEntry), 100, VEC_EMPTY_MARKER);
  V_VecArrayReset(&s->fonts, sizeof(VecFontEntry), 100, VEC_EMPTY_MARKER);
  V_VecArrayReset(&s->bitmaps, sizeof(VecBitmapEntry), 100, VEC_EMPTY_MARKER);
}

// An extended pen with fewer than two dashes is compared on its first 32 bytes, so differences
// behind them do not keep two pens apart.
size_t PenCompareBytes(const VecPenDesc& p) {
  if (!p.extended) return sizeof(VecLogPen);
  return p.u.ext.dashCount >= 2 ? sizeof(p.u) : 32;
}

// The extended flags are compared as truth values, so 1 and 2 count as the same. The rest is a
// byte comparison, which also sees padding and unused fields; callers should fill those
// consistently or equal pens will not be shared.
bool PensEqual(const VecPenDesc& a, const VecPenDesc& b) {
  if ((a.extended != 0) != (b.extended != 0)) return false;
  return std::memcmp(&a.u, &b.u, PenCompareBytes(b)) == 0;
}

// Tells which brushes carry a slots array that the pool must copy on adding and free on release.
// AddBrushPlain, FreeBrushContents and the replace and read functions all rely on this one test,
// so a new owning pattern kind has to be added here.
bool PatternOwnsSlots(const VecBrushDesc& b) {
  return b.kind == 3 && (b.u.pattern.patternKind == 5 || b.u.pattern.patternKind == 0xFFFFFF);
}

bool BrushesEqual(const VecBrushDesc& a, const VecBrushDesc& b) {
  if (a.kind != b.kind) return false;
  switch (b.kind) {
    case 0:
    case 2: return std::memcmp(&a.u, &b.u, 16) == 0;
    case 3:
      // The slots are compared by pointer and not by content. A pooled owning pattern has its own
      // copy, so a caller's separate array does not match it, but a description read back through
      // VecGetBrush does.
      return std::memcmp(&a.u, &b.u, offsetof(VecPatternBrush, slots)) == 0 && a.u.pattern.slots == b.u.pattern.slots;
    default: return false;  // bitmap tiles are kept apart
  }
}

void FreeBrushContents(VecBrushDesc& b) {
  if (PatternOwnsSlots(b)) {
    std::free(b.u.pattern.slots);
    b.u.pattern.slots = nullptr;
  } else if (b.kind == 1 && (b.u.bitmap.Flags & VK_BMF_ALLOCATED)) {
    V_FreeBitmap(&b.u.bitmap);
  }
}



// Finds the palette's nearest colour and packs it with red in the low byte: red 0x10, green 0x20,
// blue 0x30 give 0x302010. A failed search falls back to entry 0, and an unreadable entry gives 0.
uint32_t PaletteColour(void* palette, uint32_t colour) {
  auto* pal = static_cast<HVKPALETTE>(palette);
  int index = GetNearestPaletteIndex(pal, colour & 0xFFFFFF);
  if (index == -1) index = 0;
  VK_PALETTEENTRY e;
  if (GetPaletteEntries(pal, static_cast<uint32_t>(index), 1, &e) == 0) return 0;
  return e.peRed | (e.peGreen << 8) | (e.peBlue << 16);
}

// Appends {requested colour, pool index, flag} to the drawing's cache; on
// failure the cache is dropped.
int32_t* CacheAppend(VecDrawing* d, uint32_t colour, int32_t flag) {
  auto* c = static_cast<BrushCache*>(d->pBrushCache);
  if (!c) {
    c = static_cast<BrushCache*>(std::calloc(1, sizeof(BrushCache)));
    if (!c) return nullptr;
    d->pBrushCache = c;
  }
  auto* grown = static_cast<int32_t*>(std::realloc(c->entries, (c->count + 1) * 3 * sizeof(int32_t)));
  if (!grown) {
    std::free(c->entries);
    std::free(c);
    d->pBrushCache = nullptr;
    return nullptr;
  }
  c->entries = grown;
  int32_t* e = grown + 3 * c->count++;
  e[0] = static_cast<int32_t>(colour);
  // No pool index is known yet; the caller fills it in once the pool has accepted the attribute.
  e[1] = -1;
  e[2] = flag;
  return e;
}

uint32_t& PenColour(VecPenDesc& p) { return p.extended ? p.u.ext.colour : p.u.log.colour; }

int32_t AddPenPlain(VecDrawing* d, const VecPenDesc& pen);

// With a palette, the pool holds the mapped colour and not the requested one. The cache search
// therefore puts the requested colour into a copy of the pooled pen before comparing, and a hit
// needs no palette lookup. If 0x0000FE was mapped to 0x0000FF, a second request for 0x0000FE with
// the same other fields finds the same slot.
int32_t AddPen(VecDrawing* d, const VecPenDesc& pen) {
  if (!d->pPalette) return AddPenPlain(d, pen);
  VecPenDesc want = pen;
  uint32_t requested = PenColour(want);
  if (auto* c = static_cast<BrushCache*>(d->pBrushCache)) {
    for (uint32_t i = 0; i < c->count; i++) {
      int32_t* e = c->entries + 3 * i;
      if (e[2] != 1 || static_cast<uint32_t>(e[0]) != requested) continue;
      auto* entry = VecLiveAt<VecPenEntry>(d->attribs.pens, e[1]);
      // Cache records are not deleted when a pen is released, so a record may name a slot that is
      // no longer live.
      if (!entry) continue;
      VecPenDesc pooled = entry->pen;
      PenColour(pooled) = requested;
      if (PensEqual(pooled, want)) {
        entry->refCount++;
        return e[1];
      }
    }
  }
  int32_t* slot = CacheAppend(d, requested, 1);
  if (!slot) return VK_ERR_NO_MEMORY;
  PenColour(want) = PaletteColour(d->pPalette, requested);
  int32_t index = AddPenPlain(d, want);
  // The record pointer is still good here because AddPenPlain does not touch the cache.
  if (index >= 0) slot[1] = index;
  return index;
}

// Searches the whole pool for an equal pen before appending. Two requested colours that map to the
// same palette entry meet here and share one slot.
int32_t AddPenPlain(VecDrawing* d, const VecPenDesc& pen) {
  VecArray& t = d->attribs.pens;
  for (int32_t i = 0; i < t.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecPenEntry>(t, i);
    if (e && PensEqual(e->pen, pen)) {
      e->refCount++;
      return i;
    }
  }
  VecPenEntry e;
  e.pen = pen;
  e.pen.uStructSize = sizeof(VecPenDesc);
  e.refCount = 1;
  return V_VecArrayAdd(&t, &e, sizeof(e));
}

int32_t AddBrushPlain(VecDrawing* d, const VecBrushDesc& brush);

// Brushes without a colour word skip the mapping. Of the others, only kind 0 is looked up in the
// cache and has its pool index recorded; kinds 2 and 3 are mapped afresh each time, and their
// records keep the index -1.
int32_t AddBrush(VecDrawing* d, const VecBrushDesc& brush) {
  if (!d->pPalette) return AddBrushPlain(d, brush);
  VecBrushDesc want = brush;
  uint32_t* word = nullptr;
  if (!VecBrushColourWord(&want, &word)) return AddBrushPlain(d, brush);
  uint32_t requested = *word;
  if (auto* c = static_cast<BrushCache*>(d->pBrushCache)) {
    for (uint32_t i = 0; i < c->count && brush.kind == 0; i++) {
      int32_t* e = c->entries + 3 * i;
      if (e[2] != 0 || static_cast<uint32_t>(e[0]) != requested) continue;
      auto* entry = VecLiveAt<VecBrushEntry>(d->attribs.brushes, e[1]);
      if (!entry || entry->brush.kind != 0) continue;
      VecLogBrush pooled = entry->brush.u.plain;
      pooled.colour = requested;
      if (std::memcmp(&pooled, &want.u.plain, sizeof(pooled)) == 0) {
        entry->refCount++;
        return e[1];
      }
    }
  }
  int32_t* slot = CacheAppend(d, requested, 0);
  if (!slot) return VK_ERR_NO_MEMORY;
  *word = PaletteColour(d->pPalette, requested);
  int32_t index = AddBrushPlain(d, want);
  if (index >= 0 && brush.kind == 0) slot[1] = index;
  return index;
}

// The new entry gets its own copy of whatever the brush owns, so the caller keeps its slots array
// or bitmap and may free it afterwards. Bitmap brushes never compare equal and so always take a
// new slot.
int32_t AddBrushPlain(VecDrawing* d, const VecBrushDesc& brush) {
  VecArray& t = d->attribs.brushes;
  for (int32_t i = 0; i < t.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecBrushEntry>(t, i);
    if (e && BrushesEqual(e->brush, brush)) {
      e->refCount++;
      return i;
    }
  }
  VecBrushEntry e;
  e.brush = brush;
  e.brush.uStructSize = sizeof(VecBrushDesc);
  e.refCount = 1;
  if (PatternOwnsSlots(brush) && brush.u.pattern.count > 0 && brush.u.pattern.slots) {
    // Each slot takes 8 bytes, so a count of 3 copies 24.
    size_t bytes = static_cast<size_t>(brush.u.pattern.count) * 8;
    e.brush.u.pattern.slots = std::malloc(bytes);
    if (!e.brush.u.pattern.slots) return VK_ERR_NO_MEMORY;
    std::memcpy(e.brush.u.pattern.slots, brush.u.pattern.slots, bytes);
  } else if (PatternOwnsSlots(brush)) {
    e.brush.u.pattern.slots = nullptr;
  } else if (brush.kind == 1) {
    std::memset(&e.brush.u.bitmap, 0, sizeof(e.brush.u.bitmap));
    if (brush.u.bitmap.Flags & VK_BMF_ALLOCATED) {
      int r = V_CopyBitmap(&e.brush.u.bitmap, &brush.u.bitmap, sizeof(BITMAPHANDLE), 0);
      if (r != VK_SUCCESS) return r;
      // Depths of 2 to 7 listed here become 8 bits and the larger ones 24. Depths 1, 4, 8 and 24
      // are stored as they come.
      switch (e.brush.u.bitmap.BitsPerPixel) {
        case 2: case 3: case 5: case 6: case 7: case 12: case 16: case 32: case 48: case 64:
          r = VecBitmapNormaliseDepth(&e.brush.u.bitmap);
          break;
        default: break;
      }
      if (r != VK_SUCCESS) {
        V_FreeBitmap(&e.brush.u.bitmap);
        return r;
      }
    }
  }
  int32_t r = V_VecArrayAdd(&t, &e, sizeof(e));
  // The pool did not take the entry, so the copies made above still belong to this call.
  if (r < 0) FreeBrushContents(e.brush);
  return r;
}

// The mapper works on a copy of the font. If it fails, the unmapped font is still searched for in
// the pool, and the mapper's status is returned only when no equal font exists. The index needs
// its own output because the return value may be that status.
int AddFont(VecDrawing* d, const VecFontDesc& font, int32_t* index) {
  VecLogFont lf = font.font;
  int mapperAnswer = VK_SUCCESS;
  if (d->pfnFontMapper) {
    mapperAnswer = d->pfnFontMapper(d, &lf, d->pFontMapperUser);
    if (mapperAnswer != VK_SUCCESS) lf = font.font;
  }
  // The name may fill the whole array, and the code below reads it as a string.
  lf.faceName[sizeof(lf.faceName) - 1] = 0;
  if (!lf.faceName[0]) VecGetDefaultFaceName(lf.faceName, sizeof(lf.faceName), (lf.pitchAndFamily & 0xF) == 1);
  VecArray& t = d->attribs.fonts;
  for (int32_t i = 0; i < t.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecFontEntry>(t, i);
    // The first 28 bytes must match exactly but the face name ignores case, so "mono" and "MONO"
    // with equal settings share a slot.
    if (e && std::memcmp(&e->font.font, &lf, 28) == 0 &&
        strncasecmp(e->font.font.faceName, lf.faceName, sizeof(lf.faceName)) == 0) {
      e->refCount++;
      *index = i;
      return VK_SUCCESS;
    }
  }
  if (mapperAnswer != VK_SUCCESS) return mapperAnswer;
  VecFontEntry e;
  e.font.uStructSize = sizeof(VecFontEntry);
  e.font.font = lf;
  e.refCount = 1;
  int32_t r = V_VecArrayAdd(&t, &e, sizeof(e));
  if (r < 0) return r;
  *index = r;
  return VK_SUCCESS;
}

// Adds a separate copy each time without looking for an equal bitmap. A description without
// allocated pixels is stored as an empty handle, and the copy is freed again if the pool cannot
// grow.
int32_t AddBitmap(VecDrawing* d, const VecBitmapDesc& b) {
  VecBitmapEntry e;
  std::memset(&e, 0, sizeof(e));
  e.bitmap.uStructSize = sizeof(VecBitmapEntry);
  e.refCount = 1;
  if (b.bitmap.Flags & VK_BMF_ALLOCATED) {
    int r = V_CopyBitmap(&e.bitmap.bitmap, &b.bitmap, sizeof(BITMAPHANDLE), 0);
    if (r != VK_SUCCESS) return r;
  }
  int32_t index = V_VecArrayAdd(&d->attribs.bitmaps, &e, sizeof(e));
  if (index < 0 && (e.bitmap.bitmap.Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(&e.bitmap.bitmap);
  return index;
}

template <typename Entry>
int ReleaseEntry(VecArray& t, int32_t index, int bad, void (*onFree)(Entry&) = nullptr) {
  auto* e = VecLiveAt<Entry>(t, index);
  if (!e) return bad;
  if (--e->refCount <= 0) {
    // The contents must be freed before the removal, which overwrites the first four bytes of the
    // entry.
    if (onFree) onFree(*e);
    V_VecArrayRemove(&t, index);
  }
  return VK_SUCCESS;
}

}  // namespace

void VecAttribStoreReset(VecAttribStore* s) {
  std::memset(s, 0, sizeof(*s));
  s->uStructSize = sizeof(VecAttribStore);
  ResetTables(s);
}

void VecAttribStoreFree(VecAttribStore* s) {
  // Pixels and pattern slots hang off the entries, so they are freed while the tables that lead to
  // them still exist.
  for (int32_t i = 0; i < s->brushes.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBrushEntry>(s->brushes, i)) FreeBrushContents(e->brush);
  for (int32_t i = 0; i < s->bitmaps.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBitmapEntry>(s->bitmaps, i))
      if (e->bitmap.bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&e->bitmap.bitmap);
  V_VecArrayFree(&s->vertices);
  V_VecArrayFree(&s->pens);
  V_VecArrayFree(&s->fonts);
  V_VecArrayFree(&s->brushes);
  V_VecArrayFree(&s->bitmaps);
  VecAttribStoreReset(s);
}

// Does nothing once the drawing has no palette, so it has to run before pPalette is cleared.
void VecFreeBrushCache(VecDrawing* d) {
  auto* c = static_cast<BrushCache*>(d->pBrushCache);
  if (!c || !d->pPalette) return;
  std::free(c->entries);
  std::free(c);
  d->pBrushCache = nullptr;
}

// Points word into b itself, so writing through it recolours that brush. The result is 1 or 0 for
// found or not, not a status code.
int VecBrushColourWord(VecBrushDesc* b, uint32_t** word) {
  switch (b->kind) {
    case 0: *word = &b->u.plain.colour; return 1;
    case 2: *word = &b->u.gradient.colour1; return 1;
    case 3: *word = &b->u.pattern.background.colour; return 1;
    default: return 0;
  }
}

// The count sits in the low 31 bits of word, and the top bit is left out of the test for the last
// reference. Releasing 0x80000002 leaves 0x80000001, and the next release removes the vertex.
int VecVertexRef(VecAttribStore* s, int32_t index, int raise) {
  auto* v = VecLiveAt<VecPoint>(s->vertices, index);
  if (!v) return VK_ERR_VEC_BAD_VERTEX;
  if (raise) {
    v->word++;
  } else if ((v->word & 0x7FFFFFFF) <= 1) {
    V_VecArrayRemove(&s->vertices, index);
  } else {
    v->word--;
  }
  return VK_SUCCESS;
}

// Stops at the first bad index; the references before it have already been given up.
int VecVertexReleaseList(VecDrawing* d, int count, const int32_t* indices) {
  for (int i = 0; i < count; i++) {
    int r = VecVertexRef(&d->attribs, indices[i], 0);
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}

// Returns a vertex whose count has not been raised yet, so the caller must follow with
// VecVertexRef. In bindVerticesMode 0 a vertex with exactly equal coordinates is shared; other
// modes always append.
static int32_t AddVertex(VecDrawing* d, const VecPoint& p) {
  VecArray& t = d->attribs.vertices;
  if (d->bindVerticesMode == 0) {
    for (int32_t i = 0; i < t.nSlotsInUse; i++) {
      auto* v = VecLiveAt<VecPoint>(t, i);
      if (v && v->x == p.x && v->y == p.y && v->z == p.z) return i;
    }
  }
  VecPoint v{p.x, p.y, p.z, 0};
  return V_VecArrayAdd(&t, &v, sizeof(v));
}

// With points, vertices are looked up or added and their indices written out; without points,
// indices names existing vertices that gain a reference. On failure the references taken so far
// are released and the first error is returned. The four attribute outputs are written only on
// success, but indices may already be partly overwritten.
int VecAttribAdd(VecDrawing* d, int count, const VecPoint* points, int32_t* indices, const VecPenDesc* pen,
                 int32_t* penIndex, const VecBrushDesc* brush, int32_t* brushIndex, const VecFontDesc* font,
                 int32_t* fontIndex, const VecBitmapDesc* bitmap, int32_t* bitmapIndex) {
  int taken = 0;
  int32_t p = -1, b = -1, f = -1, bm = -1;
  auto undo = [&](int status) {
    VecAttribRelease(d, taken, indices, p, b, f, bm, 0);
    return status;
  };
  for (int i = 0; i < count; i++) {
    int32_t idx = points ? AddVertex(d, points[i]) : indices[i];
    if (idx < 0) return undo(idx);
    int r = VecVertexRef(&d->attribs, idx, 1);
    if (r != VK_SUCCESS) return undo(r);
    indices[i] = idx;
    taken++;
  }
  if (pen) {
    // An extended pen with 7 in the low four bits of its style must bring 1 to 8 dashes.
    if (pen->extended && (pen->u.ext.style & 0xF) == 7 && (pen->u.ext.dashCount < 1 || pen->u.ext.dashCount > 8))
      return undo(VK_ERR_INVALID_PARAMETER);
    int32_t r = AddPen(d, *pen);
    if (r < 0) return undo(r);
    p = r;
  }
  if (brush) {
    int32_t r = AddBrush(d, *brush);
    if (r < 0) return undo(r);
    b = r;
  }
  if (font) {
    int32_t idx = -1;
    int r = AddFont(d, *font, &idx);
    if (r != VK_SUCCESS) return undo(r);
    f = idx;
  }
  if (bitmap) {
    int32_t r = AddBitmap(d, *bitmap);
    if (r < 0) return undo(r);
    bm = r;
  }
  if (penIndex && pen) *penIndex = p;
  if (brushIndex && brush) *brushIndex = b;
  if (fontIndex && font) *fontIndex = f;
  if (bitmapIndex && bitmap) *bitmapIndex = bm;
  return VK_SUCCESS;
}

// An index of -1 means there is nothing to release. The first failure ends the work, so the
// attributes after it keep their references. With freeList set, indices must come from malloc and
// is freed even when a vertex was bad.
int VecAttribRelease(VecDrawing* d, int count, int32_t* indices, int32_t pen, int32_t brush, int32_t font,
                     int32_t bitmap, int freeList) {
  int r = indices ? VecVertexReleaseList(d, count, indices) : VK_SUCCESS;
  if (freeList) std::free(indices);
  if (r == VK_SUCCESS && pen != -1) r = ReleaseEntry<VecPenEntry>(d->attribs.pens, pen, VK_ERR_VEC_BAD_PEN);
  if (r == VK_SUCCESS && brush != -1)
    r = ReleaseEntry<VecBrushEntry>(d->attribs.brushes, brush, VK_ERR_VEC_BAD_BRUSH, [](VecBrushEntry& e) {
      FreeBrushContents(e.brush);
      e.brush.kind = 0;
    });
  if (r == VK_SUCCESS && font != -1) r = ReleaseEntry<VecFontEntry>(d->attribs.fonts, font, VK_ERR_VEC_BAD_FONT);
  if (r == VK_SUCCESS && bitmap != -1)
    r = ReleaseEntry<VecBitmapEntry>(d->attribs.bitmaps, bitmap, VK_ERR_VEC_BAD_BITMAP, [](VecBitmapEntry& e) {
      if (e.bitmap.bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&e.bitmap.bitmap);
    });
  return r;
}

int VecGetVertex(const VecDrawing* d, int32_t index, VecPoint* out) {
  auto* v = VecLiveAt<VecPoint>(d->attribs.vertices, index);
  if (!v) return VK_ERR_VEC_BAD_VERTEX;
  *out = *v;
  return VK_SUCCESS;
}

int VecGetVertices(const VecDrawing* d, int count, const int32_t* indices, VecPoint* out) {
  if (!indices || !out) return 0;
  for (int i = 0; i < count; i++) {
    int r = VecGetVertex(d, indices[i], &out[i]);
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}

int VecGetPen(const VecDrawing* d, int32_t index, VecPenDesc* out) {
  auto* e = VecLiveAt<VecPenEntry>(d->attribs.pens, index);
  if (!e) return VK_ERR_VEC_BAD_PEN;
  *out = e->pen;
  return VK_SUCCESS;
}

// The copy is shallow: its slots pointer or bitmap still belongs to the pool. The caller must not
// free it, nor use it after the brush's last reference is released.
int VecGetBrush(const VecDrawing* d, int32_t index, VecBrushDesc* out, uint64_t* extra) {
  auto* e = VecLiveAt<VecBrushEntry>(d->attribs.brushes, index);
  if (!e) return VK_ERR_VEC_BAD_BRUSH;
  *out = e->brush;
  if (extra && PatternOwnsSlots(e->brush)) {
    extra[0] = e->brush.u.pattern.extra[0];
    extra[1] = e->brush.u.pattern.extra[1];
  }
  return VK_SUCCESS;
}

// Unlike VecGetBrush this copies the pixels, so the caller has to free the bitmap in out. An entry
// without pixels gives an empty handle.
int VecGetBitmap(const VecDrawing* d, int32_t index, VecBitmapDesc* out) {
  auto* e = VecLiveAt<VecBitmapEntry>(d->attribs.bitmaps, index);
  if (!e) return VK_ERR_VEC_BAD_BITMAP;
  std::memset(out, 0, sizeof(*out));
  out->uStructSize = sizeof(VecBitmapDesc);
  if (e->bitmap.bitmap.Flags & VK_BMF_ALLOCATED)
    return V_CopyBitmap(&out->bitmap, &e->bitmap.bitmap, sizeof(BITMAPHANDLE), 0);
  return VK_SUCCESS;
}

int VecGetFont(const VecDrawing* d, int32_t index, VecFontDesc* out) {
  auto* e = VecLiveAt<VecFontEntry>(d->attribs.fonts, index);
  if (!e) return VK_ERR_VEC_BAD_FONT;
  std::memset(out, 0, sizeof(*out));
  std::memcpy(out, &e->font, 32);
  std::memcpy(out->font.faceName, e->font.font.faceName, sizeof(out->font.faceName));
  return VK_SUCCESS;
}

// Leaves everything alone when the coordinates already match. Otherwise the new references are
// taken before the old ones are dropped: a shared vertex that stays in place goes from count 1 to
// 2 and back to 1, where the other order would remove it.
int VecReplaceVertices(VecDrawing* d, int count, const VecPoint* points, int32_t* indices, int* changed) {
  if (changed) *changed = 0;
  bool same = true;
  for (int i = 0; i < count && same; i++) {
    VecPoint v;
    same = VecGetVertex(d, indices[i], &v) == VK_SUCCESS && v.x == points[i].x && v.y == points[i].y &&
           v.z == points[i].z;
  }
  if (same) return VK_SUCCESS;
  int32_t* old = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (count ? count : 1)));
  if (!old) return VK_ERR_NO_MEMORY;
  std::memcpy(old, indices, sizeof(int32_t) * count);
  int r = VecAttribAdd(d, count, points, indices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
  if (r == VK_SUCCESS) {
    VecVertexReleaseList(d, count, old);
    if (changed) *changed = 1;
  } else {
    // The failed add has released its own references but may have overwritten some indices, so the
    // old ones are put back.
    std::memcpy(indices, old, sizeof(int32_t) * count);
  }
  std::free(old);
  return r;
}

// The index may be -1 on entry when there is no pen yet. It changes only after the new pen is in
// the pool, so a failure leaves the old pen in use.
int VecReplacePen(VecDrawing* d, const VecPenDesc* pen, int32_t* index) {
  auto* e = VecLiveAt<VecPenEntry>(d->attribs.pens, *index);
  if (e && PensEqual(e->pen, *pen)) return VK_SUCCESS;
  int32_t n = -1;
  int r = VecAttribAdd(d, 0, nullptr, nullptr, pen, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r != VK_SUCCESS) return r;
  if (*index != -1) VecAttribRelease(d, 0, nullptr, *index, -1, -1, -1, 0);
  *index = n;
  return VK_SUCCESS;
}

int VecReplaceBrush(VecDrawing* d, const VecBrushDesc* brush, int32_t* index) {
  auto* e = VecLiveAt<VecBrushEntry>(d->attribs.brushes, *index);
  // For a pattern with its own slots, equal bytes show only that the pointers agree, so such a
  // brush always goes through the add below.
  if (e && std::memcmp(&e->brush, brush, sizeof(VecBrushDesc)) == 0 && !PatternOwnsSlots(*brush)) return VK_SUCCESS;
  int32_t n = -1;
  int r = VecAttribAdd(d, 0, nullptr, nullptr, nullptr, nullptr, brush, &n, nullptr, nullptr, nullptr, nullptr);
  if (r != VK_SUCCESS) return r;
  // The release comes last also because brush may have been read from this very entry and share
  // its slots, which the add still has to copy.
  if (*index != -1) VecAttribRelease(d, 0, nullptr, -1, *index, -1, -1, 0);
  *index = n;
  return VK_SUCCESS;
}

// The shortcut compares the whole font, including the case of its name. A font differing only
// there goes through the add, may get the same index back, and still reports changed as 1.
int VecReplaceFont(VecDrawing* d, const VecFontDesc* font, int32_t* index, int* changed) {
  if (changed) *changed = 0;
  auto* e = VecLiveAt<VecFontEntry>(d->attribs.fonts, *index);
  if (e && std::memcmp(&e->font.font, &font->font, sizeof(VecLogFont)) == 0) return VK_SUCCESS;
  int32_t n = -1;
  int r = VecAttribAdd(d, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, font, &n, nullptr, nullptr);
  if (r != VK_SUCCESS) return r;
  if (*index != -1) VecAttribRelease(d, 0, nullptr, -1, -1, *index, -1, 0);
  *index = n;
  if (changed) *changed = 1;
  return VK_SUCCESS;
}

// A null mapper turns mapping off. Fonts already in the pool are not mapped again.
VK_API(int) V_VecSetFontMapperA(VecDrawing* d, VecFontMapper mapper, void* user) {
  if (!d) return 0;
  d->pfnFontMapper = mapper;
  d->pFontMapperUser = user;
  return VK_SUCCESS;
}

VK_API(int) V_VecGetFontMapperA(VecDrawing* d, VecFontMapper* out) {
  if (!d) return 0;
  if (out) *out = d->pfnFontMapper;
  return VK_SUCCESS;
}
