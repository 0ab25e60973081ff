// Character maps of installed fonts against FreeType, code point by code point.
#include <gtest/gtest.h>


#include "DocWrtTtf/FontObj.h"
#include "TtfTestSupport.h"
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include "vkkrn.h"

using namespace ttftest;

namespace {

class RealFontTest : public ::testing::TestWithParam<InstalledFont> {};

TEST_P(RealFontTest, EverySubtableAgreesWithFreeType) {
  const InstalledFont font = GetParam();
  ASSERT_TRUE(Exists(font.path)) << font.path;
  std::vector<uint8_t> bytes = ReadFile(font.path);
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), font.face));
  FreeTypeFace ft(font.path, font.face);
  ASSERT_TRUE(ft.ok());
  VCmap& cmap = ObjectOf(&h)->cmap;
  // Subtables are kept in file order, as FreeType keeps its charmaps, so one index can pair them.
  // The id checks below confirm each pair.
  ASSERT_EQ(ft.face()->num_charmaps, cmap.count);
  for (int i = 0; i < cmap.count; ++i) {
    VCmapGen* sub = cmap.subtables[i];
    FT_CharMap map = ft.face()->charmaps[i];
    ASSERT_EQ(map->platform_id, sub->platformId);
    ASSERT_EQ(map->encoding_id, sub->encodingId);
    // The kind is half the format number: format 4 is kind 2, format 12 is kind 6.
    ASSERT_EQ(FT_Get_CMap_Format(map), static_cast<FT_Long>(sub->kind * 2));
    ASSERT_EQ(0, FT_Set_Charmap(ft.face(), map));
    // Only format 12 reaches beyond 16 bits here, so the other formats are swept over 65536 codes
    // and format 12 over all of Unicode.
    uint32_t last = sub->kind == kCmapKind12 ? 0x10FFFF : 0xFFFF;
    uint32_t mismatches = 0, mapped = 0;
    for (uint32_t c = 0; c <= last; ++c) {
      uint32_t ours = sub->CharToGlyph(c);
      uint32_t theirs = FT_Get_Char_Index(ft.face(), c);
      // Every mismatch is counted, but only the first four are printed, so a broken lookup does
      // not flood the log.
      if (ours != theirs && ++mismatches < 5) ADD_FAILURE() << font.path << " subtable " << i << " code " << c << ": " << ours << " vs " << theirs;
      if (ours) ++mapped;
    }
    EXPECT_EQ(0u, mismatches);
    // Two readers that map nothing would agree as well, so a usable number of mapped codes is
    // required.
    EXPECT_GT(mapped, 90u) << "subtable " << i;
  }
}

TEST_P(RealFontTest, PublicLookupsAgreeWithFreeTypeUnicodeMap) {
  const InstalledFont font = GetParam();
  std::vector<uint8_t> bytes = ReadFile(font.path);
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), font.face));
  FreeTypeFace ft(font.path, font.face);
  ASSERT_EQ(0, FT_Select_Charmap(ft.face(), FT_ENCODING_UNICODE));
  uint32_t mismatches = 0;
  // The sweep includes unassigned codes and surrogates, where both sides must agree on 0.
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    uint32_t ours = V_TtfUnicharToGID(&h, c);
    uint32_t theirs = FT_Get_Char_Index(ft.face(), c);
    if (ours != theirs && ++mismatches < 5) ADD_FAILURE() << "code " << c << ": " << ours << " vs " << theirs;
  }
  EXPECT_EQ(0u, mismatches);
  // Back from glyph to character: the code found maps to the glyph again.
  uint32_t found = 0;
  // Several characters can share a glyph, so the code found need not be one particular character.
  // It only has to lead back to the same glyph. Glyph 0 stands for missing characters and is left
  // out.
  for (uint32_t g = 1; g < static_cast<uint32_t>(ft.face()->num_glyphs); ++g) {
    uint32_t c = V_TtfGIDtoUnichar(&h, g);
    // Zero means that no character maps to this glyph, which is normal for ligatures and component
    // glyphs.
    if (!c) continue;
    ++found;
    ASSERT_EQ(g, FT_Get_Char_Index(ft.face(), c)) << "glyph " << g;
  }
  EXPECT_GT(found, 90u);
}

TEST_P(RealFontTest, UnicodeSegmentsCoverEveryMappedCode) {
  const InstalledFont font = GetParam();
  int32_t count = 0;
  uint32_t* ranges = nullptr;
  // The count is in pairs, so the array holds 2 * count values, first and last code of each range.
  // The caller has to free it.
  ASSERT_EQ(1, V_TtfGetUnicodeSegments(font.path, font.face, &count, &ranges));
  ASSERT_GT(count, 0);
  FreeTypeFace ft(font.path, font.face);
  FT_UInt g;
  // FreeType sets the glyph index to 0 after the last mapped character, which ends the loop.
  for (FT_ULong c = FT_Get_First_Char(ft.face(), &g); g; c = FT_Get_Next_Char(ft.face(), c, &g)) {
    // These two codes are not characters, and 0xFFFF belongs to the closing segment of a format 4
    // table, so the ranges need not cover them.
    if (c >= 0xFFFE && c <= 0xFFFF) continue;
    bool inside = false;
    for (int32_t i = 0; i < count && !inside; ++i) inside = ranges[2 * i] <= c && c <= ranges[2 * i + 1];
    ASSERT_TRUE(inside) << std::hex << c;
  }
  // Compares the end of the previous range with the start of this one: 0x20 to 0x7E followed by
  // 0x7F to 0x90 would have to be a single range.
  for (int32_t i = 1; i < count; ++i) EXPECT_NE(ranges[2 * i - 1] + 1, ranges[2 * i]) << "adjacent ranges merge";
  V_LocalFree(ranges, VK_SRC);
}

INSTANTIATE_TEST_SUITE_P(Installed, RealFontTest, ::testing::ValuesIn(kFonts, kFonts + kFontCount));

TEST(RealFontCollection, CollectionInfoAndFaces) {
  const char* path = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  TtfFontInfo info{};
  // The last argument is the size of the record the caller provides.
  ASSERT_EQ(1, V_TtfGetFontInfo(path, &info, 12));
  EXPECT_EQ(12, info.size);
  EXPECT_EQ(1, info.isCollection);
  EXPECT_EQ(2, info.faceCount);
  TtfFontInfo plain{};
  ASSERT_EQ(1, V_TtfGetFontInfo(DejaVuSans(), &plain, 12));
  EXPECT_EQ(0, plain.isCollection);
  EXPECT_EQ(1, plain.faceCount);
  // The sevens show whether anything was written: a wrong record size must be refused before the
  // record is touched.
  TtfFontInfo untouched{7, 7, 7};
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_TtfGetFontInfo(path, &untouched, 16));
  EXPECT_EQ(7, untouched.size);
  for (int face = 0; face < 2; ++face) {
    TtfFontHandle h{};
    // Each face is opened on its own handle and has to yield its own family name.
    ASSERT_EQ(1, V_TtfReadfontdirectoryFromFile(&h, path, face));
    char* family = nullptr;
    ASSERT_EQ(1, V_TtfGetFontName(&h, 1, -2, &family));
    ASSERT_NE(nullptr, family);
    FreeTypeFace ft(path, face);
    EXPECT_STREQ(ft.face()->family_name, family);
    V_LocalFree(family, VK_SRC);
    EXPECT_EQ(1, V_TtfFontObjectDestroy(&h));
  }
  TtfFontHandle bad{};
  // Face numbers start at 0, so 2 is one too many for a collection of two. The magic value stays
  // 0, which shows that the handle was never set up and needs no destroy.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfReadfontdirectoryFromFile(&bad, path, 2));
  EXPECT_EQ(0u, bad.magic);
}

}  // namespace
