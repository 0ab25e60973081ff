// The walk of a story's OfficeArt drawing for its anchors: the anchor's own
// shape container, or its group with the children mapped through the group
// transform, found by shape id (through an index by shape id when all
// anchors of a story are built at once).
#include "DocShapeRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "CpsProp.h"
#include "DocShapeWalk.h"
#include "Read.h"
#include "vkfil.h"

// Lookup table that spares each anchor a scan of all shapes. IndexGroup fills it once per
// top-level group and WalkIndexed reads it. It stores pointers and positions into the drawing's
// records, so those must neither move nor change while it is in use.
struct DocShapeIndex {
  struct Group {
    std::vector<std::pair<uint32_t, int32_t>> bySpid;  // (shape id, child), sorted: children in order per id
    int32_t firstGroup = -1;  // first nested group container, -1 none
    // Shape ids of a drawing are mostly dense: where they are, the first
    // entry of id base + k is first[k] (-1 none), found without a search.
    uint32_t base = 0;
    std::vector<int32_t> first;
  };
  // By position among the drawing's top-level records (where every indexed
  // group stands): found by subtraction, not a hash per anchor.
  const ODrawRecord* records = nullptr;
  std::vector<int32_t> slot;  // per top-level record: its group, -1 none
  std::vector<Group> groups;

  // Returns null for a nested container, for a record that is no indexed group and when there are
  // no records; the caller then walks the children one by one. The range test must precede the
  // subtraction, which is defined only within one array.
  const Group* Find(const ODrawRecord* container) const {
    // std::less: a total order even for a record outside the array.
    const std::less<const ODrawRecord*> before;
    if (!records || before(container, records) || !before(container, records + slot.size())) return nullptr;
    const int32_t g = slot[static_cast<size_t>(container - records)];
    return g >= 0 ? &groups[static_cast<size_t>(g)] : nullptr;
  }
};

namespace {

// Bits 0x40 and 0x80 of the shape record's flags.
constexpr uint32_t kFlipH = 1u << 6, kFlipV = 1u << 7;

// The records a shape container holds, the first of each kind, found in
// one pass over its children.
struct ShapeParts {
  const ODrawRecord* client = nullptr;
  const ODrawRecord* childAnchor = nullptr;
  const ODrawRecord* fopt = nullptr;
  const ODrawRecord* tertiary = nullptr;
  const ODrawRecord* fsp = nullptr;
  const ODrawRecord* fspgr = nullptr;
};

// The result points into the container's children and lives only as long as they do. A missing or
// empty container gives all null pointers, so callers test each part before use.
ShapeParts PartsOf(const ODrawRecord* container) {
  ShapeParts p;
  if (!container || !container->IsContainer() || container->container.childCount <= 0 || !container->container.children)
    return p;
  const ODrawContainerBody& body = container->container;
  // Running backwards lets the earliest record of a kind overwrite later ones, so the first one
  // wins without a test for each pointer.
  for (int32_t i = body.childCount; i-- > 0;) {
    const ODrawRecord* r = &body.children[i];
    switch (r->recType) {
      case kODrawClientAnchor: p.client = r; break;
      case kODrawChildAnchor: p.childAnchor = r; break;
      case kODrawFopt: p.fopt = r; break;
      case kODrawTertiaryFopt: p.tertiary = r; break;
      case kODrawFsp: p.fsp = r; break;
      case kODrawFspgr: p.fspgr = r; break;
      default: break;
    }
  }
  return p;
}

// Both ends are included: spid 1026 with a count of 5 accepts 1026 to 1031. The sum is taken in 64
// bits so that ids near the 32-bit limit do not wrap. The count comes from the drawing's kODrawFdg
// record; until BuildAnchor has met that, it is 0 and only the anchor's own id matches.
bool InGroupRange(const DocShapeRecord* anchor, uint32_t spid) {
  const int64_t first = static_cast<uint32_t>(anchor->spid);
  return spid >= first && spid <= first + static_cast<int64_t>(static_cast<uint32_t>(anchor->drawingShapeCount));
}

// Identity: zero origin and offset with a scale of 1.
void ResetTransform(DocShapeWalk* walk) { walk->group = DocGroupTransform{0, 0, 1.0f, 1.0f, 0, 0}; }

// Group units per unit of the placed rectangle: a group running from 0 to 2000 placed on an extent
// of 100 gives 20. The absolute value keeps the scale positive for a reversed rectangle, and the
// upper bound keeps the conversion to float from overflowing.
float GroupScale(int32_t from, int32_t to, double extent) {
  const double s = std::fabs((static_cast<double>(to) - from) / extent);
  // A zero extent (or an empty group rectangle) gives no usable scale.
  if (!std::isfinite(s) || s == 0 || s > 3.0e38) return 1.0f;
  return static_cast<float>(s);
}

// The client record is tested for null only; its content is not read. When it is present, the
// rectangle in anchor->ownRect is passed on in its place. The computation also takes walk->group,
// so the transform of the enclosing group must still be in force at the call.
void ComputeRect(const DocShapeWalk* walk, DocShapeRecord* anchor, const ODrawRecord* client, const ODrawRecord* child,
                 const ODrawRecord* fsp, DocAnchorRect* rect) {
  std::memset(rect, 0, sizeof *rect);
  const int64_t third[2] = {fsp ? fsp->fsp.shapeType : 0, fsp ? static_cast<int64_t>(fsp->fsp.spid) : 0};
  ODrawRec_ComputeAnchorRect(anchor, &walk->group, client ? static_cast<const void*>(anchor->ownRect) : nullptr,
                             child ? &child->childAnchor : nullptr, third, rect);
}

// Called between shapes, so that a status other than VK_SUCCESS ends the walk early.
int32_t Callback(const DocShapeWalk* walk) { return Doc_CallStatusCallback(walk->status); }

// Tells filled slots from reserved ones. A geometry counts even without arrays as long as a vertex
// or segment property was seen.
bool ChildUsed(const DocShapeOutput& c) {
  const DocShapeGeometry* g = c.geometry;
  return c.present || (g && (g->vertices || g->segments || g->vertexOp || g->segmentOp));
}

void FreePicture(DocShapePicture** picture) {
  if (!*picture) return;
  ODrawRecList_FreeIfAny(&(*picture)->blips);
  DocShapes_FreeBlock(*picture);
  *picture = nullptr;
}

void FreeGeometry(DocShapeGeometry** geometry) {
  if (!*geometry) return;
  DocShapeGeometry_Free(*geometry);
  DocShapes_FreeBlock(*geometry);
  *geometry = nullptr;
}

void FreeChild(DocShapeOutput* c) {
  DocShapeStyle_Free(&c->style);
  FreeGeometry(&c->geometry);
  ODrawRecList_FreeIfAny(&c->blips);
}

// Goes over the whole capacity and not just the filled slots. That works because
// DocShapes_GrowChildArray zeroes new slots, so an unused one has nothing to free.
void FreeChildren(DocShapeRecord* a) {
  if (!a->children) return;
  for (int32_t i = 0; i < a->childCapacity; ++i) FreeChild(&a->children[i]);
  DocShapes_FreeBlock(a->children);
  a->children = nullptr;
  a->childCapacity = 0;
}

}  // namespace

// Null has two meanings that callers must tell apart by status. With VK_SUCCESS the request was
// empty, overflowed or exceeded the remaining budget, and the data is simply left out; otherwise
// memory ran out. The size must not be zero, as the overflow test divides by it.
void* DocShapes_AllocArray(DocShapeWalk* walk, size_t count, size_t size, int32_t* status) {
  *status = VK_SUCCESS;
  const uint64_t bytes = static_cast<uint64_t>(count) * size;
  if (count == 0 || bytes / size != count || bytes > walk->bytesLeft) return nullptr;
  void* block = V_LocalAllocInit(1, static_cast<size_t>(bytes), __LINE__, __FILE__);
  if (!block) {
    *status = Doc_ReportAllocationFailure(static_cast<size_t>(bytes));
    return nullptr;
  }
  // Charged only after success and not credited back by DocShapes_FreeBlock, so the budget bounds
  // the total allocated during a walk rather than what is held at one time.
  walk->bytesLeft -= bytes;
  return block;
}

void DocShapes_FreeBlock(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

// For single records, which are not charged to the array budget. The status is written on failure
// only, so it must not be read after a non-null result unless the caller has set it.
void* DocShapes_AllocRecord(size_t size, int32_t* status) {
  void* block = V_LocalAllocInit(1, size, __LINE__, __FILE__);
  if (!block) *status = Doc_ReportAllocationFailure(size);
  return block;
}

// VK_SUCCESS does not promise that the slot exists: when the budget refuses the growth the array
// stays as it was, so the caller has to compare index with childCapacity again. Growing may move
// the array, which makes earlier pointers to children invalid.
int32_t DocShapes_GrowChildArray(DocShapeWalk* walk, DocShapeRecord* anchor, int32_t index) {
  if (index < anchor->childCapacity) return VK_SUCCESS;
  // Doubling keeps large groups linear and the walk's budget bounds them;
  // starting small keeps the many groups of two or three shapes small.
  const int32_t grown = anchor->childCapacity ? anchor->childCapacity * 2
                                              : std::max(index + 1, walk->childHint > 0 ? walk->childHint : 4);
  const int32_t added = grown - anchor->childCapacity;
  // Growth is all or nothing: going from 8 to 16 needs 8 slots in the budget and is refused when
  // only 5 are left.
  if (index >= grown || added > walk->childrenLeft) return VK_SUCCESS;
  const size_t bytes = sizeof(DocShapeOutput) * static_cast<size_t>(grown);
  void* block = anchor->children
                    ? V_LocalReallocInit(anchor->children, sizeof(DocShapeOutput) * anchor->childCapacity, bytes,
                                         __LINE__, __FILE__)
                    : V_LocalAllocInit(1, bytes, __LINE__, __FILE__);
  if (!block) return Doc_ReportAllocationFailure(bytes);
  anchor->children = static_cast<DocShapeOutput*>(block);
  // FreeChild and ChildUsed rely on zeroed slots: stray pointers here would be freed or taken for
  // content.
  std::memset(anchor->children + anchor->childCapacity, 0, sizeof(DocShapeOutput) * added);
  anchor->childCapacity = grown;
  walk->childrenLeft -= added;
  return VK_SUCCESS;
}

// Sets defaults and then lets the property table override them, so this order must be kept.
// Outside a group the anchor's own style receives the properties. In a group the anchor's style
// gets defaults only, and the properties go to the child, which is then placed through the group
// transform.
int32_t DocShapes_InitShape(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeOutput* child, int32_t groupMode,
                            int32_t type, const ODrawRecord* fopt, const ODrawRecord* tertiary, const ODrawRecord* fsp,
                            const ODrawRect* childAnchor, const DocAnchorRect* rect) {
  const uint32_t flags = fsp ? fsp->fsp.flags : 0;
  DocShapeStyle& s = anchor->style;
  if (!groupMode) {
    anchor->shapeType = type;
    s.flipH = (flags & kFlipH) ? 1 : 0;
    s.flipV = (flags & kFlipV) ? 1 : 0;
    s.shapeId = anchor->spid;
  }
  s.lineColor = 0;
  anchor->allowOverlap = 1;
  anchor->layoutInCell = 1;
  s.lineOn = 1;
  s.fillKind = 1;
  s.fillColor = 0xFFFFFF;
  s.fillOpacity = 1.0;
  // Stays -1 when the table gives no margin, which keeps a missing margin distinct from one of
  // zero. The adjust values below are marked the same way.
  s.textLeft = s.textTop = s.textRight = s.textBottom = -1.0;
  for (int32_t& v : s.adjust) v = -1;
  s.startArrowWidth = s.startArrowLength = s.endArrowWidth = s.endArrowLength = 1;
  int32_t status = VK_SUCCESS;
  if (!groupMode && (status = DocShapes_ApplyShapeProps(walk, anchor, &s, fopt)) != VK_SUCCESS) return status;
  ODrawRec_ApplyPositionProps(anchor, tertiary);
  if (groupMode && child) {
    DocShapeStyle& c = child->style;
    c.lineColor = 0;
    c.lineOn = 1;
    c.fillKind = 1;
    c.fillColor = 0xFFFFFF;
    c.fillOpacity = 1.0;
    c.flipH = (flags & kFlipH) ? 1 : 0;
    c.flipV = (flags & kFlipV) ? 1 : 0;
    c.textLeft = c.textTop = c.textRight = c.textBottom = -1.0;
    c.startArrowWidth = c.startArrowLength = c.endArrowWidth = c.endArrowLength = 1;
    // Copies the -1 marks set on the anchor's style above, so it has to stand before the child's
    // properties are applied.
    std::memcpy(c.adjust, s.adjust, sizeof c.adjust);
    if ((status = DocShapes_ApplyShapeProps(walk, anchor, &c, fopt)) != VK_SUCCESS) return status;
    const int64_t other = fsp ? static_cast<int64_t>(fsp->fsp.spid) : 0;
    DocShapes_PlaceShape(childAnchor, &walk->group, child, anchor, rect, &other, type);
    child->shapeId = fsp ? static_cast<int32_t>(fsp->fsp.spid) : 0;
  }
  return VK_SUCCESS;
}

namespace {

// Builds the geometry in a local and hands it over only when complete. Until the hand-over each
// error path must free g; after it the arrays belong to the child or the anchor, and freeing g
// would release them twice.
int32_t ReadFreeform(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeOutput* child, int32_t groupMode,
                     const ODrawRecord* fopt, const ODrawRecord* tertiary, const ODrawRecord* childAnchor,
                     const DocAnchorRect* rect) {
  anchor->shapeType = 0;
  DocShapeGeometry g{};
  if (groupMode && anchor->geometry) {
    g = *anchor->geometry;  // its values, never its arrays
    // Without clearing these pointers, g and the anchor would own the same arrays and both would
    // free them.
    g.vertices = nullptr;
    g.segments = nullptr;
    g.dashes = nullptr;
    g.vertexCount = g.vertexCapacity = g.segmentCount = g.segmentCapacity = g.dashCount = 0;
  }
  g.fillKind = 1;
  g.fillColor = 0xFFFFFF;
  g.lineOn = 1;
  g.lineColor = 0;
  g.shapePath = 1;
  const int32_t status = DocShapes_ApplyFreeformProps(walk, &g, fopt);
  if (status != VK_SUCCESS) {
    DocShapeGeometry_Free(&g);
    return status;
  }
  ODrawRec_ApplyPositionProps(anchor, tertiary);
  if (groupMode && child) {
    // Only freeform children carry a geometry: the others stay small.
    FreeGeometry(&child->geometry);
    int32_t made;
    if (!DocShapes_RecordOf(&child->geometry, &made)) {
      DocShapeGeometry_Free(&g);
      return made;
    }
    *child->geometry = g;
    DocShapes_PlaceShape(childAnchor ? &childAnchor->childAnchor : nullptr, &walk->group, child, anchor, rect, nullptr,
                         0);
  } else {
    int32_t made;
    if (!DocShapes_RecordOf(&anchor->geometry, &made)) {
      DocShapeGeometry_Free(&g);
      return made;
    }
    // Releases arrays left from an earlier read before the assignment overwrites their pointers.
    // Outside a group g starts empty, so it cannot share them.
    DocShapeGeometry_Free(anchor->geometry);
    *anchor->geometry = g;
  }
  return VK_SUCCESS;
}

// Starts with line and fill off, unlike DocShapes_InitShape, so a picture gets a border or
// background only from its properties. Both fsp and anchor must be non-null;
// DocShapes_ReadShapeContainer has checked fsp by then.
int32_t ReadPictureShape(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeOutput* child, int32_t groupMode,
                         const ODrawRecord* fopt, const ODrawRecord* tertiary, const ODrawRecord* fsp,
                         const ODrawRecord* childAnchor, const DocAnchorRect* rect) {
  anchor->allowOverlap = 1;
  anchor->layoutInCell = 1;
  DocShapeStyle* style = groupMode && child ? &child->style : &anchor->style;
  style->lineOn = 0;
  style->fillKind = 0;
  style->fillColor = 0xFFFFFF;
  style->fillOpacity = 1.0;
  style->flipH = (fsp->fsp.flags & kFlipH) ? 1 : 0;
  style->flipV = (fsp->fsp.flags & kFlipV) ? 1 : 0;
  if (!groupMode) style->shapeId = anchor->spid;
  if (groupMode && child) {
    // A group child's picture lives only until the child takes its pictures.
    DocShapePicture picture{};
    const int32_t status = DocShapes_ApplyPictureProps(walk, anchor, style, &picture, fopt);
    if (status != VK_SUCCESS) {
      ODrawRecList_FreeIfAny(&picture.blips);
      return status;
    }
    DocShapes_SetupPicture(childAnchor ? &childAnchor->childAnchor : nullptr, &walk->group, child, anchor, &picture,
                           rect);
    child->shapeId = static_cast<int32_t>(fsp->fsp.spid);
    // The slot's previous list is freed before the new one replaces it. After the copy the local
    // picture must not be freed, as child and picture then refer to the same records.
    ODrawRecList_FreeIfAny(&child->blips);
    child->blips = picture.blips;  // the child owns its pictures now
    child->grayscale = picture.grayscale;
    child->bilevel = picture.bilevel;
    // ReadPicture marks the anchor as a picture frame when it finds a picture. Within a group the
    // anchor stands for the whole group, so the mark is taken back.
    anchor->shapeType = 0;
  } else if (fopt && fopt->fopt.entries) {
    int32_t status;
    DocShapePicture* picture = DocShapes_RecordOf(&anchor->picture, &status);
    if (!picture) return status;
    if ((status = DocShapes_ApplyPictureProps(walk, anchor, style, picture, fopt)) != VK_SUCCESS) return status;
  }
  ODrawRec_ApplyPositionProps(anchor, tertiary);
  return VK_SUCCESS;
}

// Sets origin and scale from the group's own coordinate rectangle and its placed rectangle. A
// group with a client anchor gets no offset; one placed by a child anchor only is offset by its
// position in the parent. Without a group rectangle the extents are 0, and GroupScale falls back
// to 1.
void SetGroupTransform(DocShapeWalk* walk, const ODrawRecord* fspgr, const ODrawRecord* client,
                       const ODrawRecord* childAnchor, const DocAnchorRect* rect) {
  const ODrawRect r = fspgr ? fspgr->fspgr : ODrawRect{0, 0, 0, 0};
  DocGroupTransform& g = walk->group;
  g.originX = r.left;
  g.originY = r.top;
  g.scaleX = GroupScale(r.left, r.right, rect->width);
  g.scaleY = GroupScale(r.top, r.bottom, rect->height);
  if (client || !childAnchor) {
    g.offsetX = g.offsetY = 0;
  } else {
    g.offsetX = static_cast<float>(rect->x);
    g.offsetY = static_cast<float>(rect->y);
  }
}

// A top-level group walked through the index: only the children with the
// anchor's shape id, in order, as the full walk would reach them.
int32_t WalkIndexed(DocShapeWalk* walk, const DocShapeIndex::Group& group, const ODrawRecord* container,
                    DocShapeRecord* anchor, int32_t* counter, int32_t depth) {
  const ODrawContainerBody& body = container->container;
  int32_t stop = body.childCount;
  int32_t status = VK_SUCCESS;
  const uint32_t spid = static_cast<uint32_t>(anchor->spid);
  using Entries = std::vector<std::pair<uint32_t, int32_t>>;
  std::pair<Entries::const_iterator, Entries::const_iterator> range{group.bySpid.end(), group.bySpid.end()};
  if (!group.first.empty()) {
    // With base 1025 and spid 1030, k is 5. For a spid below base the unsigned difference wraps,
    // so the test for spid >= base has to come before k is used.
    const uint64_t k = uint64_t(spid) - group.base;
    if (spid >= group.base && k < group.first.size() && group.first[k] >= 0) {
      range.first = group.bySpid.begin() + group.first[k];
      range.second = range.first;
      while (range.second != group.bySpid.end() && range.second->first == spid) ++range.second;
    }
  } else {
    // Only the ids are compared, so INT32_MIN is just a filler for the child position and does not
    // affect the range.
    range = std::equal_range(group.bySpid.begin(), group.bySpid.end(), std::make_pair(spid, INT32_MIN),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  {
    for (auto it = range.first; it != range.second; ++it) {
      const int32_t i = it->second;
      const ODrawRecord* child = &body.children[i];
      if (child->recType == kODrawSpContainer) {
        status = DocShapes_ReadShapeContainer(walk, child, anchor, 0, counter);
        if (status == VK_SUCCESS) status = Callback(walk);
        // A matching shape ends the search, as in the full walk, while matching groups let it go
        // on.
        stop = i;
        break;
      }
      anchor->hasGroups = 1;
      status = DocShapes_ReadGroupContainer(walk, child, anchor, 1, 0, counter, depth + 1);
      if (status == VK_SUCCESS) status = Callback(walk);
      if (status != VK_SUCCESS) return status;
    }
  }
  // The full walk sets hasGroups for each nested group it passes before stopping, whatever its id.
  // The first group's position is enough to tell: with stop at 7, a group at 3 counts and one at 9
  // does not.
  if (group.firstGroup >= 0 && group.firstGroup < stop) anchor->hasGroups = 1;
  return status;
}

}  // namespace

// Reads one shape into the anchor, or in group mode into the next child slot. A container that
// does not match is no error; it returns VK_SUCCESS and leaves the shape data untouched.
int32_t DocShapes_ReadShapeContainer(DocShapeWalk* walk, const ODrawRecord* container, DocShapeRecord* anchor,
                                     int32_t groupMode, int32_t* counter) {
  DocShapeOutput* child = nullptr;
  int32_t status = VK_SUCCESS;
  if (groupMode) {
    // The counter starts at -1, so the first child lands in slot 0. It advances before the shape
    // is examined, so a child rejected further down leaves an empty slot behind.
    ++*counter;
    if ((status = DocShapes_GrowChildArray(walk, anchor, *counter)) != VK_SUCCESS) return status;
    if (*counter >= anchor->childCapacity) return VK_SUCCESS;  // past the budget: the child is left out
    // Taken only after the growth, which may have moved the array.
    child = &anchor->children[*counter];
  }
  // Another top-level shape: its noted id says so without a look at its children.
  if (!groupMode && container && container->IsContainer() && container->container.shapeNote == kODrawShapeNoted &&
      container->container.shapeId != static_cast<uint32_t>(anchor->spid))
    return VK_SUCCESS;
  const ShapeParts parts = PartsOf(container);
  // A top-level shape is placed by its FSPA: LibreOffice writes it no client anchor.
  const ODrawRecord* client = !groupMode && !parts.client && !parts.childAnchor ? parts.fsp : parts.client;
  if (!parts.fsp || (!client && !parts.childAnchor)) return VK_SUCCESS;
  const uint32_t spid = parts.fsp->fsp.spid;
  // At top level the id must match exactly; inside a group the ids of the range following the
  // anchor's are accepted too.
  if (spid != static_cast<uint32_t>(anchor->spid) && !(groupMode && InGroupRange(anchor, spid))) return VK_SUCCESS;
  DocAnchorRect rect;
  ComputeRect(walk, anchor, client, parts.childAnchor, parts.fsp, &rect);
  const int32_t type = parts.fsp->fsp.shapeType;
  if (type == 0)
    status = ReadFreeform(walk, anchor, child, groupMode, parts.fopt, parts.tertiary, parts.childAnchor, &rect);
  else if (type == kDocPictureFrame || type == 100)
    status = ReadPictureShape(walk, anchor, child, groupMode, parts.fopt, parts.tertiary, parts.fsp, parts.childAnchor,
                              &rect);
  else
    status = DocShapes_InitShape(walk, anchor, child, groupMode, type, parts.fopt, parts.tertiary, parts.fsp,
                                 parts.childAnchor ? &parts.childAnchor->childAnchor : nullptr, &rect);
  if (status != VK_SUCCESS) return status;
  return Callback(walk);
}

// With groupMode 0 the container is only searched for the anchor's shape. With 1 it is a group
// whose children are collected, and its first child describes the group itself. The outerMode
// value is the parent's groupMode: 0 means that this group must carry the anchor's id, 1 that it
// is nested in one already accepted. The depth limit bounds the recursion on deeply nested input.
int32_t DocShapes_ReadGroupContainer(DocShapeWalk* walk, const ODrawRecord* container, DocShapeRecord* anchor,
                                     int32_t groupMode, int32_t outerMode, int32_t* counter, int32_t depth) {
  if (!container || container->recType != kODrawSpgrContainer || depth > kODrawMaxDepth) return VK_SUCCESS;
  const ODrawContainerBody& body = container->container;
  if (body.childCount <= 0 || !body.children) return VK_SUCCESS;
  const ODrawRecord* client = nullptr;
  const ODrawRecord* childAnchor = nullptr;
  const ODrawRecord* fspgr = nullptr;
  DocAnchorRect rect{};
  if (groupMode) {
    const ODrawRecord* own = &body.children[0];
    const ShapeParts parts = PartsOf(own);
    client = parts.client;
    childAnchor = parts.childAnchor;
    fspgr = parts.fspgr;
    if (!outerMode && !client && !childAnchor) client = parts.fsp;  // a top-level group: its FSPA
    // Must run before the loop, while walk->group still holds the parent's transform; from the
    // loop on it holds this group's own.
    ComputeRect(walk, anchor, client, childAnchor, parts.fsp, &rect);
    if (!outerMode && (!parts.fsp || parts.fsp->fsp.spid != static_cast<uint32_t>(anchor->spid))) return VK_SUCCESS;
    ODrawRec_ApplyPositionProps(anchor, parts.tertiary);
    // The top-level group's own children size its first array (nested ones grow it by doubling).
    if (!outerMode) walk->childHint = std::min<int32_t>(body.childCount - 1, 1024);
  } else if (walk->index) {
    if (const DocShapeIndex::Group* group = walk->index->Find(container))
      return WalkIndexed(walk, *group, container, anchor, counter, depth);
  }
  int32_t status = VK_SUCCESS;
  // In group mode the walk starts at 1, past the group's own shape record, which would otherwise
  // be added as a child.
  for (int32_t i = groupMode ? 1 : 0; i < body.childCount; ++i) {
    const ODrawRecord* child = &body.children[i];
    // Set again for each child, since a nested group overwrites walk->group and does not restore
    // it; the following siblings would be placed with the wrong transform.
    if (groupMode) SetGroupTransform(walk, fspgr, client, childAnchor, &rect);
    bool stop = false;
    if (child->recType == kODrawSpContainer) {
      uint32_t spid;
      if (ODrawRec_ShapeIdOf(child, &spid) &&
          (spid == static_cast<uint32_t>(anchor->spid) || (groupMode && InGroupRange(anchor, spid)))) {
        status = DocShapes_ReadShapeContainer(walk, child, anchor, groupMode, counter);
        // At top level one shape answers the anchor, so the search ends there; a group continues
        // to its last child.
        stop = !groupMode;
      }
    } else if (child->recType == kODrawSpgrContainer) {
      anchor->hasGroups = 1;
      // The counter is shared with the nested call, so children of nested groups fill the same
      // array of the anchor, one after another in reading order.
      status = DocShapes_ReadGroupContainer(walk, child, anchor, 1, groupMode, counter, depth + 1);
    }
    if (status == VK_SUCCESS) status = Callback(walk);
    if (status != VK_SUCCESS || stop) break;
  }
  return status;
}

namespace {

// Builds one anchor from the whole drawing, releasing children of an earlier build first. After an
// error the anchor may be partly filled and still has to go through DocShapes_FreeAnchor.
int32_t BuildAnchor(DocShapeWalk* walk, const ODrawRecord* drawing, DocShapeRecord* anchor) {
  anchor->wrapLeft = anchor->wrapRight = 187.2f;
  FreeChildren(anchor);
  anchor->firstShapeId = 0;
  anchor->drawingShapeCount = 0;
  ResetTransform(walk);
  int32_t counter = -1;
  const ODrawRecord* records = drawing->IsContainer() ? drawing->container.children : drawing;
  const int32_t count = drawing->IsContainer() ? drawing->container.childCount : 1;
  int32_t status = VK_SUCCESS;
  for (int32_t i = 0; i < count && records && status == VK_SUCCESS; ++i) {
    const ODrawRecord* r = &records[i];
    // A group leaves its transform in the walk, so each top-level record has to start from the
    // identity again.
    ResetTransform(walk);
    if (r->recType == kODrawSpgrContainer)
      status = DocShapes_ReadGroupContainer(walk, r, anchor, 0, 0, &counter, 1);
    else if (r->recType == kODrawSpContainer)
      status = DocShapes_ReadShapeContainer(walk, r, anchor, 0, &counter);
    else if (r->recType == kODrawFdg) {
      // With a current id of 1030 and 5 shapes this gives 1025. The shape count also feeds
      // InGroupRange, so groups read before this record accept no ids but the anchor's own.
      anchor->firstShapeId = static_cast<int32_t>(r->fdg.spidCur - r->fdg.csp);
      anchor->drawingShapeCount = static_cast<int32_t>(r->fdg.csp);
    }
  }
  if (anchor->children) {
    bool used = false;
    // An array in which no slot was filled is dropped, so children is non-null only when there is
    // at least one child with content.
    for (int32_t i = 0; i < anchor->childCapacity && !used; ++i) used = ChildUsed(anchor->children[i]);
    if (!used) FreeChildren(anchor);
  }
  return status;
}

// The value initialization leaves index null and childHint 0, which means a full walk and the
// default first array size. A null reader is allowed: the layout dpi applies and the status is
// null.
DocShapeWalk MakeWalk(VKRHANDLE stream, const ODrawRecord* dgg, const DocReader* reader) {
  DocShapeWalk walk{};
  walk.stream = stream;
  walk.drawingGroup = dgg;
  walk.dpi = reader ? reader->units.dpi : kDocLayoutDpi;
  walk.status = reader ? reader->status : nullptr;
  walk.bytesLeft = kDocShapeArrayBudget;
  walk.childrenLeft = kDocShapeChildBudget;
  return walk;
}

// The group must be an element of index->records, because its slot is found by subtraction.
// Children without a readable shape id are left out of bySpid, but a nested group still counts for
// firstGroup.
void IndexGroup(DocShapeIndex* index, const ODrawRecord* group) {
  index->slot[static_cast<size_t>(group - index->records)] = static_cast<int32_t>(index->groups.size());
  DocShapeIndex::Group& g = index->groups.emplace_back();
  const ODrawContainerBody& body = group->container;
  if (body.children && body.childCount > 0) g.bySpid.reserve(static_cast<size_t>(body.childCount));  // one per child at most
  for (int32_t i = 0; i < body.childCount && body.children; ++i) {
    const ODrawRecord* child = &body.children[i];
    if (child->recType != kODrawSpContainer && child->recType != kODrawSpgrContainer) continue;
    if (child->recType == kODrawSpgrContainer && g.firstGroup < 0) g.firstGroup = i;
    uint32_t spid;
    if (ODrawRec_ShapeIdOf(child, &spid)) g.bySpid.emplace_back(spid, i);
  }
  // Stable: children of one id keep their order (a drawing lists them in id order mostly).
  if (!std::is_sorted(g.bySpid.begin(), g.bySpid.end()))
    std::stable_sort(g.bySpid.begin(), g.bySpid.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  if (g.bySpid.empty()) return;
  const uint64_t span = uint64_t(g.bySpid.back().first) - g.bySpid.front().first + 1;
  // A direct table is built only when ids are dense enough: 10 entries allow a span of up to 104.
  // Beyond that, first stays empty and WalkIndexed uses a binary search, so a few far-apart ids
  // cannot cause a huge allocation.
  if (span > 4 * uint64_t(g.bySpid.size()) + 64) return;
  g.base = g.bySpid.front().first;
  g.first.assign(static_cast<size_t>(span), -1);
  // Filled backwards, so for repeated ids the earliest entry remains; WalkIndexed steps forward
  // from there.
  for (size_t i = g.bySpid.size(); i-- > 0;) g.first[g.bySpid[i].first - g.base] = static_cast<int32_t>(i);
}

}  // namespace

// For a single anchor an index would not pay, so the walk goes through all children. A missing
// drawing is not an error and leaves the anchor unchanged.
int32_t DocShapes_DrawDrawing(VKRHANDLE stream, const ODrawRecord* drawingGroup, const ODrawRecord* drawing,
                              DocShapeRecord* anchor, DocReader* reader) {
  if (!anchor) return VK_ERR_NULL_POINTER;
  if (!drawing) return VK_SUCCESS;
  DocShapeWalk walk = MakeWalk(stream, drawingGroup, reader);
  return BuildAnchor(&walk, drawing, anchor);
}

// Stops at the first anchor that fails and leaves the later ones untouched. Those before it stay
// built, so the caller has to free them all the same.
int32_t DocShapes_DrawDrawings(VKRHANDLE stream, const ODrawRecord* drawingGroup, const ODrawRecord* drawing,
                               DocShapeRecord* anchors, int32_t count, DocReader* reader) {
  if (count > 0 && !anchors) return VK_ERR_NULL_POINTER;
  if (!drawing || count <= 0) return VK_SUCCESS;
  try {
    DocShapeIndex index;
    const ODrawRecord* records = drawing->IsContainer() ? drawing->container.children : drawing;
    const int32_t n = drawing->IsContainer() ? drawing->container.childCount : 1;
    if (records && n > 0) {
      index.records = records;
      index.slot.assign(static_cast<size_t>(n), -1);
    }
    for (int32_t i = 0; i < n && records; ++i)
      if (records[i].recType == kODrawSpgrContainer) IndexGroup(&index, &records[i]);
    // One walk serves all anchors, so they share the array and child budgets: what the first ones
    // use up is no longer available to the last.
    DocShapeWalk walk = MakeWalk(stream, drawingGroup, reader);
    walk.index = &index;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t status = BuildAnchor(&walk, drawing, &anchors[i]);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    // The index vectors report lack of memory by throwing; it is turned into a status here so that
    // no exception reaches the caller. The failed size is not known, hence 0.
    return Doc_ReportAllocationFailure(0);
  }
}

// Frees what the anchor owns but not the record itself. The helpers clear their pointers, so the
// record can be built again afterwards.
void DocShapes_FreeAnchor(DocShapeRecord* anchor) {
  if (!anchor) return;
  DocShapeStyle_Free(&anchor->style);
  FreeGeometry(&anchor->geometry);
  FreePicture(&anchor->picture);
  FreeChildren(anchor);
}
