// The advance-width table of faces handed to user-defined formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "FontMetrics.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

// The names start behind the 4-byte count, 64 bytes to each entry.
const uint8_t* Names(const void* block) { return static_cast<const uint8_t*>(block) + 4; }
// The widths follow the last name: 256 little-endian 16-bit values, 512 bytes, for each entry. In
// a table of 8, 'M' (77) of entry 5 is at 4 + 512 + 2560 + 154 = 3230.
uint16_t Width(const void* block, uint32_t entry, int code) {
  uint32_t count = DocWriter_FontMetricsCount(block);
  const uint8_t* w = static_cast<const uint8_t*>(block) + 4 + 64 * count + 512 * entry + 2 * code;
  return static_cast<uint16_t>(w[0] | (w[1] << 8));
}

// Advance of a character in thousandths of the em, asked of the engine in design units.
int Thousandths(const char* face, uint32_t style, uint32_t code) {
  // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
  vkdrw::Engine* engine = nullptr;
  EXPECT_EQ(VK_SUCCESS, V_Drw_Create(V_Drw_GetDefaultEngine(), &engine));
  vkdrw::Font* font = nullptr;
  EXPECT_EQ(VK_SUCCESS, engine->CreateFont(&font, nullptr, face, style, 30));
  double advance = 0;
  EXPECT_EQ(VK_SUCCESS, font->GetCharAdvances(engine, code, code, &advance, 1));
  int upem = font->GetUnitsPerEm(engine);
  // The font is disposed of through the engine, so it has to go before the engine does.
  engine->DisposeObject(font);
  V_Drw_Destroy(engine);
  // The cast drops the fraction, as the table must too for the equality checks to hold: 1000 units
  // of 2048 give 488, not 488.28.
  return static_cast<int>(advance * 1000 / upem);
}

TEST(FontMetricsTest, TwoFacesInFourStyles) {
  const char* faces[] = {"DejaVu Sans", "DejaVu Serif"};
  char path[300] = {0};
  ASSERT_EQ(VK_SUCCESS, DocWriter_BuildFontMetrics(faces, 2, "", path, sizeof path, 1));
  // The size has to be read before the table is loaded, since loading deletes the file. Two faces
  // in four styles make 8 entries, 4 + 512 + 4096 = 4612 bytes.
  EXPECT_EQ(4u + 8 * 64 + 8 * 512, ReadBytes(path).size());
  void* block = DocWriter_LoadFontMetrics(path);
  ASSERT_NE(nullptr, block);
  EXPECT_NE(0, access(path, F_OK));  // the file is gone
  ASSERT_EQ(8u, DocWriter_FontMetricsCount(block));
  // Each face takes four entries in the order plain, bold, bold italic, italic, so entry 5 below
  // is DejaVu Serif Bold.
  const char* expected[] = {"DejaVu Sans",  "DejaVu Sans Bold",  "DejaVu Sans Bold Italic",  "DejaVu Sans Italic",
                            "DejaVu Serif", "DejaVu Serif Bold", "DejaVu Serif Bold Italic", "DejaVu Serif Italic"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(expected[i], reinterpret_cast<const char*>(Names(block) + 64 * i)) << i;
  for (uint32_t e = 0; e < 8; ++e) {
    // Control codes have no width.
    EXPECT_EQ(0, Width(block, e, 10));
    EXPECT_EQ(0, Width(block, e, 31));
    EXPECT_GT(Width(block, e, 'W'), Width(block, e, 'i'));
  }
  EXPECT_EQ(Thousandths("DejaVu Sans", 0, ' '), Width(block, 0, ' '));
  EXPECT_EQ(Thousandths("DejaVu Serif", 1, 'M'), Width(block, 5, 'M'));
  // The loaded block belongs to the caller.
  V_GlobalFree(block);
}

TEST(FontMetricsTest, LongNamesAreCutAndEmptyListsGiveACountOfZero) {
  std::string longName(100, 'x');
  const char* faces[] = {longName.c_str()};
  char path[300] = {0};
  ASSERT_EQ(VK_SUCCESS, DocWriter_BuildFontMetrics(faces, 1, "", path, sizeof path, 1));
  void* block = DocWriter_LoadFontMetrics(path);
  ASSERT_NE(nullptr, block);
  ASSERT_EQ(4u, DocWriter_FontMetricsCount(block));
  // 63 characters and the closing zero fill the 64-byte slot.
  EXPECT_EQ(63u, std::strlen(reinterpret_cast<const char*>(Names(block))));
  V_GlobalFree(block);
  ASSERT_EQ(VK_SUCCESS, DocWriter_BuildFontMetrics(nullptr, 0, "", path, sizeof path, 1));
  // An empty list still writes its count, and such a table loads as a block, not as null.
  EXPECT_EQ(4u, ReadBytes(path).size());
  block = DocWriter_LoadFontMetrics(path);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, DocWriter_FontMetricsCount(block));
  V_GlobalFree(block);
}

TEST(FontMetricsTest, DisabledMissingAndDamagedTables) {
  const char* faces[] = {"DejaVu Sans"};
  char path[300] = "untouched";
  // With the last argument 0 the call returns before it touches the path buffer.
  EXPECT_EQ(0, DocWriter_BuildFontMetrics(faces, 1, "", path, sizeof path, 0));
  EXPECT_STREQ("untouched", path);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, DocWriter_BuildFontMetrics(faces, 1, "", path, 10, 1));
  EXPECT_EQ(nullptr, DocWriter_LoadFontMetrics(TempPath("no-such-table").c_str()));
  // A table whose count promises more than the file holds is refused and deleted.
  std::string damaged = TempPath("damaged-table");
  // A count of 2 calls for 4 + 128 + 1024 = 1156 bytes; the file has six.
  WriteBytes(damaged, {2, 0, 0, 0, 'A', 0});
  EXPECT_EQ(nullptr, DocWriter_LoadFontMetrics(damaged.c_str()));
  EXPECT_NE(0, access(damaged.c_str(), F_OK));
}

TEST(FontMetricsTest, JsonWritersKeepTheTableUntilTheyFinish) {
  std::string out = TempPath("metrics.json");
  DocWriterContext* writer = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, out.c_str(), DOCUMENTFORMAT_JSON, nullptr, nullptr, nullptr));
  const char* faces[] = {"DejaVu Sans", "Liberation Serif", "DejaVu Sans Mono"};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterSetFonts(writer, faces, 3));
  // Three faces in four styles each.
  EXPECT_EQ(12, writer->nFontCount);
  ASSERT_NE(nullptr, writer->pFontData);
  EXPECT_EQ(writer->pFontData, writer->Settings.pFontData);
  // The end of the names is where the widths begin, 4 + 768 = 772 bytes into the block.
  EXPECT_EQ(static_cast<uint8_t*>(writer->pFontData) + 4 + 12 * 64, writer->pFontNamesEnd);
  // A writer takes one list; a second call is answered with 8.
  EXPECT_EQ(8, V_DocWriterSetFonts(writer, faces, 3));
  V_DocWriterFinishA(writer);
  std::remove(out.c_str());
  // Writers of the built-in formats do not look at the list.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, out.c_str(), DOCUMENTFORMAT_VKD, nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterSetFonts(writer, faces, 3));
  EXPECT_EQ(nullptr, writer->pFontData);
  V_DocWriterFinishA(writer);
  std::remove(out.c_str());
}

}  // namespace
