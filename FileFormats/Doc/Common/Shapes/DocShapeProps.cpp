// OfficeArt property tables of DOC shapes: outline, fill, text margins,
// WordArt and adjust values of preset shapes, the geometry of freeforms and
// the picture reference of picture frames. Arrays are held to the complex
// data that carries them.
#include <algorithm>
#include <cstring>

#include "CpsProp.h"
#include "DocShapeWalk.h"
#include "vkkrn_memory.h"

namespace {

// Signed 16.16 fixed point. The cast to int32_t must come before the division, or negative values
// turn into large positive ones: 0x00018000 gives 1.5 and 0xFFFF8000 gives -0.5.
double Fixed(uint32_t v) { return static_cast<int32_t>(v) / 65536.0; }

// 914400 EMU make one inch, so at 96 dpi a width of 9525 EMU gives exactly 1 pixel.
double EmuToPixels(uint32_t v, double dpi) { return v * dpi / 914400.0; }

// A value with bit 28 set does not carry a plain colour and becomes -1, which the plain values
// cannot produce because bit 28 is clear in them.
int32_t FillColor(uint32_t v) { return (v & 0x10000000u) ? -1 : static_cast<int32_t>(v); }

// Bit 0x80000 marks the flag 0x8 as given, so only an explicit "off" returns 0 early: 0x00080000
// gives 0 and 0x00080008 gives 1. Otherwise the low word shifted right by three is the result,
// which may exceed 1 when higher flags are set, as 0x18 gives 3.
int32_t LineOn(uint32_t v) {
  if ((v & 0x80000u) && !(v & 0x8u)) return 0;
  return static_cast<int32_t>((v & 0xFFFFu) >> 3);
}

// Reads little-endian byte by byte, so p needs no alignment; the caller must have checked that two
// bytes are there.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The array header of a complex property and the bytes behind it.
struct ComplexArray {
  // The numbers as stored, still unchecked against dataBytes. Each reader must clamp count before
  // it copies anything.
  uint16_t count, capacity, elemSize;
  const uint8_t* data;
  size_t dataBytes;
};

// Fills the struct only when the property has complex data of at least the 6 header bytes, so the
// subtraction for dataBytes cannot go below zero. On false the struct stays uninitialized and must
// not be read. The data pointer borrows from the property entry; nothing is copied.
bool ReadArray(const ODrawPropEntry& e, ComplexArray* a) {
  if (!e.fComplex || !e.complex || e.complexSize < 6) return false;
  a->count = Word(e.complex);
  a->capacity = Word(e.complex + 2);
  a->elemSize = Word(e.complex + 4);
  a->data = e.complex + 6;
  a->dataBytes = static_cast<size_t>(e.complexSize) - 6;
  return true;
}

// Dash lengths: at most what the header counts and the data holds copied.
int32_t ReadDashes(DocShapeWalk* walk, const ODrawPropEntry& e, uint16_t* count, uint32_t** dashes) {
  ComplexArray a;
  if (!ReadArray(e, &a)) return VK_SUCCESS;
  // The old array goes first, so a repeated property replaces the earlier one. From here on every
  // early return leaves a null pointer with a zero count, never a stale pair.
  DocShapes_FreeBlock(*dashes);
  *dashes = nullptr;
  // For example, a header count of 6 with 18 data bytes gives min(6, 4) = 4 dashes; the odd 2
  // bytes are dropped. As count is 16 bits wide, n also fits the uint16_t cast below.
  const size_t n = std::min<size_t>(a.count, a.dataBytes / 4);
  *count = 0;
  if (n == 0) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  auto* out = static_cast<uint32_t*>(DocShapes_AllocArray(walk, n, 4, &status));
  // A null block with VK_SUCCESS means that the array budget is used up: the shape then keeps no
  // dashes and the reading goes on. Only a real allocation failure returns an error.
  if (!out) return status;
  std::memcpy(out, a.data, n * 4);
  *dashes = out;
  *count = static_cast<uint16_t>(n);
  return VK_SUCCESS;
}

// A line-end size class as the drawing takes it: another value is medium.
int8_t ArrowSizeClass(uint32_t v) { return static_cast<int8_t>(v <= 2 ? v : 1); }

}  // namespace

// Applies the table in stored order over whatever the caller has put into style, so defaults must
// be set before the call and a later entry wins over an earlier one on the same field. Properties
// without a case are skipped. A null anchor is allowed and merely drops the wrap distances. On an
// error the style stays partly filled, with its arrays still owned by it for DocShapeStyle_Free.
int32_t DocShapes_ApplyShapeProps(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeStyle* style,
                                  const ODrawRecord* fopt) {
  if (!fopt || !fopt->fopt.entries || !style) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i) {
    const ODrawPropEntry& e = fopt->fopt.entries[i];
    const uint32_t v = e.op;
    switch (e.pid) {
      case 4: style->rotation = Fixed(v); break;
      case 129: style->textLeft = EmuToPixels(v, walk->dpi); break;
      case 130: style->textTop = EmuToPixels(v, walk->dpi); break;
      case 131: style->textRight = EmuToPixels(v, walk->dpi); break;
      case 132: style->textBottom = EmuToPixels(v, walk->dpi); break;
      case 135: style->textAnchor = static_cast<int8_t>(v <= 9 ? v : 0); break;
      case 136: style->textFlow = static_cast<int32_t>(v); break;
      case 138: style->nextTextBox = static_cast<int32_t>(v); break;
      // The new text is copied before the old one is freed, so a refused allocation leaves text
      // and textLength as they were. An odd trailing byte is ignored: 7 bytes give 3 units.
      case 192:
        if (e.fComplex && e.complex && e.complexSize >= 2) {
          const size_t units = static_cast<size_t>(e.complexSize) / 2;
          DocWordArtText* w = DocShapes_RecordOf(&style->wordArt, &status);
          auto* text = w ? static_cast<uint16_t*>(DocShapes_AllocArray(walk, units, 2, &status)) : nullptr;
          if (!text) {
            if (status != VK_SUCCESS) return status;
            break;
          }
          std::memcpy(text, e.complex, units * 2);
          DocShapes_FreeBlock(w->text);
          w->text = text;
          w->textLength = static_cast<int32_t>(units);
        }
        break;
      case 195:
        // The division is on integers, so the fraction of the 16.16 size is cut off: 0x00248000
        // (36.5) is stored as 36.
        if (DocWordArtText* w = DocShapes_RecordOf(&style->wordArt, &status)) w->size = static_cast<int32_t>(v / 65536);
        if (status != VK_SUCCESS) return status;
        break;
      case 197:
        if (e.fComplex && e.complex) {
          DocWordArtText* w = DocShapes_RecordOf(&style->wordArt, &status);
          if (!w) return status;
          // At most 32 UTF-16 units are taken from a longer name. No terminator is written here,
          // so readers have to go by fontNameLength.
          const int32_t units = std::min<int32_t>(e.complexSize / 2, 32);
          std::memcpy(w->fontName, e.complex, static_cast<size_t>(units) * 2);
          w->fontNameLength = units;
        }
        break;
      case 255: {
        DocShapeBoolFlags flags{};
        ODrawRec_DecodeBoolProps(v, &flags);
        const int32_t* f = flags.flags;
        // Without a set flag no WordArt record is made, so a plain shape does not gain one. The
        // flags below only switch on; a clear flag does not undo an earlier setting.
        if (!(f[0] || f[1] || f[2] || f[3] || f[4])) break;
        DocWordArtText* w = DocShapes_RecordOf(&style->wordArt, &status);
        if (!w) return status;
        if (f[0]) w->stretch = 1;
        if (f[1]) w->textOn = 1;
        if (f[2]) w->bold = 1;
        if (f[3]) w->italic = 1;
        if (f[4]) w->underline = 1;
        break;
      }
      case 320: style->geoLeft = static_cast<int32_t>(v); break;
      case 322: style->geoRight = static_cast<int32_t>(v); break;
      case 327: case 328: case 329: case 330: case 331: case 332: case 333: case 334:
        // The eight consecutive ids map to slots 0 to 7, for example 329 to adjust[2]. A slot
        // without a property keeps the caller's default.
        style->adjust[e.pid - 327] = static_cast<int32_t>(v);
        break;
      case 384: style->fillKind = static_cast<int32_t>(v); break;
      case 385: style->fillColor = FillColor(v); break;
      case 386: style->fillOpacity = v / 65536.0; break;
      // Writes the same field as 384, so whichever of the two stands later in the table decides
      // the fill kind.
      case 447: style->fillKind = static_cast<int32_t>((v >> 3) & 0xFFFF); break;
      case 448: style->lineColor = static_cast<int32_t>(v); break;
      case 459: style->lineWidth = EmuToPixels(v, walk->dpi); break;
      case 462: style->lineDashing = static_cast<int32_t>(v); break;
      case 463:
        if ((status = ReadDashes(walk, e, &style->dashCount, &style->dashes)) != VK_SUCCESS) return status;
        break;
      case 464: style->startArrow = static_cast<int32_t>(v); break;
      case 465: style->endArrow = static_cast<int32_t>(v); break;
      case 466: style->startArrowWidth = ArrowSizeClass(v); break;
      case 467: style->startArrowLength = ArrowSizeClass(v); break;
      case 468: style->endArrowWidth = ArrowSizeClass(v); break;
      case 469: style->endArrowLength = ArrowSizeClass(v); break;
      case 511: style->lineOn = LineOn(v); break;
      // 635 EMU make one twip, so 114300 EMU are stored as 180. The anchor is written, not the
      // style, which means that the shapes of a group share these distances.
      case 900: if (anchor) anchor->wrapLeft = static_cast<float>(v / 635.0); break;
      case 901: if (anchor) anchor->wrapTop = static_cast<float>(v / 635.0); break;
      case 902: if (anchor) anchor->wrapRight = static_cast<float>(v / 635.0); break;
      case 903: if (anchor) anchor->wrapBottom = static_cast<float>(v / 635.0); break;
      default: break;
    }
  }
  return VK_SUCCESS;
}

// Works like DocShapes_ApplyShapeProps but fills a geometry, whose arrays it allocates and
// replaces. The caller owns g in every case and must release it with DocShapeGeometry_Free, also
// after an error.
int32_t DocShapes_ApplyFreeformProps(DocShapeWalk* walk, DocShapeGeometry* g, const ODrawRecord* fopt) {
  if (!fopt || !fopt->fopt.entries || !g) return VK_SUCCESS;
  // The geometry rectangle is collected here and reaches g only when the vertex property 325 is
  // met. Sides that stand after 325 in the table, or in a table without it, have no effect on g.
  int32_t held[4] = {g->geoLeft, g->geoTop, g->geoRight, g->geoBottom};
  int32_t status = VK_SUCCESS;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i) {
    const ODrawPropEntry& e = fopt->fopt.entries[i];
    const uint32_t v = e.op;
    switch (e.pid) {
      case 320: case 321: case 322: case 323: held[e.pid - 320] = static_cast<int32_t>(v); break;
      case 324: g->shapePath = static_cast<int32_t>(v); break;
      case 325: {
        g->vertexOp = static_cast<int32_t>(v);
        g->geoLeft = held[0];
        g->geoTop = held[1];
        g->geoRight = held[2];
        g->geoBottom = held[3];
        ComplexArray a;
        if (!ReadArray(e, &a)) break;
        DocShapes_FreeBlock(g->vertices);
        g->vertices = nullptr;
        g->vertexCount = g->vertexCapacity = 0;
        // Element size 0xFFF0 is the marker for packed points of two 16-bit coordinates; other
        // sizes are read as two 32-bit ones. With 50 data bytes that allows 12 points or 6.
        const size_t elemBytes = a.elemSize == 0xFFF0 ? 4 : 8;
        // Never more points than the data behind the header holds.
        const size_t n = std::min<size_t>({a.count, a.capacity, a.dataBytes / elemBytes});
        if (n == 0) break;
        auto* points = static_cast<DocVertex*>(DocShapes_AllocArray(walk, n, sizeof(DocVertex), &status));
        if (!points) {
          if (status != VK_SUCCESS) return status;
          break;
        }
        uint8_t head[6];
        std::memcpy(head, e.complex, 6);
        // The reader gets the header along with the data, so a copy of the header with the clamped
        // count n in its first two bytes is passed. The original count could make it read past the
        // data and write past the points array, which has room for n only.
        head[0] = static_cast<uint8_t>(n);
        head[1] = static_cast<uint8_t>(n >> 8);
        static_assert(sizeof(DocVertex) == sizeof(ODrawPoint), "vertex records match");
        ODrawRec_ReadVertices(head, a.data, reinterpret_cast<ODrawPoint*>(points));
        g->vertices = points;
        g->vertexCount = g->vertexCapacity = static_cast<uint16_t>(n);
        break;
      }
      case 326: {
        g->segmentOp = static_cast<int32_t>(v);
        ComplexArray a;
        if (!ReadArray(e, &a)) break;
        DocShapes_FreeBlock(g->segments);
        g->segments = nullptr;
        g->segmentCount = g->segmentCapacity = 0;
        const size_t n = std::min<size_t>({a.count, a.capacity, a.dataBytes / 2});
        if (n == 0) break;
        auto* segs = static_cast<DocPathSegment*>(DocShapes_AllocArray(walk, n, sizeof(DocPathSegment), &status));
        if (!segs) {
          if (status != VK_SUCCESS) {
            // The vertices are released along with the failed segments, so the caller does not
            // receive points without the path that orders them.
            DocShapes_FreeBlock(g->vertices);
            g->vertices = nullptr;
            g->vertexCount = g->vertexCapacity = 0;
            return status;
          }
          break;
        }
        for (size_t k = 0; k < n; ++k) {
          // The top three bits are the type and the low 13 the count: 0x2003 gives type 1 with
          // count 3, and 0x8000 gives type 4 with count 0.
          const uint16_t s = Word(a.data + 2 * k);
          segs[k].type = static_cast<uint16_t>(s >> 13);
          segs[k].count = static_cast<uint16_t>(s & 0x1FFF);
        }
        g->segments = segs;
        g->segmentCount = g->segmentCapacity = static_cast<uint16_t>(n);
        break;
      }
      case 384: g->fillKind = static_cast<int32_t>(v); break;
      case 447: g->fillKind = static_cast<int32_t>((v >> 3) & 0xFFFF); break;
      case 385: g->fillColor = static_cast<int32_t>(v); break;
      case 448: g->lineColor = static_cast<int32_t>(v); break;
      case 452: g->lineOn = static_cast<int32_t>(v); break;
      case 459: g->lineWidth = EmuToPixels(v, walk->dpi); break;
      case 462: g->lineDashing = static_cast<int32_t>(v); break;
      case 463:
        if ((status = ReadDashes(walk, e, &g->dashCount, &g->dashes)) != VK_SUCCESS) return status;
        break;
      case 464: g->startArrow = static_cast<int32_t>(v); break;
      case 465: g->endArrow = static_cast<int32_t>(v); break;
      case 511: g->lineOn = LineOn(v); break;
      default: break;
    }
  }
  return VK_SUCCESS;
}

namespace {

// The picture store's entry pib, read from the delayed stream; only a list
// that starts with a BLIP is kept. A damaged entry leaves no picture.
int32_t ReadPicture(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapePicture* picture, uint32_t pib) {
  ODrawRecord bse;
  // Larger values would turn negative in the cast to a signed index.
  if (pib > 0x7FFFFFFF || ODrawRec_GetBse(walk->drawingGroup, static_cast<int32_t>(pib), &bse) != VK_SUCCESS)
    return VK_SUCCESS;
  if (walk->stream == VK_INVALID_RHANDLE || !bse.bse || bse.bse->size == 0) return VK_SUCCESS;
  ODrawRec_Source source{walk->stream, static_cast<int64_t>(bse.bse->foDelay), bse.bse->size, nullptr, 0};
  ODrawRecList list{};
  const int32_t status = ODrawRec_ReadRecordList(&source, kODrawSingle, &list, 0);
  if (status != VK_SUCCESS) {
    ODrawRecList_FreeIfAny(&list);
    // Only lack of memory ends the walk; another read error just leaves the shape without this
    // picture.
    return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  }
  if (list.count > 0 && list.records[0].recType >= kODrawBlipEmf && list.records[0].recType <= kODrawBlipLast) {
    ODrawRecList_FreeIfAny(&picture->blips);
    // The struct copy hands the records over to picture, so this path must not free list. The
    // previous blips are freed just before, which matters when the property occurs twice.
    picture->blips = list;
    picture->blip = &picture->blips.records[0];
    anchor->shapeType = kDocPictureFrame;
  } else {
    ODrawRecList_FreeIfAny(&list);
  }
  return VK_SUCCESS;
}

}  // namespace

// Unlike DocShapes_ApplyShapeProps, this needs anchor, style and picture to be non-null, since
// they are written without a test. After an error the picture may already hold blips, which the
// caller has to release.
int32_t DocShapes_ApplyPictureProps(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeStyle* style,
                                    DocShapePicture* picture, const ODrawRecord* fopt) {
  if (!fopt || !fopt->fopt.entries) return VK_SUCCESS;
  int32_t status;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i) {
    const ODrawPropEntry& e = fopt->fopt.entries[i];
    const uint32_t v = e.op;
    switch (e.pid) {
      case 4: style->rotation = Fixed(v); break;
      // The crop array runs top, left, right, bottom, while the property ids run top, bottom,
      // left, right; hence the crossed indices. Values are signed fractions: 0x00004000 is 0.25.
      case 256: picture->crop[0] = static_cast<float>(Fixed(v)); break;  // top
      case 257: picture->crop[3] = static_cast<float>(Fixed(v)); break;  // bottom
      case 258: picture->crop[1] = static_cast<float>(Fixed(v)); break;  // left
      case 259: picture->crop[2] = static_cast<float>(Fixed(v)); break;  // right
      case 260:
        if ((status = ReadPicture(walk, anchor, picture, v)) != VK_SUCCESS) return status;
        break;
      case 319:
        // Each setting counts only when its value bit and the matching bit 16 places higher are
        // both set: 0x00040004 turns grayscale on, 0x00000004 alone does not.
        if ((v & 0x40004u) == 0x40004u) picture->grayscale = 1;
        if ((v & 0x20002u) == 0x20002u) picture->bilevel = 1;
        break;
      case 385: style->fillColor = FillColor(v); break;
      // Only an explicit "off" gives 0: 0x00100000 gives 0, while 0x00100010 and 0 both give 1.
      case 447: style->fillKind = (v & 0x100000u) && !(v & 0x10u) ? 0 : 1; break;
      case 448: style->lineColor = static_cast<int32_t>(v); break;
      case 459: style->lineWidth = EmuToPixels(v, walk->dpi); break;
      case 511: style->lineOn = LineOn(v); break;
      case 900: anchor->wrapLeft = static_cast<float>(v / 635.0); break;
      case 901: anchor->wrapTop = static_cast<float>(v / 635.0); break;
      case 902: anchor->wrapRight = static_cast<float>(v / 635.0); break;
      case 903: anchor->wrapBottom = static_cast<float>(v / 635.0); break;
      default: break;
    }
  }
  return VK_SUCCESS;
}

// Releases what the style owns, not the style itself, which is embedded in an anchor or child. The
// text must go before the record that points to it. Pointers are cleared, so a second call does no
// harm.
void DocShapeStyle_Free(DocShapeStyle* style) {
  if (!style) return;
  DocShapes_FreeBlock(style->dashes);
  if (style->wordArt) DocShapes_FreeBlock(style->wordArt->text);
  DocShapes_FreeBlock(style->wordArt);
  style->dashes = nullptr;
  style->dashCount = 0;
  style->wordArt = nullptr;
}

// Frees the arrays only, so it also serves a geometry on the stack; a heap record is released by
// the caller afterwards. The scalar values stay as they are.
void DocShapeGeometry_Free(DocShapeGeometry* g) {
  if (!g) return;
  DocShapes_FreeBlock(g->vertices);
  DocShapes_FreeBlock(g->segments);
  DocShapes_FreeBlock(g->dashes);
  g->vertices = nullptr;
  g->segments = nullptr;
  g->dashes = nullptr;
  g->vertexCount = g->vertexCapacity = g->segmentCount = g->segmentCapacity = g->dashCount = 0;
}
