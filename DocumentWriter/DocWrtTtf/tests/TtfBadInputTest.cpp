// Damaged fonts: documented statuses, no crash, nothing leaked.
#include <gtest/gtest.h>

#include <functional>

#include "DocWrtTtf/FontTable.h"
#include "TtfTestSupport.h"
#include "vkkrn.h"

using namespace ttftest;

namespace {

// One way to spoil a good font: apply edits the bytes in place before they are loaded.
struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
  int loadStatus;  // 0: any status (only no crash)
};

// Gives the table's position in the file. The lookup result is not checked, so callers must name a
// table the font has.
uint32_t TableOffset(const std::vector<uint8_t>& f, const char* tag) {
  uint32_t offset = 0, length = 0;
  FindTable(f, tag, &offset, &length);
  return offset;
}

// Fields are numbered in 4-byte steps within a 16-byte directory record: 0 tag, 1 checksum, 2
// offset, 3 length. Field 2 of the first record is at byte 12 + 8 = 20.
void SetRecordField(std::vector<uint8_t>& f, const char* tag, int field, uint32_t value) {
  uint16_t n = Be16(&f[4]);
  for (uint16_t i = 0; i < n; ++i)
    if (std::memcmp(&f[12 + 16 * i], tag, 4) == 0) PutBe32(&f[12 + 16 * i + 4 * field], value);
}

// Every step after a load: lookups, subset, save, names.
void Exercise(TtfFontHandle* h) {
  // Results are ignored on purpose: after damage any answer will do, as long as nothing crashes or
  // leaks.
  for (uint32_t c : {0u, 0x41u, 0xE9u, 0x4E00u, 0xFFFFu, 0x1F600u}) V_TtfUnicharToGID(h, c);
  for (uint32_t g : {0u, 3u, 36u, 100u}) V_TtfGIDtoUnichar(h, g);
  uint16_t ids[] = {3, 36, 68, 1000, 2000};
  V_TtfFontSubset(h, ids, 5);
  int status;
  SaveToMemory(h, &status);
  char* text = nullptr;
  // The returned name belongs to the caller; without this free the block count in the test below
  // would not match.
  if (V_TtfGetFontName(h, 1, -2, &text) == 1 && text) V_LocalFree(text, VK_SRC);
  TtfFontMetrics m;
  V_TtfGetFontSetting(h, 1, &m, 73);
}

const Damage kDamages[] = {
    {"truncated to the directory", [](std::vector<uint8_t>& f) { f.resize(12 + 16 * 5); }, VK_ERR_TTF_DIRECTORY},
    {"table count zero", [](std::vector<uint8_t>& f) { PutBe16(&f[4], 0); }, VK_ERR_FORMAT},
    {"truncated in the middle", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }, 0},
    {"cmap offset past the end", [](std::vector<uint8_t>& f) { SetRecordField(f, "cmap", 2, 0x7FFFFFF0); }, 0},
    {"glyf offset past the end", [](std::vector<uint8_t>& f) { SetRecordField(f, "glyf", 2, 0xFFFFFF00); }, 0},
    {"loca longer than the file", [](std::vector<uint8_t>& f) { SetRecordField(f, "loca", 3, 0xFFFFFFF0); }, 0},
    {"huge numGlyphs", [](std::vector<uint8_t>& f) { PutBe16(&f[TableOffset(f, "maxp") + 4], 0xFFFF); }, 0},
    {"subtable offsets all zero",
     [](std::vector<uint8_t>& f) {
       // The cmap has its record count at byte 2 and 8-byte records from byte 4, each ending in a
       // 4-byte subtable offset.
       uint32_t c = TableOffset(f, "cmap");
       for (uint16_t i = 0; i < Be16(&f[c + 2]); ++i) PutBe32(&f[c + 4 + 8 * i + 4], 0);
     },
     kTtfInvalidData},
    {"cmap version 1", [](std::vector<uint8_t>& f) { PutBe16(&f[TableOffset(f, "cmap")], 1); }, kTtfInvalidData},
    {"cmap format 8", [](std::vector<uint8_t>& f) {
       // Byte 8 is the offset field of the first record (4 + 4); the format 12 cases below use
       // byte 16, that of the second.
       uint32_t c = TableOffset(f, "cmap");
       PutBe16(&f[c + Be32(&f[c + 8])], 8);
     }, VK_ERR_NOT_AVAILABLE},
    {"format 4 segment count beyond the table",
     [](std::vector<uint8_t>& f) {
       uint32_t c = TableOffset(f, "cmap");
       // Byte 6 of a format 4 subtable is twice the segment count, so 0xFFFE claims 32767
       // segments.
       PutBe16(&f[c + Be32(&f[c + 8]) + 6], 0xFFFE);
     },
     0},
    {"format 4 segments loop back",
     [](std::vector<uint8_t>& f) {
       uint32_t c = TableOffset(f, "cmap");
       uint32_t s = c + Be32(&f[c + 8]);
       uint16_t segX2 = Be16(&f[s + 6]);
       // Every end code 0xFFFE and start code 0: all segments overlap.
       for (uint16_t i = 0; i + 2 < segX2; i += 2) {
         // End codes start at byte 14, and start codes follow them after 2 bytes of padding, hence
         // 16 + segX2. The loop bound leaves the last segment alone, which keeps the terminator in
         // place.
         PutBe16(&f[s + 14 + i], 0xFFFE);
         PutBe16(&f[s + 16 + segX2 + i], 0);
       }
     },
     0},
    {"format 12 group count huge",
     [](std::vector<uint8_t>& f) {
       uint32_t c = TableOffset(f, "cmap");
       // At 12 bytes a group, 0x40000000 groups take 3 * 2^32 bytes, which wraps to 0 in 32 bits.
       // A size check done in 32 bits would let this count through.
       PutBe32(&f[c + Be32(&f[c + 16]) + 12], 0x40000000);
     },
     kTtfInvalidData},
    {"format 12 group spans everything",
     [](std::vector<uint8_t>& f) {
       uint32_t c = TableOffset(f, "cmap");
       uint32_t s = c + Be32(&f[c + 16]);
       // The first group now runs from 0 to 0xFFFFFFFF, so a 32-bit counter looping up to and
       // including the end would never pass it.
       PutBe32(&f[s + 16], 0);
       PutBe32(&f[s + 20], 0xFFFFFFFF);
     },
     0},
    {"OS/2 shorter than 68 bytes", [](std::vector<uint8_t>& f) { SetRecordField(f, "OS/2", 3, 67); }, kTtfInvalidData},
    {"name table string past end",
     [](std::vector<uint8_t>& f) {
       uint32_t n = TableOffset(f, "name");
       // Name records start at byte 6, and the string offset is at byte 10 within each.
       PutBe16(&f[n + 6 + 10], 0xFFF0);
     },
     0},
};

class BadInputTest : public ::testing::TestWithParam<Damage> {};

TEST_P(BadInputTest, DocumentedStatusAndNoLeak) {
  const Damage& d = GetParam();
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  {
    // Lazily created kernel state (redirect tables) is made before counting.
    std::vector<uint8_t> good = bytes;
    ScopedFont warm;
    V_TtfFontLoadFromBuffer(&warm, good.data(), good.size(), 0);
    Exercise(&warm);
  }
  d.apply(bytes);
  // Counted after the damage is applied and before the handle exists, then compared once the inner
  // scope has released it.
  int64_t blocks = V_GetMemoryBlockCount();
  int64_t resources = V_ResourceCount(0);
  {
    ScopedFont h;
    int rc = V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0);
    if (d.loadStatus) {
      EXPECT_EQ(d.loadStatus, rc) << d.name;
    }
    // Runs even when the load failed, since a handle must withstand every later call in that state
    // too.
    Exercise(&h);
  }
  EXPECT_EQ(blocks, V_GetMemoryBlockCount()) << d.name;
  EXPECT_EQ(resources, V_ResourceCount(0)) << d.name;
}

INSTANTIATE_TEST_SUITE_P(Damaged, BadInputTest, ::testing::ValuesIn(kDamages));

// Glyph data with impossible contour counts: the subset takes them, the save refuses.
TEST(BadGlyphs, ContourCountsBelowMinusOneFailTheSave) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont probe;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&probe, bytes.data(), bytes.size(), 0));
  uint16_t a = static_cast<uint16_t>(V_TtfUnicharToGID(&probe, 'A'));
  uint32_t locaOffset = TableOffset(bytes, "loca"), glyf = TableOffset(bytes, "glyf");
  // A nonzero value at byte 50 of head means 4-byte loca entries. Otherwise entries are 2 bytes
  // and hold half the offset, hence the doubling: an entry of 100 stands for byte 200.
  bool longLoca = Be16(&bytes[TableOffset(bytes, "head") + 50]) != 0;
  uint32_t at = longLoca ? Be32(&bytes[locaOffset + 4 * a]) : 2u * Be16(&bytes[locaOffset + 2 * a]);
  // A count of -1 marks a composite, so -2 and -32768 mean nothing. 30000 contours would need
  // 60000 bytes for their end points alone. A count of 1 is plausible and saves.
  const struct {
    int16_t contours;
    int expected;
  } cases[] = {{-2, VK_ERR_MALFORMED_GLYPH}, {-32768, VK_ERR_MALFORMED_GLYPH}, {30000, VK_ERR_MALFORMED_GLYPH}, {1, 1}};
  for (const auto& c : cases) {
    std::vector<uint8_t> copy = bytes;
    PutBe16(&copy[glyf + at], static_cast<uint16_t>(c.contours));
    ScopedFont h;
    ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, copy.data(), copy.size(), 0));
    uint16_t ids[] = {a};
    EXPECT_EQ(1, V_TtfFontSubset(&h, ids, 1));
    int status;
    SaveToMemory(&h, &status);
    EXPECT_EQ(c.expected, status) << c.contours;
    // Without the bad glyph the same font saves.
    uint16_t others[] = {static_cast<uint16_t>(a + 1)};
    // A control using the same damaged bytes: the next glyph alone saves, so the refusal depends
    // on the bad glyph being in the subset.
    ScopedFont h2;
    ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h2, copy.data(), copy.size(), 0));
    EXPECT_EQ(1, V_TtfFontSubset(&h2, others, 1));
    SaveToMemory(&h2, &status);
    EXPECT_EQ(1, status);
  }
}

// A subset has to collect the components of a composite, so a glyph naming itself would keep a
// plain recursive walk going for ever. Both subset and save must finish with 1.
TEST(BadGlyphs, CompositesThatReferToThemselvesEnd) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont probe;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&probe, bytes.data(), bytes.size(), 0));
  uint16_t e = static_cast<uint16_t>(V_TtfUnicharToGID(&probe, 0xE9));  // a composite in DejaVu
  uint32_t locaOffset = TableOffset(bytes, "loca"), glyf = TableOffset(bytes, "glyf");
  bool longLoca = Be16(&bytes[TableOffset(bytes, "head") + 50]) != 0;
  uint32_t at = longLoca ? Be32(&bytes[locaOffset + 4 * e]) : 2u * Be16(&bytes[locaOffset + 2 * e]);
  // 0xFFFF is -1, the mark of a composite. The patch below relies on it: after the 10-byte glyph
  // header and 2 bytes of flags, byte 12 holds the first component's glyph id.
  ASSERT_EQ(0xFFFF, Be16(&bytes[glyf + at]));
  // Point the first component at the glyph itself.
  PutBe16(&bytes[glyf + at + 12], e);
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
  uint16_t ids[] = {e};
  ASSERT_EQ(1, V_TtfFontSubset(&h, ids, 1));
  int status;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  EXPECT_EQ(1, status);
}

TEST(BadFiles, ShortAndMissingFiles) {
  std::string dir = TempDir();
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  // 40 bytes hold the 12-byte header, one full 16-byte record and only 12 bytes of the second, so
  // the directory is cut off.
  std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 40);
  WriteFile(dir + "/short.ttf", head);
  TtfFontHandle h{};
  EXPECT_EQ(VK_ERR_TTF_DIRECTORY, V_TtfReadfontdirectoryFromFile(&h, (dir + "/short.ttf").c_str(), 0));
  EXPECT_EQ(0u, h.magic);
  WriteFile(dir + "/tiny.ttf", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5));
  EXPECT_LT(V_TtfReadfontdirectoryFromFile(&h, (dir + "/tiny.ttf").c_str(), 0), 0);
  int32_t count = 0;
  // The address of count serves as a recognisable marker and is not read through; finding it
  // unchanged shows that the failed call left the output alone.
  uint32_t* ranges = reinterpret_cast<uint32_t*>(&count);
  EXPECT_LT(V_TtfGetUnicodeSegments((dir + "/short.ttf").c_str(), 0, &count, &ranges), 0);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(&count), ranges);
  // A plain font without cmap: -1947 and outputs untouched.
  std::vector<uint8_t> noCmap = bytes;
  // Overwrites the tag with "xxxx", so the table's data stays in the file but can't be found by
  // name.
  SetRecordField(noCmap, "cmap", 0, 0x78787878);
  WriteFile(dir + "/nocmap.ttf", noCmap);
  EXPECT_EQ(VK_ERR_TTF_NO_TABLE, V_TtfGetUnicodeSegments((dir + "/nocmap.ttf").c_str(), 0, &count, &ranges));
  ScopedFont loaded;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&loaded, noCmap.data(), noCmap.size(), 0));
  // The font still loads without a cmap, and lookups fall back to glyph 0.
  EXPECT_EQ(0u, V_TtfUnicharToGID(&loaded, 'A'));
}

}  // namespace
