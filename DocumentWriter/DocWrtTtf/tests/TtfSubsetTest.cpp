// Subsets of installed fonts, read back by FreeType and fontTools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>


#include "TtfTestSupport.h"
#include FT_OUTLINE_H
#include "vkkrn.h"

using namespace ttftest;

namespace {

struct SubsetCase {
  const char* path;
  // Index within a collection file; 0 for a file with a single font.
  int face;
  const wchar_t* text;
};

// The texts mix plain letters with accented ones, which fonts often build as composites, so a
// subset must bring along component glyphs nobody asked for. The last case takes the second face
// of a collection.
const SubsetCase kCases[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, L"Hello, World! \u00e9\u00e8\u00c5\u01fa\u0416 fi"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 0, L"int main() { return 0; }"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0, L"\u00c0\u00e7\u00f1 The quick brown fox"},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0, L"\u1ea0\u1ec7 Vi\u1ec7t Nam"},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, L"\u4e2d\u6587\u5b57\u4f53 abc"},
};

// Outline and advance of a glyph in font units, as FreeType reads them.
struct GlyphShape {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;
  FT_Pos advance = 0;
  // FT_Vector has no equality of its own, so points are compared by coordinates. The four-iterator
  // form of std::equal also fails when the point counts differ.
  bool operator==(const GlyphShape& o) const {
    auto samePoints = std::equal(points.begin(), points.end(), o.points.begin(), o.points.end(),
                                 [](const FT_Vector& a, const FT_Vector& b) { return a.x == b.x && a.y == b.y; });
    return samePoints && tags == o.tags && contours == o.contours && advance == o.advance;
  }
};

// Copies the outline out of FreeType's glyph slot, because the next load on the same face
// overwrites it. Without scaling and hinting the numbers are font units and can be compared
// exactly between two files. A failed load gives an advance of -1, so it is not taken for an empty
// glyph such as the space.
GlyphShape ShapeOf(FT_Face face, unsigned glyph) {
  GlyphShape s;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
    s.advance = -1;
    return s;
  }
  const FT_Outline& o = face->glyph->outline;
  s.points.assign(o.points, o.points + o.n_points);
  s.tags.assign(o.tags, o.tags + o.n_points);
  s.contours.assign(o.contours, o.contours + o.n_contours);
  s.advance = face->glyph->metrics.horiAdvance;
  return s;
}

std::string Utf8(const wchar_t* text) {
  char buffer[512];
  // A length of -1 means that the text ends at its zero. A result that is not positive gives an
  // empty string.
  int n = V_WideToUTF8(text, -1, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, n) : std::string();
}

class SubsetTest : public ::testing::TestWithParam<SubsetCase> {};

TEST_P(SubsetTest, FreeTypeAndFontToolsSeeTheOriginalGlyphs) {
  const SubsetCase c = GetParam();
  std::vector<uint8_t> bytes = ReadFile(c.path);
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), c.face));
  std::vector<uint16_t> glyphs;
  // Ids go in as the text yields them, unsorted and with repeats such as the l of "Hello", so the
  // subset call has to cope with both.
  for (const wchar_t* p = c.text; *p; ++p) glyphs.push_back(static_cast<uint16_t>(V_TtfUnicharToGID(&h, *p)));
  ASSERT_EQ(1, V_TtfFontSubset(&h, glyphs.data(), static_cast<uint16_t>(glyphs.size())));
  int status = 0;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  ASSERT_GT(saved.size(), 100u);

  // The whole file sums to the magic value and every table is aligned.
  uint32_t sum = 0;
  std::vector<uint8_t> padded = saved;
  // Rounds up to a multiple of 4, for example 101 to 104, with zero bytes, so that the last word
  // can be read whole.
  padded.resize((padded.size() + 3) & ~size_t(3));
  for (size_t i = 0; i < padded.size(); i += 4) sum += Be32(&padded[i]);
  EXPECT_EQ(0xB1B0AFBAu, sum);
  uint16_t tables = Be16(&saved[4]);
  EXPECT_GE(tables, 8);
  for (uint16_t i = 0; i < tables; ++i) {
    // Directory records are 16 bytes long and start at byte 12; the table's offset stands at byte
    // 8 of each.
    EXPECT_EQ(0u, Be32(&saved[12 + 16 * i + 8]) % 4);
    if (i) {
      // Tags must rise strictly, which also rules out the same table listed twice. Readers may
      // search the directory by halving and need this order.
      EXPECT_LT(std::memcmp(&saved[12 + 16 * (i - 1)], &saved[12 + 16 * i], 4), 0);
    }
  }

  FreeTypeFace original(c.path, c.face);
  FreeTypeFace subset(saved);
  ASSERT_TRUE(subset.ok());
  // The set drops the repeats and sorts the ids, so its last element is the highest.
  std::set<uint16_t> kept(glyphs.begin(), glyphs.end());
  // Glyph 0 is drawn for missing characters and has to survive even though the text does not ask
  // for it.
  kept.insert(0);
  for (uint16_t g : kept) {
    EXPECT_TRUE(ShapeOf(original.face(), g) == ShapeOf(subset.face(), g)) << "glyph " << g;
  }
  // Glyphs not asked for are empty (unless a composite needs them).
  uint16_t highest = *kept.rbegin();
  for (unsigned g = 1; g < static_cast<unsigned>(subset.face()->num_glyphs); ++g) {
    // Glyphs above the highest requested id are not judged here.
    if (kept.count(static_cast<uint16_t>(g)) || g > highest) continue;
    GlyphShape s = ShapeOf(subset.face(), g);
    if (!s.points.empty()) {
      // Must then be a component of a kept composite: check it against the original.
      EXPECT_TRUE(ShapeOf(original.face(), g) == s) << "glyph " << g;
    }
  }
  // The lookups that follow use the handle after subsetting, so its character map in memory must
  // agree with the one written to the file.
  ASSERT_EQ(0, FT_Select_Charmap(subset.face(), FT_ENCODING_UNICODE));
  for (const wchar_t* p = c.text; *p; ++p)
    EXPECT_EQ(V_TtfUnicharToGID(&h, *p), FT_Get_Char_Index(subset.face(), *p)) << "char " << int(*p);

  std::string dir = TempDir();
  std::string path = dir + "/subset.ttf";
  // The same handle is saved a second time, now to a file, because the Python script opens fonts
  // by path.
  ASSERT_EQ(1, V_TtfFontSave(&h, path.c_str()));
  std::string gids;
  // The list given to the script ends in a comma, for example "0,5,7,".
  for (uint16_t g : kept) gids += std::to_string(g) + ",";
  std::string out;
  EXPECT_EQ(0, RunPython("check_subset.py", {c.path, path, std::to_string(c.face), gids, Utf8(c.text)}, &out)) << out;
}

INSTANTIATE_TEST_SUITE_P(Installed, SubsetTest, ::testing::ValuesIn(kCases));

// Ids 5, 3, 3 give 6 glyphs, one past the highest id, with the repeat counted once. The same
// highest id with an explicit 0 in the list gives 7. The id 65535 lies beyond the font, so the
// count stops at 6253.
TEST(Subset, GlyphCountFollowsTheHighestKeptId) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  struct Case {
    std::vector<uint16_t> ids;
    uint16_t count;
  } cases[] = {{{5, 3, 3}, 6}, {{0, 3, 5}, 7}, {{65535, 4}, 6253}};
  for (const Case& k : cases) {
    ScopedFont h;
    ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
    ASSERT_EQ(1, V_TtfFontSubset(&h, k.ids.data(), static_cast<uint16_t>(k.ids.size())));
    int status;
    std::vector<uint8_t> saved = SaveToMemory(&h, &status);
    ASSERT_EQ(1, status);
    uint32_t offset, length;
    ASSERT_TRUE(FindTable(saved, "maxp", &offset, &length));
    // The glyph count stands at byte 4 of maxp.
    EXPECT_EQ(k.count, Be16(&saved[offset + 4]));
    ASSERT_TRUE(FindTable(saved, "hmtx", &offset, &length));
    ASSERT_TRUE(FindTable(saved, "hhea", &offset, &length));
    // Byte 34 of hhea holds the number of full metrics in hmtx. It must not exceed the glyph
    // count, or readers would expect metrics for glyphs that are not there.
    EXPECT_LE(Be16(&saved[offset + 34]), k.count);
  }
}

TEST(Subset, SystemFontThroughTheDrawingLibrary) {
  LOGFONT request{};
  request.lfHeight = 12;
  request.lfWeight = 400;
  std::strcpy(request.lfFaceName, "DejaVu Sans");
  ScopedFont h;
  // The font is found by its face name in the request, not by a path, and must turn out to be the
  // same one as the DejaVu file used for comparison.
  ASSERT_EQ(1, V_TtfFontLoad(&h, &request, 1));
  uint16_t a = static_cast<uint16_t>(V_TtfUnicharToGID(&h, 'A'));
  ASSERT_NE(0, a);
  uint16_t ids[] = {a};
  ASSERT_EQ(1, V_TtfFontSubset(&h, ids, 1));
  int status;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  FreeTypeFace subset(saved);
  ASSERT_TRUE(subset.ok());
  EXPECT_STREQ("DejaVu Sans", subset.face()->family_name);
  // Only one glyph was asked for, but ids are not renumbered, so the font runs from 0 to a.
  EXPECT_EQ(a + 1, subset.face()->num_glyphs);
  FreeTypeFace original(DejaVuSans(), 0);
  EXPECT_TRUE(ShapeOf(original.face(), a) == ShapeOf(subset.face(), a));
  FreeTypeFace whole(DejaVuSans(), 0);
  // Byte 5 of a font file is the low byte of its table count, which is the whole count for fewer
  // than 256 tables.
  EXPECT_EQ(static_cast<int32_t>(ReadFile(DejaVuSans())[5]), V_TtfGetTableCount(&request, 1));
  EXPECT_EQ(0, V_TtfFontEmbeddable(&request, 1));
}

TEST(Subset, NeverSubsetFontSavesEmptyGlyphs) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
  int status;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  uint32_t offset, length;
  ASSERT_TRUE(FindTable(saved, "glyf", &offset, &length));
  // No subset call means no glyph was kept, so the outline table is present but empty.
  EXPECT_EQ(0u, length);
  ASSERT_TRUE(FindTable(saved, "loca", &offset, &length));
  // With no outlines every offset is 0. The step of 4 relies on the long offset format, which is
  // checked at the end.
  for (uint32_t i = 0; i < length; i += 4) ASSERT_EQ(0u, Be32(&saved[offset + i]));
  ASSERT_TRUE(FindTable(saved, "head", &offset, &length));
  EXPECT_EQ(54u, length);
  EXPECT_EQ(1, Be16(&saved[offset + 50]));  // long loca offsets
}

TEST(Subset, AddedGlyphReplacesAKeptOutline) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
  uint16_t a = static_cast<uint16_t>(V_TtfUnicharToGID(&h, 'A'));
  uint16_t b = static_cast<uint16_t>(V_TtfUnicharToGID(&h, 'B'));
  uint16_t ids[] = {a, b};
  // Both glyphs are kept first, so the outline added for b below replaces one that is already
  // there.
  ASSERT_EQ(1, V_TtfFontSubset(&h, ids, 2));
  // A triangle: one contour, three on-curve points.
  const uint8_t triangle[] = {0, 1, 0, 0, 0, 0, 0, 100, 0, 100, 0, 2, 0, 0, 1, 1, 1,
                              0, 0, 0, 50, 0, 50, 0, 0, 0, 100, 0xFF, 0x9C};
  // An id that does not fit 16 bits and an id that fits but lies past the font's glyphs are
  // refused with different errors.
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_TtfAddGlyph(&h, 'B', 70000, triangle, sizeof triangle));
  ASSERT_EQ(1, V_TtfAddGlyph(&h, 'B', b, triangle, sizeof triangle));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfAddGlyph(&h, 'Z', 60000, triangle, sizeof triangle));
  int status;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  FreeTypeFace subset(saved);
  GlyphShape s = ShapeOf(subset.face(), b);
  ASSERT_EQ(3u, s.points.size());
  // FreeType moves the outline to the glyph's left side bearing.
  EXPECT_EQ(50, s.points[1].x - s.points[0].x);
  EXPECT_EQ(100, s.points[1].y - s.points[0].y);
  // The bearing moves the outline sideways only, so y can be checked as an absolute value.
  EXPECT_EQ(0, s.points[2].y);
  FreeTypeFace original(DejaVuSans(), 0);
  // Replacing B and the two refused calls must leave A as it was.
  EXPECT_TRUE(ShapeOf(original.face(), a) == ShapeOf(subset.face(), a));
}

// A font of only the global tables (no glyf, no loca), as PCL TrueType soft
// fonts download it: glyphs added one by one, then saved as a whole font.
TEST(Subset, GlobalTablesOnlyFontGainsGlyfAndLocaFromAddedGlyphs) {
  const std::vector<uint8_t> original = ReadFile(DejaVuSans());
  // The tags are listed in ascending order because the directory is written in this order.
  const char* kept[] = {"cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"};
  // A 12-byte header and seven records of 16 bytes, all zero. The search fields and table
  // checksums are never filled in, so loading must work without them.
  std::vector<uint8_t> font(12 + 16 * 7, 0);
  font[1] = 1;  // version 1.0
  // Low byte of the table count.
  font[5] = 7;
  std::vector<uint8_t> body;
  for (int i = 0; i < 7; ++i) {
    uint32_t offset = 0, length = 0;
    ASSERT_TRUE(FindTable(original, kept[i], &offset, &length));
    uint8_t* rec = &font[12 + 16 * i];
    std::memcpy(rec, kept[i], 4);
    // Offsets count from the start of the file, so the first table lands at 12 + 112 = 124. The
    // body is padded to a multiple of 4 after each table, which keeps the next offset aligned,
    // while the record keeps the unpadded length.
    const uint32_t at = static_cast<uint32_t>(12 + 16 * 7 + body.size());
    for (int k = 0; k < 4; ++k) rec[8 + k] = static_cast<uint8_t>(at >> (24 - 8 * k));
    for (int k = 0; k < 4; ++k) rec[12 + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    body.insert(body.end(), original.begin() + offset, original.begin() + offset + length);
    while (body.size() % 4) body.push_back(0);
  }
  font.insert(font.end(), body.begin(), body.end());
  // The outline of A in the original font.
  FreeTypeFace reference(DejaVuSans(), 0);
  const unsigned a = FT_Get_Char_Index(reference.face(), 'A');
  uint32_t headAt = 0, headLength = 0, locaAt = 0, locaLength = 0, glyfAt = 0, glyfLength = 0;
  ASSERT_TRUE(FindTable(original, "head", &headAt, &headLength));
  ASSERT_TRUE(FindTable(original, "loca", &locaAt, &locaLength));
  ASSERT_TRUE(FindTable(original, "glyf", &glyfAt, &glyfLength));
  const bool longOffsets = Be16(&original[headAt + 50]) != 0;
  // Long entries are byte offsets; short ones are stored halved and have to be doubled.
  auto locaEntry = [&](unsigned g) {
    return longOffsets ? Be32(&original[locaAt + 4 * g]) : 2u * Be16(&original[locaAt + 2 * g]);
  };
  // A glyph's data runs from its own entry to the next one. Equal entries would mean a glyph
  // without an outline and nothing to add.
  const uint32_t start = locaEntry(a), end = locaEntry(a + 1);
  ASSERT_GT(end, start);
  // The directory reader makes the handle's object itself.
  TtfFontHandle h{};
  ASSERT_EQ(1, V_TtfReadfontdirectoryFromBuffer(&h, font.data(), font.size(), 0));
  // The font has no character map, so the code 65 given here is what lets the last check find the
  // glyph through 'A'.
  const int added = V_TtfAddGlyph(&h, 65, a, &original[glyfAt + start], static_cast<int32_t>(end - start));
  int status = 0;
  const std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  // This handle is not a ScopedFont, so it is destroyed before the assertions: a failing ASSERT
  // leaves the test at once and would skip the call.
  V_TtfFontObjectDestroy(&h);
  ASSERT_EQ(1, added);
  ASSERT_EQ(1, status);
  uint32_t offset = 0, length = 0;
  EXPECT_TRUE(FindTable(saved, "glyf", &offset, &length));
  EXPECT_TRUE(FindTable(saved, "loca", &offset, &length));
  FreeTypeFace rebuilt(saved);
  EXPECT_TRUE(ShapeOf(reference.face(), a) == ShapeOf(rebuilt.face(), FT_Get_Char_Index(rebuilt.face(), 'A')));
}

}  // namespace
