// Installed faces covering a character, the font-data cache and the mapper.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "CompatibleFonts.h"
#include "TtfTestSupport.h"
#include "vkkrn.h"

using namespace ttftest;

namespace {

// The set merges repeated faces while calls counts every callback, so the two can differ. A
// stopAfter of 0 means the enumeration is not cut short.
struct Found {
  std::set<std::pair<std::string, int>> faces;
  int stopAfter = 0;
  int calls = 0;
};

// Returns 1 to go on and 2 to stop. With stopAfter 3, the first two calls return 1 and the third
// returns 2.
int Collect(void* user, void* reserved, const char* path, int face) {
  auto* found = static_cast<Found*>(user);
  EXPECT_EQ(nullptr, reserved);
  found->faces.insert({path, face});
  ++found->calls;
  return found->stopAfter && found->calls >= found->stopAfter ? 2 : 1;
}

TEST(CompatibleFonts, FacesCoveringACharacter) {
  Found cjk;
  ASSERT_EQ(1, EnumCompatibleFonts(nullptr, 0x4E2D, 0, 0, 0, Collect, &cjk));
  EXPECT_EQ(1u, cjk.faces.count({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}));
  EXPECT_EQ(1u, cjk.faces.count({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1}));
  EXPECT_EQ(0u, cjk.faces.count({DejaVuSans(), 0}));
  // Every face reported really maps the character.
  for (const auto& f : cjk.faces) {
    // FreeType reads the same face independently, so a wrong coverage answer can't confirm itself.
    FreeTypeFace ft(f.first, f.second);
    ASSERT_TRUE(ft.ok()) << f.first;
    FT_Select_Charmap(ft.face(), FT_ENCODING_UNICODE);
    EXPECT_NE(0u, FT_Get_Char_Index(ft.face(), 0x4E2D)) << f.first;
  }
  FontDataCache* cache = FontDataCache_Current();
  ASSERT_NE(nullptr, cache);

  Found latin;
  latin.stopAfter = 3;
  // The callback's own 2 comes back as the result of the enumeration, and no fourth call follows
  // it.
  EXPECT_EQ(2, EnumCompatibleFonts(nullptr, 'A', 1, 0, 0, Collect, &latin));
  EXPECT_EQ(3, latin.calls);
  EXPECT_EQ(cache, FontDataCache_Current());

  Found nothing;
  // The last private-use code point, which no installed face is expected to map. Finding nothing
  // is still success: status 1 and no callback.
  EXPECT_EQ(1, EnumCompatibleFonts(nullptr, 0x10FFFD, 0, 1, 0, Collect, &nothing));
  EXPECT_EQ(0, nothing.calls);
  // The cache keeps its entries sorted and each path once.
  for (int32_t i = 1; i < cache->entries.Count(); ++i)
    EXPECT_LT(std::strcmp(cache->entries[i - 1].path, cache->entries[i].path), 0);
}

TEST(CompatibleFonts, CacheEntries) {
  // A local cache, separate from the shared one, so the count of 4 below depends only on this
  // test. Its entries must be initialised here and freed by hand at the end.
  FontDataCache cache;
  cache.entries.Init();
  const char* paths[] = {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", DejaVuSans(),
                         "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
  for (const char* p : paths) ASSERT_NE(nullptr, FontDataCache_GetEntry(&cache, p));
  // Asking again for a known path returns the existing entry, and the count that follows shows
  // that no duplicate was added.
  EXPECT_EQ(FontDataCache_GetEntry(&cache, DejaVuSans()), FontDataCache_Find(&cache, DejaVuSans()));
  ASSERT_EQ(4, cache.entries.Count());
  // The paths were added out of order, noto before liberation2, so this holds only if insertion
  // sorts them.
  for (int32_t i = 1; i < 4; ++i) EXPECT_LT(std::strcmp(cache.entries[i - 1].path, cache.entries[i].path), 0);
  EXPECT_EQ(nullptr, FontDataCache_GetEntry(&cache, "/nonexistent.ttf"));
  TtfFontInfo info;
  // The last argument is the record size the caller expects; 16 is refused and 12 accepted.
  EXPECT_EQ(VK_ERR_RECORD_SIZE, FontDataCache_GetFontInfo(&cache, DejaVuSans(), &info, 16));
  ASSERT_EQ(1, FontDataCache_GetFontInfo(&cache, paths[2], &info, 12));
  EXPECT_EQ(1, info.isCollection);
  EXPECT_EQ(2, info.faceCount);
  EXPECT_EQ(1, FontDataCache_FaceCovers(&cache, DejaVuSans(), 0, 0x416));
  EXPECT_EQ(0, FontDataCache_FaceCovers(&cache, DejaVuSans(), 0, 0x4E2D));
  // A face index outside the file, above or below, answers "not covered" instead of an error
  // status.
  EXPECT_EQ(0, FontDataCache_FaceCovers(&cache, DejaVuSans(), 1, 'A'));
  EXPECT_EQ(0, FontDataCache_FaceCovers(&cache, DejaVuSans(), -1, 'A'));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, FontFileEntry_LoadRanges(nullptr, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, EnumInstalledFonts(0, nullptr, nullptr, nullptr));
  FontFileList_Free(&cache.entries);
  char* owned = nullptr;
  EXPECT_EQ(VK_ERR_NULL_POINTER, OwnedString_Assign(nullptr, "x"));
  EXPECT_EQ(1, OwnedString_Assign(&owned, ""));
  EXPECT_EQ(nullptr, owned);
  FontFileEntry entry{};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, FontFileEntry_Init(&entry, "x", 0, 0));
}

TEST(CompatibleFonts, MapperProposesInstalledFamilies) {
  void* mapper = nullptr;
  ASSERT_EQ(1, FontMapperCreate(&mapper));
  const struct {
    const char* family;
    const char* expected;
  } cases[] = {{"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"},
               {"Courier New", "Liberation Mono"}, {"DejaVu Sans", "DejaVu Sans"}};
  for (const auto& c : cases) {
    char out[128] = {};
    ASSERT_EQ(1, FontMapperGetSubstitute(mapper, c.family, out, sizeof out)) << c.family;
    EXPECT_STREQ(c.expected, out);
  }
  char tiny[4];
  // "Liberation Sans" needs 16 bytes with its NUL, so 4 can't hold it.
  EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, FontMapperGetSubstitute(mapper, "Arial", tiny, sizeof tiny));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, FontMapperGetSubstitute(nullptr, "Arial", tiny, sizeof tiny));
  FontMapperDestroy(mapper);
  FontMapperDestroy(nullptr);
}

TEST(CompatibleFonts, CmapRangeReaders) {
  // Sequential groups [0x20, 0x7E] and [0x7F, 0xFF] become one range.
  uint8_t f12[40] = {0, 12, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 2};
  // Groups start at byte 16 and take 12 bytes each: first code, last code, first glyph. The second
  // starts at 0x7F, right after 0x7E, which lets the reader merge them.
  PutBe32(f12 + 16, 0x20);
  PutBe32(f12 + 20, 0x7E);
  PutBe32(f12 + 28, 0x7F);
  PutBe32(f12 + 32, 0xFF);
  uint32_t* ranges = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(1, FontUtils_ReadCmapRanges(f12, sizeof f12, 0, &ranges, &count));
  ASSERT_EQ(1u, count);
  EXPECT_EQ(0x20u, ranges[0]);
  EXPECT_EQ(0xFFu, ranges[1]);
  EXPECT_EQ(1, FontUtils_RangesContain(0x80, ranges, count));
  EXPECT_EQ(0, FontUtils_RangesContain(0x100, ranges, count));
  // A successful read hands the array to the caller, who must free it before the pointer is reused
  // for the next read.
  V_LocalFree(ranges, VK_SRC);
  // Two groups need 16 + 2 * 12 = 40 bytes, so 19 are too few.
  EXPECT_EQ(0, FontUtils_ReadCmapGroupsChecked(f12, 19, 0, &ranges, &count));
  PutBe32(f12 + 12, 1000);  // more groups than the data holds
  EXPECT_EQ(0, FontUtils_ReadCmapGroups(f12, sizeof f12, 0, &ranges, &count));
  // Format 6 holds a first code and a count: 32 and 95 give the last code 32 + 95 - 1 = 126.
  uint8_t f6[12] = {0, 6, 0, 12, 0, 0, 0, 32, 0, 95};
  ASSERT_EQ(1, FontUtils_ReadCmapRanges(f6, sizeof f6, 0, &ranges, &count));
  EXPECT_EQ(32u, ranges[0]);
  EXPECT_EQ(126u, ranges[1]);
  V_LocalFree(ranges, VK_SRC);
  // With a count of 0 the same sum gives 31, an end below the start of 32. The read still
  // succeeds, and there is still an array to free.
  f6[9] = 0;
  ASSERT_EQ(1, FontUtils_ReadCmapRanges(f6, sizeof f6, 0, &ranges, &count));
  EXPECT_EQ(31u, ranges[1]);
  V_LocalFree(ranges, VK_SRC);
  uint8_t f2[8] = {0, 2, 0, 8};
  EXPECT_EQ(0, FontUtils_ReadCmapRanges(f2, sizeof f2, 0, &ranges, &count));
  // A real format 4 subtable: DejaVu's (3, 1).
  std::vector<uint8_t> font = ReadFile(DejaVuSans());
  uint32_t offset, length;
  ASSERT_TRUE(FindTable(font, "cmap", &offset, &length));
  // Skips the 4-byte cmap header and three 8-byte records, then takes the offset in the last 4
  // bytes of the fourth. It counts from the start of the cmap, which is why the whole table is
  // passed to the reader below.
  uint32_t sub = Be32(&font[offset + 4 + 8 * 3 + 4]);
  ASSERT_EQ(4, Be16(&font[offset + sub]));
  ASSERT_EQ(1, FontUtils_ReadCmapRanges(&font[offset], length, sub, &ranges, &count));
  EXPECT_EQ(1, FontUtils_RangesContain(0x416, ranges, count));
  EXPECT_EQ(0, FontUtils_RangesContain(0x4E2D, ranges, count));
  V_LocalFree(ranges, VK_SRC);
}

}  // namespace
