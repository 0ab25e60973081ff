// The drawing group: LibreOffice's picture store holds the PNG and JPEG the
// fixture script embedded; stores built here cover FBSE and bare BLIPs,
// metafiles, two-UID headers, CONTINUE records and hostile lengths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "GlobalsWalk.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "vkstatus.h"

namespace {

std::string PictureFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

Bytes FileOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(XlsDrawingGroup, PictureStoreOfLibreOfficeHoldsTheEmbeddedPictures) {
  globals_walk::LoadedWorkbook loaded(PictureFixture("globals.xls").c_str());
  ASSERT_EQ(loaded.status, VK_SUCCESS);
  const XlsDrawingGroup* group = loaded.wb.drawingGroup;
  ASSERT_NE(group, nullptr);
  std::vector<Bytes> stored;
  for (int32_t i = 0; i < group->pictureCount; ++i)
    stored.emplace_back(group->pictures[i].bytes, group->pictures[i].bytes + group->pictures[i].size);
  EXPECT_EQ(group->pictureCount, 2);
  for (const char* name : {"picture.png", "picture.jpg"}) {
    const Bytes want = FileOf(PictureFixture(name));
    bool found = false;
    for (const Bytes& b : stored) found = found || b == want;
    EXPECT_TRUE(found) << name;
  }
}

// OfficeArt records written here.
void Put16(Bytes& b, uint16_t v) { b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
Bytes Art(uint16_t instance, uint16_t type, const Bytes& body, uint32_t length = 0xFFFFFFFFu) {
  Bytes out;
  Put16(out, static_cast<uint16_t>(instance << 4 | (type == 0xF000 || type == 0xF001 ? 0xF : 0)));
  Put16(out, type);
  Put32(out, length == 0xFFFFFFFFu ? static_cast<uint32_t>(body.size()) : length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
Bytes Blip(uint16_t type, uint16_t instance, const Bytes& picture, size_t header = 17) {
  Bytes body(header, 0x11);
  body.insert(body.end(), picture.begin(), picture.end());
  return Art(instance, type, body);
}
Bytes Bse(const Bytes& blip) {
  Bytes body(36, 0);
  body.insert(body.end(), blip.begin(), blip.end());
  return Art(6, 0xF007, body);
}
Bytes Store(int count, const std::vector<Bytes>& children) {
  Bytes body;
  for (const Bytes& c : children) body.insert(body.end(), c.begin(), c.end());
  return Art(static_cast<uint16_t>(count), 0xF001, body);
}
Bytes Group(const Bytes& store) {
  Bytes fdgg;
  for (uint32_t v : {1026u, 2u, 2u, 1u, 1u, 2u}) Put32(fdgg, v);
  Bytes body = Art(0, 0xF006, fdgg);
  body.insert(body.end(), store.begin(), store.end());
  return Art(0, 0xF000, body);
}

// The group as MSODRAWINGGROUP records of at most split bytes, then EOF.
Bytes Records(const Bytes& group, size_t split = 8224) {
  Bytes out;
  for (size_t at = 0, n = 0; at < group.size(); at += split, ++n) {
    const size_t part = std::min(split, group.size() - at);
    Put16(out, n == 0 ? 0x00EB : 0x003C);
    Put16(out, static_cast<uint16_t>(part));
    out.insert(out.end(), group.begin() + static_cast<long>(at), group.begin() + static_cast<long>(at + part));
  }
  Put16(out, 0x000A);
  Put16(out, 0);
  return out;
}

struct StoreCase {
  const char* label;
  Bytes records;
  int status;
  std::vector<Bytes> pictures;  // expected entries
};

TEST(XlsDrawingGroup, StoresWrittenHere) {
  const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3}, jpeg = {0xFF, 0xD8, 0xFF, 4, 5}, emf = {1, 0, 0, 0};
  const std::vector<StoreCase> cases = {
      {"three FBSE with PNG", Records(Group(Store(3, {Bse(Blip(0xF01E, 0x6E0, png)), Bse(Blip(0xF01E, 0x6E0, jpeg)),
                                                      Bse(Blip(0xF01E, 0x6E0, png))}))),
       VK_SUCCESS, {png, jpeg, png}},
      {"FBSE with EMF keeps its slot", Records(Group(Store(2, {Bse(Blip(0xF01A, 0x3D4, emf)), Bse(Blip(0xF01E, 0x6E0, png))}))),
       VK_SUCCESS, {{}, png}},
      {"bare EMF takes no slot", Records(Group(Store(2, {Blip(0xF01A, 0x3D4, emf), Bse(Blip(0xF01D, 0x46A, jpeg)),
                                                         Bse(Blip(0xF01E, 0x6E0, png))}))),
       VK_SUCCESS, {jpeg, png}},
      // As LibreOffice writes them: every stored picture is kept.
      {"more pictures than announced", Records(Group(Store(1, {Bse(Blip(0xF01E, 0x6E0, png)), Bse(Blip(0xF01D, 0x46A, jpeg))}))),
       VK_SUCCESS, {png, jpeg}},
      {"across CONTINUE records", Records(Group(Store(2, {Bse(Blip(0xF01E, 0x6E0, png)), Bse(Blip(0xF01D, 0x46B, jpeg, 33))})), 20),
       VK_SUCCESS, {png, jpeg}},
      {"JPEG of two UIDs", Records(Group(Store(1, {Blip(0xF01D, 0x46B, jpeg, 33)}))), VK_SUCCESS, {jpeg}},
      {"BLIP recLen 2^32-1", Records(Group(Store(1, {Bse(Art(0x6E0, 0xF01E, Bytes(20, 0), 0xFFFFFFFFu - 1))}))),
       VK_ERR_FORMAT, {{}}},
      {"BLIP recLen 16", Records(Group(Store(1, {Bse(Art(0x6E0, 0xF01E, Bytes(16, 0)))}))), VK_ERR_FORMAT, {{}}},
      {"store recLen beyond the record", Records(Art(3, 0xF001, Bytes(10, 0), 100000)), VK_ERR_FORMAT, {}},
  };
  for (const StoreCase& c : cases) {
    MemoryFile file(c.records);
    V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
    XlsDrawingGroup group;
    const BiffHeader h{0x00EB, static_cast<uint16_t>(c.records[2] | c.records[3] << 8)};
    EXPECT_EQ(group.Read(file.handle(), h), c.status) << c.label;
    ASSERT_EQ(group.pictureCount, static_cast<int32_t>(c.pictures.size())) << c.label;
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      const XlsBlip& blip = group.pictures[i];
      EXPECT_EQ(Bytes(blip.bytes, blip.bytes + blip.size), c.pictures[i]) << c.label << " " << i;
    }
    group.Free();
  }
  XlsDrawingGroup group;
  MemoryFile other(Records(Group(Store(0, {}))));
  EXPECT_EQ(group.Read(other.handle(), BiffHeader{0x00FC, 4}), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsDrawingGroup, HostilePropertyTable) {
  // An FOPT of two properties, the second complex with 2^31 bytes announced.
  Bytes fopt;
  Put16(fopt, 0x0081);
  Put32(fopt, 5);
  Put16(fopt, 0x8181);
  Put32(fopt, 0x7FFFFFFF);
  const Bytes records = Records(Art(0, 0xF000, Art(2, 0xF00B, fopt)));
  MemoryFile file(records);
  V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
  XlsDrawingGroup group;
  EXPECT_EQ(group.Read(file.handle(), BiffHeader{0x00EB, static_cast<uint16_t>(records[2] | records[3] << 8)}),
            VK_SUCCESS);
  ASSERT_EQ(group.propertyCount, 2);
  // The property records are packed: copy the fields out before comparing.
  const uint16_t id = group.properties[0].id;
  const int32_t value = group.properties[0].value, complex = group.properties[1].complex;
  const uint8_t* data = group.properties[1].data;
  EXPECT_EQ(id, 0x81);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(complex, 1);
  EXPECT_EQ(data, nullptr);
  group.Free();
}

}  // namespace
