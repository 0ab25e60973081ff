// Reading vector dumps. The chunks are read into buffers that grow only as
// bytes arrive, so a hostile length costs no more memory than the stream
// holds. Every block the load allocates is tracked: after the drawing image
// is checked, the blocks its tables really own are kept and every other one
// (a block announced where no pointer belongs) is freed.
#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "VecDump.h"
#include "VecExtended.h"
#include "VecKindOps.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkregion.h"

namespace {

constexpr int kMaxDepth = 16;
constexpr uint32_t kPiece = 1u << 16;

struct Loader {
  VKRHANDLE stream;
  int mode;                              // 1 local allocator, else global
  std::map<void*, uint32_t> blocks;      // every block made, with its size
  std::map<void*, bool> claimed;

  ~Loader() { FreeUnclaimed(); }

  void FreeBlock(void* p) {
    if (mode == 1) V_LocalFree(p, VK_SRC);
    else V_GlobalFree(p);
  }
  void FreeUnclaimed() {
    for (auto& b : blocks)
      if (!claimed.count(b.first)) FreeBlock(b.first);
    blocks.clear();
    claimed.clear();
  }
  void KeepAll() {
    for (auto& b : blocks) claimed[b.first] = true;
  }

  int Read(void* out, uint32_t n) {
    return V_RedirectedRead(stream, out, static_cast<int32_t>(n)) == static_cast<int32_t>(n) ? VK_SUCCESS
                                                                                              : VK_ERR_FILE_READ;
  }

  // Fills `size` bytes of `out` from chunks.
  int Fill(std::vector<uint8_t>& out, uint32_t size, int depth) {
    out.clear();
    out.reserve(std::min<uint32_t>(size, kPiece));
    while (out.size() < size) {
      const uint32_t room = size - static_cast<uint32_t>(out.size());
      uint8_t tag;
      uint32_t n;
      if (Read(&tag, 1) != VK_SUCCESS) return VK_ERR_FILE_READ;
      if (tag == 0x33) {
        if (Read(&n, 4) != VK_SUCCESS) return VK_ERR_FILE_READ;
        if (n > room) return VK_ERR_DUMP_CHUNKS;
        for (uint32_t done = 0; done < n;) {
          const uint32_t piece = std::min(n - done, kPiece);
          const size_t at = out.size();
          out.resize(at + piece);
          if (Read(out.data() + at, piece) != VK_SUCCESS) return VK_ERR_FILE_READ;
          done += piece;
        }
      } else if (tag == 0x55) {
        if (room < 8) return VK_ERR_DUMP_CHUNKS;
        if (Read(&n, 4) != VK_SUCCESS) return VK_ERR_FILE_READ;
        void* block = nullptr;
        if (n > 0) {
          if (depth >= kMaxDepth) return VK_ERR_DUMP_CHUNKS;
          std::vector<uint8_t> inner;
          int r = Fill(inner, n, depth + 1);
          if (r != VK_SUCCESS) return r;
          block = mode == 1 ? V_LocalAlloc(n, 1, VK_SRC) : WinGlobalLock(V_GlobalAlloc(0, n));
          if (!block) return VK_ERR_NO_MEMORY;
          std::memcpy(block, inner.data(), n);
          blocks[block] = n;
        }
        const size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, &block, 8);
      } else {
        return VK_ERR_INVALID_PARAMETER;
      }
    }
    return VK_SUCCESS;
  }

  // The block a pointer field names must be one of ours, of the expected
  // size, and owned by one field only.
  bool Claim(void* p, uint64_t size) {
    if (!p) return size == 0;
    auto it = blocks.find(p);
    if (it == blocks.end() || it->second != size || claimed.count(p)) return false;
    claimed[p] = true;
    return true;
  }
};

// Checks an array image and takes its storage block; the live count is
// recounted from the slots.
bool CheckArray(Loader& L, VecArray& a, uint32_t elementSize) {
  if (a.uStructSize != sizeof(VecArray) || a.uElementSize != elementSize || a.uEmptyMarker != VEC_EMPTY_MARKER)
    return false;
  if (a.nCapacity < 0 || a.nSlotsInUse < 0 || a.nSlotsInUse > a.nCapacity || a.uGrowStep == 0 ||
      a.uGrowStep > (1u << 20))
    return false;
  if (!L.Claim(a.pStorage, uint64_t(a.nCapacity) * elementSize)) {
    a.pStorage = nullptr;  // not ours: never freed through the array
    a.nCapacity = a.nSlotsInUse = a.nLive = 0;
    return false;
  }
  int32_t live = 0;
  for (int32_t i = 0; i < a.nSlotsInUse; i++)
    if (VecSlotLive(VecAt<uint8_t>(a, i), a)) live++;
  a.nLive = live;
  if (a.nLastRemoved < -1 || a.nLastRemoved >= a.nSlotsInUse) a.nLastRemoved = -1;
  return true;
}

void ZeroArray(VecArray& a) { a.pStorage = nullptr, a.nCapacity = a.nSlotsInUse = a.nLive = 0; }

// Pointers inside attribute images mean nothing after loading.
void ScrubBrush(VecBrushDesc& b) {
  if (b.kind == 1) std::memset(&b.u.bitmap, 0, sizeof(b.u.bitmap));
  if (b.kind == 3) {
    b.u.pattern.slots = nullptr;
    b.u.pattern.count = 0;
  }
}

// Pool indices a stored body holds besides its vertices.
struct PoolRefs {
  int32_t pen = -1, brush = -1, bitmap = -1, font = -1;
  int32_t vertex = -1;  // a vertex the kind does not report as its own
};
PoolRefs PoolRefsOf(const VecStoredObject* rec) {
  auto at = [&](int offset) {
    int32_t v;
    std::memcpy(&v, rec->body + offset, 4);
    return v;
  };
  PoolRefs r;
  switch (rec->header.kind) {
    case VEC_KIND_VERTEX: r.pen = at(4); break;
    case VEC_KIND_LINE: r.pen = at(8); break;
    case VEC_KIND_RECTANGLE: r.pen = at(8), r.brush = at(12); break;
    case VEC_KIND_POLYLINE:
    case VEC_KIND_BEZIER: r.pen = at(12); break;
    case VEC_KIND_POLYGON: r.pen = at(12), r.brush = at(16); break;
    case VEC_KIND_RASTER: r.bitmap = at(8); break;
    case VEC_KIND_ARC:
    case VEC_KIND_ELLIPTICAL_ARC: r.pen = at(4); break;
    case VEC_KIND_ELLIPSE:
    case VEC_KIND_CIRCLE:
    case VEC_KIND_PIE:
    case VEC_KIND_CHORD: r.pen = at(4), r.brush = at(8); break;
    case VEC_KIND_TYPED_BEZIER:
    case VEC_KIND_SPLINE: r.pen = at(12); break;
    case VEC_KIND_POLYDRAW: r.pen = at(20), r.brush = at(24); break;
    case VEC_KIND_TEXT: r.pen = at(36), r.brush = at(40), r.font = at(44); break;
    case VEC_KIND_CLONE: r.vertex = at(0), r.pen = at(12), r.brush = at(16); break;
    default: break;
  }
  return r;
}

// Every pool index an object holds must name a live entry; the reference
// counts are then rebuilt from the objects, so that deleting them later
// can neither fail half-way nor free an entry still in use.
bool RebuildReferenceCounts(VecDrawing& img) {
  std::vector<int32_t> vertices(size_t(img.attribs.vertices.nSlotsInUse), 0);
  std::vector<int32_t> pens(size_t(img.attribs.pens.nSlotsInUse), 0);
  std::vector<int32_t> brushes(size_t(img.attribs.brushes.nSlotsInUse), 0);
  std::vector<int32_t> bitmaps(size_t(img.attribs.bitmaps.nSlotsInUse), 0);
  std::vector<int32_t> fonts(size_t(img.attribs.fonts.nSlotsInUse), 0);
  auto count = [](const VecArray& pool, std::vector<int32_t>& n, int32_t index) {
    if (index < 0 || !VecLiveAt<uint8_t>(pool, index)) return false;
    if (n[size_t(index)] == INT32_MAX) return false;
    n[size_t(index)]++;
    return true;
  };
  for (VecArray* table : {&img.layers, &img.groups})
    for (int32_t i = 0; i < table->nSlotsInUse; i++) {
      auto* c = VecLiveAt<VecContainer>(*table, i);
      for (int32_t j = 0; c && j < c->objects.nSlotsInUse; j++) {
        auto* rec = VecLiveAt<VecStoredObject>(c->objects, j);
        if (!rec) continue;
        int32_t n = 0;
        int32_t* refs = nullptr;
        VecKindOpsFor(rec->header.kind).GetVertexRefs(rec, &n, &refs);
        for (int32_t k = 0; k < n; k++)
          if (!count(img.attribs.vertices, vertices, refs[k])) return false;
        PoolRefs p = PoolRefsOf(rec);
        if ((p.pen != -1 && !count(img.attribs.pens, pens, p.pen)) ||
            (p.brush != -1 && !count(img.attribs.brushes, brushes, p.brush)) ||
            (p.bitmap != -1 && !count(img.attribs.bitmaps, bitmaps, p.bitmap)) ||
            (p.font != -1 && !count(img.attribs.fonts, fonts, p.font)) ||
            (p.vertex != -1 && !count(img.attribs.vertices, vertices, p.vertex)))
          return false;
      }
    }
  for (int32_t i = 0; i < img.attribs.vertices.nSlotsInUse; i++)
    if (auto* v = VecLiveAt<VecPoint>(img.attribs.vertices, i))
      v->word = int32_t((uint32_t(v->word) & 0x80000000u) | uint32_t(vertices[size_t(i)]));
  for (int32_t i = 0; i < img.attribs.pens.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecPenEntry>(img.attribs.pens, i)) e->refCount = pens[size_t(i)];
  for (int32_t i = 0; i < img.attribs.brushes.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBrushEntry>(img.attribs.brushes, i)) e->refCount = brushes[size_t(i)];
  for (int32_t i = 0; i < img.attribs.bitmaps.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBitmapEntry>(img.attribs.bitmaps, i)) e->refCount = bitmaps[size_t(i)];
  for (int32_t i = 0; i < img.attribs.fonts.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecFontEntry>(img.attribs.fonts, i)) e->refCount = fonts[size_t(i)];
  return true;
}

// Gives back the blocks an extended record claimed.
void ReleaseExtended(Loader& L, VecExtendedData* x) {
  for (void* p : {static_cast<void*>(x->description), static_cast<void*>(x->tooltip),
                  static_cast<void*>(x->tooltipText), static_cast<void*>(x->tooltipFrame),
                  static_cast<void*>(x->hyperlinks), static_cast<void*>(x)})
    if (p) L.claimed.erase(p);
}

bool KindLoadable(uint32_t kind) {
  return (kind >= VEC_KIND_VERTEX && kind <= VEC_KIND_POLYGON) || VecIsConicKind(kind) || kind == VEC_KIND_RASTER ||
         kind == VEC_KIND_TYPED_BEZIER || kind == VEC_KIND_SPLINE || kind == VEC_KIND_POLYDRAW ||
         kind == VEC_KIND_TEXT || kind == VEC_KIND_CLONE;
}

// Kinds whose body starts with a pointer to `count` vertex indices.
bool HasIndexArray(uint32_t kind) {
  return (kind >= VEC_KIND_POLYLINE && kind <= VEC_KIND_POLYGON) || kind == VEC_KIND_SPLINE;
}

struct IndexArray {
  int32_t* indices;
  int32_t count;
};
IndexArray IndexArrayOf(const VecStoredObject* rec) {
  IndexArray a;
  std::memcpy(&a.indices, rec->body, 8);
  std::memcpy(&a.count, rec->body + 8, 4);
  return a;
}

// Takes the extended record of an object and the blocks it owns; a record
// that does not check out is dropped (its blocks stay unclaimed and go).
bool ClaimExtended(Loader& L, VecStoredObject* rec) {
  void* p = rec->extended;
  if (!p) return true;
  rec->extended = nullptr;
  if (!L.Claim(p, sizeof(VecExtendedData))) return false;
  std::vector<void*> taken{p};
  auto* x = static_cast<VecExtendedData*>(p);
  auto fail = [&]() {
    for (void* t : taken) L.claimed.erase(t);
    return false;
  };
  for (char* text : {x->description, x->tooltip}) {
    if (!text) continue;
    auto it = L.blocks.find(text);
    if (it == L.blocks.end() || L.claimed.count(text)) return fail();
    L.claimed[text] = true;
    taken.push_back(text);
    text[it->second - 1] = 0;  // always terminated
  }
  for (void* h : {static_cast<void*>(x->tooltipText), static_cast<void*>(x->tooltipFrame)}) {
    if (!L.Claim(h, h ? sizeof(VecObject) : 0)) return fail();
    if (h) taken.push_back(h);
  }
  void* links = x->hyperlinks;
  if (!L.Claim(links, links ? uint64_t(x->hyperlinkCount) * sizeof(VecHyperlink) : 0)) return fail();
  if (!links) x->hyperlinkCount = 0;
  rec->extended = p;
  return true;
}

// A typed Bezier chain owns its degrees (segment count of them, each 2 to
// 65535) and 1 + their sum vertex indices.
void* DegreesOf(const VecStoredObject* rec) {
  void* p;
  std::memcpy(&p, rec->body + 16, 8);
  return p;
}
bool ClaimTypedBezier(Loader& L, VecStoredObject* rec) {
  IndexArray a = IndexArrayOf(rec);
  auto* degrees = static_cast<uint32_t*>(DegreesOf(rec));
  const bool tookDegrees = a.count > 0 && degrees && L.Claim(degrees, uint64_t(a.count) * 4);
  bool ok = tookDegrees;
  int64_t total = 1;
  for (int32_t i = 0; ok && i < a.count; i++) {
    ok = degrees[i] >= 2 && degrees[i] <= 0xFFFF;
    total += degrees[i];
  }
  ok = ok && total <= INT32_MAX && L.Claim(a.indices, uint64_t(total) * 4);
  if (!ok) {
    if (tookDegrees) L.claimed.erase(degrees);
    std::memset(rec->body, 0, 24);  // owns nothing
  }
  return ok;
}

template <class T>
T BodyAt(const VecStoredObject* rec, int offset) {
  T v;
  std::memcpy(&v, rec->body + offset, sizeof(T));
  return v;
}

// A polydraw owns `count` vertex indices and as many type bytes.
bool ClaimPolyDraw(Loader& L, VecStoredObject* rec) {
  auto* indices = BodyAt<void*>(rec, 0);
  const int32_t count = BodyAt<int32_t>(rec, 8);
  auto* types = BodyAt<void*>(rec, 12);
  const uint64_t n = count > 0 ? uint64_t(count) : 0;
  const bool tookIndices = count >= 0 && L.Claim(indices, n * 4);
  const bool ok = tookIndices && L.Claim(types, n);
  if (!ok) {
    if (tookIndices && indices) L.claimed.erase(indices);
    std::memset(rec->body, 0, 20);  // owns nothing
  }
  return ok;
}

// A text owns its characters and its outline (a point list with its points
// and types).
bool ClaimText(Loader& L, VecStoredObject* rec) {
  auto* text = BodyAt<char*>(rec, 4);
  auto* cache = BodyAt<VecPolyPoint*>(rec, 48);
  std::vector<void*> taken;
  bool ok = true;
  if (text) {
    auto it = L.blocks.find(text);
    ok = it != L.blocks.end() && !L.claimed.count(text);
    if (ok) {
      L.claimed[text] = true;
      taken.push_back(text);
      text[it->second - 1] = 0;  // always terminated
    }
  }
  if (ok && cache) {
    ok = L.Claim(cache, sizeof(VecPolyPoint)) && cache->count >= 0;
    if (L.claimed.count(cache)) taken.push_back(cache);
    const uint64_t n = ok ? uint64_t(cache->count) : 0;
    ok = ok && L.Claim(cache->points, n * sizeof(VecPoint));
    if (ok && cache->points) taken.push_back(cache->points);
    ok = ok && L.Claim(cache->types, n);
    if (ok && cache->types) taken.push_back(cache->types);
  }
  if (!ok) {
    for (void* t : taken) L.claimed.erase(t);
    std::memset(rec->body + 4, 0, 8);
    std::memset(rec->body + 48, 0, 8);
  }
  return ok;
}

// Blocks of the kinds above, given back for the cleanup of a failed load.
void UnclaimBody(Loader& L, const VecStoredObject* rec) {
  std::vector<void*> blocks;
  if (rec->header.kind == VEC_KIND_POLYDRAW) blocks = {BodyAt<void*>(rec, 0), BodyAt<void*>(rec, 12)};
  if (rec->header.kind == VEC_KIND_TEXT) {
    auto* cache = BodyAt<VecPolyPoint*>(rec, 48);
    blocks = {BodyAt<void*>(rec, 4), cache};
    if (cache && L.claimed.count(cache)) blocks.insert(blocks.end(), {cache->points, cache->types});
  }
  for (void* b : blocks)
    if (b) L.claimed.erase(b);
}

// A clone never shows the group holding it. One whose group is gone (a
// clone in a hidden layer outlives its group) loads and shows nothing, as
// it did before it was saved.
bool CloneLoadable(const VecDrawing& d, const VecStoredObject* rec) {
  const int32_t group = BodyAt<int32_t>(rec, 4);
  if (rec->header.layer == -1 && rec->header.group == group) return false;
  return VecLiveAt<VecPoint>(d.attribs.vertices, BodyAt<int32_t>(rec, 0)) != nullptr;
}

// Takes the blocks a stored body owns.
bool ClaimBody(Loader& L, VecStoredObject* rec) {
  // A conic's outline is rebuilt from its shape; whatever the dump put in its
  // place is left to the loader to free.
  if (VecIsConicKind(rec->header.kind)) VecConicDropOutline(rec, 0);
  if (!ClaimExtended(L, rec)) return false;
  if (rec->header.kind == VEC_KIND_TYPED_BEZIER) return ClaimTypedBezier(L, rec);
  if (rec->header.kind == VEC_KIND_POLYDRAW) return ClaimPolyDraw(L, rec);
  if (rec->header.kind == VEC_KIND_TEXT) return ClaimText(L, rec);
  if (!HasIndexArray(rec->header.kind)) return true;
  IndexArray a = IndexArrayOf(rec);
  if (a.count <= 0 || !L.Claim(a.indices, uint64_t(a.count) * 4)) {
    std::memset(rec->body, 0, 12);  // owns nothing
    return false;
  }
  return true;
}

// Each conic object gets its outline back; on a failure none keeps one.
bool RebuildOutlines(VecDrawing& img) {
  bool ok = true;
  auto each = [&](auto&& step) {
    for (VecArray* table : {&img.layers, &img.groups})
      for (int32_t i = 0; i < table->nSlotsInUse; i++)
        if (auto* c = VecLiveAt<VecContainer>(*table, i))
          for (int32_t j = 0; j < c->objects.nSlotsInUse; j++)
            if (auto* rec = VecLiveAt<VecStoredObject>(c->objects, j))
              if (VecIsConicKind(rec->header.kind)) step(rec);
  };
  each([&](VecStoredObject* rec) {
    if (ok && VecConicRebuildOutline(&img, rec) != VK_SUCCESS) ok = false;
  });
  if (!ok) each([](VecStoredObject* rec) { VecConicDropOutline(rec, 1); });
  return ok;
}

bool VertexLive(const VecDrawing& d, int32_t index) {
  return VecLiveAt<VecPoint>(d.attribs.vertices, index) != nullptr;
}

bool CheckObjects(Loader& L, const VecDrawing& d, VecContainer& c, int32_t index, uint32_t kind) {
  // Every body's blocks are claimed first, so that a failed load frees each
  // block exactly once.
  bool ok = true;
  for (int32_t j = 0; j < c.objects.nSlotsInUse; j++) {
    auto* rec = VecLiveAt<VecStoredObject>(c.objects, j);
    if (!rec) continue;
    if (!KindLoadable(rec->header.kind)) {
      rec->header.kind = 0;
      rec->extended = nullptr;
      ok = false;
    } else if (!ClaimBody(L, rec)) {
      ok = false;
    }
  }
  if (!ok) return false;
  for (int32_t j = 0; j < c.objects.nSlotsInUse; j++) {
    auto* rec = VecLiveAt<VecStoredObject>(c.objects, j);
    if (!rec) continue;
    VecObject& h = rec->header;
    if (h.slot != j) return false;
    const int32_t n = HasIndexArray(h.kind) ? IndexArrayOf(rec).count : 0;
    if ((h.kind == VEC_KIND_BEZIER && (n < 4 || (n - 1) % 3 != 0)) || (h.kind == VEC_KIND_POLYGON && n < 3) ||
        (h.kind == VEC_KIND_SPLINE && n < 3))
      return false;
    if (h.kind == VEC_KIND_CLONE && !CloneLoadable(d, rec)) return false;
    if (kind == 1 && (h.layer != index)) return false;
    if (kind == 2 && (h.layer != -1 || h.group != index)) return false;
    int32_t count = 0;
    int32_t* refs = nullptr;
    if (VecKindOpsFor(h.kind).GetVertexRefs(rec, &count, &refs) != VK_SUCCESS) return false;
    for (int32_t k = 0; k < count; k++)
      if (!VertexLive(d, refs[k])) return false;
  }
  return true;
}

bool CheckContainers(Loader& L, const VecDrawing& d, VecArray& table, uint32_t kind) {
  // Every container's object table is claimed, even when a check fails, so
  // that the cleanup frees each block exactly once.
  bool ok = true;
  for (int32_t i = 0; i < table.nSlotsInUse; i++) {
    auto* c = VecLiveAt<VecContainer>(table, i);
    if (!c) continue;
    if (!CheckArray(L, c->objects, kObjectSlotSize)) {
      ok = false;
      continue;
    }
    c->name[sizeof(c->name) - 1] = 0;
    if (c->containerKind != kind || c->index != i || !CheckObjects(L, d, *c, i, kind)) ok = false;
  }
  return ok;
}

// Takes the image apart for the cleanup of a failed load: the blocks it
// claimed go back to the loader's unclaimed set.
void ReleaseImage(Loader& L, VecDrawing& img) {
  auto unclaim = [&](VecArray& a) {
    void* storage = a.pStorage;
    if (storage) L.claimed.erase(storage);
  };
  for (VecArray* t : {&img.layers, &img.groups}) {
    for (int32_t i = 0; t->pStorage && i < t->nSlotsInUse; i++) {
      auto* c = VecLiveAt<VecContainer>(*t, i);
      if (!c) continue;
      void* objects = c->objects.pStorage;
      if (!objects || !L.claimed.count(objects)) continue;  // never taken: its bodies were not either
      for (int32_t j = 0; j < c->objects.nSlotsInUse; j++) {
        auto* rec = VecLiveAt<VecStoredObject>(c->objects, j);
        if (rec && rec->extended) ReleaseExtended(L, static_cast<VecExtendedData*>(rec->extended));
        if (rec) UnclaimBody(L, rec);
        if (rec && (HasIndexArray(rec->header.kind) || rec->header.kind == VEC_KIND_TYPED_BEZIER)) {
          void* indices = IndexArrayOf(rec).indices;
          if (indices) L.claimed.erase(indices);
        }
        if (rec && rec->header.kind == VEC_KIND_TYPED_BEZIER && DegreesOf(rec)) L.claimed.erase(DegreesOf(rec));
      }
      unclaim(c->objects);
    }
  }
  for (VecArray* a : {&img.attribs.vertices, &img.attribs.pens, &img.attribs.brushes, &img.attribs.fonts,
                      &img.attribs.bitmaps, &img.layers, &img.groups, &img.pending})
    unclaim(*a);
}

uint32_t PendingElementSize() {
  VecArray a;
  VecPendingResetList(&a);
  return a.uElementSize;
}

// 1 when the image is a drawing this kernel can work on.
int CheckImage(Loader& L, VecDrawing& img) {
  img.pBrushCache = nullptr;
  img.pPalette = nullptr;
  img.reservedA = img.reservedB = 0;
  img.eventDepth = 0;
  img.pfnEvent = nullptr;
  img.pEventUser = nullptr;
  img.pfnFontMapper = nullptr;
  img.pFontMapperUser = nullptr;
  ScrubBrush(img.marker.brush);
  VecArray* tables[] = {&img.attribs.vertices, &img.attribs.pens,  &img.attribs.brushes, &img.attribs.fonts,
                        &img.attribs.bitmaps,  &img.layers,        &img.groups,          &img.pending};
  const uint32_t sizes[] = {sizeof(VecPoint), sizeof(VecPenEntry), sizeof(VecBrushEntry), sizeof(VecFontEntry),
                            sizeof(VecBitmapEntry), kSlotSize, kSlotSize, PendingElementSize()};
  bool ok = img.uStructSize == VEC_DRAWING_SIZE && img.signature == VEC_SIGNATURE &&
            img.attribs.uStructSize == sizeof(VecAttribStore);
  for (int i = 0; i < 8; i++)
    if (!CheckArray(L, *tables[i], sizes[i])) {
      ok = false;
      ZeroArray(*tables[i]);
    }
  if (!ok) return VK_ERR_DUMP_CHUNKS;
  for (int32_t i = 0; i < img.attribs.pens.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecPenEntry>(img.attribs.pens, i))
      if (e->pen.extended && e->pen.u.ext.dashCount > 8) ok = false;
  for (int32_t i = 0; i < img.attribs.brushes.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBrushEntry>(img.attribs.brushes, i)) {
      if (e->brush.kind > 3) ok = false;
      ScrubBrush(e->brush);
    }
  for (int32_t i = 0; i < img.attribs.fonts.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecFontEntry>(img.attribs.fonts, i)) e->font.font.faceName[31] = 0;
  for (int32_t i = 0; i < img.attribs.bitmaps.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBitmapEntry>(img.attribs.bitmaps, i))
      std::memset(&e->bitmap.bitmap, 0, sizeof(e->bitmap.bitmap));
  if (!CheckContainers(L, img, img.layers, 1)) ok = false;
  if (!CheckContainers(L, img, img.groups, 2)) ok = false;
  if (ok && !RebuildReferenceCounts(img)) ok = false;
  if (ok && !RebuildOutlines(img)) ok = false;
  if (img.activeLayer != -1 && !VecLayerAt(&img, img.activeLayer)) img.activeLayer = -1;
  return ok ? VK_SUCCESS : VK_ERR_DUMP_CHUNKS;
}

// Bitmaps of the image that the raster section filled.
void FreeImageBitmaps(VecDrawing& img) {
  for (int32_t i = 0; img.attribs.bitmaps.pStorage && i < img.attribs.bitmaps.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBitmapEntry>(img.attribs.bitmaps, i))
      if (e->bitmap.bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&e->bitmap.bitmap);
  for (int32_t i = 0; img.attribs.brushes.pStorage && i < img.attribs.brushes.nSlotsInUse; i++)
    if (auto* e = VecLiveAt<VecBrushEntry>(img.attribs.brushes, i))
      if (e->brush.kind == 1 && (e->brush.u.bitmap.Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(&e->brush.u.bitmap);
}

int ReadRasterSection(VKRHANDLE stream, VecDrawing& img) {
  for (int32_t i = 0; i < img.attribs.bitmaps.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecBitmapEntry>(img.attribs.bitmaps, i);
    if (!e) continue;
    uint32_t mark;
    if (V_RedirectedRead(stream, &mark, 4) != 4) return VK_ERR_FILE_READ;
    if (mark != 0xFFFFFFFFu) continue;
    int r = V_VecDumpLoadRaster(stream, &e->bitmap.bitmap, sizeof(BITMAPHANDLE));
    if (r != VK_SUCCESS) return r;
  }
  for (int32_t i = 0; i < img.attribs.brushes.nSlotsInUse; i++) {
    auto* e = VecLiveAt<VecBrushEntry>(img.attribs.brushes, i);
    if (!e || e->brush.kind != 1) continue;
    uint32_t slot;
    if (V_RedirectedRead(stream, &slot, 4) != 4) return VK_ERR_FILE_READ;
    if (slot != static_cast<uint32_t>(i)) continue;
    int r = V_VecDumpLoadRaster(stream, &e->brush.u.bitmap, sizeof(BITMAPHANDLE));
    if (r != VK_SUCCESS) return r;
  }
  return VK_SUCCESS;
}

bool SignatureIs(const char sig[16], const char* want) {
  char text[17];
  std::memcpy(text, sig, 16);
  text[16] = 0;
  return strcasecmp(text, want) == 0;
}

int ReadPalette(VKRHANDLE stream, void** palette) {
  int32_t count;
  *palette = nullptr;
  if (V_RedirectedRead(stream, &count, 4) != 4) return VK_ERR_FILE_READ;
  if (count <= 0) return VK_SUCCESS;
  if (count > 256) return VK_ERR_FORMAT;
  uint8_t bytes[256 * 4];
  if (V_RedirectedRead(stream, bytes, count * 4) != count * 4) return VK_ERR_FILE_READ;
  VK_RGBQUAD entries[256];
  for (int i = 0; i < count; i++) {
    entries[i].rgbRed = bytes[4 * i];
    entries[i].rgbGreen = bytes[4 * i + 1];
    entries[i].rgbBlue = bytes[4 * i + 2];
    entries[i].rgbReserved = 0;
  }
  *palette = V_CreatePalette(entries, count);
  if (!*palette) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_HANDLE, *palette, VK_SRC);
  return VK_SUCCESS;
}

void DropPalette(void* palette) {
  if (!palette) return;
  V_ResourceRemove(VK_RESOURCE_HANDLE, palette, VK_SRC);
  V_WinDeleteObject(palette);
}

// Frees the drawing without events (the caller's callback is set aside).
void FreeQuietly(VecDrawing* d) {
  VecEventCallback cb = d->pfnEvent;
  void* user = d->pEventUser;
  uint32_t depth = d->eventDepth;
  d->pfnEvent = nullptr;
  d->locked = 0;
  V_VecFree(d);
  d->pfnEvent = cb;
  d->pEventUser = user;
  d->eventDepth = depth;
}

int LoadVector(VKRHANDLE stream, VecDrawing* d) {
  char sig[16];
  uint32_t version;
  if (V_RedirectedRead(stream, sig, 16) != 16 || V_RedirectedRead(stream, &version, 4) != 4) return VK_ERR_FILE_READ;
  if (!SignatureIs(sig, "VECDUMP4")) return VK_ERR_FORMAT;  // older dumps included
  int r = VecFireEvent(d, 0, VK_SUCCESS, 10047);
  if (r != VK_SUCCESS) return r;
  void* palette = nullptr;
  r = ReadPalette(stream, &palette);
  if (r != VK_SUCCESS) {
    VecFireEvent(d, 1, r, 10047);
    return r;
  }
  Loader L{stream, 1, {}, {}};
  std::vector<uint8_t> image;
  r = L.Fill(image, VEC_DRAWING_SIZE, 0);
  VecDrawing img;
  std::memset(&img, 0, sizeof(img));
  if (r == VK_SUCCESS) {
    std::memcpy(&img, image.data(), sizeof(img));
    r = CheckImage(L, img);
  }
  // Only a checked image has its bitmap handles cleared for the raster
  // records; before that they are bytes of the file and never freed.
  const bool checked = r == VK_SUCCESS;
  if (checked) r = ReadRasterSection(stream, img);
  FreeQuietly(d);
  if (r != VK_SUCCESS) {
    if (checked) FreeImageBitmaps(img);
    ReleaseImage(L, img);
    L.FreeUnclaimed();
    DropPalette(palette);
    VecFireEvent(d, 1, r, 10047);
    return r;
  }
  L.FreeUnclaimed();  // blocks announced where no pointer belongs
  L.KeepAll();
  VecEventCallback cb = d->pfnEvent;
  void* user = d->pEventUser;
  uint32_t depth = d->eventDepth;
  // The freed drawing's empty tables own nothing; the image's replace them.
  V_VecArrayFree(&d->layers);
  V_VecArrayFree(&d->groups);
  V_VecArrayFree(&d->pending);
  VecAttribStoreFree(&d->attribs);
  std::memcpy(d, &img, sizeof(img));
  d->pPalette = palette;
  d->pfnEvent = cb;
  d->pEventUser = user;
  d->eventDepth = depth;
  VecFireEvent(d, 1, VK_SUCCESS, 10047);
  return VK_SUCCESS;
}

}  // namespace

VK_API(int) V_VecDumpLoad(intptr_t stream, void* destination, uint32_t size, int allocationMode) {
  if (size == 0) return VK_SUCCESS;
  if (!destination) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    Loader L{stream, allocationMode == 1 ? 1 : 0, {}, {}};
    std::vector<uint8_t> bytes;
    int r = L.Fill(bytes, size, 0);
    if (r != VK_SUCCESS) return r;  // the loader frees what it made
    std::memcpy(destination, bytes.data(), size);
    L.KeepAll();
    return VK_SUCCESS;
  });
}

VK_API(int) V_VecDumpLoadVector(intptr_t stream, VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecKindOpsInit();
    return LoadVector(stream, d);
  });
}

VK_API(int) V_VecDumpLoadRaster(intptr_t stream, BITMAPHANDLE* bitmap, uint32_t bitmapSize) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    char sig[16];
    uint32_t version;
    uint64_t size;
    if (V_RedirectedRead(stream, sig, 16) != 16 || V_RedirectedRead(stream, &version, 4) != 4)
      return VK_ERR_FILE_READ;
    if (!SignatureIs(sig, "RASDUMP1") || version != 1) return VK_ERR_FORMAT;
    if (V_RedirectedRead(stream, &size, 8) != 8) return VK_ERR_FILE_READ;
    // Grown as the bytes arrive: a hostile size costs no more than the stream.
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(std::min<uint64_t>(size, kPiece)));
    for (uint64_t done = 0; done < size;) {
      const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size - done, kPiece));
      const size_t at = data.size();
      data.resize(at + piece);
      if (V_RedirectedRead(stream, data.data() + at, static_cast<int32_t>(piece)) != static_cast<int32_t>(piece))
        return VK_ERR_FILE_READ;
      done += piece;
    }
    return V_LoadBitmapMemoryA(data.data(), bitmap, bitmapSize, 0, 1, size, nullptr, nullptr);
  });
}
