// The ENTITIES section: the record loop, the dispatch by entity name, the
// groups every entity shares, their pen and brush, drawing units, the
// object coordinate system, and the one road into the drawing.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "vkkrn_memory.h"
#include "dxf.h"

namespace vfdxf {

// Zeroing first leaves names empty and flags off; the lines after set the fields whose neutral
// value is not zero. ResolveEntityStyle reads 256 as "take the layer's colour", and a trueColour
// of -1 as "none given", because 0 is a real colour, black.
void InitEntityProps(DxfEntityProps* p) {
  std::memset(p, 0, sizeof(*p));
  std::strcpy(p->lineTypeName, "BYLAYER");
  p->colorIndex = 256;
  p->lineTypeScale = 1.0;
  p->trueColour = -1;
}

// Runs until a code 0 group reads ENDSEC or a status other than kOk turns up, which is passed on
// unchanged. A group with text goes to DispatchEntity whatever its code, so groups a handler
// leaves behind are matched against the entity names too.
int ReadEntitiesSection(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  reader->blockEntityBase = 0;
  // Counts over the whole section and is not reset by a good group: ten empty groups are
  // tolerated, the eleventh ends the read with VK_ERR_FILE_READ. This keeps a stream of blank
  // groups from holding the loop.
  int emptyGroups = 0;
  DxfGroup g;
  for (;;) {
    int st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code == 0 && SameText(g.text, "ENDSEC")) return kOk;
    if (g.text[0] != 0) {
      st = DispatchEntity(reader, &g);
      if (st != kOk) return st;
    } else if (++emptyGroups > 10) {
      return VK_ERR_FILE_READ;
    }
  }
}

int DispatchEntity(DxfReader* reader, DxfGroup* group) {
  const char* n = group->text;
  if (SameText(n, "LINE")) return ReadLineEntity(reader);
  // 3DFACE and TRACE share one reader and differ only in the second argument, as ATTRIB and ATTDEF
  // do further down.
  if (SameText(n, "3DFACE")) return ReadFaceEntity(reader, 0);
  if (SameText(n, "TRACE")) return ReadFaceEntity(reader, 1);
  if (SameText(n, "ARC")) return ReadArcEntity(reader);
  if (SameText(n, "CIRCLE")) return ReadCircleEntity(reader);
  if (SameText(n, "ELLIPSE")) return ReadEllipseEntity(reader);
  if (SameText(n, "POINT")) return ReadPointEntity(reader);
  if (SameText(n, "LWPOLYLINE")) return ReadLwPolylineEntity(reader);
  if (SameText(n, "INSERT")) return ReadInsertEntity(reader);
  if (SameText(n, "TEXT")) return ReadTextEntity(reader);
  if (SameText(n, "MTEXT")) return ReadMTextEntity(reader);
  if (SameText(n, "DIMENSION")) return ReadDimensionEntity(reader);
  if (SameText(n, "POLYLINE")) return ReadPolylineEntity(reader);
  if (SameText(n, "SPLINE")) return ReadSplineEntity(reader);
  if (SameText(n, "MLINE")) return ReadMlineEntity(reader);
  if (SameText(n, "LEADER")) return ReadLeaderEntity(reader);
  if (SameText(n, "HATCH")) return ReadHatchEntity(reader);
  if (SameText(n, "SOLID")) return ReadSolidEntity(reader);
  if (SameText(n, "VIEWPORT")) return ReadViewportEntity(reader);
  if (SameText(n, "TOLERANCE")) return ReadToleranceEntity(reader);
  if (SameText(n, "ATTRIB")) return ReadAttribEntity(reader, false);
  if (SameText(n, "ATTDEF")) return ReadAttribEntity(reader, true);
  // Nothing is consumed here. The section loop reads on into the record, and the first text that
  // matches no entity name falls through to SkipToCode0 below.
  if (SameText(group->rawText, "3DSOLID")) return kOk;
  if (SameText(group->rawText, "IMAGE")) return ReadImageEntity(reader);
  // The other entities are read by their own handlers once those exist;
  // until then their records are passed over.
  return SkipToCode0(&reader->lineReader);
}

// Entity readers offer a group code here. With *handled at 0 nothing has been read, so the value
// still waits for the caller. With *handled at 1 the code was recognised, but the read may still
// have failed, so the returned status has to be checked as well.
int ReadCommonEntityGroup(DxfReader* reader, DxfEntityProps* p, int32_t code, int* handled) {
  DxfLineReader* lr = &reader->lineReader;
  *handled = 1;
  switch (code) {
    case 5: return ReadValue(lr, code, p->handle, sizeof(p->handle));
    case 6: return ReadValue(lr, code, p->lineTypeName, sizeof(p->lineTypeName));
    case 8: return ReadValue(lr, code, p->layerName, sizeof(p->layerName));
    case 48: return ReadValue(lr, code, &p->lineTypeScale, sizeof(p->lineTypeScale));
    case 60: return ReadValue(lr, code, &p->invisible, sizeof(p->invisible));
    case 62: return ReadValue(lr, code, &p->colorIndex, sizeof(p->colorIndex));
    case 67: return ReadValue(lr, code, &p->paperSpace, sizeof(p->paperSpace));
    case 370: return ReadValue(lr, code, &p->lineWeight, sizeof(p->lineWeight));
    case 420: {
      // Read into a local first, so that a failed read or a negative value leaves trueColour as it
      // was. The mask keeps the 24 colour bits, which also keeps the stored value from being
      // negative, the mark for "none".
      int32_t rgb = -1;
      const int st = ReadValue(lr, code, &rgb, sizeof(rgb));
      if (st == kOk && rgb >= 0) p->trueColour = rgb & 0xFFFFFF;
      return st;
    }
    default: *handled = 0; return kOk;
  }
}

// Turns a line weight into a pen width through its place in an ascending table. The first entry
// not below the weight gives k, counted from 1, and the width is 1.8 * k cut to a whole number:
// weight 25 is the seventh entry, 12.6, so 12. Zero and negative weights, or the units option
// being off, give 1.
int16_t LineWeightToPenWidth(const DxfReader* reader, const DxfEntityProps* props) {
  if (!DrawingUnitsOption(reader) || props->lineWeight <= 0) return 1;
  static const int16_t kWeights[] = {5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                     53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200};
  // Stays in force for weights above the last entry, 200: one step past the 22 entries, giving 41.
  int k = 23;
  for (int i = 0; i < (int)(sizeof(kWeights) / sizeof(kWeights[0])); i++)
    if (kWeights[i] >= props->lineWeight) {
      k = i + 1;
      break;
    }
  return (int16_t)(1.8 * k);
}

// Settles layer, line type and colour into a pen and a brush, either of which may be null. It can
// also set props->invisible and still return kOk, so callers need to look at that field before
// drawing.
int ResolveEntityStyle(DxfReader* reader, DxfBlock* block, DxfEntityProps* props, VecPenDesc* pen,
                       VecBrushDesc* brush) {
  if (!reader || !props) return VK_ERR_INVALID_PARAMETER;
  DxfLayerEntry* layer = nullptr;
  // An unknown layer name falls back to the default layer. That may be null too, hence the checks
  // on layer below.
  if (FindLayer(reader, props->layerName, &layer) != kOk || !layer) layer = reader->defaultLayer;
  const DxfLineType* lt = nullptr;
  const char* ltName = props->lineTypeName;
  if (ltName[0] == 0 || SameText(ltName, "bylayer")) {
    FindLineType(reader, layer ? LayerText(reader, layer->lineTypeName) : "", &lt);
  } else if (!SameText(ltName, "byblock")) {
    FindLineType(reader, ltName, &lt);
  }
  if (pen) {
    pen->uStructSize = sizeof(VecPenDesc);
    if (lt && lt->elementCount >= 1) {
      // An 'A' aligned pattern that opens with a gap hides the entity. The return comes before
      // colour and brush are filled in, so neither may be used in this case.
      if (lt->alignment == 'A' && lt->dashes[0] < 0) {
        props->invisible = 1;
        return kOk;
      }
      // The kernel takes up to eight dash entries.
      const int n = lt->elementCount < 8 ? lt->elementCount : 8;
      pen->extended = 1;
      pen->u.ext.style = 0x10007;
      pen->u.ext.widthMode = 0;
      pen->u.ext.dashCount = (uint32_t)n;
      for (int i = 0; i < n; i++) {
        // The sign only tells dash from gap, so the size alone is kept. Lengths of 1 or less
        // become 1, so a dot of length 0 still gets an entry, and the cap at 1e9 keeps the cast
        // within 32 bits: -6.35 gives 6, 0 gives 1.
        const double m = std::fabs(lt->dashes[(size_t)i]);
        pen->u.ext.dashes[i] = m > 1 ? (uint32_t)(m < 1e9 ? m : 1e9) : 1;
      }
    } else {
      pen->extended = 0;
      pen->u.log.style = 0;
      pen->u.log.widthY = 1;
      pen->u.log.widthX = LineWeightToPenWidth(reader, props);
    }
    int16_t index = props->colorIndex;
    // 256 takes the layer's colour. 0, the colour of the enclosing block, becomes 7 when there is
    // no block to take it from; inside a block it is passed on as 0.
    if (index == 256) index = layer ? layer->colour : 256;
    else if (index == 0 && !block) index = 7;
    pen->u.log.colour = ColourOfIndex(index);
    // A true colour wins over the index, which stays for older readers.
    if (props->trueColour >= 0) {
      const uint32_t rgb = (uint32_t)props->trueColour;
      // Swaps red and blue: the file has red in the high byte, the pen has it in the low one.
      // 0xFF8000 becomes 0x0080FF.
      pen->u.log.colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
  }
  if (brush) {
    brush->uStructSize = sizeof(VecBrushDesc);
    brush->kind = 0;
    // Taken from the finished pen, so the layer, block and true colour choices above reach the
    // brush only when a pen is passed along.
    brush->u.plain.colour = pen ? pen->u.log.colour : ColourOfIndex(props->colorIndex);
  }
  return kOk;
}

// Maps the $INSUNITS code to the unit numbers UnitSize knows: 4, millimetres, becomes 5. Codes
// outside 1 to 13, and those without a counterpart, become 11, which UnitSize answers with its
// default of 1.
int InsUnitsToVectorUnit(int u) {
  static const int kMap[] = {11, 0, 1, 3, 5, 6, 7, 8, 11, 11, 2, 11, 11, 4};
  return u >= 1 && u <= 13 ? kMap[u] : 11;
}

// Gives the length of one unit in dots at d dots per inch. Case 9 and the default are fixed
// numbers that do not depend on d.
static double UnitSize(int unit, double d) {
  switch (unit) {
    case 0: return d;
    case 1: return 12 * d;
    case 2: return 36 * d;
    case 3: return 63360 * d;
    case 4: return d / 25400;
    case 5: return d / 25.4;
    case 6: return d / 2.54;
    case 7: return 1000 * d / 25.4;
    case 8: return 1000000 * d / 25.4;
    case 9: return 20;
    default: return 1;
  }
}

void ConvertPointUnits(const DxfReader* reader, VecPoint* p, int from, int to) {
  const double d = reader->engineDpi;
  // Between two real units the resolution cancels out: millimetres to unit 4, micrometres, is (d /
  // 25.4) / (d / 25400) = 1000. From unit 11 it does not, and the factor is 25400 / d.
  const double f = UnitSize(from, d) / UnitSize(to, d);
  p->x *= f;
  p->y *= f;
  p->z *= f;
}

static void ConvertPoints(const DxfReader* r, VecPoint* pts, int count, int from) {
  for (int i = 0; pts && i < count; i++) ConvertPointUnits(r, &pts[i], from, 4);
}

// Record fields lie at 4-byte offsets: lengths go by value.
static double Converted(const DxfReader* r, double v, int from) {
  VecPoint p = {v, 0, 0, 0};
  ConvertPointUnits(r, &p, from, 4);
  return p.x;
}

// A hatch pattern is laid out in the drawing's units: its base points,
// offsets and dash lengths go with the points (the angles stay).
static void ConvertPattern(const DxfReader* r, VecBrushDesc* brush, int from) {
  if (brush->kind != 3 || brush->u.pattern.patternKind != 0xFFFFFF || !brush->u.pattern.slots) return;
  auto* slots = static_cast<double*>(brush->u.pattern.slots);
  const int32_t n = brush->u.pattern.count;
  // The slots hold runs: a count c, stored as an integer in the first bytes of a double slot, then
  // c doubles. The first of these is the angle, so scaling starts at k = 2. With c = 6 at slot 0,
  // slots 2 to 6 are scaled and the next run starts at 7.
  for (int32_t i = 0; i < n;) {
    int32_t c = 0;
    std::memcpy(&c, &slots[i], sizeof(c));
    // Stops at a count that would reach past slot n - 1. A count of 0 passes and moves on by one
    // slot, so the loop still ends.
    if (c < 0 || c > n - i - 1) break;
    for (int32_t k = 2; k <= c; k++) slots[i + k] = Converted(r, slots[i + k], from);
    i += c + 1;
  }
}

// Scales the object in place from the drawing's unit to micrometres, including point arrays it
// only points to. A second call would scale it again, so it must run once per object. Angles are
// left alone, and kinds not listed stay unchanged.
void ConvertObjectUnits(DxfReader* reader, VecObject* o) {
  const int from = InsUnitsToVectorUnit(reader->header->Var("$INSUNITS").i16);
  switch (o->kind) {
    case VEC_KIND_VERTEX: ConvertPoints(reader, &reinterpret_cast<VecVertexObject*>(o)->point, 1, from); break;
    case VEC_KIND_CLONE: ConvertPoints(reader, &reinterpret_cast<VecCloneObject*>(o)->position, 1, from); break;
    case VEC_KIND_LINE: ConvertPoints(reader, &reinterpret_cast<VecLineObject*>(o)->p1, 1, from);
      ConvertPoints(reader, &reinterpret_cast<VecLineObject*>(o)->p2, 1, from); break;
    case VEC_KIND_POLYLINE:
    case VEC_KIND_BEZIER: {
      auto* p = reinterpret_cast<VecPolylineObject*>(o);
      ConvertPoints(reader, p->points, p->count, from);
      break;
    }
    case VEC_KIND_POLYGON: {
      auto* p = reinterpret_cast<VecPolygonObject*>(o);
      ConvertPoints(reader, p->points, p->count, from);
      break;
    }
    case VEC_KIND_POLYDRAW: {
      auto* p = reinterpret_cast<VecPolyDrawObject*>(o);
      ConvertPoints(reader, p->points, p->count, from);
      ConvertPattern(reader, &p->brush, from);
      break;
    }
    case VEC_KIND_SPLINE: {
      auto* p = reinterpret_cast<VecSplineObject*>(o);
      ConvertPoints(reader, p->points, p->count, from);
      break;
    }
    case VEC_KIND_ELLIPSE: {
      auto* e = reinterpret_cast<VecEllipseObject*>(o);
      ConvertPoints(reader, &e->centre, 1, from);
      e->radiusX = Converted(reader, e->radiusX, from);
      e->radiusY = Converted(reader, e->radiusY, from);
      break;
    }
    case VEC_KIND_CIRCLE: {
      auto* c = reinterpret_cast<VecCircleObject*>(o);
      ConvertPoints(reader, &c->centre, 1, from);
      c->radius = Converted(reader, c->radius, from);
      ConvertPattern(reader, &c->brush, from);
      break;
    }
    case VEC_KIND_PIE:
    case VEC_KIND_CHORD: {
      auto* c = reinterpret_cast<VecPieObject*>(o);
      ConvertPoints(reader, &c->centre, 1, from);
      c->radius = Converted(reader, c->radius, from);
      break;
    }
    case VEC_KIND_ARC: {
      auto* a = reinterpret_cast<VecArcObject*>(o);
      ConvertPoints(reader, &a->centre, 1, from);
      a->radius = Converted(reader, a->radius, from);
      break;
    }
    case VEC_KIND_ELLIPTICAL_ARC: {
      auto* a = reinterpret_cast<VecEllipticalArcObject*>(o);
      ConvertPoints(reader, &a->centre, 1, from);
      a->radiusX = Converted(reader, a->radiusX, from);
      a->radiusY = Converted(reader, a->radiusY, from);
      break;
    }
    case VEC_KIND_TEXT: {
      auto* t = reinterpret_cast<VecTextObject*>(o);
      ConvertPoints(reader, &t->base, 1, from);
      t->height = Converted(reader, t->height, from);
      t->width = Converted(reader, t->width, from);
      break;
    }
    default: break;
  }
}

// Makes the pen width follow the size of the drawing, measured by the longer side of the extents
// of the space in use. Width 12 with a side of 27781.25 gives 120. A width of 1 or less is kept as
// it is.
void ScalePenWidthToExtents(DxfReader* reader, VecObject* o) {
  if (o->kind == VEC_KIND_VERTEX || o->kind == VEC_KIND_CLONE || o->kind == VEC_KIND_RASTER) return;
  VecPenDesc* pen = PenOfObject(o);
  if (!pen) return;
  const bool paper = reader->spaceMode != 0;
  const VecPoint& mn = reader->header->Var(paper ? "$PEXTMIN" : "$EXTMIN").p;
  const VecPoint& mx = reader->header->Var(paper ? "$PEXTMAX" : "$EXTMAX").p;
  const double e = std::fmax(mx.x - mn.x, mx.y - mn.y);
  const int32_t w = pen->u.log.widthX;
  if (w > 1) {
    const double s = w * e / 2778.125;
    // The limits are applied before the cast, since a double outside the int32_t range has no
    // defined result. Extents whose maximum lies below the minimum give a negative s and end as 0.
    pen->u.log.widthX = s > 1e6 ? 1000000 : (s < 0 ? 0 : (int32_t)s);
  }
}

// A null, zero or +Z direction means the object's coordinates already are world coordinates. (0,
// 0, -1), common for mirrored entities, does count as arbitrary.
bool IsArbitraryExtrusion(const VecPoint* n) {
  if (!n) return false;
  const VecPoint zero = {0, 0, 0, 0}, up = {0, 0, 1, 0};
  return VectorsEqual(n, &zero) != 1 && VectorsEqual(n, &up) != 1;
}

static void TransformPoints(VecPoint* pts, int count, const VecMatrix* m) {
  for (int i = 0; pts && i < count; i++) TransformPoint(&pts[i], m);
}

// Kinds made of points are changed in place and o itself comes back. Curves and texts give a newly
// allocated polydraw, since a tilted circle can't be described by a centre and radius alone. Null
// means a refused kind or a failure. The caller compares the result with o to know whether there
// is a copy to free.
VecObject* TransformObject(VecObject* o, const VecMatrix* m) {
  if (!o || !m || o->kind > 19 || o->kind == 0 || o->kind == VEC_KIND_RASTER || o->kind == VEC_KIND_CLONE)
    return nullptr;
  switch (o->kind) {
    case VEC_KIND_VERTEX: TransformPoint(&reinterpret_cast<VecVertexObject*>(o)->point, m); return o;
    case VEC_KIND_LINE: {
      auto* l = reinterpret_cast<VecLineObject*>(o);
      TransformPoint(&l->p1, m);
      TransformPoint(&l->p2, m);
      return o;
    }
    case VEC_KIND_POLYLINE:
    case VEC_KIND_BEZIER: {
      auto* p = reinterpret_cast<VecPolylineObject*>(o);
      TransformPoints(p->points, p->count, m);
      return o;
    }
    case VEC_KIND_POLYGON: {
      auto* p = reinterpret_cast<VecPolygonObject*>(o);
      TransformPoints(p->points, p->count, m);
      return o;
    }
    case VEC_KIND_POLYDRAW: {
      auto* p = reinterpret_cast<VecPolyDrawObject*>(o);
      TransformPoints(p->points, p->count, m);
      return o;
    }
    case VEC_KIND_SPLINE: {
      auto* p = reinterpret_cast<VecSplineObject*>(o);
      TransformPoints(p->points, p->count, m);
      return o;
    }
    default: break;
  }
  // Curves and texts: flattened into a polydraw whose points are carried.
  VecPolyPoint list = {};
  if (V_VecCreatePolyPoint(o, &list) != kOk || list.count <= 0 || !list.points || !list.types) {
    V_VecFreePolyPoint(&list);
    return nullptr;
  }
  auto* pd = static_cast<VecPolyDrawObject*>(V_LocalAlloc(1, sizeof(VecPolyDrawObject), VK_SRC));
  if (!pd) {
    V_VecFreePolyPoint(&list);
    return nullptr;
  }
  std::memset(pd, 0, sizeof(*pd));
  V_VecInitObject(&pd->header);
  pd->header.uStructSize = sizeof(VecPolyDrawObject);
  pd->header.kind = VEC_KIND_POLYDRAW;
  // This bit marks the polydraw as allocated here; FreeTransformedObject releases nothing without
  // it. It has to be set before the allocations below, whose failure path relies on that call,
  // just as the zeroing above lets it tell which array is missing.
  pd->header.flags = 0x80;
  pd->points = static_cast<VecPoint*>(V_LocalAlloc((size_t)list.count, sizeof(VecPoint), VK_SRC));
  pd->types = static_cast<uint8_t*>(V_LocalAlloc((size_t)list.count, 1, VK_SRC));
  if (!pd->points || !pd->types) {
    V_VecFreePolyPoint(&list);
    FreeTransformedObject(&pd->header);
    return nullptr;
  }
  pd->count = list.count;
  std::memcpy(pd->points, list.points, sizeof(VecPoint) * (size_t)list.count);
  std::memcpy(pd->types, list.types, (size_t)list.count);
  V_VecFreePolyPoint(&list);
  TransformPoints(pd->points, pd->count, m);
  // The low bit of a point type closes the figure. Arcs are open, so it is cleared on the last
  // point, or a line would run back to the start. The count was checked to be above 0, so the
  // index is valid.
  if (o->kind == VEC_KIND_ARC || o->kind == VEC_KIND_ELLIPTICAL_ARC) pd->types[pd->count - 1] &= (uint8_t)~1u;
  if (const VecPenDesc* pen = PenOfObject(o)) {
    pd->pen = *pen;
  } else {
    pd->pen.uStructSize = sizeof(VecPenDesc);
    pd->pen.u.log.widthX = 1;
  }
  pd->brush.uStructSize = sizeof(VecBrushDesc);
  // Style 1 leaves the shape unfilled; only texts switch to 0 below.
  pd->brush.u.plain.style = 1;
  // A text's glyph outlines are filled in its colour, as the text was drawn.
  if (o->kind == VEC_KIND_TEXT) {
    pd->brush.u.plain.style = 0;
    pd->brush.u.plain.colour = pd->pen.u.log.colour;
    pd->header.flags |= 0x20;
    pd->pen.extended = 0;
    pd->pen.u.log.style = 5;
  }
  return &pd->header;
}

// Objects that TransformObject changed in place are normally left alone with kOk. A polydraw
// carrying 0x80 is freed whoever built it, though, so a caller must not pass its own object here.
int FreeTransformedObject(VecObject* o) {
  if (!o) return VK_ERR_INVALID_PARAMETER;
  // The roads into the drawing add their own flag bits to the copy.
  if (o->kind != VEC_KIND_POLYDRAW || !(o->flags & 0x80)) return kOk;
  auto* pd = reinterpret_cast<VecPolyDrawObject*>(o);
  if (pd->points) V_LocalFree(pd->points, VK_SRC);
  if (pd->types) V_LocalFree(pd->types, VK_SRC);
  V_LocalFree(pd, VK_SRC);
  return kOk;
}

// Grows the shared point buffer and does not shrink it. Growing resets every point to zero and
// loses the old contents; a buffer already large enough keeps its old points, so callers must
// write each one they use.
int EnsurePointBuffer(DxfReader* reader, size_t n) {
  try {
    if (reader->pointBuffer.size() < n) reader->pointBuffer.assign(n, VecPoint{});
    return kOk;
  } catch (...) {
    // Swapping with an empty vector gives the memory back, which clear() need not do. The
    // exception ends here and becomes a status.
    std::vector<VecPoint>().swap(reader->pointBuffer);
    return VK_ERR_NO_MEMORY;
  }
}

// Picks the destination, converts units, applies the extrusion, then adds the object to a block or
// a layer. The caller's object is modified on the way. Dropped entities return kOk with a zeroed
// handle, so a caller that needs the object has to check the handle and not just the status.
int AddEntityObject(DxfReader* reader, DxfEntityProps* props, VecObject* object, VecObject* handle,
                    const VecPoint* extrusion) {
  if (handle) std::memset(handle, 0, sizeof(*handle));
  switch (reader->entityPass) {
    case 1:
      // Entities outside the chosen layout are dropped without an error, so reading goes on.
      if (!reader->inChosenLayout) return kOk;
      reader->currentBlock = nullptr;
      break;
    case 2:
      // A block the drawing refused (a second definition of a name): its
      // entities belong to no group and are not drawn.
      if (!reader->currentBlock) return kOk;
      break;
    case 3: reader->currentBlock = nullptr; break;
    default:
      // With spaceMode 1, paper space entities go straight to their layer and model space ones
      // into modelSpaceBlock. In the other modes paper space entities are dropped, and model space
      // ones go to the layer in mode 0 and to modelSpaceBlock otherwise.
      if (reader->spaceMode == 1) {
        reader->currentBlock = props->paperSpace ? nullptr : reader->modelSpaceBlock;
      } else {
        if (props->paperSpace) return kOk;
        reader->currentBlock = reader->spaceMode == 0 ? nullptr : reader->modelSpaceBlock;
      }
      break;
  }
  // Done before the extrusion, so that a flattened copy is built from converted sizes and inherits
  // the scaled pen.
  if (DrawingUnitsOption(reader)) {
    ConvertObjectUnits(reader, object);
    ScalePenWidthToExtents(reader, object);
  }
  VecObject* target = object;
  VecObject* copy = nullptr;
  // Rasters skip the transform and are added as they are. Other kinds that TransformObject
  // refuses, such as clones, end in VK_ERR_INVALID_PARAMETER.
  if (extrusion && IsArbitraryExtrusion(extrusion) && object->kind != VEC_KIND_RASTER && reader->spaceMode == 0) {
    VecMatrix m;
    ArbitraryAxisMatrix(&m, extrusion, nullptr);
    copy = TransformObject(object, &m);
    if (!copy) return VK_ERR_INVALID_PARAMETER;
    target = copy;
  }
  int st;
  if (reader->currentBlock) st = AddObjectToBlock(reader, reader->currentBlock, props, target, handle);
  else st = AddObjectToLayer(reader, props, target, handle);
  // For point kinds copy is the caller's own object, which must not be freed here.
  if (copy && copy != object) FreeTransformedObject(copy);
  // A skipped step counts as success; any other status but kOk would end the whole section in
  // ReadEntitiesSection once a reader passes it on.
  return st == VK_VEC_STEP_SKIPPED ? kOk : st;
}

}  // namespace vfdxf
