// Shape properties: the defaults, later entries winning, the hidden flag,
// the tertiary fill and table merges, guide formulas and operands, and
// complex arrays bounded by their data.
#include <gtest/gtest.h>

#include <cstring>

#include "PptShapeContext.h"
#include "PptTestSupport.h"

namespace {

// Builds a property table in memory. The record that Done returns borrows this object's vectors,
// so the Fopt must outlive every use of it.
struct Fopt {
  std::vector<ODrawPropEntry> entries;
  std::vector<Bytes> data;
  ODrawRecord record{};
  Fopt& Add(int32_t pid, uint32_t op, const Bytes& complex = {}) {
    ODrawPropEntry e{};
    e.pid = pid;
    e.op = op;
    if (!complex.empty()) {
      data.push_back(complex);
      e.fComplex = 1;
      e.complexSize = static_cast<int32_t>(complex.size());
    }
    entries.push_back(e);
    return *this;
  }
  const ODrawRecord* Done() {
    size_t k = 0;
    // Complex data is linked only here, because a later Add may move the vectors. Entries with
    // fComplex take the blobs in the order they were added.
    for (auto& e : entries)
      if (e.fComplex) e.complex = data[k++].data();
    record.recType = kODrawFopt;
    record.fopt.entries = entries.data();
    record.fopt.entryCount = static_cast<int32_t>(entries.size());
    return &record;
  }
};

TEST(PptShapeContext, DefaultsLaterEntriesAndHiddenShapes) {
  PptShapeContext c;
  Fopt empty;
  PptViwer_ReadShapeProperties(nullptr, empty.Done(), &c);
  EXPECT_EQ(c.fillColor, 0xFFFFFFu);
  EXPECT_EQ(c.fillType, 0u);
  EXPECT_EQ(c.lineColor, 0u);
  // 9525 EMU are 0.75 point, at 12700 to the point.
  EXPECT_EQ(c.lineWidth, 9525u);
  EXPECT_EQ(c.fillFlags, 0x38000000u);
  EXPECT_EQ(c.lineFlags, 0x74000000u);
  for (int32_t a : c.adjust) EXPECT_EQ(a, -1);
  EXPECT_EQ(c.geoRight, 21600);
  EXPECT_EQ(c.geoBottom, 21600);
  EXPECT_EQ(c.pictureContrast, 0x10000);
  EXPECT_EQ(c.dxTextLeft, 91440);
  Fopt twice;
  // The second 0x0181 must replace the first. 0x00018000 is 1.5 in 16.16 fixed point, and
  // 0x00020002 carries the hidden bit together with the bit 16 places higher that makes it count.
  twice.Add(0x0181, 0x0000FF).Add(0x0181, 0x00FF00).Add(0x0102, 0x00018000).Add(0x03BF, 0x00020002).Add(0x0400, 7);
  PptViwer_ReadShapeProperties(nullptr, twice.Done(), &c);
  EXPECT_EQ(c.fillColor, 0x00FF00u);
  EXPECT_EQ(c.cropPresent, 1);
  EXPECT_FLOAT_EQ(c.cropFromLeft, 1.5f);
  EXPECT_EQ(c.hidden, 1);
  Fopt half;
  // The value bit without its upper bit counts for nothing. The context still held hidden = 1 from
  // the read before, so this also shows that a read starts from the defaults.
  half.Add(0x03BF, 0x00000002);
  PptViwer_ReadShapeProperties(nullptr, half.Done(), &c);
  EXPECT_EQ(c.hidden, 0);
}

TEST(PptShapeContext, TertiaryFillFlags) {
  PptShapeContext c;
  Fopt filled;
  filled.Add(0x01BF, 0x00100010);
  PptViwer_ReadShapeProperties(nullptr, filled.Done(), &c);
  EXPECT_TRUE(c.fillFlags & 0x10);
  Fopt tertiary;
  // Here the upper bit is set and the value bit 0x10 is clear, which switches the fill off; the
  // colour 5 beside it must not be taken over.
  tertiary.Add(0x01BF, 0x00100000).Add(0x0181, 5);
  PptViwer_MergeTertiaryFill(nullptr, tertiary.Done(), &c);
  EXPECT_FALSE(c.fillFlags & 0x10);
  EXPECT_TRUE(c.fillFlags & 0x00100000);
  EXPECT_NE(c.fillColor, 5u);
}

// A group is a table by its own FOPT or, as LibreOffice writes it, by its
// tertiary one; the tertiary merge takes nothing else.
TEST(PptShapeContext, TableGroupsByEitherFopt) {
  PptShapeContext c;
  Fopt plain;
  PptViwer_ReadShapeProperties(nullptr, plain.Done(), &c);
  EXPECT_EQ(c.tableProperties, 0u);
  Fopt own;
  own.Add(0x039F, 1);
  PptViwer_ReadShapeProperties(nullptr, own.Done(), &c);
  EXPECT_EQ(c.tableProperties, 1u);
  // Reading the plain table again puts tableProperties back to 0, so the 1 expected below can only
  // come from the merge.
  PptViwer_ReadShapeProperties(nullptr, plain.Done(), &c);
  Fopt tertiary;
  tertiary.Add(0x03A0, 0x0E, Bytes(14, 0)).Add(0x039F, 1).Add(0x01CB, 1);
  PptViwer_MergeTertiaryTable(tertiary.Done(), &c);
  EXPECT_EQ(c.tableProperties, 1u);
  EXPECT_EQ(c.lineWidth, 9525u);
  PptViwer_MergeTertiaryTable(nullptr, &c);
  EXPECT_EQ(c.tableProperties, 1u);
}

TEST(PptShapeContext, GuideFormulas) {
  struct Case {
    uint32_t op;
    uint16_t x, y, z, want;
  };
  // Each row is op, x, y, z and the result. Op 0 gives 10 + 5 - 3 = 12, op 1 gives 10 * 6 / 4 =
  // 15, and op 2 halves 17 down to 8; a zero divisor and unknown ops give 0.
  const Case cases[] = {
      {0, 10, 5, 3, 12},   {1, 10, 6, 4, 15},     {1, 10, 6, 0, 0},     {2, 10, 7, 0, 8},   {3, 9, 1, 1, 9},
      {4, 9, 3, 0, 3},     {4, 3, 9, 0, 3},       {5, 3, 9, 0, 9},      {6, 1, 4, 5, 4},    {6, 0, 4, 5, 5},
      {7, 3, 4, 0, 5},     {8, 1, 0, 0, 0},       {9, 10, 0, 0, 0},     {10, 10, 0, 0, 10}, {13, 81, 0, 0, 9},
      {14, 42, 0, 0, 42},  {15, 5, 5, 100, 0},    {15, 0, 5, 100, 100}, {15, 3, 0, 9, 0},   {16, 10, 0, 0, 0},
      {17, 1, 2, 3, 0},    {0x1FFF, 1, 2, 3, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.op);
    EXPECT_EQ(PptViwer_GuideFormula(k.op, k.x, k.y, k.z), k.want);
  }
}

TEST(PptShapeContext, GuideOperandsAndArraysBoundedByTheirData) {
  // Guide 0 reads guide 0 (itself, not yet there: 0) plus 7; guide 1 adds
  // guide 0 to adjustValue; guide 2 names 0x047F, which does not exist.
  const auto guide = [](uint16_t head, uint16_t a, uint16_t b, uint16_t c) {
    return PptCat({PptLe16(head), PptLe16(a), PptLe16(b), PptLe16(c)});
  };
  // The array header is three 16-bit numbers, with the element size, 8, last. Bit 13 of a guide's
  // head makes its first operand a reference and bit 14 its second, so guide 1 is 7 + 100 = 107.
  const Bytes guides = PptCat({PptLe16(3), PptLe16(3), PptLe16(8), guide(0 | 1 << 13, 0x0400, 7, 0),
                               guide(0 | 3 << 13, 0x0400, 0x0147, 0), guide(3 | 1 << 13, 0x047F, 0, 0)});
  // 65535 vertices announced with 6 bytes of data; segments likewise.
  const Bytes vertices = PptCat({PptLe16(65535), PptLe16(65535), PptLe16(0xFFF0), Bytes{1, 0}});
  // 0x4003 holds type 2 in its top three bits and count 3 in the rest.
  const Bytes segments = PptCat({PptLe16(8191), PptLe16(8191), PptLe16(2), PptLe16(0x4003)});
  Fopt f;
  f.Add(0x0147, 100).Add(0x0145, 0, vertices).Add(0x0146, 0, segments).Add(0x0156, 0, guides);
  PptShapeContext c;
  PptViwer_ReadShapeProperties(nullptr, f.Done(), &c);
  ASSERT_EQ(c.guides.count, 3);
  EXPECT_EQ(c.guides.values[0], 7);
  EXPECT_EQ(c.guides.values[1], 107);
  EXPECT_EQ(c.guides.values[2], 0);
  EXPECT_EQ(c.vertices.count, 0);  // not one whole point in the data
  EXPECT_EQ(c.segments.count, 1);
  EXPECT_EQ(c.segments.segments[0].type, 2);
  EXPECT_EQ(c.segments.segments[0].count, 3);
  // Another element size evaluates nothing.
  Bytes other = guides;
  // Byte 4 is the low byte of the element size, so 8 becomes 6.
  other[4] = 6;
  Fopt g;
  g.Add(0x0156, 0, other);
  PptViwer_ReleaseShapeContext(&c);
  PptViwer_ReadShapeProperties(nullptr, g.Done(), &c);
  EXPECT_EQ(c.guides.count, 0);
  EXPECT_EQ(c.guides.values, nullptr);
  PptViwer_ReleaseShapeContext(&c);
  // Releasing a context twice, or a null one, has to be harmless.
  PptViwer_ReleaseShapeContext(&c);
  PptViwer_ReleaseShapeContext(nullptr);
  // Special operands of the shape.
  PptViwer_InitShapeContext(&c);
  c.left = 10;
  c.width = 20.9;
  c.lineFlags = 8;
  // The width of 20.9 is cut to 20. With the second argument 0 the same number is a plain value,
  // not a reference.
  EXPECT_EQ(PptViwer_GuideOperand(0x0140, 1, &c), 20);
  EXPECT_EQ(PptViwer_GuideOperand(0x0142, 1, &c), 20);
  EXPECT_EQ(PptViwer_GuideOperand(0x01FC, 1, &c), 1);
  EXPECT_EQ(PptViwer_GuideOperand(0x04F7, 1, &c), 9525);
  EXPECT_EQ(PptViwer_GuideOperand(0x0140, 0, &c), 0x0140);
  EXPECT_EQ(PptViwer_GuideOperand(0x0999, 1, &c), 0);
}

}  // namespace
