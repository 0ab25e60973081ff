/*
 * Exercises GrowBuffer editing and growth, the base64 encoder, and the release of a filled
 * HtmlLayout. The buffer tests compare whole contents after each edit, so a wrong offset or length
 * shows up at once. The base64 test replays a table from the fixture folder and is skipped when
 * that folder is empty. The layout test builds a deep tree with the Alloc, FillStrings and
 * FillBuffer helpers, then hands all of it to HtmlPrep_FreeLayout, which has to release every
 * level.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HtmlFixtures.h"
#include "HtmlLayout.h"
#include "HtmlPrepareTools.h"
#include "vkkrn.h"
#include "vkregion.h"

namespace {

using htmlfixtures::Fill;
using htmlfixtures::Text;

// The last argument of Insert permits growth. With 0 the bytes must fit the capacity already held:
// that fails on the fresh buffer, yet works for "XY" because earlier inserts left spare room.
TEST(HtmlBuffer, InsertAndReplace) {
  GrowBuffer buffer;
  EXPECT_EQ(buffer.Insert(0, "x", 1, 0), VK_ERR_NULL_POINTER) << "no data and no growth";
  EXPECT_EQ(buffer.Insert(0, nullptr, 1, 1), VK_ERR_NULL_POINTER);
  ASSERT_EQ(buffer.Insert(0, "held", 4, 1), 1);
  ASSERT_EQ(buffer.Insert(0, "<", 1, 1), 1);
  ASSERT_EQ(buffer.Insert(buffer.length, ">", 1, 1), 1);
  EXPECT_EQ(Text(buffer), "<held>");
  ASSERT_EQ(buffer.Insert(3, "XY", 2, 0), 1) << "room reserved beforehand";
  EXPECT_EQ(Text(buffer), "<heXYld>");
  ASSERT_EQ(buffer.Replace(3, 2, "-", 1), 1);
  EXPECT_EQ(Text(buffer), "<he-ld>");
  // Bytes 1 and 2 of "<he-ld>" are "he", so thirteen bytes take the place of two and the tail
  // "-ld>" has to move up.
  ASSERT_EQ(buffer.Replace(1, 2, "a longer text", 13), 1);
  EXPECT_EQ(Text(buffer), "<a longer text-ld>");
  ASSERT_EQ(buffer.Replace(0, buffer.length, "", 0), 1);
  EXPECT_EQ(buffer.length, 0u);
  // The buffer is empty by now, so offset 1 lies past its end.
  EXPECT_EQ(buffer.Replace(1, 1, "x", 1), VK_ERR_INVALID_PARAMETER);
}

TEST(HtmlBuffer, GrowStepDoublesAfterTwentyGrowths) {
  GrowBuffer buffer;
  // Asking for one byte more than the capacity forces a growth on every pass. The step reads 2048
  // after 21 growths and 4096 after 42.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(buffer.Reserve(buffer.capacity + 1), 1);
  EXPECT_EQ(buffer.growStep, 2048u);
  for (int i = 0; i < 21; ++i) ASSERT_EQ(buffer.Reserve(buffer.capacity + 1), 1);
  EXPECT_EQ(buffer.growStep, 4096u);
  const uint64_t accounted = buffer.account.size;
  const uint32_t growths = buffer.growthCount;
  // A request that already fits must change neither the accounted size nor the growth count, or
  // the step would double too early.
  ASSERT_EQ(buffer.Reserve(buffer.capacity), 1);
  EXPECT_EQ(buffer.account.size, accounted);
  EXPECT_EQ(buffer.growthCount, growths);
}

TEST(HtmlBuffer, TerminateTakesBackATrailingZero) {
  GrowBuffer buffer;
  // The length of 3 counts the zero. Terminate drops it from the length, giving 2, while the zero
  // itself stays readable at index 2.
  ASSERT_EQ(buffer.AppendBytes("ab\0", 3), 1);
  ASSERT_EQ(buffer.Terminate(), 1);
  EXPECT_EQ(buffer.length, 2u);
  ASSERT_EQ(HtmlPrep_KeepTerminated(&buffer), 1);
  EXPECT_EQ(buffer.length, 2u);
  EXPECT_EQ(buffer.Bytes()[2], 0);
}

TEST(HtmlBuffer, Base64EqualsPython) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  auto rows = htmlfixtures::ReadTsv(dir + "/base64.tsv");
  ASSERT_EQ(rows.size(), 1001u);
  std::vector<char> out(1400);
  uint8_t one = 0;
  uint64_t count = 7;
  EXPECT_EQ(HtmlPrep_Base64Encode(&one, 0, out.data(), out.size(), &count), VK_ERR_INVALID_PARAMETER);
  for (const auto& row : rows) {
    const uint64_t n = std::stoull(row[0]);
    // An empty input is refused, as checked above, so the table's row for length 0 has no encoding
    // to compare.
    if (n == 0) continue;
    std::vector<uint8_t> data(n);
    // These bytes have to follow the formula behind the table's expected text. For n = 1 the
    // single byte is (0 * 37 + 1) & 255 = 1, which encodes as "AQ==".
    for (uint64_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>((i * 37 + n) & 255);
    const std::string want = row.size() > 1 ? row[1] : "";
    // Four characters for each started group of three, plus the closing zero: n = 4 needs 4 * 2 +
    // 1 = 9. One byte less must be refused, while the reported count leaves the zero out.
    const uint64_t room = 4 * ((n + 2) / 3) + 1;
    ASSERT_EQ(HtmlPrep_Base64Encode(data.data(), n, out.data(), room, &count), 1) << n;
    EXPECT_EQ(std::string(out.data()), want) << n;
    EXPECT_EQ(count, want.size());
    EXPECT_EQ(HtmlPrep_Base64Encode(data.data(), n, out.data(), room - 1, &count), VK_ERR_BUFFER_TOO_SMALL) << n;
  }
  EXPECT_EQ(HtmlPrep_Base64Encode(&one, 1, nullptr, 5, &count), VK_ERR_INVALID_PARAMETER);
  // The count is optional, the output is not.
  EXPECT_EQ(HtmlPrep_Base64Encode(&one, 1, out.data(), 5, nullptr), 1);
  EXPECT_EQ(std::string(out.data()), "AA==");
}

// Blocks come from V_LocalAllocInit because HtmlPrep_FreeLayout takes them over and releases them.
template <typename T>
T* Alloc(size_t count) {
  return static_cast<T*>(V_LocalAllocInit(count, sizeof(T), VK_SRC));
}

void FillStrings(HtmlStringList& list) {
  list.count = 2;
  list.arrays = Alloc<HtmlStringArray>(2);
  for (int i = 0; i < 2; ++i) {
    list.arrays[i].count = 3;
    list.arrays[i].texts = Alloc<char*>(3);
    for (int k = 0; k < 3; ++k) list.arrays[i].texts[k] = Alloc<char>(8);
    list.arrays[i].extra = Alloc<char>(16);
  }
}

// The layout declares plain storage, which is used here as an AccountedBuffer. Init has to run
// before the first append.
void FillBuffer(AccountedStorage& storage, const char* text) {
  auto* buffer = static_cast<AccountedBuffer*>(&storage);
  buffer->Init(64);
  ASSERT_EQ(buffer->AppendBytes(text, std::strlen(text)), 1);
}

// Everything a layout holds goes (the sanitizer's leak check judges), and a
// second release finds nothing left.
TEST(HtmlBuffer, FreeLayoutReleasesEverythingOnce) {
  HtmlLayout layout{};
  layout.styles.count = 2;
  layout.styles.entries = Alloc<HtmlStyleEntry>(2);
  layout.styles.defaultFont = V_WinCreateRectRgn(0, 0, 1, 1);
  for (int i = 0; i < 2; ++i) {
    FillBuffer(layout.styles.entries[i].first, "font-weight: bold");
    FillBuffer(layout.styles.entries[i].second, "color: red");
    layout.styles.entries[i].drawingObject = V_WinCreateRectRgn(0, 0, 2, 2);
    // Entry 0 shares its font handle with defaultFont and entry 1 has its own, so the release must
    // delete the shared handle once and the other one as well.
    layout.styles.entries[i].font = i == 0 ? layout.styles.defaultFont : V_WinCreateRectRgn(0, 0, 3, 3);
  }
  layout.tables.count = 1;
  layout.tables.records = Alloc<HtmlTableRecord>(1);
  HtmlTableRecord& table = layout.tables.records[0];
  FillBuffer(table.text, "cell text");
  table.cell = Alloc<HtmlCellRecord>(1);
  FillBuffer(table.cell->first, "a");
  FillBuffer(table.cell->second, "b");
  FillStrings(table.cell->strings);
  // A table inside a table makes the release descend more than one level.
  table.nested = Alloc<HtmlTableList>(1);
  table.nested->count = 1;
  table.nested->records = Alloc<HtmlTableRecord>(1);
  FillBuffer(table.nested->records[0].text, "inner");
  FillStrings(layout.strings1);
  FillStrings(layout.strings2);

  HtmlPrep_FreeLayout(&layout);
  EXPECT_EQ(layout.styles.entries, nullptr);
  EXPECT_EQ(layout.styles.defaultFont, nullptr);
  EXPECT_EQ(layout.tables.records, nullptr);
  EXPECT_EQ(layout.strings1.arrays, nullptr);
  EXPECT_EQ(layout.strings2.count, 0);
  HtmlPrep_FreeLayout(&layout);
  HtmlPrep_FreeLayout(nullptr);
}

}  // namespace
