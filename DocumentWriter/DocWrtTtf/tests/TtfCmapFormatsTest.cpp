// Formats the installed fonts do not carry (0 and 14), on a fixture made with
// fontTools, against FreeType; and kept through a subset.
#include <gtest/gtest.h>

#include "DocWrtTtf/FontObj.h"
#include "TtfTestSupport.h"
#include FT_TRUETYPE_TABLES_H

using namespace ttftest;

namespace {

// Returns the first subtable of the wanted kind, stepping over empty slots, or null when there is
// none. Callers downcast the result by the kind they asked for, so they check it for null before
// using it.
VCmapGen* Find(VCmap& cmap, uint32_t kind) {
  for (int i = 0; i < cmap.count; ++i)
    if (cmap.subtables[i] && cmap.subtables[i]->kind == kind) return cmap.subtables[i];
  return nullptr;
}

class CmapFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempDir() + "/formats.ttf";
    std::string out;
    ASSERT_EQ(0, RunPython("make_cmap_fixture.py", {path_}, &out)) << out;
    bytes_ = ReadFile(path_);
  }
  std::string path_;
  std::vector<uint8_t> bytes_;
};

TEST_F(CmapFormatsTest, FormatZeroAndFourteenAgreeWithFreeType) {
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes_.data(), bytes_.size(), 0));
  // FreeType opens the same file that was read into the buffer, so both sides describe one font.
  FreeTypeFace ft(path_, 0);
  VCmap& cmap = ObjectOf(&h)->cmap;
  VCmapGen* f0 = Find(cmap, kCmapKind0);
  auto* f14 = static_cast<VCmap14*>(Find(cmap, kCmapKind14));
  ASSERT_NE(nullptr, f0);
  ASSERT_NE(nullptr, f14);
  for (int i = 0; i < ft.face()->num_charmaps; ++i) {
    if (FT_Get_CMap_Format(ft.face()->charmaps[i]) != 0) continue;
    FT_Set_Charmap(ft.face(), ft.face()->charmaps[i]);
    int mapped = 0;
    // A format 0 subtable maps only single-byte codes, so 256 to 299 lie past its array. Both
    // readers must answer 0 there rather than read on.
    for (uint32_t c = 0; c < 300; ++c) {
      ASSERT_EQ(FT_Get_Char_Index(ft.face(), c), f0->CharToGlyph(c)) << c;
      mapped += f0->CharToGlyph(c) != 0;
    }
    // Without this, two readers that found no glyph at all would also agree.
    EXPECT_GT(mapped, 10);
  }
  // FreeType answers the variation queries below only while a Unicode charmap is selected, and the
  // loop above may have left a format 0 map active.
  FT_Select_Charmap(ft.face(), FT_ENCODING_UNICODE);
  ASSERT_EQ(3u, f14->numRecords);
  // Counts the mappings and ranges visited in all records, so an empty record list cannot pass
  // unnoticed.
  int checked = 0;
  for (uint32_t r = 0; r < f14->numRecords; ++r) {
    const UvsRecord& rec = f14->records[r];
    for (uint64_t k = 0; k < rec.mappings.Count(); ++k, ++checked)
      EXPECT_EQ(FT_Face_GetCharVariantIndex(ft.face(), rec.mappings[k].unicodeValue, rec.varSelector),
                rec.mappings[k].glyphId);
    // Only the first code of a default range is put to FreeType, so a range counts once however
    // long it is.
    for (uint64_t k = 0; k < rec.ranges.Count(); ++k, ++checked)
      EXPECT_EQ(1, FT_Face_GetCharVariantIsDefault(ft.face(), rec.ranges[k].startUnicodeValue, rec.varSelector));
  }
  // fontTools joins the defaults 0 and 1 into one range.
  EXPECT_EQ(5, checked);
  // No selector to go by: a code in a default range answers 0, a mapping its glyph.
  EXPECT_EQ(0u, f14->CharToGlyph('A'));
  EXPECT_EQ(FT_Get_Char_Index(ft.face(), 'x'), f14->CharToGlyph('B'));
}

TEST_F(CmapFormatsTest, SubsetKeepsTheVariationsOfKeptGlyphs) {
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes_.data(), bytes_.size(), 0));
  // The order matters later: ids[1] is the glyph of 'x', which is the variant glyph expected for
  // 'B' under 0xFE00.
  uint16_t ids[] = {static_cast<uint16_t>(V_TtfUnicharToGID(&h, 'B')), static_cast<uint16_t>(V_TtfUnicharToGID(&h, 'x')),
                    static_cast<uint16_t>(V_TtfUnicharToGID(&h, 'A'))};
  ASSERT_EQ(1, V_TtfFontSubset(&h, ids, 3));
  auto* f14 = static_cast<VCmap14*>(Find(ObjectOf(&h)->cmap, kCmapKind14));
  ASSERT_NE(nullptr, f14);
  // 0xFE00 keeps B -> x (y is gone), 0xFE01 loses its only mapping, 0xE0100 keeps its defaults.
  EXPECT_EQ(2u, f14->numRecords);
  int status;
  // Saving and reading back with FreeType tests the written subtable, not just the records left in
  // memory.
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  FreeTypeFace ft(saved);
  ASSERT_TRUE(ft.ok());
  FT_Select_Charmap(ft.face(), FT_ENCODING_UNICODE);
  EXPECT_EQ(ids[1], FT_Face_GetCharVariantIndex(ft.face(), 'B', 0xFE00));
  EXPECT_EQ(1, FT_Face_GetCharVariantIsDefault(ft.face(), '0', 0xE0100));
  // FreeType returns -1 when the selector has no entry for the character, 0 for a non-default
  // variant and 1 for a default one.
  EXPECT_EQ(-1, FT_Face_GetCharVariantIsDefault(ft.face(), 'C', 0xFE01));
  std::string dir = TempDir();
  WriteFile(dir + "/s.ttf", saved);
  std::string gids = std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]);
  std::string out;
  EXPECT_EQ(0, RunPython("check_subset.py", {path_, dir + "/s.ttf", "0", gids, "ABx"}, &out)) << out;
}

}  // namespace
