// The exported boundary: argument checks, handles, settings and one-shot queries.
#include <gtest/gtest.h>

#include "TtfTestSupport.h"
#include FT_TRUETYPE_TABLES_H
#include "vkkrn.h"

using namespace ttftest;

namespace {

// A created handle carries the magic 679 and a destroyed one 0. Destroying a zeroed handle again
// succeeds, while a null handle is an error.
TEST(TtfApi, HandleLifecycle) {
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontObjectCreate(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontObjectDestroy(nullptr));
  TtfFontHandle h{};
  ASSERT_EQ(1, V_TtfFontObjectCreate(&h));
  EXPECT_EQ(679u, h.magic);
  EXPECT_EQ(1, V_TtfFontLoadCmap(&h));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontLoadCmap(nullptr));
  EXPECT_EQ(1, V_TtfFontObjectDestroy(&h));
  EXPECT_EQ(0u, h.magic);
  EXPECT_EQ(1, V_TtfFontObjectDestroy(&h));
  // These queries have no error status: a null handle gives glyph or character 0, and the
  // embedding query gives 2, the same answer as for a restricted font.
  EXPECT_EQ(0u, V_TtfUnicharToGID(nullptr, 'A'));
  EXPECT_EQ(0u, V_TtfGIDtoUnichar(nullptr, 3));
  EXPECT_EQ(2, V_TtfFontEmbeddable2(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontLoad(nullptr, nullptr, 1));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontSave(nullptr, "x"));
}

TEST(TtfApi, BufferChecks) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont h;
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfFontLoadFromBuffer(&h, nullptr, 100, 0));
  EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, V_TtfFontLoadFromBuffer(&h, bytes.data(), 11, 0));
  EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, V_TtfFontLoadFromBuffer(&h, bytes.data(), 15, 0));
  // Sixteen bytes pass the size check that 15 failed, so this call is refused for its signature
  // instead.
  const uint8_t trueSig[16] = {'t', 'r', 'u', 'e'};
  EXPECT_EQ(VK_ERR_FORMAT, V_TtfFontLoadFromBuffer(&h, trueSig, 16, 0));
  // A zeroed handle that was never created is refused even with good font bytes.
  TtfFontHandle empty{};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontLoadFromBuffer(&empty, bytes.data(), bytes.size(), 0));
  // The directory readers take a zeroed handle, and after these failures its magic must still be
  // 0.
  TtfFontHandle dir{};
  EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, V_TtfReadfontdirectoryFromBuffer(&dir, bytes.data(), 15, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfReadfontdirectoryFromBuffer(&dir, nullptr, 100, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfReadfontdirectoryFromFile(&dir, nullptr, 0));
  EXPECT_LT(V_TtfReadfontdirectoryFromFile(&dir, "/nonexistent/font.ttf", 0), 0);
  EXPECT_EQ(0u, dir.magic);
  // A collection header in memory: version 3.0 unsupported, a single face refused.
  uint8_t ttc[64] = {'t', 't', 'c', 'f', 0, 3, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_TtfFontLoadFromBuffer(&h, ttc, sizeof ttc, 0));
  // Byte 5 is the low byte of the major version and byte 11 that of the face count. Each change
  // gets past the previous refusal: version 1 with one face, then two faces with index 2, where
  // only 0 and 1 exist.
  ttc[5] = 1;
  ttc[11] = 1;
  EXPECT_EQ(VK_ERR_FORMAT, V_TtfFontLoadFromBuffer(&h, ttc, sizeof ttc, 0));
  ttc[11] = 2;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_TtfFontLoadFromBuffer(&h, ttc, sizeof ttc, 2));
  // Mode -1 without a buffer has no source.
  ScopedFont other;
  EXPECT_EQ(VK_ERR_NO_OUTPUT, V_TtfFontLoad(&other, nullptr, -1));
}

TEST(TtfApi, SettingsOfDejaVu) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
  TtfFontMetrics m{};
  // The size must match the 73-byte record exactly; 72 is refused.
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_TtfGetFontSetting(&h, 1, &m, 72));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_TtfGetFontSetting(&h, 3, &m, 4));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfGetFontSetting(&h, 1, nullptr, 73));
  ASSERT_EQ(1, V_TtfGetFontSetting(&h, 1, &m, 73));
  FreeTypeFace ft(DejaVuSans(), 0);
  // The unary plus passes a copy of the value. The test macros bind their arguments by reference,
  // which a field of a packed record may not allow.
  EXPECT_EQ(73, +m.size);
  EXPECT_EQ(ft.face()->units_per_EM, +m.unitsPerEm);
  EXPECT_EQ(400u, +m.weightClass);
  EXPECT_EQ(0, +m.flags);
  float angle = m.italicAngle;
  EXPECT_EQ(0.0f, angle);
  // Both pointers refer to memory owned by the FreeType face, so ft must outlive their use.
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft.face(), FT_SFNT_POST));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft.face(), FT_SFNT_OS2));
  EXPECT_EQ(post->underlinePosition, +m.underlinePosition);
  EXPECT_EQ(post->underlineThickness, +m.underlineThickness);
  EXPECT_EQ(os2->sTypoAscender, +m.typoAscender);
  EXPECT_EQ(os2->sTypoDescender, +m.typoDescender);
  EXPECT_EQ(os2->yStrikeoutPosition, +m.strikeoutPosition);
  EXPECT_EQ(os2->xAvgCharWidth, +m.avgCharWidth);
  EXPECT_EQ(0, +m.stemV);
  EXPECT_EQ(0, +m.stemH);
  EXPECT_EQ(ft.face()->max_advance_width, +m.advanceWidthMax);
  // DejaVu's OS/2 is version 1 (86 bytes): no x-height or cap height.
  ASSERT_EQ(1, os2->version);
  EXPECT_EQ(0, +m.xHeight);
  EXPECT_EQ(0, +m.capHeight);
  // Starting at -1 shows that the zeros expected below were really written.
  int32_t fixed = -1, style = -1;
  ASSERT_EQ(1, V_TtfGetFontSetting(&h, 0, &fixed, 4));
  EXPECT_EQ(0, fixed);
  ASSERT_EQ(1, V_TtfGetFontSetting(&h, 2, &style, 4));
  EXPECT_EQ(0, style);

  std::vector<uint8_t> mono = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf");
  ScopedFont hm;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&hm, mono.data(), mono.size(), 0));
  ASSERT_EQ(1, V_TtfGetFontSetting(&hm, 0, &fixed, 4));
  EXPECT_NE(0, fixed);
  // The bold face reports style 1, where the regular one gave 0.
  ASSERT_EQ(1, V_TtfGetFontSetting(&hm, 2, &style, 4));
  EXPECT_EQ(1, style);
  ASSERT_EQ(1, V_TtfGetFontSetting(&hm, 1, &m, 73));
  EXPECT_EQ(1, +m.flags);
  EXPECT_EQ(700u, +m.weightClass);
}

TEST(TtfApi, EmbeddingFollowsFsType) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  uint32_t offset, length;
  ASSERT_TRUE(FindTable(bytes, "OS/2", &offset, &length));
  // Bit 0x0002 forbids embedding (2), 0x0004 allows preview and print (1), and 0x0008 or no bit
  // gives 0. In 0x0006 both lower bits are set, and the restriction wins.
  const struct {
    uint16_t fsType;
    int expected;
  } cases[] = {{0x0006, 2}, {0x0008, 0}, {0x0004, 1}, {0x0002, 2}, {0, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> copy = bytes;
    // fsType lies 8 bytes into OS/2. The table checksum is left as it was, and the load must
    // succeed regardless.
    PutBe16(&copy[offset + 8], c.fsType);
    ScopedFont h;
    ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, copy.data(), copy.size(), 0));
    EXPECT_EQ(c.expected, V_TtfFontEmbeddable2(&h)) << c.fsType;
  }
  LOGFONT missing{};
  missing.lfHeight = 10;
  std::strcpy(missing.lfFaceName, "DejaVu Sans");
  // No source for mode -1 without a buffer: the load fails and 2 is the answer.
  EXPECT_EQ(2, V_TtfFontEmbeddable(&missing, -1));
  // No source at all: empty tables, no OS/2, so 0.
  EXPECT_EQ(0, V_TtfFontEmbeddable(&missing, 0));
}

TEST(TtfApi, GlyphLookupThroughTheDrawingLibrary) {
  LOGFONT request{};
  request.lfHeight = 12;
  std::strcpy(request.lfFaceName, "DejaVu Sans");
  uint16_t glyphs[8] = {};
  // A nonzero start makes it visible that the failing call below still resets the count to 0.
  uint32_t count = 99;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_TtfGetGlyphs(L"AB", glyphs, &count, &request, 0));
  EXPECT_EQ(0u, count);
  ASSERT_EQ(1, V_TtfGetGlyphs(L"AB\u00e9", glyphs, &count, &request, 1));
  EXPECT_EQ(3u, count);
  FreeTypeFace ft(DejaVuSans(), 0);
  // Glyph ids are compared with FreeType's for the same font file, so the request by face name
  // must resolve to that file.
  EXPECT_EQ(FT_Get_Char_Index(ft.face(), 'A'), glyphs[0]);
  EXPECT_EQ(FT_Get_Char_Index(ft.face(), 0xe9), glyphs[2]);
  ASSERT_EQ(1, V_TtfGetGlyphs(L"", glyphs, &count, &request, 1));
  EXPECT_EQ(0u, count);
  uint16_t one[1] = {};
  ASSERT_EQ(1, V_TtfGetGlyphIndex(L"B", one, &request, 1));
  EXPECT_EQ(FT_Get_Char_Index(ft.face(), 'B'), one[0]);
}

TEST(TtfApi, FontCacheToken) {
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfFontCacheCreate(nullptr));
  // Counts are compared with this starting value because other objects may already be alive.
  // Destroying null must not change the count.
  int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  void* cache = nullptr;
  ASSERT_EQ(1, V_TtfFontCacheCreate(&cache));
  ASSERT_NE(nullptr, cache);
  EXPECT_EQ(before + 1, V_ResourceCount(VK_RESOURCE_OBJECT));
  V_TtfFontCacheDestroy(cache);
  V_TtfFontCacheDestroy(nullptr);
  EXPECT_EQ(before, V_ResourceCount(VK_RESOURCE_OBJECT));
}

TEST(TtfApi, SaveChecksAndDirectoryLayout) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
  void* buffer = nullptr;
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfFontSaveToBuffer(&h, &buffer, nullptr));
  uint16_t ids[] = {36};
  ASSERT_EQ(1, V_TtfFontSubset(&h, ids, 1));
  int status;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  // DejaVu has cvt, fpgm, prep and OS/2: 12 tables, OS/2 first, prep last.
  EXPECT_EQ(12, Be16(&saved[4]));
  // The search fields follow from 12 tables: the largest power of two is 8 = 2^3, so 8 * 16 = 128,
  // the exponent is 3, and the rest is 12 * 16 - 128 = 64.
  EXPECT_EQ(128, Be16(&saved[6]));
  EXPECT_EQ(3, Be16(&saved[8]));
  EXPECT_EQ(64, Be16(&saved[10]));
  EXPECT_EQ(0, std::memcmp(&saved[12], "OS/2", 4));
  // Records are 16 bytes each after the 12-byte header, so index 11 is the twelfth and last.
  EXPECT_EQ(0, std::memcmp(&saved[12 + 16 * 11], "prep", 4));
  uint32_t offset, length;
  ASSERT_TRUE(FindTable(saved, "hmtx", &offset, &length));
  // Glyph 36 keeps its id, so the metrics run from glyph 0 to 36: 37 entries of 4 bytes, 148 in
  // all.
  EXPECT_EQ(4u * 37, length);
  // Saving twice gives the same tables (only the modified date may move).
  std::string dir = TempDir();
  ASSERT_EQ(1, V_TtfFontSave(&h, (dir + "/a.ttf").c_str()));
  std::vector<uint8_t> file = ReadFile(dir + "/a.ttf");
  EXPECT_EQ(saved.size(), file.size());
  // The directory doesn't exist, so the save fails on opening the file, not on the font.
  EXPECT_EQ(VK_ERR_FILE_OPEN, V_TtfFontSave(&h, "/nonexistent-dir/x.ttf"));
}

}  // namespace
