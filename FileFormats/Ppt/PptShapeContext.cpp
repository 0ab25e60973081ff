// Shape properties: defaults, FOPT entries in order, the complex arrays
// decoded within their data, guide formulas, and the tertiary fill merge.
#include "PptShapeContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PptPresentation.h"

namespace {

// The operands are unsigned bytes, so nothing is sign-extended. The caller must make sure that two
// bytes are there.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Whole guide results cut to 16 bits, NaN and infinities as 0.
uint16_t Cut(double v) {
  // The cast to int64_t is undefined for values outside its range, so those are caught first and
  // give 0. Values within it wrap modulo 65536: 70000.9 becomes 4464 and -1.5 becomes 65535.
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  const int64_t i = v > 9e18 ? 0 : (v < -9e18 ? 0 : static_cast<int64_t>(v));
  return static_cast<uint16_t>(i);
}

}  // namespace

void PptViwer_InitShapeContext(PptShapeContext* c) {
  // This overwrites the array pointers without freeing them, so a context that still owns arrays
  // has to go through PptViwer_ReleaseShapeContext first.
  std::memset(c, 0, sizeof *c);
  // Distances are in EMU, 914400 to the inch: 91440 is a tenth of an inch, and the 9525 of the
  // line width is 0.75 point.
  c->dxTextLeft = 91440;
  c->dyTextTop = 45720;
  c->dxTextRight = 91440;
  c->dyTextBottom = 45720;
  // A 16.16 fixed-point number, here 36.0. In the same form 0x10000 stands for 1.0 in the spacing,
  // contrast and opacity defaults.
  c->gtextSize = 0x240000;
  c->gtextAlign = 1;
  c->gtextSpacing = 0x10000;
  c->textFlags = 0x08000000;
  c->pictureContrast = 0x10000;
  c->geoRight = c->geoBottom = 21600;
  // An adjust value that no property sets stays -1, which a guide operand reads as 65535.
  for (int32_t& a : c->adjust) a = -1;
  c->fillColor = 0xFFFFFF;
  c->fillOpacity = 0x10000;
  c->fillBackColor = 0xFFFFFF;
  c->fillBackOpacity = 0x10000;
  c->fillCrMod = 0x20000000;
  c->fillColorExt = c->fillBackColorExt = 0xFFFFFFFFu;
  c->fillColorExtMod = c->fillBackColorExtMod = 0x20000000;
  c->fillFlags = 0x38000000;
  c->lineBackColor = 0xFFFFFF;
  c->lineOpacity = 0x10000;
  c->lineCrMod = 0x20000000;
  c->lineWidth = 9525;
  c->lineMiterLimit = 0x80000;
  c->lineStartArrowWidth = c->lineStartArrowLength = c->lineEndArrowWidth = c->lineEndArrowLength = 1;
  c->lineJoinStyle = 2;
  c->lineEndCapStyle = 2;
  c->lineFlags = 0x74000000;
  c->prop1DB = c->prop1DF = 0x20000000;
  c->prop1DD = 0xFFFFFFFFu;
}

// Frees only the three arrays and leaves the other properties as they are. Pointers and counts are
// cleared together, so a later guide lookup gives 0 and does not touch freed memory.
void PptViwer_ReleaseShapeContext(PptShapeContext* c) {
  if (!c) return;
  PptFree(c->vertices.points);
  PptFree(c->segments.segments);
  PptFree(c->guides.values);
  c->vertices.points = nullptr;
  c->segments.segments = nullptr;
  c->guides.values = nullptr;
  c->vertices.count = c->segments.count = c->guides.count = 0;
}

// Nothing is checked against the data here: the caller must pass a count for which elements holds
// two bytes each and out has room.
void ODrawRec_ReadPathSegments(const uint8_t head[6], const uint8_t* elements, uint32_t count, PptSegment* out) {
  (void)head;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t v = U16(elements + 2 * i);
    // The top 3 bits are the type and the low 13 the count, so 0x2003 gives type 1 with count 3.
    out[i].type = static_cast<uint16_t>(v >> 13);
    out[i].count = static_cast<uint16_t>(v & 0x1FFF);
  }
}

// Operands are unsigned 16-bit values and results are cut to 16 bits, so 1 + 2 - 5 gives 65534. An
// unknown opcode gives 0.
uint16_t PptViwer_GuideFormula(uint32_t opcode, uint16_t a, uint16_t b, uint16_t c) {
  const double x = a, y = b, z = c;
  switch (opcode) {
    case 0: return static_cast<uint16_t>(a + b - c);
    // The product of two 16-bit values fits in 32 unsigned bits, so it is exact before the
    // division. A zero divisor gives 0.
    case 1: return c ? static_cast<uint16_t>(static_cast<uint32_t>(a) * b / c) : 0;
    case 2: return static_cast<uint16_t>((static_cast<uint32_t>(a) + b) >> 1);
    case 3: return a;
    // The comparison is unsigned: a value that wrapped below zero, such as 65535, counts as larger
    // than 1.
    case 4: return b < a ? b : a;
    case 5: return a < b ? b : a;
    case 6: return a ? b : c;
    case 7: return Cut(std::sqrt(x * x + y * y + z * z));
    case 8: return Cut(std::atan2(y, x));
    case 9: return Cut(x * std::sin(y));
    case 10: return Cut(x * std::cos(y));
    case 11: return Cut(x * std::cos(std::atan2(z, y)));
    case 12: return Cut(x * std::sin(std::atan2(z, y)));
    case 13: return Cut(std::sqrt(x));
    case 14: return a;
    case 15: {
      // The height of an ellipse with half axes b and c at distance a from its centre. With b = 5
      // and c = 10, a = 0 gives 10, while a of 5 or more gives 0 and never reaches the root of a
      // negative number.
      if (b == 0) return 0;
      const double r = x / y;
      const double q = 1.0 - r * r;
      return q > 0 ? Cut(z * std::sqrt(q)) : 0;
    }
    case 16: return Cut(x * std::tan(y));
    default: return 0;
  }
}

// Without the special flag the operand is a plain number. With it, the operand names a shape
// measure, a line property, an adjust value or an earlier guide, and an unknown name reads as 0.
uint16_t PptViwer_GuideOperand(uint16_t operand, int32_t special, const PptShapeContext* c) {
  if (!special) return operand;
  switch (operand) {
    case 0x0140: return Cut(c->left + c->width / 2);
    case 0x0141: return Cut(c->top + c->height / 2);
    case 0x0142: return Cut(c->width);
    case 0x0143: return Cut(c->height);
    case 0x01FC: return (c->lineFlags & 8) ? 1 : 0;
    case 0x04F7: return static_cast<uint16_t>(c->lineWidth);
    default: break;
  }
  // Eight consecutive ids map to the adjust array, so 0x0149 reads adjust[2]. The range test also
  // keeps the index inside the array.
  if (operand >= 0x0147 && operand <= 0x014E) return static_cast<uint16_t>(c->adjust[operand - 0x0147]);
  if (operand >= 0x0400 && operand <= 0x047F) {
    const uint32_t index = operand - 0x0400u;
    // Only guides already counted can be read. 0x0402 names the third guide and gives 0 until that
    // one has been evaluated.
    return c->guides.values && index < c->guides.count ? c->guides.values[index] : 0;
  }
  return 0;
}

void PptViwer_EvalGuides(const uint8_t head[6], const uint8_t* data, uint32_t dataSize, uint16_t* out,
                         PptShapeContext* c) {
  if (U16(head + 4) != 8) return;
  // Guides are evaluated in order; an operand names only guides before it
  // (later ones still read 0).
  const uint32_t n = std::min<uint32_t>({U16(head), U16(head + 2), dataSize / 8});
  // The context takes over the caller's buffer before the loop, because the operand lookup reads
  // earlier results through it.
  c->guides.values = out;
  c->guides.count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = data + 8 * i;
    const uint16_t h = U16(e);
    // The top three bits of the first word tell, one per operand, whether it is special; the low
    // 13 are the opcode. With a first word of 0x2000, operands 0x0147, 10 and 0, and adjust[0] at
    // 5400, the result is 5410.
    const uint16_t x = PptViwer_GuideOperand(U16(e + 2), (h >> 13) & 1, c);
    const uint16_t y = PptViwer_GuideOperand(U16(e + 4), (h >> 14) & 1, c);
    const uint16_t z = PptViwer_GuideOperand(U16(e + 6), (h >> 15) & 1, c);
    out[i] = PptViwer_GuideFormula(h & 0x1FFF, x, y, z);
    // The count rises only after the result is stored, which makes this guide visible to the next
    // one but not to itself.
    c->guides.count = static_cast<uint16_t>(i + 1);
  }
}

namespace {

// The complex data of an entry: its 6-byte array header and the elements
// that follow, never more than the data holds.
bool ArrayOf(const ODrawPropEntry& e, const uint8_t** head, const uint8_t** elements, uint32_t* bytes) {
  // An entry shorter than its array header is refused, and the callers then keep whatever array
  // they had. Exactly 6 bytes pass with no element data.
  if (!e.fComplex || !e.complex || e.complexSize < 6) return false;
  *head = e.complex;
  *elements = e.complex + 6;
  *bytes = static_cast<uint32_t>(e.complexSize - 6);
  return true;
}

void ReadVertices(const ODrawPropEntry& e, PptShapeContext* c) {
  const uint8_t *head, *data;
  uint32_t bytes;
  if (!ArrayOf(e, &head, &data, &bytes)) return;
  // A repeated property replaces the earlier array, so the old one is freed before the struct is
  // cleared.
  PptFree(c->vertices.points);
  c->vertices = {};
  // The bounds are copied as they stand now, so geometry properties that come later in the list do
  // not reach these vertices.
  c->vertices.geoLeft = c->geoLeft;
  c->vertices.geoTop = c->geoTop;
  c->vertices.geoRight = c->geoRight;
  c->vertices.geoBottom = c->geoBottom;
  const uint16_t allocated = U16(head + 2), elementSize = U16(head + 4);
  // The size 0xFFF0 marks points of 4 bytes; any other value is read as 8.
  const uint32_t each = elementSize == 0xFFF0 ? 4 : 8;
  // The smallest of stored count, allocated count and available data wins. A head claiming 10
  // points of 8 bytes with 28 bytes of data gives 3.
  const uint32_t n = std::min<uint32_t>({U16(head), allocated, bytes / each});
  c->vertices.allocated = allocated;
  c->vertices.elementSize = elementSize;
  if (n == 0) return;
  c->vertices.points = static_cast<ODrawPoint*>(PptAlloc(sizeof(ODrawPoint) * n));
  if (!c->vertices.points) return;
  uint8_t bounded[6];
  std::memcpy(bounded, head, 6);
  // The decoder is handed no separate count or data length, so its copy of the head carries the
  // limited count in place of the stored one.
  bounded[0] = static_cast<uint8_t>(n);
  bounded[1] = static_cast<uint8_t>(n >> 8);
  ODrawRec_ReadVertices(bounded, data, c->vertices.points);
  c->vertices.count = static_cast<uint16_t>(n);
}

void ReadSegments(const ODrawPropEntry& e, PptShapeContext* c) {
  const uint8_t *head, *data;
  uint32_t bytes;
  if (!ArrayOf(e, &head, &data, &bytes)) return;
  PptFree(c->segments.segments);
  c->segments = {};
  c->segments.allocated = U16(head + 2);
  c->segments.elementSize = 0xFFF0;
  // Elements are 16-bit words here, whatever size the head gives, hence the division by 2.
  const uint32_t n = std::min<uint32_t>({U16(head), c->segments.allocated, bytes / 2});
  if (n == 0) return;
  c->segments.segments = static_cast<PptSegment*>(PptAlloc(sizeof(PptSegment) * n));
  if (!c->segments.segments) return;
  ODrawRec_ReadPathSegments(head, data, n, c->segments.segments);
  c->segments.count = static_cast<uint16_t>(n);
}

void ReadGuides(const ODrawPropEntry& e, PptShapeContext* c) {
  const uint8_t *head, *data;
  uint32_t bytes;
  if (!ArrayOf(e, &head, &data, &bytes)) return;
  PptFree(c->guides.values);
  c->guides = {};
  c->guides.allocated = U16(head + 2);
  c->guides.elementSize = U16(head + 4);
  const uint32_t n = std::min<uint32_t>({U16(head), c->guides.allocated, bytes / 8});
  // PptViwer_EvalGuides returns without taking the buffer over for any other element size, so that
  // case must end before the allocation.
  if (n == 0 || c->guides.elementSize != 8) return;
  auto* values = static_cast<uint16_t*>(PptAlloc(sizeof(uint16_t) * n));
  if (!values) return;
  PptViwer_EvalGuides(head, data, 8 * n, values, c);
}

float Crop(uint32_t v) { return static_cast<float>(static_cast<int16_t>(v >> 16)) + static_cast<float>(v & 0xFFFF) / 65536.0f; }

}  // namespace

// Starts from the defaults, so a missing record still leaves a usable context. Entries are applied
// in list order: a later one overrides an earlier one, and guides see only the adjust values read
// before them.
void PptViwer_ReadShapeProperties(PptPresentation*, const ODrawRecord* fopt, PptShapeContext* c) {
  PptViwer_InitShapeContext(c);
  if (!fopt || !fopt->fopt.entries) return;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i) {
    const ODrawPropEntry& e = fopt->fopt.entries[i];
    const uint32_t v = e.op;
    const int32_t pid = e.pid;
    if (pid >= 960) continue;
    switch (pid) {
      case 0x0004: c->rotation = static_cast<int32_t>(v); break;
      case 0x0081: c->dxTextLeft = static_cast<int32_t>(v); break;
      case 0x0082: c->dyTextTop = static_cast<int32_t>(v); break;
      case 0x0083: c->dxTextRight = static_cast<int32_t>(v); break;
      case 0x0084: c->dyTextBottom = static_cast<int32_t>(v); break;
      case 0x0085: c->wrapText = static_cast<int32_t>(v); break;
      case 0x0087: c->anchorText = static_cast<int32_t>(v); break;
      case 0x00BF: c->textFlags = v; break;
      case 0x00C0: c->gtextUnicode = e; break;
      case 0x00C2: c->gtextAlign = static_cast<int32_t>(v); break;
      case 0x00C3: c->gtextSize = static_cast<int32_t>(v); break;
      case 0x00C4: c->gtextSpacing = static_cast<int32_t>(v); break;
      case 0x00C5: c->gtextFont = e; break;
      // The mark records that a crop was given at all, even one of zero.
      case 0x0100: c->cropFromTop = Crop(v); c->cropPresent = 1; break;
      case 0x0101: c->cropFromBottom = Crop(v); c->cropPresent = 1; break;
      case 0x0102: c->cropFromLeft = Crop(v); c->cropPresent = 1; break;
      case 0x0103: c->cropFromRight = Crop(v); c->cropPresent = 1; break;
      case 0x0104: c->pib = v; break;
      case 0x0108: c->pictureContrast = static_cast<int32_t>(v); break;
      case 0x0109: c->pictureBrightness = static_cast<int32_t>(v); break;
      case 0x013F: c->blipFlags = v; break;
      case 0x0140: c->geoLeft = static_cast<int32_t>(v); break;
      case 0x0141: c->geoTop = static_cast<int32_t>(v); break;
      case 0x0142: c->geoRight = static_cast<int32_t>(v); break;
      case 0x0143: c->geoBottom = static_cast<int32_t>(v); break;
      case 0x0145: c->pVertices = v; ReadVertices(e, c); break;
      case 0x0146: c->pSegmentInfo = v; ReadSegments(e, c); break;
      case 0x0156: c->pGuides = v; ReadGuides(e, c); break;
      case 0x0180: c->fillType = v; break;
      case 0x0181: c->fillColor = v; break;
      case 0x0182: c->fillOpacity = v; break;
      case 0x0183: c->fillBackColor = v; break;
      case 0x0184: c->fillBackOpacity = v; break;
      case 0x0185: c->fillCrMod = v; break;
      case 0x0186: c->fillBlip = v; break;
      case 0x018B: c->fillAngle = v; break;
      case 0x019E: c->fillColorExt = v; break;
      case 0x01A0: c->fillColorExtMod = v; break;
      case 0x01A2: c->fillBackColorExt = v; break;
      case 0x01A4: c->fillBackColorExtMod = v; break;
      case 0x01BF: c->fillFlags = v; break;
      case 0x01C0: c->lineColor = v; break;
      case 0x01C1: c->lineOpacity = v; break;
      case 0x01C2: c->lineBackColor = v; break;
      case 0x01C3: c->lineCrMod = v; break;
      case 0x01C4: c->lineType = v; break;
      case 0x01CB: c->lineWidth = v; break;
      case 0x01CC: c->lineMiterLimit = v; break;
      case 0x01CD: c->lineStyle = v; break;
      case 0x01CE: c->lineDashing = v; break;
      case 0x01D0: c->lineStartArrowhead = v; break;
      case 0x01D1: c->lineEndArrowhead = v; break;
      case 0x01D2: c->lineStartArrowWidth = v; break;
      case 0x01D3: c->lineStartArrowLength = v; break;
      case 0x01D4: c->lineEndArrowWidth = v; break;
      case 0x01D5: c->lineEndArrowLength = v; break;
      case 0x01D6: c->lineJoinStyle = v; break;
      case 0x01D7: c->lineEndCapStyle = v; break;
      case 0x01D9: c->lineColor = v; break;
      case 0x01DB: c->prop1DB = v; break;
      case 0x01DD: c->prop1DD = v; break;
      case 0x01DF: c->prop1DF = v; break;
      case 0x01FF: c->lineFlags = v; break;
      case 0x0301: c->hspMaster = v; break;
      case 0x039F: c->tableProperties = v; break;
      // Bit 1 is the value and bit 17 says that it counts; the shape is hidden only when both are
      // set, so 0x00000002 alone gives 0.
      case 0x03BF: c->hidden = (v & 0x20002u) == 0x20002u ? 1 : 0; break;
      default:
        if (pid >= 0x0147 && pid <= 0x014E) c->adjust[pid - 0x0147] = static_cast<int32_t>(v);
        break;
    }
  }
}

// Changes single fill flags of a context already filled in. It has to follow
// PptViwer_ReadShapeProperties, whose reset would wipe the result.
void PptViwer_MergeTertiaryFill(PptPresentation*, const ODrawRecord* fopt, PptShapeContext* c) {
  if (!fopt || !fopt->fopt.entries || !c) return;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i) {
    const ODrawPropEntry& e = fopt->fopt.entries[i];
    if (e.pid != 0x01BF) continue;
    for (uint32_t bit = 0; bit <= 6; ++bit) {
      const uint32_t use = 1u << (bit + 16);
      if (!(e.op & use)) continue;
      // The value bit is replaced and its use bit set, while flags whose use bit is missing in the
      // entry keep their state. Merging 0x00100000 into 0x00100010 clears bit 4 and gives
      // 0x00100000.
      c->fillFlags = (c->fillFlags & ~(1u << bit)) | (e.op & (1u << bit)) | use;
    }
  }
}

// Unlike the fill flags, the table value is replaced whole, and the last matching entry wins.
// Without one the earlier value stays.
void PptViwer_MergeTertiaryTable(const ODrawRecord* fopt, PptShapeContext* c) {
  if (!fopt || !fopt->fopt.entries || !c) return;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i)
    if (fopt->fopt.entries[i].pid == 0x039F) c->tableProperties = fopt->fopt.entries[i].op;
}
