// The stream build of the OfficeArt reader: padding at a drawing's end,
// anchors kept raw, pictures in memory with the second UID skipped, DIBs as
// BMP files with their palette as stored, and the picture lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "CompoundFileStream.h"
#include "PptODraw.h"
#include "PptTestSupport.h"
#include "vkstatus.h"

namespace {

Bytes Rec(uint16_t type, uint16_t instance, const Bytes& data, uint16_t ver = 0) {
  return PptCat({PptLe16(static_cast<uint16_t>(ver | instance << 4)), PptLe16(type),
                 PptLe32(static_cast<uint32_t>(data.size())), data});
}

Bytes DibHeader(uint16_t bits, uint32_t compression, uint32_t used) {
  return PptCat({PptLe32(40), PptLe32(4), PptLe32(4), PptLe16(1), PptLe16(bits), PptLe32(compression), PptLe32(0),
                 PptLe32(0), PptLe32(0), PptLe32(used), PptLe32(0)});
}

uint32_t PixelOffset(const Bytes& info) {
  uint8_t header[14];
  ODrawRec_BuildBmpFileHeader(header, info.data(), static_cast<uint32_t>(info.size()));
  uint32_t at;
  std::memcpy(&at, header + 10, 4);
  EXPECT_EQ(header[0], 'B');
  EXPECT_EQ(header[1], 'M');
  return at;
}

TEST(PptODraw, BmpHeadersFollowThePaletteAsStored) {
  EXPECT_EQ(PixelOffset(DibHeader(8, 0, 0)), 14u + 40u + 1024u);
  EXPECT_EQ(PixelOffset(DibHeader(24, 0, 0)), 54u);
  EXPECT_EQ(PixelOffset(DibHeader(8, 0, 16)), 14u + 40u + 64u);
  EXPECT_EQ(PixelOffset(DibHeader(1, 0, 0)), 14u + 40u + 8u);
  EXPECT_EQ(PixelOffset(DibHeader(32, 3, 0)), 14u + 40u + 12u);
}

struct Read {
  PptStreamOver over;
  ODrawRecList list{};
  int32_t status;
  explicit Read(const Bytes& region, uint32_t skip = 0)
      : over(region), status(PptODraw_ReadStream(over.stream, skip, static_cast<uint32_t>(region.size() - skip), &list)) {}
  ~Read() { ODrawRecList_FreeIfAny(&list); }
};

// A container claiming more bytes than its region, which ends in a few
// bytes of padding: the read ends with the region instead of taking empty
// padding headers for ever.
TEST(PptODraw, AContainerPastItsRegionEndsWithIt) {
  const Bytes anchor = Rec(kODrawClientAnchor, 0, PptCat({PptLe16(1), PptLe16(2), PptLe16(3), PptLe16(4)}));
  Bytes container = PptCat({PptLe16(0xF), PptLe16(kODrawSpContainer), PptLe32(100000), anchor, Bytes(4, 0)});
  const Read r(container);
  ASSERT_EQ(r.list.count, 1);
  const ODrawRecord& c = r.list.records[0];
  ASSERT_EQ(c.recType, kODrawSpContainer);
  EXPECT_LE(c.container.childCount, 2);
  EXPECT_EQ(c.container.children[0].recType, kODrawClientAnchor);
}

TEST(PptODraw, PaddingAnchorsAndPicturesInMemory) {
  const Bytes anchor8 = Rec(kODrawClientAnchor, 0, PptCat({PptLe16(1), PptLe16(2), PptLe16(3), PptLe16(4)}));
  const Bytes anchor16 = Rec(kODrawClientAnchor, 0, PptCat({PptLe32(-5), PptLe32(6), PptLe32(7), PptLe32(8)}));
  const Bytes uid(16, 0xAB), second(16, 0xCD);
  const Bytes png = Rec(kODrawBlipPng, 0x6E1, PptCat({uid, second, Bytes{0xFF}, Bytes{0x89, 'P', 'N', 'G'}}));
  const Bytes jpeg = Rec(kODrawBlipJpeg, 0x46A, PptCat({uid, Bytes{0xFF}, Bytes{0xFF, 0xD8}}));
  Bytes dibData = PptCat({DibHeader(8, 0, 0), Bytes(1000 - 40, 0x22)});
  const Bytes dib = Rec(kODrawBlipDib, 0x7A8, PptCat({uid, Bytes{0xFF}, dibData}));
  const Bytes container = Rec(kODrawSpContainer, 0, PptCat({anchor8, anchor16, png, jpeg, dib}), 0xF);
  Read r(PptCat({container, Bytes{0, 0, 0, 0}}));
  ASSERT_EQ(r.status, VK_SUCCESS);
  ASSERT_EQ(r.list.count, 2);
  EXPECT_EQ(r.list.records[1].recType, 0);  // the padding ends the list with an empty record
  const ODrawRecord& sp = r.list.records[0];
  ASSERT_EQ(sp.container.childCount, 5);
  const ODrawRecord* c = sp.container.children;
  EXPECT_EQ(c[0].clientAnchorRaw.length, 8u);
  int16_t a[4];
  std::memcpy(a, c[0].clientAnchorRaw.bytes, 8);
  EXPECT_EQ(a[3], 4);
  EXPECT_EQ(c[1].clientAnchorRaw.length, 16u);
  // The two-UID PNG: its data starts at the signature.
  ASSERT_EQ(c[2].blip->size, 4u);
  EXPECT_EQ(c[2].blip->data[0], 0x89);
  EXPECT_EQ(c[2].blip->inMemory, 1);
  ASSERT_EQ(c[3].blip->size, 2u);
  EXPECT_EQ(c[3].blip->data[1], 0xD8);
  // The DIB as a BMP file: 1014 bytes, pixels at 1078.
  ASSERT_EQ(c[4].blip->size, 1014u);
  uint32_t at;
  std::memcpy(&at, c[4].blip->data + 10, 4);
  EXPECT_EQ(at, 1078u);
}

TEST(PptODraw, FindBlipByStoreUidOrPosition) {
  const Bytes uidA(16, 0x0A), uidB(16, 0x0B);
  const Bytes blipA = Rec(kODrawBlipPng, 0x6E0, PptCat({uidA, Bytes{0xFF}, Bytes{1, 2}}));
  const Bytes blipB = Rec(kODrawBlipJpeg, 0x46A, PptCat({uidB, Bytes{0xFF}, Bytes{3}}));
  Read r(PptCat({blipA, blipB}));
  ASSERT_EQ(r.status, VK_SUCCESS);
  PptBlipEntry store[2]{};
  store[0].data[0] = store[0].data[1] = 0;
  std::memcpy(store[0].data + 2, uidB.data(), 16);
  std::memcpy(store[1].data + 2, uidA.data(), 16);
  ODrawRecord out{};
  ASSERT_EQ(ODrawRec_FindBlip(store, 2, &r.list, 1, &out), VK_SUCCESS);
  EXPECT_EQ(out.recType, kODrawBlipJpeg);
  ASSERT_EQ(ODrawRec_FindBlip(store, 2, &r.list, 2, &out), VK_SUCCESS);
  EXPECT_EQ(out.recType, kODrawBlipPng);
  // Without a store entry: the b-th record.
  ASSERT_EQ(ODrawRec_FindBlip(nullptr, 0, &r.list, 2, &out), VK_SUCCESS);
  EXPECT_EQ(out.recType, kODrawBlipJpeg);
  EXPECT_EQ(ODrawRec_FindBlip(nullptr, 0, &r.list, 3, &out), VK_ERR_FORMAT);
  EXPECT_EQ(ODrawRec_FindBlip(nullptr, 0, nullptr, 1, &out), VK_ERR_INVALID_PARAMETER);
  ODrawRecList empty{};
  EXPECT_EQ(ODrawRec_FindBlip(nullptr, 0, &empty, 1, &out), VK_ERR_FORMAT);
}

TEST(PptODraw, LargeAndShortRecordsFailCleanly) {
  // An FBSE that claims 10^6 bytes inside a short region.
  Bytes fbse = PptCat({PptLe16(0x0002), PptLe16(kODrawFbse), PptLe32(1000000), Bytes(36, 0)});
  Read big(fbse);
  EXPECT_LT(big.status, 0);
  // A picture shorter than its UID and tag.
  Read shortPic(Rec(kODrawBlipPng, 0x6E1, Bytes(20, 1)));
  EXPECT_LT(shortPic.status, 0);
}

}  // namespace
